#pragma once
// The Elvix's identity, range, damping, sensor, PV Type and live-value parameters (ids 0-21,
// 24, 26-44, 50, 55 and 56). Most classes only bind a catalogue class to the device and set
// the starting status, the PV suffix of the name and the limits; Sensor Type, PV Type, the
// PV1 range limits, the PV4 upper range limit, PV Output and PV Input of PV1 and the
// cold-junction temperature (id 44) follow the Elvix's own image layout, frames and rules.
//
// Every constructor takes (owner device object, link or none, language code, initial value
// of the class's kind).

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/damping_parameters.h"
#include "catalogue/identity_parameters.h"
#include "catalogue/process_parameters.h"
#include "catalogue/range_parameters.h"
#include "catalogue/units_parameters.h"
#include "models/pressure_temperature_mv/elvix_model_common.h"
#include "models/pressure_temperature_mv/elvix_reread_write.h"

class CCommObj;
class CDevObj;

// A class that only has the Elvix constructor.
#define KIV_ELVIX_PARM(Name, Base, Initial) KIV_CONSTRUCTOR_ONLY_PARM(Name, CElvixModelParm<Base>, Initial)

KIV_ELVIX_PARM(CElvixParmTagId, CParmTagId, const std::string&)
KIV_ELVIX_PARM(CElvixParmLowerRangeValue, CParmLowerRangeValue, double)
KIV_ELVIX_PARM(CElvixParmLowerRangeValuePv2, CParmLowerRangeValuePv2, double)
KIV_ELVIX_PARM(CElvixParmLowerRangeValuePv3, CParmLowerRangeValuePv3, double)
KIV_ELVIX_PARM(CElvixParmLowerRangeValuePv4, CParmLowerRangeValuePv4, double)
KIV_ELVIX_PARM(CElvixParmSpan, CParmSpan, double)
KIV_ELVIX_PARM(CElvixParmSpanPv2, CParmSpanPv2, double)
KIV_ELVIX_PARM(CElvixParmSpanPv3, CParmSpanPv3, double)
KIV_ELVIX_PARM(CElvixParmSpanPv4, CParmSpanPv4, double)
KIV_ELVIX_PARM(CElvixParmUpperRangeValue, CParmUpperRangeValue, double)
KIV_ELVIX_PARM(CElvixParmUpperRangeValuePv2, CParmUpperRangeValuePv2, double)
KIV_ELVIX_PARM(CElvixParmUpperRangeValuePv3, CParmUpperRangeValuePv3, double)
KIV_ELVIX_PARM(CElvixParmUpperRangeValuePv4, CParmUpperRangeValuePv4, double)
// Damping: limits 0 to the largest step of the PV (32, 32, 102.3 and 100 s).
KIV_ELVIX_PARM(CElvixParmDamping, CParmDamping, double)
KIV_ELVIX_PARM(CElvixParmDampingPv2, CParmDampingPv2, double)
KIV_ELVIX_PARM(CElvixParmDampingPv3, CParmDampingPv3, double)
KIV_ELVIX_PARM(CElvixParmDampingPv4, CParmDampingPv4, double)
KIV_ELVIX_PARM(CElvixParmConformity, CParmConformity, int16_t)
KIV_ELVIX_PARM(CElvixParmFirmwareVersion, CParmFirmwareVersion, const std::string&)
KIV_ELVIX_PARM(CElvixParmSerialNumber, CParmSerialNumber, const std::string&)
KIV_ELVIX_PARM(CElvixParmTransmitterType, CParmTransmitterType, int16_t)
KIV_ELVIX_PARM(CElvixParmUpperRangeLimitPv2, CParmUpperRangeLimitPv2, double)
KIV_ELVIX_PARM(CElvixParmUpperRangeLimitPv3, CParmUpperRangeLimitPv3, double)
KIV_ELVIX_PARM(CElvixParmLowerRangeLimitPv2, CParmLowerRangeLimitPv2, double)
KIV_ELVIX_PARM(CElvixParmLowerRangeLimitPv3, CParmLowerRangeLimitPv3, double)
KIV_ELVIX_PARM(CElvixParmLowerRangeLimitPv4, CParmLowerRangeLimitPv4, double)
KIV_ELVIX_PARM(CElvixParmScratchPad, CParmScratchPad, const std::string&)
KIV_ELVIX_PARM(CElvixParmReference, CParmReference, const std::string&)
KIV_ELVIX_PARM(CElvixParmNotes, CParmNotes, const std::string&)
// Failsafe Analog Direction: writable offline, read-only online.
KIV_ELVIX_PARM(CElvixParmFailsafeAnalogDirection, CParmFailsafeAnalogDirection, int16_t)
KIV_ELVIX_PARM(CElvixParmPvOutputPv2, CParmPvOutputPv2, double)
KIV_ELVIX_PARM(CElvixParmPvOutputPv3, CParmPvOutputPv3, double)
KIV_ELVIX_PARM(CElvixParmPvOutputPv4, CParmPvOutputPv4, double)
KIV_ELVIX_PARM(CElvixParmPvInputPv2, CParmPvInputPv2, double)
KIV_ELVIX_PARM(CElvixParmPvInputPv3, CParmPvInputPv3, double)
KIV_ELVIX_PARM(CElvixParmPvInputPv4, CParmPvInputPv4, double)

#undef KIV_ELVIX_PARM

// A PV1 range limit the Elvix keeps as a device number in the three image bytes from
// ImageByte (the Elvix has no coded limit); read-only online, writable offline.
template <class Base, unsigned ImageByte>
class CElvixImageRangeLimit : public CElvixModelParm<Base> {
 public:
  DeviceResult DecodeFromUpload() override {
    if (!ImageReady(this->m_status, this->m_link)) return parm_result::kDone;
    DecodeImageNumber(*this, *this->m_link, ImageByte, this->m_number, this->m_status);
    this->NotifyChanged();
    return parm_result::kDone;
  }
  static constexpr unsigned kImageByte = ImageByte;
};

// Upper Range Limit PV1 (26): image bytes 50-52.
class CElvixParmUpperRangeLimit : public CElvixImageRangeLimit<CParmUpperRangeLimit, 50> {
 public:
  CElvixParmUpperRangeLimit(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                            double initialValue);
};

// Upper Range Limit PV4 (29): the one limit the user sets on the device (the flow range),
// writable online and offline with 00 06 02 F1 43 and the limit.
class CElvixParmUpperRangeLimitPv4 : public CElvixModelParm<CParmUpperRangeLimitPv4> {
 public:
  CElvixParmUpperRangeLimitPv4(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                               double initialValue);
  DeviceResult BuildWriteRequest1() override;
  static constexpr uint8_t kUrlSelector = 0x43;
};

// Lower Range Limit PV1 (30): image bytes 56-58.
class CElvixParmLowerRangeLimit : public CElvixImageRangeLimit<CParmLowerRangeLimit, 56> {
 public:
  CElvixParmLowerRangeLimit(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                            double initialValue);
};

// Sensor Type (21): thermocouples J, K, T, E and the PT100 resistance thermometer. A write
// sends the input block and then has the link re-read the part of the image that the
// sensor changes, ending only when the PV3 range values, limits and Gross Status are read
// again.
class CElvixParmSensorType : public CElvixRereadWrite<CParmSensorType> {
 public:
  CElvixParmSensorType(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                       int16_t initialChoice);

  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  // Low five bits: 0, 1, 2, 5 as they are, 17 gives 10, anything else the unknown 21.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // 1 for the resistance thermometer (10), 0 for every thermocouple.
  int ClassifyValue(int16_t choice) override;
  // 00 08 02 B1 05, Line Filter code, sensor code OR the codes of ids 95-97, FF FF FF.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // Changed flag, then Engineering Units PV3 recomputes.
  void NotifyChanged() override;
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  // Image byte 59.
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kTextBase = 36459;
  static constexpr int16_t kRtdPt100 = 10;
  static constexpr unsigned kImageByte = 59;
};

// PV Type (50): which process variables (and the secondary variable) the device reports;
// image bytes 32 and 33, written in the mode block with the Communication Mode.
class CElvixParmPvType : public CElvixModelParm<CParmPvType> {
 public:
  CElvixParmPvType(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialChoice);

  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // 00 08 02 B1 04, 0x13 OR the Communication Mode code, the PV Type code, FF FF FF.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kTextBase = 32259;
  static constexpr int kChoiceCount = 8;
  static constexpr unsigned kModeImageByte = 32;
  static constexpr unsigned kTypeImageByte = 33;
  static constexpr uint8_t kModeBase = 0x13;
};

// PV Output of PV1 (35): named "Delta Pressure" whatever the sensor.
class CElvixParmPvOutput : public CElvixModelParm<CParmPvOutput> {
 public:
  CElvixParmPvOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue);
  std::string GetName() override;
  static constexpr uint16_t kDeltaPressureText = 32584;
};

// PV Input of PV1 (39): bounded by plus and minus the PV1 upper range limit.
class CElvixParmPvInput : public CElvixModelParm<CParmPvInput> {
 public:
  CElvixParmPvInput(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue);
  double GetLowerLimit() override;
};

// The secondary variable (43): sensor temperature.
KIV_CONSTRUCTOR_ONLY_PARM(CElvixParmSv, CElvixModelParm<CParmSv>, double)

// The second secondary variable (44): the cold-junction temperature, shown in the SV3 (CJ
// Temp) Units (115). It is read by its own request and never taken from the values the
// transmitter sends by itself (those carry the sensor temperature).
class CElvixParmSv44 : public CElvixParmSv {
 public:
  CElvixParmSv44(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initialValue);

  // The SV3 (CJ Temp) Units text cut before "["; 234 and "" without it.
  DeviceResult GetUnitsText(std::string& out) override;
  // "External CJT" for an external cold junction, "CJT" otherwise, "" without id 95.
  std::string GetName() override;
  bool NameFollowsValues() override { return true; }
  // 112 and no value without id 115, a units choice or a value.
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult BuildReadRequest1() override;

  static constexpr uint16_t kExternalCjtText = 32582;
  static constexpr uint16_t kCjtText = 32583;

 protected:
  bool TakeLinkValue(uint8_t value[4]) override;
  bool GivesUpSlowReads() override;
};
