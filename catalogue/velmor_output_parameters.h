#pragma once
// Velmor output range, output current and calibration parameters: the output limits in
// percent of span (Over Range, Under Range, Failsafe Range High and Low, written in pairs),
// the monitored loop current, the user input calibration (gain A, offset B, written
// together), the output calibration counts C0 and C100 (written together) and this model's
// Clear Output command. All use the Velmor additive-checksum frame.
//
// Base classes: the model classes add owner, link, language code, status and, where said,
// the access bits.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/any_argument_command.h"
#include "catalogue/number_entry.h"
#include "catalogue/parameter_groups_support.h"
#include "catalogue/unavailable_after_load.h"

// Which end of its pair a percent limit is, and where its limits come from.
struct PercentRangeSpec {
  uint16_t id;
  uint16_t nameString;
  unsigned imageByte;
  uint8_t address;        // 8 for the output range pair, 16 for the failsafe pair
  uint16_t partnerId;
  bool first;             // sent first in the pair's frame (Under Range, Failsafe Range Low)
  double lower;           // fixed lower limit, or taken from lowerFrom
  double upper;
  uint16_t lowerFrom;     // 0: fixed
  uint16_t upperFrom;
};

class CParmPercentRange : public CUnscaledRefusingNone<CParmNumberGroup> {
 public:
  // "%" (cut at "["); 234 when the text cannot be loaded.
  DeviceResult GetUnitsText(std::string& out) override;
  // IEEE single x 100.
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  // IEEE single of x x 0.01.
  DeviceResult EncodeNumber(double value, uint8_t* destination) override;
  // The failsafe limits refuse a value on the wrong side of the output range (103).
  DeviceResult Commit() override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult DecodeFromUpload() override;
  double GetUpperLimit() override;
  double GetLowerLimit() override;

  static constexpr uint16_t kPercentString = 36187;

 protected:
  explicit CParmPercentRange(const PercentRangeSpec& desc);
  // 103 when the pending value lies on the wrong side of the output range (failsafe
  // limits only, when the output range value can be read); else 0.
  DeviceResult CheckAgainstOutputRange();

  const PercentRangeSpec& m_spec;
};

class CParmOverRange : public CParmPercentRange {
 public:
  CParmOverRange();
};
class CParmUnderRange : public CParmPercentRange {
 public:
  CParmUnderRange();
};
class CParmFailsafeRangeHigh : public CParmPercentRange {
 public:
  CParmFailsafeRangeHigh();
};
class CParmFailsafeRangeLow : public CParmPercentRange {
 public:
  CParmFailsafeRangeLow();
};

// PV Output Current (639): the loop current in mA, read every period while monitored.
class CParmPvOutputCurrent : public CUnavailableAfterLoad<CUnscaled<CParmNumberGroup>> {
 public:
  CParmPvOutputCurrent();

  // "mA" (units text 99).
  DeviceResult GetUnitsText(std::string& out) override;
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  // "0C 05 0C 04 <checksum>".
  DeviceResult BuildReadRequest1() override;
  DeviceResult ParseReadReply1() override;
  // The periodic read (phases 0-3), not an image decode.
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 36183;
  static constexpr uint16_t kUnitsIndex = 99;

 protected:
  uint32_t m_lastReadTick = 0;
};

// A calibration value: kind text, value kept in the number, edit limit 4; left in the
// link's value cache when its device object goes.
class CParmCalibrationValue : public CUnscaled<CParmNumberGroup> {
 public:
  ~CParmCalibrationValue() override;

  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  DeviceResult EncodeNumber(double value, uint8_t* destination) override;
  // The text "?????" (the value is not shown as text).
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult PushToLink() override;
  DeviceResult DecodeFromUpload() override;

 protected:
  CParmCalibrationValue(uint16_t id, uint16_t nameString, unsigned imageByte, bool counts);
  // The write of the calibration pair this value belongs to (function 21 at `address`):
  // the pending number and the partner's number (mode 3), the pending one first when
  // pendingFirst. 231 when the partner is missing, 111 when it has no number, 119 when no
  // pending number was set (an output count given only as a text): nothing is sent.
  DeviceResult BuildPairWrite(uint16_t partnerId, bool pendingFirst, uint8_t address);

  unsigned m_imageByte;
  bool m_counts;  // digital-to-analog counts (C0, C100) rather than an IEEE single
};

// Input Calibration A (642, write only) and B (643): "15 0C 0C <A> <B> <checksum>".
class CParmInputCalibrationA : public CParmCalibrationValue {
 public:
  CParmInputCalibrationA();
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  static constexpr uint16_t kNameString = 36239;
};

class CParmInputCalibrationB : public CParmCalibrationValue {
 public:
  CParmInputCalibrationB();
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  static constexpr uint16_t kNameString = 36240;
};

// Output calibration counts: the user enters the mA measured at 4 mA (C0) or 20 mA (C100);
// ToInternal turns it into the corrected count. Only C100 writes, carrying both.
class CParmOutputCalibration : public CParmCalibrationValue {
 public:
  // counts := (reference - x) x 4098.36 + the current count.
  DeviceResult ToInternal(double display, double& internal) override;
  // Only stores the text as the pending text: the counts are set by the number operations,
  // so a device write after a text alone has no count to send and is refused.
  DeviceResult ParseValueText(const std::string& text) override;

  static constexpr double kCountsPerMilliampere = 4098.360655737705;

 protected:
  CParmOutputCalibration(uint16_t id, uint16_t nameString, unsigned imageByte, double reference);
  double m_reference;
};

class CParmOutputCalibrationC0 : public CParmOutputCalibration {
 public:
  CParmOutputCalibrationC0();
  static constexpr uint16_t kNameString = 36241;
};

class CParmOutputCalibrationC100 : public CParmOutputCalibration {
 public:
  CParmOutputCalibrationC100();
  // "15 0C 00 <C0 count> <C100 count> <checksum>".
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  static constexpr uint16_t kNameString = 36242;
};

// Clear Output of the Velmor model (id 81, held at table slot 680): "18 04 0E 2A".
class CParmClearOutput680 : public CAnyArgumentCommand {
 public:
  CParmClearOutput680();
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;

  static constexpr uint16_t kNameString = 57023;
  static constexpr uint16_t kTableSlot = 680;
};
