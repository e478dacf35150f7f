#pragma once
// What the Arvo, Elvix and Tamrel downloads share over the catalogue's download: one
// builder for request k and one check for reply k, the step machine of a sequence that
// ends with the wait for the interface box, the first half of each receive step, the
// ending of the sequence and the range request. Each model adds its requests, its replies
// and what its own ending resets.

#include <cstdint>

#include "catalogue/parameter_groups_support.h"
#include "catalogue/range_parameters.h"
#include "core/comm_obj.h"
#include "core/parameter.h"

template <class Base>
class CModelDownload : public Base {
 public:
  // Request k goes out at step 2k-1 and its reply is parsed at step 2k, for every step
  // before the last; step 0 (the commit) and any other step as the base does.
  DeviceResult BuildWriteStep() override {
    const uint16_t step = this->m_step;
    if (step >= 1 && step < this->m_writeStepCount) {
      return (step % 2 == 1) ? BuildRequest((step + 1) / 2) : ParseReply(step / 2);
    }
    return Base::BuildWriteStep();
  }

 protected:
  using Base::Base;

  // A builder's answer for a value that cannot be read: the request is left out.
  static constexpr DeviceResult kValueMissing = 120;

  // Ends the sequence with result; the model's own counters are reset there.
  virtual DeviceResult End(DeviceResult result) = 0;

  // Request k's frame into the request frame, or the builder's answer why it is not sent.
  virtual DeviceResult BuildRequest(int k) = 0;
  // The check of reply k: the reply status alone unless the model says more.
  virtual DeviceResult ParseReply(int k) {
    (void)k;
    return this->CheckReplyStatus();
  }

  // The running sequence: step 0 commits, the last step waits for the box to follow, odd
  // steps send and even steps receive. Nothing runs while no write is.
  DeviceResult TickSequence() {
    if (this->m_writeState != PARM_OP_RUNNING) return parm_result::kDone;
    if (this->m_step == 0) return this->Commit();
    if (this->m_step == this->m_writeStepCount) return this->WaitReady();
    return (this->m_step & 1) ? this->WriteSend() : this->WriteReceive();
  }

  // The first half of a receive step: true when the reply is there to be parsed. Otherwise
  // false with `answer` set to what the step returns: kDone without a link (state offline),
  // 1 while the reply has not come, End's answer when the link's receive failed.
  bool TakeReply(DeviceResult& answer) {
    if (this->m_link == nullptr) {
      this->m_writeState = parm_result::kOffline;
      answer = parm_result::kDone;
      return false;
    }
    if (this->m_link->GetState() != LINK_REPLY_READY) {
      answer = 1;
      return false;
    }
    if (const short received = this->m_link->Receive(this->m_reply.data())) {
      answer = End(static_cast<DeviceResult>(received));
      return false;
    }
    return true;
  }

  // The common part of every ending: the state, the change report (when notify), the link
  // let go.
  DeviceResult Finish(DeviceResult result, bool notify = true) {
    this->m_writeState = result;
    if (notify) this->NotifyChanged();
    if (this->m_link != nullptr) this->m_link->SetBusy(0);
    return parm_result::kDone;
  }

  // 00 08 02 11 lrv(3) span(3): the Lower Range Value and URV minus LRV, each encoded by
  // its own parameter.
  DeviceResult BuildRangeRequest() {
    CParameter* lrv = this->FindParameter(catalogue_id::kLowerRangeValue);
    CParameter* urv = this->FindParameter(catalogue_id::kUpperRangeValue);
    if (lrv == nullptr || urv == nullptr) return parm_result::kMissingParameter;
    double lower = 0.0;
    double upper = 0.0;
    if (lrv->GetNumberEx(lower, 3) != parm_result::kDone || urv->GetNumberEx(upper, 3) != parm_result::kDone) {
      return kValueMissing;
    }
    FillFrame(this->m_request, {0x00, 0x08, 0x02, 0x11});
    lrv->EncodeNumber(lower, &this->m_request[4]);
    urv->EncodeNumber(upper - lower, &this->m_request[4 + kRangeNumberBytes]);
    return parm_result::kDone;
  }

 private:
  static constexpr int kRangeNumberBytes = 3;
};
