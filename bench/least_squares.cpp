// bench-needs: kiv_wizard_tables
// The least-squares fit of the flow-compensation wizard (Matrix::Fit, a polynomial of 2 to
// 5 coefficients through the table points in range) on the sizes the wizard fits, against
// an independent solver on the same data: numpy.linalg.lstsq run by Debian's python3 with
// python3-numpy. Each case prints the time of one fit, numpy's time per fit (`numpy_us`),
// the largest difference of the coefficients (`max_coef_diff`), the largest change a
// coefficient's difference makes to the curve over the data's range, relative to the
// largest ordinate (`max_coef_effect`), and the largest difference of the fitted curves at
// the data points relative to the data (`max_curve_rel`); the wizard shows its fits to 4
// significant digits, so the fit needs agreement to about 1e-5. The limit a fit is printed
// against is `limit_us`. Nothing is asserted.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "wizard/matrix.h"

namespace {

// A fit is part of a page change of the wizard: well under a tenth of a second.
constexpr double kLimitUs = 1000.0;
// The interpreter that has Debian's numpy.
constexpr const char* kPython = "/usr/bin/python3";

void PolynomialBasis(const double* row, double* values, int count) {
  const double x = row[0];
  values[1] = 1.0;
  for (int j = 2; j <= count; ++j) values[j] = values[j - 1] * x;
}

// A property curve as the fluid tables hold one: liquid density (lb/ft^3) of water-like
// fluid over 32..600 degF, with the table's rounding to 4 decimals.
std::vector<std::pair<double, double>> TablePoints(int count) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < count; ++i) {
    const double t = 32.0 + 568.0 * i / (count - 1);
    const double density = 62.42 - 0.0032 * t - 1.9e-5 * t * t + 1.1e-8 * t * t * t;
    points.emplace_back(t, std::round(density * 1e4) / 1e4);
  }
  return points;
}

struct NumpyResult {
  bool ok = false;
  double microseconds = 0;
  std::vector<double> coefficients;
};

// numpy.linalg.lstsq on the same points and basis, with the same cut-off of small singular
// values; its time per fit is the best of several timed batches.
NumpyResult RunNumpy(const std::vector<std::pair<double, double>>& points, int ma) {
  NumpyResult result;
  const std::string base = "/tmp/kiv_bench_lstsq_" + std::to_string(::getpid());
  {
    std::ofstream data(base + ".txt");
    data.precision(17);
    for (const auto& [x, y] : points) data << x << ' ' << y << '\n';
  }
  {
    std::ofstream script(base + ".py");
    script << "import sys, timeit\n"
              "import numpy as np\n"
              "d = np.loadtxt(sys.argv[1], ndmin=2)\n"
              "ma = int(sys.argv[2])\n"
              "def fit():\n"
              "    a = np.vander(d[:, 0], ma, increasing=True)\n"
              "    return np.linalg.lstsq(a, d[:, 1], rcond=2.0**-52)[0]\n"
              "c = fit()\n"
              "n = 2000\n"
              "t = min(timeit.repeat(fit, number=n, repeat=5)) / n\n"
              "print(t * 1e6)\n"
              "print(' '.join(repr(float(v)) for v in c))\n";
  }
  const std::string command =
      std::string(kPython) + " " + base + ".py " + base + ".txt " + std::to_string(ma) + " 2>/dev/null";
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    result.ok = ::pclose(pipe) == 0;
    std::istringstream in(output);
    in >> result.microseconds;
    double value = 0;
    while (in >> value) result.coefficients.push_back(value);
    result.ok = result.ok && static_cast<int>(result.coefficients.size()) == ma;
  }
  std::remove((base + ".txt").c_str());
  std::remove((base + ".py").c_str());
  return result;
}

double Curve(const std::vector<double>& c, double x) {
  double y = 0;
  for (size_t i = c.size(); i-- > 0;) y = y * x + c[i];
  return y;
}

// range(0): table points in range, range(1): coefficients.
void Fit(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int ma = static_cast<int>(state.range(1));
  const auto points = TablePoints(count);
  Matrix data(1, count, 1, 2);
  Matrix sig(1, count);
  for (int i = 1; i <= count; ++i) {
    data(i, 1) = points[static_cast<size_t>(i - 1)].first;
    data(i, 2) = points[static_cast<size_t>(i - 1)].second;
    sig(i) = 1.0;
  }
  std::vector<double> ours(static_cast<size_t>(ma));
  for (auto _ : state) {
    double chisq = 0;
    Matrix result = data.Fit(sig, ma, chisq, PolynomialBasis);
    benchmark::DoNotOptimize(result(1));
    for (int i = 1; i <= ma; ++i) ours[static_cast<size_t>(i - 1)] = result(i);
  }

  const NumpyResult numpy = RunNumpy(points, ma);
  state.counters["limit_us"] = kLimitUs;
  if (!numpy.ok) {
    state.SetLabel("numpy not run (python3-numpy missing?)");
    return;
  }
  // A coefficient's difference weighs as much as it moves the curve: times the largest
  // power of the abscissa it multiplies, against the largest ordinate.
  double largestX = 0, largestY = 0;
  for (const auto& [x, y] : points) {
    largestX = std::max(largestX, std::abs(x));
    largestY = std::max(largestY, std::abs(y));
  }
  double absolute = 0, effect = 0;
  for (int i = 0; i < ma; ++i) {
    const double difference = std::abs(ours[static_cast<size_t>(i)] - numpy.coefficients[static_cast<size_t>(i)]);
    absolute = std::max(absolute, difference);
    effect = std::max(effect, difference * std::pow(largestX, i) / largestY);
  }
  double curve = 0;
  for (const auto& [x, y] : points) {
    curve = std::max(curve, std::abs(Curve(ours, x) - Curve(numpy.coefficients, x)) / std::abs(y));
  }
  state.counters["numpy_us"] = numpy.microseconds;
  state.counters["max_coef_diff"] = absolute;
  state.counters["max_coef_effect"] = effect;
  state.counters["max_curve_rel"] = curve;
}

// The fluid tables hold from a handful to about a hundred rows; the wizard fits 2 to 5
// coefficients.
BENCHMARK(Fit)
    ->ArgNames({"points", "coefficients"})
    ->ArgsProduct({{6, 20, 50, 100}, {2, 3, 5}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
