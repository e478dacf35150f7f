// What the link learns of a magnetic flow meter's excitation check and correct modes from
// the meter itself: the replies to Set and Clear Excitation Check Mode (502, 503) and Correct
// Mode (500, 501), and the Excitation Mode flag (15) of its detail status, which is one flag
// for both modes. Then which modes the link says are held (the questions that follow) and
// which clears release each (what Yes writes).

#include <gtest/gtest.h>

#include <vector>

#include "core/comm_obj.h"
#include "models/magflow/magflow_output_parameters.h"
#include "models/magflow/magflow_process_parameters.h"
#include "tests/models_magflow/parameters/magflow_fixture.h"

namespace {

// What the meter tells the link, one at a time.
enum class Said {
  kSetCheck,
  kSetCheckRefused,
  kClearCheck,
  kClearCheckRefused,
  kSetCorrect,
  kClearCorrect,
  kFlagSet,
  kFlagClear,
};

struct ExcitationCase {
  const char* name;
  std::vector<Said> said;
  std::vector<HeldMode> held;      // the excitation modes held afterwards, in question order
  std::vector<uint16_t> releases;  // the clears that release them, in the same order
};

std::ostream& operator<<(std::ostream& out, const ExcitationCase& c) { return out << c.name; }

constexpr HeldMode kCheck = HeldMode::kExcitationCheck;
constexpr HeldMode kCorrect = HeldMode::kExcitationCorrect;
constexpr HeldMode kEither = HeldMode::kExcitationEither;
constexpr uint16_t kClearCheck = 503;
constexpr uint16_t kClearCorrect = 501;

class ExcitationModesTest : public MagflowTest, public ::testing::WithParamInterface<ExcitationCase> {
 protected:
  void SetUp() override {
    MagflowTest::SetUp();
    UseLink();
    setCheck = Add(new Open<CFenwaParmSetExcitationCheckMode>(dev.get(), link.get(), 14));
    clearCheck = Add(new Open<CGarroxParmClearExcitationCheckMode>(dev.get(), link.get(), 14));
    setCorrect = Add(new Open<CHolvinParmSetExcitationCorrectMode>(dev.get(), link.get(), 14));
    clearCorrect = Add(new Open<CFenwaParmClearExcitationCorrectMode>(dev.get(), link.get(), 14));
    status = Add(new Open<CGarroxParmDetailStatus>(dev.get(), link.get(), 14));
  }

  // The write's reply as the direct interface hands it over: good, or without an answer.
  template <class P>
  DeviceResult Reply(P* parameter, bool good) {
    parameter->m_reply.fill(0);
    parameter->m_reply[0] = good ? 0x10 : 0x20;
    return parameter->ParseWriteReply1();
  }

  void Tell(Said said) {
    ParmFlags flags{};
    switch (said) {
      case Said::kSetCheck: ASSERT_EQ(Reply(setCheck, true), 0); break;
      case Said::kSetCheckRefused: ASSERT_NE(Reply(setCheck, false), 0); break;
      case Said::kClearCheck: ASSERT_EQ(Reply(clearCheck, true), 0); break;
      case Said::kClearCheckRefused: ASSERT_NE(Reply(clearCheck, false), 0); break;
      case Said::kSetCorrect: ASSERT_EQ(Reply(setCorrect, true), 0); break;
      case Said::kClearCorrect: ASSERT_EQ(Reply(clearCorrect, true), 0); break;
      case Said::kFlagSet:
        flags[15] = 1;
        status->OnFlagsDecoded(flags);
        break;
      case Said::kFlagClear: status->OnFlagsDecoded(flags); break;
    }
  }

  Open<CFenwaParmSetExcitationCheckMode>* setCheck = nullptr;
  Open<CGarroxParmClearExcitationCheckMode>* clearCheck = nullptr;
  Open<CHolvinParmSetExcitationCorrectMode>* setCorrect = nullptr;
  Open<CFenwaParmClearExcitationCorrectMode>* clearCorrect = nullptr;
  Open<CGarroxParmDetailStatus>* status = nullptr;
};

TEST_P(ExcitationModesTest, TheLinkHoldsWhatTheMeterSaysAndReleasesItWithItsClears) {
  const ExcitationCase& c = GetParam();
  for (const Said said : c.said) ASSERT_NO_FATAL_FAILURE(Tell(said));
  std::vector<HeldMode> held;
  std::vector<uint16_t> releases;
  for (const HeldModeQuestions& mode : kHeldModes) {
    if (!link->IsHeld(mode.mode, 0)) {
      EXPECT_TRUE(dev->ReleasesOfHeld(mode.mode).empty());
      continue;
    }
    held.push_back(mode.mode);
    for (const uint16_t id : dev->ReleasesOfHeld(mode.mode)) releases.push_back(id);
  }
  EXPECT_EQ(held, c.held);
  EXPECT_EQ(releases, c.releases);
  // The other held modes are not the excitation's.
  EXPECT_FALSE(link->IsDigitalOutputMode());
  EXPECT_FALSE(link->IsOutputMode(0));
}

const ExcitationCase kExcitationCases[] = {
    {"NothingSaid", {}, {}, {}},
    {"SetCheck", {Said::kSetCheck}, {kCheck}, {kClearCheck}},
    {"SetCorrect", {Said::kSetCorrect}, {kCorrect}, {kClearCorrect}},
    {"BothSet", {Said::kSetCheck, Said::kSetCorrect}, {kCheck, kCorrect}, {kClearCheck, kClearCorrect}},
    {"SetThenCleared", {Said::kSetCheck, Said::kClearCheck}, {}, {}},
    {"RefusedSetHoldsNothing", {Said::kSetCheckRefused}, {}, {}},
    {"RefusedClearKeepsIt", {Said::kSetCheck, Said::kClearCheckRefused}, {kCheck}, {kClearCheck}},
    {"ClearOfTheOtherKeepsIt", {Said::kSetCheck, Said::kClearCorrect}, {kCheck}, {kClearCheck}},
    // The status alone: an excitation mode, not which; both clears release it.
    {"FlagAlone", {Said::kFlagSet}, {kEither}, {kClearCheck, kClearCorrect}},
    {"FlagCleared", {Said::kFlagSet, Said::kFlagClear}, {}, {}},
    {"FlagClearEndsBoth", {Said::kSetCheck, Said::kSetCorrect, Said::kFlagClear}, {}, {}},
    {"FlagWithAModeKnown", {Said::kSetCheck, Said::kFlagSet}, {kCheck}, {kClearCheck}},
    // One mode cleared while only the status had spoken: the other is still perhaps held.
    {"FlagThenOneCleared", {Said::kFlagSet, Said::kClearCheck}, {kEither}, {kClearCorrect}},
    {"FlagThenOneClearedFlagAgain", {Said::kFlagSet, Said::kClearCheck, Said::kFlagSet}, {kEither}, {kClearCorrect}},
    {"FlagThenBothCleared", {Said::kFlagSet, Said::kClearCheck, Said::kClearCorrect}, {}, {}},
    // A mode set while the status had spoken: that mode is asked about; once it is cleared,
    // the other, of which nothing was said, is perhaps held still.
    {"FlagThenSet", {Said::kFlagSet, Said::kSetCorrect}, {kCorrect}, {kClearCorrect}},
    {"FlagThenSetAndCleared", {Said::kFlagSet, Said::kSetCorrect, Said::kClearCorrect}, {kEither}, {kClearCheck}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, ExcitationModesTest, ::testing::ValuesIn(kExcitationCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
