// The message box's default button, the one Enter presses: the first button, or the second
// where the style asks for it (a question whose Yes changes a transmitter is answered No by
// Enter). The real box, shown, answered with Enter from within its own loop; and the
// scripted box of the tests, whose unanswered boxes take the same default.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include "core/host.h"
#include "framework/message_service.h"
#include "tests/support/qt_environment.h"

namespace kivtest {
namespace {

QApplication& App() { return SharedApplication("framework_dialogs_tests"); }

struct DefaultCase {
  const char* name;
  unsigned style;
  int enter;  // the answer of Enter
};

class MessageBoxDefaultTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(MessageBoxDefaultTest, EnterPressesTheDefaultButton) {
  App();
  const DefaultCase& c = GetParam();
  // The box is shown when its loop starts; the zero timer fires in that loop.
  bool pressed = false;
  QTimer::singleShot(0, [&pressed] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible()) continue;
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(box, &enter);
      pressed = true;
      // A box Enter did not close is closed, so that the test ends.
      if (box->isVisible()) box->reject();
    }
  });
  const int answer = kiv::MessageService::MessageBox(nullptr, QStringLiteral("Kiv"), QStringLiteral("Go on?"),
                                                     c.style, 0);
  ASSERT_TRUE(pressed) << "no message box was shown";
  EXPECT_EQ(answer, c.enter);

  kiv::MessageService::Script script;
  EXPECT_EQ(kiv::MessageService::MessageBox(nullptr, QStringLiteral("Kiv"), QStringLiteral("Go on?"), c.style, 0),
            c.enter);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxDefaultTest,
    ::testing::Values(DefaultCase{"YesNo", mb::kYesNo | mb::kIconQuestion, mb::kIdYes},
                      DefaultCase{"YesNoDefaultNo", mb::kYesNo | mb::kIconQuestion | mb::kDefaultButton2, mb::kIdNo},
                      DefaultCase{"OkCancelDefaultCancel", mb::kOkCancel | mb::kDefaultButton2, mb::kIdCancel}),
    [](const ::testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
