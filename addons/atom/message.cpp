/*
 * Turns the JSON messages of a signing request into the Amino objects a cosmos-sdk chain signs.
 * GenTxMsgs walks the msgs array, finds each type word in kMessageTypes and calls its builder.
 * Every builder first tests the JSON shape, then the chain's own rules for coins, addresses, rates
 * and descriptions. Only after that does it derive the signer's address from the wallet and write
 * `out`. A refusal is recorded through AddErrTrail or Refuse under the builder's name and a line
 * value, and it ends the whole request; signers gather in one AtomSigners list, one per account
 * key.
 */
#include "atom/message.h"

#include <initializer_list>
#include <string_view>

#include "atom/address.h"
#include "atom/coin.h"
#include "atom/number.h"
#include "common/error_chain.h"
#include "common/json_io.h"
#include "text/text.h"

namespace {

constexpr char kUnknown[] = "ToDo Add Detail Error Message!!";
constexpr char kWalletMessage[] = "wallet[pri,seq,accum] is not support !!";
constexpr char kDescriptionMessage[] =
    "description{details,identity,moniker,security_contact,website} is not support !!";
constexpr char kAmountMessage[] = "amount{amount,denom} is not support !!";

// False for anything but an object, and when any named member is missing or not a JSON string;
// other members are not looked at.
bool HasStrings(const Json::Value& obj, std::initializer_list<const char*> keys) {
  if (!obj.isObject()) return false;
  for (const char* k : keys) {
    if (!obj[k].isString()) return false;
  }
  return true;
}

// Only these three members are tested; a member such as valconspub is checked by the builder that
// needs it.
bool IsSignerWallet(const Json::Value& wallet) { return HasStrings(wallet, {"pri", "seq", "accnum"}); }

// The text member `key` of an object, refused (by name) when it holds a NUL.
AminoValue Text(const Json::Value& obj, const char* key) { return AminoValue::Text(GetJsonStr(obj[key], key)); }

// {"amount": ..., "denom": ...} of an object holding both as texts.
AminoValue Coin(const Json::Value& coin) {
  return AminoValue::Object().Add("amount", Text(coin, "amount")).Add("denom", Text(coin, "denom"));
}

// Each of the five members is written, empty ones included, in the order of the key list.
AminoValue Description(const Json::Value& d) {
  AminoValue out = AminoValue::Object();
  for (const char* k : {"details", "identity", "moniker", "security_contact", "website"}) out.Add(k, Text(d, k));
  return out;
}

bool IsDescription(const Json::Value& d) {
  return HasStrings(d, {"details", "identity", "moniker", "security_contact", "website"});
}

bool IsOneCoinList(const Json::Value& coins) {
  // Exactly one coin: an empty list or a second coin is refused as a shape, before any amount is
  // read.
  return coins.isArray() && coins.size() == 1 && HasStrings(coins[0], {"amount", "denom"});
}

// Wraps a body as {"type", "value"}, the form each entry of the output array takes.
AminoValue Message(const char* type, AminoValue value) {
  return AminoValue::Object().Add("type", AminoValue::Text(type)).Add("value", std::move(value));
}

// The minimum self-delegation of a validator, an amount the staking module
// takes only above 0 (it refuses a validator that may drop its own stake to
// nothing).
std::string MinSelfDelegationProblem(const Json::Value& value) {
  const std::string text = GetJsonStr(value["min_self_delegation"], "min_self_delegation");
  std::string why = AtomNumberProblem("value.min_self_delegation", text, AtomNumber::k255Bits);
  // Tested only after the number passed, where "0" is the one text for zero.
  if (why.empty() && text == "0") why = "value.min_self_delegation is not positive !!";
  return why;
}

// A new validator's own stake must reach its minimum self-delegation, or the
// staking module refuses the message. Both are canonical decimals here.
std::string SelfDelegationBelowMinimum(const Json::Value& value) {
  // This runs only after CoinProblem and MinSelfDelegationProblem came back empty, because the
  // builder chains them with || before it. So both texts are canonical, and a digit comparison
  // orders them: "5" against "10" is below.
  const std::string stake = GetJsonStr(value["value"]["amount"], "amount");
  const std::string minimum = GetJsonStr(value["min_self_delegation"], "min_self_delegation");
  return CompareDecimalDigits(stake, minimum) < 0 ? "value.value.amount is below value.min_self_delegation !!" : "";
}

// Why a message cannot be signed (empty when it can), and the builder's line
// to record it at.
struct Problem {
  uint32_t line;
  std::string why;
};

// The rates of a new validator's commission: each written as the chain
// writes a rate back, then in the order the staking module wants (the
// maximum at most 1, the rate and the largest daily change at most the
// maximum), checked in the module's order: a rate written otherwise at
// `formLine`, rates out of order at `orderLine`.
Problem CommissionProblem(const Json::Value& commission, uint32_t formLine, uint32_t orderLine) {
  // All three texts are read before any is judged, and each form test runs before any order test.
  // So a malformed max_rate is reported at formLine even when rate is also above it.
  const std::string rate = GetJsonStr(commission["rate"], "rate");
  const std::string maxRate = GetJsonStr(commission["max_rate"], "max_rate");
  const std::string maxChange = GetJsonStr(commission["max_change_rate"], "max_change_rate");
  const std::pair<const char*, const std::string*> rates[] = {{"value.commission.rate", &rate},
                                                              {"value.commission.max_rate", &maxRate},
                                                              {"value.commission.max_change_rate", &maxChange}};
  for (const auto& [name, text] : rates) {
    std::string why = AtomRateProblem(name, *text);
    if (!why.empty()) return {formLine, why};
  }
  // Order tests stop at the first failure: max_rate above 1 is reported even when rate also
  // exceeds max_rate.
  if (CompareAtomRates(maxRate, kAtomRateOne) > 0) return {orderLine, "value.commission.max_rate is above 1 !!"};
  if (CompareAtomRates(rate, maxRate) > 0)
    return {orderLine, "value.commission.rate is above value.commission.max_rate !!"};
  if (CompareAtomRates(maxChange, maxRate) > 0)
    return {orderLine, "value.commission.max_change_rate is above value.commission.max_rate !!"};
  // Refused ignores an empty why, so the line returned with it does not matter.
  return {formLine, ""};
}

// An edited validator's new rate: a rate as the chain writes it (else at
// `formLine`), at most 1 (else at `orderLine`).
Problem CommissionRateProblem(const Json::Value& value, uint32_t formLine, uint32_t orderLine) {
  const std::string rate = GetJsonStr(value["commission_rate"], "commission_rate");
  std::string why = AtomRateProblem("value.commission_rate", rate);
  if (!why.empty()) return {formLine, why};
  if (CompareAtomRates(rate, kAtomRateOne) > 0) return {orderLine, "value.commission_rate is above 1 !!"};
  return {formLine, ""};
}

// The most bytes the staking module keeps of each description member, in
// the order it checks them.
const struct {
  const char* key;
  size_t most;
} kDescriptionLimits[] = {
    {"moniker", 70}, {"identity", 3000}, {"website", 140}, {"security_contact", 140}, {"details", 280},
};

// A validator's description: not all five members empty, none longer than
// the module keeps (counted in UTF-8 bytes, as the chain counts).
std::string DescriptionProblem(const Json::Value& d) {
  // Members are read and measured in the table's order, so the first one over its limit is
  // reported. Emptiness is judged only once all five fit.
  bool empty = true;
  for (const auto& limit : kDescriptionLimits) {
    const std::string text = GetJsonStr(d[limit.key], limit.key);
    // size() counts bytes, so a moniker of fewer than 70 characters can still be refused when some
    // characters take several bytes.
    if (text.size() > limit.most)
      return std::string("value.description.") + limit.key + " is longer than " + std::to_string(limit.most) +
             " bytes !!";
    empty = empty && text.empty();
  }
  return empty ? "value.description is empty !!" : "";
}

// Records `why` under the builder's name and line when it is not empty.
bool Refused(const char* function, uint32_t line, const std::string& why) {
  // Returns true on a refusal, so builders chain their checks with || and stop at the first
  // non-empty reason; each record carries the code 1000.
  if (why.empty()) return false;
  AddErrTrail(function, line, 1000, why);
  return true;
}
bool Refused(const char* function, const Problem& p) { return Refused(function, p.line, p.why); }

// A coin object {"amount", "denom"} of a message, named `name`
// (AtomCoinProblem).
std::string CoinProblem(const std::string& name, const Json::Value& coin) {
  return AtomCoinProblem(name, GetJsonStr(coin["amount"], "amount"), GetJsonStr(coin["denom"], "denom"));
}

// Counts a coin object that passed CoinProblem into `totals`.
void AddCoin(AtomCoinTotals& totals, const Json::Value& coin) {
  // Reads the same two texts CoinProblem judged, so each added amount is a positive canonical
  // decimal.
  totals.Add(GetJsonStr(coin["denom"], "denom"), GetJsonStr(coin["amount"], "amount"));
}

// A destination member of `value`, an address with `prefix`.
std::string DestinationProblem(const Json::Value& value, const char* key, const char* prefix) {
  return AtomDestinationProblem(std::string("value.") + key, GetJsonStr(value[key], key), prefix);
}

}  // namespace

// The last '1' is taken as the separator, since bech32 data characters never include '1', and the
// final six characters are the checksum. The key is the data part alone, so texts that differ only
// in prefix and checksum give one key. A text without '1', or with fewer than six characters after
// it, is returned whole.
std::string AtomAccountKey(const std::string& address) {
  const size_t sep = address.rfind('1');
  if (sep == std::string::npos || address.size() < sep + 1 + 6) return address;
  return address.substr(sep + 1, address.size() - sep - 1 - 6);
}

void AddAtomSigner(AtomSigners& signers, const std::string& address, size_t message, size_t input, bool isInput) {
  // A key already listed keeps its first message and input indices; later appearances of the same
  // account add nothing.
  std::string key = AtomAccountKey(address);
  for (const AtomSigner& s : signers) {
    if (s.key == key) return;
  }
  signers.push_back(AtomSigner{std::move(key), message, input, isInput});
}

int MakeMsgSend(const Json::Value& msg, AminoValue& out, std::string& signer) {
  constexpr char kName[] = "MakeMsgSend";
  const Json::Value& wallet = msg["wallet"];
  const Json::Value& value = msg["value"];
  // Shape tests come first and stop at the first failure; the chain's rules run only on members
  // known to be texts.
  if (!IsSignerWallet(wallet)) return Refuse(kName, 418, kWalletMessage);
  if (!IsOneCoinList(value["amount"]) || !value["to_address"].isString())
    return Refuse(kName, 426, "value[amount[{}],to_address] is not support !!");
  if (Refused(kName, 428, CoinProblem("value.amount[0]", value["amount"][0])) ||
      Refused(kName, 430, DestinationProblem(value, "to_address", "cosmos1")))
    return 1;
  // The sender is derived from the wallet, not read from the request, and `signer` hands it back
  // to GenTxMsgs.
  if (GetSignerAddr(wallet, "cosmos1", signer) != 0) return Refuse(kName, 440, "GetSignerAddr Error !!");
  // `out` is assigned only here, after every check passed.
  out = Message("cosmos-sdk/MsgSend", AminoValue::Object()
                                          .Add("amount", AminoValue::Array().Push(Coin(value["amount"][0])))
                                          .Add("from_address", AminoValue::Text(signer))
                                          .Add("to_address", Text(value, "to_address")));
  return 0;
}

int MakeMsgCreateValitator(const Json::Value& msg, AminoValue& out, std::string& signer) {
  constexpr char kName[] = "MakeMsgCreateValitator";
  const Json::Value& wallet = msg["wallet"];
  const Json::Value& value = msg["value"];
  // valconspub is demanded on top of the usual wallet members; it is later read as hex bytes.
  if (!IsSignerWallet(wallet) || !wallet["valconspub"].isString())
    return Refuse(kName, 555, "wallet[pri,seq,accum,valconspub] is not support !!");
  if (!value["commission"].isObject() || !value["description"].isObject() || !value["min_self_delegation"].isString() ||
      !value["value"].isObject())
    return Refuse(kName, 563, "value[commission{},description{},min_self_delegation,value{}] is not support !!");
  const Json::Value& commission = value["commission"];
  if (!HasStrings(commission, {"max_change_rate", "max_rate", "rate"}))
    return Refuse(kName, 570, "commission{max_change_rate,max_rate,rate} is not support !!");
  if (!IsDescription(value["description"])) return Refuse(kName, 578, kDescriptionMessage);
  if (!HasStrings(value["value"], {"amount", "denom"}))
    return Refuse(kName, 585, "value{amount,denom} is not support !!");
  // Checked in this order: the stake coin, the minimum, the stake against the minimum, the
  // commission, then the description. CommissionProblem picks between its two line values itself.
  if (Refused(kName, 587, CoinProblem("value.value", value["value"])) ||
      Refused(kName, 589, MinSelfDelegationProblem(value)) || Refused(kName, 591, SelfDelegationBelowMinimum(value)) ||
      Refused(kName, CommissionProblem(commission, 572, 574)) ||
      Refused(kName, 580, DescriptionProblem(value["description"])))
    return 1;
  if (GetSignerAddr(wallet, "cosmos1", signer) != 0) return Refuse(kName, 594, "GetSignerAddr(wallet) Error !! ");
  // The validator's own address comes from the same wallet, with the "cosmosvaloper1" prefix.
  std::string valoper;
  if (GetSignerAddr(wallet, "cosmosvaloper1", valoper) != 0)
    return Refuse(kName, 600, "GetSignerAddr(stake) Error !! ");
  std::string conspub;
  // The consensus key comes from the wallet's valconspub hex and is encoded with the
  // "cosmosvalconspub1" prefix.
  if (GenerateATOMPubEncode(3, "cosmosvalconspub1",
                            ArgByteHexToBytes("valconspub", GetJsonStr(wallet["valconspub"], "valconspub")),
                            conspub) != 0)
    return Refuse(kName, 606, "GenerateATOMPubEncode(stake) Error !! ");
  out = Message("cosmos-sdk/MsgCreateValidator",
                AminoValue::Object()
                    .Add("commission", AminoValue::Object()
                                           .Add("max_change_rate", Text(commission, "max_change_rate"))
                                           .Add("max_rate", Text(commission, "max_rate"))
                                           .Add("rate", Text(commission, "rate")))
                    .Add("delegator_address", AminoValue::Text(signer))
                    .Add("description", Description(value["description"]))
                    .Add("min_self_delegation", Text(value, "min_self_delegation"))
                    .Add("pubkey", AminoValue::Text(conspub))
                    .Add("validator_address", AminoValue::Text(valoper))
                    .Add("value", Coin(value["value"])));
  return 0;
}

int MakeMsgEditValidator(const Json::Value& msg, AminoValue& out, std::string& signer) {
  constexpr char kName[] = "MakeMsgEditValidator";
  const Json::Value& wallet = msg["wallet"];
  const Json::Value& value = msg["value"];
  if (!IsSignerWallet(wallet)) return Refuse(kName, 645, kWalletMessage);
  if (!value["commission_rate"].isString() || !value["description"].isObject() ||
      !value["min_self_delegation"].isString())
    return Refuse(kName, 652, "value[commission_rate,description{},min_self_delegation] is not support !!");
  if (!IsDescription(value["description"])) return Refuse(kName, 660, kDescriptionMessage);
  // The minimum is checked before the rate and the description, though it is written last;
  // CommissionRateProblem picks its own line value.
  if (Refused(kName, 662, MinSelfDelegationProblem(value)) || Refused(kName, CommissionRateProblem(value, 654, 656)) ||
      Refused(kName, 664, DescriptionProblem(value["description"])))
    return 1;
  // The signer here is a "cosmosvaloper1" address, not a "cosmos1" one. GenTxMsgs still lists it
  // through AtomAccountKey, whose key leaves out the prefix.
  if (GetSignerAddr(wallet, "cosmosvaloper1", signer) != 0) return Refuse(kName, 667, "GetSignerAddr Error !!");
  // "Description" with a capital D is the key this chain generation reads.
  out = Message("cosmos-sdk/MsgEditValidator", AminoValue::Object()
                                                   .Add("address", AminoValue::Text(signer))
                                                   .Add("commission_rate", Text(value, "commission_rate"))
                                                   .Add("Description", Description(value["description"]))
                                                   .Add("min_self_delegation", Text(value, "min_self_delegation")));
  return 0;
}

namespace {

// The staking messages: an "amount" object, the delegator's address and one
// or two validator addresses.
struct StakeMessage {
  // The builder name under which refusals are recorded.
  const char* name;
  const char* type;
  // amountLine + 2 and + 4: the amount and a validator address that cannot
  // be signed as written; + 6: a redelegation to the validator it leaves.
  uint32_t walletLine, valueLine, amountLine, addressLine;
  // The refusal text for a missing amount object or validator member.
  const char* valueMessage;
  const char* validators[2];  // the second may be null
  // False only for the reward withdrawal: its amount is then neither checked nor written.
  bool writesAmount;
};

const StakeMessage kDelegate{"MakeMsgDelegate",
                             "cosmos-sdk/MsgDelegate",
                             695,
                             702,
                             709,
                             716,
                             "value[amount{},validator_address] is not support !!",
                             {"validator_address", nullptr},
                             true};
const StakeMessage kRedelegate{"MakeMsgBeginRedelegate",
                               "cosmos-sdk/MsgBeginRedelegate",
                               740,
                               747,
                               754,
                               761,
                               "value[amount{},validator_dst_address,validator_src_address] is not support !!",
                               {"validator_dst_address", "validator_src_address"},
                               true};
const StakeMessage kUndelegate{"MakeMsgUndelegate",
                               "cosmos-sdk/MsgUndelegate",
                               786,
                               793,
                               800,
                               807,
                               "value[amount{},validator_address] is not support !!",
                               {"validator_address", nullptr},
                               true};
// The reward withdrawal carries no amount but still requires one.
const StakeMessage kWithdraw{"MakeMsgWithdrawDelegationReward",
                             "cosmos-sdk/MsgWithdrawDelegationReward",
                             840,
                             847,
                             854,
                             861,
                             "value[amount{},validator_address] is not support !!",
                             {"validator_address", nullptr},
                             false};

// Shared by the four staking builders. In order it tests the wallet shape, the value shape, the
// amount object, the coin, each validator address and the redelegation's two validators. Only then
// does it derive the delegator and write the body.
int MakeStakeMessage(const StakeMessage& m, const Json::Value& msg, AminoValue& out, std::string& signer) {
  const Json::Value& wallet = msg["wallet"];
  const Json::Value& value = msg["value"];
  if (!IsSignerWallet(wallet)) return Refuse(m.name, m.walletLine, kWalletMessage);
  bool hasValidators = true;
  // A null slot counts as present, so one-validator messages need only their first name.
  for (const char* k : m.validators) hasValidators = hasValidators && (k == nullptr || value[k].isString());
  if (!value["amount"].isObject() || !hasValidators) return Refuse(m.name, m.valueLine, m.valueMessage);
  if (!HasStrings(value["amount"], {"amount", "denom"})) return Refuse(m.name, m.amountLine, kAmountMessage);
  // The reward withdrawal's amount is not signed, so it is not read.
  if (m.writesAmount && Refused(m.name, m.amountLine + 2, CoinProblem("value.amount", value["amount"]))) return 1;
  for (const char* k : m.validators) {
    // Both redelegation addresses are checked, destination first, each at the same line value.
    if (k != nullptr && Refused(m.name, m.amountLine + 4, DestinationProblem(value, k, "cosmosvaloper1"))) return 1;
  }
  // The staking module refuses to redelegate from a validator to itself.
  // Both are lower-case addresses of clean padding here, one text per
  // validator, so the texts tell.
  if (m.validators[1] != nullptr &&
      GetJsonStr(value[m.validators[0]], m.validators[0]) == GetJsonStr(value[m.validators[1]], m.validators[1]))
    return Refuse(m.name, m.amountLine + 6,
                  std::string("value.") + m.validators[1] + " is value." + m.validators[0] + ", the same validator !!");
  // The delegator comes from the wallet under "cosmos1", never from the request.
  if (GetSignerAddr(wallet, "cosmos1", signer) != 0) return Refuse(m.name, m.addressLine, "GetSignerAddr Error !!");
  AminoValue body = AminoValue::Object();
  // Members go in as amount, delegator_address, then the validator names in table order.
  if (m.writesAmount) body.Add("amount", Coin(value["amount"]));
  body.Add("delegator_address", AminoValue::Text(signer));
  for (const char* k : m.validators) {
    if (k != nullptr) body.Add(k, Text(value, k));
  }
  out = Message(m.type, std::move(body));
  return 0;
}

}  // namespace

int MakeMsgDelegate(const Json::Value& msg, AminoValue& out, std::string& signer) {
  return MakeStakeMessage(kDelegate, msg, out, signer);
}
int MakeMsgBeginRedelegate(const Json::Value& msg, AminoValue& out, std::string& signer) {
  return MakeStakeMessage(kRedelegate, msg, out, signer);
}
int MakeMsgUndelegate(const Json::Value& msg, AminoValue& out, std::string& signer) {
  return MakeStakeMessage(kUndelegate, msg, out, signer);
}
int MakeMsgWithdrawDelegationReward(const Json::Value& msg, AminoValue& out, std::string& signer) {
  return MakeStakeMessage(kWithdraw, msg, out, signer);
}

// This builder has no wallet of its own: each input carries one, and each input's derived address
// joins `signers` with its input index and isInput true. Outputs give their address as text. Coins
// are totalled per denomination on each side and compared last, once every coin and address has
// passed.
int MakeMsgMultiMsgSend(const Json::Value& msg, size_t message, AminoValue& out, AtomSigners& signers) {
  constexpr char kName[] = "MakeMsgMultiMsgSend";
  const Json::Value& value = msg["value"];
  const Json::Value& inputs = value["inputs"];
  const Json::Value& outputs = value["outputs"];
  // Both lists must hold at least one entry.
  if (!inputs.isArray() || inputs.empty() || !outputs.isArray() || outputs.empty()) return Refuse(kName, 465, kUnknown);
  // The bank moves coins, it does not make or burn them.
  AtomCoinTotals inTotals, outTotals;
  AminoValue ins = AminoValue::Array();
  for (Json::ArrayIndex k = 0; k < inputs.size(); ++k) {
    const Json::Value& input = inputs[k];
    // Each input holds exactly one coin, as each output does below.
    if (!input.isObject() || !input["coins"].isArray() || input["coins"].size() != 1)
      return Refuse(kName, 480, kUnknown);
    // Looked into without a type test: a wallet that is a text, a number or
    // an array fails the lookup itself (the entry's failed JSON operation).
    const Json::Value& wallet = input["wallet"];
    if (!wallet["pri"].isString() || !wallet["seq"].isString() || !wallet["accnum"].isString())
      return Refuse(kName, 487, kWalletMessage);
    const Json::Value& coin = input["coins"][0];
    if (!HasStrings(coin, {"amount", "denom"})) return Refuse(kName, 494, kUnknown);
    // Each coin is named by its index, as "value.inputs[2].coins[0]", so a refusal points at the
    // entry.
    if (Refused(kName, 496, CoinProblem("value.inputs[" + std::to_string(k) + "].coins[0]", coin))) return 1;
    AddCoin(inTotals, coin);
    std::string address;
    if (GetSignerAddr(wallet, "cosmos1", address) != 0) return Refuse(kName, 501, kUnknown);
    // Two inputs from one wallet give one signer, indexed by the first of them.
    AddAtomSigner(signers, address, message, k, true);
    ins.Push(AminoValue::Object()
                 .Add("address", AminoValue::Text(address))
                 .Add("coins", AminoValue::Array().Push(Coin(coin))));
  }
  AminoValue outs = AminoValue::Array();
  for (Json::ArrayIndex k = 0; k < outputs.size(); ++k) {
    const Json::Value& output = outputs[k];
    if (!output.isObject() || !output["address"].isString() || !output["coins"].isArray() ||
        output["coins"].size() != 1)
      return Refuse(kName, 523, kUnknown);
    const Json::Value& coin = output["coins"][0];
    if (!HasStrings(coin, {"amount", "denom"})) return Refuse(kName, 530, kUnknown);
    const std::string name = "value.outputs[" + std::to_string(k) + "]";
    // The coin is checked before the address, each at its own line value.
    if (Refused(kName, 532, CoinProblem(name + ".coins[0]", coin)) ||
        Refused(kName, 534,
                AtomDestinationProblem(name + ".address", GetJsonStr(output["address"], "address"), "cosmos1")))
      return 1;
    AddCoin(outTotals, coin);
    outs.Push(AminoValue::Object()
                  .Add("address", Text(output, "address"))
                  .Add("coins", AminoValue::Array().Push(Coin(coin))));
  }
  // Runs after every coin passed, so each total sums positive canonical amounts; a total can still
  // exceed 255 bits, or the two sides can differ.
  if (Refused(kName, 536, AtomMultiSendBalanceProblem(inTotals, outTotals))) return 1;
  out = Message("cosmos-sdk/MsgMultiSend",
                AminoValue::Object().Add("inputs", std::move(ins)).Add("outputs", std::move(outs)));
  return 0;
}

namespace {

using SingleBuilder = int (*)(const Json::Value&, AminoValue&, std::string&);

struct MessageType {
  const char* word;
  SingleBuilder build;  // null: "msgmultisend"
  // Recorded with the type's error when its builder refuses.
  uint32_t line;
};

// Type words are lower case and matched exactly, so "MsgSend" is not found.
const MessageType kMessageTypes[] = {
    {"msgsend", MakeMsgSend, 931},
    {"msgcreatevalidator", MakeMsgCreateValitator, 939},
    {"msgeditvalidator", MakeMsgEditValidator, 947},
    {"msgdelegate", MakeMsgDelegate, 955},
    {"msgbeginredelegate", MakeMsgBeginRedelegate, 963},
    {"msgundelegate", MakeMsgUndelegate, 971},
    {"msgwithdrawdelegationreward", MakeMsgWithdrawDelegationReward, 979},
    {"msgmultisend", nullptr, 999},
};

}  // namespace

// `out` starts as an empty array and gets each message only after its builder succeeded. On a
// refusal it keeps the messages before the failing one, and `signers` keeps what was already
// added. The builder records its own reason first, then GenTxMsgs records the type's error at the
// row's line.
int GenTxMsgs(const Json::Value& msgs, AminoValue& out, AtomSigners& signers) {
  constexpr char kName[] = "GenTxMsgs";
  out = AminoValue::Array();
  if (!msgs.isArray()) return Refuse(kName, 900, "msgs[] is not support format");
  for (Json::ArrayIndex i = 0; i < msgs.size(); ++i) {
    const Json::Value& msg = msgs[i];
    const std::string formatMessage = "msgs[" + std::to_string(i) + "]{type,value{},wallet{}} is not support format";
    if (!msg.isObject() || !msg["type"].isString() || !msg["value"].isObject())
      return Refuse(kName, 911, formatMessage);
    const std::string type = GetJsonStr(msg["type"], "type");
    const MessageType* row = nullptr;
    for (const MessageType& t : kMessageTypes) {
      // The words are distinct, so at most one row matches.
      if (type == t.word) row = &t;
    }
    if (row == nullptr) return Refuse(kName, 1018, "do not support msg type[" + type + "]");
    AminoValue text = AminoValue::Object();
    if (row->build == nullptr) {
      if (MakeMsgMultiMsgSend(msg, i, text, signers) != 0) return Refuse(kName, row->line, type + " error");
    } else {
      // A wallet object is demanded here only for the single builders; a multi-send's wallets sit
      // in its inputs.
      if (!msg["wallet"].isObject()) return Refuse(kName, 923, formatMessage);
      std::string signer;
      if (row->build(msg, text, signer) != 0) return Refuse(kName, row->line, type + " error");
      // A single message's signer gets input index 0 and isInput false; an account already listed
      // is not added again.
      AddAtomSigner(signers, signer, i, 0, false);
    }
    out.Push(std::move(text));
  }
  return 0;
}
