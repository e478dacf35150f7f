// Pulse output, excitation, failsafe, alarm, cutoff, hardware and Holvin group parameters of
// the magnetic flow meters: image decoding, register-group frames with their partners,
// limits, commands and the error history.

#include <functional>
#include <memory>

#include "models/magflow/magflow_detector_parameters.h"
#include "models/magflow/magflow_hardware_parameters.h"
#include "models/magflow/magflow_output_parameters.h"
#include "tests/models_magflow/parameters/magflow_fixture.h"

namespace {

using Factory = std::function<CParameter*(CDevObj*, CCommObj*)>;

template <class P>
Factory Make(double initial = PARM_NO_VALUE) {
  return [=](CDevObj* d, CCommObj* l) -> CParameter* {
    // A choice takes its initial value as an int16_t; a double converts to it implicitly,
    // so the test asks for the choice base (PARM_NO_VALUE does not fit an int16_t).
    if constexpr (std::is_base_of_v<CMagflowChoice, P>) {
      return new P(d, l, 14, static_cast<int16_t>(0));
    } else {
      return new P(d, l, 14, initial);
    }
  };
}

struct ChoiceImageCase {
  const char* name;
  Factory make;
  unsigned at;
  uint8_t byte;
  int16_t choice;
  bool unknown;
};

class OutputGroupsTest : public MagflowTest {};

// A choice of another group whose value the test changes.
class SettableChoice : public TestChoice {
 public:
  using TestChoice::TestChoice;
  void Set(int16_t value) { m_choice = value; }
};

TEST_F(OutputGroupsTest, ChoicesDecodeFromTheImage) {
  const ChoiceImageCase cases[] = {
      {"Fenwa pulse units 0x27", Make<CFenwaParmPulseEngineeringUnits>(), 158, 0x27, 114, true},
      {"Garrox pulse units 0x27", Make<CGarroxParmPulseEngineeringUnits>(), 158, 0x27, 91, false},
      {"Fenwa pulse units 0x5F", Make<CFenwaParmPulseEngineeringUnits>(), 158, 0x5F, 90, false},
      {"Fenwa width 0xFF", Make<CFenwaParmPulseWidth>(), 162, 0xFF, 12, true},
      {"Garrox width 0xFF", Make<CGarroxParmPulseWidth>(), 162, 0xFF, 11, false},
      {"active range 1", Make<CFenwaParmActiveRange>(), 170, 0x01, 1, false},
      {"active range 7", Make<CFenwaParmActiveRange>(), 170, 0x07, 2, true},
      {"output current 0x0F", Make<CFenwaParmFailsafeModeSelectionOutputCurrent>(), 184, 0x0F, 3, false},
      {"output pulse 0x0F", Make<CFenwaParmFailsafeModeSelectionOutputPulse>(), 184, 0x0F, 2, false},
      {"output current 0x08", Make<CFenwaParmFailsafeModeSelectionOutputCurrent>(), 184, 0x08, 0, false},
      {"output pulse 0x08", Make<CFenwaParmFailsafeModeSelectionOutputPulse>(), 184, 0x08, 3, true},
      {"Fenwa contact 1 0x20", Make<CFenwaParmContactType1>(), 184, 0x20, 2, true},
      {"Garrox contact 1 0x20", Make<CGarroxParmContactType1>(), 184, 0x20, 1, false},
      {"Garrox contact 2 0x20", Make<CGarroxParmContactType2>(), 184, 0x20, 0, false},
      {"cutoff enable 0x85", Make<CFenwaParmLowFlowCutoffEnable>(), 183, 0x85, 1, false},
      {"operator 0x16", Make<CGarroxParmOperatorsMode>(), 115, 0x16, 1, false},
      {"engineering 0x16", Make<CGarroxParmEngineeringMode>(), 115, 0x16, 0, false},
      {"maintenance 0x16", Make<CGarroxParmMaintenanceMode>(), 115, 0x16, 2, false},
      {"hardware 0x16", Make<CGarroxParmHardwareDidoConfig>(), 115, 0x16, 3, false},
      {"pipe empty 0x16", Make<CGarroxParmPipeEmptyStatus>(), 115, 0x16, 1, false},
      {"hardware 0x0F", Make<CGarroxParmHardwareDidoConfig>(), 115, 0x0F, 0, false},
      {"pipe empty 0x0F", Make<CGarroxParmPipeEmptyStatus>(), 115, 0x0F, 0, false},
      {"maintenance 0x0F", Make<CGarroxParmMaintenanceMode>(), 115, 0x0F, 1, false},
      {"analog output 0x00", Make<CGarroxParmAnalogOutputSelection528>(), 114, 0x00, 0, false},
      {"analog output 0x0C", Make<CGarroxParmAnalogOutputSelection528>(), 114, 0x0C, 2, true},
      {"I(out)1 0x21", Make<CHolvinParmIout1Configuration>(), 44, 0x21, 2, false},
      {"I(out)2 0x21", Make<CHolvinParmIout2Configuration>(), 44, 0x21, 1, false},
      {"I(out)1 0x40", Make<CHolvinParmIout1Configuration>(), 44, 0x40, 4, true},
      {"I(out)2 0x04", Make<CHolvinParmIout2Configuration>(), 44, 0x04, 4, true},
      {"compensation 0x02", Make<CHolvinParmCompensationMode545>(), 45, 0x02, 2, false},
      {"compensation 0x03", Make<CHolvinParmCompensationMode545>(), 45, 0x03, 3, true},
      {"I(out)2 enable 0x85", Make<CHolvinParmIout2LowFlowCutoffEnable>(), 46, 0x85, 1, false},
      {"I(out)2 enable 0x0F", Make<CHolvinParmIout2LowFlowCutoffEnable>(), 46, 0x0F, 0, false},
  };
  for (const ChoiceImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseLink();
    CParameter* p = Add(c.make(dev.get(), link.get()));
    SetImage(c.at, {c.byte});
    p->DecodeFromUpload();
    int16_t choice = -1;
    p->GetChoiceEx(choice, 3);
    EXPECT_EQ(p->GetStatus(0) & ~PARM_CHANGED, c.unknown ? PARM_UNKNOWN : PARM_VALID);
    if (!c.unknown) {
      EXPECT_EQ(choice, c.choice);
    }
  }
}

struct NumberImageCase {
  const char* name;
  Factory make;
  unsigned at;
  Bytes bytes;
  double number;  // >= 1e38: unknown
};

TEST_F(OutputGroupsTest, NumbersDecodeFromTheImage) {
  const NumberImageCase cases[] = {
      {"cutoff 0x85", Make<CFenwaParmLowFlowCutoffValue>(), 183, {0x85}, 5},
      {"cutoff 0x0F", Make<CFenwaParmLowFlowCutoffValue>(), 183, {0x0F}, PARM_NO_VALUE},
      {"dropout 0x10", Make<CFenwaParmPulseDropoutPercentage>(), 163, {0x10}, 10},
      {"high alarm 0x9C", Make<CGarroxParmHighAlarm1Limit>(), 181, {0x9C}, -100},
      {"high alarm 2 0x9C", Make<CGarroxParmHighAlarm2Limit>(), 112, {0x9C}, -100},
      {"low alarm 2 0x73", Make<CGarroxParmLowAlarm2Limit>(), 113, {0x73}, 115},
      {"hysteresis 0x15", Make<CFenwaParmRangeHysteresis>(), 180, {0x15}, 15},
      {"Fenwa preset 0F 00 00", Make<CFenwaParmPresetValue>(), 155, {0x0F, 0x00, 0x00}, PARM_NO_VALUE},
      {"Fenwa preset 12 34 56", Make<CFenwaParmPresetValue>(), 155, {0x12, 0x34, 0x56}, 123456},
      {"restart -5", Make<CGarroxParmRestartValue>(), 128, {0xF0, 0x00, 0x00, 0x00, 0x05}, -5},
      {"restart none", Make<CGarroxParmRestartValue>(), 128, {0x0F, 0x00, 0x00, 0x00, 0x00}, PARM_NO_VALUE},
      {"I(out)2 cutoff 0x85", Make<CHolvinParmIout2LowFlowCutoff>(), 46, {0x85}, 5},
      {"I(out)2 cutoff 0x0F", Make<CHolvinParmIout2LowFlowCutoff>(), 46, {0x0F}, PARM_NO_VALUE},
      {"no-value word", Make<CHolvinParmDensityCompensationTemp2>(), 67, {0x7F, 0xFF, 0xFF}, PARM_NO_VALUE},
  };
  for (const NumberImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseLink();
    CParameter* p = Add(c.make(dev.get(), link.get()));
    SetImage(c.at, c.bytes);
    p->DecodeFromUpload();
    double x = 0.0;
    p->GetNumberEx(x, 3);
    if (c.number >= 1e38) {
      EXPECT_EQ(p->GetStatus(0) & ~PARM_CHANGED, PARM_UNKNOWN);
    } else {
      EXPECT_EQ(p->GetStatus(0) & ~PARM_CHANGED, PARM_VALID);
      EXPECT_DOUBLE_EQ(x, c.number);
    }
  }
}

TEST_F(OutputGroupsTest, GarroxPresetNeedsBothImageRuns) {
  UseLink();
  auto* preset = Add(new Open<CGarroxParmPresetValue>(dev.get(), link.get(), 14, PARM_NO_VALUE));
  SetImage(155, {0x56, 0x78, 0x90});  // bytes 125-126 absent
  preset->DecodeFromUpload();
  EXPECT_EQ(preset->GetStatus(0) & ~PARM_CHANGED, PARM_UNKNOWN);
  UseLink();
  preset = Add(new Open<CGarroxParmPresetValue>(dev.get(), link.get(), 14, PARM_NO_VALUE));
  SetImage(125, {0x12, 0x34});
  SetImage(155, {0x56, 0x78, 0x90});
  preset->DecodeFromUpload();
  EXPECT_DOUBLE_EQ(preset->m_number, 1234567890.0);
}

TEST_F(OutputGroupsTest, PulseBlockCarriesPendingValuesOfItsPartners) {
  auto* units = Add(new Open<CFenwaParmPulseEngineeringUnits>(dev.get(), nullptr, 14, 85));
  auto* weight = Add(new Open<CFenwaParmPulseWeight>(dev.get(), nullptr, 14, 2.0));
  auto* width = Add(new Open<CGarroxParmPulseWidth>(dev.get(), nullptr, 14, 3));
  Add(new Open<CFenwaParmPulseDropoutPercentage>(dev.get(), nullptr, 14, 10.0));
  // Pulse Width is itself being written: its pending "Enter Value" goes out.
  width->m_pendingChoice = 11;
  width->m_writeState = PARM_OP_RUNNING;
  weight->m_pendingNumber = 1.0;
  ASSERT_EQ(weight->BuildWriteRequest1(), 0);
  Bytes expected = {0x00, 0x09, 0x02, 0xB1, 0x24, 0x0F, 0, 0, 0, 0xFF, 0x10};
  PutMagflowNumber(1.0, &expected[6]);
  EXPECT_EQ(Frame(weight->m_request, 11), expected);
  // The catalogue-only codes of a Fenwa unit: anything unknown is sent as m³/pulse.
  uint8_t code = 0;
  units->EncodeChoice(94, &code);
  EXPECT_EQ(code, 0x07);
}

TEST_F(OutputGroupsTest, PulseBlockNeedsEveryPartner) {
  auto* weight = Add(new Open<CFenwaParmPulseWeight>(dev.get(), nullptr, 14, 2.0));
  Add(new Open<CFenwaParmPulseEngineeringUnits>(dev.get(), nullptr, 14, 85));
  Add(new Open<CFenwaParmPulseWidth>(dev.get(), nullptr, 14, 3));
  weight->m_request.fill(0xAA);
  EXPECT_EQ(weight->BuildWriteRequest1(), parm_result::kMissingParameter);
  EXPECT_EQ(weight->m_request[5], 0xAA);
  Add(new Open<CFenwaParmPulseDropoutPercentage>(dev.get(), nullptr, 14, PARM_NO_VALUE));
  EXPECT_EQ(weight->BuildWriteRequest1(), parm_result::kIncompleteData);
}

TEST_F(OutputGroupsTest, CardTypeDecidesThePulseParameters) {
  auto* card = Add(new SettableChoice(dev.get(), magflow_id::kCardType, 0));
  auto* weight = Add(new Open<CFenwaParmPulseWeight>(dev.get(), nullptr, 14, 2.0));
  auto* output = Add(new Open<CFenwaParmPulseOutput>(dev.get(), nullptr, 14));
  weight->Recalc();
  output->Recalc();
  EXPECT_EQ(weight->m_status, PARM_UNAVAILABLE);
  double x = 0;
  EXPECT_EQ(weight->GetNumberEx(x, 1), parm_result::kNotAvailable);
  card->Set(1);
  weight->Recalc();
  EXPECT_EQ(weight->m_status, PARM_VALID);
}

TEST_F(OutputGroupsTest, FlowDisplayBlockFrames) {
  Add(new TestChoice(dev.get(), magflow_id::kFlowRateDisplay, 1, {{1, 0x01}}));
  auto* hysteresis = Add(new Open<CFenwaParmRangeHysteresis>(dev.get(), nullptr, 14, 15.0));
  Add(new Open<CGarroxParmHighAlarm1Limit>(dev.get(), nullptr, 14, -12.7));
  Add(new Open<CGarroxParmLowAlarm1Limit>(dev.get(), nullptr, 14, 20.0));
  auto* enable = Add(new Open<CFenwaParmLowFlowCutoffEnable>(dev.get(), nullptr, 14, 1));
  auto* cutoff = Add(new Open<CFenwaParmLowFlowCutoffValue>(dev.get(), nullptr, 14, 3.0));
  cutoff->m_pendingNumber = 7.0;
  ASSERT_EQ(cutoff->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(cutoff->m_request, 10), (Bytes{0x00, 0x08, 0x02, 0xB1, 0x26, 0x01, 0x15, 0xF4, 0x14, 0x87}));
  enable->m_pendingChoice = 0;
  ASSERT_EQ(enable->BuildWriteRequest1(), 0);
  EXPECT_EQ(enable->m_request[9], 0x03);
  // A Holvin alarm write sends no hysteresis.
  auto* holvinHigh = new Open<CHolvinParmHighAlarm1Limit>(dev.get(), nullptr, 14, 0.0);
  std::unique_ptr<CParameter> keep(holvinHigh);
  holvinHigh->m_pendingNumber = 50.0;
  ASSERT_EQ(holvinHigh->BuildWriteRequest1(), 0);
  EXPECT_EQ(holvinHigh->m_request[6], 0x00);
  EXPECT_EQ(holvinHigh->m_request[7], 0x32);
  // An unknown cutoff value blocks the block.
  cutoff->m_status = PARM_UNKNOWN;
  hysteresis->m_pendingNumber = 5.0;
  EXPECT_EQ(hysteresis->BuildWriteRequest1(), parm_result::kIncompleteData);
}

TEST_F(OutputGroupsTest, ContactFailsafeBlock) {
  Add(new Open<CGarroxParmContactType1>(dev.get(), nullptr, 14, 0));
  Add(new Open<CGarroxParmContactType2>(dev.get(), nullptr, 14, 0));
  Add(new Open<CGarroxParmFailsafeModeSelectionOutputCurrent>(dev.get(), nullptr, 14, 1));
  auto* pulse = Add(new Open<CGarroxParmFailsafeModeSelectionOutputPulse>(dev.get(), nullptr, 14, 0));
  pulse->m_pendingChoice = 1;
  ASSERT_EQ(pulse->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(pulse->m_request, 7), (Bytes{0x00, 0x05, 0x02, 0xB1, 0x27, 0x04 | 0x01 | 0x10 | 0x20, 0x00}));
}

TEST_F(OutputGroupsTest, ContactType2WithUnreadableContactType1) {
  auto* contact1 = Add(new Open<CGarroxParmContactType1>(dev.get(), nullptr, 14, 2));
  Add(new Open<CGarroxParmFailsafeModeSelectionOutputPulse>(dev.get(), nullptr, 14, 2));
  Add(new Open<CGarroxParmFailsafeModeSelectionOutputCurrent>(dev.get(), nullptr, 14, 3));
  auto* contact2 = Add(new Open<CGarroxParmContactType2>(dev.get(), nullptr, 14, 1));
  ASSERT_EQ(contact1->m_status, PARM_UNKNOWN);
  contact2->m_pendingChoice = 0;
  // No image of the meter to take Contact Type 1's bit from: no bit is guessed for it, and
  // the write is refused before anything is sent.
  EXPECT_EQ(contact2->BuildWriteRequest1(), parm_result::kIncompleteData);
}

// A failsafe write rewrites the contact bits the meter holds when a contact type cannot be
// read (unavailable while the contact output has no function or no hardware): a
// normally-closed contact stays normally closed.
struct KeptContactCase {
  const char* name;
  bool garrox;
  int imageByte;          // image byte 184; -1: not in the image
  int16_t contact1;       // -1: unreadable
  int16_t contact2;       // Garrox only; -1: unreadable
  int expected;           // request byte 5; -1: the write is refused (111)
};

TEST_F(OutputGroupsTest, FailsafeWriteKeepsTheContactBitsItCannotRead) {
  // Pulse "Hold" (0x04) written, current "Burnout Low" (0x01).
  const KeptContactCase cases[] = {
      {"Fenwa image normally closed", false, 0x01, -1, -1, 0x05},
      {"Fenwa image normally open", false, 0x11, -1, -1, 0x15},
      {"Fenwa image bits 4-5 = 10 kept", false, 0x21, -1, -1, 0x25},
      {"Fenwa no image byte: refused", false, -1, -1, -1, -1},
      {"Garrox contact 2 from the image", true, 0x21, 1, -1, 0x25},
      {"Garrox contact 2 image closed", true, 0x11, 0, -1, 0x15},
      {"Garrox readable contacts win over the image", true, 0x31, 1, 1, 0x05},
      {"Garrox both readable open", true, -1, 0, 0, 0x35},
      {"Garrox both unreadable", true, 0x30, -1, -1, 0x35},
  };
  for (const KeptContactCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseLink();
    if (c.imageByte >= 0) SetImage(184, {static_cast<uint8_t>(c.imageByte)});
    // Made for the meter just uploaded, the device object holds its image.
    dev->Attach(true);
    CDevObj* d = dev.get();
    CCommObj* l = link.get();
    CParameter* contact1 = c.garrox ? static_cast<CParameter*>(Add(new CGarroxParmContactType1(d, l, 14, 0)))
                                    : Add(new CFenwaParmContactType1(d, l, 14, 0));
    CParameter* contact2 = c.garrox ? Add(new CGarroxParmContactType2(d, l, 14, 0)) : nullptr;
    CParameter* current = c.garrox
                              ? static_cast<CParameter*>(Add(new CGarroxParmFailsafeModeSelectionOutputCurrent(d, l, 14, 0)))
                              : Add(new CFenwaParmFailsafeModeSelectionOutputCurrent(d, l, 14, 0));
    ASSERT_EQ(current->SetChoiceEx(1, 3), 0);
    // Neither Digital Output Configuration nor Hardware DIDO Config exists here: Recalc makes
    // the contact types unavailable; a readable one is given its value afterwards.
    contact1->Recalc();
    if (c.contact1 >= 0) {
      ASSERT_EQ(contact1->SetChoiceEx(c.contact1, 3), 0);
    }
    if (contact2 != nullptr) {
      contact2->Recalc();
      if (c.contact2 >= 0) {
        ASSERT_EQ(contact2->SetChoiceEx(c.contact2, 3), 0);
      }
    }
    int16_t probe = 0;
    ASSERT_EQ(contact1->GetChoiceEx(probe, 3) == 0, c.contact1 >= 0);
    Bytes frame;
    auto build = [&frame, &c](auto* pulse) {
      pulse->m_pendingChoice = 1;
      ASSERT_EQ(pulse->BuildWriteRequest1(), c.expected < 0 ? parm_result::kIncompleteData : 0);
      if (c.expected >= 0) frame = Frame(pulse->m_request, 7);
    };
    if (c.garrox) {
      build(Add(new Open<CGarroxParmFailsafeModeSelectionOutputPulse>(d, l, 14, 0)));
    } else {
      build(Add(new Open<CFenwaParmFailsafeModeSelectionOutputPulse>(d, l, 14, 0)));
    }
    if (c.expected >= 0) {
      EXPECT_EQ(frame, (Bytes{0x00, 0x05, 0x02, 0xB1, 0x27, static_cast<uint8_t>(c.expected), 0x00}));
    }
  }
}

TEST_F(OutputGroupsTest, ContactType2FollowsDodoHardware) {
  auto* hardware = Add(new Open<CGarroxParmHardwareDidoConfig>(dev.get(), nullptr, 14, 1));
  auto* contact2 = Add(new Open<CGarroxParmContactType2>(dev.get(), nullptr, 14, 0));
  contact2->Recalc();
  EXPECT_EQ(contact2->m_status, PARM_UNAVAILABLE);
  // Offline the commit ends with the warning that other parameters may have changed.
  EXPECT_EQ(hardware->SetChoice(3, 1), 0);
  EXPECT_EQ(hardware->m_writeState, kMagflowOtherChanged);
  contact2->Recalc();
  EXPECT_EQ(contact2->m_status, PARM_VALID);
}

// The request a model class builds for a value text (empty when it refuses).
template <class P, class Initial = double>
Bytes FrameFor(CDevObj* owner, const std::string& text, size_t count, Initial initial = Initial{}) {
  Open<P> p(owner, nullptr, 14, initial);
  if (p.ParseValueText(text) != 0 || p.BuildWriteRequest1() != 0) return {};
  return Frame(p.m_request, count);
}

struct FrameCase {
  const char* name;
  Bytes built;
  Bytes frame;
};

TEST_F(OutputGroupsTest, CommandAndEntryFrames) {
  CDevObj* d = dev.get();
  const FrameCase cases[] = {
      {"low correct -0.50", FrameFor<CFenwaParmExcitationLowCorrect>(d, "-0.50", 7),
       {0x00, 0x05, 0x02, 0xB1, 0x2B, 0x8A, 0x00}},
      {"high correct 5.00", FrameFor<CFenwaParmExcitationHighCorrect>(d, "5.00", 7),
       {0x00, 0x05, 0x02, 0xB1, 0x2C, 0x64, 0x00}},
      {"check mode Off", FrameFor<CFenwaParmSetExcitationCheckMode>(d, "Off", 7),
       {0x00, 0x05, 0x02, 0xB6, 0x2E, 0x46, 0x00}},
      {"correct mode High", FrameFor<CFenwaParmSetExcitationCorrectMode>(d, "High", 7),
       {0x00, 0x05, 0x02, 0xB6, 0x2A, 0x48, 0x00}},
      {"clear check", FrameFor<CFenwaParmClearExcitationCheckMode>(d, "0", 5), {0x00, 0x03, 0x02, 0xB7, 0x2E}},
      {"decrement high", FrameFor<CFenwaParmDecrementExcitationHigh>(d, "7", 5), {0x00, 0x03, 0x02, 0xB3, 0x2C}},
      {"clear pulse mode", FrameFor<CFenwaParmClearPulseMode>(d, "1", 5), {0x00, 0x03, 0x02, 0xB7, 0x2D}},
      {"gain 3.6", FrameFor<CFenwaParmSetGainCorrect>(d, "3.6", 7), {0x00, 0x05, 0x02, 0xB6, 0x28, 0x03, 0x00}},
      {"initial recovery", FrameFor<CFenwaParmInitialDataRecovery>(d, "0", 5), {0x00, 0x03, 0x02, 0x95, 0x95}},
      {"shipping recovery", FrameFor<CFenwaParmShippingDataRecovery>(d, "0", 5), {0x00, 0x03, 0x02, 0xE5, 0xE5}},
      {"reset total", FrameFor<CFenwaParmResetTotal>(d, "0", 5), {0x00, 0x03, 0x02, 0xB5, 0x29}},
      {"clear history", FrameFor<CGarroxParmClearErrorHistory>(d, "0", 5), {0x00, 0x03, 0x02, 0x4E, 0x67}},
      {"analog Wide", FrameFor<CGarroxParmAnalogOutputSelection528, int16_t>(d, "Wide", 7, 0),
       {0x00, 0x05, 0x02, 0xB1, 0x33, 0x01, 0x00}},
      {"RTD 100 Ohms", FrameFor<CHolvinParmRunRtdCalibration, int16_t>(d, "100 Ohms", 5, 3),
       {0x00, 0x03, 0x02, 0xF5, 0x01}},
      {"trim -2", FrameFor<CHolvinParmCorrect100PctJumpCalibration552>(d, "-2", 7),
       {0x00, 0x05, 0x02, 0xF1, 0x35, 0xFF, 0xFE}},
      {"clear output 550", FrameFor<CHolvinParmClearOutput550>(d, "0", 5), {0x00, 0x03, 0x02, 0xF7, 0x21}},
  };
  for (const FrameCase& c : cases) EXPECT_EQ(c.built, c.frame) << c.name;
}

TEST_F(OutputGroupsTest, SetOutput549SendsAFraction) {
  Open<CHolvinParmSetOutput549> output(dev.get(), nullptr, 14);
  ASSERT_EQ(output.ParseValueText("50"), 0);
  EXPECT_DOUBLE_EQ(output.m_pendingNumber, 0.5);
  ASSERT_EQ(output.BuildWriteRequest1(), 0);
  Bytes expected = {0x00, 0x07, 0x02, 0xF6, 0x21, 0, 0, 0, 0x00};
  PutMagflowNumber(0.5, &expected[5]);
  EXPECT_EQ(Frame(output.m_request, 9), expected);
  for (double percent : {125.0, -1.25}) EXPECT_TRUE(output.IsValidNumber(percent));
  double tooHigh = 125.1;
  EXPECT_FALSE(output.IsValidNumber(tooHigh));
}

TEST_F(OutputGroupsTest, ExcitationCurrentInTheDetectorGroup) {
  Add(new TestChoice(dev.get(), magflow_id::kSensorType, 2, {{2, 0x02}}));
  Add(new TestChoice(dev.get(), magflow_id::kNumberOfDummies, 3, {{3, 0x30}}));
  Add(new TestChoice(dev.get(), magflow_id::kDetectorDiameterSize, 8, {{8, 0x08}}));
  auto* fenwa = Add(new Open<CFenwaParmExcitationCurrent>(dev.get(), nullptr, 14, 250.0));
  fenwa->m_pendingNumber = 300.0;
  ASSERT_EQ(fenwa->BuildWriteRequest1(), 0);
  Bytes expected = {0x00, 0x08, 0x05, 0xB1, 0x25, 0, 0, 0, 0x32, 0x08};
  PutMagflowNumber(300.0, &expected[5]);
  EXPECT_EQ(Frame(fenwa->m_request, 10), expected);
  // The Holvin sends the sensor alone, the dummies' bits as the device object holds them of
  // its meter (image byte 59).
  Open<CHolvinParmExcitationCurrent> holvin(dev.get(), nullptr, 14, 250.0);
  holvin.m_pendingNumber = 300.0;
  dev->HeldImage().SetByte(CParmNumberOfDummies::kImageByte, 0x17);
  ASSERT_EQ(holvin.BuildWriteRequest1(), 0);
  expected[8] = 0x12;
  EXPECT_EQ(Frame(holvin.m_request, 10), expected);
}

struct LimitCase {
  const char* name;
  Factory make;
  double value;
  bool accepted;
};

TEST_F(OutputGroupsTest, LimitsOfTheNumbers) {
  const LimitCase cases[] = {
      {"weight 0.000009", Make<CFenwaParmPulseWeight>(1.0), 0.000009, false},
      {"weight 0.00001", Make<CFenwaParmPulseWeight>(1.0), 0.00001, true},
      {"weight 99999", Make<CFenwaParmPulseWeight>(1.0), 99999, true},
      {"weight 100000", Make<CFenwaParmPulseWeight>(1.0), 100000, false},
      {"dropout 11", Make<CFenwaParmPulseDropoutPercentage>(5.0), 11, false},
      {"excitation 199.9", Make<CFenwaParmExcitationCurrent>(250.0), 199.9, false},
      {"excitation 399.9", Make<CFenwaParmExcitationCurrent>(250.0), 399.9, true},
      {"excitation 400", Make<CFenwaParmExcitationCurrent>(250.0), 400, false},
      {"Garrox high alarm 116", Make<CGarroxParmHighAlarm1Limit>(0.0), 116, false},
      {"Garrox high alarm 115", Make<CGarroxParmHighAlarm1Limit>(0.0), 115, true},
      {"Fenwa cutoff 11", Make<CFenwaParmLowFlowCutoffValue>(0.0), 11, false},
      {"Fenwa cutoff 10", Make<CFenwaParmLowFlowCutoffValue>(0.0), 10, true},
      {"gravity 0.05", Make<CFenwaParmSpecificGravity>(1.0), 0.05, false},
      {"gravity 10", Make<CFenwaParmSpecificGravity>(1.0), 10, false},
      {"gravity 9.9", Make<CFenwaParmSpecificGravity>(1.0), 9.9, true},
      {"width value 0.05", Make<CGarroxParmPulseWidthValue>(1.0), 0.05, false},
      {"width value 999.99", Make<CGarroxParmPulseWidthValue>(1.0), 999.99, true},
      {"temp alarm 120", Make<CHolvinParmTempHighAlarm>(0.0), 120.0, true},
      {"temp alarm 120.1", Make<CHolvinParmTempHighAlarm>(0.0), 120.1, false},
      {"density 99.9", Make<CHolvinParmDensityCompensationDensity1>(500.0), 99.9, false},
      {"density 100", Make<CHolvinParmDensityCompensationDensity1>(500.0), 100.0, true},
      {"I(out)2 cutoff 10.5", Make<CHolvinParmIout2LowFlowCutoff>(0.0), 10.5, false},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CParameter> p(c.make(dev.get(), nullptr));
    double x = c.value;
    EXPECT_EQ(p->IsValidNumber(x), c.accepted);
  }
  // The catalogue alarm classes leave their limits to the model.
  std::unique_ptr<CParameter> bare(new CParmTempHighAlarm());
  double zero = 0.0;
  EXPECT_FALSE(bare->IsValidNumber(zero));
}

TEST_F(OutputGroupsTest, CodedNumbers) {
  Open<CGarroxParmHighAlarm2Limit> alarm(dev.get(), nullptr, 14, 0.0);
  Open<CFenwaParmLowFlowCutoffValue> cutoff(dev.get(), nullptr, 14, 0.0);
  const struct {
    CParameter* p;
    double x;
    uint8_t code;
  } cases[] = {{&alarm, 20.7, 0x14}, {&alarm, -20.7, 0xEC}, {&alarm, -12.7, 0xF4},
               {&cutoff, 10.0, 0x10}, {&cutoff, 2.5, 0x02}, {&cutoff, 7.0, 0x07}};
  for (const auto& c : cases) {
    uint8_t code = 0;
    c.p->EncodeCodedNumber(c.x, &code);
    EXPECT_EQ(code, c.code) << c.x;
  }
}

TEST_F(OutputGroupsTest, PresetValueDigitsAndTexts) {
  Open<CGarroxParmPresetValue> garrox(dev.get(), nullptr, 14, 0.0);
  Open<CFenwaParmPresetValue> fenwa(dev.get(), nullptr, 14, 0.0);
  uint8_t five[5] = {};
  garrox.EncodeNumber(-999999999, five);
  EXPECT_EQ(Bytes(five, five + 5), (Bytes{0xF9, 0x99, 0x99, 0x99, 0x99}));
  garrox.EncodeNumber(9999999999.0, five);
  EXPECT_EQ(Bytes(five, five + 5), (Bytes{0x99, 0x99, 0x99, 0x99, 0x99}));
  uint8_t three[3] = {};
  fenwa.EncodeNumber(999999, three);
  EXPECT_EQ(Bytes(three, three + 3), (Bytes{0x99, 0x99, 0x99}));
  fenwa.EncodeNumber(123.7, three);
  EXPECT_EQ(Bytes(three, three + 3), (Bytes{0x00, 0x01, 0x23}));
  EXPECT_FALSE(fenwa.IsValidNumberText("12.5"));
  EXPECT_TRUE(fenwa.IsValidNumberText("-0042"));
  EXPECT_FALSE(fenwa.IsValidNumberText("1e5"));
  EXPECT_DOUBLE_EQ(fenwa.ParseNumber("-0042"), -42.0);
  // Without SV Units the conversions have nothing to go by.
  double display = 0.0;
  EXPECT_EQ(fenwa.ToDisplay(5.0, display), parm_result::kDataInaccessible);
  std::string text;
  fenwa.FormatValueText(text);
  EXPECT_EQ(text, "?????");
}

// Preset Value and Restart Value take at most 12 characters, as every other number: a
// sign and ten digits fit.
TEST_F(OutputGroupsTest, PresetAndRestartValueTextsTakeTwelveCharacters) {
  CDevObj* d = dev.get();
  std::unique_ptr<CParameter> values[] = {
      std::make_unique<CFenwaParmPresetValue>(d, nullptr, 14, 0.0),
      std::make_unique<CGarroxParmPresetValue>(d, nullptr, 14, 0.0),
      std::make_unique<CHolvinParmPresetValue>(d, nullptr, 14, 0.0),
      std::make_unique<CGarroxParmRestartValue>(d, nullptr, 14, 0.0),
      std::make_unique<CHolvinParmRestartValue>(d, nullptr, 14, 0.0),
  };
  for (const auto& p : values) {
    uint16_t length = 0;
    EXPECT_EQ(p->GetMaxTextLength(length), 0) << p->GetId();
    EXPECT_EQ(length, 12) << p->GetId();
  }
}

TEST_F(OutputGroupsTest, HolvinRegisterGroups) {
  Add(new Open<CHolvinParmDensityCompensationTemp1>(dev.get(), nullptr, 14, 10.0));
  auto* t2 = Add(new Open<CHolvinParmDensityCompensationTemp2>(dev.get(), nullptr, 14, 20.0));
  auto* t3 = Add(new Open<CHolvinParmDensityCompensationTemp3>(dev.get(), nullptr, 14, 30.0));
  t2->m_pendingNumber = 25.0;
  ASSERT_EQ(t2->BuildWriteRequest1(), 0);
  Bytes expected = {0x00, 12, 0x02, 0xB1, 0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutMagflowNumber(10.0, &expected[5]);
  PutMagflowNumber(25.0, &expected[8]);
  PutMagflowNumber(30.0, &expected[11]);
  EXPECT_EQ(Frame(t2->m_request, 14), expected);
  t3->m_status = PARM_UNREAD;
  EXPECT_EQ(t2->BuildWriteRequest1(), parm_result::kIncompleteData);
  // The configuration group of the second exchange.
  EXPECT_EQ(t2->BuildWriteRequest2(), parm_result::kMissingParameter);
  Add(new Open<CHolvinParmIout1Configuration>(dev.get(), nullptr, 14, 3));
  Add(new Open<CHolvinParmIout2Configuration>(dev.get(), nullptr, 14, 0));
  Add(new Open<CHolvinParmCompensationMode545>(dev.get(), nullptr, 14, 1));
  Add(new Open<CHolvinParmIout2LowFlowCutoffEnable>(dev.get(), nullptr, 14, 0));
  Add(new Open<CHolvinParmIout2LowFlowCutoff>(dev.get(), nullptr, 14, 7.0));
  auto* failsafe = Add(new Open<CHolvinParmIout2Failsafe>(dev.get(), nullptr, 14, 0));
  failsafe->m_pendingChoice = 2;
  ASSERT_EQ(failsafe->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(failsafe->m_request, 9), (Bytes{0x00, 0x07, 0x02, 0xB1, 0x40, 0x30, 0x01, 0x07, 0x02}));
  ASSERT_EQ(t2->BuildWriteRequest2(), 0);
  EXPECT_EQ(Frame(t2->m_request, 9), (Bytes{0x00, 0x07, 0x02, 0xB1, 0x40, 0x30, 0x01, 0x07, 0x00}));
}

TEST_F(OutputGroupsTest, ErrorHistoryNames) {
  UseLink();
  auto* history = Add(new Open<CGarroxParmErrorHistory>(dev.get(), link.get(), 14));
  std::vector<std::string> names;
  history->FlagsToNames(names, history->m_flags);
  EXPECT_EQ(names, (std::vector<std::string>{"?????"}));
  const uint8_t codes[8] = {0x0B, 0x0B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  history->DecodeFlagBytes(codes, history->m_flags);
  history->m_status = PARM_VALID;
  history->FlagsToNames(names, history->m_flags);
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names[0], "Empty Pipe");
  EXPECT_EQ(names[1], "Empty Pipe");
  for (size_t i = 2; i < 8; ++i) EXPECT_EQ(names[i], "No Error");
  ASSERT_EQ(history->BuildReadRequest1(), 0);
  EXPECT_EQ(Frame(history->m_request, 5), (Bytes{0x00, 0x03, 0x0A, 0xB0, 0x39}));
}

TEST_F(OutputGroupsTest, ConstructionForms) {
  UseLink();
  Open<CFenwaParmSetExcitationCorrectMode> online(dev.get(), link.get(), 14);
  Open<CFenwaParmSetExcitationCorrectMode> offline(dev.get(), nullptr, 14);
  EXPECT_EQ(online.m_status, PARM_VALID);
  EXPECT_EQ(offline.m_status, PARM_UNAVAILABLE);
  EXPECT_EQ(online.m_access, PARM_WRITABLE);
  Open<CGarroxParmHardwareDidoConfig> hardwareOnline(dev.get(), link.get(), 14, 1);
  Open<CGarroxParmHardwareDidoConfig> hardwareOffline(dev.get(), nullptr, 14, 4);
  EXPECT_EQ(hardwareOnline.m_access, PARM_READABLE);
  EXPECT_EQ(hardwareOffline.m_access, PARM_READABLE | PARM_WRITABLE);
  EXPECT_EQ(hardwareOffline.m_status, PARM_UNKNOWN);
  Open<CHolvinParmCorrect0PctJumpCalibration551> trim(dev.get(), link.get(), 14);
  EXPECT_EQ(trim.m_status, PARM_UNAVAILABLE);
  Open<CFenwaParmPulseEngineeringUnits> units(dev.get(), nullptr, 14, 114);
  EXPECT_EQ(units.m_status, PARM_UNKNOWN);
  EXPECT_TRUE(units.IsListed());
  EXPECT_EQ(units.GetName(), "Pulse Engineering Units");
}

}  // namespace
