#pragma once
// The density and viscosity fit pages of the flow-compensation wizard: each loads a
// temperature curve of the chosen fluid's property table (converted to °F and lb/ft³ or
// cP), fits a polynomial in temperature of the chosen order over the chosen range by least
// squares, shows the table points and the fitted curve in the graph control with the
// average and peak error of the fit, and on Next writes its five coefficients.
//
// The graph control calls the fitted curve with the abscissa alone, so each page class
// keeps its coefficients in storage of its own class (one set per class for the whole run).

#include <memory>
#include <string>

#include "framework/controls/graph_wrapper.h"
#include "framework/controls/control_plugin.h"
#include "wizard/matrix.h"
#include "wizard/pages/wiz_base_page.h"

class CFitPage : public CWizBasePage, public kiv::controls::ControlEventSink {
  Q_OBJECT

 public:
  // The fit's coefficients a_1..a_5 (a_1 + a_2 T + ... + a_n T^(n-1), T in °F) and n.
  struct FitState {
    Matrix coefficients{1, 5};
    int count = 0;
  };
  // What tells the two pages apart.
  struct Desc {
    uint32_t templateId;
    int lowEdit;
    int highEdit;
    uint16_t lowId;
    uint16_t highId;
    uint16_t orderId;
    uint16_t firstCoefficientId;
    unsigned unitsYString;
  };
  static constexpr int kGraph = 1744;
  static constexpr int kOrderEdit = 2605;
  static constexpr int kPickX = 1764;
  static constexpr int kPickY = 1765;
  static constexpr int kAverageError = 1766;
  static constexpr int kPeakError = 1767;
  static constexpr int kTableDataLabel = 1820;
  static constexpr int kFittedLabel = 1821;

  CFitPage(const Desc& desc, FitState& state, KivGraphCurveFunction curve, CDevObj* device,
           QWidget* parent = nullptr);
  ~CFitPage() override;

  bool OnSetActive() override;
  int OnWizardNext() override;
  void OnResumed() override { leaving_ = false; }

  // Reads the fluid's curve into the table data and settles the limits and the order.
  void LoadTableData();
  // Fits the coefficients over the stored limits; false when nothing was fitted.
  bool FitCoefficients();
  // The graph's errors between the table points and the curve into the error texts.
  bool ShowFitErrors();
  // A limit edit was left: checks the new value of parameter id against the table and
  // asks whether to refit.
  void ApplyLimitChange(uint16_t id, double oldValue, double lowerBound, double upperBound);
  void OnOrderChange();
  void OnPickpointSelected();
  void OnKillFocusLowLimit();
  void OnKillFocusHighLimit();
  void OnKillFocusOrder();
  // Rows with low <= T <= high.
  int CountPointsInRange(double low, double high) const;

  const Matrix* TableData() const { return table_.get(); }
  const CGraph& Graph() const { return graph_; }
  const FitState& State() const { return state_; }
  const Desc& GetSpec() const { return spec_; }
  const std::string& AverageErrorText() const { return averageError_; }
  const std::string& PeakErrorText() const { return peakError_; }
  const std::string& PickXText() const { return pickX_; }
  const std::string& PickYText() const { return pickY_; }
  bool Leaving() const { return leaving_; }

  void FireEvent(int32_t dispid, const std::vector<kiv::controls::Variant>& args) override;

  // The basis of the fit: 1, x, x², ... with x the row's temperature.
  static void PolynomialBasis(const double* row, double* values, int count);
  // The fitted polynomial of a state at x (Horner's rule, element reads clamped).
  static double Evaluate(const FitState& state, double x);

 protected:
  bool OnInitDialog() override;
  void ExchangeOwn(CDataExchange& dx) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The table section to load, the value conversion, and the page after Next.
  virtual unsigned TableSection() const = 0;
  virtual bool MolarAllowed() const { return false; }
  virtual double ConvertValue(const std::string& unit, double value) const = 0;
  virtual int NextTarget() = 0;

 private:
  double First() const;
  double Last() const;
  void RestoreLimit(uint16_t id, double oldValue);

  Desc spec_;
  FitState& state_;
  KivGraphCurveFunction curve_;
  CGraph graph_;
  std::unique_ptr<Matrix> table_;
  std::string averageError_;
  std::string pickX_;
  std::string pickY_;
  std::string peakError_;
  bool leaving_ = false;
  bool inHandler_ = false;
};

class CDensEqPage : public CFitPage {
  Q_OBJECT
 public:
  explicit CDensEqPage(CDevObj* device, QWidget* parent = nullptr);
  int OnWizardBack() override;
  static FitState& Shared();
  static double FitCurve(double* x);

 protected:
  unsigned TableSection() const override;
  bool MolarAllowed() const override { return true; }
  double ConvertValue(const std::string& unit, double value) const override;
  int NextTarget() override;
};

class CViscosityPage : public CFitPage {
  Q_OBJECT
 public:
  explicit CViscosityPage(CDevObj* device, QWidget* parent = nullptr);
  static FitState& Shared();
  static double FitCurve(double* x);

 protected:
  unsigned TableSection() const override;
  double ConvertValue(const std::string& unit, double value) const override;
  int NextTarget() override;
};
