// Live values, Detail Status, Write to Non-Volatile Memory, jump calibrations and the
// Download command's frames.

#include <functional>
#include <ostream>
#include <string>

#include "catalogue/damping_parameters.h"
#include "catalogue/download_parameters.h"
#include "catalogue/process_parameters.h"
#include "framework/archive/archive.h"
#include "tests/catalogue/group1/group1_fixture.h"

namespace {

using PvOutput = Parm<CParmPvOutput>;
using PvInput = Parm<CParmPvInput>;
using Detail = Parm<CParmDetailStatus>;
using Store = Parm<CParmWriteToNonVolatileMemory>;
using Jump0 = Parm<CParmCorrect0PctJumpCalibration>;
using Download = Parm<CParmDownload>;
using Url = Parm<CParmUpperRangeLimit>;

// Installs catalogue strings so that names and unit texts such as "% of Span" resolve.
class ProcessTest : public FakeLinkFixture {
 protected:
  void SetUp() override { host.strings = CatalogueStrings(); }
};

TEST_F(ProcessTest, PvOutputShowsPercentOfSpan) {
  CatalogueDevObj offline;
  auto* out = offline.Add(new PvOutput(&offline, nullptr, PARM_VALID, PARM_READABLE));
  out->m_number = 0.5;
  double shown = 0.0;
  EXPECT_EQ(out->GetNumber(shown, 0), 0);
  EXPECT_EQ(shown, 50.0);
  std::string text;
  EXPECT_EQ(out->FormatValueText(text), 0);
  EXPECT_EQ(text, "50.0");
  EXPECT_EQ(out->GetUnitsText(text), 0);
  EXPECT_EQ(text, "% of Span");
  out->m_number = PARM_NO_VALUE;
  EXPECT_EQ(out->ToDisplay(out->m_number, shown), parm_result::kValueRefused);
  EXPECT_EQ(out->FormatValueText(text), 0);
  EXPECT_EQ(text, "?????");
  double over = 200.5;
  EXPECT_FALSE(out->IsValidNumber(over));
}

// With no parameter id 21, the PV1 name is empty, while PV2's name does not depend on it. The name
// is looked up at each GetName, so adding or changing the id 21 choice changes it after
// construction.
TEST_F(ProcessTest, PvOutputNameFollowsTheSensorType) {
  CatalogueDevObj offline;
  auto* out = offline.Add(new PvOutput(&offline, nullptr, PARM_VALID, PARM_READABLE));
  auto* out2 = offline.Add(new Parm<CParmPvOutputPv2>(&offline, nullptr, PARM_VALID));
  EXPECT_EQ(out->GetName(), "");
  EXPECT_EQ(out2->GetName(), "Absolute Pressure");
  auto* sensor = offline.Add(new TestChoice(&offline, 21, 1));
  EXPECT_EQ(out->GetName(), "Gauge Pressure");
  sensor->SetChoiceEx(0, 3);
  EXPECT_EQ(out->GetName(), "Delta Pressure");
}

// The limits are -2 x URL to URL, so URL 400 gives -800 to 400. Fraction 0.25 of 400 shows 100. An
// unknown URL status alone makes every check and conversion fail.
TEST_F(ProcessTest, PvInputLimitsComeFromTheUpperRangeLimit) {
  CatalogueDevObj offline;
  offline.Add(new TestUnits(&offline, 51, "inH2O"));
  auto* url = offline.Add(new Url(&offline, nullptr, PARM_VALID, PARM_READABLE));
  auto* in = offline.Add(new PvInput(&offline, nullptr, PARM_VALID, PARM_READABLE));
  url->m_number = 400.0;
  std::vector<double> limits;
  EXPECT_EQ(in->GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{-800.0, 400.0}));
  std::string text = "-800";
  EXPECT_TRUE(in->IsValidText(text));
  text = "400.1";
  EXPECT_FALSE(in->IsValidText(text));
  in->m_number = 0.25;
  double shown = 0.0;
  EXPECT_EQ(in->GetNumber(shown, 0), 0);
  EXPECT_EQ(shown, 100.0);
  // An unknown limit accepts nothing and shows nothing.
  url->m_status = PARM_UNKNOWN;
  double zero = 0.0;
  EXPECT_FALSE(in->IsValidNumber(zero));
  EXPECT_EQ(in->ToDisplay(0.25, shown), parm_result::kDataInaccessible);
}

// Storing and then loading through CArchive does not bring back the live value: the parameter ends
// up unavailable and marked changed.
TEST_F(ProcessTest, LiveValuesAreNeverTakenFromADocument) {
  CatalogueDevObj offline;
  auto* out = offline.Add(new PvOutput(&offline, nullptr, PARM_VALID, PARM_READABLE));
  out->m_number = 0.5;
  CArchive storing;
  out->Serialize(storing);
  CArchive loading(storing.Buffer());
  out->Serialize(loading);
  EXPECT_EQ(out->m_status, PARM_UNAVAILABLE);
  EXPECT_TRUE(out->m_changed);
}

// Bytes are numbered low bit first. 0x01 sets flag 0, 0x80 in the second byte sets flag 8 + 7 =
// 15, and 0x05 in the third sets 16 and 18.
TEST_F(ProcessTest, PeriodicReadStartsWhenThePeriodHasPassed) {
  MakeNoInterfaceLink();
  dev = std::make_unique<CatalogueDevObj>(link.get());
  auto* detail = dev->Add(new Detail(dev.get(), link.get(), PARM_UNREAD, PARM_READABLE));
  SetImage(22, {0x01, 0x80, 0x05});
  detail->DecodeFromUpload();
  // The image's flags are decoded, but the value counts as unknown until read.
  EXPECT_EQ(detail->m_flags[0], 1);
  EXPECT_EQ(detail->m_flags[15], 1);
  EXPECT_EQ(detail->m_flags[16], 1);
  EXPECT_EQ(detail->m_flags[18], 1);
  EXPECT_EQ(detail->m_flags[kFlagUnknownMarker], 1);
  EXPECT_EQ(detail->m_status, PARM_UNKNOWN);
  // Without a period set, a further decode leaves the read machine idle.
  detail->DecodeFromUpload();
  EXPECT_EQ(detail->m_readState, PARM_OP_IDLE);
  detail->SetPeriod(12000);
  detail->DecodeFromUpload();  // monitoring
  detail->DecodeFromUpload();  // first read
  ASSERT_EQ(detail->m_readState, PARM_OP_RUNNING);
  detail->m_readState = PARM_OP_DONE;
  detail->DecodeFromUpload();  // read over
  // 6000 ms after the read ended nothing starts. One more millisecond starts the next read.
  clock.Advance(6000);
  detail->DecodeFromUpload();
  EXPECT_EQ(detail->m_readState, PARM_OP_IDLE);
  clock.Advance(1);
  detail->DecodeFromUpload();
  EXPECT_EQ(detail->m_readState, PARM_OP_RUNNING);
}

// The periodic machine's phases, as the parameters keep them.
constexpr uint16_t kMonitoring = 2;
// These values must match the phases the parameters store in m_uploadPhase.
constexpr uint16_t kReading = 3;

// A monitor under test: its parameter and its machine's phase and read state.
struct Monitor {
  CParameter* parm = nullptr;
  std::function<uint16_t()> phase;
  std::function<ParmOpState&()> readState;
};

template <class T>
Monitor AddMonitor(CatalogueDevObj& dev, CCommObj* link) {
  // Created unread and readable, as the periodic machine needs.
  auto* parm = dev.Add(new Parm<T>(&dev, link, PARM_UNREAD, PARM_READABLE));
  return {parm, [parm] { return parm->m_uploadPhase; },
          [parm]() -> ParmOpState& { return parm->m_readState; }};
}

// A row: the test name, the factory that builds the monitor, and whether it leaves a stuck read
// after the limit.
struct GiveUpCase {
  const char* name;
  Monitor (*add)(CatalogueDevObj&, CCommObj*);
  bool givesUp;
};

// Lets gtest print a row by its name instead of raw bytes.
void PrintTo(const GiveUpCase& c, std::ostream* os) { *os << c.name; }

class MonitorGiveUpTest : public ProcessTest, public ::testing::WithParamInterface<GiveUpCase> {};

// A monitor's read that cannot get the link (nothing is serviced, so it is never sent and
// no reply timeout runs) is given up once it has run longer than 10000 ms; the monitor goes
// back to monitoring and reads again at its next period. SV waits for its read.
TEST_P(MonitorGiveUpTest, ReadStuckWithoutTheLinkIsGivenUpAfterTheLimit) {
  const GiveUpCase& c = GetParam();
  MakeNoInterfaceLink();
  dev = std::make_unique<CatalogueDevObj>(link.get());
  Monitor monitor = c.add(*dev, link.get());
  // All-zero detail bytes only give the monitors an image to take. No flag value is checked.
  SetImage(22, {0x00, 0x00, 0x00});
  monitor.parm->DecodeFromUpload();  // image taken
  monitor.parm->SetPeriod(2000);
  monitor.parm->DecodeFromUpload();  // monitoring
  ASSERT_EQ(monitor.phase(), kMonitoring);
  monitor.parm->DecodeFromUpload();  // the read starts
  ASSERT_EQ(monitor.phase(), kReading);
  ASSERT_EQ(monitor.readState(), PARM_OP_RUNNING);

  // At exactly 10000 ms the read is still kept. The limit is exceeded only beyond it.
  clock.Advance(10000);
  monitor.parm->DecodeFromUpload();
  EXPECT_EQ(monitor.phase(), kReading) << "given up at the limit, not after it";

  clock.Advance(1);
  monitor.parm->DecodeFromUpload();
  // Every monitor except Sv returns to monitoring at 10001 ms.
  const uint16_t afterLimit = c.givesUp ? kMonitoring : kReading;
  EXPECT_EQ(monitor.phase(), afterLimit);

  // Long after, while the read still holds on, the machine stays where it went.
  clock.Advance(50000);
  monitor.parm->DecodeFromUpload();
  EXPECT_EQ(monitor.phase(), afterLimit);
  EXPECT_EQ(monitor.readState(), PARM_OP_RUNNING);

  // The link comes free and the old read ends: a monitor that gave up reads again at once
  // (its period has passed); SV only now sees its read over.
  monitor.readState() = PARM_OP_DONE;
  monitor.parm->DecodeFromUpload();
  if (c.givesUp) {
    EXPECT_EQ(monitor.phase(), kReading);
    EXPECT_EQ(monitor.readState(), PARM_OP_RUNNING);
  } else {
    EXPECT_EQ(monitor.phase(), kMonitoring);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, MonitorGiveUpTest,
    ::testing::Values(GiveUpCase{"PvOutput", &AddMonitor<CParmPvOutput>, true},
                      GiveUpCase{"PvInput", &AddMonitor<CParmPvInput>, true},
                      GiveUpCase{"DetailStatus", &AddMonitor<CParmDetailStatus>, true},
                      GiveUpCase{"Sv", &AddMonitor<CParmSv>, false}),
    [](const ::testing::TestParamInfo<GiveUpCase>& info) { return std::string(info.param.name); });

// Counts outside -127..127 are refused: 128 as a number, and "1234" as text.
TEST_F(ProcessTest, JumpCalibrationCountsAndFrame) {
  MakeNoInterfaceLink();
  dev = std::make_unique<CatalogueDevObj>(link.get());
  auto* jump = dev->Add(new Jump0(dev.get(), link.get(), PARM_VALID, PARM_WRITABLE));
  EXPECT_EQ(jump->SetCommand(128, 0), parm_result::kValueRefused);
  std::string text = "1234";
  EXPECT_FALSE(jump->IsValidText(text));
  text = "-12";
  EXPECT_TRUE(jump->IsValidText(text));
  ASSERT_EQ(jump->SetCommand(-127, 0), parm_result::kStarted);
  ASSERT_EQ(jump->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(jump->m_request, 5), (Bytes{0x00, 0x03, 0x02, 0xC1, 0xFF}));
  // Without an analog box holding the output the calibration is unavailable.
  jump->DecodeFromUpload();
  EXPECT_EQ(jump->m_status, PARM_UNAVAILABLE);
}

// Reply bytes are copied to the front of m_reply. result is the raw DeviceResult expected from
// ParseWriteReply1.
struct StoreReplyCase {
  const char* name;
  Bytes reply;
  DeviceResult result;
};

class StoreReplyTest : public ProcessTest, public ::testing::WithParamInterface<StoreReplyCase> {};

TEST_P(StoreReplyTest, ReplyDecidesStoredBusyOrFailed) {
  MakeDirectLink();
  dev = std::make_unique<CatalogueDevObj>(link.get());
  auto* store = dev->Add(new Store(dev.get(), link.get(), PARM_VALID, PARM_WRITABLE));
  std::copy(GetParam().reply.begin(), GetParam().reply.end(), store->m_reply.begin());
  EXPECT_EQ(store->ParseWriteReply1(), GetParam().result);
}

// Rows one and three differ only in the last byte, 0x00 versus 0x01. Row two changes the second
// byte to 0x03. A 0x20 first byte gives 105 whatever follows.
INSTANTIATE_TEST_SUITE_P(Replies, StoreReplyTest,
                         ::testing::Values(StoreReplyCase{"Stored", {0x10, 0x02, 0x00, 0x00}, 0},
                                           StoreReplyCase{"StillStoring", {0x10, 0x03, 0x00, 0x01}, 2},
                                           StoreReplyCase{"Other", {0x10, 0x02, 0x00, 0x01}, 107},
                                           StoreReplyCase{"NoResponse", {0x20, 0x02, 0x00, 0x00}, 105}),
                         [](const auto& info) { return std::string(info.param.name); });

class DownloadTest : public ProcessTest {
 protected:
  // Builds a complete configuration for Download. withPad false leaves the scratch pad out so its
  // absence can be tested.
  void MakeDevice(bool withPad = true) {
    MakeDirectLink();
    dev = std::make_unique<CatalogueDevObj>(link.get());
    dev->Add(new TestUnits(dev.get(), 51, "inH2O"));
    auto* url = dev->Add(new Url(dev.get(), link.get(), PARM_VALID, PARM_READABLE));
    auto* lrv = dev->Add(new Parm<CParmLowerRangeValue>(dev.get(), link.get(), PARM_VALID));
    auto* urv = dev->Add(new Parm<CParmUpperRangeValue>(dev.get(), link.get(), PARM_VALID));
    auto* damping = dev->Add(new Parm<CParmDamping>(dev.get(), link.get(), PARM_VALID));
    auto* conformity = dev->Add(new Parm<CParmConformity>(dev.get(), link.get(), PARM_VALID));
    tag = dev->Add(new Parm<CParmTagId>(dev.get(), link.get(), PARM_VALID));
    if (withPad) pad = dev->Add(new Parm<CParmScratchPad>(dev.get(), link.get(), PARM_VALID));
    dev->Add(new Parm<CParmFailsafeLumacMode>(dev.get(), link.get(), PARM_VALID))->m_choice = 1;
    dev->Add(new Parm<CParmTesselMode>(dev.get(), link.get(), PARM_VALID))->m_choice = 1;
    dev->Add(new TestChoice(dev.get(), 50, 1, {{1, 0x04}}));
    dev->Add(new TestChoice(dev.get(), 101, 1, {{1, 0x08}}));
    download = dev->Add(new Download(dev.get(), link.get(), PARM_VALID, PARM_WRITABLE));
    url->m_number = 400.0;
    lrv->m_number = 0.0;
    urv->m_number = 0.25;
    damping->m_number = 2.0;
    conformity->m_choice = 1;
    tag->m_valueText = "FT-101";
    if (pad != nullptr) pad->m_valueText = "Boiler feed line, north header";
  }

  Download* download = nullptr;
  Parm<CParmTagId>* tag = nullptr;
  Parm<CParmScratchPad>* pad = nullptr;
};

// Frame 1 carries LRV and URV as three-byte numbers, then 0x8F, which is damping 2.0 (code 15)
// with Square Root. The tag is padded with spaces to eight characters.
TEST_F(DownloadTest, FramesCarryTheConfiguration) {
  MakeDevice();
  ASSERT_EQ(download->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(download->m_request, 19),
            Concat({{0x00, 0x11, 0x02, 0x01}, DeviceNumber(0.0), DeviceNumber(0.25), {0x8F},
                    {'F', 'T', '-', '1', '0', '1', ' ', ' '}}));
  std::string aux;
  tag->GetAuxText(aux);
  EXPECT_EQ(aux, "FT-101");
  // Frame 3 holds the pad's characters 8 to 15: "Boiler f" fills the first eight, leaving "eed
  // line".
  ASSERT_EQ(download->BuildWriteRequest3(), 0);
  EXPECT_EQ(Frame(download->m_request, 13),
            (Bytes{0x00, 0x0B, 0x02, 0xB1, 0x07, 'e', 'e', 'd', ' ', 'l', 'i', 'n', 'e'}));
  // Lumac 1 and Tessel 1, plus the partners' 0x0C, give 0x3C, in the same frame layout as a Lumac
  // write.
  ASSERT_EQ(download->BuildWriteRequest6(), 0);
  EXPECT_EQ(Frame(download->m_request, 10),
            (Bytes{0x00, 0x08, 0x02, 0xB1, 0x04, 0x3C, 0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_EQ(download->BuildWriteRequest7(), 0);
  EXPECT_EQ(Frame(download->m_request, 4), (Bytes{0x00, 0x02, 0x03, 0x91}));
  ASSERT_EQ(download->BuildWriteRequest8(), 0);
  EXPECT_EQ(Frame(download->m_request, 5), (Bytes{0x00, 0x03, 0x00, 0xB1, 0x0B}));
}

TEST_F(DownloadTest, MissingScratchPadFailsUnreadableOneIsSkipped) {
  MakeDevice(false);
  EXPECT_EQ(download->BuildWriteRequest2(), parm_result::kMissingParameter);
  // The device holds the raw link pointer, so it is destroyed before the link.
  dev.reset();
  link.reset();
  MakeDevice(true);
  pad->m_status = PARM_UNKNOWN;
  // An unknown pad gives 120 rather than an error, which the test name calls skipping.
  EXPECT_EQ(download->BuildWriteRequest2(), 120);
}

TEST_F(DownloadTest, DirectFinalReplyNeverSetsAPostDownloadWait) {
  MakeDevice();
  link->longPostDownloadWait = true;
  // A reply byte 2 of 0x02 is accepted and clears both post-download waits. 0x06 is rejected.
  download->m_reply[2] = 0x02;
  EXPECT_EQ(download->ParseWriteReply8(), 0);
  EXPECT_FALSE(link->longPostDownloadWait);
  EXPECT_FALSE(link->shortPostDownloadWait);
  download->m_reply[2] = 0x06;
  EXPECT_EQ(download->ParseWriteReply8(), parm_result::kInvalidOperation);
}

}  // namespace
