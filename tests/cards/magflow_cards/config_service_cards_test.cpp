// The magnetic-flow configuration cards (DIDO/Alarm, Pulse Config, Range/Detector: written by
// the sheet's OK in their exchange order) and the service cards (Recovery, Totalizer: their
// own buttons, confirmations and read sequences).
#include "tests/cards/magflow_cards/flow_fixture.h"

namespace kivtest {
namespace {

using V = std::vector<std::string>;

// Marks every visible binding of a table card changed: a new choice in each list, a new
// number in each edit.
void EditAll(FlowCardTest& test, CTabCard* card) {
  // Each binding is reached through its first control; the loop index also sets the number typed.
  for (int i = 0; i < card->BindingCount(); ++i) {
    const CStatus& binding = card->Binding(i);
    QWidget* control = card->Control(static_cast<int>(binding.FirstControl()));
    // Bindings whose control is missing, hidden from the card, or without a parameter are skipped,
    // so only bindings the card can write get edited.
    if (control == nullptr || !control->isVisibleTo(card) || !binding.HasParameter()) continue;
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
      // A fatal assertion here returns from EditAll only; the calling test goes on.
      ASSERT_GT(combo->count(), 1) << binding.FirstControl();
      // The new index always differs from the current one: 1 becomes 0, and 0 or 2 becomes 1.
      const int index = combo->currentIndex() == 1 ? 0 : 1;
      combo->setCurrentIndex(index);
      // setCurrentIndex does not emit activated, because Qt sends that signal only on user
      // choices. It is emitted here so the card's handler runs as if the user had chosen.
      emit combo->activated(index);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      // Focus and a full selection make the typed keys replace the old text. Each edit gets a
      // distinct number: the binding at index 4 receives "14".
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, QString::number(10 + i));
    }
  }
  (void)test;
}

// The parameter ids of a write log, in order.
std::vector<uint16_t> Ids(const V& writes) {
  std::vector<uint16_t> ids;
  // std::stoi reads the leading digits and stops at the space, so "493 N:4.5" gives 493.
  for (const std::string& w : writes) ids.push_back(static_cast<uint16_t>(std::stoi(w)));
  return ids;
}

class ConfigCardTest : public FlowCardTest {
 protected:
  template <typename Card>
  Card* Open(uint16_t type, bool online = false) {
    // EXPECT rather than ASSERT is used because googletest's ASSERT macros only work in functions
    // returning void. Callers assert on the returned card instead.
    EXPECT_NE(OpenFlowSheet(type, online), nullptr);
    Card* card = Activate<Card>();
    TakeWrites();
    return card;
  }
  // OK with its confirmation answered Yes.
  void Accept() {
    // The Yes answer is queued before OnAccept, so OK's confirmation is answered and the writes go
    // out.
    script->answers = {mb::kIdYes};
    Sheet()->OnAccept();
  }
};

// A card that fills its lists only on a notice shows the meter's values at once, before any
// notice: the first loading exchange fills each list it finds empty before it selects the
// value (right after an upload, or when a template opens).
TEST_F(ConfigCardTest, ListsShowTheValueAtTheFirstLoadBeforeAnyNotice) {
  // Only the range/detector, pulse and DIDO/alarm cards are checked; the other pages are skipped.
  auto isListCard = [](CTabCard* card) {
    return dynamic_cast<CBaseRangeDetectPage*>(card) != nullptr ||
           dynamic_cast<CBasePulseConfigPage*>(card) != nullptr || dynamic_cast<CBaseDidoAlarmPage*>(card) != nullptr;
  };
  // Every value is its list's second choice, so that no empty list passes by chance.
  auto secondChoices = [](FlowTestDevice& device) {
    for (CParameter* p : device.Parameters()) {
      // Each choice parameter gets value 1. A list left empty then shows no text and cannot match
      // by chance.
      if (p->GetKind() == PARM_CHOICE) static_cast<FlowParm*>(p)->choice = 1;
    }
  };
  // The first sheet for each type is opened only to count its pages. Each page then gets a fresh
  // sheet with the seeded choices, so activating it is that card's first load.
  for (const uint16_t type : {32008, 32009}) {
    ASSERT_NE(OpenFlowSheet(type, false), nullptr);
    const int pages = Sheet()->GetPageCount();
    for (int page = 0; page < pages; ++page) {
      // A new document for each card, whose lists no notice has filled yet.
      ASSERT_NE(OpenFlowSheet(type, false, secondChoices), nullptr);
      CTabCard* card = Sheet()->GetPage(page);
      if (!isListCard(card)) continue;
      SCOPED_TRACE(std::to_string(type) + " " + card->metaObject()->className());
      // Activating the page runs the first loading exchange, which must both fill the lists and
      // select their values.
      ASSERT_TRUE(Sheet()->SetActivePage(page));
      int lists = 0;
      for (int i = 0; i < card->BindingCount(); ++i) {
        const CStatus& binding = card->Binding(i);
        auto* list = card->Control<QComboBox>(static_cast<int>(binding.FirstControl()));
        if (list == nullptr || !binding.HasParameter()) continue;
        ++lists;
        EXPECT_EQ(list->currentText().toStdString(), P(binding.ParameterId())->ValueText()) << binding.FirstControl();
      }
      // Each list card must have at least one bound list, or the loop above would pass without
      // checking anything.
      EXPECT_GT(lists, 0);
    }
  }
}

// On type 32009 every editable binding is changed. OK writes eleven parameters in this fixed order
// and clears the modified state.
TEST_F(ConfigCardTest, DidoAlarmWritesTheChangedBindingsInItsExchangeOrder) {
  auto* card = Open<CBaseDidoAlarmPage>(32009);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Caption().toStdString(), "DIDO/Alarm");
  EXPECT_EQ(card->Control<QComboBox>(CBaseDidoAlarmPage::kOutputConfigList)->count(), 3);
  EditAll(*this, card);
  EXPECT_TRUE(card->IsModified());
  EXPECT_TRUE(Sheet()->Button(CTabSheet::kCmdOk)->isEnabled());
  Accept();
  EXPECT_EQ(Ids(TakeWrites()), (std::vector<uint16_t>{485, 484, 476, 519, 530, 526, 508, 509, 529, 505, 504}));
  EXPECT_FALSE(card->IsModified());
  Poll();
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  // The parameter holds "14", the number EditAll typed into the binding at index 4.
  EXPECT_EQ(P(530)->text, "14");
}

// On type 32008 the hidden controls are left unedited. Against type 32009, the write list lacks
// 519, 530, 526 and 529.
TEST_F(ConfigCardTest, FenwaDidoAlarmHidesWhatTheMeterLacksAndNeverWritesIt) {
  auto* card = Open<CBaseDidoAlarmPage>(32008);
  ASSERT_NE(card, nullptr);
  for (unsigned id : {1517u, 1585u, 1584u, 1551u, 1587u, 1586u, 1410u, 1588u, 1559u, 1593u, 1629u}) {
    EXPECT_FALSE(card->Control(id)->isVisibleTo(card)) << id;
  }
  for (unsigned id : {1521u, 1522u, 1407u, 1600u, 1569u, 1552u, 1553u}) {
    EXPECT_TRUE(card->Control(id)->isVisibleTo(card)) << id;
  }
  EditAll(*this, card);
  Accept();
  EXPECT_EQ(Ids(TakeWrites()), (std::vector<uint16_t>{485, 484, 476, 508, 509, 505, 504}));
}

// With 530 refused, the writes stop after 519: four entries are logged and the card stays
// modified. The message appends the ids the same OK had already sent to the device's error text.
TEST_F(ConfigCardTest, ARefusedWriteStopsTheAcceptWithTheCardStillModified) {
  auto* card = Open<CBaseDidoAlarmPage>(32009);
  ASSERT_NE(card, nullptr);
  EditAll(*this, card);
  P(530)->writeAnswer = 103;
  Accept();
  EXPECT_EQ(Ids(TakeWrites()), (std::vector<uint16_t>{485, 484, 476, 519}));
  EXPECT_TRUE(card->IsModified());
  // The refusal names what the same OK had sent before it, which goes on.
  std::string expected;
  Device()->FormatDeviceError(530, 103 | 0x0800, expected);
  expected +=
      "\n\nAccepted by the same OK before the failure: Parameter 485, Parameter 484, Parameter 476, Parameter 519";
  EXPECT_EQ(Messages().back(), expected);
}

// Offline, each listed list already holds more than one choice, and the card type, weight units
// and width units are filled. OK writes nine parameters in this order.
TEST_F(ConfigCardTest, PulseConfigFillsItsListsAtTheFirstLoadAndWritesInItsOrder) {
  auto* card = Open<CBasePulseConfigPage>(32009);
  ASSERT_NE(card, nullptr);
  for (unsigned id : {1401u, 1395u, 1389u, 1375u}) {
    EXPECT_GT(card->Control<QComboBox>(id)->count(), 1) << id;
  }
  EXPECT_EQ(card->Control<QComboBox>(CBasePulseConfigPage::kCardTypeList)->currentText().toStdString(), "Installed");
  EXPECT_EQ(card->Control<QLabel>(CBasePulseConfigPage::kWeightUnits)->text().toStdString(), "m3/pulse");
  EXPECT_EQ(card->Control<QLabel>(CBasePulseConfigPage::kWidthValueUnits)->text().toStdString(), "ms");
  EditAll(*this, card);
  Accept();
  EXPECT_EQ(Ids(TakeWrites()), (std::vector<uint16_t>{486, 481, 483, 488, 506, 521, 487, 489, 520}));
}

// On type 32008 the restart and width-value controls are hidden and their bindings have no
// parameter. Against type 32009, the write list lacks 521 and 520.
TEST_F(ConfigCardTest, FenwaPulseConfigHasNoRestartValueAndNoPulseWidthValue) {
  auto* card = Open<CBasePulseConfigPage>(32008);
  ASSERT_NE(card, nullptr);
  for (unsigned id : {1573u, 1492u, 1583u, 1390u, 1596u}) EXPECT_FALSE(card->Control(id)->isVisibleTo(card)) << id;
  EXPECT_FALSE(card->Binding(CBasePulseConfigPage::kRestartBinding).HasParameter());
  EXPECT_FALSE(card->Binding(CBasePulseConfigPage::kWidthValueBinding).HasParameter());
  EditAll(*this, card);
  Accept();
  EXPECT_EQ(Ids(TakeWrites()), (std::vector<uint16_t>{486, 481, 483, 488, 506, 487, 489}));
}

// Clicking the radio already checked marks nothing. Only a switch to Off marks the card, and OK
// then writes 510 with choice 1.
TEST_F(ConfigCardTest, RangeDetectCutoffRadiosMarkOnlyAChange) {
  auto* card = Open<CBaseRangeDetectPage>(32009);
  ASSERT_NE(card, nullptr);
  auto* on = card->Control<QRadioButton>(CBaseRangeDetectPage::kCutoffOn);
  auto* off = card->Control<QRadioButton>(CBaseRangeDetectPage::kCutoffOff);
  // The device says "On" (choice 0).
  EXPECT_EQ(card->CutoffEnable(), 0);
  EXPECT_TRUE(on->isChecked());
  Click(card, CBaseRangeDetectPage::kCutoffOn);
  EXPECT_FALSE(card->IsModified());
  Click(card, CBaseRangeDetectPage::kCutoffOff);
  EXPECT_TRUE(card->IsModified());
  EXPECT_TRUE(off->isChecked());
  Accept();
  EXPECT_EQ(TakeWrites(), (V{"510 C:1"}));
}

// A card built directly, with help 234 and caption 0, holds 2 before any read, a value neither
// radio stands for, so both stay unchecked. A later click on On still marks the binding dirty.
TEST_F(ConfigCardTest, RangeDetectBeforeTheFirstReadChecksNeitherRadio) {
  ASSERT_NE(OpenFlowSheet(32009, false), nullptr);
  // The card's state before any read: its constructor's member.
  CGarroxRangeDetectPage fresh(view.get(), 234, 0);
  EXPECT_EQ(fresh.CutoffEnable(), 2);
  Sheet()->AddPage(&fresh);
  fresh.EnsureCreated();
  fresh.UpdateControl(false, -1);
  EXPECT_FALSE(fresh.Control<QRadioButton>(CBaseRangeDetectPage::kCutoffOn)->isChecked());
  EXPECT_FALSE(fresh.Control<QRadioButton>(CBaseRangeDetectPage::kCutoffOff)->isChecked());
  fresh.Control<QRadioButton>(CBaseRangeDetectPage::kCutoffOn)->click();
  EXPECT_TRUE(fresh.Binding(CBaseRangeDetectPage::kCutoffEnableBinding).Has(STATUS_DIRTY));
  // The stack card leaves the sheet before its destructor runs at the end of the test.
  Sheet()->RemovePage(&fresh);
}

// On type 32008 the Range/Detector card writes nine parameters in this order, including 21.
TEST_F(ConfigCardTest, RangeDetectWritesInItsExchangeOrder) {
  auto* card = Open<CBaseRangeDetectPage>(32008);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Caption().toStdString(), "Range/Detector");
  EditAll(*this, card);
  Accept();
  EXPECT_EQ(Ids(TakeWrites()), (std::vector<uint16_t>{482, 480, 21, 471, 470, 507, 479, 493, 511}));
}

// ---- Recovery ---------------------------------------------------------------------------

class SpecFuncTest : public FlowCardTest {
 protected:
  void Open(uint16_t type) {
    ASSERT_NE(OpenFlowSheet(type), nullptr);
    card = Activate<CBaseSpecFuncPage>();
    ASSERT_NE(card, nullptr);
    TakeWrites();
  }
  QListWidget* List() const { return card->Control<QListWidget>(CBaseSpecFuncPage::kHistoryList); }
  CBaseSpecFuncPage* card = nullptr;
};

// Before any read, the history list shows a single "OK" row.
TEST_F(SpecFuncTest, AnEmptyHistoryShowsOk) {
  Open(32009);
  ASSERT_EQ(List()->count(), 1);
  EXPECT_EQ(List()->item(0)->text().toStdString(), "OK");
}

struct RecoveryCase {
  const char* name;
  unsigned button;
  unsigned prompt;
  std::string write;
};

class RecoveryTest : public SpecFuncTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryTest, AsksFirstAndSendsTheCommandOnlyOnOk) {
  const RecoveryCase& c = GetParam();
  Open(32009);
  // Replies are used in order. The first click gets Cancel and sends nothing; the second gets OK
  // and sends the command. Both prompts are logged.
  script->answers = {mb::kIdCancel, mb::kIdOk};
  Click(card, c.button);
  EXPECT_TRUE(TakeWrites().empty());
  Click(card, c.button);
  EXPECT_EQ(TakeWrites(), (V{c.write}));
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0], Text(c.prompt));
  EXPECT_EQ(script->messages[0].style, mb::kOkCancel | mb::kIconQuestion);
  EXPECT_EQ(script->messages[0].helpId, 32103u);
}

INSTANTIATE_TEST_SUITE_P(Commands, RecoveryTest,
                         ::testing::Values(RecoveryCase{"Initial", 1574, 34711, "514 M:0"},
                                           RecoveryCase{"Shipping", 1575, 34712, "515 M:0"},
                                           RecoveryCase{"Update", 1576, 34713, "516 M:0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each flag name the read of 531 returns becomes one list row, in order. Clear History writes 532
// at once, without showing any message.
TEST_F(SpecFuncTest, ReadHistoryShowsTheFlagsAndClearNeedsNoConfirmation) {
  Open(32009);
  Click(card, CBaseSpecFuncPage::kReadHistory);
  EXPECT_TRUE(card->HistoryReadPending());
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  P(531)->flagNames = {"Excitation Error", "Empty Pipe"};
  P(531)->FinishRead();
  Poll();
  EXPECT_FALSE(card->HistoryReadPending());
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  ASSERT_EQ(List()->count(), 2);
  EXPECT_EQ(List()->item(1)->text().toStdString(), "Empty Pipe");
  Click(card, CBaseSpecFuncPage::kClearHistory);
  EXPECT_EQ(TakeWrites(), (V{"532 M:0"}));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SpecFuncTest, AFailedHistoryReadEndsTheWait) {
  Open(32009);
  Click(card, CBaseSpecFuncPage::kReadHistory);
  // A failed history read clears the pending flag and closes the wait.
  P(531)->FinishRead(120);
  Poll();
  EXPECT_FALSE(card->HistoryReadPending());
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// On type 32008 the history controls are hidden, but binding 0 still refers to 531 and the card's
// history reads {"OK"}.
TEST_F(SpecFuncTest, FenwaHidesTheHistoryButStillReadsIt) {
  Open(32008);
  for (unsigned id : {1577u, 1597u, 1496u, 1578u}) EXPECT_FALSE(card->Control(id)->isVisibleTo(card)) << id;
  EXPECT_EQ(card->Binding(0).ParameterId(), 531);
  EXPECT_EQ(card->History(), (V{"OK"}));
}

// ---- Totalizer --------------------------------------------------------------------------

class TotalTest : public FlowCardTest {
 protected:
  // pulseCard sets 481 to choice 0 when true and 1 when false. The total 43, the pulse value 490
  // and the range choice 491 are seeded at 1234, 50 and 1.
  void Open(bool pulseCard = true) {
    ASSERT_NE(OpenFlowSheet(32009, true,
                            [pulseCard](FlowTestDevice& d) {
                              d.P(481)->choice = pulseCard ? 0 : 1;
                              d.P(43)->number = 1234;
                              d.P(490)->number = 50;
                              d.P(491)->choice = 1;
                            }),
              nullptr);
    card = Activate<CBaseTotalPage>();
    ASSERT_NE(card, nullptr);
    TakeWrites();
  }
  CBaseTotalPage* card = nullptr;
};

// The Stop Read control stays hidden, and the total shows unformatted with "m3".
TEST_F(TotalTest, ShowsTheTotalWithUnitsRangeOneAndNoStopRead) {
  Open();
  EXPECT_EQ(EditText(card, CBaseTotalPage::kTotalEdit).toStdString(), "1234");
  EXPECT_EQ(card->Control<QLabel>(CBaseTotalPage::kTotalUnits)->text().toStdString(), "m3");
  EXPECT_FALSE(card->Control(CBaseTotalPage::kStopRead)->isVisibleTo(card));
}

// With 481 at choice 1, Read shows the message and makes no device read of 43.
TEST_F(TotalTest, ReadWithoutAPulseCardReadsNothing) {
  Open(false);
  Click(card, CBaseTotalPage::kRead);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Pulse Card Not Installed!");
  EXPECT_EQ(P(43)->deviceReads, 0);
  EXPECT_FALSE(card->TotalReadPending());
}

// The wait ends when the read of 43 finishes, and the edit then shows the new 1300.
TEST_F(TotalTest, ReadReadsTheTotalAndEndsTheWaitOnItsNotice) {
  Open();
  Click(card, CBaseTotalPage::kRead);
  EXPECT_EQ(P(43)->deviceReads, 1);
  EXPECT_TRUE(card->TotalReadPending());
  EXPECT_EQ(Sheet()->WaitCount(), 1);
  P(43)->number = 1300;
  P(43)->FinishRead();
  Poll();
  EXPECT_FALSE(card->TotalReadPending());
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_EQ(EditText(card, CBaseTotalPage::kTotalEdit).toStdString(), "1300");
}

// Reset asks a Yes/No question, with text 32104 and help id 31085. On No it neither writes nor
// reads. On Yes it writes 518 and then starts a read of 43 that stays pending until it finishes.
TEST_F(TotalTest, ResetAsksThenResetsAndReads) {
  Open();
  script->answers = {mb::kIdNo};
  Click(card, CBaseTotalPage::kReset);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], Text(32104));
  EXPECT_EQ(script->messages[0].style, mb::kYesNo | mb::kIconQuestion);
  EXPECT_EQ(script->messages[0].helpId, 31085u);
  EXPECT_TRUE(TakeWrites().empty());
  EXPECT_EQ(P(43)->deviceReads, 0);
  script->answers = {mb::kIdYes};
  Click(card, CBaseTotalPage::kReset);
  EXPECT_EQ(TakeWrites(), (V{"518 M:0"}));
  EXPECT_EQ(P(43)->deviceReads, 1);
  EXPECT_TRUE(card->TotalReadPending());
  P(43)->FinishRead();
  Poll();
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// Range 1 makes the active range 0. Read Output enters kPulseRead and reads 490. When it finishes,
// the changed 491 choice 1 moves the card to range index 1 and checks Range 2, and the pulse edit
// shows 75.
TEST_F(TotalTest, ReadOutputEndsWithTheDevicesActiveRange) {
  Open();
  Click(card, CBaseTotalPage::kRange1);
  EXPECT_EQ(card->ActiveRange(), 0);
  Click(card, CBaseTotalPage::kReadOutput);
  EXPECT_EQ(card->OutputReadStateValue(), CBaseTotalPage::kPulseRead);
  EXPECT_EQ(P(490)->deviceReads, 1);
  // The output's answer carries the active range too.
  P(490)->number = 75;
  P(491)->choice = 1;
  // 491 is marked changed without a device read of its own: its new value arrives with the 490
  // answer.
  P(491)->MarkChanged();
  P(490)->FinishRead();
  Poll();
  EXPECT_EQ(card->OutputReadStateValue(), CBaseTotalPage::kOutputIdle);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_EQ(card->ActiveRange(), 1);
  EXPECT_TRUE(card->Control<QRadioButton>(CBaseTotalPage::kRange2)->isChecked());
  EXPECT_EQ(EditText(card, CBaseTotalPage::kPulseEdit).toStdString(), "75");
}

TEST_F(TotalTest, AFailedOutputReadDoesNotReadTheRange) {
  Open();
  Click(card, CBaseTotalPage::kReadOutput);
  // A failed read of 490 returns the output sequence to idle and closes the wait.
  P(490)->FinishRead(120);
  Poll();
  EXPECT_EQ(card->OutputReadStateValue(), CBaseTotalPage::kOutputIdle);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

// Neither the typed 42 nor the Range 2 click marks the card or sends anything. Set Range sends
// both values, 490 then 491, with Range 2 as choice 1. Clear Range writes 492.
TEST_F(TotalTest, TypingAPulseValueNeverEnablesOkAndSetRangeSendsItWithTheRange) {
  Open();
  Type(card, CBaseTotalPage::kPulseEdit, QStringLiteral("42"));
  EXPECT_FALSE(card->IsModified());
  EXPECT_FALSE(Sheet()->Button(CTabSheet::kCmdOk)->isEnabled());
  Click(card, CBaseTotalPage::kRange2);
  EXPECT_FALSE(card->IsModified());
  EXPECT_TRUE(TakeWrites().empty());
  Click(card, CBaseTotalPage::kSetRange);
  EXPECT_EQ(TakeWrites(), (V{"490 T:42", "491 C:1"}));
  Click(card, CBaseTotalPage::kClearRange);
  EXPECT_EQ(TakeWrites(), (V{"492 M:0"}));
}

}  // namespace
}  // namespace kivtest
