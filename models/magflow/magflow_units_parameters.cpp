#include "models/magflow/magflow_units_parameters.h"

#include <algorithm>

#include "core/comm_obj.h"
#include "core/host.h"
#include "models/magflow/magflow_block_support.h"

using namespace parm_result;
namespace id = magflow_id;
namespace mu = magflow_units;

namespace {

constexpr uint8_t kUnitsBlock = 0x18;
constexpr uint8_t kSpanBlock = 0x22;
constexpr uint8_t kDetectorBlock = 0x25;
constexpr uint8_t kPulseBlock = 0x24;

std::vector<uint8_t> CodeRange(uint8_t first, uint8_t last) {
  std::vector<uint8_t> codes;
  for (unsigned c = first; c <= last; ++c) codes.push_back(static_cast<uint8_t>(c));
  return codes;
}

bool InRange(int code, int first, int last) { return code >= first && code <= last; }

// Reply status check, then the device status bits.
DeviceResult CheckAndTakeStatus(CParameter& self, const ParmFrame& reply) {
  if (DeviceResult check = self.CheckReplyStatus()) return check;
  self.SetDeviceStatusBits(reply[2]);
  return kDone;
}

}  // namespace

DeviceResult BuildSpanGroupRequest(CParameter& self, ParmFrame& request, uint8_t unitsByte,
                                   bool secondSpan) {
  CParameter* lower = MagflowPartner(self, id::kLowerRangeValue);
  CParameter* upper = MagflowPartner(self, id::kUpperRangeValue);
  CParameter* second = secondSpan ? MagflowPartner(self, id::kUrv2Pv1) : nullptr;
  if (lower == nullptr || upper == nullptr || (secondSpan && second == nullptr)) return kMissingParameter;
  double lrv = 0.0;
  double urv = 0.0;
  if (lower->GetNumberEx(lrv, 3) != kDone || upper->GetNumberEx(urv, 3) != kDone) return kIncompleteData;
  ParmFrame frame{};
  const uint8_t head[] = {0x00, 0x0A, 0x02, 0xB1, kSpanBlock, unitsByte};
  std::copy(std::begin(head), std::end(head), frame.begin());
  upper->EncodeNumber(urv - lrv, &frame[6]);
  if (secondSpan) {
    double urv2 = urv;
    if (second->GetNumberEx(urv2, 3) != kDone) urv2 = urv;
    second->EncodeNumber(urv2 - lrv, &frame[9]);
  } else {
    frame[9] = frame[10] = frame[11] = 0xFF;
  }
  request = frame;
  return kDone;
}

// ---- Units Mode ----------------------------------------------------------------------------------

CParmMagflowUnitsMode::CParmMagflowUnitsMode()
    : CParmChoiceGroup(id::kUnitsMode, mu::kUnitsModeName, magflow_text::kUnitsModeBase, {0, 1, 2}, 0) {
  m_writeStepCount = 6;
}

DeviceResult CParmMagflowUnitsMode::DecodeChoice(uint8_t byte, int16_t& out) {
  out = static_cast<int16_t>(byte >> 6);
  return kDone;
}

DeviceResult CParmMagflowUnitsMode::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value == mu::kMass ? 0x40 : value == mu::kVelocity ? 0x80 : 0x00;
  return kDone;
}

bool CParmMagflowUnitsMode::IsValidChoice(int16_t value) { return value >= 0 && value <= 2; }

DeviceResult CParmMagflowUnitsMode::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  const bool present = m_link->TestDatabaseBits(mu::kImageByte, 1);
  DecodeImageByte(mu::kImageByte, mu::kUnknownMode, false);
  if (present) m_deviceMode = m_choice;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmMagflowUnitsMode::Recalc() { return kDone; }

void CParmMagflowUnitsMode::ResetEngUnits(int16_t mode) {
  CParameter* units = MagflowPartner(*this, id::kEngUnitsPv1);
  if (units == nullptr) return;
  units->SetChoiceEx(static_cast<int16_t>(units->DeriveValue(static_cast<uint16_t>(mode), 0, 0)), 3);
}

DeviceResult CParmMagflowUnitsMode::Commit() {
  m_choice = m_pendingChoice;
  m_writeState = PARM_OP_DONE;
  m_status = PARM_VALID;
  NotifyChanged();
  ResetEngUnits(m_choice);
  return kDone;
}

DeviceResult CParmMagflowUnitsMode::BuildWriteRequest1() {
  return BuildChoiceRequest(*this, m_pendingChoice, m_request, 0xB1, kUnitsBlock);
}

DeviceResult CParmMagflowUnitsMode::ParseWriteReply1() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  ResetEngUnits(m_pendingChoice);
  return kDone;
}

DeviceResult CParmMagflowUnitsMode::BuildWriteRequest2() { return BuildSpanGroupRequest(*this, m_request, 0x01); }

DeviceResult CParmMagflowUnitsMode::ParseWriteReply2() { return FinishChoiceReply(2); }

DeviceResult CParmMagflowUnitsMode::BuildWriteRequest3() { return BuildGroupRead(m_request, kDetectorBlock); }

DeviceResult CParmMagflowUnitsMode::ParseWriteReply3() {
  return TakeRangeLimitReadBack(*this, m_reply);
}

void CParmMagflowUnitsMode::NotifyChanged() {
  CParameter::NotifyChanged();
  MagflowNotifyEach(*this, {id::kEngUnitsPv1, id::kLowerRangeValue, id::kSpan, id::kUpperRangeValue,
                            id::kUpperRangeLimit, id::kLowerRangeLimit, id::kPvInput, id::kSetInput,
                            id::kSpan2Pv1, id::kUrv2Pv1});
}

CFenwaParmUnitsMode::CFenwaParmUnitsMode(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                         int16_t initial) {
  ChoiceValue(owner, link, languageCode, initial, mu::kUnknownMode);
}

// ---- Garrox Units Mode ------------------------------------------------------------------------------

CGarroxParmUnitsMode::CGarroxParmUnitsMode(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                           int16_t initial)
    : CFenwaParmUnitsMode(owner, link, languageCode, initial) {
  m_writeStepCount = 12;
  m_listedFlag = false;
}

int CGarroxParmUnitsMode::GetChoiceValues(std::vector<int16_t>& out) {
  if (m_link == nullptr) {
    out = {0, 1, 2};
  } else if (m_deviceMode == mu::kVelocity || m_deviceMode == mu::kUnknownMode) {
    out = {mu::kVelocity};
  } else {
    out = {m_deviceMode, mu::kVelocity};
  }
  return static_cast<int>(out.size());
}

DeviceResult CGarroxParmUnitsMode::DecodeChoice(uint8_t byte, int16_t& out) {
  // The byte is the combined units index: 13-14 velocity, 15-29 mass, the rest volume.
  out = InRange(byte, 13, 14) ? mu::kVelocity : InRange(byte, 15, 29) ? mu::kMass : mu::kVolume;
  return kDone;
}

DeviceResult CGarroxParmUnitsMode::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING && m_pendingChoice == mu::kVelocity) return Commit();
  return CParameter::WriteTick();
}

DeviceResult CGarroxParmUnitsMode::BuildWriteRequest1() {
  CParameter* units = MagflowPartner(*this, id::kEngUnitsPv1);
  if (units == nullptr) return kMissingParameter;
  const auto index = static_cast<int16_t>(units->DeriveValue(static_cast<uint16_t>(m_pendingChoice), 0, 0));
  return BuildChoiceRequest(*units, index, m_request, 0xB1, kUnitsBlock);
}

DeviceResult CGarroxParmUnitsMode::ParseWriteReply1() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  m_choice = m_pendingChoice;
  m_status = PARM_VALID;
  ResetEngUnits(m_choice);
  return kDone;
}

DeviceResult CGarroxParmUnitsMode::BuildWriteRequest2() { return BuildGroupRead(m_request, kSpanBlock); }

DeviceResult CGarroxParmUnitsMode::ParseWriteReply2() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  CParameter* upper = MagflowPartner(*this, id::kUpperRangeValue);
  CParameter* second = MagflowPartner(*this, id::kUrv2Pv1);
  CParameter* lower = MagflowPartner(*this, id::kLowerRangeValue);
  if (upper == nullptr || second == nullptr || lower == nullptr) return kMissingParameter;
  double lrv = 0.0;
  if (lower->GetNumberEx(lrv, 3) != kDone) return kDone;
  double span = PARM_NO_VALUE;
  upper->DecodeNumber(&m_reply[4], span);
  if (!IsNoNumber(span)) upper->SetNumberEx(span + lrv, 3);
  double span2 = PARM_NO_VALUE;
  second->DecodeNumber(&m_reply[7], span2);
  if (!IsNoNumber(span2)) second->SetNumberEx(span2 + lrv, 3);
  return kDone;
}

DeviceResult CGarroxParmUnitsMode::BuildWriteRequest3() { return BuildSpanGroupRequest(*this, m_request, 0x01); }

DeviceResult CGarroxParmUnitsMode::ParseWriteReply3() {
  const DeviceResult check = CheckReplyStatus();
  return check == kInvalidOperation ? kDone : check;
}

DeviceResult CGarroxParmUnitsMode::BuildWriteRequest4() {
  FillFrame(m_request, {0x00, 0x03, 0x08, 0xB0, kPulseBlock});
  return kDone;
}

DeviceResult CGarroxParmUnitsMode::ParseWriteReply4() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  CParameter* dropout = MagflowPartner(*this, id::kPulseDropoutPercentage);
  if (dropout == nullptr) return kDone;
  // The pulse block reads back as units, weight (3 bytes), width, dropout: the dropout is
  // the sixth data byte.
  double value = PARM_NO_VALUE;
  if (dropout->DecodeCodedNumber(m_reply[8], value) == kDone && !IsNoNumber(value)) {
    dropout->SetNumberEx(value, 3);
  }
  return kDone;
}

DeviceResult CGarroxParmUnitsMode::BuildWriteRequest5() {
  CParameter* units = MagflowPartner(*this, id::kPulseEngineeringUnits);
  CParameter* weight = MagflowPartner(*this, id::kPulseWeight);
  CParameter* width = MagflowPartner(*this, id::kPulseWidth);
  CParameter* dropout = MagflowPartner(*this, id::kPulseDropoutPercentage);
  if (units == nullptr || weight == nullptr || width == nullptr || dropout == nullptr) return kMissingParameter;
  double dropoutValue = 0.0;
  if (dropout->GetNumberEx(dropoutValue, 3) != kDone) return kIncompleteData;
  ParmFrame frame{};
  const uint8_t head[] = {0x00, 0x09, 0x02, 0xB1, kPulseBlock};
  std::copy(std::begin(head), std::end(head), frame.begin());
  units->EncodeChoice(m_pendingChoice == mu::kMass ? kPulseUnitsMass : kPulseUnitsVolume, &frame[5]);
  PutMagflowNumber(1.0, &frame[6]);
  width->EncodeChoice(kPulseWidthDefault, &frame[9]);
  dropout->EncodeCodedNumber(dropoutValue, &frame[10]);
  m_request = frame;
  return kDone;
}

DeviceResult CGarroxParmUnitsMode::ParseWriteReply5() { return CheckReplyStatus(); }

DeviceResult CGarroxParmUnitsMode::BuildWriteRequest6() { return CParmMagflowUnitsMode::BuildWriteRequest3(); }
DeviceResult CGarroxParmUnitsMode::ParseWriteReply6() { return CParmMagflowUnitsMode::ParseWriteReply3(); }

// ---- Holvin Units Mode ------------------------------------------------------------------------------

CHolvinParmUnitsMode::CHolvinParmUnitsMode(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                           int16_t initial)
    : CGarroxParmUnitsMode(owner, link, languageCode, initial) {
  m_writeStepCount = 10;
}

DeviceResult CHolvinParmUnitsMode::DecodeChoice(uint8_t, int16_t& out) {
  out = mu::kVolume;
  return kDone;
}

DeviceResult CHolvinParmUnitsMode::EncodeChoice(int16_t, uint8_t* destination) {
  *destination = 0x00;
  return kDone;
}

DeviceResult CHolvinParmUnitsMode::WriteTick() {
  if (m_writeState != PARM_OP_RUNNING) return kDone;
  // The meter keeps no units mode: nothing is sent. Volume flow stands; another mode is
  // refused rather than reported as written.
  const bool volume = m_pendingChoice == mu::kVolume;
  m_pendingChoice = mu::kVolume;
  m_choice = mu::kVolume;
  m_status = PARM_VALID;
  m_writeState = volume ? PARM_OP_DONE : kValueRefused;
  NotifyChanged();
  return kDone;
}

// ---- Engineering Units PV1 -----------------------------------------------------------------------

CParmMagflowEngUnits::CParmMagflowEngUnits()
    : m_volumeCodes(CodeRange(24, 36)),
      m_massCodes(CodeRange(39, 53)),
      m_velocityCodes{96, 97},
      m_factors(unit_index::kCount, 0.0) {
  m_pendingChoice = 24;
  m_writeStepCount = 4;
  m_listedFlag = false;
  m_compareFlag = false;
  m_cascade = {id::kLowerRangeValue, id::kSpan,   id::kUpperRangeValue, id::kUpperRangeLimit, id::kLowerRangeLimit,
               id::kPvInput,         id::kSetInput, id::kSpan2Pv1,      id::kUrv2Pv1};
  for (const UnitRow& row : unit_tables::kMagneticFlow) m_factors[static_cast<size_t>(row.unit)] = row.factor;
}

const std::vector<uint8_t>& CParmMagflowEngUnits::ModeList(int16_t mode) const {
  return mode == mu::kMass ? m_massCodes : mode == mu::kVelocity ? m_velocityCodes : m_volumeCodes;
}

bool CParmMagflowEngUnits::ReadMode(int16_t& mode) const {
  return MagflowPartnerChoice(*this, id::kUnitsMode, 1, mode) == kDone && mode >= 0 && mode <= 2;
}

bool CParmMagflowEngUnits::IndexList(const std::vector<uint8_t>*& list) const {
  int16_t mode = 0;
  if (!ReadMode(mode)) return false;
  list = &ModeList(mode);
  return true;
}

int CParmMagflowEngUnits::FormulaFor(uint8_t) const {
  int16_t mode = 0;
  return ReadMode(mode) ? mode : -1;
}

DeviceResult CParmMagflowEngUnits::DeriveValue(uint16_t, uint16_t, uint16_t) {
  m_pendingChoice = 0;
  return 0;
}

int CParmMagflowEngUnits::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  int16_t mode = 0;
  if (ReadMode(mode)) {
    for (uint8_t code : ModeList(mode)) out.push_back(code);
  }
  return static_cast<int>(out.size());
}

int CParmMagflowEngUnits::GetLimits(std::vector<double>& out) {
  std::vector<int16_t> values;
  GetChoiceValues(values);
  out.assign(values.begin(), values.end());
  return static_cast<int>(out.size());
}

DeviceResult CParmMagflowEngUnits::DecodeChoice(uint8_t byte, int16_t& out) {
  out = static_cast<int16_t>(byte & 0x3F);
  return kDone;
}

DeviceResult CParmMagflowEngUnits::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = static_cast<uint8_t>(value);
  return kDone;
}

DeviceResult CParmMagflowEngUnits::DecodeUnitsCode(uint8_t code, int16_t& index) {
  const std::vector<uint8_t>* list = nullptr;
  if (!IndexList(list)) return kDataInaccessible;
  const auto at = std::find(list->begin(), list->end(), code);
  index = at == list->end() ? 0 : static_cast<int16_t>(at - list->begin());
  return kDone;
}

DeviceResult CParmMagflowEngUnits::EncodeUnitsCode(int16_t index, uint8_t& code) {
  const std::vector<uint8_t>* list = nullptr;
  if (!IndexList(list)) return kDataInaccessible;
  code = index >= 0 && index < static_cast<int>(list->size()) ? (*list)[static_cast<size_t>(index)] : list->front();
  return kDone;
}

bool CParmMagflowEngUnits::DisplayFactor(double& factor) {
  factor = 0.0;
  if (!(m_status & PARM_VALID)) return false;
  uint8_t code = 0;
  if (EncodeUnitsCode(m_writeState == PARM_OP_RUNNING ? m_pendingChoice : m_choice, code) != kDone) return false;
  if (code >= m_factors.size()) return false;
  switch (FormulaFor(code)) {
    case mu::kVolume:
      factor = m_factors[code];
      return true;
    case mu::kMass: {
      double gravity = 0.0;
      if (MagflowPartnerNumber(*this, id::kSpecificGravity, 1, gravity) != kDone || IsNoNumber(gravity)) return false;
      factor = gravity * m_factors[code] * mu::kMassFactor;
      return true;
    }
    case mu::kVelocity: {
      double diameter = 0.0;
      if (MagflowPartnerNumber(*this, id::kDetectorDiameterSize, 1, diameter) != kDone || IsNoNumber(diameter)) {
        return false;
      }
      const double squared = diameter * diameter;
      if (squared == 0.0) return false;
      factor = m_factors[code] * mu::kVelocityFactor / squared;
      return true;
    }
    default:
      return false;
  }
}

double CParmMagflowEngUnits::FromBaseUnits(double x) {
  double factor = 0.0;
  return DisplayFactor(factor) ? x * factor : 0.0;
}

double CParmMagflowEngUnits::ToBaseUnits(double x) {
  double factor = 0.0;
  return DisplayFactor(factor) && factor != 0.0 ? x / factor : 0.0;
}

DeviceResult CParmMagflowEngUnits::BuildWriteRequest1() {
  CParameter* mode = MagflowPartner(*this, id::kUnitsMode);
  if (mode == nullptr) return kMissingParameter;
  int16_t modeChoice = 0;
  if (mode->GetChoiceEx(modeChoice, 3) != kDone) return kIncompleteData;
  uint8_t modeCode = 0;
  mode->EncodeChoice(modeChoice, &modeCode);
  FillFrame(m_request, {0x00, 0x05, 0x02, 0xB1, kUnitsBlock, static_cast<uint8_t>(m_pendingChoice | modeCode), 0x00});
  return kDone;
}

DeviceResult CParmMagflowEngUnits::ParseWriteReply1() { return CheckReplyStatus(); }

DeviceResult CParmMagflowEngUnits::BuildWriteRequest2() {
  int16_t mode = 0;
  if (DeviceResult r = MagflowPartnerChoice(*this, id::kUnitsMode, 3, mode)) return r;
  const uint8_t unitsByte = mode == mu::kVolume ? static_cast<uint8_t>((m_pendingChoice << 4) | 0x01) : 0x01;
  return BuildSpanGroupRequest(*this, m_request, unitsByte);
}

DeviceResult CParmMagflowEngUnits::FinishUnitsReply() {
  if (DeviceResult r = CheckAndTakeStatus(*this, m_reply)) return r;
  m_status = PARM_VALID;
  m_choice = m_pendingChoice;
  return kDone;
}

DeviceResult CParmMagflowEngUnits::ParseWriteReply2() { return FinishUnitsReply(); }

DeviceResult CParmMagflowEngUnits::FormatValueText(std::string& out) {
  uint8_t code = 0;
  if (EncodeUnitsCode(m_choice, code) != kDone) return kNotListed;
  return ChoiceToText(out, unit_index::kTextBase, code);
}

DeviceResult CParmMagflowEngUnits::ParseValueText(const std::string& text) {
  int16_t code = 0;
  if (DeviceResult r = TextToChoice(code, unit_index::kTextBase, text)) return r;
  return DecodeUnitsCode(static_cast<uint8_t>(code), m_pendingChoice);
}

bool CParmMagflowEngUnits::IsValidText(std::string& text) {
  int16_t code = 0;
  return TextToChoice(code, unit_index::kTextBase, text) == kDone && IsValidChoice(code);
}

bool CParmMagflowEngUnits::IsValidChoice(int16_t code) {
  int16_t mode = 0;
  if (!ReadMode(mode)) return false;
  switch (mode) {
    case mu::kVolume: return InRange(code, 24, 36);
    case mu::kMass: return InRange(code, 39, 53);
    default: return InRange(code, 96, 97);
  }
}

DeviceResult CParmMagflowEngUnits::DecodeFromUpload() {
  return DecodeChoiceImage(*this, mu::kImageByte, unit_index::kNone, m_choice, m_status);
}

DeviceResult CParmMagflowEngUnits::WriteTick() { return CParameter::WriteTick(); }

CFenwaParmEngUnits::CFenwaParmEngUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial) {
  ChoiceValue(owner, link, languageCode, initial, unit_index::kNone);
}

// ---- Garrox and Holvin Engineering Units PV1 ---------------------------------------------------------

CGarroxParmEngUnits::CGarroxParmEngUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial)
    : CFenwaParmEngUnits(owner, link, languageCode, initial) {
  m_combinedCodes = CodeRange(24, 36);
  for (uint8_t code : {96, 97, 41, 42, 39, 40}) m_combinedCodes.push_back(code);
  for (unsigned code = 43; code <= 53; ++code) m_combinedCodes.push_back(static_cast<uint8_t>(code));
}

bool CGarroxParmEngUnits::IndexList(const std::vector<uint8_t>*& list) const {
  list = &m_combinedCodes;
  return true;
}

int CGarroxParmEngUnits::FormulaFor(uint8_t code) const {
  if (InRange(code, 24, 36)) return mu::kVolume;
  if (InRange(code, 39, 53)) return mu::kMass;
  if (InRange(code, 96, 97)) return mu::kVelocity;
  return -1;
}

DeviceResult CGarroxParmEngUnits::DeriveValue(uint16_t mode, uint16_t, uint16_t) {
  m_pendingChoice = mode == static_cast<uint16_t>(mu::kMass)       ? kMassDefault
                    : mode == static_cast<uint16_t>(mu::kVelocity) ? kVelocityDefault
                                                                   : 0;
  return static_cast<DeviceResult>(m_pendingChoice);
}

DeviceResult CGarroxParmEngUnits::DecodeChoice(uint8_t byte, int16_t& out) {
  out = byte;
  return kDone;
}

bool CGarroxParmEngUnits::IsValidChoice(int16_t code) {
  return InRange(code, 24, 36) || InRange(code, 39, 53) || InRange(code, 96, 97);
}

DeviceResult CGarroxParmEngUnits::BuildWriteRequest1() {
  FillFrame(m_request, {0x00, 0x05, 0x02, 0xB1, kUnitsBlock, static_cast<uint8_t>(m_pendingChoice), 0x00});
  return kDone;
}

DeviceResult CGarroxParmEngUnits::BuildWriteRequest2() { return BuildSpanGroupRequest(*this, m_request, 0x01); }

DeviceResult CGarroxParmEngUnits::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING && (m_pendingChoice == 13 || m_pendingChoice == 14)) return Commit();
  return CParameter::WriteTick();
}

CHolvinParmEngUnits::CHolvinParmEngUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial)
    : CGarroxParmEngUnits(owner, link, languageCode, initial) {
  m_volumeCodes = CodeRange(24, 36);
  m_cascade = {id::kLowerRangeValue, id::kSpan,    id::kUpperRangeValue, id::kUpperRangeLimit,
               id::kLowerRangeLimit, id::kPvInput, id::kSetInput};
}

bool CHolvinParmEngUnits::IndexList(const std::vector<uint8_t>*& list) const {
  int16_t mode = 0;
  if (!ReadMode(mode)) return false;
  list = &m_volumeCodes;
  return true;
}

int CHolvinParmEngUnits::FormulaFor(uint8_t code) const { return InRange(code, 24, 36) ? mu::kVolume : -1; }

int CHolvinParmEngUnits::GetChoiceValues(std::vector<int16_t>& out) {
  out.assign(m_volumeCodes.begin(), m_volumeCodes.end());
  return static_cast<int>(out.size());
}

int CHolvinParmEngUnits::GetLimits(std::vector<double>& out) {
  out.assign(m_volumeCodes.begin(), m_volumeCodes.end());
  return static_cast<int>(out.size());
}

bool CHolvinParmEngUnits::IsValidChoice(int16_t code) { return InRange(code, 24, 36); }

DeviceResult CHolvinParmEngUnits::BuildWriteRequest2() {
  return BuildSpanGroupRequest(*this, m_request, 0x01, false);
}

DeviceResult CHolvinParmEngUnits::WriteTick() { return CParameter::WriteTick(); }
