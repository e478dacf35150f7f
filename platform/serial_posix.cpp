#include "platform/serial_posix.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/serial_baud.h"
#include "platform/serial_termios.h"

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Bits per character on the line: start, data, parity, stop.
uint32_t BitsPerCharacter(const LineSettings& settings) {
  uint32_t bits = 1 + settings.dataBits + (settings.parity == Parity::None ? 0 : 1);
  return bits + (settings.stopBits == StopBits::Two ? 2 : 1);
}

// Bytes received and not yet read. The kernel hands received bytes to the terminal a moment
// after they arrive; a zero-time poll first makes it finish that hand-over, so the count
// includes every byte that reached the port before the call.
void FinishHandOver(int fd) {
  struct pollfd pfd {fd, POLLIN, 0};
  ::poll(&pfd, 1, 0);
}

int InputQueue(int fd, int* waiting) {
  FinishHandOver(fd);
  return ::ioctl(fd, FIONREAD, waiting);
}

// Extra time a write may take beyond the bytes' time on the line.
constexpr uint32_t kWriteMarginMs = 100;

}  // namespace

PosixSerialPort::~PosixSerialPort() { Close(); }

bool PosixSerialPort::Fail(int sysErrno, const std::string& what) {
  lastError_.sysErrno = sysErrno;
  lastError_.windowsCode = WindowsErrorFromErrno(sysErrno);
  lastError_.message = what + " (port \"" + name_ + "\"): " + std::strerror(sysErrno);
  return false;
}

bool PosixSerialPort::FailClosed(const std::string& what) {
  return Fail(EBADF, what + ": the port is not open");
}

bool PosixSerialPort::Open(const std::string& name) {
  if (IsOpen() && !Close()) return false;
  name_ = name;
  lastError_ = PortError{};
  settings_ = LineSettings{};
  timeouts_ = PortTimeouts{};
  const std::string path = PortDevicePath(name);
  if (path.empty()) return Fail(ENOENT, "Cannot open the serial port: no port name");

  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(errno, "Cannot open the serial port " + path);
  // The port is ours alone while we hold it: a second program (or a second port object of
  // this one) that opened it too would put its own bytes into a running exchange. The
  // exclusive terminal mode set below does not stop a program run by the super-user, so
  // the port is also locked, before anything on it is changed; the lock goes with the
  // descriptor. A device that takes no locks is used as it is.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    return Fail(EBUSY, "The serial port is in use by another program");
  }
  // Refuse anything that is not a terminal, so that a mistyped name never has bytes written
  // into a file.
  struct termios tio {};
  if (::tcgetattr(fd, &tio) != 0) {
    int error = errno;
    ::close(fd);
    return Fail(error, "Cannot use " + path + " as a serial port");
  }
  serial_termios::MakeRaw(&tio);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    int error = errno;
    ::close(fd);
    return Fail(error, "Cannot set raw mode on " + path);
  }
  // Nobody else may open the port while we hold it. Dropped again in Close().
  ::ioctl(fd, TIOCEXCL);
  fd_ = fd;

  struct serial_icounter_struct counts {};
  haveCounts_ = ::ioctl(fd_, TIOCGICOUNT, &counts) == 0;
  counts_ = {counts.frame, counts.overrun, counts.parity, counts.brk, counts.buf_overrun};
  return true;
}

bool PosixSerialPort::Close() {
  if (fd_ < 0) return true;
  ::ioctl(fd_, TIOCNXCL);
  ::flock(fd_, LOCK_UN);
  int result = ::close(fd_);
  fd_ = -1;
  haveCounts_ = false;
  if (result != 0 && errno != EINTR) Fail(errno, "Closing the serial port reported an error");
  return true;
}

bool PosixSerialPort::GetLineSettings(LineSettings* settings) {
  if (fd_ < 0) return FailClosed("Cannot read the line settings");
  struct termios tio {};
  if (::tcgetattr(fd_, &tio) != 0) return Fail(errno, "Cannot read the line settings");
  LineSettings result = serial_termios::Decode(tio);
  result.dtr = settings_.dtr;
  result.rts = settings_.rts;
  uint32_t baud = 0;
  if (serial_baud::GetBaud(fd_, &baud) == 0) result.baud = baud;
  *settings = result;
  return true;
}

bool PosixSerialPort::SetLineSettings(const LineSettings& settings) {
  if (fd_ < 0) return FailClosed("Cannot set the line settings");
  std::string why;
  if (int error = CheckLineSettings(settings, &why); error != 0) return Fail(error, why);

  struct termios saved {};
  if (::tcgetattr(fd_, &saved) != 0) return Fail(errno, "Cannot read the line settings");
  struct termios tio = saved;
  bool standard = serial_termios::Encode(settings, &tio);
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return Fail(errno, "Cannot set the line settings");
  if (!standard) {
    int error = serial_baud::SetCustomBaud(fd_, settings.baud);
    if (error != 0) {
      ::tcsetattr(fd_, TCSANOW, &saved);
      return Fail(error, "Cannot set the line rate " + std::to_string(settings.baud));
    }
  }

  // Modem lines: a pseudo-terminal has none, which must not fail the settings.
  settings_ = settings;
  PortError kept = lastError_;
  SetModemLine(TIOCM_DTR, settings.dtr == DtrControl::Enable);
  SetModemLine(TIOCM_RTS, settings.rts == RtsControl::Enable);
  lastError_ = kept;
  return true;
}

bool PosixSerialPort::SetTimeouts(const PortTimeouts& timeouts) {
  if (fd_ < 0) return FailClosed("Cannot set the time-outs");
  timeouts_ = timeouts;
  return true;
}

bool PosixSerialPort::GetTimeouts(PortTimeouts* timeouts) {
  if (fd_ < 0) return FailClosed("Cannot read the time-outs");
  *timeouts = timeouts_;
  return true;
}

bool PosixSerialPort::SetModemLine(int line, bool on) {
  if (fd_ < 0) return FailClosed("Cannot set a modem line");
  int bits = line;
  if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
    return Fail(errno, "Cannot set a modem line");
  }
  return true;
}

bool PosixSerialPort::SetDtr(bool on) { return SetModemLine(TIOCM_DTR, on); }

bool PosixSerialPort::SetRts(bool on) { return SetModemLine(TIOCM_RTS, on); }

bool PosixSerialPort::Purge(unsigned flags) {
  if (fd_ < 0) return FailClosed("Cannot purge the port");
  bool rx = (flags & kPurgeRxClear) != 0;
  bool tx = (flags & kPurgeTxClear) != 0;
  if (!rx && !tx) return true;
  int queue = rx && tx ? TCIOFLUSH : (rx ? TCIFLUSH : TCOFLUSH);
  if (::tcflush(fd_, queue) != 0) return Fail(errno, "Cannot purge the port");
  return true;
}

bool PosixSerialPort::ClearErrors(LineStatus* status) {
  if (fd_ < 0) return FailClosed("Cannot read the port status");
  LineStatus result;
  int waiting = 0;
  if (InputQueue(fd_, &waiting) != 0) return Fail(errno, "Cannot read the port status");
  result.inQueue = static_cast<uint32_t>(std::max(waiting, 0));
  int unsent = 0;
  if (::ioctl(fd_, TIOCOUTQ, &unsent) == 0) result.outQueue = static_cast<uint32_t>(std::max(unsent, 0));
  // Line errors are the growth of the driver's error counts since the last look.
  struct serial_icounter_struct counts {};
  if (haveCounts_ && ::ioctl(fd_, TIOCGICOUNT, &counts) == 0) {
    if (counts.frame != counts_.frame) result.errors |= kLineErrorFrame;
    if (counts.overrun != counts_.overrun) result.errors |= kLineErrorOverrun;
    if (counts.parity != counts_.parity) result.errors |= kLineErrorParity;
    if (counts.brk != counts_.brk) result.errors |= kLineErrorBreak;
    if (counts.buf_overrun != counts_.bufOverrun) result.errors |= kLineErrorRxOver;
    counts_ = {counts.frame, counts.overrun, counts.parity, counts.brk, counts.buf_overrun};
  }
  if (status) *status = result;
  return true;
}

long PosixSerialPort::BytesWaiting() {
  if (fd_ < 0) {
    FailClosed("Cannot read the input queue");
    return -1;
  }
  int waiting = 0;
  if (InputQueue(fd_, &waiting) != 0) {
    Fail(errno, "Cannot read the input queue");
    return -1;
  }
  return std::max(waiting, 0);
}

long PosixSerialPort::Read(uint8_t* buffer, size_t max) {
  if (fd_ < 0) {
    FailClosed("Cannot read from the port");
    return -1;
  }
  if (max == 0) return 0;
  // A read sees the same bytes that BytesWaiting counted a moment before.
  FinishHandOver(fd_);
  for (;;) {
    ssize_t count = ::read(fd_, buffer, max);
    if (count >= 0) return static_cast<long>(count);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    Fail(errno, "Reading from the port failed");
    return -1;
  }
}

long PosixSerialPort::Write(const uint8_t* data, size_t size) {
  if (fd_ < 0) {
    FailClosed("Cannot write to the port");
    return -1;
  }
  if (size == 0) return 0;
  // The write may take as long as its time-out allows, but never less than the bytes need
  // on the line plus a margin, so a short time-out cannot cut a frame at a slow rate.
  uint64_t lineMs = (static_cast<uint64_t>(size) * BitsPerCharacter(settings_) * 1000 +
                     settings_.baud - 1) /
                    std::max<uint32_t>(settings_.baud, 1);
  uint64_t allowedMs = static_cast<uint64_t>(timeouts_.writeTotalMultiplier) * size +
                       timeouts_.writeTotalConstant;
  int64_t deadline = NowMs() + static_cast<int64_t>(std::max(allowedMs, lineMs + kWriteMarginMs));

  // RTS "toggle": raised for the write and dropped once the bytes have left. A port without
  // the line (a pseudo-terminal) still writes.
  bool toggle = settings_.rts == RtsControl::Toggle;
  PortError kept = lastError_;
  if (toggle) SetModemLine(TIOCM_RTS, true);
  lastError_ = kept;
  size_t done = 0;
  long result = 0;
  while (done < size) {
    ssize_t count = ::write(fd_, data + done, size - done);
    if (count > 0) {
      done += static_cast<size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      Fail(errno, "Writing to the port failed");
      result = -1;
      break;
    }
    int64_t left = deadline - NowMs();
    if (left <= 0) break;
    struct pollfd pfd {fd_, POLLOUT, 0};
    int ready = ::poll(&pfd, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) {
      Fail(errno, "Waiting to write to the port failed");
      result = -1;
      break;
    }
    if (ready == 0) break;
  }
  if (result == 0) {
    WaitUntilSent(deadline);
    result = static_cast<long>(done);
    if (done < size) Fail(ETIMEDOUT, "Not every byte could be written within the time-out");
  }
  if (toggle) {
    kept = lastError_;
    SetModemLine(TIOCM_RTS, false);
    lastError_ = kept;
  }
  return result;
}

void PosixSerialPort::WaitUntilSent(int64_t deadlineMs) {
  const uint32_t baud = std::max<uint32_t>(settings_.baud, 1);
  const uint32_t bits = BitsPerCharacter(settings_);
  for (;;) {
    int unsent = 0;
    bool queued = ::ioctl(fd_, TIOCOUTQ, &unsent) == 0 && unsent > 0;
    unsigned int lsr = 0;
    // The driver's queue may be empty while the last bytes are still in the transmitter;
    // ports without this query (pseudo-terminals, many USB adapters) count as done.
    bool shifting = !queued && ::ioctl(fd_, TIOCSERGETLSR, &lsr) == 0 && !(lsr & TIOCSER_TEMT);
    if (!queued && !shifting) return;
    int64_t left = deadlineMs - NowMs();
    if (left <= 0) return;
    // Sleep about as long as the queued bytes need on the line, then look again.
    uint64_t needMs = (static_cast<uint64_t>(std::max(unsent, 1)) * bits * 1000) / baud + 1;
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::min<int64_t>(left, static_cast<int64_t>(needMs))));
  }
}
