// A port change (the Options command) while a request of a device object awaits its reply:
// the reply can never come on the port opened now. Whether the device object went before
// the change (Yes to closing the ONLINE window) or stays, the Upload that follows reads the
// transmitter on the new port to its end instead of waiting for that reply without end. Two
// ports of the machine, each the analog interface box with a pressure transmitter; the
// communication dialogs run scripted on the fake clock.

#include <memory>
#include <string>

#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "tests/app/commands/commands_fixture.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"
#include "tests/support/recording_sink.h"
#include "tests/support/sim_port_set.h"

namespace kivtest {
namespace {

struct InFlightCase {
  const char* name;
  bool deviceGoesFirst;  // the device object is deleted before the port changes
};

std::ostream& operator<<(std::ostream& out, const InFlightCase& c) { return out << c.name; }

class PortChangeInFlightTest : public CommandsTest, public ::testing::WithParamInterface<InFlightCase> {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    imageA.Attach(boxA, &clock);
    imageB.Attach(boxB, &clock);
    lineA.SetResponder(&boxA);
    lineB.SetResponder(&boxB);
    clock.SetSleepHook([this](uint32_t) { lines.Settle(); });
    app.makeLink = [this] { return std::make_unique<CCommObj>(std::make_unique<SimPortSet>(lines)); };
  }
  void TearDown() override {
    device.reset();
    if (app.IsStarted()) app.ExitInstance();
    clock.SetSleepHook(nullptr);
    for (SimTransport* line : {&lineA, &lineB}) line->SetResponder(nullptr);
    CommandsTest::TearDown();
  }
  void BeforeTick() override { lines.Settle(); }
  void SetPort(SimTransport& line) { Machine().SetString(MachineKey("Options"), "Linkbox", line.SlavePath()); }

  DeviceImage imageA{1, 21};
  DeviceImage imageB{1, 22};
  InterfaceBox boxA;
  InterfaceBox boxB;
  SimTransport lineA{&clock};
  SimTransport lineB{&clock};
  SimLines lines{{&lineA, &lineB}};
  RecordingSink sink;
  std::unique_ptr<CDevObj> device;
};

TEST_P(PortChangeInFlightTest, UploadOnTheNewPortRunsToItsEnd) {
  SetPort(lineA);
  ASSERT_TRUE(StartApp());
  ASSERT_TRUE(app.Link()->IsModemConnected());

  // A device object on port A reads the Tag ID; the transmitter there answers late, so the
  // request still awaits its reply when the port changes.
  boxA.LateTransmitterReplies(60000);
  device = NewIdentificationDevice(&sink, app.Link());
  std::string tag;
  ASSERT_EQ(device->ReadParameterText(catalogue_id::kTagId, tag, 2, 3), 0);
  ASSERT_TRUE(MainTicksUntil([&] {
    device->Poll();
    return app.Link()->GetState() == LINK_SENT;
  }, 200));

  if (GetParam().deviceGoesFirst) device.reset();
  SetPort(lineB);
  app.ReopenPort();
  ASSERT_TRUE(app.Link()->IsModemConnected());
  if (device) {
    // The read learns at its next polls that no answer will come, and lets the link go.
    ASSERT_TRUE(MainTicksUntil([&] {
      device->Poll();
      return !sink.notices.empty();
    }, 40));
    EXPECT_EQ(sink.notices.back().id, catalogue_id::kTagId);
    EXPECT_EQ(sink.notices.back().status & op_status::kResultMask, 105);
    device.reset();
  }

  const size_t requestsB = boxB.TransmitterRequests().size();
  std::vector<QString> statusAtEnd;
  script.answers = {mb::kIdOk};  // the analog box: the loop question
  script.steps.push_back([&](QDialog& d) {
    auto& dialog = dynamic_cast<CCommProgressDialog&>(d);
    Drive(dialog, 6000);
    statusAtEnd.push_back(dialog.StatusText());
  });
  app.OnCommand(device_commands::kCmdUpload);
  EXPECT_EQ(statusAtEnd, (std::vector<QString>{"Type Read Successfully."}));
  EXPECT_EQ(documents.created, (std::vector<RecordedDocuments::Created>{{"Arvo", true}}));
  EXPECT_GT(boxB.TransmitterRequests().size(), requestsB);
  // The loop question of the analog box, and nothing else.
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, QStringLiteral("Put loop in Manual...\nTrips Secured???"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PortChangeInFlightTest,
                         ::testing::Values(InFlightCase{"DeviceObjectClosedFirst", true},
                                           InFlightCase{"DeviceObjectKept", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
