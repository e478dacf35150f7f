// The magnetic-flow number parameters held as rows: each row's class has the row's name,
// limits and units text, reads its value from the row's image bytes, exists as its rule
// says and is written in the row's register group; a few rows copied by hand check the
// table.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "models/magflow/magflow_hardware_parameters.h"
#include "models/magflow/magflow_output_parameters.h"
#include "tests/models_magflow/output_hardware/row_test_support.h"

namespace {

// The image bytes of a value in the row's form, and the value they decode to.
struct ImageValue {
  Bytes bytes;
  double value;
};
ImageValue ImageOf(const MagflowNumberRow& row) {
  switch (row.form) {
    case CMagflowNumber::kDeviceNumber: {
      Bytes bytes(3);
      PutMagflowNumber(12.5, bytes.data());
      return {bytes, 12.5};
    }
    case CMagflowNumber::kSignedByte: return {{0xF4}, -12.0};
    default:
      // Two packed decimal digits; a bit outside the mask is not part of the number.
      return {{static_cast<uint8_t>(0x07 | (~row.codeMask & 0x80))}, 7.0};
  }
}

class NumberRowsTest : public MagflowTest {};

TEST_F(NumberRowsTest, EachRowsClassHasTheRowsLimitsImageRuleAndGroup) {
  const std::map<uint16_t, RowMake> classes = {
      {magflow_id::kPulseWeight, RowMaker<CParmPulseWeight>()},
      {magflow_id::kPulseDropout, RowMaker<CParmPulseDropoutPercentage>()},
      {magflow_id::kRangeHysteresis, RowMaker<CParmRangeHysteresis>()},
      {magflow_id::kHighAlarm1Limit, RowMaker<CParmHighAlarm1Limit>()},
      {magflow_id::kLowAlarm1Limit, RowMaker<CParmLowAlarm1Limit>()},
      {magflow_id::kLowFlowCutoffValue, RowMaker<CParmLowFlowCutoffValue>()},
      {magflow_id::kLowAlarm2Limit, RowMaker<CParmLowAlarm2Limit>()},
      {magflow_id::kHighAlarm2Limit, RowMaker<CParmHighAlarm2Limit>()},
  };
  EXPECT_EQ(MagflowNumberRows().size(), classes.size());
  for (const MagflowNumberRow& row : MagflowNumberRows()) {
    SCOPED_TRACE(row.id);
    const auto make = classes.find(row.id);
    ASSERT_NE(make, classes.end());

    // Name, limits and units text.
    dev = std::make_unique<CatalogueDevObj>();
    CParameter* p = dev->Add(make->second(dev.get(), nullptr, PARM_VALID));
    EXPECT_EQ(p->GetName(), host.LoadString(MagflowBlockName(row.id)));
    std::vector<double> limits;
    ASSERT_EQ(p->GetLimits(limits), 2);
    EXPECT_EQ(limits, (std::vector<double>{row.lower, row.upper}));
    std::string units;
    p->GetUnitsText(units);
    EXPECT_EQ(units, row.unitsText == 0 ? std::string() : host.LoadString(row.unitsText));

    // The row's register group holds the parameter.
    const GroupSpec group = MagflowGroupSpec(row.group);
    EXPECT_TRUE(std::any_of(group.slots.begin(), group.slots.end(),
                            [&](const GroupSlot& slot) { return slot.id == row.id; }));

    // Availability by the row's rule.
    if (row.rule.id != 0) ExpectRuleDecides(*dev, p, row.rule.id);

    // The value from the row's image bytes.
    dev.reset();
    UseLink();
    CParameter* read = dev->Add(make->second(dev.get(), link.get(), PARM_UNREAD));
    const ImageValue image = ImageOf(row);
    size_t at = 0;
    for (uint16_t byte : row.image) {
      if (byte == MagflowNumberRow::kNoImageByte) continue;
      ASSERT_LT(at, image.bytes.size());
      SetImage(byte, {image.bytes[at++]});
    }
    EXPECT_EQ(at, image.bytes.size());
    read->DecodeFromUpload();
    double value = 0.0;
    ASSERT_EQ(read->GetNumberEx(value, 1), 0);
    EXPECT_DOUBLE_EQ(value, image.value);
  }
}

// Rows copied by hand from the meters' number descriptions.
TEST(MagflowNumberRows, MatchTheDeviceDescriptions) {
  struct Case {
    uint16_t id;
    double lower;
    double upper;
    uint16_t firstImageByte;
    uint16_t ruleId;
  };
  const Case cases[] = {
      {487, 0.00001, 99999, 159, magflow_id::kCardType},     // Pulse Weight, 159-161
      {489, 2, 10, 163, magflow_id::kCardType},              // Pulse Dropout Percentage
      {507, 0, 100, 180, 0},                                 // Range Hysteresis (catalogue class)
      {508, -125, 125, 181, magflow_id::kHardwareDidoConfig},  // High Alarm 1 Limit
      {509, -125, 125, 182, magflow_id::kHardwareDidoConfig},  // Low Alarm 1 Limit
      {529, -115, 115, 113, magflow_id::kHardwareDidoConfig},  // Low Alarm 2 Limit
      {530, -115, 115, 112, magflow_id::kHardwareDidoConfig},  // High Alarm 2 Limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const MagflowNumberRow* found = nullptr;
    for (const MagflowNumberRow& row : MagflowNumberRows()) {
      if (row.id == c.id) found = &row;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->lower, c.lower);
    EXPECT_EQ(found->upper, c.upper);
    EXPECT_EQ(found->image[0], c.firstImageByte);
    EXPECT_EQ(found->rule.id, c.ruleId);
  }
}

}  // namespace
