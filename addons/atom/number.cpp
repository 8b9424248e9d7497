/*
 * Checks the number and rate texts of an Atom request against what the chain writes back. A number
 * must be canonical decimal within the limit LimitOf picks for its AtomNumber; a rate must be
 * canonical digits, a point and exactly 18 places. CompareAtomRates orders rates that have already
 * passed that check.
 */
#include "atom/number.h"

#include "text/text.h"

namespace {

// The largest number each limit takes, and the one of the next wider size.
struct Limit {
  std::string_view max;
  const char* beyond;
  std::string_view wider;  // empty: none
  const char* beyondWider;
};

constexpr std::string_view kMax63 = "9223372036854775807";
constexpr std::string_view kMax255 = "57896044618658097711785492504343953926634992332820282019728792003956564819967";

// Any value other than k64Bits or kGas, k255Bits included, falls through to the 255-bit pair.
Limit LimitOf(AtomNumber limit) {
  switch (limit) {
    case AtomNumber::k64Bits: return {kDecimalMaxUint64, " does not fit 64 bits !!", {}, nullptr};
    case AtomNumber::kGas: return {kMax63, " does not fit 63 bits !!", kDecimalMaxUint64, " does not fit 64 bits !!"};
    case AtomNumber::k255Bits: break;
  }
  return {kMax255, " does not fit 255 bits !!", kDecimalMaxUint256, " does not fit 256 bits !!"};
}

constexpr size_t kRatePlaces = 18;

// The digits of a rate without its point: the rate times 10^18.
std::string_view IntegerPart(std::string_view rate) { return rate.substr(0, rate.size() - kRatePlaces - 1); }

}  // namespace

std::string AtomNumberProblem(std::string_view name, std::string_view text, AtomNumber limit) {
  if (!IsCanonicalDecimal(text)) return std::string(name) + " is not a canonical unsigned decimal !!";
  const Limit l = LimitOf(limit);
  // The wider bound is tested first so the message names the wider size: gas of 2^64 or more reads
  // "does not fit 64 bits", gas from 2^63 up to that "does not fit 63 bits".
  if (!l.wider.empty() && CompareDecimalDigits(text, l.wider) > 0) return std::string(name) + l.beyondWider;
  if (CompareDecimalDigits(text, l.max) > 0) return std::string(name) + l.beyond;
  return "";
}

std::string AtomRateProblem(std::string_view name, std::string_view text) {
  const size_t point = text.find('.');
  const bool written = point != std::string_view::npos && text.size() - point - 1 == kRatePlaces &&
                       IsCanonicalDecimal(text.substr(0, point)) && IsDecimalDigits(text.substr(point + 1));
  return written ? "" : std::string(name) + " is not a decimal with 18 digits after the point !!";
}

int CompareAtomRates(std::string_view a, std::string_view b) {
  // With 18 places each, the integer parts decide, then the places.
  const int whole = CompareDecimalDigits(IntegerPart(a), IntegerPart(b));
  // Both fractions are 18 digits long, so comparing them as text orders them as numbers.
  return whole != 0 ? whole : a.substr(a.size() - kRatePlaces).compare(b.substr(b.size() - kRatePlaces));
}
