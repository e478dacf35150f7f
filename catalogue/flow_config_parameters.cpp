// The multivariable flow-configuration parameters.

#include "catalogue/flow_config_parameters.h"

#include <algorithm>

#include "catalogue/number_entry.h"
#include "catalogue/parameter_groups_support.h"
#include "core/comm_obj.h"
#include "core/host.h"

using namespace parm_result;
using namespace flow_parm_id;

namespace {

// These bounds feed the wizard-held numbers below. Pressures take kSmallestPositive as their lower
// bound, so zero is refused. Temperatures run symmetrically from -kLargest to kLargest.
constexpr double kLargest = 1e16;
constexpr double kSmallestPositive = 1e-16;
constexpr uint16_t kFlowTypeTexts = 34758;  // shared with the Gas Flow Type
constexpr uint16_t kOnOffTexts = 34048;
constexpr uint16_t kCdExponentTexts = 34105;

// Request bytes of the two device writes: [0][n][reply length][transmitter bytes...].
constexpr uint8_t kReplyLength = 2;
constexpr uint8_t kDeviceWrite = 161;  // 0xA1
constexpr uint8_t kCdExponentItem = 65;
constexpr uint8_t kAtmosphericOffsetItem = 208;
// The image offsets are where DecodeFromUpload-style reads find each value in the database image.
// kDeviceNumberLength is the byte count of one encoded device number: EncodeNumber fills that many
// bytes and the upload test checks that many.
constexpr unsigned kCdExponentImageByte = 347;
constexpr unsigned kMeterBodyTypeImageByte = 343;
constexpr unsigned kDeviceNumberLength = 3;

// kPsiIndex is added to the units text base to load the one units text the Atmospheric Offset
// uses. The offset is accepted from kLowestOffset up to, but not including, kHighestOffset.
constexpr uint16_t kPsiIndex = 3;
constexpr double kLowestOffset = 8.0;
constexpr double kHighestOffset = 16.0;

// Only algorithm codes 3, 5 and 6 count here. The Default Flow Temperature uses this test to
// switch its limits to the density limits.
bool IsLiquidAlgorithm(int16_t algorithm) {
  return algorithm == 3 || algorithm == 5 || algorithm == 6;
}

}  // namespace

// ---- Liquid Flow Type ------------------------------------------------------------------------

CParmLiquidFlowType::CParmLiquidFlowType()
    : CWizardHeldChoice({kLiquidFlowType, 34897, kFlowTypeTexts, {0, 1, 2}, {kStandardDensity}}) {}

// With Elvix Type 0 the list is empty, so IsValidChoice refuses every value. Type 1 offers only 1.
// An unreadable or other type offers all three choices.
int CParmLiquidFlowType::GetChoiceValues(std::vector<int16_t>& out) {
  int16_t elvix = 0;
  const bool readable = ReadChoice(kElvixType, elvix);
  if (readable && elvix == 0) {
    out.clear();
  } else if (readable && elvix == 1) {
    out = {1};
  } else {
    out = {0, 1, 2};
  }
  return static_cast<int>(out.size());
}

// Goes straight to the plain parameter's limits, skipping any limits CWizardHeldChoice would give.
int CParmLiquidFlowType::GetLimits(std::vector<double>& out) { return CParameter::GetLimits(out); }

bool CParmLiquidFlowType::IsValidChoice(int16_t value) {
  std::vector<int16_t> values;
  GetChoiceValues(values);
  return std::find(values.begin(), values.end(), value) != values.end();
}

// ---- Wizard-held numbers -----------------------------------------------------------------------

CParmFlowPressureAp::CParmFlowPressureAp()
    : CWizardHeldNumber({kFlowPressureAp, 34080, units_parm_id::kEngUnitsPv2, 0, kSmallestPositive,
                         kLargest, NumberValidity::kBounded, Availability::kFlowPressureTemp,
                         {kWizardKuserFactor}, false}) {}

CParmFlowTemperature::CParmFlowTemperature()
    : CWizardHeldNumber({kFlowTemperature, 34081, kDesignDefaultTemperatureUnits, 0, -kLargest,
                         kLargest, NumberValidity::kBounded, Availability::kFlowPressureTemp,
                         {kWizardKuserFactor}, false}) {}

CParmLowFlowCutoffLow611::CParmLowFlowCutoffLow611()
    : CWizardHeldNumber({kLowFlowCutoffLow611, 33049, units_parm_id::kEngUnitsPv4, 0, 0.0, kLargest,
                         NumberValidity::kBounded, Availability::kAlways, {}, false}) {}

CParmLowFlowCutoffHigh612::CParmLowFlowCutoffHigh612()
    : CWizardHeldNumber({kLowFlowCutoffHigh612, 33050, units_parm_id::kEngUnitsPv4, 0, 0.0,
                         kLargest, NumberValidity::kBounded, Availability::kAlways, {}, false}) {}

CParmDefaultFlowTemperature617::CParmDefaultFlowTemperature617()
    : CWizardHeldNumber({kDefaultFlowTemperature, 32441, kDesignDefaultTemperatureUnits, 0,
                         -kLargest, kLargest, NumberValidity::kBounded,
                         Availability::kDefaultFlowTemp, {kWizardKuserFactor}}) {}

// Starts from the stored limits and replaces them only when the equation model reads as 0 and the
// algorithm is 3, 5 or 6, and only if both density limits read in mode 1. For example, model 0,
// algorithm 5 and density limits 10 and 900 give {10, 900}. It always fills two values and returns
// 2.
int CParmDefaultFlowTemperature617::GetLimits(std::vector<double>& out) {
  out = {m_lowerLimit, m_upperLimit};
  int16_t model = 0;
  int16_t algorithm = 0;
  if (!ReadChoice(kEquationModel, model) || model != 0 || !ReadChoice(kAlgorithmType, algorithm) ||
      !IsLiquidAlgorithm(algorithm)) {
    return 2;
  }
  CParameter* low = FindParameter(kDensityLowLimit);
  CParameter* high = FindParameter(kDensityHighLimit);
  double lower = 0.0;
  double upper = 0.0;
  if (low != nullptr && high != nullptr && low->GetNumberEx(lower, 1) == kDone &&
      high->GetNumberEx(upper, 1) == kDone) {
    out = {lower, upper};
  }
  return 2;
}

// Relies on GetLimits always filling two entries. Both ends are inclusive.
bool CParmDefaultFlowTemperature617::IsValidNumber(double& value) {
  std::vector<double> limits;
  GetLimits(limits);
  return limits[0] <= value && value <= limits[1];
}

CParmDefaultFlowPressure618::CParmDefaultFlowPressure618()
    : CWizardHeldNumber({kDefaultFlowPressure, 32440, kDesignDefaultPressureUnits, 0,
                         kSmallestPositive, kLargest, NumberValidity::kBounded,
                         Availability::kEquationModel1}) {}

// ---- Wizard-held choices -------------------------------------------------------------------

CParmDamping609::CParmDamping609()
    : CWizardHeldChoice({kDamping609, 56996, 34902, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}) {}

CParmCompensationMode610::CParmCompensationMode610()
    : CWizardHeldChoice({kCompensationMode, 57135, 34032, {0, 1, 2, 3}, {},
                         Availability::kCompensationMode}) {}

CParmAbsPressureFailsafe613::CParmAbsPressureFailsafe613()
    : CWizardHeldChoice({kAbsPressureFailsafe, 57118, kOnOffTexts, {0, 1}}) {}

CParmProcessTempFailsafe614::CParmProcessTempFailsafe614()
    : CWizardHeldChoice({kProcessTempFailsafe, 57119, kOnOffTexts, {0, 1}}) {}

// The same id as the Algorithm Type group member, held on the PC for the wizard, with the full 0-6
// range whatever the Elvix Type.
CParmAlgorithmType615::CParmAlgorithmType615()
    : CWizardHeldChoice({kAlgorithmType, 36005, 34000, {0, 1, 2, 3, 4, 5, 6},
                         {kWizardKuserFactor, kCompensationMode, kDefaultFlowTemperature,
                          kUnitsMode624},
                         Availability::kAlways, false}) {}

CParmCdExponent622::CParmCdExponent622()
    : CWizardHeldChoice({kCdExponent622, 36006, kCdExponentTexts, {0, 1}, {},
                         Availability::kCdExponent622, false}) {}

// Units Mode is held like the flow wizard's other inputs, kept on the PC only: wizard flag 1
// (the view and the import mark it as a wizard value) and compare flag 0 (its compare row
// is set apart from the rows of values the transmitter holds), though the parameter tables
// of the multivariable model give it the defaults of a transmitter value. A value that is
// never sent must not look like one the transmitter holds. Not listed.
CParmUnitsMode624::CParmUnitsMode624()
    : CWizardHeldChoice({kUnitsMode624, 33048, 34016, {0, 1},
                         {kNormalFlowrate, kEngUnitsPv4Flow}, Availability::kAlways, false}) {}

// The offered units follow the algorithm. Algorithms 0 and 4 give {0}, 1 to 3 give {1}, and an
// unreadable algorithm or 5 and above offers both.
int CParmUnitsMode624::GetChoiceValues(std::vector<int16_t>& out) {
  int16_t algorithm = 0;
  if (!ReadChoice(kAlgorithmType, algorithm)) {
    out = {0, 1};
  } else if (algorithm == 0 || algorithm == 4) {
    out = {0};
  } else if (algorithm >= 1 && algorithm <= 3) {
    out = {1};
  } else {
    out = {0, 1};
  }
  return static_cast<int>(out.size());
}

// Wider than the offered list: kCustomUnits (2) passes for every known algorithm below 5, though
// GetChoiceValues never lists it. For example, algorithm 2 accepts 1 and 2. An unreadable
// algorithm or 5 and above accepts any value at all.
bool CParmUnitsMode624::IsValidChoice(int16_t value) {
  constexpr int16_t kCustomUnits = 2;
  int16_t algorithm = 0;
  if (!ReadChoice(kAlgorithmType, algorithm) || algorithm >= 5) return true;
  if (algorithm == 0 || algorithm == 4) return value == 0 || value == kCustomUnits;
  if (algorithm >= 1 && algorithm <= 3) return value == 1 || value == kCustomUnits;
  // Negative algorithm values are no algorithm: nothing is accepted for them.
  return false;
}

// The choice list holds only 0 and 7, while IsValidChoice accepts all of 0 to 7. The text base is
// 0, hence the plain text operations below.
CParmFluidStates::CParmFluidStates()
    : CWizardHeldChoice({kFluidStates, 33130, 0, {0, 7}, {kFluidState}, Availability::kAlways,
                         false}) {
  // A new object starts with pending choice 1, not the first listed value.
  m_pendingChoice = 1;
}

bool CParmFluidStates::IsValidChoice(int16_t value) { return value >= 0 && value <= 7; }

// A code without texts: the text operations are the plain parameter's.
DeviceResult CParmFluidStates::FormatValueText(std::string& out) {
  return CParameter::FormatValueText(out);
}
DeviceResult CParmFluidStates::ParseValueText(const std::string& text) {
  return CParameter::ParseValueText(text);
}
bool CParmFluidStates::IsValidText(std::string& text) { return CParameter::IsValidText(text); }

// Held on the PC as Units Mode above: compare flag 0 and, unlike the model's parameter
// tables, wizard flag 1, for the same reason. Listed.
CParmViscosityDensityLimitsTemperatureUnits::CParmViscosityDensityLimitsTemperatureUnits()
    : CWizardHeldChoice({kLimitsTemperatureUnits, 32356, unit_index::kTextBase,
                         {unit_index::kDegC, unit_index::kDegF, unit_index::kKelvin,
                          unit_index::kRankine},
                         {461, 462, 463, 464, kViscosityLowLimit, kViscosityHighLimit,
                          kDensityLowLimit, kDensityHighLimit}}) {}

// While a write runs, the pending unit is used, so values convert in the unit being written rather
// than the committed one. Without PARM_VALID the result is 0.0, not a conversion.
double CParmViscosityDensityLimitsTemperatureUnits::FromBaseUnits(double x) {
  if (!(m_status & PARM_VALID)) return 0.0;
  return m_conversion.FromBase(m_writeState == PARM_OP_RUNNING ? m_pendingChoice : m_choice, x);
}

double CParmViscosityDensityLimitsTemperatureUnits::ToBaseUnits(double x) {
  if (!(m_status & PARM_VALID)) return 0.0;
  return m_conversion.ToBase(m_writeState == PARM_OP_RUNNING ? m_pendingChoice : m_choice, x);
}

// Accepts every unit index from kDegC through kRankine, the same bounds as the choice list.
bool CParmViscosityDensityLimitsTemperatureUnits::IsValidChoice(int16_t value) {
  return value >= unit_index::kDegC && value <= unit_index::kRankine;
}

// ---- Device choices from the image ------------------------------------------------------------

DeviceResult CImageChoice::DecodeChoice(uint8_t byte, int16_t& out) {
  // Bytes 0 and 1 map to themselves and any other byte gives kUnknownChoice. For example, byte 5
  // yields unknown.
  out = byte <= 1 ? static_cast<int16_t>(byte) : kUnknownChoice;
  return kDone;
}

CParmMeterBodyType::CParmMeterBodyType()
    : CImageChoice(kMeterBodyType, 34152, 34153, kMeterBodyTypeImageByte) {}

// The plain notification runs first; the Atmospheric Offset is then told, so it can recompute
// after this change.
void CParmMeterBodyType::NotifyChanged() {
  CParameter::NotifyChanged();
  NotifyEach({kAtmosphericOffset});
}

CParmCdExponent::CParmCdExponent() : CImageChoice(kCdExponent, 34104, kCdExponentTexts, kCdExponentImageByte) {}

// Any value other than 1, including an unknown or negative one, is encoded as 0.
DeviceResult CParmCdExponent::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value == 1 ? 1 : 0;
  return kDone;
}

// Written as table item kCdExponentItem rather than through the shared flow block.
DeviceResult CParmCdExponent::BuildWriteRequest1() { return BuildTableItemWrite(kCdExponentItem); }

DeviceResult CParmCdExponent::ParseWriteReply1() { return CommitChoiceReply(); }
DeviceResult CParmCdExponent::Recalc() { return ApplyAvailability(Availability::kCdExponent); }

// ---- Atmospheric Offset -------------------------------------------------------------------------

CParmAtmosphericOffset::CParmAtmosphericOffset() {
  m_id = kAtmosphericOffset;
  m_kind = PARM_NUMERIC;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(kNameString);
}

// Only the psi entry of the units texts is used, with its suffix stripped. An empty text reports
// kNoUnits.
DeviceResult CParmAtmosphericOffset::GetUnitsText(std::string& out) {
  out = Host().LoadString(m_unitsTextBase + kPsiIndex);
  StripUnitsSuffix(out);
  return out.empty() ? kNoUnits : kDone;
}

// Shares the wizard-held numbers' maximum entry length.
DeviceResult CParmAtmosphericOffset::GetMaxTextLength(uint16_t& length) {
  length = CWizardHeldNumber::kMaxText;
  return kDone;
}

int CParmAtmosphericOffset::GetLimits(std::vector<double>& out) {
  out = {GetLowerLimit(), GetUpperLimit()};
  return 2;
}

DeviceResult CParmAtmosphericOffset::Commit() { return CommitPending(); }

// The frame is [0][7][reply length][A1][0][item][three number bytes]. The 7 counts the bytes after
// it: reply length, write code, 0, item and the three encoded bytes.
DeviceResult CParmAtmosphericOffset::BuildWriteRequest1() {
  uint8_t number[kDeviceNumberLength] = {};
  EncodeNumber(m_pendingNumber, number);
  SetRequest({0, 7, kReplyLength, kDeviceWrite, 0, kAtmosphericOffsetItem, number[0], number[1],
              number[2]});
  return kDone;
}

DeviceResult CParmAtmosphericOffset::ParseWriteReply1() { return CommitNumberReply(); }

// A no-number value shows the unknown text rather than a formatted number.
DeviceResult CParmAtmosphericOffset::FormatValueText(std::string& out) {
  if (IsNoNumber(m_number)) {
    out = kUnknownValueText;
  } else {
    FormatNumber(m_number, out);
  }
  return kDone;
}

DeviceResult CParmAtmosphericOffset::ParseValueText(const std::string& text) {
  return ParseNumberEntry(*this, text, m_pendingNumber);
}

// Half-open range: 8.0 passes and 16.0 is refused. If either limit is a no-number, every value is
// refused.
bool CParmAtmosphericOffset::IsValidNumber(double& value) {
  const double lower = GetLowerLimit();
  const double upper = GetUpperLimit();
  if (IsNoNumber(lower) || IsNoNumber(upper)) return false;
  return lower <= value && value < upper;
}

bool CParmAtmosphericOffset::IsValidText(std::string& text) {
  return IsValidNumberEntry(*this, text);
}

// When the image is not ready, value and status stay as they were and nothing is notified.
// Otherwise the three bytes are decoded if all are present. A missing or undecodable value leaves
// PARM_UNKNOWN, and dependents are notified either way.
DeviceResult CParmAtmosphericOffset::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  if (m_link->TestDatabaseBits(kImageByte, kDeviceNumberLength)) {
    DecodeNumber(m_link->GetDatabaseByte(kImageByte), m_number);
    m_status = IsNoNumber(m_number) ? PARM_UNKNOWN : PARM_VALID;
  } else {
    m_number = PARM_NO_VALUE;
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}

// Availability depends on state decided in ApplyAvailability, such as the meter body type that
// notifies this parameter.
DeviceResult CParmAtmosphericOffset::Recalc() {
  return ApplyAvailability(Availability::kAtmosphericOffset);
}
double CParmAtmosphericOffset::GetUpperLimit() { return kHighestOffset; }
double CParmAtmosphericOffset::GetLowerLimit() { return kLowestOffset; }

// ---- Wizard Kuser Factor ---------------------------------------------------------------------

CParmWizardKuserFactor::CParmWizardKuserFactor() {
  m_id = kWizardKuserFactor;
  m_kind = PARM_NUMERIC;
  m_access = PARM_READABLE;
  m_name = Host().LoadString(kNameString);
  m_compareFlag = false;
  m_listedFlag = false;
  m_wizardValueFlag = true;
}
