// The dynamic symbols of libtolvaris.so are exactly the library's interface:
// both export families, the command interface, the JNI entry points of the
// Java class's natives, and the aliases, each alias being the very function
// of its BCM* counterpart.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <set>
#include <string>

namespace {

// The library is found under the build output directory given by TV_OUT_DIR. Both tests read this
// same file: one through nm and one through dlopen.
const std::string kLibrary = std::string(TV_OUT_DIR) + "/libtolvaris.so";

// clang-format off
const std::set<std::string> kBcmFamily = {
    // Frame, digest and the print no-ops.
    "BCMGetLastErr", "BCMGetVer", "BCMGetCurrentSystemEndian", "BCMSwapBytes", "BCMGenHashMessage",
    "BCMPrintStr", "BCMPrintHex", "BCMPrintDec",
    // MACs, key derivation, random bytes.
    "BCMGenEntropy", "BCMGenHMac", "BCMGenPBKDF2", "BCMGenScrypt",
    // Codecs.
    "BCMConvHexStrToByteArr", "BCMConvByteArrToHexStr", "BCMConvBitToBit", "BCMGenBase64EncodeLen",
    "BCMGenBase64Encode", "BCMGenBase64Decode", "BCMGenBase58CheckEncodeLen", "BCMGenBase58CheckEncode",
    "BCMGenBase58CheckDecode", "BCMGenBase32Encode", "BCMGenBase32Decode",
    // AES.
    "BCMGenAESEncrypt", "BCMGenAESDecrypt", "BCMGenAESEncryptAuth", "BCMGenAESDecryptAuth",
    // Mnemonics and share mnemonics.
    "BCMGenMnemonic", "BCMConvMnemonicToEntropy", "BCMConvMnemonicToSeed", "BCMChkMnemonicValid",
    "BCMChkMnemonicWordValid", "BCMConvMasterMnemonicToSSSMnemonic", "BCMConvSSSMnemonicToMasterMnemonic",
    // HD keys and public keys.
    "BCMGenMasterNode", "BCMGenCKD", "BCMGenCKDPub", "BCMGenPathLeafNode", "BCMGetPubYFromCompPub",
    "BCMGenPubkeyFromPriKey", "BCMGenMasterNode_ED", "BCMGenCKD_ED", "BCMGenPubkeyFromPriKey_ED",
    // Signatures.
    "BCMGenSignature", "BCMVerifySignature", "BCMGenSignature_ED", "BCMVerifySignature_ED",
    // ECIES and ECDH.
    "BCMGenECIESEncrypt", "BCMGenECIESDecrypt", "BCMGenECDHKeyPair", "BCMGenECDHComputeShareKey",
};
// clang-format on

// clang-format off
const std::set<std::string> kUnprefixedFamily = {
    "SwapBytes", "GenEntropy", "ConvHexStrToByteArr", "ConvByteArrToHexStr", "GenBase64Encode", "GenBase64Decode",
    "GenBase58CheckEncode", "GenBase58CheckDecode", "GenXRPBase58CheckEncode", "GenXRPBase58CheckDecode",
    "GenHashMessage", "GenAESEncrypt", "GenAESDecrypt", "GenAESEncryptAuth", "GenAESDecryptAuth", "GenMnemonic",
    "ConvMnemonicToSeed", "ConvMasterMnemonicToSSSMnemonic", "ConvSSSMnemonicToMasterMnemonic", "ChkMnemonicValid",
    "ChkMnemonicWordValid", "ConvMNemonicToEntropy", "GenMasterNode", "GenCKD", "GenCKDPub", "GenPubkeyFromPriKey",
    "GenSignature", "VerifySignature", "GenLeafNode", "GenPathLeafNode", "GenMasterNode_ED", "GenCKD_ED",
    "GenPubkeyFromPriKey_ED", "GenSignature_ED", "VerifySignature_ED", "GetVorlekLastErr", "GetOstrelVer",
    "PrintStr", "GetTxID", "MerVorlekTx", "ConvVorlekTxToRawTx", "GenAddSigData", "GenRedeems",
    "GetVorlekTxInputCount", "GetVorlekTxInputSigInfo", "GetSlip44Index", "GenAddr", "GenRawTx",
};
// clang-format on

const std::set<std::string> kCommandInterface = {"RunModule", "FreeMem", "PrintHex", "PrintDec"};

// The natives of com.morvane.keystrand.JniWrapper.
// clang-format off
const std::set<std::string> kJniNatives = {
    "GenAddr", "GenEntropy", "GenMnemonic", "CheckMnemonicValid", "CheckMnemonicWordValid",
    "ConvertMnemonicToSeed", "GenLeafNode", "GenCKD", "GenMasterNode", "GenRawTransaction", "GetSlipIndex",
    "GenPubkeyFromPrikey", "GenBase58CheckEncode", "GenBase58CheckDecode", "GenBase64Encode", "GenBase64Decode",
    "GenAESEncrypt", "GenAESDecrypt", "GenAESEncryptAuth", "GenAESDecryptAuth", "GenHashMessage",
    "ConvMasterMnemonicToSSSMnemonic", "ConvSSSMnemonicToMasterMnemonic", "RunModule", "GetVorlekTxInputCount",
    "GetVorlekTxInputSigInfo", "GenAddSigData", "ConvVorlekTxToRawTx", "GetTxID", "GenRedeems", "MergeVorlekTx",
};
// clang-format on
constexpr char kJniPrefix[] = "Java_com_morvane_keystrand_JniWrapper_";

// Names nm lists as defined dynamic symbols, version suffixes dropped.
std::set<std::string> ExportedNames(const std::string& lib) {
  // A set is used, so a name that nm lists twice comes out once. That happens when, for example,
  // one name is defined under two version tags. If popen fails, the empty set is returned and the
  // caller's ASSERT_FALSE stops the test.
  std::set<std::string> names;
  // The single quotes keep a path with spaces as one argument. --defined-only leaves out the
  // undefined symbols the library imports, so only its own definitions are counted.
  const std::string cmd = "nm -D --defined-only '" + lib + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return names;
  char line[1024];
  while (fgets(line, sizeof line, p) != nullptr) {
    char value[64], type[8], name[512];
    // A defined symbol prints as value, type and name, for example a hex address, "T" and
    // "BCMGetVer". Any line that does not yield all three fields is skipped.
    if (sscanf(line, "%63s %7s %511s", value, type, name) != 3) continue;
    std::string n = name;
    // find returns npos when there is no '@', and substr(0, npos) then keeps the whole name. So
    // "Name@@TAG" and "Name@TAG" both become "Name".
    n = n.substr(0, n.find('@'));
    names.insert(n);
  }
  // pclose gives nm's exit status, so a missing or failing nm shows here. EXPECT rather than
  // ASSERT still lets the names read so far be returned.
  EXPECT_EQ(pclose(p), 0) << cmd;
  return names;
}

TEST(ExportList, ExactlyTheInterfaceNames) {
  // The expected names are the union of the three plain families and the prefixed JNI names. The
  // set merges any name that appears in more than one family.
  std::set<std::string> expected;
  for (const auto* family : {&kBcmFamily, &kUnprefixedFamily, &kCommandInterface})
    expected.insert(family->begin(), family->end());
  // Each native name is prefixed, so "GenAddr" becomes kJniPrefix followed by "GenAddr". This
  // makes it distinct from the unprefixed GenAddr export.
  for (const std::string& n : kJniNatives) expected.insert(kJniPrefix + n);
  // A name duplicated in the kJniNatives initializer would collapse in the set and lower this
  // count. So would a dropped name. Either way the list is caught here before any comparison.
  ASSERT_EQ(kJniNatives.size(), 31u);
  const std::set<std::string> exported = ExportedNames(kLibrary);
  // Without this check, an empty result would let the second loop pass vacuously while the first
  // loop reported every name.
  ASSERT_FALSE(exported.empty()) << kLibrary;

  // set::count is 0 or 1, so each interface name must be defined exactly once.
  for (const std::string& n : expected) EXPECT_EQ(exported.count(n), 1u) << "not exported: " << n;
  // In the reverse direction, any other defined dynamic symbol fails the test.
  for (const std::string& n : exported) EXPECT_EQ(expected.count(n), 1u) << "exported but no interface name: " << n;
}

TEST(ExportList, AliasesAreTheSameFunction) {
  // RTLD_NOW resolves all undefined references at load, so a missing dependency fails here rather
  // than at the first call. RTLD_LOCAL keeps the library's symbols out of the global lookup scope.
  void* lib = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  // dlerror reports why the load failed.
  ASSERT_NE(lib, nullptr) << dlerror();
  // clang-format off
  const struct {
    const char* alias;
    const char* target;
  } aliases[] = {
      {"GetVorlekLastErr", "BCMGetLastErr"},     {"GetOstrelVer", "BCMGetVer"},
      {"BCMPrintStr", "PrintStr"},               {"MerVorlekTx", "GetTxID"},
      {"ConvVorlekTxToRawTx", "GetTxID"},        {"GenAddSigData", "GetTxID"},
      {"GenRedeems", "GetTxID"},                 {"GetVorlekTxInputCount", "GetTxID"},
      {"GetVorlekTxInputSigInfo", "GetTxID"},
  };
  // clang-format on
  for (const auto& a : aliases) {
    // Several aliases share GetTxID as their target. Equal addresses mean both names resolve to
    // one function.
    void* alias = dlsym(lib, a.alias);
    void* target = dlsym(lib, a.target);
    ASSERT_NE(alias, nullptr) << a.alias;
    ASSERT_NE(target, nullptr) << a.target;
    EXPECT_EQ(alias, target) << a.alias << " vs " << a.target;
  }
  // Called through the library, the old names answer as the BCM* ones.
  using TextFn = const char* (*)();
  // EXPECT_EQ on const char* compares pointers, so both names must return the very same error-text
  // buffer, not just equal text.
  EXPECT_EQ(reinterpret_cast<TextFn>(dlsym(lib, "GetVorlekLastErr"))(),
            reinterpret_cast<TextFn>(dlsym(lib, "BCMGetLastErr"))());
  // The version strings are compared by content with STREQ, not by address.
  EXPECT_STREQ(reinterpret_cast<TextFn>(dlsym(lib, "GetOstrelVer"))(),
               reinterpret_cast<TextFn>(dlsym(lib, "BCMGetVer"))());
}

}  // namespace
