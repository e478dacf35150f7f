/*
 * Simulates the box on the line. BytesArrived buffers incoming bytes, drops any byte that cannot
 * start a frame, cuts out complete [command][n][data][XOR] frames and records them. It hands each
 * good frame to Answer, which replies from box state, the transmitter table or callbacks, then
 * applies the armed faults. Replies either return in the bytes sent at once or are scheduled on
 * the SimOutput line. A database stream is shaped by StreamMessages (loss, repeat, interleaved
 * value messages) and then appended to the answer or paced by SendPaced. The setters arm faults
 * whose counters Fault::Take spends one per answer, and framesTaken_ is shared with the paced
 * sends so that a later frame cancels what is left of a stream.
 */
#include "tests/sim/interface_box.h"

#include <algorithm>
#include <iterator>

namespace {

// The box command that carries a transmitter request; only its answers take transmitterDelayMs_.
constexpr uint8_t kTransmitterCommand = 1;
constexpr uint8_t kStatusOk = 0;
// Status meaning no response from the transmitter; Answer sends it with data byte 2, or with
// faultData0_ under StatusFault.
constexpr uint8_t kStatusTransmitter = 5;
constexpr uint8_t kStatusBusy = 7;
// Not in IsBoxCommand's set, so an answer starting with it can never be taken for a request frame.
constexpr uint8_t kUnknownCommand = 9;
// No request the program sends is longer; a longer count means the bytes are not a frame.
constexpr size_t kMaxRequestData = 64;
// Value bytes a value message carries in the test's place when none are given.
constexpr uint8_t kFillerValue = 0x5A;
// The selector of the value messages the box sends between stream messages: PV 1.
constexpr uint8_t kPv1Selector = 0x04;
// Gaps between stream messages: the box asks its loop for one item after the other, and an
// item takes from under half to about one and a half service ticks of the program (165 ms).
constexpr uint32_t kLoopGapsMs[] = {70, 240, 130, 190};
// A byte at 9600 baud (start, 8 data and stop bits) takes about a millisecond on the line.
constexpr uint32_t kByteMs = 1;
// Where a message's stream index and value lie: [00][00][06][d0 d1 d2 d3 index value][XOR].
constexpr size_t kIndexAt = 7;
// Three header bytes, six data bytes and the XOR; only messages of exactly this size carry an
// index at kIndexAt.
constexpr size_t kStreamMessageLength = 10;

// Only these bytes may start a frame; BytesArrived drops any other byte one at a time, which
// resynchronises after noise or the direct-interface probe.
bool IsBoxCommand(uint8_t byte) {
  return byte == 1 || byte == 3 || byte == 4 || byte == 5 || byte == 7 || byte == 8 || byte == 10;
}

}  // namespace

// XOR of every byte, 0 for none; e.g. 01 00 00 gives 01, the empty answer's last byte in the
// tests.
uint8_t InterfaceBox::Xor(const Bytes& bytes) {
  uint8_t x = 0;
  for (uint8_t b : bytes) x ^= b;
  return x;
}

// The XOR covers command, count and data: MakeRequest(0x01, {0x00, 0x00}) gives 01 02 00 00 03.
InterfaceBox::Bytes InterfaceBox::MakeRequest(uint8_t command, const Bytes& data) {
  Bytes frame = {command, static_cast<uint8_t>(data.size())};
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(Xor(frame));
  return frame;
}

// The status follows the echo; command 8, status 0, data 00 00 gives 08 00 02 00 00 0A.
InterfaceBox::Bytes InterfaceBox::MakeResponse(uint8_t command, uint8_t status, const Bytes& data) {
  Bytes frame = {command, status, static_cast<uint8_t>(data.size())};
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(Xor(frame));
  return frame;
}

// Command and status are both zero, which puts the length byte third, as in a stream message.
InterfaceBox::Bytes InterfaceBox::MakeUnsolicited(const Bytes& data) {
  return MakeResponse(0, 0, data);
}

// Streams are paced with the default loop pattern until PaceStream({}) turns pacing off.
InterfaceBox::InterfaceBox() : streamGapsMs_(LoopGapsMs()) {}

std::vector<uint32_t> InterfaceBox::LoopGapsMs() {
  return std::vector<uint32_t>(std::begin(kLoopGapsMs), std::end(kLoopGapsMs));
}

// Reads mode_, so callers hold mutex_. The first byte and the value are padded with kFillerValue,
// or cut, to 4 data bytes (6 in Tessel6): in Tessel4, first 04 with no value gives 00 00 04 04 5A
// 5A 5A 5A.
InterfaceBox::Bytes InterfaceBox::ValueMessage(uint8_t first, const Bytes& value) const {
  const size_t size = mode_ == Mode::Tessel6 ? 6 : 4;
  Bytes data = {first};
  data.insert(data.end(), value.begin(), value.end());
  data.resize(size, kFillerValue);
  return MakeUnsolicited(data);
}

InterfaceBox::Bytes InterfaceBox::BytesArrived(const Bytes& bytes, SimOutput& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Bytes accumulate across calls, so a frame split over several reads is cut once its last byte
  // is in.
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  Bytes now;
  while (!pending_.empty()) {
    // Either case drops only the first byte, then the loop tries the next byte as a frame start.
    if (!IsBoxCommand(pending_[0]) || (pending_.size() >= 2 && pending_[1] > kMaxRequestData)) {
      pending_.erase(pending_.begin());
      ++dropped_;
      continue;
    }
    if (pending_.size() < 2) break;
    // Command, count, count data bytes and XOR: a count of 2 gives 5 bytes.
    const size_t length = pending_[1] + 3u;
    if (pending_.size() < length) break;
    Bytes frame(pending_.begin(), pending_.begin() + static_cast<long>(length));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(length));
    // A frame with a bad XOR is consumed and recorded but never answered, and framesTaken_ does
    // not count it.
    if (Xor(Bytes(frame.begin(), frame.end() - 1)) != frame.back()) {
      mismatches_.push_back(frame);
      continue;
    }
    frames_.push_back(frame);
    // Counted even while silent, so any good frame stops a paced stream still scheduled.
    framesTaken_->fetch_add(1);
    if (silent_) continue;
    // This fault stands in for Answer entirely: the transmitter never sees the request and no
    // fault inside Answer is spent.
    if (insteadOf_.Take()) {
      for (int i = 0; i < insteadCount_; ++i) {
        Bytes message = ValueMessage(kPv1Selector, {});
        now.insert(now.end(), message.begin(), message.end());
      }
      continue;
    }
    // Answer may fill pacedStream_ for a stream request; it goes out below, after the answer has
    // been placed.
    Bytes answer = Answer(frame);
    // Gone with the request the transmitter just took.
    if (silent_) continue;
    // These value messages go into now ahead of the answer, and so do the garbage bytes.
    if (unsolicited_.Take()) {
      for (int i = 0; i < unsolicitedCount_; ++i) {
        Bytes message = ValueMessage(kPv1Selector, {});
        now.insert(now.end(), message.begin(), message.end());
      }
    }
    if (garbage_.Take()) now.insert(now.end(), garbageBytes_.begin(), garbageBytes_.end());
    // Truncation applies only when shorter than the answer; a length of 0 leaves nothing of it.
    if (truncated_.Take() && truncatedLength_ < answer.size()) answer.resize(truncatedLength_);
    // A LateAnswers fault overrides the transmitter delay and applies to any command; other box
    // commands otherwise go out at once.
    const uint32_t delay = late_.Take() ? lateMs_
                           : frame[0] == kTransmitterCommand ? transmitterDelayMs_
                                                             : 0;
    if (delay > 0) {
      // What has collected so far (earlier answers, value messages, garbage) is sent first, so it
      // stays ahead of the delayed answer.
      if (!now.empty()) line.Send(now);
      now.clear();
      line.SendAfter(delay, answer);
    } else {
      now.insert(now.end(), answer.begin(), answer.end());
    }
    if (!pacedStream_.empty()) {
      // The stream follows the answer (what goes out at once leaves before anything
      // scheduled).
      SendPaced(pacedStream_, line);
      // Cleared so that a later frame in this same call does not send the stream again.
      pacedStream_.clear();
    }
  }
  // The bytes to send at once; they leave before anything scheduled on line.
  return now;
}

std::vector<InterfaceBox::Bytes> InterfaceBox::StreamMessages(const Bytes& stream) {
  std::vector<Bytes> messages;
  for (size_t at = 0; at + 3 <= stream.size();) {
    // Each message's size is its length byte plus 4. A trailing piece under 3 bytes is dropped,
    // and a last message cut short is kept as far as it goes.
    const size_t length = std::min<size_t>(stream[at + 2] + 4u, stream.size() - at);
    Bytes message(stream.begin() + static_cast<long>(at),
                  stream.begin() + static_cast<long>(at + length));
    at += length;
    // Only full 6-data-byte messages carry an index, so loss and repeat skip all others.
    const bool indexed = message.size() == kStreamMessageLength;
    // Loss and repeat are one-shot: the first match resets them, so the next stream goes through
    // whole.
    if (indexed && loseIndex_ == message[kIndexAt]) {
      loseIndex_.reset();
      continue;
    }
    const int copies = indexed && repeatIndex_ == message[kIndexAt] ? 2 : 1;
    if (copies == 2) repeatIndex_.reset();
    for (int i = 0; i < copies; ++i) messages.push_back(message);
  }
  // Zero or a negative count leaves the stream without value messages.
  if (valuesEvery_ <= 0) return messages;
  std::vector<Bytes> withValues;
  for (size_t i = 0; i < messages.size(); ++i) {
    withValues.push_back(messages[i]);
    // A value message follows every valuesEvery_-th message but never the last: with 5 messages
    // and every 2, it follows the 2nd and the 4th.
    if ((i + 1) % static_cast<size_t>(valuesEvery_) != 0 || i + 1 == messages.size()) continue;
    Bytes value = ValueMessage(kPv1Selector, {});
    // In Tessel6 the last two data bytes take the index and value of the stream message before it,
    // and the frame's XOR is recomputed: after item 2 the data becomes 04 5A 5A 5A 02 A2.
    if (mode_ == Mode::Tessel6 && messages[i].size() == kStreamMessageLength) {
      Bytes data(value.begin() + 3, value.end() - 1);
      data[4] = messages[i][kIndexAt];
      data[5] = messages[i][kIndexAt + 1];
      value = MakeUnsolicited(data);
    }
    withValues.push_back(value);
  }
  return withValues;
}

void InterfaceBox::SendPaced(const std::vector<Bytes>& messages, SimOutput& line) {
  // The stream goes on only while the host sends nothing else.
  const uint64_t taken = framesTaken_->load();
  // The lambda holds its own share of the counter, so a scheduled send can check it after this
  // call returns; it is true only until the box takes another good frame.
  auto wanted = [counter = framesTaken_, taken] { return counter->load() == taken; };
  uint32_t at = 0;
  for (size_t i = 0; i < messages.size(); ++i) {
    // Only called with a non-empty pattern. Gaps add up and the pattern wraps: with {100, 250} the
    // messages start at 100, 350, 450, 700 and 800 ms.
    at += streamGapsMs_[i % streamGapsMs_.size()];
    // The bytes of a message come over the line one after the other: a read may find its
    // first half only.
    const Bytes& message = messages[i];
    // The second half goes out kByteMs per byte of the first half later: a 10-byte message goes as
    // 5 bytes at t and 5 at t+5.
    const size_t half = message.size() / 2;
    line.SendAfterWhile(at, Bytes(message.begin(), message.begin() + static_cast<long>(half)), wanted);
    line.SendAfterWhile(at + static_cast<uint32_t>(half) * kByteMs,
                        Bytes(message.begin() + static_cast<long>(half), message.end()), wanted);
  }
}

InterfaceBox::Bytes InterfaceBox::Answer(const Bytes& frame) {
  const uint8_t command = frame[0];
  // BytesArrived hands over only complete frames, so there are always at least 3 bytes.
  const Bytes data(frame.begin() + 2, frame.end() - 1);
  Bytes answer;
  // Busy and status faults take precedence over the command itself, so the transmitter does not
  // see the request.
  if (busy_.Take()) {
    answer = MakeResponse(command, kStatusBusy, {});
  } else if (statusFault_.Take()) {
    answer = faultStatus_ == kStatusTransmitter ? MakeResponse(command, faultStatus_, {faultData0_})
                                                : MakeResponse(command, faultStatus_, {});
  } else {
    switch (command) {
      case 3:
        // With no data byte the option stays as it was.
        if (!data.empty()) option_ = data[0];
        answer = MakeResponse(command, kStatusOk, {});
        break;
      case 4: answer = MakeResponse(command, kStatusOk, {option_}); break;
      case 5: answer = MakeResponse(command, kStatusOk, {static_cast<uint8_t>(mode_)}); break;
      case 7: answer = MakeResponse(command, kStatusOk, {version_[0], version_[1]}); break;
      case 8:
        // High byte first.
        answer = MakeResponse(command, kStatusOk,
                              {static_cast<uint8_t>(status_ >> 8), static_cast<uint8_t>(status_)});
        break;
      case 10: answer = MakeResponse(command, kStatusOk, {}); break;
      case kTransmitterCommand: {
        // The payload's last byte is the program's XOR; a mismatch is recorded, but the request is
        // still served with the XOR stripped.
        Bytes request = data;
        if (!request.empty()) {
          const uint8_t check = request.back();
          request.pop_back();
          if (Xor(request) != check) transmitterMismatches_.push_back(request);
        }
        transmitterRequests_.push_back(request);
        // In Analog mode no stream is made and the request falls through to the table and the
        // callback.
        if (stream_ && mode_ != Mode::Analog) {
          const Bytes stream = stream_(request);
          // An empty stream means the request is no stream request; the ordinary reply path then
          // runs.
          if (!stream.empty()) {
            answer = MakeResponse(command, kStatusOk, {});
            std::vector<Bytes> messages = StreamMessages(stream);
            // Without a pattern the messages ride in the answer bytes themselves; otherwise
            // BytesArrived paces them after the answer.
            if (streamGapsMs_.empty()) {
              for (const Bytes& message : messages) answer.insert(answer.end(), message.begin(), message.end());
            } else {
              pacedStream_ = std::move(messages);
            }
            break;
          }
        }
        std::optional<Bytes> reply;
        // The table wins over the callback; when neither gives a reply, the answer is status 5
        // with data byte 2.
        if (auto it = transmitterReplies_.find(request); it != transmitterReplies_.end()) {
          reply = it->second;
        } else if (transmitter_) {
          reply = transmitter_(request);
        }
        answer = reply ? MakeResponse(command, kStatusOk, *reply)
                       : MakeResponse(command, kStatusTransmitter, {2});
        // The predicate fires once. The reply is already built, but silent_ makes BytesArrived
        // drop it and every later answer.
        if (silentAfter_ && silentAfter_(request)) {
          silentAfter_ = nullptr;
          silent_ = true;
        }
        // The device took its new communication mode: the box follows it.
        if (reply && !reply->empty() && ((*reply)[0] & 0x70) == 0 && deviceMode_ &&
            request == Bytes{0xB1, 0x0B}) {
          mode_ = deviceMode_();
        }
        break;
      }
      default: answer = MakeResponse(command, 12, {}); break;
    }
  }
  if (wrongEcho_.Take()) {
    // Command 4's answer echoes 5 and any other echoes 4; the XOR is recomputed so only the echo
    // is off.
    answer[0] = command == 4 ? 5 : 4;
    answer.back() = Xor(Bytes(answer.begin(), answer.end() - 1));
  }
  if (unknownCommand_.Take()) {
    answer[0] = kUnknownCommand;
    answer.back() = Xor(Bytes(answer.begin(), answer.end() - 1));
  }
  // Applied last, so it corrupts an answer changed by the faults above as well.
  if (wrongXor_.Take()) answer.back() ^= 0x55;
  return answer;
}

// Builds the message under the lock and sends outside it; message i goes at i times periodMs, the
// first at once, and a count of 0 or less sends nothing.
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

void InterfaceBox::FollowDeviceMode(std::function<Mode()> deviceMode) {
  std::lock_guard<std::mutex> lock(mutex_);
  deviceMode_ = std::move(deviceMode);
}

// Applies from the next stream request; an empty pattern makes streams travel inside the answer.
void InterfaceBox::PaceStream(std::vector<uint32_t> gapsMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  streamGapsMs_ = std::move(gapsMs);
}

void InterfaceBox::ValuesBetweenStreamMessages(int every) {
  std::lock_guard<std::mutex> lock(mutex_);
  valuesEvery_ = every;
}

void InterfaceBox::LoseStreamMessage(uint8_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  loseIndex_ = index;
}

void InterfaceBox::RepeatStreamMessage(uint8_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  repeatIndex_ = index;
}

void InterfaceBox::Silent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = silent;
}

void InterfaceBox::GoesSilentAfter(std::function<bool(const Bytes&)> taken) {
  std::lock_guard<std::mutex> lock(mutex_);
  silentAfter_ = std::move(taken);
}

// The new count replaces what is left; kAlways never runs out, since Take decrements only positive
// counts.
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

// No counted fault: the delay stays until ClearFaults or another call.
void InterfaceBox::LateTransmitterReplies(uint32_t delayMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  transmitterDelayMs_ = delayMs;
}

void InterfaceBox::LateAnswers(uint32_t delayMs, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  lateMs_ = delayMs;
  late_.times = times;
}

// Resets the silence, loss, repeat, transmitter delay and all fault counts. Box state, stream
// setup, pacing, valuesEvery_ and the record stay, and so do fault payloads, which do nothing at a
// count of 0.
void InterfaceBox::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = false;
  silentAfter_ = nullptr;
  transmitterDelayMs_ = 0;
  loseIndex_.reset();
  repeatIndex_.reset();
  for (Fault* fault : {&wrongXor_, &wrongEcho_, &busy_, &statusFault_, &unknownCommand_, &garbage_,
                       &unsolicited_, &insteadOf_, &truncated_, &late_}) {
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

// One byte per recorded good frame, in arrival order.
std::vector<uint8_t> InterfaceBox::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint8_t> commands;
  for (const Bytes& frame : frames_) commands.push_back(frame[0]);
  return commands;
}

// Bytes dropped while looking for a frame start; frames with a bad XOR are not counted here.
size_t InterfaceBox::DroppedBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

// Clears only what was recorded; faults and box state stay.
void InterfaceBox::ClearRecord() {
  std::lock_guard<std::mutex> lock(mutex_);
  frames_.clear();
  mismatches_.clear();
  transmitterRequests_.clear();
  transmitterMismatches_.clear();
  dropped_ = 0;
}
