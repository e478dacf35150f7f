#pragma once
// The serial port on a Linux terminal device (a UART, a USB adapter or a pseudo-terminal)
// through termios. Always raw and non-blocking: reads take what is waiting, writes are
// bounded by the write time-out. Modem-line and error-count calls that a pseudo-terminal
// rejects are ignored where the operation does not depend on them.

#include "platform/serial_port.h"

class PosixSerialPort : public SerialPort {
 public:
  PosixSerialPort() = default;
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  // Opens and locks the port. A port that another program, or another port object of this
  // one, holds fails at once with EBUSY (a sharing violation): "in use by another program".
  bool Open(const std::string& name) override;
  // Releases the descriptor. Linux frees a descriptor even when close() reports an error,
  // so the port always ends closed; an error is still recorded in LastError().
  bool Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  const std::string& Name() const override { return name_; }

  bool GetLineSettings(LineSettings* settings) override;
  bool SetLineSettings(const LineSettings& settings) override;
  bool SetTimeouts(const PortTimeouts& timeouts) override;
  bool GetTimeouts(PortTimeouts* timeouts) override;
  bool SetDtr(bool on) override;
  bool SetRts(bool on) override;
  bool Purge(unsigned flags) override;
  bool ClearErrors(LineStatus* status) override;
  long BytesWaiting() override;
  long Read(uint8_t* buffer, size_t max) override;
  long Write(const uint8_t* data, size_t size) override;
  const PortError& LastError() const override { return lastError_; }

  // The open descriptor (-1 when closed), for tests and for waiting on input with poll().
  int NativeHandle() const { return fd_; }

 private:
  bool Fail(int sysErrno, const std::string& what);
  bool FailClosed(const std::string& what);
  bool SetModemLine(int line, bool on);
  // Waits until the output queue is empty or the deadline (steady-clock ms) passes.
  void WaitUntilSent(int64_t deadlineMs);

  int fd_ = -1;
  std::string name_;
  PortError lastError_;
  LineSettings settings_;  // the DTR/RTS controls last set; the rest is read from the port
  PortTimeouts timeouts_;
  bool haveCounts_ = false;  // the driver reports line-error counts
  // Line-error counts of the driver at the last ClearErrors.
  struct ErrorCounts {
    int frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
  } counts_;
};
