#include "cards/card_text.h"

#include <algorithm>
#include <charconv>

#include "core/number_text.h"

namespace card_text {

double NumberFromText(const std::string& text) {
  std::string points = text;
  std::replace(points.begin(), points.end(), ',', '.');
  return ReadLeadingNumber(points);
}

std::string CoefficientText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
  std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0");
  const size_t e = text.find('e');
  if (e == std::string::npos) {
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
  }
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  std::string sign;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    if (exponent[0] == '-') sign = "-";
    exponent.erase(0, 1);
  }
  const size_t digit = exponent.find_first_not_of('0');
  exponent = digit == std::string::npos ? std::string("0") : exponent.substr(digit);
  return mantissa + "e" + sign + exponent;
}

double ToCelsiusOrMillivolts(int16_t unitsCode, double value) {
  constexpr double kFiveNinths = 5.0 / 9.0;
  switch (unitsCode) {
    case 14: return (value - 32.0) * kFiveNinths;        // °F
    case 15: return value - 273.14844;                   // K
    case 16: return (value - 491.67188) * kFiveNinths;   // R
    case 18: return value * 1000.0;                      // V
    default: return value;                               // °C, mV and the rest
  }
}

std::string NormalizeOutputText(std::string text, char separator) {
  if (text.find(separator) != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
  }
  const size_t first = text.find_first_not_of('0');
  text = first == std::string::npos ? std::string() : text.substr(first);
  const std::string sep(1, separator);
  if (text.empty()) return "0" + sep + "0";
  if (text.find(separator) == std::string::npos) return text + sep + "0";
  if (text.back() == separator) text += "0";
  if (text.front() == separator) text = "0" + text;
  return text;
}

}  // namespace card_text
