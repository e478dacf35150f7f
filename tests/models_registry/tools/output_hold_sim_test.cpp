// A loop test through the interface box on every model the simulator plays: Set Output holds
// the output of a PV and Clear Output lets it go again. The transmitter answers each command
// with a plain good status; the program then marks the PV in output mode on the link and
// raises "Non-Critical Status" in Gross Status by itself (the reply's status byte carries no
// such flag, and nothing more goes to the device), and Clear Output ends the output mode.
// The uploaded device object writes them by id as a card does, on the fake clock.

#include <gtest/gtest.h>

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

class OutputHoldTest : public ::testing::TestWithParam<OutputCase> {
 protected:
  OutputHoldTest() { EXPECT_TRUE(kivtool::RegisterDevices()); }

  // Gross Status flag 0 ("Non-Critical Status") as the device object holds it.
  bool NonCritical(CDevObj& device) {
    CParameter* gross = device.GetParameter(parm_id::kGrossStatus);
    EXPECT_NE(gross, nullptr);
    ParmFlags flags{};
    if (gross == nullptr || gross->GetFlagsEx(flags, 1) != 0) return false;
    return flags[gross_status::kNonCritical] != 0;
  }

  // Writes the parameter as a card does and waits for its notice; the result code. requests:
  // what the transmitter received meanwhile.
  unsigned Write(CDevObj& device, uint16_t id, const std::string& text, std::vector<Bytes>& requests) {
    bench.box.ClearRecord();
    const DeviceResult started = device.WriteParameterText(id, text, 0, kCallerTag);
    EXPECT_EQ(started, 0) << id;
    const unsigned status = kivtool::WaitForNotice(device, *bench.link, bench.sink, id, kWriteLimitMs);
    requests = bench.box.TransmitterRequests();
    return kivtool::ResultCode(status);
  }

  kivtest::SimBench bench;
};

TEST_P(OutputHoldTest, SetOutputHoldsThePvAndRaisesNonCriticalStatusUntilClearOutput) {
  const OutputCase& c = GetParam();
  bench.image = std::make_unique<DeviceImage>(c.kind);
  bench.Connect(c.kind, InterfaceBox::Mode::Analog);
  std::unique_ptr<CDevObj> device;
  uint16_t deviceType = 0;
  ASSERT_EQ(kivtool::UploadDevice(*bench.link, &bench.sink, device, deviceType), 0u);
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

}  // namespace
