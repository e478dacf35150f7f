// Range-setting and calibration commands: requests, reply handling (range values, output
// mode, Gross Status) and the availability rules that follow the PV output mode.

#include "catalogue/calibration_command_parameters.h"

#include "catalogue/identity_parameters.h"
#include "catalogue/number_entry.h"
#include "catalogue/parameter_groups_support.h"
#include "catalogue/status_parameters.h"
#include "core/comm_obj.h"
#include "core/host.h"
#include "framework/archive/archive.h"

using namespace parm_result;

namespace {

using R = CommandReply;
using A = CommandAvailability;

// pv1Id, pv2Id, name, byte 2, PV1 command, PV command, sub-address base, reply, availability
constexpr CommandFamily kSetLrv{57, 58, 57017, 8, 20, 244, 4, R::kSetRange, A::kUnlessOutputMode};
constexpr CommandFamily kSetSpan{61, 62, 57018, 8, 36, 244, 8, R::kSetRange, A::kUnlessOutputMode};
constexpr CommandFamily kCorrectLrv{65, 66, 57019, 2, 21, 245, 4, R::kPlain, A::kUnlessOutputMode};
constexpr CommandFamily kCorrectSpan{69, 70, 57020, 2, 37, 245, 8, R::kPlain, A::kUnlessOutputMode};
constexpr CommandFamily kCorrectInput{73, 74, 57021, 2, 117, 245, 28, R::kPlain, A::kUnlessOutputMode};
constexpr CommandFamily kSetOutput{77, 78, 57022, 2, 134, 246, 32, R::kSetOutput, A::kAlways};
constexpr CommandFamily kClearOutput{81, 82, 57023, 2, 135, 247, 32, R::kClearOutput, A::kAlways};
constexpr CommandFamily kIncrement0{85, 0, 57024, 2, 194, 0, 0, R::kPlain, A::kStepCommand};
constexpr CommandFamily kIncrement100{86, 0, 57025, 2, 210, 0, 0, R::kPlain, A::kStepCommand};
constexpr CommandFamily kDecrement0{87, 0, 57026, 2, 195, 0, 0, R::kPlain, A::kStepCommand};
constexpr CommandFamily kDecrement100{88, 0, 57027, 2, 211, 0, 0, R::kPlain, A::kStepCommand};
constexpr CommandFamily kResetCorrect{89, 90, 57031, 2, 229, 245, 56, R::kPlain, A::kAlways};

// Reply fields of Set LRV / Set Span: the LRV and the span, each a 3-byte device number.
constexpr int kLrvField = 3;
constexpr int kSpanField = 6;
constexpr int kAnalogLrvField = 7;
constexpr int kAnalogSpanField = 10;

constexpr double kTesselOutputLimit = 200.0;
constexpr double kAnalogOutputLow = -106.0;
constexpr double kAnalogOutputHigh = 105.9;

}  // namespace

CParmCalibrationCommand::CParmCalibrationCommand(const CommandFamily& family) : m_family(family) {
  m_id = family.pv1Id;
  m_kind = PARM_COMMAND;
  m_name = Host().LoadString(family.nameString);
  m_listedFlag = false;
}

void CParmCalibrationCommand::SelectPv(int pv) {
  m_pv = pv;
  m_id = static_cast<uint16_t>(m_family.pv2Id + pv - 2);
}

int CParmCalibrationCommand::WriteHeader(int dataBytes) {
  m_request.fill(0);
  m_request[2] = m_family.frameByte2;
  int at = 3;
  if (m_pv == 1) {
    m_request[at++] = m_family.pv1Command;
  } else {
    m_request[at++] = m_family.pvCommand;
    // PV2 takes the address after the base: 5/6/7 for the LRV, 9/10/11 for the span...
    m_request[at++] = static_cast<uint8_t>(m_family.subAddressBase + m_pv - 1);
  }
  // Byte 1 counts the bytes from byte 2 on.
  m_request[1] = static_cast<uint8_t>(at - 2 + dataBytes);
  return at;
}

DeviceResult CParmCalibrationCommand::BuildWriteRequest1() {
  WriteHeader(0);
  return kDone;
}

DeviceResult CParmCalibrationCommand::StoreRangeReply() {
  int16_t type = transmitter_type::kUnidentified;
  CParameter* typeParameter = FindParameter(catalogue_id::kTransmitterType);
  if (typeParameter != nullptr && typeParameter->GetChoiceEx(type, 1) != kDone) return kNotAvailable;
  const bool analogBox = m_link != nullptr && m_link->IsModemConnected() &&
                         m_link->GetModemMode() == MODEM_MODE_ANALOG;
  // Without a Transmitter Type there is no device type that asks for the analog layout.
  const bool analogLayout = analogBox && typeParameter != nullptr &&
                            (type == transmitter_type::kArvo || type == transmitter_type::kBrevalt);
  const int lrvAt = analogLayout ? kAnalogLrvField : kLrvField;
  const int spanAt = analogLayout ? kAnalogSpanField : kSpanField;

  CParameter* lrv = FindParameter(static_cast<uint16_t>(m_pv));
  CParameter* span = FindParameter(static_cast<uint16_t>(4 + m_pv));
  CParameter* urv = FindParameter(static_cast<uint16_t>(8 + m_pv));
  double lrvValue = PARM_NO_VALUE;
  if (lrv != nullptr) {
    lrv->DecodeNumber(&m_reply[static_cast<size_t>(lrvAt)], lrvValue);
    lrv->SetNumberEx(lrvValue, 3);
  } else if (span != nullptr) {
    // No LRV parameter: the LRV field is read in the span's format, so the upper range
    // value still comes out as LRV + span.
    span->DecodeNumber(&m_reply[static_cast<size_t>(lrvAt)], lrvValue);
  }
  if (span == nullptr || urv == nullptr) return kDone;
  double spanValue = PARM_NO_VALUE;
  span->DecodeNumber(&m_reply[static_cast<size_t>(spanAt)], spanValue);
  const double upper = IsNoNumber(spanValue) || IsNoNumber(lrvValue) ? PARM_NO_VALUE : spanValue + lrvValue;
  urv->SetNumberEx(upper, 3);
  return kDone;
}

DeviceResult CParmCalibrationCommand::ParseWriteReply1() {
  const DeviceResult check = CheckReplyStatus();
  if (check != kDone) return check;
  SetDeviceStatusBits(m_reply[2]);
  switch (m_family.reply) {
    case CommandReply::kPlain:
      return kDone;
    case CommandReply::kSetRange:
      return StoreRangeReply();
    case CommandReply::kSetOutput: {
      if (m_link != nullptr) m_link->SetOutputMode(m_pv);
      if (CParameter* gross = FindParameter(catalogue_id::kGrossStatus)) {
        ParmFlags flags{};
        if (gross->GetFlagsEx(flags, 1) == kDone) {
          flags[gross_status::kNonCritical] = 1;
          gross->SetFlagsEx(flags, 1);
        }
      }
      return kDone;
    }
    case CommandReply::kClearOutput:
      if (m_link != nullptr) m_link->ClearOutputMode(m_pv);
      return kDone;
  }
  return kDone;
}


DeviceResult CParmCalibrationCommand::DecodeFromUpload() {
  if (m_link == nullptr || m_family.availability == CommandAvailability::kAlways) return kDone;
  bool available = false;
  if (m_family.availability == CommandAvailability::kUnlessOutputMode) {
    available = !m_link->IsOutputMode(m_pv);
  } else {
    available = m_link->IsOutputMode(1) && m_link->IsModemConnected() &&
                m_link->GetModemMode() == MODEM_MODE_ANALOG;
  }
  const uint16_t wanted = available ? PARM_VALID : PARM_UNAVAILABLE;
  if ((m_status & PARM_UNAVAILABLE) != (wanted & PARM_UNAVAILABLE)) {
    m_status = wanted;
    NotifyChanged();
  }
  return kDone;
}

#define KIV_CALIBRATION_COMMAND_BODIES(Name, family)       \
  Name::Name() : CParmCalibrationCommand(family) {}         \
  Name##Pv2::Name##Pv2() { SelectPv(2); }                   \
  Name##Pv3::Name##Pv3() { SelectPv(3); }                   \
  Name##Pv4::Name##Pv4() { SelectPv(4); }

KIV_CALIBRATION_COMMAND_BODIES(CParmSetLrv, kSetLrv)
KIV_CALIBRATION_COMMAND_BODIES(CParmSetSpan, kSetSpan)
KIV_CALIBRATION_COMMAND_BODIES(CParmCorrectLrv, kCorrectLrv)
KIV_CALIBRATION_COMMAND_BODIES(CParmCorrectSpan, kCorrectSpan)
KIV_CALIBRATION_COMMAND_BODIES(CParmCorrectInput, kCorrectInput)
KIV_CALIBRATION_COMMAND_BODIES(CParmClearOutput, kClearOutput)
KIV_CALIBRATION_COMMAND_BODIES(CParmResetCorrect, kResetCorrect)
#undef KIV_CALIBRATION_COMMAND_BODIES

CParmIncrement0PctCalibration::CParmIncrement0PctCalibration() : CParmCalibrationCommand(kIncrement0) {}
CParmIncrement100PctCalibration::CParmIncrement100PctCalibration()
    : CParmCalibrationCommand(kIncrement100) {}
CParmDecrement0PctCalibration::CParmDecrement0PctCalibration() : CParmCalibrationCommand(kDecrement0) {}
CParmDecrement100PctCalibration::CParmDecrement100PctCalibration()
    : CParmCalibrationCommand(kDecrement100) {}

// ---- Set Output ----------------------------------------------------------------------------

CParmSetOutput::CParmSetOutput() : CUnavailableAfterLoad(kSetOutput) {
  m_kind = PARM_NUMERIC;
  m_pendingNumber = 0.0;
}

CParmSetOutputPv2::CParmSetOutputPv2() { SelectPv(2); }
CParmSetOutputPv3::CParmSetOutputPv3() { SelectPv(3); }
CParmSetOutputPv4::CParmSetOutputPv4() { SelectPv(4); }

DeviceResult CParmSetOutput::GetUnitsText(std::string& out) {
  out = Host().LoadString(m_unitsTextBase + kUnitsIndex);
  StripUnitsSuffix(out);
  return out.empty() ? kNoUnits : kDone;
}

DeviceResult CParmSetOutput::GetMaxTextLength(uint16_t& length) {
  length = 12;
  return kDone;
}

int CParmSetOutput::GetLimits(std::vector<double>& out) {
  int16_t mode = -1;
  CParameter* communication = FindParameter(group_id::kCommunicationMode);
  if (communication == nullptr || communication->GetChoiceEx(mode, 1) != kDone) mode = -1;
  if (mode == 1) {
    out = {-kTesselOutputLimit, kTesselOutputLimit};
    return 2;
  }
  if (mode == 0) {
    out = {kAnalogOutputLow, kAnalogOutputHigh};
    return 2;
  }
  // No usable limits; the one entry is the no-value number so that a caller reading the
  // first limit finds no number rather than nothing.
  out = {PARM_NO_VALUE};
  return 1;
}

DeviceResult CParmSetOutput::EncodeNumber(double value, uint8_t* destination) {
  wire::PutDeviceNumber(value, destination);
  return kDone;
}

DeviceResult CParmSetOutput::ToInternal(double display, double& internal) {
  internal = PARM_NO_VALUE;
  if (IsNoNumber(display)) return kValueRefused;
  internal = display * 0.01;
  return kDone;
}

DeviceResult CParmSetOutput::BuildWriteRequest1() {
  const int at = WriteHeader(3);
  EncodeNumber(m_pendingNumber, &m_request[static_cast<size_t>(at)]);
  return kDone;
}

DeviceResult CParmSetOutput::ParseValueText(const std::string& text) {
  return ParseNumberEntry(*this, text, m_pendingNumber);
}

bool CParmSetOutput::IsValidNumber(double& value) {
  std::vector<double> limits;
  if (GetLimits(limits) != 2) return false;
  return limits[0] <= value && value <= limits[1];
}

bool CParmSetOutput::IsValidText(std::string& text) { return IsValidNumberEntry(*this, text); }
