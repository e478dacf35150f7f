// Feeds arbitrary bytes to the import of a text file: the review rows the dialog lists and
// the import passes into an offline device object of every model (the first byte chooses
// the model). A damaged file may only leave rows refused; nothing may read outside its
// data, loop for ever or crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/import_export.h"
#include "core/dev_obj.h"
#include "tests/fuzz/fuzz_support.h"

// With KIV_FUZZ_WRITE_SEEDS=<folder> the target writes there the export of a new device
// object of each model (in this input layout) and exits.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kivfuzz::DeviceInputFlags(argc, argv);
  kivfuzz::Setup();
  const std::string folder = kivfuzz::SeedFolder();
  if (folder.empty()) return 0;
  for (size_t i = 0; i < kivfuzz::kDeviceTypeCount; ++i) {
    kivfuzz::NullSink sink;
    std::unique_ptr<CDevObj> device = kivfuzz::NewDevice(kivfuzz::kDeviceTypes[i], &sink);
    const std::string text = import_export::BuildExportText(*device, kivfuzz::kTypeNames[i]);
    kivfuzz::WriteFile(folder + std::to_string(kivfuzz::kDeviceTypes[i]), std::string(1, static_cast<char>(i)) + text);
  }
  std::exit(0);
}

namespace {

// One device object of each model for the whole process, with an untouched twin: before each
// input the object takes the twin's values again, which is much cheaper than building it.
struct KeptDevice {
  std::unique_ptr<CDevObj> device;
  std::unique_ptr<CDevObj> pristine;
};

CDevObj* FreshDevice(size_t model) {
  static kivfuzz::NullSink sink;
  static KeptDevice kept[kivfuzz::kDeviceTypeCount];
  KeptDevice& k = kept[model];
  if (!k.device) {
    k.device = kivfuzz::NewDevice(kivfuzz::kDeviceTypes[model], &sink);
    k.pristine = kivfuzz::NewDevice(kivfuzz::kDeviceTypes[model], &sink);
    if (!k.device || !k.pristine) return nullptr;
  } else {
    k.device->CopyValuesFrom(*k.pristine);
  }
  return k.device.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  kivfuzz::Setup();
  const size_t model = data[0] % kivfuzz::kDeviceTypeCount;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string typeName;
  std::vector<ReviewRow> rows;
  import_export::ReadReviewRows(bytes, typeName, rows);

  CDevObj* device = FreshDevice(model);
  if (device == nullptr) return 0;
  bool wizardValue = false;
  import_export::ImportValues(*device, bytes, wizardValue);
  // What the import left must still export.
  import_export::BuildExportText(*device, typeName);
  return 0;
}
