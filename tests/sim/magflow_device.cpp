#include "tests/sim/magflow_device.h"

namespace {

// The detail status byte (read by 60, uploaded at 22-24) of flag 10 ("Digital Output
// Mode"), flag 12 ("I(out)1 Output Mode") and flag 15 ("Excitation Mode"), and their bits.
constexpr unsigned kImageModesByte = 23;
constexpr uint8_t kDigitalOutputModeBit = 0x04;
constexpr uint8_t kOutputModeBit = 0x10;
constexpr uint8_t kExcitationModeBit = 0x80;
constexpr uint8_t kDigitalOutputSub = 0x21;
constexpr uint8_t kExcitationCorrectSub = 0x2A;
constexpr uint8_t kExcitationCheckSub = 0x2E;

}  // namespace

void MagflowDevice::Attach(InterfaceBox& box, Clock* clock) {
  identity_.Attach(box, clock);
  box.SetTransmitter([this](const Bytes& request) { return BoxReply(request); });
}

MagflowDevice::Bytes MagflowDevice::Reply(Bytes reply) {
  reply.push_back(InterfaceBox::Xor(reply));
  return reply;
}

std::optional<MagflowDevice::Bytes> MagflowDevice::BoxReply(const Bytes& request) {
  std::optional<Bytes> reply = Answer(request);
  if (!reply || reply->front() != 0x00 || request.empty()) return reply;
  // Its detail status says whether it holds its current output (from Set Output, 86, until
  // Clear Output, 87), whether its digital output is forced (from Set Digital Output Mode,
  // B6 21, until Clear Digital Output Mode, B7 21) and whether it is in an excitation mode
  // (check: from B6 2E until B7 2E; correct: from B6 2A until B7 2A; one flag while either
  // is), in the status read as in the database an upload reads, as the meter's does.
  const uint8_t command = request[0];
  const uint8_t sub = request.size() >= 2 ? request[1] : 0;
  uint8_t bit = 0;
  bool held = false;
  if (command == 0x86 || command == 0x87) {
    bit = kOutputModeBit;
    held = live_.HeldOutput(1).has_value();
  } else if ((command == 0xB6 || command == 0xB7) && sub == kDigitalOutputSub) {
    bit = kDigitalOutputModeBit;
    held = command == 0xB6;
  } else if ((command == 0xB6 || command == 0xB7) && (sub == kExcitationCheckSub || sub == kExcitationCorrectSub)) {
    std::lock_guard<std::mutex> lock(mutex_);
    (sub == kExcitationCheckSub ? excitationCheck_ : excitationCorrect_) = command == 0xB6;
    bit = kExcitationModeBit;
    held = excitationCheck_ || excitationCorrect_;
  }
  if (bit != 0) {
    const uint8_t status = image_.Byte(kImageModesByte);
    image_.SetByte(kImageModesByte, static_cast<uint8_t>(held ? status | bit : status & ~bit));
  }
  return reply;
}

std::optional<MagflowDevice::Bytes> MagflowDevice::Answer(const Bytes& request) {
  std::unique_lock<std::mutex> lock(mutex_);
  requests_.push_back(request);
  if (request.empty()) return std::nullopt;
  const uint8_t sub = request.size() >= 2 ? request[1] : 0;
  if (refuseCommand_ != 0 && request[0] == refuseCommand_ && sub == refuseSub_) return Reply({refuseStatus_});
  switch (request[0]) {
    case 0x91:
      if (storing_ > 0) {
        --storing_;
        return Reply({0x00, 0x01});
      }
      return Reply({0x00, 0x00});
    case 0x11: case 0x31: case 0x41: case 0xF1: return Reply({0x00});
    case 0xB0:
      if (sub == 0x23) return Reply({0x00, function_[0], function_[1], function_[2]});
      if (sub == 0x3B) return Reply({0x00, 0x00});
      if (sub == 0x04) return Reply({0x00, block4_[0], block4_[1], block4_[2], 0x00, 0x00});
      break;
    case 0xB1:
      if (sub == 0x0B) return Reply({finalStatus_});
      return Reply({0x00});
    // The service procedures of the calibration and service cards: excitation steps (B2,
    // B3), reset total (B5), modes set and cleared (B6, B7), data recovery (95, E5),
    // clear error history (4E), correct input (75). Each is accepted; setting the digital
    // output mode answers one data byte more.
    case 0xB2: case 0xB3: case 0xB5: case 0xB7: case 0x4E: case 0x95: case 0xE5: case 0x75:
      return Reply({0x00});
    case 0xB6:
      if (sub == 0x21) return Reply({0x00, 0x00});
      return Reply({0x00});
    default: break;
  }
  lock.unlock();
  if (std::optional<Bytes> live = live_.BoxReply(request)) return live;
  return identity_.BoxReply(request);
}

void MagflowDevice::SetFunctionBlock(uint8_t d1, uint8_t d2, uint8_t d3) {
  std::lock_guard<std::mutex> lock(mutex_);
  function_[0] = d1;
  function_[1] = d2;
  function_[2] = d3;
}

void MagflowDevice::SetBlock4(uint8_t b1, uint8_t b2, uint8_t b3) {
  std::lock_guard<std::mutex> lock(mutex_);
  block4_[0] = b1;
  block4_[1] = b2;
  block4_[2] = b3;
}

void MagflowDevice::StoringTimes(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  storing_ = n;
}

void MagflowDevice::SetFinalStatus(uint8_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  finalStatus_ = status;
}

void MagflowDevice::RefuseWith(uint8_t command, uint8_t sub, uint8_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuseCommand_ = command;
  refuseSub_ = sub;
  refuseStatus_ = status;
}

std::vector<MagflowDevice::Bytes> MagflowDevice::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void MagflowDevice::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}
