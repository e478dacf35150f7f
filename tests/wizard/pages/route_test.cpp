// The page sequence: Next and Back by page id as the pages decide from the stored values,
// the wizard buttons of each page, and what Next and Back store or refuse.

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include "tests/wizard/pages/wizard_fixture.h"

namespace kivtest {
namespace {

using namespace wizard;

class RouteTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    WriteTable("element", "Steam Venturi",
               "Version: 1\nName: Steam Venturi\nProperty: Element Configuration\nLabel:\tValue:\n"
               "Reynolds Exponent\t0.5\nR1\t0.995\nR2\t0\nLiquid\tYes\nGas\tYes\nSteam\tYes\nPitot\tNo\n");
    // Steam on the fluid-state page names the fluid "WATER", which must be a table of its own.
    std::filesystem::remove(tables / "fluid" / "Water.txt");
    WriteTable("fluid", "WATER",
               "Version: 1\nName: WATER\nProperty: Liquid Viscosity\nTemperature: F\tViscosity: cP\n"
               "32\t1.79\n100\t0.68\n212\t0.28\nProperty: Liquid Density\nTemperature: F\tDensity: lb/ft3\n"
               "32\t62.42\n100\t62.00\n212\t59.83\nProperty: Vapor Viscosity\nTemperature: F\t"
               "Viscosity: lb/ft*sec\n212\t8.3E-6\n300\t9.4E-6\n400\t1.06e-5\n");
  }
  void Prepare(const std::string& model, const std::string& state, const std::string& flowType) {
    // Steam and gas need the vapor curve of the steam table, liquids the curves of water.
    WizardTest::Prepare({"Steam", "WATER", "Orifice Plate", "Steam Venturi", "316 SS", "Schedule 40", "2"}, model,
                        state, flowType);
  }
};

TEST_F(RouteTest, NextFollowsTheStoredChoices) {
  for (const Route& route : AllRoutes()) {
    SCOPED_TRACE(std::string(route.model) + " " + route.state + " " + route.flowType);
    script.messages.clear();
    device = std::make_unique<CDevObjElvix>();
    Prepare(route.model, route.state, route.flowType);
    auto sheet = StartSheet();
    EXPECT_EQ(RunToEnd(*sheet), route.pages);
    EXPECT_EQ(sheet->WizardButtons(), kButtonBack | kButtonFinish);
    for (const QString& text : script.MessageTexts()) ADD_FAILURE() << text.toStdString();
  }
}

TEST_F(RouteTest, ButtonsOfFirstMiddleAndLastPages) {
  Prepare("Standard", "Steam", "");
  auto sheet = StartSheet();
  EXPECT_EQ(sheet->WizardButtons(), kButtonNext);
  EXPECT_FALSE(sheet->BackButton()->isEnabled());
  EXPECT_FALSE(sheet->PressBack());
  ASSERT_TRUE(sheet->PressNext());
  EXPECT_EQ(sheet->WizardButtons(), kButtonBack | kButtonNext);
  EXPECT_TRUE(sheet->NextButton()->isEnabled());
  EXPECT_TRUE(sheet->FinishButton()->isHidden());
  RunToEnd(*sheet);
  ASSERT_EQ(sheet->ActiveTemplateId(), 276u);
  EXPECT_TRUE(sheet->NextButton()->isHidden());
  EXPECT_TRUE(sheet->FinishButton()->isEnabled());
  EXPECT_FALSE(sheet->PressNext());
}

TEST_F(RouteTest, BackIsAFunctionOfThePageAndTheStoredValues) {
  struct Case {
    const char* model;
    const char* state;
    const char* flowType;
    uint32_t from;
    uint32_t to;
  };
  // Each case first walks the route to the page, then presses Back once.
  const Case cases[] = {
      {"Standard", "Gas", "Mass", 1550, 107},
      {"Standard", "Liquid", "Mass", 1548, 107},
      {"Standard", "Liquid", "Mass", 1546, 1539},
      {"Standard", "Gas", "Mass", 275, 1550},
      {"Standard", "Liquid", "Mass", 275, 1546},
      {"Standard", "Steam", "", 275, 107},
      {"Standard", "Steam", "", 1549, 275},
      {"Standard", "Steam", "", 276, 1549},
      {"Standard", "Steam", "", 107, 271},
      {"Dynamic Corrections", "Steam", "", 1540, 271},
      {"Dynamic Corrections", "Steam", "", 272, 237},
      {"Dynamic Corrections", "Gas", "Mass", 1539, 1545},
      {"Dynamic Corrections", "Gas", "Mass", 272, 1539},
      {"Dynamic Corrections", "Gas", "Mass", 1545, 237},
      {"Dynamic Corrections", "Liquid", "Mass", 1548, 237},
      {"Dynamic Corrections", "Liquid", "Mass", 1539, 1548},
      {"Dynamic Corrections", "Liquid", "Mass", 1546, 1542},
      {"Dynamic Corrections", "Liquid", "Mass", 1541, 272},
      {"Dynamic Corrections", "Liquid", "Mass", 1542, 1541},
      {"Dynamic Corrections", "Liquid", "Mass", 1549, 1546},
      {"Dynamic Corrections", "Liquid", "Standard Volume", 1547, 1542},
      {"Dynamic Corrections", "Liquid", "Standard Volume", 1549, 1546},
      {"Dynamic Corrections", "Gas", "Mass", 1549, 1547},
      {"Dynamic Corrections", "Gas", "Mass", 1544, 1549},
      {"Dynamic Corrections", "Gas", "Mass", 237, 1540},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.state + " " + c.flowType + " from " + std::to_string(c.from));
    device = std::make_unique<CDevObjElvix>();
    Prepare(c.model, c.state, c.flowType);
    auto sheet = StartSheet();
    for (int i = 0; i < 20 && sheet->ActiveTemplateId() != c.from; ++i) {
      Enter();
      sheet->ActivePage()->UpdateData(false);
      ASSERT_TRUE(sheet->PressNext());
    }
    ASSERT_EQ(sheet->ActiveTemplateId(), c.from);
    EXPECT_TRUE(sheet->PressBack());
    EXPECT_EQ(sheet->ActiveTemplateId(), c.to);
  }
}

TEST_F(RouteTest, UnknownEquationModelIsNeverStandard) {
  // 556 reads "?????": Next on 1549 goes to 1544 and Back from it takes the non-Standard way.
  EXPECT_EQ(Text(556), "?????");
  Set(557, "Gas");
  Set(609, "1.0");
  auto sheet = std::make_unique<CWizSheet>(QStringLiteral("Orlin"), device.get(), nullptr, 13);
  ASSERT_TRUE(sheet->Start());
  ASSERT_EQ(sheet->ActiveTemplateId(), 1549u);
  ASSERT_TRUE(sheet->PressNext());
  EXPECT_EQ(sheet->ActiveTemplateId(), 1544u);
  ASSERT_TRUE(sheet->PressBack());
  ASSERT_TRUE(sheet->PressBack());
  EXPECT_EQ(sheet->ActiveTemplateId(), 1547u);
}

TEST_F(RouteTest, FirstPageStaysWithoutAModel) {
  // The equation model list has nothing selected while the value is unknown; Next refuses.
  auto sheet = StartSheet();
  EXPECT_EQ(ControlOf<QComboBox>(sheet->ActivePage(), 1720)->currentIndex(), -1);
  EXPECT_FALSE(sheet->PressNext());
  EXPECT_EQ(sheet->ActiveTemplateId(), 271u);
  EXPECT_EQ(script.MessageTexts(), std::vector<QString>{QStringLiteral("Equation Model: Not a valid selection.")});
}

TEST_F(RouteTest, BackWithoutValidationLeavesInvalidTextUnstored) {
  Prepare("Standard", "Gas", "Mass");
  auto sheet = StartSheet();
  for (int i = 0; i < 3; ++i) {
    Enter();
    sheet->ActivePage()->UpdateData(false);
    ASSERT_TRUE(sheet->PressNext());
  }
  ASSERT_EQ(sheet->ActiveTemplateId(), 275u);
  const std::string flowrate = Text(129);
  TypeInto(sheet->ActivePage(), 1324, QStringLiteral("lots"));
  EXPECT_TRUE(sheet->PressBack());
  EXPECT_EQ(sheet->ActiveTemplateId(), 1550u);
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(Text(129), flowrate);
}

TEST_F(RouteTest, BackWithValidationIsRefusedOnAnInvalidValue) {
  Prepare("Dynamic Corrections", "Gas", "Mass");
  auto sheet = StartSheet();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sheet->PressNext());
  ASSERT_EQ(sheet->ActiveTemplateId(), 1545u);
  TypeInto(sheet->ActivePage(), 1722, QStringLiteral("Sideways"));
  EXPECT_FALSE(sheet->PressBack());
  EXPECT_EQ(sheet->ActiveTemplateId(), 1545u);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, QStringLiteral("Gas Flow Type: Not a valid selection."));
  EXPECT_EQ(Text(558), "Mass");
}

TEST_F(RouteTest, FailedNextLeavesLaterDecisionsAndWritesUndone) {
  Prepare("Standard", "Gas", "Mass");
  auto sheet = StartSheet();
  ASSERT_TRUE(sheet->PressNext());  // 107
  ASSERT_TRUE(sheet->PressNext());  // 1550
  const std::string algorithm = Text(615);
  TypeInto(sheet->ActivePage(), 1724, QStringLiteral("Volume of Nothing"));
  EXPECT_FALSE(sheet->PressNext());
  EXPECT_EQ(sheet->ActiveTemplateId(), 1550u);
  EXPECT_EQ(Text(615), algorithm);
  EXPECT_EQ(script.MessageTexts(), std::vector<QString>{QStringLiteral("Gas Flow Type: Not a valid selection.")});
}

// Next pressed by its key (Alt+N: the button is clicked, the focus stays where it was) while a
// page's control has the focus: the focus moves on to the next page's first control, whose
// editable combo box shows the stored text all selected, so that typing replaces it.
TEST_F(RouteTest, NextByKeyFocusesTheNextPagesComboWithItsTextSelected) {
  Prepare("Standard", "Steam", "");
  auto sheet = StartSheet();
  sheet->show();
  ASSERT_TRUE(
      ProcessUntil([&] { return sheet->isActiveWindow() && sheet->isAncestorOf(QApplication::focusWidget()); }));
  QWidget* model = QApplication::focusWidget();
  ASSERT_EQ(model, sheet->ActivePage()->Control(1720));
  sheet->NextButton()->click();
  ASSERT_EQ(sheet->ActiveTemplateId(), page::kKUFluid) << Messages();
  auto* state = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state, sheet->ActivePage()->Control(1723));
  ASSERT_TRUE(state->isEditable());
  EXPECT_EQ(state->currentText().toStdString(), "Steam");
  EXPECT_EQ(state->lineEdit()->selectedText().toStdString(), "Steam");
  QTest::keyClicks(state, QStringLiteral("Gas"));
  EXPECT_EQ(state->currentText().toStdString(), "Gas");
}

TEST_F(RouteTest, CancelKeepsTheStoredValues) {
  Prepare("Standard", "Steam", "");
  auto sheet = StartSheet();
  Set(556, "Standard");
  ASSERT_TRUE(sheet->PressNext());
  Choose(sheet->ActivePage(), 1723, QStringLiteral("Gas"));
  ASSERT_TRUE(sheet->PressNext());
  sheet->PressCancel();
  EXPECT_EQ(sheet->result(), dlg::kIdCancel);
  EXPECT_EQ(Text(557), "Gas");
}

TEST_F(RouteTest, ModalRunEndsWithCancel) {
  Prepare("Standard", "Steam", "");
  int shown = 0;
  script.steps.push_back([&](QDialog& dialog) {
    auto& sheet = static_cast<CWizSheet&>(dialog);
    shown = static_cast<int>(sheet.ActiveTemplateId());
    sheet.CancelButton()->click();
  });
  std::vector<CWizSheet*> running;
  EXPECT_EQ(RunFlowWizard(*device, nullptr, [&](CWizSheet* sheet) { running.push_back(sheet); }), dlg::kIdCancel);
  EXPECT_EQ(shown, 271);
  ASSERT_EQ(running.size(), 2u);
  EXPECT_NE(running[0], nullptr);
  EXPECT_EQ(running[1], nullptr);
  EXPECT_EQ(script.dialogs, std::vector<QString>{QStringLiteral("Orlin")});
}

}  // namespace
}  // namespace kivtest
