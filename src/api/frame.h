#ifndef TOLVARIS_API_FRAME_H
#define TOLVARIS_API_FRAME_H

#include <cstdint>
#include <cstring>
#include <exception>
#include <new>

#include "platform/memory.h"
#include "trail/trail.h"

// The frame every BCM* export runs in: the trail is opened under the export's
// name, each failed check records its message and the export's location, and
// no C++ exception leaves the export.
class ExportFrame {
 public:
  explicit ExportFrame(const char* name) : name_(name) { SetErrFunc(name); }

  const char* name() const { return name_; }

  // Records the message and the export's own location; returns the code.
  template <class... A>
  int Fail(int code, const char* fmt, A... args) {
    if constexpr (sizeof...(A) == 0) {
      AddErrMsg("%s", fmt);
    } else {
      AddErrMsg(fmt, args...);
    }
    AddErrLocation(nullptr, name_, code);
    return code;
  }
  int NullParam(int code) { return Fail(code, "param is NULL"); }

  // The one-output capacity check: 0 when `capacity` (signed) holds `needed`.
  int CheckCapacity(int code, int32_t capacity, int64_t needed) {
    if (static_cast<int64_t>(capacity) < needed)
      return Fail(code, "buffer size[%d] is lower than [%d]", capacity, static_cast<int>(needed));
    return 0;
  }

 private:
  const char* name_;
};

// An input that a library call reads while it writes an output: the input
// itself, or, when its bytes overlap the first `outLen` bytes of the output,
// a copy taken before the call (wiped when it dies: inputs are often keys).
// So an output written over its own input comes out as with separate
// buffers. Construct it after the size query, where `out` is known.
class InputApart {
 public:
  InputApart(const void* in, size_t inLen, const void* out, size_t outLen)
      : p_(static_cast<const unsigned char*>(in)) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(in), b = reinterpret_cast<uintptr_t>(out);
    if (in != nullptr && out != nullptr && inLen > 0 && outLen > 0 && a < b + outLen && b < a + inLen) {
      copy_.resize(inLen);
      std::memcpy(copy_.data(), in, inLen);
      p_ = copy_.data();
    }
  }
  // A NUL-terminated text input: its bytes and the NUL.
  InputApart(const char* text, const void* out, size_t outLen)
      : InputApart(text, text == nullptr ? 0 : std::strlen(text) + 1, out, outLen) {}
  InputApart(const InputApart&) = delete;
  InputApart& operator=(const InputApart&) = delete;

  const unsigned char* bytes() const { return p_; }
  const char* text() const { return reinterpret_cast<const char*>(p_); }

 private:
  SecureBytes copy_;
  const unsigned char* p_;
};

// Runs `body(frame)` inside the frame. An exception escaping the body is
// reported as a failure of the export's library call (`callCode`); a lack
// of memory is marked as such in the trail (ErrTrailNoMemory).
template <class Body>
int RunExport(const char* name, int callCode, Body&& body) noexcept {
  ExportFrame frame(name);
  try {
    return body(frame);
  } catch (const std::bad_alloc&) {
    const int code = frame.Fail(callCode, "bc-vantrel %s error", "memory allocation");
    SetErrNoMemory();
    return code;
  } catch (...) {
    return frame.Fail(callCode, "bc-vantrel %s error", "internal");
  }
}

// Wraps an export that does not open the trail.
template <class R, class Body>
R Unframed(R onError, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return onError;
  }
}

#endif
