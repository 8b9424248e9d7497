#ifndef TOLVARIS_BCM_KDF_H
#define TOLVARIS_BCM_KDF_H

#include <stdint.h>

#include "tolvaris/bcm_core.h"
#include "tolvaris/export.h"

/* Random bytes, HMAC, PBKDF2 and scrypt. Buffers, size queries and codes
 * follow bcm_core.h. */

/* Random bytes from the library's generator (Hash_DRBG over SHA-256, seeded
 * from the operating system).
 *
 * Returns: 0 on success; 433 out is null; 449 count is above 2048 or the
 *          generator failed.
 * In:      count: how many bytes, at most 2048 (the unprefixed GenEntropy
 *                 and this take bytes; the Java GenEntropy takes bits).
 * Out:     out:   count random bytes. There is no size query and no
 *                 capacity: out must hold count bytes. */
TOLVARIS_API int BCMGenEntropy(uint32_t count, unsigned char* out);

/* HMAC of data under key.
 *
 * Returns: 0 on success; 511 key, data or outLen is null; 524 the capacity
 *          is below the MAC length; 530 hashId is not a hash id (a size
 *          query answers 0), or keyLen or dataLen is 2^31 or more.
 * In:      hashId:  a TOLVARIS_HASH_* id other than TOLVARIS_HASH_NONE (the
 *                   Keccak ids use a key block of twice the digest length).
 *          key:     the key (not null, even when keyLen is 0).
 *          keyLen:  its length.
 *          data:    the message (not null, even when dataLen is 0).
 *          dataLen: its length.
 * Out:     out:     the MAC, as long as the hash's digest; null asks for
 *                   that length.
 * In/Out:  outLen:  the capacity of out on entry, the MAC length on
 *                   return. */
TOLVARIS_API int BCMGenHMac(uint32_t hashId, const unsigned char* key, uint32_t keyLen, const unsigned char* data,
                            uint32_t dataLen, unsigned char* out, int* outLen);

/* PBKDF2 with HMAC (RFC 8018).
 *
 * Returns: 0 on success; 552 password, salt or outLen is null, or
 *          iterations or dkLen is 0 or 2^31 or more; 565 the capacity is
 *          below dkLen; 571 hashId is not TOLVARIS_HASH_SHA256,
 *          TOLVARIS_HASH_SHA512 or TOLVARIS_HASH_RIPEMD160 (a size query
 *          does not look at it).
 * In:      hashId:     the HMAC's hash: SHA-256, SHA-512 or RIPEMD-160.
 *          password:   NUL-terminated text (its bytes, not re-encoded).
 *          salt:       the salt (not null, even when saltLen is 0).
 *          saltLen:    its length.
 *          iterations: the iteration count, 1 to 2^31 - 1.
 *          dkLen:      the derived key's length, 1 to 2^31 - 1.
 * Out:     out:        the derived key; null asks for dkLen.
 * In/Out:  outLen:     the capacity of out on entry, dkLen on return. */
TOLVARIS_API int BCMGenPBKDF2(uint32_t hashId, const char* password, const unsigned char* salt, uint32_t saltLen,
                              uint32_t iterations, uint32_t dkLen, unsigned char* out, int* outLen);

/* scrypt (RFC 7914). Its work memory is 128 * r * N bytes.
 *
 * Returns: 0 on success; 592 password or salt is null, saltLen is
 *          negative or dkLen is 2^31 or more; 598 outLen is null; 604 N, r
 *          or p is below 1; 610 N is not a power of two; 616 N is
 *          2^(r + 16) or more; 622 r * p is 2^30 or more; 635 the capacity
 *          is below dkLen; 641 the derivation failed (its memory could not
 *          be had).
 * In:      password: NUL-terminated text.
 *          salt:     the salt (not null, even when saltLen is 0).
 *          saltLen:  its length.
 *          N:        the cost, a power of two.
 *          r:        the block size factor.
 *          p:        the parallelisation factor.
 *          dkLen:    the derived key's length.
 * Out:     out:      the derived key; null asks for dkLen (after the checks
 *                    of N, r and p).
 * In/Out:  outLen:   the capacity of out on entry, dkLen on return. */
TOLVARIS_API int BCMGenScrypt(const char* password, const unsigned char* salt, int saltLen, int N, int r, int p,
                              uint32_t dkLen, unsigned char* out, int* outLen);

#endif
