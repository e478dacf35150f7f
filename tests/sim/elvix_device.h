#pragma once
// The Elvix multivariable transmitter behind the interface box, as its download talks to
// it: every configuration write and command is accepted and recorded, the store answers "still
// storing" or busy as scripted, and the final mode request answers with a chosen status.
// The live values (PV1-PV4), the outputs a loop test holds (Set and Clear Output) and the
// generic rows are answered by LiveValues, identification items and identity requests by the
// image and IdentityWrites.
//
// The configuration writes are kept in the image where the upload reads them back: range
// (11) at 9-14 and damping (31) at 15; per PV (F1 05-07 lower range value and span, F1 09-0B
// span, F1 0D-0F damping, F1 4D-4F units) at the bytes the PV's database read fills (227-244,
// 224-226, 221-223); the upper range limit of PV4 (F1 43) at 251-253; the external cold
// junction temperature (B1 00) at 53-55; block 04 at 32-36 (a filler FF leaves its byte
// alone); block 05 (line filter, input configuration) at 48 and 59, the sensor it names
// bringing its limits to PV3 (248-250, 215-217; tests/sim/sensor_limits.h); block 22 (PV1
// units code and span) at 49 and 12-14; every other block and the flow coefficients (A1) where the read
// of the same block or coefficient fills the image. A coefficient or block written twice
// holds the later value.
//
// Its detail status (F0 19, image 39-40) says which PVs it holds in input mode (from Set
// Input, 76 or F6 1D-1F, to Clear Input, 77 or F7 1D-1F) and in output mode (from Set
// Output to Clear Output), as the transmitter's does.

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

  explicit ElvixDevice(DeviceImage& image) : image_(image), identity_(image), live_(image) {}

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
  // The reply to a request, before the input and output modes are kept in the image.
  std::optional<Bytes> Answer(const Bytes& request);
  // Keeps an accepted configuration write in the image.
  void Store(const Bytes& request);

  DeviceImage& image_;
  IdentityWrites identity_;
  LiveValues live_;
  mutable std::mutex mutex_;
  int storing_ = 0;
  uint8_t storeStatus_ = 0;
  int storeStatusTimes_ = 0;
  uint8_t finalStatus_ = 0;
  std::vector<Bytes> requests_;
};
