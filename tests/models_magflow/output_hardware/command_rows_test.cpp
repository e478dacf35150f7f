// The fixed-request commands of the magnetic-flow meters as rows: every row is a command of
// the Holvin device object with the row's name and request, each model class builds the
// row's frame, and a few rows copied by hand check the table.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "models/magflow/magflow_device.h"
#include "models/magflow/magflow_digital_io_parameters.h"
#include "models/magflow/magflow_hardware_parameters.h"
#include "models/magflow/magflow_output_parameters.h"
#include "tests/models_magflow/parameters/magflow_fixture.h"

namespace {

using Frame5 = std::vector<uint8_t>;
using Builder = std::function<Frame5(CDevObj*)>;

// The request the model class builds for a command argument of 0 (empty when it refuses).
template <class P>
Builder FrameOf() {
  return [](CDevObj* owner) {
    Open<P> p(owner, nullptr, 14);
    if (p.ParseValueText("0") != 0 || p.BuildWriteRequest1() != 0) return Frame5{};
    return Frame5(p.m_request.begin(), p.m_request.begin() + 5);
  };
}

class CommandRowsTest : public MagflowTest {};

TEST_F(CommandRowsTest, EveryRowIsACommandOfTheDeviceWithItsNameAndFrame) {
  // The model classes of each row; the Fenwa classes stand for all three models where the
  // Fenwa has the command.
  const std::map<uint16_t, Builder> classes = {
      {magflow_id::kClearDigitalOutputMode, FrameOf<CFenwaParmClearDigitalOutputMode>()},
      {magflow_id::kClearPulseMode, FrameOf<CFenwaParmClearPulseMode>()},
      {magflow_id::kIncrementExcitationLow, FrameOf<CFenwaParmIncrementExcitationLow>()},
      {magflow_id::kIncrementExcitationHigh, FrameOf<CHolvinParmIncrementExcitationHigh>()},
      {magflow_id::kDecrementExcitationLow, FrameOf<CGarroxParmDecrementExcitationLow>()},
      {magflow_id::kDecrementExcitationHigh, FrameOf<CFenwaParmDecrementExcitationHigh>()},
      {magflow_id::kClearExcitationCorrectMode, FrameOf<CFenwaParmClearExcitationCorrectMode>()},
      {magflow_id::kClearExcitationCheckMode, FrameOf<CHolvinParmClearExcitationCheckMode>()},
      {magflow_id::kClearGainCorrect, FrameOf<CFenwaParmClearGainCorrect>()},
      {magflow_id::kInitialDataRecovery, FrameOf<CGarroxParmInitialDataRecovery>()},
      {magflow_id::kShippingDataRecovery, FrameOf<CFenwaParmShippingDataRecovery>()},
      {magflow_id::kSaveShippingData, FrameOf<CHolvinParmSaveShippingData>()},
      {magflow_id::kResetTotal, FrameOf<CFenwaParmResetTotal>()},
      {magflow_id::kClearErrorHistory, FrameOf<CGarroxParmClearErrorHistory>()},
      {magflow_id::kClearOutput550, FrameOf<CHolvinParmClearOutput550>()},
  };
  CDevObjFenwaMV holvin(nullptr, nullptr, false);
  EXPECT_EQ(MagflowCommandRows().size(), classes.size());
  for (const MagflowCommandRow& row : MagflowCommandRows()) {
    SCOPED_TRACE(row.id);
    CParameter* command = holvin.GetParameter(row.id);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetKind(), PARM_COMMAND);
    EXPECT_EQ(command->GetName(), host.LoadString(row.nameString));
    EXPECT_FALSE(command->GetName().empty());
    const auto cls = classes.find(row.id);
    ASSERT_NE(cls, classes.end());
    EXPECT_EQ(cls->second(dev.get()), (Frame5{0x00, 0x03, 0x02, row.command, row.subAddress}));
  }
}

// Rows copied by hand from the meters' command descriptions.
TEST(MagflowCommandRows, MatchTheDeviceDescriptions) {
  struct Case {
    uint16_t id;
    uint16_t nameString;
    uint8_t command;
    uint8_t subAddress;
  };
  const Case cases[] = {
      {492, 36606, 0xB7, 0x2D},  // Clear Pulse Mode
      {496, 36610, 0xB2, 0x2B},  // Increment Excitation Low
      {499, 36613, 0xB3, 0x2C},  // Decrement Excitation High
      {514, 34541, 0x95, 0x95},  // Initial Data Recovery
      {515, 34542, 0xE5, 0xE5},  // Shipping Data Recovery
      {518, 36632, 0xB5, 0x29},  // Reset Total
      {532, 36646, 0x4E, 0x67},  // Clear Error History
      {550, 57023, 0xF7, 0x21},  // Clear Output (550)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const MagflowCommandRow* found = nullptr;
    for (const MagflowCommandRow& row : MagflowCommandRows()) {
      if (row.id == c.id) found = &row;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->nameString, c.nameString);
    EXPECT_EQ(found->command, c.command);
    EXPECT_EQ(found->subAddress, c.subAddress);
  }
}

}  // namespace
