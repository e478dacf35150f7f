// Every string id that the program's sources load must exist in the string table.
//
// Convention: a source loads a text either with a literal id, Host().LoadString(<number>)
// or LoadQString(<number>), or through a named constant whose name starts with kStr and a
// capital letter, or with IDS_, and whose value is a number ("constexpr unsigned kStrUploadFailed = 31062;").
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "framework/language_library.h"
#include "test_app.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

struct Use {
  std::string file;
  unsigned id;
};

std::vector<Use> ScanSources(const fs::path& root) {
  static const std::regex kLoad(R"(\bLoad(?:Q)?String\s*\(\s*(\d+)\s*\))");
  static const std::regex kConstant(R"(\b(?:kStr[A-Z]|IDS_)\w*\s*=\s*(\d+)\b)");
  std::vector<Use> uses;
  for (const char* module : {"platform", "framework", "core", "catalogue", "app", "models", "cards", "wizard"}) {
    const fs::path dir = root / module;
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      for (const std::regex* pattern : {&kLoad, &kConstant}) {
        for (std::sregex_iterator it(source.begin(), source.end(), *pattern), end; it != end; ++it) {
          uses.push_back({entry.path().string(), static_cast<unsigned>(std::stoul((*it)[1]))});
        }
      }
    }
  }
  return uses;
}

TEST(StringIdsTest, EveryLoadedIdHasAText) {
  auto& library = test::Library();
  ASSERT_TRUE(library.IsLoaded());
  for (const Use& use : ScanSources(KIV_SOURCE_DIR)) {
    EXPECT_FALSE(library.LoadString(use.id).empty()) << use.file << " loads string " << use.id
                                                      << ", which the string table lacks";
  }
}

TEST(StringIdsTest, ScannerFindsBothForms) {
  // One folder per process: the same test of another build may run at the same time.
  const fs::path root =
      fs::temp_directory_path() / ("kiv_string_ids_scan_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "core");
  std::ofstream(root / "core" / "a.cpp") << "auto t = Host().LoadString(31062);\n"
                                            "constexpr unsigned kStrTitle = 128;\n"
                                            "enum { IDS_BAD = 9 };\n"
                                            "constexpr short kStreamIncomplete = 2;\n";
  const auto uses = ScanSources(root);
  fs::remove_all(root);
  std::set<unsigned> ids;
  for (const Use& u : uses) ids.insert(u.id);
  EXPECT_EQ(ids, (std::set<unsigned>{31062, 128, 9}));
}

}  // namespace
}  // namespace kiv
