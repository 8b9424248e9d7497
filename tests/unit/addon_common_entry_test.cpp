// The add-on entry shared by the coin add-ons, driven by each add-on's entry
// description: null arguments, unparsable requests, unknown actions, handler
// failures, exceptions, and the error reply in both forms.
//
// The texts below that show no core trail rely on no core export having been
// called on this thread yet: the suites that call one come last.
#include <gtest/gtest.h>
#include <json/json.h>

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "command/json_check.h"
#include "common/entry.h"
#include "common/error_chain.h"
#include "common/hashing.h"
#include "common/json_io.h"
#include "text/text.h"

namespace {

// The version prefix that every err_msg starts with, followed by " Addon(" and the chain. The last
// suite shows a core trail added inside these parentheses.
const std::string kVq = "VQ(VER[DV_vqver_DV.DV_vqdev_DV])";

// Set by the handlers so the tests can see which coin each one received. A test presets it to
// "unset", so a handler that never runs leaves that value.
std::string seenCoin;
// The chain's code as GetErrCode reports it right after the handler's own record, read back inside
// the call.
uint32_t seenCode;

int Succeed(Json::Value& args, const std::string& coin) {
  seenCoin = coin;
  args["result"] = "done";
  return 0;
}
// Writes a member before failing, so the failure reply can be seen to keep it. It then adds an
// inner record with code 2000 under the entry's own record.
int FailAfterWriting(Json::Value& args, const std::string& coin) {
  seenCoin = coin;
  args["partial"] = "kept";
  AddErrTrail("Inner", 12, 2000, "inner failed !!");
  seenCode = GetErrCode();
  return 1;
}
// Indexing an array Json::Value with a string key throws a jsoncpp exception, which the entry must
// turn into a failure.
int LookUpInArray(Json::Value& args, const std::string&) {
  const Json::Value& list = args["list"];
  return list["key"].isNull() ? 0 : 1;  // throws: "list" is an array
}
// StrToInt throws on text it cannot convert or on a value past its range. "2147483648" and "0x"
// give the two different records seen below.
int ConvertNumber(Json::Value& args, const std::string&) {
  args["n"] = StrToInt(GetJsonStr(args["count"]));
  return 0;
}

// Each row gives the action name, its handler, and a flag: when the flag is false the handler gets
// an empty coin. The last two fields form the entry's record when the handler returns nonzero. For
// example, Fail gives "RunModule_BTC:13[Fail Error]".
const ActionRow kRows[] = {
    {"Succeed", Succeed, true, "Succeed Error", 11},        {"NoCoin", Succeed, false, "NoCoin Error", 12},
    {"Fail", FailAfterWriting, true, "Fail Error", 13},     {"Lookup", LookUpInArray, false, "Lookup Error", 14},
    {"Convert", ConvertNumber, false, "Convert Error", 15},
};

struct Reply {
  int rc;
  std::string text;
};

// Runs the entry with the shared action table and copies the reply out before handing it back to
// FreeAddonText, which must return 0. Every reply, success or failure, is also checked to be
// strict JSON.
Reply Call(const EntrySettings& entry, const char* action, const char* addon, const char* request) {
  // The pointer starts at a non-null value rather than null, so the later check only passes if the
  // entry writes a non-null reply.
  char* out = reinterpret_cast<char*>(1);
  Reply r;
  r.rc = RunAddonEntry(entry, kRows, action, addon, request, &out);
  EXPECT_NE(out, nullptr);
  r.text = out != nullptr ? out : "";
  EXPECT_EQ(FreeAddonText(out), 0);
  EXPECT_TRUE(IsStrictJson(r.text)) << r.text;
  return r;
}
// Sends every request with the action argument "x". The addon name defaults to "coin", which
// Bitcoin falls back to as the coin, hence "coin":"coin" in the replies.
Reply Call(const EntrySettings& entry, const std::string& request, const char* addon = "coin") {
  return Call(entry, "x", addon, request.c_str());
}

// The exact bytes of the compact reply written when no request object is at hand: only an error
// member, with err_code "1000". The raw delimiter j is needed because the text holds ")\"".
std::string NonObject(const std::string& chain) {
  return R"({"error":{"err_code":"1000","err_msg":")" + kVq + " Addon(" + chain + R"j()"}})j";
}

Json::Value Parsed(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(ParseJson(text, v)) << text;
  return v;
}

// The four entry descriptions, for the tests whose expectation is the same for each.
const EntrySettings* const kAll[] = {&kBtcEntry, &kEthEntry, &kAtomEntry, &kAmoEntry};

TEST(AddonEntry, NullArgumentsFailInTheNonObjectForm) {
  const struct {
    const EntrySettings* entry;
    const char* chain;
  } cases[] = {
      {&kBtcEntry, "RunModule_BTC:1820[param is null]"},
      {&kEthEntry, "RunModule_ETH:664[param is null]"},
      {&kAtomEntry, "RunModule_ATOM:1409[param is null]"},
      {&kAmoEntry, "RunModule_AMO:1384[param is null]"},
  };
  for (const auto& c : cases) {
    // `which` picks the one null argument: 0 makes action null, 1 the addon name, 2 the request.
    // Each must fail with the entry's "param is null" record.
    for (int which = 0; which < 3; ++which) {
      const Reply r = Call(*c.entry, which == 0 ? nullptr : "a", which == 1 ? nullptr : "btc",
                           which == 2 ? nullptr : R"({"action":"Succeed","args":{}})");
      EXPECT_EQ(r.rc, 1);
      EXPECT_EQ(r.text, NonObject(c.chain)) << c.entry->name << " " << which;
    }
  }
  // Spells the full reply out once, so that NonObject itself is checked against literal bytes.
  EXPECT_EQ(
      Call(kBtcEntry, nullptr, "btc", "{}").text,
      R"j({"error":{"err_code":"1000","err_msg":"VQ(VER[DV_vqver_DV.DV_vqdev_DV]) Addon(RunModule_BTC:1820[param is null])"}})j");
}

TEST(AddonEntry, UnparsableRequestsEchoTheRequestEscaped) {
  // clang-format off
  const struct {
    const EntrySettings* entry;
    std::string request;
    // In the echo, double quotes read as single quotes and newline, CR and tab are dropped, while
    // other bytes such as \x01 stay.
    std::string chain;  // as it reads once the reply is decoded
  } cases[] = {
      {&kBtcEntry, R"({"action":"GenAddr",)", "RunModule_BTC:1832[json parse error({'action':'GenAddr',)]"},
      {&kEthEntry, "{\"a\":\n\"b\"\r\t", "RunModule_ETH:676[json parse error({'a':'b')]"},
      {&kAtomEntry, R"({"k":"a\z"})", R"(RunModule_ATOM:1421[json parse error({'k':'a\z'})])"},
      {&kAmoEntry, "", "RunModule_AMO:1396[json parse error()]"},
      {&kBtcEntry, std::string(100000, '['), "RunModule_BTC:1832[json parse error(" + std::string(100000, '[') + ")]"},
      {&kBtcEntry, "{\"a\":\"\x01\"", "RunModule_BTC:1832[json parse error({'a':'\x01')]"},
      // A broken UTF-8 byte reads as U+FFFD; a whole sequence survives.
      {&kAmoEntry, "\xff\xc3\xa9{", "RunModule_AMO:1396[json parse error(\xef\xbf\xbd\xc3\xa9{)]"},
      // A request that is well-formed JSON but not UTF-8 is refused too: two keys
      // that differ only in broken bytes would otherwise be written as one key twice.
      {&kBtcEntry, "{\"action\":\"X\",\"args\":{\"\xff" "a\":\"1\",\"\xfe" "a\":\"2\"}}",
       "RunModule_BTC:1832[json parse error({'action':'X','args':{'\xef\xbf\xbd" "a':'1','\xef\xbf\xbd" "a':'2'}})]"},
      // So is an escape that decodes to bytes that are not UTF-8, and a key
      // named twice (compared as decoded): readers differ in which one counts.
      {&kEthEntry, R"({"action":"Succeed","args":{"a":"\udc00"}})",
       R"(RunModule_ETH:676[json parse error({'action':'Succeed','args':{'a':'\udc00'}})])"},
      {&kAtomEntry, R"({"action":"Succeed","args":{"\udfff":"1"}})",
       R"(RunModule_ATOM:1421[json parse error({'action':'Succeed','args':{'\udfff':'1'}})])"},
      {&kAmoEntry, R"({"action":"Succeed","action":"Fail"})", "RunModule_AMO:1396[json parse error({'action':'Succeed','action':'Fail'})]"},
      {&kBtcEntry, R"({"action":"Succeed","args":{"l":[{"k":"1","\u006b":"2"}]}})",
       R"(RunModule_BTC:1832[json parse error({'action':'Succeed','args':{'l':[{'k':'1','\u006b':'2'}]}})])"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const Reply r = Call(*c.entry, c.request);
    EXPECT_EQ(r.rc, 1);
    // signed char keeps bytes of 0x80 and up negative, so this refuses both control bytes and
    // non-ASCII. Everything outside printable ASCII must reach the reply as an escape.
    for (char ch : r.text) EXPECT_GE(static_cast<signed char>(ch), 0x20) << "not plain ASCII: " << r.text;
    const Json::Value v = Parsed(r.text);
    EXPECT_EQ(v["error"]["err_code"].asString(), "1000");
    // Only the first 40 bytes are printed, so the 100000-byte case keeps a failure readable.
    EXPECT_EQ(v["error"]["err_msg"].asString(), kVq + " Addon(" + c.chain + ")") << c.request.substr(0, 40);
  }
  // Nothing to escape: the bytes are the plain insertion.
  EXPECT_EQ(Call(kBtcEntry, R"({"action":"GenAddr",)").text,
            NonObject("RunModule_BTC:1832[json parse error({'action':'GenAddr',)]"));
}

TEST(AddonEntry, UnknownActionsPerAddon) {
  // No "args": Bitcoin makes one holding the coin, the others keep null.
  EXPECT_EQ(Call(kAtomEntry, R"({"action":"Foo"})").text, NonObject("RunModule_ATOM:1453[not support action]"));
  // ATOM and AMO records omit the action name; ETH and BTC put it in brackets.
  EXPECT_EQ(Call(kAmoEntry, R"({"action":"Foo"})").text, NonObject("RunModule_AMO:1436[not support action]"));
  EXPECT_EQ(Call(kEthEntry, R"({"action":"Foo"})").text, NonObject("RunModule_ETH:726[not support action[Foo]]"));

  // With no "args", Bitcoin still writes the reply from an object holding the coin "btc". That
  // reply comes out in the indented form, with the error as a member.
  const Reply btc = Call(kBtcEntry, R"({"action":"Foo"})", "btc");
  EXPECT_EQ(btc.rc, 1);
  // clang-format off
  EXPECT_EQ(btc.text, "{\n  \"coin\" : \"btc\",\n  \"error\" : \n  {\n    \"err_code\" : \"1000\",\n"
                      "    \"err_msg\" : \"" + kVq + " Addon(RunModule_BTC:1875[not support action[Foo]])\"\n  }\n}");
  // clang-format on

  const struct {
    const EntrySettings* entry;
    std::string request;
    std::string chain;
  } cases[] = {
      {&kBtcEntry, R"({"action":"succeed","args":{}})", "RunModule_BTC:1875[not support action[succeed]]"},
      {&kBtcEntry, R"({"action":null,"args":{}})", "RunModule_BTC:1875[not support action[]]"},
      {&kEthEntry, R"({"args":{}})", "RunModule_ETH:726[not support action[]]"},
      {&kAtomEntry, R"({"action":"Succeed ","args":{}})", "RunModule_ATOM:1453[not support action]"},
      {&kAmoEntry, R"({"action":"","args":{}})", "RunModule_AMO:1436[not support action]"},
  };
  // Action names match exactly: case, a trailing space and the empty name all miss. A null or
  // absent action reads as the empty name in the record.
  for (const auto& c : cases) {
    const Reply r = Call(*c.entry, c.request);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(Parsed(r.text)["error"]["err_msg"].asString(), kVq + " Addon(" + c.chain + ")") << c.request;
  }
}

// The reply is the args object plus the handler's "result", written compact with keys sorted at
// every level. The text after the request's value (" tail") is accepted.
TEST(AddonEntry, SuccessRepliesAreOneLineInKeyOrder) {
  for (const EntrySettings* entry : kAll) {
    const Reply r = Call(*entry, R"({"action":"NoCoin","args":{"z":"1","a":{"y":"2","b":"0x00"}}} tail)");
    EXPECT_EQ(r.rc, 0);
    // Only an entry taking its coin from args adds "coin" to the reply, holding the addon name
    // here.
    const std::string coin = entry->coin == CoinSource::kArgs ? R"("coin":"coin",)" : "";
    EXPECT_EQ(r.text, R"({"a":{"b":"0x00","y":"2"},)" + coin + R"("result":"done","z":"1"})") << entry->name;
  }
}

// Bitcoin reads args.coin and falls back to the addon name when it is null, empty or absent,
// ignoring a top-level coin. ETH reads the top-level coin and otherwise falls back to the addon
// name. ATOM and AMO hand the handler an empty coin.
TEST(AddonEntry, TheCoinComesFromWhereTheAddonSays) {
  const struct {
    const EntrySettings* entry;
    std::string request;
    std::string coin;      // what the handler saw
    std::string argsCoin;  // "coin" in the reply ("" when absent)
  } cases[] = {
      {&kBtcEntry, R"({"action":"Succeed","args":{"coin":"ltc"}})", "ltc", "ltc"},
      {&kBtcEntry, R"({"action":"Succeed","args":{"coin":null}})", "btc", "btc"},
      {&kBtcEntry, R"({"action":"Succeed","args":{"coin":""}})", "btc", "btc"},
      {&kBtcEntry, R"({"action":"Succeed","coin":"bch"})", "btc", "btc"},
      {&kBtcEntry, R"({"action":"NoCoin","args":{"coin":"ltc"}})", "", "ltc"},
      {&kEthEntry, R"({"action":"Succeed","coin":"etc","args":{}})", "etc", ""},
      {&kEthEntry, R"({"action":"Succeed","args":{"coin":"etc"}})", "btc", "etc"},
      {&kEthEntry, R"({"action":"NoCoin","coin":"etc","args":{}})", "", ""},
      {&kAtomEntry, R"({"action":"Succeed","coin":"x","args":{"coin":"y"}})", "", "y"},
      {&kAmoEntry, R"({"action":"Succeed","args":{}})", "", ""},
  };
  for (const auto& c : cases) {
    seenCoin = "unset";
    // The addon name "btc" is what the fallbacks above resolve to.
    const Reply r = Call(*c.entry, c.request, "btc");
    EXPECT_EQ(r.rc, 0) << r.text;
    EXPECT_EQ(seenCoin, c.coin) << c.request;
    EXPECT_EQ(GetJsonStr(Parsed(r.text)["coin"]), c.argsCoin) << c.request;
  }
}

TEST(AddonEntry, HandlerFailuresKeepWhatTheHandlerWrote) {
  const struct {
    const EntrySettings* entry;
    const char* entryRecord;
    uint32_t innerCode;
  } cases[] = {
      {&kBtcEntry, "RunModule_BTC:13[Fail Error]", 2000},
      {&kEthEntry, "RunModule_ETH:13[Fail Error]", 2000},
      {&kAtomEntry, "RunModule_ATOM:13[Fail Error]", 1000},
      {&kAmoEntry, "RunModule_AMO:13[Fail Error]", 1000},
  };
  for (const auto& c : cases) {
    const Reply r = Call(*c.entry, R"({"action":"Fail","args":{"in":"1"}})");
    EXPECT_EQ(r.rc, 1);
    // The code read back right after the inner record with code 2000 is 2000 for BTC and ETH but
    // 1000 for ATOM and AMO.
    EXPECT_EQ(seenCode, c.innerCode) << c.entry->name;
    const Json::Value v = Parsed(r.text);
    EXPECT_EQ(v["partial"].asString(), "kept");
    EXPECT_EQ(v["in"].asString(), "1");
    EXPECT_EQ(v["error"]["err_code"].asString(), "1000");
    // The handler's record comes first, then "<=" and the entry's record built from the row. The
    // reply's err_code is "1000" whatever code the inner record carried.
    EXPECT_EQ(v["error"]["err_msg"].asString(), kVq + " Addon(Inner:12[inner failed !!]<=" + c.entryRecord + ")");
    // A failure that keeps the args object is written in the two-space indented form.
    EXPECT_NE(r.text.find("\n  \"error\" : "), std::string::npos) << r.text;
  }
}

TEST(AddonEntry, EachCallStartsAnEmptyChain) {
  // The first call leaves Fail's records in the chain. The second call's message must not contain
  // them.
  Call(kBtcEntry, R"({"action":"Fail","args":{}})");
  const Reply second = Call(kBtcEntry, R"({"action":"Foo","args":{}})");
  EXPECT_EQ(Parsed(second.text)["error"]["err_msg"].asString(),
            kVq + " Addon(RunModule_BTC:1875[not support action[Foo]])");
  // The chain is not cleared when a call returns: it still holds that call's record afterwards.
  EXPECT_EQ(GetErrTrail(), "RunModule_BTC:1875[not support action[Foo]]");
}

// The chain moves to larger buffers as it grows (each move wipes the old
// one): entries of every size still read back whole and in order.
TEST(AddonErrorChain, AGrowingChainKeepsEveryEntry) {
  // Clears whatever chain the earlier tests left behind.
  ResetErrTrail();
  std::string expected;
  // The sizes run from an empty message up to 5000 bytes, so the chain moves buffers several times
  // over the loop.
  for (size_t size : {0u, 1u, 14u, 15u, 16u, 31u, 100u, 1000u, 5000u}) {
    const std::string message(size, static_cast<char>('a' + size % 26));
    AddErrTrail("F", static_cast<uint32_t>(size), 7, message);
    // Each record reads name:code[message], with records joined by "<=" oldest first.
    expected += (expected.empty() ? "" : "<=") + std::string("F:") + std::to_string(size) + "[" + message + "]";
    // ASSERT stops at the first size that reads back wrong, instead of repeating the failure for
    // every later size.
    ASSERT_EQ(GetErrTrail(), expected);
  }
  // After several records, GetErrCode gives the code 7 that each of them carried.
  EXPECT_EQ(GetErrCode(), 7u);
  ResetErrTrail();
  EXPECT_EQ(GetErrTrail(), "");
}

TEST(AddonEntry, ALongUnparsableRequestIsEchoedWhole) {
  const std::string body(20000, 'k');
  // The trailing newline is dropped from the echo, so the record ends in "',)".
  Call(kEthEntry, "{\"pri\":\"" + body + "\",\n");
  EXPECT_EQ(GetErrTrail(), "RunModule_ETH:676[json parse error({'pri':'" + body + "',)]");
}

// An exception anywhere in the call becomes a record ending in " !!]". The reply keeps the args
// object only when the request was an object whose args is an object.
TEST(AddonEntry, JsonAndNumberExceptionsFailTheCall) {
  const struct {
    const EntrySettings* entry;
    std::string request;
    std::string chainStart;  // the entry's record, up to its message's detail
    bool objectReply;
  } cases[] = {
      {&kBtcEntry, R"([1,2])", "RunModule_BTC:1880[json operation failed(", false},
      {&kEthEntry, R"("text")", "RunModule_ETH:732[json operation failed(", false},
      {&kAtomEntry, R"(17)", "RunModule_ATOM:1459[json operation failed(", false},
      {&kBtcEntry, R"({"action":"Succeed","args":[1]})", "RunModule_BTC:1880[json operation failed(", false},
      {&kBtcEntry, R"({"action":"Succeed","args":"s"})", "RunModule_BTC:1880[json operation failed(", false},
      {&kAmoEntry, R"({"action":"Lookup","args":{"list":[1]}})", "RunModule_AMO:1442[json operation failed(", true},
      {&kEthEntry, R"({"action":"Convert","args":{"count":"2147483648"}})", "RunModule_ETH:732[number out of range(",
       true},
      {&kBtcEntry, R"({"action":"Convert","args":{"count":"0x"}})", "RunModule_BTC:1880[number conversion failed(",
       true},
      // A NUL character is refused by name rather than cutting the text short.
      {&kAtomEntry, R"({"action":"Succeed\u0000x","args":{}})", "RunModule_ATOM:1459[action holds a NUL", false},
      {&kBtcEntry, R"({"action":"Succeed","args":{"coin":"btc\u0000"}})", "RunModule_BTC:1880[coin holds a NUL", true},
      // A name or coin of another JSON type is refused by name, not read as
      // absent (the unknown action, the add-on name as coin).
      {&kBtcEntry, R"({"action":7,"args":{}})", "RunModule_BTC:1880[action is not a JSON string", false},
      {&kAmoEntry, R"({"action":["Succeed"],"args":{}})", "RunModule_AMO:1442[action is not a JSON string", false},
      {&kBtcEntry, R"({"action":"Succeed","args":{"coin":5}})", "RunModule_BTC:1880[coin is not a JSON string", true},
      {&kEthEntry, R"({"action":"Succeed","coin":{},"args":{}})", "RunModule_ETH:732[coin is not a JSON string", true},
  };
  for (const auto& c : cases) {
    const Reply r = Call(*c.entry, c.request);
    EXPECT_EQ(r.rc, 1) << c.request;
    const Json::Value v = Parsed(r.text);
    EXPECT_EQ(v["error"]["err_code"].asString(), "1000");
    const std::string msg = v["error"]["err_msg"].asString();
    // rfind with position 0 only matches at the start, so this is a prefix test.
    EXPECT_EQ(msg.rfind(kVq + " Addon(" + c.chainStart, 0), 0u) << msg;
    EXPECT_EQ(msg.substr(msg.size() - 5), " !!])") << msg;
    // A reply starting with {"error": is the non-object form, which must be used exactly when no
    // args object was available.
    EXPECT_EQ(r.text.rfind(R"({"error":)", 0) == 0, !c.objectReply) << r.text;
  }
  // An array "args" is fine where the entry never reads it.
  EXPECT_EQ(Call(kAtomEntry, R"({"action":"Foo","args":[1]})").text,
            NonObject("RunModule_ATOM:1453[not support action]"));
}

// A non-object "error" in args is replaced by an object. An existing object keeps its members and
// gains err_code and err_msg.
TEST(AddonEntry, AnErrorMemberThatIsNoObjectIsReplaced) {
  for (const char* error : {R"("text")", "[1,2]", "3", "null", R"({"old":"kept"})"}) {
    const Reply r = Call(kBtcEntry, std::string(R"({"action":"Fail","args":{"error":)") + error + "}}");
    const Json::Value v = Parsed(r.text);
    ASSERT_TRUE(v["error"].isObject()) << r.text;
    EXPECT_EQ(v["error"]["err_code"].asString(), "1000");
    // Only the object case, whose text starts with '{', keeps "old".
    EXPECT_EQ(v["error"]["old"].asString(), error[0] == '{' ? "kept" : "") << r.text;
  }
}

TEST(AddonEntry, CommentsAreAcceptedButNeverEchoed) {
  // Both comment styles are accepted, and the compact reply carries none of them. Bitcoin adds the
  // coin from the addon name.
  const Reply r = Call(kBtcEntry, "{/* c */\"action\":\"Succeed\",\"args\":{\"a\":\"1\" // d\n}}");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, R"({"a":"1","coin":"coin","result":"done"})");
}

TEST(AddonJson, WipeJsonZeroesEveryStringValue) {
  Json::Value doc = Parsed(R"({"pri":"0x1111","n":5,"list":["abc",{"deep":"secret"}],"flag":true})");
  // Each string is overwritten in place with NUL bytes of the same length. Numbers, booleans and
  // member names stay as they were.
  WipeJson(doc);
  EXPECT_EQ(doc["pri"].asString(), std::string(6, '\0'));
  EXPECT_EQ(doc["list"][0].asString(), std::string(3, '\0'));
  EXPECT_EQ(doc["list"][1]["deep"].asString(), std::string(6, '\0'));
  EXPECT_EQ(doc["n"].asInt(), 5);
  EXPECT_TRUE(doc["list"][1].isMember("deep"));
}

TEST(AddonEntry, NullOutAndFree) {
  // With no place to put the reply, the entry returns 1. FreeAddonText also returns 1 when given
  // null.
  EXPECT_EQ(RunAddonEntry(kBtcEntry, kRows, "a", "btc", R"({"action":"Succeed"})", nullptr), 1);
  EXPECT_EQ(FreeAddonText(nullptr), 1);
}

// Calls a core export: the core's trail is no longer "[][][]" after it.
TEST(AddonEntryAfterCoreCall, TheCoreTrailStandsBetweenVersionAndChain) {
  Bytes digest;
  // Hashing two bytes is a core export call, so the core trail is no longer empty.
  ASSERT_EQ(GenerateHash(Bytes{1, 2}, 0, digest), 0);
  const Reply r = Call(kBtcEntry, R"({"action":"Foo","args":{}})");
  // The core trail appears inside VQ(...), right after the version brackets, ahead of " Addon(".
  EXPECT_EQ(
      Parsed(r.text)["error"]["err_msg"].asString(),
      "VQ(VER[DV_vqver_DV.DV_vqdev_DV][BCMGenHashMessage][][]) Addon(RunModule_BTC:1875[not support action[Foo]])");
}

}  // namespace
