// The twenty AMO payload builders: exact texts, one row per type and per
// member with a rule of its own, and the refusals with their entries.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "common/error_chain.h"
#include "payload.h"
#include "text/text.h"
#include "tv_test.h"

namespace {

// Members that name an account hold addresses. The rows write three of
// them as acct1, acct2 and acct3 (lower case, as a caller may send them)
// and as ACCT1, ACCT2 and ACCT3 (upper case, as they are signed); Expand
// puts the 40 digits in. A stake's validator key (32 bytes) is written
// vkey (its 64 hex digits, lower case), VKEY (upper case) and B64KEY
// (Base64), and a parcel id (5 bytes) pid1 and PID1.
std::string Expand(std::string text) {
  text = ReplaceAll(text, "vkey", "d4c5061b81c4682b27a0cfc6459cd9d7892eb60a43f73dd1060b6c478aa7c3d8");
  text = ReplaceAll(text, "VKEY", "D4C5061B81C4682B27A0CFC6459CD9D7892EB60A43F73DD1060B6C478AA7C3D8");
  text = ReplaceAll(text, "B64KEY", "1MUGG4HEaCsnoM/GRZzZ14kutgpD9z3RBgtsR4qnw9g=");
  text = ReplaceAll(text, "pid1", "0a1b2c3d4e");
  text = ReplaceAll(text, "PID1", "0A1B2C3D4E");
  const char* const accounts[] = {"2c4d2d01d5eddda2b3a0fe8e8eb6dd2e9fe1e4c5",
                                  "cbb0f1d7bda6ec8707d777c6f13fa60de6281c5f",
                                  "dd1db0d48c5ff6098c9d4d184b8b8356f3944bf5"};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    text = ReplaceAll(text, "acct" + n, accounts[i]);
    text = ReplaceAll(text, "ACCT" + n, ToUpper(accounts[i]));
  }
  return text;
}

struct Case {
  const char* type;
  const char* payload;  // JSON
  const char* want;     // the payload text, or the error chain when it fails
  bool ok = true;
};

// Runs the type's builder on the payload; the text, or the chain on failure.
std::string Build(const Case& c, int& rc) {
  const amo::TxType* t = amo::FindTxType(c.type);
  if (t == nullptr) return "no such type";
  ResetErrTrail(true);
  std::string out;
  rc = t->build(tvt::ParseJson(Expand(c.payload)), out);
  return rc == 0 ? out : GetErrTrail();
}

void RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    int rc = -1;
    const std::string got = Build(c, rc);
    EXPECT_EQ(rc, c.ok ? 0 : 1) << c.type << " " << c.payload << "\n" << got;
    EXPECT_EQ(got, Expand(c.want)) << c.type << " " << c.payload;
  }
}

TEST(AmoPayload, EveryTypeWritesItsMembersInOrder) {
  RunTable({
      {"transfer", R"({"amount":"10","to":"acct1","udc":"12"})", R"({"udc":12,"to":"ACCT1","amount":"10"})"},
      {"stake", R"({"amount":"5","validator":"0xvkey"})", R"({"validator":"VKEY","amount":"5"})"},
      {"withdraw", R"({"amount":"7"})", R"({"amount":"7"})"},
      {"delegate", R"({"to":"acct2","amount":"1"})", R"({"to":"ACCT2","amount":"1"})"},
      {"retract", R"({"amount":"3"})", R"({"amount":"3"})"},
      {"propose", R"({"desc":"d","config":{"b":1,"a":"x","c":{"z":null,"y":[true]}},"draft_id":"9"})",
       R"({"draft_id":9,"config":{"a":"x","b":1,"c":{"y":[true],"z":null}},"desc":"d"})"},
      {"vote", R"({"approve":"True","draft_id":"0"})", R"({"draft_id":0,"approve":true})"},
      {"setup", R"({"hosting_fee":"4","registration_fee":"3","url":"http://x/y","storage":"2"})",
       R"({"storage":2,"url":"http://x/y","registration_fee":"3","hosting_fee":"4"})"},
      {"close", R"({"storage":"15"})", R"({"storage":15})"},
      {"register", R"({"extra":{"k":"v"},"proxy_account":"acct1","custody":"c0de","target":"pid1"})",
       R"({"target":"PID1","custody":"C0DE","proxy_account":"ACCT1","extra":{"k":"v"}})"},
      {"request", R"({"target":"pid1","payment":"9","recipient":"acct1","dealer":"acct2","dealer_fee":"1","extra":{}})",
       R"({"target":"PID1","payment":"9","recipient":"ACCT1","dealer":"ACCT2","dealer_fee":"1","extra":{}})"},
      {"grant", R"({"target":"pid1","recipient":"acct3","custody":"c0de","extra":{"a":1}})",
       R"({"target":"PID1","recipient":"ACCT3","custody":"C0DE","extra":{"a":1}})"},
      {"discard", R"({"target":"pid1"})", R"({"target":"PID1"})"},
      {"cancel", R"({"target":"pid1","recipient":"acct1"})", R"({"target":"PID1","recipient":"ACCT1"})"},
      {"revoke", R"({"target":"pid1","recipient":"acct2"})", R"({"target":"PID1","recipient":"ACCT2"})"},
      {"claim", R"({"target":"pid1","document":{"h":"0x1"}})", R"({"target":"PID1","document":{"h":"0x1"}})"},
      {"dismiss", R"({"target":"pid1"})", R"({"target":"PID1"})"},
      {"issue", R"({"udc":"3","desc":"token","operators":["acct1","acct2"],"amount":"100"})",
       R"({"udc":3,"desc":"token","operators":["ACCT1","ACCT2"],"amount":"100"})"},
      {"lock", R"({"udc":"3","holder":"acct3","amount":"1"})", R"({"udc":3,"holder":"ACCT3","amount":"1"})"},
      {"burn", R"({"udc":"3","amount":"1"})", R"({"udc":3,"amount":"1"})"},
  });
}

TEST(AmoPayload, MembersWithRulesOfTheirOwn) {
  RunTable({
      // transfer "udc": left out when absent, null, empty or zero.
      {"transfer", R"({"to":"acct1","amount":"1"})", R"({"to":"ACCT1","amount":"1"})"},
      {"transfer", R"({"udc":null,"to":"acct1","amount":"1"})", R"({"to":"ACCT1","amount":"1"})"},
      {"transfer", R"({"udc":"","to":"acct1","amount":"1"})", R"({"to":"ACCT1","amount":"1"})"},
      {"transfer", R"({"udc":"0","to":"acct1","amount":"1"})", R"({"to":"ACCT1","amount":"1"})"},
      {"transfer", R"({"udc":"000","to":"acct1","amount":"1"})", R"({"to":"ACCT1","amount":"1"})"},
      {"transfer", R"({"udc":"2147483647","to":"acct1","amount":"1"})",
       R"({"udc":2147483647,"to":"ACCT1","amount":"1"})"},
      // stake "validator": "0x" hex, anything else Base64, of 32 bytes.
      {"stake", R"({"validator":"B64KEY","amount":"1"})", R"({"validator":"VKEY","amount":"1"})"},
      {"stake", R"({"validator":"0xVKEY","amount":"1"})", R"({"validator":"VKEY","amount":"1"})"},
      // vote "approve": true or false in any case.
      {"vote", R"({"draft_id":"1","approve":"tRuE"})", R"({"draft_id":1,"approve":true})"},
      {"vote", R"({"draft_id":"1","approve":"fAlSe"})", R"({"draft_id":1,"approve":false})"},
      // An amount keeps its leading zeros.
      {"withdraw", R"({"amount":"007"})", R"({"amount":"007"})"},
      // issue "operators": the strings (nulls are skipped); none leaves the member out.
      {"issue", R"({"udc":"1","operators":["acct1",null,"acct2",null],"amount":"2"})",
       R"({"udc":1,"operators":["ACCT1","ACCT2"],"amount":"2"})"},
      {"issue", R"({"udc":"1","operators":[null],"amount":"2"})", R"({"udc":1,"amount":"2"})"},
      {"issue", R"({"udc":"1","operators":"acct1","desc":"","amount":"2"})", R"({"udc":1,"amount":"2"})"},
      // request: a dealer travels with its fee or not at all.
      {"request", R"({"target":"pid1","payment":"9","dealer":"acct2"})", R"({"target":"PID1","payment":"9"})"},
      {"request", R"({"target":"pid1","payment":"9","dealer":"acct2","dealer_fee":""})",
       R"({"target":"PID1","payment":"9"})"},
      {"request", R"({"target":"pid1","payment":"9","dealer_fee":"1"})", R"({"target":"PID1","payment":"9"})"},
      {"request", R"({"target":"pid1","payment":"9","recipient":"","extra":"x"})",
       R"({"target":"PID1","payment":"9"})"},
      // Optional objects of another type count as absent; empty objects stay.
      {"register", R"({"target":"pid1","custody":"c0de","proxy_account":null,"extra":{}})",
       R"({"target":"PID1","custody":"C0DE","extra":{}})"},
      {"register", R"({"target":"pid1","custody":"c0de","proxy_account":"","extra":[1]})",
       R"({"target":"PID1","custody":"C0DE"})"},
      {"claim", R"({"target":"pid1","document":{}})", R"({"target":"PID1","document":{}})"},
      {"cancel", R"({"target":"pid1","recipient":""})", R"({"target":"PID1"})"},
      // Required texts may be empty.
      {"propose", R"({"draft_id":"1","config":{},"desc":""})", R"({"draft_id":1,"config":{},"desc":""})"},
  });
}

// Values are JSON-escaped, so no value can end the string it stands in or
// add members the caller never wrote. A member that names an account, a
// parcel, a key's bytes, a validator key or an amount does not get that
// far: a quote or a backslash makes it none of these.
TEST(AmoPayload, ValuesAreEscapedNotInserted) {
  RunTable({
      {"issue", R"({"udc":"1","desc":"ab\",\"to\":\"evil","amount":"1"})",
       R"({"udc":1,"desc":"ab\",\"to\":\"evil","amount":"1"})"},
      {"discard", R"({"target":"ab\",\"to\":\"evil"})",
       "MakeTxDiscard:325[payload[target] is not hex bytes(an even number of hex digits, no 0x) !!]", false},
      {"transfer", R"({"to":"ab\",\"to\":\"evil","amount":"1"})",
       "MakeTxTransfer:322[payload[to] is not an address(40 hex digits) !!]", false},
      {"register", R"({"target":"pid1","custody":"a\\b"})",
       "MakeTxRegister:325[payload[custody] is not hex bytes(an even number of hex digits, no 0x) !!]", false},
      {"setup", R"({"storage":"1","url":"1\n2\t\u0001\u001f","registration_fee":"1","hosting_fee":"1"})",
       R"({"storage":1,"url":"1\n2\t\u0001\u001f","registration_fee":"1","hosting_fee":"1"})"},
      {"propose", R"({"draft_id":"1","config":{},"desc":"say \"hi\"\r\b\f"})",
       R"({"draft_id":1,"config":{},"desc":"say \"hi\"\r\b\f"})"},
      {"issue", R"({"udc":"1","operators":["a\"b"],"amount":"1"})",
       "MakeTxIssue:322[payload[operators[0]] is not an address(40 hex digits) !!]", false},
      {"request", R"({"target":"pid1","payment":"1","dealer":"d\\","dealer_fee":"1"})",
       "MakeTxRequest:322[payload[dealer] is not an address(40 hex digits) !!]", false},
      {"request", R"({"target":"pid1","payment":"1","dealer":"acct1","dealer_fee":"\""})",
       "MakeTxRequest:321[payload[dealer_fee] is not a decimal amount(digits only) !!]", false},
      {"stake", R"({"validator":"0xab\"","amount":"1"})", "MakeTxStake:319[payload[validator] is not 32 bytes !!]",
       false},
      {"withdraw", R"({"amount":"1\",\"to\":\"evil"})",
       "MakeTxWithdraw:321[payload[amount] is not a decimal amount(digits only) !!]", false},
      // Bytes from 0x7f up are kept as they are.
      {"propose", "{\"draft_id\":\"1\",\"config\":{},\"desc\":\"caf\xc3\xa9\x7f\"}",
       "{\"draft_id\":1,\"config\":{},\"desc\":\"caf\xc3\xa9\x7f\"}"},
  });
}

// The chain verifies a payload as Go's encoder writes it again: '<', '>',
// '&', U+2028 and U+2029 as \u escapes in every text, members and the keys
// and texts of the objects alike. The payload is written so.
TEST(AmoPayload, TextsAreWrittenAsGoWritesThem) {
  RunTable({
      {"setup",
       R"({"storage":"1","url":"https://storage.example/api?a=1&b=2","registration_fee":"1","hosting_fee":"1"})",
       R"({"storage":1,"url":"https://storage.example/api?a=1\u0026b=2","registration_fee":"1","hosting_fee":"1"})"},
      {"issue", R"({"udc":"1","desc":"Tom & Jerry <token>","amount":"1"})",
       R"({"udc":1,"desc":"Tom \u0026 Jerry \u003ctoken\u003e","amount":"1"})"},
      {"register", R"({"target":"pid1","custody":"c0de","extra":{"title":"R&D data"}})",
       R"({"target":"PID1","custody":"C0DE","extra":{"title":"R\u0026D data"}})"},
      {"claim", R"({"target":"pid1","document":{"<k>":["&",{"a&b":"\u2028\u2029"}]}})",
       R"({"target":"PID1","document":{"\u003ck\u003e":["\u0026",{"a\u0026b":"\u2028\u2029"}]}})"},
      {"propose",
       "{\"draft_id\":\"1\",\"config\":{},\"desc\":\"a\xe2\x80\xa8"
       "b\xe2\x80\xa9"
       "c\xe2\x80\xaa\"}",
       "{\"draft_id\":1,\"config\":{},\"desc\":\"a\\u2028b\\u2029c\xe2\x80\xaa\"}"},
  });
}

TEST(AmoPayload, RefusedPayloadsRecordTheBuilder) {
  RunTable({
      {"transfer", R"([])", "MakeTxTransfer:278[payload[to,amount] is not support !!]", false},
      {"transfer", R"({"to":"acct1"})", "MakeTxTransfer:278[payload[to,amount] is not support !!]", false},
      {"transfer", R"({"to":5,"amount":"1"})", "MakeTxTransfer:278[payload[to,amount] is not support !!]", false},
      {"stake", R"({"validator":"0xab"})", "MakeTxStake:307[payload[validator,amount] is not support !!]", false},
      {"stake", R"({"validator":"q!I=","amount":"1"})", "MakeTxStake:318[payload[validator] is not base64 !!]", false},
      {"stake", R"({"validator":"","amount":"1"})", "MakeTxStake:318[payload[validator] is not base64 !!]", false},
      {"withdraw", R"({"amount":1})", "MakeTxWithdraw:344[payload[amount] is not support !!]", false},
      {"delegate", R"({"to":"acct1"})", "MakeTxDelegate:366[payload[to,amount] is not support !!]", false},
      {"retract", R"({})", "MakeTxRetract:387[payload[amount] is not support !!]", false},
      {"propose", R"({"draft_id":"1","config":"x","desc":"d"})",
       "MakeTxPropose:410[payload[draft_id,config{},desc] is not support !!]", false},
      {"vote", R"({"draft_id":"1","approve":true})", "MakeTxVote:435[payload[draft_id,approve] is not support !!]",
       false},
      {"setup", R"({"storage":"1","url":"u","registration_fee":"1"})",
       "MakeTxSetup:468[payload[storage,url,registration_fee,hosting_fee] is not support !!]", false},
      {"close", R"({})", "MakeTxClose:493[payload[storage] is not support !!]", false},
      {"register", R"({"target":"t"})", "MakeTxRegister:518[payload[target,custody] is not support !!]", false},
      {"request", R"({"target":"t"})", "MakeTxRequest:557[payload[target,payment] is not support !!]", false},
      {"grant", R"({"target":"t","recipient":"acct1"})",
       "MakeTxGrant:599[payload[target,recipient,custody] is not support !!]", false},
      {"discard", R"({"target":null})", "MakeTxDiscard:627[payload[target] is not support !!]", false},
      {"cancel", R"({"recipient":"acct1"})", "MakeTxCancel:649[payload[target] is not support !!]", false},
      {"revoke", R"({"target":"t"})", "MakeTxRevoke:676[payload[target,recipient] is not support !!]", false},
      {"claim", R"({"document":{}})", "MakeTxClaim:698[payload[target] is not support !!]", false},
      {"dismiss", R"("t")", "MakeTxDismiss:723[payload[target] is not support !!]", false},
      {"issue", R"({"udc":"1"})", "MakeTxIssue:751[payload[udc,amount] is not support !!]", false},
      {"lock", R"({"udc":"1","amount":"1"})", "MakeTxLock:794[payload[udc,holder,amount] is not support !!]", false},
      {"burn", R"({"amount":"1"})", "MakeTxBurn:817[payload[udc,amount] is not support !!]", false},
  });
}

// A member that names an account holds the 40 hex digits of an address, in
// either case. The rules around it stay (an empty optional one is absent, a
// dealer goes with its fee or not at all), but one that is named and is no
// address is refused by name, wherever it stands.
TEST(AmoPayload, AccountMembersHoldAddresses) {
  RunTable({
      {"transfer", R"({"to":"2C4d2D01d5EDDDa2b3A0fe8e8eb6dd2e9fe1e4c5","amount":"1"})",
       R"({"to":"ACCT1","amount":"1"})"},
      {"transfer", R"({"to":"","amount":"1"})", "MakeTxTransfer:322[payload[to] is not an address(40 hex digits) !!]",
       false},
      // The chain writes no "0x"; signed, it became "0X...", an account nobody has.
      {"lock", R"({"udc":"1","holder":"0xacct1","amount":"1"})",
       "MakeTxLock:322[payload[holder] is not an address(40 hex digits) !!]", false},
      // An operator is named by its place in the request's array.
      {"issue", R"({"udc":"1","operators":["acct1",null,"acct2 "],"amount":"1"})",
       "MakeTxIssue:322[payload[operators[2]] is not an address(40 hex digits) !!]", false},
      // Refused though it would be left out for want of a fee.
      {"request", R"({"target":"pid1","payment":"9","dealer":"d"})",
       "MakeTxRequest:322[payload[dealer] is not an address(40 hex digits) !!]", false},
      // "target" names a parcel and "custody" a key, not accounts.
      {"grant", R"({"target":"pid1","recipient":"acct1","custody":"ab12"})",
       R"({"target":"PID1","recipient":"ACCT1","custody":"AB12"})"},
  });
}

// Number members are written bare, so they must be unsigned decimal
// integers as JSON writes them; anything else would leave the signed text
// invalid, or let a value add members of its own.
TEST(AmoPayload, NumberMembersMustBeDecimalIntegers) {
  struct Member {
    const char* type;
    const char* base;  // a valid payload without the member
    const char* key;
    const char* entry;
  } members[] = {
      {"transfer", R"({"to":"acct1","amount":"1"})", "udc", "MakeTxTransfer:278[payload[to,amount] is not support !!]"},
      {"propose", R"({"config":{},"desc":"d"})", "draft_id",
       "MakeTxPropose:410[payload[draft_id,config{},desc] is not support !!]"},
      {"vote", R"({"approve":"true"})", "draft_id", "MakeTxVote:435[payload[draft_id,approve] is not support !!]"},
      {"setup", R"({"url":"u","registration_fee":"1","hosting_fee":"1"})", "storage",
       "MakeTxSetup:468[payload[storage,url,registration_fee,hosting_fee] is not support !!]"},
      {"close", R"({})", "storage", "MakeTxClose:493[payload[storage] is not support !!]"},
      {"issue", R"({"amount":"1"})", "udc", "MakeTxIssue:751[payload[udc,amount] is not support !!]"},
      {"lock", R"({"holder":"acct1","amount":"1"})", "udc",
       "MakeTxLock:794[payload[udc,holder,amount] is not support !!]"},
      {"burn", R"({"amount":"1"})", "udc", "MakeTxBurn:817[payload[udc,amount] is not support !!]"},
  };
  // A transfer "udc" of "" is an absent one; every other member needs a value.
  const Json::Value bad[] = {"0x10", "-5",  "+5",        "1.5", "1e3", "012", " 1",
                             "1 ",   "abc", "1,\"x\":2", "1}",  12,    true,  Json::Value(Json::objectValue)};
  for (const Member& m : members) {
    std::vector<Json::Value> values(std::begin(bad), std::end(bad));
    if (std::string(m.key) != "udc" || std::string(m.type) != "transfer") values.push_back("");
    for (const Json::Value& v : values) {
      Json::Value payload = tvt::ParseJson(Expand(m.base));
      payload[m.key] = v;
      const amo::TxType* t = amo::FindTxType(m.type);
      ASSERT_NE(t, nullptr);
      ResetErrTrail(true);
      std::string out;
      EXPECT_EQ(t->build(payload, out), 1) << m.type << " " << m.key << " " << v.toStyledString() << out;
      EXPECT_EQ(GetErrTrail(), m.entry) << m.type << " " << v.toStyledString();
    }
  }
}

// A text that goes on after a NUL character is refused by name rather than
// read cut short (another recipient, another amount).
TEST(AmoPayload, TextsWithNulAreRefusedByName) {
  struct Nul {
    const char* type;
    const char* payload;
    const char* name;
  } cases[] = {
      {"transfer", R"({"to":"acct1\u0000acct2","amount":"1"})", "to"},
      {"transfer", R"({"udc":"1\u00002","to":"acct1","amount":"1"})", "udc"},
      {"vote", R"({"draft_id":"12\u0000,\"x\":2","approve":"true"})", "draft_id"},
      {"cancel", R"({"target":"pid1","recipient":"\u0000acct1"})", "recipient"},
      {"issue", R"({"udc":"1","operators":["acct1","acct2\u0000acct3"],"amount":"1"})", "operators"},
      {"request", R"({"target":"pid1","payment":"1","dealer":"acct1","dealer_fee":"1\u00000"})", "dealer_fee"},
      {"stake", R"({"validator":"0xab\u0000cd","amount":"1"})", "validator"},
  };
  for (const Nul& c : cases) {
    int rc = -1;
    EXPECT_THROW(Build({c.type, c.payload, ""}, rc), ArgumentRefused) << c.payload;
    try {
      Build({c.type, c.payload, ""}, rc);
    } catch (const ArgumentRefused& e) {
      EXPECT_EQ(std::string(e.what()), std::string(c.name) + " holds a NUL character");
    }
  }
  // Inside an object member a NUL is written escaped, as JSON allows.
  RunTable({{"claim", R"({"target":"pid1","document":{"k":"a\u0000b"}})",
             R"({"target":"PID1","document":{"k":"a\u0000b"}})"}});
}

// An optional text of another JSON type is refused by name, not left out of
// the signed payload as if it were absent.
TEST(AmoPayload, OptionalTextsOfAnotherTypeAreRefusedByName) {
  struct Optional {
    const char* type;
    const char* base;  // a valid payload without the member
    const char* key;
    bool inList;  // an element of the member's array
  } cases[] = {
      {"cancel", R"({"target":"pid1"})", "recipient", false},
      {"register", R"({"target":"pid1","custody":"c0de"})", "proxy_account", false},
      {"issue", R"({"udc":"1","amount":"1"})", "desc", false},
      {"issue", R"({"udc":"1","amount":"1"})", "operators", true},
      {"request", R"({"target":"pid1","payment":"1","dealer_fee":"1"})", "dealer", false},
      {"request", R"({"target":"pid1","payment":"1","dealer":"acct1"})", "dealer_fee", false},
  };
  const Json::Value wrong[] = {5, true, Json::Value(Json::arrayValue), Json::Value(Json::objectValue)};
  for (const Optional& c : cases) {
    for (const Json::Value& v : wrong) {
      Json::Value payload = tvt::ParseJson(Expand(c.base));
      if (c.inList) {
        payload[c.key].append(Expand("acct1"));
        payload[c.key].append(v);
      } else {
        payload[c.key] = v;
      }
      const amo::TxType* t = amo::FindTxType(c.type);
      ASSERT_NE(t, nullptr);
      std::string out;
      std::string refusal;
      try {
        t->build(payload, out);
      } catch (const ArgumentRefused& e) {
        refusal = e.what();
      }
      EXPECT_EQ(refusal, std::string(c.key) + " is not a JSON string") << c.type << " " << v.toStyledString();
    }
  }
}

TEST(AmoPayload, TypesAreMatchedExactly) {
  EXPECT_NE(amo::FindTxType("transfer"), nullptr);
  for (const char* name : {"Transfer", "TRANSFER", "transfer ", "", "tx"}) EXPECT_EQ(amo::FindTxType(name), nullptr);
}

}  // namespace
