#pragma once
// Number texts of the graph control: range labels and picked coordinates.

#include <string>

namespace kiv::graph {

// The program's shared number format (FormatDouble of core/number_text.h): "0" for zero;
// for 10^-decimals < |x| < 1e6 fixed notation with trailing zeros and a trailing point
// removed (12.5000 gives 12.5, 100.0000 gives 100); otherwise exponent notation with
// trailing mantissa zeros and leading exponent zeros removed (2.5e+6).
std::string FormatDouble(double x, int decimals);

}  // namespace kiv::graph
