#pragma once
// The functions a host hands to the graph control by address (Func2D and Func3D). The
// control calls them directly in the host's process, passing pointers to copies of its own
// doubles, and uses the returned value. The host keeps them alive while the control lives.
// The addresses travel as pointer-sized dispatch arguments (kiv::controls::Pointer).

#include <cstdint>

extern "C" {
// A curve y = f(x).
typedef double (*KivGraphCurveFunction)(double* x);
// A surface z = f(x, y).
typedef double (*KivGraphSurfaceFunction)(double* x, double* y);
}

namespace kiv::graph {

inline uintptr_t CurveAddress(KivGraphCurveFunction function) {
  return reinterpret_cast<uintptr_t>(function);
}
inline uintptr_t SurfaceAddress(KivGraphSurfaceFunction function) {
  return reinterpret_cast<uintptr_t>(function);
}

}  // namespace kiv::graph
