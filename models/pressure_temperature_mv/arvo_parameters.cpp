// Constructors and model behaviour of the Arvo/Zorvik parameter classes.

#include "models/pressure_temperature_mv/arvo_parameters.h"

#include "core/comm_obj.h"
#include "core/dev_obj.h"

using namespace parm_result;

namespace {

constexpr double kDampingUpperSeconds = 32.0;
constexpr uint16_t kSensorTypeTextBase = 32080;  // "DP", "GP", "AP"
constexpr int16_t kSensorDp = 0;
constexpr int16_t kSensorGp = 1;
constexpr int16_t kSensorAp = 2;
constexpr double kNoLimit = 1e38;

// Meter units: 14 for a linear transmitter, then 4 for a square-root one.
constexpr int16_t kMeterUnitList[] = {21, 0, 2, 3, 4, 5, 6, 7, 8, 9, 11, 71, 12, 55,
                                      21, 29, 25, 55};

}  // namespace

#define KIV_NUMBER_PARM(Name)                                                         \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial) { \
    InitNumber(owner, link, languageCode, initial);                                   \
  }
#define KIV_TEXT_PARM(Name)                                                                      \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, const std::string& initial) { \
    InitText(owner, link, languageCode, initial);                                                \
  }
#define KIV_CHOICE_PARM(Name, unknown)                                                 \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial) { \
    InitChoice(owner, link, languageCode, initial, unknown);                           \
  }
#define KIV_COMMAND_PARM(Name, availableOnline)                   \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode) { \
    InitCommand(owner, link, languageCode, availableOnline);      \
  }
#define KIV_DEVICE_VALUE_PARM(Name)                               \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode) { \
    InitDeviceValue(owner, link, languageCode);                   \
  }

// ---- Values ------------------------------------------------------------------------------
KIV_NUMBER_PARM(CArvoParmFlowEuUpperValue)
KIV_NUMBER_PARM(CArvoParmFlowEuLowerValue)
KIV_NUMBER_PARM(CArvoParmUpperRangeValue)
KIV_NUMBER_PARM(CArvoParmSpan)
KIV_NUMBER_PARM(CArvoParmLowerRangeValue)
KIV_TEXT_PARM(CArvoParmUnitsTag140)
KIV_TEXT_PARM(CArvoParmScratchPad)
KIV_TEXT_PARM(CArvoParmNotes)
KIV_TEXT_PARM(CArvoParmReference)
KIV_TEXT_PARM(CArvoParmTagId)
KIV_CHOICE_PARM(CArvoParmFailsafeLumacMode, 6)
KIV_CHOICE_PARM(CArvoParmPvType, CParmPvType::kUnknownChoice)
KIV_CHOICE_PARM(CArvoParmTransmitterType, transmitter_type::kUnidentified)
KIV_CHOICE_PARM(CZorvikParmTransmitterType, transmitter_type::kUnidentified)
KIV_CHOICE_PARM(CArvoParmTesselMode, 2)
KIV_CHOICE_PARM(CArvoParmCommunicationMode, 2)

CArvoParmDamping::CArvoParmDamping(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                   double initial) {
  InitNumber(owner, link, languageCode, initial);
  m_lowerLimit = 0.0;
  m_upperLimit = kDampingUpperSeconds;
}

CArvoParmFirmwareVersion::CArvoParmFirmwareVersion(CDevObj* owner, CCommObj* link,
                                                   uint16_t languageCode, const std::string& initial) {
  InitText(owner, link, languageCode, initial);
  m_access = PARM_READABLE;
}

CArvoParmSerialNumber::CArvoParmSerialNumber(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                             const std::string& initial) {
  InitText(owner, link, languageCode, initial);
  m_access = PARM_READABLE;
}

CArvoParmLowerRangeLimit::CArvoParmLowerRangeLimit(CDevObj* owner, CCommObj* link,
                                                   uint16_t languageCode, double initial) {
  InitNumber(owner, link, languageCode, initial);
  ReadOnlyOnline(link);
}

CArvoParmUpperRangeLimit::CArvoParmUpperRangeLimit(CDevObj* owner, CCommObj* link,
                                                   uint16_t languageCode, double initial) {
  InitNumber(owner, link, languageCode, initial);
  ReadOnlyOnline(link);
}

CArvoParmHardwareConfiguration::CArvoParmHardwareConfiguration(CDevObj* owner, CCommObj* link,
                                                               uint16_t languageCode,
                                                               int16_t initial) {
  InitChoice(owner, link, languageCode, initial, kUnknownChoice);
  ReadOnlyOnline(link);
}

CZorvikParmHardwareConfiguration::CZorvikParmHardwareConfiguration(CDevObj* owner, CCommObj* link,
                                                                   uint16_t languageCode,
                                                                   int16_t initial) {
  InitChoice(owner, link, languageCode, initial, kUnknownChoice);
  ReadOnlyOnline(link);
  m_choiceValues = {0, 1};
  m_choiceTextBase = kTextBase;
}

CArvoParmFailsafeAnalogDirection::CArvoParmFailsafeAnalogDirection(CDevObj* owner, CCommObj* link,
                                                                   uint16_t languageCode,
                                                                   int16_t initial) {
  InitChoice(owner, link, languageCode, initial, 2);
  ReadOnlyOnline(link);
}

CArvoParmSensorType::CArvoParmSensorType(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                         int16_t initial) {
  InitChoice(owner, link, languageCode, initial, kUnknownChoice);
  ReadOnlyOnline(link);
  m_pendingChoice = 0;
  m_choiceValues = {kSensorDp, kSensorGp, kSensorAp};
  m_choiceTextBase = kSensorTypeTextBase;
}

CArvoParmMeterEngineeringUnits::CArvoParmMeterEngineeringUnits(CDevObj* owner, CCommObj* link,
                                                               uint16_t languageCode,
                                                               int16_t initial) {
  InitChoice(owner, link, languageCode, initial, meter_unit::kUnknown);
  m_pendingChoice = meter_unit::kPercentOfSpan;
  std::copy(std::begin(kMeterUnitList), std::end(kMeterUnitList), m_unitList.begin());
  m_conversion.Load(unit_tables::kMeter);
}

CArvoParmConformity::CArvoParmConformity(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                         int16_t initial) {
  InitChoice(owner, link, languageCode, initial, 2);
}

void CArvoParmConformity::NotifyChanged() {
  CParmConformity::NotifyChanged();
  CParameter* meterUnits = FindParameter(pressure_id::kMeterEngineeringUnits);
  if (meterUnits != nullptr && meterUnits->GetStatusRaw() != PARM_UNREAD) {
    meterUnits->SetChoiceEx(meter_unit::kPercentOfSpan, 1);
  }
}

CArvoParmEngUnits::CArvoParmEngUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                     int16_t initial) {
  InitChoice(owner, link, languageCode, initial, unit_index::kNone);
  m_pendingChoice = 0;
  LoadUnits(unit_tables::kPressure);
}

CArvoParmSvUnits::CArvoParmSvUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                   int16_t initial) {
  InitChoice(owner, link, languageCode, initial, kUnknownUnit);
  m_pendingChoice = unit_index::kDegC;
  m_conversion.Load(unit_tables::kCelsiusFahrenheit);
  m_lowestChoice = unit_index::kDegC;
  m_highestChoice = unit_index::kDegF;
}

// ---- Device values -------------------------------------------------------------------------
KIV_DEVICE_VALUE_PARM(CArvoParmPvOutput)
KIV_DEVICE_VALUE_PARM(CArvoParmSv)
KIV_DEVICE_VALUE_PARM(CArvoParmGrossStatus)

CArvoParmPvInput::CArvoParmPvInput(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                   double initial) {
  InitDeviceValue(owner, link, languageCode);
  m_number = initial;
  if (link != nullptr) m_status = IsNoNumber(initial) ? PARM_UNKNOWN : PARM_VALID;
}

double CArvoParmPvInput::GetLowerLimit() {
  CParameter* sensor = FindParameter(catalogue_id::kSensorType);
  int16_t choice = 0;
  if (sensor == nullptr || sensor->GetChoiceEx(choice, 1) != kDone) return kNoLimit;
  switch (choice) {
    case kSensorDp: {
      const double upper = GetUpperLimit();
      return IsNoNumber(upper) ? kNoLimit : -upper;
    }
    case kSensorGp: {
      CParameter* units = FindParameter(pressure_id::kEngUnitsPv1);
      int16_t unit = 0;
      if (units == nullptr || units->GetChoiceEx(unit, 1) != kDone) return kNoLimit;
      return -units->FromBaseUnits(kAtmosphereInH2O39);
    }
    case kSensorAp: return 0.0;
    default: return kNoLimit;
  }
}

CArvoParmDetailStatus::CArvoParmDetailStatus(CDevObj* owner, CCommObj* link,
                                             uint16_t languageCode) {
  InitDeviceValue(owner, link, languageCode);
  m_flags[kFlagUnknownMarker] = 1;
}

void CArvoParmDetailStatus::OnFlagsDecoded(const ParmFlags& flags) {
  if (m_link == nullptr) return;
  if (flags[kOutputModeFlag] != 0) {
    m_link->SetOutputMode(1);
  } else {
    m_link->ClearOutputMode(1);
  }
}

// ---- Commands ----------------------------------------------------------------------------
KIV_COMMAND_PARM(CArvoParmSetLrv, false)
KIV_COMMAND_PARM(CArvoParmSetSpan, false)
KIV_COMMAND_PARM(CArvoParmCorrectLrv, false)
KIV_COMMAND_PARM(CArvoParmCorrectSpan, false)
KIV_COMMAND_PARM(CArvoParmCorrectInput, false)
KIV_COMMAND_PARM(CArvoParmIncrement0PctCalibration, false)
KIV_COMMAND_PARM(CArvoParmIncrement100PctCalibration, false)
KIV_COMMAND_PARM(CArvoParmDecrement0PctCalibration, false)
KIV_COMMAND_PARM(CArvoParmDecrement100PctCalibration, false)
KIV_COMMAND_PARM(CArvoParmCorrect0PctJumpCalibration, false)
KIV_COMMAND_PARM(CArvoParmCorrect100PctJumpCalibration, false)
KIV_COMMAND_PARM(CArvoParmSetOutput, true)
KIV_COMMAND_PARM(CArvoParmClearOutput, true)
KIV_COMMAND_PARM(CArvoParmWriteToNonVolatileMemory, true)
KIV_COMMAND_PARM(CArvoParmResetCorrect, true)
