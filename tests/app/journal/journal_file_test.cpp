// The journal file: the hand-built fixture read and written back byte for byte, round
// trips, string and count escapes, damaged files, and the live journal's open, add and
// save cycle on disk.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <utility>

#include "tests/app/journal/journal_fixture.h"

namespace kivtest {
namespace {

TEST(JournalFile, FixtureLoadsWithItsEntries) {
  CChangeJournal journal;
  journal.LoadBytes(FixtureBytes());
  ASSERT_EQ(journal.GetCount(), 4u);
  const CCJournalEntry& start = *journal.GetEntry(0);
  EXPECT_EQ(start.m_strUser, "Tech");
  EXPECT_EQ(start.m_strAction, "[Start Journal]");
  EXPECT_EQ(start.m_strTag, "");
  const CCJournalEntry& write = *journal.GetEntry(1);
  EXPECT_EQ(write.m_strTag, "FT-101");
  EXPECT_EQ(write.m_strAction, "Write");
  EXPECT_EQ(write.m_strParameter, "Engineering Units PV1");
  EXPECT_EQ(write.m_strValue, "\xB0" "F");
  EXPECT_EQ(write.m_strResult, "OK");
  const CCJournalEntry& read = *journal.GetEntry(2);
  EXPECT_EQ(read.m_strAction, "Read");
  EXPECT_EQ(read.m_strParameter, "Notes");
  EXPECT_EQ(read.m_strValue, std::string(300, 'x'));
  EXPECT_EQ(read.m_strResult, "Error (3)");
  EXPECT_EQ(journal.GetEntry(3)->m_strAction, "[End Journal]");
  EXPECT_LT(start.m_time, journal.GetEntry(3)->m_time);
  EXPECT_EQ(journal.GetEntry(4), nullptr);
}

TEST(JournalFile, FixtureWritesBackByteForByte) {
  const std::string bytes = FixtureBytes();
  ASSERT_EQ(bytes.size(), 478u);
  CChangeJournal journal;
  journal.LoadBytes(bytes);
  EXPECT_EQ(journal.StoreBytes(), bytes);
}

TEST(JournalFile, EmptyJournalIsTwoZeroBytes) {
  CChangeJournal journal;
  EXPECT_EQ(journal.StoreBytes(), Bytes({0, 0}));
}

// One entry whose value has the given length: the texts before it are empty.
std::string OneEntryBytes(const std::string& lengthPrefix, size_t valueLength) {
  return Bytes({0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00}) + "CCJournalEntry" +
         Bytes({0x04, 0x03, 0x02, 0x01}) + Bytes({0, 0, 0, 0, 0}) + lengthPrefix +
         std::string(valueLength, 'v') + Bytes({0});
}

TEST(JournalFile, TextLengthPrefixes) {
  struct Case {
    size_t length;
    std::string prefix;
  };
  const Case cases[] = {
      {0, Bytes({0x00})},
      {254, Bytes({0xFE})},
      {255, Bytes({0xFF, 0xFF, 0x00})},
      {256, Bytes({0xFF, 0x00, 0x01})},
      {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
      {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    CChangeJournal journal;
    auto entry = std::make_unique<CCJournalEntry>();
    entry->m_time = 0x01020304;
    entry->m_strValue = std::string(c.length, 'v');
    journal.Append(std::move(entry));
    const std::string bytes = journal.StoreBytes();
    EXPECT_EQ(bytes, OneEntryBytes(c.prefix, c.length));
    CChangeJournal back;
    back.LoadBytes(bytes);
    ASSERT_EQ(back.GetCount(), 1u);
    EXPECT_EQ(back.GetEntry(0)->m_strValue.size(), c.length);
  }
}

TEST(JournalFile, SaveAndReloadRoundTripIsIdentical) {
  CChangeJournal journal;
  const std::vector<std::vector<std::string>> rows = {
      {"Tech", "", "", "[Start Journal]", "", "", ""},
      {"Tech", "PT-7", "", "Write", "Lower Range Value", "-12.5", "OK"},
      {"A. N. Other", "PT-7", "", "Upload", "", "", "Error (255)"},
      {std::string(255, 'u'), std::string(300, 't'), "", "Read", std::string(70000, 'p'), "\xB5\xB0\xB2", "OK"},
      {"Tech", "", "", "[End Journal]", "", "", ""},
  };
  uint32_t time = 0xFFFFFFF0u;
  for (const auto& row : rows) {
    auto entry = std::make_unique<CCJournalEntry>();
    entry->m_time = time++;
    entry->m_strUser = row[0];
    entry->m_strTag = row[1];
    entry->m_strSpare = row[2];
    entry->m_strAction = row[3];
    entry->m_strParameter = row[4];
    entry->m_strValue = row[5];
    entry->m_strResult = row[6];
    journal.Append(std::move(entry));
  }
  const std::string bytes = journal.StoreBytes();
  // Only the first record names the class; the later ones refer back to it.
  EXPECT_EQ(bytes.substr(0, 8), Bytes({0x05, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00}));
  CChangeJournal back;
  back.LoadBytes(bytes);
  ASSERT_EQ(back.GetCount(), journal.GetCount());
  for (uint32_t i = 0; i < journal.GetCount(); ++i) EXPECT_TRUE(*back.GetEntry(i) == *journal.GetEntry(i)) << i;
  EXPECT_EQ(back.StoreBytes(), bytes);
}

TEST(JournalFile, CountsAbove65534UseTheEscape) {
  struct Case {
    uint32_t count;
    std::string head;
  };
  const Case cases[] = {
      {65534, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
      {65535, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF})},
      {70000, Bytes({0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    CChangeJournal journal;
    for (uint32_t i = 0; i < c.count; ++i) {
      auto entry = std::make_unique<CCJournalEntry>();
      entry->m_time = i;
      journal.Append(std::move(entry));
    }
    const std::string bytes = journal.StoreBytes();
    EXPECT_EQ(bytes.substr(0, c.head.size()), c.head);
    // Every later record is 0x8001 and the entry data (4 + 7 empty texts).
    EXPECT_EQ(bytes.substr(bytes.size() - 13, 2), Bytes({0x01, 0x80}));
    CChangeJournal back;
    back.LoadBytes(bytes);
    ASSERT_EQ(back.GetCount(), c.count);
    EXPECT_EQ(back.GetEntry(c.count - 1)->m_time, c.count - 1);
  }
}

TEST(JournalFile, DamagedBytesThrowAndLeaveNoEntries) {
  const std::string fixture = FixtureBytes();
  const std::string entryClass = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00}) + "CCJournalEntry";
  const std::string entryData = Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty file", ""},
      {"half a count", Bytes({0x01})},
      {"count without records", Bytes({0x02, 0x00})},
      {"unknown class", Bytes({0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00}) + "CCJournalEntrx" + entryData},
      {"other schema", Bytes({0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x0E, 0x00}) + "CCJournalEntry" + entryData},
      {"known class of another kind", Bytes({0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00}) + "CChangeJournal" +
                                          Bytes({0x00, 0x00})},
      {"reference to a class never read", Bytes({0x01, 0x00, 0x05, 0x80}) + entryData},
      {"back-reference to an entry", Bytes({0x02, 0x00}) + entryClass + entryData + Bytes({0x02, 0x00})},
      {"null entry", Bytes({0x01, 0x00, 0x00, 0x00})},
      {"count larger than the file", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) + entryClass + entryData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CChangeJournal journal;
    journal.Append(std::make_unique<CCJournalEntry>());
    EXPECT_THROW(journal.LoadBytes(c.bytes), CArchiveException);
    EXPECT_EQ(journal.GetCount(), 0u);
  }
  // Every truncation of the fixture.
  for (size_t length = 0; length < fixture.size(); ++length) {
    CChangeJournal journal;
    EXPECT_THROW(journal.LoadBytes(fixture.substr(0, length)), CArchiveException) << length;
    EXPECT_EQ(journal.GetCount(), 0u);
  }
}

// --- The live journal on disk -----------------------------------------------------------

TEST_F(JournalTest, MissingFileIsCreatedHoldingTwoZeroBytes) {
  {
    CChangeJournal journal(JournalPath().string(), 0);
    EXPECT_TRUE(journal.IsEnabled());
    ASSERT_EQ(journal.GetCount(), 1u);
    EXPECT_EQ(journal.GetEntry(0)->m_strAction, "[Start Journal]");
    EXPECT_EQ(journal.GetEntry(0)->m_strUser, "Tech");
    EXPECT_EQ(journal.GetEntry(0)->m_time, kFixedTime);
    EXPECT_EQ(journal.GetSavedCount(), 1u);
    EXPECT_EQ(ReadBytes(JournalPath()), Bytes({0, 0}));
  }
  // Nothing journaled: neither marker is written.
  EXPECT_EQ(ReadBytes(JournalPath()), Bytes({0, 0}));
  EXPECT_TRUE(app->shown.empty());
}

TEST_F(JournalTest, OneWriteOnAFileOfNEntriesWritesNPlusThree) {
  const std::string fixture = FixtureBytes();
  WriteBytes(JournalPath(), fixture);
  NamedParameter lrv(12, "Lower Range Value", "0.0", "-12.5");
  {
    CChangeJournal journal(JournalPath().string(), 0);
    ASSERT_EQ(journal.GetCount(), 5u);
    EXPECT_EQ(journal.AddEntry(Operation(1, lrv, 0x1800), 0x1800), 0);
  }
  const std::string bytes = ReadBytes(JournalPath());
  // The loaded records stay as they were; three follow.
  EXPECT_EQ(bytes.substr(0, 2), Bytes({0x07, 0x00}));
  EXPECT_EQ(bytes.substr(2, fixture.size() - 2), fixture.substr(2));
  CChangeJournal back;
  back.LoadBytes(bytes);
  ASSERT_EQ(back.GetCount(), 7u);
  EXPECT_EQ(back.GetEntry(4)->m_strAction, "[Start Journal]");
  EXPECT_EQ(back.GetEntry(5)->m_strAction, "Write");
  EXPECT_EQ(back.GetEntry(5)->m_strParameter, "Lower Range Value");
  EXPECT_EQ(back.GetEntry(5)->m_strValue, "-12.5");
  EXPECT_EQ(back.GetEntry(5)->m_strResult, "OK");
  EXPECT_EQ(back.GetEntry(6)->m_strAction, "[End Journal]");
  EXPECT_EQ(back.GetEntry(6)->m_strUser, "Tech");
  EXPECT_TRUE(app->shown.empty());
}

// Each entry is on disk as soon as it is made: a program killed after a write (no exit,
// no end marker) leaves the loaded entries, the start marker and the write in the file.
TEST_F(JournalTest, EntryIsOnDiskWhenTheProgramIsKilledAfterIt) {
  const std::string fixture = FixtureBytes();
  WriteBytes(JournalPath(), fixture);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The program: opens its live journal, journals one write, says so and waits to be
    // killed. The journal is never destroyed.
    ::close(ready[0]);
    NamedParameter lrv(12, "Lower Range Value", "0.0", "-12.5");
    auto* journal = new CChangeJournal(JournalPath().string(), 0);
    const char done = journal->AddEntry(Operation(1, lrv, 0x1800), 0x1800) == 0 ? 'w' : 'x';
    if (::write(ready[1], &done, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char done = 0;
  const ssize_t got = ::read(ready[0], &done, 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1);
  EXPECT_EQ(done, 'w');
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // Six entries: the four loaded, then the start marker and the write, written out here by
  // hand (time 0x66669980, user "Tech").
  const std::string start = Bytes({0x01, 0x80, 0x80, 0x99, 0x66, 0x66, 4, 'T', 'e', 'c', 'h', 0, 0, 15, '[', 'S',
                                   't', 'a', 'r', 't', ' ', 'J', 'o', 'u', 'r', 'n', 'a', 'l', ']', 0, 0, 0});
  const std::string write = Bytes({0x01, 0x80, 0x80, 0x99, 0x66, 0x66, 4, 'T', 'e', 'c', 'h', 0, 0, 5, 'W',
                                   'r', 'i', 't', 'e', 17, 'L', 'o', 'w', 'e', 'r', ' ', 'R', 'a', 'n', 'g', 'e',
                                   ' ', 'V', 'a', 'l', 'u', 'e', 5, '-', '1', '2', '.', '5', 2, 'O', 'K'});
  EXPECT_EQ(ReadBytes(JournalPath()), Bytes({0x06, 0x00}) + fixture.substr(2) + start + write);
  // Only the journal file is in the folder: no temporary file was left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(deviceFolder)) ++files;
  EXPECT_EQ(files, 1);
}

ino_t InodeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

// Where the first entry's user name "Tech" starts in the fixture, its length byte first:
// after the count (2), the class record (20) and the time (4).
constexpr size_t kFixtureUserAt = 26;

// Each entry goes into the file where it is (the file is kept, not replaced by a new one)
// and leaves it holding exactly what a whole rewrite of the journal gives.
TEST_F(JournalTest, EntriesAreAppendedInPlaceAsTheWholeArchive) {
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file yet
    uint32_t loaded;
  };
  const Case cases[] = {
      {"missing file", "", 0},
      {"empty journal", Bytes({0, 0}), 0},
      {"four entries", FixtureBytes(), 4},
  };
  NamedParameter lrv(12, "Lower Range Value", "0.0", "-12.5");
  NamedParameter notes(60, "Notes", std::string(300, 'n'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(JournalPath());
    if (!c.bytes.empty()) WriteBytes(JournalPath(), c.bytes);
    ino_t inode = 0;
    {
      CChangeJournal journal(JournalPath().string(), 0);
      inode = InodeOf(JournalPath());
      for (int i = 0; i < 3; ++i) {
        journal.AddEntry(i == 1 ? Operation(0, notes, 0x0800) : Operation(1, lrv, 0x1800), 0x1800);
        EXPECT_EQ(ReadBytes(JournalPath()), journal.StoreBytes()) << i;
        EXPECT_EQ(InodeOf(JournalPath()), inode) << i;
      }
    }
    // The end marker goes the same way.
    const std::string bytes = ReadBytes(JournalPath());
    CChangeJournal back;
    back.LoadBytes(bytes);
    ASSERT_EQ(back.GetCount(), c.loaded + 5);
    EXPECT_EQ(back.GetEntry(c.loaded + 2)->m_strValue, std::string(300, 'n'));
    EXPECT_EQ(back.GetEntry(c.loaded + 4)->m_strAction, "[End Journal]");
    EXPECT_EQ(back.StoreBytes(), bytes);
    EXPECT_EQ(InodeOf(JournalPath()), inode);
  }
  EXPECT_TRUE(app->shown.empty());
}

// From 0xFFFF entries on the count takes its 32-bit form, which moves every record: the file
// is rewritten whole once, and appended to again after that.
TEST_F(JournalTest, CountOutgrowingSixteenBitsRewritesTheFileWholeOnce) {
  {
    CChangeJournal built;
    for (uint32_t i = 0; i < 0xFFFD; ++i) {
      auto entry = std::make_unique<CCJournalEntry>();
      entry->m_time = i;
      built.Append(std::move(entry));
    }
    WriteBytes(JournalPath(), built.StoreBytes());
  }
  NamedParameter lrv(12, "Lower Range Value", "0.0", "-12.5");
  CChangeJournal journal(JournalPath().string(), 0);
  const ino_t loaded = InodeOf(JournalPath());
  // The start marker and the entry make 0xFFFF.
  journal.AddEntry(Operation(1, lrv, 0x1800), 0x1800);
  ASSERT_EQ(journal.GetCount(), 0xFFFFu);
  std::string bytes = ReadBytes(JournalPath());
  EXPECT_EQ(bytes.substr(0, 6), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
  EXPECT_TRUE(bytes == journal.StoreBytes());
  const ino_t rewritten = InodeOf(JournalPath());
  EXPECT_NE(rewritten, loaded);
  journal.AddEntry(Operation(1, lrv, 0x1800), 0x1800);
  bytes = ReadBytes(JournalPath());
  EXPECT_EQ(bytes.substr(0, 6), Bytes({0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}));
  EXPECT_TRUE(bytes == journal.StoreBytes());
  EXPECT_EQ(InodeOf(JournalPath()), rewritten);
  EXPECT_TRUE(app->shown.empty());
}

// A file another program changed since the journal last wrote it is not appended to (the
// records would land in the middle of others, or after a change the journal never saw):
// the journal writes it whole again.
TEST_F(JournalTest, FileChangedUnderTheJournalIsRewrittenWhole) {
  const std::filesystem::path other = deviceFolder / "other.jrl";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;  // given the bytes the file holds
  };
  const Case cases[] = {
      {"replaced by a file of the same length",
       [&](std::string bytes) {
         bytes[kFixtureUserAt + 1] = 't';
         WriteBytes(other, bytes);
         std::filesystem::rename(other, JournalPath());
       }},
      {"an early record rewritten longer in place",
       [&](std::string bytes) {
         bytes.replace(kFixtureUserAt, 5, Bytes({0x0A}) + "Technician");
         WriteBytes(JournalPath(), bytes);
       }},
  };
  NamedParameter lrv(12, "Lower Range Value", "0.0", "-12.5");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(JournalPath(), FixtureBytes());
    CChangeJournal journal(JournalPath().string(), 0);
    journal.AddEntry(Operation(1, lrv, 0x1800), 0x1800);
    ASSERT_EQ(ReadBytes(JournalPath()), journal.StoreBytes());
    c.change(ReadBytes(JournalPath()));
    journal.AddEntry(Operation(1, lrv, 0x1800), 0x1800);
    EXPECT_EQ(ReadBytes(JournalPath()), journal.StoreBytes());
  }
  EXPECT_TRUE(app->shown.empty());
}

// A program that dies between the two steps of an append leaves records that its count
// does not reach: the file loads with the old count, and the next append writes over them.
TEST_F(JournalTest, RecordsOfAnAppendCutShortAreNotReadAndAreWrittenOver) {
  const std::string fixture = FixtureBytes();
  WriteBytes(JournalPath(), fixture + Bytes({0x01, 0x80}) + std::string(300, 'z'));
  NamedParameter lrv(12, "Lower Range Value", "0.0", "-12.5");
  CChangeJournal journal(JournalPath().string(), 0);
  ASSERT_TRUE(journal.IsEnabled());
  EXPECT_EQ(journal.GetCount(), 5u);
  journal.AddEntry(Operation(1, lrv, 0x1800), 0x1800);
  EXPECT_EQ(ReadBytes(JournalPath()), journal.StoreBytes());
  EXPECT_TRUE(app->shown.empty());
}

// Appends keep the bytes the file holds, so a file laid out otherwise than this program
// writes it (a count or a length in a longer form than it needs) is rewritten whole with
// its first new entry: the file then holds exactly what a whole rewrite gives.
TEST_F(JournalTest, FileInLongerFormsThanNeededIsRewrittenWholeAtTheFirstEntry) {
  const std::string fixture = FixtureBytes();
  std::string wideLength = fixture;
  wideLength.replace(kFixtureUserAt, 1, Bytes({0xFF, 0x04, 0x00}));
  const std::pair<const char*, std::string> cases[] = {
      {"count in its 32-bit form", Bytes({0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00}) + fixture.substr(2)},
      {"a user name's length in its 16-bit form", wideLength},
  };
  NamedParameter lrv(12, "Lower Range Value", "0.0", "-12.5");
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    WriteBytes(JournalPath(), bytes);
    CChangeJournal journal(JournalPath().string(), 0);
    ASSERT_EQ(journal.GetCount(), 5u);
    EXPECT_EQ(journal.GetEntry(0)->m_strUser, "Tech");
    journal.AddEntry(Operation(1, lrv, 0x1800), 0x1800);
    EXPECT_EQ(ReadBytes(JournalPath()), journal.StoreBytes());
  }
  EXPECT_TRUE(app->shown.empty());
}

// A journal that can no longer be written is told once, not at every entry; the entries
// stay in memory and go into the file with the next write that succeeds.
TEST_F(JournalTest, WriteFailureIsToldOnceAndTheNextWriteCatchesUp) {
  NamedParameter notes(60, "Notes", "hello");
  CChangeJournal journal(JournalPath().string(), 0);
  std::filesystem::remove(JournalPath());
  journal.AddEntry(Operation(0, notes, 0x0800), 0x0800);
  journal.AddEntry(Operation(0, notes, 0x0800), 0x0800);
  ASSERT_EQ(app->shown.size(), 1u);
  EXPECT_EQ(app->shown[0].helpId, journal_msg::kCannotFind);
  EXPECT_FALSE(std::filesystem::exists(JournalPath()));
  WriteBytes(JournalPath(), Bytes({0, 0}));
  journal.AddEntry(Operation(0, notes, 0x0800), 0x0800);
  EXPECT_EQ(app->shown.size(), 1u);
  CChangeJournal back;
  back.LoadBytes(ReadBytes(JournalPath()));
  EXPECT_EQ(back.GetCount(), 4u);
}

TEST_F(JournalTest, SaveKeepsTheFileModeAndLeavesNoTemporaryFile) {
  WriteBytes(JournalPath(), Bytes({0, 0}));
  ::chmod(JournalPath().c_str(), 0640);
  NamedParameter notes(60, "Notes", "hello");
  {
    CChangeJournal journal(JournalPath().string(), 0);
    journal.AddEntry(Operation(0, notes, 0x0800), 0x0800);
  }
  struct stat info {};
  ASSERT_EQ(::stat(JournalPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  int files = 0;
  for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(deviceFolder)) ++files;
  EXPECT_EQ(files, 1);
  CChangeJournal back;
  back.LoadBytes(ReadBytes(JournalPath()));
  EXPECT_EQ(back.GetCount(), 3u);
}

TEST_F(JournalTest, SaveWithoutRoomForAFileBesideRewritesInPlace) {
  // The name fits, but a temporary file beside it with its suffix would not.
  const std::filesystem::path path = deviceFolder / (std::string(248, 'j') + ".JRL");
  WriteBytes(path, Bytes({0, 0}));
  NamedParameter notes(60, "Notes", "hello");
  {
    CChangeJournal journal(path.string(), 0);
    journal.AddEntry(Operation(0, notes, 0x0800), 0x0800);
  }
  EXPECT_TRUE(app->shown.empty());
  int files = 0;
  for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(deviceFolder)) ++files;
  EXPECT_EQ(files, 1);
  CChangeJournal back;
  back.LoadBytes(ReadBytes(path));
  ASSERT_EQ(back.GetCount(), 3u);
  EXPECT_EQ(back.GetEntry(1)->m_strParameter, "Notes");
}

// Through a symbolic link the journal reads and writes the file the link names, and makes
// it when it does not exist yet; the link stays.
TEST_F(JournalTest, SaveThroughALinkWritesTheFileItNames) {
  const std::filesystem::path real = deviceFolder / "real.jrl";
  NamedParameter notes(60, "Notes", "hello");
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "existing file" : "file not made yet");
    std::filesystem::remove(real);
    std::filesystem::remove(JournalPath());
    if (exists) WriteBytes(real, Bytes({0, 0}));
    std::filesystem::create_symlink(real, JournalPath());
    {
      CChangeJournal journal(JournalPath().string(), 0);
      ASSERT_TRUE(journal.IsEnabled());
      journal.AddEntry(Operation(0, notes, 0x0800), 0x0800);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(JournalPath()));
    CChangeJournal back;
    back.LoadBytes(ReadBytes(real));
    EXPECT_EQ(back.GetCount(), 3u);
  }
  EXPECT_TRUE(app->shown.empty());
}

TEST_F(JournalTest, DamagedFileIsReportedAndLeftUntouched) {
  const std::string fixture = FixtureBytes();
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string otherSchema = fixture;
  otherSchema[4] = 2;
  std::string unknownClass = fixture;
  unknownClass[8] = 'X';
  const Case cases[] = {
      {"truncated", fixture.substr(0, 300)},
      {"other schema", otherSchema},
      {"unknown class", unknownClass},
      {"one byte", Bytes({0x04})},
  };
  NamedParameter notes(60, "Notes", "hello");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->shown.clear();
    WriteBytes(JournalPath(), c.bytes);
    {
      CChangeJournal journal(JournalPath().string(), 0);
      ASSERT_EQ(app->shown.size(), 1u);
      EXPECT_EQ(app->shown[0].text, "Unexpected change journal format.");
      EXPECT_EQ(app->shown[0].helpId, journal_msg::kUnexpectedFormat);
      EXPECT_EQ(app->shown[0].style, mb::kOk | mb::kIconExclamation);
      EXPECT_FALSE(journal.IsEnabled());
      // Only the start marker is left in memory; nothing more can be added.
      ASSERT_EQ(journal.GetCount(), 1u);
      EXPECT_EQ(journal.GetEntry(0)->m_strAction, "[Start Journal]");
      EXPECT_EQ(journal.AddEntry(Operation(0, notes, 0x0800), 0x0800), CChangeJournal::kDisabled);
    }
    EXPECT_EQ(ReadBytes(JournalPath()), c.bytes);
    EXPECT_EQ(app->shown.size(), 1u);
  }
}

TEST_F(JournalTest, MissingFolderIsReportedAndDisablesTheJournal) {
  const std::string path = (root / "no such folder" / "JOURNAL.JRL").string();
  CChangeJournal journal(path, 0);
  EXPECT_FALSE(journal.IsEnabled());
  EXPECT_EQ(journal.GetCount(), 0u);
  ASSERT_EQ(app->shown.size(), 1u);
  EXPECT_EQ(app->shown[0].text,
            path + "\nCannot find change journal.\nPlease verify that the correct path and file name are given.");
  EXPECT_EQ(app->shown[0].helpId, journal_msg::kCannotFind);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(JournalTest, UnreadableJournalIsReported) {
  // A folder where the file should be cannot be read as a journal.
  std::filesystem::create_directories(JournalPath());
  CChangeJournal journal(JournalPath().string(), 0);
  EXPECT_FALSE(journal.IsEnabled());
  ASSERT_EQ(app->shown.size(), 1u);
  EXPECT_EQ(app->shown[0].text, "An unexpected error occurred while reading " + JournalPath().string() + ".");
  EXPECT_EQ(app->shown[0].helpId, journal_msg::kReadError);
  EXPECT_TRUE(std::filesystem::is_directory(JournalPath()));
}

TEST_F(JournalTest, FileRemovedDuringTheRunIsReportedAtSave) {
  NamedParameter notes(60, "Notes", "hello");
  {
    CChangeJournal journal(JournalPath().string(), 0);
    journal.AddEntry(Operation(0, notes, 0x0800), 0x0800);
    std::filesystem::remove(JournalPath());
  }
  ASSERT_EQ(app->shown.size(), 1u);
  EXPECT_EQ(app->shown[0].helpId, journal_msg::kCannotFind);
  EXPECT_FALSE(std::filesystem::exists(JournalPath()));
}

TEST_F(JournalTest, ErrorsMapToTheirMessages) {
  using journal_file::FileError;
  struct Case {
    int error;
    FileError expected;
  };
  const Case cases[] = {
      {ENOENT, FileError::kNotFound},     {ENOTDIR, FileError::kNotFound},  {EACCES, FileError::kAccessDenied},
      {EROFS, FileError::kAccessDenied},  {ENOSPC, FileError::kDiskFull},   {EDQUOT, FileError::kDiskFull},
      {EMFILE, FileError::kIoError},      {EIO, FileError::kIoError},       {EISDIR, FileError::kIoError},
      {ENOMEM, FileError::kOther},        {0, FileError::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(journal_file::ErrorFromErrno(c.error), c.expected) << c.error;
}

TEST_F(JournalTest, ReplaceNeverCreatesAFile) {
  EXPECT_EQ(journal_file::ReplaceExisting(JournalPath().string(), Bytes({0, 0})),
            journal_file::FileError::kNotFound);
  EXPECT_FALSE(std::filesystem::exists(JournalPath()));
  WriteBytes(JournalPath(), "old");
  EXPECT_EQ(journal_file::CreateNew(JournalPath().string(), Bytes({0, 0})), journal_file::FileError::kOther);
  EXPECT_EQ(ReadBytes(JournalPath()), "old");
}

TEST_F(JournalTest, EmptyPathIsDisabledAndWritesNothing) {
  NamedParameter notes(60, "Notes", "hello");
  CChangeJournal journal("", 0);
  EXPECT_FALSE(journal.IsEnabled());
  EXPECT_EQ(journal.GetCount(), 0u);
  EXPECT_EQ(journal.AddEntry(Operation(0, notes, 0x0800), 0x0800), CChangeJournal::kDisabled);
  EXPECT_TRUE(app->shown.empty());
}

TEST(JournalWithoutApplication, NoEntriesAreMade) {
  char pattern[] = "/tmp/kiv_journal_noapp_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  HostStub host;
  ScopedHost scoped(host);
  ASSERT_EQ(CKivApp::Instance(), nullptr);
  EXPECT_EQ(CCJournalEntry::CreateNow(), nullptr);
  NamedParameter notes(60, "Notes", "hello");
  {
    CChangeJournal journal((folder / "j.jrl").string(), 0);
    EXPECT_TRUE(journal.IsEnabled());
    EXPECT_EQ(journal.GetCount(), 0u);
    EXPECT_EQ(journal.AddEntry(Operation(0, notes, 0x0800), 0x0800), CChangeJournal::kDisabled);
  }
  EXPECT_EQ(ReadBytes(folder / "j.jrl"), Bytes({0, 0}));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kivtest
