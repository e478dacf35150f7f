// The Options command's port change as the technician meets it: the program moves between
// ports of the machine, some with the direct interface and some with the interface box (each
// port a simulator of its own), and the Upload that follows identifies the transmitter on
// the port now chosen. The communication dialogs run scripted on the fake clock.

#include <memory>
#include <string>
#include <vector>

#include "core/comm_obj.h"
#include "tests/app/commands/commands_fixture.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"
#include "tests/support/sim_port_set.h"

namespace kivtest {
namespace {

// A port of the machine: 'A' and 'C' carry the direct interface with a temperature
// transmitter each, 'B' the interface box (a digital mode) with a multivariable one.
struct PortCase {
  const char* name;
  std::string ports;  // the first is the port at start, each next one set in the Options
};

std::ostream& operator<<(std::ostream& out, const PortCase& c) { return out << c.name; }

class PortChangeTest : public CommandsTest, public ::testing::WithParamInterface<PortCase> {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    directA.SetResponder(&velmorA);
    directC.SetResponder(&velmorC);
    boxImage.Attach(box, &clock);
    box.SetMode(InterfaceBox::Mode::Tessel4);
    boxB.SetResponder(&box);
    clock.SetSleepHook([this](uint32_t) { lines.Settle(); });
    app.makeLink = [this] { return std::make_unique<CCommObj>(std::make_unique<SimPortSet>(lines)); };
  }
  void TearDown() override {
    if (app.IsStarted()) app.ExitInstance();
    clock.SetSleepHook(nullptr);
    for (SimTransport* sim : {&directA, &boxB, &directC}) sim->SetResponder(nullptr);
    box.SetTransmitter(nullptr);
    CommandsTest::TearDown();
  }
  void BeforeTick() override { lines.Settle(); }

  SimTransport& Port(char name) { return name == 'A' ? directA : name == 'B' ? boxB : directC; }
  void SetPort(char name) { Machine().SetString(MachineKey("Options"), "Linkbox", Port(name).SlavePath()); }

  DeviceImage imageA{7, 11};
  DeviceImage imageC{7, 11};  // the same model; told apart by what each was asked
  DeviceImage boxImage{3, 17};
  DirectDeviceImage velmorA{imageA};
  DirectDeviceImage velmorC{imageC};
  InterfaceBox box;
  SimTransport directA{&clock};
  SimTransport boxB{&clock};
  SimTransport directC{&clock};
  SimLines lines{{&directA, &boxB, &directC}};
};

// After each change the link is given the ticks a newly found interface needs; then the
// port last chosen must have been probed anew, and the Upload reads the transmitter there
// (and only there) to its end.
TEST_P(PortChangeTest, UploadAfterThePortChangesIdentifiesTheTransmitterOnTheLastPort) {
  const std::string& ports = GetParam().ports;
  SetPort(ports.front());
  ASSERT_TRUE(StartApp());
  ASSERT_TRUE(MainTicksUntil([this] { return app.Link()->GetPortStatus() == 0; }, 20));

  const char last = ports.back();
  DirectDeviceImage& lastDevice = last == 'A' ? velmorA : velmorC;
  DeviceImage& lastImage = last == 'A' ? imageA : imageC;
  DeviceImage& otherImage = last == 'A' ? imageC : imageA;
  int probesBefore = 0;
  for (size_t i = 1; i < ports.size(); ++i) {
    if (i + 1 == ports.size()) probesBefore = lastDevice.ProbesSeen();
    SetPort(ports[i]);
    app.ReopenPort();
    ASSERT_TRUE(MainTicksUntil([this] { return app.Link()->GetPortStatus() == 0; }, 20)) << "port " << ports[i];
  }
  EXPECT_GT(lastDevice.ProbesSeen(), probesBefore) << "the port was not probed after the change";
  EXPECT_TRUE(app.Link()->IsDirectConnected());

  const size_t lastRequests = lastImage.Requests().size();
  const size_t otherRequests = otherImage.Requests().size();
  std::vector<QString> statusAtEnd;
  script.steps.push_back([&](QDialog& d) {
    auto& dialog = dynamic_cast<CCommProgressDialog&>(d);
    Drive(dialog);
    statusAtEnd.push_back(dialog.StatusText());
  });
  app.OnCommand(device_commands::kCmdUpload);
  EXPECT_EQ(statusAtEnd, (std::vector<QString>{"Type Read Successfully."}));
  EXPECT_EQ(documents.created, (std::vector<RecordedDocuments::Created>{{"Velmor", true}}));
  EXPECT_GT(lastImage.Requests().size(), lastRequests);
  EXPECT_EQ(otherImage.Requests().size(), otherRequests);
  for (const auto& message : script.messages) ADD_FAILURE() << message.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ports, PortChangeTest,
                         ::testing::Values(PortCase{"DirectToBoxAndBack", "ABA"},
                                           PortCase{"DirectToBoxToAnotherDirect", "ABC"},
                                           PortCase{"BoxToDirect", "BA"},
                                           PortCase{"DirectToAnotherDirect", "AC"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
