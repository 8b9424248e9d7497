/* Keys and signatures with the flat C API: a mnemonic, its seed, the
 * secp256k1 key of m/44'/0'/0'/0/0 signing and verifying a hash, and the
 * Ed25519 key of the hardened SLIP-10 path m/44'/501'/0'/0' doing the same.
 *
 *   keys               a new 12-word mnemonic from the library's random source
 *   keys "MNEMONIC"    that mnemonic (checked first)
 *
 * It prints public keys and signatures only; a wallet never prints its
 * mnemonic, seed or private keys, and wipes them when done. (This program
 * prints a new mnemonic once, so that you can see one.)
 *
 * Build against an installed package, with pkg-config:
 *   cc keys.c $(pkg-config --cflags --libs tolvaris) -Wl,-rpath,$(pkg-config --variable=libdir tolvaris)
 * or with CMake: see CMakeLists.txt beside this file. */
#include <stdio.h>
#include <string.h>

#include <tolvaris/bcm_core.h>
#include <tolvaris/bcm_hd.h>
#include <tolvaris/bcm_kdf.h>
#include <tolvaris/bcm_mnemonic.h>
#include <tolvaris/bcm_sign.h>

/* Overwrites a secret; the volatile pointer keeps the compiler from
 * dropping the stores. */
static void wipe(void* p, size_t n) {
  volatile unsigned char* b = (volatile unsigned char*)p;
  while (n--) *b++ = 0;
}

static void print_hex(const char* label, const unsigned char* b, int n) {
  printf("%s", label);
  for (int i = 0; i < n; ++i) printf("%02x", b[i]);
  printf("\n");
}

/* Every export returns 0 or a code; BCMGetLastErr says what failed. */
static int check(int rc, const char* what) {
  if (rc != 0) fprintf(stderr, "%s failed with code %d: %s\n", what, rc, BCMGetLastErr());
  return rc;
}

/* R and S come as 32 bytes, or 33 with a 0x00 in front when the top bit is
 * set (as in DER); the compact form is the last 32 bytes of each. */
static void compact(const unsigned char* part, int len, unsigned char out[32]) { memcpy(out, part + (len - 32), 32); }

int main(int argc, char** argv) {
  static const char kMessage[] = "tolvaris example";
  char mnemonic[300];
  unsigned char entropy[16], seed[64], hash[32];
  unsigned char pri[32], pub[33], chain[32];
  int rc = 1;

  /* 1. The mnemonic: 16 bytes (not bits) of entropy give 12 words. */
  if (argc > 1) {
    if (strlen(argv[1]) >= sizeof mnemonic) return 2;
    strcpy(mnemonic, argv[1]);
    if (check(BCMChkMnemonicValid(mnemonic), "BCMChkMnemonicValid")) return 1;
    printf("mnemonic: given, valid\n");
  } else {
    int len = (int)sizeof mnemonic;
    if (check(BCMGenEntropy(sizeof entropy, entropy), "BCMGenEntropy") ||
        check(BCMGenMnemonic(entropy, (int)sizeof entropy, mnemonic, &len), "BCMGenMnemonic"))
      goto done;
    printf("mnemonic: %s\n", mnemonic);
  }

  /* 2. The 64-byte seed (no passphrase). */
  {
    int len = (int)sizeof seed;
    if (check(BCMConvMnemonicToSeed(mnemonic, "", seed, &len), "BCMConvMnemonicToSeed")) goto done;
  }

  /* The message's SHA-256 is the hash both keys sign. */
  {
    int len = (int)sizeof hash;
    if (check(BCMGenHashMessage(TOLVARIS_HASH_SHA256, (const unsigned char*)kMessage, sizeof kMessage - 1, hash, &len),
              "BCMGenHashMessage"))
      goto done;
    printf("hash: SHA-256(\"%s\") = ", kMessage);
    print_hex("", hash, len);
  }

  /* 3. secp256k1, m/44'/0'/0'/0/0: purpose, coin and account are passed
   * plain, BCMGenPathLeafNode hardens them. */
  {
    int priLen = 32, pubLen = 33, chainLen = 32, rLen = 33, sLen = 33;
    unsigned char r[33], s[33], sig[64];
    uint32_t recid = 0;
    if (check(BCMGenPathLeafNode(TOLVARIS_CURVE_SECP256K1, seed, 64, 44, 0, 0, 0, 0, pri, &priLen, pub, &pubLen, chain,
                                 &chainLen),
              "BCMGenPathLeafNode"))
      goto done;
    printf("secp256k1 m/44'/0'/0'/0/0\n");
    print_hex("  public key: ", pub, pubLen);
    /* TOLVARIS_HASH_NONE: the 32 bytes given are the hash; keepS 0: low S. */
    if (check(BCMGenSignature(TOLVARIS_CURVE_SECP256K1, pri, 32, TOLVARIS_HASH_NONE, hash, 32, 0, r, &rLen, s, &sLen,
                              &recid),
              "BCMGenSignature"))
      goto done;
    compact(r, rLen, sig);
    compact(s, sLen, sig + 32);
    print_hex("  signature (r || s): ", sig, 64);
    printf("  recovery id: %u\n", recid);
    if (check(BCMVerifySignature(TOLVARIS_CURVE_SECP256K1, pub, 33, r, rLen, s, sLen, TOLVARIS_HASH_NONE, hash, 32),
              "BCMVerifySignature"))
      goto done;
    printf("  verified\n");
    /* A changed hash does not verify: the code, and the library's account. */
    hash[0] ^= 1;
    int bad = BCMVerifySignature(TOLVARIS_CURVE_SECP256K1, pub, 33, r, rLen, s, sLen, TOLVARIS_HASH_NONE, hash, 32);
    hash[0] ^= 1;
    printf("  another hash: code %d, %s\n", bad, BCMGetLastErr());
    if (bad == 0) goto done;
  }

  /* 4. Ed25519, m/44'/501'/0'/0': SLIP-10 has hardened Ed25519 children
   * only, so every index carries TOLVARIS_HARDENED. */
  {
    static const uint32_t kPath[] = {44, 501, 0, 0};
    int priLen = 32, pubLen = 32, chainLen = 32, sigLen = 64;
    unsigned char sig[64];
    if (check(BCMGenMasterNode_ED(seed, 64, pri, &priLen, pub, &pubLen, chain, &chainLen), "BCMGenMasterNode_ED"))
      goto done;
    for (size_t i = 0; i < sizeof kPath / sizeof kPath[0]; ++i) {
      unsigned char cpri[32], cpub[32], cchain[32];
      int cpriLen = 32, cpubLen = 32, cchainLen = 32;
      int step = BCMGenCKD_ED(pri, 32, pub, 32, chain, 32, kPath[i] | TOLVARIS_HARDENED, cpri, &cpriLen, cpub, &cpubLen,
                              cchain, &cchainLen);
      memcpy(pri, cpri, 32);
      memcpy(pub, cpub, 32);
      memcpy(chain, cchain, 32);
      wipe(cpri, sizeof cpri);
      wipe(cchain, sizeof cchain);
      if (check(step, "BCMGenCKD_ED")) goto done;
    }
    printf("ed25519 m/44'/501'/0'/0'\n");
    print_hex("  public key: ", pub, 32);
    /* Ed25519 signs the message bytes themselves (here the hash); no
     * context (ctxLen 0), no prehash. */
    if (check(BCMGenSignature_ED(pri, 32, hash, 32, NULL, 0, 0, sig, &sigLen), "BCMGenSignature_ED")) goto done;
    print_hex("  signature: ", sig, sigLen);
    if (check(BCMVerifySignature_ED(sig, 64, pub, 32, hash, 32, NULL, 0, 0), "BCMVerifySignature_ED")) goto done;
    printf("  verified\n");
  }
  rc = 0;

done:
  wipe(mnemonic, sizeof mnemonic);
  wipe(entropy, sizeof entropy);
  wipe(seed, sizeof seed);
  wipe(pri, sizeof pri);
  wipe(chain, sizeof chain);
  return rc;
}
