// A typo in a Bitcoin-family request never pays, or signs for, something the
// request did not say. Through the core's RunModule after "AddModule", each
// case below is refused (a non-zero code, "fail", an error object whose chain
// names the member or the destination, and no transaction, address or sign
// information in the reply):
// - a hex text that stands for fixed bytes (a key, a transaction id, a
//   script, a signature, a hash) with an odd number of digits, which would
//   otherwise be read with a "0" in front, that is as other bytes;
// - a bech32 or cash address whose last 5-bit group was cut off or added
//   (padding of more than 4 bits, or bits that are not zero), or whose case is
//   mixed;
// - a destination of the other network than the request's;
// - an amount left empty, and outputs above the inputs' amounts.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "addon_btc_tx_testing.h"
#include "addon_requests_testing.h"
#include "btc/bech32.h"
#include "text/text.h"
#include "tolvaris/bcm_codec.h"
#include "tolvaris/runmodule.h"
#include "tv_test.h"

namespace {

// BIP 143's example key: its P2PKH and P2WPKH scripts.
const std::string kPri = "0xeb696a065ef48a2192da5b28b694f87544b30fae8327c4510137a922f32c6dcf";
const std::string kPub = "0x03ad1d8e89212f0b92c74d23bb710c00662ad1470198ac48c43f7d6f93a2a26873";
const std::string kHash = "79091972186c449eb1ded22b78e40d009bdf0089";
const std::string kP2PKH = "0x76a914" + kHash + "88ac";
const std::string kP2WPKH = "0x0014" + kHash;
const std::string kTxId = "0x4ce18f49ba153a51bcda9bb80d7f978e3de6e81b5fc326f00465464530c052f4";

// The generator point's key, and its double.
const std::string kG = "0x0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
const std::string kG2 = "0x02c6047f9441ed7d6d3045406e95c07cd85c778e4b8cef3ca7abac09b95c709ee5";

// One program (HASH160 50a2f5ed...80d3) at each coin's segwit prefixes, and
// one key hash at each legacy version byte.
const std::string kBtcMain = "bc1q2z30tm2v0sezzc0dkrhmwqxcjeylpqxnyra3f8";
const std::string kBtcTest = "tb1q2z30tm2v0sezzc0dkrhmwqxcjeylpqxnw9xzj5";
const std::string kLtcMain = "ltc1q2z30tm2v0sezzc0dkrhmwqxcjeylpqxnql843h";
const std::string kLtcTest = "tltc1q2z30tm2v0sezzc0dkrhmwqxcjeylpqxnhdyuza";
const std::string kBtgMain = "btg1q2z30tm2v0sezzc0dkrhmwqxcjeylpqxnj2m5u0";
const std::string kBtgTest = "tbtg1q2z30tm2v0sezzc0dkrhmwqxcjeylpqxn9cca09";
const std::string kP2PKHMain = "18MNH3xiSXsYNYxCvwQ6JouW2RkWwStSwy";     // 0x00
const std::string kP2PKHTest = "mnsKa73hFZJo9fRpeWNU8j7ptRMDoDcSov";     // 0x6f
const std::string kP2SHMain = "393PCbT9zSBvTiee434gjSGSAx3ERMxSuJ";      // 0x05
const std::string kP2SHTest = "2MzbbGLPBbthGfWHBjAgZMPFhPJFQJJ4MSF";     // 0xc4
const std::string kLtcP2PKHMain = "LSaKYGGYXC7bdMeN75PPapyGEe7nzxeE4f";  // 0x30
const std::string kLtcP2SHTest = "QTxMPMFRczkMoh3EMGiaS5h8XghEBAkMPH";   // 0x3a
const std::string kBtgP2PKHMain = "GRCHhBHfRPUqT2FVrt4CjaFPwbYMyNNorx";  // 0x26
const std::string kBitPayMain = "CPpFr6JnKar5Ggrdcgj1tKXXeYxvoBRzLa";    // 0x1c
const std::string kCashMain = "bitcoincash:qzj90d5y6lcd2wdydfzmhszr7dd4n5xevvdu6apj9q";
const std::string kCashTest = "bchtest:qpg29a0df37rygtpakcwldcqmztynuyq6vnrvv2c02";

// The core with the add-on registered, as a new user starts.
Json::Value Run(const std::string& request, int& rc) {
  static const bool added = [] {
    char* out = nullptr;
    const int code = RunModule(
        (R"({"action":"AddModule","args":{"addon":"btc","libpath":")" + JsonEscape(TV_OUT_DIR) + "\"}}").c_str(), &out);
    FreeMem(out);
    return code == 0;
  }();
  EXPECT_TRUE(added);
  char* out = nullptr;
  rc = RunModule(request.c_str(), &out);
  const std::string text = out != nullptr ? out : "";
  FreeMem(out);
  EXPECT_TRUE(IsStrictJson(text)) << text;
  return tvt::ParseJson(text);
}

Json::Value Run(const std::string& action, const Json::Value& args, int& rc) {
  Json::Value request(Json::objectValue);
  request["action"] = action;
  request["addon"] = "btc";
  request["args"] = args;
  return Run(reqt::Compact(request), rc);
}

// The request is refused with `entry` in the add-on's chain, and its reply
// carries no result: the echoed "args" and the error.
void ExpectRefused(const std::string& action, const Json::Value& args, const std::string& entry) {
  int rc = 0;
  const Json::Value reply = Run(action, args, rc);
  SCOPED_TRACE(action + " " + reqt::Compact(args));
  EXPECT_NE(rc, 0);
  EXPECT_EQ(reply["result"].asString(), "fail");
  for (const char* result : {"rawtx", "addr", "signinfos", "unsignedtxinfo"})
    EXPECT_FALSE(reply["return"].isMember(result)) << result;
  const std::string msg = reply["return"]["error"]["err_msg"].asString();
  EXPECT_NE(msg.find(entry), std::string::npos) << msg;
}

Json::Value Succeeds(const std::string& action, const Json::Value& args) {
  int rc = -1;
  const Json::Value reply = Run(action, args, rc);
  EXPECT_EQ(rc, 0) << action << " " << reqt::Compact(args) << "\n" << reqt::Compact(reply);
  return reply["return"];
}

// "args" of a one-input GenTx: the key above spends `prespub`.
Json::Value Tx(const std::string& coin, const std::string& network, const std::string& prespub,
               const std::string& prevalue, const std::vector<std::pair<std::string, std::string>>& outputs) {
  Json::Value args(Json::objectValue);
  args["coin"] = coin;
  args["network"] = network;
  Json::Value in(Json::objectValue);
  in["prehex"] = kTxId;
  in["preidx"] = "1";
  in["prevalue"] = prevalue;
  in["prespub"] = prespub;
  in["wallet"]["pri"] = kPri;
  args["txinfo"]["input"].append(in);
  for (const auto& [dest, value] : outputs) {
    Json::Value out(Json::objectValue);
    out["dest"] = dest;
    out["value"] = value;
    args["txinfo"]["output"].append(out);
  }
  return args;
}

Json::Value PayTo(const std::string& coin, const std::string& network, const std::string& dest) {
  return Tx(coin, network, kP2PKH, "100000", {{dest, "90000"}});
}

Json::Value Addr(const std::vector<std::string>& pubs, const std::string& type) {
  Json::Value args(Json::objectValue);
  args["coin"] = "btc";
  args["network"] = "main";
  for (const std::string& p : pubs) {
    Json::Value one(Json::objectValue);
    one["pub"] = p;
    args["addrinfo"]["pubs"].append(one);
  }
  args["addrinfo"]["addr_type"] = type;
  if (pubs.size() > 1) {
    args["addrinfo"]["msig"][0]["totalsigcnt"] = std::to_string(pubs.size());
    args["addrinfo"]["msig"][0]["needsigcnt"] = "1";
  }
  return args;
}

// A text without its digit at `at` (counted after "0x").
std::string Drop(const std::string& hex, size_t at) { return hex.substr(0, 2 + at) + hex.substr(3 + at); }

// A segwit address of `values` (version first) under `hrp` with its checksum:
// what a typo that keeps the checksum valid leaves.
std::string Bech32(const std::string& hrp, Bytes values) {
  GenerateBTCBech32CheckSum(hrp, values, values);
  std::string text(values.size() * 4 / 3 + 4, '\0');
  uint32_t len = static_cast<uint32_t>(text.size());
  EXPECT_EQ(BCMGenBase32Encode(values.data(), static_cast<uint32_t>(values.size()), text.data(), &len), 0);
  text.resize(len);
  return hrp + text;
}

// The 5-bit values of the program above, version 0 first.
Bytes ProgramValues() {
  const tvt::Bytes program = tvt::Unhex("50a2f5ed4c7c322161edb0efb700d89649f080d3");
  Bytes values(40);
  uint32_t len = static_cast<uint32_t>(values.size());
  EXPECT_EQ(BCMConvBitToBit(program.data(), 20, 8, 5, values.data(), &len), 0);
  values.resize(len);
  values.insert(values.begin(), 0);
  return values;
}

const std::string kTxChain = "<=GenerateBTCUnsignedTx:1490[ReadyForUseJson Error !!]<=GenTx_BTC:1698";

TEST(BtcStrictReading, HexTextsOfFixedBytesWithAnOddDigitCount) {
  // A key with its leading "0" left out reads, padded, as the same key; any
  // other digit left out as another one.
  ExpectRefused("GenAddr", Addr({"0x" + kG.substr(3)}, "p2pkh"), "GetPubs:318[pub has an odd number of hex digits !!]");
  ExpectRefused("GenAddr", Addr({kG, "0x" + kG2.substr(3)}, "p2sh"),
                "GetPubs:348[pub has an odd number of hex digits !!]");
  // 63 digits of a transaction id, and a spent script that reads the same
  // once padded.
  Json::Value args = Tx("btc", "main", kP2WPKH, "100000", {{kBtcMain, "90000"}});
  args["txinfo"]["input"][0]["prehex"] = Drop(kTxId, 0);
  ExpectRefused("GenTx", args, "ReadyForUseJson:1380[input[0] prehex has an odd number of hex digits !!]");
  args = Tx("btc", "main", Drop(kP2WPKH, 0), "100000", {{kBtcMain, "90000"}});
  ExpectRefused("GenTx", args, "[prespub has an odd number of hex digits !!]");
  // A redeem script of the two-step road.
  args = Tx("btc", "main", kP2WPKH, "100000", {{kBtcMain, "90000"}});
  args["txinfo"]["input"][0]["wallet"] = Json::Value(Json::objectValue);
  args["txinfo"]["input"][0]["wallet"]["pub"] = kPub;
  args["txinfo"]["input"][0]["redeems"] = "0x5221" + kPub.substr(2) + "21" + kG.substr(2) + "52a";
  ExpectRefused("GenUnsignedTx", args, "[redeems has an odd number of hex digits !!]");
}

// The outside signer's answer: one signature too many, or a key or hash
// copied short.
TEST(BtcStrictReading, SignInfosWithAnOddDigitCount) {
  const Json::Value c = btctx::OracleJson(R"({"mode":"one","seed":11,"coin":"btc","type":"P2WSH","n":3,"m":2})");
  Json::Value first(Json::objectValue);
  first["coin"] = "btc";
  first["network"] = "main";
  first["txinfo"] = btctx::TxInfo(c, false);
  const Json::Value unsigned_ = Succeeds("GenUnsignedTx", first);
  Json::Value infos = unsigned_["signinfos"];
  for (Json::ArrayIndex k = 0; k < 3; ++k)
    infos[0]["signinfo"][k]["signature"] =
        btctx::OutsideSign(c["inputs"][0]["pris"][k].asString(), infos[0]["signaturehash"].asString());
  auto second = [&](const Json::Value& signinfos) {
    Json::Value args(Json::objectValue);
    args["coin"] = "btc";
    args["network"] = "main";
    args["txinfo"]["unsignedtxinfo"] = unsigned_["unsignedtxinfo"];
    args["txinfo"]["signinfos"] = signinfos;
    return args;
  };
  Succeeds("GenSignedTx", second(infos));

  struct Case {
    std::string member;  // under signinfos[0]
    std::string entry;
  };
  const Case cases[] = {
      // Two good signatures remain: a third cut short was dropped unseen.
      {"signinfo.2.signature", "[signinfos[0].signinfo[2].signature has an odd number of hex digits !!]"},
      {"signinfo.0.signature", "[signinfos[0].signinfo[0].signature has an odd number of hex digits !!]"},
      {"signinfo.1.pubkey", "[signinfos[0].signinfo[1].pubkey has an odd number of hex digits !!]"},
      {"signaturehash", "[signinfos[0].signaturehash has an odd number of hex digits !!]"},
  };
  for (const Case& k : cases) {
    Json::Value changed = infos;
    Json::Value& member = reqt::At(changed[0], k.member);
    member = Drop(member.asString(), 0);
    ExpectRefused("GenSignedTx", second(changed), k.entry);
  }
}

TEST(BtcStrictReading, Bech32AndCashAddressesByTheirRules) {
  const Bytes values = ProgramValues();  // 33: the version and 32 groups
  const Bytes cut(values.begin(), values.end() - 1);
  Bytes added = values;
  added.push_back(0);
  struct Case {
    std::string coin, network, dest, where, what;
  };
  const Case cases[] = {
      // The last 5-bit group cut off: 3 bits over, here not all zero.
      {"btc", "main", "bc1qgqarg2e95208cg7zcrv5pkl3xns3vc9s6py6p", "MakeScriptPub:561", "padding"},
      {"btc", "test", Bech32("tb1", cut), "MakeScriptPub:561", "padding"},
      {"ltc", "main", Bech32("ltc1", cut), "MakeScriptPub:561", "padding"},
      {"btg", "test", Bech32("tbtg1", cut), "MakeScriptPub:561", "padding"},
      // A zero group added: 5 bits of padding.
      {"btg", "main", Bech32("btg1", added), "MakeScriptPub:561", "padding"},
      {"bch", "main", "bitcoincash:qzwt8hczux2k0xznhyh8kasy4kc5cddkmc3xvt0fp", "MakeScriptPubCash:212", "padding"},
      {"btc", "main", "bc1qW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4", "MakeScriptPub:531", "mixed case"},
      {"ltc", "test", "tltc1q2z30tm2v0sezzc0dkrhmwqxcjeylpqxnHdyuza", "MakeScriptPub:531", "mixed case"},
      {"bsv", "main", "bitcoincash:qzj90d5y6lcd2wdydfzmhszr7dd4n5xevvdu6apj9Q", "MakeScriptPubCash:187", "mixed case"},
  };
  for (const Case& c : cases)
    ExpectRefused("GenTx", PayTo(c.coin, c.network, c.dest),
                  c.where + "[dest[" + c.dest + "] is invalid(" + c.what + ") !!]");
}

TEST(BtcStrictReading, DestinationsOfTheOtherNetwork) {
  struct Case {
    std::string coin, network, dest;
    const char* entry;  // function and line
  };
  const Case cases[] = {
      {"btc", "main", kP2PKHTest, "MakeScriptPub:614"},
      {"btc", "main", kP2SHTest, "MakeScriptPub:614"},
      {"btc", "main", kBtcTest, "MakeScriptPub:576"},
      {"btc", "test", kP2PKHMain, "MakeScriptPub:614"},
      {"btc", "test", kP2SHMain, "MakeScriptPub:614"},
      {"btc", "test", kBtcMain, "MakeScriptPub:576"},
      {"ltc", "main", kLtcTest, "MakeScriptPub:576"},
      {"ltc", "main", kLtcP2SHTest, "MakeScriptPub:614"},
      {"ltc", "test", kLtcMain, "MakeScriptPub:576"},
      {"ltc", "test", kLtcP2PKHMain, "MakeScriptPub:614"},
      {"btg", "main", kBtgTest, "MakeScriptPub:576"},
      {"btg", "test", kBtgMain, "MakeScriptPub:576"},
      {"btg", "test", kBtgP2PKHMain, "MakeScriptPub:614"},
      {"bch", "main", kCashTest, "MakeScriptPubCash:225"},
      {"bch", "main", kP2PKHTest, "MakeScriptPubCash:265"},
      {"bch", "test", kCashMain, "MakeScriptPubCash:225"},
      {"bch", "test", kBitPayMain, "MakeScriptPubCash:265"},
      {"bsv", "test", kP2SHMain, "MakeScriptPubCash:265"},
      // No "network": the main one.
      {"bsv", "", kCashTest, "MakeScriptPubCash:225"},
  };
  for (const Case& c : cases) {
    Json::Value args = PayTo(c.coin, c.network, c.dest);
    if (c.network.empty()) args.removeMember("network");
    const std::string net = c.network == "test" ? "test" : "main";
    ExpectRefused("GenTx", args,
                  std::string(c.entry) + "[dest[" + c.dest + "] is not a " + net + " network address !!]" +
                      "<=" + "ReadyForUseJson:1430[MakeScriptPub Error !!]" + kTxChain);
  }
}

TEST(BtcStrictReading, AmountsAsWritten) {
  struct Case {
    Json::Value args;
    std::string entry;
  };
  const std::string over = "GenerateBTCUnsignedTx:1511[sum of output value[";
  const Case cases[] = {
      {Tx("btc", "main", kP2PKH, "100000", {{kBtcMain, ""}}), "ReadyForUseJson:1421[output[0] value is empty !!]"},
      {Tx("btc", "main", kP2PKH, "100000", {{kBtcMain, "1"}, {kP2SHMain, ""}}),
       "ReadyForUseJson:1421[output[1] value is empty !!]"},
      {Tx("btc", "main", kP2WPKH, "", {{kBtcMain, "90000"}}), "ReadyForUseJson:1396[input[0] prevalue is empty !!]"},
      {Tx("bch", "main", kP2PKH, "", {{kCashMain, "90000"}}), "ReadyForUseJson:1396[input[0] prevalue is empty !!]"},
      {Tx("btc", "main", kP2WPKH, "100000", {{kBtcMain, "200000"}}),
       over + "200000] is over sum of input prevalue[100000] !!]"},
      {Tx("btc", "main", kP2WPKH, "100000", {{kBtcMain, "50000"}, {kP2SHMain, "50001"}}),
       over + "100001] is over sum of input prevalue[100000] !!]"},
      // A legacy input's amount as written counts too.
      {Tx("ltc", "main", kP2PKH, "100000", {{kLtcMain, "200000"}}),
       over + "200000] is over sum of input prevalue[100000] !!]"},
      // 0 as the amount of an input whose signature covers it.
      {Tx("btc", "main", kP2WPKH, "0", {{kBtcMain, "1"}}), over + "1] is over sum of input prevalue[0] !!]"},
      {Tx("bsv", "main", kP2PKH, "0", {{kCashMain, "1"}}), over + "1] is over sum of input prevalue[0] !!]"},
  };
  for (const Case& c : cases) ExpectRefused("GenTx", c.args, c.entry);
}

// What is well formed is still taken: the network's own addresses, "0x" hex
// of whole bytes, an amount of 0 on a legacy input, whose signature does not
// cover it (the outputs then go unchecked), outputs up to the inputs.
TEST(BtcStrictReading, WellFormedRequestsAreTaken) {
  const std::vector<Json::Value> requests = {
      PayTo("btc", "test", kBtcTest),
      PayTo("btc", "test", kP2PKHTest),
      PayTo("btc", "main", kBtcMain),
      PayTo("ltc", "test", kLtcTest),
      PayTo("ltc", "main", kLtcMain),
      PayTo("btg", "main", kBtgMain),
      PayTo("btg", "test", kBtgTest),
      PayTo("bch", "test", kCashTest),
      PayTo("bch", "main", kBitPayMain),
      PayTo("bsv", "test", kP2PKHTest),
      PayTo("bsv", "main", kCashMain),
      Tx("btc", "main", kP2PKH, "0", {{kBtcMain, "5000"}}),
      Tx("btc", "main", kP2WPKH, "100000", {{kBtcMain, "60000"}, {kP2SHMain, "40000"}}),
  };
  for (const Json::Value& args : requests) {
    const Json::Value reply = Succeeds("GenTx", args);
    EXPECT_EQ(reply["rawtx"].asString().rfind("0x0", 0), 0u) << reqt::Compact(args);
  }
}

}  // namespace
