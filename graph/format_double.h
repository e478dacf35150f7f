#pragma once
// Number texts of the graph control: range labels and picked coordinates.

#include <string>

namespace kiv::graph {

// Replaces the first occurrence of searched by replacement again and again until none is
// left. False when searched is empty or nothing was replaced.
bool ReplaceAll(std::string& text, const std::string& searched, const std::string& replacement);

// "0" for zero; for 10^-decimals < |x| < 1e6 fixed notation with trailing zeros and a
// trailing point removed (12.5000 gives 12.5, 100.0000 gives 100); otherwise exponent
// notation with trailing mantissa zeros and leading exponent zeros removed (2.5e+6).
std::string FormatDouble(double x, int decimals);

}  // namespace kiv::graph
