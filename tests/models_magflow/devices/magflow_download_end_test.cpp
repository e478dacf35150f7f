// How a magnetic-flow download ends: the end-of-download reply asks for 15000 ms or 5000 ms
// of quiet or none, or ends the download with 107; the link then expects the device's
// communication mode (analog, or 6 or 4 bytes by the Tessel Mode); through the direct
// interface the reply's status bits alone decide. Time is the fake clock.

#include "tests/models_magflow/devices/magflow_download_fixture.h"
#include "tests/sim/direct_tessel_target.h"

namespace {

const Bytes kStore = {0x91};
const Bytes kEnd = {0xB1, 0x0B};

class MagflowDownloadEndTest : public MagflowDownloadTest {
 protected:
  void MakeBoxIn(int kind, InterfaceBox::Mode mode) {
    UseDevice(kind, 11);
    meter = std::make_unique<MagflowDevice>(*device);
    PutBehindBox(*meter, mode);
  }

  template <class Device>
  void StartDownload(CDevObj& doc) {
    meter->ClearRequests();
    ASSERT_EQ(StartDownloadAs<Device>(doc), 0);
  }

  // Polls until the download reports; its result (-1: it never ended).
  int Finish() { return UntilDownloadEnds(4000); }

  // The transmitter requests the box passed on or answered itself.
  std::vector<Bytes> LineRequests() const {
    std::vector<Bytes> requests;
    for (const Bytes& frame : box.Frames()) {
      if (frame[0] == 1 && frame.size() >= 4) requests.emplace_back(frame.begin() + 2, frame.end() - 2);
    }
    return requests;
  }
};

// --- The end-of-download reply through the box ----------------------------------------------

struct EndCase {
  const char* name;
  Bytes answer;      // transmitter bytes after the request; empty: the box answers status 5
  int result;
  uint32_t quietMs;  // the quiet time the reply asks for
};

class MagflowEndReplyTest : public MagflowDownloadEndTest, public ::testing::WithParamInterface<EndCase> {};

// The reply's status byte 0x0_ asks for 15000 ms, 0x5_ for 5000 ms, a longer answer or a box
// that reports no transmitter for 15000 ms, any other length for nothing; any other status
// ends the download with 107. The ready wait adds its 1000 ms to a success.
TEST_P(MagflowEndReplyTest, QuietTimeOrEnd) {
  const EndCase& c = GetParam();
  MakeBoxIn(4, InterfaceBox::Mode::Analog);
  CDevObjFenwa doc;
  Fill(doc);
  if (!c.answer.empty()) {
    Bytes reply = c.answer;
    reply.push_back(InterfaceBox::Xor(reply));
    box.SetTransmitterReply(kEnd, reply);
  }
  StartDownload<CDevObjFenwa>(doc);
  for (int i = 0; i < 4000 && (meter->Requests().empty() || meter->Requests().back() != kStore); ++i) {
    PollTick();
  }
  ASSERT_EQ(meter->Requests().back(), kStore);
  if (c.answer.empty()) box.StatusFault(5, 0x02, 1);
  EXPECT_EQ(Finish(), c.result);
  EXPECT_EQ(LineRequests().back(), kEnd);
  // The analog box's own 2200 ms gap after every reply holds the reply's parsing back; the
  // quiet time counts from the reply.
  const uint32_t held = std::max(c.quietMs, 2200u) + (c.result == 0 ? 1000u : 0u);
  const uint32_t sinceReply = clock.Tick() - link->lastReceiveTick;
  EXPECT_GE(sinceReply, held);
  EXPECT_LT(sinceReply, held + 1000);
  EXPECT_FALSE(link->longPostDownloadWait);
  EXPECT_FALSE(link->shortPostDownloadWait);
  EXPECT_EQ(link->GetModemMode(), MODEM_MODE_ANALOG);
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, MagflowEndReplyTest,
    ::testing::Values(EndCase{"Stored", {0x00}, 0, 15000}, EndCase{"StillBusy", {0x50}, 0, 5000},
                      EndCase{"NotValid", {0x20}, 107, 0}, EndCase{"Other", {0x70}, 107, 0},
                      EndCase{"LongerAnswer", {0x00, 0x00, 0x00, 0x00, 0x00}, 0, 15000},
                      EndCase{"OtherLength", {0x00, 0x00}, 0, 0}, EndCase{"BoxNoTransmitter", {}, 0, 15000}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// --- The link's mode afterwards ---------------------------------------------------------------

struct ModeCase {
  const char* name;
  int kind;
  InterfaceBox::Mode box;
  int16_t communication;  // 0 analog, 1 digital
  int16_t tessel;         // 1 "6 Byte"
  short expected;
};

class MagflowLinkModeTest : public MagflowDownloadEndTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MagflowLinkModeTest, TheLinkExpectsTheDevicesMode) {
  const ModeCase& c = GetParam();
  MakeBoxIn(c.kind, c.box);
  // The box follows the meter's new mode.
  BoxFollowsTo(static_cast<InterfaceBox::Mode>(c.expected));
  std::unique_ptr<CDevObj> doc;
  if (c.kind == 4) {
    doc = std::make_unique<CDevObjFenwa>();
  } else {
    doc = std::make_unique<CDevObjFenwaSV>();
  }
  Fill(*doc);
  ASSERT_EQ(doc->GetParameter(101)->SetChoiceEx(c.communication, 3), 0);
  ASSERT_EQ(doc->GetParameter(25)->SetChoiceEx(c.tessel, 3), 0);
  if (c.kind == 4) {
    StartDownload<CDevObjFenwa>(*doc);
  } else {
    StartDownload<CDevObjFenwaSV>(*doc);
  }
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(link->GetModemMode(), c.expected);
  EXPECT_EQ(meter->Requests().back(), kEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MagflowLinkModeTest,
    ::testing::Values(ModeCase{"AnalogBoxSixByteDevice", 4, InterfaceBox::Mode::Analog, 1, 1, MODEM_MODE_TESSEL6},
                      ModeCase{"AnalogBoxFourByteDevice", 4, InterfaceBox::Mode::Analog, 1, 0, MODEM_MODE_TESSEL4},
                      ModeCase{"FourByteBoxAnalogDevice", 5, InterfaceBox::Mode::Tessel4, 0, 1, MODEM_MODE_ANALOG},
                      ModeCase{"SixByteBoxFourByteDevice", 5, InterfaceBox::Mode::Tessel6, 1, 0, MODEM_MODE_TESSEL4}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// --- Through the direct interface -------------------------------------------------------------

class MagflowDirectEndTest : public MagflowDownloadEndTest,
                             public ::testing::WithParamInterface<std::pair<uint8_t, int>> {
 protected:
  DirectTesselTarget target;
};

// Without the box, the reply's status bits 1-3 must read 001 (else 107); no quiet time is
// asked for and the link's mode is left alone.
TEST_P(MagflowDirectEndTest, StatusBitsDecide) {
  const auto [status, result] = GetParam();
  // Every request is answered done with four data bytes (the read-backs take three), the
  // end-of-download request with the status byte chosen.
  target.SetDefaultData({0x00, 0x00, 0x00, 0x00});
  target.SetData({0x00, 0x03, 0x00}, {status});
  ASSERT_NO_FATAL_FAILURE(MakeDirectLink(target));
  CDevObjFenwa doc;
  Fill(doc);
  online = std::make_unique<CDevObjFenwa>(&sink, link.get(), true);
  online->CopyFrom(doc);
  link->longPostDownloadWait = true;
  link->shortPostDownloadWait = true;
  ASSERT_EQ(online->WriteParameterText(93, "", 0, 3), 0);
  EXPECT_EQ(Finish(), result);
  const std::vector<Bytes> frames = target.Frames();
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[frames.size() - 2], (Bytes{0x00, 0x02}));  // the store, cut to its byte 1
  EXPECT_EQ(frames.back(), (Bytes{0x00, 0x03, 0x00}));
  EXPECT_FALSE(link->longPostDownloadWait);
  EXPECT_FALSE(link->shortPostDownloadWait);
  EXPECT_EQ(link->GetState(), 0);
  online.reset();
  sim.SetResponder(nullptr);
}

INSTANTIATE_TEST_SUITE_P(StatusBytes, MagflowDirectEndTest,
                         ::testing::Values(std::make_pair(uint8_t{0x02}, 0), std::make_pair(uint8_t{0x52}, 0),
                                           std::make_pair(uint8_t{0x00}, 107), std::make_pair(uint8_t{0x0A}, 107)));

}  // namespace
