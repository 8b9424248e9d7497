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
constexpr bool kNotTheSender = true;

// The rows, in the order in which a "type" is matched. Unused member slots
// stay zero (a null key ends the list).
// clang-format off
const TxType kTxTypes[] = {
    {"transfer", "MakeTxTransfer", MakeTxTransfer,
     {{"udc", Form::Udc, kOpt}, {"to", Form::A, kReq, kNotTheSender}, {"amount", Form::Amount, kReq}},
     "payload[to,amount] is not support !!", 278, "trnasfer error", 849},
    {"stake", "MakeTxStake", MakeTxStake,
     {{"validator", Form::Validator, kReq}, {"amount", Form::Amount, kReq}},
     "payload[validator,amount] is not support !!", 307, "stake error", 857},
    {"withdraw", "MakeTxWithdraw", MakeTxWithdraw,
     {{"amount", Form::Amount, kReq}},
     "payload[amount] is not support !!", 344, "widhdraw error", 865},
    {"delegate", "MakeTxDelegate", MakeTxDelegate,
     {{"to", Form::A, kReq, kNotTheSender}, {"amount", Form::Amount, kReq}},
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
     {{"storage", Form::N, kReq}, {"url", Form::S, kReq}, {"registration_fee", Form::Amount, kReq},
      {"hosting_fee", Form::Amount, kReq}},
     "payload[storage,url,registration_fee,hosting_fee] is not support !!", 468, "setup error", 905},
    {"close", "MakeTxClose", MakeTxClose,
     {{"storage", Form::N, kReq}},
     "payload[storage] is not support !!", 493, "close error", 913},
    {"register", "MakeTxRegister", MakeTxRegister,
     {{"target", Form::Parcel, kReq}, {"custody", Form::Hex, kReq}, {"proxy_account", Form::A, kOpt},
      {"extra", Form::O, kOpt}},
     "payload[target,custody] is not support !!", 518, "register error", 921},
    {"request", "MakeTxRequest", MakeTxRequest,
     {{"target", Form::Parcel, kReq}, {"payment", Form::Amount, kReq}, {"recipient", Form::A, kOpt},
      {"dealer", Form::Dealer, kOpt}, {"extra", Form::O, kOpt}},
     "payload[target,payment] is not support !!", 557, "request error", 929},
    {"cancel", "MakeTxCancel", MakeTxCancel,
     {{"target", Form::Parcel, kReq}, {"recipient", Form::A, kOpt}},
     "payload[target] is not support !!", 649, "cancel error", 937},
    {"grant", "MakeTxGrant", MakeTxGrant,
     {{"target", Form::Parcel, kReq}, {"recipient", Form::A, kReq}, {"custody", Form::Hex, kReq},
      {"extra", Form::O, kOpt}},
     "payload[target,recipient,custody] is not support !!", 599, "grant error", 945},
    {"revoke", "MakeTxRevoke", MakeTxRevoke,
     {{"target", Form::Parcel, kReq}, {"recipient", Form::A, kReq}},
     "payload[target,recipient] is not support !!", 676, "revoke error", 953},
    {"discard", "MakeTxDiscard", MakeTxDiscard,
     {{"target", Form::Parcel, kReq}},
     "payload[target] is not support !!", 627, "discard error", 961},
    {"claim", "MakeTxClaim", MakeTxClaim,
     {{"target", Form::Parcel, kReq}, {"document", Form::O, kOpt}},
     "payload[target] is not support !!", 698, "claim error", 969},
    {"dismiss", "MakeTxDismiss", MakeTxDismiss,
     {{"target", Form::Parcel, kReq}},
     "payload[target] is not support !!", 723, "dismiss error", 977},
    {"issue", "MakeTxIssue", MakeTxIssue,
     {{"udc", Form::N, kReq}, {"desc", Form::S, kOpt}, {"operators", Form::Operators, kOpt, kNotTheSender},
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

// A parcel id of 4 bytes or fewer is refused by the chain as too short.
constexpr size_t kParcelIdMinBytes = 5;

// A transfer's "udc" names the token; without one the chain's own coin
// moves. So only an absent one (null, "", or a zero) leaves it out, and
// anything unreadable is refused instead of turning into a coin transfer.
// A token id beyond 32 bits is refused by name when written (WriteMember).
enum class UdcUse { Omit, Write, Refuse };
UdcUse ReadTransferUdc(const Json::Value& v) {
  if (v.isNull()) return UdcUse::Omit;
  if (!v.isString()) return UdcUse::Refuse;
  const std::string text = GetJsonStr(v, "udc");
  if (text.empty() || AllZeroDigits(text)) return UdcUse::Omit;
  return IsCanonicalDecimal(text) ? UdcUse::Write : UdcUse::Refuse;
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

// Sets `why` to "payload[<member>] <what> !!" at `line`; 1.
int Refuse(Refusal& why, uint32_t line, std::string_view member, std::string_view what) {
  why = {line, "payload[" + std::string(member) + "] " + std::string(what) + " !!"};
  return 1;
}

// A member that names an account and is not an address (a digit dropped or
// added, a "0x", a blank, another character): signed, it would name an
// account nobody has.
int RefuseAccount(std::string_view member, Refusal& why) {
  return Refuse(why, 322, member, "is not an address(40 hex digits)");
}

// A currency ("amount", a fee, a payment). The chain reads "" as 0 and "-5"
// as minus five, and refuses a blank, a point, an exponent, "0x", a group
// separator or a digit of another script, and 2^256 - 1 and above; leading
// zeros change no value, so they stay as written. 0, or 1 with `why` set.
int CheckCurrency(std::string_view member, std::string_view text, Refusal& why) {
  if (!IsDecimalDigits(text)) return Refuse(why, 321, member, "is not a decimal amount(digits only)");
  if (CompareDecimalDigits(text, kDecimalMaxUint256) >= 0) return Refuse(why, 324, member, "is not below 2^256 - 1");
  return 0;
}

// A uint32 of the chain (a draft, a storage, a token id), a canonical
// decimal here. Beyond 32 bits the chain refuses the transaction, or, for a
// token id, drops the error and runs it on token 0: another token than the
// one signed.
int CheckUint32(std::string_view member, std::string_view text, Refusal& why) {
  if (CompareDecimalDigits(text, kDecimalMaxUint32) > 0) return Refuse(why, 327, member, "does not fit 32 bits");
  return 0;
}

// A text member that names something on the chain: an account, bytes (read
// as hex, so an odd digit count or a "0x" makes no bytes), a parcel id
// (bytes the chain takes only above 4). 0, or 1 with `why` set.
int CheckName(const Member& m, std::string_view text, Refusal& why) {
  switch (m.form) {
    case Form::A: return IsAddrAMO(text) ? 0 : RefuseAccount(m.key, why);
    case Form::Hex:
    case Form::Parcel:
      if (!IsHexBytesAMO(text)) return Refuse(why, 325, m.key, "is not hex bytes(an even number of hex digits, no 0x)");
      if (m.form == Form::Parcel && text.size() < 2 * kParcelIdMinBytes)
        return Refuse(why, 326, m.key, "is not longer than 4 bytes");
      return 0;
    default: return 0;
  }
}

// Writes one member, or nothing when an optional one is absent. 0, or 1
// with `why` set.
int WriteMember(std::string& out, const Member& m, const Json::Value& payload, Refusal& why) {
  const Json::Value& v = payload[m.key];
  switch (m.form) {
    case Form::S:
    case Form::A:
    case Form::Hex:
    case Form::Parcel: {
      if (!v.isString()) return 0;
      const std::string text = GetJsonStr(v, m.key);
      if (!m.required && text.empty()) return 0;
      if (CheckName(m, text, why) != 0) return 1;
      AppendKey(out, m.key);
      AppendQuoted(out, m.form == Form::S ? text : ToUpper(text));
      return 0;
    }
    case Form::N:
    case Form::Udc: {
      if (m.form == Form::Udc && ReadTransferUdc(v) != UdcUse::Write) return 0;
      const std::string text = GetJsonStr(v, m.key);
      if (CheckUint32(m.key, text, why) != 0) return 1;
      AppendKey(out, m.key);
      out += text;
      return 0;
    }
    case Form::O:
      if (!v.isObject()) return 0;
      // Numbers go in as the caller wrote them (a double would write 0.1 as
      // 0.10000000000000001), so only a text the chain reads as a JSON
      // number can go in.
      if (HasNumberNotWrittenAsJson(v)) return Refuse(why, 320, m.key, "has a number that is not written as JSON");
      AppendKey(out, m.key);
      out += WriteJson(v, "", NumberText::kAsWritten);
      return 0;
    case Form::Amount: {
      const std::string text = GetJsonStr(v, m.key);
      if (CheckCurrency(m.key, text, why) != 0) return 1;
      AppendKey(out, m.key);
      AppendQuoted(out, text);
      return 0;
    }
    case Form::Validator: {
      // The chain takes only a 32-byte key: one of 64 hex digits written
      // without "0x" reads as Base64 of 48 other bytes.
      Bytes key;
      if (ReadValidator(GetJsonStr(v, m.key), key) != 0) return Refuse(why, 318, m.key, "is not base64");
      if (key.size() != 32) return Refuse(why, 319, m.key, "is not 32 bytes");
      AppendKey(out, m.key);
      AppendQuoted(out, ToUpper(RemovePrefix("0x", BytesToHex(key))));
      return 0;
    }
    case Form::Approve: {
      const char* literal = VoteLiteral(GetJsonStr(v, m.key));
      if (literal == nullptr) return Refuse(why, 323, m.key, "is not true or false");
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
      // a dealer that is named must be an account, and a fee that is given
      // a currency, either way.
      const bool both = HasJsonStrs(payload, {"dealer_fee", "dealer"});
      const std::string dealer = GetJsonStr(v, "dealer");
      if (!dealer.empty() && !IsAddrAMO(dealer)) return RefuseAccount("dealer", why);
      const std::string dealerFee = GetJsonStr(payload["dealer_fee"], "dealer_fee");
      if (!dealerFee.empty() && CheckCurrency("dealer_fee", dealerFee, why) != 0) return 1;
      if (!both) return 0;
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
  // The chain verifies the payload as Go's encoder writes it again.
  out = HtmlSafeJson(out);
  return 0;
}

}  // namespace

const TxType* FindTxType(const std::string& name) {
  for (const TxType& t : kTxTypes)
    if (name == t.name) return &t;
  return nullptr;
}

int RefuseTheSender(const TxType& row, const Json::Value& payload, const std::string& sender) {
  for (const Member& m : row.members) {
    if (m.key == nullptr) break;
    if (!m.notTheSender) continue;
    // One account, or a list of them (an operator is named by its place).
    const Json::Value& v = payload[m.key];
    std::string named;
    if (v.isString() && ToUpper(GetJsonStr(v, m.key)) == sender) named = m.key;
    for (Json::ArrayIndex i = 0; v.isArray() && named.empty() && i < v.size(); ++i)
      if (v[i].isString() && ToUpper(GetJsonStr(v[i], m.key)) == sender)
        named = std::string(m.key) + "[" + std::to_string(i) + "]";
    if (!named.empty()) {
      AddErrTrail(row.builder, 328, 1000, "payload[" + named + "] is the sender !!");
      return 1;
    }
  }
  return 0;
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
