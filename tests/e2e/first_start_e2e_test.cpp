// The first start on a computer, as a technician meets it on a real X server and the real
// clock: the Tip of the Day opens with the main window, and when the splash has gone the name
// is asked over the Tip. Esc in the name dialog ends the program: its run returns with no
// window left and no lock held, and the next start shows the main window instead of handing
// over to an invisible program. The name dialog over the Tip and the next start are
// photographed for the gallery.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include "app/splash_window.h"
#include "app/tip_dialog.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace e2e;

// Ends a run that does not end by itself: after the time limit every modal window still open
// is closed and the message loop is left, so that the test fails instead of hanging.
class RunLimit {
 public:
  explicit RunLimit(std::chrono::milliseconds limit) {
    started_.start();
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, [this, limit] {
      if (started_.elapsed() < limit.count()) return;
      reached = true;
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog->isVisible() && dialog->isModal()) dialog->QDialog::done(QDialog::Rejected);
      }
      QCoreApplication::exit(0);
    });
    timer_.start();
  }
  bool reached = false;

 private:
  QElapsedTimer started_;
  QTimer timer_;
};

using FirstStartE2eTest = ProgramTest;

TEST_F(FirstStartE2eTest, EscInTheNameDialogEndsTheProgramAndTheNextStartShowsIt) {
  {
    bool nameAsked = false;
    bool tipOpenUnderTheName = false;
    ModalWatch watch("e2e", 60s);
    watch.handle = [&](QWidget& modal) {
      if (dynamic_cast<CUserNameDialog*>(&modal) != nullptr) {
        if (!nameAsked) {
          nameAsked = true;
          for (const QWidget* window : QApplication::topLevelWidgets()) {
            if (dynamic_cast<const CTipOfDayDialog*>(window) != nullptr && window->isVisible()) {
              tipOpenUnderTheName = true;
            }
          }
          SaveScreenshot("e2e-first-start-name-over-tip");
          QTest::keyClick(&modal, Qt::Key_Escape);
        }
        return true;
      }
      // The technician reads the Tip until the name is asked.
      return dynamic_cast<CTipOfDayDialog*>(&modal) != nullptr;
    };
    RunLimit limit(30s);
    EXPECT_EQ(app_.Run({"kiv"}), 0);
    EXPECT_FALSE(limit.reached) << "the program ran on after Esc in the name dialog";
    EXPECT_TRUE(nameAsked);
    EXPECT_TRUE(tipOpenUnderTheName);
    EXPECT_FALSE(app_.IsStarted());
    for (const QWidget* window : QApplication::topLevelWidgets()) {
      EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
    }
  }

  // The next start: the name given, the Tip closed, the main window on the screen.
  CKivApp next;
  ModalWatch watch("e2e", 60s);
  bool shown = false;
  QTimer look;
  look.setInterval(100);
  QObject::connect(&look, &QTimer::timeout, [&] {
    CMainFrame* frame = next.MainFrame();
    if (shown || frame == nullptr || !frame->isVisible() || QApplication::activeModalWidget() != nullptr ||
        CSplashWindow::Current() != nullptr || next.GetJournal(true) == nullptr) {
      return;
    }
    shown = true;
    SaveScreenshot("e2e-first-start-next-start");
    frame->close();
  });
  look.start();
  RunLimit limit(30s);
  EXPECT_EQ(next.Run({"kiv"}), 0);
  EXPECT_TRUE(shown) << "the next start showed no main window";
  EXPECT_FALSE(limit.reached);
}

}  // namespace
