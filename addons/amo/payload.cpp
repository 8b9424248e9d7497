#include "payload.h"

#include <string_view>

#include "address.h"
#include "common/bytes.h"
#include "common/error_chain.h"
#include "common/hashing.h"
#include "common/json_io.h"
#include "common/signer.h"
#include "text/text.h"
#include "tolvaris/bcm_codec.h"

namespace amo {

namespace {

constexpr bool kReq = true;
constexpr bool kOpt = false;

// The rows, in the order in which a "type" is matched. Unused member slots
// stay zero (a null key ends the list).
// clang-format off
const TxType kTxTypes[] = {
    {"transfer", "MakeTxTransfer", MakeTxTransfer,
     {{"udc", Form::Udc, kOpt}, {"to", Form::A, kReq}, {"amount", Form::Amount, kReq}},
     "payload[to,amount] is not support !!", 278, "trnasfer error", 849},
    {"stake", "MakeTxStake", MakeTxStake,
     {{"validator", Form::Validator, kReq}, {"amount", Form::Amount, kReq}},
     "payload[validator,amount] is not support !!", 307, "stake error", 857},
    {"withdraw", "MakeTxWithdraw", MakeTxWithdraw,
     {{"amount", Form::Amount, kReq}},
     "payload[amount] is not support !!", 344, "widhdraw error", 865},
    {"delegate", "MakeTxDelegate", MakeTxDelegate,
     {{"to", Form::A, kReq}, {"amount", Form::Amount, kReq}},
     "payload[to,amount] is not support !!", 366, "delegate error", 873},
    {"retract", "MakeTxRetract", MakeTxRetract,
     {{"amount", Form::Amount, kReq}},
     "payload[amount] is not support !!", 387, "retract error", 881},
    {"propose", "MakeTxPropose", MakeTxPropose,
     {{"draft_id", Form::N, kReq}, {"config", Form::O, kReq}, {"desc", Form::S, kReq}},
     "payload[draft_id,config{},desc] is not support !!", 410, "propose error", 889},
    {"vote", "MakeTxVote", MakeTxVote,
     {{"draft_id", Form::N, kReq}, {"approve", Form::Approve, kReq}},
     "payload[draft_id,approve] is not support !!", 435, "vote error", 897},
    {"setup", "MakeTxSetup", MakeTxSetup,
     {{"storage", Form::N, kReq}, {"url", Form::S, kReq}, {"registration_fee", Form::S, kReq},
      {"hosting_fee", Form::S, kReq}},
     "payload[storage,url,registration_fee,hosting_fee] is not support !!", 468, "setup error", 905},
    {"close", "MakeTxClose", MakeTxClose,
     {{"storage", Form::N, kReq}},
     "payload[storage] is not support !!", 493, "close error", 913},
    {"register", "MakeTxRegister", MakeTxRegister,
     {{"target", Form::U, kReq}, {"custody", Form::U, kReq}, {"proxy_account", Form::A, kOpt},
      {"extra", Form::O, kOpt}},
     "payload[target,custody] is not support !!", 518, "register error", 921},
    {"request", "MakeTxRequest", MakeTxRequest,
     {{"target", Form::U, kReq}, {"payment", Form::S, kReq}, {"recipient", Form::A, kOpt},
      {"dealer", Form::Dealer, kOpt}, {"extra", Form::O, kOpt}},
     "payload[target,payment] is not support !!", 557, "request error", 929},
    {"cancel", "MakeTxCancel", MakeTxCancel,
     {{"target", Form::U, kReq}, {"recipient", Form::A, kOpt}},
     "payload[target] is not support !!", 649, "cancel error", 937},
    {"grant", "MakeTxGrant", MakeTxGrant,
     {{"target", Form::U, kReq}, {"recipient", Form::A, kReq}, {"custody", Form::U, kReq},
      {"extra", Form::O, kOpt}},
     "payload[target,recipient,custody] is not support !!", 599, "grant error", 945},
    {"revoke", "MakeTxRevoke", MakeTxRevoke,
     {{"target", Form::U, kReq}, {"recipient", Form::A, kReq}},
     "payload[target,recipient] is not support !!", 676, "revoke error", 953},
    {"discard", "MakeTxDiscard", MakeTxDiscard,
     {{"target", Form::U, kReq}},
     "payload[target] is not support !!", 627, "discard error", 961},
    {"claim", "MakeTxClaim", MakeTxClaim,
     {{"target", Form::U, kReq}, {"document", Form::O, kOpt}},
     "payload[target] is not support !!", 698, "claim error", 969},
    {"dismiss", "MakeTxDismiss", MakeTxDismiss,
     {{"target", Form::U, kReq}},
     "payload[target] is not support !!", 723, "dismiss error", 977},
    {"issue", "MakeTxIssue", MakeTxIssue,
     {{"udc", Form::N, kReq}, {"desc", Form::S, kOpt}, {"operators", Form::Operators, kOpt},
      {"amount", Form::Amount, kReq}},
     "payload[udc,amount] is not support !!", 751, "issue error", 985},
    {"lock", "MakeTxLock", MakeTxLock,
     {{"udc", Form::N, kReq}, {"holder", Form::A, kReq}, {"amount", Form::Amount, kReq}},
     "payload[udc,holder,amount] is not support !!", 794, "lock error", 993},
    {"burn", "MakeTxBurn", MakeTxBurn,
     {{"udc", Form::N, kReq}, {"amount", Form::Amount, kReq}},
     "payload[udc,amount] is not support !!", 817, "burn error", 1001},
};
// clang-format on

bool AllZeroDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of('0') == std::string_view::npos;
}

// A transfer's "udc" names the token; without one the chain's own coin
// moves. So only an absent one (null, "", or a zero) leaves it out, and
// anything unreadable is refused instead of turning into a coin transfer.
enum class UdcUse { Omit, Write, Refuse };
UdcUse ReadTransferUdc(const Json::Value& v) {
  if (v.isNull()) return UdcUse::Omit;
  if (!v.isString()) return UdcUse::Refuse;
  const std::string text = GetJsonStr(v, "udc");
  if (text.empty() || AllZeroDigits(text)) return UdcUse::Omit;
  if (!IsCanonicalDecimal(text)) return UdcUse::Refuse;
  // A token id must fit the chain's 32-bit range; beyond it the request
  // cannot be carried out (StrToInt throws).
  return StrToInt(text) > 0 ? UdcUse::Write : UdcUse::Omit;
}

bool TypeOk(const Member& m, const Json::Value& v) {
  switch (m.form) {
    case Form::O: return !m.required || v.isObject();
    case Form::Operators:
    case Form::Dealer: return true;
    case Form::Udc: return ReadTransferUdc(v) != UdcUse::Refuse;
    case Form::N: return v.isString() && IsCanonicalDecimal(GetJsonStr(v, m.key));
    default:
      if (m.required) return v.isString();
      // An optional text may be absent, but not of another type.
      IsJsonText(v, m.key);
      return true;
  }
}

void AppendKey(std::string& out, const char* key) {
  if (out.size() > 1) out += ',';
  out += '"';
  out += key;
  out += "\":";
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  AppendJsonEscaped(out, text);
  out += '"';
}

// The validator's key bytes: "0x" hex, any other text Base64. 0, or 1 for
// bad Base64. Hex digits stand for the key's bytes, so an odd number of them
// (a digit left out) is refused by name (ArgumentRefused) rather than
// signed; a "0x" text with a character that is no hex digit gives no bytes.
int ReadValidator(const std::string& text, Bytes& key) {
  if (HasHexPrefix(text)) {
    ArgCheckByteHexDigits("validator", text);
    key = HexToBytes(text);
    return 0;
  }
  unsigned char buf[128];
  uint32_t len = sizeof(buf);
  if (BCMGenBase64Decode(text.c_str(), buf, &len) != 0) return 1;
  key.assign(buf, buf + len);
  return 0;
}

// The signed literal of each vote, by its text upper-cased. A vote cannot
// be taken back, so a text that is neither (a typo, "yes", "1", "") is
// refused rather than cast as a no.
const struct {
  const char* text;
  const char* literal;
} kVotes[] = {{"TRUE", "true"}, {"FALSE", "false"}};

const char* VoteLiteral(const std::string& text) {
  const std::string upper = ToUpper(text);
  for (const auto& vote : kVotes)
    if (upper == vote.text) return vote.literal;
  return nullptr;
}

// Why a member cannot be written: at a line of the builder, with a message.
struct Refusal {
  uint32_t line;
  std::string message;
};

// A member that names an account and is not an address (a digit dropped or
// added, a "0x", a blank, another character): signed, it would name an
// account nobody has.
int RefuseAccount(const std::string& member, Refusal& why) {
  why = {322, "payload[" + member + "] is not an address(40 hex digits) !!"};
  return 1;
}

// Writes one member, or nothing when an optional one is absent. 0, or 1
// with `why` set.
int WriteMember(std::string& out, const Member& m, const Json::Value& payload, Refusal& why) {
  const Json::Value& v = payload[m.key];
  switch (m.form) {
    case Form::U:
    case Form::S:
    case Form::A: {
      if (!v.isString()) return 0;
      const std::string text = GetJsonStr(v, m.key);
      if (!m.required && text.empty()) return 0;
      if (m.form == Form::A && !IsAddrAMO(text)) return RefuseAccount(m.key, why);
      AppendKey(out, m.key);
      AppendQuoted(out, m.form == Form::S ? text : ToUpper(text));
      return 0;
    }
    case Form::N:
      AppendKey(out, m.key);
      out += GetJsonStr(v, m.key);
      return 0;
    case Form::O:
      if (!v.isObject()) return 0;
      // Numbers go in as the caller wrote them (a double would write 0.1 as
      // 0.10000000000000001), so only a text the chain reads as a JSON
      // number can go in.
      if (HasNumberNotWrittenAsJson(v)) {
        why = {320, std::string("payload[") + m.key + "] has a number that is not written as JSON !!"};
        return 1;
      }
      AppendKey(out, m.key);
      out += WriteJson(v, "", NumberText::kAsWritten);
      return 0;
    case Form::Udc:
      if (ReadTransferUdc(v) != UdcUse::Write) return 0;
      AppendKey(out, m.key);
      out += GetJsonStr(v, m.key);
      return 0;
    case Form::Amount: {
      const std::string text = GetJsonStr(v, m.key);
      // The chain reads "" as 0 and "-5" as minus five, and refuses a blank,
      // a point, an exponent, "0x", a group separator or a digit of another
      // script; leading zeros change no value, so they stay as written.
      if (!IsDecimalDigits(text)) {
        why = {321, std::string("payload[") + m.key + "] is not a decimal amount(digits only) !!"};
        return 1;
      }
      AppendKey(out, m.key);
      AppendQuoted(out, text);
      return 0;
    }
    case Form::Validator: {
      // The chain takes only a 32-byte key: one of 64 hex digits written
      // without "0x" reads as Base64 of 48 other bytes.
      Bytes key;
      if (ReadValidator(GetJsonStr(v, m.key), key) != 0) {
        why = {318, "payload[validator] is not base64 !!"};
        return 1;
      }
      if (key.size() != 32) {
        why = {319, "payload[validator] is not 32 bytes !!"};
        return 1;
      }
      AppendKey(out, m.key);
      AppendQuoted(out, ToUpper(RemovePrefix("0x", BytesToHex(key))));
      return 0;
    }
    case Form::Approve: {
      const char* literal = VoteLiteral(GetJsonStr(v, m.key));
      if (literal == nullptr) {
        why = {323, std::string("payload[") + m.key + "] is not true or false !!"};
        return 1;
      }
      AppendKey(out, m.key);
      out += literal;
      return 0;
    }
    case Form::Operators: {
      if (!v.isArray()) return 0;
      std::string list;
      for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
        if (!IsJsonText(v[i], m.key)) continue;
        const std::string text = GetJsonStr(v[i], m.key);
        if (!IsAddrAMO(text)) return RefuseAccount(std::string(m.key) + "[" + std::to_string(i) + "]", why);
        if (!list.empty()) list += ',';
        AppendQuoted(list, ToUpper(text));
      }
      if (list.empty()) return 0;
      AppendKey(out, m.key);
      out += '[';
      out += list;
      out += ']';
      return 0;
    }
    case Form::Dealer: {
      // A dealer is paid its fee, so the two travel together or not at all;
      // a dealer that is named must be an account either way.
      const bool both = HasJsonStrs(payload, {"dealer_fee", "dealer"});
      const std::string dealer = GetJsonStr(v, "dealer");
      if (!dealer.empty() && !IsAddrAMO(dealer)) return RefuseAccount("dealer", why);
      if (!both) return 0;
      const std::string dealerFee = GetJsonStr(payload["dealer_fee"], "dealer_fee");
      if (dealer.empty() || dealerFee.empty()) return 0;
      AppendKey(out, "dealer");
      AppendQuoted(out, ToUpper(dealer));
      AppendKey(out, "dealer_fee");
      AppendQuoted(out, dealerFee);
      return 0;
    }
  }
  return 0;
}

int Build(const char* type, const Json::Value& payload, std::string& out) {
  const TxType& row = *FindTxType(type);
  out.clear();
  bool ok = payload.isObject();
  for (const Member& m : row.members) {
    if (!ok || m.key == nullptr) break;
    ok = TypeOk(m, payload[m.key]);
  }
  if (!ok) {
    AddErrTrail(row.builder, row.line, 1000, row.message);
    return 1;
  }
  out.assign(1, '{');
  for (const Member& m : row.members) {
    if (m.key == nullptr) break;
    Refusal why;
    if (WriteMember(out, m, payload, why) != 0) {
      AddErrTrail(row.builder, why.line, 1000, why.message);
      out.clear();
      return 1;
    }
  }
  out += '}';
  return 0;
}

}  // namespace

const TxType* FindTxType(const std::string& name) {
  for (const TxType& t : kTxTypes)
    if (name == t.name) return &t;
  return nullptr;
}

int MakeTxTransfer(Json::Value payload, std::string& out) { return Build("transfer", payload, out); }
int MakeTxStake(Json::Value payload, std::string& out) { return Build("stake", payload, out); }
int MakeTxWithdraw(Json::Value payload, std::string& out) { return Build("withdraw", payload, out); }
int MakeTxDelegate(Json::Value payload, std::string& out) { return Build("delegate", payload, out); }
int MakeTxRetract(Json::Value payload, std::string& out) { return Build("retract", payload, out); }
int MakeTxPropose(Json::Value payload, std::string& out) { return Build("propose", payload, out); }
int MakeTxVote(Json::Value payload, std::string& out) { return Build("vote", payload, out); }
int MakeTxSetup(Json::Value payload, std::string& out) { return Build("setup", payload, out); }
int MakeTxClose(Json::Value payload, std::string& out) { return Build("close", payload, out); }
int MakeTxRegister(Json::Value payload, std::string& out) { return Build("register", payload, out); }
int MakeTxRequest(Json::Value payload, std::string& out) { return Build("request", payload, out); }
int MakeTxCancel(Json::Value payload, std::string& out) { return Build("cancel", payload, out); }
int MakeTxGrant(Json::Value payload, std::string& out) { return Build("grant", payload, out); }
int MakeTxRevoke(Json::Value payload, std::string& out) { return Build("revoke", payload, out); }
int MakeTxDiscard(Json::Value payload, std::string& out) { return Build("discard", payload, out); }
int MakeTxClaim(Json::Value payload, std::string& out) { return Build("claim", payload, out); }
int MakeTxDismiss(Json::Value payload, std::string& out) { return Build("dismiss", payload, out); }
int MakeTxIssue(Json::Value payload, std::string& out) { return Build("issue", payload, out); }
int MakeTxLock(Json::Value payload, std::string& out) { return Build("lock", payload, out); }
int MakeTxBurn(Json::Value payload, std::string& out) { return Build("burn", payload, out); }

}  // namespace amo
