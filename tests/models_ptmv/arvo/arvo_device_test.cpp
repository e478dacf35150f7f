// The Arvo and Zorvik device objects: the parameter set and its order, the starting
// statuses and access online and offline, the process-variable answers, the unit tables,
// the PV Input limits, the meter parameters' image decoding and the model behaviours.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/device_classes.h"
#include "core/exceptions.h"
#include "catalogue/range_parameters.h"
#include "models/pressure_temperature_mv/arvo_device.h"
#include "models/pressure_temperature_mv/arvo_download.h"
#include "models/pressure_temperature_mv/arvo_parameters.h"
#include "tests/catalogue/catalogue_fixture.h"

namespace {

class ArvoDeviceTest : public FakeLinkFixture {
 protected:
  void SetUp() override { host.strings = CatalogueStrings(); }

  static std::vector<uint16_t> ListIds(const CDevObj& dev) {
    std::vector<uint16_t> ids;
    for (CParameter* p : dev.Parameters()) ids.push_back(p->GetId());
    return ids;
  }
  static std::string Text(CDevObj& dev, uint16_t id) {
    std::string text;
    EXPECT_EQ(dev.GetParameter(id)->GetValueText(text, 0), 0) << id;
    return text;
  }
  // Steps every parameter a few times (image decoding, recalculation).
  static void Settle(CDevObj& dev) {
    for (int i = 0; i < 8; ++i) dev.StepParameters();
  }
};

// The table of construction order: the list runs the other way.
const std::vector<uint16_t> kConstructionOrder = {
    139, 138, 140, 137, 136, 13, 17, 18, 19, 23, 50, 34, 35, 39, 43, 45, 46, 24, 56, 57, 61, 65, 69, 73,
    77,  81,  85,  86,  87,  88, 48, 49, 47, 89, 93, 55, 0,  21, 20, 25, 101, 9, 5, 1, 30, 26, 51, 114};

TEST_F(ArvoDeviceTest, BuildsItsFortyEightParametersInReverseConstructionOrder) {
  CDevObjArvo arvo;
  std::vector<uint16_t> expected(kConstructionOrder.rbegin(), kConstructionOrder.rend());
  EXPECT_EQ(ListIds(arvo), expected);
  EXPECT_EQ(arvo.Parameters().size(), 48u);
  EXPECT_EQ(arvo.Parameters().front()->GetId(), 114);
  EXPECT_EQ(arvo.Parameters().back()->GetId(), 139);
  // Engineering Units PV1 comes before every other units-derived parameter.
  const auto order = kConstructionOrder;
  EXPECT_EQ(std::find(order.begin(), order.end(), 51) + 1, std::find(order.begin(), order.end(), 114));
  for (uint16_t id : kConstructionOrder) EXPECT_NE(arvo.GetParameter(id), nullptr) << id;
}

TEST_F(ArvoDeviceTest, ZorvikDiffersOnlyInTransmitterTypeAndHardwareConfiguration) {
  CDevObjArvo arvo;
  CDevObjZorvik zorvik;
  EXPECT_EQ(ListIds(arvo), ListIds(zorvik));
  EXPECT_EQ(Text(arvo, 20), "Arvo");
  EXPECT_EQ(Text(zorvik, 20), "Brevalt Pressure Transmitter");
  EXPECT_EQ(Text(arvo, 136), "No Meter electronics installed");
  EXPECT_EQ(Text(zorvik, 136), "Display not detected");
  EXPECT_NE(dynamic_cast<CZorvikParmHardwareConfiguration*>(zorvik.GetParameter(136)), nullptr);
  EXPECT_NE(dynamic_cast<CArvoParmHardwareConfiguration*>(arvo.GetParameter(136)), nullptr);
}

TEST_F(ArvoDeviceTest, OfflineObjectStartsFromItsInitialValues) {
  CDevObjArvo arvo;
  struct Row {
    uint16_t id;
    uint16_t status;
  };
  const Row rows[] = {{20, PARM_VALID},       {21, PARM_UNKNOWN},     {17, PARM_UNKNOWN},
                      {51, PARM_VALID},       {114, PARM_VALID},      {138, PARM_VALID},
                      {139, PARM_VALID},      {26, PARM_UNKNOWN},     {30, PARM_UNKNOWN},
                      {0, PARM_UNKNOWN},      {56, PARM_VALID},       {35, PARM_UNAVAILABLE},
                      {39, PARM_UNAVAILABLE}, {45, PARM_UNAVAILABLE}, {57, PARM_UNAVAILABLE},
                      {47, PARM_UNAVAILABLE}, {93, PARM_UNAVAILABLE}, {136, PARM_VALID},
                      {137, PARM_VALID}};
  for (const Row& row : rows) EXPECT_EQ(arvo.GetParameter(row.id)->GetStatusRaw(), row.status) << row.id;
  EXPECT_EQ(Text(arvo, 51), "inH2O @ 39F");
  EXPECT_EQ(Text(arvo, 114), "°C");
  EXPECT_EQ(Text(arvo, 137), "% of Span");
  EXPECT_EQ(Text(arvo, 138), "0.0");
  // Offline, the limits and the sensor can be edited; the firmware version cannot.
  EXPECT_TRUE(arvo.IsWritable(26));
  EXPECT_TRUE(arvo.IsWritable(30));
  EXPECT_TRUE(arvo.IsWritable(21));
  EXPECT_FALSE(arvo.IsWritable(18));
  EXPECT_FALSE(arvo.IsReadable(39));
  // Commands refuse at once; the pressure models have no Upload.
  EXPECT_EQ(arvo.GetParameter(93)->SetValueText("", 0), 101);
  EXPECT_EQ(arvo.WriteParameterCommand(94, 0, 0, 3), CDevObj::kNoSuchParameter);
}

TEST_F(ArvoDeviceTest, OnlineObjectWaitsForTheDeviceAndReadsLimitsOnly) {
  MakeDirectLink();
  CDevObjArvo arvo(nullptr, link.get(), false);
  EXPECT_EQ(arvo.GetParameter(26)->GetStatusRaw(), PARM_UNREAD);
  EXPECT_FALSE(arvo.IsWritable(26));
  EXPECT_FALSE(arvo.IsWritable(30));
  EXPECT_TRUE(arvo.IsReadable(26));
  // PV Input is unknown (not unread) until a value arrives; the other live values unread.
  EXPECT_EQ(arvo.GetParameter(39)->GetStatusRaw(), PARM_UNKNOWN);
  EXPECT_EQ(arvo.GetParameter(35)->GetStatusRaw(), PARM_UNREAD);
  EXPECT_EQ(arvo.GetParameter(93)->GetStatusRaw(), PARM_VALID);
  EXPECT_EQ(arvo.GetParameter(57)->GetStatusRaw(), PARM_UNAVAILABLE);
}

TEST_F(ArvoDeviceTest, PvDescriptionFollowsTheSensorType) {
  CDevObjArvo arvo;
  EXPECT_EQ(arvo.GetPvCount(), 1);
  uint32_t flags[4] = {9, 9, 9, 9};
  arvo.GetPvFlags(flags);
  EXPECT_EQ(std::vector<uint32_t>(flags, flags + 4), (std::vector<uint32_t>{1, 0, 0, 0}));
  // Unknown sensor: the monitors are told by an exception naming parameter 21.
  uint16_t kinds[4] = {};
  try {
    arvo.GetPvKinds(kinds);
    FAIL() << "no exception";
  } catch (const CParmException& e) {
    EXPECT_EQ(std::string(e.what()), "CDevObjArvo: Exception using parameter 21 - 'Sensor Type'");
  }
  const std::pair<int16_t, uint16_t> cases[] = {{0, 1}, {1, 3}, {2, 2}};
  for (auto [choice, kind] : cases) {
    ASSERT_EQ(arvo.GetParameter(21)->SetChoiceEx(choice, 1), 0);
    arvo.GetPvKinds(kinds);
    EXPECT_EQ(kinds[0], kind) << choice;
  }
}

TEST_F(ArvoDeviceTest, UnitTablesConvertFromTheBaseUnits) {
  CDevObjArvo arvo;
  CParameter* units = arvo.GetParameter(51);
  ASSERT_EQ(units->SetChoiceEx(4, 1), 0);  // kPa
  EXPECT_NEAR(units->FromBaseUnits(100.0), 24.9082, 1e-9);
  EXPECT_NEAR(units->ToBaseUnits(24.9082), 100.0, 1e-9);
  EXPECT_EQ(units->SetChoiceEx(13, 1), 103);  // not a pressure unit
  CParameter* sv = arvo.GetParameter(114);
  ASSERT_EQ(sv->SetChoiceEx(14, 1), 0);
  EXPECT_DOUBLE_EQ(sv->FromBaseUnits(100.0), 212.0);
  std::vector<std::string> texts;
  EXPECT_EQ(arvo.GetParameterChoiceTexts(51, texts), 0);
  EXPECT_EQ(texts.size(), 15u);
}

TEST_F(ArvoDeviceTest, PvInputLowerLimitBySensor) {
  CDevObjArvo arvo;
  auto* input = dynamic_cast<CArvoParmPvInput*>(arvo.GetParameter(39));
  ASSERT_NE(input, nullptr);
  ASSERT_EQ(arvo.GetParameter(26)->SetValueText("400", 1), 0);
  EXPECT_EQ(input->GetLowerLimit(), 1e38);  // sensor unknown
  arvo.GetParameter(21)->SetChoiceEx(0, 1);
  EXPECT_NEAR(input->GetLowerLimit(), -400.0, 1e-9);
  arvo.GetParameter(21)->SetChoiceEx(1, 1);
  arvo.GetParameter(51)->SetChoiceEx(3, 1);  // psi
  EXPECT_NEAR(input->GetLowerLimit(), -14.696, 1e-3);
  arvo.GetParameter(21)->SetChoiceEx(2, 1);
  EXPECT_EQ(input->GetLowerLimit(), 0.0);
}

TEST_F(ArvoDeviceTest, ConformityChangeFallsBackToPercentOfSpan) {
  CDevObjArvo arvo;
  CParameter* conformity = arvo.GetParameter(17);
  CParameter* meter = arvo.GetParameter(137);
  ASSERT_EQ(conformity->SetChoiceEx(0, 1), 0);
  ASSERT_EQ(meter->SetChoiceEx(3, 1), 0);  // psi, a linear unit
  EXPECT_EQ(Text(arvo, 137), "psi");
  ASSERT_EQ(conformity->SetChoiceEx(1, 1), 0);
  EXPECT_EQ(Text(arvo, 137), "% of Span");
  // Square root: only the four flow-capable units are offered.
  std::vector<int16_t> values;
  meter->GetChoiceValues(values);
  EXPECT_EQ(values, (std::vector<int16_t>{21, 29, 25, 55}));
  EXPECT_EQ(meter->SetChoiceEx(3, 1), 103);
  EXPECT_EQ(meter->SetChoiceEx(29, 1), 0);
  // Unreadable conformity: no meter unit can be set.
  conformity->ResetValue();
  EXPECT_EQ(meter->SetChoiceEx(21, 1), 103);
}

TEST_F(ArvoDeviceTest, ConformityLeavesUnreadMeterUnitsAlone) {
  MakeDirectLink();
  CDevObjArvo arvo(nullptr, link.get(), false);
  CParameter* conformity = arvo.GetParameter(17);
  conformity->SetChoiceEx(1, 3);
  EXPECT_EQ(arvo.GetParameter(137)->GetStatusRaw(), PARM_UNREAD);
}

TEST_F(ArvoDeviceTest, ZorvikDisplayAcceptsOnlyTwoChoices) {
  CDevObjZorvik zorvik;
  CParameter* display = zorvik.GetParameter(136);
  EXPECT_EQ(display->SetChoiceEx(0, 1), 0);
  EXPECT_EQ(Text(zorvik, 136), "Display installed");
  EXPECT_EQ(display->SetChoiceEx(1, 1), 0);
  EXPECT_EQ(display->SetChoiceEx(2, 1), 103);
  std::vector<double> limits;
  display->GetLimits(limits);
  EXPECT_EQ(limits, (std::vector<double>{0.0, 1.0}));
}

struct MeterImageCase {
  uint8_t hardware;
  uint8_t units;
  int16_t hardwareChoice;
  uint16_t hardwareStatus;
  int16_t unit;
  uint16_t unitStatus;
};

class MeterImageTest : public ArvoDeviceTest, public ::testing::WithParamInterface<MeterImageCase> {};

TEST_P(MeterImageTest, DecodesHardwareAndMeterUnitsFromTheImage) {
  const MeterImageCase& c = GetParam();
  MakeDirectLink();
  CDevObjArvo arvo(nullptr, link.get(), false);
  SetImage(256, {c.hardware, c.units});
  Settle(arvo);
  CParameter* hardware = arvo.GetParameter(136);
  CParameter* units = arvo.GetParameter(137);
  EXPECT_EQ(hardware->GetStatusRaw(), c.hardwareStatus);
  if (c.hardwareStatus == PARM_VALID) {
    int16_t choice = -1;
    EXPECT_EQ(hardware->GetChoiceEx(choice, 1), 0);
    EXPECT_EQ(choice, c.hardwareChoice);
  }
  // Meter units stand only while meter electronics are installed.
  if (c.hardwareChoice == 0) {
    EXPECT_EQ(units->GetStatusRaw(), c.unitStatus);
    int16_t unit = -1;
    if (c.unitStatus == PARM_VALID) {
      EXPECT_EQ(units->GetChoiceEx(unit, 1), 0);
      EXPECT_EQ(unit, c.unit);
      uint8_t code = 0xEE;
      units->EncodeChoice(unit, &code);
      EXPECT_EQ(code, c.units);
    }
  } else if (c.hardwareStatus == PARM_VALID) {
    EXPECT_EQ(units->GetStatusRaw(), PARM_UNAVAILABLE);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, MeterImageTest,
    ::testing::Values(MeterImageCase{0x00, 10, 0, PARM_VALID, 11, PARM_VALID},      // mmH2O @ 4C
                      MeterImageCase{0x00, 0, 0, PARM_VALID, 21, PARM_VALID},       // % of Span
                      MeterImageCase{0x00, 13, 0, PARM_VALID, 29, PARM_VALID},      // gal/min
                      MeterImageCase{0x00, 16, 0, PARM_VALID, 114, PARM_UNKNOWN},   // no unit
                      MeterImageCase{0x0A, 3, 1, PARM_VALID, 3, PARM_VALID},        // no meter
                      MeterImageCase{0x0F, 3, 1, PARM_VALID, 3, PARM_VALID},        // like 0A
                      MeterImageCase{0x08, 3, 2, PARM_VALID, 3, PARM_VALID},        // not supported
                      MeterImageCase{0x02, 3, 3, PARM_UNKNOWN, 3, PARM_VALID}));    // undecodable

TEST_F(ArvoDeviceTest, FlowRangeFromTheImageAvailableForFlowUnits) {
  MakeDirectLink();
  CDevObjArvo arvo(nullptr, link.get(), false);
  SetImage(15, {0x80});       // square root
  Bytes image = {0x00, 13};  // meter installed, gal/min
  uint8_t number[3] = {};
  EncodeThreeByteNumber(-5.0, number);
  image.insert(image.end(), number, number + 3);
  EncodeThreeByteNumber(500.0, number);
  image.insert(image.end(), number, number + 3);
  SetImage(256, image);
  Settle(arvo);
  EXPECT_EQ(Text(arvo, 138), "-5.0");
  EXPECT_EQ(Text(arvo, 139), "500.0");
  std::string units;
  EXPECT_EQ(arvo.GetParameterUnitsText(138, units), 0);
  EXPECT_EQ(units, "gal/min");
  // "% of Span" makes the flow range unavailable.
  arvo.GetParameter(137)->SetChoiceEx(21, 1);
  EXPECT_EQ(arvo.GetParameter(138)->GetStatusRaw(), PARM_UNAVAILABLE);
  EXPECT_EQ(arvo.GetParameter(140)->GetStatusRaw() & PARM_UNAVAILABLE, 0);  // unread, left alone
}

TEST_F(ArvoDeviceTest, DeviceClassesAreRegisteredForLoading) {
  EXPECT_TRUE(RegisterPressureDeviceClasses());
  std::unique_ptr<CDevObj> arvo = CreateDeviceObject("CDevObjArvo");
  ASSERT_NE(arvo, nullptr);
  EXPECT_EQ(arvo->Parameters().size(), 48u);
  std::unique_ptr<CDevObj> zorvik = CreateDeviceObject("CDevObjZorvik");
  ASSERT_NE(zorvik, nullptr);
  EXPECT_EQ(Text(*zorvik, 20), "Brevalt Pressure Transmitter");
}

TEST_F(ArvoDeviceTest, CopyFromTakesEveryValue) {
  CDevObjArvo source;
  source.GetParameter(0)->SetValueText("PT-101", 1);
  source.GetParameter(51)->SetChoiceEx(4, 1);
  CDevObjArvo target;
  EXPECT_EQ(target.CopyFrom(source), &target);
  EXPECT_EQ(Text(target, 0), "PT-101");
  EXPECT_EQ(Text(target, 51), "kPa");
  EXPECT_EQ(target.IsComparable(source), 0);
}

}  // namespace
