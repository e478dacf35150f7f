// The magnetic-flow choice parameters held as rows: each row's class offers the row's
// values, decodes each code of its image byte, encodes each choice, exists as its rule says
// and is written in the row's register group; a few rows copied by hand check the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <span>

#include "models/magflow/magflow_display_parameters.h"
#include "models/magflow/magflow_hardware_parameters.h"
#include "models/magflow/magflow_output_parameters.h"
#include "tests/models_magflow/output_hardware/row_test_support.h"

namespace {

class ChoiceRowsTest : public MagflowTest {
 protected:
  // Each row's class (from `classes`, by id) offers the row's values, encodes each choice,
  // is written in the row's group, exists as the row's rule says and decodes each code of
  // the row's image byte; it is named by the row's name string or, without one, the block
  // name of its id.
  void ExpectRowsClasses(std::span<const MagflowChoiceRow> rows, const std::map<uint16_t, RowMake>& classes);
};

void ChoiceRowsTest::ExpectRowsClasses(std::span<const MagflowChoiceRow> rows,
                                       const std::map<uint16_t, RowMake>& classes) {
  EXPECT_EQ(rows.size(), classes.size());
  for (const MagflowChoiceRow& row : rows) {
    SCOPED_TRACE(row.id);
    const auto make = classes.find(row.id);
    ASSERT_NE(make, classes.end());

    dev = std::make_unique<CatalogueDevObj>();
    CParameter* p = dev->Add(make->second(dev.get(), nullptr, PARM_VALID));
    EXPECT_EQ(p->GetName(), host.LoadString(row.nameString != 0 ? row.nameString : MagflowBlockName(row.id)));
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

TEST_F(ChoiceRowsTest, EachRowsClassHasTheRowsValuesCodesRuleAndGroup) {
  ExpectRowsClasses(MagflowChoiceRows(),
                    RowMakersById<CParmFlowRateDisplay, CParmFailsafeModeSelectionOutputPulse,
                                  CParmFailsafeModeSelectionOutputCurrent, CParmLowFlowCutoffEnable,
                                  CParmPipeEmptyStatus>());
}

// The Holvin configuration group's choices, each with its own name.
TEST_F(ChoiceRowsTest, EachHolvinConfigurationRowsClassHasItsNameValuesCodesAndGroup) {
  ExpectRowsClasses(MagflowHolvinChoiceRows(),
                    RowMakersById<CParmIout1Configuration, CParmIout2Configuration, CParmCompensationMode545,
                                  CParmIout2LowFlowCutoffEnable, CParmIout2Failsafe>());
  // Rows copied by hand from the Holvin configuration descriptions.
  struct Case {
    uint16_t id;
    uint16_t nameString;
    uint16_t textBase;
    int16_t unknown;
    int imageByte;
    uint8_t mask;
  };
  for (const Case& c : {Case{543, 59185, 59186, 4, 44, 0xF0}, Case{545, 59170, 57136, 3, 45, 0x03},
                        Case{548, 59180, 59181, 4, 47, 0x03}}) {
    const auto row = std::find_if(MagflowHolvinChoiceRows().begin(), MagflowHolvinChoiceRows().end(),
                                  [&](const MagflowChoiceRow& r) { return r.id == c.id; });
    ASSERT_NE(row, MagflowHolvinChoiceRows().end()) << c.id;
    EXPECT_EQ(row->nameString, c.nameString);
    EXPECT_EQ(row->textBase, c.textBase);
    EXPECT_EQ(row->unknown, c.unknown);
    EXPECT_EQ(row->imageByte, c.imageByte);
    EXPECT_EQ(row->mask, c.mask);
  }
}

// An excitation row's class: its id, its factory, and the request it builds for a pending
// choice.
struct ExcitationClass {
  uint16_t id;
  RowMake make;
  std::function<uint16_t()> access;  // of the class itself, before a model sets its own
  std::function<Bytes(CDevObj*, int16_t)> frame;
};
template <class P>
ExcitationClass ExcitationClassOf() {
  return {P().GetId(), RowMaker<P>(), []() { return P().GetAccess(); }, [](CDevObj* owner, int16_t choice) {
            Open<RowParm<P>> p(owner, nullptr, PARM_VALID);
            p.m_pendingChoice = choice;
            if (p.BuildWriteRequest1() != 0) return Bytes{};
            return Frame(p.m_request, 7);
          }};
}

// Each excitation choice row's class: its values are the row's choices, each choice and
// any other encode as the row says, it refuses a command outside its choices, is readable
// as the row says, and is written alone in its own request.
TEST_F(ChoiceRowsTest, EachExcitationRowsClassEncodesAndSendsItsChoices) {
  // The classes by their own ids, so that a class must carry its row's id to be found.
  std::map<uint16_t, ExcitationClass> classes;
  for (const ExcitationClass& excitation :
       {ExcitationClassOf<CParmExcitationLowCorrect>(), ExcitationClassOf<CParmExcitationHighCorrect>(),
        ExcitationClassOf<CParmSetExcitationCorrectMode>(), ExcitationClassOf<CParmSetExcitationCheckMode>()}) {
    classes.emplace(excitation.id, excitation);
  }
  for (const auto& [rowOf, excitation] : RowsWithClasses(MagflowExcitationChoiceRows(), classes)) {
    const MagflowExcitationChoiceRow& row = *rowOf;
    SCOPED_TRACE(row.id);
    CatalogueDevObj owner;
    CParameter* p = owner.Add(excitation->make(&owner, nullptr, PARM_VALID));
    EXPECT_EQ(p->GetName(), host.LoadString(MagflowBlockName(row.id)));
    std::vector<int16_t> values;
    p->GetChoiceValues(values);
    ASSERT_EQ(values.size(), row.codes.size());
    for (size_t i = 0; i < row.codes.size(); ++i) {
      EXPECT_EQ(values[i], row.codes[i].value);
      uint8_t code = 0xEE;
      ASSERT_EQ(p->EncodeChoice(row.codes[i].value, &code), 0);
      EXPECT_EQ(code, row.codes[i].code);
    }
    const auto outside = static_cast<int16_t>(row.codes.size());
    uint8_t code = 0xEE;
    ASSERT_EQ(p->EncodeChoice(outside, &code), 0);
    EXPECT_EQ(code, row.fallback);
    EXPECT_FALSE(p->IsValidCommand(outside));
    EXPECT_TRUE(p->IsValidCommand(row.codes.back().value));
    EXPECT_EQ(excitation->access(), row.readable ? PARM_READABLE | PARM_WRITABLE : 0);

    // The last choice, written: 00 05 02 <command> <sub-address> <code> 00.
    EXPECT_EQ(excitation->frame(&owner, row.codes.back().value),
              (Bytes{0x00, 0x05, 0x02, row.command, row.subAddress, row.codes.back().code, 0x00}));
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
