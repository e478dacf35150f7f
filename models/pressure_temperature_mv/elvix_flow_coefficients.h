#pragma once
// The multivariable transmitter's flow-correction coefficients (ids 443-468): pipe and
// element diameters and expansion coefficients, the isentropic exponent, the Reynolds,
// viscosity and density coefficients, the equation limits and the default flow conditions.
// Each is a 3-byte device number in the database image, written with one coefficient-write
// request 00 07 02 A1 00 <coefficient> <number>, and available only for the flow
// algorithms and subtypes that use it. Also the program-only Equation Type (448) and the
// firmware variant Elvix Type (469), and the Elvix classes that bind them to the device.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/parameter_groups_support.h"
#include "models/pressure_temperature_mv/elvix_model_common.h"

class CCommObj;
class CDevObj;

// When a flow-correction parameter is available, from Algorithm Type (103) and Subtype
// (104), each read in mode 1; a missing parameter or a failed read fails the rule.
enum class FlowRule {
  kDynamic,        // Subtype 1
  kGas,            // Subtype 1 and Algorithm Type 0, 1, 2 or 4
  kLiquid,         // Algorithm Type 3, 5 or 6
  kDynamicLiquid,  // both readable: Subtype 1, or Subtype 0 with a liquid algorithm
};
bool FlowRuleHolds(CDevObj* owner, FlowRule rule);

// How a coefficient's number is shown.
enum class FlowConversion {
  kNone,      // unchanged
  kDiameter,  // inches inside, the Diameter Units (131) outside (metre base)
  kUnits,     // through the units parameter's base-unit conversion
};

struct FlowCoefficientData {
  uint16_t id;          // 0: the Elvix class gives it
  uint16_t nameString;  // 0: the Elvix class gives it
  unsigned imageByte;
  uint8_t coefficient;  // byte 5 of the write request
  uint16_t unitsId;     // 0: none
  FlowConversion conversion;
  uint16_t unitsText;   // fixed units text (string id); 0: the empty text
  bool fixedUnits;      // GetUnitsText answers the fixed text instead of the units parameter's
  double lower;
  double upper;
  FlowRule rule;
  uint16_t lowLimitId;  // a high limit refuses a value below this parameter's; 0: none
};

class CParmFlowCoefficient : public CDeviceNumberWire<CParmNumberGroup> {
 public:
  DeviceResult DecodeFromUpload() override;
  DeviceResult Recalc() override;
  DeviceResult GetUnitsText(std::string& out) override;
  // 112 and the no-value number when the units parameter is missing, has no choice, or
  // the number has none.
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult ToInternal(double display, double& internal) override;
  // The diameters allow 1e-6 beyond either limit.
  bool IsValidNumber(double& value) override;
  // A high limit below its low limit: write state 103, nothing changes.
  DeviceResult Commit() override;
  // 00 07 02 A1 00 <coefficient> and the pending number; 103 for a high limit below its
  // low limit.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // Pipe Diameter: not below Element Diameter; Element Diameter: not above Pipe Diameter.
  double GetUpperLimit() override;
  double GetLowerLimit() override;

  uint8_t Coefficient() const { return m_data.coefficient; }
  unsigned ImageByte() const { return m_data.imageByte; }

  static constexpr double kDiameterFactor = 39.37;

 protected:
  explicit CParmFlowCoefficient(const FlowCoefficientData& data);
  // True when the pending number is below the low limit this high limit is checked against.
  bool BelowLowLimit();
  // The partner's display number (mode 1), or `fallback`.
  double PartnerOr(uint16_t id, double fallback) const;
  // Through the units parameter (diameters also between inches and the device's unit), or
  // unchanged for a coefficient without units.
  DeviceResult Convert(double x, double& out, bool toDisplay) const;

  FlowCoefficientData m_data;
};

// The catalogue classes, one per coefficient.
#define KIV_FLOW_COEFFICIENT(Name)  \
  class Name : public CParmFlowCoefficient { \
   public:                          \
    Name();                         \
  };
KIV_FLOW_COEFFICIENT(CParmIsentropicExponent)
KIV_FLOW_COEFFICIENT(CParmPipeDiameter)
KIV_FLOW_COEFFICIENT(CParmElementDiameter)
KIV_FLOW_COEFFICIENT(CParmPipeExpansionCoefficient)
KIV_FLOW_COEFFICIENT(CParmElementExpansionCoefficient)
KIV_FLOW_COEFFICIENT(CParmReynolds1Coefficient)
KIV_FLOW_COEFFICIENT(CParmReynolds2Coefficient)
KIV_FLOW_COEFFICIENT(CParmViscosity1Coefficient)
KIV_FLOW_COEFFICIENT(CParmViscosity2Coefficient)
KIV_FLOW_COEFFICIENT(CParmViscosity3Coefficient)
KIV_FLOW_COEFFICIENT(CParmViscosity4Coefficient)
KIV_FLOW_COEFFICIENT(CParmViscosity5Coefficient)
KIV_FLOW_COEFFICIENT(CParmDensity1Coefficient)
KIV_FLOW_COEFFICIENT(CParmDensity2Coefficient)
KIV_FLOW_COEFFICIENT(CParmDensity3Coefficient)
KIV_FLOW_COEFFICIENT(CParmDensity4Coefficient)
KIV_FLOW_COEFFICIENT(CParmDensity5Coefficient)
// The equation limits and default flow conditions leave id and name to the model class.
KIV_FLOW_COEFFICIENT(CParmViscosityLowLimit)
KIV_FLOW_COEFFICIENT(CParmViscosityHighLimit)
KIV_FLOW_COEFFICIENT(CParmDensityLowLimit)
KIV_FLOW_COEFFICIENT(CParmDensityHighLimit)
KIV_FLOW_COEFFICIENT(CParmDischargeCoefficientLowLimit)
KIV_FLOW_COEFFICIENT(CParmDischargeCoefficientHighLimit)
KIV_FLOW_COEFFICIENT(CParmDefaultFlowPressure)
KIV_FLOW_COEFFICIENT(CParmDefaultFlowTemperature)
#undef KIV_FLOW_COEFFICIENT

// Equation Type (448): which coefficient group the dynamic-corrections card shows. A value
// of the program only: a write commits at its next write step and sends nothing.
class CParmEquationType : public CParmChoiceGroup {
 public:
  CParmEquationType();
  DeviceResult WriteTick() override;
  DeviceResult Recalc() override;
  static constexpr uint16_t kNameString = 34660;
  static constexpr uint16_t kTextBase = 34670;
};

// Elvix Type (469): the firmware variant, image byte 472 (with 473-475 present); device
// codes 0, 1, 2, 4, 9 are the choices 0-4, anything else the unknown choice 5.
class CParmElvixType : public CParmChoiceGroup {
 public:
  CParmElvixType();
  DeviceResult DecodeFromUpload() override;
  DeviceResult DecodeChoiceFromCode(const uint8_t* source, int16_t& out) override;
  // Changed flag, then the parameters whose offer depends on the variant.
  void NotifyChanged() override;
  static constexpr uint16_t kNameString = 36150;
  static constexpr uint16_t kTextBase = 34020;
  static constexpr int16_t kUnknownChoice = 5;
  static constexpr unsigned kImageByte = 472;
};

// ---- The Elvix classes --------------------------------------------------------------------

// A coefficient bound to the device: number rule, and for the limits their id and name.
#define KIV_ELVIX_COEFFICIENT(Name, Base) KIV_CONSTRUCTOR_ONLY_PARM(Name, CElvixModelParm<Base>, double)
KIV_ELVIX_COEFFICIENT(CElvixParmIsentropicExponent, CParmIsentropicExponent)
KIV_ELVIX_COEFFICIENT(CElvixParmPipeDiameter, CParmPipeDiameter)
KIV_ELVIX_COEFFICIENT(CElvixParmElementDiameter, CParmElementDiameter)
KIV_ELVIX_COEFFICIENT(CElvixParmPipeExpansionCoefficient, CParmPipeExpansionCoefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmElementExpansionCoefficient, CParmElementExpansionCoefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmReynolds1Coefficient, CParmReynolds1Coefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmReynolds2Coefficient, CParmReynolds2Coefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmViscosity1Coefficient, CParmViscosity1Coefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmViscosity2Coefficient, CParmViscosity2Coefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmViscosity3Coefficient, CParmViscosity3Coefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmViscosity4Coefficient, CParmViscosity4Coefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmViscosity5Coefficient, CParmViscosity5Coefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmDensity1Coefficient, CParmDensity1Coefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmDensity2Coefficient, CParmDensity2Coefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmDensity3Coefficient, CParmDensity3Coefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmDensity4Coefficient, CParmDensity4Coefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmDensity5Coefficient, CParmDensity5Coefficient)
KIV_ELVIX_COEFFICIENT(CElvixParmViscosityLowLimit, CParmViscosityLowLimit)
KIV_ELVIX_COEFFICIENT(CElvixParmViscosityHighLimit, CParmViscosityHighLimit)
KIV_ELVIX_COEFFICIENT(CElvixParmDensityLowLimit, CParmDensityLowLimit)
KIV_ELVIX_COEFFICIENT(CElvixParmDensityHighLimit, CParmDensityHighLimit)
KIV_ELVIX_COEFFICIENT(CElvixParmDischargeCoefficientLowLimit, CParmDischargeCoefficientLowLimit)
KIV_ELVIX_COEFFICIENT(CElvixParmDischargeCoefficientHighLimit, CParmDischargeCoefficientHighLimit)
KIV_ELVIX_COEFFICIENT(CElvixParmDefaultFlowPressure, CParmDefaultFlowPressure)
KIV_ELVIX_COEFFICIENT(CElvixParmDefaultFlowTemperature, CParmDefaultFlowTemperature)
#undef KIV_ELVIX_COEFFICIENT

// Equation Type: unknown for choice 3, else valid, with or without a link; pending 0.
KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmEquationType, CElvixModelParm<CParmEquationType>, int16_t)

// Elvix Type: read-only and unread with a link; offline writable, unknown for choice 5.
KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmType, CElvixModelParm<CParmElvixType>, int16_t)
