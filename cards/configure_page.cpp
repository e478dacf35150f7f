#include "cards/configure_page.h"

#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include "cards/tab_sheet.h"
#include "core/host.h"
#include "framework/text_codec.h"

namespace {

constexpr uint16_t kListFlags = STATUS_SPARE_0800 | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;     // 0x0860
constexpr uint16_t kEditFlags = STATUS_MANAGE_READONLY | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;  // 0x0260
constexpr uint16_t kRadioFlags = STATUS_ANY_CHANGE | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;     // 0x2060
constexpr uint16_t kMonitoredEditFlags = kEditFlags | STATUS_MONITOR;                               // 0x02E0
constexpr uint16_t kReadoutFlags = STATUS_MANAGE_READONLY | STATUS_READABLE | STATUS_SPARE_0040;   // 0x0250
constexpr uint16_t kNone = CStatus::kNoParameter;
constexpr uint16_t kNoticeChanged = 0x0800;

constexpr unsigned kStrUnknown = 11;
constexpr unsigned kStrHighPvFailed = 35019;   // "Could not read High PV value."
constexpr unsigned kStrLowPvFailed = 35020;    // "Could not read Low PV value."
constexpr unsigned kStrFirstSensorName = 36341;
constexpr unsigned kStrCustom = 36354;         // "Custom"
constexpr unsigned kStrConformity = 56997;
constexpr unsigned kStrOutput = 57037;
constexpr unsigned kStrSvUnits = 33000;
constexpr unsigned kStrCjtUnits = 33001;
constexpr uint16_t kColdJunctionSelection = 95;

std::string String(unsigned id) { return Host().LoadString(id); }

// High PV buffers of cards destroyed while their read was still running: the device
// object writes the value there when the read completes.
std::vector<std::unique_ptr<std::string>>& ParkedBuffers() {
  static std::vector<std::unique_ptr<std::string>> buffers;
  return buffers;
}

}  // namespace

CBaseConfigurePage::CBaseConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view),
      conformityLabel_(String(kStrConformity)),
      units_(String(kStrUnknown)),
      svUnits_(String(kStrUnknown)),
      conformity_(String(kStrUnknown)),
      faultDetect_(String(kStrUnknown)) {
  for (int i = 0; i < kStandardSensorCount; ++i) {
    standardSensors_.push_back(String(kStrFirstSensorName + static_cast<unsigned>(i)));
  }
}

CBaseConfigurePage::~CBaseConfigurePage() {
  if (readState_ == kWaitingHigh && highPvBuffer_) ParkedBuffers().push_back(std::move(highPvBuffer_));
}

void CBaseConfigurePage::AddBindings(const Ids& ids, std::string* sensorMember) {
  AddText(&units_, kListFlags, kUnitsList, ids.units);
  AddText(&url_, kEditFlags, kUrlEdit, ids.url);
  AddText(&lrl_, kEditFlags, kLrlEdit, ids.lrl);
  const int cj = AddChoice(&coldJunction_, kRadioFlags, kInternalCj, ids.coldJunction);
  Binding(cj).AddControl(kExternalCj);
  AddText(&externalCj_, kMonitoredEditFlags, kExternalCjEdit, ids.externalCj);
  AddText(&conformity_, kListFlags, kConformityList, ids.conformity);
  AddText(sensorMember != nullptr ? sensorMember : &sensorType_, kListFlags, kSensorTypeList, ids.sensorType);
  AddText(&faultDetect_, kListFlags, kFaultDetectList, ids.faultDetect);
  AddText(&urv_, kEditFlags, kUrvEdit, ids.urv);
  AddText(&lrv_, kEditFlags, kLrvEdit, ids.lrv);
  AddText(&span_, kEditFlags, kSpanEdit, ids.span);
  AddText(&damping_, kEditFlags, kDampingEdit, ids.damping);
  AddText(&svUnits_, kListFlags, kSvUnitsList, ids.svUnits);
  AddText(&highPv_, kReadoutFlags, kHighPvEdit, ids.highPv);
  AddText(&lowPv_, kReadoutFlags, kLowPvEdit, ids.lowPv);
}

bool CBaseConfigurePage::OnInitDialog() {
  CTabCard::OnInitDialog();
  for (int binding : {kUnitsBinding, kSensorTypeBinding, kSvUnitsBinding, kConformityBinding, kFaultDetectBinding}) {
    FillCombo(binding);
  }
  QWidget* readButton = Control(kReadHighLow);
  if (readButton != nullptr) readButton->setEnabled(IsOnline());
  // A Pellix (Tamrel Type choice 1) has no High/Low PV readout; a device without the
  // parameter refuses the read and keeps the online rule.
  int16_t tamrelType = -1;
  if (ReadChoice(kTamrelType, tamrelType, 1, false) && tamrelType == 1 && readButton != nullptr) {
    readButton->setEnabled(false);
  }

  WatchTextEdit(kLrlEdit, kLrlBinding);
  WatchTextEdit(kUrlEdit, kUrlBinding);
  WatchTextEdit(kExternalCjEdit, kExternalCjBinding);
  WatchTextEdit(kUrvEdit, kUrvBinding);
  WatchTextEdit(kLrvEdit, kLrvBinding);
  WatchTextEdit(kSpanEdit, kSpanBinding);
  WatchTextEdit(kDampingEdit, kDampingBinding);
  WatchTextEdit(kHighPvEdit, kHighPvBinding);
  WatchTextEdit(kLowPvEdit, kLowPvBinding);
  WatchSelection(kUnitsList, kUnitsBinding);
  if (auto* sensors = Control<QComboBox>(kSensorTypeList)) {
    connect(sensors, &QComboBox::activated, this, [this] { OnSensorTypeChanged(); });
  }
  WatchSelection(kConformityList, kConformityBinding);
  WatchSelection(kFaultDetectList, kFaultDetectBinding);
  WatchSelection(kSvUnitsList, kSvUnitsBinding);
  WatchClick(kExternalCj, [this] { OnExternalCj(); });
  WatchClick(kInternalCj, [this] { OnInternalCj(); });
  WatchClick(kReadHighLow, [this] { OnReadHighLow(); });
  return true;
}

void CBaseConfigurePage::OnSensorTypeChanged() { OnChoiceChanged(kSensorTypeBinding); }

void CBaseConfigurePage::EnableCjRadios() {
  const bool enable = (GetAccessFlags(kColdJunctionSelection) & (STATUS_READABLE | STATUS_WRITABLE)) != 0;
  for (unsigned id : {kInternalCj, kExternalCj}) {
    if (QWidget* radio = Control(static_cast<int>(id))) radio->setEnabled(enable);
  }
}

void CBaseConfigurePage::OnExternalCj() {
  if (coldJunction_ != 1) OnBindingChanged(kCjBinding);
}

void CBaseConfigurePage::OnInternalCj() {
  if (coldJunction_ != 0) OnBindingChanged(kCjBinding);
}

void CBaseConfigurePage::OnReadHighLow() {
  CStatus& binding = Binding(kHighPvBinding);
  if (!binding.Has(STATUS_READABLE)) return;
  if (!highPvBuffer_) highPvBuffer_ = std::make_unique<std::string>(highPv_);
  if (ReadText(binding.ParameterId(), *highPvBuffer_, 2, true)) readState_ = kWaitingHigh;
}

void CBaseConfigurePage::OnParamNotify(uint16_t parameterId, uint16_t status) {
  const bool highArrived = readState_ == kWaitingHigh && parameterId == Binding(kHighPvBinding).ParameterId() &&
                           parameterId != kNone && (status & kNoticeChanged) != 0;
  const bool lowArrived = readState_ == kWaitingLow && parameterId == Binding(kLowPvBinding).ParameterId() &&
                          parameterId != kNone;
  // The transmitter's value is in the buffer; the base operation then shows it.
  if (highArrived && highPvBuffer_) highPv_ = *highPvBuffer_;
  CTabCard::OnParamNotify(parameterId, status);
  if (highArrived) {
    if (highPv_ == String(kStrUnknown)) {
      Host().Beep();
      Host().MessageBox(String(kStrHighPvFailed), mb::kOk | mb::kIconExclamation, 0);
    }
    if (Sheet() != nullptr) Sheet()->SetWaitState(false);
    readState_ = ReadParam(kLowPvBinding, 0, true) ? kWaitingLow : kIdle;
  } else if (lowArrived) {
    if (lowPv_ == String(kStrUnknown)) {
      Host().Beep();
      Host().MessageBox(String(kStrLowPvFailed), mb::kOk | mb::kIconExclamation, 0);
    }
    if (Sheet() != nullptr) Sheet()->SetWaitState(false);
    readState_ = kIdle;
  }
}

void CBaseConfigurePage::ExchangeControl(CCardExchange& dx, int controlId) {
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
    case kSpanEdit: text(kSpanBinding, kSpanUnits); break;
    case kDampingEdit: text(kDampingBinding, kDampingUnits); break;
    case kUrlEdit: text(kUrlBinding, kUrlUnits); break;
    case kLrlEdit: text(kLrlBinding, kLrlUnits); break;
    case kExternalCjEdit: text(kExternalCjBinding, kExternalCjUnits); break;
    case kHighPvEdit: text(kHighPvBinding, kHighPvUnits); break;
    case kLowPvEdit: text(kLowPvBinding, kLowPvUnits); break;
    case kUnitsList: list(kUnitsBinding); break;
    case kConformityList: list(kConformityBinding); break;
    case kFaultDetectList: list(kFaultDetectBinding); break;
    case kSvUnitsList: list(kSvUnitsBinding); break;
    case kSensorTypeList:
      if (!Binding(kSensorTypeBinding).Has(STATUS_DIRTY)) {
        ExchangeComboText(dx, true, kSensorTypeBinding);
        // A custom sensor is no table of the sensor folder: it is shown as "Custom".
        const std::string custom = String(kStrCustom);
        auto* sensors = Control<QComboBox>(kSensorTypeList);
        if (velmorSensor_ == custom && sensors != nullptr) {
          const QSignalBlocker blocker(sensors);
          sensors->addItem(FromWindows1252(custom));
          sensors->setCurrentIndex(sensors->count() - 1);
        }
      }
      break;
    case kInternalCj:
      if (!Binding(kCjBinding).Has(STATUS_DIRTY)) ExchangeRadio(dx, true, kCjBinding);
      // The external temperature follows the compensation choice.
      RefreshBindingState(kExternalCjBinding);
      ReadParam(kExternalCjBinding, 0, false);
      break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      ExchangeComboText(dx, false, kUnitsBinding);
      ExchangeComboText(dx, false, kSvUnitsBinding);
      full(kUrlBinding, kUrlUnits);
      full(kLrlBinding, kLrlUnits);
      ExchangeRadio(dx, false, kCjBinding);
      full(kExternalCjBinding, kExternalCjUnits);
      ExchangeComboText(dx, false, kSensorTypeBinding);
      ExchangeComboText(dx, false, kConformityBinding);
      ExchangeComboText(dx, false, kFaultDetectBinding);
      full(kUrvBinding, kUrvUnits);
      full(kLrvBinding, kLrvUnits);
      full(kSpanBinding, kSpanUnits);
      full(kDampingBinding, kDampingUnits);
      full(kHighPvBinding, kHighPvUnits);
      full(kLowPvBinding, kLowPvUnits);
      break;
    default: break;
  }
}

void CBaseConfigurePage::HideControls(std::initializer_list<unsigned> controls) {
  for (unsigned id : controls) {
    if (QWidget* control = Control(static_cast<int>(id))) control->hide();
  }
}

void CBaseConfigurePage::SetLabelText(unsigned labelId, const std::string& text) {
  if (auto* label = Control<QLabel>(static_cast<int>(labelId))) label->setText(FromWindows1252(text));
}

// ---------------------------------------------------------------------------------------
// The pressure, Tamrel and Elvix PV3 cards

CArvoConfigurePage::CArvoConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseConfigurePage(view, helpId, captionId) {
  svUnitsLabel_ = String(kStrSvUnits);
  AddBindings({51, 26, 30, kNone, kNone, 17, 21, kNone, 9, 1, 5, 13, 114, kNone, kNone});
}

bool CArvoConfigurePage::OnInitDialog() {
  CBaseConfigurePage::OnInitDialog();
  HideControls({kInternalCj, kExternalCj, kExternalCjEdit, kExternalCjUnits, kCjGroup, kFaultDetectList,
                kFaultDetectLabel, kHighLowGroup, kHighPvLabel, kHighPvEdit, kHighPvUnits, kLowPvLabel, kLowPvEdit,
                kLowPvUnits, kReadHighLow});
  return true;
}

CTamrelConfigurePage::CTamrelConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseConfigurePage(view, helpId, captionId) {
  conformityLabel_ = String(kStrOutput);
  svUnitsLabel_ = String(kStrSvUnits);
  AddBindings({51, 26, 30, 95, 102, 97, 21, 96, 9, 1, 5, 13, 114, 99, 100});
}

bool CTamrelConfigurePage::OnInitDialog() {
  CBaseConfigurePage::OnInitDialog();
  SetLabelText(kConformityLabel, conformityLabel_);
  EnableCjRadios();
  return true;
}

CElvixConfigure3Page::CElvixConfigure3Page(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseConfigurePage(view, helpId, captionId) {
  AddBindings({53, 28, 32, 95, 102, 97, 21, 96, 11, 3, 7, 15, 115, 99, 100});
}

bool CElvixConfigure3Page::OnInitDialog() {
  CBaseConfigurePage::OnInitDialog();
  for (int binding : {kSvUnitsBinding, kConformityBinding, kFaultDetectBinding}) FillCombo(binding);
  SetLabelText(kConformityLabel, String(kStrOutput));
  SetLabelText(kSvUnitsLabel, String(kStrCjtUnits));
  return true;
}
