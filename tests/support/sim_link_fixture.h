#pragma once
// A link on the simulator's pseudo-terminal, with the fake clock. The program opens the
// terminal by its path as it would open a real port; the simulator catches up whenever the
// program sleeps and before every service tick. A fixture derived from SimLinkTest owns the
// far side's responder and hands it over with StartSim from its SetUp.

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "core/comm_obj.h"
#include "core/host_stub.h"
#include "platform/clock.h"
#include "tests/sim/sim_transport.h"
#include "tests/support/link_requests.h"
#include "tests/support/sim_counting_port.h"
#include "tests/support/sim_line_watch.h"

class SimLinkTest : public ::testing::Test {
 protected:
  // Puts the responder on the far side and makes the terminal the port the link opens.
  // The test keeps a reading end of its own, opened before the link takes the terminal
  // exclusively, so that Settle can see what waits on the line.
  void StartSim(SimResponder* responder) {
    sim.SetResponder(responder);
    host.optionStrings["Linkbox"] = sim.SlavePath();
    ASSERT_TRUE(watch.Open(sim));
    clock.SetSleepHook([this](uint32_t) { Settle(); });
  }

  void TearDown() override {
    link.reset();
    port = nullptr;
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    watch.Close();
  }

  // Lets the simulator answer what it has been sent and the kernel hand its bytes over, so
  // the link sees on the line what a real device would have sent by now.
  void Settle() {
    if (port && !port->SettlesOnWrite()) {
      ASSERT_TRUE(sim.WaitForReceived(port->written, std::chrono::seconds(2)));
    }
    ASSERT_TRUE(watch.Settle(sim));
  }

  // Builds the link on the terminal (a port that settles on every write when
  // portSettlesOnWrite is set).
  void MakeLink() {
    auto owned = std::make_unique<SimCountingPort>(
        sim, portSettlesOnWrite ? SimCountingPort::Writes::Settle : SimCountingPort::Writes::Free);
    port = owned.get();
    link = std::make_unique<CCommObj>(std::move(owned));
  }

  // Builds the link on the direct interface the responder plays: found present, then given
  // the ticks the interface needs before it takes requests.
  void MakeDirectLink(SimResponder& responder) {
    sim.SetResponder(&responder);
    MakeLink();
    ASSERT_TRUE(link->DirectPresent());
    for (int i = 0; i < 3; ++i) Tick();
  }

  // Forgets what the simulator received so far (the responder's own record stays).
  void ClearReceived() {
    Settle();
    sim.ClearReceived();
    port->written = 0;
  }

  // One main-window timer tick: the time passes, the simulator catches up, the link is
  // serviced. The simulator first finishes what the link gave it before the time moves on,
  // so that its answers and their delays count from the tick at which the link wrote.
  void Tick(uint32_t ms = 165) {
    Settle();
    clock.Advance(ms);
    Settle();
    link->ServiceLink();
  }

  // Sends a request the way a parameter does and lets the device take it in before the
  // clock moves on; answers Send's result.
  short SendRequest(Bytes frame) {
    const short result = SendLinkRequest(*link, std::move(frame));
    Settle();
    return result;
  }

  short ReceiveReply(Bytes* reply) { return ReceiveLinkReply(*link, reply); }

  HostStub host;
  ScopedHost scopedHost{host};
  FakeClock clock{100000};
  ScopedClock scopedClock{&clock};
  SimTransport sim{&clock};
  SimLineWatch watch;
  bool portSettlesOnWrite = false;
  SimCountingPort* port = nullptr;  // owned by the link
  std::unique_ptr<CCommObj> link;
};
