// Elvix identity, range, damping, sensor, PV Type and live-value parameters.

#include "models/pressure_temperature_mv/elvix_basic_parameters.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "catalogue/parameter_groups_support.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/link_types.h"

using namespace parm_result;

namespace {

constexpr uint16_t kReadWrite = PARM_READABLE | PARM_WRITABLE;
constexpr uint16_t kReadOnly = PARM_READABLE;
constexpr uint8_t kFiller = 0xFF;

// Reads the value of an owner's parameter; a missing one answers 231, a failed read 111.
DeviceResult PartnerChoice(const CParameter& self, uint16_t id, int16_t& out) {
  CDevObj* owner = self.GetOwner();
  CParameter* partner = owner != nullptr ? owner->GetParameter(id) : nullptr;
  if (partner == nullptr) return kMissingParameter;
  if (partner->GetChoiceEx(out, 3) != kDone) return kIncompleteData;
  return kDone;
}

}  // namespace

// ---- Constructor-only classes ---------------------------------------------------------------

#define KIV_ELVIX_TEXT(Name)                                                          \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode,                   \
             const std::string& initialValue) {                                       \
    Attach(owner, link, languageCode);                                                \
    InitText(initialValue);                                                           \
  }
#define KIV_ELVIX_NUMBER(Name, pv)                                                    \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue) { \
    Attach(owner, link, languageCode);                                                \
    InitNumber(initialValue);                                                         \
    if (pv != 0) AppendPvSuffix(pv);                                                  \
  }

KIV_ELVIX_TEXT(CElvixParmTagId)
KIV_ELVIX_NUMBER(CElvixParmLowerRangeValue, 1)
KIV_ELVIX_NUMBER(CElvixParmLowerRangeValuePv2, 2)
KIV_ELVIX_NUMBER(CElvixParmLowerRangeValuePv3, 3)
KIV_ELVIX_NUMBER(CElvixParmLowerRangeValuePv4, 4)
KIV_ELVIX_NUMBER(CElvixParmSpan, 1)
KIV_ELVIX_NUMBER(CElvixParmSpanPv2, 2)
KIV_ELVIX_NUMBER(CElvixParmSpanPv3, 3)
KIV_ELVIX_NUMBER(CElvixParmSpanPv4, 4)
KIV_ELVIX_NUMBER(CElvixParmUpperRangeValue, 1)
KIV_ELVIX_NUMBER(CElvixParmUpperRangeValuePv2, 2)
KIV_ELVIX_NUMBER(CElvixParmUpperRangeValuePv3, 3)
KIV_ELVIX_NUMBER(CElvixParmUpperRangeValuePv4, 4)
KIV_ELVIX_CHOICE_CONSTRUCTOR(CElvixParmConformity, 2)
KIV_ELVIX_TEXT(CElvixParmScratchPad)
KIV_ELVIX_TEXT(CElvixParmReference)
KIV_ELVIX_TEXT(CElvixParmNotes)

#undef KIV_ELVIX_TEXT

// Damping: the largest step of each PV's table is its upper limit.
#define KIV_ELVIX_DAMPING(Name, pv, upper)                                            \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue) { \
    Attach(owner, link, languageCode);                                                \
    InitNumber(initialValue);                                                         \
    AppendPvSuffix(pv);                                                               \
    m_lowerLimit = 0.0;                                                               \
    m_upperLimit = upper;                                                             \
  }
KIV_ELVIX_DAMPING(CElvixParmDamping, 1, 32.0)
KIV_ELVIX_DAMPING(CElvixParmDampingPv2, 2, 32.0)
KIV_ELVIX_DAMPING(CElvixParmDampingPv3, 3, 102.3)
KIV_ELVIX_DAMPING(CElvixParmDampingPv4, 4, 100.0)
#undef KIV_ELVIX_DAMPING

// Identity texts the device reports: read-only.
#define KIV_ELVIX_READ_ONLY_TEXT(Name)                                                \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode,                   \
             const std::string& initialValue) {                                       \
    Attach(owner, link, languageCode);                                                \
    InitText(initialValue);                                                           \
    m_access = PARM_READABLE;                                                         \
  }
KIV_ELVIX_READ_ONLY_TEXT(CElvixParmFirmwareVersion)
KIV_ELVIX_READ_ONLY_TEXT(CElvixParmSerialNumber)
#undef KIV_ELVIX_READ_ONLY_TEXT

CElvixParmTransmitterType::CElvixParmTransmitterType(CDevObj* owner, CCommObj* link,
                                                     uint16_t languageCode, int16_t initialValue) {
  Attach(owner, link, languageCode);
  InitChoice(initialValue, transmitter_type::kUnidentified);
  m_access = PARM_READABLE;
}

CElvixParmFailsafeAnalogDirection::CElvixParmFailsafeAnalogDirection(CDevObj* owner,
                                                                     CCommObj* link,
                                                                     uint16_t languageCode,
                                                                     int16_t initialValue) {
  Attach(owner, link, languageCode);
  InitChoice(initialValue, 2);
  m_access = link != nullptr ? kReadOnly : kReadWrite;
}

// ---- Range limits ---------------------------------------------------------------------------

// Limits the device computes: read-only online, writable offline.
#define KIV_ELVIX_DEVICE_LIMIT(Name, pv)                                              \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue) { \
    Attach(owner, link, languageCode);                                                \
    InitNumber(initialValue);                                                         \
    AppendPvSuffix(pv);                                                               \
    m_access = link != nullptr ? kReadOnly : kReadWrite;                          \
  }
KIV_ELVIX_DEVICE_LIMIT(CElvixParmUpperRangeLimit, 1)
KIV_ELVIX_DEVICE_LIMIT(CElvixParmUpperRangeLimitPv2, 2)
KIV_ELVIX_DEVICE_LIMIT(CElvixParmUpperRangeLimitPv3, 3)
KIV_ELVIX_DEVICE_LIMIT(CElvixParmLowerRangeLimit, 1)
KIV_ELVIX_DEVICE_LIMIT(CElvixParmLowerRangeLimitPv2, 2)
KIV_ELVIX_DEVICE_LIMIT(CElvixParmLowerRangeLimitPv3, 3)
KIV_ELVIX_DEVICE_LIMIT(CElvixParmLowerRangeLimitPv4, 4)
#undef KIV_ELVIX_DEVICE_LIMIT

CElvixParmUpperRangeLimitPv4::CElvixParmUpperRangeLimitPv4(CDevObj* owner, CCommObj* link,
                                                           uint16_t languageCode,
                                                           double initialValue) {
  Attach(owner, link, languageCode);
  InitNumber(initialValue);
  AppendPvSuffix(4);
  m_access = kReadWrite;
}

DeviceResult CElvixParmUpperRangeLimitPv4::BuildWriteRequest1() {
  m_request.fill(0);
  const uint8_t head[] = {0x00, 0x06, 0x02, 0xF1, kUrlSelector};
  std::memcpy(m_request.data(), head, sizeof head);
  EncodeNumber(m_pendingNumber, &m_request[sizeof head]);
  return kDone;
}

// ---- Sensor Type ----------------------------------------------------------------------------

namespace {
constexpr std::array<int16_t, 5> kSensorChoices = {0, 1, 2, 5, 10};
constexpr uint8_t kSensorCodeBits = 0x1F;
constexpr uint8_t kRtdCode = 0x11;
}  // namespace

CElvixParmSensorType::CElvixParmSensorType(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                           int16_t initialChoice) {
  Attach(owner, link, languageCode);
  InitChoice(initialChoice, kUnknownChoice);
  m_access = kReadWrite;
  m_choiceTextBase = kTextBase;
  m_pendingChoice = kRtdPt100;
  m_writeStepCount = kWriteSteps;
}

int CElvixParmSensorType::GetChoiceValues(std::vector<int16_t>& out) {
  out.assign(kSensorChoices.begin(), kSensorChoices.end());
  return static_cast<int>(out.size());
}

int CElvixParmSensorType::GetLimits(std::vector<double>& out) { return ChoiceLimits(*this, out); }

DeviceResult CElvixParmSensorType::DecodeChoice(uint8_t byte, int16_t& out) {
  const uint8_t code = byte & kSensorCodeBits;
  switch (code) {
    case 0: case 1: case 2: case 5: out = code; break;
    case kRtdCode: out = kRtdPt100; break;
    default: out = kUnknownChoice; break;
  }
  return kDone;
}

DeviceResult CElvixParmSensorType::EncodeChoice(int16_t value, uint8_t* destination) {
  switch (value) {
    case 1: case 2: case 5: *destination = static_cast<uint8_t>(value); break;
    case kRtdPt100: *destination = kRtdCode; break;
    default: *destination = 0x00; break;
  }
  return kDone;
}

int CElvixParmSensorType::ClassifyValue(int16_t choice) { return choice == kRtdPt100 ? 1 : 0; }

bool CElvixParmSensorType::IsValidChoice(int16_t value) {
  return std::find(kSensorChoices.begin(), kSensorChoices.end(), value) != kSensorChoices.end();
}

bool CElvixParmSensorType::IsValidText(std::string& text) {
  int16_t value = 0;
  if (TextToChoice(value, kTextBase, text) != kDone) return false;
  return IsValidChoice(value);
}

DeviceResult CElvixParmSensorType::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  m_choice = kUnknownChoice;
  if (m_link->TestDatabaseBits(kImageByte, 1)) DecodeChoice(*m_link->GetDatabaseByte(kImageByte), m_choice);
  m_status = m_choice == kUnknownChoice ? PARM_UNKNOWN : PARM_VALID;
  NotifyChanged();
  return kDone;
}

void CElvixParmSensorType::NotifyChanged() {
  CParameter::NotifyChanged();
  if (CParameter* units = FindParameter(elvix_id::kEngUnitsPv3)) units->NotifyAndRecalc();
}

DeviceResult CElvixParmSensorType::BuildWriteRequest1() {
  int16_t lineFilter = 0;
  if (DeviceResult r = PartnerChoice(*this, elvix_id::kLineFilter, lineFilter)) return r;
  uint8_t configuration = 0;
  EncodeChoice(m_pendingChoice, &configuration);
  for (uint16_t id : {elvix_id::kColdJunctionSelection, elvix_id::kTcFaultDetect, elvix_id::kOutput}) {
    int16_t choice = 0;
    if (DeviceResult r = PartnerChoice(*this, id, choice)) return r;
    uint8_t bits = 0;
    FindParameter(id)->EncodeChoice(choice, &bits);
    configuration |= bits;
  }
  uint8_t filterCode = 0;
  FindParameter(elvix_id::kLineFilter)->EncodeChoice(lineFilter, &filterCode);
  m_request.fill(0);
  const uint8_t frame[] = {0x00, 0x08, 0x02, 0xB1, 0x05, filterCode, configuration,
                           kFiller, kFiller, kFiller};
  std::memcpy(m_request.data(), frame, sizeof frame);
  return kDone;
}

DeviceResult CElvixParmSensorType::ParseWriteReply1() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  m_choice = m_pendingChoice;
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  return kDone;
}

// ---- PV Type --------------------------------------------------------------------------------

namespace {
// Device code of each PV Type choice: one bit per active variable (PV1 bit 7 ... PV4 bit 4,
// the secondary variable bit 3).
constexpr std::array<uint8_t, CElvixParmPvType::kChoiceCount> kPvTypeCodes = {
    0x80, 0xC0, 0xE0, 0xF0, 0x88, 0xC8, 0xE8, 0xF8};
// Both low bits of image byte 32 set: byte 33 holds the PV Type.
constexpr uint8_t kPvTypePresentBits = 0x03;
}  // namespace

CElvixParmPvType::CElvixParmPvType(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                   int16_t initialChoice) {
  Attach(owner, link, languageCode);
  InitChoice(initialChoice, kUnknownChoice);
  m_choiceTextBase = kTextBase;
  m_pendingChoice = 0;
}

int CElvixParmPvType::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  for (int16_t v = 0; v < kChoiceCount; ++v) out.push_back(v);
  return kChoiceCount;
}

int CElvixParmPvType::GetLimits(std::vector<double>& out) { return ChoiceLimits(*this, out); }

DeviceResult CElvixParmPvType::DecodeChoice(uint8_t byte, int16_t& out) {
  out = kUnknownChoice;
  for (int v = 0; v < kChoiceCount; ++v) {
    if (kPvTypeCodes[static_cast<size_t>(v)] == byte) out = static_cast<int16_t>(v);
  }
  return kDone;
}

DeviceResult CElvixParmPvType::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = (value >= 0 && value < kChoiceCount) ? kPvTypeCodes[static_cast<size_t>(value)] : 0x00;
  return kDone;
}

DeviceResult CElvixParmPvType::BuildWriteRequest1() {
  int16_t mode = 0;
  if (DeviceResult r = PartnerChoice(*this, elvix_id::kCommunicationMode, mode)) return r;
  uint8_t modeCode = 0;
  FindParameter(elvix_id::kCommunicationMode)->EncodeChoice(mode, &modeCode);
  uint8_t typeCode = 0;
  EncodeChoice(m_pendingChoice, &typeCode);
  SetRequest({0x00, 0x08, 0x02, 0xB1, 0x04, static_cast<uint8_t>(kModeBase | modeCode), typeCode,
              kFiller, kFiller, kFiller});
  return kDone;
}

DeviceResult CElvixParmPvType::FormatValueText(std::string& out) { return FormatChoice(out, kTextBase); }
DeviceResult CElvixParmPvType::ParseValueText(const std::string& text) { return ParseChoice(text, kTextBase); }
bool CElvixParmPvType::IsValidChoice(int16_t value) { return value >= 0 && value < kChoiceCount; }
bool CElvixParmPvType::IsValidText(std::string& text) { return IsValidChoiceText(text, kTextBase); }

DeviceResult CElvixParmPvType::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  if (!m_link->TestDatabaseBits(kModeImageByte, 2)) {
    m_choice = kUnknownChoice;
    m_status = PARM_UNKNOWN;
  } else if ((*m_link->GetDatabaseByte(kModeImageByte) & kPvTypePresentBits) == kPvTypePresentBits) {
    DecodeChoice(*m_link->GetDatabaseByte(kTypeImageByte), m_choice);
    m_status = m_choice == kUnknownChoice ? PARM_UNKNOWN : PARM_VALID;
  }
  NotifyChanged();
  return kDone;
}

// ---- Live values ----------------------------------------------------------------------------

#define KIV_ELVIX_LIVE(Name, pv)                                                      \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue) { \
    Attach(owner, link, languageCode);                                                \
    m_number = initialValue;                                                          \
    InitLive();                                                                       \
    if (pv != 0) AppendPvSuffix(pv);                                                  \
  }
#define KIV_ELVIX_INPUT(Name, pv)                                                     \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue) { \
    Attach(owner, link, languageCode);                                                \
    InitInput(initialValue);                                                          \
    AppendPvSuffix(pv);                                                               \
  }
KIV_ELVIX_LIVE(CElvixParmPvOutput, 0)
KIV_ELVIX_LIVE(CElvixParmPvOutputPv2, 0)
KIV_ELVIX_LIVE(CElvixParmPvOutputPv3, 0)
KIV_ELVIX_LIVE(CElvixParmPvOutputPv4, 0)
KIV_ELVIX_LIVE(CElvixParmSv, 0)
KIV_ELVIX_INPUT(CElvixParmPvInput, 1)
KIV_ELVIX_INPUT(CElvixParmPvInputPv2, 2)
KIV_ELVIX_INPUT(CElvixParmPvInputPv3, 3)
KIV_ELVIX_INPUT(CElvixParmPvInputPv4, 4)
#undef KIV_ELVIX_LIVE
#undef KIV_ELVIX_INPUT
#undef KIV_ELVIX_NUMBER

std::string CElvixParmPvOutput::GetName() {
  m_name = Host().LoadString(kDeltaPressureText);
  return m_name;
}

double CElvixParmPvInput::GetLowerLimit() {
  const double upper = GetUpperLimit();
  return IsNoNumber(upper) ? PARM_NO_VALUE : -upper;
}

CElvixParmSv44::CElvixParmSv44(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                               double initialValue)
    : CElvixParmSv(owner, link, languageCode, initialValue) {
  m_id = elvix_id::kSv44;
  m_unitsParameterId = elvix_id::kSv3Units;
}

DeviceResult CElvixParmSv44::GetUnitsText(std::string& out) {
  out.clear();
  CParameter* units = FindParameter(elvix_id::kSv3Units);
  if (units == nullptr || units->GetValueText(out, 0) != kDone) {
    out.clear();
    return kNoUnits;
  }
  StripUnitsSuffix(out);
  return kDone;
}

std::string CElvixParmSv44::GetName() {
  CParameter* selection = FindParameter(elvix_id::kColdJunctionSelection);
  int16_t choice = 0;
  if (selection == nullptr || selection->GetChoiceEx(choice, 1) != kDone) {
    m_name.clear();
  } else {
    m_name = Host().LoadString(choice == 1 ? kExternalCjtText : kCjtText);
  }
  return m_name;
}

DeviceResult CElvixParmSv44::ToDisplay(double internal, double& display) {
  return ConvertThroughUnits(m_owner, elvix_id::kSv3Units, internal, display, true);
}

DeviceResult CElvixParmSv44::BuildReadRequest1() {
  m_request.fill(0);
  const uint8_t frame[] = {0x00, 0x03, 0x05, 0xF0, 0x52};
  std::memcpy(m_request.data(), frame, sizeof frame);
  return kDone;
}

bool CElvixParmSv44::TakeLinkValue(uint8_t[4]) { return false; }
bool CElvixParmSv44::GivesUpSlowReads() { return false; }
