#ifndef TOLVARIS_BCM_MNEMONIC_H
#define TOLVARIS_BCM_MNEMONIC_H

#include <stdint.h>

#include "tolvaris/export.h"

/* BIP39 mnemonics (English word list) and Shamir share mnemonics. Texts are
 * NUL-terminated UTF-8, words separated by one space. An output is a buffer
 * and a pointer to its length: capacity on entry, written length on return
 * (texts: without their NUL, which is written). A null output buffer asks
 * for the needed length. On failure the length is unchanged. Codes follow
 * bcm_core.h. */

/* The mnemonic of some entropy: 3 words for every 4 bytes, the last word
 * carrying a checksum. Draw the entropy with BCMGenEntropy.
 *
 * Returns: 0 on success; 924 entropy or outLen is null; 931 entropyLen is
 *          not one of the lengths below; 943 the capacity is below
 *          entropyLen * 3 / 4 * 11; 949 the generation failed.
 * In:      entropy:    the entropy.
 *          entropyLen: its length in bytes (not bits): 16, 20, 24, 28 or
 *                      32 for 12, 15, 18, 21 or 24 words, or 64, 80, 96,
 *                      112 or 128 for 48 to 96 words.
 * Out:     out:        the mnemonic and a NUL; null asks for
 *                      entropyLen * 3 / 4 * 11 (11 characters a word).
 * In/Out:  outLen:     the capacity of out on entry, the mnemonic's length
 *                      on return. */
TOLVARIS_API int BCMGenMnemonic(const unsigned char* entropy, int entropyLen, char* out, int* outLen);

/* The entropy of a valid mnemonic (word list, word count, checksum).
 *
 * Returns: 0 on success; 970 mnemonic or outLen is null; 983 the capacity is
 *          below the mnemonic's text length; 989 the mnemonic is not valid.
 * In:      mnemonic: the mnemonic, lower-case words of the list.
 * Out:     out:      the entropy (4 bytes for every 3 words); null asks for
 *                    the mnemonic's text length, an upper bound.
 * In/Out:  outLen:   the capacity of out on entry (at least the mnemonic's
 *                    text length), the entropy's length on return. */
TOLVARIS_API int BCMConvMnemonicToEntropy(const char* mnemonic, unsigned char* out, int* outLen);

/* The 64-byte BIP39 seed: PBKDF2-HMAC-SHA512 over the mnemonic's bytes with
 * the salt "mnemonic" + passphrase, 2048 iterations. The mnemonic is taken
 * as given, not validated (call BCMChkMnemonicValid first). Neither the
 * mnemonic nor the passphrase is normalised: their bytes are used as they
 * are, so the seeds of existing wallets stay what they were. BIP39 asks
 * for both in Unicode NFKD; to get the seed other BIP39 wallets make from
 * text that is not ASCII, pass it in NFKD (a passphrase "café" typed as
 * NFC, with U+00E9, gives another seed than "cafe" + U+0301).
 *
 * Returns: 0 on success; 1010 mnemonic or outLen is null; 1023 the capacity
 *          is below 64; 1029 the mnemonic is empty or blanks only ("mnemonic
 *          holds no word": its seed anyone could compute), or the
 *          derivation failed (passphrase is null).
 * In:      mnemonic:   the mnemonic, with at least one character that is
 *                      not a space, tab, CR or LF.
 *          passphrase: the passphrase, "" for none (not null).
 * Out:     out:        the seed (64 bytes); null asks for 64.
 * In/Out:  outLen:     the capacity of out on entry, 64 on return. */
TOLVARIS_API int BCMConvMnemonicToSeed(const char* mnemonic, const char* passphrase, unsigned char* out, int* outLen);

/* Whether a mnemonic is valid: every word in the list, 12, 15, 18, 21, 24,
 * 48, 60, 72, 84 or 96 words, and the checksum right.
 *
 * Returns: 0 when valid; 1049 mnemonic is null; 1055 not valid (the trail
 *          says why: the word, the count or the checksum).
 * In:      mnemonic: the mnemonic. */
TOLVARIS_API int BCMChkMnemonicValid(const char* mnemonic);

/* Whether a word is in the English list.
 *
 * Returns: 0 when it is; 1074 word is null; 1080 it is not.
 * In:      word: one lower-case word. */
TOLVARIS_API int BCMChkMnemonicWordValid(const char* word);

/* Splits a master mnemonic into share mnemonics, any need of which recover
 * it (Shamir's scheme over a prime field). Each share is three header words
 * and a mnemonic of the master's length; shares are joined by ";". The
 * shares come from fresh random numbers on every call (a size query's too),
 * so they differ between calls, their length does not.
 *
 * Returns: 0 on success; 1102 mnemonic or outLen is null; 1109 total is
 *          above 10 or below need; 1115 the master mnemonic is not valid;
 *          1121 the split failed (need below 2, a master of more than 24
 *          words); 1133 the capacity is below the needed length; 1139 the
 *          split failed.
 * In:      mnemonic: the master mnemonic, a valid one of 12 to 24 words.
 *          total:    the number of shares, at most 10.
 *          need:     how many shares recover the master, 2 to total.
 * Out:     out:      the shares joined by ";" and a NUL; null asks for
 *                    (words + 3) * total * 11.
 * In/Out:  outLen:   the capacity of out on entry, the text's length on
 *                    return. */
TOLVARIS_API int BCMConvMasterMnemonicToSSSMnemonic(const char* mnemonic, int total, int need, char* out, int* outLen);

/* Recovers the master mnemonic from share mnemonics of one split.
 *
 * Returns: 0 on success; 1160 shares or outLen is null; 1173 the capacity
 *          is below 264; 1179 the recovery failed (not exactly need shares
 *          of one split, a share that is not well formed).
 * In:      shares: exactly need shares joined by ";", in any order.
 * Out:     out:    the master mnemonic and a NUL; null asks for 264.
 * In/Out:  outLen: the capacity of out on entry (at least 264), the
 *                  mnemonic's length on return. */
TOLVARIS_API int BCMConvSSSMnemonicToMasterMnemonic(const char* shares, char* out, int* outLen);

#endif
