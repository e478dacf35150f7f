// Feeds arbitrary bytes to a Velmor device object as a custom sensor definition file: the
// range limits computed from its segments, directly and through the sensor type the
// device object recalculates from. A damaged file may only end in CDatabaseException
// (the direct call) or a limit left as it was; nothing may read outside its data, loop for
// ever or crash.
//
// Input: the whole file. Kept between inputs: the host and the sensor folder with the one
// file each input rewrites; the device object is built afresh for each input (it is a
// small share of an input: the limits read the file a dozen times).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <filesystem>

#include "core/dev_obj.h"
#include "core/exceptions.h"
#include "models/pressure_temperature_mv/velmor_sensor.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr uint16_t kVelmor = 32010;
constexpr uint16_t kSensorType = 638;
constexpr uint16_t kUpperRangeLimit = 26;
constexpr uint16_t kLowerRangeLimit = 30;
const char* const kSensorName = "FUZZSENSOR";

template <class Limit>
void ComputeDirectly(CDevObj& device, uint16_t id) {
  auto* limit = dynamic_cast<Limit*>(device.GetParameter(id));
  if (limit == nullptr) std::abort();
  try {
    limit->GetCustomSensorLimit(kSensorName);
  } catch (const CDatabaseException&) {
  }
}

// The device object finds the file only in the sensor folder, and reads it a dozen times
// per input (each limit, each recalculation), so the folder is memory-backed where the
// system has one: the file's opens and reads then stay off the disk.
const std::string& SensorFolder() {
  static const std::string folder = [] {
    std::error_code error;
    if (!std::filesystem::is_directory("/dev/shm", error)) return kivfuzz::Folder();
    const std::string path = "/dev/shm/kiv_fuzz_sensors_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(path, error);
    if (error) return kivfuzz::Folder();
    // The folder holds memory, so it goes when the process ends (a crash leaves it).
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all("/dev/shm/kiv_fuzz_sensors_" + std::to_string(::getpid()), ignored);
    });
    return path;
  }();
  return folder;
}

}  // namespace

// Each input runs a whole device object: the device targets' flags (plain schedule).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kivfuzz::DeviceInputFlags(argc, argv);
  kivfuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  HostStub& host = kivfuzz::Setup();
  host.optionStrings[host.LoadString(32083)] = SensorFolder();
  if (!kivfuzz::WriteFile(SensorFolder() + kSensorName + ".txt", data, size)) return 0;

  kivfuzz::NullSink sink;
  std::unique_ptr<CDevObj> device = kivfuzz::NewDevice(kVelmor, &sink);
  if (!device) std::abort();
  ComputeDirectly<CVelmorParmUpperRangeLimit>(*device, kUpperRangeLimit);
  ComputeDirectly<CVelmorParmLowerRangeLimit>(*device, kLowerRangeLimit);

  // The same file reached as the device object does: the sensor type names it, and the
  // polls recalculate the limits.
  device->WriteParameterText(kSensorType, kSensorName, 1, 3);
  for (int i = 0; i < 4; ++i) device->Poll();
  double number = 0;
  device->ReadParameterNumber(kUpperRangeLimit, number, 0, 3);
  device->ReadParameterNumber(kLowerRangeLimit, number, 0, 3);
  for (int i = 0; i < 4; ++i) device->Poll();
  host.log.clear();
  host.messages.clear();
  return 0;
}
