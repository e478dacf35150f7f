// The empty-read limit of a download through the interface box: while a request waits for
// its answer, 20 reads in a row that find nothing pass and the 21st answers 106; reads
// between requests (the quiet times a download asks for) find nothing because nothing is
// due, and do not count. Time is the fake clock; each service tick makes one box read, and as
// in the program the tick that sends a request reads the box right after it.

#include "tests/core/modem/box_fixture.h"

namespace {

const Bytes kRequest = {0x42, 0x03, 0x07, 0xB0, 0x04, 0x00};
const Bytes kRequestOnLine = {0xB0, 0x04};
const Bytes kAnswer = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

class EmptyReadLimitTest : public BoxLinkTest {
 protected:
  void StartDownload() {
    MakeBoxLink();
    box.SetTransmitterReply(kRequestOnLine, kAnswer);
    ASSERT_EQ(link->AttachDevice(false), 0);
    link->downloadActive = true;
    link->emptyReadCount = 0;
  }

  // Sends the request and makes the same tick's box read.
  void Send() {
    ASSERT_EQ(SendRequest(kRequest), 0);
    link->ServiceLink();
  }

  // Ticks until the transaction leaves "sent" (bounded); the number of ticks.
  int TicksUntilAnswered(int limit = 40) {
    if (link->GetState() != LINK_SENT) return 0;
    for (int i = 1; i <= limit; ++i) {
      Tick();
      if (link->GetState() != LINK_SENT) return i;
    }
    return -1;
  }
};

struct LateCase {
  uint32_t delayMs;  // after the request
  int ticks;         // the tick at which the transaction ends
  short received;    // what Receive answers then
};

class EmptyReadLimitLateTest : public EmptyReadLimitTest, public ::testing::WithParamInterface<LateCase> {};

// The first read comes with the request, read n + 1 n x 165 ms later: an answer due by read
// 21 is taken after 20 empty reads; one due later meets the limit at read 21, long before
// the 5000 ms reply timer.
TEST_P(EmptyReadLimitLateTest, TwentyEmptyReadsPassTheTwentyFirstAnswers106) {
  const LateCase& c = GetParam();
  StartDownload();
  box.LateTransmitterReplies(c.delayMs);
  Send();
  EXPECT_EQ(TicksUntilAnswered(), c.ticks);
  Bytes reply;
  EXPECT_EQ(ReceiveReply(&reply), c.received);
  if (c.received == 0) {
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), (Bytes{0x00, 0x07, 0x00}));
    EXPECT_EQ(link->emptyReadCount, 0);
  }
  EXPECT_EQ(box.TransmitterRequests(), (std::vector<Bytes>{kRequestOnLine}));
}

INSTANTIATE_TEST_SUITE_P(Delays, EmptyReadLimitLateTest,
                         ::testing::Values(LateCase{19 * 165 + 100, 20, 0},  // 20 empty reads
                                           LateCase{20 * 165 + 100, 20, 106},
                                           LateCase{100, 1, 0}));

// A device that never answers: the download learns it after 21 reads (106); outside a
// download the same silence ends only with the reply timer (602).
TEST_F(EmptyReadLimitTest, SilentDeviceEndsTheDownloadAtTheTwentyFirstRead) {
  StartDownload();
  box.Silent(true);
  Send();
  EXPECT_EQ(TicksUntilAnswered(), 20);
  Bytes reply;
  EXPECT_EQ(ReceiveReply(&reply), 106);

  link->downloadActive = false;
  link->emptyReadCount = 0;
  Send();
  EXPECT_EQ(TicksUntilAnswered(), 31);  // 31 x 165 ms is the first tick at or past 5000 ms
  EXPECT_EQ(ReceiveReply(&reply), 602);
}

// The quiet time before a request (here 40 ticks, more than the limit) leaves the count
// alone, so the request still has its 20 reads: its answer, due 100 ms after it, comes at
// the second read and not a 106 at the first.
TEST_F(EmptyReadLimitTest, ReadsBetweenRequestsDoNotCount) {
  StartDownload();
  Send();
  ASSERT_EQ(TicksUntilAnswered(), 0);
  Bytes reply;
  ASSERT_EQ(ReceiveReply(&reply), 0);
  for (int i = 0; i < 40; ++i) Tick();
  EXPECT_EQ(link->emptyReadCount, 0);

  box.LateTransmitterReplies(100);
  Send();
  EXPECT_EQ(TicksUntilAnswered(), 1);
  EXPECT_EQ(ReceiveReply(&reply), 0);
  // The download still traces every read, the empty ones between requests included.
  size_t reads = 0;
  for (const std::string& line : host.log) reads += line.rfind("\nBytes read:", 0) == 0 ? 1 : 0;
  EXPECT_EQ(reads, 1u + 40u + 2u);
}

}  // namespace
