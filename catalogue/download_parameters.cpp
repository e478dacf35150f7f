// The Download command: its send step, its eight request frames and the replies of the
// non-volatile-memory store and of the final status request.

#include "catalogue/download_parameters.h"

#include <cstring>

#include "catalogue/damping_parameters.h"
#include "catalogue/identity_parameters.h"
#include "catalogue/parameter_groups_support.h"
#include "catalogue/range_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"

using namespace parm_result;
using id_list::AddNew;

namespace {

// The answer of a builder whose values are not available: the frame is skipped.
constexpr DeviceResult kValueMissing = 120;
// A builder's answer that skips its request and reply without trying the link.
constexpr DeviceResult kSkipRequest = 4;
// The answer of reply 7 that ends the download: the device is still storing.
constexpr DeviceResult kStillStoring = 2;

constexpr uint16_t kPvTypeId = 50;

// Request frames: [00][length - 2][reply length][command]...
constexpr uint8_t kRangeHead[] = {0x00, 0x11, 0x02, 0x01};
// The byte after this head is 0x06 plus the part, so parts 0 to 3 go out as 0x06 to 0x09 (part 2
// gives 0x08).
constexpr uint8_t kScratchPadHead[] = {0x00, 0x0B, 0x02, 0xB1};
constexpr uint8_t kScratchPadFirstPart = 0x06;
constexpr int kScratchPadParts = 4;
constexpr uint8_t kModeByteHead[] = {0x00, 0x08, 0x02, 0xB1, 0x04};
constexpr uint8_t kNonVolatileWrite[] = {0x00, 0x02, 0x03, 0x91};
constexpr uint8_t kFinalStatusRead[] = {0x00, 0x03, 0x00, 0xB1, 0x0B};
constexpr int kNumberLength = 3;
constexpr int kModeTailLength = 4;

// Box reply bytes of the final status request that set a post-download wait.
constexpr uint8_t kReplyLongWait = 5;
// A direct reply counts as stored when byte 2 masked with 0x0E is 0x02; for example, 0x13 & 0x0E
// gives 0x02.
constexpr uint8_t kDirectStatusMask = 0x0E;
constexpr uint8_t kDirectStatusStored = 0x02;
// Behind a box, byte 2 masked with 0x70 chooses the wait: 0x00 gives the long wait, 0x50 the short
// one, and anything else fails.
constexpr uint8_t kBoxStatusMask = 0x70;
constexpr uint8_t kBoxStatusBusy = 0x50;

}  // namespace

CParmDownload::CParmDownload() {
  m_id = catalogue_id::kDownload;
  m_kind = PARM_COMMAND;
  m_name = Host().LoadString(kNameString);
  // Download is not compared and not listed, and it runs through 17 write steps.
  m_compareFlag = false;
  m_listedFlag = false;
  m_writeStepCount = kWriteSteps;
}


void CParmDownload::ForgetRecord() {
  m_leaving = {};
  m_leftOut = {};
  // The next answer taken counts as complete until a request sent in parts says otherwise.
  m_awaitingLastPart = true;
}

DeviceResult CParmDownload::Commit() {
  ForgetRecord();
  return CAnyArgumentCommand::Commit();
}

DeviceResult CParmDownload::SetValueText(const std::string& value, uint16_t mode) {
  const DeviceResult started = CAnyArgumentCommand::SetValueText(value, mode);
  // An online download starts at its first request, not at the commit.
  if (started == kStarted) ForgetRecord();
  return started;
}

DeviceResult CParmDownload::BuildWriteStep() {
  // Even steps past 0 take the reply to the request sent on the step before. Only a reply the base
  // step judges done is noted as answered.
  const bool receiving = m_step > 0 && m_step % 2 == 0;
  const DeviceResult result = CAnyArgumentCommand::BuildWriteStep();
  if (receiving && result == kDone) NoteAnswered();
  return result;
}

std::vector<uint16_t> CParmDownload::CarriedValues() const {
  return {catalogue_id::kLowerRangeValue, catalogue_id::kUpperRangeValue, catalogue_id::kSpan,
          catalogue_id::kDamping,         catalogue_id::kConformity,      catalogue_id::kTagId,
          catalogue_id::kScratchPad,      catalogue_id::kFailsafeLumacMode, catalogue_id::kTesselMode,
          kPvTypeId,                      parm_id::kCommunicationMode};
}

// Keeps the carried ids in their order, dropping each one DocumentHolds rejects.
std::vector<uint16_t> CParmDownload::PlannedValues() const {
  std::vector<uint16_t> held;
  for (uint16_t id : CarriedValues()) {
    if (DocumentHolds(id)) held.push_back(id);
  }
  return held;
}

bool CParmDownload::HoldsNoValue(uint16_t id) const {
  CParameter* value = FindParameter(id);
  // A parameter the device object lacks gives false, so it is never listed as a value without a
  // value.
  return value != nullptr && !CDevObj::CanBeSent(*value);
}

DeviceResult CParmDownload::LeaveOut(DeviceResult answer, const std::vector<uint16_t>& carried,
                                     const std::vector<uint16_t>& needed) {
  // Starts from nothing noted, so each call describes only the request being built.
  m_leaving = {};
  // A value not available is none the document could hold in its configuration.
  const auto available = [this](uint16_t id) {
    CParameter* value = FindParameter(id);
    return value != nullptr && (value->GetStatusRaw() & PARM_UNAVAILABLE) == 0;
  };
  // Takes needed first, then carried, and gathers every available id whose value cannot be sent.
  // For example, if request 1 fails only on an unreadable damping, notHeld becomes {damping}.
  for (const std::vector<uint16_t>* ids : {&needed, &carried}) {
    for (uint16_t id : *ids) {
      if (available(id) && HoldsNoValue(id)) m_leaving.notHeld.push_back(id);
    }
  }
  // The answer is returned unchanged either way. When only unavailable values failed, nothing is
  // noted and the request is left out silently.
  if (m_leaving.notHeld.empty()) return answer;
  for (uint16_t id : carried) {
    // The carried list is kept only when something is not held, and it takes every available
    // carried id, sendable or not.
    if (available(id)) m_leaving.carried.push_back(id);
  }
  return answer;
}

bool CParmDownload::DocumentHolds(uint16_t id) const {
  CParameter* value = FindParameter(id);
  return value != nullptr && (value->GetStatusRaw() & PARM_UNAVAILABLE) == 0 && CDevObj::CanBeSent(*value);
}

DeviceResult CParmDownload::LeaveUnused(DeviceResult answer, const std::vector<uint16_t>& carried) {
  // Replaces earlier notes without filtering; NoteNotUsed later drops the ids the document lacks
  // or a sent request already carried.
  m_leaving.notUsed = carried;
  return answer;
}

void CParmDownload::NoteLeftOut() {
  AddNew(m_leftOut.notHeld, m_leaving.notHeld);
  AddNew(m_leftOut.notSent, m_leaving.carried);
  // The values that went unsent only because they travel with one the document lacks.
  if (!m_leaving.notHeld.empty()) {
    // Records the riders with their cause. Carried {1, 9, 13, 17, 0} with notHeld {13} gives
    // riders {1, 9, 17, 0} because of {13}.
    m_leftOut.riders.push_back({id_list::Without(m_leaving.carried, m_leaving.notHeld), m_leaving.notHeld});
  }
  NoteNotUsed(m_leaving.notUsed);
  // Cleared so the next send step starts from an empty note.
  m_leaving = {};
}

void CParmDownload::NoteSent() {
  AddNew(m_leftOut.sent, m_leaving.sending);
  // A value that has gone out in any request is no longer listed as unused.
  std::erase_if(m_leftOut.notUsed, [this](uint16_t id) { return id_list::Has(m_leftOut.sent, id); });
  // Replaced rather than added to: only the request sent last awaits an answer.
  m_leftOut.awaiting = m_leaving.sending;
  m_awaitingLastPart = m_leaving.lastPart;
  m_leaving = {};
}

void CParmDownload::NoteAnswered() {
  // Scratch pad parts 0 to 2 leave the pad partly answered. The answer to part 3 moves it to
  // answered and takes it out of the partly answered list.
  if (m_awaitingLastPart) {
    AddNew(m_leftOut.answered, m_leftOut.awaiting);
    m_leftOut.partlyAnswered = id_list::Without(m_leftOut.partlyAnswered, m_leftOut.awaiting);
  } else {
    AddNew(m_leftOut.partlyAnswered, m_leftOut.awaiting);
  }
  m_leftOut.awaiting.clear();
}

void CParmDownload::NoteRefused(const std::vector<uint16_t>& carried) {
  for (uint16_t id : carried) {
    // Only the refused values the document holds are recorded.
    if (DocumentHolds(id)) AddNew(m_leftOut.refused, {id});
  }
}

void CParmDownload::NoteNotUsed(const std::vector<uint16_t>& carried) {
  for (uint16_t id : carried) {
    // Skips ids the document lacks and ids already sent, so a value passed over on one branch but
    // sent on another is not listed.
    if (!DocumentHolds(id) || id_list::Has(m_leftOut.sent, id)) continue;
    AddNew(m_leftOut.notUsed, {id});
  }
}

void CParmDownload::NoteUnanswered(const std::vector<uint16_t>& carried) { AddNew(m_leftOut.unanswered, carried); }

unsigned CParmDownload::GetExpectedSeconds() {
  constexpr unsigned kTesselSeconds = 42;
  constexpr unsigned kAnalogSeconds = 70;
  return SecondsByBox(kTesselSeconds, kAnalogSeconds);
}

unsigned CParmDownload::SecondsByBox(unsigned tesselSeconds, unsigned analogSeconds) const {
  // Without a link or a modem connection, the analog time applies.
  if (m_link != nullptr && m_link->IsModemConnected()) {
    const short mode = m_link->GetModemMode();
    if (mode == MODEM_MODE_TESSEL4 || mode == MODEM_MODE_TESSEL6) return tesselSeconds;
  }
  return analogSeconds;
}

DeviceResult CParmDownload::WriteTick() {
  // A download that is not running answers done without acting.
  if (m_writeState != PARM_OP_RUNNING) return kDone;
  if (m_step == 0) return Commit();
  if (m_step == kWriteSteps) return WaitReady();
  // Request n goes out on step 2n - 1 and its reply comes in on step 2n. For example, request 8 is
  // sent on step 15 and its reply taken on step 16.
  return (m_step & 1) ? WriteSend() : WriteReceive();
}

DeviceResult CParmDownload::WriteSend() {
  if (m_link == nullptr) {
    m_writeState = kOffline;
    return kDone;
  }
  const short state = m_link->GetState();
  if (state == LINK_FREE) {
    // Step 1 takes the link; a later step finds it free only after a busy retry gave it
    // back, and takes it again rather than sending on a link nobody holds.
    m_link->SetBusy(1);
  } else if (!(state == LINK_HELD && m_step > 1)) {
    // Any other link state, and a held link at step 1, answers 1 without building, so the tick is
    // retried.
    return 1;
  }
  // Clears the previous notes so that the builder's notes are the only ones recorded for this
  // step.
  ForgetLeaving();
  const DeviceResult built = BuildWriteStep();
  switch (built) {
    case kDone: {
      const short sent = m_link->Send(m_request.data());
      // A send result of 0 moves on to the receive step. Any other result becomes the write state
      // and frees the link.
      if (sent == 0) {
        NoteSent();
        ++m_step;
        return 1;
      }
      m_writeState = static_cast<ParmOpState>(sent);
      m_link->SetBusy(0);
      return kDone;
    }
    case kWait:
      return 1;
    case kSkipRequest:
      // Skips both the request and its reply step, and answers done.
      NoteLeftOut();
      m_step = static_cast<uint16_t>(m_step + 2);
      return kDone;
    case kValueMissing:
      NoteLeftOut();
      // Skips the request and its reply, so step 3 goes to step 5, and answers 1 so the ticks go
      // on.
      if (m_step < m_writeStepCount - 1) {
        m_step = static_cast<uint16_t>(m_step + 2);
        return 1;
      }
      m_writeState = PARM_OP_DONE;
      NotifyChanged();
      m_link->SetBusy(0);
      return kDone;
    default:
      m_writeState = built;
      m_link->SetBusy(0);
      return kDone;
  }
}

DeviceResult CParmDownload::BuildWriteRequest1() {
  CParameter* lrv = FindParameter(catalogue_id::kLowerRangeValue);
  CParameter* urv = FindParameter(catalogue_id::kUpperRangeValue);
  CParameter* damping = FindParameter(catalogue_id::kDamping);
  CParameter* conformity = FindParameter(catalogue_id::kConformity);
  CParameter* tag = FindParameter(catalogue_id::kTagId);
  if (lrv == nullptr || urv == nullptr || damping == nullptr || conformity == nullptr ||
      tag == nullptr) {
    // A parameter the device object lacks fails the whole download, not just this request.
    return kMissingParameter;
  }
  double lower = 0.0;
  double upper = 0.0;
  double seconds = 0.0;
  int16_t linear = 0;
  std::string text;
  if (lrv->GetNumberEx(lower, 3) != kDone || urv->GetNumberEx(upper, 3) != kDone ||
      damping->GetNumberEx(seconds, 3) != kDone || conformity->GetChoiceEx(linear, 3) != kDone ||
      tag->GetValueTextEx(text, 3) != kDone) {
    // One unreadable value leaves the whole frame out, and all five ids are noted.
    return LeaveOut(kValueMissing, {catalogue_id::kLowerRangeValue, catalogue_id::kUpperRangeValue,
                                    catalogue_id::kDamping, catalogue_id::kConformity, catalogue_id::kTagId});
  }
  FillFrame(m_request, kRangeHead, sizeof kRangeHead);
  uint8_t* at = &m_request[sizeof kRangeHead];
  lrv->EncodeNumber(lower, at);
  // The second number is the span, not the upper value. For example, LRV 4 and URV 20 send 4 and
  // 16, which is why Span is carried too.
  urv->EncodeNumber(upper - lower, at + kNumberLength);
  uint8_t code = 0;
  uint8_t bit = 0;
  damping->EncodeCodedNumber(seconds, &code);
  conformity->EncodeChoice(linear, &bit);
  // The damping code and the conformity bit share byte 6 of the body, after the two 3-byte
  // numbers. The tag starts at byte 7.
  at[2 * kNumberLength] = static_cast<uint8_t>(code | bit);
  tag->EncodeText(text, at + 2 * kNumberLength + 1);
  // The tag sent is remembered for the check that the same device is still connected.
  tag->SetAuxText(text);
  Carrying({catalogue_id::kLowerRangeValue, catalogue_id::kUpperRangeValue, catalogue_id::kSpan, catalogue_id::kDamping,
            catalogue_id::kConformity, catalogue_id::kTagId});
  return kDone;
}

DeviceResult CParmDownload::BuildScratchPadRequest(int part) {
  CParameter* pad = FindParameter(catalogue_id::kScratchPad);
  if (pad == nullptr) return kMissingParameter;
  std::string text;
  if (pad->GetValueTextEx(text, 3) != kDone) return LeaveOut(kValueMissing, {catalogue_id::kScratchPad});
  FillFrame(m_request, kScratchPadHead, sizeof kScratchPadHead);
  m_request[sizeof kScratchPadHead] = static_cast<uint8_t>(kScratchPadFirstPart + part);
  pad->EncodeTextPart(part, text, &m_request[sizeof kScratchPadHead + 1]);
  // Only part 3 marks the pad as fully held once it is answered.
  Carrying({catalogue_id::kScratchPad}, part == kScratchPadParts - 1);
  return kDone;
}

DeviceResult CParmDownload::BuildWriteRequest2() { return BuildScratchPadRequest(0); }
DeviceResult CParmDownload::BuildWriteRequest3() { return BuildScratchPadRequest(1); }
DeviceResult CParmDownload::BuildWriteRequest4() { return BuildScratchPadRequest(2); }
DeviceResult CParmDownload::BuildWriteRequest5() { return BuildScratchPadRequest(3); }

DeviceResult CParmDownload::BuildWriteRequest6() {
  const uint16_t ids[] = {catalogue_id::kFailsafeLumacMode, catalogue_id::kTesselMode, kPvTypeId,
                          parm_id::kCommunicationMode};
  CParameter* sharers[4] = {};
  for (int i = 0; i < 4; ++i) {
    sharers[i] = FindParameter(ids[i]);
    if (sharers[i] == nullptr) return kMissingParameter;
  }
  uint8_t mode = 0;
  for (CParameter* sharer : sharers) {
    int16_t choice = 0;
    // One unreadable choice leaves the whole mode byte out, and all four ids are noted.
    if (sharer->GetChoiceEx(choice, 3) != kDone) return LeaveOut(kValueMissing, {std::begin(ids), std::end(ids)});
    uint8_t bits = 0;
    sharer->EncodeChoice(choice, &bits);
    // Each sharer encodes only its own bits, and the bits are ORed into the one byte.
    mode |= bits;
  }
  FillFrame(m_request, kModeByteHead, sizeof kModeByteHead);
  m_request[sizeof kModeByteHead] = mode;
  std::memset(&m_request[sizeof kModeByteHead + 1], 0xFF, kModeTailLength);
  Carrying({std::begin(ids), std::end(ids)});
  return kDone;
}

DeviceResult CParmDownload::BuildWriteRequest7() {
  FillFrame(m_request, kNonVolatileWrite, sizeof kNonVolatileWrite);
  // Needs no document value, so this request is never left out.
  CarryingStore();
  return kDone;
}

DeviceResult CParmDownload::BuildWriteRequest8() {
  FillFrame(m_request, kFinalStatusRead, sizeof kFinalStatusRead);
  return kDone;
}

DeviceResult CParmDownload::ParseWriteReply7() {
  const DeviceResult check = CheckReplyStatus();
  // A done reply with byte 1 equal to 3 and byte 3 equal to 1 means the device is still storing.
  // Behind a box, a busy answer is treated the same way.
  if (check == kDone && m_reply[1] == 3 && m_reply[3] == 1) return kStillStoring;
  if (check == kDeviceBusy && m_link != nullptr && m_link->IsModemConnected()) return kStillStoring;
  return check;
}

DeviceResult CParmDownload::ParseWriteReply8() {
  if (m_link == nullptr) return kOffline;
  // Both wait flags are cleared first, so a failing reply leaves neither set.
  m_link->longPostDownloadWait = false;
  m_link->shortPostDownloadWait = false;
  if (!m_link->IsModemConnected()) {
    return (m_reply[2] & kDirectStatusMask) == kDirectStatusStored ? kDone : kInvalidOperation;
  }
  // Byte 0 equal to 5 asks for the long wait. A reply of 0 with length 2 chooses by its masked
  // status, and lengths 4 or 6 ask for the long wait.
  if (m_reply[0] == kReplyLongWait) {
    m_link->longPostDownloadWait = true;
  } else if (m_reply[0] == 0 && m_reply[1] == 2) {
    switch (m_reply[2] & kBoxStatusMask) {
      case 0x00: m_link->longPostDownloadWait = true; break;
      case kBoxStatusBusy: m_link->shortPostDownloadWait = true; break;
      default: return kInvalidOperation;
    }
  } else if (m_reply[0] == 0 && (m_reply[1] == 4 || m_reply[1] == 6)) {
    m_link->longPostDownloadWait = true;
  }
  // Any other reply asks for no quiet time: the configuration is stored by now, so the
  // download has succeeded.
  MatchBoxMode();
  return kDone;
}

void CParmDownload::MatchBoxMode() {
  CParameter* communication = FindParameter(parm_id::kCommunicationMode);
  int16_t choice = 0;
  // With no Communication Mode value, the box is left in its current mode.
  if (communication == nullptr || communication->GetChoiceEx(choice, 1) != kDone) return;
  const short box = m_link->GetModemMode();
  const bool digital = box == MODEM_MODE_TESSEL4 || box == MODEM_MODE_TESSEL6;
  // The box mode is only changed when the box is already in analog or a Tessel mode. Choice 0 sets
  // it to analog.
  if (choice == 0 && (digital || box == MODEM_MODE_ANALOG)) {
    m_link->SetModemMode(MODEM_MODE_ANALOG);
  } else if (choice == 1 && (digital || box == MODEM_MODE_ANALOG)) {
    CParameter* tessel = FindParameter(catalogue_id::kTesselMode);
    // Without a Tessel mode parameter, Tessel6 is used.
    if (tessel == nullptr) {
      m_link->SetModemMode(MODEM_MODE_TESSEL6);
      return;
    }
    int16_t bytes = 0;
    if (tessel->GetChoiceEx(bytes, 1) != kDone) return;
    // Choice 1 gives Tessel6, and any other choice gives Tessel4.
    m_link->SetModemMode(bytes == 1 ? MODEM_MODE_TESSEL6 : MODEM_MODE_TESSEL4);
  }
}
