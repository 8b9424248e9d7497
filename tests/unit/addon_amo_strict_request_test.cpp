// What the AMO add-on signs exactly as written or refuses: byte texts with a
// hex digit left out, accounts that are no address, and the numbers inside
// "extra", "config" and "document", which reach the signed body as the
// caller's own text (a double would sign 0.1 as 0.10000000000000001).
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

std::string TxArgs(const std::string& type, const std::string& payload, const std::string& wallet) {
  return R"({"txinfo":{"type":")" + type + R"(","payload":)" + payload +
         R"(,"fee":"10","last_height":"100","wallet":)" + wallet + "}}";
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
  const Reply genAddr = Action("GenAddr", GenAddrArgs("p256", kPub));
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
       R"({"target":"t","custody":"c","proxy_account":"%"})", R"("proxy_account":"%")"},
      {"request", "recipient", "MakeTxRequest", "929[request error]", R"({"target":"t","payment":"9","recipient":"%"})",
       R"("recipient":"%")"},
      {"request", "dealer", "MakeTxRequest", "929[request error]",
       R"({"target":"t","payment":"9","dealer":"%","dealer_fee":"1"})", R"("dealer":"%")"},
      {"cancel", "recipient", "MakeTxCancel", "937[cancel error]", R"({"target":"t","recipient":"%"})",
       R"("recipient":"%")"},
      {"grant", "recipient", "MakeTxGrant", "945[grant error]", R"({"target":"t","recipient":"%","custody":"c"})",
       R"("recipient":"%")"},
      {"revoke", "recipient", "MakeTxRevoke", "953[revoke error]", R"({"target":"t","recipient":"%"})",
       R"("recipient":"%")"},
      {"issue", "operators[1]", "MakeTxIssue", "985[issue error]",
       R"({"udc":"3","operators":[")" + other + R"(","%"],"amount":"100"})",
       R"("operators":[")" + other + R"(","%"])"},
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
      ExpectRefused(Action("GenUnsignedTx", twoArgs),
                    refusal + "<=GenUnsignedTx_AMO:1288[GenerateAMOSignInfos Error !!]<=RunModule_AMO:1414[GenTx Error]",
                    what);
      EXPECT_EQ(AddonCode("GenUnsignedTx", twoArgs), 1) << what;
    }
  }
}

// Number texts that no double holds as written: each must reach the signed
// body as the text of the request.
const char* const kNumberTexts[] = {"0.1",  "123456789012345678901234567890",
                                    "-1234567890123456789.000000000000001", "0.1000000000000000000000001",
                                    "1E+2", "1e2", "-0", "1.50", "2e-7", "0.30000000000000004441", "1e-320",
                                    "18446744073709551616", "-9223372036854775809", "0E0"};

// The payload of `type` with its object member holding `number` at three
// depths.
std::string PayloadWith(const std::string& type, const std::string& number) {
  const std::string object = R"({"a":[)" + number + R"(,{"b":)" + number + R"(}],"n":)" + number + "}";
  if (type == "propose") return R"({"draft_id":"4","config":)" + object + R"(,"desc":"d"})";
  if (type == "claim") return R"({"target":"t","document":)" + object + "}";
  return R"({"target":"t","custody":"c","extra":)" + object + "}";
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
      const std::string request =
          R"({"action":"GenTx","addon":"amo","args":)" + TxArgs(place.type, PayloadWith(place.type, number), kPriWallet) + "}";
      char* out = nullptr;
      EXPECT_EQ(RunModule_AMO("GenTx", "amo", request.c_str(), &out), 1) << number;
      const Json::Value reply = tvt::ParseJson(out != nullptr ? out : "null");
      FreeMem_AMO(out);
      EXPECT_FALSE(reply.isMember("tx")) << number;
      EXPECT_NE(reply["error"]["err_msg"].asString().find("Addon(" + chain + ")"), std::string::npos)
          << place.type << " " << number << "\n" << reply["error"]["err_msg"].asString();
    }
  }
}

}  // namespace
