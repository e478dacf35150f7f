// How an Arvo or Zorvik download ends: invalid, busy and box-busy answers repeated four
// times and then fatal, a box that is busy at the store, the final reply's quiet times and
// its 107 (through the box and through the direct interface), the interface box's mode after
// a download into a digital device, the meter requests left out when the hardware has no
// meter, and a device object that lacks a parameter the sequence needs (231, before the
// first request). Time is the fake clock.

#include <algorithm>

#include "models/pressure_temperature_mv/arvo_parameters.h"
#include "tests/models_ptmv/arvo/arvo_download_fixture.h"
#include "tests/models_ptmv/refused_download.h"
#include "tests/sim/direct_tessel_target.h"

namespace {

constexpr size_t kRequests = 13;  // the whole sequence, meter requests included
const Bytes kRange = {0x11};
const Bytes kStore = {0x91};
const Bytes kFinalBlock = {0xB1, 0x0B};

class ArvoDownloadEndTest : public ArvoDownloadTest {
 protected:
  // The transmitter requests on the line, those the box answered itself included: the
  // payload of each box frame 1 without its XOR.
  std::vector<Bytes> LineRequests() const {
    std::vector<Bytes> requests;
    for (const Bytes& frame : box.Frames()) {
      if (frame[0] == 1 && frame.size() >= 4) requests.emplace_back(frame.begin() + 2, frame.end() - 2);
    }
    return requests;
  }
  size_t Sent(const Bytes& prefix) const {
    const std::vector<Bytes> requests = LineRequests();
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [&prefix](const Bytes& r) {
      return r.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), r.begin());
    }));
  }

  // Polls the download until the device has answered its store request.
  void PollUntilStored() {
    for (int i = 0; i < 20000 && Sent(kStore) == 0; ++i) PollTick();
    ASSERT_EQ(Sent(kStore), 1u);
  }
};

// --- Repeated answers ----------------------------------------------------------------------

struct RepeatCase {
  const char* name;
  Bytes prefix;     // the request that meets the answer
  Bytes answer;     // transmitter bytes; empty: the box answers status 6 instead
  int times;
  int result;
  size_t requests;  // requests the device saw
};

class ArvoRepeatTest : public ArvoDownloadEndTest, public ::testing::WithParamInterface<RepeatCase> {};

// An invalid answer (106), a busy device (109), a box that reports the transmitter busy
// (260, which the range reply's header check turns into 106) and an answer of the wrong
// length (106) are each sent again four times: a fifth such answer ends the download with
// it, four leave it to go on.
TEST_P(ArvoRepeatTest, FourRepeatsThenTheCodeEndsTheDownload) {
  const RepeatCase& c = GetParam();
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjArvo doc;
  FillDocument(doc);
  if (c.answer.empty()) {
    box.StatusFault(6, 0, c.times);
  } else {
    arvo->AnswerTimes(c.prefix, c.answer, c.times);
  }
  EXPECT_EQ(Download(doc), c.result);
  const std::vector<Bytes> requests = LineRequests();
  EXPECT_EQ(requests.size(), c.requests);
  EXPECT_EQ(Sent(c.prefix), std::min<size_t>(static_cast<size_t>(c.times) + 1, 5));
  if (c.result == 0) {
    EXPECT_EQ(requests.back(), kFinalBlock);
  } else {
    EXPECT_EQ(requests.back()[0], c.prefix[0]);
  }
  EXPECT_EQ(link->deviceBusyRetries, 0);
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ArvoRepeatTest,
    ::testing::Values(RepeatCase{"InvalidFourTimes", kRange, {0x10}, 4, 0, kRequests + 4},
                      RepeatCase{"InvalidFiveTimes", kRange, {0x10}, 5, 106, 5},
                      RepeatCase{"BusyFourTimes", kRange, {0x50}, 4, 0, kRequests + 4},
                      RepeatCase{"BusyFiveTimes", kRange, {0x50}, 5, 109, 5},
                      RepeatCase{"WrongLengthFiveTimes", kRange, {0x00, 0x00}, 5, 106, 5},
                      RepeatCase{"BoxBusyFourTimes", kRange, {}, 4, 0, kRequests + 4},
                      RepeatCase{"BoxBusyFiveTimes", kRange, {}, 5, 106, 5},
                      RepeatCase{"TagBusyFiveTimes", {0x41}, {0x50}, 5, 109, 1 + 5},
                      // The meter block read and the modes start a fresh count, but a repeat
                      // of theirs does not: a device that stays busy ends the download.
                      RepeatCase{"MeterBlockBusyFiveTimes", {0xB0, 0x3B}, {0x50, 0x00}, 5, 109, 7 + 5},
                      RepeatCase{"ModesInvalidFourTimes", {0xB1, 0x04}, {0x10}, 4, 0, kRequests + 4},
                      RepeatCase{"ModesInvalidFiveTimes", {0xB1, 0x04}, {0x10}, 5, 106, 10 + 5}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

// A box that reports the transmitter busy at the store has it sent again, like a device that
// is still storing: five such answers leave the download to finish.
TEST_F(ArvoDownloadEndTest, BoxBusyAtTheStoreSendsItAgain) {
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjArvo doc;
  FillDocument(doc);
  arvo->ClearRequests();
  ASSERT_EQ(StartDownload(doc), 0);
  for (int i = 0; i < 20000 && Sent({0xB1, 0x04}) == 0; ++i) PollTick();
  ASSERT_EQ(Sent({0xB1, 0x04}), 1u);
  ASSERT_EQ(Sent(kStore), 0u);
  box.StatusFault(6, 0, 5);
  EXPECT_EQ(UntilDownloadEnds(), 0);
  EXPECT_EQ(Sent(kStore), 6u);
  EXPECT_EQ(arvo->Requests().back(), kFinalBlock);
}

// --- The final reply through the box -------------------------------------------------------

struct FinalCase {
  const char* name;
  Bytes answer;     // transmitter bytes; empty: the box answers status 5 (no transmitter)
  int result;
  uint32_t quietMs;  // the quiet time the reply asks for
};

class ArvoFinalReplyTest : public ArvoDownloadEndTest, public ::testing::WithParamInterface<FinalCase> {};

// The final reply decides the quiet time after the download: 15000 ms, 5000 ms or none;
// then the ready wait adds its 1000 ms. A reply whose status is neither ends the download
// with 107 without either. No request goes to the transmitter after the final block; the
// ready wait asks the box once for its mode.
TEST_P(ArvoFinalReplyTest, QuietTimeOrEnd) {
  const FinalCase& c = GetParam();
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjArvo doc;
  FillDocument(doc);
  if (!c.answer.empty()) arvo->AnswerTimes(kFinalBlock, c.answer, 1);
  arvo->ClearRequests();
  ASSERT_EQ(StartDownload(doc), 0);
  PollUntilStored();
  if (c.answer.empty()) box.StatusFault(5, 0x02, 1);
  const size_t framesBefore = box.Frames().size();
  EXPECT_EQ(UntilDownloadEnds(), c.result);
  // The final block was the last request, and its reply the last thing received but for
  // the box's mode, which the ready wait after a success asks for (box command 5).
  const std::vector<Bytes> frames = box.Frames();
  EXPECT_EQ(frames.size(), framesBefore + (c.result == 0 ? 2 : 1));
  if (c.result == 0) EXPECT_EQ(frames.back()[0], 0x05);
  EXPECT_EQ(LineRequests().back(), kFinalBlock);
  // The analog box's own 2200 ms gap after every reply holds the reply's parsing back; the
  // quiet time counts from the reply, and the ready wait follows a success.
  const uint32_t held = std::max(c.quietMs, 2200u) + (c.result == 0 ? 1000u : 0u);
  const uint32_t sinceReply = clock.Tick() - link->lastReceiveTick;
  EXPECT_GE(sinceReply, held);
  EXPECT_LT(sinceReply, held + 1000);
  EXPECT_FALSE(link->longPostDownloadWait);
  EXPECT_FALSE(link->shortPostDownloadWait);
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ArvoFinalReplyTest,
    ::testing::Values(FinalCase{"Stored", {0x00}, 0, 15000},
                      FinalCase{"StillBusy", {0x50}, 0, 5000},
                      FinalCase{"NotValid", {0x20}, 107, 0},
                      FinalCase{"LongerAnswer", {0x00, 0x00, 0x00}, 0, 15000},
                      FinalCase{"OtherLength", {0x00, 0x00}, 0, 0},
                      FinalCase{"BoxNoTransmitter", {}, 0, 15000}),
    [](const ::testing::TestParamInfo<FinalCase>& info) { return std::string(info.param.name); });

// --- The final reply through the direct interface ------------------------------------------

// The download parameter, started at its last request.
class FinalPairDownload : public CArvoParmDownload {
 public:
  using CArvoParmDownload::CArvoParmDownload;
  void JumpTo(uint16_t step) { m_step = step; }
};

class ArvoDirectFinalTest : public ArvoDownloadEndTest, public ::testing::WithParamInterface<std::pair<uint8_t, int>> {
 protected:
  DirectTesselTarget target;
};

// Through the direct interface the final reply's status bits 1-3 must read 001; nothing else
// of the box's handling applies: no quiet time is asked for (the flags are cleared) and the
// download ends without a wait.
TEST_P(ArvoDirectFinalTest, StatusBitsDecide) {
  const auto [status, result] = GetParam();
  target.SetData({0x00, 0x03, 0x00}, {status});
  ASSERT_NO_FATAL_FAILURE(MakeDirectLink(target));
  CatalogueDevObj partial(link.get(), &sink);
  FinalPairDownload* download = partial.Add(new FinalPairDownload(&partial, link.get(), 14));
  ASSERT_EQ(partial.Attach(), 0);
  link->longPostDownloadWait = true;
  link->shortPostDownloadWait = true;
  ASSERT_EQ(partial.WriteParameterText(93, "", 0, 3), 0);
  download->JumpTo(25);
  for (int i = 0; i < 20 && sink.notices.empty(); ++i) {
    clock.Advance(165);
    Settle();
    partial.Poll();
    Settle();
    link->ServiceLink();
  }
  ASSERT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(sink.notices.back().status & op_status::kResultMask, result);
  // The request's first three bytes went out (its byte 1 is 3).
  EXPECT_EQ(target.Frames(), (std::vector<Bytes>{{0x00, 0x03, 0x00}}));
  EXPECT_FALSE(link->longPostDownloadWait);
  EXPECT_FALSE(link->shortPostDownloadWait);
  EXPECT_EQ(link->GetState(), 0);
  sim.SetResponder(nullptr);
}

INSTANTIATE_TEST_SUITE_P(StatusBytes, ArvoDirectFinalTest,
                         ::testing::Values(std::make_pair(uint8_t{0x02}, 0), std::make_pair(uint8_t{0xF3}, 0),
                                           std::make_pair(uint8_t{0x00}, 107), std::make_pair(uint8_t{0x06}, 107),
                                           std::make_pair(uint8_t{0x0E}, 107)));

// --- The box's mode after a download -------------------------------------------------------

struct ModeCase {
  const char* name;
  InterfaceBox::Mode box;
  int16_t communication;  // 0 analog, 1 digital
  int16_t tessel;         // 1 "6 Byte"
  short expected;
};

class ArvoBoxModeTest : public ArvoDownloadEndTest, public ::testing::WithParamInterface<ModeCase> {};

// After the final reply the link expects the mode the device now talks in: analog, or the
// digital mode with 6 or 4 bytes by the Tessel Mode; the ready wait then ends once the box,
// which follows the device, agrees.
TEST_P(ArvoBoxModeTest, TheLinkFollowsTheDevicesCommunicationMode) {
  const ModeCase& c = GetParam();
  MakeBox(c.box);
  BoxFollowsTo(static_cast<InterfaceBox::Mode>(c.expected));
  CDevObjArvo doc;
  FillDocument(doc);
  ASSERT_EQ(doc.GetParameter(101)->SetChoiceEx(c.communication, 3), 0);
  ASSERT_EQ(doc.GetParameter(25)->SetChoiceEx(c.tessel, 3), 0);
  EXPECT_EQ(Download(doc), 0);
  EXPECT_EQ(link->GetModemMode(), c.expected);
  EXPECT_EQ(arvo->Requests().back(), kFinalBlock);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ArvoBoxModeTest,
    ::testing::Values(ModeCase{"AnalogBoxSixByteDevice", InterfaceBox::Mode::Analog, 1, 1, MODEM_MODE_TESSEL6},
                      ModeCase{"AnalogBoxFourByteDevice", InterfaceBox::Mode::Analog, 1, 0, MODEM_MODE_TESSEL4},
                      ModeCase{"FourByteBoxSixByteDevice", InterfaceBox::Mode::Tessel4, 1, 1, MODEM_MODE_TESSEL6},
                      ModeCase{"SixByteBoxFourByteDevice", InterfaceBox::Mode::Tessel6, 1, 0, MODEM_MODE_TESSEL4},
                      ModeCase{"SixByteBoxAnalogDevice", InterfaceBox::Mode::Tessel6, 0, 1, MODEM_MODE_ANALOG}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// --- Hardware without a meter --------------------------------------------------------------

// Only Hardware Configuration 0 ("Meter electronics installed", on the newer model "Display
// installed") with a meter block gets the meter units and flow range; any other choice
// goes from the meter block read straight to the modes.
TEST_F(ArvoDownloadEndTest, MeterRequestsOnlyWithMeterHardware) {
  MakeBox(InterfaceBox::Mode::Analog);
  std::vector<Bytes> withoutMeter = FullSequence();
  withoutMeter.erase(withoutMeter.begin() + 8, withoutMeter.begin() + 10);

  CDevObjArvo arvoDoc;
  FillDocument(arvoDoc);
  ASSERT_EQ(arvoDoc.GetParameter(136)->SetChoiceEx(1, 3), 0);
  ASSERT_EQ(Download(arvoDoc), 0);
  EXPECT_EQ(arvo->Requests(), withoutMeter);

  for (const int16_t hardware : {0, 1}) {
    sink.notices.clear();
    CDevObjZorvik zorvikDoc;
    FillDocument(zorvikDoc);
    ASSERT_EQ(zorvikDoc.GetParameter(136)->SetChoiceEx(hardware, 3), 0);
    ASSERT_EQ(Download<CDevObjZorvik>(zorvikDoc), 0) << hardware;
    EXPECT_EQ(arvo->Requests(), hardware == 0 ? FullSequence() : withoutMeter) << hardware;
  }
}

// --- A parameter the sequence needs is missing ---------------------------------------------

// A device object without a parameter a request needs: the download ends with 231 before its
// first request, nothing written (the device keeps its image), and the link given back. The
// meter units count only where the meter requests may go out: with meter electronics
// (hardware 0) the download is refused, without them (hardware 1) it runs to its end without
// the meter requests. The mode byte (Failsafe Lumac Mode) goes out always.
struct MissingCase {
  const char* name;
  uint16_t missing;
  int16_t hardware;
  int result;
};

void PrintTo(const MissingCase& c, std::ostream* out) { *out << c.name; }

class ArvoMissingParameterTest : public ArvoDownloadEndTest, public ::testing::WithParamInterface<MissingCase> {
 protected:
  std::unique_ptr<CDevObj> NewOnlineDevice() override {
    return std::make_unique<DeviceWithout<CDevObjArvo>>(GetParam().missing, &sink, link.get(), true);
  }
};

TEST_P(ArvoMissingParameterTest, EndsWith231BeforeTheFirstWriteWhereTheRequestMayGoOut) {
  const MissingCase& c = GetParam();
  MakeBox(InterfaceBox::Mode::Analog);
  CDevObjArvo doc;
  FillDocument(doc);
  ASSERT_EQ(doc.GetParameter(136)->SetChoiceEx(c.hardware, 3), 0);
  const std::vector<uint8_t> before = ImageBytes(*device);
  arvo->ClearRequests();
  ASSERT_EQ(StartDownload(doc), 0);
  EXPECT_EQ(UntilDownloadEnds(), c.result);
  if (c.result == 231) {
    EXPECT_TRUE(arvo->Requests().empty()) << arvo->Requests().size() << " requests went out";
    EXPECT_EQ(ImageBytes(*device), before);
  } else {
    std::vector<Bytes> withoutMeter = FullSequence();
    withoutMeter.erase(withoutMeter.begin() + 8, withoutMeter.begin() + 10);
    EXPECT_EQ(arvo->Requests(), withoutMeter);
  }
  EXPECT_EQ(link->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(Parameters, ArvoMissingParameterTest,
                         ::testing::Values(MissingCase{"MeterUnitsWithMeter", 137, 0, 231},
                                           MissingCase{"MeterUnitsWithoutMeter", 137, 1, 0},
                                           MissingCase{"FailsafeLumacMode", 23, 1, 231}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
