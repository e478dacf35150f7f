#include "tests/sim/magflow_image_writes.h"

void MagflowImageWrites::Attach(InterfaceBox& box, Clock* clock) {
  meter_.Attach(box, clock);
  box.SetTransmitter([this](const Bytes& request) { return BoxReply(request); });
}

std::optional<MagflowImageWrites::Bytes> MagflowImageWrites::BoxReply(const Bytes& request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  if (!request.empty() && request[0] == 0xB0) {
    // The totalizer is no block of the image: the meter's live values answer it.
    if (std::optional<Bytes> live = meter_.Live().BoxReply(request)) return live;
    return image_.BoxReply(request);
  }
  std::optional<Bytes> reply = meter_.BoxReply(request);
  // Only a write the meter accepted (status 0) is kept.
  if (reply && !reply->empty() && (*reply)[0] == 0x00) Store(request);
  return reply;
}

void MagflowImageWrites::Store(const Bytes& request) {
  if (image_.StoreFirstBlockWrite(request)) return;
  if (request.size() < 3 || request[0] != 0xB1) return;
  const uint8_t sub = request[1];
  const size_t data = 2;  // request index of data byte 0
  switch (sub) {
    case 0x25:
      image_.SetBytes(174, request, data, 3);
      image_.SetBytes(59, request, data + 3, 1);
      image_.SetBytes(60, request, data + 4, 1);
      if (image_.Kind() == 6) image_.SetBytes(67, request, data, 4);
      return;
    case 0x22:
      if (image_.Kind() != 4) image_.SetBytes(145, request, data, 1);
      image_.SetBytes(12, request, data + 1, 3);
      image_.SetBytes(61, request, data + 4, 3);
      return;
    case 0x35:
      // Ten BCD digits, most significant first; the read reports the four leading digits
      // last (125-126) after the other six (155-157).
      image_.SetBytes(125, request, data, 2);
      image_.SetBytes(155, request, data + 2, 3);
      return;
    case 0x04: image_.SetBytes(32, request, data, 5, true); return;
    case 0x33:
      // The analog output's range selection: "Wide" (0x01) is bit 2 of byte 114 beside the
      // other settings there, which the read of the byte reports.
      if (request.size() > data) {
        const uint8_t kept = static_cast<uint8_t>(image_.Byte(114) & ~0x0C);
        image_.SetByte(114, static_cast<uint8_t>(kept | (request[data] == 0x01 ? 0x04 : 0x00)));
      }
      return;
    default: break;
  }
  // Every other block lands where the kind's read of the same block fills the image.
  image_.StoreAnswer({0xB0, sub}, Bytes(request.begin() + data, request.end()));
}

std::vector<MagflowImageWrites::Bytes> MagflowImageWrites::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void MagflowImageWrites::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}
