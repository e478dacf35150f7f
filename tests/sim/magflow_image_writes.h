#pragma once
// A magnetic flow meter that keeps what it is sent: in front of the simulated meter of
// MagflowDevice (which answers every write), each accepted write is stored into the device
// image at the bytes the meter reports it from, so that the next upload shows the written
// configuration. Block reads are answered from the image, so the download's read-backs
// (blocks 23, 3B and 04) see what the meter holds.
//
// Where the writes land: the tag (41) at 1-8; lower range value and span (11) at 9-14; the
// damping code (31) at 15; a block write B1 <sub> at the places the kind's B0 <sub> read
// fills, data byte by data byte, with these exceptions: block 25 carries the excitation
// current, the dummies/sensor byte and the diameter (174-176, 59, 60; on kind 6 also 67-70,
// where its first block-25 read takes them from); block 22 carries the
// units byte (145 on kinds 5 and 6) and the first span (12-14) before the second span;
// block 35 carries its ten preset digits most significant first (125-126, then 155-157); in
// block 04 an FF byte leaves its image byte alone.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/magflow_device.h"

class MagflowImageWrites {
 public:
  using Bytes = std::vector<uint8_t>;

  MagflowImageWrites(DeviceImage& image, MagflowDevice& meter) : image_(image), meter_(meter) {}

  // The meter answers the box; its accepted writes change the image first.
  void Attach(InterfaceBox& box, Clock* clock);
  std::optional<Bytes> BoxReply(const Bytes& request);

  // Stores one write (transmitter bytes: command, sub-address, data) into the image.
  void Store(const Bytes& request);
  // Every request the meter received (transmitter bytes), in order.
  std::vector<Bytes> Requests() const;
  void ClearRequests();

 private:
  DeviceImage& image_;
  MagflowDevice& meter_;
  mutable std::mutex mutex_;
  std::vector<Bytes> requests_;
};
