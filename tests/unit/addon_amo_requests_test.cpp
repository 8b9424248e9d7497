// Requests to the AMO add-on that could mean two things are refused: keys
// named twice, bytes that are not UTF-8, members read as text given as
// another JSON type.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "addon_requests_testing.h"

// Declared here so kAmo can hand the add-on's own C entry points to the reqt helpers, which call
// them directly; the load test reaches the same add-on through the core's RunModule instead.
extern "C" int RunModule_AMO(const char* action, const char* addon, const char* request, char** out);
extern "C" int FreeMem_AMO(char* text);

namespace {

// Pairs the add-on's name and the entry name its error chains carry with the entry and release
// functions; the two numbers match those that follow RunModule_AMO in the parse-error and
// refusal-by-name entries these tests expect.
const reqt::Addon kAmo{"amo", "RunModule_AMO", 1396, 1442, RunModule_AMO, FreeMem_AMO};

const std::string kPri = "0x0000000000000000000000000000000000000000000000000000000000000001";
const std::string kPub = "0x036b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296";  // of kPri, P-256

// A complete GenAddr request built on kPub; it is the base text for the UTF-8 check and for the
// first set of text-member checks.
const std::string kGenAddr =
    R"({"action":"GenAddr","addon":"amo","args":{"addrinfo":{"algo":"p256","pubs":[{"pub":")" + kPub + R"("}]}}})";

// Builds the request by concatenation, so payload and wallet must already be JSON texts; fee is
// fixed at "10" and last_height at the hex text "0x64", a form the add-on reads as a number
// (FeeAndHeightTexts shows "0x1F4" written as 500).
std::string Tx(const std::string& action, const std::string& type, const std::string& payload,
               const std::string& wallet) {
  return R"({"action":")" + action + R"(","addon":"amo","args":{"txinfo":{"type":")" + type + R"(","payload":)" +
         payload + R"(,"fee":"10","last_height":"0x64","wallet":)" + wallet + "}}}";
}
// Every optional member is filled, and dealer travels with dealer_fee, so each member has a text
// value that the checks below can swap for another JSON type.
const std::string kRequest =
    R"({"target":"0a1b2c3d4e","payment":"9","recipient":"cbb0f1d7bda6ec8707d777c6f13fa60de6281c5f",)"
    R"("dealer":"dd1db0d48c5ff6098c9d4d184b8b8356f3944bf5","dealer_fee":"1","extra":{"note":"n"}})";
// The two operators differ in case on purpose; the check on operators.1 targets the second,
// lower-case element.
const std::string kIssue = R"({"udc":"3","desc":"token","operators":["2C4D2D01D5EDDDA2B3A0FE8E8EB6DD2E9FE1E4C5",)"
                           R"("cbb0f1d7bda6ec8707d777c6f13fa60de6281c5f"],"amount":"100"})";
// A wallet of private key and algorithm only, the form GenTx signs with; the GenUnsignedTx checks
// below give a "pub" instead.
const std::string kPriWallet = R"({"pri":")" + kPri + R"(","algo":"p256"})";

TEST(AmoRequests, KeysNamedTwiceMakeARequestUnparsable) {
  // Each request names one key twice at a different depth: the top level, addrinfo, txinfo, the
  // payload, an object inside the payload and the wallet. None is otherwise complete, since each
  // is expected to fail already when parsed.
  reqt::ExpectDuplicateKeysUnparsable(
      kAmo, {
                R"({"action":"GenAddr","action":"GenTx","addon":"amo","args":{}})",
                R"({"action":"GenAddr","addon":"amo","addon":"eth","args":{}})",
                R"({"action":"GenAddr","args":{"addrinfo":{"algo":"p256","algo":"ed25519"}}})",
                R"({"action":"GenTx","args":{"txinfo":{"type":"transfer","fee":"1","type":"stake"}}})",
                R"({"action":"GenTx","args":{"txinfo":{"payload":{"to":"2C4D2D01D5EDDDA2B3A0FE8E8EB6DD2E9FE1E4C5",)"
                R"("amount":"1","to":"cbb0f1d7bda6ec8707d777c6f13fa60de6281c5f"}}}})",
                R"({"action":"GenTx","args":{"txinfo":{"payload":{"extra":{"k":"1","k":"2"}}}}})",
                R"({"action":"GenTx","args":{"txinfo":{"wallet":{"pri":"0x01","pri":"0x02"}}}})",
            });
}

TEST(AmoRequests, BytesThatAreNotUtf8MakeARequestUnparsable) { reqt::ExpectBrokenUtf8Unparsable(kAmo, kGenAddr); }

// Members tested for being text before they are read keep the refusals
// they had; the others are refused by the reading rule.
TEST(AmoRequests, MembersReadAsTextMustBeText) {
  // What GenTx gives when type, fee or last_height is not text: the format check of GenTx_AMO,
  // wrapped by RunModule_AMO's GenTx entry.
  const std::string kFields =
      "GenTx_AMO:1240[txinfo{type,payload{},fee,last_height} is not support format]<=RunModule_AMO:1430[GenTx Error]";
  // Starts with "<=" so it can be appended to a payload builder's own entry; it carries that
  // refusal up through the unsigned and sign-info steps to GenTx.
  const std::string kSign =
      "<=GenerateAMOSignInfos:1049[GenerateAMOUnsignedTx Error !!]<=GenTx_AMO:1246[GenerateAMOSignInfos Error !!]"
      "<=RunModule_AMO:1430[GenTx Error]";
  reqt::ExpectTextMembersRefused(
      kAmo, kGenAddr,
      {
          {"action", ""},
          {"args.addrinfo.algo", ""},
          {"args.addrinfo.pubs.0.pub", "GenAddr_AMO:101[object is not exist(pub)]<=RunModule_AMO:1406[GenAddr Error]"},
      });
  // target and payment keep MakeTxRequest's "not support" refusal because the builder checks them
  // itself; recipient, dealer, dealer_fee and the wallet's algo and pub have no such earlier
  // check.
  reqt::ExpectTextMembersRefused(
      kAmo, Tx("GenTx", "request", kRequest, kPriWallet),
      {
          {"args.txinfo.type", kFields},
          {"args.txinfo.fee", kFields},
          {"args.txinfo.last_height", kFields},
          {"args.txinfo.payload.target",
           "MakeTxRequest:557[payload[target,payment] is not support !!]<=GenerateAMOUnsignedTx:929[request error]" +
               kSign},
          {"args.txinfo.payload.payment",
           "MakeTxRequest:557[payload[target,payment] is not support !!]<=GenerateAMOUnsignedTx:929[request error]" +
               kSign},
          {"args.txinfo.payload.recipient", ""},
          {"args.txinfo.payload.dealer", ""},
          {"args.txinfo.payload.dealer_fee", ""},
          {"args.txinfo.wallet.pri",
           "GenTx_AMO:1231[txinfo.wallet.pri is not exist !!]<=RunModule_AMO:1430[GenTx Error]"},
          {"args.txinfo.wallet.algo", ""},
          {"args.txinfo.wallet.pub", ""},
      });
  // operators.1 is an element of an array, yet the refusal names the array member operators, not
  // the element.
  reqt::ExpectTextMembersRefused(
      kAmo, Tx("GenTx", "issue", kIssue, kPriWallet),
      {
          {"args.txinfo.payload.udc",
           "MakeTxIssue:751[payload[udc,amount] is not support !!]<=GenerateAMOUnsignedTx:985[issue error]" + kSign},
          {"args.txinfo.payload.desc", ""},
          {"args.txinfo.payload.operators.1", "RunModule_AMO:1442[operators is not a JSON string !!]"},
      });
  // The same request on GenUnsignedTx, with a "pub" wallet: its chains pass through
  // RunModule_AMO's GenUnsignedTx entry rather than GenTx's.
  reqt::ExpectTextMembersRefused(
      kAmo, Tx("GenUnsignedTx", "request", kRequest, R"({"pub":")" + kPub + R"(","algo":"p256"})"),
      {
          {"args.txinfo.type",
           "GenUnsignedTx_AMO:1282[txinfo{type,payload{},fee,last_height} is not support format]<=RunModule_AMO:1414[GenTx Error]"},
          {"args.txinfo.payload.recipient", ""},
          {"args.txinfo.wallet.pub",
           "GenUnsignedTx_AMO:1273[txinfo is invalid(data) !!]<=RunModule_AMO:1414[GenTx Error]"},
          {"args.txinfo.wallet.algo", ""},
      });
}

TEST(AmoRequests, MembersOfTheSecondStepMustBeText) {
  // A real first step, so the second-step request below is valid in every member except the one a
  // check changes.
  const reqt::Reply first =
      reqt::Call(kAmo, Tx("GenUnsignedTx", "request", kRequest, R"({"pub":")" + kPub + R"(","algo":"p256"})"));
  ASSERT_EQ(first.rc, 0) << first.text;
  Json::Value infos = first.json["signinfos"];
  // Only element 0 is signed, over the signaturehash the first step returned; this request has a
  // single signer.
  infos[0]["signature"] = reqt::DerSignature(1, kPri, infos[0]["signaturehash"].asString());
  Json::Value request;
  request["action"] = "GenSignedTx";
  request["args"]["txinfo"]["unsignedtxinfo"] = first.json["unsignedtxinfo"];
  request["args"]["txinfo"]["signinfos"] = infos;
  // unsignedtxinfo keeps GenSignedTx_AMO's own "invalid(data)" refusal, while the three members of
  // a sign info fall to the reading rule.
  reqt::ExpectTextMembersRefused(
      kAmo, reqt::Compact(request),
      {
          {"args.txinfo.unsignedtxinfo",
           "GenSignedTx_AMO:1314[txinfo is invalid(data) !!]<=RunModule_AMO:1422[GenTx Error]"},
          {"args.txinfo.signinfos.0.pubkey", ""},
          {"args.txinfo.signinfos.0.signaturehash", ""},
          {"args.txinfo.signinfos.0.signature", ""},
      });
}

}  // namespace
