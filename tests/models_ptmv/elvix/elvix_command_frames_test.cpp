// The Elvix commands (ids 57-92) and input commands (118-125) through the simulated
// transmitter: each one written through the device object sends exactly its request, and
// the per-PV variants reach their own PV's sub-address. The rows are the request bytes after
// the frame head (00, count, reply length), written out by hand; the head is checked in the
// request the parameter built, as the box does not carry its reply length.

#include <gtest/gtest.h>

#include "tests/models_ptmv/elvix/elvix_wire_fixture.h"
#include "tests/models_ptmv/velmor/velmor_fixture.h"

namespace {

using model_wire::Join;
using model_wire::Number;

enum class Write : uint8_t { kCommand, kNumber };

struct CommandRow {
  uint16_t id;
  Write write;
  double value;     // the number written (Set Output: percent; Set Input: display units)
  Bytes request;    // what reaches the transmitter, without the number of a number write
  bool withNumber;  // the request ends with the 3-byte number of value / 100 (Set Output)
};

// In the order they are run: the outputs are released first so that the range commands are
// offered, the inputs are forced and released per PV, and the calibration steps come after
// Set Output PV4 put the flow output in output mode.
const CommandRow kRows[] = {
    {81, Write::kCommand, 0, {0x87}, false},
    {82, Write::kCommand, 0, {0xF7, 0x21}, false},
    {83, Write::kCommand, 0, {0xF7, 0x22}, false},
    {84, Write::kCommand, 0, {0xF7, 0x23}, false},
    {57, Write::kCommand, 0, {0x14}, false},
    {58, Write::kCommand, 0, {0xF4, 0x05}, false},
    {59, Write::kCommand, 0, {0xF4, 0x06}, false},
    {60, Write::kCommand, 0, {0xF4, 0x07}, false},
    {61, Write::kCommand, 0, {0x24}, false},
    {62, Write::kCommand, 0, {0xF4, 0x09}, false},
    {63, Write::kCommand, 0, {0xF4, 0x0A}, false},
    {64, Write::kCommand, 0, {0xF4, 0x0B}, false},
    {65, Write::kCommand, 0, {0x15}, false},
    {66, Write::kCommand, 0, {0xF5, 0x05}, false},
    {67, Write::kCommand, 0, {0xF5, 0x06}, false},
    {68, Write::kCommand, 0, {0xF5, 0x07}, false},
    {69, Write::kCommand, 0, {0x25}, false},
    {70, Write::kCommand, 0, {0xF5, 0x09}, false},
    {71, Write::kCommand, 0, {0xF5, 0x0A}, false},
    {72, Write::kCommand, 0, {0xF5, 0x0B}, false},
    {73, Write::kCommand, 0, {0x75}, false},
    {74, Write::kCommand, 0, {0xF5, 0x1D}, false},
    {75, Write::kCommand, 0, {0xF5, 0x1E}, false},
    {76, Write::kCommand, 0, {0xF5, 0x1F}, false},
    {89, Write::kCommand, 0, {0xE5}, false},
    {90, Write::kCommand, 0, {0xF5, 0x39}, false},
    {91, Write::kCommand, 0, {0xF5, 0x3A}, false},
    {92, Write::kCommand, 0, {0xF5, 0x3B}, false},
    {118, Write::kNumber, 0, {0x76}, false},
    {122, Write::kCommand, 0, {0x77}, false},
    {119, Write::kNumber, 0, {0xF6, 0x1D}, false},
    {123, Write::kCommand, 0, {0xF7, 0x1D}, false},
    {120, Write::kNumber, 0, {0xF6, 0x1E}, false},
    {124, Write::kCommand, 0, {0xF7, 0x1E}, false},
    {121, Write::kNumber, 0, {0xF6, 0x1F}, false},
    {125, Write::kCommand, 0, {0xF7, 0x1F}, false},
    {77, Write::kNumber, 25.0, {0x86}, true},
    {78, Write::kNumber, -50.0, {0xF6, 0x21}, true},
    {79, Write::kNumber, 50.0, {0xF6, 0x22}, true},
    {80, Write::kNumber, 100.0, {0xF6, 0x23}, true},
    {85, Write::kCommand, 0, {0xF2, 0x33}, false},
    {86, Write::kCommand, 0, {0xF2, 0x37}, false},
    {87, Write::kCommand, 0, {0xF3, 0x33}, false},
    {88, Write::kCommand, 0, {0xF3, 0x37}, false},
};

class ElvixCommandFramesTest : public ElvixWireTest {
 protected:
  void ShapeImage() override {
    device->SetByte(279, 0x03);  // Analog Output Selection "PV4 (Flow)"
  }
};

TEST_F(ElvixCommandFramesTest, EachCommandSendsItsOwnRequest) {
  ASSERT_EQ(Upload(), 0);
  // The input commands work in fractions of each PV's upper range limit, in its units.
  for (uint16_t pv = 0; pv < 4; ++pv) {
    ASSERT_EQ(P(static_cast<uint16_t>(26 + pv))->SetNumberEx(100.0, 3), 0);
    CParameter* units = P(static_cast<uint16_t>(51 + pv));
    std::vector<int16_t> offered;
    ASSERT_GT(units->GetChoiceValues(offered), 0) << pv;
    ASSERT_EQ(units->SetChoiceEx(offered.front(), 3), 0) << pv;
  }
  for (const CommandRow& row : kRows) {
    SCOPED_TRACE(row.id);
    for (int i = 0; i < 3; ++i) PollTick();  // availability follows the output modes
    elvix->ClearRequests();
    sink.notices.clear();
    const DeviceResult started = row.write == Write::kCommand
                                     ? online->WriteParameterCommand(row.id, 0, 0, row.id)
                                     : online->WriteParameterNumber(row.id, row.value, 0, row.id);
    ASSERT_EQ(started, 0);
    ASSERT_EQ(UntilNotice(row.id), 0);
    const std::vector<Bytes> sent = elvix->Requests();
    ASSERT_EQ(sent.size(), 1u);
    // The frame head after its lead byte (which the link turns into the box command): the
    // count of the bytes after it, and byte 2, the reply length, which the box does not
    // carry: 8 for Set LRV and Set Span (their reply holds the new range), else 2.
    const ParmFrame& frame = Peek::Request(P(row.id));
    const uint8_t replyLength = row.id >= 57 && row.id <= 64 ? 8 : 2;
    EXPECT_EQ(Bytes(frame.begin() + 1, frame.begin() + 3),
              (Bytes{static_cast<uint8_t>(sent[0].size() + 1), replyLength}));
    if (row.write == Write::kNumber) {
      const Bytes expected = row.withNumber ? Join({row.request, Number(row.value / 100.0)}) : row.request;
      if (row.withNumber) {
        EXPECT_EQ(sent[0], expected);
      } else {
        // The forced input's number follows the head.
        ASSERT_EQ(sent[0].size(), row.request.size() + 3);
        EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + static_cast<long>(row.request.size())), row.request);
      }
    } else {
      EXPECT_EQ(sent[0], row.request);
    }
  }
  EXPECT_EQ(link->GetState(), 0);
}

// Releasing the PV3 input reaches sub-address 1E and leaves the
// other PVs forced.
TEST_F(ElvixCommandFramesTest, ClearInputPv3ReleasesOnlyPv3) {
  ASSERT_EQ(Upload(), 0);
  for (int pv = 1; pv <= 4; ++pv) link->SetInputMode(pv);
  elvix->ClearRequests();
  ASSERT_EQ(online->WriteParameterCommand(124, 0, 0, 124), 0);
  ASSERT_EQ(UntilNotice(124), 0);
  EXPECT_EQ(elvix->Requests(), (std::vector<Bytes>{{0xF7, 0x1E}}));
  EXPECT_TRUE(link->IsInputMode(2));
  EXPECT_FALSE(link->IsInputMode(3));
  EXPECT_TRUE(link->IsInputMode(4));
}

}  // namespace
