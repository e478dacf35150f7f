#pragma once
// The Elvix multivariable transmitter behind the interface box, as its download talks to
// it: every configuration write and command is accepted and recorded, the store answers "still
// storing" or busy as scripted, and the final mode request answers with a chosen status.
// The live values (PV1-PV4) and the generic rows are answered by LiveValues, identification
// items and identity requests by the image and IdentityWrites.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "tests/sim/device_image.h"
#include "tests/sim/identity_writes.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/live_values.h"

class ElvixDevice {
 public:
  using Bytes = std::vector<uint8_t>;

  explicit ElvixDevice(DeviceImage& image) : identity_(image), live_(image) {}

  void Attach(InterfaceBox& box, Clock* clock);
  std::optional<Bytes> BoxReply(const Bytes& request);

  // The next n stores are answered "still storing" (data byte 1).
  void StoringTimes(int n);
  // The next n stores are answered with this transmitter status byte (e.g. busy).
  void StoreStatusTimes(uint8_t status, int n);
  // The final mode request's reply bytes after the status byte 0.
  void SetFinalStatus(uint8_t status);

  // The live values and the generic table (LiveValues).
  LiveValues& Live() { return live_; }

  std::vector<Bytes> Requests() const;
  void ClearRequests();

 private:
  static Bytes Reply(Bytes reply);

  IdentityWrites identity_;
  LiveValues live_;
  mutable std::mutex mutex_;
  int storing_ = 0;
  uint8_t storeStatus_ = 0;
  int storeStatusTimes_ = 0;
  uint8_t finalStatus_ = 0;
  std::vector<Bytes> requests_;
};
