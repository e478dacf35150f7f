#pragma once
// Velmor parameter file, sensor-dependent parameters: Sensor Type (the sensor class, whose
// write makes the device reload its database), the Upper and Lower Range Limit (from the
// sensor named by Sensor Type 638: a fixed table, or the polynomials of a custom sensor's
// definition file) and Engineering Units PV1 (units offered by sensor class).

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/identity_parameters.h"
#include "catalogue/range_parameters.h"
#include "catalogue/units_parameters.h"
#include "catalogue/velmor_sensor_parameters.h"
#include "models/pressure_temperature_mv/velmor_frames.h"

namespace velmor_sensor_class {
constexpr int16_t kThermocouple = 0;
constexpr int16_t kRtd = 1;
constexpr int16_t kOhms = 2;
constexpr int16_t kMillivolts = 3;
constexpr int16_t kAbsent = 4;  // decoded when image byte 59 is missing
constexpr int16_t kUnknown = 21;  // what the device object builds it with
constexpr uint16_t kTextBase = 36250;
constexpr unsigned kImageByte = 59;
// The "sensor configuration" section of a sensor definition file.
constexpr unsigned kConfigurationSection = 36192;
constexpr unsigned kCannotLoadMessage = 163;
}  // namespace velmor_sensor_class

class CVelmorParmSensorType : public CVelmorParm<CParmSensorType> {
 public:
  CVelmorParmSensorType(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  int GetChoiceValues(std::vector<int16_t>& out) override;
  int GetLimits(std::vector<double>& out) override;
  // Bits 5-6 of the sensor byte.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult DecodeFromUpload() override;
  // Changed flag, then units, range values, range limits and PV Input recompute.
  void NotifyChanged() override;
  // The sensor byte frame with this class pending.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // Steps 3-5: the database re-read and the wait for the range parameters.
  DeviceResult WriteTick() override;

  // Marks LRV, Span, URV, URL, LRL and Gross Status unread.
  virtual void RefreshRangeParameters();
  // True when none of them is still unread (a missing one counts as read).
  virtual bool AreRangeParametersRead();

  static constexpr uint16_t kWriteSteps = 5;
  static constexpr short kSequenceModeSensor = 1;

 private:
  void EndWrite(DeviceResult result);
};

// What both range limits share: the Velmor number, the image position, the computed
// limit and the identity-block write. The Sensor Type (638) write asks them for the limit
// of the custom sensor it is about to send.
template <class Base>
class CVelmorRangeLimit : public CSingleWire<CVelmorParm<Base>>, public CCustomSensorLimits {
 public:
  // This limit of the custom sensor definition of that name, before it is the current one.
  double GetCustomSensorLimit(const std::string& sensorName) override { return CustomLimit(sensorName); }
  DeviceResult DecodeFromUpload() override;
  // The computed limit replaces a different current value.
  DeviceResult Recalc() override;
  // [13 0C 0E LRL URL sum]: this limit pending, the other raw.
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;

  // 0 with the limit in out, 1 when none can be computed (see the body).
  DeviceResult ComputeSensorLimit(double& out);

 protected:
  CVelmorRangeLimit(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial,
                    bool upper, unsigned imageByte);
  // The limit of a custom sensor definition of that name.
  double CustomLimit(const std::string& sensorName);

  bool m_upper;
  unsigned m_imageByte;
  // The custom sensor whose file could not be read at the last recalculation (logged once).
  std::string m_unreadableSensor;
};

class CVelmorParmUpperRangeLimit : public CVelmorRangeLimit<CParmUpperRangeLimit> {
 public:
  CVelmorParmUpperRangeLimit(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  DeviceResult ComputeSensorUpperLimit(double& out) { return ComputeSensorLimit(out); }
  // The custom sensor's upper limit: the last segment's cubic at its upper boundary.
  double GetScale(uint16_t word) override;
  static constexpr unsigned kImageByte = 300;
};

class CVelmorParmLowerRangeLimit : public CVelmorRangeLimit<CParmLowerRangeLimit> {
 public:
  CVelmorParmLowerRangeLimit(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  DeviceResult ComputeSensorLowerLimit(double& out) { return ComputeSensorLimit(out); }
  // The custom sensor's lower limit: segment 1's cubic at its lower boundary.
  double GetOffset(uint16_t word) override;
  // Plain units conversion through Engineering Units PV1 (as the range values).
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  static constexpr unsigned kImageByte = 304;
};

// Engineering Units PV1: °C, °F, K, R for thermocouples and RTDs, mV and V for millivolt
// inputs, Ohms for resistance inputs. Never sent; kept in the link's cache by tag.
class CVelmorParmEngUnits : public CTemperatureEngUnits<CVelmorParm<CParmEngUnits>> {
 public:
  CVelmorParmEngUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial);
  int GetChoiceValues(std::vector<int16_t>& out) override;
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult DecodeFromUpload() override;
  DeviceResult Recalc() override;
  void NotifyChanged() override;

 private:
  // The sensor class (GetChoiceEx mode 1 of id 21); false when missing or unreadable.
  bool SensorClass(int16_t& sensorClass) const;
};

// Common body of the units-conversion checks of LRV, URV, LRL and PV Input.
DeviceResult VelmorUnitsConvert(CDevObj* owner, double x, double& out, bool toDisplay);
// Reads the custom sensor limit through a range-limit parameter of the model; the answer is
// the computed limit or 1 (no limit).
DeviceResult ComputeVelmorLimit(CDevObj* owner, bool upper, double& out);
