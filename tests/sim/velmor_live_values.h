#pragma once
// A Velmor transmitter that also answers the live reads a monitor sends: the 4-byte process
// values ([0C][05][address][04][sum]: address 0 PV Input, 4 the cold-junction temperature,
// 8 PV Output, 12 the output current) as Velmor singles, and the Detail Status command
// ([18][04][05][sum]) with its two flag bytes. A value the test has not set moves on the
// ramp of LiveValues with every read. Every live read is recorded with the tick it arrived
// at. Everything else is the VelmorDevice's.

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "tests/sim/live_values.h"
#include "tests/sim/velmor_device.h"

class VelmorLiveDevice : public VelmorDevice {
 public:
  struct LiveRead {
    Bytes frame;
    uint32_t tick = 0;
  };

  VelmorLiveDevice(DeviceImage& image, Clock* clock) : VelmorDevice(image), clock_(clock), live_(image) {}

  // The value the read of this address answers from now on, as a Velmor single (high byte
  // first), in place of the ramp.
  void SetValue(uint8_t address, float value);
  // The status byte that leads every live reply (0x10: a good reply).
  void SetLiveLead(uint8_t lead);
  void SetDetailStatus(uint8_t first, uint8_t second);
  // Live reads are recorded but not answered.
  void SilentLive(bool silent);

  std::vector<LiveRead> LiveReads() const;
  // The recorded live reads of one request (its checksum included).
  std::vector<uint32_t> TicksOf(const Bytes& frame) const;
  void ClearLiveReads();

 protected:
  std::vector<uint8_t> AnswerFrame(const std::vector<uint8_t>& frame) override;

 private:
  Clock* clock_;
  LiveValues live_;
  mutable std::mutex liveMutex_;
  std::map<uint8_t, Bytes> values_;
  uint8_t lead_ = kStatusOk;
  uint8_t detail_[2] = {0, 0};
  bool silent_ = false;
  std::vector<LiveRead> reads_;
};
