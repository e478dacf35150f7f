// The simulated Elvix keeps the configuration writes it accepts: after each write the read
// the upload makes of the same setting answers the written bytes. Every write its download
// sends has a row here, and so have the flow coefficients, which the maker template leaves
// unset (the template round trip never sends them).

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/sim/device_image.h"
#include "tests/sim/elvix_device.h"

namespace {

using Bytes = DeviceImage::Bytes;

struct KeptWrite {
  const char* name;
  std::vector<Bytes> writes;  // transmitter bytes, in order
  Bytes read;                 // the read that reports the setting
  size_t from;                // its first data byte that must answer the write
  Bytes expected;
};

std::ostream& operator<<(std::ostream& os, const KeptWrite& c) { return os << c.name; }

const KeptWrite kKeptWrites[] = {
    {"RangePv1", {{0x11, 1, 2, 3, 4, 5, 6}}, {0x00}, 4, {1, 2, 3, 4, 5, 6}},
    {"DampingPv1", {{0x31, 0x8C}}, {0x00}, 10, {0x8C}},
    {"RangePv2", {{0xF1, 0x05, 1, 2, 3, 4, 5, 6}}, {0xF0, 0x01}, 3, {1, 2, 3, 4, 5, 6}},
    {"SpanPv4", {{0xF1, 0x0B, 7, 8, 9}}, {0xF0, 0x03}, 6, {7, 8, 9}},
    {"DampingPv3", {{0xF1, 0x0E, 0x12}}, {0xF0, 0x02}, 9, {0x12}},
    {"UnitsPv4", {{0xF1, 0x4F, 0x07}}, {0xF0, 0x03}, 16, {0x07}},
    {"UpperRangeLimitPv4", {{0xF1, 0x43, 0x49, 0xFA, 0x00}}, {0xF0, 0x03}, 0, {0x49, 0xFA, 0x00}},
    {"ExternalColdJunction", {{0xB1, 0x00, 0x45, 0xC8, 0x00}}, {0xB0, 0x02}, 5, {0x45, 0xC8, 0x00}},
    {"LineFilterAndInput", {{0xB1, 0x05, 0x01, 0x51, 0xFF, 0xFF, 0xFF}}, {0xB0, 0x02}, 0, {0x01}},
    {"InputConfiguration", {{0xB1, 0x05, 0x01, 0x51, 0xFF, 0xFF, 0xFF}}, {0xB0, 0x02}, 11, {0x51}},
    {"UnitsPv1", {{0xB1, 0x22, 0x36, 1, 2, 3, 0xFF, 0xFF, 0xFF}}, {0xB0, 0x02}, 1, {0x36}},
    // The upper range value's write sends PV1's span alone.
    {"SpanPv1", {{0x21, 1, 2, 3}}, {0x00}, 7, {1, 2, 3}},
    {"SpanPv1WithUnits", {{0xB1, 0x22, 0x36, 1, 2, 3, 0xFF, 0xFF, 0xFF}}, {0x00}, 7, {1, 2, 3}},
    {"CommunicationAndPvType", {{0xB1, 0x04, 0x13, 0xE0, 0xFF, 0xFF, 0xFF}}, {0xB0, 0x04}, 0, {0x13, 0xE0}},
    {"Algorithm", {{0xB1, 0x1A, 0x05, 0x40}}, {0xB0, 0x1A}, 0, {0x05, 0x40}},
    {"UnitsTag", {{0xB1, 0x19, 'M', 'S', 'C', 'F', '/', 'D', ' ', ' '}}, {0xB0, 0x19}, 0,
     {'M', 'S', 'C', 'F', '/', 'D', ' ', ' '}},
    {"LowFlowCutoff", {{0xB1, 0x26, 1, 2, 3, 4, 5, 6}}, {0xB0, 0x26}, 0, {1, 2, 3, 4, 5, 6}},
    {"UnitsMode", {{0xB1, 0x18, 0x02}}, {0xB0, 0x18}, 0, {0x02}},
    {"AnalogOutput", {{0xB1, 0xE0, 0x03}}, {0xB0, 0xE0}, 0, {0x03}},
    {"DesignPressure", {{0xB1, 0x1B, 0x00, 1, 2, 3}}, {0xB0, 0x1B, 0x00}, 0, {1, 2, 3}},
    {"KuserFactor", {{0xB1, 0x1B, 0x02, 4, 5, 6}}, {0xB0, 0x1B, 0x02}, 0, {4, 5, 6}},
    // Design density with superheated steam takes the design temperature's place: the later
    // write is what the device holds.
    {"DesignTemperatureThenDensity", {{0xB1, 0x1B, 0x01, 1, 2, 3}, {0xB1, 0x1B, 0x01, 7, 8, 9}},
     {0xB0, 0x1B, 0x01}, 0, {7, 8, 9}},
    // A coefficient's read answers its address (two bytes) before the value.
    {"PipeDiameter", {{0xA1, 0x00, 0x64, 1, 2, 3}}, {0xA0, 0x00, 0x64}, 2, {1, 2, 3}},
    {"AtmosphericOffset", {{0xA1, 0x00, 0xD0, 4, 5, 6}}, {0xA0, 0x00, 0xD0}, 2, {4, 5, 6}},
    {"CdExponent", {{0xA1, 0xA0, 0x41, 0x01}}, {0xA0, 0xA0, 0x41}, 2, {0x01}},
    // Coefficient 73 is the isentropic exponent and the second density coefficient.
    {"CoefficientWrittenTwice", {{0xA1, 0x00, 0x73, 1, 2, 3}, {0xA1, 0x00, 0x73, 7, 8, 9}},
     {0xA0, 0x00, 0x73}, 2, {7, 8, 9}},
};

class ElvixKeptWriteTest : public ::testing::TestWithParam<KeptWrite> {};

TEST_P(ElvixKeptWriteTest, TheReadAnswersTheWrite) {
  const KeptWrite& c = GetParam();
  DeviceImage image(3);
  ElvixDevice elvix(image);
  const Bytes before = image.DataFor(c.read);
  ASSERT_GE(before.size(), c.from + c.expected.size()) << "no such read";
  ASSERT_NE(Bytes(before.begin() + c.from, before.begin() + c.from + c.expected.size()), c.expected)
      << "the device already holds the value";
  for (const Bytes& write : c.writes) {
    std::optional<Bytes> reply = elvix.BoxReply(write);
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ((*reply)[0], 0x00) << "the write is refused";
  }
  const Bytes after = image.DataFor(c.read);
  EXPECT_EQ(Bytes(after.begin() + c.from, after.begin() + c.from + c.expected.size()), c.expected);
  // Block 04's filler bytes leave the rest of the block as it was.
  if (c.read == Bytes{0xB0, 0x04}) {
    EXPECT_EQ(Bytes(after.begin() + 2, after.end()), Bytes(before.begin() + 2, before.end()))
        << "a filler byte changed the block";
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, ElvixKeptWriteTest, ::testing::ValuesIn(kKeptWrites),
                         [](const ::testing::TestParamInfo<KeptWrite>& info) { return std::string(info.param.name); });

}  // namespace
