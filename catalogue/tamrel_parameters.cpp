// The first temperature model's latching, NAMUR, write-protect and password parameters.

#include "catalogue/tamrel_parameters.h"

#include <cctype>

#include "core/host.h"

using namespace parm_result;
using namespace tamrel_parm_id;

namespace {

// Request bytes: [0][n][reply length][transmitter bytes...].
constexpr uint8_t kReplyLength = 2;
constexpr uint8_t kDeviceWrite = 161;  // 0xA1
constexpr uint8_t kTableSelector = 160;
constexpr uint8_t kPasswordSelector = 48;
constexpr uint8_t kLatchingItem = 0;
constexpr uint8_t kNamurItem = 8;
constexpr uint8_t kWriteProtectItem = 12;
constexpr uint8_t kUnprotectItem = 13;
constexpr uint8_t kNewPasswordItem = 14;

constexpr uint8_t kLatchingLetter = 'f';
constexpr uint8_t kNonLatchingLetter = 'g';
constexpr uint8_t kProtectedByte = 255;
constexpr uint8_t kSorvaneCode = 255;

constexpr unsigned kLatchingImageByte = 64;
constexpr unsigned kWriteProtectImageByte = 74;
constexpr unsigned kNamurImageByte = 78;
constexpr unsigned kTamrelTypeImageByte = 79;

constexpr int16_t kEnabled = 0;

}  // namespace

// ---- Two-valued choices ------------------------------------------------------------------------

bool CTamrelChoice::TypeIs(int16_t type) const {
  int16_t current = 0;
  return ReadChoice(kTamrelType, current) && current == type;
}

DeviceResult CTamrelChoice::ParseWriteReply1() { return CommitChoiceReply(); }

// ---- Critical Status Latching -----------------------------------------------------------------

CParmCriticalStatusLatching::CParmCriticalStatusLatching()
    : CTamrelChoice(kCriticalStatusLatching, 36160, 36161, kLatchingImageByte) {
  m_pendingChoice = 1;
}

DeviceResult CParmCriticalStatusLatching::DecodeChoice(uint8_t byte, int16_t& out) {
  out = byte == kLatchingLetter ? 1 : byte == kNonLatchingLetter ? 0 : tamrel_type::kUnknown;
  return kDone;
}

DeviceResult CParmCriticalStatusLatching::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value == 0 ? kNonLatchingLetter : kLatchingLetter;
  return kDone;
}

DeviceResult CParmCriticalStatusLatching::BuildWriteRequest1() {
  uint8_t code = 0;
  EncodeChoice(m_pendingChoice, &code);
  if (TypeIs(tamrel_type::kPellix)) {
    SetRequest({0, 5, kReplyLength, kDeviceWrite, kTableSelector, kLatchingItem, code});
  } else if (TypeIs(tamrel_type::kSorvane)) {
    SetRequest({0, 2, kReplyLength, code});
  } else {
    // Without a known variant there is no frame for the latching byte: nothing is sent.
    return kMissingParameter;
  }
  return kDone;
}

DeviceResult CParmCriticalStatusLatching::Recalc() {
  return SetAvailable(TypeIs(tamrel_type::kSorvane) || TypeIs(tamrel_type::kPellix));
}

// ---- NAMUR Configuration ---------------------------------------------------------------------

CParmNamurConfiguration::CParmNamurConfiguration()
    : CTamrelChoice(kNamurConfiguration, 36163, 36164, kNamurImageByte) {}

DeviceResult CParmNamurConfiguration::DecodeChoice(uint8_t byte, int16_t& out) {
  out = byte == 0 ? 1 : byte == 1 ? 0 : tamrel_type::kUnknown;
  return kDone;
}

DeviceResult CParmNamurConfiguration::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value == kEnabled ? 1 : 0;
  return kDone;
}

DeviceResult CParmNamurConfiguration::BuildWriteRequest1() {
  return BuildTableItemWrite(kNamurItem);
}

DeviceResult CParmNamurConfiguration::Recalc() {
  return SetAvailable(TypeIs(tamrel_type::kPellix));
}

// ---- Pellix Write Protect --------------------------------------------------------------------

CParmPellixWriteProtect::CParmPellixWriteProtect()
    : CTamrelChoice(kPellixWriteProtect, 36166, 36167, kWriteProtectImageByte) {}

DeviceResult CParmPellixWriteProtect::DecodeChoice(uint8_t byte, int16_t& out) {
  out = byte == 0 ? 1 : byte == kProtectedByte ? 0 : tamrel_type::kUnknown;
  return kDone;
}

DeviceResult CParmPellixWriteProtect::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value == kEnabled ? kProtectedByte : 0;
  return kDone;
}

DeviceResult CParmPellixWriteProtect::BuildWriteRequest1() {
  if (m_pendingChoice == kEnabled) {
    SetRequest({0, 5, kReplyLength, kDeviceWrite, kTableSelector, kWriteProtectItem, kProtectedByte});
    return kDone;
  }
  CParameter* password = FindParameter(kPassword);
  if (password == nullptr) return kMissingParameter;
  std::string text;
  if (password->GetValueTextEx(text, 3) != kDone) return kIncompleteData;
  uint8_t encoded[CPasswordText::kLength] = {};
  password->EncodeText(text, encoded);
  SetRequest({0, 8, kReplyLength, kDeviceWrite, kPasswordSelector, kUnprotectItem, encoded[0],
              encoded[1], encoded[2], encoded[3]});
  return kDone;
}

DeviceResult CParmPellixWriteProtect::Recalc() {
  return SetAvailable(TypeIs(tamrel_type::kPellix));
}

// ---- Tamrel Type ------------------------------------------------------------------------------

CParmTamrelType::CParmTamrelType() : CTamrelChoice(kTamrelType, 36176, 36177, kTamrelTypeImageByte) {}

DeviceResult CParmTamrelType::DecodeChoice(uint8_t byte, int16_t& out) {
  if (byte == 0 || byte == 2 || byte == kSorvaneCode) {
    out = tamrel_type::kSorvane;
  } else if (byte == 1) {
    out = tamrel_type::kPellix;
  } else {
    out = tamrel_type::kUnknown;
  }
  return kDone;
}

DeviceResult CParmTamrelType::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value == tamrel_type::kPellix ? 1 : kSorvaneCode;
  return kDone;
}

DeviceResult CParmTamrelType::Recalc() { return kDone; }

// ---- Passwords -----------------------------------------------------------------------------

CPasswordText::CPasswordText(uint16_t id, uint16_t nameString, uint16_t access) {
  m_id = id;
  m_kind = PARM_TEXT;
  m_access = access;
  m_name = Host().LoadString(nameString);
  m_pendingText.clear();
  m_textTarget = nullptr;
}

DeviceResult CPasswordText::GetMaxTextLength(uint16_t& length) {
  length = kLength;
  return kDone;
}

int CPasswordText::GetLimits(std::vector<double>& out) {
  out = {0.0, static_cast<double>(kLength)};
  return 2;
}

DeviceResult CPasswordText::Commit() { return CommitPending(); }

DeviceResult CPasswordText::ParseValueText(const std::string& text) {
  m_pendingText = text;
  while (!m_pendingText.empty() && std::isspace(static_cast<unsigned char>(m_pendingText.back()))) {
    m_pendingText.pop_back();
  }
  return kDone;
}

bool CPasswordText::IsValidText(std::string& text) { return text.size() <= kLength; }

DeviceResult CPasswordText::Recalc() {
  int16_t type = 0;
  return SetAvailable(ReadChoice(kTamrelType, type) && type == tamrel_type::kPellix);
}

void CPasswordText::EncodePassword(const std::string& text, const std::string& blankText,
                                   uint8_t* destination) {
  const bool blank = text == blankText;
  bool ended = false;
  for (size_t i = 0; i < kLength; ++i) {
    const uint8_t c = !blank && i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
    if (c == 0) ended = true;
    destination[i] = ended ? static_cast<uint8_t>(' ') : c;
  }
}

CParmPassword::CParmPassword() : CPasswordText(kPassword, kNameString, PARM_READABLE | PARM_WRITABLE) {}

DeviceResult CParmPassword::EncodeText(std::string text, uint8_t* destination) {
  EncodePassword(text, std::string(), destination);
  return kDone;
}

DeviceResult CParmPassword::FormatValueText(std::string& out) {
  out = m_valueText;
  return kDone;
}

DeviceResult CParmPassword::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) Commit();
  return kDone;
}

CParmChangedPassword::CParmChangedPassword() : CPasswordText(kChangedPassword, kNameString, PARM_WRITABLE) {}

DeviceResult CParmChangedPassword::EncodeText(std::string text, uint8_t* destination) {
  EncodePassword(text, kUnknownValueText, destination);
  return kDone;
}

DeviceResult CParmChangedPassword::BuildWriteRequest1() {
  uint8_t encoded[kLength] = {};
  EncodeText(m_pendingText, encoded);
  SetRequest({0, 8, kReplyLength, kDeviceWrite, kPasswordSelector, kNewPasswordItem, encoded[0],
              encoded[1], encoded[2], encoded[3]});
  return kDone;
}

DeviceResult CParmChangedPassword::ParseWriteReply1() { return CommitTextReply(); }
