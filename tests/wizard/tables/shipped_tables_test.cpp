// The property tables shipped in data/tables: every file loads through its table class,
// the curves the wizard fits are there, and the element equations evaluate, as the
// discharge-coefficient page evaluates them, to the standards' formulas.

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/number_text.h"
#include "tests/wizard/tables/table_fixture.h"
#include "wizard/property_tables.h"
#include "wizard/sensor_table.h"

namespace table_test {
namespace {

const std::string kShipped = std::string(KIV_FIXTURES_DIR) + "/../../data/tables/";

class ShippedTablesTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    for (const auto& [setting, folder] :
         {std::pair{"FluidPath", "Fluid"}, {"ElementPath", "Element"}, {"MaterialPath", "Material"},
          {"PipePath", "PipeSchedule"}, {"SensorPath", "Sensor"}}) {
      host.optionStrings[setting] = kShipped + folder + "/";
    }
  }
};

TEST_F(ShippedTablesTest, EveryFileLoadsThroughItsTableClass) {
  struct Kind {
    const char* name;
    std::function<std::unique_ptr<CDatabase>()> make;
    size_t atLeast;
  };
  const Kind kinds[] = {
      {"fluid", [] { return std::make_unique<CFluidDatabase>(); }, 7},
      {"element", [] { return std::make_unique<CElemDatabase>(); }, 8},
      {"material", [] { return std::make_unique<CMatDatabase>(); }, 4},
      {"pipe", [] { return std::make_unique<CPipeDatabase>(); }, 4},
      {"sensor", [] { return std::make_unique<CSensorDatabase>(); }, 18},
  };
  for (const Kind& kind : kinds) {
    std::vector<std::string> names;
    ASSERT_EQ(kind.make()->ListTables(names), 0) << kind.name;
    EXPECT_GE(names.size(), kind.atLeast) << kind.name;
    for (const std::string& name : names) {
      std::unique_ptr<CDatabase> table = kind.make();
      try {
        EXPECT_EQ(table->Load(name), 0);
      } catch (const CDatabaseException& e) {
        ADD_FAILURE() << kind.name << " " << name << ": " << e.Message().Str();
      }
    }
  }
}

TEST_F(ShippedTablesTest, FluidsHoldTheCurvesTheFitsRead) {
  // An order-4 fit needs five points in the range; the steam route reads the vapor curve of
  // the table the page names "WATER".
  const struct {
    const char* name;
    bool liquid;
  } fluids[] = {{"WATER", true}, {"Ammonia", true}, {"Air", false}, {"Nitrogen", false},
                {"Oxygen", false}, {"Carbon Dioxide", false}, {"Methane", false}};
  for (const auto& fluid : fluids) {
    SCOPED_TRACE(fluid.name);
    CFluidDatabase table;
    ASSERT_NO_THROW(table.Load(fluid.name));
    EXPECT_GE(table.GetRowCount(table_strings::kVaporViscosity), 5);
    if (fluid.liquid) {
      EXPECT_GE(table.GetRowCount(table_strings::kLiquidViscosity), 5);
      EXPECT_GE(table.GetRowCount(table_strings::kLiquidDensity), 5);
    }
    CStringX weight;
    table.GetMolecularWeightText(weight);
    EXPECT_GT(weight.Evaluate(), 1.0);
  }
}

TEST_F(ShippedTablesTest, ElementEquationsEvaluateToTheStandardsFormulas) {
  const double pipe = 4.026;
  const double bore = 2.013;
  const double b = bore / pipe;
  const double stolz = 0.5959 + 0.0312 * std::pow(b, 2.1) - 0.1840 * std::pow(b, 8);
  const double stolzReynolds = 0.0029 * std::pow(b, 2.5) * std::pow(1e6, 0.75);
  const double taps = std::pow(b, 4) / (1 - std::pow(b, 4));
  const struct {
    const char* name;
    double exponent;
    double r1;
    double r2;
    bool pitot;
  } elements[] = {
      // At 4.026 in the flange taps' L1 = 1 / 4.026 = 0.2484 stays below 0.4333: 0.0900 L1.
      {"Orifice Flange Taps", 0.75, stolz + 0.0900 / pipe * taps - 0.0337 / pipe * std::pow(b, 3), stolzReynolds,
       false},
      {"Orifice Corner Taps", 0.75, stolz, stolzReynolds, false},
      {"Orifice Radius Taps", 0.75, stolz + 0.0390 * taps - 0.0337 * 0.47 * std::pow(b, 3), stolzReynolds, false},
      {"ISA 1932 Nozzle", 0.5, 0.9900 - 0.2262 * std::pow(b, 4.1), 0, false},
      {"Long Radius Nozzle", 0.5, 0.9965, -0.00653 * std::pow(b, 0.5) * 1e3, false},
      {"Venturi Nozzle", 0.5, 0.9858 - 0.196 * std::pow(b, 4.5), 0, false},
      {"Venturi Machined", 0.5, 0.995, 0, false},
      {"Venturi Rough Cast", 0.5, 0.984, 0, false},
      {"Venturi Welded", 0.5, 0.985, 0, false},
      {"Pitot Tube", 0.5, 1, 0, true},
  };
  for (const auto& element : elements) {
    SCOPED_TRACE(element.name);
    CElemDatabase table;
    ASSERT_NO_THROW(table.Load(element.name));
    CStringX exponent, r1, r2;
    table.GetReynoldsExponentText(exponent);
    table.GetR1Text(r1);
    table.GetR2Text(r2);
    EXPECT_EQ(exponent.Evaluate(), element.exponent);
    // Substituted as the discharge-coefficient page does it.
    for (CStringX* expression : {&r1, &r2}) {
      expression->Replace("pipe", FormatDouble(pipe, 14));
      expression->Replace("bore", FormatDouble(bore, 14));
      expression->Replace("beta", FormatDouble(b, 14));
    }
    EXPECT_NEAR(r1.Evaluate(), element.r1, 1e-9);
    EXPECT_NEAR(r2.Evaluate(), element.r2, 1e-3);
    uint16_t states = 0;
    table.GetFluidStates(states);
    EXPECT_EQ(states, 7);
    bool pitot = false;
    table.IsPitot(pitot);
    EXPECT_EQ(pitot, element.pitot);
  }
}

// The flange-tap orifice's R1 against figures worked out by hand from the 1991 equation
// C = 0.5959 + 0.0312 b^2.1 - 0.1840 b^8 + 0.0900 L1 b^4/(1-b^4) - 0.0337 L2 b^3 (+ the
// Reynolds term, which is R2), with L1 = L2 = 1 in / D and the coefficient of b^4/(1-b^4)
// taken as 0.0390 once L1 >= 0.4333 (D <= 58.6 mm).
TEST_F(ShippedTablesTest, FlangeTapsCapTheirTapTermAtSmallPipes) {
  const struct {
    double pipe;
    double beta;
    double r1;
  } cases[] = {
      // 1 in schedule 40: L1 = 0.95329, capped. b = 0.7: b^2.1 = 0.47283094, b^8 = 0.05764801,
      // b^4/(1-b^4) = 0.2401/0.7599 = 0.31596263, b^3 = 0.343.
      // 0.5959 + 0.01475233 - 0.01060723 + 0.0390 * 0.31596263 - 0.0337 * 0.95329 * 0.343
      {1.049, 0.7, 0.60134847},
      // 2 in schedule 40: L1 = 0.48379, capped. b = 0.75: b^2.1 = 0.54654843,
      // b^8 = 0.10011292, b^4/(1-b^4) = 0.46285714, b^3 = 0.421875.
      {2.067, 0.75, 0.60570479},
      // 8 in schedule 40: L1 = 0.12530, not capped: 0.0900 * 0.12530 = 0.01127678.
      {7.981, 0.7, 0.60215981},
  };
  CElemDatabase table;
  ASSERT_NO_THROW(table.Load("Orifice Flange Taps"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pipe);
    CStringX r1;
    table.GetR1Text(r1);
    r1.Replace("pipe", FormatDouble(c.pipe, 14));
    r1.Replace("bore", FormatDouble(c.pipe * c.beta, 14));
    r1.Replace("beta", FormatDouble(c.beta, 14));
    ASSERT_TRUE(r1.IsValidExpression());
    EXPECT_NEAR(r1.Evaluate(), c.r1, 5e-8);
  }
}

TEST_F(ShippedTablesTest, MaterialsAndSchedulesAnswerTheirValues) {
  CMatDatabase steel;
  ASSERT_NO_THROW(steel.Load("316 SS"));
  double alpha = 0;
  EXPECT_EQ(steel.GetExpansionCoefficient(68, alpha), 0);
  EXPECT_DOUBLE_EQ(alpha, 9.25e-6);

  CPipeDatabase schedule;
  ASSERT_NO_THROW(schedule.Load("Schedule 40"));
  const uint16_t rows = schedule.GetRowCount(table_strings::kPipeSchedule);
  ASSERT_GT(rows, 10);
  double nominal = 0, inside = 0;
  schedule.GetNumberPair(table_strings::kPipeSchedule, 0, nominal, inside);
  EXPECT_EQ(nominal, 0.5);
  EXPECT_EQ(inside, 0.622);
  // Nominal sizes ascend: the wizard's pipe list keeps the file's order.
  double previous = 0;
  for (uint16_t row = 0; row < rows; ++row) {
    schedule.GetNumberPair(table_strings::kPipeSchedule, row, nominal, inside);
    EXPECT_GT(nominal, previous);
    previous = nominal;
  }
}

// Inside diameters of the pipe standards' own tables (outside diameter less two walls), in
// inches, for the sizes a flow meter is most often fitted to.
TEST_F(ShippedTablesTest, SchedulesGiveTheStandardsInsideDiameters) {
  const struct {
    const char* schedule;
    double nominal;
    double inside;
  } rows[] = {
      {"Schedule 40", 1, 1.049},   {"Schedule 40", 2, 2.067},  {"Schedule 40", 4, 4.026},
      {"Schedule 40", 12, 11.938}, {"Schedule 80", 2, 1.939},  {"Schedule 80", 4, 3.826},
      {"Schedule 160", 2, 1.687},  {"Schedule 160", 4, 3.438}, {"Schedule 10S", 2, 2.157},
      {"Schedule 10S", 4, 4.260},
  };
  for (const auto& expected : rows) {
    SCOPED_TRACE(std::string(expected.schedule) + " " + std::to_string(expected.nominal));
    CPipeDatabase schedule;
    ASSERT_NO_THROW(schedule.Load(expected.schedule));
    bool found = false;
    for (uint16_t row = 0; row < schedule.GetRowCount(table_strings::kPipeSchedule); ++row) {
      double nominal = 0, inside = 0;
      schedule.GetNumberPair(table_strings::kPipeSchedule, row, nominal, inside);
      if (nominal != expected.nominal) continue;
      found = true;
      EXPECT_EQ(inside, expected.inside);
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace table_test
