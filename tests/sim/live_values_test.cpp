// The simulated transmitters' live values: every kind answers the live reads its model
// sends, with values that move on the ramp, in the reply forms the program parses; the
// generic table answers its rows; the direct device its 4-byte value reads.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/sim/arvo_device.h"
#include "tests/sim/device_image.h"
#include "tests/sim/elvix_device.h"
#include "tests/sim/live_values.h"
#include "tests/sim/magflow_device.h"
#include "tests/sim/magflow_image_writes.h"
#include "tests/sim/tamrel_device.h"
#include "tests/sim/velmor_device.h"

namespace {

using Bytes = LiveValues::Bytes;

TEST(LiveValuesTest, RampClimbsFromTwentyToEightyPercentAndBack) {
  const std::pair<unsigned, double> cases[] = {
      {0, 0.2}, {1, 0.22}, {15, 0.5}, {29, 0.78}, {30, 0.8}, {31, 0.78}, {59, 0.22}, {60, 0.2}};
  for (const auto& [step, fraction] : cases) {
    EXPECT_NEAR(LiveValues::RampAt(step), fraction, 1e-12) << "step " << step;
  }
}

TEST(LiveValuesTest, DeviceNumbersAreThreeBytesOfExponentAndFraction) {
  const std::pair<double, Bytes> cases[] = {
      {0.0, {0x00, 0x00, 0x00}},  {0.5, {0x40, 0x80, 0x00}},  {0.25, {0x3F, 0x80, 0x00}},
      {400.0, {0x49, 0xC8, 0x00}}, {-1.0, {0xC1, 0x80, 0x00}}, {0.2, {0x3E, 0xCC, 0xCD}},
      {22.0, {0x45, 0xB0, 0x00}}};
  for (const auto& [x, bytes] : cases) EXPECT_EQ(LiveValues::DeviceNumber(x), bytes) << x;
}

// Replies [status][data][checksum], written out by hand from the plausible kind-1 image
// (LRV 0, span 0.25 of the upper range limit).
TEST(LiveValuesTest, BoxReadsAnswerValuesThatMoveWithEveryRead) {
  DeviceImage image(1);
  LiveValues live(image);
  const std::pair<Bytes, Bytes> reads[] = {
      {{0x80}, {0x00, 0x3E, 0xCC, 0xCD, 0x3F}},              // PV1 Output 0.2
      {{0x80}, {0x00, 0x3E, 0xE1, 0x48, 0x97}},              // then 0.22
      {{0xF0, 0x22}, {0x00, 0x3E, 0xCC, 0xCD, 0x3F}},        // PV3 Output 0.2 on its own ramp
      {{0x70}, {0x00, 0x3C, 0xCC, 0xCD, 0x3D}},              // PV1 Input 0 + 0.2 x 0.25
      {{0xF0, 0x1D}, {0x00, 0x3D, 0xCC, 0xCD, 0x3C}},        // PV2 Input 0.2 / 2 of the URL
      {{0xB0, 0x00}, {0x00, 0x45, 0xB0, 0x00, 0xF5}},        // sensor temperature 22
      // High PV 0 + (0.2 + 0.15) x 0.25 = 0.0875, low 0 + (0.2 - 0.15) x 0.25 = 0.0125
      {{0xB0, 0x0A}, {0x00, 0x3D, 0xB3, 0x33, 0x3A, 0xCC, 0xCD, 0x86}},
      {{0xB0, 0x29}, {0x00, 0x01, 0x23, 0x82, 0xA0}},        // totalizer 012382
      {{0xB0, 0x31}, {0x00, 0x00, 0x00, 0x01, 0x24, 0x19, 0x3C}},  // then 0000012419
      {{0xB0, 0x02}, {}},                                    // no live read
  };
  for (const auto& [request, reply] : reads) {
    const std::optional<Bytes> answer = live.BoxReply(request);
    if (reply.empty()) {
      EXPECT_FALSE(answer.has_value());
    } else {
      EXPECT_EQ(answer, reply) << "request " << int(request[0]);
    }
  }
}

TEST(LiveValuesTest, GenericRowsAreReadAndWrittenByNumber) {
  DeviceImage image(2);
  LiveValues live(image);
  live.FillGenericExamples();
  // Parameter 3: a String "KIV1" (type 3 in the high nibble of the header).
  EXPECT_EQ(live.BoxReply({0xA0, 0x00, 0x03}), (Bytes{0x00, 0x30, 0x03, 'K', 'I', 'V', '1', 0x56}));
  // A number the table does not hold is answered "not valid".
  EXPECT_EQ(live.BoxReply({0xA0, 0x00, 0x20}), (Bytes{0x20, 0x20}));
  // An Int16 -120 written as parameter 32 reads back; a value of the wrong length is refused.
  EXPECT_EQ(live.BoxReply({0xA1, 0x10, 0x20, 0xFF, 0x88}), (Bytes{0x00, 0x00}));
  EXPECT_EQ(live.BoxReply({0xA1, 0x10, 0x21, 0xFF}), (Bytes{0x20, 0x20}));
  EXPECT_EQ(live.BoxReply({0xA0, 0x00, 0x20}), (Bytes{0x00, 0x10, 0x20, 0xFF, 0x88, 0x47}));
  // The table reads of the identification sequence (the latching byte, a number the image
  // keeps) are the image's to answer.
  EXPECT_FALSE(live.BoxReply({0xA0, 0xA0, 0x00}).has_value());
  DeviceImage elvix(3);
  EXPECT_FALSE(LiveValues(elvix).BoxReply({0xA0, 0x00, 0x72}).has_value());
  // Parameter numbers take 11 bits: 0x7FF.
  live.SetGeneric(0x7FF, 10, {0xC8});
  EXPECT_EQ(live.BoxReply({0xA0, 0x07, 0xFF}), (Bytes{0x00, 0xA7, 0xFF, 0xC8, 0x90}));
}

// The direct device's singles, high byte first, from the plausible kind-7 image (LRV 0,
// URV 200 degrees).
TEST(LiveValuesTest, DirectValueReadsAnswerSinglesThatMove) {
  DeviceImage image(7);
  LiveValues live(image);
  EXPECT_EQ(live.DirectValue(0), (Bytes{0x42, 0x20, 0x00, 0x00}));   // PV Input 40
  EXPECT_EQ(live.DirectValue(4), (Bytes{0x41, 0xB0, 0x00, 0x00}));   // CJT 22
  EXPECT_EQ(live.DirectValue(8), (Bytes{0x3E, 0x4C, 0xCC, 0xCD}));   // PV Output 0.2
  EXPECT_EQ(live.DirectValue(12), (Bytes{0x40, 0xE6, 0x66, 0x66}));  // 7.2 mA
  EXPECT_EQ(live.DirectValue(12), (Bytes{0x40, 0xF0, 0xA3, 0xD7}));  // 7.52 mA
  EXPECT_FALSE(live.DirectValue(16).has_value());
}

// The Velmor's Detail Status command is a read: it answers the two flag bytes the image
// holds (here flag 10, output mode), not the reply of a write.
TEST(LiveValuesTest, VelmorDetailStatusIsAnsweredAsARead) {
  struct Velmor : VelmorDevice {
    using VelmorDevice::AnswerFrame;
    using VelmorDevice::VelmorDevice;
  };
  DeviceImage image(7);
  image.SetByte(23, 0x04);
  Velmor velmor(image);
  EXPECT_EQ(velmor.AnswerFrame({0x18, 0x04, 0x05, 0x21}), (Bytes{0x10, 0x05, 0x00, 0x04, 0x19}));
  EXPECT_TRUE(velmor.Writes().empty());
}

// The multivariable meter's PV2-PV4 Input reads (F0 1D, 1E, 1F) answer values that move
// within each PV's range in the plausible kind-6 image, as fractions of that PV's upper
// range limit: PV2 LRV 0, span 0.5 (0-3000 kg/h of 100 kg/min); PV3 LRV 0, span 0.75 (0-120
// of 160 degC); PV4 LRV 0.25, span 0.5 (0.5-1.5 of 2 kg/l). The first read of each is at
// 20 % of its range, the next at 22 %. Replies [status][number][checksum] written out by hand.
TEST(LiveValuesTest, MultivariableMeterAnswersPv2ToPv4InputsWithinTheirRanges) {
  DeviceImage image(6);
  MagflowDevice meter(image);
  MagflowImageWrites keeper(image, meter);
  // PV2: 0.1 (600 kg/h), then 0.11 (660 kg/h).
  EXPECT_EQ(keeper.BoxReply({0xF0, 0x1D}), (Bytes{0x00, 0x3D, 0xCC, 0xCD, 0x3C}));
  EXPECT_EQ(keeper.BoxReply({0xF0, 0x1D}), (Bytes{0x00, 0x3D, 0xE1, 0x48, 0x94}));
  // PV3: 0.15 (24 degC), then 0.165 (26.4 degC).
  EXPECT_EQ(keeper.BoxReply({0xF0, 0x1E}), (Bytes{0x00, 0x3E, 0x99, 0x9A, 0x3D}));
  EXPECT_EQ(keeper.BoxReply({0xF0, 0x1E}), (Bytes{0x00, 0x3E, 0xA8, 0xF6, 0x60}));
  // PV4: 0.35 (0.7 kg/l), then 0.36 (0.72 kg/l).
  EXPECT_EQ(keeper.BoxReply({0xF0, 0x1F}), (Bytes{0x00, 0x3F, 0xB3, 0x33, 0xBF}));
  EXPECT_EQ(keeper.BoxReply({0xF0, 0x1F}), (Bytes{0x00, 0x3F, 0xB8, 0x52, 0xD5}));
  // Their outputs stay fractions of the span: 20 %.
  EXPECT_EQ(keeper.BoxReply({0xF0, 0x22}), (Bytes{0x00, 0x3E, 0xCC, 0xCD, 0x3F}));
}

// The transmitter of a kind behind the box, as kiv-sim plays it (the meter keeping its
// writes in the image).
struct BoxDevice {
  explicit BoxDevice(int kind) : image(kind) {
    switch (kind) {
      case 1: arvo = std::make_unique<ArvoDevice>(image); break;
      case 2: tamrel = std::make_unique<TamrelDevice>(image); break;
      case 3: elvix = std::make_unique<ElvixDevice>(image); break;
      default:
        meter = std::make_unique<MagflowDevice>(image);
        keeper = std::make_unique<MagflowImageWrites>(image, *meter);
        break;
    }
  }
  std::optional<Bytes> BoxReply(const Bytes& request) {
    return arvo     ? arvo->BoxReply(request)
           : tamrel ? tamrel->BoxReply(request)
           : elvix  ? elvix->BoxReply(request)
                    : keeper->BoxReply(request);
  }
  LiveValues& Live() {
    return arvo ? arvo->Live() : tamrel ? tamrel->Live() : elvix ? elvix->Live() : meter->Live();
  }

  DeviceImage image;
  std::unique_ptr<ArvoDevice> arvo;
  std::unique_ptr<TamrelDevice> tamrel;
  std::unique_ptr<ElvixDevice> elvix;
  std::unique_ptr<MagflowDevice> meter;
  std::unique_ptr<MagflowImageWrites> keeper;
};

// Every box device answers the live reads of its model; its own scripts still come first.
TEST(LiveValuesTest, EveryBoxDeviceAnswersItsLiveReads) {
  struct Case {
    int kind;
    Bytes request;
  };
  const Case cases[] = {{1, {0x80}}, {2, {0xB0, 0x00}}, {3, {0xF0, 0x23}}, {4, {0xB0, 0x29}},
                        {5, {0xB0, 0x31}}, {6, {0xF0, 0x51}}, {3, {0xA0, 0x00, 0x00}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    BoxDevice device(c.kind);
    device.Live().FillGenericExamples();
    const std::optional<Bytes> reply = device.BoxReply(c.request);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->front(), 0x00);
    EXPECT_GE(reply->size(), 5u);
  }
  // The meter that keeps its writes in the image answers its block reads from there, the
  // totalizer from its live values.
  DeviceImage meterImage(5);
  MagflowDevice meter(meterImage);
  MagflowImageWrites keeper(meterImage, meter);
  EXPECT_EQ(keeper.BoxReply({0xB0, 0x31}), (Bytes{0x00, 0x00, 0x00, 0x01, 0x23, 0x82, 0xA0}));
  DeviceImage image(1);
  ArvoDevice arvo(image);
  arvo.SilentTimes({0x80}, 1);
  EXPECT_FALSE(arvo.BoxReply({0x80}).has_value());
  EXPECT_TRUE(arvo.BoxReply({0x80}).has_value());
}

// Every box device holds an output for a loop test: Set Output is answered with the status
// alone, the PV's Output reads answer the held fraction (its ramp standing still) until Clear
// Output lets it go, and the other PVs' outputs keep moving. A Set Output without its
// three-byte number is refused "not valid". Replies [status][data][checksum] by hand.
TEST(LiveValuesTest, EveryBoxDeviceHoldsAnOutputUntilItIsCleared) {
  struct Case {
    int kind;
    Bytes set;    // Set Output of 0.5
    Bytes clear;  // Clear Output
    Bytes read;   // the PV's Output read
    Bytes other;  // another PV's Output read
  };
  const Bytes pv1Set = {0x86, 0x40, 0x80, 0x00};
  const Case cases[] = {
      {1, pv1Set, {0x87}, {0x80}, {0xF0, 0x21}},
      {2, pv1Set, {0x87}, {0x80}, {0xF0, 0x21}},
      {3, pv1Set, {0x87}, {0x80}, {0xF0, 0x21}},
      {3, {0xF6, 0x22, 0x40, 0x80, 0x00}, {0xF7, 0x22}, {0xF0, 0x22}, {0x80}},
      {4, pv1Set, {0x87}, {0x80}, {0xF0, 0x21}},
      {5, pv1Set, {0x87}, {0x80}, {0xF0, 0x21}},
  };
  const Bytes ok = {0x00, 0x00};
  const Bytes half = {0x00, 0x40, 0x80, 0x00, 0xC0};    // 0.5
  const Bytes first = {0x00, 0x3E, 0xCC, 0xCD, 0x3F};   // 0.2, the ramp's first step
  const Bytes second = {0x00, 0x3E, 0xE1, 0x48, 0x97};  // 0.22, its second
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", command " + std::to_string(c.set[0]));
    BoxDevice device(c.kind);
    const unsigned pv = c.set[0] == 0x86 ? 1 : c.set[1] - 0x1F;
    EXPECT_EQ(device.BoxReply(Bytes(c.set.begin(), c.set.end() - 1)), (Bytes{0x20, 0x20}));
    EXPECT_FALSE(device.Live().HeldOutput(pv).has_value());
    EXPECT_EQ(device.BoxReply(c.set), ok);
    EXPECT_EQ(device.Live().HeldOutput(pv), 0.5);
    EXPECT_EQ(device.BoxReply(c.read), half);
    EXPECT_EQ(device.BoxReply(c.read), half);
    EXPECT_EQ(device.BoxReply(c.other), first);
    EXPECT_EQ(device.BoxReply(c.clear), ok);
    EXPECT_FALSE(device.Live().HeldOutput(pv).has_value());
    EXPECT_EQ(device.BoxReply(c.read), first);
    EXPECT_EQ(device.BoxReply(c.read), second);
  }
}

// The meter's detail status (image byte 23, which its status read and an upload give) says
// what its service cards left it holding: flag 10 (0x04) from Set Digital Output Mode (B6 21)
// until its Clear (B7 21); flag 15 (0x80) while it is in the excitation check mode (B6 2E
// until B7 2E) or the correct mode (B6 2A until B7 2A), one flag for either. A refused clear
// leaves the flag as it was.
TEST(LiveValuesTest, TheMetersStatusSaysWhatItsCardsLeftItHolding) {
  struct Step {
    Bytes request;
    bool refused;   // the meter answers it with status 0x20
    uint8_t flags;  // image byte 23 & 0x84 afterwards
  };
  const Step steps[] = {
      {{0xB6, 0x21, 0x01, 0x00}, false, 0x04},
      {{0xB6, 0x2E, 0x58, 0x00}, false, 0x84},
      {{0xB6, 0x2A, 0x4C, 0x00}, false, 0x84},
      {{0xB7, 0x21}, false, 0x80},
      {{0xB7, 0x2E}, false, 0x80},  // still in the correct mode
      {{0xB7, 0x2A}, true, 0x80},
      {{0xB7, 0x2A}, false, 0x00},
      {{0xB6, 0x2E, 0x46, 0x00}, false, 0x80},
  };
  DeviceImage image(5);
  MagflowDevice meter(image);
  ASSERT_EQ(image.Byte(23) & 0x84, 0);
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const Step& step = steps[i];
    if (step.refused) meter.RefuseWith(step.request[0], step.request[1], 0x20);
    const std::optional<Bytes> reply = meter.BoxReply(step.request);
    meter.RefuseWith(0, 0, 0);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->front(), step.refused ? 0x20 : 0x00);
    EXPECT_EQ(image.Byte(23) & 0x84, step.flags);
  }
}

// Every box device trims the output stage at the 0 % and the 100 % point for the output
// calibration card: one step up (C2, D2) or down (C3, D3), or a jump by a count in sign and
// magnitude (C1, D1 and the count), each answered with the status alone. A step with a
// count, or a jump without one, is refused "not valid" and trims nothing.
TEST(LiveValuesTest, EveryBoxDeviceStepsAndJumpsTheOutputTrims) {
  struct Step {
    Bytes request;
    Bytes reply;
    int zero;  // the 0 % point's trim after it
    int full;  // the 100 % point's
  };
  const Bytes ok = {0x00, 0x00};
  const Bytes notValid = {0x20, 0x20};
  const Step steps[] = {
      {{0xC2}, ok, 1, 0},       {{0xC2}, ok, 2, 0},          {{0xC3}, ok, 1, 0},
      {{0xD2}, ok, 1, 1},       {{0xD3}, ok, 1, 0},          {{0xD3}, ok, 1, -1},
      {{0xC1, 0x85}, ok, -4, -1},   // -5
      {{0xD1, 0x7F}, ok, -4, 126},  // +127
      {{0xC1, 0xFF}, ok, -131, 126},  // -127
      {{0xC1}, notValid, -131, 126}, {{0xD2, 0x01}, notValid, -131, 126},
  };
  for (int kind : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    BoxDevice device(kind);
    for (const Step& step : steps) {
      EXPECT_EQ(device.BoxReply(step.request), step.reply) << "command " << int(step.request[0]);
      EXPECT_EQ(device.Live().OutputTrim(0), step.zero) << "command " << int(step.request[0]);
      EXPECT_EQ(device.Live().OutputTrim(1), step.full) << "command " << int(step.request[0]);
    }
  }
}

}  // namespace
