#pragma once
// Device files as another program writes them: a file this program saved, with the bytes of
// a record changed where the other program's files hold what this program's do not, for the
// tests that open such a file and download it.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace kivtest {

// The record of the Velmor's sensor name "Custom" (a text value) with 0 in its choice field,
// which the text does not use and this program's own files hold as 255 (the record: the
// text with its length byte, the number as a 4-byte float, the choice as a little-endian
// short). False when the record is not found once.
inline bool ForeignCustomSensorRecord(std::string& file) {
  const std::string ours("\x06" "Custom", 7);
  const size_t at = file.find(ours);
  if (at == std::string::npos || file.find(ours, at + 1) != std::string::npos) return false;
  const size_t choice = at + ours.size() + 4;
  if (file.compare(choice, 2, std::string("\xFF\x00", 2)) != 0) return false;
  file[choice] = '\0';
  return true;
}

// The file at path rewritten with change applied to its bytes; false when the file cannot be
// read or change finds nothing to change.
inline bool RewriteFile(const std::string& path, bool (*change)(std::string& file)) {
  std::string file;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (!change(file)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << file;
  return static_cast<bool>(out);
}

}  // namespace kivtest
