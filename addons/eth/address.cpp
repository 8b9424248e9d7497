/*
 * Derives an Ethereum account from a compressed secp256k1 key by restoring Y and hashing X || Y
 * with Keccak-256. It also writes a 20-byte account in the EIP-55 mixed-case form and reads an
 * address text back into bytes. ReadETHAddress calls ETHChecksumAddress only when the text mixes
 * cases, so all-lower and all-upper texts skip the digest.
 */
#include "eth/address.h"

#include <algorithm>

#include "common/error_chain.h"
#include "common/hashing.h"
#include "text/text.h"
#include "tolvaris/bcm_core.h"
#include "tolvaris/bcm_hd.h"

namespace {

constexpr size_t kCompressedSize = 33;

int Fail(uint32_t line, const char* message) { return Refuse("GenerateETHAddress", line, message); }

constexpr size_t kAddressDigits = 2 * kEthAddressSize;

bool IsLowerLetter(char c) { return c >= 'a' && c <= 'f'; }
bool IsUpperLetter(char c) { return c >= 'A' && c <= 'F'; }

}  // namespace

int GenerateETHAddress(const Bytes& pub, std::string& address) {
  if (pub.size() != kCompressedSize || (pub[0] != 0x02 && pub[0] != 0x03))
    return Fail(195, "pub is not compress type !!");
  unsigned char y[64] = {};
  int yLen = sizeof y;
  if (BCMGetPubYFromCompPub(0, pub.data(), static_cast<int>(kCompressedSize), y, &yLen) != 0)
    return Fail(202, "GetPubYFromCompPub is Error !!");
  // xy is the 64-byte uncompressed point without a prefix byte: X taken from pub after its 02/03
  // byte, then the first 32 bytes of y.
  unsigned char xy[64];
  std::copy(pub.begin() + 1, pub.end(), xy);
  std::copy(y, y + 32, xy + 32);
  unsigned char digest[64] = {};
  int digestLen = sizeof digest;
  if (BCMGenHashMessage(kHashKeccak256, xy, sizeof xy, digest, &digestLen) != 0 || digestLen != 32)
    return Fail(211, "BCMGenHashMessage is Error !!");
  // The account is the digest's last 20 bytes, digest[12] to digest[31].
  address = BytesToHex(digest + 32 - kEthAddressSize, kEthAddressSize);
  return 0;
}

std::string ETHChecksumAddress(const Bytes& address) {
  const std::string lower = BytesToHex(address);
  if (lower.size() != 2 + kAddressDigits) return "";
  const std::string_view digits = std::string_view(lower).substr(2);
  unsigned char digest[32] = {};
  int digestLen = sizeof digest;
  if (BCMGenHashMessage(kHashKeccak256, reinterpret_cast<const unsigned char*>(digits.data()),
                        static_cast<uint32_t>(digits.size()), digest, &digestLen) != 0 ||
      digestLen != 32)
    return "";
  std::string out = lower;
  for (size_t i = 0; i < kAddressDigits; ++i) {
    // Digit i is checked against hex digit i of the digest. For i = 0 that is the high nibble of
    // digest[0], and for i = 1 its low nibble. Digits 0-9 stay as they are.
    const unsigned nibble = i % 2 == 0 ? digest[i / 2] >> 4 : digest[i / 2] & 0x0f;
    char& c = out[2 + i];
    if (nibble >= 8 && IsLowerLetter(c)) c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

EthAddressFault ReadETHAddress(std::string_view text, Bytes& address) {
  if (text.empty()) return EthAddressFault::kNot20Bytes;
  if (!HasHexPrefix(text) || !IsHexText(text)) return EthAddressFault::kNotHex;
  const std::string_view digits = text.substr(2);
  if (digits.size() % 2 != 0) return EthAddressFault::kOddDigits;
  if (digits.size() != kAddressDigits) return EthAddressFault::kNot20Bytes;
  const bool lower = std::any_of(digits.begin(), digits.end(), IsLowerLetter);
  const bool upper = std::any_of(digits.begin(), digits.end(), IsUpperLetter);
  Bytes bytes = HexToBytes(text);
  // A digest failure yields the empty text here, so a mixed-case text is then refused as
  // kBadChecksum.
  if (lower && upper && ETHChecksumAddress(bytes) != text) return EthAddressFault::kBadChecksum;
  address.swap(bytes);
  return EthAddressFault::kNone;
}
