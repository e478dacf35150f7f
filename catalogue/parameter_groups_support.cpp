// Number formats, frames and the shared choice and number bases of the temperature,
// selection, calibration-command, flow-algorithm and design-value parameters.

#include "catalogue/parameter_groups_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "catalogue/number_entry.h"
#include "core/comm_obj.h"
#include "core/device_kinds.h"
#include "core/dev_obj.h"
#include "core/host.h"

using namespace parm_result;

namespace wire {

// The value is narrowed to float first, so precision beyond single is lost. The bits then go out
// most significant byte first: 1.0 becomes 0x3F800000 and is written as 3F 80 00 00.
void PutSingle(double x, uint8_t* out) {
  const float single = static_cast<float>(x);
  uint32_t bits = 0;
  std::memcpy(&bits, &single, sizeof bits);
  // For i = 0 the shift is 24, so out[0] gets the top byte and out[3] gets the bottom byte.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
}

double GetSingle(const uint8_t* in) {
  uint32_t bits = 0;
  // Each pass shifts the bytes gathered so far up by 8 before adding the next one, which reverses
  // PutSingle's order. The float is then widened to double on return.
  for (int i = 0; i < 4; ++i) bits = bits << 8 | in[i];
  float single = 0.0f;
  std::memcpy(&single, &bits, sizeof single);
  return single;
}

// Only bits 8-31 of the encoded word are sent, so its low 8 bits never reach the wire. The three
// bytes go out lowest first: bits 8-15, then 16-23, then 24-31.
void PutDeviceNumber(double x, uint8_t* out) {
  const uint32_t word = CParameter::EncodeDeviceFloat(x);
  out[0] = static_cast<uint8_t>(word >> 8);
  out[1] = static_cast<uint8_t>(word >> 16);
  out[2] = static_cast<uint8_t>(word >> 24);
}

double GetDeviceNumber(const uint8_t* in) {
  // The word is rebuilt with its low byte zero, in the same byte order PutDeviceNumber used, and
  // then handed to DecodeDeviceFloat.
  const uint32_t word = static_cast<uint32_t>(in[0]) << 8 | static_cast<uint32_t>(in[1]) << 16 |
                        static_cast<uint32_t>(in[2]) << 24;
  return CParameter::DecodeDeviceFloat(word);
}

void PutCount(double x, uint8_t* out) {
  // A signed 32-bit count in whole counts toward zero. Counts outside 32 bits (or no number
  // at all) cannot be sent; they saturate instead of wrapping into an unrelated count.
  int32_t count = 0;
  // No number at all is sent as a count of zero rather than saturated.
  if (std::isnan(x)) {
    count = 0;
  } else if (x >= 2147483647.0) {
    // The upper bound is inclusive, so exactly 2147483647.0 also lands here. For example, 3e9 is
    // sent as 2147483647.
    count = std::numeric_limits<int32_t>::max();
  } else if (x <= -2147483648.0) {
    count = std::numeric_limits<int32_t>::min();
  } else {
    // The range checks above keep this cast inside int32. Truncation goes toward zero, so 3.9
    // becomes 3 and -3.9 becomes -3.
    count = static_cast<int32_t>(std::trunc(x));
  }
  // The cast keeps the two's complement bits, so -1 goes out as FF FF FF FF, most significant byte
  // first.
  const auto word = static_cast<uint32_t>(count);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(word >> (24 - 8 * i));
}

// The output calibration count is read as a signed 32-bit number, although the device
// documents its field as an unsigned count. A new count is the current one moved by the
// measured error (4098.36 counts per mA), so a trim can take it below zero, and PutCount
// above sends such a count as its two's complement. Reading it back as unsigned would show
// the count just written as a number above four thousand million; read as signed, what is
// read is what was written, and every count a device really holds (far below 2^31) reads
// the same either way.
double GetCount(const uint8_t* in) {
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) word = word << 8 | in[i];
  // For example, the bytes FF FF FF FE read back as -2, not as a count near four thousand million.
  return static_cast<int32_t>(word);
}

}  // namespace wire

bool ImageReady(uint16_t status, const CCommObj* link) {
  // Only the unread status qualifies. Once a decode sets the status to valid or unknown, later
  // calls skip the image.
  return status == PARM_UNREAD && link != nullptr && link->IsDatabaseLoaded();
}

CParameter* OwnerParameter(const CParameter& self, uint16_t id) {
  // Answers nullptr when there is no owner; otherwise it gives whatever the owner's lookup answers
  // for the id.
  return self.GetOwner() != nullptr ? self.GetOwner()->GetParameter(id) : nullptr;
}

// The parameter must not be null. Any failure to encode also yields 0, so a 0 cannot tell a real
// code 0 apart from a failure.
uint8_t CodeOf(CParameter* parameter, int16_t choice) {
  uint8_t code = 0;
  if (parameter->EncodeChoice(choice, &code) != kDone) code = 0;
  return code;
}

DeviceResult LoadUnitsText(unsigned stringId, std::string& out) {
  std::string text = Host().LoadString(stringId);
  // An empty string clears out and reports kNoUnits. Otherwise out gets the text only after the
  // units suffix has been stripped.
  if (text.empty()) {
    out.clear();
    return kNoUnits;
  }
  CParameter::StripUnitsSuffix(text);
  out = text;
  return kDone;
}

DeviceResult PartnerNumber(CParameter* partner, double& out) {
  if (partner == nullptr) return kMissingParameter;
  // A partner may hold no number and still answer: a value committed in the program from a
  // number operation that gave none (an output calibration count from a current measured
  // while the count itself was unknown). Such a number is never sent.
  if (partner->GetNumberEx(out, 3) != kDone || IsNoNumber(out)) return kIncompleteData;
  return kDone;
}

bool IsAcceptedReadStatus(DeviceResult result) {
  // Any other answer, including the failures, means the reply's value must not be taken.
  return result == kDone || result == kLocalMode || result == kWriteProtected;
}

void BuildChecksumFrame(ParmFrame& frame, uint8_t function, uint8_t length, uint8_t address) {
  // Zero-filling first means the data bytes not yet written, and the checksum slot, start at 0.
  frame.fill(0);
  frame[0] = function;
  frame[1] = length;
  frame[2] = address;
}

// The length in frame[1] counts every byte including the checksum. For function 0x10, length 5,
// address 1 and one data byte 0x02, frame[4] becomes 0x10 + 5 + 1 + 2 = 0x18.
void SealChecksumFrame(ParmFrame& frame) {
  const int length = frame[1];
  unsigned sum = 0;
  for (int i = 0; i < length - 1; ++i) sum += frame[static_cast<size_t>(i)];
  frame[static_cast<size_t>(length - 1)] = static_cast<uint8_t>(sum & 0xFF);
}

void FillFrame(ParmFrame& frame, std::initializer_list<uint8_t> bytes) {
  frame.fill(0);
  // Bytes are copied from index 0 onward; the caller keeps the list within the frame.
  size_t at = 0;
  for (uint8_t b : bytes) frame[at++] = b;
}

void FillFrame(ParmFrame& frame, const uint8_t* bytes, size_t count) {
  frame.fill(0);
  // Exactly count bytes are copied after zeroing, so the frame holds them with zeros after.
  std::memcpy(frame.data(), bytes, count);
}

DeviceResult FillUploadRead(ParmFrame& frame, int kind, uint8_t b0, uint8_t b1) {
  // When the upload of this kind has no such read, the answer is kNoSuchStep and the frame is left
  // untouched.
  const device_kinds::Item* read = device_kinds::FindRead(kind, b0, b1);
  if (read == nullptr) return kNoSuchStep;
  // The reply length comes from the device-kind table, so each read expects the length that upload
  // expects.
  FillFrame(frame, {0x00, 0x03, read->replyLength, b0, b1});
  return kDone;
}

DeviceResult BuildEveryRequest(CParameter& writer, uint16_t& step, ParmFrame& request, uint16_t lastSendStep,
                               std::initializer_list<DeviceResult> leftOut) {
  // The step and request are saved because each build overwrites both; they are put back after the
  // loop whatever it answered.
  const uint16_t first = step;
  const ParmFrame kept = request;
  DeviceResult answer = kDone;
  // Only every second step from the first is built. Starting at 1 with lastSendStep 5, steps 1, 3
  // and 5 are built. The loop stops at the first answer that is not kDone and not in leftOut.
  for (uint16_t s = first; s <= lastSendStep && answer == kDone; s = static_cast<uint16_t>(s + 2)) {
    step = s;
    const DeviceResult built = writer.BuildWriteStep();
    // An answer listed in leftOut counts as a skipped request, not a failure.
    if (built != kDone && std::find(leftOut.begin(), leftOut.end(), built) == leftOut.end()) answer = built;
  }
  step = first;
  request = kept;
  return answer;
}

DeviceResult BuildEveryRequest(CParameter& writer, uint16_t& step, ParmFrame& request, uint16_t lastSendStep,
                               std::initializer_list<DeviceResult> leftOut, bool& checking) {
  // checking is raised only around the builds. It ends false whatever it held before the call.
  checking = true;
  const DeviceResult answer = BuildEveryRequest(writer, step, request, lastSendStep, leftOut);
  checking = false;
  return answer;
}

bool SendStepGoesOut(CCommObj* link, uint16_t step) {
  // Without a link nothing goes out.
  if (link == nullptr) return false;
  const short state = link->GetState();
  // The first step waits for a free link. Later steps may also go out while the link is held.
  return state == LINK_FREE || (state == LINK_HELD && step > 1);
}

std::string FormatShortNumber(const CParameter& parameter, double x, const char* format,
                              const char* suffix) {
  // Infinity and NaN never reach printf; they show as the unknown-value text.
  if (!std::isfinite(x)) return kUnknownValueText;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, x);
  std::string formatted = buffer;
  // The suffix is added only to a plain integer text, one with no decimal point and no exponent.
  if (formatted.find('e') == std::string::npos && formatted.find('.') == std::string::npos) {
    formatted += suffix;
  }
  std::string shortened;
  bool inExponent = false;
  // After an 'e', every '+' and '0' is dropped until a digit other than 0 appears. A '-' is kept
  // and stays in the exponent. So "1e-05" becomes "1e-5", "1e+20" becomes "1e20" and "1e+100"
  // becomes "1e100".
  for (char c : formatted) {
    if (!inExponent) {
      shortened += c;
      if (c == 'e') inExponent = true;
      continue;
    }
    if (c == '+' || c == '0') continue;
    shortened += c;
    if (c != '-') inExponent = false;
  }
  std::string out;
  parameter.ToLocalDecimal(shortened, out);
  return out;
}

// ---- Choice group ----------------------------------------------------------------------

CParmChoiceGroup::CParmChoiceGroup(uint16_t id, uint16_t nameString, uint16_t textBase,
                                   std::initializer_list<int16_t> values, int16_t pending) {
  // The listed values feed CListedChoice's formatting and validation. A name string of 0 leaves
  // the name empty.
  m_choiceValues = values;
  m_id = id;
  m_kind = PARM_CHOICE;
  m_access = PARM_READABLE | PARM_WRITABLE;
  if (nameString != 0) m_name = Host().LoadString(nameString);
  m_choiceTextBase = textBase;
  m_pendingChoice = pending;
}

DeviceResult CParmChoiceGroup::DecodeImageByte(unsigned at, int16_t unknown, bool notify) {
  // When the image is not ready this still answers kDone and changes nothing, so callers can call
  // it on every tick.
  if (!ImageReady(m_status, m_link)) return kDone;
  if (m_link->TestDatabaseBits(static_cast<unsigned short>(at), 1)) {
    DecodeChoice(*m_link->GetDatabaseByte(static_cast<unsigned short>(at)), m_choice);
    // A byte that is present but decodes to the unknown value is reported as unknown, not valid.
    m_status = m_choice == unknown ? PARM_UNKNOWN : PARM_VALID;
  } else {
    m_choice = unknown;
    m_status = PARM_UNKNOWN;
  }
  if (notify) NotifyChanged();
  return kDone;
}

DeviceResult CParmChoiceGroup::ReadPartner(uint16_t id, uint16_t mode, int16_t& out,
                                           DeviceResult failure) const {
  // The caller chooses the failure answer, while a missing partner always answers
  // kMissingParameter. out holds whatever GetChoiceEx left in it.
  CParameter* partner = FindParameter(id);
  if (partner == nullptr) return kMissingParameter;
  return partner->GetChoiceEx(out, mode) == kDone ? kDone : failure;
}

// ---- Number group ----------------------------------------------------------------------

CParmNumberGroup::CParmNumberGroup(uint16_t id, uint16_t nameString, double lower, double upper)
    : m_lowerLimit(lower), m_upperLimit(upper) {
  m_id = id;
  m_kind = PARM_NUMERIC;
  m_access = PARM_READABLE | PARM_WRITABLE;
  if (nameString != 0) m_name = Host().LoadString(nameString);
  // The pending number starts at 0.0 until a text is parsed into it.
  m_pendingNumber = 0.0;
}

DeviceResult CParmNumberGroup::GetMaxTextLength(uint16_t& length) {
  // The length is 12 unless a derived class changes m_maxTextLength.
  length = m_maxTextLength;
  return kDone;
}

int CParmNumberGroup::GetLimits(std::vector<double>& out) {
  // The limits go through the virtual getters, so a derived class's overridden limits apply here
  // too.
  out = {GetLowerLimit(), GetUpperLimit()};
  return 2;
}

double CParmNumberGroup::GetUpperLimit() { return m_upperLimit; }
double CParmNumberGroup::GetLowerLimit() { return m_lowerLimit; }

DeviceResult CParmNumberGroup::FormatValueText(std::string& out) {
  double display = PARM_NO_VALUE;
  // Conversion answers from 0 to 99 are all accepted; only an answer above 99 shows the unknown
  // text. For example, an answer of 100 shows the unknown text, while 5 still formats the number.
  // Either way this answers kDone.
  constexpr DeviceResult kLastAcceptedConversion = 99;
  if (ToDisplay(m_number, display) > kLastAcceptedConversion) {
    out = kUnknownValueText;
    return kDone;
  }
  FormatNumber(display, out);
  return kDone;
}

DeviceResult CParmNumberGroup::ParseValueText(const std::string& text) {
  return ParseNumberEntry(*this, text, m_pendingNumber);
}

bool CParmNumberGroup::IsValidNumber(double& value) {
  const double upper = GetUpperLimit();
  const double lower = GetLowerLimit();
  // A limit above kNoNumberThreshold means the limit itself is unknown, and every value is then
  // refused. A NaN value fails both comparisons and is refused too.
  if (upper > kNoNumberThreshold || lower > kNoNumberThreshold) return false;
  return lower <= value && value <= upper;
}

bool CParmNumberGroup::IsValidText(std::string& text) { return IsValidNumberEntry(*this, text); }

DeviceResult CParmNumberGroup::Commit() { return CommitPendingNumber(); }

DeviceResult CParmNumberGroup::DecodeImageNumber(unsigned at, unsigned count) {
  if (!ImageReady(m_status, m_link)) return kDone;
  const auto first = static_cast<unsigned short>(at);
  // The checks run in order and stop at the first false one, so DecodeNumber never reads image
  // bytes the link does not hold. A decoded no-number still counts as unknown.
  if (m_link->TestDatabaseBits(first, static_cast<unsigned short>(count)) &&
      DecodeNumber(m_link->GetDatabaseByte(first), m_number) == kDone &&
      !IsNoNumber(m_number)) {
    m_status = PARM_VALID;
  } else {
    m_number = PARM_NO_VALUE;
    m_status = PARM_UNKNOWN;
  }
  // Unlike the choice decode, this always reports the change.
  NotifyChanged();
  return kDone;
}

DeviceResult CParmNumberGroup::ReadPartnerNumber(uint16_t id, uint16_t mode, double& out,
                                                 DeviceResult failure) const {
  CParameter* partner = FindParameter(id);
  if (partner == nullptr) return kMissingParameter;
  // out holds whatever GetNumberEx left, even when the failure answer is returned.
  return partner->GetNumberEx(out, mode) == kDone ? kDone : failure;
}

double CParmNumberGroup::PartnerNumberOrNone(uint16_t id) const {
  double value = PARM_NO_VALUE;
  // A missing partner, a failed read and a no-number all collapse to the same no-value result.
  if (ReadPartnerNumber(id, 1, value, kIncompleteData) != kDone || IsNoNumber(value)) {
    return PARM_NO_VALUE;
  }
  return value;
}

DeviceResult CParmNumberGroup::DeliverToReader(DeviceResult result) {
  switch (m_targetKind) {
    case PARM_TARGET_NUMBER:
      if (m_numberTarget != nullptr) {
        double display = PARM_NO_VALUE;
        // A failed read or a conversion that does not answer kDone gives the reader no value. The
        // answer returned is still the read's result, not the conversion's.
        if (result != kDone || ToDisplay(m_number, display) != kDone) display = PARM_NO_VALUE;
        *m_numberTarget = display;
      }
      return result;
    case PARM_TARGET_TEXT:
      if (m_textTarget != nullptr) {
        if (result == kDone) {
          // Any formatting failure is left to FormatValueText, which answers kDone and writes the
          // unknown text itself.
          FormatValueText(*m_textTarget);
        } else {
          *m_textTarget = kUnknownValueText;
        }
      }
      return result;
    case PARM_TARGET_NONE:
      return result;
    default:
      // An unrecognised target kind answers kNoSuchStep even when the read succeeded.
      return kNoSuchStep;
  }
}
