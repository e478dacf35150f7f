#pragma once
// The graph control's functions of one variable: curves of host functions (CGraph2D) and
// point graphs interpolated between points the host sets (CPointGraph), with the extremum
// search the 2-D view scales its y axis by.

#include <cstdint>
#include <vector>

#include "graph/host_functions.h"

namespace kiv::graph {

class CFunction {
 public:
  explicit CFunction(int32_t index) : index_(index) {}
  virtual ~CFunction() = default;
  CFunction(const CFunction&) = delete;
  CFunction& operator=(const CFunction&) = delete;

  // The number by which the host addresses the function.
  int32_t Index() const { return index_; }

  virtual double Evaluate(const double* x) const = 0;
  // Minimum and maximum over [a, b]; false when the function cannot tell.
  virtual bool GetMinMax(const double* a, const double* b, double* minimum, double* maximum) const;
  // A coarse scan of 50 samples from a, then a golden-section refinement around the best
  // sample. Returns the refined extreme value; *x is the scan's best sample (the earliest
  // of equal ones).
  double FindMinimum(const double* a, const double* b, double* x) const;
  double FindMaximum(const double* a, const double* b, double* x) const;

 private:
  double FindExtremum(double a, double b, double* x, bool maximum) const;
  int32_t index_;
};

// A curve whose values come from a host function.
class CGraph2D : public CFunction {
 public:
  explicit CGraph2D(int32_t index);
  double Evaluate(const double* x) const override;
  uintptr_t Address() const { return address_; }
  // Takes a host function address; 0 stands for the built-in function that returns 0.
  void SetAddress(uintptr_t address);

 private:
  uintptr_t address_;
};

struct CGraphPoint {
  double x = 0.0;
  double y = 0.0;
};

// A graph interpolated linearly between points numbered from 0 (in the order the host sets
// them, which is assumed to be increasing x).
class CPointGraph : public CFunction {
 public:
  // The highest point number a point graph accepts; larger numbers are refused rather than
  // filling memory with gap points.
  static constexpr int32_t kMaxPointNumber = (1 << 20) - 1;

  explicit CPointGraph(int32_t index) : CFunction(index) {}
  double Evaluate(const double* x) const override;
  bool GetMinMax(const double* a, const double* b, double* minimum, double* maximum) const override;
  // Sets point number k; a number beyond the end appends gap points at (0, 0) first.
  // False for a negative or too large k, or when memory runs out.
  bool SetPoint(const double* x, const double* y, int32_t k);
  const std::vector<CGraphPoint>& Points() const { return points_; }

 private:
  std::vector<CGraphPoint> points_;
};

// The drawing colour of function n as 0x00BBGGRR; a negative n answers n itself.
int32_t FunctionColor(int32_t n);

// The built-in curve a new CGraph2D holds.
extern "C" double KivGraphZeroCurve(double* x);

}  // namespace kiv::graph
