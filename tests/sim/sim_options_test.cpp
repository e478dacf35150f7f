// kiv-sim's command line: the kinds it plays, the extended device type of the pressure
// transmitter (--ext 16 plays the Brevalt with its gauge-pressure sensor), the requests the
// pressure transmitter does not answer (--silent), the box that does not follow the device's
// new communication mode (--box-keeps-mode), the seeded devices, and the arguments it
// refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sim/live_values.h"
#include "tests/sim/sim_options.h"

namespace {

using Bytes = DeviceImage::Bytes;

bool Parse(std::vector<const char*> args, SimOptions* options) {
  args.insert(args.begin(), "kiv-sim");
  return ParseSimOptions(static_cast<int>(args.size()), args.data(), options);
}

TEST(SimOptionsTest, ExtendedTypeSixteenPlaysTheBrevaltWithItsGaugeSensor) {
  SimOptions options;
  ASSERT_TRUE(Parse({"--box", "analog", "--kind", "1", "--ext", "16"}, &options));
  ASSERT_TRUE(options.extendedType.has_value());
  EXPECT_EQ(*options.extendedType, 16);
  const std::unique_ptr<DeviceImage> image = MakeSimImage(options);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->DataFor({0xB0, 0x05}), (Bytes{16}));
  // Gauge pressure (sensor bits 01), the limit in bytes 50-52: 300 psi in inH2O at 39 F.
  EXPECT_EQ(image->Byte(21), 0x6F);
  const Bytes limit = {image->Byte(50), image->Byte(51), image->Byte(52)};
  EXPECT_EQ(limit, LiveValues::DeviceNumber(300.0 / 0.03612629));
}

TEST(SimOptionsTest, WithoutExtendedTypeKindOneIsTheArvo) {
  SimOptions options;
  ASSERT_TRUE(Parse({"--box", "tessel4", "--kind", "1"}, &options));
  const std::unique_ptr<DeviceImage> image = MakeSimImage(options);
  EXPECT_EQ(image->DataFor({0xB0, 0x05}), (Bytes{0x07}));
  EXPECT_EQ(image->Byte(21), 0x00);  // differential pressure, coded limit 400 inH2O
}

TEST(SimOptionsTest, ASeededDeviceKeepsItsRandomImageAndTakesTheType) {
  SimOptions options;
  ASSERT_TRUE(Parse({"--box", "tessel6", "--kind", "1", "--ext", "16", "--seed", "9"}, &options));
  const std::unique_ptr<DeviceImage> image = MakeSimImage(options);
  const DeviceImage random(1, 9u);
  EXPECT_EQ(image->DataFor({0xB0, 0x05}), (Bytes{16}));
  for (unsigned n = 0; n < 512; ++n) EXPECT_EQ(image->Byte(n), random.Byte(n)) << "image byte " << n;
}

// The direct interface's temperature transmitter is told by the high nibble of its type
// byte (image byte 17): 0 to 2. Every seeded image has one.
TEST(SimOptionsTest, ASeededDirectDeviceCanBeIdentified) {
  for (uint32_t seed = 1; seed <= 64; ++seed) {
    SimOptions options;
    const std::string text = std::to_string(seed);
    ASSERT_TRUE(Parse({"--direct", "--seed", text.c_str()}, &options));
    const std::unique_ptr<DeviceImage> image = MakeSimImage(options);
    ASSERT_NE(image, nullptr);
    EXPECT_LE(image->Byte(17) >> 4, 2) << "seed " << seed;
  }
}

TEST(SimOptionsTest, SilentTakesTheFirstBytesOfTheRequestsThePressureTransmitterDoesNotAnswer) {
  SimOptions options;
  ASSERT_TRUE(Parse({"--box", "analog", "--kind", "1", "--silent", "b118"}, &options));
  EXPECT_EQ(options.silent, (std::vector<uint8_t>{0xB1, 0x18}));
}

TEST(SimOptionsTest, BoxKeepsModePlaysABoxThatDoesNotFollowTheDevice) {
  SimOptions follows;
  ASSERT_TRUE(Parse({"--box", "analog", "--kind", "2"}, &follows));
  EXPECT_FALSE(follows.boxKeepsMode);
  SimOptions keeps;
  ASSERT_TRUE(Parse({"--box", "analog", "--kind", "2", "--box-keeps-mode"}, &keeps));
  EXPECT_TRUE(keeps.boxKeepsMode);
}

TEST(SimOptionsTest, RefusedArguments) {
  const std::vector<std::vector<const char*>> refused = {
      {"--ext", "16"},                                         // no box
      {"--box", "analog", "--kind", "2", "--ext", "16"},       // not the pressure transmitter
      {"--box", "analog", "--kind", "1", "--ext", "256"},      // not a byte
      {"--box", "analog", "--kind", "1", "--ext", "sixteen"},  // not a number
      {"--box", "analog", "--kind", "7"},                      // the direct kind behind a box
      {"--box", "analog"},                                     // no kind
      {"--direct", "--kind", "3"},
      {"--box", "analog", "--kind", "1", "--direct"},
      {"--box", "serial", "--kind", "1"},
      {"--kind"},
      {"--box", "analog", "--kind", "2", "--silent", "31"},    // not the pressure transmitter
      {"--box", "analog", "--kind", "1", "--silent", "3"},     // half a byte
      {"--box", "analog", "--kind", "1", "--silent", "3g"},    // not hexadecimal
      {"--box", "analog", "--kind", "1", "--silent", ""},
      {"--direct", "--box-keeps-mode"},                        // no box
  };
  for (const auto& args : refused) {
    SimOptions options;
    std::string line;
    for (const char* a : args) line += std::string(a) + " ";
    EXPECT_FALSE(Parse(args, &options)) << line;
  }
  SimOptions none;
  ASSERT_TRUE(Parse({}, &none));
  EXPECT_EQ(MakeSimImage(none), nullptr);
}

TEST(SimOptionsTest, TheUsageNamesEveryKind) {
  const std::string usage = SimUsage();
  for (const char* name : {"Arvo", "Brevalt", "Tamrel", "Elvix", "FENWA 3000", "FENWA Plus", "not identified", "Velmor",
                           "--ext", "--seed", "--direct", "--silent", "--box-keeps-mode"}) {
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
}

}  // namespace
