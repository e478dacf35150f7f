// Feeds arbitrary bytes to the reading of a device document's parameter records, in the real
// device classes. The first byte chooses the model, the low two bits of the second the file
// version, the next two (low byte first) a place in the model's parameter list; the rest are
// read as the records of the parameters from there on, in list order, at most eight, into the
// process's own device object of the model, which takes a new object's values again after
// the input. A record may only end in CArchiveException; what was read is written again, read
// into a second such object and must be written again to the same bytes. Nothing may read
// outside its data, loop for ever, take unbounded memory or crash.
//
// An input is a few records, so that the fuzzer runs them by the million: reading a whole
// document builds two device objects and reads every record of the model, and is left to
// fuzz_document_stream.
//
// With KIV_FUZZ_WRITE_SEEDS=<folder> the target writes there the records of a new device
// object of each model, a few parameters to a seed, and exits.
// With KIV_FUZZ_CHECK_RESET=1 every input is also read into newly built objects, and the
// target aborts when the two readings differ (the kept objects must behave as new ones, or a
// crash would not reproduce from its input alone).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/kiv_doc.h"
#include "core/dev_obj.h"
#include "core/device_classes.h"
#include "core/parameter.h"
#include "framework/archive/archive.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Parameters in one record seed.
constexpr size_t kSeedRun = 4;
// At most this many records are read from one input: an input's work stays small.
constexpr size_t kMostRecords = 8;

// The outcome of reading records: the bytes written again, or that the reading failed.
struct Reading {
  bool failed = false;
  std::string written;
  bool operator==(const Reading&) const = default;
};

// Reads the records into the device's parameters from list position start on, until the
// bytes are used up, and writes the parameters read again.
Reading ReadRecords(CDevObj& device, size_t start, const std::string& records) {
  const std::list<CParameter*>& parameters = device.Parameters();
  auto first = parameters.begin();
  std::advance(first, static_cast<long>(start % parameters.size()));
  Reading reading;
  auto end = first;
  try {
    CArchive in(records);
    for (size_t n = 0; n < kMostRecords && end != parameters.end() && !in.AtEnd(); ++n) {
      (*end)->Serialize(in);
      ++end;
    }
  } catch (const CArchiveException&) {
    reading.failed = true;
    return reading;
  }
  CArchive out;
  for (auto it = first; it != end; ++it) (*it)->Serialize(out);
  reading.written = out.Buffer();
  return reading;
}

// The process's device objects of each model (two: the second reads what the first wrote).
kivfuzz::KeptDevice& KeptDeviceOf(size_t model, size_t slot) {
  static std::unique_ptr<kivfuzz::KeptDevice> kept[kivfuzz::kDeviceTypeCount][2];
  if (!kept[model][slot]) kept[model][slot] = std::make_unique<kivfuzz::KeptDevice>(kivfuzz::kDeviceTypes[model]);
  return *kept[model][slot];
}

// Reads the records into the first device, what that writes into the second, and checks
// that the second writes the same bytes.
Reading RoundTrip(CDevObj& first, CDevObj& second, size_t start, const std::string& records) {
  const Reading reading = ReadRecords(first, start, records);
  if (!reading.failed && !reading.written.empty()) {
    if (ReadRecords(second, start, reading.written) != reading) std::abort();
  }
  return reading;
}

void RecordInput(size_t model, int version, size_t start, const std::string& records) {
  const uint16_t type = kivfuzz::kDeviceTypes[model];
  device_document::ScopedLoadingFormat format(device_document::Format{type, version});
  kivfuzz::KeptDevice& first = KeptDeviceOf(model, 0);
  kivfuzz::KeptDevice& second = KeptDeviceOf(model, 1);
  const Reading kept = RoundTrip(first.Device(), second.Device(), start, records);
  first.Restore();
  second.Restore();
  static const bool check = std::getenv("KIV_FUZZ_CHECK_RESET") != nullptr;
  if (check) {
    kivfuzz::NullSink sink;
    std::unique_ptr<CDevObj> fresh = kivfuzz::NewDevice(type, &sink);
    std::unique_ptr<CDevObj> freshSecond = kivfuzz::NewDevice(type, &sink);
    if (RoundTrip(*fresh, *freshSecond, start, records) != kept) {
      std::fprintf(stderr, "The kept device objects read the records otherwise than new ones.\n");
      std::abort();
    }
  }
}

void WriteSeeds(const std::string& folder) {
  for (size_t i = 0; i < kivfuzz::kDeviceTypeCount; ++i) {
    const uint16_t type = kivfuzz::kDeviceTypes[i];
    CKivDoc document(false);
    if (document.CreateDevice(nullptr, kivfuzz::kTypeNames[i]) != type) std::abort();
    // The records of a new object, a few parameters to a seed.
    const std::list<CParameter*>& parameters = document.Device()->Parameters();
    size_t start = 0;
    for (auto it = parameters.begin(); it != parameters.end(); start += kSeedRun) {
      CArchive out;
      for (size_t n = 0; n < kSeedRun && it != parameters.end(); ++n, ++it) (*it)->Serialize(out);
      std::string record = {static_cast<char>(i), static_cast<char>(device_document::kCurrentVersion),
                            static_cast<char>(start & 0xFF), static_cast<char>(start >> 8)};
      kivfuzz::WriteFile(folder + std::to_string(type) + "-" + std::to_string(start), record + out.Buffer());
    }
  }
  std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kivfuzz::StartDeviceTarget(argc, argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 64 * 1024) return 0;
  HostStub& host = kivfuzz::Setup();
  const size_t model = data[0] % kivfuzz::kDeviceTypeCount;
  const int version = data[1] & 3;
  const size_t start = data[2] | static_cast<size_t>(data[3]) << 8;
  RecordInput(model, version, start, std::string(reinterpret_cast<const char*>(data + 4), size - 4));
  host.messages.clear();
  return 0;
}
