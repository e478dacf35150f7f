// The input and output calibration cards: the value-text rule, the set, correct, reset and
// read steps with their prompts, input and output mode, the step controls and the notices.
#include <QTest>

#include "tests/cards/calibration_status/cal_fixture.h"

namespace kivtest {
namespace {

using In = CBaseCalibrationPage;
using Out = CBaseOutputCalibrationPage;

struct NormalCase {
  const char* text;
  bool dot;
  const char* expected;
};

// Each row traces the normalising rule. With the dot separator, "007.500" loses its leading zeros
// and all but one trailing zero and becomes "7.5". An empty text becomes "0.0", or "0,0" with the
// comma. A whole number such as "5" gains ".0". With the comma separator, a dotted "1.5" comes
// back as "1,5".
TEST(DecimalTextTest, NormalisesByTheSeparatorRule) {
  const NormalCase cases[] = {
      {"", true, "0.0"},       {"5", true, "5.0"},         {"12.", true, "12.0"},     {".5", true, "0.5"},
      {"007.500", true, "7.5"}, {"0.000", true, "0.0"},    {"100", true, "100.0"},    {"0", true, "0.0"},
      {"1.5", false, "1,5"},   {"", false, "0,0"},         {"7", false, "7,0"},       {"-2.50", true, "-2.5"},
      {"100.0", true, "100.0"}, {"0,50", false, "0,5"},
  };
  for (const NormalCase& c : cases) {
    // The failure message names the input text and the separator flag, so a failing row can be
    // found in the table.
    EXPECT_EQ(cards::NormalizeDecimalText(c.text, c.dot), c.expected) << "'" << c.text << "' dot " << c.dot;
  }
}

class InputCalTest : public CalCardTest {
 protected:
  // Opens a device of the given type, shows the view and activates the named input card, which
  // defaults to the 32004 device's "CCalibrationPage". The closing Writes() call returns the write
  // log and empties it, so each test sees only the writes its own clicks cause.
  void OpenCard(uint16_t type = 32004, const char* name = "CCalibrationPage") {
    ASSERT_NE(Open(type), nullptr);
    view->show();
    card = Activate<In>(name);
    ASSERT_NE(card, nullptr);
    Writes();
  }
  // Clicks the radio rather than setting its check state, so the card's own click handler runs and
  // applies the Set-button rule.
  void Select(int radio) { C<QRadioButton>(card, radio)->click(); }
  void Click(int button) { C<QPushButton>(card, button)->click(); }
  In* card = nullptr;
};

TEST_F(InputCalTest, ShowsTheRangeAndInputWithUnitsAndHidesTheInputModeGroup) {
  OpenCard();
  EXPECT_TRUE(card->IsCalibrationCard());
  EXPECT_EQ(C<QLineEdit>(card, In::kLrvEdit)->text(), "0");
  EXPECT_EQ(C<QLineEdit>(card, In::kUrvEdit)->text(), "250");
  EXPECT_EQ(C<QLineEdit>(card, In::kInputEdit)->text(), "12.5");
  // The lower range, upper range and input unit labels all show the units of the device's range,
  // here "inH2O".
  for (int id : {In::kLrvUnits, In::kUrvUnits, In::kInputUnits}) EXPECT_EQ(C<QLabel>(card, id)->text(), "inH2O");
  // On this single-input card the simulated-input and input-mode controls stay hidden; the ELVIX
  // cards show them.
  for (int id : {In::kClearInputButton, In::kWriteInputButton, In::kSetInputEdit, In::kModeGroup, In::kSetInputUnits,
                 In::kModeLabel, In::kModeText}) {
    EXPECT_FALSE(C(card, id)->isVisible()) << id;
  }
  // The mode text is still set on showing.
  EXPECT_EQ(C<QLabel>(card, In::kModeText)->text(), "Normal Mode");
  // The LRV point is checked when the card opens, so the first Set below writes the LRV command
  // 57.
  EXPECT_TRUE(C<QRadioButton>(card, In::kLrvRadio)->isChecked());
}

TEST_F(InputCalTest, SetWritesTheRangeCommandOfThePointWithoutAPrompt) {
  OpenCard();
  Click(In::kSetButton);
  Select(In::kUrvRadio);
  Click(In::kSetButton);
  // Set writes 57 at the LRV point and 61 at the URV point, each as "M:0", and asks no question.
  EXPECT_EQ(Writes(), (Log{"57 M:0", "61 M:0"}));
  EXPECT_TRUE(script->messages.empty());
  // Each write starts a wait on the sheet, and nothing has ended either of them here, so two are
  // counted.
  EXPECT_EQ(Sheet()->WaitCount(), 2);
  // The Input point disables Set; the radio's own click applies the rule.
  Select(In::kInputRadio);
  EXPECT_FALSE(C(card, In::kSetButton)->isEnabled());
  // Calling the handler directly goes round the disabled button; at the Input point it still
  // writes nothing.
  card->OnSet();
  EXPECT_TRUE(Writes().empty());
  Select(In::kLrvRadio);
  EXPECT_TRUE(C(card, In::kSetButton)->isEnabled());
}

TEST_F(InputCalTest, CorrectPromptsWithTheValueAndWritesOnlyOnOk) {
  OpenCard();
  std::string name;
  Device()->GetParameterName(1, name);
  // Scripted answers are used one per message box, in order: Cancel for the first Correct, then OK
  // for the second.
  script->answers = {mb::kIdCancel, mb::kIdOk};
  Click(In::kCorrectButton);
  EXPECT_TRUE(Writes().empty());
  Click(In::kCorrectButton);
  EXPECT_EQ(Writes(), (Log{"65 M:0"}));
  ASSERT_EQ(script->messages.size(), 2u);
  // The prompt takes its value from the LRV edit, "0", with the range units.
  EXPECT_EQ(script->messages[1].text.toStdString(), "Apply " + name + " Input now.\n\n" + name + " = 0 inH2O");
  EXPECT_EQ(script->messages[1].style, mb::kOkCancel | mb::kIconExclamation);
  EXPECT_EQ(script->messages[1].helpId, 32354u);
  // URV: the upper range value; Input: 0.0 whatever the edits hold, and Correct Input.
  Select(In::kUrvRadio);
  Click(In::kCorrectButton);
  Select(In::kInputRadio);
  Click(In::kCorrectButton);
  // Correct writes 65 at LRV, 69 at URV and 73 at Input.
  EXPECT_EQ(Writes(), (Log{"69 M:0", "73 M:0"}));
  std::string inputName;
  Device()->GetParameterName(39, inputName);
  // At the Input point the prompt names parameter 39 with the value 0.0, even though the input
  // edit shows 12.5.
  EXPECT_NE(script->messages.back().text.toStdString().find(inputName + " = 0.0 inH2O"), std::string::npos)
      << script->messages.back().text.toStdString();
}

TEST_F(InputCalTest, ResetAsksAndWritesOnlyOnYes) {
  OpenCard();
  // No is answered first, so the first Reset writes nothing; Yes on the second writes command 89.
  script->answers = {mb::kIdNo, mb::kIdYes};
  Click(In::kResetButton);
  EXPECT_TRUE(Writes().empty());
  Click(In::kResetButton);
  EXPECT_EQ(Writes(), (Log{"89 M:0"}));
  // The question text comes from string resource 31080 and uses the Yes/No question style.
  EXPECT_EQ(script->messages[0].text.toStdString(), Text(31080));
  EXPECT_EQ(script->messages[0].style, mb::kYesNo | mb::kIconQuestion);
}

TEST_F(InputCalTest, ReadInputWaitsForItsNoticeAndShowsTheNewValue) {
  OpenCard();
  Click(In::kReadInputButton);
  EXPECT_TRUE(card->InputReadPending());
  EXPECT_TRUE(P(39)->ReadRunning());
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  // The new number is set before the read finishes, so the notice delivered by Poll carries 13.75
  // to the input edit.
  P(39)->number = 13.75;
  P(39)->FinishRead();
  Poll();
  EXPECT_FALSE(card->InputReadPending());
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_EQ(C<QLineEdit>(card, In::kInputEdit)->text(), "13.75");
}

TEST_F(InputCalTest, AReadThatEndsWithoutANewValueOrFailsStillEndsTheWait) {
  OpenCard();
  // Result 0 ends the read with no new value, and 112 is a failing result. The same card reads
  // twice, so each read must start a fresh wait of its own.
  for (DeviceResult result : {DeviceResult{0}, DeviceResult{112}}) {
    Click(In::kReadInputButton);
    ASSERT_EQ(Sheet()->WaitCount(), 1);
    P(39)->FinishRead(result, false);
    Poll();
    EXPECT_EQ(Sheet()->WaitCount(), 0) << result;
    EXPECT_FALSE(card->InputReadPending());
  }
}

TEST_F(InputCalTest, AnyPvInputNoticeEndsThePendingReadOnTheSingleInputCard) {
  OpenCard();
  Click(In::kReadInputButton);
  // The pending read was of parameter 39, but on this card a read-done notice (0x0800) for
  // parameter 41 also ends it.
  card->OnParamNotify(41, 0x0800);
  EXPECT_FALSE(card->InputReadPending());
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(InputCalTest, LeavingInInputModeAsks) {
  OpenCard();
  // With input mode set, No keeps the card active and Yes lets it go. After the mode is cleared,
  // leaving asks nothing, so exactly two messages are shown.
  app->Link()->SetInputMode(1);
  script->answers = {mb::kIdNo, mb::kIdYes};
  EXPECT_FALSE(card->OnKillActive());
  EXPECT_EQ(Messages().back(), Text(31084));
  EXPECT_TRUE(card->OnKillActive());
  app->Link()->ClearInputMode(1);
  EXPECT_TRUE(card->OnKillActive());
  EXPECT_EQ(script->messages.size(), 2u);
}

// A click on the card's tab shows it before the sheet makes it (see the output card's test
// below): the multivariable card, outside input mode, says Normal Mode from that first show.
TEST_F(InputCalTest, FirstShownByItsTabOutsideInputModeSaysNormalMode) {
  ASSERT_NE(Open(32006), nullptr);
  view->show();
  CTabCard* page = DeviceSheet()->Card("CElvixCalibration2Page");
  ASSERT_NE(page, nullptr);
  // The card has not been shown yet, so the tab click below gives it its first show.
  ASSERT_FALSE(page->IsShown());
  // Choosing through the tab widget, not through the sheet, shows the card before the sheet
  // activates it.
  Sheet()->Tabs()->setCurrentIndex(Sheet()->GetPageIndex(page));
  ASSERT_EQ(Sheet()->GetActivePage(), page);
  EXPECT_EQ(C<QLabel>(page, In::kModeText)->text().toStdString(), "Normal Mode");
}

TEST_F(InputCalTest, ElvixCardsWriteAndClearTheSimulatedInputOfTheirPv) {
  // The third ELVIX input card works on PV 3 and shows the simulated-input controls that the
  // single-input card hides.
  OpenCard(32006, "CElvixCalibration3Page");
  EXPECT_EQ(card->Pv(), 3);
  EXPECT_TRUE(C(card, In::kWriteInputButton)->isVisible());
  EXPECT_EQ(C<QLineEdit>(card, In::kLrvEdit)->text(), "0");
  auto* edit = C<QLineEdit>(card, In::kSetInputEdit);
  EXPECT_EQ(edit->text(), "0.0");
  // Not yet in input mode: the question first; No writes nothing.
  edit->setText("4.50");
  script->answers = {mb::kIdNo, mb::kIdYes};
  Click(In::kWriteInputButton);
  EXPECT_TRUE(Writes().empty());
  Click(In::kWriteInputButton);
  // The typed text is written as it stands, "4.50", and only afterwards is the edit normalised to
  // "4.5".
  EXPECT_EQ(Writes(), (Log{"120 T:4.50"}));
  EXPECT_EQ(edit->text(), "4.5");
  // Both clicks ask question 31085, because the link was not yet in input mode for the first or
  // the second.
  EXPECT_EQ(Messages(), (std::vector<std::string>{Text(31085), Text(31085)}));
  // The link now reports input mode (the parameter sets it): no question, and the notice
  // shows the mode.
  app->Link()->SetInputMode(3);
  Click(In::kWriteInputButton);
  EXPECT_EQ(Writes(), (Log{"120 T:4.5"}));
  EXPECT_EQ(script->messages.size(), 2u);
  // Poll delivers the mode notice, and that notice is what changes the mode text.
  Poll();
  EXPECT_EQ(C<QLabel>(card, In::kModeText)->text(), "Input Mode");
  Click(In::kClearInputButton);
  EXPECT_EQ(Writes(), (Log{"124 M:0"}));
  // A failed Clear Input keeps the mode text; a successful one shows Normal Mode.
  card->OnParamNotify(124, 0x1000 | 112);
  EXPECT_EQ(C<QLabel>(card, In::kModeText)->text(), "Input Mode");
  card->OnParamNotify(124, 0x1000);
  EXPECT_EQ(C<QLabel>(card, In::kModeText)->text(), "Normal Mode");
  // Only the card's own PV Input ends its read.
  Click(In::kReadInputButton);
  // Parameter 39 is the PV Input of the single-input card, not of PV 3, so it leaves this card's
  // read pending; 41 ends it.
  card->OnParamNotify(39, 0x0800);
  EXPECT_TRUE(card->InputReadPending());
  card->OnParamNotify(41, 0x0800);
  EXPECT_FALSE(card->InputReadPending());
}

// ---------------------------------------------------------------------------------------

class OutputCalTest : public CalCardTest {
 protected:
  // Opens the device online. The prepare callback can change the simulated device before the
  // document opens, as the Tessel test does with parameter 101.
  void OpenCard(uint16_t type = 32004, const char* name = "COutputCalibrationPage",
                const std::function<void(CalDevice&)>& prepare = nullptr) {
    ASSERT_NE(Open(type, true, prepare), nullptr);
    view->show();
    // The card is held as COutputCardBase so that both output card classes fit. trim is the same
    // card as the trim class, and it is null for the ELVIX Set Output card, whose controls use the
    // CBaseElvixOutputCalibrationPage ids.
    card = Activate<COutputCardBase>(name);
    ASSERT_NE(card, nullptr);
    trim = dynamic_cast<Out*>(card);
    Writes();
  }
  void Click(int button) { C<QPushButton>(card, button)->click(); }
  // StepsEnabled and StepsDisabled are not opposites: when the five step controls are mixed, both
  // return false.
  bool StepsEnabled() const {
    for (int id : {Out::kUpButton, Out::kDownButton, Out::kStepSizeLabel, Out::kStepCountEdit, Out::kStepButton}) {
      if (!card->Control(id)->isEnabled()) return false;
    }
    return true;
  }
  bool StepsDisabled() const {
    for (int id : {Out::kUpButton, Out::kDownButton, Out::kStepSizeLabel, Out::kStepCountEdit, Out::kStepButton}) {
      if (card->Control(id)->isEnabled()) return false;
    }
    return true;
  }
  COutputCardBase* card = nullptr;
  Out* trim = nullptr;
};

TEST_F(OutputCalTest, ShownOutsideOutputModeWithTheStepControlsDisabled) {
  OpenCard();
  EXPECT_TRUE(card->IsCalibrationCard());
  EXPECT_EQ(C<QLabel>(card, Out::kModeText)->text(), "Normal Mode");
  // Step point 0 means no trim point. The Set Zero test below shows that 1 is the 4 mA point and 2
  // is the 20 mA point.
  EXPECT_EQ(trim->StepPoint(), 0);
  EXPECT_TRUE(StepsDisabled());
  EXPECT_EQ(C<QLineEdit>(card, Out::kStepCountEdit)->text(), "1");
  EXPECT_EQ(C<QLineEdit>(card, Out::kOutputEdit)->text(), "0.0");
  EXPECT_EQ(C<QGroupBox>(card, Out::kSingleStepGroup)->title(), "Single Step");
  EXPECT_TRUE(C(card, Out::kSetZeroButton)->isEnabled());
}

// A click on the card's tab: the tab widget shows the card before the sheet hears of the
// change and makes the card, so the card's first show comes before its creation. Outside
// output mode it says so and its trims stay off from that first show on, as after any later
// one.
TEST_F(OutputCalTest, FirstShownByItsTabOutsideOutputModeSaysNormalModeWithTheStepsDisabled) {
  struct Case {
    uint16_t type;
    const char* name;
    int modeText;
  };
  // The third card is a different class, so its mode label is found by that class's own id.
  const Case cases[] = {{32004, "COutputCalibrationPage", Out::kModeText},
                        {32006, "CElvixOutputCalibration4Page", Out::kModeText},
                        {32006, "CElvixOutputCalibration2Page", CBaseElvixOutputCalibrationPage::kModeText}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Open(c.type), nullptr);
    view->show();
    CTabCard* page = DeviceSheet()->Card(c.name);
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->IsShown());
    Sheet()->Tabs()->setCurrentIndex(Sheet()->GetPageIndex(page));
    ASSERT_EQ(Sheet()->GetActivePage(), page);
    card = dynamic_cast<COutputCardBase*>(page);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(C<QLabel>(card, c.modeText)->text().toStdString(), "Normal Mode");
    // Only the trim cards have a step point and Up/Down buttons, so the Set Output card skips this
    // check.
    if ((trim = dynamic_cast<Out*>(card)) != nullptr) {
      EXPECT_EQ(trim->StepPoint(), 0);
      for (int id : {Out::kUpButton, Out::kDownButton}) EXPECT_FALSE(C(card, id)->isEnabled()) << id;
    }
    // Closing the view lets the next case open a fresh document.
    view.reset();
  }
}

TEST_F(OutputCalTest, SetZeroAsksThenWritesAndTrimsAtFourMilliamps) {
  OpenCard();
  script->answers = {mb::kIdNo, mb::kIdYes};
  Click(Out::kSetZeroButton);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(trim->StepPoint(), 0);
  EXPECT_TRUE(StepsDisabled());
  Click(Out::kSetZeroButton);
  // Only the Yes answer writes 77 with 0.0 and moves the trim to point 1 (4 mA), which enables the
  // steps and retitles both groups.
  EXPECT_EQ(Writes(), (Log{"77 T:0.0"}));
  EXPECT_EQ(Messages(), (std::vector<std::string>{Text(31081), Text(31081)}));
  EXPECT_EQ(trim->StepPoint(), 1);
  EXPECT_TRUE(StepsEnabled());
  EXPECT_EQ(C<QGroupBox>(card, Out::kSingleStepGroup)->title(), "Single Step @ 4 mA");
  EXPECT_EQ(C<QGroupBox>(card, Out::kMultipleStepGroup)->title(), "Multiple Step @ 4 mA");
  Click(Out::kUpButton);
  Click(Out::kDownButton);
  C<QLineEdit>(card, Out::kStepCountEdit)->setText("-127");
  Click(Out::kStepButton);
  // At 4 mA Up writes 85, Down 87 and Step 48 with the count. At 20 mA the same buttons write 86,
  // 88 and 49.
  EXPECT_EQ(Writes(), (Log{"85 M:0", "87 M:0", "48 M:-127"}));
  // In output mode Set 100 % asks nothing.
  app->Link()->SetOutputMode(1);
  Click(Out::kSetHundredButton);
  // In output mode Set 100 % asks nothing, so the count stays at the two Set Zero questions.
  EXPECT_EQ(script->messages.size(), 2u);
  EXPECT_EQ(C<QGroupBox>(card, Out::kSingleStepGroup)->title(), "Single Step @ 20 mA");
  C<QLineEdit>(card, Out::kStepCountEdit)->setText("127");
  Click(Out::kUpButton);
  Click(Out::kDownButton);
  Click(Out::kStepButton);
  EXPECT_EQ(Writes(), (Log{"77 T:100.0", "86 M:0", "88 M:0", "49 M:127"}));
}

TEST_F(OutputCalTest, StepCountOutsideItsRangeIsRefused) {
  OpenCard();
  Click(Out::kSetZeroButton);
  Writes();
  // 128 and -128 are just outside -127 to 127 and get the range message; "abc" is not a number and
  // gets resource 61712 instead.
  for (const char* text : {"128", "-128", "abc"}) {
    C<QLineEdit>(card, Out::kStepCountEdit)->setText(text);
    Click(Out::kStepButton);
    EXPECT_TRUE(Writes().empty()) << text;
  }
  EXPECT_EQ(Messages(), (std::vector<std::string>{Text(31081), "Please enter an integer between -127 and 127.",
                                                  "Please enter an integer between -127 and 127.",
                                                  Text(61712)}));
}

TEST_F(OutputCalTest, UpDownAndStepDoNothingAtNoPoint) {
  OpenCard();
  // The buttons are forced on and the handlers called directly, so this checks that the handlers
  // themselves do nothing at point 0.
  for (int id : {Out::kUpButton, Out::kDownButton, Out::kStepButton}) card->Control(id)->setEnabled(true);
  trim->OnUp();
  trim->OnDown();
  trim->OnStep();
  EXPECT_TRUE(Writes().empty());
}

TEST_F(OutputCalTest, SetOutputToChecksTheRangeAndTakesOnlyExactTextsAsPoints) {
  OpenCard();
  auto* edit = C<QLineEdit>(card, Out::kOutputEdit);
  struct Case {
    const char* typed;
    const char* written;  // nullptr: refused
    int point;
    const char* shown;
  };
  // Values from -1.25 to 105.9 are written as typed; 105.91 and -1.3 are refused. Only the exact
  // texts "0.0" and "100.0" give points 1 and 2, so "0" and "0.00" are written but leave point 0.
  // The edit is then normalised, for example "0.00" becomes "0.0".
  const Case cases[] = {
      {"0", "0", 0, "0.0"},         {"0.00", "0.00", 0, "0.0"},   {"0.0", "0.0", 1, "0.0"},
      {"100.0", "100.0", 2, "100.0"}, {"105.9", "105.9", 0, "105.9"}, {"-1.25", "-1.25", 0, "-1.25"},
      {"105.91", nullptr, 0, ""},   {"-1.3", nullptr, 0, ""},     {"50abc", "50abc", 0, "50abc.0"},
  };
  for (const Case& c : cases) {
    edit->setText(c.typed);
    // The messages are cleared before each case, so a refusal is checked against the message from
    // this click alone.
    script->messages.clear();
    Click(Out::kSetOutputButton);
    const Log writes = Writes();
    if (c.written == nullptr) {
      EXPECT_TRUE(writes.empty()) << c.typed;
      ASSERT_FALSE(script->messages.empty());
      EXPECT_EQ(script->messages.back().text.toStdString(), Text(36458)) << c.typed;
      EXPECT_EQ(script->messages.back().helpId, 36458u);
      continue;
    }
    EXPECT_EQ(writes, (Log{std::string("77 T:") + c.written})) << c.typed;
    EXPECT_EQ(trim->StepPoint(), c.point) << c.typed;
    EXPECT_EQ(edit->text().toStdString(), c.shown) << c.typed;
  }
}

TEST_F(OutputCalTest, TesselModeWidensTheRangeAndKeepsTheTrimDisabled) {
  // Choice 1 in parameter 101 makes communication mode 1, which disables Set Zero and Set 100 %.
  OpenCard(32004, "COutputCalibrationPage", [](CalDevice& d) { d.P(101)->choice = 1; });
  EXPECT_EQ(card->CommunicationMode(), 1);
  EXPECT_FALSE(C(card, Out::kSetZeroButton)->isEnabled());
  EXPECT_FALSE(C(card, Out::kSetHundredButton)->isEnabled());
  auto* edit = C<QLineEdit>(card, Out::kOutputEdit);
  edit->setText("-200");
  Click(Out::kSetOutputButton);
  edit->setText("200.5");
  Click(Out::kSetOutputButton);
  // The range widens so that -200 is written, while 200.5 is refused with resource 36457.
  EXPECT_EQ(Writes(), (Log{"77 T:-200"}));
  EXPECT_EQ(Messages().back(), Text(36457));
  edit->setText("100.0");
  Click(Out::kSetOutputButton);
  EXPECT_EQ(Writes(), (Log{"77 T:100.0"}));
  EXPECT_EQ(trim->StepPoint(), 2);
  // "100.0" still gives point 2, but in this mode the step controls stay disabled.
  EXPECT_TRUE(StepsDisabled());
}

TEST_F(OutputCalTest, NoticesSetTheModeTextAndClearOutputResetsTheCard) {
  OpenCard();
  Click(Out::kSetHundredButton);
  app->Link()->SetOutputMode(1);
  Poll();
  EXPECT_EQ(C<QLabel>(card, Out::kModeText)->text(), "Output Mode");
  // A failed Set Output notice resets the step point.
  card->OnParamNotify(78, 0x1000 | 112);
  EXPECT_EQ(trim->StepPoint(), 0);
  EXPECT_TRUE(StepsDisabled());
  Click(Out::kSetHundredButton);
  EXPECT_EQ(trim->StepPoint(), 2);
  // A failed Clear Output keeps everything.
  card->OnParamNotify(81, 112);
  EXPECT_EQ(trim->StepPoint(), 2);
  EXPECT_EQ(C<QLabel>(card, Out::kModeText)->text(), "Output Mode");
  Writes();
  Click(Out::kClearButton);
  EXPECT_EQ(Writes(), (Log{"81 M:0"}));
  app->Link()->ClearOutputMode(1);
  Poll();
  // After Clear Output, the mode notice delivered by Poll resets the mode text, the output text,
  // the point and the steps.
  EXPECT_EQ(C<QLabel>(card, Out::kModeText)->text(), "Normal Mode");
  EXPECT_EQ(C<QLineEdit>(card, Out::kOutputEdit)->text(), "0.0");
  EXPECT_EQ(trim->StepPoint(), 0);
  EXPECT_TRUE(StepsDisabled());
}

TEST_F(OutputCalTest, ShowingInOutputModeTakesThePointFromTheCachedOutput) {
  OpenCard(32004, "COutputCalibrationPage", [](CalDevice& d) { d.P(35)->number = 100; });
  app->Link()->SetOutputMode(1);
  // The cached text is emptied, so the shown output is formatted from the number: 100 shows as
  // "100", which is not exactly "100.0", so no point is set.
  P(35)->text = "";
  // The PV Output reads "100" (not exactly 100.0): no point.
  card->OnShowWindow(true);
  EXPECT_EQ(C<QLabel>(card, Out::kModeText)->text(), "Output Mode");
  EXPECT_EQ(trim->StepPoint(), 0);
  P(35)->number = 0;
  card->OnShowWindow(true);
  EXPECT_EQ(card->OutputText(), "0");
  EXPECT_EQ(trim->StepPoint(), 0);
  // An unknown cached value keeps the output text.
  P(35)->cachedAnswer = 112;
  card->OnShowWindow(true);
  EXPECT_EQ(card->OutputText(), "0");
}

TEST_F(OutputCalTest, LeavingInOutputModeAsks) {
  OpenCard();
  app->Link()->SetOutputMode(1);
  script->answers = {mb::kIdNo};
  // Only No is scripted, so leaving is refused after question 31082.
  EXPECT_FALSE(card->OnKillActive());
  EXPECT_EQ(Messages().back(), Text(31082));
  EXPECT_EQ(script->messages.back().style, mb::kYesNo | mb::kIconQuestion);
}

TEST_F(OutputCalTest, ElvixFlowCardHidesTheMultipleStepAndTrimsAtBothPoints) {
  OpenCard(32006, "CElvixOutputCalibration4Page");
  // The fourth ELVIX output card trims PV 4 and writes its output through 80. It uses the same 85
  // and 88 step commands at 4 mA and at 20 mA as the single card.
  EXPECT_EQ(card->Pv(), 4);
  for (int id : {Out::kMultipleStepGroup, Out::kStepSizeLabel, Out::kStepCountEdit, Out::kStepButton}) {
    EXPECT_FALSE(C(card, id)->isVisible()) << id;
  }
  Click(Out::kSetZeroButton);
  Click(Out::kUpButton);
  Click(Out::kSetHundredButton);
  Click(Out::kDownButton);
  EXPECT_EQ(Writes(), (Log{"80 T:0.0", "85 M:0", "80 T:100.0", "88 M:0"}));
}

TEST_F(OutputCalTest, ElvixSetOutputCardWritesItsPvAndShowsZeroWhenTheCacheFails) {
  OpenCard(32006, "CElvixOutputCalibration2Page");
  EXPECT_EQ(card->Pv(), 2);
  auto* edit = C<QLineEdit>(card, CBaseElvixOutputCalibrationPage::kOutputEdit);
  edit->setText("42");
  Click(CBaseElvixOutputCalibrationPage::kSetOutputButton);
  edit->setText("0.0");
  Click(CBaseElvixOutputCalibrationPage::kSetOutputButton);
  edit->setText("106");
  Click(CBaseElvixOutputCalibrationPage::kSetOutputButton);
  Click(CBaseElvixOutputCalibrationPage::kClearButton);
  // This card writes 78 and clears through 82; 106 is above its range and is refused with 36458.
  EXPECT_EQ(Writes(), (Log{"78 T:42", "78 T:0.0", "82 M:0"}));
  EXPECT_EQ(Messages().back(), Text(36458));
  app->Link()->SetOutputMode(2);
  // In output mode for PV 2, a failed cache answer for parameter 36 shows "0.0" in the output
  // edit.
  P(36)->cachedAnswer = 112;
  card->OnShowWindow(true);
  EXPECT_EQ(C<QLabel>(card, CBaseElvixOutputCalibrationPage::kModeText)->text(), "Output Mode");
  EXPECT_EQ(edit->text(), "0.0");
}

}  // namespace
}  // namespace kivtest
