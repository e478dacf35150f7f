// A reply that a device object gone away still awaited (the discard flag) and that will never
// come: the device object attached next must not wait for it without end. Time is the fake
// clock; the interface box answers its own commands, the transmitter not within the test.

#include "tests/core/modem/box_fixture.h"

namespace {

const Bytes kRequest = {0x42, 0x02, 0x05, 0x60, 0x00};
const Bytes kAnswer = {0x00, 0x01, 0x02, 0x03, 0x63};

// What becomes of the reply the detached device object's request awaited.
enum class Loss {
  kBoxCommand,   // the box re-check writes a command: the line is cleared for its answer
  kNeverEnds,    // the reply starts and its rest never comes
};

struct LossCase {
  const char* name;
  Loss loss;
};

std::ostream& operator<<(std::ostream& out, const LossCase& c) { return out << c.name; }

class LostReplyTest : public BoxLinkTest, public ::testing::WithParamInterface<LossCase> {};

// The device object detaches while its request awaits the reply; the reply is then lost.
// A device object attached afterwards finds the link free within the reply time-out (it
// never sent anything, so there is nothing for it to wait for), and its own request gets
// its answer.
TEST_P(LostReplyTest, DeviceAttachedAfterTheLossFindsTheLinkFree) {
  MakeBoxLink();
  box.SetTransmitterReply({0x60}, kAnswer);
  if (GetParam().loss == Loss::kBoxCommand) {
    box.LateTransmitterReplies(60000);
  } else {
    box.TruncatedReply(4);
    // No box re-check meanwhile (as while the identification sequence runs): only the
    // reply's own time-out ends it.
    link->boxChecksEnabled = false;
  }
  ASSERT_EQ(link->AttachDevice(false), 0);
  ASSERT_EQ(SendRequest(kRequest), 0);
  Tick();
  ASSERT_EQ(link->GetState(), LINK_SENT);
  ASSERT_EQ(link->DetachDevice(), 0);
  // The box re-check (every second while no device object holds the link) writes its
  // command and has it answered.
  ClearRecord();
  Tick(1000);
  EXPECT_EQ(ReceivedFrames().size(), GetParam().loss == Loss::kBoxCommand ? 1u : 0u);

  ASSERT_EQ(link->AttachDevice(false), 0);
  const uint64_t attached = clock.Milliseconds();
  while (link->GetState() != LINK_FREE && clock.Milliseconds() - attached < 30000) Tick();
  ASSERT_EQ(link->GetState(), LINK_FREE) << "the link still waits for the lost reply";
  EXPECT_LE(clock.Milliseconds() - attached, 5000u + 165u);
  // Nothing is left for the new device object to collect: the next request is its own.
  box.ClearFaults();
  box.LateTransmitterReplies(0);
  ASSERT_EQ(SendRequest(kRequest), 0);
  Tick();
  uint8_t out[256] = {};
  ASSERT_EQ(link->Receive(out), 0);
  link->SetBusy(0);
  // Status, count, then the transmitter's bytes.
  EXPECT_EQ(Bytes(out + 2, out + 7), kAnswer);
}

INSTANTIATE_TEST_SUITE_P(Losses, LostReplyTest,
                         ::testing::Values(LossCase{"BoxCommand", Loss::kBoxCommand},
                                           LossCase{"NeverCompletes", Loss::kNeverEnds}),
                         [](const auto& info) { return std::string(info.param.name); });

// A request sent while no device object is attached (as the identification sequence of a
// device object that is not attached sends) clears the line for its answer: the reply that a
// detached device object still awaited is lost with it, and the answer that comes is the new
// request's, handed back to its sender instead of being thrown away as the old one.
TEST_F(BoxLinkTest, RequestWithNoDeviceAttachedGetsItsOwnReply) {
  MakeBoxLink();
  box.SetTransmitterReply({0x60}, kAnswer);
  box.LateTransmitterReplies(60000);
  ASSERT_EQ(link->AttachDevice(false), 0);
  ASSERT_EQ(SendRequest(kRequest), 0);
  ASSERT_EQ(link->DetachDevice(), 0);
  box.LateTransmitterReplies(0);
  ASSERT_EQ(SendRequest(kRequest), 0);
  Tick();
  ASSERT_EQ(link->GetState(), LINK_REPLY_READY);
  uint8_t out[256] = {};
  ASSERT_EQ(link->Receive(out), 0);
  EXPECT_EQ(Bytes(out + 2, out + 7), kAnswer);
}

// A reply to be thrown away whose time runs out ends the wait for it whatever the link read
// last (here a stray answer read between requests): the device object attached meanwhile
// is not left a code nobody collects.
TEST_F(BoxLinkTest, DiscardedReplyTimingOutAfterAStrayAnswerLeavesTheLinkFree) {
  MakeBoxLink();
  box.SetTransmitterReply({0x60}, kAnswer);
  box.LateTransmitterReplies(60000);
  ASSERT_EQ(link->AttachDevice(false), 0);
  SendFromBox(InterfaceBox::MakeResponse(0x01, 0x00, kAnswer));
  Tick();  // read between requests
  ASSERT_EQ(SendRequest(kRequest), 0);
  ASSERT_EQ(link->DetachDevice(), 0);
  ASSERT_EQ(link->AttachDevice(false), 0);
  ASSERT_EQ(link->GetState(), LINK_SENT);
  for (int i = 0; i < 40 && link->GetState() == LINK_SENT; ++i) Tick();
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

}  // namespace
