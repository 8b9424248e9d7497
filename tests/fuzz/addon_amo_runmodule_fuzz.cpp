// RunModule_AMO on arbitrary request texts: it never crashes, always
// answers, returns 0 or 1, its reply is strict JSON in UTF-8 without
// repeated keys, and every success that carries "tx" carries the Base64 of
// such a text, whose payload names accounts by addresses only, moves
// amounts of decimal digits only, stakes with 32-byte keys and votes true
// or false.
#include <json/json.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "command/json_check.h"
#include "tolvaris/bcm_codec.h"

extern "C" int RunModule_AMO(const char* action, const char* addon, const char* request, char** out);
extern "C" int FreeMem_AMO(char* text);

namespace {

[[noreturn]] void Fail(const char* what, const std::string& request, const std::string& reply) {
  std::fprintf(stderr, "%s\nrequest: %s\nreply: %s\n", what, request.c_str(), reply.c_str());
  std::abort();
}

// An address as it is signed: 40 upper-case hex digits.
bool IsSignedAddress(const Json::Value& v) {
  if (!v.isString()) return false;
  const std::string text = v.asString();
  return text.size() == 40 && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Whether the signed payload's amount, validator key and vote are as the
// chain reads them: one or more decimal digits, 32 bytes in upper-case hex,
// a bare true or false.
bool ValuesAreTheChains(const Json::Value& payload) {
  const Json::Value& amount = payload["amount"];
  if (!amount.isNull() && (!amount.isString() || amount.asString().empty() ||
                           amount.asString().find_first_not_of("0123456789") != std::string::npos))
    return false;
  const Json::Value& validator = payload["validator"];
  if (!validator.isNull() && (!validator.isString() || validator.asString().size() != 64 ||
                              validator.asString().find_first_not_of("0123456789ABCDEF") != std::string::npos))
    return false;
  return payload["approve"].isNull() || payload["approve"].isBool();
}

// Whether every member of a signed payload that names an account holds an
// address.
bool AccountsAreAddresses(const Json::Value& payload) {
  if (!payload.isObject()) return false;
  for (const char* key : {"to", "recipient", "proxy_account", "dealer", "holder"})
    if (payload.isMember(key) && !IsSignedAddress(payload[key])) return false;
  const Json::Value& operators = payload["operators"];
  if (operators.isNull()) return true;
  if (!operators.isArray()) return false;
  for (const Json::Value& e : operators)
    if (!IsSignedAddress(e)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string request(reinterpret_cast<const char*>(data), size);
  char* out = nullptr;
  const int rc = RunModule_AMO("fuzz", "amo", request.c_str(), &out);
  if (out == nullptr) Fail("no reply", request, "");
  const std::string reply = out;
  if (FreeMem_AMO(out) != 0) Fail("FreeMem_AMO", request, reply);
  if (rc != 0 && rc != 1) Fail("code neither 0 nor 1", request, reply);
  if (!IsStrictJson(reply)) Fail("reply is not strict UTF-8 JSON", request, reply);
  if (rc != 0) return 0;

  Json::Value v;
  Json::CharReaderBuilder builder;
  std::string errs;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(reply.data(), reply.data() + reply.size(), &v, &errs)) Fail("reply unreadable", request, reply);
  if (!v.isObject() || !v.isMember("tx")) return 0;
  if (!v["tx"].isString()) Fail("tx is not a text", request, reply);
  const std::string tx = v["tx"].asString();
  std::vector<unsigned char> raw(tx.size() + 1);
  uint32_t len = static_cast<uint32_t>(raw.size());
  if (BCMGenBase64Decode(tx.c_str(), raw.data(), &len) != 0) Fail("tx is not Base64", request, reply);
  const std::string text(raw.begin(), raw.begin() + len);
  if (!IsStrictJson(text)) Fail("tx is not strict JSON", request, reply);
  Json::Value signedTx;
  if (!reader->parse(text.data(), text.data() + text.size(), &signedTx, &errs) || !signedTx.isObject())
    Fail("tx unreadable", request, reply);
  if (!AccountsAreAddresses(signedTx["payload"])) Fail("an account signed that is no address", request, reply);
  if (!ValuesAreTheChains(signedTx["payload"])) Fail("an amount, key or vote signed the chain refuses", request, reply);
  return 0;
}
