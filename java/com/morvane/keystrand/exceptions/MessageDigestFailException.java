package com.morvane.keystrand.exceptions;

/**
 * {@link com.morvane.keystrand.JniWrapper#GenHashMessage} refused the
 * algorithm name or an argument. The message reads "\nOstrel Exception => "
 * followed by what failed, a line break and the library's error trail of the
 * call.
 */
public class MessageDigestFailException extends Exception {
    private static final long serialVersionUID = 1L;

    /**
     * Made by the native side when a call fails.
     *
     * @param message what failed and the error trail
     */
    public MessageDigestFailException(String message) {
        super(message);
    }
}
