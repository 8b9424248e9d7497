// Shamir share mnemonics: prime table, round trips for every size and
// (total, needed) pair, refusals, secrets near the primes, and an independent
// Python model of the share format in both directions.
#include "keys/shamir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "keys/bip39.h"
#include "tv_test.h"

namespace {

// Entropy lengths in bytes of the five mnemonic sizes, each with its own prime row; the word count
// is len·3/4, so 16 gives 12 words and 32 gives 24.
const int32_t kLens[] = {16, 20, 24, 28, 32};

// The buffer is zero-filled and its full size goes in as the capacity. The result is read up to
// the first zero byte, so a failing call is recorded by the EXPECT and still returns whatever text
// stands before that byte.
std::string MnemonicOf(const tvt::Bytes& entropy) {
  char buf[1100] = {0};
  int32_t len = sizeof buf;
  EXPECT_EQ(GenerateMnemonic(entropy.data(), static_cast<int32_t>(entropy.size()), buf, &len), 0);
  return buf;
}

// len starts at 0, so if the call fails without writing a length the result is an empty Bytes
// rather than stale buffer content.
tvt::Bytes EntropyOf(const std::string& m) {
  unsigned char buf[kBip39MaxEntropyLen];
  int32_t len = 0;
  EXPECT_EQ(GetMnemonicInfo(m.c_str(), buf, &len), 0) << m;
  return tvt::Bytes(buf, buf + len);
}

// std::getline keeps empty fields between adjacent separators but yields nothing for a trailing
// one: "a;;b" gives {"a","","b"}, "a;b;" gives {"a","b"} and "" gives {}.
std::vector<std::string> SplitText(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  std::istringstream ss(text);
  while (std::getline(ss, cur, sep)) parts.push_back(cur);
  return parts;
}

// Inverse of SplitText with ';': {"x","y"} becomes "x;y", and a single element comes back
// unchanged.
std::string Join(const std::vector<std::string>& parts) {
  std::string s;
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? ";" : "") + parts[i];
  return s;
}

// Splits; an empty vector when Create_SSS refuses.
std::vector<std::string> Split(const std::string& master, int32_t n, int32_t t) {
  // A null buffer turns the first call into a size query that writes the needed capacity. A
  // refusal there or in the second call is reported as an empty vector, which the callers treat as
  // "refused".
  int32_t needed = 0;
  if (Create_SSS(master.c_str(), n, t, nullptr, &needed) != 0) return {};
  std::vector<char> buf(static_cast<size_t>(needed), 'Q');  // stale content is overwritten
  int32_t len = needed;
  if (Create_SSS(master.c_str(), n, t, buf.data(), &len) != 0) return {};
  // Because the buffer is exactly `needed` bytes of 'Q', strlen only matches len if Create_SSS
  // wrote a zero byte right after the text. This holds the size query to counting the terminator.
  EXPECT_EQ(static_cast<size_t>(len), strlen(buf.data()));
  return SplitText(std::string(buf.data(), static_cast<size_t>(len)), ';');
}

// 0 and the master mnemonic, or GetSSS_Secret's nonzero result.
int Recover(const std::string& text, std::string* master = nullptr) {
  // kSSSMasterCap bytes are offered as the capacity. On success len holds the mnemonic's length,
  // so exactly that many bytes are copied; the master is only filled when the caller asked for it.
  char buf[kSSSMasterCap] = {0};
  int32_t len = sizeof buf;
  int rc = GetSSS_Secret(text.c_str(), buf, &len);
  if (rc == 0 && master != nullptr) *master = std::string(buf, static_cast<size_t>(len));
  return rc;
}

// Word positions 0 to 2 are the share header. The word's list index is the header value read by
// the model below: for word 0, index % 16 is the prime index and index / 16 is the share number.
// The result stays -1 if the word is not found.
int32_t HeaderIndex(const std::string& share, int word) {
  int32_t index = -1;
  EXPECT_EQ(FindWord(SplitText(share, ' ')[static_cast<size_t>(word)].c_str(), &index), 0);
  return index;
}

// nine bytes hold the longest English word list entry plus its terminator. Callers pass header
// indexes below 256 plus at most 1024, so the index always stays inside the 2048-word list and
// GetWord can succeed.
std::string WithHeaderWord(const std::string& share, int word, int32_t index) {
  std::vector<std::string> w = SplitText(share, ' ');
  char buf[9] = {0};
  EXPECT_EQ(GetWord(index, buf), 0);
  w[static_cast<size_t>(word)] = buf;
  std::string s;
  for (size_t i = 0; i < w.size(); ++i) s += (i ? " " : "") + w[i];
  return s;
}

// Independent model of the share format (python3-mnemonic for the BIP39 part).
const char* kModel = R"(
import sys, hashlib
from mnemonic import Mnemonic
M = Mnemonic('english'); W = M.wordlist
OFF = {16: [159,173,233,237,275,357,675,713,797,1193,1305,1407,1409,1419,1479],
       20: [47,57,75,189,285,383,465,543,659,843,1215,1307,1445,1617,1679],
       24: [237,333,399,489,527,663,915,945,1059,1143,1167,1245,1385,1403,1409],
       28: [63,363,573,719,773,857,1025,1223,1227,1253,1265,1275,1407,1785,2103],
       32: [189,357,435,587,617,923,1053,1299,1539,1883,2063,2757,3135,3473,3905]}
def prime(L, k): return 2 ** (8 * L) - OFF[L][k]
def recover(text):
    pts = []
    for s in text.split(';'):
        w = s.split(' ')
        h = [W.index(x) for x in w[:3]]
        k, x, t = h[0] % 16, h[0] // 16, h[1] % 16
        n = (h[1] // 16 - x) % 16
        L = (h[2] - n - t - k - x) % 256
        mask = hashlib.sha256(bytes(h)).digest()[:L]
        body = bytes(M.to_entropy(' '.join(w[3:])))
        pts.append((x, int.from_bytes(bytes(a ^ b for a, b in zip(body, mask)), 'big')))
        p = prime(L, k)
    s = 0
    for xi, yi in pts:
        l = 1
        for xj, _ in pts:
            if xj != xi: l = l * xj * pow(xj - xi, -1, p) % p
        s = (s + yi * l) % p
    return s.to_bytes(L, 'big').hex()
def make(L, n, t, k, secret, coeffs, xs):
    p = prime(L, k); out = []
    for x in xs:
        y = (secret + sum(c * x ** (i + 1) for i, c in enumerate(coeffs))) % p
        h = bytes([(16 * x + k) % 256, 16 * ((n + x) % 16) + t, (t + L + n + k + x) % 256])
        mask = hashlib.sha256(h).digest()[:L]
        body = M.to_mnemonic(bytes(a ^ b for a, b in zip(y.to_bytes(L, 'big'), mask)))
        out.append(' '.join(W[b] for b in h) + ' ' + body)
    return ';'.join(out)
for line in sys.stdin.read().splitlines():
    op, _, rest = line.partition(' ')
    if op == 'R':
        print(recover(rest))
    else:
        L, n, t, k, secret, coeffs, xs = rest.split(' ')
        p = prime(int(L), int(k))
        print(make(int(L), int(n), int(t), int(k), int(secret, 16) % p,
                   [int(c, 16) % p for c in coeffs.split(',')], [int(v) for v in xs.split(',')]))
)";

}  // namespace

// The Python check counts down from 2^(8L) − 1 and keeps the first fifteen numbers that pass 40
// rounds of gmpy2's primality test. Equality of the lists therefore also fixes the order: index 0
// holds the largest prime of a row and index 14 the smallest.
TEST(ShamirPrimes, TableHoldsTheFifteenLargestPrimesOfEachSize) {
  std::ostringstream input;
  for (int32_t len : kLens) {
    for (int32_t k = 0; k < kSSSPrimeCount; ++k) {
      NXVT_BN p;
      int32_t index = k;
      ASSERT_EQ(GetSSSPrime(len, &p, &index), 0);
      // Forty bytes cover the 32-byte primes; n goes in as the capacity and comes back as the
      // big-endian length written.
      unsigned char b[40];
      uint32_t n = sizeof b;
      NXVT_BN_ToBytes(b, &n, &p);
      input << len << ' ' << tvt::Hex(b, n) << '\n';
    }
  }
  const std::string script = R"(
import sys, gmpy2
rows = {}
for line in sys.stdin.read().splitlines():
    L, hx = line.split()
    rows.setdefault(int(L), []).append(int(hx, 16))
for L, ps in rows.items():
    top = 2 ** (8 * L); want = []; c = 1
    while len(want) < 15:
        if gmpy2.is_prime(top - c, 40): want.append(top - c)
        c += 1
    print(L, ps == want)
)";
  // Python dicts keep insertion order, so the rows print in kLens order.
  EXPECT_EQ(tvt::RunPython(script, input.str()), "16 True\n20 True\n24 True\n28 True\n32 True\n");

  // Index 15 lies one past the fifteen-entry row. Lengths 64 and 12 have no row at all, and all
  // three are refused with 1.
  NXVT_BN p;
  int32_t index = 15;
  EXPECT_EQ(GetSSSPrime(16, &p, &index), 1);
  index = 0;
  EXPECT_EQ(GetSSSPrime(64, &p, &index), 1);
  EXPECT_EQ(GetSSSPrime(12, &p, &index), 1);
  // A negative index draws one from the random source.
  std::vector<int> seen(kSSSPrimeCount, 0);
  // 300 draws at length 20 must each land in 0..14 and together reach at least 12 of the 15
  // indexes, which checks that the draw spreads over the row.
  for (int i = 0; i < 300; ++i) {
    index = -1;
    ASSERT_EQ(GetSSSPrime(20, &p, &index), 0);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, kSSSPrimeCount);
    seen[static_cast<size_t>(index)] = 1;
  }
  EXPECT_GE(std::count(seen.begin(), seen.end(), 1), 12);

  // The draw does not follow the C library's generator: reseeding it the same
  // way every time still gives varying indexes.
  std::vector<int> afterSrand(kSSSPrimeCount, 0);
  for (int i = 0; i < 40; ++i) {
    // If the draw came from rand(), reseeding with 7 before every call would give the same index
    // forty times and set a single slot; at least five distinct indexes are required.
    srand(7);
    index = -1;
    ASSERT_EQ(GetSSSPrime(16, &p, &index), 0);
    afterSrand[static_cast<size_t>(index)] = 1;
  }
  EXPECT_GE(std::count(afterSrand.begin(), afterSrand.end(), 1), 5);
}

// Every size and every (total, needed) pair; every needed-sized subset of the
// shares recovers the master (in a shuffled order).
TEST(ShamirRoundTrip, EverySizeEveryPairEverySubset) {
  // Fixed seed, so any failing (len, n, t, mask) printed below can be reproduced.
  tvt::TestRng rng(2111);
  for (int32_t len : kLens) {
    const std::string master = MnemonicOf(rng.RandBytes(static_cast<size_t>(len)));
    const int32_t words = len * 3 / 4;
    for (int32_t n = 2; n <= 10; ++n) {
      for (int32_t t = 2; t <= n; ++t) {
        const std::vector<std::string> shares = Split(master, n, t);
        ASSERT_EQ(shares.size(), static_cast<size_t>(n)) << len << ' ' << n << ' ' << t;
        for (const std::string& s : shares) {
          int32_t count = 0;
          ASSERT_EQ(GetWordCount(s.c_str(), &count), 0);
          // Each share is the master's word count plus three header words, for example 15 words
          // for a 12-word master.
          ASSERT_EQ(count, words + 3);
          ASSERT_LE(s.size(), static_cast<size_t>(kSSSMaxShareText));
        }
        // Every n-bit mask with t bits set picks one t-sized subset; for n = 10 and t = 5 that is
        // 252 subsets.
        for (uint32_t mask = 0; mask < (1u << n); ++mask) {
          if (__builtin_popcount(mask) != t) continue;
          std::vector<std::string> pick;
          for (int32_t i = 0; i < n; ++i)
            if (mask & (1u << i)) pick.push_back(shares[static_cast<size_t>(i)]);
          // Fisher–Yates shuffle: the element at i − 1 swaps with a random one below i, so
          // recovery cannot rely on share order.
          for (size_t i = pick.size(); i > 1; --i) std::swap(pick[i - 1], pick[rng.Below(static_cast<uint32_t>(i))]);
          std::string got;
          ASSERT_EQ(Recover(Join(pick), &got), 0) << len << ' ' << n << ' ' << t << ' ' << mask;
          ASSERT_EQ(got, master);
        }
      }
    }
  }
}

TEST(ShamirSplit, ArgumentsAndSizes) {
  // Fixed entropies of 16 and 32 bytes of 0x03 give 12- and 24-word masters.
  const std::string m12 = MnemonicOf(tvt::Bytes(16, 3));
  const std::string m24 = MnemonicOf(tvt::Bytes(32, 3));
  int32_t len = 0;
  EXPECT_EQ(Create_SSS(m24.c_str(), 5, 3, nullptr, &len), 0);
  // The size query for five shares of a 24-word master is a fixed 1485 bytes, and it is answered
  // without writing any shares.
  EXPECT_EQ(len, 1485);
  const std::vector<std::string> three = Split(m12, 3, 2);
  ASSERT_EQ(three.size(), 3u);

  struct Case {
    std::string mnemonic;
    int32_t n, t;
  } refused[] = {
      {m12, 3, 1},
      {m12, 2, 3},
      {m12, 11, 11},
      {m12, 16, 2},
      {m12, -1, -2},
      {MnemonicOf(tvt::Bytes(64, 3)), 3, 2},           // 48 words: no prime row
      {m12.substr(0, m12.rfind(' ')) + " zoo", 3, 2},  // bad checksum
  };
  // Every refusal also happens on a pure size query with a null buffer. Together with the 15-of-10
  // split that succeeds, 11 of 11 being refused shows the cap of ten applies to the needed count,
  // while 16 total shares is refused as past four bits.
  for (const Case& c : refused) EXPECT_EQ(Create_SSS(c.mnemonic.c_str(), c.n, c.t, nullptr, &len), 1) << c.n << c.t;
  EXPECT_EQ(Create_SSS(nullptr, 3, 2, nullptr, &len), 1);
  EXPECT_EQ(Create_SSS(m12.c_str(), 3, 2, nullptr, nullptr), 1);
  // Fifteen shares still fit the four-bit share number.
  EXPECT_EQ(Split(m12, 15, 10).size(), 15u);

  // A 100-byte buffer is too small for three 15-word shares. The call is refused and len keeps the
  // caller's 100 rather than being rewritten with the needed size.
  std::vector<char> buf(100, 'Q');
  len = 100;
  EXPECT_EQ(Create_SSS(m12.c_str(), 3, 2, buf.data(), &len), 1);
  EXPECT_EQ(len, 100);
}

TEST(ShamirRecover, RefusesMalformedAndMismatchedSets) {
  tvt::TestRng rng(7);
  const std::string master = MnemonicOf(rng.RandBytes(16));
  // other has a total of 5 and s20 comes from 20-byte entropy, so combining either with s mixes
  // shares of different splits.
  const std::vector<std::string> s = Split(master, 4, 2);
  const std::vector<std::string> other = Split(MnemonicOf(rng.RandBytes(16)), 5, 2);
  const std::vector<std::string> s20 = Split(MnemonicOf(rng.RandBytes(20)), 4, 2);
  ASSERT_EQ(s.size(), 4u);
  // Swapping the first two header words of a share.
  std::vector<std::string> hw = SplitText(s[0], ' ');
  std::swap(hw[0], hw[1]);
  std::string swapped;
  for (size_t i = 0; i < hw.size(); ++i) swapped += (i ? " " : "") + hw[i];

  // Recovery needs exactly the threshold count of well-formed shares from one split. Extra,
  // missing, empty or truncated shares, or a mismatched header field, each make it refuse with 1.
  const std::string cases[] = {
      s[0] + ";" + s[1] + ";" + s[2],  // more shares than the threshold
      s[0],                            // fewer
      s[0] + ";" + other[1],           // different total
      s[0] + ";" + s20[1],             // different length
      swapped + ";" + s[1],
      s[0] + ";" + s[1] + ";",  // empty share
      s[0] + ";;" + s[1],
      "",
      s[0] + ";" + s[1].substr(0, s[1].rfind(' ')),  // body one word short
      "abandon abandon;" + s[1],
  };
  for (const std::string& c : cases) EXPECT_EQ(Recover(c), 1) << c;

  char out[kSSSMasterCap];
  // Even a 12-word master, far shorter than the cap, is refused one byte below kSSSMasterCap, so
  // the capacity check is against the full cap rather than the recovered text.
  int32_t len = kSSSMasterCap - 1;
  EXPECT_EQ(GetSSS_Secret((s[0] + ";" + s[1]).c_str(), out, &len), 1);
  len = kSSSMasterCap;
  EXPECT_EQ(GetSSS_Secret(nullptr, out, &len), 1);
  EXPECT_EQ(GetSSS_Secret(s[0].c_str(), out, nullptr), 1);
  std::string got;
  // Shares 3 and 1 in reverse order still recover, so share order and which shares are chosen do
  // not matter.
  EXPECT_EQ(Recover(s[3] + ";" + s[1], &got), 0);
  EXPECT_EQ(got, master);
}

// Duplicate shares, share number 0, header words past index 255, more than
// ten shares and overlong shares are refused (and never read out of bounds).
TEST(ShamirRecover, RefusesForgedHeadersAndOversizedInput) {
  tvt::TestRng rng(8);
  const std::string master = MnemonicOf(rng.RandBytes(24));
  const std::vector<std::string> s = Split(master, 3, 2);
  ASSERT_EQ(s.size(), 3u);
  // The same share twice gives two points with one share number, which Lagrange interpolation
  // cannot use; it is refused.
  EXPECT_EQ(Recover(s[1] + ";" + s[1]), 1);

  // The same header byte written with word index + 256: a reader that keeps
  // only the low byte would accept it.
  for (int w = 0; w < 3; ++w) {
    // Both +256 and +1024 keep the low byte of each header index unchanged, so only a range check
    // on the full word index refuses them.
    const int32_t index = HeaderIndex(s[0], w);
    EXPECT_EQ(Recover(WithHeaderWord(s[0], w, index + 256) + ";" + s[1]), 1) << w;
    EXPECT_EQ(Recover(WithHeaderWord(s[0], w, index + 1024) + ";" + s[1]), 1) << w;
  }

  // Eleven copies exceed the ten-share limit and also repeat one share number.
  std::vector<std::string> eleven(11, s[0]);
  EXPECT_EQ(Recover(Join(eleven)), 1);
  // Each of the forty shares carries an extra 300-letter word, so the input is far longer than any
  // valid share set.
  std::vector<std::string> forty(40, s[0] + " " + std::string(300, 'a'));
  EXPECT_EQ(Recover(Join(forty)), 1);
  EXPECT_EQ(Recover(s[0] + std::string(300, ' ') + ";" + s[1]), 1);
  EXPECT_EQ(Recover(std::string(5000, 'a') + ";" + s[1]), 1);
  EXPECT_EQ(Recover(std::string(20000, ';')), 1);
}

// A secret not below a prime must never be reduced and recovered as another
// mnemonic: the split picks a prime above it, or refuses.
TEST(ShamirSecrets, SecretsAtAndAboveThePrimes) {
  // Column 1 of each English BIP39 vector row is its mnemonic. Five splits per vector cover
  // several randomly drawn prime indexes, and the first refusal ends that vector.
  const Json::Value v = tvt::ReadJson(tvt::VectorPath("bip39-vectors.json"))["english"];
  int refusedVectors = 0;
  for (const Json::Value& r : v) {
    const std::string master = r[1].asString();
    for (int round = 0; round < 5; ++round) {
      const std::vector<std::string> s = Split(master, 3, 2);
      if (s.empty()) {
        ++refusedVectors;
        break;
      }
      std::string got;
      ASSERT_EQ(Recover(s[2] + ";" + s[0], &got), 0);
      EXPECT_EQ(got, master);
    }
  }
  // All-FF entropy is 2^(8L) − 1, which is above every prime of its row because all the primes are
  // below 2^(8L), so no split can carry it.
  EXPECT_EQ(refusedVectors, 3);  // the three all-FF entropies

  for (int32_t len : kLens) {
    NXVT_BN p;
    // Secret = prime 5 itself: only indexes 0..4 can carry it.
    int32_t index = 5;
    // Primes descend with the index, so the prime at index 5 is exceeded only by indexes 0 to 4. A
    // secret equal to it forces the split to pick one of those, and header word 0 modulo 16 shows
    // which.
    ASSERT_EQ(GetSSSPrime(len, &p, &index), 0);
    unsigned char b[40];
    uint32_t n = sizeof b;
    NXVT_BN_ToBytes(b, &n, &p);
    ASSERT_EQ(n, static_cast<uint32_t>(len));
    const std::string atPrime = MnemonicOf(tvt::Bytes(b, b + n));
    std::vector<int> used(kSSSPrimeCount, 0);
    for (int round = 0; round < 40; ++round) {
      const std::vector<std::string> s = Split(atPrime, 2, 2);
      ASSERT_EQ(s.size(), 2u);
      const int32_t k = HeaderIndex(s[0], 0) % 16;
      ASSERT_LT(k, 5);
      used[static_cast<size_t>(k)] = 1;
      std::string got;
      ASSERT_EQ(Recover(s[1] + ";" + s[0], &got), 0);
      ASSERT_EQ(got, atPrime);
    }
    // Forty random splits must reach at least three of the five possible indexes.
    EXPECT_GE(std::count(used.begin(), used.end(), 1), 3);
    // Just above the largest prime: refused; just below it: index 0 only.
    index = 0;
    ASSERT_EQ(GetSSSPrime(len, &p, &index), 0);
    n = sizeof b;
    NXVT_BN_ToBytes(b, &n, &p);
    // The largest prime itself has no prime above it in the row, so the split is refused.
    EXPECT_TRUE(Split(MnemonicOf(tvt::Bytes(b, b + n)), 3, 2).empty());
    // The primes are odd, so their last byte is at least 1 and decrementing it never borrows; the
    // result is the largest prime minus one, which only index 0 exceeds.
    b[n - 1] = static_cast<unsigned char>(b[n - 1] - 1);
    const std::string below = MnemonicOf(tvt::Bytes(b, b + n));
    const std::vector<std::string> s = Split(below, 3, 2);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(HeaderIndex(s[0], 0) % 16, 0);
    std::string got;
    ASSERT_EQ(Recover(s[0] + ";" + s[2], &got), 0);
    EXPECT_EQ(got, below);
  }
}

// The model recovers our shares, and our code recovers the model's shares
// (share numbers up to 15, ten shares at most); a model share numbered 0 and
// a well-formed set of eleven shares are refused.
TEST(ShamirModel, AgreesWithAnIndependentModel) {
  tvt::TestRng rng(2112);
  std::ostringstream input;
  std::vector<std::string> ourMasters;
  // Our shares for the model: t of the n shares, shuffled and cut down to t, one "R" line each.
  // The model must print the master's entropy in hex.
  for (int i = 0; i < 30; ++i) {
    const int32_t len = kLens[i % 5];
    const tvt::Bytes e = rng.RandBytes(static_cast<size_t>(len));
    const int32_t n = 2 + static_cast<int32_t>(rng.Below(9));
    const int32_t t = 2 + static_cast<int32_t>(rng.Below(static_cast<uint32_t>(n - 1)));
    std::vector<std::string> s = Split(MnemonicOf(e), n, t);
    ASSERT_EQ(s.size(), static_cast<size_t>(n));
    for (size_t j = s.size(); j > 1; --j) std::swap(s[j - 1], s[rng.Below(static_cast<uint32_t>(j))]);
    s.resize(static_cast<size_t>(t));
    input << "R " << Join(s) << '\n';
    ourMasters.push_back(tvt::Hex(e));
  }
  // One split for the model to make: length, total, needed, prime index k, secret, the share
  // numbers to emit, and whether our recovery must refuse the result.
  struct ModelSplit {
    int32_t len, n, t, k;
    tvt::Bytes secret;
    std::string xs;
    bool refused = false;
  };
  std::vector<ModelSplit> model;
  for (int i = 0; i < 20; ++i) {
    // k is drawn from 0..14, so every prime of the row can appear.
    ModelSplit m{kLens[i % 5], 0, 0, static_cast<int32_t>(rng.Below(15)), {}, "", false};
    m.n = 2 + static_cast<int32_t>(rng.Below(9));
    m.t = 2 + static_cast<int32_t>(rng.Below(static_cast<uint32_t>(m.n - 1)));
    m.secret = rng.RandBytes(static_cast<size_t>(m.len));
    // Clearing the top bit keeps the secret below 2^(8L−1), while every prime of the row lies just
    // under 2^(8L).
    m.secret[0] &= 0x7f;  // below every prime of the row
    // The last t share numbers: n = 5 and t = 3 give "3,4,5", so share numbers other than 1..t are
    // covered.
    for (int32_t x = m.n - m.t + 1; x <= m.n; ++x) m.xs += (m.xs.empty() ? "" : ",") + std::to_string(x);
    model.push_back(m);
  }
  // Share number 0 would reveal the secret as its y value, so a set containing it must be refused.
  // The next entry uses numbers 6 to 15 at the four-bit limit and must recover, and the last has
  // eleven shares and must be refused.
  model.push_back({16, 3, 2, 4, tvt::Bytes(16, 0x11), "0,1", true});
  model.push_back({20, 15, 10, 2, tvt::Bytes(20, 0x22), "6,7,8,9,10,11,12,13,14,15", false});
  model.push_back({24, 12, 11, 1, tvt::Bytes(24, 0x33), "1,2,3,4,5,6,7,8,9,10,11", true});
  for (const ModelSplit& m : model) {
    // Line format "M L n t k secret coeffs xs": t − 1 random L-byte coefficients, which the model
    // reduces modulo the prime.
    input << "M " << m.len << ' ' << m.n << ' ' << m.t << ' ' << m.k << ' ' << tvt::Hex(m.secret) << ' ';
    for (int32_t c = 1; c < m.t; ++c)
      input << (c > 1 ? "," : "") << tvt::Hex(rng.RandBytes(static_cast<size_t>(m.len)));
    input << ' ' << m.xs << '\n';
  }
  // The model prints one line per input line in order: first the 30 recovered secrets, then one
  // share set per ModelSplit.
  std::istringstream out(tvt::RunPython(kModel, input.str()));
  for (const std::string& want : ourMasters) {
    std::string line;
    std::getline(out, line);
    EXPECT_EQ(line, want);
  }
  for (size_t i = 0; i < model.size(); ++i) {
    std::string line;
    std::getline(out, line);
    std::string got;
    if (model[i].refused) {
      EXPECT_EQ(Recover(line), 1) << line;
      continue;
    }
    ASSERT_EQ(Recover(line, &got), 0) << line;
    // Comparing entropy rather than mnemonic text checks the recovered secret byte for byte
    // against what the model split.
    EXPECT_EQ(tvt::Hex(EntropyOf(got)), tvt::Hex(model[i].secret));
  }
}

// Mutated share sets (bytes changed, dropped or repeated, separators moved):
// recovery either refuses or yields a valid mnemonic of the right size, and
// never reads outside its input (checked under the sanitizer build).
TEST(ShamirRecover, MutatedInputIsRefusedOrWellFormed) {
  tvt::TestRng rng(99);
  // Mutations draw from letters, spaces, separators and a 0xff byte. The sizeof − 1 below excludes
  // the string's trailing zero.
  const char alphabet[] = "abcz ;;  \xff";
  for (int round = 0; round < 400; ++round) {
    const int32_t len = kLens[round % 5];
    const std::vector<std::string> s = Split(MnemonicOf(rng.RandBytes(static_cast<size_t>(len))), 3, 2);
    ASSERT_EQ(s.size(), 3u);
    std::string text = s[0] + ";" + s[2];
    const int edits = 1 + static_cast<int>(rng.Below(4));
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = rng.Below(static_cast<uint32_t>(text.size()));
      // The four edits: replace one byte, delete up to 8 bytes, duplicate up to 300 bytes in
      // place, or insert a run of up to 40 copies of one alphabet character.
      switch (rng.Below(4)) {
        case 0: text[at] = alphabet[rng.Below(sizeof alphabet - 1)]; break;
        case 1: text.erase(at, 1 + rng.Below(8)); break;
        case 2: text.insert(at, text.substr(at, 1 + rng.Below(300))); break;
        default: text.insert(at, std::string(1 + rng.Below(40), alphabet[rng.Below(sizeof alphabet - 1)]));
      }
    }
    std::string got;
    // Any accepted result must be a mnemonic whose entropy matches its word count, for example 16
    // bytes for 12 words.
    if (Recover(text, &got) == 0) {
      int32_t words = 0;
      ASSERT_EQ(GetWordCount(got.c_str(), &words), 0);
      EXPECT_EQ(EntropyOf(got).size() * 3 / 4, static_cast<size_t>(words));
    }
  }
}
