package com.morvane.keystrand.exceptions;

/**
 * An encoding or encryption failed: Base58Check and Base64 encoding, AES
 * encryption in ECB or CBC. The message reads "\nOstrel Exception => "
 * followed by what failed, a line break and the library's error trail of the
 * call.
 */
public class EncryptionErrorException extends Exception {
    private static final long serialVersionUID = 1L;

    /**
     * Made by the native side when a call fails.
     *
     * @param message what failed and the error trail
     */
    public EncryptionErrorException(String message) {
        super(message);
    }
}
