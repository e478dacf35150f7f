#include "tests/sim/sensor_limits.h"

#include "tests/sim/device_image.h"
#include "tests/sim/live_values.h"

namespace {

struct SensorRow {
  uint8_t code;
  SensorLimits limits;
};

// The thermocouples and resistance thermometers, by device code, with the limits of their
// standard reference functions.
constexpr SensorRow kSensors[] = {
    {0x00, {-210.0, 1200.0}},  // T/C J
    {0x01, {-270.0, 1372.0}},  // T/C K
    {0x02, {-270.0, 400.0}},   // T/C T
    {0x03, {-50.0, 1768.0}},   // T/C S
    {0x04, {-50.0, 1768.0}},   // T/C R
    {0x05, {-270.0, 1000.0}},  // T/C E
    {0x06, {0.0, 1820.0}},     // T/C B
    {0x07, {-270.0, 1300.0}},  // T/C N
    {0x0B, {-200.0, 650.0}},   // Pt100 (JIS)
    {0x11, {-200.0, 850.0}},   // Pt100 (DIN)
    {0x12, {-200.0, 850.0}},   // Pt200
    {0x13, {-200.0, 850.0}},   // Pt500
    {0x14, {-200.0, 850.0}},   // Pt1000
};

}  // namespace

std::optional<SensorLimits> TemperatureSensorLimits(uint8_t code) {
  for (const SensorRow& row : kSensors) {
    if (row.code == (code & kSensorCodeMask)) return row.limits;
  }
  return std::nullopt;
}

std::array<uint8_t, 6> LimitImageBytes(const SensorLimits& limits) {
  const LiveValues::Bytes upper = LiveValues::DeviceNumber(limits.upper);
  const LiveValues::Bytes lower = LiveValues::DeviceNumber(limits.lower / limits.upper);
  return {upper[0], upper[1], upper[2], lower[0], lower[1], lower[2]};
}

bool FollowSensor(DeviceImage& image, uint8_t configuration, LimitBytes at) {
  const std::optional<SensorLimits> limits = TemperatureSensorLimits(configuration);
  if (!limits) return false;
  const std::array<uint8_t, 6> bytes = LimitImageBytes(*limits);
  for (unsigned i = 0; i < 3; ++i) {
    image.SetByte(at.upper + i, bytes[i]);
    image.SetByte(at.lower + i, bytes[3 + i]);
  }
  return true;
}
