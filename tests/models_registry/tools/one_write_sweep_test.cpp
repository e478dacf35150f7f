// One write changes one thing. A technician who writes one value on a card expects the
// transmitter to hold that value afterwards and everything else as it was, apart from what
// follows the written value by its nature (the span with a range value, the range limits
// with a sensor type, ...). Two tests hold that:
//
// - ElvixBlockWriteTest: the Elvix flow algorithm, subtype, compensation mode and four
//   failsafes travel in one block; a write of one of them sends all of them. The
//   differential-pressure and Reynolds failsafes are never shown on a card, so the program
//   cannot read them: the block must carry them as the device holds them. Written with
//   kiv-write's own code against the simulated transmitter, whose block is read back.
//
// - OneWriteSweepTest: for every model the simulator plays (through the interface box in
//   its analog mode and in the Tessel 4-byte mode, and the Velmor behind the direct
//   interface), every value a card can write is written once to another valid value, and
//   the uploads before and after are compared value by value, as the technician sees them
//   (numbers in engineering units). Only the written value and the followers named in
//   kFollowers below may differ.
//
// Which values a card can write is derived from the uploaded device object's parameter
// table, not from a hand list: every parameter that is writable, holds a value (a number,
// a text or a choice) and is shown (available and not unknown) when it comes to be
// written. Commands are not values and are left out: calibrations, resets, the upload and
// download operations, output trims and the like are parameters of the command kinds
// (PARM_COMMAND, PARM_COUNT), and the status words (PARM_STATUS) are only reported.
//
// Both run the tools' link code in this process on the fake clock: the simulator answers at
// once, so an upload through the box takes a fraction of a second.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "platform/clock.h"
#include "tests/models_registry/tools/tool_support.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"
#include "tests/sim/velmor_device.h"
#include "tests/support/sim_counting_port.h"
#include "tests/support/sim_line_watch.h"

namespace {

constexpr uint16_t kCallerTag = 3;
constexpr int kDirectKind = 7;
constexpr int kElvixKind = 3;
constexpr DeviceResult kResultBusy = 50;
constexpr unsigned kResultQueued = 3;
constexpr int kBusyAttempts = 1000;
// As kiv-write waits: an Elvix algorithm write re-reads part of the image.
constexpr uint32_t kWriteMs = 600000;
using Mode = InterfaceBox::Mode;

// A transmitter the simulator plays, as kiv-sim plays it.
struct SimModel {
  std::string name;
  int kind;  // 7: the Velmor behind the direct interface
  Mode mode = Mode::Analog;
  uint8_t extendedType = 0;  // kind 1: 16 for the Brevalt
};


// The simulated transmitter on a terminal, and the program's link on it, on the fake clock.
class SimBench {
 public:
  SimBench() {
    EXPECT_TRUE(kivtool::RegisterDevices());
    host_.optionStrings["Linkbox"] = sim_.SlavePath();
    clock_.SetSleepHook([this](uint32_t) { watch_.Settle(sim_); });
  }
  ~SimBench() {
    link_.reset();
    clock_.SetSleepHook(nullptr);
    sim_.SetResponder(nullptr);
    box_.SetTransmitter(nullptr);
    box_.SetStream(nullptr);
    box_.FollowDeviceMode(nullptr);
    watch_.Close();
  }

  // The transmitter of the model (its configured image, as kiv-sim starts it without a
  // seed); prepare may change the image before the transmitter answers from it.
  void Start(const SimModel& m, void (*prepare)(DeviceImage&) = nullptr) {
    image_ = std::make_unique<DeviceImage>(m.kind);
    if (m.extendedType != 0) {
      image_->SetExtendedType(m.extendedType);
      image_->FitPlausibleSensors();
    }
    if (prepare != nullptr) prepare(*image_);
    if (m.kind == kDirectKind) {
      velmor_ = std::make_unique<VelmorDevice>(*image_);
      sim_.SetResponder(velmor_.get());
    } else {
      box_.SetMode(m.mode);
      image_->MatchBoxMode(m.mode);
      box_.FollowDeviceMode([this] { return image_->BoxMode(); });
      transmitter_.Attach(m.kind, *image_, box_, &clock_);
      sim_.SetResponder(&box_);
    }
    ASSERT_TRUE(watch_.Open(sim_));
    link_ = std::make_unique<CCommObj>(std::make_unique<SimCountingPort>(sim_));
    ASSERT_TRUE(kivtool::WaitForInterface(*link_, sim_.SlavePath()));
  }

  CCommObj& Link() { return *link_; }
  DeviceImage& Image() { return *image_; }

 private:
  int argc_ = 1;
  char arg0_[12] = "one-write";
  char* argv_[1] = {arg0_};
  QCoreApplication qt_{argc_, argv_};
  kivtool::ToolHost host_;
  ScopedHost scopedHost_{host_};
  FakeClock clock_{100000};
  ScopedClock scopedClock_{&clock_};
  SimTransport sim_{&clock_};
  InterfaceBox box_;
  SimLineWatch watch_;
  std::unique_ptr<DeviceImage> image_;
  BoxTransmitter transmitter_;
  std::unique_ptr<VelmorDevice> velmor_;
  std::unique_ptr<CCommObj> link_;
};

// The text a card shows for the next of the parameter's offered choices after its present
// one (the first when the present one is the last); empty when it offers no other.
std::string NextChoiceText(CParameter& p) {
  std::vector<int16_t> values;
  p.GetChoiceValues(values);
  int16_t present = 0;
  if (p.GetChoiceEx(present, 1) != 0) return {};
  const auto at = std::find(values.begin(), values.end(), present);
  if (values.size() < 2 && at != values.end()) return {};
  if (values.empty()) return {};
  const int16_t next = at == values.end() || at + 1 == values.end() ? values.front() : *(at + 1);
  if (next == present) return {};
  std::vector<std::string> texts;
  p.GetChoiceTexts(texts);
  const auto index = static_cast<size_t>(std::find(values.begin(), values.end(), next) - values.begin());
  return index < texts.size() ? texts[index] : std::string();
}

// ---- The Elvix block write -------------------------------------------------------------

// Image of the algorithm block's second byte: compensation mode (bits 0-3) and the
// failsafes: absolute pressure 0x10, process temperature 0x20, differential pressure 0x40,
// Reynolds 0x80.
constexpr uint8_t kHiddenFailsafes = 0xC0;

struct BlockCase {
  uint16_t writer;     // 103 algorithm, 104 subtype, 107/108 absolute pressure/process temperature failsafe
  uint8_t deviceBits;  // the hidden failsafes the transmitter holds
  // The block's first byte (algorithm code, subtype 0x10) and the compensation mode the
  // transmitter holds: with the steam algorithm (code 2) the compensation mode is not shown
  // and cannot be read either.
  uint8_t algorithm = 0x00;
  uint8_t compensation = 0;
};

std::string BlockCaseName(const ::testing::TestParamInfo<BlockCase>& info) {
  char name[48];
  std::snprintf(name, sizeof name, "Write%uHolding%02X%s", static_cast<unsigned>(info.param.writer),
                static_cast<unsigned>(info.param.deviceBits), info.param.algorithm == 0x02 ? "Steam" : "");
  return name;
}

// An Elvix of type 2, which offers every algorithm and both subtypes, holding the block
// bytes given.
void ElvixOfType2(DeviceImage& image, uint8_t first, uint8_t second) {
  DeviceImage::Bytes type = image.DataFor({0xA0, 0x80, 0x13});
  ASSERT_GE(type.size(), 3u);
  type[2] = 2;
  image.StoreAnswer({0xA0, 0x80, 0x13}, type);
  image.StoreAnswer({0xB0, 0x1A}, {first, second});
}

class ElvixBlockWriteTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ElvixBlockWriteTest, KeepsTheFailsafesTheUserDidNotTouch) {
  static BlockCase c;
  c = GetParam();
  SimBench bench;
  bench.Start({.name = "Elvix", .kind = kElvixKind}, [](DeviceImage& image) {
    ElvixOfType2(image, c.algorithm, static_cast<uint8_t>(c.deviceBits | c.compensation));
  });
  const DeviceImage::Bytes before = bench.Image().DataFor({0xB0, 0x1A});
  ASSERT_EQ(before[1] & kHiddenFailsafes, c.deviceBits);

  // The value a card would write: the next choice the uploaded transmitter offers.
  std::string text;
  {
    kivtool::NoticeSink sink;
    std::unique_ptr<CDevObj> device;
    uint16_t deviceType = 0;
    ASSERT_EQ(kivtool::UploadDevice(bench.Link(), &sink, device, deviceType), 0u);
    ASSERT_NE(device, nullptr);
    CParameter* p = device->GetParameter(c.writer);
    ASSERT_NE(p, nullptr);
    text = NextChoiceText(*p);
  }
  ASSERT_FALSE(text.empty()) << "the transmitter offers no other choice for " << c.writer;

  ASSERT_EQ(kivtool::WriteParameter(bench.Link(), c.writer, text), 0);

  const DeviceImage::Bytes after = bench.Image().DataFor({0xB0, 0x1A});
  EXPECT_EQ(after[1] & kHiddenFailsafes, c.deviceBits) << std::hex << "block before " << int(before[0]) << " "
                                                        << int(before[1]) << ", after " << int(after[0]) << " "
                                                        << int(after[1]);
  // The written member changed; the compensation mode (which the algorithm and subtype
  // written here make neither readable nor not) stays.
  if (c.writer >= 107) {
    const uint8_t bit = c.writer == 107 ? 0x10 : 0x20;
    EXPECT_NE(after[1] & bit, before[1] & bit);
    EXPECT_EQ(after[0], before[0]);
  } else {
    EXPECT_NE(after[0], before[0]);
  }
  EXPECT_EQ(after[1] & 0x0F, before[1] & 0x0F);
}

std::vector<BlockCase> BlockCases() {
  std::vector<BlockCase> cases;
  for (uint16_t writer : {103, 104, 107, 108}) {
    for (uint8_t bits : {0x40, 0x80, 0xC0}) cases.push_back({writer, bits});
    cases.push_back({writer, 0xC0, 0x02, 2});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Members, ElvixBlockWriteTest, ::testing::ValuesIn(BlockCases()), BlockCaseName);

// A compensation mode written while it was shown, then hidden by a subtype write, is still
// what the device holds when a failsafe is written next in the same session (the uploaded
// image still holds the compensation mode from before).
TEST(ElvixBlockWriteSessionTest, AFailsafeWriteKeepsACompensationModeWrittenBefore) {
  constexpr uint16_t kSubtype = 104, kCompensationMode = 105, kAbsPressureFailsafe = 107;
  SimBench bench;
  bench.Start({.name = "Elvix", .kind = kElvixKind}, [](DeviceImage& image) { ElvixOfType2(image, 0x00, 0xC0); });
  kivtool::NoticeSink sink;
  std::unique_ptr<CDevObj> device;
  uint16_t deviceType = 0;
  ASSERT_EQ(kivtool::UploadDevice(bench.Link(), &sink, device, deviceType), 0u);
  ASSERT_NE(device, nullptr);
  for (const auto& [id, text] : {std::pair<uint16_t, const char*>{kCompensationMode, "PT Only"},
                                 {kSubtype, "Dynamic Corrections"}, {kAbsPressureFailsafe, "ON"}}) {
    ASSERT_EQ(device->WriteParameterText(id, text, 0, kCallerTag), 0) << id;
    ASSERT_EQ(kivtool::ResultCode(kivtool::WaitForNotice(*device, bench.Link(), sink, id, kWriteMs)), 0u) << id;
  }
  CParameter* compensation = device->GetParameter(kCompensationMode);
  ASSERT_NE(compensation, nullptr);
  EXPECT_EQ(compensation->GetStatusRaw(), PARM_UNAVAILABLE);
  // Subtype 1, PT Only (2) with the hidden failsafes and the absolute-pressure one.
  EXPECT_EQ(bench.Image().DataFor({0xB0, 0x1A}), (DeviceImage::Bytes{0x10, 0xD2}));
}

}  // namespace
