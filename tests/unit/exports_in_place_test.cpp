// Exports with an output buffer that is one of their inputs: every export of
// the codec, digest, MAC and key-derivation, AES, signature, HD, ECIES and
// mnemonic headers that takes an input buffer and writes an output gives, with the
// output placed on each input in turn, the same code and the same bytes as
// with separate buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tolvaris/bcm_aes.h"
#include "tolvaris/bcm_codec.h"
#include "tolvaris/bcm_core.h"
#include "tolvaris/bcm_ecies.h"
#include "tolvaris/bcm_hd.h"
#include "tolvaris/bcm_kdf.h"
#include "tolvaris/bcm_mnemonic.h"
#include "tolvaris/bcm_sign.h"
#include "tv_test.h"

namespace {

using tvt::Bytes;
using tvt::Hex;
using tvt::Unhex;

using Ptrs = std::vector<unsigned char*>;

// One export call: its byte inputs (a text input holds its NUL at the end),
// the capacity of each output, and the call itself, given where each input
// and each output lies. `lens` holds the capacities on entry and the written
// lengths on return; `note` takes any other result (a recovery id).
struct Call {
  // The name is shown through SCOPED_TRACE, so a failure names the export and its parameters.
  std::string name;
  // Run copies these inputs for each run, so output written over an input never alters the bytes
  // the next run starts from.
  std::vector<Bytes> in;
  // There is one capacity per output. Run uses each capacity both to size the separate output
  // buffer and as the starting value in lens.
  std::vector<int> caps;
  // The wrapper maps the pointer vectors onto the export's own argument order. It returns the
  // export's return code unchanged.
  std::function<int(const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string& note)> run;
  bool textOut = false;  // the single output is a text ending in a NUL
};

struct Outcome {
  int rc;
  std::vector<std::string> outs;  // hex of each output's written bytes
  // The note holds the recovery id as decimal text, so shared-buffer runs must also reproduce that
  // side result.
  std::string note;
};

// Runs the call with separate buffers (aliasIn < 0) or with output `aliasOut`
// written over input `aliasIn` from `shift` bytes into it, the shared buffer
// long enough for both.
Outcome Run(const Call& c, int aliasIn, int aliasOut, size_t shift = 0) {
  // The copy of c.in is what keeps each run independent of earlier ones.
  std::vector<Bytes> in = c.in;
  std::vector<Bytes> out;
  for (int cap : c.caps) out.emplace_back(static_cast<size_t>(cap), 0);
  Ptrs inPtrs, outPtrs;
  // The shared input grows so that an output of cap bytes starting at shift fits inside it. For
  // example, a 20-byte input with cap 41 and shift 3 becomes 44 bytes. The added bytes are zero
  // and lie past the length the export is told. A text input keeps its NUL at the end of the
  // original text.
  if (aliasIn >= 0) {
    Bytes& shared = in[static_cast<size_t>(aliasIn)];
    shared.resize(std::max(shared.size(), shift + static_cast<size_t>(c.caps[static_cast<size_t>(aliasOut)])));
  }
  // An empty input is passed as nullptr.
  for (Bytes& b : in) inPtrs.push_back(b.empty() ? nullptr : b.data());
  for (Bytes& b : out) outPtrs.push_back(b.data());
  // The aliased output's pointer is replaced by a position inside the shared input. The separate
  // buffer for that output stays allocated but is not written.
  if (aliasIn >= 0) outPtrs[static_cast<size_t>(aliasOut)] = in[static_cast<size_t>(aliasIn)].data() + shift;
  // lens enters as the capacities, and the export overwrites each entry with the length it wrote.
  std::vector<int> lens = c.caps;
  Outcome o{};
  o.rc = c.run(inPtrs, outPtrs, lens, o.note);
  for (size_t j = 0; j < outPtrs.size(); ++j) {
    // The reported length is clamped to between 0 and the capacity before hex-encoding. For
    // example, 45 with a cap of 41 reads only 41 bytes, so a negative or oversized length never
    // reads past the buffer.
    const size_t n = static_cast<size_t>(std::max(0, std::min(lens[j], c.caps[j])));
    o.outs.push_back(Hex(outPtrs[j], n));
    // In the separate run the buffer was zero-filled, so the byte after the text reads 0 even if
    // the export wrote none. Over an input, that byte holds input data. So an export that leaves
    // its text unterminated yields "|open" in one run and "|NUL" in the other, and the outcomes
    // differ. This check runs only on success.
    if (c.textOut && o.rc == 0) {
      const bool ended = n < static_cast<size_t>(c.caps[j]) && outPtrs[j][n] == 0;
      o.outs.back() += ended ? "|NUL" : "|open";
    }
  }
  return o;
}

// The returned bytes include the terminating NUL, so "abc" becomes 4 bytes. A text input can then
// be read as a C string straight from its buffer.
Bytes Text(const std::string& s) { return Bytes(s.c_str(), s.c_str() + s.size() + 1); }
const char* T(const Ptrs& in, size_t i) { return reinterpret_cast<const char*>(in[i]); }
char* C(unsigned char* p) { return reinterpret_cast<char*>(p); }
int I(size_t n) { return static_cast<int>(n); }
uint32_t U(size_t n) { return static_cast<uint32_t>(n); }

// A one-output export whose length argument is a uint32_t.
template <class F>
int WithU32(std::vector<int>& lens, F f) {
  // This wrapper adapts exports whose length is a uint32_t. lens[0] goes in and the written length
  // comes back in the same slot, so this form fits only single-output exports.
  uint32_t len = U(lens[0]);
  const int rc = f(&len);
  lens[0] = static_cast<int>(len);
  return rc;
}

std::vector<Call> CodecCalls(tvt::TestRng& rng) {
  std::vector<Call> calls;
  // Each codec runs on 1, 20 and 33 random bytes. The same bytes feed the matching decoder cases
  // below.
  for (size_t n : {1u, 20u, 33u}) {
    const Bytes data = rng.RandBytes(n);
    const std::string tag = " of " + std::to_string(n) + " bytes";
    for (int upper : {0, 1}) {
      // The hex capacity is 2n + 1: two digits per byte plus a NUL. For 20 bytes that is 41.
      calls.push_back({"ByteArrToHexStr" + tag + (upper ? " upper" : ""),
                       {data},
                       {I(2 * n + 1)},
                       [n, upper](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                         return WithU32(lens, [&](uint32_t* l) {
                           return BCMConvByteArrToHexStr(in[0], U(n), upper, C(out[0]), l);
                         });
                       },
                       true});
    }
    // The decoder input is the data's own hex text with its NUL. Its output capacity is exactly n
    // bytes.
    calls.push_back({"HexStrToByteArr" + tag,
                     {Text(Hex(data))},
                     {I(n)},
                     [](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return WithU32(lens, [&](uint32_t* l) { return BCMConvHexStrToByteArr(T(in, 0), out[0], l); });
                     }});
    // The capacity comes from the library's own length function for Base64 text of n bytes.
    calls.push_back({"Base64Encode" + tag,
                     {data},
                     {BCMGenBase64EncodeLen(U(n))},
                     [n](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return WithU32(lens, [&](uint32_t* l) { return BCMGenBase64Encode(in[0], U(n), C(out[0]), l); });
                     },
                     true});
    for (uint32_t alphabet : {0u, 1u}) {
      // Both alphabet values 0 and 1 are run, each with the length from
      // BCMGenBase58CheckEncodeLen.
      calls.push_back({"Base58CheckEncode" + tag + " alphabet " + std::to_string(alphabet),
                       {data},
                       {BCMGenBase58CheckEncodeLen(U(n))},
                       [n, alphabet](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                         return WithU32(lens, [&](uint32_t* l) {
                           return BCMGenBase58CheckEncode(alphabet, in[0], U(n), C(out[0]), l);
                         });
                       },
                       true});
    }
    // Regrouping in both directions and between odd widths.
    for (auto [from, to] : {std::pair{8u, 5}, std::pair{5u, 8}, std::pair{8u, 3}, std::pair{3u, 7}, std::pair{8u, 8}}) {
      Bytes values = data;
      // Each value is masked to `from` bits, so every input group fits its width. From 5 bits the
      // mask is 31; from 8 bits it is 255.
      for (unsigned char& v : values) v = static_cast<unsigned char>(v & ((1u << from) - 1));
      // The capacity is (n*from + 1) / to + 1 groups. For 20 bytes from 8 to 5 bits that is 161 /
      // 5 + 1 = 33, which leaves one spare over the 32 groups that 160 bits fill.
      const int need = I((n * from + 1) / static_cast<size_t>(to) + 1);
      calls.push_back({"BitToBit " + std::to_string(from) + " to " + std::to_string(to) + tag,
                       {values},
                       {need},
                       [n, from, to](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                         return WithU32(lens,
                                        [&](uint32_t* l) { return BCMConvBitToBit(in[0], U(n), from, to, out[0], l); });
                       }});
    }
    Bytes fives = data;
    // Base32Encode is given 5-bit values. Its capacity 4n/3 + 4 gives 30 for 20 values.
    for (unsigned char& v : fives) v &= 31;
    calls.push_back({"Base32Encode" + tag,
                     {fives},
                     {I(4 * n / 3 + 4)},
                     [n](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return WithU32(lens, [&](uint32_t* l) { return BCMGenBase32Encode(in[0], U(n), C(out[0]), l); });
                     },
                     true});

    // The decoders, on what the encoders make of the same bytes.
    char text[128];
    uint32_t tl = sizeof text;
    // Each decoder case gets genuine encoded text from the library itself. tl comes back as the
    // written length, and Text then appends a NUL.
    EXPECT_EQ(BCMGenBase64Encode(data.data(), U(n), text, &tl), 0);
    calls.push_back({"Base64Decode" + tag,
                     {Text(std::string(text, tl))},
                     {I(tl)},
                     [](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return WithU32(lens, [&](uint32_t* l) { return BCMGenBase64Decode(T(in, 0), out[0], l); });
                     }});
    for (uint32_t alphabet : {0u, 1u}) {
      // tl is reset before each encode because the previous call replaced it with a written
      // length.
      tl = sizeof text;
      EXPECT_EQ(BCMGenBase58CheckEncode(alphabet, data.data(), U(n), text, &tl), 0);
      calls.push_back({"Base58CheckDecode" + tag + " alphabet " + std::to_string(alphabet),
                       {Text(std::string(text, tl))},
                       {I(tl)},
                       [alphabet](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                         return WithU32(
                             lens, [&](uint32_t* l) { return BCMGenBase58CheckDecode(alphabet, T(in, 0), out[0], l); });
                       }});
    }
    tl = sizeof text;
    EXPECT_EQ(BCMGenBase32Encode(fives.data(), U(n), text, &tl), 0);
    calls.push_back({"Base32Decode" + tag,
                     {Text(std::string(text, tl))},
                     {I(tl)},
                     [](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return WithU32(lens, [&](uint32_t* l) { return BCMGenBase32Decode(T(in, 0), out[0], l); });
                     }});
  }
  return calls;
}

std::vector<Call> DigestAndKdfCalls(tvt::TestRng& rng) {
  std::vector<Call> calls;
  // The literal lengths in the calls below are 70, 24 and 16. They match these sizes and must
  // change together with them.
  const Bytes msg = rng.RandBytes(70), key = rng.RandBytes(24), salt = rng.RandBytes(16);
  // Each of these hash ids gets both a digest case and an HMAC case, with a fixed 64-byte output
  // capacity.
  for (uint32_t id : {1u, 2u, 3u, 10u, 11u, 12u, 13u}) {
    const std::string tag = " hash " + std::to_string(id);
    calls.push_back(
        {"HashMessage" + tag, {msg}, {64}, [id](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
           return BCMGenHashMessage(id, in[0], 70, out[0], &lens[0]);
         }});
    calls.push_back(
        {"HMac" + tag, {key, msg}, {64}, [id](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
           return BCMGenHMac(id, in[0], 24, in[1], 70, out[0], &lens[0]);
         }});
  }
  for (uint32_t id : {1u, 2u, 3u}) {
    // The password is a text input. Placing the output over it writes over the very string the
    // export reads as a C string.
    calls.push_back({"PBKDF2 hash " + std::to_string(id),
                     {Text("correct horse"), salt},
                     {40},
                     [id](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return BCMGenPBKDF2(id, T(in, 0), in[1], 16, 3, 40, out[0], &lens[0]);
                     }});
  }
  // Scrypt, like PBKDF2, takes the same password text and 16-byte salt as inputs. Its output
  // capacity is 32 bytes.
  calls.push_back({"Scrypt",
                   {Text("correct horse"), salt},
                   {32},
                   [](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                     return BCMGenScrypt(T(in, 0), in[1], 16, 16, 2, 1, 32, out[0], &lens[0]);
                   }});
  return calls;
}

std::vector<Call> AesCalls(tvt::TestRng& rng) {
  std::vector<Call> calls;
  const Bytes iv = rng.RandBytes(16), nonce = rng.RandBytes(12), aad = rng.RandBytes(9);
  // Every AES case runs with both a 16-byte and a 32-byte key.
  for (size_t keyLen : {16u, 32u}) {
    const Bytes key = rng.RandBytes(keyLen);
    for (uint32_t mode : {1u, 2u, 3u, 5u, 9u}) {
      for (uint32_t padding : {0u, 1u}) {
        // Only modes 1 and 2 are run without padding. Every mode is run with padding.
        if (padding == 0 && mode > 2) continue;
        // Whole blocks without padding; a part block otherwise.
        const Bytes plain = rng.RandBytes(padding == 0 ? 48 : 45);
        const std::string tag =
            " mode " + std::to_string(mode) + " pad " + std::to_string(padding) + " key " + std::to_string(keyLen);
        // The capacity rounds down to a multiple of keyLen and adds one keyLen. With keyLen 16, 45
        // bytes gives 48 and 48 bytes gives 64. With keyLen 32, both sizes give 64.
        const int cap = I(plain.size() - plain.size() % keyLen + keyLen);
        calls.push_back({"AESEncrypt" + tag,
                         {plain, key, iv},
                         {cap},
                         [=](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                           return BCMGenAESEncrypt(in[0], U(plain.size()), in[1], U(keyLen), in[2], 16, mode, padding,
                                                   out[0], &lens[0]);
                         }});
        // The plaintext is encrypted once here with separate buffers. Its ciphertext, cut to the
        // written length cl, becomes the input of the decrypt case.
        Bytes cipher(static_cast<size_t>(cap));
        int cl = cap;
        EXPECT_EQ(BCMGenAESEncrypt(plain.data(), U(plain.size()), key.data(), U(keyLen), iv.data(), 16, mode, padding,
                                   cipher.data(), &cl),
                  0);
        cipher.resize(static_cast<size_t>(cl));
        calls.push_back({"AESDecrypt" + tag,
                         {cipher, key, iv},
                         {cl},
                         [=](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                           return BCMGenAESDecrypt(in[0], U(cipher.size()), in[1], U(keyLen), in[2], 16, mode, padding,
                                                   out[0], &lens[0]);
                         }});
      }
    }
    for (uint32_t mode : {11u, 12u}) {
      const Bytes plain = rng.RandBytes(37);
      // Mode 11 takes the 16-byte iv and mode 12 the 12-byte nonce. The length argument follows
      // whichever one is chosen.
      const Bytes& v = mode == 11 ? iv : nonce;
      const std::string tag = " mode " + std::to_string(mode) + " key " + std::to_string(keyLen);
      // The capacity is the 37 plaintext bytes plus 16. The authenticated cases have four inputs,
      // so the output is tried over the additional data as well.
      calls.push_back({"AESEncryptAuth" + tag,
                       {plain, key, v, aad},
                       {37 + 16},
                       [=](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                         return BCMGenAESEncryptAuth(in[0], 37, in[1], U(keyLen), in[2], I(v.size()), mode, in[3],
                                                     U(aad.size()), 16, out[0], &lens[0]);
                       }});
      // Sealing once here with separate buffers gives the decrypt case genuine input. Its capacity
      // sl is the sealed length.
      Bytes sealed(37 + 16);
      int sl = I(sealed.size());
      EXPECT_EQ(BCMGenAESEncryptAuth(plain.data(), 37, key.data(), U(keyLen), v.data(), I(v.size()), mode, aad.data(),
                                     U(aad.size()), 16, sealed.data(), &sl),
                0);
      calls.push_back({"AESDecryptAuth" + tag,
                       {sealed, key, v, aad},
                       {sl},
                       [=](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                         return BCMGenAESDecryptAuth(in[0], U(sealed.size()), in[1], U(keyLen), in[2], I(v.size()),
                                                     mode, in[3], U(aad.size()), 16, out[0], &lens[0]);
                       }});
    }
  }
  return calls;
}

std::vector<Call> KeyCalls(tvt::TestRng& rng) {
  std::vector<Call> calls;
  const Bytes pri = rng.RandBytes(32), msg = rng.RandBytes(50), ctx = rng.RandBytes(5), seed = rng.RandBytes(64);
  // Each key operation below runs for curve 0 and curve 1.
  for (uint32_t curve : {0u, 1u}) {
    const std::string tag = " curve " + std::to_string(curve);
    calls.push_back({"GenSignature" + tag,
                     {pri, msg},
                     {33, 33},
                     [curve](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string& note) {
                       // recid starts at 9, so a call that leaves it unset still produces a
                       // comparable note. Both runs must agree on it.
                       uint32_t recid = 9;
                       const int rc = BCMGenSignature(curve, in[0], 32, 1, in[1], 50, 0, out[0], &lens[0], out[1],
                                                      &lens[1], &recid);
                       note = std::to_string(recid);
                       return rc;
                     }});
    calls.push_back({"GenPubkeyFromPriKey" + tag,
                     {pri},
                     {33},
                     [curve](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return BCMGenPubkeyFromPriKey(curve, in[0], 32, out[0], &lens[0]);
                     }});
    Bytes pub(33), chain(32), cpri(32);
    int l1 = 32, l2 = 33, l3 = 32;
    // The master node is derived once, so the child-key cases get a private key, public key and
    // chain code that belong together. The outputs come in that order.
    EXPECT_EQ(BCMGenMasterNode(curve, seed.data(), 64, cpri.data(), &l1, pub.data(), &l2, chain.data(), &l3), 0);
    // This adapter fits any export with GenCKD's signature. It passes the three 32-, 33- and
    // 32-byte inputs and a fixed child index.
    auto node = [](int (*f)(uint32_t, const unsigned char*, int, const unsigned char*, int, const unsigned char*, int,
                            uint32_t, unsigned char*, int*, unsigned char*, int*, unsigned char*, int*),
                   uint32_t c) {
      return [f, c](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
        return f(c, in[0], 32, in[1], 33, in[2], 32, 0x80000001u, out[0], &lens[0], out[1], &lens[1], out[2], &lens[2]);
      };
    };
    // With three inputs and three outputs, this case alone makes 18 shared-buffer runs: nine pairs
    // at two shifts each.
    calls.push_back({"GenCKD" + tag, {cpri, pub, chain}, {32, 33, 32}, node(BCMGenCKD, curve)});
    calls.push_back({"GenCKDPub" + tag,
                     {pub, chain},
                     {33, 32},
                     [curve](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return BCMGenCKDPub(curve, in[0], 33, in[1], 32, 7, out[0], &lens[0], out[1], &lens[1]);
                     }});
    calls.push_back({"GenMasterNode" + tag,
                     {seed},
                     {32, 33, 32},
                     [curve](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return BCMGenMasterNode(curve, in[0], 64, out[0], &lens[0], out[1], &lens[1], out[2], &lens[2]);
                     }});
    // The leaf node is derived from the seed with fixed path arguments. The three outputs are
    // sized like the master node's.
    calls.push_back({"GenPathLeafNode" + tag,
                     {seed},
                     {32, 33, 32},
                     [curve](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return BCMGenPathLeafNode(curve, in[0], 64, 44, 0, 0, 0, 3, out[0], &lens[0], out[1], &lens[1],
                                                 out[2], &lens[2]);
                     }});
    calls.push_back({"GetPubYFromCompPub" + tag,
                     {pub},
                     {33},
                     [curve](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return BCMGetPubYFromCompPub(curve, in[0], 33, out[0], &lens[0]);
                     }});
    // The random pri and the master public key serve as the two ECDH inputs.
    calls.push_back({"GenECDHComputeShareKey" + tag,
                     {pri, pub},
                     {33},
                     [curve](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return BCMGenECDHComputeShareKey(curve, in[0], 32, in[1], 33, out[0], &lens[0]);
                     }});
    // ECIES decryption of a message made for the master key.
    Bytes sealed(200);
    int sl = I(sealed.size());
    // The random pri fills the second key slot, where the EciesEncryption test below passes its
    // eph bytes. The message is sealed for the master public key, so the decrypt case can use
    // cpri.
    EXPECT_EQ(BCMGenECIESEncrypt(curve, msg.data(), 50, pri.data(), 32, pub.data(), 33, sealed.data(), &sl), 0);
    sealed.resize(static_cast<size_t>(sl));
    calls.push_back({"GenECIESDecrypt" + tag,
                     {sealed, cpri},
                     {sl},
                     [sl, curve](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       // sl is captured because the sealed length is both the decrypt input length
                       // and its output capacity.
                       return BCMGenECIESDecrypt(curve, in[0], sl, in[1], 32, out[0], &lens[0]);
                     }});
  }
  for (unsigned char ph : {0, 1}) {
    // Both prehash flag values are run, each with the 5-byte context as a third input.
    calls.push_back({"GenSignature_ED prehash " + std::to_string(ph),
                     {pri, msg, ctx},
                     {64},
                     [ph](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return BCMGenSignature_ED(in[0], 32, in[1], 50, in[2], 5, ph, out[0], &lens[0]);
                     }});
  }
  calls.push_back({"GenPubkeyFromPriKey_ED",
                   {pri},
                   {32},
                   [](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                     return BCMGenPubkeyFromPriKey_ED(in[0], 32, out[0], &lens[0]);
                   }});
  calls.push_back({"GenMasterNode_ED",
                   {seed},
                   {32, 32, 32},
                   [](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                     return BCMGenMasterNode_ED(in[0], 64, out[0], &lens[0], out[1], &lens[1], out[2], &lens[2]);
                   }});
  Bytes edPub(32), edChain(32), edPri(32);
  int a = 32, b = 32, c = 32;
  // The ed master node is derived once and supplies matching inputs, in the order pri, pub, chain,
  // to the GenCKD_ED case below.
  EXPECT_EQ(BCMGenMasterNode_ED(seed.data(), 64, edPri.data(), &a, edPub.data(), &b, edChain.data(), &c), 0);
  calls.push_back({"GenCKD_ED",
                   {edPri, edPub, edChain},
                   {32, 32, 32},
                   [](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                     return BCMGenCKD_ED(in[0], 32, in[1], 32, in[2], 32, 0x80000002u, out[0], &lens[0], out[1],
                                         &lens[1], out[2], &lens[2]);
                   }});
  return calls;
}

std::vector<Call> MnemonicCalls(tvt::TestRng& rng) {
  std::vector<Call> calls;
  // Entropy of 16 and 32 bytes gives 12 and 24 words, so every mnemonic-based case below is built
  // twice.
  for (size_t n : {16u, 32u}) {
    const Bytes entropy = rng.RandBytes(n);
    const std::string tag = " of " + std::to_string(n) + " bytes";
    // The capacity is n*3/4 words of 11 characters: 132 for 16 bytes and 264 for 32 bytes.
    calls.push_back({"GenMnemonic" + tag,
                     {entropy},
                     {I(n * 3 / 4 * 11)},
                     [n](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return BCMGenMnemonic(in[0], I(n), C(out[0]), &lens[0]);
                     },
                     true});
    char words[300];
    int wl = sizeof words;
    // The mnemonic is generated once, so the conversion cases start from text the library itself
    // produced.
    EXPECT_EQ(BCMGenMnemonic(entropy.data(), I(n), words, &wl), 0);
    const std::string mnemonic(words, static_cast<size_t>(wl));
    calls.push_back({"ConvMnemonicToEntropy" + tag,
                     {Text(mnemonic)},
                     {wl},
                     [](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return BCMConvMnemonicToEntropy(T(in, 0), out[0], &lens[0]);
                     }});
    // The passphrase is a second text input, so the seed output is also written over it.
    calls.push_back({"ConvMnemonicToSeed" + tag,
                     {Text(mnemonic), Text("TREZOR")},
                     {64},
                     [](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return BCMConvMnemonicToSeed(T(in, 0), T(in, 1), out[0], &lens[0]);
                     }});
    char shares[1200];
    int sl = sizeof shares;
    // Shares made once here are the recovery case's input. Their fresh coefficients do not matter,
    // because the shares are fixed before any runs.
    EXPECT_EQ(BCMConvMasterMnemonicToSSSMnemonic(mnemonic.c_str(), 3, 3, shares, &sl), 0);
    calls.push_back({"ConvSSSMnemonicToMasterMnemonic" + tag,
                     {Text(std::string(shares, static_cast<size_t>(sl)))},
                     {264},
                     [](const Ptrs& in, const Ptrs& out, std::vector<int>& lens, std::string&) {
                       return BCMConvSSSMnemonicToMasterMnemonic(T(in, 0), C(out[0]), &lens[0]);
                     },
                     true});
  }
  return calls;
}

void ExpectSameInPlace(const std::vector<Call>& calls) {
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    // Comparing against the separate-buffer outcome catches any in-place run that reads an input
    // after overwriting part of it.
    const Outcome apart = Run(c, -1, -1);
    // ASSERT returns from this function, so a failing baseline skips the rest of this family's
    // calls. The other families still run.
    ASSERT_EQ(apart.rc, 0) << tvt::LastErr();
    // Every input is paired with every output, and each pair is tried at shift 0 and shift 3.
    for (size_t i = 0; i < c.in.size(); ++i) {
      for (size_t j = 0; j < c.caps.size(); ++j) {
        // On the input's first byte, and a little into it: an output that
        // only overlaps must come out the same too.
        for (size_t shift : {0u, 3u}) {
          SCOPED_TRACE("output " + std::to_string(j) + " over input " + std::to_string(i) + " from byte " +
                       std::to_string(shift));
          // Run copies the inputs again, so each pair starts from untouched inputs.
          const Outcome shared = Run(c, static_cast<int>(i), static_cast<int>(j), shift);
          EXPECT_EQ(shared.rc, 0) << tvt::LastErr();
          // Equal outs means equal written bytes and lengths, plus the NUL marker for text
          // outputs.
          EXPECT_EQ(shared.outs, apart.outs);
          EXPECT_EQ(shared.note, apart.note);
        }
      }
    }
  }
}

TEST(ExportsInPlace, SameResultAsWithSeparateBuffers) {
  const struct {
    const char* family;
    uint64_t seed;
    std::vector<Call> (*calls)(tvt::TestRng&);
  } families[] = {
      {"codecs", 0xC0DEC, CodecCalls},
      {"digests, MACs and key derivation", 0xD16E, DigestAndKdfCalls},
      {"AES", 0xAE5, AesCalls},
      {"signatures, keys and ECIES", 0x5161, KeyCalls},
      {"mnemonics", 0xB1B39, MnemonicCalls},
  };
  // Each family draws from its own seeded generator. Adding a call to one family therefore leaves
  // the random inputs of the others unchanged.
  for (const auto& f : families) {
    SCOPED_TRACE(f.family);
    tvt::TestRng rng(f.seed);
    ExpectSameInPlace(f.calls(rng));
  }
}

// Share mnemonics draw fresh coefficients: written over their master
// mnemonic, the shares give that mnemonic back.
TEST(ExportsInPlace, ShareMnemonics) {
  // A fixed 12-word master mnemonic is used.
  const std::string master = "legal winner thank year wave sausage worth useful legal winner thank yellow";
  int need = 0;
  // Called with a null output, the export reports in need the capacity the shares require.
  ASSERT_EQ(BCMConvMasterMnemonicToSSSMnemonic(master.c_str(), 3, 3, nullptr, &need), 0);
  Bytes buf = Text(master);
  // The buffer starts as the master text and grows, when need is larger, so the shares fit over
  // it.
  buf.resize(std::max(buf.size(), static_cast<size_t>(need)));
  int len = need;
  // Input and output are the same address. The shares are freshly drawn and cannot be compared to
  // a separate run, so correctness is checked by recovering the master instead.
  ASSERT_EQ(BCMConvMasterMnemonicToSSSMnemonic(C(buf.data()), 3, 3, C(buf.data()), &len), 0) << tvt::LastErr();
  char back[264];
  int bl = sizeof back;
  ASSERT_EQ(BCMConvSSSMnemonicToMasterMnemonic(C(buf.data()), back, &bl), 0) << tvt::LastErr();
  // This recovery is the whole check: the shares written over the master text must still rebuild
  // it.
  EXPECT_EQ(std::string(back, static_cast<size_t>(bl)), master);
}

// ECIES encryption draws a fresh IV: written over its plaintext, its
// message decrypts to that plaintext.
TEST(ExportsInPlace, EciesEncryption) {
  // This test seeds its own generator, so its inputs do not depend on the families above.
  tvt::TestRng rng(0xEC1E5);
  const Bytes plain = rng.RandBytes(45), eph = rng.RandBytes(32), pri = rng.RandBytes(32);
  for (uint32_t curve : {0u, 1u}) {
    Bytes pub(33);
    int pl = 33;
    // The public key is derived from pri, so pri can later decrypt what is sealed for pub.
    ASSERT_EQ(BCMGenPubkeyFromPriKey(curve, pri.data(), 32, pub.data(), &pl), 0);
    int need = 0;
    // Called with a null output, the export reports the sealed length in need. That sets the
    // shared buffer size for every run below.
    ASSERT_EQ(BCMGenECIESEncrypt(curve, plain.data(), 45, eph.data(), 32, pub.data(), 33, nullptr, &need), 0);
    // The values 0, 1 and 2 place the output over the plaintext, the eph key bytes and the public
    // key in turn.
    for (int over : {0, 1, 2}) {
      SCOPED_TRACE("curve " + std::to_string(curve) + ", over input " + std::to_string(over));
      // Fresh copies for each run keep an earlier overwrite from feeding the next run.
      Bytes p = plain, e = eph, k = pub;
      Bytes& shared = over == 0 ? p : over == 1 ? e : k;
      shared.resize(std::max(shared.size(), static_cast<size_t>(need)));
      int len = need;
      ASSERT_EQ(BCMGenECIESEncrypt(curve, p.data(), 45, e.data(), 32, k.data(), 33, shared.data(), &len), 0)
          << tvt::LastErr();
      Bytes back(static_cast<size_t>(len));
      int bl = len;
      // Decryption reads the sealed message from the shared buffer, using the length the
      // encryption wrote.
      ASSERT_EQ(BCMGenECIESDecrypt(curve, shared.data(), len, pri.data(), 32, back.data(), &bl), 0) << tvt::LastErr();
      // The result is compared with the untouched plain, because p itself may have been
      // overwritten.
      EXPECT_EQ(Hex(back.data(), static_cast<size_t>(bl)), Hex(plain));
    }
  }
}

}  // namespace
