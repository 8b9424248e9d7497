#ifndef QUENMOD_ETH_RECOVERY_H
#define QUENMOD_ETH_RECOVERY_H

// The recovery id of a signature: which of the two points whose x is r was
// the signer's R. A node knows the sender of a transaction only by
// recovering a key from (hash, v, r, s); with the other id it recovers
// another key, and the transaction pays from an account nobody holds. An
// outside signer (a hardware module, say) may send no id, or a wrong one, so
// the id is worked out here rather than taken on trust.
//
// The core exports no key recovery, only point multiplications, so the id is
// found with those. For the signer's R, s * R = z * G + r * Q (z the hash, Q
// the key). With R0 the point of x = r and even y, C = s * R0 is computed,
// and the sum of A = z * G and B = r * Q is C (R = R0: id 0) or -C (R = -R0:
// id 1). The sum is never formed: the chord (or tangent) through A and B
// gives its x and its y times the chord's run, which are compared with C's
// using only multiplications and subtractions mod p, no inversion. Every
// value is public (a signature, a hash, a public key): nothing here needs to
// be constant-time.

#include <cstdint>

#include "common/bytes.h"

// The recovery id, 0 or 1, with which (hash, r, s) recovers `pub`, a
// compressed secp256k1 key. hash, r and s are 32 bytes big-endian, r and s
// between 1 and n - 1. False when neither id recovers pub: (r, s) is not
// pub's signature of the hash, r is no point's x coordinate, R's x is r + n
// (ids 2 and 3, which v cannot carry), or the hash is 0 modulo n (no
// Keccak-256 output is found to be).
bool FindETHRecoveryId(const unsigned char hash[32], const unsigned char r[32], const unsigned char s[32],
                       const Bytes& pub, uint32_t& recovery);

#endif
