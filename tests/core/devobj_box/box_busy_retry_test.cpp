// A write through the interface box that the transmitter answers "busy" (status 0x50): a
// device of extended type 16 gets the same request again after 4000 ms, at most four times
// on the link's shared count, then the write ends with 109; any other device ends at once.
// The simulator stamps every frame with the tick it arrived at.

#include <gtest/gtest.h>

#include "tests/core/devobj_box/box_dev_obj.h"

namespace {

using namespace parm_result;

// The transmitter behind the box answers the first `busy` requests busy, then OK.
class BusyTransmitter {
 public:
  explicit BusyTransmitter(int busy) : busyLeft_(busy) {}
  std::optional<Bytes> operator()(const Bytes&) {
    if (busyLeft_ > 0) {
      --busyLeft_;
      return TransmitterReply(0x50);
    }
    return TransmitterReply(0x00);
  }

 private:
  int busyLeft_;
};

class BoxBusyTest : public BoxDevObjTest {
 protected:
  // Ticks until the first notice; false when none came.
  bool WriteAndWait(uint16_t id, double value, size_t notices = 1) {
    if (dev->Write(id, value) != 0) return false;
    return TickUntilNotice(notices, 400);
  }
  // The 4000 ms waits among the program's sleeps.
  int BusyWaits() const {
    int count = 0;
    for (uint32_t ms : sleeps) count += ms == 4000 ? 1 : 0;
    return count;
  }
};

struct BusyCase {
  const char* name;
  uint8_t extendedType;
  int busyTimes;
  DeviceResult result;
  int sends;
};

void PrintTo(const BusyCase& c, std::ostream* out) { *out << c.name; }

using Mode = InterfaceBox::Mode;

class BoxBusyRetryTest : public BoxBusyTest,
                         public ::testing::WithParamInterface<std::tuple<Mode, BusyCase>> {};

TEST_P(BoxBusyRetryTest, BusyWriteIsSentAgainAfterFourSeconds) {
  const Mode mode = std::get<0>(GetParam());
  const BusyCase c = std::get<1>(GetParam());
  MakeDevice(mode);
  link->extendedDeviceType = c.extendedType;
  BoxParameter* p = dev->AddBox(13);
  p->m_number = 1;
  box.SetTransmitter(BusyTransmitter(c.busyTimes));
  ClearAll();

  ASSERT_TRUE(WriteAndWait(13, 9));
  for (int i = 0; i < 8; ++i) PollTick();  // nothing more is sent or reported

  // Every attempt is the same frame: [01][03][21 09][XOR 28][XOR of the frame].
  const Bytes frame = BoxTransmitterFrame({0x21, 0x09});
  EXPECT_EQ(frame, (Bytes{0x01, 0x03, 0x21, 0x09, 0x28, 0x02}));
  const auto frames = TransmitterFrames();
  ASSERT_EQ(static_cast<int>(frames.size()), c.sends);
  for (const StampedFrame& f : frames) EXPECT_EQ(f.bytes, frame);
  // Each retry reaches the box at least 4000 ms after the attempt before it, and the program
  // waited 4000 ms once per retry. The wait starts when the busy answer is parsed: at once
  // in a digital mode, in analog mode once the device object's quiet time after a box reply
  // (2200 ms) has passed; the retry goes out with the next poll after the wait.
  const uint32_t parsedAfter = mode == Mode::Analog ? 2200u : 0u;
  for (size_t i = 1; i < frames.size(); ++i) {
    const uint32_t gap = TicksSince(frames[i - 1].tick, frames[i].tick);
    EXPECT_GE(gap, parsedAfter + 4000u) << i;
    EXPECT_LE(gap, parsedAfter + 4000u + 3 * 165u) << i;
  }
  EXPECT_EQ(BusyWaits(), c.sends - 1);
  EXPECT_EQ(p->checks.size(), static_cast<size_t>(c.sends));

  ASSERT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, c.result);
  EXPECT_NE(sink.notices[0].status & op_status::kWrite, 0);
  EXPECT_EQ(p->GetWriteState(0), PARM_OP_IDLE);
  EXPECT_EQ(p->m_number, c.result == 0 ? 9 : 1);
  EXPECT_EQ(dev->IsModified(), c.result == 0);
  // The shared count is back at 0 after the limit; a success leaves what its retries added.
  EXPECT_EQ(link->deviceBusyRetries, c.result == kDeviceBusy ? 0 : c.sends - 1);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

INSTANTIATE_TEST_SUITE_P(
    Types, BoxBusyRetryTest,
    ::testing::Combine(::testing::Values(Mode::Analog, Mode::Tessel4),
                       ::testing::Values(BusyCase{"NotBusy", 16, 0, 0, 1},
                                         BusyCase{"RetriedThenDone", 16, 2, 0, 3},
                                         BusyCase{"FourthRetryWorks", 16, 4, 0, 5},
                                         BusyCase{"FourRetriesThen109", 16, 10, 109, 5},
                                         BusyCase{"OtherTypeEndsAtOnce", 0, 1, 109, 1},
                                         BusyCase{"MeterEndsAtOnce", 100, 3, 109, 1})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) == Mode::Analog ? "Analog_" : "Tessel4_") +
             std::get<1>(info.param).name;
    });

TEST_F(BoxBusyTest, RetryCountIsSharedByTheParametersOfTheLink) {
  MakeDevice();
  link->extendedDeviceType = 16;
  dev->AddBox(13);
  dev->AddBox(14)->writeHead = {0x22};
  int busyFor13 = 2;
  box.SetTransmitter([&busyFor13](const Bytes& request) -> std::optional<Bytes> {
    if (request[0] == 0x21 && busyFor13-- > 0) return TransmitterReply(0x50);
    if (request[0] == 0x22) return TransmitterReply(0x50);  // always busy
    return TransmitterReply(0x00);
  });
  ClearAll();

  // Two retries for the first write leave the count at 2 ...
  ASSERT_TRUE(WriteAndWait(13, 1));
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 0);
  EXPECT_EQ(link->deviceBusyRetries, 2);
  // ... so the second parameter's write gets the two retries that are left.
  ASSERT_TRUE(WriteAndWait(14, 2, 2));
  EXPECT_EQ(sink.notices[1].status & op_status::kResultMask, 109);
  EXPECT_EQ(box.TransmitterRequests(),
            (std::vector<Bytes>{{0x21, 0x01}, {0x21, 0x01}, {0x21, 0x01},
                                {0x22, 0x02}, {0x22, 0x02}, {0x22, 0x02}}));
  EXPECT_EQ(link->deviceBusyRetries, 0);
  // With the count cleared, the next busy write is retried four times again.
  ASSERT_TRUE(WriteAndWait(14, 3, 3));
  EXPECT_EQ(sink.notices[2].status & op_status::kResultMask, 109);
  EXPECT_EQ(box.TransmitterRequests().size(), 6u + 5u);
}

TEST_F(BoxBusyTest, LinkIsFreeForOtherParametersBetweenAttempts) {
  MakeDevice();
  link->extendedDeviceType = 16;
  dev->AddBox(13);
  BoxParameter* reader = dev->AddBox(10);
  reader->readRequest = {0x60};
  int busyWrites = 1;
  box.SetTransmitter([&busyWrites](const Bytes& request) -> std::optional<Bytes> {
    if (request[0] == 0x21) return TransmitterReply(busyWrites-- > 0 ? 0x50 : 0x00);
    return TransmitterReply(0x00, {0x00, 0x05});
  });
  ClearAll();

  ASSERT_EQ(dev->Write(13, 4), 0);
  // Tick until the first attempt was answered busy and the program waited; then ask for a
  // read, which goes out while the write waits for its next try.
  for (int i = 0; i < 50 && BusyWaits() == 0; ++i) PollTick();
  ASSERT_EQ(BusyWaits(), 1);
  EXPECT_EQ(link->GetState(), LINK_FREE);
  ASSERT_EQ(dev->Read(10), 0);
  ASSERT_TRUE(TickUntilNotice(2));

  EXPECT_EQ(box.TransmitterRequests().size(), 3u);
  // Both ended well; neither sent on the other's transaction.
  for (const Notice& n : sink.notices) EXPECT_EQ(n.status & op_status::kResultMask, 0) << n;
  EXPECT_EQ(reader->m_number, 5);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(BoxBusyTest, BusyAnswerToAReadIsNeverRetried) {
  MakeDevice();
  link->extendedDeviceType = 16;
  dev->AddBox(10);
  box.SetTransmitter(BusyTransmitter(10));
  ClearAll();
  ASSERT_EQ(dev->Read(10), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 109);
  EXPECT_EQ(box.TransmitterRequests().size(), 1u);
  EXPECT_EQ(BusyWaits(), 0);
  EXPECT_EQ(link->deviceBusyRetries, 0);
}

}  // namespace
