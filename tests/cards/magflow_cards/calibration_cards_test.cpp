// The magnetic-flow calibration-group cards on an online Garrox or Fenwa sheet: Current Cal
// (check, correction and gain sequences), InputCal (Read Input, Zero Input, RTD
// calibration) and DIDO Check (the two-step read, Set and Clear by hardware).
#include "tests/cards/magflow_cards/flow_fixture.h"

namespace kivtest {
namespace {

using V = std::vector<std::string>;

// Fixture for the current-calibration card. It opens a sheet of type 32009, activates the card and
// discards the writes logged while opening. After that, each test's TakeWrites holds only what the
// test itself caused.
class CurCalTest : public FlowCardTest {
 protected:
  void SetUp() override {
    FlowCardTest::SetUp();
    // A fatal assertion in SetUp makes googletest skip the test body, so no test runs with a null
    // card.
    ASSERT_NE(OpenFlowSheet(32009), nullptr);
    // The concrete card type is activated, but it is kept as a CBaseCurCalPage pointer, because
    // the control ids and state queries the tests use are declared on the base class.
    card = Activate<CGarroxCurCalPage>();
    ASSERT_NE(card, nullptr);
    TakeWrites();
  }
  CBaseCurCalPage* card = nullptr;
};

// Both lists start at their first entry and the radios start at Forward and Low. Once the card is
// active, the sheet itself reports being on a calibration card.
TEST_F(CurCalTest, BuildsFromItsTemplateWithTheFirstChoicesSelected) {
  EXPECT_EQ(card->Caption().toStdString(), "Current Cal");
  EXPECT_TRUE(card->IsCalibrationCard());
  EXPECT_TRUE(Sheet()->IsOnCalibrationCard());
  auto* gain = card->Control<QComboBox>(CBaseCurCalPage::kGainList);
  auto* step = card->Control<QComboBox>(CBaseCurCalPage::kStepList);
  ASSERT_NE(gain, nullptr);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(gain->count(), 3);
  EXPECT_EQ(gain->currentText().toStdString(), "1.0");
  EXPECT_EQ(step->count(), 3);  // the choices of Excitation Low Correct
  EXPECT_TRUE(card->Control<QRadioButton>(CBaseCurCalPage::kForwardRadio)->isChecked());
  EXPECT_TRUE(card->Control<QRadioButton>(CBaseCurCalPage::kLowRadio)->isChecked());
  EXPECT_EQ(EditText(card, CBaseCurCalPage::kCurrentEdit).toStdString(), "0");
}

// Check Set runs in two steps. Reverse gives direction 1. Typing 4.5 marks nothing modified. The
// click writes 493 with 4.5, enters kCurrentWritten and opens one wait. One round of Poll(1) then
// produces the 502 write carrying the direction 1. A further Poll returns the card to kCheckIdle,
// closes the wait and sends nothing more.
TEST_F(CurCalTest, CheckSetModeWritesTheCurrentThenTheDirectionAfterItsNotice) {
  Click(card, CBaseCurCalPage::kReverseRadio);
  EXPECT_EQ(card->CheckDirection(), 1);
  Type(card, CBaseCurCalPage::kCurrentEdit, QStringLiteral("4.5"));
  EXPECT_FALSE(card->IsModified());
  EXPECT_FALSE(Sheet()->Button(CTabSheet::kCmdOk)->isEnabled());
  Click(card, CBaseCurCalPage::kCheckSet);
  EXPECT_EQ(TakeWrites(), (V{"493 N:4.5"}));
  EXPECT_EQ(card->CheckStateValue(), CBaseCurCalPage::kCurrentWritten);
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  // The notice of 493 (changed) brings the direction.
  Poll(1);
  EXPECT_EQ(TakeWrites(), (V{"502 C:1"}));
  Poll();
  EXPECT_EQ(card->CheckStateValue(), CBaseCurCalPage::kCheckIdle);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_TRUE(TakeWrites().empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(CurCalTest, ACurrentNoticeWithoutTheChangedBitLeavesTheDirectionUnwritten) {
  Click(card, CBaseCurCalPage::kCheckSet);
  EXPECT_EQ(TakeWrites(), (V{"493 N:0"}));
  // The notice is delivered directly, with flags 0x1000 and no changed bit. The card stays in
  // kCurrentWritten and sends no direction, so only a proper changed notice advances the sequence.
  card->OnParamNotify(493, 0x1000);
  EXPECT_TRUE(TakeWrites().empty());
  EXPECT_EQ(card->CheckStateValue(), CBaseCurCalPage::kCurrentWritten);
}

TEST_F(CurCalTest, ARefusedDirectionWriteEndsTheCheck) {
  // A write answer of 103 makes the device refuse the 502 write.
  P(502)->writeAnswer = 103;
  Click(card, CBaseCurCalPage::kCheckSet);
  Poll(1);
  EXPECT_EQ(card->CheckStateValue(), CBaseCurCalPage::kCheckIdle);
  ASSERT_EQ(Messages().size(), 1u);
  std::string expected;
  // The expected text comes from the same FormatDeviceError call, with the answer OR'd with
  // 0x0800. The test therefore checks that the refusal is reported, not its wording.
  Device()->FormatDeviceError(502, 103 | 0x0800, expected);
  EXPECT_EQ(Messages()[0], expected);
  Poll();
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// The number check happens before anything is sent. "4.5mA" is rejected with one message, no write
// and no wait, and the check state stays idle.
TEST_F(CurCalTest, ANonNumericCurrentShowsTheNumberMessageAndWritesNothing) {
  Type(card, CBaseCurCalPage::kCurrentEdit, QStringLiteral("4.5mA"));
  Click(card, CBaseCurCalPage::kCheckSet);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Please enter a number.");
  EXPECT_TRUE(TakeWrites().empty());
  EXPECT_EQ(card->CheckStateValue(), CBaseCurCalPage::kCheckIdle);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// One row per button. name becomes the instance suffix, high says whether the High radio is
// clicked first, button is the control clicked, and write is the single log entry expected.
struct StepCase {
  const char* name;
  bool high;
  unsigned button;
  std::string write;
};

class CurCalStepTest : public CurCalTest, public ::testing::WithParamInterface<StepCase> {};

// The command depends on the radio checked when the button is clicked. For example, Up writes 496
// under Low and 497 under High. Correct Set always writes 500 and carries the radio as 0 or 1.
TEST_P(CurCalStepTest, ChoosesTheCommandByTheCurrentRadioAtTheClick) {
  const StepCase& c = GetParam();
  if (c.high) Click(card, CBaseCurCalPage::kHighRadio);
  // Only the Step button reads the step list, so only those rows carry the chosen 0.5.
  if (c.button == CBaseCurCalPage::kStep) Choose(card, CBaseCurCalPage::kStepList, QStringLiteral("0.5"));
  Click(card, c.button);
  EXPECT_EQ(TakeWrites(), (V{c.write}));
  // None of these buttons enables the sheet's OK button: they do not mark the card modified.
  EXPECT_FALSE(Sheet()->Button(CTabSheet::kCmdOk)->isEnabled());
}

// The lambda names each instance after StepCase::name, for example the UpLow instance of
// ChoosesTheCommandByTheCurrentRadioAtTheClick.
INSTANTIATE_TEST_SUITE_P(Buttons, CurCalStepTest,
                         ::testing::Values(StepCase{"UpLow", false, CBaseCurCalPage::kUp, "496 M:0"},
                                           StepCase{"UpHigh", true, CBaseCurCalPage::kUp, "497 M:0"},
                                           StepCase{"DownLow", false, CBaseCurCalPage::kDown, "498 M:0"},
                                           StepCase{"DownHigh", true, CBaseCurCalPage::kDown, "499 M:0"},
                                           StepCase{"StepLow", false, CBaseCurCalPage::kStep, "494 T:0.5"},
                                           StepCase{"StepHigh", true, CBaseCurCalPage::kStep, "495 T:0.5"},
                                           StepCase{"SetLow", false, CBaseCurCalPage::kCorrectSet, "500 C:0"},
                                           StepCase{"SetHigh", true, CBaseCurCalPage::kCorrectSet, "500 C:1"},
                                           StepCase{"ClearCorrect", false, CBaseCurCalPage::kCorrectClear,
                                                    "501 M:0"},
                                           StepCase{"ClearCheck", false, CBaseCurCalPage::kCheckClear, "503 M:0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Choosing a gain does not enable OK. The first Calibrate is answered Cancel: it shows prompt
// 34710 as an OK/Cancel question with help id 32103 and writes nothing. The second is answered OK:
// it writes 512 with the chosen 5.0 and opens one wait, which Poll closes.
TEST_F(CurCalTest, CalibrateAsksFirstAndWritesTheChosenGain) {
  Choose(card, CBaseCurCalPage::kGainList, QStringLiteral("5.0"));
  EXPECT_FALSE(Sheet()->Button(CTabSheet::kCmdOk)->isEnabled());
  // script->answers supplies the reply to the next message box the card shows.
  script->answers = {mb::kIdCancel};
  Click(card, CBaseCurCalPage::kCalibrate);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], Text(34710));
  EXPECT_EQ(script->messages[0].style, mb::kOkCancel | mb::kIconQuestion);
  EXPECT_EQ(script->messages[0].helpId, 32103u);
  EXPECT_TRUE(TakeWrites().empty());
  script->answers = {mb::kIdOk};
  Click(card, CBaseCurCalPage::kCalibrate);
  EXPECT_EQ(TakeWrites(), (V{"512 T:5.0"}));
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  Poll();
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  // Leaving the card is allowed: nothing on it counts as modified.
  EXPECT_TRUE(card->OnKillActive());
  EXPECT_TRUE(TakeWrites().empty());
}

// ---- InputCal ---------------------------------------------------------------------------

class InputCalTest : public FlowCardTest {
 protected:
  // Open optionally registers CHolvinInputCalPage under the name "CGarroxInputCalPage" before the
  // sheet opens, so the card built for that name is the registered class. The lambda seeds the
  // device: the input 39 at 1.25, 1 at 0, the ranges 9 and 473 at 10 and 5, and choice 1 for 553.
  void Open(bool holvin) {
    if (holvin) RegisterCard<CHolvinInputCalPage>("CGarroxInputCalPage");
    ASSERT_NE(OpenFlowSheet(32009, true,
                            [](FlowTestDevice& d) {
                              d.P(39)->number = 1.25;
                              d.P(1)->number = 0;
                              d.P(9)->number = 10;
                              d.P(473)->number = 5;
                              d.P(553)->choice = 1;
                            }),
              nullptr);
    card = Activate<CBaseInputCalPage>();
    ASSERT_NE(card, nullptr);
    TakeWrites();
  }
  template <typename Card>
  static void RegisterCard(const std::string& name) {
    // The factory gets the view, help id and caption id. It returns the new card as a
    // unique_ptr<CTabCard>, so whoever calls the factory owns the card.
    cards::RegisterCardFactory(name, [](CKivView* v, uint32_t help, uint32_t caption) {
      return std::unique_ptr<CTabCard>(std::make_unique<Card>(v, help, caption));
    });
  }
  CBaseInputCalPage* card = nullptr;
};

// The seeded values appear unformatted in the edits. The RTD controls 1715 to 1718 stay hidden,
// the RTD binding has no parameter, and opening sends nothing to 553.
TEST_F(InputCalTest, ShowsTheInputAndRangeValuesWithUnitsAndHidesTheRtdGroup) {
  Open(false);
  EXPECT_EQ(EditText(card, CBaseInputCalPage::kInputEdit).toStdString(), "1.25");
  EXPECT_EQ(EditText(card, CBaseInputCalPage::kUrv1Edit).toStdString(), "10");
  EXPECT_EQ(EditText(card, CBaseInputCalPage::kUrv2Edit).toStdString(), "5");
  EXPECT_EQ(card->Control<QLabel>(CBaseInputCalPage::kInputUnits)->text().toStdString(), "m/s");
  EXPECT_EQ(card->Control<QLabel>(CBaseInputCalPage::kUrv2Units)->text().toStdString(), "m/s");
  EXPECT_TRUE(card->IsCalibrationCard());
  for (unsigned id : {1717u, 1718u, 1715u, 1716u}) EXPECT_FALSE(card->Control(id)->isVisibleTo(card)) << id;
  EXPECT_FALSE(card->Binding(CBaseInputCalPage::kRtdBinding).HasParameter());
  EXPECT_EQ(P(553)->writes.size(), 0u);
}

// Read Input makes one device read of 39 and opens a wait. FinishRead(0, false) completes the read
// without the changed bit, so the read stays pending. Only a notice for 39 with 0x0800 clears the
// pending flag and the wait.
TEST_F(InputCalTest, ReadInputWaitsForTheChangedNoticeOfThePvInput) {
  Open(false);
  Click(card, CBaseInputCalPage::kReadInput);
  EXPECT_EQ(P(39)->deviceReads, 1);
  EXPECT_TRUE(card->InputReadPending());
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  // An answer without the changed bit leaves the read pending.
  P(39)->number = 2.5;
  P(39)->FinishRead(0, false);
  Poll();
  EXPECT_TRUE(card->InputReadPending());
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  card->OnParamNotify(39, 0x0800);
  EXPECT_FALSE(card->InputReadPending());
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  // The value read is shown.
  card->UpdateControl(false, CBaseInputCalPage::kInputEdit);
  EXPECT_EQ(EditText(card, CBaseInputCalPage::kInputEdit).toStdString(), "2.5");
}

TEST_F(InputCalTest, AFailedReadInputEndsTheWait) {
  Open(false);
  Click(card, CBaseInputCalPage::kReadInput);
  // A nonzero read result ends both the pending flag and the wait, with no notice needed.
  P(39)->FinishRead(120);
  Poll();
  EXPECT_FALSE(card->InputReadPending());
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// Zero Input asks first, with help id 32103, and sends nothing on Cancel. On OK it writes only the
// 73 command, never the typed 7, and the edit reverts to the card's 1.25.
TEST_F(InputCalTest, ZeroInputAsksAndSendsOnlyTheCommand) {
  Open(false);
  Type(card, CBaseInputCalPage::kInputEdit, QStringLiteral("7"));
  script->answers = {mb::kIdCancel};
  Click(card, CBaseInputCalPage::kZeroInput);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Set the input process to zero\nThen hit OK");
  EXPECT_EQ(script->messages[0].helpId, 32103u);
  EXPECT_TRUE(TakeWrites().empty());
  script->answers = {mb::kIdOk};
  Click(card, CBaseInputCalPage::kZeroInput);
  EXPECT_EQ(TakeWrites(), (V{"73 M:0"}));
  // The edit is reloaded from the member: the typed text is gone.
  EXPECT_EQ(EditText(card, CBaseInputCalPage::kInputEdit).toStdString(), "1.25");
}

// With the registered card, the RTD group shows 138.5 for choice 1. Choosing 175.8 marks the card
// modified and enables OK.
TEST_F(InputCalTest, HolvinRtdSelectionIsWrittenByOkAndRunSendsTheMembersValue) {
  Open(true);
  EXPECT_TRUE(card->Control(1715)->isVisibleTo(card));
  EXPECT_EQ(card->RtdText(), "138.5");
  Choose(card, CBaseInputCalPage::kRtdList, QStringLiteral("175.8"));
  EXPECT_TRUE(card->IsModified());
  EXPECT_TRUE(Sheet()->Button(CTabSheet::kCmdOk)->isEnabled());
  // Run before OK sends the value the card holds, not the new selection.
  Click(card, CBaseInputCalPage::kRtdRun);
  // Run sends the value the card holds, 138.5, not the new selection.
  EXPECT_EQ(TakeWrites(), (V{"553 T:138.5"}));
  Poll();
  // Leaving the modified card is refused.
  EXPECT_FALSE(card->OnKillActive());
  // back() is used because earlier messages may already be in the log.
  EXPECT_EQ(Messages().back(), Text(31073));
  script->answers = {mb::kIdYes};
  Sheet()->OnAccept();
  EXPECT_EQ(TakeWrites(), (V{"553 T:175.8"}));
  Poll();
  Click(card, CBaseInputCalPage::kRtdRun);
  EXPECT_EQ(TakeWrites(), (V{"553 T:175.8"}));
}

// ---- DIDO Check -------------------------------------------------------------------------

class DigCheckTest : public FlowCardTest {
 protected:
  // The hardware string sets 526 to choice 1 only for "DODO", and 0 for anything else. The input
  // 474 and the output 475 start at choices 1 and 0.
  void Open(uint16_t type, const std::string& hardware) {
    ASSERT_NE(OpenFlowSheet(type, true,
                            [hardware](FlowTestDevice& d) {
                              d.P(526)->choice = hardware == "DODO" ? 1 : 0;
                              d.P(474)->choice = 1;
                              d.P(475)->choice = 0;
                            }),
              nullptr);
    card = Activate<CBaseDigCheckPage>();
    ASSERT_NE(card, nullptr);
    TakeWrites();
  }
  // isVisibleTo(card) gives the visibility a control would have once the card is shown, so the
  // result does not depend on the card being on screen.
  bool Visible(unsigned id) const { return card->Control(id)->isVisibleTo(card); }
  std::string Label(unsigned id) const { return card->Control<QLabel>(id)->text().toStdString(); }
  CBaseDigCheckPage* card = nullptr;
};

// On type 32008 the card is not a calibration card, the labels are generic and the second-output
// controls are hidden. Clicking output button 1566 sends nothing by itself. Set then writes 477
// with 1, and Clear writes 478.
TEST_F(DigCheckTest, FenwaShowsOneInputAndOneOutputAndSetsTheFirstOutput) {
  Open(32008, "DODO");
  EXPECT_FALSE(card->IsCalibrationCard());
  EXPECT_EQ(Label(1554), "Digital Input");
  EXPECT_EQ(Label(1555), "Digital Output");
  for (unsigned id : {1561u, 1591u, 1562u, 1590u, 1396u, 1589u, 1560u, 1592u, 1594u, 1567u, 1500u, 1632u}) {
    EXPECT_FALSE(Visible(id)) << id;
  }
  EXPECT_FALSE(card->Binding(CBaseDigCheckPage::kPipeEmptyBinding).HasParameter());
  Click(card, 1566);
  EXPECT_TRUE(TakeWrites().empty());
  Click(card, CBaseDigCheckPage::kSet);
  EXPECT_EQ(TakeWrites(), (V{"477 C:1"}));
  Click(card, CBaseDigCheckPage::kClear);
  EXPECT_EQ(TakeWrites(), (V{"478 M:0"}));
}

// One row per hardware and output choice. Only the "DODO" rows click a second button, yet the
// written value depends only on out1: 1565 gives 0 and 1566 gives 1.
struct SetCase {
  const char* name;
  const char* hardware;
  unsigned out1;  // button clicked for output 1
  unsigned out2;  // button clicked for output 2 (0: none)
  std::string write;
};

class DigCheckSetTest : public DigCheckTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(DigCheckSetTest, GarroxSetWritesTheValueOfTheHardware) {
  const SetCase& c = GetParam();
  Open(32009, c.hardware);
  // HardwareConfig returns the hardware text the test seeded through 526.
  EXPECT_EQ(card->HardwareConfig(), c.hardware);
  Click(card, c.out1);
  if (c.out2 != 0) Click(card, c.out2);
  Click(card, CBaseDigCheckPage::kSet);
  EXPECT_EQ(TakeWrites(), (V{c.write}));
}

INSTANTIATE_TEST_SUITE_P(Outputs, DigCheckSetTest,
                         ::testing::Values(SetCase{"DodoFirst", "DODO", 1565, 1500, "477 C:0"},
                                           SetCase{"DodoSecond", "DODO", 1566, 1567, "477 C:1"},
                                           SetCase{"DidoFirst", "DIDO", 1565, 0, "477 C:0"},
                                           SetCase{"DidoSecond", "DIDO", 1566, 0, "477 C:1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DigCheckTest, GarroxLabelsAndSecondOutputFollowTheHardware) {
  Open(32009, "DODO");
  EXPECT_EQ(Label(1554), "Digital I/O 1");
  EXPECT_EQ(Label(1555), "Digital I/O 2");
  EXPECT_TRUE(Visible(1567));
  EXPECT_TRUE(Visible(1594));
  // The first view is released so that Open can build a new sheet with the other hardware. With
  // "DIDO" the second output's controls 1567, 1500 and 1632 are hidden, and no error message is
  // shown.
  view.reset();
  Open(32009, "DIDO");
  EXPECT_EQ(Label(1554), "Digital Input");
  EXPECT_FALSE(Visible(1567));
  EXPECT_FALSE(Visible(1500));
  EXPECT_FALSE(Visible(1632));
  EXPECT_TRUE(Messages().empty());
}

// Read State reads the input 474 alone and enters kInputRead. After its answer, Poll(1) shows
// choice 0 as "Open", starts the 475 read and enters kOutputRead. That answer's choice 1 shows as
// "Closed" and ends in kReadIdle, with the wait closed.
TEST_F(DigCheckTest, ReadStateReadsTheInputThenTheOutput) {
  Open(32009, "DODO");
  Click(card, CBaseDigCheckPage::kReadState);
  EXPECT_EQ(card->ReadStateValue(), CBaseDigCheckPage::kInputRead);
  EXPECT_EQ(P(474)->deviceReads, 1);
  EXPECT_EQ(P(475)->deviceReads, 0);
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  P(474)->choice = 0;
  P(474)->FinishRead();
  Poll(1);
  EXPECT_EQ(P(475)->deviceReads, 1);
  EXPECT_EQ(card->ReadStateValue(), CBaseDigCheckPage::kOutputRead);
  EXPECT_EQ(EditText(card, CBaseDigCheckPage::kInputEdit).toStdString(), "Open");
  P(475)->choice = 1;
  P(475)->FinishRead();
  Poll();
  EXPECT_EQ(card->ReadStateValue(), CBaseDigCheckPage::kReadIdle);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_EQ(EditText(card, CBaseDigCheckPage::kOutputEdit).toStdString(), "Closed");
}

// A failed input read never reaches the output: 475 is not read, and the state and the wait both
// end.
TEST_F(DigCheckTest, AFailedInputReadEndsTheSequenceAndTheWait) {
  Open(32009, "DODO");
  Click(card, CBaseDigCheckPage::kReadState);
  P(474)->FinishRead(120);
  Poll();
  EXPECT_EQ(P(475)->deviceReads, 0);
  EXPECT_EQ(card->ReadStateValue(), CBaseDigCheckPage::kReadIdle);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(DigCheckTest, GarroxReportsAConfigurationItCannotRead) {
  // A cached answer of 232 for 526 leaves the hardware configuration unread.
  ASSERT_NE(OpenFlowSheet(32009, true, [](FlowTestDevice& d) { d.P(526)->cachedAnswer = 232; }), nullptr);
  card = Activate<CBaseDigCheckPage>();
  ASSERT_NE(card, nullptr);
  // The error appears at activation with help id 0. The card then behaves as "DIDO", yet output
  // button 1566 still makes Set write 1.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Upload DIDO Config error.");
  EXPECT_EQ(script->messages[0].helpId, 0u);
  // An unread configuration counts as not "DODO".
  EXPECT_EQ(Label(1554), "Digital Input");
  EXPECT_FALSE(Visible(1567));
  Click(card, 1566);
  Click(card, CBaseDigCheckPage::kSet);
  EXPECT_EQ(TakeWrites(), (V{"477 C:1"}));
}

}  // namespace
}  // namespace kivtest
