// Units Mode (135) and Engineering Units PV1 (51) written to a meter on the simulated box:
// the Fenwa's three-request units-mode write and two-request units write, the Garrox's
// six-request units-mode write with its span and pulse-block read-backs and the pulse
// block reset, the writes Garrox and Holvin finish without a request, and the failures
// that end a write part-way.

#include "tests/models_magflow/e2e/online_write_fixture.h"

namespace {

using Lines = MagflowOnlineWriteTest::Lines;
using namespace parm_result;

constexpr uint16_t kUnitsMode = 135;
constexpr uint16_t kEngUnits = 51;

class UnitsWriteTest : public MagflowOnlineWriteTest {
 protected:
  // The meter's dual range is in force: the second upper range value is read as 0.5.
  void ExpectDualRange() {
    double second = 0.0;
    ASSERT_EQ(online->GetParameter(473)->GetNumberEx(second, 3), 0);
    ASSERT_DOUBLE_EQ(second, 0.5);
    ASSERT_DOUBLE_EQ(Raw(9), 0.75);
  }
  int WriteUnitsText(const std::string& text) {
    return Run(kEngUnits, [&] { return online->WriteParameterText(kEngUnits, text, 0, kCallerTag); });
  }
};

// ---- Fenwa ------------------------------------------------------------------------------

TEST_F(UnitsWriteTest, FenwaUnitsModeSendsTheModeTheSpansAndTheRangeLimitRead) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(4));
  ASSERT_NO_FATAL_FAILURE(ExpectDualRange());
  ASSERT_EQ(Text(kEngUnits), "l/h");
  EXPECT_EQ(WriteChoice(kUnitsMode, 1), 0);
  // Mass flow in the top bits of the units byte; the spans 0.75 and 0.5 again with the
  // units byte 01; the new range limit read back.
  EXPECT_EQ(Received(), (Lines{"B1 18 40 00", "B1 22 01 40 C0 00 40 80 00", "B0 25"}));
  EXPECT_EQ(Choice(kUnitsMode), 1);
  EXPECT_EQ(Text(kUnitsMode), "Mass Flow");
  // Engineering units start at the first unit of the mass list.
  EXPECT_EQ(Choice(kEngUnits), 0);
  EXPECT_EQ(Text(kEngUnits), "Kg/min");
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(UnitsWriteTest, FenwaUnitsModeRefusedAtItsFirstRequestChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(4));
  meter->RefuseWith(0xB1, 0x18, DeviceImage::kStatusNotValid);
  EXPECT_EQ(WriteChoice(kUnitsMode, 2), kInvalidOperation);
  EXPECT_EQ(Received(), (Lines{"B1 18 80 00"}));
  EXPECT_EQ(Choice(kUnitsMode), 0);
  EXPECT_EQ(Choice(kEngUnits), 2);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(UnitsWriteTest, FenwaUnitsModeRefusedAtTheSpansEndsWithoutTheRangeLimitRead) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(4));
  meter->RefuseWith(0xB1, 0x22, DeviceImage::kStatusNotValid);
  EXPECT_EQ(WriteChoice(kUnitsMode, 1), kInvalidOperation);
  EXPECT_EQ(Received(), (Lines{"B1 18 40 00", "B1 22 01 40 C0 00 40 80 00"}));
  // The mode is committed only by the spans' reply.
  EXPECT_EQ(Choice(kUnitsMode), 0);
  EXPECT_EQ(link->GetState(), LINK_FREE);
  // The link is free for the next write.
  meter->RefuseWith(0, 0, 0);
  EXPECT_EQ(WriteChoice(kUnitsMode, 0), 0);
  EXPECT_EQ(Received().size(), 3u);
}

TEST_F(UnitsWriteTest, FenwaEngineeringUnitsSendTheIndexWithTheModeAndInTheSpanBlock) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(4));
  ASSERT_NO_FATAL_FAILURE(ExpectDualRange());
  // "gal/min" is index 5 of the volume list: 05 in the units byte, 5 x 16 + 1 in the span
  // block.
  EXPECT_EQ(WriteUnitsText("gal/min"), 0);
  EXPECT_EQ(Received(), (Lines{"B1 18 05 00", "B1 22 51 40 C0 00 40 80 00"}));
  EXPECT_EQ(Choice(kEngUnits), 5);
  EXPECT_EQ(Text(kEngUnits), "gal/min");
  // In mass flow the mode code joins the index and the span block carries 01.
  ASSERT_EQ(WriteChoice(kUnitsMode, 1), 0);
  Received();
  EXPECT_EQ(WriteUnitsText("lb/h"), 0);
  EXPECT_EQ(Received(), (Lines{"B1 18 43 00", "B1 22 01 40 C0 00 40 80 00"}));
  EXPECT_EQ(Text(kEngUnits), "lb/h");
}

// ---- Garrox -----------------------------------------------------------------------------

struct GarroxModeCase {
  const char* name;
  uint8_t unitsByte;  // image byte 188: the combined units index
  int16_t mode;
  Lines expected;
  int16_t unitsIndex;
};

class GarroxUnitsModeTest : public UnitsWriteTest, public ::testing::WithParamInterface<GarroxModeCase> {};

TEST_P(GarroxUnitsModeTest, SixRequestsWithTheReadBacksAndThePulseBlockReset) {
  const GarroxModeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenMeter(5, [&](DeviceImage& image) { image.SetByte(188, c.unitsByte); }));
  // The meter now holds spans 0.5 and 0.25 and a dropout of 7 %: the write sends what it
  // read back, not what the upload brought.
  device->SetByte(146, 0x40);
  device->SetByte(147, 0x80);
  device->SetByte(148, 0x00);
  for (unsigned n : {149u, 150u, 151u}) device->SetByte(n, 0x00);
  device->SetByte(61, 0x3F);
  device->SetByte(62, 0x80);
  device->SetByte(63, 0x00);
  device->SetByte(163, 0x07);
  EXPECT_EQ(WriteChoice(kUnitsMode, c.mode), 0);
  EXPECT_EQ(Received(), c.expected);
  EXPECT_EQ(Choice(kUnitsMode), c.mode);
  EXPECT_EQ(Choice(kEngUnits), c.unitsIndex);
  EXPECT_DOUBLE_EQ(Raw(9), 0.5);
  EXPECT_DOUBLE_EQ(Raw(489), 7.0);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GarroxUnitsModeTest,
    ::testing::Values(
        // Volume flow: index 0 ("m³/h"); the pulse block gets m³/pulse (07), weight 1.0,
        // width choice 10 (FE) and the dropout read back.
        GarroxModeCase{"Volume", 0x02, 0,
                       Lines{"B1 18 00 00", "B0 22", "B1 22 01 40 80 00 3F 80 00", "B0 24",
                             "B1 24 07 41 80 00 FE 07", "B0 25"},
                       0},
        // Mass flow (the meter holds Kg/min, index 17): index 15 ("Kg/h"); mton/pulse (27).
        GarroxModeCase{"Mass", 0x11, 1,
                       Lines{"B1 18 0F 00", "B0 22", "B1 22 01 40 80 00 3F 80 00", "B0 24",
                             "B1 24 27 41 80 00 FE 07", "B0 25"},
                       15}),
    [](const ::testing::TestParamInfo<GarroxModeCase>& info) { return std::string(info.param.name); });

TEST_F(UnitsWriteTest, GarroxUnitsModeTakesNotValidAtTheSpanWriteAsSuccess) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(5));
  meter->RefuseWith(0xB1, 0x22, DeviceImage::kStatusNotValid);
  EXPECT_EQ(WriteChoice(kUnitsMode, 0), 0);
  const Lines sent = Received();
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[2].substr(0, 5), "B1 22");
  EXPECT_EQ(sent[3], "B0 24");
  EXPECT_EQ(sent[5], "B0 25");
}

TEST_F(UnitsWriteTest, GarroxUnitsModeRefusedAtThePulseBlockEndsThere) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(5));
  meter->RefuseWith(0xB1, 0x24, 0x60);  // write protected
  EXPECT_EQ(WriteChoice(kUnitsMode, 0), kWriteProtected);
  const Lines sent = Received();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[4], "B1 24 07 41 80 00 FE 05");
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(UnitsWriteTest, GarroxUnitsModeRefusedAtItsFirstRequestSendsNothingMore) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(5));
  meter->RefuseWith(0xB1, 0x18, DeviceImage::kStatusNotValid);
  EXPECT_EQ(WriteChoice(kUnitsMode, 0), kInvalidOperation);
  EXPECT_EQ(Received(), (Lines{"B1 18 00 00"}));
  EXPECT_EQ(Choice(kEngUnits), 2);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(UnitsWriteTest, GarroxVelocityIsCommittedWithoutARequest) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(5));
  EXPECT_EQ(WriteChoice(kUnitsMode, 2), 0);
  EXPECT_EQ(Received(), Lines{});
  EXPECT_EQ(Choice(kUnitsMode), 2);
  EXPECT_EQ(Text(kEngUnits), "m/sec");
  EXPECT_EQ(WriteUnitsText("ft/sec"), 0);
  EXPECT_EQ(Received(), Lines{});
  EXPECT_EQ(Text(kEngUnits), "ft/sec");
}

TEST_F(UnitsWriteTest, GarroxEngineeringUnitsSendTheCombinedIndexAndTheSpans) {
  // A meter in mass flow (Kg/min, combined index 17).
  ASSERT_NO_FATAL_FAILURE(OpenMeter(5, [](DeviceImage& image) { image.SetByte(188, 0x11); }));
  ASSERT_NO_FATAL_FAILURE(ExpectDualRange());
  ASSERT_EQ(Text(kEngUnits), "Kg/min");
  // "lb/min" is index 18 of the combined list; the span block carries 01 in every mode.
  EXPECT_EQ(WriteUnitsText("lb/min"), 0);
  EXPECT_EQ(Received(), (Lines{"B1 18 12 00", "B1 22 01 40 C0 00 40 80 00"}));
  EXPECT_EQ(Choice(kEngUnits), 18);
  // The list offered is that of the meter's mode: a volume unit is refused at once.
  EXPECT_EQ(WriteUnitsText("l/h"), 0x10000 | op_status::kChanged | kValueRefused);
  EXPECT_EQ(Received(), Lines{});
}

// ---- Holvin -----------------------------------------------------------------------------

TEST_F(UnitsWriteTest, HolvinUnitsModeSendsNothingAndStaysVolumeFlow) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(6));
  EXPECT_EQ(WriteChoice(kUnitsMode, 0), 0);
  EXPECT_EQ(WriteChoice(kUnitsMode, 2), kValueRefused);
  EXPECT_EQ(Received(), Lines{});
  EXPECT_EQ(Choice(kUnitsMode), 0);
}

TEST_F(UnitsWriteTest, HolvinEngineeringUnitsSendTheFirstSpanAlone) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(6));
  EXPECT_EQ(WriteUnitsText("gal/h"), 0);
  EXPECT_EQ(Received(), (Lines{"B1 18 01 00", "B1 22 01 40 C0 00 FF FF FF"}));
  EXPECT_EQ(Text(kEngUnits), "gal/h");
}

}  // namespace
