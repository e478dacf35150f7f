// The template chooser of File New: which files a page offers, the device filter and the
// pressure family, the description and file name of the selection, OK without a choice,
// and File New from a template.

#include <sys/stat.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "app/file_commands.h"
#include "app/template_chooser.h"
#include "tests/app/documents/document_fixture.h"

namespace kivtest {
namespace {

// Device classes that stand for the other pressure transmitter and the Velmor.
class TestZorvik : public CDevObjGen {
 public:
  static const CRuntimeClass kClass;
  static CObject* Create() { return new TestZorvik(); }
  const CRuntimeClass* GetRuntimeClass() const override { return &kClass; }
};
inline const CRuntimeClass TestZorvik::kClass = {"CDevObjZorvik", 1, &TestZorvik::Create, &CDevObjGen::kRuntimeClass};

class TestVelmor : public CDevObjGen {
 public:
  static const CRuntimeClass kClass;
  static CObject* Create() { return new TestVelmor(); }
  const CRuntimeClass* GetRuntimeClass() const override { return &kClass; }
};
inline const CRuntimeClass TestVelmor::kClass = {"CDevObjVelmor", 1, &TestVelmor::Create, &CDevObjGen::kRuntimeClass};

class ChooserTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ASSERT_TRUE(RegisterDeviceClass(TestZorvik::kClass));
    ASSERT_TRUE(RegisterDeviceClass(TestVelmor::kClass));
    folder = root / "templates";
    empty = root / "empty";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(empty);
  }

  // A template file of a device type with that description.
  template <class Device>
  void WriteTemplate(const std::string& name, uint16_t type, const std::string& text) {
    CKivDoc document(false);
    auto device = std::make_unique<Device>();
    for (int i = 0; i < 3; ++i) device->Poll();
    document.SetDevice(std::move(device), type);
    document.SetSummaryText(text);
    ASSERT_TRUE(document.OnSaveDocument((folder / name).string()));
  }

  // The usual folder: two Arvo templates whose names differ in case, a Brevalt and a
  // Velmor template, a read-only template, a text file, and a template of another kind.
  void FillFolder() {
    WriteTemplate<TestArvo>("B.udt", 32004, "Boiler");
    WriteTemplate<TestArvo>("a.udt", 32004, "Alpha");
    WriteTemplate<TestZorvik>("z.UDT", 32011, "Zed");
    WriteTemplate<TestVelmor>("v.udt", 32010, "Temperature");
    WriteTemplate<TestArvo>("ro.udt", 32004, "Locked");
    ::chmod((folder / "ro.udt").c_str(), 0444);
    std::ofstream(folder / "text.udt") << "DEVICE\tArvo\r\n";
    WriteTemplate<TestArvo>("other.kiv", 32004, "Not a template");
  }

  std::unique_ptr<CAddDevicePage> Page(const std::filesystem::path& dir, const char* pattern = "*.UDT") {
    auto page = std::make_unique<CAddDevicePage>(30964, dir.string() + "/" + pattern);
    page->EnsureInitialized();
    return page;
  }

  static void SelectFilter(CAddDevicePage& page, const QString& text) {
    auto* combo = page.Control<QComboBox>(CAddDevicePage::kFilter);
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
  }

  std::filesystem::path folder;
  std::filesystem::path empty;
};

TEST_F(ChooserTest, OffersWritableDeviceFilesSortedWithoutRegardToCase) {
  FillFolder();
  auto page = Page(folder);
  EXPECT_EQ(page->VisibleRows(), (std::vector<std::string>{"a.udt\tArvo\tAlpha", "B.udt\tArvo\tBoiler",
                                                           "v.udt\tVelmor\tTemperature",
                                                           "z.UDT\tBrevalt Pressure Transmitter\tZed"}));
}

TEST_F(ChooserTest, TemplateOpenInAWindowIsOfferedOnlyAfterItCloses) {
  FillFolder();
  CKivDoc* open = device_window::OpenFile(Area(), (folder / "B.udt").string());
  ASSERT_NE(open, nullptr);
  auto page = Page(folder);
  EXPECT_EQ(page->Files(), (std::vector<std::string>{"a.udt", "v.udt", "z.UDT"}));
  device_window::Close(open);
  ASSERT_TRUE(ProcessUntil([&] { return device_window::Documents(Area()).empty(); }));
  EXPECT_EQ(Page(folder)->Files(), (std::vector<std::string>{"a.udt", "B.udt", "v.udt", "z.UDT"}));
}

TEST_F(ChooserTest, FilterShowsTheTypeOrThePressureFamily) {
  FillFolder();
  auto page = Page(folder);
  auto* combo = page->Control<QComboBox>(CAddDevicePage::kFilter);
  ASSERT_NE(combo, nullptr);
  QStringList entries;
  for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
  EXPECT_EQ(entries, (QStringList{"All Devices", "Corvane Pressure Transmitter", "Tamrel", "Velmor", "Elvix",
                                  "FENWA 3000", "FENWA Plus"}));
  struct Case {
    const char* filter;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {{"Corvane Pressure Transmitter", {"a.udt", "B.udt", "z.UDT"}},
                                   {"Velmor", {"v.udt"}},
                                   {"Tamrel", {}},
                                   {"All Devices", {"a.udt", "B.udt", "v.udt", "z.UDT"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    SelectFilter(*page, c.filter);
    std::vector<std::string> files;
    for (const std::string& row : page->VisibleRows()) files.push_back(row.substr(0, row.find('\t')));
    EXPECT_EQ(files, c.files);
  }
}

TEST_F(ChooserTest, SelectionShowsDescriptionAndFileNameAndTypingSelects) {
  FillFolder();
  auto page = Page(folder);
  auto* list = page->Control<QListWidget>(CAddDevicePage::kList);
  auto* description = page->Control<QLabel>(CAddDevicePage::kDescription);
  auto* name = page->Control<QLineEdit>(CAddDevicePage::kFileName);
  ASSERT_TRUE(list && description && name);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(description->text(), "Alpha");
  EXPECT_EQ(name->text(), "a.udt");
  list->setCurrentRow(2);
  ASSERT_TRUE(ProcessUntil([&] { return description->text() == "Temperature"; }));
  EXPECT_EQ(name->text(), "v.udt");
  page->OnFileNameTyped("z");
  EXPECT_EQ(list->currentRow(), 3);
  EXPECT_EQ(page->TakeSelectedPath(), (folder / "z.UDT").string());
}

TEST_F(ChooserTest, GenericPageFiltersGenericAndOkWithNothingToChooseStaysOpen) {
  FillFolder();
  CAddTemplateSheet sheet(30960);
  sheet.AddPage(new CAddDevicePage(30963, empty.string() + "/*.MDT"));
  sheet.AddPage(new CAddDevicePage(30964, folder.string() + "/*.UDT"));
  sheet.AddPage(new CAddDevicePage(30967, folder.string() + "/*.UDT"));
  bool accepted = true;
  std::vector<std::string> genericRows = {"x"};
  QStringList genericFilter;
  script->steps.push_back([&](QDialog& dialog) {
    auto& chooser = static_cast<CAddTemplateSheet&>(dialog);
    chooser.SetActivePage(2);
    auto* combo = chooser.Page(2)->Control<QComboBox>(CAddDevicePage::kFilter);
    for (int i = 0; combo && i < combo->count(); ++i) genericFilter << combo->itemText(i);
    genericRows = chooser.Page(2)->VisibleRows();
    chooser.SetActivePage(0);
    chooser.OnOK();
    accepted = chooser.result() == QDialog::Accepted;
    chooser.reject();
  });
  EXPECT_EQ(sheet.windowTitle(), "Add File Template");
  EXPECT_NE(sheet.DoModal(), QDialog::Accepted);
  EXPECT_EQ(genericFilter, QStringList{"GENERIC"});
  EXPECT_TRUE(genericRows.empty());  // none of the files is a generic template
  EXPECT_FALSE(accepted);
  ASSERT_EQ(script->messages.size(), 1u);
  EXPECT_EQ(script->messages[0].text, "You must select a device template.");
  EXPECT_EQ(script->beeps, 1);
  EXPECT_TRUE(sheet.SelectedPath().empty());
}

TEST_F(ChooserTest, FileNewOpensAnUntitledModifiedCopyOfTheTemplate) {
  FillFolder();
  app->settings.defaultTemplate = empty.string();
  app->settings.userTemplate = folder.string();
  app->settings.genericTemplate = empty.string();
  script->steps.push_back([](QDialog& dialog) {
    auto& chooser = static_cast<CAddTemplateSheet&>(dialog);
    EXPECT_EQ(chooser.PageCount(), 3);
    EXPECT_TRUE(chooser.Page(0)->VisibleRows().empty());
    chooser.SetActivePage(1);
    chooser.Page(1)->Control<QListWidget>(CAddDevicePage::kList)->setCurrentRow(1);
    chooser.OnOK();
  });
  file_commands::OnCommand(*app, file_commands::kCmdNew);
  const std::vector<CKivDoc*> documents = device_window::Documents(Area());
  ASSERT_EQ(documents.size(), 1u);
  CKivDoc* created = documents[0];
  EXPECT_EQ(created->GetSummaryText(), "Boiler");
  EXPECT_EQ(created->DeviceType(), 32004);
  EXPECT_TRUE(created->GetPathName().empty());
  EXPECT_TRUE(created->IsModified());
  ASSERT_NE(created->GetDeviceView(), nullptr);
  EXPECT_NE(created->GetDeviceView()->Sheet(), nullptr);
  // The template itself is untouched.
  CKivDoc reread(false);
  ASSERT_TRUE(reread.LoadFile((folder / "B.udt").string()));
  EXPECT_EQ(reread.GetSummaryText(), "Boiler");
}

// A template folder and template files whose names hold characters outside ASCII: the
// rows and the file name show the names as they are, typing one selects it, and File New
// opens the file itself.
TEST_F(ChooserTest, FileNewShowsAndOpensTemplatesNamedOutsideAscii) {
  folder = root / "prüfung";
  std::filesystem::create_directories(folder);
  WriteTemplate<TestArvo>("a.udt", 32004, "Alpha");
  WriteTemplate<TestArvo>("Mörtel.udt", 32004, "M\xF6rtel mix");  // the summary is Windows-1252 text
  WriteTemplate<TestVelmor>("Ωmeter.udt", 32010, "Omega");
  app->settings.defaultTemplate = empty.string();
  app->settings.userTemplate = folder.string();
  app->settings.genericTemplate = empty.string();
  QStringList rows;
  QString nameShown;
  QString descriptionShown;
  script->steps.push_back([&](QDialog& dialog) {
    auto& chooser = static_cast<CAddTemplateSheet&>(dialog);
    chooser.SetActivePage(1);
    CAddDevicePage& page = *chooser.Page(1);
    auto* list = page.Control<QListWidget>(CAddDevicePage::kList);
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    list->setCurrentRow(1);
    page.OnPageRefresh();
    nameShown = page.Control<QLineEdit>(CAddDevicePage::kFileName)->text();
    descriptionShown = page.Control<QLabel>(CAddDevicePage::kDescription)->text();
    page.OnFileNameTyped(QStringLiteral("Ωm"));
    chooser.OnOK();
  });
  file_commands::OnCommand(*app, file_commands::kCmdNew);
  EXPECT_EQ(rows, (QStringList{"a.udt\tArvo\tAlpha", "Mörtel.udt\tArvo\tMörtel mix", "Ωmeter.udt\tVelmor\tOmega"}));
  EXPECT_EQ(nameShown, QStringLiteral("Mörtel.udt"));
  EXPECT_EQ(descriptionShown, QStringLiteral("Mörtel mix"));
  EXPECT_TRUE(script->messages.empty());
  const std::vector<CKivDoc*> documents = device_window::Documents(Area());
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(documents[0]->GetSummaryText(), "Omega");
  EXPECT_EQ(documents[0]->DeviceType(), 32010);
  EXPECT_TRUE(documents[0]->GetPathName().empty());
}

TEST_F(ChooserTest, FileNewCancelledLeavesNoDocument) {
  app->settings.defaultTemplate = empty.string();
  app->settings.userTemplate = empty.string();
  app->settings.genericTemplate = empty.string();
  file_commands::OnCommand(*app, file_commands::kCmdNew);  // unscripted: cancelled
  EXPECT_EQ(script->dialogs.size(), 1u);
  EXPECT_TRUE(device_window::Documents(Area()).empty());
  EXPECT_TRUE(script->messages.empty());
}

}  // namespace
}  // namespace kivtest
