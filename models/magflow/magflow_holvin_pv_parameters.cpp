#include "models/magflow/magflow_holvin_pv_parameters.h"

#include <algorithm>
#include <type_traits>

#include "core/comm_obj.h"
#include "core/host.h"
#include "catalogue/parameter_groups_support.h"

using namespace parm_result;

namespace {

constexpr uint16_t kEngUnitsPv4 = 54;
constexpr uint16_t kReadWrite = PARM_READABLE | PARM_WRITABLE;
constexpr uint16_t kNameStrings[] = {57064, 57065, 57066};
constexpr uint8_t kUnitsItems[] = {0x4D, 0x4E, 0x4F};
constexpr unsigned kUnitsImageBytes[] = {221, 222, 223};
// Ids of the numbers each PV's units convert: LRV, Span, URV, URL, LRL, PV Input, Set Input.
const std::vector<uint16_t> kDependents[] = {
    {2, 6, 10, 27, 31, 40, 119}, {3, 7, 11, 28, 32, 41, 120}, {4, 8, 12, 29, 33, 42, 121}};

// Damping PV2: the device codes of the ten steps and their seconds.
struct DampingStep {
  uint8_t code;
  double seconds;
  double below;  // a number below this takes the step
};
constexpr DampingStep kDampingSteps[] = {{0, 0.0, 0.25},  {3, 0.5, 0.75},  {6, 1.0, 1.5},  {9, 2.0, 2.5},
                                         {12, 3.0, 3.5},  {15, 4.0, 4.5},  {18, 5.0, 7.5}, {21, 10.0, 30.0},
                                         {24, 50.0, 75.0}, {27, 100.0, 1e300}};

}  // namespace

DeviceResult HolvinPv4UnitsText(const CParameter& self, std::string& out) {
  out.clear();
  CParameter* units = MagflowPartner(self, kEngUnitsPv4);
  std::string text;
  if (units == nullptr || units->GetValueText(text, 0) != kDone || text.empty() || text == kUnknownValueText) {
    return kNoUnits;
  }
  CParameter::StripUnitsSuffix(text);
  out = text;
  return kDone;
}

// ---- Engineering units PV2-PV4 ------------------------------------------------------------------

CHolvinPvEngUnits::CHolvinPvEngUnits(int pv, std::vector<Unit> units, uint8_t encodeFallback)
    : m_pv(pv), m_units(std::move(units)), m_encodeFallback(encodeFallback) {
  const int at = pv - 2;
  m_id = static_cast<uint16_t>(50 + pv);
  m_name = Host().LoadString(kNameStrings[at]);
  m_item = kUnitsItems[at];
  m_imageByte = kUnitsImageBytes[at];
  m_cascade = kDependents[at];
  m_writeStepCount = 2;
}

const CHolvinPvEngUnits::Unit* CHolvinPvEngUnits::Find(int16_t code) const {
  for (const Unit& unit : m_units) {
    if (unit.code == code) return &unit;
  }
  return nullptr;
}

const CHolvinPvEngUnits::Unit* CHolvinPvEngUnits::Current() const {
  if (!(m_status & PARM_VALID)) return nullptr;
  return Find(m_writeState == PARM_OP_RUNNING ? m_pendingChoice : m_choice);
}

int CHolvinPvEngUnits::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  for (const Unit& unit : m_units) out.push_back(unit.code);
  return static_cast<int>(out.size());
}

int CHolvinPvEngUnits::GetLimits(std::vector<double>& out) {
  out.clear();
  for (const Unit& unit : m_units) out.push_back(unit.code);
  return static_cast<int>(out.size());
}

bool CHolvinPvEngUnits::IsValidChoice(int16_t code) { return Find(code) != nullptr; }

bool CHolvinPvEngUnits::IsValidText(std::string& text) {
  int16_t code = 0;
  return TextToChoice(code, unit_index::kTextBase, text) == kDone && IsValidChoice(code);
}

DeviceResult CHolvinPvEngUnits::DecodeChoice(uint8_t byte, int16_t& out) {
  out = unit_index::kNone;
  for (const Unit& unit : m_units) {
    if (unit.device == byte) out = unit.code;
  }
  return kDone;
}

DeviceResult CHolvinPvEngUnits::EncodeChoice(int16_t value, uint8_t* destination) {
  const Unit* unit = Find(value);
  *destination = unit != nullptr ? unit->device : m_encodeFallback;
  return kDone;
}

DeviceResult CHolvinPvEngUnits::DecodeUnitsCode(uint8_t code, int16_t& choice) {
  choice = code;
  return kDone;
}

DeviceResult CHolvinPvEngUnits::EncodeUnitsCode(int16_t choice, uint8_t& code) {
  code = static_cast<uint8_t>(choice);
  return kDone;
}

DeviceResult CHolvinPvEngUnits::FormatValueText(std::string& out) {
  return ChoiceToText(out, unit_index::kTextBase, m_choice);
}

DeviceResult CHolvinPvEngUnits::ParseValueText(const std::string& text) {
  return TextToChoice(m_pendingChoice, unit_index::kTextBase, text);
}

double CHolvinPvEngUnits::FromBaseUnits(double x) {
  const Unit* unit = Current();
  return unit != nullptr ? x * unit->factor + unit->offset : 0.0;
}

double CHolvinPvEngUnits::ToBaseUnits(double x) {
  const Unit* unit = Current();
  return unit != nullptr && unit->factor != 0.0 ? (x - unit->offset) / unit->factor : 0.0;
}

DeviceResult CHolvinPvEngUnits::DecodeFromUpload() {
  return DecodeChoiceImage(*this, m_imageByte, unit_index::kNone, m_choice, m_status);
}

DeviceResult CHolvinPvEngUnits::BuildWriteRequest1() {
  return BuildChoiceRequest(*this, m_pendingChoice, m_request, 0xF1, m_item);
}

DeviceResult CHolvinPvEngUnits::ParseWriteReply1() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  m_choice = m_pendingChoice;
  return kDone;
}

DeviceResult CHolvinPvEngUnits::WriteTick() {
  if (m_writeState != PARM_OP_RUNNING) return kDone;
  return CParameter::WriteTick();
}

DeviceResult CHolvinPvEngUnits::PushToLink() { return kDone; }

CParmHolvinEngUnitsPv2::CParmHolvinEngUnitsPv2()
    : CHolvinPvEngUnits(2,
                        {{39, 17, 1.0, 0.0},
                         {40, 18, 2.20462262185, 0.0},
                         {41, 15, 60.0, 0.0},
                         {42, 16, 132.277357311, 0.0},
                         {43, 19, 0.01666666667, 0.0},
                         {44, 20, 0.03674371036, 0.0},
                         {45, 21, 0.06, 0.0},
                         {46, 22, 0.001, 0.0},
                         {47, 23, 1.666667e-05, 0.0},
                         {48, 24, 60000.0, 0.0},
                         {49, 25, 1000.0, 0.0},
                         {50, 26, 16.6666666667, 0.0}},
                        0) {}

// Any unit the device code table lacks (°C included) goes out as the °C code.
CParmHolvinEngUnitsPv3::CParmHolvinEngUnitsPv3()
    : CHolvinPvEngUnits(3,
                        {{13, 32, 1.0, 0.0}, {14, 33, 1.8, 32.0}, {15, 34, 1.0, 273.14844}, {16, 35, 1.8, 491.67188}},
                        32) {}

CParmHolvinEngUnitsPv4::CParmHolvinEngUnitsPv4() : CHolvinPvEngUnits(4, {{63, 0x24, 1.0, 0.0}}, 0x24) {}

// ---- Model classes ------------------------------------------------------------------------------------

// Value form with the access the device table gives: read/write, read-only, or read/write
// offline and read-only with a link.
#define KIV_HOLVIN_VALUE_CTOR(Name, Type, access, ...)                                       \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, Type initial) {          \
    __VA_ARGS__;                                                                             \
    m_access = (access);                                                                     \
    if constexpr (std::is_same_v<Type, double>) {                                            \
      NumberValue(owner, link, languageCode, initial);                                       \
    } else {                                                                                 \
      ChoiceValue(owner, link, languageCode, static_cast<int16_t>(initial), unit_index::kNone);\
    }                                                                                        \
  }
#define KIV_HOLVIN_LIVE_CTOR(Name, ...)                                                      \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial) {        \
    __VA_ARGS__;                                                                             \
    InitNumber(initial);                                                                     \
    m_access = link != nullptr ? PARM_READABLE : 0;                                          \
    LiveForm(owner, link, languageCode);                                                     \
  }
#define KIV_HOLVIN_STEP_CTOR(Name)                                                          \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode) {                        \
    m_access = PARM_WRITABLE;                                                                \
    CalibrationStepForm(owner, link, languageCode);                                          \
  }

#define KIV_LIMIT_ACCESS (link != nullptr ? static_cast<uint16_t>(PARM_READABLE) : kReadWrite)

KIV_HOLVIN_VALUE_CTOR(CHolvinParmLowerRangeValuePv2, double, kReadWrite)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmLowerRangeValuePv3, double, kReadWrite)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmLowerRangeValuePv4, double, kReadWrite)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmSpanPv2, double, PARM_READABLE)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmSpanPv3, double, PARM_READABLE)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmSpanPv4, double, PARM_READABLE)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmUpperRangeValuePv2, double, kReadWrite)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmUpperRangeValuePv3, double, kReadWrite)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmUpperRangeValuePv4, double, kReadWrite)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmDampingPv2, double, kReadWrite, m_lowerLimit = 0.0, m_upperLimit = 100.0)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmUpperRangeLimitPv2, double, KIV_LIMIT_ACCESS)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmUpperRangeLimitPv3, double, KIV_LIMIT_ACCESS, m_lowerLimit = -40.0,
                      m_upperLimit = 120.0)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmUpperRangeLimitPv4, double, KIV_LIMIT_ACCESS, m_lowerLimit = 0.1,
                      m_upperLimit = 5.999)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmLowerRangeLimitPv2, double, KIV_LIMIT_ACCESS)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmLowerRangeLimitPv3, double, KIV_LIMIT_ACCESS)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmLowerRangeLimitPv4, double, KIV_LIMIT_ACCESS)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmEngUnitsPv2, int16_t, kReadWrite)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmEngUnitsPv3, int16_t, kReadWrite)
KIV_HOLVIN_VALUE_CTOR(CHolvinParmEngUnitsPv4, int16_t, kReadWrite)
KIV_HOLVIN_LIVE_CTOR(CHolvinParmPvOutputPv2)
KIV_HOLVIN_LIVE_CTOR(CHolvinParmPvOutputPv3)
KIV_HOLVIN_LIVE_CTOR(CHolvinParmPvOutputPv4)
KIV_HOLVIN_LIVE_CTOR(CHolvinParmPvInputPv2)
KIV_HOLVIN_LIVE_CTOR(CHolvinParmPvInputPv3)
KIV_HOLVIN_LIVE_CTOR(CHolvinParmPvInputPv4)
KIV_HOLVIN_LIVE_CTOR(CHolvinParmSv554, m_id = 554, m_readRequest = {0x00, 0x03, 0x05, 0xF0, 0x51})

KIV_HOLVIN_STEP_CTOR(CHolvinParmCorrectLrvPv2)
KIV_HOLVIN_STEP_CTOR(CHolvinParmCorrectLrvPv3)
KIV_HOLVIN_STEP_CTOR(CHolvinParmCorrectLrvPv4)
KIV_HOLVIN_STEP_CTOR(CHolvinParmCorrectSpanPv2)
KIV_HOLVIN_STEP_CTOR(CHolvinParmCorrectSpanPv3)
KIV_HOLVIN_STEP_CTOR(CHolvinParmCorrectSpanPv4)
KIV_HOLVIN_STEP_CTOR(CHolvinParmCorrectInputPv2)
KIV_HOLVIN_STEP_CTOR(CHolvinParmCorrectInputPv3)
KIV_HOLVIN_STEP_CTOR(CHolvinParmCorrectInputPv4)
KIV_HOLVIN_STEP_CTOR(CHolvinParmSetOutputPv2)
KIV_HOLVIN_STEP_CTOR(CHolvinParmSetOutputPv3)
KIV_HOLVIN_STEP_CTOR(CHolvinParmSetOutputPv4)
KIV_HOLVIN_STEP_CTOR(CHolvinParmClearOutputPv2)
KIV_HOLVIN_STEP_CTOR(CHolvinParmClearOutputPv3)
KIV_HOLVIN_STEP_CTOR(CHolvinParmClearOutputPv4)
KIV_HOLVIN_STEP_CTOR(CHolvinParmResetCorrectPv2)
KIV_HOLVIN_STEP_CTOR(CHolvinParmResetCorrectPv3)
KIV_HOLVIN_STEP_CTOR(CHolvinParmResetCorrectPv4)

DeviceResult CHolvinParmLowerRangeValuePv4::GetUnitsText(std::string& out) { return HolvinPv4UnitsText(*this, out); }
DeviceResult CHolvinParmSpanPv4::GetUnitsText(std::string& out) { return HolvinPv4UnitsText(*this, out); }
DeviceResult CHolvinParmUpperRangeValuePv4::GetUnitsText(std::string& out) { return HolvinPv4UnitsText(*this, out); }
DeviceResult CHolvinParmUpperRangeLimitPv4::GetUnitsText(std::string& out) { return HolvinPv4UnitsText(*this, out); }
DeviceResult CHolvinParmLowerRangeLimitPv4::GetUnitsText(std::string& out) { return HolvinPv4UnitsText(*this, out); }
DeviceResult CHolvinParmPvInputPv4::GetUnitsText(std::string& out) { return HolvinPv4UnitsText(*this, out); }

double CHolvinParmLowerRangeLimitPv3::GetLowerLimit() { return -40.0; }
double CHolvinParmLowerRangeLimitPv4::GetLowerLimit() { return 0.1; }

DeviceResult CHolvinParmDampingPv2::DecodeCodedNumber(uint8_t code, double& out) {
  out = PARM_NO_VALUE;
  for (const DampingStep& step : kDampingSteps) {
    if (step.code == (code & 0x7F)) out = step.seconds;
  }
  return kDone;
}

DeviceResult CHolvinParmDampingPv2::EncodeCodedNumber(double value, uint8_t* destination) {
  for (const DampingStep& step : kDampingSteps) {
    if (value < step.below) {
      *destination = step.code;
      return kDone;
    }
  }
  *destination = kDampingSteps[9].code;
  return kDone;
}

// The link's unsolicited secondary variable is SV 43's, not this one's.
bool CHolvinParmSv554::TakeLinkValue(uint8_t[4]) { return false; }
