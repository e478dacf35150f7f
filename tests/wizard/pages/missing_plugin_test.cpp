// A control plug-in that cannot be loaded is told once, in the log and in a message with
// the loader's reason, however often a page asks for its control; the page itself still
// opens without the graph.

#include <fstream>
#include <iterator>

#include "framework/controls/control_registry.h"
#include "framework/controls/display_controls.h"
#include "graph/graph_dispids.h"
#include "tests/wizard/pages/wizard_fixture.h"
#include "wizard/pages/fit_pages.h"

namespace kivtest {
namespace {

constexpr int kDensityIndex = 11;

class MissingPluginTest : public WizardTest {
 protected:
  void TearDown() override {
    kiv::display::RegisterPluginControls();
    WizardTest::TearDown();
  }
  std::string Log() const {
    std::ifstream in(LogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(MissingPluginTest, AMissingGraphPluginIsToldOnce) {
  kiv::controls::ControlRegistry::Register(kiv::graph::kGraphClsid, "libkiv_absent_graph.so");
  Set(469, "Dyn. Corrections w/Extensions");
  Set(556, "Dynamic Corrections");
  Set(557, "Liquid");
  Set(606, "Mass");
  Set(559, "Water");
  for (int round = 0; round < 2; ++round) {
    auto sheet = std::make_unique<CWizSheet>(QStringLiteral("Orlin"), device.get(), nullptr, kDensityIndex);
    ASSERT_TRUE(sheet->Start()) << Messages();
    auto* page = static_cast<CFitPage*>(sheet->ActivePage());
    EXPECT_FALSE(page->Graph().IsBound());
  }
  ASSERT_EQ(script.messages.size(), 1u) << Messages();
  EXPECT_EQ(script.messages[0].text,
            QStringLiteral("Internal application error.\n\nlibkiv_absent_graph.so: cannot open shared object "
                           "file: No such file or directory"));
  const std::string log = Log();
  const std::string line =
      "Control library libkiv_absent_graph.so cannot be loaded: libkiv_absent_graph.so: cannot open shared "
      "object file: No such file or directory";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << "told twice";
}

}  // namespace
}  // namespace kivtest
