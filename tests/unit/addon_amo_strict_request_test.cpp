// What the AMO add-on signs exactly as written or refuses: byte texts with a
// hex digit left out, accounts that are no address, amounts, validator keys
// and votes the chain would read otherwise or refuse, and the numbers
// inside "extra", "config" and "document", which reach the signed body as
// the caller's own text (a double would sign 0.1 as 0.10000000000000001).
// Through RunModule after "AddModule".
#include <gtest/gtest.h>
#include <json/json.h>
#include <sodium.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "addon_common_runmodule_testing.h"
#include "addon_requests_testing.h"
#include "text/text.h"
#include "tv_test.h"

extern "C" int RunModule_AMO(const char* action, const char* addon, const char* request, char** out);
extern "C" int FreeMem_AMO(char* text);

namespace {

using rmt::Reply;

// The request text is built by hand: a JSON library would write the
// numbers in it by value.
Reply Action(const std::string& action, const std::string& argsText) {
  return rmt::Send(R"({"action":")" + action + R"(","addon":"amo","args":)" + argsText + "}");
}

// The code of the add-on's own entry for the request, as another host
// would call it (RunModule answers a failed action with its own code).
int AddonCode(const std::string& action, const std::string& argsText) {
  const std::string request = R"({"action":")" + action + R"(","addon":"amo","args":)" + argsText + "}";
  char* out = nullptr;
  const int rc = RunModule_AMO(action.c_str(), "amo", request.c_str(), &out);
  FreeMem_AMO(out);
  return rc;
}

void ExpectRefused(const Reply& r, const std::string& chain, const std::string& what) {
  rmt::ExpectRefused(r, chain, what, {"tx", "addr", "unsignedtxinfo", "signinfos"});
}

std::string Base64Of(const std::vector<unsigned char>& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

std::string Base64Text(const std::string& text) {
  std::vector<unsigned char> bin(text.size());
  size_t len = 0;
  EXPECT_EQ(sodium_base642bin(bin.data(), bin.size(), text.c_str(), text.size(), nullptr, &len, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  return std::string(bin.begin(), bin.begin() + static_cast<std::ptrdiff_t>(len));
}

class AmoStrictRequest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_GE(sodium_init(), 0);
    rmt::AddModule("amo");
  }
};

const std::string kPri = "0x0000000000000000000000000000000000000000000000000000000000000001";
// The P-256 key of kPri, and the text with its first digit (a 0) left out.
const std::string kPub = "0x036b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296";
const std::string kPubShort = "0x36b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296";
// An Ed25519 key, and the text with its first digit left out: read with a
// leading 0 it is 04c5..., the key of somebody else.
const std::string kEd = "0xd4c5061b81c4682b27a0cfc6459cd9d7892eb60a43f73dd1060b6c478aa7c3d8";
const std::string kEdShort = "0x4c5061b81c4682b27a0cfc6459cd9d7892eb60a43f73dd1060b6c478aa7c3d8";

std::string GenAddrArgs(const std::string& algo, const std::string& pub) {
  return R"({"addrinfo":{"algo":")" + algo + R"(","pubs":[{"pub":")" + pub + R"("}]}})";
}

std::string TxInfo(const std::string& type, const std::string& payload, const std::string& wallet) {
  return R"({"type":")" + type + R"(","payload":)" + payload + R"(,"fee":"10","last_height":"100","wallet":)" + wallet +
         "}";
}
std::string TxArgs(const std::string& type, const std::string& payload, const std::string& wallet) {
  return R"({"txinfo":)" + TxInfo(type, payload, wallet) + "}";
}
const std::string kPriWallet = R"({"algo":"p256","pri":")" + kPri + R"("})";
const std::string kPubWallet = R"({"algo":"p256","pub":")" + kPub + R"("})";

// "GenUnsignedTx" of `payload` by kPub, then its signing data signed by kPri.
struct TwoStep {
  Reply unsignedReply;
  Json::Value signinfos;
};
TwoStep Prepare(const std::string& type, const std::string& payload) {
  TwoStep t;
  t.unsignedReply = Action("GenUnsignedTx", TxArgs(type, payload, kPubWallet));
  EXPECT_EQ(t.unsignedReply.rc, 0) << reqt::Compact(t.unsignedReply.envelope);
  t.signinfos = t.unsignedReply.ret["signinfos"];
  t.signinfos[0]["signature"] = reqt::DerSignature(1, kPri, t.signinfos[0]["signaturehash"].asString());
  return t;
}
Reply Finish(const TwoStep& t, const Json::Value& signinfos) {
  Json::Value args;
  args["txinfo"]["unsignedtxinfo"] = t.unsignedReply.ret["unsignedtxinfo"];
  args["txinfo"]["signinfos"] = signinfos;
  return Action("GenSignedTx", reqt::Compact(args));
}

// A key, key hash or signature text with a hex digit left out is refused by
// name, never read with a leading 0.
TEST_F(AmoStrictRequest, ByteTextsWithAnOddNumberOfHexDigitsAreRefused) {
  // What the short Ed25519 text used to stand for: a valid key of somebody
  // else, with an address of its own.
  const Reply other = Action("GenAddr", GenAddrArgs("ed25519", "0x0" + kEdShort.substr(2)));
  const Reply own = Action("GenAddr", GenAddrArgs("ed25519", kEd));
  ASSERT_EQ(other.rc, 0);
  ASSERT_EQ(own.rc, 0);
  EXPECT_NE(other.ret["addr"], own.ret["addr"]);

  const std::string kEntry = "RunModule_AMO:1442[";
  const std::pair<const char*, std::string> keys[] = {{"ed25519", kEdShort}, {"p256", kPubShort}, {"p256", kPub + "0"}};
  for (const auto& [algo, pub] : keys)
    ExpectRefused(Action("GenAddr", GenAddrArgs(algo, pub)), kEntry + "pub has an odd number of hex digits !!]", pub);

  // A stake's validator key written as hex.
  ExpectRefused(Action("GenTx", TxArgs("stake", R"({"validator":"0xab1","amount":"5"})", kPriWallet)),
                kEntry + "validator has an odd number of hex digits !!]", "validator");

  // The signing data an outside signer sends back, each member with its
  // first or its last digit left out.
  const TwoStep t = Prepare("withdraw", R"({"amount":"7"})");
  const Reply whole = Finish(t, t.signinfos);
  ASSERT_EQ(whole.rc, 0) << reqt::Compact(whole.envelope);
  for (const char* member : {"pubkey", "signaturehash", "signature"}) {
    const std::string text = t.signinfos[0][member].asString();
    for (const std::string& cut : {"0x" + text.substr(3), text.substr(0, text.size() - 1)}) {
      Json::Value changed = t.signinfos;
      changed[0][member] = cut;
      ExpectRefused(Finish(t, changed), kEntry + member + " has an odd number of hex digits !!]",
                    std::string(member) + " " + cut);
    }
  }
}

// A member that names an account holds an address: the 40 hex digits that
// "GenAddr" answers, in either case. The form has no checksum, so a changed
// digit names another account and cannot be caught; a digit left out or
// added, or a character that is no hex digit, is refused naming the member,
// on both roads, and neither a transaction nor signing data comes back.
TEST_F(AmoStrictRequest, AccountMembersMustBeAddresses) {
  // An account other than the signer's: the chain refuses a payment to the
  // sender itself.
  const Reply genAddr = Action("GenAddr", GenAddrArgs("ed25519", kEd));
  ASSERT_EQ(genAddr.rc, 0);
  const std::string account = genAddr.ret["addr"].asString();
  ASSERT_EQ(account.size(), 40u);
  std::string lowerCase = account;
  for (char& c : lowerCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string other = "2C4D2D01D5EDDDA2B3A0FE8E8EB6DD2E9FE1E4C5";
  // Each member in a payload and in the signed text, % standing for the address.
  const struct {
    const char* type;
    const char* member;  // as the refusal names it
    const char* builder;
    const char* failure;  // the entry of GenerateAMOUnsignedTx
    std::string payload, signedAs;
  } members[] = {
      {"transfer", "to", "MakeTxTransfer", "849[trnasfer error]", R"({"to":"%","amount":"5"})", R"("to":"%")"},
      {"delegate", "to", "MakeTxDelegate", "873[delegate error]", R"({"to":"%","amount":"5"})", R"("to":"%")"},
      {"register", "proxy_account", "MakeTxRegister", "921[register error]",
       R"({"target":"0a1b2c3d4e","custody":"c0de","proxy_account":"%"})", R"("proxy_account":"%")"},
      {"request", "recipient", "MakeTxRequest", "929[request error]",
       R"({"target":"0a1b2c3d4e","payment":"9","recipient":"%"})", R"("recipient":"%")"},
      {"request", "dealer", "MakeTxRequest", "929[request error]",
       R"({"target":"0a1b2c3d4e","payment":"9","dealer":"%","dealer_fee":"1"})", R"("dealer":"%")"},
      {"cancel", "recipient", "MakeTxCancel", "937[cancel error]", R"({"target":"0a1b2c3d4e","recipient":"%"})",
       R"("recipient":"%")"},
      {"grant", "recipient", "MakeTxGrant", "945[grant error]",
       R"({"target":"0a1b2c3d4e","recipient":"%","custody":"c0de"})", R"("recipient":"%")"},
      {"revoke", "recipient", "MakeTxRevoke", "953[revoke error]", R"({"target":"0a1b2c3d4e","recipient":"%"})",
       R"("recipient":"%")"},
      {"issue", "operators[1]", "MakeTxIssue", "985[issue error]",
       R"({"udc":"3","operators":[")" + other + R"(","%"],"amount":"100"})", R"("operators":[")" + other + R"(","%"])"},
      {"lock", "holder", "MakeTxLock", "993[lock error]", R"({"udc":"3","holder":"%","amount":"1"})",
       R"("holder":"%")"},
  };
  const auto fill = [](const std::string& text, const std::string& address) { return ReplaceAll(text, "%", address); };

  std::vector<std::pair<std::string, std::string>> refused;  // the text, and what was done to it
  for (size_t i = 0; i < account.size(); ++i)
    refused.push_back({account.substr(0, i) + account.substr(i + 1), "digit " + std::to_string(i) + " left out"});
  refused.push_back({account + "0", "a digit added"});
  refused.push_back({account.substr(0, 17) + "G" + account.substr(18), "G for a digit"});
  refused.push_back({"0x" + account, "0x before it"});

  for (const auto& m : members) {
    // Signed as the upper-case digits, whatever the case it came in.
    const Reply upper = Action("GenTx", TxArgs(m.type, fill(m.payload, account), kPriWallet));
    ASSERT_EQ(upper.rc, 0) << m.member << "\n" << reqt::Compact(upper.envelope);
    EXPECT_NE(Base64Text(upper.ret["tx"].asString()).find(fill(m.signedAs, account)), std::string::npos) << m.member;
    const Reply lower = Action("GenTx", TxArgs(m.type, fill(m.payload, lowerCase), kPriWallet));
    ASSERT_EQ(lower.rc, 0) << m.member << "\n" << reqt::Compact(lower.envelope);
    EXPECT_EQ(lower.ret["tx"], upper.ret["tx"]) << m.member;
    const Reply unsignedOk = Action("GenUnsignedTx", TxArgs(m.type, fill(m.payload, account), kPubWallet));
    ASSERT_EQ(unsignedOk.rc, 0) << m.member << "\n" << reqt::Compact(unsignedOk.envelope);

    const std::string refusal = std::string(m.builder) + ":322[payload[" + m.member +
                                "] is not an address(40 hex digits) !!]<=GenerateAMOUnsignedTx:" + m.failure +
                                "<=GenerateAMOSignInfos:1049[GenerateAMOUnsignedTx Error !!]";
    for (const auto& [text, how] : refused) {
      const std::string what = std::string(m.type) + " " + m.member + ": " + how;
      const std::string oneArgs = TxArgs(m.type, fill(m.payload, text), kPriWallet);
      ExpectRefused(Action("GenTx", oneArgs),
                    refusal + "<=GenTx_AMO:1246[GenerateAMOSignInfos Error !!]<=RunModule_AMO:1430[GenTx Error]", what);
      EXPECT_EQ(AddonCode("GenTx", oneArgs), 1) << what;
      const std::string twoArgs = TxArgs(m.type, fill(m.payload, text), kPubWallet);
      ExpectRefused(
          Action("GenUnsignedTx", twoArgs),
          refusal + "<=GenUnsignedTx_AMO:1288[GenerateAMOSignInfos Error !!]<=RunModule_AMO:1414[GenTx Error]", what);
      EXPECT_EQ(AddonCode("GenUnsignedTx", twoArgs), 1) << what;
    }
  }
}

// Number texts that no double holds as written: each must reach the signed
// body as the text of the request.
const char* const kNumberTexts[] = {"0.1",
                                    "123456789012345678901234567890",
                                    "-1234567890123456789.000000000000001",
                                    "0.1000000000000000000000001",
                                    "1E+2",
                                    "1e2",
                                    "-0",
                                    "1.50",
                                    "2e-7",
                                    "0.30000000000000004441",
                                    "1e-320",
                                    "18446744073709551616",
                                    "-9223372036854775809",
                                    "0E0"};

// The payload of `type` with its object member holding `number` at three
// depths.
std::string PayloadWith(const std::string& type, const std::string& number) {
  const std::string object = R"({"a":[)" + number + R"(,{"b":)" + number + R"(}],"n":)" + number + "}";
  if (type == "propose") return R"({"draft_id":"4","config":)" + object + R"(,"desc":"d"})";
  if (type == "claim") return R"({"target":"0a1b2c3d4e","document":)" + object + "}";
  return R"({"target":"0a1b2c3d4e","custody":"c0de","extra":)" + object + "}";
}

TEST_F(AmoStrictRequest, NumbersAreSignedAsWritten) {
  const struct {
    const char* type;
    const char* member;
  } places[] = {{"register", "extra"}, {"propose", "config"}, {"claim", "document"}};
  for (const auto& place : places) {
    for (const char* number : kNumberTexts) {
      const std::string what = std::string(place.type) + " " + number;
      const std::string n = number;
      const std::string object = "{\"a\":[" + n + ",{\"b\":" + n + "}],\"n\":" + n + "}";
      const std::string signedObject = "\"" + std::string(place.member) + "\":" + object;
      const Reply one = Action("GenTx", TxArgs(place.type, PayloadWith(place.type, n), kPriWallet));
      ASSERT_EQ(one.rc, 0) << what << "\n" << reqt::Compact(one.envelope);
      const std::string text = Base64Text(one.ret["tx"].asString());
      EXPECT_NE(text.find(signedObject), std::string::npos) << what << "\n" << text;

      // The two-step road carries the description with the same texts, and
      // signs the same body.
      const TwoStep t = Prepare(place.type, PayloadWith(place.type, n));
      EXPECT_NE(Base64Text(t.unsignedReply.ret["unsignedtxinfo"].asString()).find(object), std::string::npos) << what;
      const Reply two = Finish(t, t.signinfos);
      ASSERT_EQ(two.rc, 0) << what << "\n" << reqt::Compact(two.envelope);
      EXPECT_EQ(two.ret["tx"], one.ret["tx"]) << what;
    }
  }
}

// A number the add-ons' reader takes but no JSON reader reads as written
// ("+5", a leading zero, a bare point, a lone minus) cannot be signed as
// written: refused, naming the member. The core's own parser lets only the
// lone minus through to the add-on; the others are sent to the add-on's
// entry, as another host would.
TEST_F(AmoStrictRequest, NumbersNotWrittenAsJsonAreRefused) {
  const std::string tail =
      "<=GenerateAMOSignInfos:1049[GenerateAMOUnsignedTx Error !!]<=GenTx_AMO:1246[GenerateAMOSignInfos Error !!]"
      "<=RunModule_AMO:1430[GenTx Error]";
  const struct {
    const char* type;
    const char* builder;
    const char* member;
    const char* failure;
  } places[] = {{"register", "MakeTxRegister", "extra", "921[register error]"},
                {"propose", "MakeTxPropose", "config", "889[propose error]"},
                {"claim", "MakeTxClaim", "document", "969[claim error]"}};
  for (const auto& place : places) {
    const std::string chain = std::string(place.builder) + ":320[payload[" + place.member +
                              "] has a number that is not written as JSON !!]<=GenerateAMOUnsignedTx:" + place.failure +
                              tail;
    ExpectRefused(Action("GenTx", TxArgs(place.type, PayloadWith(place.type, "-"), kPriWallet)), chain,
                  std::string(place.type) + " -");
    for (const char* number : {"+5", "01", "-01", "1.", "+.5", "00.5", "-"}) {
      const std::string request = R"({"action":"GenTx","addon":"amo","args":)" +
                                  TxArgs(place.type, PayloadWith(place.type, number), kPriWallet) + "}";
      char* out = nullptr;
      EXPECT_EQ(RunModule_AMO("GenTx", "amo", request.c_str(), &out), 1) << number;
      const Json::Value reply = tvt::ParseJson(out != nullptr ? out : "null");
      FreeMem_AMO(out);
      EXPECT_FALSE(reply.isMember("tx")) << number;
      EXPECT_NE(reply["error"]["err_msg"].asString().find("Addon(" + chain + ")"), std::string::npos)
          << place.type << " " << number << "\n"
          << reply["error"]["err_msg"].asString();
    }
  }
}

// The roads that build a payload: what each is sent for a payload, and the
// entries after the innermost ones.
struct Road {
  const char* action;
  std::string (*args)(const std::string& type, const std::string& payload);
  const char* tail;
};
const Road kRoads[] = {
    {"GenTx", [](const std::string& type, const std::string& payload) { return TxArgs(type, payload, kPriWallet); },
     "<=GenTx_AMO:1246[GenerateAMOSignInfos Error !!]<=RunModule_AMO:1430[GenTx Error]"},
    {"GenUnsignedTx",
     [](const std::string& type, const std::string& payload) { return TxArgs(type, payload, kPubWallet); },
     "<=GenUnsignedTx_AMO:1288[GenerateAMOSignInfos Error !!]<=RunModule_AMO:1414[GenTx Error]"},
    // A description as the first step carries it, from a library that still
    // took the value: the second step builds the payload again and refuses
    // it before any signature is looked at.
    {"GenSignedTx",
     [](const std::string& type, const std::string& payload) {
       const std::string info = TxInfo(type, payload, kPubWallet);
       return R"({"txinfo":{"unsignedtxinfo":")" + Base64Of(std::vector<unsigned char>(info.begin(), info.end())) +
              R"(","signinfos":[{"pubkey":")" + kPub + R"(","signaturehash":"0x00","signature":"0x00"}]}})";
     },
     "<=GenSignedTx_AMO:1344[GenerateAMOSignInfos Error !!]<=RunModule_AMO:1422[GenTx Error]"},
};

// Refused on every road with `entry` innermost (the builder's) and
// `failure` the entry of GenerateAMOUnsignedTx; the add-on's own code is 1.
void ExpectRefusedEverywhere(const std::string& type, const std::string& payload, const std::string& entry,
                             const std::string& failure, const std::string& what) {
  for (const Road& road : kRoads) {
    const std::string args = road.args(type, payload);
    const std::string on = what + " (" + road.action + ")";
    const Reply r = Action(road.action, args);
    EXPECT_TRUE(r.ret["error"].isObject()) << on;
    ExpectRefused(r,
                  entry + "<=GenerateAMOUnsignedTx:" + failure +
                      "<=GenerateAMOSignInfos:1049[GenerateAMOUnsignedTx Error !!]" + road.tail,
                  on);
    EXPECT_EQ(AddonCode(road.action, args), 1) << on;
  }
}

// Signed by "GenTx" with the payload `signedPayload`, and the same text by
// the two steps; the tx.
std::string ExpectSigned(const std::string& type, const std::string& payload, const std::string& signedPayload,
                         const std::string& what) {
  const Reply one = Action("GenTx", TxArgs(type, payload, kPriWallet));
  EXPECT_EQ(one.rc, 0) << what << "\n" << reqt::Compact(one.envelope);
  const std::string tx = one.ret["tx"].asString();
  const std::string text = Base64Text(tx);
  EXPECT_NE(text.find(R"(,"payload":)" + signedPayload + R"(,"signature":{)"), std::string::npos) << what << "\n"
                                                                                                  << text;
  const TwoStep t = Prepare(type, payload);
  const Reply two = Finish(t, t.signinfos);
  EXPECT_EQ(two.rc, 0) << what << "\n" << reqt::Compact(two.envelope);
  EXPECT_EQ(two.ret["tx"].asString(), tx) << what;
  return tx;
}

const std::string kAccount = "2C4D2D01D5EDDDA2B3A0FE8E8EB6DD2E9FE1E4C5";
// A validator's key: the 32 bytes of kEd.
const std::string kKey = kEd.substr(2);

// The eight types that move an amount: the payload and the payload signed,
// % standing for the amount's JSON string.
const struct {
  const char* type;
  const char* builder;
  const char* failure;
  std::string payload, signedPayload;
} kAmountTypes[] = {
    {"transfer", "MakeTxTransfer", "849[trnasfer error]", R"({"to":")" + kAccount + R"(","amount":%})",
     R"({"to":")" + kAccount + R"(","amount":%})"},
    {"stake", "MakeTxStake", "857[stake error]", R"({"validator":"0x)" + kKey + R"(","amount":%})",
     R"({"validator":")" + ToUpper(kKey) + R"(","amount":%})"},
    {"withdraw", "MakeTxWithdraw", "865[widhdraw error]", R"({"amount":%})", R"({"amount":%})"},
    {"delegate", "MakeTxDelegate", "873[delegate error]", R"({"to":")" + kAccount + R"(","amount":%})",
     R"({"to":")" + kAccount + R"(","amount":%})"},
    {"retract", "MakeTxRetract", "881[retract error]", R"({"amount":%})", R"({"amount":%})"},
    {"issue", "MakeTxIssue", "985[issue error]", R"({"udc":"3","amount":%})", R"({"udc":3,"amount":%})"},
    {"lock", "MakeTxLock", "993[lock error]", R"({"udc":"3","holder":")" + kAccount + R"(","amount":%})",
     R"({"udc":3,"holder":")" + kAccount + R"(","amount":%})"},
    {"burn", "MakeTxBurn", "1001[burn error]", R"({"udc":"3","amount":%})", R"({"udc":3,"amount":%})"},
};

std::string FillAmount(const std::string& text, const std::string& amount) {
  return ReplaceAll(text, "%", "\"" + JsonEscape(amount) + "\"");
}

// An amount is one or more ASCII digits. The chain reads "" as 0 and "-5"
// as minus five and refuses the other forms: each was signed as written,
// a transaction other than the one meant or none at all.
TEST_F(AmoStrictRequest, AmountsAreDecimalDigits) {
  const std::string refused[] = {"",      "-5",  " 5",   "5 ",
                                 "1e3",   "5.0", "0x10", "\xd9\xa5" /* ARABIC-INDIC DIGIT FIVE */,
                                 "1,000", "+5",  "5\n",  "1_000"};
  const std::string accepted[] = {"0", "5", "007", "34539826828469965145"};
  for (const auto& t : kAmountTypes) {
    for (const std::string& amount : refused)
      ExpectRefusedEverywhere(t.type, FillAmount(t.payload, amount),
                              std::string(t.builder) + ":321[payload[amount] is not a decimal amount(digits only) !!]",
                              t.failure, std::string(t.type) + " amount \"" + amount + "\"");
    for (const std::string& amount : accepted)
      ExpectSigned(t.type, FillAmount(t.payload, amount), FillAmount(t.signedPayload, amount),
                   std::string(t.type) + " amount " + amount);
  }
}

// A stake's validator is a 32-byte key, written "0x" and 64 hex digits or
// as Base64. The 64 hex digits without "0x" are Base64 of 48 other bytes.
TEST_F(AmoStrictRequest, ValidatorKeysAre32Bytes) {
  const std::string kNot32 = "MakeTxStake:319[payload[validator] is not 32 bytes !!]";
  const auto base64 = [](const std::string& hex) { return Base64Of(tvt::Unhex(hex)); };
  const struct {
    std::string validator;
    std::string entry;
  } refused[] = {
      {"0x" + kKey.substr(0, 62), kNot32},
      {"0x" + kKey + "ab", kNot32},
      {"0x", kNot32},
      {kKey, kNot32},
      {base64(kKey + kKey.substr(0, 32)), kNot32},
      {base64(kKey.substr(0, 62)), kNot32},
      {base64(kKey + "ab"), kNot32},
      {"0x" + kKey.substr(0, 63) + "g", kNot32},
      // The refusals that were there stay: a digit left out, and no Base64.
      {"0x" + kKey.substr(1), "RunModule_AMO:1442[validator has an odd number of hex digits !!]"},
      {"q!I=", "MakeTxStake:318[payload[validator] is not base64 !!]"},
  };
  for (const auto& c : refused) {
    const std::string payload = R"({"validator":")" + c.validator + R"(","amount":"5"})";
    if (c.entry.rfind("RunModule_AMO:", 0) != 0) {
      ExpectRefusedEverywhere("stake", payload, c.entry, "857[stake error]", "validator " + c.validator);
      continue;
    }
    // Refused while read, before any builder runs.
    for (const Road& road : kRoads) {
      ExpectRefused(Action(road.action, road.args("stake", payload)), c.entry, c.validator + " " + road.action);
      EXPECT_EQ(AddonCode(road.action, road.args("stake", payload)), 1) << c.validator << " " << road.action;
    }
  }

  // The key in either form, hex in either case: one transaction.
  const std::string signedPayload = R"({"validator":")" + ToUpper(kKey) + R"(","amount":"5"})";
  const std::string hex =
      ExpectSigned("stake", R"({"validator":"0x)" + kKey + R"(","amount":"5"})", signedPayload, "0x hex");
  for (const std::string& other : {"0x" + ToUpper(kKey), base64(kKey)})
    EXPECT_EQ(ExpectSigned("stake", R"({"validator":")" + other + R"(","amount":"5"})", signedPayload, other), hex);
}

// A vote is "true" or "false" in any case, signed as the bare literal. It
// cannot be taken back, so a typo is refused rather than cast as a no.
TEST_F(AmoStrictRequest, VotesAreTrueOrFalse) {
  const auto payload = [](const std::string& approve) { return R"({"draft_id":"4","approve":")" + approve + R"("})"; };
  for (const char* approve : {"ture", " true", "true ", "yes", "no", "1", "0", "", "t", "truee", "null"})
    ExpectRefusedEverywhere("vote", payload(approve), "MakeTxVote:323[payload[approve] is not true or false !!]",
                            "897[vote error]", std::string("approve \"") + approve + "\"");
  const struct {
    const char* approve;
    const char* literal;
  } accepted[] = {{"true", "true"},   {"TRUE", "true"},   {"True", "true"},
                  {"false", "false"}, {"FALSE", "false"}, {"False", "false"}};
  std::string byLiteral[2];
  for (const auto& c : accepted) {
    const std::string tx = ExpectSigned("vote", payload(c.approve),
                                        std::string(R"({"draft_id":4,"approve":)") + c.literal + "}", c.approve);
    std::string& same = byLiteral[std::string(c.literal) == "true" ? 1 : 0];
    if (same.empty()) same = tx;
    EXPECT_EQ(tx, same) << c.approve;
  }
  EXPECT_NE(byLiteral[0], byLiteral[1]);
}

// Where a rule of the chain stands in a payload: the type, the member as the
// refusal names it, the builder and the entry of GenerateAMOUnsignedTx, and
// the payload sent and signed with % standing for the value (Fill).
using Texts = std::vector<std::string>;

struct Place {
  const char* type;
  const char* member;
  const char* builder;
  const char* failure;
  std::string payload, signedPayload;
};

// % as a JSON string in a payload sent; in a payload signed as a JSON string
// (`quoted`, upper-cased when `upper`) or bare.
std::string Fill(const std::string& text, const std::string& value, bool quoted = true, bool upper = false) {
  const std::string v = upper ? ToUpper(value) : value;
  return ReplaceAll(text, "%", quoted ? "\"" + JsonEscape(v) + "\"" : v);
}

void ExpectRefusedAt(const Place& p, const std::string& value, const std::string& entry) {
  ExpectRefusedEverywhere(p.type, Fill(p.payload, value), std::string(p.builder) + ":" + entry, p.failure,
                          std::string(p.type) + " " + p.member + " \"" + value + "\"");
}

const std::string k2To256Minus2 = "115792089237316195423570985008687907853269984665640564039457584007913129639934";
const std::string k2To256Minus1 = "115792089237316195423570985008687907853269984665640564039457584007913129639935";
const std::string k2To256 = "115792089237316195423570985008687907853269984665640564039457584007913129639936";

// The chain's Currency: the fees of a storage, a request's payment and a
// dealer's fee follow the rule of an amount (one or more ASCII digits), and
// every currency, an amount too, is below 2^256 - 1. Each refused value was
// signed before: a fee the chain reads as 0, as minus five, or refuses.
TEST_F(AmoStrictRequest, CurrenciesAreDigitsBelow2To256Minus1) {
  const std::string dealer = R"("dealer":")" + kAccount + R"(",)";
  const Place fees[] = {
      {"setup", "registration_fee", "MakeTxSetup", "905[setup error]",
       R"({"storage":"7","url":"u","registration_fee":%,"hosting_fee":"1"})",
       R"({"storage":7,"url":"u","registration_fee":%,"hosting_fee":"1"})"},
      {"setup", "hosting_fee", "MakeTxSetup", "905[setup error]",
       R"({"storage":"7","url":"u","registration_fee":"1","hosting_fee":%})",
       R"({"storage":7,"url":"u","registration_fee":"1","hosting_fee":%})"},
      {"request", "payment", "MakeTxRequest", "929[request error]", R"({"target":"0a1b2c3d4e","payment":%})",
       R"({"target":"0A1B2C3D4E","payment":%})"},
      {"request", "dealer_fee", "MakeTxRequest", "929[request error]",
       R"({"target":"0a1b2c3d4e","payment":"9",)" + dealer + R"("dealer_fee":%})",
       R"({"target":"0A1B2C3D4E","payment":"9",)" + dealer + R"("dealer_fee":%})"},
      // A fee without a dealer is left out, but it is still refused when it
      // is no currency.
      {"request", "dealer_fee", "MakeTxRequest", "929[request error]",
       R"({"target":"0a1b2c3d4e","payment":"9","dealer_fee":%})", R"({"target":"0A1B2C3D4E","payment":"9"})"},
  };
  std::vector<Place> currencies(std::begin(fees), std::end(fees));
  for (const auto& t : kAmountTypes)
    currencies.push_back({t.type, "amount", t.builder, t.failure, t.payload, t.signedPayload});

  // The digits-only rule, new for the fees and the payment (the amounts
  // have theirs in AmountsAreDecimalDigits). An empty dealer's fee is an
  // absent one.
  for (const Place& p : fees)
    for (const std::string& value : Texts{"", "-5", " 5", "1e3", "5.0", "0x10", "1,000", "\xd9\xa5"}) {
      if (value.empty() && std::string(p.member) == "dealer_fee") continue;
      ExpectRefusedAt(p, value, "321[payload[" + std::string(p.member) + "] is not a decimal amount(digits only) !!]");
    }
  for (const Place& p : currencies) {
    for (const std::string& value :
         Texts{k2To256Minus1, k2To256, "0" + k2To256Minus1, k2To256Minus1 + "0", std::string(100, '9')})
      ExpectRefusedAt(p, value, "324[payload[" + std::string(p.member) + "] is not below 2^256 - 1 !!]");
    for (const std::string& value : Texts{"0", "0100", k2To256Minus2, "000" + k2To256Minus2})
      ExpectSigned(p.type, Fill(p.payload, value), Fill(p.signedPayload, value),
                   std::string(p.type) + " " + p.member + " " + value);
  }
}

// "target" (a parcel id) and "custody" are bytes on the chain, read from
// hex: an even number of digits, either case, no "0x"; signed upper-cased
// as before. A parcel id of 4 bytes or fewer the chain refuses as too short.
TEST_F(AmoStrictRequest, ParcelIdsAndCustodyAreHexBytes) {
  const std::string to = R"("recipient":")" + kAccount + R"(")";
  const Place ids[] = {
      {"register", "target", "MakeTxRegister", "921[register error]", R"({"target":%,"custody":"c0de"})",
       R"({"target":%,"custody":"C0DE"})"},
      {"register", "custody", "MakeTxRegister", "921[register error]", R"({"target":"0a1b2c3d4e","custody":%})",
       R"({"target":"0A1B2C3D4E","custody":%})"},
      {"request", "target", "MakeTxRequest", "929[request error]", R"({"target":%,"payment":"9"})",
       R"({"target":%,"payment":"9"})"},
      {"grant", "target", "MakeTxGrant", "945[grant error]", R"({"target":%,)" + to + R"(,"custody":"c0de"})",
       R"({"target":%,)" + to + R"(,"custody":"C0DE"})"},
      {"grant", "custody", "MakeTxGrant", "945[grant error]", R"({"target":"0a1b2c3d4e",)" + to + R"(,"custody":%})",
       R"({"target":"0A1B2C3D4E",)" + to + R"(,"custody":%})"},
      {"cancel", "target", "MakeTxCancel", "937[cancel error]", R"({"target":%})", R"({"target":%})"},
      {"revoke", "target", "MakeTxRevoke", "953[revoke error]", R"({"target":%,)" + to + "}",
       R"({"target":%,)" + to + "}"},
      {"discard", "target", "MakeTxDiscard", "961[discard error]", R"({"target":%})", R"({"target":%})"},
      {"claim", "target", "MakeTxClaim", "969[claim error]", R"({"target":%})", R"({"target":%})"},
      {"dismiss", "target", "MakeTxDismiss", "977[dismiss error]", R"({"target":%})", R"({"target":%})"},
  };
  for (const Place& p : ids) {
    const bool parcel = std::string(p.member) == "target";
    for (const std::string& value : Texts{"0x0a1b2c3d4e", "0X0A1B2C3D4E", "0a1b2c3d4e5", "0a1b2c3d4", "0a1b2c3d4g",
                                          " 0a1b2c3d4e", "0a1b2c3d4e ", "0a1b2c-3d4e", "plain words", "caf\xc3\xa9"})
      ExpectRefusedAt(
          p, value,
          "325[payload[" + std::string(p.member) + "] is not hex bytes(an even number of hex digits, no 0x) !!]");
    const std::vector<std::string> accepted = {"0a1b2c3d4e", "0A1b2C3d4E", "ffffffffff",
                                               "1f2ee3dcd284a5b8896fc8fc02ba69745b09ad3e"};
    for (const std::string& value : accepted)
      ExpectSigned(p.type, Fill(p.payload, value), Fill(p.signedPayload, value, true, true),
                   std::string(p.type) + " " + p.member + " " + value);
    if (parcel) {
      for (const std::string& value : Texts{"", "00", "0a1b2c3d", "0A1B2C3D"})
        ExpectRefusedAt(p, value, "326[payload[target] is not longer than 4 bytes !!]");
    } else {
      // A custody key of any length, none included, as before.
      for (const std::string& value : Texts{"", "0b", "0a1b2c3d"})
        ExpectSigned(p.type, Fill(p.payload, value), Fill(p.signedPayload, value, true, true),
                     std::string(p.type) + " custody " + value);
    }
  }
}

// A draft, a storage and a token id are uint32 on the chain. Beyond
// 2^32 - 1 the chain refuses the transaction, or, for a token id, drops the
// error and runs it on token 0. A transfer's token id up to 2^32 - 1 is
// signed (above 2^31 - 1 it used to end in an unnamed failure).
TEST_F(AmoStrictRequest, Uint32MembersFit32Bits) {
  const std::string holder = R"("holder":")" + kAccount + R"(",)";
  const std::string to = R"("to":")" + kAccount + R"(",)";
  const Place members[] = {
      {"propose", "draft_id", "MakeTxPropose", "889[propose error]", R"({"draft_id":%,"config":{},"desc":"d"})",
       R"({"draft_id":%,"config":{},"desc":"d"})"},
      {"vote", "draft_id", "MakeTxVote", "897[vote error]", R"({"draft_id":%,"approve":"true"})",
       R"({"draft_id":%,"approve":true})"},
      {"setup", "storage", "MakeTxSetup", "905[setup error]",
       R"({"storage":%,"url":"u","registration_fee":"1","hosting_fee":"1"})",
       R"({"storage":%,"url":"u","registration_fee":"1","hosting_fee":"1"})"},
      {"close", "storage", "MakeTxClose", "913[close error]", R"({"storage":%})", R"({"storage":%})"},
      {"issue", "udc", "MakeTxIssue", "985[issue error]", R"({"udc":%,"amount":"1"})", R"({"udc":%,"amount":"1"})"},
      {"lock", "udc", "MakeTxLock", "993[lock error]", R"({"udc":%,)" + holder + R"("amount":"1"})",
       R"({"udc":%,)" + holder + R"("amount":"1"})"},
      {"burn", "udc", "MakeTxBurn", "1001[burn error]", R"({"udc":%,"amount":"1"})", R"({"udc":%,"amount":"1"})"},
      {"transfer", "udc", "MakeTxTransfer", "849[trnasfer error]", R"({"udc":%,)" + to + R"("amount":"1"})",
       R"({"udc":%,)" + to + R"("amount":"1"})"},
  };
  for (const Place& p : members) {
    for (const std::string& value : Texts{"4294967296", "4294967297", "9999999999", "18446744073709551616",
                                          "99999999999999999999999999999999999999"})
      ExpectRefusedAt(p, value, "327[payload[" + std::string(p.member) + "] does not fit 32 bits !!]");
    for (const std::string& value : Texts{"1", "2147483647", "2147483648", "4294967294", "4294967295"})
      ExpectSigned(p.type, Fill(p.payload, value), Fill(p.signedPayload, value, false),
                   std::string(p.type) + " " + p.member + " " + value);
  }
}

// The chain refuses a transfer or a delegation to the sender and a new
// token whose operators include its issuer. The sender is the signer's
// address, whatever the case the payload writes it in; another account is
// signed.
TEST_F(AmoStrictRequest, PaymentsToTheSenderAreRefused) {
  const Reply own = Action("GenAddr", GenAddrArgs("p256", kPub));
  ASSERT_EQ(own.rc, 0);
  const std::string sender = own.ret["addr"].asString();
  std::string lowerCase = sender;
  for (char& c : lowerCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const Place places[] = {
      {"transfer", "to", "MakeTxTransfer", "849[trnasfer error]", R"({"to":%,"amount":"5"})",
       R"({"to":%,"amount":"5"})"},
      {"delegate", "to", "MakeTxDelegate", "873[delegate error]", R"({"to":%,"amount":"5"})",
       R"({"to":%,"amount":"5"})"},
      {"issue", "operators[0]", "MakeTxIssue", "985[issue error]", R"({"udc":"3","operators":[%],"amount":"1"})",
       R"({"udc":3,"operators":[%],"amount":"1"})"},
      {"issue", "operators[2]", "MakeTxIssue", "985[issue error]",
       R"({"udc":"3","operators":[")" + kAccount + R"(",null,%],"amount":"1"})",
       R"({"udc":3,"operators":[")" + kAccount + R"(",%],"amount":"1"})"},
  };
  for (const Place& p : places) {
    for (const std::string& value : Texts{sender, lowerCase})
      ExpectRefusedAt(p, value, "328[payload[" + std::string(p.member) + "] is the sender !!]");
    for (const std::string& value : Texts{kAccount, "cbb0f1d7bda6ec8707d777c6f13fa60de6281c5f"})
      ExpectSigned(p.type, Fill(p.payload, value), Fill(p.signedPayload, value, true, true),
                   std::string(p.type) + " " + p.member + " " + value);
  }

  // An Ed25519 signer has an address of its own: its payment to itself is
  // refused, its payment to the P-256 key's address signed.
  const std::string edWallet = R"({"algo":"ed25519","pri":")" + kPri + R"("})";
  const std::string edPub = [] {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    const std::vector<unsigned char> seed = tvt::Unhex(kPri.substr(2));
    crypto_sign_seed_keypair(pk, sk, seed.data());
    return "0x" + tvt::Hex(pk, sizeof(pk));
  }();
  const Reply edOwn = Action("GenAddr", GenAddrArgs("ed25519", edPub));
  ASSERT_EQ(edOwn.rc, 0);
  for (const Place& p : places) {
    const std::string what = std::string(p.type) + " " + p.member + " by Ed25519";
    ExpectRefused(Action("GenTx", TxArgs(p.type, Fill(p.payload, edOwn.ret["addr"].asString()), edWallet)),
                  std::string(p.builder) + ":328[payload[" + p.member +
                      "] is the sender !!]<=GenerateAMOUnsignedTx:" + p.failure +
                      "<=GenerateAMOSignInfos:1049[GenerateAMOUnsignedTx Error !!]<=GenTx_AMO:1246["
                      "GenerateAMOSignInfos Error !!]<=RunModule_AMO:1430[GenTx Error]",
                  what);
    const Reply other = Action("GenTx", TxArgs(p.type, Fill(p.payload, sender), edWallet));
    EXPECT_EQ(other.rc, 0) << what << "\n" << reqt::Compact(other.envelope);
  }
}

// Go's encoder, which the chain verifies with, writes '<', '>', '&', U+2028
// and U+2029 as \u escapes in every text of the payload: the members, and
// the keys and texts of "extra", "config" and "document". The payload is
// signed and carried so, by both roads; no such character is left raw.
TEST_F(AmoStrictRequest, TextsAreSignedAsTheChainWritesThem) {
  const struct {
    const char* type;
    std::string payload, signedPayload;
  } cases[] = {
      {"setup",
       R"({"storage":"7","url":"https://storage.example/api?a=1&b=2","registration_fee":"1","hosting_fee":"1"})",
       R"({"storage":7,"url":"https://storage.example/api?a=1\u0026b=2","registration_fee":"1","hosting_fee":"1"})"},
      {"issue", R"({"udc":"3","desc":"Tom & Jerry <token>","amount":"1"})",
       R"({"udc":3,"desc":"Tom \u0026 Jerry \u003ctoken\u003e","amount":"1"})"},
      {"register", R"({"target":"0a1b2c3d4e","custody":"c0de","extra":{"title":"R&D data"}})",
       R"({"target":"0A1B2C3D4E","custody":"C0DE","extra":{"title":"R\u0026D data"}})"},
      {"propose",
       "{\"draft_id\":\"4\",\"config\":{\"<b>\":\"x>y\"},\"desc\":\"a\xe2\x80\xa8"
       "b\xe2\x80\xa9\"}",
       R"({"draft_id":4,"config":{"\u003cb\u003e":"x\u003ey"},"desc":"a\u2028b\u2029"})"},
      {"claim", R"({"target":"0a1b2c3d4e","document":{"a&b":["\u2028",{"<":"&amp;"}]}})",
       R"({"target":"0A1B2C3D4E","document":{"a\u0026b":["\u2028",{"\u003c":"\u0026amp;"}]}})"},
  };
  for (const auto& c : cases) {
    const std::string tx = ExpectSigned(c.type, c.payload, c.signedPayload, c.type);
    const std::string text = Base64Text(tx);
    EXPECT_EQ(text.find_first_of("<>&"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xe2\x80\xa8"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xe2\x80\xa9"), std::string::npos) << text;
  }
}

}  // namespace
