// Live process values, Detail Status, Write to Non-Volatile Memory and the jump
// calibrations: the periodic read machine, read and write frames, reply parsers,
// conversions, names and limits.

#include "catalogue/process_parameters.h"

#include <cmath>
#include <utility>

#include "catalogue/number_entry.h"
#include "catalogue/parameter_groups_support.h"
#include "catalogue/range_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "framework/archive/archive.h"
#include "platform/clock.h"

using namespace parm_result;

namespace {

// Parameters of other groups these classes consult.
constexpr uint16_t kSensorTypeId = 21;
// Each PV's id is the PV1 id plus pv - 1, so the upper range limit of PV3 is 26 + 2 = 28.
constexpr uint16_t kUpperRangeLimitPv1 = 26;  // PV2-PV4: 27, 28, 29
constexpr uint16_t kLowerRangeLimitPv1 = 30;  // PV2-PV4: 31, 32, 33
constexpr uint16_t kEngineeringUnitsPv1 = 51;  // PV2-PV4: 52, 53, 54
constexpr uint16_t kOutputId = 97;
constexpr uint16_t kSvUnitsId = 114;

// Names of the PV Output values.
constexpr unsigned kAbsolutePressureText = 32578;
constexpr unsigned kProcessTempText = 32580;
constexpr unsigned kRawSensorOutputText = 32581;
constexpr unsigned kDeltaPressureText = 32584;
constexpr unsigned kGaugePressureText = 34154;

// Read requests: [00][length - 2][reply length][command]...
const std::vector<uint8_t> kPvOutputReads[4] = {
    {0x00, 0x02, 0x05, 0x80}, {0x00, 0x03, 0x05, 0xF0, 0x21},
    {0x00, 0x03, 0x05, 0xF0, 0x22}, {0x00, 0x03, 0x05, 0xF0, 0x23}};
// These tables are indexed by pv - 1, so pv must lie between 1 and 4.
const std::vector<uint8_t> kPvInputReads[4] = {
    {0x00, 0x02, 0x05, 0x70}, {0x00, 0x03, 0x05, 0xF0, 0x1D},
    {0x00, 0x03, 0x05, 0xF0, 0x1E}, {0x00, 0x03, 0x05, 0xF0, 0x1F}};
const std::vector<uint8_t> kSvRead = {0x00, 0x03, 0x05, 0xB0, 0x00};
constexpr uint8_t kDetailStatusRead[] = {0x00, 0x02, 0x05, 0x60};
constexpr uint8_t kNonVolatileWrite[] = {0x00, 0x02, 0x03, 0x91};
constexpr uint8_t kJumpWriteHead[] = {0x00, 0x03, 0x02};
constexpr uint8_t kJump0PctCommand = 0xC1;
constexpr uint8_t kJump100PctCommand = 0xD1;

// Where a reply keeps its status byte and its data.
constexpr int kReplyStatus = 2;
// Data starts at reply byte 3. Both live values and the detail flags decode from this offset.
constexpr int kReplyData = 3;

// Image bytes of the detail status flags.
constexpr unsigned short kImageDetailStatus = 22;
constexpr unsigned short kDetailStatusLength = 3;

// Periodic machine phases.
constexpr uint16_t kPhaseWaitImage = 0;
constexpr uint16_t kPhaseIdle = 1;
constexpr uint16_t kPhaseMonitor = 2;
constexpr uint16_t kPhaseReading = 3;

// A PV Output internal value is a fraction, so 0.25 shows as 25.
constexpr double kPercent = 100.0;
// FormatValueText treats any conversion answer of 100 or more as a failure.
constexpr DeviceResult kFirstConversionFailure = 100;
// The answer a reply parser gives for a busy device that must be asked again.
constexpr DeviceResult kAskAgain = 2;

// A parameter's display value (GetNumberEx mode 1), or no value.
double DisplayValueOf(const CParameter& self, uint16_t id) {
  // A missing parameter and a failed read both give the no-value result.
  CParameter* other = OwnerParameter(self, id);
  double value = PARM_NO_VALUE;
  if (other == nullptr || other->GetNumberEx(value, 1) != kDone) return PARM_NO_VALUE;
  return value;
}

// Whether a running read has been waited for long enough; a finished or failed one is
// over at once.
bool ReadOver(ParmOpState state, bool givesUp, uint32_t startTick, uint32_t limitMs) {
  // Idle: the read is over and its end was already taken (the device object takes the end
  // of a read it started itself on the same parameter).
  if (state == PARM_OP_DONE || state == PARM_OP_IDLE || state >= PARM_OP_ABORTED) return true;
  // A running read ends here only when it may give up and more than limitMs have passed since it
  // started. Any other state keeps the caller waiting.
  return state == PARM_OP_RUNNING && givesUp && TicksSince(startTick, TickCount()) > limitMs;
}

}  // namespace

// ---- Live values -----------------------------------------------------------------------------------

CParmLiveValue::CParmLiveValue(uint16_t id, uint16_t nameString, int pv,
                               std::vector<uint8_t> readRequest)
    : m_pv(pv), m_readRequest(std::move(readRequest)) {
  m_id = id;
  m_kind = PARM_NUMERIC;
  m_name = Host().LoadString(nameString);
  // Live values are not listed.
  m_listedFlag = false;
}

void CParmLiveValue::ForgetValue() {
  // The value is dropped and the change reported, so displays show it as unknown at once.
  m_number = PARM_NO_VALUE;
  m_status = PARM_UNKNOWN;
  NotifyChanged();
}

DeviceResult CParmLiveValue::DecodeFromUpload() {
  // An unavailable value, for example one just loaded from an archive, and a value with no link
  // both skip the machine entirely.
  if (m_status == PARM_UNAVAILABLE || m_link == nullptr) return kDone;
  uint8_t value[4] = {};
  const uint32_t now = TickCount();
  switch (m_uploadPhase) {
    case kPhaseWaitImage:
      if (!m_link->IsDatabaseLoaded()) return kDone;
      ForgetValue();
      // A value the link kept from before the upload is stale.
      TakeLinkValue(value);
      // The image step runs once. After it the machine only leaves idle when a period is set.
      m_uploadPhase = kPhaseIdle;
      break;
    case kPhaseIdle:
      if (m_period != 0) m_uploadPhase = kPhaseMonitor;
      break;
    case kPhaseMonitor:
      if (m_period == 0) {
        ForgetValue();
        m_waitTick = 0;
        m_uploadPhase = kPhaseIdle;
      } else if (TakeLinkValue(value)) {
        // A value pushed by the link arrives as a 4-byte word, unlike the 3-byte number of a read
        // reply.
        DecodeFloatWord(value, m_number);
        IndicateLinkValue(value, m_number);
        m_status = IsNoNumber(m_number) ? PARM_UNKNOWN : PARM_VALID;
        NotifyChanged();
      } else if (TicksSince(m_waitTick, now) > m_period) {
        double ignored = 0.0;
        // Mode 4 starts an asynchronous read. If it does not start, the phase stays and the read
        // is tried again on the next tick, because the timer was not reset.
        if (GetNumberEx(ignored, 4) == kStarted) {
          m_waitTick = now;
          m_uploadPhase = kPhaseReading;
        }
      }
      break;
    case kPhaseReading:
      // Once the read is over, monitoring resumes and the period counts from the start of that
      // read.
      if (ReadOver(GetReadState(1), GivesUpSlowReads(), m_waitTick, kReadGiveUpMs)) {
        m_uploadPhase = kPhaseMonitor;
      }
      break;
    default:
      // An unexpected phase restarts the machine from waiting for the image.
      m_uploadPhase = kPhaseWaitImage;
      break;
  }
  // A further value that arrived meanwhile still shows in the status indicators.
  if (TakeLinkValue(value)) {
    // This pushed value is decoded into a local, so it updates only the indicators and never
    // m_number.
    double number = PARM_NO_VALUE;
    DecodeFloatWord(value, number);
    IndicateLinkValue(value, number);
  }
  return kDone;
}

DeviceResult CParmLiveValue::BuildReadRequest1() {
  // Each live value sends the request it was given: the PV-specific table row, or the SV read.
  FillFrame(m_request, m_readRequest.data(), m_readRequest.size());
  return kDone;
}

DeviceResult CParmLiveValue::ParseReadReply1() {
  const DeviceResult check = CheckReplyStatus();
  // A reply in local mode or write protected still carries the value, so it is taken like a plain
  // success.
  if (IsAcceptedReadStatus(check)) {
    DecodeNumber(&m_reply[kReplyData], m_number);
    SetDeviceStatusBits(m_reply[kReplyStatus]);
    m_status = PARM_VALID;
    switch (m_targetKind) {
      case PARM_TARGET_NUMBER: {
        double display = PARM_NO_VALUE;
        const DeviceResult converted = ToDisplay(m_number, display);
        if (m_numberTarget != nullptr) *m_numberTarget = display;
        // A number reader gets the conversion's answer, so a value that converts to nothing fails
        // the read even though it was stored.
        return converted;
      }
      case PARM_TARGET_TEXT:
        if (m_textTarget != nullptr) FormatValueText(*m_textTarget);
        return kDone;
      case PARM_TARGET_NONE:
        return kDone;
      default:
        return kNoSuchStep;
    }
  }
  // On failure the value is forgotten and any waiting reader gets no value or the unknown text.
  // The check result is returned.
  ForgetValue();
  if (m_targetKind == PARM_TARGET_NUMBER && m_numberTarget != nullptr) *m_numberTarget = PARM_NO_VALUE;
  if (m_targetKind == PARM_TARGET_TEXT && m_textTarget != nullptr) *m_textTarget = kUnknownValueText;
  return check;
}

DeviceResult CParmLiveValue::DecodeNumber(const uint8_t* source, double& out) {
  return DecodeThreeByteNumber(source, out);
}

DeviceResult CParmLiveValue::DecodeFloatWord(const uint8_t* source, double& out) {
  // The bytes are taken lowest first: 01 02 03 04 form the word 0x04030201.
  const uint32_t word = static_cast<uint32_t>(source[0]) | static_cast<uint32_t>(source[1]) << 8 |
                        static_cast<uint32_t>(source[2]) << 16 |
                        static_cast<uint32_t>(source[3]) << 24;
  out = DecodeDeviceFloat(word);
  return kDone;
}

DeviceResult CParmLiveValue::FormatValueText(std::string& out) {
  double display = PARM_NO_VALUE;
  // Unlike the number group, a conversion that succeeds but yields no number also shows the
  // unknown text.
  if (ToDisplay(m_number, display) < kFirstConversionFailure && !IsNoNumber(display)) {
    FormatNumber(display, out);
  } else {
    out = kUnknownValueText;
  }
  return kDone;
}

int CParmLiveValue::GetLimits(std::vector<double>& out) {
  double lower = 0.0;
  double upper = 0.0;
  // The limits come through the virtual DisplayLimits, so PV Input's computed limits apply here.
  DisplayLimits(lower, upper);
  out = {lower, upper};
  return 2;
}

bool CParmLiveValue::IsValidNumber(double& value) {
  double lower = 0.0;
  double upper = 0.0;
  DisplayLimits(lower, upper);
  // A limit that could not be read refuses every number.
  if (IsNoNumber(std::fabs(lower)) || IsNoNumber(std::fabs(upper))) return false;
  return lower <= value && value <= upper;
}

bool CParmLiveValue::IsValidText(std::string& text) { return IsValidNumberEntry(*this, text); }

void CParmLiveValue::Serialize(CArchive& archive) {
  CParameter::Serialize(archive);
  if (archive.IsStoring()) return;
  // After loading, the value is unavailable, and DecodeFromUpload ignores it until its status is
  // changed.
  m_status = PARM_UNAVAILABLE;
  NotifyChanged();
}

void CParmLiveValue::DisplayLimits(double& lower, double& upper) {
  // Live values keep the fixed limits their constructors set unless a class computes them.
  lower = m_lowerLimit;
  upper = m_upperLimit;
}

// By default no value is pushed by the link, nothing is indicated and a slow read is given up.
bool CParmLiveValue::TakeLinkValue(uint8_t[4]) { return false; }
void CParmLiveValue::IndicateLinkValue(const uint8_t[4], double) {}
bool CParmLiveValue::GivesUpSlowReads() { return true; }

// ---- PV Output ------------------------------------------------------------------------------------------

CParmPvOutput::CParmPvOutput() : CParmPvOutput(1) {}

CParmPvOutput::CParmPvOutput(int pv)
    : CParmLiveValue(static_cast<uint16_t>(catalogue_id::kPvOutput + pv - 1), kNameString, pv,
                     kPvOutputReads[pv - 1]) {
  // The limits are in the displayed percent, since ToDisplay multiplies by 100.
  m_lowerLimit = -200.0;
  m_upperLimit = 200.0;
}

CParmPvOutputPv2::CParmPvOutputPv2() : CParmPvOutput(2) {}
CParmPvOutputPv3::CParmPvOutputPv3() : CParmPvOutput(3) {}
CParmPvOutputPv4::CParmPvOutputPv4() : CParmPvOutput(4) {}

DeviceResult CParmPvOutput::ToDisplay(double internal, double& display) {
  if (IsNoNumber(internal)) {
    display = PARM_NO_VALUE;
    return kValueRefused;
  }
  // For example, 0.125 shows as 12.5.
  display = internal * kPercent;
  return kDone;
}

DeviceResult CParmPvOutput::GetUnitsText(std::string& out) {
  // The units text is the string at the units base plus the percent-of-span offset.
  return LoadUnitsText(static_cast<unsigned>(m_unitsTextBase + kPercentOfSpanText), out);
}

std::string CParmPvOutput::GetName() {
  unsigned text = 0;
  int16_t sensor = 0;
  CParameter* sensorType = OwnerParameter(*this, kSensorTypeId);
  const bool sensorRead = sensorType != nullptr && sensorType->GetChoiceEx(sensor, 1) == kDone;
  // PV1 is named by the sensor type: choices 0, 1 and 2 give delta, gauge and absolute pressure.
  // Any other sensor, or an unread one, leaves the name empty. PV4 falls to the default and is
  // always delta pressure.
  switch (m_pv) {
    case 1:
      if (sensorRead) {
        if (sensor == 0) text = kDeltaPressureText;
        if (sensor == 1) text = kGaugePressureText;
        if (sensor == 2) text = kAbsolutePressureText;
      }
      break;
    case 2:
      text = kAbsolutePressureText;
      break;
    case 3: {
      if (!sensorRead) break;
      // For PV3, category 2 always reads as raw sensor output. Categories 0, 1 and 3 read as raw
      // only when Output's choice is 1, and otherwise as process temperature. Any other category
      // gives an empty name.
      const int category = sensorType->ClassifyValue(sensor);
      if (category == 2) {
        text = kRawSensorOutputText;
      } else if (category >= 0 && category <= 3) {
        CParameter* output = OwnerParameter(*this, kOutputId);
        int16_t choice = 0;
        const bool raw = output != nullptr && output->GetChoiceEx(choice, 1) == kDone && choice == 1;
        text = raw ? kRawSensorOutputText : kProcessTempText;
      }
      break;
    }
    default:
      text = kDeltaPressureText;
      break;
  }
  return text != 0 ? Host().LoadString(text) : std::string();
}

int CParmPvOutput::GetUpperLimit(std::string& text) {
  // Answers 0, leaving the text alone, unless the link reports output mode for this PV. Otherwise
  // it fills the text with the display value and answers 1.
  if (m_link == nullptr || !m_link->IsOutputMode(m_pv)) return 0;
  GetValueTextEx(text, 1);
  return 1;
}

bool CParmPvOutput::TakeLinkValue(uint8_t value[4]) {
  // The link is asked for the value pushed for this PV. An answer of 0 means nothing new arrived.
  return m_link != nullptr && m_link->TakePvOutputValue(value, static_cast<unsigned short>(m_pv)) != 0;
}

void CParmPvOutput::IndicateLinkValue(const uint8_t value[4], double number) {
  // The value's first byte carries its status bits where a result code keeps its low byte.
  UpdateStatusIndicators(value[0], number, m_pv);
}

// ---- PV Input -----------------------------------------------------------------------------------------------

CParmPvInput::CParmPvInput() : CParmPvInput(1) {}

CParmPvInput::CParmPvInput(int pv)
    : CParmLiveValue(static_cast<uint16_t>(catalogue_id::kPvInput + pv - 1), kNameString, pv,
                     kPvInputReads[pv - 1]) {
  // The units parameter is 51 + pv - 1, so PV2 uses 52.
  m_unitsParameterId = static_cast<uint16_t>(kEngineeringUnitsPv1 + pv - 1);
}

CParmPvInputPv2::CParmPvInputPv2() : CParmPvInput(2) {}
CParmPvInputPv3::CParmPvInputPv3() : CParmPvInput(3) {}
CParmPvInputPv4::CParmPvInputPv4() : CParmPvInput(4) {}

DeviceResult CParmPvInputPv4::GetUnitsText(std::string& out) {
  // PV4 takes its units text from UnitsTextOfPv4 on the owner rather than from a units parameter.
  return UnitsTextOfPv4(m_owner, out);
}

DeviceResult CParmPvInput::ToDisplay(double internal, double& display) {
  display = PARM_NO_VALUE;
  CParameter* units = OwnerParameter(*this, m_unitsParameterId);
  CParameter* url = OwnerParameter(*this, static_cast<uint16_t>(kUpperRangeLimitPv1 + m_pv - 1));
  double limit = PARM_NO_VALUE;
  // The internal value is a fraction of the upper range limit, read in mode 3. A missing units or
  // limit parameter, a failed read, or a no-number on either side answers kDataInaccessible with
  // no value.
  if (units == nullptr || url == nullptr || url->GetNumberEx(limit, 3) != kDone ||
      IsNoNumber(internal) || IsNoNumber(limit)) {
    return kDataInaccessible;
  }
  // For example, 0.5 with a limit of 200 gives 100 in base units, which the units parameter then
  // converts for display.
  display = units->FromBaseUnits(internal * limit);
  return kDone;
}

double CParmPvInput::GetUpperLimit() {
  const double url = DisplayValueOf(*this, static_cast<uint16_t>(kUpperRangeLimitPv1 + m_pv - 1));
  // PV4's upper limit is twice its range limit, so 50 gives 100. A no-value limit passes through
  // unchanged.
  if (m_pv == 4 && !IsNoNumber(url)) return 2.0 * url;
  return url;
}

double CParmPvInput::GetLowerLimit() {
  switch (m_pv) {
    case 1: {
      // PV1 reaches down to minus twice its upper range limit: 100 gives -200.
      const double url = DisplayValueOf(*this, kUpperRangeLimitPv1);
      return IsNoNumber(url) ? PARM_NO_VALUE : -2.0 * url;
    }
    case 2:
      return 0.0;
    default:
      // PV3 and PV4 use their own lower range limit, 30 + pv - 1.
      return DisplayValueOf(*this, static_cast<uint16_t>(kLowerRangeLimitPv1 + m_pv - 1));
  }
}

void CParmPvInput::DisplayLimits(double& lower, double& upper) {
  // The limits are computed on each call from the range parameters, not from the fixed fields.
  lower = GetLowerLimit();
  upper = GetUpperLimit();
}

// ---- SV -------------------------------------------------------------------------------------------------------

CParmSv::CParmSv() : CParmLiveValue(catalogue_id::kSv, kNameString, 1, kSvRead) {
  // These fixed limits apply, because SV does not override DisplayLimits.
  m_unitsParameterId = kSvUnitsId;
  m_lowerLimit = -200.0;
  m_upperLimit = 800.0;
}

DeviceResult CParmSv::ToDisplay(double internal, double& display) {
  display = PARM_NO_VALUE;
  CParameter* units = OwnerParameter(*this, kSvUnitsId);
  // SV's internal value is already in base units and is not scaled by any range limit.
  if (units == nullptr || IsNoNumber(internal)) return kDataInaccessible;
  display = units->FromBaseUnits(internal);
  return kDone;
}

std::string CParmSv::GetName() { return Host().LoadString(kDisplayNameString); }

bool CParmSv::TakeLinkValue(uint8_t value[4]) {
  return m_link != nullptr && m_link->TakeSvValue(value) != 0;
}

void CParmSv::IndicateLinkValue(const uint8_t value[4], double) { UpdateStatusIndicator1(value[0]); }

// The SV read waits for as long as the device takes.
bool CParmSv::GivesUpSlowReads() { return false; }

// ---- Detail Status ----------------------------------------------------------------------------------------------

CParmDetailStatus::CParmDetailStatus() {
  m_id = catalogue_id::kDetailStatus;
  m_kind = PARM_STATUS;
  m_name = Host().LoadString(kNameString);
}

DeviceResult CParmDetailStatus::DecodeFromUpload() {
  if (m_status == PARM_UNAVAILABLE || m_link == nullptr) return kDone;
  const uint32_t now = TickCount();
  switch (m_uploadPhase) {
    case kPhaseWaitImage:
      if (!m_link->IsDatabaseLoaded()) return kDone;
      // Flags found in the image are decoded, but the status stays unknown with the unknown marker
      // set until a read returns them.
      if (m_link->TestDatabaseBits(kImageDetailStatus, kDetailStatusLength)) {
        DecodeFlagBytes(m_link->GetDatabaseByte(kImageDetailStatus), m_flags);
        OnFlagsDecoded(m_flags);
      }
      m_status = PARM_UNKNOWN;
      m_flags[kFlagUnknownMarker] = 1;
      NotifyChanged();
      m_uploadPhase = kPhaseIdle;
      break;
    case kPhaseIdle:
      if (m_period != 0) m_uploadPhase = kPhaseMonitor;
      break;
    case kPhaseMonitor:
      if (m_period == 0) {
        m_status = PARM_UNKNOWN;
        m_flags[kFlagUnknownMarker] = 1;
        NotifyChanged();
        m_waitTick = 0;
        m_uploadPhase = kPhaseIdle;
      } else if (static_cast<uint16_t>(TicksSince(m_waitTick, now)) > m_period / 2) {
        // The flags are asked for twice as often as the live values.
        ParmFlags ignored{};
        if (GetFlagsEx(ignored, 4) == kStarted) {
          m_waitTick = now;
          m_uploadPhase = kPhaseReading;
        }
      }
      break;
    case kPhaseReading:
      // Detail status reads always give up after the same limit the live values use.
      if (ReadOver(GetReadState(1), true, m_waitTick, CParmLiveValue::kReadGiveUpMs)) {
        m_uploadPhase = kPhaseMonitor;
      }
      break;
    default:
      m_uploadPhase = kPhaseWaitImage;
      break;
  }
  return kDone;
}

DeviceResult CParmDetailStatus::BuildReadRequest1() {
  FillFrame(m_request, kDetailStatusRead, sizeof kDetailStatusRead);
  return kDone;
}

DeviceResult CParmDetailStatus::ParseReadReply1() {
  const DeviceResult check = CheckReplyStatus();
  if (IsAcceptedReadStatus(check)) {
    // The flags are decoded from reply data byte 3 onward, and then the subclass hook runs on
    // them.
    DecodeFlagBytes(&m_reply[kReplyData], m_flags);
    SetDeviceStatusBits(m_reply[kReplyStatus]);
    m_status = PARM_VALID;
    OnFlagsDecoded(m_flags);
    return EndFlagsRead(kDone, false, true);
  }
  // A refused reply marks the flags unknown before they are delivered with the check result.
  return EndFlagsRead(check, true, true);
}

DeviceResult CParmDetailStatus::EndFlagsRead(DeviceResult result, bool failed,
                                             bool reportUnlisted) {
  if (failed) {
    m_flags[kFlagUnknownMarker] = 1;
    m_status = PARM_UNKNOWN;
    NotifyChanged();
  }
  // Both callers pass reportUnlisted as true, so kNotListed from the delivery is passed on as it
  // stands.
  const DeviceResult delivered = DeliverFlags(result);
  // Without reportUnlisted, a set flag that has no name is quietly left out of the names.
  return delivered == kNotListed && !reportUnlisted ? result : delivered;
}

DeviceResult CParmDetailStatus::DecodeFlagBytes(const uint8_t* source, ParmFlags& out) {
  out.fill(0);
  for (int flag = 0; flag < kDetailFlagCount; ++flag) {
    // Flag n is bit n % 8 of byte n / 8, lowest bit first, so flag 10 is bit 2 of byte 1. Entries
    // past kDetailFlagCount stay 0.
    out[flag] = (source[flag / 8] >> (flag % 8)) & 1;
  }
  return kDone;
}

int CParmDetailStatus::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  // The choice values are simply the flag indexes, 0 to kDetailFlagCount - 1.
  for (int16_t flag = 0; flag < kDetailFlagCount; ++flag) out.push_back(flag);
  return kDetailFlagCount;
}

bool CParmDetailStatus::IsValidFlags(const ParmFlags&) { return true; }
void CParmDetailStatus::OnFlagsDecoded(const ParmFlags&) {}

// ---- Write to Non-Volatile Memory ------------------------------------------------------------------------------

CParmWriteToNonVolatileMemory::CParmWriteToNonVolatileMemory() {
  m_id = catalogue_id::kWriteToNonVolatileMemory;
  m_kind = PARM_COMMAND;
  m_name = Host().LoadString(kNameString);
  // The command is not listed.
  m_listedFlag = false;
}


DeviceResult CParmWriteToNonVolatileMemory::BuildWriteRequest1() {
  FillFrame(m_request, kNonVolatileWrite, sizeof kNonVolatileWrite);
  return kDone;
}

DeviceResult CParmWriteToNonVolatileMemory::ParseWriteReply1() {
  const DeviceResult check = CheckReplyStatus();
  if (check != kDone) {
    const bool box = m_link != nullptr && m_link->IsModemConnected();
    // A busy device is asked again only through a box connection. Otherwise the busy answer is
    // returned as it is.
    return check == kDeviceBusy && box ? kAskAgain : check;
  }
  // Reply byte 3 of 0 means the store finished, and only then are the status bits taken.
  if (m_reply[3] == 0) {
    SetDeviceStatusBits(m_reply[kReplyStatus]);
    return kDone;
  }
  // The device reports that it is still storing.
  if (m_reply[1] == 3 && m_reply[3] == 1) return kAskAgain;
  // Any other reply byte is refused as an invalid operation.
  return kInvalidOperation;
}

DeviceResult CParmWriteToNonVolatileMemory::WriteReceive() {
  DeviceResult answer = kDone;
  // The answer is returned as it stands while the reply is not yet complete.
  if (!CollectReply(m_writeState, answer)) return answer;
  const DeviceResult parsed = BuildWriteStep();
  // The link is released before the outcome is decided, so a repeat starts on a free link.
  m_link->SetBusy(0);
  if (parsed == kDone) {
    m_writeState = PARM_OP_DONE;
    NotifyChanged();
    return kDone;
  }
  if (parsed == kAskAgain) {
    if (MayAskAgain()) {
      // Going back to step 1 and answering 1 sends the request again.
      m_step = 1;
      return 1;
    }
    // Still storing, or busy, after a minute of asking: the device is busy.
    m_writeState = kDeviceBusy;
    return kDone;
  }
  // Any other failure ends the write with that result as its state; the call itself answers kDone.
  m_writeState = parsed;
  return kDone;
}

// ---- Jump calibrations -------------------------------------------------------------------------------------------

CParmJumpCalibration::CParmJumpCalibration(uint16_t id, uint16_t nameString, uint8_t command)
    : m_command(command) {
  m_id = id;
  // The jump commands take a count argument and are not listed.
  m_kind = PARM_COUNT;
  m_name = Host().LoadString(nameString);
  m_listedFlag = false;
}

CParmCorrect0PctJumpCalibration::CParmCorrect0PctJumpCalibration()
    : CParmJumpCalibration(catalogue_id::kCorrect0PctJumpCalibration, kNameString,
                           kJump0PctCommand) {}

CParmCorrect100PctJumpCalibration::CParmCorrect100PctJumpCalibration()
    : CParmJumpCalibration(catalogue_id::kCorrect100PctJumpCalibration, kNameString,
                           kJump100PctCommand) {}

DeviceResult CParmJumpCalibration::DecodeFromUpload() {
  if (m_link == nullptr) return kDone;
  // A jump is only meaningful while the output is held through an analog box.
  const bool usable = m_link->IsOutputMode(1) && m_link->IsModemConnected() &&
                      m_link->GetModemMode() == MODEM_MODE_ANALOG;
  const uint16_t status = usable ? PARM_VALID : PARM_UNAVAILABLE;
  // The change is reported only when availability actually flips, not on every tick.
  if (m_status != status) {
    m_status = status;
    NotifyChanged();
  }
  return kDone;
}

int CParmJumpCalibration::GetLimits(std::vector<double>& out) {
  // The limits are symmetric around zero.
  out = {-static_cast<double>(kLargestCount), static_cast<double>(kLargestCount)};
  return 2;
}

DeviceResult CParmJumpCalibration::GetMaxTextLength(uint16_t& length) {
  length = kMaxCountText;
  return kDone;
}

DeviceResult CParmJumpCalibration::ParseValueText(const std::string& text) {
  // No check is made here; IsValidText refuses bad texts before they are parsed.
  m_commandArgument = TextToLong(text);
  return kDone;
}

DeviceResult CParmJumpCalibration::EncodeCount(int32_t value, uint8_t* destination) {
  *destination = EncodeSignedByte(value);
  return kDone;
}

bool CParmJumpCalibration::IsValidCommand(int32_t value) {
  return value >= -kLargestCount && value <= kLargestCount;
}

bool CParmJumpCalibration::IsValidText(std::string& text) {
  // An empty, overlong or non-integer text is refused before any conversion.
  if (text.empty() || text.size() > kMaxCountText || !IsIntegerText(text)) return false;
  return IsValidCommand(TextToLong(text));
}

DeviceResult CParmJumpCalibration::BuildWriteRequest1() {
  FillFrame(m_request, kJumpWriteHead, sizeof kJumpWriteHead);
  // The command byte follows the three head bytes at index 3, and the count byte sits at index 4.
  m_request[sizeof kJumpWriteHead] = m_command;
  EncodeCount(m_commandArgument, &m_request[sizeof kJumpWriteHead + 1]);
  return kDone;
}

DeviceResult CParmJumpCalibration::ParseWriteReply1() {
  const DeviceResult check = CheckReplyStatus();
  // Status bits are taken only from a reply whose check succeeded.
  if (check == kDone) SetDeviceStatusBits(m_reply[kReplyStatus]);
  return check;
}
