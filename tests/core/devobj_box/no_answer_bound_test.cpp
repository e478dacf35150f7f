// The device object's no-answer bound: an operation that gets no reply, sends no request
// and makes no step for longer than the longest quiet time a device asks for (15000 ms, the
// wait after a download) ends with 105, and the link is left usable; the quiet times the
// device asks for between requests do not count. The interface box in analog mode, time the
// fake clock; a tick is one poll of the device object and one service of the link.

#include <gtest/gtest.h>

#include "tests/core/devobj_box/box_dev_obj.h"

namespace {

using namespace parm_result;

class NoAnswerBoundTest : public BoxDevObjTest {
 protected:
  void SetUp() override {
    BoxDevObjTest::SetUp();
    MakeDevice();
    held = dev->Add(20);
    // Its write waits in its builder for ever: nothing goes out.
    held->buildAnswers.assign(100000, kWait);
    reader = dev->AddBox(21);
    box.SetTransmitterReply({0x80}, TransmitterReply(0x00, {0x01, 0x02}));
  }

  // Ticks until a notice came (at most a minute); the milliseconds from `since` to the
  // tick that brought it.
  uint32_t MsUntilNotice(uint32_t since) {
    for (int i = 0; i < 60000 / 165 && sink.notices.empty(); ++i) PollTick();
    return clock.Tick() - since;
  }

  ScriptedParameter* held = nullptr;
  BoxParameter* reader = nullptr;
};

// What keeps the operation from sending its request.
enum class Stuck {
  kBuilderWaits,  // its own request never gets built
  kLinkHeld,      // the link is held by a request holder that went away
};

struct StuckCase {
  const char* name;
  Stuck stuck;
};

void PrintTo(const StuckCase& c, std::ostream* out) { *out << c.name; }

class NoAnswerStuckTest : public NoAnswerBoundTest, public ::testing::WithParamInterface<StuckCase> {};

// The write sends nothing: it still runs after 15000 ms, ends at the first poll after that
// with 105 (reported as a write), and the link is free for the next operation, whose read
// goes out and is answered.
TEST_P(NoAnswerStuckTest, AnOperationThatSendsNothingEndsAfterTheBound) {
  if (GetParam().stuck == Stuck::kLinkHeld) {
    held->buildAnswers.clear();
    link->SetBusy(1);
  }
  ClearAll();
  const uint32_t started = clock.Tick();
  ASSERT_EQ(dev->Write(20, 7), 0);
  const uint32_t ended = MsUntilNotice(started);
  EXPECT_GT(ended, CDevObj::kNoAnswerMs);
  EXPECT_LE(ended, CDevObj::kNoAnswerMs + 3 * 165);
  ASSERT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(sink.notices[0].id, 20);
  EXPECT_EQ(sink.notices[0].status & (op_status::kResultMask | op_status::kWrite), op_status::kWrite | kNoResponse);
  EXPECT_TRUE(TransmitterFrames().empty());
  EXPECT_EQ(link->GetState(), LINK_FREE);

  sink.notices.clear();
  ASSERT_EQ(dev->Read(21), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 0);
  EXPECT_EQ(TransmitterFrames().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Stuck, NoAnswerStuckTest,
                         ::testing::Values(StuckCase{"BuilderWaits", Stuck::kBuilderWaits},
                                           StuckCase{"LinkHeldByNobody", Stuck::kLinkHeld}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 15000 ms after a download's last reply (the poll gate holds meanwhile) do not count:
// an operation that runs through them still runs 15000 ms after the gate opened, and ends
// only after that.
TEST_F(NoAnswerBoundTest, TheQuietTimeAfterADownloadDoesNotCount) {
  ASSERT_EQ(dev->Write(20, 7), 0);
  for (int i = 0; i < 6; ++i) PollTick();
  // A reply, and the wait after a download that the device asks for from it.
  ASSERT_EQ(dev->Read(21), 0);
  ASSERT_TRUE(TickUntilNotice());
  sink.notices.clear();
  const uint32_t replied = link->lastReceiveTick;
  link->longPostDownloadWait = true;
  while (link->longPostDownloadWait) PollTick();
  const uint32_t opened = clock.Tick();
  EXPECT_GE(opened - replied, 15000u);
  EXPECT_TRUE(sink.notices.empty());
  const uint32_t ended = MsUntilNotice(opened);
  EXPECT_GT(ended, CDevObj::kNoAnswerMs);
  EXPECT_LE(ended, CDevObj::kNoAnswerMs + 3 * 165);
  ASSERT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(sink.notices[0].id, 20);
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, kNoResponse);
}

}  // namespace
