// The wizard's Finish on an online Elvix document: the transmitter (simulated behind the
// interface box) receives the downloaded values; the online confirmation comes first and
// Cancel sends nothing; a PV monitor that refuses to close keeps the page and sends
// nothing; the Dynamic Corrections download never lets the pipe be narrower than the
// element in between (bore first when the new pipe is narrower than the element the
// device holds); the K(user) download sends the computed factor. Time is the fake clock.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "app/pv_monitor_hooks.h"
#include "core/comm_obj.h"
#include "catalogue/parameter_groups_support.h"
#include "tests/sim/device_image.h"
#include "tests/sim/elvix_device.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"
#include "tests/support/hex_text.h"
#include "tests/support/sim_counting_port.h"
#include "tests/wizard/pages/wizard_fixture.h"
#include "wizard/pages/solutions_pages.h"

namespace kivtest {
namespace {

using Bytes = std::vector<uint8_t>;

const char kConfirmOnline[] =
    "These values will be written to the tab cards and the transmitter.\n"
    "This process could take several minutes.\nDo you wish to continue?";

// A PV monitor window that will not close while it refuses (and goes when it is closed).
class StubbornMonitor : public CPvMonitorWindow {
 public:
  QWidget* Widget() override { return &widget; }
  void OnDeviceNotify(uint16_t, uint16_t) override {}
  bool CloseMonitor() override {
    ++asked;
    if (refuse) return false;
    delete this;
    return true;
  }
  void OnOptions() override {}
  QWidget widget;
  int asked = 0;
  bool refuse = true;
};

class FinishOnlineTest : public WizardTest {
 protected:
  static constexpr double kDevicePipeDiameter = 3.068;
  static constexpr double kDeviceElementDiameter = 2.5;

  FinishOnlineTest() { extra = RouteValues(); }

  void SetUp() override {
    WizardTest::SetUp();
    watch = ::open(sim.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watch, 0);
    image = std::make_unique<DeviceImage>(3, 7u);
    image->SetByte(59, 0x31);  // a valid sensor type and input block
    image->SetByte(48, 0x00);
    image->SetByte(472, 9);  // "Dyn. Corrections w/Extensions": every model, state and flow type
    image->SetByte(256, 0x01);  // Ideal Gas Mass Flow, Standard subtype
    // The diameters the transmitter holds: pipe 3.068, element 2.5 (coefficients 0x64, 0x65).
    const Bytes pipe = Number(kDevicePipeDiameter);
    const Bytes element = Number(kDeviceElementDiameter);
    for (unsigned i = 0; i < 3; ++i) {
      image->SetByte(283 + i, pipe[i]);
      image->SetByte(286 + i, element[i]);
    }
    image->Normalise();
    elvix = std::make_unique<ElvixDevice>(*image);
    box.SetMode(InterfaceBox::Mode::Analog);
    box.SetVersion(3, 7);
    elvix->Attach(box, &clock);
    sim.SetResponder(&box);
    clock.SetSleepHook([this](uint32_t) { Settle(); });

    // The application again, now with its link on the simulator.
    const auto settings = app->settings;
    app.reset();
    Machine().SetString(MachineKey("Options"), "Linkbox", sim.SlavePath());
    app = std::make_unique<DialogApp>();
    app->makeLink = [this] { return std::make_unique<CCommObj>(std::make_unique<SimCountingPort>(sim)); };
    ASSERT_TRUE(app->InitInstance({"kiv", "-Embedding"}));
    app->settings.fluidPath = settings.fluidPath;
    app->settings.pipePath = settings.pipePath;
    app->settings.elementPath = settings.elementPath;
    app->settings.materialPath = settings.materialPath;
    app->settings.sensorPath = settings.sensorPath;
    app->WritePathSettings();
    CCommObj* link = app->Link();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->IsModemConnected());
    link->StartSequence(0);
    short state = SEQUENCE_RUNNING;
    for (int i = 0; i < 4000 && state == SEQUENCE_RUNNING; ++i) {
      Tick();
      state = link->GetSequenceState(false);
    }
    ASSERT_EQ(state, SEQUENCE_DONE);

    // The online document in the main window owns the device object the wizard works on.
    device.reset();
    auto owned = std::make_unique<CDevObjElvix>(nullptr, link, true);
    online = owned.get();
    auto document = std::make_unique<CKivDoc>(true);
    document->SetDevice(std::move(owned), 32006);
    doc = document.get();
    app->SetOnlineDocument(true);
    ASSERT_NE(device_window::Open(app->MainFrame()->MdiArea(), std::move(document)), nullptr);
    for (int i = 0; i < 200 && (online->GetParameter(0)->GetStatusRaw() & PARM_UNREAD) != 0; ++i) {
      Tick();
      doc->PollDevice();
    }
    // The fixture's helpers work on the same object (released again before it goes).
    device.reset(online);
  }
  void TearDown() override {
    [[maybe_unused]] CDevObjElvix* released = device.release();
    if (doc != nullptr) device_window::Close(doc);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pv_monitor::InstallViewFactories();
    app.reset();
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    box.SetTransmitter(nullptr);
    if (watch >= 0) ::close(watch);
    WizardTest::TearDown();
  }

  void Settle() {
    sim.WaitIdle(std::chrono::seconds(2));
    pollfd fd = {watch, POLLIN, 0};
    ::poll(&fd, 1, 0);
  }
  void Tick() {
    clock.Advance(165);
    Settle();
    if (CCommObj* link = app->Link()) link->ServiceLink();
  }

  // The wizard values of a route (stored in the device object only).
  void Route(const std::string& model, const std::string& state, const std::string& flowType) {
    ASSERT_EQ(Text(469), "Dyn. Corrections w/Extensions");
    Set(556, model);
    Set(557, state);
    if (state == "Gas") Set(558, flowType);
    if (state == "Liquid") Set(606, flowType);
    Set(559, state == "Gas" ? "Steam" : "Water");
    Set(609, "2.0");
  }
  std::unique_ptr<CWizSheet> RunTo(uint32_t templateId) {
    auto sheet = std::make_unique<CWizSheet>(QStringLiteral("Orlin"), device.get());
    EXPECT_TRUE(sheet->Start()) << Messages();
    for (int i = 0; i < 20 && sheet->ActiveTemplateId() != templateId; ++i) {
      Enter();
      sheet->ActivePage()->UpdateData(false);
      if (!sheet->PressNext()) break;
    }
    EXPECT_EQ(sheet->ActiveTemplateId(), templateId) << Messages();
    return sheet;
  }

  // The transmitter's requests since the last call.
  std::vector<Bytes> Take() {
    Settle();
    std::vector<Bytes> requests = elvix->Requests();
    elvix->ClearRequests();
    return requests;
  }
  // The position of the first request that starts with these bytes, or -1.
  static int IndexOf(const std::vector<Bytes>& requests, const Bytes& prefix) {
    for (size_t i = 0; i < requests.size(); ++i) {
      if (requests[i].size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), requests[i].begin())) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  // The transmitter writes among the requests: coefficient and service writes (A1, F1) and
  // the configuration blocks 1A and 1B.
  static std::vector<Bytes> Writes(const std::vector<Bytes>& requests) {
    std::vector<Bytes> writes;
    for (const Bytes& request : requests) {
      if (request.empty()) continue;
      const bool block = request[0] == 0xB1 && request.size() >= 2 && (request[1] == 0x1A || request[1] == 0x1B);
      if (request[0] == 0xA1 || request[0] == 0xF1 || block) writes.push_back(request);
    }
    return writes;
  }
  static std::string Hex(const Bytes& bytes) { return HexText(bytes); }
  static std::string Hex(const std::vector<Bytes>& requests) {
    std::string out;
    for (const Bytes& request : requests) out += Hex(request) + "\n";
    return out;
  }
  static Bytes Number(double x) {
    uint8_t bytes[3] = {};
    wire::PutDeviceNumber(x, bytes);
    return Bytes(bytes, bytes + 3);
  }

  SimTransport sim{&clock};
  InterfaceBox box;
  std::unique_ptr<DeviceImage> image;
  std::unique_ptr<ElvixDevice> elvix;
  CDevObjElvix* online = nullptr;
  CKivDoc* doc = nullptr;
  int watch = -1;
};

TEST_F(FinishOnlineTest, CancelledConfirmationAndARefusingMonitorSendNothing) {
  Route("Dynamic Corrections", "Gas", "Mass");
  auto sheet = RunTo(1544);
  ASSERT_TRUE(sheet);
  Take();
  script.answers.push_back(mb::kIdCancel);
  EXPECT_FALSE(sheet->PressFinish());
  EXPECT_EQ(Messages(), kConfirmOnline + std::string("\n"));
  EXPECT_TRUE(Take().empty());
  // A PV monitor of the document's view that will not close keeps the page.
  auto* stubborn = new StubbornMonitor;
  CKivView::SetMonitorFactories([stubborn](CKivView&) { return stubborn; }, nullptr);
  CKivView* view = doc->GetDeviceView();
  ASSERT_NE(view, nullptr);
  view->OpenPvMonitor();
  ASSERT_EQ(view->MultiMonitor(), stubborn);
  script.messages.clear();
  script.answers.push_back(mb::kIdOk);
  EXPECT_FALSE(sheet->PressFinish());
  EXPECT_EQ(Messages(), kConfirmOnline + std::string("\n"));
  EXPECT_EQ(stubborn->asked, 1);
  EXPECT_EQ(sheet->ActiveTemplateId(), 1544u);
  EXPECT_FALSE(sheet->ActivePage()->Control(CSolutionsPage::kResults)->isHidden());
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(doc->IsModified());
  // Let go, it closes with the view.
  stubborn->refuse = false;
}

// A new pipe diameter and whether the bore must go first. The transmitter holds an element
// of 2.5: a new pipe of 2.0 follows the new bore, a new pipe of 3.0 goes first. Each case
// starts from the transmitter as the fixture makes it (a K(user) factor other than 1, which
// the Dynamic Corrections subtype resets), so what one Finish wrote cannot change the next.
struct PipeCase {
  const char* pipe;
  bool boreFirst;
  const char* cdExponent;  // CD Exponent (622) as the user leaves it
  const char* cdByte;      // its code in the Cd Exponent (621) write: 00 for 0.75, 01 for 0.5
};

class FinishOnlinePipeTest : public FinishOnlineTest, public ::testing::WithParamInterface<PipeCase> {};

TEST_P(FinishOnlinePipeTest, DynamicCorrectionsNeverSendsAPipeNarrowerThanTheElement) {
  Route("Dynamic Corrections", "Gas", "Mass");
  const PipeCase& c = GetParam();
  auto sheet = RunTo(1544);
  ASSERT_TRUE(sheet);
  Set(564, c.pipe);
  Set(622, c.cdExponent);
  Take();
  script.messages.clear();
  script.answers.push_back(mb::kIdOk);
  doc->SetModifiedFlag(false);
  ASSERT_TRUE(sheet->PressFinish()) << Messages();
  EXPECT_EQ(sheet->result(), CWizSheet::kIdWizFinish);
  EXPECT_EQ(Messages(), kConfirmOnline + std::string("\n"));
  EXPECT_TRUE(doc->IsModified());
  const std::vector<Bytes> writes = Writes(Take());
  const std::string bore = "A1 00 65 " + Hex(Number(1.0));
  const std::string pipe = "A1 00 64 " + Hex(Number(std::stod(c.pipe)));
  const std::string first = c.boreFirst ? bore : pipe;
  const std::string second = c.boreFirst ? pipe : bore;
  ASSERT_GE(writes.size(), 5u) << Hex(writes);
  EXPECT_EQ(Hex(writes[3]), first);
  EXPECT_EQ(Hex(writes[4]), second);
  // Every transmitter write, in order: Algorithm Type and Subtype (block 1A), the
  // K(user) factor from the conversion factor of the custom units (1B 02), the diameters,
  // the expansion coefficients, the default flow pressure and temperature, the damping,
  // the failsafe switches (block 1A), the Reynolds coefficients and limits, the Cd
  // exponent, the viscosity limits and coefficients, the isentropic exponent, the design
  // density, temperature and pressure.
  const std::vector<std::string> expected = {
      "B1 1A", "B1 1A", "B1 1B 02", first.substr(0, 8), second.substr(0, 8), "A1 00 66", "A1 00 67",
      "A1 00 7D", "A1 00 7E", "F1 0F", "B1 1A", "A1 00 68", "A1 00 69", "A1 00 7B", "A1 00 7C",
      "A1 A0 41", "A1 00 77", "A1 00 78", "A1 00 6D", "A1 00 6E", "A1 00 6F", "A1 00 70", "A1 00 71",
      "A1 00 73", "A1 00 72", "B1 1B 01", "B1 1B 00"};
  std::vector<std::string> heads;
  for (size_t i = 0; i < writes.size(); ++i) heads.push_back(Hex(writes[i]).substr(0, expected[std::min(i, expected.size() - 1)].size()));
  EXPECT_EQ(heads, expected) << Hex(writes);
  // The new Algorithm Type (Ideal Gas Mass Flow) with the Dynamic Corrections subtype.
  EXPECT_EQ(Hex(writes[1]).substr(0, 8), "B1 1A 11");
  EXPECT_EQ(Hex(writes[2]), "B1 1B 02 " + Hex(Number(1.0)));
  // The Cd Exponent goes to the transmitter with the code of the CD Exponent chosen.
  ASSERT_GT(writes.size(), 15u);
  EXPECT_EQ(Hex(writes[15]), std::string("A1 A0 41 ") + c.cdByte);
}

INSTANTIATE_TEST_SUITE_P(Pipes, FinishOnlinePipeTest,
                         ::testing::Values(PipeCase{"2.0", true, "0.5", "01"}, PipeCase{"3.0", false, "0.75", "00"}),
                         [](const ::testing::TestParamInfo<PipeCase>& info) {
                           return info.param.boreFirst ? std::string("NarrowerPipe") : std::string("WiderPipe");
                         });

TEST_F(FinishOnlineTest, KUserDownloadSendsTheComputedFactor) {
  Route("Standard", "Steam", "");
  auto sheet = RunTo(276);
  ASSERT_TRUE(sheet);
  const std::string factor = Text(117);
  ASSERT_NE(factor, "?????");
  ASSERT_EQ(Text(615), "Superheated Steam Mass Flow");
  ASSERT_EQ(Text(103), "Ideal Gas Mass Flow");
  Take();
  script.messages.clear();
  script.answers.push_back(mb::kIdOk);
  ASSERT_TRUE(sheet->PressFinish()) << Messages();
  EXPECT_EQ(sheet->result(), CWizSheet::kIdWizFinish);
  EXPECT_EQ(Messages(), kConfirmOnline + std::string("\n"));
  EXPECT_TRUE(doc->IsModified());
  // Subtype first (Standard, with the algorithm the transmitter still holds), then the
  // wizard's Algorithm Type (superheated steam, 2), the K(user) factor, the design density
  // (steam: 1B 01), the damping and the failsafe switches. The transmitter holds the
  // Reynolds failsafe on (0x80), which no card shows, and a compensation code no choice
  // stands for (0x0B), which steam hides: every write of the algorithm block keeps both as
  // the transmitter holds them.
  const std::vector<std::string> expected = {
      "B1 1A 01 AB", "B1 1A 02 AB", "B1 1B 02 " + Hex(Number(std::stod(factor))), "B1 1B 01 " + Hex(Number(1.0)),
      "F1 0F 09", "B1 1A 02 8B"};
  std::vector<std::string> sent;
  for (const Bytes& write : Writes(Take())) sent.push_back(Hex(write));
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(Text(113), factor);
}

}  // namespace
}  // namespace kivtest
