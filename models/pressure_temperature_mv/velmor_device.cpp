// CDevObjVelmor: the Velmor parameter set in construction order.

#include "models/pressure_temperature_mv/velmor_device.h"

#include "core/comm_obj.h"
#include "core/device_classes.h"
#include "core/host.h"
#include "models/pressure_temperature_mv/velmor_core.h"
#include "models/pressure_temperature_mv/velmor_download.h"
#include "models/pressure_temperature_mv/velmor_frames.h"
#include "models/pressure_temperature_mv/velmor_io.h"
#include "models/pressure_temperature_mv/velmor_records.h"
#include "models/pressure_temperature_mv/velmor_segments.h"
#include "models/pressure_temperature_mv/velmor_sensor.h"

KIV_IMPLEMENT_DEVICE_CLASS(CDevObjVelmor)

namespace {
constexpr double kNone = 1e38;          // numbers of the general parameters
constexpr double kRecordNone = 1.1e38;  // numbers and calibration values built before Damping
}  // namespace

CDevObjVelmor::CDevObjVelmor(CStatusSink* sink, CCommObj* link, bool keep)
    : CDevObjVelmor(sink, static_cast<uint16_t>(Host().LanguageCode()), link, keep) {}

CDevObjVelmor::CDevObjVelmor(CStatusSink* sink, uint16_t languageCode, CCommObj* link, bool keep)
    : CTemperatureDevObj(sink, link) {
  Build(languageCode);
  if (link != nullptr) AttachLink(keep);
}

CDevObjVelmor::~CDevObjVelmor() = default;

void CDevObjVelmor::AddAt(CParameter* parameter, uint16_t slot) {
  m_parameters.push_front(parameter);
  if (slot < parm_id::kTableSize && m_table[slot] == nullptr) m_table[slot] = parameter;
}

void CDevObjVelmor::Build(uint16_t lang) {
  CCommObj* link = m_link;
  auto add = [this](CParameter* parameter) { AddParameter(parameter, true); };
  add(new CVelmorParmCalibrationDate(this, link, lang, kUnknownValueText));
  add(new CVelmorParmCjtError(this, link, lang, kRecordNone));
  add(new CVelmorParmMeasuredTemperature(this, link, lang, kRecordNone));
  add(new CVelmorParmTempOfTerminal(this, link, lang, kRecordNone));
  add(new CVelmorParmErrorMa700(this, link, lang, kRecordNone));
  add(new CVelmorParmInputSignalMa698(this, link, lang, kRecordNone));
  add(new CVelmorParmMeasuredInputMa699(this, link, lang, kRecordNone));
  add(new CVelmorParmErrorMa(this, link, lang, kRecordNone));
  add(new CVelmorParmInputSignalMa(this, link, lang, kRecordNone));
  add(new CVelmorParmMeasuredInputMa(this, link, lang, kRecordNone));
  add(new CVelmorParmErrorOhms694(this, link, lang, kRecordNone));
  add(new CVelmorParmInputSignalOhms692(this, link, lang, kRecordNone));
  add(new CVelmorParmMeasuredInputOhms693(this, link, lang, kRecordNone));
  add(new CVelmorParmErrorOhms(this, link, lang, kRecordNone));
  add(new CVelmorParmInputSignalOhms(this, link, lang, kRecordNone));
  add(new CVelmorParmMeasuredInputOhms(this, link, lang, kRecordNone));
  add(new CVelmorParmErrorMv688(this, link, lang, kRecordNone));
  add(new CVelmorParmInputSignalMv686(this, link, lang, kRecordNone));
  add(new CVelmorParmMeasuredInputMv687(this, link, lang, kRecordNone));
  add(new CVelmorParmErrorMv(this, link, lang, kRecordNone));
  add(new CVelmorParmInputSignalMv(this, link, lang, kRecordNone));
  add(new CVelmorParmMeasuredInputMv(this, link, lang, kRecordNone));
  add(new CVelmorParmSensorConfiguration(this, link, lang, 2));
  add(new CVelmorParmType(this, link, lang, 3));
  AddAt(new CVelmorParmClearOutput680(this, link, lang), kClearOutput680Slot);
  add(new CVelmorParmOutputCalibrationC100(this, link, lang, kRecordNone));
  add(new CVelmorParmOutputCalibrationC0(this, link, lang, kRecordNone));
  add(new CVelmorParmReversePolynomialD(this, link, lang, kRecordNone));
  add(new CVelmorParmReversePolynomialC(this, link, lang, kRecordNone));
  add(new CVelmorParmReversePolynomialB(this, link, lang, kRecordNone));
  add(new CVelmorParmReversePolynomialA(this, link, lang, kRecordNone));
#define KIV_VELMOR_SEGMENT(k)                                        \
  add(new CVelmorParmSegment##k##D(this, link, lang, kRecordNone));  \
  add(new CVelmorParmSegment##k##C(this, link, lang, kRecordNone));  \
  add(new CVelmorParmSegment##k##B(this, link, lang, kRecordNone));  \
  add(new CVelmorParmSegment##k##A(this, link, lang, kRecordNone));
  KIV_VELMOR_SEGMENT(6) KIV_VELMOR_SEGMENT(5) KIV_VELMOR_SEGMENT(4)
  KIV_VELMOR_SEGMENT(3) KIV_VELMOR_SEGMENT(2) KIV_VELMOR_SEGMENT(1)
#undef KIV_VELMOR_SEGMENT
  add(new CVelmorParmSegmentLimit7(this, link, lang, kRecordNone));
  add(new CVelmorParmSegmentLimit6(this, link, lang, kRecordNone));
  add(new CVelmorParmSegmentLimit5(this, link, lang, kRecordNone));
  add(new CVelmorParmSegmentLimit4(this, link, lang, kRecordNone));
  add(new CVelmorParmSegmentLimit3(this, link, lang, kRecordNone));
  add(new CVelmorParmSegmentLimit2(this, link, lang, kRecordNone));
  add(new CVelmorParmSegmentLimit1(this, link, lang, kRecordNone));
  add(new CVelmorParmInputGain(this, link, lang, 0));
  add(new CVelmorParmInputCalibrationB(this, link, lang, kRecordNone));
  add(new CVelmorParmInputCalibrationA(this, link, lang, kRecordNone));
  add(new CVelmorParmPvOutputCurrent(this, link, lang, kNone));
  add(new CVelmorParmSensorType638(this, link, lang, 255));
  add(new CVelmorParmFailsafeRangeLow(this, link, lang, kRecordNone));
  add(new CVelmorParmFailsafeRangeHigh(this, link, lang, kRecordNone));
  add(new CVelmorParmUnderRange(this, link, lang, kRecordNone));
  add(new CVelmorParmOverRange(this, link, lang, kRecordNone));
  add(new CVelmorParmDamping(this, link, lang, kNone));
  add(new CVelmorParmFirmwareVersion(this, link, lang, kUnknownValueText));
  add(new CVelmorParmSerialNumber(this, link, lang, kUnknownValueText));
  add(new CVelmorParmPvOutput(this, link, lang));
  add(new CVelmorParmPvInput(this, link, lang, kNone));
  add(new CVelmorParmSv(this, link, lang));
  add(new CVelmorParmDetailStatus(this, link, lang));
  add(new CVelmorParmGrossStatus(this, link, lang));
  add(new CVelmorParmFailsafeAnalogDirection(this, link, lang, 2));
  add(new CVelmorParmNotes(this, link, lang, kUnknownValueText));
  add(new CVelmorParmSetOutput(this, link, lang));
  add(new CVelmorParmClearOutput(this, link, lang));
  add(new CVelmorParmResetCorrect(this, link, lang));
  add(new CVelmorParmDownload(this, link, lang));
  add(new CVelmorParmReference(this, link, lang, kUnknownValueText));
  add(new CVelmorParmTagId(this, link, lang, kUnknownValueText));
  add(new CVelmorParmSensorType(this, link, lang, 21));
  add(new CVelmorParmTransmitterType(this, link, lang, 6));
  add(new CVelmorParmUpperRangeValue(this, link, lang, kNone));
  add(new CVelmorParmSpan(this, link, lang, kNone));
  add(new CVelmorParmLowerRangeValue(this, link, lang, kNone));
  add(new CVelmorParmLowerRangeLimit(this, link, lang, kNone));
  add(new CVelmorParmUpperRangeLimit(this, link, lang, kNone));
  add(new CVelmorParmEngUnits(this, link, lang, 13));
  add(new CVelmorParmSensorBreakDet(this, link, lang, 2));
  add(new CVelmorParmLineFilter(this, link, lang, 2));
  add(new CVelmorParmUpload(this, link, lang));
  add(new CVelmorParmCjtUnits(this, link, lang, 13));
}

void CDevObjVelmor::Serialize(CArchive& archive) {
  if (!archive.IsStoring()) {
    // The range limits are read before the sensor name, and the records read in between
    // announce themselves to them. A new object's sensor name is a valid empty text, for
    // which the limits make themselves unknown: a custom sensor's stored limits were lost,
    // and "Custom", read afterwards, leaves them as they are. Until its own record is read
    // the sensor name is unknown, which leaves the limits alone.
    if (CParameter* sensor = GetParameter(group_id::kSensorType638)) sensor->ResetValue();
  }
  CTemperatureDevObj::Serialize(archive);
}

bool RegisterVelmorDeviceClass() { return RegisterDeviceType<CDevObjVelmor>(device_document::kTypeVelmor); }

std::vector<CDevObj::HardwareValue> CDevObjVelmor::GetHardwareValues() const {
  constexpr uint16_t kSensorType = 21, kSensorName = 638;
  // Both sensor values are named "Sensor Type"; the question tells them apart as the sensor
  // class (thermocouple, rtd, ohms, mv) and the sensor by its name.
  constexpr unsigned kSensorClassLine = 31118, kSensorNameLine = 31119;
  return {{kSensorType, kVelmorSensorFrameValues, kSensorClassLine},
          {kSensorName, kVelmorSensorFrameValues, kSensorNameLine}};
}

std::vector<uint16_t> CDevObjVelmor::GetExportedUnlisted() const {
  // The download sends the sensor in one request: its class (21) and name (638) with the
  // line filter and the input gain (644); the sensor configuration (682) says whether the
  // name is a custom sensor's file. A file that gave only the name would leave the others
  // unknown in a new document, whose download then leaves the sensor request out, so the
  // meter would keep its own sensor. Deriving them from the name instead would lose a
  // gain the technician chose and cannot say a custom sensor's class: the file carries all
  // four, as the document holds them. The class and the name share the display name
  // "Sensor Type"; in id order the class comes first, and an import gives the rows of a
  // name to the parameters of that name in id order. (A custom sensor's segment table
  // travels as its sensor file, which the name names.)
  constexpr uint16_t kSensorClass = 21, kInputGain = 644, kSensorConfiguration = 682;
  return {kSensorClass, kInputGain, kSensorConfiguration};
}
