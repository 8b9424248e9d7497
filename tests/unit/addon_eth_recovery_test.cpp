// The eth add-on's recovery id against libsecp256k1's key recovery: random
// signatures, their high-S twins and other keys' signatures, then the
// signatures that lead the point arithmetic to its edges (A = B, A = -B, an
// R whose x is r + n, an r that is no x coordinate, a hash of 0 modulo n).
#include <gtest/gtest.h>
#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <algorithm>
#include <string>

#include "eth/recovery.h"
#include "tv_test.h"

namespace {

using tvt::Bytes;
using tvt::Unhex;

const Bytes kOrder = Unhex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");

const Bytes kAboveOrder = Unhex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364146");

secp256k1_context* Secp() {
  static secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_SIGN | SECP256K1_CONTEXT_VERIFY);
  return ctx;
}

Bytes Compressed(const secp256k1_pubkey& key) {
  unsigned char out[33];
  size_t len = sizeof out;
  secp256k1_ec_pubkey_serialize(Secp(), out, &len, &key, SECP256K1_EC_COMPRESSED);
  return Bytes(out, out + len);
}

secp256k1_pubkey PointOf(const Bytes& k) {
  secp256k1_pubkey key;
  EXPECT_EQ(secp256k1_ec_pubkey_create(Secp(), &key, k.data()), 1);
  return key;
}

// A random scalar, 1 to n - 1.
Bytes Scalar(tvt::TestRng& rng) {
  for (;;) {
    Bytes k = rng.RandBytes(32);
    if (secp256k1_ec_seckey_verify(Secp(), k.data()) == 1) return k;
  }
}

// Scalars modulo n.
Bytes Times(Bytes a, const Bytes& b) {
  EXPECT_EQ(secp256k1_ec_seckey_tweak_mul(Secp(), a.data(), b.data()), 1);
  return a;
}
Bytes Minus(Bytes a) {
  EXPECT_EQ(secp256k1_ec_seckey_negate(Secp(), a.data()), 1);
  return a;
}
Bytes Small(unsigned char v) {
  Bytes b(32, 0);
  b[31] = v;
  return b;
}
// 1 / a modulo n, as a^(n - 2).
Bytes Inverse(const Bytes& a) {
  Bytes power = kOrder;
  power[31] -= 2;
  Bytes out = Small(1);
  for (int bit = 255; bit >= 0; --bit) {
    out = Times(out, out);
    if ((power[31 - bit / 8] >> (bit % 8)) & 1) out = Times(out, a);
  }
  return out;
}

// A random scalar k whose point k * G has an even y, and that point's x.
Bytes EvenPoint(tvt::TestRng& rng, Bytes& x) {
  Bytes k = Scalar(rng);
  const Bytes point = Compressed(PointOf(k));
  x.assign(point.begin() + 1, point.end());
  return point[0] == 0x02 ? k : Minus(k);
}

// The id (0 or 1) with which libsecp256k1 recovers `pub`, or -1; with
// `id` 2 or 3 only that id is tried.
int LibraryId(const Bytes& hash, const Bytes& r, const Bytes& s, const Bytes& pub, int only = -1) {
  int found = -1;
  for (int id = 0; id < 4; ++id) {
    if (only < 0 ? id > 1 : id != only) continue;
    Bytes compact = r;
    compact.insert(compact.end(), s.begin(), s.end());
    secp256k1_ecdsa_recoverable_signature sig;
    secp256k1_pubkey key;
    if (secp256k1_ecdsa_recoverable_signature_parse_compact(Secp(), &sig, compact.data(), id) != 1 ||
        secp256k1_ecdsa_recover(Secp(), &key, &sig, hash.data()) != 1 || Compressed(key) != pub)
      continue;
    EXPECT_EQ(found, -1) << "two ids recover one key";
    found = id;
  }
  return found;
}

// libsecp256k1's signature (low S) and its recovery id.
int LibrarySign(const Bytes& hash, const Bytes& key, Bytes& r, Bytes& s) {
  secp256k1_ecdsa_recoverable_signature sig;
  EXPECT_EQ(secp256k1_ecdsa_sign_recoverable(Secp(), &sig, hash.data(), key.data(), nullptr, nullptr), 1);
  unsigned char compact[64];
  int recid = -1;
  secp256k1_ecdsa_recoverable_signature_serialize_compact(Secp(), compact, &recid, &sig);
  r.assign(compact, compact + 32);
  s.assign(compact + 32, compact + 64);
  return recid;
}

int AddonId(const Bytes& hash, const Bytes& r, const Bytes& s, const Bytes& pub) {
  uint32_t id = 7;
  return FindETHRecoveryId(hash.data(), r.data(), s.data(), pub, id) ? static_cast<int>(id) : -1;
}

TEST(AddonEthRecovery, RandomSignaturesMatchLibsecp256k1) {
  tvt::TestRng rng(0x2ec0);
  int ids[2] = {0, 0};
  for (int i = 0; i < 200; ++i) {
    // The first hash is above n: both sides take it modulo n.
    const Bytes key = Scalar(rng), hash = i == 0 ? kAboveOrder : rng.RandBytes(32);
    const Bytes pub = Compressed(PointOf(key));
    Bytes r, s;
    const int recid = LibrarySign(hash, key, r, s);
    SCOPED_TRACE("case " + std::to_string(i) + " hash " + tvt::Hex(hash));
    ASSERT_LT(recid, 2);
    ++ids[recid];
    EXPECT_EQ(AddonId(hash, r, s, pub), recid);
    EXPECT_EQ(LibraryId(hash, r, s, pub), recid);
    // n - S is the same signature with R negated: the other id.
    EXPECT_EQ(AddonId(hash, r, Minus(s), pub), recid ^ 1);
    EXPECT_EQ(LibraryId(hash, r, Minus(s), pub), recid ^ 1);
    // Another key's signature recovers no id of this one.
    const Bytes other = Compressed(PointOf(Scalar(rng)));
    EXPECT_EQ(AddonId(hash, r, s, other), -1);
    EXPECT_EQ(LibraryId(hash, r, s, other), -1);
  }
  EXPECT_GT(ids[0], 60);
  EXPECT_GT(ids[1], 60);
}

// A point whose x is n + t for the least t that gives one (x below p).
Bytes PointAboveTheOrder(Bytes& t) {
  for (unsigned char v = 1; v < 200; ++v) {
    Bytes x = kOrder;
    unsigned carry = v;
    for (size_t i = 32; i-- > 0 && carry != 0;) {
      carry += x[i];
      x[i] = static_cast<unsigned char>(carry);
      carry >>= 8;
    }
    Bytes encoded = {0x02};
    encoded.insert(encoded.end(), x.begin(), x.end());
    secp256k1_pubkey point;
    if (secp256k1_ec_pubkey_parse(Secp(), &point, encoded.data(), encoded.size()) == 1) {
      t = Small(v);
      return encoded;
    }
  }
  ADD_FAILURE() << "no point with x just above n";
  return {};
}

// Signatures made from chosen scalars so that s * R = z * G + r * Q holds
// for an R and a Q picked to reach each edge.
TEST(AddonEthRecovery, EdgesOfThePointArithmetic) {
  tvt::TestRng rng(0xed6e);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // A = B: R = k * G, Q = k * m * G, z = r * k * m, s = 2 * r * m, so that
    // z * G = r * Q and the sum is a doubling (the tangent, not the chord).
    {
      const Bytes k = Scalar(rng), m = Scalar(rng);
      const Bytes big = Compressed(PointOf(k));
      const Bytes r(big.begin() + 1, big.end());
      const Bytes q = Times(k, m), z = Times(Times(r, k), m), s = Times(Times(r, m), Small(2));
      const Bytes pub = Compressed(PointOf(q));
      const int want = big[0] == 0x02 ? 0 : 1;
      EXPECT_EQ(LibraryId(z, r, s, pub), want);
      EXPECT_EQ(AddonId(z, r, s, pub), want);
      EXPECT_EQ(AddonId(z, r, Minus(s), pub), want ^ 1);
    }
    // A = -B: z = -r * q, the sum is no point; r is a point's x.
    {
      const Bytes q = Scalar(rng);
      const Bytes big = Compressed(PointOf(Scalar(rng)));
      const Bytes r(big.begin() + 1, big.end());
      const Bytes z = Minus(Times(r, q)), s = Scalar(rng);
      const Bytes pub = Compressed(PointOf(q));
      EXPECT_EQ(LibraryId(z, r, s, pub), -1);
      EXPECT_EQ(AddonId(z, r, s, pub), -1);
    }
    // R's x is n + t, r = t: Q = a * R + b * G, s = r * a, z = -r * b. The
    // signature verifies (x(R) mod n = r) and libsecp256k1 recovers Q with
    // id 2 or 3, which v cannot carry; ids 0 and 1 recover other keys.
    {
      Bytes t;
      const Bytes encoded = PointAboveTheOrder(t);
      ASSERT_FALSE(encoded.empty());
      const Bytes a = Scalar(rng), b = Scalar(rng);
      secp256k1_pubkey bigR, bG = PointOf(b);
      ASSERT_EQ(secp256k1_ec_pubkey_parse(Secp(), &bigR, encoded.data(), encoded.size()), 1);
      ASSERT_EQ(secp256k1_ec_pubkey_tweak_mul(Secp(), &bigR, a.data()), 1);
      const secp256k1_pubkey* parts[2] = {&bigR, &bG};
      secp256k1_pubkey q;
      ASSERT_EQ(secp256k1_ec_pubkey_combine(Secp(), &q, parts, 2), 1);
      const Bytes pub = Compressed(q);
      const Bytes s = Times(t, a), z = Minus(Times(t, b));
      EXPECT_GE(std::max(LibraryId(z, t, s, pub, 2), LibraryId(z, t, s, pub, 3)), 2);
      EXPECT_EQ(LibraryId(z, t, s, pub), -1);
      EXPECT_EQ(AddonId(z, t, s, pub), -1);
      EXPECT_EQ(AddonId(z, t, Minus(s), pub), -1);
    }
  }
  // s * R0 equal to A or to B, up to sign (R0 = k * G of even y, x = r):
  // no signature of the hash, yet A, B and C's mirror lie on one line, so
  // only the x of the sum tells them apart.
  for (int round = 0; round < 4; ++round) {
    Bytes r;
    const Bytes k = EvenPoint(rng, r);
    const Bytes z = Scalar(rng), q = Scalar(rng), s = Scalar(rng);
    struct Case {
      const char* what;
      Bytes z, s, q;
    } cases[] = {
        {"s * R0 = z * G", z, Times(z, Inverse(k)), q},
        {"s * R0 = r * Q", z, s, Times(Times(s, k), Inverse(r))},
    };
    for (const Case& c : cases) {
      for (const Bytes& sv : {c.s, Minus(c.s)}) {
        SCOPED_TRACE(c.what);
        const Bytes pub = Compressed(PointOf(c.q));
        EXPECT_EQ(LibraryId(c.z, r, sv, pub), -1);
        EXPECT_EQ(AddonId(c.z, r, sv, pub), -1);
      }
    }
  }
  // r = 5 is no point's x: no R, no id.
  tvt::TestRng keys(5);
  const Bytes key = Scalar(keys), hash = keys.RandBytes(32);
  const Bytes pub = Compressed(PointOf(key));
  EXPECT_EQ(LibraryId(hash, Small(5), Small(9), pub), -1);
  EXPECT_EQ(AddonId(hash, Small(5), Small(9), pub), -1);
  // A hash of 0 modulo n is refused: the core makes no 0 * G, and no
  // Keccak-256 output is known to be one.
  for (const Bytes& zero : {Bytes(32, 0), kOrder}) {
    Bytes r, s;
    const int recid = LibrarySign(zero, key, r, s);
    EXPECT_EQ(LibraryId(zero, r, s, pub), recid);
    EXPECT_EQ(AddonId(zero, r, s, pub), -1);
  }
}

}  // namespace
