#ifndef TESTS_UNIT_ED25519_SMALL_ORDER_TESTING_H
#define TESTS_UNIT_ED25519_SMALL_ORDER_TESTING_H

// The eight points of Ed25519's curve whose order divides 8, in every 32-byte
// encoding that names them: the canonical ones (which decode), x = 0 with the
// sign bit set, and y written as y + p where that still fits in 255 bits.
#include <string>
#include <vector>

namespace edsmall {

struct Encoding {
  const char* why;
  const char* hex;  // 64 hex digits, little-endian as on the wire
  bool decodes;     // canonical: the decoder takes it
};

inline const Encoding kEncodings[] = {
    {"identity (order 1)", "0100000000000000000000000000000000000000000000000000000000000000", true},
    {"identity with the sign bit", "0100000000000000000000000000000000000000000000000000000000000080", false},
    {"identity as y = p + 1", "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false},
    {"identity as y = p + 1 with the sign bit", "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
     false},
    {"(0, -1) (order 2)", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", true},
    {"(0, -1) with the sign bit", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", false},
    {"(sqrt(-1), 0) (order 4)", "0000000000000000000000000000000000000000000000000000000000000000", true},
    {"(-sqrt(-1), 0) (order 4)", "0000000000000000000000000000000000000000000000000000000000000080", true},
    {"order 4 as y = p", "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false},
    {"order 4 as y = p, other sign", "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", false},
    {"order 8", "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05", true},
    {"order 8, other sign", "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85", true},
    {"order 8, y negated", "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a", true},
    {"order 8, y negated, other sign", "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa", true},
};

// The eight canonical encodings, the identity first.
inline std::vector<std::string> Canonical() {
  std::vector<std::string> out;
  for (const Encoding& e : kEncodings)
    if (e.decodes) out.push_back(e.hex);
  return out;
}

// Signatures that meet the verification equation encode([S]B - [k]A) == R
// for every message, context and prehash flag: under the identity key [k]A
// is the identity whatever k is, so R = [S]B passes.
struct Forgery {
  const char* why;
  const char* pub;
  const char* sig;  // R || S
};

inline const Forgery kForgeries[] = {
    {"identity key, R the identity, S = 0", "0100000000000000000000000000000000000000000000000000000000000000",
     "0100000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000"},
    {"identity key, R = B, S = 1", "0100000000000000000000000000000000000000000000000000000000000000",
     "5866666666666666666666666666666666666666666666666666666666666666"
     "0100000000000000000000000000000000000000000000000000000000000000"},
};

}  // namespace edsmall

#endif
