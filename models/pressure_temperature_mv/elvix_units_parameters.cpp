// Elvix units parameters: unit lists, conversion tables, device codes.

#include "models/pressure_temperature_mv/elvix_units_parameters.h"

#include <array>
#include <cstring>

#include "core/comm_obj.h"
#include "core/dev_obj.h"

using namespace parm_result;

namespace {

struct UnitEntry {
  int16_t unit;
  double factor;
  double offset;
};

// PV1 and PV2: base inH2O at 39 °F; the position in the list is the device code.
constexpr std::array<UnitEntry, 15> kPressureUnits = {{
    {0, 1.0, 0}, {1, 1.001784985, 0}, {2, 1.8682681, 0}, {3, 0.03612629, 0}, {4, 0.249082, 0},
    {5, 0.000249082, 0}, {6, 2.49082, 0}, {7, 0.00249082, 0}, {8, 2.5399294, 0},
    {9, 0.0025399294, 0}, {10, 0.07355387, 0}, {11, 25.4, 0}, {12, 0.0254, 0},
    {22, 0.0024582482, 0}, {23, 1.000972512, 0}}};

// PV3: base °C.
constexpr std::array<UnitEntry, 7> kTemperatureUnits = {{{13, 1.0, 0}, {14, 1.8, 32.0},
                                                         {15, 1.0, 273.14844}, {16, 1.8, 491.67188},
                                                         {17, 1.0, 0}, {18, 0.001, 0}, {19, 1.0, 0}}};

// PV4: the volume group (base m³/h), the mass group (base t/h), then the custom unit.
constexpr std::array<UnitEntry, 41> kFlowUnits = {{
    {24, 1, 0}, {25, 264.172052358, 0}, {26, 1000, 0}, {27, 1000000, 0}, {28, 0.01666666667, 0},
    {29, 4.4028675393, 0}, {30, 16.6666666667, 0}, {31, 16666.6666667, 0}, {32, 24, 0},
    {33, 6340.12925659, 0}, {34, 6.34012925659, 0}, {35, 150.95545849, 0}, {36, 0.00027777778, 0},
    {37, 0.588577779, 0}, {38, 35.31466672, 0}, {104, 847.5520013, 0}, {105, 0.588577779, 0},
    {106, 35.31466672, 0}, {107, 0.03531466672, 0}, {108, 847.5520013, 0}, {109, 0.8475520013, 0},
    {110, 0.0008475520013, 0}, {111, 0.01666666667, 0}, {112, 1, 0}, {113, 24, 0},
    {39, 16.666666667, 0}, {40, 36.743710364, 0}, {41, 1000, 0}, {42, 2204.62262185, 0},
    {43, 0.2777777778, 0}, {44, 0.6123951726, 0}, {45, 1, 0}, {46, 0.01666666667, 0},
    {47, 0.00027777783, 0}, {48, 1000000, 0}, {49, 16666.6666667, 0}, {50, 277.777777783, 0},
    {51, 1.1023113108, 0}, {52, 0.018371855167, 0}, {53, 0.0003061975, 0}, {55, 1, 0}}};

// SV, SV3 and the design/default temperature units.
constexpr std::array<UnitEntry, 4> kSvUnits = {
    {{13, 1.0, 0}, {14, 1.8, 32.0}, {15, 1.0, 273.14844}, {16, 1.8, 491.67188}}};
constexpr std::array<UnitEntry, 9> kDensityUnits = {{
    {62, 0.016018463373997247, 0}, {63, 0.016018463373997247, 0}, {64, 16.018463373997246, 0},
    {65, 1.0, 0}, {66, 0.13368055555555558, 0}, {67, 0.0160206101364217, 0},
    {68, 0.016034304189408734, 0}, {69, 0.016047318833688373, 0}, {70, 0.016032929909371257, 0}}};
constexpr std::array<UnitEntry, 5> kDiameterUnits = {
    {{57, 1.0, 0}, {58, 100.0, 0}, {59, 1000.0, 0}, {60, 39.37, 0}, {61, 3.28084, 0}}};
constexpr std::array<UnitEntry, 15> kDesignPressureUnits = {{
    {0, 4.01474213311279, 0}, {1, 4.0219083875992645, 0}, {2, 7.50061465702058, 0},
    {3, 0.14503773857605126, 0}, {4, 1.0, 0}, {5, 0.001, 0}, {6, 10.0, 0}, {7, 0.01, 0},
    {8, 10.19716157731189, 0}, {9, 0.010197161577311889, 0}, {10, 0.29529982094250085, 0},
    {11, 101.97445018106487, 0}, {12, 0.10197445018106487, 0}, {22, 0.009869232622188678, 0},
    {23, 4.0186465180141475, 0}}};
constexpr std::array<UnitEntry, 4> kDesignTemperatureUnits = {
    {{13, 1.0, -273.14844}, {14, 1.8, -459.667192}, {15, 1.0, 0}, {16, 1.8, 0}}};

constexpr uint8_t kCodeUnknown = 0x0F;
constexpr uint8_t kPv1CodeLow = 0x06;
constexpr uint8_t kFiller = 0xFF;

template <size_t N>
void Fill(const std::array<UnitEntry, N>& entries, UnitConversionTable& table) {
  for (const UnitEntry& e : entries) {
    table.factors[static_cast<size_t>(e.unit)] = e.factor;
    table.offsets[static_cast<size_t>(e.unit)] = e.offset;
  }
}

template <size_t N, class List>
void FillList(const std::array<UnitEntry, N>& entries, List& list) {
  for (size_t i = 0; i < N && i < list.size(); ++i) list[i] = entries[i].unit;
}

template <size_t N>
std::vector<int16_t> UnitsOf(const std::array<UnitEntry, N>& entries) {
  std::vector<int16_t> out;
  for (const UnitEntry& e : entries) out.push_back(e.unit);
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
  FillList(kPressureUnits, m_unitList);
  Fill(kPressureUnits, m_conversion);
  m_cascade = {1, 5, 9, 26, 30, 39, 118, 128};
}

int CElvixParmEngUnits::GetChoiceValues(std::vector<int16_t>& out) {
  out = UnitsOf(kPressureUnits);
  return static_cast<int>(out.size());
}

int CElvixParmEngUnits::GetLimits(std::vector<double>& out) {
  const std::vector<int16_t> units = UnitsOf(kPressureUnits);
  out.assign(units.begin(), units.end());
  return static_cast<int>(out.size());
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

bool CElvixParmEngUnits::IsValidChoice(int16_t value) { return PressureCode(value) >= 0; }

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
void CElvixParmEngUnits::NotifyChanged() { CParmEngUnits::NotifyChanged(); }

DeviceResult CElvixParmEngUnits::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  m_choice = unit_index::kNone;
  if (m_link->TestDatabaseBits(kImageByte, 1)) DecodeChoice(*m_link->GetDatabaseByte(kImageByte), m_choice);
  m_status = m_choice == unit_index::kNone ? PARM_UNKNOWN : PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CElvixParmEngUnits::WriteTick() { return DeviceWriteTick(); }

// ---- Engineering Units PV2 ------------------------------------------------------------------

CElvixParmEngUnitsPv2::CElvixParmEngUnitsPv2(CDevObj* owner, CCommObj* link,
                                             uint16_t languageCode, int16_t initialChoice) {
  Attach(owner, link, languageCode);
  InitChoice(initialChoice, unit_index::kNone);
  m_pendingChoice = 0;
  FillList(kPressureUnits, m_unitList);
  Fill(kPressureUnits, m_conversion);
}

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
  for (const UnitEntry& e : kPressureUnits) {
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
  for (const UnitEntry& e : kPressureUnits) {
    std::string text;
    ChoiceToText(text, unit_index::kTextBase, e.unit);
    out.push_back(text);
    ++count;
  }
  return count;
}

// ---- Engineering Units PV3 and PV4 ----------------------------------------------------------

CElvixParmEngUnitsPv3::CElvixParmEngUnitsPv3(CDevObj* owner, CCommObj* link,
                                             uint16_t languageCode, int16_t initialChoice) {
  Attach(owner, link, languageCode);
  InitChoice(initialChoice, unit_index::kNone);
  m_pendingChoice = unit_index::kDegC;
  FillList(kTemperatureUnits, m_unitList);
  Fill(kTemperatureUnits, m_conversion);
}

CElvixParmEngUnitsPv4::CElvixParmEngUnitsPv4(CDevObj* owner, CCommObj* link,
                                             uint16_t languageCode, int16_t initialChoice) {
  Attach(owner, link, languageCode);
  InitChoice(initialChoice, unit_index::kNone);
  m_pendingChoice = 0;
  FillList(kFlowUnits, m_unitList);
  Fill(kFlowUnits, m_conversion);
}

CElvixParmEngUnitsPv4Flow::CElvixParmEngUnitsPv4Flow(CDevObj* owner, CCommObj* link,
                                                     uint16_t languageCode, int16_t initialChoice) {
  Attach(owner, link, languageCode);
  m_choice = initialChoice;
  m_status = initialChoice == unit_index::kNone ? PARM_UNKNOWN : PARM_VALID;
  m_pendingChoice = 0;
  FillList(kFlowUnits, m_unitList);
  Fill(kFlowUnits, m_conversion);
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
  for (const UnitEntry& e : kSvUnits) {
    m_gain[static_cast<size_t>(e.unit)] = e.factor;
    m_offset[static_cast<size_t>(e.unit)] = e.offset;
  }
}

int CElvixParmSvUnits::GetChoiceValues(std::vector<int16_t>& out) {
  out = UnitsOf(kSvUnits);
  return static_cast<int>(out.size());
}

int CElvixParmSvUnits::GetLimits(std::vector<double>& out) {
  const std::vector<int16_t> units = UnitsOf(kSvUnits);
  out.assign(units.begin(), units.end());
  return static_cast<int>(out.size());
}

bool CElvixParmSvUnits::IsValidChoice(int16_t value) {
  return value >= m_lowestChoice && value <= m_highestChoice;
}

CElvixParmSv3CjTempUnits::CElvixParmSv3CjTempUnits(CDevObj* owner, CCommObj* link,
                                                   uint16_t languageCode, int16_t initialChoice)
    : CElvixParmSvUnits(owner, link, languageCode, initialChoice) {
  m_id = elvix_id::kSv3Units;
  m_name = Host().LoadString(kNameString);
  m_pendingChoice = kDefaultUnit;
}

CElvixParmSv3CjTempUnits::~CElvixParmSv3CjTempUnits() {
  CElvixParmSv3CjTempUnits::PushToLink();
  // The SV Units destructor would store this choice under id 114 as well.
  m_link = nullptr;
}

int CElvixParmSv3CjTempUnits::GetChoiceValues(std::vector<int16_t>& out) {
  return CElvixParmSvUnits::GetChoiceValues(out);
}
int CElvixParmSv3CjTempUnits::GetLimits(std::vector<double>& out) {
  return CElvixParmSvUnits::GetLimits(out);
}
bool CElvixParmSv3CjTempUnits::IsValidChoice(int16_t value) {
  return CElvixParmSvUnits::IsValidChoice(value);
}

DeviceResult CElvixParmSv3CjTempUnits::DecodeFromUpload() {
  if (m_status != PARM_UNREAD || m_link == nullptr) return kDone;
  CParameter* tag = FindParameter(elvix_id::kTagId);
  std::string tagText;
  if (tag == nullptr || !(tag->GetStatus(0) & PARM_VALID) || tag->GetValueTextEx(tagText, 3) != kDone) {
    return kDone;
  }
  std::string cachedTag;
  short cachedStatus = 0;
  if (m_link->GetCachedText(&cachedTag, &cachedStatus, elvix_id::kTagId) == 0 && cachedTag == tagText) {
    short choice = 0;
    short status = 0;
    if (m_link->GetCachedChoice(&choice, &status, elvix_id::kSv3Units) == 0) {
      m_choice = choice;
      m_status = static_cast<uint16_t>(status);
    }
  }
  if (m_status != PARM_VALID) {
    m_choice = kDefaultUnit;
    m_status = PARM_VALID;
  }
  NotifyChanged();
  return kDone;
}

DeviceResult CElvixParmSv3CjTempUnits::PushToLink() {
  if (m_link != nullptr) {
    const int16_t choice = m_status == PARM_VALID ? m_choice : kUnknownUnit;
    m_link->SetCachedChoice(choice, static_cast<short>(m_status), elvix_id::kSv3Units);
  }
  return kDone;
}

void CElvixParmSv3CjTempUnits::NotifyChanged() {
  m_changed = true;
  for (uint16_t id : {elvix_id::kSv44, elvix_id::kExternalColdJunction}) {
    if (CParameter* dependent = FindParameter(id)) dependent->NotifyAndRecalc();
  }
}

// ---- Flow-equation units, Units Tag and Units Mode -------------------------------------------

// Host values: unknown for the no-unit code, else valid, with or without a link.
#define KIV_ELVIX_UNIT_CHOICE_BODY(Name, table)                                     \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, int16_t initialChoice) { \
    Attach(owner, link, languageCode);                                               \
    m_choice = initialChoice;                                                        \
    m_status = initialChoice == unit_index::kNone ? PARM_UNKNOWN : PARM_VALID;        \
    m_codes = UnitsOf(table);                                                        \
    Fill(table, m_conversion);                                                       \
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
