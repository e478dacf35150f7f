// Feeds arbitrary text to the settings values parser and checks that what it accepts
// comes back unchanged through the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<RegNamedValue> values = ParseRegistryValues(text);
  if (ParseRegistryValues(FormatRegistryValues(values)) != values) std::abort();
  return 0;
}
