// The splash window and the user-name dialog: the name rule, OK saving the name, Cancel
// ending the program (also at the first start, with the Tip of the Day open), the splash
// closing on a key, a click or its timer and then asking for the name, and the live journal
// opened whatever the answer.

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cerrno>

#include "app/splash_window.h"
#include "app/user_name_dialog.h"
#include "tests/app/dialogs/dialog_fixture.h"

namespace kivtest {
namespace {

TEST(UserNameRuleTest, AtLeastThreeLettersDigitsBlanksOrPoints) {
  struct Case {
    const char* name;
    bool valid;
    const char* kept;  // the name member after the check
  };
  const Case cases[] = {
      {"ab", false, "ab"},        {"  ab  ", false, "ab"},  {"a_b", false, "a_b"},
      {"Op. 7", true, "Op. 7"},   {"abc", true, "abc"},     {"  abc  ", true, "abc"},
      {"", false, ""},            {"   ", false, ""},       {"Jo\xe9", false, "Jo\xe9"},
  };
  for (const Case& c : cases) {
    // The rule alone, without a dialog template.
    std::string trimmed = c.name;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(trimmed.begin());
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    EXPECT_EQ(CUserNameDialog::IsValidNameText(trimmed), c.valid) << c.name;
    EXPECT_EQ(trimmed, c.kept);
  }
}

TEST_F(DialogTest, IsValidNameTrimsTheMember) {
  auto app = StartDialogApp();
  CUserNameDialog dialog("  abc  ");
  EXPECT_TRUE(dialog.IsValidName());
  EXPECT_EQ(dialog.Name(), "abc");
}

TEST_F(DialogTest, InvalidNameIsRefusedThenAValidOneIsSavedWithoutBlanks) {
  auto app = StartDialogApp();
  CUserNameDialog dialog("", app->MainFrame());
  bool stillOpenAfterRefusal = false;
  script.steps.push_back([&](QDialog& d) {
    Type(d, 1009, "a_b");
    Press(d, 1);
    stillOpenAfterRefusal = d.isVisible();
    Type(d, 1009, "  Op. 7  ");
    Press(d, 1);
  });
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_TRUE(stillOpenAfterRefusal);
  EXPECT_EQ(script.beeps, 1);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text,
            QStringLiteral("You must enter in a user name in order to continue (Alpha and Numeric characters "
                           "only, minimum length of 3 characters)!"));
  EXPECT_EQ(script.messages[0].style, mb::kIconExclamation);
  EXPECT_EQ(script.messages[0].helpId, 21u);
  EXPECT_EQ(dialog.Name(), "Op. 7");
  const auto stored = MachineValue("Options", "User Name");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->text, "Op. 7");
  EXPECT_TRUE(app->MainFrame()->isVisible());
}

// A later start: the settings keep the last user's name, and the name dialog asked after the
// splash shows it with all of its text selected, so that the next user's name typed over it
// replaces it (the keys go to the control that has the focus once the dialog is active).
TEST_F(DialogTest, NameTypedAtALaterStartReplacesTheKeptName) {
  Machine().SetString(MachineKey("Options"), "User Name", "tech1");
  auto app = StartDialogApp({"kiv"});
  ASSERT_EQ(app->settings.userName, "tech1");
  ASSERT_NE(CSplashWindow::Current(), nullptr);
  QString shown;
  script.steps.push_back([&](QDialog& d) {
    ASSERT_TRUE(ProcessUntil([&d] { return d.isActiveWindow() && d.isAncestorOf(QApplication::focusWidget()); }));
    QWidget* focus = QApplication::focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) shown = edit->text();
    QTest::keyClicks(focus, QStringLiteral("jdoe1"));
    QTest::keyClick(focus, Qt::Key_Return);
  });
  CSplashWindow::OnTimer();  // the splash's time runs out: the name is asked
  ASSERT_EQ(script.dialogs.size(), 1u);
  EXPECT_EQ(shown.toStdString(), "tech1");
  EXPECT_EQ(app->settings.userName, "jdoe1");
  const auto stored = MachineValue("Options", "User Name");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->text, "jdoe1");
  EXPECT_EQ(app->journalsOpened, std::vector<std::string>{"jdoe1"});
}

TEST_F(DialogTest, NameFieldTakesAtMost32Characters) {
  auto app = StartDialogApp();
  CUserNameDialog dialog("abc");
  dialog.EnsureInitialized();
  auto* edit = dialog.Control<QLineEdit>(1009);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("abc"));
  edit->clear();
  QTest::keyClicks(edit, QString(40, QLatin1Char('x')));
  EXPECT_EQ(edit->text().size(), 32);
}

TEST_F(DialogTest, UserCommandCancelEndsTheProgramAlsoWithAnInvalidName) {
  for (const char* previous : {"Ann", "x"}) {
    auto app = StartDialogApp();
    app->settings.userName = previous;
    QSignalSpy closing(app->MainFrame(), &CMainFrame::closing);
    script.steps.push_back([](QDialog& d) {
      Type(d, 1009, "Somebody Else");
      Press(d, 2);
    });
    app->MainFrame()->OnCommand(CMainFrame::kCmdUser);
    EXPECT_EQ(closing.count(), 1) << previous;
    EXPECT_FALSE(app->MainFrame()->isVisible());
    EXPECT_EQ(app->settings.userName, previous);
    EXPECT_TRUE(app->journalsOpened.empty());  // the User command does not reopen it
    EXPECT_FALSE(app->PumpMessages());         // the program is ending
  }
}

TEST_F(DialogTest, UserCommandOkChangesTheName) {
  auto app = StartDialogApp();
  app->settings.userName = "Ann";
  script.steps.push_back([](QDialog& d) {
    Type(d, 1009, "Bob");
    Press(d, 1);
  });
  app->MainFrame()->OnCommand(CMainFrame::kCmdUser);
  EXPECT_EQ(app->settings.userName, "Bob");
  EXPECT_TRUE(app->MainFrame()->isVisible());
  // A dialog that cannot be shown: the memory message.
  script.steps.push_back([](QDialog&) {});
  app->MainFrame()->OnCommand(CMainFrame::kCmdUser);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text,
            QStringLiteral("Insufficient Memory. Save and close other applications to continue."));
}

TEST_F(DialogTest, NoSplashWithoutTheSplashSwitch) {
  auto app = StartDialogApp({"kiv", "-Embedding"});
  EXPECT_EQ(CSplashWindow::Current(), nullptr);
  CSplashWindow::HideSplashScreen();
  EXPECT_TRUE(script.dialogs.empty());
  EXPECT_TRUE(app->journalsOpened.empty());
}

TEST_F(DialogTest, KeyClosesTheSplashIsConsumedAndTheNameIsAsked) {
  auto app = StartDialogApp({"kiv"});
  CSplashWindow* splash = CSplashWindow::Current();
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->size(), splash->Bitmap().size());
  EXPECT_TRUE(splash->isVisible());

  QLineEdit other;
  other.show();
  script.steps.push_back([](QDialog& d) {
    Type(d, 1009, " Carla ");
    Press(d, 1);
  });
  QTest::keyClick(&other, Qt::Key_Q);
  EXPECT_EQ(other.text(), QString());  // the key went nowhere
  EXPECT_EQ(CSplashWindow::Current(), nullptr);
  ASSERT_EQ(script.dialogs.size(), 1u);
  EXPECT_EQ(app->settings.userName, "Carla");
  EXPECT_EQ(app->journalsOpened, std::vector<std::string>{"Carla"});

  // Later keys reach their windows, and the splash does not come back.
  QTest::keyClick(&other, Qt::Key_Q);
  EXPECT_EQ(other.text(), QStringLiteral("q"));
  CSplashWindow::ShowSplashScreen(app->MainFrame());
  ASSERT_NE(CSplashWindow::Current(), nullptr);  // enabled: a new one may be shown once asked
  CSplashWindow::HideSplashScreen();
}

TEST_F(DialogTest, CancelAtStartUpStillOpensTheJournalForThePreviousNameThenEnds) {
  auto app = StartDialogApp({"kiv"});
  app->settings.userName = "Dora";
  ASSERT_NE(CSplashWindow::Current(), nullptr);
  QSignalSpy closing(app->MainFrame(), &CMainFrame::closing);
  script.steps.push_back([](QDialog& d) {
    Type(d, 1009, "Eve");
    Press(d, 2);
  });
  CSplashWindow::OnTimer();  // the 3 seconds ran out
  EXPECT_EQ(CSplashWindow::Current(), nullptr);
  EXPECT_EQ(app->journalsOpened, std::vector<std::string>{"Dora"});
  EXPECT_EQ(closing.count(), 1);
}

// The first start on a fresh computer: the Tip of the Day is open when the splash's time runs
// out, and the name is asked over it. Esc in the name dialog ends the program: the Tip goes
// with it, no message loop is left running without a window, nothing more is said (not even
// that another program holds the port), and the next start runs instead of handing over.
TEST_F(DialogTest, EscAtTheFirstStartEndsTheProgramAlsoWithTheTipOpen) {
  auto app = std::make_unique<DialogApp>();
  app->realTip = true;
  app->makeLink = [] {
    auto port = std::make_unique<FakePort>();
    port->FailOn(FakePortOp::Open, EBUSY);
    return std::make_unique<CCommObj>(std::move(port));
  };
  bool tipOpenAfterTheName = true;
  script.steps.push_back([&](QDialog& tip) {
    CSplashWindow::OnTimer();
    tipOpenAfterTheName = tip.isVisible();
  });
  script.steps.push_back([](QDialog& name) { QTest::keyClick(&name, Qt::Key_Escape); });
  // A message loop that runs all the same is ended at its first pass, and told.
  bool loopRan = false;
  QTimer loopWatch;
  QObject::connect(&loopWatch, &QTimer::timeout, [&loopRan] {
    if (QThread::currentThread()->loopLevel() == 0) return;
    loopRan = true;
    QCoreApplication::exit(0);
  });
  loopWatch.start(0);
  EXPECT_EQ(app->Run({"kiv"}), 0);
  loopWatch.stop();
  EXPECT_FALSE(loopRan);
  ASSERT_EQ(script.dialogs.size(), 2u);
  EXPECT_EQ(script.dialogs[0], QStringLiteral("Tip of the Day"));
  EXPECT_FALSE(tipOpenAfterTheName);
  EXPECT_TRUE(script.messages.empty()) << script.messages[0].text.toStdString();
  // The live journal was still opened, for the previous (empty) name.
  EXPECT_EQ(app->journalsOpened, std::vector<std::string>{""});
  EXPECT_EQ(CKivApp::Instance(), nullptr);
  EXPECT_EQ(MachineValue("Options", "IsRunning")->text, "FALSE");
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
  }
  app.reset();

  auto next = std::make_unique<DialogApp>();
  ASSERT_TRUE(next->InitInstance({"kiv", "-Embedding"}));
  EXPECT_TRUE(next->MainFrame()->isVisible());
}

TEST_F(DialogTest, MouseClickClosesTheSplash) {
  auto app = StartDialogApp({"kiv"});
  ASSERT_NE(CSplashWindow::Current(), nullptr);
  script.steps.push_back([](QDialog& d) {
    Type(d, 1009, "Finn");
    Press(d, 1);
  });
  QTest::mouseClick(CSplashWindow::Current(), Qt::LeftButton);
  EXPECT_EQ(CSplashWindow::Current(), nullptr);
  EXPECT_EQ(app->journalsOpened, std::vector<std::string>{"Finn"});
}

TEST_F(DialogTest, UserNameDialogPlacesItsTextsAroundTheFrameAndLabel) {
  auto app = StartDialogApp();
  CUserNameDialog dialog("abc");
  dialog.EnsureInitialized();
  const QRect frame = dialog.Control(1889)->geometry();
  const QRect edit = dialog.Control(1009)->geometry();
  EXPECT_EQ(dialog.Text(CUserNameDialog::kVersionText), QStringLiteral("Software Version: 6.15.262"));
  EXPECT_EQ(dialog.TextRect(CUserNameDialog::kVersionText).topLeft(),
            QPoint(frame.left() + frame.width() + 10, frame.top() + 5));
  EXPECT_EQ(dialog.TextRect(CUserNameDialog::kLegalText).topLeft(),
            QPoint(frame.left() + frame.width() + 10, frame.top() + 25));
  EXPECT_EQ(dialog.TextRect(CUserNameDialog::kRightsText).topLeft(),
            QPoint(frame.left(), frame.top() + frame.height() + 4));
  const QRect label = dialog.TextRect(CUserNameDialog::kLabelText);
  EXPECT_EQ(dialog.Text(CUserNameDialog::kLabelText), QStringLiteral("Name:"));
  EXPECT_EQ(label.left() + label.width(), edit.left() - 5);
  EXPECT_EQ(label.top(), edit.top() + 2);
}

// The legal notice is longer than the room right of the picture: it wraps there, so every
// text stays inside the dialog and the notice ends above the rights line.
TEST_F(DialogTest, UserNameDialogKeepsEveryTextInsideTheDialog) {
  auto app = StartDialogApp();
  CUserNameDialog dialog("abc");
  dialog.EnsureInitialized();
  for (int i = 0; i < CUserNameDialog::kTextCount; ++i) {
    EXPECT_TRUE(dialog.rect().contains(dialog.TextRect(i))) << i;
  }
  EXPECT_FALSE(dialog.TextRect(CUserNameDialog::kLegalText).intersects(dialog.TextRect(CUserNameDialog::kRightsText)));
  EXPECT_FALSE(dialog.TextRect(CUserNameDialog::kLegalText).intersects(dialog.Control(1009)->geometry()));
}

}  // namespace
}  // namespace kivtest
