/* Encryption with the flat C API: ECIES to a public key (anyone who knows it
 * can encrypt; only the holder of the private key decrypts), and AES-256-GCM
 * under a shared key, with additional data that is authenticated but not
 * encrypted. In both a changed byte is refused, not decrypted into other
 * text.
 *
 *   encrypt
 *
 * Keys, IVs and ECIES's one-time keys are fresh on every run, so the program
 * prints only what stays the same: lengths, the decrypted text, and which
 * changes are refused.
 *
 * Build against an installed package, with pkg-config:
 *   cc encrypt.c $(pkg-config --cflags --libs tolvaris) -Wl,-rpath,$(pkg-config --variable=libdir tolvaris)
 * or with CMake: see CMakeLists.txt beside this file. */
#include <stdio.h>
#include <string.h>

#include <tolvaris/bcm_aes.h>
#include <tolvaris/bcm_core.h>
#include <tolvaris/bcm_ecies.h>
#include <tolvaris/bcm_kdf.h>

/* Overwrites a secret; the volatile pointer keeps the compiler from
 * dropping the stores. */
static void wipe(void* p, size_t n) {
  volatile unsigned char* b = (volatile unsigned char*)p;
  while (n--) *b++ = 0;
}

/* Every export returns 0 or a code; BCMGetLastErr says what failed. */
static int check(int rc, const char* what) {
  if (rc != 0) fprintf(stderr, "%s failed with code %d: %s\n", what, rc, BCMGetLastErr());
  return rc;
}

/* A decryption of changed bytes must fail: prints "<what>: refused", or
 * says that it was not and returns 1. */
static int refused(const char* what, int rc) {
  if (rc == 0) {
    fprintf(stderr, "%s: decrypted, not refused\n", what);
    return 1;
  }
  printf("  %s: refused\n", what);
  return 0;
}

int main(void) {
  static const unsigned char kText[] = "meet at the usual place";
  const int textLen = (int)sizeof kText - 1;
  /* The secrets, wiped at the end: the private keys, the shared key and
   * the decrypted text. */
  unsigned char pri[32], ephPri[32], key[32], plain[200];
  int rc = 1;

  /* ECIES on secp256k1. The message is IV (16) || the sender's one-time
   * public key (33) || AES-256-CBC ciphertext || HMAC-SHA256 tag (32);
   * the keys of AES and HMAC come from the ECDH point of the one-time key
   * and the recipient's key. */
  {
    unsigned char pub[33], ephPub[33], msg[200];
    int priLen = 32, pubLen = 33, ephPriLen = 32, ephPubLen = 33, msgLen = (int)sizeof msg,
        plainLen = (int)sizeof plain;
    printf("ECIES on secp256k1\n");
    /* The recipient's key pair; the sender knows only pub. */
    if (check(BCMGenECDHKeyPair(TOLVARIS_CURVE_SECP256K1, pri, &priLen, pub, &pubLen), "BCMGenECDHKeyPair")) goto done;
    /* The sender: a fresh one-time key for every message (never reuse one),
     * forgotten once the message is made. */
    if (check(BCMGenECDHKeyPair(TOLVARIS_CURVE_SECP256K1, ephPri, &ephPriLen, ephPub, &ephPubLen), "BCMGenECDHKeyPair"))
      goto done;
    const int sent = BCMGenECIESEncrypt(TOLVARIS_CURVE_SECP256K1, kText, textLen, ephPri, 32, pub, 33, msg, &msgLen);
    wipe(ephPri, sizeof ephPri);
    if (check(sent, "BCMGenECIESEncrypt")) goto done;
    printf("  plaintext: %d bytes\n  message: %d bytes (16 IV, 33 one-time key, %d ciphertext, 32 tag)\n", textLen,
           msgLen, msgLen - 81);
    /* The recipient decrypts with the private key. */
    if (check(BCMGenECIESDecrypt(TOLVARIS_CURVE_SECP256K1, msg, msgLen, pri, 32, plain, &plainLen),
              "BCMGenECIESDecrypt"))
      goto done;
    printf("  decrypted: %.*s\n", plainLen, (const char*)plain);
    /* The first byte of the ciphertext changed on the way: the tag does not
     * match. */
    msg[16 + 33] ^= 1;
    plainLen = (int)sizeof plain;
    if (refused("tampered", BCMGenECIESDecrypt(TOLVARIS_CURVE_SECP256K1, msg, msgLen, pri, 32, plain, &plainLen)))
      goto done;
  }

  /* AES-256-GCM under a key both sides share. This GCM takes a 16-byte IV
   * (not the common 12-byte nonce: it goes through GHASH first); never
   * encrypt two messages under one key with the same IV. The additional
   * data, here a header that travels in the clear, is authenticated with
   * the text: the receiver must give the same bytes. */
  {
    static const unsigned char kHeader[] = "to: bob; v1";
    const uint32_t headerLen = sizeof kHeader - 1;
    unsigned char iv[16], sealed[100];
    int sealedLen = (int)sizeof sealed, plainLen = (int)sizeof plain;
    printf("AES-256-GCM, 16-byte IV, 16-byte tag\n");
    if (check(BCMGenEntropy(sizeof key, key), "BCMGenEntropy") || check(BCMGenEntropy(sizeof iv, iv), "BCMGenEntropy"))
      goto done;
    /* The output is the ciphertext (as long as the text) and the tag. */
    if (check(BCMGenAESEncryptAuth(kText, (uint32_t)textLen, key, 32, iv, 16, TOLVARIS_AES_GCM, kHeader, headerLen, 16,
                                   sealed, &sealedLen),
              "BCMGenAESEncryptAuth"))
      goto done;
    printf("  plaintext: %d bytes\n  ciphertext and tag: %d bytes\n", textLen, sealedLen);
    if (check(BCMGenAESDecryptAuth(sealed, (uint32_t)sealedLen, key, 32, iv, 16, TOLVARIS_AES_GCM, kHeader, headerLen,
                                   16, plain, &plainLen),
              "BCMGenAESDecryptAuth"))
      goto done;
    printf("  decrypted: %.*s\n", plainLen, (const char*)plain);
    /* A changed ciphertext byte, then other additional data: both refused,
     * and no plaintext is given out. */
    sealed[0] ^= 1;
    plainLen = (int)sizeof plain;
    if (refused("tampered", BCMGenAESDecryptAuth(sealed, (uint32_t)sealedLen, key, 32, iv, 16, TOLVARIS_AES_GCM,
                                                 kHeader, headerLen, 16, plain, &plainLen)))
      goto done;
    sealed[0] ^= 1;
    plainLen = (int)sizeof plain;
    if (refused("other additional data",
                BCMGenAESDecryptAuth(sealed, (uint32_t)sealedLen, key, 32, iv, 16, TOLVARIS_AES_GCM,
                                     (const unsigned char*)"to: eve; v1", headerLen, 16, plain, &plainLen)))
      goto done;
  }
  rc = 0;

done:
  wipe(pri, sizeof pri);
  wipe(ephPri, sizeof ephPri);
  wipe(key, sizeof key);
  wipe(plain, sizeof plain);
  return rc;
}
