// Elvix configuration parameters.

#include "models/pressure_temperature_mv/elvix_config_parameters.h"

#include <cmath>

#include "core/dev_obj.h"

using namespace parm_result;

namespace {
constexpr uint16_t kReadWrite = PARM_READABLE | PARM_WRITABLE;
constexpr uint16_t kDesignTemperatureName = 34010;
constexpr uint16_t kDesignDensityName = 34011;
constexpr uint16_t kKuserFactorName = 34012;
}  // namespace


// The input selections leave their access to the model.
#define KIV_ELVIX_SELECTION_BODY(Name)                                                \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialValue) { \
    Attach(owner, link, languageCode);                                                \
    InitChoice(initialValue, 2);                                                      \
    m_access = kReadWrite;                                                            \
  }
KIV_ELVIX_SELECTION_BODY(CElvixParmColdJunctionCompensationSelection)
KIV_ELVIX_SELECTION_BODY(CElvixParmTcFaultDetect)
KIV_ELVIX_SELECTION_BODY(CElvixParmLineFilter)
#undef KIV_ELVIX_SELECTION_BODY

KIV_ELVIX_CHOICE_CONSTRUCTOR(CElvixParmAlgorithmType, 7)
KIV_ELVIX_CHOICE_CONSTRUCTOR(CElvixParmSubtype, 2)
KIV_ELVIX_CHOICE_CONSTRUCTOR(CElvixParmCompensationMode, 4)
KIV_ELVIX_CHOICE_CONSTRUCTOR(CElvixParmDiffPressureFailsafe, 2)
KIV_ELVIX_CHOICE_CONSTRUCTOR(CElvixParmAbsPressureFailsafe, 2)
KIV_ELVIX_CHOICE_CONSTRUCTOR(CElvixParmProcessTempFailsafe, 2)
KIV_ELVIX_CHOICE_CONSTRUCTOR(CElvixParmReynoldsFailsafe, 2)
KIV_ELVIX_CHOICE_CONSTRUCTOR(CElvixParmAnalogOutputSelection, 4)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmDesignPressure)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmLowFlowCutoffLow)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmLowFlowCutoffHigh)
KIV_ELVIX_NUMBER_CONSTRUCTOR(CElvixParmStandardDensity605)

// The design values without an id of their own in the catalogue take it here.
KIV_ELVIX_NUMBER_CONSTRUCTOR_AS(CElvixParmDesignTemperature, 111, kDesignTemperatureName)
KIV_ELVIX_NUMBER_CONSTRUCTOR_AS(CElvixParmDesignDensity, 112, kDesignDensityName)
KIV_ELVIX_NUMBER_CONSTRUCTOR_AS(CElvixParmKuserFactor, 113, kKuserFactorName)

// Set Input and Clear Input: writable, valid with a link, unavailable without.
#define KIV_ELVIX_INPUT_COMMAND_BODY(Name, pv)                                        \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode) {                 \
    Attach(owner, link, languageCode);                                                \
    InitOnlineCommand();                                                              \
    AppendPvSuffix(pv);                                                               \
  }
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmSetInput, 1)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmSetInputPv2, 2)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmSetInputPv3, 3)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmSetInputPv4, 4)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmClearInput, 1)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmClearInputPv2, 2)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmClearInputPv3, 3)
KIV_ELVIX_INPUT_COMMAND_BODY(CElvixParmClearInputPv4, 4)
#undef KIV_ELVIX_INPUT_COMMAND_BODY

// Host values without an initial value: no value and unknown, online or offline.
#define KIV_ELVIX_NO_VALUE_BODY(Name)                                                 \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode) {                 \
    Attach(owner, link, languageCode);                                                \
    m_number = PARM_NO_VALUE;                                                         \
    m_status = PARM_UNKNOWN;                                                          \
  }
KIV_ELVIX_NO_VALUE_BODY(CElvixParmNormalDp)
KIV_ELVIX_NO_VALUE_BODY(CElvixParmNormalFlowrate)
KIV_ELVIX_NO_VALUE_BODY(CElvixParmConversionFactor)
#undef KIV_ELVIX_NO_VALUE_BODY

CElvixParmCommunicationMode::CElvixParmCommunicationMode(CDevObj* owner, CCommObj* link,
                                                         uint16_t languageCode,
                                                         int16_t initialValue) {
  Attach(owner, link, languageCode);
  InitChoice(initialValue, kUnknownChoice);
}

DeviceResult CElvixParmCommunicationMode::BuildWriteRequest1() {
  CParameter* pvType = FindParameter(elvix_id::kPvType);
  if (pvType == nullptr) return kMissingParameter;
  int16_t type = 0;
  if (pvType->GetChoiceEx(type, 3) != kDone) return kIncompleteData;
  uint8_t typeCode = 0;
  pvType->EncodeChoice(type, &typeCode);
  uint8_t modeCode = 0;
  EncodeChoice(m_pendingChoice, &modeCode);
  FillFrame(m_request, {0x00, 0x08, 0x02, 0xB1, 0x04, static_cast<uint8_t>(0x13 | modeCode),
                        typeCode, 0xFF, 0xFF, 0xFF});
  return kDone;
}

// ---- Output --------------------------------------------------------------------------------

CElvixParmOutput::CElvixParmOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                   int16_t initialValue) {
  Attach(owner, link, languageCode);
  InitChoice(initialValue, 2);
  m_access = kReadWrite;
  m_writeStepCount = kWriteSteps;
}

void CElvixParmOutput::NotifyChanged() {
  CParmOutput::NotifyChanged();
  if (CParameter* units = FindParameter(elvix_id::kEngUnitsPv3)) units->NotifyAndRecalc();
}

// ---- High PV and Low PV --------------------------------------------------------------------

template <class Base>
void CElvixPvExtreme<Base>::InitExtreme(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                        double initialValue) {
  this->Attach(owner, link, languageCode);
  this->InitInput(initialValue);
  this->m_unitsParameterId = elvix_id::kEngUnitsPv3;
}

template <class Base>
DeviceResult CElvixPvExtreme<Base>::GetUnitsText(std::string& out) {
  return CParameter::GetUnitsText(out);
}

template <class Base>
DeviceResult CElvixPvExtreme<Base>::ToDisplay(double internal, double& display) {
  display = PARM_NO_VALUE;
  CParameter* limit = this->FindParameter(elvix_id::kUrlPv3);
  CParameter* units = this->FindParameter(elvix_id::kEngUnitsPv3);
  if (limit == nullptr || units == nullptr) return kDataInaccessible;
  double limitValue = PARM_NO_VALUE;
  int16_t unitsChoice = 0;
  if (limit->GetNumberEx(limitValue, 3) != kDone || units->GetChoiceEx(unitsChoice, 1) != kDone) {
    return kDataInaccessible;
  }
  if (IsNoNumber(internal) || IsNoNumber(limitValue)) return kDataInaccessible;
  display = units->FromBaseUnits(internal * limitValue);
  return kDone;
}

template <class Base>
double CElvixPvExtreme<Base>::GetUpperLimit() {
  const double limit = this->PartnerNumberOrNone(elvix_id::kUrlPv3);
  return IsNoNumber(limit) ? PARM_NO_VALUE : 2.0 * limit;
}

template <class Base>
double CElvixPvExtreme<Base>::GetLowerLimit() {
  const double limit = this->PartnerNumberOrNone(elvix_id::kUrlPv3);
  return IsNoNumber(limit) ? PARM_NO_VALUE : -2.0 * limit;
}

template class CElvixPvExtreme<CParmHighPv>;
template class CElvixPvExtreme<CParmLowPv>;

CElvixParmHighPv::CElvixParmHighPv(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                   double initialValue) {
  InitExtreme(owner, link, languageCode, initialValue);
}

CElvixParmLowPv::CElvixParmLowPv(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                 double initialValue) {
  InitExtreme(owner, link, languageCode, initialValue);
}

// ---- External Cold Junction Temperature ----------------------------------------------------

CElvixParmExternalColdJunctionTemperature::CElvixParmExternalColdJunctionTemperature(
    CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue) {
  Attach(owner, link, languageCode);
  InitNumber(initialValue);
  m_unitsParameterId = elvix_id::kSv3Units;
}

DeviceResult CElvixParmExternalColdJunctionTemperature::GetUnitsText(std::string& out) {
  return CParameter::GetUnitsText(out);
}

DeviceResult CElvixParmExternalColdJunctionTemperature::ToInternal(double display,
                                                                   double& internal) {
  return ConvertThroughUnits(m_owner, elvix_id::kSv3Units, display, internal, false);
}

DeviceResult CElvixParmExternalColdJunctionTemperature::ToDisplay(double internal,
                                                                  double& display) {
  return ConvertThroughUnits(m_owner, elvix_id::kSv3Units, internal, display, true);
}

DeviceResult CElvixParmExternalColdJunctionTemperature::DecodeFromUpload() {
  return DecodeImageNumber(kImageByte, 3);
}

double CElvixParmExternalColdJunctionTemperature::SvLimit(size_t index) {
  CParameter* sv = FindParameter(elvix_id::kSv44);
  if (sv == nullptr) return PARM_NO_VALUE;
  std::vector<double> limits;
  sv->GetLimits(limits);
  return index < limits.size() ? limits[index] : PARM_NO_VALUE;
}

double CElvixParmExternalColdJunctionTemperature::GetLowerLimit() { return SvLimit(0); }
double CElvixParmExternalColdJunctionTemperature::GetUpperLimit() { return SvLimit(1); }

// ---- Wizard Kuser Factor -------------------------------------------------------------------

namespace {
constexpr uint16_t kAlgorithmType615 = 615;
constexpr uint16_t kDesignDensity580 = 580;
constexpr uint16_t kStandardDensity582 = 582;
constexpr uint16_t kDesignTemperature584 = 584;
constexpr uint16_t kDesignPressure586 = 586;
constexpr uint16_t kDensity1Coefficient600 = 600;
constexpr uint16_t kDefaultFlowTemperature617 = 617;
constexpr double kKuserLimit = 1e18;
constexpr double kSmallestDp = 1e-16;
constexpr int16_t kCustomUnits = 2;

// The raw number of the owner's parameter (already found).
DeviceResult RawNumber(CParameter* p, double& out) {
  return p->GetNumberEx(out, 3) == kDone ? kDone : kDataInaccessible;
}
}  // namespace

CElvixParmWizardKuserFactor::CElvixParmWizardKuserFactor(CDevObj* owner, CCommObj* link,
                                                         uint16_t languageCode,
                                                         double initialValue) {
  Attach(owner, link, languageCode);
  m_number = initialValue;
  m_status = StatusOfNumber(initialValue);
}

DeviceResult CElvixParmWizardKuserFactor::ComputeKuserFactor(double& factor) {
  CParameter* algorithmType = FindParameter(kAlgorithmType615);
  if (algorithmType == nullptr) return kMissingParameter;
  int16_t algorithm = 0;
  if (algorithmType->GetChoiceEx(algorithm, 3) != kDone) return kDataInaccessible;
  CParameter* flowrate = FindParameter(elvix_id::kNormalFlowrate);
  if (flowrate == nullptr) return kMissingParameter;
  CParameter* dp = FindParameter(elvix_id::kNormalDp);
  if (dp == nullptr) return kMissingParameter;
  CParameter* unitsMode = FindParameter(elvix_id::kUnitsMode);
  if (unitsMode == nullptr) return kMissingParameter;
  CParameter* conversion = FindParameter(elvix_id::kConversionFactor);
  if (conversion == nullptr) return kMissingParameter;
  double f = 0.0;
  double d = 0.0;
  int16_t mode = 0;
  if (RawNumber(flowrate, f) != kDone || RawNumber(dp, d) != kDone ||
      unitsMode->GetChoiceEx(mode, 3) != kDone) {
    return kDataInaccessible;
  }
  double k = 1.0;
  if (mode == kCustomUnits && RawNumber(conversion, k) != kDone) return kDataInaccessible;
  const double q = k * f;
  const double h = std::fabs(d * kPressureFactor);
  if (!(h > 0.0)) return kValueRefused;

  // Looks up the listed parameters first (231 for the first missing), then reads them in
  // the same order (112 for the first that does not answer).
  auto readAll = [this](std::initializer_list<uint16_t> ids, double* values) -> DeviceResult {
    std::vector<CParameter*> found;
    for (uint16_t id : ids) {
      CParameter* p = FindParameter(id);
      if (p == nullptr) return kMissingParameter;
      found.push_back(p);
    }
    for (size_t i = 0; i < found.size(); ++i) {
      if (RawNumber(found[i], values[i]) != kDone) return kDataInaccessible;
    }
    return kDone;
  };

  switch (algorithm) {
    case 0:
    case 1: {
      double v[2] = {};
      if (DeviceResult r = readAll({kDesignPressure586, kDesignTemperature584}, v)) return r;
      if (!(v[0] * 1000.0 > 0.0) || !(v[1] > 0.0)) return kValueRefused;
      if (!(h > kSmallestDp)) return kValueRefused;
      factor = q / std::sqrt(h);
      return kDone;
    }
    case 2: {
      double v[1] = {};
      if (DeviceResult r = readAll({kDesignDensity580}, v)) return r;
      if (!(v[0] > 0.0)) return kValueRefused;
      if (!(h > kSmallestDp)) return kValueRefused;
      factor = q / std::sqrt(h);
      return kDone;
    }
    case 4: {
      double v[3] = {};
      if (DeviceResult r = readAll({kDesignPressure586, kDesignTemperature584, kStandardDensity582}, v)) {
        return r;
      }
      if (!(v[0] * 1000.0 > 0.0) || !(v[1] > 0.0) || !(v[2] > 0.0)) return kValueRefused;
      if (!(h > kSmallestDp)) return kValueRefused;
      factor = v[2] * q * kDensityFactor / std::sqrt(h);
      return kDone;
    }
    case 3:
    case 5:
    case 6: {
      double v[7] = {};
      DeviceResult r = kDone;
      if (algorithm == 6) {
        r = readAll({kDensity1Coefficient600, 601, 602, 603, 604, kDefaultFlowTemperature617,
                     kStandardDensity582},
                    v);
      } else {
        r = readAll({kDensity1Coefficient600, 601, 602, 603, 604, kDefaultFlowTemperature617}, v);
      }
      if (r != kDone) return r;
      const double t = v[5] * 1.8 - 459.667192;
      const double p = v[0] + v[1] * t + v[2] * std::pow(t, 2.0) + v[3] * std::pow(t, 3.0) +
                       v[4] * std::pow(t, 4.0);
      if (p < 0.0) return kValueRefused;
      // A density of exactly 0 cannot divide the flow: no factor.
      if (algorithm != 5 && !(p * h > 0.0)) return kValueRefused;
      if (algorithm == 3) {
        factor = q / std::sqrt(p * h);
      } else if (algorithm == 5) {
        factor = std::sqrt(p) * q / std::sqrt(h);
      } else {
        factor = v[6] * q * kDensityFactor / std::sqrt(p * h);
      }
      return kDone;
    }
    default:
      return kNotSupported;
  }
}

DeviceResult CElvixParmWizardKuserFactor::GetKuserFactor(double& factor) {
  double local = 0.0;
  const DeviceResult result = ComputeKuserFactor(local);
  if (result == kDone) factor = local;
  return result;
}

DeviceResult CElvixParmWizardKuserFactor::ToDisplay(double, double& display) {
  const DeviceResult result = GetKuserFactor(display);
  if (result >= 100) {
    display = PARM_NO_VALUE;
    m_status = PARM_UNKNOWN;
  } else {
    m_status = PARM_VALID;
  }
  m_number = display;
  NotifyChanged();
  return result;
}

DeviceResult CElvixParmWizardKuserFactor::MakeAvailable() {
  if (m_status != PARM_UNAVAILABLE) return kDone;
  double scratch = 0.0;
  m_status = GetKuserFactor(scratch) > 99 ? PARM_UNKNOWN : PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CElvixParmWizardKuserFactor::FormatValueText(std::string& out) {
  double display = PARM_NO_VALUE;
  if (ToDisplay(m_number, display) < 100) {
    FormatNumber(display, out);
  } else {
    out = kUnknownValueText;
  }
  return kDone;
}

DeviceResult CElvixParmWizardKuserFactor::GetValueText(std::string& out, uint16_t mode) {
  if (m_status == PARM_UNAVAILABLE) {
    out.clear();
    return kDone;
  }
  if (m_status == PARM_UNREAD) {
    out = kUnknownValueText;
    return kDone;
  }
  if (!(m_access & PARM_READABLE)) return kAccessDenied;
  if (mode == 0) return FormatValueText(out);
  if (mode == 2) return CParameter::GetValueText(out, mode);
  return kNotSupported;
}

DeviceResult CElvixParmWizardKuserFactor::GetUnitsText(std::string& out) {
  out.clear();
  return kDone;
}

DeviceResult CElvixParmWizardKuserFactor::GetMaxTextLength(uint16_t& length) {
  length = 12;
  return kDone;
}

int CElvixParmWizardKuserFactor::GetLimits(std::vector<double>& out) {
  out = {-kKuserLimit, kKuserLimit};
  return 2;
}
