// The Diagnostics toolbar button and command with the device windows: the first online
// device window that is not the generic device gives the button its state and bitmap
// from the status bits of its last notice; the command brings that window to the top
// and shows its sheet's diagnostics.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "app/kiv_view.h"
#include "tests/app/commands2/commands2_fixture.h"

namespace kivtest {
namespace {

// A sheet that counts its diagnostics requests.
class CountingSheet : public CPlaceholderSheet {
 public:
  using CPlaceholderSheet::CPlaceholderSheet;
  void ShowDiagnostics() override { ++shown; }
  int shown = 0;
};

class DiagnosticsButtonTest : public SimCommandsTest {
 protected:
  void SetUp() override {
    SimCommandsTest::SetUp();
    CKivDoc::RegisterDeviceFactory(device_document::kTypeArvo,
                                   [](CStatusSink* sink, int, CCommObj*, bool) -> std::unique_ptr<CDevObj> {
                                     return std::make_unique<FakeDevice>(sink);
                                   });
    CKivView::SetSheetFactory([this](uint16_t type, CKivView& view, bool) -> std::unique_ptr<CDeviceSheet> {
      auto sheet = std::make_unique<CountingSheet>(type, view.GetDocument(), &view);
      sheets.push_back(sheet.get());
      return sheet;
    });
  }
  void TearDown() override {
    CKivView::SetSheetFactory({});
    SimCommandsTest::TearDown();
  }
  // Starts with the device windows' own hooks (not the recorded ones).
  void StartWithWindows() {
    box.SetMode(InterfaceBox::Mode::Tessel4);
    sim.SetResponder(&box);
    UseSimPort();
    ASSERT_TRUE(app.InitInstance({"kiv", "-Embedding"}));
    area = app.MainFrame()->MdiArea();
  }
  bool ButtonEnabled() const {
    QAction* button = kiv::MenuBuilder::FindAction(app.MainFrame()->ToolBar(), CMainFrame::kCmdDiagnostics);
    return button != nullptr && button->isEnabled();
  }

  QMdiArea* area = nullptr;
  // Sheets are rebuilt when their document changes: only the living ones count.
  std::vector<QPointer<CountingSheet>> sheets;
};

TEST_F(DiagnosticsButtonTest, OnlineDeviceWindowEnablesTheButtonWithItsStatusBitmap) {
  StartWithWindows();
  MainTick();
  EXPECT_FALSE(ButtonEnabled());
  CKivDoc* offline = device_window::CreateDocument(area, "Arvo", false);
  ASSERT_NE(offline, nullptr);
  MainTick();
  EXPECT_FALSE(ButtonEnabled());

  CKivDoc* online = device_window::CreateDocument(area, "Arvo", true);
  ASSERT_NE(online, nullptr);
  online->OnDeviceNotify(46, 0x0300, 3);  // Critical and Non-Critical Status
  MainTick();
  EXPECT_TRUE(ButtonEnabled());
  EXPECT_EQ(app.ToolbarBitmap(), 136u);
  EXPECT_EQ(app.MainFrame()->ToolBar()->BitmapId(), 136u);
  online->OnDeviceNotify(46, 0x0000, 3);
  MainTick();
  EXPECT_EQ(app.ToolbarBitmap(), 141u);

  // With the option off the button is off and the bitmap stays.
  app.settings.statusScan = 0;
  MainTick();
  EXPECT_FALSE(ButtonEnabled());
  EXPECT_EQ(app.ToolbarBitmap(), 141u);
}

TEST_F(DiagnosticsButtonTest, OnlineGenericWindowIsNoStatusTarget) {
  StartWithWindows();
  ASSERT_NE(device_window::CreateDocument(area, "GENERIC", true), nullptr);
  MainTick();
  EXPECT_FALSE(ButtonEnabled());
}

TEST_F(DiagnosticsButtonTest, CommandShowsTheOnlineSheetsDiagnostics) {
  StartWithWindows();
  ASSERT_NE(device_window::CreateDocument(area, "Arvo", false), nullptr);
  CKivDoc* online = device_window::CreateDocument(area, "Arvo", true);
  ASSERT_NE(online, nullptr);
  ASSERT_NE(device_window::CreateDocument(area, "Arvo", false), nullptr);
  auto* sheet = dynamic_cast<CountingSheet*>(online->GetDeviceView()->Sheet());
  ASSERT_NE(sheet, nullptr);
  auto* frame = qobject_cast<QMdiSubWindow*>(online->GetDeviceView()->parentWidget());
  ASSERT_NE(frame, nullptr);
  frame->showMinimized();

  app.MainFrame()->OnCommand(CMainFrame::kCmdDiagnostics);
  EXPECT_EQ(sheet->shown, 1);
  EXPECT_FALSE(frame->isMinimized());
  for (const QPointer<CountingSheet>& other : sheets) {
    if (other && other != sheet) {
      EXPECT_EQ(other->shown, 0);
    }
  }
}

TEST_F(DiagnosticsButtonTest, CommandWithoutAnOnlineWindowDoesNothing) {
  StartWithWindows();
  ASSERT_NE(device_window::CreateDocument(area, "Arvo", false), nullptr);
  app.MainFrame()->OnCommand(CMainFrame::kCmdDiagnostics);
  for (const QPointer<CountingSheet>& sheet : sheets) {
    if (sheet) {
      EXPECT_EQ(sheet->shown, 0);
    }
  }
}

}  // namespace
}  // namespace kivtest
