// The prime-order check on Ed25519 public keys: its verdict equals
// libsodium's crypto_core_ed25519_is_valid_point on random strings, on the
// eight points of small order, on keys with a small-order component and on
// the edge encodings of y and of the sign bit. The small-order check of
// verification: every encoding of those eight points, and nothing else.
#include "crypto/ed25519/ed25519_point.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <iterator>
#include <string>
#include <vector>

#include "ed25519_small_order_testing.h"
#include "tv_test.h"

namespace {

using tvt::Bytes;
using tvt::Hex;
using tvt::Unhex;

// The eight points of small order, the identity first.
const std::vector<std::string> kSmallOrder = edsmall::Canonical();

bool Ours(const Bytes& key) { return NXVT_Ed25519_IsPrimeOrderPoint(key.data()) == 1; }
bool Sodium(const Bytes& key) { return crypto_core_ed25519_is_valid_point(key.data()) == 1; }

Bytes RandomKey() {
  Bytes key(32);
  randombytes_buf(key.data(), key.size());
  return key;
}

// The public key of a random private key.
Bytes DerivedKey() {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  return Bytes(pk, pk + sizeof pk);
}

class Ed25519PointCheck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }
};

TEST_F(Ed25519PointCheck, SmallOrderPointsDecodeAndAreRefused) {
  for (const std::string& hex : kSmallOrder) {
    SCOPED_TRACE(hex);
    const Bytes key = Unhex(hex);
    NXVT_ED_POINT p;
    ASSERT_EQ(NXVT_Ed25519_PointDecode(&p, key.data()), 0) << "a point of the curve";
    EXPECT_EQ(NXVT_Ed25519_IsSmallOrderEncoding(key.data()), 1);
    // [8]P is the identity.
    for (int i = 0; i < 3; ++i) NXVT_Ed25519_PointDbl(&p, &p);
    unsigned char enc[32];
    NXVT_Ed25519_PointEncode(enc, &p);
    EXPECT_EQ(Hex(enc, 32), kSmallOrder[0]);
    EXPECT_FALSE(Ours(key));
    EXPECT_FALSE(Sodium(key));
  }
}

TEST_F(Ed25519PointCheck, DerivedKeysAndMixedOrderKeys) {
  for (int i = 0; i < 64; ++i) {
    const Bytes key = DerivedKey();
    SCOPED_TRACE(Hex(key));
    ASSERT_TRUE(Ours(key));
    ASSERT_TRUE(Sodium(key));
    EXPECT_EQ(NXVT_Ed25519_IsSmallOrderEncoding(key.data()), 0);
    // The same key plus each point of small order but the identity: a point
    // of the curve whose order is 2L, 4L or 8L.
    for (size_t t = 1; t < std::size(kSmallOrder); ++t) {
      Bytes mixed(32);
      ASSERT_EQ(crypto_core_ed25519_add(mixed.data(), key.data(), Unhex(kSmallOrder[t]).data()), 0);
      NXVT_ED_POINT p;
      ASSERT_EQ(NXVT_Ed25519_PointDecode(&p, mixed.data()), 0);
      EXPECT_FALSE(Ours(mixed)) << Hex(mixed);
      // Of order 2L, 4L or 8L: not of small order.
      EXPECT_EQ(NXVT_Ed25519_IsSmallOrderEncoding(mixed.data()), 0) << Hex(mixed);
      EXPECT_FALSE(Sodium(mixed)) << Hex(mixed);
    }
  }
}

TEST_F(Ed25519PointCheck, RandomStringsGetLibsodiumsVerdict) {
  int accepted = 0, decoded = 0;
  for (int i = 0; i < 3000; ++i) {
    const Bytes key = RandomKey();
    NXVT_ED_POINT p;
    if (NXVT_Ed25519_PointDecode(&p, key.data()) == 0) ++decoded;
    const bool ours = Ours(key);
    ASSERT_EQ(ours, Sodium(key)) << Hex(key);
    if (ours) ++accepted;
  }
  // About half the strings decode and an eighth of those lie in the subgroup:
  // both verdicts were seen many times.
  EXPECT_GT(decoded, 1200);
  EXPECT_GT(accepted, 100);
  EXPECT_LT(accepted, decoded);
}

TEST_F(Ed25519PointCheck, EdgeEncodings) {
  const std::string ones(62, 'f');
  struct Case {
    const char* why;
    std::string hex;
  };
  const Case cases[] = {
      {"y = p - 1 (order 2)", "ec" + ones.substr(0, 60) + "7f"},
      {"y = p - 1, sign bit set (x = 0)", "ec" + ones.substr(0, 60) + "ff"},
      {"y = p", "ed" + ones.substr(0, 60) + "7f"},
      {"y = p, sign bit set", "ed" + ones.substr(0, 60) + "ff"},
      {"y = p + 1", "ee" + ones.substr(0, 60) + "7f"},
      {"y = p + 1, sign bit set", "ee" + ones.substr(0, 60) + "ff"},
      {"y = 2^255 - 1", "ff" + ones.substr(0, 60) + "7f"},
      {"all bits set", "ff" + ones.substr(0, 60) + "ff"},
      {"y = 1, x = 0 (identity)", "01" + std::string(62, '0')},
      {"y = 1, x = 0 with the sign bit", "01" + std::string(60, '0') + "80"},
      {"y = 2: x^2 has no root", "02" + std::string(62, '0')},
      {"no square root", "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d"},
      {"the base point", "5866666666666666666666666666666666666666666666666666666666666666"},
      {"the base point, other sign", "58666666666666666666666666666666666666666666666666666666666666e6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Bytes key = Unhex(c.hex);
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(Ours(key), Sodium(key)) << c.hex;
  }
  EXPECT_TRUE(Ours(Unhex(cases[12].hex)));
  EXPECT_TRUE(Ours(Unhex(cases[13].hex)));  // -B is in the subgroup too
  for (size_t i = 0; i < 12; ++i) EXPECT_FALSE(Ours(Unhex(cases[i].hex))) << cases[i].why;
}

// Every encoding of a small-order point, those the decoder refuses included,
// is of small order; the encodings beside them are not. A decoded point is
// of small order exactly when [8]P is the identity.
TEST_F(Ed25519PointCheck, SmallOrderEncodings) {
  for (const edsmall::Encoding& e : edsmall::kEncodings) {
    SCOPED_TRACE(e.why);
    const Bytes enc = Unhex(e.hex);
    EXPECT_EQ(NXVT_Ed25519_IsSmallOrderEncoding(enc.data()), 1);
    NXVT_ED_POINT p;
    EXPECT_EQ(NXVT_Ed25519_PointDecode(&p, enc.data()) == 0, e.decodes);
  }
  const std::string ones(60, 'f');
  const struct {
    const char* why;
    std::string hex;
  } others[] = {
      {"y = 2", "02" + std::string(62, '0')},
      {"y = p - 2", "eb" + ones + "7f"},
      {"y = p + 2", "ef" + ones + "7f"},
      {"y = 2^255 - 1 (18 mod p)", "ff" + ones + "ff"},
      {"the base point", "5866666666666666666666666666666666666666666666666666666666666666"},
      // The order-8 y with its lowest and its highest bit changed.
      {"near order 8", "27e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05"},
      {"near order 8, top", "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc45"},
  };
  for (const auto& o : others) EXPECT_EQ(NXVT_Ed25519_IsSmallOrderEncoding(Unhex(o.hex).data()), 0) << o.why;
  // Random strings: the check agrees with [8]P on those that decode.
  for (int i = 0; i < 2000; ++i) {
    const Bytes key = RandomKey();
    NXVT_ED_POINT p;
    if (NXVT_Ed25519_PointDecode(&p, key.data()) != 0) continue;
    for (int d = 0; d < 3; ++d) NXVT_Ed25519_PointDbl(&p, &p);
    unsigned char enc[32];
    NXVT_Ed25519_PointEncode(enc, &p);
    ASSERT_EQ(NXVT_Ed25519_IsSmallOrderEncoding(key.data()), Hex(enc, 32) == kSmallOrder[0] ? 1 : 0) << Hex(key);
  }
}

}  // namespace
