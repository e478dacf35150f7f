// A new user's Velmor transmitter with one of the thirteen sensors the transmitter knows by
// name: the data folders are filled at the first start from the data set the build ships,
// and the configure card finds a table for every one of those names, on activation and on
// accepting a pick, without a message.
#include <cmath>
#include <filesystem>

#include "cards/velmor_configure_page.h"
#include "models/pressure_temperature_mv/velmor_device.h"
#include "tests/cards/configure/configure_fixture.h"
#include "wizard/sensor_table.h"

namespace kivtest {
namespace {

using Velmor = CVelmorConfigurePage;
constexpr int kRows = 35;
constexpr unsigned kSensorConfigurationSection = 36192;

struct StandardSensor {
  const char* name;
  const char* sensorClass;  // the table's sensor type, as Sensor Type (21) takes it
};

void PrintTo(const StandardSensor& sensor, std::ostream* out) { *out << sensor.name; }

const StandardSensor kStandardSensors[] = {
    {"RTDPT100D", "rtd"},          {"RTDPT100J", "rtd"},          {"RTDPT200", "rtd"},
    {"ThermocoupleB", "thermocouple"}, {"ThermocoupleE", "thermocouple"}, {"ThermocoupleJ", "thermocouple"},
    {"ThermocoupleK", "thermocouple"}, {"ThermocoupleN", "thermocouple"}, {"ThermocoupleR", "thermocouple"},
    {"ThermocoupleS", "thermocouple"}, {"ThermocoupleT", "thermocouple"}, {"MilliVolts", "mv"},
    {"3WireOhms", "ohms"},
};

class VelmorShippedSensorTest : public ConfigureCardTest, public ::testing::WithParamInterface<StandardSensor> {
 protected:
  // A first start whose program folder is the build's: the data folders get the shipped
  // tables, as on a new machine.
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Machine().SetValue(MachineKey("Options"), "ProgramPath", RegValue::String(KIV_PROGRAM_DIR)));
    app = Start();
    ASSERT_TRUE(app);
    script = std::make_unique<kiv::MessageService::Script>();
    cards::InstallDeviceSheets();
    // The sensor folder got the shipped tables (the custom ones among them).
    const std::string folder = app->OptionString("SensorPath", "");
    ASSERT_TRUE(std::filesystem::is_regular_file(folder + "PT100 IEC 60751.txt")) << folder;
  }

  // An offline Velmor sheet (sensor as the device gave it) at its configure card.
  Velmor* OpenVelmor(const std::string& sensor) {
    auto device = std::make_unique<CDevObjVelmor>();
    SetRange(*device);
    EXPECT_EQ(device->WriteParameterText(51, "\xB0" "C", 1, 0), 0);
    if (!sensor.empty()) {
      EXPECT_EQ(device->GetParameter(638)->SetValueTextEx(sensor, 3), 0);
    }
    if (Open(std::move(device), 32010) == nullptr) return nullptr;
    Velmor* card = Activate<Velmor>("CVelmorConfigurePage");
    if (card != nullptr) Poll();
    return card;
  }

  // Every row of the sensor's table went to the segment parameters 645-679.
  void ExpectTheTableCopied(const std::string& sensor) {
    CSensorDatabase table;
    ASSERT_NO_THROW(table.Load(sensor));
    ASSERT_EQ(table.GetRowCount(kSensorConfigurationSection), kRows);
    for (int r = 0; r < kRows; ++r) {
      CStringX label;
      double number = 0.0;
      table.GetValue(kSensorConfigurationSection, static_cast<uint16_t>(r), label, number);
      // The transmitter keeps single precision.
      EXPECT_NEAR(Number(static_cast<uint16_t>(645 + r)), number, 1e-6 * std::abs(number) + 1e-30)
          << label.Str();
    }
  }
};

TEST_P(VelmorShippedSensorTest, ActivationLoadsTheSensorsTableWithoutAMessage) {
  const StandardSensor& sensor = GetParam();
  ASSERT_NE(OpenVelmor(sensor.name), nullptr);
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  EXPECT_EQ(Value(682), "standard");
  ExpectTheTableCopied(sensor.name);
}

TEST_P(VelmorShippedSensorTest, AcceptOfAPickCopiesTheTableAndItsSensorClass) {
  const StandardSensor& sensor = GetParam();
  Velmor* card = OpenVelmor("");
  ASSERT_NE(card, nullptr);
  QComboBox* sensors = Combo(card, Velmor::kSensorTypeList);
  ASSERT_TRUE(Pick(sensors, QString::fromLatin1(sensor.name)));
  script->answers = {mb::kIdYes};
  Sheet()->OnAccept();
  Poll();
  // The sheet's confirmation question only.
  const std::vector<std::string> messages = Messages();
  ASSERT_FALSE(messages.empty());
  for (size_t i = 1; i < messages.size(); ++i) ADD_FAILURE() << messages[i];
  EXPECT_EQ(Value(682), "standard");
  EXPECT_EQ(Value(21), sensor.sensorClass);
  ExpectTheTableCopied(sensor.name);
}

INSTANTIATE_TEST_SUITE_P(StandardNames, VelmorShippedSensorTest, ::testing::ValuesIn(kStandardSensors),
                         [](const ::testing::TestParamInfo<StandardSensor>& info) {
                           return std::string("Sensor") + info.param.name;
                         });

}  // namespace
}  // namespace kivtest
