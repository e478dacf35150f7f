/*
 * Answers, on the interface box's behalf, the transmitter requests it passes on, and writes what
 * they configure into the shared device image. Each request is recorded and checked against the
 * scripts first. Then a chain of command and length matches either stores request bytes at fixed
 * image offsets or answers a status, with InterfaceBox::Xor of the reply appended. Anything left
 * unmatched goes to LiveValues and then to IdentityWrites, outside the mutex. Attach must run
 * first so the box knows where to send requests.
 */
#include "tests/sim/tamrel_device.h"

#include <algorithm>

#include "tests/sim/sensor_limits.h"

namespace {

constexpr unsigned kImageRange = 9;  // LRV (3 bytes), span (3 bytes)
constexpr unsigned kImageRangeCode = 21;
constexpr uint8_t kLimitInImage = 0x2F;  // all of these bits: the limit is in bytes 50-52
constexpr unsigned kImageDamping = 15;
constexpr unsigned kImageModes = 32;
constexpr unsigned kImageLineFilter = 48;
constexpr unsigned kImageColdJunction = 53;
constexpr unsigned kImageConfiguration = 59;
constexpr unsigned kImageLatching = 64;
constexpr unsigned kImageWriteProtect = 74;
constexpr unsigned kImageNamur = 78;

constexpr uint8_t kLatchingLetter = 'f';
constexpr uint8_t kNonLatchingLetter = 'g';

// False whenever bytes is shorter than the prefix.
bool StartsWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

void TamrelDevice::Attach(InterfaceBox& box, Clock* clock) {
  identity_.Attach(box, clock);
  box.SetTransmitter([this](const Bytes& request) { return BoxReply(request); });
}

TamrelDevice::Bytes TamrelDevice::Reply(Bytes reply) {
  reply.push_back(InterfaceBox::Xor(reply));
  return reply;
}

std::optional<TamrelDevice::Bytes> TamrelDevice::BoxReply(const Bytes& request) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Every request is logged before any check, empty and scripted ones included.
  requests_.push_back(request);
  if (request.empty()) return std::nullopt;
  // Scripts are tried in the order they were added. A count of 0 is used up and skipped, and a
  // negative count never decreases, so it answers every time. A scripted request is never applied
  // to the image.
  for (Script& script : scripts_) {
    if (script.times != 0 && StartsWith(request, script.prefix)) {
      if (script.times > 0) --script.times;
      return Reply({script.status});
    }
  }
  // Copies count request bytes from index `from` into the image from offset `at` on, stopping at
  // the end of the request. For example, store(kImageRange, 1, 6) on a 7-byte request writes
  // request[1..6] to image offsets 9..14.
  auto store = [this, &request](unsigned at, size_t from, size_t count) {
    for (size_t i = 0; i < count && from + i < request.size(); ++i) {
      image_.SetByte(at + static_cast<unsigned>(i), request[from + i]);
    }
  };
  const uint8_t command = request[0];
  if (request.size() == 1 && (command == kLatchingLetter || command == kNonLatchingLetter)) {
    // The letter itself becomes the latching byte.
    image_.SetByte(kImageLatching, command);
    return Reply({0x00});
  }
  if (command == 0x11 && request.size() == 7) {
    store(kImageRange, 1, 6);
    return Reply({0x00});
  }
  if (command == 0x31 && request.size() == 2) {
    store(kImageDamping, 1, 1);
    return Reply({0x00});
  }
  if (command == 0x91 && request.size() == 1) {
    // With StoringTimes(2), two stores answer 00 01 and every later one answers 00 00.
    if (storing_ > 0) {
      --storing_;
      return Reply({0x00, 0x01});
    }
    return Reply({0x00, 0x00});
  }
  // The exact two bytes B1 0B are matched before the general B1 switch can see them.
  if (request == Bytes{0xB1, 0x0B}) return Reply({finalStatus_});
  if (command == 0xB1 && request.size() >= 2) {
    switch (request[1]) {
      case 0x05:
        // A wrong length breaks out of the switch and on to the later checks, and so to LiveValues
        // and IdentityWrites.
        if (request.size() != 7) break;
        store(kImageLineFilter, 2, 1);
        store(kImageConfiguration, 3, 1);
        // The limits follow the sensor, and stand in the image from then on.
        if (FollowSensor(image_, request[3], kTemperatureLimits)) {
          // The OR sets every bit of kLimitInImage and keeps the range code's other bits.
          image_.SetByte(kImageRangeCode, image_.Byte(kImageRangeCode) | kLimitInImage);
        }
        return Reply({0x00});
      case 0x00:
        if (request.size() != 5) break;
        store(kImageColdJunction, 2, 3);
        return Reply({0x00});
      case 0x04:
        if (request.size() != 7) break;
        store(kImageModes, 2, 1);
        return Reply({0x00});
      default: break;
    }
  }
  if (command == 0xA1 && request.size() == 4 && request[1] == 0xA0) {
    switch (request[2]) {
      case 0x00: store(kImageLatching, 3, 1); return Reply({0x00});
      case 0x08: store(kImageNamur, 3, 1); return Reply({0x00});
      case 0x0C: store(kImageWriteProtect, 3, 1); return Reply({0x00});
      // An unknown table index is refused here, not passed on to LiveValues or IdentityWrites.
      default: return Reply({kStatusNotValid});
    }
  }
  if (command == 0xA1 && request.size() == 7 && request[1] == 0x30) {
    // The four bytes after the subcommand are taken as the password text.
    const std::string given(request.begin() + 3, request.end());
    if (request[2] == 0x0D) {
      if (given != password_) return Reply({kStatusNotValid});
      image_.SetByte(kImageWriteProtect, 0x00);
      return Reply({0x00});
    }
    if (request[2] == 0x0E) {
      // A new password is taken without checking the old one.
      password_ = given;
      return Reply({0x00});
    }
  }
  // mutex_ is released before the delegates are called, so they run without it held.
  lock.unlock();
  if (std::optional<Bytes> live = live_.BoxReply(request)) return live;
  return identity_.BoxReply(request);
}

void TamrelDevice::StatusTimes(const Bytes& prefix, uint8_t status, int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripts_.push_back({prefix, status, n});
}

void TamrelDevice::StoringTimes(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  storing_ = n;
}

void TamrelDevice::SetFinalStatus(uint8_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  finalStatus_ = status;
}

void TamrelDevice::SetPassword(const std::string& password) {
  std::lock_guard<std::mutex> lock(mutex_);
  password_ = password;
}

std::string TamrelDevice::Password() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return password_;
}

std::vector<TamrelDevice::Bytes> TamrelDevice::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void TamrelDevice::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}
