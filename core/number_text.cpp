#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsPoint(char c, bool decimalComma) { return c == '.' || (decimalComma && c == ','); }

bool IsExponentLetter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// The decimal power of the leading significant digit of digits (integer digits first, then
// fraction digits) times 10^exponent. Used only to tell an overflow from an underflow.
long LeadingPower(const std::string& digits, size_t integerDigits, long exponent) {
  size_t first = 0;
  while (first < digits.size() && digits[first] == '0') ++first;
  return exponent + static_cast<long>(integerDigits) - 1 - static_cast<long>(first);
}

// The value of an unsigned number in canonical form "digits[.digits][e[sign]digits]".
double ConvertCanonical(const std::string& canonical, const std::string& digits,
                        size_t integerDigits, long exponent) {
  double value = 0.0;
  const auto result =
      std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    return LeadingPower(digits, integerDigits, exponent) > 0 ? HUGE_VAL : 0.0;
  }
  if (result.ec != std::errc()) return 0.0;
  return value;
}

// Fixed or exponent notation with exactly `decimals` digits after the point, in the "C"
// form whatever the process locale is.
std::string ToChars(double x, std::chars_format format, int decimals) {
  std::vector<char> buffer(static_cast<size_t>(decimals) + 400);
  for (;;) {
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, format, decimals);
    if (result.ec == std::errc()) return std::string(buffer.data(), result.ptr);
    buffer.resize(buffer.size() * 2);
  }
}

// 10^-decimals as the nearest double, the same number a literal "1e-4" gives.
double PowerOfTenBelow(int decimals) {
  const std::string text = "1e-" + std::to_string(decimals);
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Digits after the point that still carry information for a double; more only pad zeros.
constexpr int kMaxDecimals = 1100;

}  // namespace

bool IsNumberBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t ScanNumber(std::string_view text, double& value, bool decimalComma) {
  value = 0.0;
  const size_t n = text.size();
  size_t i = 0;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  std::string digits;  // integer and fraction digits, without the point
  std::string canonical;
  const size_t integerStart = i;
  while (i < n && IsDigit(text[i])) ++i;
  const size_t integerDigits = i - integerStart;
  digits.append(text.substr(integerStart, integerDigits));
  canonical = digits;

  if (i < n && IsPoint(text[i], decimalComma)) {
    size_t j = i + 1;
    while (j < n && IsDigit(text[j])) ++j;
    const size_t fractionDigits = j - i - 1;
    if (integerDigits + fractionDigits > 0) {
      canonical += '.';
      canonical.append(text.substr(i + 1, fractionDigits));
      digits.append(text.substr(i + 1, fractionDigits));
      i = j;
    }
  }
  if (digits.empty()) return 0;  // a sign or a point alone is no number

  long exponent = 0;
  if (i < n && IsExponentLetter(text[i])) {
    size_t j = i + 1;
    bool negativeExponent = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      negativeExponent = text[j] == '-';
      ++j;
    }
    const size_t exponentStart = j;
    while (j < n && IsDigit(text[j])) {
      // Saturate: the value is only used to tell an overflow from an underflow.
      if (exponent < 1000000000L) exponent = exponent * 10 + (text[j] - '0');
      ++j;
    }
    if (j > exponentStart) {
      canonical += negativeExponent ? "e-" : "e";
      canonical.append(text.substr(exponentStart, j - exponentStart));
      if (negativeExponent) exponent = -exponent;
      i = j;
    } else {
      exponent = 0;
    }
  }

  value = ConvertCanonical(canonical, digits, integerDigits, exponent);
  if (negative) value = -value;
  return i;
}

double ReadLeadingNumber(std::string_view text, bool decimalComma) {
  size_t start = 0;
  while (start < text.size() && IsNumberBlank(text[start])) ++start;
  double value = 0.0;
  ScanNumber(text.substr(start), value, decimalComma);
  return value;
}

bool ParseWholeNumber(std::string_view text, double& value, bool decimalComma) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && IsNumberBlank(text[start])) ++start;
  while (end > start && IsNumberBlank(text[end - 1])) --end;
  if (start == end) return false;
  double read = 0.0;
  const std::string_view body = text.substr(start, end - start);
  if (ScanNumber(body, read, decimalComma) != body.size()) return false;
  if (std::isinf(read)) return false;
  value = read;
  return true;
}

bool ReplaceAll(std::string& text, const std::string& searched, const std::string& replacement) {
  if (searched.empty()) return false;
  size_t position = text.find(searched);
  if (position == std::string::npos) return false;
  if (replacement.size() < searched.size()) {
    // Each round shortens the text, so the restarting search always ends. Restarting is what
    // makes "100e" become "1e" when "0e" is replaced by "e". The text before the replaced
    // occurrence held no occurrence, so a new one can start at most searched.size() - 1
    // characters before it; searching from there finds what a search from the start finds.
    while (position != std::string::npos) {
      text.replace(position, searched.size(), replacement);
      const size_t back = searched.size() - 1;
      position = text.find(searched, position > back ? position - back : 0);
    }
    return true;
  }
  std::string result;
  size_t from = 0;
  while (position != std::string::npos) {
    result.append(text, from, position - from);
    result += replacement;
    from = position + searched.size();
    position = text.find(searched, from);
  }
  result.append(text, from, std::string::npos);
  text = std::move(result);
  return true;
}

std::string FormatDouble(double x, int decimals) {
  return FormatDouble(x, decimals, WholeNumberForm::kBare);
}

std::string FormatDouble(double x, int decimals, WholeNumberForm form) {
  if (x == 0.0) return form == WholeNumberForm::kBare ? "0" : "0.0";
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;

  const double smallest = PowerOfTenBelow(decimals);
  const double magnitude = std::fabs(x);
  if (magnitude > smallest && magnitude < 1000000.0) {
    std::string text = ToChars(x, std::chars_format::fixed, decimals);
    if (text.find('.') != std::string::npos) {
      while (!text.empty() && text.back() == '0') text.pop_back();
      if (!text.empty() && text.back() == '.') {
        if (form == WholeNumberForm::kBare) {
          text.pop_back();
        } else {
          text += '0';
        }
      }
    }
    return text;
  }

  std::string text = ToChars(x, std::chars_format::scientific, decimals);
  ReplaceAll(text, "0e", "e");
  ReplaceAll(text, "e-0", "e-");
  ReplaceAll(text, "e+0", "e+");
  ReplaceAll(text, ".e", "e");
  // An exponent of zero ("e+00") would otherwise lose every digit.
  if (text.size() >= 2 && text[text.size() - 2] == 'e' &&
      (text.back() == '+' || text.back() == '-')) {
    text += '0';
  }
  return text;
}
