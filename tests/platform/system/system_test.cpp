#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system.h"

namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "kiv-system-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1); else unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

}  // namespace

TEST(System, SharedDocumentsRootFollowsXdgDataHome) {
  {
    ScopedEnv data("XDG_DATA_HOME", "/srv/data/");
    EXPECT_EQ(SharedDocumentsRoot(), "/srv/data");
  }
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", "/home/tech");
  EXPECT_EQ(SharedDocumentsRoot(), "/home/tech/.local/share");
}

TEST(System, VersionKindIsModernUnlessOverridden) {
  EXPECT_EQ(SystemVersionKind(), 6);
  OverrideSystemVersionKind(5);
  EXPECT_EQ(SystemVersionKind(), 5);
  OverrideSystemVersionKind(0);
  EXPECT_EQ(SystemVersionKind(), 6);
}

TEST(System, ElevatedMeansEffectiveRoot) { EXPECT_EQ(IsProcessElevated(), geteuid() == 0); }

TEST(System, ProgramFolderIsTheExecutablesFolderInTheBuildTree) {
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(folder, exe.substr(0, exe.find_last_of('/') + 1));
}

TEST(System, FileNameOfIsWhatFollowsTheLastSlash) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {{"/srv/devices/TT101.kiv", "TT101.kiv"}, {"TT101.kiv", "TT101.kiv"},
                        {"/srv/devices/", ""},                     {"/", ""},
                        {"", ""},                                  {"a/b.c/d", "d"}};
  for (const Case& c : cases) EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
}

TEST(System, NormalizePath) {
  struct Case {
    const char* path;
    const char* normalized;
  };
  const Case cases[] = {
      {"/", "/"},           {"//usr//share/", "/usr/share"}, {"/a/./b/../c", "/a/c"},
      {"/../..", "/"},      {"/home/x/..", "/home"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizePath(c.path), c.normalized) << c.path;
  const std::string cwd = fs::current_path().string();
  EXPECT_EQ(NormalizePath("x/y"), cwd + "/x/y");
}

TEST(System, ProtectedLocations) {
  TempFolder folder;
  struct Case {
    std::string path;
    bool protectedTarget;
  };
  const Case cases[] = {
      {"/", true},
      {"/device.kiv", true},
      {"/usr/share/kiv/device.kiv", true},
      {"/usr", true},
      {"/etc/kiv.kiv", true},
      {"/bin/x", true},
      {"/lib/x", true},
      {"/sbin/x", true},
      {folder / "../../usr/x.kiv", true},
      {folder / "device.kiv", false},
      {folder / "new/deeper/device.kiv", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsProtectedLocation(c.path), c.protectedTarget) << c.path;

  // A file standing where a folder would have to be.
  { FILE* f = fopen((folder / "plain").c_str(), "w"); ASSERT_NE(f, nullptr); fclose(f); }
  EXPECT_TRUE(IsProtectedLocation(folder / "plain/device.kiv"));
}

TEST(System, TargetsThisUserCannotWriteAreProtected) {
  TempFolder folder;
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  ASSERT_EQ(mkdir((folder / "locked").c_str(), 0500), 0);
  EXPECT_TRUE(IsProtectedLocation(folder / "locked/device.kiv"));
  { FILE* f = fopen((folder / "readonly.kiv").c_str(), "w"); ASSERT_NE(f, nullptr); fclose(f); }
  ASSERT_EQ(chmod((folder / "readonly.kiv").c_str(), 0400), 0);
  EXPECT_TRUE(IsProtectedLocation(folder / "readonly.kiv"));
}

TEST(System, AtomicWriteReplacesAndKeepsPermissions) {
  TempFolder folder;
  const std::string path = folder / "file.bin";
  const std::string bytes("\x00\x01\xB0 data", 8);
  ASSERT_TRUE(WriteFileAtomically(path, bytes));
  std::string read;
  ASSERT_TRUE(ReadWholeFile(path, read));
  EXPECT_EQ(read, bytes);

  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  ASSERT_TRUE(WriteFileAtomically(path, "second"));
  ASSERT_TRUE(ReadWholeFile(path, read));
  EXPECT_EQ(read, "second");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);

  std::string error;
  EXPECT_FALSE(WriteFileAtomically(folder / "missing/file.bin", "x", &error));
  EXPECT_NE(error.find("missing/file.bin"), std::string::npos);
  EXPECT_FALSE(ReadWholeFile(folder / "none", read, &error));
  EXPECT_NE(error.find("none"), std::string::npos);
}

// Saving through a symbolic link writes the file it names, in that file's folder, and
// leaves the link as it was.
TEST(System, AtomicWriteThroughALinkWritesItsTargetAndKeepsTheLink) {
  TempFolder folder;
  ASSERT_EQ(mkdir((folder / "real").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((folder / "links").c_str(), 0700), 0);
  auto writeOld = [](const std::string& path) {
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("old", f);
    fclose(f);
  };
  writeOld(folder / "real/absolute.kiv");
  writeOld(folder / "real/relative.kiv");
  writeOld(folder / "real/chained.kiv");
  ASSERT_EQ(chmod((folder / "real/absolute.kiv").c_str(), 0640), 0);
  ASSERT_EQ(symlink((folder / "real/absolute.kiv").c_str(), (folder / "links/absolute.kiv").c_str()), 0);
  ASSERT_EQ(symlink("../real/relative.kiv", (folder / "links/relative.kiv").c_str()), 0);
  ASSERT_EQ(symlink("../real/chained.kiv", (folder / "links/middle.kiv").c_str()), 0);
  ASSERT_EQ(symlink("middle.kiv", (folder / "links/chained.kiv").c_str()), 0);
  ASSERT_EQ(symlink("../real/new.kiv", (folder / "links/dangling.kiv").c_str()), 0);
  struct Case {
    const char* link;
    const char* target;
  };
  const Case cases[] = {
      {"links/absolute.kiv", "real/absolute.kiv"},
      {"links/relative.kiv", "real/relative.kiv"},
      {"links/chained.kiv", "real/chained.kiv"},
      {"links/dangling.kiv", "real/new.kiv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(folder / c.link, "new bytes", &error)) << error;
    struct stat st;
    ASSERT_EQ(lstat((folder / c.link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    std::string read;
    ASSERT_TRUE(ReadWholeFile(folder / c.target, read));
    EXPECT_EQ(read, "new bytes");
  }
  struct stat st;
  ASSERT_EQ(stat((folder / "real/absolute.kiv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The links and the middle link of the chain, and four files: nothing left beside either.
  size_t links = 0;
  for (const auto& entry : fs::directory_iterator(folder / "links")) links += entry.is_symlink();
  EXPECT_EQ(links, 5u);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder / "real")) files += entry.exists();
  EXPECT_EQ(files, 4u);

  // Links that name each other are refused, and neither is replaced.
  ASSERT_EQ(symlink("loop-b", (folder / "links/loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", (folder / "links/loop-b").c_str()), 0);
  int errorNumber = 0;
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(folder / "links/loop-a", "x", &error, &errorNumber));
  EXPECT_EQ(errorNumber, ELOOP);
  EXPECT_NE(error.find("loop-a"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(folder / "links/loop-a"));
  EXPECT_TRUE(fs::is_symlink(folder / "links/loop-b"));
}

TEST(System, AtomicWriteReportsTheErrorNumberOfTheFailedStep) {
  TempFolder folder;
  { FILE* f = fopen((folder / "plain").c_str(), "w"); ASSERT_NE(f, nullptr); fclose(f); }
  // A name of 255 bytes is the longest the file system takes: it is replaced like any
  // other; one byte more is refused.
  const std::string longName(255, 'n');
  { FILE* f = fopen((folder / longName).c_str(), "w"); ASSERT_NE(f, nullptr); fputs("old", f); fclose(f); }
  struct Case {
    std::string path;
    bool written;
    int errorNumber;
  };
  const Case cases[] = {
      {folder / "new.bin", true, 0},
      {folder / "missing/file.bin", false, ENOENT},
      {folder / "plain/file.bin", false, ENOTDIR},
      {folder / longName, true, 0},
      {folder / (longName + "n"), false, ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    int errorNumber = -1;
    std::string error;
    EXPECT_EQ(WriteFileAtomically(c.path, "bytes", &error, &errorNumber), c.written) << c.path;
    EXPECT_EQ(errorNumber, c.errorNumber) << c.path;
    EXPECT_EQ(error.empty(), c.written) << c.path;
  }
  std::string read;
  ASSERT_TRUE(ReadWholeFile(folder / longName, read));
  EXPECT_EQ(read, "bytes");
  // Nothing is left beside the targets.
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(folder.path())) entries += entry.exists();
  EXPECT_EQ(entries, 3u);  // plain, new.bin and the long name
}
