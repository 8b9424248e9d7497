// Sign documents, signatures and the StdTx of "GenTx".
#include <gtest/gtest.h>
#include <json/json.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <secp256k1.h>
#include <sodium.h>

#include <string>

#include "atom/bech32.h"
#include "atom/signing.h"
#include "common/error_chain.h"
#include "common/json_io.h"
#include "text/text.h"
#include "tv_test.h"

namespace {

// Secp256k1 private key used by most tests as the signer; the tests treat kG as its compressed
// public key and kAcc1 as its account address.
const std::string kPri1 = "0x0000000000000000000000000000000000000000000000000000000000000001";
const std::string kPri2 = "0x0000000000000000000000000000000000000000000000000000000000000002";
const std::string kG = "0x0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
const std::string kAcc1 = "cosmos1w508d6qejxtdg4y5r3zarvary0c5xw7k6ah60c";
// A 32-byte Ed25519 seed: 62 zero hex digits followed by "2a" make 64 hex digits.
const std::string kEdPri = "0x" + std::string(62, '0') + "2a";
// The account of key 3, where the transfers go.
const std::string kTo = "cosmos10ht9tyks4vh7p5p904t340cr9nvahy7u8e84x9";

// Standard base64 with padding, used to build the expected key and signature texts.
std::string Base64(const tvt::Bytes& b) {
  // EVP_EncodeBlock writes 4*ceil(n/3) characters plus a terminating NUL, and this size leaves
  // room for both. For a 33-byte key it writes 44 characters plus the NUL into a 48-byte buffer.
  std::string out(b.size() * 4 / 3 + 4, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), b.data(), static_cast<int>(b.size()));
  // Trims the string to the returned length, which excludes the NUL and the spare bytes.
  out.resize(n);
  return out;
}

// libsecp256k1's RFC 6979 signature (low S) over SHA-256 of the bytes.
tvt::Bytes SecpSign(const tvt::Bytes& pri, const std::string& bytes) {
  // Created once on first call and kept for the whole test run; signing needs only the SIGN
  // capability.
  static secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_SIGN);
  unsigned char digest[32];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  secp256k1_ecdsa_signature sig;
  // Null nonce function and data select the library's default deterministic nonce, so the same key
  // and bytes always give the same signature, which lets expected transaction text be compared
  // exactly.
  EXPECT_EQ(secp256k1_ecdsa_sign(ctx, &sig, digest, pri.data(), nullptr, nullptr), 1);
  tvt::Bytes out(64);
  // Compact form is 64 bytes, r then s, the layout the transaction's signature field carries.
  secp256k1_ecdsa_signature_serialize_compact(ctx, out.data(), &sig);
  return out;
}

// The wallet text is spliced in raw, so it must already be a JSON value; the amount and receiver
// are fixed so only the signer varies between messages.
std::string SendMsg(const std::string& wallet) {
  return R"({"type":"msgsend","wallet":)" + wallet +
         R"(,"value":{"amount":[{"amount":"10","denom":"uatom"}],"to_address":")" + kTo + R"("}})";
}

// Sequence "7" and account number "42" are fixed, so expected sign documents use those values;
// extra is inserted inside the object and must begin with a comma.
std::string Wallet(const std::string& pri, const std::string& extra = "") {
  return R"({"pri":")" + pri + R"(","seq":"7","accnum":"42")" + extra + "}";
}

// Result of one GenTx2_ATOM call: rc is its return code, chain the error trail text, and args the
// object passed in, into which a successful call writes "tx".
struct TxOutcome {
  int rc;
  std::string chain;
  Json::Value args;
};

// Wraps the text under "txinfo" so it matches the argument shape GenTx2_ATOM reads.
TxOutcome GenTx(const std::string& txinfo) {
  TxOutcome o;
  o.args = tvt::ParseJson(R"({"txinfo":)" + txinfo + "}");
  // Clears the trail first so the captured chain holds only this call's errors.
  ResetErrTrail(true);
  o.rc = GenTx2_ATOM(o.args);
  o.chain = GetErrTrail();
  return o;
}

TEST(AtomSigning, PlainTransactionText) {
  // Printable ASCII values: the sign document is what jsoncpp writes of the
  // document text (sorted, compact), the transaction the template text with
  // apostrophes for quotes.
  const std::string msg =
      R"({"type":"cosmos-sdk/MsgSend","value":{"amount":[{"amount":"10","denom":"uatom"}],"from_address":")" + kAcc1 +
      R"(","to_address":")" + kTo + R"("}})";
  // The caller passes gas, amount and denom flat; the expected fee nests amount and denom in a
  // coin array ahead of gas.
  const std::string fee = R"("amount":[{"amount":"500","denom":"uatom"}],"gas":"200000")";
  const std::string doc = R"({"account_number":"42","chain_id":"cosmoshub-4","fee":{)" + fee +
                          R"(},"memo":"hello world","msgs":[)" + msg + R"(],"sequence":"7"})";
  // Building the sign bytes through jsoncpp, independently of the code under test, checks that the
  // chain's sorted compact form is what gets signed.
  const std::string signBytes = std::string(WriteJson(tvt::ParseJson(doc), ""));
  const std::string sig = Base64(SecpSign(tvt::Unhex(kPri1.substr(2)), signBytes));
  // Expected StdTx keeps the fixed key order msg, fee, signatures, memo rather than sorted order,
  // and every double quote is then turned into an apostrophe.
  const std::string expected =
      ReplaceAll(R"({"type":"auth/StdTx","value":{"msg":[)" + msg + R"(],"fee":{)" + fee +
                     R"(},"signatures":[{"pub_key":{"type":"tendermint/PubKeySecp256k1","value":")" +
                     Base64(tvt::Unhex(kG.substr(2))) + R"("},"signature":")" + sig + R"("}],"memo":"hello world"}})",
                 "\"", "'");
  // The input uses the short type "msgsend" and no sender; the expected message needs the full
  // type and kAcc1 derived from kPri1.
  const TxOutcome o = GenTx(
      R"({"chainid":"cosmoshub-4","memo":"hello world","fee":{"gas":"200000","amount":"500","denom":"uatom"},"msgs":[)" +
      SendMsg(Wallet(kPri1)) + "]}");
  ASSERT_EQ(o.rc, 0) << o.chain;
  EXPECT_EQ(o.args["tx"].asString(), expected);
}

TEST(AtomSigning, SignBytesAsTheChainWritesThem) {
  // The arguments run account number, chain id, fee, memo, msgs, sequence, while the output keys
  // come back sorted.
  AminoValue fee = AminoValue::Object().Add("amount", AminoValue::Array()).Add("gas", AminoValue::Text("1"));
  AminoValue msgs = AminoValue::Array().Push(AminoValue::Object()
                                                 .Add("type", AminoValue::Text("t"))
                                                 .Add("value", AminoValue::Object()
                                                                   .Add("zeta", AminoValue::Text("z"))
                                                                   .Add("Description", AminoValue::Text("D"))
                                                                   .Add("address", AminoValue::Text("a"))));
  EXPECT_EQ(MakeATOMSignBytes("4\"2", "c\\id", fee, "<a href='x'>&\xe2\x80\xa8\xc3\xa9\n\t\x01", msgs, "7"),
            "{\"account_number\":\"4\\\"2\",\"chain_id\":\"c\\\\id\",\"fee\":{\"amount\":[],\"gas\":\"1\"},"
            "\"memo\":\"\\u003ca href='x'\\u003e\\u0026\\u2028\xc3\xa9\\n\\t\\u0001\","
            "\"msgs\":[{\"type\":\"t\",\"value\":{\"Description\":\"D\",\"address\":\"a\",\"zeta\":\"z\"}}],"
            "\"sequence\":\"7\"}");
}

TEST(AtomSigning, Ed25519SignerIsLabelledEd25519) {
  // libsodium must be initialised before its key and signing calls below.
  ASSERT_EQ(sodium_init() >= 0, true);
  const TxOutcome o =
      GenTx(R"({"chainid":"c","fee":{"gas":"1"},"msgs":[)" + SendMsg(Wallet(kEdPri, R"(,"algo":"ED25519")")) + "]}");
  ASSERT_EQ(o.rc, 0) << o.chain;
  // The transaction text uses apostrophes for quotes, so they are swapped back before parsing as
  // JSON.
  const Json::Value tx = tvt::ParseJson(ReplaceAll(o.args["tx"].asString(), "'", "\""));
  const Json::Value& sig = tx["value"]["signatures"][0];
  EXPECT_EQ(sig["pub_key"]["type"].asString(), "tendermint/PubKeyEd25519");
  unsigned char pk[32], sk[64];
  // Derives the public key and the 64-byte secret key from the 32-byte seed, the same way the
  // signer under test must.
  crypto_sign_seed_keypair(pk, sk, tvt::Unhex(kEdPri.substr(2)).data());
  EXPECT_EQ(sig["pub_key"]["value"].asString(), Base64(tvt::Bytes(pk, pk + 32)));
  // The signature is RFC 8032's over the sign document.
  AminoValue fee = AminoValue::Object().Add("amount", AminoValue::Array()).Add("gas", AminoValue::Text("1"));
  // from_address is taken from the output here and is itself checked against an independently
  // derived address at the end.
  const Json::Value& m = tx["value"]["msg"][0]["value"];
  AminoValue msgs = AminoValue::Array().Push(
      AminoValue::Object()
          .Add("type", AminoValue::Text("cosmos-sdk/MsgSend"))
          .Add("value", AminoValue::Object()
                            .Add("amount", AminoValue::Array().Push(AminoValue::Object()
                                                                        .Add("amount", AminoValue::Text("10"))
                                                                        .Add("denom", AminoValue::Text("uatom"))))
                            .Add("from_address", AminoValue::Text(m["from_address"].asString()))
                            .Add("to_address", AminoValue::Text(kTo))));
  // "42" and "7" are the account number and sequence that Wallet always supplies.
  const std::string bytes = MakeATOMSignBytes("42", "c", fee, "", msgs, "7");
  unsigned char expected[64];
  crypto_sign_detached(expected, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), sk);
  EXPECT_EQ(sig["signature"].asString(), Base64(tvt::Bytes(expected, expected + 64)));
  // The address is the first 20 bytes of SHA-256 of the key.
  unsigned char h[32];
  SHA256(pk, 32, h);
  std::string addr;
  // The 20-byte prefix of the key hash is encoded with the "cosmos1" prefix argument; a zero
  // return means success.
  ASSERT_EQ(GenerateATOMBech32Encode("cosmos1", tvt::Bytes(h, h + 20), addr), 0);
  EXPECT_EQ(m["from_address"].asString(), addr);
}

TEST(AtomSigning, OneSignaturePerAccountInFirstAppearanceOrder) {
  // Key 1's address sorts after key 2's; the validator edit names key 1 by
  // its operator address.
  const std::string edit =
      R"({"type":"msgeditvalidator","wallet":)" + Wallet(kPri1) +
      R"(,"value":{"commission_rate":"0.100000000000000000","description":{"details":"","identity":"","moniker":"m","security_contact":"","website":""},"min_self_delegation":"1"}})";
  // Key 1 signs the first and third messages and key 2 the second.
  const TxOutcome o = GenTx(R"({"chainid":"c","fee":{"gas":"1"},"msgs":[)" + edit + "," + SendMsg(Wallet(kPri2)) + "," +
                            SendMsg(Wallet(kPri1)) + "]}");
  ASSERT_EQ(o.rc, 0) << o.chain;
  const Json::Value tx = tvt::ParseJson(ReplaceAll(o.args["tx"].asString(), "'", "\""));
  const Json::Value& sigs = tx["value"]["signatures"];
  // Key 1's two messages share one signature, so three messages yield two signatures.
  ASSERT_EQ(sigs.size(), 2u);
  // Signature order follows first appearance, not address order, so key 1's public key comes
  // first.
  EXPECT_EQ(sigs[0]["pub_key"]["value"].asString(), Base64(tvt::Unhex(kG.substr(2))));
}

TEST(AtomSigning, EmptyTransactionAndFeeWithoutCoin) {
  // A null memo is written as an empty memo, a fee amount without a denomination yields an empty
  // coin array, and no messages means no signatures.
  const TxOutcome o = GenTx(R"({"chainid":"c","memo":null,"fee":{"gas":"9","amount":"1"},"msgs":[]})");
  ASSERT_EQ(o.rc, 0) << o.chain;
  EXPECT_EQ(o.args["tx"].asString(),
            "{'type':'auth/StdTx','value':{'msg':[],'fee':{'amount':[],'gas':'9'},'signatures':[],'memo':''}}");
}

TEST(AtomSigning, TextReadsBackToTheSignedValues) {
  // Every character a value may hold comes back from the apostrophe form.
  const std::string memo = "a\"b\\c'd<e>f&g\th\ni\rj\xc3\xa9k\xf0\x9f\x98\x80l\xe2\x80\xa8m''";
  // A message coin's denomination holds none of them (the chain's rule);
  // the fee's is written as given.
  Json::Value info = tvt::ParseJson(R"({"chainid":"c'h\"ain","fee":{"gas":"1","amount":"2"},"msgs":[)" +
                                    SendMsg(Wallet(kPri1)) + "]}");
  info["memo"] = memo;
  // The fee denomination carries quote, apostrophe, backslash and '<' to show it is written as
  // given rather than refused.
  info["fee"]["denom"] = "u'\"\\<atom";
  const TxOutcome o = GenTx(std::string(WriteJson(info, "")));
  ASSERT_EQ(o.rc, 0) << o.chain;
  const std::string tx = o.args["tx"].asString();
  // No double quote or raw newline may appear, or the apostrophe form could not be turned back
  // into JSON.
  EXPECT_EQ(tx.find('"'), std::string::npos);
  EXPECT_EQ(tx.find('\n'), std::string::npos);
  // Every apostrophe is swapped for a double quote, so apostrophes inside values must have been
  // written in some other form for the values to read back intact.
  const Json::Value back = tvt::ParseJson(ReplaceAll(tx, "'", "\""));
  EXPECT_EQ(back["value"]["memo"].asString(), memo);
  EXPECT_EQ(back["value"]["fee"]["amount"][0]["denom"].asString(), "u'\"\\<atom");
}

// Each case must fail with return code 1, leave exactly the listed trail (innermost error first,
// callers joined by "<=") and add no "tx".
TEST(AtomSigning, Refusals) {
  const std::string ok = SendMsg(Wallet(kPri1));
  const struct {
    std::string txinfo;
    std::string chain;
  } cases[] = {
      {"7", "GenTx2_ATOM:1181[object is not exist(txinfo)]"},
      {R"({"fee":{"gas":"1"},"msgs":[]})", "GenTx2_ATOM:1188[txinfo{chainid,memo,fee{},msgs[]} is not support format]"},
      {R"({"chainid":"c","fee":"1","msgs":[]})",
       "GenTx2_ATOM:1188[txinfo{chainid,memo,fee{},msgs[]} is not support format]"},
      {R"({"chainid":"c","fee":{"gas":1},"msgs":[]})", "GenTx2_ATOM:1202[fee{gas} is not support format]"},
      {R"({"chainid":"c","fee":{"gas":"1"},"msgs":[{"type":"msgsend"}]})",
       "GenTxMsgs:911[msgs[0]{type,value{},wallet{}} is not support format]<=GenTx2_ATOM:1221[GenTxMsgs Error !!]"},
      // Texts the chain would read as other characters than were signed.
      {R"({"chainid":"c","memo":"\udc00","fee":{"gas":"1"},"msgs":[)" + ok + "]}",
       "GenTx2_ATOM:1224[txinfo{chainid,memo,fee{},msgs[]} holds text that is not valid UTF-8 !!]"},
      {"{\"chainid\":\"c\",\"fee\":{\"gas\":\"1\",\"amount\":\"1\",\"denom\":\"x\xff\"},\"msgs\":[" + ok + "]}",
       "GenTx2_ATOM:1224[txinfo{chainid,memo,fee{},msgs[]} holds text that is not valid UTF-8 !!]"},
      {"{\"chainid\":\"c\",\"fee\":{\"gas\":\"1\"},\"msgs\":[{\"type\":\"msgeditvalidator\",\"wallet\":" +
           Wallet(kPri1) +
           ",\"value\":{\"commission_rate\":\"0.100000000000000000\",\"description\":{\"details\":\"\",\"identity\":\"\",\"moniker\":"
           "\"x\xff\",\"security_contact\":\"\",\"website\":\"\"},\"min_self_delegation\":\"1\"}}]}",
       "GenTx2_ATOM:1224[txinfo{chainid,memo,fee{},msgs[]} holds text that is not valid UTF-8 !!]"},
      {"{\"chainid\":\"c\",\"fee\":{\"gas\":\"1\"},\"msgs\":[" +
           SendMsg(R"({"pri":")" + kPri1 + "\",\"seq\":\"\xc3\",\"accnum\":\"1\"}") + "]}",
       "GenerateATOMMSGSignature:287[accnum or seq is not valid UTF-8 !!]<=GenTxSignatures:1058[GetMSGSignature "
       "Error]<=GenTx2_ATOM:1228[GenTxSignatures Error !!]"},
      // A P-256 wallet names no account the chain knows.
      {R"({"chainid":"c","fee":{"gas":"1"},"msgs":[)" + SendMsg(Wallet(kPri1, R"(,"algo":"P256")")) + "]}",
       "GenerateATOMAddress:213[ToDo Add Detail Error Message!!]<=GetSignerAddr:56[GenerateATOMAddress Error "
       "!!]<=MakeMsgSend:440[GetSignerAddr Error !!]<=GenTxMsgs:931[msgsend error]<=GenTx2_ATOM:1221[GenTxMsgs Error "
       "!!]"},
      // "pub" of another key than "pri".
      {R"({"chainid":"c","fee":{"gas":"1"},"msgs":[)" + SendMsg(Wallet(kPri2, R"(,"pub":")" + kG + "\"")) + "]}",
       "GetSignerAddr:52[wallet pub does not match pri !!]<=MakeMsgSend:440[GetSignerAddr Error !!]<=GenTxMsgs:931["
       "msgsend error]<=GenTx2_ATOM:1221[GenTxMsgs Error !!]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.txinfo);
    const TxOutcome o = GenTx(c.txinfo);
    EXPECT_EQ(o.rc, 1);
    EXPECT_EQ(o.chain, c.chain);
    EXPECT_FALSE(o.args.isMember("tx"));
  }
  // A missing "txinfo" is echoed as null.
  Json::Value args(Json::objectValue);
  ResetErrTrail(true);
  EXPECT_EQ(GenTx2_ATOM(args), 1);
  EXPECT_TRUE(args.isMember("txinfo"));
}

TEST(AtomSigning, SignatureOfOneWallet) {
  AminoValue fee = AminoValue::Object().Add("amount", AminoValue::Array()).Add("gas", AminoValue::Text("1"));
  const struct {
    std::string wallet;
    std::string chain;
  } cases[] = {
      {R"({"pri":")" + kPri1 + R"(","seq":"1"})", "GenerateATOMMSGSignature:285[ToDo Add Detail Error Message!!]"},
      {R"("w")", "GenerateATOMMSGSignature:285[ToDo Add Detail Error Message!!]"},
      {R"({"pri":"0x01","seq":"1","accnum":"1"})",
       "GetSignerPri:460[private Size not [32]byte !!]<=GenerateATOMMSGSignature:292[ToDo Add Detail Error Message!!]"},
      {R"({"pri":")" + kPri1 + R"(","seq":"1","accnum":"1","algo":"P256"})",
       "GenerateATOMMSGSignature:292[ToDo Add Detail Error Message!!]"},
      {R"({"pri":"0x)" + std::string(64, '0') + R"(","seq":"1","accnum":"1"})",
       "GetPubFromPri:493[BCMGenPubkeyFromPriKey Error !!]<=GenerateATOMMSGSignature:299[ToDo Add Detail Error "
       "Message!!]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wallet);
    // A fresh output object for each case, so one case's partial result cannot reach the next.
    AminoValue out = AminoValue::Object();
    ResetErrTrail(true);
    // Called directly with chain "c", an empty memo and no messages, so each failure comes from
    // the wallet alone: missing accnum, a non-object wallet, a one-byte key, an unsupported
    // algorithm and a key that yields no public key.
    EXPECT_EQ(GenerateATOMMSGSignature(tvt::ParseJson(c.wallet), "c", fee, "", AminoValue::Array(), out), 1);
    EXPECT_EQ(GetErrTrail(), c.chain);
  }
}

}  // namespace
