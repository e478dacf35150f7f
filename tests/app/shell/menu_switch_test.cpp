// The menu bar and keys follow the active window: device windows have the device menu
// and keys, change-journal windows the journal keys, everything else the main ones; the
// device menu's own commands reach the active document.
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QShortcut>

#include "app/journal_view.h"
#include "tests/app/shell/shell_fixture.h"

namespace kivtest {
namespace {

// The commands of the keys that work in the current window, by key: the enabled shortcuts
// of the main window and those of the current MDI window. A key given twice would reach
// neither (Qt takes it for ambiguous).
std::map<QString, uint32_t> ActiveKeys(CMainFrame* frame) {
  std::map<QString, uint32_t> keys;
  QMdiSubWindow* current = frame->MdiArea()->currentSubWindow();
  for (QShortcut* shortcut : frame->findChildren<QShortcut*>()) {
    if (!shortcut->isEnabled()) continue;
    if (shortcut->parent() != frame && shortcut->parent() != current) continue;
    const QString key = shortcut->key().toString(QKeySequence::PortableText);
    EXPECT_EQ(keys.count(key), 0u) << "two enabled shortcuts for " << key.toStdString();
    keys[key] = shortcut->property(kiv::MenuBuilder::kCommandProperty).toUInt();
  }
  return keys;
}

TEST_F(ShellTest, MenuAndKeysFollowTheActiveWindow) {
  EXPECT_EQ(Frame()->MenuResource(), CMainFrame::kMainResource);
  EXPECT_EQ(Frame()->AcceleratorResource(), CMainFrame::kMainResource);
  EXPECT_EQ(ActiveKeys(Frame())[QStringLiteral("Esc")], 32791u);
  EXPECT_FALSE(MenuTitles().contains(QStringLiteral("&Edit")));

  CKivDoc* device = OpenDevice("PT-1", false);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(Frame()->MenuResource(), CMainFrame::kDeviceResource);
  EXPECT_EQ(Frame()->AcceleratorResource(), CMainFrame::kDeviceResource);
  EXPECT_EQ(MenuTitles(), (QStringList{"&File", "&Edit", "&Device", "&Tools", "&View", "&Window", "&Help"}));
  const std::map<QString, uint32_t> deviceKeys = ActiveKeys(Frame());
  EXPECT_EQ(deviceKeys.size(), 15u);
  EXPECT_EQ(deviceKeys.at(QStringLiteral("Esc")), 32818u);
  EXPECT_EQ(deviceKeys.count(QStringLiteral("Ctrl+Z")), 0u);  // table 3 has no Undo key
  EXPECT_NE(MenuAction(CKivDoc::kCmdSummaryInfo), nullptr);
  EXPECT_NE(MenuAction(CKivView::kCmdPrintPreview), nullptr);

  // A journal window: the main menu with the journal's keys.
  QMdiSubWindow* journal = journal_window::OpenNew(Area(), false);
  ASSERT_NE(journal, nullptr);
  Area()->setActiveSubWindow(journal);
  EXPECT_EQ(Frame()->MenuResource(), CMainFrame::kMainResource);
  EXPECT_EQ(Frame()->AcceleratorResource(), CMainFrame::kJournalResource);
  const std::map<QString, uint32_t> journalKeys = ActiveKeys(Frame());
  EXPECT_EQ(journalKeys.size(), 8u);
  EXPECT_EQ(journalKeys.at(QStringLiteral("F6")), CMainFrame::kCmdNextPane);
  EXPECT_EQ(journalKeys.count(QStringLiteral("Ctrl+S")), 0u);

  // Back to the device window, then no window at all.
  Area()->setActiveSubWindow(WindowOf(device));
  EXPECT_EQ(Frame()->MenuResource(), CMainFrame::kDeviceResource);
  EXPECT_EQ(ActiveKeys(Frame()).size(), 15u);
  journal->close();
  device_window::Close(device);
  ProcessUntil([this] { return WindowCount() == 0; });
  EXPECT_EQ(Frame()->MenuResource(), CMainFrame::kMainResource);
  EXPECT_EQ(Frame()->AcceleratorResource(), CMainFrame::kMainResource);
}

// The keys that the menu bar's items show after their text ("&Print...\tCtrl+P"), with their
// commands, from every popup and sub-popup.
std::map<QString, uint32_t> ShownKeys(const QList<QAction*>& actions) {
  std::map<QString, uint32_t> shown;
  for (QAction* action : actions) {
    if (action->menu() != nullptr) {
      shown.merge(ShownKeys(action->menu()->actions()));
      continue;
    }
    const qsizetype tab = action->text().indexOf(QLatin1Char('\t'));
    if (tab < 0) continue;
    const QString key = QKeySequence(action->text().mid(tab + 1)).toString(QKeySequence::PortableText);
    shown[key] = action->property(kiv::MenuBuilder::kCommandProperty).toUInt();
  }
  return shown;
}

// A key that a menu item shows works in that window and gives that item's command.
TEST_F(ShellTest, EveryKeyAMenuShowsWorksInItsWindow) {
  auto expectShownKeysWork = [this](const char* window) {
    const std::map<QString, uint32_t> active = ActiveKeys(Frame());
    const std::map<QString, uint32_t> shown = ShownKeys(Frame()->menuBar()->actions());
    EXPECT_FALSE(shown.empty()) << window;
    for (const auto& [key, command] : shown) {
      const auto found = active.find(key);
      ASSERT_NE(found, active.end()) << window << ": " << key.toStdString() << " is shown but does nothing";
      EXPECT_EQ(found->second, command) << window << ": " << key.toStdString();
    }
  };
  expectShownKeysWork("no window");
  CKivDoc* device = OpenDevice("PT-3", false);
  ASSERT_NE(device, nullptr);
  expectShownKeysWork("device window");
  QMdiSubWindow* journal = journal_window::OpenNew(Area(), false);
  ASSERT_NE(journal, nullptr);
  Area()->setActiveSubWindow(journal);
  expectShownKeysWork("journal window");
  journal->close();
  device_window::Close(device);
  ProcessUntil([this] { return WindowCount() == 0; });
}

// Summary Info from the device menu edits the active document's description.
TEST_F(ShellTest, SummaryInfoFromTheDeviceMenu) {
  CKivDoc* device = OpenDevice("PT-2", false);
  ASSERT_NE(device, nullptr);
  QAction* action = MenuAction(CKivDoc::kCmdSummaryInfo);
  ASSERT_NE(action, nullptr);
  script->steps.push_back([](QDialog& dialog) {
    auto* edit = dialog.findChild<QPlainTextEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setPlainText(QStringLiteral("Feed pump"));
    static_cast<CGenericDialog&>(dialog).OnOK();
  });
  action->trigger();
  ASSERT_TRUE(ProcessUntil([this] { return !script->dialogs.empty(); }));
  EXPECT_EQ(device->GetSummaryText(), "Feed pump");
  EXPECT_TRUE(device->IsModified());
}

// Print Preview from the device menu shows the device report.
TEST_F(ShellTest, PrintPreviewFromTheDeviceMenu) {
  ASSERT_NE(OpenDevice("PT-3", false), nullptr);
  QAction* action = MenuAction(CKivView::kCmdPrintPreview);
  ASSERT_NE(action, nullptr);
  bool preview = false;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  script->steps.push_back([&](QDialog& dialog) {
    preview = qobject_cast<QPrintPreviewDialog*>(&dialog) != nullptr;
    // The pages show the library's magnifier.
    if (auto* pages = dialog.findChild<QPrintPreviewWidget*>()) cursor = pages->cursor().shape();
    dialog.done(QDialog::Rejected);
  });
  action->trigger();
  ASSERT_TRUE(ProcessUntil([this] { return !script->dialogs.empty(); }));
  EXPECT_TRUE(preview);
  EXPECT_EQ(cursor, Qt::BitmapCursor);
}

// Close on the File menu closes the active document through its own questions.
TEST_F(ShellTest, CloseAsksTheActiveDocument) {
  CKivDoc* kept = OpenDevice("PT-4", false);
  CKivDoc* closing = OpenDevice("PT-5", true);
  ASSERT_NE(closing, nullptr);
  QAction* action = MenuAction(CMainFrame::kCmdClose);
  ASSERT_NE(action, nullptr);
  script->answers = {mb::kIdCancel};
  action->trigger();
  EXPECT_EQ(WindowCount(), 2);
  ASSERT_EQ(script->messages.size(), 1u);
  script->answers = {mb::kIdNo};
  action->trigger();
  ProcessUntil([this] { return WindowCount() == 1; });
  ASSERT_EQ(WindowCount(), 1);
  EXPECT_EQ(device_window::DocumentOf(Area()->subWindowList().front()), kept);
}

}  // namespace
}  // namespace kivtest
