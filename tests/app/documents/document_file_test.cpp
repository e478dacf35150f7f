// The device file: the bytes of the "Contents" stream, save-reload identity, older
// versions, kept embedded items, refused and damaged files, atomic saves; titles.

#include <sys/stat.h>

#include <QFileDialog>

#include "app/status_sink.h"
#include "platform/system.h"
#include "tests/app/documents/document_fixture.h"

namespace kivtest {
namespace {

TEST_F(DocumentTest, ContentsStartWithTypeWordAndTextAndEndWithEmptyItemList) {
  auto document = NewDocument("PT-101", "Line 4");
  const std::string bytes = document->ContentsBytes();
  // 32004 + 60 = 32064 = 0x7D40, then the text, then the new class record of the device.
  const std::string head = Bytes({0x40, 0x7D, 6}) + "Line 4" + Bytes({0xFF, 0xFF, 0x01, 0x00, 11, 0}) + "CDevObjArvo";
  // Leaves room for the head and the four-byte tail, so both substr calls below stay in range.
  ASSERT_GE(bytes.size(), head.size() + 4);
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  // An empty item list is written as a four-byte zero count at the very end.
  EXPECT_EQ(bytes.substr(bytes.size() - 4), Bytes({0, 0, 0, 0}));
}

TEST_F(DocumentTest, SaveAndReloadGiveTheSameFile) {
  auto document = NewDocument("PT-101");
  // Saving clears the modified flag, so a later close would not ask again.
  ASSERT_TRUE(document->OnSaveDocument(Path("a.kiv")));
  EXPECT_FALSE(document->IsModified());

  CKivDoc reloaded(false);
  ASSERT_TRUE(reloaded.OnOpenDocument(Path("a.kiv")));
  EXPECT_EQ(reloaded.DeviceType(), 32004);
  EXPECT_EQ(reloaded.GetSummaryText(), "Boiler feed");
  std::string tag;
  ASSERT_NE(reloaded.Device(), nullptr);
  // Reads parameter 0 back as text to show the tag came through the file.
  EXPECT_EQ(reloaded.Device()->ReadParameterText(0, tag, 1, 3), 0);
  EXPECT_EQ(tag, "PT-101");
  ASSERT_TRUE(reloaded.OnSaveDocument(Path("b.kiv")));
  // A second save of the reloaded document must give the same Contents bytes as the first, byte
  // for byte.
  EXPECT_EQ(Contents(Path("a.kiv")), Contents(Path("b.kiv")));
  EXPECT_TRUE(script->messages.empty());
}

// Builds a file of another version from a saved one: the type word replaced and the
// item list after the device record replaced.
std::string WithVersion(std::string contents, uint16_t word, const std::string& items) {
  // The type word is little-endian: for 32024 (0x7D18) byte 0 becomes 0x18 and byte 1 becomes
  // 0x7D.
  contents[0] = static_cast<char>(word & 0xFF);
  contents[1] = static_cast<char>(word >> 8);
  // Assumes contents ends with the four-byte empty item count of a fresh save. That count is
  // dropped and the given items take its place.
  contents.resize(contents.size() - 4);
  return contents + items;
}

TEST_F(DocumentTest, VersionOneFileReadsNoItemList) {
  auto document = NewDocument("PT-7");
  // Version 1 of code 32004: 32024; whatever follows the device record is not read.
  CCompoundFile file;
  // The trailing "junk" replaces the item count. It must be ignored, not read as a list.
  file.SetStream("Contents", WithVersion(document->ContentsBytes(), 32024, "junk"));
  file.Save(Path("old.kiv"));
  CKivDoc reloaded(false);
  ASSERT_TRUE(reloaded.OnOpenDocument(Path("old.kiv")));
  EXPECT_EQ(reloaded.DeviceType(), 32004);
  EXPECT_TRUE(reloaded.ItemList().empty());
  // Saved again it is a version 3 file with an empty item list.
  const std::string saved = reloaded.ContentsBytes();
  // Rewritten as 0x40 0x7D (32064), with the empty zero count at the end.
  EXPECT_EQ(saved.substr(0, 2), Bytes({0x40, 0x7D}));
  EXPECT_EQ(saved.substr(saved.size() - 4), Bytes({0, 0, 0, 0}));
}

TEST_F(DocumentTest, EmbeddedItemsAndTheirStoragesAreKeptUnchanged) {
  auto document = NewDocument("PT-8");
  // The test treats these bytes as opaque. They must come back unchanged, not be parsed and
  // rebuilt.
  const std::string items = Bytes({1, 0, 0, 0, 0xFF, 0xFF, 0, 0, 12, 0}) + "CKivCntrItem" + Bytes({9, 8, 7});
  CCompoundFile file;
  // With the 32064 word the item list after the device record is read.
  file.SetStream("Contents", WithVersion(document->ContentsBytes(), 32064, items));
  file.AddStorage("Embedding 1").SetStream("CONTENTS", "picture bytes");
  file.Save(Path("items.kiv"));

  CKivDoc reloaded(false);
  ASSERT_TRUE(reloaded.OnOpenDocument(Path("items.kiv")));
  EXPECT_EQ(reloaded.ItemList(), items);
  ASSERT_TRUE(reloaded.OnSaveDocument(Path("items2.kiv")));
  const CCompoundFile again = CCompoundFile::Load(Path("items2.kiv"));
  // The Contents stream saved again equals the hand-built one, so both the items and the device
  // record survive.
  EXPECT_EQ(*again.Stream("Contents"), *file.Stream("Contents"));
  ASSERT_NE(again.Storage("Embedding 1"), nullptr);
  EXPECT_EQ(*again.Storage("Embedding 1")->Stream("CONTENTS"), "picture bytes");
}

struct BadFile {
  const char* name;
  std::function<std::string(const std::string& good)> make;
  const char* reasonPart;
};

TEST_F(DocumentTest, DamagedFilesAreRefusedAndChangeNothing) {
  const std::string good = NewDocument("PT-9")->ContentsBytes();
  // An empty reasonPart accepts any reason, since every text contains the empty string.
  const std::vector<BadFile> cases = {
      {"no device type", [](const std::string& g) { return WithVersion(g, 32072, Bytes({0, 0, 0, 0})); },
       "device type"},
      {"truncated device record", [](const std::string& g) { return g.substr(0, 30); }, ""},
      {"no item count", [](const std::string& g) { return g.substr(0, g.size() - 4); }, "item"},
      {"unknown device class",
       [](const std::string& g) {
         // The replacement has the same length (11), so no offset or length byte in the record
         // changes.
         std::string bad = g;
         const size_t at = bad.find("CDevObjArvo");
         bad.replace(at, 11, "CDevObjXyzw");
         return bad;
       },
       "CDevObjXyzw"},
  };
  // Each case opens into a fresh document tagged KEEP. A refused open must leave both that device
  // and the file on disk untouched.
  for (const BadFile& bad : cases) {
    SCOPED_TRACE(bad.name);
    CCompoundFile file;
    file.SetStream("Contents", bad.make(good));
    file.Save(Path("bad.kiv"));
    const std::string before = ReadFile(Path("bad.kiv"));
    auto target = NewDocument("KEEP");
    script->messages.clear();
    EXPECT_FALSE(target->OnOpenDocument(Path("bad.kiv")));
    ASSERT_EQ(script->messages.size(), 1u);
    EXPECT_TRUE(script->messages[0].text.startsWith("Unexpected file format.")) << script->messages[0].text.toStdString();
    EXPECT_TRUE(script->messages[0].text.contains(QString::fromLatin1(bad.reasonPart)));
    std::string tag;
    target->Device()->ReadParameterText(0, tag, 1, 3);
    EXPECT_EQ(tag, "KEEP");
    // Opening must not write to the file, not even on failure.
    EXPECT_EQ(ReadFile(Path("bad.kiv")), before);
  }
}

TEST_F(DocumentTest, NotACompoundFileIsRefused) {
  // A plain text file, not a compound file, is refused before any device is made.
  std::ofstream(Path("text.kiv")) << "DEVICE\tArvo\r\n";
  CKivDoc document(false);
  EXPECT_FALSE(document.OnOpenDocument(Path("text.kiv")));
  ASSERT_EQ(script->messages.size(), 1u);
  EXPECT_TRUE(script->messages[0].text.startsWith("Unexpected file format."));
  EXPECT_EQ(document.Device(), nullptr);
}

TEST_F(DocumentTest, FailedSaveLeavesTheOldFile) {
  auto document = NewDocument("PT-1");
  ASSERT_TRUE(document->OnSaveDocument(Path("keep.kiv")));
  const std::string before = ReadFile(Path("keep.kiv"));
  CKivDoc empty(false);
  // With no device the save is refused and the old file is not replaced. Its bytes stay the same
  // as before.
  EXPECT_FALSE(empty.OnSaveDocument(Path("keep.kiv")));  // no device: nothing a reader could load
  EXPECT_EQ(ReadFile(Path("keep.kiv")), before);
  EXPECT_TRUE(script->messages.back().text.startsWith("Failed to save document."));
}

// A document or template opened through a symbolic link and saved writes the file the
// link names; the link stays a link.
TEST_F(DocumentTest, SaveThroughALinkWritesTheFileItNamesAndKeepsTheLink) {
  std::filesystem::create_directories(root / "real");
  // The three extensions go through the same save path. Each link is relative, so it resolves from
  // root, where the link is.
  for (const std::string extension : {".kiv", ".mdt", ".udt"}) {
    SCOPED_TRACE(extension);
    const std::string target = Path("real/device" + extension);
    const std::string link = Path("link" + extension);
    ASSERT_TRUE(NewDocument("PT-OLD")->OnSaveDocument(target));
    std::filesystem::create_symlink("real/device" + extension, link);
    CKivDoc document(false);
    ASSERT_TRUE(document.OnOpenDocument(link));
    ASSERT_EQ(document.Device()->GetParameter(0)->SetValueTextEx("PT-NEW", 3), 0);
    ASSERT_TRUE(document.OnFileSave());
    // The save must write through to the target. Replacing the link with a regular file would fail
    // this check.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    CKivDoc reloaded(false);
    ASSERT_TRUE(reloaded.OnOpenDocument(target));
    std::string tag;
    reloaded.Device()->GetParameter(0)->GetValueText(tag, 0);
    EXPECT_EQ(tag, "PT-NEW");
  }
  // Nothing is left beside the files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "real"), std::filesystem::directory_iterator()),
            3);
}

TEST_F(DocumentTest, SaveAsAddsTheExtensionOfTheChosenFilter) {
  struct Case {
    QString name;
    int filter;  // 0-based index of the chosen filter
    const char* expected;
  };
  // Filter index 1 adds .MDT and index 4 adds .KIV. A name that already has an extension
  // ("dotted.abc") is kept as typed.
  const std::vector<Case> cases = {{"plain", 1, "plain.MDT"}, {"all", 4, "all.KIV"}, {"dotted.abc", 1, "dotted.abc"}};
  for (const Case& c : cases) {
    auto document = NewDocument("PT-2");
    // Captures c by reference. This works because the step runs inside OnFileSaveAs, while c is
    // still alive.
    script->steps.push_back([&](QDialog& dialog) {
      auto& files = static_cast<QFileDialog&>(dialog);
      files.setDirectory(QString::fromStdString(root.string()));
      files.selectNameFilter(files.nameFilters().at(c.filter));
      files.selectFile(c.name);
      dialog.done(QDialog::Accepted);
    });
    ASSERT_TRUE(document->OnFileSaveAs());
    EXPECT_TRUE(std::filesystem::exists(Path(c.expected))) << c.expected;
    EXPECT_EQ(document->GetPathName(), Path(c.expected));
  }
}

TEST_F(DocumentTest, PlainTitle) {
  // The plain title is everything after the last '-', with its leading blank. "PT-1 (Arvo) -
  // a.kiv" gives " a.kiv" despite the dash in the tag; a title with no dash is kept whole.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"PT-1 (Arvo) - a.kiv", " a.kiv"}, {"ONLINE", "ONLINE"}, {"x - y - z.kiv", " z.kiv"}};
  for (const auto& [title, plain] : cases) {
    CKivDoc document(false);
    document.SetTitle(title);
    EXPECT_EQ(document.GetPlainTitle(), plain);
  }
}

TEST_F(DocumentTest, CloseAsksToSaveAndCancelKeepsTheDocument) {
  auto document = NewDocument("PT-3");
  document->SetModifiedFlag();
  document->SetTitle("Kiv9");
  // Answers are used in order: Cancel makes the first call return false, and No lets the second
  // one succeed without saving.
  script->answers = {mb::kIdCancel, mb::kIdNo};
  EXPECT_FALSE(document->SaveModified());
  EXPECT_EQ(script->messages.back().text, "Save changes to Kiv9?");
  EXPECT_TRUE(document->SaveModified());
}

TEST_F(DocumentTest, StatusSinkHasOneTarget) {
  struct CountingDoc : CKivDoc {
    int notices = 0;
    void OnDeviceNotify(uint16_t, uint16_t, uint16_t) override { ++notices; }
  };
  CountingDoc document;
  CGenericDialog dialog(1551);
  CDeviceStatusSink sink;
  // Before any target is set, the notice goes nowhere.
  sink.Notify(1, 0, 3);  // no target: swallowed
  sink.SetDialog(&dialog);
  sink.SetDocument(&document);
  // Setting the document cleared the dialog, so only one target is ever held.
  EXPECT_EQ(sink.Dialog(), nullptr);
  sink.Notify(1, 0, 3);
  EXPECT_EQ(document.notices, 1);
}

TEST_F(DocumentTest, OpenedWindowTitleShowsTagAndTypeAndNewFromFactory) {
  auto document = NewDocument("PT-5");
  ASSERT_TRUE(document->OnSaveDocument(Path("t.kiv")));
  CKivDoc* opened = device_window::OpenFile(Area(), Path("t.kiv"));
  ASSERT_NE(opened, nullptr);
  // The window title is the tag, the device type in parentheses, then " - " and the file name.
  EXPECT_EQ(opened->GetTitle(), "PT-5 (Arvo) - t.kiv");
  ASSERT_NE(opened->GetDeviceView(), nullptr);
  EXPECT_NE(opened->GetDeviceView()->Sheet(), nullptr);

  CKivDoc* created = device_window::CreateDocument(Area(), "Arvo", false);
  ASSERT_NE(created, nullptr);
  // A newly created device document starts modified, so closing it asks to save.
  EXPECT_TRUE(created->IsModified());
  // A type name with no device factory gives null and a message naming the type.
  EXPECT_EQ(device_window::CreateDocument(Area(), "Tamrel", false), nullptr);
  EXPECT_EQ(script->messages.back().text, "Failed to create device type Tamrel.");
}

}  // namespace
}  // namespace kivtest
