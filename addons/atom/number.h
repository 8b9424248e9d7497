#ifndef QUENMOD_ATOM_NUMBER_H
#define QUENMOD_ATOM_NUMBER_H

// The numbers of a Cosmos sign document as the chain reads them back. The
// chain decodes every number of a transaction and rebuilds the sign
// document from the decoded values before it checks a signature, so only a
// number written as the chain writes it, and one the chain can hold, gives
// a signature that verifies.

#include <string>
#include <string_view>

// What the chain holds a number in: account numbers and sequences are
// 64-bit; gas is at most 2^63 - 1 (the transaction's own check); amounts
// are integers of at most 255 bits, the largest this chain generation
// decodes.
enum class AtomNumber { k64Bits, kGas, k255Bits };

// Why the number text of the request member `name` cannot be signed as
// written, or empty when it can. The chain writes an integer back in
// canonical form (digits only, no leading zero but "0" itself), so any other
// text (" 5", "0100", "+1", "1.0") is refused: "<name> is not a canonical
// unsigned decimal !!". A number beyond the limit reads "<name> does not fit
// 64 bits !!" from 2^64 and "<name> does not fit 256 bits !!" from 2^256,
// and below those "<name> does not fit 63 bits !!" (gas, from 2^63) or
// "<name> does not fit 255 bits !!" (amounts, from 2^255).
std::string AtomNumberProblem(std::string_view name, std::string_view text, AtomNumber limit);

// Why the rate text of the request member `name` (a commission rate) cannot
// be signed as written, or empty when it can. The chain holds a rate as a
// decimal of 18 places and writes it back as one or more digits without a
// leading zero ("0" itself), a point and exactly 18 digits, so "0.1" comes
// back as "0.100000000000000000": any other text is refused, "<name> is not
// a decimal with 18 digits after the point !!".
std::string AtomRateProblem(std::string_view name, std::string_view text);

// Two rates that passed AtomRateProblem (or "1.000000000000000000")
// compared as numbers: below 0, 0 or above 0.
int CompareAtomRates(std::string_view a, std::string_view b);

// 1 as a rate.
inline constexpr std::string_view kAtomRateOne = "1.000000000000000000";

#endif
