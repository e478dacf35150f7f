#pragma once
// The discharge coefficient page of the flow-compensation wizard: the chosen primary
// element's flow equations R1 and R2 (expressions in pipe, bore and beta) are evaluated
// with the pipe and bore diameters corrected for thermal expansion at the flowing
// temperature; Cd(Re) = R1 + R2·Re^(-exponent) is plotted over the Reynolds-number range,
// and Next stores R1, R2 and the exponent.

#include "framework/controls/graph_wrapper.h"
#include "core/stringx.h"
#include "framework/controls/control_plugin.h"
#include "wizard/matrix.h"
#include "wizard/pages/wiz_base_page.h"

class CDischPage : public CWizBasePage, public kiv::controls::ControlEventSink {
  Q_OBJECT

 public:
  static constexpr int kGraph = 1744;
  static constexpr int kLowEdit = 1768;
  static constexpr int kHighEdit = 1769;
  static constexpr int kPickX = 1764;
  static constexpr int kPickY = 1765;
  static constexpr double kReferenceTemperatureF = 68.0;
  static constexpr double kDefaultReynoldsLow = 10000.0;
  static constexpr double kDefaultReynoldsHigh = 1000000.0;

  explicit CDischPage(CDevObj* device, QWidget* parent = nullptr);
  ~CDischPage() override;

  bool OnSetActive() override;
  int OnWizardNext() override;
  void OnKillFocusLowLimit();
  void OnKillFocusHighLimit();
  void OnPickpointSelected();
  void FireEvent(int32_t dispid, const std::vector<kiv::controls::Variant>& args) override;

  // Reads the element table's exponent and the R1 and R2 expressions.
  void LoadElementEquations();

  // The curve the graph control draws: c_1 + c_2·Re^exponent.
  static double DischargeCurve(double* reynolds);
  // The shared coefficients (rows 1..2) and the negated Reynolds exponent.
  static Matrix& Coefficients();
  static double& Exponent();

  const CStringX& ExponentText() const { return exponentText_; }
  const CStringX& R1Text() const { return r1_; }
  const CStringX& R2Text() const { return r2_; }
  const CGraph& Graph() const { return graph_; }
  const std::string& PickXText() const { return pickX_; }

 protected:
  bool OnInitDialog() override;
  void ExchangeOwn(CDataExchange& dx) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CGraph graph_;
  std::string pickX_;
  std::string pickY_;
  CStringX exponentText_;
  CStringX r1_;
  CStringX r2_;
};
