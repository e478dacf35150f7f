// The Elvix download sequence.

#include "models/pressure_temperature_mv/elvix_download.h"

#include <initializer_list>
#include <vector>

#include "catalogue/flow_algorithm_parameters.h"
#include "catalogue/parameter_groups_support.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"

using namespace parm_result;

namespace {

// The span of PV n has the id of its Lower Range Value plus this.
constexpr uint16_t kSpanAfterLrv = 4;

// One request frame under construction: the head bytes, then fields appended in order.
// The first problem wins: a missing parameter gives 231, a value that cannot be read the
// request's own code (120 or 101); `unbuilt` is then the id of that parameter. `carried`
// collects the id of every value the frame carries.
class RequestFrame {
 public:
  RequestFrame(CDevObj* owner, ParmFrame& frame, uint16_t& unbuilt, std::vector<uint16_t>& carried,
               DeviceResult unreadable, std::initializer_list<uint8_t> head)
      : owner_(owner), frame_(frame), unbuilt_(unbuilt), carried_(carried), unreadable_(unreadable) {
    frame_.fill(0);
    for (uint8_t b : head) frame_[at_++] = b;
  }

  // The parameter's 3-byte number of its raw value.
  RequestFrame& Number(uint16_t id) {
    CParameter* p = Find(id);
    double value = 0.0;
    if (p != nullptr && Read(p->GetNumberEx(value, 3), id)) p->EncodeNumber(value, &frame_[at_]);
    at_ += 3;
    return *this;
  }
  // URV minus LRV, encoded by the URV parameter: the PV's span (LRV id + 4) it makes goes
  // with it.
  RequestFrame& Span(uint16_t lrvId, uint16_t urvId) {
    carried_.push_back(static_cast<uint16_t>(lrvId + kSpanAfterLrv));
    CParameter* lrv = Find(lrvId);
    CParameter* urv = Find(urvId);
    double lower = 0.0;
    double upper = 0.0;
    if (lrv != nullptr && urv != nullptr && Read(lrv->GetNumberEx(lower, 3), lrvId) &&
        Read(urv->GetNumberEx(upper, 3), urvId)) {
      urv->EncodeNumber(upper - lower, &frame_[at_]);
    }
    at_ += 3;
    return *this;
  }
  // One byte: base OR the choice codes of the parameters.
  RequestFrame& Codes(std::initializer_list<uint16_t> ids, uint8_t base = 0) {
    uint8_t byte = base;
    for (uint16_t id : ids) byte |= Code(id);
    frame_[at_++] = byte;
    return *this;
  }
  // One byte: the damping code OR the choice codes.
  RequestFrame& Damping(uint16_t id, std::initializer_list<uint16_t> codes = {}) {
    CParameter* p = Find(id);
    double seconds = 0.0;
    uint8_t byte = 0;
    if (p != nullptr && Read(p->GetNumberEx(seconds, 3), id)) p->EncodeCodedNumber(seconds, &byte);
    for (uint16_t code : codes) byte |= Code(code);
    frame_[at_++] = byte;
    return *this;
  }
  // Eight characters; the tag sent is remembered for the same-device check.
  RequestFrame& Text(uint16_t id, bool remember = false) {
    CParameter* p = Find(id);
    std::string text;
    if (p != nullptr && Read(p->GetValueTextEx(text, 3), id)) {
      p->EncodeText(text, &frame_[at_]);
      if (remember) p->SetAuxText(text);
    }
    at_ += 8;
    return *this;
  }
  RequestFrame& TextPart(uint16_t id, int part) {
    CParameter* p = Find(id);
    std::string text;
    if (p != nullptr && Read(p->GetValueTextEx(text, 3), id)) p->EncodeTextPart(part, text, &frame_[at_]);
    at_ += 8;
    return *this;
  }
  RequestFrame& Filler(int count) {
    for (int i = 0; i < count; ++i) frame_[at_++] = 0xFF;
    return *this;
  }
  DeviceResult Result() const { return result_; }

 private:
  CParameter* Find(uint16_t id) {
    carried_.push_back(id);
    CParameter* p = owner_ != nullptr ? owner_->GetParameter(id) : nullptr;
    if (p == nullptr) Fail(kMissingParameter, id);
    return p;
  }
  bool Read(DeviceResult answer, uint16_t id) {
    if (answer == kDone) return true;
    Fail(unreadable_, id);
    return false;
  }
  void Fail(DeviceResult result, uint16_t id) {
    if (result_ != kDone) return;
    result_ = result;
    unbuilt_ = id;
  }
  uint8_t Code(uint16_t id) {
    CParameter* p = Find(id);
    int16_t choice = 0;
    uint8_t code = 0;
    if (p != nullptr && Read(p->GetChoiceEx(choice, 3), id)) p->EncodeChoice(choice, &code);
    return code;
  }

  CDevObj* owner_;
  ParmFrame& frame_;
  uint16_t& unbuilt_;
  std::vector<uint16_t>& carried_;
  DeviceResult unreadable_;
  size_t at_ = 0;
  DeviceResult result_ = kDone;
};

constexpr DeviceResult kFail = CElvixParmDownload::kValueUnreadable;

// Ids.
constexpr uint16_t kTag = 0, kConformity = 17, kSensorType = 21, kUrlPv4 = 29, kScratchPad = 34;
constexpr uint16_t kPvType = 50, kEngUnitsPv1 = 51, kColdJunction = 95, kTcFault = 96;
constexpr uint16_t kOutput = 97, kLineFilter = 98, kCommunicationMode = 101, kExternalCjt = 102;
constexpr uint16_t kAlgorithmType = 103, kSubtype = 104, kCompensationMode = 105;
constexpr uint16_t kDpFailsafe = 106, kApFailsafe = 107, kTempFailsafe = 108, kReynoldsFailsafe = 109;
constexpr uint16_t kDesignPressure = 110;
constexpr uint16_t kDesignTemperature = 111, kDesignDensity = 112, kKuserFactor = 113;
constexpr uint16_t kAnalogOutput = 116, kCutoffLow = 126, kCutoffHigh = 127, kUnitsTag = 134;
constexpr uint16_t kUnitsMode = 135, kCdExponent = 621;

// Requests 30-56: the coefficient written and its parameter.
struct Coefficient {
  uint16_t id;
  uint8_t number;
};
constexpr Coefficient kCoefficients[] = {
    {443, 0x73}, {444, 0x64}, {445, 0x65}, {446, 0x66}, {447, 0x67}, {449, 0x68}, {450, 0x69},
    {451, 0x6D}, {452, 0x6E}, {453, 0x6F}, {454, 0x70}, {455, 0x71}, {456, 0x72}, {457, 0x73},
    {458, 0x74}, {459, 0x75}, {460, 0x76}, {461, 0x77}, {462, 0x78}, {463, 0x79}, {464, 0x7A},
    {465, 0x7B}, {466, 0x7C}, {467, 0x7D}, {468, 0x7E}, {605, 0x7F}, {620, 0xD0}};
constexpr int kFirstCoefficientRequest = 30;
// The scratch pad's four parts, and the store into non-volatile memory.
constexpr int kFirstScratchPadRequest = 13;
constexpr int kScratchPadParts = 4;
constexpr int kStoreRequest = 59;


}  // namespace

CElvixParmDownload::CElvixParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
  AttachTo(owner, link, languageCode);
  InitOnlineCommand();
  m_writeStepCount = kElvixWriteSteps;
}

unsigned CElvixParmDownload::GetExpectedSeconds() {
  constexpr unsigned kTesselSeconds = 162;
  constexpr unsigned kAnalogSeconds = 270;
  return SecondsByBox(kTesselSeconds, kAnalogSeconds);
}

DeviceResult CElvixParmDownload::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING && m_step == 0) {
    m_heldRead = HeldRead::kAsk;
    m_heldReadFailed = false;
  }
  if (m_writeState == PARM_OP_RUNNING && m_step == 1) {
    // The transmitter's limits are checked before its failsafes are read.
    DeviceResult answer = kDone;
    if (ReadsLimitsFirst(answer)) return answer;
    if (m_heldRead != HeldRead::kDone) return HeldReadTick();
  }
  return TickSequence({kSkip});
}

DeviceResult CElvixParmDownload::End(DeviceResult state) {
  m_storeRepeats = 0;
  if (state != kDone && m_heldRead == HeldRead::kAwaiting) {
    // The read of what the download keeps as the transmitter holds it did not answer.
    m_heldReadFailed = true;
    m_heldReadValue = FirstUnknownMember();
  }
  return Finish(state, state == kDone);
}

uint16_t CElvixParmDownload::StoppingValueId() const {
  return m_heldReadFailed ? m_heldReadValue : CModelDownload::StoppingValueId();
}

bool CElvixParmDownload::HeldCode(CParameter& member, uint8_t& code) {
  const auto* flowMember = dynamic_cast<const CParmFlowMember*>(&member);
  return flowMember != nullptr && flowMember->HeldCode(code);
}

uint16_t CElvixParmDownload::FirstUnknownMember() const {
  int16_t choice = 0;
  for (uint16_t id : {kAlgorithmType, kSubtype}) {
    CParameter* p = FindParameter(id);
    if (p == nullptr || p->GetChoiceEx(choice, 3) != kDone) return parm_id::kNone;
  }
  uint8_t code = 0;
  for (uint16_t id = kCompensationMode; id <= kReynoldsFailsafe; ++id) {
    CParameter* p = FindParameter(id);
    if (p != nullptr && p->GetChoiceEx(choice, 3) != kDone && !HeldCode(*p, code)) return id;
  }
  return parm_id::kNone;
}

DeviceResult CElvixParmDownload::HeldReadTick() {
  if (m_link == nullptr) {
    m_writeState = kOffline;
    return kDone;
  }
  if (m_heldRead == HeldRead::kAsk) {
    if (FirstUnknownMember() == parm_id::kNone) {
      m_heldRead = HeldRead::kDone;
      return 1;
    }
    if (m_link->GetState() != LINK_FREE) return 1;
    m_link->SetBusy(1);
    if (const DeviceResult built = FillUploadRead(m_request, kUploadKind, 0xB0, 0x1A)) return End(built);
    m_heldRead = HeldRead::kAwaiting;
    if (const short sent = m_link->Send(m_request.data())) return End(static_cast<DeviceResult>(sent));
    return 1;
  }
  DeviceResult answer = kDone;
  if (!TakeReply(answer)) return answer;
  if (CheckReplyStatus() != kDone) return End(kDataInaccessible);
  if (m_owner != nullptr) m_owner->HeldImage().StoreRead(kUploadKind, 0xB0, 0x1A, &m_reply[3]);
  m_heldRead = HeldRead::kDone;
  // Request 1 takes the link as the first request of a download does.
  m_link->SetBusy(0);
  return 1;
}

DeviceResult CElvixParmDownload::WriteSend() {
  if (m_link == nullptr) {
    m_writeState = kOffline;
    return kDone;
  }
  const short state = m_link->GetState();
  if (state == LINK_FREE) {
    // A later step finds the link free only when something gave it back; it takes it
    // again rather than sending on a link nobody holds.
    m_link->SetBusy(1);
  } else if (!(state == LINK_HELD && m_step > 1)) {
    return 1;
  }
  ForgetLeaving();
  const DeviceResult built = BuildWriteStep();
  switch (built) {
    case kDone: {
      const short sent = m_link->Send(m_request.data());
      if (sent != 0) return End(static_cast<DeviceResult>(sent));
      NoteSent();
      ++m_step;
      return 1;
    }
    case kWait:
      return 1;
    case kSkip:
      NoteLeftOut();
      if (m_step < kElvixWriteSteps - 1) {
        m_step = static_cast<uint16_t>(m_step + 2);
        return 1;
      }
      return End(kDone);
    default:
      return End(built);
  }
}

DeviceResult CElvixParmDownload::WriteReceive() {
  DeviceResult answer = kDone;
  if (!TakeReply(answer)) return answer;
  const DeviceResult parsed = BuildWriteStep();
  if (parsed == kDone) {
    // After reply 60 the step becomes 121, the wait for the box.
    ++m_step;
    m_storeRepeats = 0;
    return 1;
  }
  if (parsed == kSendAgain && m_step == kStoreReplyStep) {
    // A transmitter that keeps answering busy (or still storing) would hold the download
    // here for ever: the store goes out again at most kStoreRepeatLimit times, as the
    // pressure transmitter's does, and then the download ends as busy.
    if (m_storeRepeats >= kStoreRepeatLimit) return End(kDeviceBusy);
    ++m_storeRepeats;
    m_step = kStoreReplyStep - 1;
    return 1;
  }
  return End(parsed);
}

std::vector<uint16_t> CElvixParmDownload::CarriedValues() const {
  // Requests 1-29, 57 and 58 in order, each PV's span with its range values, then the flow
  // coefficients of requests 30-56.
  std::vector<uint16_t> carried = {kAlgorithmType, kSubtype, kCompensationMode, kDpFailsafe, kApFailsafe,
                                   kTempFailsafe, kReynoldsFailsafe, kLineFilter, kColdJunction, kTcFault,
                                   kOutput, kSensorType, kUrlPv4, kTag};
  for (uint16_t pv = 0; pv < 4; ++pv) {
    carried.insert(carried.end(), {static_cast<uint16_t>(1 + pv), static_cast<uint16_t>(9 + pv),
                                   static_cast<uint16_t>(5 + pv), static_cast<uint16_t>(13 + pv),
                                   static_cast<uint16_t>(kEngUnitsPv1 + pv)});
  }
  carried.insert(carried.end(), {kConformity, kScratchPad, kExternalCjt, kUnitsMode, kAnalogOutput, kUnitsTag,
                                 kCutoffLow, kCutoffHigh, kDesignPressure, kDesignTemperature, kDesignDensity,
                                 kKuserFactor, kCdExponent, kCommunicationMode, kPvType});
  for (const Coefficient& c : kCoefficients) carried.push_back(c.id);
  return carried;
}

// ---- Requests ------------------------------------------------------------------------------

DeviceResult CElvixParmDownload::BuildRequest(int k) {
  m_carried.clear();
  const DeviceResult built = BuildFrame(k);
  // A request left out for a value it could not read: what it would have carried is named.
  if (built == kSkip && m_unbuiltValue != kNoValue) return LeaveOut(built, m_carried);
  if (built == kDone) {
    // The scratch pad goes out in four parts; the store carries the store.
    const bool firstParts = k >= kFirstScratchPadRequest && k < kFirstScratchPadRequest + kScratchPadParts - 1;
    Carrying(m_carried, !firstParts);
    if (k == kStoreRequest) CarryingStore();
  }
  return built;
}

DeviceResult CElvixParmDownload::BuildFrame(int k) {
  // A frame of this download's request, naming the value it could not send.
  const auto frame = [this](DeviceResult unreadable, std::initializer_list<uint8_t> head) {
    return RequestFrame(m_owner, m_request, m_unbuiltValue, m_carried, unreadable, head);
  };
  if (k == 1) {
    // The algorithm and subtype must be readable. A member of the mode byte that cannot be
    // read (the differential-pressure and Reynolds failsafes never can, the compensation mode
    // not under every algorithm) goes out with the bits the device holds, not switched off or
    // reset, even a compensation code no choice stands for.
    for (uint16_t id : {kAlgorithmType, kSubtype}) {
      if (FindParameter(id) == nullptr) return Unbuilt(kMissingParameter, id);
    }
    uint8_t flow = 0;
    uint8_t modes = 0;
    for (uint16_t id : {kAlgorithmType, kSubtype}) {
      CParameter* p = FindParameter(id);
      int16_t choice = 0;
      if (p->GetChoiceEx(choice, 3) != kDone) {
        return LeaveOut(kSkip, {kAlgorithmType, kSubtype, kCompensationMode, kDpFailsafe, kApFailsafe, kTempFailsafe,
                                kReynoldsFailsafe});
      }
      uint8_t code = 0;
      p->EncodeChoice(choice, &code);
      flow |= code;
    }
    for (uint16_t id = kCompensationMode; id <= kReynoldsFailsafe; ++id) {
      CParameter* p = FindParameter(id);
      if (p == nullptr) return Unbuilt(kMissingParameter, id);
      int16_t choice = 0;
      uint8_t code = 0;
      if (p->GetChoiceEx(choice, 3) == kDone) {
        p->EncodeChoice(choice, &code);
      } else if (!HeldCode(*p, code)) {
        return Unbuilt(kFail, id);
      }
      modes |= code;
    }
    FillFrame(m_request, {0x00, 0x05, 0x02, 0xB1, 0x1A, flow, modes});
    m_carried = {kAlgorithmType, kSubtype,      kCompensationMode, kDpFailsafe,
                 kApFailsafe,    kTempFailsafe, kReynoldsFailsafe};
    return kDone;
  }
  if (k >= 6 && k <= 8) {
    const int pv = k - 4;  // 2-4
    return frame(kFail, {0x00, 0x09, 0x02, 0xF1, static_cast<uint8_t>(0x03 + pv)})
        .Number(static_cast<uint16_t>(pv))
        .Span(static_cast<uint16_t>(pv), static_cast<uint16_t>(8 + pv))
        .Result();
  }
  if (k >= 10 && k <= 12) {
    const int pv = k - 8;  // 2-4
    return frame(kFail, {0x00, 0x04, 0x02, 0xF1, static_cast<uint8_t>(0x0B + pv)})
        .Damping(static_cast<uint16_t>(12 + pv))
        .Result();
  }
  if (k >= kFirstScratchPadRequest && k < kFirstScratchPadRequest + kScratchPadParts) {
    const int part = k - kFirstScratchPadRequest;
    return frame(kFail, {0x00, 0x0B, 0x02, 0xB1, static_cast<uint8_t>(0x06 + part)})
        .TextPart(kScratchPad, part)
        .Result();
  }
  if (k >= 19 && k <= 21) {
    const int pv = k - 17;  // 2-4
    return frame(kFail, {0x00, 0x04, 0x02, 0xF1, static_cast<uint8_t>(0x4B + pv)})
        .Codes({static_cast<uint16_t>(kEngUnitsPv1 + pv - 1)})
        .Result();
  }
  if (k >= kFirstCoefficientRequest && k < kFirstCoefficientRequest + 27) {
    const Coefficient& c = kCoefficients[k - kFirstCoefficientRequest];
    return frame(kSkip, {0x00, 0x07, 0x02, 0xA1, 0x00, c.number})
        .Number(c.id)
        .Result();
  }
  switch (k) {
    case 2:
      return frame(kFail, {0x00, 0x08, 0x02, 0xB1, 0x05})
          .Codes({kLineFilter})
          .Codes({kColdJunction, kTcFault, kOutput, kSensorType})
          .Filler(3)
          .Result();
    case 3:
      return frame(kFail, {0x00, 0x06, 0x02, 0xF1, 0x43}).Number(kUrlPv4).Result();
    case 4:
      return frame(kFail, {0x00, 0x0A, 0x02, 0x41}).Text(kTag, !CheckingRequests()).Result();
    case 5:
      return frame(kFail, {0x00, 0x08, 0x02, 0x11}).Number(1).Span(1, 9).Result();
    case 9:
      return frame(kFail, {0x00, 0x03, 0x02, 0x31}).Damping(13, {kConformity}).Result();
    case 17:
      return frame(kFail, {0x00, 0x06, 0x02, 0xB1, 0x00}).Number(kExternalCjt).Result();
    case 18:
      return frame(kFail, {0x00, 0x0A, 0x02, 0xB1, 0x22})
          .Codes({kEngUnitsPv1})
          .Span(1, 9)
          .Filler(3)
          .Result();
    case 22:
      return frame(kFail, {0x00, 0x04, 0x02, 0xB1, 0x18}).Codes({kUnitsMode}).Result();
    case 23:
      return frame(kFail, {0x00, 0x04, 0x02, 0xB1, 0xE0}).Codes({kAnalogOutput}).Result();
    case 24:
      return frame(kSkip, {0x00, 0x0B, 0x02, 0xB1, 0x19}).Text(kUnitsTag).Result();
    case 25:
      return frame(kSkip, {0x00, 0x09, 0x02, 0xB1, 0x26})
          .Number(kCutoffLow)
          .Number(kCutoffHigh)
          .Result();
    case 26:
      return frame(kSkip, {0x00, 0x07, 0x02, 0xB1, 0x1B, 0x00}).Number(kDesignPressure).Result();
    case 27:
      return frame(kSkip, {0x00, 0x07, 0x02, 0xB1, 0x1B, 0x01}).Number(kDesignTemperature).Result();
    case 28: {
      // With superheated steam at the standard subtype the density goes where the design
      // temperature goes; otherwise it is a flow coefficient.
      CParameter* algorithm = FindParameter(kAlgorithmType);
      CParameter* subtype = FindParameter(kSubtype);
      for (uint16_t id : {kAlgorithmType, kSubtype, kDesignDensity}) {
        if (FindParameter(id) == nullptr) return Unbuilt(kMissingParameter, id);
      }
      int16_t a = 0;
      int16_t s = 0;
      if (algorithm->GetChoiceEx(a, 3) != kDone || subtype->GetChoiceEx(s, 3) != kDone) {
        // The frame follows the algorithm: without it the density is not sent.
        return LeaveOut(kSkip, {kDesignDensity}, {kAlgorithmType, kSubtype});
      }
      if (a == 2 && s == 0) {
        return frame(kSkip, {0x00, 0x07, 0x02, 0xB1, 0x1B, 0x01}).Number(kDesignDensity).Result();
      }
      return frame(kSkip, {0x00, 0x07, 0x02, 0xA1, 0x00, 0x72}).Number(kDesignDensity).Result();
    }
    case 29:
      return frame(kSkip, {0x00, 0x07, 0x02, 0xB1, 0x1B, 0x02}).Number(kKuserFactor).Result();
    case 57:
      return frame(kSkip, {0x00, 0x05, 0x02, 0xA1, 0xA0, 0x41}).Codes({kCdExponent}).Result();
    case 58:
      return frame(kFail, {0x00, 0x08, 0x02, 0xB1, 0x04})
          .Codes({kCommunicationMode}, 0x13)
          .Codes({kPvType})
          .Filler(3)
          .Result();
    case kStoreRequest:
      FillFrame(m_request, {0x00, 0x02, 0x03, 0x91});
      return kDone;
    case 60:
      FillFrame(m_request, {0x00, 0x03, 0x00, 0xB1, 0x0B});
      return kDone;
    default:
      return kNoSuchStep;
  }
}

// ---- Replies -------------------------------------------------------------------------------

DeviceResult CElvixParmDownload::ParseReply(int k) {
  switch (k) {
    case 59: return CParmDownload::ParseWriteReply7();
    // The final mode request is answered as the common download's final status request.
    case 60: return CParmDownload::ParseWriteReply8();
    default: return CheckReplyStatus();
  }
}
