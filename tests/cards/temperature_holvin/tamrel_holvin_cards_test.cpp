// The Tamrel auxiliary configuration card (password edit and Change Password following
// the write protection, the empty password stored on "Disabled", Change Password) and the
// Holvin cards (bindings of the current output and mass calculation cards, the I(out) 2
// calibration card's range check, writes and mode texts).
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <functional>
#include <type_traits>

#include "cards/holvin_cards.h"
#include "cards/tamrel_config_page.h"
#include "framework/dialog_template.h"
#include "models/magflow/magflow_device.h"
#include "models/pressure_temperature_mv/tamrel_device.h"
#include "tests/cards/temperature_holvin/card_device_fixture.h"

namespace kivtest {
namespace {

// Opens a Tamrel document (type 32005) for the auxiliary configuration card tests, online or
// offline, with that card made the active page.
class TamrelConfigTest : public CardDeviceTest {
 protected:
  // Sets the online flag before the device is built, because the device gets the application's
  // link only when online and nullptr offline. Returns nullptr when no document opens or the sheet
  // has no CTamrelConfigPage; the page is made active only when the card is found.
  CTamrelConfigPage* Open(bool online) {
    app->SetOnlineDocument(online);
    auto device = std::make_unique<CDevObjTamrel>(nullptr, 14, online ? app->Link() : nullptr, false);
    if (OpenDevice(std::move(device), 32005, online) == nullptr) return nullptr;
    auto* card = dynamic_cast<CTamrelConfigPage*>(DeviceSheet()->Card("CTamrelConfigPage"));
    if (card != nullptr) Sheet()->SetActivePage(Sheet()->GetPageIndex(card));
    return card;
  }
};

TEST_F(TamrelConfigTest, BindingsAndOfflineOpening) {
  CTamrelConfigPage* card = Open(false);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Caption(), QStringLiteral("AuxiliaryConfig"));
  // Parallel tables: binding i is checked for parameter ids[i] over controls[i]. The password
  // binding (631, the single edit 1950) is the third binding, ahead of 630's pair, so the order
  // here is 628, 629, 631, 630 and not ascending.
  const uint16_t ids[] = {628, 629, 631, 630};
  const std::vector<unsigned> controls[] = {{1944, 1945}, {1946, 1947}, {1950}, {1948, 1949}};
  // Only the first four bindings are compared; the binding count itself is not checked.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(card->Binding(i).ParameterId(), ids[i]);
    EXPECT_EQ(card->Binding(i).ControlIds(), controls[i]);
  }
  // Offline: neither the password edit nor Change Password is available.
  EXPECT_FALSE(Enabled(card, CTamrelConfigPage::kPasswordEdit));
  EXPECT_FALSE(Enabled(card, CTamrelConfigPage::kChangePassword));
}

// Online, a direct call of the "Disabled" handler opens the password edit and shows no message.
// The last recorded operation must be a write of 631. Typing then marks the password binding
// dirty, and the edit masks what is typed.
TEST_F(TamrelConfigTest, DisabledStoresAnEmptyPasswordAndTypingIsMasked) {
  CTamrelConfigPage* card = Open(true);
  ASSERT_NE(card, nullptr);
  card->OnProtectionDisabled();
  EXPECT_TRUE(Enabled(card, CTamrelConfigPage::kPasswordEdit));
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  ASSERT_FALSE(Writes().empty());
  EXPECT_EQ(Writes().back(), (Operation{CDevObjOperation::kWrite, 631, 1}));
  Type(card, CTamrelConfigPage::kPasswordEdit, QStringLiteral("12"));
  EXPECT_TRUE(card->Binding(CTamrelConfigPage::kPasswordBinding).Has(STATUS_DIRTY));
  EXPECT_EQ(card->Control<QLineEdit>(CTamrelConfigPage::kPasswordEdit)->echoMode(), QLineEdit::Password);
  // "Enabled" takes the edit away again; the binding keeps what it holds.
  card->OnProtectionEnabled();
  EXPECT_FALSE(Enabled(card, CTamrelConfigPage::kPasswordEdit));
  // The binding stays dirty after the handler, so the typed password is still pending.
  EXPECT_TRUE(card->Binding(CTamrelConfigPage::kPasswordBinding).Has(STATUS_DIRTY));
}

// Builds the device by hand, not through Open, so parameter 630 can be marked unread before the
// document opens the card.
TEST_F(TamrelConfigTest, CancelWithAnUnreadProtectionLeavesTheEdit) {
  auto device = std::make_unique<CDevObjTamrel>(nullptr, 14, nullptr, false);
  ParameterPeek::Status(device->GetParameter(630)) = PARM_UNREAD;
  ASSERT_NE(OpenDevice(std::move(device), 32005, false), nullptr);
  auto* card = dynamic_cast<CTamrelConfigPage*>(DeviceSheet()->Card("CTamrelConfigPage"));
  ASSERT_NE(card, nullptr);
  Sheet()->SetActivePage(Sheet()->GetPageIndex(card));
  // With 630 unread, WriteProtection reports 2, a value apart from the 0 and 1 that the wire tests
  // see for protected and unprotected transmitters.
  ASSERT_EQ(card->WriteProtection(), 2);
  // The edit is forced enabled first, so the check after OnCancel shows that Cancel does not
  // disable it in this state.
  card->Control(CTamrelConfigPage::kPasswordEdit)->setEnabled(true);
  card->OnCancel();
  EXPECT_TRUE(Enabled(card, CTamrelConfigPage::kPasswordEdit));
}

// Offline, with 632 made valid, the first OnChangePassword has no script step and writes nothing.
// The second has a step and must add exactly one write of 632.
TEST_F(TamrelConfigTest, ChangePasswordWritesOnlyWhenConfirmed) {
  CTamrelConfigPage* card = Open(false);
  ASSERT_NE(card, nullptr);
  ParameterPeek::Status(P(632)) = PARM_VALID;
  const size_t before = Writes().size();
  card->OnChangePassword();  // the script cancels the dialog
  EXPECT_EQ(Writes().size(), before);
  // The step acts on the next dialog the card opens. It types the same password into both fields
  // (1956, 1962) and clicks control 1 only if that control is a push button.
  script->steps.push_back([](QDialog& d) {
    QTest::keyClicks(kiv::DialogTemplate::FindControl(&d, 1956), QStringLiteral("4321"));
    QTest::keyClicks(kiv::DialogTemplate::FindControl(&d, 1962), QStringLiteral("4321"));
    if (auto* ok = qobject_cast<QPushButton*>(kiv::DialogTemplate::FindControl(&d, 1))) ok->click();
  });
  card->OnChangePassword();
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  ASSERT_EQ(Writes().size(), before + 1);
  EXPECT_EQ(Writes().back(), (Operation{CDevObjOperation::kWrite, 632, 0}));
}

// ---------------------------------------------------------------------------------------
// Holvin cards on a bare sheet of a Holvin document

class HolvinCardTest : public CardDeviceTest {
 protected:
  // Every Holvin test starts from an online Holvin document (type 32009) on the application's
  // link. Parameters 78, 82 and 549–552 are marked valid, so the output, mode and correction steps
  // can act on them.
  void SetUp() override {
    CardDeviceTest::SetUp();
    // Online on the application's link (commands are refused offline), as uploaded.
    ASSERT_NE(OpenDevice(std::make_unique<CDevObjFenwaMV>(nullptr, 14, app->Link(), false), 32009, true, true),
              nullptr);
    for (uint16_t id : {78, 82, 549, 550, 551, 552}) ParameterPeek::Status(P(id)) = PARM_VALID;
  }
};

// Five bindings in a fixed order. Only the flag bits inside mask 0xFF60 are compared, so bits
// outside it may differ without failing.
TEST_F(HolvinCardTest, CurrentOutputCardBindings) {
  auto* card = AddOwnCard<CHolvinIoutConfPage>(268);
  EXPECT_EQ(card->Caption(), QStringLiteral("IOUT 1-2 Config"));
  const uint16_t ids[] = {543, 544, 548, 547, 546};
  const uint16_t flags[] = {0x0860, 0x0860, 0x0860, 0x0260, 0x2060};
  const std::vector<unsigned> controls[] = {{1623}, {1624}, {1625}, {1628}, {1626, 1627}};
  ASSERT_EQ(card->BindingCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(card->Binding(i).ParameterId(), ids[i]);
    EXPECT_EQ(card->Binding(i).Flags() & 0xFF60, flags[i]);
    EXPECT_EQ(card->Binding(i).ControlIds(), controls[i]);
  }
  // A click on the cut-off radio that is not the device's value is a change.
  const int16_t enable = card->CutoffEnable();
  // Clicks the radio opposite the device's cut-off value: a CutoffEnable of 0 clicks 1627, any
  // other value clicks 1626. The binding must then be dirty.
  Click(card, enable == 0 ? 1627 : 1626);
  EXPECT_TRUE(card->Binding(4).Has(STATUS_DIRTY));
}

// The output lists show what the uploaded meter holds, each time the card is made: the
// whole exchange selects the member's text in a list, which the card must have filled.
TEST_F(HolvinCardTest, CurrentOutputListsShowTheValuesTheMeterHolds) {
  // Parallel tables: parameter ids[i] is shown in list lists[i]. Each pass sets all three values
  // before AddOwnCard, so the lists must get their selection while the card is built, with no
  // later read.
  const uint16_t ids[] = {543, 544, 548};
  const unsigned lists[] = {1623, 1624, 1625};
  for (const int16_t choice : {1, 0}) {
    SCOPED_TRACE(choice);
    for (uint16_t id : ids) SetChoice(id, choice);
    auto* card = AddOwnCard<CHolvinIoutConfPage>(268);
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(ids[i]);
      const std::string value = CachedText(ids[i]);
      ASSERT_NE(value, "?????");
      auto* list = kiv::DialogTemplate::Find<QComboBox>(card, lists[i]);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->currentText().toStdString(), value);
    }
  }
}

// Eleven bindings, not in id order. For each one the parameter, the first control, and the
// presence of that control on the card are checked.
TEST_F(HolvinCardTest, MassCalculationCardBindings) {
  auto* card = AddOwnCard<CHolvinMassCalcPage>(269);
  EXPECT_EQ(card->Caption(), QStringLiteral("MassCalcConfig"));
  const uint16_t ids[] = {545, 533, 534, 535, 536, 537, 538, 541, 539, 542, 540};
  const unsigned controls[] = {1644, 1669, 1622, 1647, 1670, 1671, 1639, 1640, 1641, 1642, 1643};
  ASSERT_EQ(card->BindingCount(), 11);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(card->Binding(i).ParameterId(), ids[i]) << i;
    EXPECT_EQ(card->Binding(i).FirstControl(), controls[i]) << i;
    EXPECT_NE(card->Control(static_cast<int>(controls[i])), nullptr) << i;
  }
}

// Adds the I(out) 2 calibration card and drops the messages from setup, so each test sees only the
// messages its own steps produce.
class Iout2CalTest : public HolvinCardTest {
 protected:
  void SetUp() override {
    HolvinCardTest::SetUp();
    card = AddOwnCard<CHolvinIout2CalPage>(290);
    script->messages.clear();
  }
  // Rereads the card after setting 101, so the card's range check sees the new communication mode.
  void SetCommunication(int16_t mode) {
    SetChoice(101, mode);
    card->ReadAll();
  }
  CHolvinIout2CalPage* card = nullptr;
};

// In mode 0, the entry 150 gets the confirmation Text(31081), then the range message, and no
// output mode. In mode 1 it gets only the confirmation, a write of 78, the output mode set, and
// the edit reformatted as "150.0".
TEST_F(Iout2CalTest, SetOutputToChecksTheRangeOfTheCommunicationMode) {
  EXPECT_TRUE(card->IsCalibrationCard());
  EXPECT_EQ(card->SetOutputId(), 78);
  EXPECT_EQ(card->ClearOutputId(), 82);
  SetCommunication(0);
  card->Control<QLineEdit>(CBaseIout2CalPage::kPercentageEdit)->setText(QStringLiteral("150"));
  script->answers = {mb::kIdYes};
  card->OnSetOutputTo();
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0], Text(31081));
  EXPECT_EQ(Messages()[1], "Please enter a number between -1.25 and 105.9.");
  EXPECT_FALSE(card->OutputModeSet());
  // In Tessel mode 150 % is written to PV 2's Set Output.
  SetCommunication(1);
  card->Control<QLineEdit>(CBaseIout2CalPage::kPercentageEdit)->setText(QStringLiteral("150"));
  script->messages.clear();
  script->answers = {mb::kIdYes};
  card->OnSetOutputTo();
  EXPECT_EQ(Messages(), std::vector<std::string>{Text(31081)});
  ASSERT_FALSE(Writes().empty());
  EXPECT_EQ(Writes().back(), (Operation{CDevObjOperation::kWrite, 78, 0}));
  EXPECT_TRUE(card->OutputModeSet());
  EXPECT_EQ(EditText(card, CBaseIout2CalPage::kPercentageEdit), QStringLiteral("150.0"));
  // Edits never make the card count as modified.
  Type(card, CBaseIout2CalPage::kModeValueEdit, QStringLiteral("5"));
  EXPECT_FALSE(card->IsModified());
}

// After the write notice for 78 in mode 1, the label shows Text(32041). Once the output is set, it
// follows 544's choice text: "Mass Flow" 34846, "Volume Flow" 34845, "Temperature" 34847, any
// other 34848. The notice for 82 brings back 32041.
TEST_F(Iout2CalTest, ModeTextFollowsTheConfigurationText) {
  SetCommunication(1);
  Notify(78, kWrite);
  card->OnParamNotify(78, kWrite);
  EXPECT_EQ(LabelText(card, CBaseIout2CalPage::kModeText).toStdString(), Text(32041));
  script->answers = {mb::kIdYes};
  card->OnSetOutputTo();
  ASSERT_TRUE(card->OutputModeSet());
  std::vector<std::string> texts;
  Device()->GetParameterChoiceTexts(544, texts);
  for (const std::string& text : texts) {
    // The choice index is the element's offset in the vector; the range-for yields references into
    // its storage. For example, the third text gives choice 2.
    const int16_t choice = static_cast<int16_t>(&text - texts.data());
    SetChoice(544, choice);
    card->ReadAll();
    card->OnParamNotify(78, kWrite);
    unsigned expected = 34848;
    if (text == "Mass Flow") expected = 34846;
    if (text == "Volume Flow") expected = 34845;
    if (text == "Temperature") expected = 34847;
    EXPECT_EQ(LabelText(card, CBaseIout2CalPage::kModeText).toStdString(), Text(expected)) << text;
  }
  card->OnParamNotify(82, kWrite);
  EXPECT_EQ(LabelText(card, CBaseIout2CalPage::kModeText).toStdString(), Text(32041));
}

// OnSetMode writes 549 and OnClearMode writes 550. OnZeroCorrect with 0.5 passes if it writes 551
// or if the last message names 551. A span correction with "abc" writes nothing and shows
// Text(61713).
TEST_F(Iout2CalTest, ModeAndCorrectionsWriteTheirParameters) {
  card->Control<QLineEdit>(CBaseIout2CalPage::kModeValueEdit)->setText(QStringLiteral("12.5"));
  card->OnSetMode();
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  ASSERT_FALSE(Writes().empty());
  EXPECT_EQ(Writes().back().id, 549);
  card->OnClearMode();
  EXPECT_EQ(Writes().back().id, 550);
  // The correction goes to 551 (the model may refuse the value: its own message names it).
  card->Control<QLineEdit>(CBaseIout2CalPage::kCorrectValueEdit)->setText(QStringLiteral("0.5"));
  card->OnZeroCorrect();
  std::string name;
  Device()->GetParameterName(551, name);
  const bool written = Writes().back().id == 551;
  const bool refused = !Messages().empty() && Messages().back().find(name) != std::string::npos;
  EXPECT_TRUE(written || refused);
  // A text that is no number stops the step with a message.
  card->Control<QLineEdit>(CBaseIout2CalPage::kCorrectValueEdit)->setText(QStringLiteral("abc"));
  // The write count is taken first, so an unchanged count proves the span step wrote nothing.
  const size_t writes = Writes().size();
  card->OnSpanCorrect();
  EXPECT_EQ(Writes().size(), writes);
  EXPECT_EQ(Messages().back(), Text(61713));
}

}  // namespace
}  // namespace kivtest

namespace kivtest {
namespace {

// Every control a Holvin configure card hides is bound to nothing (705), every control of
// its bindings that it shows is bound to a parameter.
TEST_F(HolvinCardTest, ConfigureCardsBindTheirPvAndHideWhatItLacks) {
  using Make = std::function<std::unique_ptr<CTabCard>(CKivView*)>;
  // One configure card: its registered class name, expected help id and caption, the thirteen
  // parameter ids in binding order, and a maker.
  struct Case {
    const char* name;
    uint32_t help;
    const char* caption;
    std::vector<uint16_t> ids;
    Make make;
  };
  // The std::type_identity tag lets one generic lambda name each card class. Each maker builds its
  // card with that class's own kHelpId and kCaptionId.
  auto make = [](auto tag) -> Make {
    using Card = typename decltype(tag)::type;
    return [](CKivView* v) { return std::unique_ptr<CTabCard>(std::make_unique<Card>(v, Card::kHelpId, Card::kCaptionId)); };
  };
  // An entry n in an id list marks a binding whose first control must be hidden.
  constexpr uint16_t n = 705;
  const Case cases[] = {
      {"CHolvinConfigure1Page", 338, "VolConf", {51, 26, 30, n, 9, 1, 5, 13, n, n, n, 522, 114},
       make(std::type_identity<CHolvinConfigure1Page>{})},
      {"CHolvinConfigure2Page", 339, "MassConf", {52, 27, 31, n, 10, 2, 6, 14, n, n, n, n, 555},
       make(std::type_identity<CHolvinConfigure2Page>{})},
      {"CHolvinConfigure3Page", 340, "TempConf", {53, 28, 32, n, 11, 3, 7, n, n, n, n, n, n},
       make(std::type_identity<CHolvinConfigure3Page>{})},
      {"CHolvinConfigure4Page", 341, "DensConf", {54, 29, 33, n, 12, 4, 8, n, n, n, n, n, n},
       make(std::type_identity<CHolvinConfigure4Page>{})},
  };
  // For each case, the factory must be registered by name, but the card is built by the maker
  // directly. The previous card is destroyed before the next one is made, so the loop holds only
  // one card at a time.
  for (const Case& c : cases) {
    ASSERT_TRUE(cards::HasCardFactory(c.name)) << c.name;
    // The factory gives the card its own help id and caption.
    ownCard.reset();
    ownCard = c.make(view.get());
    ASSERT_NE(ownCard, nullptr) << c.name;
    CTabCard* card = ownCard.get();
    Sheet()->AddPage(card);
    Sheet()->SetActivePage(Sheet()->GetPageIndex(card));
    EXPECT_EQ(card->HelpId(), c.help) << c.name;
    EXPECT_EQ(card->Caption().toStdString(), c.caption) << c.name;
    ASSERT_EQ(card->BindingCount(), 13) << c.name;
    for (int i = 0; i < 13; ++i) {
      const CStatus& binding = card->Binding(i);
      EXPECT_EQ(binding.ParameterId(), c.ids[static_cast<size_t>(i)]) << c.name << " binding " << i;
      QWidget* control = card->Control(static_cast<int>(binding.FirstControl()));
      ASSERT_NE(control, nullptr) << c.name << " binding " << i;
      // Hidden exactly when the binding has no parameter. For example, binding 3 of every case (id
      // n) must be hidden.
      EXPECT_EQ(control->isHidden(), !binding.HasParameter()) << c.name << " binding " << i;
    }
  }
  // Destroys the last card while the test still runs, before the fixture's teardown.
  ownCard.reset();
}

}  // namespace
}  // namespace kivtest
