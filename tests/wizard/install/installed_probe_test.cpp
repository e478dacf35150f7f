// Run by installed_kiv.sh from an installation in a temporary prefix, with the build tree
// hidden: the program's own start-up finds its Language library, its data set and its
// graph plug-in in the installation, and the wizard's density page draws its graph.

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/system.h"
#include "tests/wizard/pages/wizard_fixture.h"
#include "wizard/pages/fit_pages.h"

namespace kivtest {
namespace {

constexpr int kDensityIndex = 11;

// The file a shared library of that name is mapped from in this process, or "".
std::string MappedFrom(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (path.size() > library.size() && path.compare(path.size() - library.size(), library.size(), library) == 0 &&
        path[path.size() - library.size() - 1] == '/') {
      return path;
    }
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
}

}  // namespace
}  // namespace kivtest
