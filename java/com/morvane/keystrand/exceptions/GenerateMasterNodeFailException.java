package com.morvane.keystrand.exceptions;

/**
 * {@link com.morvane.keystrand.JniWrapper#GenMasterNode} could not make the
 * master node. The message reads "\nOstrel Exception => " followed by what
 * failed, a line break and the library's error trail of the call.
 */
public class GenerateMasterNodeFailException extends Exception {
    private static final long serialVersionUID = 1L;

    /**
     * Made by the native side when a call fails.
     *
     * @param message what failed and the error trail
     */
    public GenerateMasterNodeFailException(String message) {
        super(message);
    }
}
