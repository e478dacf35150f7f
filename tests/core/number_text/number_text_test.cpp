#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct ScanCase {
  const char* text;
  bool decimalComma;
  size_t length;
  double value;
};

TEST(ScanNumber, ReadsTheNumberAtTheStartAndSaysHowFarItWent) {
  const ScanCase cases[] = {
      {"12.5", false, 4, 12.5},
      {"12.5abc", false, 4, 12.5},
      {"-3", false, 2, -3.0},
      {"+3", false, 2, 3.0},
      {".5", false, 2, 0.5},
      {"5.", false, 2, 5.0},
      {"-.5", false, 3, -0.5},
      {"2D3", false, 3, 2000.0},
      {"2d3", false, 3, 2000.0},
      {"1.5e2", false, 5, 150.0},
      {"1.5E-2", false, 6, 0.015},
      {"2e3-1", false, 3, 2000.0},
      {"1e", false, 1, 1.0},      // an exponent letter without digits is not taken
      {"1e+", false, 1, 1.0},
      {"1e+x", false, 1, 1.0},
      {"1,5", false, 1, 1.0},     // a comma ends the number in a point language
      {"1,5", true, 3, 1.5},
      {"1.5", true, 3, 1.5},      // the point still works in a comma language
      {"1,5,3", true, 3, 1.5},
      {"1.2.3", false, 3, 1.2},
      {"", false, 0, 0.0},
      {"-", false, 0, 0.0},
      {".", false, 0, 0.0},
      {"+-5", false, 0, 0.0},
      {"E5", false, 0, 0.0},
      {" 5", false, 0, 0.0},      // blanks are the callers' business
      {"inf", false, 0, 0.0},
      {"nan", false, 0, 0.0},
      {"infinity", false, 0, 0.0},
      {"0x1p3", false, 1, 0.0},   // hexadecimal is not read: "0", then "x" ends it
      {"0007", false, 4, 7.0},
  };
  for (const ScanCase& c : cases) {
    double value = -99.0;
    EXPECT_EQ(ScanNumber(c.text, value, c.decimalComma), c.length) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
}

TEST(ScanNumber, OutOfRangeNumbersReadAsTheCLibraryReadsThem) {
  double value = 0.0;
  EXPECT_EQ(ScanNumber("1e999", value), 5u);
  EXPECT_EQ(value, HUGE_VAL);
  EXPECT_EQ(ScanNumber("-1e999", value), 6u);
  EXPECT_EQ(value, -HUGE_VAL);
  EXPECT_EQ(ScanNumber("1e-999", value), 6u);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(ScanNumber("0.001e99999999999999999999", value), 26u);
  EXPECT_EQ(value, HUGE_VAL);
  EXPECT_EQ(ScanNumber("0e99999999999999999999", value), 22u);
  EXPECT_EQ(value, 0.0);
}

TEST(ReadLeadingNumber, SkipsLeadingBlanksAndIgnoresTheRest) {
  EXPECT_DOUBLE_EQ(ReadLeadingNumber("  \t2D3 bar"), 2000.0);
  EXPECT_DOUBLE_EQ(ReadLeadingNumber("\r\n-1.25e1x"), -12.5);
  EXPECT_DOUBLE_EQ(ReadLeadingNumber("abc"), 0.0);
  EXPECT_DOUBLE_EQ(ReadLeadingNumber(""), 0.0);
  EXPECT_DOUBLE_EQ(ReadLeadingNumber("   "), 0.0);
  EXPECT_DOUBLE_EQ(ReadLeadingNumber(" inf"), 0.0);
  EXPECT_DOUBLE_EQ(ReadLeadingNumber(" 1,50"), 1.0);
  EXPECT_DOUBLE_EQ(ReadLeadingNumber(" 1,50", true), 1.5);
}

struct WholeCase {
  const char* text;
  bool decimalComma;
  bool ok;
  double value;
};

TEST(ParseWholeNumber, TheWholeTextApartFromBlanksMustBeOneNumber) {
  const WholeCase cases[] = {
      {"12.5", false, true, 12.5},
      {"  12.5 \t", false, true, 12.5},
      {"2D3", false, true, 2000.0},
      {"-1e-3", false, true, -0.001},
      {"1,5", true, true, 1.5},
      {"1,5", false, false, 0.0},
      {"12abc", false, false, 0.0},
      {"12 5", false, false, 0.0},
      {"1e", false, false, 0.0},
      {"", false, false, 0.0},
      {"   ", false, false, 0.0},
      {"inf", false, false, 0.0},
      {"-inf", false, false, 0.0},
      {"nan", false, false, 0.0},
      {"0x10", false, false, 0.0},
      {"1e999", false, false, 0.0},  // too large for a double
      {"+-5", false, false, 0.0},
  };
  for (const WholeCase& c : cases) {
    double value = 42.0;
    EXPECT_EQ(ParseWholeNumber(c.text, value, c.decimalComma), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(value, c.ok ? c.value : 42.0) << c.text;
  }
}

struct FormatCase {
  double x;
  int decimals;
  const char* text;
};

TEST(FormatDouble, DropsZerosAndThePointAndShortensTheExponent) {
  const FormatCase cases[] = {
      {1234.5, 4, "1234.5"},
      {0.5, 4, "0.5"},
      {2.0, 4, "2"},
      {12.0, 4, "12"},
      {100.0, 4, "100"},
      {12.5, 4, "12.5"},
      {1.5e7, 4, "1.5e+7"},
      {2.5e6, 4, "2.5e+6"},
      {0.00001, 4, "1e-5"},
      {-0.00001, 4, "-1e-5"},
      {1000000.0, 4, "1e+6"},
      {0.0001, 4, "1e-4"},      // the lower bound is excluded
      {0.00011, 4, "0.0001"},
      {0.0, 4, "0"},
      {-0.0, 4, "0"},
      {0.011, 2, "0.01"},
      {0.004, 2, "4e-3"},
      {-123.45, 3, "-123.45"},
      {1.23456789e8, 3, "1.235e+8"},
      {0.0, 3, "0"},
      {1e100, 4, "1e+100"},
      {1e-100, 4, "1e-100"},
      {1.0, 0, "1e+0"},         // exponent zero keeps its digit
      {12.0, -3, "12"},         // a negative count of decimals counts as 0
      {0.123456789, 14, "0.123456789"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatDouble(c.x, c.decimals), c.text) << c.x << " with " << c.decimals;
  }
}

TEST(FormatDouble, PointZeroFormKeepsOneDigitAfterThePoint) {
  EXPECT_EQ(FormatDouble(12.0, 4, WholeNumberForm::kPointZero), "12.0");
  EXPECT_EQ(FormatDouble(0.0, 4, WholeNumberForm::kPointZero), "0.0");
  EXPECT_EQ(FormatDouble(12.0, 0, WholeNumberForm::kPointZero), "12");
  EXPECT_EQ(FormatDouble(2.5e6, 4, WholeNumberForm::kPointZero), "2.5e+6");
}

TEST(FormatDouble, NeverFailsOnNumbersThatAreNone) {
  EXPECT_EQ(FormatDouble(HUGE_VAL, 4), "inf");
  EXPECT_EQ(FormatDouble(-HUGE_VAL, 4), "-inf");
  EXPECT_EQ(FormatDouble(std::nan(""), 4), "nan");
  EXPECT_EQ(FormatDouble(1.1e38, 4), "1.1e+38");
  EXPECT_EQ(FormatDouble(1e300, 2000).substr(0, 6), "1.0000");  // capped, still an answer
}

struct ReplaceCase {
  const char* text;
  const char* searched;
  const char* replacement;
  bool replaced;
  const char* result;
};

TEST(ReplaceAll, RestartsFromTheStartForShorteningReplacements) {
  const ReplaceCase cases[] = {
      {"100e", "0e", "e", true, "1e"},
      {"1.5000e+006", "0e", "e", true, "1.5e+006"},
      {"abc", "", "x", false, "abc"},
      {"abc", "x", "y", false, "abc"},
      {"pipe*bore/pipe", "pipe", "1.00", true, "1.00*bore/1.00"},
      {"a-b-c", "-", "--", true, "a--b--c"},  // contains the searched text: one pass
      {"aa", "a", "ba", true, "baba"},
      {"x", "x", "", true, ""},
      {"aaab", "ab", "b", true, "b"},        // each replacement makes the next occurrence
      {"aXbXc", "X", "", true, "abc"},
  };
  for (const ReplaceCase& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ReplaceAll(text, c.searched, c.replacement), c.replaced) << c.text;
    EXPECT_EQ(text, c.result) << c.text;
  }
}

}  // namespace
