// The recovery id an outside signer sends to "GenSignedTx", through the core
// ("AddModule", then RunModule). A node knows the sender only by recovering
// a key from (hash, v, r, s): with the other id it reads another account, so
// the reference's own two-step example with "recovery" "1" would send from
// 0x437a8ec5969d608ce1ed9016ca4636537a1c7be5, which nobody holds, instead of
// the wallet's 0x1394fb99d7df170a21c35b1ffd07796af9a722a4. Such requests are
// refused naming "recovery"; the right id still gives the one-step
// transaction.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "addon_common_runmodule_testing.h"
#include "addon_eth_testing.h"
#include "text/text.h"
#include "tv_test.h"

extern "C" int RunModule_ETH(const char* action, const char* addon, const char* request, char** out);
extern "C" int FreeMem_ETH(char* text);

namespace {

const std::string kKey = "0x141f2101ecd818c8e443f9e083b65939537def16b33ce62f0f5533b6161bb26d";
const std::string kWrongId =
    "GenerateETHSignedTx:471[recovery does not recover pubkey !!]<=GenSignedTx_ETH:645[GenerateETHSignedTx Error "
    "!!]<=RunModule_ETH:704[GenSignedTx Error]";

// The reference's two-step example: its second request with "recovery" as
// given, and the transaction it documents.
std::string ReferenceRequest(const std::string& recovery) {
  return R"({"action":"GenSignedTx","addon":"eth","args":{"txinfo":{"unsignedtxinfo":"eyJnYXNsaW1pdCI6IjIxMDAwIiwiZ2FzcHJpY2UiOiIxMDAwMDAwMDAwIiwibm9uY2UiOiIwIiwidG8iOiIweDdlNWY0NTUyMDkxYTY5MTI1ZDVkZmNiN2I4YzI2NTkwMjkzOTViZGYiLCJ2YWx1ZSI6IjB4MDE2MzQ1Nzg1ZDhhMDAwMCIsIndhbGxldCI6eyJwdWIiOiIweDAyZmUxN2JmOWJiMWMyOTAzOWExMzhiYjY4YzAxODE3MDlkOTczNTI1ZWNhMDIzMDMxNzY0YmJjOTA4N2FlYzNjZSJ9fQ==","signinfos":[{"pubkey":"0x02fe17bf9bb1c29039a138bb68c0181709d973525eca023031764bbc9087aec3ce","signaturehash":"0xd0063abc65f0d82ffcd490ed4d8368888e73d2655f59ec5c111685b6ca75c9c2","signature":"0x3044022040a54323ad89c68f4491b998a40149fa4f9f09b3d242dfb7a9bf214b1aeee09502200a54011398e44b1d9cf88a1378dcc524ae6fdbce182555f5a1b9bedb08f78102","recovery":")" +
         recovery + R"("}]}}})";
}
const std::string kReferenceRaw =
    "0xf86b80843b9aca00825208947e5f4552091a69125d5dfcb7b8c2659029395bdf88016345785d8a0000801ba040a54323ad89c68f4491b9"
    "98a40149fa4f9f09b3d242dfb7a9bf214b1aeee095a00a54011398e44b1d9cf88a1378dcc524ae6fdbce182555f5a1b9bedb08f78102";

using rmt::Reply;
using rmt::Send;

// The reference's description with another nonce and, unless empty, a
// "chainid"; the wallet's "pub" or "pri".
Json::Value TxInfo(int nonce, const std::string& chainid, bool withPri) {
  Json::Value tx = tvt::ParseJson(R"({"gaslimit":"21000","gasprice":"1000000000",
      "to":"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf","value":"0x016345785d8a0000"})");
  tx["nonce"] = std::to_string(nonce);
  if (!chainid.empty()) tx["chainid"] = chainid;
  if (withPri)
    tx["wallet"]["pri"] = kKey;
  else
    tx["wallet"]["pub"] = etht::PubOf(kKey);
  return tx;
}

std::string Request(const std::string& action, const Json::Value& txinfo) {
  Json::Value r;
  r["action"] = action;
  r["addon"] = "eth";
  r["args"]["txinfo"] = txinfo;
  return Json::FastWriter().write(r);
}

// The second step's request for a description, signed by the core (S kept
// high when the core made it so with `keepS`); `id` is the signature's own
// recovery id.
struct SecondStep {
  Json::Value txinfo;
  int id = -1;
  bool highS = false;
};

SecondStep Sign(int nonce, const std::string& chainid, uint32_t keepS) {
  const Reply u = Send(Request("GenUnsignedTx", TxInfo(nonce, chainid, false)));
  EXPECT_EQ(u.rc, 0);
  SecondStep step;
  Json::Value infos = u.ret["signinfos"];
  const std::string hash = infos[0]["signaturehash"].asString();
  std::string id, lowId;
  infos[0]["signature"] = etht::SignatureForm(hash, kKey, keepS, id);
  step.highS = infos[0]["signature"] != etht::SignatureForm(hash, kKey, 0, lowId);
  step.id = std::stoi(id);
  step.txinfo["unsignedtxinfo"] = u.ret["unsignedtxinfo"];
  step.txinfo["signinfos"] = infos;
  return step;
}

class AddonEthSignerRecovery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rmt::AddModule("eth"); }
};

// The add-on's refusal (its rc 1) as the core hands it on: 1203, "fail".
void ExpectRefused(const Reply& r, const std::string& what) {
  EXPECT_EQ(r.rc, 1203) << what;
  rmt::ExpectRefused(r, kWrongId, what, {"rawtx"});
}

TEST_F(AddonEthSignerRecovery, TheReferenceExampleWithTheOtherIdIsRefused) {
  ExpectRefused(Send(ReferenceRequest("1")), "recovery 1");
  // The add-on's own answer: 1, no transaction.
  char* out = nullptr;
  EXPECT_EQ(RunModule_ETH("GenSignedTx", "eth", ReferenceRequest("1").c_str(), &out), 1);
  ASSERT_NE(out, nullptr);
  const Json::Value reply = tvt::ParseJson(out);
  FreeMem_ETH(out);
  EXPECT_NE(reply["error"]["err_msg"].asString().find("Addon(" + kWrongId + ")"), std::string::npos) << reply;
  EXPECT_FALSE(reply.isMember("rawtx"));
  ExpectRefused(Send(ReferenceRequest("0x1")), "recovery 0x1");
  for (const char* right : {"0", "", "00"}) {
    const Reply r = Send(ReferenceRequest(right));
    EXPECT_EQ(r.rc, 0) << right;
    EXPECT_EQ(r.ret["rawtx"].asString(), kReferenceRaw) << right;
  }
}

// Descriptions found by nonce for each kind of signature: the signature's own
// id and the other, the empty text, S as the core keeps it.
TEST_F(AddonEthSignerRecovery, OnlyTheIdThatRecoversTheWalletIsWritten) {
  enum Choice { kOwn, kOther, kEmpty };
  struct Case {
    const char* what;
    std::string chainid;
    uint32_t keepS;
    int wantId;  // the signature's own id to search for, -1 any
    bool wantHigh;
    Choice choice;
  } cases[] = {
      {"chain id 1, the other id", "1", 0, -1, false, kOther},
      {"chain id 1, its own id", "1", 0, -1, false, kOwn},
      {"largest chain id, the other id", "4294967295", 0, -1, false, kOther},
      {"largest chain id, its own id", "4294967295", 0, -1, false, kOwn},
      {"no chain id, empty text for id 1", "", 0, 1, false, kEmpty},
      {"chain id 1, empty text for id 1", "1", 0, 1, false, kEmpty},
      {"no chain id, empty text for id 0", "", 0, 0, false, kEmpty},
      {"high S with the low S's id", "", 1, -1, true, kOther},
      {"high S with the low S's id, chain id 1", "1", 1, -1, true, kOther},
      {"high S with its own id", "", 1, -1, true, kOwn},
      {"high S with its own id, chain id 1", "1", 1, -1, true, kOwn},
  };
  for (const Case& c : cases) {
    SecondStep step;
    int nonce = 0;
    for (; nonce < 64; ++nonce) {
      step = Sign(nonce, c.chainid, c.keepS);
      if ((c.wantId < 0 || step.id == c.wantId) && step.highS == c.wantHigh) break;
    }
    ASSERT_LT(nonce, 64) << c.what;
    const int sent = c.choice == kOwn ? step.id : c.choice == kOther ? step.id ^ 1 : 0;
    step.txinfo["signinfos"][0]["recovery"] = c.choice == kEmpty ? "" : std::to_string(sent);
    const Reply r = Send(Request("GenSignedTx", step.txinfo));
    if (sent != step.id) {
      ExpectRefused(r, c.what);
      continue;
    }
    EXPECT_EQ(r.rc, 0) << c.what;
    const Reply oneStep = Send(Request("GenTx", TxInfo(nonce, c.chainid, true)));
    ASSERT_EQ(oneStep.rc, 0) << c.what;
    EXPECT_EQ(r.ret["rawtx"], oneStep.ret["rawtx"]) << c.what;
  }
}

}  // namespace
