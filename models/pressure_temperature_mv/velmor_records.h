#pragma once
// Velmor parameter file, calibration-check records (ids 683-704) and the Velmor-only
// members beside them: the second Clear Output command (filed under 680), Velmor Type (681)
// and Sensor Configuration (682). The records are read-only image values; the errors and
// Measured Temperature are computed from their partners whenever they are shown. Like the
// other values only the transmitter reports, the records (not the date) have no read access
// offline: a saved document keeps them, but an opened one answers 232 when they are read.

#include <cstdint>

#include "catalogue/velmor_output_parameters.h"
#include "catalogue/velmor_sensor_parameters.h"
#include "catalogue/velmor_value_parameters.h"
#include "core/host.h"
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

// The construction every record shares: its id and name from its description row, the live
// rule, the starting number.
template <class Base>
class CVelmorRecord : public CVelmorParm<Base> {
 protected:
  CVelmorRecord(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial,
                const VelmorRecordSpec& desc)
      : CVelmorParm<Base>(owner, link, languageCode), m_spec(desc) {
    this->m_id = desc.id;
    this->m_name = Host().LoadString(desc.nameString);
    this->InitLive();
    this->m_number = initial;
    this->m_pendingNumber = initial;
  }
  const VelmorRecordSpec& m_spec;
};

// An input-signal or measured-input record: a Velmor number from the image.
class CVelmorImageRecord : public CVelmorRecord<CParmVelmorReadFloat> {
 public:
  std::string& FormatNumber(double x, std::string& out) const override;
  DeviceResult DecodeFromUpload() override;

 protected:
  using CVelmorRecord::CVelmorRecord;
};

// An error: measured input minus input signal, computed on display.
class CVelmorErrorRecord : public CVelmorRecord<CParmVelmorDerived> {
 public:
  // 231 for a missing partner, 112 for one that cannot be read; the value and status
  // follow the answer.
  DeviceResult ToDisplay(double internal, double& display) override;

 protected:
  using CVelmorRecord::CVelmorRecord;
};

// The records: X(class, record kind, id).
#define KIV_VELMOR_RECORDS(X)                                                               \
  X(CVelmorParmInputSignalMv, CVelmorImageRecord, 683)                                      \
  X(CVelmorParmMeasuredInputMv, CVelmorImageRecord, 684)                                    \
  X(CVelmorParmErrorMv, CVelmorErrorRecord, 685)                                            \
  X(CVelmorParmInputSignalMv686, CVelmorImageRecord, 686)                                   \
  X(CVelmorParmMeasuredInputMv687, CVelmorImageRecord, 687)                                 \
  X(CVelmorParmErrorMv688, CVelmorErrorRecord, 688)                                         \
  X(CVelmorParmInputSignalOhms, CVelmorImageRecord, 689)                                    \
  X(CVelmorParmMeasuredInputOhms, CVelmorImageRecord, 690)                                  \
  X(CVelmorParmErrorOhms, CVelmorErrorRecord, 691)                                          \
  X(CVelmorParmInputSignalOhms692, CVelmorImageRecord, 692)                                 \
  X(CVelmorParmMeasuredInputOhms693, CVelmorImageRecord, 693)                               \
  X(CVelmorParmErrorOhms694, CVelmorErrorRecord, 694)                                       \
  X(CVelmorParmInputSignalMa, CVelmorImageRecord, 695)                                      \
  X(CVelmorParmMeasuredInputMa, CVelmorImageRecord, 696)                                    \
  X(CVelmorParmErrorMa, CVelmorErrorRecord, 697)                                            \
  X(CVelmorParmInputSignalMa698, CVelmorImageRecord, 698)                                   \
  X(CVelmorParmMeasuredInputMa699, CVelmorImageRecord, 699)                                 \
  X(CVelmorParmErrorMa700, CVelmorErrorRecord, 700)

#define KIV_DECLARE_VELMOR_RECORD(Name, Base, id) KIV_CONSTRUCTOR_ONLY_PARM(Name, Base, double)
KIV_VELMOR_RECORDS(KIV_DECLARE_VELMOR_RECORD)
#undef KIV_DECLARE_VELMOR_RECORD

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
