/*
 * Checks coins as the chain does and sums the coins of a multi-send. IsAtomDenomination and
 * AtomCoinProblem judge one coin. AtomCoinTotals::Add keeps an exact decimal total per
 * denomination through DecimalSum. AtomMultiSendBalanceProblem bounds every total to 255 bits,
 * then compares the two sides denomination by denomination.
 */
#include "atom/coin.h"

#include <initializer_list>
#include <set>
#include <utility>

#include "atom/number.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The characters a denomination may hold after its first letter.
bool IsDenominationTail(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || std::string_view("/:._-").find(c) != std::string_view::npos;
}

// a + b for canonical decimals, with no bound on their length.
std::string DecimalSum(std::string_view a, std::string_view b) {
  // Keeping `a` the longer lets the loop walk its digits and read `b` as 0 past its start. For
  // "95" + "7": 5+7 gives 2, carry 1; 9+0+1 gives 0, carry 1; the spare leading place becomes "1",
  // giving "102".
  if (a.size() < b.size()) std::swap(a, b);
  std::string sum(a.size() + 1, '0');
  int carry = 0;
  for (size_t i = 1; i <= a.size(); ++i) {
    const int digit = (a[a.size() - i] - '0') + (i <= b.size() ? b[b.size() - i] - '0' : 0) + carry;
    sum[sum.size() - i] = static_cast<char>('0' + digit % 10);
    carry = digit / 10;
  }
  // The spare leading place is dropped when nothing carried into it, so the sum never starts with
  // a zero.
  if (carry == 0) return sum.substr(1);
  sum[0] = '1';
  return sum;
}

// The total of `denom`, or the empty text when no coin had it.
std::string_view TotalOf(const AtomCoinTotals& totals, const std::string& denom) {
  const auto at = totals.ByDenomination().find(denom);
  return at == totals.ByDenomination().end() ? std::string_view() : std::string_view(at->second);
}

}  // namespace

bool IsAtomDenomination(std::string_view denom) {
  if (denom.size() < 3 || denom.size() > 128 || !IsAsciiLetter(denom[0])) return false;
  for (const char c : denom.substr(1)) {
    if (!IsDenominationTail(c)) return false;
  }
  return true;
}

std::string AtomCoinProblem(const std::string& name, std::string_view amount, std::string_view denom) {
  std::string why = AtomNumberProblem(name + ".amount", amount, AtomNumber::k255Bits);
  if (!why.empty()) return why;
  // Tested only after the number passed, where "0" is the one text left for zero.
  if (amount == "0") return name + ".amount is not positive !!";
  if (!IsAtomDenomination(denom)) return name + ".denom is not a denomination !!";
  return "";
}

void AtomCoinTotals::Add(const std::string& denom, std::string_view amount) {
  // The first amount of a denomination is stored as written; later ones are summed into it.
  const auto [at, isNew] = totals_.try_emplace(denom, amount);
  if (!isNew) at->second = DecimalSum(at->second, amount);
}

std::string AtomMultiSendBalanceProblem(const AtomCoinTotals& inputs, const AtomCoinTotals& outputs) {
  const std::pair<const char*, const AtomCoinTotals*> sides[] = {{"value.inputs", &inputs},
                                                                 {"value.outputs", &outputs}};
  for (const auto& [side, totals] : sides) {
    for (const auto& [denom, total] : totals->ByDenomination()) {
      std::string why =
          AtomNumberProblem("sum of " + std::string(side) + " coins(" + denom + ")", total, AtomNumber::k255Bits);
      if (!why.empty()) return why;
    }
  }
  // A denomination one side lacks has no total there, which differs from
  // every total of the other side.
  std::set<std::string> denominations;
  // The std::set holds each denomination of either side once, in byte order, so the unequal one
  // reported is the smallest.
  for (const AtomCoinTotals* totals : {&inputs, &outputs}) {
    for (const auto& entry : totals->ByDenomination()) denominations.insert(entry.first);
  }
  for (const std::string& denom : denominations) {
    // Text equality is enough because both totals are canonical decimals. A side without the
    // denomination gives an empty view, which equals no total.
    if (TotalOf(inputs, denom) != TotalOf(outputs, denom))
      return "value.outputs coins do not sum to value.inputs coins(" + denom + ") !!";
  }
  return "";
}
