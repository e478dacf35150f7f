// Feeds arbitrary bytes to the property-table loader as the file of one table kind, then
// reads back every section and row through the getters. A damaged file may only end in
// CDatabaseException; nothing may read outside its data, loop for ever or crash.
//
// Input: the first byte chooses the table kind and the resource language, the rest is the
// file; its last byte also chooses the section whose row one past the end must be refused.
// Kept between inputs: the host with its string table and the folder with the one file each
// input rewrites; every table object is built afresh for its input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "core/exceptions.h"
#include "core/host_stub.h"
#include "wizard/property_table.h"
#include "wizard/property_tables.h"
#include "wizard/sensor_table.h"

namespace {

HostStub& FuzzHost() {
  static HostStub host = [] {
    HostStub h;
    const char* texts[][2] = {
        {"35000", "vapor viscosity"}, {"35001", "liquid viscosity"}, {"35002", "liquid density"},
        {"35003", "pipe schedule"},   {"35004", "fixed properties"}, {"35006", "element configuration"},
        {"35007", "reynolds exponent"}, {"35008", "version"},        {"35009", "name"},
        {"35010", "expansion coefficient"}, {"35011", "r1"},         {"35012", "r2"},
        {"35013", "liquid"},          {"35014", "gas"},              {"35015", "steam"},
        {"35016", "pitot"},           {"35017", "xy units"},         {"35018", "molecular weight"},
        {"36192", "sensor configuration"}, {"142", "c"}, {"143", "f"}, {"144", "k"},
        {"145", "lb/ft*sec"}, {"146", "r"}, {"147", "lbmol/ft^3"}, {"149", "lb/ft^3"},
        {"32716", "in"}, {"32717", "ft"}, {"32713", "m"}, {"32721", "lb/ft\xB3"}, {"32756", "cP"},
        {"31001", "FluidPath"}, {"31005", "PipePath"}, {"31007", "ElementPath"},
        {"31009", "MaterialPath"}, {"32083", "SensorPath"},
    };
    for (const auto& t : texts) h.strings[static_cast<unsigned>(std::atoi(t[0]))] = t[1];
    for (unsigned i = 0; i < 7; ++i) h.strings[36193 + i] = "segment " + std::to_string(i + 1) + "(limit)";
    for (unsigned s = 0; s < 6; ++s) {
      for (unsigned c = 0; c < 4; ++c) {
        h.strings[36200 + 4 * s + c] =
            "segment " + std::to_string(s + 1) + "(" + std::string(1, static_cast<char>('a' + c)) + ")";
      }
    }
    for (unsigned c = 0; c < 4; ++c) h.strings[36224 + c] = std::string("dl curve ") + static_cast<char>('a' + c);
    return h;
  }();
  return host;
}

// The loader reads only from a folder, so each input is written to the same file there; a
// memory-backed folder (where the system has one) keeps that write off the disk.
const std::string& Folder() {
  static const std::string folder = [] {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    const std::string path = (base / ("kiv_fuzz_tables_" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(path);
    // The folder holds memory, so it goes when the process ends (a crash leaves it).
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all("/dev/shm/kiv_fuzz_tables_" + std::to_string(::getpid()), ignored);
    });
    return path;
  }();
  return folder;
}

// Reads every section; the row one past the end is asked of the section the input chooses
// (checkedSection modulo the section count) only: each refusal is a thrown exception, and
// eight of them took a sixth of an input.
void ReadEverything(const CDatabase& table, unsigned checkedSection) {
  const unsigned sections[] = {35000, 35001, 35002, 35003, 35004, 35006, 35010, 36192};
  constexpr unsigned kSectionCount = sizeof sections / sizeof sections[0];
  for (unsigned i = 0; i < kSectionCount; ++i) {
    const unsigned id = sections[i];
    CStringX u1, u2;
    table.GetUnits(id, u1, u2);
    const uint16_t rows = table.GetRowCount(id);
    for (uint16_t r = 0; r < rows; ++r) {
      CStringX a, b, c;
      double x = 0, y = 0, z = 0;
      table.GetTextTriple(id, r, a, b, c);
      table.GetNumberTriple(id, r, x, y, z);
      CDatabase::IsNumber(a.Str());
      CStringX().Evaluate(b.Str());
    }
    if (i != checkedSection % kSectionCount) continue;
    try {
      CStringX a, b;
      table.GetTextPair(id, rows, a, b);  // one past the end: refused
      std::abort();
    } catch (const CDatabaseException&) {
    }
  }
  std::vector<std::string> names;
  table.ListSections(names);
}

template <class Table>
void Run(unsigned checkedSection) {
  Table table;
  table.SetFolder(Folder());
  try {
    table.Load("t");
  } catch (const CDatabaseException& e) {
    if (e.Message().IsEmpty()) std::abort();
  }
  ReadEverything(table, checkedSection);
  if constexpr (std::is_same_v<Table, CMatDatabase>) {
    double coefficient = 0;
    table.GetExpansionCoefficient(100.0, coefficient);
  }
}

}  // namespace

// This target does not link the shared fuzz support, so it carries the same allocator
// options: no allocation stack traces and a short fill of fresh blocks, which otherwise
// cost more than the loader itself.
extern "C" const char* __asan_default_options() {
  return "malloc_context_size=0:max_malloc_fill_size=64:quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static ScopedHost scoped(FuzzHost());
  // The first byte chooses the table kind and the resource language.
  const uint8_t kind = data[0] % 5;
  const int language = (data[0] & 0x80) ? 7 : 14;
  SetResourceLanguageSource([language] { return language; });
  const std::string path = Folder() + "t.txt";
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 1) std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
  } else {
    return 0;
  }
  // The last byte chooses the section whose end is checked.
  const unsigned checked = data[size - 1];
  switch (kind) {
    case 0: Run<CFluidDatabase>(checked); break;
    case 1: Run<CElemDatabase>(checked); break;
    case 2: Run<CMatDatabase>(checked); break;
    case 3: Run<CPipeDatabase>(checked); break;
    default: Run<CSensorDatabase>(checked); break;
  }
  return 0;
}
