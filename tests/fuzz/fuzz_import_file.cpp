// Feeds arbitrary bytes to the import of a text file: the review rows the dialog lists and
// the import passes into an offline device object of every model, as a new document holds
// it (Import into a new document builds one and imports at once). A damaged file may only
// leave rows refused; nothing may read outside its data, loop for ever or crash, and what
// the import left must still export.
//
// Input: byte 0 chooses the model (code order), byte 1 the checks: with its three low bits
// set the whole device is exported after the import (a device's worth of work, so on one
// input in eight). The rest, at most kMaxFileBytes, is the file: "DEVICE", TAB, the type
// name, then "Name TAB Value" rows (CR LF). An input is a few rows: the seeds are each
// model's exports, of a new device object and of one given values, and the rows of the
// parameters an export leaves out, cut into pieces of kRowsPerSeed rows, so that together
// they name every parameter of every model.
//
// Kept for the process: one device object of each model, an untouched twin whose values it
// takes again after each input (much cheaper than building it), and the index of its
// parameters' names, which the import would otherwise make for every input. The names a
// parameter was built with do not change, and the index builds the others at each lookup,
// so an input gives what it gives on a new document's device object; the seed mode below
// checks that for every seed, and KIV_FUZZ_CHECK_KEPT for every input of a corpus.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/import_export.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kMaxFileBytes = 1024;
// Byte 1 with these three bits set: the whole device is exported after the import.
constexpr uint8_t kExportAfter = 7;
// Rows of an export in each seed.
constexpr size_t kRowsPerSeed = 4;

// One device object of each model for the whole process, with the index of its names.
struct KeptDevice {
  kivfuzz::KeptDevice kept;
  CParameterNameIndex names;
  explicit KeptDevice(uint16_t deviceType) : kept(deviceType, kivfuzz::NewDocumentDevice), names(kept.Device()) {}
};

// The kept device object of the model, built on first use; it is as new while no input
// runs.
KeptDevice* KeptDeviceOf(size_t model) {
  static std::unique_ptr<KeptDevice> kept[kivfuzz::kDeviceTypeCount];
  if (!kept[model]) kept[model] = std::make_unique<KeptDevice>(kivfuzz::kDeviceTypes[model]);
  return kept[model].get();
}

// What an input left: the rows not imported, the wizard flag and, when asked, the export.
struct Outcome {
  std::vector<import_export::NotImportedRow> notImported;
  bool wizardValue = false;
  std::string exported;
  bool operator==(const Outcome&) const = default;
};

Outcome Import(CDevObj& device, const CParameterNameIndex* names, const std::string& file, bool exportAfter) {
  std::string typeName;
  std::vector<ReviewRow> rows;
  import_export::ReadReviewRows(file, typeName, rows);
  Outcome outcome;
  const import_export::ImportResult result = names != nullptr ? import_export::ImportValues(device, *names, file)
                                                              : import_export::ImportValues(device, file);
  outcome.notImported = result.notImported;
  outcome.wizardValue = result.wizardValue;
  if (exportAfter) outcome.exported = import_export::BuildExportText(device, typeName);
  return outcome;
}

// The import on the kept device object, which then takes its twin's values again: the
// values an input wrote are freed within the input (libFuzzer looks for a leak in an input
// that allocates more than it frees) and the next input finds the object as new.
Outcome ImportOnKept(KeptDevice& kept, const std::string& file, bool exportAfter) {
  Outcome outcome = Import(kept.kept.Device(), &kept.names, file, exportAfter);
  kept.kept.Restore();
  return outcome;
}

// A new device object of the model with a value written to every listed parameter that
// takes one: a choice of its texts, a number inside its limits, else a short text; what a
// parameter refuses it keeps unset.
std::unique_ptr<CDevObj> DeviceWithValues(size_t model, CStatusSink* sink) {
  std::unique_ptr<CDevObj> device = kivfuzz::NewDevice(kivfuzz::kDeviceTypes[model], sink);
  if (!device) return device;
  for (CParameter* parameter : device->Parameters()) {
    const uint16_t id = parameter->GetId();
    if (!device->IsListed(id) || !device->IsWritable(id)) continue;
    std::vector<std::string> texts;
    std::vector<double> limits;
    std::string value;
    if (device->GetParameterChoiceTexts(id, texts) == 0 && !texts.empty()) {
      value = texts[(id * 7u) % texts.size()];
    } else if (device->GetParameterLimits(id, limits) == 0 && limits.size() >= 2) {
      char text[32];
      std::snprintf(text, sizeof text, "%g", limits[0] + (limits[1] - limits[0]) * 0.25);
      value = text;
    } else {
      value = "K" + std::to_string(id);
    }
    device->WriteParameterText(id, value, 1, 3);
    for (int i = 0; i < 3; ++i) device->Poll();
  }
  return device;
}

// The export cut into pieces of kRowsPerSeed rows, each behind the type line.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  const size_t headerEnd = text.find("\r\n") + 2;
  const std::string header = text.substr(0, headerEnd);
  size_t at = headerEnd;
  while (at < text.size()) {
    size_t end = at;
    for (size_t row = 0; row < kRowsPerSeed && end < text.size(); ++row) {
      const size_t lineEnd = text.find("\r\n", end);
      end = lineEnd == std::string::npos ? text.size() : lineEnd + 2;
    }
    pieces.push_back(header + text.substr(at, end - at));
    at = end;
  }
  return pieces;
}

// The rows an export leaves out: every other parameter that has a name (not listed, or
// without a value), with the value of the device given values, or "1" when it has none.
// The import finds these by name too, and the index gives the fuzzer no comparison to learn
// a name from.
std::string UnexportedRows(CDevObj& device, const std::string& typeName, const std::string& exported) {
  std::string text = "DEVICE\t" + typeName + "\r\n";
  for (CParameter* parameter : device.Parameters()) {
    const std::string name = parameter->GetName();
    if (name.empty() || exported.find("\n" + name + "\t") != std::string::npos) continue;
    std::string value;
    if (device.ReadParameterText(parameter->GetId(), value, 0, 3) != 0 || value.empty()) value = "1";
    text += name + "\t" + value + "\r\n";
  }
  return text;
}

// Runs the input through a new document's device object and through the kept one, which
// has just taken another input: both must give the same.
bool SameOnNewAndKeptDevice(size_t model, const std::string& file) {
  kivfuzz::NullSink sink;
  std::unique_ptr<CDevObj> fresh = kivfuzz::NewDocumentDevice(kivfuzz::kDeviceTypes[model], &sink);
  KeptDevice* kept = KeptDeviceOf(model);
  if (!fresh || kept == nullptr) return false;
  return Import(*fresh, nullptr, file, true) == ImportOnKept(*kept, file, true);
}

// With KIV_FUZZ_WRITE_SEEDS=<folder>: writes there, for every model, the export of a new
// device object and of one given values (DeviceWithValues) and the rows both leave out
// (UnexportedRows), each cut into pieces of a few rows (in this input layout), checks every
// piece on a new and on the kept device object, and exits (1 when a piece differs).
void WriteSeeds(const std::string& folder) {
  int differing = 0;
  for (size_t i = 0; i < kivfuzz::kDeviceTypeCount; ++i) {
    kivfuzz::NullSink sink;
    const std::string code = std::to_string(kivfuzz::kDeviceTypes[i]);
    const std::unique_ptr<CDevObj> blank = kivfuzz::NewDevice(kivfuzz::kDeviceTypes[i], &sink);
    const std::unique_ptr<CDevObj> valued = DeviceWithValues(i, &sink);
    if (!blank || !valued) continue;
    const std::string blankExport = import_export::BuildExportText(*blank, kivfuzz::kTypeNames[i]);
    const std::string valuedExport = import_export::BuildExportText(*valued, kivfuzz::kTypeNames[i]);
    const struct {
      const char* kind;
      std::string text;
    } exports[] = {{"new", blankExport},
                   {"set", valuedExport},
                   {"other", UnexportedRows(*valued, kivfuzz::kTypeNames[i], blankExport + valuedExport)}};
    for (const auto& e : exports) {
      const std::vector<std::string> pieces = Pieces(e.text);
      for (size_t n = 0; n < pieces.size(); ++n) {
        // Every eighth piece also exports the device.
        const uint8_t checks = n % 8 == 0 ? kExportAfter : 0;
        const std::string input = std::string(1, static_cast<char>(i)) + static_cast<char>(checks) + pieces[n];
        kivfuzz::WriteFile(folder + code + "-" + e.kind + "-" + std::to_string(n), input);
        if (!SameOnNewAndKeptDevice(i, pieces[n])) {
          std::fprintf(stderr, "%s %s piece %zu: the kept device object gives another result\n", code.c_str(),
                       e.kind, n);
          ++differing;
        }
      }
    }
  }
  std::exit(differing == 0 ? 0 : 1);
}

// With KIV_FUZZ_CHECK_KEPT set, every input also runs on a new document's device object,
// and an input whose result differs there aborts: run it over a corpus (-runs=0) to check
// the reset.
bool CheckKept() {
  static const bool check = std::getenv("KIV_FUZZ_CHECK_KEPT") != nullptr;
  return check;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kivfuzz::StartDeviceTarget(argc, argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size - 2 > kMaxFileBytes) return 0;
  kivfuzz::Setup();
  const size_t model = data[0] % kivfuzz::kDeviceTypeCount;
  const bool exportAfter = (data[1] & kExportAfter) == kExportAfter;
  const std::string file(reinterpret_cast<const char*>(data + 2), size - 2);
  if (CheckKept()) {
    if (!SameOnNewAndKeptDevice(model, file)) std::abort();
    return 0;
  }
  KeptDevice* kept = KeptDeviceOf(model);
  if (kept == nullptr) return 0;
  ImportOnKept(*kept, file, exportAfter);
  return 0;
}
