package com.morvane.keystrand.exceptions;

/**
 * A null argument to one of the multisignature helpers kept for older
 * callers. The message reads "\nOstrel Exception => " followed by what
 * failed, a line break and the library's error trail of the call.
 */
public class MultisigErrorException extends Exception {
    private static final long serialVersionUID = 1L;

    /**
     * Made by the native side when a call fails.
     *
     * @param message what failed and the error trail
     */
    public MultisigErrorException(String message) {
        super(message);
    }
}
