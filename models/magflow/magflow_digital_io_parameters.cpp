#include "models/magflow/magflow_digital_io_parameters.h"

#include "core/comm_obj.h"

using namespace parm_result;

namespace {
bool IsAcceptedRead(DeviceResult result) {
  return result == kDone || result == kLocalMode || result == kWriteProtected;
}
// Nibble codes of a contact state: 0 or 4 closed, 1 or 5 open.
int16_t ContactState(uint8_t nibble, int16_t unknown) {
  if (nibble == 0 || nibble == 4) return 1;
  if (nibble == 1 || nibble == 5) return 0;
  return unknown;
}
}  // namespace

CParmDigitalStatus::CParmDigitalStatus(uint16_t id, uint16_t nameString, uint16_t textBase, int16_t unknown)
    : TMagflowNotFromDocument(id, nameString, textBase, {0, 1}, 0), m_unknownChoice(unknown) {
  m_access = PARM_READABLE;
  m_listedFlag = false;
}

bool CParmDigitalStatus::IsValidChoice(int16_t) { return true; }

DeviceResult CParmDigitalStatus::BuildReadRequest1() {
  FillFrame(m_request, {0x00, 0x03, 0x03, 0xB0, 0x21});
  return kDone;
}

DeviceResult CParmDigitalStatus::ParseReadReply1() {
  const DeviceResult check = CheckReplyStatus();
  DeviceResult result = kDone;
  if (IsAcceptedRead(check)) {
    DecodeChoice(m_reply[3], m_choice);
    SetDeviceStatusBits(m_reply[2]);
    m_status = PARM_VALID;
  } else {
    m_choice = m_unknownChoice;
    m_status = PARM_UNKNOWN;
    NotifyChanged();
    result = check;
  }
  switch (m_targetKind) {
    case PARM_TARGET_TEXT:
      if (m_textTarget != nullptr && ChoiceToText(*m_textTarget, m_choiceTextBase, m_choice) != kDone) {
        return kNotListed;
      }
      return result;
    case PARM_TARGET_CHOICE:
      if (m_choiceTarget != nullptr) *m_choiceTarget = m_choice;
      return result;
    case PARM_TARGET_NONE:
      return result;
    default:
      return kNoSuchStep;
  }
}

DeviceResult CParmDigitalStatus::DecodeFromUpload() { return DecodeImageByte(kImageByte, m_unknownChoice); }

CParmDigitalInputStatus::CParmDigitalInputStatus()
    : CParmDigitalStatus(magflow_id::kDigitalInputStatus, 34333, 34334, 2) {}

DeviceResult CParmDigitalInputStatus::DecodeChoice(uint8_t byte, int16_t& out) {
  out = byte > 0x5F ? m_unknownChoice : ContactState(static_cast<uint8_t>(byte >> 4), m_unknownChoice);
  return kDone;
}

CParmDigitalOutputStatus::CParmDigitalOutputStatus()
    : CParmDigitalStatus(magflow_id::kDigitalOutputStatus, 34336, 34583, 6) {}

DeviceResult CParmDigitalOutputStatus::DecodeChoice(uint8_t byte, int16_t& out) {
  out = ContactState(byte & 0x0F, m_unknownChoice);
  return kDone;
}

CParmClearDigitalOutputMode::CParmClearDigitalOutputMode() : CMagflowCommand(magflow_id::kClearDigitalOutputMode) {
  m_access = PARM_WRITABLE;
}

DeviceResult CParmClearDigitalOutputMode::ParseWriteReply1() {
  const DeviceResult r = CMagflowCommand::ParseWriteReply1();
  if (r == kDone && m_link != nullptr) m_link->SetDigitalOutputMode(false);
  return r;
}
