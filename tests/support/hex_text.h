#pragma once
// Bytes as the wire tests compare them: upper-case hex pairs separated by spaces.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string HexText(const std::vector<uint8_t>& bytes) {
  std::string out;
  char hex[4];
  for (uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, out.empty() ? "%02X" : " %02X", b);
    out += hex;
  }
  return out;
}
