// The link end to end against the transmitter simulator on a pseudo-terminal: the program
// opens the terminal by its path as it would open a real port. Time is the fake clock; the
// simulator catches up whenever the link sleeps and before every service tick.

#include <vector>

#include <gtest/gtest.h>

#include "tests/sim/direct_interface.h"
#include "tests/support/sim_link_fixture.h"

namespace {

const Bytes kRequest = {0x0B, 0x05, 0x06, 0x08, 0x1E};
const Bytes kTimeoutReply = {0x30, 0x03, 0x33};

class LinkSimTest : public SimLinkTest {
 protected:
  void SetUp() override { StartSim(&device); }

  void MakeReadyLink() {
    MakeLink();
    ASSERT_TRUE(link->DirectPresent());
    for (int i = 0; i < 3; ++i) Tick();
    ASSERT_EQ(link->AttachDevice(false), 0);
    ClearReceived();
    device.ClearRecord();
  }

  DirectInterface device;
};

TEST_F(LinkSimTest, ConstructionProbesAndFindsDirectInterface) {
  MakeLink();
  EXPECT_EQ(sim.ReceivedBytes(), DirectInterface::kProbe);
  EXPECT_TRUE(device.ChecksumMismatches().empty());
  EXPECT_TRUE(link->DirectPresent());
  EXPECT_EQ(link->LastPortName(), sim.SlavePath());
  EXPECT_EQ(SendRequest(kRequest), 121);
  for (int i = 0; i < 3; ++i) Tick();
  ASSERT_EQ(link->AttachDevice(false), 0);
  EXPECT_EQ(SendRequest(kRequest), 0);
}

TEST_F(LinkSimTest, RequestGoesOutExactlyAndSplitReplyArrivesWholeOnce) {
  const Bytes memory = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  device.SetMemory(0x06, memory);
  MakeReadyLink();
  device.SplitReply(4, 250);  // the second piece comes after the next tick
  ASSERT_EQ(SendRequest(kRequest), 0);
  Settle();
  EXPECT_EQ(sim.ReceivedBytes(), kRequest);
  Bytes reply;
  EXPECT_EQ(ReceiveReply(&reply), 115);

  Tick();
  EXPECT_EQ(link->GetState(), LINK_SENT);
  EXPECT_EQ(ReceiveReply(&reply), 115);
  Tick();
  ASSERT_EQ(link->GetState(), LINK_REPLY_READY);
  ASSERT_EQ(ReceiveReply(&reply), 0);
  EXPECT_EQ(reply, DirectInterface::MakeReply(0x10, memory));
  EXPECT_EQ(ReceiveReply(&reply), 115);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(LinkSimTest, SilentDeviceGivesTimeoutReply) {
  MakeReadyLink();
  device.Silent(true);
  ASSERT_EQ(SendRequest(kRequest), 0);
  for (uint32_t waited = 0; waited + 165 < 5000; waited += 165) {
    Tick();
    ASSERT_EQ(link->GetState(), LINK_SENT) << "after " << waited + 165 << " ms";
  }
  Tick();
  Bytes reply;
  ASSERT_EQ(ReceiveReply(&reply), 0);
  EXPECT_EQ(reply, kTimeoutReply);
  EXPECT_EQ(device.Frames(), std::vector<Bytes>{kRequest});
}

TEST_F(LinkSimTest, LateReplyAfterDetachIsDiscarded) {
  MakeReadyLink();
  device.LateReply(1000);
  ASSERT_EQ(SendRequest(kRequest), 0);
  ASSERT_EQ(link->DetachDevice(), 0);
  ASSERT_EQ(link->AttachDevice(false), 0);
  EXPECT_EQ(link->GetState(), LINK_SENT);
  Tick(1000);
  EXPECT_EQ(link->GetState(), LINK_FREE);
  Bytes reply;
  EXPECT_EQ(ReceiveReply(&reply), 115);

  device.ClearFaults();
  ASSERT_EQ(SendRequest(kRequest), 0);
  Tick();
  ASSERT_EQ(ReceiveReply(&reply), 0);
  EXPECT_EQ(reply, DirectInterface::MakeReply(0x10, Bytes(8, 0)));
}

TEST_F(LinkSimTest, FrameWithWrongChecksumIsRecordedAndUnanswered) {
  MakeReadyLink();
  ASSERT_EQ(SendRequest({0x0B, 0x05, 0x06, 0x08, 0x1F}), 0);
  Tick(5000);
  EXPECT_EQ(device.ChecksumMismatches(), (std::vector<Bytes>{{0x0B, 0x05, 0x06, 0x08, 0x1F}}));
  Bytes reply;
  ASSERT_EQ(ReceiveReply(&reply), 0);
  EXPECT_EQ(reply, kTimeoutReply);
}

TEST_F(LinkSimTest, NoInterfaceProbesEvery10000MsThenConnectsWithoutRestart) {
  device.SetPresent(false);
  MakeLink();
  EXPECT_FALSE(link->DirectPresent());
  // 40 seconds of timer ticks with nobody answering.
  for (int i = 0; i < 40000 / 165; ++i) Tick();
  // Each attempt probes for the direct interface, then tries the interface box, whose first
  // command (control 2) goes unanswered too.
  const Bytes boxControl = {0x0A, 0x01, 0x02, 0x09};
  std::vector<uint32_t> probeTicks;
  std::vector<SimByte> received = sim.Received();
  const Bytes& probe = DirectInterface::kProbe;
  size_t i = 0;
  while (i < received.size()) {
    Bytes next;
    for (size_t k = i; k < received.size() && k < i + probe.size(); ++k) next.push_back(received[k].value);
    ASSERT_EQ(next, probe) << "at byte " << i;
    probeTicks.push_back(received[i].tick);
    i += probe.size();
    next.clear();
    for (size_t k = i; k < received.size() && k < i + boxControl.size(); ++k) next.push_back(received[k].value);
    ASSERT_EQ(next, boxControl) << "at byte " << i;
    i += boxControl.size();
  }
  EXPECT_EQ(device.ProbesSeen(), static_cast<int>(probeTicks.size()));
  ASSERT_GE(probeTicks.size(), 4u);
  // The construction probe, at once again on the first tick, then every 10000 ms counted
  // from the end of the last attempt, on the next timer tick. The direct attempt lasts
  // 751 ms (the probe goes out after 501 ms), and the simulator may stamp a probe only once
  // the link's 251 ms wait for the answer has begun; the box attempt lasts 1641 ms (1000 ms
  // settling, 25 ms and two 8 ms rounds for the unanswered command, 600 ms in the chain).
  const uint32_t boxAttemptMs = 1000 + 25 + 2 * 8 + 600;
  for (size_t n = 2; n < probeTicks.size(); ++n) {
    uint32_t gap = TicksSince(probeTicks[n - 1], probeTicks[n]);
    EXPECT_GT(gap, 10000u);
    EXPECT_LE(gap, 10000u + 751u + boxAttemptMs + 165u + 251u);
  }

  device.SetPresent(true);
  for (int i = 0; i < 11000 / 165 && !link->DirectPresent(); ++i) Tick();
  ASSERT_TRUE(link->IsDirectConnected());
  ASSERT_EQ(link->AttachDevice(false), 0);
  ASSERT_EQ(SendRequest(kRequest), 0);
  Tick();
  Bytes reply;
  ASSERT_EQ(ReceiveReply(&reply), 0);
  EXPECT_EQ(reply, DirectInterface::MakeReply(0x10, Bytes(8, 0)));
}

}  // namespace
