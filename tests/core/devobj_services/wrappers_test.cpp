// The id-based reads and writes of a device object (their answers, records, notices and
// journal entries), the direct queries, and the message texts of failed operations.

#include <gtest/gtest.h>

#include <memory>

#include "tests/core/devobj_services/service_fixture.h"
#include "tests/core/link/link_fixture.h"

namespace {

using Kind = int16_t;

// One of the eight wrappers, started on parameter id with a mode word and a caller tag.
struct Wrapper {
  // Used in failure messages and, through the INSTANTIATE lambda, as the suffix of each test's
  // name.
  const char* name;
  // The kind the pending record and the journal entries must carry; it also decides whether a
  // notice must have the kWrite bit.
  Kind kind;
  // Starts the wrapper on the given device and returns its answer unchanged, so each test sees
  // exactly what the caller of the wrapper would see.
  std::function<DeviceResult(CDevObj&, uint16_t id, uint16_t modeWord, uint16_t tag)> start;
  // True for the three wrappers that turn a thrown exception into kStartThrew plus one message
  // box; false where the exception reaches the caller.
  bool catchesExceptions;
};

// Destinations outlive the operations started on them.
std::string g_text;
// Each wrapper's lambda binds its destination by reference, and these are file-level, so the
// reference stays valid after start returns and while the operation is queued.
double g_number;
int16_t g_choice;
std::vector<std::string> g_names;

// Four reads, then four writes with fixed values; no test checks the values written, only the
// answers, records, notices and journal entries.
const Wrapper kWrappers[] = {
    {"ReadParameterText", CDevObjOperation::kRead,
     [](CDevObj& d, uint16_t id, uint16_t m, uint16_t t) { return d.ReadParameterText(id, g_text, m, t); },
     false},
    {"ReadParameterNumber", CDevObjOperation::kRead,
     [](CDevObj& d, uint16_t id, uint16_t m, uint16_t t) { return d.ReadParameterNumber(id, g_number, m, t); },
     false},
    {"ReadParameterChoice", CDevObjOperation::kRead,
     [](CDevObj& d, uint16_t id, uint16_t m, uint16_t t) { return d.ReadParameterChoice(id, g_choice, m, t); },
     false},
    {"ReadParameterFlagNames", CDevObjOperation::kRead,
     [](CDevObj& d, uint16_t id, uint16_t m, uint16_t t) { return d.ReadParameterFlagNames(id, g_names, m, t); },
     false},
    {"WriteParameterText", CDevObjOperation::kWrite,
     [](CDevObj& d, uint16_t id, uint16_t m, uint16_t t) { return d.WriteParameterText(id, "abc", m, t); },
     false},
    {"WriteParameterChoice", CDevObjOperation::kWrite,
     [](CDevObj& d, uint16_t id, uint16_t m, uint16_t t) { return d.WriteParameterChoice(id, 4, m, t); },
     true},
    {"WriteParameterNumber", CDevObjOperation::kWrite,
     [](CDevObj& d, uint16_t id, uint16_t m, uint16_t t) { return d.WriteParameterNumber(id, 2.5, m, t); },
     true},
    {"WriteParameterCommand", CDevObjOperation::kWrite,
     [](CDevObj& d, uint16_t id, uint16_t m, uint16_t t) { return d.WriteParameterCommand(id, 7, m, t); },
     true},
};

// Every TEST_P below runs once per entry of kWrappers, on the host, clock and link that
// FakeLinkTest provides.
class WrapperTest : public FakeLinkTest, public ::testing::WithParamInterface<Wrapper> {
 protected:
  // The link is made ready before the device is built on it, so the device is online, and its
  // notices also reach the host journal.
  void SetUp() override {
    MakeReadyLink();
    dev = std::make_unique<ServiceDevObj>(&sink, link.get());
    // Parameter 30 is the only one added, so any other id is absent from this device.
    p = dev->Add(30);
  }
  // The device holds a raw pointer to the link, so it is destroyed first.
  void TearDown() override {
    dev.reset();
    link.reset();
  }

  // Collects the notices that Poll sends for operations that have finished.
  RecordingSink sink;
  std::unique_ptr<ServiceDevObj> dev;
  // Pointer returned by Add; tests use it to script the parameter's answer, states, exceptions and
  // recorded mode bytes.
  ServiceParameter* p = nullptr;
};

// Maps the parameter call's answer to the wrapper's answer: 0 and 3 give 0 and leave one pending
// record, 1 gives 52 and 2 gives 50 with no record.
TEST_P(WrapperTest, AnswersOfTheParameterCall) {
  const Wrapper& w = GetParam();
  struct Case {
    DeviceResult call;
    DeviceResult answer;
    bool pending;
  };
  // For example, call 3 makes the wrapper answer 0, while the record's result keeps the 3.
  const Case cases[] = {{0, 0, true}, {3, 0, true}, {1, 52, false}, {2, 50, false}};
  for (const Case& c : cases) {
    p->answer = c.call;
    EXPECT_EQ(w.start(*dev, 30, 2, 9), c.answer) << w.name << " call answer " << c.call;
    // Each case starts from an empty pending list, because a pending case is polled to completion
    // before the next one runs.
    EXPECT_EQ(dev->PendingOperations().size(), c.pending ? 1u : 0u) << w.name << " " << c.call;
    if (c.pending) {
      const CDevObjOperation& record = *dev->PendingOperations().front();
      EXPECT_EQ(record.kind, w.kind);
      EXPECT_EQ(record.id, 30);
      EXPECT_EQ(record.callerTag, 9);
      EXPECT_EQ(record.result, static_cast<int16_t>(c.call));
      // Finish it: the poll reports it once.
      p->m_readState = p->m_writeState = PARM_OP_DONE;
      dev->Poll();
      EXPECT_TRUE(dev->PendingOperations().empty());
    }
  }
  // Exactly two notices: one for each of the two pending cases, none for the cases answered 52 or
  // 50.
  ASSERT_EQ(sink.notices.size(), 2u) << w.name;
  for (const Notice& n : sink.notices) {
    EXPECT_EQ(n.id, 30);
    EXPECT_EQ(n.tag, 9);
    // An operation finished with PARM_OP_DONE leaves the result bits of its notice at zero.
    EXPECT_EQ(n.status & op_status::kResultMask, 0);
    // The kWrite bit is set exactly for the write wrappers.
    EXPECT_EQ((n.status & op_status::kWrite) != 0, w.kind == CDevObjOperation::kWrite);
  }
  // Each online notice adds one journal entry, so two notices give two entries.
  EXPECT_TRUE(host.journal.size() == 2u) << "online notices are journaled too";
}

// kNotAvailable from the parameter is an immediate failure: no record, one journal entry and no
// notice.
TEST_P(WrapperTest, ImmediateFailureIsMarkedJournaledAndSendsNoNotice) {
  const Wrapper& w = GetParam();
  p->answer = parm_result::kNotAvailable;
  // The 0x0800 bit is added to the answer; mode word 0x100 has a low byte of 0.
  EXPECT_EQ(w.start(*dev, 30, 0x100, 5), parm_result::kNotAvailable | 0x0800) << w.name;
  EXPECT_TRUE(dev->PendingOperations().empty());
  // The journal entry carries the same marked status as the answer, with the wrapper's kind, the
  // id and the caller tag.
  ASSERT_EQ(host.journal.size(), 1u);
  EXPECT_EQ(host.journal[0].parameterId, 30);
  EXPECT_EQ(host.journal[0].status, parm_result::kNotAvailable | 0x0800);
  EXPECT_EQ(host.journal[0].kind, w.kind);
  EXPECT_EQ(host.journal[0].callerTag, 5u);
  // With nothing pending, the poll has nothing to report.
  dev->Poll();
  EXPECT_TRUE(sink.notices.empty());
}

// For an absent id, the wrapper answers before it reaches any parameter or the journal.
TEST_P(WrapperTest, AbsentIdAnswers51AndCallsNothing) {
  const Wrapper& w = GetParam();
  p->answer = 0;
  // Neither 31 nor 706 was added; only 30 was.
  EXPECT_EQ(w.start(*dev, 31, 2, 0), CDevObj::kNoSuchParameter);
  EXPECT_EQ(w.start(*dev, 706, 2, 0), CDevObj::kNoSuchParameter);
  // An empty modes list shows that parameter 30 was never called.
  EXPECT_TRUE(p->modes.empty());
  EXPECT_TRUE(dev->PendingOperations().empty());
  EXPECT_TRUE(host.journal.empty());
}

// Mode word 0x102 is split: the parameter receives only 0x02, while the pending record keeps all
// of 0x102.
TEST_P(WrapperTest, TheParameterGetsTheLowByteAndTheRecordTheWholeModeWord) {
  const Wrapper& w = GetParam();
  p->answer = 3;
  ASSERT_EQ(w.start(*dev, 30, 0x102, 0), 0);
  EXPECT_EQ(p->modes, std::vector<uint16_t>{2});
  EXPECT_EQ(dev->PendingOperations().front()->modeWord, 0x102);
}

// Both exception kinds are tried, and messages are cleared first, so each round counts only its
// own message box.
TEST_P(WrapperTest, ExceptionsOfTheParameterCall) {
  const Wrapper& w = GetParam();
  for (auto kind : {ServiceParameter::Throw::kParm, ServiceParameter::Throw::kStd}) {
    p->throws = kind;
    host.messages.clear();
    if (w.catchesExceptions) {
      // A CParmException's message names parameter 30; for the std::exception kind the shown text
      // contains "parameter fault".
      EXPECT_EQ(w.start(*dev, 30, 0, 0), CDevObj::kStartThrew) << w.name;
      ASSERT_EQ(host.messages.size(), 1u) << w.name;
      EXPECT_NE(host.messages[0].text.find(kind == ServiceParameter::Throw::kParm ? "parameter 30"
                                                                                 : "parameter fault"),
                std::string::npos)
          << host.messages[0].text;
    } else {
      // The exception passes through the wrapper, and no message box is shown.
      EXPECT_ANY_THROW(w.start(*dev, 30, 0, 0)) << w.name;
      EXPECT_TRUE(host.messages.empty());
    }
    // A start that threw leaves no pending record, whichever way it ended.
    EXPECT_TRUE(dev->PendingOperations().empty()) << w.name;
  }
  // No notices follow, because nothing was queued in either round.
  dev->Poll();
  EXPECT_TRUE(sink.notices.empty());
}

// Test names end in the wrapper's name, for example
// All/WrapperTest.AnswersOfTheParameterCall/ReadParameterText.
INSTANTIATE_TEST_SUITE_P(All, WrapperTest, ::testing::ValuesIn(kWrappers),
                         [](const ::testing::TestParamInfo<Wrapper>& info) { return info.param.name; });

// A read in device mode is queued: it answers 0, not 3, and the value comes with the notice.
TEST(WrapperOffline, ReadWithModeTwoAnswersZeroAndTheNoticeCarriesTheResult) {
  HostStub host;
  ScopedHost scoped(host);
  FakeClock clock;
  ScopedClock scopedClock(&clock);
  RecordingSink sink;
  // Built without a link, this device is offline; mode 2 still queues the read.
  ServiceDevObj dev(&sink);
  ServiceParameter* p = dev.Add(30);
  p->answer = 3;
  p->m_changed = false;
  double value = 0;
  // Caller tag 1 comes back in the notice.
  EXPECT_EQ(dev.ReadParameterNumber(30, value, 2, 1), 0);
  // The state set here becomes the notice's status, so the notice carries kNoResponse, not
  // PARM_OP_DONE.
  p->m_readState = parm_result::kNoResponse;
  dev.Poll();
  EXPECT_EQ(sink.notices, (std::vector<Notice>{{30, parm_result::kNoResponse, 1}}));
  EXPECT_TRUE(host.journal.empty());  // offline: never journaled
}

// ---- Direct queries ------------------------------------------------------------------

class QueryTest : public ::testing::Test {
 protected:
  HostStub host;
  ScopedHost scoped{host};
  // Built with no link and no sink; these queries read only the parameters' own fields.
  ServiceDevObj dev;
};

// A parameter added later comes earlier in the list, so id 6 is found before id 5; matching is
// exact and case-sensitive.
TEST_F(QueryTest, FindParameterIdTakesTheFirstExactNameInListOrder) {
  dev.Add(5)->m_name = "Damping";
  dev.Add(6)->m_name = "Damping";  // added later: earlier in the list
  dev.Add(7)->m_name = "damping";
  uint16_t id = 0;
  EXPECT_EQ(dev.FindParameterId("Damping", id), 0);
  EXPECT_EQ(id, 6);
  EXPECT_EQ(dev.FindParameterId("damping", id), 0);
  EXPECT_EQ(id, 7);
  // On a miss the output is left alone, so the 99 set here survives; a prefix such as "Dampin"
  // does not match.
  id = 99;
  EXPECT_EQ(dev.FindParameterId("Dampin", id), CDevObj::kNoSuchParameter);
  EXPECT_EQ(id, 99);
}

// The status is PARM_VALID, with PARM_CHANGED added while m_changed is set; reading it leaves
// m_changed as it was.
TEST_F(QueryTest, StatusShowsTheChangedFlagWithoutClearingIt) {
  ServiceParameter* p = dev.Add(5);
  p->m_changed = true;
  uint16_t status = 0;
  ASSERT_EQ(dev.GetParameterStatus(5, status), 0);
  EXPECT_EQ(status, PARM_VALID | PARM_CHANGED);
  EXPECT_TRUE(p->m_changed);
  p->m_changed = false;
  ASSERT_EQ(dev.GetParameterStatus(5, status), 0);
  EXPECT_EQ(status, PARM_VALID);
  EXPECT_EQ(dev.GetParameterStatus(6, status), CDevObj::kNoSuchParameter);
}

// With no choice values listed, both queries answer 51. The texts are host strings at base plus
// each value: 500+0 gives "Off", 500+2 gives "On".
TEST_F(QueryTest, ChoiceTextsAndLimits) {
  ServiceParameter* p = dev.Add(5, PARM_CHOICE);
  // The stale entry checks that a successful call replaces the contents instead of appending.
  std::vector<std::string> texts{"stale"};
  std::vector<double> limits;
  EXPECT_EQ(dev.GetParameterChoiceTexts(5, texts), CDevObj::kNoSuchParameter);  // none listed
  EXPECT_EQ(dev.GetParameterLimits(5, limits), CDevObj::kNoSuchParameter);
  p->m_choiceTextBase = 500;
  p->choiceValues = {0, 2};
  host.strings = {{500, "Off"}, {502, "On"}};
  p->limits = {-1.0, 1.0};
  ASSERT_EQ(dev.GetParameterChoiceTexts(5, texts), 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"Off", "On"}));
  ASSERT_EQ(dev.GetParameterLimits(5, limits), 0);
  EXPECT_EQ(limits, (std::vector<double>{-1.0, 1.0}));
  EXPECT_EQ(dev.GetParameterChoiceTexts(6, texts), CDevObj::kNoSuchParameter);
  EXPECT_EQ(dev.GetParameterLimits(6, limits), CDevObj::kNoSuchParameter);
}

// Units: the units id defaults to 0 with success. The units text is the units parameter's value
// text up to the '[', so "kPa [kilopascal]" gives "kPa " with its space.
TEST_F(QueryTest, UnitsIdUnitsTextAndTextLength) {
  ServiceParameter* units = dev.Add(51, PARM_TEXT);
  units->m_valueText = "kPa [kilopascal]";
  dev.Add(26)->m_unitsParameterId = 51;
  dev.Add(27);
  uint16_t unitsId = 99;
  ASSERT_EQ(dev.GetUnitsParameterId(26, unitsId), 0);
  EXPECT_EQ(unitsId, 51);
  ASSERT_EQ(dev.GetUnitsParameterId(27, unitsId), 0);
  EXPECT_EQ(unitsId, 0);
  EXPECT_EQ(dev.GetUnitsParameterId(28, unitsId), CDevObj::kNoSuchParameter);

  std::string text;
  EXPECT_EQ(dev.GetParameterUnitsText(26, text), 0);
  EXPECT_EQ(text, "kPa ");
  // A parameter with no units id answers kNoUnits, not 51.
  EXPECT_EQ(dev.GetParameterUnitsText(27, text), parm_result::kNoUnits);
  EXPECT_EQ(dev.GetParameterUnitsText(28, text), CDevObj::kNoSuchParameter);
  uint16_t length = 9;
  // Parameter 27 is not a PARM_TEXT parameter and answers kNoTextLimit.
  EXPECT_EQ(dev.GetParameterMaxTextLength(27, length), parm_result::kNoTextLimit);
  EXPECT_EQ(dev.GetParameterMaxTextLength(28, length), CDevObj::kNoSuchParameter);
}

// Period: an explicit period reads back as set, SetPeriodicRead(true) gives 12000, false gives 0,
// and clearing succeeds.
TEST_F(QueryTest, PeriodsAndPeriodicRead) {
  dev.Add(5);
  uint16_t period = 1;
  EXPECT_EQ(dev.SetParameterPeriod(5, 500), 0);
  ASSERT_EQ(dev.GetParameterPeriod(5, period), 0);
  EXPECT_EQ(period, 500);
  EXPECT_EQ(dev.SetPeriodicRead(5, true), 0);
  ASSERT_EQ(dev.GetParameterPeriod(5, period), 0);
  EXPECT_EQ(period, 12000);
  EXPECT_EQ(dev.SetPeriodicRead(5, false), 0);
  ASSERT_EQ(dev.GetParameterPeriod(5, period), 0);
  EXPECT_EQ(period, 0);
  EXPECT_EQ(dev.ClearParameterPeriod(5), 0);
  // All four calls run when the list is built, before the loop checks that each answered 51.
  for (DeviceResult r : {dev.SetParameterPeriod(6, 1), dev.ClearParameterPeriod(6),
                         dev.SetPeriodicRead(6, true), DeviceResult(dev.GetParameterPeriod(6, period))}) {
    EXPECT_EQ(r, CDevObj::kNoSuchParameter);
  }
}

// The flag queries answer false for an absent id, and IsReadable also answers false once the
// status is PARM_UNAVAILABLE, even though m_access still says readable.
TEST_F(QueryTest, AccessAndFlags) {
  ServiceParameter* p = dev.Add(5);
  p->m_access = PARM_READABLE;
  p->m_listedFlag = false;
  p->m_wizardValueFlag = true;
  EXPECT_TRUE(dev.IsReadable(5));
  EXPECT_FALSE(dev.IsWritable(5));
  EXPECT_FALSE(dev.IsListed(5));
  EXPECT_TRUE(dev.IsWizardValue(5));
  p->m_status = PARM_UNAVAILABLE;  // an unavailable parameter has no access
  EXPECT_FALSE(dev.IsReadable(5));
  for (bool answer : {dev.IsReadable(6), dev.IsWritable(6), dev.IsListed(6), dev.IsWizardValue(6)}) {
    EXPECT_FALSE(answer);
  }
}

// Only PARM_VALID counts as valid, m_changed does not change that, and a null parameter is not
// valid.
TEST_F(QueryTest, ValueValidity) {
  ServiceParameter* p = dev.Add(5);
  const std::pair<uint16_t, bool> cases[] = {{PARM_VALID, true},
                                             {PARM_UNKNOWN, false},
                                             {PARM_UNREAD, false},
                                             {PARM_UNAVAILABLE, false}};
  for (auto [status, valid] : cases) {
    p->m_status = status;
    EXPECT_EQ(CDevObj::IsValueValid(p), valid) << status;
  }
  p->m_status = PARM_VALID;
  p->m_changed = true;
  EXPECT_TRUE(CDevObj::IsValueValid(p));
  EXPECT_FALSE(CDevObj::IsValueValid(nullptr));
}

// The codes come in pairs on each side of a change in the answer, for example 14 true and 15
// false; -1 answers false and 300 true.
TEST(UsesDotDecimal, LanguageCodes) {
  const std::pair<int, bool> cases[] = {{0, true},   {1, false},  {5, false},  {6, true},  {14, true},
                                        {15, false}, {19, false}, {20, true},  {21, false}, {22, true},
                                        {25, true},  {29, true},  {30, false}, {35, false}, {36, true},
                                        {41, true},  {42, false}, {43, true},  {44, false}, {49, false},
                                        {50, true},  {300, true}, {-1, false}};
  for (auto [code, dot] : cases) EXPECT_EQ(CDevObj::UsesDotDecimal(code), dot) << code;
}

// ---- Error texts ------------------------------------------------------------------------

class FormatErrorTest : public ::testing::Test {
 protected:
  // Every expected text below comes from the loaded table, so an empty table stops the suite at
  // once.
  void SetUp() override {
    host.strings = LoadStringTable();
    ASSERT_FALSE(host.strings.empty()) << "string table not found";
    // The parameter's name opens most of the texts below.
    dev.Add(26)->m_name = "Upper Range Limit";
  }
  HostStub host;
  ScopedHost scoped{host};
  ServiceDevObj dev;
};

TEST_F(FormatErrorTest, ExactTexts) {
  struct Case {
    uint16_t code;
    const char* text;
  };
  // Most texts are the name, a phrase from the table and "Error Code (n)"; the 0x0800 bit is
  // ignored, so 101|0x0800 prints as 101.
  const Case cases[] = {
      {105, "Upper Range Limit Failed - No Response from Device.  Error Code (105)."},
      {109, "Upper Range Limit Not Accepted - Device is Busy.  Error Code (109)."},
      {50, "Upper Range Limit Busy.  Error Code (50)."},
      {51, "Upper Range Limit Failure.  Error Code (51)."},
      {52, "Upper Range Limit Failure.  Error Code (52)."},
      {53, "Device Type Mismatch.  Error Code (53)."},
      {54, "URL Mismatch.  Error Code (54)."},
      {55, "Sensor Mismatch.  Error Code (55)."},
      {100, "Upper Range Limit Failed.  Error Code (100)."},
      {101, "Upper Range Limit is Invalid.  Error Code (101)."},
      {101 | 0x0800, "Upper Range Limit is Invalid.  Error Code (101)."},  // a wrapper's answer
      {10, "Upper Range Limit Warning: Other parameter may have changed! Warning Code (10)"},
      {120, "Upper Range Limit Internal Error.  Error Code (120).  Please contact the\n"
            "Corvane Technical Assistance Center."},
      {229, "Upper Range Limit Internal Error.  Error Code (229).  Please contact the\n"
            "Corvane Technical Assistance Center."},
      {236, "Upper Range Limit Failed - Serial Port Communications Temporarily Unavailable.\n"
            "Error Code (236)."},
      {172, "Upper Range Limit Failure.  Error Code (172)."},
      // Codes without a text of their own are treated as 51, keeping their number.
      {5, "Upper Range Limit Failure.  Error Code (5)."},
      {49, "Upper Range Limit Failure.  Error Code (49)."},
      // Ids without text fall back to the plain failure text.
      {601, "Upper Range Limit Failed.  Error Code (89)."},  // low byte 89, string empty
      {104, "Upper Range Limit Failed.  Error Code (104)."},
      {140, "Upper Range Limit Failed.  Error Code (140)."},
      {249, "Upper Range Limit Failed.  Error Code (249)."},
      // Interface-box codes, as they are.
      {250, "Modem Transmitter Serial Error!"},
      {251, "Transmitter-Modem Receive Buffer overflow!"},
      {252, "Invalid Command number from the Modem!"},
      {253, "Checksum error on Modem Response!"},
      {254, "Unknown response code from the Modem!"},
      {255, "Modem illegal command!"},
  };
  for (const Case& c : cases) {
    std::string text;
    // Each known id answers 0, whatever the text.
    EXPECT_EQ(dev.FormatDeviceError(26, c.code, text), 0) << c.code;
    EXPECT_EQ(text, c.text) << c.code;
  }
}

// An absent parameter, or a code whose low byte is 0 (0 or 0x0800), answers 51 and leaves the
// destination untouched.
TEST_F(FormatErrorTest, NoParameterOrNoCodeAnswers51AndLeavesTheDestination) {
  std::string text = "kept";
  EXPECT_EQ(dev.FormatDeviceError(27, 105, text), CDevObj::kNoSuchParameter);
  EXPECT_EQ(dev.FormatDeviceError(26, 0, text), CDevObj::kNoSuchParameter);
  EXPECT_EQ(dev.FormatDeviceError(26, 0x0800, text), CDevObj::kNoSuchParameter);  // low byte 0
  EXPECT_EQ(text, "kept");
}

// The name is inserted into the message once; its own %1 and %2 appear in the result as written.
TEST_F(FormatErrorTest, NamesAreNotFormattedAgain) {
  dev.Get(26)->m_name = "Level %2 %1";
  std::string text;
  ASSERT_EQ(dev.FormatDeviceError(26, 105, text), 0);
  EXPECT_EQ(text, "Level %2 %1 Failed - No Response from Device.  Error Code (105).");
}

}  // namespace
