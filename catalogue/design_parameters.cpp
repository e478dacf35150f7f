// Design values, Kuser factor, SV units and analog output selection.

#include "catalogue/design_parameters.h"

#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "core/host.h"
#include "framework/archive/archive.h"

using namespace parm_result;

namespace {

constexpr uint8_t kDesignBlock = 27;
constexpr uint8_t kSelectorTemperature = 1;
constexpr double kLimit = 1e16;
constexpr double kSmallestPositive = 1e-16;

bool IsIdealGas(int16_t algorithm) { return algorithm == 0 || algorithm == 1 || algorithm == 4; }

}  // namespace

// ---- Design values ---------------------------------------------------------------------

CParmDesignValue::CParmDesignValue(uint16_t id, uint16_t nameString, uint16_t unitsId, double lower,
                                   unsigned imageByte, uint8_t selector)
    : CThroughUnits(id, nameString, lower, kLimit), m_imageByte(imageByte), m_selector(selector) {
  m_unitsParameterId = unitsId;
}

bool CParmDesignValue::ReadChoice(uint16_t id, int16_t& out) const {
  CParameter* other = FindParameter(id);
  return other != nullptr && other->GetChoiceEx(out, 1) == kDone;
}

void CParmDesignValue::BuildDesignBlock(uint8_t selector) {
  FillFrame(m_request, {0x00, 0x07, 0x02, 0xB1, kDesignBlock, selector});
  EncodeNumber(m_pendingNumber, &m_request[6]);
}

DeviceResult CParmDesignValue::BuildWriteRequest1() {
  BuildDesignBlock(m_selector);
  return kDone;
}

DeviceResult CParmDesignValue::ParseWriteReply1() { return FinishNumberReply(2); }

DeviceResult CParmDesignValue::DecodeFromUpload() { return DecodeImageNumber(m_imageByte, 3); }

DeviceResult CParmDesignValue::Recalc() {
  int16_t algorithm = 0;
  if (ReadChoice(group_id::kAlgorithmType, algorithm) && IsIdealGas(algorithm)) return MakeAvailable();
  return MakeUnavailable();
}

CParmDesignPressure::CParmDesignPressure()
    : CParmDesignValue(group_id::kDesignPressure, kNameString, group_id::kDesignPressureUnits,
                       kSmallestPositive, 259, 0) {}

// The model class sets id 111 and the name.
CParmDesignTemperature::CParmDesignTemperature()
    : CParmDesignValue(0, 0, group_id::kDesignTemperatureUnits, -kLimit, 262, kSelectorTemperature) {}

// The model class sets the name.
CParmDesignDensity::CParmDesignDensity()
    : CParmDesignValue(group_id::kDesignDensity, 0, group_id::kDensityUnits, kSmallestPositive, 265, 0) {}

void CParmDesignDensity::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    StoreRecord(archive);
    return;
  }
  LoadRecord(archive);
  if (m_status == PARM_UNREAD) m_status = PARM_UNKNOWN;
  NotifyChanged();
}

DeviceResult CParmDesignDensity::BuildWriteRequest1() {
  int16_t algorithm = 0;
  int16_t subtype = 0;
  if (!ReadChoice(group_id::kAlgorithmType, algorithm) || !ReadChoice(group_id::kSubtype, subtype)) {
    return kIncompleteData;
  }
  if (algorithm == 2 && subtype == 0) {
    BuildDesignBlock(kSelectorTemperature);
  } else {
    FillFrame(m_request, {0x00, 0x07, 0x02, 0xA1, 0x00, 0x72});
    EncodeNumber(m_pendingNumber, &m_request[6]);
  }
  return kDone;
}

DeviceResult CParmDesignDensity::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  m_status = PARM_UNKNOWN;
  m_number = PARM_NO_VALUE;
  int16_t algorithm = 0;
  CParameter* subtypeParameter = FindParameter(group_id::kSubtype);
  constexpr unsigned short kAlgorithmByte = 256;
  if (subtypeParameter == nullptr || !ReadChoice(group_id::kAlgorithmType, algorithm) ||
      !m_link->TestDatabaseBits(kAlgorithmByte, 1)) {
    return kDone;
  }
  int16_t subtype = 0;
  subtypeParameter->DecodeChoice(*m_link->GetDatabaseByte(kAlgorithmByte), subtype);
  const unsigned short at = (algorithm == 2 && subtype == 0) ? 262 : 265;
  if (m_link->TestDatabaseBits(at, 3)) {
    DecodeNumber(m_link->GetDatabaseByte(at), m_number);
    if (!IsNoNumber(m_number)) {
      m_status = PARM_VALID;
    } else {
      m_number = PARM_NO_VALUE;
    }
  }
  NotifyChanged();
  return kDone;
}

DeviceResult CParmDesignDensity::Recalc() {
  int16_t algorithm = 0;
  int16_t subtype = 0;
  const bool readable = ReadChoice(group_id::kAlgorithmType, algorithm) &&
                        ReadChoice(group_id::kSubtype, subtype);
  if (readable && ((subtype == 1 && IsIdealGas(algorithm)) || (subtype == 0 && algorithm == 2))) {
    return MakeAvailable();
  }
  return MakeUnavailable();
}

// The model class sets id 113 and the name.
CParmKuserFactor::CParmKuserFactor() : CUnscaled(0, 0, 0, -kLimit, 268, 2) {}

DeviceResult CParmKuserFactor::GetUnitsText(std::string& out) {
  out.clear();
  return kDone;
}

bool CParmKuserFactor::IsLocked() {
  if (m_status == PARM_UNAVAILABLE) return false;
  int16_t subtype = 0;
  int16_t unitsMode = 0;
  return ReadChoice(group_id::kSubtype, subtype) && subtype == 1 &&
         ReadChoice(group_id::kUnitsMode, unitsMode) && unitsMode != 2;
}

DeviceResult CParmKuserFactor::Recalc() {
  constexpr uint16_t kReadOnly = PARM_READABLE;
  constexpr uint16_t kReadWrite = PARM_READABLE | PARM_WRITABLE;
  if (!IsLocked()) {
    m_access = kReadWrite;
    return kDone;
  }
  if (m_link == nullptr) {
    if (m_number != 1.0 || m_access != kReadOnly) SetNumberEx(1.0, 1);
    m_access = kReadOnly;
  } else if (m_number == 1.0) {
    if (m_access != kReadOnly) SetNumberEx(1.0, 1);
    m_access = kReadOnly;
  } else {
    // The subtype write puts 1.0 into the device; until then the factor stays writable.
    m_access = kReadWrite;
  }
  return kDone;
}

double CParmKuserFactor::GetUpperLimit() { return IsLocked() ? 1.0 : kLimit; }
double CParmKuserFactor::GetLowerLimit() { return IsLocked() ? 1.0 : -kLimit; }

// ---- SV Units ------------------------------------------------------------------------------

CParmSvUnits::CParmSvUnits() {
  m_id = group_id::kSvUnits;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(kNameString);
  m_compareFlag = false;
}

CParmSvUnits::~CParmSvUnits() { CParmSvUnits::PushToLink(); }

int CParmSvUnits::GetChoiceValues(std::vector<int16_t>& out) {
  out = {m_lowestChoice, m_highestChoice};
  return 2;
}

DeviceResult CParmSvUnits::PushToLink() {
  if (m_link != nullptr) {
    const int16_t choice = m_status == PARM_VALID ? m_choice : kUnknownUnit;
    m_link->SetCachedChoice(choice, static_cast<short>(m_status), m_cacheKey);
  }
  return kDone;
}

void CParmSvUnits::NotifyChanged() {
  m_changed = true;
  for (uint16_t id : m_dependents) {
    if (CParameter* dependent = FindParameter(id)) dependent->NotifyAndRecalc();
  }
}

bool CParmSvUnits::TextToUnit(const std::string& text, int16_t& out) {
  // The units a model offers need not be one run of codes (the totals offer "Counts" and
  // the pulse output's total unit).
  std::vector<int16_t> offered;
  GetChoiceValues(offered);
  for (int16_t unit : offered) {
    if (Host().LoadString(static_cast<unsigned>(kUnitsTextBase + unit)) == text) {
      out = unit;
      return true;
    }
  }
  return false;
}

DeviceResult CParmSvUnits::FormatValueText(std::string& out) {
  if (!IsValidChoice(m_choice)) return kNotListed;
  out = Host().LoadString(static_cast<unsigned>(kUnitsTextBase + m_choice));
  return kDone;
}

DeviceResult CParmSvUnits::ParseValueText(const std::string& text) {
  return TextToUnit(text, m_pendingChoice) ? kDone : kNotListed;
}

bool CParmSvUnits::IsValidChoice(int16_t value) {
  return value >= m_lowestChoice && value <= m_highestChoice;
}

bool CParmSvUnits::IsValidText(std::string& text) {
  int16_t unit = 0;
  return TextToUnit(text, unit);
}

DeviceResult CParmSvUnits::DecodeFromUpload() {
  if (m_status != PARM_UNREAD || m_link == nullptr) return kDone;
  CParameter* tag = FindParameter(catalogue_id::kTagId);
  std::string tagText;
  if (tag == nullptr || !(tag->GetStatus(0) & PARM_VALID) || tag->GetValueTextEx(tagText, 3) != kDone) {
    return kDone;
  }
  std::string cachedTag;
  short cachedStatus = 0;
  if (m_link->GetCachedText(&cachedTag, &cachedStatus, catalogue_id::kTagId) == 0 &&
      cachedTag == tagText) {
    short choice = 0;
    short status = 0;
    if (m_link->GetCachedChoice(&choice, &status, m_cacheKey) == 0) {
      m_choice = choice;
      m_status = static_cast<uint16_t>(status);
    }
  }
  if (m_status != PARM_VALID) TakeProgramDefault();
  NotifyChanged();
  return kDone;
}

void CParmSvUnits::TakeProgramDefault() {
  m_choice = kDefaultUnit;
  m_status = PARM_VALID;
}

DeviceResult CParmSvUnits::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) return Commit();
  return kDone;
}

// ---- Analog Output Selection -----------------------------------------------------------------

CParmAnalogOutputSelection::CParmAnalogOutputSelection()
    : CParmChoiceGroup(group_id::kAnalogOutputSelection, kNameString, kTextBase, {0, 1, 2, 3}, 3) {}

DeviceResult CParmAnalogOutputSelection::DecodeChoice(uint8_t byte, int16_t& out) {
  out = byte <= 3 ? static_cast<int16_t>(byte) : kUnknownChoice;
  return kDone;
}

DeviceResult CParmAnalogOutputSelection::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value >= 0 && value <= 3 ? static_cast<uint8_t>(value) : 0;
  return kDone;
}

DeviceResult CParmAnalogOutputSelection::BuildWriteRequest1() {
  uint8_t code = 0;
  EncodeChoice(m_pendingChoice, &code);
  FillFrame(m_request, {0x00, 0x04, 0x02, 0xB1, 0xE0, code});
  return kDone;
}

DeviceResult CParmAnalogOutputSelection::ParseWriteReply1() { return FinishChoiceReply(2); }

DeviceResult CParmAnalogOutputSelection::DecodeFromUpload() {
  return DecodeImageByte(279, kUnknownChoice);
}
