#pragma once
// The pulse output (486-492), the excitation current and its calibration commands
// (493-503), the failsafe selections, preset value, hysteresis and first alarm limits
// (504-509), the contact types' block partner Contact Type 1 (476) and the output command
// (477), and the low-flow cutoff, gain correction, data recovery, specific gravity and
// totalizer commands (510-518).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/link_types.h"
#include "models/magflow/magflow_block_support.h"

// ---- Pulse output ----------------------------------------------------------------------

// Pulse Engineering Units (486): texts are the units texts; each model brings its codes.
class CParmPulseEngineeringUnits : public CMagflowChoice {
 public:
  CParmPulseEngineeringUnits();

 protected:
  // The seven volume units (Fenwa) or those and the four mass units (Garrox, Holvin).
  void UseModelCodes(bool withMass);
};

KIV_MAGFLOW_ROW_CLASS(CParmPulseWeight, CMagflowNumber, magflow_id::kPulseWeight)

// Pulse Width (488): "msec"; each model brings its codes.
class CParmPulseWidth : public CMagflowChoice {
 public:
  CParmPulseWidth();
  DeviceResult GetUnitsText(std::string& out) override;

 protected:
  // 0-8 (Fenwa) or 0-11 with "200.0", "50%" and "Enter Value" (Garrox, Holvin).
  void UseModelCodes(bool extended);
};

KIV_MAGFLOW_ROW_CLASS(CParmPulseDropoutPercentage, CMagflowNumber, magflow_id::kPulseDropout)

// Pulse Output (490): the fixed output in percent, read with the active range.
class CParmPulseOutput : public CMagflowNumber {
 public:
  CParmPulseOutput();
  // A write without a link ends with 230 and commits nothing.
  DeviceResult Commit() override;
  DeviceResult BuildReadRequest1() override;
  // 0, 108 and 110 deliver the output and Active Range; others leave it unknown.
  DeviceResult ParseReadReply1() override;
};

// Active Range (491): 0 and 1 without texts.
class CParmActiveRange : public CMagflowChoice {
 public:
  CParmActiveRange();
  // As Pulse Output's.
  DeviceResult Commit() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidText(std::string& text) override;
};

KIV_MAGFLOW_ROW_CLASS(CParmClearPulseMode, CMagflowCommand, magflow_id::kClearPulseMode)

// ---- Excitation ------------------------------------------------------------------------

// Excitation Current (493), written in the detector group; the reply carries the new
// Upper Range Limit.
class CParmExcitationCurrent : public CMagflowNumber {
 public:
  CParmExcitationCurrent();
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;

 protected:
  bool m_withDummies = true;  // Holvin: the sensor type alone in byte 8
};

// One row per entry-only excitation choice (494, 495, 500, 502).
struct MagflowExcitationChoiceRow {
  uint16_t id;
  uint16_t textBase;
  std::span<const CodePair> codes;  // the code of each choice, in choice order
  uint8_t fallback;                 // the code of any other choice
  uint8_t command, subAddress;      // of its request 00 05 02 <command> <sub-address> <code> 00
  bool readable;                    // as well as writable
};
// The excitation choice rows, in id order.
std::span<const MagflowExcitationChoiceRow> MagflowExcitationChoiceRows();

// The excitation mode that Set Excitation Correct Mode (500) and its Clear (501), or Set
// Excitation Check Mode (502) and its Clear (503), enter and leave; none for any other id.
std::optional<ExcitationMode> ExcitationModeOf(uint16_t id);

// The excitation correct steps and the two mode choices: choices for entry only, never from
// a document. The meter's good reply to a mode choice tells the link that it is in that mode.
class CParmExcitationChoice : public CMagflowChoice {
 public:
  DeviceResult FormatValueText(std::string& out) override;
  bool IsValidCommand(int32_t value) override;
  DeviceResult ParseWriteReply1() override;

 protected:
  // The choice of the row of `id`.
  explicit CParmExcitationChoice(uint16_t id);
};

// Clear Excitation Correct Mode (501) and Clear Excitation Check Mode (503): the command of
// its row; the meter's good reply tells the link that it left that mode.
class CParmClearExcitationMode : public CMagflowCommand {
 public:
  DeviceResult ParseWriteReply1() override;

 protected:
  explicit CParmClearExcitationMode(uint16_t id) : CMagflowCommand(id) {}
};

KIV_MAGFLOW_ROW_CLASS(CParmExcitationLowCorrect, CParmExcitationChoice, magflow_id::kExcitationLowCorrect)
KIV_MAGFLOW_ROW_CLASS(CParmExcitationHighCorrect, CParmExcitationChoice, magflow_id::kExcitationHighCorrect)
KIV_MAGFLOW_ROW_CLASS(CParmSetExcitationCorrectMode, CParmExcitationChoice, magflow_id::kSetExcitationCorrectMode)
KIV_MAGFLOW_ROW_CLASS(CParmSetExcitationCheckMode, CParmExcitationChoice, magflow_id::kSetExcitationCheckMode)

KIV_MAGFLOW_ROW_CLASS(CParmIncrementExcitationLow, CMagflowCommand, magflow_id::kIncrementExcitationLow)
KIV_MAGFLOW_ROW_CLASS(CParmIncrementExcitationHigh, CMagflowCommand, magflow_id::kIncrementExcitationHigh)
KIV_MAGFLOW_ROW_CLASS(CParmDecrementExcitationLow, CMagflowCommand, magflow_id::kDecrementExcitationLow)
KIV_MAGFLOW_ROW_CLASS(CParmDecrementExcitationHigh, CMagflowCommand, magflow_id::kDecrementExcitationHigh)
KIV_MAGFLOW_ROW_CLASS(CParmClearExcitationCorrectMode, CParmClearExcitationMode, magflow_id::kClearExcitationCorrectMode)
KIV_MAGFLOW_ROW_CLASS(CParmClearExcitationCheckMode, CParmClearExcitationMode, magflow_id::kClearExcitationCheckMode)

// ---- Failsafe, preset, hysteresis, first alarm limits, contact type 1 ----------------------

KIV_MAGFLOW_ROW_CLASS(CParmFailsafeModeSelectionOutputPulse, CMagflowChoice, magflow_id::kFailsafeOutputPulse)
KIV_MAGFLOW_ROW_CLASS(CParmFailsafeModeSelectionOutputCurrent, CMagflowChoice, magflow_id::kFailsafeOutputCurrent)

// Preset Value (506): a pulse count shown in the units SV Units selects; each model
// brings its packed-decimal format and write.
class CParmPresetValue : public CMagflowNumber {
 public:
  CParmPresetValue();

 protected:
  // Fenwa: 6 digits in image bytes 155-157; Garrox and Holvin: 10 digits, 125-126 first.
  void UseModelFormat(bool tenDigits);
};

KIV_MAGFLOW_ROW_CLASS(CParmRangeHysteresis, CMagflowNumber, magflow_id::kRangeHysteresis)
KIV_MAGFLOW_ROW_CLASS(CParmHighAlarm1Limit, CMagflowNumber, magflow_id::kHighAlarm1Limit)
KIV_MAGFLOW_ROW_CLASS(CParmLowAlarm1Limit, CMagflowNumber, magflow_id::kLowAlarm1Limit)

// Contact Type 1 (476): bits 4-5 of the contact and failsafe byte.
class CParmContactType1 : public CMagflowChoice {
 public:
  CParmContactType1();

 protected:
  // Garrox and Holvin: bit 4 alone, available with DIDO or DODO hardware, written with
  // Contact Type 2.
  void UseDualContactCodes();
};

// Set Digital Output Mode (477): forces the contact output; the meter's good reply puts the
// link in digital output mode.
class CParmSetDigitalOutputMode : public TMagflowNotFromDocument<CParameter> {
 public:
  CParmSetDigitalOutputMode();
  DeviceResult ParseValueText(const std::string& text) override;
};

class CFenwaSetDigitalOutputModeBase : public CParmSetDigitalOutputMode {
 public:
  // Values 0 ("Closed") and 1 ("Open"). A choice write sends its value as the command
  // argument, as a command or text write does.
  int GetChoiceValues(std::vector<int16_t>& out) override;
  bool IsValidChoice(int16_t value) override;
  DeviceResult SetChoice(int16_t value, uint16_t mode) override;
  bool IsValidCommand(int32_t value) override;
  bool IsValidText(std::string& text) override;
  // 0 ("Closed") gives 0x01, anything else 0x00.
  DeviceResult EncodeCount(int32_t value, uint8_t* destination) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
};

class CGarroxSetDigitalOutputModeBase : public CParmSetDigitalOutputMode {
 public:
  CGarroxSetDigitalOutputModeBase();
  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  // By Hardware DIDO Config: DIDO 0 gives 0x01, else 0x00; other hardware "U", "E", "T",
  // "D" for 0-3. Answers 111 (no code) when the hardware cannot be read.
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
};

// ---- Low-flow cutoff, gain correction, recovery, specific gravity, totalizer --------------

KIV_MAGFLOW_ROW_CLASS(CParmLowFlowCutoffEnable, CMagflowChoice, magflow_id::kLowFlowCutoffEnable)
KIV_MAGFLOW_ROW_CLASS(CParmLowFlowCutoffValue, CMagflowNumber, magflow_id::kLowFlowCutoffValue)

// Set Gain Correct (512): sends the correction, holds the link for one minute while the
// transmitter calibrates, then writes Clear Gain Correct.
class CParmSetGainCorrect : public CMagflowChoice {
 public:
  CParmSetGainCorrect();
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult WriteSend() override;
  DeviceResult WriteReceive() override;
  // The minute the transmitter calibrates (step 4).
  bool WaitsDeliberately() override;

  static constexpr uint32_t kCalibrationMilliseconds = 60000;
};

KIV_MAGFLOW_ROW_CLASS(CParmClearGainCorrect, CMagflowCommand, magflow_id::kClearGainCorrect)

// Initial (514) and Shipping (515) Data Recovery: the command, then the whole database is
// read again and the range parameters take their new values before the write ends.
class CParmDataRecovery : public CMagflowCommand {
 public:
  DeviceResult WriteSend() override;
  DeviceResult WriteReceive() override;

 protected:
  explicit CParmDataRecovery(uint16_t id);
  // Marks the range parameters unread, so that they decode the new image.
  void MarkRangeUnread();
  // Whether every range parameter has left the unread state.
  bool RangeReadAgain();
};

KIV_MAGFLOW_ROW_CLASS(CParmInitialDataRecovery, CParmDataRecovery, magflow_id::kInitialDataRecovery)
KIV_MAGFLOW_ROW_CLASS(CParmShippingDataRecovery, CParmDataRecovery, magflow_id::kShippingDataRecovery)
KIV_MAGFLOW_ROW_CLASS(CParmSaveShippingData, CMagflowCommand, magflow_id::kSaveShippingData)
KIV_MAGFLOW_ROW_CLASS(CParmResetTotal, CMagflowCommand, magflow_id::kResetTotal)

// A number whose write is followed by the Upper Range Limit read (517, 522).
class CMagflowRangeFactor : public CMagflowNumber {
 public:
  // Value committed without the status byte.
  DeviceResult ParseWriteReply1() override;
  // 00 03 0A B0 25.
  DeviceResult BuildWriteRequest2() override;
  DeviceResult ParseWriteReply2() override;

 protected:
  CMagflowRangeFactor(uint16_t id, double lower, double upper, std::vector<uint16_t> image,
                      uint8_t subAddress);
};

class CParmSpecificGravity : public CMagflowRangeFactor {
 public:
  CParmSpecificGravity();
};

// ---- Model classes -----------------------------------------------------------------------

KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmPulseEngineeringUnits, CParmPulseEngineeringUnits, UseModelCodes(false))
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmPulseEngineeringUnits, CParmPulseEngineeringUnits, UseModelCodes(true))
KIV_MAGFLOW_SAME_MODEL(CHolvinParmPulseEngineeringUnits, CGarroxParmPulseEngineeringUnits)
KIV_MAGFLOW_NUMBER_MODEL(CFenwaParmPulseWeight, CParmPulseWeight)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmPulseWeight, CFenwaParmPulseWeight)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmPulseWeight, CGarroxParmPulseWeight)
KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmPulseWidth, CParmPulseWidth, UseModelCodes(false))
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmPulseWidth, CParmPulseWidth, UseModelCodes(true))
KIV_MAGFLOW_SAME_MODEL(CHolvinParmPulseWidth, CGarroxParmPulseWidth)
KIV_MAGFLOW_NUMBER_MODEL(CFenwaParmPulseDropoutPercentage, CParmPulseDropoutPercentage)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmPulseDropoutPercentage, CFenwaParmPulseDropoutPercentage)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmPulseDropoutPercentage, CGarroxParmPulseDropoutPercentage)
KIV_MAGFLOW_LIVE_MODEL(CFenwaParmPulseOutput, CParmPulseOutput, PARM_READABLE | PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmPulseOutput, CFenwaParmPulseOutput)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmPulseOutput, CGarroxParmPulseOutput)
KIV_MAGFLOW_LIVE_MODEL(CFenwaParmActiveRange, CParmActiveRange, PARM_READABLE | PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmActiveRange, CFenwaParmActiveRange)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmActiveRange, CGarroxParmActiveRange)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmClearPulseMode, CParmClearPulseMode, PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmClearPulseMode, CFenwaParmClearPulseMode)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmClearPulseMode, CGarroxParmClearPulseMode)

KIV_MAGFLOW_NUMBER_MODEL(CFenwaParmExcitationCurrent, CParmExcitationCurrent)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmExcitationCurrent, CFenwaParmExcitationCurrent)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmExcitationCurrent, CParmExcitationCurrent, m_withDummies = false)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmExcitationLowCorrect, CParmExcitationLowCorrect, PARM_READABLE | PARM_WRITABLE)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmExcitationHighCorrect, CParmExcitationHighCorrect, PARM_WRITABLE)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmIncrementExcitationLow, CParmIncrementExcitationLow, PARM_WRITABLE)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmIncrementExcitationHigh, CParmIncrementExcitationHigh, PARM_WRITABLE)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmDecrementExcitationLow, CParmDecrementExcitationLow, PARM_WRITABLE)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmDecrementExcitationHigh, CParmDecrementExcitationHigh, PARM_WRITABLE)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmSetExcitationCorrectMode, CParmSetExcitationCorrectMode, PARM_WRITABLE)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmClearExcitationCorrectMode, CParmClearExcitationCorrectMode, PARM_WRITABLE)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmSetExcitationCheckMode, CParmSetExcitationCheckMode, PARM_WRITABLE)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmClearExcitationCheckMode, CParmClearExcitationCheckMode, PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmExcitationLowCorrect, CFenwaParmExcitationLowCorrect)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmExcitationHighCorrect, CFenwaParmExcitationHighCorrect)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmIncrementExcitationLow, CFenwaParmIncrementExcitationLow)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmIncrementExcitationHigh, CFenwaParmIncrementExcitationHigh)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmDecrementExcitationLow, CFenwaParmDecrementExcitationLow)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmDecrementExcitationHigh, CFenwaParmDecrementExcitationHigh)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmSetExcitationCorrectMode, CFenwaParmSetExcitationCorrectMode)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmClearExcitationCorrectMode, CFenwaParmClearExcitationCorrectMode)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmSetExcitationCheckMode, CFenwaParmSetExcitationCheckMode)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmClearExcitationCheckMode, CFenwaParmClearExcitationCheckMode)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmExcitationLowCorrect, CGarroxParmExcitationLowCorrect)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmExcitationHighCorrect, CGarroxParmExcitationHighCorrect)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmIncrementExcitationLow, CGarroxParmIncrementExcitationLow)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmIncrementExcitationHigh, CGarroxParmIncrementExcitationHigh)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmDecrementExcitationLow, CGarroxParmDecrementExcitationLow)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmDecrementExcitationHigh, CGarroxParmDecrementExcitationHigh)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmSetExcitationCorrectMode, CGarroxParmSetExcitationCorrectMode)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmClearExcitationCorrectMode, CGarroxParmClearExcitationCorrectMode)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmSetExcitationCheckMode, CGarroxParmSetExcitationCheckMode)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmClearExcitationCheckMode, CGarroxParmClearExcitationCheckMode)

KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmFailsafeModeSelectionOutputPulse, CParmFailsafeModeSelectionOutputPulse)
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmFailsafeModeSelectionOutputPulse, CParmFailsafeModeSelectionOutputPulse,
                         m_group = ContactFailsafeGroup(true))
KIV_MAGFLOW_SAME_MODEL(CHolvinParmFailsafeModeSelectionOutputPulse, CGarroxParmFailsafeModeSelectionOutputPulse)
KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmFailsafeModeSelectionOutputCurrent, CParmFailsafeModeSelectionOutputCurrent)
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmFailsafeModeSelectionOutputCurrent, CParmFailsafeModeSelectionOutputCurrent,
                         m_group = ContactFailsafeGroup(true))
KIV_MAGFLOW_SAME_MODEL(CHolvinParmFailsafeModeSelectionOutputCurrent, CGarroxParmFailsafeModeSelectionOutputCurrent)
KIV_MAGFLOW_NUMBER_MODEL(CFenwaParmPresetValue, CParmPresetValue, UseModelFormat(false))
KIV_MAGFLOW_NUMBER_MODEL(CGarroxParmPresetValue, CParmPresetValue, UseModelFormat(true))
KIV_MAGFLOW_SAME_MODEL(CHolvinParmPresetValue, CGarroxParmPresetValue)
KIV_MAGFLOW_NUMBER_MODEL(CFenwaParmRangeHysteresis, CParmRangeHysteresis, m_upperLimit = 20.0)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmRangeHysteresis, CFenwaParmRangeHysteresis)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmRangeHysteresis, CGarroxParmRangeHysteresis)
// The Fenwa's first alarm limits, and with them its contact functions (484, 485): the
// catalogue ties them to the Hardware DIDO Config (526), the setting of the Garrox and Holvin
// digital I/O board. The Fenwa has no such setting; its contact input, contact output and
// alarm limits (-125 to 125 %) belong to the meter itself. Tied to a setting the Fenwa
// lacks they would never exist there: every write of the flow-display block (Flow Rate
// Display, Range Hysteresis, the low-flow cutoff) would end unsent with 111, and a download
// would overwrite the meter's contact functions and alarm limits with "X: Not Used" and
// 0 %. So on the Fenwa they are always available: decoded from the upload, loaded from
// documents, sent in the flow-display block and the download like the other settings.
KIV_MAGFLOW_NUMBER_MODEL(CFenwaParmHighAlarm1Limit, CParmHighAlarm1Limit, m_rule = kAlwaysAvailable)
KIV_MAGFLOW_NUMBER_MODEL(CGarroxParmHighAlarm1Limit, CParmHighAlarm1Limit, m_lowerLimit = -115.0, m_upperLimit = 115.0)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmHighAlarm1Limit, CParmHighAlarm1Limit, m_lowerLimit = -115.0, m_upperLimit = 115.0,
                         m_group = FlowDisplayGroup(false))
KIV_MAGFLOW_NUMBER_MODEL(CFenwaParmLowAlarm1Limit, CParmLowAlarm1Limit, m_rule = kAlwaysAvailable)
KIV_MAGFLOW_NUMBER_MODEL(CGarroxParmLowAlarm1Limit, CParmLowAlarm1Limit, m_lowerLimit = -115.0, m_upperLimit = 115.0)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmLowAlarm1Limit, CParmLowAlarm1Limit, m_lowerLimit = -115.0, m_upperLimit = 115.0,
                         m_group = FlowDisplayGroup(false))
KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmContactType1, CParmContactType1)
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmContactType1, CParmContactType1, UseDualContactCodes())
KIV_MAGFLOW_SAME_MODEL(CHolvinParmContactType1, CGarroxParmContactType1)

KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmSetDigitalOutputMode, CFenwaSetDigitalOutputModeBase, PARM_WRITABLE)
KIV_MAGFLOW_COMMAND_MODEL(CGarroxParmSetDigitalOutputMode, CGarroxSetDigitalOutputModeBase, PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmSetDigitalOutputMode, CGarroxParmSetDigitalOutputMode)

KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmLowFlowCutoffEnable, CParmLowFlowCutoffEnable)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmLowFlowCutoffEnable, CFenwaParmLowFlowCutoffEnable)
KIV_MAGFLOW_CHOICE_MODEL(CHolvinParmLowFlowCutoffEnable, CParmLowFlowCutoffEnable, m_group = FlowDisplayGroup(false))
KIV_MAGFLOW_NUMBER_MODEL(CFenwaParmLowFlowCutoffValue, CParmLowFlowCutoffValue, m_upperLimit = 10.0)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmLowFlowCutoffValue, CFenwaParmLowFlowCutoffValue)
KIV_MAGFLOW_NUMBER_MODEL(CHolvinParmLowFlowCutoffValue, CParmLowFlowCutoffValue, m_upperLimit = 10.0,
                         m_group = FlowDisplayGroup(false))
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmSetGainCorrect, CParmSetGainCorrect, PARM_READABLE | PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmSetGainCorrect, CFenwaParmSetGainCorrect)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmSetGainCorrect, CGarroxParmSetGainCorrect)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmClearGainCorrect, CParmClearGainCorrect, PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmClearGainCorrect, CFenwaParmClearGainCorrect)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmClearGainCorrect, CGarroxParmClearGainCorrect)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmInitialDataRecovery, CParmInitialDataRecovery, PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmInitialDataRecovery, CFenwaParmInitialDataRecovery)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmInitialDataRecovery, CGarroxParmInitialDataRecovery)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmShippingDataRecovery, CParmShippingDataRecovery, PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmShippingDataRecovery, CFenwaParmShippingDataRecovery)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmShippingDataRecovery, CGarroxParmShippingDataRecovery)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmSaveShippingData, CParmSaveShippingData, PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmSaveShippingData, CFenwaParmSaveShippingData)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmSaveShippingData, CGarroxParmSaveShippingData)
KIV_MAGFLOW_NUMBER_MODEL(CFenwaParmSpecificGravity, CParmSpecificGravity)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmSpecificGravity, CFenwaParmSpecificGravity)
KIV_MAGFLOW_COMMAND_MODEL(CFenwaParmResetTotal, CParmResetTotal, PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmResetTotal, CFenwaParmResetTotal)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmResetTotal, CGarroxParmResetTotal)
