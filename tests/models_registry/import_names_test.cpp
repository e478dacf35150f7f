// The import looks a file's names up in an index of the device's names
// (CParameterNameIndex): the names a parameter was built with are kept, and those of the
// parameters whose names follow values (NameFollowsValues) are built at every lookup. These
// tests hold the models to that: a name no parameter declares as following values stays
// the same whatever is written, and a name that follows a value written earlier in a file
// is found in the same import pass, as a walk over every name finds it.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/import_export.h"
#include "core/dev_obj.h"
#include "core/device_classes.h"
#include "core/host_stub.h"
#include "core/parameter.h"
#include "core/status_sink.h"
#include "models/registry/device_models.h"

namespace kivtest {
namespace {

class QuietSink : public CStatusSink {
 public:
  void Notify(uint16_t, uint16_t, uint16_t) override {}
};

constexpr uint16_t kTypes[] = {32004, 32005, 32006, 32007, 32008, 32009, 32010, 32011};
constexpr uint16_t kArvo = 32004;
constexpr uint16_t kSensorType = 21;
constexpr uint16_t kPvOutput = 35;

class ImportNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterDeviceModels());
    // Every string its own text, so that names and choice texts differ as they do in a
    // language.
    host.stringSource = [](unsigned id) { return "S" + std::to_string(id); };
  }
  std::unique_ptr<CDevObj> NewDevice(uint16_t type) { return CreateDevice(type, &sink, nullptr, false, 14); }
  static void Write(CDevObj& device, uint16_t id, const std::string& text) {
    device.WriteParameterText(id, text, 1, 3);
    for (int i = 0; i < 3; ++i) device.Poll();
  }

  HostStub host;
  ScopedHost scoped{host};
  QuietSink sink;
};

// Every choice of every writable choice parameter, one after the other: a parameter that
// does not declare its name as following values keeps the name it was built with.
TEST_F(ImportNamesTest, NamesThatDoNotFollowValuesStayWhateverIsWritten) {
  for (uint16_t type : kTypes) {
    SCOPED_TRACE(type);
    std::unique_ptr<CDevObj> device = NewDevice(type);
    ASSERT_NE(device, nullptr);
    std::map<CParameter*, std::string> kept;
    for (CParameter* parameter : device->Parameters()) {
      if (!parameter->NameFollowsValues()) kept[parameter] = parameter->GetName();
    }
    for (CParameter* written : device->Parameters()) {
      const uint16_t id = written->GetId();
      std::vector<std::string> texts;
      if (!device->IsWritable(id) || device->GetParameterChoiceTexts(id, texts) != 0) continue;
      for (const std::string& text : texts) {
        Write(*device, id, text);
        for (auto it = kept.begin(); it != kept.end();) {
          if (it->first->GetName() == it->second) {
            ++it;
            continue;
          }
          ADD_FAILURE() << "parameter " << it->first->GetId() << " renamed by " << id << " = " << text;
          it = kept.erase(it);
        }
      }
    }
  }
}

// The Arvo's PV Output is named by the Sensor Type. A file that sets the sensor and then
// names the PV by the sensor's name reaches the PV in the first pass: its value is refused
// there (a measured value is not written), so the import passes again and lists it.
TEST_F(ImportNamesTest, APvNamedByTheSensorWrittenJustBeforeIsFoundInTheSamePass) {
  // The names and texts of the model: a sensor choice that renames the PV.
  std::unique_ptr<CDevObj> probe = NewDevice(kArvo);
  ASSERT_NE(probe, nullptr);
  std::string sensorName, pvBefore;
  ASSERT_EQ(probe->GetParameterName(kSensorType, sensorName), 0);
  ASSERT_EQ(probe->GetParameterName(kPvOutput, pvBefore), 0);
  std::vector<std::string> sensors;
  ASSERT_EQ(probe->GetParameterChoiceTexts(kSensorType, sensors), 0);
  std::string sensor, pvName;
  for (const std::string& text : sensors) {
    Write(*probe, kSensorType, text);
    probe->GetParameterName(kPvOutput, pvName);
    if (!pvName.empty() && pvName != pvBefore) {
      sensor = text;
      break;
    }
  }
  ASSERT_FALSE(sensor.empty()) << "no sensor renames the PV";

  std::unique_ptr<CDevObj> device = NewDevice(kArvo);
  ASSERT_NE(device, nullptr);
  const std::string file = "DEVICE\tArvo\r\n" + sensorName + "\t" + sensor + "\r\n" + pvName + "\t1\r\n";
  const std::vector<import_export::NotImportedRow> refused = import_export::ImportValues(*device, file).notImported;
  std::string written;
  ASSERT_EQ(device->ReadParameterText(kSensorType, written, 0, 3), 0);
  EXPECT_EQ(written, sensor);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].label.substr(refused[0].label.find("->") + 2), pvName);
  EXPECT_EQ(refused[0].value, "1");
}

}  // namespace
}  // namespace kivtest
