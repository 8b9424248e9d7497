#ifndef QUENMOD_ATOM_COIN_H
#define QUENMOD_ATOM_COIN_H

// The coins a cosmos-sdk message moves: what the chain accepts as a coin,
// and the balance of a multi-send. The chain checks both before it runs a
// message and refuses the whole transaction otherwise, so a signature over a
// coin it refuses buys nothing but a fee.

#include <map>
#include <string>
#include <string_view>

// True for a denomination the chain accepts: a letter, then 2 to 127
// letters, digits, "/", ":", ".", "_" or "-" (so "uatom", and an IBC
// voucher "ibc/" + 64 hex digits in either case). ASCII only; case counts:
// "uatom" and "UATOM" are two coins.
bool IsAtomDenomination(std::string_view denom);

// Why the message coin `name` ({"amount", "denom"}) cannot be signed, or
// empty when it can. The chain moves positive amounts only: the amount must
// be a canonical decimal of at most 255 bits (AtomNumberProblem, named
// "<name>.amount") other than 0 ("<name>.amount is not positive !!"), and
// the denomination IsAtomDenomination ("<name>.denom is not a denomination
// !!"). The amount is looked at first.
std::string AtomCoinProblem(const std::string& name, std::string_view amount, std::string_view denom);

// Amounts summed per denomination, as canonical decimals of any length: a
// sum beyond 2^255 - 1 is kept exactly, for the caller to refuse.
class AtomCoinTotals {
 public:
  // Adds `amount`, a canonical decimal, to the total of `denom`.
  void Add(const std::string& denom, std::string_view amount);
  // The totals by denomination, in byte order of the denominations.
  const std::map<std::string, std::string>& ByDenomination() const { return totals_; }

 private:
  std::map<std::string, std::string> totals_;
};

// Why a multi-send whose input coins total `inputs` and output coins
// `outputs` cannot be signed, or empty when it can. The bank adds up each
// side as 255-bit integers, inputs first, and refuses a sum it cannot hold
// ("sum of value.inputs coins(<denom>) does not fit 255 bits !!", 256 bits
// from 2^256 as AtomNumberProblem words it, the same for value.outputs),
// then any denomination whose two totals differ, one side without it
// included ("value.outputs coins do not sum to value.inputs coins(<denom>)
// !!", the first such denomination in byte order).
std::string AtomMultiSendBalanceProblem(const AtomCoinTotals& inputs, const AtomCoinTotals& outputs);

#endif
