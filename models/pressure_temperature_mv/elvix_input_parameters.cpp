// Multivariable input commands and the low-flow cutoff pair.

#include "models/pressure_temperature_mv/elvix_input_parameters.h"

#include <algorithm>

#include "core/comm_obj.h"
#include "framework/archive/archive.h"
#include "core/dev_obj.h"
#include "models/pressure_temperature_mv/elvix_model_common.h"
#include "models/pressure_temperature_mv/elvix_multivariable_parameters.h"

using namespace parm_result;

namespace {

// The sub-address of PV n (2-4) is 0x1B + n: PV2 1D, PV3 1E, PV4 1F.
constexpr uint8_t kPvSubAddressBase = 0x1B;
constexpr double kInputFactor = 1.5;
constexpr double kPv4InputUpperFactor = 2.0;
constexpr double kCutoffFactor = 0.3;

CParameter* Find(const CParameter& self, uint16_t id) {
  return self.GetOwner() != nullptr ? self.GetOwner()->GetParameter(id) : nullptr;
}

uint16_t UrlOf(int pv) { return static_cast<uint16_t>(elvix_id::kUrlPv1 + pv - 1); }
uint16_t UnitsOf(int pv) { return static_cast<uint16_t>(elvix_id::kEngUnitsPv1 + pv - 1); }

// The URL of a PV in display units (mode 1), or no value.
double UrlDisplay(const CParameter& self, int pv) {
  CParameter* url = Find(self, UrlOf(pv));
  double value = 0.0;
  if (url == nullptr || url->GetNumberEx(value, 1) != kDone || IsNoNumber(value)) return PARM_NO_VALUE;
  return value;
}

// Display value to a fraction of the PV's URL in base units.
DeviceResult ToUrlFraction(const CParameter& self, int pv, double x, double& out) {
  out = PARM_NO_VALUE;
  CParameter* url = Find(self, UrlOf(pv));
  CParameter* units = Find(self, UnitsOf(pv));
  double limit = 0.0;
  int16_t choice = 0;
  if (url == nullptr || units == nullptr || url->GetNumberEx(limit, 3) != kDone ||
      units->GetChoiceEx(choice, 1) != kDone || !(limit > 0.0) || IsNoNumber(limit) || IsNoNumber(x)) {
    return kDataInaccessible;
  }
  out = units->ToBaseUnits(x) / limit;
  return kDone;
}

}  // namespace

// ---- Set Input ------------------------------------------------------------------------------

CParmSetInput::CParmSetInput() : CParmSetInput(1) {}

CParmSetInput::CParmSetInput(int pv)
    : CParmNumberGroup(static_cast<uint16_t>(elvix_id::kSetInputPv1 + pv - 1), kNameString, 0.0, 0.0),
      m_pv(pv) {
  m_access = 0;
  m_unitsParameterId = UnitsOf(pv);
  m_listedFlag = false;
}

CParmSetInputPv2::CParmSetInputPv2() : CParmSetInput(2) {}
CParmSetInputPv3::CParmSetInputPv3() : CParmSetInput(3) {}
CParmSetInputPv4::CParmSetInputPv4() : CParmSetInput(4) {}

DeviceResult CParmSetInputPv4::GetUnitsText(std::string& out) {
  return FlowUnitsText(m_owner, elvix_id::kUnitsMode, elvix_id::kEngUnitsPv4, out);
}

void CParmSetInput::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    StoreRecord(archive);
    return;
  }
  LoadRecord(archive);
  m_status = PARM_UNAVAILABLE;
  NotifyChanged();
}

int CParmSetInput::GetLimits(std::vector<double>& out) {
  out = {GetLowerLimit(), GetUpperLimit()};
  return 2;
}

DeviceResult CParmSetInput::EncodeNumber(double value, uint8_t* destination) {
  wire::PutDeviceNumber(value, destination);
  return kDone;
}

DeviceResult CParmSetInput::ToInternal(double display, double& internal) {
  return ToUrlFraction(*this, m_pv, display, internal);
}

DeviceResult CParmSetInput::BuildWriteRequest1() {
  int at = 0;
  if (m_pv == 1) {
    FillFrame(m_request, {0x00, 0x05, 0x02, 0x76});
    at = 4;
  } else {
    FillFrame(m_request, {0x00, 0x06, 0x02, 0xF6, static_cast<uint8_t>(kPvSubAddressBase + m_pv)});
    at = 5;
  }
  EncodeNumber(m_pendingNumber, &m_request[static_cast<size_t>(at)]);
  return kDone;
}

DeviceResult CParmSetInput::ParseWriteReply1() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  SetDeviceStatusBits(m_reply[2]);
  if (m_link != nullptr) m_link->SetInputMode(m_pv);
  if (CParameter* gross = FindParameter(elvix_id::kGrossStatus)) {
    ParmFlags flags{};
    if (gross->GetFlagsEx(flags, 1) == kDone) {
      flags[0] = 1;
      gross->SetFlagsEx(flags, 1);
    }
  }
  return kDone;
}

DeviceResult CParmSetInput::FormatValueText(std::string& out) {
  out = kUnknownValueText;
  return kDone;
}

double CParmSetInput::GetUpperLimit() {
  const double url = UrlDisplay(*this, m_pv);
  if (IsNoNumber(url)) return PARM_NO_VALUE;
  return (m_pv == 4 ? kPv4InputUpperFactor : kInputFactor) * url;
}

double CParmSetInput::GetLowerLimit() {
  const double url = UrlDisplay(*this, m_pv);
  if (IsNoNumber(url)) return PARM_NO_VALUE;
  return -(kInputFactor * url);
}

// ---- Clear Input ----------------------------------------------------------------------------

CParmClearInput::CParmClearInput() : CParmClearInput(1) {}

CParmClearInput::CParmClearInput(int pv) : m_pv(pv) {
  m_id = static_cast<uint16_t>(elvix_id::kClearInputPv1 + pv - 1);
  m_kind = PARM_COMMAND;
  m_name = Host().LoadString(kNameString);
  m_listedFlag = false;
}

CParmClearInputPv2::CParmClearInputPv2() : CParmClearInput(2) {}
CParmClearInputPv3::CParmClearInputPv3() : CParmClearInput(3) {}
CParmClearInputPv4::CParmClearInputPv4() : CParmClearInput(4) {}

DeviceResult CParmClearInput::BuildWriteRequest1() {
  if (m_pv == 1) {
    FillFrame(m_request, {0x00, 0x02, 0x02, 0x77});
  } else {
    FillFrame(m_request, {0x00, 0x03, 0x02, 0xF7, static_cast<uint8_t>(kPvSubAddressBase + m_pv)});
  }
  return kDone;
}

DeviceResult CParmClearInput::ParseWriteReply1() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  SetDeviceStatusBits(m_reply[2]);
  if (m_link != nullptr) m_link->ClearInputMode(m_pv);
  return kDone;
}


// ---- Low-flow cutoffs -----------------------------------------------------------------------

CParmLowFlowCutoff::CParmLowFlowCutoff(uint16_t id, uint16_t nameString, unsigned imageByte, bool low)
    : CDeviceNumberWire<CParmNumberGroup>(id, nameString, 0.0, 0.0), m_imageByte(imageByte), m_low(low) {
  m_unitsParameterId = elvix_id::kEngUnitsPv4;
}

DeviceResult CParmLowFlowCutoff::GetUnitsText(std::string& out) {
  return FlowUnitsText(m_owner, elvix_id::kUnitsMode, elvix_id::kEngUnitsPv4, out);
}

DeviceResult CParmLowFlowCutoff::ToInternal(double display, double& internal) {
  return ToUrlFraction(*this, 4, display, internal);
}

DeviceResult CParmLowFlowCutoff::ToDisplay(double internal, double& display) {
  display = PARM_NO_VALUE;
  CParameter* url = FindParameter(elvix_id::kUrlPv4);
  CParameter* units = FindParameter(elvix_id::kEngUnitsPv4);
  double limit = 0.0;
  int16_t choice = 0;
  if (url == nullptr || units == nullptr || url->GetNumberEx(limit, 3) != kDone ||
      units->GetChoiceEx(choice, 1) != kDone || IsNoNumber(internal) || IsNoNumber(limit)) {
    return kDataInaccessible;
  }
  display = units->FromBaseUnits(internal * limit);
  return kDone;
}

DeviceResult CParmLowFlowCutoff::BuildWriteRequest1() {
  CParameter* other = FindParameter(m_low ? elvix_id::kLowFlowCutoffHigh : elvix_id::kLowFlowCutoffLow);
  if (other == nullptr) return kMissingParameter;
  double otherValue = 0.0;
  if (other->GetNumberEx(otherValue, 3) != kDone) return kIncompleteData;
  FillFrame(m_request, {0x00, 0x09, 0x02, 0xB1, 0x26});
  EncodeNumber(m_low ? m_pendingNumber : otherValue, &m_request[5]);
  EncodeNumber(m_low ? otherValue : m_pendingNumber, &m_request[8]);
  return kDone;
}

DeviceResult CParmLowFlowCutoff::ParseWriteReply1() { return FinishNumberReply(2); }
DeviceResult CParmLowFlowCutoff::DecodeFromUpload() { return DecodeImageNumber(m_imageByte, 3); }
double CParmLowFlowCutoff::GetLowerLimit() { return 0.0; }

double CParmLowFlowCutoff::ThirtyPercentOfUrl() const {
  const double url = UrlDisplay(*this, 4);
  return IsNoNumber(url) ? PARM_NO_VALUE : kCutoffFactor * url;
}

CParmLowFlowCutoffLow::CParmLowFlowCutoffLow()
    : CParmLowFlowCutoff(elvix_id::kLowFlowCutoffLow, kNameString, 118, true) {}

double CParmLowFlowCutoffLow::GetUpperLimit() {
  const double cap = ThirtyPercentOfUrl();
  CParameter* high = FindParameter(elvix_id::kLowFlowCutoffHigh);
  double highValue = 0.0;
  if (IsNoNumber(cap) || high == nullptr || high->GetNumberEx(highValue, 1) != kDone) return PARM_NO_VALUE;
  return std::min(cap, highValue);
}

CParmLowFlowCutoffHigh::CParmLowFlowCutoffHigh()
    : CParmLowFlowCutoff(elvix_id::kLowFlowCutoffHigh, kNameString, 121, false) {}

double CParmLowFlowCutoffHigh::GetUpperLimit() { return ThirtyPercentOfUrl(); }
