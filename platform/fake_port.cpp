#include "platform/fake_port.h"

#include <cerrno>
#include <cstring>

bool FakePort::Fail(int sysErrno, const std::string& what) {
  lastError_.sysErrno = sysErrno;
  lastError_.windowsCode = WindowsErrorFromErrno(sysErrno);
  lastError_.message = what + " (port \"" + name_ + "\"): " + std::strerror(sysErrno);
  return false;
}

// Answers false (with the error recorded) when a scripted failure of op is due, or when
// the port is closed and op needs it open.
bool FakePort::TakeFailure(FakePortOp op, const char* what) {
  auto it = failures_.find(op);
  if (it != failures_.end() && it->second.times != 0) {
    if (it->second.times > 0) --it->second.times;
    Fail(it->second.sysErrno, what);
    return false;
  }
  if (op != FakePortOp::Open && op != FakePortOp::Close && !open_) {
    Fail(EBADF, std::string(what) + ": the port is not open");
    return false;
  }
  return true;
}

bool FakePort::Open(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  name_ = name;
  open_ = false;
  if (!TakeFailure(FakePortOp::Open, "Cannot open the serial port")) return false;
  open_ = true;
  ++openCount_;
  lastError_ = PortError{};
  return true;
}

bool FakePort::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return true;
  if (!TakeFailure(FakePortOp::Close, "Cannot close the serial port")) return false;
  open_ = false;
  return true;
}

bool FakePort::IsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

bool FakePort::GetLineSettings(LineSettings* settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!TakeFailure(FakePortOp::GetLineSettings, "Cannot read the line settings")) return false;
  *settings = settings_;
  return true;
}

bool FakePort::SetLineSettings(const LineSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!TakeFailure(FakePortOp::SetLineSettings, "Cannot set the line settings")) return false;
  std::string why;
  if (int error = CheckLineSettings(settings, &why); error != 0) return Fail(error, why);
  settings_ = settings;
  dtr_ = settings.dtr == DtrControl::Enable;
  rts_ = settings.rts == RtsControl::Enable;
  return true;
}

bool FakePort::SetTimeouts(const PortTimeouts& timeouts) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!TakeFailure(FakePortOp::SetTimeouts, "Cannot set the time-outs")) return false;
  timeouts_ = timeouts;
  return true;
}

bool FakePort::GetTimeouts(PortTimeouts* timeouts) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!TakeFailure(FakePortOp::GetTimeouts, "Cannot read the time-outs")) return false;
  *timeouts = timeouts_;
  return true;
}

bool FakePort::SetDtr(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!TakeFailure(FakePortOp::SetDtr, "Cannot set DTR")) return false;
  dtr_ = on;
  return true;
}

bool FakePort::SetRts(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!TakeFailure(FakePortOp::SetRts, "Cannot set RTS")) return false;
  rts_ = on;
  return true;
}

bool FakePort::Purge(unsigned flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!TakeFailure(FakePortOp::Purge, "Cannot purge the port")) return false;
  purges_.push_back(flags);
  if (flags & kPurgeRxClear) input_.clear();
  if (flags & kPurgeTxClear) outQueue_ = 0;
  return true;
}

bool FakePort::ClearErrors(LineStatus* status) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!TakeFailure(FakePortOp::ClearErrors, "Cannot read the port status")) return false;
  LineStatus result;
  result.errors = pendingErrors_;
  result.holds = holds_;
  result.inQueue = static_cast<uint32_t>(input_.size());
  result.outQueue = outQueue_;
  pendingErrors_ = 0;
  if (status) *status = result;
  return true;
}

long FakePort::BytesWaiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!TakeFailure(FakePortOp::BytesWaiting, "Cannot read the input queue")) return -1;
  return static_cast<long>(input_.size());
}

long FakePort::Read(uint8_t* buffer, size_t max) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!TakeFailure(FakePortOp::Read, "Reading from the port failed")) return -1;
  size_t count = 0;
  while (count < max && !input_.empty()) {
    buffer[count++] = input_.front();
    input_.pop_front();
  }
  return static_cast<long>(count);
}

long FakePort::Write(const uint8_t* data, size_t size) {
  std::vector<uint8_t> taken;
  std::function<void(const std::vector<uint8_t>&)> onWrite;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!TakeFailure(FakePortOp::Write, "Writing to the port failed")) return -1;
    size_t count = maxPerWrite_ == 0 ? size : std::min(size, maxPerWrite_);
    taken.assign(data, data + count);
    writes_.push_back(taken);
    rtsDuringWrite_ = rts_ || settings_.rts == RtsControl::Toggle;
    onWrite = onWrite_;
  }
  if (onWrite && !taken.empty()) onWrite(taken);
  return static_cast<long>(taken.size());
}

void FakePort::FailOn(FakePortOp op, int sysErrno, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_[op] = Failure{sysErrno, times};
}

void FakePort::ClearFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.clear();
}

void FakePort::SetMaxBytesPerWrite(size_t max) {
  std::lock_guard<std::mutex> lock(mutex_);
  maxPerWrite_ = max;
}

void FakePort::InjectLineErrors(uint32_t errors) {
  std::lock_guard<std::mutex> lock(mutex_);
  pendingErrors_ |= errors;
}

void FakePort::SetHolds(uint32_t holds) {
  std::lock_guard<std::mutex> lock(mutex_);
  holds_ = holds;
}

void FakePort::SetOutQueue(uint32_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  outQueue_ = count;
}

void FakePort::QueueInput(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  input_.insert(input_.end(), bytes.begin(), bytes.end());
}

void FakePort::SetOnWrite(std::function<void(const std::vector<uint8_t>&)> onWrite) {
  std::lock_guard<std::mutex> lock(mutex_);
  onWrite_ = std::move(onWrite);
}

std::vector<uint8_t> FakePort::Written() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint8_t> all;
  for (const auto& write : writes_) all.insert(all.end(), write.begin(), write.end());
  return all;
}

std::vector<std::vector<uint8_t>> FakePort::Writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_;
}

void FakePort::ClearWritten() {
  std::lock_guard<std::mutex> lock(mutex_);
  writes_.clear();
}

std::vector<unsigned> FakePort::PurgeCalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return purges_;
}

void FakePort::ClearPurgeCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  purges_.clear();
}

size_t FakePort::PendingInput() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return input_.size();
}

int FakePort::OpenCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return openCount_;
}

LineSettings FakePort::CurrentSettings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

PortTimeouts FakePort::CurrentTimeouts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timeouts_;
}

bool FakePort::Dtr() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dtr_;
}

bool FakePort::Rts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rts_;
}

bool FakePort::RtsDuringLastWrite() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rtsDuringWrite_;
}
