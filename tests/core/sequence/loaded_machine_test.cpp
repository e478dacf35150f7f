// The link on a machine busy with other work: the main window's ticks come late, by 300 ms
// to 2 s, and several then come at once; the simulator, starved as well, answers late. The
// link must find the box once, never probe for the direct interface again while the box
// answers, and read the whole database.

#include <algorithm>
#include <random>

#include "tests/core/sequence/sequence_fixture.h"

namespace {

const Bytes kProbe = {0x18, 0x06, 0x06, 0x55, 0xAA, 0x23};

// How often the direct-interface probe appears among the bytes the simulator received.
int ProbesIn(const std::vector<uint8_t>& bytes) {
  int count = 0;
  for (auto it = bytes.begin();
       (it = std::search(it, bytes.end(), kProbe.begin(), kProbe.end())) != bytes.end(); ++it) {
    ++count;
  }
  return count;
}

}  // namespace

class LoadedMachine : public SequenceTest {
 protected:
  // The gaps between ticks on a loaded machine: 165 ms, but now and then one 300 to 2000 ms
  // late, followed by a bunch of ticks that come at once.
  std::vector<uint32_t> LateTicks(int count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> gaps;
    while (static_cast<int>(gaps.size()) < count) {
      if (random() % 4 == 0) {
        gaps.push_back(165 + 300 + random() % 1700);
        const int bunch = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < bunch; ++i) gaps.push_back(random() % 10);
      } else {
        gaps.push_back(165);
      }
    }
    return gaps;
  }

  // A fresh magnetic-flow meter for a round, nothing left of the last round's faults and
  // record.
  void NewRound(uint32_t seed) {
    UseDevice(4, 800 + seed);
    box.ClearFaults();
    sim.ClearReceived();
  }

  // Runs the upload with the ticks; the final state.
  short RunLate(const std::vector<uint32_t>& gaps) {
    link->StartSequence(0);
    for (uint32_t gap : gaps) {
      Tick(gap);
      const short state = link->GetSequenceState(false);
      if (state != SEQUENCE_RUNNING) return state;
    }
    return SEQUENCE_RUNNING;
  }
};

// The box was found at the start; during the upload the ticks come late and bunched, and
// the simulator answers a few of the sequence's box commands too late for their collection
// rounds. The upload completes, and the link never probes for the direct interface again.
TEST_F(LoadedMachine, UploadWithLateTicksAndLateBoxAnswersCompletesWithoutProbing) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    NewRound(seed);
    MakeBoxDevice(InterfaceBox::Mode::Analog);
    const auto gaps = LateTicks(6000, seed);
    for (size_t i = 0; i < 10; ++i) Tick(gaps[i]);
    ASSERT_EQ(link->AttachDevice(false), 0);
    box.LateAnswers(300, 1 + static_cast<int>(seed % 3));
    EXPECT_EQ(RunLate(std::vector<uint32_t>(gaps.begin() + 10, gaps.end())), SEQUENCE_DONE);
    EXPECT_EQ(link->GetDeviceKind(), 4);
    EXPECT_TRUE(link->IsDatabaseLoaded());
    EXPECT_EQ(ProbesIn(sim.ReceivedBytes()), 0);
    link.reset();
  }
}

// The simulator is starved while the link starts: the box's first answers come too late for
// the initialisation, so the link finds no interface and tries again every 10 s, each time
// probing for the direct interface first. Once the box has answered, no probe follows
// through the whole upload, which completes.
TEST_F(LoadedMachine, StarvedBoxAtStartIsFoundAgainAndNotProbedDuringTheUpload) {
  for (uint32_t seed : {5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    NewRound(seed);
    box.SetMode(InterfaceBox::Mode::Analog);
    device->Attach(box, &clock);
    box.LateAnswers(300, 1 + static_cast<int>(seed % 3));
    MakeLink();
    EXPECT_FALSE(link->IsModemConnected());
    const auto gaps = LateTicks(6000, seed);
    size_t used = 0;
    for (; used < 400 && !link->IsModemConnected(); ++used) Tick(gaps[used]);
    ASSERT_TRUE(link->IsModemConnected());
    // One probe on the start and one on each reconnect, each one before the box's
    // initialisation.
    const int probesBefore = ProbesIn(sim.ReceivedBytes());
    EXPECT_EQ(probesBefore, 2 + static_cast<int>(seed % 3));
    ASSERT_EQ(link->AttachDevice(false), 0);
    box.LateAnswers(300, 2);
    EXPECT_EQ(RunLate(std::vector<uint32_t>(gaps.begin() + static_cast<long>(used), gaps.end())), SEQUENCE_DONE);
    EXPECT_EQ(ProbesIn(sim.ReceivedBytes()), probesBefore);
    link.reset();
  }
}

// Three box commands in a row answer late: the resynchronisation, its second asking, and
// the box status after it. The second asking's late answer comes within the rounds of the
// status command, which still waits for its own answer; it echoes another command, so the
// status is asked again instead of the upload failing.
TEST_F(LoadedMachine, LateAnswerToACommandAskedAgainDoesNotFailTheNextCommand) {
  for (uint32_t delay : {275u, 280u, 285u}) {
    SCOPED_TRACE(delay);
    NewRound(1);
    MakeBoxDevice(InterfaceBox::Mode::Analog);
    for (int i = 0; i < 10; ++i) Tick();
    ASSERT_EQ(link->AttachDevice(false), 0);
    box.LateAnswers(delay, 3);
    EXPECT_EQ(RunLate(std::vector<uint32_t>(3000, 165)), SEQUENCE_DONE);
    EXPECT_TRUE(link->IsDatabaseLoaded());
    link.reset();
  }
}

// --- The bound on a box command's asks ---------------------------------------------------

struct LateCase {
  int late;     // answers that come too late for their command
  short state;  // how the upload ends
};

class LateBoxCommand : public SequenceTest, public ::testing::WithParamInterface<LateCase> {};

// The first box command of the upload (the resynchronisation, command 10) is answered too
// late again and again: it is asked again three times, and a fourth late answer ends the
// upload.
TEST_P(LateBoxCommand, IsAskedAgainThreeTimesAtMost) {
  const LateCase c = GetParam();
  UseDevice(4, 21);
  MakeBoxDevice(InterfaceBox::Mode::Analog);
  ASSERT_EQ(link->AttachDevice(false), 0);
  // No box check of its own comes between: the late answers are the sequence's.
  link->boxChecksEnabled = false;
  box.ClearRecord();
  // Each late answer comes after its command's collection rounds are over and before the
  // next tick asks again, which drops it.
  box.LateAnswers(200, c.late);
  EXPECT_EQ(RunToEnd(), c.state);
  const std::vector<uint8_t> commands = box.Commands();
  const auto firstOther = std::find_if(commands.begin(), commands.end(), [](uint8_t command) { return command != 10; });
  EXPECT_EQ(firstOther - commands.begin(), std::min(c.late, 3) + 1);
  EXPECT_EQ(firstOther == commands.end(), c.state == SEQUENCE_FAILED);
}

INSTANTIATE_TEST_SUITE_P(Counts, LateBoxCommand,
                         ::testing::Values(LateCase{1, SEQUENCE_DONE}, LateCase{3, SEQUENCE_DONE},
                                           LateCase{4, SEQUENCE_FAILED}));

// In a digital mode the resynchronisation that follows the database stream comes just before
// the first item. Its late answer is asked again without touching the item's own retries:
// the item answered "busy" three times is still read.
TEST_F(SequenceTest, LateResyncAnswerLeavesTheFirstItemItsThreeRetries) {
  UseDevice(4, 22);
  const device_kinds::Item* first = device_kinds::FindItem(4, device_kinds::FirstStepTessel(4, 0));
  ASSERT_NE(first, nullptr);
  const Bytes firstRequest(first->request, first->request + first->requestLength);
  device->BusyTimes(firstRequest, 3);
  MakeBoxDevice(InterfaceBox::Mode::Tessel6);
  ASSERT_EQ(link->AttachDevice(false), 0);
  link->StartSequence(0);
  // The database stream is asked for (the only transmitter request before the items); the
  // next box command is the resynchronisation, and its answer comes late.
  for (int i = 0; i < 400 && box.TransmitterRequests().empty(); ++i) Tick();
  ASSERT_EQ(box.TransmitterRequests().size(), 1u);
  box.ClearRecord();
  box.LateAnswers(200, 1);
  short state = SEQUENCE_RUNNING;
  for (int i = 0; i < 4000 && state == SEQUENCE_RUNNING; ++i) {
    Tick();
    state = link->GetSequenceState(false);
  }
  EXPECT_EQ(state, SEQUENCE_DONE);
  // The resynchronisation went out twice, then the first item four times.
  const std::vector<uint8_t> commands = box.Commands();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[0], 10);
  EXPECT_EQ(commands[1], 10);
  int asked = 0;
  for (const Bytes& request : box.TransmitterRequests()) asked += request == firstRequest;
  EXPECT_EQ(asked, 4);
}
