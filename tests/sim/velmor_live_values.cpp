#include "tests/sim/velmor_live_values.h"

#include <cstring>

namespace {

constexpr uint8_t kReadValue = 0x0C;

bool IsValueRead(const std::vector<uint8_t>& frame) {
  return frame.size() == 5 && frame[0] == kReadValue && frame[1] == 5 && frame[3] == 4 &&
         (frame[2] == 0 || frame[2] == 4 || frame[2] == 8 || frame[2] == 12);
}

}  // namespace

void VelmorLiveDevice::SetValue(uint8_t address, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  std::lock_guard<std::mutex> lock(liveMutex_);
  values_[address] = {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
                      static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}

void VelmorLiveDevice::SetLiveLead(uint8_t lead) {
  std::lock_guard<std::mutex> lock(liveMutex_);
  lead_ = lead;
}

void VelmorLiveDevice::SetDetailStatus(uint8_t first, uint8_t second) {
  std::lock_guard<std::mutex> lock(liveMutex_);
  detail_[0] = first;
  detail_[1] = second;
}

void VelmorLiveDevice::SilentLive(bool silent) {
  std::lock_guard<std::mutex> lock(liveMutex_);
  silent_ = silent;
}

std::vector<VelmorLiveDevice::LiveRead> VelmorLiveDevice::LiveReads() const {
  std::lock_guard<std::mutex> lock(liveMutex_);
  return reads_;
}

std::vector<uint32_t> VelmorLiveDevice::TicksOf(const Bytes& frame) const {
  std::lock_guard<std::mutex> lock(liveMutex_);
  std::vector<uint32_t> ticks;
  for (const LiveRead& read : reads_) {
    if (read.frame == frame) ticks.push_back(read.tick);
  }
  return ticks;
}

void VelmorLiveDevice::ClearLiveReads() {
  std::lock_guard<std::mutex> lock(liveMutex_);
  reads_.clear();
}

std::vector<uint8_t> VelmorLiveDevice::AnswerFrame(const std::vector<uint8_t>& frame) {
  const bool value = IsValueRead(frame);
  if (!value && !IsDetailStatusRead(frame)) return VelmorDevice::AnswerFrame(frame);
  std::lock_guard<std::mutex> lock(liveMutex_);
  reads_.push_back({frame, clock_ != nullptr ? clock_->Tick() : 0});
  if (silent_) return {};
  if (!value) return MakeReply(lead_, {detail_[0], detail_[1]});
  auto it = values_.find(frame[2]);
  if (it != values_.end()) return MakeReply(lead_, it->second);
  return MakeReply(lead_, live_.DirectValue(frame[2]).value_or(Bytes{0, 0, 0, 0}));
}
