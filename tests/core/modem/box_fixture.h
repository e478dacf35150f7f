#pragma once
// The link on a pseudo-terminal with the interface-box simulator on the far side. Time is
// the fake clock. The port waits after every write until the simulator has taken the bytes
// in, so the simulator stamps each frame with the exact tick at which it was written, and
// every fake sleep lets the simulator answer first.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/comm_obj.h"
#include "core/host_stub.h"
#include "platform/clock.h"
#include "platform/serial_posix.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

class SettlingPort : public PosixSerialPort {
 public:
  explicit SettlingPort(SimTransport& sim) : sim_(sim) {}
  long Write(const uint8_t* data, size_t size) override {
    long n = PosixSerialPort::Write(data, size);
    if (n > 0) written += static_cast<size_t>(n);
    sim_.WaitForReceived(written, 2s);
    return n;
  }
  std::atomic<size_t> written{0};

 private:
  SimTransport& sim_;
};

// A frame as the simulator received it, with the tick of its first byte.
struct StampedFrame {
  Bytes bytes;
  uint32_t tick = 0;
};

class BoxLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.SetResponder(&box);
    host.optionStrings["Linkbox"] = sim.SlavePath();
    host.strings = {{10001, "Modem ROM Failure!"},
                    {10002, "Modem RAM Failure!"},
                    {10003, "Reserved Bit %1 Set"},
                    {10004, "Modem Battery is Low!"},
                    {10005, "Unknown Command Number from the Modem!"}};
    watch = ::open(sim.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watch, 0);
    clock.SetSleepHook([this](uint32_t) { Settle(); });
  }

  void TearDown() override {
    link.reset();
    port = nullptr;
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    if (watch >= 0) ::close(watch);
  }

  void Settle() {
    ASSERT_TRUE(sim.WaitIdle(2s));
    pollfd fd = {watch, POLLIN, 0};
    ::poll(&fd, 1, 0);
  }

  void MakeLink() {
    auto owned = std::make_unique<SettlingPort>(sim);
    port = owned.get();
    link = std::make_unique<CCommObj>(std::move(owned));
  }

  // A link whose box answered its initialisation, with the record cleared.
  void MakeBoxLink() {
    MakeLink();
    ASSERT_TRUE(link->IsModemConnected());
    ClearRecord();
  }

  // Forgets what the simulator received so far.
  void ClearRecord() {
    Settle();
    sim.ClearReceived();
    port->written = 0;
    box.ClearRecord();
  }

  void Tick(uint32_t ms = 165) {
    clock.Advance(ms);
    Settle();
    link->ServiceLink();
  }

  // Sends unprompted bytes and lets them arrive.
  void SendFromBox(const Bytes& bytes) {
    sim.Send(bytes);
    Settle();
  }

  short SendRequest(Bytes frame) {
    frame.resize(256, 0);
    link->SetBusy(1);
    short result = link->Send(frame.data());
    if (result != 0) link->SetBusy(0);
    Settle();
    return result;
  }

  // Splits what the simulator received into box frames (bytes that cannot start a frame,
  // like the direct probe, are skipped).
  std::vector<StampedFrame> ReceivedFrames() const {
    std::vector<SimByte> bytes = sim.Received();
    std::vector<StampedFrame> frames;
    size_t i = 0;
    while (i < bytes.size()) {
      const uint8_t c = bytes[i].value;
      const bool command = c == 1 || c == 3 || c == 4 || c == 5 || c == 7 || c == 8 || c == 10;
      if (!command || i + 1 >= bytes.size() || i + bytes[i + 1].value + 3u > bytes.size()) {
        ++i;
        continue;
      }
      StampedFrame frame;
      frame.tick = bytes[i].tick;
      const size_t length = bytes[i + 1].value + 3u;
      for (size_t k = 0; k < length; ++k) frame.bytes.push_back(bytes[i + k].value);
      frames.push_back(frame);
      i += length;
    }
    return frames;
  }

  HostStub host;
  ScopedHost scopedHost{host};
  FakeClock clock{100000};
  ScopedClock scopedClock{&clock};
  InterfaceBox box;
  SimTransport sim{&clock};
  int watch = -1;
  SettlingPort* port = nullptr;  // owned by the link
  std::unique_ptr<CCommObj> link;
};
