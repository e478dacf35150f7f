#include "models/magflow/magflow_output_parameters.h"

#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "framework/archive/archive.h"
#include "models/magflow/magflow_detector_parameters.h"

using namespace parm_result;
namespace id = magflow_id;

namespace {
constexpr uint16_t kUnitsTextBase = 32656;
constexpr AvailabilityRule kWithCard{id::kCardType, kAnyButZero};

// Whether a read reply counts as good: success, local mode or write protection.
bool IsAcceptedRead(DeviceResult result) {
  return result == kDone || result == kLocalMode || result == kWriteProtected;
}
}  // namespace

// ---- Pulse output ----------------------------------------------------------------------

CParmPulseEngineeringUnits::CParmPulseEngineeringUnits()
    : CMagflowChoice(id::kPulseEngineeringUnits, MagflowBlockName(id::kPulseEngineeringUnits),
                     kUnitsTextBase, {}, 114) {
  SetDecode(158, 0xFF, {});
  m_rule = kWithCard;
  m_notify = {id::kPresetValue, id::kSvUnits, id::kSv};
}

void CParmPulseEngineeringUnits::UseModelCodes(bool withMass) {
  std::vector<CodePair> codes = {{0x07, 84}, {0x0F, 85}, {0x17, 86}, {0x47, 87},
                                 {0x4F, 88}, {0x57, 89}, {0x5F, 90}};
  m_choiceValues = {84, 85, 86, 87, 88, 89, 90};
  if (withMass) {
    codes.insert(codes.end(), {{0x27, 91}, {0x2F, 92}, {0x37, 93}, {0x6F, 94}});
    m_choiceValues.insert(m_choiceValues.end(), {91, 92, 93, 94});
  }
  SetDecode(158, 0xFF, codes);
  SetEncode(codes, 0x07);
  m_group = PulseBlockGroup();
  m_pendingChoice = 84;
}

CParmPulseWidth::CParmPulseWidth()
    : CMagflowChoice(id::kPulseWidth, MagflowBlockName(id::kPulseWidth), 34416, {}, 12) {
  SetDecode(162, 0xFF, {});
  m_rule = kWithCard;
}

DeviceResult CParmPulseWidth::GetUnitsText(std::string& out) {
  out = Host().LoadString(magflow_text::kMilliseconds);
  return out.empty() ? kNoUnits : kDone;
}

void CParmPulseWidth::UseModelCodes(bool extended) {
  std::vector<CodePair> codes;
  const int16_t last = extended ? 9 : 8;
  for (int16_t v = 0; v <= last; ++v) codes.push_back({static_cast<uint8_t>(v), v});
  if (extended) codes.insert(codes.end(), {{0xFE, 10}, {0xFF, 11}});
  m_choiceValues.clear();
  for (const CodePair& c : codes) m_choiceValues.push_back(c.value);
  SetDecode(162, 0xFF, codes);
  SetEncode(codes, 0x00);
  m_group = PulseBlockGroup();
  if (extended) m_notify = {id::kPulseWidthValue};
}

CParmPulseOutput::CParmPulseOutput()
    : CMagflowNumber(id::kPulseOutput, MagflowBlockName(id::kPulseOutput), 0, 100, kDeviceNumber) {
  SetImage({171, 172, 173});
  m_internalPerDisplay = 0.01;
  m_group = FixedPulseGroup();
  m_listedFlag = false;
}

namespace {
// The fixed pulse output exists only in the meter: a write without a link (a document that
// was saved online keeps the output's value and status) commits nothing and ends at once
// with 230, instead of staying in progress and refusing every later write with 102.
DeviceResult EndOfflineWrite(ParmOpState& writeState) {
  if (writeState == PARM_OP_RUNNING) writeState = kOffline;
  return kDone;
}
}  // namespace

DeviceResult CParmPulseOutput::Commit() { return EndOfflineWrite(m_writeState); }

DeviceResult CParmPulseOutput::BuildReadRequest1() {
  FillFrame(m_request, {0x00, 0x03, 0x07, 0xB0, 0x2D});
  return kDone;
}

DeviceResult CParmPulseOutput::ParseReadReply1() {
  const DeviceResult check = CheckReplyStatus();
  if (!IsAcceptedRead(check)) {
    m_number = PARM_NO_VALUE;
    m_status = PARM_UNKNOWN;
    NotifyChanged();
    return DeliverToReader(check);
  }
  m_number = GetMagflowNumber(&m_reply[4]);
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  if (CParameter* range = MagflowPartner(*this, id::kActiveRange)) {
    int16_t choice = 0;
    range->DecodeChoice(m_reply[3], choice);
    range->SetChoiceEx(choice, 3);
  }
  return DeliverToReader(kDone);
}

CParmActiveRange::CParmActiveRange()
    : CMagflowChoice(id::kActiveRange, MagflowBlockName(id::kActiveRange), 0, {0, 1}, 2) {
  SetDecode(170, 0xFF, {{0x00, 0}, {0x01, 1}});
  SetEncode({{0x01, 1}});
  m_group = FixedPulseGroup();
  m_listedFlag = false;
}

DeviceResult CParmActiveRange::Commit() { return EndOfflineWrite(m_writeState); }
DeviceResult CParmActiveRange::FormatValueText(std::string& out) { return CParameter::FormatValueText(out); }
DeviceResult CParmActiveRange::ParseValueText(const std::string&) { return kNotListed; }
bool CParmActiveRange::IsValidText(std::string&) { return false; }


// ---- Excitation ------------------------------------------------------------------------

CParmExcitationCurrent::CParmExcitationCurrent()
    : CMagflowNumber(id::kExcitationCurrent, MagflowBlockName(id::kExcitationCurrent), 200, 399.9, kDeviceNumber) {
  SetImage({174, 175, 176});
  m_unitsText = magflow_text::kMilliamperes;
}

DeviceResult CParmExcitationCurrent::BuildWriteRequest1() {
  return BuildDetectorGroupRequest(*this, {0, m_pendingNumber}, m_request, m_withDummies);
}

DeviceResult CParmExcitationCurrent::ParseWriteReply1() {
  if (DeviceResult r = FinishNumberReply(2)) return r;
  return StoreRangeLimitFromReply(*this, m_reply);
}

namespace {
constexpr CodePair kCorrectSteps[] = {{0x01, 0}, {0x03, 1}, {0x0A, 2}, {0x14, 3}, {0x64, 4},
                                      {0x81, 5}, {0x83, 6}, {0x8A, 7}, {0x94, 8}, {0xE4, 9}};
constexpr CodePair kCorrectModeCodes[] = {{0x4C, 0}, {0x48, 1}};
constexpr CodePair kCheckModeCodes[] = {{0x58, 0}, {0x59, 1}, {0x46, 2}};

constexpr MagflowExcitationChoiceRow kExcitationRows[] = {
    {id::kExcitationLowCorrect, 34437, kCorrectSteps, 0x01, 0xB1, 0x2B, true},
    {id::kExcitationHighCorrect, 34437, kCorrectSteps, 0x01, 0xB1, 0x2C, false},
    {id::kSetExcitationCorrectMode, 34453, kCorrectModeCodes, 0x4C, 0xB6, 0x2A, true},
    {id::kSetExcitationCheckMode, 34603, kCheckModeCodes, 0x58, 0xB6, 0x2E, true},
};
}  // namespace

std::span<const MagflowExcitationChoiceRow> MagflowExcitationChoiceRows() { return kExcitationRows; }

CParmExcitationChoice::CParmExcitationChoice(uint16_t parameterId)
    : CMagflowChoice(parameterId, MagflowBlockName(parameterId), 0, {}, -1) {
  m_listedFlag = false;
  m_loadUnavailable = true;
  m_access = 0;
  for (const MagflowExcitationChoiceRow& row : kExcitationRows) {
    if (row.id != parameterId) continue;
    m_choiceTextBase = row.textBase;
    m_choiceValues.clear();
    for (const CodePair& pair : row.codes) m_choiceValues.push_back(pair.value);
    SetEncode({row.codes.begin(), row.codes.end()}, row.fallback);
    m_group = OwnValueGroup({0x00, 0x05, 0x02, row.command, row.subAddress}, parameterId, GroupSlot::kChoiceCode);
    if (row.readable) m_access = PARM_READABLE | PARM_WRITABLE;
  }
}

// Entry-only choices have no value text of their own.
DeviceResult CParmExcitationChoice::FormatValueText(std::string& out) { return CParameter::FormatValueText(out); }
bool CParmExcitationChoice::IsValidCommand(int32_t value) {
  return value >= INT16_MIN && value <= INT16_MAX && IsValidChoice(static_cast<int16_t>(value));
}

std::optional<ExcitationMode> ExcitationModeOf(uint16_t id) {
  switch (id) {
    case id::kSetExcitationCorrectMode:
    case id::kClearExcitationCorrectMode: return ExcitationMode::kCorrect;
    case id::kSetExcitationCheckMode:
    case id::kClearExcitationCheckMode: return ExcitationMode::kCheck;
    default: return std::nullopt;
  }
}

// Every check direction enters the check mode: "Off" is one of the check modes the meter
// enters (as "X to Y" and "Y to X" are), and only Clear Excitation Check Mode ends it.
DeviceResult CParmExcitationChoice::ParseWriteReply1() {
  const DeviceResult r = CMagflowChoice::ParseWriteReply1();
  const std::optional<ExcitationMode> mode = ExcitationModeOf(m_id);
  if (r == kDone && mode && m_link != nullptr) m_link->SetExcitationMode(*mode, true);
  return r;
}

DeviceResult CParmClearExcitationMode::ParseWriteReply1() {
  const DeviceResult r = CMagflowCommand::ParseWriteReply1();
  const std::optional<ExcitationMode> mode = ExcitationModeOf(m_id);
  if (r == kDone && mode && m_link != nullptr) m_link->SetExcitationMode(*mode, false);
  return r;
}

// ---- Failsafe, preset, hysteresis, first alarm limits, contact type 1 ----------------------

CParmPresetValue::CParmPresetValue()
    : CMagflowNumber(id::kPresetValue, MagflowBlockName(id::kPresetValue), -99999, 999999, kBcdDigits) {
  m_svUnits = true;
  m_unitsParameterId = id::kSvUnits;
  m_doubleRecord = true;
  m_rule = kWithCard;
}

void CParmPresetValue::UseModelFormat(bool tenDigits) {
  if (tenDigits) {
    m_bcdDigits = 10;
    SetImage({125, 126, 155, 156, 157});
    m_group = OwnValueGroup({0x00, 0x09, 0x02, 0xB1, 0x35}, id::kPresetValue, GroupSlot::kNumber);
    m_lowerLimit = -999999999.0;
    m_upperLimit = 9999999999.0;
  } else {
    m_bcdDigits = 6;
    SetImage({155, 156, 157});
    m_group = OwnValueGroup({0x00, 0x07, 0x02, 0xB1, 0x20}, id::kPresetValue, GroupSlot::kNumber);
  }
}

CParmContactType1::CParmContactType1()
    : CMagflowChoice(id::kContactType1, 34339, 34340, {0, 1}, 2) {
  SetDecode(184, 0x30, {{0x00, 1}, {0x10, 0}});
  SetEncode({{0x10, 0}});
  m_rule = {id::kDigitalOutputConfiguration, kAnyButZero};
  m_group = ContactFailsafeGroup(false);
}

void CParmContactType1::UseDualContactCodes() {
  SetDecode(184, 0x10, {{0x10, 0}, {0x00, 1}});
  m_rule = {id::kHardwareDidoConfig, ChoiceBit(1) | ChoiceBit(3)};
  m_group = ContactFailsafeGroup(true);
}

CParmSetDigitalOutputMode::CParmSetDigitalOutputMode() {
  m_id = id::kSetDigitalOutputMode;
  m_kind = PARM_CHOICE;
  m_name = Host().LoadString(34599);
  m_choiceTextBase = 34600;
  m_commandArgument = 1;
  m_listedFlag = false;
}

DeviceResult CParmSetDigitalOutputMode::ParseValueText(const std::string& text) {
  m_commandArgument = TextToLong(text);
  return kDone;
}

int CFenwaSetDigitalOutputModeBase::GetChoiceValues(std::vector<int16_t>& out) {
  out = {0, 1};
  return 2;
}

bool CFenwaSetDigitalOutputModeBase::IsValidChoice(int16_t value) { return value == 0 || value == 1; }

DeviceResult CFenwaSetDigitalOutputModeBase::SetChoice(int16_t value, uint16_t mode) {
  // The request is built from the command argument.
  if (IsValidChoice(value)) m_commandArgument = value;
  return CParmSetDigitalOutputMode::SetChoice(value, mode);
}

bool CFenwaSetDigitalOutputModeBase::IsValidCommand(int32_t) { return true; }
bool CFenwaSetDigitalOutputModeBase::IsValidText(std::string&) { return true; }

DeviceResult CFenwaSetDigitalOutputModeBase::EncodeCount(int32_t value, uint8_t* destination) {
  *destination = value == 0 ? 0x01 : 0x00;
  return kDone;
}

DeviceResult CFenwaSetDigitalOutputModeBase::BuildWriteRequest1() {
  FillFrame(m_request, {0x00, 0x05, 0x03, 0xB6, 0x21});
  EncodeCount(m_commandArgument, &m_request[5]);
  return kDone;
}

DeviceResult CFenwaSetDigitalOutputModeBase::ParseWriteReply1() {
  if (DeviceResult r = CheckReplyStatus()) return r;
  m_choice = static_cast<int16_t>(m_commandArgument);
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  if (m_link != nullptr) m_link->SetDigitalOutputMode(true);
  return kDone;
}

CGarroxSetDigitalOutputModeBase::CGarroxSetDigitalOutputModeBase() { m_pendingChoice = 0; }

int CGarroxSetDigitalOutputModeBase::GetChoiceValues(std::vector<int16_t>& out) {
  out = {0, 1, 2, 3};
  return 4;
}

int CGarroxSetDigitalOutputModeBase::GetLimits(std::vector<double>& out) {
  out = {0, 1, 2, 3};
  return 4;
}

bool CGarroxSetDigitalOutputModeBase::IsValidChoice(int16_t value) { return value >= 0 && value <= 3; }

bool CGarroxSetDigitalOutputModeBase::IsValidText(std::string& text) {
  int16_t value = 0;
  return TextToChoice(value, m_choiceTextBase, text) == kDone && IsValidChoice(value);
}

DeviceResult CGarroxSetDigitalOutputModeBase::EncodeChoice(int16_t value, uint8_t* destination) {
  int16_t hardware = 0;
  if (DeviceResult r = MagflowPartnerChoice(*this, id::kHardwareDidoConfig, 1, hardware)) return r;
  if (hardware == 1) {
    *destination = value == 0 ? 0x01 : 0x00;
    return kDone;
  }
  static constexpr uint8_t kCodes[] = {0x55, 0x45, 0x54, 0x44};  // "U", "E", "T", "D"
  *destination = value >= 0 && value <= 3 ? kCodes[value] : 0x44;
  return kDone;
}

DeviceResult CGarroxSetDigitalOutputModeBase::BuildWriteRequest1() {
  // Without a readable hardware configuration there is no code to send: nothing goes out.
  uint8_t code = 0;
  if (DeviceResult r = EncodeChoice(m_pendingChoice, &code)) return r;
  FillFrame(m_request, {0x00, 0x05, 0x03, 0xB6, 0x21, code, 0x00});
  return kDone;
}

DeviceResult CGarroxSetDigitalOutputModeBase::ParseWriteReply1() {
  if (DeviceResult r = CheckReplyStatus()) return r;
  m_choice = m_pendingChoice;
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  if (m_link != nullptr) m_link->SetDigitalOutputMode(true);
  return kDone;
}

// ---- Low-flow cutoff, gain correction, recovery, specific gravity, totalizer --------------

CParmSetGainCorrect::CParmSetGainCorrect()
    : CMagflowChoice(id::kSetGainCorrect, MagflowBlockName(id::kSetGainCorrect), 34485, {0, 1, 2, 3, 4}, 5) {
  SetEncode({{0x00, 0}, {0x01, 1}, {0x02, 2}, {0x03, 3}, {0x04, 4}});
  m_group = OwnValueGroup({0x00, 0x05, 0x02, 0xB6, 0x28}, id::kSetGainCorrect, GroupSlot::kChoiceCode);
  m_writeStepCount = 6;
  m_listedFlag = false;
  m_loadUnavailable = true;
}

DeviceResult CParmSetGainCorrect::FormatValueText(std::string& out) { return CParameter::FormatValueText(out); }

DeviceResult CParmSetGainCorrect::WriteSend() {
  switch (m_step) {
    case 3:
      // The transmitter calibrates now; the link stays reserved for the whole minute.
      m_startTick = NowTick();
      ++m_step;
      return 1;
    case 5: {
      m_link->SetBusy(0);
      CParameter* clear = MagflowPartner(*this, id::kClearGainCorrect);
      if (clear == nullptr) {
        m_writeState = kNotAvailable;
        return kDone;
      }
      if (clear->GetWriteState(0) != PARM_OP_IDLE) {
        m_writeState = kPreviousNotComplete;
        return kDone;
      }
      const DeviceResult r = clear->SetCommandEx(0, 2);
      if (r != kStarted) {
        m_writeState = r;
        return kDone;
      }
      ++m_step;
      return 1;
    }
    default:
      return CMagflowChoice::WriteSend();
  }
}

bool CParmSetGainCorrect::WaitsDeliberately() {
  return (m_writeState == PARM_OP_RUNNING && m_step == 4) || CMagflowChoice::WaitsDeliberately();
}

DeviceResult CParmSetGainCorrect::WriteReceive() {
  switch (m_step) {
    case 4:
      if (NowTick() - m_startTick > kCalibrationMilliseconds) ++m_step;
      return 1;
    case 6:
      return AwaitPartnerOperation(*this, id::kClearGainCorrect, false, m_writeState);
    default:
      return CMagflowChoice::WriteReceive();
  }
}


namespace {
constexpr uint16_t kRangeParameters[] = {id::kLowerRangeValue, id::kSpan,           id::kUpperRangeValue,
                                         id::kUpperRangeLimit, id::kLowerRangeLimit, id::kGrossStatus};
constexpr short kSequenceIdle = 0;
constexpr short kSequenceRunning = 2;
constexpr short kSequenceDone = 4;
constexpr short kFullDatabaseRead = 4;
}  // namespace

CParmDataRecovery::CParmDataRecovery(uint16_t parameterId) : CMagflowCommand(parameterId) {
  m_writeStepCount = 5;
}

void CParmDataRecovery::MarkRangeUnread() {
  for (uint16_t rangeId : kRangeParameters) {
    if (CParameter* p = MagflowPartner(*this, rangeId)) p->MarkUnread();
  }
}

bool CParmDataRecovery::RangeReadAgain() {
  for (uint16_t rangeId : kRangeParameters) {
    CParameter* p = MagflowPartner(*this, rangeId);
    if (p != nullptr && p->GetStatus(0) == PARM_UNREAD) return false;
  }
  return true;
}

DeviceResult CParmDataRecovery::WriteSend() {
  if (m_step == 1 && m_link != nullptr && m_link->GetState() != LINK_FREE) return 1;
  if (m_step == 3) {
    if (m_link->GetSequenceState(false) != kSequenceIdle) {
      m_writeState = kInvalidOperation;
      m_link->SetBusy(0);
      return kDone;
    }
    m_link->StartSequence(kFullDatabaseRead);
    ++m_step;
    return 1;
  }
  if (m_step == 5) {
    if (!RangeReadAgain()) return 1;
    m_writeState = PARM_OP_DONE;
    m_link->SetBusy(0);
    NotifyChanged();
    return kDone;
  }
  return CMagflowCommand::WriteSend();
}

DeviceResult CParmDataRecovery::WriteReceive() {
  if (m_step != 4) return CMagflowCommand::WriteReceive();
  const short sequence = m_link->GetSequenceState(true);
  if (sequence == kSequenceRunning) return 1;
  if (sequence == kSequenceDone) {
    if (m_owner != nullptr) m_owner->RenewHeldImage();
    MarkRangeUnread();
    ++m_step;
    return 1;
  }
  m_writeState = kAborted;
  m_link->SetBusy(0);
  return kDone;
}


CMagflowRangeFactor::CMagflowRangeFactor(uint16_t parameterId, double lower, double upper, std::vector<uint16_t> image,
                                         uint8_t subAddress)
    : CMagflowNumber(parameterId, MagflowBlockName(parameterId), lower, upper, kDeviceNumber) {
  SetImage(std::move(image));
  m_group = OwnValueGroup({0x00, 0x07, 0x02, 0xB1, subAddress}, parameterId, GroupSlot::kNumber);
  m_writeStepCount = 4;
}

DeviceResult CMagflowRangeFactor::ParseWriteReply1() {
  if (DeviceResult r = CheckReplyStatus()) return r;
  m_number = m_pendingNumber;
  m_status = PARM_VALID;
  return kDone;
}

DeviceResult CMagflowRangeFactor::BuildWriteRequest2() { return BuildGroupRead(m_request, 0x25); }

DeviceResult CMagflowRangeFactor::ParseWriteReply2() {
  return TakeRangeLimitReadBack(*this, m_reply);
}

CParmSpecificGravity::CParmSpecificGravity()
    : CMagflowRangeFactor(id::kSpecificGravity, 0.1, 9.9, {185, 186, 187}, 0x2F) {}
