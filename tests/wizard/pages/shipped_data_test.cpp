// A fresh start with empty data and settings roots and the build's program folder: the
// data set shipped there is installed into the new data folders, and with nothing else
// every route of the flow-compensation wizard reaches its result page, and a Velmor
// transmitter offers the shipped sensor tables as custom sensors.

#include <QAbstractButton>
#include <cmath>

#include "core/parameter.h"
#include "models/pressure_temperature_mv/velmor_device.h"
#include "tests/wizard/pages/wizard_fixture.h"
#include "wizard/property_tables.h"

namespace kivtest {
namespace {

using namespace wizard;
namespace fs = std::filesystem;

class ShippedDataTest : public WizardTest {
 protected:
  void BeforeStart() override {
    ASSERT_TRUE(Machine().SetValue(MachineKey("Options"), "ProgramPath", RegValue::String(KIV_PROGRAM_DIR)));
  }
  bool UsesFixtureTables() const override { return false; }

  fs::path DataFolder(const char* name) const { return root / "data" / "Corvane" / "Kivora" / name; }

  // Names as the shipped tables give them; the steam route names its fluid "WATER" itself.
  const RouteTables shipped{"Air", "Water", "Orifice Flange Taps", "Venturi Machined", "316 SS", "Schedule 40", "2"};
};

TEST_F(ShippedDataTest, TheDataFoldersGetTheShippedTablesAndTemplates) {
  const std::string programData = std::string(KIV_PROGRAM_DIR) + "data/";
  for (const char* kind : {"Fluid", "Element", "Material", "PipeSchedule", "Sensor", "Templates"}) {
    SCOPED_TRACE(kind);
    size_t shipped = 0;
    for (const auto& entry : fs::directory_iterator(programData + kind)) {
      if (entry.path().filename().string()[0] == '.') continue;
      ++shipped;
      EXPECT_TRUE(fs::is_regular_file(DataFolder(kind) / entry.path().filename())) << entry.path().filename();
    }
    EXPECT_GT(shipped, 0u);
  }
  EXPECT_TRUE(fs::is_regular_file(DataFolder("Templates") / "Elvix.MDT"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(KIV_PROGRAM_DIR) / "TIPS.TXT"));
}

TEST_F(ShippedDataTest, EveryRouteReachesItsResultPage) {
  for (const Route& route : AllRoutes()) {
    SCOPED_TRACE(std::string(route.model) + " " + route.state + " " + route.flowType);
    script.messages.clear();
    device = std::make_unique<CDevObjElvix>();
    Prepare(shipped, route.model, route.state, route.flowType);
    auto sheet = StartSheet();
    EXPECT_EQ(RunToEnd(*sheet), route.pages);
    EXPECT_EQ(sheet->WizardButtons(), kButtonBack | kButtonFinish);
    for (const QString& text : script.MessageTexts()) ADD_FAILURE() << text.toStdString();
  }
}

TEST_F(ShippedDataTest, TheFitPagesConvertEveryShippedCurve) {
  // The fit pages convert the table's units to lb/ft3 and cP; a unit they do not know
  // would end the page's activation.
  std::vector<std::string> fluids;
  ASSERT_EQ(CFluidDatabase().ListTables(fluids), 0);
  for (const std::string& name : fluids) {
    SCOPED_TRACE(name);
    CFluidDatabase table;
    ASSERT_NO_THROW(table.Load(name));
    for (unsigned section : {table_strings::kLiquidDensity, table_strings::kLiquidViscosity,
                             table_strings::kVaporViscosity}) {
      CStringX temperature, value;
      if (table.GetUnits(section, temperature, value) == 0) continue;
      double t = 0, y = 0;
      table.GetNumberPair(section, 0, t, y);
      const double converted = section == table_strings::kLiquidDensity ? ConvertDensityToLbFt3(value.Str(), y)
                                                                         : ConvertViscosityToCp(value.Str(), y);
      EXPECT_GT(converted, 0) << value.Str();
      EXPECT_TRUE(std::isfinite(ConvertTemperatureToF(temperature.Str(), t))) << temperature.Str();
    }
  }
}

TEST_F(ShippedDataTest, EveryDensityUnitATableMayUseIsOneTheFitConverts) {
  // The spellings the table check admits (the molar ones take the molecular-weight branch).
  for (std::string unit : {"lb/ft^3", "lb/ft3", "lb/ft\xB3", "g/cm\xB3", "g/cm^3", "g/cm3", "kg/l", "kg/m\xB3",
                           "kg/m^3", "kg/m3", "lb/gal", "sg (h2o @ 4c)", "sg (h2o @ 60f)", "sg (h20 @ 68f)",
                           "sg (h2o @ 59f)"}) {
    SCOPED_TRACE(unit);
    CDatabase::CanonicalUnit(unit);
    ASSERT_TRUE(IsDensityUnit(unit));
    EXPECT_NO_THROW(ConvertDensityToLbFt3(unit, 1.0));
  }
  std::string kilograms = "kg/m3";
  CDatabase::CanonicalUnit(kilograms);
  EXPECT_NEAR(ConvertDensityToLbFt3(kilograms, 999.97), 62.426, 1e-3);
}

TEST_F(ShippedDataTest, VelmorCustomSensorsComeFromTheShippedSensorTables) {
  CDevObjVelmor velmor(nullptr, nullptr, false);
  std::vector<std::string> choices;
  ASSERT_GT(velmor.GetParameter(638)->GetChoiceTexts(choices), 0);
  for (const char* sensor : {"PT100 IEC 60751", "PT1000 IEC 60751", "Type J ITS-90", "Type K ITS-90", "Type T ITS-90"}) {
    EXPECT_NE(std::find(choices.begin(), choices.end(), sensor), choices.end()) << sensor;
  }
  // The range a custom sensor covers is computed from its table: the first segment at its
  // lower limit, the last at its upper limit (degrees C).
  const struct {
    const char* sensor;
    double low;
    double high;
  } ranges[] = {{"PT100 IEC 60751", -200, 850}, {"Type K ITS-90", -200, 1370}, {"Type T ITS-90", -200, 400}};
  for (const auto& range : ranges) {
    SCOPED_TRACE(range.sensor);
    ASSERT_EQ(velmor.WriteParameterText(638, range.sensor, 1, kCallerTag), 0);
    for (int i = 0; i < 4; ++i) velmor.Poll();
    double low = 0, high = 0;
    velmor.GetParameter(30)->Recalc();
    velmor.GetParameter(26)->Recalc();
    ASSERT_EQ(velmor.ReadParameterNumber(30, low, 0, 0), 0);
    ASSERT_EQ(velmor.ReadParameterNumber(26, high, 0, 0), 0);
    EXPECT_NEAR(low, range.low, 0.3);
    EXPECT_NEAR(high, range.high, 0.3);
  }
  EXPECT_TRUE(script.messages.empty()) << Messages();
}

}  // namespace
}  // namespace kivtest
