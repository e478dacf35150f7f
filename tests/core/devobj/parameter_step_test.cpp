// The parameter's step machine in pieces: phase cycling, the step ranges of the builders,
// waiting builders, offline commits, the reply status without an interface, the status
// parameters that replies drive, and the wait for the box's mode.

#include <cerrno>

#include <gtest/gtest.h>

#include "tests/core/devobj/test_dev_obj.h"
#include "tests/core/link/link_fixture.h"

namespace {

using namespace parm_result;

// A parameter whose phases answer what the test says and count their calls.
class PhaseParameter : public ScriptedParameter {
 public:
  // Built with no owner and no link, so every phase runs offline and only the scripted answers
  // decide what Step sees.
  PhaseParameter() : ScriptedParameter(nullptr, nullptr, 10, PARM_NUMERIC, PARM_VALID) {}
  DeviceResult DecodeFromUpload() override { return Count(0); }
  DeviceResult Recalc() override { return Count(1); }
  DeviceResult ReadTick() override { return Count(2); }
  DeviceResult WriteTick() override { return Count(3); }
  // Records the phase index (0 decode, 1 recalc, 2 read, 3 write) and returns that phase's
  // scripted answer, so a test can set what each phase returns.
  DeviceResult Count(int phase) {
    calls.push_back(phase);
    return answers[phase];
  }
  DeviceResult answers[4] = {0, 0, 0, 0};
  std::vector<int> calls;
};

TEST(ParameterStep, PhasesCycleAndANonzeroAnswerRepeatsThePhase) {
  PhaseParameter p;
  // With every answer 0, five steps run phases 0, 1, 2, 3 and then wrap back to 0.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p.Step(), 0);
  EXPECT_EQ(p.calls, (std::vector<int>{0, 1, 2, 3, 0}));
  p.calls.clear();
  p.answers[2] = 1;  // a read waiting for its reply
  // The fifth step above ran phase 0, so this run starts at phase 1; phase 2 then answers 1 on
  // every call and stays current.
  for (int i = 0; i < 4; ++i) p.Step();
  EXPECT_EQ(p.calls, (std::vector<int>{1, 2, 2, 2}));  // the write phase never comes
  p.answers[2] = 0;
  // Phase 2 now answers 0 and moves on, so the second step reaches phase 3.
  p.Step();
  p.Step();
  EXPECT_EQ(p.calls.back(), 3);
}

// Phase 7 is outside 0 to 3: Step resets it to 0 and runs no phase.
TEST(ParameterStep, AStrayPhaseIsResetWithoutRunningAnything) {
  PhaseParameter p;
  p.m_stepPhase = 7;
  EXPECT_EQ(p.Step(), 0);
  EXPECT_TRUE(p.calls.empty());
  EXPECT_EQ(p.m_stepPhase, 0);
}

// Three reads make the read step count 6, so steps 7 and 8 lie past it and step 0 is not a read
// step either.
TEST(ParameterStep, BuilderStepRanges) {
  ScriptedParameter p(nullptr, nullptr, 10, PARM_NUMERIC, PARM_VALID);
  p.SetReads({{1, 1}, {2, 1}, {3, 1}});
  for (uint16_t step : {0, 7, 8, 200}) {
    p.m_step = step;
    EXPECT_EQ(p.BuildReadStep(), kNoSuchStep) << step;
  }
  p.m_step = 5;
  EXPECT_EQ(p.BuildReadStep(), 0);  // request 3
  // On the write side, step 127 is out of range, while step 126 pairs with reply 63 and step 125
  // with request 63.
  p.m_step = 127;
  EXPECT_EQ(p.BuildWriteStep(), kNoSuchStep);
  p.m_step = 126;  // the root's parser of reply 63 is the reply-status check
  p.m_reply[0] = 0x04;
  EXPECT_EQ(p.BuildWriteStep(), kAccessDenied);
  p.m_step = 125;
  EXPECT_EQ(p.BuildWriteStep(), kNotSupported);  // no builder for request 63
  p.m_step = 1;
  EXPECT_EQ(p.BuildWriteStep(), 0);
  // At write step 0 the builder commits instead of building, which the commit counter shows.
  p.m_step = 0;
  EXPECT_EQ(p.BuildWriteStep(), 0);
  EXPECT_EQ(p.commits, 1);
}

// With no link, SetNumber leaves the step at 0. Setting phase 3 makes the next poll run the write
// tick, which at step 0 commits the pending 4.
TEST(ParameterStep, OfflineWriteCommitsInItsFirstWritePhase) {
  TestDevObj dev(nullptr, nullptr);
  ScriptedParameter* p = dev.Add(13);
  ASSERT_EQ(p->SetNumber(4, 0), kStarted);
  EXPECT_EQ(p->m_step, 0);
  p->m_stepPhase = 3;
  dev.Poll();
  EXPECT_EQ(p->commits, 1);
  EXPECT_EQ(p->GetWriteState(0), PARM_OP_DONE);
  EXPECT_EQ(p->m_number, 4);
}

// In the skip state a write tick moves the step past one request and its reply (3 to 5). In the
// idle state the step does not move.
TEST(ParameterStep, SkipStateAdvancesTheStepByTwo) {
  ScriptedParameter p(nullptr, nullptr, 10, PARM_NUMERIC, PARM_VALID);
  p.m_writeState = PARM_OP_SKIP;
  p.m_step = 3;
  EXPECT_EQ(p.WriteTick(), 0);
  EXPECT_EQ(p.m_step, 5);
  p.m_writeState = PARM_OP_IDLE;
  EXPECT_EQ(p.WriteTick(), 0);
  EXPECT_EQ(p.m_step, 5);
}

// ---- On a link (fake port) --------------------------------------------------------------

class StepLinkTest : public FakeLinkTest {
 protected:
  // One read request (address 0x20, one byte), so the parameter's read takes steps 1 and 2.
  void SetUp() override {
    MakeReadyLink();
    dev = std::make_unique<TestDevObj>(nullptr, link.get());
    p = dev->Add(10);
    p->SetReads({{0x20, 1}});
  }
  // The device goes first, because its parameters were given the raw link pointer.
  void TearDown() override {
    dev.reset();
    link.reset();
  }
  std::unique_ptr<TestDevObj> dev;
  ScriptedParameter* p = nullptr;
};

// Two kWait answers make the first two builds send nothing. The read stays running and ReadTick
// keeps returning 1 until the third build sends, which moves the step to 2.
TEST_F(StepLinkTest, AWaitingBuilderSendsNothingAndIsAskedAgain) {
  p->buildAnswers = {kWait, kWait};
  double target = 0;
  ASSERT_EQ(p->GetNumber(target, 2), kStarted);
  EXPECT_EQ(p->ReadTick(), 1);
  EXPECT_EQ(p->GetReadState(0), PARM_OP_RUNNING);
  // The link is not left held by a request that was never sent.
  EXPECT_EQ(link->GetState(), LINK_FREE);
  EXPECT_EQ(p->ReadTick(), 1);
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(p->ReadTick(), 1);  // third try builds and sends
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], (Bytes{0x0B, 0x05, 0x20, 0x01, 0x31}));
  EXPECT_EQ(p->m_step, 2);
  EXPECT_EQ(p->linkStateAtBuild.size(), 3u);
}

// A parameter at its first step does not call its builder while the link is held. It answers 1 and
// tries again on the next tick.
TEST_F(StepLinkTest, AParameterAtItsFirstStepWaitsWhileAnotherHoldsTheLink) {
  link->SetBusy(1);
  double target = 0;
  ASSERT_EQ(p->GetNumber(target, 2), kStarted);
  EXPECT_EQ(p->ReadTick(), 1);
  EXPECT_TRUE(p->linkStateAtBuild.empty());  // the builder did not even run
  EXPECT_TRUE(writes.empty());
  link->SetBusy(0);
  EXPECT_EQ(p->ReadTick(), 1);
  EXPECT_EQ(writes.size(), 1u);
}

// A builder's error code, other than kWait, becomes the read state directly, ReadTick answers 0,
// and the link is freed.
TEST_F(StepLinkTest, AFailingBuilderEndsTheReadAndReleasesTheLink) {
  p->buildAnswers = {kMissingParameter};
  double target = 0;
  ASSERT_EQ(p->GetNumber(target, 2), kStarted);
  EXPECT_EQ(p->ReadTick(), 0);
  EXPECT_EQ(p->GetReadState(0), kMissingParameter);
  EXPECT_EQ(link->GetState(), LINK_FREE);
  EXPECT_TRUE(writes.empty());
}

// With the port's write failing, the send's error code becomes the write state and the link is not
// left held.
TEST_F(StepLinkTest, ALinkFailureOnSendBecomesTheWriteState) {
  port->FailOn(FakePortOp::Write, EIO);
  ASSERT_EQ(p->SetNumber(3, 0), kStarted);
  EXPECT_EQ(p->WriteTick(), 0);
  EXPECT_EQ(p->GetWriteState(0), 106);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

// Aborting in the middle of a read resets the step, marks the read state kNoSuchStep, and frees a
// link that was held.
TEST_F(StepLinkTest, AbortReadReleasesTheLink) {
  link->SetBusy(1);
  p->m_step = 3;
  EXPECT_EQ(p->AbortRead(), 0);
  EXPECT_EQ(p->m_step, 0);
  EXPECT_EQ(p->GetReadState(0), kNoSuchStep);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

// Each call rewrites all of the Gross Status flags: the flag preset at index 5 is gone. Here 0x81
// sets only flag 0 and PV range choice 1, and 0x46 sets only flag 1 and choice 0.
TEST_F(StepLinkTest, DeviceStatusBitsOnTheDirectInterface) {
  ScriptedParameter* gross = dev->AddGrossStatus();
  ScriptedParameter* range = dev->Add(parm_id::kPvRange, PARM_CHOICE);
  gross->m_flags[5] = 1;  // replaced whatever it held
  p->SetDeviceStatusBits(0x81);
  ParmFlags expected{};
  expected[0] = 1;
  EXPECT_EQ(gross->m_flags, expected);
  EXPECT_EQ(range->m_choice, 1);
  p->SetDeviceStatusBits(0x46);
  expected = {};
  expected[1] = 1;
  EXPECT_EQ(gross->m_flags, expected);
  EXPECT_EQ(range->m_choice, 0);
}

// Without a link, 0x06 sets flags 1 and 2. On the direct interface above, 0x46 set flag 1 alone.
TEST(ParameterStatusBits, WithoutTheDirectInterfaceTheLowBitsCount) {
  TestDevObj dev(nullptr, nullptr);
  ScriptedParameter* gross = dev.AddGrossStatus();
  ScriptedParameter* range = dev.Add(parm_id::kPvRange, PARM_CHOICE);
  ScriptedParameter* p = dev.Add(10);
  p->SetDeviceStatusBits(0x81);
  ParmFlags expected{};
  expected[0] = 1;
  EXPECT_EQ(gross->m_flags, expected);
  EXPECT_EQ(range->m_choice, 1);
  p->SetDeviceStatusBits(0x06);
  expected = {};
  expected[1] = expected[2] = 1;
  EXPECT_EQ(gross->m_flags, expected);
  EXPECT_EQ(range->m_choice, 0);
}

// None of these calls fails when the Gross Status, PV range or mode parameter is absent, and the
// reply check still gives its result.
TEST(ParameterStatusBits, MissingStatusParametersAreSkipped) {
  TestDevObj dev(nullptr, nullptr);
  ScriptedParameter* p = dev.Add(10);
  p->SetDeviceStatusBits(0xFF);
  p->UpdateStatusIndicators(250, 2e38, 1);
  p->UpdateStatusIndicator1(0xE0);
  p->m_reply[0] = 0x02;
  EXPECT_EQ(p->CheckReplyStatus(), kNoResponse);
}

// UpdateStatusIndicators only sets flags. Flag 2, preset here, survives, and flag 0 set by 0x1E0
// is kept after 0x100. The alert for indicator 2 follows the low byte of the first argument: 224
// raises it and 0 clears it.
TEST_F(StepLinkTest, StatusIndicatorsOnlyAddFlagsAndDriveThePvAlert) {
  ScriptedParameter* gross = dev->AddGrossStatus();
  gross->m_flags[2] = 1;
  p->UpdateStatusIndicators(0, 1.1e38, 2);
  EXPECT_EQ(gross->m_flags[1], 1);
  EXPECT_EQ(gross->m_flags[0], 0);
  EXPECT_EQ(gross->m_flags[2], 1);
  EXPECT_FALSE(link->IsPvAlert(2));
  p->UpdateStatusIndicators(0x1E0, 5, 2);  // low byte 224: alert
  EXPECT_EQ(gross->m_flags[0], 1);
  EXPECT_TRUE(link->IsPvAlert(2));
  p->UpdateStatusIndicators(0x100, 5, 2);  // low byte 0
  EXPECT_FALSE(link->IsPvAlert(2));
  EXPECT_EQ(gross->m_flags[0], 1);  // never taken away here

  // For indicator 1, 0xE0 raises the alert, while 0xC0 and 0x60 leave it clear.
  p->UpdateStatusIndicator1(0xC0);
  EXPECT_FALSE(link->IsPvAlert(1));
  p->UpdateStatusIndicator1(0xE0);
  EXPECT_TRUE(link->IsPvAlert(1));
  p->UpdateStatusIndicator1(0x60);
  EXPECT_FALSE(link->IsPvAlert(1));
}

// Reply bytes 0 and 2 as CheckReplyStatus reads them, and the result it must return.
struct NoInterfaceCase {
  uint8_t byte0;
  uint8_t byte2;
  DeviceResult result;
};

class NoInterfaceStatusTest : public ::testing::TestWithParam<NoInterfaceCase> {};

TEST_P(NoInterfaceStatusTest, ReplyStatusWithoutAConnectedInterface) {
  const NoInterfaceCase c = GetParam();
  TestDevObj dev(nullptr, nullptr);
  ScriptedParameter* gross = dev.AddGrossStatus();
  ScriptedParameter* p = dev.Add(10);
  p->m_reply[0] = c.byte0;
  p->m_reply[2] = c.byte2;
  EXPECT_EQ(p->CheckReplyStatus(), c.result);
  // Gross Status flag 3 is set exactly when the check answers kNoResponse.
  EXPECT_EQ(gross->m_flags[3], c.result == kNoResponse ? 1 : 0);
}

// Byte 0 fails with 0x02 to 0x08, and byte 2 by its 0x70 bits (0x10, 0x30 and 0x70 all give 106).
// The 0xF1/0x8F case, which shares none of those bits, passes.
INSTANTIATE_TEST_SUITE_P(
    Table, NoInterfaceStatusTest,
    ::testing::Values(NoInterfaceCase{0x00, 0x00, 0}, NoInterfaceCase{0xF1, 0x8F, 0},
                      NoInterfaceCase{0x02, 0x00, 105}, NoInterfaceCase{0x04, 0x00, 232},
                      NoInterfaceCase{0x06, 0x00, 233}, NoInterfaceCase{0x08, 0x00, 233},
                      NoInterfaceCase{0x00, 0x20, 107}, NoInterfaceCase{0x00, 0x40, 108},
                      NoInterfaceCase{0x00, 0x50, 109}, NoInterfaceCase{0x00, 0x60, 110},
                      NoInterfaceCase{0x00, 0x10, 106}, NoInterfaceCase{0x00, 0x30, 106},
                      NoInterfaceCase{0x00, 0x70, 106}));

// The mode parameter exists with choice 0, so WaitReady waits. The first call notes the tick
// (5000) and returns 1, 999 ms later it still waits, and at 1000 ms it finishes the write and
// clears m_waitTick.
TEST(ParameterWaitReady, EndsTheWriteOneSecondAfterItStartsWaiting) {
  FakeClock clock(5000);
  ScopedClock scoped(&clock);
  TestDevObj dev(nullptr, nullptr);
  ScriptedParameter* mode = dev.Add(parm_id::kCommunicationMode, PARM_CHOICE);
  mode->m_choice = 0;
  ScriptedParameter* p = dev.Add(10);
  p->m_writeState = PARM_OP_RUNNING;
  EXPECT_EQ(p->WaitReady(), 1);
  clock.Advance(999);
  EXPECT_EQ(p->WaitReady(), 1);
  clock.Advance(1);
  EXPECT_EQ(p->WaitReady(), 0);
  EXPECT_EQ(p->GetWriteState(0), PARM_OP_DONE);
  EXPECT_EQ(p->m_waitTick, 0u);
}

// With no mode parameter there is nothing to wait for, so the running write is done on the first
// call.
TEST(ParameterWaitReady, WithoutTheModeParameterItEndsAtOnce) {
  TestDevObj dev(nullptr, nullptr);
  ScriptedParameter* p = dev.Add(10);
  p->m_writeState = PARM_OP_RUNNING;
  EXPECT_EQ(p->WaitReady(), 0);
  EXPECT_EQ(p->GetWriteState(0), PARM_OP_DONE);
}

}  // namespace
