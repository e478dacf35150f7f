/*
 * Simulates a device behind an InterfaceBox for tests, and Attach installs BoxReply as the box's
 * transmitter. Each request is logged, then answered by the first matching scripted silence, or by
 * the first matching scripted answer. Failing those, built-in handlers store the written bytes
 * into image_ and read them back. Anything still unanswered goes to live_ and last to identity_.
 * The scripting setters and the request log share mutex_, which is released before live_ or
 * identity_ is asked.
 */
#include "tests/sim/arvo_device.h"

#include <algorithm>

namespace {

constexpr unsigned kImageRange = 9;      // LRV (3 bytes), span (3 bytes)
constexpr unsigned kImageDamping = 15;
constexpr unsigned kImageModes = 32;
constexpr unsigned kImageMeterUnits = 257;
// The flow limits sit in two 3-byte fields, the lower at 258 and the upper at 261.
constexpr unsigned kImageFlowLower = 258;
constexpr unsigned kImageFlowUpper = 261;
// The detail status byte that holds flag 11 ("Output Mode"), and the flag's bit.
constexpr unsigned kImageOutputModeByte = 23;
constexpr uint8_t kOutputModeBit = 0x08;
// Requests with these command bytes change whether live_ holds its output, and BoxReply then
// mirrors that into the detail status.
constexpr uint8_t kSetOutput = 0x86;
constexpr uint8_t kClearOutput = 0x87;

// False for a prefix longer than the request, so an empty prefix matches every request.
bool StartsWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

void ArvoDevice::Attach(InterfaceBox& box, Clock* clock) {
  identity_.Attach(box, clock);
  // The box calls back into this object, which must stay alive for as long as the box may
  // transmit.
  box.SetTransmitter([this](const Bytes& request) { return BoxReply(request); });
}

ArvoDevice::Bytes ArvoDevice::Reply(Bytes reply) {
  // Appends the check byte that InterfaceBox::Xor computes over the reply built so far.
  reply.push_back(InterfaceBox::Xor(reply));
  return reply;
}

std::optional<ArvoDevice::Bytes> ArvoDevice::BoxReply(const Bytes& request) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Every request is logged, including those that are then left unanswered.
  requests_.push_back(request);
  // Silences are checked before answers, so a prefix scripted both ways is ignored first. Each
  // entry counts down and stops matching at zero.
  for (auto& [prefix, times] : silent_) {
    if (times > 0 && StartsWith(request, prefix)) {
      --times;
      return std::nullopt;
    }
  }
  for (Answer& scripted : answers_) {
    if (scripted.times > 0 && StartsWith(request, scripted.prefix)) {
      --scripted.times;
      return Reply(scripted.answer);
    }
  }
  if (request.empty()) return std::nullopt;
  const uint8_t command = request[0];
  // Copies up to count request bytes, starting at offset from, into the image at offset at,
  // stopping at the request's end.
  auto store = [this, &request](unsigned at, size_t from, size_t count) {
    for (size_t i = 0; i < count && from + i < request.size(); ++i) {
      image_.SetByte(at + static_cast<unsigned>(i), request[from + i]);
    }
  };
  if (command == 0x11 && request.size() == 7) {
    store(kImageRange, 1, 6);
    return Reply({0x00});
  }
  if (command == 0x31 && request.size() == 2) {
    store(kImageDamping, 1, 1);
    return Reply({0x00});
  }
  if (command == 0x91) {
    // The first storing_ polls report a second byte of 1, and every later poll reports 0.
    if (storing_ > 0) {
      --storing_;
      return Reply({0x00, 0x01});
    }
    return Reply({0x00, 0x00});
  }
  if (request == Bytes{0xB0, 0x3B}) return Reply({0x00, meterBlock_});
  if (request == Bytes{0xB0, 0xF6}) {
    Bytes reply = {0x00, 0xF6};
    // Read back in the order written: the upper field, then the lower, after the echoed 0xF6.
    for (unsigned i = 0; i < 3; ++i) reply.push_back(image_.Byte(kImageFlowUpper + i));
    for (unsigned i = 0; i < 3; ++i) reply.push_back(image_.Byte(kImageFlowLower + i));
    return Reply(reply);
  }
  if (request == Bytes{0xB1, 0x0B}) return Reply({finalStatus_});
  if (command == 0xB1 && request.size() >= 2) {
    switch (request[1]) {
      case 0x18: store(kImageMeterUnits, 2, 1); return Reply({0x00});
      case 0xF6:
        store(kImageFlowUpper, 2, 3);
        store(kImageFlowLower, 5, 3);
        return Reply({0x00});
      case 0x04: store(kImageModes, 2, 1); return Reply({0x00});
      default: break;
    }
  }
  // Unlocked before delegating, so live_ and identity_ run without mutex_ held.
  lock.unlock();
  if (std::optional<Bytes> live = live_.BoxReply(request)) {
    // Its detail status says whether it holds its output, in the status read as in the
    // database an upload reads, as a pressure transmitter's does.
    if (command == kSetOutput || command == kClearOutput) {
      const uint8_t status = image_.Byte(kImageOutputModeByte);
      // For example, a status of 0x10 becomes 0x18 while the output is held, and 0x10 again once
      // it is released.
      image_.SetByte(kImageOutputModeByte,
                     static_cast<uint8_t>(live_.HeldOutput(1) ? status | kOutputModeBit : status & ~kOutputModeBit));
    }
    return live;
  }
  // Requests that nothing else answered go to identity_.
  return identity_.BoxReply(request);
}

void ArvoDevice::SilentTimes(const Bytes& prefix, int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_.emplace_back(prefix, n);
}

void ArvoDevice::AnswerTimes(const Bytes& prefix, const Bytes& answer, int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(Answer{prefix, answer, n});
}

void ArvoDevice::StoringTimes(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces any count left over rather than adding to it.
  storing_ = n;
}

void ArvoDevice::SetMeterBlock(uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  meterBlock_ = value;
}

void ArvoDevice::SetFinalStatus(uint8_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  finalStatus_ = status;
}

void ArvoDevice::SetGeneric(uint16_t number, uint8_t type, const Bytes& value) {
  live_.SetGeneric(number, type, value);
}

std::optional<std::pair<uint8_t, ArvoDevice::Bytes>> ArvoDevice::Generic(uint16_t number) const {
  return live_.Generic(number);
}

std::vector<ArvoDevice::Bytes> ArvoDevice::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy, so the caller can inspect it while the device keeps logging.
  return requests_;
}

void ArvoDevice::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}
