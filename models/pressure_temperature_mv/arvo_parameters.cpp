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

struct UnitFactor {
  int16_t unit;
  double factor;
};

// Engineering Units PV1: pressure units against inH2O at 39 °F, in list order.
constexpr UnitFactor kPressureUnits[] = {
    {0, 1.0},          {1, 1.001784985}, {2, 1.8682681},     {3, 0.03612629},
    {4, 0.249082},     {5, 0.000249082}, {6, 2.49082},       {7, 0.00249082},
    {8, 2.5399294},    {9, 0.0025399294}, {10, 0.07355387},  {11, 25.4},
    {12, 0.0254},      {22, 0.0024582482}, {23, 1.000972512}};

// Meter units: 14 for a linear transmitter, then 4 for a square-root one.
constexpr int16_t kMeterUnitList[] = {21, 0, 2, 3, 4, 5, 6, 7, 8, 9, 11, 71, 12, 55,
                                      21, 29, 25, 55};
constexpr int16_t kMeterUnitsWithUnitFactor[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 21, 25, 55, 71};
// "gal/min" against the base "per hour" unit, as the device's table stores it.
constexpr double kGallonsPerMinuteFactor = 0.0166667;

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
  for (int16_t unit : kMeterUnitsWithUnitFactor) m_factors[unit] = 1.0;
  m_factors[meter_unit::kGallonsPerMinute] = kGallonsPerMinuteFactor;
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
  int at = 0;
  for (const UnitFactor& unit : kPressureUnits) {
    m_unitList[at++] = unit.unit;
    m_conversion.factors[unit.unit] = unit.factor;
  }
}

CArvoParmSvUnits::CArvoParmSvUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                   int16_t initial) {
  InitChoice(owner, link, languageCode, initial, kUnknownUnit);
  m_pendingChoice = unit_index::kDegC;
  m_gain[unit_index::kDegC] = 1.0;
  m_gain[unit_index::kDegF] = 1.8;
  m_offset[unit_index::kDegF] = 32.0;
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
