// The units tag text shared by the Elvix and pressure models.

#include "models/pressure_temperature_mv/units_tag_text.h"

#include "core/host.h"

using namespace parm_result;

CUnitsTagText::CUnitsTagText(uint16_t id, uint16_t nameString, const char* trailingBlanks)
    : m_trailingBlanks(trailingBlanks) {
  m_id = id;
  m_kind = PARM_TEXT;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(nameString);
  m_pendingText.clear();
}

DeviceResult CUnitsTagText::GetMaxTextLength(uint16_t& length) {
  length = kMaxLength;
  return kDone;
}

int CUnitsTagText::GetLimits(std::vector<double>& out) {
  out = {1.0, static_cast<double>(kMaxLength)};
  return 2;
}

DeviceResult CUnitsTagText::Commit() {
  m_valueText = m_pendingText;
  m_writeState = PARM_OP_DONE;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CUnitsTagText::FormatValueText(std::string& out) {
  out = m_valueText;
  return kDone;
}

DeviceResult CUnitsTagText::ParseValueText(const std::string& text) {
  m_pendingText = text;
  TrimTrailingBlanks(m_pendingText);
  return kDone;
}

bool CUnitsTagText::IsValidText(std::string& text) { return !text.empty() && text.size() <= kMaxLength; }

void CUnitsTagText::TrimTrailingBlanks(std::string& text) const {
  const size_t end = text.find_last_not_of(m_trailingBlanks);
  text.erase(end == std::string::npos ? 0 : end + 1);
}
