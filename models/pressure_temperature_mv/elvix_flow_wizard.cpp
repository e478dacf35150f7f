// The Elvix's flow-compensation working set: constructors.

#include "models/pressure_temperature_mv/elvix_flow_wizard.h"

#include "catalogue/units_parameters.h"

#define KIV_ELVIX_HELD_CHOICE_BODY(Name)                                                     \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialChoice) { \
    Attach(owner, link, languageCode);                                                       \
    m_choice = initialChoice;                                                                \
    m_status = initialChoice == kMarker ? PARM_UNKNOWN : PARM_VALID;                         \
  }
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmEquationModel)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmFluidState)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmGasFlowType)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmFluid)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmPipeSchedule)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmPipeMaterial)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmElementType)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmElementMaterial)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmLiquidFlowType)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmCompensationMode610)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmAbsPressureFailsafe613)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmProcessTempFailsafe614)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmAlgorithmType615)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmCdExponent622)
KIV_ELVIX_HELD_CHOICE_BODY(CElvixParmFluidStates)
#undef KIV_ELVIX_HELD_CHOICE_BODY

#define KIV_ELVIX_HELD_NUMBER_BODY(Name)                                                    \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue) { \
    Attach(owner, link, languageCode);                                                      \
    m_number = initialValue;                                                                \
    m_status = StatusOfNumber(initialValue);                                                \
  }
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmPipeExpansionCoefficient562)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmActualPipeDiameter)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmElementExpansionCoefficient567)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmBoreDiameter)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmFlowingTemperature)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmReynoldsHighLimit)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmReynoldsLowLimit)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmViscosityHighLimit574)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmViscosityLowLimit576)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmViscosityOrder)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmIsentropicExponent579)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDesignDensity580)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmStandardDensity)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDesignTemperature584)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDesignPressure586)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDensityHighLimit588)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDensityLowLimit590)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDensityOrder)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmReynolds1Coefficient593)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmReynolds2Coefficient594)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmViscosity1Coefficient595)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmViscosity2Coefficient596)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmViscosity3Coefficient597)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmViscosity4Coefficient598)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmViscosity5Coefficient599)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDensity1Coefficient600)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDensity2Coefficient601)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDensity3Coefficient602)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDensity4Coefficient603)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDensity5Coefficient604)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmFlowPressureAp)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmFlowTemperature)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmLowFlowCutoffLow611)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmLowFlowCutoffHigh612)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDefaultFlowTemperature617)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDefaultFlowPressure618)
KIV_ELVIX_HELD_NUMBER_BODY(CElvixParmDamping609)
#undef KIV_ELVIX_HELD_NUMBER_BODY

CElvixParmPipeNominalDiameter::CElvixParmPipeNominalDiameter(CDevObj* owner, CCommObj* link,
                                                             uint16_t languageCode,
                                                             const std::string& initialText) {
  Attach(owner, link, languageCode);
  m_valueText = initialText;
  m_status = initialText == kUnknownValueText ? PARM_UNKNOWN : PARM_VALID;
}

CElvixParmMeterBodyType::CElvixParmMeterBodyType(CDevObj* owner, CCommObj* link,
                                                 uint16_t languageCode, int16_t initialChoice) {
  Attach(owner, link, languageCode);
  InitChoice(initialChoice, kUnknownChoice);
  m_access = Online() ? PARM_READABLE : (PARM_READABLE | PARM_WRITABLE);
}

CElvixParmAtmosphericOffset::CElvixParmAtmosphericOffset(CDevObj* owner, CCommObj* link,
                                                         uint16_t languageCode, double initialValue) {
  Attach(owner, link, languageCode);
  InitNumber(initialValue);
}

CElvixParmCdExponent::CElvixParmCdExponent(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                           int16_t initialChoice) {
  Attach(owner, link, languageCode);
  InitChoice(initialChoice, kUnknownChoice);
}

CElvixParmUnitsMode624::CElvixParmUnitsMode624(CDevObj* owner, CCommObj* link,
                                               uint16_t languageCode, int16_t initialChoice) {
  Attach(owner, link, languageCode);
  m_choice = initialChoice;
  m_status = initialChoice == kMarker ? PARM_UNKNOWN : PARM_VALID;
  m_pendingChoice = 0;
}

CElvixParmViscosityDensityLimitsTemperatureUnits::CElvixParmViscosityDensityLimitsTemperatureUnits(
    CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialChoice) {
  Attach(owner, link, languageCode);
  m_choice = initialChoice;
  m_status = initialChoice == kMarker ? PARM_UNKNOWN : PARM_VALID;
  m_pendingChoice = unit_index::kDegC;
  m_conversion.Load(unit_tables::kLimitsTemperature);
}
