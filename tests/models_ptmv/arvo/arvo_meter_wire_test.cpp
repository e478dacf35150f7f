// The Arvo meter parameters against the simulated transmitter behind the interface box: the
// meter-units write followed by the flow range's fresh read, the flow-range write of the
// devices that retry busy writes (extended type 16: a pause after the reply, and a missing
// reply taken as stored), and the quiet time the download keeps after its meter writes
// (2 s longer than after any other write). Time is the fake clock.

#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/range_parameters.h"
#include "models/pressure_temperature_mv/arvo_device.h"
#include "models/pressure_temperature_mv/pressure_meter_parameters.h"
#include "tests/sim/arvo_device.h"
#include "tests/support/model_wire_fixture.h"

namespace {

using model_wire::Join;
using model_wire::Number;

class ArvoMeterWireTest : public ModelWireTest {
 protected:
  // The sequence as it runs after the device check's upload of the transmitter.
  ArvoMeterWireTest() { afterDeviceCheck = true; }

  std::unique_ptr<CDevObj> NewOnlineDevice() override {
    return std::make_unique<CDevObjArvo>(&sink, link.get(), true);
  }

  // A kind-1 device with meter electronics, "% of Span" on the meter and a flow range
  // 0..100 in its image.
  void MakeBox(InterfaceBox::Mode mode) {
    UseDevice(1, 23);
    for (unsigned i = 0; i < 8; ++i) device->SetByte(1 + i, static_cast<uint8_t>("PT-205  "[i]));
    device->SetByte(256, 0x00);
    device->SetByte(257, 0x00);
    SetFlowRange(100.0, 0.0);
    device->Normalise();
    arvo = std::make_unique<ArvoDevice>(*device);
    PutBehindBox(*arvo, mode);
  }

  void SetFlowRange(double upper, double lower) {
    const Bytes up = Number(upper);
    const Bytes low = Number(lower);
    for (unsigned i = 0; i < 3; ++i) {
      device->SetByte(261 + i, up[i]);
      device->SetByte(258 + i, low[i]);
    }
  }

  std::unique_ptr<ArvoDevice> arvo;
};

// ---- Meter Engineering Units write, then the flow range read again -------------------------

TEST_F(ArvoMeterWireTest, FlowUnitWriteReadsTheFlowRangeTheDeviceNowHolds) {
  MakeBox(InterfaceBox::Mode::Analog);
  ASSERT_EQ(Upload(), 0);
  int16_t unit = -1;
  ASSERT_EQ(P(137)->GetChoiceEx(unit, 1), 0);
  ASSERT_EQ(unit, meter_unit::kPercentOfSpan);
  // The device has a different flow range by now (set on its own panel).
  SetFlowRange(750.0, 25.0);
  arvo->ClearRequests();
  sink.notices.clear();
  ASSERT_EQ(online->WriteParameterChoice(137, meter_unit::kCustom, 0, 137), 0);
  ASSERT_EQ(UntilNotice(137), 0);
  // The units write (Custom is device code 15), then the flow range read.
  EXPECT_EQ(arvo->Requests(), (std::vector<Bytes>{{0xB1, 0x18, 0x0F, 0x00}, {0xB0, 0xF6}}));
  EXPECT_EQ(device->Byte(257), 0x0F);
  ASSERT_EQ(P(137)->GetChoiceEx(unit, 1), 0);
  EXPECT_EQ(unit, meter_unit::kCustom);
  EXPECT_EQ(P(138)->GetStatusRaw() & PARM_VALID, PARM_VALID);
  EXPECT_DOUBLE_EQ(NumberOf(139), 750.0);
  EXPECT_DOUBLE_EQ(NumberOf(138), 25.0);
  EXPECT_EQ(link->GetState(), 0);
}

TEST_F(ArvoMeterWireTest, NonFlowUnitWriteReadsNothingFurther) {
  MakeBox(InterfaceBox::Mode::Analog);
  ASSERT_EQ(Upload(), 0);
  arvo->ClearRequests();
  sink.notices.clear();
  // "psi" (unit 6) has its own device code 6; the meter then shows no flow range.
  ASSERT_EQ(online->WriteParameterChoice(137, 6, 0, 137), 0);
  ASSERT_EQ(UntilNotice(137), 0);
  EXPECT_EQ(arvo->Requests(), (std::vector<Bytes>{{0xB1, 0x18, 0x06, 0x00}}));
  EXPECT_NE(P(138)->GetStatusRaw() & PARM_UNAVAILABLE, 0);
  EXPECT_EQ(link->GetState(), 0);
}

TEST_F(ArvoMeterWireTest, FlowRangeReadFailureAfterTheUnitsWriteIsReported) {
  MakeBox(InterfaceBox::Mode::Analog);
  ASSERT_EQ(Upload(), 0);
  arvo->SilentTimes({0xB0, 0xF6}, 100);
  arvo->ClearRequests();
  sink.notices.clear();
  ASSERT_EQ(online->WriteParameterChoice(137, meter_unit::kCustom, 0, 137), 0);
  // The units were written; the write reports the read's failure (no response).
  EXPECT_EQ(UntilNotice(137), 105);
  EXPECT_EQ(device->Byte(257), 0x0F);
  const std::vector<Bytes> requests = arvo->Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0], (Bytes{0xB1, 0x18, 0x0F, 0x00}));
  EXPECT_EQ(requests[1], (Bytes{0xB0, 0xF6}));
  EXPECT_EQ(link->GetState(), 0);
}

// ---- Flow E.U. write on the devices that retry busy writes ----------------------------------

struct FlowWriteCase {
  const char* name;
  uint8_t extendedType;
  bool silent;        // the device stores the range without answering
  int result;
  uint64_t sleptMs;   // what the write slept in all
  bool stored;        // the new upper value is current
};

class ArvoFlowWriteTest : public ArvoMeterWireTest,
                          public ::testing::WithParamInterface<FlowWriteCase> {};

TEST_P(ArvoFlowWriteTest, PausesAndNoReplyRuleFollowTheExtendedType) {
  const FlowWriteCase& c = GetParam();
  MakeBox(InterfaceBox::Mode::Analog);
  device->SetByte(257, 0x0D);  // gal/min: the flow range is shown
  device->Normalise();
  ASSERT_EQ(Upload(), 0);
  ASSERT_EQ(P(139)->GetStatusRaw() & PARM_VALID, PARM_VALID);
  link->extendedDeviceType = c.extendedType;
  if (c.silent) arvo->SilentTimes({0xB1, 0xF6}, 100);
  arvo->ClearRequests();
  sink.notices.clear();
  const uint64_t sleptBefore = clock.SleptMilliseconds();
  ASSERT_EQ(online->WriteParameterNumber(139, 400.0, 0, 139), 0);
  EXPECT_EQ(UntilNotice(139), c.result);
  const uint64_t slept = clock.SleptMilliseconds() - sleptBefore;
  // The pauses of these devices come on top of whatever the link itself waits.
  if (c.sleptMs > 0) {
    EXPECT_GE(slept, c.sleptMs);
    EXPECT_LT(slept, c.sleptMs + 1000);
  } else {
    EXPECT_LT(slept, 3000u);
  }
  const std::vector<Bytes> requests = arvo->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front(), Join({{0xB1, 0xF6}, Number(400.0), Number(0.0)}));
  double upper = 0.0;
  EXPECT_EQ(P(139)->GetNumberEx(upper, 1), 0);
  EXPECT_EQ(upper == 400.0, c.stored) << upper;
  EXPECT_EQ(link->deviceBusyRetries, 0);
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ArvoFlowWriteTest,
    ::testing::Values(FlowWriteCase{"RetryingDeviceAnswers", 16, false, 0, 3000, true},
                      FlowWriteCase{"RetryingDeviceStoresSilently", 16, true, 0, 7000, true},
                      FlowWriteCase{"OtherDeviceAnswers", 7, false, 0, 0, true},
                      FlowWriteCase{"OtherDeviceSilentFails", 7, true, 105, 0, false}),
    [](const ::testing::TestParamInfo<FlowWriteCase>& info) { return std::string(info.param.name); });

// ---- Quiet time after the download's meter writes --------------------------------------------

struct GateCase {
  const char* name;
  InterfaceBox::Mode mode;
  uint32_t afterRange;    // quiet time after an ordinary write
  uint32_t afterDamping;  // quiet time asked for by the damping write
  uint32_t afterUnits;    // quiet time after the meter units write: 2 s longer
};

class ArvoGateTest : public ArvoMeterWireTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(ArvoGateTest, MeterWritesExtendTheQuietTimeByTwoSeconds) {
  const GateCase& c = GetParam();
  MakeBox(c.mode);
  CDevObjArvo doc;
  doc.GetParameter(1)->SetNumberEx(0.0, 3);
  doc.GetParameter(9)->SetNumberEx(0.5, 3);
  doc.GetParameter(0)->SetValueTextEx("PT-205", 3);
  doc.GetParameter(13)->SetNumberEx(1.0, 3);
  doc.GetParameter(17)->SetChoiceEx(0, 3);
  doc.GetParameter(34)->SetValueTextEx("LINE 7", 3);
  doc.GetParameter(136)->SetChoiceEx(0, 3);
  doc.GetParameter(137)->SetChoiceEx(meter_unit::kCustom, 3);
  doc.GetParameter(139)->SetNumberEx(500.0, 3);
  doc.GetParameter(138)->SetNumberEx(0.0, 3);
  doc.GetParameter(23)->SetChoiceEx(1, 3);
  doc.GetParameter(25)->SetChoiceEx(0, 3);
  doc.GetParameter(50)->SetChoiceEx(1, 3);
  doc.GetParameter(101)->SetChoiceEx(c.mode == InterfaceBox::Mode::Analog ? 0 : 1, 3);
  ClearRecord();
  ASSERT_EQ(StartDownload(doc), 0);
  for (int i = 0; i < 20000 && !link->longPostDownloadWait && sink.notices.empty(); ++i) PollTick();
  ASSERT_TRUE(link->longPostDownloadWait);

  // The tick of the box frame that carried each transmitter request.
  const std::vector<StampedFrame> frames = ReceivedFrames();
  // (Box command 1: [01][n][request...][reply length][XOR].)
  const auto tickOf = [&frames](const Bytes& head) -> int64_t {
    for (const StampedFrame& frame : frames) {
      if (frame.bytes[0] == 1 && frame.bytes.size() > head.size() + 2 &&
          std::equal(head.begin(), head.end(), frame.bytes.begin() + 2)) {
        return frame.tick;
      }
    }
    return -1;
  };
  const int64_t range = tickOf({0x11});
  const int64_t tag = tickOf({0x41});
  const int64_t damping = tickOf({0x31});
  const int64_t scratch = tickOf({0xB1, 0x06});
  const int64_t units = tickOf({0xB1, 0x18});
  const int64_t flow = tickOf({0xB1, 0xF6});
  const int64_t modes = tickOf({0xB1, 0x04});
  for (int64_t tick : {range, tag, damping, scratch, units, flow, modes}) ASSERT_GE(tick, 0);
  // Each gap is the quiet time after the reply plus at most a few poll ticks. The range
  // write asks for no longer quiet time than the box needs anyway.
  EXPECT_GE(tag - range, c.afterRange);
  EXPECT_LT(tag - range, c.afterRange + 1500);
  EXPECT_GE(scratch - damping, c.afterDamping);
  EXPECT_LT(scratch - damping, c.afterDamping + 1500);
  EXPECT_GE(flow - units, c.afterUnits);
  EXPECT_LT(flow - units, c.afterUnits + 1500);
  EXPECT_GE(modes - flow, c.afterUnits);
  EXPECT_LT(modes - flow, c.afterUnits + 1500);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ArvoGateTest,
    ::testing::Values(GateCase{"Analog", InterfaceBox::Mode::Analog, 2200, 5200, 7200},
                      GateCase{"Tessel", InterfaceBox::Mode::Tessel4, 0, 3000, 5000}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

}  // namespace
