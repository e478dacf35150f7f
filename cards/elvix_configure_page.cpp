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

using P = CBaseElvixConfigurePage;
using K = CTabCard::FieldKind;

// The rows of the twelve bindings, in binding order. The PV-specific values keep both
// their text and their units while edited.
constexpr CTabCard::FieldRow kFields[] = {
    {P::kUnitsList, 0, kListFlags, K::kList},
    {P::kUrlEdit, P::kUrlUnits, kEditFlags, K::kEdit},
    {P::kLrlEdit, P::kLrlUnits, kEditFlags, K::kEdit},
    {P::kConformityList, 0, kListFlags, K::kList},
    {P::kOffsetEdit, P::kOffsetUnits, kEditFlags, K::kEditHeld},
    {P::kUrvEdit, P::kUrvUnits, kEditFlags, K::kEdit},
    {P::kLrvEdit, P::kLrvUnits, kEditFlags, K::kEdit},
    {P::kSpanEdit, P::kSpanUnits, kEditFlags, K::kEdit},
    {P::kDampingEdit, P::kDampingUnits, kEditFlags, K::kEdit},
    {P::kSvUnitsList, 0, kListFlags, K::kList},
    {P::kCutoffLowEdit, P::kCutoffLowUnits, kEditFlags, K::kEditHeld},
    {P::kCutoffHighEdit, P::kCutoffHighUnits, kEditFlags, K::kEditHeld},
};
static_assert(std::size(kFields) == P::kBindingCount);

}  // namespace

CBaseElvixConfigurePage::CBaseElvixConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId,
                                                 const Ids& ids)
    : CTabCard(kTemplate, helpId, captionId, view), conformityLabel_(String(kStrConformity)) {
  texts_[kUnitsBinding] = String(kStrUnknown);
  texts_[kSvUnitsBinding] = String(kStrUnknown);
  for (size_t i = 0; i < texts_.size(); ++i) AddField(kFields[i], &texts_[i], ids[i]);
}

bool CBaseElvixConfigurePage::OnInitDialog() {
  CTabCard::OnInitDialog();
  FillCombo(kUnitsBinding);
  WatchFields(kFields);
  return true;
}

void CBaseElvixConfigurePage::ExchangeControl(CCardExchange& dx, int controlId) {
  if (controlId != -1) {
    ExchangeField(dx, kFields, controlId);
    return;
  }
  CTabCard::ExchangeControl(dx, controlId);
  ExchangeFields(dx, kFields,
                 {kUnitsBinding, kUrlBinding, kLrlBinding, kSvUnitsBinding, kConformityBinding, kOffsetBinding,
                  kCutoffLowBinding, kCutoffHighBinding, kUrvBinding, kLrvBinding, kSpanBinding, kDampingBinding});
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
