#pragma once
// A device object on a link to the test transmitter over the simulator's pseudo-terminal,
// with the fake clock. The simulator catches up whenever the program sleeps and around each
// poll, so a tick of the test reads like one tick of the main window's timer.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/devobj/test_dev_obj.h"
#include "tests/sim/test_device.h"
#include "tests/support/sim_link_fixture.h"

class DevObjSimTest : public SimLinkTest {
 protected:
  void SetUp() override {
    StartSim(&device);
    MakeLink();
    ASSERT_TRUE(link->DirectPresent());
    for (int i = 0; i < 3; ++i) {
      clock.Advance(165);
      link->ServiceLink();
    }
    ASSERT_TRUE(link->IsDirectConnected());
    dev = std::make_unique<TestDevObj>(&sink, link.get());
    ASSERT_EQ(dev->Attach(), 0);
    ClearReceived();
    device.ClearRecord();
  }

  void TearDown() override {
    dev.reset();
    SimLinkTest::TearDown();
  }

  // One timer tick of the main window: the device object is polled, then the link serviced.
  DeviceResult Tick(uint32_t ms = 165) {
    clock.Advance(ms);
    Settle();
    const DeviceResult answer = dev->Poll();
    Settle();
    link->ServiceLink();
    return answer;
  }

  // Ticks until done() holds; false when it never did within maxTicks.
  bool TickUntil(const std::function<bool()>& done, int maxTicks = 200) {
    for (int i = 0; i < maxTicks; ++i) {
      if (done()) return true;
      Tick();
    }
    return done();
  }

  // The transmitter frames the link sent since set-up (probes excluded).
  std::vector<std::vector<uint8_t>> TransmitterFrames() const {
    std::vector<std::vector<uint8_t>> frames;
    for (const auto& frame : device.Frames()) {
      if (frame != DirectInterface::kProbe) frames.push_back(frame);
    }
    return frames;
  }

  TestDevice device;
  RecordingSink sink;
  std::unique_ptr<TestDevObj> dev;
};
