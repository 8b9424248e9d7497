// Mnemonic actions through RunModule: exact replies for the public BIP39
// vectors, the echo in front of every result and error, empty inputs, and
// the error objects of bad requests.
#include <gtest/gtest.h>

#include <string>

#include "actions_reply_testing.h"
#include "tv_test.h"

namespace {

using actt::CoreErr;
using actt::ExpectReply;

// Twelve-word mnemonic shared by the edge cases; its seed with the empty passphrase is the
// emptyPassSeed constant below.
const std::string kAbout =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

// Builds one quoted JSON member, "key":"value", with no escaping, so callers pass only texts that
// need none or are already escaped.
std::string Arg(const std::string& key, const std::string& value) { return "\"" + key + "\":\"" + value + "\""; }

TEST(MnemonicActions, Bip39VectorsThroughEveryAction) {
  // Each element of the "english" array is a triple: bare hex entropy, mnemonic, and bare hex
  // seed.
  const Json::Value vectors = tvt::ReadJson(tvt::VectorPath("bip39-vectors.json"))["english"];
  // Guards against a truncated or missing vector file turning the loop into a silent pass.
  ASSERT_GE(vectors.size(), 24u);
  for (const Json::Value& v : vectors) {
    // The vector file holds bare hex, and the action reads unprefixed entropy as raw text bytes,
    // so the "0x" prefix is needed to pass the bytes themselves.
    const std::string entropy = "0x" + v[0].asString();
    const std::string mnemonic = v[1].asString();
    // The reply prints the seed with the same "0x" prefix, so it is added here for an exact text
    // match.
    const std::string seed = "0x" + v[2].asString();
    // Failures name the mnemonic of the vector being tested.
    SCOPED_TRACE(mnemonic);
    // Every action's reply begins with the echoed arguments, then adds its result member, so the
    // expected object is echo plus one member.
    ExpectReply("GenMNemonic", "{" + Arg("entropy", entropy) + "}", 0,
                "{" + Arg("entropy", entropy) + "," + Arg("mnemonic", mnemonic) + "}");
    ExpectReply("ChkMNemonicValid", "{" + Arg("mnemonic", mnemonic) + "}", 0,
                "{" + Arg("mnemonic", mnemonic) + R"(,"valid":"true"})");
    ExpectReply("ConvMNemonicToEntropy", "{" + Arg("mnemonic", mnemonic) + "}", 0,
                "{" + Arg("mnemonic", mnemonic) + "," + Arg("entropy", entropy) + "}");
    // The vector seeds match only with the passphrase "TREZOR"; the member keeps the action's own
    // spelling "passpharse".
    ExpectReply("ConvMnemonicToSeed", "{" + Arg("mnemonic", mnemonic) + "," + Arg("passpharse", "TREZOR") + "}", 0,
                "{" + Arg("mnemonic", mnemonic) + "," + Arg("passpharse", "TREZOR") + "," + Arg("seed", seed) + "}");
  }
}

// Inputs at the edges of what the actions accept, each still answering with code 0.
TEST(MnemonicActions, RepliesForEdgeInputs) {
  // BIP39 seed of kAbout with the empty passphrase.
  const std::string emptyPassSeed =
      "0x5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc19a5ac40b389cd370d086206dec8aa6c43daea6690f20"
      "ad3d8d48b2d2ce9e38e4";
  // One row per request: the action name, the JSON args object, and the exact reply object
  // expected with code 0.
  const struct {
    const char* action;
    std::string args;
    std::string object;
  } cases[] = {
      // A missing or empty passphrase is the empty passphrase, not a missing one.
      {"ConvMnemonicToSeed", "{" + Arg("mnemonic", kAbout) + "}",
       "{" + Arg("mnemonic", kAbout) + R"(,"passpharse":"",)" + Arg("seed", emptyPassSeed) + "}"},
      {"ConvMnemonicToSeed", "{" + Arg("mnemonic", kAbout) + "," + Arg("passpharse", "") + "}",
       "{" + Arg("mnemonic", kAbout) + R"(,"passpharse":"",)" + Arg("seed", emptyPassSeed) + "}"},
      {"ChkMNemonicValid", "{}", R"({"mnemonic":"","valid":"false"})"},
      {"ChkMNemonicValid", R"({"mnemonic":"abandon"})", R"({"mnemonic":"abandon","valid":"false"})"},
      // Twelve known words with a wrong checksum.
      {"ChkMNemonicValid",
       R"({"mnemonic":"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon"})",
       R"({"mnemonic":"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon","valid":"false"})"},
      // Echoed texts are escaped, so the reply stays JSON.
      {"ChkMNemonicValid", R"({"mnemonic":"ab\"and\\on\n"})", R"({"mnemonic":"ab\"and\\on\n","valid":"false"})"},
      {"ChkMNemonicWordValid", R"({"word":"zoo"})", R"({"word":"zoo","valid":"true"})"},
      {"ChkMNemonicWordValid", R"({"word":"abandon"})", R"({"word":"abandon","valid":"true"})"},
      {"ChkMNemonicWordValid", R"({"word":"Zoo"})", R"({"word":"Zoo","valid":"false"})"},
      {"ChkMNemonicWordValid", R"({"word":""})", R"({"word":"","valid":"false"})"},
      // Entropy without the "0x" prefix is its own bytes.
      {"GenMNemonic", R"({"entropy":"abcdefghijklmnop"})",
       R"({"entropy":"abcdefghijklmnop","mnemonic":"gesture basic suit skull grid reflect pizza estate hockey hidden orange tiger"})"},
  };
  // Every row here must succeed, including the checks that answer "valid":"false".
  for (const auto& c : cases) ExpectReply(c.action, c.args, 0, c.object);
  // A value that is no string, or a text cut short by a NUL, is refused
  // rather than read as something else.
  ExpectReply("ConvMnemonicToSeed", "{" + Arg("mnemonic", kAbout) + R"(,"passpharse":7})", 100,
              R"({"err_code":"100","err_msg":"passpharse is not a JSON string"})");
  ExpectReply("ConvMnemonicToSeed", "{" + Arg("mnemonic", kAbout) + R"(,"passpharse":"TREZOR\u0000x"})", 100,
              R"({"err_code":"100","err_msg":"passpharse holds a NUL character"})");
  // An array holding the word is still refused, not read as its first element.
  ExpectReply("ChkMNemonicWordValid", R"({"word":["zoo"]})", 100,
              R"({"err_code":"100","err_msg":"word is not a JSON string"})");
  ExpectReply("ChkMNemonicWordValid", R"({"word":"zoo\u0000x"})", 100,
              R"({"err_code":"100","err_msg":"word holds a NUL character"})");
  // ...the same mnemonic as the hex of those bytes.
  ExpectReply(
      "GenMNemonic", R"({"entropy":"0x6162636465666768696a6b6c6d6e6f70"})", 0,
      R"({"entropy":"0x6162636465666768696a6b6c6d6e6f70","mnemonic":"gesture basic suit skull grid reflect pizza estate hockey hidden orange tiger"})");
  // Checks answer through "valid" even without "args".
  const actt::Reply r = actt::Send(R"({"action":"ChkMNemonicWordValid"})");
  // Sent without an "args" member at all, so the action runs on an absent word and still succeeds.
  EXPECT_EQ(r.rc, 0);
  // The true flag marks a successful envelope; the answer is the same as for an empty word.
  EXPECT_EQ(r.envelope, actt::Envelope("ChkMNemonicWordValid", true, R"({"word":"","valid":"false"})"));
}

// Each bad request yields its nonzero code and an error object whose text is fixed, including the
// trail of the failing call.
TEST(MnemonicActions, BadRequestsGiveTheirErrorObjects) {
  // 128 hex zeros are 64 bytes of entropy.
  const std::string zeros64(128, '0');
  std::string longText = "abandon";
  // "abandon" is 7 characters and each of the 39 additions is 8, so 7 + 39 x 8 = 319, more than
  // the 264 the reply buffer holds.
  for (int i = 0; i < 39; ++i) longText += " abandon";  // 319 characters
  // Twelve "abandon" words are all known, but only "about" in last place gives a valid checksum.
  const std::string badChecksum =
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon";
  const std::string unknownWord =
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon xyzzy";
  // Error object of a failed GenMNemonic: the code first, then the echoed entropy, then the
  // message; member order is part of the expected text.
  auto entropyErr = [](const std::string& echo, const std::string& trail) {
    return R"({"err_code":"506","entropy":")" + echo + R"(","err_msg":")" + CoreErr("GenMnemonic", trail) + "\"}";
  };
  // Same layout for ConvMNemonicToEntropy, with the mnemonic as the echo and 550 as the code.
  auto toEntropyErr = [](const std::string& echo, const std::string& trail) {
    return R"({"err_code":"550","mnemonic":")" + echo + R"(","err_msg":")" + CoreErr("ConvMNemonicToEntropy", trail) +
           "\"}";
  };
  // Trail reported for zero entropy bytes, shared by the empty, absent and bare "0x" cases.
  const std::string size0 = "[BCMGenMnemonic][BCMGenMnemonic:931][(entropy size is not support [0] make mnemonic)]";
  const struct {
    const char* action;
    std::string args;
    // Expected return code of the call; it equals the err_code text in the object.
    int code;
    std::string object;
  } cases[] = {
      // An empty entropy reaches the export as zero bytes, not as a missing buffer.
      {"GenMNemonic", R"({"entropy":""})", 506, entropyErr("", size0)},
      {"GenMNemonic", "{}", 506, entropyErr("", size0)},
      {"GenMNemonic", R"({"entropy":"0x"})", 506, entropyErr("0x", size0)},
      // Bad hex is refused, not converted to no bytes.
      {"GenMNemonic", R"({"entropy":"0x00zz"})", 100, R"({"err_code":"100","err_msg":"entropy is not hex text"})"},
      {"GenMNemonic", R"({"entropy":"0x0"})", 506,
       entropyErr("0x0", "[BCMGenMnemonic][BCMGenMnemonic:931][(entropy size is not support [1] make mnemonic)]")},
      {"GenMNemonic", R"({"entropy":"0x000000000000000000000000000000"})", 506,
       entropyErr("0x000000000000000000000000000000",
                  "[BCMGenMnemonic][BCMGenMnemonic:931][(entropy size is not support [15] make mnemonic)]")},
      // 64 bytes are a valid size, but their 48 words exceed the reply buffer.
      {"GenMNemonic", R"({"entropy":"0x)" + zeros64 + "\"}", 506,
       entropyErr("0x" + zeros64, "[BCMGenMnemonic][BCMGenMnemonic:943][(buffer size[264] is lower than [528])]")},
      {"ConvMNemonicToEntropy", "{}", 550,
       toEntropyErr("",
                    "[BCMConvMnemonicToEntropy][GetMnemonicInfo:305<-BCMConvMnemonicToEntropy:989][(mnemonic "
                    "check ( mnemonic count not allowed [0] words ))<-(bc-module GetMnemonicInfo error)]")},
      {"ConvMNemonicToEntropy", "{" + Arg("mnemonic", badChecksum) + "}", 550,
       toEntropyErr(badChecksum,
                    "[BCMConvMnemonicToEntropy][GetMnemonicInfo:376<-BCMConvMnemonicToEntropy:989][("
                    "mnemonic check ( checksum failed ))<-(bc-module GetMnemonicInfo error)]")},
      {"ConvMNemonicToEntropy", "{" + Arg("mnemonic", unknownWord) + "}", 550,
       toEntropyErr(unknownWord,
                    "[BCMConvMnemonicToEntropy][FindWord:182<-GetMnemonicInfo:295<-BCMConvMnemonicToEntropy:989][("
                    "mnemonic check ( not exist word [xyzzy] ))<-(bc-module GetMnemonicInfo error)]")},
      // The reply buffer holds 264 characters of mnemonic text.
      {"ConvMNemonicToEntropy", "{" + Arg("mnemonic", longText) + "}", 550,
       toEntropyErr(longText,
                    "[BCMConvMnemonicToEntropy][BCMConvMnemonicToEntropy:983][(buffer size[264] is lower "
                    "than [319])]")},
  };
  // Each case is checked for both its code and the whole reply text.
  for (const auto& c : cases) ExpectReply(c.action, c.args, c.code, c.object);
}

// The passphrase goes by "passpharse", the name the reply keeps, or by
// "passphrase"; the reply's "passpharse" holds the one used. Two different
// passphrases, or a "passphrase" that is no text, are refused.
TEST(MnemonicActions, PassphraseUnderEitherName) {
  // The second English vector supplies the mnemonic and its seed under "TREZOR".
  const Json::Value v = tvt::ReadJson(tvt::VectorPath("bip39-vectors.json"))["english"][1];
  const std::string mnemonic = v[1].asString(), trezorSeed = "0x" + v[2].asString();
  // Seed of that same mnemonic with the empty passphrase, expected whenever no non-empty
  // passphrase is given.
  const std::string emptySeed =
      "0x878386efb78845b3355bd15ea4d39ef97d179cb712b77d5c12b6be415fffeffe5f377ba02bf3f8544ab800b955e51fbff09828f682052"
      "a20faa6addbbddfb096";
  const std::string m = Arg("mnemonic", mnemonic);
  // Whichever name carried "TREZOR", the reply echoes it only as "passpharse" and drops
  // "passphrase".
  const std::string used = "{" + m + "," + Arg("passpharse", "TREZOR") + "," + Arg("seed", trezorSeed) + "}";
  // A conflict is refused with no echo: only the code and message come back.
  const std::string refused = R"({"err_code":"100","err_msg":"passphrase and passpharse hold different texts"})";
  // Rows name their case in "why" so a failing row is identified by SCOPED_TRACE.
  const struct {
    const char* why;
    std::string args;
    int code;
    std::string object;
  } cases[] = {
      {"the spelt name alone", "{" + m + "," + Arg("passphrase", "TREZOR") + "}", 0, used},
      {"the spelt name first", "{" + Arg("passphrase", "TREZOR") + "," + m + "}", 0, used},
      {"the reply's name alone", "{" + m + "," + Arg("passpharse", "TREZOR") + "}", 0, used},
      {"both, the same text", "{" + m + "," + Arg("passphrase", "TREZOR") + "," + Arg("passpharse", "TREZOR") + "}", 0,
       used},
      {"both empty", "{" + m + "," + Arg("passphrase", "") + "," + Arg("passpharse", "") + "}", 0,
       "{" + m + R"(,"passpharse":"",)" + Arg("seed", emptySeed) + "}"},
      {"neither", "{" + m + "}", 0, "{" + m + R"(,"passpharse":"",)" + Arg("seed", emptySeed) + "}"},
      {"both, different texts", "{" + m + "," + Arg("passphrase", "TREZOR") + "," + Arg("passpharse", "trezor") + "}",
       100, refused},
      {"both, one empty", "{" + m + "," + Arg("passphrase", "TREZOR") + "," + Arg("passpharse", "") + "}", 100,
       refused},
      {"both, the other one empty", "{" + m + "," + Arg("passphrase", "") + "," + Arg("passpharse", "TREZOR") + "}",
       100, refused},
      {"both, one a prefix of the other",
       "{" + m + "," + Arg("passphrase", "TREZOR") + "," + Arg("passpharse", "TREZ") + "}", 100, refused},
      {"the spelt name no text", "{" + m + R"(,"passphrase":7})", 100,
       R"({"err_code":"100","err_msg":"passphrase is not a JSON string"})"},
      {"the spelt name null beside the other", "{" + m + "," + Arg("passpharse", "TREZOR") + R"(,"passphrase":null})",
       100, R"({"err_code":"100","err_msg":"passphrase is not a JSON string"})"},
      {"the spelt name with a NUL", "{" + m + R"(,"passphrase":"TREZOR\u0000x"})", 100,
       R"({"err_code":"100","err_msg":"passphrase holds a NUL character"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // All rows go to the seed action; only the args and the expected outcome differ.
    ExpectReply("ConvMnemonicToSeed", c.args, c.code, c.object);
  }
}

// A "mnemonic" left out (a misspelt member name) or of blanks only would
// give the seed of nothing, which anyone can compute: refused, no "seed".
TEST(MnemonicActions, NoSeedOfAnEmptyMnemonic) {
  // The message must contain this trail; it is searched for, so text around it is allowed.
  const std::string detail = "[BCMConvMnemonicToSeed][BCMConvMnemonicToSeed:1029][(mnemonic holds no word)]";
  // The second request spells the member "mnemonics", so the real "mnemonic" is absent even though
  // a valid phrase is present.
  for (const char* args :
       {R"({})", R"({"mnemonics":"legal winner thank year wave sausage worth useful legal winner thank yellow"})",
        R"({"mnemonic":""})", R"({"mnemonic":" \t\n"})", R"({"mnemonic":"","passphrase":"TREZOR"})"}) {
    SCOPED_TRACE(args);
    // Each args text is placed verbatim as the request's "args" value.
    const actt::Reply r = actt::Send(std::string(R"({"action":"ConvMnemonicToSeed","args":)") + args + "}");
    const Json::Value ret = actt::ParseStrict(r.envelope)["return"];
    // Any nonzero return code is accepted; only the err_code text inside the reply is pinned to
    // 570.
    EXPECT_NE(r.rc, 0);
    EXPECT_EQ(ret["err_code"].asString(), "570");
    EXPECT_NE(ret["err_msg"].asString().find(detail), std::string::npos) << r.envelope;
    // The core point: no seed value may leak out alongside the error.
    EXPECT_FALSE(ret.isMember("seed"));
  }
}

// "GenMNemonic" makes no mnemonic from fewer than 16 bytes, and every one it
// makes "ChkMNemonicValid" calls valid.
TEST(MnemonicActions, GeneratedMnemonicsValidate) {
  // A fixed seed makes the random entropies, and so the mnemonics, the same on every run.
  tvt::TestRng rng(0x6E);
  // Sizes 0 to 33 cover zero, every size below 16, sizes that are not multiples of 4, and one past
  // 32.
  for (size_t n = 0; n <= 33; ++n) {
    SCOPED_TRACE(n);
    // Zero bytes are sent as an empty string rather than a bare "0x".
    const std::string entropy = n == 0 ? "" : "0x" + tvt::Hex(rng.RandBytes(n));
    const actt::Reply r = actt::Send(R"({"action":"GenMNemonic","args":{"entropy":")" + entropy + "\"}}");
    const Json::Value reply = actt::ParseStrict(r.envelope)["return"];
    // Only 16, 20, 24, 28 and 32 bytes pass; for example 18 fails as not a multiple of 4, and 12
    // fails as below 16.
    if (n < 16 || n % 4 != 0) {
      // A refused size gives return code 1203, and the message carries the byte count n that was
      // sent.
      EXPECT_EQ(r.rc, 1203);
      EXPECT_EQ(reply["err_msg"].asString(),
                CoreErr("GenMnemonic", "[BCMGenMnemonic][BCMGenMnemonic:931][(entropy size is not support [" +
                                           std::to_string(n) + "] make mnemonic)]"));
      continue;
    }
    // From here a mnemonic was made, so a failure stops this size, since later steps need the
    // reply.
    ASSERT_EQ(r.rc, 0) << r.envelope;
    const std::string mnemonic = reply["mnemonic"].asString();
    ExpectReply("ChkMNemonicValid", "{" + Arg("mnemonic", mnemonic) + "}", 0,
                "{" + Arg("mnemonic", mnemonic) + R"(,"valid":"true"})");
    // Converting back must reproduce the entropy text exactly as it was sent, hex form and prefix
    // included.
    ExpectReply("ConvMNemonicToEntropy", "{" + Arg("mnemonic", mnemonic) + "}", 0,
                "{" + Arg("mnemonic", mnemonic) + "," + Arg("entropy", entropy) + "}");
  }
  // The 32-bit secret of four text bytes is refused like four hex bytes.
  ExpectReply("GenMNemonic", R"({"entropy":"abcd"})", 506,
              R"({"err_code":"506","entropy":"abcd","err_msg":")" +
                  CoreErr("GenMnemonic",
                          "[BCMGenMnemonic][BCMGenMnemonic:931][(entropy size is not support [4] make "
                          "mnemonic)]") +
                  "\"}");
}

}  // namespace
