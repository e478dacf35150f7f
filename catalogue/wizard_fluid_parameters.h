#pragma once
// The flow wizard's fluid properties: the viscosity and density fits (five coefficients,
// the polynomial order and the temperature range of each) and the design conditions
// (isentropic exponent, design and standard density, design temperature and pressure).
// All are wizard-held numbers (CWizardHeldNumber) that differ in their constants; the two
// order classes accept only the whole orders 0 to 4, set by text.

#include <cstdint>
#include <string>

#include "catalogue/number_entry.h"
#include "catalogue/wizard_held.h"

// One viscosity coefficient (n = 1..5, ids 595..599): always available, not listed.
class CWizardViscosityCoefficient : public CWizardHeldNumber {
 public:
  explicit CWizardViscosityCoefficient(int n);
};

// One density coefficient (n = 1..5, ids 600..604): available for a liquid; a change
// re-derives the Wizard Kuser Factor.
class CWizardDensityCoefficient : public CWizardHeldNumber {
 public:
  explicit CWizardDensityCoefficient(int n);
};

class CParmViscosity1Coefficient595 : public CWizardViscosityCoefficient {
 public:
  CParmViscosity1Coefficient595() : CWizardViscosityCoefficient(1) {}
};
class CParmViscosity2Coefficient596 : public CWizardViscosityCoefficient {
 public:
  CParmViscosity2Coefficient596() : CWizardViscosityCoefficient(2) {}
};
class CParmViscosity3Coefficient597 : public CWizardViscosityCoefficient {
 public:
  CParmViscosity3Coefficient597() : CWizardViscosityCoefficient(3) {}
};
class CParmViscosity4Coefficient598 : public CWizardViscosityCoefficient {
 public:
  CParmViscosity4Coefficient598() : CWizardViscosityCoefficient(4) {}
};
class CParmViscosity5Coefficient599 : public CWizardViscosityCoefficient {
 public:
  CParmViscosity5Coefficient599() : CWizardViscosityCoefficient(5) {}
};

class CParmDensity1Coefficient600 : public CWizardDensityCoefficient {
 public:
  CParmDensity1Coefficient600() : CWizardDensityCoefficient(1) {}
};
class CParmDensity2Coefficient601 : public CWizardDensityCoefficient {
 public:
  CParmDensity2Coefficient601() : CWizardDensityCoefficient(2) {}
};
class CParmDensity3Coefficient602 : public CWizardDensityCoefficient {
 public:
  CParmDensity3Coefficient602() : CWizardDensityCoefficient(3) {}
};
class CParmDensity4Coefficient603 : public CWizardDensityCoefficient {
 public:
  CParmDensity4Coefficient603() : CWizardDensityCoefficient(4) {}
};
class CParmDensity5Coefficient604 : public CWizardDensityCoefficient {
 public:
  CParmDensity5Coefficient604() : CWizardDensityCoefficient(5) {}
};

// The order of a fit polynomial: a plain number 0, 1, 2, 3 or 4. SetNumber refuses every
// value (103); the order is set by its text.
class CWizardFitOrder : public CUnscaled<CWizardHeldNumber> {
 public:
  CWizardFitOrder(uint16_t id, uint16_t nameString, Availability availability);

  // No edit-field limit of its own (235).
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  // {0.0, 4.0}; answers 2.
  int GetLimits(std::vector<double>& out) override;
  bool IsValidNumber(double& value) override;
  // A number text whose value is an allowed order.
  bool IsValidText(std::string& text) override;
  // True for exactly 0.0, 1.0, 2.0, 3.0 and 4.0.
  virtual bool IsAllowedOrder(double value);
};

class CParmViscosityOrder : public CWizardFitOrder {
 public:
  CParmViscosityOrder();
};

class CParmDensityOrder : public CWizardFitOrder {
 public:
  CParmDensityOrder();
};

class CParmViscosityLowLimit576 : public CWizardHeldNumber {
 public:
  CParmViscosityLowLimit576();
};

class CParmViscosityHighLimit574 : public CWizardHeldNumber {
 public:
  CParmViscosityHighLimit574();
};

class CParmDensityLowLimit590 : public CWizardHeldNumber {
 public:
  CParmDensityLowLimit590();
};

class CParmDensityHighLimit588 : public CWizardHeldNumber {
 public:
  CParmDensityHighLimit588();
};

class CParmIsentropicExponent579 : public CWizardHeldNumber {
 public:
  CParmIsentropicExponent579();
};

class CParmDesignDensity580 : public CWizardHeldNumber {
 public:
  CParmDesignDensity580();
};

class CParmStandardDensity : public CWizardHeldNumber {
 public:
  CParmStandardDensity();
};

class CParmDesignTemperature584 : public CWizardHeldNumber {
 public:
  CParmDesignTemperature584();
};

class CParmDesignPressure586 : public CWizardHeldNumber {
 public:
  CParmDesignPressure586();
};
