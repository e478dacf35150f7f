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
#include "catalogue/generic_entries.h"
#include "catalogue/selection_parameters.h"
#include "models/pressure_temperature_mv/elvix_input_parameters.h"
#include "models/pressure_temperature_mv/elvix_model_common.h"
#include "models/pressure_temperature_mv/elvix_multivariable_parameters.h"

class CCommObj;
class CDevObj;

#define KIV_ELVIX_CONFIG(Name, Base, Initial)                                          \
  class Name : public CElvixModelParm<Base> {                                          \
   public:                                                                             \
    Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, Initial initialValue); \
  };
#define KIV_ELVIX_CONFIG_NO_VALUE(Name, Base)                                          \
  class Name : public CElvixModelParm<Base> {                                          \
   public:                                                                             \
    Name(CDevObj* owner, CCommObj* link, uint16_t languageCode);                       \
  };

KIV_ELVIX_CONFIG(CElvixParmColdJunctionCompensationSelection, CParmColdJunctionCompensationSelection, int16_t)
KIV_ELVIX_CONFIG(CElvixParmTcFaultDetect, CParmTcFaultDetect, int16_t)
KIV_ELVIX_CONFIG(CElvixParmOutput, CParmOutput, int16_t)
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
