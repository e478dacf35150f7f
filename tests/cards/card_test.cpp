// The card base and its bindings on the Device Info and General cards of an Arvo sheet:
// exchange and change tracking, notices, the accept flow with its confirmations, reject,
// leaving a modified card, the busy prompt, control state, keys, the units popup and help.
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include "tests/cards/card_fixture.h"

namespace kivtest {
namespace {

constexpr unsigned kTag = CDeviceInfoPage::kTagControl;

class DeviceInfoTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    ASSERT_NE(OpenSheet(), nullptr);
    card = dynamic_cast<CDeviceInfoPage*>(Sheet()->GetPage(0));
    ASSERT_NE(card, nullptr);
    tag = card->Control<QLineEdit>(kTag);
    ASSERT_NE(tag, nullptr);
  }

  // Types into the Tag ID control as the user would.
  void TypeTag(const QString& text) {
    tag->selectAll();
    QTest::keyClicks(tag, text);
  }

  std::string DeviceTag() {
    std::string value;
    Device()->ReadParameterText(0, value, 0, 0);
    return value;
  }

  CDeviceInfoPage* card = nullptr;
  QLineEdit* tag = nullptr;
};

TEST_F(DeviceInfoTest, ShowsIdentityAndGivesTheTitleItsTagAndType) {
  EXPECT_EQ(tag->text().toStdString(), "PT-101");
  std::string type;
  Device()->ReadParameterText(20, type, 0, 0);
  EXPECT_EQ(card->Control<QLineEdit>(CDeviceInfoPage::kTypeControl)->text().toStdString(), type);
  std::string sheetTag;
  std::string sheetType;
  EXPECT_TRUE(Sheet()->GetTagText(sheetTag));
  EXPECT_TRUE(Sheet()->GetDeviceTypeText(sheetType));
  EXPECT_EQ(sheetTag, "PT-101");
  EXPECT_EQ(sheetType, type);
  EXPECT_NE(Document()->GetTitle().find("PT-101 (" + type + ")"), std::string::npos) << Document()->GetTitle();
  // Access: the type is read-only, the tag is writable and limited to its length.
  EXPECT_TRUE(card->Control<QLineEdit>(CDeviceInfoPage::kTypeControl)->isReadOnly());
  EXPECT_FALSE(tag->isReadOnly());
  EXPECT_EQ(tag->property("maxChars").toInt(), 8);
  // What the user types is held to that length; the program's texts are shown whole.
  TypeTag(QStringLiteral("ABCDEFGHIJ"));
  EXPECT_EQ(tag->text().toStdString(), "ABCDEFGH");
  Sheet()->OnReject();
  EXPECT_FALSE(card->IsModified());
}

TEST_F(DeviceInfoTest, TypingMarksTheCardModifiedAndOkWritesAfterTheQuestion) {
  TypeTag(QStringLiteral("FT-202"));
  EXPECT_TRUE(card->IsModified());
  EXPECT_TRUE(card->Binding(CDeviceInfoPage::kTagBinding).Has(STATUS_DIRTY));
  EXPECT_TRUE(Sheet()->Button(CTabSheet::kCmdOk)->isEnabled());
  EXPECT_TRUE(Document()->IsModified());
  script->answers = {mb::kIdYes};
  Sheet()->OnAccept();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], Text(30949));
  EXPECT_EQ(script->messages[0].helpId, 30949u);
  EXPECT_FALSE(card->IsModified());
  EXPECT_FALSE(Sheet()->Button(CTabSheet::kCmdOk)->isEnabled());
  // An offline write needs no transmitter: it is done, and its wait over, at OK.
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  EXPECT_EQ(DeviceTag(), "FT-202");
  EXPECT_EQ(card->TagText(), "FT-202");
  EXPECT_EQ(tag->text().toStdString(), "FT-202");
  EXPECT_EQ(Messages().size(), 1u);
}

struct ConfirmCase {
  bool online;
  uint32_t onlineWrites;
  uint32_t offlineWrites;
  unsigned question;  // 0: none
};

class ConfirmTest : public CardTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmTest, OkAsksByTheOptions) {
  const ConfirmCase& c = GetParam();
  app->settings.onlineWrites = c.onlineWrites;
  app->settings.offlineWrites = c.offlineWrites;
  ASSERT_NE(OpenSheet(32004, c.online), nullptr);
  CTabCard* card = Sheet()->GetPage(0);
  auto* edit = card->Control<QLineEdit>(CDeviceInfoPage::kReferenceControl);
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("Line 4"));
  ASSERT_TRUE(card->IsModified());
  script->answers = {mb::kIdNo};
  Sheet()->OnAccept();
  if (c.question == 0) {
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(card->IsModified());
    // Online the write waits for its notice; offline it is done at OK.
    EXPECT_EQ(Sheet()->WaitCount(), c.online ? 1 : 0);
  } else {
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], Text(c.question));
    // No: nothing written, the card keeps its edit.
    EXPECT_TRUE(card->IsModified());
    EXPECT_EQ(Sheet()->WaitCount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, ConfirmTest,
                         ::testing::Values(ConfirmCase{false, 1, 1, 30949}, ConfirmCase{false, 1, 0, 0},
                                           ConfirmCase{false, 0, 0, 0}, ConfirmCase{true, 1, 0, 30948},
                                           ConfirmCase{true, 0, 1, 0}));

TEST_F(DeviceInfoTest, OkOnAnUnmodifiedCardDoesNothing) {
  Sheet()->OnAccept();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(DeviceInfoTest, CancelPutsTheAcceptedValuesBack) {
  TypeTag(QStringLiteral("XX"));
  Sheet()->OnReject();
  EXPECT_EQ(tag->text().toStdString(), "PT-101");
  EXPECT_FALSE(card->IsModified());
  EXPECT_FALSE(card->Binding(CDeviceInfoPage::kTagBinding).Has(STATUS_DIRTY));
  EXPECT_EQ(DeviceTag(), "PT-101");
  EXPECT_FALSE(Sheet()->Button(CTabSheet::kCmdOk)->isEnabled());
}

TEST_F(DeviceInfoTest, LeavingAModifiedCardIsRefused) {
  TypeTag(QStringLiteral("XX"));
  EXPECT_FALSE(Sheet()->SetActivePage(1));
  EXPECT_EQ(Sheet()->GetActiveIndex(), 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], Text(31073));
  // Clicking the tab is refused the same way.
  Sheet()->Tabs()->setCurrentIndex(1);
  EXPECT_EQ(Sheet()->Tabs()->currentIndex(), 0);
  EXPECT_EQ(Sheet()->GetActiveIndex(), 0);
}

TEST_F(DeviceInfoTest, ProgramSetTextAfterAKeepStateReloadIsNoEdit) {
  card->SetLoading(false);
  // A keep-state exchange of one control disarms the binding before it sets the text.
  card->UpdateControl(false, static_cast<int>(kTag));
  card->SetBindingFlags(STATUS_ARMED, false, CDeviceInfoPage::kTagBinding);
  CCardExchange dx(false);
  card->ExchangeText(dx, true, CDeviceInfoPage::kTagBinding);
  EXPECT_FALSE(card->IsModified());
  TypeTag(QStringLiteral("A"));
  EXPECT_TRUE(card->IsModified());
}

TEST_F(DeviceInfoTest, FlagsOutsideTheLowByteCannotBeChanged) {
  const uint16_t before = card->Binding(0).Flags();
  card->SetBindingFlags(STATUS_MANAGE_READONLY, false, 0);
  card->SetBindingFlags(STATUS_ANY_CHANGE, true, 0);
  EXPECT_EQ(card->Binding(0).Flags(), before);
  card->SetBindingFlags(STATUS_FAILED, true, -1);
  for (int i = 0; i < card->BindingCount(); ++i) EXPECT_TRUE(card->Binding(i).Has(STATUS_FAILED));
}

struct NoticeCase {
  const char* name;
  uint16_t status;
  bool active;
  bool dirty;
  bool failed;
  bool modified;
};

class NoticeTest : public CardTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(NoticeTest, BindingFollowsTheNotice) {
  const NoticeCase& c = GetParam();
  ASSERT_NE(OpenSheet(), nullptr);
  CTabCard* card = Sheet()->GetPage(0);
  if (!c.active) {
    ASSERT_TRUE(Sheet()->SetActivePage(1));
  }
  card->OnParamNotify(19, c.status);
  const CStatus& binding = card->Binding(CDeviceInfoPage::kSerialBinding);
  EXPECT_EQ(binding.Has(STATUS_DIRTY), c.dirty);
  EXPECT_EQ(binding.Has(STATUS_FAILED), c.failed);
  EXPECT_EQ(card->IsModified(), c.modified);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoticeTest,
    ::testing::Values(NoticeCase{"ChangedSuccess", 0x0800, true, false, false, false},
                      NoticeCase{"ChangedFailedWriteActive", 0x1800 | 103, true, true, true, true},
                      NoticeCase{"ChangedWarningWriteActive", 0x1800 | 10, true, false, false, false},
                      NoticeCase{"ChangedFailedWriteInactive", 0x1800 | 103, false, false, true, false},
                      NoticeCase{"UnchangedFailedWriteActive", 0x1000 | 103, true, true, true, true},
                      NoticeCase{"UnchangedWarningWriteActive", 0x1000 | 10, true, true, true, true},
                      NoticeCase{"UnchangedFailedRead", 105, true, false, true, false}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceInfoTest, AFirstFailureOnlyMarksASecondReloadsWhenDisarmed) {
  auto* serial = card->Control<QLineEdit>(CDeviceInfoPage::kSerialControl);
  const QString shown = serial->text();
  card->SetBindingFlags(STATUS_ARMED, false, CDeviceInfoPage::kSerialBinding);
  serial->setText(QStringLiteral("scribble"));
  card->OnParamNotify(19, 105);
  EXPECT_EQ(serial->text().toStdString(), "scribble");
  EXPECT_TRUE(card->Binding(CDeviceInfoPage::kSerialBinding).Has(STATUS_FAILED));
  card->SetBindingFlags(STATUS_ARMED, false, CDeviceInfoPage::kSerialBinding);
  card->OnParamNotify(19, 105);
  EXPECT_EQ(serial->text(), shown);
}

TEST_F(DeviceInfoTest, ANoticeForAnUnboundParameterChangesNothing) {
  std::vector<uint16_t> before;
  for (int i = 0; i < card->BindingCount(); ++i) before.push_back(card->Binding(i).Flags());
  card->OnParamNotify(26, 0x1800 | 103);
  for (int i = 0; i < card->BindingCount(); ++i) EXPECT_EQ(card->Binding(i).Flags(), before[static_cast<size_t>(i)]);
  EXPECT_FALSE(card->IsModified());
}

TEST_F(DeviceInfoTest, BusyOffersRetryThenShowsTheBusyText) {
  script->answers = {mb::kIdRetry};
  EXPECT_EQ(card->HandleDeviceResult(0, 50), CTabCard::kRetry);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], Text(30931));
  EXPECT_EQ(script->messages[0].style, mb::kRetryCancel | mb::kIconExclamation);
  EXPECT_EQ(script->messages[0].helpId, 30931u);
  script->answers = {mb::kIdCancel};
  EXPECT_EQ(card->HandleDeviceResult(0, 50), CTabCard::kFailed);
  std::string busy;
  Device()->FormatDeviceError(0, 50, busy);
  ASSERT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Messages()[2], busy);
  EXPECT_EQ(script->messages[2].helpId, 30932u);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
  // An accepted answer starts a wait.
  EXPECT_EQ(card->HandleDeviceResult(0, 0), CTabCard::kAccepted);
  EXPECT_EQ(Sheet()->WaitCount(), 1);
}

TEST_F(DeviceInfoTest, AWriteRefusedAtOnceKeepsTheCardModified) {
  // Without the control's length check the device refuses the long tag.
  tag->setValidator(nullptr);
  TypeTag(QStringLiteral("TOO-LONG-TAG"));
  script->answers = {mb::kIdYes};
  Sheet()->OnAccept();
  ASSERT_EQ(Messages().size(), 2u);
  std::string expected;
  Device()->FormatDeviceError(0, card->LastWriteResult(), expected);
  EXPECT_EQ(Messages()[1], expected);
  EXPECT_TRUE(card->IsModified());
  EXPECT_TRUE(card->Binding(CDeviceInfoPage::kTagBinding).Has(STATUS_DIRTY));
  EXPECT_EQ(DeviceTag(), "PT-101");
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(DeviceInfoTest, EnterAcceptsEscRejectsCtrlEnterBreaksANotesLine) {
  TypeTag(QStringLiteral("K"));
  QTest::keyClick(tag, Qt::Key_Escape);
  EXPECT_FALSE(card->IsModified());
  EXPECT_EQ(tag->text().toStdString(), "PT-101");
  TypeTag(QStringLiteral("K-1"));
  script->answers = {mb::kIdYes};
  QTest::keyClick(tag, Qt::Key_Return);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_FALSE(card->IsModified());
  Poll();
  auto* notes = card->Control<QPlainTextEdit>(CDeviceInfoPage::kNotesControl);
  ASSERT_NE(notes, nullptr);
  notes->setFocus();
  QTest::keyClicks(notes, QStringLiteral("a"));
  QTest::keyClick(notes, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClicks(notes, QStringLiteral("b"));
  EXPECT_TRUE(notes->toPlainText().endsWith(QStringLiteral("a\nb")));
  EXPECT_TRUE(card->IsModified());
}

TEST_F(DeviceInfoTest, NotesMarkOnlyTheUsersEdits) {
  auto* notes = card->Control<QPlainTextEdit>(CDeviceInfoPage::kNotesControl);
  card->UpdateControl(false, -1);
  EXPECT_FALSE(card->IsModified());
  // Even while the card is loading, typing in Notes is an edit.
  card->SetLoading(true);
  QTest::keyClicks(notes, QStringLiteral("x"));
  EXPECT_TRUE(card->Binding(CDeviceInfoPage::kNotesBinding).Has(STATUS_DIRTY));
  EXPECT_TRUE(card->IsModified());
  card->SetLoading(false);
  script->answers = {mb::kIdYes};
  Sheet()->OnAccept();
  Poll();
  std::string value;
  Device()->ReadParameterText(56, value, 0, 0);
  EXPECT_EQ(value, ToWindows1252(notes->toPlainText()));
}

TEST_F(DeviceInfoTest, TagNoticeDoesNotOverwriteAnEditButRefreshesTheTitle) {
  TypeTag(QStringLiteral("NEW"));
  // The device's tag changes behind the card.
  ASSERT_EQ(Device()->GetParameter(0)->SetValueTextEx("DEV-9", 3), 0);
  Document()->SetTitle("plant.kiv");
  Sheet()->OnDeviceNotify(0, 0x0800, 3);
  EXPECT_EQ(tag->text().toStdString(), "NEW");
  EXPECT_NE(Document()->GetTitle().find("plant.kiv"), std::string::npos) << Document()->GetTitle();
}

TEST_F(DeviceInfoTest, HelpTopicsByControl) {
  std::vector<uint32_t> contexts;
  CTabCard::SetHelpSink([&](uint32_t context) { contexts.push_back(context); });
  card->OnHelpInfo(1865);
  card->OnHelpInfo(1054);
  card->OnHelpInfo(1517);
  card->OnHelpInfo(1605);
  card->OnHelpInfo(4321);
  card->OnHelp();
  EXPECT_EQ(contexts, (std::vector<uint32_t>{0x60000 + 3080, 0x60000 + 3001, 0x60000 + 180, 0x60000 + 1605,
                                             0x60000 + 4321, 0x20000 + 3090}));
  // Help mode: over a control its topic, elsewhere the card's own.
  const QPoint onTag = tag->geometry().center();
  EXPECT_EQ(card->OnHelpHitTest(onTag), 0x60000u + kTag);
  EXPECT_EQ(card->OnHelpHitTest(QPoint(card->width() - 2, card->height() - 2)), 0x20000u + 180);
  // The General card's help command uses its own help id.
  ASSERT_TRUE(Sheet()->SetActivePage(1));
  Sheet()->OnHelpButton();
  EXPECT_EQ(contexts.back(), 0x20000u + 181);
  EXPECT_TRUE(Sheet()->GetPage(1)->OnCommandHelp(57670));
}

TEST_F(DeviceInfoTest, F1OverAControlAsksForItsTopic) {
  std::vector<uint32_t> contexts;
  CTabCard::SetHelpSink([&](uint32_t context) { contexts.push_back(context); });
  QTest::keyClick(tag, Qt::Key_F1);
  EXPECT_EQ(contexts, std::vector<uint32_t>{0x60000 + kTag});
}

TEST_F(DeviceInfoTest, VelmorCardHidesTheScratchPadButKeepsItsBinding) {
  view.reset();
  ASSERT_NE(OpenSheet(32010, false), nullptr);
  auto* velmor = dynamic_cast<CVelmorDeviceInfoPage*>(Sheet()->GetPage(0));
  ASSERT_NE(velmor, nullptr);
  EXPECT_TRUE(velmor->Control(CDeviceInfoPage::kScratchPadControl)->isHidden());
  EXPECT_TRUE(velmor->Control(CDeviceInfoPage::kScratchPadLabel)->isHidden());
  EXPECT_EQ(velmor->Binding(CDeviceInfoPage::kScratchPadBinding).ParameterId(), 34);
  EXPECT_FALSE(velmor->Binding(CDeviceInfoPage::kScratchPadBinding).Has(STATUS_DIRTY));
}

// ---------------------------------------------------------------------------------------
// The General card

class GeneralTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    ASSERT_NE(OpenSheet(), nullptr);
    ASSERT_TRUE(Sheet()->SetActivePage(1));
    card = dynamic_cast<CGeneralPage*>(Sheet()->GetPage(1));
    ASSERT_NE(card, nullptr);
  }
  QRadioButton* Radio(unsigned id) { return card->Control<QRadioButton>(static_cast<int>(id)); }

  CGeneralPage* card = nullptr;
};

TEST_F(GeneralTest, BeforeAValueIsKnownNoRadioIsCheckedAndAnyClickIsAChange) {
  // The offline device's Tessel Mode is unknown: the member keeps 2.
  EXPECT_EQ(card->TesselMode(), 2);
  EXPECT_FALSE(Radio(CBaseGeneralPage::kFourByte)->isChecked());
  EXPECT_FALSE(Radio(CBaseGeneralPage::kSixByte)->isChecked());
  Radio(CBaseGeneralPage::kSixByte)->click();
  EXPECT_TRUE(card->IsModified());
  EXPECT_TRUE(card->Binding(CBaseGeneralPage::kTesselBinding).Has(STATUS_DIRTY));
}

TEST_F(GeneralTest, RadioClickAwayFromTheDeviceValueIsAChange) {
  ASSERT_EQ(Device()->GetParameter(25)->SetChoiceEx(1, 3), 0);
  card->ReadAll();
  card->SetLoading(true);
  card->UpdateControl(false, -1);
  const int16_t value = card->TesselMode();
  ASSERT_EQ(value, 1);
  QRadioButton* same = Radio(value == 0 ? CBaseGeneralPage::kFourByte : CBaseGeneralPage::kSixByte);
  QRadioButton* other = Radio(value == 0 ? CBaseGeneralPage::kSixByte : CBaseGeneralPage::kFourByte);
  EXPECT_TRUE(same->isChecked());
  same->click();
  EXPECT_FALSE(card->IsModified());
  other->click();
  EXPECT_TRUE(card->IsModified());
  same->click();
  // Back on the device's value: still dirty, and OK writes that value.
  EXPECT_TRUE(card->Binding(CBaseGeneralPage::kTesselBinding).Has(STATUS_DIRTY));
  script->answers = {mb::kIdYes};
  Sheet()->OnAccept();
  // The offline document took the value at OK.
  int16_t stored = -1;
  Device()->ReadParameterChoice(25, stored, 0, 0);
  EXPECT_EQ(stored, value);
  EXPECT_EQ(Sheet()->WaitCount(), 0);
}

TEST_F(GeneralTest, ListsHoldEveryChoiceWhenWritableElseTheValue) {
  struct List {
    unsigned control;
    uint16_t id;
  };
  for (const List& list : {List{CBaseGeneralPage::kPvTypeList, 50}, List{CBaseGeneralPage::kLumacList, 23},
                           List{CBaseGeneralPage::kDirectionList, 24}}) {
    auto* combo = card->Control<QComboBox>(static_cast<int>(list.control));
    std::vector<std::string> texts;
    if (Device()->GetParameterChoiceTexts(list.id, texts) != 0) continue;
    if (Device()->IsWritable(list.id)) {
      EXPECT_EQ(combo->count(), static_cast<int>(texts.size())) << list.id;
    } else {
      std::string value;
      Device()->ReadParameterText(list.id, value, 0, 0);
      ASSERT_EQ(combo->count(), 1) << list.id;
      EXPECT_EQ(combo->itemText(0).toStdString(), value);
    }
  }
}

TEST_F(GeneralTest, BindingsWithoutParameterAreDisabledAndEmpty) {
  // Arvo has no line filter and no output selection here.
  EXPECT_FALSE(Radio(CBaseGeneralPage::kSixtyHz)->isEnabled());
  EXPECT_FALSE(Radio(CBaseGeneralPage::kFiftyHz)->isEnabled());
  EXPECT_TRUE(Radio(CBaseGeneralPage::kSixtyHz)->isHidden());
  auto* output = card->Control<QComboBox>(CBaseGeneralPage::kOutputSelectionList);
  EXPECT_FALSE(output->isEnabled());
  EXPECT_EQ(output->count(), 0);
  const CStatus& line = card->Binding(CBaseGeneralPage::kLineFilterBinding);
  EXPECT_FALSE(line.Has(STATUS_READABLE));
  EXPECT_FALSE(line.Has(STATUS_WRITABLE));
  EXPECT_EQ(card->LineFilter(), 2);
}

TEST_F(GeneralTest, SelectionChangeMarksAWritableList) {
  auto* pvType = card->Control<QComboBox>(CBaseGeneralPage::kPvTypeList);
  ASSERT_GT(pvType->count(), 1);
  pvType->setCurrentIndex((pvType->currentIndex() + 1) % pvType->count());
  EXPECT_FALSE(card->IsModified());  // a program's selection is no edit
  emit pvType->activated(pvType->currentIndex());
  EXPECT_EQ(card->IsModified(), Device()->IsWritable(50));
}

TEST_F(GeneralTest, UnitsPopupOffersTheUnitsOfTheValue) {
  // Lower Range Value (1) takes its units from Engineering Units PV1 (51).
  std::vector<std::string> units;
  ASSERT_EQ(Device()->GetParameterChoiceTexts(51, units), 0);
  std::string current;
  Device()->ReadParameterText(51, current, 0, 0);
  ASSERT_TRUE(card->ShowEnumMenu(QPoint(-1, -1), 1));
  QMenu* menu = card->UnitsMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<QAction*> items;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) items.push_back(action);
  }
  ASSERT_EQ(items.size(), std::min<size_t>(units.size(), 60));
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i]->property("commandId").toUInt(), 32843u + i);
    EXPECT_EQ(items[i]->isChecked(), units[i] == current) << i;
  }
  EXPECT_TRUE(file_commands::HasChoiceTarget());
  // Picking another unit writes it and reloads the card.
  const size_t pick = units[0] == current ? 1 : 0;
  ASSERT_LT(pick, items.size());
  items[pick]->trigger();
  ASSERT_TRUE(ProcessUntil([&] { return !file_commands::HasChoiceTarget(); }));
  std::string after;
  Device()->ReadParameterText(51, after, 0, 0);
  EXPECT_EQ(after, units[pick]);
  EXPECT_FALSE(card->IsLoading());
  menu->hide();
}

TEST_F(GeneralTest, NoUnitsPopupOnAModifiedCardOrWithoutUnits) {
  EXPECT_FALSE(card->ShowEnumMenu(QPoint(-1, -1), 0));  // Tag ID has no units
  card->SetModified(true);
  EXPECT_FALSE(card->ShowEnumMenu(QPoint(-1, -1), 1));
}

}  // namespace
}  // namespace kivtest

namespace kivtest {
namespace {

TEST_F(DeviceInfoTest, NotesTextCarriesSoftAndHardLineBreaks) {
  auto* notes = card->Control<QPlainTextEdit>(CDeviceInfoPage::kNotesControl);
  Sheet()->window()->show();
  notes->setFixedWidth(120);
  notes->setFocus();
  QTest::keyClicks(notes, QStringLiteral("first"));
  QTest::keyClick(notes, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClicks(notes, QStringLiteral("a long line of notes that the control has to wrap"));
  QCoreApplication::processEvents();
  script->answers = {mb::kIdYes};
  Sheet()->OnAccept();
  Poll();
  std::string value;
  Device()->ReadParameterText(56, value, 0, 0);
  ASSERT_EQ(value.rfind("first\r\na long", 0), 0u) << value;
  EXPECT_NE(value.find("\r\r\n"), std::string::npos) << value;
  // Loading the stored text shows the user's breaks only.
  card->UpdateControl(false, -1);
  EXPECT_EQ(notes->toPlainText(),
            QStringLiteral("first\na long line of notes that the control has to wrap"));
}

}  // namespace
}  // namespace kivtest
