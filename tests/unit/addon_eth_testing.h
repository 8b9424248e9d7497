// What the eth add-on's tests do as an outside signer would: the key of a
// private key, and the signature form of a signing hash (and its high-S
// twin).
#ifndef TOLVARIS_TESTS_ADDON_ETH_TESTING_H
#define TOLVARIS_TESTS_ADDON_ETH_TESTING_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/text.h"
#include "tolvaris/bcm_hd.h"
#include "tolvaris/bcm_sign.h"
#include "tv_test.h"

namespace etht {

// "0x" hex of the compressed secp256k1 key of a "0x" hex private key.
inline std::string PubOf(const std::string& pri) {
  const tvt::Bytes key = HexToBytes(pri);
  unsigned char pub[33];
  int len = 33;
  EXPECT_EQ(BCMGenPubkeyFromPriKey(0, key.data(), 32, pub, &len), 0);
  return BytesToHex(pub, 33);
}

// The signature form the add-on takes from an outside signer (0x30, length,
// 0x02, rl, r, 0x02, sl, s) as "0x" hex.
inline std::string Form(const tvt::Bytes& r, const tvt::Bytes& s) {
  tvt::Bytes form = {0x30, static_cast<unsigned char>(r.size() + s.size() + 4), 0x02,
                     static_cast<unsigned char>(r.size())};
  form.insert(form.end(), r.begin(), r.end());
  form.push_back(0x02);
  form.push_back(static_cast<unsigned char>(s.size()));
  form.insert(form.end(), s.begin(), s.end());
  return BytesToHex(form);
}

// The form of the core's signature of a "0x" hex signing hash, low S unless
// `keepS`, and its recovery id in `recovery`.
inline std::string SignatureForm(const std::string& hash, const std::string& pri, uint32_t keepS,
                                 std::string& recovery) {
  const tvt::Bytes h = HexToBytes(hash), k = HexToBytes(pri);
  unsigned char r[33], s[33];
  int rLen = 33, sLen = 33;
  uint32_t rec = 0;
  EXPECT_EQ(BCMGenSignature(0, k.data(), 32, 0, h.data(), 32, keepS, r, &rLen, s, &sLen, &rec), 0);
  recovery = std::to_string(rec);
  return Form(tvt::Bytes(r, r + rLen), tvt::Bytes(s, s + sLen));
}

// n - s for a 32-byte s below n: the high twin of a low S.
inline tvt::Bytes HighTwin(const tvt::Bytes& s) {
  const tvt::Bytes n = tvt::Unhex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
  tvt::Bytes out(32);
  unsigned borrow = 0;
  for (size_t i = 32; i-- > 0;) {
    const unsigned d = static_cast<unsigned>(n[i]) - s[i] - borrow;
    out[i] = static_cast<unsigned char>(d);
    borrow = (d >> 8) & 1;
  }
  return out;
}

}  // namespace etht

#endif
