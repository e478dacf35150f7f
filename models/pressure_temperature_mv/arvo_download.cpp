// The Arvo/Zorvik download sequence.

#include "models/pressure_temperature_mv/arvo_download.h"

#include <vector>

#include "catalogue/damping_parameters.h"
#include "catalogue/identity_parameters.h"
#include "catalogue/range_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "models/pressure_temperature_mv/pressure_meter_parameters.h"

using namespace parm_result;

namespace {

// The interface box's "transmitter busy" answer that the sequence retries like 109.
constexpr DeviceResult kBoxBusy = 260;

constexpr uint8_t kTagHead[] = {0x00, 0x0A, 0x02, 0x41};
constexpr uint8_t kDampingHead[] = {0x00, 0x03, 0x02, 0x31};
constexpr uint8_t kMeterBlockRead[] = {0x00, 0x03, 0x03, 0xB0, 0x3B};
constexpr uint8_t kMeterUnitsHead[] = {0x00, 0x05, 0x02, 0xB1, 0x18};
constexpr uint8_t kFlowRangeHead[] = {0x00, 0x09, 0x02, 0xB1, 0xF6};
constexpr int kNumberBytes = 3;

// Reply byte 3 of the meter block read.
constexpr uint8_t kNoMeterBlock = 10;
constexpr uint8_t kMeterBlockPresent = 0;

// Steps of the receive half that the branches and retry rules name.
constexpr uint16_t kDampingReply = 6;
constexpr uint16_t kMeterBlockReply = 16;
constexpr uint16_t kMeterUnitsRequest = 17;
constexpr uint16_t kMeterUnitsReply = 18;
constexpr uint16_t kFlowRangeRequest = 19;
constexpr uint16_t kFlowRangeReply = 20;
constexpr uint16_t kModesRequest = 21;
constexpr uint16_t kStoreReply = 24;

// The values of the requests the download may go on without.
const std::vector<uint16_t> kDampingValues = {catalogue_id::kDamping, catalogue_id::kConformity};
const std::vector<uint16_t> kMeterUnitsValues = {pressure_id::kMeterEngineeringUnits};
const std::vector<uint16_t> kFlowRangeValues = {pressure_id::kFlowEuUpperValue, pressure_id::kFlowEuLowerValue};

// No response at these replies repeats the request; after the last repeat the request is
// left out (GoesOnWithout) or the download ends.
bool RepeatsOnNoResponse(uint16_t step) {
  switch (step) {
    case 4: case 6: case 8: case 10: case 12: case 14: case 18: case 20: case 24: return true;
    default: return false;
  }
}

}  // namespace

CArvoParmDownload::CArvoParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
  AttachTo(owner, link, languageCode);
  InitOnlineCommand();
  m_writeStepCount = kArvoWriteSteps;
}

int& CArvoParmDownload::Retries() {
  return m_link != nullptr ? m_link->deviceBusyRetries : m_ownRetries;
}

void CArvoParmDownload::ResetRetries() { Retries() = 0; }

void CArvoParmDownload::StartCount() {
  // The check of every request before the first counts nothing.
  if (CheckingRequests()) return;
  // A repeat keeps its count: a device that kept answering busy would be asked for ever.
  if (!m_repeating) ResetRetries();
  m_repeating = false;
}

DeviceResult CArvoParmDownload::WriteTick() { return TickSequence({kValueMissing}); }

DeviceResult CArvoParmDownload::End(DeviceResult result) {
  ResetRetries();
  return Finish(result);
}

DeviceResult CArvoParmDownload::WriteSend() {
  const DeviceResult answer = CParmDownload::WriteSend();
  // Every end of the sequence leaves the counter at 0, so the next download gets its full
  // repeats.
  if (m_writeState != PARM_OP_RUNNING) ResetRetries();
  return answer;
}

DeviceResult CArvoParmDownload::WriteReceive() {
  DeviceResult answer = kDone;
  if (!TakeReply(answer)) return answer;
  const uint16_t step = m_step;
  const DeviceResult result = BuildWriteStep();
  int& retries = Retries();
  const auto repeat = [this, step, &retries] {
    ++retries;
    m_step = static_cast<uint16_t>(step - 1);
    // The send half of the first request takes the link itself and waits while anyone holds
    // it: a repeat of that request gives the link back, or it would wait for ever.
    if (m_step == 1) m_link->SetBusy(0);
    m_repeating = true;
    return 1;
  };
  if (result == kDone) {
    ResetRetries();
    m_repeating = false;
    if (step == kMeterBlockReply) {
      m_step = MeterElectronics() && m_meterBlock ? kMeterUnitsRequest : kModesRequest;
      // A transmitter without the meter block has no use for the document's meter values.
      if (!m_meterBlock) {
        NoteNotUsed(kMeterUnitsValues);
        NoteNotUsed(kFlowRangeValues);
      }
    } else if (step == kMeterUnitsReply) {
      m_step = FlowMeterUnits() ? kFlowRangeRequest : kModesRequest;
    } else {
      ++m_step;
    }
    return 1;
  }
  if (step == kStoreReply && (result == kStillStoring || result == kBoxBusy)) {
    if (retries < kStoreRepeatLimit) return repeat();
    return End(result);
  }
  if (result == kNoResponse) {
    if (!RepeatsOnNoResponse(step)) return End(result);
    if (retries < kRepeatLimit) return repeat();
    if (!GoesOnWithout(step)) return End(result);
    // The failed write is left out; the download goes on with the next request.
    ResetRetries();
    m_repeating = false;
    m_step = static_cast<uint16_t>(step + 1);
    return 1;
  }
  if (result == kInvalidResponse || result == kDeviceBusy || result == kBoxBusy) {
    if (retries < kRepeatLimit) return repeat();
    return End(result);
  }
  return End(result);
}

std::vector<uint16_t> CArvoParmDownload::CarriedValues() const {
  std::vector<uint16_t> carried = CParmDownload::CarriedValues();
  for (const std::vector<uint16_t>* values : {&kMeterUnitsValues, &kFlowRangeValues}) {
    carried.insert(carried.end(), values->begin(), values->end());
  }
  return carried;
}

bool CArvoParmDownload::GoesOnWithout(uint16_t step) {
  switch (step) {
    case kDampingReply: NoteUnanswered(kDampingValues); return true;
    case kMeterUnitsReply: NoteUnanswered(kMeterUnitsValues); return true;
    case kFlowRangeReply: NoteUnanswered(kFlowRangeValues); return true;
    case kStoreReply: NoteStoreUnanswered(); return true;
    default: return false;
  }
}

bool CArvoParmDownload::MeterElectronics() {
  CParameter* hardware = FindParameter(pressure_id::kHardwareConfiguration);
  int16_t choice = 0;
  return hardware != nullptr && hardware->GetChoiceEx(choice, 3) == kDone && choice == 0;
}

bool CArvoParmDownload::FlowMeterUnits() {
  CParameter* units = FindParameter(pressure_id::kMeterEngineeringUnits);
  int16_t unit = 0;
  return units != nullptr && units->GetChoiceEx(unit, 3) == kDone && meter_unit::IsFlowUnit(unit);
}

// ---- Requests ------------------------------------------------------------------------------

DeviceResult CArvoParmDownload::BuildRequest(int k) {
  // Before the first request the meter requests are built when the document's meter
  // electronics and units call for them: whether the device has the meter block is known only
  // from its answer to request 8.
  const bool checking = CheckingRequests();
  switch (k) {
    case 1: return BuildRangeRequest();
    case 2: return TagRequest();
    case 3: return DampingRequest();
    case 4: case 5: case 6: case 7: return BuildScratchPadRequest(k - 4);
    case 8:
      StartCount();
      if (!checking) m_meterBlock = true;
      StartFrame(m_request, kMeterBlockRead, sizeof kMeterBlockRead);
      return kDone;
    case 9:
      StartCount();
      if (checking && !MeterElectronics()) return kValueMissing;
      return MeterUnitsRequest();
    case 10:
      StartCount();
      if (checking && !(MeterElectronics() && FlowMeterUnits())) return kValueMissing;
      return FlowRangeRequest();
    // The mode byte, the store and the final block are the catalogue's frames.
    case 11: StartCount(); return CParmDownload::BuildWriteRequest6();
    case 12: return CParmDownload::BuildWriteRequest7();
    case 13: return CParmDownload::BuildWriteRequest8();
    default: return kNoSuchStep;
  }
}

DeviceResult CArvoParmDownload::TagRequest() {
  CParameter* tag = FindParameter(catalogue_id::kTagId);
  if (tag == nullptr) return kMissingParameter;
  std::string text;
  if (tag->GetValueTextEx(text, 3) != kDone) return LeaveOut(kValueMissing, {catalogue_id::kTagId});
  StartFrame(m_request, kTagHead, sizeof kTagHead);
  tag->EncodeText(text, &m_request[sizeof kTagHead]);
  // The tag sent is remembered for the check that the same device is still connected.
  if (!CheckingRequests()) tag->SetAuxText(text);
  Carrying({catalogue_id::kTagId});
  return kDone;
}

DeviceResult CArvoParmDownload::DampingRequest() {
  CParameter* damping = FindParameter(catalogue_id::kDamping);
  CParameter* conformity = FindParameter(catalogue_id::kConformity);
  if (damping == nullptr || conformity == nullptr) return kMissingParameter;
  double seconds = 0.0;
  int16_t choice = 0;
  if (damping->GetNumberEx(seconds, 3) != kDone || conformity->GetChoiceEx(choice, 3) != kDone) {
    return LeaveOut(kValueMissing, kDampingValues);
  }
  StartFrame(m_request, kDampingHead, sizeof kDampingHead);
  uint8_t code = 0;
  uint8_t bit = 0;
  damping->EncodeCodedNumber(seconds, &code);
  conformity->EncodeChoice(choice, &bit);
  m_request[sizeof kDampingHead] = static_cast<uint8_t>(code | bit);
  Carrying(kDampingValues);
  return kDone;
}

DeviceResult CArvoParmDownload::MeterUnitsRequest() {
  CParameter* units = FindParameter(pressure_id::kMeterEngineeringUnits);
  if (units == nullptr) return kMissingParameter;
  int16_t unit = 0;
  if (units->GetChoiceEx(unit, 3) != kDone) return LeaveOut(kValueMissing, kMeterUnitsValues);
  StartFrame(m_request, kMeterUnitsHead, sizeof kMeterUnitsHead);
  units->EncodeChoice(unit, &m_request[sizeof kMeterUnitsHead]);
  m_request[sizeof kMeterUnitsHead + 1] = 0x00;
  Carrying(kMeterUnitsValues);
  return kDone;
}

DeviceResult CArvoParmDownload::FlowRangeRequest() {
  CParameter* upper = FindParameter(pressure_id::kFlowEuUpperValue);
  CParameter* lower = FindParameter(pressure_id::kFlowEuLowerValue);
  if (upper == nullptr || lower == nullptr) return kMissingParameter;
  double upperValue = 0.0;
  double lowerValue = 0.0;
  if (upper->GetNumberEx(upperValue, 3) != kDone || lower->GetNumberEx(lowerValue, 3) != kDone) {
    return LeaveOut(kValueMissing, kFlowRangeValues);
  }
  StartFrame(m_request, kFlowRangeHead, sizeof kFlowRangeHead);
  upper->EncodeNumber(upperValue, &m_request[sizeof kFlowRangeHead]);
  lower->EncodeNumber(lowerValue, &m_request[sizeof kFlowRangeHead + kNumberBytes]);
  Carrying(kFlowRangeValues);
  return kDone;
}

// ---- Replies -------------------------------------------------------------------------------

DeviceResult CArvoParmDownload::JudgeWriteReply(DeviceResult code, uint8_t expectedLength) {
  if (m_link == nullptr) return code;
  if (code != kNoResponse && (m_reply[0] != 0 || m_reply[1] != expectedLength)) {
    m_link->quietAsked = true;
    return kInvalidResponse;
  }
  if (code == kNoResponse || code == kInvalidResponse || code == kDeviceBusy || code == kBoxBusy) {
    m_link->quietAsked = true;
  }
  return code;
}

DeviceResult CArvoParmDownload::ParseReply(int k) {
  switch (k) {
    case 3: {
      const DeviceResult result = JudgeWriteReply(CheckReplyStatus(), 2);
      if (m_link != nullptr) m_link->quietAsked = true;
      return result;
    }
    case 8: {
      // The meter block read answers whether the device has a meter block.
      const DeviceResult code = CheckReplyStatus();
      if (code == kDone) {
        if (m_reply[3] == kNoMeterBlock) m_meterBlock = false;
        if (m_reply[3] == kMeterBlockPresent) m_meterBlock = true;
      }
      return JudgeWriteReply(code, 3);
    }
    case 9: case 10:
      if (m_link != nullptr) {
        m_link->quietAsked = true;
        m_link->extra2000 = true;
      }
      return JudgeWriteReply(CheckReplyStatus(), 2);
    case 12: {
      DeviceResult result = CParmDownload::ParseWriteReply7();
      if (result == kBoxBusy && m_link != nullptr && m_link->IsModemConnected()) result = kStillStoring;
      if (result == kStillStoring && m_link != nullptr) m_link->quietAsked = true;
      return result;
    }
    case 13: return CParmDownload::ParseWriteReply8();
    default: return JudgeWriteReply(CheckReplyStatus(), 2);
  }
}
