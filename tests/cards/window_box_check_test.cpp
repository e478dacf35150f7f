// The interface box's periodic check and the device windows of the main window: a failed
// upload through the analog box stops the checks, and the next drawing of an online
// device window allows them again, also when the window is fitted to its sheet and the
// sheet covers all of the view.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <optional>

#include "app/main_frame.h"
#include "core/comm_obj.h"
#include "tests/cards/sim_online_fixture.h"

namespace kivtest {
namespace {

class WindowBoxCheckTest : public SimOnlineTest<CardTest> {
 protected:
  void TearDown() override {
    if (app && app->MainFrame() != nullptr) {
      for (QMdiSubWindow* open : app->MainFrame()->MdiArea()->subWindowList()) {
        if (CKivDoc* document = device_window::DocumentOf(open)) device_window::Close(document);
      }
    }
    QCoreApplication::processEvents();
    SimOnlineTest<CardTest>::TearDown();
  }

  // The box commands sent during that many service ticks.
  std::vector<uint8_t> CommandsDuring(int ticks) {
    box.ClearRecord();
    for (int i = 0; i < ticks; ++i) Tick();
    Settle();
    return box.Commands();
  }
};

TEST_F(WindowBoxCheckTest, DrawingAFittedDeviceWindowAllowsTheBoxChecksAgain) {
  // The transmitter behind the box never answers.
  AttachBox([](InterfaceBox& b) { b.SetTransmitter([](const Bytes&) -> std::optional<Bytes> { return std::nullopt; }); });
  ASSERT_TRUE(RestartOnSimulator());
  CCommObj* link = app->Link();
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(link->IsModemConnected());
  CMainFrame* frame = app->MainFrame();
  ASSERT_NE(frame, nullptr);
  frame->resize(1200, 900);
  frame->show();

  // The online window, fitted to its sheet: the sheet covers the whole view.
  app->SetOnlineDocument(true);
  auto document = std::make_unique<CKivDoc>(true);
  document->SetDevice(std::make_unique<CDevObjArvo>(nullptr, link, true), 32004);
  QMdiSubWindow* window = device_window::Open(frame->MdiArea(), std::move(document));
  ASSERT_NE(window, nullptr);
  window->show();
  QCoreApplication::processEvents();
  ASSERT_FALSE(window->isMaximized());
  CKivView* view = device_window::ViewOf(window);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->widget(), nullptr);
  ASSERT_TRUE(view->widget()->geometry().contains(view->viewport()->rect()));

  // The box checks run while nothing else uses the link.
  EXPECT_NE(CommandsDuring(20), std::vector<uint8_t>{});

  // The upload fails: the sequence has stopped the checks, and they stay off.
  EXPECT_EQ(RunSequence(*link), SEQUENCE_FAILED);
  EXPECT_FALSE(link->boxChecksEnabled);
  EXPECT_EQ(CommandsDuring(20), std::vector<uint8_t>{});

  // Another window covers the device window and goes again: the device window is drawn
  // again where it was covered, the sheet's part, not the view's own.
  auto* cover = new QWidget;
  QMdiSubWindow* covering = frame->MdiArea()->addSubWindow(cover);
  covering->setGeometry(window->geometry());
  covering->show();
  QCoreApplication::processEvents();
  ASSERT_FALSE(link->boxChecksEnabled);
  covering->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(link->boxChecksEnabled);
  EXPECT_NE(CommandsDuring(20), std::vector<uint8_t>{});
}

}  // namespace
}  // namespace kivtest
