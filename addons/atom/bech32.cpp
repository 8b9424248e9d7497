/*
 * Holds the three role prefixes and encodes and decodes bech32 text for them. Each stored prefix
 * ends in the separator "1", so encoding drops that character to get the human-readable part for
 * the checksum, then puts the full prefix before the encoded characters. Encoding turns bytes into
 * 5-bit values, appends six checksum values and maps them to characters; decoding checks the
 * checksum over the same expansion and returns the values without it.
 */
#include "atom/bech32.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "common/error_chain.h"
#include "tolvaris/bcm_codec.h"

const AtomRole kAtomRoles[3] = {
    {"account", "cosmos1", "cosmospub1"},
    {"valoper", "cosmosvaloper1", "cosmosvaloperpub1"},
    {"valcons", "cosmosvalcons1", "cosmosvalconspub1"},
};

const AtomRole* FindAtomRole(std::string_view word) {
  for (const AtomRole& r : kAtomRoles) {
    if (word == r.word) return &r;
  }
  return nullptr;
}

bool IsAtomAddressPrefix(std::string_view prefix) {
  for (const AtomRole& r : kAtomRoles) {
    if (prefix == r.addressPrefix) return true;
  }
  return false;
}

bool IsAtomPubPrefix(std::string_view prefix) {
  for (const AtomRole& r : kAtomRoles) {
    if (prefix == r.pubPrefix) return true;
  }
  return false;
}

namespace {

constexpr char kUnknown[] = "ToDo Add Detail Error Message!!";

bool IsAtomPrefix(std::string_view prefix) { return IsAtomAddressPrefix(prefix) || IsAtomPubPrefix(prefix); }

uint32_t Polymod(const std::vector<unsigned char>& values) {
  static const uint32_t kGenerator[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
  uint32_t chk = 1;
  for (unsigned char v : values) {
    // The state holds 30 bits; the five bits above bit 25 that shift out choose which kGenerator
    // values are folded back in.
    const uint32_t top = chk >> 25;
    chk = ((chk & 0x1ffffff) << 5) ^ v;
    for (int i = 0; i < 5; ++i) {
      if ((top >> i) & 1) chk ^= kGenerator[i];
    }
  }
  return chk;
}

constexpr char kCharset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// The checksum's polymod over the HRP's expansion, the values and six zeros
// (appended by the caller when it encodes).
uint32_t HrpPolymod(std::string_view hrp, const std::vector<unsigned char>& values) {
  std::vector<unsigned char> all;
  all.reserve(hrp.size() * 2 + 1 + values.size());
  // Each HRP character gives its top three bits, a zero follows, then each gives its low five
  // bits: 'c' (0x63) yields 3 and 3.
  for (char c : hrp) all.push_back(static_cast<unsigned char>(c) >> 5);
  all.push_back(0);
  for (char c : hrp) all.push_back(static_cast<unsigned char>(c) & 31);
  all.insert(all.end(), values.begin(), values.end());
  return Polymod(all);
}

}  // namespace

int GenerateATOMBech32CheckSum(const std::string& prefix, const std::vector<unsigned char>& values,
                               std::vector<unsigned char>& out) {
  if (!IsAtomPrefix(prefix)) {
    AddErrTrail("GenerateATOMBech32CheckSum", 70, 1000, kUnknown);
    return 1;
  }
  // Drops the trailing separator: "cosmos1" gives the hrp "cosmos".
  const std::string_view hrp(prefix.data(), prefix.size() - 1);
  std::vector<unsigned char> padded(values);
  padded.insert(padded.end(), 6, 0);
  const uint32_t chk = HrpPolymod(hrp, padded) ^ 1;
  // Six 5-bit groups, most significant first (shifts 25 down to 0). out is appended to, so the
  // encoder can pass its own values and get the checksum after them; the input was already copied
  // into padded.
  for (int i = 0; i < 6; ++i) out.push_back(static_cast<unsigned char>((chk >> (5 * (5 - i))) & 31));
  return 0;
}

int GenerateATOMBech32Encode(const std::string& prefix, const std::vector<unsigned char>& payload, std::string& out) {
  if (!IsAtomPrefix(prefix)) {
    AddErrTrail("GenerateATOMBech32Encode", 115, 1000, kUnknown);
    return 1;
  }
  // 8-bit bytes to 5-bit values, the last group padded with zero bits.
  std::vector<unsigned char> values((payload.size() * 8 + 1) / 5 + 1);
  // count goes in as the buffer size and comes back as the number written: 20 bytes, 160 bits,
  // fill 32 of the 33 slots.
  uint32_t count = static_cast<uint32_t>(values.size());
  static const unsigned char kNothing = 0;
  if (BCMConvBitToBit(payload.empty() ? &kNothing : payload.data(), static_cast<uint32_t>(payload.size()), 8, 5,
                      values.data(), &count) != 0) {
    AddErrTrail("GenerateATOMBech32Encode", 123, 1000, kUnknown);
    return 1;
  }
  values.resize(count);
  if (GenerateATOMBech32CheckSum(prefix, values, values) != 0) {
    AddErrTrail("GenerateATOMBech32Encode", 131, 1000, kUnknown);
    return 1;
  }
  std::string chars(values.size() * 4 / 3 + 4, '\0');
  uint32_t charCount = static_cast<uint32_t>(chars.size());
  if (BCMGenBase32Encode(values.data(), static_cast<uint32_t>(values.size()), chars.data(), &charCount) != 0) {
    AddErrTrail("GenerateATOMBech32Encode", 140, 1000, kUnknown);
    return 1;
  }
  chars.resize(charCount);
  out = prefix + chars;
  return 0;
}

bool DecodeATOMBech32(std::string_view text, std::string& hrp, std::vector<unsigned char>& values) {
  // The last '1' is the separator, since the charset has no '1' while the HRP may hold one; at
  // least six checksum characters must follow it.
  const size_t sep = text.rfind('1');
  if (sep == std::string_view::npos || sep == 0 || text.size() - sep - 1 < 6) return false;
  std::string lower;
  lower.reserve(sep);
  for (char c : text.substr(0, sep)) {
    if (c < 33 || c > 126) return false;
    lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  std::vector<unsigned char> data;
  data.reserve(text.size() - sep - 1);
  for (char c : text.substr(sep + 1)) {
    const char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // strchr would match the terminator for '\0', so that character is refused first; a
    // character's index in kCharset is its 5-bit value.
    const char* at = l == '\0' ? nullptr : std::strchr(kCharset, l);
    if (at == nullptr) return false;
    data.push_back(static_cast<unsigned char>(at - kCharset));
  }
  // Matches the XOR with 1 at encoding; the six checksum values are then dropped, and hrp and
  // values are written only on success.
  if (HrpPolymod(lower, data) != 1) return false;
  data.resize(data.size() - 6);
  hrp = std::move(lower);
  values = std::move(data);
  return true;
}
