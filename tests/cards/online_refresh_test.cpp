// The online device window refreshed in place, against the simulator (a multivariable
// transmitter behind the interface box in analog mode): Upload with the window open asks
// before it uploads again, a failed upload asks "Refresh was unsuccessful, Retry?" (Retry
// uploads again, Cancel closes the window), and a finished write that asks for an
// automatic upload refreshes the window once, on the card it showed. The communication
// dialogs run scripted on the fake clock.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <optional>

#include "app/device_commands.h"
#include "core/comm_obj.h"
#include "models/pressure_temperature_mv/elvix_device.h"
#include "tests/cards/sim_online_fixture.h"
#include "tests/sim/device_image.h"
#include "tests/sim/identity_writes.h"

namespace kivtest {
namespace {

class OnlineRefreshTest : public SimOnlineTest<CardTest> {
 protected:
  void SetUp() override {
    SimOnlineTest<CardTest>::SetUp();
    ASSERT_TRUE(RegisterElvixDeviceClass());
    image = std::make_unique<DeviceImage>(3, 17);
    writes = std::make_unique<IdentityWrites>(*image);
    AttachBox([this](InterfaceBox& b) { writes->Attach(b, &clock); });
    ASSERT_TRUE(RestartOnSimulator());
    ASSERT_TRUE(app->Link()->IsModemConnected());
    frame = app->MainFrame();
    ASSERT_NE(frame, nullptr);
    frame->resize(1200, 900);
    frame->show();
  }
  void TearDown() override {
    if (frame != nullptr) {
      for (QMdiSubWindow* open : frame->MdiArea()->subWindowList()) {
        device_window::Close(device_window::DocumentOf(open));
      }
    }
    QCoreApplication::processEvents();
    SimOnlineTest<CardTest>::TearDown();
  }

  // The transmitter stops answering, or answers again.
  void Silence() {
    box.SetTransmitter([](const Bytes&) -> std::optional<Bytes> { return std::nullopt; });
  }
  void Answer() { writes->Attach(box, &clock); }

  // Upload from the Device menu with no online window: the window of the transmitter's
  // type, on its second card.
  CKivDoc* UploadNewWindow() {
    script->answers = {mb::kIdOk};  // the loop question of the analog box
    script->steps.push_back(DriveStep());
    app->OnCommand(device_commands::kCmdUpload);
    CKivDoc* online = device_window::FindOnlineDoc(frame->MdiArea());
    if (online == nullptr || online->GetDeviceView() == nullptr || online->GetDeviceView()->Sheet() == nullptr) {
      std::string shown;
      for (const QString& text : script->MessageTexts()) shown += " [" + text.toStdString() + "]";
      for (const QString& title : script->dialogs) shown += " dialog " + title.toStdString();
      ADD_FAILURE() << "no online window:" << shown;
      return nullptr;
    }
    online->GetDeviceView()->Sheet()->ActivateCard(1);
    script->messages.clear();
    script->dialogs.clear();
    return online;
  }
  CDeviceSheet* SheetOf(CKivDoc* document) const {
    CKivView* view = document != nullptr ? document->GetDeviceView() : nullptr;
    return view != nullptr ? view->Sheet() : nullptr;
  }

  std::unique_ptr<DeviceImage> image;
  std::unique_ptr<IdentityWrites> writes;
  CMainFrame* frame = nullptr;
};

const QString kAskRefresh = QStringLiteral("Refresh was unsuccessful, Retry?");

TEST_F(OnlineRefreshTest, FailedRefreshAsksRetryWhichUploadsTheWindowAgain) {
  CKivDoc* online = UploadNewWindow();
  ASSERT_NE(online, nullptr);
  // A handle: the new device object may be made at the old one's address.
  const CDevObjHandle before(online->Device());
  // Upload with the online window open: Yes to its question; the transmitter is silent, so
  // the upload fails; Retry, and the transmitter answers again.
  Silence();
  script->answers = {mb::kIdYes, mb::kIdOk, mb::kIdRetry};
  script->steps.push_back(DriveStep());
  script->steps.push_back(DriveStep([this] { Answer(); }));
  app->OnCommand(device_commands::kCmdUpload);

  const std::vector<QString> texts = script->MessageTexts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Communication Error: Upload Failed During the Upload of ")))
      << texts[1].toStdString();
  EXPECT_EQ(texts[2], kAskRefresh);
  EXPECT_EQ(script->messages[2].style, mb::kRetryCancel | mb::kIconQuestion);
  EXPECT_EQ(script->messages[2].helpId, 31042u);
  EXPECT_EQ(script->dialogs.size(), 2u);
  // The same window, with a new device object of the type and its sheet on the same card.
  ASSERT_EQ(device_window::FindOnlineDoc(frame->MdiArea()), online);
  ASSERT_NE(online->Device(), nullptr);
  EXPECT_FALSE(before.Alive()) << "the window kept its old device object";
  EXPECT_EQ(online->DeviceType(), 32006);
  ASSERT_NE(SheetOf(online), nullptr);
  EXPECT_EQ(SheetOf(online)->ActiveCardIndex(), 1);
  EXPECT_TRUE(app->OnlineDocument());
}

TEST_F(OnlineRefreshTest, FailedRefreshCancelledClosesTheWindow) {
  ASSERT_NE(UploadNewWindow(), nullptr);
  Silence();
  script->answers = {mb::kIdYes, mb::kIdOk, mb::kIdCancel};
  script->steps.push_back(DriveStep());
  app->OnCommand(device_commands::kCmdUpload);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(script->MessageTexts().size(), 3u);
  EXPECT_EQ(script->MessageTexts()[2], kAskRefresh);
  EXPECT_EQ(script->dialogs.size(), 1u);
  EXPECT_EQ(device_window::FindOnlineDoc(frame->MdiArea()), nullptr);
  EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());
  EXPECT_FALSE(app->OnlineDocument());
}

// A write that asks for an automatic upload, finished while the sheet waits for nothing
// else: the window is uploaded again once, and shows the card it showed.
TEST_F(OnlineRefreshTest, AutomaticUploadAfterAWriteRefreshesTheWindowOnceOnItsCard) {
  CKivDoc* online = UploadNewWindow();
  ASSERT_NE(online, nullptr);
  const CDevObjHandle before(online->Device());
  auto* sheet = dynamic_cast<CTabSheet*>(SheetOf(online));
  ASSERT_NE(sheet, nullptr);
  script->steps.push_back(DriveStep());
  std::string tag = "FT-777";
  const auto accepted = online->Device()->WriteParameterText(0, tag, 0, CTabCard::kCallerTag);
  ASSERT_TRUE(accepted == 0 || accepted == 3) << accepted;
  sheet->SetAutoUpload(true);
  for (int i = 0; i < 400 && before.Alive(); ++i) {
    MainTick();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(script->dialogs.size(), 1u);
  EXPECT_TRUE(script->messages.empty()) << script->messages.front().text.toStdString();
  ASSERT_NE(online->Device(), nullptr);
  EXPECT_FALSE(before.Alive()) << "the window kept its old device object";
  ASSERT_NE(SheetOf(online), nullptr);
  EXPECT_EQ(SheetOf(online)->ActiveCardIndex(), 1);
  EXPECT_FALSE(SheetOf(online)->AutoUploadRequested());
  EXPECT_FALSE(online->GetDeviceView()->RefreshInProgress());
  // Nothing more follows.
  for (int i = 0; i < 20; ++i) {
    MainTick();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(script->dialogs.size(), 1u);
}

}  // namespace
}  // namespace kivtest
