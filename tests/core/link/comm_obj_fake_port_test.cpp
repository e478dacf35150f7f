// The link's direct interface, transaction and service tick on an in-memory port, for the
// conditions a pseudo-terminal cannot produce and for the long waits (fake clock).

#include <cerrno>

#include "tests/core/link/link_fixture.h"

namespace {

const Bytes kRequest = {0x0B, 0x05, 0x06, 0x08, 0x1E};
const Bytes kReply = {0x10, 0x0B, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x4C};
const Bytes kTimeoutReply = {0x30, 0x03, 0x33};

using LinkFakePortTest = FakeLinkTest;

TEST_F(LinkFakePortTest, ConstructionOpensDefaultPortAndProbes) {
  MakeLink();
  EXPECT_EQ(port->Name(), "COM1");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], kProbe);
  EXPECT_TRUE(port->IsOpen());
  EXPECT_EQ(port->CurrentSettings(), DirectLineSettings());
  PortTimeouts timeouts = port->CurrentTimeouts();
  EXPECT_EQ(timeouts.readInterval, 0xFFFFFFFFu);
  EXPECT_EQ(timeouts.readTotalConstant, 1000u);
  EXPECT_EQ(timeouts.writeTotalMultiplier, 2u);
  EXPECT_TRUE(port->Rts());
  EXPECT_FALSE(port->Dtr());
  // The probe is written 500 ms after the open and read 250 ms later.
  EXPECT_GE(clock.SleptMilliseconds(), 750u);
  EXPECT_TRUE(link->DirectPresent());
  EXPECT_FALSE(link->IsDirectConnected());  // not usable until the state steps have run
}

TEST_F(LinkFakePortTest, PortNameComesFromLinkboxSetting) {
  host.optionStrings["Linkbox"] = "/dev/ttyUSB3";
  MakeLink();
  EXPECT_EQ(port->Name(), "/dev/ttyUSB3");
  EXPECT_EQ(link->LastPortName(), "/dev/ttyUSB3");
}

TEST_F(LinkFakePortTest, SendAnswers121UntilThreeServiceTicksHaveRun) {
  MakeLink();
  ASSERT_EQ(link->AttachDevice(false), 1);  // no interface usable yet
  const short expectedDirectState[] = {1, 2, 0};
  for (short expected : expectedDirectState) {
    EXPECT_EQ(SendRequest(kRequest), 121);
    Tick();
    EXPECT_EQ(link->DirectStateWord(), expected);
  }
  EXPECT_TRUE(link->IsDirectConnected());
  EXPECT_EQ(link->GetPortStatus(), 0);
  // The port that was just probed is not probed again on the way.
  EXPECT_EQ(probes, 1);
  ASSERT_EQ(link->AttachDevice(false), 0);
  EXPECT_EQ(SendRequest(kRequest), 0);
}

struct ProbeCase {
  const char* name;
  Bytes answer;
  bool detected;
};

class LinkProbeTest : public FakeLinkTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(LinkProbeTest, DetectsDirectInterfaceFromAnswer) {
  probeAnswer = GetParam().answer;
  MakeLink();
  EXPECT_EQ(link->DirectPresent(), GetParam().detected);
  // Without a direct interface the box is tried on the same port, and nothing answers it.
  EXPECT_TRUE(port->IsOpen());
  EXPECT_FALSE(link->BoxPresent());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LinkProbeTest,
    ::testing::Values(ProbeCase{"Plain", {0x05, 0x2A, 0x55}, true},
                      ProbeCase{"HighBitsSet", {0x05, 0xAA, 0xD5}, true},
                      ProbeCase{"AtPositionFour", {0, 0, 0, 0, 0x05, 0x2A, 0x55}, true},
                      ProbeCase{"AtPositionFive", {0, 0, 0, 0, 0, 0x05, 0x2A, 0x55}, false},
                      ProbeCase{"Truncated", {0x05, 0x2A}, false},
                      ProbeCase{"WrongSecondByte", {0x05, 0x2B, 0x55}, false},
                      ProbeCase{"Silent", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkFakePortTest, OldProbeAnswerDoesNotMakeSilentPortLookAlive) {
  MakeLink();
  ASSERT_TRUE(link->DirectPresent());
  probeAnswer.clear();
  host.optionStrings["Linkbox"] = "COM2";  // a new name forces a real open and probe
  EXPECT_FALSE(link->OpenDirect());
  EXPECT_FALSE(port->IsOpen());
}

TEST_F(LinkFakePortTest, SameNameInOtherCaseDoesNotReopen) {
  host.optionStrings["Linkbox"] = "com1";
  MakeReadyLink();
  const int opens = port->OpenCount();
  host.optionStrings["Linkbox"] = "COM1";
  EXPECT_TRUE(link->OpenDirect());
  EXPECT_EQ(port->OpenCount(), opens);
  EXPECT_EQ(probes, 1);
}

TEST_F(LinkFakePortTest, RequestGoesOutExactlyAndSplitReplyIsHandedBackOnce) {
  MakeReadyLink();
  ASSERT_EQ(SendRequest(kRequest), 0);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], kRequest);
  EXPECT_EQ(link->GetState(), LINK_SENT);
  Bytes reply;
  EXPECT_EQ(ReceiveReply(&reply), 115);

  port->QueueInput(Bytes(kReply.begin(), kReply.begin() + 4));
  Tick();
  EXPECT_EQ(link->GetState(), LINK_SENT);
  EXPECT_EQ(ReceiveReply(&reply), 115);

  port->QueueInput(Bytes(kReply.begin() + 4, kReply.end()));
  Tick();
  EXPECT_EQ(link->GetState(), LINK_REPLY_READY);
  ASSERT_EQ(ReceiveReply(&reply), 0);
  EXPECT_EQ(reply, kReply);
  EXPECT_EQ(link->GetState(), LINK_FREE);
  EXPECT_EQ(ReceiveReply(&reply), 115);
}

TEST_F(LinkFakePortTest, SendWhileReplyAwaitedAnswers114) {
  MakeReadyLink();
  ASSERT_EQ(SendRequest(kRequest), 0);
  EXPECT_EQ(link->Send(Bytes(256, 0).data()), 114);
}

TEST_F(LinkFakePortTest, SilentDeviceGivesTimeoutReplyAfter5000Ms) {
  MakeReadyLink();
  ASSERT_EQ(SendRequest(kRequest), 0);
  Tick(4999);
  EXPECT_EQ(link->GetState(), LINK_SENT);
  Tick(1);
  EXPECT_EQ(link->GetState(), LINK_REPLY_READY);
  Bytes reply;
  ASSERT_EQ(ReceiveReply(&reply), 0);
  EXPECT_EQ(reply, kTimeoutReply);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(LinkFakePortTest, TimeoutIsMeasuredAcrossTickWrap) {
  MakeReadyLink();
  clock.Set((uint64_t{1} << 32) - 2000);
  ASSERT_EQ(SendRequest(kRequest), 0);
  Tick(4000);  // the tick has wrapped past 0
  EXPECT_EQ(link->GetState(), LINK_SENT);
  Tick(1000);
  EXPECT_EQ(link->GetState(), LINK_REPLY_READY);
}

TEST_F(LinkFakePortTest, EmptyFrameEndsInTimeoutReplyInsteadOfWaitingForEver) {
  MakeReadyLink();
  ASSERT_EQ(SendRequest({0x0B, 0x00}), 0);
  Tick(5000);
  Bytes reply;
  ASSERT_EQ(ReceiveReply(&reply), 0);
  EXPECT_EQ(reply, kTimeoutReply);
}

TEST_F(LinkFakePortTest, LateReplyOfDetachedDeviceIsDiscarded) {
  MakeReadyLink();
  ASSERT_EQ(SendRequest(kRequest), 0);
  EXPECT_EQ(link->DetachDevice(), 0);
  EXPECT_EQ(link->GetState(), LINK_NO_DEVICE);
  EXPECT_TRUE(link->Abandoned());
  ASSERT_EQ(link->AttachDevice(false), 0);
  EXPECT_EQ(link->GetState(), LINK_SENT);  // waits for the old reply
  EXPECT_EQ(SendRequest(kRequest), 114);

  port->QueueInput(kReply);
  Tick();
  EXPECT_EQ(link->GetState(), LINK_FREE);
  Bytes reply;
  EXPECT_EQ(ReceiveReply(&reply), 115);

  // The new device object's own transaction works normally.
  const Bytes ownReply = {0x10, 0x03, 0x13};
  ASSERT_EQ(SendRequest(kRequest), 0);
  port->QueueInput(ownReply);
  Tick();
  ASSERT_EQ(ReceiveReply(&reply), 0);
  EXPECT_EQ(reply, ownReply);
}

TEST_F(LinkFakePortTest, LateReplyThatNeverComesIsDiscardedAfterTimeout) {
  MakeReadyLink();
  ASSERT_EQ(SendRequest(kRequest), 0);
  link->DetachDevice();
  ASSERT_EQ(link->AttachDevice(true), 0);
  Tick(5000);
  EXPECT_EQ(link->GetState(), LINK_FREE);
  EXPECT_EQ(SendRequest(kRequest), 0);
}

// The port opened anew (the Options command's re-open, here to another port name) while a
// request awaits its reply: the reply can never come. Its sender is answered 105 at once; a
// device object that went away before leaves nothing for the next one to wait for.
class PortOpenedAnewTest : public FakeLinkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PortOpenedAnewTest, EndsTheWaitForTheReply) {
  const bool senderGone = GetParam();
  MakeReadyLink();
  ASSERT_EQ(SendRequest(kRequest), 0);
  Tick();
  ASSERT_EQ(link->GetState(), LINK_SENT);
  if (senderGone) link->DetachDevice();
  host.optionStrings["Linkbox"] = "/dev/ttyUSB1";
  ASSERT_TRUE(link->OpenDirect());
  link->MarkDirectPresent();
  if (senderGone) {
    ASSERT_EQ(link->AttachDevice(false), 0);
  } else {
    Bytes reply;
    EXPECT_EQ(ReceiveReply(&reply), 105);
    link->SetBusy(0);
  }
  for (int i = 0; i < 3; ++i) Tick(5000);
  EXPECT_EQ(link->GetState(), LINK_FREE);
  // The next request is answered as its own.
  ASSERT_EQ(SendRequest(kRequest), 0);
  port->QueueInput(kReply);
  Tick();
  Bytes reply;
  ASSERT_EQ(ReceiveReply(&reply), 0);
  EXPECT_EQ(reply, kReply);
}

INSTANTIATE_TEST_SUITE_P(Senders, PortOpenedAnewTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "SenderGone" : "SenderWaits"); });

TEST_F(LinkFakePortTest, AttachAndDetachRules) {
  MakeReadyLink();
  EXPECT_EQ(link->AttachDevice(false), 1);  // one device object at a time
  EXPECT_EQ(link->DetachDevice(), 0);
  EXPECT_EQ(link->DetachDevice(), 1);
  EXPECT_EQ(link->GetState(), LINK_NO_DEVICE);
}

TEST_F(LinkFakePortTest, AttachClearsPvFlagsUnlessKept) {
  MakeReadyLink();
  const uint8_t value[4] = {0x05, 0x41, 0x20, 0x00};
  link->Pv().StorePv(3, value);
  link->SetOutputMode(2);
  link->Database().loaded = true;
  link->DetachDevice();
  ASSERT_EQ(link->AttachDevice(true), 0);
  EXPECT_EQ(link->Pv().PvNewValue(3), 1);
  EXPECT_TRUE(link->IsOutputMode(2));
  EXPECT_TRUE(link->IsDatabaseLoaded());
  link->DetachDevice();
  ASSERT_EQ(link->AttachDevice(false), 0);
  EXPECT_EQ(link->Pv().PvNewValue(3), 0);
  EXPECT_FALSE(link->IsOutputMode(2));
  EXPECT_FALSE(link->IsPvAlert(2));
  EXPECT_FALSE(link->IsDatabaseLoaded());
  // The values themselves stay.
  uint8_t kept[4] = {};
  EXPECT_EQ(link->TakePvOutputValue(kept, 3), 0);
  EXPECT_EQ(Bytes(kept, kept + 4), Bytes(value, value + 4));
}

TEST_F(LinkFakePortTest, GetStateReportsOwner) {
  MakeReadyLink();
  link->SetBusy(1);
  EXPECT_EQ(link->GetState(), LINK_HELD);
  link->SetBusy(0);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(LinkFakePortTest, PvMessageFillsDirectPvValueThenCompletes) {
  MakeReadyLink();
  ASSERT_EQ(SendRequest({0x0C, 0x05, 0x08, 0x04, 0x1D}), 0);
  const Bytes pvReply = {0x10, 0x07, 0xA1, 0xA2, 0xA3, 0xA4, 0x7F};
  port->QueueInput(pvReply);
  Tick();
  const uint8_t expected[5] = {0xA4, 0xA3, 0xA2, 0xA1, 0x10};
  uint8_t direct[5] = {};
  EXPECT_EQ(link->TakeDirectPvValue(direct, 1), 1);
  EXPECT_EQ(Bytes(direct, direct + 5), Bytes(expected, expected + 5));
  EXPECT_EQ(link->GetState(), LINK_SENT);
  Tick();
  Bytes reply;
  ASSERT_EQ(ReceiveReply(&reply), 0);
  EXPECT_EQ(reply, pvReply);
}

// The PV message is the reply to the PV request alone: when that request ends in the
// time-out, the 7-byte reply to the next request (here the cold-junction temperature) is
// that request's reply, handed over at once, and no PV value.
TEST_F(LinkFakePortTest, PvRequestThatTimedOutLeavesTheNextSevenByteReplyAlone) {
  MakeReadyLink();
  ASSERT_EQ(SendRequest({0x0C, 0x05, 0x08, 0x04, 0x1D}), 0);
  Tick(5000);
  Bytes reply;
  ASSERT_EQ(ReceiveReply(&reply), 0);
  ASSERT_EQ(reply, kTimeoutReply);

  ASSERT_EQ(SendRequest({0x0C, 0x05, 0x04, 0x04, 0x19}), 0);
  const Bytes temperature = {0x10, 0x07, 0x41, 0xB8, 0x00, 0x00, 0x10};
  port->QueueInput(temperature);
  Tick();
  uint8_t direct[5] = {};
  EXPECT_EQ(link->TakeDirectPvValue(direct, 1), 0);
  EXPECT_EQ(link->GetState(), LINK_REPLY_READY);
  ASSERT_EQ(ReceiveReply(&reply), 0);
  EXPECT_EQ(reply, temperature);
}

struct LineFault {
  const char* name;
  void (*inject)(FakePort&);
};

class LinkLineFaultTest : public FakeLinkTest, public ::testing::WithParamInterface<LineFault> {};

TEST_P(LinkLineFaultTest, AwaitedReplyBecomes121Once) {
  MakeReadyLink();
  ASSERT_EQ(SendRequest(kRequest), 0);
  GetParam().inject(*port);
  port->QueueInput(kReply);
  Tick();
  EXPECT_EQ(link->GetState(), LINK_REPLY_READY);
  Bytes reply;
  EXPECT_EQ(ReceiveReply(&reply), 121);
  link->SetBusy(0);
  EXPECT_EQ(link->GetState(), LINK_FREE);
  EXPECT_EQ(ReceiveReply(&reply), 115);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LinkLineFaultTest,
    ::testing::Values(
        LineFault{"Parity", [](FakePort& p) { p.InjectLineErrors(kLineErrorParity); }},
        LineFault{"Framing", [](FakePort& p) { p.InjectLineErrors(kLineErrorFrame); }},
        LineFault{"Overrun", [](FakePort& p) { p.InjectLineErrors(kLineErrorOverrun); }},
        LineFault{"Break", [](FakePort& p) { p.InjectLineErrors(kLineErrorBreak); }},
        LineFault{"CtsHold", [](FakePort& p) { p.SetHolds(kHoldCts); }},
        LineFault{"XoffHold", [](FakePort& p) { p.SetHolds(kHoldXoff); }},
        LineFault{"UnsentOutput", [](FakePort& p) { p.SetOutQueue(3); }},
        LineFault{"ReadFails", [](FakePort& p) { p.FailOn(FakePortOp::Read, EIO, 1); }},
        LineFault{"StatusFails", [](FakePort& p) { p.FailOn(FakePortOp::ClearErrors, EIO, 1); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkFakePortTest, FailedWriteAnswers106AndLeavesLinkFree) {
  MakeReadyLink();
  port->FailOn(FakePortOp::Write, EIO, 1);
  EXPECT_EQ(SendRequest(kRequest), 106);
  EXPECT_EQ(link->GetState(), LINK_FREE);
  port->FailOn(FakePortOp::Purge, EIO, 1);
  EXPECT_EQ(SendRequest(kRequest), 106);
  EXPECT_EQ(SendRequest(kRequest), 0);
}

TEST_F(LinkFakePortTest, PartialWritesAreContinued) {
  MakeReadyLink();
  port->SetMaxBytesPerWrite(2);
  ASSERT_EQ(SendRequest(kRequest), 0);
  ASSERT_EQ(writes.size(), 3u);
  Bytes joined;
  for (const Bytes& w : writes) joined.insert(joined.end(), w.begin(), w.end());
  EXPECT_EQ(joined, kRequest);
  EXPECT_EQ(link->GetState(), LINK_SENT);
}

TEST_F(LinkFakePortTest, LineCheckFindsFaultAndReopenRestoresIt) {
  MakeReadyLink();
  EXPECT_EQ(link->CheckLineErrors(), 5);
  port->SetHolds(kHoldDsr);
  EXPECT_EQ(link->CheckLineErrors(), 0);
  port->SetHolds(0);
  Tick(10001);  // the direct re-open runs once 10000 ms have passed since the last one
  EXPECT_EQ(probes, 2);
  EXPECT_EQ(link->CheckLineErrors(), 5);
  EXPECT_EQ(link->DirectStateWord(), 0);
}

// The status bar's line pane reads GetPortStatus: a direct interface that stopped answering
// (unplugged) is probed again at the re-open, which leaves the port closed. The line is then
// not usable, although the direct state still stands at 0 from before the fault.
TEST_F(LinkFakePortTest, PortClosedByAFailedReopenIsNotReportedUsable) {
  MakeReadyLink();
  EXPECT_EQ(link->GetPortStatus(), 0);
  port->SetHolds(kHoldDsr);
  EXPECT_EQ(link->CheckLineErrors(), 0);
  port->SetHolds(0);
  probeAnswer.clear();
  Tick(10001);
  EXPECT_EQ(probes, 2);
  ASSERT_FALSE(port->IsOpen());
  EXPECT_EQ(link->GetPortStatus(), 5);
  // Plugged in again: the next re-open takes the port back.
  probeAnswer = kProbeAnswer;
  link->CheckLineErrors();
  Tick(10001);
  EXPECT_EQ(probes, 3);
  EXPECT_TRUE(port->IsOpen());
  EXPECT_EQ(link->GetPortStatus(), 0);
}

TEST_F(LinkFakePortTest, LineCheckBeforeReadyAnswersLastValue) {
  MakeLink();
  port->SetHolds(kHoldCts);
  EXPECT_EQ(link->CheckLineErrors(), 5);  // direct state 3: the last answer is kept
}

TEST_F(LinkFakePortTest, NoInterfaceRetriesEvery10000MsAndConnectsWhenAnswered) {
  probeAnswer.clear();
  MakeLink();
  EXPECT_FALSE(link->DirectPresent());
  EXPECT_EQ(probes, 1);
  EXPECT_EQ(link->AttachDevice(false), 1);
  Tick();  // the first tick tries at once
  EXPECT_EQ(probes, 2);
  Tick(9000);
  EXPECT_EQ(probes, 2);
  Tick(1001);
  EXPECT_EQ(probes, 3);
  EXPECT_EQ(SendRequest(kRequest), 121);
  Bytes reply;
  EXPECT_EQ(ReceiveReply(&reply), 121);

  probeAnswer = kProbeAnswer;
  Tick(10001);
  EXPECT_EQ(probes, 4);
  EXPECT_TRUE(link->DirectPresent());
  EXPECT_TRUE(link->IsDirectConnected());
  ASSERT_EQ(link->AttachDevice(false), 0);
  EXPECT_EQ(SendRequest(kRequest), 0);
  Tick(30000);
  EXPECT_EQ(probes, 4);  // no more probes once connected
}

TEST_F(LinkFakePortTest, PortThatCannotOpenIsRetriedSilently) {
  auto owned = std::make_unique<FakePort>();
  port = owned.get();
  port->FailOn(FakePortOp::Open, ENOENT);
  link = std::make_unique<CCommObj>(std::move(owned));
  EXPECT_FALSE(link->DirectPresent());
  EXPECT_EQ(link->GetPortStatus(), 5);
  Tick();
  Tick(10001);
  EXPECT_FALSE(port->IsOpen());
  EXPECT_TRUE(host.messages.empty());
  port->ClearFailures();
  port->SetOnWrite([this](const Bytes& bytes) {
    if (bytes == kProbe) port->QueueInput(kProbeAnswer);
  });
  Tick(10001);
  EXPECT_TRUE(link->IsDirectConnected());
}

TEST_F(LinkFakePortTest, ClosePortFailureKeepsPortAndRefusesReopen) {
  MakeReadyLink();
  port->FailOn(FakePortOp::Close, EIO, 1);
  EXPECT_FALSE(link->ClosePort());
  EXPECT_TRUE(port->IsOpen());
  port->FailOn(FakePortOp::Close, EIO, 1);
  host.optionStrings["Linkbox"] = "COM7";
  EXPECT_FALSE(link->OpenDirect());
  EXPECT_TRUE(link->ClosePort());
  EXPECT_FALSE(port->IsOpen());
  EXPECT_TRUE(link->ClosePort());  // closing a closed port succeeds
}

TEST_F(LinkFakePortTest, ReplyCollectionStopsAtBufferEndAndTimesOut) {
  MakeReadyLink();
  ASSERT_EQ(SendRequest(kRequest), 0);
  // A babbling line: far more bytes than any reply, with a length byte that never matches.
  port->QueueInput(Bytes(600, 0x01));
  Tick();
  Tick();
  EXPECT_EQ(link->GetState(), LINK_SENT);
  Tick(5000);
  Bytes reply;
  ASSERT_EQ(ReceiveReply(&reply), 0);
  EXPECT_EQ(reply, kTimeoutReply);
}

TEST_F(LinkFakePortTest, StatusQueries) {
  MakeLink();
  EXPECT_EQ(link->GetDirectState(), 5);
  EXPECT_EQ(link->GetPortStatus(), 5);
  EXPECT_FALSE(link->IsModemConnected());
  EXPECT_EQ(link->GetModemMode(), MODEM_MODE_NONE);
  EXPECT_TRUE(link->IsSendGapElapsed());
  short error = 0;
  EXPECT_FALSE(link->OpenModem(error));
  EXPECT_EQ(error, 602);  // the box's first command went unanswered
}

}  // namespace
