#pragma once
// The link on a pseudo-terminal with the interface-box simulator on the far side. Time is
// the fake clock. The port waits after every write until the simulator has taken the bytes
// in, so the simulator stamps each frame with the exact tick at which it was written, and
// every fake sleep lets the simulator answer first.

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "tests/sim/interface_box.h"
#include "tests/support/sim_link_fixture.h"

using namespace std::chrono_literals;

// The port that waits after every write until the simulator has taken the bytes in.
using SettlingPort = SimCountingPort;

// A frame as the simulator received it, with the tick of its first byte.
struct StampedFrame {
  Bytes bytes;
  uint32_t tick = 0;
};

class BoxLinkTest : public SimLinkTest {
 protected:
  void SetUp() override {
    host.strings = {{10001, "Modem ROM Failure!"},
                    {10002, "Modem RAM Failure!"},
                    {10003, "Reserved Bit %1 Set"},
                    {10004, "Modem Battery is Low!"},
                    {10005, "Unknown Command Number from the Modem!"}};
    portSettlesOnWrite = true;
    StartSim(&box);
  }

  // A link whose box answered its initialisation, with the record cleared.
  void MakeBoxLink() {
    MakeLink();
    ASSERT_TRUE(link->IsModemConnected());
    ClearRecord();
  }

  // Forgets what the simulator and the box received so far.
  void ClearRecord() {
    ClearReceived();
    box.ClearRecord();
  }

  // Sends unprompted bytes and lets them arrive.
  void SendFromBox(const Bytes& bytes) {
    sim.Send(bytes);
    Settle();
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

  InterfaceBox box;
};
