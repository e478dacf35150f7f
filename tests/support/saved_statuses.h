#pragma once
// The status word each parameter record of a saved device file holds, read from the file's
// own bytes: a value saved as waiting for its first read opens as unknown all the same, so
// only the file tells what the save wrote.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "core/dev_obj.h"
#include "core/parameter.h"
#include "framework/archive/archive.h"
#include "framework/compound.h"

namespace kivtest {

// (parameter id, saved status word) for each record of the file at path, in the device's
// list order. The records follow one another in that order and end before the four bytes of
// the embedded-item count; each is as long as the record the same parameter of `device`
// (the device saved, or the file opened again) writes now. Empty when the file cannot be read
// or its records do not fit.
inline std::vector<std::pair<uint16_t, uint16_t>> SavedStatusWords(const std::string& path, const CDevObj& device) {
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const CCompoundFile compound = CCompoundFile::FromBytes(file);
  const std::string* contents = compound.Stream("Contents");
  if (contents == nullptr || contents->size() < sizeof(uint32_t)) return {};
  const std::list<CParameter*>& parameters = device.Parameters();
  std::vector<std::pair<uint16_t, uint16_t>> statuses;
  size_t end = contents->size() - sizeof(uint32_t);
  for (auto it = parameters.rbegin(); it != parameters.rend(); ++it) {
    CArchive record;
    (*it)->Serialize(record);
    if (end < record.Buffer().size() || end < 2) return {};
    const auto status = static_cast<uint16_t>(static_cast<uint8_t>((*contents)[end - 2]) |
                                              static_cast<uint8_t>((*contents)[end - 1]) << 8);
    statuses.emplace(statuses.begin(), (*it)->GetId(), status);
    end -= record.Buffer().size();
  }
  return statuses;
}

}  // namespace kivtest
