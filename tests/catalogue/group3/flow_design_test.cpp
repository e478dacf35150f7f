// Flow algorithm group, design values, Kuser factor, SV units and analog output selection.

#include "catalogue/design_parameters.h"
#include "catalogue/flow_algorithm_parameters.h"
#include "tests/catalogue/group3/group3_helpers.h"

using namespace parm_result;

namespace {

class FlowTest : public Group3Fixture {
 protected:
  void AddGroup(uint16_t status = PARM_VALID) {
    algorithm = Add<CParmAlgorithmType>(status);
    subtype = Add<CParmSubtype>(status);
    compensation = Add<CParmCompensationMode>(status);
    diff = Add<CParmDiffPressureFailsafe>(status);
    abs = Add<CParmAbsPressureFailsafe>(status);
    temp = Add<CParmProcessTempFailsafe>(status);
    reynolds = Add<CParmReynoldsFailsafe>(status);
  }
  Parm<CParmAlgorithmType>* algorithm = nullptr;
  Parm<CParmSubtype>* subtype = nullptr;
  Parm<CParmCompensationMode>* compensation = nullptr;
  Parm<CParmDiffPressureFailsafe>* diff = nullptr;
  Parm<CParmAbsPressureFailsafe>* abs = nullptr;
  Parm<CParmProcessTempFailsafe>* temp = nullptr;
  Parm<CParmReynoldsFailsafe>* reynolds = nullptr;
};

TEST_F(FlowTest, ImageBytesDecodeToChoicesAndUnknowns) {
  MakeOnline();
  AddGroup(PARM_UNREAD);
  SetImage(256, {0x15, 0x00, 0xA7});
  for (CParameter* p : std::vector<CParameter*>{algorithm, subtype, compensation, diff, abs, temp, reynolds}) {
    p->DecodeFromUpload();
  }
  EXPECT_EQ(algorithm->m_choice, 7);
  EXPECT_EQ(algorithm->m_status, PARM_UNKNOWN);
  EXPECT_EQ(subtype->m_choice, 1);
  EXPECT_EQ(subtype->m_status, PARM_VALID);
  EXPECT_EQ(compensation->m_choice, 4);  // 7 in the low nibble
  EXPECT_EQ(compensation->m_status, PARM_UNKNOWN);
  EXPECT_EQ(abs->m_choice, 0);
  EXPECT_EQ(temp->m_choice, 1);
  EXPECT_EQ(diff->m_choice, 0);
  EXPECT_EQ(reynolds->m_choice, 1);

  struct Case {
    uint8_t byte;
    int16_t algorithm;
  };
  for (const Case& c : std::vector<Case>{{0, 0}, {4, 4}, {5, 7}, {6, 5}, {7, 6}, {8, 7}, {0x1F, 7}}) {
    int16_t out = -1;
    algorithm->DecodeChoice(c.byte, out);
    EXPECT_EQ(out, c.algorithm) << int(c.byte);
  }
}

TEST_F(FlowTest, BlockWriteCarriesTheWholeGroup) {
  MakeOnline();
  AddGroup();
  algorithm->m_choice = 0;
  subtype->m_choice = 0;
  compensation->m_choice = 2;
  abs->m_choice = 1;
  diff->m_choice = 1;
  diff->m_status = PARM_UNAVAILABLE;  // hidden: goes out as the device holds it
  algorithm->m_pendingChoice = 5;
  ASSERT_EQ(algorithm->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(algorithm->m_request, 7), (Bytes{0x00, 0x05, 0x02, 0xB1, 0x1A, 0x06, 0x52}));
  // Elvix Type 1 with algorithm 3 pending: the subtype bit is sent even for subtype 0.
  Partner(469, 1);
  algorithm->m_pendingChoice = 3;
  ASSERT_EQ(algorithm->BuildWriteRequest1(), kDone);
  EXPECT_EQ(algorithm->m_request[5], 0x13);
  // A required member without a value stops the block.
  abs->m_status = PARM_UNKNOWN;
  EXPECT_EQ(compensation->BuildWriteRequest1(), kIncompleteData);
}

// A member whose value the program does not know (hidden, or a code no choice stands for)
// goes out with the bits the transmitter holds, in the image the device object holds of it,
// even a compensation code of 4 to 15; where that image does not hold them either, the block
// is not sent: a guess would change the transmitter.
TEST_F(FlowTest, UnknownMembersGoOutAsTheTransmitterHoldsThem) {
  MakeOnline();
  AddGroup();
  algorithm->m_choice = 0;
  subtype->m_choice = 0;
  compensation->m_choice = 4;  // decoded from a code no choice stands for
  compensation->m_status = PARM_UNKNOWN;
  diff->m_choice = 2;
  diff->m_status = PARM_UNAVAILABLE;
  abs->m_choice = 1;
  temp->m_choice = 0;
  reynolds->m_choice = 0;
  algorithm->m_pendingChoice = 5;
  EXPECT_EQ(algorithm->BuildWriteRequest1(), kIncompleteData);
  // Compensation code 7, the differential-pressure failsafe on, the Reynolds failsafe off.
  dev->HeldImage().SetByte(258, 0x47);
  ASSERT_EQ(algorithm->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(algorithm->m_request, 7), (Bytes{0x00, 0x05, 0x02, 0xB1, 0x1A, 0x06, 0x57}));
}

TEST_F(FlowTest, MissingMemberIsReported) {
  MakeOnline();
  auto* only = Add<CParmCompensationMode>();
  EXPECT_EQ(only->BuildWriteRequest1(), kMissingParameter);
}

TEST_F(FlowTest, CarrierReplyFinishesHigherMembersOnly) {
  MakeOnline();
  AddGroup();
  compensation->m_pendingChoice = 3;
  temp->m_pendingChoice = 1;
  subtype->m_pendingChoice = 1;
  // Higher and lower are by id: Subtype 104 is below the carrier, Compensation Mode 105, and
  // Process Temp. Failsafe 108 above it.
  EXPECT_EQ(subtype->GetId(), 104);
  EXPECT_EQ(compensation->GetId(), 105);
  EXPECT_EQ(temp->GetId(), 108);
  // The carrier's good reply: the block the device took, status 0.
  compensation->m_writeState = PARM_OP_RUNNING;
  temp->m_writeState = PARM_OP_RUNNING;
  subtype->m_writeState = PARM_OP_RUNNING;
  // The writes have sent nothing yet: the carrier's block takes the higher one along.
  temp->m_step = 1;
  subtype->m_step = 1;
  ASSERT_EQ(compensation->BuildWriteRequest1(), kDone);
  EXPECT_EQ(temp->m_step, 4);
  EXPECT_EQ(subtype->m_step, 1);
  compensation->m_reply.fill(0);
  EXPECT_EQ(compensation->ParseWriteReply1(), kDone);
  EXPECT_EQ(compensation->m_choice, 3);
  EXPECT_EQ(temp->m_writeState, PARM_OP_DONE);
  EXPECT_EQ(temp->m_choice, 1);
  EXPECT_EQ(subtype->m_writeState, PARM_OP_RUNNING);  // lower ids are not finished

  // A failing reply ends the higher writers with the same code and changes no value.
  temp->m_writeState = PARM_OP_RUNNING;
  temp->m_pendingChoice = 0;
  temp->m_step = 1;
  ASSERT_EQ(compensation->BuildWriteRequest1(), kDone);
  compensation->m_reply[2] = 0x50;
  EXPECT_EQ(compensation->ParseWriteReply1(), kDeviceBusy);
  EXPECT_EQ(temp->m_writeState, kDeviceBusy);
  EXPECT_EQ(temp->m_choice, 1);
}

TEST_F(FlowTest, HigherMemberDefersWhileALowerOneWrites) {
  MakeOnline();
  AddGroup();
  // The lower writes have sent nothing yet (step 1).
  compensation->m_writeState = PARM_OP_RUNNING;
  compensation->m_step = 1;
  temp->m_writeState = PARM_OP_RUNNING;
  temp->m_step = 1;
  EXPECT_EQ(temp->WriteSend(), 1);
  EXPECT_EQ(temp->m_step, 4);
  EXPECT_EQ(temp->WriteReceive(), 1);  // waits for the carrier
  subtype->m_writeState = PARM_OP_RUNNING;
  subtype->m_step = 1;
  algorithm->m_writeState = PARM_OP_RUNNING;
  algorithm->m_step = 1;
  EXPECT_EQ(subtype->WriteSend(), 1);
  EXPECT_EQ(subtype->m_step, 6);
}

TEST_F(FlowTest, OfferedValuesAndAvailability) {
  MakeOffline();
  AddGroup();
  auto* type = Partner(469, 0);
  std::vector<int16_t> values;
  EXPECT_EQ(algorithm->GetChoiceValues(values), 3);
  EXPECT_FALSE(algorithm->IsValidChoice(3));
  EXPECT_EQ(subtype->GetChoiceValues(values), 1);
  type->SetChoiceEx(1, 3);
  EXPECT_EQ(algorithm->GetChoiceValues(values), 5);
  algorithm->m_choice = 3;
  EXPECT_EQ(subtype->GetChoiceValues(values), 1);
  EXPECT_EQ(values, (std::vector<int16_t>{1}));
  subtype->m_choice = 0;
  subtype->Recalc();
  EXPECT_EQ(subtype->m_choice, 1);
  type->SetChoiceEx(2, 3);
  EXPECT_EQ(algorithm->GetChoiceValues(values), 7);

  algorithm->m_choice = 4;
  subtype->m_choice = 0;
  compensation->m_status = PARM_UNAVAILABLE;
  compensation->Recalc();
  EXPECT_EQ(compensation->m_status, PARM_VALID);
  algorithm->m_choice = 2;
  compensation->Recalc();
  EXPECT_EQ(compensation->m_status, PARM_UNAVAILABLE);
  diff->Recalc();
  reynolds->Recalc();
  EXPECT_EQ(diff->m_status, PARM_UNAVAILABLE);
  EXPECT_EQ(reynolds->m_status, PARM_UNAVAILABLE);
  std::string text;
  algorithm->m_choice = 5;
  EXPECT_EQ(algorithm->FormatValueText(text), kDone);
  EXPECT_EQ(text, "Liquid Actual Volume Flow");
}

TEST_F(FlowTest, AlgorithmWriteReReadsTheImage) {
  MakeOnline();
  AddGroup();
  auto* units = Partner(135, 2);  // custom units: no units mode write
  auto* pressure = Add<CParmDesignPressure>(PARM_VALID);
  algorithm->m_choice = 2;
  algorithm->m_writeState = PARM_OP_RUNNING;
  algorithm->m_step = 3;
  EXPECT_EQ(algorithm->WriteTick(), 1);
  EXPECT_EQ(algorithm->m_step, 5);
  // Step 5 waits for a free link: with no device object attached the link is never free.
  EXPECT_EQ(algorithm->WriteTick(), 1);
  EXPECT_EQ(algorithm->m_step, 5);
  EXPECT_EQ(algorithm->m_writeState, PARM_OP_RUNNING);
  algorithm->MarkDependentsUnread();
  EXPECT_EQ(pressure->m_status, PARM_UNREAD);
  EXPECT_EQ(algorithm->AreDependentsRead(), 0);
  pressure->m_changed = true;  // a pending change flag does not hide the unread state
  EXPECT_EQ(algorithm->AreDependentsRead(), 0);
  EXPECT_EQ(units->GetStatus(0) & PARM_UNREAD, PARM_UNREAD);  // Units Mode is a dependent too
  pressure->m_status = PARM_VALID;
  units->SetStatus(PARM_VALID);
  EXPECT_EQ(algorithm->AreDependentsRead(), 1);
}

// ---- Design values -------------------------------------------------------------------------

class DesignTest : public Group3Fixture {};

TEST_F(DesignTest, DesignValuesFramesAndLimits) {
  MakeOffline();
  auto* pressure = Add<CParmDesignPressure>();
  auto* temperature = Add<CParmDesignTemperature>();
  temperature->m_id = 111;
  EXPECT_EQ(pressure->GetName(), "Design Pressure");
  struct Case {
    CParmDesignValue* p;
    double value;
    bool valid;
  };
  for (const Case& c : std::vector<Case>{{pressure, 1e-16, true}, {pressure, 0.0, false},
                                         {pressure, -1.0, false}, {temperature, -40.0, true}}) {
    double v = c.value;
    EXPECT_EQ(c.p->IsValidNumber(v), c.valid) << c.value;
  }
  pressure->m_pendingNumber = 1.0;
  ASSERT_EQ(pressure->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(pressure->m_request, 9), (Bytes{0, 7, 2, 177, 27, 0, 0x41, 0x80, 0x00}));
  temperature->m_pendingNumber = 1.0;
  ASSERT_EQ(temperature->BuildWriteRequest1(), kDone);
  EXPECT_EQ(temperature->m_request[5], 1);
  std::string text;
  pressure->m_number = 1.0;
  pressure->FormatValueText(text);
  EXPECT_EQ(text, "?????");  // no units parameter 132
  dev->Add(new TestUnits(dev.get(), 132, 2.0));
  pressure->FormatValueText(text);
  EXPECT_EQ(text, "2.0");
}

TEST_F(DesignTest, DesignDensityFollowsAlgorithmAndSubtype) {
  MakeOnline();
  auto* density = Add<CParmDesignDensity>(PARM_UNREAD);
  auto* algorithm = Add<CParmAlgorithmType>(PARM_VALID);
  auto* subtype = Add<CParmSubtype>(PARM_VALID);
  algorithm->m_choice = 2;
  SetImage(256, {0x02});  // subtype 0 in the high nibble
  SetImage(262, {0x41, 0x80, 0x00, 0x42, 0x80, 0x00});
  density->DecodeFromUpload();
  EXPECT_EQ(density->m_status, PARM_VALID);
  EXPECT_DOUBLE_EQ(density->m_number, 1.0);  // from the temperature place
  subtype->m_choice = 0;
  density->m_pendingNumber = 1.0;
  ASSERT_EQ(density->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(density->m_request, 9), (Bytes{0, 7, 2, 177, 27, 1, 0x41, 0x80, 0x00}));
  subtype->m_choice = 1;
  ASSERT_EQ(density->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(density->m_request, 6), (Bytes{0, 7, 2, 161, 0, 114}));
  density->Recalc();
  EXPECT_EQ(density->m_status, PARM_UNAVAILABLE);  // algorithm 2 with subtype 1
  algorithm->m_status = PARM_UNKNOWN;
  EXPECT_EQ(density->BuildWriteRequest1(), kIncompleteData);
}

TEST_F(DesignTest, KuserFactorLocksToOneOffline) {
  MakeOffline();
  auto* kuser = Add<CParmKuserFactor>();
  kuser->m_id = 113;
  kuser->m_number = 2.5;
  auto* subtype = Partner(104, 1);
  auto* units = Partner(135, 1);  // mass flow
  kuser->Recalc();
  EXPECT_DOUBLE_EQ(kuser->m_number, 1.0);
  EXPECT_EQ(kuser->m_access, PARM_READABLE);
  double v = 1.5;
  EXPECT_FALSE(kuser->IsValidNumber(v));
  v = 1.0;
  EXPECT_TRUE(kuser->IsValidNumber(v));
  units->SetChoiceEx(2, 3);  // custom units
  kuser->Recalc();
  EXPECT_EQ(kuser->m_access, PARM_READABLE | PARM_WRITABLE);
  v = -1e16;
  EXPECT_TRUE(kuser->IsValidNumber(v));
  (void)subtype;
  std::string text;
  EXPECT_EQ(kuser->GetUnitsText(text), kDone);
  EXPECT_EQ(text, "");
}

TEST_F(DesignTest, AnalogOutputSelection) {
  MakeOnline();
  auto* selection = Add<CParmAnalogOutputSelection>(PARM_UNREAD);
  SetImage(279, {7});
  selection->DecodeFromUpload();
  EXPECT_EQ(selection->m_choice, 4);
  EXPECT_EQ(selection->m_status, PARM_UNKNOWN);
  selection->m_pendingChoice = 2;
  ASSERT_EQ(selection->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(selection->m_request, 6), (Bytes{0, 4, 2, 177, 224, 2}));
  selection->m_choice = 3;
  std::string text;
  selection->FormatValueText(text);
  EXPECT_EQ(text, "PV4 (Flow)");
}

TEST_F(DesignTest, SvUnitsComeBackForTheSameTag) {
  MakeOnline();
  auto makeDevice = [this](const std::string& tag) {
    dev = std::make_unique<CatalogueDevObj>(link.get());
    auto* tagId = Add<CParmTagId>(PARM_VALID);
    tagId->m_valueText = tag;
    return Add<CParmSvUnits>(PARM_UNREAD);
  };
  auto* units = makeDevice("TT-101");
  units->DecodeFromUpload();
  EXPECT_EQ(units->m_choice, 13);
  EXPECT_EQ(units->m_status, PARM_VALID);
  units->m_choice = 14;
  dev.reset();  // the tag and the units choice go to the link's cache
  units = makeDevice("TT-101");
  units->DecodeFromUpload();
  EXPECT_EQ(units->m_choice, 14);
  dev.reset();
  units = makeDevice("OTHER");
  units->DecodeFromUpload();
  EXPECT_EQ(units->m_choice, 13);
  std::string text;
  units->FormatValueText(text);
  EXPECT_EQ(text, "°C");
  EXPECT_EQ(units->ParseValueText("°F"), kDone);
  EXPECT_EQ(units->m_pendingChoice, 14);
  EXPECT_EQ(units->ParseValueText("K"), kNotListed);  // outside the bounds
}

}  // namespace
