// The Elvix flow-algorithm group against the simulated transmitter: a Subtype written in the
// same tick as the Algorithm Type rides in the Algorithm Type's block, ends with that block's
// result and then sets the Kuser factor; a member written while the Algorithm Type re-reads
// the database sends its own block instead of waiting for a reply that has already come.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/models_ptmv/elvix/elvix_wire_fixture.h"

namespace {

using model_wire::Join;
using model_wire::Number;

class ElvixFlowGroupTest : public ElvixWireTest {
 protected:
  // Ideal gas actual volume flow, standard subtype, full compensation, failsafes off.
  void ShapeImage() override {
    device->SetByte(256, 0x00);
    device->SetByte(258, 0x00);
  }

  // Uploads, then sets what both writes read: any Elvix Type (every algorithm and both
  // subtypes offered), mass flow units and a Kuser factor other than 1.
  void Prepare() {
    ASSERT_EQ(Upload(), 0);
    ASSERT_EQ(P(469)->SetChoiceEx(2, 3), 0);
    ASSERT_EQ(P(104)->SetChoiceEx(0, 3), 0);
    ASSERT_EQ(P(135)->SetChoiceEx(1, 3), 0);
    ASSERT_EQ(P(113)->SetNumberEx(2.5, 3), 0);
    int16_t algorithm = -1;
    ASSERT_EQ(P(103)->GetChoiceEx(algorithm, 3), 0);
    newAlgorithm = algorithm == 1 ? 2 : 1;  // a mass-flow algorithm either way
    // A real transmitter behind the box takes several polls over each answer.
    pollsPerService = 6;
    elvix->ClearRequests();
    sink.notices.clear();
  }

  std::vector<Bytes> BlockWrites() const {
    std::vector<Bytes> blocks;
    for (const Bytes& r : elvix->Requests()) {
      if (r.size() >= 2 && r[0] == 0xB1 && r[1] == 0x1A) blocks.push_back(r);
    }
    return blocks;
  }

  int16_t Choice(uint16_t id) {
    int16_t c = -1;
    EXPECT_EQ(P(id)->GetChoiceEx(c, 3), 0) << id;
    return c;
  }

  int16_t newAlgorithm = 1;
};

TEST_F(ElvixFlowGroupTest, SubtypeCarriedByTheAlgorithmBlockTakesItsValueAndSetsTheKuserFactor) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  ASSERT_EQ(online->WriteParameterChoice(103, newAlgorithm, 0, 103), 0);
  ASSERT_EQ(online->WriteParameterChoice(104, 1, 0, 104), 0);
  ASSERT_EQ(UntilNotice(104), 0);
  ASSERT_EQ(UntilNotice(103), 0);
  // One block, from the Algorithm Type, carrying the new subtype.
  const std::vector<Bytes> blocks = BlockWrites();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0][2] & 0x10, 0x10);
  EXPECT_EQ(Choice(104), 1);
  // The new subtype with mass flow units sets the Kuser factor to 1.
  const std::vector<Bytes> sent = elvix->Requests();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), Join({{0xB1, 0x1B, 0x02}, Number(1.0)})), 1);
  EXPECT_EQ(link->GetState(), 0);
}

TEST_F(ElvixFlowGroupTest, SubtypeCarriedByAFailedBlockEndsWithTheBlocksFailure) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  // The transmitter refuses the block ("not valid").
  box.SetTransmitterReply({0xB1, 0x1A, static_cast<uint8_t>(newAlgorithm | 0x10), 0x00}, {0x20, 0x20});
  ASSERT_EQ(online->WriteParameterChoice(103, newAlgorithm, 0, 103), 0);
  ASSERT_EQ(online->WriteParameterChoice(104, 1, 0, 104), 0);
  const int algorithm = UntilNotice(103);
  EXPECT_NE(algorithm, 0);
  EXPECT_EQ(UntilNotice(104), algorithm);
  EXPECT_EQ(Choice(104), 0);
  EXPECT_EQ(link->GetState(), 0);
}

TEST_F(ElvixFlowGroupTest, MemberWrittenDuringTheAlgorithmReReadSendsItsOwnBlock) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  ASSERT_EQ(online->WriteParameterChoice(103, newAlgorithm, 0, 103), 0);
  for (int i = 0; i < 2000 && link->GetSequenceState(false) != SEQUENCE_RUNNING; ++i) PollTick();
  ASSERT_EQ(link->GetSequenceState(false), SEQUENCE_RUNNING);
  int16_t failsafe = -1;
  ASSERT_EQ(P(107)->GetChoiceEx(failsafe, 3), 0);
  const int16_t wanted = failsafe == 1 ? 0 : 1;
  ASSERT_EQ(online->WriteParameterChoice(107, wanted, 0, 107), 0);
  ASSERT_EQ(UntilNotice(103), 0);
  ASSERT_EQ(UntilNotice(107, 4000), 0);
  const std::vector<Bytes> blocks = BlockWrites();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ((blocks[1][3] & 0x10) != 0, wanted == 1);
  EXPECT_EQ(Choice(107), wanted);
  EXPECT_EQ(link->GetState(), 0);
}

// A member written while the Algorithm Type's block is out and its reply still to come was
// not in that block: it sends its own once the link is free, and the device gets it.
TEST_F(ElvixFlowGroupTest, MemberWrittenWhileTheAlgorithmBlockAwaitsItsReplySendsItsOwnBlock) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  ASSERT_EQ(newAlgorithm, 1);  // the image holds algorithm 0
  ASSERT_EQ(online->WriteParameterChoice(103, newAlgorithm, 0, 103), 0);
  for (int i = 0; i < 2000 && BlockWrites().empty(); ++i) PollTick();
  ASSERT_EQ(BlockWrites().size(), 1u);
  ASSERT_TRUE(sink.notices.empty());
  ASSERT_NE(link->GetState(), 0);  // the Algorithm Type's reply has not been taken yet
  ASSERT_EQ(online->WriteParameterChoice(107, 1, 0, 107), 0);
  ASSERT_EQ(UntilNotice(107, 4000), 0);
  ASSERT_EQ(UntilNotice(103), 0);
  const std::vector<Bytes> blocks = BlockWrites();
  ASSERT_EQ(blocks.size(), 2u);
  // Algorithm 1 with subtype 0; Abs. Pressure Failsafe (bit 4) on, the rest off.
  EXPECT_EQ(Bytes(blocks[0].begin(), blocks[0].begin() + 4), (Bytes{0xB1, 0x1A, 0x01, 0x00}));
  EXPECT_EQ(Bytes(blocks[1].begin(), blocks[1].begin() + 4), (Bytes{0xB1, 0x1A, 0x01, 0x10}));
  EXPECT_EQ(Choice(107), 1);
  EXPECT_EQ(link->GetState(), 0);
}

}  // namespace
