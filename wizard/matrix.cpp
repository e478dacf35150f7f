/*
 * Provides a dense matrix whose inclusive row and column ranges may start anywhere, stored row by
 * row in one vector, together with a singular value decomposition, back substitution and a
 * weighted linear least-squares fit built on them. Fit turns each data row into a weighted row of
 * basis values, decomposes that design matrix in place with SVD, zeroes the negligible singular
 * values, solves with BackSubstitute and then sums chi-square. Every failure is thrown as a text
 * literal, or as std::bad_alloc from the constructor. SVD needs 1-based ranges, and its w and v
 * must be sized by the column count.
 */
#include "wizard/matrix.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The cap on QR sweeps for each singular value; when it is reached SVD answers false and Fit
// throws.
constexpr int kMaxIterations = 30;
// Singular values below this share of the largest are treated as zero by the fit (2^-52).
constexpr double kSingularThreshold = 2.220446049250313e-16;

// sqrt(a^2 + b^2) without destructive underflow or overflow.
double Hypot(double a, double b) {
  // Divides by the larger magnitude so that squaring never leaves the double range: for a = 3 and
  // b = 4 this gives 4 * sqrt(1 + 0.5625) = 5.
  const double p = std::fabs(a);
  const double q = std::fabs(b);
  if (p > q) return p * std::sqrt(1.0 + (q / p) * (q / p));
  // Both are zero here, and returning early avoids 0/0.
  if (q == 0.0) return 0.0;
  return q * std::sqrt(1.0 + (p / q) * (p / q));
}

// |a| with the sign of b.
double Sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

}  // namespace

// The ranges are inclusive, and the sizes are worked out in 64 bits so that high - low + 1 cannot
// overflow int. The product is checked against max_size before allocating, and every element
// starts at zero.
Matrix::Matrix(int rowLow, int rowHigh, int colLow, int colHigh)
    : m_rowLow(rowLow), m_rowHigh(rowHigh), m_colLow(colLow), m_colHigh(colHigh) {
  if (rowHigh < rowLow || colHigh < colLow) throw "Matrix: empty range";
  const uint64_t rows = static_cast<uint64_t>(static_cast<int64_t>(rowHigh) - rowLow + 1);
  const uint64_t cols = static_cast<uint64_t>(static_cast<int64_t>(colHigh) - colLow + 1);
  if (cols != 0 && rows > m_elements.max_size() / cols) throw std::bad_alloc();
  m_elements.assign(static_cast<size_t>(rows * cols), 0.0);
}

// A column vector, with its single column numbered 1.
Matrix::Matrix(int rowLow, int rowHigh) : Matrix(rowLow, rowHigh, 1, 1) {}

// Only whole column vectors with equal row ranges can be assigned. The source is checked before
// the self-assignment test, so assigning a non-vector to itself still throws.
Matrix& Matrix::operator=(const Matrix& source) {
  if (source.m_colLow != 1 || source.m_colHigh != 1) throw "Cannot create a vector from a matrix";
  if (&source == this) return *this;
  if (m_rowLow != source.m_rowLow || m_rowHigh != source.m_rowHigh || m_colLow != 1 ||
      m_colHigh != 1) {
    throw "Matrices not of equal size";
  }
  m_elements = source.m_elements;
  return *this;
}

size_t Matrix::Offset(int row, int col) const {
  // An index outside the range is clamped to the nearest edge, so row 0 of a 1-based matrix reads
  // row 1 and nothing lands outside the storage.
  row = std::clamp(row, m_rowLow, m_rowHigh);
  col = std::clamp(col, m_colLow, m_colHigh);
  const size_t width = static_cast<size_t>(static_cast<int64_t>(m_colHigh) - m_colLow + 1);
  // Row-major: for rows 1..3 and columns 1..2, element (2,2) sits at offset 1 * 2 + 1 = 3.
  return static_cast<size_t>(static_cast<int64_t>(row) - m_rowLow) * width +
         static_cast<size_t>(static_cast<int64_t>(col) - m_colLow);
}

// Decomposes this m x n matrix in place into U, overwriting it, with the singular values in w and
// the right factor in v, so that the original equals U diag(w) v^T. It answers false when a value
// does not settle within kMaxIterations, and in that case the contents are left part-way.
bool Matrix::SVD(Matrix& w, Matrix& v) {
  if (m_rowLow != 1 || m_colLow != 1) throw "Matrix::SVD: Matrix not 1-based";
  const int m = m_rowHigh;
  const int n = m_colHigh;
  if (w.m_rowLow != 1 || w.m_rowHigh != n) throw "Matrix::SVD: Vector 'w' not of required size";
  if (v.m_rowLow != 1 || v.m_rowHigh != n || v.m_colLow != 1 || v.m_colHigh != n) {
    throw "Matrix::SVD: Matrix 'v' not of required size";
  }
  Matrix& a = *this;
  // Index 0 is never used, so rv lines up with the 1-based w.
  std::vector<double> rv(static_cast<size_t>(n) + 1, 0.0);  // the superdiagonal, from index 1

  // Householder reduction to bidiagonal form.
  double g = 0.0;
  double scale = 0.0;
  double anorm = 0.0;
  double s = 0.0;
  double f = 0.0;
  double h = 0.0;
  int l = 1;
  // Step i zeroes column i below the diagonal and then row i to the right of the superdiagonal.
  // Each pass is scaled by the sum of absolute values to keep the squares in range, and a zero
  // scale means the part is already zero and is skipped.
  for (int i = 1; i <= n; ++i) {
    l = i + 1;
    rv[i] = scale * g;
    g = s = scale = 0.0;
    if (i <= m) {
      for (int k = i; k <= m; ++k) scale += std::fabs(a(k, i));
      if (scale != 0.0) {
        for (int k = i; k <= m; ++k) {
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        f = a(i, i);
        g = -Sign(std::sqrt(s), f);
        h = f * g - s;
        a(i, i) = f - g;
        for (int j = l; j <= n; ++j) {
          s = 0.0;
          for (int k = i; k <= m; ++k) s += a(k, i) * a(k, j);
          f = s / h;
          for (int k = i; k <= m; ++k) a(k, j) += f * a(k, i);
        }
        for (int k = i; k <= m; ++k) a(k, i) *= scale;
      }
    }
    w(i) = scale * g;
    g = s = scale = 0.0;
    if (i <= m && i != n) {
      for (int k = l; k <= n; ++k) scale += std::fabs(a(i, k));
      if (scale != 0.0) {
        for (int k = l; k <= n; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        f = a(i, l);
        g = -Sign(std::sqrt(s), f);
        h = f * g - s;
        a(i, l) = f - g;
        for (int k = l; k <= n; ++k) rv[k] = a(i, k) / h;
        for (int j = l; j <= m; ++j) {
          s = 0.0;
          for (int k = l; k <= n; ++k) s += a(j, k) * a(i, k);
          for (int k = l; k <= n; ++k) a(j, k) += s * rv[k];
        }
        for (int k = l; k <= n; ++k) a(i, k) *= scale;
      }
    }
    // anorm is the yardstick for negligible values below: a value x counts as zero when x + anorm
    // == anorm.
    anorm = std::max(anorm, std::fabs(w(i)) + std::fabs(rv[i]));
  }

  // Accumulation of the right-hand transformations.
  for (int i = n; i >= 1; --i) {
    if (i < n) {
      if (g != 0.0) {
        // Double division avoids a possible underflow.
        for (int j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (int j = l; j <= n; ++j) {
          s = 0.0;
          for (int k = l; k <= n; ++k) s += a(i, k) * v(k, j);
          for (int k = l; k <= n; ++k) v(k, j) += s * v(k, i);
        }
      }
      for (int j = l; j <= n; ++j) v(i, j) = v(j, i) = 0.0;
    }
    v(i, i) = 1.0;
    g = rv[i];
    l = i;
  }

  // Accumulation of the left-hand transformations.
  for (int i = std::min(m, n); i >= 1; --i) {
    l = i + 1;
    g = w(i);
    for (int j = l; j <= n; ++j) a(i, j) = 0.0;
    if (g != 0.0) {
      g = 1.0 / g;
      for (int j = l; j <= n; ++j) {
        s = 0.0;
        for (int k = l; k <= m; ++k) s += a(k, i) * a(k, j);
        f = (s / a(i, i)) * g;
        for (int k = i; k <= m; ++k) a(k, j) += f * a(k, i);
      }
      for (int j = i; j <= m; ++j) a(j, i) *= g;
    } else {
      for (int j = i; j <= m; ++j) a(j, i) = 0.0;
    }
    a(i, i) += 1.0;
  }

  // Diagonalisation of the bidiagonal form by implicitly shifted QR.
  for (int k = n; k >= 1; --k) {
    for (int its = 1; its <= kMaxIterations; ++its) {
      bool cancel = true;
      int nm = 0;
      for (l = k; l >= 1; --l) {
        nm = l - 1;
        // rv[1] is always 0, so the search stops at l = 1 and w(0) is never read.
        if (std::fabs(rv[l]) + anorm == anorm) {
          cancel = false;
          break;
        }
        // w(nm) is negligible, so rv[l] has to be cancelled by the rotations below before the
        // block can split.
        if (std::fabs(w(nm)) + anorm == anorm) break;
      }
      if (l < 1) {
        // Only reachable with values that are not numbers; keeps every index in range.
        l = 1;
        cancel = false;
      }
      // The Givens rotations push rv[l..k] to zero and fold each rotation into the columns of U.
      if (cancel) {
        double c = 0.0;
        s = 1.0;
        for (int i = l; i <= k; ++i) {
          f = s * rv[i];
          rv[i] = c * rv[i];
          if (std::fabs(f) + anorm == anorm) break;
          g = w(i);
          h = Hypot(f, g);
          w(i) = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          for (int j = 1; j <= m; ++j) {
            const double y = a(j, nm);
            const double z = a(j, i);
            a(j, nm) = y * c + z * s;
            a(j, i) = z * c - y * s;
          }
        }
      }
      double z = w(k);
      // The block has shrunk to one value, so w(k) is final.
      if (l == k) {
        // Convergence: make the singular value non-negative.
        if (z < 0.0) {
          w(k) = -z;
          for (int j = 1; j <= n; ++j) v(j, k) = -v(j, k);
        }
        break;
      }
      if (its == kMaxIterations) return false;
      // Shift from the bottom 2 x 2 minor.
      double x = w(l);
      nm = k - 1;
      double y = w(nm);
      g = rv[nm];
      h = rv[k];
      // The shift comes from the eigenvalue of the trailing 2 x 2 block that lies nearer to w(k),
      // which speeds convergence.
      f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = Hypot(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + Sign(g, f))) - h)) / x;
      // Next QR transformation.
      double c = 1.0;
      s = 1.0;
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = rv[i];
        y = w(i);
        h = s * g;
        g = c * g;
        z = Hypot(f, h);
        rv[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        // The same rotation is applied to the columns of v, and then to those of U below, so that
        // the product stays equal to the original.
        for (int r = 1; r <= n; ++r) {
          const double xv = v(r, j);
          const double zv = v(r, i);
          v(r, j) = xv * c + zv * s;
          v(r, i) = zv * c - xv * s;
        }
        z = Hypot(f, h);
        w(j) = z;
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int r = 1; r <= m; ++r) {
          const double ya = a(r, j);
          const double za = a(r, i);
          a(r, j) = ya * c + za * s;
          a(r, i) = za * c - ya * s;
        }
      }
      // rv[l] is cleared, and the last superdiagonal and diagonal values of the sweep are stored
      // back.
      rv[l] = 0.0;
      rv[k] = f;
      w(k) = x;
    }
  }
  return true;
}

// Solves for x = v diag(1/w) U^T b, with this matrix holding U. A w(j) of zero contributes nothing
// instead of dividing by zero, and this gives the least-squares solution when some columns depend
// on others.
Matrix Matrix::BackSubstitute(const Matrix& w, const Matrix& v, const Matrix& b) const {
  if (b.m_rowLow != m_rowLow || b.m_rowHigh != m_rowHigh) {
    throw "Matrix::BackSubstitute: Vector 'b' not of required size";
  }
  if (w.m_rowLow != m_colLow || w.m_rowHigh != m_colHigh) {
    throw "Matrix::BackSubstitute: Vector 'w' not of required size";
  }
  if (v.m_rowLow != m_colLow || v.m_rowHigh != m_colHigh || v.m_colLow != m_colLow ||
      v.m_colHigh != m_colHigh) {
    throw "Matrix::BackSubstitute: Matrix 'v' not of required size";
  }
  const int c0 = m_colLow;
  const int c1 = m_colHigh;
  std::vector<double> t(static_cast<size_t>(static_cast<int64_t>(c1) - c0 + 1), 0.0);
  for (int j = c0; j <= c1; ++j) {
    double sum = 0.0;
    if (w(j) != 0.0) {
      for (int i = m_rowLow; i <= m_rowHigh; ++i) sum += (*this)(i, j) * b(i);
      sum /= w(j);
    }
    t[static_cast<size_t>(j - c0)] = sum;
  }
  Matrix x(c0, c1);
  for (int j = c0; j <= c1; ++j) {
    double sum = 0.0;
    for (int k = c0; k <= c1; ++k) sum += v(j, k) * t[static_cast<size_t>(k - c0)];
    x(j) = sum;
  }
  return x;
}

// Each row of this matrix is one data point: basis reads the row starting at column 1 and fills
// values[1..ma], column 2 is the measured value, and sig(i) is its standard deviation. The
// coefficients are returned, and chisq receives the sum of squared weighted residuals.
Matrix Matrix::Fit(const Matrix& sig, int ma, double& chisq, const BasisFunction& basis) const {
  const int rows = m_rowHigh;
  Matrix u(1, rows, 1, ma);
  Matrix v(1, ma, 1, ma);
  Matrix w(1, ma);
  Matrix b(1, rows);
  std::vector<double> values(static_cast<size_t>(ma) + 1, 0.0);
  // Rows are contiguous in row-major order, so the address of (i,1) gives basis the whole row.
  const auto rowPointer = [this](int i) { return &m_elements[Offset(i, 1)]; };

  bool finite = true;
  for (int i = 1; i <= rows; ++i) {
    basis(rowPointer(i), values.data(), ma);
    // A sig(i) of zero makes t infinite, which the finiteness check then turns into a thrown text.
    const double t = 1.0 / sig(i);
    for (int j = 1; j <= ma; ++j) {
      u(i, j) = values[static_cast<size_t>(j)] * t;
      finite = finite && std::isfinite(u(i, j));
    }
    b(i) = (*this)(i, 2) * t;
    finite = finite && std::isfinite(b(i));
  }
  // Values that are not numbers never let the decomposition settle and would come back as
  // coefficients; the fit pages take the text exception as a failed fit.
  if (!finite) throw "Matrix::Fit: values not finite";
  if (!u.SVD(w, v)) throw "Matrix::Fit: no convergence";

  double wmax = 0.0;
  for (int j = 1; j <= ma; ++j) {
    if (w(j) > wmax) wmax = w(j);
  }
  // A singular value below 2^-52 of the largest is zeroed, so BackSubstitute skips that nearly
  // dependent combination of basis functions instead of magnifying it.
  const double threshold = wmax * kSingularThreshold;
  for (int j = 1; j <= ma; ++j) {
    if (w(j) < threshold) w(j) = 0.0;
  }
  Matrix a = u.BackSubstitute(w, v, b);

  // The basis values are computed again here, because the earlier values were overwritten row by
  // row.
  chisq = 0.0;
  for (int i = 1; i <= rows; ++i) {
    basis(rowPointer(i), values.data(), ma);
    double sum = 0.0;
    for (int j = 1; j <= ma; ++j) sum += a(j) * values[static_cast<size_t>(j)];
    const double residual = ((*this)(i, 2) - sum) / sig(i);
    chisq += residual * residual;
  }
  // Data of finite but enormous values can still overflow on the way.
  bool finiteResult = std::isfinite(chisq);
  for (int j = 1; j <= ma; ++j) finiteResult = finiteResult && std::isfinite(a(j));
  if (!finiteResult) throw "Matrix::Fit: values not finite";
  return a;
}
