#include "models/magflow/magflow_identity_parameters.h"

#include <cctype>

#include "core/comm_obj.h"
#include "core/host.h"
#include "core/link_types.h"
#include "models/magflow/magflow_detector_parameters.h"

using namespace parm_result;

namespace {

// Damping steps in seconds for codes 0, 3, ..., 27, and the boundaries between them.
constexpr int kDampingSteps = 10;
constexpr double kDampingSeconds[kDampingSteps] = {0, 0.5, 1, 2, 3, 4, 5, 10, 50, 100};
constexpr double kDampingBoundaries[kDampingSteps - 1] = {0.25, 0.75, 1.5, 2.5, 3.5, 4.5, 7.5, 30, 75};
constexpr uint8_t kDampingCodeStep = 3;

// Sensor type choices 0-4 and their device codes.
constexpr uint8_t kSensorCodes[] = {0, 1, 2, 6, 7};

// Holvin PV Type: the PV bits (number of PVs - 1) and the SV bits.
constexpr uint8_t kPvBits[4] = {0x80, 0xC0, 0xE0, 0xF0};
constexpr uint8_t kSvBits[4] = {0x00, 0x08, 0x04, 0x0C};

// Twelve times the Upper Range Limit in display units; `unreadable` when it cannot be read,
// `noNumber` when it has none.
double TwelveRangeLimits(const CParameter& self, double unreadable, double noNumber) {
  double limit = PARM_NO_VALUE;
  const DeviceResult r = MagflowPartnerNumber(self, magflow_id::kUpperRangeLimit, 1, limit);
  if (r == kValueUnknown) return noNumber;
  if (r != kDone) return unreadable;
  if (IsNoNumber(limit)) return noNumber;
  return 12.0 * limit;
}

double Negated(double limit) { return IsNoNumber(limit) ? limit : -limit; }

// The mode-byte request of the Holvin Tessel Mode and Communication Mode.
DeviceResult BuildHolvinModeByte(CParameter& self, int16_t pending, ParmFrame& request) {
  return BuildGroupRequest(
      self, {pending, PARM_NO_VALUE}, request,
      {0x00, 0x08, 0x02, 0xB1, 0x04, 0x03, 0x00, 0xFF, 0xFF, 0xFF},
      {{magflow_id::kTesselMode, 5, GroupSlot::kChoiceCode},
       {magflow_id::kCommunicationMode, 5, GroupSlot::kChoiceCode},
       {magflow_id::kPvType, 6, GroupSlot::kChoiceCode}});
}

}  // namespace

// ---- PV Range --------------------------------------------------------------------------------

CParmPvRange::CParmPvRange()
    : CParmChoiceGroup(magflow_id::kPvRange, magflow_text::kPvRangeName, magflow_text::kPvRangeBase,
                       {0, 1}, 0) {
  m_access = PARM_READABLE;
}

DeviceResult CParmPvRange::DecodeChoice(uint8_t byte, int16_t& out) {
  out = (byte & 0x80) ? 1 : 0;
  return kDone;
}

DeviceResult CParmPvRange::DecodeFromUpload() { return DecodeImageByte(kImageByte, kUnknownChoice); }

// ---- Tag ID -----------------------------------------------------------------------------------

CFenwaParmTagId::CFenwaParmTagId(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                 const std::string& initial) {
  m_access = PARM_READABLE | PARM_WRITABLE;
  TextValue(owner, link, languageCode, initial);
}

DeviceResult CFenwaParmTagId::ParseValueText(const std::string& text) {
  std::string tag;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    const char upper = static_cast<char>(std::toupper(u));
    const bool kept = std::isalnum(u) || c == '-' || c == '.' || c == '/';
    tag.push_back(kept ? upper : ' ');
  }
  TrimTrailingWhiteSpace(tag);
  m_pendingText = tag;
  return kDone;
}

// ---- Range values ---------------------------------------------------------------------------------

double CFenwaParmLowerRangeValue::GetUpperLimit() { return 0.0; }
double CFenwaParmLowerRangeValue::GetLowerLimit() { return 0.0; }

CFenwaParmSpan::CFenwaParmSpan(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial) {
  m_access = PARM_READABLE;
  NumberValue(owner, link, languageCode, initial);
}

double CFenwaParmSpan::GetUpperLimit() { return TwelveRangeLimits(*this, PARM_NO_VALUE, PARM_NO_VALUE); }
double CFenwaParmSpan::GetLowerLimit() { return Negated(GetUpperLimit()); }

DeviceResult CFenwaParmUpperRangeValue::BuildWriteRequest1() {
  double lower = 0.0;
  if (DeviceResult r = MagflowPartnerNumber(*this, magflow_id::kLowerRangeValue, 3, lower)) return r;
  FillFrame(m_request, {0x00, 0x08, 0x02, 0x11});
  PutMagflowNumber(lower, &m_request[4]);
  PutMagflowNumber(m_pendingNumber - lower, &m_request[7]);
  return kDone;
}

double CFenwaParmUpperRangeValue::GetUpperLimit() { return TwelveRangeLimits(*this, 1e38, 1e38); }
double CFenwaParmUpperRangeValue::GetLowerLimit() {
  const double upper = GetUpperLimit();
  return upper >= 1e38 ? upper : -upper;
}

// ---- Upper and Lower Range Limit --------------------------------------------------------------------

CFenwaParmUpperRangeLimit::CFenwaParmUpperRangeLimit(CDevObj* owner, CCommObj* link,
                                                     uint16_t languageCode, double initial) {
  m_access = PARM_READABLE;
  NumberValue(owner, link, languageCode, initial);
}

DeviceResult CFenwaParmUpperRangeLimit::Recalc() {
  double diameter = 0.0;
  int16_t sensor = 0;
  const bool known =
      MagflowPartnerNumber(*this, magflow_id::kDetectorDiameterSize, 1, diameter) == kDone &&
      MagflowPartnerChoice(*this, magflow_id::kSensorType, 1, sensor) == kDone;
  double flow = PARM_NO_VALUE;
  if (known) {
    double dummies = 0.0;
    if (m_countsDummies && sensor == 2) {
      if (MagflowPartnerNumber(*this, magflow_id::kNumberOfDummies, 1, dummies) != kDone) dummies = 0.0;
    }
    flow = diameter * diameter * kFlowAtOneMetrePerSecond * (dummies + 1.0);
  }
  // Only a change is reported, so that an unknown limit does not re-notify its dependants
  // on every poll.
  const uint16_t status = known ? PARM_VALID : PARM_UNKNOWN;
  if (flow != m_number || m_status != status) {
    m_number = flow;
    m_status = status;
    NotifyChanged();
  }
  return kDone;
}

DeviceResult CFenwaParmUpperRangeLimit::ToDisplay(double internal, double& display) {
  return MagflowThroughUnits(*this, magflow_id::kEngUnitsPv1, internal, false, display);
}

void CFenwaParmUpperRangeLimit::NotifyChanged() {
  CParameter::NotifyChanged();
  MagflowNotifyEach(*this, {magflow_id::kLowerRangeValue, magflow_id::kSpan, magflow_id::kUpperRangeValue,
                            magflow_id::kLowerRangeLimit});
  if (m_countsDummies) MagflowNotifyEach(*this, {magflow_id::kSpan2Pv1, magflow_id::kUrv2Pv1});
}

// ---- Damping --------------------------------------------------------------------------------------

CFenwaParmDamping::CFenwaParmDamping(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                     double initial) {
  m_lowerLimit = 0.0;
  m_upperLimit = 100.0;
  m_access = PARM_READABLE | PARM_WRITABLE;
  NumberValue(owner, link, languageCode, initial);
}

DeviceResult CFenwaParmDamping::DecodeCodedNumber(uint8_t code, double& out) {
  const uint8_t value = code & 0x7F;
  out = PARM_NO_VALUE;
  if (value % kDampingCodeStep == 0 && value / kDampingCodeStep < kDampingSteps) {
    out = kDampingSeconds[value / kDampingCodeStep];
  }
  RecordNumberText(out);
  return kDone;
}

DeviceResult CFenwaParmDamping::EncodeCodedNumber(double value, uint8_t* destination) {
  int step = 0;
  while (step < kDampingSteps - 1 && !(value < kDampingBoundaries[step])) ++step;
  *destination = static_cast<uint8_t>(step * kDampingCodeStep);
  return kDone;
}

DeviceResult CFenwaParmDamping::BuildWriteRequest1() {
  uint8_t code = 0;
  EncodeCodedNumber(m_pendingNumber, &code);
  FillFrame(m_request, {0x00, 0x03, 0x02, 0x31, code});
  return kDone;
}

CGarroxParmDamping::CGarroxParmDamping(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                       double initial)
    : CDeviceNumberWire<CFenwaParmDamping>(owner, link, languageCode, initial) {
  m_writeStepCount = 6;
}

DeviceResult CGarroxParmDamping::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  m_number = PARM_NO_VALUE;
  if (m_link->TestDatabaseBits(15, 1)) {
    DecodeCodedNumber(*m_link->GetDatabaseByte(15), m_number);
    if (IsNoNumber(m_number) && m_link->TestDatabaseBits(195, 3)) {
      DecodeNumber(m_link->GetDatabaseByte(195), m_number);
    }
  }
  m_status = IsNoNumber(m_number) ? PARM_UNKNOWN : PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CGarroxParmDamping::Commit() {
  m_number = m_pendingNumber;
  m_writeState = PARM_OP_DONE;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CGarroxParmDamping::WriteReceive() {
  if (m_link == nullptr) {
    m_writeState = kOffline;
    return kDone;
  }
  if (m_link->GetState() != LINK_REPLY_READY) return 1;
  const short received = m_link->Receive(m_reply.data());
  DeviceResult result = static_cast<DeviceResult>(received);
  if (received == 0) {
    result = BuildWriteStep();
    const bool numberStep = m_step == 2 || m_step == 4;
    if (m_step == 2 && result == kDone) {
      m_step = 3;
      return 1;
    }
    if (numberStep && result == kInvalidOperation) {
      // The device does not take the damping as a number: the coded step follows.
      m_step = 5;
      return 1;
    }
  }
  m_writeState = result;
  if (result == kDone) NotifyChanged();
  m_link->SetBusy(0);
  return kDone;
}

DeviceResult CGarroxParmDamping::BuildWriteRequest1() {
  FillFrame(m_request, {0x00, 0x03, 0x02, 0x31, kNumberFollows});
  return kDone;
}

DeviceResult CGarroxParmDamping::BuildWriteRequest2() {
  FillFrame(m_request, {0x00, 0x06, 0x02, 0xF1, 0x6C});
  EncodeNumber(m_pendingNumber, &m_request[5]);
  return kDone;
}

DeviceResult CGarroxParmDamping::BuildWriteRequest3() { return CFenwaParmDamping::BuildWriteRequest1(); }

DeviceResult CGarroxParmDamping::ParseWriteReply1() { return CheckReplyStatus(); }

DeviceResult CGarroxParmDamping::ParseWriteReply2() {
  if (DeviceResult r = CheckReplyStatus()) return r;
  m_number = m_pendingNumber;
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  return kDone;
}

DeviceResult CGarroxParmDamping::ParseWriteReply3() {
  if (DeviceResult r = CheckReplyStatus()) return r;
  uint8_t code = 0;
  EncodeCodedNumber(m_pendingNumber, &code);
  DecodeCodedNumber(code, m_number);
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  return kDone;
}

// ---- Identity texts and Transmitter Type ------------------------------------------------------------

CFenwaParmTransmitterType::CFenwaParmTransmitterType(CDevObj* owner, CCommObj* link,
                                                     uint16_t languageCode, int16_t initial) {
  m_access = PARM_READABLE;
  ChoiceValue(owner, link, languageCode, initial, transmitter_type::kUnidentified);
}

// ---- Sensor Type ---------------------------------------------------------------------------------------

CFenwaParmSensorType::CFenwaParmSensorType(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                           int16_t initial) {
  for (int16_t v = 0; v < 5; ++v) m_table[static_cast<size_t>(v)] = v;
  m_count = 3;
  m_choiceTextBase = magflow_text::kSensorTypeBase;
  m_pendingChoice = 0;
  m_access = PARM_READABLE | PARM_WRITABLE;
  ChoiceValue(owner, link, languageCode, initial, kUnknownChoice);
}

int CFenwaParmSensorType::GetChoiceValues(std::vector<int16_t>& out) {
  out.assign(m_table.begin(), m_table.begin() + m_count);
  return m_count;
}

int CFenwaParmSensorType::GetLimits(std::vector<double>& out) {
  out.assign(m_table.begin(), m_table.begin() + m_count);
  return m_count;
}

DeviceResult CFenwaParmSensorType::DecodeChoice(uint8_t byte, int16_t& out) {
  out = kUnknownChoice;
  if (byte & 0x08) return kDone;
  for (int16_t v = 0; v < 5; ++v) {
    if ((byte & 0x0F) == kSensorCodes[v]) out = v;
  }
  return kDone;
}

DeviceResult CFenwaParmSensorType::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value >= 0 && value < 5 ? kSensorCodes[value] : 0x00;
  return kDone;
}

bool CFenwaParmSensorType::IsValidChoice(int16_t value) {
  if (m_count == 0) return false;
  return static_cast<uint16_t>(value) >= static_cast<uint16_t>(m_table[0]) &&
         static_cast<uint16_t>(value) <= static_cast<uint16_t>(m_table[m_count - 1u]);
}

DeviceResult CFenwaParmSensorType::BuildWriteRequest1() {
  return BuildDetectorGroupRequest(*this, {m_pendingChoice, PARM_NO_VALUE}, m_request, m_withDummies);
}

DeviceResult CFenwaParmSensorType::ParseWriteReply1() {
  if (DeviceResult r = CheckReplyStatus()) return r;
  m_choice = m_pendingChoice;
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  return StoreRangeLimitFromReply(*this, m_reply);
}

DeviceResult CFenwaParmSensorType::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  NotifyChanged();
  if (m_link->TestDatabaseBits(kImageByte, 1)) {
    DecodeChoice(*m_link->GetDatabaseByte(kImageByte), m_choice);
    m_status = m_choice == kUnknownChoice ? PARM_UNKNOWN : PARM_VALID;
  } else {
    m_choice = kUnknownChoice;
    m_status = PARM_UNKNOWN;
  }
  return kDone;
}

// ---- The mode byte ------------------------------------------------------------------------------------

DeviceResult CHolvinParmTesselMode::BuildWriteRequest1() {
  return BuildHolvinModeByte(*this, m_pendingChoice, m_request);
}

DeviceResult CHolvinParmCommunicationMode::BuildWriteRequest1() {
  return BuildHolvinModeByte(*this, m_pendingChoice, m_request);
}

CHolvinParmPvType::CHolvinParmPvType(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                     int16_t initial)
    : CGarroxParmPvType(owner, link, languageCode, initial) {
  m_choiceTextBase = magflow_text::kHolvinPvTypeBase;
}

int CHolvinParmPvType::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  for (int16_t v = 0; v < kChoiceCount; ++v) out.push_back(v);
  return kChoiceCount;
}

int CHolvinParmPvType::GetLimits(std::vector<double>& out) {
  out.clear();
  for (int v = 0; v < kChoiceCount; ++v) out.push_back(v);
  return kChoiceCount;
}

DeviceResult CHolvinParmPvType::DecodeChoice(uint8_t byte, int16_t& out) {
  out = kUnknownChoice;
  for (int16_t v = 0; v < kChoiceCount; ++v) {
    if (byte == (kPvBits[v % 4] | kSvBits[v / 4])) out = v;
  }
  return kDone;
}

DeviceResult CHolvinParmPvType::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value >= 0 && value < kChoiceCount ? static_cast<uint8_t>(kPvBits[value % 4] | kSvBits[value / 4])
                                                    : 0x00;
  return kDone;
}

bool CHolvinParmPvType::IsValidChoice(int16_t value) { return value >= 0 && value < kChoiceCount; }

DeviceResult CHolvinParmPvType::FormatValueText(std::string& out) {
  return FormatChoice(out, magflow_text::kHolvinPvTypeBase);
}

DeviceResult CHolvinParmPvType::ParseValueText(const std::string& text) {
  return ParseChoice(text, magflow_text::kHolvinPvTypeBase);
}

bool CHolvinParmPvType::IsValidText(std::string& text) {
  return IsValidChoiceText(text, magflow_text::kHolvinPvTypeBase);
}

DeviceResult CHolvinParmPvType::BuildWriteRequest1() {
  return BuildGroupRequest(*this, {m_pendingChoice, PARM_NO_VALUE}, m_request,
                           {0x00, 0x08, 0x02, 0xB1, 0x04, 0x03, 0x00, 0xDF, 0xFF, 0xFF},
                           {{magflow_id::kTesselMode, 5, GroupSlot::kChoiceCode},
                            {magflow_id::kCommunicationMode, 5, GroupSlot::kChoiceCode},
                            {magflow_id::kPvType, 6, GroupSlot::kChoiceCode}});
}

DeviceResult CHolvinParmPvType::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  if (!m_link->TestDatabaseBits(32, 2)) {
    m_choice = kUnknownChoice;
    m_status = PARM_UNKNOWN;
  } else if ((*m_link->GetDatabaseByte(32) & 0x03) == 0x03) {
    DecodeChoice(*m_link->GetDatabaseByte(33), m_choice);
    m_status = m_choice == kUnknownChoice ? PARM_UNKNOWN : PARM_VALID;
  }
  // Otherwise the byte does not hold a PV type: the value stays unread.
  NotifyChanged();
  return kDone;
}
