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
    std::istringstream verdicts(tvt::RunPython(oracle, "check\n" + text_.str()));
    size_t i = 0;
    for (std::string verdict; std::getline(verdicts, verdict); ++i) {
      ASSERT_LT(i, requests_.size());
      EXPECT_EQ(verdict, "ok") << requests_[i];
    }
    EXPECT_EQ(i, requests_.size());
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

// Amounts, validator keys and votes written in many ways, most of them
// refused by the chain: the add-on refuses exactly the descriptions the
// model refuses, naming the same member, and signs the others as the model
// does.
TEST(AmoTransaction, AmountsKeysAndVotesAgreeWithTheIndependentModel) {
  const std::string oracle = Oracle();
  std::istringstream generated(tvt::RunPython(oracle, "edge 20261211 100\n"));
  ModelCheck check;
  size_t cases = 0, refused = 0;
  for (std::string line; std::getline(generated, line); ++cases) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string verdict = line.substr(0, tab);
    const std::string txinfo = line.substr(tab + 1);
    const amot::Reply r = amot::Call(R"({"action":"GenTx","addon":"amo","args":{"txinfo":)" + txinfo + "}}");
    if (verdict == "signed") {
      ASSERT_EQ(r.rc, 0) << txinfo << "\n" << r.text;
      check.Add(txinfo, r.json["tx"]);
      continue;
    }
    ++refused;
    EXPECT_EQ(r.rc, 1) << txinfo << "\n" << r.text;
    EXPECT_FALSE(r.json.isMember("tx")) << txinfo;
    const std::string chain = amot::Chain(r);
    EXPECT_NE(chain.substr(0, chain.find("<=")).find("[payload[" + verdict + "] "), std::string::npos) << txinfo << "\n"
                                                                                                       << chain;
  }
  // Nine types (the eight with an amount, and vote), both verdicts.
  ASSERT_EQ(cases, 9u * 100);
  EXPECT_GT(refused, cases / 3);
  EXPECT_GT(check.size(), cases / 5);
  check.ExpectAllOk(oracle);
}

}  // namespace
