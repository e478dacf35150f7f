#pragma once
// The property table of a custom temperature sensor: the header keywords "sensor id:",
// "sensor type:", "number of segments:" and "configuration:" after the version and name,
// and the sensor configuration section of 35 labelled rows (seven segment limits, the a-d
// coefficients of six segments, the four "dl curve" coefficients). Folder: SensorPath.

#include "wizard/property_table.h"

class CSensorDatabase : public CDatabase {
  KIV_DECLARE_DYNAMIC(CSensorDatabase)
 public:
  static constexpr uint16_t kConfigurationRows = 35;

  CSensorDatabase();
  ~CSensorDatabase() override;

  // Version and name, then exactly 35 rows in label order, each value a number within
  // +/-1e38. The header keywords are not checked.
  uint16_t Validate() override;

  short GetSensorType(CStringX& text) const;
  short GetSensorId(CStringX& text) const;
  // As written in the file (lower-cased, cleaned); callers convert it.
  short GetSegmentCount(CStringX& text) const;
  short GetConfiguration(CStringX& text) const;

 protected:
  void ReadTable(CTableReader& reader) override;
  void ResetContents() override;

 private:
  CStringX m_sensorType;
  CStringX m_sensorId;
  CStringX m_segmentCount;
  CStringX m_configuration;
};
