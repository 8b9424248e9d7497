// HD and public-key exports: results against the vectors and the oracles,
// size queries, and the codes and exact trail texts of their failures.
#include "tolvaris/bcm_hd.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <secp256k1.h>
#include <sodium.h>

#include <functional>
#include <string>

#include "tolvaris/bcm_core.h"
#include "tolvaris/unprefixed.h"
#include "tv_test.h"

namespace {

using tvt::Bytes;
using tvt::Hex;
using tvt::LastErr;
using tvt::Unhex;

// The big-endian secp256k1 group order n, used below as a private key that is 0 mod n.
const char* kK1N = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";

// Three outputs with their length words.
struct Out3 {
  // Buffers of 40 bytes and capacities of 40 exceed every 32- or 33-byte output, so by default
  // every capacity check passes. Tests lower a length to reach the checks, and a successful call
  // writes the real length back.
  Bytes pri = Bytes(40), pub = Bytes(40), chain = Bytes(40);
  int priLen = 40, pubLen = 40, chainLen = 40;
  // Shows only as many bytes as the call reported writing.
  std::string Pri() const { return Hex(pri.data(), static_cast<size_t>(priLen)); }
  std::string Pub() const { return Hex(pub.data(), static_cast<size_t>(pubLen)); }
  std::string Chain() const { return Hex(chain.data(), static_cast<size_t>(chainLen)); }
};

// hd-vectors.json is parsed once, on first use, and shared by every test.
const Json::Value& Vectors() {
  static const Json::Value v = tvt::ReadJson(tvt::VectorPath("hd-vectors.json"));
  return v;
}
// Linear search by "source". An unknown source records a failure and returns an empty static
// value, so the test carries on with empty fields.
const Json::Value& Record(const std::string& source) {
  for (const Json::Value& r : Vectors())
    if (r["source"].asString() == source) return r;
  static const Json::Value none;
  ADD_FAILURE() << source;
  return none;
}

// Y of a compressed key from the oracles.
std::string OracleY(uint32_t curve, const Bytes& comp) {
  // Curve code 1 goes to OpenSSL's P-256 and any other code to libsecp256k1, the same split the
  // library uses. The compressed key is re-serialised as 65 bytes 04‖X‖Y, and Y is bytes 33 to 64.
  if (curve != 1) {
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_VERIFY);
    secp256k1_pubkey pk;
    EXPECT_EQ(secp256k1_ec_pubkey_parse(ctx, &pk, comp.data(), comp.size()), 1);
    unsigned char out[65];
    size_t len = sizeof out;
    secp256k1_ec_pubkey_serialize(ctx, out, &len, &pk, SECP256K1_EC_UNCOMPRESSED);
    secp256k1_context_destroy(ctx);
    return Hex(out + 33, 32);
  }
  EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  EC_POINT* P = EC_POINT_new(g);
  EXPECT_EQ(EC_POINT_oct2point(g, P, comp.data(), comp.size(), nullptr), 1);
  unsigned char out[65];
  const size_t len = EC_POINT_point2oct(g, P, POINT_CONVERSION_UNCOMPRESSED, out, sizeof out, nullptr);
  EC_POINT_free(P);
  EC_GROUP_free(g);
  // If OpenSSL did not write 65 bytes, the result is "fail", which never equals a real Y.
  return len == 65 ? Hex(out + 33, 32) : "fail";
}

// Compressed public key of a private key from the oracles.
std::string OraclePub(uint32_t curve, const Bytes& pri) {
  // BN_bin2bn reads the private key big-endian. EC_POINT_mul with only the scalar d gives d times
  // the generator. len starts at 65 and the compressed serialisation sets it to 33.
  unsigned char out[65];
  size_t len = sizeof out;
  if (curve != 1) {
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_SIGN);
    secp256k1_pubkey pk;
    EXPECT_EQ(secp256k1_ec_pubkey_create(ctx, &pk, pri.data()), 1);
    secp256k1_ec_pubkey_serialize(ctx, out, &len, &pk, SECP256K1_EC_COMPRESSED);
    secp256k1_context_destroy(ctx);
    return Hex(out, len);
  }
  EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  EC_POINT* P = EC_POINT_new(g);
  BIGNUM* d = BN_bin2bn(pri.data(), static_cast<int>(pri.size()), nullptr);
  EXPECT_EQ(EC_POINT_mul(g, P, d, nullptr, nullptr, nullptr), 1);
  len = EC_POINT_point2oct(g, P, POINT_CONVERSION_COMPRESSED, out, sizeof out, nullptr);
  BN_free(d);
  EC_POINT_free(P);
  EC_GROUP_free(g);
  return Hex(out, len);
}

// Code 7 must give the same node as code 0 from the same secp256k1 vector, which shows that any
// code but 1 selects secp256k1.
TEST(HdExports, MasterNode) {
  // Curve code 1 is P-256; every other code secp256k1.
  for (const auto& [curve, source] : {std::pair<uint32_t, const char*>{0, "SLIP-0010 Test vector 2 for secp256k1"},
                                      {7, "SLIP-0010 Test vector 2 for secp256k1"},
                                      {1, "SLIP-0010 Test vector 1 for nist256p1"},
                                      {1, "SLIP-0010 Test seed retry for nist256p1"}}) {
    const Json::Value& rec = Record(source);
    const Bytes seed = Unhex(rec["seed"].asString());
    Out3 o;
    ASSERT_EQ(BCMGenMasterNode(curve, seed.data(), static_cast<uint32_t>(seed.size()), o.pri.data(), &o.priLen,
                               o.pub.data(), &o.pubLen, o.chain.data(), &o.chainLen),
              0)
        << source;
    // A success leaves a trail whose location and message parts are empty.
    EXPECT_EQ(LastErr(), "[BCMGenMasterNode][][]");
    // Chain 0 of a record is the master node.
    EXPECT_EQ(o.Pri(), rec["chains"][0]["private"].asString());
    EXPECT_EQ(o.Pub(), rec["chains"][0]["public"].asString());
    EXPECT_EQ(o.Chain(), rec["chains"][0]["chain"].asString());
  }

  // 16 bytes is the shortest seed accepted (see the next test).
  const Bytes seed(16, 0x5A);
  Out3 o;
  // With every capacity 0 and the chain buffer null, the call still returns 0. It writes the
  // needed lengths 32, 33 and 32, packed as 32×10000 + 33×100 + 32 = 323332, and leaves the pri
  // buffer untouched.
  o.priLen = o.pubLen = o.chainLen = 0;
  EXPECT_EQ(
      BCMGenMasterNode(0, seed.data(), 16, o.pri.data(), &o.priLen, o.pub.data(), &o.pubLen, nullptr, &o.chainLen), 0);
  EXPECT_EQ(o.priLen * 10000 + o.pubLen * 100 + o.chainLen, 323332);
  EXPECT_EQ(o.pri, Bytes(40, 0));

  // A null seed gives 1204 with "(param is NULL)"; a null length pointer, the next call, gives the
  // same code.
  EXPECT_EQ(
      BCMGenMasterNode(0, nullptr, 16, o.pri.data(), &o.priLen, o.pub.data(), &o.pubLen, o.chain.data(), &o.chainLen),
      1204);
  EXPECT_EQ(LastErr(), "[BCMGenMasterNode][BCMGenMasterNode:1204][(param is NULL)]");
  EXPECT_EQ(
      BCMGenMasterNode(0, seed.data(), 16, o.pri.data(), nullptr, o.pub.data(), &o.pubLen, o.chain.data(), &o.chainLen),
      1204);

  // One short capacity fails the call; the message names all three.
  struct Caps {
    int pri, pub, chain;
    const char* text;
  };
  // In each case at least one capacity is short. The message still lists all three "given is lower
  // than needed" pairs, even one that suffices such as 99 against 32, and -1 counts as short.
  for (const Caps& c :
       {Caps{32, 32, 32, "pri[32 is lower than 32] , pub[32 is lower than 33] , chaincode[32 is lower than 32]"},
        Caps{31, 33, 99, "pri[31 is lower than 32] , pub[33 is lower than 33] , chaincode[99 is lower than 32]"},
        Caps{32, 33, -1, "pri[32 is lower than 32] , pub[33 is lower than 33] , chaincode[-1 is lower than 32]"}}) {
    o.priLen = c.pri, o.pubLen = c.pub, o.chainLen = c.chain;
    EXPECT_EQ(BCMGenMasterNode(1, seed.data(), 16, o.pri.data(), &o.priLen, o.pub.data(), &o.pubLen, o.chain.data(),
                               &o.chainLen),
              1218);
    EXPECT_EQ(LastErr(), std::string("[BCMGenMasterNode][BCMGenMasterNode:1218][(buffer size ") + c.text + ")]");
    // A refused call leaves every length word as it was.
    EXPECT_EQ(o.priLen * 10000 + o.pubLen * 100 + o.chainLen, c.pri * 10000 + c.pub * 100 + c.chain);
  }

  // Back to fresh 40-byte buffers and capacities.
  o = Out3();
  // A length of 2^31 passes the 16-byte minimum but is refused in the HMAC step. The trail lists
  // the nested locations innermost first, joined by "<-", and priLen stays 40.
  EXPECT_EQ(BCMGenMasterNode(0, seed.data(), 0x80000000u, o.pri.data(), &o.priLen, o.pub.data(), &o.pubLen,
                             o.chain.data(), &o.chainLen),
            1241);
  EXPECT_EQ(LastErr(),
            "[BCMGenMasterNode][DoHMAC:106<-GenerateMasterNodeFromSeed:135<-BCMGenMasterNode:1241]"
            "[(bc-module GenerateMasterNodeFromSeed error)]");
  EXPECT_EQ(o.priLen, 40);
}

// A master node is never made from fewer than 16 bytes: an empty or short
// seed (a member left out, a buffer never filled) gives a key anyone can
// compute. Every door that makes one refuses it; 16 bytes are taken.
TEST(HdExports, ShortSeedsMakeNoMasterNode) {
  using Door = std::function<int(const unsigned char*, uint32_t, Out3&)>;
  // Each door pairs the entry name its trail uses, a call, and the code expected for a short seed.
  // The unprefixed GenMasterNode reports under BCMGenMasterNode with the same code.
  const struct {
    const char* name;
    Door call;
    int code;
  } doors[] = {
      {"BCMGenMasterNode",
       [](const unsigned char* s, uint32_t n, Out3& o) {
         return BCMGenMasterNode(0, s, n, o.pri.data(), &o.priLen, o.pub.data(), &o.pubLen, o.chain.data(),
                                 &o.chainLen);
       },
       1241},
      {"BCMGenMasterNode",
       [](const unsigned char* s, uint32_t n, Out3& o) {
         return BCMGenMasterNode(1, s, n, o.pri.data(), &o.priLen, o.pub.data(), &o.pubLen, o.chain.data(),
                                 &o.chainLen);
       },
       1241},
      {"BCMGenMasterNode",
       [](const unsigned char* s, uint32_t n, Out3& o) {
         return GenMasterNode(s, n, o.pri.data(), &o.priLen, o.pub.data(), &o.pubLen, o.chain.data(), &o.chainLen);
       },
       1241},
      {"BCMGenMasterNode_ED",
       [](const unsigned char* s, uint32_t n, Out3& o) {
         return BCMGenMasterNode_ED(s, n, o.pri.data(), &o.priLen, o.pub.data(), &o.pubLen, o.chain.data(),
                                    &o.chainLen);
       },
       1733},
  };
  const Bytes seed(16, 0x5A);
  for (const auto& door : doors) {
    // Lengths 0, 1 and 15 are all refused; 16 is accepted below.
    for (uint32_t len : {0u, 1u, 15u}) {
      Out3 o;
      EXPECT_EQ(door.call(seed.data(), len, o), door.code) << door.name << " " << len;
      // For example, length 15 on the first door gives
      // "[BCMGenMasterNode][BCMGenMasterNode:1241][(MasterSeed Len[15 is lower than 16])]".
      EXPECT_EQ(LastErr(), std::string("[") + door.name + "][" + door.name + ":" + std::to_string(door.code) +
                               "][(MasterSeed Len[" + std::to_string(len) + " is lower than 16])]");
      // A refused seed leaves the pri buffer all zero.
      EXPECT_EQ(o.pri, Bytes(40, 0)) << door.name << " " << len;
    }
    Out3 o;
    EXPECT_EQ(door.call(seed.data(), 16, o), 0) << door.name;
  }
}

// Index 0 is a non-hardened child; from master chain 0 of vector 2 it must give chain 1.
TEST(HdExports, Ckd) {
  const Json::Value& chains = Record("SLIP-0010 Test vector 2 for secp256k1")["chains"];
  const Bytes pri = Unhex(chains[0]["private"].asString()), pub = Unhex(chains[0]["public"].asString()),
              chain = Unhex(chains[0]["chain"].asString());
  Out3 o;
  ASSERT_EQ(BCMGenCKD(0, pri.data(), 32, pub.data(), 33, chain.data(), 32, 0, o.pri.data(), &o.priLen, o.pub.data(),
                      &o.pubLen, o.chain.data(), &o.chainLen),
            0);
  EXPECT_EQ(LastErr(), "[BCMGenCKD][][]");
  EXPECT_EQ(o.Pri(), chains[1]["private"].asString());
  EXPECT_EQ(o.Pub(), chains[1]["public"].asString());
  EXPECT_EQ(o.Chain(), chains[1]["chain"].asString());

  // A 65-byte parent key gives 1279. The message lists all three sizes as "given must needed",
  // including the two that are right.
  const Bytes pub65(65, 0x04);
  EXPECT_EQ(BCMGenCKD(0, pri.data(), 32, pub65.data(), 65, chain.data(), 32, 0, o.pri.data(), &o.priLen, o.pub.data(),
                      &o.pubLen, o.chain.data(), &o.chainLen),
            1279);
  EXPECT_EQ(LastErr(),
            "[BCMGenCKD][BCMGenCKD:1279][(parent pri size[32 must 32] , pub size[65 must 33] , chaincode size[32 "
            "must 32])]");
  EXPECT_EQ(BCMGenCKD(0, pri.data(), 32, pub.data(), 33, nullptr, 32, 0, o.pri.data(), &o.priLen, o.pub.data(),
                      &o.pubLen, o.chain.data(), &o.chainLen),
            1272);
  EXPECT_EQ(LastErr(), "[BCMGenCKD][BCMGenCKD:1272][(param is NULL)]");

  // Capacities of -5 and a null pub buffer still return 0 and write the needed 32, 33 and 32
  // (packed 323332). Curve 1 is passed here with secp256k1 parent keys.
  Out3 q;
  q.priLen = q.pubLen = q.chainLen = -5;
  EXPECT_EQ(BCMGenCKD(1, pri.data(), 32, pub.data(), 33, chain.data(), 32, 0, q.pri.data(), &q.priLen, nullptr,
                      &q.pubLen, q.chain.data(), &q.chainLen),
            0);
  EXPECT_EQ(q.priLen * 10000 + q.pubLen * 100 + q.chainLen, 323332);
  // The query above set pri and chain to 32; pub at 32 is one short, so the call gives 1293.
  q.pubLen = 32;
  EXPECT_EQ(BCMGenCKD(0, pri.data(), 32, pub.data(), 33, chain.data(), 32, 0, q.pri.data(), &q.priLen, q.pub.data(),
                      &q.pubLen, q.chain.data(), &q.chainLen),
            1293);
  EXPECT_EQ(LastErr(),
            "[BCMGenCKD][BCMGenCKD:1293][(buffer size pri[32 is lower than 32] , pub[32 is lower than 33] , "
            "chaincode[32 is lower than 32])]");

  // A parent public key that is not the private key's own (here the P-256
  // key of the same private key) is refused.
  Bytes p256pub(33);
  int len = 33;
  // The P-256 key of the same scalar differs from the secp256k1 key, so BCMGenCKD must detect the
  // mismatch during derivation (1317, raised inside CKD).
  ASSERT_EQ(BCMGenPubkeyFromPriKey(1, pri.data(), 32, p256pub.data(), &len), 0);
  ASSERT_NE(p256pub, pub);
  EXPECT_EQ(BCMGenCKD(0, pri.data(), 32, p256pub.data(), 33, chain.data(), 32, 0, o.pri.data(), &o.priLen, o.pub.data(),
                      &o.pubLen, o.chain.data(), &o.chainLen),
            1317);
  EXPECT_EQ(LastErr(), "[BCMGenCKD][CKD:186<-BCMGenCKD:1317][(bc-module CKD error)]");
}

// Non-hardened child 0 of chain 0 in the nist256p1 vector 2 must equal that vector's chain 1.
TEST(HdExports, CkdPub) {
  const Json::Value& chains = Record("SLIP-0010 Test vector 2 for nist256p1")["chains"];
  const Bytes pub = Unhex(chains[0]["public"].asString()), chain = Unhex(chains[0]["chain"].asString());
  Out3 o;
  ASSERT_EQ(BCMGenCKDPub(1, pub.data(), 33, chain.data(), 32, 0, o.pub.data(), &o.pubLen, o.chain.data(), &o.chainLen),
            0);
  EXPECT_EQ(LastErr(), "[BCMGenCKDPub][][]");
  EXPECT_EQ(o.Pub(), chains[1]["public"].asString());
  EXPECT_EQ(o.Chain(), chains[1]["chain"].asString());

  // Hardened index 2^31 cannot be derived from a public key. A 0x04 prefix gives the same 1379
  // from another CKDPub location, so only the trail tells the two apart.
  EXPECT_EQ(BCMGenCKDPub(1, pub.data(), 33, chain.data(), 32, 0x80000000u, o.pub.data(), &o.pubLen, o.chain.data(),
                         &o.chainLen),
            1379);
  EXPECT_EQ(LastErr(), "[BCMGenCKDPub][CKDPub:306<-BCMGenCKDPub:1379][(bc-module CKDPub error)]");
  Bytes unc = pub;
  unc[0] = 0x04;
  EXPECT_EQ(BCMGenCKDPub(1, unc.data(), 33, chain.data(), 32, 0, o.pub.data(), &o.pubLen, o.chain.data(), &o.chainLen),
            1379);
  EXPECT_EQ(LastErr(), "[BCMGenCKDPub][CKDPub:343<-BCMGenCKDPub:1379][(bc-module CKDPub error)]");

  // Both wrong sizes are reported in one message with 1352; a null pub length pointer gives 1346.
  EXPECT_EQ(BCMGenCKDPub(1, pub.data(), 32, chain.data(), 31, 0, o.pub.data(), &o.pubLen, o.chain.data(), &o.chainLen),
            1352);
  EXPECT_EQ(LastErr(), "[BCMGenCKDPub][BCMGenCKDPub:1352][(parent pub size[32 must 33] , chaincode size[31 must 32])]");
  EXPECT_EQ(BCMGenCKDPub(1, pub.data(), 33, chain.data(), 32, 0, o.pub.data(), nullptr, o.chain.data(), &o.chainLen),
            1346);
  EXPECT_EQ(LastErr(), "[BCMGenCKDPub][BCMGenCKDPub:1346][(param is NULL)]");

  // A size query with capacities 0 and a null chain buffer writes 33 and 32, packed 33×100 + 32 =
  // 3332.
  o.pubLen = o.chainLen = 0;
  EXPECT_EQ(BCMGenCKDPub(1, pub.data(), 33, chain.data(), 32, 0, o.pub.data(), &o.pubLen, nullptr, &o.chainLen), 0);
  EXPECT_EQ(o.pubLen * 100 + o.chainLen, 3332);
  // The query left pub at 33; chain at 31 is short and gives 1366.
  o.chainLen = 31;
  EXPECT_EQ(BCMGenCKDPub(1, pub.data(), 33, chain.data(), 32, 0, o.pub.data(), &o.pubLen, o.chain.data(), &o.chainLen),
            1366);
  EXPECT_EQ(LastErr(),
            "[BCMGenCKDPub][BCMGenCKDPub:1366][(buffer size pub[33 is lower than 33] , chaincode[31 is lower than "
            "32])]");
}

// The expected leaf is built by chaining BCMGenCKD along 44', 60', 2', 1, 9, hardening the first
// three by adding 2^31. BCMGenPathLeafNode, given the plain 44, 60, 2, 1, 9, must reach the same
// node, so it hardens the first three itself.
TEST(HdExports, PathLeafNode) {
  tvt::TestRng rng(0x9A7);
  // The fixed RNG seed makes the 64-byte seed repeatable; 64 is the only length accepted (see 1414
  // below).
  const Bytes seed = rng.RandBytes(64);
  for (uint32_t curve : {0u, 1u}) {
    Out3 want;
    ASSERT_EQ(BCMGenMasterNode(curve, seed.data(), 64, want.pri.data(), &want.priLen, want.pub.data(), &want.pubLen,
                               want.chain.data(), &want.chainLen),
              0);
    for (uint32_t index : {0x80000000u + 44, 0x80000000u + 60, 0x80000000u + 2, 1u, 9u}) {
      Out3 next;
      ASSERT_EQ(
          BCMGenCKD(curve, want.pri.data(), 32, want.pub.data(), 33, want.chain.data(), 32, index, next.pri.data(),
                    &next.priLen, next.pub.data(), &next.pubLen, next.chain.data(), &next.chainLen),
          0);
      // The child becomes the parent for the next index.
      want = next;
    }
    Out3 o;
    ASSERT_EQ(BCMGenPathLeafNode(curve, seed.data(), 64, 44, 60, 2, 1, 9, o.pri.data(), &o.priLen, o.pub.data(),
                                 &o.pubLen, o.chain.data(), &o.chainLen),
              0);
    EXPECT_EQ(LastErr(), "[BCMGenPathLeafNode][][]");
    EXPECT_EQ(o.Pri(), want.Pri());
    EXPECT_EQ(o.Pub(), want.Pub());
    EXPECT_EQ(o.Chain(), want.Chain());
  }
  Out3 o;
  // A 32-byte seed gives 1414 and a null seed gives 1408.
  EXPECT_EQ(BCMGenPathLeafNode(0, seed.data(), 32, 44, 0, 0, 0, 0, o.pri.data(), &o.priLen, o.pub.data(), &o.pubLen,
                               o.chain.data(), &o.chainLen),
            1414);
  EXPECT_EQ(LastErr(), "[BCMGenPathLeafNode][BCMGenPathLeafNode:1414][(MasterSeed Len[32 must 64])]");
  EXPECT_EQ(BCMGenPathLeafNode(0, nullptr, 64, 44, 0, 0, 0, 0, o.pri.data(), &o.priLen, o.pub.data(), &o.pubLen,
                               o.chain.data(), &o.chainLen),
            1408);
  // priLen 3 is short; pub and chain still show their default 40 in the message.
  o.priLen = 3;
  EXPECT_EQ(BCMGenPathLeafNode(0, seed.data(), 64, 44, 0, 0, 0, 0, o.pri.data(), &o.priLen, o.pub.data(), &o.pubLen,
                               o.chain.data(), &o.chainLen),
            1428);
  EXPECT_EQ(LastErr(),
            "[BCMGenPathLeafNode][BCMGenPathLeafNode:1428][(buffer size pri[3 is lower than 32] , pub[40 is lower "
            "than 33] , chaincode[40 is lower than 32])]");
  // A null pri buffer makes the call a size query: it returns 0 despite priLen 3 and writes 32, 33
  // and 32.
  EXPECT_EQ(BCMGenPathLeafNode(0, seed.data(), 64, 44, 0, 0, 0, 0, nullptr, &o.priLen, o.pub.data(), &o.pubLen,
                               o.chain.data(), &o.chainLen),
            0);
  EXPECT_EQ(o.priLen * 10000 + o.pubLen * 100 + o.chainLen, 323332);
}

// Both parities on both curves against libsecp256k1 and OpenSSL.
TEST(HdExports, PubYFromCompPub) {
  tvt::TestRng rng(0x77);
  for (uint32_t curve : {0u, 1u}) {
    int seen[2] = {0, 0};
    // The loop runs at least 40 times and goes on until both prefix parities have been seen;
    // pub[0] & 1 maps 0x02 to slot 0 and 0x03 to slot 1.
    for (int i = 0; i < 40 || !seen[0] || !seen[1]; ++i) {
      const Bytes pri = rng.RandBytes(32);
      Bytes pub(33);
      int pubLen = 33;
      ASSERT_EQ(BCMGenPubkeyFromPriKey(curve, pri.data(), 32, pub.data(), &pubLen), 0);
      ASSERT_EQ(Hex(pub), OraclePub(curve, pri));
      ++seen[pub[0] & 1];
      // The 33-byte buffer is filled with 0xCC and given capacity 33. The call must write 32
      // bytes, set yLen to 32, and leave byte 32 as 0xCC.
      Bytes y(33, 0xCC);
      int yLen = 33;
      ASSERT_EQ(BCMGetPubYFromCompPub(curve, pub.data(), 33, y.data(), &yLen), 0);
      EXPECT_EQ(yLen, 32);
      EXPECT_EQ(Hex(y.data(), 32), OracleY(curve, pub));
      EXPECT_EQ(y[32], 0xCC);
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
  }

  // Prefix 0x04 on a 33-byte key, with X = 7 in the big-endian last byte.
  Bytes pub(33, 0), y(40);
  pub[0] = 0x04;
  pub[32] = 0x07;
  int yLen = 40;
  // The library's code, location entries only.
  EXPECT_EQ(BCMGetPubYFromCompPub(0, pub.data(), 33, y.data(), &yLen), 269);
  EXPECT_EQ(LastErr(), "[BCMGetPubYFromCompPub][GetPubYFromCompPub:269<-BCMGetPubYFromCompPub:269][]");
  pub[0] = 0x02;
  // With a valid prefix, a null length pointer and a capacity of 32 both give 269, although Y is
  // 32 bytes; the loop above passes 33.
  EXPECT_EQ(BCMGetPubYFromCompPub(0, pub.data(), 33, y.data(), nullptr), 269);
  yLen = 32;
  EXPECT_EQ(BCMGetPubYFromCompPub(0, pub.data(), 33, y.data(), &yLen), 269);
  yLen = 33;
  // x = 7 is on neither curve.
  for (uint32_t curve : {0u, 1u}) {
    // With prefix 0x02 and capacity 33, X = 7 gets past those checks and is refused as off the
    // curve, with 274 on both curves.
    EXPECT_EQ(BCMGetPubYFromCompPub(curve, pub.data(), 33, y.data(), &yLen), 274);
    EXPECT_EQ(LastErr(), "[BCMGetPubYFromCompPub][GetPubYFromCompPub:274<-BCMGetPubYFromCompPub:274][]");
  }
  // A 32-byte key gives 1483 and a null Y buffer gives 1477.
  EXPECT_EQ(BCMGetPubYFromCompPub(0, pub.data(), 32, y.data(), &yLen), 1483);
  EXPECT_EQ(LastErr(), "[BCMGetPubYFromCompPub][BCMGetPubYFromCompPub:1483][(Pub Len[32 must 33])]");
  EXPECT_EQ(BCMGetPubYFromCompPub(0, pub.data(), 33, nullptr, &yLen), 1477);
  EXPECT_EQ(LastErr(), "[BCMGetPubYFromCompPub][BCMGetPubYFromCompPub:1477][(param is NULL)]");
}

TEST(HdExports, PubkeyFromPriKey) {
  // Curve code 7 is secp256k1: the key of 1 is its generator.
  Bytes one(32, 0);
  one[31] = 1;
  Bytes pub(40);
  int len = 40;
  // Capacity 40 is accepted and lowered to the 33 bytes written.
  ASSERT_EQ(BCMGenPubkeyFromPriKey(7, one.data(), 32, pub.data(), &len), 0);
  EXPECT_EQ(len, 33);
  EXPECT_EQ(Hex(pub.data(), 33), "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
  EXPECT_EQ(LastErr(), "[BCMGenPubkeyFromPriKey][][]");

  // A key 0 modulo n has no public key.
  for (const Bytes& zero : {Bytes(32, 0), Unhex(kK1N)}) {
    len = 40;
    EXPECT_EQ(BCMGenPubkeyFromPriKey(0, zero.data(), 32, pub.data(), &len), 1555);
    EXPECT_EQ(LastErr(),
              "[BCMGenPubkeyFromPriKey][DerivePub:252<-BCMGenPubkeyFromPriKey:1555][(bc-module DerivePub error)]");
    // A refused key leaves len unchanged.
    EXPECT_EQ(len, 40);
  }
  // A 31-byte key gives 1521 and a null key gives 1515.
  EXPECT_EQ(BCMGenPubkeyFromPriKey(0, one.data(), 31, pub.data(), &len), 1521);
  EXPECT_EQ(LastErr(), "[BCMGenPubkeyFromPriKey][BCMGenPubkeyFromPriKey:1521][(Pri Len[31 must 32])]");
  EXPECT_EQ(BCMGenPubkeyFromPriKey(0, nullptr, 32, pub.data(), &len), 1515);
  EXPECT_EQ(LastErr(), "[BCMGenPubkeyFromPriKey][BCMGenPubkeyFromPriKey:1515][(param is NULL)]");
  // A null output with capacity 0 is a size query and reports 33; capacity 32 is short and gives
  // 1534.
  len = 0;
  EXPECT_EQ(BCMGenPubkeyFromPriKey(0, one.data(), 32, nullptr, &len), 0);
  EXPECT_EQ(len, 33);
  len = 32;
  EXPECT_EQ(BCMGenPubkeyFromPriKey(0, one.data(), 32, pub.data(), &len), 1534);
  EXPECT_EQ(LastErr(), "[BCMGenPubkeyFromPriKey][BCMGenPubkeyFromPriKey:1534][(buffer size pub[32 is lower than 33])]");
}

// The vector's public keys carry a leading 00 byte, while the library writes 32 bytes, hence the
// "00" prefix.
TEST(HdExports, Ed25519) {
  const Json::Value& chains = Record("SLIP-0010 Test vector 1 for ed25519")["chains"];
  const Bytes seed = Unhex("000102030405060708090a0b0c0d0e0f");
  Out3 m;
  ASSERT_EQ(BCMGenMasterNode_ED(seed.data(), 16, m.pri.data(), &m.priLen, m.pub.data(), &m.pubLen, m.chain.data(),
                                &m.chainLen),
            0);
  EXPECT_EQ(LastErr(), "[BCMGenMasterNode_ED][][]");
  EXPECT_EQ(m.Pri(), chains[0]["private"].asString());
  EXPECT_EQ("00" + m.Pub(), chains[0]["public"].asString());
  EXPECT_EQ(m.Chain(), chains[0]["chain"].asString());

  Out3 c;
  // Hardened index 2^31 from the master must give chain 1 of the vector.
  ASSERT_EQ(BCMGenCKD_ED(m.pri.data(), 32, m.pub.data(), 32, m.chain.data(), 32, 0x80000000u, c.pri.data(), &c.priLen,
                         c.pub.data(), &c.pubLen, c.chain.data(), &c.chainLen),
            0);
  EXPECT_EQ(c.Pri(), chains[1]["private"].asString());
  EXPECT_EQ("00" + c.Pub(), chains[1]["public"].asString());
  EXPECT_EQ(c.Chain(), chains[1]["chain"].asString());

  // The public key matches libsodium's for the same secret key.
  unsigned char pk[32], sk[64];
  // libsodium expands c.pri as a 32-byte seed. Its pk must equal both BCMGenPubkeyFromPriKey_ED's
  // output and the pub from BCMGenCKD_ED.
  crypto_sign_seed_keypair(pk, sk, c.pri.data());
  Bytes pub(40);
  int len = 40;
  ASSERT_EQ(BCMGenPubkeyFromPriKey_ED(c.pri.data(), 32, pub.data(), &len), 0);
  EXPECT_EQ(len, 32);
  EXPECT_EQ(Hex(pub.data(), 32), Hex(pk, 32));
  EXPECT_EQ(c.Pub(), Hex(pk, 32));

  Out3 q;
  // With all three buffers null and capacities 0, the call writes 32, 32 and 32, packed as 323232.
  q.priLen = q.pubLen = q.chainLen = 0;
  EXPECT_EQ(BCMGenMasterNode_ED(seed.data(), 16, nullptr, &q.priLen, nullptr, &q.pubLen, nullptr, &q.chainLen), 0);
  EXPECT_EQ(q.priLen * 10000 + q.pubLen * 100 + q.chainLen, 323232);
  EXPECT_EQ(LastErr(), "[BCMGenMasterNode_ED][][]");
  // A null seed gives 1702.
  EXPECT_EQ(
      BCMGenMasterNode_ED(nullptr, 16, q.pri.data(), &q.priLen, q.pub.data(), &q.pubLen, q.chain.data(), &q.chainLen),
      1702);
  // The query left pri and chain at 32; pub at 31 gives 1716. This message uses no commas and
  // capitalised names.
  q.pubLen = 31;
  EXPECT_EQ(BCMGenMasterNode_ED(seed.data(), 16, q.pri.data(), &q.priLen, q.pub.data(), &q.pubLen, q.chain.data(),
                                &q.chainLen),
            1716);
  EXPECT_EQ(LastErr(),
            "[BCMGenMasterNode_ED][BCMGenMasterNode_ED:1716][(buffer size Pri[32 is lower than 32] Pub[31 is lower "
            "than 32] Chain[32 is lower than 32])]");
  // A 2^31 length fails in HMAC with 1733, the same code short seeds get.
  EXPECT_EQ(BCMGenMasterNode_ED(seed.data(), 0x80000000u, m.pri.data(), &m.priLen, m.pub.data(), &m.pubLen,
                                m.chain.data(), &m.chainLen),
            1733);
  EXPECT_EQ(LastErr(),
            "[BCMGenMasterNode_ED][DoHMAC:106<-GenerateMasterNodeFromSeed_ED:492<-BCMGenMasterNode_ED:1733]"
            "[(bc-module GenerateMasterNodeFromSeed_ED error)]");

  // Non-hardened index 5 is refused by CKD_ED with 1800.
  EXPECT_EQ(BCMGenCKD_ED(m.pri.data(), 32, m.pub.data(), 32, m.chain.data(), 32, 5, c.pri.data(), &c.priLen,
                         c.pub.data(), &c.pubLen, c.chain.data(), &c.chainLen),
            1800);
  EXPECT_EQ(LastErr(), "[BCMGenCKD_ED][CKD_ED:535<-BCMGenCKD_ED:1800][(bc-module CKD_ED error)]");
  // A 33-byte parent pub gives 1768 and a null parent pub gives 1761.
  EXPECT_EQ(BCMGenCKD_ED(m.pri.data(), 32, m.pub.data(), 33, m.chain.data(), 32, 0x80000000u, c.pri.data(), &c.priLen,
                         c.pub.data(), &c.pubLen, c.chain.data(), &c.chainLen),
            1768);
  EXPECT_EQ(LastErr(),
            "[BCMGenCKD_ED][BCMGenCKD_ED:1768][(parent pri size[32 must 32] , pub size[33 must 32] , chaincode "
            "size[32 must 32])]");
  EXPECT_EQ(BCMGenCKD_ED(m.pri.data(), 32, nullptr, 32, m.chain.data(), 32, 0x80000000u, c.pri.data(), &c.priLen,
                         c.pub.data(), &c.pubLen, c.chain.data(), &c.chainLen),
            1761);
  // Chain capacity 31 gives 1782; pri and pub are still 32 from the earlier success.
  c.chainLen = 31;
  EXPECT_EQ(BCMGenCKD_ED(m.pri.data(), 32, m.pub.data(), 32, m.chain.data(), 32, 0x80000000u, c.pri.data(), &c.priLen,
                         c.pub.data(), &c.pubLen, c.chain.data(), &c.chainLen),
            1782);
  EXPECT_EQ(LastErr(),
            "[BCMGenCKD_ED][BCMGenCKD_ED:1782][(buffer size pri[32 is lower than 32] , pub[32 is lower than 32] , "
            "chaincode[31 is lower than 32])]");
  // A size query with index 5 still returns 0 and writes 323232, so the size answer comes before
  // the index check at 1800.
  c.priLen = c.pubLen = c.chainLen = 0;
  EXPECT_EQ(BCMGenCKD_ED(m.pri.data(), 32, m.pub.data(), 32, m.chain.data(), 32, 5, c.pri.data(), &c.priLen, nullptr,
                         &c.pubLen, c.chain.data(), &c.chainLen),
            0);
  EXPECT_EQ(c.priLen * 10000 + c.pubLen * 100 + c.chainLen, 323232);

  // A 31-byte key gives 1885 and a null length pointer gives 1879.
  EXPECT_EQ(BCMGenPubkeyFromPriKey_ED(m.pri.data(), 31, pub.data(), &len), 1885);
  EXPECT_EQ(LastErr(), "[BCMGenPubkeyFromPriKey_ED][BCMGenPubkeyFromPriKey_ED:1885][(Pri Len[31 must 32])]");
  EXPECT_EQ(BCMGenPubkeyFromPriKey_ED(m.pri.data(), 32, pub.data(), nullptr), 1879);
  len = 0;
  // A null output with capacity 0 reports 32; capacity 31 gives 1898.
  EXPECT_EQ(BCMGenPubkeyFromPriKey_ED(m.pri.data(), 32, nullptr, &len), 0);
  EXPECT_EQ(len, 32);
  len = 31;
  EXPECT_EQ(BCMGenPubkeyFromPriKey_ED(m.pri.data(), 32, pub.data(), &len), 1898);
  EXPECT_EQ(LastErr(),
            "[BCMGenPubkeyFromPriKey_ED][BCMGenPubkeyFromPriKey_ED:1898][(buffer size pub[31 is lower than 32])]");
}

}  // namespace
