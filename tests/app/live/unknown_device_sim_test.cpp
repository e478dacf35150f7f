// A transmitter whose type no device class of the program shows (a magnetic flow meter of
// kind 6, whose Transmitter Type reads as "?????"), connected where a Brevalt was: Upload,
// and Download of a Brevalt document, each with the ONLINE window of the Brevalt open and
// with none. Every way ends with a message that says why, leaves no empty device window
// behind, and writes nothing to the transmitter.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kLoopManual = "Put loop in Manual...\nTrips Secured???";
constexpr const char* kDownloadQuestion = "Are you sure you want to download this device?";
constexpr const char* kCloseOnline =
    "This operation will force the ONLINE window to close.  Are you sure you want to do this?";
constexpr const char* kNotSupported = "Device not supported.";
constexpr const char* kTypeUnknown = "Could not determine the Device Type. Display of Online Device failed!";
constexpr const char* kRefreshUnknownType =
    "Could not determine the Device Type. Display of Online Device failed!\n\nRefresh was unsuccessful, Retry?";

struct UnknownCase {
  const char* name;
  bool onlineOpen;
  bool download;  // else Upload
  // Answers of the message boxes, in order (Cancel to the refresh question).
  std::vector<int> answers;
  std::vector<std::string> messages;
};

std::ostream& operator<<(std::ostream& out, const UnknownCase& c) { return out << c.name; }

class UnknownDeviceSimTest : public SimAppTest, public ::testing::WithParamInterface<UnknownCase> {
 protected:
  // The kind-6 meter in the Brevalt's place behind the box.
  void ConnectUnknownDevice() {
    meterImage = std::make_unique<DeviceImage>(6);
    meter.Attach(6, *meterImage, box, &clock);
    box.ClearRecord();
  }

  std::unique_ptr<DeviceImage> meterImage;
  BoxTransmitter meter;
};

TEST_P(UnknownDeviceSimTest, EndsWithAMessageAndNoEmptyWindow) {
  const UnknownCase& c = GetParam();
  ASSERT_TRUE(StartWith(1, 16));
  if (c.onlineOpen) {
    ASSERT_NE(Upload(), nullptr);
  }
  CKivDoc* document = c.download ? OpenTemplate("Brevalt Pressure Transmitter") : nullptr;
  if (c.download) {
    ASSERT_NE(document, nullptr);
  }
  ConnectUnknownDevice();

  script->answers.assign(c.answers.begin(), c.answers.end());
  // A retried refresh would ask again: Cancel then, too.
  for (int i = 0; i < 3; ++i) script->answers.push_back(mb::kIdCancel);
  for (int i = 0; i < 4; ++i) script->steps.push_back(DriveStep());
  if (c.download) {
    ASSERT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
  } else {
    app->OnCommand(device_commands::kCmdUpload);
  }
  Run(10);

  EXPECT_EQ(Messages(), c.messages);
  EXPECT_EQ(OnlineDocument(), nullptr) << "the ONLINE window is left";
  for (QMdiSubWindow* open : app->MainFrame()->MdiArea()->subWindowList()) {
    CKivDoc* shown = device_window::DocumentOf(open);
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->Device(), nullptr) << shown->GetTitle() << " shows no device";
    EXPECT_NE(SheetOf(shown), nullptr) << shown->GetTitle() << " shows no device";
  }
  for (const auto& request : box.TransmitterRequests()) EXPECT_FALSE(IsWriteRequest(request)) << HexText(request);
}

const std::vector<UnknownCase> kCases = {
    {"UploadWithoutOnlineWindow", false, false, {mb::kIdOk}, {kLoopManual, kTypeUnknown}},
    {"UploadWithOnlineWindow", true, false, {mb::kIdYes, mb::kIdCancel}, {kCloseOnline, kRefreshUnknownType}},
    {"DownloadWithoutOnlineWindow",
     false,
     true,
     {mb::kIdYes, mb::kIdOk, mb::kIdOk},
     {kDownloadQuestion, kLoopManual, kNotSupported}},
    {"DownloadWithOnlineWindow",
     true,
     true,
     {mb::kIdYes, mb::kIdOk, mb::kIdCancel},
     {kDownloadQuestion, kNotSupported, kRefreshUnknownType}},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnknownDeviceSimTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UnknownCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
