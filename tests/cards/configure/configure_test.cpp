// The configure cards of the pressure, Tamrel and Elvix sheets: their bindings, what they
// show and hide, the write order of OK, the cold-junction radios and the High/Low PV read.
#include <QPushButton>

#include "cards/configure_page.h"
#include "cards/elvix_configure_page.h"
#include "cards/flow_configure_page.h"
#include "cards/flow_pages.h"
#include "cards/velmor_configure_page.h"
#include "models/pressure_temperature_mv/elvix_device.h"
#include "models/pressure_temperature_mv/tamrel_device.h"
#include "tests/cards/configure/configure_fixture.h"

namespace kivtest {
namespace {

using Base = CBaseConfigurePage;
// Stands in the id tables below wherever a card's model binds no parameter to that row's control;
// the Arvo test later expects such controls to be disabled and their units labels to stay empty.
constexpr uint16_t kNo = 705;

// ---------------------------------------------------------------------------------------
// The bindings of every configure card: controls, flags, kinds and parameter ids

struct BindingRow {
  // The first control id of a binding, checked against CStatus::FirstControl().
  unsigned control;
  // Compared exactly with CStatus::Flags(); the rows sharing a control across tables also share
  // its flags.
  uint16_t flags;
  // The defaulted equality lets whole row vectors be compared, as the loop does to find the cards
  // built on kTemperatureRows.
  bool operator==(const BindingRow&) const = default;
};

// One expected card: its trace name, a factory that builds it, and its rows with the parameter ids
// that go with them.
struct CardBindings {
  const char* name;
  std::function<std::unique_ptr<CTabCard>()> make;
  std::vector<BindingRow> rows;
  // Parallel to rows index by index, so ids[i] is the parameter of rows[i]; the test asserts both
  // have the same length before indexing them.
  std::vector<uint16_t> ids;
};

// The fifteen-row layout shared by the Arvo, Tamrel, Velmor and Elvix PV3 cards; 1175 is the first
// of the two cold-junction radios.
const std::vector<BindingRow> kTemperatureRows = {
    {1065, 0x0860}, {1061, 0x0260}, {1062, 0x0260}, {1175, 0x2060}, {1232, 0x02E0},
    {1056, 0x0860}, {1066, 0x0860}, {1263, 0x0860}, {1053, 0x0260}, {1052, 0x0260},
    {1055, 0x0260}, {1054, 0x0260}, {1248, 0x0860}, {1864, 0x0250}, {1865, 0x0250}};
// The twelve-row layout of the Elvix PV1, PV2 and PV4 cards.
const std::vector<BindingRow> kElvixRows = {{1065, 0x0860}, {1061, 0x0260}, {1062, 0x0260}, {1056, 0x0860},
                                            {2615, 0x0260}, {1053, 0x0260}, {1052, 0x0260}, {1055, 0x0260},
                                            {1054, 0x0260}, {1248, 0x0860}, {1314, 0x0260}, {1315, 0x0260}};
// The thirteen-row layout of the Fenwa and Garrox cards.
const std::vector<BindingRow> kFlowRows = {{1065, 0x0860}, {1061, 0x0260}, {1062, 0x0260}, {1476, 0x0260},
                                           {1053, 0x0260}, {1052, 0x0260}, {1055, 0x0260}, {1054, 0x0260},
                                           {1373, 0x0860}, {1468, 0x0260}, {1475, 0x0260}, {1568, 0x0260},
                                           {1248, 0x0860}};

// Returns a factory rather than a card, so each card is built only when its own iteration of the
// loop runs.
template <typename Card>
std::function<std::unique_ptr<CTabCard>()> Maker() {
  // The card is made with no parent, outside any sheet, so its bindings are checked as its
  // constructor leaves them; it is upcast to CTabCard so every factory has one type.
  return [] { return std::unique_ptr<CTabCard>(std::make_unique<Card>(nullptr, 1, 0)); };
}

// Adds nothing; it only gives the table test a suite of its own.
class BindingTableTest : public ConfigureCardTest {};

// Checks the control, flags and parameter id of every binding of every card, and that each bound
// control exists on the card.
TEST_F(BindingTableTest, EveryCardBindsItsModelsIdsInTheSameOrder) {
  // Cards sharing a layout differ only in ids: the Arvo has kNo at the six positions where the
  // Tamrel binds 95, 102, 97, 96, 99 and 100; the Elvix PV3 uses ids two above the Tamrel's range
  // ids (53 for 51, 28 for 26, 11 for 9); the Fenwa and Garrox differ only at row 11, kNo against
  // 522.
  const std::vector<CardBindings> cards = {
      {"Arvo", Maker<CArvoConfigurePage>(), kTemperatureRows,
       {51, 26, 30, kNo, kNo, 17, 21, kNo, 9, 1, 5, 13, 114, kNo, kNo}},
      {"Tamrel", Maker<CTamrelConfigurePage>(), kTemperatureRows,
       {51, 26, 30, 95, 102, 97, 21, 96, 9, 1, 5, 13, 114, 99, 100}},
      {"Velmor", Maker<CVelmorConfigurePage>(), kTemperatureRows,
       {51, 26, 30, kNo, kNo, kNo, 638, 96, 9, 1, 5, 13, 114, kNo, kNo}},
      {"Elvix PV3", Maker<CElvixConfigure3Page>(), kTemperatureRows,
       {53, 28, 32, 95, 102, 97, 21, 96, 11, 3, 7, 15, 115, 99, 100}},
      {"Elvix PV1", Maker<CElvixConfigure1Page>(), kElvixRows, {51, 26, 30, 17, kNo, 9, 1, 5, 13, 114, kNo, kNo}},
      {"Elvix PV2", Maker<CElvixConfigure2Page>(), kElvixRows, {52, 27, 31, kNo, 620, 10, 2, 6, 14, kNo, kNo, kNo}},
      {"Elvix PV4", Maker<CElvixConfigure4Page>(), kElvixRows, {54, 29, 33, kNo, kNo, 12, 4, 8, 16, kNo, 126, 127}},
      {"Fenwa", Maker<CFenwaConfigurePage>(), kFlowRows, {51, 26, 30, 473, 9, 1, 5, 13, 135, 517, 472, kNo, 114}},
      {"Garrox", Maker<CGarroxConfigurePage>(), kFlowRows, {51, 26, 30, 473, 9, 1, 5, 13, 135, 517, 472, 522, 114}},
  };
  for (const CardBindings& expected : cards) {
    // All cards run in one test, so each failure carries the card's name.
    SCOPED_TRACE(expected.name);
    std::unique_ptr<CTabCard> card = expected.make();
    // An assert rather than an expect: with a wrong count the loop below would index rows out of
    // range.
    ASSERT_EQ(card->BindingCount(), static_cast<int>(expected.rows.size()));
    // Guards the table itself against a row without an id or an id without a row.
    ASSERT_EQ(expected.ids.size(), expected.rows.size());
    for (int i = 0; i < card->BindingCount(); ++i) {
      const CStatus& binding = card->Binding(i);
      // Each expectation streams the binding index so a failure names the row.
      EXPECT_EQ(binding.FirstControl(), expected.rows[static_cast<size_t>(i)].control) << i;
      EXPECT_EQ(binding.Flags(), expected.rows[static_cast<size_t>(i)].flags) << i;
      EXPECT_EQ(binding.ParameterId(), expected.ids[static_cast<size_t>(i)]) << i;
      // Every control exists on the card's template.
      EXPECT_NE(card->Control(static_cast<int>(binding.FirstControl())), nullptr) << i;
    }
    // Only the temperature layout carries the cold-junction radio pair, so only those four cards
    // are checked for it.
    if (expected.rows == kTemperatureRows) {
      // The cold-junction pair is one choice binding: "&Internal" 0, "E&xternal" 1.
      EXPECT_EQ(card->Binding(Base::kCjBinding).Kind(), STATUS_KIND_CHOICE);
      // One binding drives both radios; the radio clicked gives the choice index.
      EXPECT_EQ(card->Binding(Base::kCjBinding).ControlIds(), (std::vector<unsigned>{1175, 1176}));
      EXPECT_EQ(card->Caption().toStdString(), "Configure");
    }
  }
}

// ---------------------------------------------------------------------------------------
// The pressure card

class ArvoConfigureTest : public ConfigureCardTest {
 protected:
  // The range is set before Open because Open moves the device into the document; afterwards it is
  // reached only through Device().
  void SetUp() override {
    ConfigureCardTest::SetUp();
    auto device = std::make_unique<CDevObjArvo>();
    SetRange(*device);
    // Open fails the test through ASSERT when the sheet cannot be created.
    ASSERT_NE(Open(std::move(device), 32004), nullptr);
    // Activating the page is what makes the card show the device's values.
    card = Activate<CArvoConfigurePage>("CArvoConfigurePage");
    ASSERT_NE(card, nullptr);
  }
  // The device's own units text for a parameter, the expected content of a units label.
  std::string UnitsOf(uint16_t id) const {
    std::string units;
    Device()->GetParameterUnitsText(id, units);
    return units;
  }
  // Owned by the sheet, not by the test; valid only while the view lives.
  CArvoConfigurePage* card = nullptr;
};

TEST_F(ArvoConfigureTest, ShowsTheRangeWithItsUnitsAndHidesTheTemperatureControls) {
  // Ties an edit and its units label to the parameter both show.
  struct Row {
    unsigned edit;
    unsigned units;
    uint16_t id;
  };
  // With SetRange, edit 1052 shows LRV (id 1, 0), 1053 URV (id 9, 100), 1055 span (id 5, 100),
  // 1061 URL (id 26, 1000) and 1062 LRL (id 30, -1000).
  for (const Row& s : {Row{1052, 1189, 1}, Row{1053, 1191, 9}, Row{1055, 1190, 5}, Row{1054, 1220, 13},
                       Row{1061, 1194, 26}, Row{1062, 1195, 30}}) {
    // ToWindows1252 turns the widget text into the device's byte text so both sides compare as
    // std::string.
    EXPECT_EQ(ToWindows1252(Shown(card, s.edit)), Value(s.id)) << s.edit;
    EXPECT_EQ(ToWindows1252(Shown(card, s.units)), UnitsOf(s.id)) << s.units;
  }
  EXPECT_EQ(ToWindows1252(Combo(card, Base::kUnitsList)->currentText()), Value(51));
  std::vector<std::string> units;
  Device()->GetParameterChoiceTexts(51, units);
  // The units list holds every choice text the device gives for parameter 51, not just the current
  // one.
  EXPECT_EQ(Combo(card, Base::kUnitsList)->count(), static_cast<int>(units.size()));
  // The temperature-only controls of the shared template, all hidden on the pressure card.
  for (unsigned id : {1175u, 1176u, 1232u, 1233u, 1265u, 1263u, 1267u, 1870u, 1866u, 1864u, 1867u, 1868u, 1865u,
                      1869u, 1605u}) {
    EXPECT_TRUE(card->Control(static_cast<int>(id))->isHidden()) << id;
  }
  // Controls bound to nothing are disabled, and their units labels stay empty.
  EXPECT_FALSE(card->Control(1232)->isEnabled());
  EXPECT_FALSE(card->Control(1175)->isEnabled());
  EXPECT_FALSE(card->Control(1263)->isEnabled());
  EXPECT_EQ(Shown(card, 1233), QString());
  EXPECT_EQ(Shown(card, 1867), QString());
  // The High/Low PV read is never enabled on this card.
  EXPECT_FALSE(card->Control(Base::kReadHighLow)->isEnabled());
  EXPECT_EQ(card->SvUnitsLabelText(), Text(33000));
  EXPECT_EQ(card->ConformityLabelText(), Text(56997));
  // Checks only the two ends of the standard sensor name list.
  EXPECT_EQ(card->StandardSensorNames().front(), "RTDPT100D");
  EXPECT_EQ(card->StandardSensorNames().back(), "3WireOhms");
}

// The write order of OK does not follow the order of the user's edits: units (51) go before the
// URV (9).
TEST_F(ArvoConfigureTest, OkWritesTheUnitsBeforeTheRangeValue) {
  QComboBox* units = Combo(card, Base::kUnitsList);
  ASSERT_GT(units->count(), 1);
  // The next item, wrapping round: with three items and the current at index 2, (2 + 1) % 3 gives
  // 0; with more than one item this always differs from the current.
  const QString other = units->itemText((units->currentIndex() + 1) % units->count());
  ASSERT_TRUE(Pick(units, other));
  Type(Edit(card, Base::kUrvEdit), QStringLiteral("150"));
  EXPECT_TRUE(card->IsModified());
  // A pick only marks the list: nothing is converted or re-labelled before OK.
  EXPECT_EQ(ToWindows1252(Shown(card, 1191)), UnitsOf(9));
  // The scripted Yes answers the question OK asks, so the writes go ahead.
  script->answers = {mb::kIdYes};
  // Watch must come before OnAccept, or the writes OK starts at once are not seen.
  okWrites.Watch(*Device());
  Sheet()->OnAccept();
  EXPECT_EQ(okWrites.Ids(), (std::vector<uint16_t>{51, 9}));
  // The writes complete on the poll; only then does 51 read back as the picked text.
  Poll();
  EXPECT_EQ(Value(51), ToWindows1252(other));
  EXPECT_FALSE(card->IsModified());
  // OK leaves no wait open once its writes are done.
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// A change notice (0x0800, the changed mark) leaves an edited value alone but rewrites its units
// label.
TEST_F(ArvoConfigureTest, ANoticeKeepsAnEditedValueButRefreshesItsUnits) {
  Type(Edit(card, Base::kUrvEdit), QStringLiteral("77"));
  // A planted label text shows whether the notice rewrote the label.
  Label(card, 1191)->setText(QStringLiteral("stale"));
  Sheet()->OnDeviceNotify(9, 0x0800, 3);
  EXPECT_EQ(Shown(card, Base::kUrvEdit), QStringLiteral("77"));
  EXPECT_EQ(ToWindows1252(Shown(card, 1191)), UnitsOf(9));
  // A clean value follows the device.
  Label(card, 1189)->setText(QStringLiteral("stale"));
  // LRV was not edited, so its notice brings both the device's value and units.
  Sheet()->OnDeviceNotify(1, 0x0800, 3);
  EXPECT_EQ(ToWindows1252(Shown(card, Base::kLrvEdit)), Value(1));
  EXPECT_EQ(ToWindows1252(Shown(card, 1189)), UnitsOf(1));
}

// ---------------------------------------------------------------------------------------
// The Tamrel card: cold-junction radios and the High/Low PV read

// The High PV of a Tamrel as the transmitter gives it: a read from the device (mode 2)
// completes on the following poll with the text set by the test.
class ReadoutParameter : public CParameter {
 public:
  // A readable, not writable, text parameter whose cached value starts at "0.0".
  explicit ReadoutParameter(uint16_t id) {
    m_id = id;
    m_kind = PARM_TEXT;
    m_access = PARM_READABLE;
    m_status = PARM_VALID;
    m_valueText = "0.0";
  }
  // The value a read from the transmitter gives.
  std::string next = "123.4";
  // The cached value.
  void SetCached(const std::string& text) { m_valueText = text; }
  // Counts the device reads started, not the cached ones; a second read while one is pending is
  // not counted.
  int deviceReads = 0;
  // Any mode other than 2 answers at once from the cache; mode 2 starts a read that ends on a
  // later Step.
  DeviceResult GetValueText(std::string& out, uint16_t mode) override {
    if (mode != 2) {
      out = m_valueText;
      return 0;
    }
    // A read already pending: returns 102 and starts nothing.
    if (target_ != nullptr) return 102;
    ++deviceReads;
    // Keeps the caller's string as the destination and returns 3; Step writes into it, so it must
    // stay valid until the read ends.
    target_ = &out;
    return 3;
  }
  // Called on a poll: ends a pending read by writing next into the cache and the destination, and
  // sets m_changed so the change is reported.
  DeviceResult Step() override {
    if (target_ != nullptr) {
      m_valueText = next;
      *target_ = next;
      target_ = nullptr;
      m_changed = true;
    }
    return 0;
  }
  // Running for as long as a destination is held.
  ParmOpState GetReadState(int /*reset*/) override { return target_ != nullptr ? PARM_OP_RUNNING : PARM_OP_DONE; }
  std::string GetName() override { return "High PV"; }

 private:
  // Not owned; cleared when the read ends.
  std::string* target_ = nullptr;
};

// A Tamrel whose High PV (99) and Low PV (100) are ReadoutParameters, each added and also entered
// in m_table under its id, as the other devices of this file do.
class TamrelWithReadout : public CDevObjTamrel {
 public:
  TamrelWithReadout() {
    readout = new ReadoutParameter(99);
    AddParameter(readout, false);
    m_table[99] = readout;
    low = new ReadoutParameter(100);
    // The Low PV read takes the cached value, so this is the text the Low PV edit ends up showing.
    low->SetCached("-12.5");
    AddParameter(low, false);
    m_table[100] = low;
  }
  // Kept so the tests can still reach both parameters after the device is moved into the document.
  ReadoutParameter* readout;
  ReadoutParameter* low;
};

class TamrelConfigureTest : public ConfigureCardTest {
 protected:
  // Builds a Tamrel (the given device, or a plain one), gives it the known range, sets parameter
  // 633 to tamrelType, then opens it on its sheet and activates its configure card.
  CTamrelConfigurePage* OpenTamrel(bool online, int tamrelType = 0, std::unique_ptr<CDevObj> device = nullptr) {
    if (!device) device = std::make_unique<CDevObjTamrel>();
    SetRange(*device);
    // Type 1 is the case the read-button tests expect to disable the High/Low read even online.
    EXPECT_EQ(device->GetParameter(633)->SetChoiceEx(static_cast<int16_t>(tamrelType), 3), 0);
    if (Open(std::move(device), 32005, online) == nullptr) return nullptr;
    return Activate<CTamrelConfigurePage>("CTamrelConfigurePage");
  }
  QRadioButton* Radio(CTabCard* card, unsigned id) { return card->Control<QRadioButton>(static_cast<int>(id)); }
};

TEST_F(TamrelConfigureTest, ShowsEverythingWithTheOutputLabel) {
  CTamrelConfigurePage* card = OpenTamrel(false);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(Shown(card, Base::kConformityLabel).toStdString(), "Output");
  for (unsigned id : {1175u, 1176u, 1232u, 1263u, 1864u, 1865u, 1605u, 1056u, 1066u}) {
    EXPECT_FALSE(card->Control(static_cast<int>(id))->isHidden()) << id;
  }
  // The radios follow the access of parameter 95: enabled when it can be read or written.
  const bool cjAccess = Device()->IsReadable(95) || Device()->IsWritable(95);
  EXPECT_EQ(Radio(card, 1175)->isEnabled(), cjAccess);
  EXPECT_EQ(Radio(card, 1176)->isEnabled(), cjAccess);
  // Offline no device read runs, so the High PV edit shows the cached value of 99.
  EXPECT_EQ(ToWindows1252(Shown(card, Base::kHighPvEdit)), Value(99));
}

TEST_F(TamrelConfigureTest, BeforeTheFirstReadNeitherRadioIsCheckedAndAClickIsAChange) {
  auto device = std::make_unique<CDevObjTamrel>();
  // The compensation choice is not known yet.
  ASSERT_EQ(device->GetParameter(95)->MarkUnread(), 0);
  CTamrelConfigurePage* card = OpenTamrel(false, 0, std::move(device));
  ASSERT_NE(card, nullptr);
  // Index 2, beyond the radios' 0 and 1, is what the card holds while the choice is unknown.
  ASSERT_EQ(card->ColdJunctionIndex(), 2);
  EXPECT_FALSE(Radio(card, 1175)->isChecked());
  EXPECT_FALSE(Radio(card, 1176)->isChecked());
  // With no known choice, any click differs from the device and counts as a change.
  Radio(card, 1175)->click();
  EXPECT_TRUE(card->Binding(Base::kCjBinding).Has(STATUS_DIRTY));
  EXPECT_TRUE(card->IsModified());
}

// A click back to the device's choice clears IsModified, yet the binding keeps its dirty mark, so
// OK still writes it.
TEST_F(TamrelConfigureTest, ClicksCountOnlyAwayFromTheDevicesChoiceYetStayDirty) {
  auto device = std::make_unique<CDevObjTamrel>();
  ASSERT_EQ(device->GetParameter(95)->SetChoiceEx(0, 3), 0);
  CTamrelConfigurePage* card = OpenTamrel(false, 0, std::move(device));
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(card->ColdJunctionIndex(), 0);
  EXPECT_TRUE(Radio(card, 1175)->isChecked());
  // Clicking the radio already checked changes nothing.
  Radio(card, 1175)->click();
  EXPECT_FALSE(card->IsModified());
  Radio(card, 1176)->click();
  EXPECT_TRUE(card->IsModified());
  Radio(card, 1175)->click();
  EXPECT_TRUE(card->Binding(Base::kCjBinding).Has(STATUS_DIRTY));
  script->answers = {mb::kIdYes};
  okWrites.Watch(*Device());
  Sheet()->OnAccept();
  // Only 95 is written, though its value equals the device's.
  EXPECT_EQ(okWrites.Ids(), std::vector<uint16_t>{95});
  Poll();
  int16_t choice = -1;
  Device()->ReadParameterChoice(95, choice, 0, 0);
  // After the poll the device holds choice 0, the internal radio's value.
  EXPECT_EQ(choice, 0);
}

TEST_F(TamrelConfigureTest, TheCompensationChoiceWritesBeforeTheExternalTemperature) {
  auto device = std::make_unique<CDevObjTamrel>();
  ASSERT_EQ(device->GetParameter(95)->SetChoiceEx(0, 3), 0);
  CTamrelConfigurePage* card = OpenTamrel(false, 0, std::move(device));
  ASSERT_NE(card, nullptr);
  // The test needs parameter 102 to be writable on this model, and skips otherwise.
  if (!Device()->IsWritable(102)) GTEST_SKIP() << "the external temperature is not writable here";
  // The edits are made temperature, radio, URV; OK still writes the choice (95) before the
  // temperature (102), then the URV (9).
  Type(Edit(card, Base::kExternalCjEdit), QStringLiteral("21.5"));
  Radio(card, 1176)->click();
  Type(Edit(card, Base::kUrvEdit), QStringLiteral("300"));
  script->answers = {mb::kIdYes};
  okWrites.Watch(*Device());
  Sheet()->OnAccept();
  EXPECT_EQ(okWrites.Ids(), (std::vector<uint16_t>{95, 102, 9}));
}

// The card state and whether the High/Low read button is expected to be enabled in it.
struct ReadButtonCase {
  bool online;
  int tamrelType;
  bool enabled;
};

class ReadButtonTest : public TamrelConfigureTest, public ::testing::WithParamInterface<ReadButtonCase> {};

TEST_P(ReadButtonTest, ReadHighLowOnlyOnlineAndNeverOnAPellix) {
  CTamrelConfigurePage* card = OpenTamrel(GetParam().online, GetParam().tamrelType);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Control(Base::kReadHighLow)->isEnabled(), GetParam().enabled);
}

// Only the online, type 0 case enables the button.
INSTANTIATE_TEST_SUITE_P(States, ReadButtonTest,
                         ::testing::Values(ReadButtonCase{false, 0, false}, ReadButtonCase{true, 0, true},
                                           ReadButtonCase{true, 1, false}, ReadButtonCase{false, 1, false}));

class HighLowTest : public TamrelConfigureTest {
 protected:
  // Pointers to both readout parameters are taken before the device is moved into the document.
  void SetUp() override {
    TamrelConfigureTest::SetUp();
    auto device = std::make_unique<TamrelWithReadout>();
    readout = device->readout;
    low = device->low;
    card = OpenTamrel(true, 0, std::move(device));
    ASSERT_NE(card, nullptr);
    // The poll ends the reads the opening started, so the wait count starts from zero for each
    // test.
    Poll();
    ASSERT_EQ(Sheet()->WaitCount(), 0);
  }
  void Click() { card->Control<QPushButton>(Base::kReadHighLow)->click(); }
  ReadoutParameter* readout = nullptr;
  ReadoutParameter* low = nullptr;
  CTamrelConfigurePage* card = nullptr;
};

TEST_F(HighLowTest, HighFromTheTransmitterThenLowFromTheDeviceObject) {
  Click();
  // The click starts the device read of 99 at once, before any poll.
  EXPECT_EQ(readout->deviceReads, 1);
  EXPECT_EQ(card->HighLowState(), Base::kWaitingHigh);
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  // Polls at most four times, so a read that never ends fails the test instead of hanging it.
  for (int i = 0; i < 4 && card->HighLowState() == Base::kWaitingHigh; ++i) Document()->PollDevice();
  EXPECT_EQ(card->HighPvText(), "123.4");
  EXPECT_EQ(Shown(card, Base::kHighPvEdit), QStringLiteral("123.4"));
  // The High PV wait ended; the cached Low PV read started the next one.
  EXPECT_EQ(card->HighLowState(), Base::kWaitingLow);
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  // The Low PV comes from the cached value, so one poll ends the sequence and no second device
  // read is made.
  Poll();
  EXPECT_EQ(card->HighLowState(), Base::kIdle);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_EQ(Shown(card, Base::kLowPvEdit), QStringLiteral("-12.5"));
  EXPECT_EQ(readout->deviceReads, 1);
  EXPECT_TRUE(Messages().empty());
}

// Values equal to Text(11) are reported with one message each, and the sequence still goes back to
// idle.
TEST_F(HighLowTest, UnknownValuesAreReportedAndTheSequenceStillEnds) {
  readout->next = Text(11);
  low->SetCached(Text(11));
  Click();
  Poll();
  EXPECT_EQ(card->HighLowState(), Base::kIdle);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  ASSERT_EQ(Messages(), (std::vector<std::string>{Text(35019), Text(35020)}));
  // The first message carries no help id.
  EXPECT_EQ(script->messages[0].helpId, 0u);
}

TEST_F(HighLowTest, OtherNoticesLeaveTheSequenceWhereItIs) {
  Click();
  // A notice for High PV without the changed mark, and one for another parameter.
  card->OnParamNotify(99, 0);
  card->OnParamNotify(100, 0x0800);
  // Neither notice moves the sequence: it waits for a changed notice of 99.
  EXPECT_EQ(card->HighLowState(), Base::kWaitingHigh);
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  // The poll ends the device read, and the sequence runs to idle as usual.
  Poll();
  EXPECT_EQ(card->HighLowState(), Base::kIdle);
}

// Destroys the sheet while the device read of 99 is pending, then lets the device end it.
TEST_F(HighLowTest, ACardDestroyedDuringTheReadLeavesTheDeviceAValidDestination) {
  Click();
  ASSERT_EQ(card->HighLowState(), Base::kWaitingHigh);
  // The sheet goes (with its cards) while the device object lives on and completes the
  // read: the destination must still be there (the sanitizer checks).
  view->DestroySheet();
  ASSERT_EQ(view->Sheet(), nullptr);
  // This poll runs Step, which writes into the destination given at the click.
  Document()->PollDevice();
  EXPECT_EQ(readout->deviceReads, 1);
}

// An Arvo whose Sensor Type cannot be written, as online: its list holds only the value's
// own text.
class ArvoWithReadOnlySensor : public CDevObjArvo {
 public:
  // Sensor Type (21) is replaced by a read-only text parameter with three choice texts.
  explicit ArvoWithReadOnlySensor(const std::string& sensor) {
    CParameter* parameter = new FakeTextParameter(21, sensor, false, {"DP", "GP", "AP"});
    AddParameter(parameter, false);
    m_table[parameter->GetId()] = parameter;
  }
};

// The list of a value that cannot be written is filled when the card is made, before its
// first read; the card shows the value all the same, each time it is turned to.
TEST_F(ConfigureCardTest, AReadOnlySensorTypeShowsTheValueItHolds) {
  // Each sensor gets a new view; the view is reset at the end so the next Open starts on a new
  // document.
  for (const char* sensor : {"DP", "AP"}) {
    SCOPED_TRACE(sensor);
    ASSERT_NE(Open(std::make_unique<ArvoWithReadOnlySensor>(sensor), 32004), nullptr);
    auto* card = Activate<CArvoConfigurePage>("CArvoConfigurePage");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(Shown(card, CBaseConfigurePage::kSensorTypeList).toStdString(), sensor);
    // Only the value's own text is listed, though the parameter offers three choices.
    EXPECT_EQ(Combo(card, CBaseConfigurePage::kSensorTypeList)->count(), 1);
    // Turning to page 0 and back checks the value is shown again on a second activation.
    ASSERT_TRUE(Sheet()->SetActivePage(0));
    card = Activate<CArvoConfigurePage>("CArvoConfigurePage");
    EXPECT_EQ(Shown(card, CBaseConfigurePage::kSensorTypeList).toStdString(), sensor);
    view.reset();
  }
}

// An Elvix whose flow algorithm lists cannot be written: each list holds only its value's
// own text.
class ElvixWithReadOnlyAlgorithm : public CDevObjElvix {
 public:
  // Algorithm (103) and units mode (135) become read-only text parameters.
  explicit ElvixWithReadOnlyAlgorithm(const std::string& algorithm) {
    for (CParameter* parameter : {new FakeTextParameter(103, algorithm, false, {"Liquid", "Gas"}),
                                  new FakeTextParameter(135, "Mass Flow", false, {"Volume Flow", "Mass Flow"})}) {
      AddParameter(parameter, false);
      m_table[parameter->GetId()] = parameter;
    }
  }
};

// The same on the Elvix algorithm card: its lists are filled when it is made, before its
// first read.
TEST_F(ConfigureCardTest, ReadOnlyAlgorithmListsShowTheValuesTheyHold) {
  // As with the Arvo, each value opens its own view, reset at the end of the iteration.
  for (const char* algorithm : {"Liquid", "Gas"}) {
    SCOPED_TRACE(algorithm);
    ASSERT_NE(Open(std::make_unique<ElvixWithReadOnlyAlgorithm>(algorithm), 32006), nullptr);
    auto* card = Activate<CAlgorithmPage>("CAlgorithmPage");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(Shown(card, CAlgorithmPage::kAlgorithmList).toStdString(), algorithm);
    EXPECT_EQ(Shown(card, CAlgorithmPage::kUnitsModeList).toStdString(), "Mass Flow");
    view.reset();
  }
}

// ---------------------------------------------------------------------------------------
// The Elvix cards

// An Elvix whose atmospheric offset is available (the model's is not, offline) and whose
// low-flow cutoffs take any value (the model's limits follow the flow units).
class ElvixWithOffset : public CDevObjElvix {
 public:
  // The offset (620) carries units "psi"; the two cutoffs are plain writable texts.
  ElvixWithOffset() {
    Replace(new FakeTextParameter(620, "0.5", true, {}, "psi"));
    Replace(new FakeTextParameter(126, "0.5", true));
    Replace(new FakeTextParameter(127, "5", true));
  }

 private:
  void Replace(CParameter* parameter) {
    AddParameter(parameter, false);
    m_table[parameter->GetId()] = parameter;
  }
};

class ElvixConfigureTest : public ConfigureCardTest {
 protected:
  // Sets the meter body (parameter 619) before opening, so the card reads it on creation.
  CTabCard* OpenElvix(const char* className, int meterBodyType = 0) {
    auto device = std::make_unique<ElvixWithOffset>();
    device->GetParameter(619)->SetChoiceEx(static_cast<int16_t>(meterBodyType), 3);
    if (Open(std::move(device), 32006) == nullptr) return nullptr;
    return Activate<CTabCard>(className);
  }
};

TEST_F(ElvixConfigureTest, TemperatureCardRelabelsItsListsAndListsTheCjUnits) {
  CTabCard* card = OpenElvix("CElvixConfigure3Page");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(Sheet()->Tabs()->tabText(Sheet()->GetPageIndex(card)).toStdString(), "TempConf");
  EXPECT_EQ(Shown(card, Base::kConformityLabel).toStdString(), "Output");
  EXPECT_EQ(Shown(card, Base::kSvUnitsLabel).toStdString(), "CJT Units");
  std::vector<std::string> cjUnits;
  // The list count is checked only when the choice texts could be read and 115 is writable.
  if (Device()->GetParameterChoiceTexts(115, cjUnits) == 0 && Device()->IsWritable(115)) {
    EXPECT_EQ(Combo(card, Base::kSvUnitsList)->count(), static_cast<int>(cjUnits.size()));
  }
  for (unsigned id : {1175u, 1176u, 1232u, 1263u, 1864u, 1865u, 1605u}) {
    EXPECT_FALSE(card->Control(static_cast<int>(id))->isHidden()) << id;
  }
  // On this card the URV edit is bound to 11, as the PV3 row of the binding table gives.
  EXPECT_EQ(ToWindows1252(Shown(card, Base::kUrvEdit)), Value(11));
}

TEST_F(ElvixConfigureTest, SecondVariableCardIsCaptionedByTheMeterBody) {
  for (int body : {0, 1}) {
    SCOPED_TRACE(body);
    CTabCard* card = OpenElvix("CElvixConfigure2Page", body);
    ASSERT_NE(card, nullptr);
    // Meter body 1 captions the card "GP Conf"; body 0 gives "AP Conf".
    EXPECT_EQ(Sheet()->Tabs()->tabText(Sheet()->GetPageIndex(card)).toStdString(), body == 1 ? "GP Conf" : "AP Conf");
    view.reset();
  }
}

TEST_F(ElvixConfigureTest, EachPvCardHidesWhatIsNotItsOwn) {
  struct Visibility {
    const char* card;
    std::vector<unsigned> hidden;
    std::vector<unsigned> shown;
  };
  const std::vector<Visibility> cases = {
      {"CElvixConfigure1Page", {2615, 2645, 1854, 1314, 1855, 1305, 1315, 1856, 1307, 1857}, {1056, 1248, 1065}},
      {"CElvixConfigure2Page", {1056, 1213, 1248, 1287, 1857, 1314, 1855, 1305, 1315, 1856, 1307}, {2615, 1065}},
      {"CElvixConfigure4Page", {1056, 1213, 2615, 1854, 2645, 1248, 1287}, {1314, 1315, 1065}},
  };
  for (const Visibility& c : cases) {
    SCOPED_TRACE(c.card);
    CTabCard* card = OpenElvix(c.card);
    ASSERT_NE(card, nullptr);
    for (unsigned id : c.hidden) EXPECT_TRUE(card->Control(static_cast<int>(id))->isHidden()) << id;
    for (unsigned id : c.shown) EXPECT_FALSE(card->Control(static_cast<int>(id))->isHidden()) << id;
    // Only the PV1 card binds 1056 and 1248 (to 17 and 114); PV2 and PV4 have kNo at both rows.
    if (std::string(c.card) != "CElvixConfigure1Page") {
      // Lists bound to nothing: disabled and never filled.
      for (unsigned id : {1056u, 1248u}) {
        EXPECT_FALSE(card->Control(static_cast<int>(id))->isEnabled()) << id;
        EXPECT_EQ(Combo(card, id)->count(), 0) << id;
      }
    }
    // Resets the view so the next card opens on a new document.
    view.reset();
  }
}

TEST_F(ElvixConfigureTest, AnEditedOffsetKeepsItsTextAndUnitsOnANotice) {
  CTabCard* card = OpenElvix("CElvixConfigure2Page");
  ASSERT_NE(card, nullptr);
  const std::string units = "psi";
  EXPECT_EQ(Shown(card, CBaseElvixConfigurePage::kOffsetEdit), QStringLiteral("0.5"));
  EXPECT_EQ(ToWindows1252(Shown(card, CBaseElvixConfigurePage::kOffsetUnits)), units);
  Type(Edit(card, CBaseElvixConfigurePage::kOffsetEdit), QStringLiteral("1.25"));
  Label(card, CBaseElvixConfigurePage::kOffsetUnits)->setText(QStringLiteral("kept"));
  // Unlike the Arvo's range units, the offset units label is kept as well as the edited text.
  Sheet()->OnDeviceNotify(620, 0x0800, 3);
  EXPECT_EQ(Shown(card, CBaseElvixConfigurePage::kOffsetEdit), QStringLiteral("1.25"));
  EXPECT_EQ(Shown(card, CBaseElvixConfigurePage::kOffsetUnits), QStringLiteral("kept"));
  // Clean again (Cancel), the notice brings the device's text and units.
  Sheet()->OnReject();
  Label(card, CBaseElvixConfigurePage::kOffsetUnits)->setText(QStringLiteral("stale"));
  Sheet()->OnDeviceNotify(620, 0x0800, 3);
  EXPECT_EQ(ToWindows1252(Shown(card, CBaseElvixConfigurePage::kOffsetEdit)), Value(620));
  EXPECT_EQ(ToWindows1252(Shown(card, CBaseElvixConfigurePage::kOffsetUnits)), units);
}

TEST_F(ElvixConfigureTest, FlowCardWritesTheCutoffBeforeTheDamping) {
  CTabCard* card = OpenElvix("CElvixConfigure4Page");
  ASSERT_NE(card, nullptr);
  // Damping is typed first, yet OK writes both cutoffs (126, then 127) before damping (16).
  Type(Edit(card, CBaseElvixConfigurePage::kDampingEdit), QStringLiteral("2"));
  Type(Edit(card, CBaseElvixConfigurePage::kCutoffHighEdit), QStringLiteral("4"));
  Type(Edit(card, CBaseElvixConfigurePage::kCutoffLowEdit), QStringLiteral("0.1"));
  script->answers = {mb::kIdYes};
  okWrites.Watch(*Device());
  Sheet()->OnAccept();
  EXPECT_EQ(okWrites.Ids(), (std::vector<uint16_t>{126, 127, 16}));
  // Exactly one message is expected; on failure the last one is printed.
  EXPECT_EQ(Messages().size(), 1u) << Messages().back();
}

// ---------------------------------------------------------------------------------------
// The magnetic-flow cards, on a device that holds the magnetic-flow parameters they bind

class FlowDevice : public CDevObjArvo {
 public:
  // An Arvo with the five flow parameters the flow cards bind, added only through AddParameter;
  // 472 is the one not writable.
  FlowDevice() {
    AddParameter(new FakeTextParameter(135, "Volume Flow", true, {"Volume Flow", "Mass Flow"}), false);
    AddParameter(new FakeTextParameter(472, "40.0", false), false);
    AddParameter(new FakeTextParameter(473, "50.0", true), false);
    AddParameter(new FakeTextParameter(517, "1.0", true), false);
    AddParameter(new FakeTextParameter(522, "0.98", true), false);
  }
};

class FlowConfigureTest : public ConfigureCardTest {
 protected:
  // Activates as the shared base class, so both flow cards are used through one type.
  CBaseFenwaConfigurePage* OpenFlow(bool garrox) {
    if (Open(std::make_unique<FlowDevice>(), garrox ? 32009 : 32008) == nullptr) return nullptr;
    return Activate<CBaseFenwaConfigurePage>(garrox ? "CGarroxConfigurePage" : "CFenwaConfigurePage");
  }
};

TEST_F(FlowConfigureTest, UserCoefficientOnlyOnTheGarrox) {
  CBaseFenwaConfigurePage* fenwa = OpenFlow(false);
  ASSERT_NE(fenwa, nullptr);
  EXPECT_EQ(Sheet()->Tabs()->tabText(Sheet()->GetPageIndex(fenwa)).toStdString(), "Configure");
  EXPECT_TRUE(fenwa->Control(1568)->isHidden());
  EXPECT_TRUE(fenwa->Control(1595)->isHidden());
  // The Fenwa binds no parameter to the user coefficient row, so that binding is not readable and
  // its edit stays empty.
  EXPECT_FALSE(fenwa->Binding(CBaseFenwaConfigurePage::kUserCoefficientBinding).Has(STATUS_READABLE));
  EXPECT_EQ(Shown(fenwa, 1568), QString());
  view.reset();
  CBaseFenwaConfigurePage* garrox = OpenFlow(true);
  ASSERT_NE(garrox, nullptr);
  EXPECT_FALSE(garrox->Control(1568)->isHidden());
  // 1568 shows 522, 1468 shows 517 and 1476 shows 473.
  EXPECT_EQ(Shown(garrox, 1568), QStringLiteral("0.98"));
  EXPECT_EQ(Shown(garrox, 1468), QStringLiteral("1.0"));
  EXPECT_EQ(Shown(garrox, 1476), QStringLiteral("50.0"));
  EXPECT_EQ(Shown(garrox, CBaseFenwaConfigurePage::kUnitsModeList), QStringLiteral("Volume Flow"));
}

// The second span (472) is not filled on opening nor by a direct refresh; only the notices of the
// activation's reads bring it in.
TEST_F(FlowConfigureTest, SpanTwoIsShownOnlyByTheRefreshOfItsNoticeAndIsReadOnly) {
  CBaseFenwaConfigurePage* card = OpenFlow(true);
  ASSERT_NE(card, nullptr);
  QLineEdit* span2 = Edit(card, CBaseFenwaConfigurePage::kSpan2Edit);
  EXPECT_EQ(span2->text(), QString());
  card->UpdateControl(false, -1);
  EXPECT_EQ(span2->text(), QString());
  Poll();  // the notices of the activation's reads
  EXPECT_EQ(span2->text(), QStringLiteral("40.0"));
  // Read-only on the card, as 472 was made not writable.
  EXPECT_TRUE(span2->isReadOnly());
}

TEST_F(FlowConfigureTest, UnitsModeIsWrittenBeforeTheSecondRange) {
  CBaseFenwaConfigurePage* card = OpenFlow(true);
  ASSERT_NE(card, nullptr);
  // Typed coefficient, URV 2, then units mode; OK writes units mode (135), then URV 2 (473), then
  // the coefficient (522).
  Type(Edit(card, CBaseFenwaConfigurePage::kUserCoefficientEdit), QStringLiteral("0.97"));
  Type(Edit(card, CBaseFenwaConfigurePage::kUrv2Edit), QStringLiteral("60.0"));
  ASSERT_TRUE(Pick(Combo(card, CBaseFenwaConfigurePage::kUnitsModeList), QStringLiteral("Mass Flow")));
  script->answers = {mb::kIdYes};
  okWrites.Watch(*Device());
  Sheet()->OnAccept();
  EXPECT_EQ(okWrites.Ids(), (std::vector<uint16_t>{135, 473, 522}));
  Poll();
  // The log records committed texts in order; the fixture's TearDown clears it between tests.
  EXPECT_EQ(FakeTextParameter::Log(),
            (std::vector<std::pair<uint16_t, std::string>>{{135, "Mass Flow"}, {473, "60.0"}, {522, "0.97"}}));
}

}  // namespace
}  // namespace kivtest
