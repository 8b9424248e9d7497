#ifndef TOLVARIS_BCM_SIGN_H
#define TOLVARIS_BCM_SIGN_H

#include <stdint.h>

#include "tolvaris/bcm_core.h"
#include "tolvaris/export.h"

/* Signatures: ECDSA with RFC 6979 nonces (HMAC-SHA-256) on secp256k1 or
 * NIST P-256, and Ed25519 (RFC 8032: plain, with a context, prehashed).
 * Codes follow bcm_core.h.
 *
 * ECDSA's hash value: hashId TOLVARIS_HASH_NONE takes msg itself as the
 * hash value (at most 32 bytes: pass a digest you made, for instance a
 * Bitcoin signature hash or an Ethereum Keccak-256); TOLVARIS_HASH_SHA256,
 * _RIPEMD160, _KECCAK224 or _KECCAK256 digest msg first. A value shorter than
 * 32 bytes is zero-filled at its end to 32 bytes, and those 32 bytes are
 * signed and verified. The 64- and 48-byte digests (SHA-512, Keccak-384,
 * Keccak-512) are refused.
 *
 * R and S are each written big-endian in 32 bytes, with a 0x00 in front
 * (33 bytes) when the first byte's top bit is set, as in DER integers: strip
 * that byte for a 64-byte compact signature. */

/* Signs a message with ECDSA.
 *
 * Returns: 0 on success; 1583 pri, msg, sigRLen, sigSLen or recid is null,
 *          or priLen is not 32; 1596 a capacity is below 33; 1629 the curve
 *          could not be set up; 1636 the signing failed (a hash id that
 *          gives no value of 32 bytes or less, a TOLVARIS_HASH_NONE message
 *          over 32 bytes, a negative msgLen, a key that is 0 modulo n).
 * In:      curve:   TOLVARIS_CURVE_SECP256K1 or TOLVARIS_CURVE_P256.
 *          pri:     the private key, 32 bytes big-endian (taken modulo n).
 *          priLen:  32.
 *          hashId:  how msg becomes the hash value (above).
 *          msg:     the message, or the hash value itself.
 *          msgLen:  its length.
 *          keepS:   0 applies the low-S rule (an S above n/2 becomes n - S,
 *                   as Bitcoin and Ethereum require); nonzero keeps S.
 * Out:     sigR:    R, 32 or 33 bytes; a null sigR or sigS sets both
 *                   lengths to 33 and returns 0.
 *          sigS:    S, 32 or 33 bytes.
 *          recid:   the recovery id, 0 or 1: the parity of the nonce
 *                   point's Y, inverted when S was replaced (Ethereum's v is
 *                   27 + recid without a chain id).
 * In/Out:  sigRLen: the capacity of sigR on entry (at least 33), R's length
 *                   on return.
 *          sigSLen: the capacity of sigS on entry (at least 33), S's length
 *                   on return. */
TOLVARIS_API int BCMGenSignature(uint32_t curve, const unsigned char* pri, int priLen, uint32_t hashId,
                                 const unsigned char* msg, int msgLen, uint32_t keepS, unsigned char* sigR,
                                 int* sigRLen, unsigned char* sigS, int* sigSLen, uint32_t* recid);

/* Verifies an ECDSA signature. A high S verifies too.
 *
 * Returns: 0 when the signature is valid; 1663 pub, sigR, sigS or msg is
 *          null, or pubLen is not 33; 1669 the curve could not be set up;
 *          1677 the signature does not verify (or pub is no point of the
 *          curve, r or s is outside 1..n - 1, a length is outside 1..33, the
 *          hash id gives no value of 32 bytes or less).
 * In:      curve:   TOLVARIS_CURVE_SECP256K1 or TOLVARIS_CURVE_P256.
 *          pub:     the compressed public key (02 or 03, then X).
 *          pubLen:  33.
 *          sigR:    R, big-endian, leading zero bytes allowed.
 *          sigRLen: its length, 1 to 33.
 *          sigS:    S, as R.
 *          sigSLen: its length, 1 to 33.
 *          hashId:  how msg becomes the hash value, as when signing.
 *          msg:     the message, or the hash value itself.
 *          msgLen:  its length. */
TOLVARIS_API int BCMVerifySignature(uint32_t curve, const unsigned char* pub, int pubLen, const unsigned char* sigR,
                                    int sigRLen, const unsigned char* sigS, int sigSLen, uint32_t hashId,
                                    const unsigned char* msg, int msgLen);

/* Signs a message with Ed25519, Ed25519ctx (a context) or Ed25519ph
 * (prehash: the message's SHA-512 is signed).
 *
 * Returns: 0 on success; 1941 pri, msg or sigLen is null, or priLen is not
 *          32; 1954 the capacity is below 64; 1970 the signing failed (a
 *          negative msgLen, a context over 255 bytes or a null ctx with
 *          ctxLen 1 or more, a prehash flag other than 0 or 1).
 * In:      pri:     the secret key (the RFC 8032 32-byte seed).
 *          priLen:  32.
 *          msg:     the message (not null, even when msgLen is 0).
 *          msgLen:  its length.
 *          ctx:     the context; read only when ctxLen is 1 or more.
 *          ctxLen:  its length, 0 to 255; below 1 means no context.
 *          prehash: 0 signs the message, 1 selects Ed25519ph.
 * Out:     sig:     the signature R || S (64 bytes); null asks for 64.
 * In/Out:  sigLen:  the capacity of sig on entry, 64 on return. */
TOLVARIS_API int BCMGenSignature_ED(const unsigned char* pri, int priLen, const unsigned char* msg, int msgLen,
                                    const unsigned char* ctx, int ctxLen, unsigned char prehash, unsigned char* sig,
                                    int* sigLen);

/* Verifies an Ed25519 signature. S must be below the group order, and a
 * public key or R of small order (one of the eight points whose order
 * divides 8) fails, so no key verifies every message.
 *
 * Returns: 0 when the signature is valid; 1996 sig, pub or msg is null,
 *          sigLen is not 64 or pubLen is not 32; 2002 the signature does not
 *          verify (or the key does not decode, or the arguments are those
 *          that BCMGenSignature_ED refuses with 1970).
 * In:      sig:     the signature R || S.
 *          sigLen:  64.
 *          pub:     the public key.
 *          pubLen:  32.
 *          msg:     the message (not null, even when msgLen is 0).
 *          msgLen:  its length.
 *          ctx:     the context the signer used; read only when ctxLen is 1
 *                   or more.
 *          ctxLen:  its length; below 1 means no context.
 *          prehash: 0 or 1, as the signer chose. */
TOLVARIS_API int BCMVerifySignature_ED(const unsigned char* sig, int sigLen, const unsigned char* pub, int pubLen,
                                       const unsigned char* msg, int msgLen, const unsigned char* ctx, int ctxLen,
                                       unsigned char prehash);

#endif
