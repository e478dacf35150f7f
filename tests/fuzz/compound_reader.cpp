// Feeds damaged compound files to the reader, and writes back what it accepts. Half the
// inputs are taken as they are; the other half are patched into a valid file (an offset,
// then the bytes to lay over it), so that the reader's deeper paths are reached.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/compound.h"

// libgsf is not built with the sanitizers; its own allocations on error paths are not
// ours to judge, so leak checking is off for this target.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

const std::string& ValidFile() {
  static const std::string bytes = [] {
    CCompoundFile file;
    file.SetStream("Contents", std::string(40, 'c'));
    CCompoundStorage& item = file.AddStorage("Embedding 1");
    item.SetClassId({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    item.SetStream("\x01Ole", std::string(20, 'o'));
    item.SetStream("CONTENTS", std::string(5000, 'b'));
    item.AddStorage("Inner").SetStream("Data", std::string(100, 'd'));
    return file.ToBytes();
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  if (size >= 3 && (data[0] & 1) != 0) {
    std::string patched = ValidFile();
    size_t offset = (static_cast<size_t>(data[1]) << 8 | data[2]) % patched.size();
    for (size_t i = 3; i < size && offset < patched.size(); ++i) patched[offset++] = static_cast<char>(data[i]);
    input = std::move(patched);
  }
  try {
    const CCompoundFile file = CCompoundFile::FromBytes(input);
    (void)file.ToBytes();
  } catch (const CCompoundFileException&) {
  }
  return 0;
}
