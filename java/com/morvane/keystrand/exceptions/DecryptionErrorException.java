package com.morvane.keystrand.exceptions;

/**
 * A decoding or decryption failed: Base58Check and Base64 decoding, AES
 * decryption (a GCM tag that does not match included). The message reads
 * "\nOstrel Exception => " followed by what failed, a line break and the
 * library's error trail of the call.
 */
public class DecryptionErrorException extends Exception {
    private static final long serialVersionUID = 1L;

    /**
     * Made by the native side when a call fails.
     *
     * @param message what failed and the error trail
     */
    public DecryptionErrorException(String message) {
        super(message);
    }
}
