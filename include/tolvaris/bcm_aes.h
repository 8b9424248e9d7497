#ifndef TOLVARIS_BCM_AES_H
#define TOLVARIS_BCM_AES_H

#include <stdint.h>

#include "tolvaris/export.h"

/* AES-128 and AES-256, chosen by the key's length (16 or 32 bytes).
 * Buffers, size queries and codes follow bcm_core.h: *outLen holds the
 * capacity of out on entry and the written length on success; a null out
 * stores the needed capacity and returns 0. in and out may be the same
 * buffer. */

/* Modes. */
#define TOLVARIS_AES_ECB 1u /* no IV */
#define TOLVARIS_AES_CBC 2u
#define TOLVARIS_AES_CFB 3u /* CFB-128 */
#define TOLVARIS_AES_OFB 5u
#define TOLVARIS_AES_CTR 9u  /* the IV is a 128-bit big-endian counter */
#define TOLVARIS_AES_GCM 11u /* authenticated: BCMGenAESEncryptAuth */
#define TOLVARIS_AES_CCM 12u /* authenticated: BCMGenAESEncryptAuth */

/* Paddings of ECB and CBC (the other modes need none and ignore it). */
#define TOLVARIS_PAD_NONE 0u  /* the input must be whole 16-byte blocks */
#define TOLVARIS_PAD_PKCS7 1u /* PKCS#7: 1 to 16 bytes are added */

/* Encrypts in ECB, CBC, CFB, OFB or CTR.
 *
 * Returns: 0 on success; 664 in, key or outLen is null; 670 keyLen is not
 *          16 or 32; 682 ECB or CBC with a padding other than 0 or 1; 676
 *          the mode is not one of the five; 688 a mode other than ECB with
 *          a null iv or an ivLen below 16; 701 the capacity is below the
 *          needed length; 707 the encryption failed: a mode other than ECB
 *          with an ivLen above 16, or ECB or CBC without padding on an
 *          input that is not whole blocks.
 * In:      in:      the plaintext (not null, even when inLen is 0).
 *          inLen:   its length.
 *          key:     the key.
 *          keyLen:  16 (AES-128) or 32 (AES-256).
 *          iv:      the IV, 16 bytes; not read in ECB (may be null).
 *          ivLen:   16 (any value in ECB): below 16 gives code 688 (755
 *                   when decrypting), above 16 code 707 (774).
 *          mode:    TOLVARIS_AES_ECB, _CBC, _CFB, _OFB or _CTR.
 *          padding: TOLVARIS_PAD_NONE or TOLVARIS_PAD_PKCS7 (ECB and CBC).
 * Out:     out:     the ciphertext: inLen bytes in CFB, OFB and CTR and
 *                   without padding, 16 * (inLen / 16 + 1) with PKCS#7;
 *                   null asks for inLen - inLen % keyLen + keyLen, a bound
 *                   for every mode.
 * In/Out:  outLen:  the capacity of out on entry, the ciphertext's length
 *                   on return. */
TOLVARIS_API int BCMGenAESEncrypt(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                                  const unsigned char* iv, int ivLen, uint32_t mode, uint32_t padding,
                                  unsigned char* out, int* outLen);

/* Decrypts what BCMGenAESEncrypt made, with the same key, IV, mode and
 * padding.
 *
 * Returns: 0 on success; 731 in, key or outLen is null; 737 keyLen is not
 *          16 or 32; 749 ECB or CBC with a padding other than 0 or 1; 743
 *          the mode is not one of the five; 755 a mode other than ECB with
 *          a null iv or an ivLen below 16; 768 the capacity is below inLen;
 *          774 the decryption failed: a mode other than ECB with an ivLen
 *          above 16, a ciphertext that is not whole blocks in ECB or CBC,
 *          or a PKCS#7 padding that is not well formed.
 * In:      in:      the ciphertext (not null, even when inLen is 0).
 *          inLen:   its length.
 *          key:     the key.
 *          keyLen:  16 (AES-128) or 32 (AES-256).
 *          iv:      the IV, 16 bytes; not read in ECB (may be null).
 *          ivLen:   16 (any value in ECB): below 16 gives code 688 (755
 *                   when decrypting), above 16 code 707 (774).
 *          mode:    TOLVARIS_AES_ECB, _CBC, _CFB, _OFB or _CTR.
 *          padding: TOLVARIS_PAD_NONE or TOLVARIS_PAD_PKCS7 (ECB and CBC).
 * Out:     out:     the plaintext, the padding removed; null asks for
 *                   inLen.
 * In/Out:  outLen:  the capacity of out on entry, the plaintext's length on
 *                   return. */
TOLVARIS_API int BCMGenAESDecrypt(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                                  const unsigned char* iv, int ivLen, uint32_t mode, uint32_t padding,
                                  unsigned char* out, int* outLen);

/* Encrypts and authenticates in GCM or CCM.
 *
 * Returns: 0 on success; 799 in, key, iv, aad or outLen is null; 805
 *          keyLen is not 16 or 32; 811 the mode is not GCM or CCM; 818 the
 *          IV or the tag length is not one the mode takes; 831 the capacity
 *          is below inLen + tagLen; 839 the encryption failed (a GCM IV
 *          longer than 16 bytes included).
 * In:      in:      the plaintext (not null, even when inLen is 0).
 *          inLen:   its length.
 *          key:     the key.
 *          keyLen:  16 (AES-128) or 32 (AES-256).
 *          iv:      GCM: a 16-byte IV (not the usual 12-byte nonce: a
 *                   16-byte IV goes through GHASH first); CCM: the nonce.
 *          ivLen:   GCM: 16; CCM: 7 to 13.
 *          mode:    TOLVARIS_AES_GCM or TOLVARIS_AES_CCM.
 *          aad:     additional data, authenticated but not encrypted (not
 *                   null, even when aadLen is 0).
 *          aadLen:  its length.
 *          tagLen:  the tag's length, 4 to 16 (even in CCM).
 * Out:     out:     the ciphertext (inLen bytes) followed by the tag; null
 *                   asks for inLen + tagLen.
 * In/Out:  outLen:  the capacity of out on entry, inLen + tagLen on
 *                   return. */
TOLVARIS_API int BCMGenAESEncryptAuth(const unsigned char* in, uint32_t inLen, const unsigned char* key,
                                      uint32_t keyLen, const unsigned char* iv, int ivLen, uint32_t mode,
                                      const unsigned char* aad, uint32_t aadLen, int tagLen, unsigned char* out,
                                      int* outLen);

/* Checks and decrypts what BCMGenAESEncryptAuth made. On a tag mismatch no
 * plaintext is left in out.
 *
 * Returns: 0 on success; 863 in, key, iv, aad or outLen is null; 869
 *          keyLen is not 16 or 32; 875 the mode is not GCM or CCM; 882 the
 *          IV or the tag length is not one the mode takes; 895 the capacity
 *          is below inLen; 903 the tag does not match (or inLen is below
 *          tagLen, or a GCM IV is longer than 16 bytes).
 * In:      in:      the ciphertext followed by the tag (not null).
 *          inLen:   their length together.
 *          key:     the key.
 *          keyLen:  16 (AES-128) or 32 (AES-256).
 *          iv:      GCM: the 16-byte IV; CCM: the nonce.
 *          ivLen:   GCM: 16; CCM: 7 to 13.
 *          mode:    TOLVARIS_AES_GCM or TOLVARIS_AES_CCM.
 *          aad:     the additional data (not null, even when aadLen is 0).
 *          aadLen:  its length.
 *          tagLen:  the tag's length, 4 to 16 (even in CCM).
 * Out:     out:     the plaintext; null asks for inLen.
 * In/Out:  outLen:  the capacity of out on entry (at least inLen), the
 *                   plaintext's length (inLen - tagLen) on return. */
TOLVARIS_API int BCMGenAESDecryptAuth(const unsigned char* in, uint32_t inLen, const unsigned char* key,
                                      uint32_t keyLen, const unsigned char* iv, int ivLen, uint32_t mode,
                                      const unsigned char* aad, uint32_t aadLen, int tagLen, unsigned char* out,
                                      int* outLen);

#endif
