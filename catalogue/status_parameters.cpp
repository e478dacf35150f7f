#include "catalogue/status_parameters.h"

#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "core/host.h"

using namespace parm_result;

CParmGrossStatus::CParmGrossStatus() {
  m_id = catalogue_id::kGrossStatus;
  m_kind = PARM_STATUS;
  m_name = Host().LoadString(kNameString);
  m_choiceTextBase = gross_status::kTextBase;
}

DeviceResult CParmGrossStatus::DecodeFromUpload() {
  if (m_status != PARM_UNREAD || m_link == nullptr || !m_link->IsDatabaseLoaded()) return kDone;
  if (m_link->TestDatabaseBits(kImageStatus, 1)) {
    DecodeFlagBits(m_link->GetDatabaseByte(kImageStatus), m_flags);
    m_status = PARM_VALID;
  } else {
    m_flags.fill(0);
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}

DeviceResult CParmGrossStatus::DecodeFlagBits(const uint8_t* source, ParmFlags& out) {
  out.fill(0);
  out[gross_status::kNonCritical] = (source[0] & 0x01) ? 1 : 0;
  out[gross_status::kCritical] = (source[0] & 0x02) ? 1 : 0;
  out[gross_status::kInvalidDatabase] = (source[0] & 0x04) ? 1 : 0;
  return kDone;
}

int CParmGrossStatus::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  for (int16_t flag = 0; flag < gross_status::kFlagCount; ++flag) out.push_back(flag);
  return gross_status::kFlagCount;
}

bool CParmGrossStatus::IsValidFlags(const ParmFlags&) { return true; }
