#ifndef QUENMOD_COMMON_FIVE_BIT_H
#define QUENMOD_COMMON_FIVE_BIT_H

// The 5-bit text formats of addresses (bech32 and cash addresses): what
// both the Bitcoin-family and the Cosmos add-ons read the same way.

#include <string_view>

#include "common/bytes.h"

// The 5-bit values (one a byte) of characters of the bech32 set, read in
// either case by the core's Base32 decoder; false for any other character,
// a NUL included.
bool DecodeFiveBitText(std::string_view chars, Bytes& values);

// Whether 5-bit values regroup into whole bytes as both formats write them:
// the bits left after the last whole byte are at most 4 and all zero. Any
// other ending is refused, so each byte string has exactly one spelling.
bool HasCleanPadding(const Bytes& values);

// Whether the text holds an upper-case letter A-Z.
bool HasUpperCase(std::string_view text);

#endif
