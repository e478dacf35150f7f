#pragma once
// The identity requests a simulated device answers besides the identification sequence's
// items: the Tessel tag read (40) and the writes of Tag ID (41 + eight characters), Scratch
// Pad (B1 06..09 + eight characters) and PV1's span alone (21 + three bytes, the upper range
// value's write). A write changes the device image, so that the next upload shows it. Every
// other transmitter request goes to the image.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"

class IdentityWrites {
 public:
  using Bytes = std::vector<uint8_t>;
  static constexpr uint8_t kTagRead = 0x40;
  static constexpr uint8_t kTagWrite = 0x41;
  static constexpr uint8_t kConfigWrite = 0xB1;
  static constexpr uint8_t kSpanWrite = 0x21;
  static constexpr unsigned kImageSpan = 12;
  static constexpr uint8_t kFirstScratchSelector = 0x06;
  static constexpr unsigned kImageTag = 1;
  static constexpr unsigned kImageScratchPad = 80;
  static constexpr unsigned kImageStatus = 254;

  explicit IdentityWrites(DeviceImage& image) : image_(image) {}

  // The image answers the box (items and streams); the identity requests are answered here.
  void Attach(InterfaceBox& box, Clock* clock);
  // The transmitter's reply data ([status][data][checksum]) to a box request, or nothing.
  std::optional<Bytes> BoxReply(const Bytes& request);
  // The identity writes that changed the image, as their transmitter bytes, in order.
  std::vector<Bytes> Writes() const;

 private:
  // The device's own status flags (bits 0-2 of its status byte) with an OK reply status.
  uint8_t ReplyStatus() const;

  DeviceImage& image_;
  mutable std::mutex mutex_;
  std::vector<Bytes> writes_;
};
