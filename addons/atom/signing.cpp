/*
 * Turns a GenTx request into a signed amino StdTx for a Cosmos chain. GenTx2_ATOM checks the chain
 * id and fee, has GenTxMsgs build the messages and collect the signers, then has GenTxSignatures
 * sign once per signer with that signer's wallet. Every signature covers the same sorted sign
 * document, which differs between signers only in account number and sequence.
 * GenerateATOMMSGSignature reads and checks the wallet's numbers and key, signs with secp256k1 or
 * Ed25519, and checks the signature against the derived public key before it is written.
 */
#include "atom/signing.h"

#include <utility>

#include "atom/number.h"
#include "common/base64_text.h"
#include "common/error_chain.h"
#include "common/hashing.h"
#include "common/json_io.h"
#include "common/signer.h"
#include "text/text.h"
#include "tolvaris/bcm_sign.h"

namespace {

constexpr char kUnknown[] = "ToDo Add Detail Error Message!!";

// R and S of a low-S secp256k1 signature over SHA-256 of the bytes, 32 bytes
// each, checked against the public key. 0, or the failing step's line.
uint32_t SignSecp256k1(const Bytes& pri, const Bytes& pub, const std::string& bytes, Bytes& sig) {
  Bytes digest;
  if (GenerateHash(Bytes(bytes.begin(), bytes.end()), 0, digest) != 0) return 340;
  unsigned char r[33], s[33];
  int rLen = sizeof r, sLen = sizeof s;
  uint32_t recid = 0;
  if (BCMGenSignature(0, pri.data(), static_cast<int>(pri.size()), 0, digest.data(), static_cast<int>(digest.size()), 0,
                      r, &rLen, s, &sLen, &recid) != 0)
    return 349;
  // A 33-byte R or S drops its first byte, and each must then be exactly 32 bytes, so a value the
  // library writes shorter (31 bytes, say) is refused with 359 rather than padded.
  const unsigned char* rp = r + (rLen == 33 ? 1 : 0);
  const unsigned char* sp = s + (sLen == 33 ? 1 : 0);
  if (rLen - (rp - r) != 32 || sLen - (sp - s) != 32) return 359;
  // The signature is R followed by S, 64 bytes in all.
  sig.assign(rp, rp + 32);
  sig.insert(sig.end(), sp, sp + 32);
  if (BCMVerifySignature(0, pub.data(), static_cast<int>(pub.size()), rp, 32, sp, 32, 0, digest.data(),
                         static_cast<int>(digest.size())) != 0)
    return 364;
  return 0;
}

// Ed25519 signs the sign bytes themselves, with no digest taken first, and must write exactly 64
// bytes.
uint32_t SignEd25519(const Bytes& pri, const Bytes& pub, const std::string& bytes, Bytes& sig) {
  const auto* msg = reinterpret_cast<const unsigned char*>(bytes.data());
  sig.assign(64, 0);
  int sigLen = 64;
  if (BCMGenSignature_ED(pri.data(), static_cast<int>(pri.size()), msg, static_cast<int>(bytes.size()), nullptr, 0, 0,
                         sig.data(), &sigLen) != 0 ||
      sigLen != 64)
    return 330;
  if (BCMVerifySignature_ED(sig.data(), 64, pub.data(), static_cast<int>(pub.size()), msg,
                            static_cast<int>(bytes.size()), nullptr, 0, 0) != 0)
    return 364;
  return 0;
}

}  // namespace

// Members are added in key order and the document is written sorted; the account number and
// sequence go in as JSON strings, not JSON numbers.
std::string MakeATOMSignBytes(const std::string& accnum, const std::string& chainid, const AminoValue& fee,
                              const std::string& memo, const AminoValue& msgs, const std::string& seq) {
  return WriteAminoSorted(AminoValue::Object()
                              .Add("account_number", AminoValue::Text(accnum))
                              .Add("chain_id", AminoValue::Text(chainid))
                              .Add("fee", fee)
                              .Add("memo", AminoValue::Text(memo))
                              .Add("msgs", msgs)
                              .Add("sequence", AminoValue::Text(seq)));
}

int GenerateATOMMSGSignature(const Json::Value& wallet, const std::string& chainid, const AminoValue& fee,
                             const std::string& memo, const AminoValue& msgs, AminoValue& out) {
  constexpr char kName[] = "GenerateATOMMSGSignature";
  // Both numbers must be JSON strings; numbers given in JSON number form are refused before any
  // text is read.
  if (!wallet.isObject() || !wallet["accnum"].isString() || !wallet["seq"].isString())
    return Refuse(kName, 285, kUnknown);
  const std::string accnum = GetJsonStr(wallet["accnum"], "accnum");
  const std::string seq = GetJsonStr(wallet["seq"], "seq");
  if (!IsValidUtf8(accnum) || !IsValidUtf8(seq)) return Refuse(kName, 287, "accnum or seq is not valid UTF-8 !!");
  // Each must be a canonical decimal that fits 64 bits: "007" or "18446744073709551616" is
  // refused.
  for (const auto& [name, text] : {std::pair{"wallet.accnum", &accnum}, std::pair{"wallet.seq", &seq}}) {
    const std::string why = AtomNumberProblem(name, *text, AtomNumber::k64Bits);
    if (!why.empty()) return Refuse(kName, 289, why);
  }
  uint32_t algo = 0;
  Bytes pri;
  if (GetSignerPri(wallet, algo, pri) != 0) return Refuse(kName, 292, kUnknown);
  const ScopedWipe wipePri(pri.data(), pri.size());
  // A key of another length, or any algorithm other than the two handled below, is refused with
  // the same code as a failed read.
  if (pri.size() != 32 || (algo != kAlgoSecp256k1 && algo != kAlgoEd25519)) return Refuse(kName, 292, kUnknown);
  Bytes pub;
  // The public key is derived from the private one, not read from the request, so the pub_key
  // written is always the key that signed.
  if (GetPubFromPri(pri, algo, pub) != 0) return Refuse(kName, 299, kUnknown);
  const std::string bytes = MakeATOMSignBytes(accnum, chainid, fee, memo, msgs, seq);
  Bytes sig;
  // The check above leaves only two algorithms, so anything not Ed25519 is signed as secp256k1.
  const uint32_t line = algo == kAlgoEd25519 ? SignEd25519(pri, pub, bytes, sig) : SignSecp256k1(pri, pub, bytes, sig);
  if (line == 364) return Refuse(kName, line, "signature does not verify !!");
  if (line != 0) return Refuse(kName, line, kUnknown);
  std::string pub64, sig64;
  if (EncodeBase64(pub.data(), pub.size(), pub64) != 0 || EncodeBase64(sig.data(), sig.size(), sig64) != 0)
    return Refuse(kName, 370, kUnknown);
  const char* type = algo == kAlgoEd25519 ? "tendermint/PubKeyEd25519" : "tendermint/PubKeySecp256k1";
  out = AminoValue::Object()
            .Add("pub_key",
                 AminoValue::Object().Add("type", AminoValue::Text(type)).Add("value", AminoValue::Text(pub64)))
            .Add("signature", AminoValue::Text(sig64));
  return 0;
}

int GenTxSignatures(const std::string& chainid, const AminoValue& fee, const std::string& memo, const Json::Value& msgs,
                    const AtomSigners& signers, const AminoValue& msgsDoc, AminoValue& out) {
  // One signature per signer, in signer order, which is the order the chain pairs with the
  // signers.
  out = AminoValue::Array();
  for (const AtomSigner& s : signers) {
    // s.message and s.input were set by GenTxMsgs over these same msgs, so they locate the object
    // each signer's wallet came from.
    const Json::Value& msg = msgs[static_cast<Json::ArrayIndex>(s.message)];
    const Json::Value& wallet =
        s.isInput ? msg["value"]["inputs"][static_cast<Json::ArrayIndex>(s.input)]["wallet"] : msg["wallet"];
    AminoValue sig = AminoValue::Object();
    // Every signer signs msgsDoc, the built messages rather than the request's JSON; the first
    // failure ends the whole transaction.
    if (GenerateATOMMSGSignature(wallet, chainid, fee, memo, msgsDoc, sig) != 0)
      return Refuse("GenTxSignatures", 1058, "GetMSGSignature Error");
    out.Push(std::move(sig));
  }
  return 0;
}

int GenTx2_ATOM(Json::Value& args) {
  constexpr char kName[] = "GenTx2_ATOM";
  const Json::Value& txinfo = args["txinfo"];
  if (!txinfo.isObject()) return Refuse(kName, 1181, "object is not exist(txinfo)");
  if (!txinfo["chainid"].isString() || !txinfo["fee"].isObject() || !txinfo["msgs"].isArray())
    return Refuse(kName, 1188, "txinfo{chainid,memo,fee{},msgs[]} is not support format");
  const std::string chainid = GetJsonStr(txinfo["chainid"], "chainid");
  const std::string memo = GetJsonStr(txinfo["memo"], "memo");
  const Json::Value& feeInfo = txinfo["fee"];
  // Only gas is type-checked here; amount and denom are not.
  if (!feeInfo["gas"].isString()) return Refuse(kName, 1202, "fee{gas} is not support format");
  const std::string feeAmount = GetJsonStr(feeInfo["amount"], "amount");
  const std::string feeDenom = GetJsonStr(feeInfo["denom"], "denom");
  const std::string gas = GetJsonStr(feeInfo["gas"], "gas");
  // What goes into the sign documents (an amount without a denomination
  // does not) must be signed as the chain writes it back.
  std::string why = AtomNumberProblem("fee.gas", gas, AtomNumber::kGas);
  if (!why.empty()) return Refuse(kName, 1204, why);
  AminoValue feeCoins = AminoValue::Array();
  // A fee coin is written only when both amount and denom are non-empty; otherwise fee.amount is
  // an empty array and the amount text goes unchecked.
  if (!feeAmount.empty() && !feeDenom.empty()) {
    why = AtomNumberProblem("fee.amount", feeAmount, AtomNumber::k255Bits);
    if (!why.empty()) return Refuse(kName, 1206, why);
    feeCoins.Push(
        AminoValue::Object().Add("amount", AminoValue::Text(feeAmount)).Add("denom", AminoValue::Text(feeDenom)));
  }
  AminoValue fee = AminoValue::Object().Add("amount", std::move(feeCoins)).Add("gas", AminoValue::Text(gas));

  AminoValue msgs = AminoValue::Array();
  AtomSigners signers;
  // The signers are collected while the messages are built, and the signature loop below depends
  // on them.
  if (GenTxMsgs(txinfo["msgs"], msgs, signers) != 0) return Refuse(kName, 1221, "GenTxMsgs Error !!");
  // The chain reads these texts as UTF-8 (replacing what is not): a signature
  // over other bytes would never verify.
  if (!IsValidUtf8(chainid) || !IsValidUtf8(memo) || FindInvalidUtf8(fee) != nullptr ||
      FindInvalidUtf8(msgs) != nullptr)
    return Refuse(kName, 1224, "txinfo{chainid,memo,fee{},msgs[]} holds text that is not valid UTF-8 !!");
  AminoValue sigs = AminoValue::Array();
  // txinfo["msgs"] is passed only to find each signer's wallet; msgs is what gets signed.
  if (GenTxSignatures(chainid, fee, memo, txinfo["msgs"], signers, msgs, sigs) != 0)
    return Refuse(kName, 1228, "GenTxSignatures Error !!");

  // The transaction is written in insertion order (type, then value with msg, fee, signatures and
  // memo), unlike the sorted sign document.
  const AminoValue tx = AminoValue::Object()
                            .Add("type", AminoValue::Text("auth/StdTx"))
                            .Add("value", AminoValue::Object()
                                              .Add("msg", std::move(msgs))
                                              .Add("fee", std::move(fee))
                                              .Add("signatures", std::move(sigs))
                                              .Add("memo", AminoValue::Text(memo)));
  // Inside strings every apostrophe is written \u0027, so turning the
  // apostrophes back into double quotes restores the JSON exactly.
  ReplaceJson(args["tx"], ReplaceAll(WriteAminoInOrder(tx), "\"", "'"));
  return 0;
}
