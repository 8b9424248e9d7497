// The cosmos-sdk message builders: their texts, the signers they name and
// the entries of every refusal.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "atom/address.h"
#include "atom/message.h"
#include "common/error_chain.h"
#include "ed25519_keys_testing.h"
#include "tv_test.h"

namespace {

// Private keys as 0x-prefixed texts of 64 hex digits, the only length GetSignerPri accepts. Every
// fixture message is signed with kPri1, and kPri2 serves as the second signer in the ordering
// tests.
const std::string kPri1 = "0x0000000000000000000000000000000000000000000000000000000000000001";
const std::string kPri2 = "0x0000000000000000000000000000000000000000000000000000000000000002";
// The account and validator operator addresses the builders derive from kPri1. The expected texts
// carry them wherever a message names its own sender, delegator or validator.
const std::string kAcc1 = "cosmos1w508d6qejxtdg4y5r3zarvary0c5xw7k6ah60c";
const std::string kVal1 = "cosmosvaloper1w508d6qejxtdg4y5r3zarvary0c5xw7klfr0rt";
// Destinations: the accounts of keys 3 and 4, the validator operators of
// keys 5, 6 and 7 (secp256k1), none of them a signer here.
const std::string kTo = "cosmos10ht9tyks4vh7p5p904t340cr9nvahy7u8e84x9";
// Receives the single output of every multisend built here.
const std::string kOut = "cosmos1csh8a7f0mdsr47zy6pj04tv4mwdumlfax9x0r7";
// The validator named by the delegate, undelegate and withdrawal fixtures.
const std::string kValV = "cosmosvaloper1gar7sarvmkenkrmljk5slz0cn7ec0jak9m2rk6";
// The redelegation's target and source, two distinct validators.
const std::string kValDst = "cosmosvaloper10ldfeupqc9k2eaffep7cm6yml3ct3jwtav24kg";
const std::string kValSrc = "cosmosvaloper1thklh702txwafc72d2qtxv7ywt7sk0mfhl3sj6";
// A compressed public key the add-on accepts as kPri1's, as the first pub check in Refusals shows.
// Paired with kPri2 it is a mismatch.
const std::string kG = "0x0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
// The Ed25519 consensus key written into the create-validator wallet as valconspub, 0x-prefixed
// like the other hex values.
const std::string kConsKey = edkeys::kKey;

// Builds a wallet object with a fixed sequence of 7 and account number of 42. extra is spliced in
// just before the closing brace, so it must begin with a comma, as the create-validator fixture's
// valconspub member does.
std::string Wallet(const std::string& pri, const std::string& extra = "") {
  return R"({"pri":")" + pri + R"(","seq":"7","accnum":"42")" + extra + "}";
}

// One message of each type, signed by key 1, with plain ASCII values.
std::string Message(const std::string& type) {
  const std::string w = Wallet(kPri1);
  const std::string desc = R"({"details":"d","identity":"i","moniker":"m","security_contact":"s","website":"w"})";
  if (type == "msgsend")
    return R"({"type":"msgsend","wallet":)" + w +
           R"(,"value":{"amount":[{"amount":"10","denom":"uatom"}],"to_address":")" + kTo + R"("}})";
  // The multisend carries its wallet inside the input rather than at the top level, so this
  // message has no wallet member of its own.
  if (type == "msgmultisend")
    return R"({"type":"msgmultisend","value":{"inputs":[{"coins":[{"amount":"5","denom":"uatom"}],"wallet":)" + w +
           R"(}],"outputs":[{"address":")" + kOut + R"(","coins":[{"amount":"5","denom":"uatom"}]}]}})";
  // Only create-validator needs valconspub in the wallet. The rates are written with 18 places,
  // the form the expected text repeats unchanged.
  if (type == "msgcreatevalidator")
    return R"({"type":"msgcreatevalidator","wallet":)" + Wallet(kPri1, R"(,"valconspub":")" + kConsKey + "\"") +
           R"(,"value":{"commission":{"max_change_rate":"0.010000000000000000","max_rate":"0.200000000000000000","rate":"0.100000000000000000"},"description":)" +
           desc + R"(,"min_self_delegation":"1","value":{"amount":"100","denom":"uatom"}}})";
  if (type == "msgeditvalidator")
    return R"({"type":"msgeditvalidator","wallet":)" + w +
           R"(,"value":{"commission_rate":"0.100000000000000000","description":)" + desc +
           R"(,"min_self_delegation":"2"}})";
  if (type == "msgbeginredelegate")
    return R"({"type":"msgbeginredelegate","wallet":)" + w +
           R"(,"value":{"amount":{"amount":"3","denom":"uatom"},"validator_dst_address":")" + kValDst +
           R"(","validator_src_address":")" + kValSrc + R"("}})";
  // msgdelegate, msgundelegate, msgwithdrawdelegationreward
  return R"({"type":")" + type + R"(","wallet":)" + w +
         R"(,"value":{"amount":{"amount":"3","denom":"uatom"},"validator_address":")" + kValV + R"("}})";
}

// What one GenTxMsgs call left behind: its return code, the error trail it built, the amino text
// of the messages it produced and the signers it gathered.
struct Built {
  int rc;
  std::string chain;
  std::string text;  // the messages in transaction order
  AtomSigners signers;
};

// Resets the trail first, so chain holds only this call's entries. The text is written whatever rc
// is.
Built BuildValue(const Json::Value& msgs) {
  Built b;
  AminoValue out = AminoValue::Array();
  ResetErrTrail(true);
  b.rc = GenTxMsgs(msgs, out, b.signers);
  b.chain = GetErrTrail();
  b.text = WriteAminoInOrder(out);
  return b;
}

// Parses the message array text first, so a test can write its requests as plain JSON text.
Built Build(const std::string& msgsText) { return BuildValue(tvt::ParseJson(msgsText)); }

TEST(AtomMessage, TextsOfEveryType) {
  std::string conspub;
  // The expected create-validator pubkey comes from the add-on's own encoder, fed kConsKey's bytes
  // without the 0x prefix. This test therefore checks the message layout rather than the key
  // encoding.
  ASSERT_EQ(GenerateATOMPubEncode(3, "cosmosvalconspub1", tvt::Unhex(kConsKey.substr(2)), conspub), 0);
  const std::string desc = R"({"details":"d","identity":"i","moniker":"m","security_contact":"s","website":"w"})";
  // Expected texts have their members in alphabetical order and the sender, delegator or validator
  // address filled in from the wallet. The edit's description sits under a capitalised
  // Description, and the withdrawal has no amount even though its request carries one.
  const struct {
    const char* type;
    std::string text;
  } cases[] = {
      {"msgsend",
       R"({"type":"cosmos-sdk/MsgSend","value":{"amount":[{"amount":"10","denom":"uatom"}],"from_address":")" + kAcc1 +
           R"(","to_address":")" + kTo + R"("}})"},
      {"msgmultisend", R"({"type":"cosmos-sdk/MsgMultiSend","value":{"inputs":[{"address":")" + kAcc1 +
                           R"(","coins":[{"amount":"5","denom":"uatom"}]}],"outputs":[{"address":")" + kOut +
                           R"(","coins":[{"amount":"5","denom":"uatom"}]}]}})"},
      {"msgcreatevalidator",
       R"({"type":"cosmos-sdk/MsgCreateValidator","value":{"commission":{"max_change_rate":"0.010000000000000000","max_rate":"0.200000000000000000","rate":"0.100000000000000000"},"delegator_address":")" +
           kAcc1 + R"(","description":)" + desc + R"(,"min_self_delegation":"1","pubkey":")" + conspub +
           R"(","validator_address":")" + kVal1 + R"(","value":{"amount":"100","denom":"uatom"}}})"},
      {"msgeditvalidator", R"({"type":"cosmos-sdk/MsgEditValidator","value":{"address":")" + kVal1 +
                               R"(","commission_rate":"0.100000000000000000","Description":)" + desc +
                               R"(,"min_self_delegation":"2"}})"},
      {"msgdelegate",
       R"({"type":"cosmos-sdk/MsgDelegate","value":{"amount":{"amount":"3","denom":"uatom"},"delegator_address":")" +
           kAcc1 + R"(","validator_address":")" + kValV + R"("}})"},
      {"msgbeginredelegate",
       R"({"type":"cosmos-sdk/MsgBeginRedelegate","value":{"amount":{"amount":"3","denom":"uatom"},"delegator_address":")" +
           kAcc1 + R"(","validator_dst_address":")" + kValDst + R"(","validator_src_address":")" + kValSrc + R"("}})"},
      {"msgundelegate",
       R"({"type":"cosmos-sdk/MsgUndelegate","value":{"amount":{"amount":"3","denom":"uatom"},"delegator_address":")" +
           kAcc1 + R"(","validator_address":")" + kValV + R"("}})"},
      {"msgwithdrawdelegationreward",
       R"({"type":"cosmos-sdk/MsgWithdrawDelegationReward","value":{"delegator_address":")" + kAcc1 +
           R"(","validator_address":")" + kValV + R"("}})"},
  };
  // Both start as "[", so a size above 1 means an element is already in and a comma is due. The
  // two arrays grow in step, one request and one expected text per type.
  std::string all = "[";
  std::string allText = "[";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const Built b = Build("[" + Message(c.type) + "]");
    ASSERT_EQ(b.rc, 0) << b.chain;
    EXPECT_EQ(b.text, "[" + c.text + "]");
    // Each type alone names exactly one signer.
    ASSERT_EQ(b.signers.size(), 1u);
    all += (all.size() > 1 ? "," : "") + Message(c.type);
    allText += (allText.size() > 1 ? "," : "") + c.text;
  }
  // All in one transaction: one text after the other, and one signer, since
  // every message is signed by the same key, whatever the address prefix.
  const Built b = Build(all + "]");
  ASSERT_EQ(b.rc, 0) << b.chain;
  EXPECT_EQ(b.text, allText + "]");
  ASSERT_EQ(b.signers.size(), 1u);
  // The one signer is credited to message 0, the first to name kPri1. It is not a multisend input,
  // since that message is the send.
  EXPECT_EQ(b.signers[0].message, 0u);
  EXPECT_FALSE(b.signers[0].isInput);
  // No messages: no text, no signer.
  const Built none = Build("[]");
  EXPECT_EQ(none.rc, 0);
  EXPECT_EQ(none.text, "[]");
  EXPECT_TRUE(none.signers.empty());
}

// A send of 1 uatom to kTo signed by pri, the unit the signer-order cases combine.
std::string Send(const std::string& pri) {
  return R"({"type":"msgsend","wallet":)" + Wallet(pri) +
         R"(,"value":{"amount":[{"amount":"1","denom":"uatom"}],"to_address":")" + kTo + R"("}})";
}

// One input of 1 uatom per key, so the output amount is the key count: MultiSend({kPri1, kPri2})
// pays 2 uatom to kOut. A key may appear in more than one input.
std::string MultiSend(const std::vector<std::string>& pris) {
  std::string inputs;
  for (const std::string& p : pris) {
    inputs += (inputs.empty() ? "" : ",") + std::string(R"({"coins":[{"amount":"1","denom":"uatom"}],"wallet":)") +
              Wallet(p) + "}";
  }
  // One output takes what the inputs give.
  return R"({"type":"msgmultisend","value":{"inputs":[)" + inputs + R"(],"outputs":[{"address":")" + kOut +
         R"(","coins":[{"amount":")" + std::to_string(pris.size()) + R"(","denom":"uatom"}]}]}})";
}

TEST(AtomMessage, SignersInOrderOfFirstAppearance) {
  std::string a1, a2;
  // Both addresses come from the add-on itself under the account prefix, so the two can be
  // compared.
  ASSERT_EQ(GetSignerAddr(tvt::ParseJson(Wallet(kPri1)), "cosmos1", a1), 0);
  ASSERT_EQ(GetSignerAddr(tvt::ParseJson(Wallet(kPri2)), "cosmos1", a2), 0);
  // Key 1's address sorts after key 2's: an order by address would put key 2 first.
  ASSERT_GT(a1, a2);
  // A third key, 64 hex digits like the others.
  const std::string k3 = "0x" + std::string(63, '0') + "3";
  // Trace of the fourth case: message 0 sends with kPri2. In the multisend, input 0 is kPri1
  // (new), input 1 is kPri2 (seen), input 2 is k3 (new) and input 3 is kPri1 (seen), giving three
  // signers. A key seen again, even in a later message, adds none.
  const struct {
    std::string msgs;
    std::vector<AtomSigner> signers;  // message, input, isInput (keys not compared)
  } cases[] = {
      {"[" + Send(kPri1) + "," + Send(kPri2) + "]", {{"", 0, 0, false}, {"", 1, 0, false}}},
      {"[" + Send(kPri1) + "," + Send(kPri2) + "," + Send(kPri1) + "]", {{"", 0, 0, false}, {"", 1, 0, false}}},
      // The validator operator address and the account address of one key are one signer.
      {"[" + Message("msgeditvalidator") + "," + Send(kPri1) + "]", {{"", 0, 0, false}}},
      {"[" + Send(kPri2) + "," + MultiSend({kPri1, kPri2, k3, kPri1}) + "]",
       {{"", 0, 0, false}, {"", 1, 0, true}, {"", 1, 2, true}}},
      {"[" + MultiSend({kPri1, kPri1}) + "," + Send(kPri2) + "," + MultiSend({kPri2, k3}) + "]",
       {{"", 0, 0, true}, {"", 1, 0, false}, {"", 2, 1, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msgs);
    const Built b = Build(c.msgs);
    ASSERT_EQ(b.rc, 0) << b.chain;
    ASSERT_EQ(b.signers.size(), c.signers.size());
    for (size_t i = 0; i < b.signers.size(); ++i) {
      EXPECT_EQ(b.signers[i].message, c.signers[i].message) << i;
      EXPECT_EQ(b.signers[i].isInput, c.signers[i].isInput) << i;
      // The input index is compared only for multisend inputs; for other signers it is not part of
      // the expectation.
      if (c.signers[i].isInput) {
        EXPECT_EQ(b.signers[i].input, c.signers[i].input) << i;
      }
    }
  }
}

// Replaces (or, with "-", removes) the member at a dotted path of a message.
std::string Mutate(const std::string& type, const std::string& path, const std::string& json) {
  // Starts from the well-formed fixture of the type, so each refusal case differs from an accepted
  // message in one member.
  Json::Value msg = tvt::ParseJson(Message(type));
  Json::Value* at = &msg;
  std::string rest = path;
  for (;;) {
    const size_t dot = rest.find('.');
    const std::string key = rest.substr(0, dot);
    Json::Value* next = nullptr;
    // A segment that starts with a digit indexes an array. jsoncpp's non-const operator[] creates
    // missing members and elements, so a path into absent parts builds them rather than failing.
    if (!key.empty() && key[0] >= '0' && key[0] <= '9') next = &(*at)[static_cast<Json::ArrayIndex>(std::stoul(key))];
    if (dot == std::string::npos) {
      // Removal goes by member name.
      if (json == "-") {
        at->removeMember(key);
      } else if (next != nullptr) {
        *next = tvt::ParseJson(json);
      } else {
        (*at)[key] = tvt::ParseJson(json);
      }
      break;
    }
    // Descends into the element or member this segment names before taking the rest of the path.
    at = next != nullptr ? next : &(*at)[key];
    rest = rest.substr(dot + 1);
  }
  // Compact output, so the mutated message drops straight into an array text.
  Json::StreamWriterBuilder w;
  w["indentation"] = "";
  return Json::writeString(w, msg);
}

TEST(AtomMessage, Refusals) {
  // kU is the detail text several builders use for any refusal. kW is the wallet refusal shared by
  // the single-wallet builders and multisend inputs.
  const std::string kU = "[ToDo Add Detail Error Message!!]";
  const std::string kW = "[wallet[pri,seq,accum] is not support !!]";
  // Each case is one message alone, and the expected chain is compared whole, innermost entry
  // first, with entries joined by <=. Type and shape are checked before any wallet or value
  // member, and a wallet that is not an object has its own entry.
  const struct {
    std::string msg;
    std::string chain;
  } cases[] = {
      {"\"x\"", "GenTxMsgs:911[msgs[0]{type,value{},wallet{}} is not support format]"},
      {Mutate("msgsend", "type", "1"), "GenTxMsgs:911[msgs[0]{type,value{},wallet{}} is not support format]"},
      {Mutate("msgsend", "value", "[]"), "GenTxMsgs:911[msgs[0]{type,value{},wallet{}} is not support format]"},
      {Mutate("msgsend", "wallet", "\"w\""), "GenTxMsgs:923[msgs[0]{type,value{},wallet{}} is not support format]"},
      {Mutate("msgsend", "type", "\"MsgSend\""), "GenTxMsgs:1018[do not support msg type[MsgSend]]"},
      {Mutate("msgsend", "type", "\"msgwithdrawvalidatorcommission\""),
       "GenTxMsgs:1018[do not support msg type[msgwithdrawvalidatorcommission]]"},
      {Mutate("msgsend", "wallet.seq", "-"), "MakeMsgSend:418" + kW + "<=GenTxMsgs:931[msgsend error]"},
      {Mutate("msgsend", "wallet.pri", "-"), "MakeMsgSend:418" + kW + "<=GenTxMsgs:931[msgsend error]"},
      {Mutate("msgsend", "value.amount", R"([{"amount":"1","denom":"a"},{"amount":"1","denom":"a"}])"),
       "MakeMsgSend:426[value[amount[{}],to_address] is not support !!]<=GenTxMsgs:931[msgsend error]"},
      {Mutate("msgsend", "value.to_address", "7"),
       "MakeMsgSend:426[value[amount[{}],to_address] is not support !!]<=GenTxMsgs:931[msgsend error]"},
      {Mutate("msgsend", "wallet.pri", "\"0x01\""),
       "GetSignerPri:460[private Size not [32]byte !!]<=GetSignerPub:511[GetSignerPri Error !!]<=GetSignerAddr:49["
       "GetSignerPub Error !!]<=MakeMsgSend:440[GetSignerAddr Error !!]<=GenTxMsgs:931[msgsend error]"},
      {Mutate("msgcreatevalidator", "wallet.valconspub", "-"),
       "MakeMsgCreateValitator:555[wallet[pri,seq,accum,valconspub] is not support "
       "!!]<=GenTxMsgs:939[msgcreatevalidator "
       "error]"},
      {Mutate("msgcreatevalidator", "value.min_self_delegation", "1"),
       "MakeMsgCreateValitator:563[value[commission{},description{},min_self_delegation,value{}] is not support "
       "!!]<=GenTxMsgs:939[msgcreatevalidator error]"},
      {Mutate("msgcreatevalidator", "value.commission.rate", "-"),
       "MakeMsgCreateValitator:570[commission{max_change_rate,max_rate,rate} is not support !!]<=GenTxMsgs:939["
       "msgcreatevalidator error]"},
      {Mutate("msgcreatevalidator", "value.description.website", "null"),
       "MakeMsgCreateValitator:578[description{details,identity,moniker,security_contact,website} is not support "
       "!!]<=GenTxMsgs:939[msgcreatevalidator error]"},
      {Mutate("msgcreatevalidator", "value.value.denom", "-"),
       "MakeMsgCreateValitator:585[value{amount,denom} is not support !!]<=GenTxMsgs:939[msgcreatevalidator error]"},
      {Mutate("msgcreatevalidator", "wallet.pri", "\"0x\""),
       "GetSignerPri:460[private Size not [32]byte !!]<=GetSignerPub:511[GetSignerPri Error !!]<=GetSignerAddr:49["
       "GetSignerPub Error !!]<=MakeMsgCreateValitator:594[GetSignerAddr(wallet) Error !! ]<=GenTxMsgs:939["
       "msgcreatevalidator error]"},
      {Mutate("msgcreatevalidator", "wallet.valconspub", "\"0x0102\""),
       "GenerateATOMPubEncode:255" + kU +
           "<=MakeMsgCreateValitator:606[GenerateATOMPubEncode(stake) Error !! ]<=GenTxMsgs:939[msgcreatevalidator "
           "error]"},
      {Mutate("msgeditvalidator", "wallet.accnum", "3"),
       "MakeMsgEditValidator:645" + kW + "<=GenTxMsgs:947[msgeditvalidator error]"},
      {Mutate("msgeditvalidator", "value.description", "\"d\""),
       "MakeMsgEditValidator:652[value[commission_rate,description{},min_self_delegation] is not support "
       "!!]<=GenTxMsgs:947[msgeditvalidator error]"},
      {Mutate("msgeditvalidator", "value.description.moniker", "-"),
       "MakeMsgEditValidator:660[description{details,identity,moniker,security_contact,website} is not support "
       "!!]<=GenTxMsgs:947[msgeditvalidator error]"},
      {Mutate("msgeditvalidator", "wallet.pri", "\"0x\""),
       "GetSignerPri:460[private Size not [32]byte !!]<=GetSignerPub:511[GetSignerPri Error !!]<=GetSignerAddr:49["
       "GetSignerPub Error !!]<=MakeMsgEditValidator:667[GetSignerAddr Error !!]<=GenTxMsgs:947[msgeditvalidator "
       "error]"},
      {Mutate("msgdelegate", "wallet.seq", "-"), "MakeMsgDelegate:695" + kW + "<=GenTxMsgs:955[msgdelegate error]"},
      {Mutate("msgdelegate", "value.validator_address", "-"),
       "MakeMsgDelegate:702[value[amount{},validator_address] is not support !!]<=GenTxMsgs:955[msgdelegate error]"},
      {Mutate("msgdelegate", "value.amount.amount", "3"),
       "MakeMsgDelegate:709[amount{amount,denom} is not support !!]<=GenTxMsgs:955[msgdelegate error]"},
      {Mutate("msgbeginredelegate", "wallet.seq", "-"),
       "MakeMsgBeginRedelegate:740" + kW + "<=GenTxMsgs:963[msgbeginredelegate error]"},
      {Mutate("msgbeginredelegate", "value.validator_src_address", "-"),
       "MakeMsgBeginRedelegate:747[value[amount{},validator_dst_address,validator_src_address] is not support "
       "!!]<=GenTxMsgs:963[msgbeginredelegate error]"},
      {Mutate("msgbeginredelegate", "value.amount.denom", "-"),
       "MakeMsgBeginRedelegate:754[amount{amount,denom} is not support !!]<=GenTxMsgs:963[msgbeginredelegate error]"},
      {Mutate("msgundelegate", "wallet.seq", "-"),
       "MakeMsgUndelegate:786" + kW + "<=GenTxMsgs:971[msgundelegate error]"},
      {Mutate("msgundelegate", "value.amount", "[]"),
       "MakeMsgUndelegate:793[value[amount{},validator_address] is not support !!]<=GenTxMsgs:971[msgundelegate "
       "error]"},
      {Mutate("msgundelegate", "value.amount.amount", "-"),
       "MakeMsgUndelegate:800[amount{amount,denom} is not support !!]<=GenTxMsgs:971[msgundelegate error]"},
      {Mutate("msgwithdrawdelegationreward", "wallet.seq", "-"),
       "MakeMsgWithdrawDelegationReward:840" + kW + "<=GenTxMsgs:979[msgwithdrawdelegationreward error]"},
      // The withdrawal still requires the amount its text leaves out.
      {Mutate("msgwithdrawdelegationreward", "value.amount", "-"),
       "MakeMsgWithdrawDelegationReward:847[value[amount{},validator_address] is not support "
       "!!]<=GenTxMsgs:979[msgwithdrawdelegationreward error]"},
      {Mutate("msgwithdrawdelegationreward", "value.amount.denom", "1"),
       "MakeMsgWithdrawDelegationReward:854[amount{amount,denom} is not support !!]<=GenTxMsgs:979["
       "msgwithdrawdelegationreward error]"},
      {Mutate("msgwithdrawdelegationreward", "wallet.pri", "\"0x\""),
       "GetSignerPri:460[private Size not [32]byte !!]<=GetSignerPub:511[GetSignerPri Error !!]<=GetSignerAddr:49["
       "GetSignerPub Error !!]<=MakeMsgWithdrawDelegationReward:861[GetSignerAddr Error !!]<=GenTxMsgs:979["
       "msgwithdrawdelegationreward error]"},
      {Mutate("msgmultisend", "value.outputs", "[]"),
       "MakeMsgMultiMsgSend:465" + kU + "<=GenTxMsgs:999[msgmultisend error]"},
      {Mutate("msgmultisend", "value.inputs", "{}"),
       "MakeMsgMultiMsgSend:465" + kU + "<=GenTxMsgs:999[msgmultisend error]"},
      {Mutate("msgmultisend", "value.inputs.0.coins", "[]"),
       "MakeMsgMultiMsgSend:480" + kU + "<=GenTxMsgs:999[msgmultisend error]"},
      {Mutate("msgmultisend", "value.inputs.0.wallet.accnum", "-"),
       "MakeMsgMultiMsgSend:487" + kW + "<=GenTxMsgs:999[msgmultisend error]"},
      {Mutate("msgmultisend", "value.inputs.0.coins.0.denom", "-"),
       "MakeMsgMultiMsgSend:494" + kU + "<=GenTxMsgs:999[msgmultisend error]"},
      {Mutate("msgmultisend", "value.inputs.0.wallet.pri", "\"0x\""),
       "GetSignerPri:460[private Size not [32]byte !!]<=GetSignerPub:511[GetSignerPri Error !!]<=GetSignerAddr:49["
       "GetSignerPub Error !!]<=MakeMsgMultiMsgSend:501" +
           kU + "<=GenTxMsgs:999[msgmultisend error]"},
      {Mutate("msgmultisend", "value.outputs.0.address", "-"),
       "MakeMsgMultiMsgSend:523" + kU + "<=GenTxMsgs:999[msgmultisend error]"},
      {Mutate("msgmultisend", "value.outputs.0.coins.0.amount", "{}"),
       "MakeMsgMultiMsgSend:530" + kU + "<=GenTxMsgs:999[msgmultisend error]"},
  };
  // Every refusal returns 1, whatever entry it starts from.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msg);
    const Built b = Build("[" + c.msg + "]");
    EXPECT_EQ(b.rc, 1);
    EXPECT_EQ(b.chain, c.chain);
  }
  // A consensus key nobody can sign with: the validator could never sign a
  // block, and its stake would be slashed.
  for (const edkeys::BadKey& bad : edkeys::BadKeys()) {
    SCOPED_TRACE(bad.why);
    // Every bad consensus key gives the same entry, whatever makes it unusable.
    const Built b = Build("[" + Mutate("msgcreatevalidator", "wallet.valconspub", "\"" + bad.hex + "\"") + "]");
    EXPECT_EQ(b.rc, 1);
    EXPECT_EQ(b.chain,
              "GenerateATOMPubEncode:259[pub is invalid(not a curve point)]<=MakeMsgCreateValitator:606["
              "GenerateATOMPubEncode(stake) Error !! ]<=GenTxMsgs:939[msgcreatevalidator error]");
  }
  // The index in the format message is the failing message's.
  EXPECT_EQ(Build("[" + Send(kPri1) + ",1]").chain,
            "GenTxMsgs:911[msgs[1]{type,value{},wallet{}} is not support format]");
  // A msgs value that is not an array is refused before any message is read, so its entry carries
  // no index.
  EXPECT_EQ(BuildValue(Json::Value("msgs")).chain, "GenTxMsgs:900[msgs[] is not support format]");
  // A wallet whose "pub" is not the key of its "pri" is refused.
  EXPECT_EQ(Build("[" + Mutate("msgsend", "wallet.pub", "\"" + kG + "\"") + "]").rc, 0);
  // kG passed with kPri1 just above, so the refusal here comes from the mismatch with kPri2, not
  // from the form of pub.
  EXPECT_EQ(
      Build("[" + Mutate("msgsend", "wallet", Wallet(kPri2, ",\"pub\":\"" + kG + "\"")) + "]").chain,
      "GetSignerAddr:52[wallet pub does not match pri !!]<=MakeMsgSend:440[GetSignerAddr Error !!]<=GenTxMsgs:931["
      "msgsend error]");
}

// The sending, delegating and operating accounts are the wallets' own: one
// the request writes into "value" is not read, so it can neither redirect
// the message nor name another signer.
TEST(AtomMessage, SignerAddressesComeFromTheWalletsNotTheRequest) {
  // The account and the operator address of key 8, which no message names.
  const std::string kOther = "cosmos1jefds6ld7sadyepk9ehxawnwkaj9pqf8sx7pa9";
  // Both addresses are written under the path each case names, a member every builder fills from
  // the wallet instead.
  const std::string kOtherVal = "cosmosvaloper1jefds6ld7sadyepk9ehxawnwkaj9pqf84j253k";
  const struct {
    const char* type;
    const char* path;
    std::string address;
  } cases[] = {
      {"msgsend", "value.from_address", kOther},
      {"msgmultisend", "value.inputs.0.address", kOther},
      {"msgcreatevalidator", "value.delegator_address", kOther},
      {"msgcreatevalidator", "value.validator_address", kOtherVal},
      {"msgeditvalidator", "value.address", kOtherVal},
      {"msgdelegate", "value.delegator_address", kOther},
      {"msgbeginredelegate", "value.delegator_address", kOther},
      {"msgundelegate", "value.delegator_address", kOther},
      {"msgwithdrawdelegationreward", "value.delegator_address", kOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.path);
    const Built plain = Build("[" + Message(c.type) + "]");
    const Built supplied = Build("[" + Mutate(c.type, c.path, "\"" + c.address + "\"") + "]");
    ASSERT_EQ(plain.rc, 0) << plain.chain;
    ASSERT_EQ(supplied.rc, 0) << supplied.chain;
    // The supplied address leaves no trace: the text matches the plain build byte for byte, and
    // the signer key stays kPri1's.
    EXPECT_EQ(supplied.text, plain.text);
    EXPECT_EQ(supplied.text.find(c.address), std::string::npos);
    ASSERT_EQ(supplied.signers.size(), 1u);
    EXPECT_EQ(supplied.signers[0].key, plain.signers[0].key);
  }
}

TEST(AtomMessage, InputWalletOfTheWrongTypeIsAFailedLookup) {
  // Looking into a text as into an object is jsoncpp's failure, which the
  // entry turns into an orderly error reply.
  AminoValue out = AminoValue::Array();
  // No return value is checked: the call is expected to throw before returning.
  AtomSigners signers;
  EXPECT_ANY_THROW(
      GenTxMsgs(tvt::ParseJson("[" + Mutate("msgmultisend", "value.inputs.0.wallet", "\"w\"") + "]"), out, signers));
}

}  // namespace
