#include "regward/regward.h"

#include <string>

#include "platform/registry.h"
#include "regward/users_grant.h"

extern "C" {

int AddSecurityInfoToDesktopRegistryKeys(RegwardRoot root, const char* subKeyPath) {
  try {
    std::string rootDir;
    if (root == REGWARD_ROOT_LOCAL_MACHINE) rootDir = CRegistryStore::MachineRoot();
    if (root == REGWARD_ROOT_CURRENT_USER) rootDir = CRegistryStore::ProfileRoot();
    // An unknown root names no key; the group lookup still comes first, as for a key
    // that does not exist.
    std::string keyDir;
    if (!rootDir.empty()) keyDir = CRegistryStore(rootDir).KeyDirectory(subKeyPath != nullptr ? subKeyPath : "");
    return regward::GrantUsersFullAccess(keyDir) ? 1 : 0;
  } catch (...) {
    // Nothing may cross the C boundary; running out of memory leaves the key as it was
    // or granted only in part below it, and either way the top key is not reported done.
    return 0;
  }
}

RegwardMessageHook RegwardSetMessageHook(RegwardMessageHook hook) { return regward::SetMessageHook(hook); }

}  // extern "C"
