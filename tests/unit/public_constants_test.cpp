// The named constants of the public headers are the numbers the library
// acts on: the curve a curve code builds, the digest and mode a hash id and
// an AES mode select, the ids the JSON name tables give, the coin codes of
// the SLIP-44 lookup. A caller who writes TOLVARIS_AES_GCM gets GCM.
#include <gtest/gtest.h>

#include <string_view>

#include "api/slip44.h"
#include "command/arg_names.h"
#include "crypto/aes/cipher.h"
#include "crypto/codec/base58.h"
#include "crypto/ec/general/eccurve.h"
#include "crypto/hash/digest.h"
#include "keys/hd.h"
#include "tolvaris/bcm_aes.h"
#include "tolvaris/bcm_codec.h"
#include "tolvaris/bcm_core.h"
#include "tolvaris/bcm_hd.h"
#include "tolvaris/unprefixed.h"

namespace {

// These are compile-time checks that each public hash id equals its internal constant, so a
// mismatch breaks the build instead of failing at run time.
static_assert(TOLVARIS_HASH_SHA256 == kHashSha256 && TOLVARIS_HASH_SHA512 == kHashSha512 &&
              TOLVARIS_HASH_RIPEMD160 == kHashRipemd160 && TOLVARIS_HASH_KECCAK224 == kHashKeccak224 &&
              TOLVARIS_HASH_KECCAK256 == kHashKeccak256 && TOLVARIS_HASH_KECCAK384 == kHashKeccak384 &&
              TOLVARIS_HASH_KECCAK512 == kHashKeccak512);
// The same compile-time check, for the public AES mode values against the internal mode ids.
static_assert(TOLVARIS_AES_ECB == kAesModeEcb && TOLVARIS_AES_CBC == kAesModeCbc && TOLVARIS_AES_CFB == kAesModeCfb &&
              TOLVARIS_AES_OFB == kAesModeOfb && TOLVARIS_AES_CTR == kAesModeCtr && TOLVARIS_AES_GCM == kAesModeGcm &&
              TOLVARIS_AES_CCM == kAesModeCcm);
static_assert(TOLVARIS_PAD_NONE == kAesNoPadding && TOLVARIS_PAD_PKCS7 == kAesPkcs7Padding);
// The public Base58 alphabet selectors must equal the internal ones.
static_assert(TOLVARIS_BASE58_BITCOIN == kBase58Bitcoin && TOLVARIS_BASE58_XRP == kBase58Xrp);
static_assert(TOLVARIS_HARDENED == kHdHardened);
// The public testnet coin flag is the internal test flag. CoinCodes relies on this when it adds
// the flag to coin codes.
static_assert(TOLVARIS_COIN_TESTNET == kCoinTestFlag);

// Each public curve code given to ScopedPkc must build a curve whose id is the matching internal
// NXVT_EC_CURVE value. ASSERT_NE stops the row before a null curve is dereferenced.
TEST(PublicConstants, CurveCodesBuildTheirCurves) {
  const struct {
    uint32_t code;
    int32_t curveId;
  } rows[] = {{TOLVARIS_CURVE_SECP256K1, NXVT_EC_CURVE_SECP256K1}, {TOLVARIS_CURVE_P256, NXVT_EC_CURVE_P256}};
  for (const auto& r : rows) {
    ScopedPkc pkc(r.code);
    ASSERT_NE(pkc.curve(), nullptr) << r.code;
    EXPECT_EQ(pkc.curve()->id, r.curveId) << r.code;
  }
}

TEST(PublicConstants, DigestLengths) {
  const struct {
    uint32_t id;
    uint32_t len;
  } rows[] = {{TOLVARIS_HASH_SHA256, 32},    {TOLVARIS_HASH_SHA512, 64},    {TOLVARIS_HASH_RIPEMD160, 20},
              {TOLVARIS_HASH_KECCAK224, 28}, {TOLVARIS_HASH_KECCAK256, 32}, {TOLVARIS_HASH_KECCAK384, 48},
              {TOLVARIS_HASH_KECCAK512, 64}, {TOLVARIS_HASH_NONE, 0}};
  // Lengths are in bytes, for example 20 for RIPEMD-160 and 48 for Keccak-384. TOLVARIS_HASH_NONE
  // has length 0.
  for (const auto& r : rows) EXPECT_EQ(GetDigestLen(r.id), r.len) << r.id;
}

// The JSON names and the constants a C caller uses select the same thing.
TEST(PublicConstants, JsonNamesGiveTheSameIds) {
  const struct {
    std::string_view name;
    uint32_t id;
  } hashes[] = {{"SHA256", TOLVARIS_HASH_SHA256},
                {"SHA512", TOLVARIS_HASH_SHA512},
                {"RIP160", TOLVARIS_HASH_RIPEMD160},
                {"SHA3-KECCAK224", TOLVARIS_HASH_KECCAK224},
                {"SHA3-KECCAK256", TOLVARIS_HASH_KECCAK256},
                {"SHA3-KECCAK384", TOLVARIS_HASH_KECCAK384},
                {"SHA3-KECCAK512", TOLVARIS_HASH_KECCAK512}},
    modes[] = {{"ECB", TOLVARIS_AES_ECB}, {"CBC", TOLVARIS_AES_CBC}, {"CFB", TOLVARIS_AES_CFB},
               {"OFB", TOLVARIS_AES_OFB}, {"CTR", TOLVARIS_AES_CTR}, {"GCM", TOLVARIS_AES_GCM},
               {"CCM", TOLVARIS_AES_CCM}},
    pads[] = {{"NONE_PAD", TOLVARIS_PAD_NONE}, {"PKCS7_PAD", TOLVARIS_PAD_PKCS7}},
    curves[] = {{"SECP256K1", TOLVARIS_CURVE_SECP256K1}, {"P256", TOLVARIS_CURVE_P256}};
  // The lookup results are cast to uint32_t because the public constants are unsigned. Names are
  // spelled as the JSON tables spell them, such as "RIP160".
  for (const auto& h : hashes) EXPECT_EQ(static_cast<uint32_t>(GetHashAlgoId(h.name)), h.id) << h.name;
  for (const auto& m : modes) EXPECT_EQ(static_cast<uint32_t>(GetAESModeId(m.name)), m.id) << m.name;
  for (const auto& p : pads) EXPECT_EQ(static_cast<uint32_t>(GetPaddingId(p.name)), p.id) << p.name;
  // A curve name takes two steps. GetAlgoInfo writes an internal algorithm value into algo, and
  // CurveCodeOf maps that value to the public curve code.
  for (const auto& c : curves) {
    int32_t algo = 0;
    GetAlgoInfo(c.name, &algo);
    EXPECT_EQ(static_cast<uint32_t>(CurveCodeOf(algo)), c.id) << c.name;
  }
}

// Each public coin code must map to its SLIP-44 coin type, for example BTC to 0, ETH to 60 and XRP
// to 144.
TEST(PublicConstants, CoinCodes) {
  const struct {
    uint32_t code;
    uint32_t slip44;
  } rows[] = {{TOLVARIS_COIN_BTC, 0},   {TOLVARIS_COIN_ETH, 60},  {TOLVARIS_COIN_BCH, 145},
              {TOLVARIS_COIN_ETC, 61},  {TOLVARIS_COIN_LTC, 2},   {TOLVARIS_COIN_XRP, 144},
              {TOLVARIS_COIN_EOS, 194}, {TOLVARIS_COIN_BSV, 236}, {TOLVARIS_COIN_BTG, 156}};
  for (const auto& r : rows) {
    EXPECT_EQ(GetSlip44Index(r.code), r.slip44) << r.code;
    // The testnet flag is added to the code but must come back OR-ed into the index. For BTC, code
    // + flag must give 0 | flag.
    EXPECT_EQ(GetSlip44Index(r.code + TOLVARIS_COIN_TESTNET), r.slip44 | TOLVARIS_COIN_TESTNET) << r.code;
  }
}

}  // namespace
