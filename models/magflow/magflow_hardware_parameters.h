#pragma once
// Parameters of the Garrox and Holvin meters only: Contact Type 2, Pulse Width Value,
// Restart Value, User Coefficient, the three access modes, Hardware DIDO Config, Pipe Empty
// Status and Analog Output Selection (519-528); the alarm-2 limits and the error history
// (529-532); and the Holvin density compensation, temperature alarms, current-output
// configuration group and its output, trim and RTD commands (533-553).

#include <cstdint>
#include <string>
#include <vector>

#include "models/magflow/magflow_output_parameters.h"

// ---- Garrox operating modes and digital I/O hardware ------------------------------------

class CParmContactType2 : public CMagflowChoice {
 public:
  CParmContactType2();
};
class CParmPulseWidthValue : public CMagflowNumber {
 public:
  CParmPulseWidthValue();
  // Available with "Enter Value" as the pulse width and an output card fitted.
  DeviceResult Recalc() override;
};
class CParmRestartValue : public CMagflowNumber {
 public:
  CParmRestartValue();
};
class CParmUserCoefficient : public CMagflowRangeFactor {
 public:
  CParmUserCoefficient();
};

// The access the transmitter grants at one level: read from image byte 115, only shown.
class CParmAccessMode : public CMagflowChoice {
 protected:
  CParmAccessMode(uint16_t id, std::initializer_list<int16_t> byLevel);
};
class CParmOperatorsMode : public CParmAccessMode {
 public:
  CParmOperatorsMode();
};
class CParmEngineeringMode : public CParmAccessMode {
 public:
  CParmEngineeringMode();
};
class CParmMaintenanceMode : public CParmAccessMode {
 public:
  CParmMaintenanceMode();
};

// Hardware DIDO Config (526): read-only with a link; set offline, it re-derives the range,
// totalizer and digital I/O configuration and ends with the warning 10.
class CParmHardwareDidoConfig : public CMagflowChoice {
 public:
  CParmHardwareDidoConfig();
  DeviceResult Commit() override;
};
KIV_MAGFLOW_ROW_CLASS(CParmPipeEmptyStatus, CMagflowChoice, magflow_id::kPipeEmptyStatus)
class CParmAnalogOutputSelection528 : public CMagflowChoice {
 public:
  CParmAnalogOutputSelection528();
};

// ---- Alarm-2 limits and error history ------------------------------------------------------

KIV_MAGFLOW_ROW_CLASS(CParmLowAlarm2Limit, CMagflowNumber, magflow_id::kLowAlarm2Limit)
KIV_MAGFLOW_ROW_CLASS(CParmHighAlarm2Limit, CMagflowNumber, magflow_id::kHighAlarm2Limit)

// Error History (531): the last eight error codes, read on request.
class CParmErrorHistory : public CParameter {
 public:
  CParmErrorHistory();
  int GetChoiceValues(std::vector<int16_t>& out) override;
  // Clears the flags and copies the eight codes.
  DeviceResult DecodeFlagBytes(const uint8_t* source, ParmFlags& out) override;
  // "?????" while unknown, else the text of each of the eight codes (0xFF: "No Error").
  DeviceResult FlagsToNames(std::vector<std::string>& out, const ParmFlags& flags) override;
  bool IsValidFlags(const ParmFlags& flags) override;
  DeviceResult BuildReadRequest1() override;
  DeviceResult ParseReadReply1() override;

  static constexpr uint16_t kTextBase = 34527;
};

// Clear Error History (532): the clear, then a fresh read of the error history.
class CParmClearErrorHistory : public CMagflowCommand {
 public:
  CParmClearErrorHistory();
  DeviceResult WriteSend() override;
  DeviceResult WriteReceive() override;
};

// ---- Holvin density compensation and temperature alarms ------------------------------------

// A member of a Holvin register group of 3-byte numbers; the density-compensation members
// also rewrite the configuration group 0x40.
class CHolvinGroupNumber : public CMagflowNumber {
 public:
  DeviceResult BuildWriteRequest2() override;
  DeviceResult ParseWriteReply2() override;

 protected:
  CHolvinGroupNumber(uint16_t id, uint16_t nameString, double lower, double upper, uint16_t unitsText,
                     uint16_t imageByte, uint8_t subAddress, std::vector<uint16_t> members, bool withConfiguration);
};

#define KIV_HOLVIN_GROUP_NUMBER(Name) \
  class Name : public CHolvinGroupNumber { \
   public:                                 \
    Name();                                \
  };
KIV_HOLVIN_GROUP_NUMBER(CParmDensityCompensationTemp1)
KIV_HOLVIN_GROUP_NUMBER(CParmDensityCompensationTemp2)
KIV_HOLVIN_GROUP_NUMBER(CParmDensityCompensationTemp3)
KIV_HOLVIN_GROUP_NUMBER(CParmDensityCompensationDensity1)
KIV_HOLVIN_GROUP_NUMBER(CParmDensityCompensationDensity2)
KIV_HOLVIN_GROUP_NUMBER(CParmDensityCompensationDensity3)
KIV_HOLVIN_GROUP_NUMBER(CParmTempHighAlarm)
KIV_HOLVIN_GROUP_NUMBER(CParmTempLowAlarm)
KIV_HOLVIN_GROUP_NUMBER(CParmTempHighHighAlarm)
KIV_HOLVIN_GROUP_NUMBER(CParmTempLowLowAlarm)
#undef KIV_HOLVIN_GROUP_NUMBER

// ---- Holvin current outputs and compensation mode (group 0x40) ---------------------------

// The choices of the configuration group 0x40 are rows (MagflowHolvinChoiceRows).
KIV_MAGFLOW_ROW_CLASS(CParmIout1Configuration, CMagflowChoice, magflow_id::kIout1Configuration)
KIV_MAGFLOW_ROW_CLASS(CParmIout2Configuration, CMagflowChoice, magflow_id::kIout2Configuration)
KIV_MAGFLOW_ROW_CLASS(CParmCompensationMode545, CMagflowChoice, magflow_id::kCompensationMode545)
KIV_MAGFLOW_ROW_CLASS(CParmIout2LowFlowCutoffEnable, CMagflowChoice, magflow_id::kIout2LowFlowCutoffEnable)
class CParmIout2LowFlowCutoff : public CMagflowNumber {
 public:
  CParmIout2LowFlowCutoff();
  // "% of Span" as it stands.
  DeviceResult GetUnitsText(std::string& out) override;
};
KIV_MAGFLOW_ROW_CLASS(CParmIout2Failsafe, CMagflowChoice, magflow_id::kIout2Failsafe)

// ---- Holvin output, trim and RTD commands -------------------------------------------------

// Set Output (549): the second current output fixed at a percentage, sent as a fraction.
class CParmSetOutput549 : public CMagflowNumber {
 public:
  CParmSetOutput549();
  DeviceResult ParseWriteReply1() override;
  DeviceResult Commit() override;
};
KIV_MAGFLOW_ROW_CLASS(CParmClearOutput550, CMagflowCommand, magflow_id::kClearOutput550)

// The 0 % and 100 % trim values (551, 552): a signed 16-bit argument, available only while
// the interface box runs the loop in analog mode.
class CHolvinTrimValue : public CMagflowCommand {
 public:
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetLimits(std::vector<double>& out) override;
  bool IsValidCommand(int32_t value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult EncodeWord(uint16_t value, uint8_t* destination) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult DecodeFromUpload() override;

 protected:
  CHolvinTrimValue(uint16_t id, uint16_t nameString, uint8_t item);
  uint8_t m_item;
  int32_t m_lowest = -32768;
  int32_t m_highest = 32767;
};
class CParmCorrect0PctJumpCalibration551 : public CHolvinTrimValue {
 public:
  CParmCorrect0PctJumpCalibration551();
};
class CParmCorrect100PctJumpCalibration552 : public CHolvinTrimValue {
 public:
  CParmCorrect100PctJumpCalibration552();
};

class CParmRunRtdCalibration : public CMagflowChoice {
 public:
  CParmRunRtdCalibration();
};

// ---- Model classes -----------------------------------------------------------------------

KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmContactType2, CParmContactType2)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmContactType2, CGarroxParmContactType2)
KIV_MAGFLOW_NUMBER_MODEL(CGarroxParmPulseWidthValue, CParmPulseWidthValue)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmPulseWidthValue, CGarroxParmPulseWidthValue)
KIV_MAGFLOW_NUMBER_MODEL(CGarroxParmRestartValue, CParmRestartValue)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmRestartValue, CGarroxParmRestartValue)
KIV_MAGFLOW_NUMBER_MODEL(CGarroxParmUserCoefficient, CParmUserCoefficient)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmUserCoefficient, CGarroxParmUserCoefficient)
KIV_MAGFLOW_LIVE_MODEL(CGarroxParmOperatorsMode, CParmOperatorsMode, PARM_READABLE)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmOperatorsMode, CGarroxParmOperatorsMode)
KIV_MAGFLOW_LIVE_MODEL(CGarroxParmEngineeringMode, CParmEngineeringMode, PARM_READABLE)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmEngineeringMode, CGarroxParmEngineeringMode)
KIV_MAGFLOW_LIVE_MODEL(CGarroxParmMaintenanceMode, CParmMaintenanceMode, PARM_READABLE)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmMaintenanceMode, CGarroxParmMaintenanceMode)
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmHardwareDidoConfig, CParmHardwareDidoConfig, m_access = MagflowBoardAccess(link))
KIV_MAGFLOW_SAME_MODEL(CHolvinParmHardwareDidoConfig, CGarroxParmHardwareDidoConfig)
KIV_MAGFLOW_LIVE_MODEL(CGarroxParmPipeEmptyStatus, CParmPipeEmptyStatus, PARM_READABLE)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmPipeEmptyStatus, CGarroxParmPipeEmptyStatus)
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmAnalogOutputSelection528, CParmAnalogOutputSelection528)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmAnalogOutputSelection528, CGarroxParmAnalogOutputSelection528)

KIV_MAGFLOW_NUMBER_MODEL(CGarroxParmLowAlarm2Limit, CParmLowAlarm2Limit)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmLowAlarm2Limit, CGarroxParmLowAlarm2Limit)
KIV_MAGFLOW_NUMBER_MODEL(CGarroxParmHighAlarm2Limit, CParmHighAlarm2Limit)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmHighAlarm2Limit, CGarroxParmHighAlarm2Limit)
// Online unknown and read-only; offline unavailable without access.
class CGarroxParmErrorHistory : public TMagflowParm<CParmErrorHistory> {
 public:
  CGarroxParmErrorHistory(CDevObj* owner, CCommObj* link, uint16_t languageCode, double = 0.0) {
    AttachTo(owner, link, languageCode);
    m_status = link != nullptr ? PARM_UNKNOWN : PARM_UNAVAILABLE;
    m_access = link != nullptr ? PARM_READABLE : 0;
    m_choiceTextBase = kTextBase;
  }
};
KIV_MAGFLOW_SAME_MODEL(CHolvinParmErrorHistory, CGarroxParmErrorHistory)
KIV_MAGFLOW_COMMAND_MODEL(CGarroxParmClearErrorHistory, CParmClearErrorHistory, PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmClearErrorHistory, CGarroxParmClearErrorHistory)

KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmDensityCompensationTemp1, CParmDensityCompensationTemp1)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmDensityCompensationTemp2, CParmDensityCompensationTemp2)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmDensityCompensationTemp3, CParmDensityCompensationTemp3)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmDensityCompensationDensity1, CParmDensityCompensationDensity1)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmDensityCompensationDensity2, CParmDensityCompensationDensity2)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmDensityCompensationDensity3, CParmDensityCompensationDensity3)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmTempHighAlarm, CParmTempHighAlarm, m_lowerLimit = -40.0, m_upperLimit = 120.0)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmTempLowAlarm, CParmTempLowAlarm, m_lowerLimit = -40.0, m_upperLimit = 120.0)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmTempHighHighAlarm, CParmTempHighHighAlarm, m_lowerLimit = -40.0,
                         m_upperLimit = 120.0)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmTempLowLowAlarm, CParmTempLowLowAlarm, m_lowerLimit = -40.0, m_upperLimit = 120.0)

KIV_MAGFLOW_CHOICE_MODEL(CHolvinParmIout1Configuration, CParmIout1Configuration)
KIV_MAGFLOW_CHOICE_MODEL(CHolvinParmIout2Configuration, CParmIout2Configuration)
KIV_MAGFLOW_CHOICE_MODEL(CHolvinParmCompensationMode545, CParmCompensationMode545)
KIV_MAGFLOW_CHOICE_MODEL(CHolvinParmIout2LowFlowCutoffEnable, CParmIout2LowFlowCutoffEnable)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmIout2LowFlowCutoff, CParmIout2LowFlowCutoff)
KIV_MAGFLOW_CHOICE_MODEL(CHolvinParmIout2Failsafe, CParmIout2Failsafe)

KIV_MAGFLOW_COMMAND_MODEL(CHolvinParmSetOutput549, CParmSetOutput549, PARM_WRITABLE)
KIV_MAGFLOW_COMMAND_MODEL(CHolvinParmClearOutput550, CParmClearOutput550, PARM_WRITABLE)
KIV_MAGFLOW_STEP_MODEL(CHolvinParmCorrect0PctJumpCalibration551, CParmCorrect0PctJumpCalibration551, PARM_WRITABLE)
KIV_MAGFLOW_STEP_MODEL(CHolvinParmCorrect100PctJumpCalibration552, CParmCorrect100PctJumpCalibration552, PARM_WRITABLE)
class CHolvinParmRunRtdCalibration : public TMagflowParm<CParmRunRtdCalibration> {
 public:
  CHolvinParmRunRtdCalibration(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial) {
    CommandForm(owner, link, languageCode);
    InitChoice(initial);
    m_access = PARM_WRITABLE;
  }
};
