#include "core/stringx.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/number_text.h"

namespace {

// Case mapping of Windows-1252: ASCII letters, the accented letters of 0xC0-0xFE (apart
// from the multiplication and division signs) and the four letters of 0x8A-0x9F.
unsigned char ToLower1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;  // S caron
    case 0x8C: return 0x9C;  // OE
    case 0x8E: return 0x9E;  // Z caron
    case 0x9F: return 0xFF;  // Y diaeresis
    default: return c;
  }
}

unsigned char ToUpper1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only "e" and "E" make an exponent in an expression: "2d3" is the number 2 followed by a
// character no token starts with, so not an expression (the decimal conversion of a number
// text still reads a "d" exponent, see core/number_text.h).
bool IsExponentLetter(char c) { return c == 'e' || c == 'E'; }

bool IsBinaryOperator(const std::string& token) {
  return token.size() == 1 && (token[0] == '+' || token[0] == '-' || token[0] == '*' ||
                               token[0] == '/' || token[0] == '^');
}

// Expression numbers accept "," as a decimal point besides ".": numbers reach expressions
// as texts formatted for the user's language.
constexpr bool kExpressionDecimalComma = true;

// A token that TakeToken cut as a number: its leading number is its value, the rest of it
// is ignored ("1.2.3" reads as 1.2, "," as 0).
bool IsNumberToken(const std::string& token) {
  return !token.empty() && (IsDigit(token[0]) || token[0] == '.' || token[0] == ',');
}

// Walks the tokens of text (consumed) by the expression grammar. With out given, writes
// the postfix form there (operator precedence conversion). The grammar is a lenient one,
// so that every expression table files have always held stays readable: an operator may
// stand at the start, after "(" or at the end (its missing operand counts as 0), and
// operands may follow one another (the last one counts). Refused are: a character no
// token starts with, an operator straight after another one, a minus where an operand
// belongs that is not followed by a number, and unbalanced parentheses.
bool ParseExpression(CStringX& text, std::vector<CStringX>* out) {
  std::vector<std::string> operators;
  int depth = 0;
  bool operandExpected = true;
  bool afterOperator = false;
  auto emit = [out](std::string token) {
    if (out) out->emplace_back(std::move(token));
  };

  while (!text.IsEmpty()) {
    const std::string token = text.TakeToken().Str();
    if (token.empty()) return false;  // a character no token starts with
    if (operandExpected && token == "-") {
      // A minus where an operand belongs makes a negative number of the next token.
      // The number must start with a digit: "-.5" and "-,5" are refused, as "." and ","
      // are characters of the operator set.
      const std::string number = text.TakeToken().Str();
      if (!IsNumberToken(number) || !IsDigit(number[0])) return false;
      emit("-" + number);
      operandExpected = false;
      afterOperator = false;
    } else if (operandExpected && token == "+") {
      if (afterOperator) return false;  // "2*+3"
      afterOperator = true;             // a leading plus changes nothing
    } else if (token == "(") {
      ++depth;
      operators.push_back(token);
      operandExpected = true;
      afterOperator = false;
    } else if (token == ")") {
      if (depth == 0) return false;
      --depth;
      while (operators.back() != "(") {
        emit(operators.back());
        operators.pop_back();
      }
      operators.pop_back();
      operandExpected = false;
      afterOperator = false;
    } else if (IsBinaryOperator(token)) {
      if (afterOperator) return false;  // "2*+3", "2+*3"
      const int precedence = CStringX::OperatorPrecedence(token);
      while (!operators.empty() && operators.back() != "(" &&
             CStringX::OperatorPrecedence(operators.back()) >= precedence) {
        emit(operators.back());
        operators.pop_back();
      }
      operators.push_back(token);
      operandExpected = true;
      afterOperator = true;
    } else {
      emit(token);
      operandExpected = false;
      afterOperator = false;
    }
  }
  if (depth != 0) return false;
  while (!operators.empty()) {
    emit(operators.back());
    operators.pop_back();
  }
  return true;
}

}  // namespace

CStringX& CStringX::FormatDouble(double x, int decimals) {
  text_ = ::FormatDouble(x, decimals, WholeNumberForm::kPointZero);
  return *this;
}

CStringX& CStringX::CapitalizeWords() {
  bool wordStart = true;
  for (char& c : text_) {
    const unsigned char lower = ToLower1252(static_cast<unsigned char>(c));
    c = static_cast<char>(wordStart ? ToUpper1252(lower) : lower);
    wordStart = IsWhiteSpace(c);
  }
  return *this;
}

void CStringX::ReplaceChar(char a, char b) { std::replace(text_.begin(), text_.end(), a, b); }

bool CStringX::Replace(const std::string& searched, const std::string& replacement) {
  return ReplaceAll(text_, searched, replacement);
}

CStringX CStringX::NextToken(const std::string& delimiters) {
  const size_t start = text_.find_first_not_of(delimiters);
  if (start == std::string::npos) {
    text_.clear();
    return CStringX();
  }
  const size_t end = text_.find_first_of(delimiters, start);
  CStringX token(text_.substr(start, end == std::string::npos ? std::string::npos : end - start));
  text_ = end == std::string::npos ? std::string() : text_.substr(end);
  return token;
}

CStringX& CStringX::RemoveWhitespace() {
  Replace(" ", "");
  Replace("\t", "");
  Replace("\r", "");
  Replace("\n", "");
  return *this;
}

bool CStringX::IsNumberChar(char c) { return IsDigit(c) || c == '.'; }

bool CStringX::IsOperatorChar(char c) {
  switch (c) {
    case '(': case ')': case '*': case '+': case ',': case '-': case '.': case '/': case '^':
      return true;
    default:
      return false;
  }
}

CStringX CStringX::TakeToken() {
  if (text_.empty()) return CStringX();
  const char first = text_[0];
  size_t length = 0;
  if (IsDigit(first) || first == '.' || first == ',') {
    // Mantissa characters, then at most one exponent letter with a sign straight after it;
    // after that only digits, points, commas and exponent letters: "2e3-1" is the number
    // 2e3, an operator and the number 1, while "1e5e3" stays one (malformed) number.
    const size_t n = text_.size();
    const auto numberChar = [this](size_t at) {
      return IsDigit(text_[at]) || text_[at] == '.' || text_[at] == ',';
    };
    while (length < n && numberChar(length)) ++length;
    if (length < n && IsExponentLetter(text_[length])) {
      ++length;
      if (length < n && (text_[length] == '+' || text_[length] == '-')) ++length;
      while (length < n && (numberChar(length) || IsExponentLetter(text_[length]))) ++length;
    }
  } else if (first == '(' || first == ')' || first == '*' || first == '+' || first == '-' ||
             first == '/' || first == '^') {
    length = 1;
  } else {
    return CStringX();
  }
  CStringX token(text_.substr(0, length));
  text_.erase(0, length);
  return token;
}

int CStringX::OperatorPrecedence(const std::string& token) {
  if (token == "*" || token == "/") return 1;
  if (token == "^") return 2;
  if (token == "(") return 3;
  return 0;
}

bool CStringX::IsValidExpression(const std::string& expression) {
  if (!expression.empty()) text_ = expression;
  CStringX work(text_);
  work.RemoveWhitespace();
  return ParseExpression(work, nullptr);
}

double CStringX::Evaluate(const std::string& expression) {
  if (!expression.empty()) text_ = expression;
  CStringX work(text_);
  work.RemoveWhitespace();
  std::vector<CStringX> postfix;
  if (!ToPostfix(postfix, work)) return 0.0;
  return EvaluatePostfix(postfix);
}

bool CStringX::ToPostfix(std::vector<CStringX>& out, CStringX& text) {
  out.clear();
  const bool valid = ParseExpression(text, &out);
  text.Empty();
  if (!valid) out.clear();
  return valid;
}

double CStringX::EvaluatePostfix(std::vector<CStringX>& tokens) {
  std::vector<double> values;
  auto pop = [&values]() {
    if (values.empty()) return 0.0;
    const double top = values.back();
    values.pop_back();
    return top;
  };
  for (const CStringX& token : tokens) {
    const std::string& t = token.Str();
    if (!IsBinaryOperator(t)) {
      values.push_back(ReadLeadingNumber(t, kExpressionDecimalComma));
      continue;
    }
    const double right = pop();
    const double left = pop();
    switch (t[0]) {
      case '+': values.push_back(left + right); break;
      case '-': values.push_back(left - right); break;
      case '*': values.push_back(left * right); break;
      case '/': values.push_back(left / right); break;
      default: values.push_back(std::pow(left, right)); break;
    }
  }
  tokens.clear();
  return values.empty() ? 0.0 : values.back();
}

CStringX& CStringX::MakeTempName() {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = (folder && *folder) ? folder : "/tmp";
  if (pattern.back() != '/') pattern += '/';
  pattern += "kivXXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    text_.clear();
  } else {
    ::close(fd);
    text_ = pattern;
  }
  return *this;
}

bool CStringX::GetEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  text_ = value ? value : "";
  return value != nullptr;
}

CStringX& CStringX::GetWorkingDirectory() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  text_ = error ? std::string() : current.string();
  return *this;
}

std::string FormatText(const std::string& text, const std::string& first, const std::string& second) {
  std::string out;
  out.reserve(text.size() + first.size() + second.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
      out += text[i + 1] == '1' ? first : second;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}
