// The meter parameters of the pressure transmitters.

#include "models/pressure_temperature_mv/pressure_meter_parameters.h"

#include <algorithm>
#include <cstring>

#include "catalogue/identity_parameters.h"
#include "catalogue/number_entry.h"
#include "catalogue/range_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "models/pressure_temperature_mv/device_tag_cache.h"
#include "platform/clock.h"

using namespace parm_result;

namespace {

// Meter device code n shows unit kDeviceUnits[n]; codes from 16 on name no unit.
constexpr int16_t kDeviceUnits[] = {21, 0, 2, 3, 4, 5, 6, 7, 8, 9, 11, 71, 12, 29, 25, 55};
constexpr int kDeviceCodes = sizeof kDeviceUnits / sizeof kDeviceUnits[0];

constexpr uint8_t kMeterUnitsWrite[] = {0x00, 0x05, 0x02, 0xB1, 0x18};
constexpr uint8_t kFlowRangeRead[] = {0x00, 0x03, 0x09, 0xB0, 0xF6};
constexpr uint8_t kFlowRangeWrite[] = {0x00, 0x09, 0x02, 0xB1, 0xF6};
constexpr int kReplyUpperAt = 4;
constexpr int kReplyLowerAt = 7;
constexpr int kNumberBytes = 3;

constexpr uint8_t kHardwareMask = 0x0A;
constexpr uint16_t kFlowTextLength = 12;
constexpr short kRetryingDeviceType = 16;
constexpr int16_t kUnsetChoice = 255;

void Recompute(CParameter* parameter) {
  if (parameter != nullptr) parameter->NotifyAndRecalc();
}

// The choice of a parameter read in mode 1; false when it is missing or does not answer.
bool ReadChoice(CParameter* parameter, int16_t& choice) {
  return parameter != nullptr && parameter->GetChoiceEx(choice, 1) == kDone;
}

// Unavailable under hardware configuration 1 or 2; otherwise available exactly while the
// meter units pass `wanted`, and left as it is while they cannot be read.
void FollowMeterUnits(CParameter& parameter, CParameter* hardwareConfiguration,
                      CParameter* meterUnits, bool (*wanted)(int16_t unit)) {
  int16_t hardware = 0;
  if (ReadChoice(hardwareConfiguration, hardware) && (hardware == 1 || hardware == 2)) {
    parameter.MakeUnavailable();
    return;
  }
  int16_t unit = 0;
  if (!ReadChoice(meterUnits, unit)) return;
  if (wanted(unit)) {
    parameter.MakeAvailable();
  } else {
    parameter.MakeUnavailable();
  }
}

}  // namespace

void StartFrame(ParmFrame& frame, const uint8_t* head, size_t count) {
  frame.fill(0);
  std::memcpy(frame.data(), head, count);
}

bool meter_unit::IsFlowUnit(int16_t unit) {
  return unit == kGallonsPerHour || unit == kGallonsPerMinute || unit == kCustom;
}

// ---- Hardware Configuration --------------------------------------------------------------

CParmHardwareConfiguration::CParmHardwareConfiguration()
    : CParmChoiceGroup(pressure_id::kHardwareConfiguration, kNameString, kTextBase, {0, 1, 2}, 0) {}

DeviceResult CParmHardwareConfiguration::DecodeChoice(uint8_t byte, int16_t& out) {
  switch (byte & kHardwareMask) {
    case 0x00: out = 0; break;
    case 0x0A: out = 1; break;
    case 0x08: out = 2; break;
    default: out = kUnknownChoice; break;
  }
  return kDone;
}

DeviceResult CParmHardwareConfiguration::EncodeChoice(int16_t value, uint8_t* destination) {
  switch (value) {
    case 0: break;
    case 2: *destination |= 0x08; break;
    default: *destination |= kHardwareMask; break;
  }
  return kDone;
}

void CParmHardwareConfiguration::NotifyChanged() {
  m_changed = true;
  Recompute(FindParameter(pressure_id::kMeterEngineeringUnits));
}

DeviceResult CParmHardwareConfiguration::DecodeFromUpload() {
  if (m_status != PARM_UNREAD || m_link == nullptr || !m_link->IsDatabaseLoaded()) return kDone;
  DecodeChoice(*m_link->GetDatabaseByte(kImageByte), m_choice);
  m_status = m_choice == kUnknownChoice ? PARM_UNKNOWN : PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmHardwareConfiguration::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) return Commit();
  return kDone;
}

// ---- Meter Engineering Units -------------------------------------------------------------

CParmMeterEngineeringUnits::CParmMeterEngineeringUnits() {
  m_id = pressure_id::kMeterEngineeringUnits;
  m_name = Host().LoadString(kNameString);
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_writeStepCount = kWriteSteps;
}

int CParmMeterEngineeringUnits::GetChoiceValues(std::vector<int16_t>& out) {
  int16_t conformity = 0;
  const bool squareRoot = ::ReadChoice(FindParameter(pressure_id::kConformity), conformity) && conformity == 1;
  const auto first = m_unitList.begin() + (squareRoot ? meter_unit::kLinearCount : 0);
  out.assign(first, first + (squareRoot ? meter_unit::kSquareRootCount : meter_unit::kLinearCount));
  return static_cast<int>(out.size());
}

DeviceResult CParmMeterEngineeringUnits::DecodeChoice(uint8_t byte, int16_t& out) {
  out = byte < kDeviceCodes ? kDeviceUnits[byte] : meter_unit::kUnknown;
  return kDone;
}

DeviceResult CParmMeterEngineeringUnits::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = 0;
  for (int code = 0; code < kDeviceCodes; ++code) {
    if (kDeviceUnits[code] == value) *destination = static_cast<uint8_t>(code);
  }
  return kDone;
}

DeviceResult CParmMeterEngineeringUnits::MakeAvailable() {
  if (m_status != PARM_UNAVAILABLE) return kDone;
  if (m_choice == kUnsetChoice) m_choice = meter_unit::kPercentOfSpan;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmMeterEngineeringUnits::WriteSend() {
  if (m_link == nullptr) {
    m_writeState = kOffline;
    return kDone;
  }
  if (m_step == 1) {
    if (m_link->GetState() != LINK_FREE) return 1;
    m_link->SetBusy(1);
    if (DeviceResult built = BuildWriteRequest1()) {
      m_writeState = built;
      m_link->SetBusy(0);
      return kDone;
    }
    if (const short sent = m_link->Send(m_request.data())) {
      m_writeState = static_cast<ParmOpState>(sent);
      m_link->SetBusy(0);
      return kDone;
    }
    m_writeSent = true;
    m_step = 2;
    return 1;
  }
  // Step 3: the meter shows a flow range for flow units, which the device may have changed.
  if (!meter_unit::IsFlowUnit(m_choice)) {
    m_writeState = PARM_OP_DONE;
    NotifyChanged();
    return kDone;
  }
  CParameter* lower = FindParameter(pressure_id::kFlowEuLowerValue);
  if (lower == nullptr) {
    m_writeState = kNotAvailable;
    return kDone;
  }
  double ignored = 0.0;
  const DeviceResult read = lower->GetNumberEx(ignored, 4);
  switch (read) {
    case kStarted:
      m_step = 4;
      return kDone;
    case kPreviousNotComplete:
      m_writeState = PARM_OP_DONE;
      NotifyChanged();
      return kDone;
    case kNotAvailable:
      // The flow range becomes available once it has recomputed; try again next step.
      return kDone;
    default:
      m_writeState = read;
      return kDone;
  }
}

DeviceResult CParmMeterEngineeringUnits::WriteReceive() {
  if (m_link == nullptr) {
    m_writeState = kOffline;
    return kDone;
  }
  if (m_step == 2) {
    if (m_link->GetState() != LINK_REPLY_READY) return 1;
    DeviceResult result = static_cast<DeviceResult>(m_link->Receive(m_reply.data()));
    if (result == kDone) result = ParseWriteReply1();
    // The link is given back once, here: step 3 may run several times.
    m_link->SetBusy(0);
    if (result != kDone) {
      m_writeState = result;
      return kDone;
    }
    m_step = 3;
    return kDone;
  }
  CParameter* lower = FindParameter(pressure_id::kFlowEuLowerValue);
  if (lower == nullptr) {
    m_writeState = kNotAvailable;
    return kDone;
  }
  const ParmOpState read = lower->GetReadState(1);
  if (read == PARM_OP_RUNNING) return kDone;
  m_writeState = read == PARM_OP_IDLE ? PARM_OP_DONE : read;
  if (m_writeState == PARM_OP_DONE) NotifyChanged();
  return kDone;
}

DeviceResult CParmMeterEngineeringUnits::BuildWriteRequest1() {
  StartFrame(m_request, kMeterUnitsWrite, sizeof kMeterUnitsWrite);
  EncodeChoice(m_pendingChoice, &m_request[sizeof kMeterUnitsWrite]);
  m_request[sizeof kMeterUnitsWrite + 1] = 0x00;
  return kDone;
}

DeviceResult CParmMeterEngineeringUnits::ParseWriteReply1() {
  const DeviceResult check = CheckReplyStatus();
  if (check != kDone) return check;
  m_choice = m_pendingChoice;
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  return kDone;
}

void CParmMeterEngineeringUnits::NotifyChanged() {
  m_changed = true;
  Recompute(FindParameter(pressure_id::kUnitsTag140));
  Recompute(FindParameter(pressure_id::kFlowEuLowerValue));
  Recompute(FindParameter(pressure_id::kFlowEuUpperValue));
}

bool CParmMeterEngineeringUnits::IsValidChoice(int16_t value) {
  int16_t conformity = 0;
  if (!::ReadChoice(FindParameter(pressure_id::kConformity), conformity)) return false;
  std::vector<int16_t> values;
  GetChoiceValues(values);
  if (conformity != 0 && values.size() > static_cast<size_t>(meter_unit::kSquareRootCount)) {
    values.resize(meter_unit::kSquareRootCount);
  }
  return std::find(values.begin(), values.end(), value) != values.end();
}

DeviceResult CParmMeterEngineeringUnits::DecodeFromUpload() {
  if (m_status != PARM_UNREAD || m_link == nullptr || !m_link->IsDatabaseLoaded()) return kDone;
  DecodeChoice(*m_link->GetDatabaseByte(kImageByte), m_choice);
  m_status = m_choice == meter_unit::kUnknown ? PARM_UNKNOWN : PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmMeterEngineeringUnits::Recalc() {
  int16_t hardware = 0;
  if (!::ReadChoice(FindParameter(pressure_id::kHardwareConfiguration), hardware)) return kDone;
  if (hardware == 0) {
    MakeAvailable();
  } else {
    MakeUnavailable();
  }
  return kDone;
}

// ---- Flow E.U. Lower and Upper Value -----------------------------------------------------

CParmFlowEuValue::CParmFlowEuValue(uint16_t id, uint16_t nameString, unsigned imageByte)
    : m_imageByte(imageByte) {
  m_id = id;
  m_kind = PARM_NUMERIC;
  m_name = Host().LoadString(nameString);
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_unitsParameterId = pressure_id::kMeterEngineeringUnits;
  m_pendingNumber = 0.0;
}

DeviceResult CParmFlowEuValue::GetUnitsText(std::string& out) {
  out.clear();
  CParameter* units = FindParameter(pressure_id::kMeterEngineeringUnits);
  std::string unitText;
  if (units == nullptr || (units->GetStatusRaw() & (PARM_UNAVAILABLE | PARM_UNREAD)) ||
      units->GetValueText(unitText, 0) != kDone) {
    return kNoUnits;
  }
  const auto textOf = [](int16_t unit) {
    return Host().LoadString(CParmMeterEngineeringUnits::kUnitsTextBase + static_cast<unsigned>(unit));
  };
  if (unitText == textOf(meter_unit::kCustom)) {
    CParameter* tag = FindParameter(pressure_id::kUnitsTag140);
    std::string tagText;
    if (tag == nullptr || (tag->GetStatusRaw() & (PARM_UNAVAILABLE | PARM_UNREAD)) ||
        tag->GetValueText(tagText, 0) != kDone) {
      return kNoUnits;
    }
    StripUnitsSuffix(tagText);
    out = tagText;
    return kDone;
  }
  if (unitText == textOf(meter_unit::kGallonsPerMinute) || unitText == textOf(meter_unit::kGallonsPerHour)) {
    out = unitText;
  }
  return kDone;
}

DeviceResult CParmFlowEuValue::GetMaxTextLength(uint16_t& length) {
  length = kFlowTextLength;
  return kDone;
}

int CParmFlowEuValue::GetLimits(std::vector<double>& out) {
  out = {GetLowerLimit(), GetUpperLimit()};
  return 2;
}

DeviceResult CParmFlowEuValue::DecodeNumber(const uint8_t* source, double& out) {
  return DecodeThreeByteNumber(source, out);
}

DeviceResult CParmFlowEuValue::EncodeNumber(double value, uint8_t* destination) {
  return EncodeThreeByteNumber(value, destination);
}

DeviceResult CParmFlowEuValue::ToInternal(double display, double& internal) {
  internal = PARM_NO_VALUE;
  if (!(display < kNoNumberThreshold)) return kDataInaccessible;
  internal = display;
  return kDone;
}

DeviceResult CParmFlowEuValue::ToDisplay(double internal, double& display) {
  display = PARM_NO_VALUE;
  if (!(internal < kNoNumberThreshold)) return kDataInaccessible;
  if (FindParameter(pressure_id::kMeterEngineeringUnits) == nullptr) return kDataInaccessible;
  display = internal;
  return kDone;
}

DeviceResult CParmFlowEuValue::Commit() {
  m_number = m_pendingNumber;
  m_writeState = PARM_OP_DONE;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmFlowEuValue::BuildWriteRequest1() {
  const bool lower = m_id == pressure_id::kFlowEuLowerValue;
  CParameter* other =
      FindParameter(lower ? pressure_id::kFlowEuUpperValue : pressure_id::kFlowEuLowerValue);
  if (other == nullptr) return kMissingParameter;
  double otherValue = 0.0;
  if (other->GetNumberEx(otherValue, 3) != kDone) return kIncompleteData;
  const double upper = lower ? otherValue : m_pendingNumber;
  const double lowerValue = lower ? m_pendingNumber : otherValue;
  StartFrame(m_request, kFlowRangeWrite, sizeof kFlowRangeWrite);
  uint8_t* at = &m_request[sizeof kFlowRangeWrite];
  (lower ? other : this)->EncodeNumber(upper, at);
  (lower ? this : other)->EncodeNumber(lowerValue, at + kNumberBytes);
  return kDone;
}

DeviceResult CParmFlowEuValue::ParseWriteReply1() {
  const DeviceResult check = CheckReplyStatus();
  const bool retrying = m_link != nullptr && m_link->GetExtendedDeviceType() == kRetryingDeviceType;
  if (check == kDone) {
    m_number = m_pendingNumber;
    SetDeviceStatusBits(m_reply[2]);
    m_status = PARM_VALID;
    if (retrying) {
      SleepMs(kStoredPauseMs);
      m_link->deviceBusyRetries = 0;
    }
    return kDone;
  }
  if (check == kNoResponse && retrying) {
    // These devices store the range without answering; the write counts as done.
    m_number = m_pendingNumber;
    m_status = PARM_VALID;
    SleepMs(kNoReplyPauseMs);
    m_link->deviceBusyRetries = 0;
    return kDone;
  }
  return check;
}

DeviceResult CParmFlowEuValue::FormatValueText(std::string& out) {
  double display = 0.0;
  if (IsNoNumber(m_number) || ToDisplay(m_number, display) != kDone) {
    out = kUnknownValueText;
    return kDone;
  }
  FormatNumber(display, out);
  return kDone;
}

DeviceResult CParmFlowEuValue::ParseValueText(const std::string& text) {
  return ParseNumberEntry(*this, text, m_pendingNumber);
}

bool CParmFlowEuValue::IsValidNumber(double& value) {
  return value >= GetLowerLimit() && value <= GetUpperLimit();
}

bool CParmFlowEuValue::IsValidText(std::string& text) { return IsValidNumberEntry(*this, text); }

DeviceResult CParmFlowEuValue::DecodeFromUpload() {
  if (m_status != PARM_UNREAD || m_link == nullptr || !m_link->IsDatabaseLoaded()) return kDone;
  double value = 0.0;
  DecodeNumber(m_link->GetDatabaseByte(static_cast<unsigned short>(m_imageByte)), value);
  if (IsNoNumber(value)) {
    m_number = PARM_NO_VALUE;
    m_status = PARM_UNKNOWN;
  } else {
    m_number = value;
    m_status = PARM_VALID;
  }
  NotifyChanged();
  return kDone;
}

DeviceResult CParmFlowEuValue::Recalc() {
  FollowMeterUnits(*this, FindParameter(pressure_id::kHardwareConfiguration),
                   FindParameter(pressure_id::kMeterEngineeringUnits), meter_unit::IsFlowUnit);
  return kDone;
}

CParmFlowEuLowerValue::CParmFlowEuLowerValue()
    : CParmFlowEuValue(pressure_id::kFlowEuLowerValue, kNameString, 258) {}

DeviceResult CParmFlowEuLowerValue::BuildReadRequest1() {
  StartFrame(m_request, kFlowRangeRead, sizeof kFlowRangeRead);
  return kDone;
}

DeviceResult CParmFlowEuLowerValue::ParseReadReply1() {
  DeviceResult check = CheckReplyStatus();
  if (check == kLocalMode) check = kDone;
  CParameter* upper = FindParameter(pressure_id::kFlowEuUpperValue);
  if (upper == nullptr) return kMissingParameter;
  if (check != kDone) {
    ResetValue();
    upper->ResetValue();
    return check;
  }
  SetDeviceStatusBits(m_reply[2]);
  double value = 0.0;
  DecodeNumber(&m_reply[kReplyLowerAt], value);
  m_number = IsNoNumber(value) ? PARM_NO_VALUE : value;
  m_status = IsNoNumber(value) ? PARM_UNKNOWN : PARM_VALID;
  double upperValue = 0.0;
  upper->DecodeNumber(&m_reply[kReplyUpperAt], upperValue);
  upper->SetNumberEx(upperValue, 3);
  if (m_targetKind == PARM_TARGET_NUMBER && m_numberTarget != nullptr) {
    ToDisplay(m_number, *m_numberTarget);
  } else if (m_targetKind == PARM_TARGET_TEXT && m_textTarget != nullptr) {
    FormatValueText(*m_textTarget);
  }
  return kDone;
}

CParmFlowEuUpperValue::CParmFlowEuUpperValue()
    : CParmFlowEuValue(pressure_id::kFlowEuUpperValue, kNameString, 261) {}

// ---- Units Tag (140) -----------------------------------------------------------------------

CParmUnitsTag140::CParmUnitsTag140() : CUnitsTagText(pressure_id::kUnitsTag140, kNameString, " \t") {
  m_compareFlag = false;
}

CParmUnitsTag140::~CParmUnitsTag140() { PushToLink(); }

DeviceResult CParmUnitsTag140::PushToLink() {
  if (m_link != nullptr) {
    m_link->SetCachedText(m_valueText, static_cast<short>(m_status), pressure_id::kUnitsTag140);
  }
  return kDone;
}

void CParmUnitsTag140::NotifyChanged() {
  m_changed = true;
  Recompute(FindParameter(pressure_id::kFlowEuLowerValue));
  Recompute(FindParameter(pressure_id::kFlowEuUpperValue));
}

DeviceResult CParmUnitsTag140::DecodeFromUpload() {
  if (m_status != PARM_UNREAD || m_link == nullptr) return kDone;
  std::string deviceTag;
  if (!ReadOwnTag(*this, deviceTag)) return kDone;
  std::string cachedTag;
  short cachedTagStatus = 0;
  m_link->GetCachedText(&cachedTag, &cachedTagStatus, catalogue_id::kTagId);
  if (cachedTag != deviceTag) {
    TakeProgramDefault();
  } else {
    short status = 0;
    m_link->GetCachedText(&m_valueText, &status, pressure_id::kUnitsTag140);
    m_status = static_cast<uint16_t>(status);
    if (m_status != PARM_UNAVAILABLE && m_status != PARM_VALID) {
      // Nothing usable was left for this device.
      m_valueText = kUnknownValueText;
      m_status = PARM_UNKNOWN;
    }
  }
  NotifyChanged();
  return kDone;
}

DeviceResult CParmUnitsTag140::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) return Commit();
  return kDone;
}

DeviceResult CParmUnitsTag140::Recalc() {
  FollowMeterUnits(*this, FindParameter(pressure_id::kHardwareConfiguration),
                   FindParameter(pressure_id::kMeterEngineeringUnits),
                   [](int16_t unit) { return unit == meter_unit::kCustom; });
  return kDone;
}
