#pragma once
// The Elvix's copy of the flow-compensation wizard's working set (ids 556-627): each class
// binds a catalogue class to the device object and fixes its starting status. They take
// their status from the initial value alone, with or without a link, except the three
// transmitter values Meter Body Type (619), Atmospheric Offset (620) and Cd Exponent
// (621), which start unread online and take their value from the database image.
//
// Every constructor takes (owner device object, link or none, language code, initial value).

#include <cstdint>
#include <string>

#include "catalogue/flow_config_parameters.h"
#include "catalogue/wizard_fluid_parameters.h"
#include "catalogue/wizard_pipe_parameters.h"
#include "catalogue/wizard_selection_parameters.h"
#include "models/pressure_temperature_mv/elvix_model_common.h"

class CCommObj;
class CDevObj;

// A held choice: unknown when the initial choice is the class's marker, else valid.
#define KIV_ELVIX_HELD_CHOICE(Name, Base, marker)                                        \
  class Name : public CElvixModelParm<Base> {                                            \
   public:                                                                               \
    Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialChoice);  \
    static constexpr int16_t kMarker = marker;                                           \
  };
// A held number: unknown only above 1e38.
#define KIV_ELVIX_HELD_NUMBER(Name, Base) KIV_CONSTRUCTOR_ONLY_PARM(Name, CElvixModelParm<Base>, double)

KIV_ELVIX_HELD_CHOICE(CElvixParmEquationModel, CParmEquationModel, 255)
KIV_ELVIX_HELD_CHOICE(CElvixParmFluidState, CParmFluidState, 255)
KIV_ELVIX_HELD_CHOICE(CElvixParmGasFlowType, CParmGasFlowType, 255)
KIV_ELVIX_HELD_CHOICE(CElvixParmFluid, CParmFluid, 255)
KIV_ELVIX_HELD_CHOICE(CElvixParmPipeSchedule, CParmPipeSchedule, 255)
KIV_ELVIX_HELD_CHOICE(CElvixParmPipeMaterial, CParmPipeMaterial, 255)
KIV_ELVIX_HELD_CHOICE(CElvixParmElementType, CParmElementType, 255)
KIV_ELVIX_HELD_CHOICE(CElvixParmElementMaterial, CParmElementMaterial, 255)
KIV_ELVIX_HELD_CHOICE(CElvixParmLiquidFlowType, CParmLiquidFlowType, 255)
KIV_ELVIX_HELD_CHOICE(CElvixParmCompensationMode610, CParmCompensationMode610, 4)
KIV_ELVIX_HELD_CHOICE(CElvixParmAbsPressureFailsafe613, CParmAbsPressureFailsafe613, 2)
KIV_ELVIX_HELD_CHOICE(CElvixParmProcessTempFailsafe614, CParmProcessTempFailsafe614, 2)
KIV_ELVIX_HELD_CHOICE(CElvixParmAlgorithmType615, CParmAlgorithmType615, 255)
KIV_ELVIX_HELD_CHOICE(CElvixParmCdExponent622, CParmCdExponent622, 2)
KIV_ELVIX_HELD_CHOICE(CElvixParmFluidStates, CParmFluidStates, 255)

KIV_ELVIX_HELD_NUMBER(CElvixParmPipeExpansionCoefficient562, CParmPipeExpansionCoefficient562)
KIV_ELVIX_HELD_NUMBER(CElvixParmActualPipeDiameter, CParmActualPipeDiameter)
KIV_ELVIX_HELD_NUMBER(CElvixParmElementExpansionCoefficient567, CParmElementExpansionCoefficient567)
KIV_ELVIX_HELD_NUMBER(CElvixParmBoreDiameter, CParmBoreDiameter)
KIV_ELVIX_HELD_NUMBER(CElvixParmFlowingTemperature, CParmFlowingTemperature)
KIV_ELVIX_HELD_NUMBER(CElvixParmReynoldsHighLimit, CParmReynoldsHighLimit)
KIV_ELVIX_HELD_NUMBER(CElvixParmReynoldsLowLimit, CParmReynoldsLowLimit)
KIV_ELVIX_HELD_NUMBER(CElvixParmViscosityHighLimit574, CParmViscosityHighLimit574)
KIV_ELVIX_HELD_NUMBER(CElvixParmViscosityLowLimit576, CParmViscosityLowLimit576)
KIV_ELVIX_HELD_NUMBER(CElvixParmViscosityOrder, CParmViscosityOrder)
KIV_ELVIX_HELD_NUMBER(CElvixParmIsentropicExponent579, CParmIsentropicExponent579)
KIV_ELVIX_HELD_NUMBER(CElvixParmDesignDensity580, CParmDesignDensity580)
KIV_ELVIX_HELD_NUMBER(CElvixParmStandardDensity, CParmStandardDensity)
KIV_ELVIX_HELD_NUMBER(CElvixParmDesignTemperature584, CParmDesignTemperature584)
KIV_ELVIX_HELD_NUMBER(CElvixParmDesignPressure586, CParmDesignPressure586)
KIV_ELVIX_HELD_NUMBER(CElvixParmDensityHighLimit588, CParmDensityHighLimit588)
KIV_ELVIX_HELD_NUMBER(CElvixParmDensityLowLimit590, CParmDensityLowLimit590)
KIV_ELVIX_HELD_NUMBER(CElvixParmDensityOrder, CParmDensityOrder)
KIV_ELVIX_HELD_NUMBER(CElvixParmReynolds1Coefficient593, CParmReynolds1Coefficient593)
KIV_ELVIX_HELD_NUMBER(CElvixParmReynolds2Coefficient594, CParmReynolds2Coefficient594)
KIV_ELVIX_HELD_NUMBER(CElvixParmViscosity1Coefficient595, CParmViscosity1Coefficient595)
KIV_ELVIX_HELD_NUMBER(CElvixParmViscosity2Coefficient596, CParmViscosity2Coefficient596)
KIV_ELVIX_HELD_NUMBER(CElvixParmViscosity3Coefficient597, CParmViscosity3Coefficient597)
KIV_ELVIX_HELD_NUMBER(CElvixParmViscosity4Coefficient598, CParmViscosity4Coefficient598)
KIV_ELVIX_HELD_NUMBER(CElvixParmViscosity5Coefficient599, CParmViscosity5Coefficient599)
KIV_ELVIX_HELD_NUMBER(CElvixParmDensity1Coefficient600, CParmDensity1Coefficient600)
KIV_ELVIX_HELD_NUMBER(CElvixParmDensity2Coefficient601, CParmDensity2Coefficient601)
KIV_ELVIX_HELD_NUMBER(CElvixParmDensity3Coefficient602, CParmDensity3Coefficient602)
KIV_ELVIX_HELD_NUMBER(CElvixParmDensity4Coefficient603, CParmDensity4Coefficient603)
KIV_ELVIX_HELD_NUMBER(CElvixParmDensity5Coefficient604, CParmDensity5Coefficient604)
KIV_ELVIX_HELD_NUMBER(CElvixParmFlowPressureAp, CParmFlowPressureAp)
KIV_ELVIX_HELD_NUMBER(CElvixParmFlowTemperature, CParmFlowTemperature)
KIV_ELVIX_HELD_NUMBER(CElvixParmLowFlowCutoffLow611, CParmLowFlowCutoffLow611)
KIV_ELVIX_HELD_NUMBER(CElvixParmLowFlowCutoffHigh612, CParmLowFlowCutoffHigh612)
KIV_ELVIX_HELD_NUMBER(CElvixParmDefaultFlowTemperature617, CParmDefaultFlowTemperature617)
KIV_ELVIX_HELD_NUMBER(CElvixParmDefaultFlowPressure618, CParmDefaultFlowPressure618)

#undef KIV_ELVIX_HELD_CHOICE
#undef KIV_ELVIX_HELD_NUMBER

// Damping (609): a choice whose constructor takes a number; the number decides the status
// by the number rule and is kept as the numeric value, the choice stays 0.
KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmDamping609, CElvixModelParm<CParmDamping609>, double)

// Pipe Nominal Diameter (563): unknown for "?????", else valid.
KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmPipeNominalDiameter, CElvixModelParm<CParmPipeNominalDiameter>,
                          const std::string&)

// Meter Body Type (619): from the image; read-only online, readable and writable offline.
KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmMeterBodyType, CElvixModelParm<CParmMeterBodyType>, int16_t)

// Atmospheric Offset (620): from the image, written to the transmitter.
KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmAtmosphericOffset, CElvixModelParm<CParmAtmosphericOffset>,
                          double)

// Cd Exponent (621): from the image, written to the transmitter.
KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmCdExponent, CElvixModelParm<CParmCdExponent>, int16_t)

// Units Mode of the flow configuration (624): volume or mass flow; pending 0.
class CElvixParmUnitsMode624 : public CElvixModelParm<CParmUnitsMode624> {
 public:
  CElvixParmUnitsMode624(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                         int16_t initialChoice);
  static constexpr int16_t kMarker = 3;
};

// Viscosity/Density Limits Temperature Units (627): °C, °F, K, R with base °F; pending 13.
class CElvixParmViscosityDensityLimitsTemperatureUnits
    : public CElvixModelParm<CParmViscosityDensityLimitsTemperatureUnits> {
 public:
  CElvixParmViscosityDensityLimitsTemperatureUnits(CDevObj* owner, CCommObj* link,
                                                   uint16_t languageCode, int16_t initialChoice);
  static constexpr int16_t kMarker = 114;
};
