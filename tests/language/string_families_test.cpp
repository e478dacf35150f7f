// Indexed string families: callers load base + index, so a missing or shifted row shows the
// wrong text for every later index. These tests pin the first, last and telling members of
// each family and the ends that callers stop at.
#include <gtest/gtest.h>

#include <string>

#include "framework/language_library.h"
#include "test_app.h"

namespace kiv {
namespace {

// One expected entry of a family: its offset from the base and its text.
struct Member {
  unsigned index;
  const char* cp1252;  // exact bytes the library hands out
};

// An ASSERT here ends only this helper; each member is checked at base + index.
void ExpectFamily(unsigned base, std::initializer_list<Member> members) {
  auto& library = test::Library();
  ASSERT_TRUE(library.IsLoaded());
  for (const Member& m : members) {
    EXPECT_EQ(library.LoadString(base + m.index), m.cp1252) << "string " << base << " + " << m.index;
  }
}

TEST(StringFamiliesTest, UnitNamesCoverAllOneHundredFourteenIndicesAndTheUnknownUnit) {
  auto& library = test::Library();
  ASSERT_TRUE(library.IsLoaded());
  // Indices 0 to 113 must all be non-empty; index 114, one past them, is the unknown unit.
  for (unsigned index = 0; index < 114; ++index) {
    EXPECT_FALSE(library.LoadString(32656 + index).empty()) << "unit index " << index;
  }
  ExpectFamily(32656, {
                          {0, "inH2O @ 39F"},
                          {3, "psi"},
                          {13, "\xB0" "C"},
                          {14, "\xB0" "F"},
                          {20, "Seconds"},
                          {21, "% of Span"},
                          {24, "m\xB3/h"},
                          {55, "Custom"},
                          {56, "Kg/Mole"},
                          {71, "mHg @ 0C"},
                          {72, "Counts"},
                          {84, "m\xB3/pulse"},
                          {94, "lbs/pulse"},
                          {95, "SGU (H2O @ 4C)"},
                          {99, "mA"},
                          {101, "Rn"},
                          {102, "Cd"},
                          {113, "Nm\xB3/day"},
                          {114, "Unknown"},
                      });
}

TEST(StringFamiliesTest, DetailStatusFlagTextsSitAtTheirFlagNumbers) {
  // Elvix: 72 flags from 32496; Tamrel: 24 flags from 32416 (flag 14 drives output mode);
  // Velmor: 16 flags from 36254.
  ExpectFamily(32496, {{0, "Meter Body Fault"},
                       {9, "PV1 (DP)  Zero correction is out of limits"},
                       {11, "Status 2-3"},
                       {44, "Output Mode PV1 (DP)"},
                       {71, "Reynolds Number out of range"}});
  // Flag 14 of Tamrel's family must read "Output Mode".
  ExpectFamily(32416, {{0, "Power up self test failure"}, {14, "Output Mode"}, {23, "4 Wire RTD Mode"}});
  ExpectFamily(36254, {{0, "Input Open"}, {10, "Output mode"}, {15, "Status 2-7"}});
  // Two members of the family at 32048, at indices 0 and 3.
  ExpectFamily(32048, {{0, "Non-Critical Status"}, {3, "No Response from Device"}});
}

TEST(StringFamiliesTest, ChoiceListsKeepTheirOrder) {
  ExpectFamily(36459, {{0, "T/C - J"}, {5, "T/C - E"}, {10, "RTD - PT100D"}, {20, "Ohms"}, {21, "T/C - NiNiMo"}});
  ExpectFamily(34000, {{0, "Ideal Gas Actual Volume Flow"},
                       {4, "Ideal Gas Vol Flow @ Std Cond"},
                       {6, "Liquid Volume Flow @ Std Cond"}});
  ExpectFamily(34902, {{0, "0.0"}, {9, "100.0"}});
  ExpectFamily(34293, {{0, "2.5"}, {32, "2600.0"}, {37, "450.0"}});
  // The doubled backslash in the literal is one backslash in the stored text.
  ExpectFamily(34371, {{0, "X: Not Used"}, {14, "E: HiLo-HH\\LL"}, {20, "F6: Empty+Hi-Lo"}});
  ExpectFamily(34527, {{0, "No Error"}, {15, "Shipping Data Recovery"}, {31, "Code 31"}});
  ExpectFamily(59190, {{0, "60 Ohms"}, {1, "100 Ohms"}, {2, "150 Ohms"}});
}

TEST(StringFamiliesTest, SensorConfigurationRowLabelsMatchTheTableRows) {
  // A sensor table is refused unless row i is labelled exactly with string 36193 + i.
  auto& library = test::Library();
  ASSERT_TRUE(library.IsLoaded());
  EXPECT_EQ(library.LoadString(36192), "sensor configuration");
  // Rows 0 to 6 are the limits of segments 1 to 7, so row k - 1 reads "segment k(limit)".
  for (unsigned k = 1; k <= 7; ++k) {
    EXPECT_EQ(library.LoadString(36193 + k - 1), "segment " + std::to_string(k) + "(limit)");
  }
  for (unsigned segment = 1; segment <= 6; ++segment) {
    for (unsigned c = 0; c < 4; ++c) {
      // Four rows per segment follow the seven limits; for example segment 2, c = 1 gives row 7 +
      // 4 + 1 = 12, "segment 2(b)".
      const unsigned row = 7 + 4 * (segment - 1) + c;
      EXPECT_EQ(library.LoadString(36193 + row),
                "segment " + std::to_string(segment) + "(" + std::string(1, char('a' + c)) + ")")
          << "row " << row;
    }
  }
  // After 7 + 6 × 4 = 31 rows, rows 31 to 34 hold curves a to d.
  EXPECT_EQ(library.LoadString(36193 + 31), "dl curve a");
  EXPECT_EQ(library.LoadString(36193 + 34), "dl curve d");
}

TEST(StringFamiliesTest, ListsReadUntilNullStopAtTheirEnd) {
  // The template chooser's device filter reads from 30952 until "NULL".
  auto& library = test::Library();
  ASSERT_TRUE(library.IsLoaded());
  const char* const filter[] = {"All Devices", "Corvane Pressure Transmitter", "Tamrel", "Velmor",
                                "Elvix",       "FENWA 3000",                   "FENWA Plus"};
  // Reading goes on from 30952 until the text is "NULL", so the seven names must sit right before
  // it.
  unsigned id = 30952;
  for (const char* text : filter) EXPECT_EQ(library.LoadString(id++), text);
  EXPECT_EQ(library.LoadString(id), "NULL");
}

}  // namespace
}  // namespace kiv
