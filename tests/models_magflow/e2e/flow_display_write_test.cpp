// The flow-display block of a Fenwa meter, uploaded into the real device class through the
// simulated box: a write of any of its members (Flow Rate Display, Range Hysteresis, the
// first alarm limits, the low-flow cutoff) reaches the meter with the others' values from
// the upload, and the meter keeps it. The meter's block (image bytes 179-183): flow, 12 %,
// +100 %, -10 %, cutoff off at 5 %.

#include "tests/models_magflow/e2e/online_write_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct FlowDisplayCase {
  const char* name;
  uint16_t id;
  bool choice;
  double value;
  const char* request;
};

class FenwaFlowDisplayWriteTest : public MagflowOnlineWriteTest,
                                  public ::testing::WithParamInterface<FlowDisplayCase> {};

TEST_P(FenwaFlowDisplayWriteTest, ReachesTheMeterWithTheOtherMembers) {
  const FlowDisplayCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenMeter(4));
  const int result = c.choice ? WriteChoice(c.id, static_cast<int16_t>(c.value)) : WriteNumber(c.id, c.value);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Received(), (Lines{c.request}));
  // The meter keeps the block: the request's data bytes are image bytes 179-183.
  const Bytes data = {device->Byte(179), device->Byte(180), device->Byte(181), device->Byte(182),
                      device->Byte(183)};
  EXPECT_EQ("B1 26 " + HexText(data), c.request);
}

INSTANTIATE_TEST_SUITE_P(
    Members, FenwaFlowDisplayWriteTest,
    ::testing::Values(FlowDisplayCase{"FlowRateDisplayTotal", 480, true, 2, "B1 26 02 12 64 F6 85"},
                      FlowDisplayCase{"RangeHysteresis15", 507, false, 15, "B1 26 01 15 64 F6 85"},
                      FlowDisplayCase{"HighAlarm125", 508, false, 125, "B1 26 01 12 7D F6 85"},
                      FlowDisplayCase{"LowAlarmMinus125", 509, false, -125, "B1 26 01 12 64 83 85"},
                      FlowDisplayCase{"CutoffOn", 510, true, 0, "B1 26 01 12 64 F6 05"},
                      FlowDisplayCase{"Cutoff7", 511, false, 7, "B1 26 01 12 64 F6 87"}),
    [](const ::testing::TestParamInfo<FlowDisplayCase>& info) { return std::string(info.param.name); });

}  // namespace
