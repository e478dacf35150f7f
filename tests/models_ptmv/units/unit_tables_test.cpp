// The shared unit tables: every units class of the pressure, temperature and multivariable
// models converts with exactly the rows of its table, offers the table's units where the
// list is the table's, and a few rows transcribed by hand check the tables themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/unit_tables.h"
#include "models/pressure_temperature_mv/arvo_parameters.h"
#include "models/pressure_temperature_mv/elvix_flow_wizard.h"
#include "models/pressure_temperature_mv/elvix_units_parameters.h"
#include "models/pressure_temperature_mv/tamrel_members.h"
#include "models/pressure_temperature_mv/velmor_io.h"
#include "models/pressure_temperature_mv/velmor_sensor.h"
#include "tests/catalogue/catalogue_fixture.h"

namespace {

using Make = std::function<CParameter*(CDevObj*, int16_t)>;

template <class P>
Make Maker() {
  return [](CDevObj* owner, int16_t unit) -> CParameter* { return new P(owner, nullptr, 14, unit); };
}

struct Family {
  const char* name;
  Make make;
  std::span<const UnitRow> rows;
  bool listIsTable;  // GetChoiceValues answers the table's units in order
};

class UnitTablesTest : public FakeLinkFixture {
 protected:
  void SetUp() override { host.strings = CatalogueStrings(); }
  CParameter* Build(const Family& family, int16_t unit) {
    dev = std::make_unique<CatalogueDevObj>();
    return dev->Add(family.make(dev.get(), unit));
  }
};

TEST_F(UnitTablesTest, EveryUnitsClassConvertsWithEachRowOfItsTable) {
  const Family families[] = {
      {"Arvo PV1", Maker<CArvoParmEngUnits>(), unit_tables::kPressure, true},
      {"Elvix PV1", Maker<CElvixParmEngUnits>(), unit_tables::kPressure, true},
      {"Elvix PV2", Maker<CElvixParmEngUnitsPv2>(), unit_tables::kPressure, true},
      {"Elvix PV3", Maker<CElvixParmEngUnitsPv3>(), unit_tables::kTemperature, false},
      {"Velmor PV1", Maker<CVelmorParmEngUnits>(), unit_tables::kTemperature, false},
      {"Tamrel PV1", Maker<CTamrelParmEngUnits>(), unit_tables::kTamrelTemperature, true},
      {"Elvix SV", Maker<CElvixParmSvUnits>(), unit_tables::kTemperatureOnly, true},
      {"Elvix SV3", Maker<CElvixParmSv3CjTempUnits>(), unit_tables::kTemperatureOnly, true},
      {"Arvo SV", Maker<CArvoParmSvUnits>(), unit_tables::kCelsiusFahrenheit, true},
      {"Tamrel SV", Maker<CTamrelParmSvUnits>(), unit_tables::kCelsiusFahrenheit, true},
      {"Velmor CJT", Maker<CVelmorParmCjtUnits>(), unit_tables::kCelsiusFahrenheit, true},
      {"Elvix density", Maker<CElvixParmDensityUnits>(), unit_tables::kDensity, true},
      {"Elvix diameter", Maker<CElvixParmDiameterUnits>(), unit_tables::kDiameter, true},
      {"Elvix design pressure", Maker<CElvixParmDesignDefaultPressureUnits>(),
       unit_tables::kDesignPressure, true},
      {"Elvix design temperature", Maker<CElvixParmDesignDefaultTemperatureUnits>(),
       unit_tables::kDesignTemperature, true},
      {"Elvix limits temperature", Maker<CElvixParmViscosityDensityLimitsTemperatureUnits>(),
       unit_tables::kLimitsTemperature, false},
      {"Arvo meter", Maker<CArvoParmMeterEngineeringUnits>(), unit_tables::kMeter, false},
  };
  for (const Family& family : families) {
    SCOPED_TRACE(family.name);
    for (const UnitRow& row : family.rows) {
      SCOPED_TRACE(row.unit);
      CParameter* units = Build(family, row.unit);
      ASSERT_EQ(units->GetStatus(0) & ~PARM_CHANGED, PARM_VALID);
      EXPECT_DOUBLE_EQ(units->FromBaseUnits(10.0), 10.0 * row.factor + row.offset);
      EXPECT_DOUBLE_EQ(units->FromBaseUnits(0.0), row.offset);
      EXPECT_NEAR(units->ToBaseUnits(10.0 * row.factor + row.offset), 10.0, 1e-9);
      // An offered unit's value text is the unit's text (the PV2 "psi" adds its gauge or
      // absolute letter).
      std::vector<int16_t> offered;
      units->GetChoiceValues(offered);
      if (std::find(offered.begin(), offered.end(), row.unit) == offered.end()) continue;
      const std::string unitText = host.LoadString(static_cast<unsigned>(unit_index::kTextBase + row.unit));
      std::string text;
      ASSERT_EQ(units->FormatValueText(text), 0);
      EXPECT_EQ(text.rfind(unitText, 0), 0u) << text;
    }
    if (family.listIsTable) {
      CParameter* units = Build(family, family.rows.front().unit);
      std::vector<int16_t> offered;
      units->GetChoiceValues(offered);
      std::vector<int16_t> expected;
      for (const UnitRow& row : family.rows) expected.push_back(row.unit);
      EXPECT_EQ(offered, expected);
      std::vector<double> limits;
      units->GetLimits(limits);
      EXPECT_EQ(limits, std::vector<double>(expected.begin(), expected.end()));
      // The last unit's text selects it; a commit makes it the choice.
      std::string text;
      ASSERT_EQ(units->FormatValueText(text), 0);
      const UnitRow& last = family.rows.back();
      const std::string lastText = host.LoadString(static_cast<unsigned>(unit_index::kTextBase + last.unit));
      std::string candidate = lastText;
      if (!units->IsValidText(candidate)) continue;  // the PV2 "psi" needs its letter
      ASSERT_EQ(units->ParseValueText(lastText), 0);
      units->Commit();
      int16_t choice = 0;
      ASSERT_EQ(units->GetChoiceEx(choice, 1), 0);
      EXPECT_EQ(choice, last.unit);
      EXPECT_DOUBLE_EQ(units->FromBaseUnits(1.0), last.factor + last.offset);
    }
  }
}

// A unit no row names converts to 0 both ways (factor 0).
TEST_F(UnitTablesTest, AUnitOutsideTheTableConvertsToZero) {
  const Family meter{"Arvo meter", Maker<CArvoParmMeterEngineeringUnits>(), unit_tables::kMeter, false};
  CParameter* units = Build(meter, 1);  // "inH2O @ 68F" is not a meter unit
  EXPECT_EQ(units->FromBaseUnits(10.0), 0.0);
  EXPECT_EQ(units->ToBaseUnits(10.0), 0.0);
  UnitConversionTable table;
  table.Load(unit_tables::kPressure);
  EXPECT_EQ(table.FromBase(unit_index::kCount, 1.0), 0.0);
  EXPECT_EQ(table.FromBase(-1, 1.0), 0.0);
  EXPECT_EQ(table.ToBase(13, 1.0), 0.0);
}

// The flow units hold the device's code; the Units Mode picks the group of the table.
TEST_F(UnitTablesTest, FlowUnitsConvertThroughTheModeGroupOfTheTable) {
  struct Group {
    int16_t mode;
    size_t first;
    size_t count;
  };
  for (const Group& group : {Group{0, 0, 25}, Group{1, 25, 15}}) {
    for (size_t code = 0; code < group.count; ++code) {
      const UnitRow& row = unit_tables::kFlow[group.first + code];
      SCOPED_TRACE(row.unit);
      dev = std::make_unique<CatalogueDevObj>();
      dev->Add(new CElvixParmUnitsMode(dev.get(), nullptr, 14, group.mode));
      CParameter* flow = dev->Add(new CElvixParmEngUnitsPv4(dev.get(), nullptr, 14, static_cast<int16_t>(code)));
      EXPECT_DOUBLE_EQ(flow->FromBaseUnits(2.0), 2.0 * row.factor);
      std::string text;
      ASSERT_EQ(flow->FormatValueText(text), 0);
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(text, host.LoadString(static_cast<unsigned>(unit_index::kTextBase + row.unit)));
    }
  }
}

template <class P>
class OpenUnits : public P {
 public:
  using P::P;
  using P::m_pendingChoice;
  using P::m_request;
};

// The device-held units write one request each: 00 04 02 F1 <selector> <device code>.
TEST_F(UnitTablesTest, DeviceUnitsWriteTheirSelectorAndCode) {
  struct Case {
    const char* name;
    std::function<Bytes(CDevObj*, int16_t)> frame;
    int16_t pending;
    Bytes expected;
  };
  auto frameOf = [](auto* units, int16_t pending) {
    units->m_pendingChoice = pending;
    if (units->BuildWriteRequest1() != 0) return Bytes{};
    return Bytes(units->m_request.begin(), units->m_request.begin() + 6);
  };
  const Case cases[] = {
      {"PV2 ATM",
       [&](CDevObj* d, int16_t u) { return frameOf(dev->Add(new OpenUnits<CElvixParmEngUnitsPv2>(d, nullptr, 14, 0)), u); },
       22, {0x00, 0x04, 0x02, 0xF1, 77, 13}},
      {"PV3 degF",
       [&](CDevObj* d, int16_t u) { return frameOf(dev->Add(new OpenUnits<CElvixParmEngUnitsPv3>(d, nullptr, 14, 13)), u); },
       14, {0x00, 0x04, 0x02, 0xF1, 78, 1}},
      {"PV4 code 5",
       [&](CDevObj* d, int16_t u) { return frameOf(dev->Add(new OpenUnits<CElvixParmEngUnitsPv4>(d, nullptr, 14, 0)), u); },
       5, {0x00, 0x04, 0x02, 0xF1, 79, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dev = std::make_unique<CatalogueDevObj>();
    EXPECT_EQ(c.frame(dev.get(), c.pending), c.expected);
  }
  // The program's flow units never build a request.
  dev = std::make_unique<CatalogueDevObj>();
  auto* flow = dev->Add(new OpenUnits<CElvixParmEngUnitsPv4Flow>(dev.get(), nullptr, 14, 0));
  EXPECT_NE(flow->BuildWriteRequest1(), 0);
}

// SV Units and SV3 (CJ Temp) Units leave their choices in the link's value cache each under
// its own id when their device object goes.
TEST_F(UnitTablesTest, SensorTemperatureUnitsKeepTheirOwnCacheEntries) {
  MakeNoInterfaceLink();
  link->SetCachedChoice(99, PARM_VALID, 114);
  link->SetCachedChoice(99, PARM_VALID, 115);
  dev = std::make_unique<CatalogueDevObj>(link.get());
  CParameter* sv3 = dev->Add(new CElvixParmSv3CjTempUnits(dev.get(), link.get(), 14, 13));
  sv3->SetChoiceEx(16, 3);
  ASSERT_EQ(sv3->GetStatus(0) & ~PARM_CHANGED, PARM_VALID);
  dev.reset();
  short choice = 0;
  short status = 0;
  ASSERT_EQ(link->GetCachedChoice(&choice, &status, 115), 0);
  EXPECT_EQ(choice, 16);
  ASSERT_EQ(link->GetCachedChoice(&choice, &status, 114), 0);
  EXPECT_EQ(choice, 99);  // untouched

  dev = std::make_unique<CatalogueDevObj>(link.get());
  CParameter* sv = dev->Add(new CElvixParmSvUnits(dev.get(), link.get(), 14, 13));
  sv->SetChoiceEx(14, 3);
  dev.reset();
  ASSERT_EQ(link->GetCachedChoice(&choice, &status, 114), 0);
  EXPECT_EQ(choice, 14);
  ASSERT_EQ(link->GetCachedChoice(&choice, &status, 115), 0);
  EXPECT_EQ(choice, 16);
}

// Rows copied by hand from the units tables of the device descriptions.
TEST(UnitTableRows, MatchTheDeviceDescriptions) {
  struct Case {
    std::span<const UnitRow> table;
    int16_t unit;
    double factor;
    double offset;
  };
  const Case cases[] = {
      {unit_tables::kPressure, 1, 1.001784985, 0.0},        // "inH2O @ 68F"
      {unit_tables::kPressure, 3, 0.03612629, 0.0},         // "psi"
      {unit_tables::kPressure, 22, 0.0024582482, 0.0},      // "ATM"
      {unit_tables::kTemperature, 15, 1.0, 273.14844},      // "K"
      {unit_tables::kTemperature, 16, 1.8, 491.67188},      // "R"
      {unit_tables::kTemperature, 18, 0.001, 0.0},          // "V"
      {unit_tables::kTamrelTemperature, 15, 1.0, 273.15},   // the temperature model's "K"
      {unit_tables::kTamrelTemperature, 16, 1.8, 491.67},   // and "R"
      {unit_tables::kFlow, 25, 264.172052358, 0.0},         // "gal/h"
      {unit_tables::kFlow, 42, 2204.62262185, 0.0},         // "lb/h"
      {unit_tables::kFlow, 104, 847.5520013, 0.0},          // "CFD"
      {unit_tables::kDensity, 64, 16.018463373997246, 0.0}, // "kg/m³"
      {unit_tables::kDiameter, 60, 39.37, 0.0},             // "in"
      {unit_tables::kDesignPressure, 3, 0.14503773857605126, 0.0},
      {unit_tables::kDesignTemperature, 14, 1.8, -459.667192},
      {unit_tables::kLimitsTemperature, 13, 0.5555556, -17.777778},
      {unit_tables::kLimitsTemperature, 15, 0.5555556, 255.37066},
      {unit_tables::kMeter, 29, 0.0166667, 0.0},            // "gal/min", the stored value
      {unit_tables::kMeter, 71, 1.0, 0.0},
      {unit_tables::kMagneticFlow, 25, 264.172052358, 0.0}, // "gal/h" against m³/h
      {unit_tables::kMagneticFlow, 40, 2.20462262185, 0.0}, // "lb/min" against kg/min
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    const UnitRow* found = nullptr;
    for (const UnitRow& row : c.table) {
      if (row.unit == c.unit) found = &row;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->factor, c.factor);
    EXPECT_EQ(found->offset, c.offset);
  }
  // The position of a pressure unit is its device code: 13 is "ATM", 14 unit 23.
  EXPECT_EQ(unit_tables::kPressure[13].unit, 22);
  EXPECT_EQ(unit_tables::kPressure[14].unit, 23);
}

}  // namespace
