#include "cards/elvix_configure_page.h"

#include <QWidget>

#include "core/host.h"

namespace {

constexpr uint16_t kListFlags = STATUS_SPARE_0800 | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;     // 0x0860
constexpr uint16_t kEditFlags = STATUS_MANAGE_READONLY | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;  // 0x0260
constexpr uint16_t kNone = CStatus::kNoParameter;
constexpr unsigned kStrUnknown = 11;
constexpr unsigned kStrConformity = 56997;

std::string String(unsigned id) { return Host().LoadString(id); }

}  // namespace

CBaseElvixConfigurePage::CBaseElvixConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId,
                                                 const Ids& ids)
    : CTabCard(kTemplate, helpId, captionId, view),
      units_(String(kStrUnknown)),
      svUnits_(String(kStrUnknown)),
      conformityLabel_(String(kStrConformity)) {
  AddText(&units_, kListFlags, kUnitsList, ids.units);
  AddText(&url_, kEditFlags, kUrlEdit, ids.url);
  AddText(&lrl_, kEditFlags, kLrlEdit, ids.lrl);
  AddText(&conformity_, kListFlags, kConformityList, ids.conformity);
  AddText(&offset_, kEditFlags, kOffsetEdit, ids.offset);
  AddText(&urv_, kEditFlags, kUrvEdit, ids.urv);
  AddText(&lrv_, kEditFlags, kLrvEdit, ids.lrv);
  AddText(&span_, kEditFlags, kSpanEdit, ids.span);
  AddText(&damping_, kEditFlags, kDampingEdit, ids.damping);
  AddText(&svUnits_, kListFlags, kSvUnitsList, ids.svUnits);
  AddText(&cutoffLow_, kEditFlags, kCutoffLowEdit, ids.cutoffLow);
  AddText(&cutoffHigh_, kEditFlags, kCutoffHighEdit, ids.cutoffHigh);
}

bool CBaseElvixConfigurePage::OnInitDialog() {
  CTabCard::OnInitDialog();
  FillCombo(kUnitsBinding);
  WatchTextEdit(kLrlEdit, kLrlBinding);
  WatchTextEdit(kUrlEdit, kUrlBinding);
  WatchTextEdit(kOffsetEdit, kOffsetBinding);
  WatchTextEdit(kUrvEdit, kUrvBinding);
  WatchTextEdit(kLrvEdit, kLrvBinding);
  WatchTextEdit(kSpanEdit, kSpanBinding);
  WatchTextEdit(kDampingEdit, kDampingBinding);
  WatchTextEdit(kCutoffLowEdit, kCutoffLowBinding);
  WatchTextEdit(kCutoffHighEdit, kCutoffHighBinding);
  WatchSelection(kUnitsList, kUnitsBinding);
  WatchSelection(kConformityList, kConformityBinding);
  WatchSelection(kSvUnitsList, kSvUnitsBinding);
  return true;
}

void CBaseElvixConfigurePage::ExchangeControl(CCardExchange& dx, int controlId) {
  auto text = [&](int binding, unsigned units) {
    ExchangeCleanText(dx, binding);
    ShowUnitsText(binding, units);
  };
  // The PV-specific values keep both their text and their units while edited.
  auto cleanOnly = [&](int binding, unsigned units) {
    if (Binding(binding).Has(STATUS_DIRTY)) return;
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
    case kOffsetEdit: cleanOnly(kOffsetBinding, kOffsetUnits); break;
    case kCutoffLowEdit: cleanOnly(kCutoffLowBinding, kCutoffLowUnits); break;
    case kCutoffHighEdit: cleanOnly(kCutoffHighBinding, kCutoffHighUnits); break;
    case kUnitsList: list(kUnitsBinding); break;
    case kConformityList: list(kConformityBinding); break;
    case kSvUnitsList: list(kSvUnitsBinding); break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      ExchangeComboText(dx, false, kUnitsBinding);
      full(kUrlBinding, kUrlUnits);
      full(kLrlBinding, kLrlUnits);
      ExchangeComboText(dx, false, kSvUnitsBinding);
      ExchangeComboText(dx, false, kConformityBinding);
      full(kOffsetBinding, kOffsetUnits);
      full(kCutoffLowBinding, kCutoffLowUnits);
      full(kCutoffHighBinding, kCutoffHighUnits);
      full(kUrvBinding, kUrvUnits);
      full(kLrvBinding, kLrvUnits);
      full(kSpanBinding, kSpanUnits);
      full(kDampingBinding, kDampingUnits);
      break;
    default: break;
  }
}

void CBaseElvixConfigurePage::HideControls(std::initializer_list<unsigned> controls) {
  for (unsigned id : controls) {
    if (QWidget* control = Control(static_cast<int>(id))) control->hide();
  }
}

// ---------------------------------------------------------------------------------------
// The PV cards

CElvixConfigure1Page::CElvixConfigure1Page(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseElvixConfigurePage(view, helpId, captionId, {51, 26, 30, 17, kNone, 9, 1, 5, 13, 114, kNone, kNone}) {}

bool CElvixConfigure1Page::OnInitDialog() {
  CBaseElvixConfigurePage::OnInitDialog();
  FillCombo(kConformityBinding);
  FillCombo(kSvUnitsBinding);
  HideControls({kOffsetEdit, kOffsetUnits, kOffsetLabel, kCutoffLowEdit, kCutoffLowLabel, kCutoffLowUnits,
                kCutoffHighEdit, kCutoffHighLabel, kCutoffHighUnits, kCutoffGroup});
  return true;
}

CElvixConfigure2Page::CElvixConfigure2Page(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseElvixConfigurePage(view, helpId, captionId,
                              {52, 27, 31, kNone, 620, 10, 2, 6, 14, kNone, kNone, kNone}) {}

bool CElvixConfigure2Page::OnInitDialog() {
  CBaseElvixConfigurePage::OnInitDialog();
  HideControls({kConformityList, kConformityLabel, kSvUnitsList, kSvUnitsLabel, kCutoffGroup, kCutoffLowEdit,
                kCutoffLowLabel, kCutoffLowUnits, kCutoffHighEdit, kCutoffHighLabel, kCutoffHighUnits});
  return true;
}

CElvixConfigure4Page::CElvixConfigure4Page(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseElvixConfigurePage(view, helpId, captionId,
                              {54, 29, 33, kNone, kNone, 12, 4, 8, 16, kNone, 126, 127}) {}

bool CElvixConfigure4Page::OnInitDialog() {
  CBaseElvixConfigurePage::OnInitDialog();
  HideControls({kConformityList, kConformityLabel, kOffsetEdit, kOffsetLabel, kOffsetUnits, kSvUnitsList,
                kSvUnitsLabel});
  return true;
}
