// Function objects, extremum search, the function list and fit errors, and number texts.

#include <cmath>

#include "graph/format_double.h"
#include "graph/function.h"
#include "tests/graph/graph_fixture.h"

namespace kiv::graph::test {
namespace {

// On [0, 10] this has its minimum 1 at x = 3 and its maximum (10 − 3)² + 1 = 50 at the right end,
// which the first test checks.
double Parabola(double* x) { return (*x - 3) * (*x - 3) + 1; }
double Rising(double* x) { return 2 * *x; }
double Constant(double*) { return 7.0; }
double Line(double* x) { return *x; }
double LinePlusOne(double* x) { return *x + 1; }
// Returns the value it was handed, so on [0, 10] its true range is 0 to 10; any other result from
// GetMinMax would mean the 1e300 written back had reached a later sample.
double Overwrites(double* x) {
  const double v = *x;
  *x = 1e300;  // a careless host must not move the control's own abscissa
  return v;
}

// FindMinimum returns the refined value but reports the best scan sample in x; a step of 10/49
// means 50 samples with both ends included.
TEST(FindMinimum, RefinesAroundTheBestScanSample) {
  CGraph2D curve(0);
  curve.SetAddress(CurveAddress(&Parabola));
  double a = 0, b = 10, x = -1;
  EXPECT_NEAR(curve.FindMinimum(&a, &b, &x), 1.0, 1e-12);
  // The out x is the scan's best sample, 15 steps of 10/49 from 0, not the refined point.
  EXPECT_NEAR(x, 15 * 10.0 / 49, 1e-12);
  // The maximum sits on b itself, so the last sample, 49 × 10/49 = 10, is both the best sample and
  // the answer.
  EXPECT_NEAR(curve.FindMaximum(&a, &b, &x), 50.0, 1e-9);
  EXPECT_NEAR(x, 10.0, 1e-12);
}

// For 2x on [2, 5] the smallest value is 4 at a, and x must be exactly 2, so the first sample lies
// on a without rounding.
TEST(FindMinimum, AnExtremeAtTheStartGivesTheStart) {
  CGraph2D rising(0);
  rising.SetAddress(CurveAddress(&Rising));
  double a = 2, b = 5, x = -1;
  EXPECT_NEAR(rising.FindMinimum(&a, &b, &x), 4.0, 1e-7);
  EXPECT_EQ(x, 2.0);
  // Equal values everywhere: the earliest sample is kept.
  CGraph2D flat(0);
  flat.SetAddress(CurveAddress(&Constant));
  // Both searches must leave x at a = 2, which holds only if a later sample with an equal value
  // does not replace the best one.
  EXPECT_EQ(flat.FindMaximum(&a, &b, &x), 7.0);
  EXPECT_EQ(x, 2.0);
  EXPECT_EQ(flat.FindMinimum(&a, &b, &x), 7.0);
  EXPECT_EQ(x, 2.0);
}

TEST(FindMinimum, EndsOnHugeAndTinyIntervals) {
  CGraph2D line(0);
  line.SetAddress(CurveAddress(&Line));
  struct Case {
    double a, b;
  };
  // A width of 2e300, a width of 1e-300, a width of 1 beside 1e15 (near the resolution of a double
  // there), and an empty interval: each search must return and give an ordered range.
  const Case cases[] = {{-1e300, 1e300}, {0, 1e-300}, {1e15, 1e15 + 1}, {0, 0}};
  for (const Case& c : cases) {
    double a = c.a, b = c.b, low = 0, high = 0;
    ASSERT_TRUE(line.GetMinMax(&a, &b, &low, &high));
    EXPECT_LE(low, high);
  }
}

TEST(CGraph2D, ANewCurveIsZeroAndTheHostCannotMoveItsArgument) {
  CGraph2D fresh(3);
  double x = 4;
  EXPECT_EQ(fresh.Evaluate(&x), 0.0);
  fresh.SetAddress(0);  // no address: still the built-in zero curve
  EXPECT_EQ(fresh.Evaluate(&x), 0.0);
  CGraph2D careless(0);
  careless.SetAddress(CurveAddress(&Overwrites));
  double a = 0, b = 10, low = 0, high = 0;
  // With Overwrites, low 0 and high 10 show that each sample's abscissa stayed the control's own
  // after the callee wrote through the pointer.
  ASSERT_TRUE(careless.GetMinMax(&a, &b, &low, &high));
  EXPECT_NEAR(low, 0.0, 1e-7);
  EXPECT_NEAR(high, 10.0, 1e-7);
}

TEST(CPointGraph, InterpolatesBetweenAndExtendsBeyondItsPoints) {
  CPointGraph graph(0);
  double x = 1;
  EXPECT_EQ(graph.Evaluate(&x), 0.0);
  const double xs[] = {0, 2, 4};
  const double ys[] = {1, 5, 1};
  double px = xs[0], py = ys[0];
  ASSERT_TRUE(graph.SetPoint(&px, &py, 0));
  EXPECT_EQ(graph.Evaluate(&x), 0.0);  // one point: zero everywhere
  double a = 0, b = 4, low = 0, high = 0;
  // Fewer than two points give no range, so GetMinMax reports failure.
  EXPECT_FALSE(graph.GetMinMax(&a, &b, &low, &high));
  for (int k = 1; k < 3; ++k) {
    px = xs[k];
    py = ys[k];
    ASSERT_TRUE(graph.SetPoint(&px, &py, k));
  }
  struct Case {
    double x, y;
  };
  // Points (0, 1), (2, 5), (4, 1): x = 1 and x = 3 lie halfway up and down a segment, giving 3.
  // Outside, the end segments are extended: slope 2 gives 1 − 2 = −1 at x = −1, and slope −2 gives
  // −1 at x = 5.
  const Case cases[] = {{1, 3}, {2, 5}, {3, 3}, {4, 1}, {-1, -1}, {5, -1}, {0, 1}};
  for (const Case& c : cases) {
    x = c.x;
    EXPECT_DOUBLE_EQ(graph.Evaluate(&x), c.y) << c.x;
  }
  // Over [0, 4] the range runs from 1 at the ends to 5 at the middle point.
  ASSERT_TRUE(graph.GetMinMax(&a, &b, &low, &high));
  EXPECT_NEAR(low, 1.0, 1e-9);
  EXPECT_NEAR(high, 5.0, 1e-9);
}

TEST(CPointGraph, APointBeyondTheEndFillsTheGapWithZeroPoints) {
  CPointGraph graph(0);
  double x = 3.5, y = 9;
  ASSERT_TRUE(graph.SetPoint(&x, &y, 3));
  // Point number 3 on an empty graph makes four points, and numbers 0 to 2 are filled with (0, 0).
  ASSERT_EQ(graph.Points().size(), 4u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(graph.Points()[k].x, 0.0);
    EXPECT_EQ(graph.Points()[k].y, 0.0);
  }
  EXPECT_EQ(graph.Points()[3].x, 3.5);
  EXPECT_EQ(graph.Points()[3].y, 9.0);
  x = 1;
  y = 2;
  ASSERT_TRUE(graph.SetPoint(&x, &y, 1));  // an existing point is replaced
  EXPECT_EQ(graph.Points()[1].y, 2.0);
  EXPECT_EQ(graph.Points().size(), 4u);
  // A negative point number is refused, and the size stays at four.
  EXPECT_FALSE(graph.SetPoint(&x, &y, -1));
  // A point number no table reaches is refused instead of filling memory.
  EXPECT_FALSE(graph.SetPoint(&x, &y, CPointGraph::kMaxPointNumber + 1));
  EXPECT_EQ(graph.Points().size(), 4u);
}

TEST(CPointGraph, PointsAtTheSameXGiveAStepNotADivisionByZero) {
  CPointGraph graph(0);
  const double xs[] = {0, 1, 1, 2};
  const double ys[] = {0, 1, 3, 3};
  for (int k = 0; k < 4; ++k) {
    double px = xs[k], py = ys[k];
    ASSERT_TRUE(graph.SetPoint(&px, &py, k));
  }
  // The segment from (1, 1) to (1, 3) has zero width; evaluating near or on it must still give a
  // finite number.
  for (double at : {0.5, 1.0, 1.5}) {
    double x = at;
    EXPECT_TRUE(std::isfinite(graph.Evaluate(&x))) << at;
  }
  double x = 1.5;
  // At 1.5 the segment used is (1, 3) to (2, 3), so the later of the two points at x = 1 starts
  // the next segment.
  EXPECT_DOUBLE_EQ(graph.Evaluate(&x), 3.0);
}

TEST(FunctionColor, FollowsTheSeededGenerator) {
  struct Case {
    int32_t index;
    int red, green, blue;
  };
  const Case cases[] = {
      {0, 254, 254, 253}, {1, 145, 159, 231}, {2, 129, 75, 27}, {3, 252, 233, 251}};
  for (const Case& c : cases) {
    // Expected colours pack red in bits 0 to 7, green in 8 to 15 and blue in 16 to 23.
    EXPECT_EQ(FunctionColor(c.index), c.red | (c.green << 8) | (c.blue << 16)) << c.index;
  }
  // A negative index comes back unchanged instead of as a colour.
  EXPECT_EQ(FunctionColor(-5), -5);
  // The jump ahead gives what stepping the generator one triple at a time gives.
  uint32_t state = 457570;
  auto next = [&state]() {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFF);
  };
  int32_t colour = 0;
  // Index n takes the (n + 1)th triple, so 1001 triples are drawn for index 1000. The first draw
  // of a triple goes to blue and the third to red.
  for (int n = 0; n <= 1000; ++n) {
    const int32_t r1 = next(), r2 = next(), r3 = next();
    colour = (r3 & 255) | ((r2 & 255) << 8) | ((r1 & 255) << 16);
  }
  EXPECT_EQ(FunctionColor(1000), colour);
  // Even the largest index must finish and give a value with the top byte clear.
  EXPECT_GE(FunctionColor(2147483647), 0);
}

TEST(FormatDouble, DropsZerosAndShortensTheExponent) {
  struct Case {
    double x;
    const char* text;
  };
  // The exponent keeps its sign but no leading zeros (2.5e6 gives e+6), and trailing zeros after
  // the point are dropped, as 12 and 100 show.
  const Case cases[] = {{2.5, "2.5"},      {12, "12"},          {100, "100"},
                        {0, "0"},          {2.5e6, "2.5e+6"},   {0.00001, "1e-5"},
                        {-0.00001, "-1e-5"}, {1234.5, "1234.5"}, {0.0001, "1e-4"},
                        {0.00011, "0.0001"}, {-123.45678, "-123.4568"}};
  for (const Case& c : cases) EXPECT_EQ(FormatDouble(c.x, 4), c.text) << c.x;
  EXPECT_EQ(FormatDouble(0.004, 2), "4e-3");
}

TEST_F(GraphTest, Func2DAddsReplacesAndIgnores) {
  SetCurve(2, &Line);
  SetCurve(0, &Parabola);
  // FunctionOrder lists indexes in the order they were first set, not sorted.
  EXPECT_EQ(graph_->FunctionOrder(), (std::vector<int32_t>{2, 0}));
  SetCurve(2, &Rising);  // replaces, keeps the place
  EXPECT_EQ(graph_->FunctionOrder(), (std::vector<int32_t>{2, 0}));
  double x = 3;
  EXPECT_EQ(graph_->FindFunction(2)->Evaluate(&x), 6.0);
  // A negative index and the index of a point graph are ignored.
  EXPECT_VARIANT(Call(kDispSet2DPoint, {1.0, 1.0, int32_t{0}, int32_t{5}}), Variant(true));
  SetCurve(-1, &Line);
  SetCurve(5, &Line);
  // Neither call added or changed a function: index 5 stays the point graph.
  EXPECT_EQ(graph_->FunctionOrder(), (std::vector<int32_t>{2, 0, 5}));
  EXPECT_NE(dynamic_cast<CPointGraph*>(graph_->FindFunction(5)), nullptr);
  // A point graph cannot take the index of a curve, nor a negative one.
  EXPECT_VARIANT(Call(kDispSet2DPoint, {1.0, 1.0, int32_t{0}, int32_t{2}}), Variant(false));
  EXPECT_VARIANT(Call(kDispSet2DPoint, {1.0, 1.0, int32_t{0}, int32_t{-1}}), Variant(false));
  EXPECT_VARIANT(Call(kDispSet2DPoint, {1.0, 1.0, int32_t{-1}, int32_t{5}}), Variant(false));
}

TEST_F(GraphTest, ClearFunctionPutsTheOnesBeforeBehindInReverse) {
  for (int16_t index : {1, 2, 3, 4}) SetCurve(index, &Line);
  // From [1, 2, 3, 4], clearing 3 moves the 1 and 2 before it behind 4 in reverse, giving [4, 2,
  // 1].
  EXPECT_VARIANT(Call(kDispClearFunction, {int32_t{3}}), Variant(true));
  EXPECT_EQ(graph_->FunctionOrder(), (std::vector<int32_t>{4, 2, 1}));
  EXPECT_EQ(graph_->FindFunction(3), nullptr);
  // An absent index reports false, yet the list still turns round: none of the three matched, so
  // all of them go behind in reverse, [1, 2, 4].
  EXPECT_VARIANT(Call(kDispClearFunction, {int32_t{9}}), Variant(false));
  EXPECT_EQ(graph_->FunctionOrder(), (std::vector<int32_t>{1, 2, 4}));
  // Nothing lies before 1, so the remaining order is kept.
  EXPECT_VARIANT(Call(kDispClearFunction, {int32_t{1}}), Variant(true));
  EXPECT_EQ(graph_->FunctionOrder(), (std::vector<int32_t>{2, 4}));
  for (int32_t index : {2, 4}) EXPECT_VARIANT(Call(kDispClearFunction, {index}), Variant(true));
  // On an empty list clearing reports false.
  EXPECT_VARIANT(Call(kDispClearFunction, {int32_t{2}}), Variant(false));
}

TEST_F(GraphTest, GetErrorComparesTwoFunctionsOverTheXRange) {
  SetCurve(0, &Line);
  SetCurve(1, &LinePlusOne);
  double average = -1, peak = -1;
  // Each Pointer carries the address of a local double that GetError writes through.
  const Pointer out_average{reinterpret_cast<uintptr_t>(&average)};
  const Pointer out_peak{reinterpret_cast<uintptr_t>(&peak)};
  // Every sample differs by 1 over a range of 10: 0.1 each, summed over 100 samples.
  EXPECT_VARIANT(Call(kDispGetError, {int32_t{0}, int32_t{1}, out_average, out_peak}),
                 Variant(true));
  EXPECT_NEAR(average, 10.0, 1e-9);
  // The peak uses the same scale, 100 × 1 / 10 = 10.
  EXPECT_NEAR(peak, 10.0, 1e-12);

  Put(kDispXmin, 10.0);  // Xmin = Xmax
  average = peak = -1;
  // With Xmin equal to Xmax, two different functions cannot be compared, and the outputs keep −1.
  EXPECT_VARIANT(Call(kDispGetError, {int32_t{0}, int32_t{1}, out_average, out_peak}),
                 Variant(false));
  EXPECT_EQ(average, -1.0);
  // A function compared with itself succeeds even on the empty range and gives zeros.
  EXPECT_VARIANT(Call(kDispGetError, {int32_t{0}, int32_t{0}, out_average, out_peak}),
                 Variant(true));
  EXPECT_EQ(average, 0.0);
  EXPECT_EQ(peak, 0.0);
  // An index with no function fails.
  EXPECT_VARIANT(Call(kDispGetError, {int32_t{0}, int32_t{7}, out_average, out_peak}),
                 Variant(false));
  Put(kDispXmin, 0.0);
  Put(kDispGraphMode, int32_t{1});
  // In graph mode 1 GetError fails even with a valid range.
  EXPECT_VARIANT(Call(kDispGetError, {int32_t{0}, int32_t{1}, out_average, out_peak}),
                 Variant(false));
}

TEST_F(GraphTest, GetErrorOfAPointGraphAgainstItsFit) {
  // The fit pages compare point graph 0 with curve 1.
  for (int k = 0; k <= 10; ++k) {
    EXPECT_VARIANT(Call(kDispSet2DPoint, {double(k), double(k) + (k == 5 ? 2.0 : 0.0),
                                          int32_t{k}, int32_t{0}}),
                   Variant(true));
  }
  // Curve 1 fits every point except the one at x = 5, so only samples within 1 of x = 5 differ.
  SetCurve(1, &Line);
  double average = 0, peak = 0;
  ASSERT_TRUE(graph_->ComputeError(0, 1, &average, &peak));
  // The bump of 2 at x = 5 over a range of 10; the sample nearest its top is the 50th,
  // at 490/99, where the bump is 2 × (1 − (5 − 490/99)) high.
  EXPECT_NEAR(peak, 100 * 2 * (1 - (5 - 490.0 / 99)) / 10, 1e-9);
  EXPECT_GT(average, 0.0);
  // Most samples give zero error, so the average stays above 0 but below the peak.
  EXPECT_LT(average, peak);
}

}  // namespace
}  // namespace kiv::graph::test
