#ifndef QUENMOD_AMO_PAYLOAD_H
#define QUENMOD_AMO_PAYLOAD_H

// The payload texts of the twenty AMO transaction types. Every byte is
// signed, so member order, quoting and case are fixed: members come in the
// order of their row, on one line, string values JSON-escaped. The chain
// verifies the signature over the payload as Go's encoder writes it again,
// with '<', '>', '&', U+2028 and U+2029 escaped (HtmlSafeJson), so the text
// is written so too: what is signed is what the chain reads back.

#include <json/json.h>

#include <cstdint>
#include <string>

namespace amo {

// Each builder checks its payload object and writes the payload text;
// 0, or 1 with its entry recorded (the text is then unusable).
int MakeTxTransfer(Json::Value payload, std::string& out);
int MakeTxStake(Json::Value payload, std::string& out);
int MakeTxWithdraw(Json::Value payload, std::string& out);
int MakeTxDelegate(Json::Value payload, std::string& out);
int MakeTxRetract(Json::Value payload, std::string& out);
int MakeTxPropose(Json::Value payload, std::string& out);
int MakeTxVote(Json::Value payload, std::string& out);
int MakeTxSetup(Json::Value payload, std::string& out);
int MakeTxClose(Json::Value payload, std::string& out);
int MakeTxRegister(Json::Value payload, std::string& out);
int MakeTxRequest(Json::Value payload, std::string& out);
int MakeTxCancel(Json::Value payload, std::string& out);
int MakeTxGrant(Json::Value payload, std::string& out);
int MakeTxRevoke(Json::Value payload, std::string& out);
int MakeTxDiscard(Json::Value payload, std::string& out);
int MakeTxClaim(Json::Value payload, std::string& out);
int MakeTxDismiss(Json::Value payload, std::string& out);
int MakeTxIssue(Json::Value payload, std::string& out);
int MakeTxLock(Json::Value payload, std::string& out);
int MakeTxBurn(Json::Value payload, std::string& out);

// How a member is written.
//   S  string as given, quoted        N  a uint32 of the chain: canonical
//                                        decimal up to 2^32 - 1, bare
//   O  object, compact, keys in order A  an account: an address (IsAddrAMO),
//                                        upper-cased, quoted
//   Hex  bytes: an even number of hex digits (IsHexBytesAMO), upper-cased,
//        quoted
//   Parcel  a parcel id: Hex of more than 4 bytes
//   Amount  a currency: one or more ASCII digits below 2^256 - 1, quoted as
//           given
// and the members with rules of their own (the operators and the dealer
// are accounts too, the dealer's fee a currency).
enum class Form { S, N, O, A, Hex, Parcel, Amount, Udc, Validator, Approve, Operators, Dealer };

struct Member {
  const char* key;
  Form form;
  bool required;
  // An account the chain refuses when it is the sender's own (a payment or
  // a delegation to oneself, an issuer among its operators).
  bool notTheSender = false;
};

// One transaction type: its payload members in order, the builder's own
// entry, and what the body builder records when the builder fails.
struct TxType {
  const char* name;
  const char* builder;
  int (*build)(Json::Value payload, std::string& out);
  Member members[6];
  const char* message;
  uint32_t line;
  const char* failure;
  uint32_t failureLine;
};

// The type named exactly `name` (case-sensitive), or null.
const TxType* FindTxType(const std::string& name);

// The members of `row` that must not name the sender (notTheSender) looked
// up in a payload its builder took: 0, or 1 with the builder's entry
// recorded when one names `sender` (an address as GenerateAddrAMO writes it).
int RefuseTheSender(const TxType& row, const Json::Value& payload, const std::string& sender);

}  // namespace amo

#endif
