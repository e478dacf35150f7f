// The custom-sensor table: its header keywords, the 35 labelled rows and their checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_fixture.h"
#include "wizard/sensor_table.h"

namespace table_test {
namespace {

using namespace table_strings;

// Fixture reads the sample table, Replaced swaps the first match of one piece of text, and ErrorOf
// stores the result as "bad" and returns its load error, or "" when the load succeeds.
class SensorTest : public TableTest {
 protected:
  std::string Fixture() const { return ReadBytes(FixturePath("sensor", "PT100 Custom.txt")); }
  std::string Replaced(const std::string& from, const std::string& to) const {
    std::string text = Fixture();
    const size_t at = text.find(from);
    // A search text that is missing fails the case here, and the fixture is then returned
    // unchanged.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }
  std::string ErrorOf(const std::string& text) {
    WriteTable("Sensor", "bad", text);
    return LoadError<CSensorDatabase>("bad");
  }
};

// Header texts and labels come back lower-cased: the file's "Sensor Type: RTD" reads as "rtd" and
// its "Segment 4(limit)" as "segment 4(limit)".
TEST_F(SensorTest, FixtureLoadsWithHeaderTextsAndRows) {
  CopyFixture("sensor", "PT100 Custom.txt");
  CSensorDatabase table;
  EXPECT_EQ(table.GetFolder(), Folder("Sensor"));
  ASSERT_EQ(table.Load("PT100 Custom"), 0);
  CStringX text;
  table.GetSensorId(text);
  EXPECT_EQ(text.Str(), "4711");
  table.GetSensorType(text);
  EXPECT_EQ(text.Str(), "rtd");
  table.GetSegmentCount(text);
  EXPECT_EQ(text.Str(), "3");
  table.GetConfiguration(text);
  EXPECT_EQ(text.Str(), "4-wire");
  // The configuration section must hold exactly 35 rows, the last labelled "dl curve d".
  ASSERT_EQ(table.GetRowCount(kSensorConfiguration), 35);
  CStringX label;
  double value = 0;
  table.GetValue(kSensorConfiguration, 3, label, value);
  EXPECT_EQ(label.Str(), "segment 4(limit)");
  EXPECT_EQ(value, 250.0);
  // Coefficient a of segment 3 stands in row 4*3+3.
  table.GetValue(kSensorConfiguration, 15, label, value);
  EXPECT_EQ(label.Str(), "segment 3(a)");
  EXPECT_DOUBLE_EQ(value, 0.009);
  table.GetValue(kSensorConfiguration, 34, label, value);
  EXPECT_EQ(label.Str(), "dl curve d");
  std::vector<std::string> sections;
  table.ListSections(sections);
  EXPECT_EQ(sections, std::vector<std::string>{"sensor configuration"});
}

// Each case edits one place in the sample table. A space in place of the tab joins "DL Curve D"
// and its value into one field, so a row goes missing. Values of 1e39 and above are rejected. A
// bad version names the 'Version' section, and a missing sensor type makes the reader consume the
// rows while looking for it.
TEST_F(SensorTest, DamagedSensorTables) {
  const std::string rows =
      "CSensorDatabase: Error in record 'bad' accessing section 'Sensor Configuration'";
  const auto value = [](const char* label) {
    return std::string("CSensorDatabase: Error in record 'bad' accessing value '") + label +
           "' in section 'Sensor Configuration'";
  };
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    std::string message;
  };
  const Case cases[] = {
      {"34 rows", "DL Curve D\t", "DL Curve D ", rows},
      {"36 rows", "DL Curve D\t", "Extra\t1\r\nDL Curve D\t", rows},
      {"misplaced label", "Segment 5(limit)", "Segment 6(limit)", value("Segment 5(limit)")},
      {"value 1.5e40", "Segment 2(limit)\t-50", "Segment 2(limit)\t1.5e40", value("Segment 2(limit)")},
      {"value 1e39", "DL Curve A\t0.025", "DL Curve A\t1e39", value("Dl Curve A")},
      {"value 1e100", "Segment 7(limit)\t700", "Segment 7(limit)\t1e100", value("Segment 7(limit)")},
      {"version 2", "Version: 1", "Version: 2",
       "CSensorDatabase: Error in record 'bad' accessing section 'Version'"},
      {"missing sensor type waits for it", "Sensor Type: RTD\r\n", "", rows},
      {"segment count not a number still loads", "Number of Segments: 3", "Number of Segments: \"three\"", ""},
  };
  // The case name labels any failure.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(Replaced(c.from, c.to)), c.message) << c.what;
}

// A third heading field is read as the first label, so each label lands in the value place. Load
// throws at the first value check, yet all 35 shifted rows remain stored.
TEST_F(SensorTest, ThirdColonFieldIsTheFirstValue) {
  WriteTable("Sensor", "third", Replaced("Label:\tValue:", "Label:\tValue:\tNote:"));
  CSensorDatabase table;
  try {
    table.Load("third");
    ADD_FAILURE() << "accepted";
  } catch (const CDatabaseException& e) {
    EXPECT_EQ(e.Message().Str(),
              "CSensorDatabase: Error in record 'third' accessing value 'Segment 1(limit)' in "
              "section 'Sensor Configuration'");
  }
  // Every value moved one place on; the last one is left over and dropped.
  EXPECT_EQ(table.GetRowCount(kSensorConfiguration), 35);
  CStringX label, cell;
  table.GetTextPair(kSensorConfiguration, 0, label, cell);
  EXPECT_EQ(label.Str(), "note:");
  EXPECT_EQ(cell.Str(), "segment 1(limit)");
}

// The quotes and trailing blank are dropped and the text is lower-cased: "\"Six\" " comes back as
// "six".
TEST_F(SensorTest, SegmentCountIsReturnedAsWritten) {
  WriteTable("Sensor", "odd", Replaced("Number of Segments: 3", "Number of Segments: \"Six\" "));
  CSensorDatabase table;
  ASSERT_EQ(table.Load("odd"), 0);
  CStringX text;
  table.GetSegmentCount(text);
  EXPECT_EQ(text.Str(), "six");
}

}  // namespace
}  // namespace table_test
