// RunModule and FreeMem: one JSON request in, one result envelope out.
#include "command/run_module.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "command/action_table.h"
#include "command/addon_registry.h"
#include "command/json_check.h"
#include "command/json_tree.h"
#include "command/reply.h"
#include "command/request_args.h"
#include "platform/memory.h"
#include "text/text.h"
#include "tolvaris/bcm_core.h"
#include "tolvaris/runmodule.h"

namespace {

constexpr char kNullRequestObject[] = R"j({"err_code":"100","err_msg":"json parameter is null"})j";

std::string ToStd(const SecureText& t) { return std::string(t.data(), t.size()); }

// The handler writes bare pairs, with no braces; this wraps them in one object and puts err_code
// first when the handler fails. Example: rc 5 and pairs "x":"1" give {"err_code":"5","x":"1"},
// while rc 0 with no pairs gives {}.
int32_t RunBuiltIn(ActionHandler handler, const json_value& args, SecureText& out) {
  SecureText pairs;
  const int32_t rc = handler(GetInterfaceState(), args, pairs);
  out.assign("{");
  if (rc != 0) {
    out.append("\"err_code\":\"");
    out.append(DecimalText(rc));
    out.push_back('"');
    // The comma is written only when pairs follow, so a failure with no pairs gives
    // {"err_code":"5"}.
    if (!pairs.empty()) out.push_back(',');
  }
  out.append(pairs);
  out.push_back('}');
  return rc;
}

// The add-on's record is copied while the registry lock is held, so the add-on call below runs
// without holding that lock.
int32_t RunAddon(const std::string& action, const std::string& addon, const char* request, SecureText& out) {
  InterfaceState& state = GetInterfaceState();
  AddonModuleRecord record;
  bool found = false;
  {
    CriticalSectionGuard lock(state.registryLock);
    auto it = state.addons.find(addon);
    if (it != state.addons.end()) {
      record = it->second;
      found = true;
    }
  }
  if (!found) {
    out.assign("{");
    // An unknown add-on gets a fixed error object naming it and code 1, and nothing is forwarded.
    AddPair(out, "add_module", addon);
    out.append(R"j(,"err_code":"300","err_msg":"AddModule is not exist(not loaded)"})j");
    return 1;
  }
  // The add-on gets the raw request text and writes its reply straight into out.
  int32_t rc = CallAddonRunModule(record, action.c_str(), addon.c_str(), request, out);
  if (out.empty()) {
    // No reply (or an empty one) is a failure even when the add-on said 0.
    if (rc == 0) rc = 1;
    out.assign("{");
    AddPair(out, "add_module", addon);
    AddPair(out, "err_code", DecimalText(rc));
    AddPair(out, "err_msg", "addon returned no reply");
    out.push_back('}');
  } else if (!IsStrictJson(out)) {
    // A reply that is no JSON value is handed on as a JSON string, so the
    // envelope stays valid JSON.
    SecureText quoted("\"");
    AppendJsonEscaped(quoted, out);
    quoted.push_back('"');
    out.swap(quoted);
  }
  return rc;
}

}  // namespace

// A built-in action found by name takes precedence over any add-on. Every exception from either
// path becomes a failure object in out, and the return value is then 1.
int32_t DispatchAction(const std::string& action, const std::string& addon, const char* request, const json_value& args,
                       SecureText& out) {
  try {
    if (ActionHandler handler = FindAction(GetInterfaceState(), action)) return RunBuiltIn(handler, args, out);
    return RunAddon(action, addon, request, out);
  } catch (const ArgumentRefused& e) {
    MakeFailureObject(out, e.what());
  } catch (const std::out_of_range&) {
    MakeFailureObject(out, "number is out of range");
  } catch (const std::invalid_argument&) {
    MakeFailureObject(out, "number has no digits");
  } catch (const std::bad_alloc&) {
    MakeFailureObject(out, "memory allocation error");
  } catch (...) {
    MakeFailureObject(out, "internal error");
  }
  return 1;
}

SecureText CleanRequestText(std::string_view request) {
  SecureText cleaned;
  // The output is never longer than the input, since each character becomes one character or none.
  cleaned.reserve(request.size());
  for (char c : request) {
    if (c == '"')
      cleaned.push_back('\'');
    else if (c != '\n' && c != '\r' && c != '\t')
      cleaned.push_back(c);
  }
  return cleaned;
}

// The result is cleared first, so it stays null on each return that hands back no copy.
int RunModule(const char* request, char** result) {
  if (result != nullptr) *result = nullptr;
  int32_t code = kRunModuleActionFailed;
  SecureText envelope;
  // Set when the envelope could not be built: a fixed one stands in.
  const char* fixed = nullptr;
  try {
    if (request == nullptr) {
      code = kRunModuleNullRequest;
      envelope = MakeResultEnvelope("check_param", "", false, kNullRequestObject);
    } else {
      // The parser reads this copy, and the same copy is echoed after a parse failure or forwarded
      // to an add-on.
      const SecureText text(request);
      ParsedJson parsed(text.data(), text.size());
      if (parsed.root() == nullptr) {
        code = kRunModuleParseError;
        SecureText object("{");
        AddPair(object, "json", CleanRequestText(text));
        object.append(R"j(,"err_code":"100","err_msg":"invalid json format"})j");
        envelope = MakeResultEnvelope("json_parse", "", false, object);
      } else {
        const json_value& root = *parsed.root();
        std::string action;
        std::string addon;
        SecureText object;
        int32_t rc = 1;
        try {
          action = ToStd(ArgText(root, "action"));
          addon = ToStd(ArgText(root, "addon"));
          // The "args" member is passed as the parser's none value when it is missing, and the
          // handler reads that as missing arguments.
          rc = DispatchAction(action, addon, text.c_str(), ArgValue(root, "args"), object);
        } catch (const ArgumentRefused& e) {
          // An action or add-on name that is no string, or holds a NUL, is
          // not run under a part of itself.
          MakeFailureObject(object, e.what());
        }
        // Any nonzero code from a handler or add-on maps to kRunModuleActionFailed, and the
        // envelope's result flag follows the same test.
        code = rc == 0 ? kRunModuleOk : kRunModuleActionFailed;
        envelope = MakeResultEnvelope(action, addon, rc == 0, object);
      }
    }
  } catch (const std::bad_alloc&) {
    // No memory to parse the request or to build the envelope.
    fixed =
        R"j({"action":"run_module","result":"fail","return":{"err_code":"100","err_msg":"memory allocation error"}})j";
  } catch (...) {
    fixed = R"j({"action":"run_module","result":"fail","return":{"err_code":"100","err_msg":"internal error"}})j";
  }
  // The code is set before the envelope is built, so it can read kRunModuleOk when building the
  // envelope throws; a fixed envelope always reports failure.
  if (fixed != nullptr && code == kRunModuleOk) code = kRunModuleActionFailed;
  // Without a result pointer, no copy is made and only the code is returned.
  if (result == nullptr) return code;
  const size_t size = fixed != nullptr ? std::strlen(fixed) : envelope.size();
  // calloc zero-fills the buffer, so the copy ends in a NUL, and FreeMem later releases it with
  // free.
  char* copy = static_cast<char*>(calloc(size + 1, 1));
  // No envelope to hand back: never a code that promises one.
  if (copy == nullptr) return kRunModuleNoResult;
  std::memcpy(copy, fixed != nullptr ? fixed : envelope.data(), size);
  *result = copy;
  return code;
}

// Returns 1 for null and 0 otherwise. The text is wiped up to its first NUL before it is freed, so
// it must be a buffer from RunModule.
int FreeMem(char* text) {
  if (text == nullptr) return 1;
  Wipe(text, std::strlen(text));
  free(text);
  return 0;
}

// These take no arguments and have empty bodies.
void PrintHex(void) {}
void PrintDec(void) {}
void BCMPrintHex(void) {}
void BCMPrintDec(void) {}
