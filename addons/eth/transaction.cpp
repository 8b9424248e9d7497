#include "eth/transaction.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "common/error_chain.h"
#include "common/hashing.h"
#include "common/json_io.h"
#include "eth/address.h"
#include "text/text.h"
#include "tolvaris/bcm_core.h"

namespace {

constexpr char kUnsignedTx[] = "GenerateETHUnsignedTx";
constexpr size_t kWordSize = 32;
constexpr unsigned char kTransferSelector[4] = {0xa9, 0x05, 0x9c, 0xbb};
constexpr uint64_t kMaxChainId = 0xffffffff;

// Nonce, gas price and gas limit: decimal digits or "0x" and hex digits; the
// empty text is 0. Anything else would be signed as a number the caller never
// wrote, so it is refused.
int ReadQuantity(const Json::Value& txinfo, const char* name, uint64_t& value) {
  const std::string text = GetJsonStr(txinfo[name], name);
  if (!IsNumberText(text) || text == "0x")
    return Refuse(kUnsignedTx, 247, std::string("txinfo[") + name + "] is not a number !!");
  try {
    value = StrToUInt64(text);
  } catch (const std::out_of_range&) {
    return Refuse(kUnsignedTx, 249, std::string("txinfo[") + name + "] is out of range !!");
  }
  return 0;
}

// Amounts and addresses are "0x" hex text (the empty text: no bytes). A text
// without the prefix would stand for its own bytes, so "1" would sign 49 wei
// and twenty letters would be taken for an address; a "0x" text with a
// character that is not a hex digit would be read as no bytes. Both are
// refused.
int ReadBytes(const Json::Value& object, const char* key, const char* name, Bytes& bytes) {
  const std::string text = GetJsonStr(object[key], name);
  if ((!text.empty() && !HasHexPrefix(text)) || !IsHexText(text))
    return Refuse(kUnsignedTx, 265, std::string("txinfo[") + name + "] is not 0x hex text !!");
  bytes = HexToBytes(text);
  return 0;
}

// The lines of an address member's refusals.
struct AddressLines {
  uint32_t oddDigits, size, checksum;
};

// A destination ("to", contract "addr" and "to"), after ReadBytes has taken
// its text as 0x hex: exactly 40 digits, and a mixed case that is the
// checksum form. A digit dropped or added, or a letter's case changed, would
// otherwise sign for another account or none.
int ReadAddress(const Json::Value& object, const char* key, const char* name, const AddressLines& lines,
                Bytes& address) {
  const std::string member = std::string("txinfo[") + name + "]";
  switch (ReadETHAddress(GetJsonStr(object[key], name), address)) {
    case EthAddressFault::kNone: return 0;
    case EthAddressFault::kNotHex: return Refuse(kUnsignedTx, 265, member + " is not 0x hex text !!");
    case EthAddressFault::kOddDigits:
      return Refuse(kUnsignedTx, lines.oddDigits, member + " has an odd number of hex digits !!");
    case EthAddressFault::kNot20Bytes: return Refuse(kUnsignedTx, lines.size, member + " is not 20 bytes !!");
    case EthAddressFault::kBadChecksum: break;
  }
  return Refuse(kUnsignedTx, lines.checksum, member + " is not a valid checksummed address !!");
}

// A "contract" member that is present (not null) makes a token transfer: it
// must be an object holding "addr", "to" and "value" as text. One that is
// not, or lacks a member, is refused rather than sent as a coin transfer of
// the top-level "value".
int CheckContract(const Json::Value& contract) {
  if (!contract.isObject()) return Refuse(kUnsignedTx, 268, "txinfo[contract] is not an object !!");
  for (const char* key : {"addr", "to", "value"}) {
    if (!IsJsonText(contract[key], std::string("contract.") + key))
      return Refuse(kUnsignedTx, 270, std::string("txinfo[contract.") + key + "] is missing !!");
  }
  return 0;
}

size_t LeadingZeros(const Bytes& bytes) {
  size_t n = 0;
  while (n < bytes.size() && bytes[n] == 0) ++n;
  return n;
}

void AppendWord(const Bytes& bytes, Bytes& out) {
  out.insert(out.end(), kWordSize - bytes.size(), 0);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

uint64_t EthChainId(std::string_view coin, std::string_view network) {
  if (coin != "etc") return 0;
  return network == "test" ? 62 : 61;
}

int GenerateETHChainId(const Json::Value& txinfo, std::string_view coin, std::string_view network, uint64_t& chainId) {
  constexpr char kFunction[] = "GenerateETHChainId";
  const uint64_t own = EthChainId(coin, network);
  if (!txinfo.isObject() || !IsJsonText(txinfo["chainid"], "chainid")) {
    chainId = own;
    return 0;
  }
  // Decimal digits without a leading zero, 1 to 2^32 - 1: any other text
  // would sign for a chain the caller did not name, or for none.
  const std::string_view text = GetJsonStrView(txinfo["chainid"], "chainid");
  // At most 10 digits: the value cannot overflow.
  if (!IsCanonicalDecimal(text) || text == "0" || text.size() > 10 || StrToUInt64(text) > kMaxChainId)
    return Refuse(kFunction, 305, "txinfo[chainid] is not a decimal number from 1 to 4294967295 !!");
  const uint64_t value = StrToUInt64(text);
  // "etc" signs for its own network only.
  if (own != 0 && value != own)
    return Refuse(kFunction, 308,
                  "txinfo[chainid] is not " + std::to_string(own) + ", the chain id of etc on " +
                      (network == "test" ? "test" : "main") + " !!");
  chainId = value;
  return 0;
}

Bytes MakeERC20TransferData(const Bytes& recipient, const Bytes& amount) {
  Bytes data(kTransferSelector, kTransferSelector + sizeof kTransferSelector);
  AppendWord(recipient, data);
  AppendWord(amount, data);
  return data;
}

int GenerateETHUnsignedTx(const Json::Value& txinfo, Bytes& payload) {
  if (!txinfo.isObject() || !txinfo["nonce"].isString() || !txinfo["gasprice"].isString() ||
      !txinfo["gaslimit"].isString())
    return Refuse(kUnsignedTx, 245, "txinfo is invalid(data) !!");
  uint64_t nonce = 0, gasPrice = 0, gasLimit = 0;
  if (ReadQuantity(txinfo, "nonce", nonce) != 0 || ReadQuantity(txinfo, "gasprice", gasPrice) != 0 ||
      ReadQuantity(txinfo, "gaslimit", gasLimit) != 0)
    return 1;
  // An account's nonce stops below 2^64 - 1 (EIP-2681): a transaction with
  // that nonce is never valid.
  if (nonce == std::numeric_limits<uint64_t>::max())
    return Refuse(kUnsignedTx, 251, "txinfo[nonce] is not below 2^64 - 1 !!");
  if (gasPrice == 0 || gasLimit == 0) return Refuse(kUnsignedTx, 254, "txinfo[gasprice or gaslimit] is zero !!");
  if (SetTxUulDatas(nonce, payload) != 0 || SetTxUulDatas(gasPrice, payload) != 0 ||
      SetTxUulDatas(gasLimit, payload) != 0)
    return Refuse(kUnsignedTx, 261, "convert to rlp[nonce,gasprice,gaslimit] error !!");

  Bytes to, value, data;
  const Json::Value& contract = txinfo["contract"];
  if (!contract.isNull()) {
    if (CheckContract(contract) != 0) return 1;
    Bytes token, recipient, amount;
    // An empty token address would make a contract creation, and a recipient
    // of another length would move the tokens to some other account.
    if (ReadAddress(contract, "addr", "contract.addr", {272, 276, 274}, token) != 0 ||
        ReadAddress(contract, "to", "contract.to", {277, 278, 279}, recipient) != 0 ||
        ReadBytes(contract, "value", "contract.value", amount) != 0)
      return 1;
    if (amount.size() > kWordSize) return Refuse(kUnsignedTx, 280, "txinfo[contract.value] is over 32 bytes !!");
    data = MakeERC20TransferData(recipient, amount);
    to = token;
  } else {
    if (ReadBytes(txinfo, "to", "to", to) != 0 || ReadBytes(txinfo, "value", "value", value) != 0) return 1;
    if (to.empty() || value.empty()) return Refuse(kUnsignedTx, 291, "txinfo[to or value] is empty !!");
    if (ReadAddress(txinfo, "to", "to", {292, 293, 294}, to) != 0) return 1;
    // The value is a uint256: nodes refuse it with leading zero bytes.
    if (value.size() - LeadingZeros(value) > kWordSize)
      return Refuse(kUnsignedTx, 295, "txinfo[value] is over 32 bytes !!");
  }
  if (AppendRLPBytes(to, 0, payload) != 0 || AppendRLPUInt(value, payload) != 0 ||
      AppendRLPBytes(data, 0, payload) != 0)
    return Refuse(kUnsignedTx, 299, "convert to rlp[to,value,contract] error !!");
  return 0;
}

int GenerateETHSignatrueHash(const Bytes& payload, uint64_t chainId, Bytes& hash) {
  constexpr char kFunction[] = "GenerateETHSignatrueHash";
  Bytes preimage = payload;
  if (chainId != 0) {
    // Replay protection: the chain id and two empty strings close the list.
    if (SetTxUulDatas(chainId, preimage) != 0) return Refuse(kFunction, 319, "convert to rlp[unsignedtx] error !!");
    preimage.push_back(0x80);
    preimage.push_back(0x80);
  }
  Bytes list;
  if (AppendRLPBytes(preimage, 1, list) != 0) return Refuse(kFunction, 319, "convert to rlp[unsignedtx] error !!");
  unsigned char digest[64] = {};
  int digestLen = sizeof digest;
  if (BCMGenHashMessage(kHashKeccak256, list.data(), static_cast<uint32_t>(list.size()), digest, &digestLen) != 0)
    return Refuse(kFunction, 328, "BCMGenHashMessage Error !!", 2000);
  hash.assign(digest, digest + digestLen);
  return 0;
}
