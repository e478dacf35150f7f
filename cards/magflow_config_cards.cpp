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

}  // namespace

CBaseDidoAlarmPage::CBaseDidoAlarmPage(CKivView* view, uint32_t helpId, uint32_t captionId, const Ids& ids)
    : CTabCard(kTemplate, helpId, captionId, view) {
  const uint16_t idList[kBindingCount] = {ids.outputConfig, ids.inputConfig, ids.contact1,        ids.contact2,
                                          ids.high2,        ids.high1,       ids.low1,            ids.low2,
                                          ids.failsafeCurrent, ids.failsafePulse, ids.didoConfig};
  for (size_t i = 0; i < values_.size(); ++i) AddField(kDidoFields[i], &values_[i], idList[i]);
}

bool CBaseDidoAlarmPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  FillCombo(kOutputConfigBinding);
  FillCombo(kInputConfigBinding);
  WatchFields(kDidoFields);
  return true;
}

void CBaseDidoAlarmPage::ExchangeControl(CCardExchange& dx, int controlId) {
  if (controlId != -1) {
    ExchangeField(dx, kDidoFields, controlId);
    return;
  }
  CTabCard::ExchangeControl(dx, controlId);
  ExchangeFields(dx, kDidoFields,
                 {kOutputConfigBinding, kInputConfigBinding, kContact1Binding, kContact2Binding, kHigh2Binding,
                  kDidoConfigBinding, kHigh1Binding, kLow1Binding, kLow2Binding, kFailsafeCurrentBinding,
                  kFailsafePulseBinding});
}

CFenwaDidoAlarmPage::CFenwaDidoAlarmPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseDidoAlarmPage(view, helpId, captionId, Ids{.contact2 = kNone, .high2 = kNone, .low2 = kNone, .didoConfig = kNone}) {}

bool CFenwaDidoAlarmPage::OnInitDialog() {
  CBaseDidoAlarmPage::OnInitDialog();
  HideControls({1517, 1585, 1584, 1551, 1587, 1586, 1410, 1588, 1559, 1593, 1629});
  return true;
}

CGarroxDidoAlarmPage::CGarroxDidoAlarmPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseDidoAlarmPage(view, helpId, captionId, Ids{}) {}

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

}  // namespace

CBasePulseConfigPage::CBasePulseConfigPage(CKivView* view, uint32_t helpId, uint32_t captionId, const Ids& ids)
    : CTabCard(kTemplate, helpId, captionId, view) {
  // The lists start unknown, so that the first loading exchange fills them.
  const std::string unknown = Host().LoadString(kStrUnknown);
  for (int binding : {kCardTypeBinding, kTotalizerBinding, kPulseUnitsBinding, kWidthBinding}) {
    values_[static_cast<size_t>(binding)] = unknown;
  }
  const uint16_t idList[kBindingCount] = {ids.cardType, ids.totalizer, ids.preset,  ids.restart,   ids.pulseUnits,
                                          ids.weight,   ids.dropout,   ids.width,   ids.widthValue};
  for (size_t i = 0; i < values_.size(); ++i) AddField(kPulseFields[i], &values_[i], idList[i]);
}

bool CBasePulseConfigPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  WatchFields(kPulseFields);
  return true;
}

void CBasePulseConfigPage::ExchangeControl(CCardExchange& dx, int controlId) {
  if (controlId != -1) {
    ExchangeField(dx, kPulseFields, controlId);
    return;
  }
  CTabCard::ExchangeControl(dx, controlId);
  ExchangeFields(dx, kPulseFields,
                 {kPulseUnitsBinding, kCardTypeBinding, kTotalizerBinding, kWidthBinding, kPresetBinding,
                  kRestartBinding, kWeightBinding, kDropoutBinding, kWidthValueBinding});
}

CPulseConfigPage::CPulseConfigPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBasePulseConfigPage(view, helpId, captionId, Ids{.restart = kNone, .widthValue = kNone}) {}

bool CPulseConfigPage::OnInitDialog() {
  CBasePulseConfigPage::OnInitDialog();
  HideControls({kWidthValueEdit, kWidthValueUnits, kWidthValueLabel, kRestartEdit, kRestartLabel});
  return true;
}

CGarroxPulseConfigPage::CGarroxPulseConfigPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBasePulseConfigPage(view, helpId, captionId, Ids{}) {}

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

}  // namespace

CBaseRangeDetectPage::CBaseRangeDetectPage(CKivView* view, uint32_t helpId, uint32_t captionId, const Ids& ids)
    : CTabCard(kTemplate, helpId, captionId, view) {
  const uint16_t idList[] = {ids.function,   ids.flowDisplay, ids.sensorType, ids.diameter, ids.dummies,
                             ids.hysteresis, ids.dopType,     ids.excitation, ids.cutoffValue};
  for (size_t i = 0; i < texts_.size(); ++i) AddField(kRangeFields[i], &texts_[i], idList[i]);
  const int enable = AddChoice(&cutoffEnable_, kRadioFlags, kCutoffOn, ids.cutoffEnable);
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

void CBaseRangeDetectPage::ExchangeControl(CCardExchange& dx, int controlId) {
  if (controlId != -1) {
    ExchangeField(dx, kRangeFields, controlId);
    return;
  }
  CTabCard::ExchangeControl(dx, controlId);
  ExchangeFields(dx, kRangeFields,
                 {kFunctionBinding, kFlowDisplayBinding, kSensorTypeBinding, kDiameterBinding, kDummiesBinding,
                  kHysteresisBinding, kDopTypeBinding, kExcitationBinding, kCutoffValueBinding, kCutoffEnableBinding});
}

CFenwaRangeDetectPage::CFenwaRangeDetectPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseRangeDetectPage(view, helpId, captionId, Ids{}) {}

CGarroxRangeDetectPage::CGarroxRangeDetectPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseRangeDetectPage(view, helpId, captionId, Ids{}) {}

CHolvinRangeDetectPage::CHolvinRangeDetectPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseRangeDetectPage(view, helpId, captionId, Ids{.dummies = kNone, .hysteresis = kNone}) {}

bool CHolvinRangeDetectPage::OnInitDialog() {
  CBaseRangeDetectPage::OnInitDialog();
  HideControls({kHysteresisEdit, kHysteresisPercent, kHysteresisLabel, kDummiesList, kDummiesLabel});
  return true;
}
