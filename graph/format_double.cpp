#include "graph/format_double.h"

#include <charconv>
#include <cmath>

namespace kiv::graph {
namespace {

// More decimals than a double carries only make longer texts; the buffer below is sized
// for this many.
constexpr int kMaxDecimals = 40;

std::string ToChars(double x, std::chars_format format, int decimals) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, x, format, decimals);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

}  // namespace

bool ReplaceAll(std::string& text, const std::string& searched, const std::string& replacement) {
  if (searched.empty()) return false;
  bool replaced = false;
  for (size_t at = text.find(searched); at != std::string::npos; at = text.find(searched)) {
    text.replace(at, searched.size(), replacement);
    replaced = true;
    // A replacement that holds the searched text would never end.
    if (replacement.find(searched) != std::string::npos) break;
  }
  return replaced;
}

std::string FormatDouble(double x, int decimals) {
  if (x == 0.0) return "0";
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";

  const double magnitude = std::fabs(x);
  if (magnitude > std::pow(10.0, -decimals) && magnitude < 1000000.0) {
    std::string text = ToChars(x, std::chars_format::fixed, decimals);
    if (text.find('.') != std::string::npos) {
      while (!text.empty() && text.back() == '0') text.pop_back();
      if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
  }
  std::string text = ToChars(x, std::chars_format::scientific, decimals);
  ReplaceAll(text, "0e", "e");
  ReplaceAll(text, "e-0", "e-");
  ReplaceAll(text, "e+0", "e+");
  ReplaceAll(text, ".e", "e");
  // An exponent of zero would otherwise lose its last digit ("1e+").
  if (text.size() >= 2 && text[text.size() - 2] == 'e' &&
      (text.back() == '+' || text.back() == '-')) {
    text += '0';
  }
  return text;
}

}  // namespace kiv::graph
