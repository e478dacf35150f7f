#include "tests/sim/interface_box.h"

namespace {

constexpr uint8_t kTransmitterCommand = 1;
constexpr uint8_t kStatusOk = 0;
constexpr uint8_t kStatusTransmitter = 5;
constexpr uint8_t kStatusBusy = 7;
constexpr uint8_t kUnknownCommand = 9;
// No request the program sends is longer; a longer count means the bytes are not a frame.
constexpr size_t kMaxRequestData = 64;
// Value bytes a value message carries in the test's place when none are given.
constexpr uint8_t kFillerValue = 0x5A;

bool IsBoxCommand(uint8_t byte) {
  return byte == 1 || byte == 3 || byte == 4 || byte == 5 || byte == 7 || byte == 8 || byte == 10;
}

}  // namespace

uint8_t InterfaceBox::Xor(const Bytes& bytes) {
  uint8_t x = 0;
  for (uint8_t b : bytes) x ^= b;
  return x;
}

InterfaceBox::Bytes InterfaceBox::MakeRequest(uint8_t command, const Bytes& data) {
  Bytes frame = {command, static_cast<uint8_t>(data.size())};
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(Xor(frame));
  return frame;
}

InterfaceBox::Bytes InterfaceBox::MakeResponse(uint8_t command, uint8_t status, const Bytes& data) {
  Bytes frame = {command, status, static_cast<uint8_t>(data.size())};
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(Xor(frame));
  return frame;
}

InterfaceBox::Bytes InterfaceBox::MakeUnsolicited(const Bytes& data) {
  return MakeResponse(0, 0, data);
}

InterfaceBox::InterfaceBox() = default;

InterfaceBox::Bytes InterfaceBox::ValueMessage(uint8_t first, const Bytes& value) const {
  const size_t size = mode_ == Mode::Tessel6 ? 6 : 4;
  Bytes data = {first};
  data.insert(data.end(), value.begin(), value.end());
  data.resize(size, kFillerValue);
  return MakeUnsolicited(data);
}

InterfaceBox::Bytes InterfaceBox::BytesArrived(const Bytes& bytes, SimOutput& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  Bytes now;
  while (!pending_.empty()) {
    if (!IsBoxCommand(pending_[0]) || (pending_.size() >= 2 && pending_[1] > kMaxRequestData)) {
      pending_.erase(pending_.begin());
      ++dropped_;
      continue;
    }
    if (pending_.size() < 2) break;
    const size_t length = pending_[1] + 3u;
    if (pending_.size() < length) break;
    Bytes frame(pending_.begin(), pending_.begin() + static_cast<long>(length));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(length));
    if (Xor(Bytes(frame.begin(), frame.end() - 1)) != frame.back()) {
      mismatches_.push_back(frame);
      continue;
    }
    frames_.push_back(frame);
    if (silent_) continue;
    if (insteadOf_.Take()) {
      for (int i = 0; i < insteadCount_; ++i) {
        Bytes message = ValueMessage(0x04, {});
        now.insert(now.end(), message.begin(), message.end());
      }
      continue;
    }
    Bytes answer = Answer(frame);
    if (unsolicited_.Take()) {
      for (int i = 0; i < unsolicitedCount_; ++i) {
        Bytes message = ValueMessage(0x04, {});
        now.insert(now.end(), message.begin(), message.end());
      }
    }
    if (garbage_.Take()) now.insert(now.end(), garbageBytes_.begin(), garbageBytes_.end());
    if (truncated_.Take() && truncatedLength_ < answer.size()) answer.resize(truncatedLength_);
    if (transmitterDelayMs_ > 0 && frame[0] == kTransmitterCommand) {
      if (!now.empty()) line.Send(now);
      now.clear();
      line.SendAfter(transmitterDelayMs_, answer);
      continue;
    }
    now.insert(now.end(), answer.begin(), answer.end());
  }
  return now;
}

InterfaceBox::Bytes InterfaceBox::Answer(const Bytes& frame) {
  const uint8_t command = frame[0];
  const Bytes data(frame.begin() + 2, frame.end() - 1);
  Bytes answer;
  if (busy_.Take()) {
    answer = MakeResponse(command, kStatusBusy, {});
  } else if (statusFault_.Take()) {
    answer = faultStatus_ == kStatusTransmitter ? MakeResponse(command, faultStatus_, {faultData0_})
                                                : MakeResponse(command, faultStatus_, {});
  } else {
    switch (command) {
      case 3:
        if (!data.empty()) option_ = data[0];
        answer = MakeResponse(command, kStatusOk, {});
        break;
      case 4: answer = MakeResponse(command, kStatusOk, {option_}); break;
      case 5: answer = MakeResponse(command, kStatusOk, {static_cast<uint8_t>(mode_)}); break;
      case 7: answer = MakeResponse(command, kStatusOk, {version_[0], version_[1]}); break;
      case 8:
        answer = MakeResponse(command, kStatusOk,
                              {static_cast<uint8_t>(status_ >> 8), static_cast<uint8_t>(status_)});
        break;
      case 10: answer = MakeResponse(command, kStatusOk, {}); break;
      case kTransmitterCommand: {
        Bytes request = data;
        if (!request.empty()) {
          const uint8_t check = request.back();
          request.pop_back();
          if (Xor(request) != check) transmitterMismatches_.push_back(request);
        }
        transmitterRequests_.push_back(request);
        if (stream_ && mode_ != Mode::Analog) {
          Bytes messages = stream_(request);
          if (!messages.empty()) {
            answer = MakeResponse(command, kStatusOk, {});
            answer.insert(answer.end(), messages.begin(), messages.end());
            break;
          }
        }
        std::optional<Bytes> reply;
        if (auto it = transmitterReplies_.find(request); it != transmitterReplies_.end()) {
          reply = it->second;
        } else if (transmitter_) {
          reply = transmitter_(request);
        }
        answer = reply ? MakeResponse(command, kStatusOk, *reply)
                       : MakeResponse(command, kStatusTransmitter, {2});
        break;
      }
      default: answer = MakeResponse(command, 12, {}); break;
    }
  }
  if (wrongEcho_.Take()) {
    answer[0] = command == 4 ? 5 : 4;
    answer.back() = Xor(Bytes(answer.begin(), answer.end() - 1));
  }
  if (unknownCommand_.Take()) {
    answer[0] = kUnknownCommand;
    answer.back() = Xor(Bytes(answer.begin(), answer.end() - 1));
  }
  if (wrongXor_.Take()) answer.back() ^= 0x55;
  return answer;
}

void InterfaceBox::SendValueMessages(SimOutput& line, int count, uint32_t periodMs, uint8_t first,
                                     const Bytes& value) {
  Bytes message;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    message = ValueMessage(first, value);
  }
  for (int i = 0; i < count; ++i) {
    if (i == 0) {
      line.Send(message);
    } else {
      line.SendAfter(periodMs * static_cast<uint32_t>(i), message);
    }
  }
}

void InterfaceBox::SetMode(Mode mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  mode_ = mode;
}

void InterfaceBox::SetOption(uint8_t option) {
  std::lock_guard<std::mutex> lock(mutex_);
  option_ = option;
}

uint8_t InterfaceBox::Option() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return option_;
}

void InterfaceBox::SetVersion(uint8_t major, uint8_t minor) {
  std::lock_guard<std::mutex> lock(mutex_);
  version_[0] = major;
  version_[1] = minor;
}

void InterfaceBox::SetStatusWord(uint16_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = status;
}

void InterfaceBox::SetTransmitterReply(const Bytes& request, const Bytes& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  transmitterReplies_[request] = reply;
}

void InterfaceBox::SetTransmitter(std::function<std::optional<Bytes>(const Bytes&)> transmitter) {
  std::lock_guard<std::mutex> lock(mutex_);
  transmitter_ = std::move(transmitter);
}

void InterfaceBox::SetStream(std::function<Bytes(const Bytes&)> stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  stream_ = std::move(stream);
}

void InterfaceBox::Silent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = silent;
}

void InterfaceBox::WrongXor(int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  wrongXor_.times = times;
}

void InterfaceBox::WrongEcho(int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  wrongEcho_.times = times;
}

void InterfaceBox::BusyTimes(int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  busy_.times = times;
}

void InterfaceBox::StatusFault(uint8_t status, uint8_t data0, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  faultStatus_ = status;
  faultData0_ = data0;
  statusFault_.times = times;
}

void InterfaceBox::UnknownCommandByte(int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  unknownCommand_.times = times;
}

void InterfaceBox::LeadingGarbage(const Bytes& garbage, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  garbageBytes_ = garbage;
  garbage_.times = times;
}

void InterfaceBox::UnsolicitedBeforeReply(int count, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  unsolicitedCount_ = count;
  unsolicited_.times = times;
}

void InterfaceBox::ValueMessagesInsteadOfAnswer(int count, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  insteadCount_ = count;
  insteadOf_.times = times;
}

void InterfaceBox::TruncatedReply(size_t length, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  truncatedLength_ = length;
  truncated_.times = times;
}

void InterfaceBox::LateTransmitterReplies(uint32_t delayMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  transmitterDelayMs_ = delayMs;
}

void InterfaceBox::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = false;
  transmitterDelayMs_ = 0;
  for (Fault* fault : {&wrongXor_, &wrongEcho_, &busy_, &statusFault_, &unknownCommand_, &garbage_,
                       &unsolicited_, &insteadOf_, &truncated_}) {
    fault->times = 0;
  }
}

std::vector<InterfaceBox::Bytes> InterfaceBox::Frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

std::vector<InterfaceBox::Bytes> InterfaceBox::XorMismatches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mismatches_;
}

std::vector<InterfaceBox::Bytes> InterfaceBox::TransmitterRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return transmitterRequests_;
}

std::vector<InterfaceBox::Bytes> InterfaceBox::TransmitterXorMismatches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return transmitterMismatches_;
}

std::vector<uint8_t> InterfaceBox::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint8_t> commands;
  for (const Bytes& frame : frames_) commands.push_back(frame[0]);
  return commands;
}

size_t InterfaceBox::DroppedBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

void InterfaceBox::ClearRecord() {
  std::lock_guard<std::mutex> lock(mutex_);
  frames_.clear();
  mismatches_.clear();
  transmitterRequests_.clear();
  transmitterMismatches_.clear();
  dropped_ = 0;
}
