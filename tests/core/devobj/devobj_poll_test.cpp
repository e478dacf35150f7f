// The device object's poll without a transmitter: the quiet-time gate on a link with no
// interface, flushing of finished operations (order, hold-back, status words), the
// id-based start of operations, activity and progress, and the synchronous wait's failures.

#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "tests/core/devobj/test_dev_obj.h"
#include "tests/core/link/link_fixture.h"

namespace {

using namespace parm_result;

// ---- Quiet-time gate -------------------------------------------------------------------

struct LimitCase {
  short mode;
  bool quiet, extra2000, extra10000;
  uint32_t limit;
};

class QuietLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(QuietLimitTest, LimitFollowsBoxModeAndFlags) {
  const LimitCase c = GetParam();
  EXPECT_EQ(CDevObj::QuietLimit(c.mode, c.quiet, c.extra2000, c.extra10000), c.limit);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, QuietLimitTest,
    ::testing::Values(LimitCase{MODEM_MODE_ANALOG, false, false, false, 2200},
                      LimitCase{MODEM_MODE_ANALOG, true, false, false, 5200},
                      LimitCase{MODEM_MODE_ANALOG, false, true, true, 2200 + 2000 + 10000},
                      LimitCase{MODEM_MODE_ANALOG, true, true, true, 5200 + 2000 + 10000},
                      LimitCase{MODEM_MODE_TESSEL4, false, true, true, 0},
                      LimitCase{MODEM_MODE_TESSEL6, true, false, false, 3000},
                      LimitCase{MODEM_MODE_TESSEL4, true, true, false, 5000},
                      LimitCase{MODEM_MODE_NONE, true, true, true, 15000},
                      LimitCase{MODEM_MODE_NONE, true, false, true, 13000}));

class PollGateTest : public FakeLinkTest {
 protected:
  // A link on which no interface answers: not the direct interface, box mode "none".
  void MakeSilentLink() {
    probeAnswer.clear();
    MakeLink();
    ASSERT_FALSE(link->IsDirectConnected());
    dev = std::make_unique<TestDevObj>(&sink, link.get());
    link->boxChecksEnabled = false;
    link->downloadActive = false;
    link->lastReceiveTick = clock.Tick();
  }
  // Answers of the poll at elapsed - 1 and elapsed ms after the last received bytes.
  std::pair<DeviceResult, DeviceResult> PollAround(uint32_t elapsed) {
    clock.Advance(elapsed - 1);
    const DeviceResult before = dev->Poll();
    clock.Advance(1);
    return {before, dev->Poll()};
  }

  RecordingSink sink;
  std::unique_ptr<TestDevObj> dev;
};

TEST_F(PollGateTest, QuietAskedHoldsTheTrafficForItsLimitThenClearsTheFlags) {
  MakeSilentLink();
  link->boxChecksEnabled = true;
  link->quietAsked = true;
  link->extra2000 = true;
  link->extra10000 = true;
  ScriptedParameter* p = dev->Add(10);
  ASSERT_EQ(dev->Write(10, 1, 1), 0);  // finished at once, reported by the next poll
  EXPECT_EQ(PollAround(15000), std::make_pair(kWait, DeviceResult{0}));
  EXPECT_FALSE(link->quietAsked);
  EXPECT_FALSE(link->extra2000);
  EXPECT_FALSE(link->extra10000);
  // Nothing was flushed while the gate held; the one poll that passed reported the write.
  EXPECT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(p->commits, 1);
  EXPECT_EQ(dev->Poll(), 0);
}

TEST_F(PollGateTest, DownloadActiveAloneAlsoOpensTheGate) {
  MakeSilentLink();
  link->downloadActive = true;
  link->quietAsked = true;
  EXPECT_EQ(PollAround(3000), std::make_pair(kWait, DeviceResult{0}));
}

TEST_F(PollGateTest, NoGateWithoutQuietAskedOrWithoutChecksAndDownload) {
  MakeSilentLink();
  link->boxChecksEnabled = true;
  link->extra10000 = true;
  EXPECT_EQ(dev->Poll(), 0);  // box mode "none" and no quiet asked
  link->boxChecksEnabled = false;
  link->quietAsked = true;
  EXPECT_EQ(dev->Poll(), 0);
  EXPECT_TRUE(link->quietAsked);  // only a gate that held clears it
}

TEST_F(PollGateTest, PostDownloadWaitsHoldFifteenAndFiveSeconds) {
  MakeSilentLink();
  link->longPostDownloadWait = true;
  link->shortPostDownloadWait = true;
  link->quietAsked = true;
  link->boxChecksEnabled = true;
  EXPECT_EQ(PollAround(15000), std::make_pair(kWait, DeviceResult{0}));
  EXPECT_FALSE(link->longPostDownloadWait);
  EXPECT_TRUE(link->shortPostDownloadWait);
  EXPECT_TRUE(link->quietAsked);  // the pacing gate is skipped on that poll

  link->lastReceiveTick = clock.Tick();
  EXPECT_EQ(PollAround(5000), std::make_pair(kWait, DeviceResult{0}));
  EXPECT_FALSE(link->shortPostDownloadWait);
}

TEST_F(PollGateTest, DirectInterfaceNeverGates) {
  MakeReadyLink();
  ASSERT_TRUE(link->IsDirectConnected());
  TestDevObj direct(&sink, link.get());
  link->longPostDownloadWait = true;
  link->shortPostDownloadWait = true;
  link->boxChecksEnabled = true;
  link->downloadActive = true;
  link->quietAsked = true;
  link->extra10000 = true;
  link->lastReceiveTick = clock.Tick();
  EXPECT_EQ(direct.Poll(), 0);
  EXPECT_TRUE(link->longPostDownloadWait);
}

TEST_F(PollGateTest, OfflineDeviceObjectIsPacedByTheApplicationLink) {
  MakeSilentLink();
  TestDevObj offline(&sink, nullptr);
  EXPECT_EQ(offline.Poll(), 0);  // no link of its own and none set: no gate
  link->longPostDownloadWait = true;
  CDevObj::SetApplicationLink(link.get());
  EXPECT_EQ(offline.Poll(), kWait);
  CDevObj::SetApplicationLink(nullptr);
}

// A document about to be saved completes its offline writes whatever the application
// link's quiet time says; a device object with a link leaves its operations to the polls.
TEST_F(PollGateTest, OfflineOperationsCompletePastTheGate) {
  MakeSilentLink();
  link->longPostDownloadWait = true;
  CDevObj::SetApplicationLink(link.get());
  TestDevObj offline(&sink, nullptr);
  ScriptedParameter* written = offline.Add(10);
  offline.Add(11);
  // The write waits for its parameter's write phase, the read for the next flush.
  ASSERT_EQ(offline.Write(10, 7, 0, 3), 0);
  ASSERT_EQ(offline.Read(11, 0, 3), 0);
  EXPECT_EQ(offline.Poll(), kWait);
  EXPECT_TRUE(sink.notices.empty());

  EXPECT_TRUE(offline.CompleteOfflineOperations());
  EXPECT_EQ(written->commits, 1);
  EXPECT_EQ(written->m_number, 7);
  EXPECT_EQ(sink.notices, (std::vector<Notice>{{11, op_status::kChanged, 3},
                                               {10, op_status::kWrite | op_status::kChanged, 3}}));

  // Online the gate still holds: not even a read that finished at once is reported.
  sink.notices.clear();
  dev->Add(12);
  ASSERT_EQ(dev->Read(12, 0, 3), 0);
  EXPECT_FALSE(dev->CompleteOfflineOperations());
  EXPECT_TRUE(sink.notices.empty());
  CDevObj::SetApplicationLink(nullptr);
}

// ---- Flushing --------------------------------------------------------------------------

class FlushTest : public FakeLinkTest {
 protected:
  void SetUp() override {
    MakeReadyLink();
    dev = std::make_unique<TestDevObj>(&sink, link.get());
    gross = dev->AddGrossStatus();
    a = dev->Add(10);
    b = dev->Add(11);
    // Running operations wait in their builders: nothing goes out on the fake port.
    for (ScriptedParameter* p : {a, b}) p->buildAnswers.assign(20000, kWait);
  }
  void TearDown() override {
    dev.reset();
    link.reset();
  }
  // Starts an operation that the test finishes by setting the parameter's state.
  DeviceResult Queue(int16_t kind, ScriptedParameter* p, uint16_t tag, uint16_t mode = 2) {
    return dev->StartOperation(kind, p->GetId(), mode, tag, [p, kind](CParameter&, uint16_t) {
      (kind == CDevObjOperation::kWrite ? p->m_writeState : p->m_readState) = PARM_OP_RUNNING;
      p->m_step = 1;
      return kStarted;
    });
  }

  RecordingSink sink;
  std::unique_ptr<TestDevObj> dev;
  ScriptedParameter* gross = nullptr;
  ScriptedParameter* a = nullptr;
  ScriptedParameter* b = nullptr;
};

TEST_F(FlushTest, WritesAreReportedBeforeReadsOfTheSamePoll) {
  ASSERT_EQ(Queue(CDevObjOperation::kRead, a, 1), 0);
  ASSERT_EQ(Queue(CDevObjOperation::kWrite, b, 2), 0);
  a->m_readState = PARM_OP_DONE;
  b->m_writeState = PARM_OP_DONE;
  a->m_changed = b->m_changed = false;
  ASSERT_EQ(dev->Poll(), 0);
  EXPECT_EQ(sink.notices, (std::vector<Notice>{{11, op_status::kWrite, 2}, {10, 0, 1}}));
  // Finished states were consumed back to idle.
  EXPECT_EQ(a->GetReadState(0), PARM_OP_IDLE);
  EXPECT_EQ(b->GetWriteState(0), PARM_OP_IDLE);
  EXPECT_TRUE(dev->OperationFinished());
  EXPECT_EQ(dev->LastStatus(), 0);
}

TEST_F(FlushTest, ARunningNewerReadHoldsBackAnOlderFinishedOne) {
  ASSERT_EQ(Queue(CDevObjOperation::kRead, a, 1), 0);  // older
  ASSERT_EQ(Queue(CDevObjOperation::kRead, b, 2), 0);  // newer, still running
  a->m_readState = PARM_OP_DONE;
  ASSERT_EQ(dev->Poll(), 0);
  EXPECT_TRUE(sink.notices.empty());
  b->m_readState = 106;
  b->buildAnswers.clear();
  ASSERT_EQ(dev->Poll(), 0);
  ASSERT_EQ(sink.notices.size(), 2u);
  EXPECT_EQ(sink.notices[0].id, 11);
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 106);
  EXPECT_EQ(sink.notices[1].id, 10);
}

TEST_F(FlushTest, FinishedAtOnceIsReportedWithStatusZeroOnTheNextPoll) {
  ASSERT_EQ(dev->Write(10, 5, 1, 4), 0);  // mode 1: set and commit at once
  EXPECT_TRUE(sink.notices.empty());
  ASSERT_EQ(dev->PendingOperations().size(), 1u);
  EXPECT_EQ(dev->PendingOperations().front()->result, 0);
  dev->Poll();
  EXPECT_EQ(sink.notices, (std::vector<Notice>{{10, op_status::kWrite | op_status::kChanged, 4}}));
  EXPECT_TRUE(dev->IsModified());  // online, result 0
}

TEST_F(FlushTest, GrossStatusFlagsFillTheHighByte) {
  struct Case {
    std::vector<int> flags;
    uint16_t bits;
  };
  const Case cases[] = {{{0}, op_status::kNonCritical},
                        {{1}, op_status::kCritical},
                        {{2}, op_status::kInvalidDatabase},
                        {{3}, op_status::kCritical},
                        {{0, 1, 2, 3}, 0x0700}};
  for (const Case& c : cases) {
    gross->m_flags.fill(0);
    for (int f : c.flags) gross->m_flags[f] = 1;
    sink.notices.clear();
    a->m_changed = false;
    ASSERT_EQ(Queue(CDevObjOperation::kRead, a, 0), 0);
    a->m_readState = PARM_OP_DONE;
    dev->Poll();
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0].status, c.bits) << c.flags.size();
  }
  // A Gross Status whose value is not valid adds nothing.
  gross->m_flags.fill(1);
  gross->m_status = PARM_UNKNOWN;
  sink.notices.clear();
  ASSERT_EQ(Queue(CDevObjOperation::kRead, a, 0), 0);
  a->m_readState = PARM_OP_DONE;
  dev->Poll();
  EXPECT_EQ(sink.notices.at(0).status, 0);
}

TEST_F(FlushTest, StatusBitsOfTheParameter) {
  struct Case {
    uint16_t status;
    uint16_t bits;
  };
  for (const Case& c : {Case{PARM_UNKNOWN, op_status::kUnknown}, Case{PARM_UNREAD, op_status::kUnread},
                        Case{PARM_UNAVAILABLE, op_status::kUnavailable}, Case{PARM_VALID, 0}}) {
    sink.notices.clear();
    a->m_changed = false;
    ASSERT_EQ(Queue(CDevObjOperation::kRead, a, 0), 0);
    a->m_readState = 119;
    a->m_status = c.status;
    dev->Poll();
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0].status, 119 | c.bits) << c.status;
  }
}

TEST_F(FlushTest, ReadNoticeClearsTheChangedFlagUnlessAskedToKeepIt) {
  a->m_changed = true;
  ASSERT_EQ(Queue(CDevObjOperation::kRead, a, 0, 2 | CDevObjOperation::kKeepChanged), 0);
  a->m_readState = PARM_OP_DONE;
  dev->Poll();
  EXPECT_TRUE(a->m_changed);
  ASSERT_EQ(Queue(CDevObjOperation::kRead, a, 0), 0);
  a->m_readState = PARM_OP_DONE;
  dev->Poll();
  EXPECT_FALSE(a->m_changed);
  EXPECT_EQ(sink.notices.size(), 2u);
  EXPECT_EQ(sink.notices[1].status, op_status::kChanged);
}

TEST_F(FlushTest, ANestedFlushFromTheSinkReturnsAtOnce) {
  struct ReentrantSink : CStatusSink {
    CDevObj* dev = nullptr;
    std::vector<uint16_t> ids;
    void Notify(uint16_t id, uint16_t, uint16_t) override {
      ids.push_back(id);
      dev->Poll();  // a message pumped inside the notice runs the timer again
    }
  } reentrant;
  reentrant.dev = dev.get();
  dev->SetStatusSink(&reentrant);
  ASSERT_EQ(Queue(CDevObjOperation::kRead, a, 0), 0);
  ASSERT_EQ(Queue(CDevObjOperation::kRead, b, 0), 0);
  ASSERT_EQ(Queue(CDevObjOperation::kWrite, gross, 0), 0);
  a->m_readState = b->m_readState = PARM_OP_DONE;
  gross->m_writeState = PARM_OP_DONE;
  dev->FlushCompletedReads();
  // Each read reported once; the write was flushed by the nested poll.
  EXPECT_EQ(reentrant.ids, (std::vector<uint16_t>{11, 46, 10}));
  EXPECT_TRUE(dev->PendingOperations().empty());
}

TEST_F(FlushTest, OfflineWritesNeverTouchTheModifiedFlag) {
  TestDevObj offline(&sink, nullptr);
  ScriptedParameter* p = offline.Add(13);
  ASSERT_EQ(offline.Write(13, 2, 0, 3), 0);  // offline: committed by the step machine
  for (int i = 0; i < 4; ++i) offline.Poll();
  offline.Poll();
  EXPECT_EQ(p->commits, 1);
  EXPECT_EQ(sink.notices, (std::vector<Notice>{{13, op_status::kWrite | op_status::kChanged, 3}}));
  EXPECT_FALSE(offline.IsModified());
  EXPECT_TRUE(host.journal.empty());  // only online device objects journal
}

// ---- Starting operations ---------------------------------------------------------------

TEST_F(FlushTest, StartAnswersAndWhatStaysPending) {
  struct Case {
    DeviceResult callAnswer;
    DeviceResult result;
    bool stays;
    bool journaled;
  };
  const Case cases[] = {{0, 0, true, false},    {3, 0, true, false},   {1, 52, false, false},
                        {2, 50, false, false},  {102, 102 | 0x0800, false, true},
                        {232, 232 | 0x0800, false, true}};
  for (const Case& c : cases) {
    dev->FreeAll();
    dev = std::make_unique<TestDevObj>(&sink, link.get());
    dev->Add(10);
    host.journal.clear();
    const DeviceResult r = dev->StartOperation(CDevObjOperation::kWrite, 10, 0, 6,
                                               [&](CParameter&, uint16_t) { return c.callAnswer; });
    EXPECT_EQ(r, c.result) << c.callAnswer;
    EXPECT_EQ(dev->PendingOperations().size(), c.stays ? 1u : 0u) << c.callAnswer;
    EXPECT_EQ(host.journal.size(), c.journaled ? 1u : 0u) << c.callAnswer;
  }
  EXPECT_TRUE(sink.notices.empty());  // a failed start sends no notice
  EXPECT_EQ(dev->StartOperation(CDevObjOperation::kRead, 12, 0, 0,
                                [](CParameter&, uint16_t) { return DeviceResult{0}; }),
            CDevObj::kNoSuchParameter);
}

TEST_F(FlushTest, AThrowingCallLeavesNoRecord) {
  EXPECT_THROW(dev->StartOperation(CDevObjOperation::kWrite, 10, 0, 0,
                                   [](CParameter&, uint16_t) -> DeviceResult { throw 1; }),
               int);
  EXPECT_TRUE(dev->PendingOperations().empty());
}

TEST_F(FlushTest, ParameterTableFindsByIdOnly) {
  EXPECT_EQ(dev->GetParameter(10), a);
  EXPECT_EQ(dev->GetParameter(46), gross);
  EXPECT_EQ(dev->GetParameter(12), nullptr);
  EXPECT_EQ(dev->GetParameter(706), nullptr);
  EXPECT_EQ(dev->GetParameter(0xFFFF), nullptr);
  std::string name;
  EXPECT_EQ(dev->GetParameterName(11, name), 0);
  EXPECT_EQ(name, "Parameter 11");
  EXPECT_EQ(dev->GetParameterName(12, name), CDevObj::kNoSuchParameter);
  // List order: the models add at the head.
  EXPECT_EQ(dev->Parameters().front(), b);
  EXPECT_EQ(dev->Parameters().back(), gross);
}

TEST_F(FlushTest, ActivityAndProgress) {
  EXPECT_EQ(dev->GetActivity(), 0);
  ASSERT_EQ(Queue(CDevObjOperation::kRead, a, 0, 2 | CDevObjOperation::kKeepChanged), 0);
  EXPECT_EQ(dev->GetActivity(), 0);  // reads with bit 0x100 do not count
  ASSERT_EQ(Queue(CDevObjOperation::kRead, b, 0, 2), 0);
  EXPECT_EQ(dev->GetActivity(), 1);
  ASSERT_EQ(Queue(CDevObjOperation::kWrite, gross, 0, 0), 0);
  EXPECT_EQ(dev->GetActivity(), 2);
  unsigned expected = 0, elapsed = 0;
  EXPECT_FALSE(dev->GetProgress(expected, elapsed));  // no parameter gives expected seconds
}

// ---- Waiting ---------------------------------------------------------------------------

TEST_F(FlushTest, WaitForAMissingParameterThrowsAtOnce) {
  EXPECT_THROW(dev->WaitForParameter(12), CParmException);
  EXPECT_EQ(host.pumps, 0);
  EXPECT_EQ(host.waitCursorDepth, 0);
}

TEST_F(FlushTest, WaitThatNeverEndsGivesUpAfterItsPasses) {
  ASSERT_EQ(Queue(CDevObjOperation::kRead, a, 0), 0);  // the builder waits for ever
  // Held requests (a deliberate wait, as while an abort question is open) keep the
  // no-answer bound from ending the read: the wait's own passes end it.
  CCommObj::RequestHold hold(*link);
  const uint64_t before = clock.SleptMilliseconds();
  EXPECT_THROW(dev->WaitForParameter(10), CParmException);
  EXPECT_EQ(host.pumps, CDevObj::kWaitPasses);
  EXPECT_EQ(clock.SleptMilliseconds() - before, CDevObj::kWaitPasses * 150u);
  EXPECT_EQ(host.waitCursorDepth, 0);
}

TEST_F(FlushTest, WaitOnAnIdleParameterEndsWithTheNextReportedOperation) {
  ASSERT_EQ(Queue(CDevObjOperation::kRead, b, 0), 0);
  host.onPump = [&] {
    b->m_readState = PARM_OP_DONE;  // another parameter's read finishes meanwhile
    return true;
  };
  dev->WaitForParameter(10);
  EXPECT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(sink.notices[0].id, 11);
}

}  // namespace
