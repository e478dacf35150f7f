#pragma once
// A Velmor temperature transmitter behind the direct interface: the identification items are
// answered from its kind-7 database image, and its write frames ([function][length][address]
// [data...][sum], functions 11, 12, 13, 15, 17 and 18) are answered [lead][04][status][sum]
// and recorded. Configuration writes (11) and identity writes (13) change the image where
// the configuration reads (09) and the identity reads (0B) of the same addresses take their
// bytes from, so that a following database read shows what was written. The Detail Status
// command ([18][04][05][sum]) is a read: it answers the two flag bytes of the image (22-23).
//
// Scripts: the lead byte and the status byte of the next n write replies.

#include <cstdint>
#include <mutex>
#include <vector>

#include "tests/sim/device_image.h"
#include "tests/sim/direct_interface.h"

// Sets a Velmor's image to a custom sensor (sensor code 31 in image byte 308) of the
// resistance thermometer class (0x20 in byte 59), the limits of the image kept: the sensor a
// technician sets up as "Custom".
void SetVelmorCustomSensor(DeviceImage& image);

class VelmorDevice : public DirectInterface {
 public:
  using Bytes = std::vector<uint8_t>;

  static constexpr uint8_t kCommandFunction = 0x18;
  static constexpr uint8_t kReadDetailStatus = 0x05;

  explicit VelmorDevice(DeviceImage& image) : image_(image) {}

  // [18][04][05][sum]: the Detail Status read.
  static bool IsDetailStatusRead(const std::vector<uint8_t>& frame);

  // The next n write replies carry this lead byte and status byte (n < 0: every one).
  void WriteReplyTimes(uint8_t lead, uint8_t status, int n);
  // Every write frame received (checksum included), in order.
  std::vector<Bytes> Writes() const;
  void ClearWrites();

 protected:
  std::vector<uint8_t> AnswerFrame(const std::vector<uint8_t>& frame) override;

 private:
  // Applies the data bytes of a write at address to the image through the rows of the read
  // function that reads that memory.
  void ApplyWrite(uint8_t readFunction, uint8_t address, const Bytes& data);

  DeviceImage& image_;
  mutable std::mutex deviceMutex_;
  std::vector<Bytes> writes_;
  uint8_t lead_ = kStatusOk;
  uint8_t status_ = 0;
  int scripted_ = 0;
};
