/* Signing outside the library, as with a hardware wallet: the library builds
 * the transaction and says what to sign, a separate signer holds the private
 * key and signs, and the library puts the signature into the transaction.
 * A Bitcoin testnet transaction (one P2WPKH input, a payment and change)
 * and an Ethereum transaction (chain id 1) go through three steps each:
 *
 *   1. the wallet, which knows only the public key, sends "GenUnsignedTx":
 *      the reply holds "unsignedtxinfo" (the description, to give back) and
 *      one "signaturehash" per input;
 *   2. the signer signs every signature hash with BCMGenSignature and writes
 *      the signature in the form the coin's add-on reads;
 *   3. the wallet sends "GenSignedTx" with "unsignedtxinfo" and the
 *      signatures, and receives the raw transaction to broadcast.
 *
 * To show that nothing is lost on the way, the program then signs the same
 * description in one step ("GenTx", with the private key) and compares the
 * two raw transactions; any difference or failure exits with 1 (a missing
 * argument with 2).
 *
 *   outside_signer [ADDONDIR]
 *
 * ADDONDIR is the folder of the add-ons quenmod-btc.so and quenmod-eth.so:
 * `pkg-config --variable=addondir tolvaris`, or TOLVARIS_ADDON_DIR of the
 * CMake package. Without it the environment variable TOLVARIS_ADDON_DIR is
 * read.
 *
 * The keys come from BIP39's published test mnemonic ("abandon ... about"),
 * so the output is always the same; never send funds to them.
 *
 * Build against an installed package, with pkg-config:
 *   cc outside_signer.c $(pkg-config --cflags --libs tolvaris) -Wl,-rpath,$(pkg-config --variable=libdir tolvaris)
 *   ./a.out "$(pkg-config --variable=addondir tolvaris)"
 * or with CMake: see CMakeLists.txt beside this file. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tolvaris/bcm_codec.h>
#include <tolvaris/bcm_core.h>
#include <tolvaris/bcm_hd.h>
#include <tolvaris/bcm_mnemonic.h>
#include <tolvaris/bcm_sign.h>
#include <tolvaris/runmodule.h>

/* Room for one request or one member's text; the requests here are far
 * shorter. */
#define TEXT_CAP 4096

/* A secp256k1 key pair of the signer. */
struct key {
  unsigned char pri[32];
  unsigned char pub[33];
};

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

/* snprintf that fails (returns 1) rather than cut a text short: a cut
 * request would be JSON of another meaning, or none. */
static int format(char* out, size_t cap, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = vsnprintf(out, cap, fmt, args);
  va_end(args);
  if (n < 0 || (size_t)n >= cap) {
    fprintf(stderr, "a text of %d bytes does not fit in %zu\n", n, cap);
    return 1;
  }
  return 0;
}

/* "0x" and the bytes in hex, as the JSON requests write bytes. */
static int to_hex(const unsigned char* b, size_t n, char* out, size_t cap) {
  uint32_t len = (uint32_t)(cap - 2);
  out[0] = '0';
  out[1] = 'x';
  return check(BCMConvByteArrToHexStr(b, (uint32_t)n, 0, out + 2, &len), "BCMConvByteArrToHexStr");
}

/* The text of the first member "name" at or after `from` in a reply, copied
 * into out. Returns where a search for the next one may go on, or NULL when
 * there is none (or it does not fit).
 *
 * Enough for this example, not a JSON reader: the values read here are
 * hex, Base64 or decimal texts, which hold no quote and no escape, and each
 * name is looked for where it is known to stand. A program of your own reads
 * the replies with its JSON library. */
static const char* member(const char* from, const char* name, char* out, size_t cap) {
  const size_t n = strlen(name);
  for (const char* at = strstr(from, name); at != NULL; at = strstr(at + 1, name)) {
    const char* p = at + n;
    if (at == from || at[-1] != '"' || *p++ != '"') continue;
    while (*p == ' ') ++p; /* a failure's envelope is indented */
    if (*p++ != ':') continue;
    while (*p == ' ') ++p;
    if (*p++ != '"') continue;
    const char* end = strchr(p, '"');
    if (end == NULL || (size_t)(end - p) >= cap) return NULL;
    memcpy(out, p, (size_t)(end - p));
    out[end - p] = '\0';
    return end;
  }
  return NULL;
}

/* Sends one request through RunModule. On success *reply is the envelope,
 * to release with FreeMem (which also overwrites it: a reply echoes the
 * request, private keys included). On failure only the envelope's "err_msg"
 * is printed, since the rest would echo the request. */
static int run(const char* request, char** reply) {
  *reply = NULL;
  const int rc = RunModule(request, reply);
  if (rc != 0) {
    char msg[TEXT_CAP] = "(no reply)";
    if (*reply != NULL) member(*reply, "err_msg", msg, sizeof msg);
    fprintf(stderr, "request failed with code %d: %s\n", rc, msg);
    if (*reply != NULL) FreeMem(*reply);
    *reply = NULL;
  }
  return rc;
}

/* Sends a request and copies the member "name" of its reply into out. */
static int run_for(const char* request, const char* name, char* out, size_t cap) {
  char* reply;
  if (run(request, &reply) != 0) return 1;
  const int found = member(reply, name, out, cap) != NULL;
  FreeMem(reply);
  if (!found) fprintf(stderr, "no \"%s\" in the reply\n", name);
  return !found;
}

/* Loads quenmod-<addon>.so from the folder; it then serves the process. */
static int add_module(const char* addon, const char* dir) {
  char request[TEXT_CAP], echo[TEXT_CAP];
  return format(request, sizeof request, "{\"action\":\"AddModule\",\"args\":{\"addon\":\"%s\",\"libpath\":\"%s\"}}",
                addon, dir) ||
         run_for(request, "libfullpath", echo, sizeof echo);
}

/* ---- The outside signer ------------------------------------------------
 * A hardware wallet does this part on the device: it holds the private key,
 * receives the 32-byte signature hash, signs it and gives the signature
 * back. Only these functions use `pri` (and the one-step check that the
 * example adds at the end). A real device does not sign any hash it is
 * sent: it is also given the transaction, computes the hash itself and
 * shows the amounts and addresses for the user to confirm. */
static int sign_hash(const struct key* k, const char* hashText, unsigned char r[33], int* rLen, unsigned char s[33],
                     int* sLen, uint32_t* recid) {
  unsigned char hash[32];
  uint32_t len = sizeof hash;
  if (strncmp(hashText, "0x", 2) != 0 || strlen(hashText) != 66 ||
      check(BCMConvHexStrToByteArr(hashText + 2, hash, &len), "BCMConvHexStrToByteArr"))
    return 1;
  *rLen = 33;
  *sLen = 33;
  /* TOLVARIS_HASH_NONE: the 32 bytes are the hash, signed as they are;
   * keepS 0: the low-S form both chains require. */
  return check(
      BCMGenSignature(TOLVARIS_CURVE_SECP256K1, k->pri, 32, TOLVARIS_HASH_NONE, hash, 32, 0, r, rLen, s, sLen, recid),
      "BCMGenSignature");
}

/* One DER INTEGER: 0x02, the length, and the number without needless 0x00
 * bytes in front, but with one 0x00 before a set top bit (else it would
 * read as negative). BCMGenSignature writes that 0x00 already; a number
 * below 2^248 still has a zero byte to drop. */
static size_t der_integer(const unsigned char* v, int len, unsigned char* out) {
  while (len > 1 && v[0] == 0x00 && (v[1] & 0x80) == 0) {
    ++v;
    --len;
  }
  out[0] = 0x02;
  out[1] = (unsigned char)len;
  memcpy(out + 2, v, (size_t)len);
  return 2 + (size_t)len;
}

/* The btc add-on takes the signature in strict DER, 30 <len> 02 <rl> R 02
 * <sl> S, and appends the hash-type byte (SIGHASH_ALL) itself. */
static int btc_signature(const struct key* k, const char* hashText, char* out, size_t cap) {
  unsigned char r[33], s[33], der[72];
  int rLen, sLen;
  uint32_t recid;
  if (sign_hash(k, hashText, r, &rLen, s, &sLen, &recid)) return 1;
  size_t n = 2;
  n += der_integer(r, rLen, der + n);
  n += der_integer(s, sLen, der + n);
  der[0] = 0x30;
  der[1] = (unsigned char)(n - 2);
  return to_hex(der, n, out, cap);
}

/* The eth add-on takes DER's layout with R and S as BCMGenSignature gives
 * them, 30 <rl+sl+4> 02 <rl> R 02 <sl> S, and the recovery id apart ("0" or
 * "1"): with the chain id it makes v. */
static int eth_signature(const struct key* k, const char* hashText, char* out, size_t cap, uint32_t* recid) {
  unsigned char r[33], s[33], form[72];
  int rLen, sLen;
  if (sign_hash(k, hashText, r, &rLen, s, &sLen, recid)) return 1;
  size_t n = 0;
  form[n++] = 0x30;
  form[n++] = (unsigned char)(rLen + sLen + 4);
  form[n++] = 0x02;
  form[n++] = (unsigned char)rLen;
  memcpy(form + n, r, (size_t)rLen);
  n += (size_t)rLen;
  form[n++] = 0x02;
  form[n++] = (unsigned char)sLen;
  memcpy(form + n, s, (size_t)sLen);
  n += (size_t)sLen;
  return to_hex(form, n, out, cap);
}

/* ---- The wallet ---------------------------------------------------------
 * The program beside the signer (on a phone or a computer): it knows the
 * public keys, builds the requests and sends them through RunModule. */

/* The "wallet" object of a description: {"pub":...} for the outside signer,
 * {"pri":...} for signing in one step. */
static int wallet_member(const char* name, const unsigned char* b, size_t n, char* out, size_t cap) {
  char hex[70];
  const int rc = to_hex(b, n, hex, sizeof hex) || format(out, cap, "{\"%s\":\"%s\"}", name, hex);
  wipe(hex, sizeof hex);
  return rc;
}

/* A transaction request of an add-on: {"action":..., "addon":...,
 * "args":{["network":...,] "txinfo":...}}. */
static int tx_request(const char* action, const char* addon, const char* network, const char* txinfo, char* out,
                      size_t cap) {
  char net[40] = "";
  return (network != NULL && format(net, sizeof net, "\"network\":\"%s\",", network)) ||
         format(out, cap, "{\"action\":\"%s\",\"addon\":\"%s\",\"args\":{%s\"txinfo\":%s}}", action, addon, net,
                txinfo);
}

/* Signs the same description in one step ("GenTx", its "wallet" holding the
 * private key) and compares the raw transaction with the one the outside
 * signer's signatures made. This check is the example's own: a wallet that
 * uses an outside signer has no private key to make it with. */
static int same_as_gentx(const char* addon, const char* network, const char* txinfo, const char* rawtx) {
  char request[TEXT_CAP], oneStep[TEXT_CAP];
  int rc = tx_request("GenTx", addon, network, txinfo, request, sizeof request) ||
           run_for(request, "rawtx", oneStep, sizeof oneStep);
  wipe(request, sizeof request);
  if (rc == 0 && strcmp(oneStep, rawtx) != 0) {
    fprintf(stderr, "GenTx gives another transaction: %s\n", oneStep);
    rc = 1;
  }
  if (rc == 0) printf("  same as GenTx\n");
  return rc;
}

/* The Bitcoin description: output 0 of an earlier transaction ("prehex",
 * its id as explorers show it) held 100000 satoshi for our address (its
 * output script "prespub"); 60000 go to another address, 39000 come back to
 * ours as change, and the 1000 left over are the fee. */
static int btc_txinfo(const char* script, const char* address, const char* wallet, char* out, size_t cap) {
  return format(out, cap,
                "{\"version\":\"0x02000000\",\"input\":[{"
                "\"prehex\":\"0x4ce18f49ba153a51bcda9bb80d7f978e3de6e81b5fc326f00465464530c052f4\",\"preidx\":\"0\","
                "\"prevalue\":\"100000\",\"prespub\":\"%s\",\"wallet\":%s}],"
                "\"output\":[{\"dest\":\"tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx\",\"value\":\"60000\"},"
                "{\"dest\":\"%s\",\"value\":\"39000\"}]}",
                script, wallet, address);
}

/* Bitcoin testnet, the key of m/84'/1'/0'/0/0 (BIP84: native segwit; coin
 * type 1 stands for every test network). */
static int bitcoin(const char* addonDir, const struct key* k) {
  char pub[70], wallet[80], request[TEXT_CAP], address[100], txinfo[TEXT_CAP], unsignedTx[TEXT_CAP],
      signinfos[TEXT_CAP], rawtx[TEXT_CAP];
  printf("bitcoin testnet, P2WPKH key m/84'/1'/0'/0/0\n");
  if (add_module("btc", addonDir) || to_hex(k->pub, 33, pub, sizeof pub)) return 1;
  printf("  public key: %s\n", pub);

  /* The wallet's own address, where the change goes. */
  if (format(request, sizeof request,
             "{\"action\":\"GenAddr\",\"addon\":\"btc\",\"args\":{\"network\":\"test\","
             "\"addrinfo\":{\"pubs\":[{\"pub\":\"%s\"}],\"addr_type\":\"p2wpkh\"}}}",
             pub) ||
      run_for(request, "addr", address, sizeof address))
    return 1;
  printf("  address: %s\n", address);

  /* The output script of that address, 0014 || HASH160(public key), which
   * the input spends. A wallet usually has it from the output's record;
   * here it is computed. */
  unsigned char sha[32], h160[20];
  int shaLen = (int)sizeof sha, h160Len = (int)sizeof h160;
  char script[50] = "0x0014", h160Hex[44];
  if (check(BCMGenHashMessage(TOLVARIS_HASH_SHA256, k->pub, 33, sha, &shaLen), "BCMGenHashMessage") ||
      check(BCMGenHashMessage(TOLVARIS_HASH_RIPEMD160, sha, shaLen, h160, &h160Len), "BCMGenHashMessage") ||
      to_hex(h160, 20, h160Hex, sizeof h160Hex))
    return 1;
  strcat(script, h160Hex + 2);

  /* 1. The wallet asks what to sign, naming the public key. */
  char* reply;
  if (wallet_member("pub", k->pub, 33, wallet, sizeof wallet) ||
      btc_txinfo(script, address, wallet, txinfo, sizeof txinfo) ||
      tx_request("GenUnsignedTx", "btc", "test", txinfo, request, sizeof request) || run(request, &reply))
    return 1;

  /* 2. The outside signer signs every input's "signaturehash" (here one
   * input with one key; a multisig input lists its keys in "signinfo"),
   * and the wallet gathers the signatures in "signinfos". */
  int rc = member(reply, "unsignedtxinfo", unsignedTx, sizeof unsignedTx) == NULL;
  size_t used = 0;
  int input = 0;
  char hash[70], der[150];
  signinfos[0] = '\0';
  for (const char* at = reply; rc == 0 && (at = member(at, "signaturehash", hash, sizeof hash)) != NULL; ++input) {
    rc = btc_signature(k, hash, der, sizeof der) ||
         format(signinfos + used, sizeof signinfos - used,
                "%s{\"signaturehash\":\"%s\",\"signinfo\":[{\"pubkey\":\"%s\",\"signature\":\"%s\"}]}",
                input > 0 ? "," : "", hash, pub, der);
    used += strlen(signinfos + used);
    if (rc == 0) printf("  input %d signature hash: %s\n  input %d signature (DER): %s\n", input, hash, input, der);
  }
  FreeMem(reply);
  if (rc != 0 || input == 0) return 1;

  /* 3. The wallet puts the signatures in. */
  if (format(txinfo, sizeof txinfo, "{\"unsignedtxinfo\":\"%s\",\"signinfos\":[%s]}", unsignedTx, signinfos) ||
      tx_request("GenSignedTx", "btc", "test", txinfo, request, sizeof request) ||
      run_for(request, "rawtx", rawtx, sizeof rawtx))
    return 1;
  printf("  signed transaction: %s\n", rawtx);

  rc = wallet_member("pri", k->pri, 32, wallet, sizeof wallet) ||
       btc_txinfo(script, address, wallet, txinfo, sizeof txinfo) || same_as_gentx("btc", "test", txinfo, rawtx);
  wipe(wallet, sizeof wallet);
  wipe(txinfo, sizeof txinfo);
  return rc;
}

/* The Ethereum description, a legacy transaction: nonce 0, gas price 20
 * gwei, 21000 gas, 0.01 ether ("value" is "0x" hex wei), signed for chain
 * id 1 (EIP-155: the signature holds only on Ethereum's main network). */
static int eth_txinfo(const char* wallet, char* out, size_t cap) {
  return format(out, cap,
                "{\"chainid\":\"1\",\"nonce\":\"0\",\"gasprice\":\"20000000000\",\"gaslimit\":\"21000\","
                "\"to\":\"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf\",\"value\":\"0x2386f26fc10000\",\"wallet\":%s}",
                wallet);
}

/* Ethereum, the key of m/44'/60'/0'/0/0. */
static int ethereum(const char* addonDir, const struct key* k) {
  char pub[70], wallet[80], txinfo[TEXT_CAP], request[TEXT_CAP], unsignedTx[TEXT_CAP], hash[70], form[150],
      rawtx[TEXT_CAP];
  printf("ethereum, chain id 1, key m/44'/60'/0'/0/0\n");
  if (add_module("eth", addonDir) || to_hex(k->pub, 33, pub, sizeof pub)) return 1;
  printf("  public key: %s\n", pub);

  /* 1. The wallet asks what to sign: one hash, Keccak-256 of the
   * transaction and the chain id. */
  char* reply;
  if (wallet_member("pub", k->pub, 33, wallet, sizeof wallet) || eth_txinfo(wallet, txinfo, sizeof txinfo) ||
      tx_request("GenUnsignedTx", "eth", NULL, txinfo, request, sizeof request) || run(request, &reply))
    return 1;
  int rc = member(reply, "unsignedtxinfo", unsignedTx, sizeof unsignedTx) == NULL ||
           member(reply, "signaturehash", hash, sizeof hash) == NULL;
  FreeMem(reply);
  if (rc != 0) return 1;
  printf("  signature hash: %s\n", hash);

  /* 2. The outside signer signs it. */
  uint32_t recid;
  if (eth_signature(k, hash, form, sizeof form, &recid)) return 1;
  printf("  signature: %s\n  recovery id: %u\n", form, recid);

  /* 3. The wallet puts the signature in. */
  if (format(txinfo, sizeof txinfo,
             "{\"unsignedtxinfo\":\"%s\",\"signinfos\":[{\"pubkey\":\"%s\",\"signaturehash\":\"%s\","
             "\"signature\":\"%s\",\"recovery\":\"%u\"}]}",
             unsignedTx, pub, hash, form, recid) ||
      tx_request("GenSignedTx", "eth", NULL, txinfo, request, sizeof request) ||
      run_for(request, "rawtx", rawtx, sizeof rawtx))
    return 1;
  printf("  signed transaction: %s\n", rawtx);

  rc = wallet_member("pri", k->pri, 32, wallet, sizeof wallet) || eth_txinfo(wallet, txinfo, sizeof txinfo) ||
       same_as_gentx("eth", NULL, txinfo, rawtx);
  wipe(wallet, sizeof wallet);
  wipe(txinfo, sizeof txinfo);
  return rc;
}

int main(int argc, char** argv) {
  static const char kMnemonic[] =
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
  const char* addonDir = argc > 1 ? argv[1] : getenv("TOLVARIS_ADDON_DIR");
  if (addonDir == NULL) {
    fprintf(stderr, "usage: outside_signer ADDONDIR (or set TOLVARIS_ADDON_DIR)\n");
    return 2;
  }
  /* The folder goes into a JSON text as it is: a quote or a backslash in it
   * would need escaping, which this example does not do. */
  if (strpbrk(addonDir, "\"\\") != NULL) {
    fprintf(stderr, "outside_signer: the folder's name holds a quote or a backslash\n");
    return 2;
  }

  /* The signer's keys, from the mnemonic's seed (no passphrase). A hardware
   * wallet derives them on the device and tells the wallet the public keys
   * only. */
  unsigned char seed[64], chain[32];
  struct key btc, eth;
  int seedLen = sizeof seed, priLen = 32, pubLen = 33, chainLen = 32;
  int rc = check(BCMConvMnemonicToSeed(kMnemonic, "", seed, &seedLen), "BCMConvMnemonicToSeed") ||
           check(BCMGenPathLeafNode(TOLVARIS_CURVE_SECP256K1, seed, 64, 84, 1, 0, 0, 0, btc.pri, &priLen, btc.pub,
                                    &pubLen, chain, &chainLen),
                 "BCMGenPathLeafNode") ||
           check(BCMGenPathLeafNode(TOLVARIS_CURVE_SECP256K1, seed, 64, 44, 60, 0, 0, 0, eth.pri, &priLen, eth.pub,
                                    &pubLen, chain, &chainLen),
                 "BCMGenPathLeafNode");
  wipe(seed, sizeof seed);
  wipe(chain, sizeof chain);
  if (rc == 0) rc = bitcoin(addonDir, &btc) || ethereum(addonDir, &eth);
  wipe(&btc, sizeof btc);
  wipe(&eth, sizeof eth);
  return rc != 0;
}
