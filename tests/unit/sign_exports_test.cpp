/*
 * Exercises the exported ECDSA and Ed25519 entry points through small wrappers that turn Bytes
 * into pointer and length pairs. It checks their numeric result codes and the trail text that
 * LastErr reads back right after each call. Correct results are checked against RFC 6979 and RFC
 * 8032 vectors, libsodium and libsecp256k1, and the Wycheproof suites. A successful call leaves
 * the trail as "[name][][]", so every error check must run directly after the call it describes,
 * before any other export call overwrites the trail.
 */
#include <gtest/gtest.h>
#include <secp256k1.h>
#include <sodium.h>

#include <map>
#include <string>
#include <vector>

#include "ed25519_small_order_testing.h"
#include "tolvaris/bcm_core.h"
#include "tolvaris/bcm_hd.h"
#include "tolvaris/bcm_sign.h"
#include "tolvaris/unprefixed.h"
#include "tv_test.h"

namespace {

using tvt::Bytes;
using tvt::Hex;
using tvt::LastErr;
using tvt::Unhex;

// Data() of an empty vector may be null. Ptr substitutes a one-byte array so an empty message is
// passed as a non-null pointer with length 0, rather than tripping the null checks that return
// 1583 or 1941.
const unsigned char kEmpty[1] = {0};
const unsigned char* Ptr(const Bytes& b) { return b.empty() ? kEmpty : b.data(); }
int Len(const Bytes& b) { return static_cast<int>(b.size()); }

// rc −1 and recid 9 stay put when no call result is stored; R and S are filled only on success.
struct Sig {
  int rc = -1;
  Bytes R, S;
  uint32_t recid = 9;
};

// Both buffers offer 33 bytes, and rl and sl come back as the lengths written. keepS defaults to
// 0, and the RFC 6979 test passes 1 so that s is returned as computed.
Sig Gen(uint32_t curve, const Bytes& priv, uint32_t hashId, const Bytes& msg, uint32_t keepS = 0) {
  Sig out;
  unsigned char R[33], S[33];
  int rl = 33, sl = 33;
  out.rc = BCMGenSignature(curve, Ptr(priv), Len(priv), hashId, Ptr(msg), Len(msg), keepS, R, &rl, S, &sl, &out.recid);
  if (out.rc == 0) {
    out.R.assign(R, R + rl);
    out.S.assign(S, S + sl);
  }
  return out;
}

int Ver(uint32_t curve, const Bytes& pub, const Bytes& R, const Bytes& S, uint32_t hashId, const Bytes& msg) {
  return BCMVerifySignature(curve, Ptr(pub), Len(pub), Ptr(R), Len(R), Ptr(S), Len(S), hashId, Ptr(msg), Len(msg));
}

// The compressed form of an uncompressed SEC 1 key.
Bytes Compress(const Bytes& u) {
  // SEC 1 uncompressed is 0x04 ‖ X ‖ Y, 65 bytes. Keeping the first 33 bytes keeps X, and the
  // prefix becomes 0x02 or 0x03 from the parity of Y's last byte u[64].
  Bytes c(u.begin(), u.begin() + 33);
  c[0] = static_cast<uint8_t>(0x02 | (u[64] & 1));
  return c;
}

// Strict DER of ECDSA-Sig-Value: SEQUENCE { INTEGER r, INTEGER s }, short
// lengths, minimal non-negative integers, nothing after.
bool ParseDer(const Bytes& d, Bytes& r, Bytes& s) {
  // The sequence length must be a single short-form byte equal to what follows it.
  if (d.size() < 2 || d[0] != 0x30 || (d[1] & 0x80) || d[1] != d.size() - 2) return false;
  size_t i = 2;
  auto integer = [&](Bytes& out) {
    if (i + 2 > d.size() || d[i] != 0x02 || (d[i + 1] & 0x80)) return false;
    const size_t len = d[i + 1];
    i += 2;
    if (len == 0 || i + len > d.size()) return false;
    // A set high bit would make the INTEGER negative. A leading zero is allowed only when the next
    // byte has its high bit set, so 00 80 passes while 00 7f is refused. r and s keep that zero
    // byte when passed on to Ver.
    if (d[i] & 0x80) return false;
    if (len > 1 && d[i] == 0 && !(d[i + 1] & 0x80)) return false;
    out.assign(d.begin() + static_cast<long>(i), d.begin() + static_cast<long>(i + len));
    i += len;
    return true;
  };
  return integer(r) && integer(s) && i == d.size();
}

// BCMGenSignature: the argument checks, the size query, the capacity check and
// a failing front end, with their codes and trail texts.
TEST(SignExports, GenSignatureCodes) {
  const Bytes priv(32, 0x42), msg = tvt::FromText("abc");
  unsigned char R[33], S[33];
  int rl = 33, sl = 33;
  uint32_t recid = 0;
  const Bytes shortKey(31, 1);
  // Curve 0 with a 31-byte key: a wrong key length reports the same 1583 and "(param is NULL)"
  // text as a null pointer.
  EXPECT_EQ(BCMGenSignature(0, shortKey.data(), 31, 1, msg.data(), 3, 0, R, &rl, S, &sl, &recid), 1583);
  EXPECT_EQ(LastErr(), "[BCMGenSignature][BCMGenSignature:1583][(param is NULL)]");
  EXPECT_EQ(BCMGenSignature(0, nullptr, 32, 1, msg.data(), 3, 0, R, &rl, S, &sl, &recid), 1583);
  EXPECT_EQ(BCMGenSignature(0, priv.data(), 32, 1, nullptr, 3, 0, R, &rl, S, &sl, &recid), 1583);
  EXPECT_EQ(BCMGenSignature(0, priv.data(), 32, 1, msg.data(), 3, 0, R, nullptr, S, &sl, &recid), 1583);
  EXPECT_EQ(BCMGenSignature(0, priv.data(), 32, 1, msg.data(), 3, 0, R, &rl, S, &sl, nullptr), 1583);

  // A null R buffer makes the call a size query: whatever rl and sl held, here 0 and −5, both come
  // back as 33 and the trail is empty.
  rl = 0;
  sl = -5;
  EXPECT_EQ(BCMGenSignature(0, priv.data(), 32, 1, msg.data(), 3, 0, nullptr, &rl, S, &sl, &recid), 0);
  EXPECT_EQ(rl, 33);
  EXPECT_EQ(sl, 33);
  EXPECT_EQ(LastErr(), "[BCMGenSignature][][]");

  rl = 32;
  sl = 33;
  // Only R is short here, yet the message lists both sizes. A negative S capacity is caught by the
  // same 1596 check.
  EXPECT_EQ(BCMGenSignature(0, priv.data(), 32, 1, msg.data(), 3, 0, R, &rl, S, &sl, &recid), 1596);
  EXPECT_EQ(LastErr(),
            "[BCMGenSignature][BCMGenSignature:1596][(buffer size SigR[32 is lower than 33] SigS[33 is lower than "
            "33])]");
  rl = 33;
  sl = -1;
  EXPECT_EQ(BCMGenSignature(0, priv.data(), 32, 1, msg.data(), 3, 0, R, &rl, S, &sl, &recid), 1596);

  // Hash id 0 with a message over 32 bytes, and a negative message length.
  const Bytes longMsg(33, 7);
  EXPECT_EQ(Gen(0, priv, 0, longMsg).rc, 1636);
  EXPECT_EQ(LastErr(),
            "[BCMGenSignature][rfc6979_secp256k1_sign:23<-BCMGenSignature:1636][(bc-module rfc6979_secp256k1_sign "
            "error)]");
  // Earlier calls may have rewritten rl and sl, so both capacities are reset first. A negative
  // message length fails inside the signer with 1636 for hash id 0 and for id 1.
  rl = sl = 33;
  EXPECT_EQ(BCMGenSignature(0, priv.data(), 32, 0, msg.data(), -1, 0, R, &rl, S, &sl, &recid), 1636);
  EXPECT_EQ(BCMGenSignature(0, priv.data(), 32, 1, msg.data(), -1, 0, R, &rl, S, &sl, &recid), 1636);
  // SHA-512 does not fit the 32-byte hash value.
  EXPECT_EQ(Gen(1, priv, 2, msg).rc, 1636);
  // With id 2 the failure arises in the digest step, whose name appears in the trail.
  EXPECT_NE(LastErr().find("DoDigest:"), std::string::npos);
  // A private key of value zero cannot sign.
  EXPECT_EQ(Gen(0, Bytes(32, 0), 1, msg).rc, 1636);
  EXPECT_EQ(LastErr(),
            "[BCMGenSignature][rfc6979_secp256k1_sign:35<-BCMGenSignature:1636][(bc-module rfc6979_secp256k1_sign "
            "error)]");

  // A valid signature resets the trail to "[BCMGenSignature][][]".
  const Sig ok = Gen(0, priv, 1, msg);
  ASSERT_EQ(ok.rc, 0);
  EXPECT_EQ(LastErr(), "[BCMGenSignature][][]");
  // Any curve code but 1 is secp256k1.
  const Sig other = Gen(7, priv, 1, msg);
  // RFC 6979 signing is deterministic, so the same key and message on curve 7 must give exactly
  // the bytes curve 0 gave.
  EXPECT_EQ(Hex(other.R) + Hex(other.S), Hex(ok.R) + Hex(ok.S));
}

// BCMVerifySignature: argument checks and a wrong signature.
TEST(SignExports, VerifySignatureCodes) {
  const Bytes priv(32, 0x42), msg = tvt::FromText("abc");
  // RFC 6979 P-256 vectors: the private key, the uncompressed public key and per-message r and s
  // in hex. The key is compressed because verification takes the 33-byte form.
  const Json::Value v = tvt::ReadJson(tvt::VectorPath("signature-vectors.json"))["ecdsa_p256_rfc6979"];
  const Bytes p256Priv = Unhex(v["private"].asString());
  const Bytes p256Pub = Unhex(v["public_uncompressed"].asString());
  const Bytes pub = Compress(p256Pub);
  // RFC 6979 A.2.5 through the export, keep-S: r and s as listed.
  for (const Json::Value& cs : v["cases"]) {
    const Sig sig = Gen(1, p256Priv, 1, tvt::FromText(cs["message"].asString()), 1);
    ASSERT_EQ(sig.rc, 0);
    // A 33-byte output carries one leading byte ahead of the 32-byte value, so two hex digits are
    // dropped before comparing with the listed r and s.
    EXPECT_EQ(Hex(sig.R).substr(sig.R.size() == 33 ? 2 : 0), cs["r"].asString());
    EXPECT_EQ(Hex(sig.S).substr(sig.S.size() == 33 ? 2 : 0), cs["s"].asString());
    EXPECT_EQ(Ver(1, pub, sig.R, sig.S, 1, tvt::FromText(cs["message"].asString())), 0);
    EXPECT_EQ(LastErr(), "[BCMVerifySignature][][]");
  }
  const Sig sig = Gen(1, p256Priv, 1, msg);
  ASSERT_EQ(sig.rc, 0);
  // The 65-byte uncompressed key is refused with the same 1663 and "(param is NULL)" text as a
  // null pointer.
  EXPECT_EQ(Ver(1, p256Pub, sig.R, sig.S, 1, msg), 1663);
  EXPECT_EQ(LastErr(), "[BCMVerifySignature][BCMVerifySignature:1663][(param is NULL)]");
  EXPECT_EQ(BCMVerifySignature(1, pub.data(), 33, nullptr, 32, sig.S.data(), Len(sig.S), 1, msg.data(), 3), 1663);
  EXPECT_EQ(BCMVerifySignature(1, pub.data(), 33, sig.R.data(), Len(sig.R), nullptr, 32, 1, msg.data(), 3), 1663);
  EXPECT_EQ(BCMVerifySignature(1, pub.data(), 33, sig.R.data(), Len(sig.R), sig.S.data(), Len(sig.S), 1, nullptr, 3),
            1663);
  // A one-letter change to the message fails in the verifier with 1677, reported at its location
  // 73.
  EXPECT_EQ(Ver(1, pub, sig.R, sig.S, 1, tvt::FromText("abd")), 1677);
  EXPECT_EQ(LastErr(),
            "[BCMVerifySignature][rfc6979_secp256k1_verify:73<-BCMVerifySignature:1677][(bc-module "
            "rfc6979_secp256k1_verify error)]");
  // The same signature on the other curve, and negative lengths.
  EXPECT_EQ(Ver(0, pub, sig.R, sig.S, 1, msg), 1677);
  // Negative R or message lengths fail inside the verifier at location 62 rather than at the
  // export's own checks.
  EXPECT_EQ(BCMVerifySignature(1, pub.data(), 33, sig.R.data(), -1, sig.S.data(), Len(sig.S), 1, msg.data(), 3), 1677);
  EXPECT_EQ(
      BCMVerifySignature(1, pub.data(), 33, sig.R.data(), Len(sig.R), sig.S.data(), Len(sig.S), 1, msg.data(), -3),
      1677);
  EXPECT_EQ(LastErr(),
            "[BCMVerifySignature][rfc6979_secp256k1_verify:62<-BCMVerifySignature:1677][(bc-module "
            "rfc6979_secp256k1_verify error)]");
  // A RIPEMD-160 signature made by the engine verifies in the engine.
  secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  secp256k1_pubkey pk;
  ASSERT_EQ(secp256k1_ec_pubkey_create(ctx, &pk, priv.data()), 1);
  Bytes k1Pub(33);
  size_t pl = 33;
  secp256k1_ec_pubkey_serialize(ctx, k1Pub.data(), &pl, &pk, SECP256K1_EC_COMPRESSED);
  secp256k1_context_destroy(ctx);
  // Hash ids 3 and 10 are each used for both signing and verifying, and each signature must verify
  // under the key derived by libsecp256k1.
  for (uint32_t id : {3u, 10u}) {
    const Sig shortDigest = Gen(0, priv, id, msg);
    ASSERT_EQ(shortDigest.rc, 0);
    EXPECT_EQ(Ver(0, k1Pub, shortDigest.R, shortDigest.S, id, msg), 0) << id;
  }
}

// BCMGenSignature_ED / BCMVerifySignature_ED codes and trail texts.
TEST(SignExports, Ed25519Codes) {
  const Bytes priv(32, 5), msg = tvt::FromText("hello");
  unsigned char sig[64];
  int len = 64;
  const Bytes shortKey(31, 1);
  // A 31-byte seed fails the argument check with 1941, like the null message and null length
  // pointer that follow.
  EXPECT_EQ(BCMGenSignature_ED(shortKey.data(), 31, msg.data(), 5, nullptr, 0, 0, sig, &len), 1941);
  EXPECT_EQ(LastErr(), "[BCMGenSignature_ED][BCMGenSignature_ED:1941][(param is NULL)]");
  EXPECT_EQ(BCMGenSignature_ED(priv.data(), 32, nullptr, 0, nullptr, 0, 0, sig, &len), 1941);
  EXPECT_EQ(BCMGenSignature_ED(priv.data(), 32, msg.data(), 5, nullptr, 0, 0, sig, nullptr), 1941);
  // A null signature buffer with a capacity of 0 is a size query answering 64; a capacity of 63 is
  // refused with 1954.
  len = 0;
  EXPECT_EQ(BCMGenSignature_ED(priv.data(), 32, msg.data(), 5, nullptr, 0, 0, nullptr, &len), 0);
  EXPECT_EQ(len, 64);
  len = 63;
  EXPECT_EQ(BCMGenSignature_ED(priv.data(), 32, msg.data(), 5, nullptr, 0, 0, sig, &len), 1954);
  EXPECT_EQ(LastErr(), "[BCMGenSignature_ED][BCMGenSignature_ED:1954][(buffer size Sig[63 is lower than 64])]");
  len = 64;
  // A prehash flag of 2 is neither plain nor prehashed and fails in the signer with 1970.
  EXPECT_EQ(BCMGenSignature_ED(priv.data(), 32, msg.data(), 5, nullptr, 0, 2, sig, &len), 1970);
  EXPECT_EQ(LastErr(),
            "[BCMGenSignature_ED][rfc8032_ed25519_sign:103<-BCMGenSignature_ED:1970][(bc-module rfc8032_ed25519_sign "
            "error)]");
  // A 256-byte context is one more than the 255 bytes RFC 8032 allows. A null context with length
  // 4 fails the same way.
  const Bytes ctx(256, 'x');
  EXPECT_EQ(BCMGenSignature_ED(priv.data(), 32, msg.data(), 5, ctx.data(), 256, 0, sig, &len), 1970);
  EXPECT_EQ(BCMGenSignature_ED(priv.data(), 32, msg.data(), 5, nullptr, 4, 0, sig, &len), 1970);

  // A context pointer with length 0 (or below) signs plain Ed25519.
  unsigned char plain[64];
  len = 64;
  ASSERT_EQ(BCMGenSignature_ED(priv.data(), 32, msg.data(), 5, nullptr, 0, 0, plain, &len), 0);
  EXPECT_EQ(len, 64);
  // A context length of 0 or −1 makes the export ignore the context pointer, giving the plain
  // signature byte for byte.
  for (int cl : {0, -1}) {
    len = 64;
    ASSERT_EQ(BCMGenSignature_ED(priv.data(), 32, msg.data(), 5, ctx.data(), cl, 0, sig, &len), 0);
    EXPECT_EQ(Hex(sig, 64), Hex(plain, 64));
  }
  // libsodium derives the public key for the 32-byte seed independently of the export.
  unsigned char pub[32], sk[64];
  crypto_sign_seed_keypair(pub, sk, priv.data());
  EXPECT_EQ(BCMVerifySignature_ED(plain, 64, pub, 32, msg.data(), 5, ctx.data(), 0, 0), 0);
  EXPECT_EQ(LastErr(), "[BCMVerifySignature_ED][][]");
  // A short signature, a null signature, a 33-byte key or a null message all fail the export's own
  // checks with 1996.
  EXPECT_EQ(BCMVerifySignature_ED(plain, 63, pub, 32, msg.data(), 5, nullptr, 0, 0), 1996);
  EXPECT_EQ(LastErr(), "[BCMVerifySignature_ED][BCMVerifySignature_ED:1996][(param is NULL)]");
  EXPECT_EQ(BCMVerifySignature_ED(nullptr, 64, pub, 32, msg.data(), 5, nullptr, 0, 0), 1996);
  EXPECT_EQ(BCMVerifySignature_ED(plain, 64, pub, 33, msg.data(), 5, nullptr, 0, 0), 1996);
  EXPECT_EQ(BCMVerifySignature_ED(plain, 64, pub, 32, nullptr, 0, nullptr, 0, 0), 1996);
  // Dropping the last message byte is caught only by the verifier itself, so it returns 2002. The
  // oversized context at 954 also reaches the verifier, whereas signing refused it with 1970.
  EXPECT_EQ(BCMVerifySignature_ED(plain, 64, pub, 32, msg.data(), 4, nullptr, 0, 0), 2002);
  EXPECT_EQ(LastErr(),
            "[BCMVerifySignature_ED][rfc8032_ed25519_verify:130<-BCMVerifySignature_ED:2002][(bc-module "
            "rfc8032_ed25519_verify error)]");
  EXPECT_EQ(BCMVerifySignature_ED(plain, 64, pub, 32, msg.data(), 5, ctx.data(), 256, 0), 2002);
}

// Ed25519 through the exports: RFC 8032 vectors, and libsodium's signatures
// byte for byte for random keys and messages.
TEST(SignExports, Ed25519MatchesVectorsAndLibsodium) {
  // Plain rows are [seed, pub, msg, sig]; ctx and ph rows insert the context at column 3, moving
  // the signature to column 4. Only "ph" rows set the prehash flag.
  ASSERT_GE(sodium_init(), 0);
  const Json::Value v = tvt::ReadJson(tvt::VectorPath("signature-vectors.json"))["ed25519"];
  int count = 0;
  for (const char* kind : {"plain", "ctx", "ph"}) {
    for (const Json::Value& r : v[kind]) {
      const bool withCtx = std::string(kind) != "plain";
      const Bytes priv = Unhex(r[0].asString()), pub = Unhex(r[1].asString()), msg = Unhex(r[2].asString());
      const Bytes ctx = withCtx ? Unhex(r[3].asString()) : Bytes();
      const Bytes want = Unhex(r[withCtx ? 4 : 3].asString());
      const unsigned char ph = std::string(kind) == "ph" ? 1 : 0;
      unsigned char sig[64];
      int len = 64;
      ASSERT_EQ(BCMGenSignature_ED(priv.data(), 32, Ptr(msg), Len(msg), Ptr(ctx), Len(ctx), ph, sig, &len), 0);
      EXPECT_EQ(Hex(sig, 64), Hex(want)) << kind;
      EXPECT_EQ(BCMVerifySignature_ED(sig, 64, pub.data(), 32, Ptr(msg), Len(msg), Ptr(ctx), Len(ctx), ph), 0);
      ++count;
    }
  }
  // Eight rows in all, which shows the vector file was read completely.
  EXPECT_EQ(count, 8);
  tvt::TestRng rng(808);
  // Ed25519 is deterministic, so the export must match libsodium's detached signature byte for
  // byte for messages of 0 to 299 bytes. Libsodium's signature must also verify through the
  // export.
  for (int i = 0; i < 100; ++i) {
    const Bytes seed = rng.RandBytes(32);
    const Bytes msg = rng.RandBytes(rng.Below(300));
    unsigned char pk[32], sk[64], ref[64], sig[64];
    crypto_sign_seed_keypair(pk, sk, seed.data());
    crypto_sign_detached(ref, nullptr, Ptr(msg), msg.size(), sk);
    int len = 64;
    ASSERT_EQ(BCMGenSignature_ED(seed.data(), 32, Ptr(msg), Len(msg), nullptr, 0, 0, sig, &len), 0);
    ASSERT_EQ(Hex(sig, 64), Hex(ref, 64)) << i;
    EXPECT_EQ(BCMVerifySignature_ED(ref, 64, pk, 32, Ptr(msg), Len(msg), nullptr, 0, 0), 0);
  }
}

// Signatures under the identity key, which meet the verification equation
// for every message: both verifying exports refuse them as bad signatures,
// plain, with a context and prehashed, while a genuine signature still
// passes beside them.
TEST(SignExports, Ed25519SmallOrderKeyVerifiesNothing) {
  tvt::TestRng rng(0x1D);
  const Bytes msgs[] = {Bytes(), tvt::FromText("pay 1 to bob"), rng.RandBytes(100)};
  const Bytes ctx = tvt::FromText("foo");
  const std::string trail =
      "[BCMVerifySignature_ED][rfc8032_ed25519_verify:130<-BCMVerifySignature_ED:2002][(bc-module "
      "rfc8032_ed25519_verify error)]";
  // Each forgery pairs a small-order public key with a signature that meets the equation for every
  // message. Each one is tried on three messages in three modes: plain, with context "foo", and
  // prehashed.
  for (const edsmall::Forgery& f : edsmall::kForgeries) {
    const Bytes pub = Unhex(f.pub), sig = Unhex(f.sig);
    for (const Bytes& msg : msgs) {
      for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(std::string(f.why) + ", variant " + std::to_string(variant) + ", message " + Hex(msg));
        const unsigned char* c = variant == 1 ? ctx.data() : nullptr;
        const int cl = variant == 1 ? Len(ctx) : 0;
        const unsigned char ph = variant == 2 ? 1 : 0;
        EXPECT_EQ(BCMVerifySignature_ED(sig.data(), 64, pub.data(), 32, Ptr(msg), Len(msg), c, cl, ph), 2002);
        EXPECT_EQ(LastErr(), trail);
        // The unprefixed VerifySignature_ED must refuse with the same code and leaves the
        // BCM-named trail.
        EXPECT_EQ(VerifySignature_ED(sig.data(), 64, pub.data(), 32, Ptr(msg), Len(msg), c, cl, ph), 2002);
        EXPECT_EQ(LastErr(), trail);

        // Beside each forgery, a real signature for a fresh seed in the same mode must still
        // verify, so the refusals cannot come from a verifier that rejects everything.
        const Bytes seed = rng.RandBytes(32);
        unsigned char real[64], realPub[32];
        int len = 64, pl = 32;
        ASSERT_EQ(BCMGenSignature_ED(seed.data(), 32, Ptr(msg), Len(msg), c, cl, ph, real, &len), 0);
        ASSERT_EQ(BCMGenPubkeyFromPriKey_ED(seed.data(), 32, realPub, &pl), 0);
        EXPECT_EQ(BCMVerifySignature_ED(real, 64, realPub, 32, Ptr(msg), Len(msg), c, cl, ph), 0);
      }
    }
  }
}

// Wycheproof ECDSA (SHA-256) through BCMVerifySignature: keys converted to
// the compressed form, DER parsed strictly (an unparsable one counts as
// refused). Verification accepts high S, so every "valid" case is expected
// to verify and every "invalid" one to be refused; no case is exempt.
void RunWycheproofEcdsa(const char* file, uint32_t curve) {
  // Curve 0 reads the secp256k1 file and curve 1 the P-256 file, and both use hash id 1, the
  // SHA-256 the files name. Cases marked "acceptable" are neither expected to pass nor counted.
  const Json::Value doc = tvt::ReadJson(tvt::VectorPath(std::string("wycheproof/") + file));
  const std::map<int, std::string> exempt;  // tcId -> reason; none needed
  int valid = 0, invalid = 0;
  for (const Json::Value& g : doc["testGroups"]) {
    // Each group's key is converted to the 33-byte form, the only form the export accepts.
    const Bytes pub = Compress(Unhex(g["publicKey"]["uncompressed"].asString()));
    for (const Json::Value& t : g["tests"]) {
      const int id = t["tcId"].asInt();
      if (exempt.count(id)) continue;
      const std::string result = t["result"].asString();
      const Bytes msg = Unhex(t["msg"].asString());
      Bytes r, s;
      bool accepted = false;
      // A signature that does not parse as strict DER is never passed on and counts as refused.
      if (ParseDer(Unhex(t["sig"].asString()), r, s)) accepted = Ver(curve, pub, r, s, 1, msg) == 0;
      if (result == "valid") {
        EXPECT_TRUE(accepted) << file << " tcId " << id << " " << t["comment"].asString();
        ++valid;
      } else if (result == "invalid") {
        EXPECT_FALSE(accepted) << file << " tcId " << id << " " << t["comment"].asString();
        ++invalid;
      }
    }
  }
  // More than a hundred of each outcome proves the file was found and parsed, not silently empty.
  EXPECT_GT(valid, 100);
  EXPECT_GT(invalid, 100);
}

TEST(SignExports, WycheproofSecp256k1) { RunWycheproofEcdsa("ecdsa_secp256k1_sha256_test.json", 0); }
TEST(SignExports, WycheproofP256) { RunWycheproofEcdsa("ecdsa_secp256r1_sha256_test.json", 1); }

// Wycheproof Ed25519 through BCMVerifySignature_ED: no exemptions.
TEST(SignExports, WycheproofEd25519) {
  const Json::Value doc = tvt::ReadJson(tvt::VectorPath("wycheproof/ed25519_test.json"));
  int n = 0;
  for (const Json::Value& g : doc["testGroups"]) {
    const Bytes pk = Unhex(g["publicKey"]["pk"].asString());
    for (const Json::Value& t : g["tests"]) {
      const Bytes msg = Unhex(t["msg"].asString()), sig = Unhex(t["sig"].asString());
      // Lengths pass through unchanged, so signatures or keys of the wrong size reach the export's
      // length checks, and empty ones go through Ptr as non-null pointers.
      const bool accepted =
          BCMVerifySignature_ED(Ptr(sig), Len(sig), Ptr(pk), Len(pk), Ptr(msg), Len(msg), nullptr, 0, 0) == 0;
      EXPECT_EQ(accepted, t["result"].asString() == "valid")
          << "tcId " << t["tcId"].asInt() << " " << t["comment"].asString();
      ++n;
    }
  }
  EXPECT_GT(n, 100);
}

}  // namespace
