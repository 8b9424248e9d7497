package com.morvane.keystrand;

import com.morvane.keystrand.exceptions.ConvertMnemonicToSeedFailException;
import com.morvane.keystrand.exceptions.DecryptionErrorException;
import com.morvane.keystrand.exceptions.EncryptionErrorException;
import com.morvane.keystrand.exceptions.GenerateAddressFailException;
import com.morvane.keystrand.exceptions.GenerateEntropyFailException;
import com.morvane.keystrand.exceptions.GenerateMasterNodeFailException;
import com.morvane.keystrand.exceptions.GenerateMnemonicFailException;
import com.morvane.keystrand.exceptions.GenerateTransactionFailException;
import com.morvane.keystrand.exceptions.InvalidMnemonicException;
import com.morvane.keystrand.exceptions.KeyDerivationFailException;
import com.morvane.keystrand.exceptions.MessageDigestFailException;
import com.morvane.keystrand.exceptions.MultisigErrorException;
import com.morvane.keystrand.exceptions.RunModuleException;
import com.morvane.keystrand.key.HDKeyPair;
import com.morvane.keystrand.transaction.RawTransaction;

/**
 * The native entry points of libtolvaris: mnemonics, seeds, HD keys, codecs,
 * AES, digests, the Bitcoin address and transaction drivers and the JSON
 * command interface. Every elliptic-curve call works on secp256k1.
 *
 * <p>The class loads the native library {@code tolvaris} when it is first
 * used: start the JVM with {@code -Djava.library.path=<folder of
 * libtolvaris.so>} (an installed package: {@code <prefix>/lib}).
 *
 * <p>Units: byte arrays are raw bytes; {@link #GenEntropy(int)} counts
 * <em>bits</em>, where the C API and the JSON interface count bytes. Indexes
 * of HD children are unsigned 32-bit numbers carried in an {@code int}: a
 * hardened index (2^31 and above) is a negative {@code int}, for instance
 * {@code 0x80000000 | 44} for 44'.
 *
 * <p>Failures: each method throws the exception named in its
 * {@code throws} clause ({@link java.lang.Error} where none is named, and
 * where a method says so). The message reads
 * {@code "\nOstrel Exception => " + what failed + "\n" + trail}, where the
 * trail is the library's error trail of that call,
 * {@code "[export][locations][messages]"}: an empty one ({@code "[][][]"})
 * when the binding refused the call before the library did any work (a null
 * argument, a name it does not know). A null argument is refused by the
 * method's own exception, before any work. Strings cross as standard UTF-8;
 * one holding U+0000 or an unpaired surrogate is refused as a null one
 * is.
 *
 * <p>The methods keep no state between calls and may be called from several
 * threads; each thread's failure is described by its own trail.
 */
public final class JniWrapper {
    static {
        System.loadLibrary("tolvaris");
    }

    private JniWrapper() {
    }

    /**
     * The Bitcoin address of an address description, made by the
     * Bitcoin-family add-on ({@code quenmod-btc.so}, which must lie beside
     * libtolvaris.so or on the system's library path).
     *
     * <p>Members that stand for bytes, the keys under "pubs" among them, are
     * {@code "0x"} followed by hex digits. Any other text stands for its own
     * characters: {@code "02ab..."} without {@code "0x"} is 66 bytes of text,
     * no key, and the add-on refuses it.
     *
     * @param coinCode 0 for Bitcoin's main network, {@code 0x0F000000} for
     *     its test network; no other coin is served
     * @param addrInfo the add-on's "addrinfo" as JSON text, for instance
     *     {@code {"pubs":[{"pub":"0x02..."}],"addr_type":"P2WPKH"}} (a
     *     compressed key: {@code "0x"} and 66 hex digits)
     * @return the address
     * @throws GenerateAddressFailException for another coin code, a null
     *     or malformed description, an add-on that cannot be loaded, or a
     *     request the add-on refuses; for a refusal, the line of what failed
     *     reads {@code "Generating address failed.: " + err_msg + " (err_code "
     *     + err_code + ")"}, with the "err_msg" and "err_code" of the add-on's
     *     reply (line breaks in them written as spaces)
     */
    public static native String GenAddr(int coinCode, String addrInfo) throws GenerateAddressFailException;

    /**
     * Random bytes from the library's generator.
     *
     * @param bits how many random <em>bits</em> (not bytes): a multiple of
     *     8 from 0 to 16384; {@code GenEntropy(128)} gives the 16 bytes of a
     *     12-word mnemonic, {@code GenEntropy(256)} the 32 of a 24-word one
     * @return {@code bits / 8} random bytes
     * @throws GenerateEntropyFailException when {@code bits} is negative,
     *     not a multiple of 8 or above 16384, or the generator fails
     */
    public static native byte[] GenEntropy(int bits) throws GenerateEntropyFailException;

    /**
     * The English BIP39 mnemonic of some entropy.
     *
     * @param entropy the entropy: 16, 20, 24, 28 or 32 bytes for 12, 15, 18,
     *     21 or 24 words (or 64, 80, 96, 112, 128 bytes for 48 to 96 words),
     *     for instance {@code GenEntropy(128)}
     * @return the words, separated by one space
     * @throws GenerateMnemonicFailException for a null array or any other
     *     length
     */
    public static native String GenMnemonic(byte[] entropy) throws GenerateMnemonicFailException;

    /**
     * Checks a mnemonic: every word in the English list, a word count the
     * library takes, the checksum right.
     *
     * @param mnemonic the mnemonic, lower-case words separated by one space
     * @return true; an invalid mnemonic never returns
     * @throws InvalidMnemonicException when the mnemonic is not valid (the
     *     trail says why: the word, the count or the checksum) or is null
     */
    public static native boolean CheckMnemonicValid(String mnemonic) throws InvalidMnemonicException;

    /**
     * Checks one word against the English list.
     *
     * @param word one lower-case word
     * @return true; any other word never returns
     * @throws InvalidMnemonicException when the word is not in the list or
     *     is null
     */
    public static native boolean CheckMnemonicWordValid(String word) throws InvalidMnemonicException;

    /**
     * The 64-byte BIP39 seed of a mnemonic and a passphrase. The mnemonic is
     * taken as given: check it with {@link #CheckMnemonicValid(String)}
     * first.
     *
     * <p>Neither text is normalised: their UTF-8 bytes are used as they are,
     * so seeds already made stay the same. BIP39 asks for both in Unicode
     * NFKD, and other BIP39 wallets normalise before they derive; for their
     * seed from text that is not ASCII, pass
     * {@code java.text.Normalizer.normalize(text, java.text.Normalizer.Form.NFKD)}.
     * A passphrase "caf&eacute;" typed with U+00E9 gives another seed than its
     * NFKD form "cafe" followed by U+0301.
     *
     * @param mnemonic the mnemonic, not empty and not blanks only
     * @param passphrase the passphrase, {@code ""} for none (not null), used
     *     as given (not normalised)
     * @return the seed, 64 bytes
     * @throws ConvertMnemonicToSeedFailException when an argument is null,
     *     or the mnemonic is empty or blanks only (its seed anyone could
     *     compute)
     */
    public static native byte[] ConvertMnemonicToSeed(String mnemonic, String passphrase)
            throws ConvertMnemonicToSeedFailException;

    /**
     * The node m/44'/coinType'/0'/0/index of a seed on secp256k1, the key of
     * a BIP44 receiving address.
     *
     * @param coinType the SLIP-44 coin type, plain (0 for Bitcoin, 60 for
     *     Ethereum): it is hardened here, so a value that already has the top
     *     bit set comes out without it
     * @param seed the 64-byte seed ({@link #ConvertMnemonicToSeed})
     * @param index the address index, used as given (a negative value is a
     *     hardened index)
     * @return the node, with its private key
     * @throws KeyDerivationFailException for a null seed or one that is not
     *     64 bytes
     */
    public static native HDKeyPair GenLeafNode(int coinType, byte[] seed, int index) throws KeyDerivationFailException;

    /**
     * The child of a node. A parent with a private key gives a child with
     * one (hardened or normal index); a parent without one (its private key
     * null) gives the public child, for a normal index only.
     *
     * @param parent the parent node: a public key of 33 bytes, a chain code
     *     of 32 and a private key of 32 or null
     * @param index the child index; a negative value (2^31 and above) is
     *     hardened
     * @return the child node
     * @throws KeyDerivationFailException for a null parent, fields of other
     *     lengths, a public key that is not the private key's (normal
     *     index), or a hardened index without a private key
     */
    public static native HDKeyPair GenCKD(HDKeyPair parent, int index) throws KeyDerivationFailException;

    /**
     * The master node of a seed on secp256k1 (HMAC-SHA512 under "Bitcoin
     * seed").
     *
     * @param seed the seed, 16 bytes or more (BIP39 seeds are 64 bytes)
     * @return the master node
     * @throws GenerateMasterNodeFailException for a null seed or one
     *     shorter than 16 bytes
     */
    public static native HDKeyPair GenMasterNode(byte[] seed) throws GenerateMasterNodeFailException;

    /**
     * A signed Bitcoin raw transaction of a transaction description, made by
     * the Bitcoin-family add-on as {@link #GenAddr(int, String)} makes an
     * address.
     *
     * @param coinCode 0 for Bitcoin's main network, {@code 0x0F000000} for
     *     its test network
     * @param txInfo the add-on's "txinfo" as JSON text; its byte members
     *     (keys, transaction ids, scripts) are {@code "0x"} hex, as in
     *     {@code "prehex":"0x4ce1..."}
     * @return the raw transaction's bytes (kind {@link RawTransaction#RAW}),
     *     or, when the reply held none, the reply envelope as UTF-8 bytes
     *     (kind {@link RawTransaction#TEXT})
     * @throws GenerateTransactionFailException for another coin code, a null
     *     or malformed description, an add-on that cannot be loaded, or a
     *     transaction the add-on refuses; for a refusal, the line of what
     *     failed reads {@code "Raw transaction generating failed.: " + err_msg
     *     + " (err_code " + err_code + ")"}, as for
     *     {@link #GenAddr(int, String)}
     */
    public static native RawTransaction GenRawTransaction(int coinCode, String txInfo)
            throws GenerateTransactionFailException;

    /**
     * The SLIP-44 coin type of a coin code. Never throws.
     *
     * @param coinCode 0 BTC, 1 ETH, 2 BCH, 3 ETC, 4 LTC, 5 XRP, 6 EOS, 7 BSV,
     *     8 BTG, with {@code 0x0F000000} added for the test network
     * @return the coin type with the code's test-network flag (ETH gives
     *     60), or {@code 0xFFFFFFFF} (-1) for any other code
     */
    public static native int GetSlipIndex(int coinCode);

    /**
     * The compressed public key of a private key on secp256k1.
     *
     * @param privateKey the private key, 32 bytes big-endian
     * @return the public key, 33 bytes (02 or 03, then X)
     * @throws KeyDerivationFailException for a null key, another length, or
     *     a key that is 0 modulo the group order
     */
    public static native byte[] GenPubkeyFromPrikey(byte[] privateKey) throws KeyDerivationFailException;

    /**
     * Base58Check text with the Bitcoin alphabet: the payload followed by
     * the first 4 bytes of its double SHA-256.
     *
     * @param data the payload, its version byte included (0x00 and a 20-byte
     *     hash for a P2PKH address)
     * @return the text
     * @throws EncryptionErrorException for a null array
     */
    public static native String GenBase58CheckEncode(byte[] data) throws EncryptionErrorException;

    /**
     * The payload of a Base58Check text (Bitcoin alphabet), its checksum
     * checked and removed.
     *
     * @param text the text
     * @return the payload, its version byte included
     * @throws DecryptionErrorException for a null text, a character outside
     *     the alphabet or a checksum that does not match
     */
    public static native byte[] GenBase58CheckDecode(String text) throws DecryptionErrorException;

    /**
     * Base64 text (standard alphabet, "=" padding, no line breaks).
     *
     * @param data the bytes
     * @return the text
     * @throws EncryptionErrorException for a null array
     */
    public static native String GenBase64Encode(byte[] data) throws EncryptionErrorException;

    /**
     * The bytes of a Base64 text; line breaks and a missing padding are
     * accepted.
     *
     * @param text the text
     * @return the bytes
     * @throws DecryptionErrorException for a null text or one that is not
     *     Base64
     */
    public static native byte[] GenBase64Decode(String text) throws DecryptionErrorException;

    /**
     * AES-128 encryption in ECB or CBC with PKCS#7 padding.
     *
     * @param mode {@code "BC_ECB"} or {@code "BC_CBC"}
     * @param data the plaintext
     * @param key the key, 16 bytes
     * @param iv the IV: 16 bytes in CBC; in ECB not used, but not null
     * @return the ciphertext, {@code 16 * (data.length / 16 + 1)} bytes
     * @throws EncryptionErrorException for a null argument, another mode
     *     name ("Not provided mode."), a key shorter than 16 bytes or a CBC
     *     IV shorter than 16; a key or IV longer than 16 bytes throws
     *     {@link java.lang.Error} instead
     */
    public static native byte[] GenAESEncrypt(String mode, byte[] data, byte[] key, byte[] iv)
            throws EncryptionErrorException;

    /**
     * AES-128 decryption in ECB or CBC with PKCS#7 padding.
     *
     * @param mode {@code "BC_ECB"} or {@code "BC_CBC"}
     * @param data the ciphertext, whole 16-byte blocks
     * @param key the key, 16 bytes
     * @param iv the IV: 16 bytes in CBC; in ECB not used, but not null
     * @return the plaintext, the padding removed
     * @throws DecryptionErrorException for a null argument, another mode
     *     name, a short key or IV, a ciphertext that is not whole blocks or
     *     a padding that is not well formed; a key or IV longer than 16
     *     bytes throws {@link java.lang.Error} instead
     */
    public static native byte[] GenAESDecrypt(String mode, byte[] data, byte[] key, byte[] iv)
            throws DecryptionErrorException;

    /**
     * AES-128-GCM encryption. Every failure, a null argument included,
     * throws {@link java.lang.Error}.
     *
     * @param data the plaintext
     * @param key the key, 16 bytes
     * @param iv the IV, 16 bytes (not the usual 12-byte nonce)
     * @param additionalData data authenticated but not encrypted; an empty
     *     array for none (not null)
     * @param tagLength the tag's length in bytes, 4 to 16
     * @return the ciphertext followed by the tag
     */
    public static native byte[] GenAESEncryptAuth(byte[] data, byte[] key, byte[] iv, byte[] additionalData,
            int tagLength);

    /**
     * AES-128-GCM decryption; nothing is returned unless the tag matches.
     *
     * @param data the ciphertext followed by the tag
     * @param key the key, 16 bytes
     * @param iv the IV, 16 bytes
     * @param additionalData the additional data the encryption took; an
     *     empty array for none (not null)
     * @param tagLength the tag's length in bytes, 4 to 16
     * @return the plaintext
     * @throws DecryptionErrorException for a null argument, a tag that does
     *     not match, or lengths the mode does not take; a key or IV longer
     *     than 16 bytes throws {@link java.lang.Error} instead
     */
    public static native byte[] GenAESDecryptAuth(byte[] data, byte[] key, byte[] iv, byte[] additionalData,
            int tagLength) throws DecryptionErrorException;

    /**
     * The digest of some bytes.
     *
     * @param algorithm {@code "ALGO_SHA256"}, {@code "ALGO_SHA512"},
     *     {@code "ALGO_RIP160"} or {@code "ALGO_SHA3_KECCAK256"} (Keccak-256
     *     as Ethereum uses it, not FIPS 202 SHA3-256)
     * @param data the bytes
     * @return the digest: 32, 64, 20 or 32 bytes
     * @throws MessageDigestFailException for a null argument or another
     *     name ("Not provided algorithm.")
     */
    public static native byte[] GenHashMessage(String algorithm, byte[] data) throws MessageDigestFailException;

    /**
     * Splits a master mnemonic into share mnemonics, any {@code needed} of
     * which recover it. The shares differ from call to call.
     *
     * @param mnemonic a valid master mnemonic of 12 to 24 words
     * @param total the number of shares, at most 10
     * @param needed how many shares recover the master, 2 to {@code total}
     * @return {@code total} share mnemonics
     * @throws GenerateMnemonicFailException for a null or invalid mnemonic,
     *     or counts outside those ranges
     */
    public static native String[] ConvMasterMnemonicToSSSMnemonic(String mnemonic, int total, int needed)
            throws GenerateMnemonicFailException;

    /**
     * Recovers the master mnemonic from share mnemonics of one split.
     *
     * @param shares exactly as many shares as the split needs, in any order
     * @param unused not read
     * @return the master mnemonic
     * @throws GenerateMnemonicFailException for a null array or element, a
     *     share that is not well formed, or another number of shares
     */
    public static native String ConvSSSMnemonicToMasterMnemonic(String[] shares, int unused)
            throws GenerateMnemonicFailException;

    /**
     * Runs one request of the JSON command interface, as the C function
     * RunModule does. The <a href="../../../../reference.md">reference</a>
     * lists the actions: installed, {@code reference.md} beside this
     * Javadoc, in {@code <prefix>/share/doc/tolvaris/}. A request whose
     * action fails throws: a "fail" envelope is never returned.
     *
     * @param request the request,
     *     {@code {"action":...,"addon":...,"args":{...}}}
     * @return the envelope of a successful action,
     *     {@code {"action":...,"result":"success","return":{...}}}; it
     *     echoes the arguments, private keys included
     * @throws RunModuleException for a null request, or when the request
     *     does not parse or its action fails; the message holds "runmodule
     *     error return" and the envelope, which says why
     */
    public static native String RunModule(String request) throws RunModuleException;

    /**
     * Kept for older callers: checks its argument and returns 0.
     *
     * @param unused not read
     * @param tx not read, but not null
     * @return 0
     * @throws MultisigErrorException for a null {@code tx}
     */
    public static native int GetVorlekTxInputCount(int unused, byte[] tx) throws MultisigErrorException;

    /**
     * Kept for older callers: checks its arguments and returns four zeros.
     *
     * @param unused not read
     * @param tx not read, but not null
     * @param input not read, but not null
     * @return an array of four zeros
     * @throws MultisigErrorException for a null {@code tx} or {@code input}
     */
    public static native int[] GetVorlekTxInputSigInfo(int unused, byte[] tx, byte[] input)
            throws MultisigErrorException;

    /**
     * Kept for older callers: checks its arguments and returns an empty
     * array.
     *
     * @param unused not read
     * @param tx not read, but not null
     * @param signature not read, but not null
     * @return an empty array
     * @throws MultisigErrorException for a null {@code tx} or
     *     {@code signature}
     */
    public static native byte[] GenAddSigData(int unused, byte[] tx, byte[] signature) throws MultisigErrorException;

    /**
     * Kept for older callers: checks its argument and returns an empty
     * array.
     *
     * @param unused not read
     * @param tx not read, but not null
     * @return an empty array
     * @throws MultisigErrorException for a null {@code tx}
     */
    public static native byte[] ConvVorlekTxToRawTx(int unused, byte[] tx) throws MultisigErrorException;

    /**
     * Kept for older callers: checks its argument and returns an empty
     * array. A null {@code tx} throws {@link java.lang.Error}.
     *
     * @param unused not read
     * @param tx not read, but not null
     * @return an empty array
     */
    public static native byte[] GetTxID(int unused, byte[] tx);

    /**
     * Kept for older callers: checks its argument and returns an empty
     * array.
     *
     * @param unused not read
     * @param info not read, but not null
     * @return an empty array
     * @throws MultisigErrorException for a null {@code info}
     */
    public static native byte[] GenRedeems(int unused, String info) throws MultisigErrorException;

    /**
     * Kept for older callers: checks its arguments and returns an empty
     * array.
     *
     * @param unused not read
     * @param tx not read, but not null
     * @param other not read, but not null
     * @return an empty array
     * @throws MultisigErrorException for a null {@code tx} or {@code other}
     */
    public static native byte[] MergeVorlekTx(int unused, byte[] tx, String other) throws MultisigErrorException;
}
