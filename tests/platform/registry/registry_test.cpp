/*
 * Exercises the file-backed settings store: CRegistryStore maps backslash key paths onto folders
 * under a root, matches key and value names without regard to case while keeping their first
 * spelling, and keeps each key's values in a text file that FormatRegistryValues writes and
 * ParseRegistryValues reads back, skipping damaged lines. Forked processes check that a writer
 * exiting at once or killed mid-write loses no earlier value, and that concurrent writers lose
 * nothing while a reader never misses a stored value. CRegistryHelper creates missing values with
 * their default; CProfileSettings reads defaults without creating anything.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

const char kOptions[] = "Software\\Corvane\\ProgramData\\Kiv\\Options";

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "kiv-registry-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in pattern's own buffer, which is why the pattern is a mutable
    // string; the destructor removes the whole tree.
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  // Joins with a plain "/", so root / "" yields the folder path with a trailing slash.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is kept only when the variable was set, so the destructor can tell set from
    // unset; nested instances on one name restore in reverse order, innermost first.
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

// All 256 byte values, NUL included, used both as a value name and in the value's data.
std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

int CountFiles(const std::string& dir) {
  int count = 0;
  // Only regular files count, so a key's subfolders are not included.
  for (const auto& entry : fs::directory_iterator(dir)) count += entry.is_regular_file() ? 1 : 0;
  return count;
}

}  // namespace

TEST(RegistryStore, TwoSpellingsAreOneKey) {
  TempFolder root;
  CRegistryStore store(root / "machine");
  ASSERT_TRUE(store.SetString(kOptions, "Linkbox", "COM3"));
  ASSERT_TRUE(store.SetNumber("SOFTWARE\\corvane\\PROGRAMDATA\\KIV\\OPTIONS", "ModemDiagCheck", 5));

  const auto linkbox = store.GetValue("software\\CORVANE\\ProgramData\\KIV\\OPTIONS", "LINKBOX");
  ASSERT_TRUE(linkbox.has_value());
  EXPECT_EQ(*linkbox, RegValue::String("COM3"));
  EXPECT_EQ(store.GetValue(kOptions, "modemdiagcheck"), RegValue::Number(5));

  // One folder, spelled as it was created; names keep their first spelling.
  EXPECT_EQ(store.KeyDirectory("SOFTWARE\\CORVANE\\PROGRAMDATA\\KIV\\OPTIONS"),
            root / "machine/Software/Corvane/ProgramData/Kiv/Options");
  // Rewriting under another spelling replaces the value but keeps the name "Linkbox", so the key
  // still holds two values.
  ASSERT_TRUE(store.SetString(kOptions, "LINKBOX", "COM4"));
  const auto values = store.Values(kOptions);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].name, "Linkbox");
  EXPECT_EQ(values[0].value, RegValue::String("COM4"));
  EXPECT_EQ(store.SubKeys("software\\corvane\\programdata"), std::vector<std::string>{"Kiv"});
  // Leading, trailing and doubled separators name the same key.
  EXPECT_EQ(store.GetValue("\\Software\\\\Corvane\\ProgramData\\Kiv\\Options\\", "Linkbox"),
            RegValue::String("COM4"));
}

TEST(RegistryStore, MissingKeysAndValues) {
  TempFolder root;
  CRegistryStore store(root / "machine");
  EXPECT_FALSE(store.KeyExists(kOptions));
  EXPECT_FALSE(store.GetValue(kOptions, "Linkbox").has_value());
  EXPECT_TRUE(store.Values(kOptions).empty());
  EXPECT_FALSE(store.DeleteValue(kOptions, "Linkbox"));
  EXPECT_FALSE(fs::exists(root / "machine"));  // reading creates nothing

  // A created key exists but holds no values.
  ASSERT_TRUE(store.CreateKey(kOptions));
  EXPECT_TRUE(store.KeyExists(kOptions));
  EXPECT_FALSE(store.GetValue(kOptions, "Linkbox").has_value());
  ASSERT_TRUE(store.SetString(kOptions, "Linkbox", "COM1"));
  EXPECT_TRUE(store.DeleteValue(kOptions, "LINKBOX"));
  EXPECT_FALSE(store.GetValue(kOptions, "Linkbox").has_value());
}

TEST(RegistryStore, ValuesAndNamesHoldAnyBytes) {
  TempFolder root;
  CRegistryStore store(root / "machine");
  const std::string bytes = AllBytes();
  // The component a/b%c holds the folder separator, and others start with a dot, hold control
  // bytes or a high byte, so the SubKeys checks below show that the names on disk are not the key
  // text as it stands.
  const std::string key = std::string("Odd\\a/b%c\\.hidden\\ctl\x01\x7F\\\xB0" "F");
  ASSERT_TRUE(store.SetString(key, bytes, bytes + "\r\n\"quoted\"\\"));
  // The empty name is a value of its own.
  ASSERT_TRUE(store.SetString(key, "", "empty name"));
  ASSERT_TRUE(store.SetNumber(key, "max", 0xFFFFFFFFu));
  EXPECT_EQ(store.GetValue(key, bytes), RegValue::String(bytes + "\r\n\"quoted\"\\"));
  EXPECT_EQ(store.GetValue(key, ""), RegValue::String("empty name"));
  EXPECT_EQ(store.GetValue(key, "MAX"), RegValue::Number(0xFFFFFFFFu));
  EXPECT_EQ(store.SubKeys("Odd"), std::vector<std::string>{"a/b%c"});
  EXPECT_EQ(store.SubKeys("Odd\\a/b%c"), std::vector<std::string>{".hidden"});
  // The store's own files never show as keys.
  EXPECT_TRUE(store.SubKeys(key).empty());
}

TEST(RegistryStore, ValuesFileFormat) {
  const std::vector<RegNamedValue> values = {
      {"Linkbox", RegValue::String("COM1")},
      {"ModemDiagCheck", RegValue::Number(1)},
      {"Unit", RegValue::String("m\xB3/h \"x\"\\")},
  };
  // The file opens with a comment line, then one line per value: its type, its quoted name and its
  // data; 0xB3, the quote and the backslash are written as \xHH escapes (\xB3, \x22, \x5C).
  const std::string text = FormatRegistryValues(values);
  EXPECT_EQ(text,
            "# Kiv settings key, one value a line\n"
            "sz \"Linkbox\" \"COM1\"\n"
            "dword \"ModemDiagCheck\" 1\n"
            "sz \"Unit\" \"m\\xB3/h \\x22x\\x22\\x5C\"\n");
  EXPECT_EQ(ParseRegistryValues(text), values);
}

TEST(RegistryStore, DamagedLinesAreSkipped) {
  const std::string text =
      "sz \"Good\" \"1\"\r\n"
      "sz \"NoEnd\" \"abc\n"
      "dword \"Big\" 4294967296\n"
      "dword \"Neg\" -1\n"
      "sz \"BadEscape\" \"\\q\"\n"
      "sz \"ShortHex\" \"\\x4\"\n"
      "qword \"Kind\" 1\n"
      "sz \"Trailing\" \"x\" junk\n"
      "sz \"good\" \"duplicate\"\n"
      "   # a comment\n"
      "dword \"Last\" 4294967295";
  // Of the eleven lines only "Good" (its CRLF tolerated) and "Last" (the dword maximum, no final
  // newline) survive. The rest are skipped: an unclosed quote, 4294967296 (one past the dword
  // range), a negative number, an unknown escape, a one-digit hex escape, an unknown type,
  // trailing text, a name repeating "Good" in another case (the first is kept), and a comment.
  const auto values = ParseRegistryValues(text);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], (RegNamedValue{"Good", RegValue::String("1")}));
  EXPECT_EQ(values[1], (RegNamedValue{"Last", RegValue::Number(0xFFFFFFFFu)}));
}

TEST(RegistryStore, AValueSurvivesAWriterThatExitsAtOnce) {
  TempFolder root;
  CRegistryStore store(root / "machine");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // _exit skips destructors and buffer flushes, so both values must already be on disk when each
    // Set call returns true.
    const bool ok = store.SetString(kOptions, "User Name", "Technician") &&
                    store.SetNumber(kOptions, "Journal", 1);
    _exit(ok ? 0 : 1);  // no destructors, no flushing of any buffer
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(store.GetValue(kOptions, "User Name"), RegValue::String("Technician"));
  EXPECT_EQ(store.GetValue(kOptions, "Journal"), RegValue::Number(1));
}

TEST(RegistryStore, AWriterKilledMidWriteLosesNothingWrittenBefore) {
  TempFolder root;
  CRegistryStore store(root / "machine");
  int ready[2];
  // The child sends one byte once "Stable" is stored, so the kill below always comes after that
  // write.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    if (!store.SetString(kOptions, "Stable", "kept")) _exit(1);
    const char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    // Rewrites "Counter" endlessly with lengths from 0 to 4999 bytes, so the kill most likely
    // lands in the middle of a write.
    for (unsigned i = 0;; ++i) store.SetString(kOptions, "Counter", std::string(i % 5000, 'x'));
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  // Let it rewrite the file a while, then kill it wherever it is.
  for (int i = 0; i < 200; ++i) (void)store.GetValue(kOptions, "Counter");
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);

  EXPECT_EQ(store.GetValue(kOptions, "Stable"), RegValue::String("kept"));
  const auto values = store.Values(kOptions);
  // At most "Stable" and "Counter"; a half-written file would show as fewer or garbled values.
  EXPECT_LE(values.size(), 2u);
  // The next write succeeds and clears what the killed writer left behind.
  ASSERT_TRUE(store.SetString(kOptions, "After", "yes"));
  EXPECT_EQ(store.GetValue(kOptions, "Stable"), RegValue::String("kept"));
  // Two regular files means no other file of the killed writer remains in the key's folder.
  EXPECT_EQ(CountFiles(store.KeyDirectory(kOptions)), 2);  // .values and .lock
}

TEST(RegistryStore, ConcurrentWritersKeepEveryValueAndReadersSeeWholeFiles) {
  TempFolder root;
  CRegistryStore store(root / "machine");
  ASSERT_TRUE(store.SetString(kOptions, "Stable", "kept"));
  // Two writer processes and one reader process, all released at once.
  int go[2];
  // Every child blocks in read until all write ends of the pipe are closed, which makes the three
  // start together.
  ASSERT_EQ(pipe(go), 0);
  pid_t children[3];
  for (int c = 0; c < 3; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] != 0) continue;
    // Each child closes its copy of the write end; otherwise its own open end would keep its read
    // from ever seeing end of file.
    close(go[1]);
    char start = 0;
    if (read(go[0], &start, 1) != 0) _exit(1);  // released when the pipe closes
    if (c == 2) {
      // The reader: until both writers are through, "Stable" must never be missing.
      for (int round = 0; round < 100000; ++round) {
        // Exit code 2 tells a missing "Stable" apart from a writer's failure, which exits with 1.
        if (store.GetValue(kOptions, "Stable") != RegValue::String("kept")) _exit(2);
        // The reader stops once each writer's last value, number 39, is visible, or after 100000
        // rounds.
        if (store.GetValue(kOptions, "P0-39") && store.GetValue(kOptions, "P1-39")) break;
      }
      _exit(0);
    }
    for (int i = 0; i < 40; ++i) {
      if (!store.SetNumber(kOptions, "P" + std::to_string(c) + "-" + std::to_string(i), i)) _exit(1);
    }
    _exit(0);
  }
  close(go[0]);
  // Closing the parent's write end is what releases the children.
  close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // 1 for "Stable" plus 40 values from each of the two writers gives 81, so no writer's update
  // overwrote the other's.
  EXPECT_EQ(store.Values(kOptions).size(), 81u);
}

TEST(RegistryStore, TwoRootsNeverSeeEachOther) {
  TempFolder root;
  // KIV_REGISTRY_ROOT names the machine root directly, while the profile root goes under
  // XDG_CONFIG_HOME/kiv/profile.
  ScopedEnv registry("KIV_REGISTRY_ROOT", (root / "machine").c_str());
  ScopedEnv config("XDG_CONFIG_HOME", (root / "config").c_str());
  EXPECT_EQ(CRegistryStore::MachineRoot(), root / "machine");
  EXPECT_EQ(CRegistryStore::ProfileRoot(), root / "config/kiv/profile");

  const CRegistryStore machine = CRegistryStore::Machine();
  const CRegistryStore profile = CRegistryStore::Profile();
  ASSERT_TRUE(machine.SetString(kOptions, "Linkbox", "COM2"));
  ASSERT_TRUE(profile.SetString(kOptions, "Linkbox", "COM7"));
  EXPECT_EQ(machine.GetValue(kOptions, "Linkbox"), RegValue::String("COM2"));
  EXPECT_EQ(profile.GetValue(kOptions, "Linkbox"), RegValue::String("COM7"));
  ASSERT_TRUE(machine.SetString(kOptions, "OnlyHere", "1"));
  EXPECT_FALSE(profile.GetValue(kOptions, "OnlyHere").has_value());
}

TEST(RegistryStore, MachineRootFallsBackToTheConfigFolder) {
  if (fs::exists("/var/lib/kiv/registry")) GTEST_SKIP() << "a machine registry is installed";
  TempFolder root;
  // With KIV_REGISTRY_ROOT unset, the machine root falls back to XDG_CONFIG_HOME/kiv/registry, and
  // then to HOME/.config/kiv/registry once XDG_CONFIG_HOME is unset too.
  ScopedEnv registry("KIV_REGISTRY_ROOT", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", (root / "config").c_str());
  EXPECT_EQ(CRegistryStore::MachineRoot(), root / "config/kiv/registry");
  ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home("HOME", (root / "home").c_str());
  EXPECT_EQ(CRegistryStore::MachineRoot(), root / "home/.config/kiv/registry");
}

TEST(RegistryHelper, MissingValuesAreCreatedWithTheirDefault) {
  TempFolder root;
  CRegistryHelper helper{CRegistryStore(root / "machine")};
  const char key[] = "Software\\Corvane\\ProgramData\\KIV\\Options";
  std::string text;
  // A missing value answers true with the default, and the default is written into the store.
  EXPECT_TRUE(helper.GetString(text, "COM1", key, "Linkbox"));
  EXPECT_EQ(text, "COM1");
  EXPECT_EQ(helper.Store().GetValue(key, "Linkbox"), RegValue::String("COM1"));
  uint32_t number = 0;
  EXPECT_TRUE(helper.GetDword(number, 1, key, "Journal"));
  EXPECT_EQ(number, 1u);
  EXPECT_EQ(helper.Store().GetValue(key, "Journal"), RegValue::Number(1));

  // A value of the other type leaves the default and stays as it is.
  EXPECT_TRUE(helper.GetString(text, "fallback", key, "Journal"));
  EXPECT_EQ(text, "fallback");
  EXPECT_TRUE(helper.GetDword(number, 7, key, "Linkbox"));
  EXPECT_EQ(number, 7u);
  EXPECT_EQ(helper.Store().GetValue(key, "Linkbox"), RegValue::String("COM1"));

  // Values longer than 255 bytes come back whole.
  ASSERT_TRUE(helper.SetString(std::string(1000, 'p'), key, "DevicePath"));
  EXPECT_TRUE(helper.GetString(text, "", key, "DevicePath"));
  EXPECT_EQ(text, std::string(1000, 'p'));
  ASSERT_TRUE(helper.SetDword(3600, key, "ModemDiagCheck"));
  EXPECT_TRUE(helper.GetDword(number, 1, key, "MODEMDIAGCHECK"));
  EXPECT_EQ(number, 3600u);
}

TEST(RegistryHelper, AKeyThatCannotBeCreatedFails) {
  TempFolder root;
  // A file where the root folder should be.
  ASSERT_TRUE(CRegistryStore(root / "").SetString("x", "y", "z"));
  { FILE* f = fopen((root / "blocked").c_str(), "w"); ASSERT_NE(f, nullptr); fclose(f); }
  CRegistryHelper helper{CRegistryStore(root / "blocked")};
  std::string text;
  EXPECT_FALSE(helper.GetString(text, "COM1", kOptions, "Linkbox"));
  // On failure the default still comes back in text.
  EXPECT_EQ(text, "COM1");
  EXPECT_FALSE(helper.SetDword(1, kOptions, "Journal"));
}

TEST(ProfileSettings, MissingValuesReadAsDefaultAndAreNotCreated) {
  TempFolder root;
  // Each section becomes the key Software\Corvane\KIV\<section> under the store's root, as the
  // last check shows.
  CProfileSettings profile(CRegistryStore(root / "profile"), "Corvane", "KIV");
  EXPECT_EQ(profile.GetProfileString("Options", "Linkbox", "COM1"), "COM1");
  EXPECT_EQ(profile.GetProfileInt("Options", "Journal", 1), 1u);
  // Reading defaults creates no folder at all.
  EXPECT_FALSE(fs::exists(root / "profile"));
  ASSERT_TRUE(profile.WriteProfileString("Options", "Linkbox", "COM2"));
  ASSERT_TRUE(profile.WriteProfileInt("Tip", "StartUp", 0));
  // Section and entry names match without regard to case.
  EXPECT_EQ(profile.GetProfileString("OPTIONS", "linkbox", "COM1"), "COM2");
  EXPECT_EQ(profile.GetProfileInt("Tip", "StartUp", 9), 0u);
  EXPECT_EQ(profile.GetProfileInt("Options", "Linkbox", 9), 9u);  // a string is not a number
  EXPECT_TRUE(fs::is_directory(root / "profile/Software/Corvane/KIV/Options"));
}
