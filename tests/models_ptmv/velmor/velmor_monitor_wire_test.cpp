// The Velmor's live values against the simulated transmitter on the direct interface
// (pseudo-terminal, fake clock): the PV Output and Detail Status monitors reading at their
// periods and falling back to unknown when the monitor stops, the value and status byte the
// direct interface hands over with every PV Output reply, the output-mode flag 10, and the
// cold-junction temperature and PV Input reads.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "tests/models_ptmv/live_wire_fixture.h"
#include "tests/models_ptmv/velmor/velmor_fixture.h"
#include "tests/sim/velmor_live_values.h"

namespace {

const Bytes kPvOutputRead = {0x0C, 0x05, 0x08, 0x04, 0x1D};
const Bytes kPvInputRead = {0x0C, 0x05, 0x00, 0x04, 0x15};
const Bytes kCjtRead = {0x0C, 0x05, 0x04, 0x04, 0x19};
const Bytes kDetailStatusRead = {0x18, 0x04, 0x05, 0x21};

// A monitor decides on every fourth poll whether to read again (kPollRound); the request goes
// out two polls later. Reads therefore follow each other by the period plus at most one round
// of polls.

constexpr uint16_t kPvOutput = 35;
constexpr uint16_t kPvInput = 39;
constexpr uint16_t kCjt = 43;
constexpr uint16_t kDetailStatus = 45;
constexpr uint16_t kGrossStatus = 46;
constexpr uint16_t kSetOutput = 77;
constexpr uint16_t kUnits = 51;
constexpr uint16_t kCjtUnits = 114;

constexpr int16_t kDegC = 13;
constexpr int16_t kDegF = 14;

constexpr uint16_t kPvOutputCurrent = 639;
const Bytes kPvOutputCurrentRead = {0x0C, 0x05, 0x0C, 0x04, 0x21};

// The live Velmor that also answers the loop-current read (address 12), or records it
// unanswered while silent.
class VelmorCurrentDevice : public VelmorLiveDevice {
 public:
  using VelmorLiveDevice::VelmorLiveDevice;
  void SetCurrent(float mA) { current_ = mA; }
  void SilentCurrent(bool silent) { silentCurrent_ = silent; }
  size_t CurrentReads() const { return currentReads_; }

 protected:
  std::vector<uint8_t> AnswerFrame(const std::vector<uint8_t>& frame) override {
    if (frame != kPvOutputCurrentRead) return VelmorLiveDevice::AnswerFrame(frame);
    ++currentReads_;
    if (silentCurrent_) return {};
    return MakeReply(kStatusOk, Single(current_));
  }

 private:
  std::atomic<float> current_{0.0f};
  std::atomic<bool> silentCurrent_{false};
  std::atomic<size_t> currentReads_{0};
};

class VelmorMonitorWireTest : public LiveWireTest<CDevObjVelmor> {
 protected:
  void SetUp() override {
    LiveWireTest::SetUp();
    UseDevice(7, 31);
    for (unsigned i = 0; i < 8; ++i) device->SetByte(1 + i, static_cast<uint8_t>("TT-7    "[i]));
    device->SetByte(59, 0x00);   // thermocouple
    device->SetByte(308, 0x07);  // "ThermocoupleK"
    device->Normalise();
    velmorSim = std::make_unique<VelmorCurrentDevice>(*device, &clock);
    sim.SetResponder(velmorSim.get());
    MakeLink();
    for (int i = 0; i < 3; ++i) Tick();
    ASSERT_TRUE(link->IsDirectConnected());
    ASSERT_EQ(Upload(), 0);
    velmorSim->ClearLiveReads();
    velmorSim->ClearWrites();
  }
  void TearDown() override {
    online.reset();
    sim.SetResponder(nullptr);
    LiveWireTest::TearDown();
  }
  std::unique_ptr<CDevObjVelmor> MakeOnline() override {
    return std::make_unique<CDevObjVelmor>(&sink, 14, link.get(), true);
  }

  std::vector<std::string> FlagNames(uint16_t id) {
    std::vector<std::string> names;
    EXPECT_EQ(P(id)->GetFlagNames(names, 1), 0);
    return names;
  }

  static void ExpectGapsNear(const std::vector<uint32_t>& ticks, uint32_t period) {
    for (size_t i = 1; i < ticks.size(); ++i) {
      const uint32_t gap = ticks[i] - ticks[i - 1];
      EXPECT_GT(gap, period) << "read " << i + 1;
      EXPECT_LE(gap, period + kPollRound) << "read " << i + 1;
    }
  }

  std::unique_ptr<VelmorCurrentDevice> velmorSim;
};

// ---- PV Output -------------------------------------------------------------------------------

TEST_F(VelmorMonitorWireTest, PvOutputIsReadEveryPeriodAndForgottenWhenTheMonitorStops) {
  velmorSim->SetValue(8, 0.25f);
  // Nothing monitors the output: nothing is read and nothing is shown.
  RunFor(30000);
  EXPECT_TRUE(velmorSim->LiveReads().empty());
  EXPECT_EQ(Text(kPvOutput), "?????");
  EXPECT_EQ(P(kPvOutput)->GetStatusRaw(), PARM_UNKNOWN);

  const uint32_t start = clock.Tick();
  ASSERT_EQ(online->SetPeriodicRead(kPvOutput, true), 0);
  ASSERT_TRUE(RunUntil([&] { return Shown(kPvOutput) == 25.0; }));
  ASSERT_EQ(velmorSim->LiveReads().size(), 1u);
  EXPECT_EQ(velmorSim->LiveReads()[0].frame, kPvOutputRead);
  // The first read goes out at once (the last one is longer ago than the period): one round
  // of polls to start monitoring, one to decide, two polls to send.
  EXPECT_LE(velmorSim->LiveReads()[0].tick - start, 3 * kPollRound);
  EXPECT_EQ(Text(kPvOutput), "25.0");
  EXPECT_EQ(P(kPvOutput)->GetStatusRaw(), PARM_VALID);
  std::string units;
  ASSERT_EQ(online->GetParameterUnitsText(kPvOutput, units), 0);
  EXPECT_EQ(units, "% of Span");

  // The device's output moves; the next reads bring it in, one period apart.
  velmorSim->SetValue(8, 0.75f);
  RunFor(40000);
  const std::vector<uint32_t> ticks = velmorSim->TicksOf(kPvOutputRead);
  ASSERT_EQ(ticks.size(), 4u);
  ExpectGapsNear(ticks, CDevObj::kPeriodicReadMs);
  EXPECT_EQ(Shown(kPvOutput), 75.0);
  EXPECT_EQ(velmorSim->LiveReads().size(), ticks.size());  // nothing but PV Output was read

  // The monitor closes: the value is forgotten and the device is asked nothing more.
  ASSERT_EQ(online->SetPeriodicRead(kPvOutput, false), 0);
  RunFor(2 * kPollRound);
  EXPECT_EQ(Text(kPvOutput), "?????");
  EXPECT_EQ(P(kPvOutput)->GetStatusRaw(), PARM_UNKNOWN);
  velmorSim->ClearLiveReads();
  RunFor(30000);
  EXPECT_TRUE(velmorSim->LiveReads().empty());
  EXPECT_EQ(link->GetState(), 0);
}

// The reply to a PV Output read also leaves the value and the status byte with the direct
// interface, and the monitor takes both from there: a status byte with bit 7 puts the PV in
// alert ("Non-Critical Status"), the next reply without it takes the alert away.
TEST_F(VelmorMonitorWireTest, StatusByteOfThePvOutputReplyDrivesTheAlert) {
  velmorSim->SetValue(8, 0.5f);
  velmorSim->SetLiveLead(0x90);
  ASSERT_EQ(online->SetPeriodicRead(kPvOutput, true), 0);
  ASSERT_TRUE(RunUntil([&] { return Shown(kPvOutput) == 50.0; }));
  RunFor(2 * kPollRound);
  EXPECT_TRUE(link->IsPvAlert(1));
  EXPECT_EQ(Flags(kGrossStatus)[0], 1);
  EXPECT_EQ(FlagNames(kGrossStatus), (std::vector<std::string>{"Non-Critical Status"}));

  velmorSim->SetLiveLead(0x10);
  ASSERT_TRUE(RunUntil([&] { return velmorSim->TicksOf(kPvOutputRead).size() == 2; }));
  RunFor(2 * kPollRound);
  EXPECT_FALSE(link->IsPvAlert(1));
  EXPECT_EQ(Flags(kGrossStatus)[0], 0);
  EXPECT_EQ(Shown(kPvOutput), 50.0);
}

// A read of PV Output started by the user while the monitor waits between its reads: the
// monitor takes the value the direct interface kept before the read's own reply is parsed.
// Whichever gets there first, only values the device sent are ever shown.
TEST_F(VelmorMonitorWireTest, ValueKeptByTheDirectInterfaceIsTheValueTheDeviceSent) {
  velmorSim->SetValue(8, 0.25f);
  ASSERT_EQ(online->SetPeriodicRead(kPvOutput, true), 0);
  ASSERT_TRUE(RunUntil([&] { return Shown(kPvOutput) == 25.0; }));
  RunFor(2000);
  velmorSim->SetValue(8, 0.625f);
  std::vector<double> seen;
  afterTick = [&] { seen.push_back(Shown(kPvOutput)); };
  double read = 0.0;
  sink.notices.clear();
  ASSERT_EQ(online->ReadParameterNumber(kPvOutput, read, 2, kPvOutput), 0);
  ASSERT_EQ(UntilNotice(kPvOutput), 0);
  RunFor(2 * kPollRound);
  afterTick = nullptr;
  EXPECT_EQ(read, 62.5);
  EXPECT_EQ(Shown(kPvOutput), 62.5);
  for (double x : seen) EXPECT_TRUE(x == 25.0 || x == 62.5) << x;
  EXPECT_EQ(velmorSim->TicksOf(kPvOutputRead).size(), 2u);
}

// A device that does not answer the user's read: the read ends as "no response", the value is
// unknown, the Gross Status says so, and the monitor asks again one period after its own last
// read. The user's read starts just after the monitor's own read was answered, before the
// monitor looked at its end: the device object then takes the end of the user's read, and
// the monitor must not wait for ever for an end it will never see.
TEST_F(VelmorMonitorWireTest, UnansweredPvOutputReadLeavesNoValueAndIsAskedAgain) {
  velmorSim->SetValue(8, 0.25f);
  ASSERT_EQ(online->SetPeriodicRead(kPvOutput, true), 0);
  ASSERT_TRUE(RunUntil([&] { return Shown(kPvOutput) == 25.0; }));
  velmorSim->SilentLive(true);
  double read = 0.0;
  sink.notices.clear();
  ASSERT_EQ(online->ReadParameterNumber(kPvOutput, read, 2, kPvOutput), 0);
  EXPECT_EQ(UntilNotice(kPvOutput), 105);
  EXPECT_EQ(Text(kPvOutput), "?????");
  EXPECT_EQ(P(kPvOutput)->GetStatusRaw(), PARM_UNKNOWN);
  EXPECT_EQ(Flags(kGrossStatus)[3], 1);  // "No Response from Device"
  EXPECT_EQ(link->GetState(), 0);

  velmorSim->SilentLive(false);
  ASSERT_TRUE(RunUntil([&] { return Shown(kPvOutput) == 25.0; }, 15000));
  ExpectGapsNear({velmorSim->TicksOf(kPvOutputRead).front(), velmorSim->TicksOf(kPvOutputRead).back()},
                 CDevObj::kPeriodicReadMs);
}

// The status byte and value that come with a PV Output value set the Gross Status flags also
// while the Gross Status holds nothing known (not yet decoded, or unknown): the conditions
// the device reported are shown. A value without either leaves it as it is.
TEST_F(VelmorMonitorWireTest, PvOutputConditionsReachAGrossStatusThatWasUnknown) {
  struct Case {
    uint8_t statusByte;
    double number;
    bool nonCritical;
    bool critical;
  };
  const Case cases[] = {{0x90, 25.0, true, false}, {0x10, 1.1e39, false, true}, {0x90, 1.1e39, true, true}};
  for (const Case& c : cases) {
    Peek::Status(P(kGrossStatus)) = PARM_UNKNOWN;
    P(kPvOutput)->UpdateStatusIndicators(c.statusByte, c.number, 1);
    ASSERT_EQ(P(kGrossStatus)->GetStatusRaw() & ~PARM_CHANGED, PARM_VALID) << int(c.statusByte);
    EXPECT_EQ(Flags(kGrossStatus)[0], c.nonCritical ? 1 : 0) << int(c.statusByte);
    EXPECT_EQ(Flags(kGrossStatus)[1], c.critical ? 1 : 0) << int(c.statusByte);
    EXPECT_EQ(link->IsPvAlert(1), c.nonCritical);
  }
  Peek::Status(P(kGrossStatus)) = PARM_UNKNOWN;
  P(kPvOutput)->UpdateStatusIndicators(0x10, 25.0, 1);
  EXPECT_EQ(P(kGrossStatus)->GetStatusRaw() & ~PARM_CHANGED, PARM_UNKNOWN);
}

// ---- PV Output Current -----------------------------------------------------------------------

// As PV Output's monitor: a read of the loop current started by the user just after the
// monitor's own read was answered, and left unanswered by the device, ends with "no
// response"; the device object takes that end, and the monitor goes on reading at its period
// instead of waiting for an end it will never see.
TEST_F(VelmorMonitorWireTest, PvOutputCurrentMonitorGoesOnAfterAUserReadItDidNotSeeEnd) {
  velmorSim->SetCurrent(12.0f);
  ASSERT_EQ(online->SetPeriodicRead(kPvOutputCurrent, true), 0);
  ASSERT_TRUE(RunUntil([&] { return Shown(kPvOutputCurrent) == 12.0; }));
  velmorSim->SilentCurrent(true);
  double read = 0.0;
  sink.notices.clear();
  ASSERT_EQ(online->ReadParameterNumber(kPvOutputCurrent, read, 2, kPvOutputCurrent), 0);
  EXPECT_EQ(UntilNotice(kPvOutputCurrent), 105);
  EXPECT_EQ(P(kPvOutputCurrent)->GetStatusRaw() & ~PARM_CHANGED, PARM_UNKNOWN);

  velmorSim->SilentCurrent(false);
  velmorSim->SetCurrent(16.0f);
  EXPECT_TRUE(RunUntil([&] { return Shown(kPvOutputCurrent) == 16.0; }, 15000));
  EXPECT_EQ(link->GetState(), 0);
}

// ---- Detail Status and the output mode -----------------------------------------------------

TEST_F(VelmorMonitorWireTest, DetailStatusIsReadEveryHalfPeriodAndFlag10FollowsTheOutputMode) {
  velmorSim->SetDetailStatus(0x01, 0x04);
  EXPECT_EQ(FlagNames(kDetailStatus), (std::vector<std::string>{"?????"}));
  ASSERT_EQ(online->SetPeriodicRead(kDetailStatus, true), 0);
  ASSERT_TRUE(RunUntil([&] { return P(kDetailStatus)->GetStatusRaw() == PARM_VALID; }));
  ASSERT_EQ(velmorSim->LiveReads().size(), 1u);
  EXPECT_EQ(velmorSim->LiveReads()[0].frame, kDetailStatusRead);
  EXPECT_EQ(FlagNames(kDetailStatus), (std::vector<std::string>{"Input Open", "Output mode"}));
  EXPECT_TRUE(link->IsOutputMode(1));

  // The device leaves output mode; the next read, half a period later, takes the link's
  // output mode away.
  velmorSim->SetDetailStatus(0x00, 0x00);
  RunFor(20000);
  const std::vector<uint32_t> ticks = velmorSim->TicksOf(kDetailStatusRead);
  ASSERT_EQ(ticks.size(), 4u);
  ExpectGapsNear(ticks, CDevObj::kPeriodicReadMs / 2);
  EXPECT_TRUE(FlagNames(kDetailStatus).empty());
  EXPECT_FALSE(link->IsOutputMode(1));

  // The monitor closes: the flags are unknown again and nothing more is read.
  ASSERT_EQ(online->SetPeriodicRead(kDetailStatus, false), 0);
  RunFor(2 * kPollRound);
  EXPECT_EQ(P(kDetailStatus)->GetStatusRaw(), PARM_UNKNOWN);
  EXPECT_EQ(FlagNames(kDetailStatus), (std::vector<std::string>{"?????"}));
  velmorSim->ClearLiveReads();
  RunFor(20000);
  EXPECT_TRUE(velmorSim->LiveReads().empty());
}

// A Detail Status read the device leaves unanswered makes the flags unknown and leaves the
// output mode as it was; the next read, half a period later, brings the flags back.
TEST_F(VelmorMonitorWireTest, UnansweredDetailStatusReadMakesTheFlagsUnknownUntilTheNextRead) {
  velmorSim->SetDetailStatus(0x00, 0x04);
  ASSERT_EQ(online->SetPeriodicRead(kDetailStatus, true), 0);
  ASSERT_TRUE(RunUntil([&] { return P(kDetailStatus)->GetStatusRaw() == PARM_VALID; }));
  ASSERT_TRUE(link->IsOutputMode(1));
  velmorSim->SilentLive(true);
  ASSERT_TRUE(RunUntil([&] { return P(kDetailStatus)->GetStatusRaw() == PARM_UNKNOWN; }, 15000));
  EXPECT_EQ(FlagNames(kDetailStatus), (std::vector<std::string>{"?????"}));
  EXPECT_EQ(Flags(kGrossStatus)[3], 1);  // "No Response from Device"
  EXPECT_TRUE(link->IsOutputMode(1));
  EXPECT_EQ(link->GetState(), 0);

  velmorSim->SilentLive(false);
  velmorSim->SetDetailStatus(0x01, 0x00);
  ASSERT_TRUE(RunUntil([&] { return P(kDetailStatus)->GetStatusRaw() == PARM_VALID; }, 15000));
  EXPECT_EQ(FlagNames(kDetailStatus), (std::vector<std::string>{"Input Open"}));
  EXPECT_FALSE(link->IsOutputMode(1));
  const std::vector<uint32_t> ticks = velmorSim->TicksOf(kDetailStatusRead);
  ASSERT_EQ(ticks.size(), 3u);
  ExpectGapsNear(ticks, CDevObj::kPeriodicReadMs / 2);
}

// Set Output puts the device's PV 1 into output mode; the Detail Status monitor keeps the
// link's output mode in line with flag 10 of what the device reports.
TEST_F(VelmorMonitorWireTest, SetOutputModeIsKeptInLineWithTheDevicesFlag10) {
  sink.notices.clear();
  ASSERT_EQ(online->WriteParameterNumber(kSetOutput, 50.0, 0, kSetOutput), 0);
  ASSERT_EQ(UntilNotice(kSetOutput), 0);
  ASSERT_EQ(velmorSim->Writes().size(), 1u);
  // The output goes to the device as a fraction of the span, as PV Output comes back.
  EXPECT_EQ(velmorSim->Writes()[0], Sealed(Concat({{0x18, 0x08, 0x03}, Single(0.5f)})));
  EXPECT_TRUE(link->IsOutputMode(1));
  EXPECT_EQ(Flags(kGrossStatus)[0], 1);

  // The device reports flag 10 ("Output mode"): the link stays in output mode.
  velmorSim->SetDetailStatus(0x00, 0x04);
  ASSERT_EQ(online->SetPeriodicRead(kDetailStatus, true), 0);
  ASSERT_TRUE(RunUntil([&] { return velmorSim->TicksOf(kDetailStatusRead).size() == 1; }));
  RunFor(2 * kPollRound);
  EXPECT_TRUE(link->IsOutputMode(1));
  // The device was taken out of output mode on its own panel.
  velmorSim->SetDetailStatus(0x00, 0x00);
  ASSERT_TRUE(RunUntil([&] { return velmorSim->TicksOf(kDetailStatusRead).size() == 2; }));
  RunFor(2 * kPollRound);
  EXPECT_FALSE(link->IsOutputMode(1));
}

// ---- Cold-junction temperature and PV Input ------------------------------------------------

struct LiveReadCase {
  const char* name;
  uint16_t id;
  uint8_t address;
  Bytes request;
  uint16_t unitsId;
  int16_t units;
  float deviceValue;  // degrees C
  double shown;
};

void PrintTo(const LiveReadCase& c, std::ostream* out) { *out << c.name; }

class VelmorLiveReadTest : public VelmorMonitorWireTest,
                           public ::testing::WithParamInterface<LiveReadCase> {};

TEST_P(VelmorLiveReadTest, ValueIsReadAtThePeriodAndShownInItsUnits) {
  const LiveReadCase& c = GetParam();
  Peek::Choice(P(c.unitsId)) = c.units;
  Peek::Status(P(c.unitsId)) = PARM_VALID;
  velmorSim->SetValue(c.address, c.deviceValue);
  EXPECT_EQ(Text(c.id), "?????");
  ASSERT_EQ(online->SetPeriodicRead(c.id, true), 0);
  ASSERT_TRUE(RunUntil([&] { return P(c.id)->GetStatusRaw() == PARM_VALID; }));
  EXPECT_NEAR(Shown(c.id), c.shown, 1e-4);
  RunFor(30000);
  const std::vector<uint32_t> ticks = velmorSim->TicksOf(c.request);
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_EQ(velmorSim->LiveReads().size(), ticks.size());
  ExpectGapsNear(ticks, CDevObj::kPeriodicReadMs);
  // Stopped, the value is unknown again.
  ASSERT_EQ(online->SetPeriodicRead(c.id, false), 0);
  RunFor(2 * kPollRound);
  EXPECT_EQ(Text(c.id), "?????");
}

INSTANTIATE_TEST_SUITE_P(
    Values, VelmorLiveReadTest,
    ::testing::Values(LiveReadCase{"CjtCelsius", kCjt, 4, kCjtRead, kCjtUnits, kDegC, 23.5f, 23.5},
                      LiveReadCase{"CjtFahrenheit", kCjt, 4, kCjtRead, kCjtUnits, kDegF, 25.0f, 77.0},
                      LiveReadCase{"PvInputCelsius", kPvInput, 0, kPvInputRead, kUnits, kDegC,
                                   100.0f, 100.0},
                      LiveReadCase{"PvInputFahrenheit", kPvInput, 0, kPvInputRead, kUnits, kDegF,
                                   100.0f, 212.0}),
    [](const ::testing::TestParamInfo<LiveReadCase>& info) { return std::string(info.param.name); });

}  // namespace
