// The Ethereum destination reader on arbitrary text, alone and where a
// transaction takes it: as "to" of a coin transfer, and as the token and the
// token recipient of an ERC-20 transfer. Whatever is accepted re-encodes to
// the same text lower-cased, and is the account the payload pays; a text in
// mixed case is accepted exactly when it is the checksum form of its digits.
// The first byte chooses the place (0 alone, 1 "to", 2 contract "addr", 3
// contract "to", by its value modulo 4); the rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/error_chain.h"
#include "eth/address.h"
#include "eth/transaction.h"
#include "text/text.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& input) {
  std::fprintf(stderr, "%s: %s\n", what, input.c_str());
  std::abort();
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool MixedCase(const std::string& text) {
  bool lower = false, upper = false;
  for (char c : text) {
    lower = lower || (c >= 'a' && c <= 'f');
    upper = upper || (c >= 'A' && c <= 'F');
  }
  return lower && upper;
}

// The payload of a transaction whose destination at `place` is `text` (the
// others fixed), with where that destination's 20 bytes stand in it, in hex
// digits; false when the transaction is refused.
bool PayloadWith(int place, const std::string& text, std::string& payloadHex, size_t& at) {
  Json::Value tx(Json::objectValue);
  tx["nonce"] = "1";
  tx["gasprice"] = "1";
  tx["gaslimit"] = "1";
  tx["to"] = place == 1 ? text : "0x3535353535353535353535353535353535353535";
  tx["value"] = "0x01";
  if (place != 1) {
    tx["contract"]["addr"] = place == 2 ? text : "0x1111111111111111111111111111111111111111";
    tx["contract"]["to"] = place == 3 ? text : "0x2222222222222222222222222222222222222222";
    tx["contract"]["value"] = "0x01";
  }
  Bytes payload;
  try {
    if (GenerateETHUnsignedTx(tx, payload) != 0) return false;
  } catch (const std::invalid_argument&) {
    return false;  // a text holding a NUL character is refused by name
  }
  payloadHex = BytesToHex(payload);
  // "0x", nonce, gas price and gas limit (one byte each), then 0x94 and the
  // destination; for a token recipient, after value 0x80, the data's length
  // (b8 44), the selector and 12 zero bytes.
  at = place == 3 ? 2 + 6 + 2 + 40 + 2 + 4 + 8 + 24 : 2 + 6 + 2;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int place = data[0] % 4;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  ResetErrTrail();
  Bytes address;
  const EthAddressFault fault = ReadETHAddress(text, address);
  const bool accepted = fault == EthAddressFault::kNone;
  if (accepted) {
    if (BytesToHex(address) != Lower(text)) Fail("accepted text does not re-encode", text);
    if (MixedCase(text) && ETHChecksumAddress(address) != text) Fail("mixed case accepted without its checksum", text);
  } else {
    if (!address.empty()) Fail("refused text gave bytes", text);
    if (fault == EthAddressFault::kBadChecksum && ETHChecksumAddress(HexToBytes(text)) == text)
      Fail("checksum form refused", text);
  }
  if (place == 0) return 0;
  std::string payload;
  size_t at = 0;
  const bool built = PayloadWith(place, text, payload, at);
  if (built != accepted) Fail(built ? "transaction took a refused address" : "transaction refused an address", text);
  if (built && payload.compare(at, 40, Lower(text).substr(2)) != 0) Fail("transaction pays another account", text);
  return 0;
}
