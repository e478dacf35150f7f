// CDevObjElvix: the Elvix parameter set in construction order.

#include "models/pressure_temperature_mv/elvix_device.h"

#include "core/comm_obj.h"
#include "core/device_classes.h"
#include "core/exceptions.h"
#include "core/host.h"
#include "models/pressure_temperature_mv/elvix_basic_parameters.h"
#include "models/pressure_temperature_mv/elvix_command_parameters.h"
#include "models/pressure_temperature_mv/elvix_config_parameters.h"
#include "models/pressure_temperature_mv/elvix_download.h"
#include "models/pressure_temperature_mv/elvix_flow_coefficients.h"
#include "models/pressure_temperature_mv/elvix_flow_wizard.h"
#include "models/pressure_temperature_mv/elvix_status_parameters.h"
#include "models/pressure_temperature_mv/elvix_units_parameters.h"

KIV_IMPLEMENT_DEVICE_CLASS(CDevObjElvix)

namespace {
constexpr double kNone = PARM_NO_VALUE;
constexpr int16_t kNoChoice = 255;
constexpr uint16_t kMeterBodyTypeId = 619;
constexpr int16_t kGaugePressure = 1;
}  // namespace

CDevObjElvix::CDevObjElvix(CStatusSink* sink, CCommObj* link, bool keep)
    : CDevObjElvix(sink, 0, link, keep) {}

CDevObjElvix::CDevObjElvix(CStatusSink* sink, uint16_t, CCommObj* link, bool keep)
    : CDevObj(sink, link) {
  Build(static_cast<uint16_t>(Host().LanguageCode()));
  if (link != nullptr) AttachLink(keep);
}

CDevObjElvix::~CDevObjElvix() = default;

void CDevObjElvix::Build(uint16_t lang) {
  CCommObj* link = m_link;
  auto add = [this](CParameter* parameter) { AddParameter(parameter, true); };
  // The flow-compensation wizard's working set.
  add(new CElvixParmEngUnitsPv4Flow(this, link, lang, 24));
  add(new CElvixParmUnitsMode624(this, link, lang, 0));
  add(new CElvixParmCdExponent622(this, link, lang, 2));
  add(new CElvixParmDefaultFlowTemperature617(this, link, lang, kNone));
  add(new CElvixParmDefaultFlowPressure618(this, link, lang, kNone));
  add(new CElvixParmAlgorithmType615(this, link, lang, kNoChoice));
  add(new CElvixParmProcessTempFailsafe614(this, link, lang, 2));
  add(new CElvixParmAbsPressureFailsafe613(this, link, lang, 2));
  add(new CElvixParmLowFlowCutoffLow611(this, link, lang, kNone));
  add(new CElvixParmLowFlowCutoffHigh612(this, link, lang, kNone));
  add(new CElvixParmCompensationMode610(this, link, lang, 4));
  add(new CElvixParmDamping609(this, link, lang, kNone));
  add(new CElvixParmFlowPressureAp(this, link, lang, kNone));
  add(new CElvixParmFlowTemperature(this, link, lang, kNone));
  add(new CElvixParmEquationModel(this, link, lang, kNoChoice));
  add(new CElvixParmFluidState(this, link, lang, kNoChoice));
  add(new CElvixParmFluidStates(this, link, lang, kNoChoice));
  add(new CElvixParmGasFlowType(this, link, lang, kNoChoice));
  add(new CElvixParmFluid(this, link, lang, kNoChoice));
  add(new CElvixParmPipeMaterial(this, link, lang, kNoChoice));
  add(new CElvixParmPipeSchedule(this, link, lang, kNoChoice));
  add(new CElvixParmPipeNominalDiameter(this, link, lang, kUnknownValueText));
  add(new CElvixParmPipeExpansionCoefficient562(this, link, lang, kNone));
  add(new CElvixParmActualPipeDiameter(this, link, lang, kNone));
  add(new CElvixParmElementType(this, link, lang, kNoChoice));
  add(new CElvixParmElementMaterial(this, link, lang, kNoChoice));
  add(new CElvixParmBoreDiameter(this, link, lang, kNone));
  add(new CElvixParmElementExpansionCoefficient567(this, link, lang, kNone));
  add(new CElvixParmFlowingTemperature(this, link, lang, kNone));
  add(new CElvixParmReynoldsHighLimit(this, link, lang, kNone));
  add(new CElvixParmReynoldsLowLimit(this, link, lang, kNone));
  add(new CElvixParmViscosity1Coefficient595(this, link, lang, kNone));
  add(new CElvixParmViscosity2Coefficient596(this, link, lang, kNone));
  add(new CElvixParmViscosity3Coefficient597(this, link, lang, kNone));
  add(new CElvixParmViscosity4Coefficient598(this, link, lang, kNone));
  add(new CElvixParmViscosity5Coefficient599(this, link, lang, kNone));
  add(new CElvixParmDensity1Coefficient600(this, link, lang, kNone));
  add(new CElvixParmDensity2Coefficient601(this, link, lang, kNone));
  add(new CElvixParmDensity3Coefficient602(this, link, lang, kNone));
  add(new CElvixParmDensity4Coefficient603(this, link, lang, kNone));
  add(new CElvixParmDensity5Coefficient604(this, link, lang, kNone));
  add(new CElvixParmReynolds1Coefficient593(this, link, lang, kNone));
  add(new CElvixParmReynolds2Coefficient594(this, link, lang, kNone));
  add(new CElvixParmViscosityOrder(this, link, lang, kNone));
  add(new CElvixParmViscosityLowLimit576(this, link, lang, kNone));
  add(new CElvixParmViscosityHighLimit574(this, link, lang, kNone));
  add(new CElvixParmIsentropicExponent579(this, link, lang, kNone));
  add(new CElvixParmDesignDensity580(this, link, lang, kNone));
  add(new CElvixParmStandardDensity(this, link, lang, kNone));
  add(new CElvixParmDesignTemperature584(this, link, lang, kNone));
  add(new CElvixParmDesignPressure586(this, link, lang, kNone));
  add(new CElvixParmDensityOrder(this, link, lang, kNone));
  add(new CElvixParmDensityLowLimit590(this, link, lang, kNone));
  add(new CElvixParmDensityHighLimit588(this, link, lang, kNone));
  add(new CElvixParmLiquidFlowType(this, link, lang, kNoChoice));
  add(new CElvixParmViscosityDensityLimitsTemperatureUnits(this, link, lang, 14));
  add(new CElvixParmCdExponent(this, link, lang, 0));
  add(new CElvixParmAtmosphericOffset(this, link, lang, 5.0));
  add(new CElvixParmMeterBodyType(this, link, lang, 0));
  // The flow-correction coefficients.
  add(new CElvixParmReynolds1Coefficient(this, link, lang, 10000.0));
  add(new CElvixParmReynolds2Coefficient(this, link, lang, 1000000.0));
  add(new CElvixParmViscosity1Coefficient(this, link, lang, kNone));
  add(new CElvixParmViscosity2Coefficient(this, link, lang, kNone));
  add(new CElvixParmViscosity3Coefficient(this, link, lang, kNone));
  add(new CElvixParmViscosity4Coefficient(this, link, lang, kNone));
  add(new CElvixParmViscosity5Coefficient(this, link, lang, kNone));
  add(new CElvixParmDensity1Coefficient(this, link, lang, kNone));
  add(new CElvixParmDensity2Coefficient(this, link, lang, kNone));
  add(new CElvixParmDensity3Coefficient(this, link, lang, kNone));
  add(new CElvixParmDensity4Coefficient(this, link, lang, kNone));
  add(new CElvixParmDensity5Coefficient(this, link, lang, kNone));
  add(new CElvixParmViscosityLowLimit(this, link, lang, 0.0));
  add(new CElvixParmViscosityHighLimit(this, link, lang, 0.0));
  add(new CElvixParmDensityLowLimit(this, link, lang, 0.0));
  add(new CElvixParmDensityHighLimit(this, link, lang, 0.0));
  add(new CElvixParmDischargeCoefficientLowLimit(this, link, lang, 0.0));
  add(new CElvixParmDischargeCoefficientHighLimit(this, link, lang, 1e16));
  add(new CElvixParmDefaultFlowPressure(this, link, lang, 1.0));
  add(new CElvixParmDefaultFlowTemperature(this, link, lang, 0.0));
  add(new CElvixParmIsentropicExponent(this, link, lang, 1.3));
  add(new CElvixParmPipeDiameter(this, link, lang, 0.0));
  add(new CElvixParmElementDiameter(this, link, lang, 0.0));
  add(new CElvixParmPipeExpansionCoefficient(this, link, lang, 0.0));
  add(new CElvixParmElementExpansionCoefficient(this, link, lang, 0.0));
  add(new CElvixParmEquationType(this, link, lang, 0));
  add(new CElvixParmDiffPressureFailsafe(this, link, lang, 2));
  add(new CElvixParmReynoldsFailsafe(this, link, lang, 2));
  add(new CElvixParmType(this, link, lang, 0));
  add(new CElvixParmSubtype(this, link, lang, 0));
  add(new CElvixParmStandardDensity605(this, link, lang, 0.0));
  add(new CElvixParmDownload(this, link, lang));
  // Range, identity and live values.
  add(new CElvixParmSpan(this, link, lang, kNone));
  add(new CElvixParmSpanPv2(this, link, lang, kNone));
  add(new CElvixParmSpanPv3(this, link, lang, kNone));
  add(new CElvixParmSpanPv4(this, link, lang, kNone));
  add(new CElvixParmUpperRangeValue(this, link, lang, kNone));
  add(new CElvixParmUpperRangeValuePv2(this, link, lang, kNone));
  add(new CElvixParmUpperRangeValuePv3(this, link, lang, kNone));
  add(new CElvixParmUpperRangeValuePv4(this, link, lang, kNone));
  add(new CElvixParmLowerRangeValue(this, link, lang, kNone));
  add(new CElvixParmLowerRangeValuePv2(this, link, lang, kNone));
  add(new CElvixParmLowerRangeValuePv3(this, link, lang, kNone));
  add(new CElvixParmLowerRangeValuePv4(this, link, lang, kNone));
  add(new CElvixParmTagId(this, link, lang, kUnknownValueText));
  add(new CElvixParmTransmitterType(this, link, lang, 2));
  add(new CElvixParmConformity(this, link, lang, 2));
  add(new CElvixParmFirmwareVersion(this, link, lang, kUnknownValueText));
  add(new CElvixParmSerialNumber(this, link, lang, kUnknownValueText));
  add(new CElvixParmPvType(this, link, lang, 16));
  add(new CElvixParmScratchPad(this, link, lang, kUnknownValueText));
  add(new CElvixParmPvOutput(this, link, lang, kNone));
  add(new CElvixParmPvOutputPv2(this, link, lang, kNone));
  add(new CElvixParmPvOutputPv3(this, link, lang, kNone));
  add(new CElvixParmPvOutputPv4(this, link, lang, kNone));
  add(new CElvixParmPvInput(this, link, lang, kNone));
  add(new CElvixParmPvInputPv2(this, link, lang, kNone));
  add(new CElvixParmPvInputPv3(this, link, lang, kNone));
  add(new CElvixParmPvInputPv4(this, link, lang, kNone));
  add(new CElvixParmSv(this, link, lang, kNone));
  add(new CElvixParmSv44(this, link, lang, kNone));
  add(new CElvixParmDetailStatus(this, link, lang));
  add(new CElvixParmGrossStatus(this, link, lang));
  add(new CElvixParmFailsafeAnalogDirection(this, link, lang, 2));
  add(new CElvixParmNotes(this, link, lang, ""));
  add(new CElvixParmCommunicationMode(this, link, lang, 2));
  add(new CElvixParmDamping(this, link, lang, kNone));
  add(new CElvixParmDampingPv2(this, link, lang, kNone));
  add(new CElvixParmDampingPv3(this, link, lang, kNone));
  add(new CElvixParmDampingPv4(this, link, lang, kNone));
  // Commands.
  add(new CElvixParmSetLrv(this, link, lang));
  add(new CElvixParmSetLrvPv2(this, link, lang));
  add(new CElvixParmSetLrvPv3(this, link, lang));
  add(new CElvixParmSetLrvPv4(this, link, lang));
  add(new CElvixParmSetSpan(this, link, lang));
  add(new CElvixParmSetSpanPv2(this, link, lang));
  add(new CElvixParmSetSpanPv3(this, link, lang));
  add(new CElvixParmSetSpanPv4(this, link, lang));
  add(new CElvixParmCorrectLrv(this, link, lang));
  add(new CElvixParmCorrectLrvPv2(this, link, lang));
  add(new CElvixParmCorrectLrvPv3(this, link, lang));
  add(new CElvixParmCorrectLrvPv4(this, link, lang));
  add(new CElvixParmCorrectSpan(this, link, lang));
  add(new CElvixParmCorrectSpanPv2(this, link, lang));
  add(new CElvixParmCorrectSpanPv3(this, link, lang));
  add(new CElvixParmCorrectSpanPv4(this, link, lang));
  add(new CElvixParmCorrectInput(this, link, lang));
  add(new CElvixParmCorrectInputPv2(this, link, lang));
  add(new CElvixParmCorrectInputPv3(this, link, lang));
  add(new CElvixParmCorrectInputPv4(this, link, lang));
  add(new CElvixParmSetInput(this, link, lang));
  add(new CElvixParmSetInputPv2(this, link, lang));
  add(new CElvixParmSetInputPv3(this, link, lang));
  add(new CElvixParmSetInputPv4(this, link, lang));
  add(new CElvixParmClearInput(this, link, lang));
  add(new CElvixParmClearInputPv2(this, link, lang));
  add(new CElvixParmClearInputPv3(this, link, lang));
  add(new CElvixParmClearInputPv4(this, link, lang));
  add(new CElvixParmSetOutput(this, link, lang));
  add(new CElvixParmSetOutputPv2(this, link, lang));
  add(new CElvixParmSetOutputPv3(this, link, lang));
  add(new CElvixParmSetOutputPv4(this, link, lang));
  add(new CElvixParmClearOutput(this, link, lang));
  add(new CElvixParmClearOutputPv2(this, link, lang));
  add(new CElvixParmClearOutputPv3(this, link, lang));
  add(new CElvixParmClearOutputPv4(this, link, lang));
  add(new CElvixParmIncrement0PctCalibration(this, link, lang));
  add(new CElvixParmIncrement100PctCalibration(this, link, lang));
  add(new CElvixParmDecrement0PctCalibration(this, link, lang));
  add(new CElvixParmDecrement100PctCalibration(this, link, lang));
  add(new CElvixParmWriteToNonVolatileMemory(this, link, lang));
  add(new CElvixParmResetCorrect(this, link, lang));
  add(new CElvixParmResetCorrectPv2(this, link, lang));
  add(new CElvixParmResetCorrectPv3(this, link, lang));
  add(new CElvixParmResetCorrectPv4(this, link, lang));
  // Configuration.
  add(new CElvixParmReference(this, link, lang, ""));
  add(new CElvixParmColdJunctionCompensationSelection(this, link, lang, 2));
  add(new CElvixParmTcFaultDetect(this, link, lang, 2));
  add(new CElvixParmLineFilter(this, link, lang, 2));
  add(new CElvixParmHighPv(this, link, lang, kNone));
  add(new CElvixParmLowPv(this, link, lang, kNone));
  add(new CElvixParmCompensationMode(this, link, lang, 4));
  add(new CElvixParmLowFlowCutoffHigh(this, link, lang, kNone));
  add(new CElvixParmLowFlowCutoffLow(this, link, lang, kNone));
  add(new CElvixParmAnalogOutputSelection(this, link, lang, 4));
  add(new CElvixParmExternalColdJunctionTemperature(this, link, lang, kNone));
  add(new CElvixParmAbsPressureFailsafe(this, link, lang, 2));
  add(new CElvixParmProcessTempFailsafe(this, link, lang, 2));
  add(new CElvixParmDesignPressure(this, link, lang, 0.0));
  add(new CElvixParmDesignTemperature(this, link, lang, 0.0));
  add(new CElvixParmDesignDensity(this, link, lang, 0.0));
  add(new CElvixParmKuserFactor(this, link, lang, 0.0));
  add(new CElvixParmWizardKuserFactor(this, link, lang, 1.0));
  add(new CElvixParmNormalDp(this, link, lang));
  add(new CElvixParmNormalFlowrate(this, link, lang));
  add(new CElvixParmConversionFactor(this, link, lang));
  // Units.
  add(new CElvixParmUnitsTag(this, link, lang, kUnknownValueText));
  add(new CElvixParmDensityUnits(this, link, lang, 65));
  add(new CElvixParmDiameterUnits(this, link, lang, 60));
  add(new CElvixParmDesignDefaultPressureUnits(this, link, lang, 3));
  add(new CElvixParmDesignDefaultTemperatureUnits(this, link, lang, 14));
  add(new CElvixParmUnitsMode(this, link, lang, 3));
  add(new CElvixParmAlgorithmType(this, link, lang, 7));
  add(new CElvixParmUpperRangeLimit(this, link, lang, kNone));
  add(new CElvixParmUpperRangeLimitPv2(this, link, lang, kNone));
  add(new CElvixParmUpperRangeLimitPv3(this, link, lang, kNone));
  add(new CElvixParmUpperRangeLimitPv4(this, link, lang, kNone));
  add(new CElvixParmLowerRangeLimit(this, link, lang, kNone));
  add(new CElvixParmLowerRangeLimitPv2(this, link, lang, kNone));
  add(new CElvixParmLowerRangeLimitPv3(this, link, lang, kNone));
  add(new CElvixParmLowerRangeLimitPv4(this, link, lang, kNone));
  add(new CElvixParmSvUnits(this, link, lang, 13));
  add(new CElvixParmSv3CjTempUnits(this, link, lang, 13));
  add(new CElvixParmEngUnits(this, link, lang, 0));
  add(new CElvixParmEngUnitsPv2(this, link, lang, 0));
  add(new CElvixParmEngUnitsPv3(this, link, lang, 13));
  add(new CElvixParmEngUnitsPv4(this, link, lang, 0));
  add(new CElvixParmSensorType(this, link, lang, 21));
  add(new CElvixParmOutput(this, link, lang, 2));
}

short CDevObjElvix::GetPvCount() { return 4; }
short CDevObjElvix::GetFlaggedPvCount() { return 4; }

void CDevObjElvix::GetPvKinds(uint16_t kinds[4]) {
  CParameter* body = GetParameter(kMeterBodyTypeId);
  if (body == nullptr) throw CParmException(this, this, kMeterBodyTypeId);
  int16_t choice = 0;
  const bool gauge = body->GetChoiceEx(choice, 1) == parm_result::kDone && choice == kGaugePressure;
  kinds[0] = 1;
  kinds[1] = gauge ? 3 : 2;
  kinds[2] = 4;
  kinds[3] = 5;
}

void CDevObjElvix::GetPvFlags(uint32_t flags[4]) {
  flags[0] = 1;
  flags[1] = 0;
  flags[2] = 1;
  flags[3] = 0;
}

bool RegisterElvixDeviceClass() { return RegisterDeviceType<CDevObjElvix>(device_document::kTypeElvix); }

std::vector<CDevObj::HardwareValue> CDevObjElvix::GetHardwareValues() const {
  constexpr uint16_t kSensorType = 21, kPvType = 50, kColdJunction = 95, kTcFault = 96, kOutput = 97;
  constexpr uint16_t kLineFilter = 98, kCommunicationMode = 101;
  const std::vector<uint16_t> sensorByte = {kLineFilter, kColdJunction, kTcFault, kOutput, kSensorType};
  const std::vector<uint16_t> modeByte = {kCommunicationMode, kPvType};
  return {{kSensorType, sensorByte}, {kColdJunction, sensorByte}, {kCommunicationMode, modeByte}, {kPvType, modeByte}};
}
