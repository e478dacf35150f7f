#include "graph/function.h"

#include <cmath>
#include <new>

namespace kiv::graph {
namespace {

constexpr double kScanStep = 0.02040816326530612;  // 1/49: 50 samples from a to b
constexpr int kScanSteps = 49;
constexpr double kGoldenR = 0.6180339887499;
constexpr double kGoldenS = 0.3819660112501;
constexpr double kGoldenTolerance = 1e-8;
// The golden section shrinks its bracket by 0.618 a step, so even a bracket spanning every
// double closes in a few thousand steps; the cap only guards against values (NaN from a
// host function) that would keep the loop condition true forever.
constexpr int kGoldenMaxSteps = 10000;

}  // namespace

extern "C" double KivGraphZeroCurve(double*) { return 0.0; }

bool CFunction::GetMinMax(const double* a, const double* b, double* minimum,
                          double* maximum) const {
  double x = 0.0;
  *minimum = FindMinimum(a, b, &x);
  *maximum = FindMaximum(a, b, &x);
  return true;
}

double CFunction::FindMinimum(const double* a, const double* b, double* x) const {
  return FindExtremum(*a, *b, x, false);
}

double CFunction::FindMaximum(const double* a, const double* b, double* x) const {
  return FindExtremum(*a, *b, x, true);
}

double CFunction::FindExtremum(double a, double b, double* x, bool maximum) const {
  // "better(u, v)": u is strictly nearer the wanted extreme than v.
  auto better = [maximum](double u, double v) { return maximum ? u > v : u < v; };

  const double h = (b - a) * kScanStep;
  double best_x = a;
  double t = a;
  double best = Evaluate(&t);
  for (int i = 0; i < kScanSteps; ++i) {
    t += h;
    const double v = Evaluate(&t);
    if (better(v, best)) {
      best = v;
      best_x = t;
    }
  }
  *x = best_x;

  double x0 = a;
  double x3 = b;
  double x1;
  double x2;
  if (std::fabs(best_x - a) < std::fabs(b - best_x)) {
    x1 = best_x;
    x2 = best_x + kGoldenS * (b - best_x);
  } else {
    x2 = best_x;
    x1 = best_x - kGoldenS * (best_x - a);
  }
  double f1 = Evaluate(&x1);
  double f2 = Evaluate(&x2);
  for (int step = 0;
       step < kGoldenMaxSteps && std::fabs(x3 - x0) > kGoldenTolerance * (std::fabs(x1) + std::fabs(x2));
       ++step) {
    if (better(f2, f1)) {
      x0 = x1;
      x1 = x2;
      x2 = kGoldenR * x2 + kGoldenS * x3;
      f1 = f2;
      f2 = Evaluate(&x2);
    } else {
      x3 = x2;
      x2 = x1;
      x1 = kGoldenR * x1 + kGoldenS * x0;
      f2 = f1;
      f1 = Evaluate(&x1);
    }
  }
  return better(f1, f2) ? f1 : f2;
}

CGraph2D::CGraph2D(int32_t index)
    : CFunction(index), address_(CurveAddress(&KivGraphZeroCurve)) {}

void CGraph2D::SetAddress(uintptr_t address) {
  address_ = address != 0 ? address : CurveAddress(&KivGraphZeroCurve);
}

double CGraph2D::Evaluate(const double* x) const {
  // The host may write through the pointer; it gets a copy so our own value stays.
  double argument = *x;
  return reinterpret_cast<KivGraphCurveFunction>(address_)(&argument);
}

double CPointGraph::Evaluate(const double* x) const {
  if (points_.size() < 2) return 0.0;
  size_t i = points_.size() - 2;
  while (i > 0 && !(points_[i].x <= *x)) --i;
  const CGraphPoint& p = points_[i];
  const CGraphPoint& q = points_[i + 1];
  // Two points at the same x make a vertical step: the later point's value holds there.
  if (q.x == p.x) return q.y;
  return p.y + (*x - p.x) * (q.y - p.y) / (q.x - p.x);
}

bool CPointGraph::GetMinMax(const double* a, const double* b, double* minimum,
                            double* maximum) const {
  if (points_.size() < 2) return false;
  CFunction::GetMinMax(a, b, minimum, maximum);
  for (const CGraphPoint& point : points_) {
    if (*a <= point.x && point.x <= *b) {
      if (point.y < *minimum) {
        *minimum = point.y;
      } else if (point.y > *maximum) {
        *maximum = point.y;
      }
    }
  }
  return true;
}

bool CPointGraph::SetPoint(const double* x, const double* y, int32_t k) {
  if (k < 0 || k > kMaxPointNumber) return false;
  const size_t position = static_cast<size_t>(k);
  if (position >= points_.size()) {
    try {
      points_.resize(position + 1);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  points_[position] = CGraphPoint{*x, *y};
  return true;
}

int32_t FunctionColor(int32_t n) {
  if (n < 0) return n;
  constexpr uint32_t kMultiplier = 214013u;
  constexpr uint32_t kIncrement = 2531011u;
  // The colour of index n is the n + 1st triple of the generator from its seed. The first n
  // triples are skipped in O(log n) steps (the state after k steps is an affine map of the
  // seed), so a large index answers at once.
  uint64_t skip = 3ull * static_cast<uint64_t>(n);
  uint32_t jump_multiplier = 1;
  uint32_t jump_increment = 0;
  uint32_t step_multiplier = kMultiplier;
  uint32_t step_increment = kIncrement;
  while (skip > 0) {
    if (skip & 1) {
      jump_multiplier *= step_multiplier;
      jump_increment = jump_increment * step_multiplier + step_increment;
    }
    step_increment = (step_multiplier + 1) * step_increment;
    step_multiplier *= step_multiplier;
    skip >>= 1;
  }
  uint32_t state = jump_multiplier * 457570u + jump_increment;
  auto next = [&state]() {
    state = state * kMultiplier + kIncrement;
    return static_cast<int32_t>((state >> 16) & 0x7FFF);
  };
  const int32_t r1 = next();
  const int32_t r2 = next();
  const int32_t r3 = next();
  return (r3 & 255) | ((r2 & 255) << 8) | ((r1 & 255) << 16);
}

}  // namespace kiv::graph
