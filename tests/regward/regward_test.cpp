/*
 * Exercises AddSecurityInfoToDesktopRegistryKeys, which grants the group "users" full access on a
 * settings-store key and every key below it through POSIX access-control lists. The store is
 * rooted in a fresh temporary folder. The fixture points KIV_REGISTRY_ROOT and XDG_CONFIG_HOME
 * into that folder and collects the library's messages in g_shown through RegwardSetMessageHook.
 * Each test builds keys with CRegistryStore, sets lists with SetAcl, calls the entry point, and
 * compares AclText before and after. Failure paths are driven by regward::SetFaultHookForTesting,
 * which makes one Step report an errno; TearDown always clears it.
 */
#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <dlfcn.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "regward/regward.h"
#include "regward/users_grant.h"

namespace {

namespace fs = std::filesystem;
using regward::Step;

// Backslash-separated key path, in the form the entry point receives it;
// CRegistryStore::KeyDirectory turns it into a folder below the store root.
const char kKey[] = "Software\\Corvane\\ProgramData\\KIV";

// Messages the library showed during one test.
struct Shown {
  std::string text;
  std::string caption;
  // Defaulted equality lets EXPECT_EQ compare whole vectors of messages, in order.
  bool operator==(const Shown&) const = default;
};
// Filled by CaptureMessage while the fixture's hook is set. SetUp clears it, and the failure test
// clears it again before each case.
std::vector<Shown> g_shown;

// A null caption is recorded as "(default)", so expectations can tell it apart from an empty
// caption.
void CaptureMessage(const char* text, const char* caption) {
  g_shown.push_back({text, caption != nullptr ? caption : "(default)"});
}

// GoogleTest finds this overload by argument-dependent lookup and uses it to print mismatched
// messages as "text" [caption].
void PrintTo(const Shown& shown, std::ostream* os) { *os << '"' << shown.text << "\" [" << shown.caption << ']'; }

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  // Remembers whether the variable was set, and its old value, before overwriting it, so the
  // destructor can put back exactly that state.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that was absent before the test is removed again, not left set to an empty
    // string.
    if (had_) setenv(name_.c_str(), old_.c_str(), 1); else unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// The list of a file in its long text form ("user::rwx,group:users:rwx,..."); ids that
// have no name show as numbers. Empty when it cannot be read.
std::string AclText(const std::string& path, acl_type_t type = ACL_TYPE_ACCESS) {
  // A folder asked for ACL_TYPE_DEFAULT that has no default list yields an empty list here, whose
  // text is the empty string.
  acl_t acl = acl_get_file(path.c_str(), type);
  if (acl == nullptr) return "(unreadable)";
  // The separator is a comma and no options are given, so ids that have a name show by name and no
  // effective-rights comments are added.
  char* text = acl_to_any_text(acl, nullptr, ',', 0);
  std::string out = text != nullptr ? text : "(untextable)";
  // Both the text and the list are released with acl_free, which libacl uses for every object it
  // allocates.
  acl_free(text);
  acl_free(acl);
  return out;
}

bool SetAcl(const std::string& path, const std::string& text, acl_type_t type = ACL_TYPE_ACCESS) {
  acl_t acl = acl_from_text(text.c_str());
  if (acl == nullptr) return false;
  // After a false answer, SetUp reads errno to tell an unsupported file system from other errors.
  const bool ok = acl_set_file(path.c_str(), type, acl) == 0;
  acl_free(acl);
  return ok;
}

// Each test gets its own store under a fresh mkdtemp folder, and the environment variables point
// the library's stores at that folder.
class RegwardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every expected list names the group "users", so without it no expectation could hold.
    if (getgrnam("users") == nullptr) GTEST_SKIP() << "this machine has no group \"users\"";
    // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
    // passed.
    std::string pattern = (fs::temp_directory_path() / "kiv-regward-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    temp_ = pattern;
    root_ = temp_ + "/registry";
    ASSERT_TRUE(fs::create_directory(root_));
    // A named entry needs a file system with access-control lists.
    if (!SetAcl(temp_, "user::rwx,group::r-x,group:4343:r-x,mask::r-x,other::---")) {
      // errno is saved at once, because building the failure message could change it.
      const int error = errno;
      if (error == ENOTSUP || error == EOPNOTSUPP) {
        GTEST_SKIP() << "the temporary folder " << temp_ << " does not support access-control lists";
      }
      FAIL() << "cannot set a list on " << temp_ << ": " << std::strerror(error);
    }
    // Puts back a list with no named entry, so the probe leaves nothing on the temporary folder.
    ASSERT_TRUE(SetAcl(temp_, "user::rwx,group::r-x,other::r-x"));
    // Held in unique_ptrs so that TearDown restores the variables by clearing the vector, before
    // the folder is removed.
    env_.emplace_back(std::make_unique<ScopedEnv>("KIV_REGISTRY_ROOT", root_));
    env_.emplace_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", temp_ + "/config"));
    g_shown.clear();
    // The replaced hook is kept so TearDown can put it back.
    previousHook_ = RegwardSetMessageHook(&CaptureMessage);
  }

  void TearDown() override {
    if (previousHook_ != nullptr) RegwardSetMessageHook(previousHook_);
    // Cleared even when a test stopped part way, so a scripted failure cannot carry over into the
    // next test.
    regward::SetFaultHookForTesting(nullptr);
    env_.clear();
    // temp_ stays empty when SetUp skipped before mkdtemp, and then there is nothing to remove.
    if (!temp_.empty()) fs::remove_all(temp_);
  }

  CRegistryStore Store() const { return CRegistryStore(root_); }

  // Creates a key with the given permission bits and answers its directory.
  std::string MakeKey(const std::string& path, mode_t mode = 0750) {
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(Store().CreateKey(path));
    const std::string dir = Store().KeyDirectory(path);
    // The mode sets the base entries the library starts from: 0750 gives user::rwx, group::r-x and
    // other::---.
    EXPECT_EQ(chmod(dir.c_str(), mode), 0);
    return dir;
  }

  std::string temp_;
  std::string root_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  RegwardMessageHook previousHook_ = nullptr;
};

TEST_F(RegwardTest, KeyWithOnlyTheBaseListGainsTheUsersEntry) {
  const std::string dir = MakeKey(kKey, 0750);

  // 1 means the key was found and granted. The same list, with the mask raised to rwx so the users
  // entry takes effect, goes on both the access list and the default list.
  EXPECT_EQ(AddSecurityInfoToDesktopRegistryKeys(REGWARD_ROOT_LOCAL_MACHINE, kKey), 1);

  const std::string expected = "user::rwx,group::r-x,group:users:rwx,mask::rwx,other::---";
  EXPECT_EQ(AclText(dir), expected);
  EXPECT_EQ(AclText(dir, ACL_TYPE_DEFAULT), expected);
  EXPECT_TRUE(g_shown.empty());
}

// How the existing entries come out: each is kept in its place, "users" gains full
// access, and widening the mask gives nobody else access they did not have.
TEST_F(RegwardTest, ExistingEntriesAreKept) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  // In the second case the mask r-x had limited user:4242 and group:: to r-x. The result writes
  // those effective rights into the entries themselves, so raising the mask to rwx gives them
  // nothing new.
  const Case cases[] = {
      {"named entries inside the mask",
       "user::rwx,user:4242:r-x,group::r-x,group:4343:rwx,mask::rwx,other::r-x",
       "user::rwx,user:4242:r-x,group::r-x,group:users:rwx,group:4343:rwx,mask::rwx,other::r-x"},
      {"entries held back by the mask stay held back",
       "user::rwx,user:4242:rwx,group::rwx,group:4343:r-x,mask::r-x,other::---",
       "user::rwx,user:4242:r-x,group::r-x,group:users:rwx,group:4343:r-x,mask::rwx,other::---"},
      {"users already has an entry: it keeps its place and gains full access",
       "user::rwx,group::r-x,group:users:r--,mask::r-x,other::---",
       "user::rwx,group::r-x,group:users:rwx,mask::rwx,other::---"},
      {"users already has full access: nothing to add",
       "user::rwx,group::---,group:users:rwx,mask::rwx,other::---",
       "user::rwx,group::---,group:users:rwx,mask::rwx,other::---"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = MakeKey(kKey);
    ASSERT_TRUE(SetAcl(dir, c.before));

    EXPECT_EQ(AddSecurityInfoToDesktopRegistryKeys(REGWARD_ROOT_LOCAL_MACHINE, kKey), 1);

    EXPECT_EQ(AclText(dir), c.after);
    EXPECT_TRUE(g_shown.empty());
    // Removing the key folder lets MakeKey create it afresh for the next case, with no list left
    // over.
    fs::remove_all(dir);
  }
}

TEST_F(RegwardTest, ExistingDefaultListKeepsItsEntriesAndGrantsUsers) {
  const std::string dir = MakeKey(kKey);
  // The named default entry rwx under mask r-x comes out as r-x, the same narrowing as on access
  // lists. The access list gets no such entry, since only the default list had one.
  ASSERT_TRUE(SetAcl(dir, "user::rwx,group::r-x,group:4343:rwx,mask::r-x,other::---", ACL_TYPE_DEFAULT));

  EXPECT_EQ(AddSecurityInfoToDesktopRegistryKeys(REGWARD_ROOT_LOCAL_MACHINE, kKey), 1);

  EXPECT_EQ(AclText(dir), "user::rwx,group::r-x,group:users:rwx,mask::rwx,other::---");
  EXPECT_EQ(AclText(dir, ACL_TYPE_DEFAULT),
            "user::rwx,group::r-x,group:users:rwx,group:4343:r-x,mask::rwx,other::---");
}

TEST_F(RegwardTest, ThreeLevelTreeGetsTheSameListsOnEveryKey) {
  // This key's access list, plus users, is what every key below ends up with, whatever the lower
  // keys had before.
  const std::string top = MakeKey(kKey, 0755);
  ASSERT_TRUE(SetAcl(top, "user::rwx,user:4242:r-x,group::r-x,mask::r-x,other::r-x"));
  std::vector<std::string> below;
  for (const char* a : {"Options", "Menu", "Mainframe"}) {
    for (const char* b : {"One", "Two", "Three"}) {
      for (const char* c : {"X", "Y"}) {
        const std::string path = std::string(kKey) + "\\" + a + "\\" + b + "\\" + c;
        MakeKey(path, 0700);
      }
    }
  }
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (entry.is_directory()) below.push_back(entry.path().string());
  }
  // Three keys at the first level, three under each of those, and two under each of those: 3 + 9 +
  // 18.
  ASSERT_EQ(below.size(), 3u + 9u + 18u);
  // Keys below with lists of their own, which the top key's replace.
  ASSERT_TRUE(SetAcl(Store().KeyDirectory(std::string(kKey) + "\\Menu"),
                     "user::rwx,group::---,group:4343:rwx,mask::rwx,other::---"));
  ASSERT_TRUE(SetAcl(Store().KeyDirectory(std::string(kKey) + "\\Menu\\Two\\Y"),
                     "user::r-x,group::---,other::---", ACL_TYPE_DEFAULT));

  EXPECT_EQ(AddSecurityInfoToDesktopRegistryKeys(REGWARD_ROOT_LOCAL_MACHINE, kKey), 1);

  // The 0700 mode of the lower keys plays no part: both lists of every key equal the top's access
  // list, with users added and the mask raised.
  const std::string access = "user::rwx,user:4242:r-x,group::r-x,group:users:rwx,mask::rwx,other::r-x";
  EXPECT_EQ(AclText(top), access);
  EXPECT_EQ(AclText(top, ACL_TYPE_DEFAULT), access);
  for (const std::string& dir : below) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(AclText(dir), access);
    EXPECT_EQ(AclText(dir, ACL_TYPE_DEFAULT), access);
  }
  EXPECT_TRUE(g_shown.empty());
}

TEST_F(RegwardTest, KeyThatDoesNotExistAnswersFalseWithoutMessage) {
  MakeKey(kKey);
  // Taken before the calls, so the last check proves that no failing call wrote to the existing
  // key.
  const std::string before = AclText(Store().KeyDirectory(kKey));
  struct Case {
    RegwardRoot root;
    const char* path;
  };
  const Case cases[] = {
      {REGWARD_ROOT_LOCAL_MACHINE, "Software\\Corvane\\Missing"},
      {REGWARD_ROOT_LOCAL_MACHINE, "Software\\Corvane\\ProgramData\\KIV\\Options"},
      {REGWARD_ROOT_CURRENT_USER, kKey},  // the profile store has no keys yet
      {0x80000003UL, kKey},               // a root this library does not know
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Every missing key and the unknown root answer 0, and none of them shows a message.
    EXPECT_EQ(AddSecurityInfoToDesktopRegistryKeys(c.root, c.path), 0);
  }
  EXPECT_TRUE(g_shown.empty());
  EXPECT_EQ(AclText(Store().KeyDirectory(kKey)), before);
}

TEST_F(RegwardTest, ProfileStoreKeyIsFoundWhateverTheSpelling) {
  const CRegistryStore profile(CRegistryStore::ProfileRoot());
  ASSERT_TRUE(profile.CreateKey("Software\\Corvane\\Kiv\\Settings"));
  const std::string dir = profile.KeyDirectory("Software\\Corvane\\Kiv");
  ASSERT_EQ(chmod(dir.c_str(), 0700), 0);

  // The path differs from the created one only in letter case, yet the grant still reaches the key
  // and its Settings subkey.
  EXPECT_EQ(AddSecurityInfoToDesktopRegistryKeys(REGWARD_ROOT_CURRENT_USER, "SOFTWARE\\corvane\\KIV"), 1);

  // group::--- comes from the 0700 mode set above.
  EXPECT_EQ(AclText(dir), "user::rwx,group::---,group:users:rwx,mask::rwx,other::---");
  EXPECT_EQ(AclText(dir + "/Settings"), AclText(dir));
}

TEST_F(RegwardTest, ValuesFilesPresentGainReadAndWriteForUsers) {
  const std::string dir = MakeKey(kKey, 0750);
  ASSERT_TRUE(Store().SetString(kKey, "Linkbox", "COM1"));
  const std::string values = dir + "/.values";
  // 0640 gives the file the base entries rw-, r-- and --- before the grant.
  ASSERT_EQ(chmod(values.c_str(), 0640), 0);

  EXPECT_EQ(AddSecurityInfoToDesktopRegistryKeys(REGWARD_ROOT_LOCAL_MACHINE, kKey), 1);

  // Files get rw- for users, not rwx, and the mask follows.
  EXPECT_EQ(AclText(values), "user::rw-,group::r--,group:users:rw-,mask::rw-,other::---");
  // The store's lock file is granted too, and its other entry keeps the r-- it had.
  EXPECT_EQ(AclText(dir + "/.lock"), "user::rw-,group::r--,group:users:rw-,mask::rw-,other::r--");

  // The atomic rewrite replaces the file: the new one still lets users write.
  ASSERT_TRUE(Store().SetString(kKey, "Linkbox", "COM2"));
  // The new file takes the key folder's default list. Its group and users entries keep x, while
  // the creation mode caps the mask at rw-.
  EXPECT_EQ(AclText(values), "user::rw-,group::r-x,group:users:rwx,mask::rw-,other::---");
  EXPECT_EQ(Store().GetValue(kKey, "Linkbox"), RegValue::String("COM2"));
}

TEST_F(RegwardTest, ValuesAndKeysWrittenAfterTheCallAreOpenToUsers) {
  const std::string dir = MakeKey(kKey, 0750);

  EXPECT_EQ(AddSecurityInfoToDesktopRegistryKeys(REGWARD_ROOT_LOCAL_MACHINE, kKey), 1);
  ASSERT_TRUE(Store().SetNumber(kKey, "ModemDiagCheck", 1));
  // The Options key does not exist yet; SetString creates it below a key that now has a default
  // list.
  ASSERT_TRUE(Store().SetString(std::string(kKey) + "\\Options", "Linkbox", "COM1"));

  // Created through the default list: users' entry is limited by the creation mode to
  // read and write.
  const std::string file = "user::rw-,group::r-x,group:users:rwx,mask::rw-,other::---";
  EXPECT_EQ(AclText(dir + "/.values"), file);
  const std::string options = Store().KeyDirectory(std::string(kKey) + "\\Options");
  EXPECT_EQ(AclText(options), "user::rwx,group::r-x,group:users:rwx,mask::rwx,other::---");
  // A new folder copies its parent's default list as its own default, so the grant also reaches
  // keys made later, at any depth.
  EXPECT_EQ(AclText(options, ACL_TYPE_DEFAULT), AclText(dir, ACL_TYPE_DEFAULT));
  EXPECT_EQ(AclText(options + "/.values"), file);
}

// The point of it all: a member of "users" who is neither owner nor owning group can
// write values below the key afterwards.
TEST_F(RegwardTest, MemberOfUsersCanWriteValuesAfterwards) {
  // Switching to another user id and group list needs root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const struct group* users = getgrnam("users");
  ASSERT_NE(users, nullptr);
  const gid_t usersGid = users->gr_gid;
  MakeKey(std::string(kKey) + "\\Options", 0700);
  // The key, and below it the values file, are made private, so a write by the member can succeed
  // only through the grant.
  chmod(Store().KeyDirectory(kKey).c_str(), 0700);
  chmod(root_.c_str(), 0755);
  chmod(temp_.c_str(), 0755);
  ASSERT_TRUE(Store().SetString(std::string(kKey) + "\\Options", "Linkbox", "COM1"));
  chmod((Store().KeyDirectory(std::string(kKey) + "\\Options") + "/.values").c_str(), 0600);
  // Above the key the store's folders must be searchable, as an installer makes them.
  for (const char* path : {"Software", "Software\\Corvane", "Software\\Corvane\\ProgramData"}) {
    chmod(Store().KeyDirectory(path).c_str(), 0755);
  }

  // The writes run in a forked child so that dropping privileges leaves the test process
  // untouched; the child reports through its exit status.
  auto writeAsUsersMember = [&](const char* text) {
    const pid_t child = fork();
    if (child == 0) {
      const gid_t groups[] = {usersGid};
      const bool dropped =
          setgroups(1, groups) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
      const bool wrote = dropped && Store().SetString(std::string(kKey) + "\\Options", "Linkbox", text) &&
                         Store().SetString(std::string(kKey) + "\\New", "Value", text);
      // _exit avoids running the child's copies of exit handlers and GoogleTest's state.
      _exit(wrote ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal counts as a failed write.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };

  // Before the grant the member is refused. Afterwards it can both rewrite a value and create a
  // new key.
  EXPECT_FALSE(writeAsUsersMember("COM2"));
  ASSERT_EQ(AddSecurityInfoToDesktopRegistryKeys(REGWARD_ROOT_LOCAL_MACHINE, kKey), 1);
  EXPECT_TRUE(writeAsUsersMember("COM3"));
  EXPECT_EQ(Store().GetValue(std::string(kKey) + "\\Options", "Linkbox"), RegValue::String("COM3"));
  EXPECT_EQ(Store().GetValue(std::string(kKey) + "\\New", "Value"), RegValue::String("COM3"));
}

TEST_F(RegwardTest, SymbolicLinksBelowTheKeyAreNotFollowed) {
  const std::string dir = MakeKey(kKey);
  const std::string outside = temp_ + "/outside";
  ASSERT_TRUE(fs::create_directory(outside));
  ASSERT_EQ(chmod(outside.c_str(), 0700), 0);
  {
    std::ofstream(outside + "/secret") << "x";
  }
  ASSERT_EQ(chmod((outside + "/secret").c_str(), 0600), 0);
  // One link makes an outside folder look like a subkey; the other takes the place of the values
  // file.
  fs::create_directory_symlink(outside, dir + "/Planted");
  fs::create_symlink(outside + "/secret", dir + "/.values");
  const std::string outsideBefore = AclText(outside);
  const std::string secretBefore = AclText(outside + "/secret");

  EXPECT_EQ(AddSecurityInfoToDesktopRegistryKeys(REGWARD_ROOT_LOCAL_MACHINE, kKey), 1);

  EXPECT_EQ(AclText(outside), outsideBefore);
  // Empty text means the outside folder still has no default list.
  EXPECT_EQ(AclText(outside, ACL_TYPE_DEFAULT), "");
  EXPECT_EQ(AclText(outside + "/secret"), secretBefore);
}

TEST_F(RegwardTest, StoreFoldersBeginningWithADotAreNotKeys) {
  const std::string dir = MakeKey(kKey);
  const std::string hidden = dir + "/.private";
  ASSERT_TRUE(fs::create_directory(hidden));
  ASSERT_EQ(chmod(hidden.c_str(), 0700), 0);

  EXPECT_EQ(AddSecurityInfoToDesktopRegistryKeys(REGWARD_ROOT_LOCAL_MACHINE, kKey), 1);

  // These are exactly the base entries of mode 0700, so the dot folder was not granted.
  EXPECT_EQ(AclText(hidden), "user::rwx,group::---,other::---");
}

// Every failure while the lists are built: its messages, the answer false, and no key
// touched.
TEST_F(RegwardTest, FailuresShowTheirMessagesAndChangeNothing) {
  struct Case {
    Step step;
    int error;
    std::vector<Shown> shown;
  };
  const std::string d = "(default)";
  // kReadKey with EACCES and kApplyDefault with EPERM fail without any message. kGetEntry and
  // kAddEntry add a second message after their own, and only kAddEntry with ENOMEM gives a
  // caption.
  const Case cases[] = {
      {Step::kUsersGroup, ENOENT, {{"Could not Allocate And InitializeSid", d}}},
      {Step::kValidGroup, EINVAL, {{"InValid SID", d}}},
      {Step::kReadKey, ENOMEM, {{"LocalAlloc Error", d}}},
      {Step::kReadKey, EACCES, {}},
      {Step::kExistingList, EINVAL, {{"Could not get existing DACL from security descriptor", d}}},
      {Step::kListInformation, EINVAL, {{"Could not get ACL information", d}}},
      {Step::kInitList, ENOMEM, {{"Could not initialize ACL", d}}},
      {Step::kGetEntry, EINVAL, {{"FAILURE From Get ACE", d}, {"Could not verify ACL Info", d}}},
      {Step::kAddEntry,
       ENOMEM,
       {{"ERROR_INSUFFICIENT_BUFFER", "FAILURE From AddAce"}, {"Could not verify ACL Info", d}}},
      {Step::kAddEntry, EINVAL, {{"FAILURE From Add ACE", d}, {"Could not verify ACL Info", d}}},
      {Step::kAddUsersEntry, ENOMEM, {{"Could not add ACE to new ACL", d}}},
      {Step::kNewListInformation, EINVAL, {{"Could not get ACL Information", d}}},
      {Step::kVerifyList, EINVAL, {{"Could not verify ACL Info", d}}},
      {Step::kCreateDefault, ENOMEM, {{"Could not create new Security Descriptor", d}}},
      {Step::kInitDefault, ENOMEM, {{"Could not Initialize new Security Descriptor", d}}},
      {Step::kAddDefault, EINVAL, {{"Could not add new ACL to the Security Descriptor", d}}},
      {Step::kApplyDefault, EPERM, {}},
  };
  const std::string top = MakeKey(kKey);
  const std::string below = MakeKey(std::string(kKey) + "\\Options", 0700);
  // The key starts with a named entry and a default list of its own, so any partial write would
  // show in the comparison.
  ASSERT_TRUE(SetAcl(top, "user::rwx,group::r-x,group:4343:r-x,mask::r-x,other::---"));
  ASSERT_TRUE(SetAcl(top, "user::rwx,group::r-x,other::---", ACL_TYPE_DEFAULT));
  ASSERT_TRUE(Store().SetString(kKey, "Linkbox", "COM1"));
  const std::map<std::string, std::string> before = {
      {"top", AclText(top)},
      {"top default", AclText(top, ACL_TYPE_DEFAULT)},
      {"below", AclText(below)},
      {"values", AclText(top + "/.values")},
  };
  for (const Case& c : cases) {
    // An enum class cannot be streamed, hence the cast.
    SCOPED_TRACE(static_cast<int>(c.step));
    g_shown.clear();
    int calls = 0;
    // Only the step under test reports its errno; every other step gets 0 and carries on.
    regward::SetFaultHookForTesting([&](Step step) {
      if (step != c.step) return 0;
      ++calls;
      return c.error;
    });

    EXPECT_EQ(AddSecurityInfoToDesktopRegistryKeys(REGWARD_ROOT_LOCAL_MACHINE, kKey), 0);

    // At least one call proves the run reached the step, so the missing change is due to the
    // failure and not to an earlier exit.
    EXPECT_GE(calls, 1);
    EXPECT_EQ(g_shown, c.shown);
    const std::map<std::string, std::string> after = {
        {"top", AclText(top)},
        {"top default", AclText(top, ACL_TYPE_DEFAULT)},
        {"below", AclText(below)},
        {"values", AclText(top + "/.values")},
    };
    // Compared as a map, so a mismatch names which list changed.
    EXPECT_EQ(after, before);
  }
  // With the seam quiet again the same key is granted.
  regward::SetFaultHookForTesting(nullptr);
  g_shown.clear();
  EXPECT_EQ(AddSecurityInfoToDesktopRegistryKeys(REGWARD_ROOT_LOCAL_MACHINE, kKey), 1);
  EXPECT_TRUE(g_shown.empty());
}

TEST_F(RegwardTest, DefaultHookWritesTheMessageToStandardError) {
  // With no hook set, the library writes to standard error. The scripted kAddEntry fault yields
  // two messages.
  RegwardSetMessageHook(nullptr);
  regward::SetFaultHookForTesting([](Step step) { return step == Step::kAddEntry ? ENOMEM : 0; });
  MakeKey(kKey);

  testing::internal::CaptureStderr();
  EXPECT_EQ(AddSecurityInfoToDesktopRegistryKeys(REGWARD_ROOT_LOCAL_MACHINE, kKey), 0);
  const std::string err = testing::internal::GetCapturedStderr();

  // A caption is written before its text, joined by a colon and a space, with one message per
  // line.
  EXPECT_EQ(err, "FAILURE From AddAce: ERROR_INSUFFICIENT_BUFFER\nCould not verify ACL Info\n");
  EXPECT_TRUE(g_shown.empty());
  // Setting a hook answers the one it replaces.
  EXPECT_NE(RegwardSetMessageHook(&CaptureMessage), &CaptureMessage);
  EXPECT_EQ(RegwardSetMessageHook(&CaptureMessage), &CaptureMessage);
}

TEST_F(RegwardTest, SharedLibraryExportsTheEntryPointsByTheirPlainNames) {
  // KIV_REGWARD_LIBRARY names the built shared library. RTLD_LOCAL keeps its symbols from
  // resolving anything else in the process.
  void* library = dlopen(KIV_REGWARD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using Grant = int (*)(RegwardRoot, const char*);
  using SetHook = RegwardMessageHook (*)(RegwardMessageHook);
  // Plain names are looked up, so the entry points must be exported unmangled.
  auto grant = reinterpret_cast<Grant>(dlsym(library, "AddSecurityInfoToDesktopRegistryKeys"));
  auto setHook = reinterpret_cast<SetHook>(dlsym(library, "RegwardSetMessageHook"));
  ASSERT_NE(grant, nullptr);
  ASSERT_NE(setHook, nullptr);
  // The settings store linked into it stays private.
  EXPECT_EQ(dlsym(library, "_ZNK14CRegistryStore12KeyDirectoryESt17basic_string_viewIcSt11char_traitsIcEE"),
            nullptr);
  // The hook is set through the loaded library's own entry point, so its messages reach g_shown.
  setHook(&CaptureMessage);
  const std::string dir = MakeKey(kKey, 0700);

  EXPECT_EQ(grant(REGWARD_ROOT_LOCAL_MACHINE, "Software\\Missing"), 0);
  EXPECT_EQ(grant(REGWARD_ROOT_LOCAL_MACHINE, kKey), 1);

  EXPECT_EQ(AclText(dir), "user::rwx,group::---,group:users:rwx,mask::rwx,other::---");
  EXPECT_TRUE(g_shown.empty());
  setHook(nullptr);
  dlclose(library);
}

}  // namespace
