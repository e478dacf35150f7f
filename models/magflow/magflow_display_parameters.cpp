#include "models/magflow/magflow_display_parameters.h"

#include <algorithm>

using namespace parm_result;
namespace id = magflow_id;

namespace {

constexpr unsigned kBoardByte = 152;
constexpr unsigned kFunctionByte = 153;
constexpr unsigned kContactFunctionByte = 154;

using Set = std::vector<int16_t>;

Set Range(int16_t first, int16_t last) {
  Set values;
  for (int v = first; v <= last; ++v) values.push_back(static_cast<int16_t>(v));
  return values;
}

bool OneOf(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Valid totalizer functions on a meter with DIDO hardware, by hardware (0-3) and range
// function (0-4); empty stands for the whole range 0-3.
const Set kTotalizerByHardware[4][5] = {
    {{1}, {1}, {1}, {1}, {1}},
    {{1, 2}, {1}, {1, 2}, {1, 3}, {1, 2, 3}},
    {{1}, {}, {1}, {}, {1, 3}},
    {{1, 2}, {1, 2}, {}, {1, 2, 3}, {}},
};

// Valid contact-input functions by range function (0-4) and totalizer (0-3) for DIDO (1)
// and DIDI (2) hardware; empty stands for the whole range 0-10.
const Set kInputDido[5][4] = {
    {{0, 1, 2}, {0, 1, 2, 4}, {0, 1, 2, 4}, {}},
    {{0, 1, 2}, {0, 1, 2, 4}, {}, {}},
    {{3}, {3}, {3}, {3}},
    {{0, 1, 2}, {0, 1, 2, 4}, {}, {0, 1, 2, 4}},
    {{3}, {3}, {3}, {3}},
};
const Set kInputDidi[5][4] = {
    {{0, 1, 2, 5}, {0, 1, 2, 4, 5, 7, 9}, {}, {}},
    {{}, {}, {}, {}},
    {{3, 6, 8}, {3, 6, 8, 10}, {}, {}},
    {{}, {}, {}, {}},
    {{3, 6, 8}, {3, 6, 8, 10}, {}, {3, 6, 8, 10}},
};

// Valid contact-output functions by range function (0-4) and totalizer column (T 0 or 1,
// T 2, T 3) for DIDO (1) and DODO (3) hardware; empty stands for the whole range 0-14.
const Set kOutputDido[5][3] = {
    {{0, 1, 4, 5, 6}, {3}, {}},
    {{2}, {2}, {2}},
    {{0, 1, 2, 4, 5, 6}, {3}, {}},
    {{2}, {2}, {2}},
    {{0, 1, 2, 4, 5, 6}, {3}, {0, 1, 2, 4, 5, 6}},
};
const Set kOutputDodo[5][3] = {
    {{0, 1, 4, 5, 6, 14}, {3, 13}, {}},
    {{2, 7, 8, 9, 10, 12}, {11}, {}},
    {{}, {}, {}},
    {{2, 7, 8, 9, 10, 12}, {11}, {2, 7, 8, 9, 10, 12}},
    {{}, {}, {}},
};

}  // namespace

// ---- Derived defaults ------------------------------------------------------------------------------

namespace magflow_function {

int16_t InputDefault(int16_t range) { return OneOf(range, {2, 4}) ? 3 : 0; }

int16_t OutputDefault(int hardware, int16_t range, int16_t totalizer) {
  if (totalizer == 2) return hardware == 3 && OneOf(range, {1, 3}) ? 11 : 3;
  return OneOf(range, {1, 3}) ? 2 : 0;
}

int16_t TotalizerDefault(const CParameter& self) {
  int16_t card = 0;
  return MagflowPartnerChoice(self, id::kCardType, 1, card) == kDone && card == 0 ? 0 : 1;
}

void RunChain(CParameter& self, int start, int hardware, int16_t range, int16_t totalizer) {
  const auto h = static_cast<uint16_t>(hardware < 0 ? 0 : hardware);
  const auto r = static_cast<uint16_t>(range);
  if (start <= 1) {
    CParameter* total = MagflowPartner(self, id::kTotalizerFunction);
    if (total == nullptr) return;
    const DeviceResult derived = hardware < 0 ? total->DeriveValue(r, 0, 0) : total->DeriveValue(h, r, 0);
    total->SetChoiceEx(static_cast<int16_t>(derived), 1);
    if (total->GetChoiceEx(totalizer, 3) != kDone) return;
  }
  const auto t = static_cast<uint16_t>(totalizer);
  for (uint16_t target : {id::kDigitalInputConfiguration, id::kDigitalOutputConfiguration}) {
    CParameter* p = MagflowPartner(self, target);
    if (p == nullptr) continue;
    const DeviceResult derived = hardware < 0 ? p->DeriveValue(r, t, 0) : p->DeriveValue(h, r, t);
    p->SetChoiceEx(static_cast<int16_t>(derived), 1);
  }
}

}  // namespace magflow_function

namespace mf = magflow_function;

// ---- Function choice base --------------------------------------------------------------------------

int CMagflowFunctionChoice::GetChoiceValues(std::vector<int16_t>& out) {
  ValidSet(out);
  return static_cast<int>(out.size());
}

bool CMagflowFunctionChoice::IsValidChoice(int16_t value) {
  Set values;
  ValidSet(values);
  return std::find(values.begin(), values.end(), value) != values.end();
}

bool CMagflowFunctionChoice::Read(uint16_t partner, int16_t& out) const {
  return MagflowPartnerChoice(*this, partner, 1, out) == kDone;
}

DeviceResult CMagflowFunctionChoice::FunctionGroupPresent() const {
  for (uint16_t partner : {id::kDopType, id::kCardType, id::kRangeFunction, id::kTotalizerFunction,
                           id::kDigitalInputConfiguration, id::kDigitalOutputConfiguration}) {
    if (MagflowPartner(*this, partner) == nullptr) return kMissingParameter;
  }
  return kDone;
}

void CMagflowFunctionChoice::UseHardwareCodes(int16_t last, int shift, uint8_t mask, uint8_t fallback) {
  m_hardwareRules = true;
  m_choiceValues = Range(0, last);
  std::vector<CodePair> pairs;
  for (int16_t v = 0; v <= last; ++v) pairs.push_back({static_cast<uint8_t>(v << shift), v});
  SetDecode(kContactFunctionByte, mask, pairs);
  SetEncode(pairs, fallback);
}

DeviceResult CMagflowFunctionChoice::BuildFunctionGroup(int16_t range, int16_t totalizer, int16_t input,
                                                        int16_t output) {
  CParameter* dop = MagflowPartner(*this, id::kDopType);
  CParameter* card = MagflowPartner(*this, id::kCardType);
  CParameter* places[4] = {MagflowPartner(*this, id::kRangeFunction), MagflowPartner(*this, id::kTotalizerFunction),
                           MagflowPartner(*this, id::kDigitalInputConfiguration),
                           MagflowPartner(*this, id::kDigitalOutputConfiguration)};
  if (dop == nullptr || card == nullptr) return kMissingParameter;
  for (CParameter* p : places) {
    if (p == nullptr) return kMissingParameter;
  }
  int16_t dopChoice = 0;
  int16_t cardChoice = 0;
  if (dop->GetChoiceEx(dopChoice, 3) != kDone || card->GetChoiceEx(cardChoice, 3) != kDone) return kIncompleteData;
  const int16_t values[4] = {range, totalizer, input, output};
  uint8_t codes[4] = {};
  for (int i = 0; i < 4; ++i) places[i]->EncodeChoice(values[i], &codes[i]);
  uint8_t dopCode = 0;
  uint8_t cardCode = 0;
  dop->EncodeChoice(dopChoice, &dopCode);
  card->EncodeChoice(cardChoice, &cardCode);
  FillFrame(m_request, {0x00, 0x07, 0x02, 0xB1, 0x23, static_cast<uint8_t>(dopCode | cardCode | 0x03),
                        static_cast<uint8_t>(codes[0] | codes[1]), static_cast<uint8_t>(codes[2] | codes[3]), 0x00});
  return kDone;
}

// ---- DOP Type, Flow Rate Display ----------------------------------------------------------------

CParmDopType::CParmDopType() : CMagflowChoice(id::kDopType, 34346, 34347, {0, 1, 2}, 3) {
  SetDecode(kBoardByte, 0xC0, {{0x00, 0}, {0x40, 1}, {0x80, 2}});
  SetEncode({{0x40, 1}, {0x80, 2}});
}

CParmFlowRateDisplay::CParmFlowRateDisplay() : CMagflowChoice(id::kFlowRateDisplay) {}

void CParmFlowRateDisplay::UseHolvinGroup() { m_group = FlowDisplayGroup(false); }

// ---- Card Type ------------------------------------------------------------------------------------

CParmCardType::CParmCardType() : CMagflowChoice(id::kCardType, 34354, 34355, {0, 1, 2, 3}, 4) {
  SetDecode(kBoardByte, 0x38, {{0x00, 0}, {0x08, 1}, {0x10, 2}, {0x18, 3}});
  SetEncode({{0x00, 0}, {0x08, 1}, {0x10, 2}, {0x18, 3}});
  m_notify = {id::kTotalizerFunction, id::kDigitalInputConfiguration, id::kDigitalOutputConfiguration};
}

DeviceResult CParmCardType::Commit() {
  m_choice = m_pendingChoice;
  m_writeState = kMagflowOtherChanged;
  m_status = PARM_VALID;
  NotifyChanged();
  int16_t hardware = -1;
  int16_t range = 0;
  if (m_hardwareRules && MagflowPartnerChoice(*this, id::kHardwareDidoConfig, 3, hardware) != kDone) return kDone;
  if (MagflowPartnerChoice(*this, id::kRangeFunction, 3, range) != kDone) return kDone;
  mf::RunChain(*this, 1, hardware, range, 0);
  return kDone;
}

// ---- Range Function ---------------------------------------------------------------------------------

CParmRangeFunction::CParmRangeFunction() : CMagflowFunctionChoice(id::kRangeFunction, 34359, 34360, {0, 1, 2, 3, 4}, 5) {
  m_imageByte = kFunctionByte;
  m_writeStepCount = 4;
  m_notify = {id::kTotalizerFunction, id::kDigitalInputConfiguration, id::kDigitalOutputConfiguration, id::kUrv2Pv1,
              id::kUpperRangeLimit};
}

DeviceResult CParmRangeFunction::DecodeChoice(uint8_t byte, int16_t& out) {
  if (m_holvin) {
    out = byte < 0x10 ? 0 : m_unknown;
  } else {
    out = byte > 0x4F ? m_unknown : static_cast<int16_t>(byte >> 4);
  }
  return kDone;
}

DeviceResult CParmRangeFunction::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = !m_holvin && value >= 0 && value <= 4 ? static_cast<uint8_t>(value << 4) : 0x00;
  return kDone;
}

DeviceResult CParmRangeFunction::DeriveValue(uint16_t, uint16_t, uint16_t) { return 0; }

void CParmRangeFunction::ValidSet(std::vector<int16_t>& out) {
  if (m_holvin) {
    out = {0};
    return;
  }
  out = Range(0, 4);
  int16_t hardware = 0;
  if (!m_hardwareRules || !Read(id::kHardwareDidoConfig, hardware)) return;
  switch (hardware) {
    case 1: break;
    case 2: out = {0, 2, 4}; break;
    case 3: out = {0, 1, 3}; break;
    default: out = {0}; break;
  }
}

void CParmRangeFunction::ChainFromRange() {
  int16_t hardware = -1;
  if (m_hardwareRules && !Read(id::kHardwareDidoConfig, hardware)) return;
  mf::RunChain(*this, 1, hardware, m_choice, 0);
}

DeviceResult CParmRangeFunction::Commit() {
  m_choice = m_pendingChoice;
  m_writeState = kMagflowOtherChanged;
  m_status = PARM_VALID;
  NotifyChanged();
  ChainFromRange();
  return kDone;
}

DeviceResult CParmRangeFunction::BuildWriteRequest1() {
  if (DeviceResult missing = FunctionGroupPresent()) return missing;
  const int16_t range = m_pendingChoice;
  int hardware = -1;
  if (m_hardwareRules) {
    int16_t h = 0;
    if (DeviceResult r = MagflowPartnerChoice(*this, id::kHardwareDidoConfig, 3, h)) return r;
    hardware = h;
  }
  if (MagflowPartner(*this, id::kTotalizerFunction) == nullptr) return kMissingParameter;
  const int16_t totalizer = mf::TotalizerDefault(*this);
  return BuildFunctionGroup(range, totalizer, mf::InputDefault(range), mf::OutputDefault(hardware, range, totalizer));
}

DeviceResult CParmRangeFunction::ParseWriteReply1() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  m_choice = m_pendingChoice;
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  ChainFromRange();
  return m_hardwareRules ? kMagflowOtherChanged : kDone;
}

DeviceResult CParmRangeFunction::BuildWriteRequest2() { return BuildGroupRead(m_request, 0x25); }

DeviceResult CParmRangeFunction::ParseWriteReply2() {
  if (DeviceResult check = TakeRangeLimitReadBack(*this, m_reply)) return check;
  return kMagflowOtherChanged;
}

// ---- Totalizer Function -----------------------------------------------------------------------------

CParmTotalizerFunction::CParmTotalizerFunction()
    : CMagflowFunctionChoice(id::kTotalizerFunction, 34365, 34366, {0, 1, 2, 3}, 4) {
  SetDecode(kFunctionByte, 0x0F, {{0x00, 0}, {0x01, 1}, {0x02, 2}, {0x03, 3}});
  SetEncode({{0x00, 0}, {0x01, 1}, {0x02, 2}, {0x03, 3}});
  m_rule = {id::kCardType, kAnyButZero};
  m_notify = {id::kDigitalInputConfiguration, id::kDigitalOutputConfiguration};
}

DeviceResult CParmTotalizerFunction::DeriveValue(uint16_t, uint16_t, uint16_t) {
  m_pendingChoice = mf::TotalizerDefault(*this);
  return static_cast<DeviceResult>(m_pendingChoice);
}

void CParmTotalizerFunction::ValidSet(std::vector<int16_t>& out) {
  int16_t card = 0;
  if (Read(id::kCardType, card) && card == 0) {
    out = {0};
    return;
  }
  out = Range(0, 3);
  int16_t range = 0;
  if (!Read(id::kRangeFunction, range)) return;
  if (m_hardwareRules) {
    int16_t hardware = 0;
    if (!Read(id::kHardwareDidoConfig, hardware) || hardware < 0 || hardware > 3 || range < 0 || range > 4) return;
    const Set& set = kTotalizerByHardware[hardware][range];
    if (!set.empty()) out = set;
    return;
  }
  switch (range) {
    case 0: case 2: out = {1, 2}; break;
    case 1: out = {1}; break;
    case 3: out = {1, 3}; break;
    case 4: out = {1, 2, 3}; break;
    default: break;
  }
}

void CParmTotalizerFunction::ChainFromTotalizer() {
  int16_t hardware = -1;
  int16_t range = 0;
  if (m_hardwareRules && !Read(id::kHardwareDidoConfig, hardware)) return;
  if (!Read(id::kRangeFunction, range)) return;
  mf::RunChain(*this, 3, hardware, range, m_choice);
}

DeviceResult CParmTotalizerFunction::Commit() {
  m_choice = m_pendingChoice;
  m_writeState = kMagflowOtherChanged;
  m_status = PARM_VALID;
  NotifyChanged();
  ChainFromTotalizer();
  return kDone;
}

DeviceResult CParmTotalizerFunction::BuildWriteRequest1() {
  if (DeviceResult missing = FunctionGroupPresent()) return missing;
  int hardware = -1;
  if (m_hardwareRules) {
    int16_t h = 0;
    if (DeviceResult r = MagflowPartnerChoice(*this, id::kHardwareDidoConfig, 3, h)) return r;
    hardware = h;
  }
  int16_t range = 0;
  if (DeviceResult r = MagflowPartnerChoice(*this, id::kRangeFunction, 3, range)) return r;
  const int16_t totalizer = m_pendingChoice;
  return BuildFunctionGroup(range, totalizer, mf::InputDefault(range), mf::OutputDefault(hardware, range, totalizer));
}

DeviceResult CParmTotalizerFunction::ParseWriteReply1() {
  if (DeviceResult check = CheckReplyStatus()) return check;
  m_choice = m_pendingChoice;
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  ChainFromTotalizer();
  return kMagflowOtherChanged;
}

// ---- Digital input and output configuration -------------------------------------------------------

CParmDigitalInputConfiguration::CParmDigitalInputConfiguration()
    : CMagflowFunctionChoice(id::kDigitalInputConfiguration, 34585, 34586, {0, 1, 2, 3, 4}, 11) {
  SetDecode(kContactFunctionByte, 0xF0, {{0x00, 0}, {0x10, 1}, {0x20, 2}, {0x30, 3}, {0x40, 4}});
  SetEncode({{0x00, 0}, {0x10, 1}, {0x20, 2}, {0x30, 3}, {0x40, 4}});
  m_rule = {id::kHardwareDidoConfig, kAnyButZero};
}

void CParmDigitalInputConfiguration::UseHardwareRules() { UseHardwareCodes(10, 4, 0xF0, 0x00); }

DeviceResult CParmDigitalInputConfiguration::DeriveValue(uint16_t a, uint16_t b, uint16_t) {
  // The catalogue form takes (range, totalizer, -), the hardware form (hardware, range,
  // totalizer) and keeps the answer as the pending choice.
  if (!m_hardwareRules) return static_cast<DeviceResult>(mf::InputDefault(static_cast<int16_t>(a)));
  m_pendingChoice = mf::InputDefault(static_cast<int16_t>(b));
  return static_cast<DeviceResult>(m_pendingChoice);
}

void CParmDigitalInputConfiguration::ValidSet(std::vector<int16_t>& out) {
  int16_t range = 0;
  int16_t totalizer = 0;
  const bool read = Read(id::kRangeFunction, range) && Read(id::kTotalizerFunction, totalizer);
  if (!m_hardwareRules) {
    out = Range(0, 4);
    if (!read) return;
    if (OneOf(range, {2, 4})) {
      out = {3};
    } else {
      out = {0, 1, 2};
      if (totalizer != 0) out.push_back(4);
    }
    return;
  }
  out = Range(0, 10);
  int16_t hardware = 0;
  if (!read || !Read(id::kHardwareDidoConfig, hardware)) return;
  if (hardware == 0 || hardware == 3) {
    out = {0};
    return;
  }
  if ((hardware != 1 && hardware != 2) || range < 0 || range > 4 || totalizer < 0 || totalizer > 3) return;
  const Set& set = hardware == 1 ? kInputDido[range][totalizer] : kInputDidi[range][totalizer];
  if (!set.empty()) out = set;
}

DeviceResult CParmDigitalInputConfiguration::BuildWriteRequest1() {
  if (DeviceResult missing = FunctionGroupPresent()) return missing;
  int16_t totalizer = 0;
  int16_t range = 0;
  if (DeviceResult r = MagflowPartnerChoice(*this, id::kTotalizerFunction, 3, totalizer)) return r;
  if (DeviceResult r = MagflowPartnerChoice(*this, id::kRangeFunction, 3, range)) return r;
  // An output configuration without a value goes out as its unknown code.
  int16_t output = 15;
  int16_t read = 0;
  const DeviceResult outputRead = MagflowPartnerChoice(*this, id::kDigitalOutputConfiguration, 3, read);
  if (outputRead == kMissingParameter) return kMissingParameter;
  if (outputRead == kDone) output = read;
  return BuildFunctionGroup(range, totalizer, m_pendingChoice, output);
}

CParmDigitalOutputConfiguration::CParmDigitalOutputConfiguration()
    : CMagflowFunctionChoice(id::kDigitalOutputConfiguration, 34370, 34371, {0, 1, 2, 3}, 15) {
  SetDecode(kContactFunctionByte, 0x0F, {{0x00, 0}, {0x01, 1}, {0x02, 2}, {0x03, 3}});
  SetEncode({{0x00, 0}, {0x01, 1}, {0x02, 2}, {0x03, 3}});
  m_rule = {id::kHardwareDidoConfig, kAnyButZero};
}

void CParmDigitalOutputConfiguration::UseHardwareRules() { UseHardwareCodes(14, 0, 0x0F, 0x0F); }

DeviceResult CParmDigitalOutputConfiguration::DeriveValue(uint16_t a, uint16_t b, uint16_t c) {
  if (!m_hardwareRules) {
    return static_cast<DeviceResult>(mf::OutputDefault(-1, static_cast<int16_t>(a), static_cast<int16_t>(b)));
  }
  m_pendingChoice = mf::OutputDefault(a, static_cast<int16_t>(b), static_cast<int16_t>(c));
  return static_cast<DeviceResult>(m_pendingChoice);
}

void CParmDigitalOutputConfiguration::ValidSet(std::vector<int16_t>& out) {
  int16_t range = 0;
  int16_t totalizer = 0;
  const bool read = Read(id::kRangeFunction, range) && Read(id::kTotalizerFunction, totalizer);
  if (!m_hardwareRules) {
    out = Range(0, 3);
    if (!read) return;
    if (OneOf(range, {1, 3})) {
      out = {2};
    } else if (range == 0 && OneOf(totalizer, {0, 1})) {
      out = {0, 1};
    } else if (totalizer == 2) {
      out = {3};
    } else {
      out = {0, 1, 2};
    }
    return;
  }
  out = Range(0, 14);
  int16_t hardware = 0;
  if (!read || !Read(id::kHardwareDidoConfig, hardware)) return;
  if (hardware == 0 || hardware == 2) {
    out = {0};
    return;
  }
  if ((hardware != 1 && hardware != 3) || range < 0 || range > 4 || totalizer < 0 || totalizer > 3) return;
  const int column = totalizer <= 1 ? 0 : totalizer - 1;
  const Set& set = hardware == 1 ? kOutputDido[range][column] : kOutputDodo[range][column];
  if (!set.empty()) out = set;
}

DeviceResult CParmDigitalOutputConfiguration::BuildWriteRequest1() {
  if (DeviceResult missing = FunctionGroupPresent()) return missing;
  int16_t totalizer = 0;
  int16_t input = 0;
  int16_t range = 0;
  if (DeviceResult r = MagflowPartnerChoice(*this, id::kTotalizerFunction, 3, totalizer)) return r;
  if (DeviceResult r = MagflowPartnerChoice(*this, id::kDigitalInputConfiguration, 3, input)) return r;
  if (DeviceResult r = MagflowPartnerChoice(*this, id::kRangeFunction, 3, range)) return r;
  return BuildFunctionGroup(range, totalizer, input, m_pendingChoice);
}
