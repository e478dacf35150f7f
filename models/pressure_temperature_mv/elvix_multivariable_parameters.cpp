// Catalogue classes of the multivariable flow equation: host-only numbers, Standard Density,
// unit choices, Units Tag and Units Mode.

#include "models/pressure_temperature_mv/elvix_multivariable_parameters.h"

#include <algorithm>

#include "catalogue/range_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "framework/archive/archive.h"
#include "models/pressure_temperature_mv/elvix_model_common.h"
#include "platform/clock.h"

using namespace parm_result;

namespace {

constexpr uint16_t kEngUnitsPv4Flow = 623;
constexpr uint16_t kUnitsMode624 = 624;
constexpr short kSlowDeviceType = 16;
constexpr uint32_t kSlowAcceptSleepMs = 7000;
constexpr uint32_t kSlowFailureSleepMs = 5000;
constexpr int kTagLength = CUnitsTagText::kMaxLength;

CParameter* Find(const CParameter& self, uint16_t id) {
  return self.GetOwner() != nullptr ? self.GetOwner()->GetParameter(id) : nullptr;
}

void NotifyIds(const CParameter& self, std::initializer_list<uint16_t> ids) {
  for (uint16_t id : ids) {
    if (CParameter* p = Find(self, id)) p->NotifyAndRecalc();
  }
}

}  // namespace

DeviceResult FlowUnitsText(CDevObj* owner, uint16_t unitsModeId, uint16_t engUnitsId,
                           std::string& out) {
  out.clear();
  CParameter* mode = owner != nullptr ? owner->GetParameter(unitsModeId) : nullptr;
  int16_t choice = 0;
  if (mode == nullptr || mode->GetChoiceEx(choice, 1) != kDone) return kNoUnits;
  CParameter* source = owner->GetParameter(choice == CParmUnitsMode::kCustom ? elvix_id::kUnitsTag
                                                                             : engUnitsId);
  if (source == nullptr || source->GetValueText(out, 0) != kDone) {
    out.clear();
    return kNoUnits;
  }
  CParameter::StripUnitsSuffix(out);
  return kDone;
}

// ---- Host-only numbers -----------------------------------------------------------------------

CParmHostNumber::CParmHostNumber(uint16_t id, uint16_t nameString, uint16_t unitsId, double lower,
                                 double upper)
    : CParmNumberGroup(id, nameString, lower, upper) {
  m_unitsParameterId = unitsId;
  m_compareFlag = false;
  m_wizardValueFlag = true;
}

DeviceResult CParmHostNumber::ToInternal(double display, double& internal) {
  return ConvertThroughUnits(m_owner, m_unitsParameterId, display, internal, false);
}

DeviceResult CParmHostNumber::ToDisplay(double internal, double& display) {
  return ConvertThroughUnits(m_owner, m_unitsParameterId, internal, display, true);
}

void CParmHostNumber::NotifyChanged() {
  CParameter::NotifyChanged();
  NotifyIds(*this, {elvix_id::kWizardKuserFactor});
}

DeviceResult CParmHostNumber::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) return Commit();
  return kDone;
}

DeviceResult CParmHostNumber::Recalc() {
  CParameter* model = Find(*this, elvix_id::kEquationModel);
  int16_t choice = 0;
  if (model != nullptr && model->GetChoiceEx(choice, 1) == kDone && choice == 0) return MakeAvailable();
  return MakeUnavailable();
}

CParmNormalDp::CParmNormalDp()
    : CParmHostNumber(elvix_id::kNormalDp, kNameString, elvix_id::kEngUnitsPv1, -1e16, 1e16) {}

CParmNormalFlowrate::CParmNormalFlowrate()
    : CParmHostNumber(elvix_id::kNormalFlowrate, kNameString, kEngUnitsPv4Flow, 1e-16, 1e16) {}

DeviceResult CParmNormalFlowrate::GetUnitsText(std::string& out) {
  return FlowUnitsText(m_owner, kUnitsMode624, kEngUnitsPv4Flow, out);
}

// ---- Standard Density ------------------------------------------------------------------------

CParmStandardDensity605::CParmStandardDensity605()
    : CDeviceNumberWire<CParmNumberGroup>(elvix_id::kStandardDensity605, kNameString, 1e-16, 1e16) {
  m_unitsParameterId = elvix_id::kDensityUnits;
}

DeviceResult CParmStandardDensity605::ToInternal(double display, double& internal) {
  return ConvertThroughUnits(m_owner, elvix_id::kDensityUnits, display, internal, false);
}

DeviceResult CParmStandardDensity605::ToDisplay(double internal, double& display) {
  return ConvertThroughUnits(m_owner, elvix_id::kDensityUnits, internal, display, true);
}

DeviceResult CParmStandardDensity605::BuildWriteRequest1() {
  FillFrame(m_request, {0x00, 0x07, 0x02, 0xA1, 0x00, kCoefficient});
  EncodeNumber(m_pendingNumber, &m_request[6]);
  return kDone;
}

DeviceResult CParmStandardDensity605::ParseWriteReply1() { return FinishNumberReply(2); }

DeviceResult CParmStandardDensity605::DecodeFromUpload() { return DecodeImageNumber(kImageByte, 3); }

DeviceResult CParmStandardDensity605::Recalc() {
  CParameter* algorithm = Find(*this, elvix_id::kAlgorithmType);
  int16_t type = 0;
  if (algorithm != nullptr && algorithm->GetChoiceEx(type, 1) == kDone && (type == 4 || type == 6)) {
    return MakeAvailable();
  }
  return MakeUnavailable();
}

// ---- Unit choices ----------------------------------------------------------------------------

CParmUnitChoice::CParmUnitChoice(uint16_t id, uint16_t nameString, std::vector<int16_t> validCodes,
                                 std::vector<uint16_t> dependents, int16_t fallback)
    : m_validCodes(std::move(validCodes)), m_dependents(std::move(dependents)), m_fallback(fallback) {
  m_id = id;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(nameString);
  m_compareFlag = false;
}

int CParmUnitChoice::GetChoiceValues(std::vector<int16_t>& out) {
  out = m_codes;
  return static_cast<int>(out.size());
}

void CParmUnitChoice::NotifyChanged() {
  CParameter::NotifyChanged();
  for (uint16_t id : m_dependents) {
    if (CParameter* p = FindParameter(id)) p->NotifyAndRecalc();
  }
}

bool CParmUnitChoice::IsValidChoice(int16_t value) {
  return std::find(m_validCodes.begin(), m_validCodes.end(), value) != m_validCodes.end();
}

DeviceResult CParmUnitChoice::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) return Commit();
  return kDone;
}

void CParmUnitChoice::Serialize(CArchive& archive) {
  if (m_fallback == kNoFallback) {
    CUnitsChoice::Serialize(archive);
    return;
  }
  if (archive.IsStoring()) {
    StoreRecord(archive);
    return;
  }
  LoadRecord(archive);
  if (m_status == PARM_UNAVAILABLE || !IsValidChoice(m_choice)) {
    m_choice = m_fallback;
    m_status = PARM_VALID;
  }
  NotifyChanged();
}

namespace {
std::vector<int16_t> Codes(int16_t first, int16_t last) {
  std::vector<int16_t> out;
  for (int16_t c = first; c <= last; ++c) out.push_back(c);
  return out;
}
}  // namespace

CParmDensityUnits::CParmDensityUnits()
    : CParmUnitChoice(elvix_id::kDensityUnits, kNameString, Codes(62, 70), {112, 605, 580, 582},
                      kFallback) {}

CParmDiameterUnits::CParmDiameterUnits()
    : CParmUnitChoice(elvix_id::kDiameterUnits, kNameString, Codes(57, 61), {444, 445, 568, 564},
                      kFallback) {}

CParmDesignDefaultPressureUnits::CParmDesignDefaultPressureUnits()
    : CParmUnitChoice(elvix_id::kDesignDefaultPressureUnits, kNameString,
                      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 22, 23}, {110, 467, 586, 618}) {}

CParmDesignDefaultTemperatureUnits::CParmDesignDefaultTemperatureUnits()
    : CParmUnitChoice(elvix_id::kDesignDefaultTemperatureUnits, kNameString, Codes(13, 16),
                      {468, 569, 584, 608, 617}) {}

// ---- Units Tag ------------------------------------------------------------------------------

CParmUnitsTag::CParmUnitsTag() : CUnitsTagText(elvix_id::kUnitsTag, kNameString, " ") {}

namespace {

// A transmitter that never had a units tag written holds NULs in its eight bytes (units mode
// Custom set without a tag), and one given a shorter tag by another tool may end it with a
// NUL. A NUL is no character of a tag: the text ends at the first one. Kept, eight NULs
// would show as eight unprintable characters on the card and in Compare, and would differ
// from the empty text the same tag has once saved and reopened.
void EndAtFirstNul(std::string& text) {
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.erase(nul);
}

}  // namespace

DeviceResult CParmUnitsTag::DecodeText(const uint8_t* source, std::string& out) {
  out.assign(reinterpret_cast<const char*>(source), kTagLength);
  EndAtFirstNul(out);
  TrimTrailingBlanks(out);
  return kDone;
}

void CParmUnitsTag::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    CParameter::Serialize(archive);
    return;
  }
  LoadRecord(archive);
  EndAtFirstNul(m_valueText);
  NotifyChanged();
}

DeviceResult CParmUnitsTag::EncodeText(std::string text, uint8_t* destination) {
  if (text == kUnknownValueText) text.clear();
  for (int i = 0; i < kTagLength; ++i) {
    destination[i] = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(i)]) : ' ';
  }
  return kDone;
}

DeviceResult CParmUnitsTag::BuildWriteRequest1() {
  FillFrame(m_request, {0x00, 0x0B, 0x02, 0xB1, 0x19});
  EncodeText(m_pendingText, &m_request[5]);
  return kDone;
}

DeviceResult CParmUnitsTag::ParseWriteReply1() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  m_valueText = m_pendingText;
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  return kDone;
}

void CParmUnitsTag::NotifyChanged() {
  CParameter::NotifyChanged();
  NotifyIds(*this, {4, 8, 12, 29, 33, 42, 121, 126, 127, 129});
}

DeviceResult CParmUnitsTag::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  if (m_link->TestDatabaseBits(kImageByte, kTagLength)) {
    DecodeText(m_link->GetDatabaseByte(kImageByte), m_valueText);
    m_status = PARM_VALID;
  } else {
    m_valueText = kUnknownValueText;
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}

DeviceResult CParmUnitsTag::Recalc() {
  CParameter* mode = FindParameter(elvix_id::kUnitsMode);
  int16_t choice = 0;
  if (mode != nullptr && mode->GetChoiceEx(choice, 1) == kDone && choice == CParmUnitsMode::kCustom) {
    return MakeAvailable();
  }
  return MakeUnavailable();
}

// ---- Units Mode -----------------------------------------------------------------------------

// The choice texts are the model's; the offered choices follow the Algorithm Type.
CParmUnitsMode::CParmUnitsMode() : CParmChoiceGroup(elvix_id::kUnitsMode, kNameString, 0, {}, 0) {
  m_writeStepCount = kWriteSteps;
}

bool CParmUnitsMode::AlgorithmType(int16_t& type) const {
  CParameter* algorithm = FindParameter(elvix_id::kAlgorithmType);
  return algorithm != nullptr && algorithm->GetChoiceEx(type, 1) == kDone && type < 7;
}

int CParmUnitsMode::GetChoiceValues(std::vector<int16_t>& out) {
  int16_t type = 0;
  if (!AlgorithmType(type)) {
    out = {0, 1, 2};
  } else if (type >= 1 && type <= 3) {
    out = {1, 2};
  } else {
    out = {0, 2};
  }
  return static_cast<int>(out.size());
}

DeviceResult CParmUnitsMode::DecodeChoice(uint8_t byte, int16_t& out) {
  out = static_cast<int16_t>(byte & 3);
  return kDone;
}

DeviceResult CParmUnitsMode::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = (value == 1 || value == 2) ? static_cast<uint8_t>(value) : 0;
  return kDone;
}

bool CParmUnitsMode::IsValidChoice(int16_t value) {
  if (value == kCustom) return true;
  int16_t type = 0;
  if (!AlgorithmType(type)) return value >= 0 && value <= 2;
  if (value == 1) return type >= 1 && type <= 3;
  if (value == 0) return !(type >= 1 && type <= 3);
  return false;
}

DeviceResult CParmUnitsMode::BuildWriteRequest1() {
  uint8_t code = 0;
  EncodeChoice(m_pendingChoice, &code);
  FillFrame(m_request, {0x00, 0x04, 0x02, 0xB1, 0x18, code});
  return kDone;
}

DeviceResult CParmUnitsMode::ParseWriteReply1() {
  const DeviceResult check = CheckReplyStatus();
  const bool slow = m_link != nullptr && m_link->GetExtendedDeviceType() == kSlowDeviceType;
  if (check == kDone || (check == kNoResponse && slow)) {
    m_choice = m_pendingChoice;
    if (check == kDone) SetDeviceStatusBits(m_reply[2]);
    m_status = PARM_VALID;
    // The slow device applies a units change without answering; give it its time.
    if (check != kDone) SleepMs(kSlowAcceptSleepMs);
    if (m_link != nullptr) m_link->deviceBusyRetries = 0;
    return kDone;
  }
  if (slow) SleepMs(kSlowFailureSleepMs);
  return check;
}

DeviceResult CParmUnitsMode::EndWrite(DeviceResult state) {
  m_writeState = state;
  if (m_link != nullptr) m_link->SetBusy(0);
  return kDone;
}

DeviceResult CParmUnitsMode::WriteSend() {
  if (m_step < 3) return CParameter::WriteSend();
  if (m_step == 3) {
    if (m_link != nullptr) m_link->SetBusy(0);
    CParameter* subtype = FindParameter(elvix_id::kSubtype);
    CParameter* kuser = FindParameter(elvix_id::kKuserFactor);
    int16_t dynamic = 0;
    double factor = 0.0;
    if (subtype != nullptr && kuser != nullptr && subtype->GetChoiceEx(dynamic, 1) == kDone &&
        dynamic == 1 && m_choice != kCustom && kuser->GetNumberEx(factor, 1) == kDone &&
        factor != 1.0 && kuser->SetNumberEx(1.0, 2) == kStarted) {
      ++m_step;
      return 1;
    }
    m_writeState = PARM_OP_DONE;
    return kDone;
  }
  return EndWrite(kDone);
}

DeviceResult CParmUnitsMode::WriteReceive() {
  if (m_step < 4) {
    const DeviceResult r = CParameter::WriteReceive();
    // After the reply the link is handed back at step 3, not held for another request.
    if (m_writeState == PARM_OP_RUNNING && m_step == 3) NotifyChanged();
    return r;
  }
  CParameter* kuser = FindParameter(elvix_id::kKuserFactor);
  if (kuser != nullptr && kuser->GetWriteState(1) == PARM_OP_RUNNING) return 1;
  m_writeState = PARM_OP_DONE;
  return kDone;
}

void CParmUnitsMode::NotifyChanged() {
  CParameter::NotifyChanged();
  NotifyIds(*this, {54, 4, 8, 12, 29, 33, 42, 121, 126, 127, 117, 134, 616, 113});
}

DeviceResult CParmUnitsMode::DecodeFromUpload() { return DecodeImageByte(kImageByte, kUnknownChoice); }

DeviceResult CParmUnitsMode::Recalc() {
  if (m_status == PARM_UNAVAILABLE) return kDone;
  int16_t type = 0;
  if (!AlgorithmType(type) || m_status != PARM_VALID) return kDone;
  const bool mass = type >= 1 && type <= 3;
  if (mass && m_choice == 0) SetChoiceEx(1, 1);
  if (!mass && m_choice == 1) SetChoiceEx(0, 1);
  return kDone;
}
