#ifndef QUENMOD_ATOM_ADDRESS_H
#define QUENMOD_ATOM_ADDRESS_H

// Cosmos addresses and public-key encodings of a key, for the three roles
// (account, validator operator, validator consensus), and the "GenAddr" and
// "GenPubEncode" actions.
//
// Keys: algorithm 1 (secp256k1) a 33-byte compressed point, hashed with
// RIPEMD-160(SHA-256); algorithm 3 (Ed25519) 32 bytes, the first 20 bytes of
// SHA-256. P-256 keys (algorithm 2) are refused: the chain would read them as
// secp256k1 keys.

#include <json/json.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/bytes.h"

// Every routine returns 0, or 1 after adding to the error chain.
int GenerateATOMAddress(uint32_t algo, const std::string& prefix, const Bytes& pub, std::string& out);
int GenerateATOMPubEncode(uint32_t algo, const std::string& prefix, const Bytes& pub, std::string& out);

// The address of the key a wallet holds ("pub", or the key of "pri"). A
// wallet holding both must hold a matching pair.
int GetSignerAddr(const Json::Value& wallet, const std::string& prefix, std::string& out);

// The first key of a "pubs" list, which must have the expected length.
int GetPub(const Json::Value& pubs, uint32_t expectedLen, Bytes& out);

// Why the address `text` of the request member `name`, which must be an
// address with `prefix` ("cosmos1", "cosmosvaloper1"), cannot be signed as
// the account meant; empty when it can. It must be bech32 (its checksum
// holds: a character left out, put in or changed is caught), and what a
// chain decodes back to the same text: lower case, the prefix, 20 or 32
// bytes with at most 4 padding bits, all zero. So the one typo bech32's
// checksum lets through, a "q" left out before a final "p", which reads as
// 19 bytes of another account, is refused too. The message reads
// "<name> is not a <prefix> address (<why>) !!", why being "not bech32",
// "not lower case", "another prefix", "bad padding" or "not 20 or 32 bytes".
std::string AtomDestinationProblem(std::string_view name, std::string_view text, std::string_view prefix);

// The action handlers; they write "addr" or "encode" into args.
int GenAddr_ATOM(Json::Value& args);
int GenPubEncode_ATOM(Json::Value& args);

#endif
