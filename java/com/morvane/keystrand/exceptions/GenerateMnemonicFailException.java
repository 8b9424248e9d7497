package com.morvane.keystrand.exceptions;

/**
 * A mnemonic could not be made: from entropy of a length the library does
 * not take, or a share mnemonic split or recovery that failed. The message
 * reads "\nOstrel Exception => " followed by what failed, a line break and
 * the library's error trail of the call.
 */
public class GenerateMnemonicFailException extends Exception {
    private static final long serialVersionUID = 1L;

    /**
     * Made by the native side when a call fails.
     *
     * @param message what failed and the error trail
     */
    public GenerateMnemonicFailException(String message) {
        super(message);
    }
}
