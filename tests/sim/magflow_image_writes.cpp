#include "tests/sim/magflow_image_writes.h"

#include "core/device_kinds.h"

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

void MagflowImageWrites::Put(unsigned at, const Bytes& request, size_t from, size_t count) {
  for (size_t i = 0; i < count && from + i < request.size(); ++i) {
    image_.SetByte(at + static_cast<unsigned>(i), request[from + i]);
  }
}

void MagflowImageWrites::Store(const Bytes& request) {
  if (request.empty()) return;
  switch (request[0]) {
    case 0x41: Put(1, request, 1, 8); return;
    case 0x11: Put(9, request, 1, 6); return;
    case 0x31: Put(15, request, 1, 1); return;
    case 0xB1: break;
    default: return;
  }
  if (request.size() < 3) return;
  const uint8_t sub = request[1];
  const size_t data = 2;  // request index of data byte 0
  switch (sub) {
    case 0x25:
      Put(174, request, data, 3);
      Put(59, request, data + 3, 1);
      Put(60, request, data + 4, 1);
      if (image_.Kind() == 6) Put(67, request, data, 4);
      return;
    case 0x22:
      if (image_.Kind() != 4) Put(145, request, data, 1);
      Put(12, request, data + 1, 3);
      Put(61, request, data + 4, 3);
      return;
    case 0x35:
      // Ten BCD digits, most significant first; the read reports the four leading digits
      // last (125-126) after the other six (155-157).
      Put(125, request, data, 2);
      Put(155, request, data + 2, 3);
      return;
    case 0x04:
      for (size_t i = 0; data + i < request.size() && i < 5; ++i) {
        if (request[data + i] != 0xFF) image_.SetByte(32 + static_cast<unsigned>(i), request[data + i]);
      }
      return;
    default: break;
  }
  // Every other block lands where the kind's read of the same block fills the image.
  for (const device_kinds::Item& item : device_kinds::ItemsOf(image_.Kind())) {
    if (item.request[0] != 0xB0 || item.request[1] != sub || item.requestLength != 2) continue;
    for (const device_kinds::Placement& p : item.places) {
      if (p.count == 0) break;
      if (p.data < 0) continue;
      Put(p.image, request, data + static_cast<size_t>(p.data), p.count);
    }
    return;
  }
}

std::vector<MagflowImageWrites::Bytes> MagflowImageWrites::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void MagflowImageWrites::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}
