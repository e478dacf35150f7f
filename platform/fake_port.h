#pragma once
// An in-memory serial port for unit tests: scripted failures of any operation, injected
// line errors and hold flags, queued input, and a record of every byte written. It stands
// in where a pseudo-terminal cannot produce the condition (parity or framing errors, a write
// that fails, a port that will not open).

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/serial_port.h"

enum class FakePortOp {
  Open,
  Close,
  GetLineSettings,
  SetLineSettings,
  SetTimeouts,
  GetTimeouts,
  SetDtr,
  SetRts,
  Purge,
  ClearErrors,
  BytesWaiting,
  Read,
  Write,
};

class FakePort : public SerialPort {
 public:
  static constexpr int kAlways = -1;

  FakePort() = default;

  // SerialPort. Every operation but Open and Close fails with EBADF while the port is closed.
  bool Open(const std::string& name) override;
  bool Close() override;
  bool IsOpen() const override;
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

  // Scripting. The next `times` calls of op fail with sysErrno (kAlways: every call until
  // cleared); a failed Write writes nothing, a failed Open leaves the port closed.
  void FailOn(FakePortOp op, int sysErrno, int times = kAlways);
  void ClearFailures();
  // Each Write call takes at most this many bytes (0: no limit), to test partial writes.
  void SetMaxBytesPerWrite(size_t max);
  // Line errors reported (then cleared) by the next ClearErrors.
  void InjectLineErrors(uint32_t errors);
  // Hold flags and unsent-output count reported by every ClearErrors until changed.
  void SetHolds(uint32_t holds);
  void SetOutQueue(uint32_t count);
  // Bytes that the far side sent: read by Read, counted by BytesWaiting.
  void QueueInput(const std::vector<uint8_t>& bytes);
  // Called after every successful Write with the bytes it took; may call QueueInput to
  // answer (the port's lock is not held).
  void SetOnWrite(std::function<void(const std::vector<uint8_t>&)> onWrite);

  // What happened.
  std::vector<uint8_t> Written() const;               // every byte written, in order
  std::vector<std::vector<uint8_t>> Writes() const;   // the bytes of each Write call
  void ClearWritten();
  std::vector<unsigned> PurgeCalls() const;           // the flags of each Purge
  void ClearPurgeCalls();
  size_t PendingInput() const;
  int OpenCount() const;                              // successful opens
  LineSettings CurrentSettings() const;
  PortTimeouts CurrentTimeouts() const;
  bool Dtr() const;
  bool Rts() const;
  // RTS as it stood while the last Write went out.
  bool RtsDuringLastWrite() const;

 private:
  bool TakeFailure(FakePortOp op, const char* what);
  bool Fail(int sysErrno, const std::string& what);

  mutable std::mutex mutex_;
  bool open_ = false;
  std::string name_;
  PortError lastError_;
  LineSettings settings_;
  PortTimeouts timeouts_;
  bool dtr_ = false;
  bool rts_ = false;
  bool rtsDuringWrite_ = false;
  struct Failure {
    int sysErrno = 0;
    int times = 0;
  };
  std::map<FakePortOp, Failure> failures_;
  size_t maxPerWrite_ = 0;
  uint32_t pendingErrors_ = 0;
  uint32_t holds_ = 0;
  uint32_t outQueue_ = 0;
  std::deque<uint8_t> input_;
  std::vector<std::vector<uint8_t>> writes_;
  std::vector<unsigned> purges_;
  int openCount_ = 0;
  std::function<void(const std::vector<uint8_t>&)> onWrite_;
};
