// Tamrel parameter file: constructors and the Tamrel behaviour of the model classes.

#include "models/pressure_temperature_mv/tamrel_members.h"

#include <iterator>

#include "catalogue/parameter_groups_support.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"

using namespace parm_result;

namespace {

constexpr uint16_t kReadWrite = PARM_READABLE | PARM_WRITABLE;
constexpr uint16_t kReadOnly = PARM_READABLE;
constexpr int16_t kUnknownTwo = 2;

// ---- Damping steps ---------------------------------------------------------------------------

constexpr int kDampingSteps = 10;
constexpr uint8_t kDampingCodeStep = 3;
constexpr uint8_t kDampingCodeMask = 0x7F;
constexpr double kDampingSeconds[kDampingSteps] = {0.0, 0.3, 0.7, 1.5, 3.1,
                                                   6.3, 12.7, 25.5, 51.1, 102.3};
// A value at or above bound i (and below bound i + 1) takes step i + 1.
constexpr double kDampingBounds[kDampingSteps - 1] = {0.15, 0.5, 1.1, 2.3, 4.7,
                                                      9.5, 19.1, 38.3, 76.7};
constexpr uint8_t kDampingWrite = 0x31;

// ---- Sensor list ----------------------------------------------------------------------------

struct SensorRow {
  uint8_t code;
  int sensorClass;
};

// Indexed by the choice value 0 to 21.
constexpr SensorRow kSensors[] = {
    {0x00, tamrel::kThermocouple}, {0x01, tamrel::kThermocouple},
    {0x02, tamrel::kThermocouple}, {0x03, tamrel::kThermocouple},
    {0x04, tamrel::kThermocouple}, {0x05, tamrel::kThermocouple},
    {0x06, tamrel::kThermocouple}, {0x07, tamrel::kThermocouple},
    {0x0B, tamrel::kRtd},          {0x0D, tamrel::kMillivoltInput},
    {0x11, tamrel::kRtd},          {0x12, tamrel::kRtd},
    {0x13, tamrel::kRtd},          {0x14, tamrel::kRtd},
    {0x16, tamrel::kRtd},          {0x17, tamrel::kRtd},
    {0x18, tamrel::kRtd},          {0x19, tamrel::kThermocouple},
    {0x1A, tamrel::kThermocouple}, {0x1B, tamrel::kThermocouple},
    {0x1C, tamrel::kResistanceInput}, {0x1E, tamrel::kThermocouple},
};
constexpr int16_t kSensorCount = static_cast<int16_t>(std::size(kSensors));
static_assert(kSensorCount == 22);
constexpr uint8_t kSensorCodeMask = 0x1F;

bool IsListedSensor(int16_t value) { return value >= 0 && value < kSensorCount; }

// ---- Units ---------------------------------------------------------------------------------

constexpr const auto& kUnits = unit_tables::kTamrelTemperature;

bool IsTamrelUnit(int16_t value) {
  return value >= unit_index::kDegC && value <= unit_index::kOhm;
}

// The code a units class falls back to.
int16_t DefaultUnitOf(int unitsClass) {
  switch (unitsClass) {
    case tamrel::kVoltageUnits: return unit_index::kMillivolt;
    case tamrel::kResistanceUnits: return unit_index::kOhm;
    default: return unit_index::kDegC;
  }
}

// Parameters whose values follow Sensor Type, Output and Engineering Units PV1.
constexpr uint16_t kUnitsFollowers[] = {catalogue_id::kLowerRangeValue, catalogue_id::kSpan,
                                        catalogue_id::kUpperRangeValue,
                                        catalogue_id::kUpperRangeLimit,
                                        catalogue_id::kLowerRangeLimit, catalogue_id::kPvInput,
                                        group_id::kHighPv, group_id::kLowPv};
// What the re-read after a sensor or output write waits for.
constexpr uint16_t kRereadDependants[] = {catalogue_id::kLowerRangeValue, catalogue_id::kSpan,
                                          catalogue_id::kUpperRangeValue,
                                          catalogue_id::kUpperRangeLimit,
                                          catalogue_id::kLowerRangeLimit,
                                          catalogue_id::kGrossStatus};

constexpr uint16_t kProcessTempText = 32580;
constexpr uint16_t kRawSensorOutputText = 32581;
constexpr uint16_t kExternalCjtText = 32582;
constexpr uint16_t kCjtText = 32583;

// The readable choice (mode 1) of the owner's parameter id.
bool ReadChoiceOf(const CParameter& self, uint16_t id, int16_t& out) {
  CDevObj* owner = self.GetOwner();
  CParameter* other = owner != nullptr ? owner->GetParameter(id) : nullptr;
  return other != nullptr && other->GetChoiceEx(out, 1) == kDone;
}

// The sensor class and Output choice; false when either cannot be read.
bool SensorAndOutput(const CParameter& self, int& sensorClass, int16_t& output) {
  CDevObj* owner = self.GetOwner();
  CParameter* sensor = owner != nullptr ? owner->GetParameter(catalogue_id::kSensorType) : nullptr;
  int16_t choice = 0;
  if (sensor == nullptr || sensor->GetChoiceEx(choice, 1) != kDone) return false;
  if (!ReadChoiceOf(self, group_id::kOutput, output)) return false;
  sensorClass = sensor->ClassifyValue(choice);
  return true;
}

}  // namespace

int TamrelUnitsClassFor(int sensorClass, int16_t output) {
  const bool linear = output == tamrel::kLinearOutput;
  switch (sensorClass) {
    case tamrel::kThermocouple: return linear ? tamrel::kTemperatureUnits : tamrel::kVoltageUnits;
    case tamrel::kRtd: return linear ? tamrel::kTemperatureUnits : tamrel::kResistanceUnits;
    case tamrel::kMillivoltInput: return tamrel::kVoltageUnits;
    case tamrel::kResistanceInput: return tamrel::kResistanceUnits;
    default: return -1;
  }
}

// ---- Constructors that only set the first status ---------------------------------------------

#define KIV_TAMREL_TEXT(Name)                                                                  \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, const std::string& initial) \
      : CTemperatureModelParm(owner, link, languageCode) {                                     \
    m_access = kReadWrite;                                                                     \
    InitText(initial);                                                                         \
  }
#define KIV_TAMREL_NUMBER(Name)                                                     \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial) \
      : CTemperatureModelParm(owner, link, languageCode) {                          \
    m_access = kReadWrite;                                                          \
    InitNumber(initial);                                                            \
  }
// Values that keep the catalogue's access (read-only).
#define KIV_TAMREL_READ_ONLY_NUMBER(Name)                                           \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial) \
      : CTemperatureModelParm(owner, link, languageCode) {                          \
    InitNumber(initial);                                                            \
  }
#define KIV_TAMREL_CHOICE(Name, unknown)                                             \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial) \
      : CTemperatureModelParm(owner, link, languageCode) {                           \
    m_access = kReadWrite;                                                           \
    InitChoice(initial, unknown);                                                    \
  }
#define KIV_TAMREL_READ_ONLY_CHOICE(Name, unknown)                                   \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initial) \
      : CTemperatureModelParm(owner, link, languageCode) {                           \
    InitChoice(initial, unknown);                                                    \
  }
#define KIV_TAMREL_MEASURED(Name)                                                   \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial) \
      : CTemperatureModelParm(owner, link, languageCode) {                          \
    InitMeasured(initial);                                                          \
  }
#define KIV_TAMREL_SAMPLED(Name)                                       \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode)    \
      : CTemperatureModelParm(owner, link, languageCode) {             \
    InitLive();                                                     \
  }
#define KIV_TAMREL_COMMAND(Name)                                       \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode)    \
      : CTemperatureModelParm(owner, link, languageCode) {             \
    InitOnlineCommand();                                                     \
  }
#define KIV_TAMREL_DISABLED_COMMAND(Name)                              \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode)    \
      : CTemperatureModelParm(owner, link, languageCode) {             \
    InitRuledCommand();                                             \
  }

KIV_TAMREL_TEXT(CTamrelParmTagId)
KIV_TAMREL_TEXT(CTamrelParmScratchPad)
KIV_TAMREL_TEXT(CTamrelParmReference)
KIV_TAMREL_TEXT(CTamrelParmNotes)
KIV_TAMREL_NUMBER(CTamrelParmLowerRangeValue)
KIV_TAMREL_READ_ONLY_NUMBER(CTamrelParmSpan)
KIV_TAMREL_NUMBER(CTamrelParmUpperRangeValue)
KIV_TAMREL_READ_ONLY_CHOICE(CTamrelParmTransmitterType, transmitter_type::kUnidentified)
KIV_TAMREL_CHOICE(CTamrelParmFailsafeLumacMode, 6)
KIV_TAMREL_CHOICE(CTamrelParmTesselMode, kUnknownTwo)
KIV_TAMREL_CHOICE(CTamrelParmPvType, CParmPvType::kUnknownChoice)
KIV_TAMREL_CHOICE(CTamrelParmColdJunctionCompensationSelection, CParmSelection::kUnknownChoice)
KIV_TAMREL_CHOICE(CTamrelParmTcFaultDetect, CParmSelection::kUnknownChoice)
KIV_TAMREL_CHOICE(CTamrelParmLineFilter, CParmSelection::kUnknownChoice)
KIV_TAMREL_CHOICE(CTamrelParmCommunicationMode, CParmCommunicationMode::kUnknownChoice)
KIV_TAMREL_CHOICE(CTamrelParmCriticalStatusLatching, tamrel_type::kUnknown)
KIV_TAMREL_CHOICE(CTamrelParmNamurConfiguration, tamrel_type::kUnknown)
KIV_TAMREL_MEASURED(CTamrelParmHighPv)
KIV_TAMREL_MEASURED(CTamrelParmLowPv)
KIV_TAMREL_SAMPLED(CTamrelParmGrossStatus)
KIV_TAMREL_COMMAND(CTamrelParmWriteToNonVolatileMemory)
KIV_TAMREL_COMMAND(CTamrelParmSetOutput)
KIV_TAMREL_COMMAND(CTamrelParmClearOutput)
KIV_TAMREL_COMMAND(CTamrelParmResetCorrect)
KIV_TAMREL_DISABLED_COMMAND(CTamrelParmCorrect0PctJumpCalibration)
KIV_TAMREL_DISABLED_COMMAND(CTamrelParmCorrect100PctJumpCalibration)
KIV_TAMREL_DISABLED_COMMAND(CTamrelParmSetLrv)
KIV_TAMREL_DISABLED_COMMAND(CTamrelParmSetSpan)
KIV_TAMREL_DISABLED_COMMAND(CTamrelParmCorrectLrv)
KIV_TAMREL_DISABLED_COMMAND(CTamrelParmCorrectSpan)
KIV_TAMREL_DISABLED_COMMAND(CTamrelParmCorrectInput)
KIV_TAMREL_DISABLED_COMMAND(CTamrelParmIncrement0PctCalibration)
KIV_TAMREL_DISABLED_COMMAND(CTamrelParmIncrement100PctCalibration)
KIV_TAMREL_DISABLED_COMMAND(CTamrelParmDecrement0PctCalibration)
KIV_TAMREL_DISABLED_COMMAND(CTamrelParmDecrement100PctCalibration)

#undef KIV_TAMREL_TEXT
#undef KIV_TAMREL_NUMBER
#undef KIV_TAMREL_CHOICE
#undef KIV_TAMREL_READ_ONLY_NUMBER
#undef KIV_TAMREL_READ_ONLY_CHOICE
#undef KIV_TAMREL_MEASURED
#undef KIV_TAMREL_SAMPLED
#undef KIV_TAMREL_COMMAND
#undef KIV_TAMREL_DISABLED_COMMAND

CTamrelParmFirmwareVersion::CTamrelParmFirmwareVersion(CDevObj* owner, CCommObj* link,
                                                       uint16_t languageCode,
                                                       const std::string& initial)
    : CTemperatureModelParm(owner, link, languageCode) {
  m_access = PARM_READABLE;
  InitText(initial);
}

CTamrelParmSerialNumber::CTamrelParmSerialNumber(CDevObj* owner, CCommObj* link,
                                                 uint16_t languageCode, const std::string& initial)
    : CTemperatureModelParm(owner, link, languageCode) {
  m_access = PARM_READABLE;
  InitText(initial);
}

// The device reports the failsafe direction (a jumper); a document may choose it.
CTamrelParmFailsafeAnalogDirection::CTamrelParmFailsafeAnalogDirection(CDevObj* owner,
                                                                       CCommObj* link,
                                                                       uint16_t languageCode,
                                                                       int16_t initial)
    : CTemperatureModelParm(owner, link, languageCode) {
  m_access = Online() ? kReadOnly : kReadWrite;
  InitChoice(initial, kUnknownTwo);
}

CTamrelParmExternalColdJunctionTemperature::CTamrelParmExternalColdJunctionTemperature(
    CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial)
    : CTemperatureModelParm(owner, link, languageCode) {
  m_access = kReadWrite;
  m_unitsParameterId = group_id::kSvUnits;
  InitNumber(initial);
}

CTamrelParmSvUnits::CTamrelParmSvUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                       int16_t initial)
    : CTemperatureModelParm(owner, link, languageCode) {
  m_access = kReadWrite;
  m_conversion.Load(std::span(kUnits).first(2));
  m_lowestChoice = unit_index::kDegC;
  m_highestChoice = unit_index::kDegF;
  InitChoice(initial, kUnknownUnit);
  m_pendingChoice = unit_index::kDegC;
}

// Write protection is a Pellix feature: offline it stays unavailable until the document's
// Tamrel Type says Pellix.
CTamrelParmPellixWriteProtect::CTamrelParmPellixWriteProtect(CDevObj* owner, CCommObj* link,
                                                             uint16_t languageCode, int16_t initial)
    : CTemperatureModelParm(owner, link, languageCode) {
  m_access = kReadWrite;
  InitChoice(initial, tamrel_type::kUnknown);
  if (!Online()) m_status = PARM_UNAVAILABLE;
}

template <class Base>
CTamrelPasswordParm<Base>::CTamrelPasswordParm(CDevObj* owner, CCommObj* link,
                                               uint16_t languageCode, const std::string& initial)
    : CTemperatureModelParm<Base>(owner, link, languageCode) {
  this->m_valueText = initial;
  this->m_pendingText = initial;
  this->m_status = this->Online() ? PARM_VALID : PARM_UNAVAILABLE;
}

template <class Base>
CTamrelPasswordParm<Base>::~CTamrelPasswordParm() {
  CTamrelPasswordParm<Base>::PushToLink();
}

template <class Base>
DeviceResult CTamrelPasswordParm<Base>::PushToLink() {
  if (this->m_link != nullptr && this->m_status == PARM_VALID &&
      this->m_valueText != kUnknownValueText) {
    this->m_link->SetCachedText(this->m_valueText, PARM_VALID, this->m_id);
  }
  return kDone;
}

template class CTamrelPasswordParm<CParmPassword>;
template class CTamrelPasswordParm<CParmChangedPassword>;

CTamrelParmPassword::CTamrelParmPassword(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                         const std::string& initial)
    : CTamrelPasswordParm(owner, link, languageCode, initial) {}

DeviceResult CTamrelParmPassword::DecodeFromUpload() {
  if (m_link == nullptr || !m_link->IsDatabaseLoaded()) {
    m_cacheChecked = false;
    return kDone;
  }
  if (m_cacheChecked) return kDone;
  CParameter* tag = FindParameter(catalogue_id::kTagId);
  std::string tagText;
  if (tag == nullptr || tag->GetStatusRaw() != PARM_VALID || tag->GetValueTextEx(tagText, 3) != kDone) {
    return kDone;
  }
  m_cacheChecked = true;
  std::string cachedTag;
  std::string cached;
  short status = 0;
  const bool same = m_link->GetCachedText(&cachedTag, &status, catalogue_id::kTagId) == 0 &&
                    cachedTag == tagText;
  TakeProgramDefault();
  if (same && m_link->GetCachedText(&cached, &status, m_id) == 0 && status == PARM_VALID) {
    m_valueText = cached;
  }
  NotifyChanged();
  return kDone;
}

CTamrelParmChangedPassword::CTamrelParmChangedPassword(CDevObj* owner, CCommObj* link,
                                                       uint16_t languageCode,
                                                       const std::string& initial)
    : CTamrelPasswordParm(owner, link, languageCode, initial) {}

// The hardware variant is what the device reports; a document may choose it.
CTamrelParmType::CTamrelParmType(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                 int16_t initial)
    : CTemperatureModelParm(owner, link, languageCode) {
  m_access = Online() ? kReadOnly : kReadWrite;
  InitChoice(initial, tamrel_type::kUnknown);
}

// ---- Damping -------------------------------------------------------------------------------

CTamrelParmDamping::CTamrelParmDamping(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                       double initial)
    : CTemperatureModelParm(owner, link, languageCode) {
  m_access = kReadWrite;
  m_lowerLimit = 0.0;
  m_upperLimit = tamrel::kDampingUpperSeconds;
  InitNumber(initial);
}

DeviceResult CTamrelParmDamping::DecodeCodedNumber(uint8_t code, double& out) {
  const uint8_t step = code & kDampingCodeMask;
  if (step % kDampingCodeStep != 0 || step / kDampingCodeStep >= kDampingSteps) {
    out = kNoNumberThreshold;
    return kDone;
  }
  out = kDampingSeconds[step / kDampingCodeStep];
  return kDone;
}

DeviceResult CTamrelParmDamping::EncodeCodedNumber(double value, uint8_t* destination) {
  int step = 0;
  while (step < kDampingSteps - 1 && value >= kDampingBounds[step]) ++step;
  *destination = static_cast<uint8_t>(step * kDampingCodeStep);
  return kDone;
}

DeviceResult CTamrelParmDamping::BuildWriteRequest1() {
  uint8_t code = 0;
  EncodeCodedNumber(m_pendingNumber, &code);
  FillFrame(m_request, {0x00, 0x03, 0x02, kDampingWrite, code});
  return kDone;
}

// ---- Sensor Type and Output: the write with the database re-read ---------------------------

template <class Base>
void CTamrelRereadWrite<Base>::MarkDependantsUnread() {
  for (uint16_t id : kRereadDependants) {
    if (CParameter* dependant = this->FindParameter(id)) dependant->MarkUnread();
  }
}

template <class Base>
bool CTamrelRereadWrite<Base>::DependantsRead() {
  for (uint16_t id : kRereadDependants) {
    CParameter* dependant = this->FindParameter(id);
    if (dependant != nullptr && dependant->GetStatusRaw() == PARM_UNREAD) return false;
  }
  return true;
}

template <class Base>
void CTamrelRereadWrite<Base>::EndWrite(DeviceResult result) {
  this->m_writeState = result;
  this->NotifyChanged();
  if (this->m_link != nullptr) this->m_link->SetBusy(0);
}

template <class Base>
void CTamrelRereadWrite<Base>::NotifyDependants() {
  this->m_changed = true;
  if (CParameter* units = this->FindParameter(group_id::kEngUnitsPv1)) units->NotifyAndRecalc();
  for (uint16_t id : kUnitsFollowers) {
    if (CParameter* follower = this->FindParameter(id)) follower->NotifyAndRecalc();
  }
}

template <class Base>
DeviceResult CTamrelRereadWrite<Base>::WriteTick() {
  // Steps 0 to 2 (commit, the frame and its reply) are the ordinary write steps.
  if (this->m_writeState != PARM_OP_RUNNING || this->m_step < 3) return Base::WriteTick();
  CCommObj* link = this->m_link;
  if (link == nullptr) {
    this->m_writeState = kOffline;
    return kDone;
  }
  switch (this->m_step) {
    case 3:
      if (link->GetState() != LINK_HELD) return kDone;
      if (link->GetSequenceState(false) == SEQUENCE_IDLE) {
        link->StartSequence(kSequenceModeReread);
        this->m_step = 4;
      } else {
        EndWrite(kInvalidOperation);
      }
      return kDone;
    case 4: {
      const short state = link->GetSequenceState(true);
      if (state == SEQUENCE_RUNNING) return kDone;
      if (state == SEQUENCE_DONE) {
        if (this->m_owner != nullptr) this->m_owner->RenewHeldImage();
        MarkDependantsUnread();
        this->m_step = 5;
      } else {
        EndWrite(kAborted);
      }
      return kDone;
    }
    default:
      if (DependantsRead()) EndWrite(kDone);
      return kDone;
  }
}

template class CTamrelRereadWrite<CTemperatureModelParm<CParmSensorType>>;
template class CTamrelRereadWrite<CTemperatureModelParm<CParmOutput>>;

// ---- Sensor Type ---------------------------------------------------------------------------

CTamrelParmSensorType::CTamrelParmSensorType(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                             int16_t initial)
    : CTamrelRereadWrite(owner, link, languageCode) {
  m_access = kReadWrite;
  m_choiceTextBase = tamrel::kSensorTextBase;
  m_writeStepCount = kWriteSteps;
  InitChoice(initial, tamrel::kUnknownSensor);
}

int CTamrelParmSensorType::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  for (int16_t value = 0; value < kSensorCount; ++value) out.push_back(value);
  return kSensorCount;
}

int CTamrelParmSensorType::GetLimits(std::vector<double>& out) { return ChoiceLimits(*this, out); }

DeviceResult CTamrelParmSensorType::DecodeChoice(uint8_t byte, int16_t& out) {
  const uint8_t code = byte & kSensorCodeMask;
  out = tamrel::kUnknownSensor;
  for (int16_t value = 0; value < kSensorCount; ++value) {
    if (kSensors[value].code == code) {
      out = value;
      break;
    }
  }
  return kDone;
}

DeviceResult CTamrelParmSensorType::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = IsListedSensor(value) ? kSensors[value].code : 0x00;
  return kDone;
}

int CTamrelParmSensorType::ClassifyValue(int16_t choice) {
  return IsListedSensor(choice) ? kSensors[choice].sensorClass : -1;
}

bool CTamrelParmSensorType::IsValidChoice(int16_t value) { return IsListedSensor(value); }

bool CTamrelParmSensorType::IsValidText(std::string& text) {
  int16_t value = 0;
  return TextToChoice(value, m_choiceTextBase, text) == kDone && IsValidChoice(value);
}

DeviceResult CTamrelParmSensorType::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  if (m_link->TestDatabaseBits(tamrel::kImageConfiguration, 1)) {
    DecodeChoice(*m_link->GetDatabaseByte(tamrel::kImageConfiguration), m_choice);
    m_status = m_choice == tamrel::kUnknownSensor ? PARM_UNKNOWN : PARM_VALID;
  } else {
    m_choice = tamrel::kUnknownSensor;
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}

void CTamrelParmSensorType::NotifyChanged() { NotifyDependants(); }

DeviceResult CTamrelParmSensorType::BuildWriteRequest1() {
  // Line Filter travels in its own byte; the other three share the configuration byte.
  const uint16_t partners[] = {group_id::kLineFilter, group_id::kColdJunctionSelection,
                               group_id::kTcFaultDetect, group_id::kOutput};
  CParameter* found[4] = {};
  for (int i = 0; i < 4; ++i) {
    found[i] = FindParameter(partners[i]);
    if (found[i] == nullptr) return kMissingParameter;
  }
  uint8_t bytes[4] = {};
  for (int i = 0; i < 4; ++i) {
    int16_t choice = 0;
    if (found[i]->GetChoiceEx(choice, 3) != kDone) return kIncompleteData;
    found[i]->EncodeChoice(choice, &bytes[i]);
  }
  uint8_t configuration = 0;
  EncodeChoice(m_pendingChoice, &configuration);
  configuration = static_cast<uint8_t>(configuration | bytes[1] | bytes[2] | bytes[3]);
  FillFrame(m_request, {0x00, 0x08, 0x02, 0xB1, 0x05, bytes[0], configuration, 0xFF, 0xFF, 0xFF});
  return kDone;
}

DeviceResult CTamrelParmSensorType::ParseWriteReply1() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  m_choice = m_pendingChoice;
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  return kDone;
}

// ---- Output ----------------------------------------------------------------------------------

CTamrelParmOutput::CTamrelParmOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                     int16_t initial)
    : CTamrelRereadWrite(owner, link, languageCode) {
  m_access = kReadWrite;
  m_writeStepCount = kWriteSteps;
  InitChoice(initial, CParmSelection::kUnknownChoice);
}

void CTamrelParmOutput::NotifyChanged() { NotifyDependants(); }

// ---- Range limits ----------------------------------------------------------------------------

template <class Base>
CTamrelRangeLimit<Base>::CTamrelRangeLimit(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                           double initial, unsigned imageByte)
    : CTemperatureModelParm<Base>(owner, link, languageCode), m_imageByte(imageByte) {
  this->m_access = this->Online() ? kReadOnly : kReadWrite;
  this->InitNumber(initial);
}

template <class Base>
DeviceResult CTamrelRangeLimit<Base>::DecodeFromUpload() {
  CCommObj* link = this->m_link;
  if (!ImageReady(this->m_status, link)) return kDone;
  const bool carried =
      link->TestDatabaseBits(tamrel::kImageRangeCode, 1) &&
      (*link->GetDatabaseByte(tamrel::kImageRangeCode) & tamrel::kRangeCodeFromImage) ==
          tamrel::kRangeCodeFromImage &&
      link->TestDatabaseBits(m_imageByte, 3);
  if (carried) {
    this->DecodeNumber(link->GetDatabaseByte(m_imageByte), this->m_number);
    this->m_status = IsNoNumber(this->m_number) ? PARM_UNKNOWN : PARM_VALID;
  } else {
    this->m_number = kNoNumberThreshold;
    this->m_status = PARM_UNKNOWN;
  }
  this->NotifyChanged();
  return kDone;
}

CTamrelParmUpperRangeLimit::CTamrelParmUpperRangeLimit(CDevObj* owner, CCommObj* link,
                                                       uint16_t languageCode, double initial)
    : CTamrelRangeLimit(owner, link, languageCode, initial, tamrel::kImageUpperRangeLimit) {}

CTamrelParmLowerRangeLimit::CTamrelParmLowerRangeLimit(CDevObj* owner, CCommObj* link,
                                                       uint16_t languageCode, double initial)
    : CTamrelRangeLimit(owner, link, languageCode, initial, tamrel::kImageLowerRangeLimit) {}

// ---- Live values -----------------------------------------------------------------------------

CTamrelParmPvOutput::CTamrelParmPvOutput(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CTemperatureModelParm(owner, link, languageCode) {
  InitLive();
}

std::string CTamrelParmPvOutput::GetName() {
  m_name.clear();
  int sensorClass = 0;
  int16_t output = 0;
  if (SensorAndOutput(*this, sensorClass, output)) {
    const bool raw = sensorClass == tamrel::kMillivoltInput || output == 1;
    m_name = Host().LoadString(raw ? kRawSensorOutputText : kProcessTempText);
  }
  return m_name;
}

CTamrelParmPvInput::CTamrelParmPvInput(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                       double initial)
    : CTemperatureModelParm(owner, link, languageCode) {
  InitMeasured(initial);
}

double CTamrelParmPvInput::GetLowerLimit() {
  CParameter* limit = FindParameter(catalogue_id::kLowerRangeLimit);
  double value = kNoNumberThreshold;
  if (limit == nullptr || limit->GetNumberEx(value, 1) != kDone || IsNoNumber(value)) {
    return kNoNumberThreshold;
  }
  return value;
}

CTamrelParmSv::CTamrelParmSv(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CTemperatureModelParm(owner, link, languageCode) {
  InitLive();
}

std::string CTamrelParmSv::GetName() {
  m_name.clear();
  int16_t selection = 0;
  if (ReadChoiceOf(*this, group_id::kColdJunctionSelection, selection)) {
    m_name = Host().LoadString(selection == 1 ? kExternalCjtText : kCjtText);
  }
  return m_name;
}

CTamrelParmDetailStatus::CTamrelParmDetailStatus(CDevObj* owner, CCommObj* link,
                                                 uint16_t languageCode)
    : CTemperatureModelParm(owner, link, languageCode) {
  InitLive();
  m_choiceTextBase = tamrel::kDetailStatusTextBase;
  m_flags[kFlagUnknownMarker] = 1;
}

void CTamrelParmDetailStatus::OnFlagsDecoded(const ParmFlags& flags) {
  if (m_link == nullptr) return;
  if (flags[tamrel::kOutputModeFlag] != 0) {
    m_link->SetOutputMode(1);
  } else {
    m_link->ClearOutputMode(1);
  }
}

// ---- Engineering Units PV1 -----------------------------------------------------------------

CTamrelParmEngUnits::CTamrelParmEngUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                         int16_t initial)
    : CTemperatureEngUnits(owner, link, languageCode) {
  m_access = kReadWrite;
  LoadUnits(kUnits);
  m_cascade.assign(std::begin(kUnitsFollowers), std::end(kUnitsFollowers));
  InitChoice(initial, unit_index::kNone);
  m_pendingChoice = unit_index::kDegC;
}

bool CTamrelParmEngUnits::NeededClass(int& unitsClass) const {
  int sensorClass = 0;
  int16_t output = 0;
  if (!SensorAndOutput(*this, sensorClass, output)) return false;
  unitsClass = TamrelUnitsClassFor(sensorClass, output);
  return true;
}

int CTamrelParmEngUnits::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  int needed = 0;
  const bool known = NeededClass(needed);
  for (const UnitRow& row : kUnits) {
    if (!known || ClassifyValue(row.unit) == needed) out.push_back(row.unit);
  }
  return static_cast<int>(out.size());
}

bool CTamrelParmEngUnits::IsValidChoice(int16_t value) {
  if (!IsTamrelUnit(value)) return false;
  int needed = 0;
  if (!NeededClass(needed)) return true;
  return ClassifyValue(value) == needed;
}

DeviceResult CTamrelParmEngUnits::DecodeFromUpload() {
  if (!TakeCachedUnits()) return kDone;
  if (m_status != PARM_VALID) TakeProgramDefault();
  NotifyChanged();
  return kDone;
}

DeviceResult CTamrelParmEngUnits::Recalc() {
  if (m_status == PARM_UNAVAILABLE) return kDone;
  int needed = 0;
  if (!NeededClass(needed) || needed < 0) return kDone;
  if (IsTamrelUnit(m_choice) && ClassifyValue(m_choice) == needed) return kDone;
  m_choice = DefaultUnitOf(needed);
  m_status = PARM_VALID;
  // Values shown in these units follow.
  NotifyChanged();
  return kDone;
}
