#ifndef TOLVARIS_BCM_CORE_H
#define TOLVARIS_BCM_CORE_H

#include <stdint.h>

#include "tolvaris/export.h"

/* The flat C API of tolvaris: what every BCM* export has in common, the
 * curve codes and hash ids, and the small exports of the frame.
 *
 * Each export's comment lists its arguments (In, Out, In/Out) and what it
 * returns, in the manner of:
 *   Returns: 0 on success, or the codes the export can fail with.
 *   In:      inputs the export only reads.
 *   Out:     buffers the export writes.
 *   In/Out:  lengths that hold a capacity on entry and a length on return.
 *
 * Conventions (docs/conventions.md in the source tree tells more):
 * - Lengths and counts are in bytes unless a comment says otherwise.
 * - An input is a pointer and its length; a text input (hex, Base64,
 *   Base58, a mnemonic, a password) is NUL-terminated and has no length.
 *   A required pointer may not be null even when its length is 0.
 * - An output is a buffer and a pointer to its length: the capacity of the
 *   buffer on entry, the number of bytes written on success. A null output
 *   buffer is a size query: the export stores the length it needs (for some
 *   decoders an upper bound) and returns 0 without doing the work. The
 *   capacity is compared as a signed number, so a negative one always fails.
 *   After a failure the output's content is undefined. An output buffer
 *   may be the same memory as an input, or overlap it: the result is the
 *   one separate buffers give.
 * - Codes: 0 is success; any other value is a fixed code of the export that
 *   failed (a given check of an export always fails with the same code), and
 *   BCMGetLastErr on the same thread describes the failure. The JSON
 *   command interface has codes of its own ("err_code") and quotes the
 *   export's trail, with the export's code, in "err_msg"
 *   (docs/reference.md). The library never allocates memory for the caller
 *   except RunModule's reply (runmodule.h).
 * - Threads: the exports keep no state between calls except each thread's
 *   own error trail, the random generator and RunModule's add-on registry,
 *   the last two locked; threads may call them at the same time.
 * - Nothing here writes files, reads configuration or opens a network
 *   connection. */

/* Curve codes, the first argument of the exports on secp256k1 and NIST
 * P-256 (bcm_hd.h, bcm_sign.h, bcm_ecies.h). Only TOLVARIS_CURVE_P256
 * selects P-256: every other value, a mistaken one included, selects
 * secp256k1. Ed25519 has exports of its own (suffix _ED). */
#define TOLVARIS_CURVE_SECP256K1 0u
#define TOLVARIS_CURVE_P256 1u

/* Hash ids (digest lengths in brackets). The Keccak ids are the original
 * Keccak padding used by Ethereum, not FIPS 202 SHA-3. */
#define TOLVARIS_HASH_SHA256 1u     /* SHA-256 (32) */
#define TOLVARIS_HASH_SHA512 2u     /* SHA-512 (64) */
#define TOLVARIS_HASH_RIPEMD160 3u  /* RIPEMD-160 (20) */
#define TOLVARIS_HASH_KECCAK224 10u /* Keccak-224 (28) */
#define TOLVARIS_HASH_KECCAK256 11u /* Keccak-256 (32) */
#define TOLVARIS_HASH_KECCAK384 12u /* Keccak-384 (48) */
#define TOLVARIS_HASH_KECCAK512 13u /* Keccak-512 (64) */
/* For ECDSA signing and verification only (bcm_sign.h): the message is the
 * hash value itself. It is no hash id anywhere else. */
#define TOLVARIS_HASH_NONE 0u

/* This thread's error trail: a description of the last failed export called
 * on this thread, "[export][locations][messages]", for instance
 * "[BCMGenHashMessage][BCMGenHashMessage:483][(buffer size[31] is lower
 * than [32])]". Locations are "function:code" entries and messages "(text)"
 * entries, innermost first, joined by "<-". After a successful export the
 * first brackets hold its name and the other two are empty; before any
 * export it reads "[][][]". Each BCM* export empties the trail when it
 * starts, except the three of this header that only read (BCMGetLastErr,
 * BCMGetVer, BCMGetCurrentSystemEndian), the two length helpers of
 * bcm_codec.h and the print exports, which do nothing.
 *
 * Returns: the NUL-terminated text, owned by the library (never free it),
 *          valid until this thread's next call of BCMGetLastErr. */
TOLVARIS_API char* BCMGetLastErr(void);

/* The library's version text: the constant "DV_vqver_DV.DV_vqdev_DV", the
 * same in every build and release (the error texts of the JSON interface
 * quote it, and callers that compare those texts depend on it). It is no
 * release number: the package's version is the one pkg-config
 * (`pkg-config --modversion tolvaris`), the CMake package
 * (tolvaris_VERSION) and the jar's manifest (Implementation-Version) give.
 *
 * Returns: a NUL-terminated text owned by the library. */
TOLVARIS_API const char* BCMGetVer(void);

/* The host's byte order, as the library was built.
 *
 * Returns: 1 when the library was built for a little-endian host, else 0. */
TOLVARIS_API int BCMGetCurrentSystemEndian(void);

/* Reverses bytes in place (for instance a transaction id between internal
 * and display order).
 *
 * Returns: 0 on success (a len below 2 changes nothing); 43 buf is null.
 * In/Out:  buf: the bytes to reverse.
 * In:      len: how many of them, from the start of buf. */
TOLVARIS_API int BCMSwapBytes(unsigned char* buf, int len);

/* Digest of a message.
 *
 * Returns: 0 on success; 470 msg or outLen is null; 483 the capacity is
 *          below the digest length; 489 hashId is not a hash id (a size
 *          query for it answers 0), or msgLen is 2^31 or more.
 * In:      hashId: a TOLVARIS_HASH_* id other than TOLVARIS_HASH_NONE.
 *          msg:    the message (not null, even when msgLen is 0).
 *          msgLen: its length.
 * Out:     out:    the digest; null asks for its length.
 * In/Out:  outLen: the capacity of out on entry, the digest length on
 *                  return. */
TOLVARIS_API int BCMGenHashMessage(uint32_t hashId, const unsigned char* msg, uint32_t msgLen, unsigned char* out,
                                   int* outLen);

#endif
