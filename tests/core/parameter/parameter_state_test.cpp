// Status, operation states, lifecycle, choice texts, progress and equality of the
// parameter root.

#include <gtest/gtest.h>

#include "core/host_stub.h"
#include "platform/clock.h"
#include "test_parameter.h"

using namespace parm_result;

namespace {

constexpr uint16_t kRw = PARM_READABLE | PARM_WRITABLE;

TEST(ParameterRoot, ConstructorDefaults) {
  CParameter p;
  EXPECT_STREQ(p.GetRuntimeClass()->className, "CParameter");
  EXPECT_EQ(p.GetRuntimeClass()->schema, 1);
  EXPECT_EQ(p.GetReadState(0), PARM_OP_IDLE);
  EXPECT_EQ(p.GetWriteState(0), PARM_OP_IDLE);
  EXPECT_EQ(p.GetPeriod(), 0);
  EXPECT_EQ(p.GetUploadPhase(), 0);
  EXPECT_EQ(p.GetLanguageCode(), 14);
  EXPECT_TRUE(p.GetCompareFlag());
  EXPECT_TRUE(p.IsListed());
  EXPECT_FALSE(p.IsWizardValue());
  EXPECT_EQ(p.GetName(), "");
  uint16_t length = 99;
  EXPECT_EQ(p.GetMaxTextLength(length), kNoTextLimit);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(p.GetDataLength(), 0);
  EXPECT_EQ(p.GetOffset(0), 0.0);
  EXPECT_EQ(p.GetScale(0), 1.0);
  EXPECT_EQ(p.FromBaseUnits(5.0), 0.0);
  EXPECT_EQ(p.ToBaseUnits(5.0), 0.0);
  EXPECT_EQ(p.ClassifyValue(3), 0);
  uint8_t bytes[4] = {};
  double number = 0;
  EXPECT_EQ(p.DecodeNumber(bytes, number), kNotSupported);
  EXPECT_EQ(p.EncodeNumber(1.0, bytes), kNotSupported);
  EXPECT_EQ(p.BuildWriteRequest1(), kNotSupported);
  EXPECT_EQ(p.ParseWriteReply66(), kNotSupported);
  EXPECT_EQ(p.Commit(), kDone);
}

TEST(ParameterStatus, ChangedFlagIsReportedUntilCleared) {
  TestParameter p(PARM_CHOICE, PARM_VALID);
  EXPECT_EQ(p.GetStatus(0), PARM_VALID | PARM_CHANGED);
  EXPECT_EQ(p.GetStatus(1), PARM_VALID | PARM_CHANGED);
  EXPECT_EQ(p.GetStatus(0), PARM_VALID);
  EXPECT_EQ(p.GetStatusRaw(), PARM_VALID);
  p.NotifyChanged();
  EXPECT_EQ(p.GetStatus(1), PARM_VALID | PARM_CHANGED);
}

TEST(ParameterStatus, OperationStatesWithReset) {
  struct Case {
    ParmOpState state;
    ParmOpState after;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {3, 3}, {4, 4}, {99, 99}, {100, 1}, {105, 1}, {2200, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    TestParameter p;
    p.m_readState = c.state;
    p.m_writeState = c.state;
    EXPECT_EQ(p.GetReadState(0), c.state);
    EXPECT_EQ(p.m_readState, c.state);
    EXPECT_EQ(p.GetReadState(1), c.state);
    EXPECT_EQ(p.m_readState, c.after);
    EXPECT_EQ(p.GetWriteState(1), c.state);
    EXPECT_EQ(p.m_writeState, c.after);
  }
}

TEST(ParameterStatus, AccessIsHiddenWhileUnavailable) {
  TestParameter p(PARM_CHOICE, PARM_UNAVAILABLE, kRw);
  EXPECT_EQ(p.GetAccess(), 0);
  p.m_status = PARM_UNREAD;
  EXPECT_EQ(p.GetAccess(), kRw);
}

TEST(ParameterLifecycle, MarkUnread) {
  struct Case {
    uint16_t status;
    ParmOpState readState;
    ParmOpState writeState;
    uint16_t after;
  };
  const Case cases[] = {
      {PARM_VALID, 1, 1, PARM_UNREAD},   {PARM_UNKNOWN, 1, 1, PARM_UNREAD},
      {PARM_UNAVAILABLE, 1, 1, PARM_UNAVAILABLE}, {PARM_VALID, 3, 1, PARM_VALID},
      {PARM_VALID, 1, 0, PARM_VALID},
  };
  for (const Case& c : cases) {
    TestParameter p(PARM_CHOICE, c.status);
    p.m_readState = c.readState;
    p.m_writeState = c.writeState;
    EXPECT_EQ(p.MarkUnread(), kDone);
    EXPECT_EQ(p.m_status, c.after);
  }
}

TEST(ParameterLifecycle, MakeAvailable) {
  struct Case {
    uint16_t kind;
    uint16_t status;
    double number;
    uint16_t after;
  };
  const Case cases[] = {
      {PARM_NUMERIC, PARM_UNAVAILABLE, 1e38, PARM_VALID},
      {PARM_NUMERIC, PARM_UNAVAILABLE, 1.1e38, PARM_UNKNOWN},
      {PARM_TEXT, PARM_UNAVAILABLE, 1.1e38, PARM_VALID},
      {PARM_NUMERIC, PARM_UNREAD, 5.0, PARM_UNREAD},
  };
  for (const Case& c : cases) {
    TestParameter p(c.kind, c.status);
    p.m_number = c.number;
    p.m_changed = false;
    p.MakeAvailable();
    EXPECT_EQ(p.m_status, c.after);
    EXPECT_EQ(p.m_changed, c.status == PARM_UNAVAILABLE);
  }
}

TEST(ParameterLifecycle, MakeUnavailableAbortsRunningOperations) {
  TestParameter p(PARM_CHOICE, PARM_VALID, kRw, true);
  p.m_readState = 3;
  p.m_writeState = 105;
  p.m_changed = false;
  p.MakeUnavailable();
  EXPECT_EQ(p.m_status, PARM_UNAVAILABLE);
  EXPECT_EQ(p.m_readState, PARM_OP_ABORTED);
  EXPECT_EQ(p.m_writeState, PARM_OP_ABORTED);
  EXPECT_TRUE(p.m_changed);

  TestParameter idle(PARM_CHOICE, PARM_UNKNOWN);
  idle.MakeUnavailable();
  EXPECT_EQ(idle.m_status, PARM_UNAVAILABLE);
  EXPECT_EQ(idle.m_readState, PARM_OP_IDLE);

  TestParameter unread(PARM_CHOICE, PARM_UNREAD, kRw, true);
  unread.m_readState = 3;
  unread.m_changed = false;
  unread.MakeUnavailable();
  EXPECT_EQ(unread.m_status, PARM_UNREAD);
  EXPECT_EQ(unread.m_readState, 3);
  EXPECT_FALSE(unread.m_changed);
}

TEST(ParameterLifecycle, ResetValueKeepsThePendingValues) {
  TestParameter p(PARM_NUMERIC, PARM_VALID);
  p.m_number = 3.0;
  p.m_valueText = "3.0";
  p.m_choice = 2;
  p.m_flags[4] = 1;
  p.m_pendingFlags[4] = 1;
  p.m_pendingText = "pending";
  p.m_pendingNumber = 9.0;
  p.m_pendingChoice = 5;
  p.m_changed = false;
  p.ResetValue();
  EXPECT_EQ(p.m_status, PARM_UNKNOWN);
  EXPECT_EQ(p.m_number, PARM_NO_VALUE);
  EXPECT_EQ(p.m_valueText, "?????");
  EXPECT_EQ(p.m_choice, 0);
  EXPECT_EQ(p.m_flags, ParmFlags{});
  EXPECT_EQ(p.m_pendingFlags, ParmFlags{});
  EXPECT_EQ(p.m_pendingText, "pending");
  EXPECT_EQ(p.m_pendingNumber, 9.0);
  EXPECT_EQ(p.m_pendingChoice, 5);
  EXPECT_TRUE(p.m_changed);
}

TEST(ParameterLifecycle, FinishWriteOnlyEndsARunningWrite) {
  TestParameter p(PARM_CHOICE, PARM_VALID, kRw, true);
  p.FinishWrite(0);
  EXPECT_EQ(p.commits, 0);
  p.m_writeState = 3;
  p.m_pendingChoice = 4;
  p.FinishWrite(0);
  EXPECT_EQ(p.commits, 1);
  EXPECT_EQ(p.m_choice, 4);
  EXPECT_EQ(p.m_writeState, 0);
  p.m_writeState = 3;
  p.FinishWrite(kMissingParameter);
  EXPECT_EQ(p.m_writeState, kMissingParameter);
  EXPECT_EQ(p.commits, 1);
}

TEST(ParameterLifecycle, CopyValueSkipsTheStatusOfACommand) {
  TestParameter source(PARM_COMMAND, PARM_VALID);
  source.m_valueText = "x";
  source.m_number = 2.0;
  source.m_choice = 3;
  source.m_flags[1] = 1;
  TestParameter target(PARM_CHOICE, PARM_UNAVAILABLE);
  target.CopyValue(source);
  EXPECT_EQ(target.m_valueText, "x");
  EXPECT_EQ(target.m_number, 2.0);
  EXPECT_EQ(target.m_choice, 3);
  EXPECT_EQ(target.m_flags, source.m_flags);
  EXPECT_EQ(target.m_status, PARM_UNAVAILABLE);
  source.m_kind = PARM_CHOICE;
  target.CopyValue(source);
  EXPECT_EQ(target.m_status, PARM_VALID);
}

TEST(ParameterPeriod, StoresAndClears) {
  TestParameter p;
  EXPECT_EQ(p.SetPeriod(12000), kDone);
  EXPECT_EQ(p.GetPeriod(), 12000);
  EXPECT_EQ(p.ClearPeriod(), kDone);
  EXPECT_EQ(p.GetPeriod(), 0);
}

TEST(ParameterProgress, ElapsedAndExpectedSeconds) {
  FakeClock clock(100000);
  ScopedClock scoped(&clock);
  TestParameter p(PARM_CHOICE, PARM_VALID, kRw, true);
  p.choiceValues = {0, 1};
  p.expectedSeconds = 10;
  ASSERT_EQ(p.SetChoice(1, 0), kStarted);
  clock.Advance(12500);
  unsigned expected = 0;
  unsigned elapsed = 0;
  ASSERT_TRUE(p.GetProgress(expected, elapsed));
  EXPECT_EQ(expected, 13u);
  EXPECT_EQ(elapsed, 12u);

  clock.Set(clock.Milliseconds() - 8000);  // back to 4.5 s after the start
  ASSERT_TRUE(p.GetProgress(expected, elapsed));
  EXPECT_EQ(expected, 10u);
  EXPECT_EQ(elapsed, 4u);

  p.m_writeState = 0;
  expected = elapsed = 77;
  EXPECT_FALSE(p.GetProgress(expected, elapsed));
  EXPECT_EQ(expected, 77u);
  p.m_writeState = 3;
  p.expectedSeconds = 0;
  EXPECT_FALSE(p.GetProgress(expected, elapsed));
}

TEST(ParameterProgress, StartTickAcrossTheClockWrap) {
  FakeClock clock(0xFFFFF000ull);
  ScopedClock scoped(&clock);
  TestParameter p(PARM_CHOICE, PARM_VALID, kRw, true);
  p.expectedSeconds = 30;
  ASSERT_EQ(p.SetChoice(1, 0), kStarted);
  clock.Advance(0x2000);  // 8.192 s later, past the wrap of the tick
  unsigned expected = 0;
  unsigned elapsed = 0;
  ASSERT_TRUE(p.GetProgress(expected, elapsed));
  EXPECT_EQ(elapsed, 8u);
  EXPECT_EQ(expected, 30u);
}

// ---- Choice texts and flag names -----------------------------------------------------------

class ChoiceTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    host.strings = {{400, "Linear"}, {401, "Square Root"}, {403, "Custom"}, {402, "Hidden"}};
    p.choiceValues = {0, 1, 3};
    p.m_choiceTextBase = 400;
  }
  HostStub host;
  ScopedHost scoped{host};
  TestParameter p;
};

TEST_F(ChoiceTexts, ChoiceToText) {
  std::string out = "unchanged";
  EXPECT_EQ(p.ChoiceToText(out, 400, 3), kDone);
  EXPECT_EQ(out, "Custom");
  out = "unchanged";
  EXPECT_EQ(p.ChoiceToText(out, 400, 2), kNotListed);
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(p.ChoiceToText(out, 0, 0), kNotListed);
  EXPECT_EQ(out, "unchanged");
  TestParameter none;
  EXPECT_EQ(none.ChoiceToText(out, 400, 0), kNotListed);
}

TEST_F(ChoiceTexts, TextToChoiceIsExact) {
  int16_t out = -1;
  EXPECT_EQ(p.TextToChoice(out, 400, "Square Root"), kDone);
  EXPECT_EQ(out, 1);
  out = -1;
  EXPECT_EQ(p.TextToChoice(out, 400, "square root"), kNotListed);
  EXPECT_EQ(p.TextToChoice(out, 400, "Hidden"), kNotListed);  // 2 is not listed
  EXPECT_EQ(p.TextToChoice(out, 0, "Linear"), kNotListed);
  EXPECT_EQ(out, -1);
}

TEST_F(ChoiceTexts, ChoiceTextsAppend) {
  std::vector<std::string> texts = {"first"};
  EXPECT_EQ(p.GetChoiceTexts(texts), 3);
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "Linear", "Square Root", "Custom"}));
}

TEST_F(ChoiceTexts, JournalTextOfChoicesAndCommands) {
  std::string journal;
  p.RecordChoiceText(1);
  p.GetRecordedText(journal);
  EXPECT_EQ(journal, "Square Root");
  p.RecordChoiceText(2);  // not listed: the text stays
  p.GetRecordedText(journal);
  EXPECT_EQ(journal, "Square Root");
  p.RecordCommandText(3);
  p.GetRecordedText(journal);
  EXPECT_EQ(journal, "Custom");
  p.RecordCommandText(65536 + 3);
  p.GetRecordedText(journal);
  EXPECT_EQ(journal, "Custom");
  p.RecordValueText("typed");
  p.GetRecordedText(journal);
  EXPECT_EQ(journal, "typed");
}

TEST_F(ChoiceTexts, FlagsAndNames) {
  ParmFlags flags{};
  flags[0] = 1;
  flags[3] = 1;
  std::vector<std::string> names = {"stale"};
  // Flags are named by their index up to the count of listed values.
  EXPECT_EQ(p.FlagsToNames(names, flags), kDone);
  EXPECT_EQ(names, std::vector<std::string>{"Linear"});

  ParmFlags back{};
  back[10] = 1;
  EXPECT_EQ(p.NamesToFlags({"Custom", "Unknown name", "Linear"}, back), kDone);
  ParmFlags expected{};
  expected[0] = 1;
  expected[3] = 1;
  EXPECT_EQ(back, expected);
}

TEST(ParameterFlagNames, ManyListedValuesStayInsideTheFlagBytes) {
  HostStub host;
  ScopedHost scoped(host);
  host.stringSource = [](unsigned id) { return "flag " + std::to_string(id - 1000); };
  TestParameter p(PARM_STATUS);
  p.m_choiceTextBase = 1000;
  for (int16_t v = 0; v < kMaxChoiceValues; ++v) p.choiceValues.push_back(v);
  ParmFlags flags{};
  flags[71] = 1;
  std::vector<std::string> names;
  EXPECT_EQ(p.FlagsToNames(names, flags), kDone);
  EXPECT_EQ(names, std::vector<std::string>{"flag 71"});

  ParmFlags back{};
  EXPECT_EQ(p.NamesToFlags({"flag 72", "flag 73", "flag 71"}, back), kDone);
  ParmFlags expected{};
  expected[71] = 1;
  EXPECT_EQ(back, expected);
}

TEST(ParameterUnits, NoUnitsParameter) {
  TestParameter p;
  std::string out = "old";
  EXPECT_EQ(p.GetUnitsText(out), kNoUnits);
  EXPECT_EQ(out, "");
  p.m_unitsParameterId = 51;  // without a device object nothing is found
  out = "old";
  EXPECT_EQ(p.GetUnitsText(out), kNoUnits);
  EXPECT_EQ(out, "");
}

// ---- Equality ------------------------------------------------------------------------------

TEST(ParameterEquality, NumbersWithinTheDevicePrecision) {
  struct Case {
    double mine;
    double theirs;
    bool equal;
  };
  const Case cases[] = {
      {100.0, 100.02, true},    {100.0, 100.03, false},   {5.0, 1.1e38, true},
      {1.1e38, 5.0, true},      {0.0, 0.0, true},         {0.0, 1e-9, false},
      {1e-9, 0.0, false},       {-100.0, -100.02, true},  {100.0, -100.0, false},
      {4096.0, 4097.0, true},   {4096.0, 4097.01, false}, {1e38, 0.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mine << " vs " << c.theirs);
    TestParameter a(PARM_NUMERIC);
    TestParameter b(PARM_NUMERIC);
    a.m_number = c.mine;
    b.m_number = c.theirs;
    EXPECT_EQ(a.IsEqual(b), c.equal);
  }
}

TEST(ParameterEquality, TextChoiceAndFlagsMustMatchExactly) {
  TestParameter a(PARM_TEXT);
  TestParameter b(PARM_TEXT);
  a.m_valueText = b.m_valueText = "PT-101";
  EXPECT_TRUE(a.IsEqual(b));
  b.m_valueText = "PT-101 ";
  EXPECT_FALSE(a.IsEqual(b));
  b.m_valueText = "PT-101";
  b.m_choice = 1;
  EXPECT_FALSE(a.IsEqual(b));
  b.m_choice = 0;
  b.m_flags[kFlagUnknownMarker] = 1;
  EXPECT_FALSE(a.IsEqual(b));
}

}  // namespace
