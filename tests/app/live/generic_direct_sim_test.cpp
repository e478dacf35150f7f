// Generic Device on the direct interface, as a technician meets it: the Velmor behind the
// direct interface uploaded into its ONLINE window, then Generic Device chosen from the
// Device menu, or from the View Tag dialog of Tag ID. The generic device's rows can be read
// only through the interface box, so the command is refused with a text that says so,
// before anything is closed or sent: the ONLINE window stays as it was, the View Tag dialog
// stays open, no generic window appears and not a byte goes to the line.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMdiArea>
#include <string>
#include <vector>

#include "app/view_tag_dialog.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kNeedsBox =
    "Generic Device needs the interface box (Modem). It cannot be used on the direct interface.";

class GenericDirectSimTest : public SimAppTest {
 protected:
  void SetUp() override {
    SimAppTest::SetUp();
    ASSERT_TRUE(StartWith(7));
    ASSERT_TRUE(app->Link()->IsDirectConnected());
    online = Upload();
    ASSERT_NE(online, nullptr);
    Run(10);
    Settle();
  }

  // The device windows open now.
  int WindowCount() const { return static_cast<int>(app->MainFrame()->MdiArea()->subWindowList().size()); }

  CKivDoc* online = nullptr;
};

TEST_F(GenericDirectSimTest, FromTheMenuIsRefusedAndTheOnlineWindowStays) {
  const size_t sentBefore = sim.ReceivedCount();
  const int windowsBefore = WindowCount();
  app->OnCommand(device_commands::kCmdGenericDevice);
  Settle();
  EXPECT_EQ(Messages(), std::vector<std::string>{kNeedsBox});
  ASSERT_EQ(script->messages.size(), 1u);
  EXPECT_EQ(script->messages[0].style, mb::kOk | mb::kIconExclamation);
  EXPECT_EQ(script->messages[0].helpId, device_commands::kStrGenericNeedsBox);
  EXPECT_EQ(OnlineDocument(), online);
  EXPECT_NE(online->Device(), nullptr);
  EXPECT_NE(SheetOf(online), nullptr);
  EXPECT_EQ(WindowCount(), windowsBefore);
  EXPECT_EQ(sim.ReceivedCount(), sentBefore) << "bytes went to the line";
}

TEST_F(GenericDirectSimTest, FromViewTagIsRefusedAndTheDialogStays) {
  size_t sentBefore = 0;
  std::vector<std::string> shownOnPress;
  bool endedOnPress = true;
  script->answers = {mb::kIdYes};  // the ONLINE window closes for Tag ID
  script->steps.push_back([&](QDialog& d) {
    auto& dialog = dynamic_cast<CViewTagDialog&>(d);
    for (int i = 0; i < 400 && !dialog.Stopped(); ++i) MainTick();
    ASSERT_TRUE(dialog.Control(CViewTagDialog::kGenericButton)->isEnabled()) << Shown();
    Settle();
    sentBefore = sim.ReceivedCount();
    script->messages.clear();
    dialog.Control<QAbstractButton>(CViewTagDialog::kGenericButton)->click();
    Settle();
    shownOnPress = Messages();
    endedOnPress = dialog.Ended();
    EXPECT_EQ(sim.ReceivedCount(), sentBefore) << "bytes went to the line";
    dialog.Control<QAbstractButton>(dlg::kIdCancel)->click();
  });
  app->OnCommand(device_commands::kCmdTagId);
  EXPECT_EQ(shownOnPress, std::vector<std::string>{kNeedsBox});
  EXPECT_FALSE(endedOnPress);
  EXPECT_EQ(OnlineDocument(), nullptr);
  EXPECT_EQ(WindowCount(), 0) << "a generic window opened";
}

}  // namespace
}  // namespace kivtest
