// Velmor calibration-check records, Velmor Type, Sensor Configuration and Clear Output 680.

#include "models/pressure_temperature_mv/velmor_records.h"

#include "core/comm_obj.h"
#include "core/host.h"

using namespace parm_result;

namespace {

// Ids 683-700: the check points of each quantity and their errors.
constexpr VelmorRecordSpec kRecords[] = {
    {683, 36402, 320, 0, 0, "%.6g"},     {684, 36400, 312, 0, 0, "%.6g"},
    {685, 36401, 0, 684, 683, "%.4g"},   {686, 36402, 324, 0, 0, "%.7g"},
    {687, 36400, 316, 0, 0, "%.7g"},     {688, 36401, 0, 687, 686, "%.4g"},
    {689, 36406, 336, 0, 0, "%.7g"},     {690, 36404, 328, 0, 0, "%.7g"},
    {691, 36405, 0, 690, 689, "%.4g"},   {692, 36406, 340, 0, 0, "%.7g"},
    {693, 36404, 332, 0, 0, "%.7g"},     {694, 36405, 0, 693, 692, "%.4g"},
    {695, 36410, 352, 0, 0, "%.5g"},     {696, 36408, 344, 0, 0, "%.5g"},
    {697, 36409, 0, 696, 695, "%.4g"},   {698, 36410, 356, 0, 0, "%.6g"},
    {699, 36408, 348, 0, 0, "%.6g"},     {700, 36409, 0, 699, 698, "%.4g"},
};

const VelmorRecordSpec& Desc(uint16_t id) { return kRecords[id - 683]; }

}  // namespace

// ---- Image records --------------------------------------------------------------------------

std::string& CVelmorImageRecord::FormatNumber(double x, std::string& out) const {
  out = FormatShortNumber(*this, x, m_spec.format, ".0000");
  return out;
}

DeviceResult CVelmorImageRecord::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  double value = PARM_NO_VALUE;
  if (m_link->TestDatabaseBits(m_spec.imageByte, 4)) {
    value = wire::GetSingle(m_link->GetDatabaseByte(m_spec.imageByte));
  }
  if (IsNoNumber(value)) {
    m_number = PARM_NO_VALUE;
    m_status = PARM_UNKNOWN;
  } else {
    m_number = value;
    m_status = PARM_VALID;
  }
  NotifyChanged();
  return kDone;
}

// ---- Errors ---------------------------------------------------------------------------------------

DeviceResult CVelmorErrorRecord::ToDisplay(double, double& display) {
  CParameter* measured = FindParameter(m_spec.measuredId);
  CParameter* signal = FindParameter(m_spec.signalId);
  DeviceResult result = kDone;
  double first = 0.0;
  double second = 0.0;
  if (measured == nullptr || signal == nullptr) {
    result = kMissingParameter;
  } else if (measured->GetNumberEx(first, 3) != kDone || signal->GetNumberEx(second, 3) != kDone) {
    result = kDataInaccessible;
  }
  if (result < 100) {
    m_number = first - second;
    m_status = PARM_VALID;
  } else {
    m_number = PARM_NO_VALUE;
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  display = m_number;
  return result;
}

#define KIV_DEFINE_VELMOR_RECORD(Name, Base, id)                                            \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial)        \
      : Base(owner, link, languageCode, initial, Desc(id)) {}
KIV_VELMOR_RECORDS(KIV_DEFINE_VELMOR_RECORD)
#undef KIV_DEFINE_VELMOR_RECORD

// ---- CJT Error, terminal temperature, measured temperature, date ---------------------------------

CVelmorParmCjtError::CVelmorParmCjtError(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                         double initial)
    : CVelmorParm<CParmVelmorDerived>(owner, link, languageCode) {
  m_id = group_id::kCjtError;
  m_name = Host().LoadString(kNameString);
  InitLive();
  m_number = initial;
}

DeviceResult CVelmorParmCjtError::DecodeNumber(const uint8_t* source, double& out) {
  out = wire::GetSingle(source);
  return kDone;
}

DeviceResult CVelmorParmCjtError::ToDisplay(double internal, double& display) {
  display = internal;
  return kDone;
}

DeviceResult CVelmorParmCjtError::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  double value = PARM_NO_VALUE;
  if (m_link->TestDatabaseBits(kImageByte, 4)) DecodeNumber(m_link->GetDatabaseByte(kImageByte), value);
  m_number = IsNoNumber(value) ? PARM_NO_VALUE : value;
  m_status = IsNoNumber(value) ? PARM_UNKNOWN : PARM_VALID;
  NotifyChanged();
  return kDone;
}

CVelmorParmTempOfTerminal::CVelmorParmTempOfTerminal(CDevObj* owner, CCommObj* link,
                                                     uint16_t languageCode, double initial)
    : CVelmorParm<CParmTempOfTerminal>(owner, link, languageCode) {
  InitLive();
  m_number = initial;
}

CVelmorParmMeasuredTemperature::CVelmorParmMeasuredTemperature(CDevObj* owner, CCommObj* link,
                                                               uint16_t languageCode, double initial)
    : CVelmorParm<CParmMeasuredTemperature>(owner, link, languageCode) {
  InitLive();
  m_number = initial;
}

CVelmorParmCalibrationDate::CVelmorParmCalibrationDate(CDevObj* owner, CCommObj* link,
                                                       uint16_t languageCode,
                                                       const std::string& initial)
    : CVelmorParm<CParmCalibrationDate>(owner, link, languageCode) {
  m_access = PARM_READABLE;
  InitText(initial);
}

// ---- Type, sensor configuration, Clear Output 680 -------------------------------------------------

CVelmorParmType::CVelmorParmType(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial)
    : CVelmorParm<CParmVelmorType>(owner, link, languageCode) {
  m_access = Online() ? PARM_READABLE : PARM_READABLE | PARM_WRITABLE;
  InitChoice(initial, kUnknownChoice);
}

CVelmorParmSensorConfiguration::CVelmorParmSensorConfiguration(CDevObj* owner, CCommObj* link,
                                                               uint16_t languageCode,
                                                               int16_t initial)
    : CVelmorParm<CParmVelmorSensorConfiguration>(owner, link, languageCode) {
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_listedFlag = false;
  InitChoice(initial, kUnknownChoice);
}

CVelmorParmClearOutput680::CVelmorParmClearOutput680(CDevObj* owner, CCommObj* link,
                                                     uint16_t languageCode)
    : CVelmorParm<CParmClearOutput680>(owner, link, languageCode) {
  InitOnlineCommand();
}
