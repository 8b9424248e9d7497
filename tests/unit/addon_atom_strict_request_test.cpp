// What the Cosmos add-on refuses rather than sign: a key with a hex digit
// left out, a number of the sign document that the chain would write back
// in another form, and an address that is no bech32 text or that a chain
// decodes as another account.
// Through RunModule after "AddModule"; the address and number rules also
// against @cosmjs (its bech32 decoder and its Uint64).
#include <gtest/gtest.h>
#include <json/json.h>
#include <openssl/sha.h>

#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "addon_common_runmodule_testing.h"
#include "addon_requests_testing.h"
#include "atom/address.h"
#include "atom/message.h"
#include "atom/number.h"
#include "tv_test.h"

namespace {

using rmt::Reply;

Reply Action(const std::string& action, const Json::Value& args) {
  Json::Value req;
  req["action"] = action;
  req["addon"] = "atom";
  req["args"] = args;
  return rmt::Send(reqt::Compact(req));
}

void ExpectRefused(const Reply& r, const std::string& chain, const std::string& what) {
  rmt::ExpectRefused(r, chain, what, {"tx", "addr", "encode"});
}

class AtomStrictRequest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rmt::AddModule("atom"); }
};

const std::string kPri = "0x0000000000000000000000000000000000000000000000000000000000000001";
// The compressed generator point, the key of kPri, and the same text with
// its first digit (a 0) left out.
const std::string kG = "0x0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
const std::string kGShort = "0x279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
// An Ed25519 key, and the text with its first digit left out: read with a
// leading 0 it is 04c5..., the key of somebody else.
const std::string kEd = "0xd4c5061b81c4682b27a0cfc6459cd9d7892eb60a43f73dd1060b6c478aa7c3d8";
const std::string kEdShort = "0x4c5061b81c4682b27a0cfc6459cd9d7892eb60a43f73dd1060b6c478aa7c3d8";

// Bech32 texts that decode (the checksum holds). kTo ends in "qp"; in kToTypo
// that "q" is left out, which bech32's checksum does not notice, and the
// data then reads as 19 bytes (25fea26f...3440) with 3 zero bits of padding:
// a chain that takes addresses of any length pays that account.
const std::string kTo = "cosmos1yhl2yme4uan35g26ejkuqvyfl3njx3q8s4v8qp";
const std::string kToTypo = "cosmos1yhl2yme4uan35g26ejkuqvyfl3njx3q8s4v8p";
const std::string kVal = "cosmosvaloper1wptfnxzk97n06h767e8waffun5u9lnq02fp7qp";
const std::string kValTypo = "cosmosvaloper1wptfnxzk97n06h767e8waffun5u9lnq02fp7p";
const std::string kAcc20 = "cosmos194c3vs4hy6cygqtz0j5lhtpj7hy9xra3x5yd8n";
const std::string kVal20 = "cosmosvaloper194c3vs4hy6cygqtz0j5lhtpj7hy9xra3rqsctq";  // the same 20 bytes
const std::string kAcc32 = "cosmos1t989rxhynycjk22r8d7a32tl7p5dal96ja2md4wsp6zv2fxk0vrqdtvkga";
const std::string kAcc21 = "cosmos1587wgd3c2nlc3r8lfw88sawkqrpxsgusgyhg326u";
// kAcc20's 32 values and one more 0 (5 bits of padding), and its first 19
// bytes in 31 values with a 1 in the 3 padding bits: both with a checksum
// that holds.
const std::string kPad5 = "cosmos194c3vs4hy6cygqtz0j5lhtpj7hy9xra3qgtwzwk";
const std::string kPadSet = "cosmos194c3vs4hy6cygqtz0j5lhtpj7hy9xrel3qkhp";

// The largest numbers of each size the chain holds and the first beyond
// them: gas up to 2^63 - 1, account numbers and sequences 64 bits, amounts
// 255 bits; 2^256 - 1 and 2^256 besides.
const std::string kMax63 = "9223372036854775807";
const std::string k2To63 = "9223372036854775808";
const std::string kMax64 = "18446744073709551615";
const std::string k2To64 = "18446744073709551616";
const std::string kMax255 = "57896044618658097711785492504343953926634992332820282019728792003956564819967";
const std::string k2To255 = "57896044618658097711785492504343953926634992332820282019728792003956564819968";
const std::string kMax256 = "115792089237316195423570985008687907853269984665640564039457584007913129639935";
const std::string k2To256 = "115792089237316195423570985008687907853269984665640564039457584007913129639936";

std::string Upper(std::string s) {
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return s;
}

// One message of every type, all signed by kPri (one signer: the account
// is the same under every prefix).
Json::Value BaseTx() {
  const std::string w = R"({"pri":")" + kPri + R"(","seq":"7","accnum":"42"})";
  const std::string coin = R"({"amount":"3","denom":"uatom"})";
  const std::string desc = R"({"details":"d","identity":"i","moniker":"m","security_contact":"s","website":"w"})";
  // clang-format off
  return tvt::ParseJson(
      R"({"chainid":"cosmoshub-4","memo":"m","fee":{"gas":"200000","amount":"500","denom":"uatom"},"msgs":[)"
      R"({"type":"msgsend","wallet":)" + w + R"(,"value":{"amount":[)" + coin + R"(],"to_address":")" + kTo + R"("}},)"
      R"({"type":"msgmultisend","value":{"inputs":[{"coins":[)" + coin + R"(],"wallet":)" + w +
      R"(}],"outputs":[{"address":")" + kAcc20 + R"(","coins":[)" + coin + R"(]}]}},)"
      R"({"type":"msgcreatevalidator","wallet":{"pri":")" + kPri + R"(","seq":"7","accnum":"42","valconspub":")" + kEd +
      R"("},"value":{"commission":{"max_change_rate":"0.010000000000000000","max_rate":"0.200000000000000000","rate":"0.100000000000000000"},"description":)" + desc +
      R"(,"min_self_delegation":"1","value":)" + coin + R"(}},)"
      R"({"type":"msgeditvalidator","wallet":)" + w + R"(,"value":{"commission_rate":"0.100000000000000000","description":)" + desc +
      R"(,"min_self_delegation":"2"}},)"
      R"({"type":"msgdelegate","wallet":)" + w + R"(,"value":{"amount":)" + coin + R"(,"validator_address":")" + kVal +
      R"("}},)"
      R"({"type":"msgbeginredelegate","wallet":)" + w + R"(,"value":{"amount":)" + coin +
      R"(,"validator_dst_address":")" + kVal + R"(","validator_src_address":")" + kVal20 + R"("}},)"
      R"({"type":"msgundelegate","wallet":)" + w + R"(,"value":{"amount":)" + coin + R"(,"validator_address":")" + kVal +
      R"("}},)"
      R"({"type":"msgwithdrawdelegationreward","wallet":)" + w + R"(,"value":{"amount":)" + coin +
      R"(,"validator_address":")" + kVal + R"("}}]})");
  // clang-format on
}

// GenTx of BaseTx with the members at `paths` (under "txinfo") set to their
// values.
Reply GenTxWithAll(const std::vector<std::pair<std::string, std::string>>& paths) {
  Json::Value args;
  args["txinfo"] = BaseTx();
  for (const auto& [path, value] : paths) reqt::At(args["txinfo"], path) = value;
  return Action("GenTx", args);
}

// GenTx of BaseTx with the member at `path` set to `value`.
Reply GenTxWith(const std::string& path, const std::string& value) {
  if (path.empty()) return GenTxWithAll({});
  return GenTxWithAll({{path, value}});
}

// GenTx of BaseTx with the members at `paths` set: signed when `refusal` is
// empty, else refused with it.
void ExpectSignedOrRefused(const std::vector<std::pair<std::string, std::string>>& paths, const std::string& refusal) {
  std::string what;
  for (const auto& [path, value] : paths) what += path + " = " + value + "; ";
  const Reply r = GenTxWithAll(paths);
  if (refusal.empty()) {
    EXPECT_EQ(r.rc, 0) << what << "\n" << reqt::Compact(r.envelope);
  } else {
    ExpectRefused(r, refusal, what);
  }
}

// The chain of a builder's refusal, through to the entry.
std::string BuilderChain(const std::string& entry, const std::string& type, int line) {
  return entry + "<=GenTxMsgs:" + std::to_string(line) + "[" + type + " error]<=GenTx2_ATOM:1221[GenTxMsgs Error !!]" +
         "<=RunModule_ATOM:1447[GenTx Error]";
}

TEST_F(AtomStrictRequest, TheBaseRequestIsSigned) {
  const Reply r = GenTxWith("", "");
  ASSERT_EQ(r.rc, 0) << reqt::Compact(r.envelope);
  EXPECT_FALSE(r.envelope["return"]["tx"].asString().empty());
}

// A key text with a hex digit left out is refused by name, never read with a
// leading 0: the Ed25519 one would give another key's address.
TEST_F(AtomStrictRequest, KeysWithAnOddNumberOfHexDigitsAreRefused) {
  // What the short Ed25519 text used to stand for: 04c5..., a valid key of
  // somebody else, whose address differs from the key's own.
  Json::Value args;
  args["addrinfo"]["addr_type"] = "account";
  args["addrinfo"]["algo"] = "ED25519";
  args["addrinfo"]["pubs"][0]["pub"] = "0x0" + kEdShort.substr(2);
  const Reply other = Action("GenAddr", args);
  ASSERT_EQ(other.rc, 0);
  args["addrinfo"]["pubs"][0]["pub"] = kEd;
  const Reply own = Action("GenAddr", args);
  ASSERT_EQ(own.rc, 0);
  EXPECT_NE(other.envelope["return"]["addr"], own.envelope["return"]["addr"]);

  const std::string kPubOdd = "RunModule_ATOM:1459[pub has an odd number of hex digits !!]";
  const struct {
    const char* action;
    const char* member;  // "addrinfo" or "pubinfo"
    const char* algo;
    std::string pub;
  } cases[] = {
      {"GenAddr", "addrinfo", "ED25519", kEdShort},
      {"GenAddr", "addrinfo", "", kGShort},  // the same key with its leading 0: refused all the same
      {"GenAddr", "addrinfo", "", kG + "0"},
      {"GenPubEncode", "pubinfo", "ed25519", kEdShort},
      {"GenPubEncode", "pubinfo", "", kGShort},
  };
  for (const auto& c : cases) {
    Json::Value a;
    Json::Value& info = a[c.member];
    if (*c.algo != '\0') info["algo"] = c.algo;
    if (std::string(c.member) == "addrinfo") {
      info["addr_type"] = "account";
      info["pubs"][0]["pub"] = c.pub;
    } else {
      info["pub_type"] = "valcons";
      info["pub"] = c.pub;
    }
    ExpectRefused(Action(c.action, a), kPubOdd, std::string(c.action) + " " + c.pub);
  }
  // The consensus key of a new validator.
  ExpectRefused(GenTxWith("msgs.2.wallet.valconspub", kEdShort),
                "RunModule_ATOM:1459[valconspub has an odd number of hex digits !!]", "valconspub");
}

// Where each coin a message moves stands in BaseTx, the builder entry that
// names it, and, for a multi-send coin, its twin on the other side, which
// must carry the same amount for the two sides to balance.
struct CoinPlace {
  std::string path;   // the coin object
  std::string entry;  // "<function>:<line>[<name>"
  std::string chainTail;
  std::string twin = "";
};

std::vector<CoinPlace> CoinPlaces() {
  return {
      {"msgs.0.value.amount.0", "MakeMsgSend:428[value.amount[0]", BuilderChain("", "msgsend", 931)},
      {"msgs.1.value.inputs.0.coins.0", "MakeMsgMultiMsgSend:496[value.inputs[0].coins[0]",
       BuilderChain("", "msgmultisend", 999), "msgs.1.value.outputs.0.coins.0"},
      {"msgs.1.value.outputs.0.coins.0", "MakeMsgMultiMsgSend:532[value.outputs[0].coins[0]",
       BuilderChain("", "msgmultisend", 999), "msgs.1.value.inputs.0.coins.0"},
      {"msgs.2.value.value", "MakeMsgCreateValitator:587[value.value", BuilderChain("", "msgcreatevalidator", 939)},
      {"msgs.4.value.amount", "MakeMsgDelegate:711[value.amount", BuilderChain("", "msgdelegate", 955)},
      {"msgs.5.value.amount", "MakeMsgBeginRedelegate:756[value.amount", BuilderChain("", "msgbeginredelegate", 963)},
      {"msgs.6.value.amount", "MakeMsgUndelegate:802[value.amount", BuilderChain("", "msgundelegate", 971)},
  };
}

// Where each number of the sign document stands, its name in the refusal,
// the builder entry that refuses it and its size in bits (63: gas).
struct NumberPlace {
  std::string path;
  std::string entry;  // "<function>:<line>[<name>"
  std::string chainTail;
  int bits;
  bool emptyIsAbsent = false;  // an empty text is not signed at all
  // A number the chain takes positive only (a coin a message moves, a
  // minimum self-delegation); a multi-send coin has its twin on the other
  // side, given the same amount so that the two sides still balance, and a
  // new validator's minimum its own stake, which must reach it.
  bool isCoin = false;
  std::string twin = "";
};

std::vector<NumberPlace> NumberPlaces() {
  const std::string sigTail =
      "<=GenTxSignatures:1058[GetMSGSignature Error]<=GenTx2_ATOM:1228[GenTxSignatures Error !!]"
      "<=RunModule_ATOM:1447[GenTx Error]";
  const std::string feeTail = "<=RunModule_ATOM:1447[GenTx Error]";
  auto built = [](const std::string& type, int line) { return BuilderChain("", type, line); };
  // clang-format off
  std::vector<NumberPlace> places = {
      {"msgs.0.wallet.accnum", "GenerateATOMMSGSignature:289[wallet.accnum", sigTail, 64},
      {"msgs.0.wallet.seq", "GenerateATOMMSGSignature:289[wallet.seq", sigTail, 64},
      {"fee.gas", "GenTx2_ATOM:1204[fee.gas", feeTail, 63},
      {"fee.amount", "GenTx2_ATOM:1206[fee.amount", feeTail, 255, true},
      {"msgs.2.value.min_self_delegation", "MakeMsgCreateValitator:589[value.min_self_delegation",
       built("msgcreatevalidator", 939), 255, false, true, "msgs.2.value.value.amount"},
      {"msgs.3.value.min_self_delegation", "MakeMsgEditValidator:662[value.min_self_delegation",
       built("msgeditvalidator", 947), 255, false, true},
  };
  // clang-format on
  for (const CoinPlace& c : CoinPlaces()) {
    places.push_back({c.path + ".amount", c.entry + ".amount", c.chainTail, 255, false, true,
                      c.twin.empty() ? "" : c.twin + ".amount"});
  }
  return places;
}

// The largest number of a size of the sign document, and texts beyond it
// with the size each refusal names.
struct NumberSize {
  std::string max;
  std::vector<std::pair<std::string, std::string>> tooLarge;
};

NumberSize SizeOf(int bits) {
  if (bits == 63) return {kMax63, {{k2To63, "63"}, {kMax64, "63"}, {k2To64, "64"}}};
  if (bits == 64) return {kMax64, {{k2To64, "64"}}};
  return {kMax255, {{k2To255, "255"}, {kMax256, "255"}, {k2To256, "256"}}};
}

// The chain rebuilds the sign document from the numbers it decodes, in
// canonical form: a signature over any other text never verifies. Nor over
// a number it cannot hold: gas above 2^63 - 1, which the transaction's own
// check refuses, and amounts beyond 255 bits, which this chain generation
// does not decode. Beyond 2^64 and 2^256 the refusals keep their older
// words.
TEST_F(AtomStrictRequest, NumbersOfTheSignDocumentMustBeCanonical) {
  const char* const notCanonical[] = {" 5",  "5 ",  "0100", "00",   "+1",       "-1",
                                      "1.0", "1e3", "",     "0x10", "\xd9\xa5", "1,000"};
  for (const NumberPlace& p : NumberPlaces()) {
    for (const char* text : notCanonical) {
      if (p.emptyIsAbsent && *text == '\0') continue;
      ExpectRefused(GenTxWith(p.path, text), p.entry + " is not a canonical unsigned decimal !!]" + p.chainTail,
                    p.path + " = '" + text + "'");
    }
    const NumberSize size = SizeOf(p.bits);
    for (const auto& [text, bits] : size.tooLarge) {
      ExpectRefused(GenTxWith(p.path, text), p.entry + " does not fit " + bits + " bits !!]" + p.chainTail,
                    p.path + " = " + text);
    }
    // The smallest and the largest; a coin moved is at least 1.
    for (const std::string& fine : {std::string(p.isCoin ? "1" : "0"), size.max}) {
      std::vector<std::pair<std::string, std::string>> paths = {{p.path, fine}};
      if (!p.twin.empty()) paths.push_back({p.twin, fine});
      const Reply r = GenTxWithAll(paths);
      EXPECT_EQ(r.rc, 0) << p.path << " = " << fine << "\n" << reqt::Compact(r.envelope);
    }
  }
  // Only what is signed is read so: a fee amount without a denomination, and
  // the reward withdrawal's amount, are not in the sign document.
  Json::Value args;
  args["txinfo"] = BaseTx();
  args["txinfo"]["fee"]["amount"] = "0100";
  args["txinfo"]["fee"]["denom"] = "";
  args["txinfo"]["msgs"][7]["value"]["amount"]["amount"] = " 5";
  EXPECT_EQ(Action("GenTx", args).rc, 0);
}

// A validator's minimum self-delegation is above 0, and a new validator's
// own stake reaches it: the staking module refuses either message otherwise.
TEST_F(AtomStrictRequest, ValidatorsKeepAStakeOfTheirOwn) {
  const std::string create = "msgs.2.value.", edit = "msgs.3.value.";
  const std::string createTail = BuilderChain("", "msgcreatevalidator", 939);
  const struct {
    std::vector<std::pair<std::string, std::string>> paths;
    std::string refusal;  // empty: signed
  } cases[] = {
      {{{create + "min_self_delegation", "0"}},
       "MakeMsgCreateValitator:589[value.min_self_delegation is not positive !!]" + createTail},
      {{{edit + "min_self_delegation", "0"}},
       "MakeMsgEditValidator:662[value.min_self_delegation is not positive !!]" +
           BuilderChain("", "msgeditvalidator", 947)},
      {{{create + "value.amount", "5"}, {create + "min_self_delegation", "6"}},
       "MakeMsgCreateValitator:591[value.value.amount is below value.min_self_delegation !!]" + createTail},
      {{{create + "value.amount", "9"}, {create + "min_self_delegation", "10"}},
       "MakeMsgCreateValitator:591[value.value.amount is below value.min_self_delegation !!]" + createTail},
      {{{create + "value.amount", "6"}, {create + "min_self_delegation", "6"}}, ""},
      {{{create + "value.amount", "10"}, {create + "min_self_delegation", "9"}}, ""},
      {{{edit + "min_self_delegation", "1"}}, ""},
  };
  for (const auto& c : cases) ExpectSignedOrRefused(c.paths, c.refusal);
}

// Checks that the add-on takes (`takes`) exactly the texts that come back
// unchanged when @cosmjs/math (as `math`) reads them and `writeBack`, a
// JavaScript function, writes them as the chain does; a text it cannot
// read counts as changed. Returns how many came back unchanged.
int ExpectTakenAsWrittenBack(const std::string& writeBack, const std::vector<std::string>& texts,
                             const std::function<bool(const std::string&)>& takes) {
  const std::string oracle = "const math = require(\"@cosmjs/math\");\nconst writeBack = " + writeBack + R"js(;
for (const s of JSON.parse(require("fs").readFileSync(0, "utf8"))) {
  let same = false;
  try {
    same = writeBack(s) === s;
  } catch (e) {}
  console.log(same ? "same" : "other");
}
)js";
  Json::Value list(Json::arrayValue);
  for (const std::string& s : texts) list.append(s);
  std::istringstream verdicts(tvt::RunNode(oracle, reqt::Compact(list)));
  int same = 0;
  for (const std::string& s : texts) {
    std::string verdict;
    EXPECT_TRUE(std::getline(verdicts, verdict));
    same += verdict == "same";
    EXPECT_EQ(takes(s), verdict == "same") << "'" << s << "'";
  }
  return same;
}

// Where each commission rate of BaseTx stands, and the entry that refuses
// one not written as the chain writes a rate back (18 places).
struct RatePlace {
  std::string path;
  std::string entry;  // "<function>:<line>[<name>"
  std::string chainTail;
};

std::vector<RatePlace> RatePlaces() {
  const std::string create = BuilderChain("", "msgcreatevalidator", 939);
  return {
      {"msgs.2.value.commission.rate", "MakeMsgCreateValitator:572[value.commission.rate", create},
      {"msgs.2.value.commission.max_rate", "MakeMsgCreateValitator:572[value.commission.max_rate", create},
      {"msgs.2.value.commission.max_change_rate", "MakeMsgCreateValitator:572[value.commission.max_change_rate",
       create},
      {"msgs.3.value.commission_rate", "MakeMsgEditValidator:654[value.commission_rate",
       BuilderChain("", "msgeditvalidator", 947)},
  };
}

// The chain decodes a rate into a decimal of 18 places and writes it back
// with all 18 before it checks the signature: "0.1" comes back as
// "0.100000000000000000", so a signature over "0.1" never verifies; texts it
// cannot decode at all fare no better.
TEST_F(AtomStrictRequest, CommissionRatesAreWrittenAsTheChainWritesThem) {
  const char* const notWritten[] = {
      "0.1",
      "0.10",
      "1",
      "0.25",
      "0.050",
      "",
      "10%",
      ".1",
      "0.1000000000000000000",
      "0.10000000000000000",
      "00.100000000000000000",
      "+0.100000000000000000",
      "-0.100000000000000000",
      " 0.100000000000000000",
      "0.100000000000000000 ",
      "0,100000000000000000",
      "1e-1",
      "0x0.1",
      "\xd9\xa0.100000000000000000",
      "0.10000000000000000a",
      "1.",
      "0..100000000000000000",
  };
  for (const RatePlace& p : RatePlaces()) {
    for (const char* text : notWritten) {
      ExpectRefused(GenTxWith(p.path, text),
                    p.entry + " is not a decimal with 18 digits after the point !!]" + p.chainTail,
                    p.path + " = '" + text + "'");
    }
  }
  // @cosmjs/math's Decimal reads a rate as the chain does (18 places);
  // written back with all 18, only the texts the add-on takes come back
  // unchanged. Half the random texts end in a point and 18 places, to reach
  // the integer part's rule.
  tvt::TestRng rng(7210);
  const char* const pieces[] = {"0", "1", "5", "9", ".", "000000000", "123456789", "00000000000000000", " ", "-", "e"};
  std::vector<std::string> texts;
  for (int i = 0; i < 4000; ++i) {
    std::string s;
    for (uint32_t n = rng.Below(6); n > 0; --n) s += pieces[rng.Below(sizeof pieces / sizeof pieces[0])];
    if (rng.Below(2) == 0) s += "." + std::to_string(100000000000000000ull + rng.Next() % 900000000000000000ull);
    texts.push_back(s);
  }
  const int same = ExpectTakenAsWrittenBack(
      R"js((s) => {
  const atomics = math.Decimal.fromUserInput(s, 18).atomics.padStart(19, "0");
  return atomics.slice(0, -18) + "." + atomics.slice(-18);
})js",
      texts, [](const std::string& s) { return AtomRateProblem("rate", s).empty(); });
  EXPECT_GT(same, 200);
  EXPECT_LT(same, 3800);
}

// The staking module refuses a new validator whose maximum rate is above 1,
// or whose rate or largest daily change is above the maximum, and an edit
// to a rate above 1, whatever the chain's state. Equal is fine.
TEST_F(AtomStrictRequest, CommissionRatesInTheStakingModulesOrder) {
  const std::string create = "msgs.2.value.commission.", edit = "msgs.3.value.";
  const std::string createTail = BuilderChain("", "msgcreatevalidator", 939);
  const std::string editTail = BuilderChain("", "msgeditvalidator", 947);
  const std::string one = "1.000000000000000000", zero = "0.000000000000000000";
  const std::string above1 = "1.000000000000000001", tenth = "0.100000000000000000";
  const std::string order = "MakeMsgCreateValitator:574[value.commission.";
  const struct {
    std::vector<std::pair<std::string, std::string>> paths;
    std::string refusal;  // empty: signed
  } cases[] = {
      {{{create + "max_rate", above1}}, order + "max_rate is above 1 !!]" + createTail},
      {{{create + "max_rate", "2.000000000000000000"}, {create + "rate", "1.500000000000000000"}},
       order + "max_rate is above 1 !!]" + createTail},
      {{{create + "rate", "0.200000000000000001"}}, order + "rate is above value.commission.max_rate !!]" + createTail},
      {{{create + "max_change_rate", "0.300000000000000000"}},
       order + "max_change_rate is above value.commission.max_rate !!]" + createTail},
      // The maximum is looked at first, then the rate.
      {{{create + "rate", "0.900000000000000000"}, {create + "max_change_rate", "0.900000000000000000"}},
       order + "rate is above value.commission.max_rate !!]" + createTail},
      {{{edit + "commission_rate", above1}},
       "MakeMsgEditValidator:656[value.commission_rate is above 1 !!]" + editTail},
      {{{edit + "commission_rate", "10.000000000000000000"}},
       "MakeMsgEditValidator:656[value.commission_rate is above 1 !!]" + editTail},
      // Signed: the ends of each range.
      {{{create + "max_rate", one}, {create + "rate", one}, {create + "max_change_rate", one}}, ""},
      {{{create + "max_rate", zero}, {create + "rate", zero}, {create + "max_change_rate", zero}}, ""},
      {{{create + "rate", "0.200000000000000000"}, {create + "max_change_rate", "0.200000000000000000"}}, ""},
      {{{edit + "commission_rate", one}}, ""},
      {{{edit + "commission_rate", zero}}, ""},
      {{{edit + "commission_rate", tenth}}, ""},
  };
  for (const auto& c : cases) ExpectSignedOrRefused(c.paths, c.refusal);
}

// A validator's description: the staking module refuses one whose five
// members are all empty, and keeps no member beyond its length (moniker 70,
// identity 3000, website 140, security_contact 140, details 280 bytes of
// UTF-8): such a transaction is included in a block and fails, its fee paid.
TEST_F(AtomStrictRequest, DescriptionsTheStakingModuleKeeps) {
  const struct {
    const char* builder;
    std::string path;  // the description
    std::string entry;
    std::string chainTail;
  } places[] = {
      {"create", "msgs.2.value.description.", "MakeMsgCreateValitator:580[value.description",
       BuilderChain("", "msgcreatevalidator", 939)},
      {"edit", "msgs.3.value.description.", "MakeMsgEditValidator:664[value.description",
       BuilderChain("", "msgeditvalidator", 947)},
  };
  const std::pair<const char*, size_t> limits[] = {
      {"moniker", 70}, {"identity", 3000}, {"website", 140}, {"security_contact", 140}, {"details", 280}};
  const char* const members[] = {"details", "identity", "moniker", "security_contact", "website"};
  for (const auto& p : places) {
    std::vector<std::pair<std::string, std::string>> empty;
    for (const char* m : members) empty.push_back({p.path + m, ""});
    ExpectRefused(GenTxWithAll(empty), p.entry + " is empty !!]" + p.chainTail, std::string(p.builder) + " empty");
    for (const auto& [member, most] : limits) {
      // Counted in bytes: two-byte letters reach the limit at half as many
      // characters, and one more byte is too many.
      const std::string atLimit = std::string(most % 2, 'a') + [&] {
        std::string s;
        for (size_t i = 0; i < most / 2; ++i) s += "\xc3\xa9";
        return s;
      }();
      ASSERT_EQ(atLimit.size(), most);
      EXPECT_EQ(GenTxWith(p.path + member, atLimit).rc, 0) << p.builder << " " << member << " at its limit";
      EXPECT_EQ(GenTxWith(p.path + member, std::string(most, 'w')).rc, 0) << p.builder << " " << member;
      for (const std::string& over : {atLimit + "w", std::string(most + 1, 'w'), "\xc3\xa9" + atLimit.substr(1)}) {
        ExpectRefused(GenTxWith(p.path + member, over),
                      p.entry + "." + member + " is longer than " + std::to_string(most) + " bytes !!]" + p.chainTail,
                      std::string(p.builder) + " " + member + " of " + std::to_string(over.size()) + " bytes");
      }
    }
    // One member is enough, whichever it is.
    for (const char* keep : members) {
      std::vector<std::pair<std::string, std::string>> paths;
      for (const char* m : members) paths.push_back({p.path + m, m == keep ? "x" : ""});
      EXPECT_EQ(GenTxWithAll(paths).rc, 0) << p.builder << " only " << keep;
    }
  }
}

// A redelegation from a validator to itself is refused by the staking
// module (it moves nothing and would only cost the fee).
TEST_F(AtomStrictRequest, NoRedelegationToTheValidatorItLeaves) {
  const std::string tail = BuilderChain("", "msgbeginredelegate", 963);
  for (const std::string& val : {kVal, kVal20}) {
    ExpectRefused(
        GenTxWithAll({{"msgs.5.value.validator_dst_address", val}, {"msgs.5.value.validator_src_address", val}}),
        "MakeMsgBeginRedelegate:760[value.validator_src_address is value.validator_dst_address, the same validator "
        "!!]" +
            tail,
        val);
  }
  // From kVal20 to kVal (BaseTx) and back again are signed.
  EXPECT_EQ(
      GenTxWithAll({{"msgs.5.value.validator_dst_address", kVal20}, {"msgs.5.value.validator_src_address", kVal}}).rc,
      0);
}

// The chain's own reading of the numbers: account numbers and sequences
// are decoded as 64-bit integers and written back. @cosmjs's Uint64 does
// the same, and throws or gives another text for every text the add-on
// refuses.
TEST_F(AtomStrictRequest, CanonicalNumbersAreWhatTheChainWritesBack) {
  tvt::TestRng rng(42102);
  const char* const pieces[] = {"0",
                                "1",
                                "9",
                                "5",
                                " ",
                                "+",
                                "-",
                                ".",
                                "e",
                                "x",
                                "18446744073709551615",
                                "18446744073709551616",
                                "99999999999999999999",
                                "\xd9\xa5"};
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    for (uint32_t n = rng.Below(5); n > 0; --n) s += pieces[rng.Below(sizeof pieces / sizeof pieces[0])];
    texts.push_back(s);
  }
  const int same = ExpectTakenAsWrittenBack(
      "(s) => math.Uint64.fromString(s).toString()", texts,
      [](const std::string& s) { return AtomNumberProblem("accnum", s, AtomNumber::k64Bits).empty(); });
  EXPECT_GT(same, 150);
  EXPECT_LT(same, 2850);
}

// SHA-256 of a text, in hex: a signed transaction pinned compactly.
std::string Sha256Hex(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return tvt::Hex(digest, sizeof digest);
}

// The chain moves positive amounts of coins whose denomination is a letter,
// then 2 to 127 letters, digits, "/", ":", ".", "_" or "-"; it refuses a
// message with any other coin, so none is signed. Every coin a message moves
// is refused by name when its amount is 0 or its denomination breaks the
// rule; the withdrawal's amount, which is not signed, is not read.
TEST_F(AtomStrictRequest, CoinsAMessageMovesMustBeOnesTheChainAccepts) {
  const char* const notDenominations[] = {
      "",       " ",      "u atom", "1atom",  "ua",    " uatom",  "uatom ",       "uatom\n",     "-uatom",
      "/uatom", ".uatom", "u+atom", "u,atom", "u@tom", "u\\atom", "u\xc3\xa9tom", "\xd0\xb0tom", "ibc\\27394FB0"};
  const std::string tooLong = "u" + std::string(128, 'a');  // 129 characters
  for (const CoinPlace& p : CoinPlaces()) {
    ExpectRefused(GenTxWith(p.path + ".amount", "0"), p.entry + ".amount is not positive !!]" + p.chainTail,
                  p.path + " amount 0");
    std::vector<std::string> bad(std::begin(notDenominations), std::end(notDenominations));
    bad.push_back(tooLong);
    // Each coin is looked at before the two sides of a multi-send are
    // compared.
    for (const std::string& denom : bad) {
      ExpectRefused(GenTxWith(p.path + ".denom", denom), p.entry + ".denom is not a denomination !!]" + p.chainTail,
                    p.path + " denom '" + denom + "'");
    }
    // The amount is looked at first.
    ExpectRefused(GenTxWithAll({{p.path + ".amount", "0"}, {p.path + ".denom", ""}}),
                  p.entry + ".amount is not positive !!]" + p.chainTail, p.path + " both");
  }
  // The fee is another matter, and so is the withdrawal's amount, which is
  // not in the sign document.
  EXPECT_EQ(GenTxWithAll({{"msgs.7.value.amount.amount", "0"}, {"msgs.7.value.amount.denom", ""}}).rc, 0);

  // Denominations at the edges of the rule, in every coin of BaseTx at once:
  // signed as before the rule, byte for byte.
  const std::string hex = "27394fb092d2eccd56123c74f36e4c1f926001ceada9ca97ea622b25f41e5eb2";
  const struct {
    std::string denom;
    const char* txSha256;
  } accepted[] = {
      {"uatom", "be9dc6d144e368d2f00b75ebb65a8f0498aa8cc28e06c918724d90f2c474e455"},
      {"ibc/" + hex, "d5aeb1c8582c4e3ad1302677608f63bd54e9b6208492ae2a1ff3d8578bc86ce6"},
      {"ibc/" + Upper(hex), "dd922ca8cf3b533c6647ededf45d6db9b428c05f9738b3fbfb14a388224409d5"},
      {"a:b.c_d-e/f", "c08b4e1b8252d7825567538a8956b3feef0afa5f5d3ef5ac28bb35968c0800a6"},
      {"Z/9", "3a73827e71f4aab8c607a7308f43ad157fe5adb8d8b37371a0924c7c9d62d5be"},  // 3 characters
      {"u" + std::string(126, '1') + "-", "569121268e782f67b7102e1f1e7af90816952bf437db43893f65969dca2e05e8"},  // 128
      {"UATOM", "aa5b5f17dd5149f51b8498e686106c83829fa5a1d2c4870e9ab94296b9da6e0b"},
  };
  for (const auto& a : accepted) {
    ASSERT_TRUE(a.denom.size() >= 3 && a.denom.size() <= 128);
    std::vector<std::pair<std::string, std::string>> paths;
    for (const CoinPlace& p : CoinPlaces()) paths.push_back({p.path + ".denom", a.denom});
    const Reply r = GenTxWithAll(paths);
    ASSERT_EQ(r.rc, 0) << a.denom << "\n" << reqt::Compact(r.envelope);
    const std::string tx = r.ret["tx"].asString();
    EXPECT_NE(tx.find("'denom':'" + a.denom + "'"), std::string::npos) << a.denom;
    EXPECT_EQ(Sha256Hex(tx), a.txSha256) << a.denom;
  }
}

// One multi-send from kPri's account and key 2's, to kTo and kAcc20 in turn.
struct SentCoin {
  std::string amount, denom;
};

Reply MultiSend(const std::vector<SentCoin>& inputs, const std::vector<SentCoin>& outputs) {
  const std::string pri2 = "0x" + std::string(63, '0') + "2";
  Json::Value txinfo = tvt::ParseJson(R"({"chainid":"cosmoshub-4","memo":"m","fee":{"gas":"200000"},"msgs":[)"
                                      R"({"type":"msgmultisend","value":{"inputs":[],"outputs":[]}}]})");
  Json::Value& value = txinfo["msgs"][0]["value"];
  for (size_t k = 0; k < inputs.size(); ++k) {
    Json::Value in;
    in["coins"][0]["amount"] = inputs[k].amount;
    in["coins"][0]["denom"] = inputs[k].denom;
    in["wallet"]["pri"] = k % 2 == 0 ? kPri : pri2;
    in["wallet"]["seq"] = "7";
    in["wallet"]["accnum"] = "42";
    value["inputs"].append(in);
  }
  for (size_t k = 0; k < outputs.size(); ++k) {
    Json::Value out;
    out["address"] = k % 2 == 0 ? kTo : kAcc20;
    out["coins"][0]["amount"] = outputs[k].amount;
    out["coins"][0]["denom"] = outputs[k].denom;
    value["outputs"].append(out);
  }
  Json::Value args;
  args["txinfo"] = txinfo;
  return Action("GenTx", args);
}

// The bank moves coins, it neither makes nor burns them: a multi-send whose
// outputs do not add up to its inputs, denomination by denomination, is
// refused, and so is one whose inputs or outputs add up beyond 2^255 - 1,
// which the chain cannot hold (it gives up on the transaction). Sums are
// exact at any size.
TEST_F(AtomStrictRequest, MultiSendOutputsMustAddUpToItsInputs) {
  const std::string chain = BuilderChain("", "msgmultisend", 999);
  const std::string mismatch = "MakeMsgMultiMsgSend:536[value.outputs coins do not sum to value.inputs coins(";
  const std::string ibc = "ibc/27394FB092D2ECCD56123C74F36E4C1F926001CEADA9CA97EA622B25F41E5EB2";
  const std::string maxLess1 = kMax255.substr(0, kMax255.size() - 1) + "6";
  const std::string half = "28948022309329048855892746252171976963317496166410141009864396001978282409984";  // 2^254
  const std::string halfLess1 = half.substr(0, half.size() - 1) + "3";
  // clang-format off
  const struct {
    const char* what;
    std::vector<SentCoin> inputs, outputs;
    std::string refusal;   // empty: signed,
    const char* txSha256;  // as before the rule
  } cases[] = {
      {"5 in, 9 out", {{"5", "uatom"}}, {{"9", "uatom"}}, mismatch + "uatom) !!]", nullptr},
      {"9 in, 5 out", {{"9", "uatom"}}, {{"5", "uatom"}}, mismatch + "uatom) !!]", nullptr},
      {"one short over several", {{"4", "uatom"}, {"5", "uatom"}}, {{"3", "uatom"}, {"5", "uatom"}},
       mismatch + "uatom) !!]", nullptr},
      {"another denomination out", {{"5", "uatom"}}, {{"5", "stake"}}, mismatch + "stake) !!]", nullptr},
      {"a denomination in only", {{"5", "uatom"}, {"5", "stake"}}, {{"5", "uatom"}}, mismatch + "stake) !!]", nullptr},
      {"a denomination out only", {{"5", "uatom"}}, {{"5", "uatom"}, {"1", ibc}}, mismatch + ibc + ") !!]", nullptr},
      {"case counts", {{"5", "uatom"}}, {{"5", "UATOM"}}, mismatch + "UATOM) !!]", nullptr},
      {"two denominations crossed", {{"5", "uatom"}, {"7", "stake"}}, {{"7", "uatom"}, {"5", "stake"}},
       mismatch + "stake) !!]", nullptr},
      {"off by one past a carry", {{"99999999999999999999", "uatom"}, {"1", "uatom"}},
       {{"100000000000000000001", "uatom"}}, mismatch + "uatom) !!]", nullptr},
      {"inputs beyond 255 bits", {{kMax255, "uatom"}, {"1", "uatom"}}, {{kMax255, "uatom"}, {"1", "uatom"}},
       "MakeMsgMultiMsgSend:536[sum of value.inputs coins(uatom) does not fit 255 bits !!]", nullptr},
      {"outputs beyond 255 bits", {{kMax255, "uatom"}}, {{kMax255, "uatom"}, {"1", "uatom"}},
       "MakeMsgMultiMsgSend:536[sum of value.outputs coins(uatom) does not fit 255 bits !!]", nullptr},
      {"inputs beyond 256 bits", {{kMax255, "uatom"}, {kMax255, "uatom"}, {"2", "uatom"}}, {{"1", "uatom"}},
       "MakeMsgMultiMsgSend:536[sum of value.inputs coins(uatom) does not fit 256 bits !!]", nullptr},
      // Signed, as before.
      {"one to one", {{"5", "uatom"}}, {{"5", "uatom"}}, "",
       "8baa59fa7fa94c13753479fd9e3312793c7905ecec15f355bef568e2e216b692"},
      {"several, two denominations",
       {{"3", "uatom"}, {"4", ibc}, {"4", "uatom"}, {"6", ibc}},
       {{"10", ibc}, {"2", "uatom"}, {"5", "uatom"}},
       "",
       "4fed3f7e4a5665e558d345f7110fdded3161c5cc0725913369e790e4b31f49c1"},
      {"past a carry", {{"99999999999999999999", "uatom"}, {"1", "uatom"}}, {{"100000000000000000000", "uatom"}}, "",
       "98176dcbd07ee24bac33499426061c5112e1320172215d2644353cb300aff5f3"},
      {"up to 2^255 - 1 exactly", {{half, "uatom"}, {halfLess1, "uatom"}, {"7", "stake"}},
       {{"1", "uatom"}, {"7", "stake"}, {maxLess1, "uatom"}}, "",
       "8de761fc9b09aa87cacd3385052109fbfb7756ba00d57427517e34b46f4fc86e"},
      {"2^255 - 1 each way", {{kMax255, "uatom"}, {kMax255, ibc}}, {{kMax255, ibc}, {kMax255, "uatom"}}, "",
       "a9207f43cd8c64e01c0f978b98dde1928157728dab78c51413468b03836d6cd4"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const Reply r = MultiSend(c.inputs, c.outputs);
    if (!c.refusal.empty()) {
      ExpectRefused(r, c.refusal + chain, c.what);
      continue;
    }
    ASSERT_EQ(r.rc, 0) << c.what << "\n" << reqt::Compact(r.envelope);
    EXPECT_EQ(Sha256Hex(r.ret["tx"].asString()), c.txSha256) << c.what;
  }
}

// Where each destination of BaseTx stands, and the refusal that names it;
// for a redelegation, the other validator's place, which is given a third
// validator so that the two never name the same one.
struct DestinationPlace {
  std::string path;
  std::string entry;  // "<function>:<line>[<name> is not a <prefix> address ("
  std::string chainTail;
  std::string partner = "";
};

const std::string kValOther = "cosmosvaloper1pg9scrgwpugpzysnzs23v9ccrydpk8qal7qeng";

// GenTx of BaseTx with the destination at `p` set to `text`.
Reply GenTxAt(const DestinationPlace& p, const std::string& text) {
  if (p.partner.empty()) return GenTxWith(p.path, text);
  return GenTxWithAll({{p.path, text}, {p.partner, kValOther}});
}

std::vector<DestinationPlace> DestinationPlaces() {
  return {
      {"msgs.0.value.to_address", "MakeMsgSend:430[value.to_address is not a cosmos1 address (",
       BuilderChain("", "msgsend", 931)},
      {"msgs.1.value.outputs.0.address", "MakeMsgMultiMsgSend:534[value.outputs[0].address is not a cosmos1 address (",
       BuilderChain("", "msgmultisend", 999)},
      {"msgs.4.value.validator_address",
       "MakeMsgDelegate:713[value.validator_address is not a cosmosvaloper1 address (",
       BuilderChain("", "msgdelegate", 955)},
      {"msgs.5.value.validator_dst_address",
       "MakeMsgBeginRedelegate:758[value.validator_dst_address is not a cosmosvaloper1 address (",
       BuilderChain("", "msgbeginredelegate", 963), "msgs.5.value.validator_src_address"},
      {"msgs.5.value.validator_src_address",
       "MakeMsgBeginRedelegate:758[value.validator_src_address is not a cosmosvaloper1 address (",
       BuilderChain("", "msgbeginredelegate", 963), "msgs.5.value.validator_dst_address"},
      {"msgs.6.value.validator_address",
       "MakeMsgUndelegate:804[value.validator_address is not a cosmosvaloper1 address (",
       BuilderChain("", "msgundelegate", 971)},
      {"msgs.7.value.validator_address",
       "MakeMsgWithdrawDelegationReward:858[value.validator_address is not a cosmosvaloper1 address (",
       BuilderChain("", "msgwithdrawdelegationreward", 979)},
  };
}

// An address must be bech32 and what the chain decodes back to the text
// written: a broken checksum, the typo that bech32's checksum lets through,
// another prefix, case, padding and length are refused.
TEST_F(AtomStrictRequest, AddressesThatReadAsAnotherAccountAreRefused) {
  for (const DestinationPlace& p : DestinationPlaces()) {
    const bool validator = p.entry.find("cosmosvaloper1") != std::string::npos;
    const std::string right = validator ? kVal : kTo;
    const std::string typo = validator ? kValTypo : kToTypo;
    const std::string mixed = right.substr(0, right.size() - 3) + Upper(right.substr(right.size() - 3));
    const std::string data = right.substr(right.find('1') + 1);
    const struct {
      std::string text;
      const char* why;
    } bad[] = {
        {typo, "not 20 or 32 bytes"},
        {mixed, "not lower case"},
        {Upper(right), "not lower case"},
        {validator ? kAcc20 : kVal20, "another prefix"},
        {kPad5, validator ? "another prefix" : "bad padding"},
        {kPadSet, validator ? "another prefix" : "bad padding"},
        {kAcc21, validator ? "another prefix" : "not 20 or 32 bytes"},
        // Texts whose checksum fails name no account: a changed character,
        // another prefix before the same data, no data, no text.
        {right.substr(0, right.size() - 1) + "q", "not bech32"},
        {"osmo1" + data, "not bech32"},
        {"cosmos1to", "not bech32"},
        {"", "not bech32"},
        {Upper(right.substr(0, right.size() - 1)) + "Q", "not bech32"},
    };
    for (const auto& b : bad) {
      ExpectRefused(GenTxAt(p, b.text), p.entry + b.why + ") !!]" + p.chainTail, p.path + " = " + b.text);
    }
    // The address itself is signed, and so is a 32-byte account.
    EXPECT_EQ(GenTxAt(p, right).rc, 0) << p.path << " " << right;
    if (!validator) {
      EXPECT_EQ(GenTxAt(p, kAcc32).rc, 0) << p.path;
    }
  }
}

// A payee with one character left out or changed is refused, never signed:
// for a valid address of each destination (one ending in "qp", where
// bech32's checksum misses the "q" left out, and for accounts a 32-byte
// one), every text with one character left out, and four with it changed
// to another letter or digit, per position.
TEST_F(AtomStrictRequest, AddressesWithOneCharacterDroppedOrChangedAreRefused) {
  const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (const DestinationPlace& p : DestinationPlaces()) {
    const bool validator = p.entry.find("cosmosvaloper1") != std::string::npos;
    const std::vector<std::string> addresses =
        validator ? std::vector<std::string>{kVal, kVal20} : std::vector<std::string>{kTo, kAcc32};
    for (const std::string& right : addresses) {
      const Reply ok = GenTxAt(p, right);
      ASSERT_EQ(ok.rc, 0) << p.path << " " << right << "\n" << reqt::Compact(ok.envelope);
      EXPECT_NE(ok.ret["tx"].asString().find("'" + right + "'"), std::string::npos) << p.path;
      // The one typo whose checksum holds decodes to 19 bytes.
      const std::string qDropped = right.substr(0, right.size() - 2) + "p";
      const bool endsInQp = right.compare(right.size() - 2, 2, "qp") == 0;
      std::vector<std::string> typos;
      for (size_t i = 0; i < right.size(); ++i) {
        typos.push_back(right.substr(0, i) + right.substr(i + 1));
        const size_t from = kAlphabet.find(right[i]);
        ASSERT_NE(from, std::string::npos);
        for (size_t k = 0; k < 4; ++k) {
          std::string t = right;
          t[i] = kAlphabet[(from + 1 + (i + 9 * k) % 35) % 36];
          typos.push_back(t);
        }
      }
      for (const std::string& t : typos) {
        const char* why = endsInQp && t == qDropped ? "not 20 or 32 bytes" : "not bech32";
        ExpectRefused(GenTxAt(p, t), p.entry + why + ") !!]" + p.chainTail, p.path + " = " + t);
      }
    }
  }
}

// The rule against the decoder a chain client uses (@cosmjs/encoding's
// fromBech32: BIP 173 with strict padding, either case but not mixed): on
// mutations of addresses of many lengths (a character left out, put in,
// changed, or its case turned; the whole text upper-cased), a text passes
// exactly when the decoder gives back the bytes of a 20- or 32-byte account
// with the prefix, as written; it is refused as "not bech32" exactly when
// @scure/base finds no bech32 text in it, in either case.
TEST_F(AtomStrictRequest, AddressRuleAgreesWithCosmjs) {
  constexpr char kOracle[] = R"js(
const { bech32 } = require("@scure/base");
const { fromBech32 } = require("@cosmjs/encoding");
const lines = require("fs").readFileSync(0, "utf8").split("\n").filter((l) => l.length > 0);
for (const line of lines) {
  const { mode, prefix, text, data } = JSON.parse(line);
  if (mode === "encode") {
    console.log(bech32.encode(prefix, data, false));
    continue;
  }
  let isBech32 = true;
  try { bech32.decode(text.toLowerCase(), false); } catch (e) { isBech32 = false; }
  let verdict = isBech32 ? "refuse" : "not bech32";
  try {
    const d = fromBech32(text, 10000);
    if (text === text.toLowerCase() && d.prefix === prefix && (d.data.length === 20 || d.data.length === 32))
      verdict = "pass";
  } catch (e) {}
  console.log(verdict);
}
)js";
  tvt::TestRng rng(42173);
  const char* const kSet = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
  // Addresses of 5-bit data of many lengths, encoded by the oracle.
  std::ostringstream enc;
  std::vector<std::string> prefixes;
  for (int i = 0; i < 300; ++i) {
    const std::string prefix = rng.Below(2) ? "cosmos" : "cosmosvaloper";
    const uint32_t words = rng.Below(4) == 0 ? 28 + rng.Below(30) : (rng.Below(2) ? 32 : 52);
    Json::Value line;
    line["mode"] = "encode";
    line["prefix"] = prefix;
    line["data"] = Json::Value(Json::arrayValue);
    for (uint32_t w = 0; w < words; ++w) line["data"].append(rng.Below(32));
    enc << reqt::Compact(line) << "\n";
    prefixes.push_back(prefix);
  }
  std::istringstream encoded(tvt::RunNode(kOracle, enc.str()));
  std::vector<std::pair<std::string, std::string>> cases;  // (prefix wanted, text)
  for (const std::string& prefix : prefixes) {
    std::string address;
    ASSERT_TRUE(std::getline(encoded, address));
    const std::string want = rng.Below(5) == 0 ? (prefix == "cosmos" ? "cosmosvaloper" : "cosmos") : prefix;
    cases.push_back({want, address});
    for (int m = 0; m < 8; ++m) {
      std::string t = address;
      const size_t at = rng.Below(static_cast<uint32_t>(t.size()));
      switch (rng.Below(5)) {
        case 0: t.erase(at, 1); break;
        case 1: t.insert(at, 1, kSet[rng.Below(32)]); break;
        case 2: t[at] = kSet[rng.Below(32)]; break;
        case 3: t[at] = static_cast<char>(t[at] >= 'a' && t[at] <= 'z' ? t[at] - 32 : t[at]); break;
        default: t = Upper(t); break;
      }
      cases.push_back({want, t});
    }
    // The typo bech32 lets through: a "q" before a final "p" left out or
    // put in.
    if (address.size() > 2 && address.back() == 'p') {
      std::string t = address;
      if (t[t.size() - 2] == 'q')
        t.erase(t.size() - 2, 1);
      else
        t.insert(t.size() - 1, "q");
      cases.push_back({want, t});
    }
  }
  std::ostringstream check;
  for (const auto& [prefix, text] : cases) {
    Json::Value line;
    line["mode"] = "check";
    line["prefix"] = prefix;
    line["text"] = text;
    check << reqt::Compact(line) << "\n";
  }
  std::istringstream verdicts(tvt::RunNode(kOracle, check.str()));
  int refused = 0, notBech32 = 0, passed = 0;
  for (const auto& [prefix, text] : cases) {
    std::string verdict;
    ASSERT_TRUE(std::getline(verdicts, verdict));
    const std::string why = AtomDestinationProblem("to", text, prefix + "1");
    EXPECT_EQ(why.empty(), verdict == "pass") << prefix << " " << text << ": " << why;
    EXPECT_EQ(why == "to is not a " + prefix + "1 address (not bech32) !!", verdict == "not bech32")
        << prefix << " " << text << ": " << why;
    refused += verdict == "refuse";
    notBech32 += verdict == "not bech32";
    passed += verdict == "pass";
  }
  EXPECT_GT(refused, 500);
  EXPECT_GT(notBech32, 500);
  EXPECT_GT(passed, 100);
}

}  // namespace
