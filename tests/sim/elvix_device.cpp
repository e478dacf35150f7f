#include "tests/sim/elvix_device.h"

#include "tests/sim/sensor_limits.h"

namespace {

// The detail status bytes of the second group (read by F0 19, uploaded at 38-40) whose high
// nibbles say which PVs are in input mode (flags 36-39) and in output mode (flags 44-47).
constexpr unsigned kImageInputModes = 39;
constexpr unsigned kImageOutputModes = 40;
// Sub-addresses of PV2-PV4's Set and Clear Input (F6, F7 1D-1F) and Output (F6, F7 21-23).
constexpr uint8_t kFirstInputSub = 0x1D;
constexpr uint8_t kFirstOutputSub = 0x21;

// The PV (1-4) whose mode a request sets (set) or clears, with input telling which mode;
// 0 for any other request.
int ModeRequestPv(const std::vector<uint8_t>& request, bool& input, bool& set) {
  if (request.empty()) return 0;
  const uint8_t command = request[0];
  set = command == 0x76 || command == 0x86 || command == 0xF6;
  input = command == 0x76 || command == 0x77;
  if (command == 0x76 || command == 0x77 || command == 0x86 || command == 0x87) return 1;
  if ((command != 0xF6 && command != 0xF7) || request.size() < 2) return 0;
  const uint8_t sub = request[1];
  if (sub >= kFirstInputSub && sub < kFirstInputSub + 3) {
    input = true;
    return 2 + (sub - kFirstInputSub);
  }
  if (sub >= kFirstOutputSub && sub < kFirstOutputSub + 3) return 2 + (sub - kFirstOutputSub);
  return 0;
}

}  // namespace

void ElvixDevice::Attach(InterfaceBox& box, Clock* clock) {
  identity_.Attach(box, clock);
  box.SetTransmitter([this](const Bytes& request) { return BoxReply(request); });
}

ElvixDevice::Bytes ElvixDevice::Reply(Bytes reply) {
  reply.push_back(InterfaceBox::Xor(reply));
  return reply;
}

void ElvixDevice::Store(const Bytes& request) {
  if (image_.StoreFirstBlockWrite(request)) return;
  if (request.size() < 3) return;
  const uint8_t command = request[0];
  const uint8_t sub = request[1];
  const size_t data = 2;  // request index of a block's data byte 0
  if (command == 0xA1) {
    // A coefficient's read answers its two address bytes before its value.
    image_.StoreAnswer({0xA0, request[1], request[2]}, Bytes(request.begin() + 1, request.end()));
    return;
  }
  if (command == 0xF1) {
    // Per PV (sub-addresses in PV2, PV3, PV4 order): lower range value and span, span
    // alone, damping code, units code; and the upper range limit of PV4.
    if (sub >= 0x05 && sub <= 0x07) {
      image_.SetBytes(227 + 3u * (sub - 0x05), request, data, 3);
      image_.SetBytes(236 + 3u * (sub - 0x05), request, data + 3, 3);
    } else if (sub >= 0x09 && sub <= 0x0B) {
      image_.SetBytes(236 + 3u * (sub - 0x09), request, data, 3);
    } else if (sub >= 0x0D && sub <= 0x0F) {
      image_.SetBytes(224 + (sub - 0x0Du), request, data, 1);
    } else if (sub >= 0x4D && sub <= 0x4F) {
      image_.SetBytes(221 + (sub - 0x4Du), request, data, 1);
    } else if (sub == 0x43) {
      image_.SetBytes(251, request, data, 3);
    }
    return;
  }
  if (command != 0xB1) return;
  switch (sub) {
    case 0x00: image_.SetBytes(53, request, data, 3); return;
    case 0x04: image_.SetBytes(32, request, data, 5, true); return;
    case 0x05:
      image_.SetBytes(48, request, data, 1);
      image_.SetBytes(59, request, data + 1, 1);
      // PV3's limits follow the sensor.
      FollowSensor(image_, request[data + 1], kElvixPv3Limits);
      return;
    case 0x22:
      image_.SetBytes(49, request, data, 1);
      image_.SetBytes(12, request, data + 1, 3);
      return;
    default: break;
  }
  // Every other block lands where the read of the same block (with its selector byte, as
  // the design values have it) fills the image_.
  const Bytes selected(request.begin() + 3, request.end());
  if (request.size() > 3 && image_.StoreAnswer({0xB0, sub, request[2]}, selected)) return;
  image_.StoreAnswer({0xB0, sub}, Bytes(request.begin() + data, request.end()));
}

std::optional<ElvixDevice::Bytes> ElvixDevice::BoxReply(const Bytes& request) {
  std::optional<Bytes> reply = Answer(request);
  // Its detail status says which PVs it holds in input or output mode, in the status read
  // as in the database an upload reads, from the Set it took until its Clear.
  bool input = false;
  bool set = false;
  if (const int pv = ModeRequestPv(request, input, set); pv != 0 && reply && reply->front() == 0x00) {
    const unsigned at = input ? kImageInputModes : kImageOutputModes;
    const auto bit = static_cast<uint8_t>(0x10 << (pv - 1));
    const bool held = input ? set : live_.HeldOutput(static_cast<unsigned>(pv)).has_value();
    const uint8_t status = image_.Byte(at);
    image_.SetByte(at, static_cast<uint8_t>(held ? status | bit : status & ~bit));
  }
  return reply;
}

std::optional<ElvixDevice::Bytes> ElvixDevice::Answer(const Bytes& request) {
  std::unique_lock<std::mutex> lock(mutex_);
  requests_.push_back(request);
  if (request.empty()) return std::nullopt;
  switch (request[0]) {
    case 0x91:
      if (storeStatusTimes_ > 0) {
        --storeStatusTimes_;
        return Reply({storeStatus_});
      }
      if (storing_ > 0) {
        --storing_;
        return Reply({0x00, 0x01});
      }
      return Reply({0x00, 0x00});
    case 0x11: case 0x31: case 0xA1: case 0xF1:
      Store(request);
      return Reply({0x00});
    // Range commands answer the new LRV and span (here zero) after the status.
    case 0x14: case 0x24: case 0xF4: return Reply({0x00, 0, 0, 0, 0, 0, 0});
    // Corrections, inputs and calibration steps answer the status alone (the outputs held
    // for a loop test are the live values').
    case 0x15: case 0x25: case 0x75: case 0x76: case 0x77: case 0xE5:
    case 0xF2: case 0xF3: case 0xF5:
      return Reply({0x00});
    // Set Input and Clear Input of PV2-PV4 (sub-addresses 1D-1F); their outputs (21-23) are
    // the live values'.
    case 0xF6: case 0xF7:
      if (request.size() >= 2 && request[1] >= 0x1D && request[1] <= 0x1F) return Reply({0x00});
      break;
    case 0xB1:
      if (request.size() >= 2 && request[1] == 0x0B) return Reply({finalStatus_});
      if (request.size() >= 2 && (request[1] < 0x06 || request[1] > 0x09)) {
        Store(request);
        return Reply({0x00});
      }
      break;
    default: break;
  }
  lock.unlock();
  if (std::optional<Bytes> live = live_.BoxReply(request)) return live;
  return identity_.BoxReply(request);
}

void ElvixDevice::StoringTimes(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  storing_ = n;
}

void ElvixDevice::StoreStatusTimes(uint8_t status, int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  storeStatus_ = status;
  storeStatusTimes_ = n;
}

void ElvixDevice::SetFinalStatus(uint8_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  finalStatus_ = status;
}

std::vector<ElvixDevice::Bytes> ElvixDevice::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void ElvixDevice::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}
