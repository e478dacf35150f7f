/*
 * Forwards to the shared global FormatDouble, so graph numbers format alike.
 */
#include "graph/format_double.h"

#include "core/number_text.h"

namespace kiv::graph {

std::string FormatDouble(double x, int decimals) { return ::FormatDouble(x, decimals); }

}  // namespace kiv::graph
