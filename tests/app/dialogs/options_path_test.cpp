// The Options command and its pages, the Modify Path and Create Directory dialogs with
// ValidateDrivePath, and Change Password.

#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include "cards/change_password_dialog.h"
#include "app/options_pages.h"
#include "app/path_dialogs.h"
#include "tests/app/dialogs/dialog_fixture.h"

namespace kivtest {
namespace {

COptionsSheet& Sheet(QDialog& d) { return *qobject_cast<COptionsSheet*>(&d); }

// The machine's ports, as the port list query would find them.
class MachinePorts {
 public:
  explicit MachinePorts(std::vector<std::string> ports) {
    COptionsPage::PortLister() = [ports] { return ports; };
  }
  ~MachinePorts() { COptionsPage::PortLister() = nullptr; }
};

TEST_F(DialogTest, OptionsSheetShowsTheSettingsAndOkSavesThem) {
  auto app = StartDialogApp();
  // A name the list holds already is not offered twice.
  const MachinePorts machine({"/dev/ttyS0", "com3", "/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI-if00"});
  app->settings.journalFile = "journal.jrl";
  app->settings.devicePath = "/data/Device/";
  script.steps.push_back([](QDialog& d) {
    COptionsSheet& sheet = Sheet(d);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Options"));
    ASSERT_EQ(sheet.PageCount(), 3);
    EXPECT_EQ(sheet.Page(0)->windowTitle(), QStringLiteral("Paths"));
    EXPECT_EQ(sheet.Page(1)->windowTitle(), QStringLiteral("General"));
    EXPECT_EQ(sheet.Page(2)->windowTitle(), QStringLiteral("Change Journal"));

    auto* list = sheet.Page(0)->Control<QListWidget>(1234);
    ASSERT_EQ(list->count(), 10);
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("DevicePath\t/data/Device/"));
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("ProgramPath\t")));
    EXPECT_EQ(list->item(9)->text().section('\t', 0, 0), QStringLiteral("SensorPath"));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(sheet.Page(0)->Control<QLabel>(1077)->text(),
              QStringLiteral("The installation directory for the Kivora executables."));
    list->setCurrentRow(6);
    EXPECT_EQ(sheet.Page(0)->Control<QLabel>(1077)->text(),
              QStringLiteral("The location of the Pipe Schedule data tables."));

    EXPECT_EQ(sheet.Page(2)->Control<QLabel>(1256)->text(), QStringLiteral("JOURNAL.JRL"));
    for (const int id : {1236, 1244}) {
      auto* box = qobject_cast<QAbstractButton*>(sheet.Page(1)->Control(id));
      EXPECT_TRUE(box->isChecked());
      box->click();  // check boxes flip themselves
    }
    auto* combo = sheet.Page(1)->Control<QComboBox>(1954);
    EXPECT_EQ(combo->currentText(), QStringLiteral("COM1"));
    QStringList ports;
    for (int i = 0; i < combo->count(); ++i) ports << combo->itemText(i);
    EXPECT_EQ(ports.join(','), QStringLiteral("COM1,COM2,COM3,COM4,COM5,COM6,COM8,/dev/ttyS0,/dev/ttyUSB0,"
                                              "/dev/serial/by-id/usb-FTDI-if00"));
    combo->setCurrentIndex(combo->findText(QStringLiteral("COM8")));
    qobject_cast<QAbstractButton*>(sheet.Page(2)->Control(1253))->click();
    sheet.Button(1)->click();
  });
  app->OnCommand(32790);
  ASSERT_EQ(script.dialogs.size(), 1u);
  EXPECT_EQ(app->settings.onlineWrites, 0u);
  EXPECT_EQ(app->settings.statusScan, 0u);
  EXPECT_EQ(app->settings.offlineWrites, 1u);
  EXPECT_EQ(app->settings.linkbox, "COM8");
  EXPECT_EQ(app->settings.journalWrites, 0u);
  EXPECT_EQ(app->settings.journalFile, "JOURNAL.JRL");
  EXPECT_EQ(app->GetJournalSuppressFlags(), 0x3u);
  EXPECT_EQ(MachineValue("Options", "Linkbox")->text, "COM8");
  EXPECT_EQ(MachineValue("Options", "OnlineWrites")->number, 0u);
  EXPECT_EQ(MachineValue("Options", "JournalWrites")->number, 0u);
  EXPECT_EQ(MachineValue("Options", "DevicePath")->text, "/data/Device/");
}

TEST_F(DialogTest, EachCheckBoxShowsItsOwnSettingAndOkKeepsIt) {
  struct Case {
    int page;
    int box;
    uint32_t KivSettings::*setting;
  };
  const Case cases[] = {
      {1, 1240, &KivSettings::databaseCompare},   {1, 1237, &KivSettings::offlineWrites},
      {1, 1236, &KivSettings::onlineWrites},      {1, 1241, &KivSettings::downloadConfirm},
      {1, 1243, &KivSettings::detailFlowEnabled}, {1, 1242, &KivSettings::calibrationEnabled},
      {1, 1244, &KivSettings::statusScan},        {2, 1238, &KivSettings::journal},
      {2, 1255, &KivSettings::journalReads},      {2, 1254, &KivSettings::journalDownloads},
      {2, 1239, &KivSettings::journalUploads},    {2, 1253, &KivSettings::journalWrites},
  };
  auto app = StartDialogApp();
  for (const Case& c : cases) {
    // Only this case's setting is off.
    for (const Case& other : cases) app->settings.*other.setting = 1;
    app->settings.*c.setting = 0;
    script.steps.push_back([&cases, &c](QDialog& d) {
      for (const Case& other : cases) {
        auto* box = qobject_cast<QAbstractButton*>(Sheet(d).Page(other.page)->Control(other.box));
        ASSERT_NE(box, nullptr) << other.box;
        EXPECT_EQ(box->isChecked(), other.box != c.box) << "box " << other.box << ", case " << c.box;
      }
      Sheet(d).Button(1)->click();
    });
    app->OnCommand(32790);
    for (const Case& other : cases) {
      EXPECT_EQ(app->settings.*other.setting, other.box == c.box ? 0u : 1u)
          << "setting of box " << other.box << ", case " << c.box;
    }
  }
}

TEST_F(DialogTest, TypedPortNameIsAcceptedAndCancelChangesNothing) {
  auto app = StartDialogApp();
  script.steps.push_back([](QDialog& d) {
    Sheet(d).Page(1)->Control<QComboBox>(1954)->setEditText(QStringLiteral("COM12"));
    Sheet(d).Button(1)->click();
  });
  app->OnCommand(32790);
  EXPECT_EQ(app->settings.linkbox, "COM12");
  script.steps.push_back([](QDialog& d) {
    Sheet(d).Page(1)->Control<QComboBox>(1954)->setEditText(QStringLiteral("COM3"));
    Sheet(d).Button(2)->click();
  });
  app->OnCommand(32790);
  EXPECT_EQ(app->settings.linkbox, "COM12");
  EXPECT_EQ(MachineValue("Options", "Linkbox")->text, "COM12");
}

TEST_F(DialogTest, ModemCheckOutsideItsRangeKeepsTheSheetOpen) {
  auto app = StartDialogApp();
  app->settings.modemDiagCheck = 0;
  bool open = false;
  script.steps.push_back([&open](QDialog& d) {
    Sheet(d).Button(1)->click();
    open = d.isVisible();
    EXPECT_EQ(Sheet(d).ActivePage(), Sheet(d).Page(1));
    Sheet(d).Button(2)->click();
  });
  app->OnCommand(32790);
  EXPECT_TRUE(open);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, QStringLiteral("Please enter an integer between 1 and 3600."));
  EXPECT_EQ(app->settings.modemDiagCheck, 0u);
}

TEST(ValidateDrivePathTest, AbsolutePathsWithNamedComponents) {
  struct Case {
    const char* path;
    bool valid;
  };
  const Case cases[] = {
      {"/", true},           {"/data", true},        {"/data/", true},       {"/data/x.d/y", true},
      {"", false},           {"data", false},        {"//server/x", false},  {"/data//x", false},
      {"/data/.hidden", false}, {"/.x/y", false},    {"/a/b.c.d", true},     {"x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidateDrivePath(c.path), c.valid) << c.path;
}

class PathTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    base = std::filesystem::canonical(root).string() + "/tree";
    std::filesystem::create_directories(base + "/Alpha/inner");
    std::filesystem::create_directories(base + "/beta");
    CModifyPathDialog::ResetFirstUse();
  }
  std::string base;
};

TEST_F(PathTest, InitialPathIsSelectedAndOkKeepsItsTrailingSlash) {
  auto app = StartDialogApp();
  CModifyPathDialog dialog;
  dialog.SetPath(base + "/alpha/");  // compared without regard to case
  script.steps.push_back([](QDialog& d) {
    Type(d, 1955, "/typed/over");
    Press(d, 1);
  });
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(dialog.Path(), base + "/Alpha/");
  EXPECT_EQ(dialog.Tree()->currentItem()->text(0), QStringLiteral("Alpha"));
  EXPECT_EQ(dialog.NewDirectory(), "");
}

// The data folders live below a folder whose name starts with '.' (~/.local/share): the
// tree shows such folders, so OK without another choice keeps the folder.
TEST_F(PathTest, FolderBelowADotFolderIsSelectedAndKept) {
  const std::string data = base + "/.local/share/Kivora/";
  std::filesystem::create_directories(data);
  auto app = StartDialogApp();
  CModifyPathDialog dialog;
  dialog.SetPath(data);
  script.steps.push_back([](QDialog& d) { Press(d, 1); });
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(dialog.Path(), data);
}

TEST_F(PathTest, ExpandingAFolderWithoutSubFoldersIsRefused) {
  auto app = StartDialogApp();
  CModifyPathDialog dialog;
  dialog.SetPath(base);
  dialog.EnsureInitialized();
  QTreeWidgetItem* tree = dialog.Tree()->currentItem();
  ASSERT_EQ(CModifyPathDialog::FullPath(tree), base);
  ASSERT_EQ(tree->childCount(), 2);
  QTreeWidgetItem* beta = tree->child(1);
  EXPECT_EQ(beta->text(0), QStringLiteral("beta"));
  EXPECT_EQ(beta->childCount(), 0);  // no placeholder: nothing to expand
  QTreeWidgetItem* alpha = tree->child(0);
  ASSERT_EQ(alpha->childCount(), 1);
  EXPECT_EQ(alpha->child(0)->text(0), QString());  // the placeholder
  alpha->setExpanded(true);
  ASSERT_EQ(alpha->childCount(), 1);
  QTreeWidgetItem* inner = alpha->child(0);
  EXPECT_EQ(CModifyPathDialog::FullPath(inner), base + "/Alpha/inner");
  inner->setExpanded(true);
  EXPECT_FALSE(inner->isExpanded());
  EXPECT_EQ(inner->childCount(), 0);
  // Collapsing gives a folder with sub-folders its placeholder back.
  alpha->setExpanded(false);
  ASSERT_EQ(alpha->childCount(), 1);
  EXPECT_EQ(alpha->child(0)->text(0), QString());
}

TEST_F(PathTest, NewFolderReopensTheDialogOnItAndOkTakesIt) {
  auto app = StartDialogApp();
  CPathListOptionsPage page;
  page.rows.push_back({"DevicePath", base + "/beta", "devices"});
  const std::string created = base + "/beta/New Folder";
  script.steps.push_back([](QDialog& d) { Press(d, 1959); });
  script.steps.push_back([&](QDialog& d) {
    EXPECT_EQ(kiv::DialogTemplate::FindControl(&d, 1260)->property("text").toString(),
              QString::fromStdString(base + "/beta"));
    Type(d, 1259, QString::fromStdString(created));
    Press(d, 1);
  });
  script.steps.push_back([&](QDialog& d) {
    auto* tree = qobject_cast<QTreeWidget*>(kiv::DialogTemplate::FindControl(&d, 1961));
    EXPECT_EQ(CModifyPathDialog::FullPath(tree->currentItem()), created);
    Press(d, 1);
  });
  EXPECT_EQ(page.RunModifyPath(page.rows[0]), 1);
  EXPECT_TRUE(std::filesystem::is_directory(created));
  EXPECT_EQ(page.rows[0].path, created);
  EXPECT_EQ(script.dialogs.size(), 3u);

  // New folder, then Cancel: the row stays.
  script.steps.push_back([](QDialog& d) { Press(d, 1959); });
  script.steps.push_back([&](QDialog& d) {
    Type(d, 1259, QString::fromStdString(base + "/other"));
    Press(d, 1);
  });
  script.steps.push_back([](QDialog& d) { Press(d, 2); });
  EXPECT_EQ(page.RunModifyPath(page.rows[0]), 2);
  EXPECT_EQ(page.rows[0].path, created);
}

// Data folders whose names hold characters outside ASCII, one of them outside the
// Windows-1252 code page: the Paths page and the path dialogs show them as they are, a
// folder browsed to or made with "&New..." is the folder of that name, and the settings
// keep the path from one run to the next.
TEST_F(PathTest, FoldersNamedOutsideAsciiShowAsTheyAreAndAreKeptAsTheyAre) {
  const std::string device = base + "/prüfung/";
  const std::string fluid = base + "/José";
  const std::string created = base + "/prüfung/Ωmeter neu";
  std::filesystem::create_directories(device);
  std::filesystem::create_directories(fluid);
  auto app = StartDialogApp();
  app->settings.devicePath = device;
  app->settings.fluidPath = fluid;
  const auto shows = [](const std::string& path) { return QString::fromUtf8(path.c_str()); };
  QStringList listed;
  QString editShown;
  QString treeShown;
  QString currentShown;
  QString newEditShown;
  QString reopenedShown;
  script.steps.push_back([&](QDialog& d) {
    auto* list = Sheet(d).Page(0)->Control<QListWidget>(1234);
    listed << list->item(3)->text() << list->item(5)->text();
    list->setCurrentRow(5);
    Press(d, 1235);  // Modify: the next three steps
    listed << list->item(5)->text();
    Sheet(d).Button(1)->click();
  });
  script.steps.push_back([&](QDialog& d) {
    editShown = kiv::DialogTemplate::FindControl(&d, 1955)->property("text").toString();
    treeShown = qobject_cast<QTreeWidget*>(kiv::DialogTemplate::FindControl(&d, 1961))->currentItem()->text(0);
    Press(d, 1959);
  });
  script.steps.push_back([&](QDialog& d) {
    currentShown = kiv::DialogTemplate::FindControl(&d, 1260)->property("text").toString();
    Type(d, 1259, shows(created));
    Press(d, 1);
  });
  script.steps.push_back([&](QDialog& d) {
    reopenedShown = kiv::DialogTemplate::FindControl(&d, 1955)->property("text").toString();
    Press(d, 1);
  });
  app->OnCommand(32790);
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(editShown, shows(fluid));
  EXPECT_EQ(treeShown, QStringLiteral("José"));
  EXPECT_EQ(currentShown, shows(fluid));
  EXPECT_EQ(reopenedShown, shows(created));
  EXPECT_EQ(listed, (QStringList{"DevicePath\t" + shows(device), "FluidPath\t" + shows(fluid),
                                 "FluidPath\t" + shows(created)}));
  // The folder has the name typed, and no other was made.
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(device)) made.push_back(entry.path().filename().string());
  EXPECT_EQ(made, std::vector<std::string>{"Ωmeter neu"});
  EXPECT_EQ(app->settings.fluidPath, created);
  EXPECT_EQ(MachineValue("Options", "FluidPath")->text, created);
  EXPECT_EQ(MachineValue("Options", "DevicePath")->text, device);

  // The next run reads the same paths and shows them as they are.
  app->ExitInstance();
  app.reset();
  app = StartDialogApp();
  EXPECT_EQ(app->settings.fluidPath, created);
  EXPECT_EQ(app->settings.devicePath, device);
  listed.clear();
  script.steps.push_back([&](QDialog& d) {
    listed << Sheet(d).Page(0)->Control<QListWidget>(1234)->item(5)->text();
    Sheet(d).Button(2)->click();
  });
  app->OnCommand(32790);
  EXPECT_EQ(listed, QStringList{"FluidPath\t" + shows(created)});
}

TEST_F(PathTest, CreateDirectoryRefusesBadNamesWithoutCreatingThem) {
  auto app = StartDialogApp();
  const std::string relative = "kiv_relative_dir_test";
  struct Case {
    std::string text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"", "The Directory name is not valid."},
      {relative, "The Directory name is not valid."},
      {base + "/.hidden", "The Directory name is not valid."},
      {base + "/missing/deeper", "The Directory name is not valid."},
  };
  for (const Case& c : cases) {
    CNewDirDlg dialog;
    bool open = false;
    script.steps.push_back([&](QDialog& d) {
      Type(d, 1259, QString::fromStdString(c.text));
      Press(d, 1);
      open = d.isVisible();
      Press(d, 2);
    });
    script.messages.clear();
    EXPECT_EQ(dialog.DoModal(), 2) << c.text;
    EXPECT_TRUE(open) << c.text;
    ASSERT_EQ(script.messages.size(), 1u) << c.text;
    EXPECT_EQ(script.messages[0].text, QString::fromLatin1(c.message)) << c.text;
  }
  EXPECT_FALSE(std::filesystem::exists(relative));
  EXPECT_FALSE(std::filesystem::exists(base + "/.hidden"));

  // An existing folder is no error.
  CNewDirDlg existing;
  script.steps.push_back([&](QDialog& d) {
    Type(d, 1259, QString::fromStdString(base + "/beta"));
    Press(d, 1);
  });
  EXPECT_EQ(existing.DoModal(), 1);
  EXPECT_EQ(existing.NewDirectory(), base + "/beta");
}

TEST_F(PathTest, CreateDirectoryInAProtectedFolderIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "an elevated process may write protected folders";
  auto app = StartDialogApp();
  CNewDirDlg dialog;
  script.steps.push_back([](QDialog& d) {
    Type(d, 1259, "/usr/kiv_dialog_test");
    Press(d, 1);
    Press(d, 2);
  });
  EXPECT_EQ(dialog.DoModal(), 2);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.messages[0].text.startsWith(QStringLiteral("You don't have permission to save in this location.")));
}

TEST_F(PathTest, ModifyPathHelpIsContext0x201A4) {
  auto app = StartDialogApp();
  CModifyPathDialog dialog;
  dialog.EnsureInitialized();
  Press(dialog, 57670);
  ASSERT_EQ(urls.size(), 1u);
  const QUrl opened = urls[0];
  urls.clear();
  app->MainFrame()->WinHelp(0x201A4, kiv::help::kWinHelpContext);
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(opened, urls[0]);
}

TEST_F(DialogTest, ChangePasswordNeedsTwoEqualEntriesOfAtMostFourDigits) {
  auto app = StartDialogApp();
  struct Case {
    const char* first;
    const char* second;
    int result;
    const char* password;
  };
  const Case cases[] = {
      {"", "", 1, ""},
      {"1234", "1234", 1, "1234"},
      {"1234", "1235", 2, ""},
      {"0042", "42", 2, ""},
  };
  for (const Case& c : cases) {
    CChangePasswordDialog dialog;
    script.messages.clear();
    script.steps.push_back([&](QDialog& d) {
      QTest::keyClicks(kiv::DialogTemplate::FindControl(&d, 1956), QString::fromLatin1(c.first));
      QTest::keyClicks(kiv::DialogTemplate::FindControl(&d, 1962), QString::fromLatin1(c.second));
      Press(d, 1);
      if (d.isVisible()) Press(d, 2);
    });
    EXPECT_EQ(dialog.DoModal(), c.result) << c.first << "/" << c.second;
    std::string password;
    dialog.GetPassword(password);
    if (c.result == 1) {
      EXPECT_EQ(password, c.password);
      EXPECT_TRUE(script.messages.empty());
    } else {
      ASSERT_EQ(script.messages.size(), 1u);
      EXPECT_EQ(script.messages[0].text,
                QStringLiteral("Passwords do not match, please reenter your new password."));
    }
  }
  // A fifth digit and letters cannot be typed; the entries are masked.
  CChangePasswordDialog dialog;
  dialog.EnsureInitialized();
  auto* edit = dialog.Control<QLineEdit>(1956);
  QTest::keyClicks(edit, QStringLiteral("12a345"));
  EXPECT_EQ(edit->text(), QStringLiteral("1234"));
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
}

}  // namespace
}  // namespace kivtest
