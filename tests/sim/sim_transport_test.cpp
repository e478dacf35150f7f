/*
 * Tests the simulator's line from the program's side: each fixture test opens a real
 * PosixSerialPort on the slave path, with a fake clock started at tick 50000 installed as the
 * current clock and handed to the simulator, and a ProbeResponder answering. Before each read the
 * test calls WaitIdle, so the simulator has taken in the writes, answered and sent every due
 * delayed reply. Time only moves when a test calls Advance. That lets delayed and split replies be
 * checked tick by tick without real waiting.
 */
#include "tests/sim/sim_transport.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/serial_posix.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr auto kWait = std::chrono::seconds(5);
const Bytes kProbe = {0x18, 0x06, 0x06, 0x55, 0xAA, 0x23};
const Bytes kProbeAnswer = {0x05, 0x2A, 0x55, 0x00, 0x00};

// Answers the probe once all six bytes are in, however the line cut them up; with a split
// set, in two pieces.
class ProbeResponder : public SimResponder {
 public:
  // Bytes pile up in pending across calls until six are in, and only the first six are compared.
  // pending is cleared whether or not they matched, so anything past the sixth byte is dropped
  // with it. With splitAt set, the reply goes out through SendSplit and the empty return keeps it
  // from also going out at once.
  std::vector<uint8_t> BytesArrived(const std::vector<uint8_t>& bytes, SimOutput& line) override {
    ++calls;
    pending.insert(pending.end(), bytes.begin(), bytes.end());
    if (pending.size() < kProbe.size()) return {};
    bool isProbe = Bytes(pending.begin(), pending.begin() + 6) == kProbe;
    pending.clear();
    if (!isProbe) return {};
    if (splitAt > 0) {
      line.SendSplit(kProbeAnswer, splitAt, splitGapMs);
      return {};
    }
    return kProbeAnswer;
  }

  // Atomic because the simulator thread counts calls while the test thread reads the count.
  std::atomic<int> calls{0};
  Bytes pending;
  size_t splitAt = 0;
  uint32_t splitGapMs = 0;
};

// A single Read of up to 512 bytes; a zero or negative count from the port gives an empty vector.
Bytes ReadAll(PosixSerialPort& port) {
  Bytes bytes(512);
  long count = port.Read(bytes.data(), bytes.size());
  bytes.resize(count > 0 ? static_cast<size_t>(count) : 0);
  return bytes;
}

class SimTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The responder is set before the port opens, so the first bytes the program writes already
    // have someone to answer them.
    sim.SetResponder(&responder);
    ASSERT_TRUE(port.Open(sim.SlavePath())) << port.LastError().message;
    ASSERT_TRUE(port.SetLineSettings(DirectLineSettings()));
  }
  void TearDown() override { sim.SetResponder(nullptr); }

  // What the program sees once the simulator has caught up.
  Bytes ReadAfterIdle() {
    EXPECT_TRUE(sim.WaitIdle(kWait));
    return ReadAll(port);
  }

  // Order matters: the clock exists before ScopedClock installs it and before sim takes its
  // address. Members are destroyed in reverse, so the port closes and sim's thread is joined
  // before the responder and the clock go away.
  FakeClock clock{50000};
  ScopedClock scopedClock{&clock};
  ProbeResponder responder;
  SimTransport sim{&clock};
  PosixSerialPort port;
};

}  // namespace

// The first two bytes leave pending short of six, so nothing comes back. The last four complete
// it, and each write reaches the responder in at least one call.
TEST_F(SimTransportTest, TheResponderAnswersACompleteRequestEvenWhenItArrivesInPieces) {
  ASSERT_EQ(port.Write(kProbe.data(), 2), 2);
  EXPECT_EQ(ReadAfterIdle(), Bytes{});
  ASSERT_EQ(port.Write(kProbe.data() + 2, 4), 4);
  EXPECT_EQ(ReadAfterIdle(), kProbeAnswer);
  EXPECT_EQ(sim.ReceivedBytes(), kProbe);
  EXPECT_EQ(sim.SentBytes(), kProbeAnswer);
  EXPECT_GE(responder.calls.load(), 2);
}

// The first three bytes are read at tick 50000 and the rest at 50250. The answer is sent while the
// sixth byte is handled, so every sent byte carries 50250.
TEST_F(SimTransportTest, ReceivedAndSentBytesCarryTheTickOfTheInjectedClock) {
  ASSERT_EQ(port.Write(kProbe.data(), 3), 3);
  ASSERT_TRUE(sim.WaitIdle(kWait));
  clock.Advance(250);
  ASSERT_EQ(port.Write(kProbe.data() + 3, 3), 3);
  ASSERT_TRUE(sim.WaitIdle(kWait));
  std::vector<SimByte> received = sim.Received();
  ASSERT_EQ(received.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(received[i].value, kProbe[i]);
    EXPECT_EQ(received[i].tick, i < 3 ? 50000u : 50250u) << i;
  }
  for (const SimByte& b : sim.Sent()) EXPECT_EQ(b.tick, 50250u);
}

// With splitAt 2 and a 300 ms gap, two bytes go at 50000 and three are due at 50300. Advancing to
// 50299 shows nothing, and one more tick releases them.
TEST_F(SimTransportTest, ASplitReplySendsItsSecondPieceOnlyWhenTheGapHasPassed) {
  responder.splitAt = 2;
  responder.splitGapMs = 300;
  ASSERT_EQ(port.Write(kProbe.data(), kProbe.size()), 6);
  EXPECT_EQ(ReadAfterIdle(), (Bytes{0x05, 0x2A}));
  EXPECT_EQ(sim.PendingSends(), 1u);
  clock.Advance(299);
  EXPECT_EQ(ReadAfterIdle(), Bytes{});
  clock.Advance(1);
  EXPECT_EQ(ReadAfterIdle(), (Bytes{0x55, 0x00, 0x00}));
  EXPECT_EQ(sim.PendingSends(), 0u);
  std::vector<SimByte> sent = sim.Sent();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[1].tick, 50000u);
  EXPECT_EQ(sent[2].tick, 50300u);
}

// At tick 50 the 10 ms send is due but is held behind the 100 ms one; at 100 both go out in the
// order they were asked for.
TEST_F(SimTransportTest, DelayedSendsKeepTheOrderTheyWereAskedIn) {
  sim.SendAfter(100, {1});
  sim.SendAfter(10, {2});
  clock.Advance(50);
  EXPECT_EQ(ReadAfterIdle(), Bytes{});  // 2 is due but may not overtake 1
  clock.Advance(50);
  EXPECT_EQ(ReadAfterIdle(), (Bytes{1, 2}));
}

// Advancing 15000 ms shows that nothing delayed survives going silent. Once the line is back, the
// responder's pending buffer is still empty because it was never called, so a fresh probe is
// answered.
TEST_F(SimTransportTest, ASilentFarSideRecordsButNeverAnswers) {
  sim.SendAfter(100, {0x77});
  sim.SetSilent(true);
  EXPECT_EQ(sim.PendingSends(), 0u);  // going silent drops what was still to come
  ASSERT_EQ(port.Write(kProbe.data(), kProbe.size()), 6);
  ASSERT_TRUE(sim.WaitForReceived(6, kWait));
  clock.Advance(15000);
  EXPECT_EQ(ReadAfterIdle(), Bytes{});
  EXPECT_EQ(responder.calls.load(), 0);
  EXPECT_EQ(sim.ReceivedBytes(), kProbe);

  sim.SetSilent(false);
  sim.ClearReceived();
  ASSERT_EQ(port.Write(kProbe.data(), kProbe.size()), 6);
  EXPECT_EQ(ReadAfterIdle(), kProbeAnswer);
}

TEST_F(SimTransportTest, UnpromptedBytesReachTheProgram) {
  sim.Send({0x00, 0x00, 0x04, 0x14, 0x42, 0x48, 0x00, 0x0E});
  EXPECT_EQ(ReadAfterIdle(), (Bytes{0x00, 0x00, 0x04, 0x14, 0x42, 0x48, 0x00, 0x0E}));
  // Unprompted sends are recorded as sent, never as received.
  EXPECT_EQ(sim.ReceivedCount(), 0u);
}

TEST_F(SimTransportTest, AFakeSleepHookLetsTheSimulatorAnswerWithinTheSleep) {
  // A program that writes, sleeps on the fake clock and reads finds the answer waiting,
  // with no real time spent in its sleep.
  clock.SetSleepHook([this](uint32_t) { sim.WaitIdle(kWait); });
  // Each round purges what is left and expects exactly the five answer bytes waiting once the 250
  // ms fake sleep returns.
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(port.Purge(kPurgeAll));
    ASSERT_EQ(port.Write(kProbe.data(), kProbe.size()), 6);
    clock.Sleep(250);
    ASSERT_EQ(port.BytesWaiting(), 5) << round;
    EXPECT_EQ(ReadAll(port), kProbeAnswer);
  }
  clock.SetSleepHook(nullptr);
}

TEST_F(SimTransportTest, WaitForReceivedGivesUpAfterItsBound) {
  EXPECT_FALSE(sim.WaitForReceived(1, std::chrono::milliseconds(5)));
  ASSERT_EQ(port.Write(kProbe.data(), 1), 1);
  EXPECT_TRUE(sim.WaitForReceived(1, kWait));
  sim.ClearReceived();
  EXPECT_EQ(sim.ReceivedCount(), 0u);
  sim.ClearSent();
  EXPECT_EQ(sim.SentBytes(), Bytes{});
}

// There is no injected clock here and received bytes are never cleared, so the awaited count grows
// 3, 6, 9 as ports open and close in turn.
TEST(SimTransport, TheLineSurvivesTheProgramClosingItsPort) {
  SimTransport sim;
  for (int round = 0; round < 3; ++round) {
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(sim.SlavePath()));
    ASSERT_TRUE(port.SetLineSettings(BoxLineSettings()));
    const Bytes command = {0x08, 0x00, 0x08};
    ASSERT_EQ(port.Write(command.data(), command.size()), 3);
    ASSERT_TRUE(sim.WaitForReceived(3 * static_cast<size_t>(round + 1), kWait));
  }
  // Bytes sent while no program has the port open wait for the next one.
  sim.Send({0x42});
  PosixSerialPort port;
  ASSERT_TRUE(port.Open(sim.SlavePath()));
  ASSERT_TRUE(sim.WaitIdle(kWait));
  EXPECT_EQ(port.BytesWaiting(), 1);
}
