// Requests to the Cosmos add-on that could mean two things are refused: keys
// named twice, bytes that are not UTF-8, members read as text given as
// another JSON type.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "addon_requests_testing.h"

// The add-on's C entry, and the function that frees the reply text it hands out.
extern "C" int RunModule_ATOM(const char* action, const char* addon, const char* request, char** out);
extern "C" int FreeMem_ATOM(char* text);

namespace {

// Bundles the add-on's name, entry name and two functions for the shared reqt checks; the two
// numbers are passed to them as given.
const reqt::Addon kAtom{"atom", "RunModule_ATOM", 1421, 1459, RunModule_ATOM, FreeMem_ATOM};

const std::string kPri = "0x0000000000000000000000000000000000000000000000000000000000000001";
// A compressed public key, given as the single pub of the base GenAddr request.
const std::string kG = "0x0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
// The account and the validator operator address of key 3.
const std::string kTo = "cosmos10ht9tyks4vh7p5p904t340cr9nvahy7u8e84x9";
const std::string kVal = "cosmosvaloper10ht9tyks4vh7p5p904t340cr9nvahy7uzdnq2k";

// The base GenAddr request that the UTF-8 and text-member checks alter one member at a time.
const std::string kGenAddr =
    R"({"action":"GenAddr","addon":"atom","args":{"addrinfo":{"addr_type":"account","algo":"secp256k1","pubs":[{"pub":")" +
    kG + R"("}]}}})";

// Wraps one message text in a complete GenTx request with a fixed chain id, memo and fee.
std::string GenTx(const std::string& msg) {
  return R"({"action":"GenTx","addon":"atom","args":{"txinfo":{"chainid":"c","memo":"m",)"
         R"("fee":{"gas":"1","amount":"5000","denom":"uatom"},"msgs":[)" +
         msg + "]}}}";
}
// A send whose wallet names its algo, so the text rule is also checked on wallet.algo.
const std::string kSend = R"({"type":"msgsend","wallet":{"pri":")" + kPri +
                          R"(","seq":"7","accnum":"42","algo":"secp256k1"},)"
                          R"("value":{"amount":[{"amount":"10","denom":"uatom"}],"to_address":")" +
                          kTo + R"("}})";
// A delegate, the source of the validator_address and amount.amount cases.
const std::string kDelegate = R"({"type":"msgdelegate","wallet":{"pri":")" + kPri +
                              R"(","seq":"7","accnum":"42"},)"
                              R"("value":{"amount":{"amount":"10","denom":"uatom"},"validator_address":")" +
                              kVal + R"("}})";

TEST(AtomRequests, KeysNamedTwiceMakeARequestUnparsable) {
  // Each request names one key twice, at depths from the top level down to a message's value; none
  // needs to be otherwise complete.
  reqt::ExpectDuplicateKeysUnparsable(
      kAtom, {
                 R"({"action":"GenAddr","action":"GenTx","addon":"atom","args":{}})",
                 R"({"action":"GenAddr","addon":"atom","addon":"btc","args":{}})",
                 R"({"action":"GenAddr","args":{"addrinfo":{"addr_type":"account","addr_type":"valoper"}}})",
                 R"({"action":"GenTx","args":{"txinfo":{"memo":"a","chainid":"c","memo":"b"}}})",
                 R"({"action":"GenTx","args":{"txinfo":{"fee":{"amount":"1","amount":"2"}}}})",
                 R"({"action":"GenTx","args":{"txinfo":{"msgs":[{"value":{"to_address":"a","to_address":"b"}}]}}})",
                 R"({"action":"GenPubEncode","args":{"pubinfo":{},"pubinfo":{}}})",
             });
}

TEST(AtomRequests, BytesThatAreNotUtf8MakeARequestUnparsable) { reqt::ExpectBrokenUtf8Unparsable(kAtom, kGenAddr); }

// Members tested for being text before they are read keep the refusals
// they had; the others are refused by the reading rule.
TEST(AtomRequests, MembersReadAsTextMustBeText) {
  // GenPubEncode refuses a non-text pub_type or pub with this entry, the same one it gives when
  // the member is missing.
  const std::string kPubInfo =
      "GenPubEncode_ATOM:1134[object is not exist(pubs or pub_type)]<=RunModule_ATOM:1439[GenPubEncode Error]";
  // The tail that every GenTx message refusal ends with, from the builder up to the entry.
  const std::string kMsgs = "<=GenTx2_ATOM:1221[GenTxMsgs Error !!]<=RunModule_ATOM:1447[GenTx Error]";
  const std::string kWallet =
      "MakeMsgSend:418[wallet[pri,seq,accum] is not support !!]<=GenTxMsgs:931[msgsend error]" + kMsgs;
  const std::string kValue =
      "MakeMsgSend:426[value[amount[{}],to_address] is not support !!]<=GenTxMsgs:931[msgsend error]" + kMsgs;
  // An empty expectation marks a member with no refusal of its own, left to the reading rule;
  // every other member must keep exactly the chain given.
  reqt::ExpectTextMembersRefused(
      kAtom, kGenAddr,
      {
          {"action", ""},
          {"args.addrinfo.addr_type",
           "GenAddr_ATOM:1079[object is not exist(addr_type or pubs)]<=RunModule_ATOM:1431[GenAddr Error]"},
          {"args.addrinfo.algo", ""},
          {"args.addrinfo.pubs.0.pub",
           "GetPub:397[object is not exist(pub)]<=GenAddr_ATOM:1102[GetPubs Error]<=RunModule_ATOM:1431[GenAddr Error]"},
      });
  reqt::ExpectTextMembersRefused(
      kAtom,
      R"({"action":"GenPubEncode","addon":"atom","args":{"pubinfo":{"pub_type":"account","algo":"secp256k1","pub":")" +
          kG + R"("}}})",
      {
          {"args.pubinfo.pub_type", kPubInfo},
          {"args.pubinfo.algo", ""},
          {"args.pubinfo.pub", kPubInfo},
      });
  // The wallet's pri, seq and accnum share one refusal, and each part of a coin gives the same
  // refusal as to_address.
  reqt::ExpectTextMembersRefused(
      kAtom, GenTx(kSend),
      {
          {"args.txinfo.chainid",
           "GenTx2_ATOM:1188[txinfo{chainid,memo,fee{},msgs[]} is not support format]<=RunModule_ATOM:1447[GenTx Error]"},
          {"args.txinfo.memo", ""},
          {"args.txinfo.fee.gas", "GenTx2_ATOM:1202[fee{gas} is not support format]<=RunModule_ATOM:1447[GenTx Error]"},
          {"args.txinfo.fee.amount", ""},
          {"args.txinfo.fee.denom", ""},
          {"args.txinfo.msgs.0.type", "GenTxMsgs:911[msgs[0]{type,value{},wallet{}} is not support format]" + kMsgs},
          {"args.txinfo.msgs.0.wallet.pri", kWallet},
          {"args.txinfo.msgs.0.wallet.seq", kWallet},
          {"args.txinfo.msgs.0.wallet.accnum", kWallet},
          {"args.txinfo.msgs.0.wallet.algo", ""},
          {"args.txinfo.msgs.0.wallet.pub", ""},
          {"args.txinfo.msgs.0.value.to_address", kValue},
          {"args.txinfo.msgs.0.value.amount.0.amount", kValue},
          {"args.txinfo.msgs.0.value.amount.0.denom", kValue},
      });
  reqt::ExpectTextMembersRefused(
      kAtom, GenTx(kDelegate),
      {
          {"args.txinfo.msgs.0.value.validator_address",
           "MakeMsgDelegate:702[value[amount{},validator_address] is not support !!]<=GenTxMsgs:955[msgdelegate error]" +
               kMsgs},
          {"args.txinfo.msgs.0.value.amount.amount",
           "MakeMsgDelegate:709[amount{amount,denom} is not support !!]<=GenTxMsgs:955[msgdelegate error]" + kMsgs},
      });
}

}  // namespace
