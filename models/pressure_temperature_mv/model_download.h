#pragma once
// What the Arvo, Elvix, Tamrel and Velmor downloads share over the catalogue's download:
// one builder for request k and one check for reply k, the step machine of a sequence that
// ends with the wait for the interface box, the check of every request before the first goes
// out, the first half of each receive step, the ending of the sequence and the range request.
// Each model adds its requests, its replies and what its own ending resets.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "catalogue/parameter_groups_support.h"
#include "catalogue/range_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/device_kinds.h"
#include "core/parameter.h"
#include "core/stopping_value.h"

template <class Base>
class CModelDownload : public Base, public CStoppingValue, public CReadBackFirst {
 public:
  // A download that starts begins afresh: nothing of it sent, the transmitter not read.
  DeviceResult SetValueText(const std::string& value, uint16_t mode) override {
    const DeviceResult started = Base::SetValueText(value, mode);
    if (started == parm_result::kStarted) {
      m_writeSent = false;
      m_limitsRead = LimitsRead::kAsk;
      m_limitsReadFailed = false;
      m_stoppedWithoutValue = false;
    }
    return started;
  }

  // True until a request that writes has gone out: before it only the transmitter's reads
  // (its limits, the values the download sends as it holds them) went out, or nothing.
  bool OnlyReadBackSent() const override { return !m_writeSent; }
  bool StoppedReadingLimit() const override { return m_limitsReadFailed; }
  bool StoppedWithoutValue() const override { return m_stoppedWithoutValue; }

  // Request k goes out at step 2k-1 and its reply is parsed at step 2k, for every step
  // before the last; step 0 (the commit) and any other step as the base does.
  DeviceResult BuildWriteStep() override {
    const uint16_t step = this->m_step;
    if (step >= 1 && step < this->m_writeStepCount) {
      if (step % 2 == 0) {
        const DeviceResult parsed = ParseReply(step / 2);
        if (parsed == parm_result::kDone) this->NoteAnswered();
        return parsed;
      }
      m_unbuiltValue = kNoValue;
      const DeviceResult built = BuildRequest((step + 1) / 2);
      // A request built to be sent goes out at once.
      if (built == parm_result::kDone && !m_checkingRequests) m_writeSent = true;
      return built;
    }
    return Base::BuildWriteStep();
  }

  // The value that stopped the download before its first request, or 705.
  uint16_t StoppingValueId() const override { return m_stoppingValue; }

  // A download that got no answer ends as its other failures do (End resets what the
  // model counts), reported as a change so that the change journal records it.
  void EndUnanswered() override {
    if (this->m_writeState != PARM_OP_RUNNING) {
      Base::EndUnanswered();
      return;
    }
    End(parm_result::kNoResponse);
    this->NotifyChanged();
  }

 protected:
  using Base::Base;

  // A builder's answer for a value that cannot be read: the request is left out.
  static constexpr DeviceResult kValueMissing = 120;
  // No value named.
  static constexpr uint16_t kNoValue = 705;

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
  // steps send and even steps receive. Nothing runs while no write is. The first request is
  // preceded by the check of every request (StopsBeforeFirstRequest), whose builder answers in
  // leftOut leave their requests out.
  DeviceResult TickSequence(std::initializer_list<DeviceResult> leftOut) {
    if (this->m_writeState != PARM_OP_RUNNING) return parm_result::kDone;
    if (this->m_step == 0) return this->Commit();
    if (this->m_step == this->m_writeStepCount) return this->WaitReady();
    DeviceResult answer = parm_result::kDone;
    if (ReadsLimitsFirst(answer)) return answer;
    if (StopsBeforeFirstRequest(leftOut)) return parm_result::kDone;
    return (this->m_step & 1) ? this->WriteSend() : this->WriteReceive();
  }

  // As the first request is about to take the link, every request of the sequence is built
  // (BuildEveryRequest), the builders changing nothing but the request frame. A builder whose
  // answer would end the sequence on the way (a value that cannot be sent, a parameter the
  // device object lacks) ends it here instead, through End, while the device still holds its
  // whole configuration: not halfway, with part of the document written and nothing stored.
  // The value the builder could not send is then the one the failure names (one the
  // document holds none for, or one the device object lacks). True when the download ended
  // here.
  bool StopsBeforeFirstRequest(std::initializer_list<DeviceResult> leftOut) {
    if (this->m_step != 1 || !SendStepGoesOut(this->m_link, this->m_step)) return false;
    m_stoppingValue = kNoValue;
    m_unbuiltValue = kNoValue;
    const DeviceResult checked =
        BuildEveryRequest(*this, this->m_step, this->m_request,
                          static_cast<uint16_t>(this->m_writeStepCount - 1), leftOut, m_checkingRequests);
    if (checked == parm_result::kDone) return false;
    m_stoppingValue = m_unbuiltValue;
    m_stoppedWithoutValue = checked != parm_result::kMissingParameter && this->HoldsNoValue(m_stoppingValue);
    End(checked);
    return true;
  }

  // Before request 1 of a running download: where the document's range values are kept
  // against values of the transmitter the download does not write (its upper range limits,
  // a pressure transmitter's sensor type: CDevObj::KeepsRangeAgainstTransmitter) and the
  // device object holds no upload of the transmitter (the download runs without the device
  // check), the link reads the transmitter's identification and limits (its sequence in
  // mode device_kinds::kSequenceModeLimits, a few requests, no full upload) and the device
  // object checks the document against them as the device check would
  // (CDevObj::CheckSameDeviceAsRead). A range sent as fractions of the document's limit
  // would otherwise land scaled to the transmitter's own and mean something else there.
  // True while the read runs (answer 1) or when it ended the download (answer End's): the
  // check refused the transmitter (53, 54, 55, naming the value that differs; the device
  // object keeps what was read for the message), or the read failed (112, naming the upper
  // range limit); nothing was written either way. False once request 1 may go out.
  bool ReadsLimitsFirst(DeviceResult& answer) {
    if (m_limitsRead == LimitsRead::kDone || this->m_step != 1) return false;
    CDevObj* owner = this->m_owner;
    CCommObj* link = this->m_link;
    answer = 1;
    if (m_limitsRead == LimitsRead::kAsk) {
      // The direct interface's sequence reads the second temperature model only: a Tessel
      // transmitter on it is not identified, and nothing of it can be read this way.
      if (link == nullptr || owner == nullptr || owner->HeldImage().loaded || link->IsDirectConnected() ||
          !owner->KeepsRangeAgainstTransmitter()) {
        m_limitsRead = LimitsRead::kDone;
        return false;
      }
      if (link->GetState() != LINK_FREE) return true;
      link->SetBusy(1);
      link->StartSequence(device_kinds::kSequenceModeLimits);
      m_limitsRead = LimitsRead::kReading;
      return true;
    }
    const short state = link->GetSequenceState(true);
    if (state == SEQUENCE_RUNNING) return true;
    m_limitsRead = LimitsRead::kDone;
    uint16_t differing = kNoValue;
    const int check = state == SEQUENCE_DONE ? owner->CheckSameDeviceAsRead(differing) : 0;
    // What the link read is a part of this transmitter's image, about to be changed by the
    // download: no object takes it for an upload.
    link->Database().loaded = false;
    if (state != SEQUENCE_DONE) {
      m_limitsReadFailed = true;
      m_stoppingValue = catalogue_id::kUpperRangeLimit;
      answer = End(parm_result::kDataInaccessible);
      return true;
    }
    if (check != 0) {
      m_stoppingValue = differing;
      answer = End(static_cast<DeviceResult>(check));
      return true;
    }
    // Request 1 takes the link as the first request of a download does.
    link->SetBusy(0);
    return true;
  }

  // While StopsBeforeFirstRequest builds the requests: a builder fills its frame and does
  // nothing more (no value remembered, no count reset, no flag set).
  bool CheckingRequests() const { return m_checkingRequests; }

  // A builder's answer that leaves its request unsent for the value of parameter id.
  DeviceResult Unbuilt(DeviceResult answer, uint16_t id) {
    m_unbuiltValue = id;
    return answer;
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
      return this->LeaveOut(kValueMissing, {catalogue_id::kLowerRangeValue, catalogue_id::kUpperRangeValue});
    }
    FillFrame(this->m_request, {0x00, 0x08, 0x02, 0x11});
    lrv->EncodeNumber(lower, &this->m_request[4]);
    urv->EncodeNumber(upper - lower, &this->m_request[4 + kRangeNumberBytes]);
    this->Carrying({catalogue_id::kLowerRangeValue, catalogue_id::kUpperRangeValue, catalogue_id::kSpan});
    return parm_result::kDone;
  }

 private:
  static constexpr int kRangeNumberBytes = 3;

  bool m_checkingRequests = false;
  uint16_t m_stoppingValue = kNoValue;
  // A request that writes went out in this download.
  bool m_writeSent = false;
  enum class LimitsRead : uint8_t { kAsk, kReading, kDone };
  LimitsRead m_limitsRead = LimitsRead::kAsk;
  bool m_limitsReadFailed = false;
  // The download stopped before its first request for a value the document holds none for.
  bool m_stoppedWithoutValue = false;

 protected:
  // The value (parameter id) the request being built could not send, missing or unreadable;
  // its builder sets it with the answer that leaves the request unsent, and each build starts
  // with none.
  uint16_t m_unbuiltValue = kNoValue;
};
