// The Elvix download against the simulated transmitter behind the interface box: the
// frames in order, the requests left out for values that cannot be read, the end with 120
// before the first write, the failsafes the device holds, the store repeated while the
// device is busy, and the quiet time after the final reply.
// Time is the fake clock.

#include <algorithm>
#include <optional>
#include <string>

#include "tests/models_ptmv/elvix/elvix_download_fixture.h"
#include "tests/models_ptmv/refused_download.h"

namespace {

TEST_F(ElvixDownloadTest, SendsTheConfigurationInOrderAndLeavesOutWhatCannotBeRead) {
  MakeBox(InterfaceBox::Mode::Analog);
  device->SetByte(258, 0xC3);  // both failsafes the document never sets on, compensation 3
  CDevObjElvix doc;
  FillDocument(doc);
  ASSERT_EQ(Download(doc), 0);
  // No upload before the download: it reads the transmitter's identification and range
  // limits first. Superheated steam at the standard subtype: the compensation mode and
  // failsafes are not offered, and go out as the transmitter holds them, read from it first
  // too. No flow coefficient applies (requests 30-57 left out), the Units Tag and cutoffs
  // have no value, the design pressure is not used, and the design density goes where the
  // design temperature goes.
  const Bytes blank(8, ' ');
  std::vector<Bytes> expected = LimitsRead();
  const std::vector<Bytes> configuration = {
      {0xB0, 0x1A},
      {0xB1, 0x1A, 0x02, 0xC3},
      {0xB1, 0x05, 0x01, 0x80 | 0x40 | 0x20 | 0x11, 0xFF, 0xFF, 0xFF},
      Join({{0xF1, 0x43}, Number(1000.0)}),
      Join({{0x41}, Bytes{'F', 'T', '-', '7', ' ', ' ', ' ', ' '}}),
      Join({{0x11}, Number(0.0), Number(0.5)}),
      Join({{0xF1, 0x05}, Number(0.0), Number(0.5)}),
      Join({{0xF1, 0x06}, Number(0.0), Number(0.5)}),
      Join({{0xF1, 0x07}, Number(0.0), Number(0.5)}),
      {0x31, 0x80},
      {0xF1, 0x0D, 0x00},
      {0xF1, 0x0E, 0x00},
      {0xF1, 0x0F, 0x00},
      Join({{0xB1, 0x06}, Bytes{'P', 'A', 'D', ' ', ' ', ' ', ' ', ' '}}),
      Join({{0xB1, 0x07}, blank}),
      Join({{0xB1, 0x08}, blank}),
      Join({{0xB1, 0x09}, blank}),
      Join({{0xB1, 0x00}, Number(1.0)}),
      Join({{0xB1, 0x22, 0x06}, Number(0.5), {0xFF, 0xFF, 0xFF}}),
      {0xF1, 0x4D, 0x00},
      {0xF1, 0x4E, 0x00},
      {0xF1, 0x4F, 0x00},
      {0xB1, 0x18, 0x01},
      {0xB1, 0xE0, 0x03},
      Join({{0xB1, 0x1B, 0x01}, Number(0.0)}),
      Join({{0xB1, 0x1B, 0x02}, Number(0.0)}),
      {0xB1, 0x04, 0x13, 0xC0, 0xFF, 0xFF, 0xFF},
      {0x91},
      {0xB1, 0x0B}};
  expected.insert(expected.end(), configuration.begin(), configuration.end());
  EXPECT_EQ(Sent(), expected);
  EXPECT_EQ(link->GetState(), 0);
}

// A value the download cannot send ends it before its first request, not halfway: every
// request is built first, so the device keeps its whole configuration (nothing is written,
// nothing stored) and the failure names the value. The values are those of the input block
// (request 2), the tag (4), the scratch pad (13), the output selection (23, whose parameter
// the device object lacks) and the mode block (58).
class ElvixRefusedDownloadTest : public ElvixDownloadTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  std::unique_ptr<CDevObj> NewOnlineDevice() override {
    if (!GetParam().missing) return ElvixDownloadTest::NewOnlineDevice();
    return std::make_unique<DeviceWithout<CDevObjElvix>>(GetParam().id, &sink, link.get(), true);
  }
};

TEST_P(ElvixRefusedDownloadTest, EndsBeforeTheFirstWriteNamingTheValue) {
  const StopCase& c = GetParam();
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjElvix doc;
  FillDocument(doc);
  if (!c.missing) doc.GetParameter(c.id)->ResetValue();
  const std::vector<uint8_t> before = ImageBytes(*device);
  EXPECT_EQ(Download(doc), c.result);
  const std::vector<Bytes> sent = Sent();
  // The reads of the transmitter's limits and of the failsafes the document does not set
  // change nothing.
  const auto writes = std::count_if(sent.begin(), sent.end(), [](const Bytes& r) { return !IsRead(r); });
  ExpectRefusedBeforeTheFirstWrite(c, static_cast<size_t>(writes), before, *device, *link, *online);
}

INSTANTIATE_TEST_SUITE_P(Values, ElvixRefusedDownloadTest,
                         ::testing::Values(StopCase{"LineFilter", 98, false, 120},
                                           StopCase{"Tag", 0, false, 120},
                                           StopCase{"ScratchPad", 34, false, 120},
                                           StopCase{"PvType", 50, false, 120},
                                           StopCase{"OutputSelectionMissing", 116, true, 231}),
                         StopCaseName);

// The differential-pressure and Reynolds failsafes are never offered, so the document has no
// value for them: the download sends them as the device holds them (image byte 258, read by
// the upload before the download, or without one by the download itself before its first
// write) and leaves each on or off as it was. A compensation mode the document's algorithm
// hides is kept the same way, not reset to 0.
struct FailsafeCase {
  const char* name;
  uint8_t bits;  // 0x40 differential pressure, 0x80 Reynolds, 0x0F the compensation mode
  uint8_t mask;  // the bits of byte 258 the row is about
  bool hideCompensation;
  bool uploadFirst = true;
};

void PrintTo(const FailsafeCase& c, std::ostream* out) { *out << c.name; }

class ElvixFailsafeTest : public ElvixDownloadTest, public ::testing::WithParamInterface<FailsafeCase> {};

TEST_P(ElvixFailsafeTest, DownloadKeepsTheFailsafesTheDeviceHolds) {
  const FailsafeCase& c = GetParam();
  MakeBox(InterfaceBox::Mode::Analog);
  device->SetByte(258, static_cast<uint8_t>((device->Byte(258) & ~c.mask) | c.bits));
  if (c.uploadFirst) ASSERT_EQ(Upload(), 0);
  CDevObjElvix doc;
  FillDocument(doc);
  if (c.hideCompensation) doc.GetParameter(105)->MakeUnavailable();
  ASSERT_EQ(Download(doc), 0);
  const std::vector<Bytes> sent = Sent();
  // After the upload of this transmitter nothing is read again; without it, its limits and
  // then its failsafes are.
  const size_t block = c.uploadFirst ? 0 : LimitsRead().size() + 1;
  ASSERT_GT(sent.size(), block);
  if (!c.uploadFirst) EXPECT_EQ(sent[block - 1], (Bytes{0xB0, 0x1A}));
  ASSERT_EQ(sent[block].size(), 4u);
  EXPECT_EQ(sent[block][0], 0xB1);
  EXPECT_EQ(sent[block][3] & c.mask, c.bits);
  EXPECT_EQ(device->Byte(258) & c.mask, c.bits);
}

INSTANTIATE_TEST_SUITE_P(Devices, ElvixFailsafeTest,
                         ::testing::Values(FailsafeCase{"DiffPressureOn", 0x40, 0xC0, false},
                                           FailsafeCase{"ReynoldsOn", 0x80, 0xC0, false},
                                           FailsafeCase{"HiddenCompensationMode", 0x02, 0x0F, true},
                                           FailsafeCase{"ReynoldsOnWithoutAnUpload", 0x80, 0xC0, false, false},
                                           FailsafeCase{"DiffPressureOffWithoutAnUpload", 0x00, 0xC0, false, false},
                                           FailsafeCase{"HiddenCompensationWithoutAnUpload", 0x02, 0x0F, true, false},
                                           // A compensation code no choice stands for.
                                           FailsafeCase{"UnnamedCompensation", 0x07, 0x0F, true},
                                           FailsafeCase{"UnnamedCompensationWithoutAnUpload", 0x0B, 0x0F, true, false}),
                         [](const ::testing::TestParamInfo<FailsafeCase>& info) {
                           return std::string(info.param.name);
                         });

// Without an upload before the download, a transmitter that refuses (or does not answer) the
// read of its failsafes stops the download there with nothing written (112, as a failed
// read-back of the magnetic flow meters' download), the message naming the first failsafe
// the download could not learn and saying why nothing was written.
struct HeldReadCase {
  const char* name;
  std::optional<Bytes> answer;  // the transmitter's reply to B0 1A; none: silence
  int result;
};

void PrintTo(const HeldReadCase& c, std::ostream* out) { *out << c.name; }

class ElvixHeldReadTest : public ElvixDownloadTest, public ::testing::WithParamInterface<HeldReadCase> {};

TEST_P(ElvixHeldReadTest, AFailedReadOfTheHeldFailsafesStopsBeforeTheFirstWrite) {
  const HeldReadCase& c = GetParam();
  MakeBox(InterfaceBox::Mode::Analog);
  box.SetTransmitter([this, &c](const Bytes& request) -> std::optional<Bytes> {
    if (request.size() >= 2 && request[0] == 0xB0 && request[1] == 0x1A) {
      elvix->BoxReply(request);  // recorded as the transmitter's
      return c.answer;
    }
    return elvix->BoxReply(request);
  });
  CDevObjElvix doc;
  FillDocument(doc);
  EXPECT_EQ(Download(doc), c.result);
  std::vector<Bytes> reads = LimitsRead();
  reads.push_back({0xB0, 0x1A});
  EXPECT_EQ(Sent(), reads);
  EXPECT_EQ(link->GetState(), 0);
  std::string message;
  ASSERT_EQ(online->FormatDeviceError(93, static_cast<uint16_t>(c.result), message), 0);
  EXPECT_EQ(message, online->GetParameter(105)->GetName() +
                         " could not be read from the transmitter. The download sends it as the transmitter holds "
                         "it, so it stopped before writing anything.  Error Code (" +
                         std::to_string(c.result) + ").");
}

INSTANTIATE_TEST_SUITE_P(Answers, ElvixHeldReadTest,
                         ::testing::Values(HeldReadCase{"Refused", Bytes{0x20, 0x20}, 112},
                                           HeldReadCase{"Silent", std::nullopt, 112}),
                         [](const ::testing::TestParamInfo<HeldReadCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ElvixDownloadTest, UnreadableAlgorithmSkipsOnlyTheAlgorithmBlock) {
  MakeBox(InterfaceBox::Mode::Analog);
  afterDeviceCheck = true;
  CDevObjElvix doc;
  FillDocument(doc);
  doc.GetParameter(103)->ResetValue();
  ASSERT_EQ(Download(doc), 0);
  const std::vector<Bytes> sent = Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0][1], 0x05);  // the input block comes first
  EXPECT_EQ(sent.back(), (Bytes{0xB1, 0x0B}));
}

TEST_F(ElvixDownloadTest, BusyStoreThroughTheBoxIsSentAgain) {
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjElvix doc;
  FillDocument(doc);
  elvix->StoringTimes(2);
  ASSERT_EQ(Download(doc), 0);
  const std::vector<Bytes> sent = Sent();
  const auto stores = std::count(sent.begin(), sent.end(), Bytes{0x91});
  EXPECT_EQ(stores, 3);
}

// A transmitter that answers the store "still storing", or busy through the box, has it sent
// again at most five times: a sixth such answer ends the download as busy (109) and nothing
// more goes out; five leave it to finish.
struct StoreCase {
  const char* name;
  bool busy;  // busy through the box, else "still storing"
  int times;
  int result;
};

void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }

class ElvixStoreRepeatTest : public ElvixDownloadTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(ElvixStoreRepeatTest, FiveRepeatsThenTheDownloadEndsAsBusy) {
  const StoreCase& c = GetParam();
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjElvix doc;
  FillDocument(doc);
  if (c.busy) {
    elvix->StoreStatusTimes(0x50, c.times);  // the transmitter's busy status
  } else {
    elvix->StoringTimes(c.times);
  }
  EXPECT_EQ(Download(doc), c.result);
  const std::vector<Bytes> sent = Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), Bytes{0x91}), 6);
  EXPECT_EQ(sent.back(), c.result == 0 ? (Bytes{0xB1, 0x0B}) : (Bytes{0x91}));
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, ElvixStoreRepeatTest,
                         ::testing::Values(StoreCase{"StoringFiveTimes", false, 5, 0},
                                           StoreCase{"StoringSixTimes", false, 6, 109},
                                           StoreCase{"StoringForEver", false, 1000, 109},
                                           StoreCase{"BusyFiveTimes", true, 5, 0},
                                           StoreCase{"BusySixTimes", true, 6, 109}),
                         [](const ::testing::TestParamInfo<StoreCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ElvixDownloadTest, FinalReplyAsksForQuietTime) {
  struct Case { uint8_t status; bool longWait; bool shortWait; };
  const Case cases[] = {{0x00, true, false}, {0x50, false, true}};
  for (const Case& c : cases) {
    MakeBox(InterfaceBox::Mode::Analog);
    CDevObjElvix doc;
    FillDocument(doc);
    elvix->SetFinalStatus(c.status);
    ASSERT_EQ(StartDownload(doc), 0);
    for (int i = 0; i < 40000 && !link->longPostDownloadWait && !link->shortPostDownloadWait; ++i) {
      PollTick();
    }
    EXPECT_EQ(link->longPostDownloadWait, c.longWait);
    EXPECT_EQ(link->shortPostDownloadWait, c.shortWait);
    for (int i = 0; i < 40000 && sink.notices.empty(); ++i) PollTick();
    ASSERT_FALSE(sink.notices.empty());
    EXPECT_EQ(sink.notices.back().status & op_status::kResultMask, 0);
    online.reset();
    sink.notices.clear();
    link.reset();
  }
}

TEST_F(ElvixDownloadTest, OfflineDownloadIsRefused) {
  CDevObjElvix doc;
  EXPECT_EQ(doc.GetParameter(93)->SetValueText("", 0), 101);
}

}  // namespace
