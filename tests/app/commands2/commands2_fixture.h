#pragma once
// The command tests' fixture with the link on the simulator's terminal: the interface box
// (mode, status word and firmware version as a test sets them) or the direct interface
// with a temperature transmitter. Without either, the link runs on a port nobody answers.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QAction>
#include <memory>

#include "app/kiv_doc.h"
#include "app/main_frame.h"
#include "core/device_classes.h"
#include "core/comm_obj.h"
#include "framework/menu_builder.h"
#include "tests/app/commands/commands_fixture.h"
#include "tests/core/modem/box_fixture.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"

namespace kivtest {

class SimCommandsTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    Machine().SetString(MachineKey("Options"), "Linkbox", sim.SlavePath());
    watch = ::open(sim.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watch, 0);
    clock.SetSleepHook([this](uint32_t) { Settle(); });
  }
  void TearDown() override {
    if (app.IsStarted()) app.ExitInstance();
    CKivDoc::RegisterDeviceFactory(device_document::kTypeArvo, nullptr);
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    if (watch >= 0) ::close(watch);
    CommandsTest::TearDown();
  }
  void Settle() {
    sim.WaitIdle(2s);
    pollfd fd = {watch, POLLIN, 0};
    ::poll(&fd, 1, 0);
  }
  void BeforeTick() override { Settle(); }

  void UseSimPort() {
    app.makeLink = [this] { return std::make_unique<CCommObj>(std::make_unique<SettlingPort>(sim)); };
  }
  // Starts with the interface box answering in that mode.
  void StartWithBox(InterfaceBox::Mode mode, uint16_t statusWord = 0) {
    box.SetMode(mode);
    box.SetStatusWord(statusWord);
    box.SetVersion(3, 7);
    sim.SetResponder(&box);
    UseSimPort();
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(app.Link()->IsModemConnected());
  }
  // Starts with the direct interface (not yet usable: it settles over three ticks).
  void StartWithDirect() {
    device = std::make_unique<DeviceImage>(7, 11);
    direct = std::make_unique<DirectDeviceImage>(*device);
    sim.SetResponder(direct.get());
    UseSimPort();
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(app.Link()->DirectPresent());
  }
  // Starts with a link on a port nobody answers.
  void StartWithoutInterface() { ASSERT_TRUE(StartApp()); }

  // One main-timer tick (which also runs the idle updates of the frame).
  void MainTick() {
    clock.Advance(CMainFrame::kMainTimerPeriodMs);
    Settle();
    app.MainFrame()->OnTimer(CMainFrame::kMainTimerId);
  }

  // The enabled states of the frame's menu items and toolbar buttons of a command (each
  // action once); empty when the frame has none.
  std::vector<bool> ActionStates(uint32_t command) const {
    std::vector<bool> states;
    for (QAction* action : app.MainFrame()->findChildren<QAction*>()) {
      if (action->property(kiv::MenuBuilder::kCommandProperty).toUInt() == command) {
        states.push_back(action->isEnabled());
      }
    }
    return states;
  }

  SimTransport sim{&clock};
  InterfaceBox box;
  std::unique_ptr<DeviceImage> device;
  std::unique_ptr<DirectDeviceImage> direct;
  int watch = -1;
};

}  // namespace kivtest
