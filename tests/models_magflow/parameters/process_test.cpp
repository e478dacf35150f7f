// Live values, SV Units and construction forms of the magnetic-flow classes.

#include "models/magflow/magflow_process_parameters.h"
#include "tests/models_magflow/parameters/magflow_fixture.h"

namespace {

struct SvCase {
  bool garrox;
  Bytes bytes;
  double expected;  // >= 1e38: no value
};

TEST_F(MagflowTest, SvCountsFromPackedDigits) {
  const SvCase cases[] = {{false, {0x00, 0x01, 0x23}, 123},
                          {false, {0xF0, 0x00, 0x01}, -1},
                          {false, {0x0F, 0x00, 0x00}, PARM_NO_VALUE},
                          {true, {0x00, 0x00, 0x00, 0x01, 0x23}, 123},
                          {true, {0x12, 0x34, 0x56, 0x78, 0x90}, 1234567890}};
  for (const SvCase& c : cases) {
    Open<CFenwaParmSv> fenwa(dev.get(), nullptr, 14, 1.1e38);
    Open<CGarroxParmSv> garrox(dev.get(), nullptr, 14, 1.1e38);
    CParameter& sv = c.garrox ? static_cast<CParameter&>(garrox) : fenwa;
    double x = 0.0;
    sv.DecodeNumber(c.bytes.data(), x);
    if (c.expected >= 1e38) {
      EXPECT_GE(x, 1e38);
    } else {
      EXPECT_EQ(x, c.expected);
    }
  }
}

TEST_F(MagflowTest, SvReadRequestsNamesAndTexts) {
  Open<CFenwaParmSv> fenwa(dev.get(), nullptr, 14, 1.1e38);
  Open<CGarroxParmSv> garrox(dev.get(), nullptr, 14, 1.1e38);
  fenwa.BuildReadRequest1();
  garrox.BuildReadRequest1();
  EXPECT_EQ(Frame(fenwa.m_request, 5), (Bytes{0x00, 0x03, 0x05, 0xB0, 0x29}));
  EXPECT_EQ(Frame(garrox.m_request, 5), (Bytes{0x00, 0x03, 0x07, 0xB0, 0x31}));
  EXPECT_EQ(fenwa.GetName(), "Fenwa Plus");
  EXPECT_EQ(garrox.GetName(), "Totalized Flow");
  std::string text;
  EXPECT_EQ(garrox.FormatNumber(123.0, text), "123");
  // Offline a live value is unavailable.
  EXPECT_EQ(fenwa.m_status, PARM_UNAVAILABLE);
}

TEST_F(MagflowTest, SvUnitsFollowPulseUnits) {
  Add(new TestChoice(dev.get(), magflow_id::kPulseEngineeringUnits, 84));
  Add(new TestNumber(dev.get(), magflow_id::kPulseWeight, 2.5));
  auto* units = Add(new Open<CFenwaParmSvUnits>(dev.get(), nullptr, 14, 72));
  std::vector<std::string> texts;
  units->GetChoiceTexts(texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"Counts", "m³"}));
  EXPECT_EQ(units->FromBaseUnits(10.0), 10.0);
  ASSERT_EQ(units->SetChoice(73, 1), 0);
  EXPECT_EQ(units->FromBaseUnits(10.0), 25.0);
  EXPECT_EQ(units->ToBaseUnits(25.0), 10.0);
  EXPECT_EQ(units->SetChoice(74, 1), parm_result::kValueRefused);

  Open<CHolvinParmSvUnits> holvin(dev.get(), nullptr, 14, 72);
  texts.clear();
  holvin.GetChoiceTexts(texts);
  EXPECT_EQ(texts, std::vector<std::string>{"Counts"});
  EXPECT_EQ(holvin.FromBaseUnits(7.0), 7.0);
  Open<CHolvinParmSvUnits555> second(dev.get(), nullptr, 14, 72);
  EXPECT_EQ(second.GetId(), 555);
}

TEST_F(MagflowTest, DetailStatusOutputModeFlag) {
  UseLink();
  auto* status = Add(new Open<CFenwaParmDetailStatus>(dev.get(), link.get(), 14));
  ParmFlags flags{};
  flags[12] = 1;
  status->OnFlagsDecoded(flags);
  EXPECT_TRUE(link->IsOutputMode(1));
  flags[12] = 0;
  status->OnFlagsDecoded(flags);
  EXPECT_FALSE(link->IsOutputMode(1));
}

TEST_F(MagflowTest, HolvinDetailStatusTwoReads) {
  UseLink();
  auto* status = Add(new Open<CHolvinParmDetailStatus>(dev.get(), link.get(), 14));
  status->BuildReadRequest2();
  EXPECT_EQ(Frame(status->m_request, 5), (Bytes{0x00, 0x03, 0x05, 0xF0, 0x19}));
  ParmFlags flags{};
  const uint8_t first[3] = {0x01, 0x00, 0x80};
  const uint8_t fourth[1] = {0x81};
  status->DecodeFlagBytesPart(0, first, flags);
  status->DecodeFlagBytesPart(1, fourth, flags);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[23], 1);
  EXPECT_EQ(flags[24], 1);
  EXPECT_EQ(flags[31], 1);
  EXPECT_EQ(flags[25], 0);
}

// Offline construction: values by their marker, live values, commands and steps unavailable.
TEST_F(MagflowTest, OfflineConstructionForms) {
  Open<CFenwaParmScratchPad> pad(dev.get(), nullptr, 14, "?????");
  Open<CFenwaParmReference> reference(dev.get(), nullptr, 14, "");
  Open<CFenwaParmSetOutput> setOutput(dev.get(), nullptr, 14);
  Open<CFenwaParmCorrectInput> correct(dev.get(), nullptr, 14);
  Open<CFenwaParmPvInput> input(dev.get(), nullptr, 14, 1.1e38);
  Open<CFenwaParmGrossStatus> gross(dev.get(), nullptr, 14);
  EXPECT_EQ(pad.m_status, PARM_UNKNOWN);
  EXPECT_EQ(reference.m_status, PARM_VALID);
  EXPECT_EQ(setOutput.m_status, PARM_UNAVAILABLE);
  EXPECT_EQ(setOutput.m_access, PARM_WRITABLE);
  EXPECT_EQ(correct.m_status, PARM_UNAVAILABLE);
  EXPECT_EQ(input.m_status, PARM_UNAVAILABLE);
  EXPECT_EQ(gross.m_status, PARM_UNAVAILABLE);
}

TEST_F(MagflowTest, OnlineConstructionForms) {
  UseLink();
  Open<CFenwaParmScratchPad> pad(dev.get(), link.get(), 14, "?????");
  Open<CFenwaParmSetOutput> setOutput(dev.get(), link.get(), 14);
  Open<CFenwaParmCorrectInput> correct(dev.get(), link.get(), 14);
  Open<CFenwaParmPvInput> input(dev.get(), link.get(), 14, 1.1e38);
  EXPECT_EQ(pad.m_status, PARM_UNREAD);
  EXPECT_EQ(setOutput.m_status, PARM_VALID);
  EXPECT_EQ(correct.m_status, PARM_UNAVAILABLE);
  EXPECT_EQ(input.m_status, PARM_UNKNOWN);
}

}  // namespace
