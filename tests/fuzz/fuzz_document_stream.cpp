// Feeds arbitrary bytes to a device document as its "Contents" stream, read into the real
// device classes as a file's stream is: the first byte chooses the model, whose type word
// (code + 20 x version, version from the second byte) heads the stream, the rest follows it.
// A damaged stream may only end in CArchiveException, leaving the document as it was; a
// stream that is read must be written again. Nothing may read outside its data, loop for
// ever, take unbounded memory or crash.
//
// Each input builds a new device object as the document reads it, reads every record of the
// model, and builds and reads a second one to check the writing: what the target is about
// is that whole path, so it runs far fewer inputs than the others. The records' own reading
// is explored by fuzz_device_document, a few records to an input.
//
// With KIV_FUZZ_WRITE_SEEDS=<folder> the target writes the stream of a new document of each
// model there (in this target's input layout), and the device file of each, and exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/kiv_doc.h"
#include "framework/archive/archive.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void WriteSeeds(const std::string& folder) {
  for (size_t i = 0; i < kivfuzz::kDeviceTypeCount; ++i) {
    CKivDoc document(false);
    if (document.CreateDevice(nullptr, kivfuzz::kTypeNames[i]) != kivfuzz::kDeviceTypes[i]) std::abort();
    document.SetSummaryText(std::string("Seed of ") + kivfuzz::kTypeNames[i]);
    const std::string contents = document.ContentsBytes();
    const std::string seed = std::string(1, static_cast<char>(i)) + std::string(1, '\3') + contents.substr(2);
    kivfuzz::WriteFile(folder + std::to_string(kivfuzz::kDeviceTypes[i]), seed);
    // The whole device file too, for the compound-file reader's seeds.
    document.OnSaveDocument(folder + std::to_string(kivfuzz::kDeviceTypes[i]) + ".kiv");
  }
  std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kivfuzz::StartDeviceTarget(argc, argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 256 * 1024) return 0;
  HostStub& host = kivfuzz::Setup();
  const unsigned word = kivfuzz::kDeviceTypes[data[0] % kivfuzz::kDeviceTypeCount] + 20u * (data[1] % 4);
  std::string contents;
  contents.push_back(static_cast<char>(word & 0xFF));
  contents.push_back(static_cast<char>(word >> 8));
  contents.append(reinterpret_cast<const char*>(data + 2), size - 2);

  CKivDoc document(false);
  try {
    CArchive archive(contents);
    document.Serialize(archive);
  } catch (const CArchiveException&) {
    if (document.Device() != nullptr) std::abort();
    host.messages.clear();
    return 0;
  }
  if (document.Device() != nullptr) {
    const std::string again = document.ContentsBytes();
    CKivDoc reread(false);
    CArchive archive(again);
    reread.Serialize(archive);
    if (reread.ContentsBytes() != again) std::abort();
  }
  host.messages.clear();
  return 0;
}
