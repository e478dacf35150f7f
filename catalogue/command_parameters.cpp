#include "catalogue/command_parameters.h"

#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"

using namespace parm_result;

CParmUpload::CParmUpload() {
  m_id = catalogue_id::kUpload;
  m_kind = PARM_COMMAND;
  m_name = Host().LoadString(kNameString);
  m_compareFlag = false;
  m_listedFlag = false;
}


DeviceResult CParmUpload::WriteSend() {
  if (m_link == nullptr) {
    // An offline object has no link to upload through.
    m_writeState = kOffline;
    return kDone;
  }
  const short state = m_link->GetState();
  if (state != LINK_FREE && state != LINK_NO_DEVICE) return 1;
  m_link->SetBusy(1);
  if (m_link->GetSequenceState(false) != SEQUENCE_IDLE) {
    // Another caller's sequence is running; its result is not this upload's.
    m_writeState = kInvalidOperation;
    m_link->SetBusy(0);
    return kDone;
  }
  m_link->StartSequence(kSequenceModeUpload);
  m_step = 2;
  return 1;
}

DeviceResult CParmUpload::WriteReceive() {
  if (m_link == nullptr) {
    m_writeState = kOffline;
    return kDone;
  }
  const short state = m_link->GetSequenceState(true);
  if (state == SEQUENCE_RUNNING) return 1;
  m_writeState = state == SEQUENCE_DONE ? PARM_OP_DONE : kAborted;
  if (state == SEQUENCE_DONE && m_owner != nullptr) m_owner->RenewHeldImage();
  m_link->SetBusy(0);
  return kDone;
}

unsigned CParmUpload::GetExpectedSeconds() {
  if (m_link == nullptr) return 0;
  const int steps = m_link->GetSequenceSteps();
  return steps > 0 ? static_cast<unsigned>(steps) : 0;
}
