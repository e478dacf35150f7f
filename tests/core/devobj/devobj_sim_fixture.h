#pragma once
// A device object on a link to the test transmitter over the simulator's pseudo-terminal,
// with the fake clock. The simulator catches up whenever the program sleeps and around each
// poll, so a tick of the test reads like one tick of the main window's timer.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/comm_obj.h"
#include "core/host_stub.h"
#include "platform/clock.h"
#include "platform/serial_posix.h"
#include "tests/core/devobj/test_dev_obj.h"
#include "tests/sim/sim_transport.h"
#include "tests/sim/test_device.h"

// The system's port, counting what the link writes so the test can wait until the
// simulator has taken all of it in.
class DevObjCountingPort : public PosixSerialPort {
 public:
  long Write(const uint8_t* data, size_t size) override {
    long n = PosixSerialPort::Write(data, size);
    if (n > 0) written += static_cast<size_t>(n);
    return n;
  }
  std::atomic<size_t> written{0};
};

class DevObjSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.SetResponder(&device);
    host.optionStrings["Linkbox"] = sim.SlavePath();
    watch = ::open(sim.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watch, 0);
    clock.SetSleepHook([this](uint32_t) { Settle(); });

    auto owned = std::make_unique<DevObjCountingPort>();
    port = owned.get();
    link = std::make_unique<CCommObj>(std::move(owned));
    ASSERT_TRUE(link->DirectPresent());
    for (int i = 0; i < 3; ++i) {
      clock.Advance(165);
      link->ServiceLink();
    }
    ASSERT_TRUE(link->IsDirectConnected());
    dev = std::make_unique<TestDevObj>(&sink, link.get());
    ASSERT_EQ(dev->Attach(), 0);
    Settle();
    sim.ClearReceived();
    port->written = 0;
    device.ClearRecord();
  }

  void TearDown() override {
    dev.reset();
    link.reset();
    port = nullptr;
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    if (watch >= 0) ::close(watch);
  }

  // Lets the simulator answer what it has been sent and the kernel hand its bytes over.
  void Settle() {
    if (port) {
      ASSERT_TRUE(sim.WaitForReceived(port->written, std::chrono::seconds(2)));
    }
    ASSERT_TRUE(sim.WaitIdle(std::chrono::seconds(2)));
    pollfd fd = {watch, POLLIN, 0};
    ::poll(&fd, 1, 0);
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

  HostStub host;
  ScopedHost scopedHost{host};
  FakeClock clock{100000};
  ScopedClock scopedClock{&clock};
  TestDevice device;
  SimTransport sim{&clock};
  int watch = -1;
  DevObjCountingPort* port = nullptr;  // owned by the link
  std::unique_ptr<CCommObj> link;
  RecordingSink sink;
  std::unique_ptr<TestDevObj> dev;
};
