#include "wizard/pages/fit_pages.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/message_service.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "core/number_text.h"
#include "core/stringx.h"
#include "framework/text_codec.h"
#include "graph/graph_dispids.h"
#include "wizard/pages/selection_pages.h"
#include "wizard/property_tables.h"

using namespace wizard;

namespace {

constexpr unsigned kStrRefit = 160;
constexpr unsigned kStrTooNarrow = 161;
constexpr unsigned kStrOutsideTable = 162;
constexpr unsigned kStrCannotLoad = 163;
constexpr unsigned kStrMolarDensity = 147;
constexpr unsigned kStrDegF = 32670;
constexpr unsigned kStrLbPerFt3 = 32721;
constexpr unsigned kStrCp = 32756;
constexpr uint16_t kMaxCoefficients = 5;

std::string Fill(std::string text, const std::string& first, const std::string& second) {
  if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, first);
  if (size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, second);
  return text;
}

QColor FromColorRef(uint32_t color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

}  // namespace

CFitPage::CFitPage(const Desc& desc, FitState& state, KivGraphCurveFunction curve, CDevObj* device,
                   QWidget* parent)
    : CWizBasePage(desc.templateId, device, parent), spec_(desc), state_(state), curve_(curve) {
  const ParmBindingRow rows[] = {
      {static_cast<uint16_t>(desc.lowEdit), static_cast<int16_t>(desc.lowId), 1814, BIND_EDIT},
      {static_cast<uint16_t>(desc.highEdit), static_cast<int16_t>(desc.highId), 1815, BIND_EDIT},
      {kOrderEdit, static_cast<int16_t>(desc.orderId), 0, BIND_EDIT},
  };
  SetBindings(rows, 3);
}

CFitPage::~CFitPage() {
  // The control may call the curve while it goes; it must not outlive the page's wrapper.
  if (auto* control = graph_.GetControl()) control->SetEventSink(nullptr);
  graph_.Attach(nullptr);
}

bool CFitPage::OnInitDialog() {
  const bool result = CWizBasePage::OnInitDialog();
  graph_.Attach(HostedControls().Find(kGraph));
  if (auto* control = graph_.GetControl()) control->SetEventSink(this);
  for (int id : {spec_.lowEdit, spec_.highEdit, kOrderEdit}) {
    if (QWidget* edit = Control(id)) edit->installEventFilter(this);
  }
  return result;
}

void CFitPage::ExchangeOwn(CDataExchange& dx) {
  dx.Text(kAverageError, averageError_);
  dx.Text(kPickX, pickX_);
  dx.Text(kPickY, pickY_);
  dx.Text(kPeakError, peakError_);
}

bool CFitPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == Control(spec_.lowEdit)) {
      OnKillFocusLowLimit();
    } else if (watched == Control(spec_.highEdit)) {
      OnKillFocusHighLimit();
    } else if (watched == Control(kOrderEdit)) {
      OnKillFocusOrder();
    }
  }
  return CWizBasePage::eventFilter(watched, event);
}

double CFitPage::First() const { return table_ ? (*table_)(table_->RowLow(), 1) : 0.0; }
double CFitPage::Last() const { return table_ ? (*table_)(table_->RowHigh(), 1) : 0.0; }

int CFitPage::CountPointsInRange(double low, double high) const {
  if (!table_) return 0;
  int count = 0;
  for (int i = table_->RowLow(); i <= table_->RowHigh(); ++i) {
    const double t = (*table_)(i, 1);
    if (low <= t && t <= high) ++count;
  }
  return count;
}

bool CFitPage::OnSetActive() {
  leaving_ = false;
  SetWizardButtons(kButtonBack | kButtonNext);
  try {
    graph_.ClearFunction(0);
    graph_.ClearFunction(1);
    LoadTableData();
    graph_.SetFunc2D(1, curve_);
    pickX_.clear();
    pickY_.clear();
    FitCoefficients();
    ShowFitErrors();
    UpdateData(false);
    return ActivatePage();
  } catch (...) {
    ReportCurrentException();
    return false;
  }
}

void CFitPage::LoadTableData() {
  const std::string fluid = ReadText(parm::kFluid);
  CFluidDatabase database;
  database.Load(fluid);
  const unsigned section = TableSection();
  const int rows = database.GetRowCount(section);
  if (rows == 0) {
    Message(FromWindows1252(Fill(Str(kStrCannotLoad), Str(section), fluid)), mb::kOk, kStrCannotLoad);
    return;
  }
  auto data = std::make_unique<Matrix>(1, rows, 1, 2);
  CStringX temperatureUnits, valueUnits;
  database.GetUnits(section, temperatureUnits, valueUnits);
  const bool molar = MolarAllowed() && valueUnits.Str() == Str(kStrMolarDensity);
  double molecularWeight = 0;
  if (molar) {
    CStringX weight;
    database.GetMolecularWeightText(weight);
    molecularWeight = weight.Evaluate();
  }
  for (int i = 1; i <= rows; ++i) {
    double temperature = 0, value = 0;
    database.GetNumberPair(section, static_cast<uint16_t>(i - 1), temperature, value);
    const double t = RoundTo5Digits(ConvertTemperatureToF(temperatureUnits.Str(), temperature));
    const double v = RoundTo5Digits(molar ? molecularWeight * value : ConvertValue(valueUnits.Str(), value));
    (*data)(i, 1) = t;
    (*data)(i, 2) = v;
    graph_.Set2DPoint(t, v, i - 1, 0);
  }
  table_ = std::move(data);

  // The table runs in ascending temperature.
  const double first = First();
  const double last = Last();
  double low = ReadNumber(spec_.lowId, kUnitsDegF);
  double high = ReadNumber(spec_.highId, kUnitsDegF);
  double order = ReadNumber(spec_.orderId);
  if (low < first || low > high || low > last) low = first;
  if (high < low || high > last) high = last;
  int inRange = CountPointsInRange(low, high);
  if (inRange == 0) {
    low = first;
    high = last;
    inRange = CountPointsInRange(low, high);
  }
  if (order > 4 || order < 1) order = 4;
  if (inRange <= order) order = inRange - 1;
  state_.count = static_cast<int>(std::trunc(order)) + 1;
  WriteText(spec_.orderId, FormatDouble(order, 4));
  WriteNumber(spec_.lowId, low, kUnitsDegF);
  WriteNumber(spec_.highId, high, kUnitsDegF);
  graph_.SetUnitsX(Str(kStrDegF));
  graph_.SetUnitsY(Str(spec_.unitsYString));
  graph_.SetXmin(low);
  graph_.SetXmax(high);
}

void CFitPage::PolynomialBasis(const double* row, double* values, int count) {
  const double x = row[0];
  values[1] = 1.0;
  for (int j = 2; j <= count; ++j) values[j] = values[j - 1] * x;
}

double CFitPage::Evaluate(const FitState& state, double x) {
  const int n = state.count;
  double result = state.coefficients(n);
  for (int i = n - 1; i >= 1; --i) result = state.coefficients(i) + x * result;
  return result;
}

bool CFitPage::FitCoefficients() {
  if (!table_) return false;
  const double low = ReadNumber(spec_.lowId, kUnitsDegF);
  const double high = ReadNumber(spec_.highId, kUnitsDegF);
  const int inRange = CountPointsInRange(low, high);
  if (inRange == 0) return false;
  const int n = state_.count;
  if (n < 1 || n > kMaxCoefficients) return false;
  if (inRange == 1) {
    for (int i = table_->RowLow(); i <= table_->RowHigh(); ++i) {
      const double t = (*table_)(i, 1);
      if (low <= t && t <= high) state_.coefficients(1) = (*table_)(i, 2);
    }
    for (int i = 2; i <= n; ++i) state_.coefficients(i) = 0;
    return true;
  }
  try {
    Matrix data(1, inRange, 1, 2);
    int row = 0;
    for (int i = table_->RowLow(); i <= table_->RowHigh(); ++i) {
      const double t = (*table_)(i, 1);
      if (low <= t && t <= high) {
        ++row;
        data(row, 1) = t;
        data(row, 2) = (*table_)(i, 2);
      }
    }
    Matrix sig(1, inRange);
    for (int i = 1; i <= inRange; ++i) sig(i) = 1.0;
    double chisq = 0;
    Matrix result(1, n);
    result = data.Fit(sig, n, chisq, &CFitPage::PolynomialBasis);
    for (int i = 1; i <= n; ++i) state_.coefficients(i) = result(i);
  } catch (const char*) {
    return false;
  }
  return true;
}

bool CFitPage::ShowFitErrors() {
  double average = 0, peak = 0;
  if (!graph_.GetError(0, 1, &average, &peak)) return false;
  averageError_ = FormatLocal(average, 4, LanguageCode()) + "%";
  peakError_ = FormatLocal(peak, 4, LanguageCode()) + "%";
  return true;
}

void CFitPage::RestoreLimit(uint16_t id, double oldValue) {
  WriteNumber(id, oldValue, kUnitsDegF);
  UpdateData(false);
}

void CFitPage::ApplyLimitChange(uint16_t id, double oldValue, double lowerBound, double upperBound) {
  const double value = ReadNumber(id, kUnitsDegF);
  if (value == oldValue) return;
  const double low = ReadNumber(spec_.lowId, kUnitsDegF);
  const double high = ReadNumber(spec_.highId, kUnitsDegF);
  if (CountPointsInRange(low, high) == 0) {
    kiv::MessageService::MessageBox(this, QStringLiteral("?"), FromWindows1252(Str(kStrTooNarrow)),
                                    mb::kOk | mb::kIconError, kStrTooNarrow);
    RestoreLimit(id, oldValue);
    return;
  }
  if (value < lowerBound || value > upperBound) {
    const std::string units = graph_.GetUnitsX();
    Message(FromWindows1252(Fill(Str(kStrOutsideTable), FormatDouble(lowerBound, 4) + units,
                                 FormatDouble(upperBound, 4) + units)),
            mb::kOk, kStrOutsideTable);
    RestoreLimit(id, oldValue);
    return;
  }
  const int answer = kiv::MessageService::MessageBox(this, QStringLiteral("?"), FromWindows1252(Str(kStrRefit)),
                                                     mb::kYesNo | mb::kIconQuestion, kStrRefit);
  const bool refit = answer == mb::kIdYes;
  if (!refit || FitCoefficients()) {
    graph_.SetXmin(low);
    graph_.SetXmax(high);
    ShowFitErrors();
  } else {
    WriteNumber(id, oldValue, kUnitsDegF);
  }
  pickX_.clear();
  pickY_.clear();
  UpdateData(false);
}

void CFitPage::OnOrderChange() {
  const long order = std::atol(ControlText(kOrderEdit).c_str());
  // The order parameter holds 0 to 4; another text leaves the fit as it is.
  if (order >= 0 && order < kMaxCoefficients && order + 1 != state_.count) {
    pickX_.clear();
    pickY_.clear();
    state_.count = static_cast<int>(order) + 1;
    FitCoefficients();
    graph_.Refresh();
    ShowFitErrors();
  }
  UpdateData(false);
}

void CFitPage::OnKillFocusLowLimit() {
  if (leaving_ || inHandler_) return;
  inHandler_ = true;
  Guarded([this] {
    if (UpdateData(true) && table_) {
      ApplyLimitChange(spec_.lowId, graph_.GetXmin(), First(), ReadNumber(spec_.highId, kUnitsDegF));
    }
    return 0;
  }, 0);
  inHandler_ = false;
}

void CFitPage::OnKillFocusHighLimit() {
  if (leaving_ || inHandler_) return;
  inHandler_ = true;
  Guarded([this] {
    if (UpdateData(true) && table_) {
      ApplyLimitChange(spec_.highId, graph_.GetXmax(), ReadNumber(spec_.lowId, kUnitsDegF), Last());
    }
    return 0;
  }, 0);
  inHandler_ = false;
}

void CFitPage::OnKillFocusOrder() {
  if (leaving_ || inHandler_) return;
  inHandler_ = true;
  Guarded([this] {
    if (UpdateData(true)) OnOrderChange();
    return 0;
  }, 0);
  inHandler_ = false;
}

void CFitPage::OnPickpointSelected() { ShowPickpoint(graph_, pickX_, pickY_); }

void CFitPage::FireEvent(int32_t dispid, const std::vector<kiv::controls::Variant>& /*args*/) {
  if (dispid == kiv::graph::kEventPickpointSelected) Guarded([this] { OnPickpointSelected(); return 0; }, 0);
}

void CFitPage::paintEvent(QPaintEvent* event) {
  CWizBasePage::paintEvent(event);
  if (!graph_.IsBound()) return;
  QPainter painter(this);
  painter.setBackgroundMode(Qt::TransparentMode);
  const std::pair<int, int> legends[] = {{kTableDataLabel, 0}, {kFittedLabel, 1}};
  for (const auto& [labelId, function] : legends) {
    QWidget* label = Control(labelId);
    if (!label) continue;
    painter.setPen(QPen(FromColorRef(graph_.GetFunctionColor(function)), 7));
    const QRect rect = label->geometry();
    const int y = (rect.top() + rect.bottom() + 1) / 2;
    painter.drawLine(rect.right() + 1 + 10, y, rect.right() + 1 + 46, y);
  }
}

int CFitPage::OnWizardNext() {
  leaving_ = true;
  if (!UpdateData(true)) {
    leaving_ = false;
    return -1;
  }
  const int target = Guarded([this]() -> int {
    if (table_) {
      ApplyLimitChange(spec_.lowId, graph_.GetXmin(), First(), ReadNumber(spec_.highId, kUnitsDegF));
      ApplyLimitChange(spec_.highId, graph_.GetXmax(), ReadNumber(spec_.lowId, kUnitsDegF), Last());
      OnOrderChange();
      for (int i = 0; i < kMaxCoefficients; ++i) {
        const double value = i < state_.count ? state_.coefficients(i + 1) : 0.0;
        WriteNumber(static_cast<uint16_t>(spec_.firstCoefficientId + i), value);
      }
    }
    return NextTarget();
  }, -1);
  if (target == -1) leaving_ = false;
  return target;
}

// ---------------------------------------------------------------------------------------

namespace {
constexpr CFitPage::Desc kDensitySpec = {page::kDensEq, 1841, 1842, 590, 588, 592, 600, kStrLbPerFt3};
constexpr CFitPage::Desc kViscositySpec = {page::kViscosity, 1839, 1840, 576, 574, 578, 595, kStrCp};
}  // namespace

CDensEqPage::CDensEqPage(CDevObj* device, QWidget* parent)
    : CFitPage(kDensitySpec, Shared(), &CDensEqPage::FitCurve, device, parent) {}

CFitPage::FitState& CDensEqPage::Shared() {
  static FitState state;
  return state;
}

double CDensEqPage::FitCurve(double* x) { return Evaluate(Shared(), *x); }

unsigned CDensEqPage::TableSection() const { return 35002; }

double CDensEqPage::ConvertValue(const std::string& unit, double value) const {
  return ConvertDensityToLbFt3(unit, value);
}

int CDensEqPage::NextTarget() {
  if (Is(parm::kEquationModel, str::kStandard)) return page::kKUProcData;
  if (Is(parm::kFluidState, str::kLiquid) && Is(parm::kLiquidFlowType, str::kStandardVolume)) return page::kDensVar;
  return page::kFlowVar;
}

int CDensEqPage::OnWizardBack() {
  return SkipThen([this] {
    return static_cast<int>(Is(parm::kEquationModel, str::kStandard) ? page::kFluid : page::kViscosity);
  });
}

CViscosityPage::CViscosityPage(CDevObj* device, QWidget* parent)
    : CFitPage(kViscositySpec, Shared(), &CViscosityPage::FitCurve, device, parent) {}

CFitPage::FitState& CViscosityPage::Shared() {
  static FitState state;
  return state;
}

double CViscosityPage::FitCurve(double* x) { return Evaluate(Shared(), *x); }

unsigned CViscosityPage::TableSection() const {
  return Is(parm::kFluidState, str::kLiquid) ? 35001 : 35000;
}

double CViscosityPage::ConvertValue(const std::string& unit, double value) const {
  return ConvertViscosityToCp(unit, value);
}

int CViscosityPage::NextTarget() {
  return static_cast<int>(Is(parm::kFluidState, str::kLiquid) ? page::kDensEq : page::kDensVar);
}
