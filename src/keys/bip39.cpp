// BIP39 over the English list: word lookup, mnemonic validation and entropy,
// mnemonic generation and seed derivation.
#include "keys/bip39.h"

#include <cstdint>
#include <cstring>

#include "crypto/ct_check.h"
#include "crypto/hash/digest.h"
#include "crypto/kdf/pbkdf2.h"
#include "crypto/random.h"
#include "platform/memory.h"
#include "trail/trail.h"

namespace {

// Output size of SHA-256, the digest the checksum is taken from.
constexpr int32_t kDigestLen = 32;
// Words are collected into a buffer of this size; a longer word cannot be a
// list word and is reported shortened.
constexpr size_t kWordBufLen = 32;
// Word indexes kept for validation: the longest accepted mnemonic has 96 words.
constexpr int32_t kMaxHeldWords = 128;

// Linear search over the groups by index range; null when no group holds the index.
const Bip39WordGroup* GroupOfIndex(int32_t index) {
  for (const Bip39WordGroup& g : kBip39English)
    if (index >= g.first && index < g.first + g.count) return &g;
  return nullptr;
}

// First group whose initial equals c, so the first byte alone picks the group FindWord searches.
const Bip39WordGroup* GroupOfInitial(char c) {
  for (const Bip39WordGroup& g : kBip39English)
    if (g.initial == c) return &g;
  return nullptr;
}

// Each count is 3 words per 4 bytes of entropy: 12 words are 16 bytes, 96 words are 128.
bool IsAcceptedWordCount(int32_t n) {
  switch (n) {
    case 12:
    case 15:
    case 18:
    case 21:
    case 24:
    case 48:
    case 60:
    case 72:
    case 84:
    case 96: return true;
    default: return false;
  }
}

// Bit `pos` (most significant first) of a byte string.
inline unsigned Bit(const unsigned char* p, int32_t pos) { return (p[pos >> 3] >> (7 - (pos & 7))) & 1u; }

// Looks one collected word up; on failure records the message and returns
// `code`. The word is given by pointer and length (not terminated).
int LookUpWord(const char* start, size_t len, int code, int32_t* index) {
  char buf[kWordBufLen];
  ScopedWipe wipeBuf(buf, sizeof buf);
  // Zeroing first keeps the copy terminated for FindWord; the kept != len test below rejects a cut
  // word whatever its prefix matches.
  memset(buf, 0, sizeof buf);
  const size_t kept = len < kWordBufLen ? len : kWordBufLen - 1;
  memcpy(buf, start, kept);
  if (FindWord(buf, index) == 0 && kept == len) return 0;
  AddErrMsg("mnemonic check ( not exist word [%s] )", buf);
  return TrailFail("GetMnemonicInfo", code);
}

}  // namespace

bool IsMnemonicEntropyLen(int32_t len) {
  // Exactly the entropy of the word counts GetMnemonicInfo accepts (3 words
  // for every 4 bytes): every mnemonic made here passes the library's own
  // validation, and none is under 12 words (16 bytes).
  return len % 4 == 0 && IsAcceptedWordCount(len / 4 * 3);
}

int GetWord(int32_t index, char* word) {
  // The range check comes first, so GroupOfIndex only sees 0..2047; the later codes come from the
  // table itself.
  if (index < 0 || index >= kBip39WordCount || word == nullptr) return TrailFail("GetWord", 114);
  const Bip39WordGroup* g = GroupOfIndex(index);
  if (g == nullptr || g->words == nullptr) return TrailFail("GetWord", 119);
  const char* p = g->words;
  // Steps over one space-ended word per position within the group: the group's third word is
  // reached after skipping two spaces.
  for (int32_t skip = index - g->first; skip > 0; --skip) {
    p = strchr(p, ' ');
    if (p == nullptr) return TrailFail("GetWord", 127);
    ++p;
  }
  size_t n = 0;
  // The word must end at a space within 8 bytes; a missing space or a ninth byte gives 134, so at
  // most 8 bytes are copied.
  while (p[n] != ' ') {
    if (p[n] == '\0' || n == kBip39MaxWordLen) return TrailFail("GetWord", 134);
    ++n;
  }
  memcpy(word, p, n);
  return 0;
}

int FindWord(const char* word, int32_t* index) {
  if (word == nullptr || index == nullptr) return TrailFail("FindWord", 182);
  const Bip39WordGroup* g = GroupOfInitial(word[0]);
  // An empty word fails here with the same code as an unknown initial.
  if (g == nullptr || word[0] == '\0') return TrailFail("FindWord", 182);
  if (g->words == nullptr) return TrailFail("FindWord", 191);
  const char* p = g->words;
  for (int32_t i = 0; i < g->count; ++i) {
    // Compare up to the list word's space and the candidate's terminator.
    size_t n = 0;
    while (p[n] != ' ' && p[n] != '\0' && word[n] == p[n]) ++n;
    // A match needs both words to end together, so a prefix such as "aban" never matches a longer
    // list word, and a longer candidate never matches a shorter one.
    if (p[n] == ' ' && word[n] == '\0') {
      *index = g->first + i;
      return 0;
    }
    const char* next = strchr(p, ' ');
    if (next == nullptr) return TrailFail("FindWord", 191);
    p = next + 1;
  }
  return TrailFail("FindWord", 204);
}

int GetWordCount(const char* text, int32_t* count) {
  if (text == nullptr || count == nullptr) return TrailFail("GetWordCount", 225);
  int64_t spaces = 0;
  const char* afterLast = text;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == ' ') {
      ++spaces;
      afterLast = p + 1;
    }
  }
  // Repeated spaces are each counted: "a  b" gives 2 spaces plus 1, so 3; "a b " gives 2. Counts
  // above INT32_MAX are clamped.
  int64_t n = spaces + (*afterLast != '\0' ? 1 : 0);
  *count = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  return 0;
}

int GetMnemonicInfo(const char* mnemonic, unsigned char* entropy, int32_t* entropyLen) {
  if (mnemonic == nullptr) return TrailFail("GetMnemonicInfo", 268);
  if (mnemonic[0] == '\0') {
    AddErrMsg("mnemonic check ( mnemonic count not allowed [%d] words )", 0);
    return TrailFail("GetMnemonicInfo", 305);
  }

  uint16_t indexes[kMaxHeldWords];
  ScopedWipe wipeIndexes(indexes, sizeof indexes);
  int64_t words = 0;
  const char* start = mnemonic;
  const char* p = mnemonic;
  // The text is split at each single space; two spaces in a row give an empty word, which fails
  // lookup with 278.
  for (;; ++p) {
    const bool end = (*p == '\0');
    if (!end && *p != ' ') continue;
    const size_t len = static_cast<size_t>(p - start);
    if (end && len == 0) break;  // a trailing space adds no word
    int32_t index = 0;
    if (int rc = LookUpWord(start, len, end ? 295 : 278, &index)) return rc;
    // Only the first 128 indexes are stored, but counting goes on, so a longer text reaches the
    // count check and fails with 305 without writing past the array.
    if (words < kMaxHeldWords) indexes[words] = static_cast<uint16_t>(index);
    ++words;
    if (end) break;
    start = p + 1;
  }

  if (!IsAcceptedWordCount(words > INT32_MAX ? 0 : static_cast<int32_t>(words))) {
    AddErrMsg("mnemonic check ( mnemonic count not allowed [%d] words )",
              words > INT32_MAX ? INT32_MAX : static_cast<int>(words));
    return TrailFail("GetMnemonicInfo", 305);
  }
  const int32_t n = static_cast<int32_t>(words);
  // 24 words give 32 entropy bytes and 8 checksum bits; 12 words give 16 bytes and 4 bits.
  const int32_t entLen = n / 3 * 4;
  const int32_t csBits = n / 3;

  // The 11-bit indexes, most significant bit first, packed into bytes.
  unsigned char packed[kMaxHeldWords * 11 / 8 + 1];
  ScopedWipe wipePacked(packed, sizeof packed);
  // 177 bytes fit 128 words; an accepted count uses at most 96 * 11 = 1056 bits, which is 132
  // bytes.
  memset(packed, 0, sizeof packed);
  for (int32_t w = 0; w < n; ++w) {
    for (int32_t b = 0; b < 11; ++b) {
      const int32_t pos = w * 11 + b;
      if ((indexes[w] >> (10 - b)) & 1u) packed[pos >> 3] |= static_cast<unsigned char>(0x80u >> (pos & 7));
    }
  }

  unsigned char digest[kDigestLen];
  ScopedWipe wipeDigest(digest, sizeof digest);
  int32_t digestLen = kDigestLen;
  // The digest covers only the first entLen packed bytes, the entropy; the checksum bits follow
  // them.
  if (DoDigest(kHashSha256, packed, static_cast<uint32_t>(entLen), digest, &digestLen) != 0)
    return TrailFail("GetMnemonicInfo", 349);

  const int32_t wholeBytes = csBits / 8;
  const int32_t restBits = csBits % 8;
  // Whole checksum bytes are compared first, then the leftover high bits under a mask. For 15
  // words, csBits is 5 and wholeBytes 0, and mask 0xF8 compares the top five bits of the byte
  // after the entropy.
  if (memcmp(packed + entLen, digest, static_cast<size_t>(wholeBytes)) != 0) {
    AddErrMsg("mnemonic check ( checksum failed )");
    return TrailFail("GetMnemonicInfo", 361);
  }
  if (restBits != 0) {
    const unsigned mask = (0xFFu << (8 - restBits)) & 0xFFu;
    if (((packed[entLen + wholeBytes] ^ digest[wholeBytes]) & mask) != 0) {
      AddErrMsg("mnemonic check ( checksum failed )");
      return TrailFail("GetMnemonicInfo", 376);
    }
  }

  // Entropy is written only when both outputs are given; passing either as null makes this a pure
  // check.
  if (entropy != nullptr && entropyLen != nullptr) {
    memcpy(entropy, packed, static_cast<size_t>(entLen));
    *entropyLen = entLen;
  }
  return 0;
}

int CheckMnemonicValidate(const char* mnemonic) {
  if (mnemonic == nullptr) return TrailFail("CheckMnemonicValidate", 598);
  // The inner failure code is reported as 603, after the inner call has recorded its own trail
  // entry.
  if (GetMnemonicInfo(mnemonic, nullptr, nullptr) != 0) return TrailFail("CheckMnemonicValidate", 603);
  return 0;
}

int CheckMnemonicWordValidate(const char* word) {
  int32_t index = 0;
  if (word == nullptr || FindWord(word, &index) != 0) return TrailFail("CheckMnemonicWordValidate", 625);
  return 0;
}

int GenerateEntropy(const void* /*unused*/, unsigned char* out, uint32_t len) {
  if (out == nullptr) return TrailFail("GenerateEntropy", 415);
  // 8 * len must not wrap: the source delivers at most 2048 bytes a request.
  if (len > kRngMaxRequestBits / 8 || NXVT_RNG_GetBytes(out, len * 8) != 0) return TrailFail("GenerateEntropy", 429);
  return 0;
}

// Byte 0xA0 with bitCount 8 gives 1,0,1,0,0,0,0,0.
void ConvByte2BitArr(unsigned char* bits, int32_t bitCount, const unsigned char* bytes) {
  for (int32_t i = 0; i < bitCount; ++i) bits[i] = static_cast<unsigned char>(Bit(bytes, i));
}

int GenerateMnemonic(const unsigned char* entropy, int32_t len, char* mnemonic, int32_t* mnemonicLen) {
  if (entropy == nullptr || mnemonicLen == nullptr || !IsMnemonicEntropyLen(len))
    return TrailFail("GenerateMnemonic", 489);
  const int32_t words = len * 3 / 4;
  // Each word takes at most 8 bytes plus a space or the final NUL, so words * 11 covers the text:
  // 12 words need at most 108 of 132 bytes.
  const int32_t needed = words * 11;
  if (mnemonic == nullptr) {
    *mnemonicLen = needed;
    return 0;
  }
  if (*mnemonicLen < needed) return TrailFail("GenerateMnemonic", 500);

  unsigned char digest[kDigestLen];
  ScopedWipe wipeDigest(digest, sizeof digest);
  int32_t digestLen = kDigestLen;
  if (DoDigest(kHashSha256, entropy, static_cast<uint32_t>(len), digest, &digestLen) != 0)
    return TrailFail("GenerateMnemonic", 505);

  // Entropy bits, then the first len / 4 bits of the digest: words * 11 bits.
  SecureBytes bits(static_cast<size_t>(words) * 11);
  // For 16 bytes, 128 entropy bits plus 4 digest bits make 132 = 12 * 11.
  ConvByte2BitArr(bits.data(), len * 8, entropy);
  ConvByte2BitArr(bits.data() + len * 8, len / 4, digest);

  int32_t pos = 0;
  for (int32_t w = 0; w < words; ++w) {
    int32_t index = 0;
    // Eleven bits give an index below 2048, so GetWord can fail here only on a damaged table.
    for (int32_t b = 0; b < 11; ++b) index = (index << 1) | bits[static_cast<size_t>(w) * 11 + b];
    char word[kBip39MaxWordLen + 1] = {0};
    if (GetWord(index, word) != 0) {
      // Only the pos bytes written so far are cleared before failing.
      Wipe(mnemonic, static_cast<size_t>(pos));
      return TrailFail("GenerateMnemonic", 527);
    }
    if (w > 0) mnemonic[pos++] = ' ';
    const size_t n = strlen(word);
    memcpy(mnemonic + pos, word, n);
    pos += static_cast<int32_t>(n);
    Wipe(word, sizeof word);
  }
  // pos stays below needed, so the terminator always fits in the capacity checked above.
  mnemonic[pos] = '\0';
  *mnemonicLen = pos;
  return 0;
}

int ConvertMnemonic2Seed(const char* mnemonic, const char* passphrase, unsigned char* seed, int32_t* seedLen) {
  if (mnemonic == nullptr || passphrase == nullptr || seedLen == nullptr) return TrailFail("ConvertMnemonic2Seed", 559);
  if (seed == nullptr) {
    *seedLen = kBip39SeedLen;
    return 0;
  }
  // seedLen is the capacity on entry; on success it is set to 64 even when a larger capacity was
  // given.
  if (*seedLen < kBip39SeedLen) return TrailFail("ConvertMnemonic2Seed", 570);

  // salt = "mnemonic" + passphrase, on the heap: BIP39 sets no length limit.
  static const char kSaltPrefix[] = "mnemonic";
  const size_t prefixLen = sizeof kSaltPrefix - 1;
  const size_t passLen = strlen(passphrase);
  // The limit keeps salt.size() within uint32_t for DoPBKDF2 and reuses code 578.
  if (passLen > UINT32_MAX - prefixLen) return TrailFail("ConvertMnemonic2Seed", 578);
  SecureBytes salt(prefixLen + passLen);
  memcpy(salt.data(), kSaltPrefix, prefixLen);
  if (passLen > 0) memcpy(salt.data() + prefixLen, passphrase, passLen);

  int32_t written = kBip39SeedLen;
  if (DoPBKDF2(kHashSha512, mnemonic, salt.data(), static_cast<uint32_t>(salt.size()), 2048,
               static_cast<uint32_t>(kBip39SeedLen), seed, &written) != 0)
    return TrailFail("ConvertMnemonic2Seed", 578);
  *seedLen = kBip39SeedLen;
  return 0;
}

// `word` becomes nonzero at the first non-blank byte and stays so: " \t" leaves 0 and returns
// false, while " a" returns true.
bool MnemonicHasWord(const char* mnemonic) {
  const size_t len = strlen(mnemonic);
  unsigned word = 0;
  for (size_t i = 0; i < len; ++i) {
    const unsigned c = static_cast<unsigned char>(mnemonic[i]);
    // 1 for a blank, by comparisons that compile to flags, not branches.
    const unsigned blank = static_cast<unsigned>(c == ' ') | static_cast<unsigned>(c == '\t') |
                           static_cast<unsigned>(c == '\r') | static_cast<unsigned>(c == '\n');
    word |= blank ^ 1u;
  }
  CtDeclassify(&word, sizeof word);  // refused or not: the call's result
  return word != 0;
}
