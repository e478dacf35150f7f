// The string-table generator: escapes, Windows-1252 conversion and refusal of bad tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct GenResult {
  int status;
  std::string output;
};

GenResult Generate(const std::string& table) {
  const fs::path dir = fs::temp_directory_path() / ("kiv_gen_strings_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "s.tsv", std::ios::binary) << table;
  const std::string command = "python3 " KIV_SOURCE_DIR "/language/gen_strings.py '" +
                              (dir / "s.tsv").string() + "' '" + (dir / "s.cpp").string() +
                              "' 2>/dev/null";
  GenResult run{std::system(command.c_str()), {}};
  std::ifstream in(dir / "s.cpp", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  fs::remove_all(dir);
  return run;
}

TEST(GenStringsTest, WritesWindows1252BytesAndEscapes) {
  const GenResult run = Generate("# comment\n5\tA\\tB\\nC\\\\D \"q\" \xC2\xB0" "F m\xC2\xB3/h\n3\t??\n");
  ASSERT_EQ(run.status, 0);
  // Sorted by id, byte counts exact, ° as 0xB0 and ³ as 0xB3.
  EXPECT_NE(run.output.find("{3, 2, \"\\077\\077\"},\n    {5, 19, \"A\\011B\\012C\\\\D \\\"q\\\" \\260F m\\263/h\"},"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("kStringTableSize = 2;"), std::string::npos);
}

TEST(GenStringsTest, RefusesBadTables) {
  const char* const bad[] = {
      "5\tone\n5\ttwo\n",           // duplicate id
      "5\t\xE2\x82\xAC ok\n6\t\xCE\xA9\n",  // Greek omega has no Windows-1252 byte
      "x5\ttext\n",                 // bad id
      "5 text\n",                   // no tab
      "70000\ttext\n",              // id out of range
  };
  for (const char* table : bad) EXPECT_NE(Generate(table).status, 0) << table;
}

}  // namespace
