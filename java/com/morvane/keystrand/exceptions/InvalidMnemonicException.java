package com.morvane.keystrand.exceptions;

/**
 * A mnemonic, or one word of it, is not valid. The message reads "\nOstrel
 * Exception => " followed by what failed, a line break and the library's
 * error trail of the call.
 */
public class InvalidMnemonicException extends Exception {
    private static final long serialVersionUID = 1L;

    /**
     * Made by the native side when a call fails.
     *
     * @param message what failed and the error trail
     */
    public InvalidMnemonicException(String message) {
        super(message);
    }
}
