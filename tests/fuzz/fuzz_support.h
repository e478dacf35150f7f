#pragma once
// What the fuzz targets on the program's classes share: one offscreen QApplication, a host
// answering the program's own string table, the device models entered, and a scratch
// folder of the process for the files a target writes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/host_stub.h"
#include "core/status_sink.h"

class CDevObj;

namespace kivfuzz {

// The device-type codes of every model, in code order.
inline constexpr uint16_t kDeviceTypes[] = {32004, 32005, 32006, 32007, 32008, 32009, 32010, 32011};
inline constexpr size_t kDeviceTypeCount = sizeof kDeviceTypes / sizeof kDeviceTypes[0];
// Their type names as File New offers them, in the same order.
inline constexpr const char* kTypeNames[] = {"Arvo",       "Tamrel",     "Elvix",  "GENERIC",
                                             "FENWA 3000", "FENWA Plus", "Velmor", "Brevalt Pressure Transmitter"};

// Sets everything up on the first call; answers the host in force.
HostStub& Setup();
// The process's scratch folder, with a trailing '/'.
const std::string& Folder();
// Writes the bytes to the file, replacing it; false when it cannot be written.
bool WriteFile(const std::string& path, const uint8_t* data, size_t size);
bool WriteFile(const std::string& path, const std::string& bytes);
// The folder KIV_FUZZ_WRITE_SEEDS names (empty when unset): a target asked for its seeds
// writes them there and exits.
std::string SeedFolder();

class NullSink : public CStatusSink {
 public:
  void Notify(uint16_t, uint16_t, uint16_t) override {}
};

// For LLVMFuzzerInitialize of a target whose every input runs a whole device object: puts
// the flags such a target runs with in front of the command line's own (libFuzzer reads the
// command line after LLVMFuzzerInitialize, and of a flag given twice takes the last, so the
// command line still wins). An input reaches some ten thousand features, and libFuzzer's
// entropic schedule, which weighs every feature of every input against the rarest ones,
// takes longer than the input itself while most features are still rare: in CI's 20 s the
// plain schedule runs two to three times the inputs, and reaches as much code in 2 minutes.
void DeviceInputFlags(int* argc, char*** argv);

// LLVMFuzzerInitialize of such a target: its flags (DeviceInputFlags), the set-up, and with
// KIV_FUZZ_WRITE_SEEDS the target's writer of its seeds, which exits.
void StartDeviceTarget(int* argc, char*** argv, void (*writeSeeds)(const std::string& folder));

// An offline device object of the model with the code (nullptr when none is built).
std::unique_ptr<CDevObj> NewDevice(uint16_t deviceType, CStatusSink* sink);
// The same as a new document holds it (CKivDoc::NewDocumentDevice): polled after it was
// built, its parameters' availability follows the values it was built with.
std::unique_ptr<CDevObj> NewDocumentDevice(uint16_t deviceType, CStatusSink* sink);
using DeviceBuilder = std::unique_ptr<CDevObj> (*)(uint16_t deviceType, CStatusSink* sink);

// An offline device object of a model kept for the whole process, with an untouched twin.
// An input works on Device() and then calls Restore(): the object takes its twin's values
// again, which is much cheaper than building one, so the next input finds it as new; and
// what the input allocated in it is freed within the input (libFuzzer looks for a leak in
// every input that allocates more than it frees).
//
// The values are all it takes again: each parameter's step machine goes on from where the
// input left it (a new object's starts at the decoding phase, then the recalculation of its
// availability). Built by NewDevice, the twin holds the availability it was built with, which
// a new object's first recalculation may change (the FENWA Plus's second alarm pair without
// its digital I/O card) before a write is stepped, while the object restored may step the
// write first. Built by NewDocumentDevice, both have recalculated already.
class KeptDevice {
 public:
  // Aborts when the model has no device class.
  explicit KeptDevice(uint16_t deviceType, DeviceBuilder build = NewDevice);
  ~KeptDevice();
  CDevObj& Device() { return *device_; }
  void Restore();

 private:
  NullSink sink_;
  std::unique_ptr<CDevObj> device_;
  std::unique_ptr<CDevObj> pristine_;
};

}  // namespace kivfuzz
