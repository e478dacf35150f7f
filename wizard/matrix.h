#pragma once
// Matrix: a dense matrix of doubles whose row and column ranges start at any integer, with
// the least-squares machinery of the wizard's curve fits: singular value decomposition
// (Golub-Reinsch), back-substitution, and a fit of a linear combination of basis functions.
// A vector is a Matrix whose column range is 1 to 1.
//
// Element access clamps its indices into the ranges instead of failing: reading past the
// end of a vector gives its last element, writing before its start writes its first.
//
// Errors are thrown as the message text itself (const char*), e.g.
//     try { coefficients = data.Fit(sig, 5, chisq, Polynomial); }
//     catch (const char* message) { /* the fit failed */ }

#include <cstdint>
#include <functional>
#include <vector>

class Matrix {
 public:
  // Fills values[1] to values[count] with the basis functions evaluated at one data row
  // (row points at the row's column-1 element; values[0] is not used).
  using BasisFunction = std::function<void(const double* row, double* values, int count)>;

  // Ranges are inclusive; a range whose high end is below its low end is refused with
  // "Matrix: empty range". Elements start at 0.
  Matrix(int rowLow, int rowHigh, int colLow, int colHigh);
  // A vector: columns 1 to 1.
  Matrix(int rowLow, int rowHigh);
  Matrix(const Matrix& other) = default;
  ~Matrix() = default;

  // Vector assignment. Throws "Cannot create a vector from a matrix" when the source's
  // columns are not 1 to 1, "Matrices not of equal size" when the rows differ or this is
  // not a vector. Assigning an object to itself does nothing.
  Matrix& operator=(const Matrix& source);

  double& operator()(int row, int col) { return m_elements[Offset(row, col)]; }
  double operator()(int row, int col) const { return m_elements[Offset(row, col)]; }
  // Vector element: column 1.
  double& operator()(int row) { return m_elements[Offset(row, 1)]; }
  double operator()(int row) const { return m_elements[Offset(row, 1)]; }

  int RowLow() const { return m_rowLow; }
  int RowHigh() const { return m_rowHigh; }
  int ColLow() const { return m_colLow; }
  int ColHigh() const { return m_colHigh; }

  // Decomposes this m x n matrix A (rows and columns from 1) into U diag(w) V^T: A is
  // replaced by U, w (rows 1..n) receives the singular values (non-negative, not sorted),
  // v (1..n by 1..n) receives V. False when a singular value did not converge within 30
  // iterations (A, w and v then hold the partial result). Throws
  // "Matrix::SVD: Matrix not 1-based", "Matrix::SVD: Vector 'w' not of required size" or
  // "Matrix::SVD: Matrix 'v' not of required size".
  bool SVD(Matrix& w, Matrix& v);

  // The solution x (rows = this matrix's columns) of A x = b, with this matrix holding U
  // of A's decomposition; singular values that are 0 in w are left out. Throws
  // "Matrix::BackSubstitute: Vector 'b' not of required size", "... Vector 'w' ..." or
  // "... Matrix 'v' ...".
  Matrix BackSubstitute(const Matrix& w, const Matrix& v, const Matrix& b) const;

  // Least-squares fit of ma coefficients to the data rows 1..N of this matrix (column 1
  // the abscissa, column 2 the ordinate) with standard deviations sig(1..N); singular values
  // below 2^-52 of the largest are dropped. Answers the coefficients (rows 1..ma) and the
  // sum of squared weighted residuals. Throws "Matrix::Fit: no convergence" when the
  // decomposition does not settle and "Matrix::Fit: values not finite" when the data, the
  // deviations or the basis give a value that is not a finite number (a zero deviation
  // included), so that no NaN or infinity reaches the caller as a coefficient.
  Matrix Fit(const Matrix& sig, int ma, double& chisq, const BasisFunction& basis) const;

 private:
  size_t Offset(int row, int col) const;

  int m_rowLow;
  int m_rowHigh;
  int m_colLow;
  int m_colHigh;
  std::vector<double> m_elements;
};
