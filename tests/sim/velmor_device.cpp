#include "tests/sim/velmor_device.h"

#include "core/device_kinds.h"

namespace {

// The transmitter's two detail status bytes, as the database image keeps them.
constexpr unsigned kImageDetailStatus = 22;

bool IsWriteFunction(uint8_t function) {
  switch (function) {
    case 0x11: case 0x12: case 0x13: case 0x15: case 0x17: case 0x18: return true;
    default: return false;
  }
}

// The read function whose memory a write function changes (0: none kept in the image).
uint8_t ReadFunctionOf(uint8_t writeFunction) {
  switch (writeFunction) {
    case 0x11: return 0x09;
    case 0x13: return 0x0B;
    default: return 0;
  }
}

}  // namespace

void SetVelmorCustomSensor(DeviceImage& image) {
  image.SetByte(59, 0x20);
  image.SetByte(308, 0x1F);
  image.Normalise();
}

bool VelmorDevice::IsDetailStatusRead(const std::vector<uint8_t>& frame) {
  return frame.size() == 4 && frame[0] == kCommandFunction && frame[1] == 4 && frame[2] == kReadDetailStatus;
}

void VelmorDevice::WriteReplyTimes(uint8_t lead, uint8_t status, int n) {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  lead_ = lead;
  status_ = status;
  scripted_ = n;
}

std::vector<VelmorDevice::Bytes> VelmorDevice::Writes() const {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  return writes_;
}

void VelmorDevice::ClearWrites() {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  writes_.clear();
}

void VelmorDevice::ApplyWrite(uint8_t readFunction, uint8_t address, const Bytes& data) {
  for (const device_kinds::Item& row : device_kinds::ItemsOf(7)) {
    if (row.request[0] != readFunction) continue;
    const unsigned start = row.request[2];
    for (const device_kinds::Placement& p : row.places) {
      if (p.count == 0) break;
      if (p.data < 0) continue;
      for (unsigned i = 0; i < p.count; ++i) {
        const unsigned at = start + static_cast<unsigned>(p.data) + i;  // device memory address
        if (at < address || at >= address + data.size()) continue;
        const uint8_t value = data[at - address];
        const unsigned n = p.image + i;
        const uint8_t old = image_.Byte(n);
        image_.SetByte(n, static_cast<uint8_t>((old & ~p.mask) | (value & p.mask)));
      }
    }
  }
}

std::vector<uint8_t> VelmorDevice::AnswerFrame(const std::vector<uint8_t>& frame) {
  if (std::optional<Bytes> reply = image_.DirectReply(frame)) return *reply;
  if (IsDetailStatusRead(frame)) {
    return MakeReply(kStatusOk, {image_.Byte(kImageDetailStatus), image_.Byte(kImageDetailStatus + 1)});
  }
  const uint8_t function = frame[0];
  if (!IsWriteFunction(function) || frame.size() < 4) return {};
  std::lock_guard<std::mutex> lock(deviceMutex_);
  writes_.push_back(frame);
  uint8_t lead = kStatusOk;
  uint8_t status = 0;
  if (scripted_ != 0) {
    lead = lead_;
    status = status_;
    if (scripted_ > 0) --scripted_;
  }
  const bool applied = (lead & 0x30) == 0x10 && (status & 0x70) == 0;
  if (applied) {
    if (const uint8_t readFunction = ReadFunctionOf(function)) {
      ApplyWrite(readFunction, frame[2], Bytes(frame.begin() + 3, frame.end() - 1));
    }
  }
  return MakeReply(lead, {status});
}
