#pragma once
// A scripted transmitter's 512-byte database image and its answers to the identification
// sequence's item requests, driven by the same item tables the program stores by
// (core/device_kinds.h). Every answer is built from the image through the table, and the
// image is made consistent with the table once (bytes two items both write agree, masked
// bits stand alone), so that after an upload the program's image must equal this one on
// every byte the kind's items write.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "core/device_kinds.h"
#include "tests/sim/direct_interface.h"
#include "tests/sim/interface_box.h"

class DeviceImage {
 public:
  using Bytes = std::vector<uint8_t>;
  static constexpr uint8_t kStatusBusy = 0x50;
  static constexpr uint8_t kStatusNotValid = 0x20;
  static constexpr uint8_t kStatusInvalid = 0x10;
  // Image bytes 1 to this index travel in the first Tessel stream (its one-byte total
  // counts the header and the end mark too).
  static constexpr int kStreamLastIndex = 253;

  // The image of a configured transmitter of the kind (1 to 7): printable tag, sensible
  // range and settings (tests/sim/plausible_image.h).
  explicit DeviceImage(int kind);
  // A random image of the kind (1 to 7) from the seed, with the kind's identification
  // bytes (kind 7: the type byte of the direct interface's temperature transmitter), and
  // made consistent with the item table.
  DeviceImage(int kind, uint32_t seed);

  int Kind() const { return kind_; }
  uint8_t Byte(unsigned n) const;
  void SetByte(unsigned n, uint8_t value);
  // Sets the communication bytes (image byte 32: bit 2 Tessel communication, bit 4 six-byte
  // messages) to the mode the box in front of the device plays.
  void MatchBoxMode(InterfaceBox::Mode mode);
  // The box mode the communication bytes name.
  InterfaceBox::Mode BoxMode() const;
  // Kind 1: the answer to the extended device type request.
  void SetExtendedType(uint8_t type);
  uint8_t ExtendedType() const;
  // Gives the device the sensors of the plausible image of its kind and extended type
  // (tests/sim/plausible_image.h): the sensor bytes and the range limits they bring, PV4's
  // limit aside, which a download writes. Kind 1 with extended type 16 is then the Brevalt
  // with its gauge-pressure sensor. The other bytes stay as they are (a random image keeps
  // its configuration), so that a download of the maker template of the device's type fits
  // its sensors.
  void FitPlausibleSensors();
  // Keeps a write: request bytes from..from+count-1 become image bytes at..at+count-1 (as
  // far as the request reaches). With keepFillers a filler byte (FF) leaves its image byte
  // alone, as a block write marks the bytes it does not change.
  void SetBytes(unsigned at, const Bytes& request, size_t from, size_t count, bool keepFillers = false);
  // Keeps the writes a box transmitter's first block reports: the tag (41) at 1-8, lower
  // range value and span (11) at 9-14, the damping code (31) at 15. False for any other.
  bool StoreFirstBlockWrite(const Bytes& request);
  // Keeps a write where the answer to this read request is taken from, so that the next
  // read answers what was written: data byte k lands where the answer's data byte k comes
  // from. False when the kind has no such read.
  bool StoreAnswer(const Bytes& request, const Bytes& data);
  // Applies every row's answer to the image until it no longer changes.
  void Normalise();

  // The data bytes (without status and checksum) the image answers to a request.
  Bytes DataFor(const Bytes& request) const;
  // The transmitter's reply data for a box request: [status][data][checksum] (r bytes).
  std::optional<Bytes> BoxReply(const Bytes& request);
  // The framed stream messages for a Tessel database request, or nothing.
  Bytes StreamFor(const Bytes& request) const;
  // The reply frame to a direct request.
  std::optional<Bytes> DirectReply(const Bytes& frame);

  // --- Scripts ---------------------------------------------------------------------------
  // The next n answers to this request carry the busy status and no valid data.
  void BusyTimes(const Bytes& request, int n);
  // Every answer to this request carries this status (0: back to normal).
  void StatusFor(const Bytes& request, uint8_t status);
  // The request goes unanswered by the transmitter (the box reports no response).
  void NoAnswer(const Bytes& request);
  // Item requests in the order they came, with the sim's tick of each.
  std::vector<std::pair<Bytes, uint32_t>> Requests() const;

  // Answers the box's transmitter requests and streams from this image.
  void Attach(InterfaceBox& box, Clock* clock);

 private:
  // Gives the image the kind's identification bytes and a fault-free status, then makes
  // it consistent with the item table.
  void Identify();
  const device_kinds::Item* RowFor(const Bytes& request) const;
  Bytes DataForLocked(const Bytes& request) const;
  void Apply(const device_kinds::Item& row, const Bytes& data, uint8_t status);

  int kind_;
  mutable std::mutex mutex_;
  std::array<uint8_t, 512> image_{};
  uint8_t extendedType_ = 0x07;
  std::map<Bytes, int> busy_;
  std::map<Bytes, uint8_t> status_;
  std::map<Bytes, bool> silent_;
  std::vector<std::pair<Bytes, uint32_t>> requests_;
  Clock* clock_ = nullptr;
};

// The direct interface with a kind-7 device image behind it.
class DirectDeviceImage : public DirectInterface {
 public:
  explicit DirectDeviceImage(DeviceImage& image) : image_(image) {}

 protected:
  std::vector<uint8_t> AnswerFrame(const std::vector<uint8_t>& frame) override;

 private:
  DeviceImage& image_;
};
