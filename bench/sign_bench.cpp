// The public curve exports against their reference libraries in the same
// run: secp256k1 (libsecp256k1), P-256 (OpenSSL), Ed25519 (libsodium),
// BIP32 children (OpenSSL's HMAC plus libsecp256k1), ECDH on both curves, and
// ECIES both ways (the key agreement of libsecp256k1 or OpenSSL, then
// OpenSSL's SHA-512, AES-256-CBC and HMAC-SHA256). Every operation runs as
// "<op>/ours" and "<op>/ref" side by side in every round (paired_runs.h);
// the closing table gives the median CPU time per call of each side with
// its quartiles over the rounds, and the median of the rounds' ratios
// (ours / ref).
// TOLVARIS_BENCH_PORTABLE=1 measures our portable paths.
#include <benchmark/benchmark.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <secp256k1.h>
#include <secp256k1_ecdh.h>
#include <secp256k1_recovery.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "crypto/cpu_features.h"
#include "paired_runs.h"
#include "tolvaris/bcm_ecies.h"
#include "tolvaris/bcm_hd.h"
#include "tolvaris/bcm_sign.h"

namespace {

// The one private scalar behind every operation on every curve; operations that need a fresh key
// each call step a copy of it with Next, so both sides of a row start from the same key.
const uint8_t kPriv[32] = {0x1f, 0x2e, 0x3d, 0x4c, 0x5b, 0x6a, 0x79, 0x88, 0x97, 0xa6, 0xb5,
                           0xc4, 0xd3, 0xe2, 0xf1, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                           0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x01};
// The parent chain code given to BCMGenCKD and BCMGenCKDPub, and the HMAC key of the reference
// derivation, so both sides derive children of the same parent.
const uint8_t kChain[32] = {0x60, 0x49, 0x9f, 0x80, 0x1b, 0x89, 0x6d, 0x83, 0x17, 0x9a, 0x43,
                            0x74, 0xae, 0xb7, 0x82, 0x2a, 0xae, 0xac, 0xea, 0xa0, 0xdb, 0x1f,
                            0x85, 0xee, 0x3e, 0x90, 0x4c, 0x4d, 0xef, 0xbd, 0x96, 0x89};
// 64 bytes, the first five set and the rest zero: the plaintext of every ECIES run (sizeof kMsg
// equals kEciesPlainLen) and the message of every Ed25519 signature.
const uint8_t kMsg[64] = {1, 2, 3, 4, 5};

// Adds one to a 32-byte counter whose lowest byte is h[0], carrying into the next byte on wrap:
// h[0] = 0xff, h[1] = 0x03 becomes h[0] = 0x00, h[1] = 0x04. Each call site steps its hash or key
// before the timed work, so no two iterations compute the same thing.
void Next(uint8_t* h) {
  for (int i = 0; i < 32; ++i) {
    if (++h[i] != 0) break;
  }
}

// Built on the first call (a function-local static) and shared by every reference secp256k1 call;
// it is never destroyed.
secp256k1_context* K1() {
  static secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  return ctx;
}

// Writes the 33-byte compressed public key of kPriv; curve 0 is secp256k1 and 1 is P-256, as the
// row names in main show.
void OurPub(uint32_t curve, uint8_t pub[33]) {
  int len = 33;
  BCMGenPubkeyFromPriKey(curve, kPriv, 32, pub, &len);
}

// ---- ours: the public exports ----

void OursSign(benchmark::State& st, uint32_t curve) {
  // The hash starts at {7, 0, ...} and is stepped before each signature, so the first signs {8, 0,
  // ...}; K1Sign and OsslSign start from the same value.
  uint8_t hash[32] = {7}, R[33], S[33];
  uint32_t recid = 0;
  for (auto _ : st) {
    // The lengths go in by pointer and are set again each iteration so every call sees the full
    // 33-byte room.
    int rl = 33, sl = 33;
    Next(hash);
    if (BCMGenSignature(curve, kPriv, 32, 0, hash, 32, 0, R, &rl, S, &sl, &recid) != 0) st.SkipWithError("sign");
    benchmark::DoNotOptimize(S);
  }
}

void OursVerify(benchmark::State& st, uint32_t curve) {
  // One signature of {9, 0, ...} made before the loop and verified again and again; rl and sl keep
  // the lengths the signing returned. K1Verify and OsslVerify verify the same hash.
  uint8_t hash[32] = {9}, R[33], S[33], pub[33];
  int rl = 33, sl = 33;
  uint32_t recid = 0;
  OurPub(curve, pub);
  BCMGenSignature(curve, kPriv, 32, 0, hash, 32, 0, R, &rl, S, &sl, &recid);
  for (auto _ : st) {
    if (BCMVerifySignature(curve, pub, 33, R, rl, S, sl, 0, hash, 32) != 0) st.SkipWithError("verify");
  }
}

void OursPub(benchmark::State& st, uint32_t curve) {
  uint8_t priv[32], out[33];
  std::memcpy(priv, kPriv, 32);
  for (auto _ : st) {
    int len = 33;
    Next(priv);
    if (BCMGenPubkeyFromPriKey(curve, priv, 32, out, &len) != 0) st.SkipWithError("pub");
    benchmark::DoNotOptimize(out);
  }
}

// Normal (not hardened) children: masking keeps the index below 2^31, and after 2^31 iterations it
// wraps back to 0; the reference derives the same indices.
void OursPrivChild(benchmark::State& st) {
  uint8_t pub[33], cpri[32], cpub[33], cchain[32];
  OurPub(0, pub);
  uint32_t index = 0;
  for (auto _ : st) {
    int l1 = 32, l2 = 33, l3 = 32;
    if (BCMGenCKD(0, kPriv, 32, pub, 33, kChain, 32, index++ & 0x7fffffff, cpri, &l1, cpub, &l2, cchain, &l3) != 0)
      st.SkipWithError("ckd");
    benchmark::DoNotOptimize(cpub);
  }
}

// The same children as OursPrivChild, from the parent's public key and chain code alone.
void OursPubChild(benchmark::State& st) {
  uint8_t pub[33], cpub[33], cchain[32];
  OurPub(0, pub);
  uint32_t index = 0;
  for (auto _ : st) {
    int l2 = 33, l3 = 32;
    if (BCMGenCKDPub(0, pub, 33, kChain, 32, index++ & 0x7fffffff, cpub, &l2, cchain, &l3) != 0)
      st.SkipWithError("ckdpub");
    benchmark::DoNotOptimize(cpub);
  }
}

void OursEcdh(benchmark::State& st, uint32_t curve) {
  uint8_t peer[33], out[33];
  OurPub(curve, peer);
  uint8_t priv[32];
  std::memcpy(priv, kPriv, 32);
  // The own scalar is kPriv with its first byte flipped and the peer key is that of kPriv, so the
  // two keys differ; K1Ecdh and OsslEcdh use the same pair.
  priv[0] ^= 0x55;
  for (auto _ : st) {
    int len = 33;
    if (BCMGenECDHComputeShareKey(curve, priv, 32, peer, 33, out, &len) != 0) st.SkipWithError("ecdh");
    benchmark::DoNotOptimize(out);
  }
}

// ECIES of a 64-byte message to the public key of kPriv, with a one-time
// scalar of its own: 64 + 16 + 81 bytes.
constexpr int kEciesPlainLen = 64;
// The message is IV (16) || public half (33) || AES-256-CBC of the 64-byte plaintext, which
// padding makes 80 bytes || HMAC-SHA256 tag (32): 16 + 33 + 80 + 32 = 161, written as 64 + 16 (the
// padding block) + 81 (IV, public half and tag).
constexpr int kEciesMsgLen = kEciesPlainLen + 16 + 81;

// A fixed one-time scalar (kPriv with byte 5 flipped), so every encryption on both sides computes
// the same public half and shared point.
void EphemeralScalar(uint8_t eph[32]) {
  std::memcpy(eph, kPriv, 32);
  eph[5] ^= 0xa5;
}

void OursEciesEncrypt(benchmark::State& st, uint32_t curve) {
  // The output room is 32 bytes more than the expected 161; a result of any other length is
  // reported as an error instead of being timed.
  uint8_t pub[33], eph[32], out[kEciesMsgLen + 32];
  OurPub(curve, pub);
  EphemeralScalar(eph);
  for (auto _ : st) {
    int len = sizeof out;
    if (BCMGenECIESEncrypt(curve, kMsg, kEciesPlainLen, eph, 32, pub, 33, out, &len) != 0 || len != kEciesMsgLen)
      st.SkipWithError("ecies encrypt");
    benchmark::DoNotOptimize(out);
  }
}

void OursEciesDecrypt(benchmark::State& st, uint32_t curve) {
  uint8_t pub[33], eph[32], msg[kEciesMsgLen + 32], out[kEciesMsgLen];
  OurPub(curve, pub);
  EphemeralScalar(eph);
  int len = sizeof msg;
  // One message made with ours before the loop, then decrypted in every iteration with kPriv.
  BCMGenECIESEncrypt(curve, kMsg, kEciesPlainLen, eph, 32, pub, 33, msg, &len);
  for (auto _ : st) {
    int outLen = sizeof out;
    if (BCMGenECIESDecrypt(curve, msg, kEciesMsgLen, kPriv, 32, out, &outLen) != 0 || outLen != kEciesPlainLen)
      st.SkipWithError("ecies decrypt");
    benchmark::DoNotOptimize(out);
  }
}

void OursEdSign(benchmark::State& st) {
  uint8_t sig[64];
  for (auto _ : st) {
    int len = 64;
    // kPriv serves as the 32-byte Ed25519 seed, so the export derives the key pair itself on each
    // call; SodiumSign does the same for a like comparison.
    if (BCMGenSignature_ED(kPriv, 32, kMsg, sizeof kMsg, nullptr, 0, 0, sig, &len) != 0) st.SkipWithError("sign");
    benchmark::DoNotOptimize(sig);
  }
}

void OursEdVerify(benchmark::State& st) {
  uint8_t sig[64], pub[32];
  int len = 32, sl = 64;
  // One public key and one signature made before the loop; only verification is timed.
  BCMGenPubkeyFromPriKey_ED(kPriv, 32, pub, &len);
  BCMGenSignature_ED(kPriv, 32, kMsg, sizeof kMsg, nullptr, 0, 0, sig, &sl);
  for (auto _ : st) {
    if (BCMVerifySignature_ED(sig, 64, pub, 32, kMsg, sizeof kMsg, nullptr, 0, 0) != 0) st.SkipWithError("verify");
  }
}

void OursEdPub(benchmark::State& st) {
  uint8_t priv[32], pub[32];
  std::memcpy(priv, kPriv, 32);
  for (auto _ : st) {
    int len = 32;
    Next(priv);
    if (BCMGenPubkeyFromPriKey_ED(priv, 32, pub, &len) != 0) st.SkipWithError("pub");
    benchmark::DoNotOptimize(pub);
  }
}

// ---- references ----

void K1Sign(benchmark::State& st) {
  // Recoverable signing with the compact 64-byte serialization, as ours also fills a recovery id.
  uint8_t hash[32] = {7}, out[64];
  int recid = 0;
  for (auto _ : st) {
    Next(hash);
    secp256k1_ecdsa_recoverable_signature sig;
    secp256k1_ecdsa_sign_recoverable(K1(), &sig, hash, kPriv, nullptr, nullptr);
    secp256k1_ecdsa_recoverable_signature_serialize_compact(K1(), out, &recid, &sig);
    benchmark::DoNotOptimize(out);
  }
}

// Parsing of the compressed key and the compact signature included, as ours.
void K1Verify(benchmark::State& st) {
  // The key and signature are serialized before the loop so that each iteration parses them from
  // bytes, as the export does.
  uint8_t hash[32] = {9}, compact[64], pub[33];
  secp256k1_pubkey pk;
  if (!secp256k1_ec_pubkey_create(K1(), &pk, kPriv)) st.SkipWithError("key");
  size_t pl = 33;
  secp256k1_ec_pubkey_serialize(K1(), pub, &pl, &pk, SECP256K1_EC_COMPRESSED);
  secp256k1_ecdsa_signature sig;
  secp256k1_ecdsa_sign(K1(), &sig, hash, kPriv, nullptr, nullptr);
  secp256k1_ecdsa_signature_serialize_compact(K1(), compact, &sig);
  for (auto _ : st) {
    secp256k1_pubkey p;
    secp256k1_ecdsa_signature s;
    if (!secp256k1_ec_pubkey_parse(K1(), &p, pub, 33)) st.SkipWithError("parse");
    secp256k1_ecdsa_signature_parse_compact(K1(), &s, compact);
    if (secp256k1_ecdsa_verify(K1(), &s, hash, &p) != 1) st.SkipWithError("verify");
  }
}

void K1Pub(benchmark::State& st) {
  uint8_t priv[32], out[33];
  std::memcpy(priv, kPriv, 32);
  for (auto _ : st) {
    Next(priv);
    secp256k1_pubkey pk;
    size_t len = 33;
    if (!secp256k1_ec_pubkey_create(K1(), &pk, priv)) st.SkipWithError("key");
    secp256k1_ec_pubkey_serialize(K1(), out, &len, &pk, SECP256K1_EC_COMPRESSED);
    benchmark::DoNotOptimize(out);
  }
}

// I = HMAC-SHA512(chain, data), as BIP32 computes it.
void Hmac512(const uint8_t* data, size_t len, uint8_t I[64]) {
  // The output length is set to 64, the full SHA-512 size; kChain is the key.
  unsigned int il = 64;
  HMAC(EVP_sha512(), kChain, 32, data, len, I, &il);
}

// data[0..32] = the compressed public key of kPriv.
bool ParentPub(uint8_t data[37]) {
  // Fills data[0..32]; data[33..36] are left for ChildHmac to write the index.
  secp256k1_pubkey pk;
  if (!secp256k1_ec_pubkey_create(K1(), &pk, kPriv)) return false;
  size_t pl = 33;
  return secp256k1_ec_pubkey_serialize(K1(), data, &pl, &pk, SECP256K1_EC_COMPRESSED) == 1;
}

// I of a normal child: the index after the parent key, then the HMAC.
void ChildHmac(uint8_t data[37], uint32_t i, uint8_t I[64]) {
  // The index in big-endian order after the parent key: i = 0x00000102 writes 00 00 01 02.
  data[33] = static_cast<uint8_t>(i >> 24);
  data[34] = static_cast<uint8_t>(i >> 16);
  data[35] = static_cast<uint8_t>(i >> 8);
  data[36] = static_cast<uint8_t>(i);
  Hmac512(data, 37, I);
}

// child = kPriv + IL, where IL is the first 32 bytes of I, then the child's compressed public key;
// a tweak that fails (IL out of range or a zero result) is reported as an error.
void K1PrivChild(benchmark::State& st) {
  uint8_t data[37], I[64], child[32], pub[33];
  if (!ParentPub(data)) st.SkipWithError("key");
  uint32_t index = 0;
  for (auto _ : st) {
    ChildHmac(data, index++ & 0x7fffffff, I);
    // The parent scalar is copied in again each iteration because the tweak adds into child in
    // place.
    std::memcpy(child, kPriv, 32);
    secp256k1_pubkey cpk;
    if (!secp256k1_ec_seckey_tweak_add(K1(), child, I) || !secp256k1_ec_pubkey_create(K1(), &cpk, child))
      st.SkipWithError("child");
    size_t len = 33;
    secp256k1_ec_pubkey_serialize(K1(), pub, &len, &cpk, SECP256K1_EC_COMPRESSED);
    benchmark::DoNotOptimize(pub);
  }
}

// The parent key is parsed from data[0..32] each iteration, as ours takes it as bytes, then IL·G
// is added to it.
void K1PubChild(benchmark::State& st) {
  uint8_t data[37], I[64], pub[33];
  if (!ParentPub(data)) st.SkipWithError("key");
  uint32_t index = 0;
  for (auto _ : st) {
    ChildHmac(data, index++ & 0x7fffffff, I);
    secp256k1_pubkey cpk;
    if (!secp256k1_ec_pubkey_parse(K1(), &cpk, data, 33) || !secp256k1_ec_pubkey_tweak_add(K1(), &cpk, I))
      st.SkipWithError("child");
    size_t len = 33;
    secp256k1_ec_pubkey_serialize(K1(), pub, &len, &cpk, SECP256K1_EC_COMPRESSED);
    benchmark::DoNotOptimize(pub);
  }
}

// The shared point compressed, as ours returns it.
int CompressedPoint(unsigned char* out, const unsigned char* x, const unsigned char* y, void*) {
  // Used as the hash callback of secp256k1_ecdh, it writes the point itself instead of a hash:
  // 0x02 for even y, 0x03 for odd (y[31] is the lowest byte), then x. It returns 1, as the library
  // counts 0 as failure.
  out[0] = static_cast<unsigned char>(0x02 | (y[31] & 1));
  std::memcpy(out + 1, x, 32);
  return 1;
}

void K1Ecdh(benchmark::State& st) {
  uint8_t peer[33], out[33], priv[32];
  secp256k1_pubkey pk;
  // The peer key is serialized before the loop and parsed back in each iteration, as ours receives
  // it.
  if (!secp256k1_ec_pubkey_create(K1(), &pk, kPriv)) st.SkipWithError("key");
  size_t pl = 33;
  secp256k1_ec_pubkey_serialize(K1(), peer, &pl, &pk, SECP256K1_EC_COMPRESSED);
  std::memcpy(priv, kPriv, 32);
  priv[0] ^= 0x55;
  for (auto _ : st) {
    secp256k1_pubkey p;
    if (!secp256k1_ec_pubkey_parse(K1(), &p, peer, 33) ||
        !secp256k1_ecdh(K1(), out, &p, priv, CompressedPoint, nullptr))
      st.SkipWithError("ecdh");
    benchmark::DoNotOptimize(out);
  }
}

// ---- ECIES from reference building blocks ----

// Key material: SHA-512(04 || X || Y) of the shared point.
int Sha512Point(unsigned char* out, const unsigned char* x, const unsigned char* y, void*) {
  // 65 bytes 04 || X || Y, hashed into 64 bytes: the first 32 become the AES key and the last 32
  // the HMAC key.
  unsigned char p[65];
  p[0] = 0x04;
  std::memcpy(p + 1, x, 32);
  std::memcpy(p + 33, y, 32);
  SHA512(p, sizeof p, out);
  return 1;
}

// Key material and, for encryption, the compressed public half of the scalar.
struct EciesCurve {
  // Lets RefEciesEncrypt and RefEciesDecrypt run on either curve; KeyMaterial fills 64 bytes and
  // PublicHalf 33, each returning false if a step fails.
  virtual ~EciesCurve() = default;
  virtual bool KeyMaterial(const uint8_t* scalar, const uint8_t peer[33], uint8_t km[64]) = 0;
  virtual bool PublicHalf(const uint8_t* scalar, uint8_t pub[33]) = 0;
};

struct K1Ecies : EciesCurve {
  bool KeyMaterial(const uint8_t* scalar, const uint8_t peer[33], uint8_t km[64]) override {
    secp256k1_pubkey p;
    return secp256k1_ec_pubkey_parse(K1(), &p, peer, 33) == 1 &&
           secp256k1_ecdh(K1(), km, &p, scalar, Sha512Point, nullptr) == 1;
  }
  bool PublicHalf(const uint8_t* scalar, uint8_t pub[33]) override {
    secp256k1_pubkey pk;
    size_t len = 33;
    return secp256k1_ec_pubkey_create(K1(), &pk, scalar) == 1 &&
           secp256k1_ec_pubkey_serialize(K1(), pub, &len, &pk, SECP256K1_EC_COMPRESSED) == 1;
  }
};

// OpenSSL's P-256 group with the work records of one multiplication.
struct P256Work {
  // The members are built in declaration order, so g exists before P and S are made from it; the
  // destructor frees in the reverse order. Copying is deleted since a copy would free the same
  // objects twice.
  EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  EC_POINT* P = EC_POINT_new(g);
  EC_POINT* S = EC_POINT_new(g);
  BIGNUM* d = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  P256Work() = default;
  P256Work(const P256Work&) = delete;
  P256Work& operator=(const P256Work&) = delete;
  ~P256Work() {
    BN_CTX_free(ctx);
    BN_free(d);
    EC_POINT_free(S);
    EC_POINT_free(P);
    EC_GROUP_free(g);
  }
};

// Reuses one set of P256Work objects across calls: KeyMaterial decodes the peer into P, computes S
// = d·P and hashes the 65-byte uncompressed S, the same input as Sha512Point.
struct OsslEcies : EciesCurve, P256Work {
  bool KeyMaterial(const uint8_t* scalar, const uint8_t peer[33], uint8_t km[64]) override {
    unsigned char s[65];
    if (EC_POINT_oct2point(g, P, peer, 33, ctx) != 1 || BN_bin2bn(scalar, 32, d) == nullptr ||
        EC_POINT_mul(g, S, nullptr, P, d, ctx) != 1 ||
        EC_POINT_point2oct(g, S, POINT_CONVERSION_UNCOMPRESSED, s, sizeof s, ctx) != sizeof s)
      return false;
    SHA512(s, sizeof s, km);
    return true;
  }
  bool PublicHalf(const uint8_t* scalar, uint8_t pub[33]) override {
    // PublicHalf computes S = d·G and writes it compressed in 33 bytes.
    return BN_bin2bn(scalar, 32, d) != nullptr && EC_POINT_mul(g, S, d, nullptr, nullptr, ctx) == 1 &&
           EC_POINT_point2oct(g, S, POINT_CONVERSION_COMPRESSED, pub, 33, ctx) == 33;
  }
};

// A one-shot AES-256-CBC with the cipher's default padding, so 64 bytes in give 80 out; decryption
// fails at the final step if the padding does not check. A fresh context is made and freed on
// every call.
bool AesCbc(bool enc, const uint8_t* key, const uint8_t* iv, const uint8_t* in, int len, uint8_t* out, int* outLen) {
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  int n1 = 0, n2 = 0;
  const bool ok = EVP_CipherInit_ex(c, EVP_aes_256_cbc(), nullptr, key, iv, enc ? 1 : 0) == 1 &&
                  EVP_CipherUpdate(c, out, &n1, in, len) == 1 && EVP_CipherFinal_ex(c, out + n1, &n2) == 1;
  EVP_CIPHER_CTX_free(c);
  *outLen = n1 + n2;
  return ok;
}

// IV || public half || AES-256-CBC || HMAC-SHA256, as ours writes it.
bool RefEciesEncrypt(EciesCurve& ec, const uint8_t* eph, const uint8_t peer[33], uint8_t* out, int* outLen) {
  // Layout: out[0..15] a random IV, out[16..48] the public half, out[49..] the ciphertext (80
  // bytes here), then the tag over all before it (49 + 80 = 129 bytes), for 161 in all. The fresh
  // IV makes every iteration's message different even with the fixed scalar.
  uint8_t km[64];
  int cLen = 0;
  unsigned int tagLen = 32;
  if (RAND_bytes(out, 16) != 1 || !ec.KeyMaterial(eph, peer, km) || !ec.PublicHalf(eph, out + 16) ||
      !AesCbc(true, km, out, kMsg, kEciesPlainLen, out + 49, &cLen) ||
      HMAC(EVP_sha256(), km + 32, 32, out, static_cast<size_t>(49 + cLen), out + 49 + cLen, &tagLen) == nullptr)
    return false;
  *outLen = 49 + cLen + 32;
  return true;
}

// Reads the public half at msg + 16, recomputes the tag over the first len - 32 bytes and compares
// it in constant time; only when it matches is the ciphertext of len - 81 bytes (161 - 81 = 80)
// decrypted.
bool RefEciesDecrypt(EciesCurve& ec, const uint8_t* priv, const uint8_t* msg, int len, uint8_t* out, int* outLen) {
  uint8_t km[64], tag[32];
  unsigned int tagLen = 32;
  return ec.KeyMaterial(priv, msg + 16, km) &&
         HMAC(EVP_sha256(), km + 32, 32, msg, static_cast<size_t>(len - 32), tag, &tagLen) != nullptr &&
         CRYPTO_memcmp(tag, msg + len - 32, 32) == 0 && AesCbc(false, km, msg, msg + 49, len - 81, out, outLen);
}

// The reference's messages decrypt with ours and ours with the reference,
// so both sides do the same work.
void RefEcies(benchmark::State& st, uint32_t curve, bool encrypt) {
  // Both are built on every run; curve 1 selects P-256, any other curve secp256k1.
  K1Ecies k1;
  OsslEcies p256;
  EciesCurve& ec = curve == 1 ? static_cast<EciesCurve&>(p256) : k1;
  uint8_t pub[33], eph[32], msg[kEciesMsgLen + 32], out[kEciesMsgLen];
  OurPub(curve, pub);
  EphemeralScalar(eph);
  int len = 0, outLen = sizeof out, ourLen = sizeof msg;
  // A check before timing: the reference's message must decrypt with ours, and ours with the
  // reference back to kMsg. It leaves ours' message in msg, so the decryption loop decrypts ours'
  // output.
  if (!RefEciesEncrypt(ec, eph, pub, msg, &len) || len != kEciesMsgLen ||
      BCMGenECIESDecrypt(curve, msg, len, kPriv, 32, out, &outLen) != 0 || outLen != kEciesPlainLen ||
      BCMGenECIESEncrypt(curve, kMsg, kEciesPlainLen, eph, 32, pub, 33, msg, &ourLen) != 0 ||
      !RefEciesDecrypt(ec, kPriv, msg, ourLen, out, &outLen) || std::memcmp(out, kMsg, kEciesPlainLen) != 0) {
    st.SkipWithError("the reference and ours disagree");
    return;
  }
  for (auto _ : st) {
    // Decryption passes kEciesMsgLen as the length; encryption overwrites msg with a new message
    // each time.
    const bool ok = encrypt ? RefEciesEncrypt(ec, eph, pub, msg, &len)
                            : RefEciesDecrypt(ec, kPriv, msg, kEciesMsgLen, out, &outLen);
    if (!ok) st.SkipWithError("reference ecies");
    benchmark::DoNotOptimize(msg);
    benchmark::DoNotOptimize(out);
  }
}

// An EC_KEY holding kPriv and its public point d·G; the caller frees it.
EC_KEY* P256Key() {
  EC_KEY* key = EC_KEY_new_by_curve_name(NID_X9_62_prime256v1);
  BIGNUM* d = BN_bin2bn(kPriv, 32, nullptr);
  EC_KEY_set_private_key(key, d);
  EC_POINT* Q = EC_POINT_new(EC_KEY_get0_group(key));
  EC_POINT_mul(EC_KEY_get0_group(key), Q, d, nullptr, nullptr, nullptr);
  EC_KEY_set_public_key(key, Q);
  EC_POINT_free(Q);
  BN_free(d);
  return key;
}

// The hash is stepped as in OursSign; each signature is allocated and freed inside the loop.
void OsslSign(benchmark::State& st) {
  EC_KEY* key = P256Key();
  uint8_t hash[32] = {7};
  for (auto _ : st) {
    Next(hash);
    ECDSA_SIG* sig = ECDSA_do_sign(hash, 32, key);
    benchmark::DoNotOptimize(sig);
    ECDSA_SIG_free(sig);
  }
  EC_KEY_free(key);
}

// Decoding of the compressed key included, as ours.
void OsslVerify(benchmark::State& st) {
  // One signature of {9, 0, ...} made up front; each iteration decodes the compressed key into Q
  // and sets it on vk, so decoding is timed as in ours.
  EC_KEY* key = P256Key();
  uint8_t hash[32] = {9}, pub[33];
  const EC_GROUP* g = EC_KEY_get0_group(key);
  EC_POINT_point2oct(g, EC_KEY_get0_public_key(key), POINT_CONVERSION_COMPRESSED, pub, 33, nullptr);
  ECDSA_SIG* sig = ECDSA_do_sign(hash, 32, key);
  EC_KEY* vk = EC_KEY_new_by_curve_name(NID_X9_62_prime256v1);
  EC_POINT* Q = EC_POINT_new(g);
  for (auto _ : st) {
    EC_POINT_oct2point(g, Q, pub, 33, nullptr);
    EC_KEY_set_public_key(vk, Q);
    if (ECDSA_do_verify(hash, 32, sig, vk) != 1) st.SkipWithError("verify");
  }
  EC_POINT_free(Q);
  EC_KEY_free(vk);
  ECDSA_SIG_free(sig);
  EC_KEY_free(key);
}

// Decoding of the compressed peer key and the compressed result, as ours.
void OsslEcdh(benchmark::State& st) {
  // The scalar is decoded, the peer decoded, d·P computed and the result compressed on every
  // iteration, reusing one P256Work.
  P256Work w;
  uint8_t peer[33], out[33], priv[32];
  OurPub(1, peer);
  std::memcpy(priv, kPriv, 32);
  priv[0] ^= 0x55;
  for (auto _ : st) {
    BN_bin2bn(priv, 32, w.d);
    EC_POINT_oct2point(w.g, w.P, peer, 33, w.ctx);
    EC_POINT_mul(w.g, w.S, nullptr, w.P, w.d, w.ctx);
    EC_POINT_point2oct(w.g, w.S, POINT_CONVERSION_COMPRESSED, out, 33, w.ctx);
    benchmark::DoNotOptimize(out);
  }
}

// The group, point and number are made once; each iteration steps the key, computes d·G and
// compresses it.
void OsslPub(benchmark::State& st) {
  EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  EC_POINT* Q = EC_POINT_new(g);
  uint8_t priv[32], out[33];
  std::memcpy(priv, kPriv, 32);
  BIGNUM* d = BN_new();
  for (auto _ : st) {
    Next(priv);
    BN_bin2bn(priv, 32, d);
    EC_POINT_mul(g, Q, d, nullptr, nullptr, nullptr);
    EC_POINT_point2oct(g, Q, POINT_CONVERSION_COMPRESSED, out, 33, nullptr);
    benchmark::DoNotOptimize(out);
  }
  BN_free(d);
  EC_POINT_free(Q);
  EC_GROUP_free(g);
}

// The export receives only the 32-byte secret: the reference derives the
// key pair from the seed and signs.
void SodiumSign(benchmark::State& st) {
  uint8_t pk[32], sk[64], sig[64];
  for (auto _ : st) {
    crypto_sign_seed_keypair(pk, sk, kPriv);
    crypto_sign_detached(sig, nullptr, kMsg, sizeof kMsg, sk);
    benchmark::DoNotOptimize(sig);
  }
}

void SodiumVerify(benchmark::State& st) {
  uint8_t pk[32], sk[64], sig[64];
  crypto_sign_seed_keypair(pk, sk, kPriv);
  crypto_sign_detached(sig, nullptr, kMsg, sizeof kMsg, sk);
  for (auto _ : st) {
    if (crypto_sign_verify_detached(sig, kMsg, sizeof kMsg, pk) != 0) st.SkipWithError("verify");
  }
}

void SodiumPub(benchmark::State& st) {
  uint8_t priv[32], pk[32], sk[64];
  std::memcpy(priv, kPriv, 32);
  for (auto _ : st) {
    Next(priv);
    // Computes the whole key pair from the stepped seed; only the public half is used.
    crypto_sign_seed_keypair(pk, sk, priv);
    benchmark::DoNotOptimize(pk);
  }
}

// The table after the runs: for each operation the median time of each side
// over the rounds with its quartiles, and the median of the rounds' ratios.
void PrintRatios(const paired::Reporter& rep, const std::vector<paired::Row>& rows) {
  // Times are recorded in nanoseconds and shown in microseconds; a ratio above 1 means ours took
  // longer than the reference in the median round.
  std::printf("\nCPU time per call, median of the rounds (quartiles); ratio: median of the rounds' ratios\n");
  std::printf("%-20s %26s %26s %7s\n", "operation", "ours (us)", "ref (us)", "ratio");
  for (const paired::Row& row : rows) {
    const std::vector<double> a = rep.RanTimes(row.op, "ours");
    const std::vector<double> b = rep.RanTimes(row.op, "ref");
    const std::vector<double> r = rep.Ratios(row.op, "ours", "ref");
    // A row is left out if either side never ran or no round has both.
    if (a.empty() || b.empty() || r.empty()) continue;
    char ours[64], ref[64];
    std::snprintf(ours, sizeof ours, "%.1f (%.1f..%.1f)", paired::Median(a) / 1e3, paired::Quantile(a, 0.25) / 1e3,
                  paired::Quantile(a, 0.75) / 1e3);
    std::snprintf(ref, sizeof ref, "%.1f (%.1f..%.1f)", paired::Median(b) / 1e3, paired::Quantile(b, 0.25) / 1e3,
                  paired::Quantile(b, 0.75) / 1e3);
    std::printf("%-20s %26s %26s %7.2f\n", row.op.c_str(), ours, ref, paired::Median(r));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // libsodium needs this before any other of its calls; a negative return ends the program with 1.
  if (sodium_init() < 0) return 1;
  // TOLVARIS_BENCH_PORTABLE=1 runs our portable field and table code instead
  // of the MULX/AVX2 paths the processor offers.
  const char* portable = std::getenv("TOLVARIS_BENCH_PORTABLE");
  // Only the exact value "1" forces the portable paths, and it must come before any timed call.
  if (portable != nullptr && std::strcmp(portable, "1") == 0) NXVT_ForcePortableForTest(true);
  const NXVT_CPU_FEATURES f = NXVT_CpuFeatures();
  // Printed after the override, so it shows the paths the runs take.
  std::printf("our paths: mulx %d avx2 %d\n", f.mulx, f.avx2);
  // Plain function pointers: the capture-free lambdas in the table convert to them.
  struct Row {
    const char* name;
    void (*ours)(benchmark::State&);
    void (*ref)(benchmark::State&);
  };
  const Row rows[] = {
      {"secp256k1_sign", [](benchmark::State& s) { OursSign(s, 0); }, K1Sign},
      {"secp256k1_verify", [](benchmark::State& s) { OursVerify(s, 0); }, K1Verify},
      {"secp256k1_pubkey", [](benchmark::State& s) { OursPub(s, 0); }, K1Pub},
      {"p256_sign", [](benchmark::State& s) { OursSign(s, 1); }, OsslSign},
      {"p256_verify", [](benchmark::State& s) { OursVerify(s, 1); }, OsslVerify},
      {"p256_pubkey", [](benchmark::State& s) { OursPub(s, 1); }, OsslPub},
      {"ed25519_sign", OursEdSign, SodiumSign},
      {"ed25519_verify", OursEdVerify, SodiumVerify},
      {"ed25519_keypair", OursEdPub, SodiumPub},
      {"bip32_priv_child", OursPrivChild, K1PrivChild},
      {"bip32_pub_child", OursPubChild, K1PubChild},
      {"secp256k1_ecdh", [](benchmark::State& s) { OursEcdh(s, 0); }, K1Ecdh},
      {"p256_ecdh", [](benchmark::State& s) { OursEcdh(s, 1); }, OsslEcdh},
      {"secp256k1_ecies_enc", [](benchmark::State& s) { OursEciesEncrypt(s, 0); },
       [](benchmark::State& s) { RefEcies(s, 0, true); }},
      {"secp256k1_ecies_dec", [](benchmark::State& s) { OursEciesDecrypt(s, 0); },
       [](benchmark::State& s) { RefEcies(s, 0, false); }},
      {"p256_ecies_enc", [](benchmark::State& s) { OursEciesEncrypt(s, 1); },
       [](benchmark::State& s) { RefEcies(s, 1, true); }},
      {"p256_ecies_dec", [](benchmark::State& s) { OursEciesDecrypt(s, 1); },
       [](benchmark::State& s) { RefEcies(s, 1, false); }},
  };
  std::vector<paired::Row> paired_rows;
  // The sides are named "ours" and "ref", the names PrintRatios and Reporter::Ratios look up.
  for (const Row& r : rows) paired_rows.push_back({r.name, {{"ours", r.ours}, {"ref", r.ref}}});
  // Ours and the reference take turns, 21 rounds (or TOLVARIS_BENCH_ROUNDS)
  // of 20 ms per side and row, so a change of machine load hits both.
  paired::RegisterRounds(paired_rows, paired::Rounds(21), 0.02);
  benchmark::Initialize(&argc, argv);
  // The reporter keeps the times instead of printing each run, and must outlive the runs, since
  // PrintRatios reads them afterward.
  paired::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter, paired_rows);
  benchmark::Shutdown();
  return 0;
}
