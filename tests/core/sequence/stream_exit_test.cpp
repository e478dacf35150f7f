// Every way out of the two database streams (steps 3 and 5 in the box's digital modes)
// hands the box's later replies back to the ordinary reader: after the sequence has left
// the stream, a parameter's read gets its reply. Were the link still collecting a stream,
// the reply would be taken for stream bytes and the read would never end. (A stream whose
// status check fails is in sequence_test.cpp.)

#include <cctype>
#include <string>

#include "tests/core/sequence/sequence_fixture.h"

namespace {

enum class Exit {
  ReceiveFails,     // during a download the box's reads stay empty too long (106)
  SendFails,        // the request cannot go out: the link still awaits another reply
  Detached,         // the device object goes away during the stream
  DetachedAttached, // ... and the next one attaches at once
  NoStream,         // the box answers the request and sends no stream (it times out)
};

struct ExitCase {
  int step;  // the stream's receive step: 3 (database stream) or 5 (second block)
  Exit exit;
  short state;  // where the sequence ends
  const char* name;
};

// The device's reply to the parameter's read afterwards (Tessel Configuration).
const Bytes kReadReply = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

Bytes StreamMessage(uint8_t index, uint8_t value) {
  return InterfaceBox::MakeUnsolicited({0x11, 0x22, 0x33, 0x44, index, value});
}

}  // namespace

class StreamExit : public SequenceTest, public ::testing::WithParamInterface<ExitCase> {
 protected:
  // The first stream of the device without item 63, so that a kind-1 device is read on
  // through the second block.
  Bytes FirstStreamWithout63() const {
    Bytes stream;
    auto add = [&stream](const Bytes& m) { stream.insert(stream.end(), m.begin(), m.end()); };
    add(StreamMessage(0, DeviceImage::kStreamLastIndex - 1 + 2));
    for (int i = 1; i <= DeviceImage::kStreamLastIndex; ++i) {
      if (i != 63) add(StreamMessage(static_cast<uint8_t>(i), device->Byte(static_cast<unsigned>(i))));
    }
    add(StreamMessage(0xFF, 0));
    return stream;
  }

  // Ticks until the sequence stands at the step (bounded); whether it got there.
  bool TickUntilStep(short step, uint32_t tickMs = 165) {
    for (int i = 0; i < 2000; ++i) {
      if (link->SequenceStep() == step) return true;
      Tick(tickMs);
    }
    return false;
  }
};

TEST_P(StreamExit, ALaterReadGetsItsReply) {
  const ExitCase c = GetParam();
  const bool second = c.step == 5;
  const Bytes streamed = second ? Bytes{0xB0, 0x02} : Bytes{0x00};
  UseDevice(second ? 1 : 4, 700 + static_cast<uint32_t>(c.exit));
  box.SetMode(InterfaceBox::Mode::Tessel6);
  box.SetTransmitter([this](const Bytes& request) { return device->BoxReply(request); });
  box.SetStream([&](const Bytes& request) {
    if (c.exit == Exit::NoStream && request == streamed) return Bytes{};
    if (second && request == Bytes{0x00}) return FirstStreamWithout63();
    return device->StreamFor(request);
  });
  box.SetTransmitterReply({0xB0, 0x04}, kReadReply);
  MakeBoxLink();
  const bool attached = c.exit == Exit::Detached || c.exit == Exit::DetachedAttached;
  if (attached) {
    ASSERT_EQ(link->AttachDevice(false), 0);
  }

  link->StartSequence(0);
  switch (c.exit) {
    case Exit::SendFails: {
      ASSERT_TRUE(TickUntilStep(static_cast<short>(c.step - 1)));
      // Another request is out, its reply still on the way when the stream's request
      // cannot be sent.
      box.LateTransmitterReplies(300);
      ASSERT_EQ(SendRequest({0x42, 0x02, 0x05, 0x60, 0x00}), 0);
      Tick();
      EXPECT_EQ(link->GetSequenceState(false), c.state);
      for (int i = 0; i < 10 && link->GetState() != LINK_REPLY_READY; ++i) Tick();
      ASSERT_EQ(link->GetState(), LINK_REPLY_READY);
      uint8_t out[256] = {};
      ASSERT_EQ(link->Receive(out), 0);
      link->SetBusy(0);
      EXPECT_EQ(out[0], 0x00);  // the box's status: the transmitter answered
      box.LateTransmitterReplies(0);
      break;
    }
    case Exit::ReceiveFails:
      ASSERT_TRUE(TickUntilStep(static_cast<short>(c.step - 1)));
      // This stream's first message comes late.
      box.PaceStream({2000});
      ASSERT_TRUE(TickUntilStep(static_cast<short>(c.step)));
      // A download runs and the link is serviced often: the box's answer to the request
      // comes, then nothing for the next 20 reads.
      link->downloadActive = true;
      link->emptyReadCount = 0;
      for (int i = 0; i < 40 && link->GetSequenceState(false) == SEQUENCE_RUNNING; ++i) Tick(30);
      EXPECT_EQ(link->GetSequenceState(false), c.state);
      link->downloadActive = false;
      link->emptyReadCount = 0;
      break;
    case Exit::Detached:
    case Exit::DetachedAttached:
      ASSERT_TRUE(TickUntilStep(static_cast<short>(c.step)));
      for (int i = 0; i < 10; ++i) Tick();  // a part of the stream has come
      ASSERT_EQ(link->DetachDevice(), 0);
      if (c.exit == Exit::DetachedAttached) {
        ASSERT_EQ(link->AttachDevice(false), 0);
      }
      for (int i = 0; i < 10 && link->GetSequenceState(false) == SEQUENCE_RUNNING; ++i) Tick();
      EXPECT_EQ(link->GetSequenceState(false), c.state);
      // The sequence stopped with the device object that started it, and the link waits
      // for the next one.
      if (c.exit == Exit::Detached) {
        EXPECT_EQ(link->GetState(), LINK_NO_DEVICE);
        ASSERT_EQ(link->AttachDevice(false), 0);
      }
      // The reply the old device object left behind is thrown away when the stream's next
      // message comes.
      for (int i = 0; i < 10 && link->GetState() != LINK_FREE; ++i) Tick();
      break;
    case Exit::NoStream:
      EXPECT_EQ(RunToEnd(0, 3000), c.state);
      break;
  }
  link->GetSequenceState(true);
  ASSERT_NE(link->SequenceStep(), c.step);
  ASSERT_EQ(link->GetState(), LINK_FREE) << c.name;

  // A parameter's read afterwards gets its reply.
  ExpectConfigurationRead(kReadReply);
}

INSTANTIATE_TEST_SUITE_P(
    Exits, StreamExit,
    ::testing::Values(ExitCase{3, Exit::ReceiveFails, SEQUENCE_FAILED, "step 3, receive fails"},
                      ExitCase{3, Exit::SendFails, SEQUENCE_FAILED, "step 3, send fails"},
                      ExitCase{3, Exit::Detached, SEQUENCE_IDLE, "step 3, detached"},
                      ExitCase{3, Exit::DetachedAttached, SEQUENCE_IDLE, "step 3, detached and attached"},
                      ExitCase{3, Exit::NoStream, SEQUENCE_IDLE, "step 3, no stream"},
                      ExitCase{5, Exit::ReceiveFails, SEQUENCE_FAILED, "step 5, receive fails"},
                      ExitCase{5, Exit::SendFails, SEQUENCE_FAILED, "step 5, send fails"},
                      ExitCase{5, Exit::Detached, SEQUENCE_IDLE, "step 5, detached"},
                      ExitCase{5, Exit::DetachedAttached, SEQUENCE_IDLE, "step 5, detached and attached"},
                      ExitCase{5, Exit::NoStream, SEQUENCE_IDLE, "step 5, no stream"}),
    [](const ::testing::TestParamInfo<ExitCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });
