#include "wizard/pages/solutions_pages.h"

#include <QFontMetrics>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QProgressBar>

#include "cards/graph_display_dialog.h"
#include "cards/card_host.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "platform/clock.h"
#include "wizard/pages/parameter_ids.h"
#include "wizard/pages/selection_pages.h"

using namespace wizard;
using namespace wizard::parm;

namespace {
constexpr uint16_t kDamping = 16;
constexpr uint16_t kDeviceAlgorithmType = 103;
constexpr uint16_t kSubtype = 104;
constexpr uint16_t kCompensationMode = 105;
constexpr uint16_t kAbsPressureFailsafe = 107;
constexpr uint16_t kProcessTempFailsafe = 108;
constexpr uint16_t kKuserFactor = 113;
constexpr uint16_t kWizardKuserFactor = 117;
constexpr uint16_t kTemperatureUnits = 133;
constexpr uint16_t kDeviceUnitsMode = 135;
constexpr uint16_t kPipeDiameter = 444;
constexpr uint16_t kElementDiameter = 445;
constexpr uint16_t kEquationType = 448;
constexpr uint16_t kWizardAbsFailsafe = 613;
constexpr uint16_t kWizardTempFailsafe = 614;
constexpr uint16_t kConversionFactor = 616;
constexpr int16_t kUnitCodeDegF = 14;

constexpr unsigned kStrKuserNotCalculated = 32811;
constexpr unsigned kStrDamping = 32969;
constexpr unsigned kStrCustomUnits = 34018;
constexpr unsigned kStrDensity = 34672;
constexpr unsigned kStrExpansionUnits = 34954;
constexpr char kSeconds[] = "Seconds";

ExceptionSource Thrower() { return ExceptionSource::Named("CSolutionsPage"); }

}  // namespace

// ---------------------------------------------------------------------------------------
// CSolutionsBase

CSolutionsBase::CSolutionsBase(uint32_t templateId, CDevObj* device, int resultsEdit, int resultsGroup,
                               int tabStopUnits, int progressHigh, QWidget* parent)
    : CWizBasePage(templateId, device, parent),
      resultsEdit_(resultsEdit),
      resultsGroup_(resultsGroup),
      tabStopUnits_(tabStopUnits),
      progressHigh_(progressHigh) {}

void CSolutionsBase::ExchangeOwn(CDataExchange& dx) {
  if (!dx.Saving()) dx.Text(resultsEdit_, results_);
}

std::string CSolutionsBase::BuildResults() {
  std::string text;
  try {
    AppendResults(text);
  } catch (...) {
    // The lines built so far are shown.
    ReportCurrentException();
  }
  return text;
}

bool CSolutionsBase::OnSetActive() {
  if (QWidget* bar = Control(kProgressBar)) bar->hide();
  if (QWidget* label = Control(kDownloading)) label->hide();
  if (auto* edit = Control<QPlainTextEdit>(resultsEdit_)) {
    // Dialog units: four to the average character width.
    edit->setTabStopDistance(QFontMetrics(edit->font()).averageCharWidth() * tabStopUnits_ / 4.0);
  }
  SetWizardButtons(kButtonBack | kButtonFinish);
  results_ = BuildResults();
  UpdateData(false);
  return ActivatePage();
}

int CSolutionsBase::OnWizardBack() {
  return SkipThen([] { return static_cast<int>(page::kFlowVar); });
}

void CSolutionsBase::OnButton(int ctrlId) {
  if (ctrlId == kPrint) {
    PrintText(results_);
    return;
  }
  CWizBasePage::OnButton(ctrlId);
}

void CSolutionsBase::HideForDownload() {
  for (int id : {resultsGroup_, resultsEdit_, kPrint}) {
    if (QWidget* control = Control(id)) control->hide();
  }
}

void CSolutionsBase::DownloadFailsafes() {
  if (!IsAvailable(kWizardAbsFailsafe) || !IsAvailable(kWizardTempFailsafe)) return;
  const std::string absText = ReadText(kWizardAbsFailsafe);
  const std::string tempText = ReadText(kWizardTempFailsafe);
  // The first goes out without a wait; the synchronous write after it polls it through.
  if (device_->WriteParameterText(kAbsPressureFailsafe, absText, 0, kCallerTag) != 0) {
    throw CParmException(Thrower(), device_, kAbsPressureFailsafe);
  }
  WriteText(kProcessTempFailsafe, tempText);
}

void CSolutionsBase::EndProgress() {
  if (auto* bar = Control<QProgressBar>(kProgressBar)) bar->setValue(bar->maximum());
  SleepMs(kFinalPauseMs);
}

void CSolutionsBase::MarkDocumentModified() const {
  CardHost& host = GetCardHost();
  if (host.Running()) host.MarkDeviceModified(device_);
}

bool CSolutionsBase::OnWizardFinish() {
  if (IsOnline()) {
    if (Message(kStrConfirmOnline, mb::kOkCancel) != mb::kIdOk) return false;
    if (!CloseMonitors()) return false;
  } else if (Message(kStrConfirmOffline, mb::kOkCancel) != mb::kIdOk) {
    return false;
  }
  HideForDownload();
  if (QWidget* bar = Control(kProgressBar)) bar->show();
  if (QWidget* label = Control(kDownloading)) label->show();
  if (auto* bar = Control<QProgressBar>(kProgressBar)) bar->setRange(progressLow_, progressHigh_);
  Host().BeginWaitCursor();
  bool close = true;
  try {
    close = Download();
  } catch (...) {
    // The values written so far are kept, and the wizard still closes.
    ReportCurrentException();
  }
  Host().EndWaitCursor();
  if (!close) return false;
  MarkDocumentModified();
  return true;
}

// ---------------------------------------------------------------------------------------
// CKUSolutionsPage

CKUSolutionsPage::CKUSolutionsPage(CDevObj* device, QWidget* parent)
    : CSolutionsBase(page::kKUSolutions, device, kResults, kResultsGroup, 100, 180, parent) {}

void CKUSolutionsPage::AppendResults(std::string& text) {
  text += FormatResultLine(kWizardKuserFactor);
  text += FormatResultLine(kFluidState);
  if (Is(kFluidState, str::kGas)) {
    text += FormatResultLine(kGasFlowType);
    text += FormatResultLine(610);
  }
  if (Is(kFluidState, str::kLiquid)) {
    text += FormatResultLine(kLiquidFlowType);
    text += FormatResultLine(kFluid);
    for (uint16_t id = 600; id <= 604; ++id) text += FormatResultLine(id);
    text += FormatResultLine(588);
    text += FormatResultLine(590);
    text += FormatResultLine(592);
  }
  text += FormatResultLine(129);
  text += FormatResultLine(128);
  for (uint16_t id : {580, 586, 584, 582}) {
    if (IsAvailable(id)) text += FormatResultLine(id);
  }
  text += Str(kStrDamping) + "\t" + ReadText(609) + " " + kSeconds + "\r\n";
  text += FormatResultLine(kWizardAbsFailsafe);
  text += FormatResultLine(kWizardTempFailsafe);
  if (IsAvailable(kConversionFactor)) text += FormatResultLine(kConversionFactor);
}

bool CKUSolutionsPage::Download() {
  const std::string wizardAlgorithm = ReadText(kAlgorithmType);
  const std::string deviceAlgorithm = ReadText(kDeviceAlgorithmType);
  DownloadStep(kSubtype, kEquationModel);
  if (wizardAlgorithm != deviceAlgorithm) DownloadStep(kDeviceAlgorithmType, kAlgorithmType);
  if (ReadText(kWizardKuserFactor) == Str(str::kUnknown)) {
    Message(kStrKuserNotCalculated, mb::kOk);
    return false;
  }
  DownloadStep(kKuserFactor, kWizardKuserFactor);
  const std::pair<uint16_t, uint16_t> design[] = {{112, 580}, {605, 582}, {110, 586}, {111, 584}};
  for (const auto& [destination, source] : design) {
    if (IsAvailable(source)) DownloadStep(destination, source);
  }
  if (Is(kFluidState, str::kLiquid)) {
    for (uint16_t k = 0; k < 5; ++k) DownloadStep(static_cast<uint16_t>(456 + k), static_cast<uint16_t>(600 + k));
    DownloadStep(464, 588);
    DownloadStep(463, 590);
    DownloadStep(468, 617);
    WriteText(kEquationType, Str(kStrDensity));
  }
  DownloadStep(kDamping, 609);
  if (Is(kFluidState, str::kGas)) DownloadStep(kCompensationMode, 610);
  DownloadFailsafes();
  EndProgress();
  return true;
}

// ---------------------------------------------------------------------------------------
// CSolutionsPage

CSolutionsPage::CSolutionsPage(CDevObj* device, QWidget* parent)
    : CSolutionsBase(page::kSolutions, device, kResults, kResultsGroup, 120, 270, parent) {}

void CSolutionsPage::OnButton(int ctrlId) {
  uint32_t kind = 0;
  switch (ctrlId) {
    case kGraphDischarge: kind = graph_display::kDischargeCoefficient; break;
    case kGraphViscosity: kind = graph_display::kViscosity; break;
    case kGraphDensity: kind = graph_display::kDensity; break;
    default: CSolutionsBase::OnButton(ctrlId); return;
  }
  CGraphDlg dialog(kind, device_, true, this);
  dialog.DoModal();
}

void CSolutionsPage::HideForDownload() {
  CSolutionsBase::HideForDownload();
  for (int id : {kGraphDischarge, kGraphViscosity, kGraphDensity}) {
    if (QWidget* control = Control(id)) control->hide();
  }
}

void CSolutionsPage::AppendResults(std::string& text) {
  text += FormatResultLine(kFluidState);
  if (!Is(kFluidState, str::kSteam)) {
    text += FormatResultLine(Is(kFluidState, str::kLiquid) ? kLiquidFlowType : kGasFlowType);
    text += FormatResultLine(kFluid);
  }
  for (uint16_t id : {560, 561, 563, 564}) text += FormatResultLine(id);
  text += FormatResultLineWithUnits(562, kStrExpansionUnits);
  for (uint16_t id : {565, 566, 568}) text += FormatResultLine(id);
  text += FormatResultLineWithUnits(567, kStrExpansionUnits);
  text += FormatResultLine(569);
  for (uint16_t id : {593, 594, 572, 570}) text += FormatResultLine(id);
  if (IsAvailable(kCdExponent)) text += FormatResultLine(kCdExponent);
  for (uint16_t id : {576, 574, 595, 596, 597, 598, 599}) text += FormatResultLine(id);
  for (uint16_t id : {590, 588, 600, 601, 602, 603, 604, 579, 580, 586, 584, 582, 613, 614, 616}) {
    if (IsAvailable(id)) text += FormatResultLine(id);
  }
  for (uint16_t id : {618, 617, 609}) text += FormatResultLine(id);
}

bool CSolutionsPage::Download() {
  CardHost* host = GetCardHost().Running() ? &GetCardHost() : nullptr;
  const uint32_t savedStatusScan = host ? host->Options().statusScan : 0;
  if (host) {
    host->SetStatusScanOption(0);
    host->SetStatusScan(false);
  }
  struct Restore {
    CardHost* host;
    uint32_t saved;
    ~Restore() {
      if (!host) return;
      host->SetStatusScanOption(saved);
      host->SetStatusScan(true);
    }
  } restore{host, savedStatusScan};

  int16_t algorithm = 2;  // steam
  if (Is(kFluidState, str::kGas)) {
    algorithm = Is(kGasFlowType, str::kActualVolume) ? 0 : Is(kGasFlowType, str::kMass) ? 1 : 4;
  } else if (Is(kFluidState, str::kLiquid)) {
    algorithm = Is(kLiquidFlowType, str::kActualVolume) ? 5 : Is(kLiquidFlowType, str::kMass) ? 3 : 6;
  }
  WriteChoice(kAlgorithmType, algorithm);
  DownloadStep(kDeviceAlgorithmType, kAlgorithmType);
  DownloadStep(kSubtype, kEquationModel);
  if (Is(kDeviceUnitsMode, kStrCustomUnits)) {
    const double factor = ReadNumber(kConversionFactor);
    if (device_->WriteParameterNumber(kKuserFactor, factor, 0, kCallerTag) != 0) {
      throw CParmException(Thrower(), device_, kKuserFactor);
    }
  }
  double elementDiameter = 0;
  try {
    elementDiameter = ReadNumber(kElementDiameter);
  } catch (const CParmException&) {
    elementDiameter = 0;
  }
  const double pipeDiameter = ReadNumber(kActualPipeDiameter);
  // The device never holds a pipe narrower than its element, not even between two writes.
  if (pipeDiameter < elementDiameter) {
    DownloadStep(kElementDiameter, 568);
    DownloadStep(kPipeDiameter, kActualPipeDiameter);
  } else {
    DownloadStep(kPipeDiameter, kActualPipeDiameter);
    DownloadStep(kElementDiameter, 568);
  }
  DownloadStep(446, 562);
  DownloadStep(447, 567);
  WriteChoice(kTemperatureUnits, kUnitCodeDegF);
  DownloadStep(467, 618);
  DownloadStep(468, 617);
  DownloadStep(kDamping, 609);
  DownloadFailsafes();
  DownloadStep(449, 593);
  DownloadStep(450, 594);
  DownloadStep(465, 572);
  DownloadStep(466, 570);
  if (IsAvailable(kCdExponent)) DownloadStep(621, kCdExponent);
  DownloadStep(461, 576);
  DownloadStep(462, 574);
  for (uint16_t k = 0; k < 5; ++k) DownloadStep(static_cast<uint16_t>(451 + k), static_cast<uint16_t>(595 + k));
  if (IsAvailable(590)) DownloadStep(463, 590);
  if (IsAvailable(588)) DownloadStep(464, 588);
  for (uint16_t k = 0; k < 5; ++k) {
    if (IsAvailable(static_cast<uint16_t>(600 + k))) DownloadStep(static_cast<uint16_t>(456 + k), static_cast<uint16_t>(600 + k));
  }
  const std::pair<uint16_t, uint16_t> design[] = {{443, 579}, {112, 580}, {605, 582}, {111, 584}, {110, 586}};
  for (const auto& [destination, source] : design) {
    if (IsAvailable(source)) DownloadStep(destination, source);
  }
  EndProgress();
  return true;
}
