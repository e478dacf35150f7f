// Every menu item has its text and every menu and toolbar command its status-bar prompt;
// the cursors of the Language library exist and the help mode and waits show theirs.
#include <QApplication>
#include <QKeyEvent>
#include <QStatusBar>
#include <QToolBar>

#include "framework/language_library.h"
#include "tests/app/shell/shell_fixture.h"

namespace kivtest {
namespace {

// Every item of every popup under the menu, submenus included.
void CollectActions(QMenu* menu, std::vector<QAction*>& out) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    if (QMenu* sub = action->menu()) {
      EXPECT_FALSE(sub->title().isEmpty());
      CollectActions(sub, out);
    } else {
      out.push_back(action);
    }
  }
}

// Walks the menu bar as shown: each item but the debugging aid has a text, and hovering any
// item puts a prompt in the status bar.
void ExpectPrompts(CMainFrame* frame, const char* which) {
  // The popups fill in their run-time items (tip of the day, window list, recent files).
  for (QAction* top : frame->menuBar()->actions()) {
    if (QMenu* popup = top->menu()) emit popup->aboutToShow();
  }
  std::vector<QAction*> actions;
  for (QAction* top : frame->menuBar()->actions()) {
    ASSERT_NE(top->menu(), nullptr) << which;
    CollectActions(top->menu(), actions);
  }
  ASSERT_GT(actions.size(), 20u) << which;
  for (QAction* action : actions) {
    const uint32_t command = action->property(kiv::MenuBuilder::kCommandProperty).toUInt();
    // The debugging aid alone has no text.
    EXPECT_EQ(action->text().trimmed().isEmpty(), command == 32794) << which << " command " << command;
    frame->statusBar()->clearMessage();
    action->showStatusText(frame);
    EXPECT_FALSE(frame->statusBar()->currentMessage().isEmpty())
        << which << " " << action->text().toStdString() << " (" << command << ")";
  }
}

TEST_F(ShellTest, EveryMenuItemShowsAPrompt) {
  ExpectPrompts(Frame(), "main menu");
  OpenDevice("PT-1", false);
  OpenDevice("PT-2", false);  // the window list has entries
  ASSERT_EQ(Frame()->MenuResource(), CMainFrame::kDeviceResource);
  ExpectPrompts(Frame(), "device menu");
}

TEST_F(ShellTest, EveryToolbarButtonHasAPromptAndATip) {
  int buttons = 0;
  for (QAction* action : Frame()->ToolBar()->actions()) {
    if (action->isSeparator() || !action->property(kiv::MenuBuilder::kCommandProperty).isValid()) continue;
    ++buttons;
    const uint32_t command = action->property(kiv::MenuBuilder::kCommandProperty).toUInt();
    EXPECT_FALSE(action->statusTip().isEmpty()) << command;
    EXPECT_FALSE(action->toolTip().isEmpty()) << command;
  }
  EXPECT_EQ(buttons, 13);
}

// Each menu table of the library: every command item has a text and a prompt string (the
// part before the line break of its string); popups have a title. The choice popup's
// items come at run time; the debugging aid has a prompt but no text.
TEST_F(ShellTest, EveryMenuTableItemHasTextAndPrompt) {
  const kiv::LanguageLibrary& library = app->Library();
  for (uint32_t id : {3u, 7u, 14u, 128u, 342u, 366u, 367u, 369u}) {
    const KivMenu* menu = library.Menu(id);
    ASSERT_NE(menu, nullptr) << id;
    for (size_t i = 0; i < menu->count; ++i) {
      const KivMenuItem& item = menu->items[i];
      if (item.kind == kKivMenuSeparator) continue;
      if (item.command != 32794) {
        EXPECT_STRNE(item.text, "") << "menu " << id << " item " << i;
      }
      if (item.kind == kKivMenuCommand) {
        const QString prompt = library.LoadQString(item.command).section(QLatin1Char('\n'), 0, 0);
        EXPECT_FALSE(prompt.isEmpty()) << "menu " << id << " command " << item.command;
      }
    }
  }
}

// The first item of File: no text, only its prompt.
TEST_F(ShellTest, TheDebuggingAidHasItsPromptButNoText) {
  QAction* aid = MenuAction(32794);
  ASSERT_NE(aid, nullptr);
  EXPECT_EQ(aid->text(), QString());
  EXPECT_FALSE(aid->isSeparator());
  EXPECT_EQ(aid->statusTip(), QStringLiteral("Debugging aid"));
}

TEST_F(ShellTest, TheLibraryHasItsEightCursors) {
  const kiv::LanguageLibrary& library = app->Library();
  for (uint32_t id : {30977u, 30978u, 30983u, 30984u, 30985u, 30986u, 30987u, 30988u}) {
    const QCursor cursor = library.Cursor(id);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << id;
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32)) << id;
  }
  // The help cursor's hot spot is the tip of its arrow.
  EXPECT_EQ(library.Cursor(30977).hotSpot(), QPoint(1, 1));
  EXPECT_EQ(library.Cursor(30979).shape(), Qt::ArrowCursor);  // no such cursor
}

TEST_F(ShellTest, HelpModeAndWaitsShowTheirCursors) {
  Frame()->OnContextHelp();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BitmapCursor);
  EXPECT_EQ(QApplication::overrideCursor()->hotSpot(), QPoint(1, 1));
  // Esc leaves the help mode and its cursor.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(Frame(), &escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  app->BeginWaitCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  app->EndWaitCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace kivtest
