// The Velmor cards: the General card's bindings and change tracking, the input
// calibration sequence with its coefficient computation and writes, the output
// calibration's driving of the output, its reading windows and its notices; and the number
// texts these cards read and write.
#include <QComboBox>
#include <cmath>

#include "cards/card_text.h"
#include "cards/velmor_cards.h"
#include "core/comm_obj.h"
#include "models/pressure_temperature_mv/velmor_device.h"
#include "tests/cards/temperature_holvin/card_device_fixture.h"

namespace kivtest {
namespace {

// Kind of document the Velmor device object is registered under; the same number is passed to
// OpenDevice when the document is made and to CreateSheet when a test rebuilds the sheet, so both
// refer to the same card set.
constexpr uint16_t kVelmor = 32010;

// ---------------------------------------------------------------------------------------
// Number texts

TEST(CardTextTest, CoefficientTexts) {
  // Each case pairs a value with the exact text CoefficientText must produce for it.
  struct Case {
    double value;
    const char* text;
  };
  // Values keep at most seven significant digits: 123.4567891 rounds to 123.4568, and 1234567.0
  // still fits in fixed form. 12345678.0 has eight digits, so it switches to exponent form as
  // 1.234568e7. Small values use exponent form too, with no plus sign and no leading zeros in the
  // exponent (1.2345e-5, 1e10). Whole values keep one decimal digit, as in 1.0 and -3.0.
  const Case cases[] = {
      {1.0, "1.0"},           {0.0, "0.0"},          {-3.0, "-3.0"},        {0.000012345, "1.2345e-5"},
      {1.0e10, "1e10"},       {-2.5e-12, "-2.5e-12"}, {123.4567891, "123.4568"}, {0.5, "0.5"},
      {1234567.0, "1234567.0"}, {12345678.0, "1.234568e7"},
  };
  // The streamed value names the failing case in the gtest output, because the loop shares one
  // test.
  for (const Case& c : cases) EXPECT_EQ(card_text::CoefficientText(c.value), c.text) << c.value;
}

TEST(CardTextTest, NumbersReadWithCommaAsPoint) {
  struct Case {
    const char* text;
    double value;
  };
  // A comma is read as a decimal point, and leading blanks are skipped. Reading stops at the first
  // character that cannot continue the number: " 12.5 mA" gives 12.5, and "1,234,5" stops at its
  // second comma, giving 1.234. Text with no number, and empty text, both give 0.0.
  const Case cases[] = {{"4,02", 4.02}, {"4.02", 4.02}, {" 12.5 mA", 12.5}, {"abc", 0.0}, {"", 0.0},
                        {"-3,5e1", -35.0}, {"1,234,5", 1.234}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(card_text::NumberFromText(c.text), c.value) << c.text;
}

TEST(CardTextTest, UnitsConvertToCelsiusOrMillivolts) {
  // Code 14 converts Fahrenheit to Celsius, traced by two points: 212 gives 100 and 32 gives 0.
  EXPECT_DOUBLE_EQ(card_text::ToCelsiusOrMillivolts(14, 212.0), 100.0);
  EXPECT_DOUBLE_EQ(card_text::ToCelsiusOrMillivolts(14, 32.0), 0.0);
  // Compared with a tolerance of 1e-9 rather than for exact equality, since the converted result
  // is not an exactly representable number.
  EXPECT_NEAR(card_text::ToCelsiusOrMillivolts(15, 273.15), 0.00156, 1e-9);
  EXPECT_DOUBLE_EQ(card_text::ToCelsiusOrMillivolts(16, 491.67188), 0.0);
  // Code 18 scales by a thousand: 0.25 gives 250.
  EXPECT_DOUBLE_EQ(card_text::ToCelsiusOrMillivolts(18, 0.25), 250.0);
  // Codes 13 and 17 pass the value through unchanged.
  EXPECT_DOUBLE_EQ(card_text::ToCelsiusOrMillivolts(13, 21.5), 21.5);
  EXPECT_DOUBLE_EQ(card_text::ToCelsiusOrMillivolts(17, 21.5), 21.5);
}

TEST(CardTextTest, PercentTextsNormalised) {
  struct Case {
    const char* text;
    char separator;
    const char* normal;
  };
  // Normalising drops leading zeros and trailing zeros and always keeps at least one decimal
  // digit. Empty text becomes 0 with one decimal, so "" gives "0.0". The given separator is kept
  // in the result: "007,50" with a comma gives "7,5". A sign survives, so "-5" gives "-5.0".
  const Case cases[] = {
      {"", '.', "0.0"},      {"0", '.', "0.0"},        {"050", '.', "50.0"},   {"50.500", '.', "50.5"},
      {"100.", '.', "100.0"}, {".5", '.', "0.5"},       {"0.00", '.', "0.0"},   {"100.0", '.', "100.0"},
      {"12", ',', "12,0"},   {"0,0", ',', "0,0"},      {"007,50", ',', "7,5"}, {"-5", '.', "-5.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(card_text::NormalizeOutputText(c.text, c.separator), c.normal) << c.text;
  }
}

// ---------------------------------------------------------------------------------------
// Fixture: a Velmor document, offline or online on the application's link

class VelmorCardTest : public CardDeviceTest {
 protected:
  // The device's values before the sheet reads them.
  std::unique_ptr<CDevObjVelmor> MakeVelmor(bool online) {
    // The language code 14 is passed as given. The device gets the application's link only for an
    // online card and none offline, so an offline card never reaches the link.
    auto device = std::make_unique<CDevObjVelmor>(nullptr, 14, online ? app->Link() : nullptr, false);
    return device;
  }

  // Returns null, not a failed assertion, when the document cannot be opened or the named card is
  // missing or of another class, so each caller's ASSERT_NE reports it at the test's own line.
  template <typename Card>
  Card* OpenCard(bool online, const char* name, std::unique_ptr<CDevObjVelmor> device = nullptr) {
    // Calibration is enabled before OpenDevice builds the sheet, the same setting the online
    // device test makes before its sheet is created.
    app->settings.calibrationEnabled = 1;
    if (!device) device = MakeVelmor(online);
    // The device is moved into the document here, so callers must not use their unique_ptr after
    // OpenCard; they reach the object through Device() or P() instead.
    if (OpenDevice(std::move(device), kVelmor, online) == nullptr) return nullptr;
    auto* card = dynamic_cast<Card*>(DeviceSheet()->Card(name));
    if (card == nullptr) return nullptr;
    // Activating the card's page is checked but not fatal; a card on an inactive page would still
    // be returned.
    EXPECT_TRUE(Sheet()->SetActivePage(Sheet()->GetPageIndex(card)));
    return card;
  }
};

// ---------------------------------------------------------------------------------------
// General card

TEST_F(VelmorCardTest, GeneralCardBindsItsSevenParameters) {
  auto* card = OpenCard<CVelmorGeneralPage>(false, "CVelmorGeneralPage");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Caption(), QStringLiteral("General"));
  EXPECT_EQ(card->HelpId(), 1606u);
  // Exactly seven bindings are asserted before the loop, so the loop's fixed count of seven cannot
  // index past them.
  ASSERT_EQ(card->BindingCount(), 7);
  const struct {
    uint16_t parameter;
    std::vector<unsigned> controls;
    uint16_t flags;
  } expected[] = {
      {98, {1181, 1182}, 0x2060}, {24, {1174}, 0x0860}, {636, {1979}, 0x0260}, {637, {1980}, 0x0260},
      {634, {1957}, 0x0260},      {635, {1978}, 0x0260}, {681, {1953}, 0x0860},
  };
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(card->Binding(i).ParameterId(), expected[i].parameter) << i;
    EXPECT_EQ(card->Binding(i).ControlIds(), expected[i].controls) << i;
    // Only the bits under mask 0xFF60 are compared, so other flag bits the card sets at run time
    // do not affect the test.
    EXPECT_EQ(card->Binding(i).Flags() & 0xFF60, expected[i].flags) << i;
    // Every control id a binding names must exist on the card; a missing one would leave that
    // binding unable to show its parameter.
    for (unsigned control : expected[i].controls) EXPECT_NE(card->Control(static_cast<int>(control)), nullptr);
  }
}

TEST_F(VelmorCardTest, GeneralCardRadioClicksMarkOnlyAChangeDirty) {
  // Each setting of the device's line filter: the button that shows it is no change when
  // clicked again; the other one is, and OK writes it.
  for (const int16_t filter : {int16_t{0}, int16_t{1}}) {
    // Labels failures with the filter value, because both filter values run in one test body.
    SCOPED_TRACE(filter);
    auto device = MakeVelmor(false);
    // The choice is set and marked valid before the card opens, so the card reads it as a known
    // setting rather than as unread.
    ParameterPeek::Choice(device->GetParameter(98)) = filter;
    ParameterPeek::Status(device->GetParameter(98)) = PARM_VALID;
    auto* card = OpenCard<CVelmorGeneralPage>(false, "CVelmorGeneralPage", std::move(device));
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->LineFilter(), filter);
    // Filter 0 is shown by button 1181 and filter 1 by button 1182; the other button is the one
    // that changes the value.
    const int shown = filter == 0 ? 1181 : 1182;
    const int other = filter == 0 ? 1182 : 1181;
    EXPECT_TRUE(card->Control<QRadioButton>(shown)->isChecked());
    EXPECT_FALSE(card->Control<QRadioButton>(other)->isChecked());
    // Clicking the already checked button must leave the binding clean, or OK would write a value
    // that did not change.
    Click(card, shown);
    EXPECT_FALSE(card->Binding(0).Has(STATUS_DIRTY));
    EXPECT_FALSE(card->IsModified());
    Click(card, other);
    EXPECT_TRUE(card->Binding(0).Has(STATUS_DIRTY));
    EXPECT_TRUE(card->IsModified());
    script->answers = {mb::kIdYes};
    // The watch starts just before OnAccept, so only the writes that OK itself makes are recorded.
    okWrites.Watch(*Device());
    Sheet()->OnAccept();
    // A single write of parameter 98 is expected, whichever button was clicked.
    EXPECT_EQ(okWrites.writes, (std::vector<OkWriteWatch::Write>{{98, 0}}));
    EXPECT_FALSE(card->IsModified());
    // The view is dropped at the end of each pass, so the next pass opens a new document and
    // sheet.
    view.reset();
  }
}

// Every value of the card changed: OK writes the two lists, the line filter, then the
// failsafe and the extended range values, whatever the order of the bindings.
TEST_F(VelmorCardTest, GeneralCardWritesInItsOwnOrder) {
  auto device = MakeVelmor(false);
  ParameterPeek::Choice(device->GetParameter(98)) = 0;
  // Line filter 0 is known and valid here, so the click on 1182 below is a real change.
  ParameterPeek::Status(device->GetParameter(98)) = PARM_VALID;
  // The transmitter's range values, which bound each other's new values.
  for (const auto& [id, percent] : {std::pair<uint16_t, double>{636, 112.0}, {637, -2.5}, {634, 104.0}, {635, -1.5}}) {
    // These are the four range percentages that the card's limits are computed from.
    ParameterPeek::Number(device->GetParameter(id)) = percent;
    ParameterPeek::Status(device->GetParameter(id)) = PARM_VALID;
  }
  auto* card = OpenCard<CVelmorGeneralPage>(false, "CVelmorGeneralPage", std::move(device));
  ASSERT_NE(card, nullptr);
  Click(card, 1182);
  for (int id : {1174, 1953}) {
    auto* list = card->Control<QComboBox>(id);
    ASSERT_NE(list, nullptr) << id;
    ASSERT_GT(list->count(), 1) << id;
    // Moves to the next entry and wraps to the first, so the index always differs from the current
    // one as long as the list has more than one entry.
    const int index = (list->currentIndex() + 1) % list->count();
    list->setCurrentIndex(index);
    // The signal is emitted by hand because QComboBox::setCurrentIndex does not emit activated,
    // which is emitted only on user interaction.
    emit list->activated(index);
  }
  // Values within each one's limits: failsafe high 100 to 118.75 %, failsafe low -2.5 to
  // 0 %, over range 100 % to the transmitter's failsafe high, under range its failsafe low
  // to 0 %.
  const std::pair<int, const char*> edits[] = {{1979, "110"}, {1980, "-2"}, {1957, "105"}, {1978, "-1"}};
  for (const auto& [edit, value] : edits) {
    // An edit that is disabled or read-only would not take the typed value, and its binding would
    // then stay clean.
    ASSERT_TRUE(Enabled(card, edit)) << edit;
    ASSERT_FALSE(card->Control<QLineEdit>(edit)->isReadOnly()) << edit;
    Type(card, edit, QString::fromLatin1(value));
  }
  // All seven bindings must be dirty before OK, so the order checked below covers every binding.
  for (int binding = 0; binding < 7; ++binding) EXPECT_TRUE(card->Binding(binding).Has(STATUS_DIRTY)) << binding;
  script->answers = {mb::kIdYes};
  okWrites.Watch(*Device());
  Sheet()->OnAccept();
  EXPECT_EQ(Messages(), std::vector<std::string>{Text(30949)});  // the confirmation only
  // The writes go out as both lists (24, 681), then the line filter (98), then the four range
  // values. This is not the binding order, which starts with 98.
  EXPECT_EQ(okWrites.Ids(), (std::vector<uint16_t>{24, 681, 98, 636, 637, 634, 635}));
}

TEST_F(VelmorCardTest, GeneralCardBeforeTheFirstReadChecksNoButtonAndAnyClickIsAChange) {
  // A card whose line filter was never read: neither button is checked.
  auto device = MakeVelmor(false);
  // Marked unread, so the card has no known filter value to check a button against.
  ParameterPeek::Status(device->GetParameter(98)) = PARM_UNREAD;
  auto* card = OpenCard<CVelmorGeneralPage>(false, "CVelmorGeneralPage", std::move(device));
  ASSERT_NE(card, nullptr);
  // The card reports 2, which is neither of the two buttons' values 0 and 1, when the filter is
  // unread.
  ASSERT_EQ(card->LineFilter(), 2);
  EXPECT_FALSE(card->Control<QRadioButton>(1181)->isChecked());
  EXPECT_FALSE(card->Control<QRadioButton>(1182)->isChecked());
  Click(card, 1181);
  // With no button checked, clicking either one counts as a change.
  EXPECT_TRUE(card->Binding(0).Has(STATUS_DIRTY));
}

TEST_F(VelmorCardTest, GeneralCardRangeEditsAreUserChangesOnlyWhenNotLoading) {
  auto* card = OpenCard<CVelmorGeneralPage>(false, "CVelmorGeneralPage");
  ASSERT_NE(card, nullptr);
  const int bindings[] = {CVelmorGeneralPage::kFailsafeHighBinding, CVelmorGeneralPage::kFailsafeLowBinding,
                          CVelmorGeneralPage::kOverRangeBinding, CVelmorGeneralPage::kUnderRangeBinding};
  const int edits[] = {1979, 1980, 1957, 1978};
  for (int i = 0; i < 4; ++i) {
    // Edits the card disables or makes read-only cannot be typed into, so they are skipped rather
    // than failed.
    if (!Enabled(card, edits[i]) || card->Control<QLineEdit>(edits[i])->isReadOnly()) continue;
    // While loading, typed text is treated as the card's own filling of the edit and leaves the
    // binding clean.
    card->SetLoading(true);
    Type(card, edits[i], QStringLiteral("1"));
    EXPECT_FALSE(card->Binding(bindings[i]).Has(STATUS_DIRTY)) << edits[i];
    // Once loading ends, the same edit counts as a user change and marks the binding dirty.
    card->SetLoading(false);
    Type(card, edits[i], QStringLiteral("2"));
    EXPECT_TRUE(card->Binding(bindings[i]).Has(STATUS_DIRTY)) << edits[i];
  }
}

// ---------------------------------------------------------------------------------------
// Input calibration card

class VelmorInCalTest : public VelmorCardTest {
 protected:
  void SetUp() override {
    VelmorCardTest::SetUp();
    // Opened online, because the calibration steps queue operations on the device object through
    // the link.
    card = OpenCard<CVelmorInCal>(true, "CVelmorInCal");
    ASSERT_NE(card, nullptr);
    // The input is kept as a fraction of the upper range limit, in °C.
    SetChoice(51, 13);
    // The upper range limit is set to 1000 and marked valid, so the input fraction has a known
    // limit to scale against.
    ParameterPeek::Number(P(26)) = 1000.0;
    ParameterPeek::Status(P(26)) = PARM_VALID;
  }

  // The reset, answered Yes, and its notice.
  void Reset() {
    // The confirmation is answered Yes before the click, because the card asks before it writes.
    script->answers = {mb::kIdYes};
    Click(card, CVelmorInCal::kResetCorrect);
    // Finishing parameter 89's operation and then notifying its write drives the card's reset
    // handler, as the link would when the write succeeds.
    Finish(89);
    Notify(89, kWrite | kChanged);
  }
  // A capture button, then the transmitter's input reading and the read's notice.
  void Capture(int button, double reading) {
    Click(card, button);
    // The read of parameter 39 that the capture button queued finishes with the given reading. The
    // notice that follows is what makes the card store the reading.
    FinishWithNumber(39, reading);
    Notify(39, kChanged);
  }

  CVelmorInCal* card = nullptr;
};

TEST_F(VelmorInCalTest, OpensWithItsButtonsGuidingTheSequence) {
  EXPECT_TRUE(card->IsCalibrationCard());
  EXPECT_EQ(card->Caption(), QStringLiteral("Input Calibration"));
  EXPECT_TRUE(Enabled(card, CVelmorInCal::kCorrectLrv));
  EXPECT_FALSE(Enabled(card, CVelmorInCal::kCorrectUrv));
  EXPECT_FALSE(Enabled(card, CVelmorInCal::kCalibrate));
  EXPECT_TRUE(card->Control(CVelmorInCal::kResetToPt100)->isHidden());
  EXPECT_TRUE(card->Control(CVelmorInCal::kSendRevPolys)->isHidden());
  // Edits 1095, 1067 and 1064 only show values; 1064 displays the input reading, as the ReadInput
  // test checks.
  for (int edit : {1095, 1067, 1064}) EXPECT_TRUE(card->Control<QLineEdit>(edit)->isReadOnly()) << edit;
  const uint16_t ids[] = {1, 9, 39};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(card->Binding(i).ParameterId(), ids[i]);
    // Each of the three bindings, for parameters 1, 9 and 39, carries the same flag bits under
    // mask 0xFF70.
    EXPECT_EQ(card->Binding(i).Flags() & 0xFF70, 0x0210);
  }
}

TEST_F(VelmorInCalTest, CorrectLrvBeforeTheResetIsRefusedWithoutARead) {
  // Counting operations before the click shows that the refusal queues no read.
  const size_t before = Operations().size();
  Click(card, CVelmorInCal::kCorrectLrv);
  EXPECT_EQ(Messages(), std::vector<std::string>{Text(36455)});
  EXPECT_EQ(Operations().size(), before);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(VelmorInCalTest, ResetAnsweredNoWritesNothing) {
  script->answers = {mb::kIdNo};
  Click(card, CVelmorInCal::kResetCorrect);
  ASSERT_EQ(script->messages.size(), 1u);
  // The question's help id equals its text id, and it is shown as a Yes/No question box.
  EXPECT_EQ(script->messages[0].text.toStdString(), Text(31080));
  EXPECT_EQ(script->messages[0].helpId, 31080u);
  EXPECT_EQ(script->messages[0].style, mb::kYesNo | mb::kIconQuestion);
  EXPECT_TRUE(Writes().empty());
  // The notice of a reset the card did not start changes nothing.
  Notify(89, kWrite | kChanged);
  EXPECT_FALSE(card->CorrectsReset());
}

TEST_F(VelmorInCalTest, FullSequenceComputesAndWritesTheCorrection) {
  // LRV 0 °C and URV 100 °C, readings 2 and 98: slope 100/96, offset -2 x slope.
  SetNumber(1, 0.0);
  SetNumber(9, 100.0);
  // The range is read into the card and shown, so Calibrate uses these LRV and URV values.
  card->ReadAll();
  card->UpdateControl(false, -1);

  Reset();
  EXPECT_EQ(Writes().front(), (Operation{CDevObjOperation::kWrite, 89, 0}));
  // The reset is written with command argument 0.
  EXPECT_EQ(ParameterPeek::CommandArgument(P(89)), 0);
  EXPECT_TRUE(card->CorrectsReset());
  EXPECT_EQ(Messages().back(), Text(36387));

  Capture(CVelmorInCal::kCorrectLrv, 2.0);
  EXPECT_EQ(Messages().back(), Text(36388));
  // Each capture disables its own button and enables the next step, which keeps the sequence in
  // order.
  EXPECT_FALSE(Enabled(card, CVelmorInCal::kCorrectLrv));
  EXPECT_TRUE(Enabled(card, CVelmorInCal::kCorrectUrv));
  EXPECT_NEAR(card->ReadingAtLrv(), 2.0, 1e-9);

  Capture(CVelmorInCal::kCorrectUrv, 98.0);
  EXPECT_EQ(Messages().back(), Text(36389));
  EXPECT_FALSE(Enabled(card, CVelmorInCal::kCorrectUrv));
  EXPECT_TRUE(Enabled(card, CVelmorInCal::kCalibrate));
  EXPECT_NEAR(card->ReadingAtUrv(), 98.0, 1e-9);
  // Captures end their waits, so no wait is left over before Calibrate.
  EXPECT_EQ(Sheet()->WaitCount(), 0);

  Click(card, CVelmorInCal::kCalibrate);
  EXPECT_NEAR(card->Slope(), 100.0 / 96.0, 1e-9);
  EXPECT_NEAR(card->Offset(), -200.0 / 96.0, 1e-9);
  // The coefficients are kept as their seven-significant-digit texts, the same format
  // CoefficientText produces.
  EXPECT_EQ(card->CoefficientA(), "1.041667");
  EXPECT_EQ(card->CoefficientB(), "-2.083333");
  // Write step 1 means B has been queued and A is waiting for B's notice.
  EXPECT_EQ(card->WriteStep(), 1);
  // Coefficient B first, set in the device object (mode 1) ...
  EXPECT_EQ(Writes().back(), (Operation{CDevObjOperation::kWrite, 643, 1}));
  // ... then, at its notice, coefficient A to the transmitter and the completion.
  Notify(643, kWrite | kChanged);
  // Mode 0 writes A on to the transmitter. The card reports completion as soon as this write is
  // queued, without waiting for A's notice.
  EXPECT_EQ(Writes().back(), (Operation{CDevObjOperation::kWrite, 642, 0}));
  EXPECT_EQ(Messages().back(), Text(36390));
  EXPECT_EQ(card->WriteStep(), 0);
  // Completion clears the reset flag, so a new calibration must start with Reset Correct again.
  EXPECT_FALSE(card->CorrectsReset());
  EXPECT_TRUE(Enabled(card, CVelmorInCal::kCorrectLrv));
  EXPECT_FALSE(Enabled(card, CVelmorInCal::kCalibrate));
  // The later notice of coefficient A finds nothing to do.
  const size_t shown = Messages().size();
  // A's own notice comes after the card has already completed, and it must not repeat the
  // completion message.
  Finish(642);
  Notify(642, kWrite | kChanged);
  EXPECT_EQ(Messages().size(), shown);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(VelmorInCalTest, CalibrateWithoutCapturesDividesByOne) {
  // No capture has been made, so both readings are 0. The divisor is then taken as 1: slope = (110
  // - 10) / 1 = 100 and offset = 10 - 0 x 100 = 10.
  SetChoice(51, 13);
  SetNumber(1, 10.0);
  SetNumber(9, 110.0);
  card->ReadAll();
  card->OnCalibrate();
  EXPECT_DOUBLE_EQ(card->Slope(), 100.0);
  EXPECT_DOUBLE_EQ(card->Offset(), 10.0);
  EXPECT_EQ(card->CoefficientA(), "100.0");
  EXPECT_EQ(card->CoefficientB(), "10.0");
}

TEST_F(VelmorInCalTest, ReadInputEndsItsWaitWithoutCapturing) {
  Click(card, CVelmorInCal::kReadInput);
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  // The input is read in mode 2, the same mode the capture buttons use.
  EXPECT_EQ(Operations().back(), (Operation{CDevObjOperation::kRead, 39, 2}));
  FinishWithNumber(39, 55.5);
  Notify(39, kChanged);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  // A plain read only shows the value; it does not fill the LRV capture.
  EXPECT_DOUBLE_EQ(card->ReadingAtLrv(), 0.0);
  // The input shown is the value read.
  EXPECT_DOUBLE_EQ(card_text::NumberFromText(EditText(card, 1064).toStdString()), 55.5);
}

TEST_F(VelmorInCalTest, ARefusedCoefficientAWriteEndsTheWaitWithoutCompletion) {
  Reset();
  Capture(CVelmorInCal::kCorrectLrv, 1.0);
  Capture(CVelmorInCal::kCorrectUrv, 2.0);
  card->OnCalibrate();
  ASSERT_EQ(card->WriteStep(), 1);
  // Coefficient A's parameter is still busy with an earlier write: the write is refused.
  ParameterPeek::WriteState(P(642)) = PARM_OP_RUNNING;
  // Ok answers the error box that the refusal brings up.
  script->answers = {mb::kIdOk};
  Notify(643, kWrite | kChanged);
  EXPECT_EQ(card->WriteStep(), 0);
  // The reset flag survives and Calibrate stays enabled, so the technician can retry without
  // capturing again.
  EXPECT_TRUE(card->CorrectsReset());
  EXPECT_TRUE(Enabled(card, CVelmorInCal::kCalibrate));
  EXPECT_NE(Messages().back(), Text(36390));
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(VelmorInCalTest, ACardGoneBeforeItsReadFinishesIsNotWrittenTo) {
  Reset();
  // The capture queues the read of 39 that will still be running when the sheet is replaced.
  Click(card, CVelmorInCal::kCorrectLrv);
  ASSERT_EQ(Operations().back(), (Operation{CDevObjOperation::kRead, 39, 2}));
  script->messages.clear();
  // The sheet (and the card with it) goes while the read runs; the read then finishes and
  // its notice reaches the new sheet, whose card, which asked for nothing, captures nothing.
  // (That the transmitter's reply writes into no card that is gone is tested against the
  // simulated Velmor, velmor_calibration_device_test.cpp.)
  ASSERT_TRUE(view->CreateSheet(kVelmor, true));
  auto* fresh = dynamic_cast<CVelmorInCal*>(DeviceSheet()->Card("CVelmorInCal"));
  ASSERT_NE(fresh, nullptr);
  ASSERT_TRUE(Sheet()->SetActivePage(Sheet()->GetPageIndex(fresh)));
  // The pending read finishes only after its card is gone; PollDevice then delivers the notice to
  // the new sheet.
  FinishWithNumber(39, 12.0);
  Document()->PollDevice();
  // The value still reaches the device object's cached text of 39.
  EXPECT_DOUBLE_EQ(card_text::NumberFromText(CachedText(39)), 12.0);
  EXPECT_DOUBLE_EQ(fresh->ReadingAtLrv(), 0.0);
  EXPECT_FALSE(fresh->CorrectsReset());
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  // The device read has finished.
  for (const Operation& op : Operations()) EXPECT_NE(op, (Operation{CDevObjOperation::kRead, 39, 2}));
}

// ---------------------------------------------------------------------------------------
// Output calibration card

class VelmorOutCalTest : public VelmorCardTest {
 protected:
  void SetUp() override {
    VelmorCardTest::SetUp();
    // Online, because the output steps write through the link and read its output mode.
    card = OpenCard<CVelmorOutCal>(true, "CVelmorOutCal");
    ASSERT_NE(card, nullptr);
    // Messages from opening the card are cleared, so each test sees only the messages its own
    // steps produce.
    script->messages.clear();
  }
  void OutputMode(bool on) {
    if (on) {
      // Uses argument 1, the same the device test checks with IsOutputMode(1).
      app->Link()->SetOutputMode(1);
    } else {
      app->Link()->ClearOutputMode(1);
    }
  }
  // Set 0% answered Yes, accepted.
  void SetZero() {
    script->answers = {mb::kIdYes};
    Click(card, CVelmorOutCal::kSetZero);
    // Point 1 means the 0 % point is being set and its reading is awaited.
    ASSERT_EQ(card->CalibrationPoint(), 1);
  }

  CVelmorOutCal* card = nullptr;
};

TEST_F(VelmorOutCalTest, OpensInNormalModeWithSetHundredAndCalibrateDisabled) {
  // OnShowCard is called directly, since the card is shown by hand here and not by a page change.
  card->OnShowCard(true);
  EXPECT_TRUE(card->IsCalibrationCard());
  EXPECT_FALSE(Enabled(card, CVelmorOutCal::kSetHundred));
  EXPECT_FALSE(Enabled(card, CVelmorOutCal::kCalibrate));
  EXPECT_TRUE(Enabled(card, CVelmorOutCal::kSetZero));
  // In normal mode the label shows text 32041, and output mode shows 32027.
  EXPECT_EQ(LabelText(card, CVelmorOutCal::kModeText).toStdString(), Text(32041));
  EXPECT_EQ(EditText(card, CVelmorOutCal::kOutputValueEdit), QStringLiteral("0.0"));
  EXPECT_EQ(card->Binding(0).ParameterId(), 639);
  EXPECT_EQ(card->Binding(1).ParameterId(), 35);
}

TEST_F(VelmorOutCalTest, SetZeroAsksBeforeOutputModeAndNoWritesNothing) {
  script->answers = {mb::kIdNo};
  Click(card, CVelmorOutCal::kSetZero);
  // The question before entering output mode is the only message; answered No, nothing is written.
  EXPECT_EQ(Messages(), std::vector<std::string>{Text(31081)});
  EXPECT_EQ(script->messages[0].helpId, 31081u);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(card->CalibrationPoint(), 0);
}

TEST_F(VelmorOutCalTest, SetZeroDrivesTheOutputAndGuidesToCalibrate) {
  SetZero();
  EXPECT_EQ(Messages(), (std::vector<std::string>{Text(31081), Text(36385)}));
  // Set 0% writes parameter 77 in mode 0, and this is the only write.
  EXPECT_EQ(Writes(), (std::vector<Operation>{{CDevObjOperation::kWrite, 77, 0}}));
  EXPECT_EQ(EditText(card, CVelmorOutCal::kOutputValueEdit), QStringLiteral("0.0"));
  EXPECT_TRUE(Enabled(card, CVelmorOutCal::kCalibrate));
  EXPECT_FALSE(Enabled(card, CVelmorOutCal::kSetZero));
  // The Set Output notice shows the link's mode.
  OutputMode(true);
  Finish(77);
  Notify(77, kWrite | kChanged);
  EXPECT_EQ(LabelText(card, CVelmorOutCal::kModeText).toStdString(), Text(32027));
  // Out of turn: Set 100% while the 0 % point stands.
  card->OnSetHundred();
  EXPECT_EQ(Messages().back(), Text(36360));
  EXPECT_EQ(card->CalibrationPoint(), 1);
}

TEST_F(VelmorOutCalTest, SetHundredInOutputModeDoesNotAskAndSetZeroAtItsPointIsRefused) {
  // Already in output mode, so the card does not ask before driving the output.
  OutputMode(true);
  card->OnSetHundred();
  EXPECT_EQ(Messages(), std::vector<std::string>{Text(36386)});
  EXPECT_EQ(card->CalibrationPoint(), 2);
  EXPECT_EQ(EditText(card, CVelmorOutCal::kOutputValueEdit), QStringLiteral("100.0"));
  // Set 0% is refused while the 100 % point stands, and the point stays 2.
  card->OnSetZero();
  EXPECT_EQ(Messages().back(), Text(36361));
  EXPECT_EQ(card->CalibrationPoint(), 2);
}

TEST_F(VelmorOutCalTest, ReadingWindowsOfTheZeroPoint) {
  struct Case {
    const char* reading;
    bool accepted;
  };
  // A reading is accepted only between 3.6 and 4.5 mA inclusive; 3.59 and 4.51 fall just outside.
  // A comma is read as a point, and empty text reads as 0, which is out of the window.
  const Case cases[] = {{"3.6", true}, {"4.5", true}, {"4,02", true}, {"4.51", false}, {"3.59", false}, {"", false}};
  for (const Case& c : cases) {
    // Back to the start (the Clear Output notice), then Set 0% and the typed reading.
    Finish(77);
    Notify(81, kWrite | kChanged);
    script->answers = {mb::kIdYes};
    card->OnSetZero();
    ASSERT_EQ(card->CalibrationPoint(), 1) << c.reading;
    script->messages.clear();
    const size_t writes = Writes().size();
    // setText is used instead of Type so that no edit handler runs before Calibrate reads the
    // text.
    card->Control<QLineEdit>(CVelmorOutCal::kReadingEdit)->setText(QString::fromLatin1(c.reading));
    Click(card, CVelmorOutCal::kCalibrate);
    if (c.accepted) {
      EXPECT_EQ(Messages(), std::vector<std::string>{}) << c.reading;
      EXPECT_EQ(card->CalibrationPoint(), 0) << c.reading;
      ASSERT_EQ(Writes().size(), writes + 1) << c.reading;
      // The zero point writes C0 (parameter 640) in mode 1, the device object only, and returns
      // the card to point 0.
      EXPECT_EQ(Writes().back(), (Operation{CDevObjOperation::kWrite, 640, 1})) << c.reading;
    } else {
      EXPECT_EQ(Messages(), std::vector<std::string>{Text(36456)}) << c.reading;
      EXPECT_EQ(card->CalibrationPoint(), 1) << c.reading;
      EXPECT_EQ(Writes().size(), writes) << c.reading;
    }
  }
}

TEST_F(VelmorOutCalTest, HundredPointWritesC100AndItsNoticeCompletes) {
  OutputMode(true);
  card->OnSetHundred();
  card->Control<QLineEdit>(CVelmorOutCal::kReadingEdit)->setText(QStringLiteral("20.5"));
  script->messages.clear();
  card->OnCalibrate();
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  // The 100 % point writes C100 (parameter 641) in mode 0 to the transmitter.
  EXPECT_EQ(Writes().back(), (Operation{CDevObjOperation::kWrite, 641, 0}));
  EXPECT_EQ(card->CalibrationPoint(), 0);
  Finish(641);
  Notify(641, kWrite | kChanged);
  // The completion message comes only with C100's notice, not when the write is queued.
  EXPECT_EQ(Messages(), std::vector<std::string>{Text(36375)});
  EXPECT_TRUE(Enabled(card, CVelmorOutCal::kSetZero));
  EXPECT_FALSE(Enabled(card, CVelmorOutCal::kCalibrate));
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  // Calibrate with no point set does nothing.
  const size_t writes = Writes().size();
  // At point 0 Calibrate has no point to correct, so it makes no write.
  card->OnCalibrate();
  EXPECT_EQ(Writes().size(), writes);
}

TEST_F(VelmorOutCalTest, ZeroNoticeEnablesSetHundred) {
  SetZero();
  card->Control<QLineEdit>(CVelmorOutCal::kReadingEdit)->setText(QStringLiteral("4.0"));
  card->OnCalibrate();
  Finish(640);
  script->messages.clear();
  // Only C0's notice enables Set 100%, which keeps the 100 % point after the zero.
  Notify(640, kWrite | kChanged);
  EXPECT_EQ(Messages(), std::vector<std::string>{Text(36374)});
  EXPECT_TRUE(Enabled(card, CVelmorOutCal::kSetHundred));
  EXPECT_FALSE(Enabled(card, CVelmorOutCal::kCalibrate));
}

TEST_F(VelmorOutCalTest, ClearOutputModeRestoresTheStart) {
  SetZero();
  Click(card, CVelmorOutCal::kClearOutputMode);
  EXPECT_EQ(Writes().back(), (Operation{CDevObjOperation::kWrite, 81, 0}));
  // The clear is written with command argument 1.
  EXPECT_EQ(ParameterPeek::CommandArgument(Device()->GetParameter(81)), 1);
  // A failed clear changes nothing on the card.
  script->answers = {mb::kIdOk};
  // A notice without kChanged counts as a failed clear; its error box is answered Ok and the card
  // stays at point 1.
  Notify(81, kWrite | 112);
  EXPECT_EQ(card->CalibrationPoint(), 1);
  // A successful clear returns the card to its start: normal mode label, Set 0% enabled, and
  // output 0.0.
  Notify(81, kWrite | kChanged);
  EXPECT_EQ(card->CalibrationPoint(), 0);
  EXPECT_EQ(LabelText(card, CVelmorOutCal::kModeText).toStdString(), Text(32041));
  EXPECT_TRUE(Enabled(card, CVelmorOutCal::kSetZero));
  EXPECT_FALSE(Enabled(card, CVelmorOutCal::kSetHundred));
  EXPECT_FALSE(Enabled(card, CVelmorOutCal::kCalibrate));
  EXPECT_EQ(EditText(card, CVelmorOutCal::kOutputValueEdit), QStringLiteral("0.0"));
}

TEST_F(VelmorOutCalTest, SetOutputToWritesTheEditsPercentageKeepingThePoint) {
  OutputMode(true);
  // Leading and trailing zeros are in the text to show that Set Output To normalises it before
  // writing.
  card->Control<QLineEdit>(CVelmorOutCal::kOutputValueEdit)->setText(QStringLiteral("050.50"));
  Click(card, CVelmorOutCal::kSetOutputTo);
  EXPECT_EQ(Writes().back(), (Operation{CDevObjOperation::kWrite, 77, 0}));
  EXPECT_EQ(EditText(card, CVelmorOutCal::kOutputValueEdit), QStringLiteral("50.5"));
  // Setting an arbitrary output keeps the calibration point unchanged.
  EXPECT_EQ(card->CalibrationPoint(), 0);
}

TEST_F(VelmorOutCalTest, LeavingInOutputModeAsksAndNoKeepsTheCard) {
  // Outside output mode the card can be left without a question.
  EXPECT_TRUE(card->OnKillActive());
  OutputMode(true);
  script->answers = {mb::kIdNo};
  // In output mode the card asks, and No returns false so the card stays active.
  EXPECT_FALSE(card->OnKillActive());
  EXPECT_EQ(Messages().back(), Text(31082));
  EXPECT_EQ(script->messages.back().helpId, 31082u);
  script->answers = {mb::kIdYes};
  EXPECT_TRUE(card->OnKillActive());
}

TEST_F(VelmorOutCalTest, ShownInOutputModeReadsTheOutputIntoTheSetOutputEdit) {
  OutputMode(true);
  card->OnShowCard(true);
  EXPECT_EQ(LabelText(card, CVelmorOutCal::kModeText).toStdString(), Text(32027));
  // Shown in output mode, the card reads the output, parameter 35, in mode 2.
  EXPECT_EQ(Operations().back(), (Operation{CDevObjOperation::kRead, 35, 2}));
  FinishWithNumber(35, 25.0);
  Notify(35, kChanged);
  const std::string read = CachedText(35);
  // The cached text must hold a real value, so the comparison below checks a number that was
  // actually read.
  ASSERT_NE(read, "?????");
  EXPECT_DOUBLE_EQ(card_text::NumberFromText(EditText(card, CVelmorOutCal::kOutputValueEdit).toStdString()),
                   card_text::NumberFromText(read));
}

TEST_F(VelmorOutCalTest, ReadCurrentShowsTheValueAndEndsItsWait) {
  // The test is skipped, not failed, when the current's binding is not readable, since Read
  // Current then has nothing to read.
  if (!card->Binding(0).Has(STATUS_READABLE)) GTEST_SKIP() << "PV Output Current not readable";
  Click(card, CVelmorOutCal::kReadCurrent);
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  FinishWithNumber(639, 12.0);
  Notify(639, kChanged);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  // The current edit shows exactly the device object's cached text of 639.
  EXPECT_EQ(EditText(card, CVelmorOutCal::kCurrentEdit).toStdString(), CachedText(639));
  EXPECT_NE(CachedText(639), "?????");
}

}  // namespace
}  // namespace kivtest
