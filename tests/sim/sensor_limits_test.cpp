// The temperature transmitters keep the range limits of their sensors: a sensor type written
// with the configuration block (B1 05) brings that sensor's limits, so that a download that
// changes the sensor reads back with the new sensor's limits; the range values keep their
// fractions. A sensor the table does not know leaves the limits alone.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/sim/device_image.h"
#include "tests/sim/elvix_device.h"
#include "tests/sim/live_values.h"
#include "tests/sim/sensor_limits.h"
#include "tests/sim/tamrel_device.h"

namespace {

using Bytes = DeviceImage::Bytes;

Bytes ImageBytes(const DeviceImage& image, unsigned at, unsigned count) {
  Bytes bytes;
  for (unsigned i = 0; i < count; ++i) bytes.push_back(image.Byte(at + i));
  return bytes;
}

// The limit bytes a device holds for a sensor of these limits, worked out by hand: the upper
// in degrees Celsius, the lower as its fraction.
Bytes Limits(double lower, double upper) {
  Bytes bytes = LiveValues::DeviceNumber(upper);
  const Bytes fraction = LiveValues::DeviceNumber(lower / upper);
  bytes.insert(bytes.end(), fraction.begin(), fraction.end());
  return bytes;
}

struct SensorCase {
  const char* name;
  int kind;
  uint8_t configuration;  // the configuration byte written: sensor code in the low five bits
  std::optional<std::pair<double, double>> limits;  // nothing: the limits stay
};

std::ostream& operator<<(std::ostream& os, const SensorCase& c) { return os << c.name; }

class SensorWriteTest : public ::testing::TestWithParam<SensorCase> {};

TEST_P(SensorWriteTest, TheLimitsFollowTheSensor) {
  const SensorCase& c = GetParam();
  DeviceImage image(c.kind);
  const LimitBytes at = c.kind == 2 ? kTemperatureLimits : kElvixPv3Limits;
  const Bytes before = ImageBytes(image, 0, 512);
  const Bytes write = {0xB1, 0x05, 0x00, c.configuration, 0xFF, 0xFF, 0xFF};
  std::optional<Bytes> reply;
  if (c.kind == 2) {
    TamrelDevice tamrel(image);
    reply = tamrel.BoxReply(write);
  } else {
    ElvixDevice elvix(image);
    reply = elvix.BoxReply(write);
  }
  ASSERT_TRUE(reply.has_value());
  ASSERT_EQ((*reply)[0], 0x00);
  EXPECT_EQ(image.Byte(kImageSensor), c.configuration);

  Bytes limits = ImageBytes(image, at.upper, 3);
  const Bytes lower = ImageBytes(image, at.lower, 3);
  limits.insert(limits.end(), lower.begin(), lower.end());
  if (c.limits) {
    EXPECT_EQ(limits, Limits(c.limits->first, c.limits->second));
  } else {
    Bytes old(before.begin() + at.upper, before.begin() + at.upper + 3);
    old.insert(old.end(), before.begin() + at.lower, before.begin() + at.lower + 3);
    EXPECT_EQ(limits, old);
  }
  // Nothing else changed but the line filter, the sensor byte and those limits.
  for (unsigned n = 0; n < 512; ++n) {
    const bool limit = (n >= at.upper && n < at.upper + 3) || (n >= at.lower && n < at.lower + 3);
    if (n == 48 || n == kImageSensor || limit) continue;
    EXPECT_EQ(image.Byte(n), before[n]) << "image byte " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, SensorWriteTest,
    ::testing::Values(
        // The Tamrel as it ships has a Pt100 (DIN), -200 to 850 degrees Celsius.
        SensorCase{"TamrelTypeK", 2, 0x01, std::pair{-270.0, 1372.0}},
        SensorCase{"TamrelTypeJWithItsConfigurationBits", 2, 0xA0, std::pair{-210.0, 1200.0}},
        SensorCase{"TamrelPt100Jis", 2, 0x0B, std::pair{-200.0, 650.0}},
        SensorCase{"TamrelMillivoltsKeepsTheLimits", 2, 0x0D, std::nullopt},
        SensorCase{"ElvixPv3TypeT", 3, 0x02, std::pair{-270.0, 400.0}},
        SensorCase{"ElvixPv3TypeE", 3, 0x05, std::pair{-270.0, 1000.0}}),
    [](const ::testing::TestParamInfo<SensorCase>& info) { return std::string(info.param.name); });

// Each plausible temperature device holds the Pt100 (DIN) its maker template sets, with its
// limits, and the range 0 to 200 degrees Celsius.
TEST(PlausibleSensorTest, TheTemperatureDevicesHoldAPt100WithItsLimits) {
  for (const int kind : {2, 3}) {
    const DeviceImage image(kind);
    const LimitBytes at = kind == 2 ? kTemperatureLimits : kElvixPv3Limits;
    EXPECT_EQ(image.Byte(kImageSensor) & kSensorCodeMask, kPt100Din) << "kind " << kind;
    Bytes limits = ImageBytes(image, at.upper, 3);
    const Bytes lower = ImageBytes(image, at.lower, 3);
    limits.insert(limits.end(), lower.begin(), lower.end());
    EXPECT_EQ(limits, Limits(-200.0, 850.0)) << "kind " << kind;
  }
}

// A seeded Tamrel whose limit stood coded in byte 21 carries its new sensor's limit in the
// image from the write on.
TEST(SeededSensorWriteTest, ASeededTamrelCarriesTheNewLimitInItsImage) {
  DeviceImage image(2, 3u);
  image.SetByte(21, 0xC1);  // a coded limit
  TamrelDevice tamrel(image);
  ASSERT_TRUE(tamrel.BoxReply({0xB1, 0x05, 0x00, kPt100Din, 0xFF, 0xFF, 0xFF}).has_value());
  EXPECT_EQ(image.Byte(21), 0xEF);
  EXPECT_EQ(ImageBytes(image, 50, 3), LiveValues::DeviceNumber(850.0));
}

}  // namespace
