#include "tests/sim/elvix_device.h"

void ElvixDevice::Attach(InterfaceBox& box, Clock* clock) {
  identity_.Attach(box, clock);
  box.SetTransmitter([this](const Bytes& request) { return BoxReply(request); });
}

ElvixDevice::Bytes ElvixDevice::Reply(Bytes reply) {
  reply.push_back(InterfaceBox::Xor(reply));
  return reply;
}

std::optional<ElvixDevice::Bytes> ElvixDevice::BoxReply(const Bytes& request) {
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
    case 0x11: case 0x31: case 0xA1: case 0xF1: return Reply({0x00});
    // Range commands answer the new LRV and span (here zero) after the status.
    case 0x14: case 0x24: case 0xF4: return Reply({0x00, 0, 0, 0, 0, 0, 0});
    // Corrections, inputs, outputs and calibration steps answer the status alone.
    case 0x15: case 0x25: case 0x75: case 0x76: case 0x77: case 0x86: case 0x87: case 0xE5:
    case 0xF2: case 0xF3: case 0xF5: case 0xF6: case 0xF7:
      return Reply({0x00});
    case 0xB1:
      if (request.size() >= 2 && request[1] == 0x0B) return Reply({finalStatus_});
      if (request.size() >= 2 && (request[1] < 0x06 || request[1] > 0x09)) return Reply({0x00});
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
