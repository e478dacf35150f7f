// The magnetic-flow choice parameters held as rows: each row's class offers the row's
// values, decodes each code of its image byte, encodes each choice, exists as its rule says
// and is written in the row's register group; a few rows copied by hand check the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "models/magflow/magflow_hardware_parameters.h"
#include "models/magflow/magflow_output_parameters.h"
#include "tests/models_magflow/output_hardware/row_test_support.h"

namespace {

class ChoiceRowsTest : public MagflowTest {};

TEST_F(ChoiceRowsTest, EachRowsClassHasTheRowsValuesCodesRuleAndGroup) {
  const std::map<uint16_t, RowMake> classes = {
      {magflow_id::kFailsafeOutputPulse, RowMaker<CParmFailsafeModeSelectionOutputPulse>()},
      {magflow_id::kFailsafeOutputCurrent, RowMaker<CParmFailsafeModeSelectionOutputCurrent>()},
      {magflow_id::kLowFlowCutoffEnable, RowMaker<CParmLowFlowCutoffEnable>()},
      {magflow_id::kPipeEmptyStatus, RowMaker<CParmPipeEmptyStatus>()},
  };
  EXPECT_EQ(MagflowChoiceRows().size(), classes.size());
  for (const MagflowChoiceRow& row : MagflowChoiceRows()) {
    SCOPED_TRACE(row.id);
    const auto make = classes.find(row.id);
    ASSERT_NE(make, classes.end());

    dev = std::make_unique<CatalogueDevObj>();
    CParameter* p = dev->Add(make->second(dev.get(), nullptr, PARM_VALID));
    EXPECT_EQ(p->GetName(), host.LoadString(MagflowBlockName(row.id)));
    std::vector<int16_t> values;
    p->GetChoiceValues(values);
    EXPECT_EQ(values, std::vector<int16_t>(row.values.begin(), row.values.end()));
    for (const CodePair& pair : row.encode) {
      uint8_t code = 0xEE;
      ASSERT_EQ(p->EncodeChoice(pair.value, &code), 0);
      EXPECT_EQ(code, pair.code);
    }
    if (!row.acceptAll) {
      const GroupSpec group = MagflowGroupSpec(row.group);
      EXPECT_TRUE(std::any_of(group.slots.begin(), group.slots.end(),
                              [&](const GroupSlot& slot) { return slot.id == row.id; }));
    }
    if (row.rule.id != 0) ExpectRuleDecides(*dev, p, row.rule.id);

    // Each code of the image byte, with the bits outside the mask set.
    for (const CodePair& pair : row.decode) {
      SCOPED_TRACE(pair.code);
      dev.reset();
      UseLink();
      CParameter* read = dev->Add(make->second(dev.get(), link.get(), PARM_UNREAD));
      SetImage(static_cast<unsigned>(row.imageByte), {static_cast<uint8_t>(pair.code | ~row.mask)});
      read->DecodeFromUpload();
      int16_t choice = -1;
      ASSERT_EQ(read->GetChoiceEx(choice, 1), 0);
      EXPECT_EQ(choice, pair.value);
    }
  }
}

// Rows copied by hand from the meters' choice descriptions.
TEST(MagflowChoiceRows, MatchTheDeviceDescriptions) {
  struct Case {
    uint16_t id;
    uint16_t textBase;
    int16_t unknown;
    int imageByte;
    uint8_t mask;
  };
  const Case cases[] = {
      {505, 34470, 4, 184, 0x03},  // Failsafe Mode Selection (Output Current), bits 0-1
      {510, 34481, 2, 183, 0x80},  // Low Flow Cutoff Enable
      {527, 34517, 2, 115, 0x10},  // Pipe Empty Status
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const MagflowChoiceRow* found = nullptr;
    for (const MagflowChoiceRow& row : MagflowChoiceRows()) {
      if (row.id == c.id) found = &row;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->textBase, c.textBase);
    EXPECT_EQ(found->unknown, c.unknown);
    EXPECT_EQ(found->imageByte, c.imageByte);
    EXPECT_EQ(found->mask, c.mask);
  }
}

}  // namespace
