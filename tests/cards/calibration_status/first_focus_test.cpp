// The first focus of a dialog and of a device sheet as they open: the control that takes it,
// an edit holding text, has all of that text selected once the window is active, so that
// what the user types replaces it.

#include <QLineEdit>
#include <QTest>
#include <functional>

#include "app/main_frame.h"
#include "app/user_name_dialog.h"
#include "framework/message_service.h"
#include "tests/cards/calibration_status/cal_fixture.h"

namespace kivtest {
namespace {

class FirstFocusTest : public CalCardTest {
 protected:
  // The window is active and holds the focus; its focused control is the edit with that id,
  // showing the whole of its text selected, and typing replaces the text.
  static void ExpectWholeTextTakesTheKeys(QWidget* window, int editId) {
    ASSERT_TRUE(ProcessUntil(
        [window] { return window->isActiveWindow() && window->isAncestorOf(QApplication::focusWidget()); }));
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(edit, nullptr) << QApplication::focusWidget()->metaObject()->className();
    EXPECT_EQ(edit->property("ctrlId").toInt(), editId);
    const std::string text = edit->text().toStdString();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(edit->selectedText().toStdString(), text);
    QTest::keyClicks(edit, QStringLiteral("73"));
    EXPECT_EQ(edit->text().toStdString(), "73");
  }
};

TEST_F(FirstFocusTest, FirstEditOfADialogOrCardHasItsWholeTextSelected) {
  struct Case {
    const char* name;
    int editId;
    // Opens the window and runs the check while it is open.
    std::function<void(const std::function<void(QWidget*)>& check)> open;
  };
  const Case cases[] = {
      {"the name dialog of the User command", CUserNameDialog::kNameEdit,
       [this](const std::function<void(QWidget*)>& check) {
         app->settings.userName = "tech1";
         script->steps.push_back([&check](QDialog& d) {
           check(&d);
           d.done(0);  // neither OK with that name nor Cancel, which ends the program
         });
         app->MainFrame()->OnCommand(CMainFrame::kCmdUser);
       }},
      {"Device card (offline document)", 1018,
       [this](const std::function<void(QWidget*)>& check) {
         ASSERT_NE(Open(32004, false), nullptr);
         view->show();
         check(view.get());
       }},
      {"Generic Device (online): the range arrives before the window is active, as after a message box",
       CGenericPage::kFromEdit,
       [this](const std::function<void(QWidget*)>& check) {
         ASSERT_NE(Open(32007, true), nullptr);
         view->show();
         P(441)->text = "10";
         auto* card = DeviceSheet()->Card("CGenericPage");
         card->ReadAll();
         card->OnParamNotify(441, 0x0800);
         check(view.get());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool checked = false;
    c.open([&](QWidget* window) {
      checked = true;
      ExpectWholeTextTakesTheKeys(window, c.editId);
    });
    EXPECT_TRUE(checked);
    view.reset();
  }
}

}  // namespace
}  // namespace kivtest
