#include "cards/flow_pages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "cards/graph_display_dialog.h"
#include "cards/rebind.h"
#include "core/dev_obj.h"
#include "core/exceptions.h"
#include "core/host.h"
#include "framework/text_codec.h"

namespace {

constexpr uint16_t kListFlags = STATUS_SPARE_0800 | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;       // 0x0860
constexpr uint16_t kEditFlags = STATUS_MANAGE_READONLY | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;  // 0x0260
constexpr uint16_t kCheckFlags = STATUS_ANY_CHANGE | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;      // 0x2060

std::string String(unsigned id) { return Host().LoadString(id); }

void SetLabel(CTabCard& card, int id, const std::string& text) {
  if (auto* label = card.Control<QLabel>(id)) {
    const QString shown = FromWindows1252(text);
    if (label->text() != shown) label->setText(shown);
  }
}

void SetVisible(CTabCard& card, int id, bool visible) {
  if (QWidget* control = card.Control(id)) control->setVisible(visible);
}

}  // namespace

// =======================================================================================
// Flow algorithm

namespace {
enum AlgorithmBinding { kAlgorithm, kCompensation, kUnitsMode, kAbsPressure, kProcessTemp, kSubtype, kDiffPressure,
                        kReynolds, kUnitsTag };
}

CAlgorithmPage::CAlgorithmPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view), algorithm_("?????"), unitsMode_("?????"), subtype_("?????") {
  AddText(&algorithm_, kListFlags, kAlgorithmList, 103);
  AddText(&compensation_, kListFlags, kCompensationList, 105);
  AddText(&unitsMode_, kListFlags, kUnitsModeList, 135);
  AddChoice(&absPressureFailsafe_, kCheckFlags, kAbsPressureCheck, 107);
  AddChoice(&processTempFailsafe_, kCheckFlags, kProcessTempCheck, 108);
  AddText(&subtype_, kListFlags, kSubtypeList, 104);
  AddChoice(&diffPressureFailsafe_, kCheckFlags, kDiffPressureCheck, 106);
  AddChoice(&reynoldsFailsafe_, kCheckFlags, kReynoldsCheck, 109);
  AddText(&unitsTag_, kEditFlags, kUnitsTagEdit, 134);
}

bool CAlgorithmPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  for (int binding : {kAlgorithm, kSubtype, kCompensation, kUnitsMode}) FillCombo(binding);
  WatchSelection(kAlgorithmList, kAlgorithm);
  WatchSelection(kCompensationList, kCompensation);
  WatchSelection(kUnitsModeList, kUnitsMode);
  WatchSelection(kSubtypeList, kSubtype);
  WatchClick(kAbsPressureCheck, [this] { OnCheckClicked(kAbsPressure); });
  WatchClick(kProcessTempCheck, [this] { OnCheckClicked(kProcessTemp); });
  WatchClick(kDiffPressureCheck, [this] { OnCheckClicked(kDiffPressure); });
  WatchClick(kReynoldsCheck, [this] { OnCheckClicked(kReynolds); });
  WatchTextEdit(kUnitsTagEdit, kUnitsTag);
  return true;
}

void CAlgorithmPage::OnCheckClicked(int binding) {
  SetBindingFlags(STATUS_DIRTY, true, binding);
  SetModified(true);
}

void CAlgorithmPage::ExchangeControl(CCardExchange& dx, int controlId) {
  auto list = [&](int binding) {
    if (!Binding(binding).Has(STATUS_DIRTY)) ExchangeComboText(dx, true, binding);
  };
  auto check = [&](int binding) {
    if (!Binding(binding).Has(STATUS_DIRTY)) ExchangeCheck(dx, true, binding);
  };
  switch (controlId) {
    case kAlgorithmList: list(kAlgorithm); break;
    case kSubtypeList: list(kSubtype); break;
    case kCompensationList: list(kCompensation); break;
    case kUnitsModeList: list(kUnitsMode); break;
    case kAbsPressureCheck: check(kAbsPressure); break;
    case kProcessTempCheck: check(kProcessTemp); break;
    case kDiffPressureCheck: check(kDiffPressure); break;
    case kReynoldsCheck: check(kReynolds); break;
    case kUnitsTagEdit: ExchangeCleanText(dx, kUnitsTag); break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      if (dx.Loading()) RefillReadOnlyLists({kAlgorithm, kSubtype, kCompensation, kUnitsMode});
      for (int binding : {kAlgorithm, kSubtype, kCompensation, kUnitsMode}) ExchangeComboText(dx, false, binding);
      for (int binding : {kAbsPressure, kProcessTemp, kDiffPressure, kReynolds}) ExchangeCheck(dx, false, binding);
      ExchangeText(dx, false, kUnitsTag);
      break;
    default: break;
  }
}

// =======================================================================================
// Flow equations

namespace {

enum DynamicBinding { kEquationType = 0, kLowLimit = 1, kHighLimit = 2, kFirstCoefficient = 3, kStandardDensity = 8,
                      kKuser = 9, kCdExponent = 10 };
constexpr unsigned kStrReynolds = 34569;
constexpr unsigned kStrViscosityVariable = 34650;
constexpr unsigned kStrDensityVariable = 34651;
constexpr unsigned kStrLimits = 34673;
constexpr unsigned kStrKuserFactor = 34012;
constexpr unsigned kStrStandard = 34751;
constexpr unsigned kStrDynamicCorrections = 34752;
constexpr uint16_t kAlgorithmTypeId = 103;
constexpr uint16_t kSubtypeId = 104;
constexpr uint16_t kTemperatureUnitsId = 133;

// The kind last laid out by any equations card; -1 before the first layout.
int16_t g_lastLaidOutKind = -1;

}  // namespace

int16_t CDynamicPage::LastLaidOutKind() { return g_lastLaidOutKind; }
void CDynamicPage::ResetLastLaidOutKind() { g_lastLaidOutKind = -1; }

CDynamicPage::CDynamicPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {
  AddText(&texts_[0], kListFlags, kEquationList, 448);
  AddText(&texts_[1], kEditFlags, kLowEdit, 465);
  AddText(&texts_[2], kEditFlags, kHighEdit, 466);
  for (int i = 0; i < 5; ++i) {
    AddText(&texts_[static_cast<size_t>(3 + i)], kEditFlags, static_cast<unsigned>(kFirstCoefficientEdit + i),
            static_cast<uint16_t>(451 + i));
  }
  AddText(&texts_[8], kEditFlags, kStandardDensityEdit, 605);
  AddText(&texts_[9], kEditFlags, kKuserEdit, 113);
  AddText(&texts_[10], kEditFlags, kCdExponentList, 621);
}

bool CDynamicPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  FillCombo(kEquationType);
  FillCombo(kCdExponent);
  auto watchList = [this](int control, int binding) {
    if (auto* combo = Control<QComboBox>(control)) {
      connect(combo, &QComboBox::activated, this, [this, binding] {
        OnChoiceChanged(binding);
        UpdateGraphButton();
      });
    }
  };
  watchList(kEquationList, kEquationType);
  watchList(kCdExponentList, kCdExponent);
  auto watchEdit = [this](int control, int binding) {
    WatchTextEdit(static_cast<unsigned>(control), [this, binding] {
      OnBindingChanged(binding);
      UpdateGraphButton();
    });
  };
  watchEdit(kLowEdit, kLowLimit);
  watchEdit(kHighEdit, kHighLimit);
  for (int i = 0; i < 5; ++i) watchEdit(kFirstCoefficientEdit + i, kFirstCoefficient + i);
  watchEdit(kStandardDensityEdit, kStandardDensity);
  watchEdit(kKuserEdit, kKuser);
  WatchClick(kGraphButton, [this] { OnGraph(); });
  return true;
}

bool CDynamicPage::OnSetActive() {
  std::string caption;
  try {
    if (ValueTextEquals(kSubtypeId, kStrStandard) || ValueTextEquals(kSubtypeId, kStrDynamicCorrections)) {
      caption = String(kStrKuserFactor);
    }
  } catch (const CExceptionBase& fault) {
    // The framework's report of the device object's exception; the card still opens.
    fault.ReportError();
  }
  if (auto* group = Control<QGroupBox>(kKuserGroup)) group->setTitle(FromWindows1252(caption));
  return CTabCard::OnSetActive();
}

void CDynamicPage::DeriveEquationKind() {
  const std::string& text = texts_[kEquationType];
  if (text == String(kDensity)) {
    equationKind_ = kDensity;
  } else if (text == String(kViscosity)) {
    equationKind_ = kViscosity;
  } else {
    equationKind_ = kDischargeCoefficient;
  }
}

void CDynamicPage::ShowLimitsCaption() {
  if (auto* group = Control<QGroupBox>(kLimitsGroup)) {
    group->setTitle(FromWindows1252(texts_[kEquationType] + " " + String(kStrLimits)));
  }
}

bool CDynamicPage::GasAlgorithm() const {
  return algorithmType_ == 0 || algorithmType_ == 1 || algorithmType_ == 2 || algorithmType_ == 4;
}

void CDynamicPage::UpdateGraphButton() {
  QWidget* list = Control(kEquationList);
  if (QWidget* button = Control(kGraphButton)) {
    button->setEnabled(!IsModified() && list != nullptr && list->isEnabled());
  }
}

void CDynamicPage::ExchangeControl(CCardExchange& dx, int controlId) {
  switch (controlId) {
    case kEquationList:
      if (!Binding(kEquationType).Has(STATUS_DIRTY)) {
        ExchangeComboText(dx, true, kEquationType);
        DeriveEquationKind();
        ShowLimitsCaption();
      }
      break;
    case kCdExponentList:
      if (!Binding(kCdExponent).Has(STATUS_DIRTY)) ExchangeComboText(dx, true, kCdExponent);
      break;
    case kStandardDensityEdit:
      if (!Binding(kStandardDensity).Has(STATUS_DIRTY)) {
        ExchangeText(dx, true, kStandardDensity);
        ShowUnitsText(kStandardDensity, kStandardDensityUnits);
      }
      break;
    case kKuserEdit:
      if (!Binding(kKuser).Has(STATUS_DIRTY)) ExchangeText(dx, true, kKuser);
      break;
    case kLowEdit:
    case kHighEdit: {
      const int binding = controlId == kLowEdit ? kLowLimit : kHighLimit;
      if (!Binding(binding).Has(STATUS_DIRTY)) {
        ExchangeText(dx, true, binding);
        if (!GasAlgorithm()) ShowUnitsText(binding, controlId == kLowEdit ? kLowUnits : kHighUnits);
      }
      break;
    }
    case -1:
      for (int binding : {3, 4, 5, 6, 7, int{kLowLimit}, int{kHighLimit}}) ExchangeText(dx, false, binding);
      ExchangeComboText(dx, false, kEquationType);
      ExchangeComboText(dx, false, kCdExponent);
      ShowLimitsCaption();
      ExchangeText(dx, false, kStandardDensity);
      ShowUnitsText(kStandardDensity, kStandardDensityUnits);
      ExchangeText(dx, false, kKuser);
      if (firstExchange_) {
        firstExchange_ = false;
        ReadChoice(kAlgorithmTypeId, algorithmType_, 0, false);
        DeriveEquationKind();
        ExchangeComboText(dx, true, kEquationType);
        ExchangeComboText(dx, true, kCdExponent);
      }
      CTabCard::ExchangeControl(dx, controlId);
      break;
    default:
      if (controlId >= kFirstCoefficientEdit && controlId < kFirstCoefficientEdit + 5) {
        ExchangeCleanText(dx, controlId - 2623);
      }
      break;
  }
  Layout();
}

void CDynamicPage::Layout() {
  UpdateGraphButton();
  ReadChoice(kAlgorithmTypeId, algorithmType_, 0, false);
  const bool differs = algorithmType_ != lastAlgorithmType_ || static_cast<int16_t>(equationKind_) != g_lastLaidOutKind;
  g_lastLaidOutKind = static_cast<int16_t>(equationKind_);
  lastAlgorithmType_ = algorithmType_;
  if (!differs) return;

  for (int i = 0; i < 5; ++i) {
    SetVisible(*this, kFirstCoefficientEdit + i, false);
    SetVisible(*this, kFirstCoefficientLabel + i, false);
  }
  for (int id : {kLowLabel, kHighLabel, kLowEdit, kHighEdit, kCdExponentList, kCdExponentLabel}) {
    SetVisible(*this, id, false);
  }
  SetLabel(*this, kVariableLabel, "");
  SetLabel(*this, kLowUnits, "");
  SetLabel(*this, kHighUnits, "");

  // What the kind shows: the variable's name, the coefficients' letter and count, the
  // limit and first coefficient ids.
  struct Shape {
    unsigned variable;
    char letter;
    int coefficients;
    uint16_t lowLimit;
    uint16_t firstCoefficient;
  };
  Shape shape{kStrReynolds, 'R', 2, 465, 449};
  bool limits = true;
  if (equationKind_ == kViscosity) {
    shape = Shape{kStrViscosityVariable, 'V', 5, 461, 451};
  } else if (equationKind_ == kDensity) {
    shape = Shape{kStrDensityVariable, 'D', 5, 463, 456};
    // A gas or steam algorithm has no density equation of its own.
    if (GasAlgorithm()) {
      shape.coefficients = 0;
      limits = false;
    }
  }
  SetLabel(*this, kVariableLabel, String(shape.variable));
  if (limits) {
    cards::RebindParameter(Binding(kLowLimit), shape.lowLimit);
    cards::RebindParameter(Binding(kHighLimit), static_cast<uint16_t>(shape.lowLimit + 1));
    for (int i = 0; i < shape.coefficients; ++i) {
      cards::RebindParameter(Binding(kFirstCoefficient + i), static_cast<uint16_t>(shape.firstCoefficient + i));
      SetVisible(*this, kFirstCoefficientEdit + i, true);
      SetVisible(*this, kFirstCoefficientLabel + i, true);
      SetLabel(*this, kFirstCoefficientLabel + i, std::string(1, shape.letter) + std::to_string(i + 1));
    }
    for (int id : {kLowLabel, kHighLabel, kLowEdit, kHighEdit}) SetVisible(*this, id, true);
    if (equationKind_ == kDischargeCoefficient) {
      SetVisible(*this, kCdExponentList, true);
      SetVisible(*this, kCdExponentLabel, true);
    } else {
      std::string units;
      if (Device() != nullptr && Device()->ReadParameterText(kTemperatureUnitsId, units, 0, kCallerTag) == 0) {
        SetLabel(*this, kLowUnits, units);
        SetLabel(*this, kHighUnits, units);
      }
    }
  }
  ReadAll();
  SetLoading(true);
  UpdateControl(false, -1);
}

void CDynamicPage::OnGraph() {
  CGraphDlg dialog(equationKind_, Device(), false, nullptr);
  dialog.DoModal();
}

// =======================================================================================
// Flow setup

namespace {

struct SetupRow {
  int control;
  uint16_t parameter;
  int unitsLabel;  // 0: none (or a fixed text)
};
constexpr SetupRow kSetupRows[10] = {
    {2610, 467, 2639}, {2611, 468, 2642}, {2612, 443, 0},    {2613, 444, 2643}, {2616, 445, 2646},
    {2614, 446, 0},    {2617, 447, 0},    {1295, 110, 1306}, {1298, 111, 1291}, {1300, 112, 1294},
};

}  // namespace

CSetupPage::CSetupPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view) {
  for (size_t i = 0; i < 10; ++i) {
    AddText(&texts_[i], kEditFlags, static_cast<unsigned>(kSetupRows[i].control), kSetupRows[i].parameter);
  }
}

bool CSetupPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  for (int i = 0; i < 10; ++i) WatchTextEdit(static_cast<unsigned>(kSetupRows[i].control), i);
  return true;
}

void CSetupPage::ExchangeControl(CCardExchange& dx, int controlId) {
  auto showUnits = [&](int i) {
    if (kSetupRows[i].unitsLabel != 0) ShowUnitsText(i, static_cast<unsigned>(kSetupRows[i].unitsLabel));
  };
  if (controlId == -1) {
    CTabCard::ExchangeControl(dx, controlId);
    for (int i : {1, 0, 2, 3, 4, 5, 6, 7, 8, 9}) {
      ExchangeText(dx, false, i);
      showUnits(i);
    }
    return;
  }
  for (int i = 0; i < 10; ++i) {
    if (kSetupRows[i].control != controlId) continue;
    if (ExchangeCleanText(dx, i)) showUnits(i);
    return;
  }
}
