// The get and set families of the parameter root: their answers across status, mode,
// access and operation state, and what each leaves in the parameter.

#include <gtest/gtest.h>

#include "core/host_stub.h"
#include "platform/clock.h"
#include "test_parameter.h"

using namespace parm_result;

namespace {

// Access mask with both the read and the write bit, so a row using it always passes the access
// check and is answered by some later check.
constexpr uint16_t kRw = PARM_READABLE | PARM_WRITABLE;

struct GetCase {
  const char* name;
  uint16_t status;
  uint16_t access;
  uint16_t mode;
  bool online;
  ParmOpState readState;
  ParmOpState writeState;
  DeviceResult expected;
};

// The rows pin the check order. Unavailable is answered before the mode is looked at (mode 9 still
// gives kNotAvailable). Unread is answered before access, and access before the unknown test. The
// unknown test applies only to modes 0 and 1, so mode 2 starts a read even for an unknown value.
// Offline, and read or write state 3, block mode 2. Read state 105 does not.
const GetCase kGetCases[] = {
    {"unavailable", PARM_UNAVAILABLE, kRw, 0, true, 1, 1, kNotAvailable},
    {"unavailable before mode check", PARM_UNAVAILABLE, kRw, 9, true, 1, 1, kNotAvailable},
    {"unread", PARM_UNREAD, kRw, 0, true, 1, 1, kNotRead},
    {"unread async", PARM_UNREAD, kRw, 2, true, 1, 1, kNotRead},
    {"write only", PARM_VALID, PARM_WRITABLE, 0, true, 1, 1, kAccessDenied},
    {"unknown mode 0", PARM_UNKNOWN, kRw, 0, true, 1, 1, kValueUnknown},
    {"unknown mode 1", PARM_UNKNOWN, kRw, 1, true, 1, 1, kValueUnknown},
    {"valid mode 0", PARM_VALID, kRw, 0, true, 1, 1, kDone},
    {"valid mode 1", PARM_VALID, kRw, 1, false, 1, 1, kDone},
    {"async online", PARM_VALID, kRw, 2, true, 1, 1, kStarted},
    {"async of unknown value", PARM_UNKNOWN, kRw, 2, true, 1, 1, kStarted},
    {"async offline", PARM_VALID, kRw, 2, false, 1, 1, kOffline},
    {"async while reading", PARM_VALID, kRw, 2, true, 3, 1, kPreviousNotComplete},
    {"async while writing", PARM_VALID, kRw, 2, true, 1, 3, kPreviousNotComplete},
    {"async after failed read", PARM_VALID, kRw, 2, true, 105, 1, kStarted},
    {"unsupported mode", PARM_VALID, kRw, 3, true, 1, 1, kNotSupported},
};

// Parameterised fixture so each row of kGetCases runs as its own named test.
class GetChoiceTable : public ::testing::TestWithParam<GetCase> {};

TEST_P(GetChoiceTable, AnswersAndLeavesState) {
  const GetCase& c = GetParam();
  // The last constructor argument carries the row's link state, which only the mode 2 rows depend
  // on.
  TestParameter p(PARM_CHOICE, c.status, c.access, c.online);
  p.m_choice = 4;
  p.m_readState = c.readState;
  p.m_writeState = c.writeState;
  int16_t out = -1;
  EXPECT_EQ(p.GetChoice(out, c.mode), c.expected);
  // Only a synchronous success copies the stored choice into out.
  if (c.expected == kDone) {
    EXPECT_EQ(out, 4);
  }
  // A started read sets the read state to running, sets step 1, and records that its result
  // belongs to a choice target.
  if (c.expected == kStarted) {
    EXPECT_EQ(p.m_readState, PARM_OP_RUNNING);
    EXPECT_EQ(p.m_step, 1);
    EXPECT_EQ(p.m_targetKind, PARM_TARGET_CHOICE);
    EXPECT_EQ(out, -1);
  } else {
    EXPECT_EQ(p.m_readState, c.readState);
  }
}

// Test names are built from the row names. Any character that is not a letter or digit becomes
// '_', because gtest accepts only alphanumerics and underscores in parameter names. For example,
// "unavailable before mode check" becomes "unavailable_before_mode_check".
INSTANTIATE_TEST_SUITE_P(Cases, GetChoiceTable, ::testing::ValuesIn(kGetCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             // The cast to unsigned char keeps isalnum defined for bytes above
                             // 0x7F.
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Replaying every kGetCases row through GetNumber and GetFlags means all three gets must keep the
// same check order and the same answers. SCOPED_TRACE names the failing row.
TEST(ParameterGet, NumberAndFlagsShareTheChecks) {
  for (const GetCase& c : kGetCases) {
    SCOPED_TRACE(c.name);
    TestParameter p(PARM_NUMERIC, c.status, c.access, c.online);
    // Turns on TestParameter's display conversion. The kDone rows rely on it for the 3.0 checked
    // below.
    p.convertUnits = true;
    p.m_number = 1.5;
    p.m_readState = c.readState;
    p.m_writeState = c.writeState;
    double number = 0;
    EXPECT_EQ(p.GetNumber(number, c.mode), c.expected);
    if (c.expected == kDone) {
      EXPECT_EQ(number, 3.0);  // display units: factor 2
    }

    TestParameter f(PARM_STATUS, c.status, c.access, c.online);
    // One flag is set so the kDone comparison checks a non-empty set rather than two zeroed
    // arrays.
    f.m_flags[5] = 1;
    f.m_readState = c.readState;
    f.m_writeState = c.writeState;
    ParmFlags flags{};
    EXPECT_EQ(f.GetFlags(flags, c.mode), c.expected);
    if (c.expected == kDone) {
      EXPECT_EQ(flags, f.m_flags);
    }
  }
}

// BareParameter has no display conversion, so even a valid value read in mode 0 is answered
// kNotSupported.
TEST(ParameterGet, NumberWithoutDisplayConversionIsNotSupported) {
  BareParameter p(PARM_NUMERIC, PARM_VALID);
  p.m_number = 2.0;
  double out = 0;
  EXPECT_EQ(p.GetNumber(out, 0), kNotSupported);
}

// Each get kind records its own target when it starts a read: number, text or flags.
TEST(ParameterGet, AsyncReadKeepsTheTargetOfEachKind) {
  TestParameter p(PARM_NUMERIC, PARM_VALID, kRw, true);
  double number = 0;
  // ASSERT stops the test here, because the target check and the second-read refusal mean nothing
  // unless the first read started.
  ASSERT_EQ(p.GetNumber(number, 2), kStarted);
  EXPECT_EQ(p.m_targetKind, PARM_TARGET_NUMBER);
  // A second read is refused until the first one ends.
  EXPECT_EQ(p.GetNumber(number, 2), kPreviousNotComplete);

  TestParameter t(PARM_TEXT, PARM_VALID, kRw, true);
  std::string text;
  ASSERT_EQ(t.GetValueText(text, 2), kStarted);
  EXPECT_EQ(t.m_targetKind, PARM_TARGET_TEXT);

  TestParameter f(PARM_STATUS, PARM_VALID, kRw, true);
  ParmFlags flags{};
  ASSERT_EQ(f.GetFlags(flags, 2), kStarted);
  EXPECT_EQ(f.m_targetKind, PARM_TARGET_FLAGS);
}

// Value text has its own table because GetValueText answers kDone with empty or placeholder text
// where the other gets refuse.
struct TextCase {
  const char* name;
  uint16_t status;
  uint16_t access;
  uint16_t mode;
  DeviceResult expected;
  const char* text;  // nullptr: out left as it was
};

TEST(ParameterGet, ValueTextAnswers) {
  const TextCase cases[] = {
      {"unavailable gives empty text", PARM_UNAVAILABLE, kRw, 0, kDone, ""},
      {"unavailable in any mode", PARM_UNAVAILABLE, kRw, 9, kDone, ""},
      {"unread in mode 0", PARM_UNREAD, kRw, 0, kDone, "?????"},
      {"unread in mode 2 starts nothing", PARM_UNREAD, kRw, 2, kDone, "?????"},
      {"unread in an unsupported mode", PARM_UNREAD, kRw, 9, kDone, "?????"},
      {"not readable", PARM_VALID, PARM_WRITABLE, 0, kAccessDenied, nullptr},
      {"unknown", PARM_UNKNOWN, kRw, 1, kDone, "?????"},
      {"valid", PARM_VALID, kRw, 0, kDone, "12.5"},
      {"unsupported mode", PARM_VALID, kRw, 4, kNotSupported, nullptr},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestParameter p(PARM_TEXT, c.status, c.access, true);
    p.m_valueText = "12.5";
    // "before" is a sentinel that shows whether the call wrote out at all.
    std::string out = "before";
    EXPECT_EQ(p.GetValueText(out, c.mode), c.expected);
    EXPECT_EQ(out, c.text ? c.text : "before");
    EXPECT_EQ(p.m_readState, PARM_OP_IDLE);
  }
}

// The root GetValueText ignores m_valueText and always answers kDone with the placeholder.
TEST(ParameterGet, RootValueTextIsUnknown) {
  BareParameter p(PARM_TEXT, PARM_VALID);
  p.m_valueText = "abc";
  std::string out;
  EXPECT_EQ(p.GetValueText(out, 0), kDone);
  EXPECT_EQ(out, "?????");
}

// Flag names come from the host's strings, looked up at the text base plus each set flag's value.
// Flags 1 and 3 give ids 501 and 503. The list replaces whatever names held, so "old" is gone.
TEST(ParameterGet, FlagNames) {
  HostStub host;
  ScopedHost scoped(host);
  // Id 502 is left out on purpose. No name should be looked up for the unset flag 2.
  host.strings = {{500, "Non-Critical Status"}, {501, "Critical Status"}, {503, "No Response from Device"}};

  TestParameter p(PARM_STATUS, PARM_UNKNOWN, kRw, true);
  p.choiceValues = {0, 1, 2, 3};
  p.m_choiceTextBase = 500;
  p.m_flags[1] = 1;
  p.m_flags[3] = 1;
  std::vector<std::string> names = {"old"};
  // Mode 0 has no unknown test: the flags are named whatever the status.
  ASSERT_EQ(p.GetFlagNames(names, 0), kDone);
  EXPECT_EQ(names, (std::vector<std::string>{"Critical Status", "No Response from Device"}));

  // With the marker flag set and the status still unknown, mode 1 answers kDone with a single
  // placeholder. GetChoice answers kValueUnknown in this situation.
  p.m_flags[kFlagUnknownMarker] = 1;
  ASSERT_EQ(p.GetFlagNames(names, 1), kDone);
  EXPECT_EQ(names, std::vector<std::string>{"?????"});

  // The asynchronous read tests the status after the link.
  p.m_status = PARM_UNREAD;
  EXPECT_EQ(p.GetFlagNames(names, 2), kNotRead);
  p.m_status = PARM_VALID;
  EXPECT_EQ(p.GetFlagNames(names, 2), kStarted);
  // A flag-name read targets text, not flags.
  EXPECT_EQ(p.m_targetKind, PARM_TARGET_TEXT);

  TestParameter offline(PARM_STATUS, PARM_UNREAD, kRw, false);
  EXPECT_EQ(offline.GetFlagNames(names, 2), kOffline);
  // Mode 7 is refused as unsupported even though this parameter is both offline and unread, so the
  // mode is checked before the link and the status here.
  EXPECT_EQ(offline.GetFlagNames(names, 7), kNotSupported);
  TestParameter unavailable(PARM_STATUS, PARM_UNAVAILABLE, kRw, true);
  // Unlike the other gets, an unavailable parameter is answered kAccessDenied here.
  EXPECT_EQ(unavailable.GetFlagNames(names, 0), kAccessDenied);
}

// ---- Extended gets -----------------------------------------------------------------------

TEST(ParameterGetEx, ChoiceWhileWritingGivesThePendingChoice) {
  // In mode 1, GetChoiceEx gives the pending choice while a write runs, even with an unknown
  // status. Mode 3 gives the pending choice too, but first refuses an unknown status. Once the
  // write is idle, both modes give m_choice.
  TestParameter p(PARM_CHOICE, PARM_UNKNOWN, kRw, true);
  p.m_choice = 1;
  p.m_pendingChoice = 2;
  int16_t out = -1;
  // Write idle and status unknown: mode 1 refuses, and out keeps -1.
  EXPECT_EQ(p.GetChoiceEx(out, 1), kValueUnknown);
  p.m_writeState = PARM_OP_RUNNING;
  EXPECT_EQ(p.GetChoiceEx(out, 1), kDone);
  EXPECT_EQ(out, 2);
  // The raw mode still refuses an unknown value.
  EXPECT_EQ(p.GetChoiceEx(out, 3), kValueUnknown);
  p.m_status = PARM_VALID;
  out = -1;
  EXPECT_EQ(p.GetChoiceEx(out, 3), kDone);
  EXPECT_EQ(out, 2);
  p.m_writeState = PARM_OP_IDLE;
  EXPECT_EQ(p.GetChoiceEx(out, 3), kDone);
  EXPECT_EQ(out, 1);
}

// For text, the modes split the other way from GetChoiceEx: while writing, mode 1 still gives the
// current text and only mode 3 gives the pending one.
TEST(ParameterGetEx, TextModeOneIsCurrentModeThreeIsPending) {
  TestParameter p(PARM_TEXT, PARM_VALID, kRw, true);
  p.m_valueText = "current";
  p.m_pendingText = "pending";
  p.m_writeState = PARM_OP_RUNNING;
  std::string out;
  EXPECT_EQ(p.GetValueTextEx(out, 1), kDone);
  EXPECT_EQ(out, "current");
  EXPECT_EQ(p.GetValueTextEx(out, 3), kDone);
  EXPECT_EQ(out, "pending");
}

// Mode 1 gives display units (factor 2) and mode 3 gives internal units. While a write runs, both
// switch to the pending number: pending 20 becomes 40 in display units. Mode 2 has no meaning for
// a number.
TEST(ParameterGetEx, NumberModes) {
  TestParameter p(PARM_NUMERIC, PARM_VALID, kRw, true);
  p.convertUnits = true;
  p.m_number = 10.0;
  p.m_pendingNumber = 20.0;
  double out = 0;
  EXPECT_EQ(p.GetNumberEx(out, 1), kDone);
  EXPECT_EQ(out, 20.0);  // display units
  EXPECT_EQ(p.GetNumberEx(out, 3), kDone);
  EXPECT_EQ(out, 10.0);  // internal units, not converted
  p.m_writeState = PARM_OP_RUNNING;
  EXPECT_EQ(p.GetNumberEx(out, 1), kDone);
  EXPECT_EQ(out, 40.0);
  EXPECT_EQ(p.GetNumberEx(out, 3), kDone);
  EXPECT_EQ(out, 20.0);
  EXPECT_EQ(p.GetNumberEx(out, 2), kNotSupported);
}

// GetFlagsEx mode 4 re-reads from the device. It needs the link and an idle read, and is refused
// for an unread parameter. Modes 0 and 3 are not supported for flags.
TEST(ParameterGetEx, ReReadAndModes) {
  struct Case {
    const char* name;
    bool online;
    ParmOpState readState;
    uint16_t mode;
    DeviceResult expected;
  };
  const Case cases[] = {
      {"re-read", true, 1, 4, kStarted},
      {"re-read offline", false, 1, 4, kOffline},
      {"re-read while reading", true, 3, 4, kPreviousNotComplete},
      {"flags have no raw mode", true, 1, 3, kNotSupported},
      {"mode 0", true, 1, 0, kNotSupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestParameter p(PARM_STATUS, PARM_VALID, kRw, c.online);
    p.m_readState = c.readState;
    p.m_targetKind = PARM_TARGET_FLAGS;
    ParmFlags flags{};
    EXPECT_EQ(p.GetFlagsEx(flags, c.mode), c.expected);
    if (c.expected == kStarted) {
      EXPECT_EQ(p.m_targetKind, PARM_TARGET_NONE);
      EXPECT_EQ(p.m_readState, PARM_OP_RUNNING);
      EXPECT_EQ(p.m_step, 1);
    }
  }
  TestParameter unread(PARM_STATUS, PARM_UNREAD, kRw, true);
  ParmFlags flags{};
  EXPECT_EQ(unread.GetFlagsEx(flags, 4), kNotRead);
}

// ---- Set family ----------------------------------------------------------------------------

struct SetCase {
  const char* name;
  uint16_t status;
  uint16_t access;
  uint16_t mode;
  bool online;
  ParmOpState readState;
  ParmOpState writeState;
  bool accept;
  DeviceResult expected;
};

// The rows show that an unread parameter may be written. Mode 1 commits at once, even offline or
// with an unknown status. Mode 0 starts a write whether online or not. A busy read or write blocks
// either mode. A value the parameter does not accept is refused.
const SetCase kSetCases[] = {
    {"unavailable", PARM_UNAVAILABLE, kRw, 0, true, 1, 1, true, kNotAvailable},
    {"reading", PARM_VALID, kRw, 0, true, 3, 1, true, kPreviousNotComplete},
    {"writing", PARM_VALID, kRw, 1, true, 1, 3, true, kPreviousNotComplete},
    {"read only", PARM_VALID, PARM_READABLE, 0, true, 1, 1, true, kAccessDenied},
    {"unsupported mode", PARM_VALID, kRw, 2, true, 1, 1, true, kNotSupported},
    {"refused", PARM_VALID, kRw, 0, true, 1, 1, false, kValueRefused},
    {"commit at once", PARM_VALID, kRw, 1, true, 1, 1, true, kDone},
    {"commit at once offline", PARM_UNKNOWN, kRw, 1, false, 1, 1, true, kDone},
    {"device write", PARM_VALID, kRw, 0, true, 1, 1, true, kStarted},
    {"offline write", PARM_VALID, kRw, 0, false, 1, 1, true, kStarted},
    {"unread may be written", PARM_UNREAD, kRw, 0, true, 1, 1, true, kStarted},
};

class SetChoiceTable : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetChoiceTable, AnswersAndStages) {
  HostStub host;
  ScopedHost scoped(host);
  // The journal records choice 1 as its host text, "On" at id 300 plus 1.
  host.strings = {{300, "Off"}, {301, "On"}};
  const SetCase& c = GetParam();
  TestParameter p(PARM_CHOICE, c.status, c.access, c.online);
  p.choiceValues = {0, 1};
  p.m_choiceTextBase = 300;
  p.m_choice = 0;
  p.m_readState = c.readState;
  p.m_writeState = c.writeState;
  p.accept = c.accept;

  EXPECT_EQ(p.SetChoice(1, c.mode), c.expected);
  // The journal text is recorded before any check.
  std::string journal;
  p.GetRecordedText(journal);
  EXPECT_EQ(journal, "On");

  // Only the kDone path calls the commit, exactly once, and it stores the new choice.
  if (c.expected == kDone) {
    EXPECT_EQ(p.commits, 1);
    EXPECT_EQ(p.m_choice, 1);
  } else if (c.expected == kStarted) {
    EXPECT_EQ(p.commits, 0);
    EXPECT_EQ(p.m_choice, 0);
    EXPECT_EQ(p.m_pendingChoice, 1);
    EXPECT_EQ(p.m_writeState, PARM_OP_RUNNING);
    EXPECT_EQ(p.m_step, c.online ? 1 : 0);
  } else {
    EXPECT_EQ(p.commits, 0);
    EXPECT_EQ(p.m_choice, 0);
    EXPECT_EQ(p.m_readState, c.readState);
    EXPECT_EQ(p.m_writeState, c.writeState);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SetChoiceTable, ::testing::ValuesIn(kSetCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// The fake clock reads 50000. A start tick of 0 means none was taken, so the two calls show the
// tick is taken after the busy check and before the mode check.
TEST(ParameterSet, TakesTheStartTickOnlyAfterTheStateChecks) {
  FakeClock clock(50000);
  ScopedClock scoped(&clock);
  TestParameter p(PARM_CHOICE, PARM_VALID, kRw, true);
  p.m_readState = PARM_OP_RUNNING;
  EXPECT_EQ(p.SetChoice(1, 0), kPreviousNotComplete);
  EXPECT_EQ(p.m_startTick, 0u);
  p.m_readState = PARM_OP_IDLE;
  // An unsupported mode is answered after the start tick is taken.
  EXPECT_EQ(p.SetChoice(1, 5), kNotSupported);
  EXPECT_EQ(p.m_startTick, 50000u);
}

// The root refuses every set, extended ones included, and none of them starts a write.
TEST(ParameterSet, RootRefusesEveryValue) {
  BareParameter p(PARM_NUMERIC, PARM_VALID, true);
  EXPECT_EQ(p.SetNumber(1.0, 0), kValueRefused);
  EXPECT_EQ(p.SetChoice(1, 0), kValueRefused);
  EXPECT_EQ(p.SetValueText("1", 0), kValueRefused);
  EXPECT_EQ(p.SetCommand(1, 0), kValueRefused);
  EXPECT_EQ(p.SetChoiceEx(1, 1), kValueRefused);
  EXPECT_EQ(p.SetFlagsEx(ParmFlags{}, 1), kValueRefused);
  EXPECT_EQ(p.m_writeState, PARM_OP_IDLE);
}

// Mode 0 of SetCommand needs the link and answers kOffline without starting a write. Mode 1 stores
// the argument at once even offline. Online, mode 0 stores the argument and starts at step 1.
TEST(ParameterSet, CommandNeedsTheLinkToBeWritten) {
  TestParameter offline(PARM_COMMAND, PARM_VALID, PARM_WRITABLE, false);
  EXPECT_EQ(offline.SetCommand(7, 0), kOffline);
  EXPECT_EQ(offline.m_writeState, PARM_OP_IDLE);
  EXPECT_EQ(offline.SetCommand(7, 1), kDone);
  EXPECT_EQ(offline.m_commandArgument, 7);

  TestParameter online(PARM_COMMAND, PARM_VALID, PARM_WRITABLE, true);
  EXPECT_EQ(online.SetCommand(9, 0), kStarted);
  EXPECT_EQ(online.m_commandArgument, 9);
  EXPECT_EQ(online.m_step, 1);
}

// The journal text is recorded even though the busy read refuses the set. The empty parsedTexts
// shows the text was never parsed.
TEST(ParameterSet, RefusedTextIsStillRecorded) {
  TestParameter p(PARM_TEXT, PARM_VALID, kRw, true);
  p.m_readState = PARM_OP_RUNNING;
  EXPECT_EQ(p.SetValueText("NEW TAG", 0), kPreviousNotComplete);
  std::string journal;
  p.GetRecordedText(journal);
  EXPECT_EQ(journal, "NEW TAG");
  EXPECT_TRUE(p.parsedTexts.empty());
}

TEST(ParameterSet, NumericTextIsNormalisedBeforeParsing) {
  // Language 15 uses the decimal comma (kCommaLanguage in the encoding tests). A numeric parameter
  // normalises "1,50" to "1,5" before it is parsed.
  TestParameter p(PARM_NUMERIC, PARM_VALID, kRw, true, 15);
  EXPECT_EQ(p.SetValueText("1,50", 0), kStarted);
  ASSERT_EQ(p.parsedTexts.size(), 1u);
  EXPECT_EQ(p.parsedTexts[0], "1,5");

  TestParameter text(PARM_TEXT, PARM_VALID, kRw, true);
  // A text parameter passes its text to parsing untouched, surrounding spaces included.
  EXPECT_EQ(text.SetValueText(" 1.50 ", 0), kStarted);
  EXPECT_EQ(text.parsedTexts.at(0), " 1.50 ");

  TestParameter failing(PARM_TEXT, PARM_VALID, kRw, true);
  // A parse failure is answered with the parser's own result, and no write starts.
  failing.parseResult = kIncompleteData;
  EXPECT_EQ(failing.SetValueText("x", 0), kIncompleteData);
  EXPECT_EQ(failing.m_writeState, PARM_OP_IDLE);
}

// SetNumber converts the display value to internal units (8 becomes 4 with factor 2) and stages it
// as pending, leaving m_number alone. The journal records the display value as given.
TEST(ParameterSet, NumberGoesThroughTheInternalConversion) {
  TestParameter p(PARM_NUMERIC, PARM_VALID, kRw, true);
  p.convertUnits = true;
  p.m_number = 1.0;
  EXPECT_EQ(p.SetNumber(8.0, 0), kStarted);
  EXPECT_EQ(p.m_pendingNumber, 4.0);
  EXPECT_EQ(p.m_number, 1.0);
  std::string journal;
  p.GetRecordedText(journal);
  EXPECT_EQ(journal, "8");

  TestParameter failing(PARM_NUMERIC, PARM_VALID, kRw, true);
  failing.convertUnits = true;
  failing.toInternalResult = 50;  // the set family answers any nonzero conversion result
  EXPECT_EQ(failing.SetNumber(8.0, 0), 50);
  EXPECT_EQ(failing.m_writeState, PARM_OP_IDLE);

  // The root refuses the value, yet its journal still records it, in a form with a signed exponent
  // ("2.5e+6") unlike FormatNumber's "2.5e5".
  BareParameter bare(PARM_NUMERIC, PARM_VALID, true);
  std::string recorded;
  bare.SetNumber(2500000.0, 1);
  bare.GetRecordedText(recorded);
  EXPECT_EQ(recorded, "2.5e+6");
}

// ---- Extended sets -------------------------------------------------------------------------

TEST(ParameterSetEx, ChecksNeitherAccessNorJournal) {
  // SetChoiceEx mode 1 commits on a read-only, offline parameter with an unknown status. It marks
  // the status valid, writes nothing to the journal and takes no start tick.
  TestParameter p(PARM_CHOICE, PARM_UNKNOWN, PARM_READABLE, false);
  p.choiceValues = {0, 1};
  EXPECT_EQ(p.SetChoiceEx(1, 1), kDone);
  EXPECT_EQ(p.m_choice, 1);
  EXPECT_EQ(p.m_status, PARM_VALID);
  std::string journal = "none";
  p.GetRecordedText(journal);
  EXPECT_EQ(journal, "");
  EXPECT_EQ(p.m_startTick, 0u);
}

// Every row uses read-only access, which the extended set never checks. Unavailable and a running
// write are refused first. Mode 1 checks acceptance. Mode 2 also needs the link, and starts even
// for an unknown status. Mode 3 commits without checking link, status or acceptance.
TEST(ParameterSetEx, Answers) {
  struct Case {
    const char* name;
    uint16_t status;
    ParmOpState writeState;
    bool online;
    bool accept;
    uint16_t mode;
    DeviceResult expected;
  };
  const Case cases[] = {
      {"unavailable", PARM_UNAVAILABLE, 1, true, true, 1, kNotAvailable},
      {"writing", PARM_VALID, 3, true, true, 3, kPreviousNotComplete},
      {"mode 1 refused", PARM_VALID, 1, true, false, 1, kValueRefused},
      {"mode 2 offline", PARM_VALID, 1, false, true, 2, kOffline},
      {"mode 2 refused", PARM_VALID, 1, true, false, 2, kValueRefused},
      {"mode 2", PARM_UNKNOWN, 1, true, true, 2, kStarted},
      {"mode 3 unchecked", PARM_UNREAD, 1, false, false, 3, kDone},
      {"mode 0", PARM_VALID, 1, true, true, 0, kNotSupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestParameter p(PARM_TEXT, c.status, PARM_READABLE, c.online);
    p.m_valueText = "old";
    p.m_writeState = c.writeState;
    p.accept = c.accept;
    p.m_changed = false;
    EXPECT_EQ(p.SetValueTextEx("new", c.mode), c.expected);
    if (c.expected == kDone) {
      EXPECT_EQ(p.m_valueText, "new");
      EXPECT_EQ(p.m_status, PARM_VALID);
      EXPECT_TRUE(p.m_changed);
    } else {
      EXPECT_EQ(p.m_valueText, "old");
      EXPECT_EQ(p.m_status, c.status);
    }
    if (c.expected == kStarted) {
      EXPECT_EQ(p.m_pendingText, "new");
      EXPECT_EQ(p.m_writeState, PARM_OP_RUNNING);
      EXPECT_EQ(p.m_step, 1);
    }
  }
}

// Conversion result 99 still lets mode 1 store the converted value (10 becomes 5) and mark it
// valid. Result 112 is returned as the answer and keeps the value. Mode 2 also answers 112 without
// starting, and starts only when the result is 0.
TEST(ParameterSetEx, NumberConversionWarningsAreAccepted) {
  TestParameter p(PARM_NUMERIC, PARM_UNKNOWN, kRw, true);
  p.convertUnits = true;
  p.toInternalResult = 99;
  EXPECT_EQ(p.SetNumberEx(10.0, 1), kDone);
  EXPECT_EQ(p.m_number, 5.0);
  EXPECT_EQ(p.m_status, PARM_VALID);

  p.toInternalResult = 112;
  EXPECT_EQ(p.SetNumberEx(20.0, 1), 112);
  EXPECT_EQ(p.m_number, 5.0);  // a refused conversion leaves the value

  EXPECT_EQ(p.SetNumberEx(20.0, 2), 112);
  EXPECT_EQ(p.m_writeState, PARM_OP_IDLE);
  p.toInternalResult = 0;
  EXPECT_EQ(p.SetNumberEx(20.0, 2), kStarted);
  EXPECT_EQ(p.m_pendingNumber, 10.0);

  // Mode 3 stores the number as internal units, skipping the conversion even with convertUnits on.
  TestParameter raw(PARM_NUMERIC, PARM_UNKNOWN, kRw, false);
  raw.convertUnits = true;
  EXPECT_EQ(raw.SetNumberEx(7.0, 3), kDone);
  EXPECT_EQ(raw.m_number, 7.0);  // internal units, unconverted
}

// SetFlagsEx commits only in mode 1, and SetCommandEx starts only in mode 2. Each refuses the
// other's mode as unsupported.
TEST(ParameterSetEx, FlagsAndCommandHaveOneModeEach) {
  TestParameter p(PARM_STATUS, PARM_UNKNOWN, kRw, true);
  ParmFlags flags{};
  flags[3] = 1;
  EXPECT_EQ(p.SetFlagsEx(flags, 2), kNotSupported);
  EXPECT_EQ(p.SetFlagsEx(flags, 1), kDone);
  EXPECT_EQ(p.m_flags, flags);
  EXPECT_EQ(p.m_status, PARM_VALID);

  // Access 0 carries neither the read nor the write bit, yet mode 2 starts, so the extended
  // command set skips the access check. It still needs the link.
  TestParameter c(PARM_COMMAND, PARM_VALID, 0, true);
  EXPECT_EQ(c.SetCommandEx(3, 1), kNotSupported);
  EXPECT_EQ(c.SetCommandEx(3, 2), kStarted);
  EXPECT_EQ(c.m_commandArgument, 3);
  TestParameter offline(PARM_COMMAND, PARM_VALID, 0, false);
  EXPECT_EQ(offline.SetCommandEx(3, 2), kOffline);
}

}  // namespace
