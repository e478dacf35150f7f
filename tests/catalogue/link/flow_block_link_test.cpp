// The flow group's block write on the wire: two members written together go out in the
// lower one's block, and the block's end, answered or not, ends both. The box is the
// simulator on a pseudo-terminal; time is the fake clock.

#include <gtest/gtest.h>

#include "catalogue/flow_algorithm_parameters.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/core/modem/box_fixture.h"
#include "tests/support/recording_sink.h"

namespace {

// The member whose block carries the other: the test's fault is armed as the block is
// built, so that it hits the block's answer and not one of the box's own checks.
class Carrier : public ModelParm<CParmCompensationMode> {
 public:
  using ModelParm<CParmCompensationMode>::ModelParm;
  DeviceResult BuildWriteRequest1() override {
    if (onBuild) onBuild();
    return ModelParm<CParmCompensationMode>::BuildWriteRequest1();
  }
  std::function<void()> onBuild;
};

struct BlockCase {
  const char* name;
  bool silent;          // the block's answer never comes
  uint16_t result;      // both writes end with this (low byte)
  int16_t compensation; // the choices afterwards
  int16_t temp;
};

class FlowBlockLinkTest : public BoxLinkTest, public ::testing::WithParamInterface<BlockCase> {
 protected:
  void SetUp() override {
    BoxLinkTest::SetUp();
    host.strings = CatalogueStrings();
  }
  void TearDown() override {
    dev.reset();
    BoxLinkTest::TearDown();
  }

  template <class P>
  P* Add(P* parameter) {
    parameter->m_choice = 0;
    return dev->Add(parameter);
  }

  void PollTick() {
    clock.Advance(165);
    Settle();
    dev->Poll();
    Settle();
    link->ServiceLink();
  }

  RecordingSink sink;
  std::unique_ptr<CatalogueDevObj> dev;
};

TEST_P(FlowBlockLinkTest, CarriedMemberEndsWithItsCarriersBlock) {
  const BlockCase& c = GetParam();
  box.SetMode(InterfaceBox::Mode::Tessel4);
  MakeBoxLink();
  dev = std::make_unique<CatalogueDevObj>(link.get(), &sink);
  CDevObj* owner = dev.get();
  CCommObj* wire = link.get();
  Add(new ModelParm<CParmAlgorithmType>(owner, wire, PARM_VALID));
  Add(new ModelParm<CParmSubtype>(owner, wire, PARM_VALID));
  auto* compensation = Add(new Carrier(owner, wire, PARM_VALID));
  Add(new ModelParm<CParmDiffPressureFailsafe>(owner, wire, PARM_VALID));
  Add(new ModelParm<CParmAbsPressureFailsafe>(owner, wire, PARM_VALID));
  auto* temp = Add(new ModelParm<CParmProcessTempFailsafe>(owner, wire, PARM_VALID));
  Add(new ModelParm<CParmReynoldsFailsafe>(owner, wire, PARM_VALID));
  ASSERT_EQ(dev->Attach(), 0);
  box.SetTransmitter([](const Bytes&) { return Bytes{0x00, 0x00}; });
  compensation->onBuild = [&] { box.Silent(c.silent); };
  ClearRecord();

  ASSERT_EQ(dev->WriteParameterChoice(105, 3, 0, 5), 0);  // Compensation Mode 3
  ASSERT_EQ(dev->WriteParameterChoice(108, 1, 0, 8), 0);  // Process Temp. Failsafe on
  // The reply time-out is 5000 ms; a carried write that nobody ends never reports.
  for (int i = 0; i < 100 && sink.notices.size() < 2; ++i) PollTick();

  // One block, B1 1A with both pending choices: compensation 3, the temperature bit 20h.
  std::vector<Bytes> blocks;
  for (const Bytes& frame : box.Frames()) {
    // [01][n][transmitter bytes][their XOR][XOR]
    if (frame[0] == 0x01) blocks.emplace_back(frame.begin() + 2, frame.end() - 2);
  }
  EXPECT_EQ(blocks, (std::vector<Bytes>{{0xB1, 0x1A, 0x00, 0x23}}));
  ASSERT_EQ(sink.notices.size(), 2u);
  for (const Notice& notice : sink.notices) {
    EXPECT_EQ(notice.status & op_status::kResultMask, c.result) << notice;
    EXPECT_NE(notice.status & op_status::kWrite, 0) << notice;
  }
  EXPECT_EQ(compensation->m_choice, c.compensation);
  EXPECT_EQ(temp->m_choice, c.temp);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, FlowBlockLinkTest,
    ::testing::Values(BlockCase{"Answered", false, 0, 3, 1},
                      // The box never answers: after the time-out the carrier ends with
                      // 602, and so does the member its block carried.
                      BlockCase{"NeverAnswered", true, 602 & op_status::kResultMask, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
