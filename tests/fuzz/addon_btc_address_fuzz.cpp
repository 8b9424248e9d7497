// The Bitcoin-family address and redeem-script decoders on arbitrary input.
// The first byte chooses the coin (low three bits), the network (bit 3: the
// test network) and the decoder (bit 7: redeem script, else address); the
// rest is the address text or the script. Neither crashes; what they accept
// is well formed, and an accepted address is the one text of what it pays:
// encoded again from its coin, network, type and hash it gives the same text
// (lower-cased for bech32 and cash addresses, exactly for Base58Check), so
// no other spelling of a payee is ever read as it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "btc/address.h"
#include "btc/params.h"
#include "btc/script.h"
#include "common/error_chain.h"
#include "common/json_io.h"
#include "text/text.h"
#include "tolvaris/bcm_codec.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& input) {
  std::fprintf(stderr, "%s: %s\n", what, input.c_str());
  std::abort();
}

std::string ToLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The address of `hash` with the coin's prefix of that type and network, by
// the add-on's own encoders; the empty text when it cannot be made.
std::string Encode(const std::string& coin, const std::string& network, const std::string& type, const Bytes& hash) {
  unsigned char hashKind = 1;
  Bytes prefix;
  const int code = GetAddrTypeInfo(coin, network, type, hashKind, prefix);
  const std::string text(prefix.begin(), prefix.end());
  std::string data;
  switch (code) {
    case kAddrP2WPKH:
    case kAddrP2WSH: return GenerateBTCBech32Addr(coin, text, hash, data) == 0 ? text + data : "";
    case kAddrP2PKH_Cash:
    case kAddrP2SH_Cash:
      return GenerateCashAddr(coin, text, code == kAddrP2SH_Cash ? 8 : 0, hash, data) == 0 ? text + data : "";
    case kAddrP2PKH:
    case kAddrP2SH:
    case kAddrP2PKH_BitPay:
    case kAddrP2SH_BitPay: {
      Bytes payload(prefix);
      payload.insert(payload.end(), hash.begin(), hash.end());
      std::string out(payload.size() * 2, '\0');
      uint32_t len = static_cast<uint32_t>(out.size());
      if (BCMGenBase58CheckEncode(0, payload.data(), static_cast<uint32_t>(payload.size()), out.data(), &len) != 0)
        return "";
      out.resize(len);
      return out;
    }
    default: return "";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kCoins[] = {"btc", "ltc", "btg", "bch", "bsv", "btc", "ltc", "bch"};
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  ResetErrTrail();
  if (data[0] & 0x80) {
    const Bytes script(rest.begin(), rest.end());
    std::vector<Bytes> keys;
    int n = 0, m = 0;
    if (GetRedeemInfo(script, keys, n, m) == 0) {
      if (n < 1 || n > 16 || m < 1 || m > n || keys.size() != static_cast<size_t>(n)) Fail("redeem counts", rest);
      for (const Bytes& k : keys)
        if (k.size() != keys[0].size() || (k.size() != 33 && k.size() != 65)) Fail("redeem key", rest);
    }
    return 0;
  }
  const std::string coin = kCoins[data[0] & 7];
  const std::string network = (data[0] & 8) ? "test" : "main";
  Json::Value coinSpec;
  if (GetCoinSpec(coinSpec, coin) != 0) Fail("coin parameters", rest);
  Json::Value output(Json::objectValue);
  output["dest"] = rest;
  try {
    if (MakeScriptPub(output, coinSpec, network) != 0) return 0;
  } catch (...) {
    return 0;  // a "dest" with a NUL character is refused by name
  }
  const std::string type = GetJsonStr(output["addrtype"]);
  const std::string script = GetJsonStr(output["scriptpub"]);
  const std::string keyhash = GetJsonStr(output["keyhash"]);
  const size_t scriptSize = script.size(), hashSize = keyhash.size();
  const bool p2pkh = type.rfind("P2PKH", 0) == 0 && scriptSize == 2 + 2 * 25 && hashSize == 2 + 2 * 20;
  const bool p2sh = type.rfind("P2SH", 0) == 0 && scriptSize == 2 + 2 * 23 && hashSize == 2 + 2 * 20;
  const bool p2wpkh = type == "P2WPKH" && scriptSize == 2 + 2 * 22 && hashSize == 2 + 2 * 20;
  const bool p2wsh = type == "P2WSH" && scriptSize == 2 + 2 * 34 && hashSize == 2 + 2 * 32;
  if (!p2pkh && !p2sh && !p2wpkh && !p2wsh) Fail("accepted output", rest);

  const std::string again = Encode(coin, network, type, HexToBytes(keyhash));
  const bool base58 = type.find('W') == std::string::npos && type.find("CASH") == std::string::npos;
  if (again != (base58 ? rest : ToLower(rest))) Fail(("not its own spelling: " + again).c_str(), rest);
  return 0;
}
