// A loop test through the interface box on every model the simulator plays: Set Output holds
// the output of a PV and Clear Output lets it go again. The transmitter answers each command
// with a plain good status; the program then marks the PV in output mode on the link and
// raises "Non-Critical Status" in Gross Status by itself (the reply's status byte carries no
// such flag, and nothing more goes to the device), and Clear Output ends the output mode.
// With the output held at 0 %, the output calibration card's trims (Up, Down, Step at 4 mA
// and at 20 mA) each send one command the transmitter answers with a good status.
// The uploaded device object writes them by id as a card does, on the fake clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/status_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "tests/models_registry/tools/sim_bench.h"
#include "tests/models_registry/tools/tool_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kCallerTag = 3;
constexpr uint32_t kWriteLimitMs = 60000;

struct OutputCase {
  const char* name;
  int kind;
  unsigned pv;
  uint16_t setId;    // Set Output of the PV
  uint16_t clearId;  // Clear Output of the PV
  Bytes setRequest;  // the transmitter request of Set Output 50 %: command, [sub-address,] 0.5
  Bytes clearRequest;
};

std::ostream& operator<<(std::ostream& os, const OutputCase& c) { return os << c.name; }

const Bytes kHalf = {0x40, 0x80, 0x00};  // 0.5 as a three-byte device number

std::vector<OutputCase> Cases() {
  const Bytes pv1Set = {0x86, kHalf[0], kHalf[1], kHalf[2]};
  return {
      {"Arvo", 1, 1, 77, 81, pv1Set, {0x87}},
      {"Tamrel", 2, 1, 77, 81, pv1Set, {0x87}},
      {"Elvix", 3, 1, 77, 81, pv1Set, {0x87}},
      {"ElvixPv3", 3, 3, 79, 83, {0xF6, 0x22, kHalf[0], kHalf[1], kHalf[2]}, {0xF7, 0x22}},
      {"Fenwa3000", 4, 1, 77, 81, pv1Set, {0x87}},
      {"FenwaPlus", 5, 1, 77, 81, pv1Set, {0x87}},
  };
}

// The simulated transmitter and the program's link, and the writes a card makes.
class LoopTest : public ::testing::Test {
 protected:
  LoopTest() { EXPECT_TRUE(kivtool::RegisterDevices()); }

  // The transmitter of the kind (its configured image, changed by prepare) behind the box in
  // its analog mode, and the device object its upload makes; null when the upload failed.
  std::unique_ptr<CDevObj> Upload(int kind, void (*prepare)(DeviceImage&) = nullptr) {
    bench.image = std::make_unique<DeviceImage>(kind);
    if (prepare != nullptr) prepare(*bench.image);
    bench.Connect(kind, InterfaceBox::Mode::Analog);
    std::unique_ptr<CDevObj> device;
    uint16_t deviceType = 0;
    EXPECT_EQ(kivtool::UploadDevice(*bench.link, &bench.sink, device, deviceType), 0u);
    return device;
  }

  // Gross Status flag 0 ("Non-Critical Status") as the device object holds it.
  bool NonCritical(CDevObj& device) {
    CParameter* gross = device.GetParameter(parm_id::kGrossStatus);
    EXPECT_NE(gross, nullptr);
    ParmFlags flags{};
    if (gross == nullptr || gross->GetFlagsEx(flags, 1) != 0) return false;
    return flags[gross_status::kNonCritical] != 0;
  }

  // Writes the parameter as a card does (its text, or a command with its argument) and waits
  // for its notice; the result code. requests: what the transmitter received meanwhile.
  unsigned Write(CDevObj& device, uint16_t id, const std::string& text, std::vector<Bytes>& requests) {
    return Await(device, id, [&] { return device.WriteParameterText(id, text, 0, kCallerTag); }, requests);
  }
  unsigned Command(CDevObj& device, uint16_t id, int32_t argument, std::vector<Bytes>& requests) {
    return Await(device, id, [&] { return device.WriteParameterCommand(id, argument, 0, kCallerTag); }, requests);
  }

  template <typename Start>
  unsigned Await(CDevObj& device, uint16_t id, Start start, std::vector<Bytes>& requests) {
    bench.box.ClearRecord();
    const DeviceResult started = start();
    EXPECT_EQ(started, 0) << id;
    const unsigned status = kivtool::WaitForNotice(device, *bench.link, bench.sink, id, kWriteLimitMs);
    requests = bench.box.TransmitterRequests();
    return kivtool::ResultCode(status);
  }

  kivtest::SimBench bench;
};

class OutputHoldTest : public LoopTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputHoldTest, SetOutputHoldsThePvAndRaisesNonCriticalStatusUntilClearOutput) {
  const OutputCase& c = GetParam();
  std::unique_ptr<CDevObj> device = Upload(c.kind);
  ASSERT_NE(device, nullptr);
  ASSERT_FALSE(bench.link->IsOutputMode(c.pv));
  ASSERT_FALSE(NonCritical(*device));

  std::vector<Bytes> requests;
  ASSERT_EQ(Write(*device, c.setId, "50", requests), 0u);
  EXPECT_EQ(requests, std::vector<Bytes>{c.setRequest});
  EXPECT_EQ(bench.transmitter.Live().HeldOutput(c.pv), 0.5);
  EXPECT_TRUE(bench.link->IsOutputMode(c.pv));
  EXPECT_TRUE(NonCritical(*device));
  for (unsigned other = 1; other <= 4; ++other) {
    if (other != c.pv) {
      EXPECT_FALSE(bench.link->IsOutputMode(other)) << "PV" << other;
    }
  }

  ASSERT_EQ(Write(*device, c.clearId, "", requests), 0u);
  EXPECT_EQ(requests, std::vector<Bytes>{c.clearRequest});
  EXPECT_FALSE(bench.transmitter.Live().HeldOutput(c.pv).has_value());
  EXPECT_FALSE(bench.link->IsOutputMode(c.pv));
}

INSTANTIATE_TEST_SUITE_P(Models, OutputHoldTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

// The output calibration card's trims of a model: its PV's Set Output, and the request each
// trim sends. The Elvix trims its flow output (PV4) with commands of its own, and only while
// the analog output follows PV4.
struct TrimCase {
  const char* name;
  int kind;
  uint16_t setId;
  Bytes up0, down0, up100, down100;  // Increment/Decrement 0 % and 100 % Calibration
  bool jumps;                        // Correct 0 %/100 % Jump Calibration, C1/D1 and the count
  void (*prepare)(DeviceImage&) = nullptr;
};

std::ostream& operator<<(std::ostream& os, const TrimCase& c) { return os << c.name; }

constexpr uint16_t kIncrement0 = 85, kIncrement100 = 86, kDecrement0 = 87, kDecrement100 = 88;
constexpr uint16_t kJump0 = 48, kJump100 = 49;
constexpr unsigned kElvixAnalogOutputByte = 279;  // the PV the analog output follows (3: PV4)
constexpr int kAvailableTicks = 40;

std::vector<TrimCase> TrimCases() {
  const Bytes up0 = {0xC2}, down0 = {0xC3}, up100 = {0xD2}, down100 = {0xD3};
  return {
      {"Arvo", 1, 77, up0, down0, up100, down100, true},
      {"Tamrel", 2, 77, up0, down0, up100, down100, true},
      {"Fenwa3000", 4, 77, up0, down0, up100, down100, true},
      {"FenwaPlus", 5, 77, up0, down0, up100, down100, true},
      {"ElvixFlow", 3, 80, {0xF2, 0x33}, {0xF3, 0x33}, {0xF2, 0x37}, {0xF3, 0x37}, false,
       [](DeviceImage& image) { image.SetByte(kElvixAnalogOutputByte, 3); }},
  };
}

class OutputTrimTest : public LoopTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(OutputTrimTest, EachTrimOfTheHeldOutputSendsOneCommandTheTransmitterAnswers) {
  const TrimCase& c = GetParam();
  std::unique_ptr<CDevObj> device = Upload(c.kind, c.prepare);
  ASSERT_NE(device, nullptr);
  std::vector<Bytes> requests;
  ASSERT_EQ(Write(*device, c.setId, "0.0", requests), 0u);

  struct Trim {
    uint16_t id;
    int32_t argument;
    Bytes request;
  };
  std::vector<Trim> trims = {{kIncrement0, 0, c.up0}, {kIncrement0, 0, c.up0}, {kDecrement0, 0, c.down0},
                             {kIncrement100, 0, c.up100}, {kDecrement100, 0, c.down100},
                             {kDecrement100, 0, c.down100}};
  if (c.jumps) {
    trims.push_back({kJump0, -5, {0xC1, 0x85}});
    trims.push_back({kJump100, 127, {0xD1, 0x7F}});
  }
  // The trims become available as the polls that follow look at the output mode (each
  // parameter looks at every fourth poll).
  const auto unavailable = [&] {
    return std::any_of(trims.begin(), trims.end(), [&](const Trim& t) {
      CParameter* p = device->GetParameter(t.id);
      return p == nullptr || (p->GetStatusRaw() & PARM_UNAVAILABLE) != 0;
    });
  };
  for (int tick = 0; tick < kAvailableTicks && unavailable(); ++tick) kivtool::Tick(*device, *bench.link);
  ASSERT_FALSE(unavailable());
  for (const Trim& t : trims) {
    SCOPED_TRACE("id " + std::to_string(t.id) + " argument " + std::to_string(t.argument));
    EXPECT_EQ(Command(*device, t.id, t.argument, requests), 0u);
    EXPECT_EQ(requests, std::vector<Bytes>{t.request});
  }
  if (c.jumps) {
    EXPECT_EQ(bench.transmitter.Live().OutputTrim(0), 1 - 5);
    EXPECT_EQ(bench.transmitter.Live().OutputTrim(1), -1 + 127);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, OutputTrimTest, ::testing::ValuesIn(TrimCases()),
                         [](const ::testing::TestParamInfo<TrimCase>& info) { return info.param.name; });

}  // namespace
