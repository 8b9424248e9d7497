package com.morvane.keystrand.key;

/**
 * One node of a hierarchical deterministic key tree: private key (32 bytes,
 * or null for a node that holds only its public half), compressed public key
 * (33 bytes) and chain code (32 bytes). The native side reads the three
 * fields by name and builds new nodes through the three-array constructor.
 */
public class HDKeyPair {
    private byte[] privateKey;
    private byte[] publicKey;
    private byte[] chainCode;

    /**
     * A node of the three parts, kept as given (not copied, not checked).
     *
     * @param privateKey the private key, 32 bytes, or null for a node that
     *     holds only its public half
     * @param publicKey the compressed public key, 33 bytes
     * @param chainCode the chain code, 32 bytes
     */
    public HDKeyPair(byte[] privateKey, byte[] publicKey, byte[] chainCode) {
        this.privateKey = privateKey;
        this.publicKey = publicKey;
        this.chainCode = chainCode;
    }

    /**
     * The private key.
     *
     * @return the private key (32 bytes, big-endian), or null for a public
     *     node; the array itself, not a copy
     */
    public byte[] getPrivateKey() {
        return privateKey;
    }

    /**
     * The public key.
     *
     * @return the compressed public key (33 bytes: 02 or 03, then X); the
     *     array itself, not a copy
     */
    public byte[] getPublicKey() {
        return publicKey;
    }

    /**
     * The chain code.
     *
     * @return the chain code (32 bytes); the array itself, not a copy
     */
    public byte[] getChainCode() {
        return chainCode;
    }
}
