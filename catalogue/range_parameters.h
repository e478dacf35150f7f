#pragma once
// The measuring range of each process variable (PV1 to PV4): Lower Range Value, Span, Upper
// Range Value, Upper Range Limit and Lower Range Limit. The transmitter keeps the URL in a
// base unit and the LRV and span as fractions of the URL; these classes keep the same
// internal numbers (Span excepted, which is held in display units) and show every value in
// the unit that the PV's engineering-units parameter selects.
//
// Each family is one class for PV1 with a subclass per further PV that changes only the
// constants of that PV (ids, units parameter, image bytes, write request); the per-PV
// constants live in one table in the source, so one body serves all four.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/parameter_groups_support.h"
#include "catalogue/reply_commit.h"
#include "core/parameter.h"

class CCommObj;

class CDevObj;

namespace catalogue_id {
constexpr uint16_t kLowerRangeValue = 1;  // PV2-PV4: 2, 3, 4
constexpr uint16_t kSpan = 5;             // 6, 7, 8
constexpr uint16_t kUpperRangeValue = 9;  // 10, 11, 12
constexpr uint16_t kUpperRangeLimit = 26;  // 27, 28, 29
constexpr uint16_t kLowerRangeLimit = 30;  // 31, 32, 33
}  // namespace catalogue_id

// Ids of parameters other groups define that the range and process-value classes consult.
namespace range_related_id {
constexpr uint16_t kEngineeringUnitsPv1 = 51;  // PV2-PV4: 52, 53, 54
constexpr uint16_t kUnitsTag = 134;
constexpr uint16_t kUnitsMode = 135;
// The Units Mode choice that takes the units text from the Units Tag.
constexpr int16_t kCustomUnits = 2;
}  // namespace range_related_id

// The three-byte device number: byte 0 sign and exponent, bytes 1 and 2 the mantissa. Both
// answer 0; the no-value number survives the round trip.
DeviceResult DecodeThreeByteNumber(const uint8_t* source, double& out);
DeviceResult EncodeThreeByteNumber(double x, uint8_t* destination);
// The parameter's DecodeNumber of the three image bytes from `first` into number, or no
// value when they are missing; the status unknown for no value, else valid.
void DecodeImageNumber(CParameter& self, const CCommObj& link, unsigned first, double& number,
                       uint16_t& status);

// The units text of a PV4 value: the Units Tag text when Units Mode (id 135) is "Custom
// Units", else the text of Engineering Units PV4 (id 54), cut before "[". 234 and an empty
// text when a parameter is missing or does not answer.
DeviceResult UnitsTextOfPv4(CDevObj* owner, std::string& out);

// The shared body of LRV, URV and LRL: a fraction of the same PV's URL, shown in the display
// unit of the PV's units parameter, with limits that are multiples of the URL.
class CParmRangeFraction : public CDeviceNumberWire<CReplyCommit<CParameter>> {
 public:
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  // Lower and upper limit (display units), answers 2.
  int GetLimits(std::vector<double>& out) override;
  // 112 without the URL, the units parameter, a valid units choice or a finite URL (and,
  // for ToInternal, a URL above 0).
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult Commit() override;
  DeviceResult ParseWriteReply1() override;
  // "?????" when the display value cannot be formed.
  DeviceResult FormatValueText(std::string& out) override;
  // 104 for a text that is not a number, else the conversion's answer.
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidNumber(double& value) override;
  bool IsValidText(std::string& text) override;
  // Display units: the URL times the class's factors; 1.1e38 when the URL cannot be read.
  virtual double GetUpperLimit();
  virtual double GetLowerLimit();

  int GetPvIndex() const { return m_pv; }

 protected:
  CParmRangeFraction(int pv, uint16_t id, double upperFactor, double lowerFactor);
  // The same PV's Span is recalculated (LRV and URV).
  void NotifySpan();

  int m_pv = 0;  // 0 for PV1 .. 3 for PV4
  double m_upperFactor = 2.0;
  double m_lowerFactor = -2.0;
};

// Lower Range Value (id 1).
class CParmLowerRangeValue : public CParmRangeFraction {
 public:
  CParmLowerRangeValue();

  // LRV and the span that keeps the URV where it is; 231 without the URV, 111 when the URV
  // has no number.
  DeviceResult BuildWriteRequest1() override;
  void NotifyChanged() override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 56993;

 protected:
  explicit CParmLowerRangeValue(int pv);
};

class CParmLowerRangeValuePv2 : public CParmLowerRangeValue {
 public:
  CParmLowerRangeValuePv2();
};
class CParmLowerRangeValuePv3 : public CParmLowerRangeValue {
 public:
  CParmLowerRangeValuePv3();
};
class CParmLowerRangeValuePv4 : public CParmLowerRangeValue {
 public:
  CParmLowerRangeValuePv4();
  DeviceResult GetUnitsText(std::string& out) override;
};

// Span (id 5): URV minus LRV in display units, read-only; the device keeps no span value of
// its own that this class reads.
class CParmSpan : public CParameter {
 public:
  CParmSpan();

  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetLimits(std::vector<double>& out) override;
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  // The number unchanged.
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult DecodeFromUpload() override;
  // URV - LRV of the same PV, or no value when either cannot be read.
  DeviceResult Recalc() override;
  // Four times the URL either way.
  virtual double GetUpperLimit();
  virtual double GetLowerLimit();

  static constexpr uint16_t kNameString = 56994;

 protected:
  explicit CParmSpan(int pv);
  int m_pv = 0;
};

class CParmSpanPv2 : public CParmSpan {
 public:
  CParmSpanPv2();
};
class CParmSpanPv3 : public CParmSpan {
 public:
  CParmSpanPv3();
};
class CParmSpanPv4 : public CParmSpan {
 public:
  CParmSpanPv4();
  DeviceResult GetUnitsText(std::string& out) override;
};

// Upper Range Value (id 9): LRV + span; the device does not keep it.
class CParmUpperRangeValue : public CParmRangeFraction {
 public:
  CParmUpperRangeValue();

  // The new span (URV - LRV), which keeps the LRV; 231 without the LRV, 111 when it has no
  // number.
  DeviceResult BuildWriteRequest1() override;
  void NotifyChanged() override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 56995;

 protected:
  explicit CParmUpperRangeValue(int pv);
};

class CParmUpperRangeValuePv2 : public CParmUpperRangeValue {
 public:
  CParmUpperRangeValuePv2();
};
class CParmUpperRangeValuePv3 : public CParmUpperRangeValue {
 public:
  CParmUpperRangeValuePv3();
};
class CParmUpperRangeValuePv4 : public CParmUpperRangeValue {
 public:
  CParmUpperRangeValuePv4();
  DeviceResult GetUnitsText(std::string& out) override;
};

// Upper Range Limit (id 26): the value in the units parameter's base unit. Access is the
// model class's.
class CParmUpperRangeLimit : public CDeviceNumberWire<CReplyCommit<CParameter>> {
 public:
  CParmUpperRangeLimit();

  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetLimits(std::vector<double>& out) override;
  // The coded limit of image byte 21 (its bits 0-3 and 5).
  DeviceResult DecodeCodedNumber(uint8_t code, double& out) override;
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  // An offline set keeps the display values of LRV and URV (or moves them to 25 % and 75 %
  // of the new limit when they no longer fit).
  DeviceResult Commit() override;
  // PV1 only: the PV2-PV4 limits have no request of their own here (229), since the PV1
  // request would overwrite the PV1 limit.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // Also recalculates the same PV's LRV, Span, URV and LRL.
  void NotifyChanged() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidNumber(double& value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 57006;

 protected:
  explicit CParmUpperRangeLimit(int pv);
  int m_pv = 0;
  double m_lowerLimit = 0.0;
  double m_upperLimit = 1e18;
};

class CParmUpperRangeLimitPv2 : public CParmUpperRangeLimit {
 public:
  CParmUpperRangeLimitPv2();
};
class CParmUpperRangeLimitPv3 : public CParmUpperRangeLimit {
 public:
  CParmUpperRangeLimitPv3();
};
class CParmUpperRangeLimitPv4 : public CParmUpperRangeLimit {
 public:
  CParmUpperRangeLimitPv4();
  DeviceResult GetUnitsText(std::string& out) override;
};

// Lower Range Limit (id 30): a fraction of the URL like the LRV, between -2 x URL and the
// URL; never written to the device.
class CParmLowerRangeLimit : public CParmRangeFraction {
 public:
  CParmLowerRangeLimit();

  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 57007;

 protected:
  explicit CParmLowerRangeLimit(int pv);
  double m_lowerBound = -1e18;
  double m_upperBound = 1e18;
};

class CParmLowerRangeLimitPv2 : public CParmLowerRangeLimit {
 public:
  CParmLowerRangeLimitPv2();
};
class CParmLowerRangeLimitPv3 : public CParmLowerRangeLimit {
 public:
  CParmLowerRangeLimitPv3();
};
class CParmLowerRangeLimitPv4 : public CParmLowerRangeLimit {
 public:
  CParmLowerRangeLimitPv4();
  DeviceResult GetUnitsText(std::string& out) override;
};
