// The base of parameters that consult other parameters, and the two table-driven families
// of wizard-held parameters.

#include "catalogue/wizard_held.h"

#include <algorithm>
#include <cstring>

#include "catalogue/number_entry.h"
#include "catalogue/parameter_groups_support.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"

using namespace parm_result;

namespace {

// Choice values of the settings the availability rules look at.
constexpr int16_t kStandardEquation = 0;
constexpr int16_t kDynamicCorrections = 1;
constexpr int16_t kSteam = 0;
constexpr int16_t kGas = 1;
constexpr int16_t kLiquid = 2;
constexpr int16_t kStandardVolume = 2;
constexpr int16_t kElvixWithExtensions = 4;
constexpr int16_t kGaugePressure = 1;

}  // namespace

// ---- CRelatedParameter -------------------------------------------------------------------

bool CRelatedParameter::ImageReady(uint16_t status, const CCommObj* link) {
  return ::ImageReady(status, link);
}

bool CRelatedParameter::ReadChoice(uint16_t id, int16_t& out) const {
  CParameter* other = FindParameter(id);
  return other != nullptr && other->GetChoiceEx(out, 1) == kDone;
}

bool CRelatedParameter::Holds(Availability rule) const {
  using namespace flow_parm_id;
  int16_t model = 0;
  int16_t state = 0;
  int16_t flow = 0;
  int16_t other = 0;
  switch (rule) {
    case Availability::kAlways:
      return true;
    case Availability::kEquationModel1:
      return ReadChoice(kEquationModel, model) && model == kDynamicCorrections;
    case Availability::kFluidState1:
      return ReadChoice(kFluidState, state) && state == kGas;
    case Availability::kFluidState2:
      return ReadChoice(kFluidState, state) && state == kLiquid;
    case Availability::kIsentropicExponent:
      return ReadChoice(kEquationModel, model) && model == kDynamicCorrections &&
             ReadChoice(kFluidState, state) && (state == kSteam || state == kGas);
    case Availability::kDesignDensity:
      if (!ReadChoice(kEquationModel, model) || !ReadChoice(kFluidState, state)) return false;
      return (model == kStandardEquation && state == kSteam) ||
             (model == kDynamicCorrections && state == kGas);
    case Availability::kStandardDensity:
      if (!ReadChoice(kFluidState, state)) return false;
      if (state == kGas) return ReadChoice(kGasFlowType, flow) && flow == kStandardVolume;
      if (state == kLiquid) return ReadChoice(kLiquidFlowType, flow) && flow == kStandardVolume;
      return false;
    case Availability::kFlowPressureTemp:
      if (!ReadChoice(kFluidState, state) || !ReadChoice(kGasFlowType, flow)) return false;
      return !(state == kGas && flow == kStandardVolume);
    case Availability::kCompensationMode:
      return ReadChoice(kEquationModel, model) && model == kStandardEquation &&
             ReadChoice(kAlgorithmType, other) && (other == 0 || other == 1 || other == 4);
    case Availability::kDefaultFlowTemp:
      if (!ReadChoice(kEquationModel, model)) return false;
      if (model == kDynamicCorrections) return true;
      return model == kStandardEquation && ReadChoice(kFluidState, state) && state == kLiquid;
    case Availability::kAtmosphericOffset:
      return ReadChoice(kElvixType, other) && other == kElvixWithExtensions &&
             ReadChoice(kMeterBodyType, flow) && flow == kGaugePressure;
    case Availability::kCdExponent:
      return ReadChoice(kElvixType, other) && other == kElvixWithExtensions &&
             ReadChoice(kSubtype, flow) && flow == 1;
    case Availability::kCdExponent622:
      return ReadChoice(kElvixType, other) && other == kElvixWithExtensions &&
             ReadChoice(kEquationModel, model) && model == kDynamicCorrections;
  }
  return false;
}

DeviceResult CRelatedParameter::ApplyAvailability(Availability rule) {
  if (rule == Availability::kAlways) return kDone;
  return SetAvailable(Holds(rule));
}

DeviceResult CRelatedParameter::SetAvailable(bool available) {
  if (available) {
    MakeAvailable();
  } else {
    MakeUnavailable();
  }
  return kDone;
}

void CRelatedParameter::NotifyEach(const std::vector<uint16_t>& ids) const {
  for (uint16_t id : ids) {
    if (CParameter* other = FindParameter(id)) other->NotifyAndRecalc();
  }
}

DeviceResult CRelatedParameter::CommitPending() {
  switch (m_kind) {
    case PARM_NUMERIC: m_number = m_pendingNumber; break;
    case PARM_TEXT: m_valueText = m_pendingText; break;
    default: m_choice = m_pendingChoice; break;
  }
  m_writeState = PARM_OP_DONE;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CRelatedParameter::FormatChoice(std::string& out, uint16_t base) {
  return ChoiceToText(out, base, m_choice);
}

DeviceResult CRelatedParameter::ParseChoice(const std::string& text, uint16_t base) {
  return TextToChoice(m_pendingChoice, base, text);
}

bool CRelatedParameter::IsValidChoiceText(const std::string& text, uint16_t base) {
  int16_t value = 0;
  if (TextToChoice(value, base, text) != kDone) return false;
  return IsValidChoice(value);
}

DeviceResult CRelatedParameter::DecodeChoiceByte(unsigned imageByte, int16_t unknownChoice) {
  if (!ImageReady(m_status, m_link)) return kDone;
  if (m_link->TestDatabaseBits(static_cast<unsigned short>(imageByte), 1)) {
    DecodeChoice(*m_link->GetDatabaseByte(static_cast<unsigned short>(imageByte)), m_choice);
    m_status = m_choice == unknownChoice ? PARM_UNKNOWN : PARM_VALID;
  } else {
    m_choice = unknownChoice;
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}

void CRelatedParameter::SetRequest(const std::vector<uint8_t>& bytes) {
  m_request.fill(0);
  std::copy(bytes.begin(), bytes.end(), m_request.begin());
}

DeviceResult CRelatedParameter::BuildTableItemWrite(uint8_t item) {
  constexpr uint8_t kReplyLength = 2;
  constexpr uint8_t kDeviceWrite = 0xA1;
  constexpr uint8_t kTableSelector = 0xA0;
  uint8_t code = 0;
  EncodeChoice(m_pendingChoice, &code);
  SetRequest({0, 5, kReplyLength, kDeviceWrite, kTableSelector, item, code});
  return kDone;
}

DeviceResult CRelatedParameter::DeviceWriteTick() {
  if (m_writeState != PARM_OP_RUNNING) return kDone;
  if (m_step == 0) return Commit();
  return (m_step & 1) ? WriteSend() : WriteReceive();
}

int CRelatedParameter::CompareCachedTag() const {
  CParameter* tag = FindParameter(flow_parm_id::kTagId);
  // The Tag ID takes its value from the upload first when it has not yet. The parameters
  // take their values in list order, at the first step of a round of polls, and one listed
  // before the Tag ID (the Elvix's Reference and Notes) would wait a whole round: the online
  // window's first card, made after three polls, would read it as "?????" and is told of no
  // later change, while Compare finds the value the device object then holds.
  if (tag != nullptr && tag->GetStatusRaw() == PARM_UNREAD) tag->DecodeFromUpload();
  std::string text;
  if (tag == nullptr || !(tag->GetStatus(0) & PARM_VALID) || tag->GetValueTextEx(text, 3) != kDone) {
    return 0;
  }
  if (m_link == nullptr) return 2;
  std::string cached;
  short status = 0;
  m_link->GetCachedText(&cached, &status, flow_parm_id::kTagId);
  return cached == text ? 1 : 2;
}

// ---- CTwoValuedChoice ----------------------------------------------------------------------

CTwoValuedChoice::CTwoValuedChoice(uint16_t id, uint16_t nameString, uint16_t textBase,
                                   unsigned imageByte)
    : m_imageByte(imageByte) {
  m_id = id;
  m_kind = PARM_CHOICE;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(nameString);
  m_choiceTextBase = textBase;
  m_choiceValues = {0, 1};
}

DeviceResult CTwoValuedChoice::DecodeFromUpload() {
  return DecodeChoiceByte(m_imageByte, kUnknownChoice);
}

DeviceResult CTwoValuedChoice::MakeAvailable() {
  const bool unavailable = m_status == PARM_UNAVAILABLE;
  CListedChoice<CRelatedParameter>::MakeAvailable();
  if (unavailable && m_status == PARM_VALID && m_choice != 0 && m_choice != 1) m_status = PARM_UNKNOWN;
  return kDone;
}

// ---- CWizardHeldChoice ---------------------------------------------------------------------

CWizardHeldChoice::CWizardHeldChoice(const WizardChoiceData& data)
    : m_values(data.values), m_cascade(data.cascade), m_availability(data.availability) {
  m_id = data.id;
  m_kind = PARM_CHOICE;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(data.name);
  m_choiceTextBase = data.textBase;
  m_compareFlag = false;
  m_listedFlag = data.listed;
  m_wizardValueFlag = true;
}

int CWizardHeldChoice::GetChoiceValues(std::vector<int16_t>& out) {
  out = m_values;
  return static_cast<int>(out.size());
}

int CWizardHeldChoice::GetLimits(std::vector<double>& out) {
  std::vector<int16_t> values;
  GetChoiceValues(values);
  out.assign(values.begin(), values.end());
  return static_cast<int>(out.size());
}

DeviceResult CWizardHeldChoice::Commit() { return CommitPending(); }

void CWizardHeldChoice::NotifyChanged() {
  CParameter::NotifyChanged();
  NotifyEach(m_cascade);
}

DeviceResult CWizardHeldChoice::FormatValueText(std::string& out) {
  return FormatChoice(out, m_choiceTextBase);
}

DeviceResult CWizardHeldChoice::ParseValueText(const std::string& text) {
  return ParseChoice(text, m_choiceTextBase);
}

bool CWizardHeldChoice::IsValidChoice(int16_t value) {
  if (m_values.empty()) return false;
  const auto v = static_cast<uint16_t>(value);
  return v >= static_cast<uint16_t>(m_values.front()) && v <= static_cast<uint16_t>(m_values.back());
}

bool CWizardHeldChoice::IsValidText(std::string& text) {
  return IsValidChoiceText(text, m_choiceTextBase);
}

DeviceResult CWizardHeldChoice::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) Commit();
  return kDone;
}

DeviceResult CWizardHeldChoice::Recalc() { return ApplyAvailability(m_availability); }

// ---- CWizardHeldNumber ---------------------------------------------------------------------

CWizardHeldNumber::CWizardHeldNumber(const WizardNumberData& data)
    : m_lowerLimit(data.lower),
      m_upperLimit(data.upper),
      m_unitsTextId(data.unitsText),
      m_validity(data.validity),
      m_availability(data.availability),
      m_cascade(data.cascade) {
  m_id = data.id;
  m_kind = PARM_NUMERIC;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(data.name);
  m_unitsParameterId = data.unitsParameter;
  m_compareFlag = false;
  m_listedFlag = data.listed;
  m_wizardValueFlag = true;
}

DeviceResult CWizardHeldNumber::GetUnitsText(std::string& out) {
  if (m_unitsTextId == 0) return CParameter::GetUnitsText(out);
  out = Host().LoadString(m_unitsTextId);
  return kDone;
}

DeviceResult CWizardHeldNumber::GetMaxTextLength(uint16_t& length) {
  length = kMaxText;
  return kDone;
}

int CWizardHeldNumber::GetLimits(std::vector<double>& out) {
  if (m_validity == NumberValidity::kBounded) {
    out = {m_lowerLimit, m_upperLimit};
  } else {
    out = {GetLowerLimit(), GetUpperLimit()};
  }
  return 2;
}

DeviceResult CWizardHeldNumber::ConvertUnits(double x, double& out, bool toBase) {
  if (m_unitsParameterId == 0) {
    out = x;
    return kDone;
  }
  return ConvertThroughUnits(FindParameter(m_unitsParameterId), x, out, toBase);
}

DeviceResult CWizardHeldNumber::ToInternal(double display, double& internal) {
  return ConvertUnits(display, internal, true);
}

DeviceResult CWizardHeldNumber::ToDisplay(double internal, double& display) {
  return ConvertUnits(internal, display, false);
}

DeviceResult CWizardHeldNumber::Commit() { return CommitPending(); }

void CWizardHeldNumber::NotifyChanged() {
  CParameter::NotifyChanged();
  NotifyEach(m_cascade);
}

DeviceResult CWizardHeldNumber::FormatValueText(std::string& out) {
  // Conversion answers below 100 are warnings that still give a number.
  constexpr DeviceResult kFirstFailure = 100;
  double display = 0.0;
  if (ToDisplay(m_number, display) < kFirstFailure) {
    FormatNumber(display, out);
  } else {
    out = kUnknownValueText;
  }
  return kDone;
}

DeviceResult CWizardHeldNumber::ParseValueText(const std::string& text) {
  return ParseNumberEntry(*this, text, m_pendingNumber);
}

bool CWizardHeldNumber::IsValidNumber(double& value) {
  if (m_validity == NumberValidity::kBounded) {
    return m_lowerLimit <= value && value <= m_upperLimit;
  }
  const double upper = GetUpperLimit();
  const double lower = GetLowerLimit();
  if (IsNoNumber(upper) || IsNoNumber(lower)) return false;
  switch (m_validity) {
    case NumberValidity::kTolerant:
      return value - upper <= kTolerance && lower - value <= kTolerance;
    case NumberValidity::kStrict:
      return lower < value && value < upper;
    default:
      return lower <= value && value <= upper;
  }
}

bool CWizardHeldNumber::IsValidText(std::string& text) { return IsValidNumberEntry(*this, text); }

DeviceResult CWizardHeldNumber::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) Commit();
  return kDone;
}

DeviceResult CWizardHeldNumber::Recalc() { return ApplyAvailability(m_availability); }

double CWizardHeldNumber::GetUpperLimit() { return m_upperLimit; }
double CWizardHeldNumber::GetLowerLimit() { return m_lowerLimit; }
