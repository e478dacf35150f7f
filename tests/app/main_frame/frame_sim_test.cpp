// The main window against the transmitter simulator playing the direct interface: the
// panes show the working line, the timer's ticks service the real link, and the operator
// manual opens for the language of the system.

#include <unistd.h>

#include <atomic>

#include "framework/help.h"
#include "platform/serial_posix.h"
#include "tests/app/app_fixture.h"
#include "tests/sim/direct_interface.h"
#include "tests/sim/sim_transport.h"
#include "tests/support/sim_counting_port.h"
#include "tests/support/sim_line_watch.h"

namespace kivtest {
namespace {

using namespace std::chrono_literals;

class FrameSimTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    sim.SetResponder(&device);
    Machine().SetString(MachineKey("Options"), "Linkbox", sim.SlavePath());
    ASSERT_TRUE(watch.Open(sim));
    // Every wait of the link on the fake clock lets the simulator answer first.
    clock.SetSleepHook([this](uint32_t) { CatchUp(); });
    app.makeLink = [this] {
      auto owned = std::make_unique<SimCountingPort>(sim, SimCountingPort::Writes::Free);
      port = owned.get();
      return std::make_unique<CCommObj>(std::move(owned));
    };
  }
  void TearDown() override {
    if (app.IsStarted()) app.ExitInstance();
    port = nullptr;
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    watch.Close();
    AppTest::TearDown();
  }
  void CatchUp() {
    if (port) sim.WaitForReceived(port->written, 2s);
    watch.Settle(sim);
  }

  // Main timer ticks, 165 ms apart on the fake clock.
  void Ticks(int count) {
    for (int tick = 0; tick < count; ++tick) {
      app.MainFrame()->OnTimer(CMainFrame::kMainTimerId);
      CatchUp();
      clock.Advance(CMainFrame::kMainTimerPeriodMs);
    }
  }

  SimTransport sim;
  DirectInterface device;
  SimLineWatch watch;
  SimCountingPort* port = nullptr;
  TestApp app;
};

TEST_F(FrameSimTest, PanesShowTheWorkingDirectInterface) {
  ASSERT_TRUE(app.InitInstance({"kiv", "-Embedding"}));
  CMainFrame* frame = app.MainFrame();
  // The link found the interface at start-up; it becomes usable after service ticks.
  ASSERT_TRUE(app.Link()->DirectPresent());
  EXPECT_FALSE(frame->OperatorManualEnabled());
  Ticks(5);
  EXPECT_TRUE(app.Link()->IsDirectConnected());
  EXPECT_EQ(frame->PaneText(CMainFrame::kLinePane), QStringLiteral("SERIAL OK "));
  EXPECT_EQ(frame->PaneText(CMainFrame::kModePane), QStringLiteral("ANALOG"));
  EXPECT_EQ(frame->PaneText(CMainFrame::kBatteryPane), QString());
  EXPECT_TRUE(frame->IsPaneEnabled(CMainFrame::kBatteryPane));
}

TEST_F(FrameSimTest, OperatorManualOpensTheManualOfTheSystemLanguage) {
  ASSERT_TRUE(app.InitInstance({"kiv", "-Embedding"}));
  app.ReadLanguage(QLocale(QLocale::French, QLocale::France));
  ASSERT_EQ(app.LanguageCode(), 19);
  app.settings.programPath = "/opt/kiv/";
  CMainFrame* frame = app.MainFrame();
  Ticks(5);
  std::vector<QUrl> opened;
  const kiv::help::UrlOpener previous = kiv::help::SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  ASSERT_TRUE(frame->OperatorManualEnabled());
  frame->OnCommand(CMainFrame::kCmdOperatorManual);
  app.settings.programPath = "/opt/kiv";
  frame->OnCommand(CMainFrame::kCmdOperatorManual);
  kiv::help::SetUrlOpener(previous);
  const std::vector<QUrl> expected = {QUrl("file:///opt/kiv/manfr.doc"), QUrl("file:///opt/kiv/manfr.doc")};
  EXPECT_EQ(opened, expected);
}

}  // namespace
}  // namespace kivtest
