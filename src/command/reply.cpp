/*
 * Appends JSON fragments to a SecureText. Each pair writer goes through AddKey, which picks the
 * comma from the text's last byte, and escapes key and value through AppendJsonEscaped. The
 * envelope and the failure object open with "{" or a fixed first pair, so the pairs added after
 * them join correctly.
 */
#include "command/reply.h"

#include <cstdio>

#include "text/text.h"
#include "tolvaris/bcm_core.h"

namespace {
// A "," goes between pairs: not at the start of the text or of an object.
void AddKey(SecureText& out, std::string_view key) {
  // After MakeFailureObject's fixed first pair the last byte is a quote, so its err_msg pair gets
  // a comma; right after "{" none is added.
  if (!out.empty() && out.back() != '{') out.push_back(',');
  out.push_back('"');
  AppendJsonEscaped(out, key);
  out.append("\":");
}
}  // namespace

void AddPair(SecureText& out, std::string_view key, std::string_view value) {
  AddKey(out, key);
  out.push_back('"');
  AppendJsonEscaped(out, value);
  out.push_back('"');
}

void AddHexPair(SecureText& out, std::string_view key, const unsigned char* data, size_t len) {
  static const char kHex[] = "0123456789abcdef";
  AddKey(out, key);
  out.push_back('"');
  // No bytes give "" rather than "0x".
  if (len > 0) {
    out.append("0x");
    for (size_t i = 0; i < len; ++i) {
      // Each byte gives two digits, high nibble first: 0xAB becomes "ab".
      out.push_back(kHex[data[i] >> 4]);
      out.push_back(kHex[data[i] & 15]);
    }
  }
  out.push_back('"');
}

void AddArrayPair(SecureText& out, std::string_view key, const std::vector<std::string_view>& items) {
  AddKey(out, key);
  out.push_back('[');
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(',');
    out.push_back('"');
    AppendJsonEscaped(out, items[i]);
    out.push_back('"');
  }
  out.push_back(']');
}

SecureText MakeErrMsg(const char* label) {
  SecureText msg("ostrel Ver(");
  // Version and last error are read from the core library at call time; the text ends with the
  // last error.
  msg.append(BCMGetVer());
  msg.append(") Func(");
  msg.append(label);
  msg.append(") detail(");
  msg.append(BCMGetLastErr());
  return msg;
}

void AddCoreErrMsg(SecureText& out, const char* label) { AddPair(out, "err_msg", MakeErrMsg(label)); }

void MakeFailureObject(SecureText& out, std::string_view message) {
  out.clear();
  out.append(R"j({"err_code":"100")j");
  AddPair(out, "err_msg", message);
  out.push_back('}');
}

SecureText MakeResultEnvelope(std::string_view action, std::string_view addon, bool success,
                              std::string_view returnObject) {
  SecureText env("{");
  AddPair(env, "action", action);
  if (!addon.empty()) AddPair(env, "addon", addon);
  AddPair(env, "result", success ? "success" : "fail");
  env.append(",\"return\":");
  // returnObject goes in unescaped, so the caller must pass a complete JSON value.
  env.append(returnObject);
  env.push_back('}');
  return env;
}

std::string DecimalText(int64_t value) {
  // 24 bytes hold the longest int64 text, "-9223372036854775808" (20 characters), and its NUL.
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
  return buf;
}
