#pragma once
// A magnetic flow meter behind the interface box, as its download and the service cards
// talk to it: every write and service command is accepted and recorded; the block reads
// 0x23, 0x3B and 0x04 answer the bytes the test sets; the store answers "still storing"
// as often as scripted; the end-of-download request answers with a chosen status.
// The live values (totalizer, PV, the Holvin's second temperature), the output a loop test
// holds (Set and Clear Output) and its trims (steps and jumps at 0 % and 100 %) and the
// generic rows are answered by LiveValues, identification items and identity requests by
// the image and IdentityWrites. Its detail status (60, image 22-24) says whether it holds
// its output (flag 12), whether its digital output is forced (flag 10) and whether it is in
// the excitation check or correct mode (flag 15, while either is), from the Set it took until
// its Clear.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "tests/sim/device_image.h"
#include "tests/sim/identity_writes.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/live_values.h"

class MagflowDevice {
 public:
  using Bytes = std::vector<uint8_t>;

  explicit MagflowDevice(DeviceImage& image) : image_(image), identity_(image), live_(image) {}

  void Attach(InterfaceBox& box, Clock* clock);
  std::optional<Bytes> BoxReply(const Bytes& request);

  // The three data bytes block 0x23 reads back (board, functions, contact functions).
  void SetFunctionBlock(uint8_t d1, uint8_t d2, uint8_t d3);
  // The three data bytes block 4 reads back (Holvin: whether PV2 exists).
  void SetBlock4(uint8_t b1, uint8_t b2, uint8_t b3);
  // The next n stores are answered "still storing".
  void StoringTimes(int n);
  // The status byte the end-of-download request is answered with.
  void SetFinalStatus(uint8_t status);
  // Requests of this command and sub-address are answered with this status byte.
  void RefuseWith(uint8_t command, uint8_t sub, uint8_t status);

  // The live values and the generic table (LiveValues).
  LiveValues& Live() { return live_; }

  std::vector<Bytes> Requests() const;
  void ClearRequests();

 private:
  static Bytes Reply(Bytes reply);
  // The reply to a request, before the held modes are kept in the image.
  std::optional<Bytes> Answer(const Bytes& request);

  DeviceImage& image_;
  IdentityWrites identity_;
  LiveValues live_;
  mutable std::mutex mutex_;
  uint8_t function_[3] = {0x48, 0x11, 0x00};
  uint8_t block4_[3] = {0x03, 0x40, 0x40};
  int storing_ = 0;
  uint8_t finalStatus_ = 0;
  uint8_t refuseCommand_ = 0;
  uint8_t refuseSub_ = 0;
  uint8_t refuseStatus_ = 0;
  bool excitationCheck_ = false;    // from Set Excitation Check Mode until its Clear
  bool excitationCorrect_ = false;  // from Set Excitation Correct Mode until its Clear
  std::vector<Bytes> requests_;
};
