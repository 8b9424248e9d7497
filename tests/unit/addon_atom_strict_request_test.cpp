// What the Cosmos add-on refuses rather than sign: a key with a hex digit
// left out, a number of the sign document that the chain would write back
// in another form, and an address that is no bech32 text or that a chain
// decodes as another account.
// Through RunModule after "AddModule"; the address and number rules also
// against @cosmjs (its bech32 decoder and its Uint64).
#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>
#include <string>
#include <vector>

#include "addon_common_runmodule_testing.h"
#include "addon_requests_testing.h"
#include "atom/address.h"
#include "atom/message.h"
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
  return tvt::ParseJson(
      R"({"chainid":"cosmoshub-4","memo":"m","fee":{"gas":"200000","amount":"500","denom":"uatom"},"msgs":[)"
      R"({"type":"msgsend","wallet":)" + w + R"(,"value":{"amount":[)" + coin + R"(],"to_address":")" + kTo + R"("}},)"
      R"({"type":"msgmultisend","value":{"inputs":[{"coins":[)" + coin + R"(],"wallet":)" + w +
      R"(}],"outputs":[{"address":")" + kAcc20 + R"(","coins":[)" + coin + R"(]}]}},)"
      R"({"type":"msgcreatevalidator","wallet":{"pri":")" + kPri + R"(","seq":"7","accnum":"42","valconspub":")" + kEd +
      R"("},"value":{"commission":{"max_change_rate":"0.01","max_rate":"0.2","rate":"0.1"},"description":)" + desc +
      R"(,"min_self_delegation":"1","value":)" + coin + R"(}},)"
      R"({"type":"msgeditvalidator","wallet":)" + w + R"(,"value":{"commission_rate":"0.1","description":)" + desc +
      R"(,"min_self_delegation":"2"}},)"
      R"({"type":"msgdelegate","wallet":)" + w + R"(,"value":{"amount":)" + coin + R"(,"validator_address":")" + kVal +
      R"("}},)"
      R"({"type":"msgbeginredelegate","wallet":)" + w + R"(,"value":{"amount":)" + coin +
      R"(,"validator_dst_address":")" + kVal + R"(","validator_src_address":")" + kVal20 + R"("}},)"
      R"({"type":"msgundelegate","wallet":)" + w + R"(,"value":{"amount":)" + coin + R"(,"validator_address":")" + kVal +
      R"("}},)"
      R"({"type":"msgwithdrawdelegationreward","wallet":)" + w + R"(,"value":{"amount":)" + coin +
      R"(,"validator_address":")" + kVal + R"("}}]})");
}

// GenTx of BaseTx with the member at `path` (under "txinfo") set to `value`.
Reply GenTxWith(const std::string& path, const std::string& value) {
  Json::Value args;
  args["txinfo"] = BaseTx();
  if (!path.empty()) reqt::At(args["txinfo"], path) = value;
  return Action("GenTx", args);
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

// Where each number of the sign document stands, its name in the refusal,
// the builder entry that refuses it and its size.
struct NumberPlace {
  std::string path;
  std::string entry;  // "<function>:<line>[<name>"
  std::string chainTail;
  bool is64;
  bool emptyIsAbsent = false;  // an empty text is not signed at all
};

std::vector<NumberPlace> NumberPlaces() {
  const std::string sigTail =
      "<=GenTxSignatures:1058[GetMSGSignature Error]<=GenTx2_ATOM:1228[GenTxSignatures Error !!]"
      "<=RunModule_ATOM:1447[GenTx Error]";
  const std::string feeTail = "<=RunModule_ATOM:1447[GenTx Error]";
  auto built = [](const std::string& type, int line) {
    return BuilderChain("", type, line);
  };
  return {
      {"msgs.0.wallet.accnum", "GenerateATOMMSGSignature:289[wallet.accnum", sigTail, true},
      {"msgs.0.wallet.seq", "GenerateATOMMSGSignature:289[wallet.seq", sigTail, true},
      {"fee.gas", "GenTx2_ATOM:1204[fee.gas", feeTail, true},
      {"fee.amount", "GenTx2_ATOM:1206[fee.amount", feeTail, false, true},
      {"msgs.0.value.amount.0.amount", "MakeMsgSend:428[value.amount[0].amount", built("msgsend", 931), false},
      {"msgs.1.value.inputs.0.coins.0.amount", "MakeMsgMultiMsgSend:496[value.inputs[0].coins[0].amount",
       built("msgmultisend", 999), false},
      {"msgs.1.value.outputs.0.coins.0.amount", "MakeMsgMultiMsgSend:532[value.outputs[0].coins[0].amount",
       built("msgmultisend", 999), false},
      {"msgs.2.value.value.amount", "MakeMsgCreateValitator:587[value.value.amount", built("msgcreatevalidator", 939),
       false},
      {"msgs.2.value.min_self_delegation", "MakeMsgCreateValitator:589[value.min_self_delegation",
       built("msgcreatevalidator", 939), false},
      {"msgs.3.value.min_self_delegation", "MakeMsgEditValidator:662[value.min_self_delegation",
       built("msgeditvalidator", 947), false},
      {"msgs.4.value.amount.amount", "MakeMsgDelegate:711[value.amount.amount", built("msgdelegate", 955), false},
      {"msgs.5.value.amount.amount", "MakeMsgBeginRedelegate:756[value.amount.amount", built("msgbeginredelegate", 963),
       false},
      {"msgs.6.value.amount.amount", "MakeMsgUndelegate:802[value.amount.amount", built("msgundelegate", 971), false},
  };
}

// The chain rebuilds the sign document from the numbers it decodes, in
// canonical form: a signature over any other text never verifies.
TEST_F(AtomStrictRequest, NumbersOfTheSignDocumentMustBeCanonical) {
  const char* const notCanonical[] = {" 5", "5 ", "0100", "00", "+1", "-1", "1.0", "1e3", "", "0x10", "\xd9\xa5",
                                      "1,000"};
  const std::string max64 = "18446744073709551615";
  const std::string max256 =
      "115792089237316195423570985008687907853269984665640564039457584007913129639935";
  for (const NumberPlace& p : NumberPlaces()) {
    for (const char* text : notCanonical) {
      if (p.emptyIsAbsent && *text == '\0') continue;
      ExpectRefused(GenTxWith(p.path, text), p.entry + " is not a canonical unsigned decimal !!]" + p.chainTail,
                    p.path + " = '" + text + "'");
    }
    const std::string tooLarge = p.is64 ? "18446744073709551616" : max256.substr(0, max256.size() - 1) + "6";
    ExpectRefused(GenTxWith(p.path, tooLarge),
                  p.entry + (p.is64 ? " does not fit 64 bits !!]" : " does not fit 256 bits !!]") + p.chainTail,
                  p.path + " too large");
    for (const std::string& fine : {std::string("0"), p.is64 ? max64 : max256}) {
      const Reply r = GenTxWith(p.path, fine);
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

// The chain's own reading of the numbers: account numbers and sequences
// are decoded as 64-bit integers and written back. @cosmjs's Uint64 does
// the same, and throws or gives another text for every text the add-on
// refuses.
TEST_F(AtomStrictRequest, CanonicalNumbersAreWhatTheChainWritesBack) {
  constexpr char kOracle[] = R"js(
const { Uint64 } = require("@cosmjs/math");
for (const s of JSON.parse(require("fs").readFileSync(0, "utf8"))) {
  let same = false;
  try {
    same = Uint64.fromString(s).toString() === s;
  } catch (e) {}
  console.log(same ? "same" : "other");
}
)js";
  tvt::TestRng rng(42102);
  const char* const pieces[] = {"0", "1", "9", "5", " ", "+", "-", ".", "e", "x", "18446744073709551615",
                                "18446744073709551616", "99999999999999999999", "\xd9\xa5"};
  std::vector<std::string> texts;
  Json::Value list(Json::arrayValue);
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    for (uint32_t n = rng.Below(5); n > 0; --n) s += pieces[rng.Below(sizeof pieces / sizeof pieces[0])];
    texts.push_back(s);
    list.append(s);
  }
  std::istringstream verdicts(tvt::RunNode(kOracle, reqt::Compact(list)));
  int same = 0;
  for (const std::string& s : texts) {
    std::string verdict;
    ASSERT_TRUE(std::getline(verdicts, verdict));
    same += verdict == "same";
    EXPECT_EQ(AtomNumberProblem("accnum", s, AtomNumber::k64Bits).empty(), verdict == "same") << "'" << s << "'";
  }
  EXPECT_GT(same, 150);
  EXPECT_LT(same, 2850);
}

// Where each destination of BaseTx stands, and the refusal that names it.
struct DestinationPlace {
  std::string path;
  std::string entry;  // "<function>:<line>[<name> is not a <prefix> address ("
  std::string chainTail;
};

std::vector<DestinationPlace> DestinationPlaces() {
  return {
      {"msgs.0.value.to_address", "MakeMsgSend:430[value.to_address is not a cosmos1 address (",
       BuilderChain("", "msgsend", 931)},
      {"msgs.1.value.outputs.0.address", "MakeMsgMultiMsgSend:534[value.outputs[0].address is not a cosmos1 address (",
       BuilderChain("", "msgmultisend", 999)},
      {"msgs.4.value.validator_address", "MakeMsgDelegate:713[value.validator_address is not a cosmosvaloper1 address (",
       BuilderChain("", "msgdelegate", 955)},
      {"msgs.5.value.validator_dst_address",
       "MakeMsgBeginRedelegate:758[value.validator_dst_address is not a cosmosvaloper1 address (",
       BuilderChain("", "msgbeginredelegate", 963)},
      {"msgs.5.value.validator_src_address",
       "MakeMsgBeginRedelegate:758[value.validator_src_address is not a cosmosvaloper1 address (",
       BuilderChain("", "msgbeginredelegate", 963)},
      {"msgs.6.value.validator_address", "MakeMsgUndelegate:804[value.validator_address is not a cosmosvaloper1 address (",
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
      ExpectRefused(GenTxWith(p.path, b.text), p.entry + b.why + ") !!]" + p.chainTail, p.path + " = " + b.text);
    }
    // The address itself is signed, and so is a 32-byte account.
    EXPECT_EQ(GenTxWith(p.path, right).rc, 0) << p.path << " " << right;
    if (!validator) {
      EXPECT_EQ(GenTxWith(p.path, kAcc32).rc, 0) << p.path;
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
    const std::vector<std::string> addresses = validator ? std::vector<std::string>{kVal, kVal20}
                                                         : std::vector<std::string>{kTo, kAcc32};
    for (const std::string& right : addresses) {
      const Reply ok = GenTxWith(p.path, right);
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
        ExpectRefused(GenTxWith(p.path, t), p.entry + why + ") !!]" + p.chainTail, p.path + " = " + t);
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
