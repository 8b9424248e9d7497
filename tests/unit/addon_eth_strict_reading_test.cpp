// The eth add-on loaded by the core ("AddModule") and driven through
// RunModule: what a typo can no longer get signed (a byte text with an odd
// digit count, an address that is not 40 digits or whose mixed case breaks
// its checksum, a token transfer missing a member, a chain id outside 1 to
// 2^32 - 1 or of another network), the address forms that stay accepted,
// and the opt-in replay protection "chainid" against the published example.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cctype>
#include <string>
#include <vector>

#include "actions_reply_testing.h"
#include "addon_eth_testing.h"
#include "addon_requests_testing.h"
#include "text/text.h"
#include "tolvaris/bcm_codec.h"
#include "tv_test.h"

namespace {

using tvt::Bytes;

// The code RunModule returns when the add-on answers 1.
constexpr int kActionFailed = 1203;

using reqt::Compact;

struct Reply {
  int rc = -1;
  Json::Value envelope;
  std::string text;
  const Json::Value& ret() const { return envelope["return"]; }
};

// One request through the core: the envelope is strict JSON whose "result"
// agrees with the code.
Reply Send(const std::string& request) {
  const actt::Reply r = actt::Send(request);
  return {r.rc, tvt::ParseJson(r.envelope), r.envelope};
}

Reply Action(const std::string& action, const Json::Value& args, const std::string& coin = "") {
  Json::Value req;
  req["action"] = action;
  req["addon"] = "eth";
  if (!coin.empty()) req["coin"] = coin;
  req["args"] = args;
  return Send(Compact(req));
}

// The result member, asserting success.
std::string Ok(const Reply& r, const char* member) {
  EXPECT_EQ(r.rc, 0) << r.text;
  EXPECT_EQ(r.envelope["result"].asString(), "success") << r.text;
  return r.ret()[member].asString();
}

const Json::Value& Vectors() {
  static const Json::Value v = tvt::ReadJson(tvt::VectorPath("eip55-eip155.json"));
  return v;
}
const Json::Value& Example() { return Vectors()["eip155"]; }

using etht::PubOf;

// The published example transaction without its chain id, signed by its key
// ("pri") or described for an outside signer ("pub").
Json::Value TxInfo(const char* walletKey, const std::string& nonce = "") {
  const Json::Value& e = Example();
  Json::Value tx;
  for (const char* k : {"nonce", "gasprice", "gaslimit", "to", "value"}) tx[k] = e[k];
  if (!nonce.empty()) tx["nonce"] = nonce;
  tx["wallet"][walletKey] = std::string(walletKey) == "pri" ? e["pri"].asString() : PubOf(e["pri"].asString());
  return tx;
}

Json::Value TxArgs(const Json::Value& txinfo, const std::string& network = "main") {
  Json::Value args;
  args["network"] = network;
  args["txinfo"] = txinfo;
  return args;
}

std::string Base64(const std::string& text) {
  std::string out(text.size() * 4 / 3 + 4, '\0');
  uint32_t len = static_cast<uint32_t>(out.size());
  EXPECT_EQ(BCMGenBase64Encode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                               out.data(), &len),
            0);
  out.resize(len);
  return out;
}

// The second step of the two-step road for a description (wallet "pub"):
// GenUnsignedTx, a signature made outside with the example's key, and the
// args GenSignedTx takes.
Json::Value SecondStep(const Json::Value& txinfo, const std::string& coin = "", const std::string& network = "main") {
  const Reply u = Action("GenUnsignedTx", TxArgs(txinfo, network), coin);
  EXPECT_EQ(u.rc, 0) << u.text;
  Json::Value infos = u.ret()["signinfos"];
  std::string recovery;
  infos[0]["signature"] =
      etht::SignatureForm(infos[0]["signaturehash"].asString(), Example()["pri"].asString(), 0, recovery);
  infos[0]["recovery"] = recovery;
  Json::Value args;
  args["network"] = network;
  args["txinfo"]["unsignedtxinfo"] = u.ret()["unsignedtxinfo"];
  args["txinfo"]["signinfos"] = infos;
  return args;
}

// Sets (or, for the text "-", removes) the member at a dotted path; a
// number step indexes an array.
void Edit(Json::Value& root, const std::string& path, const std::string& json) {
  if (json != "-") {
    reqt::At(root, path) = tvt::ParseJson(json);
    return;
  }
  const size_t dot = path.rfind('.');
  Json::Value& parent = dot == std::string::npos ? root : reqt::At(root, path.substr(0, dot));
  parent.removeMember(path.substr(dot == std::string::npos ? 0 : dot + 1));
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class EthStrictReading : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const Reply r =
        Send(R"({"action":"AddModule","args":{"addon":"eth","libpath":")" + JsonEscape(TV_OUT_DIR) + "\"}}");
    ASSERT_EQ(r.rc, 0) << r.text;
  }
};

// One refused request: the action's base request with some members set or
// removed. "desc." edits the description that travels inside
// "unsignedtxinfo" of a GenSignedTx (the request is then built from it).
struct Refusal {
  std::string what;
  const char* action;
  std::string coin;
  std::vector<std::pair<std::string, std::string>> edits;
  std::string message;  // the refusal that names the member
};

// Each of these was answered with a signed transaction, an address or an id
// of something the request did not say; now refused, and nothing is signed.
TEST_F(EthStrictReading, TyposAreRefusedByName) {
  const Json::Value& e = Example();
  const std::string pub = PubOf(e["pri"].asString());
  const std::string to = e["to"].asString();
  const std::string token = "0x1111111111111111111111111111111111111111";
  const std::string holder = "0x2222222222222222222222222222222222222222";
  const std::string contract = R"({"addr":")" + token + R"(","to":")" + holder + R"(","value":"0x3039"})";
  // A checksummed address with two letters' case swapped: its checksum no
  // longer holds, though all the digits are those of an account.
  const std::string typo = "0x7E5F4552091A69125d5DfCb7b8C2659029395BdF";

  // The second step: a nonce whose signing hash starts with a zero digit, so
  // that the hash with that digit dropped is the same hash read with a
  // leading "0".
  std::string nonce;
  Json::Value step;
  for (int n = 0; n < 200 && nonce.empty(); ++n) {
    step = SecondStep(TxInfo("pub", std::to_string(n)));
    if (step["txinfo"]["signinfos"][0]["signaturehash"].asString().substr(0, 3) == "0x0") nonce = std::to_string(n);
  }
  ASSERT_FALSE(nonce.empty());
  const Json::Value& info = step["txinfo"]["signinfos"][0];
  const std::string hash = info["signaturehash"].asString();
  const std::string signature = info["signature"].asString();
  const std::string rawtx = e["rawtx"].asString();

  const std::string chainRange = "is not a decimal number from 1 to 4294967295";
  // clang-format off
  std::vector<Refusal> cases = {
      // One hex digit dropped from a text that stands for bytes.
      {"to of 39 digits", "GenTx", "", {{"txinfo.to", Quoted(to.substr(0, 41))}},
       "txinfo[to] has an odd number of hex digits"},
      {"to of 39 digits, first step", "GenUnsignedTx", "", {{"txinfo.to", Quoted("0x" + to.substr(3))}},
       "txinfo[to] has an odd number of hex digits"},
      {"token address of 39 digits", "GenTx", "",
       {{"txinfo.contract", contract}, {"txinfo.contract.addr", Quoted(token.substr(0, 41))}},
       "txinfo[contract.addr] has an odd number of hex digits"},
      {"token recipient of 39 digits", "GenTx", "",
       {{"txinfo.contract", contract}, {"txinfo.contract.to", Quoted(holder.substr(0, 41))}},
       "txinfo[contract.to] has an odd number of hex digits"},
      {"key of 65 digits", "GenAddr", "", {{"addrinfo.pubs.0.pub", Quoted("0x" + pub.substr(3))}},
       "pub has an odd number of hex digits"},
      {"signed transaction of odd length", "GenTxID", "", {{"txinfo.rawtx", Quoted("0x" + rawtx.substr(3))}},
       "rawtx has an odd number of hex digits"},
      {"sign info key of 65 digits", "GenSignedTx", "", {{"txinfo.signinfos.0.pubkey", Quoted("0x" + pub.substr(3))}},
       "pubkey has an odd number of hex digits"},
      {"signing hash of 63 digits", "GenSignedTx", "",
       {{"txinfo.signinfos.0.signaturehash", Quoted("0x" + hash.substr(3))}},
       "signaturehash has an odd number of hex digits"},
      // The signature form with its first digit dropped reads, with a
      // leading "0", as a form whose unchecked first byte is 0x00.
      {"signature with a digit dropped", "GenSignedTx", "",
       {{"txinfo.signinfos.0.signature", Quoted("0x" + signature.substr(3))}},
       "signature has an odd number of hex digits"},
      // Mixed case that is not the checksum.
      {"to with a broken checksum", "GenTx", "", {{"txinfo.to", Quoted(typo)}},
       "txinfo[to] is not a valid checksummed address"},
      {"to with a broken checksum, first step", "GenUnsignedTx", "", {{"txinfo.to", Quoted(typo)}},
       "txinfo[to] is not a valid checksummed address"},
      {"token address with a broken checksum", "GenTx", "",
       {{"txinfo.contract", contract}, {"txinfo.contract.addr", Quoted(typo)}},
       "txinfo[contract.addr] is not a valid checksummed address"},
      {"token recipient with a broken checksum", "GenTx", "",
       {{"txinfo.contract", contract}, {"txinfo.contract.to", Quoted(typo)}},
       "txinfo[contract.to] is not a valid checksummed address"},
      {"one letter of a checksummed address lower-cased", "GenTx", "",
       {{"txinfo.to", Quoted("0x5aaeb6053F3E94C9b9A09f33669435E7Ef1BeAed")}},
       "txinfo[to] is not a valid checksummed address"},
      // A token transfer that is missing a member is no coin transfer.
      {"token transfer without value", "GenTx", "", {{"txinfo.contract", contract}, {"txinfo.contract.value", "-"}},
       "txinfo[contract.value] is missing"},
      {"token transfer with a null value", "GenTx", "",
       {{"txinfo.contract", contract}, {"txinfo.contract.value", "null"}}, "txinfo[contract.value] is missing"},
      {"token transfer without recipient", "GenTx", "", {{"txinfo.contract", contract}, {"txinfo.contract.to", "-"}},
       "txinfo[contract.to] is missing"},
      {"token transfer without token", "GenUnsignedTx", "",
       {{"txinfo.contract", contract}, {"txinfo.contract.addr", "-"}}, "txinfo[contract.addr] is missing"},
      {"empty token transfer", "GenTx", "", {{"txinfo.contract", "{}"}}, "txinfo[contract.addr] is missing"},
      {"token transfer as text", "GenTx", "", {{"txinfo.contract", R"("x")"}}, "txinfo[contract] is not an object"},
      {"token transfer as a list", "GenTx", "", {{"txinfo.contract", "[]"}}, "txinfo[contract] is not an object"},
      {"token transfer as a number", "GenTx", "", {{"txinfo.contract", "1"}}, "txinfo[contract] is not an object"},
      // A nonce no account reaches (EIP-2681), on every road.
      {"nonce 2^64 - 1", "GenTx", "", {{"txinfo.nonce", R"("18446744073709551615")"}},
       "txinfo[nonce] is not below 2^64 - 1"},
      {"nonce 2^64 - 1 in hex, first step", "GenUnsignedTx", "", {{"txinfo.nonce", R"("0xffffffffffffffff")"}},
       "txinfo[nonce] is not below 2^64 - 1"},
      {"nonce 2^64 - 1 in the description of the second step", "GenSignedTx", "",
       {{"desc.nonce", R"("18446744073709551615")"}}, "txinfo[nonce] is not below 2^64 - 1"},
      {"nonce 2^64", "GenTx", "", {{"txinfo.nonce", R"("18446744073709551616")"}}, "txinfo[nonce] is out of range"},
      // Chain ids that are not 1 to 2^32 - 1 in decimal.
      {"chain id 0", "GenTx", "", {{"txinfo.chainid", R"("0")"}}, "txinfo[chainid] " + chainRange},
      {"empty chain id", "GenTx", "", {{"txinfo.chainid", R"("")"}}, "txinfo[chainid] " + chainRange},
      {"chain id 2^32", "GenTx", "", {{"txinfo.chainid", R"("4294967296")"}}, "txinfo[chainid] " + chainRange},
      {"chain id of 20 digits", "GenTx", "", {{"txinfo.chainid", R"("18446744073709551617")"}},
       "txinfo[chainid] " + chainRange},
      {"hex chain id", "GenTx", "", {{"txinfo.chainid", R"("0x1")"}}, "txinfo[chainid] " + chainRange},
      {"negative chain id", "GenTx", "", {{"txinfo.chainid", R"("-1")"}}, "txinfo[chainid] " + chainRange},
      {"chain id with a blank", "GenTx", "", {{"txinfo.chainid", R"(" 1")"}}, "txinfo[chainid] " + chainRange},
      {"chain id with a leading zero", "GenTx", "", {{"txinfo.chainid", R"("01")"}}, "txinfo[chainid] " + chainRange},
      {"chain id with an exponent", "GenTx", "", {{"txinfo.chainid", R"("1e3")"}}, "txinfo[chainid] " + chainRange},
      {"chain id 0, first step", "GenUnsignedTx", "", {{"txinfo.chainid", R"("0")"}},
       "txinfo[chainid] " + chainRange},
      {"chain id as a number", "GenTx", "", {{"txinfo.chainid", "1"}}, "chainid is not a JSON string"},
      {"chain id 0 in the description of the second step", "GenSignedTx", "", {{"desc.chainid", R"("0")"}},
       "txinfo[chainid] " + chainRange},
      // "etc" signs for its own network only.
      {"etc main for chain 1", "GenTx", "etc", {{"txinfo.chainid", R"("1")"}},
       "txinfo[chainid] is not 61, the chain id of etc on main"},
      {"etc test for chain 61", "GenTx", "etc", {{"network", R"("test")"}, {"txinfo.chainid", R"("61")"}},
       "txinfo[chainid] is not 62, the chain id of etc on test"},
      {"etc main for chain 62, first step", "GenUnsignedTx", "etc", {{"txinfo.chainid", R"("62")"}},
       "txinfo[chainid] is not 61, the chain id of etc on main"},
  };
  // clang-format on

  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string action = c.action;
    Json::Value args;
    if (action == "GenAddr") {
      args["addrinfo"]["pubs"][0]["pub"] = pub;
    } else if (action == "GenTxID") {
      args["txinfo"]["rawtx"] = rawtx;
    } else if (action == "GenSignedTx") {
      args = step;
    } else {
      args = TxArgs(TxInfo(action == "GenTx" ? "pri" : "pub"));
    }
    Json::Value desc = TxInfo("pub", nonce);
    bool descEdited = false;
    for (const auto& [path, json] : c.edits) {
      if (path.rfind("desc.", 0) == 0) {
        Edit(desc, path.substr(5), json);
        descEdited = true;
      } else {
        Edit(args, path, json);
      }
    }
    if (descEdited) args["txinfo"]["unsignedtxinfo"] = Base64(Compact(desc));
    const Reply r = Action(action, args, c.coin);
    EXPECT_EQ(r.rc, kActionFailed) << r.text;
    EXPECT_EQ(r.envelope["result"].asString(), "fail");
    const Json::Value& error = r.ret()["error"];
    EXPECT_EQ(error["err_code"].asString(), "1000") << r.text;
    EXPECT_NE(error["err_msg"].asString().find("[" + c.message + " !!]"), std::string::npos) << r.text;
    for (const char* result : {"rawtx", "signinfos", "unsignedtxinfo", "addr", "txid"})
      EXPECT_FALSE(r.ret().isMember(result)) << result << " in " << r.text;
  }
}

// The largest nonce an account reaches, 2^64 - 2, is still signed, in one
// step and in two: the transaction decodes (python3-rlp, the sender
// recovered with python3-ecdsa) with that nonce and the key's sender.
TEST_F(EthStrictReading, TheLargestNonceIsSigned) {
  const std::string largest = "18446744073709551614";
  const std::string rawtx = Ok(Action("GenTx", TxArgs(TxInfo("pri", largest))), "rawtx");
  EXPECT_EQ(Ok(Action("GenSignedTx", SecondStep(TxInfo("pub", largest))), "rawtx"), rawtx);
  EXPECT_EQ(Ok(Action("GenTx", TxArgs(TxInfo("pri", "0xfffffffffffffffe"))), "rawtx"), rawtx);
  const Json::Value decoded =
      tvt::ParseJson(tvt::RunPython(tvt::ReadFile(std::string(TV_ORACLES_DIR) + "/eth/decode_tx.py"), rawtx + "\n"));
  ASSERT_TRUE(decoded["ok"].asBool()) << decoded;
  EXPECT_EQ(decoded["nonce"].asString(), largest);
  Json::Value args;
  args["addrinfo"]["pubs"][0]["pub"] = PubOf(Example()["pri"].asString());
  EXPECT_EQ(decoded["from"].asString(), Ok(Action("GenAddr", args), "addr"));
}

// Addresses as the published checksum examples write them (all capitals,
// all small letters, checksummed mixed case) pay the account their digits
// name, as its lower-case form does; as recipient, token and token
// recipient.
TEST_F(EthStrictReading, ChecksumExamplesPayTheirAccount) {
  const Json::Value& v = Vectors()["eip55"];
  int seen = 0;
  for (const char* group : {"allcaps", "alllower", "normal"}) {
    for (const Json::Value& a : v[group]) {
      const std::string address = a.asString();
      std::string lower = address;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      SCOPED_TRACE(address);
      for (const char* member : {"to", "contract.addr", "contract.to"}) {
        Json::Value written = TxInfo("pri"), plain = TxInfo("pri");
        if (std::string(member) != "to") {
          for (Json::Value* tx : {&written, &plain}) {
            (*tx)["contract"]["addr"] = "0x1111111111111111111111111111111111111111";
            (*tx)["contract"]["to"] = "0x2222222222222222222222222222222222222222";
            (*tx)["contract"]["value"] = "0x01";
          }
        }
        Edit(written, std::string(member), Quoted(address));
        Edit(plain, std::string(member), Quoted(lower));
        const std::string got = Ok(Action("GenTx", TxArgs(written)), "rawtx");
        EXPECT_EQ(got, Ok(Action("GenTx", TxArgs(plain)), "rawtx")) << member;
        EXPECT_NE(got.find(lower.substr(2)), std::string::npos) << member;
        ++seen;
      }
    }
  }
  EXPECT_EQ(seen, 24);
}

// "chainid" "1" signs the published example exactly, in one step and in
// two; the description carries it to the second step.
TEST_F(EthStrictReading, ChainIdSignsThePublishedExample) {
  const Json::Value& e = Example();
  Json::Value tx = TxInfo("pri");
  tx["chainid"] = e["chainid"];
  EXPECT_EQ(Ok(Action("GenTx", TxArgs(tx)), "rawtx"), e["rawtx"].asString());

  Json::Value desc = TxInfo("pub");
  desc["chainid"] = e["chainid"];
  const Reply u = Action("GenUnsignedTx", TxArgs(desc));
  EXPECT_EQ(u.ret()["signinfos"][0]["signaturehash"].asString(), e["signinghash"].asString()) << u.text;
  EXPECT_EQ(u.ret()["unsignedtxinfo"].asString(), Base64(Compact(desc)));
  const Json::Value args = SecondStep(desc);
  EXPECT_EQ(Ok(Action("GenSignedTx", args), "rawtx"), e["rawtx"].asString());
}

// With "chainid" the two-step road gives GenTx's transaction on every coin
// and network; "etc" with its own network's id signs as without one.
TEST_F(EthStrictReading, ChainIdOnEveryRoad) {
  struct Case {
    std::string coin, network, chainid;
  } cases[] = {
      {"", "main", "1"},          {"", "test", "5"},     {"eth", "main", "61"}, {"", "main", "1337"},
      {"", "main", "4294967295"}, {"etc", "main", "61"}, {"etc", "test", "62"}, {"ETC", "test", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coin + "/" + c.network + "/" + c.chainid);
    for (const char* nonce : {"0", "9", "77"}) {
      Json::Value tx = TxInfo("pri", nonce), desc = TxInfo("pub", nonce);
      tx["chainid"] = c.chainid;
      desc["chainid"] = c.chainid;
      const std::string oneStep = Ok(Action("GenTx", TxArgs(tx, c.network), c.coin), "rawtx");
      EXPECT_EQ(Ok(Action("GenSignedTx", SecondStep(desc, c.coin, c.network), c.coin), "rawtx"), oneStep) << nonce;
      if (c.coin == "etc") {
        EXPECT_EQ(oneStep, Ok(Action("GenTx", TxArgs(TxInfo("pri", nonce), c.network), c.coin), "rawtx")) << nonce;
      }
    }
  }
}

}  // namespace
