// Damping, Conformity, Failsafe Lumac Mode, Failsafe Analog Direction and Tessel Mode:
// damping steps, bit decoders and encoders, and the write requests that carry a shared
// device byte.

#include "catalogue/damping_parameters.h"

#include <cstring>
#include <utility>

#include "catalogue/number_entry.h"
#include "catalogue/parameter_groups_support.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "platform/clock.h"

using namespace parm_result;

namespace {

constexpr int kDampingSteps = 10;
constexpr uint8_t kDampingCodeStep = 3;
constexpr uint8_t kDampingCodeMask = 0x7F;

// The damping steps of a PV, for codes 0, 3, ..., 27, and the thresholds between them.
struct DampingTable {
  double steps[kDampingSteps];
  double thresholds[kDampingSteps - 1];
};

constexpr DampingTable kPv1Damping = {{0, 0.16, 0.32, 0.48, 1, 2, 4, 8, 16, 32},
                                      {0.08, 0.24, 0.4, 0.74, 1.5, 3, 6, 12, 24}};
constexpr DampingTable kPv3Damping = {{0, 0.3, 0.7, 1.5, 3.1, 6.3, 12.7, 25.5, 51.1, 102.3},
                                      {0.15, 0.5, 1.1, 2.3, 4.7, 9.5, 19.1, 38.25, 76.65}};
constexpr DampingTable kPv4Damping = {{0, 0.5, 1, 2, 3, 4, 5, 10, 50, 100},
                                      {0.25, 0.75, 1.5, 2.5, 3.5, 4.5, 7.5, 30, 75}};

struct DampingPv {
  const DampingTable* table;
  unsigned imageByte;
  uint8_t selector;  // PV2-PV4: sub-address of the write (command 241)
};

constexpr DampingPv kDampingPv[4] = {
    {&kPv1Damping, 15, 0}, {&kPv1Damping, 224, 13}, {&kPv3Damping, 225, 14}, {&kPv4Damping, 226, 15}};

constexpr uint16_t kMaxTextLength = 12;

// Write requests: [00][length - 2][02][command]...
constexpr uint8_t kDampingByteWrite[] = {0x00, 0x03, 0x02, 49};
constexpr uint8_t kPvnDampingWrite[] = {0x00, 0x04, 0x02, 241};
constexpr uint8_t kModeByteWrite[] = {0x00, 0x08, 0x02, 177, 4};
constexpr uint8_t kModeByteTail = 0xFF;
constexpr int kModeByteTailLength = 4;

// Image bytes.
constexpr unsigned kImageDampingByte = 15;
constexpr unsigned kImageRangeCode = 21;
constexpr unsigned kImageModeByte = 32;

// PV Type shares the mode byte; its class belongs to another group.
constexpr uint16_t kPvTypeId = 50;

// A device (extended type 16) that needs time after a damping or conformity write: it is
// left alone for a while after each such write, and its missing reply counts as success.
constexpr short kSlowWriteDeviceType = 16;
constexpr uint32_t kSettleAfterWriteMs = 3000;
constexpr uint32_t kSettleAfterNoReplyMs = 7000;

// The reply rule of the damping byte's writes: 0 when the write counts as done (the caller
// then takes the pending value), else the code that ends it. Blocks for the device's
// settling time where it needs one.
DeviceResult SettleDampingByteReply(CCommObj* link, DeviceResult check) {
  const bool slowDevice = link != nullptr && link->GetExtendedDeviceType() == kSlowWriteDeviceType;
  if (check == kDone) {
    if (slowDevice) {
      SleepMs(kSettleAfterWriteMs);
      link->deviceBusyRetries = 0;
    }
    return kDone;
  }
  if (check == kNoResponse && slowDevice) {
    SleepMs(kSettleAfterNoReplyMs);
    link->deviceBusyRetries = 0;
    return kDone;
  }
  return check;
}

// The mode byte of a Failsafe Lumac Mode or Tessel Mode write: the writer's own bits OR the
// bits of its three partners, looked up and read in order.
DeviceResult BuildModeByteRequest(CParameter& writer, int16_t pending, uint16_t firstPartner,
                                  ParmFrame& request) {
  const uint16_t ids[] = {firstPartner, kPvTypeId, parm_id::kCommunicationMode};
  CParameter* partners[3] = {};
  for (int i = 0; i < 3; ++i) {
    partners[i] = OwnerParameter(writer, ids[i]);
    if (partners[i] == nullptr) return kMissingParameter;
  }
  int16_t choices[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (partners[i]->GetChoiceEx(choices[i], 3) != kDone) return kIncompleteData;
  }
  uint8_t mode = 0;
  writer.EncodeChoice(pending, &mode);
  for (int i = 0; i < 3; ++i) {
    uint8_t bits = 0;
    partners[i]->EncodeChoice(choices[i], &bits);
    mode |= bits;
  }
  FillFrame(request, kModeByteWrite, sizeof kModeByteWrite);
  request[sizeof kModeByteWrite] = mode;
  std::memset(&request[sizeof kModeByteWrite + 1], kModeByteTail, kModeByteTailLength);
  return kDone;
}

}  // namespace

// ---- Damping ---------------------------------------------------------------------------------------

CParmDamping::CParmDamping() : CParmDamping(0) {}

CParmDamping::CParmDamping(int pv) : m_pv(pv) {
  m_pendingNumber = 0.0;
  m_id = static_cast<uint16_t>(catalogue_id::kDamping + pv);
  m_kind = PARM_NUMERIC;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(kNameString);
}

CParmDampingPv2::CParmDampingPv2() : CParmDamping(1) {}
CParmDampingPv3::CParmDampingPv3() : CParmDamping(2) {}
CParmDampingPv4::CParmDampingPv4() : CParmDamping(3) {}

DeviceResult CParmDamping::GetUnitsText(std::string& out) {
  return LoadUnitsText(static_cast<unsigned>(m_unitsTextBase + kSecondsText), out);
}

DeviceResult CParmDamping::GetMaxTextLength(uint16_t& length) {
  length = kMaxTextLength;
  return kDone;
}

int CParmDamping::GetLimits(std::vector<double>& out) {
  out = {m_lowerLimit, m_upperLimit};
  return 2;
}

DeviceResult CParmDamping::DecodeCodedNumber(uint8_t code, double& out) {
  const uint8_t value = code & kDampingCodeMask;
  const DampingTable& table = *kDampingPv[m_pv].table;
  out = PARM_NO_VALUE;
  if (value % kDampingCodeStep == 0 && value / kDampingCodeStep < kDampingSteps) {
    out = table.steps[value / kDampingCodeStep];
  }
  RecordNumberText(out);
  return kDone;
}

DeviceResult CParmDamping::EncodeCodedNumber(double value, uint8_t* destination) {
  const DampingTable& table = *kDampingPv[m_pv].table;
  int step = 0;
  while (step < kDampingSteps - 1 && !(value < table.thresholds[step])) ++step;
  *destination = static_cast<uint8_t>(step * kDampingCodeStep);
  return kDone;
}

double CParmDamping::DeviceStep(double value) {
  uint8_t code = 0;
  EncodeCodedNumber(value, &code);
  double step = PARM_NO_VALUE;
  DecodeCodedNumber(code, step);
  return step;
}

DeviceResult CParmDamping::Commit() {
  m_number = DeviceStep(m_pendingNumber);
  m_writeState = PARM_OP_DONE;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmDamping::BuildWriteRequest1() {
  uint8_t code = 0;
  EncodeCodedNumber(m_pendingNumber, &code);
  if (m_pv == 0) {
    CParameter* conformity = OwnerParameter(*this, catalogue_id::kConformity);
    if (conformity == nullptr) return kMissingParameter;
    int16_t choice = 0;
    if (conformity->GetChoiceEx(choice, 3) != kDone) return kIncompleteData;
    uint8_t bit = 0;
    conformity->EncodeChoice(choice, &bit);
    FillFrame(m_request, kDampingByteWrite, sizeof kDampingByteWrite);
    m_request[sizeof kDampingByteWrite] = static_cast<uint8_t>(code | bit);
    return kDone;
  }
  FillFrame(m_request, kPvnDampingWrite, sizeof kPvnDampingWrite);
  m_request[sizeof kPvnDampingWrite] = kDampingPv[m_pv].selector;
  m_request[sizeof kPvnDampingWrite + 1] = code;
  return kDone;
}

DeviceResult CParmDamping::ParseWriteReply1() {
  const DeviceResult check = CheckReplyStatus();
  if (check == kDone) SetDeviceStatusBits(m_reply[2]);
  if (DeviceResult r = SettleDampingByteReply(m_link, check)) return r;
  m_number = DeviceStep(m_pendingNumber);
  m_status = PARM_VALID;
  return kDone;
}

DeviceResult CParmDamping::FormatValueText(std::string& out) {
  FormatNumber(m_number, out);
  return kDone;
}

DeviceResult CParmDamping::ParseValueText(const std::string& text) {
  if (!IsValidNumberText(text)) return kInvalidFloat;
  m_pendingNumber = ParseNumber(text);
  return kDone;
}

bool CParmDamping::IsValidNumber(double& value) {
  return m_lowerLimit <= value && value <= m_upperLimit;
}

bool CParmDamping::IsValidText(std::string& text) { return IsValidNumberEntry(*this, text); }

DeviceResult CParmDamping::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  const auto at = static_cast<unsigned short>(kDampingPv[m_pv].imageByte);
  m_number = PARM_NO_VALUE;
  if (m_link->TestDatabaseBits(at, 1)) DecodeCodedNumber(*m_link->GetDatabaseByte(at), m_number);
  m_status = IsNoNumber(m_number) ? PARM_UNKNOWN : PARM_VALID;
  NotifyChanged();
  return kDone;
}

// ---- Choice settings in bits of an image byte ------------------------------------------------

CParmByteChoice::CParmByteChoice(uint16_t id, uint16_t nameString, uint16_t textBase,
                                 std::vector<int16_t> values, unsigned imageByte,
                                 int16_t unknownChoice)
    : m_imageByte(imageByte), m_unknownChoice(unknownChoice) {
  m_choiceValues = std::move(values);
  m_id = id;
  m_kind = PARM_CHOICE;
  m_name = Host().LoadString(nameString);
  m_choiceTextBase = textBase;
}

DeviceResult CParmByteChoice::ParseWriteReply1() { return CommitChoiceReply(); }

DeviceResult CParmByteChoice::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  const auto at = static_cast<unsigned short>(m_imageByte);
  m_choice = m_unknownChoice;
  if (m_link->TestDatabaseBits(at, 1)) DecodeChoice(*m_link->GetDatabaseByte(at), m_choice);
  m_status = m_choice == m_unknownChoice ? PARM_UNKNOWN : PARM_VALID;
  NotifyChanged();
  return kDone;
}

// ---- Conformity ---------------------------------------------------------------------------------

CParmConformity::CParmConformity()
    : CParmByteChoice(catalogue_id::kConformity, kNameString, kTextBase, {0, 1},
                      kImageDampingByte, 2) {
  m_pendingChoice = 0;
  m_access = PARM_READABLE | PARM_WRITABLE;
}

DeviceResult CParmConformity::DecodeChoice(uint8_t byte, int16_t& out) {
  out = (byte & 0x80) ? 1 : 0;
  return kDone;
}

DeviceResult CParmConformity::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value == 1 ? 0x80 : 0x00;
  return kDone;
}

DeviceResult CParmConformity::BuildWriteRequest1() {
  CParameter* damping = OwnerParameter(*this, catalogue_id::kDamping);
  double seconds = 0.0;
  if (DeviceResult r = PartnerNumber(damping, seconds)) return r;
  uint8_t bit = 0;
  uint8_t code = 0;
  EncodeChoice(m_pendingChoice, &bit);
  damping->EncodeCodedNumber(seconds, &code);
  FillFrame(m_request, kDampingByteWrite, sizeof kDampingByteWrite);
  m_request[sizeof kDampingByteWrite] = static_cast<uint8_t>(bit | code);
  return kDone;
}

DeviceResult CParmConformity::ParseWriteReply1() {
  const DeviceResult check = CheckReplyStatus();
  if (check == kDone) SetDeviceStatusBits(m_reply[2]);
  if (DeviceResult r = SettleDampingByteReply(m_link, check)) return r;
  m_choice = m_pendingChoice;
  m_status = PARM_VALID;
  return kDone;
}

// ---- Failsafe Lumac Mode --------------------------------------------------------------------------

CParmFailsafeLumacMode::CParmFailsafeLumacMode()
    : CParmByteChoice(catalogue_id::kFailsafeLumacMode, kNameString, kTextBase, {0, 1, 2, 3, 4, 5},
                      kImageModeByte, 6) {
  m_pendingChoice = 0;
  m_access = PARM_READABLE | PARM_WRITABLE;
}

DeviceResult CParmFailsafeLumacMode::DecodeChoice(uint8_t byte, int16_t& out) {
  const int top = byte >> 5;
  out = static_cast<int16_t>(top <= 5 ? top : 6);
  return kDone;
}

DeviceResult CParmFailsafeLumacMode::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = (value >= 1 && value <= 5) ? static_cast<uint8_t>(value << 5) : 0x00;
  return kDone;
}

DeviceResult CParmFailsafeLumacMode::BuildWriteRequest1() {
  return BuildModeByteRequest(*this, m_pendingChoice, catalogue_id::kTesselMode, m_request);
}

// ---- Failsafe Analog Direction ----------------------------------------------------------------------

CParmFailsafeAnalogDirection::CParmFailsafeAnalogDirection()
    : CParmByteChoice(catalogue_id::kFailsafeAnalogDirection, kNameString, kTextBase, {0, 1},
                      kImageRangeCode, 2) {}

DeviceResult CParmFailsafeAnalogDirection::DecodeChoice(uint8_t byte, int16_t& out) {
  out = (byte & 0x10) ? 1 : 0;
  return kDone;
}

// ---- Tessel Mode --------------------------------------------------------------------------------------

CParmTesselMode::CParmTesselMode()
    : CParmByteChoice(catalogue_id::kTesselMode, kNameString, kTextBase, {0, 1}, kImageModeByte, 2) {
  m_pendingChoice = 0;
  m_access = PARM_READABLE | PARM_WRITABLE;
}

DeviceResult CParmTesselMode::DecodeChoice(uint8_t byte, int16_t& out) {
  out = (byte & 0x10) ? 1 : 0;
  return kDone;
}

DeviceResult CParmTesselMode::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value == 1 ? 0x10 : 0x00;
  return kDone;
}

DeviceResult CParmTesselMode::BuildWriteRequest1() {
  return BuildModeByteRequest(*this, m_pendingChoice, catalogue_id::kFailsafeLumacMode, m_request);
}
