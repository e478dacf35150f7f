#include "tests/sim/identity_writes.h"

namespace {

constexpr size_t kTextPart = 8;

IdentityWrites::Bytes WithChecksum(IdentityWrites::Bytes reply) {
  reply.push_back(InterfaceBox::Xor(reply));
  return reply;
}

}  // namespace

void IdentityWrites::Attach(InterfaceBox& box, Clock* clock) {
  image_.Attach(box, clock);
  box.SetTransmitter([this](const Bytes& request) { return BoxReply(request); });
}

uint8_t IdentityWrites::ReplyStatus() const { return image_.Byte(kImageStatus) & 0x07; }

std::optional<IdentityWrites::Bytes> IdentityWrites::BoxReply(const Bytes& request) {
  if (request == Bytes{kTagRead}) {
    Bytes reply = {ReplyStatus()};
    for (unsigned i = 0; i < kTextPart; ++i) reply.push_back(image_.Byte(kImageTag + i));
    return WithChecksum(reply);
  }
  if (request.size() == 1 + kTextPart && request[0] == kTagWrite) {
    for (unsigned i = 0; i < kTextPart; ++i) image_.SetByte(kImageTag + i, request[1 + i]);
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.push_back(request);
    return WithChecksum({ReplyStatus()});
  }
  if (request.size() == 4 && request[0] == kSpanWrite) {
    for (unsigned i = 0; i < 3; ++i) image_.SetByte(kImageSpan + i, request[1 + i]);
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.push_back(request);
    return WithChecksum({ReplyStatus()});
  }
  if (request.size() == 2 + kTextPart && request[0] == kConfigWrite &&
      request[1] >= kFirstScratchSelector && request[1] < kFirstScratchSelector + 4) {
    const unsigned at = kImageScratchPad + (request[1] - kFirstScratchSelector) * kTextPart;
    for (unsigned i = 0; i < kTextPart; ++i) image_.SetByte(at + i, request[2 + i]);
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.push_back(request);
    return WithChecksum({ReplyStatus()});
  }
  return image_.BoxReply(request);
}

std::vector<IdentityWrites::Bytes> IdentityWrites::Writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_;
}
