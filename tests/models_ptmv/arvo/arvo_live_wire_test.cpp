// The Arvo's live values and its Communication Mode against the simulated transmitter behind
// the interface box (fake clock): PV Output, PV Input and SV read at the monitor's period
// with their frames, values and units, a read the device leaves unanswered, the values the
// box sends by itself in its digital modes, a change of the Communication Mode with the
// store, the final block, the box mode the link expects afterwards and the quiet time the
// device asks for, and a store the device does not finish (in the mode change and in Write to
// Non-Volatile Memory).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "catalogue/range_parameters.h"
#include "models/pressure_temperature_mv/arvo_device.h"
#include "tests/models_ptmv/live_wire_fixture.h"
#include "tests/sim/arvo_device.h"

namespace {

using Mode = InterfaceBox::Mode;

constexpr uint16_t kPvOutput = 35;
constexpr uint16_t kPvInput = 39;
constexpr uint16_t kSv = 43;
constexpr uint16_t kGrossStatus = 46;
constexpr uint16_t kUpperRangeLimit = 26;
constexpr uint16_t kUnits = 51;
constexpr uint16_t kSvUnits = 114;
constexpr uint16_t kCommunicationMode = 101;

// Image byte 32, the mode byte: Failsafe Lumac Mode 1 (0x20), PV Type 1 (0x01), and the
// Tessel Mode and Communication Mode bits of each case.
constexpr uint8_t kModeByte = 0x21;
constexpr uint8_t kSixByteMessages = 0x10;
constexpr uint8_t kTesselCommunication = 0x04;

Bytes Number(double x) {
  uint8_t bytes[3] = {};
  EncodeThreeByteNumber(x, bytes);
  return Bytes(bytes, bytes + 3);
}

// The transmitter's reply behind the box: status, data, and the XOR of both.
Bytes Reply(uint8_t status, const Bytes& data = {}) {
  Bytes reply = {status};
  reply.insert(reply.end(), data.begin(), data.end());
  reply.push_back(InterfaceBox::Xor(reply));
  return reply;
}

// Values put in place without the device, as an upload would leave them.
class Poke : public CParameter {
 public:
  static void Number(CParameter* p, double x) {
    p->*(&Poke::m_number) = x;
    p->*(&Poke::m_status) = PARM_VALID;
  }
  static void Choice(CParameter* p, int16_t c) {
    p->*(&Poke::m_choice) = c;
    p->*(&Poke::m_status) = PARM_VALID;
  }
};

class ArvoLiveWireTest : public LiveWireTest<CDevObjArvo> {
 protected:
  // A kind-1 device with this mode byte behind a box in this mode, uploaded.
  void MakeBox(Mode mode, uint8_t modeByte = kModeByte) {
    UseDevice(1, 23);
    for (unsigned i = 0; i < 8; ++i) device->SetByte(1 + i, static_cast<uint8_t>("PT-205  "[i]));
    device->SetByte(32, modeByte);
    device->Normalise();
    arvo = std::make_unique<ArvoDevice>(*device);
    box.SetMode(mode);
    arvo->Attach(box, &clock);
    MakeBoxLink();
    ASSERT_EQ(Upload(), 0);
    arvo->ClearRequests();
    ClearRecord();
    sink.notices.clear();
  }
  std::unique_ptr<CDevObjArvo> MakeOnline() override {
    return std::make_unique<CDevObjArvo>(&sink, link.get(), true);
  }

  int16_t Choice(uint16_t id) {
    int16_t c = -1;
    EXPECT_EQ(P(id)->GetChoiceEx(c, 1), 0) << id;
    return c;
  }

  // The transmitter requests that reached the box (command 1), with their ticks.
  std::vector<StampedFrame> TransmitterFrames() const {
    std::vector<StampedFrame> frames;
    for (const StampedFrame& frame : ReceivedFrames()) {
      if (frame.bytes[0] == 0x01) frames.push_back(frame);
    }
    return frames;
  }
  // The box frame that carries these transmitter bytes: [01][n][bytes][their XOR][XOR].
  static Bytes Carrying(const Bytes& transmitterBytes) {
    Bytes data = transmitterBytes;
    data.push_back(InterfaceBox::Xor(transmitterBytes));
    return InterfaceBox::MakeRequest(0x01, data);
  }

  std::unique_ptr<ArvoDevice> arvo;
};

// ---- Live values read through the analog box -------------------------------------------------

struct LiveCase {
  const char* name;
  uint16_t id;
  Bytes request;     // the transmitter bytes of the read
  double deviceValue;
  uint16_t unitsId;  // 0: none to set
  int16_t units;
  double shown;
  const char* unitsText;
};

void PrintTo(const LiveCase& c, std::ostream* out) { *out << c.name; }

class ArvoLiveReadTest : public ArvoLiveWireTest, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(ArvoLiveReadTest, ValueIsReadEveryPeriodAndShownInItsUnits) {
  const LiveCase& c = GetParam();
  MakeBox(Mode::Analog);
  Poke::Number(P(kUpperRangeLimit), 400.0);
  if (c.unitsId != 0) Poke::Choice(P(c.unitsId), c.units);
  box.SetTransmitterReply(c.request, Reply(0x00, Number(c.deviceValue)));
  // Unmonitored, the value is never asked for.
  RunFor(20000);
  EXPECT_TRUE(box.TransmitterRequests().empty());
  EXPECT_EQ(Text(c.id), "?????");

  ASSERT_EQ(online->SetPeriodicRead(c.id, true), 0);
  ASSERT_TRUE(RunUntil([&] { return P(c.id)->GetStatusRaw() == PARM_VALID; }));
  EXPECT_DOUBLE_EQ(Shown(c.id), c.shown);
  std::string units;
  ASSERT_EQ(online->GetParameterUnitsText(c.id, units), 0);
  EXPECT_EQ(units, c.unitsText);
  RunFor(30000);
  const std::vector<StampedFrame> frames = TransmitterFrames();
  ASSERT_EQ(frames.size(), 3u);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].bytes, Carrying(c.request)) << i;
    // One period apart; the analog box's 2200 ms of quiet after every answer may hold the
    // decision back by one more round of polls.
    if (i > 0) {
      EXPECT_GT(frames[i].tick - frames[i - 1].tick, CDevObj::kPeriodicReadMs) << i;
      EXPECT_LE(frames[i].tick - frames[i - 1].tick, CDevObj::kPeriodicReadMs + 2200 + kPollRound) << i;
    }
  }

  // The monitor stops: the value is unknown again and the device is asked nothing more.
  ASSERT_EQ(online->SetPeriodicRead(c.id, false), 0);
  RunFor(2 * kPollRound);
  EXPECT_EQ(Text(c.id), "?????");
  ClearRecord();
  RunFor(30000);
  EXPECT_TRUE(TransmitterFrames().empty());
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ArvoLiveReadTest,
    ::testing::Values(
        // PV Output: the fraction of the range, shown in percent.
        LiveCase{"PvOutput", kPvOutput, {0x80}, 0.5, 0, 0, 50.0, "% of Span"},
        // PV Input: the fraction of the upper range limit (400), in the PV's units.
        LiveCase{"PvInput", kPvInput, {0x70}, 0.25, kUnits, 0, 100.0, "inH2O @ 39F"},
        // SV: degrees Celsius, shown in the SV's units.
        LiveCase{"SvCelsius", kSv, {0xB0, 0x00}, 25.0, kSvUnits, 13, 25.0, "°C"},
        LiveCase{"SvFahrenheit", kSv, {0xB0, 0x00}, 25.0, kSvUnits, 14, 77.0, "°F"}),
    [](const ::testing::TestParamInfo<LiveCase>& info) { return std::string(info.param.name); });

// The transmitter's status byte goes to the Gross Status; a read the transmitter leaves
// unanswered makes the value unknown and says "No Response from Device".
TEST_F(ArvoLiveWireTest, ReadReplyStatusAndAnUnansweredReadReachTheGrossStatus) {
  MakeBox(Mode::Analog);
  // The transmitter answers PV Output with this reply, or not at all.
  auto pvReply = std::make_shared<std::optional<Bytes>>(Reply(0x01, Number(0.5)));
  box.SetTransmitter([this, pvReply](const Bytes& request) -> std::optional<Bytes> {
    if (request == Bytes{0x80}) return *pvReply;
    return arvo->BoxReply(request);
  });
  ASSERT_EQ(online->SetPeriodicRead(kPvOutput, true), 0);
  ASSERT_TRUE(RunUntil([&] { return Shown(kPvOutput) == 50.0; }));
  EXPECT_EQ(Flags(kGrossStatus)[0], 1);  // "Non-Critical Status"
  EXPECT_EQ(Flags(kGrossStatus)[3], 0);

  pvReply->reset();
  double read = 0.0;
  ASSERT_EQ(online->ReadParameterNumber(kPvOutput, read, 2, kPvOutput), 0);
  EXPECT_EQ(UntilNotice(kPvOutput), 105);
  EXPECT_EQ(read, PARM_NO_VALUE);
  EXPECT_EQ(Text(kPvOutput), "?????");
  EXPECT_EQ(P(kPvOutput)->GetStatusRaw(), PARM_UNKNOWN);
  EXPECT_EQ(Flags(kGrossStatus)[3], 1);  // "No Response from Device"
  EXPECT_EQ(link->GetState(), 0);

  // The monitor asks again at its period and shows the value once the device answers.
  *pvReply = Reply(0x00, Number(0.25));
  ASSERT_TRUE(RunUntil([&] { return Shown(kPvOutput) == 25.0; }, 20000));
  EXPECT_EQ(Flags(kGrossStatus)[0], 0);
}

// The user asks for the SV (as the monitor's SV button does) just after the monitor's own
// read was answered and before the monitor looked at its end. The device object takes the
// end of the user's read; the monitor, which waits for its reads without a time limit, must
// still go on reading at its period.
TEST_F(ArvoLiveWireTest, SvMonitorGoesOnAfterAUserReadTookTheEndOfTheRead) {
  MakeBox(Mode::Analog);
  box.SetTransmitterReply({0xB0, 0x00}, Reply(0x00, Number(25.0)));
  ASSERT_EQ(online->SetPeriodicRead(kSv, true), 0);
  ASSERT_TRUE(RunUntil([&] { return Shown(kSv) == 25.0; }));
  double read = 0.0;
  ASSERT_EQ(online->ReadParameterNumber(kSv, read, 2, kSv), 0);
  ASSERT_EQ(UntilNotice(kSv), 0);
  EXPECT_EQ(read, 25.0);
  RunFor(30000);
  const std::vector<StampedFrame> frames = TransmitterFrames();
  ASSERT_EQ(frames.size(), 4u);  // the monitor's first, the user's, then two more periods
  EXPECT_GT(frames[2].tick - frames[0].tick, CDevObj::kPeriodicReadMs);
  EXPECT_LE(frames[2].tick - frames[0].tick, CDevObj::kPeriodicReadMs + 2200 + kPollRound);
}

// ---- Values the box sends by itself ----------------------------------------------------------

// In the digital modes the box passes on the values the transmitter sends: PV Output and SV
// take them as they come, between the monitor's own reads, and their first byte carries the
// alert.
TEST_F(ArvoLiveWireTest, DigitalBoxValueMessagesAreShownWithoutAskingTheDevice) {
  MakeBox(Mode::Tessel6, kModeByte | kSixByteMessages | kTesselCommunication);
  ASSERT_EQ(link->GetModemMode(), 3);
  box.SetTransmitterReply({0x80}, Reply(0x00, Number(0.5)));
  box.SetTransmitterReply({0xB0, 0x00}, Reply(0x00, Number(20.0)));
  ASSERT_EQ(online->SetPeriodicRead(kPvOutput, true), 0);
  ASSERT_EQ(online->SetPeriodicRead(kSv, true), 0);
  ASSERT_TRUE(RunUntil([&] { return Shown(kPvOutput) == 50.0 && Shown(kSv) == 20.0; }));
  RunFor(kPollRound);
  ClearRecord();

  const auto message = [](uint8_t first, double x) {
    Bytes data = {first};
    const Bytes number = Number(x);
    data.insert(data.end(), number.begin(), number.end());
    data.push_back(0x00);
    data.push_back(0x00);
    return InterfaceBox::MakeUnsolicited(data);
  };
  // One message at a time, as the box sends them, each taken in before the next comes.
  SendFromBox(message(0x04, 0.75));  // PV 1
  RunFor(2 * kPollRound);
  EXPECT_EQ(Shown(kPvOutput), 75.0);
  SendFromBox(message(0x07, 30.0));  // SV
  RunFor(2 * kPollRound);
  EXPECT_EQ(Shown(kSv), 30.0);
  EXPECT_EQ(Shown(kPvOutput), 75.0);
  EXPECT_FALSE(link->IsPvAlert(1));
  EXPECT_TRUE(TransmitterFrames().empty());

  // A PV 1 value in alert.
  SendFromBox(message(0xE4, 0.875));
  RunFor(2 * kPollRound);
  EXPECT_EQ(Shown(kPvOutput), 87.5);
  EXPECT_TRUE(link->IsPvAlert(1));
  EXPECT_EQ(Flags(kGrossStatus)[0], 1);
  EXPECT_TRUE(TransmitterFrames().empty());
  EXPECT_EQ(link->GetModemMode(), 3);
}

// ---- Communication Mode through the box ------------------------------------------------------

struct ModeCase {
  const char* name;
  Mode box;
  uint8_t modeByte;      // image byte 32 before the change
  int16_t newMode;       // 0 analog, 1 Tessel
  int storingTimes;      // store answers "still storing" this often
  uint8_t finalStatus;   // the transmitter status of the final block's reply
  std::vector<Bytes> requests;
  int result;
  short modemMode;       // the link's box mode afterwards
  uint32_t quietMs;      // the quiet time the final reply asks for (0: none)
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class ArvoCommunicationModeTest : public ArvoLiveWireTest,
                                  public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ArvoCommunicationModeTest, ChangeSendsItsRequestsAndLeavesTheBoxModeInLine) {
  const ModeCase& c = GetParam();
  MakeBox(c.box, c.modeByte);
  ASSERT_EQ(Choice(kCommunicationMode), (c.modeByte & kTesselCommunication) ? 1 : 0);
  arvo->StoringTimes(c.storingTimes);
  arvo->SetFinalStatus(c.finalStatus);
  // The box notices the transmitter's new mode once the change is complete.
  const Mode boxAfter = c.modemMode == 1 ? Mode::Analog : c.modemMode == 2 ? Mode::Tessel4 : Mode::Tessel6;
  uint32_t finalSent = 0;
  afterTick = [&] {
    const std::vector<Bytes> requests = arvo->Requests();
    if (finalSent == 0 && std::find(requests.begin(), requests.end(), Bytes{0xB1, 0x0B}) != requests.end()) {
      finalSent = clock.Tick();
      box.SetMode(boxAfter);
    }
  };
  const uint32_t start = clock.Tick();
  ASSERT_EQ(online->WriteParameterChoice(kCommunicationMode, c.newMode, 0, kCommunicationMode), 0);
  ASSERT_EQ(UntilNotice(kCommunicationMode), c.result);
  const uint32_t ended = clock.Tick();
  afterTick = nullptr;

  EXPECT_EQ(arvo->Requests(), c.requests);
  const std::vector<StampedFrame> frames = TransmitterFrames();
  ASSERT_EQ(frames.size(), c.requests.size());
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].bytes, Carrying(c.requests[i])) << i;
  EXPECT_EQ(link->GetModemMode(), c.modemMode);
  EXPECT_EQ(link->GetState(), 0);
  EXPECT_FALSE(link->longPostDownloadWait);
  EXPECT_FALSE(link->shortPostDownloadWait);
  if (c.result == 0) {
    EXPECT_EQ(Choice(kCommunicationMode), c.newMode);
    EXPECT_EQ(device->Byte(32) & kTesselCommunication, c.newMode == 1 ? kTesselCommunication : 0);
  }
  if (c.quietMs != 0) {
    // The device object keeps the line quiet for the time the final reply asks for, counted
    // from that reply; then the write waits one second for the box to settle.
    ASSERT_NE(finalSent, 0u);
    EXPECT_GE(ended - finalSent, c.quietMs + 1000);
    EXPECT_LE(ended - finalSent, c.quietMs + 1000 + 2 * kPollRound);
  } else if (c.requests.size() == 1) {
    EXPECT_LT(ended - start, 5000u);
  }
  // The box keeps reporting the mode the link now expects.
  RunFor(5000);
  EXPECT_EQ(link->GetModemMode(), c.modemMode);
}

const Bytes kStore = {0x91};
const Bytes kFinal = {0xB1, 0x0B};
Bytes ModeWrite(uint8_t modeByte) { return {0xB1, 0x04, modeByte, 0xFF, 0xFF, 0xFF, 0xFF}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, ArvoCommunicationModeTest,
    ::testing::Values(
        ModeCase{"AnalogBoxToSixByteTessel", Mode::Analog, kModeByte | kSixByteMessages, 1, 0, 0x00,
                 {ModeWrite(0x35), kStore, kFinal}, 0, 3, 15000},
        ModeCase{"AnalogBoxToFourByteTessel", Mode::Analog, kModeByte, 1, 0, 0x00,
                 {ModeWrite(0x25), kStore, kFinal}, 0, 2, 15000},
        ModeCase{"StoreRepeatedWhileTheDeviceStores", Mode::Analog, kModeByte, 1, 2, 0x00,
                 {ModeWrite(0x25), kStore, kStore, kStore, kFinal}, 0, 2, 15000},
        ModeCase{"BusyFinalReplyAsksForTheShortQuietTime", Mode::Analog, kModeByte, 1, 0, 0x50,
                 {ModeWrite(0x25), kStore, kFinal}, 0, 2, 5000},
        ModeCase{"TesselBoxToAnalog", Mode::Tessel6, kModeByte | kSixByteMessages | 0x04, 0, 0, 0x00,
                 {ModeWrite(0x31), kStore, kFinal}, 0, 1, 15000},
        // The box already agrees: the mode byte alone.
        ModeCase{"TesselBoxStaysTessel", Mode::Tessel6, kModeByte | kSixByteMessages | 0x04, 1, 0,
                 0x00, {ModeWrite(0x35)}, 0, 3, 0},
        ModeCase{"AnalogBoxStaysAnalog", Mode::Analog, kModeByte | kSixByteMessages | 0x04, 0, 0,
                 0x00, {ModeWrite(0x31)}, 0, 1, 0},
        // A final reply of any other status fails the change; the box mode stays.
        ModeCase{"RefusedFinalReplyFails", Mode::Analog, kModeByte, 1, 0, 0x20,
                 {ModeWrite(0x25), kStore, kFinal}, 107, 1, 0}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// ---- A store the transmitter does not finish --------------------------------------------------

constexpr uint16_t kWriteToNonVolatileMemory = 47;

struct StoreCase {
  const char* name;
  uint16_t id;       // the write: Communication Mode to Tessel, or Write to Non-Volatile Memory
  int storingTimes;  // the store is answered "still storing" this often
  int result;
};

void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }

class ArvoStoreTest : public ArvoLiveWireTest, public ::testing::WithParamInterface<StoreCase> {};

// The store goes out again while the transmitter answers that it is still storing, for a
// minute at most: one still storing after that ends the write with 109 (device busy), the
// store its last request; one that finishes within the minute ends it as before.
TEST_P(ArvoStoreTest, TheStoreIsSentAgainForAMinuteAtMost) {
  const StoreCase& c = GetParam();
  MakeBox(Mode::Analog);
  arvo->StoringTimes(c.storingTimes);
  // The box takes the new communication mode once the final block went out.
  afterTick = [this] {
    const std::vector<Bytes> requests = arvo->Requests();
    if (std::find(requests.begin(), requests.end(), kFinal) != requests.end()) box.SetMode(Mode::Tessel4);
  };
  const uint32_t start = clock.Tick();
  if (c.id == kCommunicationMode) {
    ASSERT_EQ(online->WriteParameterChoice(kCommunicationMode, 1, 0, kCommunicationMode), 0);
  } else {
    ASSERT_EQ(online->WriteParameterCommand(kWriteToNonVolatileMemory, 0, 0, kWriteToNonVolatileMemory), 0);
  }
  ASSERT_EQ(UntilNotice(c.id, 3 * CParameter::kStateWaitLimitMs), c.result);
  const uint32_t ended = clock.Tick();
  afterTick = nullptr;
  const std::vector<Bytes> requests = arvo->Requests();
  const auto stores = std::count(requests.begin(), requests.end(), kStore);
  if (c.result == 0) {
    EXPECT_EQ(stores, c.storingTimes + 1);
  } else {
    EXPECT_GE(ended - start, CParameter::kStateWaitLimitMs);
    EXPECT_LE(ended - start, CParameter::kStateWaitLimitMs + 10000);
    EXPECT_GT(stores, 10);
    EXPECT_EQ(requests.back(), kStore);
  }
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArvoStoreTest,
    ::testing::Values(StoreCase{"ModeChangeStoredAtTheFifthAsking", kCommunicationMode, 4, 0},
                      StoreCase{"ModeChangeNeverStored", kCommunicationMode, 1000000, 109},
                      StoreCase{"NonVolatileWriteStoredAtTheFifthAsking", kWriteToNonVolatileMemory, 4, 0},
                      StoreCase{"NonVolatileWriteNeverStored", kWriteToNonVolatileMemory, 1000000, 109}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// The transmitter answers the store "busy" (the box passes its status on): the store is sent
// again, with the link kept, until it is taken; then the final block.
TEST_F(ArvoLiveWireTest, BusyStoreDuringAModeChangeIsSentAgain) {
  MakeBox(Mode::Analog);
  auto busy = std::make_shared<int>(2);
  box.SetTransmitter([this, busy](const Bytes& request) -> std::optional<Bytes> {
    std::optional<Bytes> reply = arvo->BoxReply(request);
    if (request == kStore && *busy > 0) {
      --*busy;
      return Reply(0x50, {0x00});
    }
    return reply;
  });
  afterTick = [this] {
    const std::vector<Bytes> requests = arvo->Requests();
    if (std::find(requests.begin(), requests.end(), kFinal) != requests.end()) box.SetMode(Mode::Tessel4);
  };
  ASSERT_EQ(online->WriteParameterChoice(kCommunicationMode, 1, 0, kCommunicationMode), 0);
  ASSERT_EQ(UntilNotice(kCommunicationMode), 0);
  afterTick = nullptr;
  EXPECT_EQ(arvo->Requests(), (std::vector<Bytes>{ModeWrite(0x25), kStore, kStore, kStore, kFinal}));
  // Each attempt is the same store frame through the box.
  std::vector<Bytes> carried;
  for (const StampedFrame& frame : TransmitterFrames()) carried.push_back(frame.bytes);
  EXPECT_EQ(carried, (std::vector<Bytes>{Carrying(ModeWrite(0x25)), Carrying(kStore), Carrying(kStore),
                                         Carrying(kStore), Carrying(kFinal)}));
  EXPECT_EQ(link->GetModemMode(), 2);
  EXPECT_EQ(link->GetState(), 0);
}

// ---- Set LRV and Set Span: the range the reply carries ---------------------------------------

// The reply to Set LRV and Set Span carries the transmitter's new lower range value and span
// (fractions of the upper range limit) as 3-byte numbers: through the box in analog mode
// after four other bytes (reply bytes 7-9 and 10-12), otherwise at once (reply bytes 3-5 and
// 6-8). The LRV is stored and the URV set to LRV + span.
struct RangeReplyCase {
  const char* name;
  uint16_t id;
  Bytes request;
  Mode mode;
  Bytes data;  // the transmitter's reply data after its status byte
};

void PrintTo(const RangeReplyCase& c, std::ostream* out) { *out << c.name; }

class ArvoRangeReplyTest : public ArvoLiveWireTest, public ::testing::WithParamInterface<RangeReplyCase> {};

// -0.5 is C0 80 00 and 1.0 is 41 80 00 in the transmitter's 3-byte numbers; 111.0 is
// 47 DE 00 and stands in the place the other layout reads.
const Bytes kAnalogData = {0x47, 0xDE, 0x00, 0x00, 0xC0, 0x80, 0x00, 0x41, 0x80, 0x00};
const Bytes kTesselData = {0xC0, 0x80, 0x00, 0x41, 0x80, 0x00, 0x47, 0xDE, 0x00, 0x00};

TEST_P(ArvoRangeReplyTest, ReplyGivesTheNewLowerAndUpperRangeValues) {
  const RangeReplyCase& c = GetParam();
  MakeBox(c.mode);
  Poke::Choice(P(kUnits), 0);  // inH2O @ 39F
  Poke::Number(P(kUpperRangeLimit), 400.0);
  Poke::Number(P(1), 0.0);
  Poke::Number(P(9), 0.25);
  box.SetTransmitterReply(c.request, Reply(0x00, c.data));
  ASSERT_EQ(online->WriteParameterCommand(c.id, 0, 0, c.id), 0);
  ASSERT_EQ(UntilNotice(c.id), 0);
  double lrv = 0.0;
  double urv = 0.0;
  double span = 0.0;
  ASSERT_EQ(P(1)->GetNumberEx(lrv, 3), 0);
  ASSERT_EQ(P(9)->GetNumberEx(urv, 3), 0);
  ASSERT_EQ(P(5)->GetNumberEx(span, 3), 0);
  EXPECT_EQ(lrv, -0.5);
  EXPECT_EQ(urv, 0.5);
  // The Span follows the new range values: -200 to 200 inH2O.
  EXPECT_EQ(span, 400.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArvoRangeReplyTest,
    ::testing::Values(RangeReplyCase{"SetLrvAnalog", 57, {0x14}, Mode::Analog, kAnalogData},
                      RangeReplyCase{"SetSpanAnalog", 61, {0x24}, Mode::Analog, kAnalogData},
                      RangeReplyCase{"SetLrvTessel", 57, {0x14}, Mode::Tessel6, kTesselData},
                      RangeReplyCase{"SetSpanTessel", 61, {0x24}, Mode::Tessel4, kTesselData}),
    [](const ::testing::TestParamInfo<RangeReplyCase>& info) { return std::string(info.param.name); });

}  // namespace
