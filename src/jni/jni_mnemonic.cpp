// Natives of entropy, BIP39 mnemonics and Shamir share mnemonics.
#include <com_morvane_keystrand_JniWrapper.h>

#include <algorithm>
#include <string_view>

#include "crypto/random.h"
#include "jni/jni_frame.h"
#include "jni/jni_local_ref.h"
#include "tolvaris/bcm_kdf.h"
#include "tolvaris/bcm_mnemonic.h"

namespace {

// Each native passes its own code to RunNative; the two validity checks share kInvalidMnemonic.
constexpr int kGenerateMnemonic = 1001;
constexpr int kMnemonicToSeed = 1002;
constexpr int kGenerateEntropy = 1021;
constexpr int kInvalidMnemonic = 1022;
constexpr int kMasterToShares = 1028;
constexpr int kSharesToMaster = 1029;

constexpr char kStringClass[] = "java/lang/String";
// Shares travel as one text joined by this byte: SharesToArray splits the library's output on it,
// and ConvSSSMnemonicToMasterMnemonic joins the Java array with it before calling the library.
constexpr char kShareSeparator = ';';

// The share texts of the library's output, stored in order into a String[]
// of `total` elements that start as empty strings. The library has accepted
// `total` by then; a share beyond the array's end is never stored.
jobjectArray SharesToArray(JniFrame& f, const SecureBytes& joined, jsize total) {
  JNIEnv* env = f.env();
  const jclass stringClass = env->FindClass(kStringClass);
  if (stringClass == nullptr || !f.JavaOk()) return nullptr;
  LocalRef classRef(env, stringClass);
  // Every element starts as this empty string, so no element is left null when the output has
  // fewer parts than total.
  const jstring empty = f.NewText("", 0);
  if (empty == nullptr) return nullptr;
  LocalRef emptyRef(env, empty);
  const jobjectArray shares = env->NewObjectArray(total, stringClass, empty);
  if (shares == nullptr || !f.JavaOk()) return nullptr;
  LocalRef sharesRef(env, shares);

  const std::string_view text(reinterpret_cast<const char*>(joined.data()), joined.size());
  size_t start = 0;
  // Splitting walks from separator to separator, and `start <= size` lets a trailing separator
  // yield one last empty share. For "a;b" and total 3: i=0 stores "a" (start 2), i=1 stores "b"
  // (end 3, start 4), then 4 > 3 ends the loop and element 2 keeps the empty string.
  for (jsize i = 0; i < total && start <= text.size(); ++i) {
    size_t end = text.find(kShareSeparator, start);
    if (end == std::string_view::npos) end = text.size();
    const jstring share = f.NewText(text.data() + start, end - start);
    if (share == nullptr) return nullptr;
    LocalRef shareRef(env, share);
    env->SetObjectArrayElement(shares, i, share);
    if (!f.JavaOk()) return nullptr;
    start = end + 1;
  }
  // Only the array's guard is released, so the array survives as the return value.
  return static_cast<jobjectArray>(sharesRef.release());
}

}  // namespace

extern "C" {

JNIEXPORT jbyteArray JNICALL Java_com_morvane_keystrand_JniWrapper_GenEntropy(JNIEnv* env, jclass, jint bits) {
  return RunNative<jbyteArray>(env, kGenerateEntropy, [&](JniFrame& f) -> jbyteArray {
    // Only whole bytes are accepted: bits 256 gives count 32, while 255 or -8 fail before any
    // buffer is made.
    if (bits < 0 || bits % 8 != 0) {
      f.Fail("Invalid length for making entropy.");
      return nullptr;
    }
    // The library refuses a count above one request of the random source
    // before it writes a byte, so no buffer larger than that request is
    // needed: a huge count from Java allocates nothing huge.
    const size_t count = static_cast<size_t>(bits / 8);
    SecureBytes entropy(std::min<size_t>(count, kRngMaxRequestBits / 8) + 1);
    if (!f.Call("GenEntropy failed.", [&] { return BCMGenEntropy(static_cast<uint32_t>(count), entropy.data()); }))
      return nullptr;
    // This is reached only after the library accepted count, so count lies within the buffer; the
    // buffer's one spare byte is never copied out.
    return f.NewBytes(entropy.data(), count);
  });
}

JNIEXPORT jstring JNICALL Java_com_morvane_keystrand_JniWrapper_GenMnemonic(JNIEnv* env, jclass, jbyteArray entropy) {
  return RunNative<jstring>(env, kGenerateMnemonic, [&](JniFrame& f) -> jstring {
    SecureBytes in, mnemonic;
    if (!f.Bytes(entropy, in)) return nullptr;
    // The library writes the mnemonic text and its length through out and len into `mnemonic`,
    // which NewText turns back into a Java string.
    if (!f.Sized<int>(mnemonic, "Mnemonic generating failed.", [&](unsigned char* out, int* len) {
          return BCMGenMnemonic(InPtr(in), static_cast<int>(in.size()), reinterpret_cast<char*>(out), len);
        }))
      return nullptr;
    return f.NewText(mnemonic);
  });
}

JNIEXPORT jboolean JNICALL Java_com_morvane_keystrand_JniWrapper_CheckMnemonicValid(JNIEnv* env, jclass,
                                                                                    jstring mnemonic) {
  return RunNative<jboolean>(env, kInvalidMnemonic, [&](JniFrame& f) -> jboolean {
    SecureText text;
    // An unreadable text and a library refusal both return JNI_FALSE; the message given to Call
    // goes only with the refusal.
    if (!f.Text(mnemonic, text)) return JNI_FALSE;
    if (!f.Call("Mnemonic validate check failed.", [&] { return BCMChkMnemonicValid(InText(text)); })) return JNI_FALSE;
    return JNI_TRUE;
  });
}

JNIEXPORT jboolean JNICALL Java_com_morvane_keystrand_JniWrapper_CheckMnemonicWordValid(JNIEnv* env, jclass,
                                                                                        jstring word) {
  // Same check for a single word, under the same code as CheckMnemonicValid.
  return RunNative<jboolean>(env, kInvalidMnemonic, [&](JniFrame& f) -> jboolean {
    SecureText text;
    if (!f.Text(word, text)) return JNI_FALSE;
    if (!f.Call("Mnemonic word validate check failed.", [&] { return BCMChkMnemonicWordValid(InText(text)); }))
      return JNI_FALSE;
    return JNI_TRUE;
  });
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_keystrand_JniWrapper_ConvertMnemonicToSeed(JNIEnv* env, jclass,
                                                                                         jstring mnemonic,
                                                                                         jstring passphrase) {
  return RunNative<jbyteArray>(env, kMnemonicToSeed, [&](JniFrame& f) -> jbyteArray {
    SecureText words, pass;
    // Both texts are converted before any derivation, so a passphrase that cannot be read stops
    // the call just as a bad mnemonic does.
    if (!f.Text(mnemonic, words) || !f.Text(passphrase, pass)) return nullptr;
    // 64 bytes is the full seed; len carries that capacity in and the written length out, and only
    // len bytes are returned. The wipe guard is bound to this stack copy for every return path.
    unsigned char seed[64] = {0};
    ScopedWipe wipeSeed(seed);
    int len = sizeof seed;
    if (!f.Call("Mnemonic to seed converting failed.",
                [&] { return BCMConvMnemonicToSeed(InText(words), InText(pass), seed, &len); }))
      return nullptr;
    return f.NewBytes(seed, static_cast<size_t>(len));
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_morvane_keystrand_JniWrapper_ConvMasterMnemonicToSSSMnemonic(
    JNIEnv* env, jclass, jstring mnemonic, jint total, jint needed) {
  return RunNative<jobjectArray>(env, kMasterToShares, [&](JniFrame& f) -> jobjectArray {
    SecureText words;
    SecureBytes joined;
    if (!f.Text(mnemonic, words)) return nullptr;
    // total and needed go to the library unchecked; its success is what lets SharesToArray size
    // the array by total.
    if (!f.Sized<int>(joined, "Master mnemonic to shamir secret sharing mnemonic converting failed.",
                      [&](unsigned char* out, int* len) {
                        return BCMConvMasterMnemonicToSSSMnemonic(InText(words), total, needed,
                                                                  reinterpret_cast<char*>(out), len);
                      }))
      return nullptr;
    return SharesToArray(f, joined, total);
  });
}

JNIEXPORT jstring JNICALL Java_com_morvane_keystrand_JniWrapper_ConvSSSMnemonicToMasterMnemonic(JNIEnv* env, jclass,
                                                                                                jobjectArray shares,
                                                                                                jint) {
  // The trailing jint is never read; the number of shares comes from the array's length.
  return RunNative<jstring>(env, kSharesToMaster, [&](JniFrame& f) -> jstring {
    // A null array stops here, before GetArrayLength is called on it.
    if (!f.NotNull(shares)) return nullptr;
    SecureText joined, share;
    const jsize count = env->GetArrayLength(shares);
    for (jsize i = 0; i < count; ++i) {
      // Each element gets its own guard, so one element reference is held per iteration however
      // long the array is.
      const auto element = static_cast<jstring>(env->GetObjectArrayElement(shares, i));
      if (!f.JavaOk()) return nullptr;
      LocalRef elementRef(env, element);
      if (!f.Text(element, share)) return nullptr;
      // Elements are joined in array order with the separator between them: ["a b", "c d"] becomes
      // "a b;c d".
      if (i != 0) joined.push_back(kShareSeparator);
      joined.append(share);
    }
    SecureBytes mnemonic;
    if (!f.Sized<int>(mnemonic, "Shamir secret sharing mnemonic to master mnemonic converting failed.",
                      [&](unsigned char* out, int* len) {
                        return BCMConvSSSMnemonicToMasterMnemonic(InText(joined), reinterpret_cast<char*>(out), len);
                      }))
      return nullptr;
    return f.NewText(mnemonic);
  });
}

}  // extern "C"
