// The flow wizard's pipe and element numbers: their constants.

#include "catalogue/wizard_pipe_parameters.h"

using namespace flow_parm_id;

namespace {

constexpr double kLargest = 1e16;
constexpr double kSmallestPositive = 1e-16;
constexpr uint16_t kExpansionUnitsText = 34954;  // "in/in * °F"

}  // namespace

CParmPipeExpansionCoefficient562::CParmPipeExpansionCoefficient562()
    : CWizardHeldNumber({kPipeExpansionCoefficient, 34786, 0, kExpansionUnitsText, -kLargest,
                         kLargest, NumberValidity::kBounded}) {}

CParmActualPipeDiameter::CParmActualPipeDiameter()
    : CWizardHeldNumber({kActualPipeDiameter, 34787, kDiameterUnits, 0, 0.0, kLargest,
                         NumberValidity::kTolerant}) {}

double CParmActualPipeDiameter::GetLowerLimit() {
  CParameter* bore = FindParameter(kBoreDiameter);
  double diameter = 0.0;
  if (bore == nullptr || bore->GetNumberEx(diameter, 1) != parm_result::kDone ||
      diameter > kNoNumberThreshold) {
    return 0.0;
  }
  return diameter;
}

CParmElementExpansionCoefficient567::CParmElementExpansionCoefficient567()
    : CWizardHeldNumber({kElementExpansionCoefficient, 34817, 0, kExpansionUnitsText, -kLargest,
                         kLargest, NumberValidity::kBounded}) {}

CParmBoreDiameter::CParmBoreDiameter()
    : CWizardHeldNumber({kBoreDiameter, 34816, kDiameterUnits, 0, kSmallestPositive, kLargest,
                         NumberValidity::kTolerant, Availability::kEquationModel1,
                         {kActualPipeDiameter}}) {}

CParmFlowingTemperature::CParmFlowingTemperature()
    : CWizardHeldNumber({kFlowingTemperature, 34818, kDesignDefaultTemperatureUnits, 0, -kLargest,
                         kLargest, NumberValidity::kBounded, Availability::kEquationModel1}) {}

CParmReynoldsHighLimit::CParmReynoldsHighLimit()
    : CWizardHeldNumber({kReynoldsHighLimit, 34819, 0, 0, kSmallestPositive, kLargest,
                         NumberValidity::kTolerant, Availability::kEquationModel1}) {}

CParmReynoldsLowLimit::CParmReynoldsLowLimit()
    : CWizardHeldNumber({kReynoldsLowLimit, 34820, 0, 0, kSmallestPositive, kLargest,
                         NumberValidity::kTolerant, Availability::kEquationModel1}) {}

// The two coefficients stay out of prints, exports and comparisons.
CParmReynolds1Coefficient593::CParmReynolds1Coefficient593()
    : CWizardHeldNumber({kReynolds1Coefficient, 34895, 0, 0, -kLargest, kLargest,
                         NumberValidity::kTolerant, Availability::kAlways, {}, false}) {}

CParmReynolds2Coefficient594::CParmReynolds2Coefficient594()
    : CWizardHeldNumber({kReynolds2Coefficient, 34896, 0, 0, -kLargest, kLargest,
                         NumberValidity::kTolerant, Availability::kAlways, {}, false}) {}
