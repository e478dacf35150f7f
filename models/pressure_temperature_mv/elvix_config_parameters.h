#pragma once
// The Elvix's input, output, flow-algorithm, failsafe, design-condition, cutoff and
// flow-equation configuration parameters (ids 95-113, 116-129, 605 and 616). Most bind a
// catalogue class to the device and fix the starting status; High PV and Low PV follow PV3,
// Communication Mode sends the Elvix mode block, External Cold Junction Temperature uses
// the SV3 (CJ Temp) Units.

#include <cstdint>
#include <string>

#include "catalogue/design_parameters.h"
#include "catalogue/flow_algorithm_parameters.h"
#include "catalogue/flow_config_parameters.h"
#include "catalogue/generic_entries.h"
#include "catalogue/selection_parameters.h"
#include "models/pressure_temperature_mv/elvix_input_parameters.h"
#include "models/pressure_temperature_mv/elvix_model_common.h"
#include "models/pressure_temperature_mv/elvix_multivariable_parameters.h"
#include "models/pressure_temperature_mv/elvix_reread_write.h"

class CCommObj;
class CDevObj;

#define KIV_ELVIX_CONFIG(Name, Base, Initial) KIV_CONSTRUCTOR_ONLY_PARM(Name, CElvixModelParm<Base>, Initial)
#define KIV_ELVIX_CONFIG_NO_VALUE(Name, Base) KIV_CONSTRUCTOR_ONLY_PARM(Name, CElvixModelParm<Base>)

KIV_ELVIX_CONFIG(CElvixParmColdJunctionCompensationSelection, CParmColdJunctionCompensationSelection, int16_t)
KIV_ELVIX_CONFIG(CElvixParmTcFaultDetect, CParmTcFaultDetect, int16_t)
KIV_ELVIX_CONFIG(CElvixParmLineFilter, CParmLineFilter, int16_t)
KIV_ELVIX_CONFIG(CElvixParmAlgorithmType, CParmAlgorithmType, int16_t)
KIV_ELVIX_CONFIG(CElvixParmSubtype, CParmSubtype, int16_t)
KIV_ELVIX_CONFIG(CElvixParmCompensationMode, CParmCompensationMode, int16_t)
KIV_ELVIX_CONFIG(CElvixParmDiffPressureFailsafe, CParmDiffPressureFailsafe, int16_t)
KIV_ELVIX_CONFIG(CElvixParmAbsPressureFailsafe, CParmAbsPressureFailsafe, int16_t)
KIV_ELVIX_CONFIG(CElvixParmProcessTempFailsafe, CParmProcessTempFailsafe, int16_t)
KIV_ELVIX_CONFIG(CElvixParmReynoldsFailsafe, CParmReynoldsFailsafe, int16_t)
KIV_ELVIX_CONFIG(CElvixParmDesignPressure, CParmDesignPressure, double)
KIV_ELVIX_CONFIG(CElvixParmDesignTemperature, CParmDesignTemperature, double)
KIV_ELVIX_CONFIG(CElvixParmDesignDensity, CParmDesignDensity, double)
KIV_ELVIX_CONFIG(CElvixParmKuserFactor, CParmKuserFactor, double)
KIV_ELVIX_CONFIG(CElvixParmAnalogOutputSelection, CParmAnalogOutputSelection, int16_t)
KIV_ELVIX_CONFIG(CElvixParmLowFlowCutoffLow, CParmLowFlowCutoffLow, double)
KIV_ELVIX_CONFIG(CElvixParmLowFlowCutoffHigh, CParmLowFlowCutoffHigh, double)
KIV_ELVIX_CONFIG(CElvixParmStandardDensity605, CParmStandardDensity605, double)
KIV_ELVIX_CONFIG_NO_VALUE(CElvixParmSetInput, CParmSetInput)
KIV_ELVIX_CONFIG_NO_VALUE(CElvixParmSetInputPv2, CParmSetInputPv2)
KIV_ELVIX_CONFIG_NO_VALUE(CElvixParmSetInputPv3, CParmSetInputPv3)
KIV_ELVIX_CONFIG_NO_VALUE(CElvixParmSetInputPv4, CParmSetInputPv4)
KIV_ELVIX_CONFIG_NO_VALUE(CElvixParmClearInput, CParmClearInput)
KIV_ELVIX_CONFIG_NO_VALUE(CElvixParmClearInputPv2, CParmClearInputPv2)
KIV_ELVIX_CONFIG_NO_VALUE(CElvixParmClearInputPv3, CParmClearInputPv3)
KIV_ELVIX_CONFIG_NO_VALUE(CElvixParmClearInputPv4, CParmClearInputPv4)
KIV_ELVIX_CONFIG_NO_VALUE(CElvixParmNormalDp, CParmNormalDp)
KIV_ELVIX_CONFIG_NO_VALUE(CElvixParmNormalFlowrate, CParmNormalFlowrate)
KIV_ELVIX_CONFIG_NO_VALUE(CElvixParmConversionFactor, CParmConversionFactor)

#undef KIV_ELVIX_CONFIG
#undef KIV_ELVIX_CONFIG_NO_VALUE

// Communication Mode (101): the first request is the Elvix mode block with the PV Type.
class CElvixParmCommunicationMode : public CElvixModelParm<CParmCommunicationMode> {
 public:
  CElvixParmCommunicationMode(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                              int16_t initialValue);
  // 00 08 02 B1 04, 0x13 OR the mode code, the PV Type code, FF FF FF.
  DeviceResult BuildWriteRequest1() override;
};

// Output (97): the input block carrying the pending Output, then the PV3 re-read of the
// Sensor Type write (five steps). A change also re-derives Engineering Units PV3.
class CElvixParmOutput : public CElvixRereadWrite<CParmOutput> {
 public:
  CElvixParmOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialValue);
  void NotifyChanged() override;
};

// High PV (99) and Low PV (100): fractions of Upper Range Limit PV3 (28) shown in the
// Engineering Units PV3 (53); read-only with a link (never unread), unavailable without.
template <class Base>
class CElvixPvExtreme : public CElvixModelParm<Base> {
 public:
  // The PV3 units text; 234 and "" without it.
  DeviceResult GetUnitsText(std::string& out) override;
  // 53's FromBaseUnits(x * URL PV3); 112 and the no-value number when 28 or 53 is missing
  // or unreadable, or x or the limit has no value.
  DeviceResult ToDisplay(double internal, double& display) override;
  // +/- 2 x URL PV3 (display); the no-value number without it.
  double GetUpperLimit() override;
  double GetLowerLimit() override;

 protected:
  void InitExtreme(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue);
};

KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmHighPv, CElvixPvExtreme<CParmHighPv>, double)

KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmLowPv, CElvixPvExtreme<CParmLowPv>, double)

// External Cold Junction Temperature (102): image bytes 53-55, shown in the SV3 (CJ Temp)
// Units (115), limited by the limits of the cold-junction SV (44).
class CElvixParmExternalColdJunctionTemperature
    : public CElvixModelParm<CParmExternalColdJunctionTemperature> {
 public:
  CElvixParmExternalColdJunctionTemperature(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                            double initialValue);
  // The SV3 units text; 234 and "" without it.
  DeviceResult GetUnitsText(std::string& out) override;
  // Through 115; 112 and the no-value number when 115 is missing or has no choice, or the
  // number has no value.
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult DecodeFromUpload() override;
  // SV (44)'s first and second limit; the no-value number without it.
  double GetUpperLimit() override;
  double GetLowerLimit() override;
  static constexpr unsigned kImageByte = 53;

 private:
  double SvLimit(size_t index);
};

// Wizard Kuser Factor (117): computed from the flow configuration whenever it is asked
// for; never sent to or read from the device.
class CElvixParmWizardKuserFactor : public CElvixModelParm<CParmWizardKuserFactor> {
 public:
  CElvixParmWizardKuserFactor(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                              double initialValue);

  // "" unavailable, "?????" unread, 232 not readable; mode 0 the freshly computed text,
  // mode 2 an asynchronous read, other modes 229.
  DeviceResult GetValueText(std::string& out, uint16_t mode) override;
  DeviceResult GetUnitsText(std::string& out) override;
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetLimits(std::vector<double>& out) override;
  // Ignores its input: computes the factor into display; an answer of 100 or more gives
  // the no-value number and unknown, else valid; the result becomes the value.
  DeviceResult ToDisplay(double internal, double& display) override;
  // Only while unavailable: unknown or valid by whether the factor can be computed.
  DeviceResult MakeAvailable() override;
  DeviceResult FormatValueText(std::string& out) override;

  // The computation into factor, which is set only when it answers 0.
  virtual DeviceResult GetKuserFactor(double& factor);
  // 231 a needed parameter is missing, 112 it does not answer, 103 a non-positive input,
  // 229 an unsupported Algorithm Type (615).
  virtual DeviceResult ComputeKuserFactor(double& factor);

  // The factor of the algorithms at standard conditions (4 and 6).
  static constexpr double kDensityFactor = 0.016018458646562945;
  // Normal DP's scale in the computation.
  static constexpr double kPressureFactor = 249.082;
};
