// The simulator's default images as the program reads them: an Upload against each kind's
// image builds the online document of its model, whose parameters then show the values a
// configured transmitter holds (its tag, range, limits, damping and, for the direct
// interface, its identity, sensor and calibration date). The communication dialogs run
// scripted on the fake clock.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "catalogue/dev_obj_gen.h"
#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "core/parameter.h"
#include "models/magflow/magflow_device.h"
#include "models/registry/device_models.h"
#include "tests/app/commands/commands_fixture.h"
#include "tests/sim/device_image.h"
#include "tests/sim/identity_writes.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/plausible_image.h"
#include "tests/sim/sim_transport.h"
#include "tests/support/sim_counting_port.h"

namespace kivtest {
namespace {

using namespace std::chrono_literals;

// Parameter ids of the values looked at.
constexpr uint16_t kLrv = 1;
constexpr uint16_t kUrv = 9;
constexpr uint16_t kUrvPv2 = 10;
constexpr uint16_t kUrvPv3 = 11;
constexpr uint16_t kUrvPv4 = 12;
constexpr uint16_t kDamping = 13;
constexpr uint16_t kSerialNumber = 19;
constexpr uint16_t kSensorType = 21;
constexpr uint16_t kUrl = 26;
constexpr uint16_t kUrlPv2 = 27;
constexpr uint16_t kUrlPv3 = 28;
constexpr uint16_t kLrl = 30;
constexpr uint16_t kPvType = 50;
constexpr uint16_t kVelmorSensor = 638;
constexpr uint16_t kCalibrationDate = 704;

struct DecodeCase {
  int kind;
  std::vector<std::pair<uint16_t, std::string>> values;  // id and its value text
};

class DefaultImageDecodeTest : public CommandsTest, public ::testing::WithParamInterface<DecodeCase> {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    ASSERT_TRUE(RegisterDeviceModels());
    Machine().SetString(MachineKey("Options"), "Linkbox", sim.SlavePath());
    watch = ::open(sim.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watch, 0);
    clock.SetSleepHook([this](uint32_t) { Settle(); });
    app.makeLink = [this] { return std::make_unique<CCommObj>(std::make_unique<SimCountingPort>(sim)); };
  }
  void TearDown() override {
    if (app.IsStarted()) {
      if (CKivDoc* online = Online()) device_window::Close(online);
      app.ExitInstance();
    }
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    box.SetTransmitter(nullptr);
    box.SetStream(nullptr);
    if (watch >= 0) ::close(watch);
    CommandsTest::TearDown();
  }
  void Settle() {
    sim.WaitIdle(2s);
    pollfd fd = {watch, POLLIN, 0};
    ::poll(&fd, 1, 0);
  }
  void BeforeTick() override { Settle(); }

  // The application on the default image of the kind: behind the direct interface (7) or
  // behind the interface box in analog mode.
  void Start(int kind) {
    device = std::make_unique<DeviceImage>(kind);
    if (kind == 7) {
      direct = std::make_unique<DirectDeviceImage>(*device);
      sim.SetResponder(direct.get());
    } else {
      writes = std::make_unique<IdentityWrites>(*device);
      box.SetMode(InterfaceBox::Mode::Analog);
      writes->Attach(box, &clock);
      sim.SetResponder(&box);
    }
    ASSERT_TRUE(app.InitInstance({"kiv", "-Embedding"}));
    ASSERT_TRUE(MainTicksUntil([this] { return app.Link()->GetPortStatus() == 0; }, 20));
  }
  // Upload, answering the loop question the analog box line asks.
  void Upload(bool loopQuestion) {
    if (loopQuestion) script.answers.push_back(mb::kIdOk);
    script.steps.push_back(DriveStep());
    app.OnCommand(device_commands::kCmdUpload);
  }
  CKivDoc* Online() const {
    return app.MainFrame() ? device_window::FindOnlineDoc(app.MainFrame()->MdiArea()) : nullptr;
  }

  SimTransport sim{&clock};
  InterfaceBox box;
  std::unique_ptr<DeviceImage> device;
  std::unique_ptr<DirectDeviceImage> direct;
  std::unique_ptr<IdentityWrites> writes;
  int watch = -1;
};

// A configured transmitter holds no choice its own configuration rules out and no range it
// does not know: every known choice shows one of the texts its list offers (a card's list
// would show it blank), and every range value and limit of a PV the device has is a number
// (a card's scale would show none). Values the image does not hold may be left out.
void ExpectEveryValueShown(CDevObj& object, const std::vector<uint16_t>& leftOut = {}) {
  for (CParameter* parameter : object.Parameters()) {
    if ((parameter->GetAccess() & PARM_READABLE) == 0) continue;
    const uint16_t id = parameter->GetId();
    if (std::find(leftOut.begin(), leftOut.end(), id) != leftOut.end()) continue;
    const uint16_t status = parameter->GetStatusRaw();
    std::string value;
    parameter->GetValueText(value, 0);
    const std::string what = "id " + std::to_string(id) + " (" + parameter->GetName() + ") holds \"" + value + "\"";
    const bool range = (id >= kLrv && id <= kUrvPv4) || (id >= kUrl && id <= kLrl + 3);
    if (range && status != PARM_UNAVAILABLE) {
      double number = PARM_NO_VALUE;
      parameter->GetNumber(number, 0);
      EXPECT_TRUE(status == PARM_VALID && !IsNoNumber(number)) << what << ", status " << status;
    }
    if (parameter->GetKind() != PARM_CHOICE || status != PARM_VALID) continue;
    // Choices without texts (a range number, a correction flag) show no list.
    std::vector<std::string> offered;
    if (parameter->GetChoiceTexts(offered) == 0) continue;
    if (value == kUnknownValueText) continue;  // a value read on request, not read yet
    EXPECT_NE(std::find(offered.begin(), offered.end(), value), offered.end()) << what;
  }
}

TEST_P(DefaultImageDecodeTest, ShowsTheConfiguredTransmitter) {
  const DecodeCase& c = GetParam();
  Start(c.kind);
  Upload(c.kind != 7);
  CKivDoc* document = Online();
  ASSERT_NE(document, nullptr);
  CDevObj* object = document->Device();
  // The device view's polls decode every parameter from the uploaded image.
  uint16_t status = 0;
  ASSERT_TRUE(MainTicksUntil(
      [&] { return object->GetParameterStatus(catalogue_id::kTagId, status) == 0 && status == PARM_VALID; }, 60));
  std::string tag;
  ASSERT_EQ(object->ReadParameterText(catalogue_id::kTagId, tag, 0, 3), 0);
  std::string expectedTag = PlausibleTag(c.kind);
  expectedTag.erase(expectedTag.find_last_not_of(' ') + 1);
  EXPECT_EQ(tag, expectedTag);
  // Values that depend on others (units, limits) settle over the following polls.
  auto text = [object](uint16_t id) {
    std::string value;
    return object->ReadParameterText(id, value, 0, 3) == 0 ? value : std::string("(no value)");
  };
  MainTicksUntil(
      [&] {
        for (const auto& [id, expected] : c.values) {
          if (text(id) != expected) return false;
        }
        return true;
      },
      200);
  for (const auto& [id, expected] : c.values) EXPECT_EQ(text(id), expected) << "id " << id;
  ExpectEveryValueShown(*object);
}

// The Holvin meter (kind 6, whose type the identification does not name, so no Upload
// command opens its document): its device object on the loaded database image.
TEST_F(DefaultImageDecodeTest, HolvinMeterShowsItsConfiguration) {
  Start(6);
  CDevObjGen ident(nullptr, app.Link(), false);
  ASSERT_EQ(ident.WriteParameterCommand(94, 0, 0, 94), 0);
  ASSERT_TRUE(MainTicksUntil(
      [&] {
        ident.Poll();
        return app.Link()->IsDatabaseLoaded();
      },
      4000));
  CDevObjFenwaMV object(nullptr, app.Link(), true);
  uint16_t status = 0;
  ASSERT_TRUE(MainTicksUntil(
      [&] {
        object.Poll();
        return object.GetParameterStatus(catalogue_id::kTagId, status) == 0 && (status & PARM_VALID) != 0;
      },
      300));
  MainTicksUntil([&] { return object.Poll(), false; }, 100);
  std::string tag;
  ASSERT_EQ(object.ReadParameterText(catalogue_id::kTagId, tag, 0, 3), 0);
  EXPECT_EQ(tag, "FT-601");
  // Its four PVs and the totaliser; PV2 a mass flow in kg/h, PV3 a temperature, PV4 a density.
  const std::pair<uint16_t, std::string> values[] = {
      {kPvType, "PV 1, 2, 3, 4 & SV 1"}, {kUrvPv2, "3000.0"}, {kUrvPv3, "120.0"}, {kUrvPv4, "1.5"}};
  for (const auto& [id, expected] : values) {
    std::string value;
    EXPECT_EQ(object.ReadParameterText(id, value, 0, 3), 0);
    EXPECT_EQ(value, expected) << "id " << id;
  }
  // SV Units (114, and its copy 555) is the program's own setting, not an image byte.
  ExpectEveryValueShown(object, {114, 555});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DefaultImageDecodeTest,
    ::testing::Values(
        // A differential-pressure transmitter: 0 to 100 of its 400 inH2O cell, 1 s.
        DecodeCase{1, {{kPvType, "Single Range"}, {kLrv, "0.0"}, {kUrv, "100.0"}, {kUrl, "400.0"}, {kLrl, "-400.0"}, {kDamping, "1.0"}}},
        // A temperature transmitter with a Pt100 (DIN): 0 to 200 of -200 to 850 degrees Celsius.
        DecodeCase{2, {{kPvType, "Single Range"}, {kLrv, "0.0"}, {kUrv, "200.0"}, {kUrl, "850.0"}, {kLrl, "-200.0"}}},
        // The multivariable transmitter: a range on each of its four PVs, with the sensors and
        // the PV type of its maker template (PV2 2000 psia, PV3 a Pt100 of -200 to 850 degrees
        // Celsius).
        DecodeCase{3,
                   {{kPvType, "PV1- PV3"},
                    {kUrv, "100.0"},
                    {kUrvPv2, "1000.0"},
                    {kUrvPv3, "200.0"},
                    {kUrvPv4, "500.0"},
                    {kUrlPv2, "2000.0"},
                    {kUrlPv3, "850.0"},
                    {kSensorType, "RTD - PT100D"}}},
        // The magnetic flow meters: 0 to 0.75 of the full flow of their detector.
        DecodeCase{4, {{kPvType, "Single Range"}, {kLrv, "0.0"}, {kUrv, "63617.0"}, {kUrl, "84823.0"}, {kDamping, "2.0"}}},
        DecodeCase{5, {{kPvType, "Single Range"}, {kLrv, "0.0"}, {kUrv, "63617.0"}, {kUrl, "84823.0"}, {kDamping, "2.0"}}},
        // The Velmor behind the direct interface: a Pt100 ranged 0 to 200 degrees Celsius.
        DecodeCase{7,
                   {{kLrv, "0.0"},
                    {kUrv, "200.0"},
                    {kUrl, "850.0"},
                    {kLrl, "-200.0"},
                    {kDamping, "2"},
                    {kSerialNumber, "420315726"},
                    {kVelmorSensor, "RTDPT100D"},
                    {kCalibrationDate, "14/03/15"}}}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return "Kind" + std::to_string(info.param.kind); });

}  // namespace
}  // namespace kivtest
