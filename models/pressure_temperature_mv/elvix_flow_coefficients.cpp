// Flow-correction coefficients, Equation Type and Elvix Type.

#include "models/pressure_temperature_mv/elvix_flow_coefficients.h"

#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"

using namespace parm_result;

namespace {

constexpr uint16_t kAlgorithmTypeId = 103;
constexpr uint16_t kSubtypeId = 104;
constexpr uint16_t kDiameterUnitsId = 131;
constexpr uint16_t kPressureUnitsId = 132;
constexpr uint16_t kTemperatureUnitsId = 133;
constexpr uint16_t kLimitsTemperatureUnitsId = 627;
constexpr uint16_t kPipeDiameterId = 444;
constexpr uint16_t kElementDiameterId = 445;
constexpr uint16_t kViscosityLowLimitId = 461;
constexpr uint16_t kDischargeLowLimitId = 465;
constexpr uint16_t kExpansionUnitsText = 34954;  // "in/in * °F"
constexpr uint8_t kCoefficientWrite = 0xA1;
constexpr double kTiny = 1e-16;
constexpr double kHuge = 1e16;
constexpr double kDiameterTolerance = 1e-6;

bool ReadChoiceOf(CDevObj* owner, uint16_t id, int16_t& out) {
  CParameter* p = owner != nullptr ? owner->GetParameter(id) : nullptr;
  return p != nullptr && p->GetChoiceEx(out, 1) == kDone;
}

bool IsLiquidAlgorithm(int16_t a) { return a == 3 || a == 5 || a == 6; }

using C = FlowConversion;
using R = FlowRule;

// id, name, image, coefficient, units parameter, conversion, fixed units text, fixed?,
// lower, upper, rule, low limit checked against.
const FlowCoefficientData kIsentropic{443, 34824, 280, 115, 0, C::kNone, 0, true, kTiny, kHuge, R::kGas, 0};
const FlowCoefficientData kPipeDiameter{444, 34136, 283, 100, kDiameterUnitsId, C::kDiameter, 0, false, kTiny, kHuge, R::kDynamic, 0};
const FlowCoefficientData kElementDiameter{445, 34137, 286, 101, kDiameterUnitsId, C::kDiameter, 0, false, kTiny, kHuge, R::kDynamic, 0};
const FlowCoefficientData kPipeExpansion{446, 34786, 289, 102, 0, C::kNone, kExpansionUnitsText, true, -kHuge, kHuge, R::kDynamic, 0};
const FlowCoefficientData kElementExpansion{447, 34817, 292, 103, 0, C::kNone, kExpansionUnitsText, true, -kHuge, kHuge, R::kDynamic, 0};
const FlowCoefficientData kReynolds1{449, 34895, 295, 104, 0, C::kNone, 0, true, -kHuge, kHuge, R::kDynamic, 0};
const FlowCoefficientData kReynolds2{450, 34896, 298, 105, 0, C::kNone, 0, true, -kHuge, kHuge, R::kDynamic, 0};

// Viscosity n (1-5): id 450 + n, image 307 + 3n, coefficient 108 + n.
FlowCoefficientData Viscosity(int n) {
  return {static_cast<uint16_t>(450 + n), static_cast<uint16_t>(34264 + n),
          static_cast<unsigned>(307 + 3 * n), static_cast<uint8_t>(108 + n), 0, C::kNone, 0, true,
          -kHuge, kHuge, R::kDynamic, 0};
}
// Density n (1-5): id 455 + n, image 322 + 3n, coefficient 113 + n.
FlowCoefficientData Density(int n) {
  return {static_cast<uint16_t>(455 + n), static_cast<uint16_t>(34269 + n),
          static_cast<unsigned>(322 + 3 * n), static_cast<uint8_t>(113 + n), 0, C::kNone, 0, true,
          -kHuge, kHuge, R::kLiquid, 0};
}

const FlowCoefficientData kViscosityLow{0, 0, 448, 119, kLimitsTemperatureUnitsId, C::kUnits, 0, false, -kHuge, kHuge, R::kDynamic, 0};
const FlowCoefficientData kViscosityHigh{0, 0, 451, 120, kLimitsTemperatureUnitsId, C::kUnits, 0, false, -kHuge, kHuge, R::kDynamic, kViscosityLowLimitId};
const FlowCoefficientData kDensityLow{0, 0, 454, 121, kLimitsTemperatureUnitsId, C::kUnits, 0, false, -kHuge, kHuge, R::kLiquid, 0};
const FlowCoefficientData kDensityHigh{0, 0, 457, 122, kLimitsTemperatureUnitsId, C::kUnits, 0, false, -kHuge, kHuge, R::kLiquid, 0};
const FlowCoefficientData kDischargeLow{0, 0, 460, 123, 0, C::kNone, 0, true, 0.0, kHuge, R::kDynamic, 0};
const FlowCoefficientData kDischargeHigh{0, 0, 463, 124, 0, C::kNone, 0, true, 0.0, kHuge, R::kDynamic, kDischargeLowLimitId};
const FlowCoefficientData kDefaultPressure{0, 0, 466, 125, kPressureUnitsId, C::kUnits, 0, false, kTiny, kHuge, R::kDynamic, 0};
const FlowCoefficientData kDefaultTemperature{0, 0, 469, 126, kTemperatureUnitsId, C::kUnits, 0, false, -kHuge, kHuge, R::kDynamicLiquid, 0};

}  // namespace

bool FlowRuleHolds(CDevObj* owner, FlowRule rule) {
  int16_t subtype = 0;
  int16_t algorithm = 0;
  switch (rule) {
    case FlowRule::kDynamic:
      return ReadChoiceOf(owner, kSubtypeId, subtype) && subtype == 1;
    case FlowRule::kGas:
      return ReadChoiceOf(owner, kSubtypeId, subtype) && subtype == 1 &&
             ReadChoiceOf(owner, kAlgorithmTypeId, algorithm) &&
             (algorithm == 0 || algorithm == 1 || algorithm == 2 || algorithm == 4);
    case FlowRule::kLiquid:
      return ReadChoiceOf(owner, kAlgorithmTypeId, algorithm) && IsLiquidAlgorithm(algorithm);
    case FlowRule::kDynamicLiquid:
      if (!ReadChoiceOf(owner, kSubtypeId, subtype) ||
          !ReadChoiceOf(owner, kAlgorithmTypeId, algorithm)) {
        return false;
      }
      return subtype == 1 || (subtype == 0 && IsLiquidAlgorithm(algorithm));
  }
  return false;
}

// ---- Coefficients --------------------------------------------------------------------------

CParmFlowCoefficient::CParmFlowCoefficient(const FlowCoefficientData& data)
    : CDeviceNumberWire<CParmNumberGroup>(data.id, data.nameString, data.lower, data.upper), m_data(data) {
  m_unitsParameterId = data.unitsId;
}

DeviceResult CParmFlowCoefficient::DecodeFromUpload() {
  return DecodeImageNumber(m_data.imageByte, 3);
}

DeviceResult CParmFlowCoefficient::Recalc() {
  return FlowRuleHolds(m_owner, m_data.rule) ? MakeAvailable() : MakeUnavailable();
}

DeviceResult CParmFlowCoefficient::GetUnitsText(std::string& out) {
  if (!m_data.fixedUnits) return CParameter::GetUnitsText(out);
  out = m_data.unitsText != 0 ? Host().LoadString(m_data.unitsText) : std::string();
  return kDone;
}

DeviceResult CParmFlowCoefficient::Convert(double x, double& out, bool toDisplay) const {
  if (m_data.conversion == FlowConversion::kNone) {
    out = x;
    return kDone;
  }
  const DeviceResult result = ConvertThroughUnits(m_owner, m_data.unitsId, x, out, toDisplay);
  if (result == kDone && m_data.conversion == FlowConversion::kDiameter) {
    out = toDisplay ? out / kDiameterFactor : out * kDiameterFactor;
  }
  return result;
}

DeviceResult CParmFlowCoefficient::ToDisplay(double internal, double& display) {
  return Convert(internal, display, true);
}

DeviceResult CParmFlowCoefficient::ToInternal(double display, double& internal) {
  return Convert(display, internal, false);
}

bool CParmFlowCoefficient::IsValidNumber(double& value) {
  const double upper = GetUpperLimit();
  const double lower = GetLowerLimit();
  if (upper > kNoNumberThreshold || lower > kNoNumberThreshold) return false;
  if (m_data.conversion == FlowConversion::kDiameter) {
    return !(value - upper > kDiameterTolerance || lower - value > kDiameterTolerance);
  }
  return !(value > upper || lower > value);
}

double CParmFlowCoefficient::PartnerOr(uint16_t id, double fallback) const {
  CParameter* partner = FindParameter(id);
  double value = 0.0;
  if (partner == nullptr || partner->GetNumberEx(value, 1) != kDone) return fallback;
  return value;
}

double CParmFlowCoefficient::GetUpperLimit() {
  if (m_id == kElementDiameterId) return PartnerOr(kPipeDiameterId, m_upperLimit);
  return m_upperLimit;
}

double CParmFlowCoefficient::GetLowerLimit() {
  if (m_id == kPipeDiameterId) return PartnerOr(kElementDiameterId, m_lowerLimit);
  return m_lowerLimit;
}

bool CParmFlowCoefficient::BelowLowLimit() {
  if (m_data.lowLimitId == 0) return false;
  CParameter* low = FindParameter(m_data.lowLimitId);
  double value = 0.0;
  if (low == nullptr || low->GetNumberEx(value, 3) != kDone) return false;
  return m_pendingNumber < value;
}

DeviceResult CParmFlowCoefficient::Commit() {
  if (BelowLowLimit()) {
    m_writeState = kValueRefused;
    return kDone;
  }
  return CParmNumberGroup::Commit();
}

DeviceResult CParmFlowCoefficient::BuildWriteRequest1() {
  if (BelowLowLimit()) return kValueRefused;
  FillFrame(m_request, {0x00, 0x07, 0x02, kCoefficientWrite, 0x00, m_data.coefficient});
  EncodeNumber(m_pendingNumber, &m_request[6]);
  return kDone;
}

DeviceResult CParmFlowCoefficient::ParseWriteReply1() { return FinishNumberReply(2); }

#define KIV_FLOW_COEFFICIENT_BODY(Name, data) \
  Name::Name() : CParmFlowCoefficient(data) {}
KIV_FLOW_COEFFICIENT_BODY(CParmIsentropicExponent, kIsentropic)
KIV_FLOW_COEFFICIENT_BODY(CParmPipeDiameter, kPipeDiameter)
KIV_FLOW_COEFFICIENT_BODY(CParmElementDiameter, kElementDiameter)
KIV_FLOW_COEFFICIENT_BODY(CParmPipeExpansionCoefficient, kPipeExpansion)
KIV_FLOW_COEFFICIENT_BODY(CParmElementExpansionCoefficient, kElementExpansion)
KIV_FLOW_COEFFICIENT_BODY(CParmReynolds1Coefficient, kReynolds1)
KIV_FLOW_COEFFICIENT_BODY(CParmReynolds2Coefficient, kReynolds2)
KIV_FLOW_COEFFICIENT_BODY(CParmViscosity1Coefficient, Viscosity(1))
KIV_FLOW_COEFFICIENT_BODY(CParmViscosity2Coefficient, Viscosity(2))
KIV_FLOW_COEFFICIENT_BODY(CParmViscosity3Coefficient, Viscosity(3))
KIV_FLOW_COEFFICIENT_BODY(CParmViscosity4Coefficient, Viscosity(4))
KIV_FLOW_COEFFICIENT_BODY(CParmViscosity5Coefficient, Viscosity(5))
KIV_FLOW_COEFFICIENT_BODY(CParmDensity1Coefficient, Density(1))
KIV_FLOW_COEFFICIENT_BODY(CParmDensity2Coefficient, Density(2))
KIV_FLOW_COEFFICIENT_BODY(CParmDensity3Coefficient, Density(3))
KIV_FLOW_COEFFICIENT_BODY(CParmDensity4Coefficient, Density(4))
KIV_FLOW_COEFFICIENT_BODY(CParmDensity5Coefficient, Density(5))
KIV_FLOW_COEFFICIENT_BODY(CParmViscosityLowLimit, kViscosityLow)
KIV_FLOW_COEFFICIENT_BODY(CParmViscosityHighLimit, kViscosityHigh)
KIV_FLOW_COEFFICIENT_BODY(CParmDensityLowLimit, kDensityLow)
KIV_FLOW_COEFFICIENT_BODY(CParmDensityHighLimit, kDensityHigh)
KIV_FLOW_COEFFICIENT_BODY(CParmDischargeCoefficientLowLimit, kDischargeLow)
KIV_FLOW_COEFFICIENT_BODY(CParmDischargeCoefficientHighLimit, kDischargeHigh)
KIV_FLOW_COEFFICIENT_BODY(CParmDefaultFlowPressure, kDefaultPressure)
KIV_FLOW_COEFFICIENT_BODY(CParmDefaultFlowTemperature, kDefaultTemperature)
#undef KIV_FLOW_COEFFICIENT_BODY

// ---- Equation Type -------------------------------------------------------------------------

CParmEquationType::CParmEquationType()
    : CParmChoiceGroup(448, kNameString, kTextBase, {0, 1, 2}, 0) {
  m_compareFlag = false;
}

DeviceResult CParmEquationType::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) return Commit();
  return kDone;
}

DeviceResult CParmEquationType::Recalc() {
  return FlowRuleHolds(m_owner, FlowRule::kDynamicLiquid) ? MakeAvailable() : MakeUnavailable();
}

// ---- Elvix Type ----------------------------------------------------------------------------

CParmElvixType::CParmElvixType() : CParmChoiceGroup(469, kNameString, kTextBase, {0, 1, 2, 3, 4}, 0) {
  m_access = 0;  // set by the model class
}

DeviceResult CParmElvixType::DecodeChoiceFromCode(const uint8_t* source, int16_t& out) {
  switch (*source) {
    case 0: out = 0; break;
    case 1: out = 1; break;
    case 2: out = 2; break;
    case 4: out = 3; break;
    case 9: out = 4; break;
    default: out = kUnknownChoice; break;
  }
  return kDone;
}

DeviceResult CParmElvixType::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  m_choice = kUnknownChoice;
  if (m_link->TestDatabaseBits(kImageByte, 4)) {
    DecodeChoiceFromCode(m_link->GetDatabaseByte(kImageByte), m_choice);
  }
  m_status = m_choice == kUnknownChoice ? PARM_UNKNOWN : PARM_VALID;
  NotifyChanged();
  return kDone;
}

void CParmElvixType::NotifyChanged() {
  CParameter::NotifyChanged();
  for (uint16_t id : {103, 104, 557, 558, 620, 621, 622}) {
    if (CParameter* dependent = FindParameter(id)) dependent->NotifyAndRecalc();
  }
}

// ---- Elvix classes -------------------------------------------------------------------------

KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmIsentropicExponent)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmPipeDiameter)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmElementDiameter)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmPipeExpansionCoefficient)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmElementExpansionCoefficient)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmReynolds1Coefficient)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmReynolds2Coefficient)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmViscosity1Coefficient)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmViscosity2Coefficient)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmViscosity3Coefficient)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmViscosity4Coefficient)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmViscosity5Coefficient)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmDensity1Coefficient)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmDensity2Coefficient)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmDensity3Coefficient)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmDensity4Coefficient)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmDensity5Coefficient)

// The limits and default conditions take their id and name here.
KIV_ELVIX_NUMBER_CONSTRUCTOR_AS(CElvixParmViscosityLowLimit, 461, 34275)
KIV_ELVIX_NUMBER_CONSTRUCTOR_AS(CElvixParmViscosityHighLimit, 462, 34276)
KIV_ELVIX_NUMBER_CONSTRUCTOR_AS(CElvixParmDensityLowLimit, 463, 34277)
KIV_ELVIX_NUMBER_CONSTRUCTOR_AS(CElvixParmDensityHighLimit, 464, 34278)
KIV_ELVIX_NUMBER_CONSTRUCTOR_AS(CElvixParmDischargeCoefficientLowLimit, 465, 34279)
KIV_ELVIX_NUMBER_CONSTRUCTOR_AS(CElvixParmDischargeCoefficientHighLimit, 466, 34280)
KIV_ELVIX_NUMBER_CONSTRUCTOR_AS(CElvixParmDefaultFlowPressure, 467, 32440)
KIV_ELVIX_NUMBER_CONSTRUCTOR_AS(CElvixParmDefaultFlowTemperature, 468, 32441)

CElvixParmEquationType::CElvixParmEquationType(CDevObj* owner, CCommObj* link,
                                               uint16_t languageCode, int16_t initialChoice) {
  Attach(owner, link, languageCode);
  m_choice = initialChoice;
  m_pendingChoice = 0;
  m_status = initialChoice == 3 ? PARM_UNKNOWN : PARM_VALID;
}

CElvixParmType::CElvixParmType(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                               int16_t initialChoice) {
  Attach(owner, link, languageCode);
  InitChoice(initialChoice, kUnknownChoice);
  m_access = Online() ? PARM_READABLE : (PARM_READABLE | PARM_WRITABLE);
}
