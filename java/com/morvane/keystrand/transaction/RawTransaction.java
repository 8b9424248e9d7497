package com.morvane.keystrand.transaction;

/**
 * What a transaction request produced: the raw transaction's bytes (kind
 * RAW), or, when the reply held no raw transaction, the reply text itself as
 * UTF-8 bytes (kind TEXT).
 */
public class RawTransaction {
    /** The bytes are the raw transaction. */
    public static final int RAW = 0;
    /** The bytes are the reply envelope, UTF-8 text. */
    public static final int TEXT = 1;

    private final byte[] bytes;
    private final int kind;

    /**
     * A result of the two parts, kept as given.
     *
     * @param bytes the raw transaction or the reply text
     * @param kind {@link #RAW} or {@link #TEXT}
     */
    public RawTransaction(byte[] bytes, int kind) {
        this.bytes = bytes;
        this.kind = kind;
    }

    /**
     * The result's bytes.
     *
     * @return the raw transaction's bytes, or the reply text as UTF-8; the
     *     array itself, not a copy
     */
    public byte[] getBytes() {
        return bytes;
    }

    /**
     * What the bytes are.
     *
     * @return {@link #RAW} or {@link #TEXT}
     */
    public int getKind() {
        return kind;
    }
}
