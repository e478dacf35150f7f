// The least-squares solver: storage and clamped access, vector assignment, the
// decomposition, back-substitution and the polynomial fit the wizard's pages run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "wizard/matrix.h"

namespace {

// The wizard's basis: 1, x, x^2, ... of column 1.
void Polynomial(const double* row, double* values, int count) {
  // Fills values from index 1, the constant term, each later entry being the one before times the
  // abscissa in row[0]; for x = 3 and count 3 that gives 1, 3, 9, and values[0] is never touched,
  // so the array must reach index count.
  values[1] = 1.0;
  for (int j = 2; j <= count; ++j) values[j] = values[j - 1] * row[0];
}

// Data rows 1..N: column 1 x, column 2 y.
Matrix Data(const std::vector<std::pair<double, double>>& points) {
  // Rows run 1..N and columns 1..2 to match what Fit and Polynomial read, so each 0-based index is
  // shifted up by one; an empty list would ask for rows 1..0, which the constructor refuses with
  // "Matrix: empty range".
  Matrix data(1, static_cast<int>(points.size()), 1, 2);
  for (size_t i = 0; i < points.size(); ++i) {
    data(static_cast<int>(i) + 1, 1) = points[i].first;
    data(static_cast<int>(i) + 1, 2) = points[i].second;
  }
  return data;
}

Matrix Ones(int n) {
  // Unit deviations for rows 1..n, so every point weighs the same in Fit and chisq is the sum of
  // squared residuals.
  Matrix sig(1, n);
  for (int i = 1; i <= n; ++i) sig(i) = 1.0;
  return sig;
}

// The text a call throws, or "" when it throws nothing.
template <class F>
std::string Thrown(F f) {
  // Only a thrown const char* is caught; an exception of any other type leaves the lambda and
  // fails the test as uncaught.
  try {
    f();
  } catch (const char* message) {
    return message;
  }
  return "";
}

TEST(MatrixTest, RangesStartAnywhereAndAccessClamps) {
  // Rows -2..1 and columns 3..5, each cell holding i*10+j, so the corners are -2*10+3 = -17 and
  // 1*10+5 = 15 and no other cell has those values, which tells the clamped reads below apart.
  Matrix m(-2, 1, 3, 5);
  EXPECT_EQ(m.RowLow(), -2);
  EXPECT_EQ(m.ColHigh(), 5);
  for (int i = -2; i <= 1; ++i) {
    for (int j = 3; j <= 5; ++j) m(i, j) = i * 10 + j;
  }
  EXPECT_EQ(m(-2, 3), -17);
  EXPECT_EQ(m(1, 5), 15);
  EXPECT_EQ(m(7, 9), 15);    // both clamped to the high ends
  EXPECT_EQ(m(-9, 0), -17);  // both clamped to the low ends

  // A single range makes a 1..5 vector; an out-of-range index is pulled to the nearer end, so v(0)
  // writes the first element and v(7) reads the fifth.
  Matrix v(1, 5);
  for (int i = 1; i <= 5; ++i) v(i) = i;
  EXPECT_EQ(v(7), 5);
  v(0) = 42;
  EXPECT_EQ(v(1), 42);
  EXPECT_EQ(v(2), 2);
}

TEST(MatrixTest, CopiesAreDeep) {
  Matrix a(1, 2, 1, 2);
  a(1, 1) = 1;
  Matrix b(a);
  b(1, 1) = 2;
  EXPECT_EQ(a(1, 1), 1);
  EXPECT_EQ(b(1, 1), 2);
}

TEST(MatrixTest, EmptyRangesAreRefused) {
  EXPECT_EQ(Thrown([] { Matrix m(1, 0, 1, 1); }), "Matrix: empty range");
  EXPECT_EQ(Thrown([] { Matrix m(1, 3, 2, 1); }), "Matrix: empty range");
}

TEST(MatrixTest, VectorAssignment) {
  Matrix target(1, 5);
  Matrix source(1, 5);
  for (int i = 1; i <= 5; ++i) source(i) = i * 1.5;
  target = source;
  EXPECT_EQ(target(5), 7.5);
  const Matrix& itself = target;
  target = itself;  // itself: nothing happens
  EXPECT_EQ(target(5), 7.5);

  // A two-column source is refused before any size comparison; a vector of another length, or a
  // vector into a two-column target, is refused for its size.
  EXPECT_EQ(Thrown([&] { target = Matrix(1, 3, 1, 2); }), "Cannot create a vector from a matrix");
  EXPECT_EQ(Thrown([&] { target = Matrix(1, 4); }), "Matrices not of equal size");
  Matrix wide(1, 5, 1, 2);
  EXPECT_EQ(Thrown([&] { wide = source; }), "Matrices not of equal size");
  // The source's shape is checked first, even when assigning an object to itself.
  EXPECT_EQ(Thrown([&] { wide = wide; }), "Cannot create a vector from a matrix");
}

TEST(MatrixTest, OneByOneDecompositions) {
  struct Case {
    double a, w, u, v;
  };
  // In each case u*w*v gives the entry back, (-1)*3*(-1) = 3 and (-1)*3*1 = -3: the singular value
  // stays positive and the sign moves into v.
  for (const Case& c : {Case{3, 3, -1, -1}, Case{-3, 3, -1, 1}}) {
    Matrix a(1, 1, 1, 1);
    a(1, 1) = c.a;
    Matrix w(1, 1);
    Matrix v(1, 1, 1, 1);
    ASSERT_TRUE(a.SVD(w, v));
    EXPECT_DOUBLE_EQ(w(1), c.w) << c.a;
    EXPECT_DOUBLE_EQ(a(1, 1), c.u) << c.a;
    EXPECT_DOUBLE_EQ(v(1, 1), c.v) << c.a;
  }
}

TEST(MatrixTest, DecompositionReassemblesTheMatrix) {
  const double values[4][3] = {{4, 1, -2}, {2, 5, 3}, {-1, 0, 7}, {3, -2, 1}};
  Matrix a(1, 4, 1, 3);
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 3; ++j) a(i, j) = values[i - 1][j - 1];
  }
  Matrix w(1, 3);
  Matrix v(1, 3, 1, 3);
  // SVD overwrites a with U, so the loop below rebuilds the original from a, w and v as the sum
  // over k of U(i,k) w(k) V(j,k).
  ASSERT_TRUE(a.SVD(w, v));
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 3; ++j) {
      double sum = 0;
      for (int k = 1; k <= 3; ++k) sum += a(i, k) * w(k) * v(j, k);
      EXPECT_NEAR(sum, values[i - 1][j - 1], 1e-12) << i << "," << j;
    }
  }
  for (int k = 1; k <= 3; ++k) EXPECT_GE(w(k), 0.0);
  // V is orthogonal.
  for (int p = 1; p <= 3; ++p) {
    for (int q = 1; q <= 3; ++q) {
      double dot = 0;
      // Column p of V dotted with column q: 1 on the diagonal, 0 elsewhere.
      for (int r = 1; r <= 3; ++r) dot += v(r, p) * v(r, q);
      EXPECT_NEAR(dot, p == q ? 1.0 : 0.0, 1e-12);
    }
  }
}

TEST(MatrixTest, SvdRefusesWrongShapes) {
  Matrix w3(1, 3), v3(1, 3, 1, 3);
  Matrix zeroBased(0, 3, 1, 3);
  // Each call breaks one rule with the others met, so each message shows which check fired: rows
  // starting at 0, a w of 2 against 3 columns, a v with 2 columns instead of 3.
  EXPECT_EQ(Thrown([&] { zeroBased.SVD(w3, v3); }), "Matrix::SVD: Matrix not 1-based");
  Matrix a(1, 4, 1, 3);
  Matrix w2(1, 2);
  EXPECT_EQ(Thrown([&] { a.SVD(w2, v3); }), "Matrix::SVD: Vector 'w' not of required size");
  Matrix v32(1, 3, 1, 2);
  EXPECT_EQ(Thrown([&] { a.SVD(w3, v32); }), "Matrix::SVD: Matrix 'v' not of required size");
}

TEST(MatrixTest, SvdOfValuesThatAreNotNumbersReportsNoConvergence) {
  Matrix a(1, 3, 1, 2);
  for (int i = 1; i <= 3; ++i) {
    a(i, 1) = i;
    a(i, 2) = std::nan("");
  }
  Matrix w(1, 2), v(1, 2, 1, 2);
  // A NaN column keeps the iteration from converging; SVD reports that with false rather than
  // throwing.
  EXPECT_FALSE(a.SVD(w, v));
}

TEST(MatrixTest, BackSubstituteSolvesAndRefusesWrongShapes) {
  // A = [[2, 1], [1, 3]], b = [3, 5] -> x = [0.8, 1.4].
  Matrix a(1, 2, 1, 2);
  a(1, 1) = 2, a(1, 2) = 1, a(2, 1) = 1, a(2, 2) = 3;
  Matrix w(1, 2), v(1, 2, 1, 2);
  ASSERT_TRUE(a.SVD(w, v));
  Matrix b(1, 2);
  b(1) = 3, b(2) = 5;
  // BackSubstitute works on the decomposed a with its w and v; the expected answer checks as 2*0.8
  // + 1.4 = 3 and 0.8 + 3*1.4 = 5.
  const Matrix x = a.BackSubstitute(w, v, b);
  EXPECT_EQ(x.RowLow(), 1);
  EXPECT_EQ(x.RowHigh(), 2);
  EXPECT_NEAR(x(1), 0.8, 1e-14);
  EXPECT_NEAR(x(2), 1.4, 1e-14);

  // The checks run b first, then w, then v: b3 is wrong for the two rows of a; with b right, w3 is
  // wrong; with w right, v3 is wrong.
  Matrix b3(1, 3), w3(1, 3), v3(1, 3, 1, 3);
  EXPECT_EQ(Thrown([&] { a.BackSubstitute(w3, v3, b3); }),
            "Matrix::BackSubstitute: Vector 'b' not of required size");
  EXPECT_EQ(Thrown([&] { a.BackSubstitute(w3, v3, b); }),
            "Matrix::BackSubstitute: Vector 'w' not of required size");
  EXPECT_EQ(Thrown([&] { a.BackSubstitute(w, v3, b); }),
            "Matrix::BackSubstitute: Matrix 'v' not of required size");
}

TEST(MatrixTest, FitRecoversPolynomialCoefficients) {
  struct Case {
    std::vector<double> coefficients;
    std::vector<double> xs;
    double tolerance;  // relative to the coefficient (absolute below 1)
  };
  const Case cases[] = {
      {{2, 3, 0.5}, {0, 1, 2, 3, 4, 5}, 1e-12},
      {{1.2, -0.3, 0.04, -0.002, 5e-4}, {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4}, 1e-10},
      // A density curve over a temperature range in F: x^4 reaches 1.5e10, so the
      // coefficients come back to a few parts in 10^8.
      {{1.2, -0.03, 4e-4, -2e-6, 5e-9}, {32, 60, 100, 150, 200, 250, 300, 350}, 1e-6},
      {{999.8, -0.07}, {-40, 0, 40}, 1e-12},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<double, double>> points;
    for (double x : c.xs) {
      double y = 0;
      // Horner's rule from the highest coefficient: for 2 + 3x + 0.5x² at x = 2, y = (0.5*2 + 3)*2
      // + 2 = 10.
      for (size_t j = c.coefficients.size(); j-- > 0;) y = y * x + c.coefficients[j];
      points.push_back({x, y});
    }
    const Matrix data = Data(points);
    const int ma = static_cast<int>(c.coefficients.size());
    double chisq = -1;
    // chisq starts at -1 so that the near-zero value checked below shows Fit wrote it; the
    // tolerance is scaled by max(1, |coefficient|).
    const Matrix a = data.Fit(Ones(static_cast<int>(points.size())), ma, chisq, Polynomial);
    ASSERT_EQ(a.RowHigh(), ma);
    for (int j = 1; j <= ma; ++j) {
      const double expected = c.coefficients[static_cast<size_t>(j - 1)];
      EXPECT_NEAR(a(j), expected, c.tolerance * std::max(1.0, std::fabs(expected))) << j;
    }
    EXPECT_NEAR(chisq, 0.0, 1e-12);
  }
}

TEST(MatrixTest, FitWithFewerPointsThanCoefficientsGivesTheMinimumNormSolution) {
  // Two equations in three unknowns: rows (1, 1, 1) and (1, 2, 4) must give 3 and 5; the shortest
  // solution checks as 11/7 + 8/7 + 2/7 = 3 and 11/7 + 16/7 + 8/7 = 5.
  const Matrix data = Data({{1, 3}, {2, 5}});
  double chisq = -1;
  const Matrix a = data.Fit(Ones(2), 3, chisq, Polynomial);
  ASSERT_EQ(a.RowHigh(), 3);
  EXPECT_NEAR(a(1), 11.0 / 7, 1e-12);
  EXPECT_NEAR(a(2), 8.0 / 7, 1e-12);
  EXPECT_NEAR(a(3), 2.0 / 7, 1e-12);
  EXPECT_NEAR(chisq, 0.0, 1e-20);
}

TEST(MatrixTest, FitWeightsByDeviationAndSumsWeightedResiduals) {
  // A straight line through three points that do not lie on one.
  const Matrix data = Data({{0, 0}, {1, 1}, {2, 0}});
  Matrix sig(1, 3);
  // A deviation of 2 weighs the middle point by 1/4; the weighted mean of x is (0 + 0.25 + 2)/2.25
  // = 1, and about it the weighted y deviations cancel, so the slope is 0.
  sig(1) = 1, sig(2) = 2, sig(3) = 1;
  double chisq = -1;
  const Matrix a = data.Fit(sig, 2, chisq, Polynomial);
  // With weights 1, 1/4, 1 the line is y = 1/9 (the weighted mean) with slope 0.
  EXPECT_NEAR(a(1), 1.0 / 9, 1e-12);
  EXPECT_NEAR(a(2), 0.0, 1e-12);
  // Each residual over its deviation, squared: 1/9 at both ends over 1, and 8/9 in the middle over
  // 2.
  const double expected = (1.0 / 81) + std::pow((1 - 1.0 / 9) / 2, 2) + (1.0 / 81);
  EXPECT_NEAR(chisq, expected, 1e-12);
}

TEST(MatrixTest, SingularAndIllConditionedDataGiveFiniteCoefficients) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> points;
    int ma;
  };
  // Only finite, non-negative results are required here: a repeated abscissa or all zeros leave
  // the basis rank one or zero, x⁴ near 1e12 over a width of 2.5 is ill-conditioned, and one point
  // cannot fix five coefficients.
  const Case cases[] = {
      {"one abscissa repeated", {{5, 1}, {5, 2}, {5, 3}}, 3},
      {"all zero", {{0, 0}, {0, 0}, {0, 0}}, 3},
      {"narrow range far from zero",
       {{1000, 1}, {1000.5, 2}, {1001, 2.5}, {1001.5, 2.7}, {1002, 2.8}, {1002.5, 2.85}},
       5},
      {"single point", {{2, 4}}, 5},
  };
  for (const Case& c : cases) {
    const Matrix data = Data(c.points);
    double chisq = -1;
    const Matrix a = data.Fit(Ones(static_cast<int>(c.points.size())), c.ma, chisq, Polynomial);
    for (int j = 1; j <= c.ma; ++j) EXPECT_TRUE(std::isfinite(a(j))) << c.what << " " << j;
    EXPECT_TRUE(std::isfinite(chisq)) << c.what;
    EXPECT_GE(chisq, 0.0) << c.what;
  }
}

TEST(MatrixTest, RepeatedAbscissaFitsTheMeanWithTheMinimumNorm) {
  // Rank one: every basis row is (1, 5, 25); the fit reaches the mean 2 with the smallest
  // coefficients, a proportional to (1, 5, 25).
  const Matrix data = Data({{5, 1}, {5, 2}, {5, 3}});
  double chisq = -1;
  const Matrix a = data.Fit(Ones(3), 3, chisq, Polynomial);
  // Every row is (1, 5, 25), so a is proportional to it and must reach 2: scale*651 = 2; the
  // residuals -1, 0 and 1 give chisq 2.
  const double scale = 2.0 / (1 + 25 + 625);
  EXPECT_NEAR(a(1), scale, 1e-12);
  EXPECT_NEAR(a(2), 5 * scale, 1e-12);
  EXPECT_NEAR(a(3), 25 * scale, 1e-12);
  EXPECT_NEAR(chisq, 2.0, 1e-12);
}

TEST(MatrixTest, FitRefusesValuesThatAreNotFinite) {
  double chisq = 0;
  // Three ways to non-finite values: a NaN ordinate, a zero deviation, and abscissas of 1e200
  // whose squares in the basis overflow.
  const Matrix nanData = Data({{1, 1}, {2, std::nan("")}, {3, 3}});
  EXPECT_EQ(Thrown([&] { nanData.Fit(Ones(3), 2, chisq, Polynomial); }),
            "Matrix::Fit: values not finite");
  const Matrix data = Data({{1, 1}, {2, 2}, {3, 3}});
  Matrix sig = Ones(3);
  sig(2) = 0;  // a zero deviation
  EXPECT_EQ(Thrown([&] { data.Fit(sig, 2, chisq, Polynomial); }), "Matrix::Fit: values not finite");
  const Matrix huge = Data({{1e200, 1}, {2e200, 2}, {3e200, 3}});
  EXPECT_EQ(Thrown([&] { huge.Fit(Ones(3), 3, chisq, Polynomial); }),
            "Matrix::Fit: values not finite");
  // Zero coefficients fail with the constructor's empty-range text.
  EXPECT_EQ(Thrown([&] { data.Fit(Ones(3), 0, chisq, Polynomial); }), "Matrix: empty range");
}

}  // namespace
