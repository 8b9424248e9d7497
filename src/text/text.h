#ifndef TOLVARIS_TEXT_TEXT_H
#define TOLVARIS_TEXT_TEXT_H

// String, hex and number helpers shared by the core's JSON layer and every
// add-on, which compiles this file in: it sits below both and depends on
// nothing but the standard library and the header-only constant-time check
// marks.
//
// Conventions of the JSON layer:
// - bytes travel as "0x" followed by two lower-case hex digits per byte (no
//   bytes: the empty text); a text without the "0x" prefix stands for its own
//   bytes;
// - a flag is true only for "true" in any mix of case;
// - a number is decimal digits or "0x" followed by hex digits, no sign.
//
// The reading rule for request arguments (the Arg* functions below): a
// "0x" text with a character that is not a hex digit, a number text outside
// the number convention and a text holding a NUL character are refused with
// ArgumentRefused, whose message names the argument, rather than read as
// the empty text or 0. The empty text stays empty, and reads as 0.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Every occurrence of `search` replaced by `replacement`, scanning left to
// right; an inserted replacement is never searched again. An empty `search`
// leaves the text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement);

// Pieces between delimiters, empty pieces included ("a;" gives "a" and "");
// the empty text gives no pieces. An empty delimiter gives the text whole.
std::vector<std::string> SplitString(std::string_view text, std::string_view delimiter);

// ASCII a-z upper-cased; every other byte kept. No locale.
std::string ToUpper(std::string_view text);

// "0x" + lower-case hex; no bytes give the empty text.
std::string BytesToHex(const unsigned char* data, size_t len);
inline std::string BytesToHex(const std::vector<unsigned char>& bytes) {
  return BytesToHex(bytes.data(), bytes.size());
}

// "0x"-prefixed hex (lower-case x) to bytes; an odd digit count gains a
// leading "0"; any character other than 0-9, a-f, A-F among the digits makes
// the result empty. A text without the prefix gives its own bytes.
std::vector<unsigned char> HexToBytes(std::string_view text);

// True exactly when the text upper-cases to "TRUE".
bool StrToBool(std::string_view text);

// Decimal, or hex after "0x". The empty text is 0. Throws std::out_of_range
// above the type's maximum and std::invalid_argument for "0x" without digits
// and for a text with any other character (a sign, a blank, a point, an
// exponent, a capital X): a malformed number is never read as 0.
int32_t StrToInt(std::string_view text);
uint64_t StrToUInt64(std::string_view text);

// A request argument refused by the reading rule; what() names the argument
// ("data is not hex text").
class ArgumentRefused : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// True for a text without the "0x" prefix, and for "0x" followed by hex
// digits only (none, too: no bytes).
bool IsHexText(std::string_view text);
// True for the empty text, decimal digits, and "0x" followed by hex digits.
bool IsNumberText(std::string_view text);
// True when the text begins with "0x" (lower-case x).
bool HasHexPrefix(std::string_view text);
// An unsigned decimal integer written one way only: "0", or a digit 1-9
// followed by digits. A chain that decodes a number and writes it back
// writes this form.
bool IsCanonicalDecimal(std::string_view text);
// One or more decimal digits and nothing else; leading zeros allowed.
bool IsDecimalDigits(std::string_view text);
// Two texts of decimal digits (IsDecimalDigits) compared as numbers, of any
// length, leading zeros ignored: below 0 when a < b, 0 when equal, above 0
// when a > b.
int CompareDecimalDigits(std::string_view a, std::string_view b);
// The largest unsigned integers of 32, 64 and 256 bits as canonical decimal
// text: the limits a chain's fixed-width numbers are compared against
// (CompareDecimalDigits).
inline constexpr std::string_view kDecimalMaxUint32 = "4294967295";
inline constexpr std::string_view kDecimalMaxUint64 = "18446744073709551615";
inline constexpr std::string_view kDecimalMaxUint256 =
    "115792089237316195423570985008687907853269984665640564039457584007913129639935";

// Two texts that may be secret (a passphrase, a key as hex) compared whole,
// without an early exit: the time depends on their lengths alone. True when
// they hold the same bytes.
bool SameSecretText(std::string_view a, std::string_view b);

// The argument `name` checked for a NUL character ("<name> holds a NUL
// character"); returns the text.
std::string_view ArgTextChecked(std::string_view name, std::string_view text);
// HexToBytes of the argument; "<name> is not hex text" for a "0x" text with
// a character that is not a hex digit, and the NUL check above.
std::vector<unsigned char> ArgHexToBytes(std::string_view name, std::string_view text);
// ArgHexToBytes for a text that stands for bytes of a fixed meaning (a key,
// an address, a hash or transaction id, a script, a signature): an odd number
// of digits after "0x" is refused ("<name> has an odd number of hex digits")
// instead of read with a leading "0", which would name other bytes.
std::vector<unsigned char> ArgByteHexToBytes(std::string_view name, std::string_view text);
// The odd-digit rule of ArgByteHexToBytes alone, for a member whose other
// texts are read in a way of their own: a "0x" hex text with an odd number
// of digits is refused; any other text is left to the caller.
void ArgCheckByteHexDigits(std::string_view name, std::string_view text);
// StrToInt / StrToUInt64 of the argument; "<name> is not a number" for a
// text outside the number convention ("0x" alone and values out of range
// throw as StrToInt does).
int32_t ArgToInt(std::string_view name, std::string_view text);
uint64_t ArgToUInt64(std::string_view name, std::string_view text);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// How many bytes the UTF-8 sequence at the start of `text` (not empty) takes:
// a whole well-formed sequence (`wellFormed` true), or its longest ill-formed
// start (at least one byte; `wellFormed` false), the part a reader replaces
// by one U+FFFD. So C0 20 gives 1, ED A0 80 gives 1 three times, and F4 90 80
// 80 gives 1 four times.
size_t Utf8SequenceLength(std::string_view text, bool& wellFormed);

// Go's JSON encoder writes five characters of every string as \u escapes, so
// that its JSON can stand inside HTML or a script: '<', '>', '&' (\u003c,
// \u003e, \u0026) and the separators U+2028 and U+2029 (\u2028, \u2029).
// How many bytes of such a character `text` starts with (1, or 3 for a
// separator), its code point in `code`; 0 when it starts with none.
size_t HtmlSensitiveAt(std::string_view text, uint32_t& code);
// The JSON text with each of those characters written as its \u escape, in
// lower-case hex, as Go's encoder writes a text it copies raw (a
// json.RawMessage): in a JSON text they stand only inside strings, so nothing
// else changes, and a text without them comes back unchanged.
std::string HtmlSafeJson(std::string_view json);

// U+FFFD in UTF-8: what text that is not UTF-8 is written as.
inline constexpr char kReplacementChar[] = "\xef\xbf\xbd";

// Appends `text` to `out` with every ill-formed UTF-8 sequence replaced by
// U+FFFD (Utf8SequenceLength); UTF-8 text is appended unchanged.
void AppendValidUtf8(std::string& out, std::string_view text);

// Appends the JSON escape \uXXXX of the UTF-16 unit `unit` (lower-case hex)
// to `out` (any string-like container with push_back).
template <class Out>
void AppendUnicodeEscape(Out& out, unsigned unit) {
  static const char kHex[] = "0123456789abcdef";
  out.push_back('\\');
  out.push_back('u');
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 15]);
}

// The text as the inside of a JSON string: '"' and '\' get a backslash, bytes
// below 0x20 become \b \f \n \r \t or \u00XX, and a sequence that is not
// UTF-8 becomes U+FFFD, so the result is always UTF-8. Every other byte is
// kept: a UTF-8 text that needs no escaping comes back unchanged.
std::string JsonEscape(std::string_view text);
// Appends the escaped text to `out` (any string-like container with push_back).
template <class Out>
void AppendJsonEscaped(Out& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      bool wellFormed = false;
      const size_t len = Utf8SequenceLength(text.substr(i), wellFormed);
      if (wellFormed) {
        for (size_t k = 0; k < len; ++k) out.push_back(text[i + k]);
      } else {
        for (size_t k = 0; k < 3; ++k) out.push_back(kReplacementChar[k]);
      }
      i += len - 1;
      continue;
    }
    switch (c) {
      // clang-format off
      case '"': out.push_back('\\'); out.push_back('"'); break;
      case '\\': out.push_back('\\'); out.push_back('\\'); break;
      case '\b': out.push_back('\\'); out.push_back('b'); break;
      case '\f': out.push_back('\\'); out.push_back('f'); break;
      case '\n': out.push_back('\\'); out.push_back('n'); break;
      case '\r': out.push_back('\\'); out.push_back('r'); break;
      case '\t': out.push_back('\\'); out.push_back('t'); break;
      // clang-format on
      default:
        if (u < 0x20) {
          AppendUnicodeEscape(out, u);
        } else {
          out.push_back(c);
        }
    }
  }
}

#endif
