// A parameter's read through the interface box, end to end on the simulator: the frame on
// the wire, the transmitter's status byte and the box's response status as they become the
// read's result, the Gross Status flags they drive, and the box failure flag that makes the
// next re-check open the box afresh.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/core/devobj_box/box_dev_obj.h"

namespace {

using namespace parm_result;
using Mode = InterfaceBox::Mode;

std::string ModeName(Mode mode) { return mode == Mode::Analog ? "Analog" : "Tessel4"; }

TEST_F(BoxDevObjTest, ReadGoesOutAsBoxCommandOneAndTakesTheDataBehindTheStatusByte) {
  MakeDevice();
  BoxParameter* p = dev->AddBox(10, PARM_UNKNOWN);
  box.SetTransmitterReply({0x80}, TransmitterReply(0x00, {0x12, 0x34}));
  ClearAll();

  ASSERT_EQ(dev->Read(10, 2, 4), 0);
  ASSERT_TRUE(TickUntilNotice());
  for (int i = 0; i < 8; ++i) PollTick();  // nothing more is sent or reported

  const auto frames = TransmitterFrames();
  ASSERT_EQ(frames.size(), 1u);
  // [01][n = 2][80][XOR of the transmitter bytes = 80][XOR of the frame]
  EXPECT_EQ(frames[0].bytes, (Bytes{0x01, 0x02, 0x80, 0x80, 0x03}));
  EXPECT_TRUE(box.TransmitterXorMismatches().empty());
  EXPECT_EQ(p->m_number, 0x1234);
  EXPECT_EQ(p->checks, (std::vector<DeviceResult>{0}));
  EXPECT_EQ(sink.notices, (std::vector<Notice>{{10, op_status::kChanged, 4}}));
  EXPECT_EQ(gross->m_flags, ParmFlags{});
  EXPECT_EQ(link->GetState(), LINK_FREE);
  EXPECT_FALSE(link->BoxFailure());
}

// --- The transmitter's status byte ----------------------------------------------------

struct TransmitterStatusCase {
  uint8_t status;
  DeviceResult result;
  // Gross Status flags 0 to 2 after the read (only a read that succeeded sets them).
  ParmFlags flags;
  uint16_t noticeBits;
};

void PrintTo(const TransmitterStatusCase& c, std::ostream* out) {
  *out << "status 0x" << std::hex << int{c.status} << std::dec << " -> " << c.result;
}

ParmFlags Flags(std::initializer_list<int> set) {
  ParmFlags flags{};
  for (int f : set) flags[static_cast<size_t>(f)] = 1;
  return flags;
}

class TransmitterStatusTest
    : public BoxDevObjTest,
      public ::testing::WithParamInterface<std::tuple<Mode, TransmitterStatusCase>> {};

TEST_P(TransmitterStatusTest, StatusByteGivesTheReadResult) {
  const auto [mode, c] = GetParam();
  MakeDevice(mode);
  // A device whose busy writes are retried: a read answered busy still ends at once.
  link->extendedDeviceType = 16;
  BoxParameter* p = dev->AddBox(10);
  p->m_number = 7;
  ScriptedParameter* range = dev->Add(parm_id::kPvRange, PARM_CHOICE, PARM_VALID);
  range->m_choice = 0;
  box.SetTransmitterReply({0x80}, TransmitterReply(c.status, {0xAB, 0xCD}));
  ClearAll();

  ASSERT_EQ(dev->Read(10), 0);
  ASSERT_TRUE(TickUntilNotice());
  for (int i = 0; i < 4; ++i) PollTick();

  EXPECT_EQ(TransmitterFrames().size(), 1u);
  EXPECT_EQ(p->checks, (std::vector<DeviceResult>{c.result}));
  ASSERT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, c.result);
  EXPECT_EQ(sink.notices[0].status & (op_status::kNonCritical | op_status::kCritical |
                                      op_status::kInvalidDatabase),
            c.noticeBits);
  EXPECT_EQ(gross->m_flags, c.flags);
  if (c.result == 0) {
    EXPECT_EQ(p->m_number, 0xABCD);
    // Bit 0x80 of the status byte is the PV range on either interface.
    EXPECT_EQ(range->m_choice, (c.status & 0x80) ? 1 : 0);
  } else {
    EXPECT_EQ(p->m_number, 7);  // a refused read leaves the value alone
    EXPECT_EQ(range->m_choice, 0);
  }
  // The transmitter's answer is no fault of the box.
  EXPECT_FALSE(link->BoxFailure());
  EXPECT_EQ(link->GetState(), LINK_FREE);
  EXPECT_EQ(link->deviceBusyRetries, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Box, TransmitterStatusTest,
    ::testing::Combine(
        ::testing::Values(Mode::Analog, Mode::Tessel4),
        ::testing::Values(
            TransmitterStatusCase{0x00, 0, {}, 0},
            TransmitterStatusCase{0x20, 107, {}, 0},
            TransmitterStatusCase{0x40, 108, {}, 0},
            TransmitterStatusCase{0x50, 109, {}, 0},
            TransmitterStatusCase{0x60, 110, {}, 0},
            TransmitterStatusCase{0x10, 106, {}, 0},
            TransmitterStatusCase{0x30, 106, {}, 0},
            TransmitterStatusCase{0x70, 106, {}, 0},
            TransmitterStatusCase{0x01, 0, Flags({0}), op_status::kNonCritical},
            TransmitterStatusCase{0x02, 0, Flags({1}), op_status::kCritical},
            TransmitterStatusCase{0x04, 0, Flags({2}), op_status::kInvalidDatabase},
            TransmitterStatusCase{0x87, 0, Flags({0, 1, 2}),
                                  op_status::kNonCritical | op_status::kCritical |
                                      op_status::kInvalidDatabase},
            // The direct interface's flag bits mean nothing behind the box.
            TransmitterStatusCase{0xC0, 108, {}, 0},
            TransmitterStatusCase{0x80, 0, {}, 0},
            // Refused reads leave the flags as they were (none).
            TransmitterStatusCase{0x23, 107, {}, 0})),
    [](const auto& info) {
      const TransmitterStatusCase& c = std::get<1>(info.param);
      char name[32];
      std::snprintf(name, sizeof name, "%s_%02X", ModeName(std::get<0>(info.param)).c_str(),
                    c.status);
      return std::string(name);
    });

// --- The box's response status -----------------------------------------------------------

struct BoxStatusCase {
  const char* name;
  uint8_t status;
  uint8_t data0;
  DeviceResult result;
  bool boxFailure;
};

void PrintTo(const BoxStatusCase& c, std::ostream* out) { *out << c.name; }

class BoxStatusTest : public BoxDevObjTest,
                      public ::testing::WithParamInterface<std::tuple<Mode, BoxStatusCase>> {};

TEST_P(BoxStatusTest, BoxStatusGivesTheReadResult) {
  const Mode mode = std::get<0>(GetParam());
  const BoxStatusCase c = std::get<1>(GetParam());
  MakeDevice(mode);
  BoxParameter* p = dev->AddBox(10);
  p->m_number = 7;
  gross->m_flags[0] = 1;  // an older flag that only a missing transmitter answer replaces
  box.SetTransmitterReply({0x80}, TransmitterReply(0x00, {0x01, 0x02}));
  p->onReadBuild = [&] { box.StatusFault(c.status, c.data0); };
  ClearAll();

  ASSERT_EQ(dev->Read(10), 0);
  ASSERT_TRUE(TickUntilNotice());

  EXPECT_EQ(TransmitterFrames().size(), 1u);
  EXPECT_EQ(p->checks, (std::vector<DeviceResult>{c.result}));
  ASSERT_EQ(sink.notices.size(), 1u);
  // The notice carries the low byte of the code.
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, c.result & 0xFF);
  EXPECT_EQ(p->m_number, 7);
  const bool noResponse = c.result == kNoResponse;
  EXPECT_EQ(gross->m_flags, noResponse ? Flags({3}) : Flags({0}));
  EXPECT_EQ((sink.notices[0].status & op_status::kCritical) != 0, noResponse);
  // Only the network error makes the program pause, for 2100 ms, while it checks the reply.
  const bool paused = std::find(sleeps.begin(), sleeps.end(), 2100u) != sleeps.end();
  EXPECT_EQ(paused, c.status == 6);

  // A box or line fault is kept, so the next re-check opens the box afresh: the
  // initialisation chain, which starts with control value 2. A missing transmitter answer is
  // no fault of the box: the re-check goes on with its usual queries.
  EXPECT_EQ(p->boxFailures, (std::vector<bool>{c.boxFailure}));
  for (int i = 0; i < 20 && link->BoxFailure(); ++i) PollTick();
  PollTick(1000);
  const auto commands = box.Commands();
  const auto request = std::find(commands.begin(), commands.end(), 0x01);
  ASSERT_NE(request, commands.end());
  ASSERT_NE(request + 1, commands.end());
  EXPECT_EQ(request[1] == 10, c.boxFailure) << int{request[1]};
  EXPECT_FALSE(link->BoxFailure());
  EXPECT_TRUE(link->IsModemConnected());
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

INSTANTIATE_TEST_SUITE_P(
    Box, BoxStatusTest,
    ::testing::Combine(::testing::Values(Mode::Analog, Mode::Tessel4),
                       ::testing::Values(BoxStatusCase{"NoTransmitterAnswer", 5, 2, 105, false},
                                         BoxStatusCase{"TransmitterSerialError", 5, 1, 250, true},
                                         BoxStatusCase{"TransmitterOverflow", 5, 3, 251, true},
                                         BoxStatusCase{"TransmitterOther", 5, 4, 254, true},
                                         BoxStatusCase{"Network", 6, 0, 260, true},
                                         BoxStatusCase{"BoxBusy", 7, 0, 261, true},
                                         BoxStatusCase{"TooLong", 9, 0, 264, true},
                                         BoxStatusCase{"Nack", 10, 0, 262, true},
                                         BoxStatusCase{"TooShort", 11, 0, 263, true},
                                         BoxStatusCase{"Status1", 1, 0, 254, true},
                                         BoxStatusCase{"Status4", 4, 0, 254, true},
                                         BoxStatusCase{"Status8", 8, 0, 254, true},
                                         BoxStatusCase{"Status12", 12, 0, 254, true},
                                         BoxStatusCase{"Status13", 13, 0, 254, true},
                                         BoxStatusCase{"Status200", 200, 0, 254, true})),
    [](const auto& info) {
      return ModeName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

TEST_F(BoxDevObjTest, TransmitterThatNeverAnswersGives105AndNoResponseFlagAlone) {
  MakeDevice();
  BoxParameter* p = dev->AddBox(10, PARM_UNKNOWN);
  p->m_changed = false;
  gross->m_flags[1] = 1;
  ClearAll();
  // No reply for the request: the box answers status 5 with data 2.
  ASSERT_EQ(dev->Read(10, 2, 6), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(box.TransmitterRequests(), (std::vector<Bytes>{{0x80}}));
  EXPECT_EQ(sink.notices, (std::vector<Notice>{
                              {10, 105 | op_status::kUnknown | op_status::kCritical, 6}}));
  EXPECT_EQ(gross->m_flags, Flags({3}));
  EXPECT_FALSE(link->BoxFailure());
}

TEST_F(BoxDevObjTest, ResponseWithAWrongXorGives253AndMarksTheBoxFaulty) {
  MakeDevice();
  BoxParameter* p = dev->AddBox(10);
  p->m_number = 7;
  box.SetTransmitterReply({0x80}, TransmitterReply(0x00, {0x01, 0x02}));
  p->onReadBuild = [&] { box.WrongXor(); };
  ClearAll();
  ASSERT_EQ(dev->Read(10), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 253);
  EXPECT_EQ(p->checks, (std::vector<DeviceResult>{253}));
  EXPECT_EQ(p->m_number, 7);
  EXPECT_EQ(p->boxFailures, (std::vector<bool>{true}));
}

TEST_F(BoxDevObjTest, SilentBoxEndsTheReadWith602AfterFiveSeconds) {
  MakeDevice();
  BoxParameter* p = dev->AddBox(10);
  p->m_number = 7;
  uint32_t sent = 0;
  p->onReadBuild = [&] {
    box.Silent(true);
    sent = clock.Tick();
  };
  ClearAll();
  ASSERT_EQ(dev->Read(10), 0);
  ASSERT_TRUE(TickUntilNotice(1, 100));
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, 602 & 0xFF);
  EXPECT_EQ(p->readStates, (std::vector<ParmOpState>{602}));
  // The reply time-out runs from the request; the notice comes with the poll after it.
  EXPECT_GE(TicksSince(sent, clock.Tick()), 5000u);
  EXPECT_LT(TicksSince(sent, clock.Tick()), 5000u + 4 * 165u);
  EXPECT_TRUE(p->checks.empty());  // nothing came to parse
  EXPECT_EQ(p->m_number, 7);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(BoxDevObjTest, ReplyCutShortEndsTheReadWith602) {
  MakeDevice();
  BoxParameter* p = dev->AddBox(10);
  p->onReadBuild = [&] { box.TruncatedReply(4); };
  box.SetTransmitterReply({0x80}, TransmitterReply(0x00, {0x01, 0x02}));
  ClearAll();
  ASSERT_EQ(dev->Read(10), 0);
  ASSERT_TRUE(TickUntilNotice(1, 100));
  EXPECT_EQ(p->readStates, (std::vector<ParmOpState>{602}));
  EXPECT_TRUE(p->checks.empty());
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(BoxDevObjTest, ResponseThatEchoesAnotherCommandIsNotTakenAsTheTransmitterReply) {
  MakeDevice();
  BoxParameter* p = dev->AddBox(10);
  p->m_number = 7;
  box.SetTransmitterReply({0x80}, TransmitterReply(0x00, {0x01, 0x02}));
  p->onReadBuild = [&] { box.WrongEcho(); };
  ClearAll();
  ASSERT_EQ(dev->Read(10), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(p->checks, (std::vector<DeviceResult>{252}));
  EXPECT_EQ(p->boxFailures, (std::vector<bool>{true}));
  EXPECT_EQ(p->m_number, 7);
}

// Two requests the box answers in its own way once its option byte is 1: the mode switch
// B1 0B, whose status-5 answers all count as done (the transmitter changes its mode and
// does not answer), and in a digital mode a request starting 00 00, whose good answer is
// taken without its XOR.
struct SpecialRequestCase {
  const char* name;
  Mode mode;
  Bytes head;
  std::function<void(InterfaceBox&)> fault;
  DeviceResult result;
  bool boxFailure;
};

void PrintTo(const SpecialRequestCase& c, std::ostream* out) { *out << c.name; }

class SpecialRequestTest : public BoxDevObjTest,
                           public ::testing::WithParamInterface<SpecialRequestCase> {};

TEST_P(SpecialRequestTest, BoxAnswerCountsAsTheMarkerSays) {
  const SpecialRequestCase& c = GetParam();
  MakeDevice(c.mode);
  ASSERT_EQ(link->ModemOption(), 1);
  BoxParameter* p = dev->AddBox(101);
  p->writeHead = c.head;
  p->onWriteBuild = [&] { c.fault(box); };
  box.SetTransmitter([](const Bytes&) { return TransmitterReply(0x00); });
  ClearAll();
  ASSERT_EQ(dev->Write(101, 1), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(p->checks, (std::vector<DeviceResult>{c.result}));
  EXPECT_EQ(p->boxFailures, (std::vector<bool>{c.boxFailure}));
  EXPECT_EQ(sink.notices[0].status & op_status::kResultMask, c.result & 0xFF);
}

INSTANTIATE_TEST_SUITE_P(
    Markers, SpecialRequestTest,
    ::testing::Values(
        SpecialRequestCase{"ModeSwitchSerialError", Mode::Analog, {0xB1, 0x0B},
                           [](InterfaceBox& b) { b.StatusFault(5, 1); }, 0, true},
        SpecialRequestCase{"ModeSwitchNoAnswer", Mode::Analog, {0xB1, 0x0B},
                           [](InterfaceBox& b) { b.StatusFault(5, 2); }, 0, false},
        SpecialRequestCase{"ModeSwitchOverflow", Mode::Tessel4, {0xB1, 0x0B},
                           [](InterfaceBox& b) { b.StatusFault(5, 3); }, 0, true},
        SpecialRequestCase{"ModeSwitchBoxBusy", Mode::Analog, {0xB1, 0x0B},
                           [](InterfaceBox& b) { b.BusyTimes(1); }, 261, true},
        SpecialRequestCase{"OtherWriteNoAnswer", Mode::Analog, {0xB1, 0x0C},
                           [](InterfaceBox& b) { b.StatusFault(5, 2); }, 105, false},
        SpecialRequestCase{"FirstBlockWrongXorTessel", Mode::Tessel4, {0x00, 0x00},
                           [](InterfaceBox& b) { b.WrongXor(); }, 0, false},
        SpecialRequestCase{"FirstBlockWrongXorAnalog", Mode::Analog, {0x00, 0x00},
                           [](InterfaceBox& b) { b.WrongXor(); }, 253, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
