// The generic device's table entries (index, type, value), the bounds of a table upload
// and the Conversion Factor.

#include "catalogue/generic_entries.h"

#include <cmath>
#include <cstring>

#include "catalogue/number_entry.h"
#include "catalogue/range_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"

using namespace parm_result;

namespace {

// Request and reply layout of a row.
constexpr uint8_t kRowReadHead[] = {0x00, 0x04, 0x08, 0xA0};
constexpr uint8_t kRowWriteKind = 0x02;
constexpr uint8_t kRowWriteCommand = 0xA1;
constexpr int kRowHeaderAt = 4;   // request: the two header bytes after the command
constexpr int kRowReplyAt = 3;    // reply: the two header bytes after the status
constexpr int kRowHeaderBytes = 2;

constexpr uint16_t kIndexTextLength = 4;
constexpr uint16_t kTypeTextLength = 12;
constexpr uint16_t kValueTextLength = 12;
constexpr int kStringLength = 4;

// "CV Float" values: zero or a magnitude the device number holds.
constexpr double kCvFloatSmallest = 5.42102e-20;
constexpr double kCvFloatLargest = 9.2232e18;

constexpr uint16_t kUnitsModeId = 135;
constexpr int16_t kCustomUnitsMode = 2;
constexpr uint16_t kWizardKuserFactorId = 117;

void TrimTrailingBlanks(std::string& text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
}

// k bytes of value, most significant first.
void PutBigEndian(uint32_t value, int k, uint8_t* destination) {
  for (int i = 0; i < k; ++i) destination[i] = static_cast<uint8_t>(value >> (8 * (k - 1 - i)));
}

uint32_t GetBigEndian(const uint8_t* source, int k) {
  uint32_t value = 0;
  for (int i = 0; i < k; ++i) value = value << 8 | source[i];
  return value;
}

int HexBytes(int16_t type) { return type - generic_type::kOneByte + 1; }

// The value of a row entry as it would be written: the pending one while the entry is
// being written, else the current one unless it is unknown.
bool IsWriting(CParameter* entry) { return entry->GetWriteState(0) == PARM_OP_RUNNING; }

}  // namespace

int generic_type::ValueLength(int16_t type) {
  switch (type) {
    case kCvFloat:
    case kThreeBytes: return 3;
    case kInt16:
    case kTwoBytes:
    case kUInt16: return 2;
    case kOneByte:
    case kInt8:
    case kUInt8: return 1;
    case kInt32:
    case kString:
    case kFloat:
    case kFourBytes:
    case kUInt32: return 4;
    default: return 0;
  }
}

// ---- The row -------------------------------------------------------------------------

CGenericRowEntry::CGenericRowEntry(uint16_t id, uint16_t kind, uint16_t nameString)
    : m_rowNameString(nameString) {
  m_id = id;
  m_kind = kind;
  m_position = (id - catalogue_id::kFirstGenericEntry) % 3;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_status = PARM_UNKNOWN;
}

std::string CGenericRowEntry::GetName() {
  std::string number;
  UnsignedToText(static_cast<uint32_t>(Row()), number);
  return Host().LoadString(m_rowNameString) + " " + number;
}

DeviceResult CGenericRowEntry::MarkUnread() {
  if (m_status == PARM_VALID && m_readState == PARM_OP_IDLE && m_writeState == PARM_OP_IDLE) {
    m_status = PARM_UNKNOWN;
    NotifyChanged();
  }
  return kDone;
}

CParameter* CGenericRowEntry::Partner(int position) const {
  return FindParameter(generic_table::EntryId(Row(), position));
}

DeviceResult CGenericRowEntry::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING && (m_step == 1 || m_step == kWaitStep)) {
    // An entry earlier in the row that is writing sends the whole row and finishes this
    // one with its result; until it has, this one does not send.
    for (int position = 0; position < m_position; ++position) {
      CParameter* partner = Partner(position);
      if (partner != nullptr && IsWriting(partner)) {
        m_step = kWaitStep;
        return kDone;
      }
    }
    // A partner that ended without finishing this entry leaves it to send by itself.
    if (m_step == kWaitStep) m_step = 1;
  }
  return CParameter::WriteTick();
}

DeviceResult CGenericRowEntry::BuildRowRequest(bool checking) {
  CGenericRowEntry* entries[3] = {};
  for (int position = 0; position < 3; ++position) {
    entries[position] = dynamic_cast<CGenericRowEntry*>(Partner(position));
    if (entries[position] == nullptr) return kMissingParameter;
  }
  // Each partner's raw value: the pending one while it is written too (whatever its status
  // was before), else its current value unless that is unknown.
  auto readable = [](const CGenericRowEntry* entry) {
    return entry->m_writeState == PARM_OP_RUNNING ||
           (entry->m_status & (PARM_UNKNOWN | PARM_UNAVAILABLE | PARM_UNREAD)) == 0;
  };
  for (int position = 0; position < 3; ++position) {
    if (position == m_position || readable(entries[position])) continue;
    // The third entry of the row, neither this one nor the unreadable one, ends too.
    if (!checking) entries[3 - m_position - position]->FinishWrite(kIncompleteData);
    return kIncompleteData;
  }
  auto writing = [](const CGenericRowEntry* entry) {
    return entry->m_writeState == PARM_OP_RUNNING;
  };
  const CGenericRowEntry* index = entries[generic_table::kIndex];
  const CGenericRowEntry* typeEntry = entries[generic_table::kType];
  const CGenericRowEntry* valueEntry = entries[generic_table::kValue];
  const int16_t number = writing(index) ? index->m_pendingChoice : index->m_choice;
  const int16_t type = writing(typeEntry) ? typeEntry->m_pendingChoice : typeEntry->m_choice;
  const std::string text = writing(valueEntry) ? valueEntry->m_pendingText : valueEntry->m_valueText;

  const int length = generic_type::ValueLength(type);
  if (length == 0 || number < 0 || number > generic_table::kLargestNumber) return kNotSupported;
  auto* value = static_cast<CParmGenericEntryC*>(entries[generic_table::kValue]);
  // A value that does not fit the row's type would be sent cut or garbled.
  if (!value->FitsType(text, type)) return kValueRefused;

  m_request.fill(0);
  m_request[1] = static_cast<uint8_t>(length + 4);
  m_request[2] = kRowWriteKind;
  m_request[3] = kRowWriteCommand;
  uint8_t* header = &m_request[kRowHeaderAt];
  entries[generic_table::kIndex]->EncodePackedWord(static_cast<uint16_t>(number), header);
  entries[generic_table::kType]->EncodePackedWord(static_cast<uint16_t>(type), header);
  value->EncodeValue(text, type, header + kRowHeaderBytes);
  return kDone;
}

DeviceResult CGenericRowEntry::BuildWriteRequest1() { return BuildRowRequest(); }

DeviceResult CGenericRowEntry::CheckRowRequest() {
  const ParmFrame kept = m_request;
  const DeviceResult answer = BuildRowRequest(true);
  m_request = kept;
  return answer;
}

DeviceResult CGenericRowEntry::ParseWriteReply1() {
  DeviceResult check = CheckReplyStatus();
  // A row whose entries are not all there cannot be taken as written.
  for (int position = 0; position < 3; ++position) {
    if (Partner(position) == nullptr) check = kMissingParameter;
  }
  if (check == kDone) {
    TakePending();
    SetDeviceStatusBits(m_reply[2]);
    m_status = PARM_VALID;
  }
  // The entries after this one in the row were sent with it: they end as it did.
  for (int position = m_position + 1; position < 3; ++position) {
    if (CParameter* partner = Partner(position)) partner->FinishWrite(check);
  }
  return check;
}

// ---- Index entry ---------------------------------------------------------------------

CParmGenericEntryA::CParmGenericEntryA(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                       uint16_t id)
    : CGenericRowEntry(id, PARM_CHOICE, kNameString) {
  AttachTo(owner, link, languageCode);
}

DeviceResult CParmGenericEntryA::SetValueText(const std::string& value, uint16_t mode) {
  RecordValueText(value);
  if (m_status & PARM_UNAVAILABLE) return kNotAvailable;
  if (m_readState == PARM_OP_RUNNING || m_writeState == PARM_OP_RUNNING) return kPreviousNotComplete;
  if (!(GetAccess() & PARM_WRITABLE)) return kAccessDenied;
  if (mode != 0) return kNotSupported;
  if (value.empty() || value == " " || value.find('?') != std::string::npos) {
    m_pendingChoice = generic_table::kNoNumber;
  } else {
    std::string text = value;
    if (!IsValidText(text)) return kValueRefused;
    if (DeviceResult r = ParseValueText(text)) return r;
  }
  m_step = m_link != nullptr ? 1 : 0;
  m_writeState = PARM_OP_RUNNING;
  return kStarted;
}

DeviceResult CParmGenericEntryA::GetMaxTextLength(uint16_t& length) {
  length = kIndexTextLength;
  return kDone;
}

int CParmGenericEntryA::GetChoiceValues(std::vector<int16_t>& out) {
  out = {0, generic_table::kLargestNumber};
  return 2;
}

int CParmGenericEntryA::GetLimits(std::vector<double>& out) {
  out = {0.0, static_cast<double>(generic_table::kLargestNumber)};
  return 2;
}

DeviceResult CParmGenericEntryA::DecodeChoiceFromCode(const uint8_t* source, int16_t& out) {
  out = static_cast<int16_t>((source[0] & 0x07) << 8 | source[1]);
  return kDone;
}

DeviceResult CParmGenericEntryA::EncodePackedWord(uint16_t value, uint8_t* destination) {
  destination[1] = static_cast<uint8_t>(value & 0xFF);
  destination[0] = static_cast<uint8_t>(destination[0] | ((value >> 8) & 0x07));
  return kDone;
}

void CParmGenericEntryA::TakePending() { m_choice = m_pendingChoice; }

DeviceResult CParmGenericEntryA::Commit() {
  TakePending();
  m_status = PARM_VALID;
  m_writeState = PARM_OP_DONE;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmGenericEntryA::BuildReadRequest1() {
  m_request.fill(0);
  std::memcpy(m_request.data(), kRowReadHead, sizeof kRowReadHead);
  m_request[sizeof kRowReadHead] = 0;
  EncodePackedWord(static_cast<uint16_t>(m_choice), &m_request[sizeof kRowReadHead]);
  return kDone;
}

DeviceResult CParmGenericEntryA::ParseReadReply1() {
  DeviceResult check = CheckReplyStatus();
  if (check == kLocalMode || check == kWriteProtected) check = kDone;
  if (check != kDone) {
    m_status = PARM_UNKNOWN;
    NotifyChanged();
    return check;
  }
  const uint8_t* header = &m_reply[kRowReplyAt];
  DecodeChoiceFromCode(header, m_choice);
  CParameter* type = Partner(generic_table::kType);
  if (type == nullptr) return kMissingParameter;
  int16_t code = 0;
  type->DecodeChoiceFromCode(header, code);
  if (type->SetChoiceEx(code, 3) != kDone) return kDataInaccessible;
  CParameter* value = Partner(generic_table::kValue);
  if (value == nullptr) return kMissingParameter;
  std::string text;
  if (value->DecodeText(header, text) != kDone) {
    value->ResetValue();
  } else if (value->SetValueTextEx(text, 3) != kDone) {
    return kDataInaccessible;
  }
  SetDeviceStatusBits(m_reply[2]);
  m_status = PARM_VALID;
  switch (m_targetKind) {
    case PARM_TARGET_CHOICE:
      if (m_choiceTarget != nullptr) *m_choiceTarget = m_choice;
      break;
    case PARM_TARGET_NUMBER:
      if (m_numberTarget != nullptr) *m_numberTarget = m_choice;
      break;
    case PARM_TARGET_TEXT:
      if (m_textTarget != nullptr) FormatValueText(*m_textTarget);
      break;
    default: break;
  }
  return kDone;
}

DeviceResult CParmGenericEntryA::FormatValueText(std::string& out) {
  UnsignedToText(static_cast<uint16_t>(m_choice), out);
  return kDone;
}

DeviceResult CParmGenericEntryA::ParseValueText(const std::string& text) {
  m_pendingChoice = static_cast<int16_t>(TextToUnsigned(text));
  return kDone;
}

bool CParmGenericEntryA::IsValidChoice(int16_t value) {
  return value >= 0 && value <= generic_table::kLargestNumber;
}

bool CParmGenericEntryA::IsValidText(std::string& text) {
  return IsUnsignedText(text) && TextToUnsigned(text) <= static_cast<uint32_t>(generic_table::kLargestNumber);
}

DeviceResult CParmGenericEntryA::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING && m_pendingChoice == generic_table::kNoNumber &&
      (m_step == 0 || m_step == 1)) {
    // Clearing the row needs no request: the row's values no longer name a parameter.
    CParameter* type = Partner(generic_table::kType);
    CParameter* value = Partner(generic_table::kValue);
    if (type == nullptr || value == nullptr) {
      m_writeState = kMissingParameter;
      return kDone;
    }
    m_status = PARM_UNKNOWN;
    type->MarkUnread();
    value->MarkUnread();
    m_writeState = PARM_OP_DONE;
    NotifyChanged();
    return kDone;
  }
  return CGenericRowEntry::WriteTick();
}

// ---- Type entry ----------------------------------------------------------------------

CParmGenericEntryB::CParmGenericEntryB(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                       uint16_t id)
    : CGenericRowEntry(id, PARM_CHOICE, kNameString) {
  AttachTo(owner, link, languageCode);
  m_choiceTextBase = generic_type::kTextBase;
}

DeviceResult CParmGenericEntryB::GetMaxTextLength(uint16_t& length) {
  length = kTypeTextLength;
  return kDone;
}

int CParmGenericEntryB::GetDataLength() {
  return generic_type::ValueLength(m_writeState == PARM_OP_RUNNING ? m_pendingChoice : m_choice);
}

int CParmGenericEntryB::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  for (int16_t type = 0; type <= generic_type::kLast; ++type) out.push_back(type);
  return static_cast<int>(out.size());
}

int CParmGenericEntryB::GetLimits(std::vector<double>& out) {
  out.clear();
  for (int type = 0; type <= generic_type::kLast; ++type) out.push_back(type);
  return static_cast<int>(out.size());
}

DeviceResult CParmGenericEntryB::DecodeChoiceFromCode(const uint8_t* source, int16_t& out) {
  out = static_cast<int16_t>(source[0] >> 4);
  return kDone;
}

DeviceResult CParmGenericEntryB::EncodePackedWord(uint16_t value, uint8_t* destination) {
  destination[0] = static_cast<uint8_t>(destination[0] | (value << 4));
  return kDone;
}

void CParmGenericEntryB::TakePending() { m_choice = m_pendingChoice; }

DeviceResult CParmGenericEntryB::Commit() {
  auto* value = dynamic_cast<CParmGenericEntryC*>(Partner(generic_table::kValue));
  if (value != nullptr && value->GetWriteState(0) != PARM_OP_RUNNING) {
    std::string text;
    if (value->GetValueTextEx(text, 3) == kDone && !value->FitsType(text, m_pendingChoice)) {
      // The row's value would not be a value of the new type.
      m_writeState = kValueRefused;
      return kValueRefused;
    }
  }
  TakePending();
  m_writeState = PARM_OP_DONE;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmGenericEntryB::FormatValueText(std::string& out) {
  return ChoiceToText(out, m_choiceTextBase, m_choice);
}

DeviceResult CParmGenericEntryB::ParseValueText(const std::string& text) {
  return TextToChoice(m_pendingChoice, m_choiceTextBase, text);
}

bool CParmGenericEntryB::IsValidChoice(int16_t value) {
  return value >= 0 && value <= generic_type::kLast;
}

bool CParmGenericEntryB::IsValidText(std::string& text) {
  int16_t choice = 0;
  return TextToChoice(choice, m_choiceTextBase, text) == kDone;
}

// ---- Value entry ---------------------------------------------------------------------

CParmGenericEntryC::CParmGenericEntryC(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                       uint16_t id)
    : CGenericRowEntry(id, PARM_TEXT, kNameString) {
  AttachTo(owner, link, languageCode);
  m_valueText = kUnknownValueText;
}

DeviceResult CParmGenericEntryC::GetMaxTextLength(uint16_t& length) {
  length = kValueTextLength;
  return kDone;
}

int CParmGenericEntryC::GetLimits(std::vector<double>& out) {
  out = {0.0, static_cast<double>(kValueTextLength)};
  return 2;
}

DeviceResult CParmGenericEntryC::RowType(int16_t& type) const {
  CParameter* entry = Partner(generic_table::kType);
  if (entry == nullptr) return kMissingParameter;
  return entry->GetChoiceEx(type, 1);
}

DeviceResult CParmGenericEntryC::DecodeText(const uint8_t* source, std::string& out) {
  int16_t type = 0;
  if (DeviceResult r = RowType(type)) return r;
  if (type < 0 || type > generic_type::kLast) return kNotSupported;
  return DecodeValue(source + kRowHeaderBytes, type, out);
}

DeviceResult CParmGenericEntryC::DecodeValue(const uint8_t* bytes, int16_t type,
                                             std::string& out) const {
  const int length = generic_type::ValueLength(type);
  switch (type) {
    case generic_type::kCvFloat: {
      double x = 0.0;
      DecodeThreeByteNumber(bytes, x);
      if (IsNoNumber(x)) {
        out = kUnknownValueText;
        return kInvalidFloat;
      }
      FormatNumber(x, out);
      return kDone;
    }
    case generic_type::kInt16:
      LongToText(static_cast<int16_t>(GetBigEndian(bytes, length)), out);
      return kDone;
    case generic_type::kInt32:
      LongToText(static_cast<int32_t>(GetBigEndian(bytes, length)), out);
      return kDone;
    case generic_type::kInt8:
      LongToText(static_cast<int8_t>(bytes[0]), out);
      return kDone;
    case generic_type::kString:
      out.assign(reinterpret_cast<const char*>(bytes), kStringLength);
      return kDone;
    case generic_type::kFloat: {
      const uint32_t word = GetBigEndian(bytes, length);
      float single = 0.0f;
      std::memcpy(&single, &word, sizeof single);
      FormatNumber(single, out);
      return kDone;
    }
    case generic_type::kOneByte:
    case generic_type::kTwoBytes:
    case generic_type::kThreeBytes:
    case generic_type::kFourBytes:
      FormatHex(GetBigEndian(bytes, length), out, HexBytes(type));
      return kDone;
    case generic_type::kUInt8:
    case generic_type::kUInt16:
    case generic_type::kUInt32:
      UnsignedToText(GetBigEndian(bytes, length), out);
      return kDone;
    default:
      return kNotSupported;
  }
}

DeviceResult CParmGenericEntryC::EncodeText(std::string text, uint8_t* destination) {
  int16_t type = 0;
  if (DeviceResult r = RowType(type)) return r;
  if (type < 0 || type > generic_type::kLast) return kNotSupported;
  EncodeValue(text, type, destination + kRowHeaderBytes);
  return kDone;
}

void CParmGenericEntryC::EncodeValue(const std::string& text, int16_t type,
                                     uint8_t* bytes) const {
  const int length = generic_type::ValueLength(type);
  switch (type) {
    case generic_type::kCvFloat:
      EncodeThreeByteNumber(ParseNumber(text), bytes);
      break;
    case generic_type::kFloat: {
      const float single = static_cast<float>(ParseNumber(text));
      uint32_t word = 0;
      std::memcpy(&word, &single, sizeof word);
      PutBigEndian(word, length, bytes);
      break;
    }
    case generic_type::kInt16:
    case generic_type::kInt32:
    case generic_type::kInt8:
      PutBigEndian(static_cast<uint32_t>(TextToLong(text)), length, bytes);
      break;
    case generic_type::kUInt8:
    case generic_type::kUInt16:
    case generic_type::kUInt32:
      PutBigEndian(TextToUnsigned(text), length, bytes);
      break;
    case generic_type::kOneByte:
    case generic_type::kTwoBytes:
    case generic_type::kThreeBytes:
    case generic_type::kFourBytes:
      PutBigEndian(ParseHex(text), length, bytes);
      break;
    case generic_type::kString:
      for (int i = 0; i < kStringLength; ++i) {
        bytes[i] = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : ' ';
      }
      break;
    default: break;
  }
}

bool CParmGenericEntryC::FitsType(const std::string& text, int16_t type) const {
  auto integerIn = [&text](double lowest, double highest) {
    if (!IsIntegerText(text)) return false;
    const int32_t value = TextToLong(text);
    return value >= lowest && value <= highest;
  };
  auto unsignedUpTo = [&text](double highest) {
    return IsUnsignedText(text) && TextToUnsigned(text) <= highest;
  };
  auto hexUpTo = [&text](double highest) { return IsHexText(text) && ParseHex(text) <= highest; };
  switch (type) {
    case generic_type::kCvFloat: {
      if (!IsValidNumberText(text)) return false;
      const double magnitude = std::fabs(ParseNumber(text));
      return magnitude == 0.0 || (magnitude >= kCvFloatSmallest && magnitude <= kCvFloatLargest);
    }
    case generic_type::kInt16: return integerIn(-32768, 32767);
    case generic_type::kInt32: return IsIntegerText(text);
    case generic_type::kString: return text.size() <= static_cast<size_t>(kStringLength);
    case generic_type::kFloat: return IsValidNumberText(text);
    case generic_type::kOneByte: return hexUpTo(0xFF);
    case generic_type::kTwoBytes: return hexUpTo(0xFFFF);
    case generic_type::kThreeBytes: return hexUpTo(0xFFFFFF);
    case generic_type::kFourBytes: return IsHexText(text);
    case generic_type::kInt8: return integerIn(-128, 127);
    case generic_type::kUInt8: return unsignedUpTo(255);
    case generic_type::kUInt16: return unsignedUpTo(65535);
    case generic_type::kUInt32: return IsUnsignedText(text);
    default: return false;
  }
}

void CParmGenericEntryC::TakePending() {
  m_valueText = m_pendingText;
  NormalizeByType(m_valueText);
}

DeviceResult CParmGenericEntryC::Commit() {
  TakePending();
  m_writeState = PARM_OP_DONE;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmGenericEntryC::FormatValueText(std::string& out) {
  out = m_valueText;
  return kDone;
}

DeviceResult CParmGenericEntryC::ParseValueText(const std::string& text) {
  m_pendingText = text;
  TrimTrailingBlanks(m_pendingText);
  return kDone;
}

bool CParmGenericEntryC::IsValidText(std::string& text) {
  int16_t type = 0;
  if (RowType(type) != kDone) return false;
  return FitsType(text, type);
}

void CParmGenericEntryC::NormalizeByType(std::string& text) {
  int16_t type = 0;
  if (RowType(type) != kDone) return;
  switch (type) {
    case generic_type::kCvFloat:
    case generic_type::kFloat:
      FormatNumber(ParseNumber(text), text);
      break;
    case generic_type::kInt16:
    case generic_type::kInt32:
    case generic_type::kInt8:
      LongToText(TextToLong(text), text);
      break;
    case generic_type::kOneByte:
    case generic_type::kTwoBytes:
    case generic_type::kThreeBytes:
    case generic_type::kFourBytes:
      FormatHex(ParseHex(text), text, HexBytes(type));
      break;
    case generic_type::kUInt8:
    case generic_type::kUInt16:
    case generic_type::kUInt32:
      UnsignedToText(TextToUnsigned(text), text);
      break;
    default: break;
  }
}

// ---- Starting and Ending parameter -----------------------------------------------------

CParmGenericBound::CParmGenericBound(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                     uint16_t id, uint16_t nameString) {
  AttachTo(owner, link, languageCode);
  m_id = id;
  m_kind = PARM_CHOICE;
  m_name = Host().LoadString(nameString);
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_status = PARM_UNKNOWN;
  m_compareFlag = false;
}

DeviceResult CParmGenericBound::GetMaxTextLength(uint16_t& length) {
  length = kIndexTextLength;
  return kDone;
}

int CParmGenericBound::GetChoiceValues(std::vector<int16_t>& out) {
  out = {0, generic_table::kLargestNumber};
  return 2;
}

int CParmGenericBound::GetLimits(std::vector<double>& out) {
  out = {0.0, static_cast<double>(generic_table::kLargestNumber)};
  return 2;
}

DeviceResult CParmGenericBound::Commit() {
  m_choice = m_pendingChoice;
  m_status = PARM_VALID;
  m_writeState = PARM_OP_DONE;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmGenericBound::FormatValueText(std::string& out) {
  UnsignedToText(static_cast<uint16_t>(m_choice), out);
  return kDone;
}

DeviceResult CParmGenericBound::ParseValueText(const std::string& text) {
  m_pendingChoice = static_cast<int16_t>(TextToUnsigned(text));
  return kDone;
}

bool CParmGenericBound::IsValidChoice(int16_t value) {
  return value >= 0 && value <= generic_table::kLargestNumber;
}

bool CParmGenericBound::IsValidText(std::string& text) {
  return IsUnsignedText(text) && TextToUnsigned(text) <= static_cast<uint32_t>(generic_table::kLargestNumber);
}

DeviceResult CParmGenericBound::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) return Commit();
  return kDone;
}

CParmStartingParameter::CParmStartingParameter(CDevObj* owner, CCommObj* link,
                                               uint16_t languageCode)
    : CParmGenericBound(owner, link, languageCode, catalogue_id::kStartingParameter, kNameString) {}

CParmEndingParameter::CParmEndingParameter(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CParmGenericBound(owner, link, languageCode, catalogue_id::kEndingParameter, kNameString) {}

// ---- Conversion Factor -----------------------------------------------------------------

CParmConversionFactor::CParmConversionFactor() {
  m_id = catalogue_id::kConversionFactor;
  m_kind = PARM_NUMERIC;
  m_name = Host().LoadString(kNameString);
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_compareFlag = false;
  m_wizardValueFlag = true;
  m_pendingNumber = 0.0;
}

DeviceResult CParmConversionFactor::GetMaxTextLength(uint16_t& length) {
  length = kValueTextLength;
  return kDone;
}

int CParmConversionFactor::GetLimits(std::vector<double>& out) {
  out = {kLowest, kHighest};
  return 2;
}

DeviceResult CParmConversionFactor::ToInternal(double display, double& internal) {
  internal = PARM_NO_VALUE;
  if (std::isnan(display) || display == kNoNumberThreshold) return kDataInaccessible;
  internal = display;
  return kDone;
}

DeviceResult CParmConversionFactor::ToDisplay(double internal, double& display) {
  display = PARM_NO_VALUE;
  if (std::isnan(internal) || internal == kNoNumberThreshold) return kDataInaccessible;
  display = internal;
  return kDone;
}

DeviceResult CParmConversionFactor::Commit() {
  m_number = m_pendingNumber;
  m_status = PARM_VALID;
  m_writeState = PARM_OP_DONE;
  NotifyChanged();
  return kDone;
}

void CParmConversionFactor::NotifyChanged() {
  m_changed = true;
  if (CParameter* kuser = FindParameter(kWizardKuserFactorId)) kuser->NotifyAndRecalc();
}

DeviceResult CParmConversionFactor::FormatValueText(std::string& out) {
  if (IsNoNumber(m_number)) {
    out = kUnknownValueText;
    return kDone;
  }
  FormatNumber(m_number, out);
  return kDone;
}

DeviceResult CParmConversionFactor::ParseValueText(const std::string& text) {
  return ParseNumberEntry(*this, text, m_pendingNumber);
}

bool CParmConversionFactor::IsValidNumber(double& value) {
  return value >= kLowest && value <= kHighest;
}

bool CParmConversionFactor::IsValidText(std::string& text) {
  return IsValidNumberEntry(*this, text);
}

DeviceResult CParmConversionFactor::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) return Commit();
  return kDone;
}

DeviceResult CParmConversionFactor::Recalc() {
  CParameter* mode = FindParameter(kUnitsModeId);
  int16_t choice = 0;
  if (mode != nullptr && mode->GetChoiceEx(choice, 1) == kDone && choice == kCustomUnitsMode) {
    MakeAvailable();
  } else {
    MakeUnavailable();
  }
  return kDone;
}
