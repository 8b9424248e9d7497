// The AES exports: codes and trail texts of their checks, size queries,
// capacities and whole results.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tolvaris/bcm_aes.h"
#include "tv_test.h"

using tvt::Bytes;
using tvt::Hex;
using tvt::Unhex;

namespace {

// Drives the four AES exports through one harness and checks their return codes, the error trail
// read by tvt::LastErr, size queries, and results against published examples. Args holds one set
// of call arguments with defaults: a 20-byte input, a 16-byte key and IV, mode 2, pad 1, a 4-byte
// AAD and a 16-byte tag. Each case changes some of these defaults. Do picks the export named by Fn
// and hands the arguments to Run. Run gives the export either an output buffer of a chosen
// capacity or, for a size query, a null pointer. It follows that room with 16 guard bytes of 0xC5
// and fails the test if any guard byte changes.
int I(size_t n) { return static_cast<int>(n); }
uint32_t U(size_t n) { return static_cast<uint32_t>(n); }

// rc is the export's return code, len the in/out length, and out the buffer, trimmed to len only
// on a successful non-query call.
struct Call {
  int rc;
  int len;
  Bytes out;
};

// Calls an export with `capacity` bytes of room (a negative capacity means a
// size query) and checks that nothing is written past the capacity.
Call Run(int capacity, const std::function<int(unsigned char*, int*)>& f) {
  // Even a size query gets the 16 guard bytes; the export sees null, so these must stay as they
  // were.
  Bytes buf(static_cast<size_t>(capacity < 0 ? 0 : capacity) + 16, 0xC5);
  Call c;
  // A size query starts len at 777 so that the needed size written back is seen to replace it.
  c.len = capacity < 0 ? 777 : capacity;
  c.rc = f(capacity < 0 ? nullptr : buf.data(), &c.len);
  for (size_t i = static_cast<size_t>(capacity < 0 ? 0 : capacity); i < buf.size(); ++i)
    EXPECT_EQ(buf[i], 0xC5) << "written past the capacity";
  // On failure out keeps all capacity+16 bytes, which lets the tag test inspect the first 36.
  if (c.rc == 0 && capacity >= 0) buf.resize(static_cast<size_t>(c.len));
  c.out = buf;
  return c;
}

struct Args {
  Bytes in = Bytes(20, 0x41);
  Bytes key = Bytes(16, 0x4b);
  Bytes iv = Bytes(16, 0x49);
  uint32_t mode = 2;
  uint32_t pad = 1;
  Bytes aad = Bytes(4, 0x44);
  int tag = 16;
  bool nullIn = false, nullIv = false, nullAad = false;
  // An empty input is still a non-null pointer unless a test asks for null.
  const unsigned char* In() const {
    // A one-byte static array gives zero-length input a non-null pointer, so only tests that set
    // nullIn reach the null-parameter check.
    static const unsigned char kEmpty[1] = {0};
    return nullIn ? nullptr : in.empty() ? kEmpty : in.data();
  }
  const unsigned char* Iv() const { return nullIv ? nullptr : iv.data(); }
  const unsigned char* Aad() const { return nullAad ? nullptr : aad.data(); }
};

// RandomArgumentsNeverOverrunAndGiveKnownCodes picks a function by casting 0..3, so the order of
// the enumerators matters there.
enum class Fn { kEnc, kDec, kEncAuth, kDecAuth };

Call Do(Fn fn, const Args& a, int capacity) {
  return Run(capacity, [&](unsigned char* out, int* len) {
    switch (fn) {
      case Fn::kEnc:
        return BCMGenAESEncrypt(a.In(), U(a.in.size()), a.key.data(), U(a.key.size()), a.Iv(), I(a.iv.size()), a.mode,
                                a.pad, out, len);
      case Fn::kDec:
        return BCMGenAESDecrypt(a.In(), U(a.in.size()), a.key.data(), U(a.key.size()), a.Iv(), I(a.iv.size()), a.mode,
                                a.pad, out, len);
      case Fn::kEncAuth:
        return BCMGenAESEncryptAuth(a.In(), U(a.in.size()), a.key.data(), U(a.key.size()), a.Iv(), I(a.iv.size()),
                                    a.mode, a.Aad(), U(a.aad.size()), a.tag, out, len);
      case Fn::kDecAuth:
        return BCMGenAESDecryptAuth(a.In(), U(a.in.size()), a.key.data(), U(a.key.size()), a.Iv(), I(a.iv.size()),
                                    a.mode, a.Aad(), U(a.aad.size()), a.tag, out, len);
    }
    // Unreachable for the four enumerators; it gives the lambda a return on every path.
    return -1;
  });
}

// Defaults with mode 11, which the tests below use as GCM.
Args Gcm() {
  Args a;
  a.mode = 11;
  return a;
}

}  // namespace

TEST(AesExports, FailureCodesAndTrail) {
  struct Case {
    Fn fn;
    std::function<void(Args&)> change;
    int capacity;
    int code;
    const char* trail;
  };
  // The case lambdas capture gcm by reference; it lives until the loop ends.
  auto gcm = [](Args& a) { a.mode = 11; };
  // clang-format off
  const Case cases[] = {
      {Fn::kEnc, [](Args& a) { a.nullIn = true; a.in.clear(); }, 64, 664,
       "[BCMGenAESEncrypt][BCMGenAESEncrypt:664][(param is NULL)]"},
      {Fn::kEnc, [](Args& a) { a.key.resize(24); a.mode = 4; }, 64, 670,
       "[BCMGenAESEncrypt][BCMGenAESEncrypt:670][(param is invalid [key length is invalid[24])]"},
      {Fn::kEnc, [](Args& a) { a.mode = 4; }, 64, 676,
       "[BCMGenAESEncrypt][BCMGenAESEncrypt:676][(param is invalid [not support mode[4])]"},
      {Fn::kEnc, [](Args& a) { a.mode = 1; a.pad = 2; }, 64, 682,
       "[BCMGenAESEncrypt][BCMGenAESEncrypt:682][(param is invalid [pad is invalid[2])]"},
      {Fn::kEnc, [](Args& a) { a.mode = 9; a.iv.resize(12); }, 64, 688,
       "[BCMGenAESEncrypt][BCMGenAESEncrypt:688][(param is invalid [iv is invalid[12])]"},
      {Fn::kEnc, [](Args&) {}, 31, 701, "[BCMGenAESEncrypt][BCMGenAESEncrypt:701][(buffer size[31] is lower than [32])]"},
      {Fn::kEnc, [](Args& a) { a.pad = 0; }, 64, 707,
       "[BCMGenAESEncrypt][AESEncrypt:55<-BCMGenAESEncrypt:707][(bc-module AESEncrypt error)]"},
      {Fn::kEnc, [](Args& a) { a.iv.resize(20); }, 64, 707,
       "[BCMGenAESEncrypt][AESEncrypt:38<-BCMGenAESEncrypt:707][(bc-module AESEncrypt error)]"},
      {Fn::kDec, [](Args& a) { a.nullIn = true; }, 64, 731,
       "[BCMGenAESDecrypt][BCMGenAESDecrypt:731][(param is NULL)]"},
      {Fn::kDec, [](Args& a) { a.key = Bytes(15, 1); }, 64, 737,
       "[BCMGenAESDecrypt][BCMGenAESDecrypt:737][(param is invalid [key length is invalid[15])]"},
      {Fn::kDec, [](Args& a) { a.mode = 0; }, 64, 743,
       "[BCMGenAESDecrypt][BCMGenAESDecrypt:743][(param is invalid [not support mode[0])]"},
      {Fn::kDec, [](Args& a) { a.pad = 5; }, 64, 749,
       "[BCMGenAESDecrypt][BCMGenAESDecrypt:749][(param is invalid [pad is invalid[5])]"},
      {Fn::kDec, [](Args& a) { a.nullIv = true; }, 64, 755,
       "[BCMGenAESDecrypt][BCMGenAESDecrypt:755][(param is invalid [iv is invalid[16])]"},
      {Fn::kDec, [](Args&) {}, 19, 768, "[BCMGenAESDecrypt][BCMGenAESDecrypt:768][(buffer size[19] is lower than [20])]"},
      {Fn::kDec, [](Args&) {}, 64, 774,
       "[BCMGenAESDecrypt][AESDecrypt:113<-BCMGenAESDecrypt:774][(bc-module AESDecrypt error)]"},
      {Fn::kEncAuth, [&](Args& a) { gcm(a); a.nullIv = true; }, 64, 799,
       "[BCMGenAESEncryptAuth][BCMGenAESEncryptAuth:799][(param is NULL)]"},
      {Fn::kEncAuth, [&](Args& a) { gcm(a); a.nullAad = true; a.aad.clear(); }, 64, 799,
       "[BCMGenAESEncryptAuth][BCMGenAESEncryptAuth:799][(param is NULL)]"},
      {Fn::kEncAuth, [&](Args& a) { gcm(a); a.key.resize(24); }, 64, 805,
       "[BCMGenAESEncryptAuth][BCMGenAESEncryptAuth:805][(param is invalid [key length is invalid[24])]"},
      {Fn::kEncAuth, [](Args& a) { a.mode = 2; }, 64, 811,
       "[BCMGenAESEncryptAuth][BCMGenAESEncryptAuth:811][(param is invalid [not support mode[2])]"},
      {Fn::kEncAuth, [&](Args& a) { gcm(a); a.tag = 17; }, 64, 818,
       "[BCMGenAESEncryptAuth][BCMGenAESEncryptAuth:818][(param is invalid [IVLen[16 must 16Byte] TagLen[17 must "
       "smaller than 16])]"},
      {Fn::kEncAuth, [&](Args& a) { gcm(a); a.iv.resize(12); }, 64, 818,
       "[BCMGenAESEncryptAuth][BCMGenAESEncryptAuth:818][(param is invalid [IVLen[12 must 16Byte] TagLen[16 must "
       "smaller than 16])]"},
      {Fn::kEncAuth, [&](Args& a) { gcm(a); a.tag = 0; }, 64, 818,
       "[BCMGenAESEncryptAuth][BCMGenAESEncryptAuth:818][(param is invalid [IVLen[16 must 16Byte] TagLen[0 must "
       "smaller than 16])]"},
      {Fn::kEncAuth, [](Args& a) { a.mode = 12; }, 64, 818,  // CCM takes a 7..13-byte nonce
       "[BCMGenAESEncryptAuth][BCMGenAESEncryptAuth:818][(param is invalid [IVLen[16 must 16Byte] TagLen[16 must "
       "smaller than 16])]"},
      {Fn::kEncAuth, [](Args& a) { a.mode = 12; a.iv.resize(12); a.tag = 9; }, 64, 818,
       "[BCMGenAESEncryptAuth][BCMGenAESEncryptAuth:818][(param is invalid [IVLen[12 must 16Byte] TagLen[9 must "
       "smaller than 16])]"},
      {Fn::kEncAuth, [&](Args& a) { gcm(a); }, 35, 831,
       "[BCMGenAESEncryptAuth][BCMGenAESEncryptAuth:831][(buffer size[35] is lower than [36])]"},
      {Fn::kEncAuth, [&](Args& a) { gcm(a); a.iv.resize(20); }, 64, 839,
       "[BCMGenAESEncryptAuth][AESEncryptAuth:151<-BCMGenAESEncryptAuth:839][(bc-vantrel AESEncryptAuth error)]"},
      {Fn::kDecAuth, [&](Args& a) { gcm(a); a.nullIn = true; }, 64, 863,
       "[BCMGenAESDecryptAuth][BCMGenAESDecryptAuth:863][(param is NULL)]"},
      {Fn::kDecAuth, [&](Args& a) { gcm(a); a.key.resize(8); }, 64, 869,
       "[BCMGenAESDecryptAuth][BCMGenAESDecryptAuth:869][(param is invalid [key length is invalid[8])]"},
      {Fn::kDecAuth, [](Args& a) { a.mode = 1; }, 64, 875,
       "[BCMGenAESDecryptAuth][BCMGenAESDecryptAuth:875][(param is invalid [not support mode[1])]"},
      {Fn::kDecAuth, [&](Args& a) { gcm(a); a.tag = 3; }, 64, 882,
       "[BCMGenAESDecryptAuth][BCMGenAESDecryptAuth:882][(param is invalid [IVLen[16 must 16Byte] TagLen[3 must "
       "smaller than 16])]"},
      {Fn::kDecAuth, [&](Args& a) { gcm(a); }, 19, 895,
       "[BCMGenAESDecryptAuth][BCMGenAESDecryptAuth:895][(buffer size[19] is lower than [20])]"},
      {Fn::kDecAuth, [&](Args& a) { gcm(a); }, 64, 903,
       "[BCMGenAESDecryptAuth][AESDecryptAuth:248<-BCMGenAESDecryptAuth:903][(bc-vantrel AESDecryptAuth error)]"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Each trail names the export, then the call sites with their codes (inner<-outer when a lower
    // routine failed), then the message in parentheses.
    SCOPED_TRACE(c.trail);
    Args a;
    // Only the fields that change touches differ from the defaults, so each case isolates one
    // check; for example, capacity 31 fails because 20 padded bytes need 32.
    c.change(a);
    const Call r = Do(c.fn, a, c.capacity);
    EXPECT_EQ(r.rc, c.code);
    // LastErr reports the latest export call, so it must be read before any other export runs.
    EXPECT_EQ(tvt::LastErr(), c.trail);
  }
}

TEST(AesExports, SizeQueriesUseTheKeyLengthAsUnit) {
  struct Case {
    Fn fn;
    size_t keyLen, inLen;
    uint32_t mode;
    int tag;
    int needed;
  };
  // clang-format off
  const Case cases[] = {
      {Fn::kEnc, 16, 20, 2, 0, 32},     {Fn::kEnc, 32, 20, 2, 0, 32},      {Fn::kEnc, 32, 40, 2, 0, 64},
      {Fn::kEnc, 16, 0, 9, 0, 16},      {Fn::kDec, 32, 48, 2, 0, 48},      {Fn::kEncAuth, 16, 20, 11, 16, 36},
      {Fn::kEncAuth, 32, 20, 11, 16, 36}, {Fn::kEncAuth, 32, 20, 11, 4, 24}, {Fn::kDecAuth, 16, 36, 11, 16, 36},
  };
  // clang-format on
  for (const auto& c : cases) {
    Args a;
    a.key = Bytes(c.keyLen, 1);
    a.in = Bytes(c.inLen, 2);
    a.mode = c.mode;
    a.tag = c.tag;
    // Needed sizes traced through the cases: a 20-byte input needs 32 with either key length, but
    // 40 bytes with a 32-byte key needs 64, two 32-byte units; decrypting 48 bytes needs 48;
    // authenticated encryption needs input plus tag, 20+4=24, whatever the key length; empty input
    // in mode 9 still needs 16.
    const Call r = Do(c.fn, a, -1);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.len, c.needed) << c.keyLen << "/" << c.inLen;
    const std::string err = tvt::LastErr();
    // A successful call leaves a trail whose last two brackets are empty.
    EXPECT_EQ(err.substr(err.size() - 5), "][][]") << err;
  }
}

TEST(AesExports, EcbTakesNoIv) {
  Args a;
  a.mode = 1;
  // Mode 1 is called with a null IV; the same null IV gives code 755 in the decrypt case with mode
  // 2.
  a.nullIv = true;
  a.in = Unhex("00112233445566778899aabbccddeeff");
  a.key = Unhex("000102030405060708090a0b0c0d0e0f");
  a.pad = 0;
  // With pad 0 one 16-byte block gives exactly 16 bytes, well inside capacity 32.
  const Call r = Do(Fn::kEnc, a, 32);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(Hex(r.out), "69c4e0d86a7b0430d8cdb78070b4c55a");
  EXPECT_EQ(tvt::LastErr(), "[BCMGenAESEncrypt][][]");
}

// Published examples through the exports: FIPS 197 C.3 and SP 800-38A
// F.1 to F.5 for both key sizes, unpadded, one call over all four blocks.
TEST(AesExports, PublishedExamplesForEveryPlainMode) {
  const std::string k128 = "2b7e151628aed2a6abf7158809cf4f3c";
  const std::string k256 = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
  const std::string p =
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
  const std::string iv = "000102030405060708090a0b0c0d0e0f", ctr = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
  struct Case {
    uint32_t mode;
    std::string key, iv, plain, cipher;
  };
  const Case cases[] = {
      {1, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "", "00112233445566778899aabbccddeeff",
       "8ea2b7ca516745bfeafc49904b496089"},
      {1, k128, "", p,
       "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf43b1cd7f598ece23881b00e3ed0306887b0c785e27e8"
       "ad3f8223207104725dd4"},
      {1, k256, "", p,
       "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9"
       "f3ff067d8d8f9e24ecc7"},
      {2, k128, iv, p,
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e222295163ff1caa1681f"
       "ac09120eca307586e1a7"},
      {2, k256, iv, p,
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461b2eb05e2c39b"
       "e9fcda6c19078c6a9d1b"},
      {3, k128, iv, p,
       "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d"
       "1c0eeac4c66f9ff7f2e6"},
      {3, k256, iv, p,
       "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407bdf10132415e54b92a13ed0a8267ae2f975a385741ab9"
       "cef82031623d55b1e471"},
      {5, k128, iv, p,
       "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed8259740051e9c5fecf64344f7a82260edcc304c6528f659"
       "c77866a510d9c1d6ae5e"},
      {5, k256, iv, p,
       "dc7e84bfda79164b7ecd8486985d38604febdc6740d20b3ac88f6ad82a4fb08d71ab47a086e86eedf39d1c5bba97c4080126141d67f3"
       "7be8538f5a8be740e484"},
      {9, k128, ctr, p,
       "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe"
       "03d1792170a0f3009cee"},
      {9, k256, ctr, p,
       "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c52b0930daa23de94ce87017ba2d84988ddfc9c58db67a"
       "ada613c2dd08457941a6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.cipher.substr(0, 8));
    Args a;
    a.mode = c.mode;
    a.pad = 0;
    a.key = Unhex(c.key);
    a.iv = Unhex(c.iv);
    // An empty IV string means a null IV, used only by the mode 1 rows.
    a.nullIv = c.iv.empty();
    a.in = Unhex(c.plain);
    // 64 bytes of unpadded input fit in 96; decryption then runs on the ciphertext with every
    // other argument unchanged.
    const Call e = Do(Fn::kEnc, a, 96);
    ASSERT_EQ(e.rc, 0);
    EXPECT_EQ(Hex(e.out), c.cipher);
    Args b = a;
    b.in = e.out;
    const Call d = Do(Fn::kDec, b, 96);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(Hex(d.out), c.plain);
  }
}

// SP 800-38C example 4: a 65536-byte AAD, which takes the FF FE form of the
// length, with a 13-byte nonce and a 14-byte tag.
TEST(AesExports, CcmExampleWithTheLongAadForm) {
  Args c;
  c.mode = 12;
  c.key = Unhex("404142434445464748494a4b4c4d4e4f");
  c.iv = Unhex("101112131415161718191a1b1c");
  c.aad.clear();
  // Byte values 0..255 repeat 256 times to make the 65536-byte AAD.
  for (int i = 0; i < 65536; ++i) c.aad.push_back(static_cast<unsigned char>(i));
  c.in = Unhex("202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f");
  c.tag = 14;
  // 46 = 32 bytes of ciphertext + 14 bytes of tag.
  const Call e = Do(Fn::kEncAuth, c, 46);
  ASSERT_EQ(e.rc, 0);
  EXPECT_EQ(Hex(e.out), "69915dad1e84c6376a68c2967e4dab615ae0fd1faec44cc484828529463ccf72b4ac6bec93e8598e7f0dadbcea5b");
  Args d = c;
  d.in = e.out;
  const Call p = Do(Fn::kDecAuth, d, 46);
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(Hex(p.out), Hex(c.in));
  // The AAD is covered: its last byte changed, the tag fails.
  d.aad.back() ^= 1;
  // 903 is the code the tag-failure case in FailureCodesAndTrail also expects.
  EXPECT_EQ(Do(Fn::kDecAuth, d, 46).rc, 903);
}

TEST(AesExports, AuthenticatedRoundTripsAndTheCcmExample) {
  // SP 800-38C example 2 through the exports: 8-byte nonce, 6-byte tag.
  Args c;
  c.mode = 12;
  c.key = Unhex("404142434445464748494a4b4c4d4e4f");
  c.iv = Unhex("1011121314151617");
  c.aad = Unhex("000102030405060708090a0b0c0d0e0f");
  c.in = Unhex("202122232425262728292a2b2c2d2e2f");
  c.tag = 6;
  // 22 = 16 bytes of input + 6 bytes of tag.
  const Call e = Do(Fn::kEncAuth, c, 22);
  ASSERT_EQ(e.rc, 0);
  EXPECT_EQ(Hex(e.out), "d2a1f0e051ea5f62081a7792073d593d1fc64fbfaccd");
  Args d = c;
  d.in = e.out;
  const Call p = Do(Fn::kDecAuth, d, 22);
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(Hex(p.out), "202122232425262728292a2b2c2d2e2f");

  // GCM with a 32-byte key: the output is input plus tag, exactly.
  Args g = Gcm();
  g.key = Bytes(32, 7);
  // 36 = the 20-byte default input + the 16-byte default tag.
  const Call ge = Do(Fn::kEncAuth, g, 36);
  ASSERT_EQ(ge.rc, 0);
  ASSERT_EQ(ge.out.size(), 36u);
  Args gd = g;
  gd.in = ge.out;
  const Call gp = Do(Fn::kDecAuth, gd, 36);
  ASSERT_EQ(gp.rc, 0);
  EXPECT_EQ(Hex(gp.out), Hex(g.in));

  // A changed tag fails and leaves nothing of the plaintext in the buffer.
  gd.in.back() ^= 1;
  const Call bad = Do(Fn::kDecAuth, gd, 36);
  EXPECT_EQ(bad.rc, 903);
  // 72 hex zeros are the 36 bytes of capacity; the guard bytes after them are not part of this
  // check.
  EXPECT_EQ(Hex(Bytes(bad.out.begin(), bad.out.begin() + 36)), std::string(72, '0'));
}

TEST(AesExports, PlainRoundTripsForEveryMode) {
  // A fixed seed keeps the random keys, IVs and lengths the same on every run.
  tvt::TestRng rng(2104);
  for (uint32_t mode : {1u, 2u, 3u, 5u, 9u}) {
    for (size_t keyLen : {16u, 32u}) {
      Args a;
      a.mode = mode;
      a.key = rng.RandBytes(keyLen);
      a.iv = rng.RandBytes(16);
      // Inputs of 1..60 bytes with the default pad 1; the largest is 60, which needs 64 with a
      // 32-byte key and fits in 96.
      a.in = rng.RandBytes(1 + rng.Below(60));
      const Call e = Do(Fn::kEnc, a, 96);
      ASSERT_EQ(e.rc, 0) << mode;
      Args b = a;
      b.in = e.out;
      const Call d = Do(Fn::kDec, b, 96);
      ASSERT_EQ(d.rc, 0) << mode;
      EXPECT_EQ(Hex(d.out), Hex(a.in)) << mode;
    }
  }
}

TEST(AesExports, RandomArgumentsNeverOverrunAndGiveKnownCodes) {
  tvt::TestRng rng(9);
  // Zero plus every code listed in FailureCodesAndTrail.
  const std::set<int> known = {0,   664, 670, 676, 682, 688, 701, 707, 731, 737, 743, 749, 755, 768,
                               774, 799, 805, 811, 818, 831, 839, 863, 869, 875, 882, 895, 903};
  const Bytes key = rng.RandBytes(32), iv = rng.RandBytes(20), aad = rng.RandBytes(8);
  for (int iter = 0; iter < 4000; ++iter) {
    Args a;
    a.in = rng.RandBytes(rng.Below(41));
    // Key lengths include the two valid ones, 16 and 32, and three rejected ones.
    a.key = Bytes(key.begin(), key.begin() + std::vector<int>{0, 15, 16, 24, 32}[rng.Below(5)]);
    a.iv = Bytes(iv.begin(), iv.begin() + rng.Below(21));
    a.aad = Bytes(aad.begin(), aad.begin() + rng.Below(9));
    a.mode = rng.Below(14);
    a.pad = rng.Below(3);
    // Tags span -2..18 and capacities -1..80, where -1 makes Run issue a size query.
    a.tag = static_cast<int>(rng.Below(21)) - 2;
    const int capacity = static_cast<int>(rng.Below(82)) - 1;
    const Fn fn = static_cast<Fn>(rng.Below(4));
    const Call r = Do(fn, a, capacity);
    ASSERT_TRUE(known.count(r.rc)) << r.rc;
    // On success the reported length must fit the given room; Run has already checked the guard
    // bytes.
    if (r.rc == 0 && capacity >= 0) {
      ASSERT_LE(r.len, capacity);
    }
  }
}
