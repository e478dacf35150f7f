// Run by installed_kiv.sh from an installation in a temporary prefix, with the build tree
// hidden where a private mount namespace can be had: the program's own start-up finds its
// Language library, its data set and its graph plug-in in the installation, the wizard's
// density page draws its graph, and every library comes from the installation.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/system.h"
#include "tests/wizard/pages/wizard_fixture.h"
#include "wizard/pages/fit_pages.h"

namespace kivtest {
namespace {

constexpr int kDensityIndex = 11;

// Every file mapped into this process, each once.
std::set<std::string> MappedFiles() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> files;
  std::string line;
  while (std::getline(maps, line)) {
    const size_t slash = line.find('/');
    if (slash != std::string::npos) files.insert(line.substr(slash));
  }
  return files;
}

// The file a shared library of that name is mapped from in this process, or "".
std::string MappedFrom(const std::string& library) {
  for (const std::string& path : MappedFiles()) {
    if (std::filesystem::path(path).filename() == library) return path;
  }
  return std::string();
}

class InstalledKivTest : public WizardTest {
 protected:
  // The installation's data set, copied into the empty data folders at start-up.
  bool UsesFixtureTables() const override { return false; }
};

TEST_F(InstalledKivTest, WizardPageDrawsItsGraphFromTheInstallation) {
  const char* prefixVariable = std::getenv("KIV_INSTALL_PREFIX");
  ASSERT_NE(prefixVariable, nullptr) << "run by installed_kiv.sh";
  const std::string prefix = prefixVariable;
  EXPECT_EQ(ProgramFolder(), prefix + "/share/kiv/");
  EXPECT_EQ(MappedFrom("libLanguage.so"), prefix + "/bin/libLanguage.so");

  Set(469, "Dyn. Corrections w/Extensions");
  Set(556, "Dynamic Corrections");
  Set(557, "Liquid");
  Set(606, "Mass");
  Set(559, "Water");
  Set(590, "50");
  Set(588, "300");
  Set(592, "2");
  auto sheet = std::make_unique<CWizSheet>(QStringLiteral("Orlin"), device.get(), nullptr, kDensityIndex);
  ASSERT_TRUE(sheet->Start()) << Messages();
  sheet->show();
  auto* page = static_cast<CFitPage*>(sheet->ActivePage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->Graph().IsBound()) << Messages();
  ASSERT_NE(page->TableData(), nullptr);
  EXPECT_EQ(page->AverageErrorText().back(), '%');
  EXPECT_EQ(page->Graph().GetXmin(), 50.0);
  EXPECT_EQ(MappedFrom("libgraph.so"), prefix + "/bin/libgraph.so");
  EXPECT_TRUE(script.messages.empty()) << Messages();

  // Whether or not the build tree could be hidden: nothing is mapped from it, and a file
  // that the installation holds is mapped from the installation, not from anywhere else.
  const char* buildVariable = std::getenv("KIV_BUILD_TREE");
  ASSERT_NE(buildVariable, nullptr) << "run by installed_kiv.sh";
  const std::string buildTree = std::string(buildVariable) + "/";
  for (const std::string& path : MappedFiles()) {
    EXPECT_NE(path.rfind(buildTree, 0), 0u) << path << " is mapped from the build tree";
    const std::string name = std::filesystem::path(path).filename();
    if (std::filesystem::exists(prefix + "/bin/" + name)) {
      EXPECT_EQ(path, prefix + "/bin/" + name) << name << " is mapped from outside the installation";
    }
  }
}

}  // namespace
}  // namespace kivtest
