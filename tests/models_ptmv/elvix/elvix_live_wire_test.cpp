// The Elvix's live values of PV2 to PV4 against the simulated transmitter behind the analog
// box (fake clock): each monitored value is asked for with its own sub-address and shown as
// the transmitter gave it.

#include <gtest/gtest.h>

#include <memory>

#include "models/pressure_temperature_mv/elvix_device.h"
#include "tests/models_ptmv/live_wire_fixture.h"
#include "tests/models_ptmv/velmor/velmor_fixture.h"
#include "tests/sim/elvix_device.h"
#include "tests/support/model_wire_fixture.h"

namespace {

using model_wire::Number;

// The transmitter's reply behind the box: status, data, and the XOR of both.
Bytes Reply(uint8_t status, const Bytes& data) {
  Bytes reply = {status};
  reply.insert(reply.end(), data.begin(), data.end());
  reply.push_back(InterfaceBox::Xor(reply));
  return reply;
}

struct LiveCase {
  const char* name;
  uint16_t id;
  Bytes request;        // the transmitter bytes of the read, written out
  double deviceValue;   // the fraction the transmitter answers
  uint16_t limitId;     // the PV's Upper Range Limit (0: shown in percent)
  double limit;
  double shown;
};

void PrintTo(const LiveCase& c, std::ostream* out) { *out << c.name; }

class ElvixLiveReadTest : public LiveWireTest<CDevObjElvix>, public ::testing::WithParamInterface<LiveCase> {
 protected:
  std::unique_ptr<CDevObjElvix> MakeOnline() override {
    return std::make_unique<CDevObjElvix>(&sink, link.get(), true);
  }
  void MakeBox() {
    UseDevice(3, 7);
    device->SetByte(59, 0x31);  // a valid sensor type and input block
    device->SetByte(48, 0x00);
    device->SetByte(221, 0x00);  // PV2 in inH2O @ 39F
    device->SetByte(222, 0x00);  // PV3 in degrees Celsius
    device->SetByte(257, 0x00);  // volume flow
    device->SetByte(223, 0x00);  // PV4 in m3/h
    device->Normalise();
    elvix = std::make_unique<ElvixDevice>(*device);
    box.SetMode(InterfaceBox::Mode::Analog);
    elvix->Attach(box, &clock);
    MakeBoxLink();
    ASSERT_EQ(Upload(), 0);
    sink.notices.clear();
  }
  std::unique_ptr<ElvixDevice> elvix;
};

TEST_P(ElvixLiveReadTest, MonitoredValueIsAskedForWithItsOwnSubAddress) {
  const LiveCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeBox());
  if (c.limitId != 0) {
    Peek::Number(P(c.limitId)) = c.limit;
    Peek::Status(P(c.limitId)) = PARM_VALID;
  }
  box.SetTransmitterReply(c.request, Reply(0x00, Number(c.deviceValue)));
  box.ClearRecord();
  ASSERT_EQ(online->SetPeriodicRead(c.id, true), 0);
  ASSERT_TRUE(RunUntil([&] { return P(c.id)->GetStatusRaw() == PARM_VALID; }));
  EXPECT_DOUBLE_EQ(Shown(c.id), c.shown);
  const std::vector<Bytes> asked = box.TransmitterRequests();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), c.request);
  ASSERT_EQ(online->SetPeriodicRead(c.id, false), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ElvixLiveReadTest,
    ::testing::Values(LiveCase{"PvOutputPv2", 36, {0xF0, 0x21}, 0.25, 0, 0, 25.0},
                      LiveCase{"PvOutputPv3", 37, {0xF0, 0x22}, 0.5, 0, 0, 50.0},
                      LiveCase{"PvOutputPv4", 38, {0xF0, 0x23}, 0.75, 0, 0, 75.0},
                      LiveCase{"PvInputPv2", 40, {0xF0, 0x1D}, 0.5, 27, 200.0, 100.0},
                      LiveCase{"PvInputPv3", 41, {0xF0, 0x1E}, 0.25, 28, 400.0, 100.0},
                      LiveCase{"PvInputPv4", 42, {0xF0, 0x1F}, 0.5, 29, 1000.0, 500.0}),
    [](const ::testing::TestParamInfo<LiveCase>& info) { return std::string(info.param.name); });

}  // namespace
