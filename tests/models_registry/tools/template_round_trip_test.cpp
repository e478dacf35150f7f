// Every maker template goes into the transmitter it is made for and comes back unchanged: a
// technician starts a document from it (File > New), gives it a tag and downloads it into
// the simulated transmitter of its type; the transmitter uploaded again compares (the
// program's own Compare) equal to the document. A download that is only not refused could
// still have sent a wrong byte: reading the device back shows it.
//
// Left out of the comparison are the parameters a download does not carry (DownloadCarries
// below).
//
// The tools' own code runs the link here, on the fake clock: the simulator answers at once,
// so an upload through the analog box takes well under a second.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/kiv_doc.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "platform/clock.h"
#include "tests/models_registry/tools/tool_support.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"
#include "tests/sim/velmor_device.h"
#include "tests/support/sim_counting_port.h"
#include "tests/support/sim_line_watch.h"

namespace {

constexpr uint16_t kTag = 0;
constexpr uint16_t kCallerTag = 3;
constexpr int kDirectKind = 7;
// Lower Range Value, Span and Upper Range Value of PV1 to PV4.
constexpr uint16_t kFirstRangeValue = 1;
constexpr uint16_t kLastRangeValue = 12;
// Upper range limits as a box device's three-byte number (excess-64 exponent, 16-bit
// fraction), in the base units: 850 degrees Celsius; 300 psi as 8304 inH2O at 39 F.
using DeviceNumber = std::array<uint8_t, 3>;
constexpr DeviceNumber k850 = {0x4A, 0xD4, 0x80};
constexpr DeviceNumber k300Psi = {0x4E, 0x81, 0xC0};
// Image byte 21 of the gauge-pressure sensor (01 in the top bits) whose upper range limit
// stands in image bytes 50-52 (all of the bits 0x2F set).
constexpr uint8_t kGaugeSensorLimitInImage = 0x6F;

std::string TemplatePath(const std::string& name) {
  return std::string(KIV_PROGRAM_DIR) + "data/Templates/" + name + ".MDT";
}

// Whether the download carries the parameter's value to the device. It does not carry what
// the document does not know (a download skips a value it cannot read, and the device keeps
// its own: the scratch pad a template leaves unset, the Velmor alarm levels and calibration
// records), nor what the device only reports, which the online device object holds
// read-only: its identity (type, serial number, revision), status words and measured
// values, the sensor and its range limits, the hardware it detected (meter electronics,
// output board, contact hardware) and the span computed from the range.
bool DownloadCarries(CParameter& inDocument, CParameter& inDevice) {
  return inDocument.GetStatusRaw() == PARM_VALID && (inDevice.GetAccess() & PARM_WRITABLE) != 0;
}

// A transmitter of the simulator: the template, the kind, and the hardware it reports.
struct RoundTripCase {
  const char* name;
  const char* file;  // the maker template, without ".MDT"
  int kind;          // 7: behind the direct interface
  uint8_t extendedType = 0;  // kind 1: the answer to the extended type request
  // Magnetic-flow meters: the board and function bytes the meter reports (image bytes
  // 152-154, which its block 0x23 read-back answers); all 0 for the simulator's own.
  uint8_t board = 0;
  uint8_t functions = 0;
  uint8_t contacts = 0;
  // The sensor the transmitter reports, where the template's is not the simulator's own (a
  // download sends the range as fractions of the upper range limit, so a template fits a
  // sensor with its limit only): image byte 21 (0: the simulator's) and the upper range
  // limit in image bytes 50-52 (all 0: the simulator's).
  uint8_t sensorByte = 0;
  DeviceNumber upperLimit{};
  // Nonzero: the transmitter starts from the random image of this seed, whose values are
  // unlike the template's, so that a write the transmitter drops shows in the comparison.
  uint32_t seed = 0;
};

std::ostream& operator<<(std::ostream& os, const RoundTripCase& c) { return os << c.name; }

// The settings a magnetic-flow download sends only when the meter reports what they belong
// to (its block 0x23 read-back of image bytes 152-154, before anything is written): the
// pulse block only with an output card, the preset (and the restart value) only with a
// totaliser or, on the FENWA Plus, a contact output that presets, the alarm block with the
// second alarm pair only while the contact output is the high/low alarm. Elsewhere the meter
// keeps its own values.
std::set<uint16_t> SettingsTheMeterLeftOut(int kind, const DeviceImage& meter) {
  std::set<uint16_t> ids;
  if (kind != 4 && kind != 5) return ids;
  const uint8_t board = meter.Byte(152);
  const uint8_t functions = meter.Byte(153);
  const uint8_t contacts = meter.Byte(154);
  if ((board & 0x38) == 0) ids.insert({486, 487, 488, 489});
  const bool presetBlock = kind == 5 && (contacts & 0x0F) == 0x0F;
  if ((functions & 0x0F) == 0 && !presetBlock) ids.insert({506, 521});
  if ((contacts & 0x0F) != 0x0E) ids.insert({529, 530});
  return ids;
}

// The Elvix settings its download sends only with the algorithm: compensation mode and the
// four failsafes share the algorithm request, which is skipped while the document does not
// know the algorithm or its subtype. The transmitter keeps its own values then.
std::set<uint16_t> SettingsTheElvixLeftOut(int kind, CDevObj& document) {
  constexpr uint16_t kAlgorithmType = 103, kSubtype = 104, kCompensationMode = 105, kLastFailsafe = 109;
  std::set<uint16_t> ids;
  if (kind != 3) return ids;
  for (uint16_t id : {kAlgorithmType, kSubtype}) {
    CParameter* p = document.GetParameter(id);
    if (p != nullptr && p->GetStatusRaw() == PARM_VALID) continue;
    for (uint16_t sent = kCompensationMode; sent <= kLastFailsafe; ++sent) ids.insert(sent);
  }
  return ids;
}

class TemplateRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kivtool::RegisterDevices());
    host.optionStrings["Linkbox"] = sim.SlavePath();
    clock.SetSleepHook([this](uint32_t) { watch.Settle(sim); });
  }
  void TearDown() override {
    link.reset();
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    box.SetTransmitter(nullptr);
    box.SetStream(nullptr);
    watch.Close();
  }

  // The transmitter of the case on the line, then the program's link on its terminal.
  void StartTransmitter(const RoundTripCase& c) {
    image = c.seed != 0 ? std::make_unique<DeviceImage>(c.kind, c.seed) : std::make_unique<DeviceImage>(c.kind);
    if (c.kind == 1) image->SetExtendedType(c.extendedType);
    if (c.sensorByte != 0) image->SetByte(21, c.sensorByte);
    if (c.upperLimit[0] != 0) {
      for (unsigned i = 0; i < 3; ++i) image->SetByte(50 + i, c.upperLimit[i]);
    }
    if (c.board != 0) {
      image->SetByte(152, c.board);
      image->SetByte(153, c.functions);
      image->SetByte(154, c.contacts);
    }
    if (c.kind == kDirectKind) {
      velmor = std::make_unique<VelmorDevice>(*image);
      sim.SetResponder(velmor.get());
    } else {
      box.SetMode(InterfaceBox::Mode::Analog);
      image->MatchBoxMode(InterfaceBox::Mode::Analog);
      transmitter.Attach(c.kind, *image, box, &clock);
      sim.SetResponder(&box);
    }
    ASSERT_TRUE(watch.Open(sim));
    link = std::make_unique<CCommObj>(std::make_unique<SimCountingPort>(sim));
    ASSERT_TRUE(kivtool::WaitForInterface(*link, sim.SlavePath()));
  }

  int argc = 1;
  char arg0[12] = "round-trip";
  char* argv[1] = {arg0};
  QCoreApplication qt{argc, argv};
  kivtool::ToolHost host;
  ScopedHost scopedHost{host};
  FakeClock clock{100000};
  ScopedClock scopedClock{&clock};
  SimTransport sim{&clock};
  InterfaceBox box;
  SimLineWatch watch;
  std::unique_ptr<DeviceImage> image;
  BoxTransmitter transmitter;
  std::unique_ptr<VelmorDevice> velmor;
  kivtool::NoticeSink sink;
  std::unique_ptr<CCommObj> link;
};

// The parameters of the compare list that the case accepts, with both value texts, one a
// line: what the test reports.
std::string Differences(CDevObj& document, CDevObj& device, const std::vector<uint16_t>& ids) {
  std::string text;
  for (uint16_t id : ids) {
    std::string name, here = "(none)", there = "(none)";
    document.GetParameterName(id, name);
    if (CParameter* p = document.GetParameter(id)) p->GetValueText(here, 0);
    if (CParameter* p = device.GetParameter(id)) p->GetValueText(there, 0);
    text += std::to_string(id) + " " + name + ": document \"" + here + "\", device \"" + there + "\"\n";
  }
  return text;
}

TEST_P(TemplateRoundTripTest, TheDeviceHoldsTheTemplateAfterItsDownload) {
  const RoundTripCase& c = GetParam();
  // File > New: the template read as a document, then the tag a technician types.
  std::unique_ptr<CKivDoc> document = kivtool::OpenDocument(TemplatePath(c.file));
  ASSERT_NE(document, nullptr);
  CDevObj& values = *document->Device();
  ASSERT_EQ(values.WriteParameterText(kTag, "RT-" + std::to_string(c.kind), 0, kCallerTag), 0);
  for (int i = 0; i < 4; ++i) values.Poll();

  StartTransmitter(c);
  std::set<uint16_t> leftOut = SettingsTheMeterLeftOut(c.kind, *image);
  leftOut.merge(SettingsTheElvixLeftOut(c.kind, values));
  ASSERT_EQ(kivtool::DownloadDevice(*link, values, document->DeviceType(), sink), 0u);

  std::unique_ptr<CDevObj> device;
  uint16_t deviceType = 0;
  ASSERT_EQ(kivtool::UploadDevice(*link, &sink, device, deviceType), 0u);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(deviceType, document->DeviceType());

  std::vector<uint16_t> ids;
  values.CompareDevices(*device, ids);
  std::erase_if(ids, [&](uint16_t id) {
    if (leftOut.count(id) != 0) return true;
    CParameter* inDocument = values.GetParameter(id);
    CParameter* inDevice = device->GetParameter(id);
    if (inDocument == nullptr || inDevice == nullptr) return false;
    // The range values (LRV, Span, URV of each PV) travel as fractions of the PV's upper
    // range limit, and the compare lists them by the values they show: under a limit the
    // transmitter holds only to its own precision (300 psi is 8304 inH2O there, 299.99
    // psi), or another sensor's, they show other values. What the download must carry is
    // the fractions, compared here as kept.
    if (id >= kFirstRangeValue && id <= kLastRangeValue && inDocument->IsEqual(*inDevice)) return true;
    return !DownloadCarries(*inDocument, *inDevice);
  });
  EXPECT_TRUE(ids.empty()) << Differences(values, *device, ids);
  device.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateRoundTripTest,
    ::testing::Values(RoundTripCase{"Arvo", "Arvo", 1, 0x07},
                      RoundTripCase{"Brevalt", "Brevalt Pressure Transmitter", 1, 16, 0, 0, 0,
                                    kGaugeSensorLimitInImage, k300Psi},
                      RoundTripCase{"Tamrel", "Tamrel", 2, 0, 0, 0, 0, 0, k850},
                      RoundTripCase{"Elvix", "Elvix", 3},
                      RoundTripCase{"ElvixOtherConfiguration", "Elvix", 3, 0, 0, 0, 0, 0, {}, 1},
                      RoundTripCase{"Velmor", "Velmor", kDirectKind},
                      RoundTripCase{"Fenwa3000", "FENWA 3000", 4},
                      RoundTripCase{"Fenwa3000NoCard", "FENWA 3000", 4, 0, 0x40, 0x20, 0x00},
                      RoundTripCase{"FenwaPlus", "FENWA Plus", 5},
                      RoundTripCase{"FenwaPlusNoCard", "FENWA Plus", 5, 0, 0x40, 0x20, 0x00},
                      RoundTripCase{"FenwaPlusHiLoAlarms", "FENWA Plus", 5, 0, 0x48, 0x11, 0x0E},
                      RoundTripCase{"FenwaPlusPresetBlock", "FENWA Plus", 5, 0, 0x48, 0x11, 0x0F}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

}  // namespace
