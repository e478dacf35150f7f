// The sequence's read of a transmitter's identification and range limits, which a download
// into a transmitter nobody uploaded makes before its first write: through the analog box the
// two first blocks, then the pressure transmitter's extended type or the multivariable
// transmitter's PV2 and PV3 blocks, and nothing more; in a Tessel mode the stream of the
// first block holds every such byte, and only the pressure transmitter's extended type is
// asked after it. The bytes the download compares land in the link's image, present.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tests/core/sequence/sequence_fixture.h"

namespace {

struct LimitsCase {
  const char* name;
  int kind;
  InterfaceBox::Mode mode;
  // The transmitter requests after the first block (a stream in the Tessel modes is not a
  // transmitter request of its own).
  std::vector<Bytes> asked;
  // Image bytes the read must hold as the transmitter does: its identification, sensor and
  // upper range limits.
  std::vector<unsigned> bytes;
};

std::ostream& operator<<(std::ostream& out, const LimitsCase& c) { return out << c.name; }

const std::vector<unsigned> kPressureBytes = {21, 49, 50, 51, 52};
const std::vector<unsigned> kTemperatureBytes = {21, 49, 50, 51, 52, 59};
const std::vector<unsigned> kElvixBytes = {21, 49, 50, 51, 52, 59, 245, 246, 247, 248, 249, 250};

class LimitsRead : public SequenceTest, public ::testing::WithParamInterface<LimitsCase> {};

TEST_P(LimitsRead, ReadsTheIdentificationAndLimitsAndNothingMore) {
  const LimitsCase& c = GetParam();
  UseDevice(c.kind, 21);
  device->MatchBoxMode(c.mode);
  MakeBoxDevice(c.mode);
  ASSERT_EQ(RunToEnd(device_kinds::kSequenceModeLimits), SEQUENCE_DONE);
  EXPECT_EQ(link->GetDeviceKind(), c.kind);
  std::vector<Bytes> asked;
  for (const auto& [request, tick] : device->Requests()) asked.push_back(request);
  if (c.mode == InterfaceBox::Mode::Analog) {
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), Bytes{0x00});
    asked.erase(asked.begin());
  }
  EXPECT_EQ(asked, c.asked);
  for (unsigned n : c.bytes) {
    EXPECT_TRUE(link->Database().IsPresent(n)) << n;
    EXPECT_EQ(*link->GetDatabaseByte(static_cast<unsigned short>(n)), device->Byte(n)) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LimitsRead,
    ::testing::Values(
        LimitsCase{"PressureAnalog", 1, InterfaceBox::Mode::Analog, {{0xB0, 0x02}, {0xB0, 0x05}}, kPressureBytes},
        LimitsCase{"TemperatureAnalog", 2, InterfaceBox::Mode::Analog, {{0xB0, 0x02}}, kTemperatureBytes},
        LimitsCase{"MultivariableAnalog", 3, InterfaceBox::Mode::Analog,
                   {{0xB0, 0x02}, {0xF0, 0x01}, {0xF0, 0x02}}, kElvixBytes},
        LimitsCase{"PressureTessel", 1, InterfaceBox::Mode::Tessel6, {{0xB0, 0x05}}, kPressureBytes},
        LimitsCase{"TemperatureTessel", 2, InterfaceBox::Mode::Tessel6, {}, kTemperatureBytes},
        LimitsCase{"MultivariableTessel", 3, InterfaceBox::Mode::Tessel4, {}, kElvixBytes}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
