// Natives of AES: ECB and CBC with PKCS#7 padding, and GCM.
#include <com_morvane_keystrand_JniWrapper.h>

#include <string_view>

#include "jni/jni_frame.h"
#include "tolvaris/bcm_aes.h"

namespace {

// Each code is handed to RunNative and picks the Java exception class of a failure. Both decrypt
// natives share kDecrypt, while GCM encryption has a code of its own.
constexpr int kEncrypt = 1019;
constexpr int kDecrypt = 1020;
constexpr int kEncryptAuth = 1033;  // java.lang.Error, as older callers expect
// This is passed to Fail in place of the native's code, so an overlong key or IV raises the class
// of code 0, whichever AES native was called.
constexpr int kOverlongKey = 0;

// Key and IV are bounded separately, in bytes. A 17-byte key or a 17-byte IV fails before the
// library is called, while shorter ones, empty ones included, are left to the library.
constexpr size_t kMaxKeyOrIv = 16;
// Names this file, never a build path.
constexpr char kOverlongMessage[] = "jni_aes.cpp: key and IV may hold at most 16 bytes.";

// The mode names Java passes, and the library's mode ids.
struct ModeName {
  std::string_view name;
  uint32_t mode;
};
// Names are matched by exact, case-sensitive comparison. Any other name, a GCM name included,
// fails with "Not provided mode." before the library runs.
constexpr ModeName kModes[] = {{"BC_ECB", 1}, {"BC_CBC", 2}};

using AesFn = int (*)(const unsigned char*, uint32_t, const unsigned char*, uint32_t, const unsigned char*, int,
                      uint32_t, uint32_t, unsigned char*, int*);
using AesAuthFn = int (*)(const unsigned char*, uint32_t, const unsigned char*, uint32_t, const unsigned char*, int,
                          uint32_t, const unsigned char*, uint32_t, int, unsigned char*, int*);

// Key and IV longer than 16 bytes stop the call with java.lang.Error.
bool KeyAndIvFit(JniFrame& f, const SecureBytes& key, const SecureBytes& iv) {
  // Fail records the message and returns false, so the expression is true only when both lengths
  // fit.
  return (key.size() <= kMaxKeyOrIv && iv.size() <= kMaxKeyOrIv) || f.Fail(kOverlongKey, kOverlongMessage);
}

// This is shared by encrypt and decrypt: `fn` is the library entry and `code` picks the exception
// class, so the two natives differ only in these and the failure text.
jbyteArray Aes(JNIEnv* env, int code, AesFn fn, const char* failMessage, jstring mode, jbyteArray data, jbyteArray key,
               jbyteArray iv) {
  return RunNative<jbyteArray>(env, code, [&](JniFrame& f) -> jbyteArray {
    // Every reference is checked for null before any conversion, so a null argument fails with
    // kParameterIsNull and no string or array is read.
    if (!f.NotNull(mode) || !f.NotNull(data) || !f.NotNull(key) || !f.NotNull(iv)) return nullptr;
    SecureText modeName;
    SecureBytes in, k, v, out;
    // Short-circuit order stops at the first conversion that fails, and its message is the one
    // thrown, because the frame keeps the first failure.
    if (!f.Text(mode, modeName) || !f.Bytes(data, in) || !f.Bytes(key, k) || !f.Bytes(iv, v)) return nullptr;
    if (!KeyAndIvFit(f, k, v)) return nullptr;
    const ModeName* found = nullptr;
    // Names in kModes are distinct, so at most one entry matches.
    for (const ModeName& m : kModes)
      if (m.name == std::string_view(modeName)) found = &m;
    if (found == nullptr) {
      f.Fail("Not provided mode.");
      return nullptr;
    }
    // Sized calls the lambda twice with the same inputs. The first call passes a null output to
    // learn the length, and the second writes into a zeroed buffer of that length plus one.
    if (!f.Sized<int>(out, failMessage, [&](unsigned char* o, int* len) {
          // The IV length goes as int and the others as uint32_t, as AesFn declares. Padding is
          // always PKCS#7, whatever the mode.
          return fn(InPtr(in), static_cast<uint32_t>(in.size()), InPtr(k), static_cast<uint32_t>(k.size()), InPtr(v),
                    static_cast<int>(v.size()), found->mode, TOLVARIS_PAD_PKCS7, o, len);
        }))
      return nullptr;
    return f.NewBytes(out);
  });
}

// There is no mode argument: every call uses TOLVARIS_AES_GCM, and tagLength reaches the library
// unchecked.
jbyteArray AesAuth(JNIEnv* env, int code, AesAuthFn fn, const char* failMessage, jbyteArray data, jbyteArray key,
                   jbyteArray iv, jbyteArray aad, jint tagLength) {
  return RunNative<jbyteArray>(env, code, [&](JniFrame& f) -> jbyteArray {
    if (!f.NotNull(data) || !f.NotNull(key) || !f.NotNull(iv) || !f.NotNull(aad)) return nullptr;
    SecureBytes in, k, v, a, out;
    // The AAD must be a non-null array but may be empty. InPtr then passes a one-byte dummy
    // pointer with length 0.
    if (!f.Bytes(data, in) || !f.Bytes(key, k) || !f.Bytes(iv, v) || !f.Bytes(aad, a)) return nullptr;
    if (!KeyAndIvFit(f, k, v)) return nullptr;
    if (!f.Sized<int>(out, failMessage, [&](unsigned char* o, int* len) {
          return fn(InPtr(in), static_cast<uint32_t>(in.size()), InPtr(k), static_cast<uint32_t>(k.size()), InPtr(v),
                    static_cast<int>(v.size()), TOLVARIS_AES_GCM, InPtr(a), static_cast<uint32_t>(a.size()), tagLength,
                    o, len);
        }))
      return nullptr;
    return f.NewBytes(out);
  });
}

}  // namespace

extern "C" {

JNIEXPORT jbyteArray JNICALL Java_com_morvane_keystrand_JniWrapper_GenAESEncrypt(JNIEnv* env, jclass, jstring mode,
                                                                                 jbyteArray data, jbyteArray key,
                                                                                 jbyteArray iv) {
  return Aes(env, kEncrypt, BCMGenAESEncrypt, "AES encryption failed.", mode, data, key, iv);
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_keystrand_JniWrapper_GenAESDecrypt(JNIEnv* env, jclass, jstring mode,
                                                                                 jbyteArray data, jbyteArray key,
                                                                                 jbyteArray iv) {
  return Aes(env, kDecrypt, BCMGenAESDecrypt, "AES decryption failed.", mode, data, key, iv);
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_keystrand_JniWrapper_GenAESEncryptAuth(JNIEnv* env, jclass,
                                                                                     jbyteArray data, jbyteArray key,
                                                                                     jbyteArray iv, jbyteArray aad,
                                                                                     jint tagLength) {
  // GCM encryption failures use kEncryptAuth, while GCM decryption below shares kDecrypt with ECB
  // and CBC decryption.
  return AesAuth(env, kEncryptAuth, BCMGenAESEncryptAuth, "AES encryption failed.", data, key, iv, aad, tagLength);
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_keystrand_JniWrapper_GenAESDecryptAuth(JNIEnv* env, jclass,
                                                                                     jbyteArray data, jbyteArray key,
                                                                                     jbyteArray iv, jbyteArray aad,
                                                                                     jint tagLength) {
  return AesAuth(env, kDecrypt, BCMGenAESDecryptAuth, "AES decryption failed.", data, key, iv, aad, tagLength);
}

}  // extern "C"
