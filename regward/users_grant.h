#pragma once
// The work behind AddSecurityInfoToDesktopRegistryKeys: builds the new access-control
// lists from the key directory's own and sets them on the key and every key below it.
//
// POSIX lists hold at most one entry per group, so "one more entry for users" is kept as
// follows: when the list has no entry for the group "users" one is added; when it has
// one, that entry keeps its place and gains the granted permissions. No entry is ever
// removed. A named entry needs a mask; the mask is widened by the granted permissions
// (a list without a mask gets one equal to the owning group's permissions plus the
// granted ones), and every other group-class entry loses exactly the permissions the
// widening would newly make effective, so nobody but "users" gains access.

#include <sys/types.h>

#include <functional>
#include <string>

#include "regward/regward.h"

namespace regward {

// The points at which building or applying the lists can fail, for the test seam.
enum class Step {
  kUsersGroup,          // looking the group "users" up
  kValidGroup,          // checking its group id
  kReadKey,             // reading the key directory's access list
  kExistingList,        // taking the first entry of the existing list
  kListInformation,     // counting the existing list
  kInitList,            // creating the new list
  kGetEntry,            // reading an entry of the existing list
  kAddEntry,            // copying an entry into the new list
  kAddUsersEntry,       // adding the entry for "users" (and the mask)
  kNewListInformation,  // counting the new list
  kVerifyList,          // checking the new list
  kCreateDefault,       // reading the key directory's default list
  kInitDefault,         // starting the new default list
  kAddDefault,          // granting "users" in the default list
  kApplyDefault,        // setting the default list on the top key directory
};

// Answers the errno with which a step is made to fail, 0 to let it run. Tests only.
using FaultHook = std::function<int(Step)>;
void SetFaultHookForTesting(FaultHook hook);

// Installs the message hook (null: the default, one line on standard error); answers
// the previous one.
RegwardMessageHook SetMessageHook(RegwardMessageHook hook);
// Shows a message through the installed hook (caption null: the default caption).
void ShowMessage(const char* text, const char* caption = nullptr);

// Grants the group "users" full access to the key directory `keyDir` and every key
// below it. `keyDir` empty stands for a key that does not exist. True when the key
// directory itself got the new lists.
bool GrantUsersFullAccess(const std::string& keyDir);

}  // namespace regward
