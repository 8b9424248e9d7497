// The unprefixed export family: forwarders to the BCM* exports, aliases,
// no-op exports, the SLIP-44 index and the two drivers that reach the
// Bitcoin-family add-on through RunModule.
#include <json.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "api/btc_drivers.h"
#include "api/frame.h"
#include "api/slip44.h"
#include "command/json_check.h"
#include "command/json_tree.h"
#include "command/request_args.h"
#include "platform/memory.h"
#include "text/secure_text.h"
#include "text/text.h"
#include "tolvaris/bcm_aes.h"
#include "tolvaris/bcm_codec.h"
#include "tolvaris/bcm_core.h"
#include "tolvaris/bcm_hd.h"
#include "tolvaris/bcm_kdf.h"
#include "tolvaris/bcm_mnemonic.h"
#include "tolvaris/bcm_sign.h"
#include "tolvaris/runmodule.h"
#include "tolvaris/unprefixed.h"

// ---- Forwarders -----------------------------------------------------------

namespace {
// The purpose level that GenLeafNode fixes in its path. GenPathLeafNode takes the purpose from the
// caller instead.
constexpr uint32_t kPurposeBip44 = 44;
}  // namespace

int SwapBytes(unsigned char* buf, int len) { return BCMSwapBytes(buf, len); }

// Reorders the arguments: this export takes the buffer first and BCMGenEntropy takes the count
// first. Because of that it cannot be one of the signature checks below.
int GenEntropy(unsigned char* out, uint32_t count) { return BCMGenEntropy(count, out); }

// Moves the output arguments before the hex text, while BCMConvHexStrToByteArr takes the hex text
// first.
int ConvHexStrToByteArr(unsigned char* out, uint32_t* outLen, const char* hex) {
  return BCMConvHexStrToByteArr(hex, out, outLen);
}

int ConvByteArrToHexStr(char* out, uint32_t* outLen, const unsigned char* in, uint32_t inLen) {
  // Passes a fixed 0 for the third BCMConvByteArrToHexStr argument, which this export does not let
  // the caller choose.
  return BCMConvByteArrToHexStr(in, inLen, 0, out, outLen);
}

int GenBase64Encode(const unsigned char* in, uint32_t inLen, char* out, uint32_t* outLen) {
  return BCMGenBase64Encode(in, inLen, out, outLen);
}

int GenBase64Decode(const char* text, unsigned char* out, uint32_t* outLen) {
  return BCMGenBase64Decode(text, out, outLen);
}

int GenBase58CheckEncode(const unsigned char* payload, uint32_t len, char* out, uint32_t* outLen) {
  // Both Base58Check pairs go through one BCM export each way. They differ only in the alphabet
  // constant passed first: TOLVARIS_BASE58_BITCOIN here, TOLVARIS_BASE58_XRP in the XRP pair.
  return BCMGenBase58CheckEncode(TOLVARIS_BASE58_BITCOIN, payload, len, out, outLen);
}

int GenBase58CheckDecode(const char* text, unsigned char* out, uint32_t* outLen) {
  return BCMGenBase58CheckDecode(TOLVARIS_BASE58_BITCOIN, text, out, outLen);
}

int GenXRPBase58CheckEncode(const unsigned char* payload, uint32_t len, char* out, uint32_t* outLen) {
  return BCMGenBase58CheckEncode(TOLVARIS_BASE58_XRP, payload, len, out, outLen);
}

int GenXRPBase58CheckDecode(const char* text, unsigned char* out, uint32_t* outLen) {
  return BCMGenBase58CheckDecode(TOLVARIS_BASE58_XRP, text, out, outLen);
}

int GenHashMessage(uint32_t hashId, const unsigned char* msg, uint32_t msgLen, unsigned char* out, int* outLen) {
  return BCMGenHashMessage(hashId, msg, msgLen, out, outLen);
}

// The caller picks the mode, but the padding is always TOLVARIS_PAD_PKCS7. The JSON action GenAES
// is where a caller can choose the padding too.
int GenAESEncrypt(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                  const unsigned char* iv, int ivLen, uint32_t mode, unsigned char* out, int* outLen) {
  return BCMGenAESEncrypt(in, inLen, key, keyLen, iv, ivLen, mode, TOLVARIS_PAD_PKCS7, out, outLen);
}

int GenAESDecrypt(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                  const unsigned char* iv, int ivLen, uint32_t mode, unsigned char* out, int* outLen) {
  return BCMGenAESDecrypt(in, inLen, key, keyLen, iv, ivLen, mode, TOLVARIS_PAD_PKCS7, out, outLen);
}

// The mode is always TOLVARIS_AES_GCM and the caller cannot choose it. The tag length, AAD and IV
// are passed through unchanged.
int GenAESEncryptAuth(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                      const unsigned char* iv, int ivLen, const unsigned char* aad, uint32_t aadLen, int tagLen,
                      unsigned char* out, int* outLen) {
  return BCMGenAESEncryptAuth(in, inLen, key, keyLen, iv, ivLen, TOLVARIS_AES_GCM, aad, aadLen, tagLen, out, outLen);
}

int GenAESDecryptAuth(const unsigned char* in, uint32_t inLen, const unsigned char* key, uint32_t keyLen,
                      const unsigned char* iv, int ivLen, const unsigned char* aad, uint32_t aadLen, int tagLen,
                      unsigned char* out, int* outLen) {
  return BCMGenAESDecryptAuth(in, inLen, key, keyLen, iv, ivLen, TOLVARIS_AES_GCM, aad, aadLen, tagLen, out, outLen);
}

int GenMnemonic(const unsigned char* entropy, int entropyLen, char* out, int* outLen) {
  return BCMGenMnemonic(entropy, entropyLen, out, outLen);
}

int ConvMnemonicToSeed(const char* mnemonic, const char* passphrase, unsigned char* out, int* outLen) {
  return BCMConvMnemonicToSeed(mnemonic, passphrase, out, outLen);
}

int ConvMasterMnemonicToSSSMnemonic(const char* mnemonic, int total, int need, char* out, int* outLen) {
  return BCMConvMasterMnemonicToSSSMnemonic(mnemonic, total, need, out, outLen);
}

int ConvSSSMnemonicToMasterMnemonic(const char* shares, char* out, int* outLen) {
  return BCMConvSSSMnemonicToMasterMnemonic(shares, out, outLen);
}

int ChkMnemonicValid(const char* mnemonic) { return BCMChkMnemonicValid(mnemonic); }

int ChkMnemonicWordValid(const char* word) { return BCMChkMnemonicWordValid(word); }

int ConvMNemonicToEntropy(const char* mnemonic, unsigned char* out, int* outLen) {
  return BCMConvMnemonicToEntropy(mnemonic, out, outLen);
}

// Every non-_ED key export here fixes the curve to TOLVARIS_CURVE_SECP256K1. The _ED exports
// further down carry no curve argument.
int GenMasterNode(const unsigned char* seed, uint32_t seedLen, unsigned char* pri, int* priLen, unsigned char* pub,
                  int* pubLen, unsigned char* chain, int* chainLen) {
  return BCMGenMasterNode(TOLVARIS_CURVE_SECP256K1, seed, seedLen, pri, priLen, pub, pubLen, chain, chainLen);
}

int GenCKD(const unsigned char* ppri, int ppriLen, const unsigned char* ppub, int ppubLen, const unsigned char* pchain,
           int pchainLen, uint32_t index, unsigned char* cpri, int* cpriLen, unsigned char* cpub, int* cpubLen,
           unsigned char* cchain, int* cchainLen) {
  return BCMGenCKD(TOLVARIS_CURVE_SECP256K1, ppri, ppriLen, ppub, ppubLen, pchain, pchainLen, index, cpri, cpriLen,
                   cpub, cpubLen, cchain, cchainLen);
}

int GenCKDPub(const unsigned char* ppub, int ppubLen, const unsigned char* pchain, int pchainLen, uint32_t index,
              unsigned char* cpub, int* cpubLen, unsigned char* cchain, int* cchainLen) {
  return BCMGenCKDPub(TOLVARIS_CURVE_SECP256K1, ppub, ppubLen, pchain, pchainLen, index, cpub, cpubLen, cchain,
                      cchainLen);
}

int GenPubkeyFromPriKey(const unsigned char* pri, int priLen, unsigned char* pub, int* pubLen) {
  return BCMGenPubkeyFromPriKey(TOLVARIS_CURVE_SECP256K1, pri, priLen, pub, pubLen);
}

int GenSignature(const unsigned char* pri, int priLen, uint32_t hashId, const unsigned char* msg, int msgLen,
                 uint32_t keepS, unsigned char* sigR, int* sigRLen, unsigned char* sigS, int* sigSLen,
                 uint32_t* recid) {
  return BCMGenSignature(TOLVARIS_CURVE_SECP256K1, pri, priLen, hashId, msg, msgLen, keepS, sigR, sigRLen, sigS,
                         sigSLen, recid);
}

int VerifySignature(const unsigned char* pub, int pubLen, const unsigned char* sigR, int sigRLen,
                    const unsigned char* sigS, int sigSLen, uint32_t hashId, const unsigned char* msg, int msgLen) {
  return BCMVerifySignature(TOLVARIS_CURVE_SECP256K1, pub, pubLen, sigR, sigRLen, sigS, sigSLen, hashId, msg, msgLen);
}

// Builds the path 44 / coin / 0 / 0 / index. For example, coin 60 and index 3 ask
// BCMGenPathLeafNode for purpose 44, coin 60, account 0, change 0, index 3. How each level is
// derived is left to the export.
int GenLeafNode(uint32_t coin, const unsigned char* seed, uint32_t seedLen, uint32_t index, unsigned char* pri,
                int* priLen, unsigned char* pub, int* pubLen, unsigned char* chain, int* chainLen) {
  return BCMGenPathLeafNode(TOLVARIS_CURVE_SECP256K1, seed, seedLen, kPurposeBip44, coin, 0, 0, index, pri, priLen, pub,
                            pubLen, chain, chainLen);
}

// Takes the five path levels first and the seed after them, while BCMGenPathLeafNode wants the
// seed before the path. This reordering is why the export is not in the signature checks.
int GenPathLeafNode(uint32_t purpose, uint32_t coin, uint32_t account, uint32_t change, uint32_t index,
                    const unsigned char* seed, uint32_t seedLen, unsigned char* pri, int* priLen, unsigned char* pub,
                    int* pubLen, unsigned char* chain, int* chainLen) {
  return BCMGenPathLeafNode(TOLVARIS_CURVE_SECP256K1, seed, seedLen, purpose, coin, account, change, index, pri, priLen,
                            pub, pubLen, chain, chainLen);
}

int GenMasterNode_ED(const unsigned char* seed, uint32_t seedLen, unsigned char* pri, int* priLen, unsigned char* pub,
                     int* pubLen, unsigned char* chain, int* chainLen) {
  return BCMGenMasterNode_ED(seed, seedLen, pri, priLen, pub, pubLen, chain, chainLen);
}

int GenCKD_ED(const unsigned char* ppri, int ppriLen, const unsigned char* ppub, int ppubLen,
              const unsigned char* pchain, int pchainLen, uint32_t index, unsigned char* cpri, int* cpriLen,
              unsigned char* cpub, int* cpubLen, unsigned char* cchain, int* cchainLen) {
  return BCMGenCKD_ED(ppri, ppriLen, ppub, ppubLen, pchain, pchainLen, index, cpri, cpriLen, cpub, cpubLen, cchain,
                      cchainLen);
}

int GenPubkeyFromPriKey_ED(const unsigned char* pri, int priLen, unsigned char* pub, int* pubLen) {
  return BCMGenPubkeyFromPriKey_ED(pri, priLen, pub, pubLen);
}

int GenSignature_ED(const unsigned char* pri, int priLen, const unsigned char* msg, int msgLen,
                    const unsigned char* ctx, int ctxLen, unsigned char prehash, unsigned char* sig, int* sigLen) {
  return BCMGenSignature_ED(pri, priLen, msg, msgLen, ctx, ctxLen, prehash, sig, sigLen);
}

int VerifySignature_ED(const unsigned char* sig, int sigLen, const unsigned char* pub, int pubLen,
                       const unsigned char* msg, int msgLen, const unsigned char* ctx, int ctxLen,
                       unsigned char prehash) {
  return BCMVerifySignature_ED(sig, sigLen, pub, pubLen, msg, msgLen, ctx, ctxLen, prehash);
}

// The forwarders that take the same arguments keep the very signature of
// their BCM* export.
#define TV_SAME_SIGNATURE(old, bcm) \
  static_assert(std::is_same_v<decltype(&old), decltype(&bcm)>, #old " and " #bcm " differ")
// Each check fails the build if the forwarder and its BCM export differ in any parameter or return
// type. Only exports that pass every argument straight through can be listed. Those that reorder
// arguments or fix a curve, alphabet, padding or mode cannot.
TV_SAME_SIGNATURE(SwapBytes, BCMSwapBytes);
TV_SAME_SIGNATURE(GenBase64Encode, BCMGenBase64Encode);
TV_SAME_SIGNATURE(GenBase64Decode, BCMGenBase64Decode);
TV_SAME_SIGNATURE(GenHashMessage, BCMGenHashMessage);
TV_SAME_SIGNATURE(GenMnemonic, BCMGenMnemonic);
TV_SAME_SIGNATURE(ConvMnemonicToSeed, BCMConvMnemonicToSeed);
TV_SAME_SIGNATURE(ConvMasterMnemonicToSSSMnemonic, BCMConvMasterMnemonicToSSSMnemonic);
TV_SAME_SIGNATURE(ConvSSSMnemonicToMasterMnemonic, BCMConvSSSMnemonicToMasterMnemonic);
TV_SAME_SIGNATURE(ChkMnemonicValid, BCMChkMnemonicValid);
TV_SAME_SIGNATURE(ChkMnemonicWordValid, BCMChkMnemonicWordValid);
TV_SAME_SIGNATURE(ConvMNemonicToEntropy, BCMConvMnemonicToEntropy);
TV_SAME_SIGNATURE(GenMasterNode_ED, BCMGenMasterNode_ED);
TV_SAME_SIGNATURE(GenCKD_ED, BCMGenCKD_ED);
TV_SAME_SIGNATURE(GenPubkeyFromPriKey_ED, BCMGenPubkeyFromPriKey_ED);
TV_SAME_SIGNATURE(GenSignature_ED, BCMGenSignature_ED);
TV_SAME_SIGNATURE(VerifySignature_ED, BCMVerifySignature_ED);
// These two names are declared outside this file, yet the same compile-time check applies to them.
TV_SAME_SIGNATURE(GetVorlekLastErr, BCMGetLastErr);
TV_SAME_SIGNATURE(GetOstrelVer, BCMGetVer);
#undef TV_SAME_SIGNATURE

// ---- Aliases and no-ops -----------------------------------------------------

// GetVorlekLastErr and GetOstrelVer are aliases defined beside BCMGetLastErr
// and BCMGetVer (core_exports.cpp).

void PrintStr(const char*, ...) {}
// The alias attribute makes BCMPrintStr the same function as PrintStr. Both ignore their format
// and arguments and print nothing.
void BCMPrintStr(const char*, ...) __attribute__((alias("PrintStr")));

// Accepts any arguments and returns 0. The six names below are aliases of this one body, so each
// of them also returns 0 and does nothing, whatever it is passed.
int GetTxID(...) { return 0; }
int MerVorlekTx(...) __attribute__((alias("GetTxID")));
int ConvVorlekTxToRawTx(...) __attribute__((alias("GetTxID")));
int GenAddSigData(...) __attribute__((alias("GetTxID")));
int GenRedeems(...) __attribute__((alias("GetTxID")));
int GetVorlekTxInputCount(...) __attribute__((alias("GetTxID")));
int GetVorlekTxInputSigInfo(...) __attribute__((alias("GetTxID")));

// ---- SLIP-44 index ----------------------------------------------------------

uint32_t GetSlip44Index(uint32_t code) { return Slip44Index(code); }

// ---- Drivers of the Bitcoin-family add-on ---------------------------------

namespace {

// The add-on is asked for by a path that is no folder, so the loader falls
// back to the bare file name: the copy next to this library (found through
// its run path) or the system's.
constexpr char kAddBtcRequest[] =
    R"j({"action":"AddModule","addon":"btc","args":{"addon":"btc","libpath":"./libquenmod-btc.dylib"}})j";

// A RunModule result text; wiped and released with FreeMem when it dies.
class ModuleResult {
 public:
  // Starts out empty; RunModule fills the text through slot().
  ModuleResult() = default;
  // Releases whatever RunModule stored through slot(), on every path out of the enclosing scope.
  // This includes the early returns in RunBtcAction.
  ~ModuleResult() { FreeMem(text_); }
  // Copying is deleted so that one result text is handed to FreeMem once only.
  ModuleResult(const ModuleResult&) = delete;
  ModuleResult& operator=(const ModuleResult&) = delete;
  // Hands RunModule the address of the pointer so it can store its reply there.
  char** slot() { return &text_; }
  const char* text() const { return text_; }

 private:
  // Stays null when RunModule writes no text, and RunBtcAction treats that as failure.
  char* text_ = nullptr;
};

// Parses a RunModule reply once and answers the two questions the drivers ask of it: the returned
// member on success, and the refusal on failure.
class ParsedResult {
 public:
  // Parses at construction. root() is null when the text does not parse, and both readers below
  // check for that.
  explicit ParsedResult(const SecureText& text) : tree_(text.data(), text.size()) {}

  // The string at "return" -> `member` of a successful envelope; empty when
  // the text did not parse, the action failed or the member is no string.
  SecureText ReturnMember(std::string_view member) const {
    const json_value* root = tree_.root();
    // Anything but the exact string "success" under "result" yields the empty text. A failed
    // action's reply therefore never supplies a member.
    if (root == nullptr || ValueText(ArgValue(*root, "result"), "result") != "success") return SecureText();
    // Looks up "return" first, then `member` inside it. For example,
    // {"result":"success","return":{"addr":"x"}} with member "addr" gives "x".
    return ValueText(ArgValue(ArgValue(*root, "return"), member), member);
  }

  // The reason of a failed envelope: the add-ons write it in "return" ->
  // "error", the core's own failure objects straight in "return".
  DriverRefusal Refusal() const {
    const json_value* root = tree_.root();
    // An unparsable reply gives an empty refusal, with both its code and its message empty.
    if (root == nullptr) return DriverRefusal();
    const json_value& ret = ArgValue(*root, "return");
    const json_value& error = ArgValue(ret, "error");
    // If "return" holds an object under "error", the code and message are read from that object.
    // Otherwise they are read from "return" itself. A missing or non-string code or message
    // becomes the empty text.
    const json_value& holder = error.type == json_object ? error : ret;
    return DriverRefusal{StringValue(ArgValue(holder, "err_code")), StringValue(ArgValue(holder, "err_msg"))};
  }

 private:
  // A string member as it stands (a NUL in it too: it only goes into a
  // message); the empty text for any other value.
  static SecureText StringValue(const json_value& v) {
    return v.type == json_string ? SecureText(v.u.string.ptr, v.u.string.length) : SecureText();
  }

  ParsedJson tree_;
};

// Only Bitcoin mainnet and Bitcoin with the test flag are served. Any other code, including
// another coin with the test flag, is refused before the add-on is touched.
bool IsServedCode(uint32_t code) { return code == kCoinBTC || code == (kCoinBTC | kCoinTestFlag); }

// Registers the add-on, then runs `action` with the network of `code` and the
// caller's description under `infoKey`. False when either request fails or
// gives no text; otherwise `reply` holds the whole result text. When the
// action's request fails, `refusal` holds the reason its reply gives.
bool RunBtcAction(uint32_t code, const char* action, const char* infoKey, const char* info, SecureText& reply,
                  DriverRefusal& refusal) {
  {
    // AddModule is sent on every call and only its return code counts. Its reply text is released
    // at the closing brace, before the action request is built.
    ModuleResult added;
    if (RunModule(kAddBtcRequest, added.slot()) != 0) return false;
  }
  // For example, action "GenAddr", code kCoinBTC, key "addrinfo" and info {"a":1} give
  // {"action":"GenAddr","addon":"btc","args":{"network":"main","addrinfo":{"a":1}}}.
  SecureText request(R"j({"action":")j");
  request.append(action);
  request.append(R"j(","addon":"btc","args":{"network":")j");
  // IsServedCode has already limited the code to two values, so any code other than kCoinBTC here
  // is the test-flagged one.
  request.append(code == kCoinBTC ? "main" : "test");
  request.append(R"j(",")j");
  request.append(infoKey);
  request.append(R"j(":)j");
  // The caller's text is spliced in raw. This is why both drivers check it with IsOneJsonValue
  // before calling.
  request.append(info);
  request.append("}}");

  ModuleResult result;
  // The return code is kept while the text is checked first. A failing action that still sends a
  // reply has its reason parsed, while one with no reply at all leaves `refusal` as the caller
  // reset it.
  const int rc = RunModule(request.c_str(), result.slot());
  if (result.text() == nullptr) return false;
  // Copies the reply into the caller's SecureText before `result` goes out of scope and frees the
  // module's copy.
  reply.assign(result.text());
  if (rc == 0) return true;
  // The failed reply is parsed only for its reason. The caller still gets the whole text in
  // `reply`.
  refusal = ParsedResult(reply).Refusal();
  return false;
}

// Copies the output when the caller's capacity holds it; nothing is written
// otherwise.
bool CopyOut(const void* data, size_t len, unsigned char* out, uint32_t* outLen) {
  // A too-small capacity is refused with nothing written and *outLen left unchanged. For example,
  // 40 bytes against *outLen 32 returns false, and *outLen stays 32.
  if (len > *outLen) return false;
  // With zero length memcpy is skipped entirely, so `out` is not touched.
  if (len != 0) std::memcpy(out, data, len);
  *outLen = static_cast<uint32_t>(len);
  return true;
}

// The caller's description goes into the request as it stands, so it must be
// exactly one JSON value: anything else could end the "args" object early
// and add members of its own to the request.
bool IsOneJsonValue(const char* text) { return IsStrictJson(std::string_view(text)); }

}  // namespace

// Same as GenAddrWithRefusal, but the reason is dropped for callers of the older export.
int GenAddr(uint32_t code, const char* addrinfo, unsigned char* out, uint32_t* outLen) {
  DriverRefusal dropped;
  return GenAddrWithRefusal(code, addrinfo, out, outLen, dropped);
}

// Same as GenRawTxWithRefusal, but the reason is dropped.
int GenRawTx(uint32_t code, const char* txinfo, uint32_t* isText, unsigned char* out, uint32_t* outLen) {
  DriverRefusal dropped;
  return GenRawTxWithRefusal(code, txinfo, isText, out, outLen, dropped);
}

int GenAddrWithRefusal(uint32_t code, const char* addrinfo, unsigned char* out, uint32_t* outLen,
                       DriverRefusal& refusal) {
  // The body's result is this export's result. Unframed is given 1, the same value the body
  // returns on every failure.
  return Unframed(1, [&] {
    // Cleared first, so a reason left over from an earlier call never survives the early returns
    // below.
    refusal = DriverRefusal();
    if (!IsServedCode(code) || addrinfo == nullptr || out == nullptr || outLen == nullptr) return 1;
    // Checked before anything reaches the add-on, since the text is spliced into the request
    // unescaped.
    if (!IsOneJsonValue(addrinfo)) return 1;
    SecureText reply;
    if (!RunBtcAction(code, "GenAddr", "addrinfo", addrinfo, reply, refusal)) return 1;
    // If the reply carries no "addr" string, or only an empty one, the caller gets the whole reply
    // text instead of an address.
    const SecureText addr = ParsedResult(reply).ReturnMember("addr");
    const SecureText& output = addr.empty() ? reply : addr;
    // On success *outLen becomes the number of bytes written. No terminating NUL is added.
    return CopyOut(output.data(), output.size(), out, outLen) ? 0 : 1;
  });
}

int GenRawTxWithRefusal(uint32_t code, const char* txinfo, uint32_t* isText, unsigned char* out, uint32_t* outLen,
                        DriverRefusal& refusal) {
  return Unframed(1, [&] {
    refusal = DriverRefusal();
    // Unlike GenAddr, a null `out` is accepted here as a size query. `isText` and `outLen` are
    // still required.
    if (!IsServedCode(code) || txinfo == nullptr || isText == nullptr || outLen == nullptr) return 1;
    if (!IsOneJsonValue(txinfo)) return 1;
    SecureText reply;
    if (!RunBtcAction(code, "GenTx", "txinfo", txinfo, reply, refusal)) return 1;
    SecureBytes raw;
    {
      const SecureText hex = ParsedResult(reply).ReturnMember("rawtx");
      // A hex text that ToBytes refuses is caught and leaves `raw` empty. That selects the text
      // output below.
      try {
        ToBytes("rawtx", std::string_view(hex.data(), hex.size()), raw);
      } catch (const ArgumentRefused&) {
        raw.resize(0);
      }
    }
    // A raw transaction that decodes to no bytes (bad hex digits) is no
    // transaction: the caller gets the whole reply to look at instead.
    const bool text = raw.size() == 0;
    // Runs the same choice as the real copy, so the size it reports matches what a second call
    // writes. For example, rawtx "0a0b" decodes to 2 bytes and sets *outLen to 2. A size query
    // leaves *isText unwritten.
    if (out == nullptr) {
      // A size query: the length the output needs, nothing else.
      *outLen = static_cast<uint32_t>(text ? reply.size() : raw.size());
      return 0;
    }
    const bool copied =
        text ? CopyOut(reply.data(), reply.size(), out, outLen) : CopyOut(raw.data(), raw.size(), out, outLen);
    // If the copy fails, *isText is left unwritten and *outLen keeps the caller's capacity.
    if (!copied) return 1;
    *isText = text ? 1 : 0;
    // *isText is 1 when `out` holds the reply text and 0 when it holds the decoded transaction
    // bytes.
    return 0;
  });
}
