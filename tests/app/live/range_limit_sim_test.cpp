// A range travels to the transmitter as fractions of its upper range limit, so a document's
// range means on the transmitter what it means in the document only where the two have the
// same limit. The technician downloads a maker template from its window into the transmitter
// behind the interface box (analog, or a digital mode with the document set to it), with
// "Confirm device before download" on (an upload checks the transmitter first) or off (the
// download reads the transmitter's identification and limits itself before its first write).
// A transmitter with the template's limits takes the template: uploaded again, it shows the
// template's ranges. One with another limit, or a pressure transmitter with another sensor
// type, is refused with the device check's message, which names the value with both sides,
// and nothing is written: its image is as before. While the download has only read the
// transmitter, the status line says "Reading Database...". Time is the fake clock; message
// boxes are scripted.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/comm_dialogs.h"
#include "catalogue/parameter_groups_support.h"
#include "cards/tab_card.h"
#include "tests/app/live/sim_app_fixture.h"
#include "tests/sim/plausible_image.h"
#include "tests/sim/sensor_limits.h"

namespace kivtest {
namespace {

constexpr const char* kReading = "Reading Database...";
constexpr const char* kWriting = "Writing Database...";

// Where the transmitters keep an upper range limit (a 3-byte device number in the PV's base
// unit), and the code byte of the pressure transmitter: its PV1 limit coded in the low bits,
// its sensor type in bits 6-7 (0 differential, 1 gauge pressure).
constexpr unsigned kPv1Limit = 50;
constexpr unsigned kElvixPv2Limit = 245;
constexpr unsigned kPressureCode = 21;
constexpr uint8_t kLimitInImage = 0x2F;
constexpr uint8_t kGaugeSensor = 0x40;
// A thermocouple of type K on the Elvix's PV3 in place of the template's Pt100.
constexpr uint8_t kThermocoupleK = 0x01;

enum class Limit {
  kSame,         // the template's sensors and limits
  kPv1,          // another PV1 limit
  kPv2,          // another PV2 limit (the Elvix's static-pressure sensor)
  kPv3,          // another PV3 limit on the template's temperature sensor (the Elvix)
  kPv3Sensor,    // another PV3 temperature sensor, with its own limits (the Elvix)
  kSensorType,   // a pressure sensor of another type on the template's limit
};

struct LimitCase {
  const char* name;
  int kind;
  uint8_t extendedType = 0;  // kind 1: the answer to the extended type request (the Brevalt's)
  const char* templateName;
  bool confirm = false;  // "Confirm device before download"
  Limit limit = Limit::kSame;
  // The box's mode; the document is set to the loop's communication mode and message length.
  InterfaceBox::Mode mode = InterfaceBox::Mode::Analog;
  // The refusal's text up to the way on (its header and the line naming the value); nullptr
  // where the download goes through.
  const char* refusal = nullptr;
  // The line the hardware question lists, answered Yes; nullptr where none is asked.
  const char* question = nullptr;
};

std::ostream& operator<<(std::ostream& out, const LimitCase& c) { return out << c.name; }

class RangeLimitSimTest : public SimAppTest, public ::testing::WithParamInterface<LimitCase> {
 protected:
  // The transmitter of the case behind the box in the case's mode: the template's sensors
  // and limits, but for what the row changes (limits in the PV's base unit).
  bool StartTransmitter(const LimitCase& c) {
    image = std::make_unique<DeviceImage>(c.kind);
    if (c.extendedType != 0) {
      image->SetExtendedType(c.extendedType);
      image->FitPlausibleSensors();
    }
    switch (c.limit) {
      case Limit::kSame: break;
      case Limit::kPv1:
        // Kind 1 keeps its limit coded in byte 21 unless every code bit says "in the image".
        if (c.kind == 1) image->SetByte(kPressureCode, image->Byte(kPressureCode) | kLimitInImage);
        PutLimit(kPv1Limit, 150.0);
        break;
      case Limit::kPv2: PutLimit(kElvixPv2Limit, 150.0); break;
      case Limit::kPv3: PutLimit(kElvixPv3Limits.upper, 150.0); break;
      case Limit::kPv3Sensor: {
        const uint8_t configuration = (image->Byte(kImageSensor) & ~kSensorCodeMask) | kThermocoupleK;
        image->SetByte(kImageSensor, configuration);
        EXPECT_TRUE(FollowSensor(*image, configuration, kElvixPv3Limits));
        break;
      }
      case Limit::kSensorType:
        image->SetByte(kPressureCode, (image->Byte(kPressureCode) & 0x3F) | kGaugeSensor);
        break;
    }
    image->MatchBoxMode(c.mode);
    AttachBox([this, &c](InterfaceBox& b) {
      b.SetMode(c.mode);
      transmitter.Attach(c.kind, *image, b, &clock);
    });
    return StartWithTemplates();
  }
  void PutLimit(unsigned at, double limit) {
    uint8_t bytes[3] = {};
    wire::PutDeviceNumber(limit, bytes);
    for (unsigned i = 0; i < 3; ++i) image->SetByte(at + i, bytes[i]);
  }
  // The maker template as a document set to the loop the transmitter is on.
  CKivDoc* OpenDocument(const LimitCase& c) {
    CKivDoc* document = OpenTemplate(c.templateName);
    if (document == nullptr || c.mode == InterfaceBox::Mode::Analog) return document;
    const char* length = c.mode == InterfaceBox::Mode::Tessel6 ? "6 Byte" : "4 Byte";
    for (auto [id, text] : {std::pair{kCommunicationMode, "Tessel"}, std::pair{kTesselMode, length}}) {
      // The Elvix keeps no message length of its own.
      if (document->Device()->GetParameter(id) == nullptr) continue;
      EXPECT_EQ(document->Device()->WriteParameterText(id, text, 0, CTabCard::kCallerTag), 0) << id;
      for (int i = 0; i < 4; ++i) document->PollDevice();
    }
    return document;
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

  static constexpr uint16_t kCommunicationMode = 101;
  static constexpr uint16_t kTesselMode = 25;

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
  CKivDoc* document = OpenDocument(c);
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
  // Yes to the download question, OK to the loop question of the analog box, Yes to the
  // hardware question where there is one.
  script->answers = {mb::kIdYes};
  if (c.mode == InterfaceBox::Mode::Analog) script->answers.push_back(mb::kIdOk);
  if (c.question != nullptr) script->answers.push_back(mb::kIdYes);
  ASSERT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdDownload));
  const auto requests = box.TransmitterRequests();
  const auto writes = std::count_if(requests.begin(), requests.end(), IsWriteRequest);
  const auto messages = script->MessageTexts();

  // "Writing Database..." never shows before the first write; "Reading Database..." shows
  // while the download without the check reads the transmitter.
  for (const StatusAt& s : statuses) {
    if (s.writes == 0) EXPECT_NE(s.status, kWriting);
  }
  if (!c.confirm) {
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front().status, kReading);
  }

  if (c.refusal != nullptr) {
    EXPECT_EQ(endCode, dlg::kIdCancel);
    EXPECT_EQ(writes, 0) << "the refused transmitter was written";
    EXPECT_EQ(ImageBytes(), before);
    const std::string refusal = std::string(c.refusal) +
                                "\n\nUpload the transmitter and edit its own configuration, or use a document made for "
                                "this sensor.";
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().toStdString(), refusal) << Shown();
    return;
  }
  EXPECT_EQ(endCode, dlg::kIdOk) << Shown();
  EXPECT_GT(writes, 0);
  const auto asked = std::find_if(messages.begin(), messages.end(), [](const QString& text) {
    return text.startsWith(QStringLiteral("The transmitter reports other hardware"));
  });
  if (c.question == nullptr) {
    EXPECT_EQ(asked, messages.end()) << Shown();
  } else {
    ASSERT_NE(asked, messages.end()) << Shown();
    EXPECT_NE(asked->toStdString().find(std::string("\n\n") + c.question + "\n\n"), std::string::npos)
        << asked->toStdString();
  }
  // Uploaded again, the transmitter shows the template's ranges.
  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  Run(20);
  std::vector<uint16_t> ranges = {1, 9};
  if (c.kind == 3) ranges.insert(ranges.end(), {2, 10, 3, 11});
  for (uint16_t id : ranges) EXPECT_EQ(Text(*online, id), Text(*document, id)) << id;
}

// The refusals that more than one row meets, with the transmitter's limit in the document's
// units (its 150 inH2O of PV2 shows as 5.4189 psia).
constexpr const char* kElvixOtherPv1 =
    "URL Mismatch.  Error Code (54).\n\n"
    "Upper Range Limit PV1 (DP): 400.0 inH2O @ 39F in the document, 150.0 inH2O @ 39F in the transmitter";
constexpr const char* kElvixOtherPv2 =
    "URL Mismatch.  Error Code (54).\n\n"
    "Upper Range Limit PV2: 2000.0 psia in the document, 5.4189 psia in the transmitter";
constexpr const char* kElvixOtherPv3 =
    "URL Mismatch.  Error Code (54).\n\n"
    "Upper Range Limit PV3 (Temp): 850.0 \xC2\xB0" "C in the document, 150.0 \xC2\xB0" "C in the transmitter";
constexpr const char* kArvoOtherLimit =
    "URL Mismatch.  Error Code (54).\n\n"
    "Upper Range Limit: 400.0 inH2O @ 39F in the document, 150.0 inH2O @ 39F in the transmitter";
constexpr const char* kBrevalt = "Brevalt Pressure Transmitter";
constexpr auto kTessel4 = InterfaceBox::Mode::Tessel4;
constexpr auto kTessel6 = InterfaceBox::Mode::Tessel6;

INSTANTIATE_TEST_SUITE_P(
    Rows, RangeLimitSimTest,
    ::testing::Values(
        LimitCase{.name = "ElvixSameLimitsUnchecked", .kind = 3, .templateName = "Elvix"},
        LimitCase{.name = "ElvixSameLimitsChecked", .kind = 3, .templateName = "Elvix", .confirm = true},
        LimitCase{.name = "ElvixOtherPv1LimitUnchecked", .kind = 3, .templateName = "Elvix", .limit = Limit::kPv1,
                  .refusal = kElvixOtherPv1},
        LimitCase{.name = "ElvixOtherPv1LimitChecked", .kind = 3, .templateName = "Elvix", .confirm = true,
                  .limit = Limit::kPv1, .refusal = kElvixOtherPv1},
        LimitCase{.name = "ElvixOtherPv2LimitUnchecked", .kind = 3, .templateName = "Elvix", .limit = Limit::kPv2,
                  .refusal = kElvixOtherPv2},
        LimitCase{.name = "ElvixOtherPv3LimitUnchecked", .kind = 3, .templateName = "Elvix", .limit = Limit::kPv3,
                  .refusal = kElvixOtherPv3},
        LimitCase{.name = "ElvixOtherPv3LimitChecked", .kind = 3, .templateName = "Elvix", .confirm = true,
                  .limit = Limit::kPv3, .refusal = kElvixOtherPv3},
        // Another temperature sensor on PV3 has its own limits, and the download writes the
        // document's sensor, whose limits the transmitter then takes: the PV3 limit is
        // compared only on the same sensor, and neither check refuses. The device check, which
        // uploads the transmitter first, asks about the sensor.
        LimitCase{.name = "ElvixOtherPv3SensorUnchecked", .kind = 3, .templateName = "Elvix",
                  .limit = Limit::kPv3Sensor},
        LimitCase{.name = "ElvixOtherPv3SensorChecked", .kind = 3, .templateName = "Elvix", .confirm = true,
                  .limit = Limit::kPv3Sensor,
                  .question = "Sensor Type: RTD - PT100D in the document, T/C - K in the transmitter"},
        LimitCase{.name = "ArvoSameLimitUnchecked", .kind = 1, .templateName = "Arvo"},
        LimitCase{.name = "ArvoOtherLimitUnchecked", .kind = 1, .templateName = "Arvo", .limit = Limit::kPv1,
                  .refusal = kArvoOtherLimit},
        LimitCase{.name = "ArvoGaugeSensorUnchecked", .kind = 1, .templateName = "Arvo", .limit = Limit::kSensorType,
                  .refusal = "Sensor Mismatch.  Error Code (55).\n\nSensor Type: DP in the document, GP in the "
                             "transmitter"},
        LimitCase{.name = "BrevaltSameLimitUnchecked", .kind = 1, .extendedType = kBrevaltExtendedType,
                  .templateName = kBrevalt},
        LimitCase{.name = "BrevaltOtherLimitUnchecked", .kind = 1, .extendedType = kBrevaltExtendedType,
                  .templateName = kBrevalt, .limit = Limit::kPv1,
                  .refusal = "URL Mismatch.  Error Code (54).\n\n"
                             "Upper Range Limit: 300.0 psi in the document, 5.4189 psi in the transmitter"},
        LimitCase{.name = "TamrelSameLimitUnchecked", .kind = 2, .templateName = "Tamrel"},
        LimitCase{.name = "TamrelOtherLimitUnchecked", .kind = 2, .templateName = "Tamrel", .limit = Limit::kPv1,
                  .refusal = "URL Mismatch.  Error Code (54).\n\n"
                             "Upper Range Limit: 850.0 \xC2\xB0" "C in the document, 150.0 \xC2\xB0" "C in the "
                             "transmitter"},
        // Behind a box in a digital mode the first stream holds the limits (the pressure
        // transmitter's extended type is asked after it).
        LimitCase{.name = "ArvoTessel4SameLimitUnchecked", .kind = 1, .templateName = "Arvo", .mode = kTessel4},
        LimitCase{.name = "ArvoTessel4OtherLimitUnchecked", .kind = 1, .templateName = "Arvo", .limit = Limit::kPv1,
                  .mode = kTessel4, .refusal = kArvoOtherLimit},
        LimitCase{.name = "ElvixTessel6SameLimitsUnchecked", .kind = 3, .templateName = "Elvix", .mode = kTessel6},
        LimitCase{.name = "ElvixTessel6OtherPv2LimitUnchecked", .kind = 3, .templateName = "Elvix",
                  .limit = Limit::kPv2, .mode = kTessel6, .refusal = kElvixOtherPv2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
