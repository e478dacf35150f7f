#include "cards/magflow_config_cards.h"

#include "cards/magflow_card_support.h"
#include "core/host.h"

using namespace magflow_cards;

namespace {

constexpr unsigned kStrUnknown = 11;  // "?????"

template <typename Ids>
Ids With(void (*change)(Ids&)) {
  Ids ids;
  change(ids);
  return ids;
}

}  // namespace

// =======================================================================================
// DIDO/Alarm

namespace {

struct DidoControl {
  unsigned control;
  bool list;  // drop-down list or combo (else an edit)
};

// The control of each binding, in binding order.
constexpr DidoControl kDidoControls[CBaseDidoAlarmPage::kBindingCount] = {
    {CBaseDidoAlarmPage::kOutputConfigList, true},    {CBaseDidoAlarmPage::kInputConfigList, true},
    {CBaseDidoAlarmPage::kContact1List, true},        {CBaseDidoAlarmPage::kContact2List, true},
    {CBaseDidoAlarmPage::kHigh2Edit, false},          {CBaseDidoAlarmPage::kHigh1Edit, false},
    {CBaseDidoAlarmPage::kLow1Edit, false},           {CBaseDidoAlarmPage::kLow2Edit, false},
    {CBaseDidoAlarmPage::kFailsafeCurrentList, true}, {CBaseDidoAlarmPage::kFailsafePulseList, true},
    {CBaseDidoAlarmPage::kDidoConfigCombo, true},
};

}  // namespace

CBaseDidoAlarmPage::CBaseDidoAlarmPage(CKivView* view, uint32_t helpId, uint32_t captionId, const Ids& ids)
    : CTabCard(kTemplate, helpId, captionId, view) {
  const uint16_t idList[kBindingCount] = {ids.outputConfig, ids.inputConfig, ids.contact1,        ids.contact2,
                                          ids.high2,        ids.high1,       ids.low1,            ids.low2,
                                          ids.failsafeCurrent, ids.failsafePulse, ids.didoConfig};
  for (int i = 0; i < kBindingCount; ++i) {
    const DidoControl& control = kDidoControls[i];
    AddText(&values_[static_cast<size_t>(i)], control.list ? kListFlags : kEditFlags, control.control, idList[i]);
  }
}

bool CBaseDidoAlarmPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  FillCombo(kOutputConfigBinding);
  FillCombo(kInputConfigBinding);
  for (int i = 0; i < kBindingCount; ++i) {
    if (kDidoControls[i].list) {
      WatchSelection(kDidoControls[i].control, i);
    } else {
      WatchTextEdit(kDidoControls[i].control, i);
    }
  }
  return true;
}

void CBaseDidoAlarmPage::ExchangeControl(CCardExchange& dx, int controlId) {
  if (controlId == -1) {
    CTabCard::ExchangeControl(dx, controlId);
    for (int binding : {kOutputConfigBinding, kInputConfigBinding, kContact1Binding, kContact2Binding}) {
      ExchangeComboText(dx, false, binding);
    }
    ExchangeText(dx, false, kHigh2Binding);
    ExchangeComboText(dx, false, kDidoConfigBinding);
    for (int binding : {kHigh1Binding, kLow1Binding, kLow2Binding}) ExchangeText(dx, false, binding);
    ExchangeComboText(dx, false, kFailsafeCurrentBinding);
    ExchangeComboText(dx, false, kFailsafePulseBinding);
    return;
  }
  for (int i = 0; i < kBindingCount; ++i) {
    if (static_cast<int>(kDidoControls[i].control) != controlId) continue;
    if (kDidoControls[i].list) {
      if (!Binding(i).Has(STATUS_DIRTY)) ExchangeComboText(dx, true, i);
    } else {
      ExchangeCleanText(dx, i);
    }
    return;
  }
}

CFenwaDidoAlarmPage::CFenwaDidoAlarmPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseDidoAlarmPage(view, helpId, captionId, With<Ids>([](Ids& ids) {
                           ids.contact2 = kNone;
                           ids.high2 = kNone;
                           ids.low2 = kNone;
                           ids.didoConfig = kNone;
                         })) {}

bool CFenwaDidoAlarmPage::OnInitDialog() {
  CBaseDidoAlarmPage::OnInitDialog();
  HideControls(*this, {1517, 1585, 1584, 1551, 1587, 1586, 1410, 1588, 1559, 1593, 1629});
  return true;
}

CGarroxDidoAlarmPage::CGarroxDidoAlarmPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseDidoAlarmPage(view, helpId, captionId, Ids{}) {}

// =======================================================================================
// Pulse Config

namespace {

struct PulseControl {
  unsigned control;
  bool list;
  unsigned units;  // units label of an edit; 0 for none
};

constexpr PulseControl kPulseControls[CBasePulseConfigPage::kBindingCount] = {
    {CBasePulseConfigPage::kCardTypeList, true, 0},
    {CBasePulseConfigPage::kTotalizerList, true, 0},
    {CBasePulseConfigPage::kPresetEdit, false, CBasePulseConfigPage::kPresetUnits},
    {CBasePulseConfigPage::kRestartEdit, false, CBasePulseConfigPage::kRestartUnits},
    {CBasePulseConfigPage::kPulseUnitsList, true, 0},
    {CBasePulseConfigPage::kWeightEdit, false, CBasePulseConfigPage::kWeightUnits},
    {CBasePulseConfigPage::kDropoutEdit, false, 0},
    {CBasePulseConfigPage::kWidthList, true, 0},
    {CBasePulseConfigPage::kWidthValueEdit, false, CBasePulseConfigPage::kWidthValueUnits},
};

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
  for (int i = 0; i < kBindingCount; ++i) {
    const PulseControl& control = kPulseControls[i];
    AddText(&values_[static_cast<size_t>(i)], control.list ? kListFlags : kEditFlags, control.control, idList[i]);
  }
}

unsigned CBasePulseConfigPage::UnitsLabel(int binding) { return kPulseControls[binding].units; }

bool CBasePulseConfigPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  for (int i = 0; i < kBindingCount; ++i) {
    if (kPulseControls[i].list) {
      WatchSelection(kPulseControls[i].control, i);
    } else {
      WatchTextEdit(kPulseControls[i].control, i);
    }
  }
  return true;
}

void CBasePulseConfigPage::ExchangeEdit(CCardExchange& dx, int binding) {
  ExchangeText(dx, false, binding);
  if (unsigned units = UnitsLabel(binding)) ShowUnitsText(binding, units);
}

void CBasePulseConfigPage::ExchangeControl(CCardExchange& dx, int controlId) {
  if (controlId == -1) {
    CTabCard::ExchangeControl(dx, controlId);
    for (int binding : {kPulseUnitsBinding, kCardTypeBinding, kTotalizerBinding, kWidthBinding}) {
      ExchangeComboText(dx, false, binding);
    }
    for (int binding : {kPresetBinding, kRestartBinding, kWeightBinding, kDropoutBinding, kWidthValueBinding}) {
      ExchangeEdit(dx, binding);
    }
    return;
  }
  for (int i = 0; i < kBindingCount; ++i) {
    if (static_cast<int>(kPulseControls[i].control) != controlId) continue;
    if (kPulseControls[i].list) {
      if (!Binding(i).Has(STATUS_DIRTY)) ExchangeComboText(dx, true, i);
    } else {
      ExchangeCleanText(dx, i);
      if (unsigned units = UnitsLabel(i)) ShowUnitsText(i, units);
    }
    return;
  }
}

CPulseConfigPage::CPulseConfigPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBasePulseConfigPage(view, helpId, captionId, With<Ids>([](Ids& ids) {
                             ids.restart = kNone;
                             ids.widthValue = kNone;
                           })) {}

bool CPulseConfigPage::OnInitDialog() {
  CBasePulseConfigPage::OnInitDialog();
  HideControls(*this, {kWidthValueEdit, kWidthValueUnits, kWidthValueLabel, kRestartEdit, kRestartLabel});
  return true;
}

CGarroxPulseConfigPage::CGarroxPulseConfigPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBasePulseConfigPage(view, helpId, captionId, Ids{}) {}

// =======================================================================================
// Range/Detector

CBaseRangeDetectPage::CBaseRangeDetectPage(CKivView* view, uint32_t helpId, uint32_t captionId, const Ids& ids)
    : CTabCard(kTemplate, helpId, captionId, view) {
  AddText(&function_, kListFlags, kFunctionList, ids.function);
  AddText(&flowDisplay_, kListFlags, kFlowDisplayList, ids.flowDisplay);
  AddText(&sensorType_, kListFlags, kSensorTypeList, ids.sensorType);
  AddText(&diameter_, kListFlags, kDiameterList, ids.diameter);
  AddText(&dummies_, kListFlags, kDummiesList, ids.dummies);
  AddText(&hysteresis_, kEditFlags, kHysteresisEdit, ids.hysteresis);
  AddText(&dopType_, kListFlags, kDopTypeList, ids.dopType);
  AddText(&excitation_, kEditFlags, kExcitationEdit, ids.excitation);
  AddText(&cutoffValue_, kEditFlags, kCutoffEdit, ids.cutoffValue);
  const int enable = AddChoice(&cutoffEnable_, kRadioFlags, kCutoffOn, ids.cutoffEnable);
  Binding(enable).AddControl(kCutoffOff);
}

bool CBaseRangeDetectPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  WatchSelection(kFunctionList, kFunctionBinding);
  WatchSelection(kFlowDisplayList, kFlowDisplayBinding);
  WatchSelection(kSensorTypeList, kSensorTypeBinding);
  WatchSelection(kDiameterList, kDiameterBinding);
  WatchSelection(kDummiesList, kDummiesBinding);
  WatchSelection(kDopTypeList, kDopTypeBinding);
  WatchTextEdit(kHysteresisEdit, kHysteresisBinding);
  WatchTextEdit(kExcitationEdit, kExcitationBinding);
  WatchTextEdit(kCutoffEdit, kCutoffValueBinding);
  WatchClick(kCutoffOn, [this] { OnCutoffClicked(0); });
  WatchClick(kCutoffOff, [this] { OnCutoffClicked(1); });
  return true;
}

void CBaseRangeDetectPage::OnCutoffClicked(int16_t index) {
  // Only a click away from the device's value is a change.
  if (cutoffEnable_ != index) OnBindingChanged(kCutoffEnableBinding);
}

void CBaseRangeDetectPage::ExchangeControl(CCardExchange& dx, int controlId) {
  auto list = [&](int binding) {
    if (!Binding(binding).Has(STATUS_DIRTY)) ExchangeComboText(dx, true, binding);
  };
  switch (controlId) {
    case kFunctionList: list(kFunctionBinding); break;
    case kFlowDisplayList: list(kFlowDisplayBinding); break;
    case kSensorTypeList: list(kSensorTypeBinding); break;
    case kDiameterList: list(kDiameterBinding); break;
    case kDummiesList: list(kDummiesBinding); break;
    case kDopTypeList: list(kDopTypeBinding); break;
    case kHysteresisEdit: ExchangeCleanText(dx, kHysteresisBinding); break;
    case kExcitationEdit: ExchangeCleanText(dx, kExcitationBinding); break;
    case kCutoffEdit: ExchangeCleanText(dx, kCutoffValueBinding); break;
    case kCutoffOn:
      if (!Binding(kCutoffEnableBinding).Has(STATUS_DIRTY)) ExchangeRadio(dx, true, kCutoffEnableBinding);
      break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      for (int binding = kFunctionBinding; binding <= kDummiesBinding; ++binding) ExchangeComboText(dx, false, binding);
      ExchangeText(dx, false, kHysteresisBinding);
      ExchangeComboText(dx, false, kDopTypeBinding);
      ExchangeText(dx, false, kExcitationBinding);
      ExchangeText(dx, false, kCutoffValueBinding);
      ExchangeRadio(dx, false, kCutoffEnableBinding);
      break;
    default: break;
  }
}

CFenwaRangeDetectPage::CFenwaRangeDetectPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseRangeDetectPage(view, helpId, captionId, Ids{}) {}

bool CFenwaRangeDetectPage::OnInitDialog() { return CBaseRangeDetectPage::OnInitDialog(); }

CGarroxRangeDetectPage::CGarroxRangeDetectPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseRangeDetectPage(view, helpId, captionId, Ids{}) {}

bool CGarroxRangeDetectPage::OnInitDialog() { return CBaseRangeDetectPage::OnInitDialog(); }

CHolvinRangeDetectPage::CHolvinRangeDetectPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseRangeDetectPage(view, helpId, captionId, With<Ids>([](Ids& ids) {
                             ids.dummies = kNone;
                             ids.hysteresis = kNone;
                           })) {}

bool CHolvinRangeDetectPage::OnInitDialog() {
  CBaseRangeDetectPage::OnInitDialog();
  HideControls(*this, {kHysteresisEdit, kHysteresisPercent, kHysteresisLabel, kDummiesList, kDummiesLabel});
  return true;
}
