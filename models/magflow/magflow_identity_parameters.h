#pragma once
// The identity, range and damping parameters of the magnetic flow meters: Tag ID, the
// range values (the lower one fixed at zero, span and upper value up to twelve times the
// range limit), Damping, the identity texts, Transmitter Type, Sensor Type (written in the
// detector register group), the four settings of the mode byte, the Upper Range Limit
// (the flow at 1 m/s, computed from the detector), Lower Range Limit and PV Range.
//
// Fenwa classes derive from the catalogue classes, Garrox classes from the Fenwa ones and
// Holvin classes from the Garrox ones; a class with only a constructor behaves as its base.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/damping_parameters.h"
#include "catalogue/identity_parameters.h"
#include "catalogue/parameter_groups_support.h"
#include "catalogue/range_parameters.h"
#include "catalogue/selection_parameters.h"
#include "catalogue/units_parameters.h"
#include "models/magflow/magflow_support.h"

// PV Range (625): which of the two ranges the device measures in, from the status byte.
class CParmPvRange : public CParmChoiceGroup {
 public:
  CParmPvRange();

  // Bit 7: clear "Range 1", set "Range 2".
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  // Image byte 254.
  DeviceResult DecodeFromUpload() override;

  static constexpr int16_t kUnknownChoice = 2;
  static constexpr unsigned kImageByte = 254;
};

// ---- Tag ID ---------------------------------------------------------------------------------

class CFenwaParmTagId : public TMagflowParm<CParmTagId> {
 public:
  CFenwaParmTagId(CDevObj* owner, CCommObj* link, uint16_t languageCode, const std::string& initial);
  // Upper case; anything but letters, digits, "-", "." and "/" becomes a blank; trailing
  // white space removed.
  DeviceResult ParseValueText(const std::string& text) override;
};
KIV_MAGFLOW_SAME_MODEL(CGarroxParmTagId, CFenwaParmTagId)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmTagId, CGarroxParmTagId)

// ---- Range values -----------------------------------------------------------------------------

// A range value (Lower, Upper), read and written; a change recomputes Span and (except on
// the Holvin meter) Span 2, PV1.
template <class Base>
class TMagflowRangeValue : public TMagflowParm<Base> {
 public:
  TMagflowRangeValue(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial) {
    this->m_access = PARM_READABLE | PARM_WRITABLE;
    this->NumberValue(owner, link, languageCode, initial);
  }
  void NotifyChanged() override {
    CParameter::NotifyChanged();
    MagflowNotifyEach(*this, {magflow_id::kSpan});
    if (m_notifySpan2) MagflowNotifyEach(*this, {magflow_id::kSpan2Pv1});
  }

 protected:
  bool m_notifySpan2 = true;
};

// The range of a flow meter starts at zero: the only valid lower range value is 0.
class CFenwaParmLowerRangeValue : public TMagflowRangeValue<CParmLowerRangeValue> {
 public:
  using TMagflowRangeValue::TMagflowRangeValue;
  double GetUpperLimit() override;
  double GetLowerLimit() override;
};
KIV_MAGFLOW_SAME_MODEL(CGarroxParmLowerRangeValue, CFenwaParmLowerRangeValue)
KIV_MAGFLOW_MODEL_WITH(CHolvinParmLowerRangeValue, CGarroxParmLowerRangeValue, m_notifySpan2 = false)

// Span: within twelve times the Upper Range Limit either way.
class CFenwaParmSpan : public TMagflowParm<CParmSpan> {
 public:
  CFenwaParmSpan(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  double GetUpperLimit() override;
  double GetLowerLimit() override;
};
KIV_MAGFLOW_SAME_MODEL(CGarroxParmSpan, CFenwaParmSpan)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmSpan, CGarroxParmSpan)

class CFenwaParmUpperRangeValue : public TMagflowRangeValue<CParmUpperRangeValue> {
 public:
  using TMagflowRangeValue::TMagflowRangeValue;
  // 00 08 02 11, the raw Lower Range Value and the span (pending value minus it).
  DeviceResult BuildWriteRequest1() override;
  // Twelve times the Upper Range Limit either way; 1e38 when it cannot be read.
  double GetUpperLimit() override;
  double GetLowerLimit() override;
};
KIV_MAGFLOW_SAME_MODEL(CGarroxParmUpperRangeValue, CFenwaParmUpperRangeValue)
KIV_MAGFLOW_MODEL_WITH(CHolvinParmUpperRangeValue, CGarroxParmUpperRangeValue, m_notifySpan2 = false)

// Upper Range Limit: the volume flow in m³/h at 1 m/s, D² x 0.0028274334 x (dummies + 1).
class CFenwaParmUpperRangeLimit : public TMagflowParm<CParmUpperRangeLimit> {
 public:
  CFenwaParmUpperRangeLimit(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  // From Detector Diameter Size, Sensor Type and Number of Dummies; no value (unknown)
  // when the diameter or the sensor type cannot be read.
  DeviceResult Recalc() override;
  // Through Engineering Units PV1; 112 without it or without a number.
  DeviceResult ToDisplay(double internal, double& display) override;
  // The range values, the Lower Range Limit and (except Holvin) the second range recompute.
  void NotifyChanged() override;

  static constexpr double kFlowAtOneMetrePerSecond = 0.0028274334;

 protected:
  bool m_countsDummies = true;
};
KIV_MAGFLOW_SAME_MODEL(CGarroxParmUpperRangeLimit, CFenwaParmUpperRangeLimit)
KIV_MAGFLOW_MODEL_WITH(CHolvinParmUpperRangeLimit, CGarroxParmUpperRangeLimit, m_countsDummies = false)

KIV_MAGFLOW_NUMBER_MODEL(CFenwaParmLowerRangeLimit, CParmLowerRangeLimit, m_access = PARM_READABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmLowerRangeLimit, CFenwaParmLowerRangeLimit)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmLowerRangeLimit, CGarroxParmLowerRangeLimit)

// ---- Damping ------------------------------------------------------------------------------------

// Damping in seconds, one of ten device steps (0 to 100 s).
class CFenwaParmDamping : public TMagflowParm<CParmDamping> {
 public:
  CFenwaParmDamping(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  // The step of the low seven bits of the code (0, 3, ..., 27); no value for any other.
  DeviceResult DecodeCodedNumber(uint8_t code, double& out) override;
  // The code of the nearest step by fixed boundaries.
  DeviceResult EncodeCodedNumber(double value, uint8_t* destination) override;
  // 00 03 02 31 and the code.
  DeviceResult BuildWriteRequest1() override;
};

// The Garrox damping may also be an exact number: the write first announces it (code 7F),
// sends the seconds, then the nearest code; a device that refuses the number (107) gets
// the code alone and keeps the step.
class CGarroxParmDamping : public CDeviceNumberWire<CFenwaParmDamping> {
 public:
  CGarroxParmDamping(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  // Image byte 15, or bytes 195-197 when byte 15 holds no step.
  DeviceResult DecodeFromUpload() override;
  // The pending value as it is.
  DeviceResult Commit() override;
  // Reply 1 or 2 with 107 goes on with request 3; reply 2 with 0 ends the write.
  DeviceResult WriteReceive() override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult BuildWriteRequest2() override;
  DeviceResult BuildWriteRequest3() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult ParseWriteReply2() override;
  DeviceResult ParseWriteReply3() override;

  static constexpr uint8_t kNumberFollows = 0x7F;
};
KIV_MAGFLOW_SAME_MODEL(CHolvinParmDamping, CGarroxParmDamping)

// ---- Identity texts and Transmitter Type ---------------------------------------------------------

KIV_MAGFLOW_TEXT_MODEL(CFenwaParmFirmwareVersion, CParmFirmwareVersion, m_access = PARM_READABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmFirmwareVersion, CFenwaParmFirmwareVersion)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmFirmwareVersion, CGarroxParmFirmwareVersion)

KIV_MAGFLOW_TEXT_MODEL(CFenwaParmSerialNumber, CParmSerialNumber, m_access = PARM_READABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmSerialNumber, CFenwaParmSerialNumber)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmSerialNumber, CGarroxParmSerialNumber)

class CFenwaParmTransmitterType : public TMagflowParm<CParmTransmitterType> {
 public:
  CFenwaParmTransmitterType(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
};
KIV_MAGFLOW_SAME_MODEL(CGarroxParmTransmitterType, CFenwaParmTransmitterType)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmTransmitterType, CGarroxParmTransmitterType)

// ---- Sensor Type ----------------------------------------------------------------------------------

// "QAX" .. "QEX" (device codes 0, 1, 2, 6, 7); each model offers the first `count` of its
// table. Written in the detector register group; the reply brings the new range limit.
class CFenwaParmSensorType : public TMagflowParm<CParmSensorType> {
 public:
  CFenwaParmSensorType(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);

  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  // 21 when bit 3 is set; else the low four bits 0, 1, 2, 6, 7; any other 21.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  // 0-4 to 0, 1, 2, 6, 7; any other 0.
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  bool IsValidChoice(int16_t value) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // Image byte 59.
  DeviceResult DecodeFromUpload() override;

  static constexpr unsigned kImageByte = 59;
  static constexpr int kTableSize = 24;

 protected:
  std::array<int16_t, kTableSize> m_table{};
  uint16_t m_count = 0;
  bool m_withDummies = true;
};
KIV_MAGFLOW_MODEL_WITH(CGarroxParmSensorType, CFenwaParmSensorType, m_count = 4)
KIV_MAGFLOW_MODEL_WITH(CHolvinParmSensorType, CGarroxParmSensorType, m_table[0] = 4; m_count = 1; m_withDummies = false)

// ---- The mode byte (image byte 32) -------------------------------------------------------------

KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmFailsafeLumacMode, CParmFailsafeLumacMode, m_access = PARM_READABLE | PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmFailsafeLumacMode, CFenwaParmFailsafeLumacMode)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmFailsafeLumacMode, CGarroxParmFailsafeLumacMode)

KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmTesselMode, CParmTesselMode, m_access = PARM_READABLE | PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmTesselMode, CFenwaParmTesselMode)
// 00 08 02 B1 04: byte 5 the Tessel and communication codes OR 03, byte 6 the PV Type.
class CHolvinParmTesselMode : public CGarroxParmTesselMode {
 public:
  using CGarroxParmTesselMode::CGarroxParmTesselMode;
  DeviceResult BuildWriteRequest1() override;
};

KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmCommunicationMode, CParmCommunicationMode, m_access = PARM_READABLE | PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmCommunicationMode, CFenwaParmCommunicationMode)
class CHolvinParmCommunicationMode : public CGarroxParmCommunicationMode {
 public:
  using CGarroxParmCommunicationMode::CGarroxParmCommunicationMode;
  DeviceResult BuildWriteRequest1() override;
};

KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmPvType, CParmPvType, m_access = PARM_READABLE | PARM_WRITABLE)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmPvType, CFenwaParmPvType)
// The Holvin PV Type: PVs 1-4 and the secondary variables, p + 4 x s, in image byte 33.
class CHolvinParmPvType : public CGarroxParmPvType {
 public:
  CHolvinParmPvType(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);

  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  bool IsValidChoice(int16_t value) override;
  // Texts from "PV 1" on.
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidText(std::string& text) override;
  // 00 08 02 B1 04, byte 5 03 OR the Tessel and communication codes, byte 6 the PV Type,
  // bytes 7-9 DF FF FF.
  DeviceResult BuildWriteRequest1() override;
  // Byte 33 when the low two bits of byte 32 are both set; otherwise stays unread.
  DeviceResult DecodeFromUpload() override;

  static constexpr int16_t kChoiceCount = 16;
};

// ---- PV Range (no device builds one) --------------------------------------------------------------

KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmPvRange, CParmPvRange)
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmPvRange, CParmPvRange)
