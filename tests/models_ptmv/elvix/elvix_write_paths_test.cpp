// The Elvix against the simulated transmitter behind the interface box in analog mode, for
// the paths a technician uses every day: the units, PV Type and Units Mode an upload
// decodes; the Communication Mode write with the Elvix's own first request; the Units Mode
// write and the K(user) factor it resets; the calibration steps refused where they cannot
// run. Time is the fake clock.

#include <gtest/gtest.h>

#include "tests/models_ptmv/elvix/elvix_wire_fixture.h"

namespace {

using model_wire::Join;
using model_wire::Number;

// ---- Upload: units, PV Type, Units Mode ------------------------------------------------------

class ElvixUploadUnitsTest : public ElvixWireTest {
 protected:
  void ShapeImage() override {
    device->SetByte(49, 0x36);  // PV1 units code 3 ("psi") in the high nibble, type 6
    device->SetByte(221, 0x04);  // PV2 units code 4 ("kPa")
    device->SetByte(222, 0x01);  // PV3 units code 1 ("°F")
    device->SetByte(59, 0x11);   // a temperature sensor, output linear: PV3 in temperature units
    device->SetByte(32, 0x03);   // analog; byte 33 holds the PV Type
    device->SetByte(33, 0xE0);   // PV Type 2: PV1 to PV3 active
    device->SetByte(257, 0x01);  // Units Mode 1 ("Mass Flow")
    device->SetByte(223, 0x03);  // PV4 units code 3 of the mass group: "lb/h" (unit 42)
  }
};

TEST_F(ElvixUploadUnitsTest, UploadGivesTheUnitsPvTypeAndUnitsModeTheDeviceHolds) {
  ASSERT_EQ(Upload(), 0);
  struct Case {
    uint16_t id;
    int16_t choice;
  };
  const Case cases[] = {{51, 3}, {52, 4}, {53, 14}, {50, 2}, {135, 1}, {54, 3}, {114, 13}, {101, 0}};
  for (const Case& c : cases) {
    int16_t choice = -1;
    EXPECT_EQ(P(c.id)->GetChoiceEx(choice, 1), 0) << c.id;
    EXPECT_EQ(choice, c.choice) << c.id;
  }
  // The texts the cards show.
  std::string text;
  ASSERT_EQ(P(51)->GetValueText(text, 0), 0);
  EXPECT_EQ(text, "psi");
  ASSERT_EQ(P(53)->GetValueText(text, 0), 0);
  EXPECT_EQ(text, "°F");
  ASSERT_EQ(P(135)->GetValueText(text, 0), 0);
  EXPECT_EQ(text, "Mass Flow");
  ASSERT_EQ(P(54)->GetValueText(text, 0), 0);
  EXPECT_EQ(text, "lb/h");
}

// ---- Communication Mode ---------------------------------------------------------------------

using ElvixWritePathsTest = ElvixWireTest;

TEST_F(ElvixWritePathsTest, CommunicationModeWriteSendsTheElvixModeBlockAndEndsWhenTheBoxAgrees) {
  ASSERT_EQ(Upload(), 0);
  // PV Type 1 (device code C0: PV1 and PV2 active) held, Communication Mode Analog written:
  // the box is in analog mode already, so the write ends after its first request.
  ASSERT_EQ(P(50)->SetChoiceEx(1, 3), 0);
  elvix->ClearRequests();
  sink.notices.clear();
  ASSERT_EQ(online->WriteParameterChoice(101, 0, 0, 101), 0);
  ASSERT_EQ(UntilNotice(101), 0);
  EXPECT_EQ(elvix->Requests(), (std::vector<Bytes>{{0xB1, 0x04, 0x13, 0xC0, 0xFF, 0xFF, 0xFF}}));
  int16_t mode = -1;
  ASSERT_EQ(P(101)->GetChoiceEx(mode, 1), 0);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(link->GetState(), 0);
}

// ---- Units Mode and the K(user) factor --------------------------------------------------------

struct UnitsModeCase {
  int16_t subtype;      // 1: dynamic corrections
  double kuser;         // the K(user) factor held
  int16_t mode;         // the Units Mode written
  bool resetsKuser;     // a K(user) factor write of 1.0 follows
};

class ElvixUnitsModeTest : public ElvixWritePathsTest, public ::testing::WithParamInterface<UnitsModeCase> {};

TEST_P(ElvixUnitsModeTest, UnitsModeWriteResetsTheKuserFactorOfDynamicCorrections) {
  const UnitsModeCase& c = GetParam();
  ASSERT_EQ(Upload(), 0);
  ASSERT_EQ(P(104)->SetChoiceEx(c.subtype, 3), 0);
  ASSERT_EQ(P(113)->SetNumberEx(c.kuser, 3), 0);
  elvix->ClearRequests();
  sink.notices.clear();
  ASSERT_EQ(online->WriteParameterChoice(135, c.mode, 0, 135), 0);
  ASSERT_EQ(UntilNotice(135), 0);
  std::vector<Bytes> expected = {{0xB1, 0x18, static_cast<uint8_t>(c.mode)}};
  if (c.resetsKuser) expected.push_back({0xB1, 0x1B, 0x02, 0x41, 0x80, 0x00});  // 1.0
  EXPECT_EQ(elvix->Requests(), expected);
  double kuser = 0.0;
  ASSERT_EQ(P(113)->GetNumberEx(kuser, 3), 0);
  EXPECT_EQ(kuser, c.resetsKuser ? 1.0 : c.kuser);
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ElvixUnitsModeTest,
                         ::testing::Values(UnitsModeCase{1, 3.5, 1, true},    // mass flow
                                           UnitsModeCase{1, 3.5, 0, true},    // volume flow
                                           UnitsModeCase{1, 1.0, 1, false},   // already 1.0
                                           UnitsModeCase{1, 3.5, 2, false},   // custom units
                                           UnitsModeCase{0, 3.5, 1, false})); // standard

// ---- Calibration steps 85-88 -----------------------------------------------------------------

// The four steps trim the flow output (PV4) while it is held through the box in analog mode:
// anywhere else they are refused and send nothing.
struct StepCase {
  const char* story;
  uint8_t selection;  // Analog Output Selection image byte: 3 "PV4 (Flow)"
  bool outputHeld;    // PV4 in output mode
  short boxMode;      // the box mode the link holds
  bool runs;
};

class ElvixStepTest : public ElvixWritePathsTest, public ::testing::WithParamInterface<StepCase> {
 protected:
  void ShapeImage() override { device->SetByte(279, GetParam().selection); }
};

TEST_P(ElvixStepTest, CalibrationStepsRunOnlyOnTheFlowOutputHeldThroughAnAnalogBox) {
  const StepCase& c = GetParam();
  ASSERT_EQ(Upload(), 0);
  if (c.outputHeld) {
    link->SetOutputMode(4);
  } else {
    link->ClearOutputMode(4);
  }
  box.SetMode(c.boxMode == MODEM_MODE_ANALOG ? InterfaceBox::Mode::Analog : InterfaceBox::Mode::Tessel4);
  link->SetModemMode(c.boxMode);
  for (int i = 0; i < 3; ++i) PollTick();
  const std::pair<uint16_t, Bytes> steps[] = {
      {85, {0xF2, 0x33}}, {86, {0xF2, 0x37}}, {87, {0xF3, 0x33}}, {88, {0xF3, 0x37}}};
  for (const auto& [id, request] : steps) {
    SCOPED_TRACE(id);
    elvix->ClearRequests();
    sink.notices.clear();
    const DeviceResult started = online->WriteParameterCommand(id, 0, 0, id);
    if (c.runs) {
      ASSERT_EQ(started, 0);
      ASSERT_EQ(UntilNotice(id), 0);
      EXPECT_EQ(elvix->Requests(), (std::vector<Bytes>{request}));
    } else {
      EXPECT_NE(started, 0);
      for (int i = 0; i < 5; ++i) PollTick();
      EXPECT_TRUE(elvix->Requests().empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElvixStepTest,
    ::testing::Values(StepCase{"held flow output, analog box", 0x03, true, MODEM_MODE_ANALOG, true},
                      StepCase{"output not held", 0x03, false, MODEM_MODE_ANALOG, false},
                      StepCase{"box in Tessel mode", 0x03, true, MODEM_MODE_TESSEL4, false},
                      StepCase{"output is PV1", 0x00, true, MODEM_MODE_ANALOG, false}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
