// A maker template downloaded, on a real X server and the real clock, into a transmitter it
// was not made for, as a technician meets it: the Tamrel template (Communication Mode
// "Analog") into a Tamrel on a Tessel loop asks before it switches the loop, and Enter (the
// question's default button) answers No, so the transmitter stays as it was; the Elvix
// template into an Elvix with another PV2 sensor is refused, the message naming the limit on
// both sides and the way on. Each message is photographed for the gallery as it stands on the
// screen before it is answered.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <memory>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "core/comm_obj.h"
#include "tests/e2e/e2e_support.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/live_values.h"

namespace {

using namespace e2e;

constexpr const char* kQuestion = "The transmitter reports other hardware than this document:";
constexpr const char* kRefused = "URL Mismatch.";

std::vector<uint8_t> ImageBytes(const DeviceImage& image) {
  std::vector<uint8_t> bytes;
  for (unsigned n = 0; n < 512; ++n) bytes.push_back(image.Byte(n));
  return bytes;
}

// The program with one transmitter of the kind behind the box on a Tessel 4-byte loop.
class TemplateOnOtherHardwareE2eTest : public ProgramTest {
 protected:
  void Connect(int kind) {
    image_ = std::make_unique<DeviceImage>(kind);
    image_->FitPlausibleSensors();
  }
  void Start() {
    image_->MatchBoxMode(InterfaceBox::Mode::Tessel4);
    box_.SetMode(InterfaceBox::Mode::Tessel4);
    transmitter_.Attach(image_->Kind(), *image_, box_, nullptr);
    sim_.SetResponder(&box_);
  }
  void TearDown() override {
    ProgramTest::TearDown();
    box_.SetTransmitter(nullptr);
  }
  // The maker template opened as File > New opens it, downloaded from its window.
  bool DownloadTemplate(const std::string& name) {
    if (!file_commands::OpenDocumentFile(app_, std::string(KIV_PROGRAM_DIR) + "data/Templates/" + name + ".MDT")) {
      return false;
    }
    CKivDoc* document = nullptr;
    for (QMdiSubWindow* open : app_.MainFrame()->MdiArea()->subWindowList()) {
      if (CKivDoc* shown = device_window::DocumentOf(open); shown != nullptr && !shown->IsOnline()) document = shown;
    }
    if (document == nullptr) return false;
    return RunUserAction([&] { document->GetDeviceView()->OnCommand(CKivView::kCmdDownload); }, 300s);
  }
  static std::string Shown(const std::vector<std::string>& messages, const char* start) {
    for (const std::string& message : messages) {
      if (message.rfind(start, 0) == 0) return message;
    }
    return {};
  }

  std::unique_ptr<DeviceImage> image_;
  InterfaceBox box_;
  BoxTransmitter transmitter_;
};

TEST_F(TemplateOnOtherHardwareE2eTest, TheTamrelTemplateAsksBeforeItSwitchesATesselLoop) {
  Connect(2);
  Start();
  ModalWatch watch("e2e", 120s);
  watch.onShown = [](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    if (box != nullptr && box->text().startsWith(QLatin1String(kQuestion))) SaveScreenshot("e2e-rewire-question");
  };
  ASSERT_TRUE(app_.InitInstance({"kiv", "-Embedding"}));
  app_.MainFrame()->show();
  ASSERT_TRUE(ProcessUntil([&] { return app_.Link() && app_.Link()->GetPortStatus() == 0; }, 15s));
  const std::vector<uint8_t> before = ImageBytes(*image_);
  watch.messages.clear();
  ASSERT_TRUE(DownloadTemplate("Tamrel"));
  const std::string question = Shown(watch.messages, kQuestion);
  EXPECT_NE(question.find("\n\nCommunication Mode: Analog in the document, Tessel in the transmitter\n\n"),
            std::string::npos)
      << question;
  EXPECT_TRUE(ImageBytes(*image_) == before) << "the transmitter's image changed";
  EXPECT_FALSE(watch.timedOut);
}

TEST_F(TemplateOnOtherHardwareE2eTest, TheElvixTemplateForAnotherSensorIsRefusedWithTheWayOn) {
  Connect(3);
  // A PV2 sensor of 2000 inH2O (72.253 psia); the template's is 2000 psia.
  const LiveValues::Bytes otherSensor = LiveValues::DeviceNumber(2000.0);
  for (unsigned i = 0; i < 3; ++i) image_->SetByte(245 + i, otherSensor[i]);
  Start();
  ModalWatch watch("e2e", 120s);
  watch.onShown = [](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    if (box != nullptr && box->text().startsWith(QLatin1String(kRefused))) SaveScreenshot("e2e-rewire-refused-54");
  };
  ASSERT_TRUE(app_.InitInstance({"kiv", "-Embedding"}));
  app_.MainFrame()->show();
  ASSERT_TRUE(ProcessUntil([&] { return app_.Link() && app_.Link()->GetPortStatus() == 0; }, 15s));
  const std::vector<uint8_t> before = ImageBytes(*image_);
  watch.messages.clear();
  ASSERT_TRUE(DownloadTemplate("Elvix"));
  EXPECT_EQ(Shown(watch.messages, kRefused),
            "URL Mismatch.  Error Code (54).\n\n"
            "Upper Range Limit PV2: 2000.0 psia in the document, 72.253 psia in the transmitter\n\n"
            "Upload the transmitter and edit its own configuration, or use a document made for this sensor.");
  EXPECT_TRUE(ImageBytes(*image_) == before) << "the transmitter's image changed";
  EXPECT_FALSE(watch.timedOut);
}

}  // namespace
