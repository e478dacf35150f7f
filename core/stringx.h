#pragma once
// CStringX: the program's string object. One text (Windows-1252 bytes) with the operations
// the table files, the flow-compensation wizard, the exception messages and the application
// need: number formatting, replacement, blank stripping, tokenising and a small evaluator of
// arithmetic expressions in which callers have put numbers in place of variable names.
//
// Expression grammar (blanks, tabs, CR and LF between tokens are ignored):
//   expression := operand { operator operand }
//   operand    := number | "-" number starting with a digit | "(" expression ")"
//                 | "+" operand (not after an operator)
//   operator   := "+" | "-" | "*" | "/" | "^"
//   number     := the syntax of core/number_text.h, where "," is a decimal point as well as
//                 "." and only "e" or "E" starts an exponent
// "*" and "/" bind tighter than "+" and "-", "^" tighter than both; every operator, "^"
// included, groups from the left (2^3^2 is 64). A minus in front of a number where an
// operand is expected makes a negative number (-2^2 is 4); a minus in front of "(" is not
// accepted. A text that breaks the grammar is not a valid expression and evaluates to 0.

#include <string>
#include <vector>

class CStringX {
 public:
  CStringX() = default;
  CStringX(std::string text) : text_(std::move(text)) {}  // NOLINT: implicit by design
  CStringX(const char* text) : text_(text ? text : "") {}  // NOLINT: implicit by design

  const std::string& Str() const { return text_; }
  std::string& Str() { return text_; }
  operator const std::string&() const { return text_; }  // NOLINT: implicit by design
  const char* c_str() const { return text_.c_str(); }
  bool IsEmpty() const { return text_.empty(); }
  size_t GetLength() const { return text_.size(); }
  void Empty() { text_.clear(); }

  friend bool operator==(const CStringX& a, const CStringX& b) { return a.text_ == b.text_; }

  // The text becomes x with `decimals` decimals: "0.0" for zero; fixed notation when
  // 10^-decimals < |x| < 1000000 with trailing zeros dropped but one digit kept after the
  // point (12 gives 12.0, 0.5 gives 0.5); otherwise exponent notation without trailing
  // mantissa zeros and leading exponent zeros (2.5e6 gives 2.5e+6, 0.00001 gives 1e-5).
  CStringX& FormatDouble(double x, int decimals);

  // All lower case, then every letter at the start or after white space upper case
  // ("FLOW NOZZLE" gives "Flow Nozzle"). Windows-1252 accented letters are cased too.
  CStringX& CapitalizeWords();

  // Every character a becomes b.
  void ReplaceChar(char a, char b);

  // Replaces the first occurrence and searches again from the start until none is left, so
  // occurrences that a replacement creates go too ("100e": "0e" -> "e" gives "1e"). A
  // replacement not shorter than the searched text is applied in one left-to-right pass
  // (it may contain the searched text). Answers false, changing nothing, for an empty
  // searched text or when nothing was found.
  bool Replace(const std::string& searched, const std::string& replacement);

  // Skips leading characters of the delimiter set and answers the following run of other
  // characters; the text keeps the rest, from the delimiter that ended the token. When no
  // token is left, the answer and the text are both empty.
  CStringX NextToken(const std::string& delimiters);

  // Removes every blank, tab, carriage return and line feed.
  CStringX& RemoveWhitespace();

  // A digit or ".".
  static bool IsNumberChar(char c);
  // One of ( ) * + , - . / ^.
  static bool IsOperatorChar(char c);

  // Cuts the first evaluator token off the text and answers it: a number (it starts with a
  // digit, "." or ","), or one of ( ) * + - / ^. Anything else, or an empty text, answers
  // an empty token and leaves the text as it is.
  CStringX TakeToken();

  // "*" and "/" 1, "^" 2, "(" 3, anything else 0.
  static int OperatorPrecedence(const std::string& token);

  // A non-empty argument first replaces the text. True when the text (blanks removed) is
  // empty or follows the expression grammar above.
  bool IsValidExpression(const std::string& expression = std::string());

  // A non-empty argument first replaces the text. The value of the text (blanks removed);
  // 0.0 for an empty text or one that is no valid expression. Division by zero and powers
  // outside their domain give the floating-point result (inf, nan).
  double Evaluate(const std::string& expression = std::string());

  // Converts the tokens of text (consumed: it is empty afterwards) to postfix order in out
  // (cleared first). False, with out emptied, when text breaks the expression grammar.
  static bool ToPostfix(std::vector<CStringX>& out, CStringX& text);

  // The value of a postfix token list (consumed). A missing operand counts as 0; an empty
  // list gives 0.0.
  static double EvaluatePostfix(std::vector<CStringX>& tokens);

  // The text becomes the name of a new, empty file in the temporary folder ($TMPDIR, else
  // /tmp), created for the caller so that no other program can take the name; empty when
  // no file could be created.
  CStringX& MakeTempName();

  // The text becomes the value of the environment variable; false and an empty text when
  // it is not defined.
  bool GetEnvironment(const std::string& name);

  // The text becomes the current folder (empty when it cannot be had).
  CStringX& GetWorkingDirectory();

 private:
  std::string text_;
};

// text with every "%1" replaced by first and every "%2" by second, in one pass, so that a
// replacement holding "%2" (a parameter name, say) stays as it is. Resource texts name their
// inserts this way.
std::string FormatText(const std::string& text, const std::string& first, const std::string& second = {});
