// How an Elvix download ends: the interface box's mode switched to the device's
// communication mode both ways, the ready wait that lasts while the box still reports the
// other mode and 1000 ms after they agree, and the download through the direct interface,
// whose final reply's status bits decide between success and 107. Time is the fake clock.

#include "tests/models_ptmv/elvix/elvix_download_fixture.h"
#include "tests/sim/direct_tessel_target.h"

namespace {

const Bytes kFinalBlock = {0xB1, 0x0B};

class ElvixDownloadEndTest : public ElvixDownloadTest {
 protected:
  void StartDownload(CDevObjElvix& doc) {
    online.reset();
    online = std::make_unique<CDevObjElvix>(&sink, link.get(), true);
    online->CopyFrom(doc);
    if (elvix) elvix->ClearRequests();
    link->downloadActive = true;
    ASSERT_EQ(online->WriteParameterText(93, "", 0, 3), 0);
  }
  int Result() const { return sink.notices.back().status & op_status::kResultMask; }
};

struct SwitchCase {
  const char* name;
  InterfaceBox::Mode box;
  int16_t communication;  // 0 analog, 1 digital
  short expected;
};

class ElvixBoxSwitchTest : public ElvixDownloadEndTest, public ::testing::WithParamInterface<SwitchCase> {};

// The final reply sets the link's mode to the device's: analog, or the digital 6-byte mode
// (the Elvix has no Tessel Mode to say 4 bytes); the box follows the device.
TEST_P(ElvixBoxSwitchTest, TheLinkFollowsTheDevice) {
  const SwitchCase& c = GetParam();
  MakeBox(c.box);
  BoxFollowsTo(static_cast<InterfaceBox::Mode>(c.expected));
  CDevObjElvix doc;
  FillDocument(doc);
  ASSERT_EQ(doc.GetParameter(101)->SetChoiceEx(c.communication, 3), 0);
  ASSERT_EQ(Download(doc), 0);
  EXPECT_EQ(link->GetModemMode(), c.expected);
  const std::vector<Bytes> sent = Sent();
  ASSERT_GE(sent.size(), 3u);
  // The mode byte carries the communication mode (0x04 digital) over the fixed 0x13.
  EXPECT_EQ(sent[sent.size() - 3], (Bytes{0xB1, 0x04, static_cast<uint8_t>(c.communication == 1 ? 0x17 : 0x13),
                                          0xC0, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(sent.back(), kFinalBlock);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ElvixBoxSwitchTest,
    ::testing::Values(SwitchCase{"AnalogBoxDigitalDevice", InterfaceBox::Mode::Analog, 1, MODEM_MODE_TESSEL6},
                      SwitchCase{"FourByteBoxAnalogDevice", InterfaceBox::Mode::Tessel4, 0, MODEM_MODE_ANALOG},
                      SwitchCase{"SixByteBoxAnalogDevice", InterfaceBox::Mode::Tessel6, 0, MODEM_MODE_ANALOG},
                      SwitchCase{"FourByteBoxDigitalDevice", InterfaceBox::Mode::Tessel4, 1, MODEM_MODE_TESSEL6}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// After a download into a digital device, a box that still reports analog keeps the
// download waiting, past its quiet time; the box's first digital value message ends the
// disagreement, and the download reports 1000 ms later.
TEST_F(ElvixDownloadEndTest, ReadyWaitLastsUntilTheBoxAgreesThen1000Ms) {
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjElvix doc;
  FillDocument(doc);
  ASSERT_EQ(doc.GetParameter(101)->SetChoiceEx(1, 3), 0);
  StartDownload(doc);
  for (int i = 0; i < 40000 && link->GetModemMode() != MODEM_MODE_TESSEL6; ++i) PollTick();
  ASSERT_EQ(link->GetModemMode(), MODEM_MODE_TESSEL6);
  // The box has not switched yet.
  link->SetModemMode(MODEM_MODE_ANALOG);
  for (int i = 0; i < 200; ++i) PollTick();  // 33 s, well past the 15000 ms quiet time
  EXPECT_TRUE(sink.notices.empty());
  EXPECT_EQ(Sent().back(), kFinalBlock);

  SendFromBox(InterfaceBox::MakeUnsolicited({0x04, 0x42, 0xC8, 0x00, 0x00, 0x00}));
  PollTick();
  ASSERT_EQ(link->GetModemMode(), MODEM_MODE_TESSEL6);
  const uint32_t agreed = clock.Tick();
  for (int i = 0; i < 40 && sink.notices.empty(); ++i) PollTick();
  ASSERT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(Result(), 0);
  EXPECT_GE(clock.Tick() - agreed, 1000u);
  EXPECT_LE(clock.Tick() - agreed, 1000u + 3 * 165u);
  EXPECT_EQ(link->GetState(), 0);
}

// --- Through the direct interface ----------------------------------------------------------

class ElvixDirectTest : public ElvixDownloadEndTest, public ::testing::WithParamInterface<std::pair<uint8_t, int>> {
 protected:
  DirectTesselTarget target;
};

// Without the box the whole sequence goes out, the final reply's status bits 1-3 must read
// 001 (else 107), no quiet time is asked for, and a success ends 1000 ms after the final
// reply.
TEST_P(ElvixDirectTest, FinalReplyStatusBitsDecide) {
  const auto [status, result] = GetParam();
  target.SetData({0x00, 0x03, 0x00}, {status});
  ASSERT_NO_FATAL_FAILURE(MakeDirectLink(target));
  CDevObjElvix doc;
  FillDocument(doc);
  StartDownload(doc);
  for (int i = 0; i < 4000 && (target.Frames().empty() || target.Frames().back() != Bytes{0x00, 0x03, 0x00}); ++i) {
    PollTick();
  }
  const uint32_t finalReply = clock.Tick();
  for (int i = 0; i < 40 && sink.notices.empty(); ++i) PollTick();
  ASSERT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(Result(), result);
  const std::vector<Bytes> frames = target.Frames();
  // The read of the failsafes the document does not set (no upload read them from this
  // transmitter), then the 28 requests of this document (as through the box), each cut to
  // its byte 1: the store is 00 02, the final block 00 03 00.
  ASSERT_EQ(frames.size(), 29u);
  EXPECT_EQ(frames[0], (Bytes{0x00, 0x03, 0x04}));
  EXPECT_EQ(frames[1], (Bytes{0x00, 0x05, 0x02, 0xB1, 0x1A}));
  EXPECT_EQ(frames[27], (Bytes{0x00, 0x02}));
  EXPECT_EQ(frames[28], (Bytes{0x00, 0x03, 0x00}));
  EXPECT_FALSE(link->longPostDownloadWait);
  EXPECT_FALSE(link->shortPostDownloadWait);
  if (result == 0) {
    // The reply is taken, parsed and the wait started on the polls after it came.
    EXPECT_GE(clock.Tick() - finalReply, 1000u);
    EXPECT_LE(clock.Tick() - finalReply, 1000u + 5 * 165u);
  }
  EXPECT_EQ(link->GetState(), 0);
  online.reset();
  sim.SetResponder(nullptr);
}

INSTANTIATE_TEST_SUITE_P(StatusBytes, ElvixDirectTest,
                         ::testing::Values(std::make_pair(uint8_t{0x02}, 0), std::make_pair(uint8_t{0x00}, 107),
                                           std::make_pair(uint8_t{0x0C}, 107)));

}  // namespace
