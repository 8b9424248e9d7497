package com.morvane.keystrand.exceptions;

/**
 * A key could not be derived: a leaf node, a child node or a public key. The
 * message reads "\nOstrel Exception => " followed by what failed, a line
 * break and the library's error trail of the call.
 */
public class KeyDerivationFailException extends Exception {
    private static final long serialVersionUID = 1L;

    /**
     * Made by the native side when a call fails.
     *
     * @param message what failed and the error trail
     */
    public KeyDerivationFailException(String message) {
        super(message);
    }
}
