// The unsigned legacy transaction of the eth add-on: field encodings, the
// ERC-20 transfer data, the refusals (each with its error chain), the chain
// id of each coin tag, and the hash that is signed.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "common/error_chain.h"
#include "eth/transaction.h"
#include "text/text.h"
#include "tolvaris/bcm_core.h"
#include "tv_test.h"

namespace {

using tvt::Hex;
using tvt::Unhex;

// Two 20-byte addresses written as "0x" and 40 hex digits; the ERC-20 cases use k11 as the token
// address and k22 as its recipient, and `substr(2)` drops the "0x" to splice them into the
// expected hex.
const std::string k11 = "0x1111111111111111111111111111111111111111";
const std::string k22 = "0x2222222222222222222222222222222222222222";

// The EIP-155 example transaction, unsigned, with the given changes.
Json::Value Tx(const std::string& changes = "{}") {
  // Every field is JSON text. The value 0x0de0b6b3a7640000 is 10^18, which is the kOneEther field
  // of the expected payloads.
  Json::Value tx = tvt::ParseJson(R"({"nonce":"9","gasprice":"20000000000","gaslimit":"21000",
      "to":"0x3535353535353535353535353535353535353535","value":"0x0de0b6b3a7640000",
      "wallet":{"pri":"0x4646464646464646464646464646464646464646464646464646464646464646"}})");
  // Changes work at the top level only: a member given as null removes that key (so `{"to":null}`
  // tests an absent recipient), and any other member, a nested "contract" included, replaces the
  // whole key.
  const Json::Value c = tvt::ParseJson(changes);
  for (const std::string& k : c.getMemberNames()) {
    if (c[k].isNull())
      tx.removeMember(k);
    else
      tx[k] = c[k];
  }
  return tx;
}

// Payload hex, or "!" + the error chain.
std::string Payload(const Json::Value& tx) {
  // The trail is cleared first so that a failure's chain holds only this call's records, and so
  // that a success can be required to leave it empty.
  ResetErrTrail();
  Bytes payload;
  // The "!" prefix keeps a refusal apart from a payload, which is always plain hex, so one string
  // comparison checks both kinds of outcome.
  if (GenerateETHUnsignedTx(tx, payload) != 0) return "!" + GetErrTrail();
  EXPECT_EQ(GetErrTrail(), "");
  return Hex(payload);
}

// RLP items: 09 is nonce 9 as a single byte below 0x80; 85 prefixes the 5 bytes 04a817c800
// (20000000000); 82 prefixes 5208 (21000). `kHead.substr(2)` drops the nonce byte so the nonce
// cases can put their own encoding in front.
const std::string kHead = "098504a817c800825208";  // nonce 9, gas price, gas limit
// 0x94 is 0x80 + 20: a 20-byte string follows.
const std::string kTo = "943535353535353535353535353535353535353535";
// 0x88 prefixes the 8 bytes of 10^18.
const std::string kOneEther = "880de0b6b3a7640000";

// Each expected payload is the concatenated list items with no list header, and it ends with the
// data item; "80" is empty data for a coin transfer. Nonce 0 becomes 80, 0x400 becomes 820400, and
// 2^64 - 2 becomes 88fffffffffffffffe. A token transfer's data is b844 (a 68-byte string) followed
// by the call.
TEST(AddonEthTransaction, FieldsEncodeAsTheChainReadsThem) {
  struct Case {
    const char* what;
    std::string changes, want;
  } cases[] = {
      {"the EIP-155 example", "{}", kHead + kTo + kOneEther + "80"},
      {"nonce 0", R"({"nonce":"0"})", "80" + kHead.substr(2) + kTo + kOneEther + "80"},
      {"nonce 0x0", R"({"nonce":"0x0"})", "80" + kHead.substr(2) + kTo + kOneEther + "80"},
      {"empty nonce reads 0", R"({"nonce":""})", "80" + kHead.substr(2) + kTo + kOneEther + "80"},
      {"hex nonce", R"({"nonce":"0x400"})", "820400" + kHead.substr(2) + kTo + kOneEther + "80"},
      {"largest nonce", R"({"nonce":"18446744073709551614"})",
       "88fffffffffffffffe" + kHead.substr(2) + kTo + kOneEther + "80"},
      // The value is an integer: no leading zero bytes, zero is 0x80.
      {"value 0x00", R"({"value":"0x00"})", kHead + kTo + "80" + "80"},
      {"value 0x0001", R"({"value":"0x0001"})", kHead + kTo + "01" + "80"},
      {"value 0x000001", R"({"value":"0x000001"})", kHead + kTo + "01" + "80"},
      {"value 0x80", R"({"value":"0x0080"})", kHead + kTo + "8180" + "80"},
      {"value of 32 bytes", R"({"value":"0x)" + std::string(64, 'f') + R"("})",
       kHead + kTo + "a0" + std::string(64, 'f') + "80"},
      {"33 bytes with a leading zero", R"({"value":"0x00)" + std::string(64, 'f') + R"("})",
       kHead + kTo + "a0" + std::string(64, 'f') + "80"},
      {"odd digit count", R"({"value":"0x1"})", kHead + kTo + "01" + "80"},
      // An ERC-20 transfer: to is the token, value zero, data the call.
      {"ERC-20 transfer", R"({"contract":{"addr":")" + k11 + R"(","to":")" + k22 + R"(","value":"0x01"}})",
       kHead + "94" + k11.substr(2) + "80" + "b844a9059cbb" + std::string(24, '0') + k22.substr(2) +
           std::string(62, '0') + "01"},
      {"ERC-20 amount with leading zeros",
       R"({"contract":{"addr":")" + k11 + R"(","to":")" + k22 + R"(","value":"0x0001"}})",
       kHead + "94" + k11.substr(2) + "80" + "b844a9059cbb" + std::string(24, '0') + k22.substr(2) +
           std::string(62, '0') + "01"},
      {"ERC-20 ignores the top-level to and value",
       R"({"to":"","value":"0xzz","contract":{"addr":")" + k11 + R"(","to":")" + k22 + R"(","value":"0x"}})",
       kHead + "94" + k11.substr(2) + "80" + "b844a9059cbb" + std::string(24, '0') + k22.substr(2) +
           std::string(64, '0')},
      {"a null contract is none", R"({"contract":null})", kHead + kTo + kOneEther + "80"},
      // Addresses in capitals, or mixed case with the checksum, are the same account.
      {"to in capitals", R"({"to":"0x7E5F4552091A69125D5DFCB7B8C2659029395BDF"})",
       kHead + "947e5f4552091a69125d5dfcb7b8c2659029395bdf" + kOneEther + "80"},
      {"checksummed to", R"({"to":"0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf"})",
       kHead + "947e5f4552091a69125d5dfcb7b8c2659029395bdf" + kOneEther + "80"},
  };
  // `Payload` returns "!" + chain on a refusal, so an unexpected refusal shows up here as a
  // mismatch that prints the error chain.
  for (const Case& c : cases) EXPECT_EQ(Payload(Tx(c.changes)), c.want) << c.what;
}

// Each expected string is the entry's name, then a number and a bracketed message, exactly as the
// trail records it. Where two rules could apply, the table fixes which one is checked first: "0x"
// alone as a value is refused as empty, not as bad hex, and a 39-digit address is refused for its
// odd digit count before its length.
TEST(AddonEthTransaction, RefusalsNameTheField) {
  const std::string F = "!GenerateETHUnsignedTx:";
  const std::string plainTo = R"("to":")" + k11 + "\"";
  struct Case {
    const char* what;
    std::string changes, want;
  } cases[] = {
      {"no description", "null", F + "245[txinfo is invalid(data) !!]"},
      {"nonce as a number", R"({"nonce":9})", F + "245[txinfo is invalid(data) !!]"},
      {"missing gas limit", R"({"gaslimit":null})", F + "245[txinfo is invalid(data) !!]"},
      // Text that is not a number would otherwise be signed as 0.
      {"nonce 12a", R"({"nonce":"12a"})", F + "247[txinfo[nonce] is not a number !!]"},
      {"nonce 0xzz", R"({"nonce":"0xzz"})", F + "247[txinfo[nonce] is not a number !!]"},
      {"nonce 0x alone", R"({"nonce":"0x"})", F + "247[txinfo[nonce] is not a number !!]"},
      {"signed nonce", R"({"nonce":"-1"})", F + "247[txinfo[nonce] is not a number !!]"},
      {"gas price with a blank", R"({"gasprice":" 1"})", F + "247[txinfo[gasprice] is not a number !!]"},
      {"gas limit with an exponent", R"({"gaslimit":"2e4"})", F + "247[txinfo[gaslimit] is not a number !!]"},
      {"gas limit 0X10", R"({"gaslimit":"0X10"})", F + "247[txinfo[gaslimit] is not a number !!]"},
      {"nonce above 2^64-1", R"({"nonce":"18446744073709551616"})", F + "249[txinfo[nonce] is out of range !!]"},
      // No account reaches the nonce 2^64 - 1 (EIP-2681).
      {"nonce 2^64-1", R"({"nonce":"18446744073709551615"})", F + "251[txinfo[nonce] is not below 2^64 - 1 !!]"},
      {"nonce 0xffffffffffffffff", R"({"nonce":"0xffffffffffffffff"})",
       F + "251[txinfo[nonce] is not below 2^64 - 1 !!]"},
      {"gas price above 2^64-1", R"({"gasprice":"0x10000000000000000"})",
       F + "249[txinfo[gasprice] is out of range !!]"},
      {"gas price 0", R"({"gasprice":"0"})", F + "254[txinfo[gasprice or gaslimit] is zero !!]"},
      {"empty gas limit", R"({"gaslimit":""})", F + "254[txinfo[gasprice or gaslimit] is zero !!]"},
      {"gas limit 0x0", R"({"gaslimit":"0x0"})", F + "254[txinfo[gasprice or gaslimit] is zero !!]"},
      {"empty value", R"({"value":""})", F + "291[txinfo[to or value] is empty !!]"},
      {"value 0x", R"({"value":"0x"})", F + "291[txinfo[to or value] is empty !!]"},
      {"no to", R"({"to":null})", F + "291[txinfo[to or value] is empty !!]"},
      {"to that is not hex", R"({"to":"0x35zz"})", F + "265[txinfo[to] is not 0x hex text !!]"},
      {"value that is not hex", R"({"value":"0x1g"})", F + "265[txinfo[value] is not 0x hex text !!]"},
      // Without "0x" a text would stand for its own bytes: "1" would sign 49
      // wei, twenty letters would be an address.
      {"decimal value", R"({"value":"1"})", F + "265[txinfo[value] is not 0x hex text !!]"},
      {"one ether in decimal", R"({"value":"1000000000000000000"})", F + "265[txinfo[value] is not 0x hex text !!]"},
      {"hex value without 0x", R"({"value":"0de0b6b3a7640000"})", F + "265[txinfo[value] is not 0x hex text !!]"},
      {"value 0X10", R"({"value":"0X10"})", F + "265[txinfo[value] is not 0x hex text !!]"},
      {"twenty letters as to", R"({"to":"abcdefghijklmnopqrst"})", F + "265[txinfo[to] is not 0x hex text !!]"},
      {"to without 0x", R"({"to":")" + k11.substr(2) + R"("})", F + "265[txinfo[to] is not 0x hex text !!]"},
      {"token address of letters",
       R"({"contract":{"addr":"abcdefghijklmnopqrst","to":")" + k22 + R"(","value":"0x01"}})",
       F + "265[txinfo[contract.addr] is not 0x hex text !!]"},
      {"token recipient of letters",
       R"({"contract":{"addr":")" + k11 + R"(","to":"abcdefghijklmnopqrst","value":"0x01"}})",
       F + "265[txinfo[contract.to] is not 0x hex text !!]"},
      {"decimal token amount", R"({"contract":{"addr":")" + k11 + R"(","to":")" + k22 + R"(","value":"1"}})",
       F + "265[txinfo[contract.value] is not 0x hex text !!]"},
      // A recipient of another length is no account.
      {"19-byte to", R"({"to":"0x)" + std::string(38, '3') + R"("})", F + "293[txinfo[to] is not 20 bytes !!]"},
      {"21-byte to", R"({"to":"0x)" + std::string(42, '3') + R"("})", F + "293[txinfo[to] is not 20 bytes !!]"},
      {"value over 32 bytes", R"({"value":"0x01)" + std::string(64, '0') + R"("})",
       F + "295[txinfo[value] is over 32 bytes !!]"},
      // An empty token address would create a contract; a short recipient
      // would be padded into another account.
      {"empty token address", R"({"contract":{"addr":"","to":")" + k22 + R"(","value":"0x01"}})",
       F + "276[txinfo[contract.addr] is not 20 bytes !!]"},
      {"21-byte token address", R"({"contract":{"addr":")" + k11 + R"(11","to":")" + k22 + R"(","value":"0x01"}})",
       F + "276[txinfo[contract.addr] is not 20 bytes !!]"},
      {"19-byte token recipient",
       R"({"contract":{"addr":")" + k11 + R"(","to":"0x)" + std::string(38, '2') + R"(","value":"0x01"}})",
       F + "278[txinfo[contract.to] is not 20 bytes !!]"},
      {"token amount over 32 bytes",
       R"({"contract":{"addr":")" + k11 + R"(","to":")" + k22 + R"(","value":"0x)" + std::string(66, '1') + R"("}})",
       F + "280[txinfo[contract.value] is over 32 bytes !!]"},
      {"token amount not hex", R"({"contract":{"addr":")" + k11 + R"(","to":")" + k22 + R"(","value":"0xq"}})",
       F + "265[txinfo[contract.value] is not 0x hex text !!]"},
      // A digit dropped from an address would be read with a leading "0" as
      // another account.
      {"39-digit to", R"({"to":"0x)" + std::string(39, '3') + R"("})",
       F + "292[txinfo[to] has an odd number of hex digits !!]"},
      {"41-digit to", R"({"to":"0x)" + std::string(41, '3') + R"("})",
       F + "292[txinfo[to] has an odd number of hex digits !!]"},
      {"39-digit token address",
       R"({"contract":{"addr":")" + k11.substr(0, 41) + R"(","to":")" + k22 + R"(","value":"0x01"}})",
       F + "272[txinfo[contract.addr] has an odd number of hex digits !!]"},
      {"39-digit token recipient",
       R"({"contract":{"addr":")" + k11 + R"(","to":")" + k22.substr(0, 41) + R"(","value":"0x01"}})",
       F + "277[txinfo[contract.to] has an odd number of hex digits !!]"},
      // Mixed case must be the checksum form (this one's last letter is small).
      {"to with a broken checksum", R"({"to":"0x7E5F4552091A69125d5DfCb7b8C2659029395BdF"})",
       F + "294[txinfo[to] is not a valid checksummed address !!]"},
      {"token address with a broken checksum",
       R"({"contract":{"addr":"0x7E5F4552091A69125d5DfCb7b8C2659029395BdF","to":")" + k22 + R"(","value":"0x01"}})",
       F + "274[txinfo[contract.addr] is not a valid checksummed address !!]"},
      {"token recipient with a broken checksum",
       R"({"contract":{"addr":")" + k11 + R"(","to":"0x7E5F4552091A69125d5DfCb7b8C2659029395BdF","value":"0x01"}})",
       F + "279[txinfo[contract.to] is not a valid checksummed address !!]"},
      // A contract present is a token transfer, whole, never a coin transfer.
      {"contract without value", R"({"contract":{"addr":")" + k11 + R"(","to":")" + k22 + R"("}})",
       F + "270[txinfo[contract.value] is missing !!]"},
      {"contract without recipient", R"({"contract":{"addr":")" + k11 + R"(","value":"0x01"}})",
       F + "270[txinfo[contract.to] is missing !!]"},
      {"empty contract", R"({"contract":{}})", F + "270[txinfo[contract.addr] is missing !!]"},
      {"contract that is not an object", R"({"contract":"x"})", F + "268[txinfo[contract] is not an object !!]"},
      {"contract that is a list", R"({"contract":[]})", F + "268[txinfo[contract] is not an object !!]"},
  };
  for (const Case& c : cases) {
    // The "null" change stands for a description that is JSON null as a whole, built directly
    // rather than through `Tx`.
    const Json::Value tx = c.changes == "null" ? Json::Value() : Tx(c.changes);
    EXPECT_EQ(Payload(tx), c.want) << c.what;
  }
}

// A text that goes on after a NUL character is refused by name, never read
// cut short (the entry records the refusal).
TEST(AddonEthTransaction, TextsHoldingANulAreRefused) {
  for (const char* changes : {R"({"nonce":"1\u00002"})", R"({"to":"0x35\u0000"})", R"({"value":"0x01\u0000ff"})"}) {
    Bytes payload;
    EXPECT_THROW(GenerateETHUnsignedTx(Tx(changes), payload), ArgumentRefused) << changes;
  }
}

// The coin tag is matched case-sensitively: "ETC" gets 0 like any other coin. For "etc", only the
// exact network "test" gives 62, and any other network, "TEST" and empty included, gives 61.
TEST(AddonEthTransaction, ChainIdOfEachCoinTag) {
  struct Case {
    const char *coin, *network;
    uint64_t want;
  } cases[] = {{"eth", "main", 0}, {"eth", "test", 0}, {"etc", "main", 61}, {"etc", "test", 62}, {"etc", "TEST", 61},
               {"etc", "", 61},    {"ETC", "test", 0}, {"", "main", 0},     {"btc", "test", 0}};
  for (const Case& c : cases) EXPECT_EQ(EthChainId(c.coin, c.network), c.want) << c.coin << "/" << c.network;
}

// The expected outcomes show the rules. An absent or null "chainid" falls back to `EthChainId` of
// the tag. Otherwise it must be plain decimal text from 1 to 4294967295, with no leading zero,
// "0x" or blank. For etc it must also equal the tag's own id, while eth accepts any id in range.
TEST(AddonEthTransaction, ChainIdOfTheDescription) {
  const std::string range = "!GenerateETHChainId:305[txinfo[chainid] is not a decimal number from 1 to 4294967295 !!]";
  struct Case {
    const char *coin, *network;
    std::string chainid;  // the member's JSON; empty: absent
    std::string want;     // the chain id, or "!" + the error chain
  } cases[] = {
      {"eth", "main", "", "0"},
      {"eth", "main", "null", "0"},
      {"eth", "main", R"("1")", "1"},
      {"eth", "test", R"("61")", "61"},
      {"eth", "main", R"("4294967295")", "4294967295"},
      {"ETC", "main", R"("1")", "1"},
      {"etc", "main", "", "61"},
      {"etc", "main", R"("61")", "61"},
      {"etc", "test", R"("62")", "62"},
      {"eth", "main", R"("0")", range},
      {"eth", "main", R"("4294967296")", range},
      {"eth", "main", R"("9999999999")", range},
      {"eth", "main", R"("01")", range},
      {"eth", "main", R"("0x1")", range},
      {"eth", "main", R"("")", range},
      {"eth", "main", R"("1 ")", range},
      {"etc", "main", R"("62")", "!GenerateETHChainId:308[txinfo[chainid] is not 61, the chain id of etc on main !!]"},
      {"etc", "test", R"("1")", "!GenerateETHChainId:308[txinfo[chainid] is not 62, the chain id of etc on test !!]"},
  };
  for (const Case& c : cases) {
    Json::Value tx = Tx();
    if (!c.chainid.empty()) tx["chainid"] = tvt::ParseJson(c.chainid);
    ResetErrTrail();
    // The seed 12345 shows that a success always writes its result: the eth/main case with no
    // member must turn it into 0.
    uint64_t chainId = 12345;
    const std::string got =
        GenerateETHChainId(tx, c.coin, c.network, chainId) == 0 ? std::to_string(chainId) : "!" + GetErrTrail();
    EXPECT_EQ(got, c.want) << c.coin << "/" << c.network << " " << c.chainid;
  }
  // Another JSON type is refused by name, not read as absent.
  Json::Value tx = Tx();
  // The number 1, unlike the text "1", is another JSON type, and it makes the call throw instead
  // of returning a chain.
  tx["chainid"] = 1;
  uint64_t chainId = 0;
  EXPECT_THROW(GenerateETHChainId(tx, "eth", "main", chainId), ArgumentRefused);
}

// Reference digest taken from the core's hash routine with type 11; the test compares
// `GenerateETHSignatrueHash` against it on a preimage built by hand.
Bytes Keccak(const Bytes& data) {
  Bytes d(32);
  int len = 32;
  EXPECT_EQ(BCMGenHashMessage(11, data.data(), static_cast<uint32_t>(data.size()), d.data(), &len), 0);
  return d;
}

TEST(AddonEthTransaction, SigningHashCommitsToTheChainId) {
  // 10 + 21 + 9 + 1 = 41 payload bytes, so even with a 3-byte tail the list stays under 56 bytes
  // and takes a single-byte header.
  const Bytes payload = Unhex(kHead + kTo + kOneEther + "80");
  const size_t n = payload.size();
  struct Case {
    uint64_t chainId;
    std::string tail;
  } cases[] = {{0, ""}, {1, "018080"}, {61, "3d8080"}, {62, "3e8080"}};
  for (const Case& c : cases) {
    const Bytes tail = Unhex(c.tail);
    Bytes preimage = {0xc0};
    // Short-list header: 0xc0 plus the content length. For chain id 1 this is 0xc0 + 41 + 3 =
    // 0xec.
    preimage[0] = static_cast<unsigned char>(0xc0 + n + tail.size());
    preimage.insert(preimage.end(), payload.begin(), payload.end());
    preimage.insert(preimage.end(), tail.begin(), tail.end());
    Bytes hash;
    ASSERT_EQ(GenerateETHSignatrueHash(payload, c.chainId, hash), 0);
    EXPECT_EQ(Hex(hash), Hex(Keccak(preimage))) << c.chainId;
  }
  // The published EIP-155 example (chain id 1).
  Bytes hash;
  // Pins the hash to a fixed value, which the hand-built preimage alone would not do if the
  // reference hash type were itself wrong.
  ASSERT_EQ(GenerateETHSignatrueHash(payload, 1, hash), 0);
  EXPECT_EQ(Hex(hash), "daf5a779ae972f972197303d7b574746c7ef83eadac0f2791ad23db92e4c8e53");
}

TEST(AddonEthTransaction, TransferDataPadsRecipientAndAmount) {
  // The transfer call is the four-byte selector a9059cbb, then the recipient left-padded to 32
  // bytes (24 zero digits before its 40), then the amount left-padded to 32 bytes; 0x01 becomes 62
  // zeros then 01.
  EXPECT_EQ(Hex(MakeERC20TransferData(Unhex(k22.substr(2)), Unhex("01"))),
            "a9059cbb" + std::string(24, '0') + k22.substr(2) + std::string(62, '0') + "01");
  // An empty amount still fills its 32-byte slot, with 64 zero digits, so the data keeps its
  // 68-byte length.
  EXPECT_EQ(Hex(MakeERC20TransferData(Unhex(k22.substr(2)), {})),
            "a9059cbb" + std::string(24, '0') + k22.substr(2) + std::string(64, '0'));
}

}  // namespace
