// RunModule_AMO on arbitrary request texts: it never crashes, always
// answers, returns 0 or 1, its reply is strict JSON in UTF-8 without
// repeated keys, and every success that carries "tx" carries the Base64 of
// such a text, written as Go's encoder writes it ('<', '>', '&', U+2028 and
// U+2029 escaped), whose payload names accounts by addresses only and never
// pays or appoints the sender, moves currencies of decimal digits below
// 2^256 - 1, names parcels and custody by hex bytes, keeps its uint32
// members within 32 bits, stakes with 32-byte keys and votes true or false.
#include <json/json.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "command/json_check.h"
#include "text/text.h"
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

// Bytes as signed: an even number of upper-case hex digits, at least
// `minBytes` of them.
bool IsSignedHexBytes(const Json::Value& v, size_t minBytes) {
  if (!v.isString()) return false;
  const std::string text = v.asString();
  return text.size() % 2 == 0 && text.size() >= 2 * minBytes &&
         text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// A currency of the chain: one or more decimal digits, below 2^256 - 1.
bool IsCurrency(const Json::Value& v) {
  return v.isString() && IsDecimalDigits(v.asString()) &&
         CompareDecimalDigits(v.asString(),
                              "115792089237316195423570985008687907853269984665640564039457584007913129639935") < 0;
}

// Whether the signed payload's values are as the chain reads them:
// currencies, a validator key of 32 bytes, a bare true or false, parcel ids
// of more than 4 bytes and custody of hex bytes, uint32 members of 32 bits.
bool ValuesAreTheChains(const Json::Value& payload) {
  for (const char* key : {"amount", "registration_fee", "hosting_fee", "payment", "dealer_fee"})
    if (payload.isMember(key) && !IsCurrency(payload[key])) return false;
  const Json::Value& validator = payload["validator"];
  if (!validator.isNull() && (!IsSignedHexBytes(validator, 32) || validator.asString().size() != 64)) return false;
  if (payload.isMember("target") && !IsSignedHexBytes(payload["target"], 5)) return false;
  if (payload.isMember("custody") && !IsSignedHexBytes(payload["custody"], 0)) return false;
  for (const char* key : {"draft_id", "storage", "udc"})
    if (payload.isMember(key) && !payload[key].isUInt()) return false;
  return payload["approve"].isNull() || payload["approve"].isBool();
}

// Whether the payload pays or appoints the sender: the chain refuses it.
bool NamesTheSender(const Json::Value& payload, const Json::Value& sender) {
  if (payload["to"] == sender) return true;
  for (const Json::Value& e : payload["operators"])
    if (e == sender) return true;
  return false;
}

// Whether the text holds a character Go's encoder would write escaped: the
// chain verifies the text it writes again, so it must be the one signed.
bool HasHtmlSensitive(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = 0;
    if (HtmlSensitiveAt(std::string_view(text).substr(i), code) != 0) return true;
  }
  return false;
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
  if (HasHtmlSensitive(text)) Fail("tx holds a character the chain writes escaped", request, reply);
  Json::Value signedTx;
  if (!reader->parse(text.data(), text.data() + text.size(), &signedTx, &errs) || !signedTx.isObject())
    Fail("tx unreadable", request, reply);
  if (!AccountsAreAddresses(signedTx["payload"])) Fail("an account signed that is no address", request, reply);
  if (!ValuesAreTheChains(signedTx["payload"])) Fail("a value signed that the chain refuses", request, reply);
  if (NamesTheSender(signedTx["payload"], signedTx["sender"])) Fail("a payment to the sender signed", request, reply);
  return 0;
}
