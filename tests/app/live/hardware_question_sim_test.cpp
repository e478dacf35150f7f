// A magnetic-flow download that would set the meter to other hardware than it reports, as a
// technician meets it: the application started on the simulator's terminal with a meter
// behind the interface box, a document opened from the maker template of its type, given a
// tag, and downloaded from the document's window with "Confirm device before download" on.
// Where the template's detector tube (sensor type and diameter), communication mode or
// Tessel message length is not the meter's, the download asks first, listing each with both values; No sends nothing,
// Yes downloads and the meter, uploaded again, shows the template's hardware. The other
// models' questions and refusals follow at the end. Time is the fake clock; message boxes
// are scripted, the communication dialogs run on their timers.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/live/sim_app_fixture.h"
#include "tests/app/live/template_download_fixture.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/live_values.h"
#include "tests/sim/magflow_device.h"
#include "tests/sim/magflow_image_writes.h"
#include "tests/support/foreign_file.h"

namespace kivtest {
namespace {

constexpr uint16_t kTag = 0;
constexpr uint16_t kSensorType = 21;
constexpr uint16_t kDetectorDiameterSize = 471;
constexpr uint16_t kCommunicationMode = 101;
constexpr uint16_t kFailsafeLumacMode = 23;
constexpr uint16_t kPvType = 50;

// Image bytes of the meter's hardware: the sensor type in the low four bits of byte 59
// (0 QAX, 2 QCX; the dummies above them), the diameter code in byte 60 (6 is 50 mm, 8 is
// 100 mm).
constexpr unsigned kSensorByte = 59;
constexpr unsigned kDiameterByte = 60;
constexpr uint8_t kQax50[2] = {0x20, 0x06};  // the maker templates' tube
constexpr uint8_t kQcx100[2] = {0x22, 0x08};

// The commands of the frames a download writes with: tag, range, damping, block write,
// per-PV write, store to non-volatile memory.
bool IsWrite(const std::vector<uint8_t>& request) {
  if (request.empty()) return false;
  for (uint8_t command : {0x41, 0x11, 0x31, 0xB1, 0xF1, 0x91}) {
    if (request[0] == command) return true;
  }
  return false;
}

// One meter and the template downloaded into it.
struct HardwareCase {
  const char* name;
  int kind;
  const char* typeName;
  InterfaceBox::Mode mode;
  const uint8_t* tube;   // image bytes 59 and 60
  const char* asked;     // the lines of the question
};

std::ostream& operator<<(std::ostream& out, const HardwareCase& c) { return out << c.name; }

class HardwareQuestionSimTest : public TemplateDownloadTest {
 protected:
  // The application on the simulator with the meter behind the box in the mode, its tube
  // set in its image.
  bool StartWith(int kind, InterfaceBox::Mode mode, const uint8_t* tube) {
    image = std::make_unique<DeviceImage>(kind);
    image->SetByte(kSensorByte, tube[0]);
    image->SetByte(kDiameterByte, tube[1]);
    image->MatchBoxMode(mode);
    meter = std::make_unique<MagflowDevice>(*image);
    writes = std::make_unique<MagflowImageWrites>(*image, *meter);
    AttachBox([this, mode](InterfaceBox& b) {
      b.SetMode(mode);
      writes->Attach(b, &clock);
    });
    return StartWithTemplates();
  }

  // The maker template of the type as a document, with a tag.
  CKivDoc* OpenTemplate(const std::string& typeName, const std::string& tag) {
    CKivDoc* document = TemplateDownloadTest::OpenTemplate(typeName);
    if (document == nullptr) return nullptr;
    EXPECT_EQ(document->Device()->WriteParameterText(kTag, tag, 0, CTabCard::kCallerTag), 0);
    for (int i = 0; i < 4; ++i) document->PollDevice();
    return document;
  }

  // Download from the document's window with these answers to its message boxes, the
  // communication dialogs run.
  void Download(CKivDoc* document, std::deque<int> answers) {
    script->messages.clear();
    script->answers = std::move(answers);
    for (int i = 0; i < 2; ++i) script->steps.push_back(DriveStep());
    document->GetDeviceView()->OnCommand(CKivView::kCmdDownload);
    Run(40);
  }

  // Upload from the Device menu: the ONLINE window, whose device object shows what the
  // meter holds now.
  CDevObj* Upload() {
    script->messages.clear();
    script->answers = {mb::kIdOk};  // the loop question of the analog box
    script->steps.push_back(DriveStep());
    app->OnCommand(device_commands::kCmdUpload);
    CKivDoc* online = device_window::FindOnlineDoc(app->MainFrame()->MdiArea());
    if (online == nullptr) {
      ADD_FAILURE() << "no online window:" << Shown();
      return nullptr;
    }
    for (int i = 0; i < 10; ++i) online->PollDevice();
    return online->Device();
  }

  // The question about the hardware among the messages shown, or "".
  std::string Question() const {
    for (const QString& text : script->MessageTexts()) {
      if (text.startsWith(QStringLiteral("The transmitter reports other hardware"))) return text.toStdString();
    }
    return {};
  }
  std::vector<uint8_t> ImageBytes() const {
    std::vector<uint8_t> bytes;
    for (unsigned n = 0; n < 512; ++n) bytes.push_back(image->Byte(n));
    return bytes;
  }
  size_t WriteFrames() const {
    size_t n = 0;
    for (const auto& request : writes->Requests()) n += IsWrite(request) ? 1 : 0;
    return n;
  }
  static std::string Text(CDevObj* device, uint16_t id) {
    std::string text;
    EXPECT_EQ(device->ReadParameterText(id, text, 0, CTabCard::kCallerTag), 0) << id;
    return text;
  }

  std::unique_ptr<DeviceImage> image;
  std::unique_ptr<MagflowDevice> meter;
  std::unique_ptr<MagflowImageWrites> writes;
  BoxTransmitter transmitter;
};

class HardwareQuestionTest : public HardwareQuestionSimTest,
                             public ::testing::WithParamInterface<HardwareCase> {};

// No: the question lists each difference with both values, and nothing is written.
TEST_P(HardwareQuestionTest, NoSendsNothing) {
  const HardwareCase& c = GetParam();
  ASSERT_TRUE(StartWith(c.kind, c.mode, c.tube));
  CKivDoc* document = OpenTemplate(c.typeName, "FT-100");
  ASSERT_NE(document, nullptr);
  const std::vector<uint8_t> before = ImageBytes();
  writes->ClearRequests();

  // Yes to "download?", OK to the analog box's loop question, No to the hardware question.
  Download(document, c.mode == InterfaceBox::Mode::Analog ? std::deque<int>{mb::kIdYes, mb::kIdOk, mb::kIdNo}
                                                          : std::deque<int>{mb::kIdYes, mb::kIdNo});
  const std::string question = Question();
  EXPECT_FALSE(question.empty()) << "not asked:" << Shown();
  EXPECT_NE(question.find(std::string("\n\n") + c.asked + "\n\n"), std::string::npos) << question;
  EXPECT_EQ(WriteFrames(), 0u);
  EXPECT_TRUE(ImageBytes() == before) << "the meter's image changed";
}

// Yes: the download goes ahead, and the meter uploaded again reports the template's
// hardware and the document's tag.
TEST_P(HardwareQuestionTest, YesDownloadsTheTemplatesHardware) {
  const HardwareCase& c = GetParam();
  ASSERT_TRUE(StartWith(c.kind, c.mode, c.tube));
  CKivDoc* document = OpenTemplate(c.typeName, "FT-100");
  ASSERT_NE(document, nullptr);
  Download(document, c.mode == InterfaceBox::Mode::Analog ? std::deque<int>{mb::kIdYes, mb::kIdOk, mb::kIdYes}
                                                          : std::deque<int>{mb::kIdYes, mb::kIdYes});
  ASSERT_FALSE(Question().empty()) << "not asked:" << Shown();
  ASSERT_GT(WriteFrames(), 0u);

  CDevObj* online = Upload();
  ASSERT_NE(online, nullptr);
  EXPECT_EQ(Text(online, kTag), "FT-100") << Shown();
  for (uint16_t id : {kDetectorDiameterSize, kSensorType, kCommunicationMode, uint16_t{25}}) {
    EXPECT_EQ(Text(online, id), Text(document->Device(), id)) << id;
  }
}

const HardwareCase kCases[] = {
    {"Fenwa3000OnAnotherTube", 4, "FENWA 3000", InterfaceBox::Mode::Analog, kQcx100,
     "Detector Diameter Size: 50.0 mm in the document, 100.0 mm in the transmitter\n"
     "Sensor Type: QAX in the document, QCX in the transmitter"},
    {"FenwaPlusThroughSixByteBox", 5, "FENWA Plus", InterfaceBox::Mode::Tessel6, kQax50,
     "Communication Mode: Analog in the document, Tessel in the transmitter\n"
     "Tessel Mode: 4 Byte in the document, 6 Byte in the transmitter"},
};

INSTANTIATE_TEST_SUITE_P(Meters, HardwareQuestionTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HardwareCase>& info) { return std::string(info.param.name); });

// The meter has the template's tube and mode: no question, the download goes ahead.
TEST_F(HardwareQuestionSimTest, SameHardwareIsNotAsked) {
  ASSERT_TRUE(StartWith(4, InterfaceBox::Mode::Analog, kQax50));
  CKivDoc* document = OpenTemplate("FENWA 3000", "FT-50");
  ASSERT_NE(document, nullptr);
  Download(document, {mb::kIdYes, mb::kIdOk});
  EXPECT_EQ(Question(), "") << Shown();
  CDevObj* online = Upload();
  ASSERT_NE(online, nullptr);
  EXPECT_EQ(Text(online, kTag), "FT-50") << Shown();
}

// A FENWA Plus document set to the meter's digital mode, through the six-byte box: no
// question; the meter keeps its mode, and the other values of the mode block (failsafe
// mode, Tessel mode, PV type) read back as the document holds them.
TEST_F(HardwareQuestionSimTest, DigitalModeBlockReadsBackAsSet) {
  ASSERT_TRUE(StartWith(5, InterfaceBox::Mode::Tessel6, kQax50));
  CKivDoc* document = OpenTemplate("FENWA Plus", "FP-6");
  ASSERT_NE(document, nullptr);
  CDevObj& values = *document->Device();
  for (const auto& [id, text] : {std::pair{kCommunicationMode, "Tessel"}, std::pair{uint16_t{25}, "6 Byte"},
                                 std::pair{kFailsafeLumacMode, "Burnout Low"}}) {
    ASSERT_EQ(values.WriteParameterText(id, text, 0, CTabCard::kCallerTag), 0) << id;
    for (int i = 0; i < 4; ++i) document->PollDevice();
  }
  Download(document, {mb::kIdYes});
  EXPECT_EQ(Question(), "") << Shown();
  EXPECT_EQ(image->BoxMode(), InterfaceBox::Mode::Tessel6);
  CDevObj* online = Upload();
  ASSERT_NE(online, nullptr);
  EXPECT_EQ(Text(online, kTag), "FP-6") << Shown();
  for (uint16_t id : {kCommunicationMode, uint16_t{25}, kFailsafeLumacMode, kPvType}) {
    EXPECT_EQ(Text(online, id), Text(&values, id)) << id;
  }
}

// The question's default button is No: Enter (the scripted box's unanswered default, as a
// real box's) leaves the meter as it was.
TEST_F(HardwareQuestionSimTest, EnterAnswersTheQuestionNo) {
  ASSERT_TRUE(StartWith(4, InterfaceBox::Mode::Analog, kQcx100));
  CKivDoc* document = OpenTemplate("FENWA 3000", "FT-100");
  ASSERT_NE(document, nullptr);
  const std::vector<uint8_t> before = ImageBytes();
  writes->ClearRequests();

  // Yes to "download?", OK to the analog box's loop question; the hardware question gets
  // no scripted answer.
  Download(document, {mb::kIdYes, mb::kIdOk});
  const auto asked = std::find_if(script->messages.begin(), script->messages.end(), [](const auto& message) {
    return message.text.startsWith(QStringLiteral("The transmitter reports other hardware"));
  });
  ASSERT_NE(asked, script->messages.end()) << "not asked:" << Shown();
  EXPECT_EQ(asked->style & 0x0F, mb::kYesNo);
  EXPECT_NE(asked->style & mb::kDefaultButton2, 0u) << "the default button is Yes";
  EXPECT_EQ(WriteFrames(), 0u);
  EXPECT_TRUE(ImageBytes() == before) << "the meter's image changed";
}

// ---- The pressure, temperature and multivariable transmitters -----------------------------
//
// A maker template, or a file another program wrote, downloaded into a transmitter that
// reports other hardware, from the document's window: where the download would change the
// transmitter's sensor, cold junction, PV type, communication mode or Tessel message length,
// the question lists each with both sides and No leaves the transmitter as it was; a
// document for another range limit or pressure sensor is refused (54, 55) with the value,
// both sides and the way on, and nothing is written. A document whose values show as the
// transmitter's is downloaded without a question, though another program wrote it.
struct TransmitterCase {
  const char* name;
  int kind;  // 7: the Velmor behind the direct interface
  uint8_t extendedType;
  InterfaceBox::Mode mode;
  void (*hardware)(DeviceImage&);  // what the transmitter reports other than the template
  const char* typeName;            // the maker template
  std::vector<std::pair<uint16_t, std::string>> set;  // the technician's changes to it
  bool (*otherProgram)(std::string& file);  // not null: saved, and rewritten as another program's file
  // The question's lines, or the refusal's text before the way on.
  const char* shown;
};

std::ostream& operator<<(std::ostream& out, const TransmitterCase& c) { return out << c.name; }

class TransmitterQuestionTest : public SimAppTest, public ::testing::WithParamInterface<TransmitterCase> {
 protected:
  bool Start(const TransmitterCase& c) {
    image = std::make_unique<DeviceImage>(c.kind);
    if (c.extendedType != 0) image->SetExtendedType(c.extendedType);
    image->FitPlausibleSensors();
    if (c.hardware != nullptr) c.hardware(*image);
    if (c.kind == 7) {
      velmor = std::make_unique<VelmorDevice>(*image);
      sim.SetResponder(velmor.get());
    } else {
      image->MatchBoxMode(c.mode);
      AttachBox([this, &c](InterfaceBox& b) {
        b.SetMode(c.mode);
        transmitter.Attach(c.kind, *image, b, &clock);
      });
    }
    return StartWithTemplates();
  }
  // The case's document in its window: the template with a tag and the case's changes,
  // or the file another program made of it.
  CKivDoc* Document(const TransmitterCase& c) {
    CKivDoc* document = OpenTemplate(c.typeName);
    if (document == nullptr) return nullptr;
    std::vector<std::pair<uint16_t, std::string>> set = c.set;
    set.insert(set.begin(), {uint16_t{0}, "TQ-1"});
    for (auto& [id, text] : set) {
      EXPECT_EQ(document->Device()->WriteParameterText(id, text, 0, CTabCard::kCallerTag), 0) << id;
      for (int i = 0; i < 4; ++i) document->PollDevice();
    }
    if (c.otherProgram == nullptr) return document;
    const std::string path = ::testing::TempDir() + "question-" + c.name + ".kiv";
    EXPECT_TRUE(document->OnSaveDocument(path));
    device_window::CloseNow(document);
    EXPECT_TRUE(RewriteFile(path, c.otherProgram)) << "nothing to change in " << path;
    CKivDoc* other = device_window::OpenFile(app->MainFrame()->MdiArea(), path);
    std::remove(path.c_str());
    return other;
  }
  std::vector<uint8_t> ImageBytes() const {
    std::vector<uint8_t> bytes;
    for (unsigned n = 0; n < 512; ++n) bytes.push_back(image->Byte(n));
    return bytes;
  }
  // The first message shown that starts with start, or "".
  std::string Shown(const char* start) const {
    for (const QString& text : script->MessageTexts()) {
      if (text.startsWith(QLatin1String(start))) return text.toStdString();
    }
    return {};
  }
};

constexpr const char* kQuestionStart = "The transmitter reports other hardware than this document:";
constexpr const char* kWayOn =
    "\n\nUpload the transmitter and edit its own configuration, or use a document made for this sensor.";

// Yes to "download?", OK to the analog box's loop question, No to the hardware question:
// the question lists the case's lines, or the refusal is the case's text; the transmitter
// is as it was, and nothing that writes reached it.
TEST_P(TransmitterQuestionTest, NoOrARefusalLeavesTheTransmitterAsItWas) {
  const TransmitterCase& c = GetParam();
  ASSERT_TRUE(Start(c));
  CKivDoc* document = Document(c);
  ASSERT_NE(document, nullptr);
  const std::vector<uint8_t> before = ImageBytes();
  script->messages.clear();
  script->answers = {mb::kIdYes};
  if (c.mode == InterfaceBox::Mode::Analog) script->answers.push_back(mb::kIdOk);
  script->answers.push_back(mb::kIdNo);
  for (int i = 0; i < 2; ++i) script->steps.push_back(DriveStep());
  document->GetDeviceView()->OnCommand(CKivView::kCmdDownload);
  Run(40);

  const std::string question = Shown(kQuestionStart);
  const std::string text = c.shown;
  if (text.find(" Error Code (") != std::string::npos) {
    EXPECT_EQ(question, "") << "asked, not refused";
    EXPECT_EQ(Shown(text.substr(0, text.find('.')).c_str()), text + kWayOn) << SimAppTest::Shown();
  } else {
    EXPECT_NE(question.find("\n\n" + text + "\n\n"), std::string::npos) << question << SimAppTest::Shown();
  }
  EXPECT_TRUE(ImageBytes() == before) << "the transmitter's image changed";
  for (const auto& request : box.TransmitterRequests()) {
    EXPECT_FALSE(IsWriteRequest(request)) << "request " << ::testing::PrintToString(request);
  }
}

// The Velmor with a custom sensor (code 31 in image byte 308) of the resistance thermometer
// class (0x20 in byte 59).
void VelmorCustomSensor(DeviceImage& image) {
  image.SetByte(59, 0x20);
  image.SetByte(308, 0x1F);
  image.Normalise();
}
// The Arvo with a gauge-pressure sensor (bits 6-7 of image byte 21) on its template's
// 400 inH2O meter body.
void GaugeSensor(DeviceImage& image) { image.SetByte(21, (image.Byte(21) & 0x3F) | 0x40); }
// The Elvix with an absolute-pressure sensor of 2000 inH2O (72.253 psia) on PV2: the
// template's 0 to 1000 of 2000 psia would land at 0 to 36.126 psia.
void OtherPv2Sensor(DeviceImage& image) {
  const LiveValues::Bytes otherSensor = LiveValues::DeviceNumber(2000.0);
  for (unsigned i = 0; i < 3; ++i) image.SetByte(245 + i, otherSensor[i]);
}

const TransmitterCase kTransmitterCases[] = {
    {"TamrelTesselFourDocumentOnATesselSixLoop", 2, 0, InterfaceBox::Mode::Tessel6, nullptr, "Tamrel",
     {{uint16_t{101}, "Tessel"}, {uint16_t{25}, "4 Byte"}}, nullptr,
     "Tessel Mode: 4 Byte in the document, 6 Byte in the transmitter"},
    {"ElvixOtherPressureSensor", 3, 0, InterfaceBox::Mode::Analog, OtherPv2Sensor, "Elvix", {}, nullptr,
     "URL Mismatch.  Error Code (54).\n\n"
     "Upper Range Limit PV2: 2000.0 psia in the document, 72.253 psia in the transmitter"},
    {"ArvoGaugeSensor", 1, 0, InterfaceBox::Mode::Analog, GaugeSensor, "Arvo", {}, nullptr,
     "Sensor Mismatch.  Error Code (55).\n\nSensor Type: DP in the document, GP in the transmitter"},
};

INSTANTIATE_TEST_SUITE_P(Transmitters, TransmitterQuestionTest, ::testing::ValuesIn(kTransmitterCases),
                         [](const ::testing::TestParamInfo<TransmitterCase>& info) {
                           return std::string(info.param.name);
                         });

// A Velmor document for the custom sensor the Velmor has, from another program's file: its
// sensor name shows "Custom" as the transmitter's does, though the file's record holds a
// field the text does not use otherwise than this program's files. The download goes ahead
// without a question, and the Velmor uploaded again holds the document's tag and sensor.
TEST_F(TransmitterQuestionTest, AnotherProgramsFileForTheSameCustomSensorIsNotAsked) {
  const TransmitterCase c{"VelmorCustomSensorFromAnotherProgramsFile", 7, 0, InterfaceBox::Mode::Analog,
                          VelmorCustomSensor, "Velmor", {{uint16_t{638}, "Custom"}}, ForeignCustomSensorRecord, ""};
  ASSERT_TRUE(Start(c));
  CKivDoc* document = Document(c);
  ASSERT_NE(document, nullptr);
  script->messages.clear();
  script->answers = {mb::kIdYes, mb::kIdOk, mb::kIdOk, mb::kIdOk};
  for (int i = 0; i < 3; ++i) script->steps.push_back(DriveStep());
  document->GetDeviceView()->OnCommand(CKivView::kCmdDownload);
  Run(40);
  EXPECT_EQ(Shown(kQuestionStart), "") << SimAppTest::Shown();

  CKivDoc* online = Upload();
  ASSERT_NE(online, nullptr);
  for (int i = 0; i < 10; ++i) online->PollDevice();
  for (const auto& [id, text] : {std::pair{uint16_t{0}, "TQ-1"}, std::pair{uint16_t{638}, "Custom"},
                                 std::pair{uint16_t{21}, "rtd"}}) {
    std::string value;
    EXPECT_EQ(online->Device()->ReadParameterText(id, value, 0, CTabCard::kCallerTag), 0) << id;
    EXPECT_EQ(value, text) << id << SimAppTest::Shown();
  }
}

}  // namespace
}  // namespace kivtest
