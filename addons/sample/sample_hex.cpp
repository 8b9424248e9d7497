/*
 * Decodes hex text, giving no bytes for a 0x text of odd length.
 */
#include "sample_hex.h"

#include "text/text.h"

namespace sample {

std::vector<unsigned char> HexToBytes(std::string_view text) {
  if (HasHexPrefix(text) && text.size() % 2 != 0) return {};
  return ::HexToBytes(text);
}

}  // namespace sample
