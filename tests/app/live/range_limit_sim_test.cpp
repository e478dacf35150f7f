// A range travels to the transmitter as fractions of its upper range limit, so a document's
// range means on the transmitter what it means in the document only where the two have the
// same limit. The technician downloads a maker template from its window into the transmitter
// behind the analog box, with "Confirm device before download" on (an upload checks the
// transmitter first) or off (the download reads the transmitter's identification and limits
// itself before its first write). A transmitter with the template's limits takes the
// template: uploaded again, it shows the template's range. One with another limit is refused
// with the device check's message, which names the limit with both sides, and nothing is
// written: its image is as before. While the download has only read the transmitter, the
// status line says "Reading Database...". Time is the fake clock; message boxes are scripted.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/comm_dialogs.h"
#include "catalogue/parameter_groups_support.h"
#include "cards/tab_card.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

constexpr const char* kReading = "Reading Database...";
constexpr const char* kWriting = "Writing Database...";

// Where the transmitters keep an upper range limit (a 3-byte device number in the PV's base
// unit), and the PV1 limit's code byte of the pressure transmitter.
constexpr unsigned kPv1Limit = 50;
constexpr unsigned kElvixPv2Limit = 245;
constexpr unsigned kPressureLimitCode = 21;
constexpr uint8_t kLimitInImage = 0x2F;

enum class Limit {
  kSame,  // the template's limits
  kPv1,   // another PV1 limit
  kPv2,   // another PV2 limit (the Elvix's static-pressure sensor)
};

struct LimitCase {
  const char* name;
  int kind;
  const char* templateName;
  bool confirm;  // "Confirm device before download"
  Limit limit;
  // The line of the refusal that names the limit; nullptr where the download goes through.
  const char* limitLine = nullptr;
};

std::ostream& operator<<(std::ostream& out, const LimitCase& c) { return out << c.name; }

class RangeLimitSimTest : public SimAppTest, public ::testing::WithParamInterface<LimitCase> {
 protected:
  // The transmitter of the case: the template's sensors and limits, but for the one limit
  // the row changes (in the PV's base unit).
  bool StartTransmitter(const LimitCase& c) {
    image = std::make_unique<DeviceImage>(c.kind);
    if (c.limit == Limit::kPv1) {
      // Kind 1 keeps its limit coded in byte 21 unless every code bit says "in the image".
      if (c.kind == 1) image->SetByte(kPressureLimitCode, image->Byte(kPressureLimitCode) | kLimitInImage);
      PutLimit(kPv1Limit, 150.0);
    } else if (c.limit == Limit::kPv2) {
      PutLimit(kElvixPv2Limit, 150.0);
    }
    AttachBox([this, &c](InterfaceBox& b) { transmitter.Attach(c.kind, *image, b, &clock); });
    return StartWithTemplates();
  }
  void PutLimit(unsigned at, double limit) {
    uint8_t bytes[3] = {};
    wire::PutDeviceNumber(limit, bytes);
    for (unsigned i = 0; i < 3; ++i) image->SetByte(at + i, bytes[i]);
  }
  std::vector<uint8_t> ImageBytes() const {
    std::vector<uint8_t> bytes;
    for (unsigned n = 0; n < 512; ++n) bytes.push_back(image->Byte(n));
    return bytes;
  }
  static std::string Text(CKivDoc& document, uint16_t id) {
    std::string text;
    EXPECT_EQ(document.Device()->ReadParameterText(id, text, 0, CTabCard::kCallerTag), 0) << id;
    return text;
  }

  // What the dialog showed at each of its ticks, with the count of requests that had
  // written to the transmitter by then.
  struct StatusAt {
    std::string status;
    size_t writes;
  };
  std::vector<StatusAt> statuses;
};

TEST_P(RangeLimitSimTest, TheRangeLandsAgainstTheDocumentsLimitOrNothingIsWritten) {
  const LimitCase& c = GetParam();
  ASSERT_TRUE(StartTransmitter(c));
  CKivDoc* document = OpenTemplate(c.templateName);
  ASSERT_NE(document, nullptr);
  app->settings.downloadConfirm = c.confirm ? 1 : 0;
  const std::vector<uint8_t> before = ImageBytes();
  box.ClearRecord();

  int endCode = -1;
  script->steps.push_back([&](QDialog& shown) {
    auto& dialog = dynamic_cast<CDownloadProgressDialog&>(shown);
    for (int tick = 0; tick < 40000 && !dialog.Ended(); ++tick) {
      DialogTick(dialog, tick);
      const auto requests = box.TransmitterRequests();
      if (dialog.Phase() == CDownloadProgressDialog::kPhaseDownload && !dialog.Ended()) {
        statuses.push_back({dialog.StatusText().toStdString(),
                            static_cast<size_t>(std::count_if(requests.begin(), requests.end(), IsWriteRequest))});
      }
    }
    endCode = dialog.EndCode();
  });
  // Yes to the download question, OK to the loop question of the analog box.
  script->answers = {mb::kIdYes, mb::kIdOk};
  ASSERT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
  const auto requests = box.TransmitterRequests();
  const auto writes = std::count_if(requests.begin(), requests.end(), IsWriteRequest);

  // "Writing Database..." never shows before the first write; "Reading Database..." shows
  // while the download without the check reads the transmitter.
  for (const StatusAt& s : statuses) {
    if (s.writes == 0) EXPECT_NE(s.status, kWriting);
  }
  if (!c.confirm) {
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front().status, kReading);
  }

  if (c.limitLine != nullptr) {
    EXPECT_EQ(endCode, dlg::kIdCancel);
    EXPECT_EQ(writes, 0) << "the refused transmitter was written";
    EXPECT_EQ(ImageBytes(), before);
    const std::string refusal = std::string("URL Mismatch.  Error Code (54).\n\n") + c.limitLine +
                                "\n\nUpload the transmitter and edit its own configuration, or use a document made for "
                                "this sensor.";
    const auto messages = script->MessageTexts();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().toStdString(), refusal) << Shown();
    return;
  }
  EXPECT_EQ(endCode, dlg::kIdOk) << Shown();
  EXPECT_GT(writes, 0);
  // Uploaded again, the transmitter shows the template's range.
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  Run(20);
  for (uint16_t id : {1, 9}) EXPECT_EQ(Text(*online, id), Text(*document, id)) << id;
  if (c.kind == 3) {
    for (uint16_t id : {2, 10}) EXPECT_EQ(Text(*online, id), Text(*document, id)) << id;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RangeLimitSimTest,
    ::testing::Values(
        LimitCase{"ElvixSameLimitsUnchecked", 3, "Elvix", false, Limit::kSame},
        LimitCase{"ElvixSameLimitsChecked", 3, "Elvix", true, Limit::kSame},
        LimitCase{"ElvixOtherPv1LimitUnchecked", 3, "Elvix", false, Limit::kPv1,
                  "Upper Range Limit PV1 (DP): 400.0 inH2O @ 39F in the document, 150.0 inH2O @ 39F in the "
                  "transmitter"},
        LimitCase{"ElvixOtherPv1LimitChecked", 3, "Elvix", true, Limit::kPv1,
                  "Upper Range Limit PV1 (DP): 400.0 inH2O @ 39F in the document, 150.0 inH2O @ 39F in the "
                  "transmitter"},
        // 150 inH2O, shown in the document's units.
        LimitCase{"ElvixOtherPv2LimitUnchecked", 3, "Elvix", false, Limit::kPv2,
                  "Upper Range Limit PV2: 2000.0 psia in the document, 5.4189 psia in the transmitter"},
        LimitCase{"ArvoSameLimitUnchecked", 1, "Arvo", false, Limit::kSame},
        LimitCase{"ArvoOtherLimitUnchecked", 1, "Arvo", false, Limit::kPv1,
                  "Upper Range Limit: 400.0 inH2O @ 39F in the document, 150.0 inH2O @ 39F in the transmitter"},
        LimitCase{"TamrelSameLimitUnchecked", 2, "Tamrel", false, Limit::kSame},
        LimitCase{"TamrelOtherLimitUnchecked", 2, "Tamrel", false, Limit::kPv1,
                  "Upper Range Limit: 850.0 \xC2\xB0" "C in the document, 150.0 \xC2\xB0" "C in the transmitter"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
