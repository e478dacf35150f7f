#pragma once
// The program with its device models on the fake clock, its port on the transmitter
// simulator's terminal behind the interface box: what the Upload and the template download
// tests share. Each write of the program waits until the simulator has taken the bytes in.

#include <memory>

#include "core/comm_obj.h"
#include "models/registry/device_models.h"
#include "tests/app/commands/commands_fixture.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"
#include "tests/support/sim_counting_port.h"
#include "tests/support/sim_line_watch.h"

namespace kivtest {

class SimProgramTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    ASSERT_TRUE(RegisterDeviceModels());
    Machine().SetString(MachineKey("Options"), "Linkbox", sim.SlavePath());
    ASSERT_TRUE(watch.Open(sim));
    clock.SetSleepHook([this](uint32_t) { Settle(); });
    app.makeLink = [this] { return std::make_unique<CCommObj>(std::make_unique<SimCountingPort>(sim)); };
  }
  void TearDown() override {
    if (app.IsStarted()) {
      CloseDocuments();
      app.ExitInstance();
    }
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    box.SetTransmitter(nullptr);
    box.SetStream(nullptr);
    watch.Close();
    CommandsTest::TearDown();
  }
  // Closes, without their save questions, the documents a test leaves open.
  virtual void CloseDocuments() = 0;

  void Settle() { watch.Settle(sim); }
  void BeforeTick() override { Settle(); }

  SimTransport sim{&clock};
  InterfaceBox box;
  SimLineWatch watch;
};

}  // namespace kivtest
