// The fluid, element, material and pipe tables: the fixtures load and read back, and each
// damaged variant fails with its exact message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_fixture.h"
#include "wizard/property_tables.h"

namespace table_test {
namespace {

using namespace table_strings;

// A fixture's text with one passage replaced (the passage must be there).
std::string Mutated(const std::string& kind, const std::string& file, const std::string& from,
                    const std::string& to) {
  std::string text = ReadBytes(FixturePath(kind, file));
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct Damage {
  const char* what;
  std::string from;
  std::string to;
  std::string message;  // "" when the table is accepted
};

class KindsTest : public TableTest {
 protected:
  template <class Table>
  void CheckDamage(const std::string& kind, const std::string& fixture,
                   const std::vector<Damage>& cases) {
    for (const Damage& d : cases) {
      WriteBytes(FolderOfKind(kind) + "bad.txt", Mutated(kind, fixture, d.from, d.to));
      EXPECT_EQ(LoadError<Table>("bad"), d.message) << d.what;
    }
  }
};

// ---- fluid ----------------------------------------------------------------------------

TEST_F(KindsTest, WaterLoadsWithItsCurvesAndMolecularWeight) {
  CopyFixture("fluid", "Water.txt");
  CFluidDatabase table;
  ASSERT_EQ(table.Load("Water"), 0);
  CStringX unit1, unit2;
  ASSERT_EQ(table.GetUnits(kLiquidDensity, unit1, unit2), 1);
  EXPECT_EQ(unit1.Str(), "f");
  EXPECT_EQ(unit2.Str(), "lb/ft\xB3");
  ASSERT_EQ(table.GetRowCount(kLiquidDensity), 3);
  double t = 0, d = 0;
  table.GetNumberPair(kLiquidDensity, 2, t, d);
  EXPECT_EQ(t, 212.0);
  EXPECT_EQ(d, 59.83);
  table.GetUnits(kLiquidViscosity, unit1, unit2);
  EXPECT_EQ(unit2.Str(), "cp");
  CStringX weight;
  table.GetMolecularWeightText(weight);
  EXPECT_EQ(weight.Str(), "18.015");
  CStringX name;
  table.GetName(name);
  EXPECT_EQ(name.Str(), "water");
  EXPECT_EQ(table.GetRowCount(kVaporViscosity), 0);
}

TEST_F(KindsTest, SteamWithUpperCaseKeywordsAndDExponents) {
  CopyFixture("fluid", "Steam.txt");
  CFluidDatabase table;
  ASSERT_EQ(table.Load("Steam"), 0);
  double t = 0, v = 0;
  table.GetNumberPair(kVaporViscosity, 1, t, v);
  EXPECT_EQ(t, 300.0);
  EXPECT_DOUBLE_EQ(v, 9.4e-6);
  CStringX weight = "untouched";
  EXPECT_THROW(table.GetMolecularWeightText(weight), CDatabaseException);
}

TEST_F(KindsTest, AmmoniaMolarDensityWithMolecularWeight) {
  CopyFixture("fluid", "Ammonia.txt");
  CFluidDatabase table;
  ASSERT_EQ(table.Load("Ammonia"), 0);
  CStringX unit1, unit2;
  table.GetUnits(kLiquidDensity, unit1, unit2);
  EXPECT_EQ(unit2.Str(), "lbmol/ft^3");
}

TEST_F(KindsTest, DamagedFluidTables) {
  const std::string liquidViscosityLine2 =
      "CFluidDatabase: Error in record 'bad', section 'Liquid Viscosity', line 2.0";
  const std::string densityLine3 =
      "CFluidDatabase: Error in record 'bad', section 'Liquid Density', line 3.0";
  CheckDamage<CFluidDatabase>("fluid", "Water.txt", {
      {"version 1.00 passes", "Version: 1.0", "Version: 1.00", ""},
      {"version 2", "Version: 1.0", "Version: 2",
       "CFluidDatabase: Error in record 'bad' accessing section 'Version'"},
      {"version not a number", "Version: 1.0", "Version: one",
       "CFluidDatabase: Error in record 'bad' accessing section 'Version'"},
      {"no version field", "Version: 1.0", "Release 1.0",
       "CFluidDatabase: Error in record 'bad' accessing section 'Version'"},
      {"empty name", "Name: \"Water\"", "Name: \"\"",
       "CFluidDatabase: Error in record 'bad' accessing section 'Name'"},
      {"viscosity unit is a density unit", "Viscosity: cP", "Viscosity: lb/ft3",
       "CFluidDatabase: Error in record 'bad' accessing value 'Xy Units' in section 'Liquid Viscosity'"},
      {"temperature unit unknown", "Temperature: F\tDensity", "Temperature: degF\tDensity",
       "CFluidDatabase: Error in record 'bad' accessing value 'Xy Units' in section 'Liquid Density'"},
      {"second temperature lower", "100\t0.68", "20\t0.68", liquidViscosityLine2},
      {"equal temperatures pass", "100\t0.68", "32\t0.68", ""},
      {"blank-separated values form one field", "100\t0.68\r\n212\t0.28", "100 0.68\r\n212\t0.28",
       liquidViscosityLine2},
      {"value out of range", "212\t59.83", "212\t2e38", densityLine3},
      {"value not a number", "212\t59.83", "212\tabc", densityLine3},
      {"exponent with three digits", "212\t59.83", "212\t1e100", densityLine3},
      {"a curve without rows takes the next property: field as its third header",
       "32\t1.79\r\n100\t0.68\r\n212\t0.28\r\n", "",
       "CFluidDatabase: Error in record 'bad', section 'Liquid Viscosity', line 1.0"},
      // Units typed in a UTF-8 editor: the first byte of "³" or "°" splits the field, and the
      // message points at that byte.
      {"density unit in UTF-8", "Density: lb/ft3", "Density: lb/ft\xC2\xB3",
       "CFluidDatabase: Error in record 'bad' accessing value 'Xy Units' in section 'Liquid Density'. Line 11 "
       "holds the byte 0xC2, which a table does not read as text: save the file as Windows-1252 (ANSI) text"},
      {"temperature unit in UTF-8", "Temperature: F\tDensity", "Temperature: \xC2\xB0" "F\tDensity",
       "CFluidDatabase: Error in record 'bad' accessing value 'Xy Units' in section 'Liquid Density'. Line 11 "
       "holds the byte 0xC2, which a table does not read as text: save the file as Windows-1252 (ANSI) text"},
      {"the Windows-1252 superscript three passes", "Density: lb/ft3", "Density: lb/ft\xB3", ""},
      {"molecular weight ignored when not molar", "18.015", "0.5", ""},
      {"molecular weight label ignored when not molar", "Molecular Weight\t", "Mass\t", ""},
  });
}

TEST_F(KindsTest, MolecularWeightIsNeededForAMolarDensity) {
  const std::string refused =
      "CFluidDatabase: Error in record 'bad' accessing value 'Molecular Weight' in section "
      "'Fixed Properties'";
  CheckDamage<CFluidDatabase>("fluid", "Ammonia.txt", {
      {"weight 0.5", "17.03", "0.5", refused},
      {"weight 100001", "17.03", "100001", refused},
      {"weight 100000", "17.03", "100000", ""},
      {"weight 1", "17.03", "1", ""},
      {"weight under another label", "molecular weight\t", "mol weight\t", refused},
      {"no fixed properties section",
       "Property: Fixed Properties\r\nLabel:\tValue:\r\nmolecular weight\t17.03\r\n", "", refused},
      {"fixed properties without rows", "molecular weight\t17.03\r\n", "", refused},
      {"lbmol/ft3 spelling", "lbmol/ft\xB3", "lbmol/ft3", ""},
      {"lbmol/ft^3 spelling without weight",
       "lbmol/ft\xB3\r\n-20\t2.40\r\n60\t2.25\r\nProperty: Fixed Properties",
       "lbmol/ft^3\r\n-20\t2.40\r\n60\t2.25\r\nProperty: Other", refused},
      {"mass density needs no weight",
       "lbmol/ft\xB3\r\n-20\t2.40\r\n60\t2.25\r\nProperty: Fixed Properties",
       "lb/ft3\r\n-20\t2.40\r\n60\t2.25\r\nProperty: Other", ""},
  });
}

TEST_F(KindsTest, FluidWithOnlyALiquidViscosityPassesAndAnEmptyVaporCurveFails) {
  WriteTable("Fluid", "only", "Version: 1\nName: X\nProperty: Liquid Viscosity\nT: c\tV: p\n1\t2\n");
  EXPECT_EQ(LoadError<CFluidDatabase>("only"), "");
  WriteTable("Fluid", "empty", "Version: 1\nName: X\nProperty: Vapor Viscosity\nT: c\tV: p\n");
  EXPECT_EQ(LoadError<CFluidDatabase>("empty"),
            "CFluidDatabase: Error in record 'empty' accessing section 'Vapor Viscosity'");
}

TEST_F(KindsTest, AnotherResourceLanguageAcceptsAnyUnit) {
  SetResourceLanguageSource([] { return 3; });
  WriteTable("Fluid", "de", "Version: 1\nName: X\nProperty: Liquid Viscosity\nT: grad\tV: zp\n1\t2\n");
  EXPECT_EQ(LoadError<CFluidDatabase>("de"), "");
  WriteTable("Fluid", "de2", "Version: 1\nName: X\nProperty: Liquid Viscosity\nT:\tV: zp\n1\t2\n");
  EXPECT_EQ(LoadError<CFluidDatabase>("de2"),
            "CFluidDatabase: Error in record 'de2' accessing value 'Xy Units' in section 'Liquid "
            "Viscosity'");
}

// ---- element --------------------------------------------------------------------------

TEST_F(KindsTest, OrificePlateLoadsWithItsConstants) {
  CopyFixture("element", "Orifice Plate.txt");
  CElemDatabase table;
  ASSERT_EQ(table.Load("Orifice Plate"), 0);
  CStringX text;
  table.GetReynoldsExponentText(text);
  EXPECT_EQ(text.Str(), "0.75");
  table.GetR1Text(text);
  EXPECT_EQ(text.Str(), "(1-beta^4)^0.5");
  table.GetR2Text(text);
  EXPECT_EQ(text.Str(), "bore*pipe/(pipe-bore)");
  uint16_t flags = 0xFFFF;
  table.GetFluidStates(flags);
  EXPECT_EQ(flags, fluid_state::kLiquid | fluid_state::kGas);
  bool pitot = true;
  table.IsPitot(pitot);
  EXPECT_FALSE(pitot);
}

TEST_F(KindsTest, DamagedElementTables) {
  const auto value = [](const char* name) {
    return std::string("CElemDatabase: Error in record 'bad' accessing value '") + name +
           "' in section 'Element Configuration'";
  };
  CheckDamage<CElemDatabase>("element", "Orifice Plate.txt", {
      {"exponent 0.5", "\t0.75", "\t0.5", ""},
      {"exponent 0.6", "\t0.75", "\t0.6", value("Reynolds Exponent")},
      {"exponent as an expression", "\t0.75", "\t1/2", value("Reynolds Exponent")},
      {"exponent label", "Reynolds Exponent", "Reynolds Power", value("Reynolds Exponent")},
      {"R1 with another name", "(1-beta^4)^0.5", "(1-ratio^4)^0.5", value("R1")},
      {"R1 empty", "(1-beta^4)^0.5", "\"\"", value("R1")},
      {"R2 unbalanced", "bore*pipe/(pipe-bore)", "bore*pipe/(pipe-bore", value("R2")},
      // Expressions that table files have always held load: an operator at the end, a
      // bracket straight after a number, an operator at the start of a bracket.
      {"R1 ending in an operator", "(1-beta^4)^0.5", "(1-beta^4)^0.5*", ""},
      {"R2 with a bracket after a number", "bore*pipe/(pipe-bore)", "2(bore*pipe)/(pipe-bore)", ""},
      {"R2 with an operator after a bracket", "bore*pipe/(pipe-bore)", "bore*pipe/(*pipe-bore)", ""},
      {"R2 with two operators", "bore*pipe/(pipe-bore)", "bore*/pipe", value("R2")},
      {"yes/no words pass", "Steam\tNo", "Steam\tnope", ""},
      {"true fails", "Steam\tNo", "Steam\ttrue", value("Steam")},
      {"pitot label", "Pitot\tNo", "Pilot\tNo", value("Pitot")},
      {"six rows", "Pitot\tNo\r\n", "", "CElemDatabase: Error in record 'bad' accessing section 'Element Configuration'"},
      {"rows out of order", "Liquid\tYes\r\nGas\tYes", "Gas\tYes\r\nLiquid\tYes", value("Liquid")},
      {"rows after the seventh are ignored", "Pitot\tNo\r\n", "Pitot\tYes\r\nExtra\tjunk\r\n", ""},
  });
}

TEST_F(KindsTest, ElementFlagsFollowTheYesRows) {
  WriteTable("Element", "pitot",
             Mutated("element", "Orifice Plate.txt", "Liquid\tYes\r\nGas\tYes\r\nSteam\tNo\r\nPitot\tNo",
                     "Liquid\tno\r\nGas\tyes\r\nSteam\tY\r\nPitot\tYES"));
  CElemDatabase table;
  ASSERT_EQ(table.Load("pitot"), 0);
  uint16_t flags = 0;
  table.GetFluidStates(flags);
  EXPECT_EQ(flags, fluid_state::kGas | fluid_state::kSteam);
  bool pitot = false;
  table.IsPitot(pitot);
  EXPECT_TRUE(pitot);
}

// ---- material -------------------------------------------------------------------------

TEST_F(KindsTest, MaterialCoefficientByTemperature) {
  WriteTable("Material", "steps",
             "Version: 1\nName: Steps\nProperty: Expansion Coefficient\nFrom: f\tTo: f\tC: x\n"
             "0\t100\t1\n100\t200\t2\n200\t300\t3\n");
  CMatDatabase table;
  ASSERT_EQ(table.Load("steps"), 0);
  const std::pair<double, double> cases[] = {{150, 2}, {-10, 1}, {500, 3}, {100, 2}, {0, 1}};
  for (const auto& [temperature, expected] : cases) {
    double coefficient = -1;
    EXPECT_EQ(table.GetExpansionCoefficient(temperature, coefficient), 0);
    EXPECT_EQ(coefficient, expected) << temperature;
  }
  CMatDatabase empty;
  double untouched = 42;
  EXPECT_EQ(empty.GetExpansionCoefficient(10, untouched), -1);
  EXPECT_EQ(untouched, 42);
}

TEST_F(KindsTest, StainlessFixtureLoads) {
  CopyFixture("material", "316 SS.txt");
  CMatDatabase table;
  ASSERT_EQ(table.Load("316 SS"), 0);
  double coefficient = 0;
  table.GetExpansionCoefficient(150, coefficient);
  EXPECT_DOUBLE_EQ(coefficient, 8.9e-6);
}

TEST_F(KindsTest, DamagedMaterialTables) {
  const std::string units =
      "CMatDatabase: Error in record 'bad' accessing value 'Xy Units' in section 'Expansion "
      "Coefficient'";
  CheckDamage<CMatDatabase>("material", "316 SS.txt", {
      {"column 2 a length", "To: F", "To: in", units},
      {"no section", "Property: Expansion Coefficient", "Property: Expansion", units},
      {"no rows", "-325\t0\t7.8e-6\r\n0\t100\t8.8e-6\r\n100\t200\t8.9E-6\r\n200\t700\t9.3e-6\r\n", "",
       "CMatDatabase: Error in record 'bad' accessing section 'Expansion Coefficient'"},
      {"start decreases", "100\t200\t8.9E-6", "-400\t200\t8.9E-6",
       "CMatDatabase: Error in record 'bad', section 'Expansion Coefficient', line 3.0"},
      {"third cell not a number", "9.3e-6", "high",
       "CMatDatabase: Error in record 'bad', section 'Expansion Coefficient', line 4.0"},
      {"third cell out of range", "7.8e-6", "1.5e40",
       "CMatDatabase: Error in record 'bad', section 'Expansion Coefficient', line 1.0"},
  });
}

// ---- pipe -----------------------------------------------------------------------------

TEST_F(KindsTest, PipeScheduleLoads) {
  CopyFixture("pipe", "Schedule 40.txt");
  CPipeDatabase table;
  ASSERT_EQ(table.Load("Schedule 40"), 0);
  ASSERT_EQ(table.GetRowCount(kPipeSchedule), 4);
  double nominal = 0, inside = 0;
  table.GetNumberPair(kPipeSchedule, 1, nominal, inside);
  EXPECT_EQ(nominal, 1.0);
  EXPECT_EQ(inside, 1.049);
  CStringX u1, u2;
  table.GetUnits(kPipeSchedule, u1, u2);
  EXPECT_EQ(u1.Str(), "in");
  EXPECT_EQ(u2.Str(), "in");
}

TEST_F(KindsTest, DamagedPipeTables) {
  CheckDamage<CPipeDatabase>("pipe", "Schedule 40.txt", {
      {"zero diameter", "1\t1.049", "1\t0",
       "CPipeDatabase: Error in record 'bad', section 'Pipe Schedule', line 2.0"},
      {"negative size", "4\t4.026", "-4\t4.026",
       "CPipeDatabase: Error in record 'bad', section 'Pipe Schedule', line 4.0"},
      {"unit not a length", "Inside Diameter: in", "Inside Diameter: lb",
       "CPipeDatabase: Error in record 'bad' accessing value 'Xy Units' in section 'Pipe Schedule'"},
      {"mm passes", "Inside Diameter: in", "Inside Diameter: mm", ""},
      {"no section", "Property: Pipe Schedule", "Property: Pipes",
       "CPipeDatabase: Error in record 'bad' accessing value 'Xy Units' in section 'Pipe Schedule'"},
  });
}

}  // namespace
}  // namespace table_test
