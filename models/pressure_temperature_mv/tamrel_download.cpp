// The Tamrel download sequence and the Tamrel upload command.

#include "models/pressure_temperature_mv/tamrel_download.h"

#include "catalogue/damping_parameters.h"
#include "catalogue/identity_parameters.h"
#include "catalogue/parameter_groups_support.h"
#include "catalogue/range_parameters.h"
#include "catalogue/tamrel_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"

using namespace parm_result;

namespace {

// A builder's answer that leaves its request out without trying the link.
constexpr DeviceResult kSkipRequest = 4;

constexpr uint8_t kReplyLength = 0x02;
constexpr uint8_t kConfigWrite = 0xB1;
constexpr uint8_t kDeviceWrite = 0xA1;
constexpr uint8_t kTableSelector = 0xA0;
constexpr uint8_t kLatchingItem = 0x00;
constexpr uint8_t kNamurItem = 0x08;

// Steps the receive half names.
constexpr uint16_t kStoreRequest = 27;
constexpr uint16_t kStoreReply = 28;
constexpr uint16_t kModeChangeRequest = 29;

bool Tolerated(DeviceResult result) {
  return result == kInvalidResponse || result == kInvalidOperation;
}

// The values of the mode byte (request 13).
const std::vector<uint16_t> kModeByteValues = {catalogue_id::kFailsafeLumacMode, catalogue_id::kTesselMode,
                                               group_id::kPvType, group_id::kCommunicationMode};

}  // namespace

CTamrelParmDownload::CTamrelParmDownload(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CModelDownload(owner, link, languageCode) {
  InitOnlineCommand();
  m_writeStepCount = kWriteSteps;
}

unsigned CTamrelParmDownload::GetExpectedSeconds() {
  constexpr unsigned kTesselSeconds = 36;
  constexpr unsigned kAnalogSeconds = 60;
  return SecondsByBox(kTesselSeconds, kAnalogSeconds);
}

DeviceResult CTamrelParmDownload::WriteTick() {
  if (m_writeState == PARM_OP_SKIP) {
    m_step = static_cast<uint16_t>(m_step + 2);
    return kDone;
  }
  if (m_writeState != PARM_OP_RUNNING) return kDone;
  if (m_step == 0) return Commit();
  if (m_step == kWriteSteps) return WaitReady();
  DeviceResult answer = kDone;
  if (ReadsLimitsFirst(answer)) return answer;
  if (StopsBeforeFirstRequest({kValueMissing, kSkipRequest})) return kDone;
  return (m_step & 1) ? WriteSend() : WriteReceive();
}

DeviceResult CTamrelParmDownload::End(DeviceResult result) {
  m_storeRepeats = 0;
  return Finish(result);
}

bool CTamrelParmDownload::BoxMustFollow() {
  CParameter* communication = FindParameter(group_id::kCommunicationMode);
  int16_t mode = 0;
  if (communication == nullptr || communication->GetChoiceEx(mode, 1) != kDone) return false;
  if (m_link == nullptr || !m_link->IsModemConnected()) return false;
  const short box = m_link->GetModemMode();
  const bool digitalBox = box == MODEM_MODE_TESSEL4 || box == MODEM_MODE_TESSEL6;
  return (mode == 1 && box == MODEM_MODE_ANALOG) || (mode == 0 && digitalBox);
}

DeviceResult CTamrelParmDownload::WriteReceive() {
  DeviceResult answer = kDone;
  if (!TakeReply(answer)) return answer;
  const uint16_t step = m_step;
  const DeviceResult result = BuildWriteStep();
  if (step == kStoreReply) {
    if (result == kRepeatStore) {
      if (++m_storeRepeats > kStoreRepeatLimit) return End(kDeviceBusy);
      m_step = kStoreRequest;
      return 1;
    }
    if (result != kDone) return End(result);
    m_storeRepeats = 0;
    if (BoxMustFollow()) {
      m_step = kModeChangeRequest;
      return 1;
    }
    return End(kDone);
  }
  if (result != kDone) return End(result);
  ++m_step;
  return 1;
}

std::vector<uint16_t> CTamrelParmDownload::CarriedValues() const {
  std::vector<uint16_t> carried = CParmDownload::CarriedValues();
  carried.insert(carried.end(), {group_id::kLineFilter, group_id::kColdJunctionSelection, group_id::kTcFaultDetect,
                                 group_id::kOutput, catalogue_id::kSensorType, group_id::kExternalColdJunction,
                                 tamrel_parm_id::kCriticalStatusLatching, tamrel_parm_id::kNamurConfiguration});
  return carried;
}

// ---- Requests ------------------------------------------------------------------------------

DeviceResult CTamrelParmDownload::BuildRequest(int k) {
  switch (k) {
    case 1: return TagRequest();
    case 2: return ConfigurationRequest();
    case 3: return BuildRangeRequest();
    case 4: return DampingRequest();
    case 5:
      // Each download asks the device afresh whether it keeps a scratch pad.
      if (!CheckingRequests()) m_scratchPadRefused = false;
      return BuildScratchPadRequest(0);
    case 6: case 7: case 8:
      return m_scratchPadRefused && !CheckingRequests() ? kSkipRequest : BuildScratchPadRequest(k - 5);
    case 9: return ColdJunctionRequest();
    case 10: return kSkipRequest;
    case 11: return LatchingRequest();
    case 12: return NamurRequest();
    // The mode byte, the store and the mode-change request are the catalogue's frames.
    case 13: return CParmDownload::BuildWriteRequest6();
    case 14: return CParmDownload::BuildWriteRequest7();
    case 15: return CParmDownload::BuildWriteRequest8();
    default: return kNoSuchStep;
  }
}

DeviceResult CTamrelParmDownload::TagRequest() {
  CParameter* tag = FindParameter(catalogue_id::kTagId);
  if (tag == nullptr) return kMissingParameter;
  std::string text;
  if (tag->GetValueTextEx(text, 3) != kDone) return Unbuilt(kIncompleteData, catalogue_id::kTagId);
  FillFrame(m_request, {0x00, 0x0A, kReplyLength, 0x41});
  tag->EncodeText(text, &m_request[4]);
  Carrying({catalogue_id::kTagId});
  return kDone;
}

DeviceResult CTamrelParmDownload::ConfigurationRequest() {
  // Line Filter's own byte, then the configuration byte of the other four.
  const uint16_t ids[] = {group_id::kLineFilter, group_id::kColdJunctionSelection,
                          group_id::kTcFaultDetect, group_id::kOutput, catalogue_id::kSensorType};
  CParameter* found[5] = {};
  for (int i = 0; i < 5; ++i) {
    found[i] = FindParameter(ids[i]);
    if (found[i] == nullptr) return kMissingParameter;
  }
  uint8_t lineFilter = 0;
  uint8_t configuration = 0;
  for (int i = 0; i < 5; ++i) {
    int16_t choice = 0;
    if (found[i]->GetChoiceEx(choice, 3) != kDone) return LeaveOut(kValueMissing, {std::begin(ids), std::end(ids)});
    uint8_t code = 0;
    found[i]->EncodeChoice(choice, &code);
    if (i == 0) {
      lineFilter = code;
    } else {
      configuration = static_cast<uint8_t>(configuration | code);
    }
  }
  FillFrame(m_request,
            {0x00, 0x08, kReplyLength, kConfigWrite, 0x05, lineFilter, configuration, 0xFF, 0xFF, 0xFF});
  Carrying({std::begin(ids), std::end(ids)});
  return kDone;
}

DeviceResult CTamrelParmDownload::DampingRequest() {
  CParameter* damping = FindParameter(catalogue_id::kDamping);
  if (damping == nullptr) return kMissingParameter;
  double seconds = 0.0;
  if (damping->GetNumberEx(seconds, 3) != kDone) return LeaveOut(kValueMissing, {catalogue_id::kDamping});
  uint8_t code = 0;
  damping->EncodeCodedNumber(seconds, &code);
  FillFrame(m_request, {0x00, 0x03, kReplyLength, 0x31, code});
  Carrying({catalogue_id::kDamping});
  return kDone;
}

DeviceResult CTamrelParmDownload::ColdJunctionRequest() {
  CParameter* junction = FindParameter(group_id::kExternalColdJunction);
  if (junction == nullptr) return kMissingParameter;
  double temperature = 0.0;
  if (junction->GetNumberEx(temperature, 3) != kDone) {
    return LeaveOut(kValueMissing, {group_id::kExternalColdJunction});
  }
  FillFrame(m_request, {0x00, 0x06, kReplyLength, kConfigWrite, 0x00});
  junction->EncodeNumber(temperature, &m_request[5]);
  Carrying({group_id::kExternalColdJunction});
  return kDone;
}

DeviceResult CTamrelParmDownload::LatchingRequest() {
  CParameter* latching = FindParameter(tamrel_parm_id::kCriticalStatusLatching);
  if (latching == nullptr) return kMissingParameter;
  int16_t choice = 0;
  if (latching->GetChoiceEx(choice, 3) != kDone) {
    return LeaveOut(kSkipRequest, {tamrel_parm_id::kCriticalStatusLatching});
  }
  CParameter* type = FindParameter(tamrel_parm_id::kTamrelType);
  int16_t variant = 0;
  if (type == nullptr) return kSkipRequest;
  // Which frame carries the latching depends on the variant.
  if (type->GetChoiceEx(variant, 3) != kDone) {
    return LeaveOut(kSkipRequest, {tamrel_parm_id::kCriticalStatusLatching}, {tamrel_parm_id::kTamrelType});
  }
  uint8_t code = 0;
  latching->EncodeChoice(choice, &code);
  Carrying({tamrel_parm_id::kCriticalStatusLatching});
  if (variant == tamrel_type::kPellix) {
    FillFrame(m_request, {0x00, 0x05, kReplyLength, kDeviceWrite, kTableSelector, kLatchingItem, code});
    return kDone;
  }
  if (variant == tamrel_type::kSorvane) {
    // The older variant takes the latching letter as the command byte itself.
    FillFrame(m_request, {0x00, 0x02, kReplyLength, code});
    return kDone;
  }
  return kSkipRequest;
}

DeviceResult CTamrelParmDownload::NamurRequest() {
  CParameter* namur = FindParameter(tamrel_parm_id::kNamurConfiguration);
  if (namur == nullptr) return kMissingParameter;
  int16_t choice = 0;
  if (namur->GetChoiceEx(choice, 3) != kDone) return LeaveOut(kSkipRequest, {tamrel_parm_id::kNamurConfiguration});
  uint8_t code = 0;
  namur->EncodeChoice(choice, &code);
  FillFrame(m_request, {0x00, 0x05, kReplyLength, kDeviceWrite, kTableSelector, kNamurItem, code});
  Carrying({tamrel_parm_id::kNamurConfiguration});
  return kDone;
}

// ---- Replies -------------------------------------------------------------------------------

DeviceResult CTamrelParmDownload::ParseReply(int k) {
  switch (k) {
    case 5: {
      const DeviceResult check = CheckReplyStatus();
      if (Tolerated(check)) {
        // A device without a scratch pad: it keeps its own, and takes none of the parts.
        m_scratchPadRefused = true;
        NoteRefused({catalogue_id::kScratchPad});
        return kDone;
      }
      return check;
    }
    case 10: return kDone;
    case 11: case 12: {
      const DeviceResult check = CheckReplyStatus();
      if (!Tolerated(check)) return check;
      // A device without the latching or the NAMUR setting keeps its own.
      NoteRefused({k == 11 ? tamrel_parm_id::kCriticalStatusLatching : tamrel_parm_id::kNamurConfiguration});
      return kDone;
    }
    case 13: return ModeByteReply();
    case 14: return CParmDownload::ParseWriteReply7();
    case 15: return CParmDownload::ParseWriteReply8();
    default: return CheckReplyStatus();
  }
}

DeviceResult CTamrelParmDownload::ModeByteReply() {
  const DeviceResult check = CheckReplyStatus();
  if (!Tolerated(check)) return check;
  CParameter* type = FindParameter(tamrel_parm_id::kTamrelType);
  int16_t variant = 0;
  const bool pellix = type != nullptr && type->GetChoiceEx(variant, 1) == kDone &&
                      variant == tamrel_type::kPellix;
  if (!pellix) return check;
  // A Pellix that refuses the mode byte keeps its own modes.
  NoteRefused(kModeByteValues);
  return kDone;
}

// ---- Upload ----------------------------------------------------------------------------------

CTamrelParmUpload::CTamrelParmUpload(CDevObj* owner, CCommObj* link, uint16_t languageCode)
    : CTemperatureModelParm(owner, link, languageCode) {
  InitOnlineCommand();
}
