#pragma once
// The compiled string table of the Language library (generated from strings.tsv).

namespace kiv::language {

struct StringEntry {
  unsigned id;
  unsigned length;
  const char* text;  // Windows-1252 bytes, NUL-terminated
};

// Sorted by id.
extern const StringEntry kStringTable[];
extern const unsigned kStringTableSize;

}  // namespace kiv::language
