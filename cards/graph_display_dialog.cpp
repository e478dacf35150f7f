#include "cards/graph_display_dialog.h"

#include <QLabel>
#include <QSlider>
#include <QAbstractButton>
#include <cmath>

#include "framework/message_service.h"
#include "core/dev_obj.h"
#include "core/exceptions.h"
#include "core/host.h"
#include "core/number_text.h"
#include "framework/text_codec.h"
#include "graph/graph_dispids.h"

namespace graph_display {
namespace {

CurveParameters g_parameters;

// Coefficients a1..a11 of the specific volume of steam, by pressure band.
struct SteamBand {
  double upTo;  // the band holds pressures below this
  double a[11];
};
constexpr SteamBand kSteamBands[] = {
    {400.0, {0.0381181602294209, 0.597956243525976, -1.18779381731559e-06, 272.003889672885,
             0.232275062924837, -0.000197085276783552, 3.99465949646171e-07, -68.5062209957639,
             -0.000505742395446527, 0.409708155127262, -0.785369430004158}},
    {800.0, {0.0919330769297143, 0.322067685851552, -2.0729402027863e-05, -156.307725571312,
             1.42018188081266, -0.000340996290420186, 0.0220716365446541, -269.949049632778,
             -0.000562138824499284, 75.0196880519638, -4.86876163992426}},
    {1248.0, {0.148165358712304, -0.206044032961656, -1.62047626553752e-05, -701.748102496249,
              1.4044609332464, -0.000222491915057448, 0.0971133359101527, -259.735757390125,
              -0.000956808786944166, 145.40346466685, -7.59248131287851}},
    {1600.0, {0.450794828021177, -2.31694155234705, 0.000360366551836663, -485.371231140845,
              2.73123871954354, -0.000405774556464068, 0.231845019123989, -411.66595951698,
              -0.00383603039613175, 283.133738417538, -18.2319487369567}},
    {2000.0, {0.767787186576934, -5.2070863462169, 0.000967584638318665, 719.058737384651,
              3.74072559887756, -0.00047494505551142, 0.343379670591711, -539.382206442401,
              -0.00686148908420037, 416.264595098425, -29.1610472156373}},
    {2496.0, {0.175648510290219, -1.40393080432133, 1.98811704310387e-05, -1937.84781467045,
              0.857033329392206, -6.53954853473237e-05, 0.450509576261534, -171.128679284793,
              -0.00116225069450379, 243.560776986648, -9.00607500078707}},
    {HUGE_VAL, {0.245480365815242, -2.73148022756556, 0.000114420991707468, -2725.25007523736,
                0.972873358732345, -6.44121341298587e-05, 0.812200949112193, -186.916260849766,
                -0.00170978747057113, 339.053363687529, -12.0824685543605}},
};

constexpr double kSteamMinPressure = 8.0;
constexpr double kSteamMaxPressure = 3023.0;
constexpr double kSteamMaxTemperature = 1500.0;

}  // namespace

CurveParameters& Parameters() { return g_parameters; }

double PowerLawCurve(double* x) {
  const CurveParameters& p = g_parameters;
  return p.c[0] + p.c[1] * std::pow(*x, p.negatedExponent);
}

double PolynomialCurve(double* x) {
  const CurveParameters& p = g_parameters;
  double y = p.c[4];
  for (int i = 3; i >= 0; --i) y = y * *x + p.c[i];
  return y;
}

double GasSurface(double* x, double* y) {
  const CurveParameters& p = g_parameters;
  if (*x == 0.0 || p.designPressure == 0.0) return -1.0;
  return p.designDensity * p.designTemperature * *y / (p.designPressure * *x);
}

double SaturationTemperature(double p) {
  if (p < 80.0) return p * (3.48347 - 0.0201391 * p) + 160.266;
  if (p < 500.0) return p * (0.69874 - 0.000599107 * p) + 264.752;
  if (p < 2000.0) return p * (0.204178 - 3.79854e-5 * p) + 377.384;
  return p * (0.108902 - 9.89161e-6 * p) + 557.684;
}

double SteamSurface(double* x, double* y) {
  double P = *y;
  if (P < kSteamMinPressure) P = kSteamMinPressure;
  if (P > kSteamMaxPressure) P = kSteamMaxPressure;
  double T = std::max(*x, SaturationTemperature(P));
  if (T > kSteamMaxTemperature) T = kSteamMaxTemperature;
  const SteamBand* band = &kSteamBands[0];
  for (const SteamBand& b : kSteamBands) {
    band = &b;
    if (P < b.upTo) break;
  }
  const double* a = band->a;
  const double v = a[0] * std::sqrt(T) + a[1] * T / P + a[2] * T * T / P + a[3] / P + a[4] * P / T +
                   a[5] * P * P / T + a[6] * T * T / (P * P) + a[7] * P / (T * T) + a[8] * T +
                   a[9] / std::sqrt(P) + a[10];
  return 1.0 / v;
}

}  // namespace graph_display

using namespace graph_display;

// A polynomial curve over temperature (viscosity, liquid density): the ids of its range
// ends and of its five coefficients (wizard, device) and the units of its values.
struct CGraphDlg::PolynomialPlot {
  uint16_t lower[2];
  uint16_t upper[2];
  uint16_t coefficients[2][5];
  const char* unitsY;
};

namespace {

// Parameter ids of the plots: the wizard's working set and the device's own equation
// parameters.
struct PlotIds {
  uint16_t wizard;
  uint16_t device;
};
constexpr PlotIds kRnLower{572, 465}, kRnUpper{570, 466}, kExponent{622, 621}, kCdC0{593, 449},
    kCdC1{594, 450};
constexpr PlotIds kDesignDensity{580, 112}, kDesignTemperature{584, 111}, kDesignPressure{586, 110};
constexpr uint16_t kFluidName = 559;
constexpr uint16_t kFluidState = 557;
constexpr uint16_t kAlgorithmType = 103;
constexpr uint16_t kOutput = 97;
constexpr uint16_t kPv2Lower = 2, kPv2Upper = 10, kPv3Lower = 3, kPv3Upper = 11;

const std::string kDegF = "\xB0""F";
const std::string kLbPerFt3 = "lb/ft\xB3";

}  // namespace

CGraphDlg::CGraphDlg(uint32_t plotKind, CDevObj* device, bool wizardValues, QWidget* parent)
    : CGenericDialog(kTemplate, parent), plotKind_(plotKind), device_(device),
      wizardValues_(wizardValues) {}

CGraphDlg::~CGraphDlg() {
  // The controls go before the dialog's own widgets.
  graph_.Attach(nullptr);
  title_.Attach(nullptr);
  controls_.Clear();
}

int CGraphDlg::DoModal() {
  if (!IsBuilt()) return kiv::MessageService::kNotShown;
  EnsureInitialized();
  if (closedAtInit_) return result();
  return kiv::MessageService::RunModal(*this);
}

bool CGraphDlg::OnInitDialog() {
  CGenericDialog::OnInitDialog();
  QStringList errors;
  controls_.Create(this, &errors);
  graph_.Attach(controls_.Find(kGraph));
  title_.Attach(controls_.Find(kTitleLabel));
  if (auto* control = graph_.GetControl()) control->SetEventSink(this);
  if (auto* slider = Control<QSlider>(kSlider)) {
    connect(slider, &QSlider::valueChanged, this, &CGraphDlg::OnSliderMoved);
  }
  if (!device_) return true;

  try {
    switch (plotKind_) {
      case kDischargeCoefficient: SetUpDischargeCoefficient(); break;
      case kViscosity: SetUpViscosity(); break;
      case kDensity: SetUpDensity(); break;
      default: return true;
    }
    if (closedAtInit_) return true;
    FinishSetUp();
  } catch (const CExceptionBase& e) {
    e.ReportError();
  }
  return true;
}

double CGraphDlg::Read(uint16_t id, int16_t units) {
  double value = 0;
  device_->ReadNumberThroughRelated(id, value, kCallerTag, units);
  return value;
}

void CGraphDlg::HideSurfaceControls() {
  for (int id : {kShadows, kAxis, kSlider, kRotate, kLowY, kHighY}) {
    if (QWidget* w = Control(id)) w->hide();
  }
}

void CGraphDlg::SetUpDischargeCoefficient() {
  HideSurfaceControls();
  graph_.SetGraphMode(kiv::graph::xy);
  const int side = wizardValues_ ? 0 : 1;
  auto pick = [side](PlotIds ids) { return side == 0 ? ids.wizard : ids.device; };
  xLower_ = Read(pick(kRnLower), 0);
  xUpper_ = Read(pick(kRnUpper), 0);
  const double exponent = Read(pick(kExponent), 0);
  CurveParameters& p = Parameters();
  p.c[0] = Read(pick(kCdC0), 0);
  p.c[1] = Read(pick(kCdC1), 0);
  p.negatedExponent = -exponent;
  graph_.SetFunc2D(0, &PowerLawCurve);
  unitsX_ = "Rn";
  unitsY_ = "Cd";
}

void CGraphDlg::SetUpViscosity() {
  static constexpr PolynomialPlot kPlot{
      {576, 461}, {574, 462}, {{595, 596, 597, 598, 599}, {451, 452, 453, 454, 455}}, "cP"};
  SetUpPolynomial(kPlot);
}

void CGraphDlg::SetUpLiquid() {
  static constexpr PolynomialPlot kPlot{
      {590, 463}, {588, 464}, {{600, 601, 602, 603, 604}, {456, 457, 458, 459, 460}}, "lb/ft\xB3"};
  SetUpPolynomial(kPlot);
}

void CGraphDlg::SetUpPolynomial(const PolynomialPlot& plot) {
  HideSurfaceControls();
  graph_.SetGraphMode(kiv::graph::xy);
  const int side = wizardValues_ ? 0 : 1;
  xLower_ = Read(plot.lower[side], kUnitsDegF);
  xUpper_ = Read(plot.upper[side], kUnitsDegF);
  CurveParameters& p = Parameters();
  for (int i = 0; i < 5; ++i) p.c[i] = Read(plot.coefficients[side][i], 0);
  if (wizardValues_) {
    device_->ReadThroughRelated(kFluidName, fluidName_, kCallerTag, 0);
  } else {
    fluidName_ = "Fluid";
  }
  graph_.SetFunc2D(0, &PolynomialCurve);
  unitsX_ = kDegF;
  unitsY_ = plot.unitsY;
}

void CGraphDlg::SetUpDensity() {
  enum class State { kLiquid, kSteam, kGas } state = State::kLiquid;
  if (wizardValues_) {
    std::string fluidState;
    device_->ReadThroughRelated(kFluidState, fluidState, kCallerTag, 0);
    if (fluidState == "Steam") {
      state = State::kSteam;
    } else if (fluidState == "Gas") {
      state = State::kGas;
    }
  } else {
    int16_t algorithm = 0;
    device_->ReadChoiceThroughRelated(kAlgorithmType, algorithm, kCallerTag, 0);
    if (algorithm == 0 || algorithm == 1 || algorithm == 4) {
      state = State::kGas;
    } else if (algorithm == 2) {
      state = State::kSteam;
    }
  }
  switch (state) {
    case State::kLiquid: SetUpLiquid(); break;
    case State::kSteam:
      if (CheckLinearized()) SetUpSteam();
      break;
    case State::kGas:
      if (CheckLinearized()) SetUpGas();
      break;
  }
}

bool CGraphDlg::CheckLinearized() {
  if (!device_->ValueTextEquals(kOutput, kUnlinearizedText)) return true;
  kiv::MessageService::MessageBox(this, QStringLiteral("?"), String(kUnlinearizedMessage),
                                  mb::kOk | mb::kIconError, kUnlinearizedMessage);
  closedAtInit_ = true;
  EndDialog(dlg::kIdCancel);
  return false;
}

void CGraphDlg::SetUpSlider() {
  const int32_t frames = graph_.GetFrames();
  if (auto* slider = Control<QSlider>(kSlider)) {
    slider->setRange(0, frames);
    slider->setPageStep(frames / 16);
  }
}

void CGraphDlg::SetUpSteam() {
  graph_.SetGraphMode(kiv::graph::xyz);
  xLower_ = Read(kPv3Lower, kUnitsDegF);
  xUpper_ = Read(kPv3Upper, kUnitsDegF);
  yLower_ = Read(kPv2Lower, kUnitsPsi);
  yUpper_ = Read(kPv2Upper, kUnitsPsi);
  const double saturation = SaturationTemperature(8.0);
  if (xLower_ < saturation) xLower_ = saturation;
  if (xUpper_ <= xLower_) xUpper_ = 1500.0;
  if (yLower_ < 8.0) yLower_ = 8.0;
  if (yUpper_ > 3023.0 || yUpper_ <= yLower_) yUpper_ = 3023.0;
  graph_.SetYmin(yLower_);
  graph_.SetYmax(yUpper_);
  graph_.SetFunc3D(&SteamSurface);
  fluidName_ = "Steam";
  unitsX_ = kDegF;
  unitsY_ = "psi";
  unitsZ_ = kLbPerFt3;
  SetUpSlider();
}

void CGraphDlg::SetUpGas() {
  graph_.SetGraphMode(kiv::graph::xyz);
  const bool w = wizardValues_;
  CurveParameters& p = Parameters();
  p.designDensity = Read(w ? kDesignDensity.wizard : kDesignDensity.device, kUnitsLbPerFt3);
  p.designTemperature = Read(w ? kDesignTemperature.wizard : kDesignTemperature.device, kUnitsKelvin);
  p.designPressure = Read(w ? kDesignPressure.wizard : kDesignPressure.device, kUnitsKpa);
  if (p.designPressure == 0.0) p.designPressure = 0.0001;
  xLower_ = Read(kPv3Lower, kUnitsKelvin);
  xUpper_ = Read(kPv3Upper, kUnitsKelvin);
  yLower_ = Read(kPv2Lower, kUnitsKpa);
  yUpper_ = Read(kPv2Upper, kUnitsKpa);
  if (xLower_ < 1.0) xLower_ = 1.0;
  if (xUpper_ <= xLower_) xUpper_ = 2.0 * xLower_;
  if (yUpper_ <= yLower_) yUpper_ = 2.0 * yLower_;
  graph_.SetYmin(yLower_);
  graph_.SetYmax(yUpper_);
  if (w) {
    device_->ReadThroughRelated(kFluidName, fluidName_, kCallerTag, 0);
  } else {
    fluidName_ = "Fluid";
  }
  graph_.SetFunc3D(&GasSurface);
  unitsX_ = "K";
  unitsY_ = "kPa";
  unitsZ_ = kLbPerFt3;
  SetUpSlider();
}

void CGraphDlg::FinishSetUp() {
  title_.SetWindowText(FromWindows1252(fluidName_) + QLatin1Char(' ') + String(plotKind_));
  graph_.SetUnitsX(unitsX_);
  graph_.SetUnitsY(unitsY_);
  graph_.SetUnitsZ(unitsZ_);
  graph_.SetXmin(xLower_);
  graph_.SetXmax(xUpper_);
  ShowText(kLowX, LocalDecimal(FormatDouble(xLower_, 4) + " " + unitsX_ + " -"));
  ShowText(kHighX, LocalDecimal(FormatDouble(xUpper_, 4) + " " + unitsX_));
  ShowText(kLowY, LocalDecimal(FormatDouble(yLower_, 4) + " " + unitsY_ + " -"));
  ShowText(kHighY, LocalDecimal(FormatDouble(yUpper_, 4) + " " + unitsY_));
}

std::string CGraphDlg::LocalDecimal(std::string text) {
  if (!CDevObj::UsesDotDecimal(Host().LanguageCode())) {
    for (char& c : text) {
      if (c == '.') c = ',';
    }
  }
  return text;
}

void CGraphDlg::ShowText(int ctrlId, const std::string& text) {
  QWidget* w = Control(ctrlId);
  if (auto* label = qobject_cast<QLabel*>(w)) label->setText(FromWindows1252(text));
}

void CGraphDlg::OnButton(int ctrlId) {
  switch (ctrlId) {
    case kRotate:
      graph_.SetRotation(graph_.GetRotation() + 1);
      return;
    case kAxis: {
      const bool axis = !graph_.GetAxis();
      graph_.SetAxis(axis);
      if (auto* box = Control<QAbstractButton>(kAxis)) box->setChecked(axis);
      return;
    }
    case kShadows: {
      const bool shadow = !graph_.GetShadow();
      graph_.SetShadow(shadow);
      if (auto* box = Control<QAbstractButton>(kShadows)) box->setChecked(shadow);
      return;
    }
    default:
      CGenericDialog::OnButton(ctrlId);
  }
}

void CGraphDlg::OnSliderMoved(int position) { graph_.SetFrame(static_cast<int16_t>(position)); }

void CGraphDlg::FireEvent(int32_t dispid, const std::vector<kiv::controls::Variant>& /*args*/) {
  if (dispid == kiv::graph::kEventPickpointSelected) OnPickpointSelected();
}

void CGraphDlg::OnPickpointSelected() {
  ShowText(kPickX, LocalDecimal(graph_.GetPickX()));
  ShowText(kPickY, LocalDecimal(graph_.GetPickY()));
  ShowText(kPickZ, LocalDecimal(graph_.GetPickZ()));
}
