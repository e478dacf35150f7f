/*
 * Builds the magflow process-value parameters: the totalizer value SV with its unit, the PV output
 * and input, the gross and detail status, and the text, command and calibration-step parameters.
 * SV Units picks between pulse counts and a total unit derived from Pulse Engineering Units,
 * converts values through Pulse Weight, and tells Preset Value, SV and Restart Value to refresh
 * when it changes. The Holvin detail status reads its flags in two request and reply steps into a
 * pending set and commits them only after the second. Its DecodeFromUpload polling loop starts
 * those reads again every two periods while a period is set.
 */
#include "models/magflow/magflow_process_parameters.h"

#include <cstdio>

#include "core/comm_obj.h"
#include "framework/archive/archive.h"
#include "core/host.h"
#include "core/number_text.h"
#include "platform/clock.h"

using namespace parm_result;

namespace {

// Local-mode and write-protected replies still carry data, so a read counts them as success along
// with kDone.
bool IsAcceptedRead(DeviceResult result) {
  return result == kDone || result == kLocalMode || result == kWriteProtected;
}

// The total unit that Pulse Engineering Units selects, or counts when it cannot be read.
int16_t PulseTotalUnit(const CParameter& self) {
  int16_t pulseUnits = 0;
  if (MagflowPartnerChoice(self, magflow_id::kPulseEngineeringUnits, 1, pulseUnits) != kDone) {
    return CFenwaParmSvUnits::kCounts;
  }
  return static_cast<int16_t>(pulseUnits - CFenwaParmSvUnits::kPulseToTotal);
}

constexpr uint8_t kHolvinStatusRead1[] = {0x00, 0x02, 0x05, 0x60};
constexpr uint8_t kHolvinStatusRead2[] = {0x00, 0x03, 0x05, 0xF0, 0x19};

}  // namespace

// ---- SV ----------------------------------------------------------------------------------------

CFenwaParmSv::CFenwaParmSv(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial) {
  m_readRequest = {0x00, 0x03, 0x05, 0xB0, 0x29};
  m_lowerLimit = -99999.0;
  m_upperLimit = 999999.0;
  m_doubleRecord = true;
  InitNumber(initial);
  m_access = link != nullptr ? PARM_READABLE : 0;
  LiveForm(owner, link, languageCode);
}

void CFenwaParmSv::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    StoreRecord(archive);
    return;
  }
  LoadRecord(archive);
  // A live value is never taken from a document.
  m_status = PARM_UNAVAILABLE;
  NotifyChanged();
}

std::string CFenwaParmSv::GetName() { return Host().LoadString(m_displayName); }

// Skips the first source byte and decodes the six BCD digits after it, whatever m_digits is.
DeviceResult CFenwaParmSv::DecodeFloatWord(const uint8_t* source, double& out) {
  out = DecodeBcd(source + 1, 6);
  return kDone;
}

DeviceResult CFenwaParmSv::DecodeNumber(const uint8_t* source, double& out) {
  out = DecodeBcd(source, m_digits);
  return kDone;
}

// Six-digit values keep five decimals through FormatDouble. Any other digit count, such as the
// Garrox's 10, prints a whole number, so 1234567.0 gives "1234567".
std::string& CFenwaParmSv::FormatNumber(double x, std::string& out) const {
  if (m_digits == 6) {
    out = FormatDouble(x, 5);
  } else {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", x);
    out = buffer;
  }
  return out;
}

CGarroxParmSv::CGarroxParmSv(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial)
    : CFenwaParmSv(owner, link, languageCode, initial) {
  m_readRequest = {0x00, 0x03, 0x07, 0xB0, 0x31};
  m_lowerLimit = -99999999.0;
  m_upperLimit = 999999999.0;
  m_digits = 10;
  m_displayName = magflow_text::kTotalizedFlowName;
}

// ---- SV Units ----------------------------------------------------------------------------------------

CFenwaParmSvUnits::CFenwaParmSvUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                     int16_t initial) {
  // Counts is the pending choice until a write sets another, so conversions made during a write
  // have a defined unit.
  m_pendingChoice = kCounts;
  m_access = PARM_READABLE | PARM_WRITABLE;
  ChoiceValue(owner, link, languageCode, initial, kUnknownUnit);
}

// Only two choices exist: counts, and the single total unit that the current Pulse Engineering
// Units selects.
int CFenwaParmSvUnits::GetChoiceValues(std::vector<int16_t>& out) {
  out = {kCounts, PulseTotalUnit(*this)};
  return 2;
}

int CFenwaParmSvUnits::GetLimits(std::vector<double>& out) {
  out = {static_cast<double>(kCounts), static_cast<double>(PulseTotalUnit(*this))};
  return 2;
}

// While a write is running, the pending unit is used, so values convert in the unit being written.
// With a Pulse Weight of 0.5, 200 counts give 100 total units. An invalid unit or an unreadable
// weight gives 0.
double CFenwaParmSvUnits::FromBaseUnits(double x) {
  if (m_status != PARM_VALID) return 0.0;
  const int16_t unit = m_writeState == PARM_OP_RUNNING ? m_pendingChoice : m_choice;
  if (unit == kCounts) return x;
  double weight = 0.0;
  if (MagflowPartnerNumber(*this, magflow_id::kPulseWeight, 1, weight) != kDone) return 0.0;
  return x * weight;
}

// This is the inverse of FromBaseUnits: with a weight of 0.5, 100 total units give 200 counts. A
// zero weight returns 0 rather than dividing.
double CFenwaParmSvUnits::ToBaseUnits(double x) {
  if (m_status != PARM_VALID) return 0.0;
  const int16_t unit = m_writeState == PARM_OP_RUNNING ? m_pendingChoice : m_choice;
  if (unit == kCounts) return x;
  double weight = 0.0;
  if (MagflowPartnerNumber(*this, magflow_id::kPulseWeight, 1, weight) != kDone || weight == 0.0) return 0.0;
  return x / weight;
}

// Preset Value, SV and Restart Value are shown in this unit, so they are told to refresh too.
void CFenwaParmSvUnits::NotifyChanged() {
  CParameter::NotifyChanged();
  MagflowNotifyEach(*this, {magflow_id::kPresetValue, magflow_id::kSv, magflow_id::kRestartValue});
}

bool CFenwaParmSvUnits::IsValidChoice(int16_t value) {
  return value == kCounts || value == PulseTotalUnit(*this);
}

// If Pulse Engineering Units changed, a total-unit choice follows the new total unit; a counts
// choice stays as it is. If the partner cannot be read, PulseTotalUnit returns counts, and the
// choice becomes counts.
DeviceResult CFenwaParmSvUnits::Recalc() {
  if (m_status != PARM_VALID || m_choice == kCounts) return kDone;
  const int16_t total = PulseTotalUnit(*this);
  if (total != m_choice) {
    m_choice = total;
    NotifyChanged();
  }
  return kDone;
}

int CHolvinParmSvUnits::GetChoiceValues(std::vector<int16_t>& out) {
  out = {kCounts};
  return 1;
}

int CHolvinParmSvUnits::GetLimits(std::vector<double>& out) {
  out = {static_cast<double>(kCounts)};
  return 1;
}

// Only counts converts, one to one; any other state gives 0.
double CHolvinParmSvUnits::FromBaseUnits(double x) {
  return m_status == PARM_VALID && m_choice == kCounts ? x : 0.0;
}

double CHolvinParmSvUnits::ToBaseUnits(double x) {
  return m_status == PARM_VALID && m_choice == kCounts ? x : 0.0;
}

bool CHolvinParmSvUnits::IsValidChoice(int16_t value) { return value == kCounts; }

CHolvinParmSvUnits555::CHolvinParmSvUnits555(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                             int16_t initial)
    : CHolvinParmSvUnits(owner, link, languageCode, initial) {
  // The id is replaced after the base constructor runs, so this object answers to the 555 row.
  m_id = magflow_id::kSvUnits555;
}

DeviceResult CHolvinParmSvUnits555::Recalc() { return kDone; }

// ---- PV Output, PV Input, Gross Status ---------------------------------------------------------------

CFenwaParmPvOutput::CFenwaParmPvOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                       double initial) {
  InitNumber(initial);
  m_access = link != nullptr ? PARM_READABLE : 0;
  LiveForm(owner, link, languageCode);
}

CFenwaParmPvInput::CFenwaParmPvInput(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                     double initial) {
  // AttachTo is used here instead of LiveForm. The status is set directly: unavailable without a
  // link, unknown for a no-number initial value, and valid otherwise.
  InitNumber(initial);
  AttachTo(owner, link, languageCode);
  m_access = link != nullptr ? PARM_READABLE : 0;
  if (link == nullptr) {
    m_status = PARM_UNAVAILABLE;
  } else {
    m_status = IsNoNumber(initial) ? PARM_UNKNOWN : PARM_VALID;
  }
}

CFenwaParmGrossStatus::CFenwaParmGrossStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
  m_access = link != nullptr ? PARM_READABLE : 0;
  LiveForm(owner, link, languageCode);
}

// ---- Detail Status ------------------------------------------------------------------------------------

CFenwaParmDetailStatus::CFenwaParmDetailStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
  // The unknown marker is set until a read has decoded real flags.
  m_flags[kFlagUnknownMarker] = 1;
  m_choiceTextBase = magflow_text::kDetailStatusBase;
  m_access = link != nullptr ? PARM_READABLE : 0;
  LiveForm(owner, link, languageCode);
}

// Passes the output-mode, digital-output-mode and excitation-mode flags to the link, so its mode
// tracking follows the meter. Without a link it does nothing.
void CFenwaParmDetailStatus::OnFlagsDecoded(const ParmFlags& flags) {
  if (m_link == nullptr) return;
  if (flags[kOutputModeFlag] != 0) {
    m_link->SetOutputMode(1);
  } else {
    m_link->ClearOutputMode(1);
  }
  m_link->SetDigitalOutputMode(flags[kDigitalOutputModeFlag] != 0);
  m_link->SetExcitationFlag(flags[kExcitationModeFlag] != 0);
}

CHolvinParmDetailStatus::CHolvinParmDetailStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CGarroxParmDetailStatus(owner, link, languageCode) {
  m_readStepCount = 4;
}

int CHolvinParmDetailStatus::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  for (int16_t flag = 0; flag < kHolvinFlagCount; ++flag) out.push_back(flag);
  return kHolvinFlagCount;
}

// Part 0 clears every flag, then unpacks kDetailFlagCount bits, lowest bit first; for example,
// flag 10 comes from bit 2 of source byte 1. Part 1 adds eight more flags, taken from the bits of
// one byte, after those.
DeviceResult CHolvinParmDetailStatus::DecodeFlagBytesPart(int part, const uint8_t* source, ParmFlags& out) {
  if (part == 0) {
    out.fill(0);
    for (int flag = 0; flag < kDetailFlagCount; ++flag) out[flag] = (source[flag / 8] >> (flag % 8)) & 1;
  } else {
    for (int bit = 0; bit < 8; ++bit) out[kDetailFlagCount + bit] = (source[0] >> bit) & 1;
  }
  return kDone;
}

DeviceResult CHolvinParmDetailStatus::BuildReadRequest1() {
  FillFrame(m_request, {kHolvinStatusRead1[0], kHolvinStatusRead1[1], kHolvinStatusRead1[2], kHolvinStatusRead1[3]});
  return kDone;
}

DeviceResult CHolvinParmDetailStatus::BuildReadRequest2() {
  FillFrame(m_request, {kHolvinStatusRead2[0], kHolvinStatusRead2[1], kHolvinStatusRead2[2],
                        kHolvinStatusRead2[3], kHolvinStatusRead2[4]});
  return kDone;
}

// Marks the flags unknown before delivering, so a failed step never leaves half-decoded flags
// looking valid.
DeviceResult CHolvinParmDetailStatus::FailRead(DeviceResult check) {
  m_flags[kFlagUnknownMarker] = 1;
  m_status = PARM_UNKNOWN;
  NotifyChanged();
  return DeliverFlags(check);
}

// The first part goes only into m_pendingFlags, from reply byte 3 onward, with the device status
// in byte 2. The link modes are updated at once, but m_flags stays unchanged until reply 2.
DeviceResult CHolvinParmDetailStatus::ParseReadReply1() {
  const DeviceResult check = CheckReplyStatus();
  if (!IsAcceptedRead(check)) return FailRead(check);
  DecodeFlagBytesPart(0, &m_reply[3], m_pendingFlags);
  SetDeviceStatusBits(m_reply[2]);
  OnFlagsDecoded(m_pendingFlags);
  return kDone;
}

// Completes the pending set, then commits it and marks the parameter valid in one step.
DeviceResult CHolvinParmDetailStatus::ParseReadReply2() {
  const DeviceResult check = CheckReplyStatus();
  if (!IsAcceptedRead(check)) return FailRead(check);
  DecodeFlagBytesPart(1, &m_reply[3], m_pendingFlags);
  SetDeviceStatusBits(m_reply[2]);
  m_flags = m_pendingFlags;
  m_status = PARM_VALID;
  return DeliverFlags(kDone);
}

// A state machine called repeatedly. Phase 0 waits for the database, passes flags from database
// byte 22 to the link without committing them, and marks the status unknown. Phase 1 waits for a
// nonzero m_period. Phase 2 starts a read once more than two periods have passed; with m_period
// 500, that is more than 1000 ticks. Phase 3 waits for that read to finish.
DeviceResult CHolvinParmDetailStatus::DecodeFromUpload() {
  if (m_status == PARM_UNAVAILABLE || m_link == nullptr) return kDone;
  const uint32_t now = TickCount();
  switch (m_uploadPhase) {
    case 0:
      if (!m_link->IsDatabaseLoaded()) return kDone;
      if (m_link->TestDatabaseBits(22, 3) && m_link->TestDatabaseBits(38, 3)) {
        ParmFlags scratch{};
        DecodeFlagBytesPart(0, m_link->GetDatabaseByte(22), scratch);
        OnFlagsDecoded(scratch);
      }
      m_status = PARM_UNKNOWN;
      m_flags[kFlagUnknownMarker] = 1;
      NotifyChanged();
      m_uploadPhase = 1;
      break;
    case 1:
      if (m_period != 0) m_uploadPhase = 2;
      break;
    case 2:
      // A period reset to zero stops the polling and returns to waiting, with the flags marked
      // unknown.
      if (m_period == 0) {
        m_status = PARM_UNKNOWN;
        m_flags[kFlagUnknownMarker] = 1;
        NotifyChanged();
        m_waitTick = 0;
        m_uploadPhase = 1;
      } else if (now - m_waitTick > 2u * m_period) {
        ParmFlags ignored{};
        if (GetFlagsEx(ignored, 4) == kStarted) {
          m_waitTick = now;
          m_uploadPhase = 3;
        }
      }
      break;
    case 3: {
      const ParmOpState state = GetReadState(1);
      // A done state, or any state above 99, ends the wait, and polling resumes.
      if (state == PARM_OP_DONE || state > 99) m_uploadPhase = 2;
      break;
    }
    default:
      m_uploadPhase = 0;
      break;
  }
  return kDone;
}

// ---- Texts, commands and calibration steps --------------------------------------------------------------

#define KIV_MAGFLOW_TEXT_CTOR(Name)                                                               \
  CFenwaParm##Name::CFenwaParm##Name(CDevObj* owner, CCommObj* link, uint16_t languageCode,       \
                                     const std::string& initial) {                               \
    m_access = PARM_READABLE | PARM_WRITABLE;                                                     \
    TextValue(owner, link, languageCode, initial);                                                \
  }
// Each expansion defines a readable and writable text parameter constructor that starts from the
// given text.
KIV_MAGFLOW_TEXT_CTOR(ScratchPad)
KIV_MAGFLOW_TEXT_CTOR(Reference)
KIV_MAGFLOW_TEXT_CTOR(Notes)
#undef KIV_MAGFLOW_TEXT_CTOR

#define KIV_MAGFLOW_WRITE_ONLY_CTOR(Name, Form)                                                     \
  CFenwaParm##Name::CFenwaParm##Name(CDevObj* owner, CCommObj* link, uint16_t languageCode) {      \
    m_access = PARM_WRITABLE;                                                                      \
    Form(owner, link, languageCode);                                                               \
  }
KIV_MAGFLOW_WRITE_ONLY_CTOR(SetOutput, CommandForm)
KIV_MAGFLOW_WRITE_ONLY_CTOR(ClearOutput, CommandForm)
KIV_MAGFLOW_WRITE_ONLY_CTOR(WriteToNonVolatileMemory, CommandForm)
KIV_MAGFLOW_WRITE_ONLY_CTOR(CorrectInput, CalibrationStepForm)
KIV_MAGFLOW_WRITE_ONLY_CTOR(Increment0PctCalibration, CalibrationStepForm)
KIV_MAGFLOW_WRITE_ONLY_CTOR(Increment100PctCalibration, CalibrationStepForm)
KIV_MAGFLOW_WRITE_ONLY_CTOR(Decrement0PctCalibration, CalibrationStepForm)
KIV_MAGFLOW_WRITE_ONLY_CTOR(Decrement100PctCalibration, CalibrationStepForm)
KIV_MAGFLOW_WRITE_ONLY_CTOR(Correct0PctJumpCalibration, CalibrationStepForm)
KIV_MAGFLOW_WRITE_ONLY_CTOR(Correct100PctJumpCalibration, CalibrationStepForm)
#undef KIV_MAGFLOW_WRITE_ONLY_CTOR
