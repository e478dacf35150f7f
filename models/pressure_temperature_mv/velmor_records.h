#pragma once
// Velmor parameter file, calibration-check records (ids 683-704) and the Velmor-only
// members beside them: the second Clear Output command (filed under 680), Velmor Type (681)
// and Sensor Configuration (682). The records are read-only image values; the errors and
// Measured Temperature are computed from their partners whenever they are shown.

#include <cstdint>

#include "catalogue/velmor_output_parameters.h"
#include "catalogue/velmor_sensor_parameters.h"
#include "catalogue/velmor_value_parameters.h"
#include "models/pressure_temperature_mv/velmor_frames.h"

// One image record or one difference of two records.
struct VelmorRecordSpec {
  uint16_t id;
  uint16_t nameString;
  unsigned imageByte;   // 0 for a computed record
  uint16_t measuredId;  // computed: minuend
  uint16_t signalId;    // computed: subtrahend
  const char* format;
};

// An input-signal or measured-input record: a Velmor number from the image.
class CVelmorImageRecord : public CVelmorParm<CParmVelmorReadFloat> {
 public:
  std::string& FormatNumber(double x, std::string& out) const override;
  DeviceResult DecodeFromUpload() override;

 protected:
  CVelmorImageRecord(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial,
                     const VelmorRecordSpec& desc);
  const VelmorRecordSpec& m_spec;
};

// An error: measured input minus input signal, computed on display.
class CVelmorErrorRecord : public CVelmorParm<CParmVelmorDerived> {
 public:
  // 231 for a missing partner, 112 for one that cannot be read; the value and status
  // follow the answer.
  DeviceResult ToDisplay(double internal, double& display) override;

 protected:
  CVelmorErrorRecord(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial,
                     const VelmorRecordSpec& desc);
  const VelmorRecordSpec& m_spec;
};

#define KIV_VELMOR_RECORD(Name, Base) KIV_CONSTRUCTOR_ONLY_PARM(Name, Base, double)
KIV_VELMOR_RECORD(CVelmorParmInputSignalMv, CVelmorImageRecord)
KIV_VELMOR_RECORD(CVelmorParmMeasuredInputMv, CVelmorImageRecord)
KIV_VELMOR_RECORD(CVelmorParmErrorMv, CVelmorErrorRecord)
KIV_VELMOR_RECORD(CVelmorParmInputSignalMv686, CVelmorImageRecord)
KIV_VELMOR_RECORD(CVelmorParmMeasuredInputMv687, CVelmorImageRecord)
KIV_VELMOR_RECORD(CVelmorParmErrorMv688, CVelmorErrorRecord)
KIV_VELMOR_RECORD(CVelmorParmInputSignalOhms, CVelmorImageRecord)
KIV_VELMOR_RECORD(CVelmorParmMeasuredInputOhms, CVelmorImageRecord)
KIV_VELMOR_RECORD(CVelmorParmErrorOhms, CVelmorErrorRecord)
KIV_VELMOR_RECORD(CVelmorParmInputSignalOhms692, CVelmorImageRecord)
KIV_VELMOR_RECORD(CVelmorParmMeasuredInputOhms693, CVelmorImageRecord)
KIV_VELMOR_RECORD(CVelmorParmErrorOhms694, CVelmorErrorRecord)
KIV_VELMOR_RECORD(CVelmorParmInputSignalMa, CVelmorImageRecord)
KIV_VELMOR_RECORD(CVelmorParmMeasuredInputMa, CVelmorImageRecord)
KIV_VELMOR_RECORD(CVelmorParmErrorMa, CVelmorErrorRecord)
KIV_VELMOR_RECORD(CVelmorParmInputSignalMa698, CVelmorImageRecord)
KIV_VELMOR_RECORD(CVelmorParmMeasuredInputMa699, CVelmorImageRecord)
KIV_VELMOR_RECORD(CVelmorParmErrorMa700, CVelmorErrorRecord)
#undef KIV_VELMOR_RECORD

// CJT Error (703): a plain image record on the derived base, shown as it is.
class CVelmorParmCjtError : public CVelmorParm<CParmVelmorDerived> {
 public:
  CVelmorParmCjtError(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial);
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult DecodeFromUpload() override;
  static constexpr uint16_t kNameString = 36425;
  static constexpr unsigned kImageByte = 360;
};

KIV_CONSTRUCTOR_ONLY_PARM(CVelmorParmTempOfTerminal, CVelmorParm<CParmTempOfTerminal>, double)

KIV_CONSTRUCTOR_ONLY_PARM(CVelmorParmMeasuredTemperature, CVelmorParm<CParmMeasuredTemperature>,
                          double)

// Read-only text; offline it keeps the document's text.
KIV_CONSTRUCTOR_ONLY_PARM(CVelmorParmCalibrationDate, CVelmorParm<CParmCalibrationDate>,
                          const std::string&)

// Read-only online; read/write offline.
KIV_CONSTRUCTOR_ONLY_PARM(CVelmorParmType, CVelmorParm<CParmVelmorType>, int16_t)

class CVelmorParmSensorConfiguration : public CVelmorParm<CParmVelmorSensorConfiguration> {
 public:
  CVelmorParmSensorConfiguration(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                 int16_t initial);
  static constexpr int16_t kUnknownChoice = 2;
};

// The second Clear Output command: its object reports id 81; the device files it under 680.
KIV_CONSTRUCTOR_ONLY_PARM(CVelmorParmClearOutput680, CVelmorParm<CParmClearOutput680>)
