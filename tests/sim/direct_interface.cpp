#include "tests/sim/direct_interface.h"

#include <algorithm>

const std::vector<uint8_t> DirectInterface::kProbe = {0x18, 0x06, 0x06, 0x55, 0xAA, 0x23};
const std::vector<uint8_t> DirectInterface::kProbeAnswer = {0x05, 0x2A, 0x55};

namespace {
constexpr uint8_t kReadFunction = 0x0B;
constexpr uint8_t kReadShortFunction = 0x0C;
// The shortest frame: function, length and checksum.
constexpr size_t kMinFrame = 3;
}  // namespace

uint8_t DirectInterface::Checksum(const std::vector<uint8_t>& bytes) {
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint8_t>(sum);
}

std::vector<uint8_t> DirectInterface::MakeReply(uint8_t status, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> reply = {status, static_cast<uint8_t>(data.size() + 3)};
  reply.insert(reply.end(), data.begin(), data.end());
  reply.push_back(Checksum(reply));
  return reply;
}

std::vector<uint8_t> DirectInterface::MakeRequest(uint8_t function, uint8_t address,
                                                  const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> frame = {function, static_cast<uint8_t>(rest.size() + 4), address};
  frame.insert(frame.end(), rest.begin(), rest.end());
  frame.push_back(Checksum(frame));
  return frame;
}

DirectInterface::DirectInterface() : probeAnswer_(kProbeAnswer) {}

std::vector<uint8_t> DirectInterface::BytesArrived(const std::vector<uint8_t>& bytes,
                                                   SimOutput& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  // The program purges its line before it probes, so a probe starts afresh: bytes before it
  // (an unfinished frame, an interface-box command) are dropped.
  if (pending_.size() > kProbe.size()) {
    auto probeAt = std::search(pending_.begin() + 1, pending_.end(), kProbe.begin(), kProbe.end());
    if (probeAt != pending_.end()) {
      dropped_ += static_cast<size_t>(probeAt - pending_.begin());
      pending_.erase(pending_.begin(), probeAt);
    }
  }
  std::vector<uint8_t> now;
  while (pending_.size() >= 2) {
    const size_t length = pending_[1];
    if (length < kMinFrame) {
      // No frame is this short: the first byte cannot start one.
      pending_.erase(pending_.begin());
      ++dropped_;
      continue;
    }
    if (pending_.size() < length) break;
    std::vector<uint8_t> frame(pending_.begin(), pending_.begin() + static_cast<long>(length));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(length));
    frames_.push_back(frame);
    std::vector<uint8_t> body(frame.begin(), frame.end() - 1);
    if (Checksum(body) != frame.back()) {
      mismatches_.push_back(frame);
      continue;
    }
    if (frame == kProbe) {
      ++probes_;
      if (present_) now.insert(now.end(), probeAnswer_.begin(), probeAnswer_.end());
      continue;
    }
    if (!present_ || silent_) continue;
    std::vector<uint8_t> reply = AnswerFrame(frame);
    if (silentAfter_ && silentAfter_(frame)) {
      // Gone with the frame the transmitter just took.
      silentAfter_ = nullptr;
      silent_ = true;
      continue;
    }
    if (split_ && split_->first < reply.size()) {
      line.SendSplit(reply, split_->first, split_->second);
    } else if (lateMs_ > 0) {
      line.SendAfter(lateMs_, reply);
    } else {
      now.insert(now.end(), reply.begin(), reply.end());
    }
  }
  return now;
}

std::vector<uint8_t> DirectInterface::AnswerFrame(const std::vector<uint8_t>& frame) {
  if (auto it = replies_.find(frame); it != replies_.end()) return it->second;
  const uint8_t function = frame[0];
  if ((function == kReadFunction || function == kReadShortFunction) && frame.size() == 5) {
    const uint8_t address = frame[2];
    const uint8_t count = frame[3];
    std::vector<uint8_t> data;
    for (unsigned i = 0; i < count; ++i) data.push_back(memory_[(address + i) & 0xFF]);
    return MakeReply(kStatusOk, data);
  }
  return MakeReply(kStatusOk, {});
}

void DirectInterface::SetPresent(bool present) {
  std::lock_guard<std::mutex> lock(mutex_);
  present_ = present;
}

void DirectInterface::SetProbeAnswer(const std::vector<uint8_t>& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  probeAnswer_ = answer;
}

void DirectInterface::SetMemory(uint8_t address, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < bytes.size(); ++i) memory_[(address + i) & 0xFF] = bytes[i];
}

void DirectInterface::SetReply(const std::vector<uint8_t>& request,
                               const std::vector<uint8_t>& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[request] = reply;
}

void DirectInterface::Silent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = silent;
}

void DirectInterface::GoesSilentAfter(std::function<bool(const std::vector<uint8_t>&)> taken) {
  std::lock_guard<std::mutex> lock(mutex_);
  silentAfter_ = std::move(taken);
}

void DirectInterface::SplitReply(size_t firstLength, uint32_t gapMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  split_ = std::make_pair(firstLength, gapMs);
}

void DirectInterface::LateReply(uint32_t delayMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  lateMs_ = delayMs;
}

void DirectInterface::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = false;
  silentAfter_ = nullptr;
  split_.reset();
  lateMs_ = 0;
}

std::vector<std::vector<uint8_t>> DirectInterface::Frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

std::vector<std::vector<uint8_t>> DirectInterface::ChecksumMismatches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mismatches_;
}

size_t DirectInterface::DroppedBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

int DirectInterface::ProbesSeen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return probes_;
}

void DirectInterface::ClearRecord() {
  std::lock_guard<std::mutex> lock(mutex_);
  frames_.clear();
  mismatches_.clear();
  dropped_ = 0;
  probes_ = 0;
}
