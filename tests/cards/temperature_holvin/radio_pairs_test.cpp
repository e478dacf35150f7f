// The on/off radio pairs of the cards say what the device does: every pair whose buttons
// read Enabled/Disabled, On/Off or Yes/No, on every card of every device sheet (and the
// Holvin cards, which no sheet builds), is listed with the choice text of its parameter that
// each button stands for. The value the device holds checks the button of its text, and a
// click on a button writes the choice of its text.
#include <QRadioButton>
#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "catalogue/generic_device.h"
#include "framework/dialog_template.h"
#include "models/magflow/magflow_device.h"
#include "models/pressure_temperature_mv/arvo_device.h"
#include "models/pressure_temperature_mv/elvix_device.h"
#include "models/pressure_temperature_mv/tamrel_device.h"
#include "models/pressure_temperature_mv/velmor_device.h"
#include "tests/cards/temperature_holvin/card_device_fixture.h"

namespace kivtest {
namespace {

// One pair: the card class, its buttons (the one meaning "on" first), the parameter of
// their binding and the choice text each button stands for.
struct PairRow {
  const char* card;
  unsigned on;
  unsigned off;
  uint16_t parameter;
  const char* onChoice;
  const char* offChoice;
};

const PairRow kPairs[] = {
    // Critical Status Latching: choice 0 is "Non-Latching", so "Enabled" is choice 1.
    {"CTamrelConfigPage", 1944, 1945, 628, "Latching", "Non-Latching"},
    {"CTamrelConfigPage", 1946, 1947, 629, "Enabled", "Disabled"},
    {"CTamrelConfigPage", 1948, 1949, 630, "Enabled", "Disabled"},
    {"CFenwaRangeDetectPage", 1469, 1470, 510, "On", "Off"},
    {"CGarroxRangeDetectPage", 1469, 1470, 510, "On", "Off"},
    {"CHolvinRangeDetectPage", 1469, 1470, 510, "On", "Off"},
    {"CHolvinIoutConfPage", 1626, 1627, 546, "On", "Off"},
};

// The Holvin cards: registered, built by name only.
const std::vector<const char*> kHolvinCards = {
    "CHolvinIoutConfPage",   "CHolvinMassCalcPage",   "CHolvinIout2CalPage",   "CHolvinConfigure1Page",
    "CHolvinConfigure2Page", "CHolvinConfigure3Page", "CHolvinConfigure4Page", "CHolvinCurCalPage",
    "CHolvinInputCalPage",   "CHolvinDigCheckPage",   "CHolvinRangeDetectPage", "CHolvinTotalPage"};

// A document to open: its device type, a new device object and, for the Holvin cards, the
// card names of a sheet that builds them by name (empty: the type's own sheet).
struct Opening {
  uint16_t type;
  std::function<std::unique_ptr<CDevObj>()> make;
  std::vector<const char*> byName;
};

template <class Device>
std::function<std::unique_ptr<CDevObj>()> Make() {
  return [] { return std::unique_ptr<CDevObj>(std::make_unique<Device>()); };
}

const std::vector<Opening>& Openings() {
  static const std::vector<Opening> openings = {
      {32004, Make<CDevObjArvo>(), {}},
      {32011, Make<CDevObjZorvik>(), {}},
      {32005, Make<CDevObjTamrel>(), {}},
      {32010, Make<CDevObjVelmor>(), {}},
      {32006, Make<CDevObjElvix>(), {}},
      {32007, Make<CGenDevObj>(), {}},
      {32008, Make<CDevObjFenwa>(), {}},
      {32009, Make<CDevObjFenwaSV>(), {}},
      {32009, Make<CDevObjFenwaMV>(), kHolvinCards},
  };
  return openings;
}

// A button's text as the technician reads it: no mnemonic, no surrounding blanks.
std::string ButtonText(const QRadioButton* button) {
  return button->text().remove(QLatin1Char('&')).trimmed().toStdString();
}

bool SaysOnOrOff(const std::string& text) {
  static const std::set<std::string> words = {"Enabled", "Disabled", "On", "Off", "Yes", "No"};
  return words.count(text) != 0;
}

unsigned ControlId(const QWidget* widget) {
  return widget->property(kiv::DialogTemplate::kCtrlIdProperty).toUInt();
}

class RadioPairTest : public CardDeviceTest {
 protected:
  // Every card of the document's sheet (online, with every optional card group).
  CDeviceSheetBase* Open(const Opening& opening, bool online) {
    app->settings.calibrationEnabled = 1;
    app->settings.statusScan = 1;
    app->settings.detailFlowEnabled = 1;
    if (!opening.byName.empty()) {
      const std::vector<const char*> names = opening.byName;
      CKivView::SetSheetFactory([names](uint16_t t, CKivView& v, bool o) -> std::unique_ptr<CDeviceSheet> {
        return std::make_unique<ByNameSheet>(t, &v, o, names);
      });
    } else {
      cards::InstallDeviceSheets();
    }
    app->SetOnlineDocument(online);
    if (OpenDevice(opening.make(), opening.type, online) == nullptr) return nullptr;
    return DeviceSheet();
  }

  // The first offline sheet that has a card of that class, with the card made active.
  CTabCard* OpenCard(const std::string& className) {
    for (const Opening& opening : Openings()) {
      CDeviceSheetBase* opened = Open(opening, false);
      CTabCard* card = opened != nullptr ? opened->Card(className) : nullptr;
      if (card == nullptr) continue;
      return opened->SetActivePage(opened->GetPageIndex(card)) ? card : nullptr;
    }
    return nullptr;
  }

  // The value the device holds, as a transmitter's (valid), shown by a fresh read of the card.
  void Show(CTabCard* card, uint16_t id, int16_t choice) {
    SetChoice(id, choice);
    card->ReadAll();
    card->UpdateControl(false, -1);
  }

  int16_t DeviceChoice(uint16_t id) const {
    int16_t choice = -1;
    EXPECT_EQ(Device()->ReadParameterChoice(id, choice, 0, 0), 0) << id;
    return choice;
  }
};

// The walk: each button of every card that reads like one half of an on/off pair belongs to
// a listed pair, and each listed pair is one choice binding of its card over both buttons.
TEST_F(RadioPairTest, EveryOnOffPairOfEveryCardIsListed) {
  using Found = std::tuple<std::string, unsigned, unsigned, uint16_t>;
  std::set<Found> found;
  for (const Opening& opening : Openings()) {
    SCOPED_TRACE(opening.type);
    CDeviceSheetBase* opened = Open(opening, true);
    ASSERT_NE(opened, nullptr);
    for (CTabCard* card : opened->Cards()) {
      const std::string name = card->metaObject()->className();
      for (QRadioButton* button : card->findChildren<QRadioButton*>()) {
        if (!SaysOnOrOff(ButtonText(button))) continue;
        const unsigned id = ControlId(button);
        const bool listed = std::any_of(std::begin(kPairs), std::end(kPairs), [&](const PairRow& row) {
          return name == row.card && (id == row.on || id == row.off);
        });
        EXPECT_TRUE(listed) << name << " button " << id << " \"" << ButtonText(button) << "\" is in no listed pair";
      }
      for (int i = 0; i < card->BindingCount(); ++i) {
        const CStatus& binding = card->Binding(i);
        if (binding.ChoiceMember() == nullptr || binding.ControlIds().size() != 2) continue;
        if (card->Control<QRadioButton>(static_cast<int>(binding.FirstControl())) == nullptr) continue;
        found.insert({name, binding.ControlIds()[0], binding.ControlIds()[1], binding.ParameterId()});
      }
    }
  }
  for (const PairRow& row : kPairs) {
    EXPECT_EQ(found.count({row.card, row.on, row.off, row.parameter}), 1u)
        << row.card << " has no choice binding of " << row.parameter << " over " << row.on << ", " << row.off;
  }
}

// Each listed pair against its parameter: the device's value checks the button of its
// text, and a click on a button, accepted, leaves the device with that button's text.
TEST_F(RadioPairTest, EachButtonStandsForTheChoiceOfItsText) {
  for (const PairRow& row : kPairs) {
    SCOPED_TRACE(std::string(row.card) + " " + std::to_string(row.parameter));
    CTabCard* card = OpenCard(row.card);
    ASSERT_NE(card, nullptr);
    // The NAMUR and write-protect settings exist on a Pellix Tamrel only (Tamrel Type 1).
    if (dynamic_cast<CDevObjTamrel*>(Device()) != nullptr) SetChoice(633, 1);
    Poll();
    std::vector<std::string> texts;
    ASSERT_NE(Device()->GetParameterChoiceTexts(row.parameter, texts), CDevObj::kNoSuchParameter);
    auto choiceOf = [&texts](const char* text) {
      const auto at = std::find(texts.begin(), texts.end(), std::string(text));
      return at == texts.end() ? int16_t{-1} : static_cast<int16_t>(at - texts.begin());
    };
    ASSERT_GE(choiceOf(row.onChoice), 0) << row.onChoice;
    ASSERT_GE(choiceOf(row.offChoice), 0) << row.offChoice;
    for (const bool on : {true, false}) {
      const unsigned button = on ? row.on : row.off;
      const unsigned other = on ? row.off : row.on;
      const char* text = on ? row.onChoice : row.offChoice;
      SCOPED_TRACE(text);
      Show(card, row.parameter, choiceOf(on ? row.offChoice : row.onChoice));
      EXPECT_TRUE(card->Control<QRadioButton>(static_cast<int>(other))->isChecked());
      EXPECT_FALSE(card->Control<QRadioButton>(static_cast<int>(button))->isChecked());
      ASSERT_TRUE(Enabled(card, static_cast<int>(button)));
      Click(card, static_cast<int>(button));
      ASSERT_TRUE(card->IsModified());
      script->answers = {mb::kIdYes};
      Sheet()->OnAccept();
      Poll();
      EXPECT_FALSE(card->IsModified());
      EXPECT_EQ(DeviceChoice(row.parameter), choiceOf(text));
      EXPECT_EQ(CachedText(row.parameter), text);
      Show(card, row.parameter, choiceOf(text));
      EXPECT_TRUE(card->Control<QRadioButton>(static_cast<int>(button))->isChecked());
    }
  }
}

}  // namespace
}  // namespace kivtest
