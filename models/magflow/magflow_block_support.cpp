/*
 * Describes the Magflow parameters as tables of choice, number and command rows, which each
 * constructor looks up by parameter id. Group specs place every value at a byte offset in the
 * write request for its block. TMagflowTableParm adds shared behaviour to a choice or number base:
 * availability taken from a partner choice, partner notification on change, and writing through
 * the group. Values come in from the link's image bytes through DecodeFromUpload. They go out
 * through BuildWriteRequest1, and ParseWriteReply1 finishes the reply.
 */
#include "models/magflow/magflow_block_support.h"

#include <cmath>
#include <cstdio>

#include "core/comm_obj.h"
#include "core/host.h"
#include "framework/archive/archive.h"

using namespace parm_result;

// The rule holds only when the partner's choice can be read and its bit is set in the accepted
// mask. A failed read, or a choice below 0 or above 31, fails without testing any bit.
bool AvailabilityHolds(const CParameter& self, const AvailabilityRule& rule) {
  int16_t choice = 0;
  if (MagflowPartnerChoice(self, rule.id, 1, choice) != kDone) return false;
  return choice >= 0 && choice < 32 && (rule.accepted & ChoiceBit(choice)) != 0;
}

// The pulse weight at offset 6 is a multi-byte number read from image bytes 159-161. So the width
// follows at offset 9, and the dropout (image byte 163) at 10; offset and image byte stay 153
// apart.
GroupSpec PulseBlockGroup() {
  return {{0x00, 0x09, 0x02, 0xB1, 0x24},
          {{magflow_id::kPulseEngineeringUnits, 5, GroupSlot::kChoiceCode},
           {magflow_id::kPulseWeight, 6, GroupSlot::kNumber},
           {magflow_id::kPulseWidth, 9, GroupSlot::kChoiceCode},
           {magflow_id::kPulseDropout, 10, GroupSlot::kCodedNumber}}};
}

// Offsets 5-9 follow image bytes 179-183 of the rows. The cutoff enable and the cutoff value share
// offset 9 because they share byte 183: the enable uses mask 0x80 and the value uses code mask
// 0x7F.
GroupSpec FlowDisplayGroup(bool withHysteresis) {
  GroupSpec group{{0x00, 0x08, 0x02, 0xB1, 0x26}, {{magflow_id::kFlowRateDisplay, 5, GroupSlot::kChoiceCode}}};
  if (withHysteresis) group.slots.push_back({magflow_id::kRangeHysteresis, 6, GroupSlot::kCodedNumber});
  group.slots.push_back({magflow_id::kHighAlarm1Limit, 7, GroupSlot::kCodedNumber});
  group.slots.push_back({magflow_id::kLowAlarm1Limit, 8, GroupSlot::kCodedNumber});
  group.slots.push_back({magflow_id::kLowFlowCutoffEnable, 9, GroupSlot::kChoiceCode});
  group.slots.push_back({magflow_id::kLowFlowCutoffValue, 9, GroupSlot::kCodedNumber});
  return group;
}

GroupSpec ContactFailsafeGroup(bool withContact2) {
  // The failsafe selections must read. An unreadable contact type (Contact Type 1 is never
  // available on a Fenwa meter) keeps the contact bits the device holds, taken from the
  // block's image byte; encoding a guessed choice would turn a normally-closed contact
  // normally open. Without that byte its bits go out clear. Contact Type 1 holds bits 4-5
  // in the single-contact layout, bit 4 beside Contact Type 2's bit 5 in the dual one.
  constexpr int kBlockImageByte = 184;
  const uint8_t contact1Bits = withContact2 ? 0x10 : 0x30;
  // All slots sit at offset 5: the failsafe pulse choice uses mask 0x0C and the failsafe current
  // mask 0x03 in their rows, which leaves the contact bits free.
  GroupSpec group{{0x00, 0x05, 0x02, 0xB1, 0x27},
                  {{magflow_id::kContactType1, 5, GroupSlot::kChoiceCode, true, 0, 0.0, kBlockImageByte, contact1Bits},
                   {magflow_id::kFailsafeOutputPulse, 5, GroupSlot::kChoiceCode},
                   {magflow_id::kFailsafeOutputCurrent, 5, GroupSlot::kChoiceCode}}};
  if (withContact2) {
    group.slots.push_back(
        {magflow_id::kContactType2, 5, GroupSlot::kChoiceCode, true, 0, 0.0, kBlockImageByte, 0x20});
  }
  return group;
}

GroupSpec FixedPulseGroup() {
  return {{0x00, 0x07, 0x02, 0xB6, 0x2D},
          {{magflow_id::kActiveRange, 5, GroupSlot::kChoiceCode},
           {magflow_id::kPulseOutput, 6, GroupSlot::kNumber}}};
}

// High and low alarm 1 also appear in the flow-display group. Their number rows name that group,
// so that is the one they write through.
GroupSpec AlarmBlockGroup() {
  return {{0x00, 0x07, 0x02, 0xB1, 0x3A},
          {{magflow_id::kHighAlarm1Limit, 5, GroupSlot::kCodedNumber},
           {magflow_id::kHighAlarm2Limit, 6, GroupSlot::kCodedNumber},
           {magflow_id::kLowAlarm1Limit, 7, GroupSlot::kCodedNumber},
           {magflow_id::kLowAlarm2Limit, 8, GroupSlot::kCodedNumber}}};
}

// Offsets 5-8 follow image bytes 44-47. The two output configurations split offset 5 by nibble
// (masks 0xF0 and 0x0F), and the Iout2 cutoff enable and cutoff value share offset 7.
GroupSpec HolvinConfigurationGroup() {
  return {{0x00, 0x07, 0x02, 0xB1, 0x40},
          {{magflow_id::kIout1Configuration, 5, GroupSlot::kChoiceCode},
           {magflow_id::kIout2Configuration, 5, GroupSlot::kChoiceCode},
           {magflow_id::kCompensationMode545, 6, GroupSlot::kChoiceCode},
           {magflow_id::kIout2LowFlowCutoffEnable, 7, GroupSlot::kChoiceCode},
           {magflow_id::kIout2LowFlowCutoff, 7, GroupSlot::kCodedNumber},
           {magflow_id::kIout2Failsafe, 8, GroupSlot::kChoiceCode}}};
}

GroupSpec OwnValueGroup(std::vector<uint8_t> header, uint16_t id, GroupSlot::Form form) {
  return {std::move(header), {{id, 5, form}}};
}

// A reply with a bad status is returned as it stands. Otherwise the status byte is stored, and the
// upper range limit partner decodes its value from byte 3 on. A missing partner, or an undecodable
// or no-number value, leaves the limit unchanged, and the reply still counts as done.
DeviceResult TakeRangeLimitReadBack(CParameter& self, const ParmFrame& reply) {
  if (DeviceResult check = self.CheckReplyStatus()) return check;
  self.SetDeviceStatusBits(reply[2]);
  CParameter* limit = MagflowPartner(self, magflow_id::kUpperRangeLimit);
  if (limit == nullptr) return kDone;
  double x = PARM_NO_VALUE;
  if (limit->DecodeNumber(&reply[3], x) == kDone && !IsNoNumber(x)) limit->SetNumberEx(x, 3);
  return kDone;
}

// ---- What the choice and the number share ----------------------------------------------

template <class Base>
DeviceResult TMagflowTableParm<Base>::Recalc() {
  // With no partner id the rule is fixed: a non-zero accepted mask makes the parameter available,
  // and the empty rule leaves its status as it is.
  if (m_rule.id == 0) return m_rule.accepted != 0 ? this->MakeAvailable() : kDone;
  return AvailabilityHolds(*this, m_rule) ? this->MakeAvailable() : this->MakeUnavailable();
}

template <class Base>
void TMagflowTableParm<Base>::NotifyChanged() {
  // The base notification runs first, then each partner in the row is told to notify and
  // recalculate. An id that MagflowPartner cannot find is skipped. Pulse weight, for example,
  // prompts the preset, Sv and restart values.
  CParameter::NotifyChanged();
  for (uint16_t id : m_notify) {
    if (CParameter* partner = MagflowPartner(*this, id)) partner->NotifyAndRecalc();
  }
}

template <class Base>
void TMagflowTableParm<Base>::Serialize(CArchive& archive) {
  // After a load with m_loadUnavailable set, the loaded status is replaced by unavailable and
  // partners are told. Storing writes the state unchanged.
  CParameter::Serialize(archive);
  if (archive.IsStoring() || !m_loadUnavailable) return;
  this->m_status = PARM_UNAVAILABLE;
  NotifyChanged();
}

template <class Base>
DeviceResult TMagflowTableParm<Base>::BuildOwnGroupRequest(const GroupOwnValue& own) {
  // A parameter whose row names no group, such as the pipe-empty status, cannot be written.
  if (m_group.Empty()) return kNotSupported;
  return BuildGroupRequest(*this, own, this->m_request, m_group.header, m_group.slots);
}

// The member definitions live in this file, so both bases used by the choice and number classes
// are instantiated here.
template class TMagflowTableParm<CParmChoiceGroup>;
template class TMagflowTableParm<CParmNumberGroup>;

// ---- Choice ------------------------------------------------------------------------------

CMagflowChoice::CMagflowChoice(uint16_t id, uint16_t nameString, uint16_t textBase,
                               std::initializer_list<int16_t> values, int16_t unknown)
    : TMagflowTableParm(id, nameString, textBase, values, 0), m_unknown(unknown) {}

namespace {
constexpr AvailabilityRule kChoiceWithCard{magflow_id::kCardType, kAnyButZero};
constexpr int16_t kTwo[] = {0, 1};
constexpr int16_t kThree[] = {0, 1, 2};
constexpr int16_t kFour[] = {0, 1, 2, 3};
constexpr CodePair kPulseFailsafeDecode[] = {{0x00, 0}, {0x04, 1}, {0x0C, 2}};
// Decoding knows code 0x00 as choice 0, but encoding lists only choices 1 and 2, so choice 0 is
// written as the row's fallback byte.
constexpr CodePair kPulseFailsafeEncode[] = {{0x04, 1}, {0x0C, 2}};
// Choices 0-3 (or 0-2) coded as themselves.
constexpr CodePair kPlainCodes[] = {{0x00, 0}, {0x01, 1}, {0x02, 2}, {0x03, 3}};
constexpr std::span<const CodePair> kPlainCodes3 = std::span<const CodePair>(kPlainCodes).first(3);
constexpr CodePair kCutoffEnableDecode[] = {{0x00, 0}, {0x80, 1}};
constexpr CodePair kCutoffEnableEncode[] = {{0x80, 1}};
constexpr CodePair kPipeEmptyDecode[] = {{0x00, 0}, {0x10, 1}};
constexpr CodePair kFlowDisplayEncode[] = {{0x01, 1}, {0x02, 2}};
constexpr CodePair kHighNibbleCodes[] = {{0x00, 0}, {0x10, 1}, {0x20, 2}, {0x30, 3}};

// The failsafe pulse (mask 0x0C) and failsafe current (mask 0x03) choices share image byte 184.
// The pipe-empty row has no encode pairs and accepts any choice.
constexpr MagflowChoiceRow kChoiceRows[] = {
    {magflow_id::kFlowRateDisplay, 34351, kThree, 3, 179, 0xFF, kPlainCodes3, kFlowDisplayEncode, 0x00, {},
     MagflowGroup::kFlowDisplay, false, 34350},
    {magflow_id::kFailsafeOutputPulse, 34466, kThree, 3, 184, 0x0C, kPulseFailsafeDecode, kPulseFailsafeEncode, 0x00,
     kChoiceWithCard, MagflowGroup::kContactFailsafe, false},
    {magflow_id::kFailsafeOutputCurrent, 34470, kFour, 4, 184, 0x03, kPlainCodes, kPlainCodes, 0x00,
     {}, MagflowGroup::kContactFailsafe, false},
    {magflow_id::kLowFlowCutoffEnable, 34481, kTwo, 2, 183, 0x80, kCutoffEnableDecode, kCutoffEnableEncode, 0x00, {},
     MagflowGroup::kFlowDisplay, false},
    {magflow_id::kPipeEmptyStatus, 34517, kTwo, 2, 115, 0x10, kPipeEmptyDecode, {}, 0x00, {}, MagflowGroup::kNone, true},
};

// The choices of the Holvin configuration group (image bytes 44-47), each with its own name.
constexpr MagflowGroup kConfiguration = MagflowGroup::kHolvinConfiguration;
// Both cutoff-enable rows use the same codes and mask 0x80; here the bit is read from image byte
// 46 instead of 183.
constexpr MagflowChoiceRow kHolvinChoiceRows[] = {
    {magflow_id::kIout1Configuration, 59186, kFour, 4, 44, 0xF0, kHighNibbleCodes, kHighNibbleCodes, 0x00, {},
     kConfiguration, false, 59185},
    {magflow_id::kIout2Configuration, 59196, kFour, 4, 44, 0x0F, kPlainCodes, kPlainCodes, 0x00,
     {}, kConfiguration, false, 59195},
    {magflow_id::kCompensationMode545, 57136, kThree, 3, 45, 0x03, kPlainCodes3, kPlainCodes3,
     0x00, {}, kConfiguration, false, 59170},
    {magflow_id::kIout2LowFlowCutoffEnable, 34481, kTwo, 2, 46, 0x80, kCutoffEnableDecode, kCutoffEnableEncode, 0x00,
     {}, kConfiguration, false, 59172},
    {magflow_id::kIout2Failsafe, 59181, kFour, 4, 47, 0x03, kPlainCodes, kPlainCodes, 0x00, {},
     kConfiguration, false, 59180},
};

// The main table is searched before the Holvin one, and the first row with the id wins; an id in
// neither table gives nullptr.
const MagflowChoiceRow* ChoiceRowOf(uint16_t parameterId) {
  for (std::span<const MagflowChoiceRow> rows : {std::span<const MagflowChoiceRow>(kChoiceRows),
                                                 std::span<const MagflowChoiceRow>(kHolvinChoiceRows)}) {
    for (const MagflowChoiceRow& row : rows) {
      if (row.id == parameterId) return &row;
    }
  }
  return nullptr;
}
}  // namespace

std::span<const MagflowChoiceRow> MagflowChoiceRows() { return kChoiceRows; }
std::span<const MagflowChoiceRow> MagflowHolvinChoiceRows() { return kHolvinChoiceRows; }

// Starts from the block name, no values and -1 as the unknown choice, then overrides each of these
// from the row. An id without a row keeps those defaults; with no decode pairs, DecodeChoice then
// gives -1 for every byte. A row name of 0 keeps the block name.
CMagflowChoice::CMagflowChoice(uint16_t parameterId)
    : CMagflowChoice(parameterId, MagflowBlockName(parameterId), 0, {}, -1) {
  const MagflowChoiceRow* row = ChoiceRowOf(parameterId);
  if (row == nullptr) return;
  if (row->nameString != 0) m_name = Host().LoadString(row->nameString);
  m_choiceTextBase = row->textBase;
  m_choiceValues.assign(row->values.begin(), row->values.end());
  m_unknown = row->unknown;
  SetDecode(row->imageByte, row->mask, {row->decode.begin(), row->decode.end()});
  if (!row->encode.empty()) SetEncode({row->encode.begin(), row->encode.end()}, row->fallback);
  m_rule = row->rule;
  m_group = MagflowGroupSpec(row->group);
  m_acceptAll = row->acceptAll;
}

void CMagflowChoice::SetDecode(int imageByte, uint8_t mask, std::vector<CodePair> pairs) {
  m_imageByte = imageByte;
  m_decodeMask = mask;
  m_decodePairs = std::move(pairs);
}

void CMagflowChoice::SetEncode(std::vector<CodePair> pairs, uint8_t fallback) {
  m_encodePairs = std::move(pairs);
  m_encodeFallback = fallback;
}

// Example with the failsafe pulse row (mask 0x0C): byte 0x0E masks to 0x0C and decodes as choice
// 2. Byte 0x08 masks to a code with no pair and gives the unknown choice.
DeviceResult CMagflowChoice::DecodeChoice(uint8_t byte, int16_t& out) {
  const uint8_t code = static_cast<uint8_t>(byte & m_decodeMask);
  out = m_unknown;
  for (const CodePair& pair : m_decodePairs) {
    if (pair.code == code) {
      out = pair.value;
      break;
    }
  }
  return kDone;
}

// The fallback is written first, so a value without a pair still produces a byte. With the
// flow-rate display row, choice 2 gives 0x02 and choice 0 gives the fallback.
DeviceResult CMagflowChoice::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = m_encodeFallback;
  for (const CodePair& pair : m_encodePairs) {
    if (pair.value == value) {
      *destination = pair.code;
      break;
    }
  }
  return kDone;
}

bool CMagflowChoice::IsValidChoice(int16_t value) {
  return m_acceptAll || CParmChoiceGroup::IsValidChoice(value);
}

// A negative image byte means there is no uploaded byte, so the value is left as it is.
DeviceResult CMagflowChoice::DecodeFromUpload() {
  if (m_imageByte < 0) return kDone;
  return DecodeImageByte(static_cast<unsigned>(m_imageByte), m_unknown);
}

DeviceResult CMagflowChoice::BuildWriteRequest1() { return BuildOwnGroupRequest({m_pendingChoice, PARM_NO_VALUE}); }

DeviceResult CMagflowChoice::ParseWriteReply1() { return FinishChoiceReply(2); }

// ---- Number ------------------------------------------------------------------------------

CMagflowNumber::CMagflowNumber(uint16_t id, uint16_t nameString, double lower, double upper, Form form)
    : TMagflowTableParm(id, nameString, lower, upper), m_form(form) {}

namespace {
constexpr uint16_t kPercentOfSpan = magflow_text::kPercentOfSpan;
constexpr AvailabilityRule kNoRule{};
constexpr AvailabilityRule kWithCard{magflow_id::kCardType, kAnyButZero};
constexpr AvailabilityRule kWithDido{magflow_id::kHardwareDidoConfig, kAnyButZero};
using N = CMagflowNumber;

// Pulse weight spans three image bytes because its form is a device number. Each coded form uses a
// single byte.
constexpr MagflowNumberRow kNumberRows[] = {
    {magflow_id::kPulseWeight, 0.00001, 99999, N::kDeviceNumber, {159, 160, 161}, 0, 0xFF, kWithCard,
     MagflowGroup::kPulseBlock, {magflow_id::kPresetValue, magflow_id::kSv, magflow_id::kRestartValue}},
    {magflow_id::kPulseDropout, 2, 10, N::kBcd2, {163}, kPercentOfSpan, 0xFF, kWithCard, MagflowGroup::kPulseBlock, {}},
    {magflow_id::kRangeHysteresis, 0, 100, N::kBcd2, {180}, kPercentOfSpan, 0xFF, kNoRule, MagflowGroup::kFlowDisplay, {}},
    {magflow_id::kHighAlarm1Limit, -125, 125, N::kSignedByte, {181}, kPercentOfSpan, 0xFF, kWithDido,
     MagflowGroup::kFlowDisplay, {}},
    {magflow_id::kLowAlarm1Limit, -125, 125, N::kSignedByte, {182}, kPercentOfSpan, 0xFF, kWithDido,
     MagflowGroup::kFlowDisplay, {}},
    {magflow_id::kLowFlowCutoffValue, 0, 100, N::kBcd2, {183}, kPercentOfSpan, 0x7F, kNoRule, MagflowGroup::kFlowDisplay, {}},
    {magflow_id::kLowAlarm2Limit, -115, 115, N::kSignedByte, {113}, kPercentOfSpan, 0xFF, kWithDido,
     MagflowGroup::kAlarmBlock, {}},
    {magflow_id::kHighAlarm2Limit, -115, 115, N::kSignedByte, {112}, kPercentOfSpan, 0xFF, kWithDido,
     MagflowGroup::kAlarmBlock, {}},
};
}  // namespace

std::span<const MagflowNumberRow> MagflowNumberRows() { return kNumberRows; }

// Groups without a case, kNone included, give an empty spec, which BuildOwnGroupRequest reports as
// not supported. The flow display always takes its hysteresis slot, and the contact group takes
// only Contact Type 1.
GroupSpec MagflowGroupSpec(MagflowGroup group) {
  switch (group) {
    case MagflowGroup::kPulseBlock: return PulseBlockGroup();
    case MagflowGroup::kFlowDisplay: return FlowDisplayGroup(true);
    case MagflowGroup::kAlarmBlock: return AlarmBlockGroup();
    case MagflowGroup::kContactFailsafe: return ContactFailsafeGroup(false);
    case MagflowGroup::kHolvinConfiguration: return HolvinConfigurationGroup();
    default: return {};
  }
}

// Starts with limits 0 to 0, as a device number with no image bytes, and a row with the id then
// sets every field. Padding entries (kNoImageByte, partner 0) are dropped, so the dropout row gets
// just one image byte.
CMagflowNumber::CMagflowNumber(uint16_t id) : CMagflowNumber(id, MagflowBlockName(id), 0.0, 0.0, kDeviceNumber) {
  for (const MagflowNumberRow& row : kNumberRows) {
    if (row.id != id) continue;
    m_lowerLimit = row.lower;
    m_upperLimit = row.upper;
    m_form = static_cast<Form>(row.form);
    for (uint16_t at : row.image) {
      if (at != MagflowNumberRow::kNoImageByte) m_imageBytes.push_back(at);
    }
    m_unitsText = row.unitsText;
    m_codeMask = row.codeMask;
    m_rule = row.rule;
    m_group = MagflowGroupSpec(row.group);
    for (uint16_t partner : row.notify) {
      if (partner != 0) m_notify.push_back(partner);
    }
  }
}

// Device numbers and BCD digits read several bytes from source; the coded forms read only
// source[0].
DeviceResult CMagflowNumber::DecodeNumber(const uint8_t* source, double& out) {
  switch (m_form) {
    case kDeviceNumber:
      out = GetMagflowNumber(source);
      return kDone;
    case kBcdDigits:
      out = DecodeBcd(source, m_bcdDigits);
      return kDone;
    default:
      return DecodeCodedNumber(source[0], out);
  }
}

DeviceResult CMagflowNumber::EncodeNumber(double value, uint8_t* destination) {
  switch (m_form) {
    case kDeviceNumber:
      PutMagflowNumber(value, destination);
      return kDone;
    case kBcdDigits:
      EncodeBcd(value, destination, m_bcdDigits);
      return kDone;
    default:
      return EncodeCodedNumber(value, destination);
  }
}

// A signed byte reads as two's complement, so 0xF6 gives -10. Otherwise the code mask first clears
// shared bits. Example: cutoff byte 0x95 with mask 0x7F leaves 0x15 for the two-digit decode, so
// the 0x80 enable bit never enters the number.
DeviceResult CMagflowNumber::DecodeCodedNumber(uint8_t code, double& out) {
  if (m_form == kSignedByte) {
    out = static_cast<int8_t>(code);
    return kDone;
  }
  const uint8_t digits = static_cast<uint8_t>(code & m_codeMask);
  out = DecodeBcd(&digits, 2);
  return kDone;
}

DeviceResult CMagflowNumber::EncodeCodedNumber(double value, uint8_t* destination) {
  // Example: 130.7 goes out as 127 (0x7F), -3.9 as -3 (0xFD), and NaN or infinity as 0.
  if (m_form == kSignedByte) {
    // Truncated toward zero; numbers beyond a byte are held at its ends instead of wrapping.
    double whole = std::isfinite(value) ? std::trunc(value) : 0.0;
    if (whole > 127.0) whole = 127.0;
    if (whole < -128.0) whole = -128.0;
    *destination = static_cast<uint8_t>(static_cast<int8_t>(whole));
    return kDone;
  }
  EncodeBcd(value, destination, 2);
  return kDone;
}

// Sv-units numbers use the base units text. Otherwise a units id of 0, or a text the host does not
// hold, reports kNoUnits, and a loaded text has its suffix stripped.
DeviceResult CMagflowNumber::GetUnitsText(std::string& out) {
  if (m_svUnits) return CParameter::GetUnitsText(out);
  if (m_unitsText == 0) {
    out.clear();
    return kNoUnits;
  }
  out = Host().LoadString(m_unitsText);
  if (out.empty()) return kNoUnits;
  StripUnitsSuffix(out);
  return kDone;
}

DeviceResult CMagflowNumber::ToInternal(double display, double& internal) {
  if (!m_svUnits) {
    internal = display * m_internalPerDisplay;
    return kDone;
  }
  return MagflowThroughUnits(*this, magflow_id::kSvUnits, display, true, internal);
}

DeviceResult CMagflowNumber::ToDisplay(double internal, double& display) {
  if (!m_svUnits) {
    display = IsNoNumber(internal) ? internal : internal / m_internalPerDisplay;
    return kDone;
  }
  return MagflowThroughUnits(*this, magflow_id::kSvUnits, internal, false, display);
}

DeviceResult CMagflowNumber::DecodeFromUpload() {
  // Nothing happens until the link's image is ready. Every image byte must be present: one missing
  // byte, or a decode to the no-number marker, leaves the value unknown. At most eight bytes fit
  // the local buffer. Partners are notified either way.
  if (m_imageBytes.empty() || !ImageReady(m_status, m_link)) return kDone;
  uint8_t bytes[8] = {};
  bool present = true;
  for (size_t i = 0; i < m_imageBytes.size() && i < sizeof bytes; ++i) {
    if (!m_link->TestDatabaseBits(m_imageBytes[i], 1)) {
      present = false;
      break;
    }
    bytes[i] = *m_link->GetDatabaseByte(m_imageBytes[i]);
  }
  if (present) DecodeNumber(bytes, m_number);
  if (!present || IsNoNumber(m_number)) {
    m_number = PARM_NO_VALUE;
    m_status = PARM_UNKNOWN;
  } else {
    m_status = PARM_VALID;
  }
  NotifyChanged();
  return kDone;
}

DeviceResult CMagflowNumber::BuildWriteRequest1() { return BuildOwnGroupRequest({m_pendingChoice, m_pendingNumber}); }

DeviceResult CMagflowNumber::ParseWriteReply1() { return FinishNumberReply(2); }

// With Sv units, numbers show as whole numbers, so 12.6 prints as "13". A non-finite or no-number
// value shows kUnknownValueText.
std::string& CMagflowNumber::FormatNumber(double x, std::string& out) const {
  if (!m_svUnits) return CParameter::FormatNumber(x, out);
  if (!std::isfinite(x) || IsNoNumber(x)) {
    out = kUnknownValueText;
    return out;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.0f", x);
  out = buffer;
  return out;
}

// With Sv units, only texts of 1 to 20 characters can pass. A leading run of signs and zeros is
// skipped, and only digits may follow. So "-0042" passes, while "12.5" and "1e3" fail.
bool CMagflowNumber::IsValidNumberText(const std::string& text) const {
  if (!m_svUnits) return CParameter::IsValidNumberText(text);
  if (text.empty() || text.size() > 20) return false;
  size_t i = 0;
  while (i < text.size() && (text[i] == '+' || text[i] == '-' || text[i] == '0')) ++i;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// ---- Command -----------------------------------------------------------------------------

namespace {
namespace id = magflow_id;

// Each row gives the command byte and the sub-address, which become request bytes 3 and 4. Rows
// with a fixed string id use it, and the rest take the block name.
constexpr MagflowCommandRow kCommandRows[] = {
    {id::kClearDigitalOutputMode, 34560, 0xB7, 0x21},
    {id::kClearPulseMode, MagflowBlockName(id::kClearPulseMode), 0xB7, 0x2D},
    {id::kIncrementExcitationLow, MagflowBlockName(id::kIncrementExcitationLow), 0xB2, 0x2B},
    {id::kIncrementExcitationHigh, MagflowBlockName(id::kIncrementExcitationHigh), 0xB2, 0x2C},
    {id::kDecrementExcitationLow, MagflowBlockName(id::kDecrementExcitationLow), 0xB3, 0x2B},
    {id::kDecrementExcitationHigh, MagflowBlockName(id::kDecrementExcitationHigh), 0xB3, 0x2C},
    {id::kClearExcitationCorrectMode, MagflowBlockName(id::kClearExcitationCorrectMode), 0xB7, 0x2A},
    {id::kClearExcitationCheckMode, MagflowBlockName(id::kClearExcitationCheckMode), 0xB7, 0x2E},
    {id::kClearGainCorrect, MagflowBlockName(id::kClearGainCorrect), 0xB7, 0x28},
    {id::kInitialDataRecovery, 34541, 0x95, 0x95},
    {id::kShippingDataRecovery, 34542, 0xE5, 0xE5},
    {id::kSaveShippingData, MagflowBlockName(id::kSaveShippingData), 0xB1, 0x30},
    {id::kResetTotal, MagflowBlockName(id::kResetTotal), 0xB5, 0x29},
    {id::kClearErrorHistory, MagflowBlockName(id::kClearErrorHistory), 0x4E, 0x67},
    {id::kClearOutput550, 57023, 0xF7, 0x21},
};

// An id with no row gets name 0, which CommandRequest turns into an empty request.
MagflowCommandRow CommandRowOf(uint16_t parameterId) {
  for (const MagflowCommandRow& row : kCommandRows) {
    if (row.id == parameterId) return row;
  }
  return {parameterId, 0, 0, 0};
}

std::vector<uint8_t> CommandRequest(const MagflowCommandRow& row) {
  if (row.nameString == 0) return {};
  return {0x00, 0x03, 0x02, row.command, row.subAddress};
}
}  // namespace

std::span<const MagflowCommandRow> MagflowCommandRows() { return kCommandRows; }

CMagflowCommand::CMagflowCommand(uint16_t parameterId)
    : CMagflowCommand(parameterId, CommandRowOf(parameterId).nameString,
                      CommandRequest(CommandRowOf(parameterId))) {}

CMagflowCommand::CMagflowCommand(uint16_t id, uint16_t nameString, std::vector<uint8_t> request)
    : m_commandRequest(std::move(request)) {
  m_id = id;
  m_kind = PARM_COMMAND;
  if (nameString != 0) m_name = Host().LoadString(nameString);
  m_listedFlag = false;
}

// The text is taken as a number and kept as the argument; IsValidText and IsValidCommand accept
// any input.
DeviceResult CMagflowCommand::ParseValueText(const std::string& text) {
  m_commandArgument = TextToLong(text);
  return kDone;
}

bool CMagflowCommand::IsValidText(std::string&) { return true; }
bool CMagflowCommand::IsValidCommand(int32_t) { return true; }

// The fixed request is cleared before the command bytes are copied in, so the bytes after them are
// zero. An empty command request leaves the whole request zero.
DeviceResult CMagflowCommand::BuildWriteRequest1() {
  m_request.fill(0);
  std::copy(m_commandRequest.begin(), m_commandRequest.end(), m_request.begin());
  return kDone;
}

// A bad reply status is returned unchanged; otherwise only the device status byte is kept, since a
// command has no value to read back.
DeviceResult CMagflowCommand::ParseWriteReply1() {
  if (DeviceResult r = CheckReplyStatus()) return r;
  SetDeviceStatusBits(m_reply[2]);
  return kDone;
}
