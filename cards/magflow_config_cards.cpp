#include "cards/magflow_config_cards.h"

#include "cards/magflow_card_support.h"
#include "core/host.h"

using namespace magflow_cards;

namespace {

constexpr unsigned kStrUnknown = 11;  // "?????"

}  // namespace

// =======================================================================================
// DIDO/Alarm

namespace {

using Dido = CBaseDidoAlarmPage;
using K = CTabCard::FieldKind;

// The rows of the eleven bindings, in binding order.
constexpr CTabCard::FieldRow kDidoFields[] = {
    {Dido::kOutputConfigList, 0, kListFlags, K::kList},    {Dido::kInputConfigList, 0, kListFlags, K::kList},
    {Dido::kContact1List, 0, kListFlags, K::kList},        {Dido::kContact2List, 0, kListFlags, K::kList},
    {Dido::kHigh2Edit, 0, kEditFlags, K::kEdit},           {Dido::kHigh1Edit, 0, kEditFlags, K::kEdit},
    {Dido::kLow1Edit, 0, kEditFlags, K::kEdit},            {Dido::kLow2Edit, 0, kEditFlags, K::kEdit},
    {Dido::kFailsafeCurrentList, 0, kListFlags, K::kList}, {Dido::kFailsafePulseList, 0, kListFlags, K::kList},
    {Dido::kDidoConfigCombo, 0, kListFlags, K::kList},
};
static_assert(std::size(kDidoFields) == Dido::kBindingCount);
// Their parameter ids.
constexpr uint16_t kDidoIds[] = {485, 484, 476, 519, 530, 508, 509, 529, 505, 504, 526};
static_assert(std::size(kDidoIds) == Dido::kBindingCount);

}  // namespace

CBaseDidoAlarmPage::CBaseDidoAlarmPage(CKivView* view, uint32_t helpId, uint32_t captionId,
                                       std::initializer_list<int> lacking)
    : CFieldTableCard(kTemplate, view, helpId, captionId, kDidoFields, kDidoIds, lacking,
                      {kOutputConfigBinding, kInputConfigBinding, kContact1Binding, kContact2Binding, kHigh2Binding,
                       kDidoConfigBinding, kHigh1Binding, kLow1Binding, kLow2Binding, kFailsafeCurrentBinding,
                       kFailsafePulseBinding}) {}

bool CBaseDidoAlarmPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  FillCombo(kOutputConfigBinding);
  FillCombo(kInputConfigBinding);
  WatchFields(kDidoFields);
  return true;
}

CFenwaDidoAlarmPage::CFenwaDidoAlarmPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseDidoAlarmPage(view, helpId, captionId, {kContact2Binding, kHigh2Binding, kLow2Binding, kDidoConfigBinding}) {}

bool CFenwaDidoAlarmPage::OnInitDialog() {
  CBaseDidoAlarmPage::OnInitDialog();
  HideControls({1517, 1585, 1584, 1551, 1587, 1586, 1410, 1588, 1559, 1593, 1629});
  return true;
}

CGarroxDidoAlarmPage::CGarroxDidoAlarmPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseDidoAlarmPage(view, helpId, captionId, {}) {}

// =======================================================================================
// Pulse Config

namespace {

using Pulse = CBasePulseConfigPage;

constexpr CTabCard::FieldRow kPulseFields[] = {
    {Pulse::kCardTypeList, 0, kListFlags, K::kList},
    {Pulse::kTotalizerList, 0, kListFlags, K::kList},
    {Pulse::kPresetEdit, Pulse::kPresetUnits, kEditFlags, K::kEdit},
    {Pulse::kRestartEdit, Pulse::kRestartUnits, kEditFlags, K::kEdit},
    {Pulse::kPulseUnitsList, 0, kListFlags, K::kList},
    {Pulse::kWeightEdit, Pulse::kWeightUnits, kEditFlags, K::kEdit},
    {Pulse::kDropoutEdit, 0, kEditFlags, K::kEdit},
    {Pulse::kWidthList, 0, kListFlags, K::kList},
    {Pulse::kWidthValueEdit, Pulse::kWidthValueUnits, kEditFlags, K::kEdit},
};
static_assert(std::size(kPulseFields) == Pulse::kBindingCount);
constexpr uint16_t kPulseIds[] = {481, 483, 506, 521, 486, 487, 489, 488, 520};
static_assert(std::size(kPulseIds) == Pulse::kBindingCount);

}  // namespace

CBasePulseConfigPage::CBasePulseConfigPage(CKivView* view, uint32_t helpId, uint32_t captionId,
                                           std::initializer_list<int> lacking)
    : CFieldTableCard(kTemplate, view, helpId, captionId, kPulseFields, kPulseIds, lacking,
                      {kPulseUnitsBinding, kCardTypeBinding, kTotalizerBinding, kWidthBinding, kPresetBinding,
                       kRestartBinding, kWeightBinding, kDropoutBinding, kWidthValueBinding}) {
  // The lists start unknown, so that the first loading exchange fills them.
  const std::string unknown = Host().LoadString(kStrUnknown);
  for (int binding : {kCardTypeBinding, kTotalizerBinding, kPulseUnitsBinding, kWidthBinding}) Member(binding) = unknown;
}

bool CBasePulseConfigPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  WatchFields(kPulseFields);
  return true;
}

CPulseConfigPage::CPulseConfigPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBasePulseConfigPage(view, helpId, captionId, {kRestartBinding, kWidthValueBinding}) {}

bool CPulseConfigPage::OnInitDialog() {
  CBasePulseConfigPage::OnInitDialog();
  HideControls({kWidthValueEdit, kWidthValueUnits, kWidthValueLabel, kRestartEdit, kRestartLabel});
  return true;
}

CGarroxPulseConfigPage::CGarroxPulseConfigPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBasePulseConfigPage(view, helpId, captionId, {}) {}

// =======================================================================================
// Range/Detector

namespace {

using Range = CBaseRangeDetectPage;

constexpr CTabCard::FieldRow kRangeFields[] = {
    {Range::kFunctionList, 0, kListFlags, K::kList},   {Range::kFlowDisplayList, 0, kListFlags, K::kList},
    {Range::kSensorTypeList, 0, kListFlags, K::kList}, {Range::kDiameterList, 0, kListFlags, K::kList},
    {Range::kDummiesList, 0, kListFlags, K::kList},    {Range::kHysteresisEdit, 0, kEditFlags, K::kEdit},
    {Range::kDopTypeList, 0, kListFlags, K::kList},    {Range::kExcitationEdit, 0, kEditFlags, K::kEdit},
    {Range::kCutoffEdit, 0, kEditFlags, K::kEdit},     {Range::kCutoffOn, 0, kRadioFlags, K::kRadio},
};
static_assert(std::size(kRangeFields) == Range::kCutoffEnableBinding + 1);
constexpr uint16_t kRangeIds[] = {482, 480, 21, 471, 470, 507, 479, 493, 511, 510};
static_assert(std::size(kRangeIds) == std::size(kRangeFields));

}  // namespace

CBaseRangeDetectPage::CBaseRangeDetectPage(CKivView* view, uint32_t helpId, uint32_t captionId,
                                           std::initializer_list<int> lacking)
    : CFieldTableCard(kTemplate, view, helpId, captionId, kRangeFields, kRangeIds, lacking,
                      {kFunctionBinding, kFlowDisplayBinding, kSensorTypeBinding, kDiameterBinding, kDummiesBinding,
                       kHysteresisBinding, kDopTypeBinding, kExcitationBinding, kCutoffValueBinding,
                       kCutoffEnableBinding}) {
  const int enable = AddChoice(&cutoffEnable_, kRadioFlags, kCutoffOn, IdOf(kCutoffEnableBinding));
  Binding(enable).AddControl(kCutoffOff);
}

bool CBaseRangeDetectPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  WatchFields(kRangeFields);
  WatchClick(kCutoffOn, [this] { OnCutoffClicked(0); });
  WatchClick(kCutoffOff, [this] { OnCutoffClicked(1); });
  return true;
}

void CBaseRangeDetectPage::OnCutoffClicked(int16_t index) {
  // Only a click away from the device's value is a change.
  if (cutoffEnable_ != index) OnBindingChanged(kCutoffEnableBinding);
}

CFenwaRangeDetectPage::CFenwaRangeDetectPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseRangeDetectPage(view, helpId, captionId, {}) {}

CGarroxRangeDetectPage::CGarroxRangeDetectPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseRangeDetectPage(view, helpId, captionId, {}) {}

CHolvinRangeDetectPage::CHolvinRangeDetectPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseRangeDetectPage(view, helpId, captionId, {kDummiesBinding, kHysteresisBinding}) {}

bool CHolvinRangeDetectPage::OnInitDialog() {
  CBaseRangeDetectPage::OnInitDialog();
  HideControls({kHysteresisEdit, kHysteresisPercent, kHysteresisLabel, kDummiesList, kDummiesLabel});
  return true;
}
