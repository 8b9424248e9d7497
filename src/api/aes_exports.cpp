// The AES exports: argument checks, size queries and capacities in front of
// the AES front ends.
#include <climits>
#include <cstdint>

#include "api/frame.h"
#include "crypto/aes/cipher.h"
#include "tolvaris/bcm_aes.h"

namespace {

// Result codes for one plain AES export: each argument check reports under its own code, and
// `call` reports a failure of the AES front end. `encrypt` picks both the front end and the output
// size.
struct PlainExportCodes {
  const char* name;
  int null, keyLen, padding, mode, iv, capacity, call;
  const char* callMsg;
  bool encrypt;
};
// Both tables run through PlainExport; only `encrypt` changes the sizing, so a length reported for
// encryption can exceed the decryption input.
constexpr PlainExportCodes kEnc = {"BCMGenAESEncrypt",           664, 670, 682, 676, 688, 701, 707,
                                   "bc-module AESEncrypt error", true};
constexpr PlainExportCodes kDec = {"BCMGenAESDecrypt",           731,  737, 749, 743, 755, 768, 774,
                                   "bc-module AESDecrypt error", false};

// The authenticated exports have no padding or IV code: IV and tag length are checked together and
// reported under `params`.
struct AuthExportCodes {
  const char* name;
  int null, keyLen, mode, params, capacity, call;
  const char* callMsg;
  bool encrypt;
};
constexpr AuthExportCodes kEncAuth = {
    "BCMGenAESEncryptAuth", 799, 805, 811, 818, 831, 839, "bc-vantrel AESEncryptAuth error", true};
constexpr AuthExportCodes kDecAuth = {
    "BCMGenAESDecryptAuth", 863, 869, 875, 882, 895, 903, "bc-vantrel AESDecryptAuth error", false};

// Only 16- or 32-byte keys pass; a 24-byte key is refused.
bool KeyLenOk(uint32_t keyLen) { return keyLen == 16 || keyLen == 32; }

// Size query and capacity step shared by the four exports. Returns -1 to go
// on with the work, otherwise the export's result.
int SizeStep(ExportFrame& f, int capacityCode, int64_t needed, const unsigned char* out, int* outLen) {
  // The message reports 0 as the offered size for a size query, since no capacity was offered
  // then.
  if (needed > INT32_MAX) {
    // An output this long cannot be described by the length argument.
    return f.Fail(capacityCode, "buffer size[%d] is lower than [%d]", out == nullptr ? 0 : *outLen, INT32_MAX);
  }
  // A null output is a size query: the needed length goes to `*outLen` and the cipher does not
  // run.
  if (out == nullptr) {
    *outLen = static_cast<int>(needed);
    return 0;
  }
  // A nonzero result from CheckCapacity ends the export with that result.
  if (int rc = f.CheckCapacity(capacityCode, *outLen, needed)) return rc;
  return -1;
}

int PlainExport(const PlainExportCodes& c, const unsigned char* in, uint32_t inLen, const unsigned char* key,
                uint32_t keyLen, const unsigned char* iv, int ivLen, uint32_t mode, uint32_t padding,
                unsigned char* out, int* outLen) {
  // The checks run in order, so the first failing one decides the code reported.
  return RunExport(c.name, c.call, [&](ExportFrame& f) {
    // `iv` is not checked here because ECB may pass none.
    if (in == nullptr || key == nullptr || outLen == nullptr) return f.NullParam(c.null);
    if (!KeyLenOk(keyLen))
      return f.Fail(c.keyLen, "param is invalid [key length is invalid[%d]", static_cast<int>(keyLen));
    // Padding is checked only for ECB and CBC; the other modes pass it on unchecked.
    if ((mode == kAesModeEcb || mode == kAesModeCbc) && padding > kAesPkcs7Padding)
      return f.Fail(c.padding, "param is invalid [pad is invalid[%d]", static_cast<int>(padding));
    if (mode != kAesModeEcb && mode != kAesModeCbc && mode != kAesModeCfb && mode != kAesModeOfb && mode != kAesModeCtr)
      return f.Fail(c.mode, "param is invalid [not support mode[%d]", static_cast<int>(mode));
    // Every mode except ECB needs a non-null IV of at least 16 bytes.
    if (mode != kAesModeEcb && (iv == nullptr || ivLen < 16))
      return f.Fail(c.iv, "param is invalid [iv is invalid[%d]", ivLen);
    // Encryption rounds to the key length and adds one unit: enough for the
    // PKCS#7 output of either key size, and a bound for the unpadded modes.
    const int64_t needed = c.encrypt ? int64_t{inLen} - inLen % keyLen + keyLen : int64_t{inLen};
    // Example for encryption: inLen 20, keyLen 16 gives 20 - 4 + 16 = 32; inLen 32 gives 48, one
    // extra unit for the full PKCS#7 block.
    if (int rc = SizeStep(f, c.capacity, needed, out, outLen); rc >= 0) return rc;
    // `written` enters as the capacity and comes back as the length written; `*outLen` changes
    // only when the front end succeeds.
    uint32_t written = static_cast<uint32_t>(needed);
    const int rc = c.encrypt ? AESEncrypt(in, inLen, key, keyLen, iv, ivLen, mode, padding, out, &written)
                             : AESDecrypt(in, inLen, key, keyLen, iv, ivLen, mode, padding, out, &written);
    if (rc != 0) return f.Fail(c.call, "%s", c.callMsg);
    *outLen = static_cast<int>(written);
    return 0;
  });
}

// GCM takes an IV of at least 16 bytes here (the front end wants exactly 16);
// CCM takes the 7..13-byte nonce. Tags: 4..16 bytes, even for CCM.
bool AuthParamsOk(uint32_t mode, int ivLen, int tagLen) {
  // The tag bounds apply to both modes and are checked first.
  if (tagLen < static_cast<int>(kAesMinTagLen) || tagLen > static_cast<int>(kAesMaxTagLen)) return false;
  // For CCM, a tag of 5 bytes is refused even though it lies within the bounds, because it is odd.
  if (mode == kAesModeCcm)
    return ivLen >= static_cast<int>(kCcmMinNonceLen) && ivLen <= static_cast<int>(kCcmMaxNonceLen) && tagLen % 2 == 0;
  // Any mode other than CCM reaching here is GCM; only a lower bound on the IV is checked.
  return ivLen >= static_cast<int>(kGcmIvLen);
}

int AuthExport(const AuthExportCodes& c, const unsigned char* in, uint32_t inLen, const unsigned char* key,
               uint32_t keyLen, const unsigned char* iv, int ivLen, uint32_t mode, const unsigned char* aad,
               uint32_t aadLen, int tagLen, unsigned char* out, int* outLen) {
  return RunExport(c.name, c.call, [&](ExportFrame& f) {
    // Unlike the plain exports, the IV and the AAD must be non-null; the AAD must be non-null even
    // when `aadLen` is 0.
    if (in == nullptr || key == nullptr || iv == nullptr || aad == nullptr || outLen == nullptr)
      return f.NullParam(c.null);
    if (!KeyLenOk(keyLen))
      return f.Fail(c.keyLen, "param is invalid [key length is invalid[%d]", static_cast<int>(keyLen));
    if (mode != kAesModeGcm && mode != kAesModeCcm)
      return f.Fail(c.mode, "param is invalid [not support mode[%d]", static_cast<int>(mode));
    if (!AuthParamsOk(mode, ivLen, tagLen))
      return f.Fail(c.params, "param is invalid [IVLen[%d must 16Byte] TagLen[%d must smaller than %d]", ivLen, tagLen,
                    static_cast<int>(kAesMaxTagLen));
    // Encryption writes the ciphertext and the tag; decryption works on a
    // copy of ciphertext and tag in the output buffer.
    const int64_t needed = c.encrypt ? int64_t{inLen} + tagLen : int64_t{inLen};
    // Example: encrypting 64 bytes with a 16-byte tag needs 80 bytes; decrypting 80 bytes needs
    // 80.
    if (int rc = SizeStep(f, c.capacity, needed, out, outLen); rc >= 0) return rc;
    uint32_t written = static_cast<uint32_t>(needed);
    const int rc = c.encrypt
                       ? AESEncryptAuth(in, inLen, key, keyLen, iv, ivLen, mode, aad, aadLen, tagLen, out, &written)
                       : AESDecryptAuth(in, inLen, key, keyLen, iv, ivLen, mode, aad, aadLen, tagLen, out, &written);
    // On failure `*outLen` keeps the capacity the caller offered.
    if (rc != 0) return f.Fail(c.call, "%s", c.callMsg);
    *outLen = static_cast<int>(written);
    return 0;
  });
}

}  // namespace

// Hands its arguments to PlainExport with the encryption codes.
int BCMGenAESEncrypt(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                     const unsigned char* iv, int ivLen, uint32_t mode, uint32_t padding, unsigned char* out,
                     int* outLen) {
  return PlainExport(kEnc, in, inLen, key, keyLen, iv, ivLen, mode, padding, out, outLen);
}

// Same as encryption, except that the needed size equals `inLen`.
int BCMGenAESDecrypt(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                     const unsigned char* iv, int ivLen, uint32_t mode, uint32_t padding, unsigned char* out,
                     int* outLen) {
  return PlainExport(kDec, in, inLen, key, keyLen, iv, ivLen, mode, padding, out, outLen);
}

// Hands its arguments to AuthExport with the encryption codes.
int BCMGenAESEncryptAuth(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                         const unsigned char* iv, int ivLen, uint32_t mode, const unsigned char* aad, uint32_t aadLen,
                         int tagLen, unsigned char* out, int* outLen) {
  return AuthExport(kEncAuth, in, inLen, key, keyLen, iv, ivLen, mode, aad, aadLen, tagLen, out, outLen);
}

// Hands its arguments to AuthExport with the decryption codes.
int BCMGenAESDecryptAuth(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                         const unsigned char* iv, int ivLen, uint32_t mode, const unsigned char* aad, uint32_t aadLen,
                         int tagLen, unsigned char* out, int* outLen) {
  return AuthExport(kDecAuth, in, inLen, key, keyLen, iv, ivLen, mode, aad, aadLen, tagLen, out, outLen);
}
