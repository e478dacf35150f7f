#include "wizard/pages/disch_page.h"

#include <QEvent>
#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "graph/graph_dispids.h"
#include "wizard/pages/parameter_ids.h"
#include "wizard/pages/selection_pages.h"
#include "wizard/property_tables.h"

using namespace wizard;
using namespace wizard::parm;

namespace {

constexpr ParmBindingRow kRows[] = {
    {CDischPage::kLowEdit, kReynoldsLow, 0, BIND_EDIT},
    {CDischPage::kHighEdit, kReynoldsHigh, 0, BIND_EDIT},
};
}  // namespace

CDischPage::CDischPage(CDevObj* device, QWidget* parent) : CWizBasePage(page::kDischarge, device, parent) {
  SetBindings(kRows, 2);
}

CDischPage::~CDischPage() {
  if (auto* control = graph_.GetControl()) control->SetEventSink(nullptr);
  graph_.Attach(nullptr);
}

Matrix& CDischPage::Coefficients() {
  static Matrix coefficients(1, 2);
  return coefficients;
}

double& CDischPage::Exponent() {
  static double exponent = 0;
  return exponent;
}

double CDischPage::DischargeCurve(double* reynolds) {
  const Matrix& c = Coefficients();
  return c(1) + c(2) * std::pow(*reynolds, Exponent());
}

bool CDischPage::OnInitDialog() {
  const bool result = CWizBasePage::OnInitDialog();
  graph_.Attach(HostedControls().Find(kGraph));
  if (auto* control = graph_.GetControl()) control->SetEventSink(this);
  for (int id : {kLowEdit, kHighEdit}) {
    if (QWidget* edit = Control(id)) edit->installEventFilter(this);
  }
  return result;
}

void CDischPage::ExchangeOwn(CDataExchange& dx) {
  dx.Text(kPickX, pickX_);
  dx.Text(kPickY, pickY_);
}

bool CDischPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == Control(kLowEdit)) {
      OnKillFocusLowLimit();
    } else if (watched == Control(kHighEdit)) {
      OnKillFocusHighLimit();
    }
  }
  return CWizBasePage::eventFilter(watched, event);
}

void CDischPage::LoadElementEquations() {
  CElemDatabase database;
  database.Load(ReadText(kElementType));
  database.GetReynoldsExponentText(exponentText_);
  database.GetR1Text(r1_);
  database.GetR2Text(r2_);
}

bool CDischPage::OnSetActive() {
  SetWizardButtons(kButtonBack | kButtonNext);
  try {
    LoadElementEquations();
    const double pipe = ReadNumber(kActualPipeDiameter, kUnitsInch);
    const double bore = ReadNumber(kBoreDiameter, kUnitsInch);
    const double temperature = ReadNumber(kFlowingTemperature, kUnitsDegF);
    const double elementExpansion = ReadNumber(kElementExpansion);
    const double pipeExpansion = ReadNumber(kPipeExpansion);

    // Both diameters grow with the flowing temperature from their 68 °F values.
    const double pipeHot = pipe + (temperature - kReferenceTemperatureF) * pipe * pipeExpansion;
    const double boreHot = bore + (temperature - kReferenceTemperatureF) * bore * elementExpansion;
    const double beta = boreHot / pipeHot;
    const std::string betaText = FormatDouble(beta, 14);
    const std::string pipeText = FormatDouble(pipeHot, 14);
    const std::string boreText = FormatDouble(boreHot, 14);

    CStringX exponent = exponentText_;
    Exponent() = -exponent.Evaluate();
    r1_.Replace("pipe", pipeText);
    r2_.Replace("pipe", pipeText);
    r1_.Replace("bore", boreText);
    r2_.Replace("bore", boreText);
    r1_.Replace("beta", betaText);
    r2_.Replace("beta", betaText);
    CStringX r1 = r1_;
    CStringX r2 = r2_;
    Coefficients()(1) = r1.Evaluate();
    Coefficients()(2) = r2.Evaluate();

    double low = ReadNumber(kReynoldsLow);
    double high = ReadNumber(kReynoldsHigh);
    if (low == 0 && high == 0) {
      low = kDefaultReynoldsLow;
      high = kDefaultReynoldsHigh;
      WriteNumber(kReynoldsLow, low);
      WriteNumber(kReynoldsHigh, high);
    }
    graph_.SetXmin(low);
    graph_.SetXmax(high);
    graph_.ClearFunction(0);
    graph_.SetFunc2D(0, &CDischPage::DischargeCurve);
    pickX_.clear();
    pickY_.clear();
    UpdateData(false);
    return ActivatePage();
  } catch (...) {
    ReportCurrentException();
    return false;
  }
}

int CDischPage::OnWizardNext() {
  return SaveThen([this] {
    WriteNumber(kReynolds1, Coefficients()(1));
    WriteNumber(kReynolds2, Coefficients()(2));
    if (IsAvailable(kCdExponent)) WriteText(kCdExponent, exponentText_.Str());
    return 0;
  });
}

void CDischPage::OnKillFocusLowLimit() {
  Guarded([this] {
    UpdateData(true);
    graph_.SetXmin(ReadNumber(kReynoldsLow));
    pickX_.clear();
    pickY_.clear();
    UpdateData(false);
    return 0;
  }, 0);
}

void CDischPage::OnKillFocusHighLimit() {
  Guarded([this] {
    UpdateData(true);
    graph_.SetXmax(ReadNumber(kReynoldsHigh));
    pickX_.clear();
    pickY_.clear();
    UpdateData(false);
    return 0;
  }, 0);
}

void CDischPage::OnPickpointSelected() { ShowPickpoint(graph_, pickX_, pickY_); }

void CDischPage::FireEvent(int32_t dispid, const std::vector<kiv::controls::Variant>& /*args*/) {
  if (dispid == kiv::graph::kEventPickpointSelected) Guarded([this] { OnPickpointSelected(); return 0; }, 0);
}
