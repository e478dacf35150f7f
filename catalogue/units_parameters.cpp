// PV Type, the engineering-units family, Reference and Notes.

#include "catalogue/units_parameters.h"

#include "core/comm_obj.h"
#include "core/host.h"

using namespace parm_result;
using namespace units_parm_id;

namespace {

// Request heads: [0][n][reply length][transmitter bytes...].
constexpr uint8_t kConfigWrite = 177;  // 0xB1
// Selector byte that follows 0xB1 in the configuration write. The rest of the request carries the
// combined configuration byte and four filler bytes.
constexpr uint8_t kConfigSelector = 4;
constexpr uint8_t kUnitsWrite = 241;  // 0xF1
constexpr uint8_t kPv2UnitsSelector = 77;
constexpr uint8_t kPv3UnitsSelector = 78;
constexpr uint8_t kPv4UnitsSelector = 79;
// Third byte of every request built here. The second byte counts this byte plus the transmitter
// bytes: 8 for the seven-byte configuration write, 4 for the three-byte units write.
constexpr uint8_t kReplyLength = 2;
constexpr uint8_t kFiller = 255;

// As many entries as IsPressureUnit accepts: the thirteen units 0..12 plus 22 and 23.
constexpr int kPressureEntries = 15;
// Size of PV3's unconstrained list: four temperature units, millivolt, volt and ohm.
constexpr int kTemperatureEntries = 7;

// PV2 device codes 13 and 14 name units outside the run 0..12; 15 is unknown.
constexpr uint8_t kAtmCode = 13;
constexpr uint8_t kInH2O60FCode = 14;
constexpr uint8_t kUnknownPv2Code = 15;
// PV2 and PV3 device codes sit in the low four bits of their image byte, so they range from 0 to
// 15.
constexpr uint8_t kLowNibble = 0x0F;
// Five bits hold codes 0..31, enough for the 25 volume codes (0..24).
constexpr uint8_t kFlowCodeBits = 0x1F;

// Flow-unit codes: volume codes 0..14 are indexes 24..38, 15..24 are 104..113; mass codes
// 0..14 are 39..53.
constexpr int kVolumeFirst = 24;
constexpr int kVolumeRunLength = 15;
constexpr int kVolumeSecondFirst = 104;
constexpr int kVolumeSecondLength = 10;
constexpr int kMassFirst = 39;
constexpr int kMassRunLength = 15;
// Values of the Units Mode parameter compared in CFlowUnitsBase. Any other value is treated as
// custom units.
constexpr int16_t kVolumeMode = 0;
constexpr int16_t kMassMode = 1;

}  // namespace

// ---- Units choices ---------------------------------------------------------------------------

CUnitsChoice::CUnitsChoice() {
  // m_choiceTextBase starts at the unit vocabulary's text base. FormatValueText reads the member,
  // so a subclass can replace it; parsing and validation always use unit_index::kTextBase.
  m_kind = PARM_CHOICE;
  m_choiceTextBase = unit_index::kTextBase;
}

// The offered unit indexes, converted to doubles. Whatever GetChoiceValues returns for the current
// context becomes the limits.
int CUnitsChoice::GetLimits(std::vector<double>& out) {
  std::vector<int16_t> values;
  GetChoiceValues(values);
  out.assign(values.begin(), values.end());
  return static_cast<int>(out.size());
}

// By default a stored choice is already a unit index. CFlowUnitsBase overrides this because its
// choice is a device flow code.
bool CUnitsChoice::UnitOf(int16_t choice, int& index) {
  index = choice;
  return true;
}

double CUnitsChoice::FromBaseUnits(double x) {
  if (!(m_status & PARM_VALID)) return 0.0;
  int index = 0;
  // While a write runs, the pending choice drives the conversion, so values already follow the
  // unit being written. An invalid status or an unmappable choice yields 0.0 rather than a
  // conversion.
  if (!UnitOf(m_writeState == PARM_OP_RUNNING ? m_pendingChoice : m_choice, index)) return 0.0;
  return m_conversion.FromBase(index, x);
}

double CUnitsChoice::ToBaseUnits(double x) {
  if (!(m_status & PARM_VALID)) return 0.0;
  int index = 0;
  if (!UnitOf(m_writeState == PARM_OP_RUNNING ? m_pendingChoice : m_choice, index)) return 0.0;
  return m_conversion.ToBase(index, x);
}

DeviceResult CUnitsChoice::Commit() { return CommitPending(); }

DeviceResult CUnitsChoice::FormatValueText(std::string& out) {
  return FormatChoice(out, m_choiceTextBase);
}

DeviceResult CUnitsChoice::ParseValueText(const std::string& text) {
  return ParseChoice(text, unit_index::kTextBase);
}

bool CUnitsChoice::IsValidText(std::string& text) {
  return IsValidChoiceText(text, unit_index::kTextBase);
}

// ---- PV Type ---------------------------------------------------------------------------------

CParmPvType::CParmPvType() {
  m_id = kPvType;
  m_kind = PARM_CHOICE;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(kNameString);
  m_choiceTextBase = kTextBase;
  m_pendingChoice = 0;
}

int CParmPvType::GetChoiceValues(std::vector<int16_t>& out) {
  // PV type choices 0, 1 and 2. The unknown value 16 that DecodeChoice can produce is never
  // offered.
  out = {0, 1, 2};
  return 3;
}

int CParmPvType::GetLimits(std::vector<double>& out) {
  out = {0.0, 1.0, 2.0};
  return 3;
}

DeviceResult CParmPvType::DecodeChoice(uint8_t byte, int16_t& out) {
  // The two low bits give the choice. Example: byte 0x06 gives 2, and byte 0x07 gives 3, which
  // becomes kUnknownChoice.
  const int bits = byte & 0x03;
  out = bits == 3 ? kUnknownChoice : static_cast<int16_t>(bits);
  return kDone;
}

DeviceResult CParmPvType::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = (value == 1 || value == 2) ? static_cast<uint8_t>(value) : 0;
  return kDone;
}

DeviceResult CParmPvType::Commit() { return CommitPending(); }

DeviceResult CParmPvType::BuildWriteRequest1() {
  uint8_t configuration = 0;
  // The PV type supplies the base bits of the shared configuration byte. The three partner
  // parameters then OR in their own bits, so one write carries all four settings.
  EncodeChoice(m_pendingChoice, &configuration);
  for (uint16_t id : {flow_parm_id::kFailsafeLumacMode, flow_parm_id::kTesselMode,
                      flow_parm_id::kCommunicationMode}) {
    CParameter* partner = FindParameter(id);
    // Stops at the first partner that is missing, or that has no choice, before any request is
    // set. The OR-ing relies on each partner's EncodeChoice filling in only its own bits.
    if (partner == nullptr) return kMissingParameter;
    int16_t choice = 0;
    if (partner->GetChoiceEx(choice, 3) != kDone) return kIncompleteData;
    uint8_t bits = 0;
    partner->EncodeChoice(choice, &bits);
    configuration |= bits;
  }
  // Layout: 00 08 02 B1 04 <configuration> FF FF FF FF.
  SetRequest({0, 8, kReplyLength, kConfigWrite, kConfigSelector, configuration, kFiller, kFiller,
              kFiller, kFiller});
  return kDone;
}

DeviceResult CParmPvType::ParseWriteReply1() { return CommitChoiceReply(); }
DeviceResult CParmPvType::FormatValueText(std::string& out) { return FormatChoice(out, kTextBase); }
DeviceResult CParmPvType::ParseValueText(const std::string& text) { return ParseChoice(text, kTextBase); }
bool CParmPvType::IsValidChoice(int16_t value) { return value >= 0 && value <= 2; }
bool CParmPvType::IsValidText(std::string& text) { return IsValidChoiceText(text, kTextBase); }
DeviceResult CParmPvType::DecodeFromUpload() { return DecodeChoiceByte(kImageByte, kUnknownChoice); }

// ---- Engineering Units PV1 -------------------------------------------------------------------

CParmEngUnits::CParmEngUnits() : m_cascade{1, 5, 9, 26, 30, 39} {
  m_id = kEngUnitsPv1;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(kNameString);
  m_compareFlag = false;
}

CParmEngUnits::~CParmEngUnits() { CParmEngUnits::PushToLink(); }

void CParmEngUnits::LoadUnits(std::span<const UnitRow> rows) {
  m_unitList.fill(unit_index::kNone);
  // The list is cleared to kNone first, so entries past the given rows read as no unit. Rows
  // beyond the list's 40 entries are not stored in the list.
  for (size_t at = 0; at < rows.size() && at < m_unitList.size(); ++at) m_unitList[at] = rows[at].unit;
  m_conversion.Load(rows);
}

int CParmEngUnits::ListEntries(std::vector<int16_t>& out, int first, int count) const {
  // Precondition: first + count must stay within the 40 list entries. Callers pass 0/15, 0/7, 0/25
  // or 25/15.
  out.assign(m_unitList.begin() + first, m_unitList.begin() + first + count);
  return count;
}

bool CParmEngUnits::IsPressureUnit(int16_t value) const {
  return (value >= 0 && value <= 12) || value == unit_index::kAtm || value == unit_index::kInH2O60F;
}

int CParmEngUnits::GetChoiceValues(std::vector<int16_t>& out) {
  return ListEntries(out, 0, kPressureEntries);
}

DeviceResult CParmEngUnits::PushToLink() {
  if (m_link != nullptr) {
    const bool valid = (m_status & PARM_VALID) != 0;
    // The cache keeps kNone instead of a choice that is not valid, together with the raw status,
    // always under key 51. Subclasses therefore share this cache slot through this method.
    m_link->SetCachedChoice(valid ? m_choice : unit_index::kNone, static_cast<short>(m_status),
                            kCacheKey);
  }
  return kDone;
}

void CParmEngUnits::NotifyChanged() {
  // The base notification runs first; then each id in m_cascade is notified, so the values shown
  // in this unit are refreshed.
  CParameter::NotifyChanged();
  NotifyEach(m_cascade);
}

bool CParmEngUnits::IsValidChoice(int16_t value) { return IsPressureUnit(value); }

DeviceResult CParmEngUnits::DecodeFromUpload() {
  // Only an unread parameter takes a value here. After the first decode the status is set, and
  // later uploads leave it alone.
  if (m_status != PARM_UNREAD) return kDone;
  // A result of 0 means the tag cannot be compared yet, so the parameter stays unread and is tried
  // again later. A result of 1 means the same device, so the cached choice is offered. Any other
  // result goes straight to the default.
  const int same = CompareCachedTag();
  if (same == 0) return kDone;
  if (same == 1) {
    short choice = 0;
    short status = 0;
    m_link->GetCachedChoice(&choice, &status, kCacheKey);
    // A cached value this class cannot hold (another units class left it) is not taken.
    if ((status & PARM_VALID) && IsValidChoice(choice)) {
      m_choice = choice;
      m_status = static_cast<uint16_t>(status);
    }
  }
  // Equality, not a bit test: a cached status carrying bits besides PARM_VALID also falls back to
  // unit 0.
  if (m_status != PARM_VALID) TakeProgramDefault();
  NotifyChanged();
  return kDone;
}

void CParmEngUnits::TakeProgramDefault() {
  m_choice = 0;
  m_status = PARM_VALID;
}

DeviceResult CParmEngUnits::BuildWriteRequest1() {
  // A selector of 0 marks the units as held by the program, so the base class's write steps are
  // used instead of a device request.
  if (m_writeSelector == 0) return CRelatedParameter::BuildWriteRequest1();
  uint8_t code = 0;
  EncodeChoice(m_pendingChoice, &code);
  // Example for PV2 with atm pending: 00 04 02 F1 4D 0D, where 0x4D is selector 77 and 0x0D is
  // code 13.
  SetRequest({0, 4, kReplyLength, kUnitsWrite, m_writeSelector, code});
  return kDone;
}

DeviceResult CParmEngUnits::ParseWriteReply1() {
  if (m_writeSelector == 0) return CRelatedParameter::ParseWriteReply1();
  return CommitChoiceReply();
}

DeviceResult CParmEngUnits::WriteTick() {
  // Device-held units go through the normal request and reply steps. Program-held units just
  // commit a running write, so the pending choice becomes the value without any traffic.
  if (m_writeSelector != 0) return DeviceWriteTick();
  if (m_writeState == PARM_OP_RUNNING) Commit();
  return kDone;
}

// ---- Engineering Units PV2 -------------------------------------------------------------------

CParmEngUnitsPv2::CParmEngUnitsPv2() {
  m_id = kEngUnitsPv2;
  m_name = Host().LoadString(kNameString);
  m_cascade = {2, 6, 10, 27, 31, 40, 119, flow_parm_id::kFlowPressureAp};
  m_writeSelector = kPv2UnitsSelector;
}

DeviceResult CParmEngUnitsPv2::DecodeChoice(uint8_t byte, int16_t& out) {
  // Codes 0..12 are unit indexes as they stand. Example: byte 0x3D gives code 13, which becomes
  // atm (index 22). Code 15 becomes kNone.
  const uint8_t code = byte & kLowNibble;
  switch (code) {
    case kAtmCode: out = unit_index::kAtm; break;
    case kInH2O60FCode: out = unit_index::kInH2O60F; break;
    case kUnknownPv2Code: out = unit_index::kNone; break;
    default: out = code; break;
  }
  return kDone;
}

DeviceResult CParmEngUnitsPv2::EncodeChoice(int16_t value, uint8_t* destination) {
  // The inverse of DecodeChoice for the pressure units. Any other index, kNone included, is sent
  // as code 0.
  if (value >= 0 && value <= 12) {
    *destination = static_cast<uint8_t>(value);
  } else if (value == unit_index::kAtm) {
    *destination = kAtmCode;
  } else if (value == unit_index::kInH2O60F) {
    *destination = kInH2O60FCode;
  } else {
    *destination = 0;
  }
  return kDone;
}

DeviceResult CParmEngUnitsPv2::DecodeFromUpload() {
  return DecodeChoiceByte(kImageByte, unit_index::kNone);
}

// ---- Engineering Units PV3 -------------------------------------------------------------------

namespace {
// Unit classes of the PV3 units, and the sensor categories the Sensor Type tells.
constexpr int kTemperatureClass = 0;
constexpr int kVoltageClass = 1;
constexpr int kResistanceClass = 2;
}  // namespace

CParmEngUnitsPv3::CParmEngUnitsPv3() {
  m_id = kEngUnitsPv3;
  m_name = Host().LoadString(kNameString);
  m_cascade = {3, 7, 11, 28, 32, 41, 99, 100, 120};
  m_writeSelector = kPv3UnitsSelector;
}

bool CParmEngUnitsPv3::SensorContext(int& category, int16_t& output) const {
  // Both Sensor Type and Output must exist and answer GetChoiceEx; otherwise every caller falls
  // back to its no-context behaviour.
  CParameter* sensor = FindParameter(flow_parm_id::kSensorType);
  CParameter* outputParm = FindParameter(flow_parm_id::kOutput);
  int16_t sensorChoice = 0;
  if (sensor == nullptr || outputParm == nullptr || sensor->GetChoiceEx(sensorChoice, 1) != kDone ||
      outputParm->GetChoiceEx(output, 1) != kDone) {
    return false;
  }
  category = sensor->ClassifyValue(sensorChoice);
  return true;
}

int CParmEngUnitsPv3::GetChoiceValues(std::vector<int16_t>& out) {
  using namespace unit_index;
  int category = 0;
  int16_t output = 0;
  if (!SensorContext(category, output)) {
    // Without sensor context, all seven PV3 units are offered.
    out = {kDegC, kDegF, kKelvin, kRankine, kMillivolt, kVolt, kOhm};
  } else if ((category == 0 || category == 1) && output == 0) {
    out = {kDegC, kDegF, kKelvin, kRankine};
  } else if (category == 0 || category == 2) {
    out = {kMillivolt, kVolt};
  } else if (category == 1 || category == 3) {
    out = {kOhm};
  } else {
    out.clear();
  }
  return static_cast<int>(out.size());
}

int CParmEngUnitsPv3::GetLimits(std::vector<double>& out) {
  std::vector<int16_t> values;
  ListEntries(values, 0, kTemperatureEntries);
  out.assign(values.begin(), values.end());
  return static_cast<int>(out.size());
}

DeviceResult CParmEngUnitsPv3::DecodeChoice(uint8_t byte, int16_t& out) {
  using namespace unit_index;
  int category = 0;
  int16_t output = 0;
  if (!SensorContext(category, output)) return kDone;
  const int code = byte & kLowNibble;
  if (output == 0 && (category == 0 || category == 1)) {
    // Temperature codes 0..3 map onto the consecutive indexes 13..16. Example: code 2 gives 13 + 2
    // = 15, kelvin. Codes 4..15 give kNone.
    out = code <= 3 ? static_cast<int16_t>(kDegC + code) : kNone;
  } else if (output == 1 && (category == 0 || category == 2)) {
    out = code == 0 ? kMillivolt : code == 1 ? kVolt : kNone;
  } else if (output == 1 && category == 1) {
    out = code == 0 ? kOhm : kNone;
  }
  return kDone;
}

DeviceResult CParmEngUnitsPv3::EncodeChoice(int16_t value, uint8_t* destination) {
  using namespace unit_index;
  // Codes restart at 0 within each class: °C, mV and Ω all encode as 0, and V as 1. DecodeChoice
  // tells them apart again through the sensor context.
  switch (value) {
    case kDegF: *destination = 1; break;
    case kKelvin: *destination = 2; break;
    case kRankine: *destination = 3; break;
    case kVolt: *destination = 1; break;
    default: *destination = 0; break;
  }
  return kDone;
}

int CParmEngUnitsPv3::ClassifyValue(int16_t value) {
  // Any index outside 17..19, kNone included, counts as temperature.
  if (value == unit_index::kMillivolt || value == unit_index::kVolt) return kVoltageClass;
  if (value == unit_index::kOhm) return kResistanceClass;
  return kTemperatureClass;
}

bool CParmEngUnitsPv3::IsValidChoice(int16_t value) {
  int category = 0;
  int16_t output = 0;
  // Without sensor context every value is accepted, so a choice is not rejected just because
  // Sensor Type or Output cannot be read.
  if (!SensorContext(category, output)) return true;
  const int unitClass = ClassifyValue(value);
  switch (category) {
    // Example: category 0 with output 1 accepts only 17 or 18. Category 1 with output 1 accepts
    // only 19.
    case 0: return unitClass == (output == 0 ? kTemperatureClass : kVoltageClass);
    case 1: return unitClass == (output == 0 ? kTemperatureClass : kResistanceClass);
    case 2: return unitClass == kVoltageClass;
    case 3: return unitClass == kResistanceClass;
    default: return false;
  }
}

DeviceResult CParmEngUnitsPv3::DecodeFromUpload() {
  // Past this gate the old value is discarded. The units stay unknown unless the image byte
  // decodes to a real unit.
  if (!ImageReady(m_status, m_link)) return kDone;
  m_status = PARM_UNKNOWN;
  m_choice = unit_index::kNone;
  CParameter* sensor = FindParameter(flow_parm_id::kSensorType);
  CParameter* output = FindParameter(flow_parm_id::kOutput);
  if (sensor == nullptr || output == nullptr || !(sensor->GetStatus(0) & PARM_VALID) ||
      !(output->GetStatus(0) & PARM_VALID)) {
    // The units stay unknown: the byte cannot be told without the sensor.
    return kDone;
  }
  if (m_link->TestDatabaseBits(kImageByte, 1)) {
    DecodeChoice(*m_link->GetDatabaseByte(kImageByte), m_choice);
    // A code that the sensor context maps to no unit leaves the status unknown instead of valid.
    if (m_choice != unit_index::kNone) m_status = PARM_VALID;
  }
  NotifyChanged();
  return kDone;
}

DeviceResult CParmEngUnitsPv3::Recalc() {
  using namespace unit_index;
  // An unread parameter waits for its value from the image; a unit set here would make it
  // valid and the image would never be read.
  if (m_status & (PARM_UNAVAILABLE | PARM_UNREAD)) return kDone;
  int category = 0;
  int16_t output = 0;
  if (!SensorContext(category, output)) return kDone;
  const int current = ClassifyValue(m_choice);
  // Example: category 2 while °C is chosen; the class is temperature, not voltage, so the units
  // move to millivolt. A choice already in the right class is kept. Categories outside 0..3 always
  // get °C.
  if ((category == 0 && output != 0) || category == 2) {
    if (current != kVoltageClass) SetChoiceEx(kMillivolt, 1);
  } else if ((category == 1 && output != 0) || category == 3) {
    if (current != kResistanceClass) SetChoiceEx(kOhm, 1);
  } else if ((category == 0 || category == 1) && output == 0) {
    if (current != kTemperatureClass) SetChoiceEx(kDegC, 1);
  } else {
    SetChoiceEx(kDegC, 1);
  }
  return kDone;
}

// ---- Flow units -----------------------------------------------------------------------------

CFlowUnitsBase::CFlowUnitsBase(uint16_t unitsModeId) : m_unitsModeId(unitsModeId) {}

bool CFlowUnitsBase::ReadMode(int16_t& mode) const { return ReadChoice(m_unitsModeId, mode); }

int CFlowUnitsBase::GetChoiceValues(std::vector<int16_t>& out) {
  int16_t mode = 0;
  // An unreadable Units Mode, or one that is neither volume nor mass, offers only the custom unit
  // 55.
  if (!ReadMode(mode)) {
    out = {unit_index::kCustom};
  } else if (mode == kVolumeMode) {
    ListEntries(out, 0, kFirstGroup);
  } else if (mode == kMassMode) {
    // Mass units occupy list entries 25..39, after the 25 volume entries.
    ListEntries(out, kFirstGroup, kSecondGroup);
  } else {
    out = {unit_index::kCustom};
  }
  return static_cast<int>(out.size());
}

DeviceResult CFlowUnitsBase::DecodeUnitsCode(uint8_t index, int16_t& code) {
  int16_t mode = 0;
  if (!ReadMode(mode)) return kDataInaccessible;
  code = 0;
  if (mode == kVolumeMode) {
    // Volume index 24..38 gives code 0..14, and 104..113 gives 15..24. Example: index 106 gives 15
    // + 106 − 104 = 17. Any other index leaves code 0.
    if (index >= kVolumeFirst && index < kVolumeFirst + kVolumeRunLength) {
      code = static_cast<int16_t>(index - kVolumeFirst);
    } else if (index >= kVolumeSecondFirst && index < kVolumeSecondFirst + kVolumeSecondLength) {
      code = static_cast<int16_t>(kVolumeRunLength + index - kVolumeSecondFirst);
    }
  } else if (mode == kMassMode) {
    // Mass index 39..53 gives code 0..14.
    if (index >= kMassFirst && index < kMassFirst + kMassRunLength) {
      code = static_cast<int16_t>(index - kMassFirst);
    }
  }
  return kDone;
}

DeviceResult CFlowUnitsBase::EncodeUnitsCode(int16_t code, uint8_t& index) {
  int16_t mode = 0;
  if (!ReadMode(mode)) return kDataInaccessible;
  if (mode == kVolumeMode) {
    // Example: volume code 17 gives index 104 + 17 − 15 = 106. Codes outside a mode's range fall
    // back to the first index of that mode, 24 or 39.
    if (code >= 0 && code < kVolumeRunLength) {
      index = static_cast<uint8_t>(kVolumeFirst + code);
    } else if (code >= kVolumeRunLength && code < kVolumeRunLength + kVolumeSecondLength) {
      index = static_cast<uint8_t>(kVolumeSecondFirst + code - kVolumeRunLength);
    } else {
      index = kVolumeFirst;
    }
  } else if (mode == kMassMode) {
    index = static_cast<uint8_t>(code >= 0 && code < kMassRunLength ? kMassFirst + code : kMassFirst);
  } else {
    // In custom mode every code names the custom unit 55.
    index = unit_index::kCustom;
  }
  return kDone;
}

bool CFlowUnitsBase::UnitOf(int16_t choice, int& index) {
  uint8_t unit = 0;
  // An unreadable Units Mode leaves no unit, so FromBaseUnits and ToBaseUnits return 0.0.
  if (EncodeUnitsCode(choice, unit) != kDone) return false;
  index = unit;
  return true;
}

DeviceResult CFlowUnitsBase::FormatValueText(std::string& out) {
  uint8_t index = 0;
  // Any result that converts to true, such as kDataInaccessible, is passed back before text
  // lookup. The text comes from the unit index, not from the stored code.
  if (DeviceResult r = EncodeUnitsCode(m_choice, index)) return r;
  return ChoiceToText(out, unit_index::kTextBase, index);
}

DeviceResult CFlowUnitsBase::ParseValueText(const std::string& text) {
  int16_t index = 0;
  if (DeviceResult r = TextToChoice(index, unit_index::kTextBase, text)) return r;
  // The text gives a unit index, which is turned back into the device code held as the pending
  // choice.
  return DecodeUnitsCode(static_cast<uint8_t>(index), m_pendingChoice);
}

bool CFlowUnitsBase::IsValidChoice(int16_t value) {
  int16_t mode = 0;
  if (!ReadMode(mode)) return true;
  // A range test between the first and last unit of the group, so it relies on the device model
  // listing each group in ascending index order.
  if (mode == kVolumeMode) return m_unitList[0] <= value && value <= m_unitList[kFirstGroup - 1];
  if (mode == kMassMode) {
    return m_unitList[kFirstGroup] <= value && value <= m_unitList[kFirstGroup + kSecondGroup - 1];
  }
  return value == unit_index::kCustom;
}

CParmEngUnitsPv4::CParmEngUnitsPv4() : CFlowUnitsBase(flow_parm_id::kUnitsMode) {
  m_id = kEngUnitsPv4;
  m_name = Host().LoadString(kNameString);
  m_cascade = {4, 8, 12, 29, 33, 42, 121, 126, 127, flow_parm_id::kNormalFlowrate};
  m_writeSelector = kPv4UnitsSelector;
}

DeviceResult CParmEngUnitsPv4::DecodeChoice(uint8_t byte, int16_t& out) {
  // Example: byte 0xF7 gives 0x17, which is code 23.
  out = byte & kFlowCodeBits;
  return kDone;
}

DeviceResult CParmEngUnitsPv4::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = static_cast<uint8_t>(value);
  return kDone;
}

DeviceResult CParmEngUnitsPv4::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  // A missing image byte leaves code 0. The status becomes valid whenever the image is ready,
  // unlike PV3.
  m_choice = 0;
  if (m_link->TestDatabaseBits(kImageByte, 1)) DecodeChoice(*m_link->GetDatabaseByte(kImageByte), m_choice);
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

CParmEngUnitsPv4Flow::CParmEngUnitsPv4Flow() : CFlowUnitsBase(flow_parm_id::kUnitsMode624) {
  m_id = flow_parm_id::kEngUnitsPv4Flow;
  m_name = Host().LoadString(kNameString);
  // m_writeSelector stays 0, so these units are written by the program like the PV1 units.
  m_wizardValueFlag = true;
  m_cascade = {flow_parm_id::kNormalFlowrate, flow_parm_id::kLowFlowCutoffLow611,
               flow_parm_id::kLowFlowCutoffHigh612};
}

// ---- Reference and Notes -------------------------------------------------------------------

CHostText::CHostText(uint16_t id, uint16_t nameString, uint16_t maxLength) {
  m_maxLength = maxLength;
  m_id = id;
  m_kind = PARM_TEXT;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(nameString);
  m_compareFlag = false;
  m_pendingText.clear();
}

CHostText::~CHostText() { CHostText::PushToLink(); }

DeviceResult CHostText::PushToLink() {
  if (m_link != nullptr) {
    // A value that is not valid is cached as kUnknownValueText, not as its stale text, under this
    // parameter's own id.
    const bool valid = (m_status & PARM_VALID) != 0;
    m_link->SetCachedText(valid ? m_valueText : std::string(kUnknownValueText),
                          static_cast<short>(m_status), m_id);
  }
  return kDone;
}

DeviceResult CHostText::DecodeFromUpload() {
  // The same flow as the PV1 units: wait while the tag cannot be compared, take a valid cached
  // text for the same device, otherwise fall back to the empty text.
  if (m_status != PARM_UNREAD) return kDone;
  const int same = CompareCachedTag();
  if (same == 0) return kDone;
  if (same == 1) {
    std::string text;
    short status = 0;
    m_link->GetCachedText(&text, &status, m_id);
    if (status & PARM_VALID) {
      m_valueText = text;
      m_status = static_cast<uint16_t>(status);
    }
  }
  if (m_status != PARM_VALID) TakeProgramDefault();
  NotifyChanged();
  return kDone;
}

void CHostText::TakeProgramDefault() {
  m_valueText.clear();
  m_status = PARM_VALID;
}

DeviceResult CHostText::WriteTick() {
  // The text never goes to the device. A running write is committed in a single tick.
  if (m_writeState == PARM_OP_RUNNING) Commit();
  return kDone;
}

// Reference allows up to 22 characters and Notes up to 255. Each is cached under its own id.
CParmReference::CParmReference() : CHostText(kReference, kNameString, kMaxLength) {}
CParmNotes::CParmNotes() : CHostText(kNotes, kNameString, kMaxLength) {}
