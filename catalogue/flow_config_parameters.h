#pragma once
// The multivariable transmitter's flow configuration: how the compensated flow (PV4) is
// computed. Most of these are wizard-held (catalogue/wizard_held.h); Meter Body Type and
// Cd Exponent are read from the database image, and Atmospheric Offset is read from the
// image and written to the device. Many are available only for some configurations.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/number_entry.h"
#include "catalogue/parameter_groups_support.h"
#include "catalogue/units_parameters.h"
#include "catalogue/wizard_held.h"

class CParmLiquidFlowType : public CWizardHeldChoice {
 public:
  CParmLiquidFlowType();
  // Elvix Type 0: none; 1: only "Mass"; otherwise all three.
  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  // One of the current values.
  bool IsValidChoice(int16_t value) override;
};

class CParmFlowPressureAp : public CWizardHeldNumber {
 public:
  CParmFlowPressureAp();
};

class CParmFlowTemperature : public CWizardHeldNumber {
 public:
  CParmFlowTemperature();
};

class CParmDamping609 : public CWizardHeldChoice {
 public:
  CParmDamping609();
};

class CParmCompensationMode610 : public CWizardHeldChoice {
 public:
  CParmCompensationMode610();
};

class CParmLowFlowCutoffLow611 : public CWizardHeldNumber {
 public:
  CParmLowFlowCutoffLow611();
};

class CParmLowFlowCutoffHigh612 : public CWizardHeldNumber {
 public:
  CParmLowFlowCutoffHigh612();
};

class CParmAbsPressureFailsafe613 : public CWizardHeldChoice {
 public:
  CParmAbsPressureFailsafe613();
};

class CParmProcessTempFailsafe614 : public CWizardHeldChoice {
 public:
  CParmProcessTempFailsafe614();
};

class CParmAlgorithmType615 : public CWizardHeldChoice {
 public:
  CParmAlgorithmType615();
};

// For the liquid algorithms of the standard equation, the default flow temperature must lie
// inside the temperature range of the density fit.
class CParmDefaultFlowTemperature617 : public CWizardHeldNumber {
 public:
  CParmDefaultFlowTemperature617();
  // The density low and high limits (display units) for Equation Model 0 with Algorithm
  // Type 3, 5 or 6 when both answer; else {-1e16, 1e16}.
  int GetLimits(std::vector<double>& out) override;
  bool IsValidNumber(double& value) override;
};

class CParmDefaultFlowPressure618 : public CWizardHeldNumber {
 public:
  CParmDefaultFlowPressure618();
};

// A device choice with two values and an unknown value 2, decoded from one image byte
// (0 and 1 as they are, anything else unknown).
class CImageChoice : public CTwoValuedChoice {
 public:
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;

 protected:
  using CTwoValuedChoice::CTwoValuedChoice;
};

// Read-only for the model; a change re-derives the Atmospheric Offset.
class CParmMeterBodyType : public CImageChoice {
 public:
  CParmMeterBodyType();
  void NotifyChanged() override;
};

// The offset between gauge and absolute pressure, in psi, 8.0 up to (not including) 16.0.
class CParmAtmosphericOffset : public CDeviceNumberWire<CUnscaled<CRelatedParameter>> {
 public:
  CParmAtmosphericOffset();

  // "psi"; 234 when the text cannot be loaded.
  DeviceResult GetUnitsText(std::string& out) override;
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetLimits(std::vector<double>& out) override;
  DeviceResult Commit() override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidNumber(double& value) override;
  bool IsValidText(std::string& text) override;
  // Image bytes 344 to 346.
  DeviceResult DecodeFromUpload() override;
  DeviceResult Recalc() override;
  virtual double GetUpperLimit();
  virtual double GetLowerLimit();

  static constexpr uint16_t kNameString = 32810;
  static constexpr unsigned kImageByte = 344;
};

class CParmCdExponent : public CImageChoice {
 public:
  CParmCdExponent();
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult Recalc() override;
};

class CParmCdExponent622 : public CWizardHeldChoice {
 public:
  CParmCdExponent622();
};

class CParmUnitsMode624 : public CWizardHeldChoice {
 public:
  CParmUnitsMode624();
  // By Algorithm Type: 0 or 4 volume flow, 1 to 3 mass flow, otherwise both.
  int GetChoiceValues(std::vector<int16_t>& out) override;
  // "Custom Units" is always accepted.
  bool IsValidChoice(int16_t value) override;
};

// The set of fluid states the dynamic-corrections equation accepts: bit 0 gas, bit 1
// liquid, bit 2 steam. No texts.
class CParmFluidStates : public CWizardHeldChoice {
 public:
  CParmFluidStates();
  bool IsValidChoice(int16_t value) override;
  // No texts: "?????" and 0; any text parses to nothing; no text is valid.
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidText(std::string& text) override;
};

// The temperature units of the viscosity and density fit ranges; the model loads the four
// temperature units with base "°F".
class CParmViscosityDensityLimitsTemperatureUnits : public CWizardHeldChoice {
 public:
  CParmViscosityDensityLimitsTemperatureUnits();

  double FromBaseUnits(double x) override;
  double ToBaseUnits(double x) override;
  bool IsValidChoice(int16_t value) override;

 protected:
  // The model fills the values (four unit indexes) and the conversion table.
  UnitConversionTable m_conversion;
};

// Only the constructor: the multivariable model computes the factor.
class CParmWizardKuserFactor : public CParameter {
 public:
  CParmWizardKuserFactor();

  static constexpr uint16_t kNameString = 57131;

 protected:
  double m_lowerLimit = -1e18;
  double m_upperLimit = 1e18;
};
