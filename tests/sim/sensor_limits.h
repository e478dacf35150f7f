#pragma once
// The range limits a temperature sensor brings. The temperature transmitter (kind 2) and the
// multivariable transmitter's PV3 (kind 3) keep the limits of the sensor they are set to:
// the upper range limit in degrees Celsius, the lower as a fraction of the upper, as the
// range values are kept. A write of the sensor type (the low five bits of the configuration
// byte, image byte 59) sets the limits to that sensor's; the range values keep their
// fractions, as the device keeps them.

#include <array>
#include <cstdint>
#include <optional>

class DeviceImage;

// Lower and upper range limit, degrees Celsius.
struct SensorLimits {
  double lower;
  double upper;
};

// Where a device keeps one PV's limits: three bytes each.
struct LimitBytes {
  unsigned upper;
  unsigned lower;
};
inline constexpr LimitBytes kTemperatureLimits{50, 56};  // kind 2
inline constexpr LimitBytes kElvixPv3Limits{248, 215};   // kind 3, PV3

// Image byte 59: the sensor's device code in its low five bits.
inline constexpr unsigned kImageSensor = 59;
inline constexpr uint8_t kSensorCodeMask = 0x1F;
// The device code of the Pt100 (DIN) resistance thermometer.
inline constexpr uint8_t kPt100Din = 0x11;

// The limits of the sensor of this device code; nothing for a code the table does not
// hold (a device keeps the limits it has).
std::optional<SensorLimits> TemperatureSensorLimits(uint8_t code);

// The six image bytes of the limits: the upper range limit (three bytes), then the lower
// as a fraction of it (three bytes).
std::array<uint8_t, 6> LimitImageBytes(const SensorLimits& limits);

// Sets the limits at `at` to those of the sensor the configuration byte names; false (and
// nothing changed) when the table does not hold it.
bool FollowSensor(DeviceImage& image, uint8_t configuration, LimitBytes at);
