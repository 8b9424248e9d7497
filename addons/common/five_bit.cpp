#include "common/five_bit.h"

#include <string>

#include "tolvaris/bcm_codec.h"

bool DecodeFiveBitText(std::string_view chars, Bytes& values) {
  // The decoder reads up to a NUL: one inside the text ends it early, and
  // the count then falls short.
  const std::string text(chars);
  values.assign(text.size() + 1, 0);
  uint32_t len = static_cast<uint32_t>(values.size());
  if (BCMGenBase32Decode(text.c_str(), values.data(), &len) != 0 || len != text.size()) return false;
  values.resize(len);
  return true;
}

bool HasCleanPadding(const Bytes& values) {
  const size_t spare = values.size() * 5 % 8;
  if (spare > 4) return false;
  return spare == 0 || (values.back() & ((1u << spare) - 1)) == 0;
}

bool HasUpperCase(std::string_view text) {
  for (char c : text)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}
