#pragma once
// A pressure transmitter behind the interface box, as the download and the generic table
// talk to it: the configuration writes of a download (range, damping, meter units, flow
// range, mode byte, store, final block) change its kind-1 image, the meter block and flow
// range reads answer from it; the live values, the output a loop test holds (Set and Clear
// Output) and its trims (steps and jumps at 0 % and 100 %) and the generic row requests (A0
// read, A1 write) are answered by LiveValues. Tag and scratch-pad writes and the
// identification items are answered by IdentityWrites and the image.
//
// Scripts make a test read like the technician's story: a request that goes unanswered
// n times, or is answered busy or not valid n times, a store that is busy n times, a device
// that has no meter block.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "tests/sim/device_image.h"
#include "tests/sim/identity_writes.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/live_values.h"

class ArvoDevice {
 public:
  using Bytes = std::vector<uint8_t>;
  static constexpr uint8_t kStatusNotValid = 0x20;

  explicit ArvoDevice(DeviceImage& image) : image_(image), identity_(image), live_(image) {}

  // The image answers the identification items, IdentityWrites the identity requests and
  // this device the rest.
  void Attach(InterfaceBox& box, Clock* clock);
  std::optional<Bytes> BoxReply(const Bytes& request);

  // --- Scripts ---------------------------------------------------------------------------
  // The next n requests starting with these bytes go unanswered.
  void SilentTimes(const Bytes& prefix, int n);
  // The next n store requests are answered "still storing" (data byte 1).
  void StoringTimes(int n);
  // The next n requests starting with these bytes are answered with these transmitter bytes
  // (status first; the checksum is added) and not applied.
  void AnswerTimes(const Bytes& prefix, const Bytes& answer, int n);
  // Reply byte 3 of the meter block read (0: a meter block, 10: none).
  void SetMeterBlock(uint8_t value);
  // The final block's transmitter status byte.
  void SetFinalStatus(uint8_t status);
  // A device parameter of the generic table: type and value bytes.
  void SetGeneric(uint16_t number, uint8_t type, const Bytes& value);
  std::optional<std::pair<uint8_t, Bytes>> Generic(uint16_t number) const;

  // The live values and the generic table.
  LiveValues& Live() { return live_; }

  // Every transmitter request this device answered or ignored, in order.
  std::vector<Bytes> Requests() const;
  void ClearRequests();

 private:
  static Bytes Reply(Bytes reply);

  DeviceImage& image_;
  IdentityWrites identity_;
  LiveValues live_;
  mutable std::mutex mutex_;
  std::vector<std::pair<Bytes, int>> silent_;
  struct Answer {
    Bytes prefix;
    Bytes answer;
    int times;
  };
  std::vector<Answer> answers_;
  int storing_ = 0;
  uint8_t meterBlock_ = 0;
  uint8_t finalStatus_ = 0;
  std::vector<Bytes> requests_;
};
