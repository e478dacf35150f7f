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

using P = CBaseFenwaConfigurePage;
using K = CTabCard::FieldKind;

// The rows of the thirteen bindings, in binding order.
constexpr CTabCard::FieldRow kFields[] = {
    {P::kUnitsList, 0, kListFlags, K::kList},
    {P::kUrlEdit, P::kUrlUnits, kEditFlags, K::kEdit},
    {P::kLrlEdit, P::kLrlUnits, kEditFlags, K::kEdit},
    {P::kUrv2Edit, 0, kEditFlags, K::kEdit},
    {P::kUrvEdit, P::kUrvUnits, kEditFlags, K::kEdit},
    {P::kLrvEdit, P::kLrvUnits, kEditFlags, K::kEdit},
    {P::kSpanEdit, P::kSpanUnits, kEditFlags, K::kEdit},
    {P::kDampingEdit, P::kDampingUnits, kEditFlags, K::kEdit},
    {P::kUnitsModeList, 0, kListFlags, K::kList},
    {P::kSpecificGravityEdit, 0, kEditFlags, K::kEdit},
    {P::kSpan2Edit, 0, kEditFlags, K::kEdit},
    {P::kUserCoefficientEdit, 0, kEditFlags, K::kEdit},
    {P::kSvUnitsList, 0, kListFlags, K::kList},
};
static_assert(std::size(kFields) == P::kBindingCount);

}  // namespace

CBaseFenwaConfigurePage::CBaseFenwaConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId,
                                                 const Ids& ids)
    : CTabCard(kTemplate, helpId, captionId, view),
      unitsModeLabel_(String(kStrUnitsMode)),
      conformityLabel_(String(kStrConformity)) {
  for (int binding : {kUnitsBinding, kUnitsModeBinding, kSvUnitsBinding}) {
    texts_[static_cast<size_t>(binding)] = String(kStrUnknown);
  }
  for (size_t i = 0; i < texts_.size(); ++i) AddField(kFields[i], &texts_[i], ids[i]);
}

bool CBaseFenwaConfigurePage::OnInitDialog() {
  CTabCard::OnInitDialog();
  FillCombo(kUnitsBinding);
  FillCombo(kUnitsModeBinding);
  FillCombo(kSvUnitsBinding);
  WatchFields(kFields);
  return true;
}

void CBaseFenwaConfigurePage::ExchangeControl(CCardExchange& dx, int controlId) {
  if (controlId != -1) {
    ExchangeField(dx, kFields, controlId);
    return;
  }
  // Span 2 is readable only: it is shown by the refresh of its own notices.
  CTabCard::ExchangeControl(dx, controlId);
  ExchangeFields(dx, kFields,
                 {kUnitsModeBinding, kUnitsBinding, kUrlBinding, kLrlBinding, kSvUnitsBinding, kSpecificGravityBinding,
                  kUrv2Binding, kUrvBinding, kLrvBinding, kSpanBinding, kDampingBinding, kUserCoefficientBinding});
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
