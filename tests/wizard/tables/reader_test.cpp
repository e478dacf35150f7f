// The field reader of the table files: which bytes make fields, where the data ends, and
// block boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_fixture.h"
#include "wizard/property_table.h"

namespace table_test {
namespace {

class ReaderTest : public TableTest {
 protected:
  // Every answer of ReadField up to and including the first false, as "T:<field>" / "F".
  std::vector<std::string> Fields(const std::string& bytes) {
    // Every call reuses the same file name; WriteBytes truncates it, so each case reads only its
    // own bytes.
    const std::string path = Folder("Fluid") + "reader.txt";
    WriteBytes(path, bytes);
    CTableReader reader;
    reader.SetPath(path);
    EXPECT_TRUE(reader.Open(CTableReader::OpenMode::kReadOnly, false));
    std::vector<std::string> answers;
    std::string field;
    // The guard bounds the loop in case ReadField never answers false.
    for (int guard = 0; guard < 10000; ++guard) {
      if (!reader.ReadField(field)) {
        // A false answer must also leave the field empty.
        EXPECT_TRUE(field.empty());
        answers.push_back("F");
        break;
      }
      answers.push_back("T:" + field);
    }
    return answers;
  }
};

using V = std::vector<std::string>;

// Each case lists every answer, including the closing "F". An empty file and leading separators
// both give an empty first field: "\r\n\tab" gives "" and then "ab".
TEST_F(ReaderTest, SplitsFieldsAtEveryNonFieldByte) {
  struct Case {
    const char* what;
    std::string bytes;
    V expected;
  };
  const Case cases[] = {
      {"blanks belong to the field", "version: 1.0\r\nname: x", {"T:version: 1.0", "T:name: x", "F"}},
      {"tab and line breaks separate", "a\tb\r\n\r\nc", {"T:a", "T:b", "T:c", "F"}},
      {"leading separators give an empty first field", "\r\n\tab", {"T:", "T:ab", "F"}},
      {"empty file", "", {"T:", "F"}},
      {"trailing separators", "ab\r\n", {"T:ab", "F"}},
      {"control characters and high bytes separate", std::string("a\x01" "b\x80" "c\xB0" "d", 7),
       {"T:a", "T:b", "T:c", "T:d", "F"}},
      {"superscript two and three are field characters", "lb/ft\xB3\tm\xB2",
       {"T:lb/ft\xB3", "T:m\xB2", "F"}},
      {"0xFF ends the data", "ab\tcd\xFF" "ef\tgh", {"T:ab", "T:cd", "F"}},
      {"0xFF after separators", "ab\t\xFF" "cd", {"T:ab", "F"}},
      {"0xFF first", "\xFF" "ab", {"T:", "F"}},
      {"a NUL byte separates", std::string("ab\0cd", 5), {"T:ab", "T:cd", "F"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Fields(c.bytes), c.expected) << c.what;
}

// The sizes straddle 500 and 1000, so the data ends just before, on and just after those
// multiples.
TEST_F(ReaderTest, ReadsFilesThatFillWholeBlocks) {
  for (size_t size : {size_t{499}, size_t{500}, size_t{501}, size_t{1000}, size_t{1001}}) {
    // Fields of ten bytes, a line break after each; the last field runs to the end.
    std::string bytes;
    std::vector<std::string> expected;
    // Ten-byte lines are added while at least 11 bytes remain. For 500 that makes 49 lines (490
    // bytes) and leaves a 10-byte last field; for 499 it leaves 9. The last field is therefore
    // never empty.
    while (bytes.size() + 11 < size) {
      // The letter cycles with the field number and the first byte is 'f', so field 3 is
      // "fcccccccc".
      std::string field(9, static_cast<char>('a' + expected.size() % 26));
      field[0] = 'f';
      bytes.append(field).push_back('\n');
      expected.push_back(std::string("T:").append(field));
    }
    const std::string last(size - bytes.size(), 'z');
    bytes += last;
    expected.push_back(std::string("T:").append(last));
    expected.push_back("F");
    // Checks that the loop and the last field together reach exactly the requested size.
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(Fields(bytes), expected) << size << " bytes";
  }
}

// Opening fails both with no path and with a missing file when creation is not asked for.
// ReadField on an unopened reader answers false and clears the field, which starts as "x" to show
// the clearing.
TEST_F(ReaderTest, OpenFailsWithoutPathOrFile) {
  CTableReader reader;
  EXPECT_FALSE(reader.Open(CTableReader::OpenMode::kReadOnly, false));
  reader.SetPath(Folder("Fluid") + "missing.txt");
  EXPECT_FALSE(reader.Open(CTableReader::OpenMode::kReadOnly, false));
  std::string field = "x";
  EXPECT_FALSE(reader.ReadField(field));
  EXPECT_TRUE(field.empty());
}

// Unlike the empty file opened read-only above, which first answers true with an empty field, a
// file made by opening it here answers false at once.
TEST_F(ReaderTest, CreateIfMissingMakesAnEmptyFileWithNothingToRead) {
  const std::string path = Folder("Fluid") + "new.txt";
  CTableReader reader;
  reader.SetPath(path);
  ASSERT_TRUE(reader.Open(CTableReader::OpenMode::kReadWrite, true));
  EXPECT_TRUE(fs::exists(path));
  std::string field;
  EXPECT_FALSE(reader.ReadField(field));
  reader.Close();
}

// Truncate empties the file while it is open and Rewind still succeeds; once the reader is closed,
// Truncate answers false.
TEST_F(ReaderTest, TruncateEmptiesTheOpenFile) {
  const std::string path = Folder("Fluid") + "t.txt";
  WriteBytes(path, "abc def");
  CTableReader reader;
  reader.SetPath(path);
  ASSERT_TRUE(reader.Open(CTableReader::OpenMode::kReadWrite, false));
  EXPECT_TRUE(reader.Truncate());
  EXPECT_TRUE(reader.Rewind());
  reader.Close();
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_FALSE(reader.Truncate());
}

// The extension matches without regard to case and is stripped from the names, which are sorted
// without regard to case. "notes.text", the bare "txt" and the folder "folder.txt" are left out,
// and the stale entry is cleared.
TEST_F(ReaderTest, ListFilesMatchesTheExtensionWithoutCaseAndSortsByName) {
  for (const char* file : {"water.txt", "Ammonia.TXT", "benzene.Txt", "notes.text", "a.b.txt",
                           "txt", "Zinc.txt", "brine.txt"}) {
    WriteBytes(Folder("Fluid") + file, "x");
  }
  fs::create_directories(Folder("Fluid") + "folder.txt");
  std::vector<std::string> names = {"stale"};
  EXPECT_EQ(CTableReader::ListFiles(names, Folder("Fluid"), ".txt"), 0);
  EXPECT_EQ(names, (V{"a.b", "Ammonia", "benzene", "brine", "water", "Zinc"}));
}

// -1 covers an empty folder, a folder with no match, a missing folder and an empty path, and names
// is cleared each time.
TEST_F(ReaderTest, ListFilesAnswersMinusOneForNothingFound) {
  std::vector<std::string> names = {"stale"};
  EXPECT_EQ(CTableReader::ListFiles(names, Folder("Fluid"), ".txt"), -1);
  EXPECT_TRUE(names.empty());
  WriteBytes(Folder("Fluid") + "readme.doc", "x");
  EXPECT_EQ(CTableReader::ListFiles(names, Folder("Fluid"), ".txt"), -1);
  EXPECT_EQ(CTableReader::ListFiles(names, (root / "no such folder").string() + "/", ".txt"), -1);
  EXPECT_EQ(CTableReader::ListFiles(names, "", ".txt"), -1);
}

}  // namespace
}  // namespace table_test
