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

using P = CBaseConfigurePage;
using K = CTabCard::FieldKind;

// The rows of the fifteen bindings, in binding order.
constexpr CTabCard::FieldRow kFields[] = {
    {P::kUnitsList, 0, kListFlags, K::kList},
    {P::kUrlEdit, P::kUrlUnits, kEditFlags, K::kEdit},
    {P::kLrlEdit, P::kLrlUnits, kEditFlags, K::kEdit},
    {P::kInternalCj, 0, kRadioFlags, K::kRadio},
    {P::kExternalCjEdit, P::kExternalCjUnits, kMonitoredEditFlags, K::kEdit},
    {P::kConformityList, 0, kListFlags, K::kList},
    {P::kSensorTypeList, 0, kListFlags, K::kOwnList},
    {P::kFaultDetectList, 0, kListFlags, K::kList},
    {P::kUrvEdit, P::kUrvUnits, kEditFlags, K::kEdit},
    {P::kLrvEdit, P::kLrvUnits, kEditFlags, K::kEdit},
    {P::kSpanEdit, P::kSpanUnits, kEditFlags, K::kEdit},
    {P::kDampingEdit, P::kDampingUnits, kEditFlags, K::kEdit},
    {P::kSvUnitsList, 0, kListFlags, K::kList},
    {P::kHighPvEdit, P::kHighPvUnits, kReadoutFlags, K::kEdit},
    {P::kLowPvEdit, P::kLowPvUnits, kReadoutFlags, K::kEdit},
};
static_assert(std::size(kFields) == P::kBindingCount);

}  // namespace

CBaseConfigurePage::CBaseConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CTabCard(kTemplate, helpId, captionId, view), conformityLabel_(String(kStrConformity)) {
  for (int binding : {kUnitsBinding, kSvUnitsBinding, kConformityBinding, kFaultDetectBinding}) {
    texts_[static_cast<size_t>(binding)] = String(kStrUnknown);
  }
  for (int i = 0; i < kStandardSensorCount; ++i) {
    standardSensors_.push_back(String(kStrFirstSensorName + static_cast<unsigned>(i)));
  }
}

CBaseConfigurePage::~CBaseConfigurePage() {
  if (readState_ == kWaitingHigh && highPvBuffer_) ParkedBuffers().push_back(std::move(highPvBuffer_));
}

void CBaseConfigurePage::AddBindings(const Ids& ids, std::string* sensorMember) {
  for (int binding = 0; binding < kBindingCount; ++binding) {
    const auto i = static_cast<size_t>(binding);
    if (binding == kCjBinding) {
      const int cj = AddChoice(&coldJunction_, kRadioFlags, kInternalCj, ids[i]);
      Binding(cj).AddControl(kExternalCj);
    } else {
      const bool ownSensor = binding == kSensorTypeBinding && sensorMember != nullptr;
      AddField(kFields[i], ownSensor ? sensorMember : &texts_[i], ids[i]);
    }
  }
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

  WatchFields(kFields);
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
  if (!highPvBuffer_) highPvBuffer_ = std::make_unique<std::string>(HighPvText());
  if (ReadText(binding.ParameterId(), *highPvBuffer_, 2, true)) readState_ = kWaitingHigh;
}

void CBaseConfigurePage::OnParamNotify(uint16_t parameterId, uint16_t status) {
  const bool highArrived = readState_ == kWaitingHigh && parameterId == Binding(kHighPvBinding).ParameterId() &&
                           parameterId != kNone && (status & kNoticeChanged) != 0;
  const bool lowArrived = readState_ == kWaitingLow && parameterId == Binding(kLowPvBinding).ParameterId() &&
                          parameterId != kNone;
  // The transmitter's value is in the buffer; the base operation then shows it.
  if (highArrived && highPvBuffer_) texts_[kHighPvBinding] = *highPvBuffer_;
  CTabCard::OnParamNotify(parameterId, status);
  if (highArrived) {
    if (HighPvText() == String(kStrUnknown)) {
      Host().Beep();
      Host().MessageBox(String(kStrHighPvFailed), mb::kOk | mb::kIconExclamation, 0);
    }
    EndSheetWait();
    readState_ = ReadParam(kLowPvBinding, 0, true) ? kWaitingLow : kIdle;
  } else if (lowArrived) {
    if (LowPvText() == String(kStrUnknown)) {
      Host().Beep();
      Host().MessageBox(String(kStrLowPvFailed), mb::kOk | mb::kIconExclamation, 0);
    }
    EndSheetWait();
    readState_ = kIdle;
  }
}

void CBaseConfigurePage::ExchangeControl(CCardExchange& dx, int controlId) {
  switch (controlId) {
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
      if (dx.Loading()) {
        RefillReadOnlyLists({kUnitsBinding, kSensorTypeBinding, kSvUnitsBinding, kConformityBinding,
                             kFaultDetectBinding});
      }
      ExchangeFields(dx, kFields,
                     {kUnitsBinding, kSvUnitsBinding, kUrlBinding, kLrlBinding, kCjBinding, kExternalCjBinding,
                      kSensorTypeBinding, kConformityBinding, kFaultDetectBinding, kUrvBinding, kLrvBinding,
                      kSpanBinding, kDampingBinding, kHighPvBinding, kLowPvBinding});
      break;
    default: ExchangeField(dx, kFields, controlId); break;
  }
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
