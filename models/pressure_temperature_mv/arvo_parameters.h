#pragma once
// The parameter classes of the Arvo and Zorvik pressure transmitters: one thin class per
// parameter over its catalogue class. Each is built with (owner, link or none, language
// code[, initial value]) and derives its starting status and access from them:
//
//   number / text / choice  online: unread; offline: unknown for the no-value number
//                           (1e38 and above), "?????" or the class's unknown choice, else valid
//   read-only online        as above, read-only online and read/write offline
//   device value            online: read-only and unread; offline: no access, unavailable
//   command                 not available and write-only (available by the catalogue's rule)
//   online command          write-only; valid online, not available offline
//
// The unit classes fill their unit lists and conversion tables here.

#include <cstdint>
#include <string>

#include "catalogue/calibration_command_parameters.h"
#include "catalogue/damping_parameters.h"
#include "catalogue/design_parameters.h"
#include "catalogue/identity_parameters.h"
#include "catalogue/process_parameters.h"
#include "catalogue/range_parameters.h"
#include "catalogue/selection_parameters.h"
#include "catalogue/status_parameters.h"
#include "catalogue/units_parameters.h"
#include "models/pressure_temperature_mv/model_parm_rules.h"
#include "models/pressure_temperature_mv/pressure_meter_parameters.h"

class CCommObj;
class CDevObj;

namespace pressure_id {
constexpr uint16_t kEngUnitsPv1 = 51;
constexpr uint16_t kSvUnits = 114;
}  // namespace pressure_id

// One atmosphere in the base pressure unit (inH2O at 39 °F).
constexpr double kAtmosphereInH2O39 = 406.794;

// The common constructor steps of a model parameter over catalogue class Base.
template <class Base>
class CPressureModelParm : public CModelParmRules<Base> {
 protected:
  void Attach(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
    this->AttachTo(owner, link, languageCode);
    if (this->m_access == 0) this->m_access = PARM_READABLE | PARM_WRITABLE;
  }
  void InitNumber(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial) {
    Attach(owner, link, languageCode);
    this->m_number = initial;
    this->SetFirstStatus(IsNoNumber(initial));
  }
  void InitText(CDevObj* owner, CCommObj* link, uint16_t languageCode, const std::string& initial) {
    Attach(owner, link, languageCode);
    this->m_valueText = initial;
    this->SetFirstStatus(initial == kUnknownValueText);
  }
  void InitChoice(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial,
                  int16_t unknown) {
    Attach(owner, link, languageCode);
    this->m_choice = initial;
    this->SetFirstStatus(initial == unknown);
  }
  // Limits and hardware that a device reports: read-only online, editable offline.
  void ReadOnlyOnline(CCommObj* link) {
    this->m_access = link != nullptr ? PARM_READABLE : (PARM_READABLE | PARM_WRITABLE);
  }
  void InitDeviceValue(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
    this->AttachTo(owner, link, languageCode);
    this->InitLive();
  }
  void InitCommand(CDevObj* owner, CCommObj* link, uint16_t languageCode, bool availableOnline) {
    this->AttachTo(owner, link, languageCode);
    if (availableOnline) {
      this->InitOnlineCommand();
    } else {
      this->InitRuledCommand();
    }
  }
};

#define KIV_PRESSURE_PARM(Name, Base, ValueType) KIV_CONSTRUCTOR_ONLY_PARM(Name, CPressureModelParm<Base>, ValueType)
#define KIV_PRESSURE_COMMAND(Name, Base) KIV_CONSTRUCTOR_ONLY_PARM(Name, CPressureModelParm<Base>)

// ---- Values ------------------------------------------------------------------------------
KIV_PRESSURE_PARM(CArvoParmFlowEuUpperValue, CParmFlowEuUpperValue, double)
KIV_PRESSURE_PARM(CArvoParmFlowEuLowerValue, CParmFlowEuLowerValue, double)
KIV_PRESSURE_PARM(CArvoParmUnitsTag140, CParmUnitsTag140, const std::string&)
KIV_PRESSURE_PARM(CArvoParmHardwareConfiguration, CParmHardwareConfiguration, int16_t)
KIV_PRESSURE_PARM(CArvoParmDamping, CParmDamping, double)
KIV_PRESSURE_PARM(CArvoParmFirmwareVersion, CParmFirmwareVersion, const std::string&)
KIV_PRESSURE_PARM(CArvoParmSerialNumber, CParmSerialNumber, const std::string&)
KIV_PRESSURE_PARM(CArvoParmFailsafeLumacMode, CParmFailsafeLumacMode, int16_t)
KIV_PRESSURE_PARM(CArvoParmPvType, CParmPvType, int16_t)
KIV_PRESSURE_PARM(CArvoParmScratchPad, CParmScratchPad, const std::string&)
KIV_PRESSURE_PARM(CArvoParmFailsafeAnalogDirection, CParmFailsafeAnalogDirection, int16_t)
KIV_PRESSURE_PARM(CArvoParmNotes, CParmNotes, const std::string&)
KIV_PRESSURE_PARM(CArvoParmReference, CParmReference, const std::string&)
KIV_PRESSURE_PARM(CArvoParmTagId, CParmTagId, const std::string&)
KIV_PRESSURE_PARM(CArvoParmSensorType, CParmSensorType, int16_t)
KIV_PRESSURE_PARM(CArvoParmTransmitterType, CParmTransmitterType, int16_t)
KIV_PRESSURE_PARM(CZorvikParmTransmitterType, CParmTransmitterType, int16_t)
KIV_PRESSURE_PARM(CArvoParmTesselMode, CParmTesselMode, int16_t)
KIV_PRESSURE_PARM(CArvoParmCommunicationMode, CParmCommunicationMode, int16_t)
KIV_PRESSURE_PARM(CArvoParmUpperRangeValue, CParmUpperRangeValue, double)
KIV_PRESSURE_PARM(CArvoParmSpan, CParmSpan, double)
KIV_PRESSURE_PARM(CArvoParmLowerRangeValue, CParmLowerRangeValue, double)
KIV_PRESSURE_PARM(CArvoParmLowerRangeLimit, CParmLowerRangeLimit, double)
KIV_PRESSURE_PARM(CArvoParmUpperRangeLimit, CParmUpperRangeLimit, double)

// Meter units: the 14 linear and 4 square-root units, factors against "per hour" units.
KIV_CONSTRUCTOR_ONLY_PARM(CArvoParmMeterEngineeringUnits, CPressureModelParm<CParmMeterEngineeringUnits>,
                          int16_t)

// The local display of the newer model: "Display installed" or "Display not detected".
class CZorvikParmHardwareConfiguration : public CPressureModelParm<CParmHardwareConfiguration> {
 public:
  CZorvikParmHardwareConfiguration(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                   int16_t initial);
  static constexpr uint16_t kTextBase = 34229;
};

// A conformity change falls back to "% of Span", the one meter unit of both lists.
class CArvoParmConformity : public CPressureModelParm<CParmConformity> {
 public:
  CArvoParmConformity(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  void NotifyChanged() override;
};

// Pressure units of PV1 (base inH2O at 39 °F): 0-12, 22 and 23.
KIV_CONSTRUCTOR_ONLY_PARM(CArvoParmEngUnits, CPressureModelParm<CParmEngUnits>, int16_t)

// SV units: °C (base) and °F.
KIV_CONSTRUCTOR_ONLY_PARM(CArvoParmSvUnits, CPressureModelParm<CParmSvUnits>, int16_t)

// ---- Device values -------------------------------------------------------------------------
KIV_PRESSURE_COMMAND(CArvoParmPvOutput, CParmPvOutput)
KIV_PRESSURE_COMMAND(CArvoParmSv, CParmSv)
KIV_PRESSURE_COMMAND(CArvoParmGrossStatus, CParmGrossStatus)

// PV Input: online its value is unknown (not unread) until one arrives; the lower limit
// follows the sensor (-URL for DP, -1 atm for GP, 0 for AP).
class CArvoParmPvInput : public CPressureModelParm<CParmPvInput> {
 public:
  CArvoParmPvInput(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  double GetLowerLimit() override;
};

// Detail Status: flag 11 ("Output Mode") holds PV 1 in output mode on the link.
class CArvoParmDetailStatus : public CPressureModelParm<CParmDetailStatus> {
 public:
  CArvoParmDetailStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  void OnFlagsDecoded(const ParmFlags& flags) override;
  static constexpr int kOutputModeFlag = 11;
};

// ---- Commands ----------------------------------------------------------------------------
KIV_PRESSURE_COMMAND(CArvoParmSetLrv, CParmSetLrv)
KIV_PRESSURE_COMMAND(CArvoParmSetSpan, CParmSetSpan)
KIV_PRESSURE_COMMAND(CArvoParmCorrectLrv, CParmCorrectLrv)
KIV_PRESSURE_COMMAND(CArvoParmCorrectSpan, CParmCorrectSpan)
KIV_PRESSURE_COMMAND(CArvoParmCorrectInput, CParmCorrectInput)
KIV_PRESSURE_COMMAND(CArvoParmSetOutput, CParmSetOutput)
KIV_PRESSURE_COMMAND(CArvoParmClearOutput, CParmClearOutput)
KIV_PRESSURE_COMMAND(CArvoParmIncrement0PctCalibration, CParmIncrement0PctCalibration)
KIV_PRESSURE_COMMAND(CArvoParmIncrement100PctCalibration, CParmIncrement100PctCalibration)
KIV_PRESSURE_COMMAND(CArvoParmDecrement0PctCalibration, CParmDecrement0PctCalibration)
KIV_PRESSURE_COMMAND(CArvoParmDecrement100PctCalibration, CParmDecrement100PctCalibration)
KIV_PRESSURE_COMMAND(CArvoParmCorrect0PctJumpCalibration, CParmCorrect0PctJumpCalibration)
KIV_PRESSURE_COMMAND(CArvoParmCorrect100PctJumpCalibration, CParmCorrect100PctJumpCalibration)
KIV_PRESSURE_COMMAND(CArvoParmWriteToNonVolatileMemory, CParmWriteToNonVolatileMemory)
KIV_PRESSURE_COMMAND(CArvoParmResetCorrect, CParmResetCorrect)

#undef KIV_PRESSURE_PARM
#undef KIV_PRESSURE_COMMAND
