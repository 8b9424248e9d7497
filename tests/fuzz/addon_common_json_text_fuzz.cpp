// The add-ons' JSON reader and writer against jsoncpp on arbitrary bytes:
// both readers accept or refuse alike and build equal trees (types, doubles
// to the bit, texts byte for byte), and both writers give the same bytes
// for that tree, on one line and indented. Read keeping the numbers' texts,
// the tree is the same, and what the writer writes keeping them reads back
// as the tree written by value does, and from there on reads and writes
// without change. Nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../support/jsoncpp_reference.h"
#include "common/json_reader.h"
#include "common/json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* begin = reinterpret_cast<const char*>(data);
  Json::Value theirs;
  Json::Value ours;
  const bool theirVerdict = tvt::JsoncppRead(begin, begin + size, theirs);
  const bool ourVerdict = ReadJsonTree(std::string_view(begin, size), ours);
  if (theirVerdict != ourVerdict) std::abort();
  if (!theirVerdict) return 0;
  if (!tvt::SameJsonTree(theirs, ours)) std::abort();
  for (const char* indentation : {"", "  "}) {
    SecureText text;
    WriteJsonTree(ours, indentation, text);
    if (std::string(text) != tvt::JsoncppWrite(theirs, indentation)) std::abort();
  }
  Json::Value kept;
  if (!ReadJsonTree(std::string_view(begin, size), kept, true) || !tvt::SameJsonTree(theirs, kept)) std::abort();
  for (const char* indentation : {"", "  "}) {
    // Written by value, the tree reads back as `byValue` (a string that is
    // not UTF-8 comes back with U+FFFD); written keeping the numbers' texts,
    // as the same tree: only the numbers' texts differ, not their values.
    const std::string byValueText = tvt::JsoncppWrite(theirs, indentation);
    Json::Value byValue;
    SecureText once;
    WriteJsonTree(kept, indentation, once, true);
    Json::Value again;
    if (!tvt::JsoncppRead(byValueText.data(), byValueText.data() + byValueText.size(), byValue)) {
      // Two keys that are not UTF-8 ("\xff", "\xfe") are one key once
      // U+FFFD stands for their bytes: such a text names a key twice, and
      // the add-ons' reader refuses it as well.
      if (ReadJsonTree(once, again, true)) std::abort();
      continue;
    }
    if (!ReadJsonTree(once, again, true) || !tvt::SameJsonTree(byValue, again)) std::abort();
    // From there on (all text UTF-8, so keys keep their order) reading and
    // writing keeping the texts changes nothing.
    SecureText twice;
    WriteJsonTree(again, indentation, twice, true);
    Json::Value third;
    if (!ReadJsonTree(twice, third, true) || !tvt::SameJsonTree(again, third)) std::abort();
    SecureText thrice;
    WriteJsonTree(third, indentation, thrice, true);
    if (std::string(twice) != std::string(thrice)) std::abort();
  }
  return 0;
}
