// The table base: the grammar of sections, headers and rows, the row getters, units,
// number syntax, listing, and the load failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_fixture.h"
#include "wizard/property_table.h"
#include "wizard/property_tables.h"

namespace table_test {
namespace {

using V = std::vector<std::string>;
using namespace table_strings;

// The base table with its own (accept-all) check, reading the fluid folder.
class PlainTable : public CDatabase {
 public:
  explicit PlainTable(const std::string& folder) { SetFolder(folder); }
};

class DatabaseTest : public TableTest {
 protected:
  // Loads text as the table "t" of the fluid folder with the accept-all check.
  void LoadPlain(PlainTable& table, const std::string& text) {
    WriteTable("Fluid", "t", text);
    ASSERT_EQ(table.Load("t"), 0);
  }
  // Rows of a section (by its text) as "v1|v2|v3".
  static V Rows(const PlainTable& table, unsigned sectionId) {
    V rows;
    for (uint16_t r = 0; r < table.GetRowCount(sectionId); ++r) {
      CStringX a, b, c;
      table.GetTextTriple(sectionId, r, a, b, c);
      rows.push_back(a.Str() + "|" + b.Str() + "|" + c.Str());
    }
    return rows;
  }
};

constexpr const char* kHead = "Version: 1\r\nName: Test\r\n";

TEST_F(DatabaseTest, ReadsVersionNameSectionsHeadersAndRows) {
  PlainTable table(Folder("Fluid"));
  LoadPlain(table, std::string(kHead) +
                       "Property: Liquid Viscosity\r\nTemperature: F\tViscosity: CP\r\n"
                       "32\t1.79\r\n\"100\"\t0.68\r\n"
                       "Property: Expansion Coefficient\r\nFrom: F\tTo: F\tCoeff: x\r\n"
                       "1\t2\t3\r\n4\t5\t6\r\n");
  CStringX version, name;
  table.GetVersion(version);
  table.GetName(name);
  EXPECT_EQ(version.Str(), "1");
  EXPECT_EQ(name.Str(), "test");
  EXPECT_EQ(table.GetFileName(), "t");
  EXPECT_EQ(Rows(table, kLiquidViscosity), (V{"32|1.79|", "100|0.68|"}));
  EXPECT_EQ(Rows(table, kExpansionCoefficient), (V{"1|2|3", "4|5|6"}));
  CStringX u1 = "keep", u2 = "keep";
  EXPECT_EQ(table.GetUnits(kLiquidViscosity, u1, u2), 1);
  EXPECT_EQ(u1.Str(), "f");
  EXPECT_EQ(u2.Str(), "cp");
  V sections;
  table.ListSections(sections);
  EXPECT_EQ(sections, (V{"expansion coefficient", "liquid viscosity"}));
}

TEST_F(DatabaseTest, GrammarEdgeCases) {
  struct Case {
    const char* what;
    std::string body;
    unsigned section;
    V rows;
  };
  const Case cases[] = {
      {"two values separated by blanks only make one field",
       "Property: Liquid Density\r\nT: f\tD: lb/ft3\r\n100 0.2\t7\r\n", kLiquidDensity,
       {"100 0.2|7|"}},
      {"quotes become blanks, then the ends are trimmed",
       "Property: Liquid Density\r\nT: f\tD: lb/ft3\r\n\"1\"\ta\"b\r\n", kLiquidDensity,
       {"1|a b|"}},
      {"a field of blanks is an empty value that takes a place",
       "Property: Liquid Density\r\nT: f\tD: lb/ft3\r\n   \t5\r\n6\t7\r\n", kLiquidDensity,
       {"|5|", "6|7|"}},
      {"an unfinished last row is dropped",
       "Property: Liquid Density\r\nT: f\tD: lb/ft3\r\n1\t2\r\n3\r\n", kLiquidDensity, {"1|2|"}},
      {"a two-column section with an odd count takes property: as a value",
       "Property: Liquid Density\r\nT: f\tD: lb/ft3\r\n1\t2\r\n3\r\nProperty: Pipe Schedule\r\n"
       "N: in\tD: in\r\n4\t5\r\n",
       kLiquidDensity, {"1|2|", "3|property: pipe schedule|", "n: in|d: in|", "4|5|"}},
      {"fields without a colon before the first header are skipped",
       "Property: Pipe Schedule\r\njunk\r\nmore\r\nN: in\tD: in\r\n1\t2\r\n", kPipeSchedule,
       {"1|2|"}},
      {"after three headers a colon field is a value",
       "Property: Expansion Coefficient\r\nA: f\tB: f\tC: x\tD: y\r\n1\t2\r\n", kExpansionCoefficient,
       {"d: y|1|2"}},
      {"a later section of the same name replaces the earlier one",
       "Property: Pipe Schedule\r\nN: in\tD: in\r\n1\t2\r\nProperty: Pipe Schedule\r\n"
       "N: in\tD: in\r\n3\t4\r\n",
       kPipeSchedule, {"3|4|"}},
      {"upper-case keywords and values are lower-cased",
       "PROPERTY: PIPE SCHEDULE\r\nN: IN\tD: IN\r\nABC\tDEF\r\n", kPipeSchedule, {"abc|def|"}},
      {"0xFF in the middle ends the data",
       "Property: Pipe Schedule\r\nN: in\tD: in\r\n1\t2\r\n3\t4\xFF\r\n5\t6\r\n", kPipeSchedule,
       {"1|2|", "3|4|"}},
  };
  for (const Case& c : cases) {
    PlainTable table(Folder("Fluid"));
    LoadPlain(table, std::string(kHead) + c.body);
    EXPECT_EQ(Rows(table, c.section), c.rows) << c.what;
  }
}

TEST_F(DatabaseTest, OneColumnSectionWithoutValuesSwallowsTheNextSection) {
  PlainTable table(Folder("Fluid"));
  LoadPlain(table, std::string(kHead) +
                       "Property: Fixed Properties\r\nLabel: x\r\n"
                       "Property: Pipe Schedule\r\nN: in\tD: in\r\n1\t2\r\n");
  V sections;
  table.ListSections(sections);
  EXPECT_EQ(sections, V{"fixed properties"});
  CStringX u1, u2;
  table.GetUnits(kFixedProperties, u1, u2);
  EXPECT_EQ(u2.Str(), "pipe schedule");
}

TEST_F(DatabaseTest, KeywordValueIsTheTextAfterTheFirstColon) {
  PlainTable table(Folder("Fluid"));
  LoadPlain(table, "junk\r\nmy version: 1: 2\r\nName:   \"Heavy \"Oil\"  \r\n");
  CStringX version, name;
  table.GetVersion(version);
  table.GetName(name);
  EXPECT_EQ(version.Str(), "1: 2");
  EXPECT_EQ(name.Str(), "heavy  oil");
  V sections;
  table.ListSections(sections);
  EXPECT_TRUE(sections.empty());
}

TEST_F(DatabaseTest, GettersConvertNumbersAndRefuseMissingSectionsAndRows) {
  PlainTable table(Folder("Fluid"));
  LoadPlain(table, std::string(kHead) +
                       "Property: Expansion Coefficient\r\nA: f\tB: f\tC: x\r\n"
                       "1.5d3\t 2e2x\tabc\r\n");
  double n1 = 0, n2 = 0, n3 = -1;
  table.GetNumberTriple(kExpansionCoefficient, 0, n1, n2, n3);
  EXPECT_EQ(n1, 1500.0);
  EXPECT_EQ(n2, 200.0);
  EXPECT_EQ(n3, 0.0);
  CStringX text;
  double value = 0;
  table.GetValue(kExpansionCoefficient, 0, text, value);
  EXPECT_EQ(text.Str(), "1.5d3");
  EXPECT_EQ(value, 200.0);
  table.GetValuePair(kExpansionCoefficient, 0, text, n2, n3);
  EXPECT_EQ(n2, 200.0);
  EXPECT_EQ(n3, 0.0);

  EXPECT_EQ(table.GetRowCount(kPipeSchedule), 0);
  CStringX u1 = "keep", u2 = "keep";
  EXPECT_EQ(table.GetUnits(kPipeSchedule, u1, u2), 0);
  EXPECT_EQ(u1.Str(), "keep");
  EXPECT_EQ(u2.Str(), "keep");

  const std::string missing = "CDatabase: Error in record 't' accessing section 'Pipe Schedule'";
  try {
    table.GetNumberPair(kPipeSchedule, 0, n1, n2);
    ADD_FAILURE() << "no exception";
  } catch (const CDatabaseException& e) {
    EXPECT_EQ(e.Message().Str(), missing);
  }
  // A row beyond the section is refused the same way instead of reading past the rows.
  EXPECT_THROW(table.GetNumberPair(kExpansionCoefficient, 1, n1, n2), CDatabaseException);
  CStringX a, b;
  EXPECT_THROW(table.GetTextPair(kExpansionCoefficient, 65535, a, b), CDatabaseException);
}

TEST_F(DatabaseTest, SectionIdWithCapitalLettersNeverFindsASection) {
  host.strings[99999] = "Pipe Schedule";
  PlainTable table(Folder("Fluid"));
  LoadPlain(table, std::string(kHead) + "Property: Pipe Schedule\r\nN: in\tD: in\r\n1\t2\r\n");
  EXPECT_EQ(table.GetRowCount(99999), 0);
  EXPECT_EQ(table.GetRowCount(kPipeSchedule), 1);
}

TEST_F(DatabaseTest, IsNumber) {
  struct Case {
    std::string text;
    bool number;
  };
  const Case cases[] = {
      {"1.5E+03", true}, {".5", true},   {"5.", true},      {"-.5", true},   {"1E+", true},
      {"E5", true},      {" 12 ", true}, {"1.5d3", true},   {"-E5", true},   {"1e05", true},
      {"1e-0007", true}, {"0", true},    {"1e99", true},    {"1E100", false}, {"1.2.3", false},
      {"+-1", false},    {".E5", false}, {"1,5", false},    {"", false},     {"   ", false},
      {".", false},      {"-", false},   {"1e5.", false},   {"1-", false},   {"1e+-5", false},
      {"12345678901234567890", true},    {"123456789012345678901", false},  {"abc", false},
      {"1e", false},     {"\"1\"", false}, {"1 2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CDatabase::IsNumber(c.text), c.number) << "'" << c.text << "'";
}

TEST_F(DatabaseTest, CanonicalUnitAndUnitChecks) {
  struct Form {
    std::string in;
    std::string out;
  };
  const Form forms[] = {
      {"in", "in"},           {"ft", "ft"},
      {"lb/ft*sec", "lb/ft*sec"}, {"lbmol/ft^3", "lbmol/ft^3"},
      {"lbmol/ft\xB3", "lbmol/ft^3"}, {"lbmol/ft3", "lbmol/ft^3"},
      {"lb/ft^3", "lb/ft\xB3"}, {"lb/ft\xB3", "lb/ft\xB3"},
      {"lb/ft3", "lb/ft\xB3"},  {"kg/m3", "kg/m\xB3"},
      {"kg/m^3", "kg/m\xB3"}, {"g/cm3", "g/cm\xB3"}, {"g/cm^3", "g/cm\xB3"}, {"kg/l", "kg/l"},
      {"IN", "IN"},
  };
  for (const Form& f : forms) {
    std::string unit = f.in;
    CDatabase::CanonicalUnit(unit);
    EXPECT_EQ(unit, f.out) << f.in;
  }

  EXPECT_TRUE(IsLengthUnit("in"));
  EXPECT_TRUE(IsLengthUnit("mm"));
  EXPECT_FALSE(IsLengthUnit("yd"));
  EXPECT_TRUE(IsTemperatureUnit("r"));
  EXPECT_FALSE(IsTemperatureUnit("degf"));
  EXPECT_TRUE(IsViscosityUnit("p"));
  EXPECT_TRUE(IsViscosityUnit("cps"));
  EXPECT_FALSE(IsViscosityUnit("cP"));  // the table's units are lower case
  EXPECT_TRUE(IsDensityUnit("sg (h2o @ 60f)"));
  EXPECT_TRUE(IsDensityUnit("sg (h20 @ 68f)"));
  EXPECT_TRUE(IsDensityUnit("kg/m\xB3"));
  EXPECT_FALSE(IsDensityUnit("lb/ft\xB2"));

  // Under another resource language any non-empty unit passes; an empty one never does.
  SetResourceLanguageSource([] { return 7; });
  EXPECT_TRUE(IsLengthUnit("zoll"));
  EXPECT_TRUE(IsDensityUnit("x"));
  EXPECT_FALSE(IsTemperatureUnit(""));
  EXPECT_FALSE(IsViscosityUnit(""));
}

TEST_F(DatabaseTest, LoadFailuresNameTheTable) {
  EXPECT_EQ(LoadError<CFluidDatabase>("nosuch"), "CFluidDatabase: Exception in record nosuch");
  fs::create_directories(Folder("Pipe") + "dir.txt");
  EXPECT_EQ(LoadError<CPipeDatabase>("dir"), "CPipeDatabase: Exception in record dir");

  host.optionStrings.erase("ElementPath");
  EXPECT_EQ(LoadError<CElemDatabase>("any"), "CElemDatabase: Exception in record any");
}

TEST_F(DatabaseTest, FolderComesFromTheApplicationSettings) {
  EXPECT_EQ(CFluidDatabase().GetFolder(), Folder("Fluid"));
  EXPECT_EQ(CPipeDatabase().GetFolder(), Folder("Pipe"));
  EXPECT_EQ(CElemDatabase().GetFolder(), Folder("Element"));
  EXPECT_EQ(CMatDatabase().GetFolder(), Folder("Material"));
  host.hasApplication = false;
  EXPECT_EQ(CFluidDatabase().GetFolder(), "");
  std::vector<std::string> names = {"stale"};
  EXPECT_EQ(CFluidDatabase().ListTables(names), -1);
}

TEST_F(DatabaseTest, FolderWithoutTrailingSlashIsTheSameFolder) {
  CopyFixture("pipe", "Schedule 40.txt");
  host.optionStrings["PipePath"] = (root / "Pipe").string();  // no '/'
  CPipeDatabase table;
  EXPECT_EQ(table.Load("Schedule 40"), 0);
  std::vector<std::string> names;
  EXPECT_EQ(table.ListTables(names), 0);
  EXPECT_EQ(names, V{"Schedule 40"});
}

TEST_F(DatabaseTest, ListTablesAndTableExists) {
  CFluidDatabase table;
  std::vector<std::string> names = {"stale"};
  EXPECT_EQ(table.ListTables(names), -1);
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(table.TableExists("water"));
  for (const char* file : {"water.txt", "Ammonia.TXT", "brine.v2.txt", "notes.doc"}) {
    WriteBytes(Folder("Fluid") + file, "x");
  }
  EXPECT_EQ(table.ListTables(names), 0);
  EXPECT_EQ(names, (V{"Ammonia", "brine.v2", "water"}));
  EXPECT_TRUE(table.TableExists("water"));
  EXPECT_TRUE(table.TableExists("WATER"));
  EXPECT_TRUE(table.TableExists("ammonia"));
  EXPECT_FALSE(table.TableExists("notes"));
  EXPECT_FALSE(table.TableExists("brine"));
}

TEST_F(DatabaseTest, LoadFindsTheTableWithoutRegardToCase) {
  WriteBytes(Folder("Pipe") + "SCHEDULE 40.TXT", ReadBytes(FixturePath("pipe", "Schedule 40.txt")));
  CPipeDatabase table;
  EXPECT_EQ(table.Load("schedule 40"), 0);
  EXPECT_EQ(table.GetFileName(), "schedule 40");
  EXPECT_EQ(table.GetRowCount(kPipeSchedule), 4);
}

TEST_F(DatabaseTest, ASecondLoadReplacesTheFirst) {
  PlainTable table(Folder("Fluid"));
  LoadPlain(table, std::string(kHead) + "Property: Pipe Schedule\r\nN: in\tD: in\r\n1\t2\r\n");
  LoadPlain(table, "Version: 2\r\nName: Other\r\nProperty: Liquid Density\r\nT: f\tD: x\r\n3\t4\r\n");
  V sections;
  table.ListSections(sections);
  EXPECT_EQ(sections, V{"liquid density"});
  CStringX name;
  table.GetName(name);
  EXPECT_EQ(name.Str(), "other");
}

}  // namespace
}  // namespace table_test
