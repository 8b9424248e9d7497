#ifndef TOLVARIS_BCM_ECIES_H
#define TOLVARIS_BCM_ECIES_H

#include <stdint.h>

#include "tolvaris/bcm_core.h"
#include "tolvaris/export.h"

/* ECIES and ECDH on secp256k1 or NIST P-256 (curve: a TOLVARIS_CURVE_* code;
 * only TOLVARIS_CURVE_P256 selects P-256). Outputs follow the library's
 * buffer convention (bcm_core.h): *len holds the capacity on entry and the
 * written length on return; a null output buffer asks for the needed
 * length.
 *
 * ECIES message: IV (16 random bytes) || ephemeral public key, compressed
 * (33) || AES-256-CBC ciphertext with PKCS#7 padding (16 * (n / 16 + 1) for n
 * plaintext bytes) || HMAC-SHA256 tag (32) over everything before it. Keys:
 * SHA-512(04 || X || Y) of the shared point; bytes 0..31 AES, 32..63 HMAC. */

/* Encrypts a message to a recipient's public key.
 *
 * Returns: 0 on success; 2028 plain, ephPri, pub or outLen is null, a
 *          length is wrong or plainLen is negative; 2042 the capacity is
 *          below the needed length, or the curve could not be set up; 2049
 *          the encryption failed (a recipient key that is no point of the
 *          curve, or the random source failed).
 * In:      curve:     TOLVARIS_CURVE_SECP256K1 or TOLVARIS_CURVE_P256.
 *          plain:     the plaintext (not null, even when plainLen is 0).
 *          plainLen:  its length.
 *          ephPri:    the sender's one-time private key (32 bytes), fresh
 *                     for every message (BCMGenECDHKeyPair makes one).
 *          ephPriLen: 32.
 *          pub:       the recipient's public key, 33 bytes compressed or 65
 *                     uncompressed.
 *          pubLen:    33 or 65.
 * Out:     out:       the ECIES message, 16 * (plainLen / 16 + 1) + 81
 *                     bytes; null asks for 16 * (plainLen / 16) + 113, 16
 *                     more than is written.
 * In/Out:  outLen:    the capacity of out on entry, the message's length on
 *                     return. */
TOLVARIS_API int BCMGenECIESEncrypt(uint32_t curve, const unsigned char* plain, int plainLen,
                                    const unsigned char* ephPri, int ephPriLen, const unsigned char* pub, int pubLen,
                                    unsigned char* out, int* outLen);

/* Decrypts an ECIES message with the recipient's private key.
 *
 * Returns: 0 on success; 2077 msg, pri or outLen is null, msgLen is
 *          negative or priLen is not 32; 2091 the capacity is below msgLen,
 *          or the curve could not be set up; 2097 the decryption failed (a
 *          message under 97 bytes, a wrong key or tag, a bad padding).
 * In:      curve:  TOLVARIS_CURVE_SECP256K1 or TOLVARIS_CURVE_P256.
 *          msg:    the ECIES message.
 *          msgLen: its length.
 *          pri:    the recipient's private key.
 *          priLen: 32.
 * Out:     out:    the plaintext; null asks for msgLen.
 * In/Out:  outLen: the capacity of out on entry (at least msgLen), the
 *                  plaintext's length on return. */
TOLVARIS_API int BCMGenECIESDecrypt(uint32_t curve, const unsigned char* msg, int msgLen, const unsigned char* pri,
                                    int priLen, unsigned char* out, int* outLen);

/* A fresh key pair from the library's random source (1 <= d <= n - 1). A
 * null pri or pub sets *priLen = 32, *pubLen = 33. The random draw goes
 * through BCMGenEntropy, whose name the trail then keeps (also after
 * success).
 *
 * Returns: 0 on success; 2118 priLen or pubLen is null; 2124 a capacity is
 *          below 32 or 33; 2129 the curve could not be set up; 2136 the
 *          random source failed (the trail holds BCMGenEntropy's entries);
 *          2144 the point arithmetic failed. The trail holds messages only.
 * In:      curve:  TOLVARIS_CURVE_SECP256K1 or TOLVARIS_CURVE_P256.
 * Out:     pri:    the private key, 32 bytes big-endian.
 *          pub:    the compressed public key, 33 bytes.
 * In/Out:  priLen: the capacity of pri on entry, 32 on return.
 *          pubLen: the capacity of pub on entry, 33 on return. */
TOLVARIS_API int BCMGenECDHKeyPair(uint32_t curve, unsigned char* pri, int* priLen, unsigned char* pub, int* pubLen);

/* The ECDH shared point pri * pub, as 33 compressed bytes (not hashed: hash
 * it, or derive keys from it, before use). The private key is used as given,
 * not reduced modulo n.
 *
 * Returns: 0 on success; 2180 pri, pub or outLen is null, priLen is not 32
 *          or pubLen is not 33 or 65; 2186 the capacity is below 33; 2191
 *          the curve could not be set up; 2198 pub does not decode; 2201 pub
 *          is no point of the curve ("peerPub is invalid"); 2208 the point
 *          arithmetic failed; 2213 the shared point is the point at
 *          infinity. The trail holds messages only.
 * In:      curve:  TOLVARIS_CURVE_SECP256K1 or TOLVARIS_CURVE_P256.
 *          pri:    the own private key, 32 bytes big-endian.
 *          priLen: 32.
 *          pub:    the peer's public key, 33 bytes compressed or 65
 *                  uncompressed.
 *          pubLen: 33 or 65.
 * Out:     out:    02 or 03 and X of the shared point (33 bytes); null asks
 *                  for 33.
 * In/Out:  outLen: the capacity of out on entry, 33 on return. */
TOLVARIS_API int BCMGenECDHComputeShareKey(uint32_t curve, const unsigned char* pri, int priLen,
                                           const unsigned char* pub, int pubLen, unsigned char* out, int* outLen);

#endif
