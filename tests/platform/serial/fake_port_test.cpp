#include "platform/fake_port.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {
using Bytes = std::vector<uint8_t>;
}

TEST(FakePort, AScriptedOpenFailureLeavesThePortClosedWithTheError) {
  FakePort port;
  port.FailOn(FakePortOp::Open, EACCES, 1);
  EXPECT_FALSE(port.Open("COM2"));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.LastError().sysErrno, EACCES);
  EXPECT_EQ(port.LastError().windowsCode, kWinErrorAccessDenied);
  EXPECT_EQ(port.OpenCount(), 0);
  // Only once: the next open succeeds.
  EXPECT_TRUE(port.Open("COM2"));
  EXPECT_EQ(port.OpenCount(), 1);
  EXPECT_EQ(port.Name(), "COM2");
}

TEST(FakePort, ScriptedFailuresHitTheNamedOperationTheGivenNumberOfTimes) {
  struct Case {
    FakePortOp op;
    int sysErrno;
  };
  const Case cases[] = {
      {FakePortOp::GetLineSettings, EIO}, {FakePortOp::SetLineSettings, EIO},
      {FakePortOp::SetTimeouts, EINVAL},  {FakePortOp::GetTimeouts, EINVAL},
      {FakePortOp::SetDtr, ENOTTY},       {FakePortOp::SetRts, ENOTTY},
      {FakePortOp::Purge, EIO},           {FakePortOp::ClearErrors, EIO},
      {FakePortOp::BytesWaiting, EIO},    {FakePortOp::Read, EIO},
      {FakePortOp::Write, EIO},           {FakePortOp::Close, EIO},
  };
  auto call = [](FakePort& port, FakePortOp op) -> bool {
    LineSettings settings;
    PortTimeouts timeouts;
    LineStatus status;
    uint8_t byte = 0x55;
    switch (op) {
      case FakePortOp::GetLineSettings: return port.GetLineSettings(&settings);
      case FakePortOp::SetLineSettings: return port.SetLineSettings(settings);
      case FakePortOp::SetTimeouts: return port.SetTimeouts(timeouts);
      case FakePortOp::GetTimeouts: return port.GetTimeouts(&timeouts);
      case FakePortOp::SetDtr: return port.SetDtr(true);
      case FakePortOp::SetRts: return port.SetRts(true);
      case FakePortOp::Purge: return port.Purge(kPurgeAll);
      case FakePortOp::ClearErrors: return port.ClearErrors(&status);
      case FakePortOp::BytesWaiting: return port.BytesWaiting() >= 0;
      case FakePortOp::Read: return port.Read(&byte, 1) >= 0;
      case FakePortOp::Write: return port.Write(&byte, 1) >= 0;
      case FakePortOp::Close: return port.Close();
      case FakePortOp::Open: return port.Open("COM1");
    }
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    FakePort port;
    ASSERT_TRUE(port.Open("COM1"));
    port.FailOn(c.op, c.sysErrno, 2);
    EXPECT_FALSE(call(port, c.op));
    EXPECT_EQ(port.LastError().sysErrno, c.sysErrno);
    EXPECT_EQ(port.LastError().windowsCode, WindowsErrorFromErrno(c.sysErrno));
    EXPECT_FALSE(call(port, c.op));
    EXPECT_TRUE(call(port, c.op));
  }
}

TEST(FakePort, AFailedCloseKeepsThePortOpen) {
  FakePort port;
  ASSERT_TRUE(port.Open("COM1"));
  port.FailOn(FakePortOp::Close, EIO);
  EXPECT_FALSE(port.Close());
  EXPECT_TRUE(port.IsOpen());
  port.ClearFailures();
  EXPECT_TRUE(port.Close());
  EXPECT_FALSE(port.IsOpen());
}

TEST(FakePort, AFailedWriteRecordsNothingAndPartialWritesTakeTheLimit) {
  FakePort port;
  ASSERT_TRUE(port.Open("COM1"));
  const Bytes frame = {0x18, 0x06, 0x06, 0x55, 0xAA, 0x23};
  port.FailOn(FakePortOp::Write, EIO, 1);
  EXPECT_EQ(port.Write(frame.data(), frame.size()), -1);
  EXPECT_EQ(port.Written(), Bytes{});

  port.SetMaxBytesPerWrite(4);
  EXPECT_EQ(port.Write(frame.data(), frame.size()), 4);
  EXPECT_EQ(port.Write(frame.data() + 4, 2), 2);
  EXPECT_EQ(port.Written(), frame);
  ASSERT_EQ(port.Writes().size(), 2u);
  EXPECT_EQ(port.Writes()[0], (Bytes{0x18, 0x06, 0x06, 0x55}));
  port.ClearWritten();
  EXPECT_EQ(port.Written(), Bytes{});
}

TEST(FakePort, InjectedLineErrorsAreReportedOnceHoldsAndUnsentOutputUntilChanged) {
  FakePort port;
  ASSERT_TRUE(port.Open("COM1"));
  port.InjectLineErrors(kLineErrorParity);
  port.InjectLineErrors(kLineErrorFrame);
  port.SetHolds(kHoldCts);
  port.SetOutQueue(3);
  port.QueueInput({1, 2});

  LineStatus status;
  ASSERT_TRUE(port.ClearErrors(&status));
  EXPECT_EQ(status.errors, kLineErrorParity | kLineErrorFrame);
  EXPECT_EQ(status.holds, kHoldCts);
  EXPECT_EQ(status.inQueue, 2u);
  EXPECT_EQ(status.outQueue, 3u);
  EXPECT_TRUE(status.Troubled());

  ASSERT_TRUE(port.ClearErrors(&status));
  EXPECT_EQ(status.errors, 0u);
  EXPECT_EQ(status.holds, kHoldCts);

  port.SetHolds(0);
  ASSERT_TRUE(port.Purge(kPurgeTxClear));
  ASSERT_TRUE(port.ClearErrors(&status));
  EXPECT_FALSE(status.Troubled());
  EXPECT_EQ(status.inQueue, 2u);  // a transmit purge keeps the input
}

TEST(FakePort, QueuedInputIsReadInOrderAndPurged) {
  FakePort port;
  ASSERT_TRUE(port.Open("COM1"));
  port.QueueInput({0x05, 0x2A});
  port.QueueInput({0x55});
  EXPECT_EQ(port.BytesWaiting(), 3);
  Bytes buffer(2);
  EXPECT_EQ(port.Read(buffer.data(), 2), 2);
  EXPECT_EQ(buffer, (Bytes{0x05, 0x2A}));
  port.QueueInput({7, 8});
  ASSERT_TRUE(port.Purge(kPurgeRxClear | kPurgeRxAbort));
  EXPECT_EQ(port.BytesWaiting(), 0);
  EXPECT_EQ(port.Read(buffer.data(), 2), 0);
  EXPECT_EQ(port.PurgeCalls(), std::vector<unsigned>{kPurgeRxClear | kPurgeRxAbort});
}

TEST(FakePort, AWriteHookCanAnswerLikeADevice) {
  FakePort port;
  ASSERT_TRUE(port.Open("COM1"));
  port.SetOnWrite([&port](const Bytes& written) {
    if (written == Bytes{0x18, 0x06, 0x06, 0x55, 0xAA, 0x23}) port.QueueInput({0x05, 0x2A, 0x55});
  });
  const Bytes probe = {0x18, 0x06, 0x06, 0x55, 0xAA, 0x23};
  EXPECT_EQ(port.Write(probe.data(), probe.size()), 6);
  EXPECT_EQ(port.PendingInput(), 3u);
}

TEST(FakePort, LineSettingsAndModemLinesAreKept) {
  FakePort port;
  ASSERT_TRUE(port.Open("COM1"));
  ASSERT_TRUE(port.SetLineSettings(BoxLineSettings()));
  EXPECT_EQ(port.CurrentSettings(), BoxLineSettings());
  EXPECT_TRUE(port.Dtr());
  EXPECT_FALSE(port.Rts());  // toggle: only raised while writing
  uint8_t byte = 1;
  ASSERT_EQ(port.Write(&byte, 1), 1);
  EXPECT_TRUE(port.RtsDuringLastWrite());

  LineSettings four = DirectLineSettings();
  four.dataBits = 4;
  EXPECT_FALSE(port.SetLineSettings(four));
  EXPECT_EQ(port.LastError().windowsCode, kWinErrorInvalidParameter);
  EXPECT_EQ(port.CurrentSettings(), BoxLineSettings());

  PortTimeouts timeouts{0xFFFFFFFFu, 0, 1000, 2, 0};
  ASSERT_TRUE(port.SetTimeouts(timeouts));
  EXPECT_EQ(port.CurrentTimeouts(), timeouts);
}

TEST(FakePort, OperationsOnAClosedPortFail) {
  FakePort port;
  uint8_t byte = 0;
  EXPECT_EQ(port.Read(&byte, 1), -1);
  EXPECT_EQ(port.Write(&byte, 1), -1);
  EXPECT_EQ(port.LastError().sysErrno, EBADF);
  EXPECT_TRUE(port.Close());
}
