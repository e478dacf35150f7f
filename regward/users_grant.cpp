#include "regward/users_grant.h"

#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace regward {
namespace {

// Permission bits as the lists hold them: read 4, write 2, search/execute 1.
constexpr unsigned kRead = 4;
constexpr unsigned kWrite = 2;
constexpr unsigned kExecute = 1;
// Full access to a key directory: list, create and remove values files and keys.
constexpr unsigned kKeyAccess = kRead | kWrite | kExecute;
// Full access to a file of a key: execute means nothing for a values file, and files
// written later through the default list get no more than this either.
constexpr unsigned kFileAccess = kRead | kWrite;

constexpr const char kUsersGroup[] = "users";

void DefaultMessageHook(const char* text, const char* caption) {
  if (caption != nullptr) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
  } else {
    std::fprintf(stderr, "%s\n", text);
  }
}

std::atomic<RegwardMessageHook> g_messageHook{&DefaultMessageHook};

FaultHook& FaultHookSlot() {
  static FaultHook hook;
  return hook;
}

// The errno with which `step` is made to fail; 0 in normal runs.
int Fault(Step step) {
  const FaultHook& hook = FaultHookSlot();
  return hook ? hook(step) : 0;
}

// Owns one list (or any object libacl allocated).
class AclHolder {
 public:
  AclHolder() = default;
  explicit AclHolder(acl_t acl) : acl_(acl) {}
  AclHolder(const AclHolder&) = delete;
  AclHolder& operator=(const AclHolder&) = delete;
  ~AclHolder() { Reset(nullptr); }

  void Reset(acl_t acl) {
    if (acl_ != nullptr) acl_free(acl_);
    acl_ = acl;
  }
  acl_t Get() const { return acl_; }
  acl_t* Address() { return &acl_; }
  explicit operator bool() const { return acl_ != nullptr; }

 private:
  acl_t acl_ = nullptr;
};

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  ~FdCloser() {
    if (fd_ >= 0) close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Lists are read and set through the descriptor's /proc path: the file was opened
// without following symbolic links, so a link planted below a key can never redirect
// the change to a file outside the store, and there is no descriptor call for default
// lists.
std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

unsigned PermBits(acl_entry_t entry) {
  acl_permset_t permset;
  if (acl_get_permset(entry, &permset) != 0) return 0;
  unsigned bits = 0;
  if (acl_get_perm(permset, ACL_READ) == 1) bits |= kRead;
  if (acl_get_perm(permset, ACL_WRITE) == 1) bits |= kWrite;
  if (acl_get_perm(permset, ACL_EXECUTE) == 1) bits |= kExecute;
  return bits;
}

bool SetPermBits(acl_entry_t entry, unsigned bits) {
  acl_permset_t permset;
  if (acl_get_permset(entry, &permset) != 0 || acl_clear_perms(permset) != 0) return false;
  if ((bits & kRead) != 0 && acl_add_perm(permset, ACL_READ) != 0) return false;
  if ((bits & kWrite) != 0 && acl_add_perm(permset, ACL_WRITE) != 0) return false;
  if ((bits & kExecute) != 0 && acl_add_perm(permset, ACL_EXECUTE) != 0) return false;
  return acl_set_permset(entry, permset) == 0;
}

// True when the entry is the named entry of group `gid`.
bool IsGroupEntry(acl_entry_t entry, gid_t gid) {
  acl_tag_t tag;
  if (acl_get_tag_type(entry, &tag) != 0 || tag != ACL_GROUP) return false;
  void* qualifier = acl_get_qualifier(entry);
  if (qualifier == nullptr) return false;
  const bool same = *static_cast<gid_t*>(qualifier) == gid;
  acl_free(qualifier);
  return same;
}

// Number of entries, -1 when the list cannot be walked.
int CountEntries(acl_t acl) {
  int count = 0;
  acl_entry_t entry;
  for (int got = acl_get_entry(acl, ACL_FIRST_ENTRY, &entry); got != 0;
       got = acl_get_entry(acl, ACL_NEXT_ENTRY, &entry)) {
    if (got < 0) return -1;
    ++count;
  }
  return count;
}

// What went wrong while a list was built, in the order it can happen.
enum class ListFailure {
  kExistingList,
  kListInformation,
  kInitList,
  kGetEntry,
  kAddEntryNoMemory,
  kAddEntry,
  kAddUsersEntry,
  kNewListInformation,
  kVerifyList,
};

// Where a failure is reported. Only the access list of the top key consults the test
// seam step by step; the default list has its own steps around the whole build.
struct ListBuild {
  bool injectFaults = false;
  std::function<void(ListFailure)> report;
};

int BuildFault(const ListBuild& build, Step step) { return build.injectFaults ? Fault(step) : 0; }

// Builds into `out` a list holding every entry of `old` in its order, in which the group
// `users` holds `grant` (see the header for how the entries and the mask change).
// Reports each failure; false when no usable list was built.
bool BuildGrantedList(acl_t old, gid_t users, unsigned grant, const ListBuild& build, AclHolder& out) {
  // Survey the existing list: its size, its mask, the owning group's permissions and
  // whether "users" already has an entry.
  acl_entry_t entry;
  int got = acl_get_entry(old, ACL_FIRST_ENTRY, &entry);
  if (const int error = BuildFault(build, Step::kExistingList)) got = -1, errno = error;
  if (got < 0) {
    build.report(ListFailure::kExistingList);
    return false;
  }
  int count = 0;
  bool hasMask = false;
  bool hasUsers = false;
  unsigned mask = 0;
  unsigned ownerGroup = 0;
  for (; got > 0; got = acl_get_entry(old, ACL_NEXT_ENTRY, &entry)) {
    ++count;
    acl_tag_t tag;
    if (acl_get_tag_type(entry, &tag) != 0) {
      got = -1;
      break;
    }
    if (tag == ACL_MASK) hasMask = true, mask = PermBits(entry);
    if (tag == ACL_GROUP_OBJ) ownerGroup = PermBits(entry);
    if (IsGroupEntry(entry, users)) hasUsers = true;
  }
  if (const int error = BuildFault(build, Step::kListInformation)) got = -1, errno = error;
  // A list without entries has nothing to keep and no owner entries to build on.
  if (got < 0 || count == 0) {
    build.report(ListFailure::kListInformation);
    return false;
  }
  // Without a mask the owning group's entry is what the group class gets.
  const unsigned oldMask = hasMask ? mask : ownerGroup;
  const unsigned newMask = oldMask | grant;
  const unsigned newlyEffective = newMask & ~oldMask;
  const int expected = count + (hasUsers ? 0 : 1) + (hasMask ? 0 : 1);

  acl_t created = acl_init(expected);
  if (const int error = BuildFault(build, Step::kInitList)) {
    if (created != nullptr) acl_free(created);
    created = nullptr, errno = error;
  }
  if (created == nullptr) {
    build.report(ListFailure::kInitList);
    return false;
  }
  AclHolder fresh(created);

  // Copy the entries in their order. A failure stops the copying; the check below then
  // finds the list short.
  for (int index = 0;; ++index) {
    got = acl_get_entry(old, index == 0 ? ACL_FIRST_ENTRY : ACL_NEXT_ENTRY, &entry);
    if (const int error = BuildFault(build, Step::kGetEntry)) got = -1, errno = error;
    if (got == 0) break;
    if (got < 0) {
      build.report(ListFailure::kGetEntry);
      break;
    }
    acl_entry_t copy;
    int added = acl_create_entry(fresh.Address(), &copy);
    if (added == 0) added = acl_copy_entry(copy, entry);
    if (const int error = BuildFault(build, Step::kAddEntry)) added = -1, errno = error;
    if (added != 0) {
      build.report(errno == ENOMEM ? ListFailure::kAddEntryNoMemory : ListFailure::kAddEntry);
      break;
    }
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    acl_get_tag_type(copy, &tag);
    bool adjusted = true;
    if (tag == ACL_MASK) {
      adjusted = SetPermBits(copy, newMask);
    } else if (IsGroupEntry(copy, users)) {
      adjusted = SetPermBits(copy, PermBits(copy) | grant);
    } else if (tag == ACL_USER || tag == ACL_GROUP || (tag == ACL_GROUP_OBJ && hasMask)) {
      // Widening the mask must not hand this entry access it did not have.
      adjusted = SetPermBits(copy, PermBits(copy) & ~newlyEffective);
    }
    if (!adjusted) {
      build.report(ListFailure::kAddEntry);
      break;
    }
  }

  // The entry for "users", and the mask a named entry needs.
  bool added = true;
  acl_entry_t extra;
  if (!hasUsers) {
    added = acl_create_entry(fresh.Address(), &extra) == 0 && acl_set_tag_type(extra, ACL_GROUP) == 0 &&
            acl_set_qualifier(extra, &users) == 0 && SetPermBits(extra, grant);
  }
  if (added && !hasMask) {
    added = acl_create_entry(fresh.Address(), &extra) == 0 && acl_set_tag_type(extra, ACL_MASK) == 0 &&
            SetPermBits(extra, newMask);
  }
  if (BuildFault(build, Step::kAddUsersEntry) != 0) added = false;
  if (!added) {
    build.report(ListFailure::kAddUsersEntry);
    return false;
  }

  int newCount = CountEntries(fresh.Get());
  if (BuildFault(build, Step::kNewListInformation) != 0) newCount = -1;
  if (newCount < 0) {
    build.report(ListFailure::kNewListInformation);
    return false;
  }
  bool valid = newCount == expected && acl_valid(fresh.Get()) == 0;
  if (BuildFault(build, Step::kVerifyList) != 0) valid = false;
  if (!valid) {
    build.report(ListFailure::kVerifyList);
    return false;
  }
  out.Reset(fresh.Get());
  *fresh.Address() = nullptr;
  return true;
}

void ReportAccessListFailure(ListFailure failure) {
  switch (failure) {
    case ListFailure::kExistingList:
      ShowMessage("Could not get existing DACL from security descriptor");
      break;
    case ListFailure::kListInformation:
      ShowMessage("Could not get ACL information");
      break;
    case ListFailure::kInitList:
      ShowMessage("Could not initialize ACL");
      break;
    case ListFailure::kGetEntry:
      ShowMessage("FAILURE From Get ACE");
      break;
    case ListFailure::kAddEntryNoMemory:
      ShowMessage("ERROR_INSUFFICIENT_BUFFER", "FAILURE From AddAce");
      break;
    case ListFailure::kAddEntry:
      ShowMessage("FAILURE From Add ACE");
      break;
    case ListFailure::kAddUsersEntry:
      ShowMessage("Could not add ACE to new ACL");
      break;
    case ListFailure::kNewListInformation:
      ShowMessage("Could not get ACL Information");
      break;
    case ListFailure::kVerifyList:
      ShowMessage("Could not verify ACL Info");
      break;
  }
}

// The default list is built in one piece; only its first failure is shown.
void ShowDefaultListFailure(ListFailure failure) {
  ShowMessage(failure == ListFailure::kInitList ? "Could not Initialize new Security Descriptor"
                                                : "Could not add new ACL to the Security Descriptor");
}

// The two lists every key directory gets.
struct KeyLists {
  acl_t access;
  acl_t defaults;
  gid_t users;
};

// Sets both lists on the directory open as `fd`. When the default list cannot be set,
// the old access list is put back, so a key is changed completely or not at all.
bool ApplyToKey(int fd, const KeyLists& lists, bool top) {
  const std::string path = FdPath(fd);
  AclHolder old(acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
  if (!old) return false;
  if (acl_set_file(path.c_str(), ACL_TYPE_ACCESS, lists.access) != 0) return false;
  const int fault = top ? Fault(Step::kApplyDefault) : 0;
  if (fault != 0 || acl_set_file(path.c_str(), ACL_TYPE_DEFAULT, lists.defaults) != 0) {
    acl_set_file(path.c_str(), ACL_TYPE_ACCESS, old.Get());
    return false;
  }
  return true;
}

// Grants "users" read and write on the regular file open as `fd`, keeping its entries.
void GrantFile(int fd, gid_t users) {
  const std::string path = FdPath(fd);
  AclHolder old(acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
  if (!old) return;
  AclHolder granted;
  if (BuildGrantedList(old.Get(), users, kFileAccess, ListBuild{false, [](ListFailure) {}}, granted)) {
    acl_set_file(path.c_str(), ACL_TYPE_ACCESS, granted.Get());
  }
}

// Grants the files of the key directory `keyFd` and sets the lists on every key below
// it. Entries whose names begin with '.' belong to the store and are not keys; symbolic
// links are never followed. What cannot be opened or changed is skipped.
void GrantContents(int keyFd, const KeyLists& lists) {
  const int listFd = openat(keyFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    close(listFd);
    return;
  }
  std::vector<std::pair<std::string, bool>> entries;  // name, is a key directory
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode) && name[0] != '.') entries.emplace_back(name, true);
    if (S_ISREG(st.st_mode)) entries.emplace_back(name, false);
  }
  closedir(dir);

  for (const auto& [name, isKey] : entries) {
    const int flags = O_PATH | O_NOFOLLOW | O_CLOEXEC | (isKey ? O_DIRECTORY : 0);
    FdCloser child(openat(keyFd, name.c_str(), flags));
    if (child.Get() < 0) continue;
    struct stat st;
    if (fstat(child.Get(), &st) != 0) continue;
    if (isKey && S_ISDIR(st.st_mode)) {
      // As with the top key: a key that cannot be changed keeps its keys below as well.
      if (ApplyToKey(child.Get(), lists, false)) GrantContents(child.Get(), lists);
    } else if (!isKey && S_ISREG(st.st_mode)) {
      GrantFile(child.Get(), lists.users);
    }
  }
}

// Looks the group "users" up; shows the identifier step's messages on failure.
bool UsersGroup(gid_t& gid) {
  std::vector<char> buffer(16384);
  group entry;
  group* found = nullptr;
  int error = getgrnam_r(kUsersGroup, &entry, buffer.data(), buffer.size(), &found);
  while (error == ERANGE && buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
    error = getgrnam_r(kUsersGroup, &entry, buffer.data(), buffer.size(), &found);
  }
  if (Fault(Step::kUsersGroup) != 0) found = nullptr;
  if (found == nullptr) {
    ShowMessage("Could not Allocate And InitializeSid");
    return false;
  }
  gid = found->gr_gid;
  if (Fault(Step::kValidGroup) != 0) gid = static_cast<gid_t>(-1);
  if (gid == static_cast<gid_t>(-1)) {
    ShowMessage("InValid SID");
    return false;
  }
  return true;
}

}  // namespace

void SetFaultHookForTesting(FaultHook hook) { FaultHookSlot() = std::move(hook); }

RegwardMessageHook SetMessageHook(RegwardMessageHook hook) {
  return g_messageHook.exchange(hook != nullptr ? hook : &DefaultMessageHook);
}

void ShowMessage(const char* text, const char* caption) { g_messageHook.load()(text, caption); }

bool GrantUsersFullAccess(const std::string& keyDir) {
  gid_t users;
  if (!UsersGroup(users)) return false;
  if (keyDir.empty()) return false;

  FdCloser key(open(keyDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (key.Get() < 0) return false;
  const std::string path = FdPath(key.Get());

  AclHolder old(acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
  if (const int error = Fault(Step::kReadKey)) old.Reset(nullptr), errno = error;
  if (!old) {
    // Only running out of memory is worth a message; a key that cannot be read is not.
    if (errno == ENOMEM) ShowMessage("LocalAlloc Error");
    return false;
  }

  AclHolder access;
  if (!BuildGrantedList(old.Get(), users, kKeyAccess, ListBuild{true, &ReportAccessListFailure}, access)) {
    return false;
  }

  // The default list: the key's own with "users" granted, or, when the key has none,
  // the new access list, so that values files and keys written later are open to
  // "users" as well (the store's atomic rewrite of a values file creates a new file).
  AclHolder existingDefault(acl_get_file(path.c_str(), ACL_TYPE_DEFAULT));
  if (Fault(Step::kCreateDefault) != 0) existingDefault.Reset(nullptr);
  if (!existingDefault) {
    ShowMessage("Could not create new Security Descriptor");
    return false;
  }
  AclHolder defaults;
  const int defaultEntries = CountEntries(existingDefault.Get());
  if (defaultEntries == 0) {
    defaults.Reset(acl_dup(access.Get()));
    if (Fault(Step::kInitDefault) != 0) defaults.Reset(nullptr);
    if (!defaults) {
      ShowMessage("Could not Initialize new Security Descriptor");
      return false;
    }
  } else {
    bool shown = false;
    const ListBuild build{false, [&shown](ListFailure failure) {
                            if (!shown) ShowDefaultListFailure(failure);
                            shown = true;
                          }};
    if (defaultEntries < 0 || Fault(Step::kInitDefault) != 0) {
      build.report(ListFailure::kInitList);
      return false;
    }
    if (Fault(Step::kAddDefault) != 0) {
      build.report(ListFailure::kAddUsersEntry);
      return false;
    }
    if (!BuildGrantedList(existingDefault.Get(), users, kKeyAccess, build, defaults)) return false;
  }

  const KeyLists lists{access.Get(), defaults.Get(), users};
  if (!ApplyToKey(key.Get(), lists, true)) return false;
  GrantContents(key.Get(), lists);
  return true;
}

}  // namespace regward
