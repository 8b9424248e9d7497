// Natives kept for older callers of the multisignature helpers: they check and
// copy their arguments and return a fixed result. The first argument is not
// read.
#include <com_morvane_keystrand_JniWrapper.h>

#include "jni/jni_frame.h"

namespace {

constexpr int kInputCount = 1023;
constexpr int kInputSigInfo = 1024;
constexpr int kAddSigData = 1025;
constexpr int kToRawTx = 1026;
constexpr int kTxId = 1030;
constexpr int kMerge = 1031;
constexpr int kRedeems = 1032;

// Length of the int array GetVorlekTxInputSigInfo returns; a new Java int array starts as zeros,
// and nothing here writes to it.
constexpr jsize kSigInfoFields = 4;

// An empty byte[] once every array is there and copied.
jbyteArray EmptyAfter(JNIEnv* env, int code, jbyteArray first, const char* secondNullMessage = nullptr,
                      jbyteArray second = nullptr, jstring text = nullptr, bool hasText = false) {
  // The checks run in order: `first` is copied, then `second` only when a null message is given
  // for it, then `text` is null-checked only when hasText is set. The first failure returns null,
  // and the copies are never read.
  return RunNative<jbyteArray>(env, code, [&](JniFrame& f) -> jbyteArray {
    SecureBytes a, b;
    if (!f.Bytes(first, a)) return nullptr;
    if (secondNullMessage != nullptr && !f.Bytes(second, b, secondNullMessage)) return nullptr;
    if (hasText && !f.NotNull(text)) return nullptr;
    return f.NewBytes(nullptr, 0);
  });
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_morvane_keystrand_JniWrapper_GetVorlekTxInputCount(JNIEnv* env, jclass, jint,
                                                                                   jbyteArray tx) {
  return RunNative<jint>(env, kInputCount, [&](JniFrame& f) -> jint {
    SecureBytes a;
    // The result is 0 whether or not the copy succeeds.
    f.Bytes(tx, a);
    return 0;
  });
}

JNIEXPORT jintArray JNICALL Java_com_morvane_keystrand_JniWrapper_GetVorlekTxInputSigInfo(JNIEnv* env, jclass, jint,
                                                                                          jbyteArray tx,
                                                                                          jbyteArray input) {
  return RunNative<jintArray>(env, kInputSigInfo, [&](JniFrame& f) -> jintArray {
    // Made before the checks: the caller gets it even when one fails.
    const jintArray info = env->NewIntArray(kSigInfoFields);
    if (info == nullptr || !f.JavaOk()) return nullptr;
    SecureBytes a, b;
    // input is copied only when tx was copied, with kBytesIn as its null message; either way the
    // zeroed array is returned.
    if (f.Bytes(tx, a)) f.Bytes(input, b, kBytesIn);
    return info;
  });
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_keystrand_JniWrapper_GenAddSigData(JNIEnv* env, jclass, jint,
                                                                                 jbyteArray tx, jbyteArray signature) {
  // The only stub that copies a second array, with kBytesIn as the message for a null signature.
  return EmptyAfter(env, kAddSigData, tx, kBytesIn, signature);
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_keystrand_JniWrapper_ConvVorlekTxToRawTx(JNIEnv* env, jclass, jint,
                                                                                       jbyteArray tx) {
  // Only tx is copied; this stub and GetTxID differ only in their code.
  return EmptyAfter(env, kToRawTx, tx);
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_keystrand_JniWrapper_GetTxID(JNIEnv* env, jclass, jint, jbyteArray tx) {
  return EmptyAfter(env, kTxId, tx);
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_keystrand_JniWrapper_GenRedeems(JNIEnv* env, jclass, jint, jstring info) {
  return RunNative<jbyteArray>(env, kRedeems, [&](JniFrame& f) -> jbyteArray {
    // info is null-checked, but its contents are never converted or read.
    if (!f.NotNull(info)) return nullptr;
    return f.NewBytes(nullptr, 0);
  });
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_keystrand_JniWrapper_MergeVorlekTx(JNIEnv* env, jclass, jint,
                                                                                 jbyteArray tx, jstring other) {
  // other is only null-checked; with no second message, no second array is read.
  return EmptyAfter(env, kMerge, tx, nullptr, nullptr, other, true);
}

}  // extern "C"
