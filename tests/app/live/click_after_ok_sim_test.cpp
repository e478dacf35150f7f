// OK on the Configure card of a file opened beside the meter's ONLINE window, while the
// link's quiet time after the meter's last reply holds every device object's polls back
// (see ok_beside_online_fixture.h). An offline write needs no transmitter: OK completes it
// and so ends the sheet's wait at once. A wait left to the document's next poll held the
// mouse and the wait cursor for up to the quiet time, and the click and the typing the
// technician went on with were lost.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "tests/app/live/ok_beside_online_fixture.h"

namespace kivtest {
namespace {

class ClickAfterOkSimTest : public OkBesideOnlineTest {};

// Counts the mouse presses that reach the widget it watches.
class PressCount : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) ++count;
    return false;
  }
};

TEST_F(ClickAfterOkSimTest, TheNextClickAndTypingAreTakenAtOnce) {
  CTabCard* card = AcceptNewValuesWhileTheQuietTimeHolds();
  ASSERT_NE(card, nullptr);
  // Half a second after OK, the quiet time still holding the polls: nothing waits.
  EXPECT_EQ(SheetOf(saved)->WaitCount(), 0);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The document holds what OK accepted.
  std::string value;
  ASSERT_EQ(saved->Device()->ReadParameterText(kDamping, value, 0, CTabCard::kCallerTag), 0);
  EXPECT_EQ(value, kNewDamping);
  // A click into the damping reaches it, and a new value typed there is taken.
  auto* damping = card->Control<QLineEdit>(kDampingEdit);
  ASSERT_NE(damping, nullptr);
  PressCount presses;
  damping->installEventFilter(&presses);
  // Through the window, as a click of the mouse comes (the mouse's grabber takes it first).
  QWidget* top = damping->window();
  ASSERT_NE(top->windowHandle(), nullptr);
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, damping->mapTo(top, damping->rect().center()));
  damping->removeEventFilter(&presses);
  EXPECT_EQ(presses.count, 1);
  damping->setFocus();
  damping->selectAll();
  QTest::keyClicks(damping, QStringLiteral("10"));
  EXPECT_EQ(damping->text().toStdString(), "10");
  EXPECT_TRUE(card->IsModified());
}

}  // namespace
}  // namespace kivtest
