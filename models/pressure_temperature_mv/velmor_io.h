#pragma once
// Velmor parameter file, input, output and range-alarm parameters: Sensor Break Det., Line
// Filter, CJT Units, the over/under-range and failsafe levels, Sensor Type 638 (the sensor
// by name), PV Output Current, the output and input calibration values and Input Gain.

#include <cstdint>
#include <string>

#include "catalogue/design_parameters.h"
#include "catalogue/selection_parameters.h"
#include "catalogue/velmor_output_parameters.h"
#include "catalogue/velmor_sensor_parameters.h"
#include "models/pressure_temperature_mv/velmor_frames.h"

// Bit 0 of the option byte; written in the option-byte frame with Damping.
class CVelmorParmSensorBreakDet : public CVelmorOptionBit<CParmTcFaultDetect, group_id::kTcFaultDetect, 0x01> {
 public:
  CVelmorParmSensorBreakDet(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  static constexpr uint16_t kNameString = 36362;
  static constexpr uint8_t kBreakDetectBit = 0x01;  // of the option byte
};

// 0x80 "60 Hz", 0x00 "50 Hz"; written in the sensor-byte frame.
class CVelmorParmLineFilter : public CVelmorParm<CParmLineFilter> {
 public:
  CVelmorParmLineFilter(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
};

// °C or °F for the cold-junction temperature.
class CVelmorParmCjtUnits : public CVelmorParm<CParmSvUnits> {
 public:
  CVelmorParmCjtUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  static constexpr uint16_t kNameString = 33001;
};

// The classes that add only the Velmor constructor (number rule): X(class, catalogue class).
#define KIV_VELMOR_IO_NUMBER_MEMBERS(X)                          \
  X(CVelmorParmOverRange, CParmOverRange)                        \
  X(CVelmorParmUnderRange, CParmUnderRange)                      \
  X(CVelmorParmFailsafeRangeHigh, CParmFailsafeRangeHigh)        \
  X(CVelmorParmFailsafeRangeLow, CParmFailsafeRangeLow)          \
  X(CVelmorParmOutputCalibrationC0, CParmOutputCalibrationC0)    \
  X(CVelmorParmOutputCalibrationC100, CParmOutputCalibrationC100) \
  X(CVelmorParmInputCalibrationA, CParmInputCalibrationA)        \
  X(CVelmorParmInputCalibrationB, CParmInputCalibrationB)

#define KIV_DECLARE_VELMOR_NUMBER_MEMBER(Name, Base) KIV_CONSTRUCTOR_ONLY_PARM(Name, CVelmorParm<Base>, double)
KIV_VELMOR_IO_NUMBER_MEMBERS(KIV_DECLARE_VELMOR_NUMBER_MEMBER)
#undef KIV_DECLARE_VELMOR_NUMBER_MEMBER

// The sensor by name; its status follows the choice it is built with (unknown marker 14).
class CVelmorParmSensorType638 : public CVelmorParm<CParmSensorType638> {
 public:
  CVelmorParmSensorType638(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  static constexpr int16_t kUnknownMarker = 14;
  // The range-limit request, whose limits of a custom sensor come from its file: a file that
  // cannot be read is reported and ends the write with 111.
  DeviceResult BuildWriteRequest16() override;
};

// The measured loop current: read-only online, unavailable offline.
KIV_CONSTRUCTOR_ONLY_PARM(CVelmorParmPvOutputCurrent, CVelmorParm<CParmPvOutputCurrent>, double)

class CVelmorParmInputGain : public CVelmorParm<CParmInputGain> {
 public:
  CVelmorParmInputGain(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  static constexpr int16_t kUnknownMarker = 2;
};
