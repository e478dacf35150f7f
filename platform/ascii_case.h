#pragma once
// Names compared without regard to the case of ASCII letters, as the settings store and the
// compound files match their value, key and entry names. Other bytes (Windows-1252 accents,
// UTF-8 sequences) must match exactly.

#include <string_view>

inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool SameAsciiFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}
