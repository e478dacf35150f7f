/*
 * Models a device with 256 bytes of memory that read and write frames address. AnswerFrame decodes
 * a frame, reads or fills memory and builds the reply with the current reply status. A busy count
 * can turn write frames away without applying them. All state sits under deviceMutex_, so tests
 * may script it or inspect it while another thread answers frames.
 */
#include "tests/sim/test_device.h"

std::vector<uint8_t> TestDevice::ReadRequest(uint8_t address, uint8_t count) {
  return MakeRequest(kReadFunction, address, {count});
}

std::vector<uint8_t> TestDevice::WriteRequest(uint8_t address, const std::vector<uint8_t>& data) {
  return MakeRequest(kWriteFunction, address, data);
}

void TestDevice::Store(uint8_t address, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  // Addresses wrap: Store(0xFE, {1, 2, 3}) writes 0xFE, 0xFF and then 0x00.
  for (size_t i = 0; i < bytes.size(); ++i) memory_[(address + i) & 0xFF] = bytes[i];
}

std::vector<uint8_t> TestDevice::Load(uint8_t address, size_t count) const {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count; ++i) bytes.push_back(memory_[(address + i) & 0xFF]);
  return bytes;
}

void TestDevice::BusyTimes(int n) {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  busyLeft_ = n;
}

int TestDevice::BusyLeft() const {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  return busyLeft_;
}

void TestDevice::SetReplyStatus(uint8_t status) {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  replyStatus_ = status;
}

int TestDevice::WritesApplied() const {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  return writesApplied_;
}

int TestDevice::BusyAnswers() const {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  return busyAnswers_;
}

std::vector<uint8_t> TestDevice::AnswerFrame(const std::vector<uint8_t>& frame) {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  const uint8_t function = frame[0];
  // A read must be exactly five bytes long, with the address at index 2 and the count at index 3.
  if (function == kReadFunction && frame.size() == 5) {
    const uint8_t address = frame[2];
    std::vector<uint8_t> data;
    for (unsigned i = 0; i < frame[3]; ++i) data.push_back(memory_[(address + i) & 0xFF]);
    return MakeReply(replyStatus_, data);
  }
  if (function == kWriteFunction && frame.size() >= 4) {
    // Each busy answer uses up one of busyLeft_ and leaves memory as it was.
    if (busyLeft_ > 0) {
      --busyLeft_;
      ++busyAnswers_;
      return MakeReply(replyStatus_, {kBusyStatusByte});
    }
    const uint8_t address = frame[2];
    // Data runs from index 3 up to the byte before the last, so the final frame byte is never
    // stored.
    for (size_t i = 3; i + 1 < frame.size(); ++i) memory_[(address + i - 3) & 0xFF] = frame[i];
    ++writesApplied_;
    return MakeReply(replyStatus_, {0x00});
  }
  return MakeReply(replyStatus_, {});
}
