// Output scripts from addresses, multisig redeem scripts and the six
// output-script forms of the Bitcoin-family add-on.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "btc/address.h"
#include "btc/bech32.h"
#include "btc/params.h"
#include "btc/script.h"
#include "common/error_chain.h"
#include "common/five_bit.h"
#include "common/hashing.h"
#include "common/json_io.h"
#include "text/text.h"
#include "tolvaris/bcm_codec.h"
#include "tv_test.h"

namespace {

// kGFull is the 65-byte form beginning with 04 and sharing kG's next 32 bytes. The redeem-script
// tests pair it with kG to check key lengths.
const std::string kG = "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
const std::string kG2 = "02c6047f9441ed7d6d3045406e95c07cd85c778e4b8cef3ca7abac09b95c709ee5";
const std::string kGFull =
    "0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
    "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8";
const std::string kHash = "751e76e8199196d454941c45d1b3a323f1433bd6";  // HASH160 of kG

// Holds MakeScriptPub's return code, the three members it writes (read back as text) and the error
// trail it left.
struct Decoded {
  int rc;
  std::string addrtype, keyhash, scriptpub, chain;
};

// Sets only "dest" on an empty output and decodes it against the coin's spec. The refusal tests
// expect all three written members to read back empty.
Decoded Decode(const std::string& dest, const std::string& coin, const std::string& network = "main") {
  Json::Value coinSpec;
  EXPECT_EQ(GetCoinSpec(coinSpec, coin), 0);
  Json::Value output(Json::objectValue);
  output["dest"] = dest;
  ResetErrTrail();
  Decoded d;
  d.rc = MakeScriptPub(output, coinSpec, network);
  d.addrtype = GetJsonStr(output["addrtype"]);
  d.keyhash = GetJsonStr(output["keyhash"]);
  d.scriptpub = GetJsonStr(output["scriptpub"]);
  d.chain = GetErrTrail();
  return d;
}

// A cash address of any 5-bit values under `prefix`, with its checksum.
std::string CashText(const std::string& prefix, Bytes values) {
  // Appends the checksum values to `values` in place, then base32-encodes the result. The buffer
  // of count*4/3+4 characters always leaves room for one character per value, and the length is
  // trimmed afterwards.
  GenerateCashAddrCheckSum(prefix, values, values);
  std::string text(values.size() * 4 / 3 + 4, '\0');
  uint32_t len = static_cast<uint32_t>(text.size());
  EXPECT_EQ(BCMGenBase32Encode(values.data(), static_cast<uint32_t>(values.size()), text.data(), &len), 0);
  text.resize(len);
  return prefix + text;
}

// A cash address of any version byte and payload, for the decoder's refusals.
std::string CashAddress(const std::string& prefix, const Bytes& payload) {
  // Regroups the payload bytes into 5-bit values. The buffer of (bytes*8+1)/5+1 values covers the
  // rounded-up need: 21 bytes give (168+1)/5+1 = 34 slots for the 34 values that 168 bits need.
  Bytes values((payload.size() * 8 + 1) / 5 + 1);
  uint32_t len = static_cast<uint32_t>(values.size());
  EXPECT_EQ(BCMConvBitToBit(payload.data(), static_cast<uint32_t>(payload.size()), 8, 5, values.data(), &len), 0);
  values.resize(len);
  return CashText(prefix, values);
}

// Each address must decode to its type, hash and script on the given coin and network. An empty
// expected type means refusal, as for a bech32 address on bch.
TEST(BtcScriptPub, AddressesToScripts) {
  const std::string p2pkh = "0x76a914" + kHash + "88ac";
  const std::string p2wpkh = "0x0014" + kHash;
  const struct {
    std::string dest;
    const char* coin;
    const char* network;
    const char* addrtype;
    std::string keyhash;
    std::string scriptpub;
  } cases[] = {
      {"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", "btc", "main", "P2WPKH", "0x" + kHash, p2wpkh},
      {"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", "bch", "main", "", "", ""},
      {"1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH", "btc", "main", "P2PKH", "0x" + kHash, p2pkh},
      {"mrCDrCybB6J1vRfbwM5hemdJz73FwDBC8r", "btc", "test", "P2PKH", "0x" + kHash, p2pkh},
      {"mrCDrCybB6J1vRfbwM5hemdJz73FwDBC8r", "ltc", "test", "P2PKH", "0x" + kHash, p2pkh},
      {"tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx", "btc", "test", "P2WPKH", "0x" + kHash, p2wpkh},
      {"bc1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3qccfmv3", "btc", "main", "P2WSH",
       "0x1863143c14c5166804bd19203356da136c985678cd4d27a1b8c6329604903262",
       "0x00201863143c14c5166804bd19203356da136c985678cd4d27a1b8c6329604903262"},
      {"3JvL6Ymt8MVWiCNHC7oWU6nLeHNJKLZGLN", "btc", "main", "P2SH", "0xbcfeb728b584253d5f3f70bcb780e9ef218a68f4",
       "0xa914bcfeb728b584253d5f3f70bcb780e9ef218a68f487"},
      {"bitcoincash:qp63uahgrxged4z5jswyt5dn5v3lzsem6cy4spdc2h", "bch", "main", "P2PKH(CASH)", "0x" + kHash, p2pkh},
      {"bchtest:qp63uahgrxged4z5jswyt5dn5v3lzsem6cq85x00dt", "bsv", "test", "P2PKH(CASH)", "0x" + kHash, p2pkh},
      {"bchtest:pp35nfqcl3zh35g2xu44fdzu9qxv33pc9u35p0gcjl", "bch", "test", "P2SH(CASH)",
       "0x6349a418fc4578d10a372b54b45c280cc8c4382f", "0xa9146349a418fc4578d10a372b54b45c280cc8c4382f87"},
      {"CT9A8CEgF7qJ3T6QuXSFQN31kEexxxa2oX", "bch", "main", "P2PKH(BITPAY)", "0x" + kHash, p2pkh},
      {"1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH", "bsv", "main", "P2PKH", "0x" + kHash, p2pkh},
  };
  for (const auto& c : cases) {
    const Decoded d = Decode(c.dest, c.coin, c.network);
    // The decode must succeed exactly when a type is expected.
    EXPECT_EQ(d.rc, *c.addrtype ? 0 : 1) << c.dest << " " << d.chain;
    EXPECT_EQ(d.addrtype, c.addrtype) << c.dest;
    EXPECT_EQ(d.keyhash, c.keyhash) << c.dest;
    EXPECT_EQ(d.scriptpub, c.scriptpub) << c.dest;
  }
}

// The checks here are on the exact trail. Depending on the coin and text, a refusal comes from the
// legacy (base58) branch, the bech32 branch or the cash-address branch.
TEST(BtcScriptPub, RefusedAddresses) {
  // A 21-byte payload whose version byte is 0x10.
  Bytes version16(21, 0x11);
  version16[0] = 0x10;
  Bytes version8Long(33, 0x11);
  version8Long[0] = 0x0b;  // P2SH with a 32-byte hash
  Bytes p2pkhPayload(21, 0x22);
  p2pkhPayload[0] = 0x00;
  // A well-formed P2PKH cash address. Changing its last character between q and p breaks only the
  // checksum.
  const std::string cashOk = CashAddress("bitcoincash:", p2pkhPayload);
  const struct {
    std::string dest;
    const char* coin;
    std::string chain;
  } cases[] = {
      {"1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH", "ltc",
       "MakeScriptPub:611[ltclegacy addr[1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH] is invalid !!]"},
      {"3JvL6Ymt8MVWiCNHC7oWU6nLeHNJKLZGLN", "btg",
       "MakeScriptPub:611[btglegacy addr[3JvL6Ymt8MVWiCNHC7oWU6nLeHNJKLZGLN] is invalid !!]"},
      {"bitcoincash:qp63uahgrxged4z5jswyt5dn5v3lzsem6cy4spdc2h", "btc",
       "MakeScriptPub:585[[bitcoincash:qp63uahgrxged4z5jswyt5dn5v3lzsem6cy4spdc2h] BCMGenBase58CheckDecode Error !!]"},
      {"BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4", "btc",
       "MakeScriptPub:585[[BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4] BCMGenBase58CheckDecode Error !!]"},
      {"bc1qW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4", "btc",
       "MakeScriptPub:531[dest[bc1qW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4] is invalid(mixed case) !!]"},
      {"bc1pw508d6qejxtdg4y5r3zarvary0c5xw7kw508d6qejxtdg4y5r3zarvary0c5xw7kt5nd6y", "btc",
       "MakeScriptPub:544[invalid witness version [1]!!]"},
      {"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t5", "btc", "MakeScriptPub:556[Bech32 is invalid(checksum) !!]"},
      {"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3tb", "btc", "MakeScriptPub:534[BCMGenBase32Decode Error !!]"},
      {"", "btc", "MakeScriptPub:585[[] BCMGenBase58CheckDecode Error !!]"},
      {"1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMh", "btc",
       "MakeScriptPub:585[[1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMh] BCMGenBase58CheckDecode Error !!]"},
      {"111111111111111111114oLvT2", "btc",
       "MakeScriptPub:585[[111111111111111111114oLvT2] BCMGenBase58CheckDecode Error !!]"},
      {"bc1", "btc", "MakeScriptPub:573[bech32 addr[bc1] is invalid !!]"},
      {"bc1qqqqqq", "btc", "MakeScriptPub:573[bech32 addr[bc1qqqqqq] is invalid !!]"},
      // A 16-byte program (BIP 173's "tb1qrp..." style test of other lengths).
      {"bc1qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq", "btc", ""},
      {"ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", "ltc", "MakeScriptPub:556[Bech32 is invalid(checksum) !!]"},
      {"bitcoincash:qqqq", "bch", "MakeScriptPubCash:222[bech32 addr[bitcoincash:qqqq] is invalid !!]"},
      {"bitcoincash:", "bch", "MakeScriptPubCash:222[bech32 addr[bitcoincash:] is invalid !!]"},
      {CashAddress("bitcoincash:", version16), "bch",
       "MakeScriptPubCash:222[bech32 addr[" + CashAddress("bitcoincash:", version16) + "] is invalid !!]"},
      {CashAddress("bitcoincash:", version8Long), "bch",
       "MakeScriptPubCash:222[bech32 addr[" + CashAddress("bitcoincash:", version8Long) + "] is invalid !!]"},
      {cashOk.substr(0, cashOk.size() - 1) + (cashOk.back() == 'q' ? "p" : "q"), "bch",
       "MakeScriptPubCash:207[Bech32 is invalid(checksum) !!]"},
      {"bitcoincash:qp63uahgrxged4z5jswyt5dn5v3lzsem6cy4spdc2b", "bsv",
       "MakeScriptPubCash:190[BCMGenBase32Decode Error !!]"},
      {"LM2WMpR1Rp6j3Sa59cMXMs1SPzj9eXpGc1", "bch",
       "MakeScriptPubCash:262[legacy addr[LM2WMpR1Rp6j3Sa59cMXMs1SPzj9eXpGc1] is invalid !!]"},
      {"", "bsv", "MakeScriptPubCash:243[[] BCMGenBase58CheckDecode Error !!]"},
  };
  for (const auto& c : cases) {
    const Decoded d = Decode(c.dest, c.coin);
    // A case with no expected trail, the 16-byte program, is checked only for the start of the
    // bech32 branch's entries.
    if (c.chain.empty()) {
      // The length check: only 20- and 32-byte programs are addresses.
      EXPECT_EQ(d.rc, 1) << c.dest;
      EXPECT_EQ(d.chain.rfind("MakeScriptPub:5", 0), 0u) << d.chain;
      continue;
    }
    EXPECT_EQ(d.rc, 1) << c.dest;
    EXPECT_EQ(d.chain, c.chain) << c.dest;
    EXPECT_EQ(d.scriptpub, "") << c.dest;
  }
  Json::Value output(Json::objectValue);
  ResetErrTrail();
  // An empty coin spec is refused before the destination is read.
  EXPECT_EQ(MakeScriptPub(output, Json::Value(Json::objectValue), "main"), 1);
  EXPECT_EQ(GetErrTrail(), "MakeScriptPub:514[invalid coin spec info !!]");
}

// The destination decoders against the published lists: BIP 173's and BIP
// 350's valid and invalid bech32 strings and segwit addresses, and the cash
// address vectors (tests/fixtures/vectors/bech32-vectors.json and
// cashaddr-vectors.json). What the add-on takes of them: witness version 0
// with a program of 20 or 32 bytes, and cash addresses of a 20-byte hash,
// P2PKH or P2SH, in lower case and on the request's network. An address in
// upper case throughout, which both formats allow, is refused as before (a
// caller lower-cases it); every other version and length is refused too.

const char* const kCoins[] = {"btc", "ltc", "btg", "bch", "bsv"};
// Together with kCoins this gives ten decodes for every refused string.
const char* const kNetworks[] = {"main", "test"};

// Refused for every coin and network, and nothing written.
void ExpectRefusedEverywhere(const std::string& dest) {
  for (const char* coin : kCoins) {
    for (const char* network : kNetworks) {
      const Decoded d = Decode(dest, coin, network);
      EXPECT_EQ(d.rc, 1) << dest << " " << coin << " " << network;
      EXPECT_EQ(d.scriptpub, "") << dest << " " << coin << " " << network;
    }
  }
}

// Lower-cases only ASCII letters, independent of the locale, as bech32 text needs.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Both files are parsed once, on the first call. Any name other than "bech32" returns the
// cash-address list.
const Json::Value& Vectors(const char* file) {
  static Json::Value bech32 = tvt::ParseJson(tvt::ReadFile(tvt::VectorPath("bech32-vectors.json")));
  static Json::Value cash = tvt::ParseJson(tvt::ReadFile(tvt::VectorPath("cashaddr-vectors.json")));
  return std::string(file) == "bech32" ? bech32 : cash;
}

// A string of the checksum lists: its text, or its bytes given in hex.
std::string Text(const Json::Value& entry) {
  // Entries given as hex can carry bytes that a JSON text member could not hold as they stand.
  if (entry.isMember("text")) return entry["text"].asString();
  const tvt::Bytes bytes = tvt::Unhex(entry["hex"].asString());
  return std::string(bytes.begin(), bytes.end());
}

// Whether the (lower-cased) string carries a valid bech32 checksum by the
// add-on's checksum: the part after the last "1" read as 5-bit values.
bool HasBech32Checksum(const std::string& text) {
  // Lower-casing first lets strings in upper case throughout still be checked.
  const std::string lower = Lower(text);
  // The last '1' is the separator, because the human-readable part may itself contain '1'.
  const size_t sep = lower.rfind('1');
  // At least six values must follow the separator, as the checksum alone takes six.
  if (sep == std::string::npos || lower.size() - sep - 1 < 6) return false;
  const std::string data = lower.substr(sep + 1);
  Bytes values(data.size() + 1);
  uint32_t len = static_cast<uint32_t>(values.size());
  if (BCMGenBase32Decode(data.c_str(), values.data(), &len) != 0) return false;
  values.resize(len);
  const Bytes checksum(values.end() - 6, values.end());
  values.resize(values.size() - 6);
  Bytes expected;
  // The prefix passed includes the separator. For "a12uel5l" it is "a1", and all six values of
  // "2uel5l" are checksum, leaving no data.
  GenerateBTCBech32CheckSum(lower.substr(0, sep + 1), values, expected);
  return expected == checksum;
}

// Every bech32 string must pass the add-on's checksum and every bech32m string must fail it. None
// of the four lists may decode as a destination anywhere.
TEST(BtcAddressVectors, Bech32Checksums) {
  const Json::Value& v = Vectors("bech32");
  for (const Json::Value& e : v["bech32_valid"]) EXPECT_TRUE(HasBech32Checksum(Text(e))) << Text(e);
  // No string is valid bech32 and bech32m at once.
  for (const Json::Value& e : v["bech32m_valid"]) EXPECT_FALSE(HasBech32Checksum(Text(e))) << Text(e);
  // None of the strings the lists call invalid is a destination.
  for (const char* list : {"bech32_valid", "bech32_invalid", "bech32m_valid", "bech32m_invalid"})
    for (const Json::Value& e : v[list]) ExpectRefusedEverywhere(Text(e));
}

// Only version-0 addresses are taken, on the network their prefix names and no other. Later
// versions are refused by version number.
TEST(BtcAddressVectors, SegwitAddresses) {
  const Json::Value& v = Vectors("bech32");
  size_t taken = 0;
  for (const Json::Value& e : v["segwit_valid"]) {
    const std::string addr = e["address"].asString();
    const std::string lower = Lower(addr);
    const std::string script = e["scriptpubkey"].asString();
    // Only a tb1 prefix means the test network. Every other address is decoded as main.
    const bool test = lower.rfind("tb1", 0) == 0;
    const std::string network = test ? "test" : "main", other = test ? "main" : "test";
    SCOPED_TRACE(addr);
    if (addr != lower) {
      // Upper case throughout: refused as before, in the legacy branch.
      EXPECT_EQ(Decode(addr, "btc", network).rc, 1);
    }
    const Decoded d = Decode(lower, "btc", network);
    if (script.rfind("00", 0) != 0) {
      // Witness versions 1 to 16 (OP_1 = 0x51 to OP_16 = 0x60).
      const int version = std::stoi(script.substr(0, 2), nullptr, 16) - 0x50;
      EXPECT_EQ(d.rc, 1);
      EXPECT_EQ(d.chain, "MakeScriptPub:544[invalid witness version [" + std::to_string(version) + "]!!]");
      continue;
    }
    EXPECT_EQ(d.rc, 0) << d.chain;
    EXPECT_EQ(d.scriptpub, "0x" + script);
    // 44 hex characters are 0x00, a push of 20 and the 20-byte hash. Anything else on this path is
    // the 32-byte program.
    EXPECT_EQ(d.addrtype, script.size() == 44 ? "P2WPKH" : "P2WSH");
    // The program is the script without its first two bytes, which are the version and the push
    // length.
    EXPECT_EQ(d.keyhash, "0x" + script.substr(4));
    const Decoded elsewhere = Decode(lower, "btc", other);
    EXPECT_EQ(elsewhere.chain, "MakeScriptPub:576[dest[" + lower + "] is not a " + other + " network address !!]");
    ++taken;
  }
  // Guards against a list that, read wrongly, would leave the loop above with nothing to check.
  EXPECT_GT(taken, 0u);

  for (const Json::Value& e : v["segwit_invalid"]) {
    const std::string addr = e["address"].asString(), reason = e["reason"].asString();
    SCOPED_TRACE(addr + ": " + reason);
    ExpectRefusedEverywhere(addr);
    const std::string network = addr.rfind("tb1", 0) == 0 ? "test" : "main";
    const Decoded d = Decode(addr, "btc", network);
    if (reason == "Mixed case") {
      EXPECT_EQ(d.chain, "MakeScriptPub:531[dest[" + addr + "] is invalid(mixed case) !!]");
    }
    // Versions 1 and 2 are refused by their version first.
    if (reason.find("padding") != std::string::npos && addr[3] == 'q') {
      EXPECT_EQ(d.chain, "MakeScriptPub:561[dest[" + addr + "] is invalid(padding) !!]");
    }
  }
}

// Legacy and cash addresses must agree on the script for bch and bsv. Cash addresses are also
// checked against their listed hashes, and refused payloads and padding are checked last.
TEST(BtcAddressVectors, CashAddresses) {
  const Json::Value& v = Vectors("cash");
  // Each legacy address and its cash form pay one script, on the main
  // network only.
  for (const Json::Value& pair : v["legacy_to_cashaddr"]) {
    const std::string legacy = pair[0].asString(), cash = pair[1].asString();
    SCOPED_TRACE(cash);
    for (const char* coin : {"bch", "bsv"}) {
      const Decoded a = Decode(legacy, coin, "main"), b = Decode(cash, coin, "main");
      EXPECT_EQ(a.rc, 0) << a.chain;
      EXPECT_EQ(b.rc, 0) << b.chain;
      EXPECT_EQ(a.scriptpub, b.scriptpub);
      EXPECT_EQ(b.addrtype, a.addrtype + "(CASH)");
      EXPECT_EQ(Decode(cash, coin, "test").chain,
                "MakeScriptPubCash:225[dest[" + cash + "] is not a test network address !!]");
      // One letter in upper case.
      std::string mixed = cash;
      // The third character from the end is upper-cased. When it is a digit the text is unchanged,
      // and the mixed-case check is skipped.
      mixed[mixed.size() - 3] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[mixed.size() - 3])));
      if (mixed != cash) {
        EXPECT_EQ(Decode(mixed, coin, "main").chain,
                  "MakeScriptPubCash:187[dest[" + mixed + "] is invalid(mixed case) !!]");
      }
    }
  }
  for (const Json::Value& e : v["hash160"]) {
    const std::string addr = e["address"].asString();
    const std::string hash = "0x" + Lower(e["hash"].asString());
    SCOPED_TRACE(addr);
    // Addresses under the "pref:" prefix belong to no coin here.
    if (addr.rfind("pref:", 0) == 0) {
      ExpectRefusedEverywhere(addr);  // not a prefix of these coins
      continue;
    }
    const std::string network = addr.rfind("bchtest:", 0) == 0 ? "test" : "main";
    const Decoded d = Decode(addr, "bch", network);
    EXPECT_EQ(d.rc, 0) << d.chain;
    EXPECT_EQ(d.keyhash, hash);
    // A listed type of 0 is P2PKH and any other is P2SH.
    EXPECT_EQ(d.addrtype, e["type"].asInt() == 0 ? "P2PKH(CASH)" : "P2SH(CASH)");
    // Upper case throughout: refused as before.
    EXPECT_EQ(Decode(ToUpper(addr), "bch", network).rc, 1);
  }
  for (const Json::Value& e : v["valid_checksum_invalid_payload"]) ExpectRefusedEverywhere(e.asString());

  // The padding rule on a P2PKH payload of 21 bytes (34 values, 2 spare
  // bits): a group cut off leaves 5 spare bits, a group added 7, a set spare
  // bit is not padding.
  Bytes payload(21, 0x5a);
  // Version byte 0 with a 20-byte hash is a P2PKH payload.
  payload[0] = 0x00;
  // 40 slots are more than the 34 values that 168 bits need.
  Bytes values(40);
  uint32_t len = static_cast<uint32_t>(values.size());
  ASSERT_EQ(BCMConvBitToBit(payload.data(), 21, 8, 5, values.data(), &len), 0);
  values.resize(len);
  ASSERT_EQ(values.size(), 34u);
  EXPECT_EQ(Decode(CashText("bitcoincash:", values), "bch", "main").rc, 0);
  // Cutting one value leaves 33 values (165 bits, 5 spare). Adding one gives 35 values (175 bits,
  // 7 spare). Setting the low bit of the last value sets a spare bit.
  Bytes cut(values.begin(), values.end() - 1), added = values, setBit = values;
  added.push_back(0);
  setBit.back() |= 1;
  for (const Bytes& bad : {cut, added, setBit}) {
    const std::string addr = CashText("bitcoincash:", bad);
    EXPECT_EQ(Decode(addr, "bch", "main").chain, "MakeScriptPubCash:212[dest[" + addr + "] is invalid(padding) !!]");
  }
}

// The rule itself: the bits after the last whole byte are at most 4 and zero.
TEST(BtcAddressVectors, CleanPadding) {
  // With `count` values there are count*5 bits, and count*5 mod 8 of them are spare. For example,
  // 34 values give 170 bits with 2 spare, so a last value of 3 (binary 11) fails and 4 (binary
  // 100) passes. 31 values give 3 spare bits, so 7 fails and 8 passes. One value has 5 spare bits
  // and always fails.
  struct Case {
    size_t count;        // values
    unsigned char last;  // the last value
    bool clean;
  };
  const Case cases[] = {
      {0, 0, true},    {8, 31, true},  {32, 0, true}, {33, 0, false},  // 165 bits: 5 spare
      {34, 0, true},   {34, 3, false}, {34, 4, true}, {31, 0, true},  {31, 7, false}, {31, 8, true}, {52, 0, true},
      {52, 15, false}, {52, 16, true}, {53, 0, true}, {53, 1, false}, {1, 0, false},  {2, 0, true},  {2, 1, false},
  };
  for (const Case& c : cases) {
    // All other values are 0x1f, so only the last value's low bits can decide the result. Every
    // spare count here is at most 5, so all the spare bits lie in that value.
    Bytes values(c.count, 0x1f);
    if (c.count > 0) values.back() = c.last;
    EXPECT_EQ(HasCleanPadding(values), c.clean) << c.count << " values, last " << int(c.last);
  }
  // The full bech32 alphabet in lower case has no upper-case letter. A single 'F' is enough to
  // count.
  EXPECT_FALSE(HasUpperCase("qpzry9x8gf2tvdw0s3jn54khce6mua7l"));
  EXPECT_TRUE(HasUpperCase("qpzry9x8gF2tvdw0"));
}

// HexToBytes is given the "0x" prefix the tests leave off.
Bytes Unhex(const std::string& hex) { return HexToBytes("0x" + hex); }

Bytes Script(const std::string& hex) { return Unhex(hex); }

// Push 0x21 carries a 33-byte key and push 0x41 a 65-byte key. The valid cases include 2-of-2,
// 1-of-2, 1-of-1 and a repeated uncompressed key. Each refusal reports either a wrong form or a
// key push that does not fit.
TEST(BtcRedeemScript, WellFormedMultisigOnly) {
  const std::string k1 = "21" + kG, k2 = "21" + kG2, u1 = "41" + kGFull;
  const struct {
    std::string script;
    const char* chain;  // empty: valid
  } cases[] = {
      {"52" + k1 + k2 + "52ae", ""},
      {"51" + k1 + k2 + "52ae", ""},
      {"51" + u1 + u1 + "52ae", ""},
      {"51" + k1 + "51ae", ""},
      {"52" + k1 + "41" + kGFull + "52ae", "IsRedeemScript:638[redeem script is invalid(publen) !!]"},
      {"53" + k1 + k2 + "52ae", "IsRedeemScript:629[redeem script is invalid(format) !!]"},
      {"00" + k1 + k2 + "52ae", "IsRedeemScript:629[redeem script is invalid(format) !!]"},
      {"50" + k1 + k2 + "52ae", "IsRedeemScript:629[redeem script is invalid(format) !!]"},
      {"61" + k1 + k2 + "61ae", "IsRedeemScript:629[redeem script is invalid(format) !!]"},
      {"52" + k1 + k2 + "52ad", "IsRedeemScript:629[redeem script is invalid(format) !!]"},
      {"52ae", "IsRedeemScript:629[redeem script is invalid(format) !!]"},
      {"", "IsRedeemScript:629[redeem script is invalid(format) !!]"},
      {"5222ae", "IsRedeemScript:629[redeem script is invalid(format) !!]"},
      // Trailing bytes after the real end, even ending in the same OP_n OP_CHECKMULTISIG.
      {"52" + k1 + k2 + "52ae" + "0052ae", "IsRedeemScript:647[redeem script is invalid(format) !!]"},
      {"51" + k1 + k2 + "51ae", "IsRedeemScript:647[redeem script is invalid(format) !!]"},
      {"51" + k1 + k2 + "53ae", "IsRedeemScript:638[redeem script is invalid(publen) !!]"},
      {"51" + k1 + "2104" + kG.substr(2) + "52ae", "IsRedeemScript:638[redeem script is invalid(publen) !!]"},
      {"51" + u1.substr(0, 2) + "02" + kGFull.substr(2) + "51ae",
       "IsRedeemScript:638[redeem script is invalid(publen) !!]"},
      {"5121" + kG.substr(0, 20) + "51ae", "IsRedeemScript:638[redeem script is invalid(publen) !!]"},
  };
  // The script must be accepted exactly when no trail is expected, and a refusal's trail must be
  // that one entry.
  for (const auto& c : cases) {
    ResetErrTrail();
    EXPECT_EQ(IsRedeemScript(Script(c.script)), *c.chain ? 1 : 0) << c.script;
    EXPECT_EQ(GetErrTrail(), c.chain) << c.script;
  }

  std::vector<Bytes> keys;
  int n = 0, m = 0;
  // n is the number of keys, two here, and m the number of signatures needed. The keys come back
  // in script order.
  ASSERT_EQ(GetRedeemInfo(Script("51" + k1 + k2 + "52ae"), keys, n, m), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(m, 1);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1], Unhex(kG2));
  ResetErrTrail();
  // A malformed script is refused by IsRedeemScript, and GetRedeemInfo adds its own entry after
  // it.
  EXPECT_EQ(GetRedeemInfo(Script("53" + k1 + k2 + "52ae"), keys, n, m), 1);
  EXPECT_EQ(GetErrTrail(),
            "IsRedeemScript:629[redeem script is invalid(format) !!]<=GetRedeemInfo:783[IsRedeemScript Error !!]");

  int index = -1;
  // With kG2 at both positions 1 and 2, the first match, 1, is returned.
  EXPECT_EQ(FindRedeemIdx(Unhex(kG2), {Unhex(kG), Unhex(kG2), Unhex(kG2)}, index), 0);
  EXPECT_EQ(index, 1);
  ResetErrTrail();
  // A key absent from the list, even one with kG's x coordinate, is refused.
  EXPECT_EQ(FindRedeemIdx(Unhex(kGFull), {Unhex(kG), Unhex(kG2)}, index), 1);
  EXPECT_EQ(GetErrTrail(), "FindRedeemIdx:815[RedeemIdx Find Error !!]");
}

// Six script forms are built: P2PKH, P2SH(P2WPKH), P2WPKH, P2SH, P2SH(P2WSH) and P2WSH, in that
// order. Each form's check must accept only its own script over its own key or redeem script.
TEST(BtcOutputForms, EachFormMatchesItsOwnScriptOnly) {
  const Bytes key = Unhex(kG);
  const Bytes redeem = Script("51" + std::string("21") + kG + "21" + kG2 + "52ae");
  // The six scripts, from the address encoders' own building blocks.
  Bytes h160, wpkhHash, wshProgram, wshHash, wpkhProgram;
  ASSERT_EQ(GenerateHash(key, 1, h160), 0);
  ASSERT_EQ(MakeWitnessHash(key, 1, wpkhHash), 0);
  ASSERT_EQ(MakeWitnessProgram(key, 1, wpkhProgram), 0);
  Bytes redeemHash;
  ASSERT_EQ(GenerateHash(redeem, 1, redeemHash), 0);
  ASSERT_EQ(MakeWitnessHash(redeem, 0, wshHash), 0);
  ASSERT_EQ(MakeWitnessProgram(redeem, 0, wshProgram), 0);
  // Wraps a hash between the given head and tail, such as 76 a9 14 before it and 88 ac after it
  // for P2PKH.
  auto wrap = [](const std::string& head, const Bytes& h, const std::string& tail) {
    return Script(head + BytesToHex(h).substr(2) + tail);
  };
  const Bytes scripts[6] = {wrap("76a914", h160, "88ac"),   wrap("a914", wpkhHash, "87"), wpkhProgram,
                            wrap("a914", redeemHash, "87"), wrap("a914", wshHash, "87"),  wshProgram};
  // Anchors the built scripts to the known hash of kG.
  EXPECT_EQ(BytesToHex(scripts[0]), "0x76a914" + kHash + "88ac");
  EXPECT_EQ(BytesToHex(scripts[2]), "0x0014" + kHash);

  using Test = int (*)(const Bytes&, const Bytes&);
  const struct {
    Test test;
    const Bytes* data;
    const char* form;   // the form failure's entry
    const char* value;  // the value failure's entry
  } forms[6] = {
      {IsP2PKHScriptPub, &key, "IsP2PKHScriptPub:661[p2pkh script is invaild(format) !!]",
       "IsP2PKHScriptPub:669[p2pkh script is invaild(keyhash) !!]"},
      {IsP2SH_P2WPKHScriptPub, &key, "IsP2SH_P2WPKHScriptPub:681[p2sh(p2wpkh) script is invaild(format) !!]",
       "IsP2SH_P2WPKHScriptPub:689[p2sh(p2wpkh) script is invaild(keyhash) !!]"},
      {IsP2WPKHScriptPub, &key, "IsP2WPKHScriptPub:701[p2wpkh script is invaild(format) !!]",
       "IsP2WPKHScriptPub:709[p2wpkh script is invaild(keyhash) !!]"},
      {IsP2SHScriptPub, &redeem, "IsP2SHScriptPub:722[p2sh script is invaild(format) !!]",
       "IsP2SHScriptPub:730[p2sh script is invaild(scripthash) !!]"},
      {IsP2SH_P2WSHScriptPub, &redeem, "IsP2SH_P2WSHScriptPub:743[p2sh(p2wsh) script is invaild(format) !!]",
       "IsP2SH_P2WSHScriptPub:751[p2sh(p2wsh) script is invaild(scripthash) !!]"},
      {IsP2WSHScriptPub, &redeem, "IsP2WSHScriptPub:763[p2wsh script is invaild(format) !!]",
       "IsP2WSHScriptPub:771[p2wsh script is invaild(scripthash) !!]"},
  };
  for (int f = 0; f < 6; ++f) {
    for (int s = 0; s < 6; ++s) {
      ResetErrTrail();
      const int rc = forms[f].test(*forms[f].data, scripts[s]);
      // P2SH and P2SH(P2WPKH)/P2SH(P2WSH) share a form: those fail on the value.
      const bool sameForm = (f == 1 || f == 3 || f == 4) && (s == 1 || s == 3 || s == 4);
      // A form's check succeeds only on its own script, so the matrix has six successes and thirty
      // refusals.
      EXPECT_EQ(rc, f == s ? 0 : 1) << f << " " << s;
      if (f != s) {
        EXPECT_EQ(GetErrTrail(), sameForm ? forms[f].value : forms[f].form) << f << " " << s;
      }
    }
    // The right form over other data.
    ResetErrTrail();
    // Over a different key, or the redeem script with its keys swapped, the right form fails on
    // the value and not on the form.
    const Bytes other = f < 3 ? Unhex(kG2) : Script("51" + std::string("21") + kG2 + "21" + kG + "52ae");
    EXPECT_EQ(forms[f].test(other, scripts[f]), 1);
    EXPECT_EQ(GetErrTrail(), forms[f].value) << f;
  }
  // A malformed redeem script leaves its own entry first.
  ResetErrTrail();
  // A malformed redeem script is refused by IsRedeemScript first, and the P2WSH check then records
  // a form failure after it.
  EXPECT_EQ(IsP2WSHScriptPub(Script("00"), scripts[5]), 1);
  EXPECT_EQ(GetErrTrail(), "IsRedeemScript:629[redeem script is invalid(format) !!]<=" + std::string(forms[5].form));
}

}  // namespace
