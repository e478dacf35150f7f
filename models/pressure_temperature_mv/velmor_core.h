#pragma once
// Velmor parameter file, core parameters: Tag ID, the range values and Span, Damping,
// Firmware Version, Serial Number, Transmitter Type, Failsafe Analog Direction, the live
// values (PV Output, PV Input, CJT), Detail and Gross Status, Reference, Notes and the
// output commands (Set Output, Clear Output, Reset Correct). Each derives from the
// catalogue class of its id and speaks the Velmor frames.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/calibration_command_parameters.h"
#include "catalogue/damping_parameters.h"
#include "catalogue/identity_parameters.h"
#include "catalogue/process_parameters.h"
#include "catalogue/range_parameters.h"
#include "catalogue/status_parameters.h"
#include "catalogue/units_parameters.h"
#include "models/pressure_temperature_mv/velmor_frames.h"

// Image positions of the core parameters.
namespace velmor_image {
constexpr unsigned kDetailStatus = 22;
constexpr unsigned kUrv = 288;
constexpr unsigned kLrv = 292;
constexpr unsigned kOptionByte = 309;
}  // namespace velmor_image

class CVelmorParmTagId : public CVelmorParm<CParmTagId> {
 public:
  CVelmorParmTagId(CDevObj* owner, CCommObj* link, uint16_t languageCode, const std::string& initial);
  DeviceResult BuildReadRequest1() override;
  DeviceResult ParseReadReply1() override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
};

// The shared body of LRV and URV: a Velmor number in base units, shown through Engineering
// Units PV1, limited by the sensor's computed range limits, written as the pair.
template <class Base>
class CVelmorRangeValue : public CSingleWire<CVelmorParm<Base>> {
 public:
  // 112 without the units parameter, a readable units choice, or a number.
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  // The sensor's range limit in display units, five significant digits; 1.1e38 when it
  // cannot be computed.
  double GetUpperLimit() override;
  double GetLowerLimit() override;
  // [11 0C 00 LRV URV sum]: this value pending, the other raw.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult DecodeFromUpload() override;

 protected:
  CVelmorRangeValue(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial,
                    bool lower);
  bool m_lower;
};

KIV_CONSTRUCTOR_ONLY_PARM(CVelmorParmLowerRangeValue, CVelmorRangeValue<CParmLowerRangeValue>,
                          double)

KIV_CONSTRUCTOR_ONLY_PARM(CVelmorParmUpperRangeValue, CVelmorRangeValue<CParmUpperRangeValue>,
                          double)

class CVelmorParmSpan : public CVelmorParm<CParmSpan> {
 public:
  CVelmorParmSpan(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  // URL - LRL and 1 % of it (display units); 1.1e38 when a limit cannot be read.
  double GetUpperLimit() override;
  double GetLowerLimit() override;
};

// Damping in whole seconds, one byte, 0 to 100.
class CVelmorParmDamping : public CVelmorParm<CParmDamping> {
 public:
  CVelmorParmDamping(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  DeviceResult DecodeCodedNumber(uint8_t code, double& out) override;
  DeviceResult EncodeCodedNumber(double value, uint8_t* destination) override;
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidNumber(double& value) override;
  DeviceResult Commit() override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;

 private:
  // The integer part of the number's text.
  int WholeSeconds(double value) const;
};

KIV_CONSTRUCTOR_ONLY_PARM(CVelmorParmFirmwareVersion, CVelmorParm<CParmFirmwareVersion>,
                          const std::string&)

// Nine hexadecimal digits: the low nibble of image byte 17, then bytes 18-21.
class CVelmorParmSerialNumber : public CVelmorParm<CParmSerialNumber> {
 public:
  CVelmorParmSerialNumber(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                          const std::string& initial);
  DeviceResult DecodeVersionText(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4,
                                 std::string& out) override;
};

KIV_CONSTRUCTOR_ONLY_PARM(CVelmorParmTransmitterType, CVelmorParm<CParmTransmitterType>, int16_t)

// 0 UpScale, 1 DownScale: bit 1 of the option byte (image byte 309).
// Bit 1 (0x02) of the option byte; written in the option-byte frame with Damping.
class CVelmorParmFailsafeAnalogDirection
    : public CVelmorOptionBit<CParmFailsafeAnalogDirection, catalogue_id::kFailsafeAnalogDirection, 0x02> {
 public:
  CVelmorParmFailsafeAnalogDirection(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                     int16_t initial);
  DeviceResult DecodeFromUpload() override;
  static constexpr int16_t kUnknownChoice = 2;
  static constexpr uint8_t kDirectionBit = 0x02;  // of the option byte
};

// PV Output: the monitored output, from the direct interface's own messages or a read.
class CVelmorParmPvOutput : public CVelmorParm<CParmPvOutput> {
 public:
  CVelmorParmPvOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  std::string GetName() override;
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  DeviceResult BuildReadRequest1() override;
  DeviceResult ParseReadReply1() override;
  DeviceResult DecodeFromUpload() override;
  // statusByte bit 7: "Non-Critical Status" and the link's PV alert; a value above 1e38:
  // "Critical Status".
  void UpdateStatusIndicators(DeviceResult statusByte, double number, int pvIndex) override;

 private:
  // A new direct-interface value of PV 1, decoded; false when none waits.
  bool TakeDirectValue(double& number, uint8_t& status);
};

class CVelmorParmPvInput : public CVelmorParm<CParmPvInput> {
 public:
  CVelmorParmPvInput(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  DeviceResult BuildReadRequest1() override;
  DeviceResult ParseReadReply1() override;
  // 112 unless the Upper Range Limit has a number, the units choice can be read and the
  // value is a number.
  DeviceResult ToDisplay(double internal, double& display) override;
  // The Lower Range Limit in display units (1e38 when it has none).
  double GetLowerLimit() override;
};

// The cold-junction temperature, shown as "CJT".
class CVelmorParmSv : public CVelmorParm<CParmSv> {
 public:
  CVelmorParmSv(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  std::string GetName() override;
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  DeviceResult BuildReadRequest1() override;
  DeviceResult ParseReadReply1() override;
  static constexpr uint16_t kCjtName = 32583;
};

// Sixteen flags from two bytes; flag 10 ("Output mode") follows PV 1's output mode.
class CVelmorParmDetailStatus : public CVelmorParm<CParmDetailStatus> {
 public:
  CVelmorParmDetailStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  DeviceResult DecodeFromUpload() override;
  DeviceResult BuildReadRequest1() override;
  DeviceResult ParseReadReply1() override;
  DeviceResult DecodeFlagBytes(const uint8_t* source, ParmFlags& out) override;
  int GetChoiceValues(std::vector<int16_t>& out) override;
  void OnFlagsDecoded(const ParmFlags& flags) override;
  static constexpr int kVelmorFlagCount = 16;
  static constexpr int kOutputModeFlag = 10;
  static constexpr uint16_t kFlagTextBase = 36254;
};

// Flags 0 and 1 from bits 7 and 6 of image byte 254.
class CVelmorParmGrossStatus : public CVelmorParm<CParmGrossStatus> {
 public:
  CVelmorParmGrossStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  DeviceResult DecodeFlagBits(const uint8_t* source, ParmFlags& out) override;
};

KIV_CONSTRUCTOR_ONLY_PARM(CVelmorParmReference, CVelmorParm<CParmReference>, const std::string&)

KIV_CONSTRUCTOR_ONLY_PARM(CVelmorParmNotes, CVelmorParm<CParmNotes>, const std::string&)

// Holds the output at a percentage: [18 08 03 value sum].
class CVelmorParmSetOutput : public CVelmorParm<CParmSetOutput> {
 public:
  CVelmorParmSetOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  int GetLimits(std::vector<double>& out) override;
  bool IsValidNumber(double& value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  static constexpr double kLowest = -1.25;
  static constexpr double kHighest = 105.9;
};

// Leaves output mode: [18 04 04 sum].
class CVelmorParmClearOutput : public CVelmorParm<CParmClearOutput> {
 public:
  CVelmorParmClearOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
};

// Resets the input calibration pair: [15 0C 0C 1.0 0.0 sum].
class CVelmorParmResetCorrect : public CVelmorParm<CParmResetCorrect> {
 public:
  CVelmorParmResetCorrect(CDevObj* owner, CCommObj* link, uint16_t languageCode);
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
};
