// The main window on the offscreen platform: the link panes of the status bar, the main
// timer's tick (logo, tick to the views, identification poll, link service step, re-entry
// guard), the Diagnostics button's status bitmaps, help and manuals, the context menu and
// the tip item of the Help menu.

#include <QContextMenuEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QSignalSpy>
#include <QStatusBar>
#include <functional>
#include <vector>

#include "app/child_frame.h"
#include "framework/help.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "framework/menu_builder.h"
#include "tests/app/app_fixture.h"

namespace kivtest {
namespace {

// --- Test doubles -------------------------------------------------------------------

// The link as the panes read it, with counts of the queries that have side effects.
struct FakeLinkStatus : CLinkStatusSource {
  short portStatus = 5;
  bool direct = false;
  bool box = false;
  short lineCheck = 5;
  short modemMode = 0;
  short statusWord = 0;
  int lineChecks = 0;
  int modeQueries = 0;

  short GetPortStatus() override { return portStatus; }
  bool IsDirectConnected() override { return direct; }
  bool BoxPresent() override { return box; }
  short CheckLineErrors() override {
    ++lineChecks;
    return lineCheck;
  }
  short GetModemMode() override {
    ++modeQueries;
    return modemMode;
  }
  short GetModemStatusWord() override { return statusWord; }
};

// A frame whose tick steps are counted; the activity and the poll can be scripted.
class CountingFrame : public CMainFrame {
 public:
  int activity = 0;
  int broadcasts = 0;
  int polls = 0;
  int services = 0;
  std::vector<std::string> order;
  std::function<void()> duringPoll;
  QPoint trackedAt;
  QMenu* tracked = nullptr;

  using CMainFrame::BroadcastTimer;

 protected:
  int TimerActivity() override { return activity; }
  void BroadcastTimer() override {
    ++broadcasts;
    order.push_back("broadcast");
  }
  void PollIdentificationDevice() override {
    ++polls;
    order.push_back("poll");
    if (duringPoll) duringPoll();
  }
  void ServiceLinkStep() override {
    ++services;
    order.push_back("service");
  }
  void TrackPopup(QMenu* menu, const QPoint& globalPos) override {
    tracked = menu;
    trackedAt = globalPos;
  }
};

// The application with its frame replaced and a scripted status-scan target.
class FrameApp : public TestApp {
 public:
  bool countingFrame = false;
  bool hasTarget = false;
  CDevObj* targetDevice = nullptr;
  uint16_t targetBits = 0;
  QMdiSubWindow* onlineFrame = nullptr;
  int diagnosticsShown = 0;

 protected:
  std::unique_ptr<CMainFrame> CreateMainFrame() override {
    if (countingFrame) return std::make_unique<CountingFrame>();
    return CKivApp::CreateMainFrame();
  }
  bool FindStatusScanTarget(StatusScanTarget& target) override {
    if (!hasTarget) return false;
    target.device = targetDevice;
    target.statusBits = targetBits;
    return true;
  }
  QMdiSubWindow* FindOnlineFrame() override { return onlineFrame; }
  void ShowDiagnosticsOf(QMdiSubWindow* frame) override {
    if (frame == onlineFrame) ++diagnosticsShown;
  }
};

// A parameter that counts its steps; the first step may run a script (a nested tick).
class CountingParameter : public CParameter {
 public:
  explicit CountingParameter(uint16_t id) {
    m_id = id;
    m_kind = PARM_CHOICE;
    m_access = PARM_READABLE;
    m_status = PARM_VALID;
  }
  DeviceResult Step() override {
    ++steps;
    if (duringStep) {
      auto script = std::exchange(duringStep, nullptr);
      script();
    }
    return 0;
  }
  int steps = 0;
  std::function<void()> duringStep;
};

class TestDevice : public CDevObj {
 public:
  TestDevice() : CDevObj(nullptr, nullptr) {}
  CountingParameter* Add(uint16_t id) {
    auto* parameter = new CountingParameter(id);
    AddParameter(parameter, true);
    return parameter;
  }
};

// Counts the tick events a widget receives.
class TickCounter : public QWidget {
 public:
  using QWidget::QWidget;
  int ticks = 0;

 protected:
  void customEvent(QEvent* event) override {
    if (event->type() == CFrameTickEvent::EventType()) ++ticks;
  }
};

// Records what would be opened on the desktop.
class UrlRecorder {
 public:
  UrlRecorder() {
    previous_ = kiv::help::SetUrlOpener([this](const QUrl& url) {
      urls.push_back(url);
      return true;
    });
  }
  ~UrlRecorder() { kiv::help::SetUrlOpener(previous_); }
  std::vector<QUrl> urls;

 private:
  kiv::help::UrlOpener previous_;
};

class MainFrameTest : public AppTest {
 protected:
  std::unique_ptr<FrameApp> StartFrameApp(bool counting) {
    auto app = std::make_unique<FrameApp>();
    app->countingFrame = counting;
    EXPECT_TRUE(app->InitInstance({"kiv", "-Embedding"}));
    return app;
  }
  static CountingFrame& Counting(FrameApp& app) { return *static_cast<CountingFrame*>(app.MainFrame()); }
};

// --- Frame creation -----------------------------------------------------------------

TEST_F(MainFrameTest, CreationBuildsTheToolbarPanesAndStartsTheTimer) {
  auto app = StartFrameApp(false);
  CMainFrame* frame = app->MainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsTimerRunning());
  EXPECT_EQ(CMainFrame::kMainTimerPeriodMs, 165);

  // The toolbar: the 18 items of resource 128, then the gap the logo sits in.
  CLogoToolBar* bar = frame->ToolBar();
  ASSERT_NE(bar, nullptr);
  std::vector<uint32_t> commands;
  for (QAction* action : bar->actions()) {
    const QVariant id = action->property(kiv::MenuBuilder::kCommandProperty);
    commands.push_back(action->isSeparator() ? 0 : id.isValid() ? id.toUInt() : 1);
  }
  const std::vector<uint32_t> expected = {57600, 57601, 57603, 0, 57607, 0, 57635, 57634, 57637, 0,
                                          32789, 32797, 32792, 0, 57664, 57669, 0, 8, 1};
  EXPECT_EQ(commands, expected);
  EXPECT_EQ(bar->BitmapId(), 128u);
  EXPECT_EQ(bar->LogoFrame(), 399u);

  // Pane 0 prompts; pane 2 (ONLINE) is blank and disabled.
  EXPECT_EQ(frame->PaneText(CMainFrame::kMessagePane), QStringLiteral("For Help, press F1"));
  EXPECT_EQ(frame->PaneText(CMainFrame::kOnlinePane), QString());
  EXPECT_FALSE(frame->IsPaneEnabled(CMainFrame::kOnlinePane));
  EXPECT_EQ(CDevObj::ApplicationLink(), app->Link());
  app->ExitInstance();
  EXPECT_EQ(CDevObj::ApplicationLink(), nullptr);
}

// --- Status panes -------------------------------------------------------------------

TEST_F(MainFrameTest, LinePaneTextFollowsThePortStatus) {
  auto app = StartFrameApp(false);
  CMainFrame* frame = app->MainFrame();
  struct Case {
    short status;
    bool direct;
    bool box;
    const char* text;
  };
  const Case cases[] = {
      {0, true, false, "SERIAL OK "},    {2, true, false, "Serial Bad    "},
      {5, false, false, "No Serial     "}, {0, false, true, "SERIAL OK "},
      {2, false, false, ""},             {7, false, false, "No Serial     "},
      {0, false, false, ""},
  };
  for (const Case& c : cases) {
    FakeLinkStatus link;
    link.portStatus = c.status;
    link.direct = c.direct;
    link.box = c.box;
    frame->SetLinkStatusSource(&link);
    frame->OnUpdateLinePane();
    EXPECT_EQ(frame->PaneText(CMainFrame::kLinePane).toStdString(), c.text) << c.status;
    EXPECT_TRUE(frame->IsPaneEnabled(CMainFrame::kLinePane));
  }
  frame->SetLinkStatusSource(nullptr);
}

TEST_F(MainFrameTest, LinePaneIsSetOnlyWhenThePortStatusChanges) {
  auto app = StartFrameApp(false);
  CMainFrame* frame = app->MainFrame();
  FakeLinkStatus link;
  link.portStatus = 0;
  link.direct = true;
  frame->SetLinkStatusSource(&link);
  frame->OnUpdateLinePane();
  EXPECT_EQ(frame->PaneText(CMainFrame::kLinePane), QStringLiteral("SERIAL OK "));
  link.direct = false;  // same status: the text stays
  frame->OnUpdateLinePane();
  EXPECT_EQ(frame->PaneText(CMainFrame::kLinePane), QStringLiteral("SERIAL OK "));
  link.portStatus = 5;
  frame->OnUpdateLinePane();
  EXPECT_EQ(frame->PaneText(CMainFrame::kLinePane), QStringLiteral("No Serial     "));
  frame->SetLinkStatusSource(nullptr);
}

TEST_F(MainFrameTest, ModePaneNamesTheLinkModeAtEveryUpdate) {
  auto app = StartFrameApp(false);
  CMainFrame* frame = app->MainFrame();
  struct Case {
    bool direct;
    bool box;
    short lineCheck;
    short modemMode;
    const char* text;
    int lineChecks;
    int modeQueries;
  };
  const Case cases[] = {
      {true, false, 5, 0, "ANALOG", 1, 0},      {true, false, 0, 0, "COM UNKNOWN", 1, 0},
      {true, true, 5, 2, "ANALOG", 1, 0},       {false, true, 0, 1, "ANALOG", 0, 1},
      {false, true, 0, 5, "ANALOG", 0, 1},      {false, true, 0, 2, "TESSEL4BYTE", 0, 1},
      {false, true, 0, 3, "TESSEL6BYTE", 0, 1}, {false, true, 0, 4, "COM UNKNOWN", 0, 1},
      {false, true, 0, 0, "COM UNKNOWN", 0, 1}, {false, false, 5, 3, "COM UNKNOWN", 0, 0},
  };
  for (const Case& c : cases) {
    FakeLinkStatus link;
    link.direct = c.direct;
    link.box = c.box;
    link.lineCheck = c.lineCheck;
    link.modemMode = c.modemMode;
    frame->SetLinkStatusSource(&link);
    frame->OnUpdateModePane();
    EXPECT_EQ(frame->PaneText(CMainFrame::kModePane).toStdString(), c.text)
        << c.direct << c.box << c.lineCheck << c.modemMode;
    EXPECT_EQ(link.lineChecks, c.lineChecks);
    EXPECT_EQ(link.modeQueries, c.modeQueries);
  }
  frame->SetLinkStatusSource(nullptr);
}

TEST_F(MainFrameTest, BatteryPaneShowsTheBoxStatusWord) {
  auto app = StartFrameApp(false);
  CMainFrame* frame = app->MainFrame();
  struct Case {
    uint16_t word;
    const char* text;
  };
  const Case cases[] = {
      {0x0000, "Modem OK     "},     {0x0101, "Modem Bad      "}, {0x0100, "Modem Low Battery"},
      {0xFFFF, "Modem Unknown    "}, {0x0001, "Modem Bad      "}, {0x0002, "Modem Bad      "},
      {0x0003, "Modem Bad      "},   {0x0102, "Modem Bad      "}, {0x0103, "Modem Bad      "},
      {0x0004, "Modem Unknown    "}, {0x00FF, "Modem Unknown    "},
  };
  FakeLinkStatus link;
  link.box = true;
  frame->SetLinkStatusSource(&link);
  for (const Case& c : cases) {
    link.statusWord = static_cast<short>(c.word);
    frame->OnUpdateBatteryPane();
    EXPECT_EQ(frame->PaneText(CMainFrame::kBatteryPane).toStdString(), c.text) << c.word;
    EXPECT_TRUE(frame->IsPaneEnabled(CMainFrame::kBatteryPane));
  }
  frame->SetLinkStatusSource(nullptr);
}

TEST_F(MainFrameTest, BatteryPaneIsEmptyWithoutTheBoxAndShowsTheWordWhenTheBoxReturns) {
  auto app = StartFrameApp(false);
  CMainFrame* frame = app->MainFrame();
  FakeLinkStatus link;
  link.box = true;
  link.statusWord = 0x100;
  frame->SetLinkStatusSource(&link);
  frame->OnUpdateBatteryPane();
  EXPECT_EQ(frame->PaneText(CMainFrame::kBatteryPane), QStringLiteral("Modem Low Battery"));
  link.box = false;
  frame->OnUpdateBatteryPane();
  EXPECT_EQ(frame->PaneText(CMainFrame::kBatteryPane), QString());
  // The same word as before the box went away is shown again.
  link.box = true;
  frame->OnUpdateBatteryPane();
  EXPECT_EQ(frame->PaneText(CMainFrame::kBatteryPane), QStringLiteral("Modem Low Battery"));
  frame->SetLinkStatusSource(nullptr);
}

TEST_F(MainFrameTest, WithNoInterfaceThePanesShowNoSerialAndComUnknown) {
  // The default test link is on a port that nobody answers.
  auto app = StartFrameApp(false);
  CMainFrame* frame = app->MainFrame();
  ASSERT_FALSE(app->Link()->IsDirectConnected());
  frame->OnIdle();
  EXPECT_EQ(frame->PaneText(CMainFrame::kLinePane), QStringLiteral("No Serial     "));
  EXPECT_EQ(frame->PaneText(CMainFrame::kModePane), QStringLiteral("COM UNKNOWN"));
  EXPECT_EQ(frame->PaneText(CMainFrame::kBatteryPane), QString());
  EXPECT_TRUE(frame->IsPaneEnabled(CMainFrame::kLinePane));
}

// --- Main timer ---------------------------------------------------------------------

TEST_F(MainFrameTest, EachTickBroadcastsPollsAndServicesOnceInThatOrder) {
  auto app = StartFrameApp(true);
  CountingFrame& frame = Counting(*app);
  frame.OnTimer(CMainFrame::kMainTimerId);
  frame.OnTimer(CMainFrame::kMainTimerId);
  EXPECT_EQ(frame.broadcasts, 2);
  EXPECT_EQ(frame.polls, 2);
  EXPECT_EQ(frame.services, 2);
  const std::vector<std::string> order = {"broadcast", "poll", "service", "broadcast", "poll", "service"};
  EXPECT_EQ(frame.order, order);
  // Another timer id is not the main timer.
  frame.OnTimer(CMainFrame::kMainTimerId + 1);
  EXPECT_EQ(frame.polls, 2);
  EXPECT_EQ(frame.TimerDepth(), 0);
}

TEST_F(MainFrameTest, ATickDuringAPumpedWaitDoesNotPollAgain) {
  auto app = StartFrameApp(true);
  CountingFrame& frame = Counting(*app);
  int nestedDepth = 0;
  frame.duringPoll = [&] {
    frame.duringPoll = nullptr;
    // A blocking wait inside the poll pumps events and the next tick arrives.
    nestedDepth = frame.TimerDepth();
    frame.OnTimer(CMainFrame::kMainTimerId);
    frame.OnTimer(CMainFrame::kMainTimerId);
  };
  frame.OnTimer(CMainFrame::kMainTimerId);
  EXPECT_EQ(nestedDepth, 1);
  EXPECT_EQ(frame.broadcasts, 1);
  EXPECT_EQ(frame.polls, 1);
  EXPECT_EQ(frame.services, 1);
  EXPECT_EQ(frame.TimerDepth(), 0);
  // The guard is released: the next tick runs in full.
  frame.OnTimer(CMainFrame::kMainTimerId);
  EXPECT_EQ(frame.polls, 2);
}

TEST_F(MainFrameTest, TheTickPollsTheIdentificationDeviceOnceAndNotInANestedTick) {
  auto app = StartFrameApp(false);
  auto owned = std::make_unique<TestDevice>();
  CountingParameter* parameter = owned->Add(20);
  app->SetIdentificationDevice(std::move(owned));
  CMainFrame* frame = app->MainFrame();
  frame->OnTimer(CMainFrame::kMainTimerId);
  EXPECT_EQ(parameter->steps, 1);
  parameter->duringStep = [&] { frame->OnTimer(CMainFrame::kMainTimerId); };
  frame->OnTimer(CMainFrame::kMainTimerId);
  EXPECT_EQ(parameter->steps, 2);
  frame->OnTimer(CMainFrame::kMainTimerId);
  EXPECT_EQ(parameter->steps, 3);
}

TEST_F(MainFrameTest, TheTickReachesEveryDescendantWidgetOnce) {
  auto app = StartFrameApp(false);
  CMainFrame* frame = app->MainFrame();
  auto* child = new CChildFrame;
  auto* view = new TickCounter;
  auto* inner = new TickCounter(view);
  child->setWidget(view);
  frame->MdiArea()->addSubWindow(child);
  TickCounter outsider;
  frame->OnTimer(CMainFrame::kMainTimerId);
  EXPECT_EQ(view->ticks, 1);
  EXPECT_EQ(inner->ticks, 1);
  EXPECT_EQ(outsider.ticks, 0);
}

TEST_F(MainFrameTest, BringChildToTopRestoresAMinimisedChild) {
  auto app = StartFrameApp(false);
  CMainFrame* frame = app->MainFrame();
  auto* first = new CChildFrame;
  first->setWidget(new QWidget);
  auto* second = new CChildFrame;
  second->setWidget(new QWidget);
  frame->MdiArea()->addSubWindow(first);
  frame->MdiArea()->addSubWindow(second);
  first->show();
  second->show();
  first->showMinimized();
  frame->MdiArea()->setActiveSubWindow(second);
  frame->BringChildToTop(first);
  EXPECT_FALSE(first->isMinimized());
  EXPECT_EQ(frame->MdiArea()->activeSubWindow(), first);
  frame->BringChildToTop(nullptr);
  EXPECT_EQ(frame->MdiArea()->activeSubWindow(), first);
}

// --- Logo ---------------------------------------------------------------------------

TEST(LogoToolBarTest, HoldsThreeBusyTicksAfterIdleThenStepsAndWraps) {
  CLogoToolBar bar;
  // Activity per tick (0 idle, 1 backwards, 2 forwards) and the frame shown after it.
  struct Tick {
    int activity;
    uint32_t frame;
  };
  const Tick ticks[] = {
      {1, 417}, {1, 416}, {0, 399}, {1, 399}, {1, 399}, {1, 399}, {1, 417}, {1, 416},
      {0, 399}, {2, 399}, {2, 399}, {2, 399}, {2, 400}, {2, 401}, {1, 400}, {0, 399},
  };
  for (size_t i = 0; i < std::size(ticks); ++i) {
    switch (ticks[i].activity) {
      case 1: bar.Animate(true); break;
      case 2: bar.Animate(false); break;
      default: bar.StopAnimation(); break;
    }
    EXPECT_EQ(bar.LogoFrame(), ticks[i].frame) << "tick " << i;
  }
  // Forwards from the last frame wraps to the first: three held ticks, then 18 steps.
  for (int i = 0; i < 3 + 18; ++i) bar.Animate(false);
  EXPECT_EQ(bar.LogoFrame(), 417u);
  bar.Animate(false);
  EXPECT_EQ(bar.LogoFrame(), 399u);
}

TEST_F(MainFrameTest, TheTickTurnsTheLogoWithTheActivityAndStopsItWhenIdle) {
  auto app = StartFrameApp(true);
  CountingFrame& frame = Counting(*app);
  CLogoToolBar* bar = frame.ToolBar();
  frame.activity = 0;
  frame.OnTimer(CMainFrame::kMainTimerId);
  frame.activity = 2;
  for (int i = 0; i < 3; ++i) frame.OnTimer(CMainFrame::kMainTimerId);
  EXPECT_EQ(bar->LogoFrame(), 399u);
  frame.OnTimer(CMainFrame::kMainTimerId);
  EXPECT_EQ(bar->LogoFrame(), 400u);
  frame.activity = 1;
  frame.OnTimer(CMainFrame::kMainTimerId);
  EXPECT_EQ(bar->LogoFrame(), 399u);
  frame.activity = 0;
  frame.OnTimer(CMainFrame::kMainTimerId);
  EXPECT_EQ(bar->LogoFrame(), 399u);
  EXPECT_EQ(bar->HoldCount(), 3);
}

TEST_F(MainFrameTest, ApplicationActivityComesFromTheIdentificationDevice) {
  auto app = StartFrameApp(false);
  EXPECT_EQ(app->GetActivity(), 0);
  app->SetIdentificationDevice(std::make_unique<TestDevice>());
  EXPECT_EQ(app->GetActivity(), 0);  // offline and nothing pending
}

// --- Diagnostics button -------------------------------------------------------------

TEST_F(MainFrameTest, DiagnosticsButtonPictureFollowsTheStatusBits) {
  auto app = StartFrameApp(false);
  TestDevice device;
  device.Add(parm_id::kGrossStatus);
  app->hasTarget = true;
  app->targetDevice = &device;
  CMainFrame* frame = app->MainFrame();
  QAction* button = kiv::MenuBuilder::FindAction(frame->ToolBar(), CMainFrame::kCmdDiagnostics);
  ASSERT_NE(button, nullptr);
  struct Case {
    uint16_t bits;
    uint32_t bitmap;
  };
  const Case cases[] = {
      {0x0300, 136}, {0x0200, 134}, {0x0100, 133}, {0x0400, 133}, {0x0500, 133},
      {0x0600, 134}, {0x0000, 141}, {0x08FF, 141}, {0x0700, 136},
  };
  for (const Case& c : cases) {
    app->targetBits = c.bits;
    frame->OnIdle();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(app->ToolbarBitmap(), c.bitmap) << std::hex << c.bits;
    EXPECT_EQ(frame->ToolBar()->BitmapId(), c.bitmap) << std::hex << c.bits;
  }
  // No online document: the plain bitmap again, and the button disabled.
  app->hasTarget = false;
  frame->OnIdle();
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(frame->ToolBar()->BitmapId(), 128u);
}

TEST_F(MainFrameTest, WithStatusScanOffTheButtonIsDisabledAndTheBitmapKept) {
  auto app = StartFrameApp(false);
  TestDevice device;
  app->hasTarget = true;
  app->targetDevice = &device;
  app->targetBits = 0x200;
  CMainFrame* frame = app->MainFrame();
  frame->OnIdle();
  ASSERT_EQ(frame->ToolBar()->BitmapId(), 134u);
  app->settings.statusScan = 0;
  app->targetBits = 0x100;
  frame->OnIdle();
  EXPECT_FALSE(kiv::MenuBuilder::FindAction(frame->ToolBar(), CMainFrame::kCmdDiagnostics)->isEnabled());
  EXPECT_EQ(frame->ToolBar()->BitmapId(), 134u);
  EXPECT_EQ(app->ToolbarBitmap(), 134u);
}

TEST_F(MainFrameTest, StatusScanReadsGrossStatusUnlessADownloadRuns) {
  auto app = StartFrameApp(false);
  TestDevice device;
  device.Add(parm_id::kGrossStatus);
  app->hasTarget = true;
  app->targetDevice = &device;
  app->SetDownloadInProgress(true);
  app->OnUpdateDiagnostics();
  EXPECT_TRUE(device.PendingOperations().empty());
  app->SetDownloadInProgress(false);
  app->OnUpdateDiagnostics();
  ASSERT_EQ(device.PendingOperations().size(), 1u);
  EXPECT_EQ(device.PendingOperations().front()->id, parm_id::kGrossStatus);
}

TEST_F(MainFrameTest, DiagnosticsCommandBringsTheOnlineFrameUpAndShowsItsCard) {
  auto app = StartFrameApp(false);
  CMainFrame* frame = app->MainFrame();
  frame->OnCommand(CMainFrame::kCmdDiagnostics);  // no online frame: nothing
  EXPECT_EQ(app->diagnosticsShown, 0);
  auto* child = new CChildFrame;
  child->setWidget(new QWidget);
  frame->MdiArea()->addSubWindow(child);
  child->showMinimized();
  app->onlineFrame = child;
  frame->OnCommand(CMainFrame::kCmdDiagnostics);
  EXPECT_EQ(app->diagnosticsShown, 1);
  EXPECT_FALSE(child->isMinimized());
}

// --- Help and manuals ---------------------------------------------------------------

TEST(HelpPathTest, OperatorManualByLanguageCodeWithExactlyOneSeparator) {
  struct Case {
    int code;
    const char* name;
  };
  const Case cases[] = {
      {14, "manuel.doc"}, {15, "manuel.doc"}, {16, "manfr.doc"},  {19, "manfr.doc"},
      {20, "manfr.doc"},  {21, "mange.doc"},  {25, "mange.doc"},  {26, "manuel.doc"},
      {27, "manuel.doc"}, {28, "manit.doc"},  {29, "manit.doc"},  {33, "manuel.doc"},
      {34, "mansp.doc"},  {48, "mansp.doc"},  {49, "manuel.doc"}, {0, "manuel.doc"},
  };
  for (const Case& c : cases) {
    const std::string expected = std::string("/opt/kiv/") + c.name;
    EXPECT_EQ(CMainFrame::OperatorManualPath("/opt/kiv", c.code), expected) << c.code;
    EXPECT_EQ(CMainFrame::OperatorManualPath("/opt/kiv/", c.code), expected) << c.code;
  }
  EXPECT_EQ(CMainFrame::HelpPagePath("/opt/kiv", "KIV.CHM"), "/opt/kiv/KIV.html");
  EXPECT_EQ(CMainFrame::HelpPagePath("/opt/kiv/", "KIVMAN.CHM"), "/opt/kiv/KIVMAN.html");
  EXPECT_EQ(kiv::help::HtmlPageName("README"), "README.html");
}

TEST_F(MainFrameTest, HelpRequestsOpenTheHelpPageAtTheirContextOrTheDefaultTopic) {
  auto app = StartFrameApp(false);
  app->settings.programPath = "/opt/kiv/";
  CMainFrame* frame = app->MainFrame();
  UrlRecorder opened;
  frame->WinHelp(0x10000 + 8, kiv::help::kWinHelpContext);
  frame->WinHelp(0x10000 + 32789, kiv::help::kWinHelpContext);
  frame->WinHelp(0x20000 + 1309, kiv::help::kWinHelpContext);
  frame->WinHelp(0x2FFFE, kiv::help::kWinHelpContext);      // no entry: the default topic
  frame->WinHelp(0x10000 + 8, kiv::help::kWinHelpContext + 1);  // not a context request
  frame->OnCommand(CMainFrame::kCmdHelpTopics);
  frame->OnCommand(CMainFrame::kCmdDefaultHelp);
  frame->OnCommand(CMainFrame::kCmdUserManual);
  const std::vector<QUrl> expected = {
      QUrl("file:///opt/kiv/KIV.html#context-65544"), QUrl("file:///opt/kiv/KIV.html#context-98308"),
      QUrl("file:///opt/kiv/KIV.html#context-1309"),  QUrl("file:///opt/kiv/KIV.html"),
      QUrl("file:///opt/kiv/KIV.html"),               QUrl("file:///opt/kiv/KIV.html"),
      QUrl("file:///opt/kiv/KIVMAN.html"),
  };
  EXPECT_EQ(opened.urls, expected);
}

TEST_F(MainFrameTest, OperatorManualNeedsTheDirectInterface) {
  auto app = StartFrameApp(false);
  app->settings.programPath = "/opt/kiv";
  CMainFrame* frame = app->MainFrame();
  UrlRecorder opened;
  EXPECT_FALSE(frame->OperatorManualEnabled());
  frame->OnCommand(CMainFrame::kCmdOperatorManual);
  EXPECT_TRUE(opened.urls.empty());
  frame->OnIdle();
  QAction* item = kiv::MenuBuilder::FindAction(frame->menuBar(), CMainFrame::kCmdOperatorManual);
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isEnabled());
}

// --- Menus --------------------------------------------------------------------------

std::vector<uint32_t> CommandsOf(const QMenu* menu) {
  std::vector<uint32_t> commands;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      commands.push_back(0);
    } else if (action->menu()) {
      commands.push_back(1);
    } else {
      commands.push_back(action->property(kiv::MenuBuilder::kCommandProperty).toUInt());
    }
  }
  return commands;
}

TEST_F(MainFrameTest, KeyboardContextMenuOpensFivePixelsInsideTheClientArea) {
  auto app = StartFrameApp(true);
  CountingFrame& frame = Counting(*app);
  const int top = frame.menuWidget() && frame.menuWidget()->isVisible() ? frame.menuWidget()->height() : 0;
  QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
  QCoreApplication::sendEvent(&frame, &keyboard);
  ASSERT_NE(frame.tracked, nullptr);
  EXPECT_EQ(frame.trackedAt, frame.mapToGlobal(QPoint(5, top + 5)));
  const std::vector<uint32_t> expected = {57600, 57601, 32797, 0, 32793, 1, 32815, 0, 32790};
  EXPECT_EQ(CommandsOf(frame.tracked), expected);

  const QPoint mouseAt = frame.mapToGlobal(QPoint(200, 150));
  QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(200, 150), mouseAt);
  QCoreApplication::sendEvent(&frame, &mouse);
  EXPECT_EQ(frame.trackedAt, mouseAt);

  // A command of the menu reaches the application's routing.
  QSignalSpy routed(&frame, &CMainFrame::commandRequested);
  kiv::MenuBuilder::FindAction(frame.tracked, 32790)->trigger();
  ASSERT_EQ(routed.count(), 1);
  EXPECT_EQ(routed.first().first().toUInt(), 32790u);
}

TEST_F(MainFrameTest, TipItemIsInsertedIntoTheHelpMenuOnlyOnce) {
  auto app = StartFrameApp(false);
  CMainFrame* frame = app->MainFrame();
  QMenuBar* bar = frame->menuBar();
  for (int i = 0; i < 3; ++i) frame->OnInitMenu(bar);
  QMenu* help = nullptr;
  for (QAction* item : bar->actions()) {
    if (item->menu() && item->text() == QStringLiteral("&Help")) help = item->menu();
  }
  ASSERT_NE(help, nullptr);
  const QList<QAction*> items = help->actions();
  ASSERT_GE(items.size(), 3);
  EXPECT_EQ(items[0]->text(), QStringLiteral("Ti&p of the Day..."));
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->property(kiv::MenuBuilder::kCommandProperty).toUInt(), CMainFrame::kCmdHelpTopics);
  int tips = 0;
  for (QAction* item : items) tips += item->text() == QStringLiteral("Ti&p of the Day...") ? 1 : 0;
  EXPECT_EQ(tips, 1);
}

TEST_F(MainFrameTest, MenuBarWithoutHelpGetsOneHelpPopupWithTheTipItem) {
  auto app = StartFrameApp(false);
  CMainFrame* frame = app->MainFrame();
  QMenuBar bar;
  bar.addMenu(QStringLiteral("&File"));
  frame->OnInitMenu(&bar);
  frame->OnInitMenu(&bar);
  ASSERT_EQ(bar.actions().size(), 2);
  QMenu* help = bar.actions()[1]->menu();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(bar.actions()[1]->text(), QStringLiteral("&Help"));
  ASSERT_EQ(help->actions().size(), 1);
  QSignalSpy routed(frame, &CMainFrame::commandRequested);
  help->actions()[0]->trigger();
  ASSERT_EQ(routed.count(), 1);
  EXPECT_EQ(routed.first().first().toUInt(), CMainFrame::kCmdTipOfTheDay);
}

// --- Background ---------------------------------------------------------------------

TEST(BackgroundTest, DesktopColourWithTheRedNameInTheBottomRightCorner) {
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    CBackgroundWnd::PaintBackground(painter, image.size(), 96);
  }
  const QColor desktop(0, 128, 128);
  EXPECT_EQ(image.pixelColor(0, 0), desktop);
  EXPECT_EQ(image.pixelColor(10, 290), desktop);
  int red = 0, redOutsideCorner = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) != QColor(255, 0, 0)) continue;
      ++red;
      if (x < 200 || y < 200) ++redOutsideCorner;
    }
  }
  EXPECT_GT(red, 50);
  EXPECT_EQ(redOutsideCorner, 0);
}

}  // namespace
}  // namespace kivtest
