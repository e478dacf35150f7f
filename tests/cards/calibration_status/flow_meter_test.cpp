// The multivariable expert cards (flow algorithm, equations, setup) and the local meter and
// display cards.
#include <QTest>

#include "tests/cards/calibration_status/cal_fixture.h"

namespace kivtest {
namespace {

// The parameter ids of written values, in the order written ("<id> <kind>:<value>").
std::vector<int> WrittenIds(const std::vector<std::string>& writes) {
  std::vector<int> ids;
  for (const std::string& write : writes) ids.push_back(std::stoi(write.substr(0, write.find(' '))));
  return ids;
}

// Chooses the entry after the current one in a list, as the user does.
void ChooseNext(CTabCard* card, int id) {
  auto* list = card->Control<QComboBox>(id);
  ASSERT_NE(list, nullptr) << id;
  ASSERT_GT(list->count(), 1) << id;
  const int index = (list->currentIndex() + 1) % list->count();
  list->setCurrentIndex(index);
  emit list->activated(index);
}

// Types into an edit, as the user does.
void TypeInto(CTabCard* card, int id, const char* text) {
  auto* edit = card->Control<QLineEdit>(id);
  ASSERT_NE(edit, nullptr) << id;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

class FlowExpertTest : public CalCardTest {
 protected:
  void SetUp() override {
    CalCardTest::SetUp();
    CDynamicPage::ResetLastLaidOutKind();
  }
  template <typename Card>
  Card* OpenCard(const char* name, const std::function<void(CalDevice&)>& prepare = nullptr) {
    if (Open(32006, false, prepare) == nullptr) return nullptr;
    view->show();
    Card* card = Activate<Card>(name);
    Writes();
    return card;
  }
  static void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
};

TEST_F(FlowExpertTest, FailsafeClicksStayDirtyAndOkWritesTheBoxesState) {
  auto* card = OpenCard<CAlgorithmPage>("CAlgorithmPage");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(C<QComboBox>(card, CAlgorithmPage::kAlgorithmList)->count(), 8);
  auto* box = C<QCheckBox>(card, CAlgorithmPage::kAbsPressureCheck);
  box->click();
  box->click();
  EXPECT_TRUE(card->IsModified());
  EXPECT_TRUE(card->Binding(3).Has(STATUS_DIRTY));
  Sheet()->OnAccept();
  EXPECT_EQ(Writes(), (Log{"107 C:0"}));
}

// Every value of the card changed: OK writes them in the card's own order (the lists by
// algorithm, subtype, compensation and units mode, the failsafe boxes, then the units tag),
// not in the order of its bindings.
TEST_F(FlowExpertTest, AlgorithmCardWritesInItsOwnOrder) {
  auto* card = OpenCard<CAlgorithmPage>("CAlgorithmPage");
  ASSERT_NE(card, nullptr);
  for (int list : {1214, 1216, 1215, 1217}) ChooseNext(card, list);
  for (int box : {1226, 1225, 1227, 1228}) C<QCheckBox>(card, box)->click();
  TypeInto(card, 1063, "GPM");
  for (int binding = 0; binding < 9; ++binding) EXPECT_TRUE(card->Binding(binding).Has(STATUS_DIRTY)) << binding;
  Sheet()->OnAccept();
  EXPECT_EQ(WrittenIds(Writes()), (std::vector<int>{103, 104, 105, 135, 107, 108, 106, 109, 134}));
}

// Every value changed: OK writes the default temperature before the default pressure, then
// the others in the card's order.
TEST_F(FlowExpertTest, SetupCardWritesInItsOwnOrder) {
  auto* card = OpenCard<CSetupPage>("CSetupPage");
  ASSERT_NE(card, nullptr);
  for (int edit : {2610, 2611, 2612, 2613, 2616, 2614, 2617, 1295, 1298, 1300}) TypeInto(card, edit, "7");
  for (int binding = 0; binding < 10; ++binding) EXPECT_TRUE(card->Binding(binding).Has(STATUS_DIRTY)) << binding;
  Sheet()->OnAccept();
  EXPECT_EQ(WrittenIds(Writes()), (std::vector<int>{468, 467, 443, 444, 445, 446, 447, 110, 111, 112}));
}

TEST_F(FlowExpertTest, DischargeCoefficientIsLaidOutOnTheFirstShowing) {
  auto* card = OpenCard<CDynamicPage>("CDynamicPage");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->EquationKind(), CDynamicPage::kDischargeCoefficient);
  EXPECT_EQ(C<QLabel>(card, CDynamicPage::kVariableLabel)->text(), "Reynolds");
  EXPECT_TRUE(C(card, 2626)->isVisible());
  EXPECT_TRUE(C(card, 2627)->isVisible());
  EXPECT_FALSE(C(card, 2628)->isVisible());
  EXPECT_EQ(C<QLabel>(card, 2101)->text(), "R2");
  EXPECT_TRUE(C(card, CDynamicPage::kCdExponentList)->isVisible());
  EXPECT_EQ(card->Binding(3).ParameterId(), 449);
  EXPECT_EQ(C<QLineEdit>(card, 2626)->text(), "449");
  EXPECT_EQ(C<QLineEdit>(card, CDynamicPage::kLowEdit)->text(), "465");
  EXPECT_EQ(C<QGroupBox>(card, CDynamicPage::kLimitsGroup)->title(), "Discharge Coefficient Limits");
  EXPECT_EQ(C<QLabel>(card, CDynamicPage::kStandardDensityUnits)->text(), "lb/ft3");
  // Subtype "Standard" (choice 0) names the Kuser group.
  EXPECT_EQ(C<QGroupBox>(card, CDynamicPage::kKuserGroup)->title(), "Kuser Factor");
  EXPECT_TRUE(C(card, CDynamicPage::kGraphButton)->isEnabled());
  EXPECT_FALSE(card->IsModified());
}

TEST_F(FlowExpertTest, ANewEquationTypeRebindsAfterTheDeviceConfirmsIt) {
  auto* card = OpenCard<CDynamicPage>("CDynamicPage", [](CalDevice& d) {
    d.P(103)->choice = 3;
    // The limits carry the temperature units, as on the transmitter.
    d.P(461)->units = "degF";
    d.P(462)->units = "degF";
  });
  ASSERT_NE(card, nullptr);
  // Choosing in the list only marks it and disables the graph.
  auto* list = C<QComboBox>(card, CDynamicPage::kEquationList);
  list->setCurrentIndex(1);
  emit list->activated(1);
  EXPECT_TRUE(card->IsModified());
  EXPECT_FALSE(C(card, CDynamicPage::kGraphButton)->isEnabled());
  EXPECT_EQ(card->Binding(3).ParameterId(), 449);
  Sheet()->OnAccept();
  EXPECT_EQ(Writes(), (Log{"448 T:Viscosity"}));
  Poll();
  EXPECT_EQ(card->EquationKind(), CDynamicPage::kViscosity);
  EXPECT_EQ(card->Binding(1).ParameterId(), 461);
  EXPECT_EQ(card->Binding(7).ParameterId(), 455);
  EXPECT_EQ(C<QLineEdit>(card, 2630)->text(), "455");
  EXPECT_EQ(C<QLabel>(card, 2104)->text(), "V5");
  EXPECT_EQ(C<QLabel>(card, CDynamicPage::kLowUnits)->text(), "degF");
  EXPECT_FALSE(C(card, CDynamicPage::kCdExponentList)->isVisible());
  EXPECT_EQ(C<QGroupBox>(card, CDynamicPage::kLimitsGroup)->title(), "Viscosity Limits");
  // A liquid algorithm has a density equation.
  P(448)->choice = 2;
  card->ReadAll();
  card->OnParamNotify(448, 0x0800);
  EXPECT_EQ(card->Binding(1).ParameterId(), 463);
  EXPECT_EQ(card->Binding(3).ParameterId(), 456);
  EXPECT_EQ(C<QLabel>(card, 2100)->text(), "D1");
  EXPECT_TRUE(C(card, CDynamicPage::kLowEdit)->isVisible());
}

TEST_F(FlowExpertTest, GasAlgorithmsShowNoDensityLimitsOrCoefficients) {
  auto* card = OpenCard<CDynamicPage>("CDynamicPage", [](CalDevice& d) {
    d.P(103)->choice = 1;
    d.P(448)->choice = 2;
  });
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->EquationKind(), CDynamicPage::kDensity);
  EXPECT_EQ(C<QLabel>(card, CDynamicPage::kVariableLabel)->text(), "Density");
  for (int id : {2626, 2627, 2628, CDynamicPage::kLowEdit, CDynamicPage::kHighEdit, CDynamicPage::kLowLabel}) {
    EXPECT_FALSE(C(card, id)->isVisible()) << id;
  }
  EXPECT_EQ(C<QLabel>(card, CDynamicPage::kLowUnits)->text(), "");
  EXPECT_EQ(card->Binding(1).ParameterId(), 465);
}

TEST_F(FlowExpertTest, GraphButtonRunsTheGraphDisplay) {
  auto* card = OpenCard<CDynamicPage>("CDynamicPage");
  ASSERT_NE(card, nullptr);
  C<QPushButton>(card, CDynamicPage::kGraphButton)->click();
  ASSERT_EQ(script->dialogs.size(), 1u);
}

TEST_F(FlowExpertTest, SetupShowsUnitsAndKeepsAnEditAgainstNotices) {
  auto* card = OpenCard<CSetupPage>("CSetupPage");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(C<QLineEdit>(card, 2610)->text(), "467");
  EXPECT_EQ(C<QLabel>(card, 2639)->text(), "u467");
  EXPECT_EQ(C<QLabel>(card, 1294)->text(), "d112");
  EXPECT_EQ(C<QLabel>(card, 2644)->text(), QString::fromUtf8("in/(in · °F)"));
  auto* edit = C<QLineEdit>(card, 1295);
  Type(edit, "77");
  P(110)->number = 5;
  card->ReadAll();
  card->OnParamNotify(110, 0x0800);
  EXPECT_EQ(edit->text(), "77");
  Sheet()->OnAccept();
  EXPECT_EQ(Writes(), (Log{"110 T:77"}));
}

// ---------------------------------------------------------------------------------------

class LocalMeterTest : public CalCardTest {};

TEST_F(LocalMeterTest, UnitsNoticeReloadsTheRangeEvenOverEditsAndTagNoticeRefreshesUnits) {
  for (const auto& [type, name] : {std::pair<uint16_t, const char*>{32004, "CLocalMeterPage"},
                                  std::pair<uint16_t, const char*>{32011, "CDisplayPage"}}) {
    ASSERT_NE(Open(type, false), nullptr);
    auto* card = Activate<CLocalIndicatorPage>(name);
    ASSERT_NE(card, nullptr) << name;
    const auto& ids = card->Ids();
    auto* lower = C<QLineEdit>(card, ids.lowerEdit);
    EXPECT_EQ(lower->text(), "0");
    EXPECT_EQ(C<QLabel>(card, ids.upperUnits)->text(), "inH2O");
    EXPECT_EQ(C<QComboBox>(card, ids.hardwareList)->currentText(), "None");
    lower->selectAll();
    QTest::keyClicks(lower, "5");
    // A notice for the lower value leaves the edit alone; one for the units reloads it.
    card->OnParamNotify(138, 0x0800);
    EXPECT_EQ(lower->text(), "5") << name;
    P(138)->units = "psi";
    P(139)->units = "psi";
    card->ReadAll();
    card->OnParamNotify(137, 0x0800);
    EXPECT_EQ(lower->text(), "0") << name;
    EXPECT_EQ(C<QLabel>(card, ids.lowerUnits)->text(), "psi") << name;
    P(138)->units = "kPa";
    P(139)->units = "kPa";
    card->OnParamNotify(140, 0x0800);
    EXPECT_EQ(C<QLabel>(card, ids.lowerUnits)->text(), "kPa") << name;
    EXPECT_EQ(C<QLabel>(card, ids.upperUnits)->text(), "kPa") << name;
    view.reset();
  }
}

// Every value changed on the local meter and on the local display: OK writes the two lists,
// then the units tag, then the lower and the upper value.
TEST_F(LocalMeterTest, OkWritesInTheCardsOwnOrder) {
  for (const auto& [type, name] : {std::pair<uint16_t, const char*>{32004, "CLocalMeterPage"},
                                  std::pair<uint16_t, const char*>{32011, "CDisplayPage"}}) {
    SCOPED_TRACE(name);
    ASSERT_NE(Open(type, false), nullptr);
    auto* card = Activate<CLocalIndicatorPage>(name);
    ASSERT_NE(card, nullptr);
    Writes();
    const auto& ids = card->Ids();
    ChooseNext(card, ids.hardwareList);
    ChooseNext(card, ids.unitsList);
    TypeInto(card, ids.lowerEdit, "5");
    TypeInto(card, ids.upperEdit, "50");
    TypeInto(card, ids.unitsTagEdit, "GAL");
    for (int binding = 0; binding < 5; ++binding) EXPECT_TRUE(card->Binding(binding).Has(STATUS_DIRTY)) << binding;
    Sheet()->OnAccept();
    EXPECT_EQ(WrittenIds(Writes()), (std::vector<int>{136, 137, 140, 138, 139}));
    view.reset();
  }
}

}  // namespace
}  // namespace kivtest
