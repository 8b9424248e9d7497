// RunModule_ETH and the actions of kEthActions. The coin tag is the request's
// top-level "coin" (else the add-on name): "etc" signs for chain 61, or 62
// on network "test"; every other tag signs without a chain id unless the
// description asks for one ("chainid").
#include <string>

#include "common/base64_text.h"
#include "common/bytes.h"
#include "common/entry.h"
#include "common/error_chain.h"
#include "common/hashing.h"
#include "common/json_io.h"
#include "common/network.h"
#include "eth/address.h"
#include "eth/signing.h"
#include "eth/transaction.h"
#include "text/text.h"
#include "tolvaris/bcm_core.h"

namespace {

// A lookup in "args" itself adds an absent member as null, and the reply
// shows it; the documents below it are read without changing them.
const Json::Value& Member(Json::Value& args, const char* key) { return args[key]; }

// Writes the account of addrinfo.pubs[0].pub, a hex compressed key, to "addr". The checks below
// read through a const reference, so absent members read as null without being added to the reply.
int GenAddr_ETH(Json::Value& args, const std::string&) {
  constexpr char kFunction[] = "GenAddr_ETH";
  if (!args.isObject()) return Refuse(kFunction, 225, "object is not addrinfo.pubs[0].pub is invalid !!");
  const Json::Value& info = Member(args, "addrinfo");
  if (!info.isObject() || !info["pubs"].isArray() || !info["pubs"][0].isObject() || !info["pubs"][0]["pub"].isString())
    return Refuse(kFunction, 225, "object is not addrinfo.pubs[0].pub is invalid !!");
  std::string address;
  if (GenerateETHAddress(ArgByteHexToBytes("pub", GetJsonStr(info["pubs"][0]["pub"], "pub")), address) != 0)
    return Refuse(kFunction, 232, "GenerateAddr Error");
  ReplaceJson(args["addr"], address);
  return 0;
}

// The transaction id is the hex Keccak-256 of the raw transaction bytes. An empty rawtx is refused
// before hashing.
int GenTxID_ETH(Json::Value& args, const std::string&) {
  constexpr char kFunction[] = "GenTxID_ETH";
  if (!args.isObject() || !Member(args, "txinfo").isObject())
    return Refuse(kFunction, 501, "object is not exist(txinfo)");
  const Bytes raw = ArgByteHexToBytes("rawtx", GetJsonStr(args["txinfo"]["rawtx"], "rawtx"));
  if (raw.empty()) return Refuse(kFunction, 509, "txinfo is invalid(rawtx) !!");
  unsigned char digest[32] = {};
  int digestLen = sizeof digest;
  if (BCMGenHashMessage(kHashKeccak256, raw.data(), static_cast<uint32_t>(raw.size()), digest, &digestLen) != 0)
    return Refuse(kFunction, 520, "BCMGenHashMessage Error !!", 2000);
  ReplaceJson(args["txid"], BytesToHex(digest, static_cast<size_t>(digestLen)));
  return 0;
}

// Signs in one step with wallet.pri: first the chain id, then the sign infos, then their
// signatures. From those it builds the signed transaction and writes it as hex to "rawtx".
int GenTx_ETH(Json::Value& args, const std::string& coin) {
  constexpr char kFunction[] = "GenTx_ETH";
  if (!args.isObject() || !Member(args, "txinfo").isObject()) return Refuse(kFunction, 533, "txinfo is not exist !!");
  // References into "args": adding "network" below moves no other member.
  const Json::Value& txinfo = args["txinfo"];
  if (!txinfo["wallet"].isObject() || !txinfo["wallet"]["pri"].isString())
    return Refuse(kFunction, 539, "txinfo.wallet.pri is not exist !!");
  uint64_t chainId = 0;
  if (GenerateETHChainId(txinfo, coin, GetNetwork(args), chainId) != 0)
    return Refuse(kFunction, 544, "GenerateETHChainId Error !!");
  Json::Value signInfos;
  if (GenerateETHSignInfos(txinfo, chainId, signInfos) != 0)
    return Refuse(kFunction, 547, "GenerateETHSignInfos Error !!");
  if (GenerateETHSignature(txinfo, signInfos) != 0) return Refuse(kFunction, 553, "GenerateETHSignature Error !!");
  // The payload is read from the first sign info's "unsignedtx", the member GenUnsignedTx strips
  // before replying.
  const Bytes payload = HexToBytes(GetJsonStr(signInfos[0]["unsignedtx"]));
  Bytes signedTx;
  // An empty result counts as failure even when the call returns 0.
  if (GenerateETHSignedTx(txinfo, chainId, payload, signInfos, signedTx) != 0 || signedTx.empty())
    return Refuse(kFunction, 562, "GenerateETHSignedTx Error !!");
  ReplaceJson(args["rawtx"], BytesToHex(signedTx));
  return 0;
}

// First of two steps, for a request whose wallet holds only "pub". The reply carries the sign
// infos and the whole description as base64 text of its compact JSON, and GenSignedTx rebuilds the
// payload from that description.
int GenUnsignedTx_ETH(Json::Value& args, const std::string& coin) {
  constexpr char kFunction[] = "GenUnsignedTx_ETH";
  if (!args.isObject() || !Member(args, "txinfo").isObject())
    return Refuse(kFunction, 575, "txinfo is invalid(data) !!");
  const Json::Value& txinfo = args["txinfo"];
  if (!txinfo["wallet"].isObject() || !txinfo["wallet"]["pub"].isString())
    return Refuse(kFunction, 575, "txinfo is invalid(data) !!");
  // The chain id travels to the second step inside the description.
  uint64_t chainId = 0;
  if (GenerateETHChainId(txinfo, coin, GetNetwork(args), chainId) != 0)
    return Refuse(kFunction, 580, "GenerateETHChainId Error !!");
  Json::Value signInfos;
  if (GenerateETHSignInfos(txinfo, chainId, signInfos) != 0)
    return Refuse(kFunction, 583, "GenerateETHSignInfos Error !!");
  // The payload bytes leave the reply. GenSignedTx recomputes them from the description with
  // GenerateETHUnsignedTx.
  signInfos[0].removeMember("unsignedtx");
  // The description travels to the second step inside the reply (a private
  // key sent along with it too, so the copies are wiped).
  const SecureText text = WriteJson(txinfo, "");
  SecureText encoded;
  const int rc = EncodeBase64(text, encoded);
  if (rc != 0) return Refuse(kFunction, 598, "BCMGenBase64Encode Error");
  ReplaceJson(args["unsignedtxinfo"], JsonText(encoded));
  ReplaceJson(args["signinfos"], signInfos);
  return 0;
}

// Second step: decodes and parses "unsignedtxinfo" and derives the chain id and payload again from
// that description. It then joins them with the request's "signinfos" into the signed transaction
// in "rawtx".
int GenSignedTx_ETH(Json::Value& args, const std::string& coin) {
  constexpr char kFunction[] = "GenSignedTx_ETH";
  if (!args.isObject() || !Member(args, "txinfo").isObject())
    return Refuse(kFunction, 612, "txinfo is invalid(data) !!");
  const Json::Value& txinfo = args["txinfo"];
  if (!txinfo["unsignedtxinfo"].isString() || !txinfo["signinfos"].isArray())
    return Refuse(kFunction, 612, "txinfo is invalid(data) !!");
  SecureText decoded;
  if (DecodeBase64Text(GetJsonStrView(txinfo["unsignedtxinfo"], "unsignedtxinfo"), decoded) != 0)
    return Refuse(kFunction, 620, "BCMGenBase64Decode Error");
  Json::Value description;
  // The parsed description may carry a private key, so it is wiped on every return.
  ScopedJsonWipe wipeDescription(description);
  const bool parsed = ParseJson(decoded, description);
  if (!parsed) return Refuse(kFunction, 628, "json format error(unsignedtx)");
  uint64_t chainId = 0;
  // The chain id comes from the decoded description, as in the first step, under this request's
  // coin and network.
  if (GenerateETHChainId(description, coin, GetNetwork(args), chainId) != 0)
    return Refuse(kFunction, 640, "GenerateETHChainId Error !!");
  Bytes payload;
  if (GenerateETHUnsignedTx(description, payload) != 0) return Refuse(kFunction, 636, "GenerateETHUnsignedTx Error !!");
  Bytes signedTx;
  if (GenerateETHSignedTx(description, chainId, payload, txinfo["signinfos"], signedTx) != 0 || signedTx.empty())
    return Refuse(kFunction, 645, "GenerateETHSignedTx Error !!");
  ReplaceJson(args["rawtx"], BytesToHex(signedTx));
  return 0;
}

// Action names map to the handlers above. Each row also carries a flag, set only for the
// transaction-building actions, plus an error text and a number.
const ActionRow kEthActions[] = {
    {"GenAddr", GenAddr_ETH, false, "GenAddr Error", 688},
    {"GenUnsignedTx", GenUnsignedTx_ETH, true, "GenUnsignedTx Error", 696},
    {"GenSignedTx", GenSignedTx_ETH, true, "GenSignedTx Error", 704},
    {"GenTx", GenTx_ETH, true, "GetTx Error", 712},
    {"GenTxID", GenTxID_ETH, false, "GetTxID Error", 720},
};

}  // namespace

QUENMOD_EXPORTS(ETH, kEthEntry, kEthActions)
