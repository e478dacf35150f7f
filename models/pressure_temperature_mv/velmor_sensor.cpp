// Velmor sensor class, range limits and engineering units.

#include "models/pressure_temperature_mv/velmor_sensor.h"

#include <cstdlib>

#include "catalogue/velmor_sensor_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/exceptions.h"
#include "core/host.h"
#include "core/stringx.h"
#include "wizard/sensor_table.h"

using namespace parm_result;

namespace {

constexpr uint16_t kRangeParameters[] = {catalogue_id::kLowerRangeValue, catalogue_id::kSpan,
                                         catalogue_id::kUpperRangeValue,
                                         catalogue_id::kUpperRangeLimit,
                                         catalogue_id::kLowerRangeLimit, catalogue_id::kGrossStatus};

// The units class (ClassifyValue) a sensor class needs: 0 temperature, 1 voltage,
// 2 resistance; -1 for none (absent or unknown sensor class).
int UnitsClassFor(int16_t sensorClass) {
  switch (sensorClass) {
    case velmor_sensor_class::kThermocouple:
    case velmor_sensor_class::kRtd: return 0;
    case velmor_sensor_class::kOhms: return 2;
    case velmor_sensor_class::kMillivolts: return 1;
    default: return -1;
  }
}

}  // namespace

// ---- Sensor Type (the sensor class) -------------------------------------------------------

CVelmorParmSensorType::CVelmorParmSensorType(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                             int16_t initial)
    : CVelmorParm<CParmSensorType>(owner, link, languageCode) {
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_listedFlag = false;
  m_choiceTextBase = velmor_sensor_class::kTextBase;
  m_writeStepCount = kWriteSteps;
  InitChoice(initial, velmor_sensor_class::kUnknown);
}

int CVelmorParmSensorType::GetChoiceValues(std::vector<int16_t>& out) {
  out = {0, 1, 2, 3};
  return 4;
}

int CVelmorParmSensorType::GetLimits(std::vector<double>& out) { return ChoiceLimits(*this, out); }

DeviceResult CVelmorParmSensorType::DecodeChoice(uint8_t byte, int16_t& out) {
  out = static_cast<int16_t>((byte >> 5) & 0x03);
  return kDone;
}

DeviceResult CVelmorParmSensorType::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value >= 0 && value <= 3 ? static_cast<uint8_t>(value << 5) : 0x00;
  return kDone;
}

bool CVelmorParmSensorType::IsValidChoice(int16_t value) { return value >= 0 && value <= 3; }

bool CVelmorParmSensorType::IsValidText(std::string& text) {
  int16_t choice = 0;
  if (TextToChoice(choice, m_choiceTextBase, text) != kDone) return false;
  return IsValidChoice(choice);
}

DeviceResult CVelmorParmSensorType::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  if (m_link->TestDatabaseBits(velmor_sensor_class::kImageByte, 1)) {
    DecodeChoice(*m_link->GetDatabaseByte(velmor_sensor_class::kImageByte), m_choice);
    m_status = PARM_VALID;
  } else {
    m_choice = velmor_sensor_class::kAbsent;
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}

void CVelmorParmSensorType::NotifyChanged() {
  m_changed = true;
  for (uint16_t id : {units_parm_id::kEngUnitsPv1, catalogue_id::kLowerRangeValue,
                      catalogue_id::kSpan, catalogue_id::kUpperRangeValue,
                      catalogue_id::kUpperRangeLimit, catalogue_id::kLowerRangeLimit,
                      group_id::kPvInput}) {
    if (CParameter* dependent = FindParameter(id)) dependent->NotifyAndRecalc();
  }
}

DeviceResult CVelmorParmSensorType::BuildWriteRequest1() {
  return SensorFrameAs(catalogue_id::kSensorType);
}

DeviceResult CVelmorParmSensorType::ParseWriteReply1() { return VelmorWriteReply(); }

void CVelmorParmSensorType::EndWrite(DeviceResult result) {
  m_writeState = result;
  NotifyChanged();
  if (m_link != nullptr) m_link->SetBusy(0);
}

DeviceResult CVelmorParmSensorType::WriteTick() {
  if (m_writeState != PARM_OP_RUNNING || m_step < 3) return CParmSensorType::WriteTick();
  if (m_link == nullptr) {
    m_writeState = kOffline;
    return kDone;
  }
  switch (m_step) {
    case 3:
      if (m_link->GetState() != LINK_HELD) return kDone;
      if (m_link->GetSequenceState(false) == SEQUENCE_IDLE) {
        m_link->StartSequence(kSequenceModeSensor);
        m_step = 4;
      } else {
        EndWrite(kInvalidOperation);
      }
      return kDone;
    case 4: {
      const short state = m_link->GetSequenceState(true);
      if (state == SEQUENCE_RUNNING) return kDone;
      if (state == SEQUENCE_DONE) {
        if (m_owner != nullptr) m_owner->RenewHeldImage();
        RefreshRangeParameters();
        m_step = 5;
      } else {
        EndWrite(kAborted);
      }
      return kDone;
    }
    default:
      if (AreRangeParametersRead()) EndWrite(kDone);
      return kDone;
  }
}

void CVelmorParmSensorType::RefreshRangeParameters() {
  for (uint16_t id : kRangeParameters) {
    if (CParameter* dependent = FindParameter(id)) dependent->MarkUnread();
  }
}

bool CVelmorParmSensorType::AreRangeParametersRead() {
  for (uint16_t id : kRangeParameters) {
    CParameter* dependent = FindParameter(id);
    if (dependent != nullptr && dependent->GetStatus(0) == PARM_UNREAD) return false;
  }
  return true;
}

// ---- Range limits ---------------------------------------------------------------------------

DeviceResult ComputeVelmorLimit(CDevObj* owner, bool upper, double& out) {
  if (owner == nullptr) return 1;
  CParameter* limit = owner->GetParameter(upper ? catalogue_id::kUpperRangeLimit
                                                : catalogue_id::kLowerRangeLimit);
  try {
    if (auto* url = dynamic_cast<CVelmorParmUpperRangeLimit*>(limit)) return url->ComputeSensorUpperLimit(out);
    if (auto* lrl = dynamic_cast<CVelmorParmLowerRangeLimit*>(limit)) return lrl->ComputeSensorLowerLimit(out);
  } catch (const CDatabaseException&) {
    // A custom sensor file that cannot be read gives no limit, as an unknown sensor gives
    // none. The range values' checks ask for it inside a write; the limits' own
    // recalculation reports the file once.
  }
  return 1;
}

template <class Base>
CVelmorRangeLimit<Base>::CVelmorRangeLimit(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                           double initial, bool upper, unsigned imageByte)
    : CSingleWire<CVelmorParm<Base>>(owner, link, languageCode),
      m_upper(upper),
      m_imageByte(imageByte) {
  this->m_access = PARM_READABLE;
  this->m_unitsParameterId = units_parm_id::kEngUnitsPv1;
  this->InitNumber(initial);
}

template <class Base>
DeviceResult CVelmorRangeLimit<Base>::DecodeFromUpload() {
  if (!ImageReady(this->m_status, this->m_link)) return kDone;
  if (this->m_link->TestDatabaseBits(m_imageByte, 4)) {
    this->DecodeNumber(this->m_link->GetDatabaseByte(m_imageByte), this->m_number);
    this->m_status = this->m_number == kNoNumberThreshold ? PARM_UNKNOWN : PARM_VALID;
  } else {
    this->m_number = kNoNumberThreshold;
    this->m_status = PARM_UNKNOWN;
  }
  this->NotifyChanged();
  return kDone;
}

template <class Base>
DeviceResult CVelmorRangeLimit<Base>::Recalc() {
  double computed = 0.0;
  DeviceResult answer = 1;
  try {
    answer = ComputeSensorLimit(computed);
  } catch (const CDatabaseException& e) {
    // A custom sensor file that cannot be read: the recalculation runs on every step of the
    // device object's poll, so the failure must not leave it. The limit stays as it is and
    // the failure is logged once for each sensor name.
    std::string name;
    if (CParameter* sensor = this->FindParameter(group_id::kSensorType638)) {
      sensor->GetValueTextEx(name, 3);
    }
    if (name != m_unreadableSensor) {
      m_unreadableSensor = name;
      Host().AppendLog(e.what());
    }
    return kDone;
  }
  m_unreadableSensor.clear();
  if (answer == kDone && computed != this->m_number) {
    this->m_number = computed;
    this->m_status = PARM_VALID;
    this->NotifyChanged();
  }
  return kDone;
}

template <class Base>
DeviceResult CVelmorRangeLimit<Base>::ComputeSensorLimit(double& out) {
  CParameter* sensor = this->FindParameter(group_id::kSensorType638);
  if (sensor == nullptr) return 1;
  std::string name;
  if (sensor->GetValueTextEx(name, 3) != kDone) return 1;
  if (name.empty() || name == kUnknownValueText) {
    if (this->m_number != PARM_NO_VALUE || this->m_status != PARM_UNKNOWN) {
      this->m_number = PARM_NO_VALUE;
      this->m_status = PARM_UNKNOWN;
      this->NotifyChanged();
    }
    return 1;
  }
  if (name == Host().LoadString(velmor_sensor::kCustomNameString)) return 1;
  uint8_t code = 0;
  sensor->EncodeText(name, &code);
  if (code == velmor_sensor::kCustomCode) {
    out = CustomLimit(name);
  } else {
    out = m_upper ? velmor_sensor::UpperLimit(code) : velmor_sensor::LowerLimit(code);
  }
  return kDone;
}

template <class Base>
double CVelmorRangeLimit<Base>::CustomLimit(const std::string& sensorName) {
  CSensorDatabase database;
  database.Load(sensorName);
  const unsigned section = velmor_sensor_class::kConfigurationSection;
  int segments = 1;
  if (m_upper) {
    CStringX count;
    database.GetSegmentCount(count);
    segments = std::atoi(count.Str().c_str());
  }
  if (database.GetRowCount(section) < 1) {
    std::string message = Host().LoadString(velmor_sensor_class::kCannotLoadMessage);
    CStringX text(message);
    text.Replace("%1", Host().LoadString(section));
    text.Replace("%2", sensorName);
    Host().MessageBox(text.Str(), mb::kOk, velmor_sensor_class::kCannotLoadMessage);
  }
  auto row = [&](int index) {
    CStringX label;
    double number = 0.0;
    database.GetValue(section, static_cast<uint16_t>(index), label, number);
    return number;
  };
  const int n = m_upper ? segments : 1;
  const double x = m_upper ? row(n) : row(0);
  const double a = row(4 * n + 3);
  const double b = row(4 * n + 4);
  const double c = row(4 * n + 5);
  const double d = row(4 * n + 6);
  const double limit = ((a * x + b) * x + c) * x + d;
  std::string text;
  return this->ParseNumber(this->FormatNumber(limit, text));
}

template <class Base>
DeviceResult CVelmorRangeLimit<Base>::BuildWriteRequest1() {
  CParameter* partner = this->FindParameter(m_upper ? catalogue_id::kLowerRangeLimit
                                                    : catalogue_id::kUpperRangeLimit);
  if (partner == nullptr) return kMissingParameter;
  double other = 0.0;
  if (partner->GetNumberEx(other, 3) != kDone) return kIncompleteData;
  BuildChecksumFrame(this->m_request, velmor_frame::kWriteIdentity, 12, 14);
  wire::PutSingle(m_upper ? other : this->m_pendingNumber, &this->m_request[3]);
  wire::PutSingle(m_upper ? this->m_pendingNumber : other, &this->m_request[7]);
  SealChecksumFrame(this->m_request);
  return kDone;
}

template <class Base>
DeviceResult CVelmorRangeLimit<Base>::ParseWriteReply1() {
  return this->VelmorWriteReply();
}

template class CVelmorRangeLimit<CParmUpperRangeLimit>;
template class CVelmorRangeLimit<CParmLowerRangeLimit>;

CVelmorParmUpperRangeLimit::CVelmorParmUpperRangeLimit(CDevObj* owner, CCommObj* link,
                                                       uint16_t languageCode, double initial)
    : CVelmorRangeLimit<CParmUpperRangeLimit>(owner, link, languageCode, initial, true, kImageByte) {}

double CVelmorParmUpperRangeLimit::GetScale(uint16_t) {
  double limit = PARM_NO_VALUE;
  ComputeSensorLimit(limit);
  return limit;
}

CVelmorParmLowerRangeLimit::CVelmorParmLowerRangeLimit(CDevObj* owner, CCommObj* link,
                                                       uint16_t languageCode, double initial)
    : CVelmorRangeLimit<CParmLowerRangeLimit>(owner, link, languageCode, initial, false, kImageByte) {}

double CVelmorParmLowerRangeLimit::GetOffset(uint16_t) {
  double limit = PARM_NO_VALUE;
  ComputeSensorLimit(limit);
  return limit;
}

DeviceResult CVelmorParmLowerRangeLimit::ToInternal(double display, double& internal) {
  return VelmorUnitsConvert(m_owner, display, internal, false);
}

DeviceResult CVelmorParmLowerRangeLimit::ToDisplay(double internal, double& display) {
  return VelmorUnitsConvert(m_owner, internal, display, true);
}

// ---- Engineering Units PV1 --------------------------------------------------------------------

CVelmorParmEngUnits::CVelmorParmEngUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                         int16_t initial)
    : CTemperatureEngUnits(owner, link, languageCode) {
  m_access = PARM_READABLE | PARM_WRITABLE;
  LoadUnits(unit_tables::kTemperature);
  InitChoice(initial, unit_index::kNone);
  m_pendingChoice = unit_index::kDegC;
}

bool CVelmorParmEngUnits::SensorClass(int16_t& sensorClass) const {
  CParameter* sensor = FindParameter(catalogue_id::kSensorType);
  return sensor != nullptr && sensor->GetChoiceEx(sensorClass, 1) == kDone;
}

int CVelmorParmEngUnits::GetChoiceValues(std::vector<int16_t>& out) {
  int16_t sensorClass = 0;
  if (!SensorClass(sensorClass)) {
    out = {13, 14, 15, 16, 17, 18, 19};
  } else {
    switch (UnitsClassFor(sensorClass)) {
      case 0: out = {13, 14, 15, 16}; break;
      case 1: out = {17, 18}; break;
      case 2: out = {19}; break;
      default: out.clear(); break;
    }
  }
  return static_cast<int>(out.size());
}

bool CVelmorParmEngUnits::IsValidChoice(int16_t value) {
  int16_t sensorClass = 0;
  if (!SensorClass(sensorClass)) return true;
  const int needed = UnitsClassFor(sensorClass);
  if (needed < 0) return false;
  return ClassifyValue(value) == needed;
}

bool CVelmorParmEngUnits::IsValidText(std::string& text) {
  std::vector<int16_t> values;
  GetChoiceValues(values);
  for (int16_t value : values) {
    std::string name;
    if (ChoiceToText(name, unit_index::kTextBase, value) == kDone && name == text) {
      return IsValidChoice(value);
    }
  }
  return false;
}

DeviceResult CVelmorParmEngUnits::DecodeFromUpload() {
  if (!TakeCachedUnits()) return kDone;
  if (!(m_status & PARM_VALID)) TakeProgramDefault();
  NotifyChanged();
  return kDone;
}

DeviceResult CVelmorParmEngUnits::Recalc() {
  if (m_status == PARM_UNAVAILABLE) return kDone;
  int16_t sensorClass = 0;
  if (!SensorClass(sensorClass)) return kDone;
  const int current = ClassifyValue(m_choice);
  switch (sensorClass) {
    case velmor_sensor_class::kThermocouple:
    case velmor_sensor_class::kRtd:
      if (current != 0) {
        m_choice = unit_index::kDegC;
        m_status = PARM_VALID;
      }
      break;
    case velmor_sensor_class::kOhms:
      if (current != 2) {
        m_choice = unit_index::kOhm;
        m_status = PARM_VALID;
      }
      break;
    case velmor_sensor_class::kMillivolts:
      if (current != 1) {
        m_choice = unit_index::kMillivolt;
        m_status = PARM_VALID;
      }
      break;
    default:
      m_choice = unit_index::kDegC;
      m_status = PARM_VALID;
      break;
  }
  return kDone;
}

void CVelmorParmEngUnits::NotifyChanged() {
  m_changed = true;
  for (uint16_t id : {catalogue_id::kLowerRangeValue, catalogue_id::kSpan,
                      catalogue_id::kUpperRangeValue, catalogue_id::kUpperRangeLimit,
                      catalogue_id::kLowerRangeLimit, group_id::kPvInput}) {
    if (CParameter* dependent = FindParameter(id)) dependent->NotifyAndRecalc();
  }
}
