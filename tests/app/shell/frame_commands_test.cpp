// The framework's commands: Print Setup, the recent files, the Window and View commands,
// the Edit commands on edit fields and files dropped on the main window.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QUrl>

#include "app/file_commands.h"
#include "framework/print_support.h"
#include "framework/edit_commands.h"
#include "framework/recent_file_list.h"
#include "platform/registry.h"
#include "tests/app/shell/shell_fixture.h"

namespace kivtest {
namespace {

class FrameCommandsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    print_support::ResetPrintSetup();
  }
  void TearDown() override {
    print_support::ResetPrintSetup();
    ShellTest::TearDown();
  }
  // A device file on disk.
  std::string DeviceFile(const std::string& name, const std::string& tag) {
    auto document = NewDocument(tag);
    EXPECT_TRUE(document->OnSaveDocument(Path(name)));
    return Path(name);
  }
  // The orientation a later print dialog's printer starts with.
  QPageLayout::Orientation PrintOrientation() {
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    script->steps.push_back([&orientation](QDialog& dialog) {
      orientation = static_cast<QPrintDialog&>(dialog).printer()->pageLayout().orientation();
      dialog.done(QDialog::Rejected);
    });
    print_support::RunPrintDialog(Frame(), 0, [](QPagedPaintDevice&) { return 0; });
    return orientation;
  }
};

// Print Setup keeps the chosen page for later printouts; Cancel keeps what was there.
TEST_F(FrameCommandsTest, PrintSetupKeepsThePageForLaterPrintouts) {
  // The dialog's own widgets write into its printer when it runs for real; here the step
  // writes the choice there itself.
  auto choose = [](bool accept) {
    return [accept](QDialog& dialog) {
      auto* setup = qobject_cast<QPageSetupDialog*>(&dialog);
      ASSERT_NE(setup, nullptr);
      setup->printer()->setPageOrientation(QPageLayout::Landscape);
      dialog.done(accept ? QDialog::Accepted : QDialog::Rejected);
    };
  };
  script->steps.push_back(choose(false));
  EXPECT_TRUE(app->OnCommand(57606));
  EXPECT_EQ(PrintOrientation(), QPageLayout::Portrait);
  script->steps.push_back(choose(true));
  EXPECT_TRUE(app->OnCommand(57606));
  EXPECT_EQ(PrintOrientation(), QPageLayout::Landscape);
}

TEST(RecentFileListTest, NewestFirstAtMostFourEachOnce) {
  kiv::RecentFileList list(4);
  for (const char* path : {"/a.kiv", "/b.kiv", "/c.kiv", "/d.kiv", "/b.kiv", "/e.kiv"}) list.Add(path);
  EXPECT_EQ(list.Files(), (std::vector<std::string>{"/e.kiv", "/b.kiv", "/d.kiv", "/c.kiv"}));
  EXPECT_EQ(list.PathOf(57617), "/b.kiv");
  EXPECT_EQ(list.PathOf(57620), "");
  list.Remove(1);
  EXPECT_EQ(list.Files(), (std::vector<std::string>{"/e.kiv", "/d.kiv", "/c.kiv"}));
  EXPECT_EQ(list.MenuText(0), QStringLiteral("&1 /e.kiv"));
  // A long path keeps its first folder and its file name; a '&' is shown as itself.
  EXPECT_EQ(kiv::RecentFileList::DisplayName(
                QStringLiteral("/home/technician/plants/north/boilers/feedwater/PT-101.kiv")),
            QStringLiteral("/home/.../PT-101.kiv"));
  list.Add("/R&D.kiv");
  EXPECT_EQ(list.MenuText(0), QStringLiteral("&1 /R&&D.kiv"));
}

TEST(RecentFileListTest, LoadStopsAtTheFirstEmptyValueAndSaveClearsTheRest) {
  std::map<std::string, std::string> stored = {{"File1", "/a.kiv"}, {"File2", "/b.kiv"}, {"File3", ""}, {"File4", "/d.kiv"}};
  kiv::RecentFileList list(4);
  list.Load([&stored](const std::string& name) { return stored[name]; });
  EXPECT_EQ(list.Files(), (std::vector<std::string>{"/a.kiv", "/b.kiv"}));
  list.Remove(0);
  list.Save([&stored](const std::string& name, const std::string& value) { stored[name] = value; });
  EXPECT_EQ(stored, (std::map<std::string, std::string>{{"File1", "/b.kiv"}, {"File2", ""}, {"File3", ""}, {"File4", ""}}));
}

// Opened files enter the File menu; its entries open them again; a file that has gone
// leaves the list; the list lives in the per-user profile from one run to the next.
TEST_F(FrameCommandsTest, RecentFilesInTheFileMenu) {
  QMenu* file = Frame()->PopupOf(CMainFrame::kCmdExit);
  ASSERT_NE(file, nullptr);
  Frame()->UpdateRecentFiles(file);
  QAction* placeholder = kiv::MenuBuilder::FindAction(file, kiv::RecentFileList::kFirstCommand);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_FALSE(placeholder->isEnabled());
  EXPECT_EQ(placeholder->text(), QStringLiteral("Recent File"));

  const std::string first = DeviceFile("first.kiv", "PT-1");
  const std::string second = DeviceFile("second.kiv", "PT-2");
  ASSERT_TRUE(file_commands::OpenDocumentFile(*app, first));
  ASSERT_TRUE(file_commands::OpenDocumentFile(*app, second));
  EXPECT_EQ(app->RecentFiles().Files(), (std::vector<std::string>{second, first}));

  file = Frame()->PopupOf(CMainFrame::kCmdExit);
  Frame()->UpdateRecentFiles(file);
  QAction* entry2 = kiv::MenuBuilder::FindAction(file, kiv::RecentFileList::kFirstCommand + 1);
  ASSERT_NE(entry2, nullptr);
  EXPECT_EQ(entry2->text(), QStringLiteral("&2 %1").arg(QString::fromStdString(first)));
  EXPECT_EQ(entry2->statusTip(), QStringLiteral("Open this document"));

  // The second entry names the file of a window that is open already: no second document
  // of that file is made, its window comes to the front, and the entry moves up.
  ASSERT_EQ(device_window::DocumentOf(Area()->currentSubWindow())->GetPathName(), second);
  entry2->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(WindowCount(), 2);
  EXPECT_EQ(device_window::DocumentOf(Area()->currentSubWindow())->GetPathName(), first);
  EXPECT_EQ(app->RecentFiles().Files().front(), first);

  // A file that has gone (its window closed): the reason is shown and the entry leaves
  // the list.
  for (CKivDoc* document : device_window::Documents(Area())) {
    if (document->GetPathName() == second) device_window::Close(document);
  }
  ASSERT_TRUE(ProcessUntil([this] { return WindowCount() == 1; }));
  std::filesystem::remove(second);
  EXPECT_TRUE(app->OnCommand(kiv::RecentFileList::kFirstCommand + 1));
  EXPECT_EQ(app->RecentFiles().Files(), std::vector<std::string>{first});
  EXPECT_EQ(script->messages.size(), 1u);

  // The list is written at exit and read at the next start.
  app->ExitInstance();
  const CProfileSettings profile(CRegistryStore::Profile(), "Corvane", "KIV");
  EXPECT_EQ(profile.GetProfileString("Recent File List", "File1", ""), first);
  EXPECT_EQ(profile.GetProfileString("Recent File List", "File2", "x"), "");
  app = Start();
  EXPECT_EQ(app->RecentFiles().Files(), std::vector<std::string>{first});
}

TEST_F(FrameCommandsTest, WindowCommandsAndTheWindowList) {
  CKivDoc* a = OpenDevice("PT-1", false);
  CKivDoc* b = OpenDevice("PT-2", false);
  CKivDoc* c = OpenDevice("PT-3", false);
  ASSERT_NE(c, nullptr);
  Frame()->resize(900, 700);
  QCoreApplication::processEvents();

  // Cascade: each window below and right of the one before.
  Frame()->OnCommand(CMainFrame::kCmdCascade);
  const QList<QMdiSubWindow*> windows = Area()->subWindowList();
  for (int i = 1; i < windows.size(); ++i) {
    EXPECT_GT(windows[i]->y(), windows[i - 1]->y());
    EXPECT_GT(windows[i]->x(), windows[i - 1]->x());
  }
  // Tile: no two windows overlap.
  Frame()->OnCommand(CMainFrame::kCmdTile);
  for (int i = 0; i < windows.size(); ++i) {
    for (int j = i + 1; j < windows.size(); ++j) {
      EXPECT_FALSE(windows[i]->geometry().intersects(windows[j]->geometry())) << i << " " << j;
    }
  }
  // Arrange Icons: the minimised windows side by side along the bottom.
  WindowOf(a)->showMinimized();
  WindowOf(b)->showMinimized();
  Frame()->OnCommand(CMainFrame::kCmdArrangeIcons);
  const int bottom = Area()->viewport()->height();
  EXPECT_EQ(WindowOf(a)->geometry().bottom() + 1, bottom);
  EXPECT_EQ(WindowOf(b)->geometry().bottom() + 1, bottom);
  EXPECT_EQ(WindowOf(b)->x(), WindowOf(a)->x() + WindowOf(a)->width());
  WindowOf(a)->showNormal();
  WindowOf(b)->showNormal();

  // The window list: one item per window, the current one checked; an item activates it.
  Area()->setActiveSubWindow(WindowOf(c));
  QMenu* popup = Frame()->PopupOf(CMainFrame::kCmdCascade);
  ASSERT_NE(popup, nullptr);
  Frame()->UpdateWindowList(popup);
  Frame()->UpdateWindowList(popup);  // rebuilt, not added to
  std::vector<QAction*> items;
  for (uint32_t i = 0; i < 4; ++i) {
    if (QAction* item = kiv::MenuBuilder::FindAction(popup, CMainFrame::kCmdFirstWindow + i)) items.push_back(item);
  }
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->text(), QStringLiteral("&1 ") + WindowOf(a)->windowTitle());
  EXPECT_TRUE(items[2]->isChecked());
  EXPECT_FALSE(items[0]->isChecked());
  EXPECT_EQ(items[1]->statusTip(), QStringLiteral("Activate this window"));
  items[1]->trigger();
  EXPECT_EQ(Area()->currentSubWindow(), WindowOf(b));

  // Next and previous window (F6, Shift+F6).
  Frame()->OnCommand(CMainFrame::kCmdNextPane);
  EXPECT_EQ(Area()->currentSubWindow(), WindowOf(c));
  Frame()->OnCommand(CMainFrame::kCmdPreviousPane);
  EXPECT_EQ(Area()->currentSubWindow(), WindowOf(b));
}

TEST_F(FrameCommandsTest, ViewCommandsShowAndHideTheBars) {
  QAction* toolBar = MenuAction(CMainFrame::kCmdToolBar);
  QAction* statusBar = MenuAction(CMainFrame::kCmdStatusBar);
  ASSERT_NE(toolBar, nullptr);
  ASSERT_NE(statusBar, nullptr);
  Frame()->OnIdle();
  EXPECT_TRUE(toolBar->isChecked());
  EXPECT_TRUE(statusBar->isChecked());
  toolBar->trigger();
  statusBar->trigger();
  Frame()->OnIdle();
  EXPECT_TRUE(Frame()->ToolBar()->isHidden());
  EXPECT_TRUE(Frame()->statusBar()->isHidden());
  EXPECT_FALSE(toolBar->isChecked());
  EXPECT_FALSE(statusBar->isChecked());
  toolBar->trigger();
  statusBar->trigger();
  EXPECT_FALSE(Frame()->ToolBar()->isHidden());
  EXPECT_FALSE(Frame()->statusBar()->isHidden());
}

// Undo, Cut, Copy and Paste act on the edit field that has the focus, when it can take them.
struct EditCase {
  const char* name;
  bool plain;     // a multi-line field, else a line edit
  bool readOnly;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditCommandsTest : public ::testing::TestWithParam<EditCase> {
 protected:
  void SetUp() override { App(); }
};

TEST_P(EditCommandsTest, ActOnTheFocusedField) {
  const EditCase& c = GetParam();
  QLineEdit line;
  QPlainTextEdit plain;
  QWidget* field = c.plain ? static_cast<QWidget*>(&plain) : &line;
  auto text = [&] { return c.plain ? plain.toPlainText() : line.text(); };
  if (c.plain) {
    plain.setPlainText(QStringLiteral("flow"));
    plain.selectAll();
    plain.setReadOnly(c.readOnly);
  } else {
    line.setText(QStringLiteral("flow"));
    line.selectAll();
    line.setReadOnly(c.readOnly);
  }
  QGuiApplication::clipboard()->setText(QStringLiteral("level"));
  namespace edit = kiv::edit;
  using edit::kCmdCopy, edit::kCmdCut, edit::kCmdPaste, edit::kCmdUndo;
  EXPECT_FALSE(edit::IsEnabled(kCmdCopy, nullptr));
  EXPECT_TRUE(edit::IsEnabled(kCmdCopy, field));
  EXPECT_EQ(edit::IsEnabled(kCmdCut, field), !c.readOnly);
  EXPECT_EQ(edit::IsEnabled(kCmdPaste, field), !c.readOnly);

  EXPECT_TRUE(edit::Run(kCmdCopy, field));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("flow"));
  if (c.readOnly) {
    EXPECT_FALSE(edit::Run(kCmdCut, field));
    EXPECT_FALSE(edit::Run(kCmdPaste, field));
    EXPECT_EQ(text(), QStringLiteral("flow"));
    return;
  }
  EXPECT_TRUE(edit::Run(kCmdCut, field));
  EXPECT_EQ(text(), QString());
  EXPECT_FALSE(edit::IsEnabled(kCmdCopy, field));  // nothing selected any more
  EXPECT_TRUE(edit::Run(kCmdPaste, field));
  EXPECT_TRUE(edit::Run(kCmdPaste, field));
  EXPECT_EQ(text(), QStringLiteral("flowflow"));
  EXPECT_TRUE(edit::Run(kCmdUndo, field));
  EXPECT_NE(text(), QStringLiteral("flowflow"));
}

INSTANTIATE_TEST_SUITE_P(Fields, EditCommandsTest,
                         ::testing::Values(EditCase{"LineEdit", false, false}, EditCase{"ReadOnlyLine", false, true},
                                           EditCase{"PlainText", true, false}, EditCase{"ReadOnlyPlain", true, true}),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// The frame's Edit commands reach the focused field of the window; without one the menu
// items are off.
TEST_F(FrameCommandsTest, EditMenuFollowsTheFocusedField) {
  ASSERT_NE(OpenDevice("PT-1", false), nullptr);
  QAction* copy = MenuAction(kiv::edit::kCmdCopy);
  ASSERT_NE(copy, nullptr);
  Frame()->activateWindow();
  Frame()->setFocus();
  Frame()->OnIdle();
  EXPECT_FALSE(copy->isEnabled());

  auto* field = new QLineEdit(QStringLiteral("tag"), Frame()->statusBar());
  field->show();
  field->setFocus();
  ASSERT_TRUE(ProcessUntil([field] { return QApplication::focusWidget() == field; }));
  field->selectAll();
  Frame()->OnIdle();
  EXPECT_TRUE(copy->isEnabled());
  QGuiApplication::clipboard()->clear();
  copy->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("tag"));
  delete field;
}

// Files dropped on the main window open, each in its own window, and enter the recent files.
TEST_F(FrameCommandsTest, DroppedFilesOpen) {
  const std::string first = DeviceFile("one.kiv", "PT-1");
  const std::string second = DeviceFile("two.kiv", "PT-2");
  DropFiles({QUrl::fromLocalFile(QString::fromStdString(first)), QUrl::fromLocalFile(QString::fromStdString(second)),
             QUrl(QStringLiteral("https://example.com/x.kiv"))});
  ASSERT_TRUE(ProcessUntil([this] { return WindowCount() == 2; }));
  EXPECT_EQ(app->RecentFiles().Files(), (std::vector<std::string>{second, first}));

  // Nothing local: the drag is refused.
  QMimeData remote;
  remote.setUrls({QUrl(QStringLiteral("https://example.com/x.kiv"))});
  QDragEnterEvent refused(Frame()->rect().center(), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
  refused.ignore();
  QCoreApplication::sendEvent(Frame(), &refused);
  EXPECT_FALSE(refused.isAccepted());
}

}  // namespace
}  // namespace kivtest
