#include "eth/recovery.h"

#include <algorithm>

#include "tolvaris/bcm_ecies.h"
#include "tolvaris/bcm_hd.h"

namespace {

constexpr uint32_t kCurveSecp256k1 = 0;
constexpr size_t kScalarSize = 32;
constexpr int kPointSize = 33;

// Numbers modulo p = 2^256 - 2^32 - 977 on four 64-bit limbs, least
// significant first, always fully reduced: equal numbers have equal limbs.
using u128 = unsigned __int128;
struct Fe {
  uint64_t v[4];
};

// 2^256 modulo p: what a carry out of the top limb is worth.
constexpr uint64_t kFold = 0x1000003d1;

bool Equal(const Fe& a, const Fe& b) { return std::equal(a.v, a.v + 4, b.v); }

// top * 2^256 + a, reduced.
Fe Reduce(Fe a, uint64_t top) {
  while (top != 0) {
    u128 carry = static_cast<u128>(top) * kFold;
    for (uint64_t& limb : a.v) {
      carry += limb;
      limb = static_cast<uint64_t>(carry);
      carry >>= 64;
    }
    top = static_cast<uint64_t>(carry);
  }
  // Below 2^256 < 2p now: a is p or more exactly when a - p = a + kFold
  // carries out of 256 bits.
  Fe less = a;
  u128 carry = kFold;
  for (uint64_t& limb : less.v) {
    carry += limb;
    limb = static_cast<uint64_t>(carry);
    carry >>= 64;
  }
  return carry != 0 ? less : a;
}

Fe Add(const Fe& a, const Fe& b) {
  Fe sum;
  u128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    carry += static_cast<u128>(a.v[i]) + b.v[i];
    sum.v[i] = static_cast<uint64_t>(carry);
    carry >>= 64;
  }
  return Reduce(sum, static_cast<uint64_t>(carry));
}

Fe Negate(const Fe& a) {
  // p's limbs; a < p, so p - a does not borrow out (p - 0 = p reduces to 0).
  constexpr uint64_t kP[4] = {0xfffffffefffffc2f, ~0ull, ~0ull, ~0ull};
  Fe out;
  uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const u128 d = static_cast<u128>(kP[i]) - a.v[i] - borrow;
    out.v[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  return Reduce(out, 0);
}

Fe Sub(const Fe& a, const Fe& b) { return Add(a, Negate(b)); }

Fe Mul(const Fe& a, const Fe& b) {
  uint64_t w[8] = {};
  for (int i = 0; i < 4; ++i) {
    u128 carry = 0;
    for (int j = 0; j < 4; ++j) {
      carry += static_cast<u128>(a.v[i]) * b.v[j] + w[i + j];
      w[i + j] = static_cast<uint64_t>(carry);
      carry >>= 64;
    }
    w[i + 4] = static_cast<uint64_t>(carry);
  }
  // low + high * 2^256 = low + high * kFold modulo p.
  Fe out;
  u128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    carry += static_cast<u128>(w[i + 4]) * kFold + w[i];
    out.v[i] = static_cast<uint64_t>(carry);
    carry >>= 64;
  }
  return Reduce(out, static_cast<uint64_t>(carry));
}

Fe FromBytes(const unsigned char* big) {
  Fe out;
  for (int i = 0; i < 4; ++i) {
    uint64_t limb = 0;
    for (int k = 0; k < 8; ++k) limb = limb << 8 | big[(3 - i) * 8 + k];
    out.v[i] = limb;
  }
  return Reduce(out, 0);
}

struct Point {
  Fe x, y;
};

// The full point of a compressed one (02 or 03, then X), as the core
// multiplications give it.
bool Decompress(const unsigned char compressed[kPointSize], Point& point) {
  unsigned char y[kPointSize];
  int yLen = sizeof y;
  if (BCMGetPubYFromCompPub(kCurveSecp256k1, compressed, kPointSize, y, &yLen) != 0 || yLen != kScalarSize)
    return false;
  point.x = FromBytes(compressed + 1);
  point.y = FromBytes(y);
  return true;
}

// k * G, k taken modulo n (refused when 0).
bool MultiplyBase(const unsigned char k[kScalarSize], Point& out) {
  unsigned char product[kPointSize];
  int len = sizeof product;
  return BCMGenPubkeyFromPriKey(kCurveSecp256k1, k, kScalarSize, product, &len) == 0 && Decompress(product, out);
}

// k * point, k (1 to n - 1 here) used as given; refused when point is no
// curve point.
bool Multiply(const unsigned char k[kScalarSize], const unsigned char* point, int pointLen, Point& out) {
  unsigned char product[kPointSize];
  int len = sizeof product;
  return BCMGenECDHComputeShareKey(kCurveSecp256k1, k, kScalarSize, point, pointLen, product, &len) == 0 &&
         Decompress(product, out);
}

}  // namespace

bool FindETHRecoveryId(const unsigned char hash[32], const unsigned char r[32], const unsigned char s[32],
                       const Bytes& pub, uint32_t& recovery) {
  unsigned char evenR[kPointSize] = {0x02};
  std::copy(r, r + kScalarSize, evenR + 1);
  Point a, b, c;
  if (!MultiplyBase(hash, a) || !Multiply(r, pub.data(), static_cast<int>(pub.size()), b) ||
      !Multiply(s, evenR, kPointSize, c))
    return false;
  // The slope of the line through A and B is num / den: the chord, or at
  // A = B the tangent 3 x^2 / 2 y. At A = -B the sum is no point.
  Fe num, den;
  if (!Equal(a.x, b.x)) {
    num = Sub(b.y, a.y);
    den = Sub(b.x, a.x);
  } else if (Equal(a.y, b.y)) {
    const Fe square = Mul(a.x, a.x);
    num = Add(square, Add(square, square));
    den = Add(a.y, a.y);
  } else {
    return false;
  }
  // x(A + B) = num^2 / den^2 - xA - xB. Unless it is C's x, R is neither R0
  // nor -R0: the signature is another key's, or R's x is r + n.
  if (!Equal(Mul(num, num), Mul(Add(Add(c.x, a.x), b.x), Mul(den, den)))) return false;
  // y(A + B) = num / den * (xA - xC) - yA; times den, against C's y times den.
  const Fe y = Sub(Mul(num, Sub(a.x, c.x)), Mul(a.y, den));
  const Fe yC = Mul(c.y, den);
  if (Equal(y, yC)) {
    recovery = 0;
  } else if (Equal(y, Negate(yC))) {
    recovery = 1;
  } else {
    return false;
  }
  return true;
}
