#include "models/magflow/magflow_hardware_parameters.h"

#include "core/comm_obj.h"
#include "core/host.h"

using namespace parm_result;
namespace id = magflow_id;

namespace {
constexpr AvailabilityRule kWithCard{id::kCardType, kAnyButZero};
bool IsAcceptedRead(DeviceResult result) {
  return result == kDone || result == kLocalMode || result == kWriteProtected;
}
}  // namespace

// ---- Garrox operating modes and digital I/O hardware ------------------------------------

CParmContactType2::CParmContactType2()
    : CMagflowChoice(id::kContactType2, MagflowBlockName(id::kContactType2), 34340, {0, 1}, 2) {
  SetDecode(184, 0x20, {{0x20, 0}, {0x00, 1}});
  SetEncode({{0x20, 0}});
  m_rule = {id::kHardwareDidoConfig, ChoiceBit(3)};
  m_group = ContactFailsafeGroup(true);
}

CParmPulseWidthValue::CParmPulseWidthValue()
    : CMagflowNumber(id::kPulseWidthValue, MagflowBlockName(id::kPulseWidthValue), 0.1, 999.99, kDeviceNumber) {
  SetImage({259, 260, 261});
  m_unitsText = magflow_text::kMilliseconds;
  m_group = OwnValueGroup({0x00, 0x07, 0x02, 0xB1, 0x34}, id::kPulseWidthValue, GroupSlot::kNumber);
}

DeviceResult CParmPulseWidthValue::Recalc() {
  constexpr int16_t kEnterValue = 11;
  int16_t width = 0;
  const bool entered = MagflowPartnerChoice(*this, id::kPulseWidth, 1, width) == kDone && width == kEnterValue;
  return entered && AvailabilityHolds(*this, kWithCard) ? MakeAvailable() : MakeUnavailable();
}

CParmRestartValue::CParmRestartValue()
    : CMagflowNumber(id::kRestartValue, MagflowBlockName(id::kRestartValue), -999999999.0, 9999999999.0,
                     kBcdDigits) {
  m_bcdDigits = 10;
  SetImage({128, 129, 130, 131, 132});
  m_svUnits = true;
  m_unitsParameterId = id::kSvUnits;
  m_doubleRecord = true;
  m_rule = kWithCard;
  m_group = OwnValueGroup({0x00, 0x09, 0x02, 0xB1, 0x32}, id::kRestartValue, GroupSlot::kNumber);
}

CParmUserCoefficient::CParmUserCoefficient()
    : CMagflowRangeFactor(id::kUserCoefficient, 0, 10, {256, 257, 258}, 0x28) {}

CParmAccessMode::CParmAccessMode(uint16_t parameterId, std::initializer_list<int16_t> byLevel)
    : CMagflowChoice(parameterId, MagflowBlockName(parameterId), 34506, {0, 1, 2}, 3) {
  std::vector<CodePair> levels;
  uint8_t level = 0;
  for (int16_t access : byLevel) levels.push_back({level++, access});
  SetDecode(115, 0x03, levels);
  m_acceptAll = true;
  m_loadUnavailable = true;
}

CParmOperatorsMode::CParmOperatorsMode() : CParmAccessMode(id::kOperatorsMode, {0, 1, 1, 1}) {}
CParmEngineeringMode::CParmEngineeringMode() : CParmAccessMode(id::kEngineeringMode, {0, 1, 0, 1}) {}
CParmMaintenanceMode::CParmMaintenanceMode() : CParmAccessMode(id::kMaintenanceMode, {2, 2, 2, 1}) {}

CParmHardwareDidoConfig::CParmHardwareDidoConfig()
    : CMagflowChoice(id::kHardwareDidoConfig, MagflowBlockName(id::kHardwareDidoConfig), 34512, {0, 1, 2, 3}, 4) {
  SetDecode(115, 0x0C, {{0x00, 1}, {0x04, 3}, {0x08, 2}, {0x0C, 0}});
  m_notify = {id::kRangeFunction, id::kTotalizerFunction, id::kDigitalInputConfiguration,
              id::kDigitalOutputConfiguration, id::kContactType1, id::kContactType2};
}

DeviceResult CParmHardwareDidoConfig::Commit() {
  m_choice = m_pendingChoice;
  m_writeState = kMagflowOtherChanged;
  m_status = PARM_VALID;
  NotifyChanged();
  const auto hardware = static_cast<uint16_t>(m_choice);
  CParameter* range = MagflowPartner(*this, id::kRangeFunction);
  if (range == nullptr) return kDone;
  range->SetChoiceEx(static_cast<int16_t>(range->DeriveValue(hardware, 0, 0)), 1);
  int16_t rangeFunction = 0;
  range->GetChoiceEx(rangeFunction, 3);
  CParameter* totalizer = MagflowPartner(*this, id::kTotalizerFunction);
  if (totalizer == nullptr) return kDone;
  totalizer->SetChoiceEx(static_cast<int16_t>(totalizer->DeriveValue(hardware, static_cast<uint16_t>(rangeFunction), 0)),
                         1);
  int16_t totalizerFunction = 0;
  totalizer->GetChoiceEx(totalizerFunction, 3);
  for (uint16_t configuration : {id::kDigitalInputConfiguration, id::kDigitalOutputConfiguration}) {
    if (CParameter* p = MagflowPartner(*this, configuration)) {
      p->SetChoiceEx(static_cast<int16_t>(p->DeriveValue(hardware, static_cast<uint16_t>(rangeFunction),
                                                          static_cast<uint16_t>(totalizerFunction))),
                     1);
    }
  }
  return kDone;
}

// Bits 2-3 of image byte 114: both clear "Auto", bit 2 alone "Wide"; any other pattern is
// not known.
CParmAnalogOutputSelection528::CParmAnalogOutputSelection528()
    : CMagflowChoice(id::kAnalogOutputSelection528, 57120, 34520, {0, 1}, 2) {
  SetDecode(114, 0x0C, {{0x00, 0}, {0x04, 1}});
  SetEncode({{0x01, 1}});
  m_group = OwnValueGroup({0x00, 0x05, 0x02, 0xB1, 0x33}, id::kAnalogOutputSelection528, GroupSlot::kChoiceCode);
}

// ---- Alarm-2 limits and error history ------------------------------------------------------

CParmErrorHistory::CParmErrorHistory() {
  m_id = id::kErrorHistory;
  m_kind = PARM_STATUS;
  m_name = Host().LoadString(MagflowBlockName(id::kErrorHistory));
  m_listedFlag = false;
  m_choiceTextBase = kTextBase;
}

int CParmErrorHistory::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  for (int16_t code = 0; code < 32; ++code) out.push_back(code);
  return 32;
}

DeviceResult CParmErrorHistory::DecodeFlagBytes(const uint8_t* source, ParmFlags& out) {
  out.fill(0);
  for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = source[i];
  return kDone;
}

DeviceResult CParmErrorHistory::FlagsToNames(std::vector<std::string>& out, const ParmFlags& flags) {
  out.clear();
  if (m_status == PARM_UNKNOWN) {
    out.push_back(kUnknownValueText);
    return kDone;
  }
  for (int i = 0; i < 8; ++i) {
    const uint8_t code = flags[static_cast<size_t>(i)];
    // Codes beyond the table have no text of their own: they show their number.
    if (code == 0xFF || code < 32) {
      out.push_back(Host().LoadString(static_cast<uint16_t>(kTextBase + (code == 0xFF ? 0 : code))));
    } else {
      out.push_back("Code " + std::to_string(code));
    }
  }
  return kDone;
}

bool CParmErrorHistory::IsValidFlags(const ParmFlags&) { return true; }

DeviceResult CParmErrorHistory::BuildReadRequest1() { return BuildGroupRead(m_request, 0x39); }

DeviceResult CParmErrorHistory::ParseReadReply1() {
  const DeviceResult check = CheckReplyStatus();
  DeviceResult result = kDone;
  if (IsAcceptedRead(check)) {
    DecodeFlagBytes(&m_reply[3], m_flags);
    SetDeviceStatusBits(m_reply[2]);
    m_status = PARM_VALID;
  } else {
    m_status = PARM_UNKNOWN;
    NotifyChanged();
    result = check;
  }
  return DeliverFlags(result);
}

CParmClearErrorHistory::CParmClearErrorHistory()
    : CMagflowCommand(id::kClearErrorHistory) {
  m_writeStepCount = 4;
  m_doubleRecord = true;
}

DeviceResult CParmClearErrorHistory::WriteSend() {
  if (m_step != 3) return CMagflowCommand::WriteSend();
  // The link goes back before the history is asked for, so its read can take it.
  m_link->SetBusy(0);
  CParameter* history = MagflowPartner(*this, id::kErrorHistory);
  if (history == nullptr) {
    m_writeState = kNotAvailable;
    return kDone;
  }
  ParmFlags scratch{};
  const DeviceResult r = history->GetFlagsEx(scratch, 4);
  if (r == kStarted) {
    ++m_step;
    return 1;
  }
  m_writeState = r == kPreviousNotComplete ? PARM_OP_DONE : r;
  if (m_writeState == PARM_OP_DONE) NotifyChanged();
  return kDone;
}

DeviceResult CParmClearErrorHistory::WriteReceive() {
  if (m_step != 4) {
    const DeviceResult stay = CMagflowCommand::WriteReceive();
    if (stay == kDone && m_writeState != PARM_OP_DONE && m_writeState != PARM_OP_RUNNING) NotifyChanged();
    return stay;
  }
  return AwaitPartnerOperation(*this, id::kErrorHistory, true, m_writeState);
}

// ---- Holvin density compensation and temperature alarms ------------------------------------

CHolvinGroupNumber::CHolvinGroupNumber(uint16_t parameterId, uint16_t nameString, double lower, double upper,
                                       uint16_t unitsText, uint16_t imageByte, uint8_t subAddress,
                                       std::vector<uint16_t> members, bool withConfiguration)
    : CMagflowNumber(parameterId, nameString, lower, upper, kDeviceNumber) {
  SetImage({imageByte, static_cast<uint16_t>(imageByte + 1), static_cast<uint16_t>(imageByte + 2)});
  m_unitsText = unitsText;
  m_group.header = {0x00, static_cast<uint8_t>(3 + 3 * members.size()), 0x02, 0xB1, subAddress};
  uint8_t at = 5;
  for (uint16_t member : members) {
    m_group.slots.push_back({member, at, GroupSlot::kNumber});
    at = static_cast<uint8_t>(at + 3);
  }
  m_writeStepCount = withConfiguration ? 4 : 2;
}

DeviceResult CHolvinGroupNumber::BuildWriteRequest2() {
  const GroupSpec group = HolvinConfigurationGroup();
  return BuildGroupRequest(*this, {0, m_pendingNumber}, m_request, group.header, group.slots);
}

DeviceResult CHolvinGroupNumber::ParseWriteReply2() { return FinishNumberReply(2); }

namespace {
const std::vector<uint16_t> kTemperatures = {id::kDensityCompensationTemp1, id::kDensityCompensationTemp2,
                                             id::kDensityCompensationTemp3};
const std::vector<uint16_t> kDensities = {id::kDensityCompensationDensity1, id::kDensityCompensationDensity2,
                                          id::kDensityCompensationDensity3};
const std::vector<uint16_t> kAlarms = {id::kTempHighAlarm, id::kTempLowAlarm};
const std::vector<uint16_t> kExtremeAlarms = {id::kTempHighHighAlarm, id::kTempLowLowAlarm};
constexpr uint16_t kCelsius = magflow_text::kDegreesCelsius;
constexpr uint16_t kDensity = magflow_text::kKilogramPerCubicMetre;
// The alarm classes leave their limits to the model class.
constexpr double kNoLimit = PARM_NO_VALUE;
}  // namespace

CParmDensityCompensationTemp1::CParmDensityCompensationTemp1()
    : CHolvinGroupNumber(id::kDensityCompensationTemp1, 59174, -40.0, 120.0, kCelsius, 64, 0x41, kTemperatures, true) {}
CParmDensityCompensationTemp2::CParmDensityCompensationTemp2()
    : CHolvinGroupNumber(id::kDensityCompensationTemp2, 59175, -40.0, 120.0, kCelsius, 67, 0x41, kTemperatures, true) {}
CParmDensityCompensationTemp3::CParmDensityCompensationTemp3()
    : CHolvinGroupNumber(id::kDensityCompensationTemp3, 59176, -40.0, 120.0, kCelsius, 70, 0x41, kTemperatures, true) {}
CParmDensityCompensationDensity1::CParmDensityCompensationDensity1()
    : CHolvinGroupNumber(id::kDensityCompensationDensity1, 59177, 100.0, 5999.9, kDensity, 198, 0x42, kDensities,
                         true) {}
CParmDensityCompensationDensity2::CParmDensityCompensationDensity2()
    : CHolvinGroupNumber(id::kDensityCompensationDensity2, 59178, 100.0, 5999.9, kDensity, 201, 0x42, kDensities,
                         true) {}
CParmDensityCompensationDensity3::CParmDensityCompensationDensity3()
    : CHolvinGroupNumber(id::kDensityCompensationDensity3, 59179, 100.0, 5999.9, kDensity, 204, 0x42, kDensities,
                         true) {}
CParmTempHighAlarm::CParmTempHighAlarm()
    : CHolvinGroupNumber(id::kTempHighAlarm, 59159, kNoLimit, kNoLimit, kCelsius, 73, 0x43, kAlarms, false) {}
CParmTempLowAlarm::CParmTempLowAlarm()
    : CHolvinGroupNumber(id::kTempLowAlarm, 59160, kNoLimit, kNoLimit, kCelsius, 76, 0x43, kAlarms, false) {}
CParmTempHighHighAlarm::CParmTempHighHighAlarm()
    : CHolvinGroupNumber(id::kTempHighHighAlarm, 59161, kNoLimit, kNoLimit, kCelsius, 135, 0x44, kExtremeAlarms,
                         false) {}
CParmTempLowLowAlarm::CParmTempLowLowAlarm()
    : CHolvinGroupNumber(id::kTempLowLowAlarm, 59162, kNoLimit, kNoLimit, kCelsius, 138, 0x44, kExtremeAlarms,
                         false) {}

// ---- Holvin current outputs and compensation mode (group 0x40) ---------------------------

CParmIout2LowFlowCutoff::CParmIout2LowFlowCutoff()
    : CMagflowNumber(id::kIout2LowFlowCutoff, 59173, 0.0, 10.0, kBcd2) {
  m_codeMask = 0x7F;
  SetImage({46});
  m_unitsText = magflow_text::kPercentOfSpan;
  m_group = HolvinConfigurationGroup();
}

DeviceResult CParmIout2LowFlowCutoff::GetUnitsText(std::string& out) {
  out = Host().LoadString(magflow_text::kPercentOfSpan);
  return out.empty() ? kNoUnits : kDone;
}

// ---- Holvin output, trim and RTD commands -------------------------------------------------

CParmSetOutput549::CParmSetOutput549() : CMagflowNumber(id::kSetOutput549, 57022, -1.25, 125.0, kDeviceNumber) {
  m_internalPerDisplay = 0.01;
  m_unitsText = magflow_text::kPercentOfSpan;
  m_group = OwnValueGroup({0x00, 0x07, 0x02, 0xF6, 0x21}, id::kSetOutput549, GroupSlot::kNumber);
  m_listedFlag = false;
  // An output fixed on a connected device means nothing in a document.
  m_loadUnavailable = true;
}

DeviceResult CParmSetOutput549::ParseWriteReply1() {
  if (DeviceResult r = CheckReplyStatus()) return r;
  SetDeviceStatusBits(m_reply[2]);
  return kDone;
}

// A command value: nothing is kept offline.
DeviceResult CParmSetOutput549::Commit() { return CParameter::Commit(); }

CHolvinTrimValue::CHolvinTrimValue(uint16_t parameterId, uint16_t nameString, uint8_t item)
    : CMagflowCommand(parameterId, nameString, {0x00, 0x05, 0x02, 0xF1, item}), m_item(item) {
  m_kind = PARM_COUNT;
}

DeviceResult CHolvinTrimValue::GetMaxTextLength(uint16_t& length) {
  length = 5;
  return kDone;
}

int CHolvinTrimValue::GetLimits(std::vector<double>& out) {
  out = {static_cast<double>(m_lowest), static_cast<double>(m_highest)};
  return 2;
}

bool CHolvinTrimValue::IsValidCommand(int32_t value) { return value >= m_lowest && value <= m_highest; }

bool CHolvinTrimValue::IsValidText(std::string& text) { return IsValidCommand(TextToLong(text)); }

DeviceResult CHolvinTrimValue::EncodeWord(uint16_t value, uint8_t* destination) {
  destination[0] = static_cast<uint8_t>(value >> 8);
  destination[1] = static_cast<uint8_t>(value & 0xFF);
  return kDone;
}

DeviceResult CHolvinTrimValue::BuildWriteRequest1() {
  CMagflowCommand::BuildWriteRequest1();
  EncodeWord(static_cast<uint16_t>(m_commandArgument & 0xFFFF), &m_request[5]);
  return kDone;
}

DeviceResult CHolvinTrimValue::DecodeFromUpload() {
  if (m_link == nullptr) return kDone;
  constexpr short kAnalogMode = 1;
  const bool analog = m_link->IsModemConnected() && m_link->GetModemMode() == kAnalogMode;
  const uint16_t wanted = analog ? PARM_VALID : PARM_UNAVAILABLE;
  if (m_status != wanted) {
    m_status = wanted;
    NotifyChanged();
  }
  return kDone;
}

CParmCorrect0PctJumpCalibration551::CParmCorrect0PctJumpCalibration551()
    : CHolvinTrimValue(id::kCorrect0PctJump551, 57028, 0x31) {}
CParmCorrect100PctJumpCalibration552::CParmCorrect100PctJumpCalibration552()
    : CHolvinTrimValue(id::kCorrect100PctJump552, 57029, 0x35) {}

CParmRunRtdCalibration::CParmRunRtdCalibration()
    : CMagflowChoice(id::kRunRtdCalibration, 59167, 59190, {0, 1, 2}, 3) {
  SetEncode({{0x01, 1}, {0x02, 2}});
  m_group = OwnValueGroup({0x00, 0x03, 0x02, 0xF5}, id::kRunRtdCalibration, GroupSlot::kChoiceCode);
  m_group.slots.front().at = 4;
  m_listedFlag = false;
  m_loadUnavailable = true;
}
