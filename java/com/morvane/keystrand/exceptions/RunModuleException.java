package com.morvane.keystrand.exceptions;

/**
 * {@link com.morvane.keystrand.JniWrapper#RunModule} was given a null
 * request, or the request did not parse or its action failed; the message
 * holds the reply envelope. The message reads "\nOstrel Exception => "
 * followed by what failed, a line break and the library's error trail of the
 * call.
 */
public class RunModuleException extends Exception {
    private static final long serialVersionUID = 1L;

    /**
     * Made by the native side when a call fails.
     *
     * @param message what failed and the error trail
     */
    public RunModuleException(String message) {
        super(message);
    }
}
