// The interface-box path of the link end to end against the box simulator.

#include <string>

#include "tests/core/modem/box_fixture.h"

namespace {

// Each frame has the shape ReceivedFrames parses: command byte, count n, n data bytes, then a last
// byte equal to the XOR of the others. For example, 0x0A ^ 0x01 ^ 0x02 = 0x09 for kControl2.
const Bytes kControl2 = {0x0A, 0x01, 0x02, 0x09};
const Bytes kVersion = {0x07, 0x00, 0x07};
const Bytes kStatus = {0x08, 0x00, 0x08};
const Bytes kOption1 = {0x03, 0x01, 0x01, 0x03};
const Bytes kMode = {0x05, 0x00, 0x05};
const Bytes kOptionQuery = {0x04, 0x00, 0x04};

// Drops the ticks so that frame sequences can be compared with EXPECT_EQ against plain Bytes
// lists.
std::vector<Bytes> FrameBytes(const std::vector<StampedFrame>& frames) {
  std::vector<Bytes> out;
  for (const auto& f : frames) out.push_back(f.bytes);
  return out;
}

TEST_F(BoxLinkTest, ConstructionRunsTheInitChainInOrderAndSpacing) {
  box.SetVersion(0x02, 0x1F);
  box.SetStatusWord(0x0103);
  MakeLink();
  ASSERT_TRUE(link->IsModemConnected());
  EXPECT_FALSE(link->DirectPresent());

  std::vector<SimByte> received = sim.Received();
  ASSERT_GE(received.size(), 6u);
  // ReceivedFrames skips bytes that cannot start a box frame, so frames begins with kControl2
  // while received[0] still holds the probe's first byte.
  const uint32_t probeTick = received[0].tick;  // the direct probe comes first
  std::vector<StampedFrame> frames = ReceivedFrames();
  ASSERT_EQ(FrameBytes(frames), (std::vector<Bytes>{kControl2, kVersion, kStatus, kOption1, kMode}));
  // The probe's 251 ms wait, then 1000 ms before the chain; 25 ms per command; 600 ms
  // before the mode is asked.
  EXPECT_EQ(frames[0].tick - probeTick, 251u + 1000u);
  EXPECT_EQ(frames[1].tick - frames[0].tick, 25u);
  EXPECT_EQ(frames[2].tick - frames[1].tick, 25u);
  EXPECT_EQ(frames[3].tick - frames[2].tick, 25u);
  EXPECT_EQ(frames[4].tick - frames[3].tick, 25u + 600u);
  EXPECT_TRUE(box.XorMismatches().empty());

  // SetVersion(0x02, 0x1F) comes back as two-digit lowercase hex joined by a dot. The status word
  // 0x0103 set above is read back unchanged.
  std::string version;
  link->GetModemVersion(&version);
  EXPECT_EQ(version, "02.1f");
  short status = 0;
  link->GetModemStatusWord(&status);
  EXPECT_EQ(status, 0x0103);
  EXPECT_EQ(link->ModemOption(), 1);
  EXPECT_EQ(box.Option(), 1);
  EXPECT_EQ(link->GetModemMode(), MODEM_MODE_ANALOG);
  // The bit texts come from host.strings: bit 0 maps to 10001 and bit 8 to 10004. Bit 12 uses
  // 10003 with %1 replaced by the bit number.
  EXPECT_EQ(link->StatusBitText(0), "Modem ROM Failure!");
  EXPECT_EQ(link->StatusBitText(8), "Modem Battery is Low!");
  EXPECT_EQ(link->StatusBitText(12), "Reserved Bit 12 Set");
}

TEST_F(BoxLinkTest, ModeReportTable) {
  struct Case {
    InterfaceBox::Mode mode;
    short expected;
  };
  for (Case c : {Case{InterfaceBox::Mode::Analog, MODEM_MODE_ANALOG},
                 Case{InterfaceBox::Mode::Tessel4, MODEM_MODE_TESSEL4},
                 Case{InterfaceBox::Mode::Tessel6, MODEM_MODE_TESSEL6}}) {
    box.SetMode(c.mode);
    box.SetOption(2);
    // The old link is destroyed before a new one is built, so each case's mode comes only from
    // that link's own construction chain.
    link.reset();
    MakeLink();
    EXPECT_EQ(link->GetModemMode(), c.expected) << static_cast<int>(c.mode);
  }
}

// The box's mode answer is ignored while option 0 is set, and only counts after option 1 has been
// set.
TEST_F(BoxLinkTest, ModeTwoCountsOnlyAfterOptionOne) {
  MakeBoxLink();
  box.SetMode(InterfaceBox::Mode::Tessel4);
  ASSERT_EQ(link->SetModemOption(0), 0);
  ASSERT_EQ(link->QueryModemMode(), 0);
  EXPECT_EQ(link->GetModemMode(), MODEM_MODE_ANALOG);  // unchanged
  ASSERT_EQ(link->SetModemOption(1), 0);
  ASSERT_EQ(link->QueryModemMode(), 0);
  EXPECT_EQ(link->GetModemMode(), MODEM_MODE_TESSEL4);
}

TEST_F(BoxLinkTest, PeriodicCheckSendsOneCommandPerPeriodInOrder) {
  MakeBoxLink();
  // 8000 / 165 gives 48 ticks, about 7920 ms, which is enough for at least two rounds of the
  // three-command cycle.
  for (int i = 0; i < 8000 / 165; ++i) Tick();
  std::vector<StampedFrame> frames = ReceivedFrames();
  ASSERT_GE(frames.size(), 6u);
  const std::vector<Bytes> cycle = {kOptionQuery, kMode, kStatus};
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].bytes, cycle[i % 3]) << "frame " << i;
    if (i > 0) {
      // A periodic command goes out on the first tick after 1000 ms have passed, plus the 25 ms
      // command spacing. That gives the bound 1000 + 25 + 165.
      const uint32_t gap = frames[i].tick - frames[i - 1].tick;
      EXPECT_GT(gap, 1000u) << "frame " << i;
      EXPECT_LE(gap, 1000u + 25u + 165u) << "frame " << i;
    }
  }
}

TEST_F(BoxLinkTest, OptionTwoAnswerInitialisesTheBoxAgainBeforeTheModeIsAsked) {
  MakeBoxLink();
  box.SetOption(2);  // the box lost its settings
  // The first tick sends the option query, which is answered with option 2. The following 1000 ms
  // bring the full chain.
  Tick();
  Tick(1000);
  std::vector<StampedFrame> frames = ReceivedFrames();
  ASSERT_EQ(FrameBytes(frames),
            (std::vector<Bytes>{kOptionQuery, kControl2, kVersion, kStatus, kOption1, kMode}));
  // 25 ms of spacing after the option query, then the 1000 ms settling wait before the chain
  // starts.
  EXPECT_EQ(frames[1].tick - frames[0].tick, 25u + 1000u);
  EXPECT_EQ(link->HandshakeState(), 702);
  Tick(1000);
  EXPECT_EQ(ReceivedFrames().back().bytes, kMode);
}

TEST_F(BoxLinkTest, TransmitterRequestGoesOutWrappedAndReplyComesBackInPlace) {
  MakeBoxLink();
  const Bytes reply = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  box.SetTransmitterReply({0xB0, 0x04}, reply);
  ASSERT_EQ(link->AttachDevice(false), 0);
  // [any command][n = 3][reply length 7][B0 04][room for the XOR]
  ASSERT_EQ(SendRequest({0x42, 0x03, 0x07, 0xB0, 0x04, 0x00}), 0);
  // The box frame: command 0x01, count 3, B0 04, then B4 (B0 ^ 04) placed in the room left for it,
  // then 0x02. That last byte is 01 ^ 03 ^ B0 ^ 04 ^ B4.
  EXPECT_EQ(ReceivedFrames().back().bytes, (Bytes{0x01, 0x03, 0xB0, 0x04, 0xB4, 0x02}));
  EXPECT_EQ(box.TransmitterRequests(), (std::vector<Bytes>{{0xB0, 0x04}}));
  EXPECT_TRUE(box.TransmitterXorMismatches().empty());
  EXPECT_EQ(link->WriteMarker(), 202);
  Tick();
  ASSERT_EQ(link->GetState(), LINK_REPLY_READY);
  // Receive writes the box response starting from its second byte. The expected bytes therefore
  // drop the response's first byte and add one trailing zero.
  uint8_t out[256] = {};
  ASSERT_EQ(link->Receive(out), 0);
  link->SetBusy(0);
  Bytes response = InterfaceBox::MakeResponse(0x01, 0x00, reply);
  // Status, count, the transmitter's bytes (its status first), the XOR, then one zero.
  Bytes expected(response.begin() + 1, response.end());
  expected.push_back(0x00);
  EXPECT_EQ(Bytes(out, out + expected.size()), expected);
  EXPECT_EQ(link->CheckModemReply(), 0);
  EXPECT_FALSE(link->BoxFailure());
}

// The reply with a bad XOR is still handed back by Receive with result 0. Only CheckModemReply
// reports 253 and sets BoxFailure.
TEST_F(BoxLinkTest, WrongXorReplyIsHandedBackAndItsCheckReopensTheBox) {
  MakeBoxLink();
  box.SetTransmitterReply({0x60}, {0x00, 0x01, 0x02, 0x03, 0x63});
  box.WrongXor();
  ASSERT_EQ(link->AttachDevice(false), 0);
  ASSERT_EQ(SendRequest({0x42, 0x02, 0x05, 0x60, 0x00}), 0);
  Tick();
  uint8_t out[256] = {};
  ASSERT_EQ(link->Receive(out), 0);
  link->SetBusy(0);
  EXPECT_EQ(link->CheckModemReply(), 253);
  EXPECT_TRUE(link->BoxFailure());
  ClearRecord();
  // The re-check after 1000 ms reopens the box: the whole chain, then the option query. Reopening
  // clears BoxFailure.
  Tick(1000);
  // The next re-check opens the box again: the whole chain, then the option query.
  EXPECT_EQ(FrameBytes(ReceivedFrames()),
            (std::vector<Bytes>{kControl2, kVersion, kStatus, kOption1, kMode, kOptionQuery}));
  EXPECT_FALSE(link->BoxFailure());
}

TEST_F(BoxLinkTest, ReplyThatStartsAndNeverCompletesTimesOut) {
  MakeBoxLink();
  box.SetTransmitterReply({0x60}, {0x00, 0x01, 0x02, 0x03, 0x63});
  box.TruncatedReply(5);
  ASSERT_EQ(link->AttachDevice(false), 0);
  ASSERT_EQ(SendRequest({0x42, 0x02, 0x05, 0x60, 0x00}), 0);
  // The first tick waits 425 rounds of 1 ms for the rest of the reply; then nothing more
  // comes until 5000 ms have passed since the request went out.
  const uint64_t sent = clock.Milliseconds();
  // The loop runs while another 165 ms tick would still end before 5000 ms. The single Tick after
  // the loop is then the first to cross the bound.
  while (clock.Milliseconds() - sent + 165 < 5000) {
    Tick();
    ASSERT_EQ(link->GetState(), LINK_SENT) << "after " << clock.Milliseconds() - sent << " ms";
  }
  Tick();
  uint8_t out[256] = {};
  // A timed-out box exchange reports 602 and leaves the link in LINK_HELD instead of freeing it.
  EXPECT_EQ(link->Receive(out), 602);
  EXPECT_EQ(link->GetState(), LINK_HELD);
}

TEST_F(BoxLinkTest, SilentBoxGives602AfterFiveSeconds) {
  MakeBoxLink();
  box.Silent(true);
  ASSERT_EQ(link->AttachDevice(false), 0);
  ASSERT_EQ(SendRequest({0x42, 0x02, 0x05, 0x60, 0x00}), 0);
  // 4900 ms stays under the 5000 ms limit; the extra 200 ms crosses it.
  Tick(4900);
  EXPECT_EQ(link->GetState(), LINK_SENT);
  Tick(200);
  uint8_t out[256] = {};
  EXPECT_EQ(link->Receive(out), 602);
}

TEST_F(BoxLinkTest, DownloadTracesTheBytesWrittenAndRead) {
  MakeBoxLink();
  box.SetTransmitterReply({0xB0, 0x04}, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
  ASSERT_EQ(link->AttachDevice(false), 0);
  // With downloadActive set, the exchange adds exactly two host log lines: bytes written, then
  // bytes read.
  link->downloadActive = true;
  host.log.clear();
  ASSERT_EQ(SendRequest({0x42, 0x03, 0x07, 0xB0, 0x04, 0x00}), 0);
  Tick();
  ASSERT_EQ(link->GetState(), LINK_REPLY_READY);
  ASSERT_EQ(host.log.size(), 2u);
  // Bytes are logged in lowercase hex without leading zeros, with zeros padding after the frame.
  // In the read line, 71 is the XOR of 1 0 7 0 and the six reply bytes.
  EXPECT_EQ(host.log[0], "\nBytes written:1 3 b0 4 b4 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  EXPECT_EQ(host.log[1], "\nBytes read:1 0 7 0 11 22 33 44 55 66 71 0 0 0 0 0 0 0 0");
}

TEST_F(BoxLinkTest, UnsolicitedMessagesSetValuesAndTesselMode) {
  MakeBoxLink();
  ASSERT_EQ(link->GetModemMode(), MODEM_MODE_ANALOG);
  // The periodic mode query would report the box's own mode; only the messages count here.
  link->boxChecksEnabled = false;
  struct Case {
    uint8_t first;
    int pv;  // 1-4, 5 for the SV, 0 for none
  };
  const Case cases[] = {{0x04, 1}, {0x15, 1}, {0x06, 1}, {0x08, 1}, {0x09, 2}, {0x0A, 3},
                        {0x0B, 4}, {0x07, 5}, {0x0C, 5}, {0x00, 0}, {0x0F, 0}};
  for (const Case& c : cases) {
    const Bytes data = {c.first, 0x42, 0xC8, 0x00, 0xAA, 0xBB};
    SendFromBox(InterfaceBox::MakeUnsolicited(data));
    Tick();
    // Every six-byte value message switches the mode to TESSEL6, even when its first byte (0x00,
    // 0x0F) fills no slot.
    EXPECT_EQ(link->GetModemMode(), MODEM_MODE_TESSEL6);
    uint8_t value[4] = {};
    for (int pv = 1; pv <= 4; ++pv) {
      // Only the slot selected by the first byte reports 1. That slot's value is the first four
      // bytes of the message data.
      EXPECT_EQ(link->TakePvOutputValue(value, static_cast<unsigned short>(pv)), c.pv == pv ? 1 : 0)
          << std::hex << int(c.first) << " PV " << pv;
      if (c.pv == pv) {
        EXPECT_EQ(Bytes(value, value + 4), Bytes(data.begin(), data.begin() + 4));
      }
    }
    EXPECT_EQ(link->TakeSvValue(value), c.pv == 5 ? 1 : 0) << std::hex << int(c.first);
  }
  // A message with four data bytes switches the mode to TESSEL4.
  SendFromBox(InterfaceBox::MakeUnsolicited({0x04, 1, 2, 3}));
  Tick();
  EXPECT_EQ(link->GetModemMode(), MODEM_MODE_TESSEL4);
}

TEST_F(BoxLinkTest, DigitalBoxCommandTable) {
  box.SetMode(InterfaceBox::Mode::Tessel4);
  MakeBoxLink();
  ASSERT_EQ(link->GetModemMode(), MODEM_MODE_TESSEL4);
  struct Case {
    const char* story;
    std::function<void()> fault;
    short expected;
  };
  // Value messages and garbage before the answer are tolerated. Four value messages in place of
  // the answer give 265, while three value messages or silence give 602.
  const Case cases[] = {
      {"answers at once", [] {}, 0},
      {"two value messages before the answer", [this] { box.UnsolicitedBeforeReply(2); }, 0},
      {"garbage before the answer", [this] { box.LeadingGarbage({0xEE, 0x99, 0xFF}); }, 0},
      {"never answers, four value messages", [this] { box.ValueMessagesInsteadOfAnswer(4); }, 265},
      {"never answers, three value messages", [this] { box.ValueMessagesInsteadOfAnswer(3); }, 602},
      {"silent", [this] { box.Silent(true); }, 602},
  };
  for (const Case& c : cases) {
    box.ClearFaults();
    c.fault();
    EXPECT_EQ(link->QueryModemStatus(), c.expected) << c.story;
    box.ClearFaults();
    // Faults are cleared and leftover bytes are let arrive, so that nothing spills into the next
    // case.
    Settle();
  }
}

TEST_F(BoxLinkTest, BoxStatusesThroughTheExchange) {
  MakeBoxLink();
  struct Case {
    const char* story;
    std::function<void()> fault;
    short expected;
    bool failure;
  };
  const Case cases[] = {
      {"busy", [this] { box.BusyTimes(1); }, 261, true},
      {"NACK", [this] { box.StatusFault(10); }, 262, true},
      {"network error", [this] { box.StatusFault(6); }, 260, true},
      {"wrong XOR", [this] { box.WrongXor(); }, 253, true},
      {"wrong echo", [this] { box.WrongEcho(); }, 252, true},
      {"status 20", [this] { box.StatusFault(20); }, 254, true},
      {"silent", [this] { box.Silent(true); }, 602, false},
  };
  for (const Case& c : cases) {
    box.ClearFaults();
    // Each case first checks that a clean query returns 0 and leaves no box failure. This keeps
    // the cases independent.
    ASSERT_EQ(link->QueryModemOption(), 0);
    ASSERT_FALSE(link->BoxFailure());
    c.fault();
    const uint64_t before = clock.SleptMilliseconds();
    EXPECT_EQ(link->QueryModemOption(), c.expected) << c.story;
    EXPECT_EQ(link->BoxFailure(), c.failure) << c.story;
    // A network error only returns 260 after at least 2100 ms of fake sleeping.
    if (c.expected == 260) {
      EXPECT_GE(clock.SleptMilliseconds() - before, 2100u);
    }
  }
  box.ClearFaults();
  // Each query uses up one busy answer: three 261 results, then success.
  box.BusyTimes(3);
  EXPECT_EQ(link->QueryModemOption(), 261);
  EXPECT_EQ(link->QueryModemOption(), 261);
  EXPECT_EQ(link->QueryModemOption(), 261);
  EXPECT_EQ(link->QueryModemOption(), 0);
}

TEST_F(BoxLinkTest, FailedStatusQueryLeavesStatusZeroAndVersionUnknown) {
  MakeBoxLink();
  box.Silent(true);
  EXPECT_EQ(link->QueryModemStatus(), 602);
  EXPECT_EQ(link->QueryModemVersion(), 602);
  // Status starts at -2, so reading 0 shows that the failed query reset it.
  short status = -2;
  link->GetModemStatusWord(&status);
  EXPECT_EQ(status, 0);
  std::string version;
  link->GetModemVersion(&version);
  EXPECT_EQ(version, "xx.xx");
}

TEST_F(BoxLinkTest, LostBoxIsMarkedNotUsableAndFoundAgain) {
  MakeBoxLink();
  box.Silent(true);
  // 1001 ms is just past the 1000 ms check period, so the unanswered option query triggers a
  // reopen, which also goes unanswered.
  Tick(1001);  // option query unanswered: the box is opened again, and stays silent
  EXPECT_FALSE(link->IsModemConnected());
  short status = 0;
  link->GetModemStatusWord(&status);
  // A lost box reads status -1 and mode NONE, unlike a failed status query, which leaves 0.
  EXPECT_EQ(status, -1);
  EXPECT_EQ(link->GetModemMode(), MODEM_MODE_NONE);
  box.Silent(false);
  Tick(5000);
  EXPECT_FALSE(link->IsModemConnected());  // the next try comes 10000 ms after the last
  // 5000 + 5200 ms passes the 10000 ms retry interval, so the box is found again and reports
  // analog mode.
  Tick(5200);
  EXPECT_TRUE(link->IsModemConnected());
  EXPECT_EQ(link->GetModemMode(), MODEM_MODE_ANALOG);
}

}  // namespace
