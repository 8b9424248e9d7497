// The coins a Cosmos message moves: the denomination rule against the
// chain's own regular expression, and the multi-send totals and their
// balance against big integers of node (BigInt).
#include <gtest/gtest.h>
#include <json/json.h>

#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "atom/coin.h"
#include "tv_test.h"

namespace {

// 2^255 - 1, the largest amount the chain decodes, 2^255, 2^256 - 1 and
// 2^256.
const std::string kMax255 = "57896044618658097711785492504343953926634992332820282019728792003956564819967";
const std::string k2To255 = "57896044618658097711785492504343953926634992332820282019728792003956564819968";
const std::string kMax256 = "115792089237316195423570985008687907853269984665640564039457584007913129639935";
const std::string k2To256 = "115792089237316195423570985008687907853269984665640564039457584007913129639936";

// The chain's rule as it writes it, read by the standard library's regex
// engine, on texts built from pieces at and around its edges: the allowed
// characters in every place, now and then one it refuses (a blank, other
// punctuation, a non-ASCII letter), and runs that take a text to 2, 3, 128
// and 129 characters.
TEST(AtomCoin, DenominationRuleIsTheChainsExpression) {
  const std::regex rule("[a-zA-Z][a-zA-Z0-9/:._-]{2,127}");
  const char* const good[] = {"a", "Z", "u", "0", "9", "/", ":", ".", "_", "-", "ibc/", "atom", "ATOM"};
  const char* const bad[] = {" ", "+", ",", "\\", "@", "'", "\n", "\t", "\xc3\xa9", "\xd0\xb0", "\x7f", "*"};
  tvt::TestRng rng(5011);
  int accepted = 0, total = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (uint32_t n = rng.Below(6); n > 0; --n) {
      text += rng.Below(10) == 0 ? bad[rng.Below(sizeof bad / sizeof bad[0])]
                                 : good[rng.Below(sizeof good / sizeof good[0])];
    }
    // Lengths at the edges: a letter or digit run to 2, 3, 128 or 129.
    if (rng.Below(4) == 0) {
      const size_t want = std::vector<size_t>{2, 3, 128, 129}[rng.Below(4)];
      if (text.size() < want) text += std::string(want - text.size(), rng.Below(2) ? 'x' : '7');
    }
    const bool matches = std::regex_match(text, rule);
    EXPECT_EQ(IsAtomDenomination(text), matches) << "'" << text << "'";
    accepted += matches;
    ++total;
  }
  EXPECT_GT(accepted, total / 10);
  EXPECT_LT(accepted, total * 9 / 10);
}

TEST(AtomCoin, CoinProblemsNameTheMember) {
  const struct {
    const char* amount;
    const char* denom;
    std::string why;
  } cases[] = {
      {"1", "uatom", ""},
      {kMax255.c_str(), "ibc/27394FB092D2ECCD56123C74F36E4C1F926001CEADA9CA97EA622B25F41E5EB2", ""},
      {k2To255.c_str(), "uatom", "value.amount.amount does not fit 255 bits !!"},
      {kMax256.c_str(), "uatom", "value.amount.amount does not fit 255 bits !!"},
      {k2To256.c_str(), "uatom", "value.amount.amount does not fit 256 bits !!"},
      {"0", "uatom", "value.amount.amount is not positive !!"},
      {"00", "uatom", "value.amount.amount is not a canonical unsigned decimal !!"},
      {"1", "ua", "value.amount.denom is not a denomination !!"},
      {"1", "", "value.amount.denom is not a denomination !!"},
      {"0", "", "value.amount.amount is not positive !!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AtomCoinProblem("value.amount", c.amount, c.denom), c.why) << c.amount << " " << c.denom;
  }
}

// Per line {"inputs": [[amount, denom]...], "outputs": [...]}: the input
// totals and the balance refusal (empty when none), from BigInt.
constexpr char kBalanceOracle[] = R"js(
const max = (1n << 255n) - 1n, max256 = (1n << 256n) - 1n;
const lines = require("fs").readFileSync(0, "utf8").split("\n").filter((l) => l.length > 0);
const totals = (coins) => {
  const t = new Map();
  for (const [amount, denom] of coins) t.set(denom, (t.get(denom) ?? 0n) + BigInt(amount));
  return t;
};
const sorted = (keys) => [...keys].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
for (const line of lines) {
  const { inputs, outputs } = JSON.parse(line);
  const ins = totals(inputs), outs = totals(outputs);
  let why = "";
  for (const [side, t] of [["value.inputs", ins], ["value.outputs", outs]]) {
    for (const d of sorted(t.keys())) {
      if (why === "" && t.get(d) > max)
        why = `sum of ${side} coins(${d}) does not fit ${t.get(d) > max256 ? 256 : 255} bits !!`;
    }
  }
  if (why === "") {
    for (const d of sorted(new Set([...ins.keys(), ...outs.keys()]))) {
      if (why === "" && ins.get(d) !== outs.get(d))
        why = `value.outputs coins do not sum to value.inputs coins(${d}) !!`;
    }
  }
  const inTotals = {};
  for (const [d, v] of ins) inTotals[d] = v.toString();
  console.log(JSON.stringify({ inTotals, why }));
}
)js";

// A canonical decimal of 1 to 78 digits, at most 2^256 - 1, often a run of
// nines or the largest amount of 255 or 256 bits, so sums carry far.
std::string RandomAmount(tvt::TestRng& rng) {
  switch (rng.Below(5)) {
    case 0: return rng.Below(2) == 0 ? kMax255 : kMax256;
    case 1: return std::string(1 + rng.Below(77), '9');
    case 2: return std::to_string(1 + rng.Below(1000));
    default: {
      const size_t digits = 1 + rng.Below(77);
      std::string s(1, static_cast<char>('1' + rng.Below(9)));
      while (s.size() < digits) s += static_cast<char>('0' + rng.Below(10));
      return s;
    }
  }
}

using Coins = std::vector<std::pair<std::string, std::string>>;  // amount, denom

// Random multi-sends: many balance (the outputs the inputs shuffled), others
// are one change away (an amount, a denomination, a coin more or less).
TEST(AtomCoin, MultiSendTotalsAndBalanceAgreeWithBigInt) {
  const char* const denoms[] = {"uatom", "stake", "UATOM",
                                "ibc/27394FB092D2ECCD56123C74F36E4C1F926001CEADA9CA97EA622B25F41E5EB2"};
  tvt::TestRng rng(5012);
  std::vector<std::pair<Coins, Coins>> cases;
  std::ostringstream in;
  for (int i = 0; i < 3000; ++i) {
    Coins ins, outs;
    for (uint32_t n = 1 + rng.Below(6); n > 0; --n) ins.push_back({RandomAmount(rng), denoms[rng.Below(4)]});
    outs = ins;
    for (size_t k = outs.size(); k > 1; --k) std::swap(outs[k - 1], outs[rng.Below(static_cast<uint32_t>(k))]);
    auto& some = outs[rng.Below(static_cast<uint32_t>(outs.size()))];
    switch (rng.Below(6)) {
      case 0: some.first = RandomAmount(rng); break;
      case 1: some.second = denoms[rng.Below(4)]; break;
      case 2: outs.push_back({RandomAmount(rng), denoms[rng.Below(4)]}); break;
      case 3:
        if (outs.size() > 1) outs.pop_back();
        break;
      default: break;
    }
    Json::Value line;
    for (const auto& [side, coins] : {std::pair<const char*, const Coins*>{"inputs", &ins}, {"outputs", &outs}}) {
      line[side] = Json::Value(Json::arrayValue);
      for (const auto& [amount, denom] : *coins) {
        Json::Value coin(Json::arrayValue);
        coin.append(amount);
        coin.append(denom);
        line[side].append(coin);
      }
    }
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    in << Json::writeString(w, line) << "\n";
    cases.push_back({ins, outs});
  }
  std::istringstream verdicts(tvt::RunNode(kBalanceOracle, in.str()));
  int balanced = 0, overflow = 0, mismatch = 0;
  for (const auto& [ins, outs] : cases) {
    std::string line;
    ASSERT_TRUE(std::getline(verdicts, line));
    const Json::Value want = tvt::ParseJson(line);
    AtomCoinTotals inTotals, outTotals;
    for (const auto& [amount, denom] : ins) inTotals.Add(denom, amount);
    for (const auto& [amount, denom] : outs) outTotals.Add(denom, amount);
    std::string what;
    for (const auto& [amount, denom] : ins) what += amount + " " + denom + ", ";
    what += "->";
    for (const auto& [amount, denom] : outs) what += " " + amount + " " + denom + ",";
    ASSERT_EQ(inTotals.ByDenomination().size(), want["inTotals"].size()) << what;
    for (const auto& [denom, total] : inTotals.ByDenomination()) EXPECT_EQ(total, want["inTotals"][denom].asString());
    const std::string why = AtomMultiSendBalanceProblem(inTotals, outTotals);
    EXPECT_EQ(why, want["why"].asString()) << what;
    balanced += why.empty();
    overflow += why.find("does not fit") != std::string::npos;
    mismatch += why.find("do not sum") != std::string::npos;
  }
  EXPECT_GT(balanced, 300);
  EXPECT_GT(overflow, 300);
  EXPECT_GT(mismatch, 300);
}

}  // namespace
