/*
 * Keeps the JSON interface's process-wide state: a fixed array of built-in action names and
 * handlers, copied into a name-to-handler map when the single InterfaceState is constructed. A
 * load-time initializer forces that construction before any export runs. FindAction looks up
 * handlers by exact name. At unload the destructor empties both maps while holding the registry
 * lock.
 */
#include "command/action_table.h"

#include "command/actions.h"
#include "command/addon_registry.h"

namespace {

// Every built-in action; a new one is a new row.
const BuiltInAction kActions[] = {
    {"AddModule", ActionAddModule},
    {"RemoveModule", ActionRemoveModule},
    {"GenEntropy", ActionGenEntropy},
    {"GenBase64", ActionGenBase64},
    {"GenBase58", ActionGenBase58},
    {"GenHashMessage", ActionGenHashMessage},
    {"GenHMac", ActionGenHMac},
    {"GenPBKDF2", ActionGenPBKDF2},
    {"GenScrypt", ActionGenScrypt},
    {"GenAES", ActionGenAES},
    {"GenAESAuth", ActionGenAESAuth},
    {"GenMNemonic", ActionGenMNemonic},
    {"ConvMasterMNemonicToSSSMNemonic", ActionConvMasterMNemonicToSSSMNemonic},
    {"ConvSSSMNemonicToMasterMNemonic", ActionConvSSSMNemonicToMasterMNemonic},
    {"ChkMNemonicValid", ActionChkMNemonicValid},
    {"ChkMNemonicWordValid", ActionChkMNemonicWordValid},
    {"ConvMNemonicToEntropy", ActionConvMNemonicToEntropy},
    {"ConvMnemonicToSeed", ActionConvMnemonicToSeed},
    {"GenMasterNode", ActionGenMasterNode},
    {"GenCKD", ActionGenCKD},
    {"GenCKDPub", ActionGenCKDPub},
    {"GenLeafNode", ActionGenLeafNode},
    {"GenPubkeyFromPrikey", ActionGenPubkeyFromPrikey},
    {"GenSignature", ActionGenSignature},
    {"VerifySignature", ActionVerifySignature},
    {"GenECIES", ActionGenECIES},
};

}  // namespace

// Views the array itself, in its own order, without copying it.
std::span<const BuiltInAction> BuiltInActions() { return kActions; }

void RegisterActions(InterfaceState& state) {
  // emplace never replaces an existing key, so if a name were listed twice its first row would
  // win.
  for (const BuiltInAction& a : kActions) state.actions.emplace(a.name, a.handler);
}

void InitJsonInterface(InterfaceState& state) {
  // Clearing first means the result is the same however many times this runs.
  state.actions.clear();
  state.addons.clear();
  RegisterActions(state);
}

void DestroyAddonRegistry(InterfaceState& state) {
  // Held while both maps are emptied, so no registry change made under the same lock can
  // interleave with it.
  CriticalSectionGuard lock(state.registryLock);
  state.addons.clear();
  state.actions.clear();
}

InterfaceState::InterfaceState() { InitJsonInterface(*this); }
InterfaceState::~InterfaceState() { DestroyAddonRegistry(*this); }

InterfaceState& GetInterfaceState() {
  // A function-local static is built once even when first reached from several threads, and is
  // destroyed at process exit.
  static InterfaceState state;
  return state;
}

ActionHandler FindAction(const InterfaceState& state, const std::string& action) {
  auto it = state.actions.find(action);
  // An unknown action gives a null handler, which the caller must check before calling.
  return it == state.actions.end() ? nullptr : it->second;
}

namespace {
// Builds the table when the library is loaded, before any export runs.
[[maybe_unused]] const bool kTableBuilt = (GetInterfaceState(), true);
}  // namespace
