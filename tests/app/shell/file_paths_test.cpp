// Files in a folder whose name, and whose own names, hold characters outside ASCII: the
// path reaches the file as the file system names it by every route (the file dialogs,
// the recent-file list, a dropped file, a restart in between), and only the texts of the
// Windows-1252 world (titles, compare names) hold it as Windows-1252. A file that a window
// shows already is not opened a second time: its window comes to the front.
#include <QFileDialog>
#include <QLabel>
#include <cerrno>
#include <cstring>
#include <set>

#include "app/compare.h"
#include "app/file_commands.h"
#include "app/import_export.h"
#include "app/journal_view.h"
#include "framework/recent_file_list.h"
#include "framework/text_codec.h"
#include "tests/app/shell/shell_fixture.h"

namespace kivtest {
namespace {

// A name, the device tag saved under it, and the name as the Windows-1252 title holds it.
struct NameCase {
  std::string name;
  std::string tag;
  std::string titleName;
};
const NameCase kNames[] = {
    {"José.kiv", "PT-7", "Jos\xE9.kiv"},
    {"Ωmeter.kiv", "PT-8", "?meter.kiv"},  // Ω is not in the code page
};

enum class Route { kOpenDialog, kRecentList, kDrop };
struct RouteCase {
  const char* label;
  Route route;
};
const RouteCase kRoutes[] = {
    {"Open dialog", Route::kOpenDialog}, {"recent-file list", Route::kRecentList}, {"dropped file", Route::kDrop}};

class FilePathsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::create_directories(root / "prüfung");
  }
  std::string InFolder(const std::string& name) const { return Path("prüfung/" + name); }
  std::set<std::string> FolderContents() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root / "prüfung")) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  static std::string TagOf(CKivDoc* document) {
    std::string tag;
    document->Device()->ReadParameterText(0, tag, 0, 3);
    return tag;
  }
  // Opens the file by one route (it must be on the recent-file list for that one).
  void OpenBy(Route route, const std::string& path) {
    switch (route) {
      case Route::kOpenDialog:
        ChooseFile(path);
        app->OnCommand(file_commands::kCmdOpen);
        break;
      case Route::kRecentList: {
        const std::vector<std::string>& files = app->RecentFiles().Files();
        const auto at = std::find(files.begin(), files.end(), path);
        ASSERT_NE(at, files.end()) << path;
        app->OnCommand(kiv::RecentFileList::kFirstCommand + static_cast<uint32_t>(at - files.begin()));
        break;
      }
      case Route::kDrop: DropFiles({QUrl::fromLocalFile(QString::fromStdString(path))}); break;
    }
    QCoreApplication::processEvents();  // a drop is handled once the event loop runs
  }
  // Answers the next review dialog: notes the file name it shows, then presses the button.
  void PressInReview(int fileNameLabel, int button, QString& shows) {
    script->steps.push_back([fileNameLabel, button, &shows](QDialog& dialog) {
      auto& review = static_cast<CImportExportDlg&>(dialog);
      shows = review.Control<QLabel>(fileNameLabel)->text();
      review.OnButton(button);
    });
  }
  void CloseAll() {
    app->CloseAllDocuments();
    ASSERT_TRUE(ProcessUntil([this] { return WindowCount() == 0; }));
  }
};

// Save As into the folder, close, then open again by every route, also after a restart.
TEST_F(FilePathsTest, SavedFilesOpenAgainByEveryRouteAndAfterARestart) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    const std::string path = InFolder(c.name);
    CKivDoc* document = OpenDevice(c.tag, true);
    ASSERT_NE(document, nullptr);
    ChooseFile(path);
    app->OnCommand(CKivDoc::kCmdSaveAs);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->GetPathName(), path);
    EXPECT_EQ(document->GetTitle(), c.tag + " (Arvo) - " + c.titleName);
    EXPECT_EQ(WindowOf(document)->windowTitle(), QString::fromStdString(c.tag + " (Arvo) - " + c.name));
    ASSERT_FALSE(app->RecentFiles().Files().empty());
    EXPECT_EQ(app->RecentFiles().Files().front(), path);
    CloseAll();
  }
  // The files carry their own names and no other file was written.
  EXPECT_EQ(FolderContents(), (std::set<std::string>{"José.kiv", "Ωmeter.kiv"}));
  EXPECT_TRUE(script->messages.empty());

  // The recent-file list keeps them from one run to the next and shows them as they are.
  app->ExitInstance();
  app = Start();
  EXPECT_EQ(app->RecentFiles().Files(), (std::vector<std::string>{InFolder("Ωmeter.kiv"), InFolder("José.kiv")}));
  QMenu* file = Frame()->PopupOf(CMainFrame::kCmdExit);
  ASSERT_NE(file, nullptr);
  Frame()->UpdateRecentFiles(file);
  QAction* newest = kiv::MenuBuilder::FindAction(file, kiv::RecentFileList::kFirstCommand);
  ASSERT_NE(newest, nullptr);
  EXPECT_TRUE(newest->text().endsWith(QStringLiteral("/prüfung/Ωmeter.kiv"))) << newest->text().toStdString();

  for (const NameCase& c : kNames) {
    for (const RouteCase& r : kRoutes) {
      SCOPED_TRACE(c.name + " by " + r.label);
      OpenBy(r.route, InFolder(c.name));
      const std::vector<CKivDoc*> documents = device_window::Documents(Area());
      ASSERT_EQ(documents.size(), 1u);
      EXPECT_EQ(documents[0]->GetPathName(), InFolder(c.name));
      EXPECT_EQ(TagOf(documents[0]), c.tag);
      ASSERT_FALSE(app->RecentFiles().Files().empty());
      EXPECT_EQ(app->RecentFiles().Files().front(), InFolder(c.name));
      CloseAll();
    }
  }
  EXPECT_TRUE(script->messages.empty());
}

// Export writes the chosen file and shows its name; Import reads it back.
TEST_F(FilePathsTest, ExportAndImportInTheFolder) {
  for (const std::string name : {"José", "Ωmeter"}) {
    SCOPED_TRACE(name);
    auto device = std::make_unique<ValueDevice>();
    device->Add(0, "Tag ID", "PT-9");
    ASSERT_NE(OpenValues(std::move(device)), nullptr);
    const std::string path = InFolder(name + ".txt");
    ChooseFile(InFolder(name));  // ".txt" is added to a name without one
    QString exportShows;
    PressInReview(CExportDlg::kFileName, CExportDlg::kExport, exportShows);
    app->OnCommand(file_commands::kCmdExport);
    EXPECT_EQ(script->messages.back().text, "Export Completed.....");
    EXPECT_EQ(exportShows, QString::fromStdString(path));
    EXPECT_EQ(ReadFile(path), "DEVICE\tArvo\r\nTag ID\tPT-9\r");

    ChooseFile(path);
    QString importShows;
    PressInReview(CImportDlg::kFileName, CImportDlg::kImport, importShows);
    app->OnCommand(file_commands::kCmdImportNew);
    EXPECT_EQ(script->messages.back().text, "Import Completed.....");
    EXPECT_EQ(importShows, QString::fromStdString(path));
    const std::vector<CKivDoc*> documents = device_window::Documents(Area());
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(TagOf(documents.back()), "PT-9");
    CloseAll();
  }
  EXPECT_EQ(FolderContents(), (std::set<std::string>{"José.txt", "Ωmeter.txt"}));
}

// Compare to a file in the folder reads that file; the compare window names it.
TEST_F(FilePathsTest, CompareToAFileInTheFolder) {
  const std::string expected[] = {Path("pr\xFC" "fung/Jos\xE9.kiv"), Path("pr\xFC" "fung/?meter.kiv")};
  for (size_t i = 0; i < std::size(kNames); ++i) {
    const NameCase& c = kNames[i];
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(NewDocument(c.tag)->OnSaveDocument(InFolder(c.name)));
    ASSERT_NE(OpenDevice("PT-1", false), nullptr);
    ChooseFile(InFolder(c.name));
    app->OnCommand(CKivDoc::kCmdCompareFile);
    EXPECT_TRUE(script->messages.empty());
    CKivDocCompare* results = nullptr;
    for (QMdiSubWindow* frame : Area()->subWindowList()) {
      if (CKivViewCompare* view = compare_window::ViewOf(frame)) results = view->GetDocument();
    }
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->m_strDestination, expected[i]);
    CloseAll();
  }
}

// Delete removes the chosen file; the question names it as Windows-1252 text.
TEST_F(FilePathsTest, DeleteRemovesTheChosenFile) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    script->messages.clear();
    std::ofstream(InFolder(c.name)) << "x";
    ChooseFile(InFolder(c.name));
    script->answers = {mb::kIdYes};
    app->OnCommand(file_commands::kCmdDelete);
    EXPECT_EQ(script->MessageTexts(),
              std::vector<QString>{FromWindows1252("Are you sure you want to delete " + c.titleName + "?")});
    EXPECT_TRUE(FolderContents().empty());
  }
}

// The Save As and Export dialogs start in the shared documents folder, also when its
// path holds characters outside ASCII.
TEST_F(FilePathsTest, DialogsStartInTheSharedDocumentsFolder) {
  const std::filesystem::path data = root / "prüfung" / "data";
  std::filesystem::create_directories(data / "Corvane" / "Kivora");
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  ASSERT_NE(OpenDevice("PT-1", true), nullptr);
  QStringList folders;
  for (const uint32_t command : {CKivDoc::kCmdSaveAs, file_commands::kCmdExport}) {
    script->steps.push_back([&folders](QDialog& dialog) {
      folders << static_cast<QFileDialog&>(dialog).directory().absolutePath();
      dialog.done(QDialog::Rejected);
    });
    app->OnCommand(command);
  }
  const QString kivora = QString::fromStdString((data / "Corvane" / "Kivora").string());
  EXPECT_EQ(folders, (QStringList{kivora, kivora}));
}

// A name of 255 bytes is the longest the file system takes; one byte more is refused
// with the reason, and nothing is written.
TEST_F(FilePathsTest, ANameTheFileSystemCannotHoldIsRefusedAndNothingIsWritten) {
  std::string omegas;
  for (int i = 0; i < 125; ++i) omegas += "Ω";  // two bytes each
  const std::string longest = omegas + "x.kiv";
  const std::string tooLong = omegas + "Ω.kiv";
  ASSERT_EQ(longest.size(), 255u);

  CKivDoc* document = OpenDevice("PT-3", true);
  ChooseFile(InFolder(tooLong));
  app->OnCommand(CKivDoc::kCmdSaveAs);
  ASSERT_EQ(script->messages.size(), 1u);
  EXPECT_TRUE(script->messages[0].text.startsWith("Failed to save document.")) << script->messages[0].text.toStdString();
  EXPECT_TRUE(script->messages[0].text.endsWith(QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))));
  EXPECT_TRUE(FolderContents().empty());
  EXPECT_TRUE(document->IsModified());
  EXPECT_EQ(document->GetPathName(), "");
  EXPECT_TRUE(app->RecentFiles().Files().empty());

  ChooseFile(InFolder(longest));
  app->OnCommand(CKivDoc::kCmdSaveAs);
  EXPECT_EQ(script->messages.size(), 1u);
  EXPECT_EQ(FolderContents(), std::set<std::string>{longest});
  EXPECT_EQ(document->GetPathName(), InFolder(longest));
}

// Opening a file that a window shows already brings that window to the front, whatever
// the route and however the path is spelt; the document keeps its unsaved changes.
TEST_F(FilePathsTest, OpeningAnOpenFileBringsItsWindowToTheFront) {
  const std::string path = InFolder("José.kiv");
  ASSERT_TRUE(NewDocument("PT-1")->OnSaveDocument(path));
  std::filesystem::create_symlink(path, InFolder("link.kiv"));
  ASSERT_TRUE(file_commands::OpenDocumentFile(*app, path));
  CKivDoc* shown = device_window::Documents(Area()).front();
  shown->SetSummaryText("edited, not saved");
  shown->SetModifiedFlag();

  struct Case {
    const char* label;
    Route route;
    std::string path;
  };
  const Case cases[] = {
      {"Open dialog", Route::kOpenDialog, path},
      {"recent-file list", Route::kRecentList, path},
      {"dropped file", Route::kDrop, path},
      {"dropped, another spelling", Route::kDrop, Path("prüfung/../prüfung/./José.kiv")},
      {"dropped, a link to it", Route::kDrop, InFolder("link.kiv")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(OpenDevice("PT-2", false), nullptr);  // another window in front
    OpenBy(c.route, c.path);
    EXPECT_EQ(device_window::Documents(Area()).size(), 2u);
    EXPECT_EQ(Area()->currentSubWindow(), WindowOf(shown));
    EXPECT_EQ(shown->GetSummaryText(), "edited, not saved");
    EXPECT_TRUE(shown->IsModified());
    if (c.path == path) {
      ASSERT_FALSE(app->RecentFiles().Files().empty());
      EXPECT_EQ(app->RecentFiles().Files().front(), path);
    }
    for (CKivDoc* document : device_window::Documents(Area())) {
      if (document != shown) device_window::Close(document);
    }
    ASSERT_TRUE(ProcessUntil([this] { return WindowCount() == 1; }));
  }
  EXPECT_TRUE(script->messages.empty());

  // A journal file likewise has one window.
  std::filesystem::copy_file(std::string(KIV_FIXTURES_DIR) + "/archive/journal_four_entries.jrl", InFolder("Jörg.jrl"));
  for (int i = 0; i < 2; ++i) {
    ChooseFile(InFolder("Jörg.jrl"));
    app->OnCommand(file_commands::kCmdOpen);
  }
  int journals = 0;
  for (QMdiSubWindow* frame : Area()->subWindowList()) journals += journal_window::ViewOf(frame) != nullptr;
  EXPECT_EQ(journals, 1);
}

}  // namespace
}  // namespace kivtest
