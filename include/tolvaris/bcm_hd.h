#ifndef TOLVARIS_BCM_HD_H
#define TOLVARIS_BCM_HD_H

#include <stdint.h>

#include "tolvaris/bcm_core.h"
#include "tolvaris/export.h"

/* Hierarchical deterministic keys: BIP32 on secp256k1, SLIP-10 on NIST
 * P-256 and Ed25519, and public keys. curve is a TOLVARIS_CURVE_* code (only
 * TOLVARIS_CURVE_P256 selects P-256; any other value secp256k1); the _ED
 * exports work on Ed25519.
 *
 * A node is three outputs, each a buffer and a pointer to its length
 * (capacity on entry, written length on return): the private key (32
 * bytes), the public key (33 bytes compressed, 02 or 03 and X; 32 bytes for
 * Ed25519) and the chain code (32 bytes). When any of the three buffers is
 * null the call is a size query: all three lengths are set (32, 33, 32; or
 * 32, 32, 32) and 0 is returned. Outputs are written only on success. Codes
 * follow bcm_core.h. */

/* Added to a child index to make it hardened (written i' or ih in paths). */
#define TOLVARIS_HARDENED 0x80000000u

/* The master node of a seed: HMAC-SHA512 under "Bitcoin seed" (secp256k1)
 * or "Nist256p1 seed" (P-256).
 *
 * Returns: 0 on success; 1204 seed, priLen, pubLen or chainLen is null;
 *          1218 a capacity is below its node size; 1234 the curve could not
 *          be set up; 1241 seedLen is below 16 ("MasterSeed Len[<n> is
 *          lower than 16]"), or the derivation failed.
 * In:      curve:    TOLVARIS_CURVE_SECP256K1 or TOLVARIS_CURVE_P256.
 *          seed:     the seed, 16 bytes or more (BIP39 seeds are 64 bytes):
 *                    a shorter one would give a key anyone can compute.
 *          seedLen:  its length.
 * Out:     pri:      the master private key (32 bytes).
 *          pub:      its compressed public key (33 bytes).
 *          chain:    the master chain code (32 bytes).
 * In/Out:  priLen:   the capacity of pri on entry, 32 on return.
 *          pubLen:   the capacity of pub on entry, 33 on return.
 *          chainLen: the capacity of chain on entry, 32 on return. */
TOLVARIS_API int BCMGenMasterNode(uint32_t curve, const unsigned char* seed, uint32_t seedLen, unsigned char* pri,
                                  int* priLen, unsigned char* pub, int* pubLen, unsigned char* chain, int* chainLen);

/* The private child of a parent node.
 *
 * Returns: 0 on success; 1272 a parent input or a length pointer is null;
 *          1279 a parent length is not 32, 33, 32; 1293 a capacity is below
 *          its node size; 1310 the curve could not be set up; 1317 the
 *          derivation failed (a parent private key that is 0 modulo n, or,
 *          for a normal index, a parent public key that is not the private
 *          key's).
 * In:      curve:     TOLVARIS_CURVE_SECP256K1 or TOLVARIS_CURVE_P256.
 *          ppri:      the parent private key.
 *          ppriLen:   32.
 *          ppub:      the parent compressed public key (checked against
 *                     ppri for a normal index).
 *          ppubLen:   33.
 *          pchain:    the parent chain code.
 *          pchainLen: 32.
 *          index:     the child index; from TOLVARIS_HARDENED on hardened.
 * Out:     cpri:      the child private key (32 bytes).
 *          cpub:      its compressed public key (33 bytes).
 *          cchain:    the child chain code (32 bytes).
 * In/Out:  cpriLen:   the capacity of cpri on entry, 32 on return.
 *          cpubLen:   the capacity of cpub on entry, 33 on return.
 *          cchainLen: the capacity of cchain on entry, 32 on return. */
TOLVARIS_API int BCMGenCKD(uint32_t curve, const unsigned char* ppri, int ppriLen, const unsigned char* ppub,
                           int ppubLen, const unsigned char* pchain, int pchainLen, uint32_t index, unsigned char* cpri,
                           int* cpriLen, unsigned char* cpub, int* cpubLen, unsigned char* cchain, int* cchainLen);

/* The public child of a parent public key (normal indexes only). A null cpub
 * or cchain asks for 33 and 32.
 *
 * Returns: 0 on success; 1346 ppub, pchain, cpubLen or cchainLen is null;
 *          1352 ppubLen is not 33 or pchainLen not 32; 1366 a capacity is
 *          below 33 or 32; 1372 the curve could not be set up; 1379 the
 *          derivation failed (a hardened index, or a parent key that is not
 *          a 02/03 point of the curve).
 * In:      curve:     TOLVARIS_CURVE_SECP256K1 or TOLVARIS_CURVE_P256.
 *          ppub:      the parent compressed public key.
 *          ppubLen:   33.
 *          pchain:    the parent chain code.
 *          pchainLen: 32.
 *          index:     the child index, below TOLVARIS_HARDENED.
 * Out:     cpub:      the child compressed public key (33 bytes).
 *          cchain:    the child chain code (32 bytes).
 * In/Out:  cpubLen:   the capacity of cpub on entry, 33 on return.
 *          cchainLen: the capacity of cchain on entry, 32 on return. */
TOLVARIS_API int BCMGenCKDPub(uint32_t curve, const unsigned char* ppub, int ppubLen, const unsigned char* pchain,
                              int pchainLen, uint32_t index, unsigned char* cpub, int* cpubLen, unsigned char* cchain,
                              int* cchainLen);

/* The node m/purpose'/coin'/account'/change/index of a 64-byte seed, the
 * BIP44 path: m/44'/0'/0'/0/0 is purpose 44, coin 0, account 0, change 0,
 * index 0.
 *
 * purpose, coin and account are hardened here: TOLVARIS_HARDENED is added
 * to each, modulo 2^32. Pass them plain: a value that already has the
 * hardened bit comes out without it (0x8000002C gives the normal index 44).
 * change and index are used as given (add TOLVARIS_HARDENED yourself for a
 * hardened one).
 *
 * Returns: 0 on success; 1408 seed, priLen, pubLen or chainLen is null;
 *          1414 seedLen is not 64; 1428 a capacity is below its node size;
 *          1445 the curve could not be set up; 1453 the derivation failed.
 * In:      curve:    TOLVARIS_CURVE_SECP256K1 or TOLVARIS_CURVE_P256.
 *          seed:     the seed (BCMConvMnemonicToSeed's output).
 *          seedLen:  64.
 *          purpose:  the first level, plain (44 for BIP44, 84 for BIP84).
 *          coin:     the second level, plain (the SLIP-44 coin type: 0 for
 *                    Bitcoin, 60 for Ethereum).
 *          account:  the third level, plain.
 *          change:   the fourth level (0 receiving, 1 change).
 *          index:    the fifth level, the address index.
 * Out:     pri:      the leaf private key (32 bytes).
 *          pub:      its compressed public key (33 bytes).
 *          chain:    the leaf chain code (32 bytes).
 * In/Out:  priLen:   the capacity of pri on entry, 32 on return.
 *          pubLen:   the capacity of pub on entry, 33 on return.
 *          chainLen: the capacity of chain on entry, 32 on return. */
TOLVARIS_API int BCMGenPathLeafNode(uint32_t curve, const unsigned char* seed, uint32_t seedLen, uint32_t purpose,
                                    uint32_t coin, uint32_t account, uint32_t change, uint32_t index,
                                    unsigned char* pri, int* priLen, unsigned char* pub, int* pubLen,
                                    unsigned char* chain, int* chainLen);

/* The Y coordinate of a compressed public key. There is no size query: the
 * capacity must be at least 33 although 32 bytes are written.
 *
 * Returns: 0 on success; 1477 pub or y is null; 1483 pubLen is not 33;
 *          1489 the curve could not be set up; 269 pub does not begin with
 *          02 or 03, yLen is null or its capacity is below 33; 274 X is not
 *          on the curve. 269 and 274 leave no message in the trail.
 * In:      curve:  TOLVARIS_CURVE_SECP256K1 or TOLVARIS_CURVE_P256.
 *          pub:    the compressed public key.
 *          pubLen: 33.
 * Out:     y:      Y, 32 bytes big-endian.
 * In/Out:  yLen:   the capacity of y on entry (at least 33), 32 on
 *                  return. */
TOLVARIS_API int BCMGetPubYFromCompPub(uint32_t curve, const unsigned char* pub, int pubLen, unsigned char* y,
                                       int* yLen);

/* The compressed public key of a private key. The key is taken modulo the
 * group order n, so a value of n or more is not refused (n + 1 gives the
 * key of 1).
 *
 * Returns: 0 on success; 1515 pri or pubLen is null; 1521 priLen is not
 *          32; 1534 the capacity is below 33; 1549 the curve could not be
 *          set up; 1555 the key is 0 modulo n.
 * In:      curve:  TOLVARIS_CURVE_SECP256K1 or TOLVARIS_CURVE_P256.
 *          pri:    the private key, 32 bytes big-endian.
 *          priLen: 32.
 * Out:     pub:    the compressed public key (33 bytes); null asks for 33.
 * In/Out:  pubLen: the capacity of pub on entry, 33 on return. */
TOLVARIS_API int BCMGenPubkeyFromPriKey(uint32_t curve, const unsigned char* pri, int priLen, unsigned char* pub,
                                        int* pubLen);

/* The Ed25519 master node of a seed (SLIP-10: HMAC-SHA512 under
 * "ed25519 seed").
 *
 * Returns: 0 on success; 1702 seed, priLen, pubLen or chainLen is null;
 *          1716 a capacity is below 32; 1733 seedLen is below 16
 *          ("MasterSeed Len[<n> is lower than 16]"), or the derivation
 *          failed.
 * In:      seed:     the seed, 16 bytes or more (BIP39 seeds are 64 bytes).
 *          seedLen:  its length.
 * Out:     pri:      the master secret key (32 bytes, the RFC 8032 seed).
 *          pub:      its public key (32 bytes, no prefix).
 *          chain:    the master chain code (32 bytes).
 * In/Out:  priLen:   the capacity of pri on entry, 32 on return.
 *          pubLen:   the capacity of pub on entry, 32 on return.
 *          chainLen: the capacity of chain on entry, 32 on return. */
TOLVARIS_API int BCMGenMasterNode_ED(const unsigned char* seed, uint32_t seedLen, unsigned char* pri, int* priLen,
                                     unsigned char* pub, int* pubLen, unsigned char* chain, int* chainLen);

/* The hardened Ed25519 child of a parent node (SLIP-10 has no normal
 * Ed25519 children).
 *
 * Returns: 0 on success; 1761 a parent input or a length pointer is null;
 *          1768 a parent length is not 32; 1782 a capacity is below 32;
 *          1800 the derivation failed (an index below TOLVARIS_HARDENED
 *          included).
 * In:      ppri:      the parent secret key.
 *          ppriLen:   32.
 *          ppub:      the parent public key: required, not used.
 *          ppubLen:   32.
 *          pchain:    the parent chain code.
 *          pchainLen: 32.
 *          index:     the child index, TOLVARIS_HARDENED or above.
 * Out:     cpri:      the child secret key (32 bytes).
 *          cpub:      its public key (32 bytes).
 *          cchain:    the child chain code (32 bytes).
 * In/Out:  cpriLen:   the capacity of cpri on entry, 32 on return.
 *          cpubLen:   the capacity of cpub on entry, 32 on return.
 *          cchainLen: the capacity of cchain on entry, 32 on return. */
TOLVARIS_API int BCMGenCKD_ED(const unsigned char* ppri, int ppriLen, const unsigned char* ppub, int ppubLen,
                              const unsigned char* pchain, int pchainLen, uint32_t index, unsigned char* cpri,
                              int* cpriLen, unsigned char* cpub, int* cpubLen, unsigned char* cchain, int* cchainLen);

/* The Ed25519 public key of a secret key (RFC 8032).
 *
 * Returns: 0 on success; 1879 pri or pubLen is null; 1885 priLen is not 32;
 *          1898 the capacity is below 32; 1914 the derivation failed.
 * In:      pri:    the secret key (the RFC 8032 32-byte seed).
 *          priLen: 32.
 * Out:     pub:    the public key (32 bytes); null asks for 32.
 * In/Out:  pubLen: the capacity of pub on entry, 32 on return. */
TOLVARIS_API int BCMGenPubkeyFromPriKey_ED(const unsigned char* pri, int priLen, unsigned char* pub, int* pubLen);

#endif
