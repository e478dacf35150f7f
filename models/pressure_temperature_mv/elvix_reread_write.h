#pragma once
// The write of an Elvix input selection that changes PV3 (Sensor Type, Output): send the
// input block, take its reply, then have the link re-read the part of the database image
// the change alters, and end only when PV3's range values and limits and Gross Status are
// read again. Five steps: 1 send, 2 receive, 3 start the re-read, 4 wait for it, 5 wait
// until the parameters are read.

#include <array>
#include <cstdint>

#include "core/comm_obj.h"
#include "core/parameter.h"
#include "models/pressure_temperature_mv/elvix_model_common.h"

template <class Base>
class CElvixRereadWrite : public CElvixModelParm<Base> {
 public:
  DeviceResult WriteSend() override {
    if (this->m_step < 3) return CParameter::WriteSend();
    if (this->m_link == nullptr) return EndWrite(parm_result::kOffline);
    if (this->m_step == 3) {
      // Only while this write still holds the link; otherwise try again on the next tick.
      if (this->m_link->GetState() != LINK_HELD) return 1;
      if (this->m_link->GetSequenceState(false) != SEQUENCE_IDLE) {
        return EndWrite(parm_result::kInvalidOperation);
      }
      this->m_link->StartSequence(kSequenceMode);
      ++this->m_step;
      return 1;
    }
    if (!AreDependentsRead()) return 1;
    return EndWrite(parm_result::kDone);
  }

  DeviceResult WriteReceive() override {
    if (this->m_step < 4) return CParameter::WriteReceive();
    if (this->m_link == nullptr) return EndWrite(parm_result::kOffline);
    const short state = this->m_link->GetSequenceState(true);
    if (state == SEQUENCE_RUNNING) return 1;
    if (state != SEQUENCE_DONE) return EndWrite(parm_result::kAborted);
    MarkDependentsUnread();
    ++this->m_step;
    return 1;
  }

  // Returns LRV, Span, URV, URL and LRL of PV3 and Gross Status to unread.
  virtual void MarkDependentsUnread() {
    for (uint16_t id : kDependents) {
      if (CParameter* dependent = this->FindParameter(id)) dependent->MarkUnread();
    }
  }
  // False while any of them is still unread.
  virtual bool AreDependentsRead() {
    for (uint16_t id : kDependents) {
      CParameter* dependent = this->FindParameter(id);
      if (dependent != nullptr && dependent->GetStatus(0) == PARM_UNREAD) return false;
    }
    return true;
  }

  static constexpr uint16_t kWriteSteps = 5;
  // The link's database sequence mode that re-reads the image after the change.
  static constexpr short kSequenceMode = 2;

 protected:
  static constexpr std::array<uint16_t, 6> kDependents = {
      elvix_id::kLrvPv3, elvix_id::kSpanPv3, elvix_id::kUrvPv3,
      elvix_id::kUrlPv3, elvix_id::kLrlPv3,  elvix_id::kGrossStatus};

  // Ends the write with a state and gives the link back.
  DeviceResult EndWrite(DeviceResult state) {
    this->m_writeState = state;
    if (this->m_link != nullptr) this->m_link->SetBusy(0);
    this->NotifyChanged();
    return parm_result::kDone;
  }
};
