// The magnetic-flow writes that branch on the meter's answers or wait, on the simulated
// box: the Garrox damping that falls back to its coded form when the meter does not take
// it as a number, the data recoveries with the database re-read behind them, and the gain
// calibration that holds the link for a minute of fake time and then clears the mode.

#include <algorithm>

#include "models/magflow/magflow_output_parameters.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/models_magflow/e2e/online_write_fixture.h"

namespace {

using Lines = MagflowOnlineWriteTest::Lines;
using namespace parm_result;

constexpr uint8_t kNotValid = DeviceImage::kStatusNotValid;  // the meter's "not valid" (107)
constexpr uint8_t kProtected = 0x60;                         // write protected (110)

// ---- Damping ----------------------------------------------------------------------------

struct DampingCase {
  const char* name;
  int kind;
  uint8_t refuseCommand;  // 0: the meter takes every request
  uint8_t refuseSub;
  uint8_t refuseStatus;
  int result;
  Lines sent;
  double value;  // what the device object holds afterwards (2 s before)
};

class DampingWriteTest : public MagflowOnlineWriteTest, public ::testing::WithParamInterface<DampingCase> {};

TEST_P(DampingWriteTest, SixSecondsByNumberOrByCode) {
  const DampingCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenMeter(c.kind));
  ASSERT_DOUBLE_EQ(Raw(13), 2.0);
  if (c.refuseCommand != 0) meter->RefuseWith(c.refuseCommand, c.refuseSub, c.refuseStatus);
  EXPECT_EQ(WriteNumber(13, 6.0), c.result);
  EXPECT_EQ(Received(), c.sent);
  EXPECT_DOUBLE_EQ(Raw(13), c.value);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

// 6 s as a number is 43 C0 00; its table code is 18 (0x12), which stands for 5 s.
INSTANTIATE_TEST_SUITE_P(
    Answers, DampingWriteTest,
    ::testing::Values(
        DampingCase{"GarroxTakesTheNumber", 5, 0, 0, 0, 0, Lines{"31 7F", "F1 6C 43 C0 00"}, 6.0},
        DampingCase{"HolvinTakesTheNumber", 6, 0, 0, 0, 0, Lines{"31 7F", "F1 6C 43 C0 00"}, 6.0},
        DampingCase{"NotValidToTheNumberFlag", 5, 0x31, 0x7F, kNotValid, 0, Lines{"31 7F", "31 12"}, 5.0},
        DampingCase{"NotValidToTheNumber", 5, 0xF1, 0x6C, kNotValid, 0,
                    Lines{"31 7F", "F1 6C 43 C0 00", "31 12"}, 5.0},
        DampingCase{"WriteProtected", 5, 0x31, 0x7F, kProtected, kWriteProtected, Lines{"31 7F"}, 2.0},
        DampingCase{"NumberWriteProtected", 5, 0xF1, 0x6C, kProtected, kWriteProtected,
                    Lines{"31 7F", "F1 6C 43 C0 00"}, 2.0},
        DampingCase{"FenwaSendsTheCodeAlone", 4, 0, 0, 0, 0, Lines{"31 12"}, 5.0}),
    [](const ::testing::TestParamInfo<DampingCase>& info) { return std::string(info.param.name); });

// ---- Data recovery ----------------------------------------------------------------------

class RecoveryWriteTest : public MagflowOnlineWriteTest {};

TEST_F(RecoveryWriteTest, InitialRecoveryReadsTheDatabaseAgainAndTheRangeTakesItsNewValues) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(4));
  ASSERT_DOUBLE_EQ(Raw(9), 0.75);
  // What the meter holds after erasing its data: span 0.5.
  device->SetByte(13, 0x80);
  EXPECT_EQ(WriteCommand(514, 2000), 0);
  const Lines sent = Received();
  ASSERT_GT(sent.size(), 2u);
  EXPECT_EQ(sent.front(), "95 95");
  // The whole image is read again, up to its last block.
  EXPECT_EQ(sent.back(), "B0 25");
  EXPECT_DOUBLE_EQ(Raw(9), 0.5);
  for (uint16_t id : {1, 5, 9, 26, 30}) EXPECT_EQ(Status(id), PARM_VALID) << "id " << id;
  EXPECT_EQ(link->GetState(), LINK_FREE);
  EXPECT_EQ(link->GetSequenceState(false), SEQUENCE_IDLE);
}

TEST_F(RecoveryWriteTest, ShippingRecoverySendsItsOwnCommand) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(5));
  EXPECT_EQ(WriteCommand(515, 2000), 0);
  const Lines sent = Received();
  ASSERT_GT(sent.size(), 2u);
  EXPECT_EQ(sent.front(), "E5 E5");
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(RecoveryWriteTest, ADatabaseMachineThatIsNotIdleEndsTheRecoveryWith107) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(4));
  // The end of a sequence nobody has collected: the machine is not idle.
  link->StartSequence(0);
  for (int i = 0; i < 4000 && link->GetSequenceState(false) == SEQUENCE_RUNNING; ++i) Tick();
  ASSERT_EQ(link->GetSequenceState(false), SEQUENCE_DONE);
  Received();
  EXPECT_EQ(WriteCommand(514), kInvalidOperation);
  // The command went out; no re-read follows it.
  EXPECT_EQ(Received(), Lines{"95 95"});
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(RecoveryWriteTest, AFailedReReadEndsTheRecoveryWith100) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(4));
  // The meter stops answering the span block the re-read asks for.
  device->NoAnswer({0xB0, 0x22});
  EXPECT_EQ(WriteCommand(514, 4000), kAborted);
  const Lines sent = Received();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), "95 95");
  EXPECT_EQ(link->GetState(), LINK_FREE);
  EXPECT_EQ(link->GetSequenceState(false), SEQUENCE_IDLE);
}

TEST_F(RecoveryWriteTest, ARefusedCommandStartsNoReRead) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(4));
  meter->RefuseWith(0x95, 0x95, kProtected);
  EXPECT_EQ(WriteCommand(514), kWriteProtected);
  EXPECT_EQ(Received(), Lines{"95 95"});
  EXPECT_EQ(link->GetSequenceState(false), SEQUENCE_IDLE);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

// ---- Gain calibration -------------------------------------------------------------------

class GainCalibrationTest : public MagflowOnlineWriteTest {
 protected:
  static constexpr uint16_t kSetGain = 512;
  static constexpr uint16_t kClearGain = 513;

  // Starts the calibration with correction 2 ("1.2") and polls until the meter has it.
  void StartCalibration() {
    sink.notices.clear();
    ASSERT_EQ(online->WriteParameterChoice(kSetGain, 2, 0, kCallerTag), 0);
    for (int i = 0; i < 20 && keeper->Requests().empty(); ++i) Polls(1);
    Polls(2);
    ASSERT_EQ(Received(), Lines{"B6 28 02 00"});
  }
  // The result of the write notice of that id so far, -1 when none came.
  int NoticeOf(uint16_t id) const {
    for (const Notice& n : sink.notices) {
      if (n.id == id && (n.status & op_status::kWrite) != 0) return n.status & op_status::kResultMask;
    }
    return -1;
  }
  int WaitFor(uint16_t id, int maxPolls = 400) {
    for (int i = 0; i < maxPolls && NoticeOf(id) < 0; ++i) Polls(1);
    return NoticeOf(id);
  }
};

TEST_F(GainCalibrationTest, HoldsTheLinkForAMinuteThenClearsTheMode) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(5));
  ASSERT_NO_FATAL_FAILURE(StartCalibration());
  // A read asked for during the calibration waits for the link.
  double output = 0;
  const DeviceResult read = online->ReadParameterNumber(490, output, 2, 7);
  ASSERT_TRUE(read == 0 || read == 3) << read;
  PassMs(59500);
  EXPECT_EQ(Received(), Lines{});
  EXPECT_EQ(NoticeOf(kSetGain), -1);
  EXPECT_EQ(link->GetState(), LINK_HELD);
  EXPECT_EQ(WaitFor(kSetGain), 0);
  const Lines after = Received();
  EXPECT_NE(std::find(after.begin(), after.end(), "B7 28"), after.end()) << ::testing::PrintToString(after);
  // The waiting read goes out once the minute is over.
  PassMs(2000);
  Lines all = after;
  for (const std::string& line : Received()) all.push_back(line);
  EXPECT_NE(std::find(all.begin(), all.end(), "B0 2D"), all.end()) << ::testing::PrintToString(all);
  EXPECT_EQ(std::count(all.begin(), all.end(), "B7 28"), 1);
}

TEST_F(GainCalibrationTest, ClearGainStillBusyAfterTheMinuteGives102) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(5));
  ASSERT_NO_FATAL_FAILURE(StartCalibration());
  // Clear Gain Correct written by hand while the meter calibrates: it waits for the link.
  ASSERT_EQ(online->WriteParameterCommand(kClearGain, 0, 0, kCallerTag), 0);
  EXPECT_EQ(WaitFor(kSetGain, 500), kPreviousNotComplete);
  EXPECT_EQ(WaitFor(kClearGain), 0);
  EXPECT_EQ(Received(), Lines{"B7 28"});
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(GainCalibrationTest, WithoutClearGainTheCalibrationEndsWith101AfterTheMinute) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(5));
  // A device object that has the correction but no Clear Gain Correct.
  online.reset();
  auto bare = std::make_unique<CatalogueDevObj>(link.get(), &sink);
  bare->Add(new CGarroxParmSetGainCorrect(bare.get(), link.get(), 14, 0.0));
  ASSERT_EQ(bare->Attach(true), 0);
  online = std::move(bare);
  ASSERT_NO_FATAL_FAILURE(StartCalibration());
  PassMs(59500);
  EXPECT_EQ(NoticeOf(kSetGain), -1);
  EXPECT_EQ(WaitFor(kSetGain), kNotAvailable);
  EXPECT_EQ(Received(), Lines{});
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

TEST_F(GainCalibrationTest, ARefusedCorrectionEndsAtOnceWithoutClearingTheMode) {
  ASSERT_NO_FATAL_FAILURE(OpenMeter(5));
  meter->RefuseWith(0xB6, 0x28, kProtected);
  EXPECT_EQ(WriteChoice(kSetGain, 2, 20), kWriteProtected);
  EXPECT_EQ(Received(), Lines{"B6 28 02 00"});
  EXPECT_EQ(link->GetState(), LINK_FREE);
  PassMs(61000);
  EXPECT_EQ(Received(), Lines{});
}

}  // namespace
