#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "framework/compound.h"
#include "platform/system.h"

namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "kiv-compound-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string Pattern(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

const CCompoundStorage::ClassId kItemClass = {0x00, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// A device file as the document writes it: the "Contents" archive and one embedded item
// with streams of both block sizes and a storage inside it.
CCompoundFile DeviceFileWithItem() {
  CCompoundFile file;
  file.SetStream("Contents", std::string("\x48\x7D\x00\x00\x00\x00", 6));
  CCompoundStorage& item = file.AddStorage("Embedding 1");
  item.SetClassId(kItemClass);
  item.SetStream("\x01Ole", Pattern(20, 1));
  item.SetStream("\x01" "CompObj", Pattern(107, 2));
  item.SetStream("CONTENTS", Pattern(9000, 3));  // above the small-block limit
  item.SetStream("Empty", "");
  item.AddStorage("Inner").SetStream("Data", Pattern(300, 4));
  return file;
}

std::string RunPython(const std::string& script, const std::string& argument) {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(python) + " -c 'import olefile' >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0) continue;
    const std::string command = std::string(python) + " -c \"" + script + "\" '" + argument + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    char buffer[512];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
    pclose(pipe);
    return out;
  }
  return "<no olefile>";
}

}  // namespace

TEST(CompoundFile, WritesAndReadsBackEveryEntry) {
  const CCompoundFile file = DeviceFileWithItem();
  const std::string bytes = file.ToBytes();
  ASSERT_GE(bytes.size(), 512u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));

  const CCompoundFile read = CCompoundFile::FromBytes(bytes);
  EXPECT_TRUE(read == file);
  ASSERT_NE(read.Stream("contents"), nullptr);  // names compare without case
  EXPECT_EQ(*read.Stream("Contents"), std::string("\x48\x7D\x00\x00\x00\x00", 6));
  const CCompoundStorage* item = read.Storage("EMBEDDING 1");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetClassId(), kItemClass);
  EXPECT_EQ(*item->Stream("CONTENTS"), Pattern(9000, 3));
  EXPECT_EQ(*item->Stream("Empty"), "");
}

TEST(CompoundFile, RewritingKeepsAnUnknownStorageByteForByte) {
  TempFolder folder;
  const std::string path = folder / "device.kiv";
  DeviceFileWithItem().Save(path);

  CCompoundFile loaded = CCompoundFile::Load(path);
  const CCompoundStorage original = *loaded.Storage("Embedding 1");
  loaded.SetStream("Contents", "rewritten");
  loaded.Save(path);

  const CCompoundFile again = CCompoundFile::Load(path);
  EXPECT_EQ(*again.Stream("Contents"), "rewritten");
  ASSERT_NE(again.Storage("Embedding 1"), nullptr);
  EXPECT_TRUE(*again.Storage("Embedding 1") == original);
  EXPECT_EQ(again.Names(), (std::vector<std::string>{"Contents", "Embedding 1"}));
}

TEST(CompoundFile, AnotherReaderSeesTheSameStreams) {
  TempFolder folder;
  const std::string path = folder / "device.kiv";
  DeviceFileWithItem().Save(path);
  const std::string script =
      "import olefile, sys, hashlib\n"
      "o = olefile.OleFileIO(sys.argv[1])\n"
      "for e in sorted(o.listdir(streams=True, storages=True)):\n"
      "    n = '/'.join(e)\n"
      "    if o.get_type(e) == olefile.STGTY_STREAM:\n"
      "        print(repr(n), o.get_size(e), hashlib.md5(o.openstream(e).read()).hexdigest()[:8])\n"
      "    else:\n"
      "        print(repr(n), o.getclsid(e))\n";
  const std::string listing = RunPython(script, path);
  if (listing == "<no olefile>") GTEST_SKIP() << "python3 with olefile is not installed";
  EXPECT_NE(listing.find("'Contents' 6 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("'Embedding 1' 00020300-0000-0000-C000-000000000046"), std::string::npos) << listing;
  EXPECT_NE(listing.find("'Embedding 1/CONTENTS' 9000 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("'Embedding 1/Inner/Data' 300 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("'Embedding 1/\\x01Ole' 20 "), std::string::npos) << listing;
}

TEST(CompoundFile, DamagedInputThrows) {
  const std::string good = DeviceFileWithItem().ToBytes();
  std::vector<std::string> inputs = {"", "x", std::string(512, '\0'), Pattern(4096, 7),
                                     good.substr(0, 8) + Pattern(2000, 8)};
  for (size_t length : {size_t{8}, size_t{100}, size_t{511}, size_t{512}, size_t{1024}, good.size() / 2,
                        good.size() - 512}) {
    inputs.push_back(good.substr(0, length));
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THROW(CCompoundFile::FromBytes(inputs[i]), CCompoundFileException);
  }
}

TEST(CompoundFile, CorruptedBytesNeverCrash) {
  const std::string good = DeviceFileWithItem().ToBytes();
  std::mt19937 random(99);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    for (int flips = 0; flips < 8; ++flips) bytes[random() % bytes.size()] = static_cast<char>(random());
    try {
      CCompoundFile file = CCompoundFile::FromBytes(bytes);
      (void)file.ToBytes();
    } catch (const CCompoundFileException&) {
    }
  }
}

TEST(CompoundFile, MissingFileThrowsWithItsPath) {
  TempFolder folder;
  try {
    CCompoundFile::Load(folder / "none.kiv");
    FAIL();
  } catch (const CCompoundFileException& e) {
    EXPECT_NE(std::string(e.what()).find("none.kiv"), std::string::npos);
  }
}

TEST(CompoundFile, FailedSaveChangesNothingOnDisk) {
  TempFolder folder;
  // The target is a folder, so the final rename fails after the bytes were written.
  const std::string target = folder / "busy.kiv";
  ASSERT_TRUE(fs::create_directory(target));
  fs::create_directory(folder / "busy.kiv/keep");
  EXPECT_THROW(DeviceFileWithItem().Save(target), CCompoundFileException);
  EXPECT_TRUE(fs::is_directory(folder / "busy.kiv/keep"));
  EXPECT_THROW(DeviceFileWithItem().Save(folder / "missing/device.kiv"), CCompoundFileException);
  // Nothing but the folder is left behind.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(CompoundFile, SaveKeepsTheFilesPermissions) {
  TempFolder folder;
  const std::string path = folder / "device.kiv";
  DeviceFileWithItem().Save(path);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  DeviceFileWithItem().Save(path);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(CompoundFile, BadNamesAreRefused) {
  CCompoundFile file;
  for (const char* name : {"", "a/b", "a\\b", "a:b", "a!b", "abcdefghijklmnopqrstuvwxyz012345"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(file.SetStream(name, "x"), CCompoundFileException);
  }
  file.SetStream("abcdefghijklmnopqrstuvwxyz01234", "31 characters fit");
  file.SetStream("Contents", "a");
  file.AddStorage("CONTENTS");  // one name: the stream becomes a storage
  EXPECT_EQ(file.Names().size(), 2u);
  EXPECT_TRUE(file.IsStorage("Contents"));
  EXPECT_TRUE(file.Remove("contents"));
  EXPECT_FALSE(file.Remove("contents"));
}
