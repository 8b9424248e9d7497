import com.morvane.keystrand.JniWrapper;
import com.morvane.keystrand.exceptions.InvalidMnemonicException;
import com.morvane.keystrand.key.HDKeyPair;
import java.util.Arrays;
import java.util.HexFormat;

/**
 * Mnemonics and keys from Java: a new mnemonic, the key of a known one, and
 * what an invalid mnemonic throws.
 *
 * <pre>
 *   javac -cp PREFIX/share/java/tolvaris-java.jar Wallet.java
 *   java -cp PREFIX/share/java/tolvaris-java.jar:. -Djava.library.path=PREFIX/lib Wallet
 * </pre>
 *
 * It prints public keys only; a wallet never prints its mnemonic, seed or
 * private keys, and overwrites the arrays that held them when done.
 */
public final class Wallet {
    private Wallet() {
    }

    public static void main(String[] args) throws Exception {
        // The manifest of the jar names its version.
        System.out.println("tolvaris-java " + JniWrapper.class.getPackage().getImplementationVersion());

        // A new mnemonic. GenEntropy counts bits: 128 bits are the 16 bytes
        // of a 12-word mnemonic (the C API counts bytes).
        byte[] entropy = JniWrapper.GenEntropy(128);
        String fresh = JniWrapper.GenMnemonic(entropy);
        Arrays.fill(entropy, (byte) 0);
        System.out.println("new mnemonic: " + fresh.split(" ").length + " words, valid: "
                + JniWrapper.CheckMnemonicValid(fresh));

        // A known mnemonic (BIP39's test vector) with the passphrase "TREZOR",
        // and the key m/44'/60'/0'/0/0 of its seed: coin type 60 (Ethereum),
        // index 0. GenLeafNode hardens the coin type itself.
        String mnemonic = "legal winner thank year wave sausage worth useful legal winner thank yellow";
        JniWrapper.CheckMnemonicValid(mnemonic);
        byte[] seed = JniWrapper.ConvertMnemonicToSeed(mnemonic, "TREZOR");
        HDKeyPair key = JniWrapper.GenLeafNode(60, seed, 0);
        System.out.println("m/44'/60'/0'/0/0 public key: " + HexFormat.of().formatHex(key.getPublicKey()));

        // The same key the way a watch-only wallet gets it: the account node
        // m/44'/60'/0' (hardened indexes are negative ints: 0x80000000 | i),
        // then, from its public half alone, the normal children 0 and 0.
        HDKeyPair node = JniWrapper.GenMasterNode(seed);
        for (int index : new int[] {0x80000000 | 44, 0x80000000 | 60, 0x80000000}) {
            HDKeyPair next = JniWrapper.GenCKD(node, index);
            Arrays.fill(node.getPrivateKey(), (byte) 0);
            node = next;
        }
        HDKeyPair account = new HDKeyPair(null, node.getPublicKey(), node.getChainCode());
        Arrays.fill(node.getPrivateKey(), (byte) 0);
        HDKeyPair watched = JniWrapper.GenCKD(JniWrapper.GenCKD(account, 0), 0);
        System.out.println("the same from the account's public key: "
                + Arrays.equals(watched.getPublicKey(), key.getPublicKey()));
        Arrays.fill(seed, (byte) 0);
        Arrays.fill(key.getPrivateKey(), (byte) 0);

        // One word changed: the checksum fails and CheckMnemonicValid throws
        // (it never returns false). The message holds the library's account.
        String typo = "legal winner thank year wave sausage worth useful legal winner thank thank";
        try {
            JniWrapper.CheckMnemonicValid(typo);
            System.out.println("accepted: " + typo);
        } catch (InvalidMnemonicException e) {
            System.out.println(e.getClass().getSimpleName() + ":" + e.getMessage().replace("\n", "\n  "));
        }
    }
}
