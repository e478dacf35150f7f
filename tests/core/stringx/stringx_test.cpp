/*
 * Tests CStringX's text helpers and its expression evaluator. IsValidExpression and Evaluate strip
 * whitespace and cut the text into tokens with TakeToken. ToPostfix orders those tokens by
 * OperatorPrecedence, and EvaluatePostfix reduces them on a stack. The cases pin down how
 * malformed numbers, missing operands and unknown characters are read. A fixture points TMPDIR at
 * a folder for this process, so temporary names and environment reads can be checked and then
 * restored. FormatText's %1 and %2 inserts are checked at the end.
 */
#include "core/stringx.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Converts tokens to std::string so token lists compare directly and print on failure.
std::vector<std::string> Texts(const std::vector<CStringX>& tokens) {
  std::vector<std::string> texts;
  for (const CStringX& token : tokens) texts.push_back(token.Str());
  return texts;
}

// Trailing zeros are trimmed but one digit stays after the point. An exponent drops its padding
// zeros. The form chosen depends on the value: 0.0001 gives "1e-4" while 0.00011 at four decimals
// gives "0.0001".
TEST(CStringXFormatDouble, KeepsOneDigitAfterThePointAndShortensTheExponent) {
  struct Case {
    double x;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {12.0, 4, "12.0"},        {0.5, 4, "0.5"},           {2.5e6, 4, "2.5e+6"},
      {0.00001, 4, "1e-5"},     {0.0, 4, "0.0"},           {0.0001, 4, "1e-4"},
      {0.00011, 4, "0.0001"},   {-12.0, 4, "-12.0"},       {1000000.0, 4, "1e+6"},
      {-2.5e6, 4, "-2.5e+6"},   {3.0, 4, "3.0"},           {123.456, 2, "123.46"},
      {-0.00001, 4, "-1e-5"},
  };
  for (const Case& c : cases) {
    // The text starts as "old" to show that FormatDouble replaces the held text rather than
    // appending to it.
    CStringX text("old");
    EXPECT_EQ(text.FormatDouble(c.x, c.decimals).Str(), c.text) << c.x;
  }
}

TEST(CStringXCapitalizeWords, LowersEverythingThenRaisesTheFirstLetterOfEachWord) {
  struct Case {
    const char* text;
    const char* result;
  };
  // Tab, LF and CR separate words just as blanks do, runs of blanks are kept as they are, and an
  // empty text stays empty.
  const Case cases[] = {
      {"FLOW NOZZLE", "Flow Nozzle"},
      {"liquid density", "Liquid Density"},
      {"a\tb\nc\rd", "A\tB\nC\rD"},
      {"1abc x-ray", "1abc X-ray"},   // not after a digit or a hyphen
      {"  two  blanks", "  Two  Blanks"},
      {"", ""},
      {"\xC9" "COULEMENT \xE9T\xC9", "\xC9" "coulement \xC9t\xE9"},  // Windows-1252 letters
      {"\x8A" "KODA \xFF", "\x8A" "koda \x9F"},
  };
  for (const Case& c : cases) {
    CStringX text(c.text);
    EXPECT_EQ(text.CapitalizeWords().Str(), c.result) << c.text;
  }
}

TEST(CStringXReplace, ReplacesUntilNoneIsLeft) {
  CStringX text("1.5000e+006");
  // Replace answers true when at least one replacement was made. An empty or absent pattern
  // answers false and leaves the text as it was.
  EXPECT_TRUE(text.Replace("0e", "e"));
  EXPECT_EQ(text.Str(), "1.5e+006");
  EXPECT_FALSE(text.Replace("", "x"));
  EXPECT_EQ(text.Str(), "1.5e+006");
  EXPECT_FALSE(text.Replace("q", "x"));

  // A replacement that contains the searched text ends after one pass.
  CStringX names("beta*beta");
  EXPECT_TRUE(names.Replace("beta", "(beta)"));
  EXPECT_EQ(names.Str(), "(beta)*(beta)");
}

TEST(CStringXReplaceChar, ChangesEveryOccurrence) {
  CStringX text("1,5;2,5");
  text.ReplaceChar(',', '.');
  EXPECT_EQ(text.Str(), "1.5;2.5");
}

// NextToken skips leading delimiters and returns the text up to the next one. The rest keeps that
// ending delimiter: ",,ab,c" gives "ab" with ",c" left.
TEST(CStringXNextToken, SkipsDelimitersAndKeepsTheRestFromTheEndingDelimiter) {
  CStringX text(",,ab,c");
  EXPECT_EQ(text.NextToken(",").Str(), "ab");
  EXPECT_EQ(text.Str(), ",c");
  EXPECT_EQ(text.NextToken(",").Str(), "c");
  EXPECT_EQ(text.Str(), "");
  EXPECT_EQ(text.NextToken(",").Str(), "");
  EXPECT_EQ(text.Str(), "");

  // Lines at runs of CR and LF, fields at runs of tabs: empty ones are dropped.
  CStringX lines("a\t\tb\r\n\r\nc\r\n,,,");
  EXPECT_EQ(lines.NextToken("\r\n").Str(), "a\t\tb");
  EXPECT_EQ(lines.NextToken("\r\n").Str(), "c");
  EXPECT_EQ(lines.NextToken("\r\n").Str(), ",,,");
  EXPECT_EQ(lines.NextToken("\r\n").Str(), "");

  // A text made only of delimiters gives an empty token and is emptied.
  CStringX only(",,,");
  EXPECT_EQ(only.NextToken(",").Str(), "");
  EXPECT_EQ(only.Str(), "");

  // An empty delimiter set takes the whole text as one token.
  CStringX whole("a,b");
  EXPECT_EQ(whole.NextToken("").Str(), "a,b");
  EXPECT_EQ(whole.Str(), "");
}

TEST(CStringXNextToken, EachTokenIsItsOwnObject) {
  CStringX text("a b");
  const CStringX first = text.NextToken(" ");
  const CStringX second = text.NextToken(" ");
  EXPECT_EQ(first.Str(), "a");
  EXPECT_EQ(second.Str(), "b");
}

TEST(CStringXRemoveWhitespace, RemovesBlanksTabsAndLineEndsOnly) {
  CStringX text(" 1 +\t2\r\n*\v3\f");
  // Only blanks, tabs, CR and LF go. Vertical tab and form feed stay.
  EXPECT_EQ(text.RemoveWhitespace().Str(), "1+2*\v3\f");
}

TEST(CStringXCharacterClasses, NumberAndOperatorCharacters) {
  for (char c : std::string("0123456789.")) EXPECT_TRUE(CStringX::IsNumberChar(c)) << c;
  for (char c : std::string("e,+-a ")) EXPECT_FALSE(CStringX::IsNumberChar(c)) << c;
  // The comma is an operator character but not a number character, although TakeToken below still
  // puts a comma inside a number token.
  for (char c : std::string("()*+,-./^")) EXPECT_TRUE(CStringX::IsOperatorChar(c)) << c;
  for (char c : std::string("0e%= ")) EXPECT_FALSE(CStringX::IsOperatorChar(c)) << c;
}

TEST(CStringXOperatorPrecedence, Levels) {
  // The levels are: + and - at 0, * and / at 1, ^ at 2, "(" at 3. Any other text also answers 0.
  EXPECT_EQ(CStringX::OperatorPrecedence("*"), 1);
  EXPECT_EQ(CStringX::OperatorPrecedence("/"), 1);
  EXPECT_EQ(CStringX::OperatorPrecedence("^"), 2);
  EXPECT_EQ(CStringX::OperatorPrecedence("("), 3);
  EXPECT_EQ(CStringX::OperatorPrecedence("+"), 0);
  EXPECT_EQ(CStringX::OperatorPrecedence("-"), 0);
  EXPECT_EQ(CStringX::OperatorPrecedence("12"), 0);
}

TEST(CStringXTakeToken, CutsOneTokenOffTheText) {
  struct Case {
    const char* text;
    const char* token;
    const char* rest;
  };
  // A number token takes digits, "." and ",". After "e" or "E" it may take one sign. An operator
  // is one character. A text starting with any other character gives an empty token and is left
  // unchanged.
  const Case cases[] = {
      {"2e3-1", "2e3", "-1"},        // the sign after the exponent digits is an operator
      {"1.5e2+1", "1.5e2", "+1"},
      {"1e+5*2", "1e+5", "*2"},
      {"2D-3", "2", "D-3"},          // "d" and "D" are no exponent letters here
      {"2e-3", "2e-3", ""},
      {"1.5,2+1", "1.5,2", "+1"},    // malformed: reads as its leading number
      {",5+1", ",5", "+1"},
      {"1e5e3", "1e5e3", ""},        // one number token, however malformed
      {"1e5.5-2", "1e5.5", "-2"},
      {"(1", "(", "1"},
      {")", ")", ""},
      {"^2", "^", "2"},
      {"abc", "", "abc"},
      {"%", "", "%"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    CStringX text(c.text);
    EXPECT_EQ(text.TakeToken().Str(), c.token) << c.text;
    EXPECT_EQ(text.Str(), c.rest) << c.text;
  }
}

struct ExpressionCase {
  const char* text;
  bool valid;
  // The expected value is what Evaluate answers, checked even when the text is not valid.
  double value;  // what Evaluate answers (0 for an invalid text)
};

TEST(CStringXExpressions, ValidityAndValue) {
  const double inf = HUGE_VAL;
  // Worked examples: "2^3^2" is (2^3)^2 = 64. "-2^2" is 4 because -2 is one number token. "2--3"
  // is 2 - (-3) = 5, but "--3" is invalid because a minus that leads a number must be followed by
  // a digit.
  const ExpressionCase cases[] = {
      {"1+2*3", true, 7.0},
      {"(1+2)*3", true, 9.0},
      {"2^3^2", true, 64.0},           // every operator groups from the left
      {"-2*3", true, -6.0},
      {"2*-3", true, -6.0},
      {"10/4", true, 2.5},
      {"1.5e2*2", true, 300.0},
      {"", true, 0.0},
      {"   ", true, 0.0},
      {" 1 +\t2\r\n", true, 3.0},
      {"2e3-1", true, 1999.0},         // the exponent ends at its digits
      {"1.5e2+1", true, 151.0},
      {"2e-3*1000", true, 2.0},
      {"2D3", false, 0.0},             // "D" is no exponent letter: no token starts with it
      {"2d-3", false, 0.0},
      {"2E3", true, 2000.0},
      {"1E+", true, 1.0},              // an exponent without digits reads as none
      {"1,5", true, 1.5},              // a decimal comma
      {"1,5+2.5", true, 4.0},
      {",5", true, 0.5},
      {"-(2)", false, 0.0},
      {"(1+2", false, 0.0},
      {"1+2)", false, 0.0},
      // An operator at the start, after "(" or at the end is read with 0 for its missing
      // operand, as table files have always been read.
      {"(2)+", true, 2.0},
      {"*3", true, 0.0},
      {"(*3)+1", true, 1.0},
      {"2^", true, 0.0},
      {"+3", true, 3.0},
      {"(+3)*2", true, 6.0},
      {"2*+3", false, 0.0},
      {"2--3", true, 5.0},
      {"--3", false, 0.0},
      {"-.5", false, 0.0},             // after a leading minus the number starts with a digit
      {"-,5", false, 0.0},
      {"-0.5", true, -0.5},
      {"2*-.5", false, 0.0},
      {".5-1", true, -0.5},            // a number may start with "." where no minus leads it
      {"-2^2", true, 4.0},             // a minus before a number makes a negative number
      {"2^-1", true, 0.5},
      {"8/2/2", true, 2.0},
      {"2-3-4", true, -5.0},
      {"1+2*3^2", true, 19.0},
      {"(((1)))", true, 1.0},
      // Operands one after another: the last one counts.
      {"2(3)", true, 3.0},
      {"(1)(2)", true, 2.0},
      {"()", true, 0.0},
      {"(", false, 0.0},
      {")", false, 0.0},
      {"-", false, 0.0},
      // A number token reads as its leading number.
      {"1.2.3", true, 1.2},
      {"1,2.3", true, 1.2},
      {",", true, 0.0},
      {".", true, 0.0},
      {"1e5e3", true, 1e5},
      {"2*/3", false, 0.0},
      {"pipe*2", false, 0.0},
      {"2*x", false, 0.0},
      {"1/0", true, inf},
      {"1e999", true, inf},
  };
  for (const ExpressionCase& c : cases) {
    // Each call gets a fresh object, because a non-empty argument replaces the held text.
    CStringX check;
    EXPECT_EQ(check.IsValidExpression(c.text), c.valid) << "'" << c.text << "'";
    CStringX value;
    EXPECT_DOUBLE_EQ(value.Evaluate(c.text), c.value) << "'" << c.text << "'";
  }
}

TEST(CStringXExpressions, PowerOutsideItsDomainGivesTheFloatingPointResult) {
  CStringX text;
  // The power is left to the floating-point result, so (-8)^0.5 gives NaN and no error.
  EXPECT_TRUE(std::isnan(text.Evaluate("(-8)^0.5")));
}

TEST(CStringXExpressions, AnEmptyArgumentWorksOnTheHeldText) {
  CStringX text("pipe*2");
  EXPECT_TRUE(text.Replace("pipe", "1.00"));
  EXPECT_TRUE(text.IsValidExpression());
  EXPECT_DOUBLE_EQ(text.Evaluate(), 2.0);
  // The held text is unchanged by an empty-argument Evaluate, which works on a copy.
  EXPECT_EQ(text.Str(), "1.00*2");  // evaluation works on a copy

  EXPECT_DOUBLE_EQ(text.Evaluate("3 * 3"), 9.0);
  EXPECT_EQ(text.Str(), "3 * 3");  // a non-empty argument replaces the text
}

TEST(CStringXToPostfix, OperatorPrecedenceOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> postfix;
  };
  const Case cases[] = {
      {"1+2*3", {"1", "2", "3", "*", "+"}},
      {"2^3^2", {"2", "3", "^", "2", "^"}},
      {"-2*(3-1)", {"-2", "3", "1", "-", "*"}},
      {"1-2+3", {"1", "2", "-", "3", "+"}},
      {"+3", {"3"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    CStringX text(c.text);
    // The output starts with a stale entry to show that ToPostfix clears it. The input text is
    // consumed in every case.
    std::vector<CStringX> out{CStringX("stale")};
    EXPECT_TRUE(CStringX::ToPostfix(out, text)) << c.text;
    EXPECT_EQ(Texts(out), c.postfix) << c.text;
    EXPECT_TRUE(text.IsEmpty()) << c.text;
  }

  // On an unbalanced text ToPostfix answers false, leaves the output empty and still empties the
  // input.
  CStringX broken("1+2)");
  std::vector<CStringX> out;
  EXPECT_FALSE(CStringX::ToPostfix(out, broken));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(broken.IsEmpty());
}

TEST(CStringXEvaluatePostfix, MissingOperandsCountAsZeroAndTheListIsConsumed) {
  struct Case {
    std::vector<CStringX> tokens;
    double value;
  };
  Case cases[] = {
      {{"1", "2", "+"}, 3.0},
      {{"3", "*"}, 0.0},
      {{"3", "-"}, -3.0},
      {{"+"}, 0.0},
      {{}, 0.0},
      {{"1", "2"}, 2.0},     // the top of the stack is the result
      {{","}, 0.0},          // a token that is no number is 0
      {{"2", "10", "^"}, 1024.0},
  };
  for (Case& c : cases) {
    EXPECT_DOUBLE_EQ(CStringX::EvaluatePostfix(c.tokens), c.value);
    EXPECT_TRUE(c.tokens.empty());
  }
}

// Points TMPDIR at a folder named after the process id for each test, and restores or unsets the
// old value afterwards.
class CStringXEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("kiv-stringx-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // The previous value is saved before it is overwritten, so TearDown can put it back or unset
    // it if it was never set.
    const char* old = ::getenv("TMPDIR");
    hadTmpDir_ = old != nullptr;
    if (old) oldTmpDir_ = old;
    ::setenv("TMPDIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    if (hadTmpDir_) {
      ::setenv("TMPDIR", oldTmpDir_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    // The folder is removed with any temporary files the tests created in it.
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path folder_;
  bool hadTmpDir_ = false;
  std::string oldTmpDir_;
};

// MakeTempName creates the file as well as the name, and two calls give different names.
TEST_F(CStringXEnvironment, MakeTempNameGivesANewFileInTheTemporaryFolder) {
  CStringX first;
  CStringX second;
  first.MakeTempName();
  second.MakeTempName();
  ASSERT_FALSE(first.IsEmpty());
  EXPECT_NE(first.Str(), second.Str());
  EXPECT_EQ(std::filesystem::path(first.Str()).parent_path(), folder_);
  EXPECT_TRUE(std::filesystem::exists(first.Str()));

  ::setenv("TMPDIR", (folder_ / "missing").c_str(), 1);
  CStringX none("x");
  // When TMPDIR names a missing folder the result is empty, replacing the earlier "x".
  EXPECT_TRUE(none.MakeTempName().IsEmpty());
}

TEST_F(CStringXEnvironment, GetEnvironmentAnswersTheValueOrFalse) {
  ::setenv("KIV_STRINGX_TEST", "abc", 1);
  CStringX text("old");
  // On success the text holds the variable's value. When the variable is unset the call answers
  // false and leaves the text empty.
  EXPECT_TRUE(text.GetEnvironment("KIV_STRINGX_TEST"));
  EXPECT_EQ(text.Str(), "abc");
  ::unsetenv("KIV_STRINGX_TEST");
  EXPECT_FALSE(text.GetEnvironment("KIV_STRINGX_TEST"));
  EXPECT_EQ(text.Str(), "");
}

TEST_F(CStringXEnvironment, GetWorkingDirectoryIsTheCurrentFolder) {
  CStringX text;
  EXPECT_EQ(text.GetWorkingDirectory().Str(), std::filesystem::current_path().string());
}

// The inserts are replaced in one pass, so text brought in by an insert is never searched again.
// Marks other than %1 and %2, and a lone %, are kept.
TEST(FormatText, ReplacesBothInsertsInOnePass) {
  struct Case {
    const char* text;
    const char* first;
    const char* second;
    const char* out;
  };
  const Case cases[] = {
      {"Write %1 failed (%2).", "Tag", "51", "Write Tag failed (51)."},
      {"%2 before %1", "a", "b", "b before a"},
      {"%1%1", "x", "", "xx"},
      {"%1 and %2", "%2", "y", "%2 and y"},  // an insert is not searched again
      {"%3 %", "a", "b", "%3 %"},            // other marks and a lone % stay
      {"no inserts", "a", "b", "no inserts"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatText(c.text, c.first, c.second), c.out) << c.text;
  }
  // With the second insert left out, %2 becomes empty.
  EXPECT_EQ(FormatText("%1: %2", "only"), "only: ");
}

}  // namespace
