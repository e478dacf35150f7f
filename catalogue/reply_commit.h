#pragma once
// The two ways a write ends with the pending value taken. A local commit: the pending value
// becomes the value, write state 0, valid, change reported. A reply commit: a failed reply
// check is passed on; otherwise the pending value becomes the value, the device's status
// flags come from the reply byte the caller names (byte 2 unless it says otherwise), and
// the value is valid.

#include <cstddef>

#include "core/parameter.h"

template <class Base>
class CReplyCommit : public Base {
 public:
  using Base::Base;

 protected:
  DeviceResult CommitPendingChoice() {
    return CommitLocally([this] { this->m_choice = this->m_pendingChoice; });
  }
  DeviceResult CommitPendingNumber() {
    return CommitLocally([this] { this->m_number = this->m_pendingNumber; });
  }
  DeviceResult CommitPendingText() {
    return CommitLocally([this] { this->m_valueText = this->m_pendingText; });
  }

  DeviceResult CommitChoiceReply(int statusAt = 2) {
    return CommitReply(statusAt, [this] { this->m_choice = this->m_pendingChoice; });
  }
  DeviceResult CommitNumberReply(int statusAt = 2) {
    return CommitReply(statusAt, [this] { this->m_number = this->m_pendingNumber; });
  }
  DeviceResult CommitTextReply(int statusAt = 2) {
    return CommitReply(statusAt, [this] { this->m_valueText = this->m_pendingText; });
  }

 private:
  template <class Take>
  DeviceResult CommitLocally(Take take) {
    take();
    this->m_writeState = PARM_OP_DONE;
    this->m_status = PARM_VALID;
    this->NotifyChanged();
    return parm_result::kDone;
  }
  template <class Take>
  DeviceResult CommitReply(int statusAt, Take take) {
    if (DeviceResult check = this->CheckReplyStatus()) return check;
    take();
    this->SetDeviceStatusBits(this->m_reply[static_cast<size_t>(statusAt)]);
    this->m_status = PARM_VALID;
    return parm_result::kDone;
  }
};
