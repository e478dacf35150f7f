// The flow wizard's fluid-property numbers: their constants, and the fit orders.

#include "catalogue/wizard_fluid_parameters.h"

using namespace flow_parm_id;
using namespace parm_result;

namespace {

constexpr double kLargest = 1e16;
constexpr double kSmallestPositive = 1e-16;
constexpr uint16_t kViscosityUnitsText = 34952;  // "cP/°F"
constexpr uint16_t kDensityUnitsText = 34953;    // "lb/°F * ft³"
constexpr uint16_t kViscosity1Name = 34883;
constexpr uint16_t kDensity1Name = 34890;
constexpr double kHighestOrder = 4.0;

}  // namespace

CWizardViscosityCoefficient::CWizardViscosityCoefficient(int n)
    : CWizardHeldNumber({static_cast<uint16_t>(kViscosity1Coefficient + n - 1),
                         static_cast<uint16_t>(kViscosity1Name + n - 1), 0, kViscosityUnitsText,
                         -kLargest, kLargest, NumberValidity::kTolerant, Availability::kAlways,
                         {}, false}) {}

CWizardDensityCoefficient::CWizardDensityCoefficient(int n)
    : CWizardHeldNumber({static_cast<uint16_t>(kDensity1Coefficient + n - 1),
                         static_cast<uint16_t>(kDensity1Name + n - 1), 0, kDensityUnitsText,
                         -kLargest, kLargest, NumberValidity::kTolerant,
                         Availability::kFluidState2, {kWizardKuserFactor}, false}) {}

// ---- Fit orders ------------------------------------------------------------------------------

CWizardFitOrder::CWizardFitOrder(uint16_t id, uint16_t nameString, Availability availability)
    : CUnscaled({id, nameString, 0, 0, 0.0, kHighestOrder, NumberValidity::kInclusive,
                         availability}) {}

DeviceResult CWizardFitOrder::GetMaxTextLength(uint16_t& length) {
  return CParameter::GetMaxTextLength(length);
}

int CWizardFitOrder::GetLimits(std::vector<double>& out) {
  out = {0.0, kHighestOrder};
  return 2;
}

bool CWizardFitOrder::IsValidNumber(double&) { return false; }

bool CWizardFitOrder::IsValidText(std::string& text) {
  return IsValidNumberText(text) && IsAllowedOrder(ParseNumber(text));
}

bool CWizardFitOrder::IsAllowedOrder(double value) {
  return value == 0.0 || value == 1.0 || value == 2.0 || value == 3.0 || value == 4.0;
}

CParmViscosityOrder::CParmViscosityOrder()
    : CWizardFitOrder(kViscosityOrder, 34821, Availability::kEquationModel1) {}

CParmDensityOrder::CParmDensityOrder()
    : CWizardFitOrder(kDensityOrder, 34829, Availability::kFluidState2) {}

// ---- Fit ranges and design conditions -----------------------------------------------------------

CParmViscosityLowLimit576::CParmViscosityLowLimit576()
    : CWizardHeldNumber({kViscosityLowLimit, 34823, kLimitsTemperatureUnits, 0, -kLargest, kLargest,
                         NumberValidity::kStrict, Availability::kEquationModel1}) {}

CParmViscosityHighLimit574::CParmViscosityHighLimit574()
    : CWizardHeldNumber({kViscosityHighLimit, 34822, kLimitsTemperatureUnits, 0, -kLargest,
                         kLargest, NumberValidity::kStrict, Availability::kEquationModel1}) {}

// The density range bounds the default flow temperature of the liquid algorithms.
CParmDensityLowLimit590::CParmDensityLowLimit590()
    : CWizardHeldNumber({kDensityLowLimit, 34830, kLimitsTemperatureUnits, 0, -kLargest, kLargest,
                         NumberValidity::kTolerant, Availability::kFluidState2,
                         {kDefaultFlowTemperature}}) {}

CParmDensityHighLimit588::CParmDensityHighLimit588()
    : CWizardHeldNumber({kDensityHighLimit, 34831, kLimitsTemperatureUnits, 0, -kLargest, kLargest,
                         NumberValidity::kTolerant, Availability::kFluidState2,
                         {kDefaultFlowTemperature}}) {}

CParmIsentropicExponent579::CParmIsentropicExponent579()
    : CWizardHeldNumber({kIsentropicExponent, 34824, 0, 0, kSmallestPositive, kLargest,
                         NumberValidity::kInclusive, Availability::kIsentropicExponent}) {}

CParmDesignDensity580::CParmDesignDensity580()
    : CWizardHeldNumber({kDesignDensity, 34825, kDensityUnits, 0, kSmallestPositive, kLargest,
                         NumberValidity::kInclusive, Availability::kDesignDensity,
                         {kWizardKuserFactor}}) {}

CParmStandardDensity::CParmStandardDensity()
    : CWizardHeldNumber({kStandardDensity, 34826, kDensityUnits, 0, kSmallestPositive, kLargest,
                         NumberValidity::kInclusive, Availability::kStandardDensity,
                         {kWizardKuserFactor}}) {}

CParmDesignTemperature584::CParmDesignTemperature584()
    : CWizardHeldNumber({kDesignTemperature, 34827, kDesignDefaultTemperatureUnits, 0, -kLargest,
                         kLargest, NumberValidity::kInclusive, Availability::kFluidState1,
                         {kWizardKuserFactor}}) {}

CParmDesignPressure586::CParmDesignPressure586()
    : CWizardHeldNumber({kDesignPressure, 34828, kDesignDefaultPressureUnits, 0, kSmallestPositive,
                         kLargest, NumberValidity::kInclusive, Availability::kFluidState1,
                         {kWizardKuserFactor}}) {}
