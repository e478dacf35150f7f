// Elvix units parameters: unit lists, conversion tables, device codes.

#include "models/pressure_temperature_mv/elvix_units_parameters.h"

#include <array>
#include <cstring>

#include "core/comm_obj.h"
#include "core/dev_obj.h"

using namespace parm_result;

namespace {

// The tables this model offers, in device-code order where the position is the code.
constexpr const auto& kPressureUnits = unit_tables::kPressure;
constexpr const auto& kTemperatureUnits = unit_tables::kTemperature;
constexpr const auto& kFlowUnits = unit_tables::kFlow;
constexpr const auto& kSvUnits = unit_tables::kTemperatureOnly;
constexpr const auto& kDensityUnits = unit_tables::kDensity;
constexpr const auto& kDiameterUnits = unit_tables::kDiameter;
constexpr const auto& kDesignPressureUnits = unit_tables::kDesignPressure;
constexpr const auto& kDesignTemperatureUnits = unit_tables::kDesignTemperature;

constexpr uint8_t kCodeUnknown = 0x0F;
constexpr uint8_t kPv1CodeLow = 0x06;
constexpr uint8_t kFiller = 0xFF;

std::vector<int16_t> UnitsOf(std::span<const UnitRow> rows) {
  std::vector<int16_t> out;
  for (const UnitRow& row : rows) out.push_back(row.unit);
  return out;
}

// The position of a pressure unit in the list (its device code), or -1.
int PressureCode(int16_t unit) {
  for (size_t i = 0; i < kPressureUnits.size(); ++i) {
    if (kPressureUnits[i].unit == unit) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// ---- Engineering Units PV1 ------------------------------------------------------------------

CElvixParmEngUnits::CElvixParmEngUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                       int16_t initialChoice) {
  Attach(owner, link, languageCode);
  InitChoice(initialChoice, unit_index::kNone);
  m_pendingChoice = 0;
  LoadUnits(kPressureUnits);
  m_cascade = {1, 5, 9, 26, 30, 39, 118, 128};
}

DeviceResult CElvixParmEngUnits::DecodeChoice(uint8_t byte, int16_t& out) {
  const uint8_t code = byte >> 4;
  out = code == kCodeUnknown ? unit_index::kNone : kPressureUnits[code].unit;
  return kDone;
}

DeviceResult CElvixParmEngUnits::EncodeChoice(int16_t value, uint8_t* destination) {
  const int code = PressureCode(value);
  *destination = static_cast<uint8_t>(((code < 0 ? 0 : code) << 4) | kPv1CodeLow);
  return kDone;
}

DeviceResult CElvixParmEngUnits::BuildWriteRequest1() {
  CParameter* lrv = FindParameter(elvix_id::kLrvPv1);
  CParameter* urv = FindParameter(elvix_id::kUrvPv1);
  if (lrv == nullptr || urv == nullptr) return kMissingParameter;
  double lower = 0.0;
  double upper = 0.0;
  if (lrv->GetNumberEx(lower, 3) != kDone || urv->GetNumberEx(upper, 3) != kDone) return kIncompleteData;
  uint8_t code = 0;
  EncodeChoice(m_pendingChoice, &code);
  SetRequest({0x00, 0x0A, 0x02, 0xB1, 0x22, code});
  urv->EncodeNumber(upper - lower, &m_request[6]);
  m_request[9] = m_request[10] = m_request[11] = kFiller;
  return kDone;
}

DeviceResult CElvixParmEngUnits::ParseWriteReply1() { return CommitChoiceReply(); }

DeviceResult CElvixParmEngUnits::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  m_choice = unit_index::kNone;
  if (m_link->TestDatabaseBits(kImageByte, 1)) DecodeChoice(*m_link->GetDatabaseByte(kImageByte), m_choice);
  m_status = m_choice == unit_index::kNone ? PARM_UNKNOWN : PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CElvixParmEngUnits::WriteTick() { return DeviceWriteTick(); }

// Engineering Units PV2-PV4: the choice rule with no unit as the marker, the pending unit,
// and the unit table.
#define KIV_ELVIX_ENG_UNITS_CONSTRUCTOR(Name, pending, table)                                \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialChoice) { \
    Attach(owner, link, languageCode);                                                       \
    InitChoice(initialChoice, unit_index::kNone);                                            \
    m_pendingChoice = pending;                                                               \
    LoadUnits(table);                                                                        \
  }

// ---- Engineering Units PV2 ------------------------------------------------------------------

KIV_ELVIX_ENG_UNITS_CONSTRUCTOR(CElvixParmEngUnitsPv2, 0, kPressureUnits)

std::string CElvixParmEngUnitsPv2::PsiSuffix() const {
  CParameter* body = FindParameter(elvix_id::kMeterBodyType);
  int16_t choice = 0;
  return body != nullptr && body->GetChoiceEx(choice, 1) == kDone && choice == 1 ? "g" : "a";
}

namespace {
constexpr int16_t kPsi = 3;
}

DeviceResult CElvixParmEngUnitsPv2::ChoiceToText(std::string& out, uint16_t base, int16_t value) {
  if (base == 0 || PressureCode(value) < 0) return kNotListed;
  out = Host().LoadString(static_cast<unsigned>(base + value));
  if (value == kPsi) out += PsiSuffix();
  return kDone;
}

DeviceResult CElvixParmEngUnitsPv2::TextToChoice(int16_t& out, uint16_t base, const std::string& text) {
  for (const UnitRow& e : kPressureUnits) {
    std::string candidate;
    if (ChoiceToText(candidate, base, e.unit) == kDone && candidate == text) {
      out = e.unit;
      return kDone;
    }
  }
  return kNotListed;
}

int CElvixParmEngUnitsPv2::GetChoiceTexts(std::vector<std::string>& out) {
  int count = 0;
  for (const UnitRow& e : kPressureUnits) {
    std::string text;
    ChoiceToText(text, unit_index::kTextBase, e.unit);
    out.push_back(text);
    ++count;
  }
  return count;
}

// ---- Engineering Units PV3 and PV4 ----------------------------------------------------------

KIV_ELVIX_ENG_UNITS_CONSTRUCTOR(CElvixParmEngUnitsPv3, unit_index::kDegC, kTemperatureUnits)

KIV_ELVIX_ENG_UNITS_CONSTRUCTOR(CElvixParmEngUnitsPv4, 0, kFlowUnits)

CElvixParmEngUnitsPv4Flow::CElvixParmEngUnitsPv4Flow(CDevObj* owner, CCommObj* link,
                                                     uint16_t languageCode, int16_t initialChoice) {
  Attach(owner, link, languageCode);
  m_choice = initialChoice;
  m_status = initialChoice == unit_index::kNone ? PARM_UNKNOWN : PARM_VALID;
  m_pendingChoice = 0;
  LoadUnits(kFlowUnits);
}

CElvixParmEngUnitsPv4Flow::~CElvixParmEngUnitsPv4Flow() {
  // The units base leaves its choice under the PV1 units' cache slot when it goes; the
  // wizard's flow units must not replace the PV1 units there.
  m_link = nullptr;
}

// ---- SV units -------------------------------------------------------------------------------

CElvixParmSvUnits::CElvixParmSvUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                     int16_t initialChoice) {
  Attach(owner, link, languageCode);
  InitChoice(initialChoice, kUnknownUnit);
  m_pendingChoice = kDefaultUnit;
  m_lowestChoice = 13;
  m_highestChoice = 16;
  m_conversion.Load(kSvUnits);
}

int CElvixParmSvUnits::GetChoiceValues(std::vector<int16_t>& out) {
  out = UnitsOf(kSvUnits);
  return static_cast<int>(out.size());
}

CElvixParmSv3CjTempUnits::CElvixParmSv3CjTempUnits(CDevObj* owner, CCommObj* link,
                                                   uint16_t languageCode, int16_t initialChoice)
    : CElvixParmSvUnits(owner, link, languageCode, initialChoice) {
  m_id = elvix_id::kSv3Units;
  m_name = Host().LoadString(kNameString);
  m_pendingChoice = kDefaultUnit;
  m_cacheKey = elvix_id::kSv3Units;
  m_dependents = {elvix_id::kSv44, elvix_id::kExternalColdJunction};
}

// ---- Flow-equation units, Units Tag and Units Mode -------------------------------------------

// Host values: unknown for the no-unit code, else valid, with or without a link.
#define KIV_ELVIX_UNIT_CHOICE_BODY(Name, table)                                     \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialChoice) { \
    Attach(owner, link, languageCode);                                               \
    m_choice = initialChoice;                                                        \
    m_status = initialChoice == unit_index::kNone ? PARM_UNKNOWN : PARM_VALID;        \
    m_codes = UnitsOf(table);                                                        \
    m_conversion.Load(table);                                                        \
    m_pendingChoice = m_codes.front();                                               \
  }
KIV_ELVIX_UNIT_CHOICE_BODY(CElvixParmDensityUnits, kDensityUnits)
KIV_ELVIX_UNIT_CHOICE_BODY(CElvixParmDiameterUnits, kDiameterUnits)
KIV_ELVIX_UNIT_CHOICE_BODY(CElvixParmDesignDefaultPressureUnits, kDesignPressureUnits)
KIV_ELVIX_UNIT_CHOICE_BODY(CElvixParmDesignDefaultTemperatureUnits, kDesignTemperatureUnits)
#undef KIV_ELVIX_UNIT_CHOICE_BODY

CElvixParmUnitsMode::CElvixParmUnitsMode(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                         int16_t initialChoice) {
  Attach(owner, link, languageCode);
  InitChoice(initialChoice, kUnknownChoice);
  m_choiceTextBase = 34016;  // "Volume Flow", "Mass Flow", "Custom Units"
}

CElvixParmUnitsTag::CElvixParmUnitsTag(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                       const std::string& initialText) {
  Attach(owner, link, languageCode);
  InitText(initialText);
}
