// Velmor core parameters: constructors, frames, image positions and reply handling.

#include "models/pressure_temperature_mv/velmor_core.h"

#include <cstdio>
#include <cstdlib>

#include "catalogue/number_entry.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "models/pressure_temperature_mv/velmor_io.h"
#include "models/pressure_temperature_mv/units_conversion.h"
#include "models/pressure_temperature_mv/velmor_sensor.h"

using namespace parm_result;

namespace {

// A range limit for LRV/URV checks: the computed sensor limit in display units, rounded to
// five significant digits; 1.1e38 when it cannot be had.
double RoundedSensorLimit(CParameter& self, CDevObj* owner, bool upper) {
  if (owner == nullptr) return PARM_NO_VALUE;
  CParameter* limit = owner->GetParameter(upper ? catalogue_id::kUpperRangeLimit
                                                : catalogue_id::kLowerRangeLimit);
  if (limit == nullptr) return PARM_NO_VALUE;
  double computed = 0.0;
  if (ComputeVelmorLimit(owner, upper, computed) != kDone) return PARM_NO_VALUE;
  double display = 0.0;
  if (limit->ToDisplay(computed, display) != kDone) return PARM_NO_VALUE;
  std::string text;
  const double rounded = self.ParseNumber(self.FormatNumber(display, text));
  return rounded > kNoNumberThreshold ? PARM_NO_VALUE : rounded;
}

// Sets the given Gross Status flags, keeping the ones it holds. A Gross Status that cannot
// be read (not yet decoded, or unknown) takes them in an empty set: the device reported
// these conditions, and they are shown whatever was known before.
void AddGrossStatusFlags(CDevObj* owner, bool nonCritical, bool critical) {
  CParameter* gross = owner != nullptr ? owner->GetParameter(catalogue_id::kGrossStatus) : nullptr;
  if (gross == nullptr) return;
  ParmFlags flags{};
  const bool known = gross->GetFlagsEx(flags, 1) == kDone;
  if (!known && !nonCritical && !critical) return;
  if (nonCritical) flags[gross_status::kNonCritical] = 1;
  if (critical) flags[gross_status::kCritical] = 1;
  gross->SetFlagsEx(flags, 1);
}

}  // namespace

// ---- Tag ID ---------------------------------------------------------------------------------

CVelmorParmTagId::CVelmorParmTagId(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                   const std::string& initial)
    : CVelmorParm<CParmTagId>(owner, link, languageCode) {
  InitText(initial);
}

DeviceResult CVelmorParmTagId::BuildReadRequest1() {
  PutFrame({velmor_frame::kReadConfiguration, 5, 6, 8});
  return kDone;
}

DeviceResult CVelmorParmTagId::ParseReadReply1() {
  return VelmorReadReply([this](const uint8_t* data) { DecodeText(data, m_valueText); });
}

DeviceResult CVelmorParmTagId::BuildWriteRequest1() {
  BuildChecksumFrame(m_request, velmor_frame::kWriteIdentity, 12, 6);
  EncodeText(m_pendingText, &m_request[3]);
  SealChecksumFrame(m_request);
  return kDone;
}

DeviceResult CVelmorParmTagId::ParseWriteReply1() { return VelmorWriteReply(); }

// ---- Range values -----------------------------------------------------------------------------

DeviceResult VelmorUnitsConvert(CDevObj* owner, double x, double& out, bool toDisplay) {
  return ConvertThroughUnits(owner, units_parm_id::kEngUnitsPv1, x, out, toDisplay);
}

template <class Base>
CVelmorRangeValue<Base>::CVelmorRangeValue(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                           double initial, bool lower)
    : CSingleWire<CVelmorParm<Base>>(owner, link, languageCode), m_lower(lower) {
  this->InitNumber(initial);
}

template <class Base>
DeviceResult CVelmorRangeValue<Base>::ToInternal(double display, double& internal) {
  return VelmorUnitsConvert(this->m_owner, display, internal, false);
}

template <class Base>
DeviceResult CVelmorRangeValue<Base>::ToDisplay(double internal, double& display) {
  return VelmorUnitsConvert(this->m_owner, internal, display, true);
}

template <class Base>
double CVelmorRangeValue<Base>::GetUpperLimit() {
  return RoundedSensorLimit(*this, this->m_owner, true);
}

template <class Base>
double CVelmorRangeValue<Base>::GetLowerLimit() {
  return RoundedSensorLimit(*this, this->m_owner, false);
}

template <class Base>
DeviceResult CVelmorRangeValue<Base>::BuildWriteRequest1() {
  CParameter* partner = this->FindParameter(m_lower ? catalogue_id::kUpperRangeValue
                                                    : catalogue_id::kLowerRangeValue);
  if (partner == nullptr) return kMissingParameter;
  double other = 0.0;
  if (partner->GetNumberEx(other, 3) != kDone) return kIncompleteData;
  BuildChecksumFrame(this->m_request, velmor_frame::kWriteConfiguration, 12, 0);
  const double lrv = m_lower ? this->m_pendingNumber : other;
  const double urv = m_lower ? other : this->m_pendingNumber;
  wire::PutSingle(lrv, &this->m_request[3]);
  wire::PutSingle(urv, &this->m_request[7]);
  SealChecksumFrame(this->m_request);
  return kDone;
}

template <class Base>
DeviceResult CVelmorRangeValue<Base>::ParseWriteReply1() {
  return this->VelmorWriteReply();
}

template <class Base>
DeviceResult CVelmorRangeValue<Base>::DecodeFromUpload() {
  if (!ImageReady(this->m_status, this->m_link)) return kDone;
  const unsigned at = m_lower ? velmor_image::kLrv : velmor_image::kUrv;
  double value = PARM_NO_VALUE;
  if (this->m_link->TestDatabaseBits(at, 4)) value = wire::GetSingle(this->m_link->GetDatabaseByte(at));
  if (IsNoNumber(value)) {
    this->m_number = PARM_NO_VALUE;
    this->m_status = PARM_UNKNOWN;
  } else {
    this->m_number = value;
    this->m_status = PARM_VALID;
  }
  this->NotifyChanged();
  return kDone;
}

template class CVelmorRangeValue<CParmLowerRangeValue>;
template class CVelmorRangeValue<CParmUpperRangeValue>;

CVelmorParmLowerRangeValue::CVelmorParmLowerRangeValue(CDevObj* owner, CCommObj* link,
                                                       uint16_t languageCode, double initial)
    : CVelmorRangeValue<CParmLowerRangeValue>(owner, link, languageCode, initial, true) {}

CVelmorParmUpperRangeValue::CVelmorParmUpperRangeValue(CDevObj* owner, CCommObj* link,
                                                       uint16_t languageCode, double initial)
    : CVelmorRangeValue<CParmUpperRangeValue>(owner, link, languageCode, initial, false) {}

// ---- Span ---------------------------------------------------------------------------------------

CVelmorParmSpan::CVelmorParmSpan(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial)
    : CVelmorParm<CParmSpan>(owner, link, languageCode) {
  InitNumber(initial);
}

double CVelmorParmSpan::GetUpperLimit() {
  double url = 0.0;
  double lrl = 0.0;
  CParameter* upper = FindParameter(catalogue_id::kUpperRangeLimit);
  CParameter* lower = FindParameter(catalogue_id::kLowerRangeLimit);
  if (upper == nullptr || lower == nullptr || upper->GetNumberEx(url, 1) != kDone ||
      lower->GetNumberEx(lrl, 1) != kDone || IsNoNumber(url) || IsNoNumber(lrl)) {
    return PARM_NO_VALUE;
  }
  return url - lrl;
}

double CVelmorParmSpan::GetLowerLimit() {
  const double width = GetUpperLimit();
  return IsNoNumber(width) ? PARM_NO_VALUE : width * 0.01;
}

// ---- Damping ------------------------------------------------------------------------------------

CVelmorParmDamping::CVelmorParmDamping(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                       double initial)
    : CVelmorParm<CParmDamping>(owner, link, languageCode) {
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_lowerLimit = 0.0;
  m_upperLimit = 100.0;
  InitNumber(initial);
}

int CVelmorParmDamping::WholeSeconds(double value) const {
  std::string text;
  FormatNumber(value, text);
  const size_t cut = text.find_first_of(".,");
  if (cut != std::string::npos) text.resize(cut);
  return std::atoi(text.c_str());
}

DeviceResult CVelmorParmDamping::DecodeCodedNumber(uint8_t code, double& out) {
  out = code;
  return kDone;
}

DeviceResult CVelmorParmDamping::EncodeCodedNumber(double value, uint8_t* destination) {
  *destination = static_cast<uint8_t>(WholeSeconds(value));
  return kDone;
}

DeviceResult CVelmorParmDamping::ToInternal(double display, double& internal) {
  internal = display;
  return kDone;
}

DeviceResult CVelmorParmDamping::ToDisplay(double internal, double& display) {
  display = internal;
  return kDone;
}

DeviceResult CVelmorParmDamping::FormatValueText(std::string& out) {
  if (IsNoNumber(m_number)) {
    out = kUnknownValueText;
    return kDone;
  }
  out = std::to_string(WholeSeconds(m_number));
  return kDone;
}

DeviceResult CVelmorParmDamping::ParseValueText(const std::string& text) {
  if (!IsValidNumberText(text)) return kInvalidFloat;
  m_pendingNumber = WholeSeconds(ParseNumber(text));
  return kDone;
}

bool CVelmorParmDamping::IsValidNumber(double& value) {
  return value >= m_lowerLimit && value <= m_upperLimit;
}

DeviceResult CVelmorParmDamping::Commit() {
  m_number = m_pendingNumber;
  m_writeState = PARM_OP_DONE;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CVelmorParmDamping::BuildWriteRequest1() {
  return OptionFrameAs(catalogue_id::kDamping);
}

DeviceResult CVelmorParmDamping::ParseWriteReply1() { return VelmorWriteReply(); }

// ---- Identity texts -------------------------------------------------------------------------------

CVelmorParmFirmwareVersion::CVelmorParmFirmwareVersion(CDevObj* owner, CCommObj* link,
                                                       uint16_t languageCode,
                                                       const std::string& initial)
    : CVelmorParm<CParmFirmwareVersion>(owner, link, languageCode) {
  m_access = PARM_READABLE;
  InitText(initial);
}

CVelmorParmSerialNumber::CVelmorParmSerialNumber(CDevObj* owner, CCommObj* link,
                                                 uint16_t languageCode, const std::string& initial)
    : CVelmorParm<CParmSerialNumber>(owner, link, languageCode) {
  m_access = PARM_READABLE;
  InitText(initial);
}

DeviceResult CVelmorParmSerialNumber::DecodeVersionText(uint8_t b0, uint8_t b1, uint8_t b2,
                                                        uint8_t b3, uint8_t b4, std::string& out) {
  out.clear();
  out += NibbleToHexChar(b0 & 0x0F);
  for (uint8_t byte : {b1, b2, b3, b4}) {
    out += NibbleToHexChar(byte >> 4);
    out += NibbleToHexChar(byte & 0x0F);
  }
  return kDone;
}

CVelmorParmTransmitterType::CVelmorParmTransmitterType(CDevObj* owner, CCommObj* link,
                                                       uint16_t languageCode, int16_t initial)
    : CVelmorParm<CParmTransmitterType>(owner, link, languageCode) {
  InitChoice(initial, transmitter_type::kUnidentified);
}

// ---- Failsafe Analog Direction -------------------------------------------------------------------

CVelmorParmFailsafeAnalogDirection::CVelmorParmFailsafeAnalogDirection(CDevObj* owner,
                                                                       CCommObj* link,
                                                                       uint16_t languageCode,
                                                                       int16_t initial)
    : CVelmorOptionBit(owner, link, languageCode) {
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_imageByte = velmor_image::kOptionByte;
  InitChoice(initial, kUnknownChoice);
}

DeviceResult CVelmorParmFailsafeAnalogDirection::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  if (m_link->TestDatabaseBits(m_imageByte, 1)) {
    DecodeChoice(*m_link->GetDatabaseByte(m_imageByte), m_choice);
    m_status = PARM_VALID;
  } else {
    m_choice = kUnknownChoice;
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}

// ---- PV Output ------------------------------------------------------------------------------------

namespace {
constexpr uint16_t kPhaseWaitImage = 0;
constexpr uint16_t kPhaseIdle = 1;
constexpr uint16_t kPhaseMonitor = 2;
constexpr uint16_t kPhaseReading = 3;
constexpr uint16_t kPvOutputName = 57009;
}  // namespace

CVelmorParmPvOutput::CVelmorParmPvOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CVelmorParm<CParmPvOutput>(owner, link, languageCode) {
  InitLive();
  m_number = PARM_NO_VALUE;
}

std::string CVelmorParmPvOutput::GetName() {
  m_name = Host().LoadString(kPvOutputName);
  return m_name;
}

DeviceResult CVelmorParmPvOutput::DecodeNumber(const uint8_t* source, double& out) {
  out = wire::GetSingle(source);
  return kDone;
}

DeviceResult CVelmorParmPvOutput::BuildReadRequest1() {
  PutFrame({velmor_frame::kReadValue, 5, 8, 4});
  return kDone;
}

DeviceResult CVelmorParmPvOutput::ParseReadReply1() {
  return VelmorReadReply([this](const uint8_t* data) { DecodeNumber(data, m_number); });
}

bool CVelmorParmPvOutput::TakeDirectValue(double& number, uint8_t& status) {
  uint8_t value[5] = {};
  if (m_link == nullptr || m_link->TakeDirectPvValue(value, 1) == 0) return false;
  // The link keeps the reply's four value bytes last byte first; the Velmor number they
  // came as is high byte first.
  const uint8_t single[4] = {value[3], value[2], value[1], value[0]};
  number = wire::GetSingle(single);
  status = value[4];
  return true;
}

void CVelmorParmPvOutput::UpdateStatusIndicators(DeviceResult statusByte, double number, int pvIndex) {
  const bool alert = (statusByte & 0x80) != 0;
  AddGrossStatusFlags(m_owner, alert, number > kNoNumberThreshold);
  if (m_link == nullptr) return;
  if (alert) {
    m_link->SetPvAlert(pvIndex);
  } else {
    m_link->ClearPvAlert(pvIndex);
  }
}

DeviceResult CVelmorParmPvOutput::DecodeFromUpload() {
  if (m_status == PARM_UNAVAILABLE || m_link == nullptr) return kDone;
  double number = PARM_NO_VALUE;
  uint8_t status = 0;
  const uint32_t now = NowTick();
  switch (m_uploadPhase) {
    case kPhaseWaitImage:
      if (!m_link->IsDatabaseLoaded()) return kDone;
      NotifyChanged();
      m_number = PARM_NO_VALUE;
      m_status = PARM_UNKNOWN;
      TakeDirectValue(number, status);  // a value from before the upload is stale
      m_uploadPhase = kPhaseIdle;
      break;
    case kPhaseIdle:
      if (m_period != 0) m_uploadPhase = kPhaseMonitor;
      break;
    case kPhaseMonitor:
      if (m_period == 0) {
        m_number = PARM_NO_VALUE;
        m_status = PARM_UNKNOWN;
        NotifyChanged();
        m_waitTick = 0;
        m_uploadPhase = kPhaseIdle;
      } else if (TakeDirectValue(number, status)) {
        m_number = number;
        UpdateStatusIndicators(status, number, 1);
        m_status = number > kNoNumberThreshold ? PARM_UNKNOWN : PARM_VALID;
        NotifyChanged();
      } else if (now - m_waitTick > m_period) {
        double ignored = 0.0;
        if (GetNumberEx(ignored, 4) == kStarted) {
          m_waitTick = now;
          m_uploadPhase = kPhaseReading;
        }
      }
      break;
    case kPhaseReading: {
      const ParmOpState state = GetReadState(1);
      // Idle: the read is over and its end was already taken (the device object takes the
      // end of a read it started itself on the same parameter).
      if (state == PARM_OP_DONE || state == PARM_OP_IDLE || state > 99) m_uploadPhase = kPhaseMonitor;
      break;
    }
    default:
      m_uploadPhase = kPhaseWaitImage;
      break;
  }
  if (TakeDirectValue(number, status)) UpdateStatusIndicators(status, number, 1);
  return kDone;
}

// ---- PV Input -------------------------------------------------------------------------------------

CVelmorParmPvInput::CVelmorParmPvInput(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                       double initial)
    : CVelmorParm<CParmPvInput>(owner, link, languageCode) {
  InitMeasured(initial);
}

DeviceResult CVelmorParmPvInput::DecodeNumber(const uint8_t* source, double& out) {
  out = wire::GetSingle(source);
  return kDone;
}

DeviceResult CVelmorParmPvInput::BuildReadRequest1() {
  PutFrame({velmor_frame::kReadValue, 5, 0, 4});
  return kDone;
}

DeviceResult CVelmorParmPvInput::ParseReadReply1() {
  return VelmorReadReply([this](const uint8_t* data) { DecodeNumber(data, m_number); });
}

DeviceResult CVelmorParmPvInput::ToDisplay(double internal, double& display) {
  CParameter* url = FindParameter(catalogue_id::kUpperRangeLimit);
  double limit = 0.0;
  if (url == nullptr || url->GetNumberEx(limit, 3) != kDone || IsNoNumber(limit)) {
    return kDataInaccessible;
  }
  return VelmorUnitsConvert(m_owner, internal, display, true);
}

double CVelmorParmPvInput::GetLowerLimit() {
  CParameter* lrl = FindParameter(catalogue_id::kLowerRangeLimit);
  double value = 0.0;
  if (lrl == nullptr || lrl->GetNumberEx(value, 1) != kDone || value == kNoNumberThreshold) {
    return kNoNumberThreshold;
  }
  return value;
}

// ---- CJT (SV) ---------------------------------------------------------------------------------------

CVelmorParmSv::CVelmorParmSv(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CVelmorParm<CParmSv>(owner, link, languageCode) {
  InitLive();
  m_number = PARM_NO_VALUE;
}

std::string CVelmorParmSv::GetName() {
  m_name = Host().LoadString(kCjtName);
  return m_name;
}

DeviceResult CVelmorParmSv::DecodeNumber(const uint8_t* source, double& out) {
  out = wire::GetSingle(source);
  return kDone;
}

DeviceResult CVelmorParmSv::BuildReadRequest1() {
  PutFrame({velmor_frame::kReadValue, 5, 4, 4});
  return kDone;
}

DeviceResult CVelmorParmSv::ParseReadReply1() {
  return VelmorReadReply([this](const uint8_t* data) { DecodeNumber(data, m_number); });
}

// ---- Detail Status ----------------------------------------------------------------------------------

CVelmorParmDetailStatus::CVelmorParmDetailStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CVelmorParm<CParmDetailStatus>(owner, link, languageCode) {
  InitLive();
  m_choiceTextBase = kFlagTextBase;
  m_flags[kFlagUnknownMarker] = 1;
}

DeviceResult CVelmorParmDetailStatus::DecodeFromUpload() {
  if (m_status == PARM_UNAVAILABLE || m_link == nullptr) return kDone;
  if (m_uploadPhase != kPhaseWaitImage) return CParmDetailStatus::DecodeFromUpload();
  if (!m_link->IsDatabaseLoaded()) return kDone;
  if (m_link->TestDatabaseBits(velmor_image::kDetailStatus, 2)) {
    ParmFlags scratch{};
    DecodeFlagBytes(m_link->GetDatabaseByte(velmor_image::kDetailStatus), scratch);
    OnFlagsDecoded(scratch);
  }
  m_flags[kFlagUnknownMarker] = 1;
  m_status = PARM_UNKNOWN;
  NotifyChanged();
  m_uploadPhase = kPhaseIdle;
  return kDone;
}

DeviceResult CVelmorParmDetailStatus::BuildReadRequest1() {
  PutFrame({velmor_frame::kCommand, 4, 5});
  return kDone;
}

DeviceResult CVelmorParmDetailStatus::ParseReadReply1() {
  const DeviceResult check = CheckReplyStatus();
  if (velmor_frame::IsGoodReadResult(check)) {
    DecodeFlagBytes(&m_reply[velmor_frame::kReplyData], m_flags);
    SetDeviceStatusBits(m_reply[velmor_frame::kReplyStatus]);
    m_status = PARM_VALID;
    OnFlagsDecoded(m_flags);
    return EndFlagsRead(kDone, false, false);
  }
  // Flags without a name leave the names as they are and the read stands.
  return EndFlagsRead(check, true, false);
}

DeviceResult CVelmorParmDetailStatus::DecodeFlagBytes(const uint8_t* source, ParmFlags& out) {
  out.fill(0);
  for (int flag = 0; flag < kVelmorFlagCount; ++flag) out[flag] = (source[flag / 8] >> (flag % 8)) & 1;
  return kDone;
}

int CVelmorParmDetailStatus::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  for (int16_t flag = 0; flag < kVelmorFlagCount; ++flag) out.push_back(flag);
  return kVelmorFlagCount;
}

void CVelmorParmDetailStatus::OnFlagsDecoded(const ParmFlags& flags) {
  if (m_link == nullptr) return;
  if (flags[kOutputModeFlag]) {
    m_link->SetOutputMode(1);
  } else {
    m_link->ClearOutputMode(1);
  }
}

// ---- Gross Status -----------------------------------------------------------------------------------

CVelmorParmGrossStatus::CVelmorParmGrossStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CVelmorParm<CParmGrossStatus>(owner, link, languageCode) {
  InitLive();
}

DeviceResult CVelmorParmGrossStatus::DecodeFlagBits(const uint8_t* source, ParmFlags& out) {
  out.fill(0);
  out[gross_status::kNonCritical] = (*source & 0x80) ? 1 : 0;
  out[gross_status::kCritical] = (*source & 0x40) ? 1 : 0;
  return kDone;
}

// ---- Texts ---------------------------------------------------------------------------------------------

CVelmorParmReference::CVelmorParmReference(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                           const std::string& initial)
    : CVelmorParm<CParmReference>(owner, link, languageCode) {
  InitText(initial);
}

CVelmorParmNotes::CVelmorParmNotes(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                   const std::string& initial)
    : CVelmorParm<CParmNotes>(owner, link, languageCode) {
  InitText(initial);
}

// ---- Output commands --------------------------------------------------------------------------------

CVelmorParmSetOutput::CVelmorParmSetOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CVelmorParm<CParmSetOutput>(owner, link, languageCode) {
  InitOnlineCommand();
}

int CVelmorParmSetOutput::GetLimits(std::vector<double>& out) {
  out = {kLowest, kHighest};
  return 2;
}

bool CVelmorParmSetOutput::IsValidNumber(double& value) {
  std::vector<double> limits;
  if (GetLimits(limits) != 2) return false;
  return limits[0] <= value && value <= limits[1];
}

bool CVelmorParmSetOutput::IsValidText(std::string& text) {
  return IsValidNumberEntry(*this, text);
}

DeviceResult CVelmorParmSetOutput::BuildWriteRequest1() {
  BuildChecksumFrame(m_request, velmor_frame::kCommand, 8, 3);
  wire::PutSingle(m_pendingNumber, &m_request[3]);
  SealChecksumFrame(m_request);
  return kDone;
}

DeviceResult CVelmorParmSetOutput::ParseWriteReply1() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  SetDeviceStatusBits(m_reply[velmor_frame::kReplyStatus]);
  if (m_link != nullptr) m_link->SetOutputMode(1);
  AddGrossStatusFlags(m_owner, true, false);
  return kDone;
}

CVelmorParmClearOutput::CVelmorParmClearOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CVelmorParm<CParmClearOutput>(owner, link, languageCode) {
  InitOnlineCommand();
}

DeviceResult CVelmorParmClearOutput::BuildWriteRequest1() {
  PutFrame({velmor_frame::kCommand, 4, 4});
  return kDone;
}

DeviceResult CVelmorParmClearOutput::ParseWriteReply1() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  SetDeviceStatusBits(m_reply[velmor_frame::kReplyStatus]);
  if (m_link != nullptr) m_link->ClearOutputMode(1);
  return kDone;
}

CVelmorParmResetCorrect::CVelmorParmResetCorrect(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CVelmorParm<CParmResetCorrect>(owner, link, languageCode) {
  InitOnlineCommand();
}

DeviceResult CVelmorParmResetCorrect::BuildWriteRequest1() {
  CParameter* gainA = FindParameter(group_id::kInputCalibrationA);
  CParameter* offsetB = FindParameter(group_id::kInputCalibrationB);
  if (gainA == nullptr || offsetB == nullptr) return kMissingParameter;
  BuildChecksumFrame(m_request, velmor_frame::kWriteCalibration, 12, 12);
  gainA->EncodeNumber(1.0, &m_request[3]);
  offsetB->EncodeNumber(0.0, &m_request[7]);
  SealChecksumFrame(m_request);
  return kDone;
}

DeviceResult CVelmorParmResetCorrect::ParseWriteReply1() { return VelmorWriteReply(); }
