// Tamrel parameter file: the damping steps, the sensor list and the configuration byte, the
// configuration write frame, the range limits by range code, the units by sensor class and
// output (with the value cache by tag), the PV names, PV Input's lower limit and Detail
// Status's output-mode flag.

#include <gtest/gtest.h>

#include "catalogue/range_parameters.h"
#include "tests/models_ptmv/tamrel/tamrel_fixture.h"

namespace {

using TamrelMembersTest = TamrelFixture;

// ---- Damping ---------------------------------------------------------------------------------

TEST_F(TamrelMembersTest, DampingCodesDecodeThroughTheStepTable) {
  MakeOffline();
  struct Case {
    uint8_t code;
    double seconds;
  };
  const Case cases[] = {{0, 0.0},   {3, 0.3},   {6, 0.7},    {9, 1.5},    {12, 3.1},
                        {15, 6.3},  {18, 12.7}, {21, 25.5},  {24, 51.1},  {27, 102.3},
                        {0x83, 0.3}, {0x9B, 102.3}};
  for (const Case& c : cases) {
    double out = -1;
    EXPECT_EQ(P(13)->DecodeCodedNumber(c.code, out), 0);
    EXPECT_DOUBLE_EQ(out, c.seconds) << int(c.code);
  }
  for (uint8_t code : {1, 2, 4, 30, 33, 0x7F}) {
    double out = 0;
    P(13)->DecodeCodedNumber(code, out);
    EXPECT_TRUE(IsNoNumber(out)) << int(code);
  }
}

TEST_F(TamrelMembersTest, DampingValuesEncodeToTheStepOfTheirInterval) {
  MakeOffline();
  struct Case {
    double seconds;
    uint8_t code;
  };
  const Case cases[] = {{0.0, 0},    {0.149, 0},  {0.15, 3},  {0.2, 3},   {0.49, 3},
                        {0.5, 6},    {1.1, 9},    {2.3, 12},  {4.7, 15},  {9.5, 18},
                        {19.1, 21},  {38.3, 24},  {76.69, 24}, {76.7, 27}, {1000.0, 27},
                        {-5.0, 0}};
  for (const Case& c : cases) {
    uint8_t code = 0xEE;
    EXPECT_EQ(P(13)->EncodeCodedNumber(c.seconds, &code), 0);
    EXPECT_EQ(code, c.code) << c.seconds;
  }
  std::vector<double> limits;
  EXPECT_EQ(P(13)->GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{0.0, 102.3}));
}

TEST_F(TamrelMembersTest, DampingWriteSendsTheCodeAloneAndReadsBackTheStep) {
  MakeOffline();
  TamrelPeek::Pending(P(13)) = 0.2;
  ASSERT_EQ(P(13)->BuildWriteRequest1(), 0);
  EXPECT_EQ(TamrelFrame(P(13)), (Bytes{0x00, 0x03, 0x02, 0x31, 0x03}));
  // No Conformity parameter is needed (the model has none).
  EXPECT_EQ(P(17), nullptr);
}

TEST_F(TamrelMembersTest, DampingUploadsFromImageByte15) {
  MakeOnline();
  SetImage(15, {0x86});
  EXPECT_EQ(Decode(13), PARM_VALID);
  EXPECT_DOUBLE_EQ(TamrelPeek::Number(P(13)), 0.7);
  tamrel.reset();
  tamrel = std::make_unique<CDevObjTamrel>(nullptr, 14, link.get(), true);
  SetImage(15, {0x01});
  EXPECT_EQ(Decode(13), PARM_UNKNOWN);
}

// ---- Sensor Type and the configuration byte -----------------------------------------------

TEST_F(TamrelMembersTest, SensorListCodesTextsAndClasses) {
  MakeOffline();
  struct Row {
    int16_t value;
    uint8_t code;
    const char* text;
    int sensorClass;
  };
  const Row rows[] = {
      {0, 0x00, "T/C - J", 0},          {1, 0x01, "T/C - K", 0},
      {2, 0x02, "T/C - T", 0},          {3, 0x03, "T/C - S", 0},
      {4, 0x04, "T/C - R", 0},          {5, 0x05, "T/C - E", 0},
      {6, 0x06, "T/C - B", 0},          {7, 0x07, "T/C - N", 0},
      {8, 0x0B, "RTD - PT100J", 1},     {9, 0x0D, "Millivolts", 2},
      {10, 0x11, "RTD - PT100D", 1},    {11, 0x12, "RTD - PT200", 1},
      {12, 0x13, "RTD - PT500", 1},     {13, 0x14, "RTD - PT1000", 1},
      {14, 0x16, "RTD - Ni500", 1},     {15, 0x17, "RTD - Cu10", 1},
      {16, 0x18, "RTD - Cu25", 1},      {17, 0x19, "T/C - RH Ostrani", 0},
      {18, 0x1A, "T/C - C (W5W26)", 0}, {19, 0x1B, "T/C - D (W3W25)", 0},
      {20, 0x1C, "Ohms", 3},            {21, 0x1E, "T/C - NiNiMo", 0},
  };
  CParameter* sensor = P(21);
  for (const Row& row : rows) {
    uint8_t code = 0xEE;
    sensor->EncodeChoice(row.value, &code);
    EXPECT_EQ(code, row.code) << row.value;
    int16_t decoded = -1;
    sensor->DecodeChoice(static_cast<uint8_t>(row.code | 0xE0), decoded);
    EXPECT_EQ(decoded, row.value) << row.value;
    EXPECT_EQ(sensor->ClassifyValue(row.value), row.sensorClass) << row.value;
    SetChoice(21, row.value);
    std::string text;
    EXPECT_EQ(sensor->FormatValueText(text), 0);
    EXPECT_EQ(text, row.text);
    std::string typed = row.text;
    EXPECT_TRUE(sensor->IsValidText(typed)) << row.text;
  }
  for (uint8_t code : {0x08, 0x09, 0x0A, 0x0C, 0x0E, 0x0F, 0x10, 0x15, 0x1D, 0x1F}) {
    int16_t decoded = -1;
    sensor->DecodeChoice(code, decoded);
    EXPECT_EQ(decoded, 21) << int(code);
  }
  uint8_t code = 0xEE;
  sensor->EncodeChoice(22, &code);
  EXPECT_EQ(code, 0x00);
  EXPECT_FALSE(sensor->IsValidChoice(22));
  EXPECT_FALSE(sensor->IsValidChoice(-1));
  EXPECT_TRUE(sensor->IsValidChoice(21));
  std::vector<int16_t> values;
  EXPECT_EQ(sensor->GetChoiceValues(values), 22);
  std::string bad = "T/C - X";
  EXPECT_FALSE(sensor->IsValidText(bad));
}

struct ConfigurationCase {
  uint8_t byte59;
  int16_t sensor;
  uint16_t sensorStatus;
  int16_t output;
  int16_t faultDetect;
  int16_t coldJunction;
};

class TamrelConfigurationByteTest : public TamrelFixture,
                                    public ::testing::WithParamInterface<ConfigurationCase> {};

TEST_P(TamrelConfigurationByteTest, DecodesTheFourSharers) {
  const ConfigurationCase& c = GetParam();
  MakeOnline();
  SetImage(59, {c.byte59});
  EXPECT_EQ(Decode(21), c.sensorStatus);
  EXPECT_EQ(TamrelPeek::Choice(P(21)), c.sensor);
  for (uint16_t id : {95, 96, 97}) EXPECT_EQ(Decode(id), PARM_VALID) << id;
  EXPECT_EQ(TamrelPeek::Choice(P(97)), c.output);
  EXPECT_EQ(TamrelPeek::Choice(P(96)), c.faultDetect);
  EXPECT_EQ(TamrelPeek::Choice(P(95)), c.coldJunction);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes59, TamrelConfigurationByteTest,
    ::testing::Values(
        // 0x1E is "T/C - NiNiMo", the unknown marker: unknown although it has a text.
        ConfigurationCase{0xBE, 21, PARM_UNKNOWN, 1, 0, 1},
        // No sensor has code 0x08.
        ConfigurationCase{0x08, 21, PARM_UNKNOWN, 0, 0, 0},
        ConfigurationCase{0x51, 10, PARM_VALID, 0, 1, 0},
        ConfigurationCase{0xED, 9, PARM_VALID, 1, 1, 1},
        ConfigurationCase{0x00, 0, PARM_VALID, 0, 0, 0}));

TEST_F(TamrelMembersTest, SensorTypeWithoutItsImageByteIsUnknown) {
  MakeOnline();
  SetImage(15, {0x00});  // loaded, byte 59 absent
  EXPECT_EQ(Decode(21), PARM_UNKNOWN);
  EXPECT_EQ(TamrelPeek::Choice(P(21)), 21);
  // Before the image is loaded nothing happens.
  tamrel.reset();
  link->Database().loaded = false;
  tamrel = std::make_unique<CDevObjTamrel>(nullptr, 14, link.get(), true);
  EXPECT_EQ(Decode(21), PARM_UNREAD);
}

TEST_F(TamrelMembersTest, ConfigurationWriteCarriesTheSharersBytes) {
  MakeOffline();
  SetChoice(98, 1);  // 50 Hz
  SetChoice(97, 0);  // Linear
  SetChoice(96, 1);  // fault detect enabled
  SetChoice(95, 0);  // internal cold junction
  TamrelPeek::PendingChoice(P(21)) = 10;  // "RTD - PT100D"
  ASSERT_EQ(P(21)->BuildWriteRequest1(), 0);
  EXPECT_EQ(TamrelFrame(P(21)), (Bytes{0x00, 0x08, 0x02, 0xB1, 0x05, 0x01, 0x51, 0xFF, 0xFF, 0xFF}));

  // A sharer without a value stops the write before anything is sent.
  TamrelPeek::Status(P(96)) = PARM_UNKNOWN;
  EXPECT_EQ(P(21)->BuildWriteRequest1(), 111);
}

TEST_F(TamrelMembersTest, ConfigurationWriteWithoutASharerAnswers231) {
  CatalogueDevObj owner;
  auto* sensor = owner.Add(new CTamrelParmSensorType(&owner, nullptr, 14, 0));
  owner.Add(new CTamrelParmLineFilter(&owner, nullptr, 14, 0));
  owner.Add(new CTamrelParmOutput(&owner, nullptr, 14, 0));
  owner.Add(new CTamrelParmTcFaultDetect(&owner, nullptr, 14, 0));
  EXPECT_EQ(sensor->BuildWriteRequest1(), 231);
  owner.Add(new CTamrelParmColdJunctionCompensationSelection(&owner, nullptr, 14, 1));
  EXPECT_EQ(sensor->BuildWriteRequest1(), 0);
}

// ---- Range limits ------------------------------------------------------------------------------

TEST_F(TamrelMembersTest, RangeLimitsComeFromTheImageOnlyForACarryingRangeCode) {
  uint8_t limit[3] = {};
  EncodeThreeByteNumber(1372.0, limit);
  uint8_t lower[3] = {};
  EncodeThreeByteNumber(-200.0, lower);
  struct Case {
    bool code;
    uint8_t byte21;
    bool bytes;
    uint16_t status;
  };
  const Case cases[] = {{true, 0x2F, true, PARM_VALID},  {true, 0xEF, true, PARM_VALID},
                        {true, 0x2E, true, PARM_UNKNOWN}, {true, 0x2F, false, PARM_UNKNOWN},
                        {false, 0x00, true, PARM_UNKNOWN}};
  for (const Case& c : cases) {
    tamrel.reset();
    link.reset();
    MakeOnline();
    link->Database().loaded = true;
    if (c.code) SetImage(21, {c.byte21});
    if (c.bytes) {
      SetImage(50, Bytes(limit, limit + 3));
      SetImage(56, Bytes(lower, lower + 3));
    }
    EXPECT_EQ(Decode(26), c.status) << int(c.byte21);
    EXPECT_EQ(Decode(30), c.status) << int(c.byte21);
    if (c.status == PARM_VALID) {
      EXPECT_NEAR(TamrelPeek::Number(P(26)), 1372.0, 0.1);
    } else {
      EXPECT_TRUE(IsNoNumber(TamrelPeek::Number(P(26))));
      EXPECT_TRUE(IsNoNumber(TamrelPeek::Number(P(30))));
    }
  }
}

// ---- Engineering Units PV1 ------------------------------------------------------------------

TEST_F(TamrelMembersTest, UnitsOfferedBySensorClassAndOutput) {
  MakeOffline();
  struct Case {
    int16_t sensor;
    int16_t output;
    std::vector<int16_t> units;
  };
  const Case cases[] = {
      {0, 0, {13, 14, 15, 16}},  // linear thermocouple
      {0, 1, {17, 18}},          // unlinearized thermocouple
      {10, 0, {13, 14, 15, 16}}, // linear RTD
      {10, 1, {19}},             // unlinearized RTD
      {9, 0, {17, 18}},          // millivolts, whatever the output
      {9, 1, {17, 18}},
      {20, 0, {19}},             // ohms
      {20, 1, {19}},
  };
  for (const Case& c : cases) {
    SetChoice(21, c.sensor);
    SetChoice(97, c.output);
    std::vector<int16_t> units;
    EXPECT_EQ(P(51)->GetChoiceValues(units), static_cast<int>(c.units.size()));
    EXPECT_EQ(units, c.units) << c.sensor << "/" << c.output;
    for (int16_t u = 0; u < 114; ++u) {
      const bool offered = std::find(c.units.begin(), c.units.end(), u) != c.units.end();
      EXPECT_EQ(P(51)->IsValidChoice(u), offered) << u;
    }
  }
  // Unknown sensor: all seven, any of them valid.
  TamrelPeek::Status(P(21)) = PARM_UNKNOWN;
  std::vector<int16_t> units;
  EXPECT_EQ(P(51)->GetChoiceValues(units), 7);
  EXPECT_TRUE(P(51)->IsValidChoice(19));
  EXPECT_FALSE(P(51)->IsValidChoice(0));
}

TEST_F(TamrelMembersTest, RecalcMovesAStoredUnitIntoTheSensorsClass) {
  MakeOffline();
  SetChoice(21, 9);  // Millivolts
  SetChoice(97, 0);
  SetChoice(51, 14);  // °F
  EXPECT_EQ(P(51)->Recalc(), 0);
  EXPECT_EQ(TamrelPeek::Choice(P(51)), 17);
  std::string text;
  P(51)->FormatValueText(text);
  EXPECT_EQ(text, "mV");
  SetChoice(21, 20);
  P(51)->Recalc();
  EXPECT_EQ(TamrelPeek::Choice(P(51)), 19);
  SetChoice(21, 0);
  P(51)->Recalc();
  EXPECT_EQ(TamrelPeek::Choice(P(51)), 13);
  // A fitting unit stays.
  SetChoice(51, 16);
  P(51)->Recalc();
  EXPECT_EQ(TamrelPeek::Choice(P(51)), 16);
  // Unreadable Output: nothing changes.
  SetChoice(21, 9);
  TamrelPeek::Status(P(97)) = PARM_UNKNOWN;
  P(51)->Recalc();
  EXPECT_EQ(TamrelPeek::Choice(P(51)), 16);
}

TEST_F(TamrelMembersTest, ConversionTablesOfBothUnitsParameters) {
  MakeOffline();
  struct Case {
    int16_t unit;
    double display;  // of 100 °C (or 100 mV, 100 ohms)
  };
  for (const Case& c : {Case{13, 100.0}, {14, 212.0}, {15, 373.15}, {16, 671.67}, {17, 100.0},
                        {18, 0.1}, {19, 100.0}}) {
    SetChoice(51, c.unit);
    EXPECT_NEAR(P(51)->FromBaseUnits(100.0), c.display, 1e-9) << c.unit;
    EXPECT_NEAR(P(51)->ToBaseUnits(c.display), 100.0, 1e-9) << c.unit;
  }
  SetChoice(114, 14);
  EXPECT_NEAR(P(114)->FromBaseUnits(100.0), 212.0, 1e-9);
  std::vector<int16_t> sv;
  P(114)->GetChoiceValues(sv);
  EXPECT_EQ(sv, (std::vector<int16_t>{13, 14}));
}

TEST_F(TamrelMembersTest, UnitsComeBackFromTheCacheOnlyForTheSameTag) {
  MakeOnline();
  link->SetCachedText("TT-7", PARM_VALID, 0);
  link->SetCachedChoice(16, PARM_VALID, 51);
  // While the tag is unread the units wait.
  EXPECT_EQ(Decode(51), PARM_UNREAD);
  SetText(0, "TT-7");
  EXPECT_EQ(Decode(51), PARM_VALID);
  EXPECT_EQ(TamrelPeek::Choice(P(51)), 16);

  tamrel.reset();
  tamrel = std::make_unique<CDevObjTamrel>(nullptr, 14, link.get(), true);
  link->SetCachedText("TT-7", PARM_VALID, 0);
  link->SetCachedChoice(16, PARM_VALID, 51);
  SetText(0, "TT-8");
  EXPECT_EQ(Decode(51), PARM_VALID);
  EXPECT_EQ(TamrelPeek::Choice(P(51)), 13);
  std::string text;
  P(51)->FormatValueText(text);
  EXPECT_EQ(text, "°C");
}

// ---- Names and limits of the live values ------------------------------------------------------

TEST_F(TamrelMembersTest, PvOutputAndSvNamesFollowTheConfiguration) {
  MakeOffline();
  EXPECT_EQ(P(35)->GetName(), "");
  EXPECT_EQ(P(43)->GetName(), "");
  struct Case {
    int16_t sensor;
    int16_t output;
    const char* name;
  };
  for (const Case& c : {Case{0, 0, "Process Temp"}, {0, 1, "Raw Sensor Output"},
                        {9, 0, "Raw Sensor Output"}, {20, 0, "Process Temp"},
                        {10, 1, "Raw Sensor Output"}}) {
    SetChoice(21, c.sensor);
    SetChoice(97, c.output);
    EXPECT_EQ(P(35)->GetName(), c.name) << c.sensor << "/" << c.output;
  }
  SetChoice(95, 1);
  EXPECT_EQ(P(43)->GetName(), "External CJT");
  SetChoice(95, 0);
  EXPECT_EQ(P(43)->GetName(), "CJT");
}

TEST_F(TamrelMembersTest, PvInputLowerLimitIsTheLowerRangeLimit) {
  MakeOffline();
  auto* input = dynamic_cast<CParmPvInput*>(P(39));
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(IsNoNumber(input->GetLowerLimit()));
  SetNumber(26, 1000.0);
  SetNumber(30, -0.2);  // a fraction of the upper range limit
  double shown = 0;
  ASSERT_EQ(P(30)->GetNumberEx(shown, 1), 0);
  EXPECT_DOUBLE_EQ(input->GetLowerLimit(), shown);
}

TEST_F(TamrelMembersTest, DetailStatusFlag14HoldsTheOutputMode) {
  MakeOnline();
  auto* detail = dynamic_cast<CParmDetailStatus*>(P(45));
  ASSERT_NE(detail, nullptr);
  ParmFlags flags{};
  flags[14] = 1;
  detail->OnFlagsDecoded(flags);
  EXPECT_TRUE(link->IsOutputMode(1));
  flags[14] = 0;
  flags[11] = 1;  // another model's output-mode flag means nothing here
  detail->OnFlagsDecoded(flags);
  EXPECT_FALSE(link->IsOutputMode(1));
  // Its flag texts are the Tamrel's.
  std::vector<std::string> names;
  ParmFlags named{};
  named[8] = 1;
  named[10] = 1;
  named[14] = 1;
  detail->FlagsToNames(names, named);
  // The device's own texts, word for word.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Tamrel body ambient temperature is out of specification (-40 to +85 C)",
                       "Input measurement is out of specification for this configuration",
                       "Output Mode"}));
}

// ---- Access the catalogue gives -------------------------------------------------------------

// Transmitter Type and Span are shown, never written: the range is written through LRV and
// URV, and the type is the device's.
TEST_F(TamrelMembersTest, TransmitterTypeAndSpanAreReadOnly) {
  for (bool online : {false, true}) {
    SCOPED_TRACE(online);
    online ? MakeOnline() : MakeOffline();
    EXPECT_EQ(P(20)->GetAccess() & PARM_WRITABLE, 0);
    EXPECT_EQ(P(5)->GetAccess() & PARM_WRITABLE, 0);
    EXPECT_NE(P(9)->GetAccess() & PARM_WRITABLE, 0);
  }
}

// ---- Critical Status Latching ------------------------------------------------------------

// Neither Tamrel variant: there is no frame for the latching byte, and nothing is sent.
TEST_F(TamrelMembersTest, CriticalStatusLatchingOfAnUnknownTamrelTypeIsRefused) {
  MakeOffline();
  struct Case {
    int16_t type;
    DeviceResult result;
    Bytes frame;
  };
  const Case cases[] = {{1, 0, {0x00, 0x05, 0x02, 0xA1, 0xA0, 0x00, 0x66}},
                        {0, 0, {0x00, 0x02, 0x02, 0x66}},
                        {2, 231, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(P(633)->SetChoiceEx(c.type, 3), 0);
    TamrelPeek::PendingChoice(P(628)) = 1;
    EXPECT_EQ(P(628)->BuildWriteRequest1(), c.result);
    if (c.result == 0) {
      EXPECT_EQ(TamrelFrame(P(628)), c.frame);
    }
  }
}

// ---- Passwords ------------------------------------------------------------------------------

TEST_F(TamrelMembersTest, PasswordComesBackFromTheCacheOnlyForTheSameTag) {
  MakeOnline();
  SetImage(15, {0x00});
  link->SetCachedText("TT-7", PARM_VALID, 0);
  link->SetCachedText("AB12", PARM_VALID, 631);
  // While the tag is unread the password waits.
  P(631)->DecodeFromUpload();
  EXPECT_EQ(TamrelPeek::Text(P(631)), "");
  SetText(0, "TT-7");
  P(631)->DecodeFromUpload();
  EXPECT_EQ(TamrelPeek::Text(P(631)), "AB12");
  EXPECT_EQ(P(631)->GetStatusRaw(), PARM_VALID);

  tamrel.reset();
  tamrel = std::make_unique<CDevObjTamrel>(nullptr, 14, link.get(), true);
  link->SetCachedText("TT-7", PARM_VALID, 0);
  SetText(0, "TT-9");
  P(631)->DecodeFromUpload();
  EXPECT_EQ(TamrelPeek::Text(P(631)), "");
}

TEST_F(TamrelMembersTest, PasswordsLeaveTheirTextsInTheCache) {
  MakeOnline();
  SetText(631, "PW01");
  SetText(632, "PW02");
  tamrel.reset();
  std::string text;
  short status = 0;
  ASSERT_EQ(link->GetCachedText(&text, &status, 631), 0);
  EXPECT_EQ(text, "PW01");
  ASSERT_EQ(link->GetCachedText(&text, &status, 632), 0);
  EXPECT_EQ(text, "PW02");
  // A new password nobody typed ("?????") is not left there.
  link->SetCachedText("?????", PARM_UNAVAILABLE, 632);
  tamrel = std::make_unique<CDevObjTamrel>(nullptr, 14, link.get(), true);
  tamrel.reset();
  ASSERT_EQ(link->GetCachedText(&text, &status, 632), 0);
  EXPECT_EQ(status, PARM_UNAVAILABLE);
}

}  // namespace
