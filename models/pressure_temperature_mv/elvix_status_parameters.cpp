// Elvix Detail Status and Gross Status.

#include "models/pressure_temperature_mv/elvix_status_parameters.h"

#include <cstring>

#include "catalogue/parameter_groups_support.h"
#include "core/comm_obj.h"
#include "platform/clock.h"

using namespace parm_result;

namespace {

constexpr uint8_t kRead1[] = {0x00, 0x02, 0x05, 0x60};
constexpr uint8_t kRead2[] = {0x00, 0x03, 0x05, 0xF0, 0x19};
constexpr uint8_t kRead3[] = {0x00, 0x03, 0x05, 0xF0, 0x1A};
constexpr int kReplyStatus = 2;
constexpr int kReplyData = 3;

// The image bytes that must all be present before the mode flags are taken from the image,
// and where the second group of status bytes lies.
constexpr unsigned kImageFirstGroup = 22;
constexpr unsigned kImageSecondGroup = 38;
constexpr unsigned kImageSecondGroupLength = 6;

enum Phase : uint16_t { kWaitImage = 0, kIdle = 1, kMonitor = 2, kReading = 3 };

bool HasData(DeviceResult check) {
  return check == kDone || check == kLocalMode || check == kWriteProtected;
}

}  // namespace

CElvixParmDetailStatus::CElvixParmDetailStatus(CDevObj* owner, CCommObj* link,
                                               uint16_t languageCode) {
  Attach(owner, link, languageCode);
  m_flags[kFlagUnknownMarker] = 1;
  InitLive();
  m_choiceTextBase = kFlagTextBase;
  m_readStepCount = kReadSteps;
}

int CElvixParmDetailStatus::GetChoiceValues(std::vector<int16_t>& out) {
  out.clear();
  for (int16_t flag = 0; flag < kElvixFlagCount; ++flag) out.push_back(flag);
  return kElvixFlagCount;
}

DeviceResult CElvixParmDetailStatus::DecodeFlagBytesPart(int part, const uint8_t* source,
                                                         ParmFlags& out) {
  if (part == 0) out.fill(0);
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 8; ++i) out[static_cast<size_t>(24 * part + 8 * k + i)] = (source[k] >> i) & 1;
  }
  return kDone;
}

DeviceResult CElvixParmDetailStatus::BuildReadRequest1() {
  FillFrame(m_request, {kRead1[0], kRead1[1], kRead1[2], kRead1[3]});
  return kDone;
}
DeviceResult CElvixParmDetailStatus::BuildReadRequest2() {
  FillFrame(m_request, {kRead2[0], kRead2[1], kRead2[2], kRead2[3], kRead2[4]});
  return kDone;
}
DeviceResult CElvixParmDetailStatus::BuildReadRequest3() {
  FillFrame(m_request, {kRead3[0], kRead3[1], kRead3[2], kRead3[3], kRead3[4]});
  return kDone;
}

DeviceResult CElvixParmDetailStatus::ParsePart(int part) {
  const DeviceResult check = CheckReplyStatus();
  if (!HasData(check)) return check;
  DecodeFlagBytesPart(part, &m_reply[kReplyData], m_pendingFlags);
  SetDeviceStatusBits(m_reply[kReplyStatus]);
  return kDone;
}

DeviceResult CElvixParmDetailStatus::FinishRead(DeviceResult result) {
  return EndFlagsRead(result, result != kDone, true);
}

DeviceResult CElvixParmDetailStatus::ParseReadReply1() {
  const DeviceResult r = ParsePart(0);
  return r == kDone ? kDone : FinishRead(r);
}

DeviceResult CElvixParmDetailStatus::ParseReadReply2() {
  const DeviceResult r = ParsePart(1);
  if (r != kDone) return FinishRead(r);
  ApplyOutputModes(m_pendingFlags);
  ApplyInputModes(m_pendingFlags);
  return kDone;
}

DeviceResult CElvixParmDetailStatus::ParseReadReply3() {
  const DeviceResult r = ParsePart(2);
  if (r != kDone) return FinishRead(r);
  m_pendingFlags[kFlagUnknownMarker] = 0;
  m_flags = m_pendingFlags;
  m_status = PARM_VALID;
  return FinishRead(kDone);
}

void CElvixParmDetailStatus::ApplyOutputModes(const ParmFlags& flags) {
  if (m_link == nullptr) return;
  for (int pv = 1; pv <= 4; ++pv) {
    if (flags[static_cast<size_t>(kFirstOutputModeFlag + pv - 1)]) {
      m_link->SetOutputMode(pv);
    } else {
      m_link->ClearOutputMode(pv);
    }
  }
}

void CElvixParmDetailStatus::ApplyInputModes(const ParmFlags& flags) {
  if (m_link == nullptr) return;
  for (int pv = 1; pv <= 4; ++pv) {
    if (flags[static_cast<size_t>(kFirstInputModeFlag + pv - 1)]) {
      m_link->SetInputMode(pv);
    } else {
      m_link->ClearInputMode(pv);
    }
  }
}

DeviceResult CElvixParmDetailStatus::DecodeFromUpload() {
  if (m_status == PARM_UNAVAILABLE || m_link == nullptr) return kDone;
  const uint32_t now = TickCount();
  switch (m_uploadPhase) {
    case kWaitImage:
      if (!m_link->IsDatabaseLoaded()) return kDone;
      if (m_link->TestDatabaseBits(kImageFirstGroup, 3) &&
          m_link->TestDatabaseBits(kImageSecondGroup, kImageSecondGroupLength)) {
        // Only the mode flags come from the image; the flags themselves are read.
        ParmFlags scratch{};
        DecodeFlagBytesPart(1, m_link->GetDatabaseByte(kImageSecondGroup), scratch);
        ApplyOutputModes(scratch);
        ApplyInputModes(scratch);
      }
      m_flags[kFlagUnknownMarker] = 1;
      m_status = PARM_UNKNOWN;
      m_uploadPhase = kIdle;
      NotifyChanged();
      break;
    case kIdle:
      if (m_period != 0) m_uploadPhase = kMonitor;
      break;
    case kMonitor:
      if (m_period == 0) {
        m_flags[kFlagUnknownMarker] = 1;
        m_status = PARM_UNKNOWN;
        NotifyChanged();
        m_waitTick = 0;
        m_uploadPhase = kIdle;
      } else if (TicksSince(m_waitTick, now) > 2u * m_period) {
        ParmFlags ignored{};
        if (GetFlagsEx(ignored, 4) == kStarted) {
          m_waitTick = now;
          m_uploadPhase = kReading;
        }
      }
      break;
    case kReading: {
      const ParmOpState state = GetReadState(1);
      if (state == PARM_OP_DONE || state > 99) m_uploadPhase = kMonitor;
      break;
    }
    default:
      m_uploadPhase = kWaitImage;
      break;
  }
  return kDone;
}

CElvixParmGrossStatus::CElvixParmGrossStatus(CDevObj* owner, CCommObj* link,
                                             uint16_t languageCode) {
  Attach(owner, link, languageCode);
  InitLive();
}
