#ifndef QUENMOD_ETH_ADDRESS_H
#define QUENMOD_ETH_ADDRESS_H

#include <string>
#include <string_view>

#include "eth/rlp.h"

// The account of a compressed secp256k1 key (33 bytes, 02 or 03 first):
// "0x" + the last 20 bytes of Keccak-256(X || Y), lower-case hex without the
// mixed-case checksum. 0, or 1 with the reason in the error chain.
int GenerateETHAddress(const Bytes& pub, std::string& address);

// An account is 20 bytes.
inline constexpr size_t kEthAddressSize = 20;

// Why an address text is refused, in the order the reading checks.
enum class EthAddressFault {
  kNone,
  kNotHex,       // no "0x" in front (and not empty), or a character that is no hex digit
  kOddDigits,    // read with a leading "0" it would name other bytes
  kNot20Bytes,   // the empty text, "0x" alone, or another even length
  kBadChecksum,  // mixed case that is not the checksum form of its digits
};

// Reads a destination: "0x" and 40 hex digits. Digits all lower-case or all
// upper-case are taken as written; a mix of cases must be the EIP-55
// checksum form (ETHChecksumAddress), which a typo breaks with high
// likelihood. `address` is set only when the text is accepted; what is
// accepted re-encodes (BytesToHex) to the text lower-cased.
EthAddressFault ReadETHAddress(std::string_view text, Bytes& address);

// The EIP-55 form of a 20-byte account: "0x" + 40 hex digits, where a letter
// is upper-case exactly when the matching hex digit of Keccak-256 of the
// lower-case digits (as ASCII) is 8 or more. The empty text when the digest
// cannot be made.
std::string ETHChecksumAddress(const Bytes& address);

#endif
