// What the program tells a technician, on a real X server and the real clock, when it
// cannot do what was asked: Generic Device on the direct interface (from the Device menu
// and from the View Tag dialog of Tag ID), and a transmitter of a type the program has no
// device page for connected in place of the Brevalt the ONLINE window shows (Upload, and
// Download of a Brevalt document). Each message box is photographed for the gallery as it
// stands on the screen before it is answered.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <memory>
#include <string>

#include "app/device_commands.h"
#include "app/view_tag_dialog.h"
#include "core/comm_obj.h"
#include "tests/e2e/e2e_support.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"

namespace {

using namespace e2e;

constexpr const char* kNeedsBox =
    "Generic Device needs the interface box (Modem). It cannot be used on the direct interface.";
// What a stop for the meter adds: the type code it reported and the way on.
const std::string kMeterAdvice =
    "The transmitter reports the device type code 13, for which this program has no device window.\n"
    "Generic Device (Device menu) reads and writes the transmitter's values through the interface box (Modem).";
const std::string kRefreshUnknownType = "Could not determine the Device Type. Display of Online Device failed!\n\n" +
                                        kMeterAdvice + "\n\nRefresh was unsuccessful, Retry?";
const std::string kNotSupported = "Device not supported.\n\n" + kMeterAdvice;

// Photographs every message box that contains the text, under the name.
std::function<void(QWidget&)> PhotographBox(std::vector<std::pair<std::string, std::string>> shots) {
  return [shots](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    if (box == nullptr) return;
    for (const auto& [text, name] : shots) {
      if (box->text().toStdString().find(text) != std::string::npos) SaveScreenshot(name.c_str());
    }
  };
}

using GenericDirectE2eTest = VelmorProgramTest;

TEST_F(GenericDirectE2eTest, GenericDeviceIsRefusedFromTheMenuAndFromViewTag) {
  ModalWatch watch("e2e", 60s);
  watch.onShown = PhotographBox({{kNeedsBox, "e2e-generic-needs-box"}});
  ASSERT_TRUE(app_.InitInstance({"kiv", "-Embedding"}));
  app_.MainFrame()->show();
  ASSERT_TRUE(ProcessUntil([&] { return app_.Link() && app_.Link()->IsDirectConnected(); }, 15s));
  ASSERT_TRUE(Choose(device_commands::kCmdUpload));
  ASSERT_TRUE(ProcessUntil([&] { return OnlineSheet() != nullptr; }, 15s));
  // Guarded: a window made anew at the old one's address is not taken for it.
  const QPointer<CKivDoc> online = Online();

  watch.messages.clear();
  ASSERT_TRUE(Choose(device_commands::kCmdGenericDevice));
  EXPECT_EQ(watch.messages, std::vector<std::string>{kNeedsBox});
  EXPECT_EQ(Online(), online);
  EXPECT_NE(OnlineSheet(), nullptr);

  // Tag ID (Yes: the ONLINE window closes), then the View Tag dialog's Generic Device; the
  // dialog stays for Upload or Cancel.
  bool pressed = false;
  bool stayed = false;
  watch.handle = [&](QWidget& modal) {
    auto* viewTag = dynamic_cast<CViewTagDialog*>(&modal);
    if (viewTag == nullptr) return false;
    if (!viewTag->Stopped()) return true;  // the tag is being read
    QAbstractButton* button = viewTag->Control<QAbstractButton>(pressed ? 2 : CViewTagDialog::kGenericButton);
    if (pressed) {
      stayed = true;
      SaveScreenshot("e2e-view-tag-after-generic");
    } else {
      SaveScreenshot("e2e-view-tag");
    }
    pressed = true;
    QTimer::singleShot(0, button, &QAbstractButton::click);
    return true;
  };
  watch.messages.clear();
  ASSERT_TRUE(Choose(device_commands::kCmdTagId));
  EXPECT_TRUE(stayed);
  ASSERT_EQ(watch.messages.size(), 2u);
  EXPECT_EQ(watch.messages[1], kNeedsBox);
  EXPECT_EQ(Online(), nullptr);
  EXPECT_TRUE(app_.MainFrame()->MdiArea()->subWindowList().isEmpty());
  EXPECT_FALSE(watch.timedOut);
}

class UnknownDeviceE2eTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    brevalt_.SetExtendedType(16);
    brevalt_.MatchBoxMode(InterfaceBox::Mode::Tessel4);
    box_.SetMode(InterfaceBox::Mode::Tessel4);
    transmitter_.Attach(1, brevalt_, box_, nullptr);
    sim_.SetResponder(&box_);
  }
  // The meter in the Brevalt's place behind the box.
  void ConnectMeter() {
    meter_.MatchBoxMode(InterfaceBox::Mode::Tessel4);
    meterTransmitter_.Attach(6, meter_, box_, nullptr);
  }

  DeviceImage brevalt_{1};
  DeviceImage meter_{6};
  InterfaceBox box_;
  BoxTransmitter transmitter_;
  BoxTransmitter meterTransmitter_;
};

TEST_F(UnknownDeviceE2eTest, UploadAndDownloadSayWhyAndLeaveNoEmptyWindow) {
  ModalWatch watch("e2e", 120s);
  watch.onShown = PhotographBox({{kRefreshUnknownType, "e2e-refresh-unknown-type"},
                                 {kNotSupported, "e2e-download-not-supported"}});
  // Cancel to the refresh question: the ONLINE window closes.
  watch.handle = [](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    if (box == nullptr || box->button(QMessageBox::Retry) == nullptr) return false;
    box->button(QMessageBox::Cancel)->click();
    return true;
  };
  ASSERT_TRUE(app_.InitInstance({"kiv", "-Embedding"}));
  app_.MainFrame()->show();
  ASSERT_TRUE(ProcessUntil([&] { return app_.Link() && app_.Link()->GetPortStatus() == 0; }, 15s));
  ASSERT_TRUE(Choose(device_commands::kCmdUpload, 180s));
  ASSERT_TRUE(ProcessUntil([&] { return OnlineSheet() != nullptr; }, 15s));

  ConnectMeter();
  watch.messages.clear();
  ASSERT_TRUE(Choose(device_commands::kCmdUpload, 180s));
  ASSERT_EQ(watch.messages.size(), 2u);
  EXPECT_EQ(watch.messages[1], kRefreshUnknownType);
  EXPECT_TRUE(ProcessUntil([&] { return Online() == nullptr; }, 5s)) << "an empty ONLINE window is left";

  CKivDoc* document =
      device_window::CreateDocument(app_.MainFrame()->MdiArea(), "Brevalt Pressure Transmitter", false);
  ASSERT_NE(document, nullptr);
  watch.messages.clear();
  ASSERT_TRUE(RunUserAction([&] { document->GetDeviceView()->OnCommand(CKivView::kCmdDownload); }, 180s));
  ASSERT_FALSE(watch.messages.empty());
  EXPECT_EQ(watch.messages.back(), kNotSupported);
  EXPECT_FALSE(watch.timedOut);
}

}  // namespace
