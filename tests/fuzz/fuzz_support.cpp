#include "tests/fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/kiv_doc.h"
#include "core/dev_obj.h"
#include "framework/language_library.h"
#include "models/registry/device_models.h"

// Fontconfig keeps caches of its own that it never frees; they are not the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// A device object is some thousand small allocations, and each input builds or changes a
// good part of one. By default AddressSanitizer records the call stack of every allocation,
// fills the first 4 KiB of it, and holds 256 MB of freed blocks back before reusing them, so
// that almost every allocation touched a new page; the three took more than half of each
// input's time. The targets keep a short fill (a flag or pointer read before it is set still
// shows as garbage), a 16 MB quarantine (several inputs' worth: a block used after it was
// freed within an input is still caught) and no allocation stacks: to see where a reported
// block was allocated and freed, run the crashing input again with
// ASAN_OPTIONS=malloc_context_size=30 (the environment overrides these).
extern "C" const char* __asan_default_options() { return "malloc_context_size=0:max_malloc_fill_size=64:quarantine_size_mb=16"; }

namespace kivfuzz {

HostStub& Setup() {
  static HostStub* host = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "kiv_fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    auto* library = new kiv::LanguageLibrary;
    if (!library->Load()) {
      std::fprintf(stderr, "libLanguage.so not found\n");
      std::abort();
    }
    kiv::LanguageLibrary::SetCurrent(library);
    auto* stub = new HostStub;
    // The string table does not change while the process runs: each text is fetched from
    // the library once. The device classes ask for their names over and over (a generic
    // device's row names at every lookup by name), and the fuzzer runs them by the million.
    auto* texts = new std::unordered_map<unsigned, std::string>;
    stub->stringSource = [library, texts](unsigned id) {
      auto it = texts->find(id);
      if (it == texts->end()) it = texts->emplace(id, library->LoadString(id)).first;
      return it->second;
    };
    SetHost(stub);
    RegisterDeviceModels();
    return stub;
  }();
  return *host;
}

const std::string& Folder() {
  static const std::string folder = [] {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kiv_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string() + "/";
  }();
  return folder;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  // Written over the old bytes in place and cut to their length: replacing the file (fopen
  // "wb") empties it first, and ext4 writes a file emptied and written again to disk when it
  // is closed, which took a quarter of the time of a target writing every input to a file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    const ssize_t wrote = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    ok = wrote > 0;
    if (ok) done += static_cast<size_t>(wrote);
  }
  ok = ok && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  return ::close(fd) == 0 && ok;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  return WriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string SeedFolder() {
  const char* folder = std::getenv("KIV_FUZZ_WRITE_SEEDS");
  return folder == nullptr ? std::string() : std::string(folder) + "/";
}

void DeviceInputFlags(int* argc, char*** argv) {
  static std::vector<char*> arguments;
  static char plainSchedule[] = "-entropic=0";
  const std::vector<char*> given(*argv, *argv + *argc);
  arguments.clear();
  if (!given.empty()) arguments.push_back(given[0]);
  arguments.push_back(plainSchedule);
  if (!given.empty()) arguments.insert(arguments.end(), given.begin() + 1, given.end());
  *argc = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  *argv = arguments.data();
}

void StartDeviceTarget(int* argc, char*** argv, void (*writeSeeds)(const std::string& folder)) {
  DeviceInputFlags(argc, argv);
  Setup();
  if (!SeedFolder().empty()) writeSeeds(SeedFolder());
}

std::unique_ptr<CDevObj> NewDevice(uint16_t deviceType, CStatusSink* sink) {
  return CKivDoc::NewDevice(deviceType, sink, Setup().LanguageCode(), nullptr, false);
}

std::unique_ptr<CDevObj> NewDocumentDevice(uint16_t deviceType, CStatusSink* sink) {
  return CKivDoc::NewDocumentDevice(deviceType, sink, Setup().LanguageCode(), nullptr, false);
}

KeptDevice::KeptDevice(uint16_t deviceType, DeviceBuilder build)
    : device_(build(deviceType, &sink_)), pristine_(build(deviceType, &sink_)) {
  if (!device_ || !pristine_) {
    std::fprintf(stderr, "No device class for type %u\n", static_cast<unsigned>(deviceType));
    std::abort();
  }
}

KeptDevice::~KeptDevice() = default;

void KeptDevice::Restore() { device_->CopyValuesFrom(*pristine_); }

}  // namespace kivfuzz
