// The test tools run as a technician would run them: as programs, against the transmitter
// simulator's terminal on the real clock (the simulator runs in this test, so that its image
// can be looked at afterwards), and on device files this test writes with the program's
// own document class.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/kiv_doc.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "tests/models_registry/tools/shown_values.h"
#include "tests/models_registry/tools/tool_run.h"
#include "tests/models_registry/tools/tool_support.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/live_values.h"
#include "tests/sim/sim_transport.h"
#include "tests/sim/velmor_device.h"
#include "tests/support/magflow_document.h"
#include "tests/support/saved_statuses.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kTagId = 0;
constexpr uint16_t kTransmitterTypeId = 20;
constexpr uint16_t kSensorTypeId = 21;
constexpr uint16_t kUpperRangeLimitId = 26;
constexpr uint16_t kCallerTag = 3;

using kivtest::Quoted;
using kivtest::RunTool;
using kivtest::ToolRun;

// One device of the simulator, as kiv-sim plays it: a kind behind the interface box in a
// digital mode (4 bytes unless the case says otherwise), or the Velmor behind the direct
// interface.
struct SimCase {
  const char* name;
  int kind;  // 7: the direct interface
  uint16_t deviceType;
  InterfaceBox::Mode mode = InterfaceBox::Mode::Tessel4;
};

// The simulator's configured image of a kind, as kiv-sim starts without a seed.
struct ConfiguredImage {};

class SimDevice {
 public:
  explicit SimDevice(int kind, InterfaceBox::Mode mode = InterfaceBox::Mode::Tessel4) : image_(kind, 23) {
    Start(kind, mode);
  }
  // The configured image answers in the box's mode, as kiv-sim starts it.
  SimDevice(int kind, InterfaceBox::Mode mode, ConfiguredImage) : image_(kind) {
    image_.MatchBoxMode(mode);
    Start(kind, mode);
  }
  ~SimDevice() {
    sim_.SetResponder(nullptr);
    box_.SetTransmitter(nullptr);
    box_.SetStream(nullptr);
  }
  std::string Port() const { return sim_.SlavePath(); }
  std::vector<uint8_t> ImageBytes() const {
    std::vector<uint8_t> bytes;
    for (unsigned n = 0; n < 512; ++n) bytes.push_back(image_.Byte(n));
    return bytes;
  }
  DeviceImage& Image() { return image_; }
  InterfaceBox& Box() { return box_; }
  // The pressure transmitter's scripts (kind 1 only).
  ArvoDevice* Arvo() { return transmitter_.Arvo(); }
  // The write frames the Velmor received (kind 7 only).
  std::vector<VelmorDevice::Bytes> VelmorWrites() const {
    return velmor_ ? velmor_->Writes() : std::vector<VelmorDevice::Bytes>{};
  }

 private:
  void Start(int kind, InterfaceBox::Mode mode) {
    if (kind == 7) {
      velmor_ = std::make_unique<VelmorDevice>(image_);
      sim_.SetResponder(velmor_.get());
      return;
    }
    box_.SetMode(mode);
    transmitter_.Attach(kind, image_, box_, &CurrentClock());
    sim_.SetResponder(&box_);
  }

  SimTransport sim_;
  InterfaceBox box_;
  DeviceImage image_;
  std::unique_ptr<VelmorDevice> velmor_;
  BoxTransmitter transmitter_;
};

class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = kivtest::FreshTestFolder("kiv-tools-");
    ASSERT_TRUE(kivtool::RegisterDevices());
  }
  void TearDown() override { fs::remove_all(folder); }

  // A device file of the type with the tag and a description, written by the program's
  // document class from the values of a device object.
  std::string SaveDocument(std::unique_ptr<CDevObj> device, uint16_t deviceType, const std::string& tag,
                           const std::string& name) {
    CKivDoc document(false);
    document.SetDevice(std::move(device), deviceType);
    if (!tag.empty()) {
      EXPECT_EQ(document.Device()->WriteParameterText(kTagId, tag, 1, kCallerTag), 0);
      for (int i = 0; i < 4; ++i) document.Device()->Poll();
    }
    document.SetSummaryText("Written by the tools test");
    const std::string path = (folder / name).string();
    EXPECT_TRUE(document.OnSaveDocument(path));
    return path;
  }

  // The connected device uploaded as the Upload command does, as an online device object
  // of its class whose values came from the database image; nullptr on failure.
  std::unique_ptr<CDevObj> Upload(const std::string& port, uint16_t& deviceType) {
    host.optionStrings["Linkbox"] = port;
    link = kivtool::OpenLink(port);
    if (!link) return nullptr;
    std::unique_ptr<CDevObj> device;
    kivtool::UploadDevice(*link, &sink, device, deviceType);
    return device;
  }
  // The connected device uploaded (`online`, its type in `deviceType`) and a new document's
  // device object of its class, as File > New makes one; nullptr when either failed.
  std::unique_ptr<CDevObj> NewDocumentFor(const std::string& port, uint16_t& deviceType,
                                          std::unique_ptr<CDevObj>& online) {
    online = Upload(port, deviceType);
    if (!online) return nullptr;
    return CKivDoc::NewDevice(deviceType, nullptr, 14, nullptr, false);
  }
  // The tag the connected device holds now, read after a fresh upload.
  std::string UploadedTag(const std::string& port) {
    uint16_t deviceType = 0;
    std::unique_ptr<CDevObj> device = Upload(port, deviceType);
    if (!device) return "upload failed";
    std::string tag;
    device->GetParameter(kTagId)->GetValueText(tag, 0);
    device.reset();
    link.reset();
    return tag;
  }

  int argc = 1;
  char arg0[8] = "tools";
  char* argv[1] = {arg0};
  QCoreApplication qt{argc, argv};
  kivtool::ToolHost host;
  ScopedHost scopedHost{host};
  kivtool::NoticeSink sink;
  std::unique_ptr<CCommObj> link;
  fs::path folder;
};

// --- kiv-dump ------------------------------------------------------------------------------

struct DumpCase {
  const char* typeName;
  const char* className;
};

class DumpTest : public ToolsTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(DumpTest, PrintsTheSavedValuesOfEveryDeviceClass) {
  const DumpCase& c = GetParam();
  const uint16_t deviceType = kivtool::DeviceTypeOfName(c.typeName);
  ASSERT_NE(deviceType, 0);
  std::unique_ptr<CDevObj> device = CKivDoc::NewDevice(deviceType, nullptr, 14, nullptr, false);
  ASSERT_NE(device, nullptr);
  const bool generic = std::string(c.className) == "CGenDevObj";
  const std::string path = SaveDocument(std::move(device), deviceType, generic ? "" : "DUMP-7", "dump.kiv");

  const ToolRun run = RunTool(std::string(KIV_DUMP_TOOL) + " " + Quoted(path));
  ASSERT_EQ(run.exitCode, 0) << run;
  EXPECT_NE(run.out.find("Type word: " + std::to_string(deviceType + 60) + "\n"), std::string::npos) << run;
  EXPECT_NE(run.out.find("Device type: " + std::to_string(deviceType) + " " + c.typeName + "\n"),
            std::string::npos)
      << run;
  EXPECT_NE(run.out.find(std::string("Class: ") + c.className + "\n"), std::string::npos) << run;
  if (!generic) {
    EXPECT_NE(run.out.find("\tDUMP-7\t"), std::string::npos) << run;
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, DumpTest,
                         ::testing::Values(DumpCase{"Arvo", "CDevObjArvo"}, DumpCase{"Tamrel", "CDevObjTamrel"},
                                           DumpCase{"Elvix", "CDevObjElvix"}, DumpCase{"GENERIC", "CGenDevObj"},
                                           DumpCase{"FENWA 3000", "CDevObjFenwa"},
                                           DumpCase{"FENWA Plus", "CDevObjFenwaSV"},
                                           DumpCase{"Velmor", "CDevObjVelmor"},
                                           DumpCase{"Brevalt Pressure Transmitter", "CDevObjZorvik"}),
                         [](const ::testing::TestParamInfo<DumpCase>& info) {
                           return std::string(info.param.className + 1);
                         });

// The program's texts are Windows-1252; the terminal reads UTF-8: a pressure unit "g/cm²"
// is printed as the two UTF-8 bytes of "²", never as the lone byte B2.
TEST_F(ToolsTest, DumpPrintsTheProgramsTextsAsUtf8) {
  constexpr uint16_t kEngUnitsPv1 = 51;
  const uint16_t deviceType = kivtool::DeviceTypeOfName("Arvo");
  std::unique_ptr<CDevObj> device = CKivDoc::NewDevice(deviceType, nullptr, 14, nullptr, false);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->WriteParameterText(kEngUnitsPv1, "g/cm\xB2", 1, kCallerTag), 0);
  for (int i = 0; i < 4; ++i) device->Poll();
  const std::string path = SaveDocument(std::move(device), deviceType, "DUMP-7", "units.kiv");

  const ToolRun run = RunTool(std::string(KIV_DUMP_TOOL) + " " + Quoted(path));
  ASSERT_EQ(run.exitCode, 0) << run;
  EXPECT_NE(run.out.find("\tg/cm\xC2\xB2\t"), std::string::npos) << run;
  EXPECT_EQ(run.out.find("cm\xB2"), std::string::npos) << run;
}

TEST_F(ToolsTest, DumpRefusesADamagedFileWithTheProgramsMessage) {
  const std::string path = (folder / "damaged.kiv").string();
  std::ofstream(path, std::ios::binary) << "this is not a device file";
  const ToolRun run = RunTool(std::string(KIV_DUMP_TOOL) + " " + Quoted(path));
  EXPECT_EQ(run.exitCode, kivtool::kExitBadFile);
  EXPECT_EQ(run.out.rfind("Unexpected file format.\n\n" + path + ": ", 0), 0u) << run;
}

// --- kiv-upload --save -------------------------------------------------------------------

// The saved file is the uploaded device: read back as File > Open reads it, it compares (the
// program's own Compare) equal to the device uploaded again.
TEST_F(ToolsTest, UploadSavesTheUploadedDeviceAsADocument) {
  SimDevice sim(7);
  const std::string path = (folder / "uploaded.kiv").string();
  const ToolRun run = RunTool(std::string(KIV_UPLOAD_TOOL) + " " + sim.Port() + " --save " + Quoted(path));
  ASSERT_EQ(run.exitCode, 0) << run;
  EXPECT_NE(run.out.find("Saved: " + path + "\n"), std::string::npos) << run;

  std::unique_ptr<CKivDoc> saved = kivtool::OpenDocument(path);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->DeviceType(), kivtool::DeviceTypeOfName("Velmor"));
  uint16_t deviceType = 0;
  std::unique_ptr<CDevObj> device = Upload(sim.Port(), deviceType);
  ASSERT_NE(device, nullptr);
  std::vector<uint16_t> ids;
  EXPECT_TRUE(saved->Device()->CompareDevices(*device, ids)) << ::testing::PrintToString(ids);
  device.reset();
}

// A value the upload left unread is saved as unknown, not as waiting for a read that no
// document can do: the Velmor's Sensor Configuration, which no upload gives (only the user
// sets it). The output calibration counts are values the image gave, shown as "?????"
// because they have no text: they are saved valid with their counts. The file reads back
// and, saved again, reopens the same.
TEST_F(ToolsTest, UploadSavesAValueItDidNotReadAsUnknown) {
  constexpr uint16_t kSensorConfiguration = 682;
  constexpr uint16_t kOutputCalibrationC0 = 640;
  constexpr uint16_t kOutputCalibrationC100 = 641;
  SimDevice sim(7);
  const std::string path = (folder / "uploaded.kiv").string();
  const ToolRun run = RunTool(std::string(KIV_UPLOAD_TOOL) + " " + sim.Port() + " --save " + Quoted(path));
  ASSERT_EQ(run.exitCode, 0) << run;
  std::unique_ptr<CKivDoc> saved = kivtool::OpenDocument(path);
  ASSERT_NE(saved, nullptr);
  uint16_t deviceType = 0;
  std::unique_ptr<CDevObj> online = Upload(sim.Port(), deviceType);
  ASSERT_NE(online, nullptr);

  EXPECT_EQ(online->GetParameter(kSensorConfiguration)->GetStatusRaw(), PARM_UNREAD);
  CParameter* configuration = saved->Device()->GetParameter(kSensorConfiguration);
  EXPECT_EQ(configuration->GetStatusRaw(), PARM_UNKNOWN);
  std::string text;
  EXPECT_EQ(configuration->GetValueText(text, 0), 0);
  EXPECT_EQ(text, "?????");
  for (const uint16_t id : {kOutputCalibrationC0, kOutputCalibrationC100}) {
    SCOPED_TRACE(id);
    CParameter* inFile = saved->Device()->GetParameter(id);
    CParameter* uploaded = online->GetParameter(id);
    EXPECT_EQ(inFile->GetStatusRaw(), PARM_VALID);
    double count = 0.0;
    double uploadedCount = 1.0;
    EXPECT_EQ(inFile->GetNumberEx(count, 3), 0);
    EXPECT_EQ(uploaded->GetNumberEx(uploadedCount, 3), 0);
    // The record keeps the number in single precision.
    EXPECT_EQ(count, static_cast<float>(uploadedCount));
  }
  online.reset();

  // Saved again and reopened, the document holds what it held.
  const std::string again = (folder / "again.kiv").string();
  ASSERT_TRUE(saved->OnSaveDocument(again));
  std::unique_ptr<CKivDoc> reopened = kivtool::OpenDocument(again);
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(reopened->ContentsBytes() == saved->ContentsBytes());
  // What the upload's save wrote: one of the states a document keeps, never waiting for a
  // read.
  const auto statuses = kivtest::SavedStatusWords(path, *saved->Device());
  ASSERT_FALSE(statuses.empty());
  for (const auto& [id, status] : statuses) {
    EXPECT_TRUE(status == PARM_UNAVAILABLE || status == PARM_UNKNOWN || status == PARM_VALID)
        << "parameter " << id << " saved as " << status;
    if (id == kSensorConfiguration) {
      EXPECT_EQ(status, PARM_UNKNOWN);
    }
  }
}

TEST_F(ToolsTest, UploadRefusesASaveWithoutAFileName) {
  const ToolRun run = RunTool(std::string(KIV_UPLOAD_TOOL) + " /nonexistent/port --save");
  EXPECT_EQ(run.exitCode, kivtool::kExitUsage) << run;
}

// --- kiv-write ----------------------------------------------------------------------------

TEST_F(ToolsTest, WriteChangesTheTagOfTheSimulatedDevice) {
  SimDevice sim(7);
  const ToolRun run = RunTool(std::string(KIV_WRITE_TOOL) + " " + sim.Port() + " 0 TT-300");
  ASSERT_EQ(run.exitCode, 0) << run;
  EXPECT_NE(run.out.find("Write 0: result 0"), std::string::npos) << run;
  EXPECT_EQ(UploadedTag(sim.Port()), "TT-300");
}

// The output calibration count C100 takes its count only from a measured current (the
// number the card writes); its text names none. Written as a text, nothing goes out and the
// tool says why.
TEST_F(ToolsTest, WriteOfACalibrationCountAsATextIsRefusedWithNothingSent) {
  SimDevice sim(7);
  const ToolRun run = RunTool(std::string(KIV_WRITE_TOOL) + " " + sim.Port() + " 641 20.5");
  EXPECT_EQ(run.exitCode, kivtool::kExitFailed) << run;
  const std::string refused =
      "Write 641: result 119 Output Calibration C100 Failed - Value is Unknown. Error Code (119).";
  EXPECT_NE(run.out.find(refused + "\n"), std::string::npos) << run;
  EXPECT_TRUE(sim.VelmorWrites().empty()) << sim.VelmorWrites().size() << " write frames went out";
}

TEST_F(ToolsTest, WriteEndsNonZeroWhenNoInterfaceAnswers) {
  SimTransport silent;
  silent.SetSilent(true);
  const ToolRun run = RunTool(std::string(KIV_WRITE_TOOL) + " " + silent.SlavePath() + " 0 TT-300");
  EXPECT_EQ(run.exitCode, kivtool::kExitNoInterface) << run;
}

// --- kiv-download -------------------------------------------------------------------------

class DownloadTest : public ToolsTest, public ::testing::WithParamInterface<SimCase> {};

// A document started from the device class's defaults (as File > New from a maker template)
// for the connected device, with a new tag, downloaded: the device holds the document's tag
// afterwards. The values the same-device check compares (Transmitter Type, and for a
// pressure transmitter its Upper Range Limit and Sensor Type) are those of the device.
TEST_P(DownloadTest, TheDeviceHoldsTheDocumentsValuesAfterwards) {
  const SimCase& c = GetParam();
  SimDevice sim(c.kind, c.mode);
  uint16_t deviceType = 0;
  std::unique_ptr<CDevObj> online;
  std::unique_ptr<CDevObj> offline = NewDocumentFor(sim.Port(), deviceType, online);
  ASSERT_NE(offline, nullptr);
  ASSERT_EQ(deviceType, c.deviceType);
  for (const uint16_t checked : {kTransmitterTypeId, kUpperRangeLimitId, kSensorTypeId}) {
    CParameter* from = online->GetParameter(checked);
    CParameter* to = offline->GetParameter(checked);
    if (from != nullptr && to != nullptr) to->CopyValue(*from);
  }
  online.reset();
  link.reset();
  const std::string path = SaveDocument(std::move(offline), deviceType, "DL-42", "download.kiv");

  const ToolRun run = RunTool(std::string(KIV_DOWNLOAD_TOOL) + " " + sim.Port() + " " + Quoted(path));
  ASSERT_EQ(run.exitCode, 0) << run;
  EXPECT_NE(run.out.find("Device check: result 0"), std::string::npos) << run;
  EXPECT_NE(run.out.find("Download: result 0"), std::string::npos) << run;
  EXPECT_EQ(UploadedTag(sim.Port()), "DL-42");
}

INSTANTIATE_TEST_SUITE_P(Devices, DownloadTest,
                         ::testing::Values(SimCase{"VelmorDirect", 7, 32010}, SimCase{"ArvoBox", 1, 32004},
                                           SimCase{"ArvoBoxSixBytes", 1, 32004, InterfaceBox::Mode::Tessel6},
                                           SimCase{"TamrelBox", 2, 32005}),
                         [](const ::testing::TestParamInfo<SimCase>& info) { return std::string(info.param.name); });

// A document of the Velmor's own configuration whose sensor type it does not hold (as a file
// imported without that row leaves it): the tool downloads the rest, and prints the program's
// message naming what was not sent; the Velmor keeps its sensor and takes the new tag.
TEST_F(ToolsTest, DownloadNamesTheValuesItDidNotSend) {
  constexpr unsigned kSensorClassByte = 59, kSensorNameByte = 308;
  SimDevice sim(7);
  uint16_t deviceType = 0;
  std::unique_ptr<CDevObj> online;
  std::unique_ptr<CDevObj> offline = NewDocumentFor(sim.Port(), deviceType, online);
  ASSERT_NE(offline, nullptr);
  *offline = *online;
  offline->GetParameter(kSensorTypeId)->ResetValue();
  online.reset();
  link.reset();
  const std::string path = SaveDocument(std::move(offline), deviceType, "DL-44", "no-sensor.kiv");
  const uint8_t sensorClass = sim.Image().Byte(kSensorClassByte);
  const uint8_t sensorName = sim.Image().Byte(kSensorNameByte);

  const ToolRun run = RunTool(std::string(KIV_DOWNLOAD_TOOL) + " " + sim.Port() + " " + Quoted(path));
  ASSERT_EQ(run.exitCode, 0) << run;
  // The file holds no sensor name either: the name is read after the sensor class.
  EXPECT_NE(run.out.find("Download: result 0 Database Written, except Sensor Type (sensor class), Sensor Type "
                         "(sensor name), Line Filter, Input Gain: the document holds no value for Sensor Type "
                         "(sensor class), Sensor Type (sensor name), so these were not sent and the transmitter "
                         "keeps its own.\n"),
            std::string::npos)
      << run;
  EXPECT_EQ(sim.Image().Byte(kSensorClassByte), sensorClass);
  EXPECT_EQ(sim.Image().Byte(kSensorNameByte), sensorName);
  EXPECT_EQ(UploadedTag(sim.Port()), "DL-44");
}

// The FENWA Plus maker template downloaded into a meter whose settings do not use some of its
// values, as the seeded simulator's meter 4 is (no preset among its functions, digital
// inputs only, preset and restart values of its own): the tool prints the program's message,
// which names every value the meter does not take with its reason, and the meter holds its
// own values there.
TEST_F(ToolsTest, DownloadNamesTheMetersOwnValuesItLeaves) {
  SimDevice sim(5, InterfaceBox::Mode::Tessel6, ConfiguredImage{});
  DeviceImage& image = sim.Image();
  // The box follows the analog mode the template gives the meter, as a box on a loop does.
  sim.Box().FollowDeviceMode([&image] { return image.BoxMode(); });
  image.SetByte(59, 0x20);  // the template's tube: QAX, 50 mm
  image.SetByte(60, 0x06);
  image.SetByte(153, static_cast<uint8_t>(image.Byte(153) & 0xF0));                 // no preset
  image.SetByte(115, static_cast<uint8_t>((image.Byte(115) & ~0x0C) | 0x08));       // DIDI
  for (const auto& [at, digits] : {std::pair{125u, 0x00}, {126u, 0x00}, {155u, 0x01}, {156u, 0x23}, {157u, 0x45},
                                   {128u, 0x00}, {129u, 0x00}, {130u, 0x06}, {131u, 0x78}, {132u, 0x90}}) {
    image.SetByte(at, static_cast<uint8_t>(digits));
  }
  const std::string path = std::string(KIV_PROGRAM_DIR) + "data/Templates/FENWA Plus.MDT";
  // The preset and restart values (BCD), the digital I/O hardware.
  const auto kept = [&image] {
    std::vector<uint8_t> bytes;
    for (unsigned at : {125u, 126u, 155u, 156u, 157u, 128u, 129u, 130u, 131u, 132u, 115u}) bytes.push_back(image.Byte(at));
    return bytes;
  };
  const std::vector<uint8_t> before = kept();

  // Yes to the question about the loop's mode, which the template sets to analog.
  const ToolRun run = RunTool(std::string(KIV_DOWNLOAD_TOOL) + " --yes " + sim.Port() + " " + Quoted(path));
  ASSERT_EQ(run.exitCode, 0) << run;
  EXPECT_NE(run.out.find(
                "Download: result 0 Database Written, except Scratch Pad, for which the document holds no value: the "
                "transmitter keeps its own. Preset Value, Restart Value, High Alarm 2 Limit, Low Alarm 2 Limit not "
                "sent: not used with the transmitter's settings; it keeps its own. Lower Range Limit, Hardware DIDO "
                "Config not sent: no request of the download carries them; the transmitter keeps its own, which "
                "differ from the document's. SV Units not sent: the transmitter does not store these. This program "
                "shows the document's for the transmitter until the program is closed; an upload after that shows "
                "the program's defaults. Contact Type 1, Contact Type "
                "2 sent, but not used with the transmitter's settings, which the download leaves as they are.\n"),
            std::string::npos)
      << run;
  EXPECT_EQ(kept(), before);
  // The rest went out: the template's blank tag among it.
  for (unsigned at = 1; at <= 8; ++at) EXPECT_EQ(image.Byte(at), ' ') << at;
}

// A pressure transmitter that never answers the write of the damping (and conformity): the
// download (without the device check's upload) goes on without it after the repeats, and the
// tool prints the program's message, which names the values the transmitter may not hold; it
// keeps its own damping and takes the new tag.
TEST_F(ToolsTest, DownloadNamesTheWritesTheTransmitterDidNotAnswer) {
  constexpr uint16_t kDampingId = 13;
  constexpr unsigned kDampingByte = 15;
  SimDevice sim(1, InterfaceBox::Mode::Tessel6, ConfiguredImage{});
  uint16_t deviceType = 0;
  std::unique_ptr<CDevObj> online = Upload(sim.Port(), deviceType);
  ASSERT_NE(online, nullptr);
  std::unique_ptr<CDevObj> offline = CKivDoc::NewDevice(deviceType, nullptr, 14, nullptr, false);
  ASSERT_NE(offline, nullptr);
  *offline = *online;
  double damping = 0.0;
  ASSERT_EQ(offline->GetParameter(kDampingId)->GetNumberEx(damping, 3), 0);
  ASSERT_EQ(offline->GetParameter(kDampingId)->SetNumberEx(damping < 4.0 ? 8.0 : 2.0, 3), 0);
  online.reset();
  link.reset();
  const std::string path = SaveDocument(std::move(offline), deviceType, "DL-46", "unanswered.kiv");
  const uint8_t dampingByte = sim.Image().Byte(kDampingByte);
  sim.Arvo()->SilentTimes({0x31}, 1000);

  const ToolRun run = RunTool(std::string(KIV_DOWNLOAD_TOOL) + " --no-check " + sim.Port() + " " + Quoted(path));
  ASSERT_EQ(run.exitCode, 0) << run;
  EXPECT_NE(run.out.find("Download: result 0 Database Written. The transmitter did not answer the write of Damping, "
                         "Conformity: it may not hold the document's values for them.\n"),
            std::string::npos)
      << run;
  EXPECT_EQ(sim.Image().Byte(kDampingByte), dampingByte);
  std::string tag;
  for (unsigned at = 1; at <= 8; ++at) tag += static_cast<char>(sim.Image().Byte(at));
  EXPECT_EQ(tag, "DL-46   ");
}

// A FENWA 3000 document without a specific gravity: the meter's download cannot leave it out,
// and stops before its first write. The tool prints the program's message, which says so and
// names the value; the meter is as it was.
TEST_F(ToolsTest, DownloadStopsBeforeWritingForAValueTheDocumentDoesNotHold) {
  constexpr uint16_t kSpecificGravityId = 517;
  SimDevice sim(4);
  const uint16_t fenwa = kivtool::DeviceTypeOfName("FENWA 3000");
  std::unique_ptr<CDevObj> offline = CKivDoc::NewDevice(fenwa, nullptr, 14, nullptr, false);
  ASSERT_NE(offline, nullptr);
  FillMagflowDocument(*offline);
  SetRawChoice(*offline, kSensorTypeId, 0);
  offline->GetParameter(kSpecificGravityId)->ResetValue();
  const std::string path = SaveDocument(std::move(offline), fenwa, "DL-45", "no-gravity.kiv");
  const std::vector<uint8_t> before = sim.ImageBytes();

  const ToolRun run = RunTool(std::string(KIV_DOWNLOAD_TOOL) + " --no-check " + sim.Port() + " " + Quoted(path));
  EXPECT_EQ(run.exitCode, kivtool::kExitFailed) << run;
  EXPECT_NE(run.out.find("Download: result 111 The download stopped before writing anything to the transmitter: "
                         "the document holds no value for Specific Gravity, which the download must send.  Error "
                         "Code (111).\n"),
            std::string::npos)
      << run;
  for (const InterfaceBox::Bytes& request : sim.Box().TransmitterRequests()) {
    EXPECT_EQ(request[0] & 0x0F, 0) << "request " << ::testing::PrintToString(request);
  }
  EXPECT_TRUE(sim.ImageBytes() == before) << "the meter's image changed";
}

TEST_F(ToolsTest, DownloadRefusesADocumentOfAnotherDeviceType) {
  SimDevice sim(7);
  const uint16_t arvo = kivtool::DeviceTypeOfName("Arvo");
  const std::string path =
      SaveDocument(CKivDoc::NewDevice(arvo, nullptr, 14, nullptr, false), arvo, "PT-1", "arvo.kiv");
  const ToolRun run = RunTool(std::string(KIV_DOWNLOAD_TOOL) + " " + sim.Port() + " " + Quoted(path));
  EXPECT_EQ(run.exitCode, kivtool::kExitOtherDevice) << run;
  EXPECT_NE(run.out.find("Device check: result "), std::string::npos) << run;
  EXPECT_EQ(run.out.find("Download:"), std::string::npos) << run;
}

// A FENWA 3000 document for another detector tube than the meter's: the tool prints the
// program's question with both values of each, and without --yes sends nothing.
TEST_F(ToolsTest, DownloadAsksBeforeSettingTheMeterToAnotherTube) {
  constexpr uint16_t kDetectorDiameterSizeId = 471;
  SimDevice sim(4);
  uint16_t deviceType = 0;
  std::unique_ptr<CDevObj> online;
  std::unique_ptr<CDevObj> offline = NewDocumentFor(sim.Port(), deviceType, online);
  ASSERT_NE(offline, nullptr);
  // A whole configuration, which the download would send, for a 50 mm (else 80 mm) QAX tube.
  FillMagflowDocument(*offline);
  SetRawChoice(*offline, kSensorTypeId, 0);
  CParameter* meterTube = online->GetParameter(kDetectorDiameterSizeId);
  std::string meterSize = "?????";
  if (meterTube->GetStatusRaw() == PARM_VALID && meterTube->GetValueText(meterSize, 0) == 0) meterSize += " mm";
  const bool fifty = meterSize == "50.0 mm";
  SetRawChoice(*offline, kDetectorDiameterSizeId, fifty ? 7 : 6);
  const std::string size = fifty ? "80.0" : "50.0";
  online.reset();
  link.reset();
  const std::string path = SaveDocument(std::move(offline), deviceType, "DL-43", "tube.kiv");
  const std::vector<uint8_t> before = sim.ImageBytes();

  const ToolRun run = RunTool(std::string(KIV_DOWNLOAD_TOOL) + " " + sim.Port() + " " + Quoted(path));
  EXPECT_EQ(run.exitCode, 6) << run;
  EXPECT_NE(run.out.find("\nDetector Diameter Size: " + size + " mm in the document, " + meterSize +
                         " in the transmitter\n"),
            std::string::npos)
      << run;
  EXPECT_EQ(run.out.find("Download:"), std::string::npos) << run;
  EXPECT_TRUE(sim.ImageBytes() == before) << "the meter's image changed";
}

// --- The detector tube's dummies -------------------------------------------------------------

constexpr uint16_t kNumberOfDummiesId = 470;

// The meter kiv-sim plays by default: a QCX tube of 100 mm with 2 dummies.
class DummiesTest : public ToolsTest {
 protected:
  // What the technician sees of the connected meter after a fresh upload (hidden values
  // included); empty ids when the upload failed.
  kivtest::Seen UploadedValues(const std::string& port) {
    uint16_t deviceType = 0;
    std::unique_ptr<CDevObj> device = Upload(port, deviceType);
    kivtest::Seen seen;
    if (device) seen = kivtest::SeenOn(*device);
    device.reset();
    link.reset();
    return seen;
  }
  static std::string ShownOf(const kivtest::Seen& seen, uint16_t id) {
    for (size_t k = 0; k < seen.ids.size(); ++k) {
      if (seen.ids[k] == id) return kivtest::ShownText(seen.shown[k]);
    }
    return "(no such value)";
  }
  static constexpr uint8_t kTwoDummiesQcx = 0x22;  // image byte 59: dummies high, sensor low
};

// The FENWA 3000 maker template is for a QAX tube, which shows no dummies, so the document
// does not set them. Downloaded with Yes to the question (which names the tube and the
// sensor it changes), the meter keeps its 2 dummies: they count again once the QCX sensor is
// set back.
TEST_F(DummiesTest, MakerTemplateKeepsTheMetersDummies) {
  SimDevice sim(4, InterfaceBox::Mode::Analog, ConfiguredImage{});
  ASSERT_EQ(sim.Image().Byte(59), kTwoDummiesQcx);
  const std::string path = std::string(KIV_PROGRAM_DIR) + "data/Templates/FENWA 3000.MDT";
  const ToolRun run = RunTool(std::string(KIV_DOWNLOAD_TOOL) + " --yes " + sim.Port() + " " + Quoted(path));
  ASSERT_EQ(run.exitCode, 0) << run;
  EXPECT_NE(run.out.find("\nSensor Type: QAX in the document, QCX in the transmitter\n"), std::string::npos) << run;
  EXPECT_EQ(run.out.find("Number of Dummies"), std::string::npos) << run;
  EXPECT_NE(run.out.find("Download: result 0"), std::string::npos) << run;

  const kivtest::Seen after = UploadedValues(sim.Port());
  EXPECT_EQ(ShownOf(after, kSensorTypeId), "\"QAX\"");
  EXPECT_EQ(ShownOf(after, kNumberOfDummiesId), "(hidden) \"2\"");
  EXPECT_EQ(sim.Image().Byte(59) & 0xF0, kTwoDummiesQcx & 0xF0);
}

// A QCX document with another count of dummies than the meter's would change them: the
// question names them with both counts, and without --yes nothing is sent. A QAX meter keeps
// its dummies hidden; the download would overwrite them all the same, so they are named too.
TEST_F(DummiesTest, DownloadAsksBeforeChangingTheDummies) {
  const struct {
    uint8_t meterByte59;  // dummies high, sensor low
    const char* lines;
  } cases[] = {
      {kTwoDummiesQcx, "\nNumber of Dummies: 0 in the document, 2 in the transmitter\n"},
      {0x20, "\nSensor Type: QCX in the document, QAX in the transmitter\n"
             "Number of Dummies: 0 in the document, 2 in the transmitter\n"},
  };
  for (const auto& c : cases) {
    SimDevice sim(4, InterfaceBox::Mode::Tessel4, ConfiguredImage{});
    sim.Image().SetByte(59, c.meterByte59);
    std::unique_ptr<CDevObj> offline =
        CKivDoc::NewDevice(kivtool::DeviceTypeOfName("FENWA 3000"), nullptr, 14, nullptr, false);
    ASSERT_NE(offline, nullptr);
    FillMagflowDocument(*offline);  // the meter's 100 mm tube
    SetRawChoice(*offline, kSensorTypeId, 2);
    offline->GetParameter(kNumberOfDummiesId)->Recalc();
    SetRawChoice(*offline, kNumberOfDummiesId, 0);
    const uint16_t deviceType = kivtool::DeviceTypeOfName("FENWA 3000");
    const std::string path = SaveDocument(std::move(offline), deviceType, "DL-44", "dummies.kiv");
    const std::vector<uint8_t> before = sim.ImageBytes();

    const ToolRun run = RunTool(std::string(KIV_DOWNLOAD_TOOL) + " " + sim.Port() + " " + Quoted(path));
    EXPECT_EQ(run.exitCode, kivtool::kExitDeclined) << run;
    EXPECT_NE(run.out.find(c.lines), std::string::npos) << run;
    EXPECT_EQ(run.out.find("Download:"), std::string::npos) << run;
    EXPECT_TRUE(sim.ImageBytes() == before) << "the meter's image changed";
  }
}

// Another sensor written from the card and then the QCX sensor again: the meter ends as it
// was, with its 2 dummies and its whole range limit, and no other value changed.
TEST_F(DummiesTest, SensorChangedAndChangedBackKeepsTheDummiesAndTheRange) {
  SimDevice sim(4, InterfaceBox::Mode::Tessel4, ConfiguredImage{});
  const kivtest::Seen before = UploadedValues(sim.Port());
  ASSERT_FALSE(before.ids.empty());
  ASSERT_EQ(ShownOf(before, kSensorTypeId), "\"QCX\"");
  ASSERT_EQ(ShownOf(before, kNumberOfDummiesId), "\"2\"");
  for (const char* sensor : {"QAX", "QCX"}) {
    const ToolRun run =
        RunTool(std::string(KIV_WRITE_TOOL) + " " + sim.Port() + " " + std::to_string(kSensorTypeId) + " " + sensor);
    ASSERT_EQ(run.exitCode, 0) << run;
    EXPECT_NE(run.out.find("Write 21: result 0"), std::string::npos) << run;
  }
  const kivtest::Seen after = UploadedValues(sim.Port());
  ASSERT_EQ(after.ids, before.ids);
  EXPECT_EQ(ShownOf(after, kNumberOfDummiesId), "\"2\"");
  EXPECT_EQ(ShownOf(after, kUpperRangeLimitId), ShownOf(before, kUpperRangeLimitId));
  for (size_t k = 0; k < after.ids.size(); ++k) {
    EXPECT_TRUE(kivtest::SameShown(before.shown[k], after.shown[k]))
        << after.ids[k] << " " << after.names[k] << ": " << kivtest::ShownText(before.shown[k]) << " -> "
        << kivtest::ShownText(after.shown[k]);
  }
}

// The Elvix maker template (PV2 0 to 1000 of 2000 psia) into an Elvix whose PV2 sensor is
// 72.253 psia (2000 inH2O): the range would land at 0 to 36.126 psia. kiv-download refuses
// it with the upper range limit's message, the limit on both sides and the way on, before it
// writes anything: after the device check's upload, or with --no-check from the download's
// own read of the transmitter's limits (which shows the transmitter's limit in the
// document's units).
struct RefusalCase {
  const char* name;
  const char* option;
  const char* result;  // the line that gives the refusal's code
  const char* limit;   // the line that names the limit
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusalTest : public ToolsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, DownloadRefusesATemplateForAnotherPressureSensor) {
  const RefusalCase& c = GetParam();
  SimDevice sim(3);
  sim.Image().FitPlausibleSensors();
  const LiveValues::Bytes otherSensor = LiveValues::DeviceNumber(2000.0);
  for (unsigned i = 0; i < 3; ++i) sim.Image().SetByte(245 + i, otherSensor[i]);
  const std::vector<uint8_t> before = sim.ImageBytes();
  const std::string path = std::string(KIV_PROGRAM_DIR) + "data/Templates/Elvix.MDT";
  const ToolRun run = RunTool(std::string(KIV_DOWNLOAD_TOOL) + c.option + " " + sim.Port() + " " + Quoted(path));
  EXPECT_EQ(run.exitCode, kivtool::kExitOtherDevice) << run;
  EXPECT_NE(run.out.find(std::string(c.result) + " URL Mismatch.  Error Code (54)."), std::string::npos) << run;
  EXPECT_NE(run.out.find(std::string("\n") + c.limit +
                         "\n\nUpload the transmitter and edit its own configuration"),
            std::string::npos)
      << run;
  // The device was only read: no request with a write's or command's byte reached it.
  const std::vector<InterfaceBox::Bytes> requests = sim.Box().TransmitterRequests();
  EXPECT_FALSE(requests.empty());
  for (const InterfaceBox::Bytes& request : requests) {
    EXPECT_EQ(request[0] & 0x0F, 0) << "request " << ::testing::PrintToString(request);
  }
  EXPECT_TRUE(sim.ImageBytes() == before) << "the transmitter's image changed";
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RefusalTest,
    ::testing::Values(
        // Each side as its card shows it: the simulated Elvix shows PV2 in kPa.
        RefusalCase{"AfterTheDeviceCheck", "", "Device check: result 54",
                    "Upper Range Limit PV2: 2000.0 psia in the document, 498.16 kPa in the transmitter"},
        RefusalCase{"WithoutTheCheck", " --no-check", "Download: result 54",
                    "Upper Range Limit PV2: 2000.0 psia in the document, 72.253 psia in the transmitter"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(ToolsTest, DownloadRefusesADamagedFileBeforeTouchingTheLine) {
  const std::string path = (folder / "damaged.kiv").string();
  std::ofstream(path, std::ios::binary) << "garbage";
  const ToolRun run = RunTool(std::string(KIV_DOWNLOAD_TOOL) + " /nonexistent/port " + Quoted(path));
  EXPECT_EQ(run.exitCode, kivtool::kExitBadFile) << run;
  EXPECT_NE(run.out.find("Unexpected file format."), std::string::npos) << run;
}

}  // namespace
