/*
 * Builds and checks the output scripts of Bitcoin-family addresses and of multisig redeem scripts.
 * MakeScriptPub decodes a destination by its prefix. A bech32 address becomes a version-0 witness
 * program, bch and bsv go through MakeScriptPubCash and the cash-address form, and anything else
 * is decoded as Base58Check by SetLegacyOutput. On success each path sets "addrtype", "keyhash"
 * and "scriptpub" on the output. IsRedeemScript and GetRedeemInfo validate and split an m-of-n
 * OP_CHECKMULTISIG script, and the Is…ScriptPub checks share MatchForm over the ScriptForm table.
 */
#include "btc/script.h"

#include <algorithm>
#include <string>
#include <utility>

#include "btc/address.h"
#include "btc/bech32.h"
#include "btc/params.h"
#include "common/error_chain.h"
#include "common/five_bit.h"
#include "common/hashing.h"
#include "common/json_io.h"
#include "text/text.h"
#include "tolvaris/bcm_codec.h"

namespace {

constexpr unsigned char kOpCheckMultisig = 0xAE;

// OP_DUP OP_HASH160 <hash> OP_EQUALVERIFY OP_CHECKSIG; a 20-byte hash gives the 25 bytes that
// kP2PKH expects.
Bytes P2PKHScript(const Bytes& hash) {
  Bytes script{0x76, 0xA9};
  const Bytes pushed = MakeVarBytes(hash);
  script.insert(script.end(), pushed.begin(), pushed.end());
  script.push_back(0x88);
  script.push_back(0xAC);
  return script;
}

// OP_HASH160 <hash> OP_EQUAL, which is 23 bytes for a 20-byte hash.
Bytes P2SHScript(const Bytes& hash) {
  Bytes script{0xA9};
  const Bytes pushed = MakeVarBytes(hash);
  script.insert(script.end(), pushed.begin(), pushed.end());
  script.push_back(0x87);
  return script;
}

void SetOutput(Json::Value& output, const char* addrType, const Bytes& hash, const Bytes& script) {
  output["addrtype"] = addrType;
  output["keyhash"] = BytesToHex(hash);
  output["scriptpub"] = BytesToHex(script);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The refusals of a destination that names it: "dest[<dest>]<what> !!".
void RefuseDest(const char* function, uint32_t line, const std::string& dest, const char* what) {
  AddErrTrail(function, line, 1000, "dest[" + dest + "]" + what + " !!");
}

// 0 when the destination belongs to the request's network; else 1 with the
// refusal recorded.
int CheckNetwork(const char* function, uint32_t line, const std::string& dest, bool destTest, bool requestTest) {
  if (destTest == requestTest) return 0;
  RefuseDest(function, line, dest, requestTest ? " is not a test network address" : " is not a main network address");
  return 1;
}

// The output script of a legacy address type (P2PKH or P2SH, BitPay or not).
Bytes LegacyScript(int code, const Bytes& hash) {
  return code == kAddrP2PKH || code == kAddrP2PKH_BitPay ? P2PKHScript(hash) : P2SHScript(hash);
}

// Base58Check payload of a legacy address; false unless it is 21 bytes.
bool DecodeLegacy(const std::string& dest, Bytes& payload) {
  // The buffer is sized at twice the text's length, and len carries that capacity in and the
  // decoded length out. The 21 accepted bytes are a version byte and a 20-byte hash.
  payload.assign(dest.size() * 2, 0);
  uint32_t len = static_cast<uint32_t>(payload.size());
  if (BCMGenBase58CheckDecode(0, dest.c_str(), payload.data(), &len) != 0 || len != 21) return false;
  payload.resize(len);
  return true;
}

// Where a legacy destination's refusals are recorded, and how the "is
// invalid" one begins.
struct LegacyLines {
  const char* function;
  uint32_t decodeLine, versionLine, networkLine;
  // Text placed before the address in the unknown-version message; MakeScriptPub puts the coin tag
  // first, so btc records "btclegacy addr[...".
  std::string invalidPrefix;
};

// Sets the output of a legacy (Base58Check) destination of `coin`: a
// version of the coin's table and of the request's network. 0, or 1 with
// the refusal recorded.
int SetLegacyOutput(Json::Value& output, const std::string& coin, const std::string& dest, bool requestTest,
                    const LegacyLines& at) {
  Bytes payload;
  if (!DecodeLegacy(dest, payload)) {
    AddErrTrail(at.function, at.decodeLine, 2000, "[" + dest + "] BCMGenBase58CheckDecode Error !!");
    return 1;
  }
  const char* type = nullptr;
  bool versionTest = false;
  // payload[0] is the version byte, present because DecodeLegacy accepted exactly 21 bytes.
  const int code = GetLegacyVersionType(coin, payload[0], type, versionTest);
  if (code == kAddrUnsupported) {
    AddErrTrail(at.function, at.versionLine, 1000, at.invalidPrefix + dest + "] is invalid !!");
    return 1;
  }
  // The network can only be checked now, because the version byte decides which network the
  // address belongs to.
  if (CheckNetwork(at.function, at.networkLine, dest, versionTest, requestTest) != 0) return 1;
  const Bytes hash(payload.begin() + 1, payload.end());
  SetOutput(output, type, hash, LegacyScript(code, hash));
  return 0;
}

// 5-bit values to bytes: a final group of zero padding bits is dropped.
bool FromFiveBit(const Bytes& values, Bytes& bytes) {
  // Capacity comes from the bit count. Example: 32 values are 160 bits, get 21 bytes of room and
  // end as 20 bytes; 52 values (260 bits) get 33 and end as 32.
  bytes.assign((values.size() * 5 + 1) / 8 + 1, 0);
  uint32_t len = static_cast<uint32_t>(bytes.size());
  static const unsigned char kNothing = 0;
  // The converter gets a non-null pointer even when there are no values.
  const unsigned char* in = values.empty() ? &kNothing : values.data();
  if (BCMConvBitToBit(in, static_cast<uint32_t>(values.size()), 5, 8, bytes.data(), &len) != 0) return false;
  bytes.resize(len);
  return true;
}

// One standard output-script form: its fixed bytes, and the hash or program
// of the data it carries from `offset` on.
struct ScriptForm {
  const char* function;
  uint32_t formLine;
  const char* formMessage;
  uint32_t valueLine;
  const char* valueMessage;
  bool redeemScript;  // the data must be a multisig redeem script
  size_t size;
  size_t fixedCount;
  // Positions and the byte values they must hold; only the first fixedCount pairs are read.
  std::pair<size_t, unsigned char> fixed[5];
  // Where the computed value must start in the script, and how long it is. P2WPKH and P2WSH
  // compare the whole witness program from byte 0; the other forms compare the 20-byte hash after
  // the push length.
  size_t offset;
  size_t valueSize;
  int (*expected)(const Bytes& data, Bytes& value);
};

// Each form's value from data: its HASH160, or its witness hash or witness program, with kind 1
// for a key and kind 0 for a script.
int Hash160Of(const Bytes& data, Bytes& value) { return GenerateHash(data, 1, value); }
int KeyWitnessHash(const Bytes& data, Bytes& value) { return MakeWitnessHash(data, 1, value); }
int KeyWitnessProgram(const Bytes& data, Bytes& value) { return MakeWitnessProgram(data, 1, value); }
int ScriptWitnessHash(const Bytes& data, Bytes& value) { return MakeWitnessHash(data, 0, value); }
int ScriptWitnessProgram(const Bytes& data, Bytes& value) { return MakeWitnessProgram(data, 0, value); }

// clang-format off
const ScriptForm kP2PKH = {"IsP2PKHScriptPub", 661, "p2pkh script is invaild(format) !!", 669,
                           "p2pkh script is invaild(keyhash) !!", false, 25,
                           5, {{0, 0x76}, {1, 0xA9}, {2, 0x14}, {23, 0x88}, {24, 0xAC}}, 3, 20, Hash160Of};
const ScriptForm kP2SH_P2WPKH = {"IsP2SH_P2WPKHScriptPub", 681, "p2sh(p2wpkh) script is invaild(format) !!", 689,
                                 "p2sh(p2wpkh) script is invaild(keyhash) !!", false, 23,
                                 3, {{0, 0xA9}, {1, 0x14}, {22, 0x87}}, 2, 20, KeyWitnessHash};
const ScriptForm kP2WPKH = {"IsP2WPKHScriptPub", 701, "p2wpkh script is invaild(format) !!", 709,
                            "p2wpkh script is invaild(keyhash) !!", false, 22,
                            2, {{0, 0x00}, {1, 0x14}}, 0, 22, KeyWitnessProgram};
const ScriptForm kP2SH = {"IsP2SHScriptPub", 722, "p2sh script is invaild(format) !!", 730,
                          "p2sh script is invaild(scripthash) !!", true, 23,
                          3, {{0, 0xA9}, {1, 0x14}, {22, 0x87}}, 2, 20, Hash160Of};
const ScriptForm kP2SH_P2WSH = {"IsP2SH_P2WSHScriptPub", 743, "p2sh(p2wsh) script is invaild(format) !!", 751,
                                "p2sh(p2wsh) script is invaild(scripthash) !!", true, 23,
                                3, {{0, 0xA9}, {1, 0x14}, {22, 0x87}}, 2, 20, ScriptWitnessHash};
const ScriptForm kP2WSH = {"IsP2WSHScriptPub", 763, "p2wsh script is invaild(format) !!", 771,
                           "p2wsh script is invaild(scripthash) !!", true, 34,
                           2, {{0, 0x00}, {1, 0x20}}, 0, 34, ScriptWitnessProgram};
// clang-format on

// 0 when `script` has the form and carries the value computed from `data`;
// otherwise the form or the value failure is recorded.
int MatchForm(const ScriptForm& form, const Bytes& data, const Bytes& script) {
  // The redeem check runs first and records its own refusal as well. The fixed bytes are read only
  // once the size has matched, so their positions are in range.
  bool shaped = (!form.redeemScript || IsRedeemScript(data) == 0) && script.size() == form.size;
  for (size_t i = 0; shaped && i < form.fixedCount; ++i) shaped = script[form.fixed[i].first] == form.fixed[i].second;
  if (!shaped) {
    AddErrTrail(form.function, form.formLine, 1000, form.formMessage);
    return 1;
  }
  Bytes value;
  // The value must have the form's length before it is compared at offset. Every form's offset
  // plus valueSize fits within its size, for example 3 + 20 within 25 for P2PKH.
  if (form.expected(data, value) != 0 || value.size() != form.valueSize ||
      !std::equal(value.begin(), value.end(), script.begin() + static_cast<long>(form.offset))) {
    AddErrTrail(form.function, form.valueLine, 1000, form.valueMessage);
    return 1;
  }
  return 0;
}

}  // namespace

int MakeScriptPub(Json::Value& output, const Json::Value& coinSpec, const std::string& network) {
  const Json::Value& out = output;
  std::string dest;
  try {
    // A missing or refused dest throws ArgumentRefused, which becomes a 590 record carrying its
    // message.
    dest = GetJsonStr(out["dest"], "dest");
  } catch (const ArgumentRefused& e) {
    AddErrTrail("MakeScriptPub", 590, 1000, std::string(e.what()) + " !!");
    return 1;
  }
  const std::string coin = GetJsonStr(coinSpec["coin"]);
  std::string hrp = GetJsonStr(coinSpec["bech32hrp"]);
  const std::string hrpTest = GetJsonStr(coinSpec["bech32hrptest"]);
  if (coin.empty() || hrp.empty() || hrpTest.empty()) {
    AddErrTrail("MakeScriptPub", 514, 1000, "invalid coin spec info !!");
    return 1;
  }
  // bch and bsv take the cash-address path, which reads the same coinSpec fields.
  if (coin == "bch" || coin == "bsv") return MakeScriptPubCash(output, coinSpec, network);
  // Only the exact lower-case "test" selects the test network here.
  const bool requestTest = network == "test";

  // Example: btc "tb1..." starts with "tb1" and not "bc1", so it counts as test and is decoded
  // with "tb1". A dest with neither prefix falls through to the legacy path below.
  const bool destTest = !StartsWith(dest, hrp) && StartsWith(dest, hrpTest);
  if (destTest) hrp = hrpTest;
  if (StartsWith(dest, hrp)) {
    const std::string data = dest.substr(hrp.size());
    // The witness version and the six checksum values at least.
    if (data.size() < 7) {
      AddErrTrail("MakeScriptPub", 573, 1000, "bech32 addr[" + dest + "] is invalid !!");
      return 1;
    }
    // The prefix matched in lower case, so a capital is a mixed-case text.
    if (HasUpperCase(data)) {
      RefuseDest("MakeScriptPub", 531, dest, " is invalid(mixed case)");
      return 1;
    }
    Bytes values;
    if (!DecodeFiveBitText(data, values)) {
      AddErrTrail("MakeScriptPub", 534, 2000, "BCMGenBase32Decode Error !!");
      return 1;
    }
    // The last six values are the checksum; what is left is the witness version followed by the
    // program.
    const Bytes checksum(values.end() - 6, values.end());
    values.resize(values.size() - 6);
    // Only witness version 0 is accepted.
    if (values[0] != 0) {
      AddErrTrail("MakeScriptPub", 544, 1000, "invalid witness version [" + std::to_string(values[0]) + "]!!");
      return 1;
    }
    Bytes expected;
    // The checksum covers the prefix as it was matched, so a test address cannot pass under the
    // main prefix, nor a main address under the test one.
    GenerateBTCBech32CheckSum(hrp, values, expected);
    if (expected != checksum) {
      AddErrTrail("MakeScriptPub", 556, 1000, "Bech32 is invalid(checksum) !!");
      return 1;
    }
    const Bytes programValues(values.begin() + 1, values.end());
    // Program values are those after the version. Leftover bits of the last value must be zero,
    // and this is checked before conversion.
    if (!HasCleanPadding(programValues)) {
      RefuseDest("MakeScriptPub", 561, dest, " is invalid(padding)");
      return 1;
    }
    Bytes program;
    if (!FromFiveBit(programValues, program)) {
      AddErrTrail("MakeScriptPub", 564, 2000, "BCMConvBitToBit Error !!");
      return 1;
    }
    // Only 20-byte and 32-byte programs are taken: 32 program values give 20 bytes and P2WPKH, 52
    // give 32 bytes and P2WSH.
    const char* type = program.size() == 20 ? "P2WPKH" : program.size() == 32 ? "P2WSH" : nullptr;
    if (type == nullptr) {
      AddErrTrail("MakeScriptPub", 573, 1000, "bech32 addr[" + dest + "] is invalid !!");
      return 1;
    }
    // The network is checked only after the address has proved well formed.
    if (CheckNetwork("MakeScriptPub", 576, dest, destTest, requestTest) != 0) return 1;
    // OP_0 followed by the pushed program: 22 bytes for P2WPKH and 34 for P2WSH.
    Bytes script(1, 0x00);
    const Bytes pushed = MakeVarBytes(program);
    script.insert(script.end(), pushed.begin(), pushed.end());
    SetOutput(output, type, program, script);
    return 0;
  }

  // Anything with neither prefix is decoded as Base58Check against the coin's version table.
  return SetLegacyOutput(output, coin, dest, requestTest, {"MakeScriptPub", 585, 611, 614, coin + "legacy addr["});
}

int MakeScriptPubCash(Json::Value& output, const Json::Value& coinSpec, const std::string& network) {
  const Json::Value& out = output;
  const std::string dest = GetJsonStr(out["dest"], "dest");
  std::string prefix = GetJsonStr(coinSpec["bech32hrp"]);
  const std::string prefixTest = GetJsonStr(coinSpec["bech32hrptest"]);
  const bool requestTest = network == "test";
  // The same prefix choice as MakeScriptPub, using the cash prefixes with their ":".
  const bool destTest = !StartsWith(dest, prefix) && StartsWith(dest, prefixTest);
  if (destTest) prefix = prefixTest;
  if (StartsWith(dest, prefix)) {
    const std::string data = dest.substr(prefix.size());
    // One value and the eight checksum values at least.
    if (data.size() < 9) {
      AddErrTrail("MakeScriptPubCash", 222, 1000, "bech32 addr[" + dest + "] is invalid !!");
      return 1;
    }
    if (HasUpperCase(data)) {
      RefuseDest("MakeScriptPubCash", 187, dest, " is invalid(mixed case)");
      return 1;
    }
    Bytes values;
    if (!DecodeFiveBitText(data, values)) {
      AddErrTrail("MakeScriptPubCash", 190, 2000, "BCMGenBase32Decode Error !!");
      return 1;
    }
    // Eight checksum values here. No separate version value is split off, because the version is
    // the first byte of the converted payload.
    const Bytes checksum(values.end() - 8, values.end());
    values.resize(values.size() - 8);
    Bytes expected;
    GenerateCashAddrCheckSum(prefix, values, expected);
    if (expected != checksum) {
      AddErrTrail("MakeScriptPubCash", 207, 1000, "Bech32 is invalid(checksum) !!");
      return 1;
    }
    // Padding is checked over all values, since the version byte is packed in with the hash.
    if (!HasCleanPadding(values)) {
      RefuseDest("MakeScriptPubCash", 212, dest, " is invalid(padding)");
      return 1;
    }
    Bytes payload;
    if (!FromFiveBit(values, payload)) {
      AddErrTrail("MakeScriptPubCash", 215, 2000, "BCMConvBitToBit Error !!");
      return 1;
    }
    // Version 0x00 (P2PKH) or 0x08 (P2SH) with a 20-byte hash; any other
    // type or size is refused rather than guessed.
    if (payload.size() != 21 || (payload[0] != 0x00 && payload[0] != 0x08)) {
      AddErrTrail("MakeScriptPubCash", 222, 1000, "bech32 addr[" + dest + "] is invalid !!");
      return 1;
    }
    if (CheckNetwork("MakeScriptPubCash", 225, dest, destTest, requestTest) != 0) return 1;
    const Bytes hash(payload.begin() + 1, payload.end());
    // The payload's first byte selects P2PKH or P2SH, and the script built is the same as the
    // legacy form of that type.
    if (payload[0] == 0x00)
      SetOutput(output, "P2PKH(CASH)", hash, P2PKHScript(hash));
    else
      SetOutput(output, "P2SH(CASH)", hash, P2SHScript(hash));
    return 0;
  }

  // Here the invalid message has no coin tag before "legacy addr[".
  return SetLegacyOutput(output, GetJsonStr(coinSpec["coin"]), dest, requestTest,
                         {"MakeScriptPubCash", 243, 262, 265, "legacy addr["});
}

// Checks a bare m-of-n multisig: OP_m, then n keys each pushed with the first key's length (33 or
// 65 bytes), then OP_n and OP_CHECKMULTISIG. Example, 2-of-3 with compressed keys: 0x52, three
// 34-byte pushes, 0x53 and 0xAE, 105 bytes in all.
int IsRedeemScript(const Bytes& script) {
  const size_t size = script.size();
  if (size < 3) {
    AddErrTrail("IsRedeemScript", 629, 1000, "redeem script is invalid(format) !!");
    return 1;
  }
  const unsigned char push = script[1];
  // m and n come from the OP_1..OP_16 bytes 0x51..0x60. A lower byte gives an m below 1 and is
  // refused, and m <= n then also keeps n at least 1.
  const int m = script[0] - 0x50;
  const int n = script[size - 2] - 0x50;
  if ((push != 0x21 && push != 0x41) || m < 1 || m > n || n > 16 || script[size - 1] != kOpCheckMultisig) {
    AddErrTrail("IsRedeemScript", 629, 1000, "redeem script is invalid(format) !!");
    return 1;
  }
  size_t pos = 1;
  for (int i = 0; i < n; ++i) {
    // Each push must fit before its first byte is read; a compressed key starts with 02 or 03 and
    // an uncompressed key with 04.
    const bool fits = pos + 1 + push <= size;
    const unsigned char first = fits ? script[pos + 1] : 0;
    const bool keyPrefix = push == 0x21 ? (first == 0x02 || first == 0x03) : first == 0x04;
    if (!fits || script[pos] != push || !keyPrefix) {
      AddErrTrail("IsRedeemScript", 638, 1000, "redeem script is invalid(publen) !!");
      return 1;
    }
    pos += 1 + push;
  }
  // OP_n and OP_CHECKMULTISIG right after the n-th key, and nothing more.
  if (pos + 2 != size) {
    AddErrTrail("IsRedeemScript", 647, 1000, "redeem script is invalid(format) !!");
    return 1;
  }
  return 0;
}

// The reads below stay in range only because IsRedeemScript passed first. Keys are appended in
// script order, and the vector is not cleared beforehand.
int GetRedeemInfo(const Bytes& script, std::vector<Bytes>& keys, int& n, int& m) {
  if (IsRedeemScript(script) != 0) {
    AddErrTrail("GetRedeemInfo", 783, 1000, "IsRedeemScript Error !!");
    return 1;
  }
  n = script[script.size() - 2] - 0x50;
  m = script[0] - 0x50;
  size_t pos = 1;
  for (int i = 0; i < n; ++i) {
    const size_t len = script[pos];
    keys.emplace_back(script.begin() + static_cast<long>(pos + 1), script.begin() + static_cast<long>(pos + 1 + len));
    pos += 1 + len;
  }
  return 0;
}

// Index of the first equal key; index is left untouched when no key matches.
int FindRedeemIdx(const Bytes& key, const std::vector<Bytes>& keys, int& index) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) {
      index = static_cast<int>(i);
      return 0;
    }
  }
  AddErrTrail("FindRedeemIdx", 815, 1000, "RedeemIdx Find Error !!");
  return 1;
}

// data is the key or redeem script the output is meant to pay and script is the output script; the
// result is 0 when they agree, and otherwise MatchForm records the form or value refusal.
int IsP2PKHScriptPub(const Bytes& data, const Bytes& script) { return MatchForm(kP2PKH, data, script); }
int IsP2SH_P2WPKHScriptPub(const Bytes& data, const Bytes& script) { return MatchForm(kP2SH_P2WPKH, data, script); }
int IsP2WPKHScriptPub(const Bytes& data, const Bytes& script) { return MatchForm(kP2WPKH, data, script); }
int IsP2SHScriptPub(const Bytes& data, const Bytes& script) { return MatchForm(kP2SH, data, script); }
int IsP2SH_P2WSHScriptPub(const Bytes& data, const Bytes& script) { return MatchForm(kP2SH_P2WSH, data, script); }
int IsP2WSHScriptPub(const Bytes& data, const Bytes& script) { return MatchForm(kP2WSH, data, script); }
