/*
 * Checks the general elliptic-curve point code on both curves (code 0, named Secp256k1, and code
 * 1, named P256) against OpenSSL, libsecp256k1 and Wycheproof ECDH vectors. It covers
 * multiplication by a scalar in its secret, variable-time, shared-secret and dual forms, addition
 * and doubling, comparison, wNAF recoding, and SEC 1 decoding and encoding. Many tests first fill
 * an output point or buffer with a marker, so they can show that a refused call writes nothing.
 * Refused multiplications and decodes return -1; failed encodings return 1, and so does MultShared
 * on a product at infinity. One test swaps the curve's field multiply and square for counting
 * wrappers held in globals, and must restore them afterwards.
 */
#include "crypto/ec/general/ecpoint.h"

#include <gtest/gtest.h>
#include <secp256k1.h>

#include <cstring>
#include <functional>

#include "crypto/ec/general/eccurve.h"
#include "crypto/ec/general/ecfield.h"
#include "ec_testing.h"

namespace {

using ect::Bn;
using ect::Curve;
using ect::Enc;
using ect::Ossl;
using ect::Point;
using tvt::Bytes;
using tvt::Hex;
using tvt::Unhex;

// Used as the order n of the curve with code 0; OrderAndSmallMultiples checks that n * G is the
// point at infinity.
const char* kK1N = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
// Used as the order n of the curve with code 1, checked the same way.
const char* kP256N = "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551";

// Any code other than 1 selects the code-0 order, matching how the suite names its parameters.
std::string OrderHex(uint32_t code) { return code == 1 ? kP256N : kK1N; }

// Turns k into 32 big-endian bytes, the form the OpenSSL and libsecp256k1 references take as a
// scalar.
Bytes Be32(const NXVT_BN& k) { return Unhex(ect::HexBE(k, 32)); }

// Scalars worth covering: tiny ones (plain double-and-add), n - 1, n, long
// runs of zero bits, all-ones windows, and random ones.
std::vector<std::string> Scalars(uint32_t code, tvt::TestRng& rng, int randomCount) {
  // t is scratch space for n - 1 and n - 2, the largest scalars below the order.
  NXVT_BN n = Bn(OrderHex(code)), t;
  std::vector<std::string> ks = {"1", "2", "3", "7", "8", "f", "10", "11"};
  // n - 1 gives -G and n - 2 gives -2G, so the last steps of a multiplication see the largest
  // digits below the order.
  NXVT_BN_SubWord(&t, &n, 1);
  ks.push_back(ect::Hex64(t));
  NXVT_BN_SubWord(&t, &n, 2);
  ks.push_back(ect::Hex64(t));
  // The next four are fixed bit patterns: top bit set with a long zero run, a long run of zeros
  // inside a shorter scalar, a 64-bit all-ones window, and a repeated nibble.
  ks.push_back("8000000000000000000000000000000000000000000000000000000000000001");
  ks.push_back("100000000000000000000000000000000000000000000000005");
  ks.push_back("ffffffffffffffff000000000000000000000000000000000000000000000000");
  ks.push_back("7777777777777777777777777777777777777777777777777777777777777777");
  // Random 32-byte scalars may exceed n; the multiplications reduce them, so they stay valid
  // inputs.
  for (int i = 0; i < randomCount; ++i) ks.push_back(Hex(rng.RandBytes(32)));
  return ks;
}

// P from uncompressed hex, in Jacobian form with a random Z: (X l^2, Y l^3,
// l), to exercise the general formulas.
void SetScaled(NXVT_EC_POINT* P, const std::string& hex, NXVT_EC_CURVE* c, tvt::TestRng& rng) {
  ect::SetFromHex(P, hex, c);
  // A random l becomes the Jacobian Z of the point.
  NXVT_BN l = Bn(Hex(rng.RandBytes(32))), t;
  // l = 0 would give Z = 0, which marks the point at infinity (see OrderAndSmallMultiples), so it
  // is replaced by 1.
  if (l.count == 0) l = Bn("1");
  // t = l^2 and X becomes x * l^2; then t = l^3 and Y becomes y * l^3. The affine point (X / Z^2,
  // Y / Z^3) is therefore unchanged.
  c->fieldSqr(&t, &l);
  c->fieldMul(P->X, P->X, &t);
  c->fieldMul(&t, &t, &l);
  c->fieldMul(P->Y, P->Y, &t);
  *P->Z = l;
}

// Parameterised over curve codes 0 and 1, so each TEST_P below runs once per curve.
class EcPointBoth : public ::testing::TestWithParam<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(Curves, EcPointBoth, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 1 ? "P256" : "Secp256k1"; });

TEST_P(EcPointBoth, MultGeneratorMatchesOpenSSL) {
  Curve C(GetParam());
  // The seed differs per curve, so the random scalars differ between the two runs.
  tvt::TestRng rng(0x6E1 + GetParam());
  for (const std::string& kh : Scalars(GetParam(), rng, 40)) {
    NXVT_BN k = Bn(kh);
    Point R;
    // The secret (constant-time) path is the one under test here; libsecp256k1 checks the plain
    // NXVT_EC_Point_Mult path below.
    ASSERT_EQ(NXVT_EC_Point_MultSecret(R.get(), &k, C.c()->G, C.c()), 0) << kh;
    EXPECT_EQ(Enc(R.get(), C.c()), Ossl(C.nid(), Be32(k))) << C.name() << " k=" << kh;
  }
  // Secret multiples of G come from the process-wide table: the curve object
  // builds nothing of its own.
  EXPECT_EQ(C.c()->cachePresent, 0u);
}

TEST(EcPoint, MultGeneratorMatchesLibsecp256k1) {
  Curve C(0);
  // The context is created with both flags because the test creates and serialises public keys; it
  // is destroyed at the end of the test.
  secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_SIGN | SECP256K1_CONTEXT_VERIFY);
  tvt::TestRng rng(0x5EC9);
  for (const std::string& kh : Scalars(0, rng, 60)) {
    NXVT_BN k = Bn(kh);
    Bytes kb = Be32(k);
    secp256k1_pubkey pk;
    // Every listed scalar must be accepted as a secret key here, or the assertion stops the test.
    ASSERT_EQ(secp256k1_ec_pubkey_create(ctx, &pk, kb.data()), 1);
    uint8_t want[65];
    size_t wl = sizeof want;
    secp256k1_ec_pubkey_serialize(ctx, want, &wl, &pk, SECP256K1_EC_UNCOMPRESSED);
    Point R;
    // Uses NXVT_EC_Point_Mult, not MultSecret, so both entry points are compared against an
    // outside reference.
    ASSERT_EQ(NXVT_EC_Point_Mult(R.get(), &k, C.c()->G, C.c()), 0);
    EXPECT_EQ(Enc(R.get(), C.c()), Hex(want, wl)) << kh;
    // The compressed form as well.
    uint8_t ours[33], theirs[33];
    // The capacity is passed in ol and comes back as the written length, 33 for the compressed
    // form.
    uint32_t ol = sizeof ours;
    size_t tl = sizeof theirs;
    secp256k1_ec_pubkey_serialize(ctx, theirs, &tl, &pk, SECP256K1_EC_COMPRESSED);
    ASSERT_EQ(NXVT_EC_Point_ToOctets(R.get(), kEcFormCompressed, ours, &ol, C.c()), 0);
    EXPECT_EQ(Hex(ours, ol), Hex(theirs, tl));
  }
  secp256k1_context_destroy(ctx);
}

// k*P for random P (given in Jacobian form with a random Z, to exercise the
// general formulas), against OpenSSL.
TEST_P(EcPointBoth, MultRandomPointMatchesOpenSSL) {
  Curve C(GetParam());
  tvt::TestRng rng(0xA11 + GetParam());
  for (const std::string& kh : Scalars(GetParam(), rng, 25)) {
    // P is j * G computed by OpenSSL, so it is a valid point with an unrelated scalar.
    Bytes j = rng.RandBytes(32);
    // pHex is the uncompressed encoding; SetScaled then gives P a random Z before the
    // multiplication.
    const std::string pHex = Ossl(C.nid(), j);
    Point P;
    SetScaled(P.get(), pHex, C.c(), rng);
    NXVT_BN k = Bn(kh);
    Point R;
    ASSERT_EQ(NXVT_EC_Point_MultSecret(R.get(), &k, P.get(), C.c()), 0);
    EXPECT_EQ(Enc(R.get(), C.c()), Ossl(C.nid(), {}, Unhex(pHex), Be32(k))) << C.name() << " k=" << kh;
    // R aliasing P.
    ASSERT_EQ(NXVT_EC_Point_MultVartime(P.get(), &k, P.get(), C.c()), 0);
    EXPECT_EQ(Enc(P.get(), C.c()), Enc(R.get(), C.c()));
  }
}

// The shared point of a key agreement, both forms, against the window-NAF
// product encoded by the general code and against OpenSSL: random points
// with a random Z, the generator, scalars at and above n, and a scalar
// record longer than 32 bytes. A product at infinity gives 1 and writes
// nothing.
TEST_P(EcPointBoth, MultSharedMatchesTheGeneralProduct) {
  Curve C(GetParam());
  NXVT_EC_CURVE* c = C.c();
  tvt::TestRng rng(0x5A4E + GetParam());
  // The random scalars are extended below with edge cases that only MultShared needs: 0, n, n + 1,
  // a 32-byte all-ones value and a 40-byte scalar.
  std::vector<std::string> ks = Scalars(GetParam(), rng, 20);
  NXVT_BN n = Bn(OrderHex(GetParam())), t;
  // t = n + 1, which must act as 1.
  NXVT_BN_AddWord(&t, &n, 1);
  ks.insert(ks.end(), {"0", OrderHex(GetParam()), ect::Hex64(t), Hex(Bytes(32, 0xFF)), Hex(rng.RandBytes(40))});
  for (const std::string& kh : ks) {
    for (bool onG : {false, true}) {
      const NXVT_BN k = Bn(kh);
      Point P;
      if (onG) {
        NXVT_EC_Point_Copy(P.get(), c->G);
      } else {
        // A fresh random point with a random Z for each scalar, so MultShared does not rely on Z =
        // 1.
        SetScaled(P.get(), Ossl(C.nid(), rng.RandBytes(32)), c, rng);
      }
      Point R;
      // R, the general variable-time product, is the reference for every MultShared output below.
      ASSERT_EQ(NXVT_EC_Point_MultVartime(R.get(), &k, P.get(), c), 0) << kh;
      uint8_t pOct[65];
      uint32_t pLen = sizeof pOct;
      ASSERT_EQ(NXVT_EC_Point_ToOctets(P.get(), kEcFormUncompressed, pOct, &pLen, c), 0);
      // The scalar goes to OpenSSL through Hex64 rather than Be32, since one of the scalars is 40
      // bytes long.
      EXPECT_EQ(Enc(R.get(), c), Ossl(C.nid(), {}, Bytes(pOct, pOct + pLen), Unhex(ect::Hex64(k)))) << kh;
      for (int32_t form : {kEcFormCompressed, kEcFormUncompressed}) {
        SCOPED_TRACE(C.name() + " k=" + kh + " form " + std::to_string(form) + (onG ? " on G" : ""));
        uint8_t want[65], got[66];
        uint32_t wantLen = sizeof want, len = sizeof got;
        // 0xAB fill marks bytes MultShared has not written; got has one spare byte beyond the
        // largest output.
        std::memset(got, 0xAB, sizeof got);
        const int32_t rc = NXVT_EC_Point_MultShared(&k, P.get(), form, got, &len, c);
        // k = 0 and k = n, and any other product at infinity, must return 1 and leave both buffer
        // and length alone.
        if (NXVT_EC_Point_IsInfinity(R.get())) {
          EXPECT_EQ(rc, 1);
          EXPECT_EQ(len, sizeof got);
          EXPECT_EQ(Hex(got, sizeof got), Hex(Bytes(sizeof got, 0xAB)));
          continue;
        }
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(NXVT_EC_Point_ToOctets(R.get(), form, want, &wantLen, c), 0);
        EXPECT_EQ(Hex(got, len), Hex(want, wantLen));
        // The byte just past the reported length is still the marker, so nothing is written beyond
        // the encoding.
        EXPECT_EQ(got[len], 0xAB);
      }
    }
  }
  // The point at infinity as P.
  Point inf;
  // Any scalar times the point at infinity is infinity, so MultShared must return 1.
  NXVT_BN k = Bn(Hex(rng.RandBytes(32)));
  uint8_t out[65];
  uint32_t len = sizeof out;
  EXPECT_EQ(NXVT_EC_Point_MultShared(&k, inf.get(), kEcFormUncompressed, out, &len, c), 1);
}

// Refusals write nothing: another form, too small a capacity, a missing
// argument, a point off the curve, a scalar above the limit, a curve
// without the dedicated arithmetic.
TEST(EcPoint, MultSharedRefusals) {
  Curve C(0);
  NXVT_EC_CURVE* c = C.c();
  NXVT_BN k = Bn("1234567890abcdef"), huge;
  // Every word of the largest record set to all ones: a scalar far above the limit MultSecret and
  // Mult accept.
  huge.count = NXVT_BN_MAX_WORDS;
  for (uint32_t i = 0; i < huge.count; ++i) huge.words[i] = 0xFFFFFFFFu;
  Point off;
  // G with Y + 1 is no longer on the curve.
  NXVT_EC_Point_Copy(off.get(), c->G);
  NXVT_BN_AddWord(off->Y, off->Y, 1);
  // A copy of the curve with a different id; per the comment above, it stands for a curve without
  // the dedicated arithmetic.
  NXVT_EC_CURVE other = *c;
  other.id = 0x01020304;
  uint8_t out[65];
  struct Case {
    const char* what;
    const NXVT_BN* k;
    const NXVT_EC_POINT* P;
    int32_t form;
    uint8_t* out;
    uint32_t cap;
    NXVT_EC_CURVE* curve;
  };
  const Case cases[] = {
      {"X form", &k, c->G, kEcFormX, out, 65, c},
      {"form 2", &k, c->G, 2, out, 65, c},
      {"compressed in 32", &k, c->G, kEcFormCompressed, out, 32, c},
      {"uncompressed in 64", &k, c->G, kEcFormUncompressed, out, 64, c},
      {"no scalar", nullptr, c->G, kEcFormCompressed, out, 65, c},
      {"no point", &k, nullptr, kEcFormCompressed, out, 65, c},
      {"no output", &k, c->G, kEcFormCompressed, nullptr, 65, c},
      {"point off the curve", &k, off.get(), kEcFormCompressed, out, 65, c},
      {"scalar above the limit", &huge, c->G, kEcFormCompressed, out, 65, c},
      {"no curve", &k, c->G, kEcFormCompressed, out, 65, nullptr},
      {"another curve", &k, c->G, kEcFormCompressed, out, 65, &other},
  };
  for (const Case& cs : cases) {
    std::memset(out, 0xAB, sizeof out);
    uint32_t len = cs.cap;
    // Each case must return -1, keep the capacity in len and leave all 65 bytes as 0xAB.
    EXPECT_EQ(NXVT_EC_Point_MultShared(cs.k, cs.P, cs.form, cs.out, &len, cs.curve), -1) << cs.what;
    EXPECT_EQ(len, cs.cap) << cs.what;
    EXPECT_EQ(Hex(out, sizeof out), Hex(Bytes(sizeof out, 0xAB))) << cs.what;
  }
  uint32_t len = 65;
  // A missing length pointer is refused too; it is tested apart because the table always passes
  // &len.
  EXPECT_EQ(NXVT_EC_Point_MultShared(&k, c->G, kEcFormCompressed, out, nullptr, c), -1);
  // The same arguments with a real length succeed, so the refusals above come from the single
  // changed argument.
  EXPECT_EQ(NXVT_EC_Point_MultShared(&k, c->G, kEcFormCompressed, out, &len, c), 0);
}

TEST_P(EcPointBoth, DualMultMatchesOpenSSL) {
  Curve C(GetParam());
  tvt::TestRng rng(0xD0A1 + GetParam());
  NXVT_BN n = Bn(OrderHex(GetParam()));
  struct Pair {
    std::string u1, u2;
  };
  std::vector<Pair> pairs = {{"0", "5"},
                             {"5", "0"},
                             {"3", "2"},
                             {"0", "0"},
                             {"1", "1"},
                             {"10", "1"},
                             {"1", Hex(rng.RandBytes(32))},
                             {Hex(rng.RandBytes(32)), "7"}};
  // 25 random pairs follow the fixed ones, which cover zero scalars on either side and both at
  // once.
  for (int i = 0; i < 25; ++i) pairs.push_back({Hex(rng.RandBytes(32)), Hex(rng.RandBytes(32))});
  for (const Pair& pr : pairs) {
    const std::string qHex = Ossl(C.nid(), rng.RandBytes(32));
    Point Q, R;
    ect::SetFromHex(Q.get(), qHex, C.c());
    NXVT_BN u1 = Bn(pr.u1), u2 = Bn(pr.u2);
    ASSERT_EQ(NXVT_EC_Point_DualMult(R.get(), &u1, Q.get(), &u2, C.c()), 0);
    EXPECT_EQ(Enc(R.get(), C.c()), Ossl(C.nid(), Be32(u2), Unhex(qHex), Be32(u1)))
        << C.name() << " u1=" << pr.u1 << " u2=" << pr.u2;
  }
  // Q the generator object itself, with u1 + u2 = n: the point at infinity;
  // and u1 + u2 = n + 1: G.
  NXVT_BN u1 = Bn(Hex(rng.RandBytes(31))), u2;
  // u2 = n - u1, so u1 * G + u2 * G = n * G, the point at infinity; u1 has 31 bytes and so stays
  // below n.
  NXVT_BN_Sub(&u2, &n, &u1);
  Point R;
  ASSERT_EQ(NXVT_EC_Point_DualMult(R.get(), &u1, C.c()->G, &u2, C.c()), 0);
  EXPECT_EQ(Enc(R.get(), C.c()), "inf");
  // Raising u2 by one gives (n + 1) * G = G.
  NXVT_BN_AddWord(&u2, &u2, 1);
  ASSERT_EQ(NXVT_EC_Point_DualMult(R.get(), &u1, C.c()->G, &u2, C.c()), 0);
  EXPECT_EQ(NXVT_EC_Point_Cmp(R.get(), C.c()->G, C.c()), 0);
}

TEST(EcPoint, DualMultMatchesLibsecp256k1Combine) {
  Curve C(0);
  secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_SIGN | SECP256K1_CONTEXT_VERIFY);
  tvt::TestRng rng(0xC0B1);
  for (int i = 0; i < 20; ++i) {
    Bytes q = rng.RandBytes(32), u1 = rng.RandBytes(32), u2 = rng.RandBytes(32);
    // Clearing the top bit keeps each scalar below 2^255 and so below the order n, which
    // libsecp256k1 requires.
    q[0] &= 0x7f, u1[0] &= 0x7f, u2[0] &= 0x7f;  // below n
    secp256k1_pubkey Q, A, B, S;
    ASSERT_EQ(secp256k1_ec_pubkey_create(ctx, &Q, q.data()), 1);
    // A = u1 * Q, B = u2 * G, and their sum S is the reference for u1 * Q + u2 * G.
    A = Q;
    ASSERT_EQ(secp256k1_ec_pubkey_tweak_mul(ctx, &A, u1.data()), 1);
    ASSERT_EQ(secp256k1_ec_pubkey_create(ctx, &B, u2.data()), 1);
    const secp256k1_pubkey* ins[2] = {&A, &B};
    ASSERT_EQ(secp256k1_ec_pubkey_combine(ctx, &S, ins, 2), 1);
    uint8_t qo[65], so[65];
    size_t ql = 65, sl = 65;
    secp256k1_ec_pubkey_serialize(ctx, qo, &ql, &Q, SECP256K1_EC_UNCOMPRESSED);
    secp256k1_ec_pubkey_serialize(ctx, so, &sl, &S, SECP256K1_EC_UNCOMPRESSED);
    Point P, R;
    // Q enters through the decoder as a 65-byte uncompressed encoding, which also exercises
    // NXVT_EC_Point_Decode.
    ASSERT_EQ(NXVT_EC_Point_Decode(P.get(), qo, ql, C.c()), 0);
    NXVT_BN a = Bn(u1), b = Bn(u2);
    ASSERT_EQ(NXVT_EC_Point_DualMult(R.get(), &a, P.get(), &b, C.c()), 0);
    EXPECT_EQ(Enc(R.get(), C.c()), Hex(so, sl));
  }
  secp256k1_context_destroy(ctx);
}

TEST_P(EcPointBoth, OrderAndSmallMultiples) {
  Curve C(GetParam());
  NXVT_EC_CURVE* c = C.c();
  NXVT_BN n = Bn(OrderHex(GetParam())), k;
  Point R, negG, twoG;
  ASSERT_EQ(NXVT_EC_Point_Mult(R.get(), &n, c->G, c), 0);
  EXPECT_TRUE(NXVT_EC_Point_IsInfinity(R.get()));
  // Infinity is represented with Z cleared to zero words, not only flagged.
  EXPECT_EQ(R->Z->count, 0u);
  NXVT_BN_SubWord(&k, &n, 1);
  ASSERT_EQ(NXVT_EC_Point_Mult(R.get(), &k, c->G, c), 0);
  ASSERT_EQ(NXVT_EC_Point_Neg(negG.get(), c->G, c), 0);
  EXPECT_EQ(NXVT_EC_Point_Cmp(R.get(), negG.get(), c), 0);
  k = Bn("0");
  ASSERT_EQ(NXVT_EC_Point_Mult(R.get(), &k, c->G, c), 0);
  EXPECT_TRUE(NXVT_EC_Point_IsInfinity(R.get()));
  k = Bn("1");
  ASSERT_EQ(NXVT_EC_Point_Mult(R.get(), &k, c->G, c), 0);
  EXPECT_EQ(NXVT_EC_Point_Cmp(R.get(), c->G, c), 0);
  k = Bn("2");
  ASSERT_EQ(NXVT_EC_Point_Mult(R.get(), &k, c->G, c), 0);
  ASSERT_EQ(NXVT_EC_Point_Dbl(twoG.get(), c->G, c), 0);
  EXPECT_EQ(NXVT_EC_Point_Cmp(R.get(), twoG.get(), c), 0);
  // Scalars above n wrap: (n + 5) G = 5 G; 2^300 is accepted, 2^1023 too,
  // but a scalar beyond 1023 bits is refused rather than overrunning.
  NXVT_BN_AddWord(&k, &n, 5);
  ASSERT_EQ(NXVT_EC_Point_Mult(R.get(), &k, c->G, c), 0);
  EXPECT_EQ(Enc(R.get(), c), Ossl(C.nid(), Unhex("05")));
  // 4 followed by 255 hex zeros is 2^2 * 2^1020 = 2^1022, exactly 1023 bits, the largest size
  // accepted.
  k = Bn("4" + std::string(255, '0'));  // 2^1022: 1023 bits
  EXPECT_EQ(NXVT_EC_Point_Mult(R.get(), &k, c->G, c), 0);
  // 1 followed by 256 hex zeros is 2^1024, 1025 bits, so both Mult and DualMult must refuse it.
  k = Bn("1" + std::string(256, '0'));
  EXPECT_EQ(NXVT_EC_Point_Mult(R.get(), &k, c->G, c), -1);
  EXPECT_EQ(NXVT_EC_Point_DualMult(R.get(), &k, c->G, &n, c), -1);
}

TEST_P(EcPointBoth, AdditionFormulas) {
  Curve C(GetParam());
  NXVT_EC_CURVE* c = C.c();
  tvt::TestRng rng(0xADD + GetParam());
  for (int i = 0; i < 10; ++i) {
    Bytes a = rng.RandBytes(32), b = rng.RandBytes(32);
    Point P, Q, R, D, N;
    ect::SetFromHex(P.get(), Ossl(C.nid(), a), c);
    ect::SetFromHex(Q.get(), Ossl(C.nid(), b), c);
    // Jacobian P (Z != 1): 2P first, then P + P, P + Q and P + (-P).
    ASSERT_EQ(NXVT_EC_Point_Dbl(D.get(), P.get(), c), 0);
    Point P2, P2copy;
    // D + P adds two different points, giving 3P with a Z other than one.
    ASSERT_EQ(NXVT_EC_Point_Add(P2.get(), D.get(), P.get(), c), 0);  // 3P, Jacobian
    ASSERT_EQ(NXVT_EC_Point_Copy(P2copy.get(), P2.get()), 0);
    // Two separate objects holding the same point: Add must notice that they are equal and double,
    // giving 6P.
    ASSERT_EQ(NXVT_EC_Point_Add(R.get(), P2.get(), P2copy.get(), c), 0);  // 3P + 3P, distinct objects
    Point six;
    NXVT_BN k6 = Bn("6");
    ASSERT_EQ(NXVT_EC_Point_Mult(six.get(), &k6, P.get(), c), 0);
    EXPECT_EQ(NXVT_EC_Point_Cmp(R.get(), six.get(), c), 0);
    // The same object passed as both inputs must also take the doubling path: P + P = 2P = D.
    ASSERT_EQ(NXVT_EC_Point_Add(R.get(), P.get(), P.get(), c), 0);  // same object
    EXPECT_EQ(NXVT_EC_Point_Cmp(R.get(), D.get(), c), 0);
    // Adding 3P and -3P must give infinity rather than a division by zero in the slope.
    ASSERT_EQ(NXVT_EC_Point_Neg(N.get(), P2.get(), c), 0);
    ASSERT_EQ(NXVT_EC_Point_Add(R.get(), P2.get(), N.get(), c), 0);
    EXPECT_TRUE(NXVT_EC_Point_IsInfinity(R.get()));
    // The mixed addition gives 3P + Q; its expected scalar is built next as (3a + b) mod n.
    ASSERT_EQ(NXVT_EC_Point_AddAffine(R.get(), P2.get(), Q.get(), c), 0);
    NXVT_BN three = Bn("3");
    NXVT_BN sum;
    NXVT_BN av = Bn(a), bv = Bn(b);
    NXVT_BN_Mul(&sum, &av, &three);
    NXVT_BN_Add(&sum, &sum, &bv);
    NXVT_BN n = Bn(OrderHex(GetParam()));
    NXVT_BN_Mod(&sum, &n);
    EXPECT_EQ(Enc(R.get(), c), Ossl(C.nid(), Be32(sum)));
    // Infinity is the neutral element on both sides.
    Point I;
    ASSERT_EQ(NXVT_EC_Point_Add(R.get(), I.get(), Q.get(), c), 0);
    EXPECT_EQ(NXVT_EC_Point_Cmp(R.get(), Q.get(), c), 0);
    ASSERT_EQ(NXVT_EC_Point_Add(R.get(), Q.get(), I.get(), c), 0);
    EXPECT_EQ(NXVT_EC_Point_Cmp(R.get(), Q.get(), c), 0);
  }
}

TEST_P(EcPointBoth, CompareScaledAndInfinity) {
  Curve C(GetParam());
  NXVT_EC_CURVE* c = C.c();
  Point S, I, J;
  NXVT_BN l = Bn("1234567890abcdef1234567890abcdef"), t;
  c->fieldSqr(&t, &l);
  c->fieldMul(S->X, c->G->X, &t);
  c->fieldMul(&t, &t, &l);
  c->fieldMul(S->Y, c->G->Y, &t);
  *S->Z = l;
  EXPECT_EQ(NXVT_EC_Point_Cmp(S.get(), c->G, c), 0);
  EXPECT_EQ(NXVT_EC_Point_IsOnCurve(S.get(), c), 1);
  // Infinity never equals a finite point, whatever X and Y it stores; two
  // points at infinity are equal.
  I->X->count = 0;
  I->Y->count = 0;
  EXPECT_EQ(NXVT_EC_Point_Cmp(I.get(), c->G, c), 1);
  EXPECT_EQ(NXVT_EC_Point_Cmp(c->G, I.get(), c), 1);
  *J->X = Bn("5");
  // J has X = 5 but is still at infinity, so equality of two infinite points does not depend on
  // the stored coordinates.
  EXPECT_EQ(NXVT_EC_Point_Cmp(I.get(), J.get(), c), 0);
  EXPECT_EQ(NXVT_EC_Point_YParity(I.get(), c), -1);
  // A missing curve gives -1, unlike the 0 (equal) and 1 (different) results above.
  EXPECT_EQ(NXVT_EC_Point_Cmp(I.get(), J.get(), nullptr), -1);
}

TEST(EcPoint, WnafDigits) {
  struct Case {
    std::string k;
    std::vector<int32_t> digits;
  };
  // Worked examples: 9 = -7 + 1 * 2^4 and 15 = -1 + 2^4, so each has its nonzero digits four
  // places apart, with the least significant digit first.
  const Case cases[] = {
      {"0", {}}, {"7", {7}}, {"9", {-7, 0, 0, 0, 1}}, {"f", {-1, 0, 0, 0, 1}}, {"1", {1}}, {"2", {0, 1}},
  };
  for (const Case& c : cases) {
    int32_t d[kEcWnafDigits];
    NXVT_BN k = Bn(c.k);
    const int32_t n = NXVT_EC_ScalarToWNAF(d, &k);
    // A negative count (failure) is treated as no digits, so the vector comparison still reports
    // it.
    EXPECT_EQ(std::vector<int32_t>(d, d + (n > 0 ? n : 0)), c.digits) << c.k;
  }
  // Any scalar: digits are odd or 0 in -7..7, one nonzero per four, and they
  // sum back to k.
  tvt::TestRng rng(0x3AF);
  for (int i = 0; i < 50; ++i) {
    // Scalars of 1 to 127 random bytes, at most 1016 bits, all below the 1023-bit limit.
    Bytes kb = rng.RandBytes(1 + rng.Below(127));
    NXVT_BN k = Bn(kb);
    int32_t d[kEcWnafDigits];
    const int32_t n = NXVT_EC_ScalarToWNAF(d, &k);
    ASSERT_GT(n, 0);
    // A wNAF may be one digit longer than the binary scalar, since a carry can move past the top
    // bit.
    ASSERT_LE(static_cast<uint32_t>(n), NXVT_BN_BitLen(&k) + 1);
    NXVT_BN pos = Bn("0"), neg = Bn("0");
    // last starts at n + 3, so the first nonzero digit met (index at most n - 1) always passes the
    // spacing check.
    int last = n + 3;
    for (int32_t j = n - 1; j >= 0; --j) {
      // Rebuilds the scalar Horner-style from the top digit down: double both sums, then add the
      // digit's size to pos or neg according to its sign.
      NXVT_BN_Shl1Self(&pos);
      NXVT_BN_Shl1Self(&neg);
      if (d[j] == 0) continue;
      EXPECT_TRUE(d[j] % 2 != 0 && d[j] >= -7 && d[j] <= 7);
      // Width-4 NAF: each nonzero digit is followed by at least three zeros, so two nonzero
      // indices differ by at least 4.
      EXPECT_GE(last - j, 4);
      last = j;
      if (d[j] > 0)
        NXVT_BN_AddWord(&pos, &pos, d[j]);
      else
        NXVT_BN_AddWord(&neg, &neg, -d[j]);
    }
    NXVT_BN diff;
    // k = pos - neg must come out exactly; the test also expects 1 from the subtraction.
    EXPECT_EQ(NXVT_BN_Sub(&diff, &pos, &neg), 1);
    EXPECT_EQ(ect::Hex64(diff), ect::Hex64(k));
  }
  // 2^1024 is over the 1023-bit scalar limit, so the recoding refuses it with -1.
  NXVT_BN big = Bn("1" + std::string(256, '0'));
  int32_t d[kEcWnafDigits];
  EXPECT_EQ(NXVT_EC_ScalarToWNAF(d, &big), -1);
}

// A point off the curve is refused by the multiplications: its multiples
// would be meaningless and could give away a secret scalar.
TEST_P(EcPointBoth, MultRefusesPointOffCurve) {
  Curve C(GetParam());
  NXVT_EC_CURVE* c = C.c();
  Point P, R;
  NXVT_EC_Point_Copy(P.get(), c->G);
  NXVT_BN_AddWord(P->Y, P->Y, 1);
  // A small scalar is refused as well, so the curve check covers short scalars as well as
  // full-size ones.
  NXVT_BN k = Bn("123456789abcdef"), small = Bn("3");
  EXPECT_EQ(NXVT_EC_Point_Mult(R.get(), &k, P.get(), c), -1);
  EXPECT_EQ(NXVT_EC_Point_Mult(R.get(), &small, P.get(), c), -1);
  EXPECT_EQ(NXVT_EC_Point_DualMult(R.get(), &k, P.get(), &k, c), -1);
  EXPECT_EQ(NXVT_EC_Point_Mult(nullptr, &k, c->G, c), -1);
  EXPECT_EQ(NXVT_EC_Point_Mult(R.get(), nullptr, c->G, c), -1);
  EXPECT_EQ(NXVT_EC_Point_DualMult(R.get(), &k, c->G, &k, nullptr), -1);
  // An unloaded curve fails instead of computing with empty parameters.
  NXVT_EC_CURVE* empty = NXVT_EC_Curve_New();
  EXPECT_EQ(NXVT_EC_Point_Mult(R.get(), &k, c->G, empty), -1);
  NXVT_EC_Curve_Free(empty);
}

// A field method that fails on its n-th call (counting from 1; 0 never),
// forwarding to the curve's own method otherwise.
NXVT_EC_FieldBinFn g_realMul = nullptr;
// The curve's real field methods, saved so the wrappers can forward to them and the test can
// restore them.
NXVT_EC_FieldSqrFn g_realSqr = nullptr;
// Counts field calls since the counter was last reset to zero.
long g_fieldCalls = 0;
// The call number that fails; zero never matches, because the counter is raised before the
// comparison.
long g_failAt = 0;
// Increments first, so the first call counts as 1; with g_failAt = 3 the third multiply or square
// returns -1.
bool FailNow() { return ++g_fieldCalls == g_failAt; }
// Multiplies and squares share one counter, so a failure can fall on either kind of call.
int32_t FlakyMul(NXVT_BN* r, const NXVT_BN* a, const NXVT_BN* b) { return FailNow() ? -1 : g_realMul(r, a, b); }
int32_t FlakySqr(NXVT_BN* r, const NXVT_BN* a) { return FailNow() ? -1 : g_realSqr(r, a); }

// A point method that fails anywhere inside a multiplication makes the whole
// multiplication fail and leaves R as it was; it never hands back a point
// computed past the failure. (A failure inside the generator comparison only
// changes which table is used, so a correct result is also acceptable.)
TEST_P(EcPointBoth, MultReportsFailingFieldMethods) {
  Curve C(GetParam());
  NXVT_EC_CURVE* c = C.c();
  g_realMul = c->fieldMul;
  g_realSqr = c->fieldSqr;
  tvt::TestRng rng(0xFA11 + GetParam());
  Point Q;
  ect::SetFromHex(Q.get(), Ossl(C.nid(), rng.RandBytes(32)), c);
  NXVT_BN big = Bn(Hex(rng.RandBytes(32))), small = Bn("5"), other = Bn(Hex(rng.RandBytes(32)));
  struct Op {
    const char* name;
    std::function<int32_t(NXVT_EC_POINT*)> run;
  };
  const Op ops[] = {
      {"k*G", [&](NXVT_EC_POINT* R) { return NXVT_EC_Point_MultSecret(R, &big, c->G, c); }},
      {"k*Q", [&](NXVT_EC_POINT* R) { return NXVT_EC_Point_MultSecret(R, &big, Q.get(), c); }},
      {"5*Q", [&](NXVT_EC_POINT* R) { return NXVT_EC_Point_Mult(R, &small, Q.get(), c); }},
      {"u1*Q+u2*G", [&](NXVT_EC_POINT* R) { return NXVT_EC_Point_DualMult(R, &big, Q.get(), &other, c); }},
      {"3*Q+2*G",
       [&](NXVT_EC_POINT* R) {
         NXVT_BN three = Bn("3"), two = Bn("2");
         return NXVT_EC_Point_DualMult(R, &three, Q.get(), &two, c);
       }},
  };
  for (const Op& op : ops) {
    // The right answer, and how many field calls it takes, with the cache
    // dropped so that its building is counted too.
    NXVT_EC_Curve_DropCache(c);
    // The wrappers are installed on this curve object only, and stay until they are restored at
    // the end of each operation.
    c->fieldMul = FlakyMul;
    c->fieldSqr = FlakySqr;
    g_fieldCalls = 0;
    g_failAt = 0;
    Point want;
    ASSERT_EQ(op.run(want.get()), 0) << op.name;
    const long total = g_fieldCalls;
    ASSERT_GT(total, 0);
    const std::string wantEnc = Enc(want.get(), c);
    // At most about 400 failure points per operation: with 12000 calls the step is 30; with 400 or
    // fewer, every call is tried.
    const long step = total > 400 ? total / 400 : 1;
    int failed = 0;
    // Each run drops the cache again, so the calls counted here match the counted reference run,
    // cache building included.
    for (long at = 1; at <= total; at += step) {
      NXVT_EC_Curve_DropCache(c);
      Point R;
      // R starts as a copy of Q, so a failed run can be checked for having left R unchanged.
      NXVT_EC_Point_Copy(R.get(), Q.get());  // marker
      g_fieldCalls = 0;
      g_failAt = at;
      const int32_t rc = op.run(R.get());
      g_failAt = 0;
      // A run may still succeed when the failing call fell where it only changes the path taken;
      // the result must then be right.
      if (rc == 0) {
        EXPECT_EQ(Enc(R.get(), c), wantEnc) << op.name << " failing call " << at << " of " << total;
      } else {
        ++failed;
        EXPECT_EQ(rc, -1) << op.name;
        // A failing run must leave R comparing equal to the Q marker, so no partial result is
        // written.
        EXPECT_EQ(NXVT_EC_Point_Cmp(R.get(), Q.get(), c), 0) << op.name << ": R changed, failing call " << at;
      }
    }
    EXPECT_GT(failed, 0) << op.name;
    // Restored after each operation, so the next operation starts again from the real methods.
    c->fieldMul = g_realMul;
    c->fieldSqr = g_realSqr;
  }
}

TEST_P(EcPointBoth, DecodeBothParitiesMatchesOpenSSL) {
  Curve C(GetParam());
  NXVT_EC_CURVE* c = C.c();
  tvt::TestRng rng(0xDEC + GetParam());
  int parity[2] = {0, 0};
  for (int i = 0; i < 30; ++i) {
    const std::string full = Ossl(C.nid(), rng.RandBytes(32));
    Bytes fb = Unhex(full);
    Bytes comp(33);
    // The compressed prefix is 02 or 03, after the parity of the last byte of Y in the
    // uncompressed encoding.
    comp[0] = 0x02 | (fb[64] & 1);
    std::copy(fb.begin() + 1, fb.begin() + 33, comp.begin() + 1);
    ++parity[fb[64] & 1];
    Point P;
    ASSERT_EQ(NXVT_EC_Point_Decode(P.get(), comp.data(), comp.size(), c), 0);
    EXPECT_EQ(Enc(P.get(), c), full);
    EXPECT_EQ(NXVT_EC_Point_YParity(P.get(), c), fb[64] & 1);
    // Hybrid form with the matching parity bit.
    Bytes hyb = fb;
    // The hybrid prefix is 06 or 07, with the same parity bit, followed by both coordinates.
    hyb[0] = 0x06 | (fb[64] & 1);
    ASSERT_EQ(NXVT_EC_Point_Decode(P.get(), hyb.data(), hyb.size(), c), 0);
    EXPECT_EQ(Enc(P.get(), c), full);
  }
  // Both parities must have occurred in the 30 random points, so both branches of the square-root
  // choice were exercised.
  EXPECT_GT(parity[0], 0);
  EXPECT_GT(parity[1], 0);
}

// Strict SEC 1 reading: every malformed encoding is refused and leaves the
// point untouched.
TEST_P(EcPointBoth, StrictDecodingTable) {
  Curve C(GetParam());
  NXVT_EC_CURVE* c = C.c();
  const std::string g = Enc(c->G, c);  // 04 || X || Y
  const std::string gx = g.substr(2, 64), gy = g.substr(66, 64);
  // G's own Y parity decides which compressed and hybrid prefixes are right for the table below.
  const bool yOdd = (Unhex(gy)[31] & 1) != 0;
  const std::string pHex = ect::Hex64(*c->p);
  // p + 5 must not be reduced to 5; the table expects it refused.
  NXVT_BN xp5 = *c->p;
  NXVT_BN_AddWord(&xp5, &xp5, 5);
  // An X with no point: search from 5 upwards (checked against OpenSSL below).
  std::string noRootX;
  // Tries X = 5, 6, ... until Decompress with parity 0 fails; the X is then written as 32
  // big-endian bytes.
  for (uint32_t x = 5; noRootX.empty(); ++x) {
    Point T;
    *T->X = Bn(std::to_string(x));
    if (NXVT_EC_Point_Decompress(T.get(), 0, c) != 0) noRootX = ect::HexBE(Bn(std::to_string(x)), 32);
  }
  // y + p fits in 32 bytes only if y is small enough; otherwise the table uses p itself as Y,
  // which is also >= p.
  const std::string gyPlusP = [&] {
    NXVT_BN y = Bn(gy);
    NXVT_BN_Add(&y, &y, c->p);
    return ect::Hex64(y);
  }();
  struct Case {
    std::string hex;
    bool ok;
    const char* why;
  };
  const Case cases[] = {
      {"00", true, "infinity"},
      {"0000", false, "infinity with trailing byte"},
      {"", false, "empty"},
      {std::string(yOdd ? "03" : "02") + gx, true, "compressed, G's parity"},
      {std::string(yOdd ? "02" : "03") + gx, true, "compressed, other parity: -G"},
      {"02" + gx.substr(0, 62), false, "compressed short"},
      {"02" + gx + "00", false, "compressed long"},
      {"02" + pHex, false, "compressed X = p"},
      {"02" + ect::Hex64(xp5), false, "compressed X = p + 5 (wraps)"},
      {"02" + noRootX, false, "compressed X without root"},
      {g, true, "uncompressed"},
      {g.substr(0, 128), false, "uncompressed short"},
      {g + "00", false, "uncompressed long"},
      {"04" + gx + gx, false, "uncompressed off curve"},
      {"04" + pHex + gy, false, "uncompressed X = p"},
      {gyPlusP.size() == 64 ? "04" + gx + gyPlusP : "04" + gx + pHex, false, "uncompressed Y >= p"},
      {(yOdd ? "07" : "06") + gx + gy, true, "hybrid right parity"},
      {(yOdd ? "06" : "07") + gx + gy, false, "hybrid wrong parity"},
      {"06" + gx + gy.substr(0, 62), false, "hybrid short"},
      {"01" + gx, false, "tag 01"},
      {"05" + gx + gy, false, "tag 05"},
      {"08" + gx + gy, false, "tag 08"},
      {"ff", false, "tag ff"},
  };
  for (const Case& cs : cases) {
    Point P;
    NXVT_EC_Point_Copy(P.get(), c->G);
    // Marks P with Z = 2, so a refused decode can be seen to keep the old point: Z stays 2 and X
    // stays G's X.
    NXVT_BN_AddWord(P->Z, P->Z, 1);  // marker: Z = 2
    Bytes b = Unhex(cs.hex);
    const uint8_t dummy = 0;
    // A non-null pointer is passed for the empty case, so the refusal comes from the length and
    // not from the missing-pointer check tested below.
    const int32_t rc = NXVT_EC_Point_Decode(P.get(), b.empty() ? &dummy : b.data(), b.size(), c);
    EXPECT_EQ(rc, cs.ok ? 0 : -1) << C.name() << ": " << cs.why;
    if (!cs.ok) {
      EXPECT_EQ(ect::Hex64(*P->Z), ect::Hex64(Bn("2"))) << cs.why;
      EXPECT_EQ(ect::Hex64(*P->X), gx) << cs.why;
    } else if (cs.hex != "00") {
      Point negG;
      NXVT_EC_Point_Neg(negG.get(), c->G, c);
      // Only the other-parity compressed case should decode to -G; its description holds the "-G"
      // marker used here.
      const bool wantNeg = std::string(cs.why).find("-G") != std::string::npos;
      EXPECT_EQ(NXVT_EC_Point_Cmp(P.get(), wantNeg ? negG.get() : c->G, c), 0) << cs.why;
    } else {
      EXPECT_TRUE(NXVT_EC_Point_IsInfinity(P.get()));
    }
  }
  // The searched X has no point according to OpenSSL too.
  EC_GROUP* grp = EC_GROUP_new_by_curve_name(C.nid());
  EC_POINT* q = EC_POINT_new(grp);
  Bytes nb = Unhex("02" + noRootX);
  EXPECT_EQ(EC_POINT_oct2point(grp, q, nb.data(), nb.size(), nullptr), 0);
  EC_POINT_free(q);
  EC_GROUP_free(grp);
  // Missing arguments.
  Point P;
  Bytes gb = Unhex(g);
  EXPECT_EQ(NXVT_EC_Point_Decode(nullptr, gb.data(), gb.size(), c), -1);
  EXPECT_EQ(NXVT_EC_Point_Decode(P.get(), nullptr, gb.size(), c), -1);
  EXPECT_EQ(NXVT_EC_Point_Decode(P.get(), gb.data(), gb.size(), nullptr), -1);
}

TEST_P(EcPointBoth, EncodingForms) {
  Curve C(GetParam());
  NXVT_EC_CURVE* c = C.c();
  const std::string g = Enc(c->G, c);
  EXPECT_EQ(g, Ossl(C.nid(), Unhex("01")));
  uint8_t out[65];
  uint32_t len = sizeof out;
  // ToOctets takes the capacity in len and writes back the encoded length.
  ASSERT_EQ(NXVT_EC_Point_ToOctets(c->G, kEcFormCompressed, out, &len, c), 0);
  EXPECT_EQ(len, 33u);
  EXPECT_EQ(Hex(out + 1, 32), g.substr(2, 64));
  // Only on the code-0 curve is G's compressed prefix 02 (even Y) fixed by this test.
  if (GetParam() == 0) {
    EXPECT_EQ(out[0], 0x02);
  }
  len = sizeof out;
  ASSERT_EQ(NXVT_EC_Point_ToOctets(c->G, kEcFormX, out, &len, c), 0);
  EXPECT_EQ(Hex(out, len), g.substr(2, 64));
  // Failures write nothing and keep the length: unknown form, too small a
  // buffer, the point at infinity, a point off the curve.
  Point I, Off;
  NXVT_EC_Point_Copy(Off.get(), c->G);
  // X + 1 takes G off the curve; encoding it must fail, not emit its coordinates.
  NXVT_BN_AddWord(Off->X, Off->X, 1);
  struct Bad {
    const NXVT_EC_POINT* P;
    int32_t form;
    uint32_t cap;
  };
  const Bad bad[] = {{c->G, 2, 65},
                     {c->G, kEcFormUncompressed, 64},
                     {c->G, kEcFormCompressed, 32},
                     {I.get(), kEcFormCompressed, 65},
                     {I.get(), kEcFormX, 65},
                     {Off.get(), kEcFormUncompressed, 65}};
  for (const Bad& b : bad) {
    memset(out, 0xAB, sizeof out);
    len = b.cap;
    // Encoding failures return 1, unlike the -1 of decoding and multiplication; the length and the
    // first output byte stay as they were.
    EXPECT_EQ(NXVT_EC_Point_ToOctets(b.P, b.form, out, &len, c), 1) << b.form << " " << b.cap;
    EXPECT_EQ(len, b.cap);
    EXPECT_EQ(out[0], 0xAB);
  }
  len = 65;
  // Null output, length or curve are refused with 1 before the form is looked at.
  EXPECT_EQ(NXVT_EC_Point_ToOctets(c->G, 0, nullptr, &len, c), 1);
  EXPECT_EQ(NXVT_EC_Point_ToOctets(c->G, 0, out, nullptr, c), 1);
  EXPECT_EQ(NXVT_EC_Point_ToOctets(c->G, 0, out, &len, nullptr), 1);
}

// Wycheproof ECDH over raw SEC 1 points (P-256): every invalid public key is
// refused by the decoder; for the others the X of d*P is the shared secret.
TEST(EcPoint, WycheproofEcdhP256Points) {
  Curve C(1);
  // Needs the Wycheproof file under the test vector path; reading it is left to the tvt helpers.
  const Json::Value doc = tvt::ReadJson(tvt::VectorPath("wycheproof/ecdh_secp256r1_ecpoint_test.json"));
  int valid = 0, refused = 0;
  for (const Json::Value& group : doc["testGroups"]) {
    for (const Json::Value& t : group["tests"]) {
      const std::string id = "tcId " + t["tcId"].asString() + " " + t["comment"].asString();
      const Bytes pub = Unhex(t["public"].asString());
      Point P, R;
      // Empty public keys still get a non-null pointer, as in StrictDecodingTable.
      const uint8_t dummy = 0;
      const int32_t rc = NXVT_EC_Point_Decode(P.get(), pub.empty() ? &dummy : pub.data(), pub.size(), C.c());
      if (t["result"].asString() == "invalid") {
        EXPECT_EQ(rc, -1) << id;
        ++refused;
        continue;
      }
      ASSERT_EQ(rc, 0) << id;
      NXVT_BN d = Bn(Unhex(t["private"].asString()));
      // The ECDH shared secret is the X coordinate of d * P, taken below in X form.
      ASSERT_EQ(NXVT_EC_Point_MultSecret(R.get(), &d, P.get(), C.c()), 0) << id;
      uint8_t x[32];
      uint32_t xl = sizeof x;
      ASSERT_EQ(NXVT_EC_Point_ToOctets(R.get(), kEcFormX, x, &xl, C.c()), 0) << id;
      EXPECT_EQ(Hex(x, xl), t["shared"].asString()) << id;
      uint8_t s[33];
      uint32_t sl = sizeof s;
      ASSERT_EQ(NXVT_EC_Point_MultShared(&d, P.get(), kEcFormCompressed, s, &sl, C.c()), 0) << id;
      // MultShared in compressed form must carry the same X after its one-byte prefix.
      EXPECT_EQ(Hex(s + 1, 32), t["shared"].asString()) << id;
      ++valid;
    }
  }
  // Minimum counts make sure the vector file was read and both kinds of case were run, not
  // skipped.
  EXPECT_GT(valid, 300);
  EXPECT_GT(refused, 20);
}

// Wycheproof ECDH on secp256k1: the public keys come as SubjectPublicKeyInfo.
// Only keys in the plain named-curve form carry a bare SEC 1 point after a
// fixed prefix; the others test ASN.1 parsing, which is not this layer's.
TEST(EcPoint, WycheproofEcdhSecp256k1Points) {
  Curve C(0);
  // Two fixed hex prefixes; a key is used only when its encoding starts with one of them and is
  // followed by exactly a 65-byte or 33-byte point.
  const std::string prefixes[2] = {"3056301006072a8648ce3d020106052b8104000a034200",
                                   "3036301006072a8648ce3d020106052b8104000a032200"};
  const Json::Value doc = tvt::ReadJson(tvt::VectorPath("wycheproof/ecdh_secp256k1_test.json"));
  int valid = 0, refused = 0;
  for (const Json::Value& group : doc["testGroups"]) {
    for (const Json::Value& t : group["tests"]) {
      const std::string spki = t["public"].asString();
      std::string point;
      for (const std::string& pre : prefixes) {
        const size_t want = pre == prefixes[0] ? 65 : 33;
        // rfind with position 0 is a prefix test; the length check rejects keys whose wrapping has
        // extra or missing bytes.
        if (spki.rfind(pre, 0) == 0 && spki.size() == pre.size() + 2 * want) point = spki.substr(pre.size());
      }
      // InvalidAsn cases alter the DER wrapping (one even alters the point
      // inside a bit string it declares malformed); they belong to an ASN.1
      // parser, which this layer does not have.
      bool asn = false;
      for (const Json::Value& fl : t["flags"]) asn = asn || fl.asString() == "InvalidAsn";
      if (point.empty() || asn) continue;
      const std::string id = "tcId " + t["tcId"].asString() + " " + t["comment"].asString();
      const Bytes pub = Unhex(point);
      Point P, R;
      const int32_t rc = NXVT_EC_Point_Decode(P.get(), pub.data(), pub.size(), C.c());
      if (t["result"].asString() == "invalid") {
        EXPECT_EQ(rc, -1) << id;
        ++refused;
        continue;
      }
      ASSERT_EQ(rc, 0) << id;
      NXVT_BN d = Bn(Unhex(t["private"].asString()));
      ASSERT_EQ(NXVT_EC_Point_MultSecret(R.get(), &d, P.get(), C.c()), 0) << id;
      uint8_t x[32];
      uint32_t xl = sizeof x;
      ASSERT_EQ(NXVT_EC_Point_ToOctets(R.get(), kEcFormX, x, &xl, C.c()), 0) << id;
      EXPECT_EQ(Hex(x, xl), t["shared"].asString()) << id;
      uint8_t s[33];
      uint32_t sl = sizeof s;
      // As for P-256, the compressed MultShared output must equal the shared X after its prefix
      // byte.
      ASSERT_EQ(NXVT_EC_Point_MultShared(&d, P.get(), kEcFormCompressed, s, &sl, C.c()), 0) << id;
      EXPECT_EQ(Hex(s + 1, 32), t["shared"].asString()) << id;
      ++valid;
    }
  }
  // Fewer refusals are expected here, since only invalid keys whose DER wrapping matches a prefix
  // reach the decoder.
  EXPECT_GT(valid, 300);
  EXPECT_GT(refused, 5);
}

}  // namespace
