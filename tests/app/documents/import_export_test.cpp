// Import and export text files: the token reader, the exact bytes of an export, the
// Export and Import commands with their review dialogs, the import passes and the rows
// they refuse.

#include <algorithm>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "app/file_commands.h"
#include "app/import_export.h"
#include "core/host.h"
#include "platform/system.h"
#include "tests/app/documents/values_fixture.h"

namespace import_export {
void PrintTo(const NotImportedRow& row, std::ostream* os) { *os << ListText(row); }
}  // namespace import_export

namespace kivtest {
namespace {

struct TokenCase {
  const char* label;
  std::string bytes;
  // Each token with whether it ended its line.
  std::vector<std::pair<std::string, bool>> tokens;
};

TEST(ImportTokenReader, SplitsTokensAsTheFileFormatSays) {
  const std::vector<TokenCase> cases = {
      {"CR LF lines", "DEVICE\tArvo\r\nTag ID\tPT-1\r\n",
       {{"DEVICE", false}, {"Arvo", true}, {"Tag ID", false}, {"PT-1", true}}},
      {"LF-only lines", "DEVICE\tArvo\nTag ID\tPT-1\n",
       {{"DEVICE", false}, {"Arvo", true}, {"Tag ID", false}, {"PT-1", true}}},
      {"repeated TABs count as one", "DEVICE\t\t\tArvo\r\n\r\nTag ID\t\tPT-1",
       {{"DEVICE", false}, {"Arvo", true}, {"Tag ID", false}, {"PT-1", true}}},
      {"blanks belong to tokens", " a b \tc", {{" a b ", false}, {"c", true}}},
      {"degree, squared and cubed signs", "Temp\t\xB0" "C\r\nArea\tm\xB2\r\nVolume\tm\xB3",
       {{"Temp", false}, {"\xB0" "C", true}, {"Area", false}, {"m\xB2", true}, {"Volume", false}, {"m\xB3", true}}},
      {"high bytes begin tokens", "\xB2x\t\xB3y\t\xB0z\t\x80",
       {{"\xB2x", false}, {"\xB3y", false}, {"\xB0z", false}, {"\x80", true}}},
      {"high bytes are text inside a token", "Name\tab\xE9" "cd\x80" "e\r\n",
       {{"Name", false}, {"ab\xE9" "cd\x80" "e", true}}},
      // A tag may hold any byte: only TAB, CR and LF separate.
      {"control bytes and DEL are text", "A\x01" "B\x1F" "C\x7F" "D\x08\tE",
       {{"A\x01" "B\x1F" "C\x7F" "D\x08", false}, {"E", true}}},
      {"a name without a value ends its line", "Notes\r\nTag ID\tX",
       {{"Notes", true}, {"Tag ID", false}, {"X", true}}},
      {"byte 0 is text", std::string("A\tB\0C\tD", 7), {{"A", false}, {std::string("B\0C", 3), false}, {"D", true}}},
      {"byte 0xFF is text", "A\tB\xFF" "C\tD", {{"A", false}, {"B\xFF" "C", false}, {"D", true}}},
      {"separators only", "\r\n\t\r", {}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.label);
    CImportTokenReader reader(c.bytes);
    std::vector<std::pair<std::string, bool>> tokens;
    std::string token;
    bool lineEnded = false;
    while (reader.NextToken(token, lineEnded)) tokens.emplace_back(token, lineEnded);
    EXPECT_EQ(tokens, c.tokens);
  }
}

TEST(ImportTokenReader, TokensAcrossReadBlocksStayWhole) {
  // A token that straddles the 500-byte block boundary is one token.
  const std::string name(CImportTokenReader::kBlockSize - 3, 'n');
  CImportTokenReader reader(name + "\tvalue-across\r\n");
  std::string token;
  bool lineEnded = false;
  ASSERT_TRUE(reader.NextToken(token, lineEnded));
  EXPECT_EQ(token, name);
  ASSERT_TRUE(reader.NextToken(token, lineEnded));
  EXPECT_EQ(token, "value-across");
  EXPECT_FALSE(reader.NextToken(token, lineEnded));
}

TEST(ImportReviewRows, NameWithoutValueShowsAnEmptyValue) {
  std::string type;
  std::vector<ReviewRow> rows;
  ASSERT_TRUE(import_export::ReadReviewRows("DEVICE\tElvix\r\nNotes\r\nTag ID\tX\r\nLast", type, rows));
  EXPECT_EQ(type, "Elvix");
  EXPECT_EQ(rows, (std::vector<ReviewRow>{{"Notes", ""}, {"Tag ID", "X"}, {"Last", ""}}));
  EXPECT_FALSE(import_export::ReadReviewRows("device\tArvo\r\n", type, rows));
  EXPECT_FALSE(import_export::ReadReviewRows("DEVICE", type, rows));
  EXPECT_TRUE(rows.empty());
}

// A device with the parameters the import and export tests use.
std::unique_ptr<ValueDevice> ExportDevice(const std::string& tag) {
  auto device = std::make_unique<ValueDevice>();
  device->Add(0, "Tag ID", tag);
  device->Add(19, "Serial Number", "");
  device->Add(60, "URV", "100.0")->units = "psi";
  device->Add(62, "Hidden", "x")->SetListed(false);
  device->Add(70, "Temp Units", "\xB0" "F");
  return device;
}

class ImportExportTest : public ValuesTest {
 protected:
  // Answers the file dialog with that file of the test folder.
  void ChooseFile(const std::string& name, const std::string& folder = "") {
    const std::string dir = folder.empty() ? root.string() : folder;
    script->steps.push_back([dir, name](QDialog& dialog) {
      auto& files = static_cast<QFileDialog&>(dialog);
      files.setDirectory(QString::fromStdString(dir));
      files.selectFile(QString::fromStdString(name));
      dialog.done(QDialog::Accepted);
    });
  }
  void PressInReview(int button, std::vector<std::string>* rows = nullptr, int listId = CExportDlg::kList) {
    script->steps.push_back([=](QDialog& dialog) {
      auto& review = static_cast<CImportExportDlg&>(dialog);
      if (rows) *rows = review.ListRows(listId);
      review.OnButton(button);
    });
  }
};

TEST_F(ImportExportTest, ExportTextHasExactBytesAndLeavesOutEmptyAndUnlistedValues) {
  auto device = ExportDevice("PT-1");
  EXPECT_EQ(import_export::BuildExportText(*device, "Arvo"),
            "DEVICE\tArvo\r\nTag ID\tPT-1\r\nURV\t100.0\r\nTemp Units\t\xB0" "F\r\n");
  auto untagged = ExportDevice("");
  EXPECT_EQ(import_export::BuildExportText(*untagged, "Arvo"),
            "DEVICE\tArvo\r\nURV\t100.0\r\nTemp Units\t\xB0" "F\r\n");
}

TEST_F(ImportExportTest, ExportWritesTheFileWithoutItsLastCharacterAndTwiceLeavesTheSecond) {
  CKivDoc* document = OpenValues(ExportDevice("A-LONGER-TAG"));
  ChooseFile("values");
  std::vector<std::string> rows;
  PressInReview(CExportDlg::kExport, &rows);
  file_commands::OnExport(*app);
  const std::string path = Path("values.txt");  // ".txt" added to a name without '.'
  EXPECT_EQ(ReadFile(path), "DEVICE\tArvo\r\nTag ID\tA-LONGER-TAG\r\nURV\t100.0\r\nTemp Units\t\xB0" "F\r");
  EXPECT_EQ(rows, (std::vector<std::string>{"Tag ID\tA-LONGER-TAG", "URV\t100.0", "Temp Units\t\xB0" "F"}));
  ASSERT_FALSE(script->messages.empty());
  EXPECT_EQ(script->messages.back().text, "Export Completed.....");

  DeviceOf(document)->Get(0)->SetValueText("T2", 0);
  ChooseFile("values.txt");
  PressInReview(CExportDlg::kExport);
  file_commands::OnExport(*app);
  EXPECT_EQ(ReadFile(path), "DEVICE\tArvo\r\nTag ID\tT2\r\nURV\t100.0\r\nTemp Units\t\xB0" "F\r");
}

// An export chosen through a symbolic link writes the file the link names; the link stays.
TEST_F(ImportExportTest, ExportThroughALinkWritesTheFileItNamesAndKeepsTheLink) {
  OpenValues(ExportDevice("PT-1"));
  std::ofstream(Path("real.txt")) << "old";
  std::filesystem::create_symlink(Path("real.txt"), Path("link.txt"));
  ChooseFile(Path("link.txt"));
  PressInReview(CExportDlg::kExport);
  file_commands::OnExport(*app);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.txt")));
  EXPECT_EQ(ReadFile(Path("real.txt")), "DEVICE\tArvo\r\nTag ID\tPT-1\r\nURV\t100.0\r\nTemp Units\t\xB0" "F\r");
}

TEST_F(ImportExportTest, CancelledExportKeepsAnOldFileAndCreatesNoNewOne) {
  OpenValues(ExportDevice("PT-1"));
  std::ofstream(Path("old.txt")) << "keep me";
  ChooseFile("old.txt");
  PressInReview(dlg::kIdCancel);
  file_commands::OnExport(*app);
  EXPECT_EQ(ReadFile(Path("old.txt")), "keep me");
  EXPECT_EQ(script->messages.back().text, "Export Canceled. ....");

  ChooseFile("new.txt");
  PressInReview(dlg::kIdCancel);
  file_commands::OnExport(*app);
  EXPECT_FALSE(std::filesystem::exists(Path("new.txt")));
}

// A value with a TAB would end its row in the file: the export leaves it out, and its review
// names it after the rows, the TAB shown by name.
TEST_F(ImportExportTest, ExportReviewNamesAValueTheFileCannotCarry) {
  OpenValues(ExportDevice("PT\t1"));
  ChooseFile("values.txt");
  std::vector<std::string> rows;
  PressInReview(CExportDlg::kExport, &rows);
  file_commands::OnExport(*app);
  EXPECT_EQ(rows, (std::vector<std::string>{"URV\t100.0", "Temp Units\t\xB0" "F",
                                            "Not Exported ->Tag ID\tPT<TAB>1   (a tab or a line break in it would "
                                            "end its row in the file)"}));
  EXPECT_EQ(ReadFile(Path("values.txt")), "DEVICE\tArvo\r\nURV\t100.0\r\nTemp Units\t\xB0" "F\r");
}

// The target is chosen in a dialog for saving and is left alone while the review shows.
TEST_F(ImportExportTest, ExportChoosesItsTargetForSavingAndWritesOnlyOnExport) {
  OpenValues(ExportDevice("PT-1"));
  std::ofstream(Path("old.txt")) << "keep me";
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  QString title;
  script->steps.push_back([&](QDialog& dialog) {
    auto& files = static_cast<QFileDialog&>(dialog);
    mode = files.acceptMode();
    title = files.windowTitle();
    files.setDirectory(QString::fromStdString(root.string()));
    files.selectFile(QStringLiteral("old.txt"));
    dialog.done(QDialog::Accepted);
  });
  std::string duringReview;
  bool exportEnabled = false;
  script->steps.push_back([&](QDialog& dialog) {
    auto& review = static_cast<CImportExportDlg&>(dialog);
    duringReview = ReadFile(Path("old.txt"));
    exportEnabled = review.Control(CExportDlg::kExport)->isEnabled();
    review.OnButton(CExportDlg::kExport);
  });
  file_commands::OnExport(*app);
  EXPECT_EQ(mode, QFileDialog::AcceptSave);
  EXPECT_EQ(title, QStringLiteral("Enter File Name from which to Export..."));
  EXPECT_EQ(duringReview, "keep me");
  EXPECT_TRUE(exportEnabled);
  EXPECT_EQ(ReadFile(Path("old.txt")), "DEVICE\tArvo\r\nTag ID\tPT-1\r\nURV\t100.0\r\nTemp Units\t\xB0" "F\r");
}

// A target this user may not write is not offered for Export and stays as it was.
TEST_F(ImportExportTest, ExportIsNotOfferedForATargetThatCannotBeWritten) {
  if (IsProcessElevated()) GTEST_SKIP() << "runs as root";
  OpenValues(ExportDevice("PT-1"));
  const std::string path = Path("locked.txt");
  std::ofstream(path) << "locked";
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  CExportDlg dialog(path, nullptr);
  bool exportEnabled = true;
  script->steps.push_back([&](QDialog& shown) {
    exportEnabled = static_cast<CImportExportDlg&>(shown).Control(CExportDlg::kExport)->isEnabled();
    static_cast<CImportExportDlg&>(shown).OnButton(dlg::kIdCancel);
  });
  dialog.DoModal();
  EXPECT_FALSE(exportEnabled);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadFile(path), "locked");
}

TEST_F(ImportExportTest, ExportIntoAProtectedFolderIsRefusedBeforeTheReview) {
  if (IsProcessElevated()) GTEST_SKIP() << "runs as root";
  OpenValues(ExportDevice("PT-1"));
  ChooseFile("kiv_export_test.txt", "/usr");
  file_commands::OnExport(*app);
  EXPECT_EQ(script->dialogs.size(), 1u);  // the file dialog only
  ASSERT_EQ(script->messages.size(), 1u);
  EXPECT_EQ(script->messages[0].helpId, 61468u);
  EXPECT_FALSE(std::filesystem::exists("/usr/kiv_export_test.txt"));
}

TEST_F(ImportExportTest, ExportIsEnabledOnlyWithADeviceDocument) {
  EXPECT_FALSE(file_commands::IsCommandEnabled(*app, file_commands::kCmdExport));
  EXPECT_FALSE(file_commands::IsCommandEnabled(*app, file_commands::kCmdImportExisting));
  EXPECT_TRUE(file_commands::IsCommandEnabled(*app, file_commands::kCmdImportNew));
  file_commands::OnCommand(*app, file_commands::kCmdExport);
  EXPECT_TRUE(script->dialogs.empty());
  OpenValues(ExportDevice("PT-1"));
  EXPECT_TRUE(file_commands::IsCommandEnabled(*app, file_commands::kCmdExport));
  EXPECT_TRUE(file_commands::IsCommandEnabled(*app, file_commands::kCmdImportExisting));
}

// A device whose parameters refuse some imports: a read-only one, one neither readable
// nor writable, and a Span that takes a value only after URV was written.
std::unique_ptr<ValueDevice> ImportDevice() {
  auto device = std::make_unique<ValueDevice>();
  device->Add(0, "Tag ID", "OLD");
  ValueParameter* urv = device->Add(60, "URV", "100.0");
  device->Add(61, "PV Units", "psi")->SetAccess(PARM_READABLE);
  device->Add(62, "Secret", "s")->SetAccess(0);
  device->Add(63, "Span", "100.0")->writableWhen = [urv] { return !urv->writes.empty(); };
  return device;
}

const std::string kImportFile =
    "DEVICE\tArvo\r\nSpan\t50\r\nURV\t200\r\nPV Units\tbar\r\nSecret\tz\r\nUnknown Thing\tq\r\nTag ID\tNEW\r";

// A value refused in one round is written again in the next, until a round takes nothing
// more; a value taken is not written again (writing it again could undo what a later row
// derived from it).
TEST_F(ImportExportTest, RefusedRowsAreWrittenAgainUntilARoundTakesNothingMore) {
  auto device = ImportDevice();
  const import_export::ImportResult result = import_export::ImportValues(*device, kImportFile);
  EXPECT_EQ(result.notImported,
            (std::vector<import_export::NotImportedRow>{
                {"Read Only ->PV Units", "bar", "read only: the document holds psi"},
                {"Not Imported ->Secret", "z", "read only"},
                {"Not Imported ->Unknown Thing", "q", "no value of the Arvo has this name"}}));
  EXPECT_FALSE(result.wizardValue);
  // Every row of the file is counted, the one of a name the device does not know too.
  EXPECT_EQ(result.rows, 6);
  EXPECT_EQ(device->Get(63)->writes, (std::vector<std::string>{"50"}));  // second round, after URV
  EXPECT_EQ(device->Get(60)->writes, (std::vector<std::string>{"200"}));
  EXPECT_EQ(device->Get(0)->writes, (std::vector<std::string>{"NEW"}));
  EXPECT_EQ(device->Get(61)->Value(), "psi");
}

TEST_F(ImportExportTest, ARoundWithoutRefusalIsTheOnlyOne) {
  auto device = ImportDevice();
  EXPECT_TRUE(import_export::ImportValues(*device, "DEVICE\tArvo\r\nURV\t5\r\nTag ID\tT").notImported.empty());
  EXPECT_EQ(device->Get(60)->writes, (std::vector<std::string>{"5"}));
}

TEST_F(ImportExportTest, PairingAndMissingValues) {
  struct Case {
    const char* label;
    std::string file;
    std::string notes, damping, tag;
    // What the review lists.
    std::vector<std::string> listed;
  };
  const std::string noValue = "   (the file gives no value)";
  const std::vector<Case> cases = {
      // A name alone on its line writes nothing; the next line's name is no value.
      {"name without value", "DEVICE\tArvo\r\nNotes\r\nTag ID\tX\r\nDamping\t2", "n", "2", "X",
       {"Not Imported ->Notes\t" + noValue}},
      {"name without value before a name without value", "DEVICE\tArvo\nNotes\nTag ID\nDamping\t4", "n", "4", "OLD",
       {"Not Imported ->Notes\t" + noValue, "Not Imported ->Tag ID\t" + noValue}},
      // A byte above 0x7E is part of the value: the pairing of the rest stays.
      {"high byte in a value", "DEVICE\tArvo\r\nNotes\tA\xE9" "Damping\r\nDamping\t0.5\r\n", "A\xE9" "Damping", "0.5", "OLD",
       {}},
      // A name at the very end without a value writes nothing.
      {"last name without value", "DEVICE\tArvo\r\nDamping\t3\r\nTag ID\r", "n", "3", "OLD",
       {"Not Imported ->Tag ID\t" + noValue}},
      {"LF-only lines and several TABs", "DEVICE\t\tArvo\nNotes\t\t\tN2\nTag ID\t\tT2\n", "N2", "1", "T2", {}},
      // "?????" is a value the exported document did not know: nothing is written (a text
      // would take it as its text); the document keeps its own, which the review lists.
      {"a value the source did not know", "DEVICE\tArvo\r\nNotes\t?????\r\nTag ID\tX\r\n", "n", "1", "X",
       {"Not Imported ->Notes\t?????   (the file gives no value: the document holds n)"}},
      // Where the document does not know it either, it holds what the file gives.
      {"a value neither knows", "DEVICE\tArvo\r\nDamping\t?????\r\n", "n", "?????", "OLD", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ValueDevice device;
    device.Add(0, "Tag ID", "OLD");
    device.Add(30, "Damping", c.damping == "?????" ? "?????" : "1");
    device.Add(40, "Notes", "n");
    std::vector<std::string> listed;
    for (const auto& row : import_export::ImportValues(device, c.file).notImported) {
      listed.push_back(import_export::ListText(row));
    }
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(device.Get(40)->Value(), c.notes);
    EXPECT_EQ(device.Get(30)->Value(), c.damping);
    EXPECT_EQ(device.Get(0)->Value(), c.tag);
  }
}

// A PV whose name follows the sensor's value, as a pressure PV is "Gauge Pressure" or
// "Delta Pressure" by its Sensor Type.
class SensorNamedParameter : public ValueParameter {
 public:
  SensorNamedParameter(CDevObj* owner, uint16_t id, const ValueParameter* sensor)
      : ValueParameter(owner, id, "", "0"), sensor_(sensor) {}
  std::string GetName() override { return sensor_->Value() + " Pressure"; }
  bool NameFollowsValues() override { return true; }

 private:
  const ValueParameter* sensor_;
};

class SensorNamedDevice : public ValueDevice {
 public:
  // Sensor Type (21) first in the list, then the PV (35), and another parameter (50) of
  // that name before or after the PV.
  SensorNamedDevice(const std::string& otherName, bool otherBeforePv) {
    auto* sensor = new ValueParameter(this, 21, "Sensor Type", "Delta");
    pv = new SensorNamedParameter(this, 35, sensor);
    auto* other = new ValueParameter(this, 50, otherName, "o");
    AddParameter(sensor, false);
    if (otherBeforePv) AddParameter(other, false);
    AddParameter(pv, false);
    if (!otherBeforePv) AddParameter(other, false);
  }
  SensorNamedParameter* pv = nullptr;
};

// A name that follows a value is looked up as it stands when its row is read: the value
// written by an earlier row of the same pass renames it at once, and of two parameters of
// one name the first in list order still takes the value.
TEST_F(ImportExportTest, ANameThatFollowsAValueWrittenEarlierInThePassIsFoundInThatPass) {
  struct Case {
    const char* label;
    std::string file;
    std::string otherName;
    bool otherBeforePv;
    std::vector<std::string> pvWrites, otherWrites;
  };
  const std::vector<Case> cases = {
      {"renamed into the file's name", "DEVICE\tArvo\r\nSensor Type\tGauge\r\nGauge Pressure\t7\r\n", "Other", false,
       {"7"}, {}},
      {"renamed away from the file's name", "DEVICE\tArvo\r\nSensor Type\tGauge\r\nDelta Pressure\t7\r\n", "Other",
       false, {}, {}},
      {"renamed before the other of that name", "DEVICE\tArvo\r\nSensor Type\tGauge\r\nGauge Pressure\t7\r\n",
       "Gauge Pressure", false, {"7"}, {}},
      {"renamed after the other of that name", "DEVICE\tArvo\r\nSensor Type\tGauge\r\nGauge Pressure\t7\r\n",
       "Gauge Pressure", true, {}, {"7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SensorNamedDevice device(c.otherName, c.otherBeforePv);
    // The row of a name that no longer names anything is listed as such.
    const auto notImported = import_export::ImportValues(device, c.file).notImported;
    if (c.pvWrites.empty() && c.otherWrites.empty()) {
      EXPECT_EQ(notImported, (std::vector<import_export::NotImportedRow>{
                                 {"Not Imported ->Delta Pressure", "7", "no value of the Arvo has this name"}}));
    } else {
      EXPECT_TRUE(notImported.empty());
    }
    EXPECT_EQ(device.Get(21)->writes, (std::vector<std::string>{"Gauge"}));
    // Nothing refused: one pass, so each write was made in the first.
    EXPECT_EQ(device.pv->writes, c.pvWrites);
    EXPECT_EQ(device.Get(50)->writes, c.otherWrites);
  }
}

TEST_F(ImportExportTest, ImportIntoTheActiveDocumentListsTheRefusedRowsAndStaysOpen) {
  CKivDoc* document = OpenValues(ImportDevice());
  std::ofstream(Path("in.txt"), std::ios::binary) << kImportFile;
  ChooseFile("in.txt");
  std::vector<std::string> before;
  std::vector<std::string> after;
  QString prompt;
  bool importEnabled = true;
  script->steps.push_back([&](QDialog& dialog) {
    auto& review = static_cast<CImportDlg&>(dialog);
    before = review.ListRows(CImportDlg::kList);
    EXPECT_EQ(review.DeviceTypeText(), "Arvo");
    review.OnButton(CImportDlg::kImport);
    after = review.ListRows(CImportDlg::kList);
    if (auto* label = review.Control<QLabel>(CImportDlg::kPrompt)) prompt = label->text();
    importEnabled = review.Control(CImportDlg::kImport)->isEnabled();
    review.OnButton(dlg::kIdCancel);
  });
  file_commands::RunImport(*app, false);
  EXPECT_EQ(before, (std::vector<std::string>{"Span\t50", "URV\t200", "PV Units\tbar", "Secret\tz",
                                              "Unknown Thing\tq", "Tag ID\tNEW"}));
  EXPECT_EQ(after, (std::vector<std::string>{"Read Only ->PV Units\tbar   (read only: the document holds psi)",
                                             "Not Imported ->Secret\tz   (read only)",
                                             "Not Imported ->Unknown Thing\tq   (no value of the Arvo has this name)"}));
  EXPECT_EQ(prompt.toStdString(), Host().LoadString(30917));
  EXPECT_FALSE(importEnabled);
  // The document took the rest of the file: leaving the review does not cancel that.
  EXPECT_EQ(script->messages.back().text,
            "Import Completed. 3 of the file's 6 values were not imported as the file gives them: the review listed "
            "each with its reason.");
  EXPECT_EQ(DeviceOf(document)->Get(60)->Value(), "200");
  EXPECT_TRUE(document->IsModified());
}

// The import review shows a file's control bytes by name, before and after the import.
TEST_F(ImportExportTest, ImportReviewShowsControlBytesByName) {
  OpenValues(ImportDevice());
  std::ofstream(Path("bytes.txt"), std::ios::binary) << "DEVICE\tArvo\r\nTag ID\tA\x01" "B\r\nPV Units\tb\x1B" "ar\r";
  ChooseFile("bytes.txt");
  std::vector<std::string> before;
  std::vector<std::string> after;
  script->steps.push_back([&](QDialog& dialog) {
    auto& review = static_cast<CImportDlg&>(dialog);
    before = review.ListRows(CImportDlg::kList);
    review.OnButton(CImportDlg::kImport);
    after = review.ListRows(CImportDlg::kList);
    review.OnButton(dlg::kIdCancel);
  });
  file_commands::RunImport(*app, false);
  EXPECT_EQ(before, (std::vector<std::string>{"Tag ID\tA<SOH>B", "PV Units\tb<ESC>ar"}));
  EXPECT_EQ(after, (std::vector<std::string>{"Read Only ->PV Units\tb<ESC>ar   (read only: the document holds psi)"}));
}

TEST_F(ImportExportTest, ImportIntoANewDocumentCreatesOneOfTheFilesType) {
  OpenValues(ImportDevice());
  const size_t before = device_window::Documents(Area()).size();
  std::ofstream(Path("new.txt"), std::ios::binary) << "DEVICE\tArvo\r\nTag ID\tNEW-1\r\n";
  ChooseFile("new.txt");
  PressInReview(CImportDlg::kImport);
  file_commands::RunImport(*app, true);
  EXPECT_EQ(script->messages.back().text, "Import Completed.....");
  const std::vector<CKivDoc*> documents = device_window::Documents(Area());
  ASSERT_EQ(documents.size(), before + 1);
  CKivDoc* created = documents.back();
  EXPECT_EQ(created->DeviceType(), 32004);
  EXPECT_FALSE(created->IsOnline());
  std::string tag;
  created->Device()->ReadParameterText(0, tag, 0, 3);
  EXPECT_EQ(tag, "NEW-1");
}

// A type the program does not know: its failure is the only message, no completion follows,
// and no document is left behind.
TEST_F(ImportExportTest, ImportIntoANewDocumentOfAnUnknownTypeReportsNoCompletion) {
  OpenValues(ImportDevice());
  const size_t before = device_window::Documents(Area()).size();
  std::ofstream(Path("odd.txt"), std::ios::binary) << "DEVICE\tPumpX\r\nTag ID\tNEW-2\r\n";
  ChooseFile("odd.txt");
  PressInReview(CImportDlg::kImport);
  file_commands::RunImport(*app, true);
  EXPECT_EQ(script->MessageTexts(), std::vector<QString>{QStringLiteral("Failed to create device type PumpX.")});
  EXPECT_EQ(device_window::Documents(Area()).size(), before);
}

TEST_F(ImportExportTest, FileWithoutDeviceKeywordShowsTheMessageAndDisablesImport) {
  OpenValues(ImportDevice());
  std::ofstream(Path("bad.txt"), std::ios::binary) << "Tag ID\tX\r\nURV\t9\r\n";
  ChooseFile("bad.txt");
  bool importEnabled = true;
  std::vector<std::string> rows = {"x"};
  script->steps.push_back([&](QDialog& dialog) {
    auto& review = static_cast<CImportDlg&>(dialog);
    rows = review.ListRows(CImportDlg::kList);
    importEnabled = review.Control(CImportDlg::kImport)->isEnabled();
    review.OnButton(dlg::kIdCancel);
  });
  file_commands::RunImport(*app, false);
  EXPECT_TRUE(rows.empty());
  EXPECT_FALSE(importEnabled);
  ASSERT_GE(script->messages.size(), 1u);
  EXPECT_EQ(script->messages[0].text,
            "Selected Import file is missing a valid DEVICE keyword  (i.e., DEVICE  Arvo).");
  EXPECT_EQ(script->messages[0].style & 0xF0, static_cast<unsigned>(mb::kIconError));
}

TEST_F(ImportExportTest, WizardValueImportedShowsTheWizardMessage) {
  auto device = ImportDevice();
  device->Add(600, "Flow Kd", "1")->SetWizardValue(true);
  OpenValues(std::move(device));
  std::ofstream(Path("wizard.txt"), std::ios::binary) << "DEVICE\tArvo\r\nFlow Kd\t2\r\n";
  ChooseFile("wizard.txt");
  PressInReview(CImportDlg::kImport);
  file_commands::RunImport(*app, false);
  const std::vector<QString> texts = script->MessageTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts[0].startsWith("Import has detected a Wizard parameter being imported."));
  EXPECT_EQ(texts[1], "Import Completed.....");
}

// Every byte value in a tag and in a units text, exported and imported back: every printable
// byte and every Windows-1252 letter or sign (0x20-0xFE) comes back unchanged. TAB, CR and
// LF end a row in the file; a reader of the file ends it at NUL or 0xFF and splits its row
// at any other control byte: the export leaves such a value out and names it with the
// reason, and the document imported into keeps its own; nothing after such a byte is read
// as a row of its own. In every case the other values are not touched, and the file holds
// no byte a reader of it would not take as part of a value.
TEST_F(ImportExportTest, EveryByteOfATagAndAUnitsTextSurvivesExportAndImport) {
  const std::string endsItsRow = "a tab or a line break in it would end its row in the file";
  const std::string cutByReader =
      "a control character or \"\xFF\" in it would cut its row short or end the file for a reader of the file";
  for (int byte = 0x00; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << byte);
    const char c = static_cast<char>(byte);
    auto source = ExportDevice(std::string("T") + c + "G");
    source->Get(70)->SetValueText(std::string("m") + c + "3", 0);
    std::vector<import_export::NotImportedRow> notExported;
    const std::string text = import_export::BuildExportText(*source, "Arvo", &notExported);
    auto target = ExportDevice("OLD");
    target->Get(60)->SetValueText("7.5", 0);
    target->Get(70)->SetValueText("K", 0);
    // As the export writes the file: without its last character.
    const auto notImported = import_export::ImportValues(*target, text.substr(0, text.size() - 1)).notImported;
    const bool separator = byte == '\t' || byte == '\n' || byte == '\r';
    const bool leftOut = byte < 0x20 || byte == 0xFF;
    const std::string& reason = separator ? endsItsRow : cutByReader;
    EXPECT_TRUE(notImported.empty()) << import_export::ListText(notImported.front());
    if (leftOut) {
      EXPECT_EQ(notExported, (std::vector<import_export::NotImportedRow>{
                                 {"Not Exported ->Tag ID", std::string("T") + c + "G", reason},
                                 {"Not Exported ->Temp Units", std::string("m") + c + "3", reason}}));
    } else {
      EXPECT_TRUE(notExported.empty());
    }
    // Past its first line, the file holds TAB, CR and LF as separators and nothing else below
    // a blank, and no 0xFF.
    EXPECT_EQ(std::count_if(text.begin(), text.end(),
                            [](char b) {
                              const auto u = static_cast<unsigned char>(b);
                              return (u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0xFF;
                            }),
              0);
    EXPECT_EQ(target->Get(0)->Value(), leftOut ? "OLD" : std::string("T") + c + "G");
    EXPECT_EQ(target->Get(70)->Value(), leftOut ? "K" : std::string("m") + c + "3");
    EXPECT_EQ(target->Get(60)->Value(), "100.0");
  }
}

TEST_F(ImportExportTest, ATagOfAccentedLettersAndSignsComesBackWhole) {
  const std::string tag = "\xEB\x8CH\xFE\x89\xCB\x85O";  // "ëŒHþ‰Ë…O"
  auto source = ExportDevice(tag);
  const std::string text = import_export::BuildExportText(*source, "Arvo");
  auto target = ExportDevice("OLD");
  target->Get(60)->SetValueText("7.5", 0);
  EXPECT_TRUE(import_export::ImportValues(*target, text.substr(0, text.size() - 1)).notImported.empty());
  EXPECT_EQ(target->Get(0)->Value(), tag);
  EXPECT_EQ(target->Get(60)->Value(), "100.0");
  EXPECT_EQ(target->Get(70)->Value(), "\xB0" "F");
}

TEST_F(ImportExportTest, ExportedFileImportsBackIntoAnotherDevice) {
  auto source = ExportDevice("SRC-1");
  const std::string text = import_export::BuildExportText(*source, "Arvo");
  auto target = ExportDevice("DST");
  target->Get(60)->SetValueText("7.5", 0);
  target->Get(70)->SetValueText("K", 0);
  EXPECT_TRUE(import_export::ImportValues(*target, text.substr(0, text.size() - 1)).notImported.empty());
  EXPECT_EQ(import_export::BuildExportText(*target, "Arvo"), text);
}

}  // namespace
}  // namespace kivtest
