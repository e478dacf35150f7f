// The device commands' enabled states reach the main frame's menu items and toolbar
// buttons at every idle update, and a disabled command does not run when it is asked for
// anyway (a shortcut key). The commands of the active device window follow its view's
// and document's rules and are off while no device window is active.

#include <QMdiArea>

#include "app/kiv_view.h"
#include "tests/app/commands2/commands2_fixture.h"

namespace kivtest {
namespace {

using CommandStateTest = SimCommandsTest;

constexpr uint32_t kDeviceCommands[] = {device_commands::kCmdUpload, device_commands::kCmdTagId,
                                        device_commands::kCmdGenericDevice};
constexpr uint32_t kBoxCommands[] = {device_commands::kCmdModemDiagnostics, device_commands::kCmdAboutModem};

std::optional<bool> State(CKivApp& app, uint32_t command) { return device_commands::CommandState(app, command); }

TEST_F(CommandStateTest, WithoutAUsableInterfaceTheDeviceCommandsAreOff) {
  StartWithoutInterface();
  MainTick();
  for (uint32_t command : kDeviceCommands) {
    EXPECT_EQ(State(app, command), false) << command;
    const std::vector<bool> states = ActionStates(command);
    EXPECT_FALSE(states.empty()) << command;
    for (bool enabled : states) EXPECT_FALSE(enabled) << command;
  }
  for (uint32_t command : kBoxCommands) EXPECT_EQ(State(app, command), false) << command;
  // Asked for anyway: nothing runs, nothing is said.
  app.OnCommand(device_commands::kCmdUpload);
  app.OnCommand(device_commands::kCmdTagId);
  app.OnCommand(device_commands::kCmdGenericDevice);
  EXPECT_TRUE(script.dialogs.empty());
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(app.IdentificationDevice(), nullptr);
}

TEST_F(CommandStateTest, UsableBoxEnablesEveryDeviceCommand) {
  StartWithBox(InterfaceBox::Mode::Tessel4);
  MainTick();
  for (uint32_t command : kDeviceCommands) {
    for (bool enabled : ActionStates(command)) EXPECT_TRUE(enabled) << command;
    EXPECT_EQ(State(app, command), true) << command;
  }
  for (uint32_t command : kBoxCommands) EXPECT_EQ(State(app, command), true) << command;
}

// The direct interface counts as connected from its first tick but is usable only after
// three; a device object built before then would not be attached to the link, so Upload
// stays off (and refuses to run) until the port status is 0.
TEST_F(CommandStateTest, SettlingDirectInterfaceKeepsUploadOffUntilUsable) {
  StartWithDirect();
  MainTick();
  ASSERT_TRUE(app.Link()->IsDirectConnected());
  ASSERT_NE(app.Link()->GetPortStatus(), 0);
  for (bool enabled : ActionStates(device_commands::kCmdUpload)) EXPECT_FALSE(enabled);
  app.OnCommand(device_commands::kCmdUpload);
  EXPECT_TRUE(script.dialogs.empty());
  EXPECT_TRUE(script.messages.empty());

  ASSERT_TRUE(MainTicksUntil([this] { return app.Link()->GetPortStatus() == 0; }, 10));
  MainTick();
  for (bool enabled : ActionStates(device_commands::kCmdUpload)) EXPECT_TRUE(enabled);
  // The box commands stay off over the direct interface.
  for (uint32_t command : kBoxCommands) EXPECT_EQ(State(app, command), false) << command;
}

TEST_F(CommandStateTest, WindowCommandsAreOffWithoutADeviceWindow) {
  StartWithBox(InterfaceBox::Mode::Tessel4);
  MainTick();
  for (uint32_t command : {CKivView::kCmdDownload, CKivView::kCmdWriteNvm, CKivView::kCmdPvMonitor,
                           uint32_t{CKivDoc::kCmdCompareWindow}}) {
    EXPECT_EQ(State(app, command), false) << command;
  }
  for (bool enabled : ActionStates(CKivView::kCmdDownload)) EXPECT_FALSE(enabled);
  // Commands the frame does not rule keep their state.
  EXPECT_EQ(State(app, CMainFrame::kCmdUser), std::nullopt);
}

// An offline device window: Download follows the view's rule (an interface that is not
// "none"), Write to NVM is off offline.
TEST_F(CommandStateTest, OfflineDeviceWindowEnablesDownloadByTheViewsRule) {
  StartWithBox(InterfaceBox::Mode::Tessel4);
  QMdiArea* area = app.MainFrame()->MdiArea();
  CKivDoc* document = device_window::CreateDocument(area, "GENERIC", false);
  ASSERT_NE(document, nullptr);
  area->setActiveSubWindow(area->subWindowList().front());
  app.MainFrame()->activateWindow();
  if (area->activeSubWindow() == nullptr) GTEST_SKIP() << "no active window on this platform";
  MainTick();
  EXPECT_EQ(State(app, CKivView::kCmdDownload), true);
  EXPECT_EQ(State(app, CKivView::kCmdWriteNvm), false);
  for (bool enabled : ActionStates(CKivView::kCmdDownload)) EXPECT_TRUE(enabled);
}

}  // namespace
}  // namespace kivtest
