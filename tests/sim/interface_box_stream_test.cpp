// The interface box's database stream in the digital modes, as it goes on the line: its
// messages one after another with the gaps of the pattern, each message's bytes in two
// halves, value messages between them, a message lost or repeated on request, and what is
// left of a stream dropped when the host sends another frame.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/sim/interface_box.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Records what the box puts on the line and when (ms after the frame it answers).
class RecordingLine : public SimOutput {
 public:
  struct Sent {
    uint32_t at = 0;
    Bytes bytes;
    std::function<bool()> wanted;
  };
  void Send(const Bytes& bytes) override { sent.push_back({0, bytes, {}}); }
  void SendAfter(uint32_t delayMs, const Bytes& bytes) override { sent.push_back({delayMs, bytes, {}}); }
  void SendAfterWhile(uint32_t delayMs, const Bytes& bytes, std::function<bool()> wanted) override {
    sent.push_back({delayMs, bytes, std::move(wanted)});
  }
  void SendSplit(const Bytes& bytes, size_t, uint32_t) override { Send(bytes); }
  uint32_t Now() const override { return 0; }

  // Everything sent, as one run of bytes (the answer returned at once first).
  Bytes All(const Bytes& now) const {
    Bytes all = now;
    for (const Sent& s : sent) all.insert(all.end(), s.bytes.begin(), s.bytes.end());
    return all;
  }
  std::vector<Sent> sent;
};

// The database request 00 as the program sends it: box command 1, the byte and its XOR.
const Bytes kDatabaseRequest = InterfaceBox::MakeRequest(0x01, {0x00, 0x00});

// A three-item stream: header (total 5), items 1 to 3, end mark.
Bytes ThreeItems() {
  Bytes stream;
  const Bytes messages[] = {
      {0x00, 0x00, 0x06, 0x11, 0x22, 0x33, 0x44, 0x00, 0x05, 0x47},
      {0x00, 0x00, 0x06, 0x11, 0x22, 0x33, 0x44, 0x01, 0xA1, 0xE2},
      {0x00, 0x00, 0x06, 0x11, 0x22, 0x33, 0x44, 0x02, 0xA2, 0xE2},
      {0x00, 0x00, 0x06, 0x11, 0x22, 0x33, 0x44, 0x03, 0xA3, 0xE2},
      {0x00, 0x00, 0x06, 0x11, 0x22, 0x33, 0x44, 0xFF, 0x00, 0xBD},
  };
  for (const Bytes& m : messages) stream.insert(stream.end(), m.begin(), m.end());
  return stream;
}

class BoxStream : public ::testing::Test {
 protected:
  void SetUp() override {
    box.SetMode(InterfaceBox::Mode::Tessel6);
    box.SetStream([](const Bytes& request) { return request == Bytes{0x00} ? ThreeItems() : Bytes{}; });
  }
  Bytes Ask() { return box.BytesArrived(kDatabaseRequest, line); }

  InterfaceBox box;
  RecordingLine line;
};

TEST_F(BoxStream, MessagesFollowTheAnswerOneAtATimeInTwoHalves) {
  box.PaceStream({100, 250});
  const Bytes now = Ask();
  // The answer: command 1, status 0, no data.
  EXPECT_EQ(now, (Bytes{0x01, 0x00, 0x00, 0x01}));
  ASSERT_EQ(line.sent.size(), 10u);
  const uint32_t at[] = {100, 105, 350, 355, 450, 455, 700, 705, 800, 805};
  for (size_t i = 0; i < line.sent.size(); ++i) {
    EXPECT_EQ(line.sent[i].at, at[i]) << i;
    EXPECT_EQ(line.sent[i].bytes.size(), 5u) << i;
  }
  Bytes expected = now;
  const Bytes stream = ThreeItems();
  expected.insert(expected.end(), stream.begin(), stream.end());
  EXPECT_EQ(line.All(now), expected);
}

TEST_F(BoxStream, WithoutAPatternTheStreamComesWithTheAnswer) {
  box.PaceStream({});
  const Bytes now = Ask();
  Bytes expected = {0x01, 0x00, 0x00, 0x01};
  const Bytes stream = ThreeItems();
  expected.insert(expected.end(), stream.begin(), stream.end());
  EXPECT_EQ(now, expected);
  EXPECT_TRUE(line.sent.empty());
}

TEST_F(BoxStream, LostRepeatedAndValueMessages) {
  struct Case {
    InterfaceBox::Mode mode;
    int valuesEvery;
    int lost;      // -1: none
    int repeated;  // -1: none
    std::vector<Bytes> messages;  // after the answer
  };
  const Bytes header = {0x00, 0x00, 0x06, 0x11, 0x22, 0x33, 0x44, 0x00, 0x05, 0x47};
  const Bytes item1 = {0x00, 0x00, 0x06, 0x11, 0x22, 0x33, 0x44, 0x01, 0xA1, 0xE2};
  const Bytes item2 = {0x00, 0x00, 0x06, 0x11, 0x22, 0x33, 0x44, 0x02, 0xA2, 0xE2};
  const Bytes item3 = {0x00, 0x00, 0x06, 0x11, 0x22, 0x33, 0x44, 0x03, 0xA3, 0xE2};
  const Bytes end = {0x00, 0x00, 0x06, 0x11, 0x22, 0x33, 0x44, 0xFF, 0x00, 0xBD};
  // PV 1's value message: in the 4-byte mode four data bytes; in the 6-byte mode the index
  // and value of the stream message before it follow.
  const Bytes value4 = {0x00, 0x00, 0x04, 0x04, 0x5A, 0x5A, 0x5A, 0x5A};
  const Bytes value6After2 = {0x00, 0x00, 0x06, 0x04, 0x5A, 0x5A, 0x5A, 0x02, 0xA2, 0xF8};
  const Bytes value6After1 = {0x00, 0x00, 0x06, 0x04, 0x5A, 0x5A, 0x5A, 0x01, 0xA1, 0xF8};
  const Bytes value6After3 = {0x00, 0x00, 0x06, 0x04, 0x5A, 0x5A, 0x5A, 0x03, 0xA3, 0xF8};
  const Case cases[] = {
      {InterfaceBox::Mode::Tessel6, 0, 2, -1, {header, item1, item3, end}},
      {InterfaceBox::Mode::Tessel6, 0, -1, 3, {header, item1, item2, item3, item3, end}},
      {InterfaceBox::Mode::Tessel4, 2, -1, -1, {header, item1, value4, item2, item3, value4, end}},
      {InterfaceBox::Mode::Tessel6, 3, 0, -1, {item1, item2, item3, value6After3, end}},
      {InterfaceBox::Mode::Tessel6, 2, -1, 1, {header, item1, value6After1, item1, item2, value6After2, item3, end}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("lost " + std::to_string(c.lost) + ", repeated " + std::to_string(c.repeated) +
                 ", values every " + std::to_string(c.valuesEvery));
    box.SetMode(c.mode);
    box.PaceStream({});
    box.ValuesBetweenStreamMessages(c.valuesEvery);
    if (c.lost >= 0) box.LoseStreamMessage(static_cast<uint8_t>(c.lost));
    if (c.repeated >= 0) box.RepeatStreamMessage(static_cast<uint8_t>(c.repeated));
    Bytes expected = {0x01, 0x00, 0x00, 0x01};
    for (const Bytes& m : c.messages) expected.insert(expected.end(), m.begin(), m.end());
    EXPECT_EQ(Ask(), expected);
    // Lost and repeated apply to one stream only.
    Bytes plain = {0x01, 0x00, 0x00, 0x01};
    const Bytes stream = ThreeItems();
    plain.insert(plain.end(), stream.begin(), stream.end());
    box.ValuesBetweenStreamMessages(0);
    EXPECT_EQ(Ask(), plain);
  }
}

TEST_F(BoxStream, AnotherFrameFromTheHostDropsWhatIsLeftOfTheStream) {
  Ask();
  ASSERT_FALSE(line.sent.empty());
  for (const auto& s : line.sent) EXPECT_TRUE(s.wanted());
  box.BytesArrived(InterfaceBox::MakeRequest(0x08, {}), line);
  for (size_t i = 0; i < 10; ++i) EXPECT_FALSE(line.sent[i].wanted()) << i;
}

TEST_F(BoxStream, LateAnswersComeTheDelayLateForTheirCount) {
  box.LateAnswers(300, 2);
  const Bytes status = InterfaceBox::MakeRequest(0x08, {});
  for (int i = 0; i < 3; ++i) {
    line.sent.clear();
    const Bytes now = box.BytesArrived(status, line);
    if (i < 2) {
      EXPECT_TRUE(now.empty());
      ASSERT_EQ(line.sent.size(), 1u);
      EXPECT_EQ(line.sent[0].at, 300u);
      EXPECT_EQ(line.sent[0].bytes, (Bytes{0x08, 0x00, 0x02, 0x00, 0x00, 0x0A}));
    } else {
      EXPECT_EQ(now, (Bytes{0x08, 0x00, 0x02, 0x00, 0x00, 0x0A}));
      EXPECT_TRUE(line.sent.empty());
    }
  }
}

}  // namespace
