#pragma once
// The serial port as the link object and the serial-port control use it: one abstract
// interface with a POSIX termios implementation (serial_posix.h) and an in-memory one for
// tests (fake_port.h). Operations answer false (or -1) on failure and leave the reason in
// LastError(), the way the program reports port failures to the user.

#include <cstddef>
#include <cstdint>
#include <string>

enum class Parity : uint8_t { None, Odd, Even, Mark, Space };
enum class StopBits : uint8_t { One, OnePointFive, Two };
// DTR and RTS line control. Toggle raises RTS while a write goes out and drops it once the
// bytes have left the port.
enum class DtrControl : uint8_t { Disable, Enable };
enum class RtsControl : uint8_t { Disable, Enable, Toggle };

// Line settings of an open port. Every port runs raw: no echo, no character translation,
// no software or hardware flow control.
struct LineSettings {
  uint32_t baud = 9600;
  uint8_t dataBits = 8;  // 5 to 8
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  bool parityCheck = false;  // check the parity of received bytes
  DtrControl dtr = DtrControl::Disable;
  RtsControl rts = RtsControl::Disable;

  bool operator==(const LineSettings&) const = default;
};

// The direct interface: 9600 baud, 8 data bits, no parity, one stop bit, parity checking
// off, DTR off, RTS on.
LineSettings DirectLineSettings();
// The interface box: 9600 baud, 8 data bits, no parity, one stop bit, DTR on, RTS raised
// only while sending.
LineSettings BoxLineSettings();

// Time-outs in milliseconds, as the link sets them. Reads never wait (they take what is
// waiting), so only the write time-out is used: a write may take
// writeTotalMultiplier x bytes + writeTotalConstant ms, but never less than the time the
// bytes need on the line at the set rate plus a margin.
struct PortTimeouts {
  uint32_t readInterval = 0;
  uint32_t readTotalMultiplier = 0;
  uint32_t readTotalConstant = 0;
  uint32_t writeTotalMultiplier = 0;
  uint32_t writeTotalConstant = 0;

  bool operator==(const PortTimeouts&) const = default;
};

// Purge flags (the values the Windows port calls use). The abort flags have nothing to
// abort here, since no read or write is ever left running; they are accepted.
constexpr unsigned kPurgeTxAbort = 0x0001;
constexpr unsigned kPurgeRxAbort = 0x0002;
constexpr unsigned kPurgeTxClear = 0x0004;
constexpr unsigned kPurgeRxClear = 0x0008;
constexpr unsigned kPurgeAll = kPurgeTxAbort | kPurgeRxAbort | kPurgeTxClear | kPurgeRxClear;

// Line-error flags reported by ClearErrors (Windows values).
constexpr uint32_t kLineErrorRxOver = 0x0001;    // input buffer overflow
constexpr uint32_t kLineErrorOverrun = 0x0002;   // character-buffer overrun
constexpr uint32_t kLineErrorParity = 0x0004;
constexpr uint32_t kLineErrorFrame = 0x0008;
constexpr uint32_t kLineErrorBreak = 0x0010;
constexpr uint32_t kLineErrorTxFull = 0x0100;
constexpr uint32_t kLineErrorPrinterTimeout = 0x0200;
constexpr uint32_t kLineErrorIo = 0x0400;
constexpr uint32_t kLineErrorNotSelected = 0x0800;
constexpr uint32_t kLineErrorOutOfPaper = 0x1000;
constexpr uint32_t kLineErrorMode = 0x8000;

// Hold and status flags reported by ClearErrors.
constexpr uint32_t kHoldCts = 0x01;
constexpr uint32_t kHoldDsr = 0x02;
constexpr uint32_t kHoldRlsd = 0x04;
constexpr uint32_t kHoldXoff = 0x08;
constexpr uint32_t kHoldXoffSent = 0x10;
constexpr uint32_t kHoldEof = 0x20;
constexpr uint32_t kHoldTxImmediate = 0x40;

// What ClearErrors found: the line errors since the last call (then cleared), hold flags,
// bytes received and not yet read, bytes written and not yet sent.
struct LineStatus {
  uint32_t errors = 0;
  uint32_t holds = 0;
  uint32_t inQueue = 0;
  uint32_t outQueue = 0;

  // True when any error, hold flag or unsent output is present: the link treats each of
  // them as a line failure.
  bool Troubled() const { return errors != 0 || holds != 0 || outQueue != 0; }
};

// Why the last operation failed: the system errno, the Windows error number shown to users
// for it (WindowsErrorFromErrno), and a sentence for a log or message.
struct PortError {
  int sysErrno = 0;
  uint32_t windowsCode = 0;
  std::string message;
};

// Windows error numbers the user sees for a port failure.
constexpr uint32_t kWinErrorInvalidFunction = 1;
constexpr uint32_t kWinErrorFileNotFound = 2;
constexpr uint32_t kWinErrorPathNotFound = 3;
constexpr uint32_t kWinErrorTooManyOpenFiles = 4;
constexpr uint32_t kWinErrorAccessDenied = 5;
constexpr uint32_t kWinErrorInvalidHandle = 6;
constexpr uint32_t kWinErrorNotEnoughMemory = 8;
constexpr uint32_t kWinErrorWriteProtect = 19;
constexpr uint32_t kWinErrorGenFailure = 31;
constexpr uint32_t kWinErrorSharingViolation = 32;
constexpr uint32_t kWinErrorInvalidParameter = 87;
constexpr uint32_t kWinErrorBufferOverflow = 111;
constexpr uint32_t kWinErrorInvalidName = 123;
constexpr uint32_t kWinErrorFilenameTooLong = 206;
constexpr uint32_t kWinErrorOperationAborted = 995;
constexpr uint32_t kWinErrorIoDevice = 1117;
constexpr uint32_t kWinErrorSemTimeout = 1121;

// The Windows error number for a system errno (one table for the whole program); an errno
// the table does not know gives kWinErrorGenFailure, 0 gives 0.
uint32_t WindowsErrorFromErrno(int sysErrno);

// The device path for a port name: "COMn" (any case, n >= 1) is /dev/ttyS(n-1); every other
// name ("/dev/pts/3", "/dev/ttyUSB0") is taken as it is.
std::string PortDevicePath(const std::string& name);

// 0 when a port can run with these settings, else EINVAL (4 data bits, 1.5 stop bits, a rate
// of 0 and the like); *why then says what is wrong.
int CheckLineSettings(const LineSettings& settings, std::string* why);

// Port names equal for the link: compared without regard to case.
bool SamePortName(const std::string& a, const std::string& b);

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Opens the named port (see PortDevicePath) for reading and writing, exclusively. A port
  // that is already open is closed first. Fails at once when the name cannot be opened or
  // is not a terminal.
  virtual bool Open(const std::string& name) = 0;
  // Closes the port; false when closing failed (the port then stays open). Closing a closed
  // port succeeds.
  virtual bool Close() = 0;
  virtual bool IsOpen() const = 0;
  // The name given to the last Open.
  virtual const std::string& Name() const = 0;

  // Reads the line settings in force. The DTR and RTS controls are the ones last set.
  virtual bool GetLineSettings(LineSettings* settings) = 0;
  // Applies line settings (raw mode always). 4 data bits, 1.5 stop bits or a zero rate fail
  // with an invalid-parameter error and change nothing.
  virtual bool SetLineSettings(const LineSettings& settings) = 0;
  virtual bool SetTimeouts(const PortTimeouts& timeouts) = 0;
  virtual bool GetTimeouts(PortTimeouts* timeouts) = 0;

  // Raise or drop the modem lines. Fails on ports without modem lines (pseudo-terminals).
  virtual bool SetDtr(bool on) = 0;
  virtual bool SetRts(bool on) = 0;

  // Discards received bytes (kPurgeRxClear) and/or bytes not yet sent (kPurgeTxClear).
  virtual bool Purge(unsigned flags) = 0;
  // Reports and clears the line errors, with the queue counts.
  virtual bool ClearErrors(LineStatus* status) = 0;
  // Bytes received and not yet read; -1 on failure.
  virtual long BytesWaiting() = 0;

  // Reads up to max bytes that are already waiting; never waits. Answers the count (0 when
  // nothing waits) or -1 on failure.
  virtual long Read(uint8_t* buffer, size_t max) = 0;
  // Writes the bytes and waits until they have left the port, bounded by the write
  // time-out. Answers the count written (fewer than size when the time-out ran out) or -1 on
  // failure.
  virtual long Write(const uint8_t* data, size_t size) = 0;

  virtual const PortError& LastError() const = 0;
};
