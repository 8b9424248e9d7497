/*
 * Turns signed inputs into the scriptSig and witness bytes of a Bitcoin-family transaction and
 * serializes the result. GenerateBTCSignedTx walks the inputs and checks each outside signer's
 * signature hash and public keys against what was asked. It verifies every strict DER signature,
 * then hands the input and its signer entry to MakeScripSig. MakeScripSig picks a layout from
 * kSpendRows by the utxotype and by whether a redeem script is present, and stores "scriptsig" and
 * "witness" as hex. GenRawTx needs both fields on every input and lays out version, inputs,
 * outputs, witnesses and locktime in order.
 */
#include "btc/raw_tx.h"

#include <cstdint>
#include <string>

#include "btc/address.h"
#include "btc/der_signature.h"
#include "btc/params.h"
#include "btc/script.h"
#include "common/bytes.h"
#include "common/error_chain.h"
#include "common/json_io.h"
#include "common/signer.h"
#include "text/text.h"
#include "tolvaris/bcm_sign.h"

namespace {

constexpr uint32_t kCode = 1000;

void Append(Bytes& out, const Bytes& part) { out.insert(out.end(), part.begin(), part.end()); }

// The shortest push of `data` in a script (BIP 62's minimal pushes; the chains
// reject any other push of a redeem script): a direct push up to 75 bytes,
// OP_PUSHDATA1 up to 255, OP_PUSHDATA2 beyond.
Bytes ScriptPush(const Bytes& data) {
  Bytes out;
  const size_t n = data.size();
  // Example: a 105-byte 2-of-3 redeem script is pushed as 4c 69 before its bytes, and a 300-byte
  // script as 4d 2c 01, with the length little-endian.
  if (n <= 75) {
    out.push_back(static_cast<unsigned char>(n));
  } else if (n <= 0xff) {
    out = {0x4c, static_cast<unsigned char>(n)};
  } else {
    out = {0x4d, static_cast<unsigned char>(n & 0xff), static_cast<unsigned char>(n >> 8)};
  }
  Append(out, data);
  return out;
}

// How each input kind carries its signatures. `sigs` is the concatenation
// of the signature pushes, `key` the single key or the redeem script.
struct SpendRow {
  const char* type;
  bool redeem;   // spends a redeem script (else one key)
  bool wrapped;  // scriptSig pushes the witness program (P2SH-wrapped segwit)
  bool witness;  // signatures go into the witness
};
constexpr SpendRow kSpendRows[] = {
    {"P2PKH", false, false, false}, {"P2SH(P2WPKH)", false, true, true}, {"P2WPKH", false, false, true},
    {"P2SH", true, false, false},   {"P2SH(P2WSH)", true, true, true},   {"P2WSH", true, false, true},
};

// Example: utxotype "P2SH" with no redeems finds no row, because every P2SH-named multisig row
// requires a redeem script.
const SpendRow* FindSpendRow(const std::string& type, bool redeem) {
  for (const SpendRow& row : kSpendRows)
    if (row.redeem == redeem && type == row.type) return &row;
  return nullptr;
}

}  // namespace

int MakeScripSig(Json::Value& input, Json::Value entry) {
  if (!input.isObject() || !entry.isObject() || !input["utxotype"].isString()) {
    AddErrTrail("MakeScripSig", 1149, kCode, "input info is invalid(format) !!");
    return 1;
  }
  // A non-empty redeems selects multisig, with keys, n and m read from the script. Otherwise the
  // wallet's single key is used with n = m = 1, and only algorithm 1 is accepted.
  const Bytes redeem = HexToBytes(GetJsonStr(input["redeems"]));
  std::vector<Bytes> keys;
  int n = 0, m = 0;
  if (!redeem.empty()) {
    if (GetRedeemInfo(redeem, keys, n, m) != 0) {
      AddErrTrail("MakeScripSig", 1172, kCode, "GetRedeemInfo Error !!");
      return 1;
    }
  } else {
    uint32_t algo = 0;
    Bytes pub;
    if (GetSignerPub(input["wallet"], algo, pub) != 0 || algo != 1) {
      AddErrTrail("MakeScripSig", 1163, kCode, "input[].wallet[pub] is not exist !!");
      return 1;
    }
    keys.push_back(pub);
    n = 1;
    m = 1;
  }
  const Json::Value& list = entry["signinfo"];
  // One signinfo for every key, in the keys' order, whether or not that key signed.
  if (!list.isArray() || list.size() != static_cast<Json::ArrayIndex>(n)) {
    AddErrTrail("MakeScripSig", 1179, kCode, "SignInfos is invalid(array count) !!");
    return 1;
  }
  const Bytes hashType = HexToBytes(GetJsonStr(input["hashtype"]));
  // Only the first byte of the hash type is appended to each signature: "0x01000000" gives 0x01
  // and "0x41000000" gives 0x41; no bytes give 0.
  const unsigned char h = hashType.empty() ? 0 : hashType[0];

  // The first m signatures in key order, each pushed in its low-S form: a
  // high S is non-standard on most of these chains and invalid on some.
  int count = 0;
  Bytes sigs;
  for (Json::ArrayIndex i = 0; i < list.size() && count < m; ++i) {
    const Json::Value& item = list[i];
    // Each entry visited must carry the key at its own position, even one without a signature;
    // entries after the m-th usable signature are not inspected.
    if (!item.isObject() || HexToBytes(GetJsonStr(item["pubkey"])) != keys[i]) {
      AddErrTrail("MakeScripSig", 1189, kCode, "SignInfos.signinfo[" + std::to_string(i) + "].pubkey is invalid !!");
      return 1;
    }
    // A missing or non-strict signature is skipped rather than refused, so another key's signature
    // can still make up the m.
    if (!item["signature"].isString()) continue;
    const Bytes sig = HexToBytes(item["signature"].asString());
    if (!IsStrictDerSignature(sig)) continue;
    Bytes full = LowSDerSignature(sig);
    full.push_back(h);
    // Each item is a length byte, the DER bytes and the hash-type byte, at most 73 bytes, so its
    // CompactSize length doubles as the push opcode.
    Append(sigs, MakeVarBytes(full));
    ++count;
  }
  // Fewer than m usable signatures fails: a 2-of-3 input with only one strict DER signature stops
  // here.
  if (count != m) {
    AddErrTrail("MakeScripSig", 1209, kCode, "make signed transaction more need signature !!");
    return 1;
  }

  const std::string type = input["utxotype"].asString();
  const SpendRow* row = FindSpendRow(type, !redeem.empty());
  if (row == nullptr) {
    AddErrTrail("MakeScripSig", redeem.empty() ? 1219 : 1249, kCode, "not support utxo type !!");
    return 1;
  }
  const Bytes& key = redeem.empty() ? keys[0] : redeem;
  Bytes scriptSig, witness;
  if (row->wrapped) {
    Bytes program;
    // The wrapped kinds put the witness program in the scriptSig: the key's program (kind 1) or
    // the redeem script's program (kind 0).
    if (MakeWitnessProgram(key, redeem.empty() ? 1 : 0, program) != 0) {
      AddErrTrail("MakeScripSig", redeem.empty() ? 1233 : 1263, kCode, "MakeWitnessProgram Error !!");
      return 1;
    }
    scriptSig = MakeVarBytes(program);
  } else if (row->witness) {
    // Native segwit gets a single zero byte, which GenRawTx writes as it stands, giving an empty
    // scriptSig.
    scriptSig = {0x00};
  }
  if (!row->witness) {
    // A non-witness input still gets a witness of one zero byte, a count of no items, because the
    // serialized witness section has one entry for every input.
    witness = {0x00};
    if (row->redeem) {
      // OP_0 first: OP_CHECKMULTISIG takes one item more than it uses.
      scriptSig.push_back(0x00);
      Append(scriptSig, sigs);
      Append(scriptSig, ScriptPush(redeem));
    } else {
      Append(scriptSig, sigs);
      Append(scriptSig, MakeVarBytes(key));
    }
  } else if (row->redeem) {
    // The count is m + 2: the empty dummy item for OP_CHECKMULTISIG, the m signatures and the
    // redeem script. Since m is at most 16, the count fits in one byte.
    witness.push_back(static_cast<unsigned char>(m + 2));
    witness.push_back(0x00);
    Append(witness, sigs);
    Append(witness, MakeVarBytes(redeem));
  } else {
    // Two items: the signature, then the public key.
    witness.push_back(0x02);
    Append(witness, sigs);
    Append(witness, MakeVarBytes(key));
  }
  input["scriptsig"] = BytesToHex(scriptSig);
  input["witness"] = BytesToHex(witness);
  return 0;
}

// Works on a wiped copy of the inputs and writes txinfo["input"] back only after every input has
// succeeded, so any failure leaves txinfo's inputs as they were.
int GenerateBTCSignedTx(Json::Value& txinfo, const Json::Value& signed_, Json::Value expected) {
  Json::Value inputs;
  ScopedJsonWipe wipeInputs(inputs);  // wallets inside
  if (txinfo.isObject()) CopyJson(txinfo["input"], inputs);
  if (!inputs.isArray() || !signed_.isArray() || !expected.isArray() || inputs.size() != signed_.size() ||
      inputs.size() != expected.size()) {
    AddErrTrail("GenerateBTCSignedTx", 1580, kCode, "input and signinfos is invalid !!");
    return 1;
  }
  for (Json::ArrayIndex i = 0; i < inputs.size(); ++i) {
    Json::Value in;
    ScopedJsonWipe wipeIn(in);
    CopyJson(inputs[i], in);
    // A copy of the signer's entry: a rejected signature is blanked in this copy, never in
    // signed_.
    Json::Value s = signed_[i];
    const Json::Value e = expected[i];
    const std::string at = "[" + std::to_string(i) + "]";
    // The outside signer's texts stand for fixed bytes: a digit left out is
    // refused by name before they are compared with what was asked.
    if (s.isObject() && s["signaturehash"].isString())
      ArgCheckByteHexDigits("signinfos" + at + ".signaturehash", s["signaturehash"].asString());
    // The signed hash must equal the expected one as the same JSON text, so the same hex written
    // in another case is refused.
    if (!in.isObject() || !s.isObject() || !s["signaturehash"].isString() || !e.isObject() ||
        !e["signaturehash"].isString() || s["signaturehash"] != e["signaturehash"]) {
      AddErrTrail("GenerateBTCSignedTx", 1591, kCode, "input" + at + ".signinfos.signaturehash is not exist !!");
      return 1;
    }
    const Bytes hash = HexToBytes(s["signaturehash"].asString());
    Json::Value& sList = s["signinfo"];
    const Json::Value& eList = e["signinfo"];
    if (!sList.isArray() || !eList.isArray() || sList.size() != eList.size()) {
      AddErrTrail("GenerateBTCSignedTx", 1598, kCode, "signinfos" + at + ".signinfo is invalid !!");
      return 1;
    }
    for (Json::ArrayIndex j = 0; j < sList.size(); ++j) {
      const std::string atj = at + ".signinfo[" + std::to_string(j) + "]";
      if (sList[j].isObject() && sList[j]["pubkey"].isString())
        ArgCheckByteHexDigits("signinfos" + atj + ".pubkey", sList[j]["pubkey"].asString());
      // Keys are matched position by position against the expected list, again as exact text.
      if (!sList[j].isObject() || !eList[j].isObject() || sList[j]["pubkey"] != eList[j]["pubkey"]) {
        AddErrTrail("GenerateBTCSignedTx", 1606, kCode, "signinfos" + atj + " is invalid !!");
        return 1;
      }
      const Bytes pub = HexToBytes(GetJsonStr(sList[j]["pubkey"], "pubkey"));
      const std::string sigText = GetJsonStr(sList[j]["signature"], "signature");
      ArgCheckByteHexDigits("signinfos" + atj + ".signature", sigText);
      const Bytes sig = HexToBytes(sigText);
      Bytes r, sv;
      if (!SplitDerSignature(sig, r, sv)) {
        // Not strict DER: the chains would refuse it, so it counts as absent.
        sList[j]["signature"] = "";
        continue;
      }
      // Any nonzero result from the core aborts the whole call, unlike a malformed signature,
      // which is only blanked.
      if (BCMVerifySignature(0, pub.data(), static_cast<int>(pub.size()), r.data(), static_cast<int>(r.size()),
                             sv.data(), static_cast<int>(sv.size()), 0, hash.data(),
                             static_cast<int>(hash.size())) != 0) {
        AddErrTrail("GenerateBTCSignedTx", 1623, kCode, "signinfos" + atj + ".signature verify is failed !!");
        return 1;
      }
    }
    // MakeScripSig re-reads the signatures from s, so a blanked one is skipped there, and m of
    // them must remain.
    if (MakeScripSig(in, s) != 0) {
      AddErrTrail("GenerateBTCSignedTx", 1630, kCode, "make input" + at + "scriptsig error !!");
      return 1;
    }
    // swap stores the built input without a copy; the wiped local then holds the old one.
    inputs[i].swap(in);
  }
  txinfo["input"].swap(inputs);
  return 0;
}

Bytes GenRawTx(const Json::Value& txinfo) {
  static const Json::Value kNone;
  const Json::Value& inputs = txinfo.isObject() ? txinfo["input"] : kNone;
  const Json::Value& outputs = txinfo.isObject() ? txinfo["output"] : kNone;
  if (!inputs.isArray() || !outputs.isArray()) {
    AddErrTrail("GenRawTx", 1289, kCode, "txinfo is invalid(input or output) !!");
    return {};
  }
  for (const Json::Value& in : inputs) {
    // Both fields must be set as MakeScripSig leaves them; even a non-witness input has its
    // one-byte witness.
    if (!in.isObject() || GetJsonStr(in["scriptsig"]).empty() || GetJsonStr(in["witness"]).empty()) {
      AddErrTrail("GenRawTx", 1301, kCode, "input is invalid(scriptsig or wintness) !!");
      return {};
    }
  }
  for (const Json::Value& out : outputs) {
    if (!out.isObject()) {
      AddErrTrail("GenRawTx", 1289, kCode, "txinfo is invalid(input or output) !!");
      return {};
    }
  }
  // Any positive segwitcnt writes "maker" and "flags" after the version and every input's witness
  // before the locktime; zero or absent leaves both out.
  const bool segwit = StrToInt(GetJsonStr(txinfo["segwitcnt"])) > 0;
  Bytes raw = HexToBytes(GetJsonStr(txinfo["version"]));
  if (segwit) {
    Append(raw, HexToBytes(GetJsonStr(txinfo["maker"])));
    Append(raw, HexToBytes(GetJsonStr(txinfo["flags"])));
  }
  Append(raw, MakeVarInt(inputs.size()));
  for (const Json::Value& in : inputs) {
    // Each input is the previous transaction hash, its output index, the scriptSig and the
    // sequence, all written from the stored hex without width checks.
    Append(raw, HexToBytes(GetJsonStr(in["prehex"])));
    Append(raw, HexToBytes(GetJsonStr(in["preidx"])));
    const Bytes scriptSig = HexToBytes(GetJsonStr(in["scriptsig"]));
    const std::string type = GetJsonStr(in["utxotype"]);
    // A native segwit input's stored scriptSig is already the empty script.
    Append(raw, type == "P2WPKH" || type == "P2WSH" ? scriptSig : MakeVarBytes(scriptSig));
    Append(raw, HexToBytes(GetJsonStr(in["sequence"])));
  }
  Append(raw, MakeVarInt(outputs.size()));
  for (const Json::Value& out : outputs) {
    // Each output is its value bytes, followed by its output script with a CompactSize length.
    Append(raw, HexToBytes(GetJsonStr(out["value"])));
    Append(raw, MakeVarBytes(HexToBytes(GetJsonStr(out["scriptpub"]))));
  }
  // Witnesses follow all outputs, one for each input in input order.
  if (segwit)
    for (const Json::Value& in : inputs) Append(raw, HexToBytes(GetJsonStr(in["witness"])));
  Append(raw, HexToBytes(GetJsonStr(txinfo["locktime"])));
  return raw;
}
