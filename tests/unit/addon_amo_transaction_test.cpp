// AMO transactions against an independent model (tests/fixtures/amo_oracle.py:
// python3-ecdsa, python3-nacl, its own payload rules): every type, both
// algorithms, random keys and values (numbers in "extra", "config" and
// "document" written in many ways), the whole signed text byte for byte.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "addon_amo_testing.h"

namespace {

std::string Oracle() { return tvt::ReadFile(tvt::FixturePath("amo_oracle.py")); }

// The model's verdicts, one a line: each "ok", and one for each of the
// items `what` names.
void ExpectEveryVerdictOk(const std::string& verdictLines, const std::vector<std::string>& what) {
  std::istringstream verdicts(verdictLines);
  size_t i = 0;
  for (std::string verdict; std::getline(verdicts, verdict); ++i) {
    ASSERT_LT(i, what.size());
    EXPECT_EQ(verdict, "ok") << what[i];
  }
  EXPECT_EQ(i, what.size());
}

// Transactions the add-on signed, for the model to check byte for byte.
class ModelCheck {
 public:
  void Add(const std::string& txinfo, const Json::Value& tx) {
    text_ << R"({"txinfo":)" << txinfo << R"(,"tx":)" << amot::Compact(tx) << "}\n";
    requests_.push_back(txinfo);
  }
  size_t size() const { return requests_.size(); }
  // One verdict a transaction, each "ok".
  void ExpectAllOk(const std::string& oracle) const {
    ExpectEveryVerdictOk(tvt::RunPython(oracle, "check\n" + text_.str()), requests_);
  }

 private:
  std::ostringstream text_;
  std::vector<std::string> requests_;
};

TEST(AmoTransaction, GenTxEqualsTheIndependentModelForEveryType) {
  const std::string oracle = Oracle();
  std::istringstream generated(tvt::RunPython(oracle, "gen 20261210 4\n"));
  ModelCheck check;
  for (std::string line; std::getline(generated, line);) {
    const Json::Value txinfo = tvt::ParseJson(line);
    // The model's text goes in as it is: numbers in it are signed as they
    // were written, which a JSON library writing them again would not keep.
    const amot::Reply r = amot::Call(R"({"action":"GenTx","addon":"amo","args":{"txinfo":)" + line + "}}");
    ASSERT_EQ(r.rc, 0) << line << "\n" << r.text;
    ASSERT_TRUE(r.json.isObject()) << r.text;
    EXPECT_EQ(r.json["txinfo"], txinfo) << "the reply echoes the description";
    check.Add(line, r.json["tx"]);
  }
  ASSERT_EQ(check.size(), 20u * 2 * 4);
  check.ExpectAllOk(oracle);
}

// What the model said of the descriptions of one mode, and what was done.
struct Verdicts {
  size_t cases = 0, refused = 0;
};

// Sends the description of each "<verdict>\t<description>" line the model
// prints for `mode` to "GenTx": one the model signs ("signed") must be
// signed, and is kept in `check` for the model; any other refused, with no
// "tx" and `entry(verdict, description)` in the innermost entry of its chain.
Verdicts SendVerdicts(const std::string& oracle, const std::string& mode, ModelCheck& check,
                      std::string (*entry)(const std::string& verdict, const std::string& txinfo)) {
  std::istringstream generated(tvt::RunPython(oracle, mode + "\n"));
  Verdicts v;
  for (std::string line; std::getline(generated, line); ++v.cases) {
    const size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << line;
    if (tab == std::string::npos) break;
    const std::string verdict = line.substr(0, tab);
    const std::string txinfo = line.substr(tab + 1);
    const amot::Reply r = amot::Call(R"({"action":"GenTx","addon":"amo","args":{"txinfo":)" + txinfo + "}}");
    if (verdict == "signed") {
      EXPECT_EQ(r.rc, 0) << txinfo << "\n" << r.text;
      check.Add(txinfo, r.json["tx"]);
      continue;
    }
    ++v.refused;
    EXPECT_EQ(r.rc, 1) << txinfo << "\n" << r.text;
    EXPECT_FALSE(r.json.isMember("tx")) << txinfo;
    const std::string chain = amot::Chain(r);
    EXPECT_NE(chain.substr(0, chain.find("<=")).find(entry(verdict, txinfo)), std::string::npos) << txinfo << "\n"
                                                                                                 << chain;
  }
  return v;
}

// Amounts, validator keys and votes written in many ways, most of them
// refused by the chain: the add-on refuses exactly the descriptions the
// model refuses, naming the same member, and signs the others as the model
// does.
TEST(AmoTransaction, AmountsKeysAndVotesAgreeWithTheIndependentModel) {
  const std::string oracle = Oracle();
  ModelCheck check;
  const Verdicts v =
      SendVerdicts(oracle, "edge 20261211 100", check,
                   [](const std::string& verdict, const std::string&) { return "[payload[" + verdict + "] "; });
  // Nine types (the eight with an amount, and vote), both verdicts.
  ASSERT_EQ(v.cases, 9u * 100);
  EXPECT_GT(v.refused, v.cases / 3);
  EXPECT_GT(check.size(), v.cases / 5);
  check.ExpectAllOk(oracle);
}

// Currencies, parcel ids and custody, uint32 members, payments that may go
// to the sender, dealers' fees, written in many ways: the add-on refuses
// exactly the descriptions the model refuses, naming the same member at the
// same entry of the type's builder, and signs the others as the model does.
TEST(AmoTransaction, ChainRulesAgreeWithTheIndependentModel) {
  const std::string oracle = Oracle();
  ModelCheck check;
  // "<member>:<line>": the builder's entry, MakeTx and the type's name.
  const Verdicts v =
      SendVerdicts(oracle, "rules 20261212 60", check, [](const std::string& verdict, const std::string& txinfo) {
        const size_t colon = verdict.rfind(':');
        std::string type = tvt::ParseJson(txinfo)["type"].asString();
        type[0] = static_cast<char>(type[0] - 'a' + 'A');
        return "MakeTx" + type + ":" + verdict.substr(colon + 1) + "[payload[" + verdict.substr(0, colon) + "] ";
      });
  // Every type, both verdicts.
  ASSERT_EQ(v.cases, 20u * 60);
  EXPECT_GT(v.refused, v.cases / 3);
  EXPECT_GT(check.size(), v.cases / 4);
  check.ExpectAllOk(oracle);
}

// The chain decodes the transaction, writes its body again with Go's
// json.Marshal ('<', '>', '&', U+2028 and U+2029 of every text as \u
// escapes, the payload as carried but compacted again) and verifies the
// signature over that. The model does the same from "tx" alone, with
// python3-ecdsa and python3-nacl, for texts with those characters, both
// algorithms, one step and two.
TEST(AmoTransaction, SignaturesVerifyOverTheBodyTheChainRebuilds) {
  const std::string pri = "0x141f2101ecd818c8e443f9e083b65939537def16b33ce62f0f5533b6161bb26d";
  const char* const payloads[][2] = {
      {"setup",
       R"({"storage":"7","url":"https://storage.example/api?a=1&b=2","registration_fee":"100","hosting_fee":"5"})"},
      {"issue", R"({"udc":"3","desc":"Tom & Jerry <token>","amount":"1000"})"},
      {"register", R"({"target":"0a1b2c3d4e","custody":"c0de","extra":{"title":"R&D data","<k>":"\u2028\u2029"}})"},
      {"propose", R"({"draft_id":"4","config":{"a>b":[1.50,"&"]},"desc":"x\u2029y"})"},
      // A payload without them, as a control.
      {"transfer", R"({"to":"2C4D2D01D5EDDDA2B3A0FE8E8EB6DD2E9FE1E4C5","amount":"1000000000000000000"})"},
  };
  std::string txs = "chain\n";
  std::vector<std::string> what;
  for (const char* algo : {"secp256r1", "ED25519"}) {
    for (const auto& p : payloads) {
      const std::string txinfo = std::string(R"({"type":")") + p[0] + R"(","payload":)" + p[1] +
                                 R"(,"fee":"1000","last_height":"12","wallet":{"algo":")" + algo + R"(","pri":")" +
                                 pri + R"("}})";
      const amot::Reply r = amot::Call(R"({"action":"GenTx","addon":"amo","args":{"txinfo":)" + txinfo + "}}");
      ASSERT_EQ(r.rc, 0) << txinfo << "\n" << r.text;
      txs += r.json["tx"].asString() + "\n";
      what.push_back(std::string(algo) + " " + p[0]);
    }
  }
  ExpectEveryVerdictOk(tvt::RunPython(Oracle(), txs), what);
}

}  // namespace
