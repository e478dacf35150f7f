#pragma once
// A Tamrel temperature transmitter behind the interface box, as its download and its
// configuration writes talk to it: the configuration block (line filter and configuration
// byte), range, damping, cold-junction temperature, mode byte, the latching byte in both
// variants' forms (a table write A1 A0 00, or the letter 'f'/'g' alone as the command), NAMUR
// and write protection (A1 A0 08 / 0C), the password requests (A1 30 0D / 0E), the store and
// the final mode request change its kind-2 image, so that the next upload shows them; a
// sensor type in the configuration block brings that sensor's range limits
// (tests/sim/sensor_limits.h). The live values, the output a loop test holds (Set and Clear
// Output) and its trims (steps and jumps at 0 % and 100 %) and the generic rows are answered
// by LiveValues; tag and scratch-pad writes and the identification items by IdentityWrites
// and the image.
//
// Scripts: a request that gets a chosen transmitter status n times, a store that answers
// "still storing" n times, the final block's status byte.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/sim/device_image.h"
#include "tests/sim/identity_writes.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/live_values.h"

class TamrelDevice {
 public:
  using Bytes = std::vector<uint8_t>;
  static constexpr uint8_t kStatusNotValid = 0x20;  // read as 107 by the program
  static constexpr uint8_t kStatusInvalid = 0x10;   // read as 106
  static constexpr uint8_t kStatusBusy = 0x50;      // read as 109

  explicit TamrelDevice(DeviceImage& image) : image_(image), identity_(image), live_(image) {}

  void Attach(InterfaceBox& box, Clock* clock);
  std::optional<Bytes> BoxReply(const Bytes& request);

  // --- Scripts ---------------------------------------------------------------------------
  // The next n requests starting with these bytes are answered with this status and not
  // applied (n < 0: every one).
  void StatusTimes(const Bytes& prefix, uint8_t status, int n);
  // The next n store requests are answered "still storing" (data byte 1).
  void StoringTimes(int n);
  // The final block's transmitter status byte.
  void SetFinalStatus(uint8_t status);
  // The password the device expects before it lets write protection go.
  void SetPassword(const std::string& password);
  std::string Password() const;

  // Every transmitter request this device answered, in order (identification items too).
  // The live values and the generic table (LiveValues).
  LiveValues& Live() { return live_; }

  std::vector<Bytes> Requests() const;
  void ClearRequests();

 private:
  static Bytes Reply(Bytes reply);

  struct Script {
    Bytes prefix;
    uint8_t status;
    int times;
  };

  DeviceImage& image_;
  IdentityWrites identity_;
  LiveValues live_;
  mutable std::mutex mutex_;
  std::vector<Script> scripts_;
  int storing_ = 0;
  uint8_t finalStatus_ = 0;
  std::string password_ = "    ";
  std::vector<Bytes> requests_;
};
