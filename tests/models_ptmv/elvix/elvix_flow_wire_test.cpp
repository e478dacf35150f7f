// The Elvix against the simulated transmitter behind the interface box, for what the steam
// download leaves out: a flow configuration whose download sends the design density as flow
// coefficient 72 and every coefficient request with its own number, in order; and the
// Output (97) write with its partial database re-read (done, 107 with the sequence not idle,
// 100 when the re-read fails). Time is the fake clock.

#include <gtest/gtest.h>

#include "tests/models_ptmv/elvix/elvix_wire_fixture.h"

namespace {

using model_wire::Join;
using model_wire::Number;
using ElvixFlowWireTest = ElvixWireTest;

// The coefficient numbers of requests 30-56 with their parameters, in order.
struct CoefficientRow {
  uint16_t id;
  uint8_t number;
};
const CoefficientRow kCoefficientRows[] = {
    {443, 0x73}, {444, 0x64}, {445, 0x65}, {446, 0x66}, {447, 0x67}, {449, 0x68}, {450, 0x69},
    {451, 0x6D}, {452, 0x6E}, {453, 0x6F}, {454, 0x70}, {455, 0x71}, {456, 0x72}, {457, 0x73},
    {458, 0x74}, {459, 0x75}, {460, 0x76}, {461, 0x77}, {462, 0x78}, {463, 0x79}, {464, 0x7A},
    {465, 0x7B}, {466, 0x7C}, {467, 0x7D}, {468, 0x7E}, {605, 0x7F}, {620, 0xD0}};

struct AlgorithmCase {
  int16_t algorithm;
  int16_t subtype;
};

class ElvixCoefficientTest : public ElvixFlowWireTest,
                             public ::testing::WithParamInterface<AlgorithmCase> {};

TEST_P(ElvixCoefficientTest, DownloadSendsDesignDensityAndCoefficientsWithTheirNumbers) {
  const AlgorithmCase& c = GetParam();
  ASSERT_EQ(Upload(), 0);
  online.reset();
  CDevObjElvix doc;
  FillElvixDocument(doc, c.algorithm, c.subtype, "FT-9");
  doc.GetParameter(112)->SetNumberEx(62.4, 3);  // design density
  // Every coefficient the algorithm offers gets a value of its own.
  for (size_t i = 0; i < std::size(kCoefficientRows); ++i) {
    doc.GetParameter(kCoefficientRows[i].id)->SetNumberEx(1.5 + static_cast<double>(i), 3);
  }

  elvix->ClearRequests();
  ASSERT_EQ(StartDownload(doc), 0);
  ASSERT_EQ(UntilNotice(93), 0);

  // What went out between the K(user) factor (B1 1B 02) and the mode block (B1 04).
  const std::vector<Bytes> sent = elvix->Requests();
  std::vector<Bytes> coefficients;
  for (const Bytes& request : sent) {
    if (request.size() >= 2 && request[0] == 0xA1 && request[1] == 0x00) coefficients.push_back(request);
  }
  std::vector<Bytes> expected;
  // Design density first (request 28), then the coefficients the algorithm offers (30-56).
  expected.push_back(Join({{0xA1, 0x00, 0x72}, Number(62.4)}));
  for (const CoefficientRow& row : kCoefficientRows) {
    double x = 0.0;
    if (P(row.id)->GetNumberEx(x, 3) == 0) {
      expected.push_back(Join({{0xA1, 0x00, row.number}, Number(x)}));
    }
  }
  ASSERT_GE(expected.size(), 2u) << "the algorithm offers no coefficient";
  EXPECT_EQ(coefficients, expected);
  // The design density never goes where the design temperature goes outside steam/standard.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), Join({{0xB1, 0x1B, 0x01}, Number(62.4)})), 0);
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, ElvixCoefficientTest,
                         ::testing::Values(AlgorithmCase{0, 1}, AlgorithmCase{1, 1},
                                           AlgorithmCase{4, 1}));

// ---- Output (97): the write and the partial re-read -------------------------------------------

TEST_F(ElvixFlowWireTest, OutputWriteSendsTheInputBlockAndReadsThePv3RangeAgain) {
  ASSERT_EQ(Upload(), 0);
  const size_t before = device->Requests().size();
  elvix->ClearRequests();
  sink.notices.clear();
  int16_t old = -1;
  ASSERT_EQ(P(97)->GetChoiceEx(old, 1), 0);
  const int16_t value = old == 0 ? 1 : 0;
  ASSERT_EQ(online->WriteParameterChoice(97, value, 0, 97), 0);
  ASSERT_EQ(UntilNotice(97), 0);
  const std::vector<Bytes> requests = elvix->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(Bytes(requests.front().begin(), requests.front().begin() + 2), (Bytes{0xB1, 0x05}));
  // The output bit of the configuration byte follows the choice.
  EXPECT_EQ((requests.front()[3] & 0x20) != 0, value == 1);
  // The database was read again before the write ended; the PV3 range values are read.
  EXPECT_GT(device->Requests().size(), before);
  for (uint16_t id : {3, 7, 11, 28, 32}) {
    if (CParameter* p = P(id)) {
      EXPECT_NE(p->GetStatusRaw(), PARM_UNREAD) << id;
    }
  }
  int16_t now = -1;
  ASSERT_EQ(P(97)->GetChoiceEx(now, 1), 0);
  EXPECT_EQ(now, value);
  EXPECT_EQ(link->GetSequenceState(false), SEQUENCE_IDLE);
  EXPECT_EQ(link->GetState(), 0);
}

TEST_F(ElvixFlowWireTest, OutputWriteWithTheSequenceNotIdleEndsWith107AfterSending) {
  ASSERT_EQ(Upload(), 0);
  RunToEnd(2);
  ASSERT_EQ(link->GetSequenceState(false), SEQUENCE_DONE);
  const size_t before = device->Requests().size();
  elvix->ClearRequests();
  sink.notices.clear();
  int16_t old = -1;
  ASSERT_EQ(P(97)->GetChoiceEx(old, 1), 0);
  ASSERT_EQ(online->WriteParameterChoice(97, old == 0 ? 1 : 0, 0, 97), 0);
  EXPECT_EQ(UntilNotice(97), 107);
  const std::vector<Bytes> requests = elvix->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Bytes(requests[0].begin(), requests[0].begin() + 2), (Bytes{0xB1, 0x05}));
  EXPECT_EQ(device->Requests().size(), before);
  EXPECT_EQ(link->GetState(), 0);
  EXPECT_EQ(link->GetSequenceState(true), SEQUENCE_DONE);
}

TEST_F(ElvixFlowWireTest, OutputWriteWhoseReReadFailsEndsWith100) {
  ASSERT_EQ(Upload(), 0);
  elvix->ClearRequests();
  sink.notices.clear();
  int16_t old = -1;
  ASSERT_EQ(P(97)->GetChoiceEx(old, 1), 0);
  ASSERT_EQ(online->WriteParameterChoice(97, old == 0 ? 1 : 0, 0, 97), 0);
  for (int i = 0; i < 200 && elvix->Requests().empty(); ++i) PollTick();
  ASSERT_EQ(elvix->Requests().size(), 1u);
  box.Silent(true);
  EXPECT_EQ(UntilNotice(97), 100);
  box.Silent(false);
  EXPECT_EQ(link->GetSequenceState(false), SEQUENCE_IDLE);
  EXPECT_EQ(link->GetState(), 0);
}

}  // namespace
