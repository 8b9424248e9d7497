// Mnemonic and share-mnemonic exports: codes, size queries and trail texts.
#include "tolvaris/bcm_mnemonic.h"
#include "tolvaris/unprefixed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tv_test.h"

namespace {

// Converts back to sixteen zero bytes, as MnemonicToEntropy checks, so it serves as the valid
// phrase throughout.
const char kM12[] = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
// Same words with only the last one changed; the trails below show it is refused for a failed
// checksum, not for an unknown word.
const char kBad12[] = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon";

// Substring check for trails whose full text a test does not pin down.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(MnemonicExports, GenMnemonic) {
  // Each row holds the entropy hex, the phrase and, for MnemonicToSeed, the seed hex under the
  // passphrase "TREZOR".
  const Json::Value v = tvt::ReadJson(tvt::VectorPath("bip39-vectors.json"))["english"];
  for (const Json::Value& r : v) {
    const tvt::Bytes e = tvt::Unhex(r[0].asString());
    int len = 0;
    // A null output makes the call a size query: it sets len and returns 0 without writing any
    // text.
    ASSERT_EQ(BCMGenMnemonic(e.data(), static_cast<int>(e.size()), nullptr, &len), 0);
    // The size is three words per four entropy bytes at 11 characters a word; 16 bytes give 16 * 3
    // / 4 * 11 = 132. The product is formed before the division, so 3 / 4 never truncates to zero.
    EXPECT_EQ(len, static_cast<int>(e.size()) * 3 / 4 * 11);
    std::vector<char> buf(static_cast<size_t>(len));
    ASSERT_EQ(BCMGenMnemonic(e.data(), static_cast<int>(e.size()), buf.data(), &len), 0);
    // After a real call len holds the phrase's own length, not the size the query gave, since the
    // compared string must equal the vector exactly.
    EXPECT_EQ(std::string(buf.data(), static_cast<size_t>(len)), r[1].asString());
  }
  // A successful call still leaves a trail, with only the function name filled in.
  EXPECT_EQ(tvt::LastErr(), "[BCMGenMnemonic][][]");

  // Only the first n bytes are read, so one 128-byte buffer serves both the 16-byte and the
  // 128-byte query: 128 * 3 / 4 * 11 = 1056.
  const tvt::Bytes e(128, 0x5a);
  int len = 0;
  EXPECT_EQ(BCMGenMnemonic(e.data(), 16, nullptr, &len), 0);
  EXPECT_EQ(len, 132);
  EXPECT_EQ(BCMGenMnemonic(e.data(), 128, nullptr, &len), 0);
  EXPECT_EQ(len, 1056);

  // A refused call must leave len as the caller set it; 500 is a marker checked below.
  len = 500;
  EXPECT_EQ(BCMGenMnemonic(e.data(), 15, nullptr, &len), 931);
  EXPECT_EQ(tvt::LastErr(), "[BCMGenMnemonic][BCMGenMnemonic:931][(entropy size is not support [15] make mnemonic)]");
  EXPECT_EQ(len, 500);
  char buf[300];
  // The declared length, not the array's real size of 300, is what gets checked: 131 is one short
  // of the 132 needed.
  len = 131;
  EXPECT_EQ(BCMGenMnemonic(e.data(), 16, buf, &len), 943);
  EXPECT_EQ(tvt::LastErr(), "[BCMGenMnemonic][BCMGenMnemonic:943][(buffer size[131] is lower than [132])]");
  // A null entropy pointer or a null len gives 924 whatever the other arguments are.
  EXPECT_EQ(BCMGenMnemonic(nullptr, 16, buf, &len), 924);
  EXPECT_EQ(tvt::LastErr(), "[BCMGenMnemonic][BCMGenMnemonic:924][(param is NULL)]");
  EXPECT_EQ(BCMGenMnemonic(e.data(), 16, buf, nullptr), 924);
}

// Every length the BCM export and the unprefixed one take makes a mnemonic
// that the library's own check accepts and that converts back to the same
// entropy; every other length, 4 bytes and the rest below 16 included, is
// refused before any output, with the same code and message at both doors.
TEST(MnemonicExports, EveryMadeMnemonicValidates) {
  // Lengths the export accepts; the loop from -2 to 132 also tries negatives, zero and lengths
  // just past the largest.
  const std::vector<int> made = {16, 20, 24, 28, 32, 64, 80, 96, 112, 128};
  tvt::TestRng rng(0x12);
  for (int n = -2; n <= 132; ++n) {
    SCOPED_TRACE(n);
    const bool accepted = std::find(made.begin(), made.end(), n) != made.end();
    // Drawn once per n, so both doors get the same entropy and the same expected round trip.
    const tvt::Bytes e = rng.RandBytes(132);
    using Door = int (*)(const unsigned char*, int, char*, int*);
    // The casts fix each function as a Door, so both are called with identical arguments.
    for (Door door : {static_cast<Door>(BCMGenMnemonic), static_cast<Door>(GenMnemonic)}) {
      // The 'x' fill shows whether a refused call wrote anything; 1100 exceeds the 1056 that 128
      // bytes need.
      std::vector<char> text(1100, 'x');
      int len = static_cast<int>(text.size());
      const int rc = door(e.data(), n, text.data(), &len);
      if (!accepted) {
        EXPECT_EQ(rc, 931);
        // The unprefixed door reports under the same BCMGenMnemonic name, so one expected string
        // serves both.
        EXPECT_EQ(tvt::LastErr(), "[BCMGenMnemonic][BCMGenMnemonic:931][(entropy size is not support [" +
                                      std::to_string(n) + "] make mnemonic)]");
        EXPECT_EQ(len, 1100);
        EXPECT_EQ(text[0], 'x');
        continue;
      }
      ASSERT_EQ(rc, 0);
      // text.data() is passed as a C string, so the made phrase must end in a terminator before
      // the 'x' fill.
      EXPECT_EQ(BCMChkMnemonicValid(text.data()), 0) << text.data();
      std::vector<unsigned char> back(text.size());
      int backLen = static_cast<int>(back.size());
      // backLen starts at the buffer's size and must come back as n, which the hex comparison
      // checks.
      ASSERT_EQ(BCMConvMnemonicToEntropy(text.data(), back.data(), &backLen), 0);
      EXPECT_EQ(tvt::Hex(back.data(), static_cast<size_t>(backLen)), tvt::Hex(e.data(), static_cast<size_t>(n)));
    }
  }
}

TEST(MnemonicExports, MnemonicToEntropy) {
  // sizeof counts the terminator, so one is subtracted to get the phrase's length.
  const int textLen = static_cast<int>(sizeof kM12 - 1);
  int len = 0;
  // The size query answers the phrase length, not the 16 entropy bytes.
  ASSERT_EQ(BCMConvMnemonicToEntropy(kM12, nullptr, &len), 0);
  EXPECT_EQ(len, textLen);
  unsigned char out[200];
  len = textLen - 1;
  // One byte below the phrase length is refused with 983 even though 16 bytes would fit, and len
  // is left as given.
  EXPECT_EQ(BCMConvMnemonicToEntropy(kM12, out, &len), 983);
  EXPECT_EQ(len, textLen - 1);
  len = textLen;
  ASSERT_EQ(BCMConvMnemonicToEntropy(kM12, out, &len), 0);
  // len is now 16, so the output is thirty-two hex zeros.
  EXPECT_EQ(tvt::Hex(out, static_cast<size_t>(len)), std::string(32, '0'));

  len = sizeof out;
  // The trail lists the failing inner step before the export, each with its code, and the messages
  // in the same order.
  EXPECT_EQ(BCMConvMnemonicToEntropy(kBad12, out, &len), 989);
  EXPECT_EQ(tvt::LastErr(),
            "[BCMConvMnemonicToEntropy][GetMnemonicInfo:376<-BCMConvMnemonicToEntropy:989]"
            "[(mnemonic check ( checksum failed ))<-(bc-module GetMnemonicInfo error)]");
  EXPECT_EQ(len, static_cast<int>(sizeof out));
  // A null phrase gives 970 before any length check.
  EXPECT_EQ(BCMConvMnemonicToEntropy(nullptr, out, &len), 970);
}

TEST(MnemonicExports, MnemonicToSeed) {
  const Json::Value v = tvt::ReadJson(tvt::VectorPath("bip39-vectors.json"))["english"];
  unsigned char seed[64];
  for (const Json::Value& r : v) {
    int len = 64;
    // These vectors all use the passphrase "TREZOR"; len must come back as 64.
    ASSERT_EQ(BCMConvMnemonicToSeed(r[1].asCString(), "TREZOR", seed, &len), 0);
    EXPECT_EQ(len, 64);
    EXPECT_EQ(tvt::Hex(seed, 64), r[2].asString());
  }
  int len = 0;
  // The seed size query answers 64.
  EXPECT_EQ(BCMConvMnemonicToSeed(kM12, "", nullptr, &len), 0);
  EXPECT_EQ(len, 64);
  len = 63;
  // 63 is one byte short; the trail repeats both sizes.
  EXPECT_EQ(BCMConvMnemonicToSeed(kM12, "", seed, &len), 1023);
  EXPECT_EQ(tvt::LastErr(),
            "[BCMConvMnemonicToSeed][BCMConvMnemonicToSeed:1023][(buffer size[63] is lower than [64])]");
  len = 64;
  // A null passphrase is refused with 1029, the same code a wordless phrase gets below; only the
  // trail text tells them apart.
  EXPECT_EQ(BCMConvMnemonicToSeed(kM12, nullptr, seed, &len), 1029);
  EXPECT_EQ(tvt::LastErr(),
            "[BCMConvMnemonicToSeed][ConvertMnemonic2Seed:559<-BCMConvMnemonicToSeed:1029]"
            "[(bc-module ConvertMnemonic2Seed error)]");
  // A null phrase has its own code, 1010.
  EXPECT_EQ(BCMConvMnemonicToSeed(nullptr, "", seed, &len), 1010);
  // A mnemonic of nothing but blanks has a seed anyone can compute: refused
  // by the export and by the unprefixed one, size queries included.
  for (const char* blank : {"", " ", "\t\r\n", "   "}) {
    // Blanks print invisibly, so the trace shows them as hex.
    SCOPED_TRACE(tvt::Hex(reinterpret_cast<const unsigned char*>(blank), strlen(blank)));
    len = 64;
    EXPECT_EQ(BCMConvMnemonicToSeed(blank, "", seed, &len), 1029);
    EXPECT_EQ(tvt::LastErr(), "[BCMConvMnemonicToSeed][BCMConvMnemonicToSeed:1029][(mnemonic holds no word)]");
    // A nonempty passphrase does not rescue a wordless phrase; len still holds 64 from above.
    EXPECT_EQ(ConvMnemonicToSeed(blank, "TREZOR", seed, &len), 1029);
    // The size query is refused too, so the word check runs before the size is answered.
    EXPECT_EQ(BCMConvMnemonicToSeed(blank, "", nullptr, &len), 1029);
  }
  len = 64;
  // A single token that is no list word is accepted here: the seed path only requires some word,
  // not a valid checksum.
  EXPECT_EQ(BCMConvMnemonicToSeed(" a ", "", seed, &len), 0);

  // A passphrase far beyond any fixed salt area (BIP39 sets no limit).
  const std::string pass(3000, 'p');
  // len is still 64 from the call above, the exact seed size.
  ASSERT_EQ(BCMConvMnemonicToSeed(kM12, pass.c_str(), seed, &len), 0);
  // Computes the seed by the BIP39 rule, PBKDF2-HMAC-SHA512 with 2048 rounds and salt "mnemonic"
  // plus the passphrase; '|' splits the input because neither part contains it.
  const std::string want = tvt::RunPython(
      "import hashlib,sys\nm,p=sys.stdin.read().split('|')\n"
      "print(hashlib.pbkdf2_hmac('sha512', m.encode(), b'mnemonic'+p.encode(), 2048).hex())\n",
      std::string(kM12) + "|" + pass);
  // print ends the script's output with a newline, so one is appended to the hex.
  EXPECT_EQ(tvt::Hex(seed, 64) + "\n", want);
}

TEST(MnemonicExports, ValidityChecks) {
  EXPECT_EQ(BCMChkMnemonicValid(kM12), 0);
  // Success leaves the trail with the function name alone.
  EXPECT_EQ(tvt::LastErr(), "[BCMChkMnemonicValid][][]");
  EXPECT_EQ(BCMChkMnemonicValid(kBad12), 1055);
  EXPECT_EQ(tvt::LastErr(),
            "[BCMChkMnemonicValid][GetMnemonicInfo:376<-CheckMnemonicValidate:603<-BCMChkMnemonicValid:1055]"
            "[(mnemonic check ( checksum failed ))<-(bc-module CheckMnemonicValidate error)]");
  // A single word is refused with the same code as a failed checksum.
  EXPECT_EQ(BCMChkMnemonicValid("abandon"), 1055);
  // Null has its own code, 1049, and a trail with no inner step.
  EXPECT_EQ(BCMChkMnemonicValid(nullptr), 1049);
  EXPECT_EQ(tvt::LastErr(), "[BCMChkMnemonicValid][BCMChkMnemonicValid:1049][(param is NULL)]");

  // The list's first and last words, so a lookup must reach both ends.
  EXPECT_EQ(BCMChkMnemonicWordValid("abandon"), 0);
  EXPECT_EQ(BCMChkMnemonicWordValid("zoo"), 0);
  // A word that has a list word as its prefix is refused: matches must be whole.
  EXPECT_EQ(BCMChkMnemonicWordValid("abandona"), 1080);
  EXPECT_EQ(tvt::LastErr(),
            "[BCMChkMnemonicWordValid][FindWord:204<-CheckMnemonicWordValidate:625<-BCMChkMnemonicWordValid:1080]"
            "[(bc-module CheckMnemonicWordValidate error)]");
  // An empty word reaches the lookup and is refused with its code, not the null code 1074.
  EXPECT_EQ(BCMChkMnemonicWordValid(""), 1080);
  EXPECT_EQ(BCMChkMnemonicWordValid(nullptr), 1074);
}

TEST(MnemonicExports, SplitAndRecover) {
  int len = 0;
  // Total 3 shares with 2 needed, in the argument order the count message in SplitFailures
  // confirms.
  ASSERT_EQ(BCMConvMasterMnemonicToSSSMnemonic(kM12, 3, 2, nullptr, &len), 0);
  // The size answer is (words + 3) * total * 11; here (12 + 3) * 3 * 11 = 495.
  EXPECT_EQ(len, (12 + 3) * 3 * 11);
  std::vector<char> shares(static_cast<size_t>(len));
  int cap = len - 1;
  // One byte short gives 1133 and leaves cap as given.
  EXPECT_EQ(BCMConvMasterMnemonicToSSSMnemonic(kM12, 3, 2, shares.data(), &cap), 1133);
  EXPECT_EQ(cap, len - 1);
  ASSERT_EQ(BCMConvMasterMnemonicToSSSMnemonic(kM12, 3, 2, shares.data(), &len), 0);
  // Shares come back separated by ';', so the first and last are cut at the first and last
  // separator.
  const std::string all(shares.data(), static_cast<size_t>(len));
  const std::string first = all.substr(0, all.find(';'));
  const std::string last = all.substr(all.rfind(';') + 1);

  int outLen = 0;
  // With a null output one share is enough to ask the size, and 264 is answered before any
  // recovery.
  EXPECT_EQ(BCMConvSSSMnemonicToMasterMnemonic(first.c_str(), nullptr, &outLen), 0);
  EXPECT_EQ(outLen, 264);
  char out[264];
  outLen = 263;
  // Two shares in reverse order, into a buffer one short of 264: refused with 1173.
  EXPECT_EQ(BCMConvSSSMnemonicToMasterMnemonic((last + ";" + first).c_str(), out, &outLen), 1173);
  EXPECT_EQ(tvt::LastErr(),
            "[BCMConvSSSMnemonicToMasterMnemonic][BCMConvSSSMnemonicToMasterMnemonic:1173]"
            "[(buffer size[263] is lower than [264])]");
  outLen = 264;
  ASSERT_EQ(BCMConvSSSMnemonicToMasterMnemonic((last + ";" + first).c_str(), out, &outLen), 0);
  // Recovery from the last and first shares in that order yields the master phrase exactly.
  EXPECT_EQ(std::string(out, static_cast<size_t>(outLen)), kM12);

  outLen = 264;
  // Passing all three shares together is refused with 1179 and outLen left alone; only part of the
  // trail is pinned.
  EXPECT_EQ(BCMConvSSSMnemonicToMasterMnemonic(all.c_str(), out, &outLen), 1179);
  EXPECT_EQ(outLen, 264);
  EXPECT_TRUE(Has(tvt::LastErr(), "[(bc-module GetSSS_Secret error)]"));
  // A null share list or a null length gives 1160.
  EXPECT_EQ(BCMConvSSSMnemonicToMasterMnemonic(nullptr, out, &outLen), 1160);
  EXPECT_EQ(BCMConvSSSMnemonicToMasterMnemonic(first.c_str(), out, nullptr), 1160);
}

TEST(MnemonicExports, SplitFailures) {
  int len = 0;
  // A total of 11 fails the count check with 1109 and the text below.
  EXPECT_EQ(BCMConvMasterMnemonicToSSSMnemonic(kM12, 11, 2, nullptr, &len), 1109);
  EXPECT_EQ(tvt::LastErr(),
            "[BCMConvMasterMnemonicToSSSMnemonic][BCMConvMasterMnemonicToSSSMnemonic:1109]"
            "[(SSS Total Cnt[11 must bigger than Need Cnt[2 must bigger than 2] and smaller than [10]])]");
  // Needing 4 of 3 fails the same count check.
  EXPECT_EQ(BCMConvMasterMnemonicToSSSMnemonic(kM12, 3, 4, nullptr, &len), 1109);
  // Needing 1 passes the count check and is refused later, when the shares are made, with 1121.
  EXPECT_EQ(BCMConvMasterMnemonicToSSSMnemonic(kM12, 3, 1, nullptr, &len), 1121);
  EXPECT_EQ(tvt::LastErr(),
            "[BCMConvMasterMnemonicToSSSMnemonic][BCMConvMasterMnemonicToSSSMnemonic:1121]"
            "[(bc-module Create_SSS error)]");
  // A null phrase or a null length gives 1102.
  EXPECT_EQ(BCMConvMasterMnemonicToSSSMnemonic(nullptr, 3, 2, nullptr, &len), 1102);
  EXPECT_EQ(BCMConvMasterMnemonicToSSSMnemonic(kM12, 3, 2, nullptr, nullptr), 1102);

  // An invalid master mnemonic is reported without copying it into the trail.
  EXPECT_EQ(BCMConvMasterMnemonicToSSSMnemonic(kBad12, 3, 2, nullptr, &len), 1115);
  // The trail puts "<hidden>" where the phrase would go.
  EXPECT_EQ(tvt::LastErr(),
            "[BCMConvMasterMnemonicToSSSMnemonic]"
            "[GetMnemonicInfo:376<-CheckMnemonicValidate:603<-BCMConvMasterMnemonicToSSSMnemonic:1115]"
            "[(mnemonic check ( checksum failed ))<-(Mnemonic is invald [<hidden>])]");

  // 48 words have no prime row; all-FF entropy lies above every prime of its
  // size. Both are refused rather than split into shares of another secret.
  const tvt::Bytes e64(64, 1);
  // 64 bytes make 64 * 3 / 4 = 48 words; 600 covers the 528-byte size.
  std::vector<char> m48(600);
  int mlen = 600;
  ASSERT_EQ(BCMGenMnemonic(e64.data(), 64, m48.data(), &mlen), 0);
  // Refused with the share-making code 1121, like the need count of 1.
  EXPECT_EQ(BCMConvMasterMnemonicToSSSMnemonic(m48.data(), 3, 2, nullptr, &len), 1121);
  const char* allFF = "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong";
  EXPECT_EQ(BCMConvMasterMnemonicToSSSMnemonic(allFF, 3, 2, nullptr, &len), 1121);
  // The trail names the reason ahead of the share-making failure.
  EXPECT_TRUE(Has(tvt::LastErr(), "(SSS secret is not below any prime of its size)<-(bc-module Create_SSS error)"));
  std::vector<char> buf(1000);
  len = 1000;
  // With a real buffer the refusal still writes nothing back: len keeps 1000.
  EXPECT_EQ(BCMConvMasterMnemonicToSSSMnemonic(allFF, 3, 2, buf.data(), &len), 1121);
  EXPECT_EQ(len, 1000);
}
