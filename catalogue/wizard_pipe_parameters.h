#pragma once
// The flow wizard's pipe and primary-element numbers: expansion coefficients, actual pipe
// and bore diameters, flowing temperature, the Reynolds-number limits and the two Reynolds
// coefficients of the discharge-coefficient fit. All are wizard-held numbers
// (CWizardHeldNumber); the classes differ only in their constants, except the actual pipe
// diameter, whose lower limit is the bore diameter.

#include <cstdint>

#include "catalogue/wizard_held.h"

class CParmPipeExpansionCoefficient562 : public CWizardHeldNumber {
 public:
  CParmPipeExpansionCoefficient562();
};

class CParmActualPipeDiameter : public CWizardHeldNumber {
 public:
  CParmActualPipeDiameter();
  // The bore diameter in its display units; 0 when it is missing, does not answer or has
  // no value.
  double GetLowerLimit() override;
};

class CParmElementExpansionCoefficient567 : public CWizardHeldNumber {
 public:
  CParmElementExpansionCoefficient567();
};

// Changing the bore re-derives the actual pipe diameter, whose lower limit it is.
class CParmBoreDiameter : public CWizardHeldNumber {
 public:
  CParmBoreDiameter();
};

class CParmFlowingTemperature : public CWizardHeldNumber {
 public:
  CParmFlowingTemperature();
};

class CParmReynoldsHighLimit : public CWizardHeldNumber {
 public:
  CParmReynoldsHighLimit();
};

class CParmReynoldsLowLimit : public CWizardHeldNumber {
 public:
  CParmReynoldsLowLimit();
};

class CParmReynolds1Coefficient593 : public CWizardHeldNumber {
 public:
  CParmReynolds1Coefficient593();
};

class CParmReynolds2Coefficient594 : public CWizardHeldNumber {
 public:
  CParmReynolds2Coefficient594();
};
