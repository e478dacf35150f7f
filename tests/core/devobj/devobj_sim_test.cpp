// Device objects talking to the test transmitter over the direct interface: reads and
// writes end to end, the reply status, the busy retry, the status word of the notices and
// the synchronous wait.

#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "tests/core/devobj/devobj_sim_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace parm_result;

TEST_F(DevObjSimTest, TwoFrameReadSendsBothRequestsOnOneReservationAndReportsOnce) {
  dev->AddGrossStatus();
  ScriptedParameter* p = dev->Add(10, PARM_NUMERIC, PARM_UNKNOWN);
  p->SetReads({{0x20, 2}, {0x40, 1}});
  device.Store(0x20, {0x12, 0x34});
  device.Store(0x40, {0x56});

  ASSERT_EQ(dev->Read(10, 2, 77), 0);
  ASSERT_TRUE(TickUntil([&] { return !sink.notices.empty(); }));
  for (int i = 0; i < 8; ++i) Tick();  // nothing more is reported or sent

  EXPECT_EQ(TransmitterFrames(), (std::vector<Bytes>{{0x0B, 0x05, 0x20, 0x02, 0x32},
                                                     {0x0B, 0x05, 0x40, 0x01, 0x51}}));
  // Reserved for the first request and still held (by this parameter) when the second is
  // built; given back at the end.
  EXPECT_EQ(p->linkStateAtBuild, (std::vector<short>{LINK_HELD, LINK_HELD}));
  EXPECT_EQ(p->linkStateAtParse, (std::vector<short>{LINK_HELD, LINK_HELD}));
  EXPECT_EQ(link->GetState(), LINK_FREE);
  // The read changed the value: the notice says so; the changed flag is consumed.
  EXPECT_EQ(sink.notices, (std::vector<Notice>{{10, op_status::kChanged, 77}}));
  EXPECT_EQ(p->m_number, 0x123456);
  EXPECT_EQ(p->GetStatus(0), PARM_VALID);
  EXPECT_TRUE(dev->PendingOperations().empty());
  ASSERT_EQ(host.journal.size(), 1u);
  EXPECT_EQ(host.journal[0].parameterId, 10);
  EXPECT_EQ(host.journal[0].callerTag, 77u);
  EXPECT_EQ(host.journal[0].status, op_status::kChanged);
}

TEST_F(DevObjSimTest, ASecondParameterWaitsWhileTheLinkIsHeld) {
  ScriptedParameter* a = dev->Add(10);
  ScriptedParameter* b = dev->Add(11);
  a->SetReads({{0x00, 1}, {0x01, 1}});
  b->SetReads({{0x10, 1}});
  ASSERT_EQ(dev->Read(10), 0);
  ASSERT_EQ(dev->Read(11), 0);
  ASSERT_TRUE(TickUntil([&] { return sink.notices.size() == 2; }));
  // Whichever went first, its two requests are not interleaved with the other's.
  const auto frames = TransmitterFrames();
  ASSERT_EQ(frames.size(), 3u);
  const Bytes first = TestDevice::ReadRequest(0x00, 1);
  const Bytes second = TestDevice::ReadRequest(0x01, 1);
  const Bytes other = TestDevice::ReadRequest(0x10, 1);
  const bool aFirst = frames[0] == first;
  EXPECT_EQ(frames, aFirst ? (std::vector<Bytes>{first, second, other})
                           : (std::vector<Bytes>{other, first, second}));
  EXPECT_EQ(a->GetReadState(0), PARM_OP_IDLE);
  EXPECT_EQ(b->GetReadState(0), PARM_OP_IDLE);
}

struct ReplyStatusCase {
  uint8_t leadByte;
  DeviceResult result;
  bool noResponseFlag;
};

class ReplyStatusTest : public DevObjSimTest,
                        public ::testing::WithParamInterface<ReplyStatusCase> {};

TEST_P(ReplyStatusTest, DirectReplyStatusGivesTheResult) {
  const ReplyStatusCase c = GetParam();
  ScriptedParameter* gross = dev->AddGrossStatus();
  gross->m_flags[0] = 1;  // an older flag that a missing reply replaces
  ScriptedParameter* p = dev->Add(10);
  p->SetReads({{0x20, 1}});
  device.SetReplyStatus(c.leadByte);

  ASSERT_EQ(dev->Read(10), 0);
  ASSERT_TRUE(TickUntil([&] { return !sink.notices.empty(); }));
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, c.result);

  ParmFlags expected{};
  expected[0] = 1;
  if (c.noResponseFlag) {
    expected[0] = 0;
    expected[3] = 1;
  }
  EXPECT_EQ(gross->m_flags, expected);
  // Gross Status "No Response from Device" shows as the critical bit of the notice.
  EXPECT_EQ((sink.notices[0].status & op_status::kCritical) != 0, c.noResponseFlag);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

INSTANTIATE_TEST_SUITE_P(Direct, ReplyStatusTest,
                         ::testing::Values(ReplyStatusCase{0x10, 0, false},
                                           ReplyStatusCase{0x90, 0, false},
                                           ReplyStatusCase{0x20, 105, true},
                                           ReplyStatusCase{0x30, 105, true},
                                           ReplyStatusCase{0x00, 233, false},
                                           ReplyStatusCase{0xC0, 233, false}));

TEST_F(DevObjSimTest, UnansweredReadEndsAsNoResponseAfterTheReplyTimeOut) {
  dev->AddGrossStatus();
  ScriptedParameter* p = dev->Add(10, PARM_NUMERIC, PARM_UNKNOWN);
  p->m_changed = false;
  p->SetReads({{0x20, 1}});
  device.Silent(true);
  ASSERT_EQ(dev->Read(10, 2, 5), 0);
  ASSERT_TRUE(TickUntil([&] { return !sink.notices.empty(); }, 60));
  // Failure code, the value still unknown, Gross Status showing no response, and no change
  // reported.
  EXPECT_EQ(sink.notices, (std::vector<Notice>{
                              {10, 105 | op_status::kUnknown | op_status::kCritical, 5}}));
}

TEST_F(DevObjSimTest, FailedReadOfAnUnknownValueCarriesCodeAndUnknownBit) {
  dev->AddGrossStatus();
  ScriptedParameter* p = dev->Add(10, PARM_NUMERIC, PARM_UNKNOWN);
  p->m_changed = false;
  p->SetReads({{0x20, 1}});
  device.SetReplyStatus(0x00);
  ASSERT_EQ(dev->Read(10), 0);
  ASSERT_TRUE(TickUntil([&] { return !sink.notices.empty(); }));
  EXPECT_EQ(sink.notices, (std::vector<Notice>{{10, 233 | op_status::kUnknown, 0}}));
}

TEST_F(DevObjSimTest, WriteGoesOutAndIsReportedAsAWrite) {
  dev->AddGrossStatus();
  ScriptedParameter* p = dev->Add(13);
  p->writeAddress = 0x30;
  ASSERT_EQ(dev->Write(13, 7, 0, 9), 0);
  ASSERT_TRUE(TickUntil([&] { return !sink.notices.empty(); }));
  EXPECT_EQ(TransmitterFrames(), (std::vector<Bytes>{{0x11, 0x05, 0x30, 0x07, 0x4D}}));
  EXPECT_EQ(device.Load(0x30, 1), Bytes{0x07});
  EXPECT_EQ(sink.notices,
            (std::vector<Notice>{{13, op_status::kWrite | op_status::kChanged, 9}}));
  EXPECT_EQ(p->m_number, 7);
  EXPECT_TRUE(dev->IsModified());
  // A write leaves the changed flag for the views.
  EXPECT_TRUE(p->m_changed);
}

struct BusyCase {
  uint8_t extendedType;
  int busyTimes;
  DeviceResult result;
  int sends;
};

class BusyRetryTest : public DevObjSimTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(BusyRetryTest, BusyDeviceGetsTheWriteAgainAfterFourSeconds) {
  const BusyCase c = GetParam();
  link->extendedDeviceType = c.extendedType;
  ScriptedParameter* p = dev->Add(13);
  device.BusyTimes(c.busyTimes);
  const uint64_t sleptBefore = clock.SleptMilliseconds();

  ASSERT_EQ(dev->Write(13, 3), 0);
  ASSERT_TRUE(TickUntil([&] { return !sink.notices.empty(); }));

  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, c.result);
  EXPECT_EQ(static_cast<int>(TransmitterFrames().size()), c.sends);
  ASSERT_EQ(static_cast<int>(p->writeBuildTimes.size()), c.sends);
  for (size_t i = 1; i < p->writeBuildTimes.size(); ++i) {
    EXPECT_GE(TicksSince(p->writeBuildTimes[i - 1], p->writeBuildTimes[i]), 4000u) << i;
  }
  EXPECT_EQ(clock.SleptMilliseconds() - sleptBefore, 4000u * (c.sends - 1));
  // The shared count is back at 0 after the limit; a success leaves what the retries added.
  EXPECT_EQ(link->deviceBusyRetries, c.result == 109 ? 0 : c.sends - 1);
  EXPECT_EQ(link->GetState(), LINK_FREE);
  EXPECT_EQ(dev->IsModified(), c.result == 0);
}

INSTANTIATE_TEST_SUITE_P(Types, BusyRetryTest,
                         ::testing::Values(BusyCase{16, 2, 0, 3},     // retried, then done
                                           BusyCase{16, 4, 0, 5},     // the fourth retry works
                                           BusyCase{16, 10, 109, 5},  // four retries, then 109
                                           BusyCase{0, 1, 109, 1},    // other types end at once
                                           BusyCase{100, 1, 109, 1}));

TEST_F(DevObjSimTest, ModifiedFlagFollowsSuccessfulWritesUntilNonVolatileWrite) {
  dev->AddGrossStatus();
  dev->Add(13);
  dev->Add(parm_id::kWriteNonVolatile, PARM_COMMAND);
  dev->Add(parm_id::kUpload, PARM_COMMAND);
  auto writeAndWait = [&](const std::function<DeviceResult()>& start) {
    const size_t before = sink.notices.size();
    ASSERT_EQ(start(), 0);
    ASSERT_TRUE(TickUntil([&] { return sink.notices.size() > before; }));
  };

  writeAndWait([&] { return dev->Command(parm_id::kUpload, 1); });
  EXPECT_FALSE(dev->IsModified());  // Upload never sets it
  writeAndWait([&] { return dev->Write(13, 1); });
  EXPECT_TRUE(dev->IsModified());
  writeAndWait([&] { return dev->Command(parm_id::kUpload, 1); });
  EXPECT_TRUE(dev->IsModified());  // nor clears it
  device.BusyTimes(1);
  writeAndWait([&] { return dev->Command(parm_id::kWriteNonVolatile, 1); });
  EXPECT_EQ(sink.notices.back().status & op_status::kResultMask, 109);
  EXPECT_TRUE(dev->IsModified());  // a failed write changes nothing
  writeAndWait([&] { return dev->Command(parm_id::kWriteNonVolatile, 1); });
  EXPECT_FALSE(dev->IsModified());
}

TEST_F(DevObjSimTest, WaitForParameterReadsThroughAndPumpsEachPass) {
  ScriptedParameter* p = dev->Add(10, PARM_NUMERIC, PARM_UNKNOWN);
  p->SetReads({{0x20, 1}});
  device.Store(0x20, {0x2A});
  int pumps = 0;
  host.onPump = [&] {
    ++pumps;
    return true;
  };
  const uint64_t sleepsBefore = clock.SleepCalls();
  ASSERT_EQ(dev->Read(10, 2 | CDevObjOperation::kKeepChanged), 0);
  dev->WaitForParameter(10);
  EXPECT_EQ(p->m_number, 42);
  EXPECT_GE(pumps, 1);
  // Every pass pumps once and sleeps 150 ms on the clock: no busy loop.
  EXPECT_EQ(clock.SleepCalls() - sleepsBefore, static_cast<uint64_t>(pumps));
  EXPECT_EQ(host.waitCursorDepth, 0);
  // The notice left the changed flag alone (bit 0x100 of the mode word).
  EXPECT_TRUE(p->m_changed);
}

TEST_F(DevObjSimTest, WaitForParameterThrowsForAFailedRead) {
  dev->Add(10)->SetReads({{0x20, 1}});
  device.SetReplyStatus(0x00);
  ASSERT_EQ(dev->Read(10), 0);
  try {
    dev->WaitForParameter(10);
    FAIL() << "no exception";
  } catch (const CParmException& e) {
    EXPECT_STREQ(e.what(), "CDevObj: Exception using parameter 10 - 'Parameter 10'");
  }
  EXPECT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(host.waitCursorDepth, 0);
}

}  // namespace
