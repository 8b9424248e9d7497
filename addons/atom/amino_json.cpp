/*
 * Builds JSON text from an ordered tree of strings, objects and arrays. Both writers share one
 * recursive Write; its sorted flag decides whether object members are reordered by key and,
 * inverted, whether apostrophes are escaped. FindInvalidUtf8 walks the same tree so a caller can
 * refuse text before writing, since the escaper copies bytes of 0x80 and above unchanged.
 */
#include "atom/amino_json.h"

#include <algorithm>

#include "text/text.h"

AminoValue AminoValue::Text(std::string text) {
  AminoValue v(Kind::kText);
  v.text_ = std::move(text);
  return v;
}

AminoValue AminoValue::Object() { return AminoValue(Kind::kObject); }
AminoValue AminoValue::Array() { return AminoValue(Kind::kArray); }

// Keys are not merged: a key added twice is kept and written twice, in added order even when
// sorted, because the sort is stable.
AminoValue& AminoValue::Add(std::string key, AminoValue value) {
  members_.emplace_back(std::move(key), std::move(value));
  return *this;
}

AminoValue& AminoValue::Push(AminoValue value) {
  items_.push_back(std::move(value));
  return *this;
}

namespace {

// Characters with a two-character escape.
struct ShortEscape {
  unsigned char c;
  const char* text;
};
constexpr ShortEscape kShortEscapes[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\b', "\\b"}, {'\f', "\\f"},
                                         {'\n', "\\n"}, {'\r', "\\r"},  {'\t', "\\t"}};

// A JSON string as the chain writes it: the short escapes above, other
// control characters as \u00xx, the characters Go escapes for HTML ('<',
// '>', '&', U+2028, U+2029: HtmlSensitiveAt) as \u escapes, everything else
// raw UTF-8. With `apostrophe` set, "'" becomes \u0027 as well.
void AppendEscaped(std::string& out, const std::string& text, bool apostrophe) {
  out.push_back('"');
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const ShortEscape* shortEscape = nullptr;
    for (const ShortEscape& e : kShortEscapes) {
      if (e.c == c) shortEscape = &e;
    }
    if (shortEscape != nullptr) {
      out += shortEscape->text;
      continue;
    }
    uint32_t code = c;
    // HtmlSensitiveAt gives how many bytes the sensitive character spans and sets code to its code
    // point; for U+2028, three UTF-8 bytes, i skips the other two after the escape is written.
    const size_t htmlLen = HtmlSensitiveAt(std::string_view(text).substr(i), code);
    if (c < 0x20 || (apostrophe && c == '\'') || htmlLen != 0) {
      AppendUnicodeEscape(out, code);
      if (htmlLen != 0) i += htmlLen - 1;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
}

void Write(std::string& out, const AminoValue& v, bool sorted) {
  switch (v.kind()) {
    // Strings escape apostrophes exactly when members are not sorted.
    case AminoValue::Kind::kText: AppendEscaped(out, v.text(), !sorted); return;
    case AminoValue::Kind::kArray: {
      out.push_back('[');
      bool first = true;
      for (const AminoValue& item : v.items()) {
        if (!first) out.push_back(',');
        first = false;
        Write(out, item, sorted);
      }
      out.push_back(']');
      return;
    }
    case AminoValue::Kind::kObject: {
      // Sorting pointers reorders the members without copying their subtrees; std::string
      // comparison orders keys by byte value.
      std::vector<const std::pair<std::string, AminoValue>*> members;
      members.reserve(v.members().size());
      for (const auto& m : v.members()) members.push_back(&m);
      if (sorted) {
        std::stable_sort(members.begin(), members.end(),
                         [](const auto* a, const auto* b) { return a->first < b->first; });
      }
      out.push_back('{');
      bool first = true;
      for (const auto* m : members) {
        if (!first) out.push_back(',');
        first = false;
        AppendEscaped(out, m->first, !sorted);
        out.push_back(':');
        Write(out, m->second, sorted);
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

std::string WriteAminoSorted(const AminoValue& value) {
  std::string out;
  Write(out, value, true);
  return out;
}

std::string WriteAminoInOrder(const AminoValue& value) {
  std::string out;
  Write(out, value, false);
  return out;
}

const std::string* FindInvalidUtf8(const AminoValue& value) {
  switch (value.kind()) {
    case AminoValue::Kind::kText: return IsValidUtf8(value.text()) ? nullptr : &value.text();
    case AminoValue::Kind::kArray:
      for (const AminoValue& item : value.items()) {
        if (const std::string* bad = FindInvalidUtf8(item)) return bad;
      }
      return nullptr;
    case AminoValue::Kind::kObject:
      for (const auto& m : value.members()) {
        // Keys are checked before their values, depth-first in added order, so the first bad text
        // in the in-order writer's output is the one returned.
        if (!IsValidUtf8(m.first)) return &m.first;
        if (const std::string* bad = FindInvalidUtf8(m.second)) return bad;
      }
      return nullptr;
  }
  return nullptr;
}
