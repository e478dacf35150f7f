// Every maker template goes into the transmitter it is made for and comes back unchanged: a
// technician starts a document from it (File > New), gives it a tag and downloads it into
// the simulated transmitter of its type, as kiv-download does: the transmitter is uploaded,
// the document checks that it is the same device (CheckSameDevice), and only then is the
// download sent. The transmitter uploaded again shows what the document shows: every value
// the download carries is compared as the cards show it, in engineering units. Range values
// travel as fractions of the upper range limit, so a transmitter whose sensor has another
// limit would take the range scaled to its own; comparing the fractions would not see it.
//
// Each template runs through the interface box in each of its modes (analog, Tessel 4-byte
// and 6-byte), against a transmitter with the template's sensors and, where the sensor
// decides the limits, against one with other sensors: a sensor the download writes brings
// its own limits, so the range reads back exactly; a limit the download cannot change
// (another pressure sensor, the same temperature sensor with another limit) is refused with
// 54 before anything is written.
//
// Left out of the comparison are the parameters a download does not carry (DownloadCarries
// below).
//
// The tools' own code runs the link here, on the fake clock: the simulator answers at once,
// so an upload through the analog box takes well under a second.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/kiv_doc.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/dev_obj_compare.h"
#include "core/parameter.h"
#include "platform/clock.h"
#include "tests/models_registry/tools/sim_bench.h"
#include "tests/models_registry/tools/tool_support.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/live_values.h"
#include "tests/sim/plausible_image.h"
#include "tests/sim/sensor_limits.h"
#include "tests/sim/sim_transport.h"
#include "tests/sim/velmor_device.h"
#include "tests/support/foreign_file.h"
#include "tests/support/sim_counting_port.h"
#include "tests/support/sim_line_watch.h"

namespace {

constexpr uint16_t kTag = 0;
constexpr uint16_t kCallerTag = 3;
constexpr int kDirectKind = kivtest::SimBench::kDirectKind;
using Mode = InterfaceBox::Mode;

// Image bytes of a sensor's three-byte number.
void PutNumber(DeviceImage& image, unsigned at, double x) {
  const LiveValues::Bytes number = LiveValues::DeviceNumber(x);
  for (unsigned i = 0; i < 3; ++i) image.SetByte(at + i, number[i]);
}

// Transmitters with sensors other than the template's.
// The Elvix with an absolute-pressure sensor of 2000 inH2O (72.253 psia) on PV2: the
// template's 0 to 1000 of 2000 psia would land at 0 to 36.126 psia.
void OtherPressureSensor(DeviceImage& image) { PutNumber(image, 245, 2000.0); }
// A type K thermocouple, -270 to 1372 degrees Celsius, on the Tamrel or the Elvix's PV3: the
// download writes the template's Pt100, which brings its limits.
void OtherTemperatureSensor(DeviceImage& image) {
  const LimitBytes at = image.Kind() == 2 ? kTemperatureLimits : kElvixPv3Limits;
  image.SetByte(kImageSensor, 0x01);
  ASSERT_TRUE(FollowSensor(image, 0x01, at));
}
// The template's Pt100 with a limit of 800 degrees Celsius: a download cannot change it.
void SameSensorOtherLimit(DeviceImage& image) {
  PutNumber(image, image.Kind() == 2 ? kTemperatureLimits.upper : kElvixPv3Limits.upper, 800.0);
}
// A gauge-pressure sensor of 150 psi (4152 inH2O at 39 F) in the Brevalt.
void OtherGaugeSensor(DeviceImage& image) { PutNumber(image, 50, 150.0 / 0.03612629); }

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

// A transmitter of the simulator: the template, the kind, the box mode, and the hardware
// and sensors it reports.
struct RoundTripCase {
  std::string name;
  const char* file;  // the maker template, without ".MDT"
  int kind;          // 7: behind the direct interface
  uint8_t extendedType = kArvoExtendedType;  // kind 1: the answer to the extended type request
  // Magnetic-flow meters: the board and function bytes the meter reports (image bytes
  // 152-154, which its block 0x23 read-back answers); all 0 for the simulator's own.
  uint8_t board = 0;
  uint8_t functions = 0;
  uint8_t contacts = 0;
  // Nonzero: the transmitter starts from the random image of this seed, whose values are
  // unlike the template's, so that a write the transmitter drops shows in the comparison
  // (its sensors are the template's).
  uint32_t seed = 0;
  // Sensors other than the template's (nullptr: the template's), and the same-device check's
  // answer then: 0, or 54 (nothing is written).
  void (*otherSensors)(DeviceImage&) = nullptr;
  int check = 0;
  Mode mode = Mode::Analog;
};

std::ostream& operator<<(std::ostream& os, const RoundTripCase& c) { return os << c.name; }

// The settings a magnetic-flow download sends only when the meter reports what they belong
// to (its block 0x23 read-back of image bytes 152-154, before anything is written): the
// pulse block only with an output card, the preset (and the restart value) only with a
// totaliser or, on the FENWA Plus, a contact output that presets; and the alarm block with
// the second alarm pair only when the contact output the download writes (the document's)
// is the high/low alarm. Elsewhere the meter keeps its own values.
std::set<uint16_t> SettingsTheMeterLeftOut(int kind, const DeviceImage& meter, CDevObj& document) {
  std::set<uint16_t> ids;
  if (kind != 4 && kind != 5) return ids;
  const uint8_t board = meter.Byte(152);
  const uint8_t functions = meter.Byte(153);
  const uint8_t contacts = meter.Byte(154);
  if ((board & 0x38) == 0) ids.insert({486, 487, 488, 489});
  const bool presetBlock = kind == 5 && (contacts & 0x0F) == 0x0F;
  if ((functions & 0x0F) == 0 && !presetBlock) ids.insert({506, 521});
  constexpr int16_t kHiLoHhLl = 14;
  CParameter* output = document.GetParameter(485);
  int16_t written = 0;
  if (output == nullptr || output->GetChoiceEx(written, 3) != 0 || written != kHiLoHhLl) ids.insert({529, 530});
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

// A simulated transmitter on the line and the tools' link on its terminal, on the fake clock.
class TransmitterTest : public ::testing::Test, protected kivtest::SimBench {
 protected:
  void SetUp() override { ASSERT_TRUE(kivtool::RegisterDevices()); }

  // The transmitter of the case on the line, then the program's link on its terminal.
  void StartTransmitter(const RoundTripCase& c) {
    image = c.seed != 0 ? std::make_unique<DeviceImage>(c.kind, c.seed) : std::make_unique<DeviceImage>(c.kind);
    if (c.kind == 1) image->SetExtendedType(c.extendedType);
    image->FitPlausibleSensors();
    if (c.otherSensors != nullptr) c.otherSensors(*image);
    if (c.board != 0) {
      image->SetByte(152, c.board);
      image->SetByte(153, c.functions);
      image->SetByte(154, c.contacts);
    }
    Connect(c.kind, c.mode);
  }
};

class TemplateRoundTripTest : public TransmitterTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Whether two values show the same: numbers in engineering units (display units) to the
// precision the device keeps (2^-12 relative), everything else as the program compares it.
bool ShowSame(CParameter& inDocument, CParameter& inDevice) {
  if (inDocument.GetKind() != PARM_NUMERIC) return CDevObj::IsSameSetting(inDocument, inDevice);
  double here = 0.0;
  double there = 0.0;
  if (inDocument.GetNumberEx(here, 1) != 0 || inDevice.GetNumberEx(there, 1) != 0) return false;
  if (here == there) return true;
  return std::fabs(here - there) <= std::max(std::fabs(here), std::fabs(there)) / 4096.0;
}

// The ids whose engineering values differ among those the download carries and the case
// does not leave out.
std::vector<uint16_t> EngineeringDifferences(CDevObj& document, CDevObj& device, const std::set<uint16_t>& leftOut) {
  std::vector<uint16_t> ids;
  for (int n = 0; n < parm_id::kTableSize; ++n) {
    const auto id = static_cast<uint16_t>(n);
    CParameter* inDocument = document.GetParameter(id);
    CParameter* inDevice = device.GetParameter(id);
    if (inDocument == nullptr || inDevice == nullptr || !inDocument->IsListed()) continue;
    if (leftOut.count(id) != 0 || !DownloadCarries(*inDocument, *inDevice)) continue;
    if (!ShowSame(*inDocument, *inDevice)) ids.push_back(id);
  }
  return ids;
}

// The parameters the case accepts, with both value texts and units, one a line: what the
// test reports.
std::string Differences(CDevObj& document, CDevObj& device, const std::vector<uint16_t>& ids) {
  std::string text;
  for (uint16_t id : ids) {
    std::string name, here = "(none)", there = "(none)", units;
    document.GetParameterName(id, name);
    if (CParameter* p = document.GetParameter(id)) {
      p->GetValueText(here, 0);
      p->GetUnitsText(units);
    }
    if (CParameter* p = device.GetParameter(id)) p->GetValueText(there, 0);
    text += std::to_string(id) + " " + name + ": document \"" + here + "\", device \"" + there + "\" " + units + "\n";
  }
  return text;
}

// A request that changes the transmitter: a write or a command. Reads have a command byte
// whose low four bits are 0.
bool IsWrite(const std::vector<uint8_t>& request) { return !request.empty() && (request[0] & 0x0F) != 0; }

TEST_P(TemplateRoundTripTest, TheDeviceShowsTheTemplateAfterItsDownload) {
  const RoundTripCase& c = GetParam();
  // File > New: the template read as a document, then the tag a technician types.
  std::unique_ptr<CKivDoc> document = kivtool::OpenDocument(TemplatePath(c.file));
  ASSERT_NE(document, nullptr);
  CDevObj& values = *document->Device();
  ASSERT_EQ(values.WriteParameterText(kTag, "RT-" + std::to_string(c.kind), 0, kCallerTag), 0);
  for (int i = 0; i < 4; ++i) values.Poll();

  StartTransmitter(c);
  std::set<uint16_t> leftOut = SettingsTheMeterLeftOut(c.kind, *image, values);
  leftOut.merge(SettingsTheElvixLeftOut(c.kind, values));

  // The same-device check on the uploaded transmitter, as kiv-download and the Download
  // command make it.
  std::unique_ptr<CDevObj> before;
  uint16_t deviceType = 0;
  ASSERT_EQ(kivtool::UploadDevice(*link, &sink, before, deviceType), 0u);
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(deviceType, document->DeviceType());
  ASSERT_EQ(values.CheckSameDevice(*before), c.check);
  before.reset();
  if (c.check != 0) {
    // Refused before the first write: the transmitter was only read.
    for (const auto& request : box.TransmitterRequests()) {
      EXPECT_FALSE(IsWrite(request)) << "request " << std::hex << int(request[0]);
    }
    return;
  }
  ASSERT_EQ(kivtool::DownloadDevice(*link, values, document->DeviceType(), sink), 0u);

  std::unique_ptr<CDevObj> device;
  ASSERT_EQ(kivtool::UploadDevice(*link, &sink, device, deviceType), 0u);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(deviceType, document->DeviceType());

  const std::vector<uint16_t> ids = EngineeringDifferences(values, *device, leftOut);
  EXPECT_TRUE(ids.empty()) << Differences(values, *device, ids);
  device.reset();
}

// The templates' transmitters through the box, each in the mode given.
std::vector<RoundTripCase> BoxCases(Mode mode, const std::string& suffix) {
  std::vector<RoundTripCase> cases = {
      {.name = "Arvo", .file = "Arvo", .kind = 1},
      {.name = "Brevalt", .file = "Brevalt Pressure Transmitter", .kind = 1, .extendedType = kBrevaltExtendedType},
      {.name = "BrevaltOtherGaugeSensor", .file = "Brevalt Pressure Transmitter", .kind = 1,
       .extendedType = kBrevaltExtendedType, .otherSensors = OtherGaugeSensor, .check = 54},
      {.name = "Tamrel", .file = "Tamrel", .kind = 2},
      {.name = "TamrelOtherSensor", .file = "Tamrel", .kind = 2, .otherSensors = OtherTemperatureSensor},
      {.name = "TamrelSameSensorOtherLimit", .file = "Tamrel", .kind = 2, .otherSensors = SameSensorOtherLimit,
       .check = 54},
      {.name = "Elvix", .file = "Elvix", .kind = 3},
      {.name = "ElvixOtherConfiguration", .file = "Elvix", .kind = 3, .seed = 1},
      {.name = "ElvixOtherPressureSensor", .file = "Elvix", .kind = 3, .otherSensors = OtherPressureSensor,
       .check = 54},
      {.name = "ElvixOtherTemperatureSensor", .file = "Elvix", .kind = 3, .otherSensors = OtherTemperatureSensor},
      {.name = "ElvixPv3SameSensorOtherLimit", .file = "Elvix", .kind = 3, .otherSensors = SameSensorOtherLimit,
       .check = 54},
      {.name = "Fenwa3000", .file = "FENWA 3000", .kind = 4},
      {.name = "Fenwa3000NoCard", .file = "FENWA 3000", .kind = 4, .board = 0x40, .functions = 0x20},
      {.name = "FenwaPlus", .file = "FENWA Plus", .kind = 5},
      {.name = "FenwaPlusNoCard", .file = "FENWA Plus", .kind = 5, .board = 0x40, .functions = 0x20},
      // A meter whose contact output is the high/low alarm takes the template's "X: Not Used"
      // and keeps its own second alarm pair.
      {.name = "FenwaPlusHiLoAlarms", .file = "FENWA Plus", .kind = 5, .board = 0x48, .functions = 0x11,
       .contacts = 0x0E},
      {.name = "FenwaPlusPresetBlock", .file = "FENWA Plus", .kind = 5, .board = 0x48, .functions = 0x11,
       .contacts = 0x0F},
  };
  for (RoundTripCase& c : cases) {
    c.mode = mode;
    c.name += suffix;
  }
  return cases;
}

std::vector<RoundTripCase> AllCases() {
  std::vector<RoundTripCase> cases = {{.name = "Velmor", .file = "Velmor", .kind = kDirectKind}};
  for (const auto& [mode, suffix] : {std::pair{Mode::Analog, ""}, std::pair{Mode::Tessel4, "Tessel4"},
                                     std::pair{Mode::Tessel6, "Tessel6"}}) {
    const std::vector<RoundTripCase> box = BoxCases(mode, suffix);
    cases.insert(cases.end(), box.begin(), box.end());
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateRoundTripTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// ---- A download that would rewire the transmitter -----------------------------------------
//
// kiv-download's own path (kivtool::CheckAndDownload, the Download command's check and
// question), on the fake clock. A document that would set the transmitter to another sensor,
// detector tube, communication mode or message length than it reports: the question lists
// each such value with both sides, and without --yes nothing is written (the transmitter's
// image is as it was); with --yes the transmitter uploaded again shows the document, as the
// round trip above checks it. The same hardware is not asked about.

// The magnetic flow meter on the maker templates' tube: QAX (image byte 59, low nibble 0),
// 50 mm (byte 60, code 6).
void TemplateTube(DeviceImage& image) {
  image.SetByte(59, 0x00);
  image.SetByte(60, 0x06);
}
// The magnetic flow meter on a QCX tube of 100 mm without dummies (byte 59, high nibble 0).
void QcxWithoutDummies(DeviceImage& image) {
  image.SetByte(59, 0x02);
  image.SetByte(60, 0x08);
}
// The Velmor with a type K thermocouple (sensor class 0 in image byte 59, sensor code 7 in
// byte 308) and its limits, -200 to 1370 degrees Celsius.
void VelmorThermocoupleK(DeviceImage& image) {
  image.SetByte(59, 0x00);
  image.SetByte(308, 0x07);
  // A single-precision number, most significant byte first.
  const auto single = [&image](unsigned at, float x) {
    const uint32_t word = std::bit_cast<uint32_t>(x);
    for (unsigned i = 0; i < 4; ++i) image.SetByte(at + i, static_cast<uint8_t>(word >> (24 - 8 * i)));
  };
  single(300, 1370.0f);
  single(304, -200.0f);
  image.Normalise();
}

// The Tamrel or the Elvix with an external reference junction wired (image byte 59, bit 7).
void ExternalColdJunction(DeviceImage& image) { image.SetByte(59, image.Byte(59) | 0x80); }
// A transmitter reporting the PV type "Dual Range (Lumac)" (the low two bits of image byte
// 32 clear); the templates' is "Single Range".
void DualRange(DeviceImage& image) { image.SetByte(32, image.Byte(32) & 0xFC); }
// The Elvix reporting all four process variables (byte 33); its template reports three.
void FourPvs(DeviceImage& image) { image.SetByte(33, 0xF0); }

struct RewireCase {
  RoundTripCase transmitter;  // its name names the case; its file is the document's template
  // Values the technician set in the document before the download: (id, text).
  std::vector<std::pair<uint16_t, std::string>> set;
  // The lines the question lists, in order; none: the download is not asked about.
  std::vector<std::string> asked;
  // Not null: the document, saved with the values set, is opened again from the file as
  // another program would have written it (the file's bytes changed by this).
  bool (*otherProgram)(std::string& file) = nullptr;
};

std::ostream& operator<<(std::ostream& os, const RewireCase& c) { return os << c.transmitter.name; }

class RewireQuestionTest : public TransmitterTest {
 protected:
  // kiv-download's check, question and download; the tool's standard output in `out`.
  int Download(CDevObj& values, bool yes, std::string& out) {
    ::testing::internal::CaptureStdout();
    const int exitCode = kivtool::CheckAndDownload(*link, values, yes, sink);
    out = ::testing::internal::GetCapturedStdout();
    return exitCode;
  }
  std::vector<uint8_t> ImageBytes() const {
    std::vector<uint8_t> bytes;
    for (unsigned n = 0; n < 512; ++n) bytes.push_back(image->Byte(n));
    return bytes;
  }
  // The case's template as a document with a tag and the case's values.
  std::unique_ptr<CKivDoc> OpenDocument(const RewireCase& c) {
    std::unique_ptr<CKivDoc> document = kivtool::OpenDocument(TemplatePath(c.transmitter.file));
    if (document == nullptr) return nullptr;
    CDevObj& values = *document->Device();
    std::vector<std::pair<uint16_t, std::string>> set = c.set;
    set.insert(set.begin(), {kTag, "RW-" + std::to_string(c.transmitter.kind)});
    for (const auto& [id, text] : set) {
      EXPECT_EQ(values.WriteParameterText(id, text, 0, kCallerTag), 0) << id << " " << text;
      for (int i = 0; i < 4; ++i) values.Poll();
    }
    if (c.otherProgram == nullptr) return document;
    const std::string path = ::testing::TempDir() + "rewire-" + c.transmitter.name + ".kiv";
    EXPECT_TRUE(document->OnSaveDocument(path));
    EXPECT_TRUE(kivtest::RewriteFile(path, c.otherProgram)) << "nothing to change in " << path;
    std::unique_ptr<CKivDoc> other = kivtool::OpenDocument(path);
    std::remove(path.c_str());
    return other;
  }
  // The values the case's transmitter keeps as its own, whatever the document holds.
  std::set<uint16_t> KeptByTheTransmitter(const RewireCase& c, CDevObj& values) const {
    std::set<uint16_t> leftOut = SettingsTheMeterLeftOut(c.transmitter.kind, *image, values);
    leftOut.merge(SettingsTheElvixLeftOut(c.transmitter.kind, values));
    return leftOut;
  }
  // The transmitter uploaded again, which must show the document's values but those it kept
  // (leftOut); nullptr when the upload failed.
  std::unique_ptr<CDevObj> UploadAndCompare(CDevObj& values, const std::set<uint16_t>& leftOut) {
    std::unique_ptr<CDevObj> device;
    uint16_t deviceType = 0;
    EXPECT_EQ(kivtool::UploadDevice(*link, &sink, device, deviceType), 0u);
    if (device == nullptr) return nullptr;
    const std::vector<uint16_t> ids = EngineeringDifferences(values, *device, leftOut);
    EXPECT_TRUE(ids.empty()) << Differences(values, *device, ids);
    return device;
  }
  // The question's text as the tool prints it, from its lines.
  static std::string Question(const std::vector<std::string>& lines) {
    std::string listed;
    for (const std::string& line : lines) listed += (listed.empty() ? "" : "\n") + line;
    return "The transmitter reports other hardware than this document:\n\n" + listed + "\n\n";
  }
};

class RewireTest : public RewireQuestionTest, public ::testing::WithParamInterface<RewireCase> {};

// Without --yes: the question with each line, and nothing written.
TEST_P(RewireTest, WithoutYesTheQuestionIsPrintedAndNothingWritten) {
  const RewireCase& c = GetParam();
  std::unique_ptr<CKivDoc> document = OpenDocument(c);
  ASSERT_NE(document, nullptr);
  StartTransmitter(c.transmitter);
  const std::vector<uint8_t> before = ImageBytes();

  std::string out;
  const int exitCode = Download(*document->Device(), false, out);
  if (c.asked.empty()) {
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_EQ(out.find("The transmitter reports other hardware"), std::string::npos) << out;
    return;
  }
  EXPECT_EQ(exitCode, kivtool::kExitDeclined) << out;
  EXPECT_NE(out.find(Question(c.asked)), std::string::npos) << out;
  EXPECT_EQ(out.find("Download:"), std::string::npos) << out;
  EXPECT_TRUE(ImageBytes() == before) << "the transmitter's image changed";
  if (c.transmitter.kind != kDirectKind) {
    for (const auto& request : box.TransmitterRequests()) {
      EXPECT_FALSE(IsWrite(request)) << "request " << std::hex << int(request[0]);
    }
  }
}

// With --yes: the download goes ahead, and the transmitter uploaded again shows the
// document, the asked values among the rest.
TEST_P(RewireTest, WithYesTheDeviceReadsBackAsTheDocument) {
  const RewireCase& c = GetParam();
  std::unique_ptr<CKivDoc> document = OpenDocument(c);
  ASSERT_NE(document, nullptr);
  CDevObj& values = *document->Device();
  StartTransmitter(c.transmitter);
  const std::set<uint16_t> leftOut = KeptByTheTransmitter(c, values);

  std::string out;
  ASSERT_EQ(Download(values, true, out), 0) << out;
  EXPECT_EQ(out.find("The transmitter reports other hardware") != std::string::npos, !c.asked.empty()) << out;

  std::unique_ptr<CDevObj> device = UploadAndCompare(values, leftOut);
  ASSERT_NE(device, nullptr);
  // What was asked about is what changed: the device now holds the document's side.
  ASSERT_EQ(values.CheckSameDevice(*device), 0);
  EXPECT_EQ(values.DescribeHardwareChanges(*device), "");
}

const std::string kAnalogOnTessel = "Communication Mode: Analog in the document, Tessel in the transmitter";
const std::string kInternalOnExternal =
    "Cold Junction Compensation Selection: Internal in the document, External in the transmitter";
const std::string kSingleOnDualRange = "PV Type: Single Range in the document, Dual Range (Lumac) in the transmitter";

const RewireCase kRewireCases[] = {
    // The Velmor's two values named "Sensor Type", told apart.
    {{.name = "VelmorOnThermocoupleK", .file = "Velmor", .kind = kDirectKind, .otherSensors = VelmorThermocoupleK},
     {},
     {"Sensor Type (sensor class): rtd in the document, thermocouple in the transmitter",
      "Sensor Type (sensor name): RTDPT100D in the document, ThermocoupleK in the transmitter"}},
    // A document for the custom sensor the Velmor has, from another program's file: its
    // sensor name shows "Custom" as the transmitter's does, though the record also holds a
    // field the text does not use otherwise than this program's files.
    {{.name = "VelmorCustomSensorFromAnotherProgramsFile", .file = "Velmor", .kind = kDirectKind,
      .otherSensors = SetVelmorCustomSensor},
     {{uint16_t{638}, "Custom"}},
     {},
     kivtest::ForeignCustomSensorRecord},
    // The cold junction the transmitter has wired, and what a Tessel host reads of it.
    {{.name = "TamrelOnExternalColdJunction", .file = "Tamrel", .kind = 2, .otherSensors = ExternalColdJunction},
     {},
     {kInternalOnExternal}},
    {{.name = "ElvixOnExternalColdJunction", .file = "Elvix", .kind = 3, .otherSensors = ExternalColdJunction},
     {},
     {kInternalOnExternal}},
    {{.name = "ArvoOnDualRange", .file = "Arvo", .kind = 1, .otherSensors = DualRange}, {}, {kSingleOnDualRange}},
    {{.name = "TamrelOnDualRange", .file = "Tamrel", .kind = 2, .otherSensors = DualRange}, {}, {kSingleOnDualRange}},
    {{.name = "ElvixReportingFourPvs", .file = "Elvix", .kind = 3, .otherSensors = FourPvs},
     {},
     {"PV Type: PV1- PV3 in the document, PV1 - PV4 in the transmitter"}},
    {{.name = "TamrelOnThermocoupleK", .file = "Tamrel", .kind = 2, .otherSensors = OtherTemperatureSensor},
     {},
     {"Sensor Type: RTD - PT100D in the document, T/C - K in the transmitter"}},
    {{.name = "ElvixOnThermocoupleK", .file = "Elvix", .kind = 3, .otherSensors = OtherTemperatureSensor},
     {},
     {"Sensor Type: RTD - PT100D in the document, T/C - K in the transmitter"}},
    {{.name = "ArvoOnTesselLoop", .file = "Arvo", .kind = 1, .mode = Mode::Tessel4}, {}, {kAnalogOnTessel}},
    {{.name = "BrevaltOnTesselLoop", .file = "Brevalt Pressure Transmitter", .kind = 1,
      .extendedType = kBrevaltExtendedType, .mode = Mode::Tessel4},
     {},
     {kAnalogOnTessel}},
    {{.name = "TamrelOnTesselLoop", .file = "Tamrel", .kind = 2, .mode = Mode::Tessel4}, {}, {kAnalogOnTessel}},
    {{.name = "ElvixOnTesselLoop", .file = "Elvix", .kind = 3, .mode = Mode::Tessel4}, {}, {kAnalogOnTessel}},
    {{.name = "Fenwa3000OnTesselLoop", .file = "FENWA 3000", .kind = 4, .otherSensors = TemplateTube,
      .mode = Mode::Tessel4},
     {},
     {kAnalogOnTessel}},
    // A document of a meter on a Tessel-4 loop into one on a Tessel-6 loop.
    {{.name = "TesselFourDocumentIntoTesselSix", .file = "Arvo", .kind = 1, .mode = Mode::Tessel6},
     {{uint16_t{101}, "Tessel"}, {uint16_t{25}, "4 Byte"}},
     {"Tessel Mode: 4 Byte in the document, 6 Byte in the transmitter"}},
    {{.name = "TamrelTesselFourDocumentIntoTesselSix", .file = "Tamrel", .kind = 2, .mode = Mode::Tessel6},
     {{uint16_t{101}, "Tessel"}, {uint16_t{25}, "4 Byte"}},
     {"Tessel Mode: 4 Byte in the document, 6 Byte in the transmitter"}},
    // A document for a QCX tube with two dummies (the dummies count only with QCX) into a
    // meter on that tube without them.
    {{.name = "Fenwa3000OtherDummies", .file = "FENWA 3000", .kind = 4, .otherSensors = QcxWithoutDummies},
     {{uint16_t{21}, "QCX"}, {uint16_t{471}, "100.0"}, {uint16_t{470}, "2"}},
     {"Number of Dummies: 2 in the document, 0 in the transmitter"}},
    {{.name = "FenwaPlusOtherDummies", .file = "FENWA Plus", .kind = 5, .otherSensors = QcxWithoutDummies},
     {{uint16_t{21}, "QCX"}, {uint16_t{471}, "100.0"}, {uint16_t{470}, "2"}},
     {"Number of Dummies: 2 in the document, 0 in the transmitter"}},
    // The meter's own tube, with the same dummies.
    {{.name = "Fenwa3000SameDummies", .file = "FENWA 3000", .kind = 4, .otherSensors = QcxWithoutDummies},
     {{uint16_t{21}, "QCX"}, {uint16_t{471}, "100.0"}, {uint16_t{470}, "0"}},
     {}},
    // The template's own hardware: nothing to ask.
    {{.name = "ArvoSameHardware", .file = "Arvo", .kind = 1}, {}, {}},
    {{.name = "TamrelSameHardware", .file = "Tamrel", .kind = 2}, {}, {}},
    {{.name = "ArvoTesselFourDocumentOnItsLoop", .file = "Arvo", .kind = 1, .mode = Mode::Tessel4},
     {{uint16_t{101}, "Tessel"}, {uint16_t{25}, "4 Byte"}},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Transmitters, RewireTest, ::testing::ValuesIn(kRewireCases),
                         [](const ::testing::TestParamInfo<RewireCase>& info) { return info.param.transmitter.name; });

// kiv-download --yes of an analog template into a transmitter on a Tessel loop whose box
// keeps its digital mode after the transmitter took the analog one: the download waits for
// the box a minute after the quiet time its final reply asks for, then ends with success. The
// tool's Download line says so, and that the box did not follow, as the program's message
// does; the transmitter holds the document, read back once the box is set to its mode. One
// transmitter of each download sequence.
class BoxKeepsModeTest : public RewireQuestionTest, public ::testing::WithParamInterface<RewireCase> {};

TEST_P(BoxKeepsModeTest, TheDownloadLineSaysTheBoxDidNotFollow) {
  const RewireCase& c = GetParam();
  std::unique_ptr<CKivDoc> document = OpenDocument(c);
  ASSERT_NE(document, nullptr);
  CDevObj& values = *document->Device();
  StartTransmitter(c.transmitter);
  box.FollowDeviceMode(nullptr);
  const std::set<uint16_t> leftOut = KeptByTheTransmitter(c, values);

  std::string out;
  const uint32_t started = clock.Tick();
  ASSERT_EQ(Download(values, true, out), 0) << out;
  EXPECT_GE(clock.Tick() - started, CParameter::kStateWaitLimitMs + 15000 - 2200);
  const size_t at = out.find("Download: result 0 ");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string line = out.substr(at, out.find('\n', at) - at);
  // Its last sentence, after what the download went on without.
  EXPECT_TRUE(line.ends_with(
      ". The interface box (Modem) did not follow the transmitter's new communication mode (Analog) within a "
      "minute: the box and the transmitter may not talk to each other until the box is in that mode. Check the box "
      "(Device > Modem Diagnostics), then upload the transmitter again to see that they talk."))
      << "[" << line << "]";
  EXPECT_EQ(image->BoxMode(), Mode::Analog);

  box.SetMode(Mode::Analog);
  EXPECT_NE(UploadAndCompare(values, leftOut), nullptr);
}

// The rewiring cases of an analog template on a Tessel loop, the Brevalt's (the Arvo's
// sequence) aside.
std::vector<RewireCase> AnalogTemplatesOnTesselLoops() {
  std::vector<RewireCase> cases;
  for (const RewireCase& c : kRewireCases) {
    const std::string& name = c.transmitter.name;
    if (name.ends_with("OnTesselLoop") && name != "BrevaltOnTesselLoop") cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Transmitters, BoxKeepsModeTest, ::testing::ValuesIn(AnalogTemplatesOnTesselLoops()),
                         [](const ::testing::TestParamInfo<RewireCase>& info) { return info.param.transmitter.name; });

// A document refused for another range limit (54) or pressure sensor (55): the tool names the
// value with both sides, as the card shows them, and the way on; nothing is written, --yes
// or not. The case's question line is the refused value's.
class RefusalTest : public RewireQuestionTest, public ::testing::WithParamInterface<RewireCase> {};

TEST_P(RefusalTest, TheRefusalNamesTheValueBothSidesAndTheWayOn) {
  const RewireCase& c = GetParam();
  std::unique_ptr<CKivDoc> document = OpenDocument(c);
  ASSERT_NE(document, nullptr);
  StartTransmitter(c.transmitter);
  const std::vector<uint8_t> before = ImageBytes();
  std::string out;
  EXPECT_EQ(Download(*document->Device(), true, out), kivtool::kExitOtherDevice) << out;
  const std::string title = c.transmitter.check == 54 ? "URL Mismatch." : "Sensor Mismatch.";
  const std::string code = std::to_string(c.transmitter.check);
  ASSERT_EQ(c.asked.size(), 1u);
  EXPECT_NE(out.find("Device check: result " + code + " " + title + "  Error Code (" + code + ").\n" + c.asked[0] +
                     "\n\nUpload the transmitter and edit its own configuration, or use a document made for this "
                     "sensor.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Download:"), std::string::npos) << out;
  EXPECT_TRUE(ImageBytes() == before) << "the transmitter's image changed";
  for (const auto& request : box.TransmitterRequests()) {
    EXPECT_FALSE(IsWrite(request)) << "request " << std::hex << int(request[0]);
  }
}

// The Arvo on a meter body of 2768 inH2O (code 1 in the low bits of image byte 21); its
// template's is 400 inH2O.
void OtherMeterBody(DeviceImage& image) { image.SetByte(21, (image.Byte(21) & 0xC0) | 0x01); }
// A pressure transmitter with a sensor of the next kind in bits 6-7 of image byte 21
// (differential to gauge, gauge to absolute), its range limit kept.
void NextSensorKind(DeviceImage& image) { image.SetByte(21, image.Byte(21) + 0x40); }

const RewireCase kRefusalCases[] = {
    {{.name = "ElvixOtherPressureSensor", .file = "Elvix", .kind = 3, .otherSensors = OtherPressureSensor,
      .check = 54},
     {},
     {"Upper Range Limit PV2: 2000.0 psia in the document, 72.253 psia in the transmitter"}},
    {{.name = "ArvoOtherMeterBody", .file = "Arvo", .kind = 1, .otherSensors = OtherMeterBody, .check = 54},
     {},
     {"Upper Range Limit: 400.0 inH2O @ 39F in the document, 2768.1 inH2O @ 39F in the transmitter"}},
    {{.name = "ArvoGaugeSensor", .file = "Arvo", .kind = 1, .otherSensors = NextSensorKind, .check = 55},
     {},
     {"Sensor Type: DP in the document, GP in the transmitter"}},
    {{.name = "BrevaltOtherGaugeSensor", .file = "Brevalt Pressure Transmitter", .kind = 1,
      .extendedType = kBrevaltExtendedType, .otherSensors = OtherGaugeSensor, .check = 54},
     {},
     // Each side in its own units, as its card shows it: 150 psi in the transmitter's.
     {"Upper Range Limit: 300.0 psi in the document, 4152.1 inH2O @ 39F in the transmitter"}},
    {{.name = "BrevaltAbsoluteSensor", .file = "Brevalt Pressure Transmitter", .kind = 1,
      .extendedType = kBrevaltExtendedType, .otherSensors = NextSensorKind, .check = 55},
     {},
     {"Sensor Type: GP in the document, AP in the transmitter"}},
};

INSTANTIATE_TEST_SUITE_P(Transmitters, RefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const ::testing::TestParamInfo<RewireCase>& info) { return info.param.transmitter.name; });

// A document from a file another program wrote, downloaded with kiv-download's check into a
// transmitter with the document's sensor: the file's Sensor Type record holds the sensor's
// text in the text field, which a choice does not use and this program's files leave empty.
// The sensor shows as the transmitter's, so the check takes it as the same sensor: the
// pressure transmitter is not refused for another sensor (55), and where the temperature
// sensor's limit differs, which a download cannot change, it is refused (54) as with this
// program's own file; taken for another sensor, that limit would not be compared and the
// range would land scaled to the transmitter's limit.
struct ForeignSensorCase {
  RoundTripCase transmitter;  // its check is the answer expected
};

std::ostream& operator<<(std::ostream& os, const ForeignSensorCase& c) { return os << c.transmitter.name; }

class ForeignSensorRecordTest : public RewireQuestionTest, public ::testing::WithParamInterface<ForeignSensorCase> {
 protected:
  // The record fields of a parameter as a file holds them.
  class Record : public CParameter {
   public:
    static std::string& Text(CParameter& parameter) { return parameter.*(&Record::m_valueText); }
  };

  // The template, tagged, saved by this program with the Sensor Type's shown text in its
  // record's text field, and opened again.
  std::unique_ptr<CKivDoc> OpenForeignDocument(const RoundTripCase& c) {
    constexpr uint16_t kSensorType = 21;
    std::unique_ptr<CKivDoc> document = kivtool::OpenDocument(TemplatePath(c.file));
    if (document == nullptr) return nullptr;
    CDevObj& values = *document->Device();
    EXPECT_EQ(values.WriteParameterText(kTag, "FS-" + std::to_string(c.kind), 0, kCallerTag), 0);
    for (int i = 0; i < 4; ++i) values.Poll();
    CParameter* sensor = values.GetParameter(kSensorType);
    if (sensor == nullptr) return nullptr;
    std::string shown;
    EXPECT_EQ(sensor->GetValueText(shown, 0), 0);
    EXPECT_EQ(Record::Text(*sensor), "") << "this program's files leave the text field empty";
    Record::Text(*sensor) = shown;
    const std::string path = ::testing::TempDir() + "foreign-sensor-" + c.name + ".kiv";
    EXPECT_TRUE(document->OnSaveDocument(path));
    std::unique_ptr<CKivDoc> other = kivtool::OpenDocument(path);
    std::remove(path.c_str());
    if (other == nullptr) return nullptr;
    CParameter* read = other->Device()->GetParameter(kSensorType);
    std::string readShown;
    EXPECT_EQ(read->GetValueText(readShown, 0), 0);
    EXPECT_EQ(readShown, shown) << "the sensor shows as before";
    EXPECT_EQ(Record::Text(*read), shown) << "the file holds the text";
    return other;
  }
};

TEST_P(ForeignSensorRecordTest, TheSensorIsTheTransmittersAsItShows) {
  const RoundTripCase& c = GetParam().transmitter;
  std::unique_ptr<CKivDoc> document = OpenForeignDocument(c);
  ASSERT_NE(document, nullptr);
  StartTransmitter(c);
  const std::vector<uint8_t> before = ImageBytes();
  std::string out;
  const int exitCode = Download(*document->Device(), false, out);
  EXPECT_NE(out.find("Device check: result " + std::to_string(c.check) + (c.check == 0 ? "\n" : " ")),
            std::string::npos)
      << out;
  if (c.check == 0) {
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_NE(out.find("Download: result 0"), std::string::npos) << out;
    return;
  }
  EXPECT_EQ(exitCode, kivtool::kExitOtherDevice) << out;
  EXPECT_EQ(out.find("Download:"), std::string::npos) << out;
  EXPECT_TRUE(ImageBytes() == before) << "the transmitter's image changed";
}

const ForeignSensorCase kForeignSensorCases[] = {
    {{.name = "Arvo", .file = "Arvo", .kind = 1}},
    {{.name = "Brevalt", .file = "Brevalt Pressure Transmitter", .kind = 1, .extendedType = kBrevaltExtendedType}},
    {{.name = "TamrelSameSensorOtherLimit", .file = "Tamrel", .kind = 2, .otherSensors = SameSensorOtherLimit,
      .check = 54}},
    {{.name = "ElvixPv3SameSensorOtherLimit", .file = "Elvix", .kind = 3, .otherSensors = SameSensorOtherLimit,
      .check = 54}},
};

INSTANTIATE_TEST_SUITE_P(Transmitters, ForeignSensorRecordTest, ::testing::ValuesIn(kForeignSensorCases),
                         [](const ::testing::TestParamInfo<ForeignSensorCase>& info) {
                           return info.param.transmitter.name;
                         });

// Compare of the template (a file) with the transmitter it was downloaded into, as the
// Compare commands build their result: a row is listed only where the two sides show
// something different. The status flags a document does not keep (not available, empty)
// against the device's, which have no text ("?????"), are no row; a Reference the template
// leaves unknown ("?????") against the device's empty one is a row like any other.
class TemplateCompareTest : public TemplateRoundTripTest {};

TEST_P(TemplateCompareTest, CompareWithTheTransmitterListsOnlyWhatShowsDifferent) {
  const RoundTripCase& c = GetParam();
  std::unique_ptr<CKivDoc> document = kivtool::OpenDocument(TemplatePath(c.file));
  ASSERT_NE(document, nullptr);
  CDevObj& file = *document->Device();
  StartTransmitter(c);
  ASSERT_EQ(kivtool::DownloadDevice(*link, file, document->DeviceType(), sink), 0u);
  std::unique_ptr<CDevObj> device;
  uint16_t deviceType = 0;
  ASSERT_EQ(kivtool::UploadDevice(*link, &sink, device, deviceType), 0u);
  ASSERT_NE(device, nullptr);

  std::vector<uint16_t> ids;
  std::vector<std::unique_ptr<CCompareRow>> rows;
  ASSERT_EQ(file.BuildCompareRows(*device, ids, rows), 0);
  ASSERT_EQ(rows.size(), ids.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string name;
    file.GetParameterName(ids[i], name);
    SCOPED_TRACE(std::to_string(ids[i]) + " " + name);
    const std::string& here = rows[i]->hereText;
    const std::string& there = rows[i]->thereText;
    EXPECT_NE(here, there);
    CParameter* inFile = file.GetParameter(ids[i]);
    CParameter* inDevice = device->GetParameter(ids[i]);
    EXPECT_FALSE(inFile->GetStatusRaw() == PARM_UNAVAILABLE && (there.empty() || there == "?????"));
    EXPECT_FALSE(inDevice->GetStatusRaw() == PARM_UNAVAILABLE && (here.empty() || here == "?????"));
  }
  device.reset();
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateCompareTest, ::testing::ValuesIn([] {
                           std::vector<RoundTripCase> cases = {
                               {.name = "Velmor", .file = "Velmor", .kind = kDirectKind}};
                           for (const RoundTripCase& c : BoxCases(Mode::Analog, "")) {
                             if (c.check == 0 && c.otherSensors == nullptr && c.seed == 0 && c.board == 0) {
                               cases.push_back(c);
                             }
                           }
                           return cases;
                         }()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

}  // namespace
