#pragma once
// The live process values (PV Output and PV Input of PV1 to PV4, and the secondary variable
// SV), Detail Status, the Write to Non-Volatile Memory command and the two jump-calibration
// commands. The live values are never taken from the database image: while the user
// interface monitors them (a period is set) they are read from the device at that period,
// and PV Output and SV also take the values the transmitter sends by itself through the
// interface box. A live value is never taken from a document either.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/any_argument_command.h"
#include "core/parameter.h"

namespace catalogue_id {
constexpr uint16_t kPvOutput = 35;  // PV2-PV4: 36, 37, 38
constexpr uint16_t kPvInput = 39;   // PV2-PV4: 40, 41, 42
constexpr uint16_t kSv = 43;
constexpr uint16_t kDetailStatus = 45;
constexpr uint16_t kWriteToNonVolatileMemory = 47;
constexpr uint16_t kCorrect0PctJumpCalibration = 48;
constexpr uint16_t kCorrect100PctJumpCalibration = 49;
}  // namespace catalogue_id

// The shared body of PV Output, PV Input and SV: the periodic value machine, the device
// read and its reply, the text and the range check.
class CParmLiveValue : public CParameter {
 public:
  // The periodic value machine (runs on every step; nothing while unavailable).
  DeviceResult DecodeFromUpload() override;
  DeviceResult BuildReadRequest1() override;
  // Accepts the answers 0, 108 and 110: value from reply bytes 3-5, status from byte 2;
  // otherwise no value and the check's code. 228 for a target kind it cannot fill.
  DeviceResult ParseReadReply1() override;
  // Reply bytes 3-5 as a three-byte device number.
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  // The four-byte value of an unsolicited message: byte 0 carries the value's status bits,
  // bytes 1-3 the three-byte device number.
  DeviceResult DecodeFloatWord(const uint8_t* source, double& out) override;
  // The display value, or "?????".
  DeviceResult FormatValueText(std::string& out) override;
  int GetLimits(std::vector<double>& out) override;
  bool IsValidNumber(double& value) override;
  bool IsValidText(std::string& text) override;
  // As every parameter's record; after loading the value is unavailable.
  void Serialize(CArchive& archive) override;

  // Milliseconds after which a running device read is given up (0: never).
  static constexpr uint32_t kReadGiveUpMs = 10000;

 protected:
  CParmLiveValue(uint16_t id, uint16_t nameString, int pv, std::vector<uint8_t> readRequest);
  // Limits in display units.
  virtual void DisplayLimits(double& lower, double& upper);
  // A value the link holds for this variable (answers false when there is none).
  virtual bool TakeLinkValue(uint8_t value[4]);
  // Updates the status indicators from a value the transmitter sent by itself.
  virtual void IndicateLinkValue(const uint8_t value[4], double number);
  // Whether a device read is given up after kReadGiveUpMs.
  virtual bool GivesUpSlowReads();

  int m_pv = 1;  // 1 to 4
  std::vector<uint8_t> m_readRequest;
  double m_lowerLimit = 0.0;
  double m_upperLimit = 0.0;

 private:
  void ForgetValue();
};

// PV Output (id 35): the output as a fraction of the span, shown in percent.
class CParmPvOutput : public CParmLiveValue {
 public:
  CParmPvOutput();
  // Percent; 103 for no value.
  DeviceResult ToDisplay(double internal, double& display) override;
  // "% of Span" (the string at the units-text base + 21); 234 when there is none.
  DeviceResult GetUnitsText(std::string& out) override;
  // By the PV's measurand (Sensor Type, Output); see the body.
  std::string GetName() override;
  bool NameFollowsValues() override { return true; }
  // The output-mode test: with this PV in output mode on the link, the current value text
  // goes to text and the answer is 1; otherwise 0.
  virtual int GetUpperLimit(std::string& text);

  static constexpr uint16_t kNameString = 57009;
  static constexpr uint16_t kPercentOfSpanText = 21;

 protected:
  explicit CParmPvOutput(int pv);
  bool TakeLinkValue(uint8_t value[4]) override;
  void IndicateLinkValue(const uint8_t value[4], double number) override;
};

class CParmPvOutputPv2 : public CParmPvOutput {
 public:
  CParmPvOutputPv2();
};
class CParmPvOutputPv3 : public CParmPvOutput {
 public:
  CParmPvOutputPv3();
};
class CParmPvOutputPv4 : public CParmPvOutput {
 public:
  CParmPvOutputPv4();
};

// PV Input (id 39): the input as a fraction of the URL, shown in the PV's engineering unit.
class CParmPvInput : public CParmLiveValue {
 public:
  CParmPvInput();

  // 112 without the URL, the units parameter or a finite value.
  DeviceResult ToDisplay(double internal, double& display) override;
  // Display units from the range-limit parameters; 1.1e38 when one cannot be read.
  virtual double GetUpperLimit();
  virtual double GetLowerLimit();

  static constexpr uint16_t kNameString = 57010;

 protected:
  explicit CParmPvInput(int pv);
  void DisplayLimits(double& lower, double& upper) override;
};

class CParmPvInputPv2 : public CParmPvInput {
 public:
  CParmPvInputPv2();
};
class CParmPvInputPv3 : public CParmPvInput {
 public:
  CParmPvInputPv3();
};
class CParmPvInputPv4 : public CParmPvInput {
 public:
  CParmPvInputPv4();
  // The Units Tag text or that of Engineering Units PV4, as Units Mode says.
  DeviceResult GetUnitsText(std::string& out) override;
};

// SV (id 43): the sensor temperature, shown in the SV units (id 114).
class CParmSv : public CParmLiveValue {
 public:
  CParmSv();
  // 112 without the units parameter or a finite value.
  DeviceResult ToDisplay(double internal, double& display) override;
  // "Sensor Temp".
  std::string GetName() override;

  static constexpr uint16_t kNameString = 57011;
  static constexpr uint16_t kDisplayNameString = 32579;

 protected:
  bool TakeLinkValue(uint8_t value[4]) override;
  void IndicateLinkValue(const uint8_t value[4], double number) override;
  bool GivesUpSlowReads() override;
};

// Detail Status (id 45): 24 flags from three status bytes, read periodically while
// monitored.
class CParmDetailStatus : public CParameter {
 public:
  CParmDetailStatus();

  DeviceResult DecodeFromUpload() override;
  DeviceResult BuildReadRequest1() override;
  DeviceResult ParseReadReply1() override;
  // Bit i of byte 0, 1, 2 is flag i, 8 + i, 16 + i; every other flag and the marker clear.
  DeviceResult DecodeFlagBytes(const uint8_t* source, ParmFlags& out) override;
  int GetChoiceValues(std::vector<int16_t>& out) override;
  bool IsValidFlags(const ParmFlags& flags) override;
  // Receives the decoded flags from the image and from every reply; empty here.
  virtual void OnFlagsDecoded(const ParmFlags& flags);

  static constexpr uint16_t kNameString = 57012;
  static constexpr int kDetailFlagCount = 24;

 protected:
  // The end of a read: a failed one sets the unknown marker, makes the status unknown and
  // reports the change; then the flags go to the caller's target (names, flags or none).
  // Answers result, or 227 when names are asked for, a flag has none and unlisted is
  // reported.
  DeviceResult EndFlagsRead(DeviceResult result, bool failed, bool reportUnlisted);
};

// Write to Non-Volatile Memory (id 47): asked again for as long as the device is busy.
class CParmWriteToNonVolatileMemory : public CAnyArgumentCommand {
 public:
  CParmWriteToNonVolatileMemory();

  DeviceResult BuildWriteRequest1() override;
  // 0 stored; 2 the device is busy (the request goes out again); else the code.
  DeviceResult ParseWriteReply1() override;
  DeviceResult WriteReceive() override;

  static constexpr uint16_t kNameString = 57030;
};

// The jump calibrations (ids 48 and 49): a signed step count -127..127 sent to the device;
// available only while PV 1 is in output mode through an analog interface box.
class CParmJumpCalibration : public CParameter {
 public:
  // Availability, on every step with a link.
  DeviceResult DecodeFromUpload() override;
  int GetLimits(std::vector<double>& out) override;
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  DeviceResult ParseValueText(const std::string& text) override;
  // Sign-magnitude byte.
  DeviceResult EncodeCount(int32_t value, uint8_t* destination) override;
  bool IsValidCommand(int32_t value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;

  static constexpr int32_t kLargestCount = 127;
  static constexpr uint16_t kMaxCountText = 3;

 protected:
  CParmJumpCalibration(uint16_t id, uint16_t nameString, uint8_t command);
  uint8_t m_command = 0;
};

class CParmCorrect0PctJumpCalibration : public CParmJumpCalibration {
 public:
  CParmCorrect0PctJumpCalibration();
  static constexpr uint16_t kNameString = 57028;
};

class CParmCorrect100PctJumpCalibration : public CParmJumpCalibration {
 public:
  CParmCorrect100PctJumpCalibration();
  static constexpr uint16_t kNameString = 57029;
};
