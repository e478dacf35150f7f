// What a download keeps "as the meter holds it" comes from the meter being written, never
// from another. A FENWA 3000 keeps its dummies under every sensor, though the program shows
// them only with "QCX"; the maker template (QAX) does not set them, so the download sends
// them as the meter holds them. Two meters: the one first uploaded holds 2 dummies, the one
// downloaded into holds 7. The technician downloads the template from its window, with
// "Confirm device before download" on (an upload of the meter checks it first, and the
// question about the sensor is answered Yes) or off (nothing is read before the download
// but what it must keep), after the port was changed to the second meter's, or after the
// first meter's upload on a line the second meter now answers. The download reads the blocks
// it keeps values from (B0 25, B0 27) itself only without the check. Each row reads the meter
// written back: it holds the template's sensor with its own 7 dummies; the other meter is
// untouched. Time is the fake clock; message boxes are scripted, the communication dialogs
// run on their timers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "app/comm_dialogs.h"
#include "app/file_commands.h"
#include "cards/tab_card.h"
#include "tests/app/live/two_ports_fixture.h"

namespace kivtest {
namespace {

// Image byte 59: the dummies in the high nibble over the sensor code (0 QAX, 2 QCX); byte 60
// the diameter code (6 is 50 mm, the maker template's).
constexpr unsigned kSensorByte = 59;
constexpr unsigned kDiameterByte = 60;
constexpr uint8_t kFirstMeter = 0x22;   // QCX, 2 dummies
constexpr uint8_t kSecondMeter = 0x72;  // QCX, 7 dummies
constexpr uint8_t kWritten = 0x70;      // the template's QAX, the second meter's 7 dummies

enum class Path {
  kPortChange,       // the first meter uploaded, then the port changed to the second's
  kMeterReplaced,    // the first meter uploaded, then the second answers on the same line
  kNoUploadAtAll,    // the port changed to the second meter's, nothing uploaded before
};

struct KeptCase {
  const char* name;
  Path path;
  bool confirm;  // "Confirm device before download"
};

std::ostream& operator<<(std::ostream& out, const KeptCase& c) { return out << c.name; }

class KeptValuesSimTest : public TwoPortsTest, public ::testing::WithParamInterface<KeptCase> {
 protected:
  // Two FENWA 3000 meters with the template's tube size and their own dummies under "QCX".
  void StartTwoMeters() {
    Start(4, 4, [](DeviceImage& first, DeviceImage& second) {
      first.SetByte(kSensorByte, kFirstMeter);
      first.SetByte(kDiameterByte, 0x06);
      second.SetByte(kSensorByte, kSecondMeter);
      second.SetByte(kDiameterByte, 0x06);
    });
  }

  // The FENWA 3000 maker template as a document, opened from the template folder.
  CKivDoc* OpenTemplate() {
    const std::string path = app.OptionString("DefaultTemplate", "") + "FENWA 3000.MDT";
    if (!file_commands::OpenDocumentFile(app, path)) {
      ADD_FAILURE() << "cannot open " << path << Shown();
      return nullptr;
    }
    for (CKivDoc* document : device_window::Documents(Area())) {
      if (!document->IsOnline()) return document;
    }
    return nullptr;
  }

  // Download from the document's window with these answers to its message boxes. The
  // requests the written meter gets from the download's own start on (after the upload that
  // checked the device, when there is one) are kept in downloadRequests.
  void Download(CKivDoc* document, std::deque<int> answers, const InterfaceBox& written) {
    script.messages.clear();
    script.answers = std::move(answers);
    downloadRequests.clear();
    script.steps.push_back([this, &written](QDialog& shown) {
      auto& dialog = dynamic_cast<CDownloadProgressDialog&>(shown);
      size_t start = SIZE_MAX;
      for (int tick = 0; tick < 40000 && !dialog.Ended(); ++tick) {
        if (start == SIZE_MAX && dialog.Phase() == CDownloadProgressDialog::kPhaseDownload) {
          start = written.TransmitterRequests().size();
        }
        DialogTick(dialog, tick);
      }
      const auto requests = written.TransmitterRequests();
      if (start < requests.size()) downloadRequests.assign(requests.begin() + static_cast<long>(start), requests.end());
    });
    script.steps.push_back(DriveStep());
    document->GetDeviceView()->OnCommand(CKivView::kCmdDownload);
    Run(40);
  }
  std::vector<std::vector<uint8_t>> downloadRequests;

  // Whether the download read the block (B0 <block>) itself.
  bool DownloadRead(uint8_t block) const {
    const std::vector<uint8_t> read = {0xB0, block};
    return std::find(downloadRequests.begin(), downloadRequests.end(), read) != downloadRequests.end();
  }

  // The second meter when it is moved behind the first port's box.
  BoxTransmitter replacement;

  // The requests that write, of a transmitter's box.
  static size_t Writes(const InterfaceBox& box) {
    size_t writes = 0;
    for (const auto& request : box.TransmitterRequests()) writes += !request.empty() && (request[0] & 0x0F) == 0x01;
    return writes;
  }
};

TEST_P(KeptValuesSimTest, TheDummiesTheTemplateDoesNotSetAreTheWrittenMetersOwn) {
  const KeptCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartTwoMeters());
  app.settings.downloadConfirm = c.confirm ? 1 : 0;
  InterfaceBox* written = &newBox;
  DeviceImage* writtenImage = newImage.get();
  switch (c.path) {
    case Path::kPortChange:
      ASSERT_EQ(Upload(), "FENWA 3000") << Shown();
      Run(30);
      MoveToTheNewPortInOptions(mb::kIdYes);  // Yes closes the ONLINE window
      break;
    case Path::kMeterReplaced:
      ASSERT_EQ(Upload(), "FENWA 3000") << Shown();
      Run(30);
      // The box is moved to the second meter: the same line, another transmitter.
      replacement.Attach(4, *newImage, oldBox, &clock);
      written = &oldBox;
      break;
    case Path::kNoUploadAtAll:
      MoveToTheNewPortInOptions(mb::kIdYes);
      break;
  }
  ASSERT_EQ(app.Link()->LastPortName(), c.path == Path::kMeterReplaced ? oldPort.SlavePath() : newPort.SlavePath());
  Run(30);
  CKivDoc* document = OpenTemplate();
  ASSERT_NE(document, nullptr);
  const size_t writesBefore = Writes(*written);

  // Yes to "download?", OK to the analog box's loop question (asked unless the ONLINE window
  // is open); with the device check, Yes to the question about the sensor.
  std::deque<int> answers = {mb::kIdYes};
  if (Online() == nullptr) answers.push_back(mb::kIdOk);
  if (c.confirm) answers.push_back(mb::kIdYes);
  Download(document, answers, *written);
  ASSERT_GT(Writes(*written), writesBefore) << "nothing was downloaded:" << Shown();
  // The upload that checked the device told the download the meter's dummies and contacts:
  // it reads neither block again. Without it, the download reads them itself.
  ASSERT_FALSE(downloadRequests.empty());
  EXPECT_EQ(DownloadRead(0x25), !c.confirm) << "the detector block";
  EXPECT_EQ(DownloadRead(0x27), !c.confirm) << "the contact block";

  EXPECT_EQ(writtenImage->Byte(kSensorByte), kWritten) << "the meter written holds other dummies";
  EXPECT_EQ(oldImage->Byte(kSensorByte), kFirstMeter) << "the first meter changed";
  // Uploaded again, the meter shows the template's sensor.
  EXPECT_EQ(Upload(), "FENWA 3000") << Shown();
  std::string sensor;
  ASSERT_NE(Online(), nullptr);
  EXPECT_EQ(Online()->Device()->ReadParameterText(21, sensor, 0, CTabCard::kCallerTag), 0);
  EXPECT_EQ(sensor, "QAX");
  EXPECT_EQ(writtenImage->Byte(kSensorByte), kWritten);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, KeptValuesSimTest,
    ::testing::Values(KeptCase{"PortChangeConfirmed", Path::kPortChange, true},
                      KeptCase{"PortChangeUnconfirmed", Path::kPortChange, false},
                      KeptCase{"MeterReplacedConfirmed", Path::kMeterReplaced, true},
                      KeptCase{"MeterReplacedUnconfirmed", Path::kMeterReplaced, false},
                      KeptCase{"NoUploadUnconfirmed", Path::kNoUploadAtAll, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
