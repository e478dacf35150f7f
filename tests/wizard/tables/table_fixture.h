#pragma once
// Shared set-up of the property-table tests: the program's string table behind a stub host,
// a temporary data folder per table kind named in the host's settings, and helpers that
// write table files byte for byte.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/exceptions.h"
#include "core/host_stub.h"
#include "wizard/property_table.h"

namespace table_test {

namespace fs = std::filesystem;

// language/strings.tsv as Windows-1252 bytes (the file is UTF-8; the tables' texts lie in
// Latin-1, so every code point below 256 becomes its byte).
inline std::map<unsigned, std::string> ProgramStrings() {
  std::map<unsigned, std::string> table;
  std::ifstream in(std::string(KIV_FIXTURES_DIR) + "/../../language/strings.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string text;
    const std::string utf8 = line.substr(tab + 1);
    for (size_t i = 0; i < utf8.size(); ++i) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (c < 0x80) {
        text.push_back(static_cast<char>(c));
      } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
        const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
        text.push_back(cp < 0x100 ? static_cast<char>(cp) : '?');
      } else {
        while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
        text.push_back('?');
      }
    }
    table[static_cast<unsigned>(std::stoul(line.substr(0, tab)))] = text;
  }
  return table;
}

inline std::string FixturePath(const std::string& kind, const std::string& file) {
  return std::string(KIV_FIXTURES_DIR) + "/tables/" + kind + "/" + file;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A host with the program's strings and one temporary folder per table kind, each named
// in the settings as the application names it ("FluidPath" ...), ending with '/'.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.strings = ProgramStrings();
    root = fs::temp_directory_path() /
           ("kiv_tables_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    for (const char* kind : {"Fluid", "Pipe", "Element", "Material", "Sensor"}) {
      fs::create_directories(root / kind);
      host.optionStrings[std::string(kind) + "Path"] = (root / kind).string() + "/";
    }
  }
  void TearDown() override {
    SetResourceLanguageSource(nullptr);
    fs::remove_all(root);
  }

  std::string Folder(const std::string& kind) const { return (root / kind).string() + "/"; }

  // Writes <kind folder>/<name>.txt.
  void WriteTable(const std::string& kind, const std::string& name, const std::string& bytes) {
    WriteBytes(Folder(kind) + name + ".txt", bytes);
  }
  // The folder of a fixture kind ("fluid" -> the "Fluid" folder).
  std::string FolderOfKind(std::string kind) const {
    if (!kind.empty()) kind[0] = static_cast<char>(kind[0] - 'a' + 'A');
    return Folder(kind);
  }
  // Copies a fixture file (tests/fixtures/tables/<kind>/) into the kind's folder.
  void CopyFixture(const std::string& kind, const std::string& file) {
    WriteBytes(FolderOfKind(kind) + file, ReadBytes(FixturePath(kind, file)));
  }

  // The message of the CDatabaseException that loading the table raises, or "" when the
  // load succeeds.
  template <class Table>
  std::string LoadError(const std::string& name) {
    Table table;
    try {
      table.Load(name);
    } catch (const CDatabaseException& e) {
      return e.Message().Str();
    }
    return "";
  }

  HostStub host;
  ScopedHost scoped{host};
  fs::path root;
};

}  // namespace table_test
