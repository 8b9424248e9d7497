// RunModule_ATOM on arbitrary request texts: it never crashes, always
// answers with 0 or 1 and strict JSON in UTF-8 without repeated keys, and
// every "tx" it writes reads back as such JSON once its apostrophes are
// turned into double quotes, with every destination in it an address of its
// prefix that the chain decodes back to the same text, every coin one the
// chain accepts, every multi-send's outputs adding up to its inputs, and
// every commission rate written with the 18 places the chain writes back.
#include <json/json.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "atom/address.h"
#include "atom/coin.h"
#include "atom/number.h"
#include "command/json_check.h"
#include "text/text.h"

extern "C" int RunModule_ATOM(const char* action, const char* addon, const char* request, char** out);
extern "C" int FreeMem_ATOM(char* text);

namespace {

[[noreturn]] void Fail(const char* what, const std::string& request, const char* reply) {
  std::fprintf(stderr, "%s\nrequest: %s\nreply: %s\n", what, request.c_str(), reply ? reply : "(null)");
  std::abort();
}

bool StrictParse(const std::string& text, Json::Value& v) {
  Json::CharReaderBuilder b;
  Json::CharReaderBuilder::strictMode(&b.settings_);
  std::string errs;
  std::unique_ptr<Json::CharReader> r(b.newCharReader());
  try {
    return r->parse(text.data(), text.data() + text.size(), &v, &errs);
  } catch (...) {
    return false;
  }
}

// The destinations of a signed message ("value" of one element of "msg"):
// each must pass the rule the request was held to.
bool DestinationsHold(const Json::Value& value) {
  if (!value.isObject()) return true;
  const struct {
    const char* key;
    const char* prefix;
  } kMembers[] = {{"to_address", "cosmos1"},
                  {"validator_address", "cosmosvaloper1"},
                  {"validator_dst_address", "cosmosvaloper1"},
                  {"validator_src_address", "cosmosvaloper1"}};
  for (const auto& m : kMembers) {
    if (value.isMember(m.key) &&
        (!value[m.key].isString() || !AtomDestinationProblem(m.key, value[m.key].asString(), m.prefix).empty()))
      return false;
  }
  if (value["outputs"].isArray()) {
    for (const Json::Value& out : value["outputs"]) {
      if (!out.isObject() || !out["address"].isString() ||
          !AtomDestinationProblem("address", out["address"].asString(), "cosmos1").empty())
        return false;
    }
  }
  return true;
}

// One coin {"amount", "denom"} of a signed message, counted into `totals`
// when it is one the chain accepts.
bool CoinHolds(const Json::Value& coin, AtomCoinTotals& totals) {
  if (!coin.isObject() || !coin["amount"].isString() || !coin["denom"].isString()) return false;
  const std::string amount = coin["amount"].asString(), denom = coin["denom"].asString();
  if (!AtomCoinProblem("coin", amount, denom).empty()) return false;
  totals.Add(denom, amount);
  return true;
}

// The coins of a signed message (one element of "msg"): each must pass the
// rule the request was held to, and a multi-send's two sides must balance.
bool CoinsHold(const Json::Value& msg) {
  const Json::Value& value = msg["value"];
  if (!msg["type"].isString() || !value.isObject()) return true;
  const std::string type = msg["type"].asString();
  AtomCoinTotals unused;
  if (type == "cosmos-sdk/MsgSend") return value["amount"].isArray() && CoinHolds(value["amount"][0], unused);
  if (type == "cosmos-sdk/MsgCreateValidator") return CoinHolds(value["value"], unused);
  if (type == "cosmos-sdk/MsgDelegate" || type == "cosmos-sdk/MsgUndelegate" || type == "cosmos-sdk/MsgBeginRedelegate")
    return CoinHolds(value["amount"], unused);
  if (type != "cosmos-sdk/MsgMultiSend") return true;
  AtomCoinTotals sides[2];
  const char* const keys[2] = {"inputs", "outputs"};
  for (int side = 0; side < 2; ++side) {
    if (!value[keys[side]].isArray()) return false;
    for (const Json::Value& entry : value[keys[side]]) {
      if (!entry.isObject() || !entry["coins"].isArray()) return false;
      for (const Json::Value& coin : entry["coins"]) {
        if (!CoinHolds(coin, sides[side])) return false;
      }
    }
  }
  return AtomMultiSendBalanceProblem(sides[0], sides[1]).empty();
}

// The commission rates of a signed validator message: each as the chain
// writes a rate back.
bool RatesHold(const Json::Value& msg) {
  const Json::Value& value = msg["value"];
  if (!value.isObject()) return true;
  std::vector<const Json::Value*> rates;
  if (value["commission"].isObject()) {
    for (const char* k : {"rate", "max_rate", "max_change_rate"}) rates.push_back(&value["commission"][k]);
  }
  if (value.isMember("commission_rate")) rates.push_back(&value["commission_rate"]);
  for (const Json::Value* rate : rates) {
    if (!rate->isString() || !AtomRateProblem("rate", rate->asString()).empty()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string request(reinterpret_cast<const char*>(data), size);
  char* out = nullptr;
  const int rc = RunModule_ATOM("GenTx", "atom", request.c_str(), &out);
  if (out == nullptr) Fail("no reply", request, out);
  if (rc != 0 && rc != 1) Fail("return code other than 0 and 1", request, out);
  Json::Value reply;
  if (!IsStrictJson(out)) Fail("reply is not strict UTF-8 JSON", request, out);
  if (!StrictParse(out, reply)) Fail("reply is not JSON", request, out);
  if (rc == 0 && reply.isObject() && reply["tx"].isString()) {
    Json::Value tx;
    const std::string text = ReplaceAll(reply["tx"].asString(), "'", "\"");
    if (!IsStrictJson(text) || !StrictParse(text, tx) || !tx.isObject())
      Fail("tx does not read back as JSON", request, out);
    const Json::Value& msgs = tx["value"].isObject() ? tx["value"]["msg"] : Json::Value::nullSingleton();
    for (const Json::Value& msg : msgs) {
      if (!msg.isObject() || !DestinationsHold(msg["value"]))
        Fail("a destination of the signed tx is no valid address", request, out);
      if (!CoinsHold(msg)) Fail("a coin of the signed tx is one the chain refuses", request, out);
      if (!RatesHold(msg))
        Fail("a commission rate of the signed tx is not written as the chain writes it", request, out);
    }
  }
  FreeMem_ATOM(out);
  return 0;
}
