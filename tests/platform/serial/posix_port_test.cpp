// The POSIX port against the simulator's pseudo-terminal, opened by path exactly as the
// program opens a real port.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/clock.h"
#include "platform/serial_posix.h"
#include "tests/sim/sim_transport.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr auto kWait = std::chrono::seconds(5);

// Waits (bounded, in steps of one tick) until the port has at least count bytes waiting.
bool WaitForWaiting(PosixSerialPort& port, long count) {
  auto deadline = std::chrono::steady_clock::now() + kWait;
  while (port.BytesWaiting() < count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

Bytes ReadAll(PosixSerialPort& port) {
  Bytes bytes(512);
  long count = port.Read(bytes.data(), bytes.size());
  bytes.resize(count > 0 ? static_cast<size_t>(count) : 0);
  return bytes;
}

class PosixPortTest : public ::testing::Test {
 protected:
  FakeClock clock{70000};
  ScopedClock scopedClock{&clock};
  SimTransport sim{&clock};
  PosixSerialPort port;
};

struct NamedSettings {
  const char* name;
  LineSettings settings;
};

}  // namespace

TEST_F(PosixPortTest, DirectAndBoxSettingsPut9600EightNoneOneInForceOnAPseudoTerminal) {
  const NamedSettings cases[] = {{"direct", DirectLineSettings()}, {"box", BoxLineSettings()}};
  for (const NamedSettings& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(port.Open(sim.SlavePath())) << port.LastError().message;
    // The pseudo-terminal has no modem lines; setting them fails, the settings do not.
    EXPECT_FALSE(port.SetDtr(true));
    ASSERT_TRUE(port.SetLineSettings(c.settings)) << port.LastError().message;

    struct termios tio {};
    ASSERT_EQ(tcgetattr(port.NativeHandle(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B9600));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);

    LineSettings read;
    ASSERT_TRUE(port.GetLineSettings(&read));
    EXPECT_EQ(read, c.settings);
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsOpen());
  }
}

TEST_F(PosixPortTest, CustomAndStandardRatesAndStopBitsReadBack) {
  // A pseudo-terminal keeps the rate and the stop bits but forces 8 data bits and no parity;
  // those flags are checked on the termios encoding (serial_termios_test.cpp).
  ASSERT_TRUE(port.Open(sim.SlavePath()));
  struct Case {
    uint32_t baud;
    StopBits stopBits;
  };
  const Case cases[] = {
      {128000, StopBits::One}, {256000, StopBits::Two}, {19200, StopBits::Two},
      {110, StopBits::One},    {9600, StopBits::One},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    LineSettings settings = BoxLineSettings();
    settings.baud = c.baud;
    settings.stopBits = c.stopBits;
    ASSERT_TRUE(port.SetLineSettings(settings)) << port.LastError().message;
    LineSettings read;
    ASSERT_TRUE(port.GetLineSettings(&read));
    EXPECT_EQ(read, settings);
  }
  // The line still carries bytes after a custom rate was set and replaced.
  const Bytes frame = {0x08, 0x00, 0x08};
  ASSERT_EQ(port.Write(frame.data(), frame.size()), 3);
  ASSERT_TRUE(sim.WaitForReceived(3, kWait));
  EXPECT_EQ(sim.ReceivedBytes(), frame);
}

TEST_F(PosixPortTest, FourDataBitsAndOneAndAHalfStopBitsFailAsInvalidAndChangeNothing) {
  ASSERT_TRUE(port.Open(sim.SlavePath()));
  ASSERT_TRUE(port.SetLineSettings(DirectLineSettings()));
  LineSettings four = DirectLineSettings();
  four.dataBits = 4;
  LineSettings oneAndHalf = DirectLineSettings();
  oneAndHalf.baud = 19200;
  oneAndHalf.stopBits = StopBits::OnePointFive;
  for (const LineSettings& bad : {four, oneAndHalf}) {
    EXPECT_FALSE(port.SetLineSettings(bad));
    EXPECT_EQ(port.LastError().sysErrno, EINVAL);
    EXPECT_EQ(port.LastError().windowsCode, kWinErrorInvalidParameter);
    LineSettings read;
    ASSERT_TRUE(port.GetLineSettings(&read));
    EXPECT_EQ(read, DirectLineSettings());
  }
}

TEST_F(PosixPortTest, TheProbeFrameArrivesExactlyAndStampedWithTheClock) {
  ASSERT_TRUE(port.Open(sim.SlavePath()));
  ASSERT_TRUE(port.SetLineSettings(DirectLineSettings()));
  const Bytes probe = {0x18, 0x06, 0x06, 0x55, 0xAA, 0x23};
  EXPECT_EQ(port.Write(probe.data(), probe.size()), 6);
  ASSERT_TRUE(sim.WaitForReceived(6, kWait));
  ASSERT_TRUE(sim.WaitIdle(kWait));
  EXPECT_EQ(sim.ReceivedBytes(), probe);
  for (const SimByte& b : sim.Received()) EXPECT_EQ(b.tick, 70000u);
}

TEST_F(PosixPortTest, BytesFromTheFarSideAreCountedThenRead) {
  ASSERT_TRUE(port.Open(sim.SlavePath()));
  ASSERT_TRUE(port.SetLineSettings(BoxLineSettings()));
  EXPECT_EQ(port.BytesWaiting(), 0);
  EXPECT_EQ(ReadAll(port), Bytes{});  // nothing waits: answers at once with nothing
  sim.Send({0x05, 0x2A, 0x55});
  ASSERT_TRUE(WaitForWaiting(port, 3));
  EXPECT_EQ(port.BytesWaiting(), 3);
  LineStatus status;
  ASSERT_TRUE(port.ClearErrors(&status));
  EXPECT_EQ(status.inQueue, 3u);
  EXPECT_FALSE(status.Troubled());
  Bytes buffer(2);
  EXPECT_EQ(port.Read(buffer.data(), 2), 2);
  EXPECT_EQ(buffer, (Bytes{0x05, 0x2A}));
  EXPECT_EQ(ReadAll(port), Bytes{0x55});
  EXPECT_EQ(port.BytesWaiting(), 0);
}

TEST_F(PosixPortTest, PurgeDiscardsUnreadInput) {
  ASSERT_TRUE(port.Open(sim.SlavePath()));
  ASSERT_TRUE(port.SetLineSettings(DirectLineSettings()));
  sim.Send({1, 2, 3, 4});
  ASSERT_TRUE(WaitForWaiting(port, 4));
  ASSERT_TRUE(port.Purge(kPurgeAll));
  EXPECT_EQ(port.BytesWaiting(), 0);
  EXPECT_EQ(ReadAll(port), Bytes{});
  // Input that arrives after the purge is kept.
  sim.Send({9});
  ASSERT_TRUE(WaitForWaiting(port, 1));
  ASSERT_TRUE(port.Purge(kPurgeTxClear | kPurgeTxAbort));
  EXPECT_EQ(ReadAll(port), Bytes{9});
}

TEST_F(PosixPortTest, ControlCharactersCrossBothWaysUnchangedAndAreNotEchoed) {
  // Leave the terminal the way a fresh one is (echo, line editing, CR/LF translation,
  // XON/XOFF), so that only the port's own raw mode can keep the bytes intact.
  {
    int fd = ::open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    struct termios tio {};
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    tio.c_iflag |= ICRNL | IXON;
    tio.c_oflag |= OPOST | ONLCR;
    tio.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
    ::close(fd);
  }
  ASSERT_TRUE(port.Open(sim.SlavePath()));
  ASSERT_TRUE(port.SetLineSettings(DirectLineSettings()));
  const Bytes frame = {0x0A, 0x0D, 0x11, 0x13, 0xFF, 0x00};

  ASSERT_EQ(port.Write(frame.data(), frame.size()), 6);
  ASSERT_TRUE(sim.WaitForReceived(6, kWait));

  sim.Send(frame);
  ASSERT_TRUE(WaitForWaiting(port, 6));
  ASSERT_TRUE(sim.WaitIdle(kWait));
  EXPECT_EQ(ReadAll(port), frame);
  EXPECT_EQ(sim.ReceivedBytes(), frame);  // no echo of what the simulator sent
}

TEST_F(PosixPortTest, TheBoxSettingsWriteDespiteTheMissingRtsLine) {
  ASSERT_TRUE(port.Open(sim.SlavePath()));
  ASSERT_TRUE(port.SetLineSettings(BoxLineSettings()));
  PortTimeouts timeouts{10, 1, 10, 10, 10};
  ASSERT_TRUE(port.SetTimeouts(timeouts));
  PortTimeouts read;
  ASSERT_TRUE(port.GetTimeouts(&read));
  EXPECT_EQ(read, timeouts);
  const Bytes command = {0x0A, 0x01, 0x02, 0x09};
  EXPECT_EQ(port.Write(command.data(), command.size()), 4);
  ASSERT_TRUE(sim.WaitForReceived(4, kWait));
  EXPECT_EQ(sim.ReceivedBytes(), command);
}

TEST_F(PosixPortTest, ClosingAndOpeningAgainKeepsTheLineWorking) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(port.Open(sim.SlavePath())) << port.LastError().message;
    ASSERT_TRUE(port.SetLineSettings(DirectLineSettings()));
    const Bytes frame = {0x0C, 0x05, 0x08, 0x04, static_cast<uint8_t>(0x1D + round)};
    ASSERT_EQ(port.Write(frame.data(), frame.size()), 5);
    ASSERT_TRUE(sim.WaitForReceived(5, kWait));
    EXPECT_EQ(sim.ReceivedBytes(), frame);
    sim.ClearReceived();
    sim.Send({0x10, 0x03, 0x13});
    ASSERT_TRUE(WaitForWaiting(port, 3));
    EXPECT_EQ(ReadAll(port), (Bytes{0x10, 0x03, 0x13}));
    ASSERT_TRUE(port.Close());
  }
}

TEST_F(PosixPortTest, OpeningAnOpenPortAgainClosesTheFirstHandle) {
  // Counting the process's descriptors would also count those other threads open, so the
  // first handle itself is checked: after the second open it is closed or is the new one.
  ASSERT_TRUE(port.Open(sim.SlavePath()));
  const int first = port.NativeHandle();
  ASSERT_TRUE(port.Open(sim.SlavePath()));
  const int second = port.NativeHandle();
  EXPECT_TRUE(first == second || ::fcntl(first, F_GETFD) == -1) << first << " still open";
  ASSERT_TRUE(port.Close());
  EXPECT_EQ(::fcntl(second, F_GETFD), -1);
}

TEST(PosixPort, AMissingPortFailsAtOnceWithAClearError) {
  const char* names[] = {"/dev/kiv-no-such-port", "/nonexistent/dir/ttyS0"};
  for (const char* name : names) {
    PosixSerialPort port;
    EXPECT_FALSE(port.Open(name));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastError().sysErrno, ENOENT) << name;
    EXPECT_EQ(port.LastError().windowsCode, kWinErrorFileNotFound) << name;
    EXPECT_NE(port.LastError().message.find(name), std::string::npos)
        << port.LastError().message;
    EXPECT_EQ(port.Name(), name);
  }
}

TEST(PosixPort, AComNameOpensItsTtySDevice) {
  // COM250 is /dev/ttyS249, which no machine here has.
  ASSERT_FALSE(std::filesystem::exists("/dev/ttyS249"));
  PosixSerialPort port;
  EXPECT_FALSE(port.Open("com250"));
  EXPECT_EQ(port.LastError().windowsCode, kWinErrorFileNotFound);
  EXPECT_NE(port.LastError().message.find("/dev/ttyS249"), std::string::npos);
}

TEST(PosixPort, AFileThatIsNotATerminalIsRefusedAndLeftUntouched) {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kiv-port-test-" + std::to_string(getpid()));
  { std::ofstream(path) << "keep"; }
  PosixSerialPort port;
  EXPECT_FALSE(port.Open(path.string()));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.LastError().sysErrno, ENOTTY);
  EXPECT_EQ(std::filesystem::file_size(path), 4u);
  std::filesystem::remove(path);
}

TEST(PosixPort, EveryOperationOnAClosedPortFailsWithABadHandle) {
  PosixSerialPort port;
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(port.Close());
  uint8_t byte = 0;
  LineSettings settings;
  PortTimeouts timeouts;
  LineStatus status;
  EXPECT_EQ(port.Read(&byte, 1), -1);
  EXPECT_EQ(port.LastError().windowsCode, kWinErrorInvalidHandle);
  EXPECT_EQ(port.Write(&byte, 1), -1);
  EXPECT_EQ(port.BytesWaiting(), -1);
  EXPECT_FALSE(port.GetLineSettings(&settings));
  EXPECT_FALSE(port.SetLineSettings(settings));
  EXPECT_FALSE(port.SetTimeouts(timeouts));
  EXPECT_FALSE(port.GetTimeouts(&timeouts));
  EXPECT_FALSE(port.SetDtr(true));
  EXPECT_FALSE(port.SetRts(true));
  EXPECT_FALSE(port.Purge(kPurgeAll));
  EXPECT_FALSE(port.ClearErrors(&status));
  EXPECT_EQ(port.LastError().sysErrno, EBADF);
}

// Also for the super-user, whom the exclusive terminal mode does not stop: the second
// opener fails at once and changes nothing on the line the first one uses.
TEST_F(PosixPortTest, ASecondOpenOfAHeldPortFailsAsInUseAndTheFirstKeepsWorking) {
  ASSERT_TRUE(port.Open(sim.SlavePath()));
  LineSettings odd = BoxLineSettings();
  odd.baud = 19200;
  ASSERT_TRUE(port.SetLineSettings(odd));
  PosixSerialPort second;
  EXPECT_FALSE(second.Open(sim.SlavePath()));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(second.LastError().sysErrno, EBUSY);
  EXPECT_EQ(second.LastError().windowsCode, kWinErrorSharingViolation);
  EXPECT_NE(second.LastError().message.find("in use by another program"), std::string::npos)
      << second.LastError().message;

  LineSettings now;
  ASSERT_TRUE(port.GetLineSettings(&now));
  EXPECT_EQ(now.baud, 19200u);
  const Bytes probe = {0x18, 0x06, 0x06, 0x55, 0xAA, 0x23};
  ASSERT_EQ(port.Write(probe.data(), probe.size()), 6);
  ASSERT_TRUE(sim.WaitForReceived(6, kWait));
  EXPECT_EQ(sim.ReceivedBytes(), probe);

  // Closing lets the port go: the second opener now gets it, and the first cannot.
  ASSERT_TRUE(port.Close());
  EXPECT_TRUE(second.Open(sim.SlavePath()));
  EXPECT_FALSE(port.Open(sim.SlavePath()));
}
