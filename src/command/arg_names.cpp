/*
 * Maps request names for curves, hash functions, cipher modes and paddings to numeric ids,
 * comparing upper-cased text so the match ignores case; unknown names fall back to a default, or
 * to 0 for hashes.
 */
#include "command/arg_names.h"

#include <string>

#include "text/text.h"

void GetAlgoInfo(std::string_view name, int32_t* algoId, int32_t* priLen, int32_t* pubLen, int32_t* chainLen) {
  const std::string up = ToUpper(name);
  // Any other name keeps id 1 with a 33-byte public key; "ed25519" gives 3 and 32, "p256" gives 2
  // and 33. Private and chain lengths are 32 in every case.
  int32_t id = 1;
  int32_t pub = 33;
  if (up == "ED25519") {
    id = 3;
    pub = 32;
  } else if (up == "SECP256R1" || up == "P256") {
    id = 2;
  }
  // Null out-pointers are skipped, so a caller asks only for the values it needs.
  if (algoId) *algoId = id;
  if (priLen) *priLen = 32;
  if (pubLen) *pubLen = pub;
  if (chainLen) *chainLen = 32;
}

int32_t GetHashAlgoId(std::string_view name) {
  static const struct {
    const char* name;
    int32_t id;
  } kHashes[] = {{"SHA256", 1},          {"SHA512", 2},          {"RIP160", 3},         {"SHA3-KECCAK224", 10},
                 {"SHA3-KECCAK256", 11}, {"SHA3-KECCAK384", 12}, {"SHA3-KECCAK512", 13}};
  const std::string up = ToUpper(name);
  for (const auto& h : kHashes)
    if (up == h.name) return h.id;
  return 0;
}

int32_t GetAESModeId(std::string_view name) {
  static const struct {
    const char* name;
    int32_t id;
  } kModes[] = {{"ECB", 1}, {"CBC", 2}, {"CFB", 3}, {"OFB", 5}, {"CTR", 9}, {"GCM", 11}, {"CCM", 12}};
  const std::string up = ToUpper(name);
  for (const auto& m : kModes)
    if (up == m.name) return m.id;
  // An unlisted mode gives 2, the id listed for "CBC".
  return 2;
}

// Only "NONE_PAD", in any case, gives 0; every other text gives 1.
int32_t GetPaddingId(std::string_view name) { return ToUpper(name) == "NONE_PAD" ? 0 : 1; }
