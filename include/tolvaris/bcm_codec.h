#ifndef TOLVARIS_BCM_CODEC_H
#define TOLVARIS_BCM_CODEC_H

#include <stdint.h>

#include "tolvaris/export.h"

/* Hex, bit regrouping, Base64, Base58Check and Base32. Buffers, size queries
 * and codes follow bcm_core.h: an output is a buffer and a pointer to its
 * length (capacity on entry, written length on return) and a null output
 * buffer asks for the needed length, which for the decoders is an upper
 * bound (the text's length). A needed length above INT32_MAX is refused with
 * the export's capacity code. Text outputs end with a NUL that the returned
 * length does not count; the needed length does. */

/* Base58Check alphabets. Any value other than TOLVARIS_BASE58_XRP selects
 * Bitcoin's. */
#define TOLVARIS_BASE58_BITCOIN 0u
#define TOLVARIS_BASE58_XRP 1u

/* Hex digits to bytes.
 *
 * Returns: 0 on success; 65 hex or outLen is null; 78 the capacity is below
 *          ceil(digits / 2); 84 a character is not a hex digit.
 * In:      hex:    hex digits, either case, no "0x" prefix, NUL-terminated.
 *                  An odd count reads as if a 0 stood in front ("abc" gives
 *                  0a bc).
 * Out:     out:    the bytes; null asks for ceil(digits / 2).
 * In/Out:  outLen: the capacity of out on entry, the byte count on return. */
TOLVARIS_API int BCMConvHexStrToByteArr(const char* hex, unsigned char* out, uint32_t* outLen);

/* Bytes to hex digits.
 *
 * Returns: 0 on success; 105 in or outLen is null; 118 the capacity is
 *          below 2 * inLen + 1; 124 the conversion failed.
 * In:      in:     the bytes (not null, even when inLen is 0).
 *          inLen:  their count.
 *          upper:  1 for upper-case digits, any other value lower-case.
 * Out:     out:    2 * inLen digits and a NUL; null asks for 2 * inLen + 1.
 * In/Out:  outLen: the capacity of out on entry, 2 * inLen on return. */
TOLVARIS_API int BCMConvByteArrToHexStr(const unsigned char* in, uint32_t inLen, int upper, char* out,
                                        uint32_t* outLen);

/* Regroups a stream of fromBits-bit values into toBits-bit values, most
 * significant bit first, one value per byte (8 to 5 bits for bech32 data, 5
 * to 8 back). Splitting into narrower values pads the last one with zero
 * bits; joining into wider values keeps a partial last value only when it
 * is not zero (no check that the padding is zero or short: an address
 * decoder must make it).
 *
 * Returns: 0 on success; 145 in or outLen is null, or a width is outside
 *          1..8; 158 the capacity is below the needed count, or inLen is
 *          above INT32_MAX; 164 the regrouping failed.
 * In:      in:       the values, one per byte (only the low fromBits bits
 *                    count).
 *          inLen:    their count.
 *          fromBits: the width of an input value, 1..8.
 *          toBits:   the width of an output value, 1..8.
 * Out:     out:      the values; null asks for
 *                    (inLen * fromBits + 1) / toBits + 1.
 * In/Out:  outLen:   the capacity of out on entry, the value count on
 *                    return. */
TOLVARIS_API int BCMConvBitToBit(const unsigned char* in, uint32_t inLen, uint32_t fromBits, int toBits,
                                 unsigned char* out, uint32_t* outLen);

/* The capacity BCMGenBase64Encode needs for len bytes. Opens no trail.
 *
 * Returns: 4 * len / 3 + 4, or -1 when that is above INT32_MAX.
 * In:      len: the byte count. */
TOLVARIS_API int BCMGenBase64EncodeLen(uint32_t len);

/* Base64 text (standard alphabet, "=" padding, no line breaks).
 *
 * Returns: 0 on success; 190 in or outLen is null; 203 the capacity is
 *          below 4 * inLen / 3 + 4; 209 the encoding failed.
 * In:      in:     the bytes (not null, even when inLen is 0).
 *          inLen:  their count.
 * Out:     out:    the text and a NUL; null asks for 4 * inLen / 3 + 4.
 * In/Out:  outLen: the capacity of out on entry, the text length
 *                  (4 * ceil(inLen / 3)) on return. */
TOLVARIS_API int BCMGenBase64Encode(const unsigned char* in, uint32_t inLen, char* out, uint32_t* outLen);

/* Bytes of a Base64 text. Line breaks (LF or CR LF), blanks before a break
 * or at the end, and a missing padding are accepted; a lone last character,
 * a third "=" or data after "=" are not.
 *
 * Returns: 0 on success; 230 text or outLen is null; 243 the capacity is
 *          below the text's length; 249 the text is not Base64.
 * In:      text:   NUL-terminated Base64 text.
 * Out:     out:    the bytes; null asks for the text's length.
 * In/Out:  outLen: the capacity of out on entry (at least the text's
 *                  length), the byte count on return. */
TOLVARIS_API int BCMGenBase64Decode(const char* text, unsigned char* out, uint32_t* outLen);

/* The capacity BCMGenBase58CheckEncode needs for len payload bytes. Opens no
 * trail.
 *
 * Returns: (len + 4) * 138 / 100 + 2, or -1 when that is above INT32_MAX.
 * In:      len: the payload's byte count. */
TOLVARIS_API int BCMGenBase58CheckEncodeLen(uint32_t len);

/* Base58Check text of a payload: Base58 of the payload followed by the first
 * 4 bytes of its double SHA-256. The payload is taken whole: a version byte
 * (0x00 for a Bitcoin P2PKH address, 0x80 for a WIF key) is the caller's to
 * put in front.
 *
 * Returns: 0 on success; 275 payload or outLen is null; 288 the capacity is
 *          below (len + 4) * 138 / 100 + 2; 294 the encoding failed.
 * In:      alphabet: TOLVARIS_BASE58_BITCOIN or TOLVARIS_BASE58_XRP.
 *          payload:  the bytes (not null, even when len is 0).
 *          len:      their count.
 * Out:     out:      the text and a NUL; null asks for
 *                    (len + 4) * 138 / 100 + 2.
 * In/Out:  outLen:   the capacity of out on entry, the text length on
 *                    return. */
TOLVARIS_API int BCMGenBase58CheckEncode(uint32_t alphabet, const unsigned char* payload, uint32_t len, char* out,
                                         uint32_t* outLen);

/* The payload of a Base58Check text, its checksum checked and removed.
 *
 * Returns: 0 on success; 315 text or outLen is null; 328 the capacity is
 *          below the text's length; 334 the text is empty, holds a
 *          character outside the alphabet, decodes to fewer than 4 bytes or
 *          its checksum does not match.
 * In:      alphabet: TOLVARIS_BASE58_BITCOIN or TOLVARIS_BASE58_XRP.
 *          text:     NUL-terminated Base58Check text.
 * Out:     out:      the payload (the version byte included); null asks for
 *                    the text's length.
 * In/Out:  outLen:   the capacity of out on entry (at least the text's
 *                    length), the payload length on return. */
TOLVARIS_API int BCMGenBase58CheckDecode(uint32_t alphabet, const char* text, unsigned char* out, uint32_t* outLen);

/* 5-bit values to characters of the bech32 set
 * "qpzry9x8gf2tvdw0s3jn54khce6mua7l", one each: no prefix, separator or
 * checksum (a bech32 address is those around this).
 *
 * Returns: 0 on success; 355 values or outLen is null; 368 the capacity is
 *          below 4 * count / 3 + 4; 374 a value is above 31.
 * In:      values: the values, 0..31, one per byte.
 *          count:  their count.
 * Out:     out:    count characters and a NUL; null asks for
 *                  4 * count / 3 + 4.
 * In/Out:  outLen: the capacity of out on entry, count on return. */
TOLVARIS_API int BCMGenBase32Encode(const unsigned char* values, uint32_t count, char* out, uint32_t* outLen);

/* The 5-bit values of characters of the bech32 set, either case.
 *
 * Returns: 0 on success; 395 text or outLen is null; 408 the capacity is
 *          below the text's length; 414 a character is outside the set.
 * In:      text:   NUL-terminated text.
 * Out:     out:    one value (0..31) per character, no NUL; null asks for
 *                  the text's length.
 * In/Out:  outLen: the capacity of out on entry, the value count on
 *                  return. */
TOLVARIS_API int BCMGenBase32Decode(const char* text, unsigned char* out, uint32_t* outLen);

#endif
