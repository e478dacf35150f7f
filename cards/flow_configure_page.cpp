#include "cards/flow_configure_page.h"

#include <QWidget>

#include "core/host.h"

namespace {

constexpr uint16_t kListFlags = STATUS_SPARE_0800 | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;     // 0x0860
constexpr uint16_t kEditFlags = STATUS_MANAGE_READONLY | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;  // 0x0260
constexpr uint16_t kNone = CStatus::kNoParameter;
constexpr unsigned kStrUnknown = 11;
constexpr unsigned kStrUnitsMode = 33048;
constexpr unsigned kStrConformity = 56997;

std::string String(unsigned id) { return Host().LoadString(id); }

}  // namespace

CBaseFenwaConfigurePage::CBaseFenwaConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId,
                                                 const Ids& ids)
    : CTabCard(kTemplate, helpId, captionId, view),
      units_(String(kStrUnknown)),
      unitsMode_(String(kStrUnknown)),
      svUnits_(String(kStrUnknown)),
      unitsModeLabel_(String(kStrUnitsMode)),
      conformityLabel_(String(kStrConformity)) {
  AddText(&units_, kListFlags, kUnitsList, ids.units);
  AddText(&url_, kEditFlags, kUrlEdit, ids.url);
  AddText(&lrl_, kEditFlags, kLrlEdit, ids.lrl);
  AddText(&urv2_, kEditFlags, kUrv2Edit, ids.urv2);
  AddText(&urv_, kEditFlags, kUrvEdit, ids.urv);
  AddText(&lrv_, kEditFlags, kLrvEdit, ids.lrv);
  AddText(&span_, kEditFlags, kSpanEdit, ids.span);
  AddText(&damping_, kEditFlags, kDampingEdit, ids.damping);
  AddText(&unitsMode_, kListFlags, kUnitsModeList, ids.unitsMode);
  AddText(&specificGravity_, kEditFlags, kSpecificGravityEdit, ids.specificGravity);
  AddText(&span2_, kEditFlags, kSpan2Edit, ids.span2);
  AddText(&userCoefficient_, kEditFlags, kUserCoefficientEdit, ids.userCoefficient);
  AddText(&svUnits_, kListFlags, kSvUnitsList, ids.svUnits);
}

bool CBaseFenwaConfigurePage::OnInitDialog() {
  CTabCard::OnInitDialog();
  FillCombo(kUnitsBinding);
  FillCombo(kUnitsModeBinding);
  FillCombo(kSvUnitsBinding);
  WatchTextEdit(kLrlEdit, kLrlBinding);
  WatchTextEdit(kUrlEdit, kUrlBinding);
  WatchTextEdit(kUrv2Edit, kUrv2Binding);
  WatchTextEdit(kUrvEdit, kUrvBinding);
  WatchTextEdit(kLrvEdit, kLrvBinding);
  WatchTextEdit(kSpanEdit, kSpanBinding);
  WatchTextEdit(kDampingEdit, kDampingBinding);
  WatchTextEdit(kSpecificGravityEdit, kSpecificGravityBinding);
  WatchTextEdit(kSpan2Edit, kSpan2Binding);
  WatchTextEdit(kUserCoefficientEdit, kUserCoefficientBinding);
  WatchSelection(kUnitsList, kUnitsBinding);
  WatchSelection(kUnitsModeList, kUnitsModeBinding);
  WatchSelection(kSvUnitsList, kSvUnitsBinding);
  return true;
}

void CBaseFenwaConfigurePage::ExchangeControl(CCardExchange& dx, int controlId) {
  auto text = [&](int binding, unsigned units) {
    ExchangeCleanText(dx, binding);
    ShowUnitsText(binding, units);
  };
  auto list = [&](int binding) {
    if (!Binding(binding).Has(STATUS_DIRTY)) ExchangeComboText(dx, true, binding);
  };
  auto full = [&](int binding, unsigned units) {
    ExchangeText(dx, false, binding);
    ShowUnitsText(binding, units);
  };
  switch (controlId) {
    case kLrvEdit: text(kLrvBinding, kLrvUnits); break;
    case kUrvEdit: text(kUrvBinding, kUrvUnits); break;
    case kDampingEdit: text(kDampingBinding, kDampingUnits); break;
    case kSpanEdit: text(kSpanBinding, kSpanUnits); break;
    case kUrlEdit: text(kUrlBinding, kUrlUnits); break;
    case kLrlEdit: text(kLrlBinding, kLrlUnits); break;
    case kUrv2Edit: ExchangeCleanText(dx, kUrv2Binding); break;
    case kSpan2Edit: ExchangeCleanText(dx, kSpan2Binding); break;
    case kSpecificGravityEdit: ExchangeCleanText(dx, kSpecificGravityBinding); break;
    case kUserCoefficientEdit: ExchangeCleanText(dx, kUserCoefficientBinding); break;
    case kUnitsList: list(kUnitsBinding); break;
    case kUnitsModeList: list(kUnitsModeBinding); break;
    case kSvUnitsList: list(kSvUnitsBinding); break;
    case -1:
      // Span 2 is readable only: it is shown by the refresh of its own notices.
      CTabCard::ExchangeControl(dx, controlId);
      ExchangeComboText(dx, false, kUnitsModeBinding);
      ExchangeComboText(dx, false, kUnitsBinding);
      full(kUrlBinding, kUrlUnits);
      full(kLrlBinding, kLrlUnits);
      ExchangeComboText(dx, false, kSvUnitsBinding);
      ExchangeText(dx, false, kSpecificGravityBinding);
      ExchangeText(dx, false, kUrv2Binding);
      full(kUrvBinding, kUrvUnits);
      full(kLrvBinding, kLrvUnits);
      full(kSpanBinding, kSpanUnits);
      full(kDampingBinding, kDampingUnits);
      ExchangeText(dx, false, kUserCoefficientBinding);
      break;
    default: break;
  }
}

void CBaseFenwaConfigurePage::HideControls(std::initializer_list<unsigned> controls) {
  for (unsigned id : controls) {
    if (QWidget* control = Control(static_cast<int>(id))) control->hide();
  }
}

CFenwaConfigurePage::CFenwaConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseFenwaConfigurePage(view, helpId, captionId, {51, 26, 30, 473, 9, 1, 5, 13, 135, 517, 472, kNone, 114}) {}

bool CFenwaConfigurePage::OnInitDialog() {
  CBaseFenwaConfigurePage::OnInitDialog();
  HideControls({kUserCoefficientEdit, kUserCoefficientLabel});
  return true;
}

CGarroxConfigurePage::CGarroxConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseFenwaConfigurePage(view, helpId, captionId, {51, 26, 30, 473, 9, 1, 5, 13, 135, 517, 472, 522, 114}) {}

bool CGarroxConfigurePage::OnInitDialog() { return CBaseFenwaConfigurePage::OnInitDialog(); }
