// Tag ID and Scratch Pad on the wire: the exact request frames through the interface box
// (analog and Tessel) and the direct interface, the replies they accept, and the values
// they leave. The box is the simulator on a pseudo-terminal; the direct interface an
// in-memory port. Time is the fake clock.

#include <gtest/gtest.h>

#include "tests/catalogue/catalogue_fixture.h"
#include "tests/core/devobj/test_dev_obj.h"
#include "tests/core/modem/box_fixture.h"

namespace {

using Tag = ModelParm<CParmTagId>;
using Pad = ModelParm<CParmScratchPad>;
using Gross = ModelParm<CParmGrossStatus>;

// A transmitter reply behind the box: status, data, and the XOR of both.
Bytes TransmitterReply(uint8_t status, const Bytes& data) {
  Bytes reply = {status};
  reply.insert(reply.end(), data.begin(), data.end());
  reply.push_back(InterfaceBox::Xor(reply));
  return reply;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

class BoxTagTest : public BoxLinkTest {
 protected:
  void SetUp() override {
    BoxLinkTest::SetUp();
    host.strings = CatalogueStrings();
  }
  void TearDown() override {
    dev.reset();
    BoxLinkTest::TearDown();
  }

  // The box link, and a device object with Tag ID, Scratch Pad and Gross Status attached.
  void MakeDevice(InterfaceBox::Mode mode, uint16_t tagStatus = PARM_UNKNOWN) {
    box.SetMode(mode);
    MakeBoxLink();
    dev = std::make_unique<CatalogueDevObj>(link.get(), &sink);
    tag = dev->Add(new Tag(dev.get(), link.get(), tagStatus));
    pad = dev->Add(new Pad(dev.get(), link.get(), PARM_VALID));
    gross = dev->Add(new Gross(dev.get(), link.get(), PARM_VALID, PARM_READABLE));
    ASSERT_EQ(dev->Attach(), 0);
    ClearRecord();
  }

  // One main-window tick: the device object is polled, then the link serviced.
  void PollTick() {
    clock.Advance(165);
    Settle();
    dev->Poll();
    Settle();
    link->ServiceLink();
  }

  // The box frames that carried transmitter requests (command 1); the box's own
  // periodic checks are left out.
  std::vector<Bytes> TransmitterFrames() const {
    std::vector<Bytes> frames;
    for (const Bytes& frame : box.Frames()) {
      if (frame[0] == 0x01) frames.push_back(frame);
    }
    return frames;
  }

  bool TickUntilNotice(size_t count = 1, int maxTicks = 100) {
    for (int i = 0; i < maxTicks && sink.notices.size() < count; ++i) PollTick();
    return sink.notices.size() >= count;
  }

  RecordingSink sink;
  std::unique_ptr<CatalogueDevObj> dev;
  Tag* tag = nullptr;
  Pad* pad = nullptr;
  Gross* gross = nullptr;
};

TEST_F(BoxTagTest, TesselReadSendsRequest40AndTakesTheTagFromReplyBytes3To10) {
  MakeDevice(InterfaceBox::Mode::Tessel4);
  box.SetTransmitterReply({0x40}, TransmitterReply(0x00, Text("LT-17   ")));
  std::string text;
  ASSERT_EQ(dev->ReadParameterText(0, text, 2, 0), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(box.TransmitterRequests(), (std::vector<Bytes>{{0x40}}));
  EXPECT_EQ(TransmitterFrames(), (std::vector<Bytes>{{0x01, 0x02, 0x40, 0x40, 0x03}}));
  EXPECT_EQ(text, "LT-17");
  EXPECT_EQ(tag->m_status, PARM_VALID);
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 0);
}

struct ReadStatusCase {
  const char* name;
  uint8_t status;
  DeviceResult result;
  const char* text;
};

class BoxTagStatusTest : public BoxTagTest,
                         public ::testing::WithParamInterface<ReadStatusCase> {};

// Local mode and write protection still deliver the tag; other answers leave it unknown.
TEST_P(BoxTagStatusTest, ReplyStatusDecidesTheRead) {
  const ReadStatusCase& c = GetParam();
  MakeDevice(InterfaceBox::Mode::Tessel4, PARM_VALID);
  tag->m_valueText = "OLD";
  box.SetTransmitterReply({0x40}, TransmitterReply(c.status, Text("NEW-TAG ")));
  std::string text;
  ASSERT_EQ(dev->ReadParameterText(0, text, 2, 0), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(tag->m_valueText, c.text);
  EXPECT_EQ(tag->m_status, c.result == 0 ? PARM_VALID : PARM_UNKNOWN);
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, c.result);
}

INSTANTIATE_TEST_SUITE_P(Statuses, BoxTagStatusTest,
                         ::testing::Values(ReadStatusCase{"Ok", 0x00, 0, "NEW-TAG"},
                                           ReadStatusCase{"LocalMode", 0x40, 0, "NEW-TAG"},
                                           ReadStatusCase{"WriteProtected", 0x60, 0, "NEW-TAG"},
                                           ReadStatusCase{"Invalid", 0x20, 107, "?????"},
                                           ReadStatusCase{"Busy", 0x50, 109, "?????"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoxTagTest, NoAnswerFromTheTransmitterLeavesTheTagUnknown) {
  MakeDevice(InterfaceBox::Mode::Tessel4, PARM_VALID);
  tag->m_valueText = "OLD";
  std::string text;
  ASSERT_EQ(dev->ReadParameterText(0, text, 2, 0), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(text, "?????");
  EXPECT_EQ(tag->m_status, PARM_UNKNOWN);
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 105);
  // The box's "no response" marks Gross Status "No Response from Device" alone.
  EXPECT_EQ(gross->m_flags[3], 1);
}

TEST_F(BoxTagTest, WriteSendsCommand41WithTheTagPaddedToEightCharacters) {
  MakeDevice(InterfaceBox::Mode::Tessel4);
  box.SetTransmitterReply(Bytes{0x41, 'P', 'T', '-', '7', ' ', ' ', ' ', ' '},
                          TransmitterReply(0x00, {}));
  ASSERT_EQ(dev->WriteParameterText(0, "PT-7", 0, 3), 0);
  ASSERT_TRUE(TickUntilNotice());
  // [01][0A][41 'PT-7    '][XOR of the transmitter bytes][XOR of the frame]
  const Bytes payload = {0x41, 'P', 'T', '-', '7', ' ', ' ', ' ', ' '};
  Bytes frame = {0x01, 0x0A};
  frame.insert(frame.end(), payload.begin(), payload.end());
  frame.push_back(InterfaceBox::Xor(payload));
  frame.push_back(InterfaceBox::Xor(frame));
  EXPECT_EQ(TransmitterFrames(), (std::vector<Bytes>{frame}));
  EXPECT_TRUE(box.TransmitterXorMismatches().empty());
  EXPECT_EQ(tag->m_valueText, "PT-7");
  EXPECT_EQ(tag->m_status, PARM_VALID);
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 0);
  EXPECT_NE(sink.notices[0].status & op_status::kWrite, 0);
}

TEST_F(BoxTagTest, UnknownTagIsWrittenAsEightBlanks) {
  MakeDevice(InterfaceBox::Mode::Tessel4);
  box.SetTransmitter([](const Bytes&) { return TransmitterReply(0x00, {}); });
  ASSERT_EQ(dev->WriteParameterText(0, "?????", 0, 0), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(box.TransmitterRequests(),
            (std::vector<Bytes>{{0x41, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}}));
}

TEST_F(BoxTagTest, RefusedWriteKeepsTheTag) {
  MakeDevice(InterfaceBox::Mode::Tessel4, PARM_VALID);
  tag->m_valueText = "KEEP";
  box.SetTransmitter([](const Bytes&) { return TransmitterReply(0x60, {}); });
  ASSERT_EQ(dev->WriteParameterText(0, "NEW", 0, 0), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 110);
  EXPECT_EQ(tag->m_valueText, "KEEP");
}

TEST_F(BoxTagTest, ScratchPadWritesItsFourPartsInOrder) {
  MakeDevice(InterfaceBox::Mode::Tessel4);
  box.SetTransmitter([](const Bytes&) { return TransmitterReply(0x00, {}); });
  ASSERT_EQ(dev->WriteParameterText(34, "RANGED 0-400 MBAR ON SITE", 0, 0), 0);
  ASSERT_TRUE(TickUntilNotice());
  const std::vector<Bytes> expected = {
      Bytes{0xB1, 0x06, 'R', 'A', 'N', 'G', 'E', 'D', ' ', '0'},
      Bytes{0xB1, 0x07, '-', '4', '0', '0', ' ', 'M', 'B', 'A'},
      Bytes{0xB1, 0x08, 'R', ' ', 'O', 'N', ' ', 'S', 'I', 'T'},
      Bytes{0xB1, 0x09, 'E', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
  EXPECT_EQ(box.TransmitterRequests(), expected);
  // Every frame carries ten transmitter bytes and their XOR: [01][0B]...
  for (const Bytes& frame : TransmitterFrames()) {
    EXPECT_EQ(frame[0], 0x01);
    EXPECT_EQ(frame[1], 0x0B);
  }
  EXPECT_EQ(pad->m_valueText, "RANGED 0-400 MBAR ON SITE");
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 0);
}

TEST_F(BoxTagTest, ScratchPadStopsAtTheFirstRefusedPart) {
  MakeDevice(InterfaceBox::Mode::Tessel4);
  pad->m_valueText = "BEFORE";
  int answered = 0;
  box.SetTransmitter([&answered](const Bytes&) {
    return TransmitterReply(++answered == 2 ? 0x20 : 0x00, {});
  });
  ASSERT_EQ(dev->WriteParameterText(34, "AFTER THE WRITE", 0, 0), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(box.TransmitterRequests().size(), 2u);
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 107);
  EXPECT_EQ(pad->m_valueText, "BEFORE");
}

// ---- Direct interface ------------------------------------------------------------------------

class DirectTagTest : public FakeLinkFixture {
 protected:
  void SetUp() override {
    MakeDirectLink();
    dev = std::make_unique<CatalogueDevObj>(link.get(), &sink);
    tag = dev->Add(new Tag(dev.get(), link.get(), PARM_UNKNOWN));
    gross = dev->Add(new Gross(dev.get(), link.get(), PARM_VALID, PARM_READABLE));
    ASSERT_EQ(dev->Attach(), 0);
  }
  void Answer(const Bytes& request, const Bytes& reply) {
    port->SetOnWrite([this, request, reply](const Bytes& bytes) {
      if (bytes == request) {
        requests.push_back(bytes);
        port->QueueInput(reply);
      }
    });
  }
  bool TickUntilNotice(int maxTicks = 60) {
    for (int i = 0; i < maxTicks && sink.notices.empty(); ++i) {
      clock.Advance(165);
      dev->Poll();
      link->ServiceLink();
    }
    return !sink.notices.empty();
  }
  static Bytes DirectReply(uint8_t lead, const std::string& tag8) {
    Bytes reply = {lead, 0x0B};
    reply.insert(reply.end(), tag8.begin(), tag8.end());
    uint8_t sum = 0;
    for (uint8_t b : reply) sum = static_cast<uint8_t>(sum + b);
    reply.push_back(sum);
    return reply;
  }

  RecordingSink sink;
  Tag* tag = nullptr;
  Gross* gross = nullptr;
  std::vector<Bytes> requests;
};

TEST_F(DirectTagTest, ReadSendsTheDirectFrameAndTakesReplyBytes2To9) {
  const Bytes request = {0x0B, 0x05, 0x06, 0x08, 0x1E};
  Answer(request, DirectReply(0x90, "TT-55   "));
  std::string text;
  ASSERT_EQ(dev->ReadParameterText(0, text, 2, 0), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(requests, (std::vector<Bytes>{request}));
  EXPECT_EQ(text, "TT-55");
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 0);
  // The direct reply's lead byte goes to Gross Status: 0x80 is "Non-Critical Status".
  EXPECT_EQ(gross->m_flags[0], 1);
  EXPECT_EQ(gross->m_flags[1], 0);
}

TEST_F(DirectTagTest, ReplyWithoutTheOkBitsFailsTheRead) {
  Answer({0x0B, 0x05, 0x06, 0x08, 0x1E}, DirectReply(0x30, "TT-55   "));
  std::string text;
  ASSERT_EQ(dev->ReadParameterText(0, text, 2, 0), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(text, "?????");
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 105);
}

TEST_F(DirectTagTest, ReReadWithoutATargetAndAReaderOfAnotherKind) {
  Answer({0x0B, 0x05, 0x06, 0x08, 0x1E}, DirectReply(0x10, "RR-1    "));
  std::string unused;
  ASSERT_EQ(tag->GetValueTextEx(unused, 4), parm_result::kStarted);
  for (int i = 0; i < 40 && tag->m_status != PARM_VALID; ++i) {
    clock.Advance(165);
    tag->Step();
    link->ServiceLink();
  }
  EXPECT_EQ(tag->m_valueText, "RR-1");
  EXPECT_EQ(tag->GetReadState(1), 0);

  // A reader that wants a number cannot be served by a text parameter.
  double number = 0;
  ASSERT_EQ(tag->GetNumber(number, 2), parm_result::kStarted);
  for (int i = 0; i < 40 && tag->GetReadState(0) == PARM_OP_RUNNING; ++i) {
    clock.Advance(165);
    tag->Step();
    link->ServiceLink();
  }
  EXPECT_EQ(tag->GetReadState(1), parm_result::kNoSuchStep);
}

}  // namespace
