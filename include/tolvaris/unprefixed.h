#ifndef TOLVARIS_UNPREFIXED_H
#define TOLVARIS_UNPREFIXED_H

#include <stdint.h>

#include "tolvaris/export.h"

/* The older export family without the BCM prefix, kept for hosts that call
 * it; new code calls the BCM* exports. Most are thin forwarders to a BCM*
 * export: they fix the curve to secp256k1 or supply a constant (alphabet,
 * padding, mode, path purpose) and return the BCM* export's result (its
 * codes) unchanged. They do not open the error trail themselves; the BCM*
 * export they call does. Buffers follow the BCM* convention (bcm_core.h):
 * *len holds the capacity on entry and the written length on return, and a
 * null output buffer asks for the needed length. */

/* BCMSwapBytes under its older name.
 *
 * Returns: as BCMSwapBytes.
 * In/Out:  buf: the bytes to reverse in place.
 * In:      len: how many of them. */
TOLVARIS_API int SwapBytes(unsigned char* buf, int len);

/* BCMGenEntropy(count, out), the arguments in the other order.
 *
 * Returns: as BCMGenEntropy.
 * Out:     out:   count random bytes (no size query).
 * In:      count: how many, in bytes, at most 2048. */
TOLVARIS_API int GenEntropy(unsigned char* out, uint32_t count);

/* BCMConvHexStrToByteArr(hex, out, outLen), the arguments in another order.
 *
 * Returns: as BCMConvHexStrToByteArr.
 * Out:     out:    the bytes; null asks for their count.
 * In/Out:  outLen: the capacity of out on entry, the byte count on return.
 * In:      hex:    hex digits, no prefix, NUL-terminated. */
TOLVARIS_API int ConvHexStrToByteArr(unsigned char* out, uint32_t* outLen, const char* hex);

/* BCMConvByteArrToHexStr(in, inLen, 0, out, outLen): lower-case digits.
 *
 * Returns: as BCMConvByteArrToHexStr.
 * Out:     out:    2 * inLen digits and a NUL; null asks for 2 * inLen + 1.
 * In/Out:  outLen: the capacity of out on entry, 2 * inLen on return.
 * In:      in:     the bytes.
 *          inLen:  their count. */
TOLVARIS_API int ConvByteArrToHexStr(char* out, uint32_t* outLen, const unsigned char* in, uint32_t inLen);

/* BCMGenBase64Encode under its older name.
 *
 * Returns: as BCMGenBase64Encode.
 * In:      in, inLen: the bytes and their count.
 * Out:     out:       the text and a NUL; null asks for 4 * inLen / 3 + 4.
 * In/Out:  outLen:    the capacity of out on entry, the text's length on
 *                     return. */
TOLVARIS_API int GenBase64Encode(const unsigned char* in, uint32_t inLen, char* out, uint32_t* outLen);

/* BCMGenBase64Decode under its older name.
 *
 * Returns: as BCMGenBase64Decode.
 * In:      text:   NUL-terminated Base64 text.
 * Out:     out:    the bytes; null asks for the text's length.
 * In/Out:  outLen: the capacity of out on entry, the byte count on return. */
TOLVARIS_API int GenBase64Decode(const char* text, unsigned char* out, uint32_t* outLen);

/* BCMGenBase58CheckEncode with the Bitcoin alphabet.
 *
 * Returns: as BCMGenBase58CheckEncode.
 * In:      payload, len: the payload (version byte included) and its length.
 * Out:     out:          the text and a NUL; null asks for the capacity.
 * In/Out:  outLen:       the capacity of out on entry, the text's length on
 *                        return. */
TOLVARIS_API int GenBase58CheckEncode(const unsigned char* payload, uint32_t len, char* out, uint32_t* outLen);

/* BCMGenBase58CheckDecode with the Bitcoin alphabet.
 *
 * Returns: as BCMGenBase58CheckDecode.
 * In:      text:   NUL-terminated Base58Check text.
 * Out:     out:    the payload; null asks for the text's length.
 * In/Out:  outLen: the capacity of out on entry, the payload's length on
 *                  return. */
TOLVARIS_API int GenBase58CheckDecode(const char* text, unsigned char* out, uint32_t* outLen);

/* BCMGenBase58CheckEncode with the XRP alphabet.
 *
 * Returns: as BCMGenBase58CheckEncode.
 * In:      payload, len: the payload and its length.
 * Out:     out:          the text and a NUL; null asks for the capacity.
 * In/Out:  outLen:       the capacity of out on entry, the text's length on
 *                        return. */
TOLVARIS_API int GenXRPBase58CheckEncode(const unsigned char* payload, uint32_t len, char* out, uint32_t* outLen);

/* BCMGenBase58CheckDecode with the XRP alphabet.
 *
 * Returns: as BCMGenBase58CheckDecode.
 * In:      text:   NUL-terminated Base58Check text.
 * Out:     out:    the payload; null asks for the text's length.
 * In/Out:  outLen: the capacity of out on entry, the payload's length on
 *                  return. */
TOLVARIS_API int GenXRPBase58CheckDecode(const char* text, unsigned char* out, uint32_t* outLen);

/* BCMGenHashMessage under its older name.
 *
 * Returns: as BCMGenHashMessage.
 * In:      hashId:      a TOLVARIS_HASH_* id (bcm_core.h).
 *          msg, msgLen: the message and its length.
 * Out:     out:         the digest; null asks for its length.
 * In/Out:  outLen:      the capacity of out on entry, the digest's length
 *                       on return. */
TOLVARIS_API int GenHashMessage(uint32_t hashId, const unsigned char* msg, uint32_t msgLen, unsigned char* out,
                                int* outLen);

/* BCMGenAESEncrypt with PKCS#7 padding.
 *
 * Returns: as BCMGenAESEncrypt.
 * In:      in, inLen:   the plaintext and its length.
 *          key, keyLen: the key, 16 or 32 bytes.
 *          iv, ivLen:   the IV, exactly 16 bytes (not read in ECB).
 *          mode:        a TOLVARIS_AES_* mode of BCMGenAESEncrypt.
 * Out:     out:         the ciphertext; null asks for the capacity.
 * In/Out:  outLen:      the capacity of out on entry, the ciphertext's
 *                       length on return. */
TOLVARIS_API int GenAESEncrypt(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                               const unsigned char* iv, int ivLen, uint32_t mode, unsigned char* out, int* outLen);

/* BCMGenAESDecrypt with PKCS#7 padding.
 *
 * Returns: as BCMGenAESDecrypt.
 * In:      in, inLen:   the ciphertext and its length.
 *          key, keyLen: the key, 16 or 32 bytes.
 *          iv, ivLen:   the IV, exactly 16 bytes (not read in ECB).
 *          mode:        a TOLVARIS_AES_* mode of BCMGenAESDecrypt.
 * Out:     out:         the plaintext; null asks for inLen.
 * In/Out:  outLen:      the capacity of out on entry, the plaintext's length
 *                       on return. */
TOLVARIS_API int GenAESDecrypt(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                               const unsigned char* iv, int ivLen, uint32_t mode, unsigned char* out, int* outLen);

/* BCMGenAESEncryptAuth in GCM.
 *
 * Returns: as BCMGenAESEncryptAuth.
 * In:      in, inLen:   the plaintext and its length.
 *          key, keyLen: the key, 16 or 32 bytes.
 *          iv, ivLen:   the 16-byte IV.
 *          aad, aadLen: the additional data (not null) and its length.
 *          tagLen:      the tag's length, 4 to 16.
 * Out:     out:         the ciphertext followed by the tag; null asks for
 *                       inLen + tagLen.
 * In/Out:  outLen:      the capacity of out on entry, inLen + tagLen on
 *                       return. */
TOLVARIS_API int GenAESEncryptAuth(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                                   const unsigned char* iv, int ivLen, const unsigned char* aad, uint32_t aadLen,
                                   int tagLen, unsigned char* out, int* outLen);

/* BCMGenAESDecryptAuth in GCM.
 *
 * Returns: as BCMGenAESDecryptAuth.
 * In:      in, inLen:   the ciphertext followed by the tag, and their
 *                       length.
 *          key, keyLen: the key, 16 or 32 bytes.
 *          iv, ivLen:   the 16-byte IV.
 *          aad, aadLen: the additional data (not null) and its length.
 *          tagLen:      the tag's length, 4 to 16.
 * Out:     out:         the plaintext; null asks for inLen.
 * In/Out:  outLen:      the capacity of out on entry, inLen - tagLen on
 *                       return. */
TOLVARIS_API int GenAESDecryptAuth(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                                   const unsigned char* iv, int ivLen, const unsigned char* aad, uint32_t aadLen,
                                   int tagLen, unsigned char* out, int* outLen);

/* BCMGenMnemonic under its older name.
 *
 * Returns: as BCMGenMnemonic.
 * In:      entropy, entropyLen: the entropy and its length in bytes (16 to
 *                               32 in steps of 4, or 64 to 128 in steps of
 *                               16).
 * Out:     out:                 the mnemonic and a NUL; null asks for the
 *                               capacity.
 * In/Out:  outLen:              the capacity of out on entry, the
 *                               mnemonic's length on return. */
TOLVARIS_API int GenMnemonic(const unsigned char* entropy, int entropyLen, char* out, int* outLen);

/* BCMConvMnemonicToSeed under its older name.
 *
 * Returns: as BCMConvMnemonicToSeed.
 * In:      mnemonic:   the mnemonic (not validated, not normalised).
 *          passphrase: the passphrase, "" for none (not null); its bytes
 *                      are used as given, not normalised: pass NFKD text
 *                      for the seed of other BIP39 wallets.
 * Out:     out:        the 64-byte seed; null asks for 64.
 * In/Out:  outLen:     the capacity of out on entry, 64 on return. */
TOLVARIS_API int ConvMnemonicToSeed(const char* mnemonic, const char* passphrase, unsigned char* out, int* outLen);

/* BCMConvMasterMnemonicToSSSMnemonic under its older name.
 *
 * Returns: as BCMConvMasterMnemonicToSSSMnemonic.
 * In:      mnemonic: the master mnemonic (12 to 24 words).
 *          total:    the number of shares, at most 10.
 *          need:     how many recover the master, 2 to total.
 * Out:     out:      the shares joined by ";" and a NUL; null asks for the
 *                    capacity.
 * In/Out:  outLen:   the capacity of out on entry, the text's length on
 *                    return. */
TOLVARIS_API int ConvMasterMnemonicToSSSMnemonic(const char* mnemonic, int total, int need, char* out, int* outLen);

/* BCMConvSSSMnemonicToMasterMnemonic under its older name.
 *
 * Returns: as BCMConvSSSMnemonicToMasterMnemonic.
 * In:      shares: exactly need shares of one split joined by ";".
 * Out:     out:    the master mnemonic and a NUL; null asks for 264.
 * In/Out:  outLen: the capacity of out on entry (at least 264), the
 *                  mnemonic's length on return. */
TOLVARIS_API int ConvSSSMnemonicToMasterMnemonic(const char* shares, char* out, int* outLen);

/* BCMChkMnemonicValid under its older name.
 *
 * Returns: as BCMChkMnemonicValid (0 when valid).
 * In:      mnemonic: the mnemonic. */
TOLVARIS_API int ChkMnemonicValid(const char* mnemonic);

/* BCMChkMnemonicWordValid under its older name.
 *
 * Returns: as BCMChkMnemonicWordValid (0 when the word is in the list).
 * In:      word: one word. */
TOLVARIS_API int ChkMnemonicWordValid(const char* word);

/* BCMConvMnemonicToEntropy (the export name is spelt this way).
 *
 * Returns: as BCMConvMnemonicToEntropy.
 * In:      mnemonic: the mnemonic.
 * Out:     out:      the entropy; null asks for the mnemonic's text length.
 * In/Out:  outLen:   the capacity of out on entry, the entropy's length on
 *                    return. */
TOLVARIS_API int ConvMNemonicToEntropy(const char* mnemonic, unsigned char* out, int* outLen);

/* BCMGenMasterNode on secp256k1.
 *
 * Returns: as BCMGenMasterNode.
 * In:      seed, seedLen:   the seed and its length.
 * Out:     pri, pub, chain: the master node (32, 33 and 32 bytes); a null
 *                           one asks for the three lengths.
 * In/Out:  priLen, pubLen, chainLen: the capacities on entry, the lengths
 *                           on return. */
TOLVARIS_API int GenMasterNode(const unsigned char* seed, uint32_t seedLen, unsigned char* pri, int* priLen,
                               unsigned char* pub, int* pubLen, unsigned char* chain, int* chainLen);

/* BCMGenCKD on secp256k1.
 *
 * Returns: as BCMGenCKD.
 * In:      ppri, ppriLen:     the parent private key (32 bytes).
 *          ppub, ppubLen:     its compressed public key (33 bytes).
 *          pchain, pchainLen: the parent chain code (32 bytes).
 *          index:             the child index; from 0x80000000 on hardened.
 * Out:     cpri, cpub, cchain: the child node (32, 33 and 32 bytes).
 * In/Out:  cpriLen, cpubLen, cchainLen: the capacities on entry, the
 *                             lengths on return. */
TOLVARIS_API int GenCKD(const unsigned char* ppri, int ppriLen, const unsigned char* ppub, int ppubLen,
                        const unsigned char* pchain, int pchainLen, uint32_t index, unsigned char* cpri, int* cpriLen,
                        unsigned char* cpub, int* cpubLen, unsigned char* cchain, int* cchainLen);

/* BCMGenCKDPub on secp256k1.
 *
 * Returns: as BCMGenCKDPub.
 * In:      ppub, ppubLen:     the parent compressed public key (33 bytes).
 *          pchain, pchainLen: the parent chain code (32 bytes).
 *          index:             the child index, below 0x80000000.
 * Out:     cpub, cchain:      the child public key and chain code (33 and
 *                             32 bytes).
 * In/Out:  cpubLen, cchainLen: the capacities on entry, the lengths on
 *                             return. */
TOLVARIS_API int GenCKDPub(const unsigned char* ppub, int ppubLen, const unsigned char* pchain, int pchainLen,
                           uint32_t index, unsigned char* cpub, int* cpubLen, unsigned char* cchain, int* cchainLen);

/* BCMGenPubkeyFromPriKey on secp256k1.
 *
 * Returns: as BCMGenPubkeyFromPriKey.
 * In:      pri, priLen: the private key (32 bytes).
 * Out:     pub:         the compressed public key; null asks for 33.
 * In/Out:  pubLen:      the capacity of pub on entry, 33 on return. */
TOLVARIS_API int GenPubkeyFromPriKey(const unsigned char* pri, int priLen, unsigned char* pub, int* pubLen);

/* BCMGenSignature on secp256k1.
 *
 * Returns: as BCMGenSignature.
 * In:      pri, priLen: the private key (32 bytes).
 *          hashId:      how msg becomes the hash value (bcm_sign.h).
 *          msg, msgLen: the message, or the hash value itself.
 *          keepS:       0 applies the low-S rule, nonzero keeps S.
 * Out:     sigR, sigS:  R and S, 32 or 33 bytes each.
 *          recid:       the recovery id, 0 or 1.
 * In/Out:  sigRLen, sigSLen: the capacities on entry (at least 33), the
 *                       lengths on return. */
TOLVARIS_API int GenSignature(const unsigned char* pri, int priLen, uint32_t hashId, const unsigned char* msg,
                              int msgLen, uint32_t keepS, unsigned char* sigR, int* sigRLen, unsigned char* sigS,
                              int* sigSLen, uint32_t* recid);

/* BCMVerifySignature on secp256k1.
 *
 * Returns: as BCMVerifySignature (0 when valid).
 * In:      pub, pubLen:   the compressed public key (33 bytes).
 *          sigR, sigRLen: R (1 to 33 bytes).
 *          sigS, sigSLen: S (1 to 33 bytes).
 *          hashId:        how msg becomes the hash value (bcm_sign.h).
 *          msg, msgLen:   the message, or the hash value itself. */
TOLVARIS_API int VerifySignature(const unsigned char* pub, int pubLen, const unsigned char* sigR, int sigRLen,
                                 const unsigned char* sigS, int sigSLen, uint32_t hashId, const unsigned char* msg,
                                 int msgLen);

/* The node m/44'/coin'/0'/0/index of a 64-byte seed on secp256k1
 * (BCMGenPathLeafNode with purpose 44, account 0 and change 0).
 *
 * Returns: as BCMGenPathLeafNode.
 * In:      coin:            the SLIP-44 coin type, plain (hardened here).
 *          seed, seedLen:   the seed and its length, 64.
 *          index:           the address index.
 * Out:     pri, pub, chain: the node (32, 33 and 32 bytes).
 * In/Out:  priLen, pubLen, chainLen: the capacities on entry, the lengths
 *                           on return. */
TOLVARIS_API int GenLeafNode(uint32_t coin, const unsigned char* seed, uint32_t seedLen, uint32_t index,
                             unsigned char* pri, int* priLen, unsigned char* pub, int* pubLen, unsigned char* chain,
                             int* chainLen);

/* The node m/purpose'/coin'/account'/change/index of a 64-byte seed on
 * secp256k1 (BCMGenPathLeafNode; purpose, coin and account are hardened
 * there, so pass them plain).
 *
 * Returns: as BCMGenPathLeafNode.
 * In:      purpose, coin, account: the first three levels, plain.
 *          change, index:   the last two levels, as given.
 *          seed, seedLen:   the seed and its length, 64.
 * Out:     pri, pub, chain: the node (32, 33 and 32 bytes).
 * In/Out:  priLen, pubLen, chainLen: the capacities on entry, the lengths
 *                           on return. */
TOLVARIS_API int GenPathLeafNode(uint32_t purpose, uint32_t coin, uint32_t account, uint32_t change, uint32_t index,
                                 const unsigned char* seed, uint32_t seedLen, unsigned char* pri, int* priLen,
                                 unsigned char* pub, int* pubLen, unsigned char* chain, int* chainLen);

/* BCMGenMasterNode_ED under its older name.
 *
 * Returns: as BCMGenMasterNode_ED.
 * In:      seed, seedLen:   the seed and its length.
 * Out:     pri, pub, chain: the master node (32 bytes each).
 * In/Out:  priLen, pubLen, chainLen: the capacities on entry, 32 on
 *                           return. */
TOLVARIS_API int GenMasterNode_ED(const unsigned char* seed, uint32_t seedLen, unsigned char* pri, int* priLen,
                                  unsigned char* pub, int* pubLen, unsigned char* chain, int* chainLen);

/* BCMGenCKD_ED under its older name.
 *
 * Returns: as BCMGenCKD_ED.
 * In:      ppri, ppriLen:     the parent secret key (32 bytes).
 *          ppub, ppubLen:     the parent public key (32 bytes, not used).
 *          pchain, pchainLen: the parent chain code (32 bytes).
 *          index:             the child index, 0x80000000 or above.
 * Out:     cpri, cpub, cchain: the child node (32 bytes each).
 * In/Out:  cpriLen, cpubLen, cchainLen: the capacities on entry, 32 on
 *                             return. */
TOLVARIS_API int GenCKD_ED(const unsigned char* ppri, int ppriLen, const unsigned char* ppub, int ppubLen,
                           const unsigned char* pchain, int pchainLen, uint32_t index, unsigned char* cpri,
                           int* cpriLen, unsigned char* cpub, int* cpubLen, unsigned char* cchain, int* cchainLen);

/* BCMGenPubkeyFromPriKey_ED under its older name.
 *
 * Returns: as BCMGenPubkeyFromPriKey_ED.
 * In:      pri, priLen: the secret key (32 bytes).
 * Out:     pub:         the public key; null asks for 32.
 * In/Out:  pubLen:      the capacity of pub on entry, 32 on return. */
TOLVARIS_API int GenPubkeyFromPriKey_ED(const unsigned char* pri, int priLen, unsigned char* pub, int* pubLen);

/* BCMGenSignature_ED under its older name.
 *
 * Returns: as BCMGenSignature_ED.
 * In:      pri, priLen: the secret key (32 bytes).
 *          msg, msgLen: the message.
 *          ctx, ctxLen: the context (ctxLen below 1: none).
 *          prehash:     0 or 1 (Ed25519ph).
 * Out:     sig:         the 64-byte signature; null asks for 64.
 * In/Out:  sigLen:      the capacity of sig on entry, 64 on return. */
TOLVARIS_API int GenSignature_ED(const unsigned char* pri, int priLen, const unsigned char* msg, int msgLen,
                                 const unsigned char* ctx, int ctxLen, unsigned char prehash, unsigned char* sig,
                                 int* sigLen);

/* BCMVerifySignature_ED under its older name.
 *
 * Returns: as BCMVerifySignature_ED (0 when valid).
 * In:      sig, sigLen: the signature (64 bytes).
 *          pub, pubLen: the public key (32 bytes).
 *          msg, msgLen: the message.
 *          ctx, ctxLen: the context (ctxLen below 1: none).
 *          prehash:     0 or 1 (Ed25519ph). */
TOLVARIS_API int VerifySignature_ED(const unsigned char* sig, int sigLen, const unsigned char* pub, int pubLen,
                                    const unsigned char* msg, int msgLen, const unsigned char* ctx, int ctxLen,
                                    unsigned char prehash);

/* BCMGetLastErr under its older name: the same function.
 *
 * Returns: this thread's error trail, owned by the library. */
TOLVARIS_API char* GetVorlekLastErr(void);

/* BCMGetVer under its older name: the same function.
 *
 * Returns: the constant version text "DV_vqver_DV.DV_vqdev_DV" (no
 *          release number; see BCMGetVer). */
TOLVARIS_API const char* GetOstrelVer(void);

/* Takes a format and arguments and does nothing (kept for older hosts).
 *
 * In:      format: not read; nor are the arguments after it. */
TOLVARIS_API void PrintStr(const char* format, ...);

/* The same function as PrintStr under a second name: does nothing.
 *
 * In:      format: not read; nor are the arguments after it. */
TOLVARIS_API void BCMPrintStr(const char* format, ...);

/* Seven names of one function that ignores whatever it is passed and
 * returns 0, kept for older hosts of the transaction helpers that the
 * add-ons replaced. In C++ it takes any arguments; in C its declaration
 * leaves them unspecified. */
#ifdef __cplusplus
#define TOLVARIS_ANY_ARGS ...
#else
#define TOLVARIS_ANY_ARGS
#endif

/* Does nothing. Returns: 0. */
TOLVARIS_API int GetTxID(TOLVARIS_ANY_ARGS);
/* Does nothing. Returns: 0. */
TOLVARIS_API int MerVorlekTx(TOLVARIS_ANY_ARGS);
/* Does nothing. Returns: 0. */
TOLVARIS_API int ConvVorlekTxToRawTx(TOLVARIS_ANY_ARGS);
/* Does nothing. Returns: 0. */
TOLVARIS_API int GenAddSigData(TOLVARIS_ANY_ARGS);
/* Does nothing. Returns: 0. */
TOLVARIS_API int GenRedeems(TOLVARIS_ANY_ARGS);
/* Does nothing. Returns: 0. */
TOLVARIS_API int GetVorlekTxInputCount(TOLVARIS_ANY_ARGS);
/* Does nothing. Returns: 0. */
TOLVARIS_API int GetVorlekTxInputSigInfo(TOLVARIS_ANY_ARGS);

/* Coin codes of GetSlip44Index, GenAddr and GenRawTx; adding
 * TOLVARIS_COIN_TESTNET marks the test network. */
#define TOLVARIS_COIN_BTC 0u
#define TOLVARIS_COIN_ETH 1u
#define TOLVARIS_COIN_BCH 2u
#define TOLVARIS_COIN_ETC 3u
#define TOLVARIS_COIN_LTC 4u
#define TOLVARIS_COIN_XRP 5u
#define TOLVARIS_COIN_EOS 6u
#define TOLVARIS_COIN_BSV 7u
#define TOLVARIS_COIN_BTG 8u
#define TOLVARIS_COIN_TESTNET 0x0F000000u

/* The SLIP-44 coin type of a coin code (TOLVARIS_COIN_ETH gives 60),
 * carrying the code's test-network flag (TOLVARIS_COIN_ETH +
 * TOLVARIS_COIN_TESTNET gives 0x0F00003C).
 *
 * Returns: the coin type, or 0xFFFFFFFF for any other value.
 * In:      code: a TOLVARIS_COIN_* code, TOLVARIS_COIN_TESTNET added or
 *                not. */
TOLVARIS_API uint32_t GetSlip44Index(uint32_t code);

/* The Bitcoin address of an address description, built through RunModule:
 * the Bitcoin-family add-on quenmod-btc is loaded by its bare file name
 * (the copy beside libtolvaris.so, found through its run path, or the
 * system's), then sent "GenAddr" with the description as its "addrinfo".
 * Members that stand for bytes, the keys under "pubs" among them, are "0x"
 * followed by hex digits; any other text stands for its own characters
 * ("02ab..." without "0x" is 66 bytes of text, no key, and the add-on
 * refuses it).
 *
 * Returns: 0 on success; 1 (nothing written) for a code other than the two
 *          below, a null pointer, an addrinfo that is not one JSON value, a
 *          failed request, or a capacity below the output's length.
 * In:      code:     TOLVARIS_COIN_BTC (main network) or TOLVARIS_COIN_BTC
 *                    + TOLVARIS_COIN_TESTNET (test network).
 *          addrinfo: the add-on's "addrinfo" as JSON text, for instance
 *                    {"pubs":[{"pub":"0x02..."}],"addr_type":"P2WPKH"} (a
 *                    compressed key: "0x" and 66 hex digits).
 * Out:     out:      the address text (no NUL), or, when the reply holds no
 *                    address, the whole reply envelope.
 * In/Out:  outLen:   the capacity of out on entry, the output's length on
 *                    return. */
TOLVARIS_API int GenAddr(uint32_t code, const char* addrinfo, unsigned char* out, uint32_t* outLen);

/* A signed Bitcoin raw transaction of a transaction description, built as
 * GenAddr builds an address, with "GenTx" and the description as its
 * "txinfo". The request runs in full on every call, a size query's too.
 *
 * Returns: 0 on success; 1 (nothing written) as for GenAddr, or when isText
 *          is null.
 * In:      code:   TOLVARIS_COIN_BTC, with or without TOLVARIS_COIN_TESTNET.
 *          txinfo: the add-on's "txinfo" as JSON text; its byte members
 *                  (keys, transaction ids, scripts) are "0x" hex, as in
 *                  "prehex":"0x4ce1...".
 * Out:     isText: 0 when out holds the raw transaction's bytes, 1 when the
 *                  reply held no raw transaction and out holds the whole
 *                  reply envelope.
 *          out:    the output; null asks for its length (nothing else is
 *                  written).
 * In/Out:  outLen: the capacity of out on entry, the output's length on
 *                  return. */
TOLVARIS_API int GenRawTx(uint32_t code, const char* txinfo, uint32_t* isText, unsigned char* out, uint32_t* outLen);

#endif
