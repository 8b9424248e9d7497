/*
 * Holds the per-coin tables of the Bitcoin family and answers lookups over them, together with the
 * byte encoders the transaction code builds with. Every lookup starts at FindCoin, which matches
 * the coin tag exactly against kCoins. The row's column then picks a cell of kAddrTypes, so bch
 * and bsv, which share column 3, share every address type. GetCoinSpec parses the row's JSON text,
 * while the limits, prefix checks and prefix lengths are read from the row's own fields. The
 * remaining functions are stateless byte and text helpers.
 */
#include "btc/params.h"

#include <algorithm>

#include "common/error_chain.h"
#include "common/json_io.h"
#include "text/text.h"
#include "tolvaris/bcm_core.h"

namespace {

// One coin: its tag, the parameter JSON that GetCoinSpec parses, its prefixes for the main and
// test networks, and the values the other lookups return for it.
struct CoinRow {
  const char* coin;
  const char* coinSpec;
  const char* hrp;  // accepted prefixes
  const char* hrpTest;
  uint32_t hrpLine;  // IsHRPStr's line for the coin
  int hrpLen;
  int column;  // column of the address-type table
  CoinLimits limits;
};

// The money supplies are the chains' consensus limit on an amount and on a
// sum of amounts; the relay limits their nodes' standard transaction size.
constexpr uint64_t kMaxMoney = 2100000000000000;  // 21 million coins of 10^8 units
// Shared by btc and btg: the money supply above with a relay limit counted in weight.
constexpr CoinLimits kWeightLimited = {kMaxMoney, 400000, true};

// clang-format off
const CoinRow kCoins[] = {
    {"btc", R"({"coin":"btc","hrplen":"3","bech32hrp":"bc1","bech32hrptest":"tb1","hashtype":"0x01000000"})",
     "bc1", "tb1", 34, 3, 0, kWeightLimited},
    {"ltc", R"({"coin":"ltc","hrplen":5,"bech32hrp":"ltc1","bech32hrptest":"tltc1","hashtype":"0x01000000"})",
     "ltc1", "tltc1", 39, 5, 1, {4 * kMaxMoney, 400000, true}},
    {"btg", R"({"coin":"btg","hrplen":5,"bech32hrp":"btg1","bech32hrptest":"tbtg1","hashtype":"0x414f0000"})",
     "btg1", "tbtg1", 44, 5, 2, kWeightLimited},
    {"bch",
     R"({"coin":"bch","hrplen":12,"bech32hrp":"bitcoincash:","bech32hrptest":"bchtest:","hashtype":"0x41000000"})",
     "bitcoincash:", "bchtest:", 49, 12, 3, {kMaxMoney, 100000, false}},
    {"bsv",
     R"({"coin":"bsv","hrplen":12,"bech32hrp":"bitcoincash:","bech32hrptest":"bchtest:","hashtype":"0x41000000"})",
     "bitcoincash:", "bchtest:", 54, 12, 3, {kMaxMoney, 10000000, false}},
};
// clang-format on

const CoinRow* FindCoin(const std::string& coin) {
  // Linear search where the first match wins; the tag must be lower case as in the table, since
  // nothing here folds case.
  for (const CoinRow& row : kCoins)
    if (coin == row.coin) return &row;
  return nullptr;
}

// One cell of the address-type table: version bytes, or prefix texts.
struct Prefixes {
  // False marks a type the coin does not have; GetAddrTypeInfo then refuses it and
  // GetLegacyVersionType skips it.
  bool supported;
  unsigned char mainVersion, testVersion;
  const char* mainText;  // null for version bytes
  const char* testText;
};
// V builds a cell of version bytes and T a cell of prefix texts; GetLegacyVersionType reads only
// the four legacy rows, whose cells are all V or kNo, so it never sees the zero versions of a text
// cell.
constexpr Prefixes V(unsigned char main, unsigned char test) { return {true, main, test, nullptr, nullptr}; }
constexpr Prefixes T(const char* main, const char* test) { return {true, 0, 0, main, test}; }
constexpr Prefixes kNo = {false, 0, 0, nullptr, nullptr};

struct AddrTypeRow {
  const char* name;  // upper case
  int code;
  unsigned char hashKind;
  // Indexed by CoinRow::column, so bch and bsv read the same cell.
  Prefixes cells[4];  // btc, ltc, btg, bch and bsv
};

// Row order matters to GetLegacyVersionType, which returns the first legacy row holding a version:
// on bch the test version 0x6f is in both P2PKH and P2PKH(BITPAY), and P2PKH wins.
const AddrTypeRow kAddrTypes[] = {
    {"P2PKH", kAddrP2PKH, 1, {V(0x00, 0x6f), V(0x30, 0x6f), V(0x26, 0x6f), V(0x00, 0x6f)}},
    {"P2SH(P2WPKH)", kAddrP2SH_P2WPKH, 1, {V(0x05, 0xc4), V(0x32, 0x3a), V(0x17, 0xc4), kNo}},
    {"P2WPKH", kAddrP2WPKH, 1, {T("bc1", "tb1"), T("ltc1", "tltc1"), T("btg1", "tbtg1"), kNo}},
    {"P2SH", kAddrP2SH, 1, {V(0x05, 0xc4), V(0x32, 0x3a), V(0x17, 0xc4), V(0x05, 0xc4)}},
    {"P2SH(P2WSH)", kAddrP2SH_P2WSH, 0, {V(0x05, 0xc4), V(0x32, 0x3a), V(0x17, 0xc4), kNo}},
    {"P2WSH", kAddrP2WSH, 0, {T("bc1", "tb1"), T("ltc1", "tltc1"), T("btg1", "tbtg1"), kNo}},
    {"P2PKH(BITPAY)", kAddrP2PKH_BitPay, 1, {kNo, kNo, kNo, V(0x1c, 0x6f)}},
    {"P2SH(BITPAY)", kAddrP2SH_BitPay, 1, {kNo, kNo, kNo, V(0x28, 0xc4)}},
    {"P2PKH(CASH)", kAddrP2PKH_Cash, 1, {kNo, kNo, kNo, T("bitcoincash:", "bchtest:")}},
    {"P2SH(CASH)", kAddrP2SH_Cash, 1, {kNo, kNo, kNo, T("bitcoincash:", "bchtest:")}},
};

// Writes the low `width` bytes of value, least significant first: 0x1234 with width 2 gives 34 12,
// and any higher bytes are dropped.
void AppendLittleEndian(Bytes& out, uint64_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

int GetCoinSpec(Json::Value& coinSpec, const std::string& coin) {
  const CoinRow* row = FindCoin(coin);
  if (!ParseJson(row != nullptr ? row->coinSpec : "", coinSpec)) {
    AddErrTrail("GetCoinSpec", 1457, 1000, coin + " spec define is invalid !");
    return 1;
  }
  // Only the three texts that the address and signing code read are required; "coin" and "hrplen"
  // are not checked here.
  if (!coinSpec.isObject() || GetJsonStr(coinSpec["bech32hrp"]).empty() ||
      GetJsonStr(coinSpec["bech32hrptest"]).empty() || GetJsonStr(coinSpec["hashtype"]).empty()) {
    AddErrTrail("GetCoinSpec", 1466, 1000, coin + " spec define is invalid !!");
    return 1;
  }
  return 0;
}

const CoinLimits* GetCoinLimits(const std::string& coin) {
  const CoinRow* row = FindCoin(coin);
  return row != nullptr ? &row->limits : nullptr;
}

int GetAddrTypeInfo(const std::string& coin, const std::string& network, const std::string& addrType,
                    unsigned char& hashKind, Bytes& prefix) {
  const CoinRow* coinRow = FindCoin(coin);
  if (coinRow == nullptr) return kAddrUnsupported;
  // Type and network are compared in upper case, so "p2wpkh" and "Test" both match; any network
  // other than test selects the main values.
  const std::string type = ToUpper(addrType);
  const bool test = ToUpper(network) == "TEST";
  for (const AddrTypeRow& row : kAddrTypes) {
    if (type != row.name) continue;
    const Prefixes& cell = row.cells[coinRow->column];
    if (!cell.supported) return kAddrUnsupported;
    hashKind = row.hashKind;
    // A version cell adds one byte and a text cell adds its whole prefix: ltc P2WPKH on test
    // appends the five bytes of "tltc1". The prefix is appended to the vector, not assigned.
    if (cell.mainText == nullptr) {
      prefix.push_back(test ? cell.testVersion : cell.mainVersion);
    } else {
      const std::string_view text = test ? cell.testText : cell.mainText;
      prefix.insert(prefix.end(), text.begin(), text.end());
    }
    return row.code;
  }
  return kAddrUnsupported;
}

int GetLegacyVersionType(const std::string& coin, unsigned char version, const char*& name, bool& test) {
  const CoinRow* coinRow = FindCoin(coin);
  if (coinRow == nullptr) return kAddrUnsupported;
  for (const AddrTypeRow& row : kAddrTypes) {
    // The wrapped segwit types share the P2SH versions: a decoded address
    // cannot tell them from P2SH.
    if (row.code != kAddrP2PKH && row.code != kAddrP2SH && row.code != kAddrP2PKH_BitPay &&
        row.code != kAddrP2SH_BitPay)
      continue;
    const Prefixes& cell = row.cells[coinRow->column];
    if (!cell.supported) continue;
    // Example: ltc version 0x32 skips P2PKH (0x30/0x6f) and matches P2SH's main version, so name
    // is "P2SH" and test is false.
    if (version != cell.mainVersion && version != cell.testVersion) continue;
    name = row.name;
    test = version == cell.testVersion;
    return row.code;
  }
  return kAddrUnsupported;
}

int IsHRPStr(const std::string& coin, const std::string& prefix) {
  const CoinRow* row = FindCoin(coin);
  // An unknown coin returns 0 without any check; for a known coin the prefix must equal one of the
  // two texts exactly, including its "1" or ":".
  if (row == nullptr || prefix == row->hrp || prefix == row->hrpTest) return 0;
  AddErrTrail("IsHRPStr", row->hrpLine, 1000, "not support bech32 prefix[" + prefix + "] !!");
  return 1;
}

int GetHRPLen(const std::string& coin) {
  const CoinRow* row = FindCoin(coin);
  return row != nullptr ? row->hrpLen : 3;
}

Bytes MakeVarInt(uint64_t n) {
  Bytes out;
  // Example: 252 is the single byte fc; 300 becomes fd 2c 01; 70000 becomes fe 70 11 01 00.
  if (n < 0xfd) {
    out.push_back(static_cast<unsigned char>(n));
  } else if (n <= 0xffff) {
    out.push_back(0xfd);
    AppendLittleEndian(out, n, 2);
  } else if (n <= 0xffffffffu) {
    out.push_back(0xfe);
    AppendLittleEndian(out, n, 4);
  } else {
    out.push_back(0xff);
    AppendLittleEndian(out, n, 8);
  }
  return out;
}

Bytes MakeVarBytes(const Bytes& data) {
  // Below 0x4c bytes the single CompactSize length byte equals the direct-push opcode, which is
  // how the script builders use this for hashes, keys and signatures.
  Bytes out = MakeVarInt(data.size());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::string ReverseHexBytes(const std::string& hex) {
  Bytes bytes = HexToBytes(hex);
  // The core reverses in place; it needs a buffer even for no bytes.
  unsigned char none = 0;
  BCMSwapBytes(bytes.empty() ? &none : bytes.data(), static_cast<int>(bytes.size()));
  return BytesToHex(bytes);
}

Bytes MakeLEBytes(const std::string& decimal, unsigned width, const std::string& defaultHex) {
  // Any width other than 8 is treated as 4. Example: "1" with width 4 gives 01 00 00 00, and
  // "4294967297" with width 4 keeps only its low bytes, also 01 00 00 00.
  if (decimal.empty()) return HexToBytes(defaultHex);
  const uint64_t value = StrToUInt64(decimal);
  Bytes out;
  AppendLittleEndian(out, value, width == 8 ? 8 : 4);
  return out;
}

bool IsDecimalInRange(std::string_view decimal, unsigned width) {
  std::string_view max;
  if (width == 4)
    max = kDecimalMaxUint32;
  else if (width == 8)
    max = kDecimalMaxUint64;
  else
    return false;
  // Any non-digit, such as a sign or a space, refuses the text.
  if (!std::all_of(decimal.begin(), decimal.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  // A text shorter than the maximum fits and a longer one does not. Texts of equal length are
  // compared as text, which for digit strings orders them as the numbers do. Because leading zeros
  // add length, a zero-padded text can be refused even when its number fits.
  if (decimal.size() != max.size()) return decimal.size() < max.size();
  return decimal <= max;
}

std::string BoolToStr(bool value) { return value ? "TRUE" : "FALSE"; }
