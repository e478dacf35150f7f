// The identity parameters: construction, image decoders, text conversions, and the Tag ID
// and Scratch Pad request frames.

#include "catalogue/identity_parameters.h"

#include <algorithm>
#include <cstring>

#include "catalogue/parameter_groups_support.h"
#include "core/comm_obj.h"
#include "core/host.h"

using namespace parm_result;

namespace {

// Database image bytes these classes read (image byte numbers as the link counts them).
constexpr unsigned kImageTag = 1;  // 1-8
constexpr unsigned kTagLength = 8;
constexpr unsigned kImageRevision = 16;
constexpr unsigned kImageSerial = 17;  // 17-21
constexpr unsigned kSerialLength = 5;
constexpr unsigned kImageDirectType = 17;
constexpr unsigned kImageVariant = 18;
constexpr unsigned kImageBoxType = 21;
constexpr unsigned kImageSubCode = 49;
constexpr unsigned kImageScratchPad = 80;  // 80-111
constexpr unsigned kScratchPadLength = 32;
constexpr unsigned kScratchPadPart = 8;

// Byte 18 holding this value marks the "Fenwa Plus" variant of a Fenwa 3000 device.
constexpr uint8_t kFenwaPlusMark = 119;
// Both top bits of the box's device-type byte set: the sub-code in byte 49 tells the type.
constexpr uint8_t kTopBits = 0xC0;
// The extended device type of the Brevalt variant of an Arvo device.
constexpr short kBrevaltExtendedType = 16;

// Request frames. Interface box: [00][n][r][transmitter bytes...]; direct interface: the
// frame as it is sent.
constexpr uint8_t kDirectTagRead[] = {0x0B, 0x05, 0x06, 0x08, 0x1E};
constexpr uint8_t kAnalogTagRead[] = {0x00, 0x02, 0x17, 0x00};
constexpr uint8_t kTesselTagRead[] = {0x00, 0x02, 0x0A, 0x40};
constexpr uint8_t kTagWriteHead[] = {0x00, 0x0A, 0x02, 0x41};
constexpr uint8_t kScratchPadWriteHead[] = {0x00, 0x0B, 0x02, 0xB1};
constexpr uint8_t kScratchPadFirstSelector = 0x06;

// Where the eight tag characters stand in a Tag ID read reply.
constexpr int kDirectTagReplyAt = 2;
constexpr int kAnalogTagReplyAt = 14;
constexpr int kTesselTagReplyAt = 3;

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A text parameter's value from the loaded image: when all `length` bytes from `at` are
// present, decode(first byte) sets the text and the value is valid; otherwise the text is
// the unknown-value text and the value unknown.
template <class Decode>
void DecodeImageText(const CCommObj& link, unsigned at, unsigned length, std::string& text,
                     uint16_t& status, Decode decode) {
  if (link.TestDatabaseBits(at, length)) {
    decode(link.GetDatabaseByte(at));
    status = PARM_VALID;
  } else {
    text = kUnknownValueText;
    status = PARM_UNKNOWN;
  }
}

}  // namespace

void TrimTrailingWhiteSpace(std::string& text) {
  while (!text.empty() && IsWhiteSpace(text.back())) text.pop_back();
}

// ---- Tag ID ------------------------------------------------------------------------------

CParmTagId::CParmTagId() {
  m_maxLength = kTagLength;
  m_id = catalogue_id::kTagId;
  m_kind = PARM_TEXT;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(kNameString);
  m_choiceTextBase = 0;
  m_pendingText.clear();
  m_targetKind = PARM_TARGET_NONE;
}

CParmTagId::~CParmTagId() {
  if (!m_noPush) CParmTagId::PushToLink();
}

DeviceResult CParmTagId::DecodeText(const uint8_t* source, std::string& out) {
  out.assign(reinterpret_cast<const char*>(source), kTagLength);
  TrimTrailingWhiteSpace(out);
  return kDone;
}

DeviceResult CParmTagId::EncodeText(std::string text, uint8_t* destination) {
  if (text == kUnknownValueText) text.clear();
  for (unsigned i = 0; i < kTagLength; ++i) {
    destination[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : static_cast<uint8_t>(' ');
  }
  return kDone;
}

DeviceResult CParmTagId::PushToLink() {
  if (m_link != nullptr && m_status == PARM_VALID) {
    m_link->SetCachedText(m_valueText, static_cast<short>(m_status), catalogue_id::kTagId);
  }
  m_noPush = false;
  return kDone;
}

DeviceResult CParmTagId::SetAuxText(const std::string& text) {
  m_auxText = text;
  return 1;
}

DeviceResult CParmTagId::GetAuxText(std::string& out) {
  out = m_auxText;
  return 1;
}

DeviceResult CParmTagId::BuildReadRequest1() {
  if (m_link != nullptr && m_link->IsDirectConnected()) {
    FillFrame(m_request, kDirectTagRead, sizeof kDirectTagRead);
  } else if (m_link != nullptr && m_link->IsModemConnected() &&
             m_link->GetModemMode() == MODEM_MODE_ANALOG) {
    FillFrame(m_request, kAnalogTagRead, sizeof kAnalogTagRead);
  } else {
    FillFrame(m_request, kTesselTagRead, sizeof kTesselTagRead);
  }
  return kDone;
}

DeviceResult CParmTagId::ParseReadReply1() {
  const DeviceResult check = CheckReplyStatus();
  DeviceResult result = kDone;
  if (IsAcceptedReadStatus(check)) {
    const bool direct = m_link != nullptr && m_link->IsDirectConnected();
    int at = kTesselTagReplyAt;
    if (direct) {
      at = kDirectTagReplyAt;
    } else if (m_link != nullptr && m_link->IsModemConnected() &&
               m_link->GetModemMode() == MODEM_MODE_ANALOG) {
      at = kAnalogTagReplyAt;
    }
    DecodeText(&m_reply[at], m_valueText);
    SetDeviceStatusBits(direct ? m_reply[0] : m_reply[2]);
    m_status = PARM_VALID;
  } else {
    m_valueText = kUnknownValueText;
    m_status = PARM_UNKNOWN;
    NotifyChanged();
    result = check;
  }
  switch (m_targetKind) {
    case PARM_TARGET_TEXT:
      if (m_textTarget != nullptr) *m_textTarget = m_valueText;
      return result;
    case PARM_TARGET_NONE:
      return result;
    default:
      return kNoSuchStep;
  }
}

DeviceResult CParmTagId::BuildWriteRequest1() {
  FillFrame(m_request, kTagWriteHead, sizeof kTagWriteHead);
  EncodeText(m_pendingText, &m_request[sizeof kTagWriteHead]);
  return kDone;
}

DeviceResult CParmTagId::ParseWriteReply1() { return CommitTextReply(); }

DeviceResult CParmTagId::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  DecodeImageText(*m_link, kImageTag, kTagLength, m_valueText, m_status,
                  [this](const uint8_t* b) { DecodeText(b, m_valueText); });
  NotifyChanged();
  return kDone;
}

// ---- Firmware Version ------------------------------------------------------------------

CParmFirmwareVersion::CParmFirmwareVersion() {
  m_id = catalogue_id::kFirmwareVersion;
  m_kind = PARM_TEXT;
  m_name = Host().LoadString(kNameString);
  m_choiceTextBase = 0;
}

DeviceResult CParmFirmwareVersion::GetMaxTextLength(uint16_t& length) {
  length = 3;
  return kDone;
}

int CParmFirmwareVersion::GetLimits(std::vector<double>& out) {
  out = {m_lowerLength, m_upperLength};
  return 2;
}

DeviceResult CParmFirmwareVersion::DecodeRevisionText(uint8_t byte, std::string& out) {
  out.clear();
  out += NibbleToHexChar(byte >> 4);
  out += '.';
  out += NibbleToHexChar(byte & 0x0F);
  return kDone;
}

DeviceResult CParmFirmwareVersion::FormatValueText(std::string& out) {
  out = m_valueText;
  return kDone;
}

DeviceResult CParmFirmwareVersion::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  DecodeImageText(*m_link, kImageRevision, 1, m_valueText, m_status,
                  [this](const uint8_t* b) { DecodeRevisionText(*b, m_valueText); });
  NotifyChanged();
  return kDone;
}

// ---- Serial Number -------------------------------------------------------------------------

CParmSerialNumber::CParmSerialNumber() {
  m_id = catalogue_id::kSerialNumber;
  m_kind = PARM_TEXT;
  m_name = Host().LoadString(kNameString);
  m_choiceTextBase = 0;
}

DeviceResult CParmSerialNumber::GetMaxTextLength(uint16_t& length) {
  length = 10;
  return kDone;
}

int CParmSerialNumber::GetLimits(std::vector<double>& out) {
  out = {m_lowerLength, m_upperLength};
  return 2;
}

DeviceResult CParmSerialNumber::DecodeVersionText(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
                                                  uint8_t b4, std::string& out) {
  out.clear();
  for (uint8_t byte : {b0, b1, b2, b3}) {
    out += NibbleToHexChar(byte >> 4);
    out += NibbleToHexChar(byte & 0x0F);
  }
  out += NibbleToHexChar(b4 >> 6);
  out += NibbleToHexChar(b4 & 0x07);
  return kDone;
}

DeviceResult CParmSerialNumber::FormatValueText(std::string& out) {
  out = m_valueText;
  return kDone;
}

DeviceResult CParmSerialNumber::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  DecodeImageText(*m_link, kImageSerial, kSerialLength, m_valueText, m_status,
                  [this](const uint8_t* b) {
                    DecodeVersionText(b[0], b[1], b[2], b[3], b[4], m_valueText);
                  });
  NotifyChanged();
  return kDone;
}

// ---- Transmitter Type ----------------------------------------------------------------------

CParmTransmitterType::CParmTransmitterType() {
  m_id = catalogue_id::kTransmitterType;
  m_kind = PARM_CHOICE;
  m_access = PARM_READABLE;
  m_name = Host().LoadString(kNameString);
  m_choiceTextBase = transmitter_type::kTextBase;
}

int CParmTransmitterType::GetChoiceValues(std::vector<int16_t>& out) {
  out.assign(m_choiceValues.begin(), m_choiceValues.end());
  return static_cast<int>(out.size());
}

int CParmTransmitterType::GetLimits(std::vector<double>& out) {
  out.assign(m_choiceValues.begin(), m_choiceValues.end());
  return static_cast<int>(out.size());
}

DeviceResult CParmTransmitterType::DecodeChoiceWord(uint8_t first, uint8_t second, int16_t& out) {
  using namespace transmitter_type;
  if (m_link != nullptr && m_link->IsDirectConnected()) {
    // Behind the direct interface only the Velmor family answers; its type byte's high
    // nibble is 0, 1 or 2.
    out = (first >> 4) <= 2 ? kVelmor : kUnidentified;
    return kDone;
  }
  if ((first & kTopBits) != kTopBits) {
    out = kArvo;
    return kDone;
  }
  switch (second & 0x0F) {
    case 0: out = kTamrel; break;
    case 6: out = kElvix; break;
    case 1: out = kFenwa3000; break;
    default: out = kUnidentified; break;
  }
  return kDone;
}

DeviceResult CParmTransmitterType::FormatValueText(std::string& out) {
  return ChoiceToText(out, transmitter_type::kTextBase, m_choice);
}

DeviceResult CParmTransmitterType::ParseValueText(const std::string& text) {
  return TextToChoice(m_pendingChoice, transmitter_type::kTextBase, text);
}

bool CParmTransmitterType::IsValidChoice(int16_t value) {
  return value >= m_choiceValues.front() && value <= m_choiceValues.back();
}

bool CParmTransmitterType::IsValidText(std::string& text) {
  int16_t value = 0;
  if (TextToChoice(value, transmitter_type::kTextBase, text) != kDone) return false;
  return IsValidChoice(value);
}

DeviceResult CParmTransmitterType::DecodeFromUpload() {
  using namespace transmitter_type;
  if (!ImageReady(m_status, m_link)) return kDone;
  if (m_link->IsDirectConnected()) {
    if (m_link->TestDatabaseBits(kImageDirectType, 1)) {
      DecodeChoiceWord(*m_link->GetDatabaseByte(kImageDirectType), 0xFF, m_choice);
      m_status = PARM_VALID;
    } else {
      m_choice = kUnidentified;
      m_status = PARM_UNKNOWN;
    }
    NotifyChanged();
    return kDone;
  }
  if (!m_link->TestDatabaseBits(kImageBoxType, 1)) {
    m_choice = kUnidentified;
    m_status = PARM_UNKNOWN;
    NotifyChanged();
    return kDone;
  }
  const uint8_t typeByte = *m_link->GetDatabaseByte(kImageBoxType);
  if ((typeByte & kTopBits) != kTopBits) {
    DecodeChoiceWord(typeByte, 0xFF, m_choice);
    if (m_choice == kArvo && m_link->GetExtendedDeviceType() == kBrevaltExtendedType) {
      m_choice = kBrevalt;
    }
    m_status = PARM_VALID;
  } else if (m_link->TestDatabaseBits(kImageSubCode, 1)) {
    DecodeChoiceWord(typeByte, *m_link->GetDatabaseByte(kImageSubCode), m_choice);
    if (m_choice == kFenwa3000 && *m_link->GetDatabaseByte(kImageVariant) == kFenwaPlusMark) {
      m_choice = kFenwaPlus;
    }
    m_status = m_choice == kUnidentified ? PARM_UNKNOWN : PARM_VALID;
  } else {
    m_choice = kUnidentified;
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}

// ---- Sensor Type ---------------------------------------------------------------------------

CParmSensorType::CParmSensorType() {
  m_id = catalogue_id::kSensorType;
  m_kind = PARM_CHOICE;
  m_name = Host().LoadString(kNameString);
}

int CParmSensorType::GetChoiceValues(std::vector<int16_t>& out) {
  out.assign(m_choiceValues.begin(), m_choiceValues.end());
  return static_cast<int>(out.size());
}

int CParmSensorType::GetLimits(std::vector<double>& out) {
  out.assign(m_choiceValues.begin(), m_choiceValues.end());
  return static_cast<int>(out.size());
}

DeviceResult CParmSensorType::DecodeChoice(uint8_t byte, int16_t& out) {
  const int top = byte >> 6;
  out = top == 3 ? kUnknownChoice : static_cast<int16_t>(top);
  return kDone;
}

DeviceResult CParmSensorType::Commit() {
  m_choice = m_pendingChoice;
  m_writeState = PARM_OP_DONE;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmSensorType::FormatValueText(std::string& out) {
  return ChoiceToText(out, m_choiceTextBase, m_choice);
}

DeviceResult CParmSensorType::ParseValueText(const std::string& text) {
  return TextToChoice(m_pendingChoice, m_choiceTextBase, text);
}

bool CParmSensorType::IsValidChoice(int16_t value) {
  return value >= m_choiceValues.front() && value <= m_choiceValues.back();
}

bool CParmSensorType::IsValidText(std::string& text) {
  int16_t value = 0;
  if (TextToChoice(value, m_choiceTextBase, text) != kDone) return false;
  return IsValidChoice(value);
}

DeviceResult CParmSensorType::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  if (m_link->TestDatabaseBits(kImageBoxType, 1)) {
    DecodeChoice(*m_link->GetDatabaseByte(kImageBoxType), m_choice);
    m_status = m_choice == kUnknownChoice ? PARM_UNKNOWN : PARM_VALID;
  } else {
    m_choice = kUnknownChoice;
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}

// ---- Scratch Pad -----------------------------------------------------------------------------

CParmScratchPad::CParmScratchPad() {
  m_id = catalogue_id::kScratchPad;
  m_kind = PARM_TEXT;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(kNameString);
  m_choiceTextBase = 0;
  m_pendingText.clear();
  m_writeStepCount = 8;
  m_maxLength = kScratchPadLength;
}

DeviceResult CParmScratchPad::DecodeText8(int part, const uint8_t* source, std::string& out) {
  if (part == 0) out.clear();
  for (unsigned i = 0; i < kScratchPadPart; ++i) {
    const char c = static_cast<char>(source[i]);
    out += IsPrintableChar(c) ? c : ' ';
  }
  if (part == 3) TrimTrailingWhiteSpace(out);
  return kDone;
}

DeviceResult CParmScratchPad::EncodeTextPart(int part, std::string text, uint8_t* destination) {
  const bool blank = text == kUnknownValueText;
  for (unsigned i = 0; i < kScratchPadPart; ++i) {
    const size_t at = static_cast<size_t>(part) * kScratchPadPart + i;
    destination[i] = !blank && at < text.size() ? static_cast<uint8_t>(text[at])
                                                : static_cast<uint8_t>(' ');
  }
  return kDone;
}

DeviceResult CParmScratchPad::BuildPartRequest(int part) {
  FillFrame(m_request, kScratchPadWriteHead, sizeof kScratchPadWriteHead);
  m_request[sizeof kScratchPadWriteHead] = static_cast<uint8_t>(kScratchPadFirstSelector + part);
  EncodeTextPart(part, m_pendingText, &m_request[sizeof kScratchPadWriteHead + 1]);
  return kDone;
}

DeviceResult CParmScratchPad::BuildWriteRequest1() { return BuildPartRequest(0); }
DeviceResult CParmScratchPad::BuildWriteRequest2() { return BuildPartRequest(1); }
DeviceResult CParmScratchPad::BuildWriteRequest3() { return BuildPartRequest(2); }
DeviceResult CParmScratchPad::BuildWriteRequest4() { return BuildPartRequest(3); }
DeviceResult CParmScratchPad::ParseWriteReply1() { return CheckReplyStatus(); }
DeviceResult CParmScratchPad::ParseWriteReply2() { return CheckReplyStatus(); }
DeviceResult CParmScratchPad::ParseWriteReply3() { return CheckReplyStatus(); }

DeviceResult CParmScratchPad::ParseWriteReply4() { return CommitTextReply(); }

DeviceResult CParmScratchPad::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  DecodeImageText(*m_link, kImageScratchPad, kScratchPadLength, m_valueText, m_status,
                  [this](const uint8_t*) {
                    for (int part = 0; part < 4; ++part) {
                      DecodeText8(part, m_link->GetDatabaseByte(kImageScratchPad + part * kScratchPadPart),
                                  m_valueText);
                    }
                  });
  NotifyChanged();
  return kDone;
}
