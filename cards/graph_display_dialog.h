#pragma once
// The Graph Display dialog (template 349): plots the flow-compensation model of a
// multivariable transmitter with the graph control — the discharge coefficient against the
// Reynolds number, the viscosity or the liquid density against temperature, or the steam or
// gas density over temperature and pressure as a rotating surface. The values come either
// from the device's own equation parameters or from the flow-compensation wizard's working
// set.
//
// The curves are host functions of the program (graph/host_functions.h) that the control
// calls while it draws; they read their inputs from one module-level set of curve
// parameters that the dialog fills before it hands their addresses over (the dialog is
// modal, so one set at a time is enough).

#include <QString>
#include <cstdint>
#include <string>

#include "framework/controls/display_controls.h"
#include "framework/generic_dialog.h"
#include "framework/controls/graph_wrapper.h"

class CDevObj;

namespace graph_display {

inline constexpr uint32_t kTemplate = 349;
// Plot kinds: the string ids of their titles.
inline constexpr uint32_t kDischargeCoefficient = 34670;
inline constexpr uint32_t kViscosity = 34671;
inline constexpr uint32_t kDensity = 34672;
// Controls.
inline constexpr int kGraph = 1744;
inline constexpr int kTitleLabel = 1823;
inline constexpr int kSlider = 1829;
inline constexpr int kRotate = 1614;
inline constexpr int kShadows = 1508;
inline constexpr int kAxis = 1615;
inline constexpr int kPickX = 1756;
inline constexpr int kPickY = 1755;
inline constexpr int kPickZ = 1754;
inline constexpr int kLowX = 1827;
inline constexpr int kHighX = 1828;
inline constexpr int kLowY = 1824;
inline constexpr int kHighY = 1825;
// The caller tag of the dialog's reads.
inline constexpr uint16_t kCallerTag = 39;
// The message shown for a density surface while the output is unlinearized, and the text
// the Output parameter (97) then reads.
inline constexpr unsigned kUnlinearizedMessage = 164;
inline constexpr unsigned kUnlinearizedText = 32449;
// Units codes of the reads.
inline constexpr int16_t kUnitsPsi = 3;
inline constexpr int16_t kUnitsKpa = 4;
inline constexpr int16_t kUnitsDegF = 14;
inline constexpr int16_t kUnitsKelvin = 15;
inline constexpr int16_t kUnitsLbPerFt3 = 65;

// The inputs of the host functions.
struct CurveParameters {
  double c[5] = {0, 0, 0, 0, 0};  // C0..C4 of the curves
  double negatedExponent = 0;      // -E of the power law
  double designDensity = 0;        // lb/ft3
  double designTemperature = 0;    // K
  double designPressure = 0;       // kPa
};
CurveParameters& Parameters();

// C0 + C1 * x^(-E).
double PowerLawCurve(double* x);
// C0 + C1 x + C2 x^2 + C3 x^3 + C4 x^4, by Horner's rule.
double PolynomialCurve(double* x);
// Design density * design temperature * y / (design pressure * x); -1 when x or the design
// pressure is 0.
double GasSurface(double* x, double* y);
// Saturation temperature (deg F) of steam at pressure p (psi).
double SaturationTemperature(double p);
// Steam density (lb/ft3) at temperature x (deg F) and pressure y (psi), the pressure held
// to 8..3023 psi and the temperature to saturation..1500 deg F.
double SteamSurface(double* x, double* y);

}  // namespace graph_display

class CGraphDlg : public CGenericDialog, public kiv::controls::ControlEventSink {
  Q_OBJECT

 public:
  // plotKind: one of the three title string ids; wizardValues: plot the wizard's working
  // set instead of the device's equation parameters.
  CGraphDlg(uint32_t plotKind, CDevObj* device, bool wizardValues, QWidget* parent = nullptr);
  ~CGraphDlg() override;

  int DoModal() override;
  void OnButton(int ctrlId) override;
  // The control's PickpointSelected event.
  void OnPickpointSelected();
  void FireEvent(int32_t dispid, const std::vector<kiv::controls::Variant>& args) override;
  // The slider moved.
  void OnSliderMoved(int position);

  const CGraph& Graph() const { return graph_; }
  const kiv::display::CControlHost& Controls() const { return controls_; }
  // True when the dialog closed itself while opening (unlinearized output).
  bool ClosedWhileOpening() const { return closedAtInit_; }
  double XLower() const { return xLower_; }
  double XUpper() const { return xUpper_; }
  double YLower() const { return yLower_; }
  double YUpper() const { return yUpper_; }

 protected:
  bool OnInitDialog() override;

 private:
  // The set-up of each kind; throws the device's exceptions.
  void SetUpDischargeCoefficient();
  void SetUpViscosity();
  void SetUpDensity();
  void SetUpLiquid();
  // The row of one polynomial curve, and its set-up.
  struct PolynomialPlot;
  void SetUpPolynomial(const PolynomialPlot& plot);
  // False when the output is unlinearized (the message is shown and the dialog closes).
  bool CheckLinearized();
  void SetUpSteam();
  void SetUpGas();
  void HideSurfaceControls();
  void SetUpSlider();
  void FinishSetUp();
  double Read(uint16_t id, int16_t units);
  void ShowText(int ctrlId, const std::string& text);
  // "." becomes "," when the language writes a decimal comma.
  static std::string LocalDecimal(std::string text);

  uint32_t plotKind_;
  CDevObj* device_;
  bool wizardValues_;
  kiv::display::CControlHost controls_;
  CGraph graph_;
  CLabel title_;
  std::string fluidName_;
  std::string unitsX_;
  std::string unitsY_;
  std::string unitsZ_;
  double xLower_ = 0;
  double xUpper_ = 0;
  double yLower_ = 0;
  double yUpper_ = 0;
  bool closedAtInit_ = false;
};
