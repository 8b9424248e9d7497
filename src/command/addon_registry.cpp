/*
 * Keeps a registry of add-on shared libraries in the interface state, keyed by the add-on name as
 * the request gave it, and calls into them. ActionAddModule checks the name, then LoadAddonModule
 * builds the file name, loads the library for a fresh record, binds its two entries and counts a
 * use; ActionRemoveModule only lowers that count. Both actions hold state.registryLock for their
 * whole run, so lookups and inserts in state.addons never overlap. CallAddonRunModule runs a bound
 * record's RunModule entry and hands its reply back to the same library's FreeMem entry.
 */
#include "command/addon_registry.h"

#include <cstring>
#include <limits>

#include "command/actions.h"
#include "platform/loader.h"
#include "text/text.h"

namespace {

// The add-on's name as the request gave it, embedded NULs included, so that a
// name cut short by a NUL is refused rather than loaded under its prefix.
std::string RawArgText(const json_value& args, std::string_view key) {
  const json_value& v = ArgValue(args, key);
  if (v.type == json_none) return std::string();
  if (v.type != json_string) throw ArgumentRefused(std::string(key) + " is not a JSON string");
  // Unlike ArgText, this text does not pass through ArgTextChecked, so IsValidAddonName is what
  // sees any NUL in it.
  return std::string(v.u.string.ptr, v.u.string.length);
}

}  // namespace

// The name goes into "quenmod-<addon>.so" joined under libpath, so separators and ".." are
// refused; an empty name passes and gives "quenmod-.so".
bool IsValidAddonName(std::string_view addon) {
  return addon.find('/') == std::string_view::npos && addon.find('\\') == std::string_view::npos &&
         addon.find("..") == std::string_view::npos && addon.find('\0') == std::string_view::npos;
}

bool LoadAddonModule(AddonModuleRecord& record, const std::string& libpath, const std::string& addon,
                     std::string& detail) {
  const std::string file = "quenmod-" + addon + ".so";
  // The folder's copy when there is one; otherwise the bare file name, which
  // leaves the search to the system's library search order.
  std::string path = file;
  if (PathExists(libpath)) {
    std::string joined = libpath + "/" + file;
    if (PathExists(joined)) path = std::move(joined);
  }

  void* handle = record.handle;
  // A record that already holds a handle is not loaded again; only a fresh record loads the
  // library.
  if (handle == nullptr) handle = LoadLibraryFile(path);
  if (handle == nullptr) {
    detail = "library file is not exist(" + path + ")";
    return false;
  }
  if (record.runEntry == nullptr || record.freeEntry == nullptr) {
    // Symbol names use the upper-cased add-on name: for "abc" the entries looked up are
    // FreeMem_ABC and RunModule_ABC. Both must be found before either is stored, so a failed bind
    // leaves the record's entries as they were.
    const std::string coin = ToUpper(addon);
    void* freeEntry = FindLibrarySymbol(handle, "FreeMem_" + coin);
    if (freeEntry == nullptr) {
      detail = "library export FreeMem_" + coin + " function is is not exist(" + path + ")";
      return false;
    }
    void* runEntry = FindLibrarySymbol(handle, "RunModule_" + coin);
    if (runEntry == nullptr) {
      detail = "library export RunModule_" + coin + " function is is not exist(" + path + ")";
      return false;
    }
    record.freeEntry = reinterpret_cast<AddonFreeMemFn>(freeEntry);
    record.runEntry = reinterpret_cast<AddonRunModuleFn>(runEntry);
  }
  record.handle = handle;
  record.libfullpath = path;
  // The count stops at INT32_MAX instead of overflowing.
  if (record.useCount < std::numeric_limits<int32_t>::max()) ++record.useCount;
  return true;
}

std::string GetModuleLibPath(const AddonModuleRecord& record) { return record.libfullpath; }

int32_t ActionAddModule(InterfaceState& state, const json_value& args, SecureText& out) {
  CriticalSectionGuard lock(state.registryLock);
  const std::string addon = RawArgText(args, "addon");
  const SecureText libpathText = ArgText(args, "libpath");
  const std::string libpath(libpathText.data(), libpathText.size());
  AddPair(out, "addon", addon);
  AddPair(out, "libpath", libpath);

  std::string detail;
  if (!IsValidAddonName(addon)) {
    detail = "addon name is not allowed(" + addon + ")";
  } else {
    auto it = state.addons.find(addon);
    if (it != state.addons.end()) {
      // A registered record keeps its library and entries; this only
      // recomputes the path and counts one more use.
      if (LoadAddonModule(it->second, libpath, addon, detail)) {
        AddPair(out, "libfullpath", GetModuleLibPath(it->second));
        return 0;
      }
    } else {
      AddonModuleRecord fresh;
      if (LoadAddonModule(fresh, libpath, addon, detail)) {
        AddPair(out, "libfullpath", GetModuleLibPath(fresh));
        // The record enters the map only after a successful load, so a failed AddModule for a new
        // name registers nothing.
        state.addons.emplace(addon, std::move(fresh));
        return 0;
      }
    }
  }
  AddPair(out, "err_msg", "module_lib_load_error[" + detail + "]");
  // A bad name, a missing file and a missing export all end here, with detail wrapped in
  // module_lib_load_error[...].
  return 163;
}

int32_t ActionRemoveModule(InterfaceState& state, const json_value& args, SecureText& out) {
  CriticalSectionGuard lock(state.registryLock);
  const SecureText addon = ArgText(args, "addon");
  AddPair(out, "addon", addon);
  auto it = state.addons.find(std::string(addon.data(), addon.size()));
  if (it == state.addons.end()) {
    AddPair(out, "err_msg", "module_find_error(module is not regestered)");
    return 192;
  }
  // The count never goes below zero, and the record stays in state.addons with its handle and
  // entries.
  if (it->second.useCount > 0) --it->second.useCount;
  return 0;
}

int32_t CallAddonRunModule(const AddonModuleRecord& record, const char* action, const char* addon, const char* request,
                           SecureText& out) {
  char* reply = nullptr;
  const int32_t rc = record.runEntry(action, addon, request, &reply);
  if (reply != nullptr) {
    // The add-on's texts go back to the add-on's own heap at once.
    struct Release {
      const AddonModuleRecord& rec;
      char* p;
      ~Release() { rec.freeEntry(p); }
    } release{record, reply};
    out.assign(reply);
  }
  return rc;
}
