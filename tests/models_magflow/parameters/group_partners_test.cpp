// The magnetic-flow group writes: a write whose group lacks a partner answers 231 before it
// looks at whether another partner can be read (111), and sends nothing either way.

#include <algorithm>

#include "models/magflow/magflow_display_parameters.h"
#include "models/magflow/magflow_output_parameters.h"
#include "tests/models_magflow/parameters/magflow_fixture.h"

namespace {

using Missing = std::vector<uint16_t>;

struct GroupCase {
  const char* what;
  uint16_t unreadable;  // a partner present without a value
  Missing missing;      // partners left out of the device
  DeviceResult result;
};

// Range Hysteresis writes the flow-display block (480, 507-511).
class FlowDisplayGroupTest : public MagflowTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(FlowDisplayGroupTest, MissingBeforeUnreadable) {
  const GroupCase& c = GetParam();
  auto* writer = Add(new Open<CGarroxParmRangeHysteresis>(dev.get(), nullptr, 14, 10.0));
  for (uint16_t id : {480, 510}) {
    if (std::find(c.missing.begin(), c.missing.end(), id) != c.missing.end()) continue;
    Add(new TestChoice(dev.get(), id, 0, {}, id == c.unreadable ? PARM_UNKNOWN : PARM_VALID));
  }
  for (uint16_t id : {508, 509, 511}) {
    if (std::find(c.missing.begin(), c.missing.end(), id) != c.missing.end()) continue;
    Add(new TestNumber(dev.get(), id, 0.0, id == c.unreadable ? PARM_UNKNOWN : PARM_VALID));
  }
  writer->m_pendingNumber = 12.0;
  writer->m_request.fill(0xEE);
  EXPECT_EQ(writer->BuildWriteRequest1(), c.result) << c.what;
  if (c.result != 0) {
    EXPECT_EQ(writer->m_request[0], 0xEE) << "nothing is built";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlowDisplayGroupTest,
    ::testing::Values(GroupCase{"unreadable first, missing last", 480, {511}, 231},
                      GroupCase{"missing first, unreadable last", 511, {480}, 231},
                      GroupCase{"unreadable only", 480, {}, 111}));

// Digital Output Configuration writes group 0x23 (479, 481-485).
TEST_F(MagflowTest, FunctionGroupMissingBeforeUnreadable) {
  auto* writer = Add(new Open<CGarroxParmDigitalOutputConfiguration>(dev.get(), nullptr, 14, 0));
  Add(new TestChoice(dev.get(), magflow_id::kTotalizerFunction, 0, {}, PARM_UNKNOWN));
  Add(new TestChoice(dev.get(), magflow_id::kDigitalInputConfiguration, 0));
  Add(new TestChoice(dev.get(), magflow_id::kRangeFunction, 0));
  Add(new TestChoice(dev.get(), magflow_id::kCardType, 0));
  EXPECT_EQ(writer->BuildWriteRequest1(), 231);  // DOP Type is missing
  Add(new TestChoice(dev.get(), magflow_id::kDopType, 0));
  EXPECT_EQ(writer->BuildWriteRequest1(), 111);  // the totalizer cannot be read
}

}  // namespace
