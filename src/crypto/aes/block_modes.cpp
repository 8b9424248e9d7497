// Modes of operation over a block operation: PKCS#7, CBC, CFB-128, OFB, CTR
// with a 128-bit counter, GCM and CCM.
#include "crypto/aes/block_modes.h"

#include <cstring>

#include "crypto/aes/ghash.h"
#include "crypto/ct_check.h"
#include "crypto/digest_util.h"
#include "platform/memory.h"

namespace {

// The largest block size accepted. The stack buffers `kept` and `ks` are sized by it, and
// BadBlockSize rejects anything larger, so those buffers never overrun.
constexpr uint32_t kMaxBlock = 16;

// Zero is rejected because the `len % blockSize` steps would divide by zero and the chunk loops
// would never advance.
bool BadBlockSize(uint32_t blockSize) { return blockSize == 0 || blockSize > kMaxBlock; }

void XorInto(unsigned char* dst, const unsigned char* src, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] ^= src[i];
}

// A GHASH computation that wipes its key powers and running value.
struct Ghash {
  // The raw GHASH state; GcmRun passes its address to the bulk GCM routine, which absorbs
  // ciphertext into it directly.
  NXVT_GHASH g;
  explicit Ghash(const unsigned char* h) { NXVT_GHash_Init(&g, h); }
  // Runs on every return path of the function that owns the object, so the key powers never
  // outlive the call.
  ~Ghash() { NXVT_GHash_Wipe(&g); }
  Ghash(const Ghash&) = delete;
  Ghash& operator=(const Ghash&) = delete;

  void Padded(const unsigned char* data, size_t len) { NXVT_GHash_Padded(&g, data, len); }
  // The closing GHASH block holds two 64-bit big-endian bit counts; for example 20 AAD bytes and
  // 33 text bytes give 160 and 264.
  void Lengths(uint64_t aadBytes, uint64_t textBytes) {
    unsigned char b[16];
    StoreBe64(b, aadBytes * 8);
    StoreBe64(b + 8, textBytes * 8);
    NXVT_GHash_Blocks(&g, b, 1);
  }
  // Copies the running value y, which is the hash of everything absorbed so far.
  void Out(unsigned char* result) const { memcpy(result, g.y, 16); }
  // Starts a new hash under the same key.
  void Restart() { memset(g.y, 0, sizeof g.y); }
};

// GCM in both directions: H and J0, the counter mode from inc32(J0) with the
// hash of AAD and ciphertext, and tag = E(J0) xor GHASH(AAD, C, lengths).
// One hash key serves J0 and the tag.
int32_t GcmRun(unsigned char* out, const unsigned char* in, uint32_t len, unsigned char* tag, const unsigned char* aad,
               uint32_t aadLen, const unsigned char* schedule, const unsigned char* iv, uint32_t ivLen,
               uint32_t blockSize, NXVT_BlockFn encrypt, bool decrypt) {
  // `tag` is always required; `out` and `in` are required only when there is text, and `aad` only
  // when aadLen is non-zero; failure returns -1 before anything is written.
  if (tag == nullptr || ((out == nullptr || in == nullptr) && len > 0) || (aad == nullptr && aadLen > 0)) return -1;
  // Only 16-byte blocks are accepted, and an empty IV is rejected.
  if (blockSize != 16 || schedule == nullptr || encrypt == nullptr || iv == nullptr || ivLen == 0) return -1;
  unsigned char h[16] = {0};
  // The hash key H is the encryption of the all-zero block.
  encrypt(h, schedule);
  Ghash g(h);
  // `h` is wiped as soon as the Ghash object holds what it derived from it.
  Wipe(h, sizeof h);
  unsigned char j0[16] = {0}, counter[16];
  ScopedWipe j0Wipe(j0), counterWipe(counter);
  // A 12-byte IV gives J0 = IV followed by the 32-bit counter value 1.
  if (ivLen == 12) {
    memcpy(j0, iv, 12);
    j0[15] = 1;
  } else {
    // Any other IV length gives J0 = GHASH(IV zero-padded, then a lengths block with zero AAD bits
    // and the IV's bit length).
    g.Padded(iv, ivLen);
    g.Lengths(0, ivLen);
    g.Out(j0);
    // Clears only the running value, so the AAD and ciphertext are hashed from zero under the same
    // key powers.
    g.Restart();
  }
  // The AAD is padded to a block boundary on its own, so the ciphertext starts a fresh block.
  if (aadLen > 0) g.Padded(aad, aadLen);
  if (len > 0) {
    in = UnOverlap(out, in, len);
    // The text's counter starts at inc32(J0); J0 itself is kept unchanged for encrypting the tag.
    memcpy(counter, j0, 16);
    NXVT_GCM_Inc32(counter, 16);
    const NXVT_BLOCK_BULK* bulk = NXVT_BlockBulk(encrypt);
    if (bulk != nullptr) {
      bulk->gcm(out, in, len, schedule, counter, &g.g, decrypt);
    } else {
      // When decrypting, the ciphertext is hashed before GCTR runs, because `in` may equal `out`
      // and would then hold plaintext afterwards.
      if (decrypt) g.Padded(in, len);
      NXVT_GCM_GCTR(out, counter, in, len, 16, schedule, encrypt);
      // When encrypting, the ciphertext exists only after GCTR, so it is hashed then.
      if (!decrypt) g.Padded(out, len);
    }
  }
  // The lengths block uses the byte counts given here, which Lengths converts to bits.
  g.Lengths(aadLen, len);
  unsigned char s[16];
  ScopedWipe sWipe(s);
  g.Out(s);
  // tag = GCTR(J0, S), a single full block; it is written in both directions, and no comparison
  // happens here.
  NXVT_GCM_GCTR(tag, j0, s, 16, 16, schedule, encrypt);
  return 0;
}

// Accepts even tag lengths from 4 to 16 and nonces of 7 to 13 bytes, so q = 15 - nonceLen ranges
// from 2 to 8.
bool CcmParamsOk(uint32_t tagLen, uint32_t nonceLen, uint32_t payloadLen, uint32_t blockSize) {
  if (blockSize != 16) return false;
  if ((tagLen & 1) != 0 || tagLen < 4 || tagLen > 16) return false;
  if (nonceLen < 7 || nonceLen > 13) return false;
  const uint32_t q = 15 - nonceLen;
  // The length field holds the payload length in q bytes.
  if (q < 4 && payloadLen >= (1u << (8 * q))) return false;
  return true;
}

// The CBC-MAC chain of CCM. Its input is held back in runs of whole blocks
// (a short message is then one call into the portable code, which sets up
// its round keys once per call); wiped when done.
class CcmChain {
 public:
  // The bulk routines are looked up once here and reused by every Flush.
  CcmChain(const unsigned char* schedule, NXVT_BlockFn encrypt)
      : schedule_(schedule), encrypt_(encrypt), bulk_(NXVT_BlockBulk(encrypt)) {}
  ~CcmChain() {
    Wipe(y, sizeof y);
    // Wipes up to the high-water mark `used_` rather than `count_`, because Flush and Clear reset
    // `count_` while the bytes stay in `held_`.
    Wipe(held_, 16 * used_);
  }
  CcmChain(const CcmChain&) = delete;
  CcmChain& operator=(const CcmChain&) = delete;

  // The bytes, then zeros to the end of their last block.
  void Absorb(const unsigned char* data, size_t len) {
    while (len > 0) {
      // Flushing when the buffer is full guarantees `room` is non-zero, so each pass of the loop
      // consumes bytes.
      if (count_ == kRun) Flush();
      const size_t room = 16 * (kRun - count_);
      // Every chunk but the last is exactly `room`, a multiple of 16, so zero padding falls only
      // at the end of this call's data; 20 bytes become 2 blocks with 12 zeros.
      const size_t n = len < room ? len : room;
      const size_t blocks = (n + 15) / 16;
      unsigned char* dst = held_ + 16 * count_;
      memcpy(dst, data, n);
      memset(dst + n, 0, 16 * blocks - n);
      count_ += blocks;
      // Tracks the most blocks ever held, for the destructor's wipe.
      used_ = count_ > used_ ? count_ : used_;
      data += n;
      len -= n;
    }
  }
  // Runs what is held back: y is then the chaining value.
  void Flush() {
    if (bulk_ != nullptr) {
      // The bulk CBC encryption runs in place on `held_` with `y` as its chaining value, so `y`
      // ends as the last ciphertext block, which is the CBC-MAC value.
      if (count_ > 0) bulk_->cbcEncrypt(held_, held_, count_, schedule_, y);
    } else {
      // The portable chain computes y = E(y xor block) for each held block in order.
      for (size_t i = 0; i < count_; ++i) {
        XorInto(y, held_ + 16 * i, 16);
        encrypt_(y, schedule_);
      }
    }
    // The blocks are dropped but not wiped here; the destructor clears them.
    count_ = 0;
  }

  // The blocks held back, for a caller that runs them itself (and then Clears).
  const unsigned char* Held() const { return held_; }
  // Blocks absorbed since the last Flush or Clear.
  size_t HeldCount() const { return count_; }
  // Discards the held blocks without running them; used once a bulk routine has taken them itself.
  void Clear() { count_ = 0; }

  // The MAC chaining value, starting at zero as CBC-MAC requires; CcmRun reads it for the tag and
  // hands it to the bulk CCM routine.
  unsigned char y[16] = {0};

 private:
  // Holds 32 blocks, that is 512 bytes, before a flush.
  static constexpr size_t kRun = 32;
  const unsigned char* schedule_;
  NXVT_BlockFn encrypt_;
  const NXVT_BLOCK_BULK* bulk_;
  unsigned char held_[16 * kRun];
  size_t count_ = 0, used_ = 0;
};

// B0 into head[0..15] and the encoded AAD length after it; returns the
// length of that encoding (0 without AAD, 2 or 6).
size_t CcmHead(unsigned char* head, const unsigned char* nonce, uint32_t nonceLen, uint32_t aadLen, uint32_t payloadLen,
               uint32_t tagLen) {
  const uint32_t q = 15 - nonceLen;
  memset(head, 0, 16);
  // The flags byte holds Adata in bit 6, (t-2)/2 in bits 3-5 and q-1 in bits 0-2; tagLen 16,
  // nonceLen 12 with AAD gives 0x40 | 0x38 | 0x02 = 0x7A.
  head[0] = static_cast<unsigned char>((aadLen != 0 ? 0x40 : 0) | (((tagLen - 2) / 2) << 3) | (q - 1));
  memcpy(head + 1, nonce, nonceLen);
  // The payload length goes big-endian into the last q bytes; only 4 bytes can be non-zero for a
  // 32-bit length, and the rest stay zero from the memset.
  for (uint32_t k = 0; k < q && k < 4; ++k) head[15 - k] = static_cast<unsigned char>(payloadLen >> (8 * k));
  // Without AAD nothing is written past the first block.
  if (aadLen == 0) return 0;
  unsigned char* a = head + 16;
  // Lengths below 0xFF00 take two bytes; larger ones take 0xFF 0xFE and four big-endian bytes, so
  // 0x10000 is encoded as FF FE 00 01 00 00.
  if (aadLen < 0xFF00) {
    a[0] = static_cast<unsigned char>(aadLen >> 8);
    a[1] = static_cast<unsigned char>(aadLen);
    return 2;
  }
  a[0] = 0xFF;
  a[1] = 0xFE;
  for (int k = 0; k < 4; ++k) a[2 + k] = static_cast<unsigned char>(aadLen >> (24 - 8 * k));
  return 6;
}

// Ctr_1, the first counter block of the payload.
void CcmFirstCounter(unsigned char* counter, const unsigned char* nonce, uint32_t nonceLen) {
  // With totalLen 16 only block 0 is formatted: flags q-1, the nonce, and a zero counter field.
  NXVT_CCM_FormatCounter(counter, 16, nonce, nonceLen, 16, 15 - nonceLen);
  // Setting the low byte to 1 turns Ctr_0 into Ctr_1.
  counter[15] = 1;
}

// The counter mode from Ctr_1 over the payload and S_0 = E(Ctr_0), which
// `s0` holds on entry (Ctr_0) and on return (S_0). S_0 and the first payload
// blocks go through one call: one batch of the portable code.
void CcmCounterMode(unsigned char* out, const unsigned char* in, uint32_t len, unsigned char* s0,
                    const unsigned char* schedule, NXVT_BlockFn encrypt) {
  // Room for the Ctr_0 block plus up to 112 payload bytes in one batch.
  unsigned char first[128], counter[16];
  ScopedWipe firstWipe(first), counterWipe(counter);
  // Because 112 is a multiple of 16, the first batch ends on a block boundary, so `counter`
  // continues exactly at the next block for the remainder.
  const uint32_t n = len < sizeof first - 16 ? len : sizeof first - 16;
  // A zero block encrypted under Ctr_0 yields S_0 itself.
  memset(first, 0, 16);
  if (n > 0) memcpy(first + 16, in, n);
  memcpy(counter, s0, 16);
  // For example, len 40 gives n 40 and a 56-byte GCTR over Ctr_0 to Ctr_3, leaving `counter` at
  // Ctr_4.
  NXVT_GCM_GCTR(first, counter, first, 16 + n, 16, schedule, encrypt);
  memcpy(s0, first, 16);
  if (n > 0) memcpy(out, first + 16, n);
  // Longer payloads continue from Ctr_8 with the same counter, so the keystream is the same as in
  // one pass.
  if (len > n) NXVT_GCM_GCTR(out + n, counter, in + n, len - n, 16, schedule, encrypt);
}

// CCM over one payload from `in` to `out` (the same buffer or apart): the
// CBC-MAC of B0, the AAD and the plaintext, the counter mode from Ctr_1, and
// the full tag S_0 xor the MAC. The formatted input is never built whole.
void CcmRun(unsigned char* out, const unsigned char* in, uint32_t len, unsigned char* tag, const unsigned char* nonce,
            uint32_t nonceLen, const unsigned char* aad, uint32_t aadLen, uint32_t tagLen,
            const unsigned char* schedule, NXVT_BlockFn encrypt, bool decrypt) {
  CcmChain chain(schedule, encrypt);
  // B0, then the AAD's length and as much of the AAD as fills the block.
  unsigned char head[32];
  ScopedWipe headWipe(head);
  const size_t lenBytes = CcmHead(head, nonce, nonceLen, aadLen, len, tagLen);
  // The AAD bytes that complete the second block; aadLen 30 with a 2-byte length gives 14, so the
  // rest starts on a block boundary.
  const size_t first = aadLen < 16 - lenBytes ? aadLen : 16 - lenBytes;
  if (aadLen > 0) memcpy(head + 16 + lenBytes, aad, first);
  // The absorbed head is padded by Absorb; for example 16 + 2 + 5 bytes becomes two blocks.
  chain.Absorb(head, aadLen > 0 ? 16 + lenBytes + first : 16);
  if (aadLen > first) chain.Absorb(aad + first, aadLen - first);

  unsigned char counter[16], s0[16];
  ScopedWipe counterWipe(counter), s0Wipe(s0);
  CcmFirstCounter(counter, nonce, nonceLen);
  // Ctr_0 differs from Ctr_1 only in the low byte, which is zeroed here.
  memcpy(s0, counter, 16);
  s0[15] = 0;
  const NXVT_BLOCK_BULK* bulk = NXVT_BlockBulk(encrypt);
  // The bulk routine is given the held blocks and `y` to run the payload's counter mode and MAC; a
  // false return falls back to the portable path below.
  if (len > 0 && bulk != nullptr &&
      bulk->ccm(out, in, len, schedule, counter, chain.y, chain.Held(), chain.HeldCount(), decrypt)) {
    // The held blocks were consumed by the bulk routine and must not be chained again.
    chain.Clear();
    // S_0 is computed separately here, since the bulk call did not produce it.
    encrypt(s0, schedule);
  } else {
    // The MAC takes the plaintext: before encryption, after decryption.
    if (!decrypt) chain.Absorb(in, len);
    CcmCounterMode(out, in, len, s0, schedule, encrypt);
    if (decrypt) chain.Absorb(out, len);
    // Runs any blocks still held, so `y` is the final MAC.
    chain.Flush();
  }
  // The full 16-byte tag; callers keep only tagLen bytes of it.
  for (int j = 0; j < 16; ++j) tag[j] = chain.y[j] ^ s0[j];
}

bool CcmCallOk(const unsigned char* out, const unsigned char* in, uint32_t payloadLen, uint32_t tagLen,
               const unsigned char* nonce, uint32_t nonceLen, const unsigned char* aad, uint32_t aadLen,
               const unsigned char* schedule, uint32_t blockSize, NXVT_BlockFn encrypt) {
  // Unlike GCM, `out` and `in` must be non-null even for an empty payload.
  return CcmParamsOk(tagLen, nonceLen, payloadLen, blockSize) && out != nullptr && in != nullptr && nonce != nullptr &&
         schedule != nullptr && encrypt != nullptr && (aad != nullptr || aadLen == 0);
}

}  // namespace

bool PartlyOverlapping(const unsigned char* a, const unsigned char* b, size_t n) {
  // Equal pointers are not counted as overlapping, since every mode here works in place; a=p,
  // b=p+8, n=16 counts as overlapping because 8 < 16.
  const uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x != y && (x < y ? y - x : x - y) < n;
}

const unsigned char* UnOverlap(unsigned char* out, const unsigned char* in, size_t n) {
  if (!PartlyOverlapping(out, in, n)) return in;
  // Moving the input onto `out` first turns a partial overlap into an in-place run.
  memmove(out, in, n);
  return out;
}

uint32_t NXVT_PKCS7_Pad(unsigned char* out, const unsigned char* in, uint32_t len, uint32_t blockSize) {
  // A bad block size returns len with nothing padded.
  if (BadBlockSize(blockSize)) return len;
  // The pad value runs from 1 to blockSize; len 16 with block 16 adds a full block of sixteen 0x10
  // bytes and returns 32.
  const uint32_t pad = blockSize - (len % blockSize);
  if (out != in && len > 0) memmove(out, in, len);
  // `out` must have room for len + pad bytes.
  memset(out + len, static_cast<int>(pad), pad);
  return len + pad;
}

int32_t NXVT_CBC_Encrypt(unsigned char* data, uint32_t len, const unsigned char* schedule, unsigned char* iv,
                         uint32_t blockSize, NXVT_BlockFn encrypt) {
  if (BadBlockSize(blockSize)) return -1;
  const NXVT_BLOCK_BULK* bulk = NXVT_BlockBulk(encrypt);
  // The bulk path handles whole blocks only; the trailing len % 16 bytes stay plaintext and their
  // count is returned.
  if (bulk != nullptr && blockSize == 16) {
    // The caller's IV stays as it was; the chain runs on a copy.
    unsigned char chainCopy[16];
    memcpy(chainCopy, iv, 16);
    bulk->cbcEncrypt(data, data, len / 16, schedule, chainCopy);
    return static_cast<int32_t>(len % 16);
  }
  // `chain` points at the IV and then at each previous ciphertext block, so the caller's IV is
  // left unchanged on this path as well.
  const unsigned char* chain = iv;
  uint32_t i = 0;
  // Written as a subtraction so that `i + blockSize` cannot wrap.
  for (; len - i >= blockSize; i += blockSize) {
    XorInto(data + i, chain, blockSize);
    encrypt(data + i, schedule);
    chain = data + i;
  }
  return static_cast<int32_t>(len - i);
}

int32_t NXVT_CBC_Decrypt(unsigned char* out, const unsigned char* in, uint32_t len, const unsigned char* schedule,
                         unsigned char* iv, uint32_t blockSize, NXVT_BlockFn decrypt) {
  if (BadBlockSize(blockSize)) return -1;
  const NXVT_BLOCK_BULK* bulk = NXVT_BlockBulk(decrypt);
  // The whole blocks only, on every path; bytes after them stay where they are.
  const uint32_t whole = len - len % blockSize;
  if (bulk != nullptr && blockSize == 16) {
    // Straight from the input, without a copy into the output first.
    bulk->cbcDecrypt(out, UnOverlap(out, in, whole), whole / 16, schedule, iv);
    return static_cast<int32_t>(len - whole);
  }
  // The whole blocks are moved to `out` first and then decrypted there in place.
  if (out != in && whole > 0) memmove(out, in, whole);
  unsigned char* const data = out;
  unsigned char kept[kMaxBlock];
  uint32_t i = 0;
  for (; len - i >= blockSize; i += blockSize) {
    // The ciphertext block is saved before decryption overwrites it, because it becomes the next
    // IV.
    memcpy(kept, data + i, blockSize);
    decrypt(data + i, schedule);
    XorInto(data + i, iv, blockSize);
    // The IV ends as the last ciphertext block, ready to continue the chain.
    memcpy(iv, kept, blockSize);
  }
  return static_cast<int32_t>(len - i);
}

int32_t NXVT_CFB_Encrypt(unsigned char* data, uint32_t len, const unsigned char* schedule, unsigned char* iv,
                         uint32_t blockSize, NXVT_BlockFn encrypt) {
  if (BadBlockSize(blockSize)) return -1;
  for (uint32_t i = 0, n = 0; i < len; i += n) {
    // The last chunk may be short; its keystream bytes beyond n are unused.
    n = len - i < blockSize ? len - i : blockSize;
    encrypt(iv, schedule);
    XorInto(data + i, iv, n);
    // After a short final chunk, only n bytes of the IV become ciphertext, and the rest keep the
    // keystream.
    memcpy(iv, data + i, n);
  }
  return 0;
}

int32_t NXVT_CFB_Decrypt(unsigned char* data, uint32_t len, const unsigned char* schedule, unsigned char* iv,
                         uint32_t blockSize, NXVT_BlockFn encrypt) {
  if (BadBlockSize(blockSize)) return -1;
  unsigned char kept[kMaxBlock];
  for (uint32_t i = 0, n = 0; i < len; i += n) {
    n = len - i < blockSize ? len - i : blockSize;
    // The ciphertext is saved before the XOR turns it into plaintext in place.
    memcpy(kept, data + i, n);
    encrypt(iv, schedule);
    XorInto(data + i, iv, n);
    memcpy(iv, kept, n);
  }
  return 0;
}

// The same call encrypts and decrypts; the IV ends as the last keystream block.
int32_t NXVT_OFB_Crypt(unsigned char* data, uint32_t len, const unsigned char* schedule, unsigned char* iv,
                       uint32_t blockSize, NXVT_BlockFn encrypt) {
  if (BadBlockSize(blockSize)) return -1;
  for (uint32_t i = 0, n = 0; i < len; i += n) {
    n = len - i < blockSize ? len - i : blockSize;
    encrypt(iv, schedule);
    XorInto(data + i, iv, n);
  }
  return 0;
}

int32_t NXVT_CTR_Crypt(unsigned char* data, uint32_t len, const unsigned char* schedule, unsigned char* counter,
                       uint32_t blockSize, NXVT_BlockFn encrypt) {
  return NXVT_CTR_CryptTo(data, data, len, schedule, counter, blockSize, encrypt);
}

int32_t NXVT_CTR_CryptTo(unsigned char* out, const unsigned char* in, uint32_t len, const unsigned char* schedule,
                         unsigned char* counter, uint32_t blockSize, NXVT_BlockFn encrypt) {
  if (BadBlockSize(blockSize)) return -1;
  const NXVT_BLOCK_BULK* bulk = NXVT_BlockBulk(encrypt);
  // The bulk path is given a 16-byte counter width, unlike GCTR's 4.
  if (bulk != nullptr && blockSize == 16) {
    in = UnOverlap(out, in, len);
    bulk->ctr(out, in, len, schedule, counter, 16);
    return 0;
  }
  // The input is copied to `out` first and then XORed there in place.
  if (out != in && len > 0) memmove(out, in, len);
  unsigned char ks[kMaxBlock];
  for (uint32_t i = 0, n = 0; i < len; i += n) {
    n = len - i < blockSize ? len - i : blockSize;
    memcpy(ks, counter, blockSize);
    encrypt(ks, schedule);
    XorInto(out + i, ks, n);
    // The whole block is one big-endian counter; a carry runs to the front.
    for (uint32_t b = blockSize; b-- > 0;) {
      // For example, ...00 FF FF becomes ...01 00 00, and all FF wraps to all zero.
      if (++counter[b] != 0) break;
    }
  }
  // The last keystream block is wiped from the stack.
  Wipe(ks, sizeof ks);
  return 0;
}

void NXVT_GCM_GHash(unsigned char* result, const unsigned char* data, size_t len, const unsigned char* h,
                    uint32_t blockSize) {
  // With any other block size, `result` is not written.
  if (blockSize != 16) return;
  Ghash g(h);
  // Only whole blocks are hashed, so trailing bytes are ignored.
  NXVT_GHash_Blocks(&g.g, data, len / 16);
  g.Out(result);
}

void NXVT_GCM_Inc32(unsigned char* counter, uint32_t blockSize) {
  if (blockSize < 4) return;
  unsigned char* c = counter + blockSize - 4;
  // The low 32 bits are incremented mod 2^32; ...FF FF FF FF becomes ...00 00 00 00, and the bytes
  // before them do not change.
  uint32_t v = (uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | uint32_t(c[3])) + 1;
  for (int i = 3; i >= 0; --i) {
    c[i] = static_cast<unsigned char>(v);
    v >>= 8;
  }
}

void NXVT_GCM_GCTR(unsigned char* out, unsigned char* counter, const unsigned char* in, uint32_t len,
                   uint32_t blockSize, const unsigned char* schedule, NXVT_BlockFn encrypt) {
  if (blockSize != 16) return;
  const NXVT_BLOCK_BULK* bulk = NXVT_BlockBulk(encrypt);
  if (bulk != nullptr) {
    in = UnOverlap(out, in, len);
    // A counter width of 4 makes the bulk path increment like inc32.
    bulk->ctr(out, in, len, schedule, counter, 4);
    return;
  }
  unsigned char ks[16];
  for (uint32_t i = 0, n = 0; i < len; i += n) {
    n = len - i < 16 ? len - i : 16;
    memcpy(ks, counter, 16);
    encrypt(ks, schedule);
    // Each byte is read before it is written, so `in` may equal `out`.
    for (uint32_t b = 0; b < n; ++b) out[i + b] = in[i + b] ^ ks[b];
    // The counter also advances after a short last block, leaving it at the next unused value.
    NXVT_GCM_Inc32(counter, 16);
  }
  Wipe(ks, sizeof ks);
}

int32_t NXVT_GCM_Encrypt(unsigned char* data, uint32_t len, unsigned char* tag, const unsigned char* aad,
                         uint32_t aadLen, const unsigned char* schedule, const unsigned char* iv, uint32_t ivLen,
                         uint32_t blockSize, NXVT_BlockFn encrypt) {
  // In place; `tag` receives the computed tag.
  return GcmRun(data, data, len, tag, aad, aadLen, schedule, iv, ivLen, blockSize, encrypt, false);
}

int32_t NXVT_GCM_Decrypt(unsigned char* data, uint32_t len, unsigned char* tag, const unsigned char* aad,
                         uint32_t aadLen, const unsigned char* schedule, const unsigned char* iv, uint32_t ivLen,
                         uint32_t blockSize, NXVT_BlockFn encrypt) {
  // `tag` is overwritten with the computed tag, and no comparison is made.
  return GcmRun(data, data, len, tag, aad, aadLen, schedule, iv, ivLen, blockSize, encrypt, true);
}

int32_t NXVT_GCM_EncryptTo(unsigned char* out, const unsigned char* in, uint32_t len, unsigned char* tag,
                           const unsigned char* aad, uint32_t aadLen, const unsigned char* schedule,
                           const unsigned char* iv, uint32_t ivLen, uint32_t blockSize, NXVT_BlockFn encrypt) {
  return GcmRun(out, in, len, tag, aad, aadLen, schedule, iv, ivLen, blockSize, encrypt, false);
}

int32_t NXVT_GCM_DecryptTo(unsigned char* out, const unsigned char* in, uint32_t len, unsigned char* tag,
                           const unsigned char* aad, uint32_t aadLen, const unsigned char* schedule,
                           const unsigned char* iv, uint32_t ivLen, uint32_t blockSize, NXVT_BlockFn encrypt) {
  return GcmRun(out, in, len, tag, aad, aadLen, schedule, iv, ivLen, blockSize, encrypt, true);
}

size_t NXVT_CCM_FormattedLength(uint32_t aadLen, uint32_t payloadLen) {
  size_t total = 16;
  if (aadLen > 0) {
    // The length prefix joins the AAD before padding: aadLen 20 gives 2 + 20, padded to 32.
    const size_t head = aadLen < 0xFF00 ? 2 : 6;
    total += (head + aadLen + 15) / 16 * 16;
  }
  // For example, aadLen 20 and payload 10 give 16 + 32 + 16 = 64.
  total += (static_cast<size_t>(payloadLen) + 15) / 16 * 16;
  return total;
}

void NXVT_CCM_FormatHeader(unsigned char* out, size_t* outLen, const unsigned char* nonce, uint32_t nonceLen,
                           const unsigned char* aad, uint32_t aadLen, const unsigned char* payload, uint32_t payloadLen,
                           uint32_t tagLen) {
  const size_t total = NXVT_CCM_FormattedLength(aadLen, payloadLen);
  // `out` must hold FormattedLength bytes; the memset supplies all the zero padding.
  memset(out, 0, total);
  size_t pos = 16 + CcmHead(out, nonce, nonceLen, aadLen, payloadLen, tagLen);
  if (aadLen > 0) {
    memcpy(out + pos, aad, aadLen);
    // The payload starts at the next block boundary after the AAD.
    pos = (pos + aadLen + 15) / 16 * 16;
  }
  if (payloadLen > 0) memcpy(out + pos, payload, payloadLen);
  *outLen = total;
}

void NXVT_CCM_FormatCounter(unsigned char* out, size_t totalLen, const unsigned char* nonce, uint32_t nonceLen,
                            uint32_t blockSize, uint32_t q) {
  if (blockSize != 16) return;
  // Block i carries counter value i, so block 0 is Ctr_0; up to 8 counter bytes are written.
  for (size_t i = 0; 16 * i < totalLen; ++i) {
    unsigned char* c = out + 16 * i;
    memset(c, 0, 16);
    c[0] = static_cast<unsigned char>(q - 1);
    memcpy(c + 1, nonce, nonceLen);
    for (uint32_t k = 0; k < q && k < 8; ++k)
      c[15 - k] = static_cast<unsigned char>(static_cast<uint64_t>(i) >> (8 * k));
  }
}

int32_t NXVT_CCM_Encrypt(unsigned char* data, uint32_t payloadLen, uint32_t tagLen, const unsigned char* nonce,
                         uint32_t nonceLen, const unsigned char* aad, uint32_t aadLen, const unsigned char* schedule,
                         uint32_t blockSize, NXVT_BlockFn encrypt) {
  // The tag is appended after the payload, so `data` needs payloadLen + tagLen bytes.
  return NXVT_CCM_EncryptTo(data, data, payloadLen, tagLen, nonce, nonceLen, aad, aadLen, schedule, blockSize, encrypt);
}

int32_t NXVT_CCM_Decrypt(unsigned char* data, uint32_t inLen, uint32_t tagLen, const unsigned char* nonce,
                         uint32_t nonceLen, const unsigned char* aad, uint32_t aadLen, const unsigned char* schedule,
                         uint32_t blockSize, NXVT_BlockFn encrypt) {
  // inLen counts the trailing tag.
  return NXVT_CCM_DecryptTo(data, data, inLen, tagLen, nonce, nonceLen, aad, aadLen, schedule, blockSize, encrypt);
}

int32_t NXVT_CCM_EncryptTo(unsigned char* out, const unsigned char* in, uint32_t payloadLen, uint32_t tagLen,
                           const unsigned char* nonce, uint32_t nonceLen, const unsigned char* aad, uint32_t aadLen,
                           const unsigned char* schedule, uint32_t blockSize, NXVT_BlockFn encrypt) {
  if (!CcmCallOk(out, in, payloadLen, tagLen, nonce, nonceLen, aad, aadLen, schedule, blockSize, encrypt)) return -1;
  in = UnOverlap(out, in, payloadLen);
  unsigned char tag[16];
  ScopedWipe tagWipe(tag);
  CcmRun(out, in, payloadLen, tag, nonce, nonceLen, aad, aadLen, tagLen, schedule, encrypt, false);
  // The tag is truncated to tagLen and written after the ciphertext.
  memcpy(out + payloadLen, tag, tagLen);
  return 0;
}

int32_t NXVT_CCM_DecryptTo(unsigned char* out, const unsigned char* in, uint32_t inLen, uint32_t tagLen,
                           const unsigned char* nonce, uint32_t nonceLen, const unsigned char* aad, uint32_t aadLen,
                           const unsigned char* schedule, uint32_t blockSize, NXVT_BlockFn encrypt) {
  // Checked before the subtraction, so payloadLen cannot wrap.
  if (inLen < tagLen) return -1;
  const uint32_t payloadLen = inLen - tagLen;
  if (!CcmCallOk(out, in, payloadLen, tagLen, nonce, nonceLen, aad, aadLen, schedule, blockSize, encrypt)) return -1;
  in = UnOverlap(out, in, inLen);
  unsigned char received[16], computed[16];
  ScopedWipe receivedWipe(received), computedWipe(computed);
  memcpy(received, in + payloadLen, tagLen);
  // The tag is carried into `out`, so `out` holds payload followed by tag, like the input.
  if (out != in) memcpy(out + payloadLen, received, tagLen);
  CcmRun(out, in, payloadLen, computed, nonce, nonceLen, aad, aadLen, tagLen, schedule, encrypt, true);
  // The comparison takes the same time wherever the first differing byte is.
  if (!ConstantTimeEqual(computed, received, tagLen)) {
    // Not authentic: the counter mode once more turns the plaintext back
    // into the ciphertext, so the caller's buffer ends as it began.
    unsigned char counter[16];
    CcmFirstCounter(counter, nonce, nonceLen);
    // Counter mode from Ctr_1 is its own inverse, so this restores the ciphertext.
    NXVT_GCM_GCTR(out, counter, out, payloadLen, 16, schedule, encrypt);
    Wipe(counter, sizeof counter);
    return -1;
  }
  return 0;
}
