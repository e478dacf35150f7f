// A transmitter whose type no device class of the program shows, connected where a
// transmitter of a known type was: behind the interface box a magnetic flow meter of kind 6
// (its Transmitter Type reads as "?????") in a Brevalt's place, behind the direct interface
// a transmitter whose type byte names no family (the type read is refused) in a Velmor's
// place. Upload, and Download of a document of the known type, each with the ONLINE window
// of the known transmitter open and with none. Every way ends with a message that says why,
// with the type code the transmitter reported and the way on (Generic Device through the
// interface box), leaves no empty device window behind, writes nothing to the transmitter,
// and is in the change journal as the failure it was.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>
#include <string>
#include <vector>

#include "app/journal.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kLoopManual = "Put loop in Manual...\nTrips Secured???";
constexpr const char* kDownloadQuestion = "Are you sure you want to download this device?";
constexpr const char* kCloseOnline =
    "This operation will force the ONLINE window to close.  Are you sure you want to do this?";
constexpr const char* kRefreshFailed = "Refresh was unsuccessful, Retry?";

// What the stops add: the code the transmitter reported and the way on.
std::string Advice(int code) {
  return "The transmitter reports the device type code " + std::to_string(code) +
         ", for which this program has no device window.\n"
         "Generic Device (Device menu) reads and writes the transmitter's values through the interface box (Modem).";
}
std::string NotSupported(int code) { return "Device not supported.\n\n" + Advice(code); }
std::string TypeUnknown(int code) {
  return "Could not determine the Device Type. Display of Online Device failed!\n\n" + Advice(code);
}
std::string RefreshTypeUnknown(int code) { return TypeUnknown(code) + "\n\n" + kRefreshFailed; }

// The kind-6 meter's type sub-code (image byte 49's low nibble).
constexpr int kMeterCode = 13;
// A type byte behind the direct interface whose high nibble (3) names no family.
constexpr uint8_t kUnknownDirectTypeByte = 0x35;
constexpr int kDirectCode = 3;

// The journal's entry of each Upload that met the unknown transmitter (the download's own,
// which checks the device, and the ONLINE window's refresh): the failure the technician was
// told, never "OK", under the tag the upload read. The meter's type reads as unknown (119);
// the direct transmitter's type byte is in no list (227). A download that was never sent
// has no entry.
constexpr const char* kMeterTypeUnknown = "FT-601 | Upload | Error (119)";
constexpr const char* kDirectNotListed = "TT-701 | Upload | Error (227)";

struct UnknownCase {
  const char* name;
  bool direct;  // the direct interface, else the box
  bool onlineOpen;
  bool download;  // else Upload
  // Answers of the message boxes, in order (Cancel to the refresh question).
  std::vector<int> answers;
  std::vector<std::string> messages;
  // The journal's entries of the command: tag | action | result.
  std::vector<std::string> journal;
};

std::ostream& operator<<(std::ostream& out, const UnknownCase& c) { return out << c.name; }

class UnknownDeviceSimTest : public SimAppTest, public ::testing::WithParamInterface<UnknownCase> {
 protected:
  // The unknown transmitter in the known one's place: behind the box the kind-6 meter;
  // behind the direct interface the same transmitter now reports a type byte of no family.
  void ConnectUnknownDevice(bool direct) {
    if (direct) {
      image->SetByte(17, kUnknownDirectTypeByte);
      velmor->ClearWrites();
      return;
    }
    meterImage = std::make_unique<DeviceImage>(6);
    meter.Attach(6, *meterImage, box, &clock);
    box.ClearRecord();
  }
  // The write requests the transmitter was sent since it was connected.
  std::vector<std::vector<uint8_t>> Writes(bool direct) const {
    if (direct) return velmor->Writes();
    std::vector<std::vector<uint8_t>> writes;
    for (const auto& request : box.TransmitterRequests()) {
      if (IsWriteRequest(request)) writes.push_back(request);
    }
    return writes;
  }

  std::unique_ptr<DeviceImage> meterImage;
  BoxTransmitter meter;
};

TEST_P(UnknownDeviceSimTest, EndsWithAMessageAndNoEmptyWindow) {
  const UnknownCase& c = GetParam();
  ASSERT_TRUE(c.direct ? StartWith(7) : StartWith(1, 16));
  if (c.onlineOpen) {
    ASSERT_NE(Upload(), nullptr);
  }
  CKivDoc* document = c.download ? OpenTemplate(c.direct ? "Velmor" : "Brevalt Pressure Transmitter") : nullptr;
  if (c.download) {
    ASSERT_NE(document, nullptr);
  }
  ConnectUnknownDevice(c.direct);
  app->settings.userName = "Tech";
  app->settings.journal = 1;
  app->OpenLiveJournal();
  CChangeJournal* journal = app->GetJournal(false);
  ASSERT_TRUE(journal != nullptr && journal->IsEnabled());
  const uint32_t entriesBefore = journal->GetCount();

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
  for (const auto& request : Writes(c.direct)) ADD_FAILURE() << "written: " << HexText(request);
  std::vector<std::string> journaled;
  for (uint32_t i = entriesBefore; i < journal->GetCount(); ++i) {
    const CCJournalEntry* entry = journal->GetEntry(i);
    journaled.push_back(entry->m_strTag + " | " + entry->m_strAction + " | " + entry->m_strResult);
  }
  EXPECT_EQ(journaled, c.journal);
}

const std::vector<UnknownCase> kCases = {
    {"UploadWithoutOnlineWindow", false, false, false, {mb::kIdOk}, {kLoopManual, TypeUnknown(kMeterCode)},
     {kMeterTypeUnknown}},
    {"UploadWithOnlineWindow",
     false,
     true,
     false,
     {mb::kIdYes, mb::kIdCancel},
     {kCloseOnline, RefreshTypeUnknown(kMeterCode)},
     {kMeterTypeUnknown}},
    {"DownloadWithoutOnlineWindow",
     false,
     false,
     true,
     {mb::kIdYes, mb::kIdOk, mb::kIdOk},
     {kDownloadQuestion, kLoopManual, NotSupported(kMeterCode)},
     {kMeterTypeUnknown}},
    {"DownloadWithOnlineWindow",
     false,
     true,
     true,
     {mb::kIdYes, mb::kIdOk, mb::kIdCancel},
     {kDownloadQuestion, NotSupported(kMeterCode), RefreshTypeUnknown(kMeterCode)},
     {kMeterTypeUnknown, kMeterTypeUnknown}},
    {"DirectUploadWithoutOnlineWindow", true, false, false, {}, {NotSupported(kDirectCode)}, {kDirectNotListed}},
    {"DirectUploadWithOnlineWindow",
     true,
     true,
     false,
     {mb::kIdYes, mb::kIdOk, mb::kIdCancel},
     {kCloseOnline, NotSupported(kDirectCode), kRefreshFailed},
     {kDirectNotListed}},
    {"DirectDownloadWithoutOnlineWindow",
     true,
     false,
     true,
     {mb::kIdYes, mb::kIdOk},
     {kDownloadQuestion, NotSupported(kDirectCode)},
     {kDirectNotListed}},
    {"DirectDownloadWithOnlineWindow",
     true,
     true,
     true,
     {mb::kIdYes, mb::kIdOk, mb::kIdOk, mb::kIdCancel},
     {kDownloadQuestion, NotSupported(kDirectCode), NotSupported(kDirectCode), kRefreshFailed},
     {kDirectNotListed, kDirectNotListed}},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnknownDeviceSimTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UnknownCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
