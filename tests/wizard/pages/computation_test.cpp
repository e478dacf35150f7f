// The computation pages on exact data: the density and viscosity fits, the discharge
// coefficient, the element and pipe pages with their tables, and the unit conversions.

#include <QProgressBar>
#include <cmath>
#include <functional>

#include "core/number_text.h"

#include "tests/wizard/pages/wizard_fixture.h"
#include "wizard/pages/disch_page.h"
#include "wizard/pages/element_pages.h"
#include "wizard/pages/fit_pages.h"

namespace kivtest {
namespace {

using namespace wizard;

// Page indices of the sheet.
constexpr int kElementIndex = 3;
// Indices of the sheet's pages, passed to CWizSheet as the page it starts on.
constexpr int kPipeIndex = 8;
constexpr int kDischargeIndex = 9;
constexpr int kViscosityIndex = 10;
constexpr int kDensityIndex = 11;

// density = 60 + 0.01 T - 0.0001 T² at T = 0, 50, 100, 150, 200 °F.
constexpr char kQuadratic[] =
    "Version: 1\nName: Quad\nProperty: Liquid Density\nTemperature: F\tDensity: lb/ft3\n"
    "0\t60\n50\t60.25\n100\t60\n150\t59.25\n200\t58\n";

// Every test starts with the Quad table in the fluid folder and the same four parameter values;
// tests override them with Set before opening a sheet.
class ComputationTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    WriteTable("fluid", "Quad", kQuadratic);
    Set(469, "Dyn. Corrections w/Extensions");
    Set(556, "Dynamic Corrections");
    Set(557, "Liquid");
    Set(606, "Mass");
  }
  // Start's result is kept in started rather than asserted, so a test can check a refused
  // activation; the sheet is returned either way.
  std::unique_ptr<CWizSheet> Open(int index) {
    auto sheet = std::make_unique<CWizSheet>(QStringLiteral("Orlin"), device.get(), nullptr, index);
    started = sheet->Start();
    return sheet;
  }
  // Writes the three parameters the density page takes as its low limit, high limit and order.
  void Limits(const char* low, const char* high, const char* order) {
    Set(590, low);
    Set(588, high);
    Set(592, order);
  }
  bool started = false;
};

TEST_F(ComputationTest, DensityFitOfExactQuadratic) {
  Set(559, "Quad");
  Limits("0", "200", "2");
  auto sheet = Open(kDensityIndex);
  ASSERT_TRUE(started);
  auto* page = static_cast<CFitPage*>(sheet->ActivePage());
  // All five rows of kQuadratic lie within 0..200, and order 2 gives three coefficients, which for
  // exact data are the quadratic's own.
  ASSERT_NE(page->TableData(), nullptr);
  EXPECT_EQ(page->TableData()->RowHigh(), 5);
  EXPECT_EQ(page->State().count, 3);
  EXPECT_NEAR(page->State().coefficients(1), 60.0, 1e-9);
  EXPECT_NEAR(page->State().coefficients(2), 0.01, 1e-11);
  EXPECT_NEAR(page->State().coefficients(3), -0.0001, 1e-13);
  double x = 120;
  // FitCurve is static and reads the stored fit: at 120 °F, 60 + 0.01*120 - 0.0001*14400 = 59.76.
  EXPECT_NEAR(CDensEqPage::FitCurve(&x), 60 + 1.2 - 1.44, 1e-9);
  // The graph compares the points with the curve.
  ASSERT_TRUE(page->Graph().IsBound());
  EXPECT_EQ(page->AverageErrorText().back(), '%');
  EXPECT_EQ(page->Graph().GetXmin(), 0.0);
  EXPECT_EQ(page->Graph().GetXmax(), 200.0);
  EXPECT_EQ(page->Graph().GetUnitsY(), "lb/ft\xB3");

  // Next writes the coefficients to 600..604, the two that order 2 leaves unused as 0.
  ASSERT_TRUE(sheet->PressNext()) << Messages();
  EXPECT_EQ(sheet->ActiveTemplateId(), 1549u);
  EXPECT_NEAR(Number(600), 60.0, 1e-6);
  EXPECT_NEAR(Number(601), 0.01, 1e-8);
  EXPECT_NEAR(Number(602), -0.0001, 1e-10);
  EXPECT_EQ(Number(603), 0.0);
  EXPECT_EQ(Number(604), 0.0);
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(ComputationTest, OrderAndLimitsSettledOnActivation) {
  struct Case {
    const char* low;
    const char* high;
    const char* order;
    double orderAfter;
    double lowAfter;
    double highAfter;
  };
  // Each case opens a new sheet with its own limits and order and checks what activation writes
  // back; in the last, high 60 stays, and only low moves.
  const Case cases[] = {
      {"0", "200", "0", 4, 0, 200},      // order 0 becomes 4
      {"50", "150", "4", 2, 50, 150},    // 4 over three points is lowered to 2
      {"100", "100", "3", 0, 100, 100},  // one point: the constant
      {"-40", "500", "1", 1, 0, 200},    // limits outside the table are the table's ends
      {"150", "60", "1", 1, 0, 60},      // low above high: low goes to the first point
  };
  Set(559, "Quad");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.low) + ".." + c.high + " order " + c.order);
    Limits(c.low, c.high, c.order);
    auto sheet = Open(kDensityIndex);
    ASSERT_TRUE(started);
    EXPECT_EQ(Number(592), c.orderAfter);
    EXPECT_EQ(Number(590), c.lowAfter);
    EXPECT_EQ(Number(588), c.highAfter);
  }
  // The single point fits as a constant equal to its value.
  Limits("100", "100", "3");
  auto sheet = Open(kDensityIndex);
  // After activation CDensEqPage::Shared() holds the fit: one point gives count 1 and the
  // coefficient 60, the density at 100 °F.
  EXPECT_EQ(CDensEqPage::Shared().count, 1);
  EXPECT_EQ(CDensEqPage::Shared().coefficients(1), 60.0);
}

TEST_F(ComputationTest, MolarDensityUsesTheMolecularWeight) {
  Set(559, "Ammonia");
  Limits("-20", "60", "1");
  auto sheet = Open(kDensityIndex);
  ASSERT_TRUE(started);
  auto* page = static_cast<CFitPage*>(sheet->ActivePage());
  ASSERT_NE(page->TableData(), nullptr);
  EXPECT_DOUBLE_EQ((*page->TableData())(1, 1), -20.0);
  EXPECT_DOUBLE_EQ((*page->TableData())(1, 2), RoundTo5Digits(17.03 * 2.40));
  EXPECT_DOUBLE_EQ((*page->TableData())(2, 2), RoundTo5Digits(17.03 * 2.25));
}

// Both steam rows are scaled by the same factor into cP and rounded to five digits; after Next,
// 595 holds the first coefficient and 597 is 0.
TEST_F(ComputationTest, ViscosityOfVaporInCentipoise) {
  Set(557, "Gas");
  Set(559, "Steam");
  Set(576, "212");
  Set(574, "400");
  Set(578, "1");
  auto sheet = Open(kViscosityIndex);
  ASSERT_TRUE(started);
  auto* page = static_cast<CFitPage*>(sheet->ActivePage());
  ASSERT_NE(page->TableData(), nullptr);
  EXPECT_DOUBLE_EQ((*page->TableData())(1, 2), RoundTo5Digits(8.3e-6 * 1488.1889763779527));
  EXPECT_DOUBLE_EQ((*page->TableData())(2, 2), RoundTo5Digits(9.4e-6 * 1488.1889763779527));
  EXPECT_EQ(page->Graph().GetUnitsY(), "cP");
  ASSERT_TRUE(sheet->PressNext()) << Messages();
  EXPECT_EQ(sheet->ActiveTemplateId(), 1547u);
  EXPECT_NEAR(Number(595), CViscosityPage::Shared().coefficients(1), 1e-9);
  EXPECT_EQ(Number(597), 0.0);
}

TEST_F(ComputationTest, EmptySectionKeepsThePageWithItsMessage) {
  // Ammonia has no liquid viscosity.
  Set(559, "Ammonia");
  auto sheet = Open(kViscosityIndex);
  // Start still succeeds: the page stays without table data, and the single message names the
  // section and the fluid.
  EXPECT_TRUE(started);
  auto* page = static_cast<CFitPage*>(sheet->ActivePage());
  EXPECT_EQ(page->TableData(), nullptr);
  EXPECT_EQ(script.MessageTexts(),
            std::vector<QString>{QStringLiteral("Cannot load the table data for the 'liquid viscosity' section in the 'Ammonia' database.")});
}

TEST_F(ComputationTest, MissingFluidTableRefusesActivation) {
  Set(559, "Quad");
  // Replacing Quad by a bare header makes Start return false, with one message from the fluid
  // database.
  WriteTable("fluid", "Quad", "Version: 2\nName: Quad\n");
  auto sheet = Open(kDensityIndex);
  EXPECT_FALSE(started);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.messages[0].text.startsWith(QStringLiteral("CFluidDatabase: ")));
}

TEST_F(ComputationTest, LimitChangesAskBeforeRefitting) {
  Set(559, "Quad");
  Limits("0", "200", "2");
  auto sheet = Open(kDensityIndex);
  auto* page = static_cast<CFitPage*>(sheet->ActivePage());
  const double a1 = page->State().coefficients(1);

  // The same value as the graph's minimum: nothing happens.
  page->ApplyLimitChange(590, 0, 0, 200);
  EXPECT_TRUE(script.messages.empty());

  // No to the refit: the coefficients stay, the graph takes the new range.
  Set(590, "50");
  // The queued No answers the question ApplyLimitChange asks; its second argument is the value
  // restored on refusal and the last two are the bounds quoted in message 162.
  script.answers.push_back(mb::kIdNo);
  page->ApplyLimitChange(590, 0, 0, 200);
  EXPECT_EQ(script.MessageTexts(), std::vector<QString>{QStringLiteral("Refit curve with new limits?")});
  EXPECT_EQ(page->State().coefficients(1), a1);
  EXPECT_EQ(page->Graph().GetXmin(), 50.0);
  EXPECT_EQ(Number(590), 50.0);

  // Outside the table: message 162 with the bounds and the old value back.
  script.messages.clear();
  Set(588, "250");
  // 250 lies above the bound 200, so the message quotes 50 and 200 and the parameter goes back to
  // the second argument, 200.
  page->ApplyLimitChange(588, 200, 50, 200);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text,
            QStringLiteral("Value is outside table data temperature range\r\nPlease enter a number between 50\u00B0F and 200\u00B0F."));
  EXPECT_EQ(Number(588), 200.0);

  // A range without points: message 161 and the old value back.
  script.messages.clear();
  Set(590, "160");
  Set(588, "170");
  // No table point falls in 160..170 (the points are 0, 50, 100, 150, 200), so the change is
  // refused with an error box.
  page->ApplyLimitChange(588, 200, 160, 200);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.messages[0].text.startsWith(QStringLiteral("The temperature interval is too narrow")));
  EXPECT_EQ(script.messages[0].style, mb::kOk | mb::kIconError);
  EXPECT_EQ(Number(588), 200.0);
}

TEST_F(ComputationTest, OrderEnteredOnThePageRefits) {
  Set(559, "Quad");
  Limits("0", "200", "2");
  auto sheet = Open(kDensityIndex);
  auto* page = static_cast<CFitPage*>(sheet->ActivePage());
  TypeInto(page, CFitPage::kOrderEdit, QStringLiteral("0"));
  // Leaving the order field refits at once: order 0 here means a constant, the mean 297.5/5 =
  // 59.5, and stays 0, unlike on activation where 0 became 4.
  page->OnKillFocusOrder();
  EXPECT_EQ(page->State().count, 1);
  EXPECT_NEAR(page->State().coefficients(1), (60 + 60.25 + 60 + 59.25 + 58) / 5, 1e-9);
  EXPECT_EQ(Number(592), 0.0);
}

TEST_F(ComputationTest, DischargeCoefficientFromTheElementEquations) {
  Set(565, "Orifice Plate");
  Set(564, "2");
  Set(568, "1");
  Set(569, "168");
  Set(567, "0.0000088");
  Set(562, "0.0000093");
  Set(572, "0");
  Set(570, "0");
  auto sheet = Open(kDischargeIndex);
  ASSERT_TRUE(started);
  auto* page = static_cast<CDischPage*>(sheet->ActivePage());
  // Both diameters grow over the 100 °F from 68 to 168: pipe 2*(1 + 100*9.3e-6) = 2.00186 and bore
  // 1*(1 + 100*8.8e-6) = 1.00088.
  const double pipe = 2 + 100 * 2 * 0.0000093;
  const double bore = 1 + 100 * 1 * 0.0000088;
  const double beta = bore / pipe;
  // The first coefficient is sqrt(1 - beta⁴) and the second bore*pipe/(pipe - bore);
  // DischargeCurve adds the second times Re^-0.75, here 10000^-0.75 = 0.001.
  EXPECT_NEAR(CDischPage::Coefficients()(1), std::sqrt(1 - std::pow(beta, 4)), 1e-12);
  EXPECT_NEAR(CDischPage::Coefficients()(2), bore * pipe / (pipe - bore), 1e-10);
  EXPECT_EQ(CDischPage::Exponent(), -0.75);
  double re = 10000;
  EXPECT_NEAR(CDischPage::DischargeCurve(&re),
              CDischPage::Coefficients()(1) + CDischPage::Coefficients()(2) * std::pow(10000.0, -0.75), 1e-12);
  // Both limits 0: the defaults are written and plotted.
  EXPECT_EQ(Number(572), 10000.0);
  EXPECT_EQ(Number(570), 1000000.0);
  EXPECT_EQ(page->Graph().GetXmax(), 1000000.0);
  EXPECT_EQ(page->R1Text().Str().find("beta"), std::string::npos);

  // Next stores the coefficients; the viscosity page then refuses to show without a fluid
  // table, and the sheet stays here with its buttons.
  EXPECT_FALSE(sheet->PressNext());
  EXPECT_EQ(sheet->ActiveTemplateId(), 1541u);
  EXPECT_EQ(sheet->WizardButtons(), kButtonBack | kButtonNext);
  EXPECT_EQ(script.MessageTexts(), std::vector<QString>{QStringLiteral("CFluidDatabase: Exception in record ?????")});
  EXPECT_NEAR(Number(593), CDischPage::Coefficients()(1), 1e-9);
  EXPECT_NEAR(Number(594), CDischPage::Coefficients()(2), 1e-9);
}

TEST_F(ComputationTest, OneReynoldsLimitZeroIsKept) {
  Set(565, "Orifice Plate");
  Set(564, "2");
  Set(568, "1");
  Set(569, "68");
  Set(567, "0");
  Set(562, "0");
  Set(572, "0");
  Set(570, "50000");
  auto sheet = Open(kDischargeIndex);
  ASSERT_TRUE(started);
  // With only one limit at 0 no defaults are written; at 68 °F beta is 0.5, so the coefficients
  // are sqrt(1 - 0.0625) and 1*2/(2 - 1) = 2.
  EXPECT_EQ(Number(572), 0.0);
  EXPECT_EQ(Number(570), 50000.0);
  // At 68 °F the diameters are used as they are.
  EXPECT_NEAR(CDischPage::Coefficients()(1), std::sqrt(1 - 0.0625), 1e-12);
  EXPECT_NEAR(CDischPage::Coefficients()(2), 2.0, 1e-12);
}

TEST_F(ComputationTest, PipeScheduleInMillimetres) {
  WriteTable("pipe", "Metric", "Version: 1\nName: Metric\nProperty: Pipe Schedule\n"
                               "Nominal Size: in\tInside Diameter: mm\n2\t52.5\n3\t77.9\n");
  Set(565, "Orifice Plate");
  auto sheet = Open(kPipeIndex);
  ASSERT_TRUE(started);
  auto* page = static_cast<CPipePage*>(sheet->ActivePage());
  Choose(page, CPipePage::kScheduleList, QStringLiteral("Metric"));
  page->OnScheduleChange();
  ASSERT_NE(page->ScheduleData(), nullptr);
  // Millimetres are held as inches, 52.5 * 0.03937... = 2.06693, shown with four decimals as
  // 2.0669.
  EXPECT_DOUBLE_EQ((*page->ScheduleData())(1, 2), 52.5 * 0.03937007874015748);
  EXPECT_EQ(Shown(page, CPipePage::kNominalList), QStringLiteral("2"));
  EXPECT_EQ(Shown(page, CPipePage::kActualDiameter), QStringLiteral("2.0669"));
  EXPECT_EQ(Shown(page, CPipePage::kNominalUnits), QStringLiteral("in"));
  // The second entry.
  ControlOf<QComboBox>(page, CPipePage::kNominalList)->setCurrentIndex(1);
  page->OnNominalDiameterChange();
  EXPECT_EQ(Shown(page, CPipePage::kActualDiameter), QString::fromStdString(FormatDouble(77.9 * 0.03937007874015748, 4)));
  // The material's coefficient at the flowing temperature.
  Set(569, "150");
  Choose(page, CPipePage::kMaterialList, QStringLiteral("316 SS"));
  page->OnMaterialChange();
  EXPECT_EQ(Shown(page, CPipePage::kExpansion), QStringLiteral("8.9e-6"));
}

TEST_F(ComputationTest, PitotElementHasNoBoreAndTakesThePipeDiameter) {
  WriteTable("element", "Pitot Tube", "Version: 1\nName: Pitot Tube\nProperty: Element Configuration\n"
                                      "Label:\tValue:\nReynolds Exponent\t0.5\nR1\t0.8\nR2\t0\nLiquid\tYes\n"
                                      "Gas\tYes\nSteam\tNo\nPitot\tYes\n");
  Set(568, "1.5");
  auto sheet = Open(kElementIndex);
  ASSERT_TRUE(started);
  auto* element = sheet->ActivePage();
  Choose(element, CElement::kElementList, QStringLiteral("Pitot Tube"));
  static_cast<CElement*>(element)->OnElementTypeChange();
  // Choosing Pitot Tube disables the bore field and leaves it empty.
  EXPECT_FALSE(element->Control(CElement::kBore)->isEnabled());
  EXPECT_EQ(Shown(element, CElement::kBore), QString());
  Choose(element, CElement::kMaterialList, QStringLiteral("316 SS"));
  TypeInto(element, CElement::kTemperature, QStringLiteral("150"));
  ASSERT_TRUE(sheet->PressNext()) << Messages();
  EXPECT_EQ(Text(565), "Pitot Tube");
  EXPECT_EQ(Text(568), "1.5");  // the disabled bore is not stored
  EXPECT_EQ(Text(567), "8.9e-6");
  int16_t states = 0;
  // The element table says Liquid Yes, Gas Yes, Steam No; the stored choice reads back as 3.
  device->ReadParameterChoice(626, states, 0, 0);
  EXPECT_EQ(states, 3);  // gas and liquid

  auto pipe = Open(kPipeIndex);
  auto* page = static_cast<CPipePage*>(pipe->ActivePage());
  Choose(page, CPipePage::kScheduleList, QStringLiteral("Schedule 40"));
  page->OnScheduleChange();
  Choose(page, CPipePage::kMaterialList, QStringLiteral("316 SS"));
  page->OnMaterialChange();
  ASSERT_TRUE(pipe->PressNext()) << Messages();
  // After the pipe page's Next, both the bore and the pipe diameter hold the schedule's inside
  // diameter, 0.622.
  EXPECT_EQ(Text(568), "0.622");
  EXPECT_EQ(Text(564), "0.622");
}

TEST_F(ComputationTest, UnitConversionsAndRounding) {
  EXPECT_DOUBLE_EQ(ConvertTemperatureToF("F", 212), 212.0);
  // Unit names match in any letter case; Kelvin gives (373 - 273)*1.8 + 32 = 212 and Rankine
  // 671.67 - 459.67 = 212.
  EXPECT_DOUBLE_EQ(ConvertTemperatureToF("k", 373), 212.0);  // the Kelvin offset is 273
  EXPECT_DOUBLE_EQ(ConvertTemperatureToF("R", 671.67), 212.0);
  EXPECT_DOUBLE_EQ(ConvertTemperatureToF("c", 100), 212.0);
  EXPECT_DOUBLE_EQ(ConvertDensityToLbFt3("kg/m\xB3", 1000), 1000 / 16.018463373997246);
  EXPECT_DOUBLE_EQ(ConvertDensityToLbFt3("SG (H2O @ 60F)", 1), 1 / 0.016034304189408734);
  EXPECT_DOUBLE_EQ(ConvertDensityToLbFt3("LB/FT\xB3", 62.4), 62.4);
  EXPECT_DOUBLE_EQ(ConvertViscosityToCp("p", 1), 100.0);
  EXPECT_DOUBLE_EQ(ConvertViscosityToCp("cps", 3), 3.0);
  EXPECT_DOUBLE_EQ(ConvertLengthToInches("mm", 25.4), 25.4 * 0.03937007874015748);
  EXPECT_DOUBLE_EQ(ConvertLength(32716, "cm", 1), 2.54);
  EXPECT_DOUBLE_EQ(ConvertLength(32717, "in", 1), 12.0);
  // Five significant digits at any magnitude: 123.46 and 0.00012346.
  EXPECT_DOUBLE_EQ(RoundTo5Digits(123.456789), 123.46);
  EXPECT_DOUBLE_EQ(RoundTo5Digits(0.000123456789), 0.00012346);
  // Only the third argument differs, and it switches the decimal separator from point to comma.
  EXPECT_EQ(FormatLocal(0.1234, 4, 14), "0.1234");
  EXPECT_EQ(FormatLocal(0.1234, 4, 1), "0,1234");
  const std::pair<std::function<void()>, std::string> unknown[] = {
      {[] { ConvertTemperatureToF("degrees", 1); }, "Unknown temperature unit: 'degrees'"},
      {[] { ConvertDensityToLbFt3("kg/m3", 1); }, "Unknown density unit: 'kg/m3'"},
      {[] { ConvertViscosityToCp("St", 1); }, "Unknown viscosity unit: 'St'"},
      {[] { ConvertLengthToInches("yd", 1); }, "Unknown length unit: 'yd'"},
  };
  // Each call must throw CUnitException quoting the unit; kg/m3 without ³ is unknown although the
  // ³ form converts above, and a call that returns adds a failure.
  for (const auto& [call, message] : unknown) {
    try {
      call();
      ADD_FAILURE() << message;
    } catch (const CUnitException& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

}  // namespace
}  // namespace kivtest
