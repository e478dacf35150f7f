// What an import of a long file costs, counted rather than timed: an Elvix export followed by
// many more rows, as a file put together by hand or by a script may be (the export's own rows
// again and again, a tag that changes from row to row, units that change from row to row).
// Each further row may cost one write and one look at the parameter it names; rows that
// change a value must not have every parameter of the file looked at again, and a row that a
// later row of its parameter overwrote is not written again.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/dev_obj.h"
#include "tests/models_registry/models_app_fixture.h"

namespace kivtest {
namespace {

constexpr uint16_t kEngUnits = 51;

enum class Pattern { kRepeatedRows, kChangingTag, kChangingUnits };

struct CostCase {
  const char* name;
  Pattern pattern;
};

std::ostream& operator<<(std::ostream& os, const CostCase& c) { return os << c.name; }

class ImportCostTest : public ModelsAppTest, public ::testing::WithParamInterface<CostCase> {
 protected:
  // The import into a new Elvix of its template's export followed by `extra` rows of the
  // pattern.
  import_export::ImportResult ImportWith(size_t extra) {
    CKivDoc source(false);
    EXPECT_NE(source.CreateDevice(nullptr, "Elvix"), 0);
    std::vector<std::string> units;
    source.Device()->GetParameterChoiceTexts(kEngUnits, units);
    EXPECT_FALSE(units.empty());
    const std::string exported = import_export::BuildExportText(*source.Device(), "Elvix");
    const std::string rows = exported.substr(exported.find('\n') + 1);
    std::string text = exported;
    size_t at = 0;
    for (size_t added = 0; added < extra; ++added) {
      switch (GetParam().pattern) {
        case Pattern::kChangingTag:
          text += "Tag ID\tT" + std::to_string(added) + "\r\n";
          break;
        case Pattern::kChangingUnits:
          text += "Engineering Units PV1\t" + units[added % units.size()] + "\r\n";
          break;
        case Pattern::kRepeatedRows: {
          const size_t end = rows.find('\n', at);
          text += rows.substr(at, end + 1 - at);
          at = end + 1 >= rows.size() ? 0 : end + 1;
          break;
        }
      }
    }
    CKivDoc target(false);
    EXPECT_NE(target.CreateDevice(nullptr, "Elvix"), 0);
    return import_export::ImportValues(*target.Device(), text, true);
  }
};

// The work of 1,200 more rows against that of 400: the difference is what the 800 rows
// between cost, each at most a write and a look.
TEST_P(ImportCostTest, EachFurtherRowCostsAtMostOneWriteAndOneLook) {
  constexpr size_t kFewer = 400;
  constexpr size_t kMore = 1200;
  const import_export::ImportResult fewer = ImportWith(kFewer);
  const import_export::ImportResult more = ImportWith(kMore);
  ASSERT_EQ(more.rows - fewer.rows, static_cast<int>(kMore - kFewer));
  ASSERT_GE(more.writes, fewer.writes);
  ASSERT_GE(more.looks, fewer.looks);
  EXPECT_LE(more.writes - fewer.writes, kMore - kFewer) << fewer.writes << " writes, then " << more.writes;
  EXPECT_LE(more.looks - fewer.looks, kMore - kFewer) << fewer.looks << " looks, then " << more.looks;
}

const CostCase kCostCases[] = {
    {"TheExportsRowsAgainAndAgain", Pattern::kRepeatedRows},
    {"ATagThatChangesRowByRow", Pattern::kChangingTag},
    {"UnitsThatChangeRowByRow", Pattern::kChangingUnits},
};

INSTANTIATE_TEST_SUITE_P(Files, ImportCostTest, ::testing::ValuesIn(kCostCases),
                         [](const ::testing::TestParamInfo<CostCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kivtest
