// Temperature selections, High/Low PV, Communication Mode and External Cold Junction
// Temperature: image decoders, Tessel frames and the mode-change sequence.

#include "catalogue/selection_parameters.h"

#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "framework/archive/archive.h"

using namespace parm_result;

namespace {

constexpr uint8_t kSelectionBlock = 0x05;
constexpr uint8_t kModeBlock = 0x04;
constexpr uint8_t kWriteCommand = 0xB1;
constexpr uint16_t kSelectionIds[] = {group_id::kColdJunctionSelection, group_id::kTcFaultDetect,
                                      group_id::kOutput, group_id::kLineFilter,
                                      catalogue_id::kSensorType};
// Image bytes of the selections.
constexpr unsigned kImageSelectionByte = 59;
constexpr unsigned kImageLineFilter = 48;
// The reply answer that asks the mode-change step for request 2 again.
constexpr DeviceResult kRepeatRequest = 2;

}  // namespace

// ---- The four selections ---------------------------------------------------------------

CParmSelection::CParmSelection(uint16_t id, uint16_t nameString, uint16_t textBase,
                               unsigned imageByte, uint8_t mask)
    : CParmChoiceGroup(id, nameString, textBase, {0, 1}, 0), m_imageByte(imageByte), m_mask(mask) {}

DeviceResult CParmSelection::DecodeChoice(uint8_t byte, int16_t& out) {
  if (m_mask != 0) {
    out = (byte & m_mask) ? 1 : 0;
  } else {
    out = byte <= 1 ? static_cast<int16_t>(byte) : kUnknownChoice;
  }
  return kDone;
}

DeviceResult CParmSelection::EncodeChoice(int16_t value, uint8_t* destination) {
  if (m_mask != 0) {
    *destination = value == 1 ? m_mask : 0x00;
  } else {
    *destination = value == 0 ? 0x00 : value == 1 ? 0x01 : 0xFF;
  }
  return kDone;
}

DeviceResult CParmSelection::BuildWriteRequest1() {
  uint8_t lineFilter = 0;
  uint8_t configuration = 0;
  for (uint16_t id : kSelectionIds) {
    CParameter* member = id == m_id ? this : FindParameter(id);
    if (member == nullptr) return kMissingParameter;
  }
  for (uint16_t id : kSelectionIds) {
    CParameter* member = id == m_id ? this : FindParameter(id);
    int16_t choice = m_pendingChoice;
    if (member != this && member->GetChoiceEx(choice, 3) != kDone) return kIncompleteData;
    if (id == group_id::kLineFilter) {
      lineFilter = CodeOf(member, choice);
    } else {
      configuration |= CodeOf(member, choice);
    }
  }
  FillFrame(m_request, {0x00, 0x08, 0x02, kWriteCommand, kSelectionBlock, lineFilter,
                        configuration, 0xFF, 0xFF, 0xFF});
  return kDone;
}

DeviceResult CParmSelection::ParseWriteReply1() { return FinishChoiceReply(2); }

DeviceResult CParmSelection::DecodeFromUpload() { return DecodeImageByte(m_imageByte, kUnknownChoice); }

CParmColdJunctionCompensationSelection::CParmColdJunctionCompensationSelection()
    : CParmSelection(group_id::kColdJunctionSelection, kNameString, 32288, kImageSelectionByte, 0x80) {}

CParmTcFaultDetect::CParmTcFaultDetect()
    : CParmSelection(group_id::kTcFaultDetect, kNameString, 32304, kImageSelectionByte, 0x40) {}

CParmOutput::CParmOutput()
    : CParmSelection(group_id::kOutput, kNameString, 32448, kImageSelectionByte, 0x20) {}

DeviceResult CParmOutput::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  NotifyChanged();
  return DecodeImageByte(m_imageByte, kUnknownChoice, false);
}

void CParmOutput::NotifyChanged() {
  m_changed = true;
  if (CParameter* units = FindParameter(group_id::kEngUnitsPv1)) units->NotifyAndRecalc();
}

CParmLineFilter::CParmLineFilter()
    : CParmSelection(group_id::kLineFilter, kNameString, 32464, kImageLineFilter, 0x00) {}

// ---- High PV and Low PV ------------------------------------------------------------------

CParmPvExtreme::CParmPvExtreme(uint16_t id, uint16_t nameString, unsigned imageByte, int replyAt,
                               uint16_t partnerId, int partnerReplyAt)
    : CUnavailableAfterLoad(id, nameString, 0.0, 0.0),
      m_imageByte(imageByte),
      m_replyAt(replyAt),
      m_partnerId(partnerId),
      m_partnerReplyAt(partnerReplyAt) {
  m_access = 0;  // set by the model class
  m_unitsParameterId = group_id::kEngUnitsPv1;
  m_listedFlag = false;
}

DeviceResult CParmPvExtreme::DecodeNumber(const uint8_t* source, double& out) {
  out = wire::GetDeviceNumber(source);
  return kDone;
}

DeviceResult CParmPvExtreme::ToInternal(double display, double& internal) {
  internal = display;
  return kDone;
}

DeviceResult CParmPvExtreme::ToDisplay(double internal, double& display) {
  display = PARM_NO_VALUE;
  CParameter* limit = FindParameter(group_id::kUpperRangeLimit);
  CParameter* units = FindParameter(m_unitsParameterId);
  if (limit == nullptr || units == nullptr) return kDataInaccessible;
  double limitValue = PARM_NO_VALUE;
  int16_t unitsChoice = 0;
  if (limit->GetNumberEx(limitValue, 3) != kDone || units->GetChoiceEx(unitsChoice, 1) != kDone) {
    return kDataInaccessible;
  }
  if (IsNoNumber(internal) || IsNoNumber(limitValue)) return kDataInaccessible;
  display = units->FromBaseUnits(internal * limitValue);
  return kDone;
}

DeviceResult CParmPvExtreme::MarkUnread() {
  m_number = PARM_NO_VALUE;
  m_status = PARM_UNKNOWN;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmPvExtreme::BuildReadRequest1() {
  FillFrame(m_request, {0x00, 0x03, 0x08, 0xB0, 0x0A});
  return kDone;
}

DeviceResult CParmPvExtreme::ParseReadReply1() {
  const DeviceResult check = CheckReplyStatus();
  if (check == kDone || check == kLocalMode || check == kWriteProtected) {
    DecodeNumber(&m_reply[static_cast<size_t>(m_replyAt)], m_number);
    SetDeviceStatusBits(m_reply[2]);
    m_status = PARM_VALID;
    if (CParameter* partner = FindParameter(m_partnerId)) {
      double other = PARM_NO_VALUE;
      DecodeNumber(&m_reply[static_cast<size_t>(m_partnerReplyAt)], other);
      partner->SetNumberEx(other, 3);
    }
    return DeliverToReader(kDone);
  }
  m_number = PARM_NO_VALUE;
  m_status = PARM_UNKNOWN;
  NotifyChanged();
  if (CParameter* partner = FindParameter(m_partnerId)) partner->MarkUnread();
  DeliverToReader(check);
  return check;
}

DeviceResult CParmPvExtreme::DecodeFromUpload() { return DecodeImageNumber(m_imageByte, 3); }

DeviceResult CParmPvExtreme::Recalc() {
  if (m_link != nullptr && m_link->IsDatabaseLoaded() &&
      !m_link->TestDatabaseBits(kImageAbsentMarker, 1)) {
    return MakeAvailable();
  }
  return MakeUnavailable();
}

double CParmPvExtreme::RangeLimit() const {
  return PartnerNumberOrNone(group_id::kUpperRangeLimit);
}

double CParmPvExtreme::GetUpperLimit() {
  const double limit = RangeLimit();
  return IsNoNumber(limit) ? PARM_NO_VALUE : 2.0 * limit;
}

double CParmPvExtreme::GetLowerLimit() {
  const double limit = RangeLimit();
  return IsNoNumber(limit) ? PARM_NO_VALUE : -2.0 * limit;
}

CParmHighPv::CParmHighPv()
    : CParmPvExtreme(group_id::kHighPv, kNameString, 118, 3, group_id::kLowPv, 6) {}

CParmLowPv::CParmLowPv()
    : CParmPvExtreme(group_id::kLowPv, kNameString, 121, 6, group_id::kHighPv, 3) {}

// ---- Communication Mode --------------------------------------------------------------------

CParmCommunicationMode::CParmCommunicationMode()
    : CParmChoiceGroup(group_id::kCommunicationMode, kNameString, kTextBase, {0, 1}, 0) {
  m_writeStepCount = 7;
}

DeviceResult CParmCommunicationMode::DecodeChoice(uint8_t byte, int16_t& out) {
  out = (byte & 0x04) ? 1 : 0;
  return kDone;
}

DeviceResult CParmCommunicationMode::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value == 1 ? 0x04 : 0x00;
  return kDone;
}

DeviceResult CParmCommunicationMode::DecodeFromUpload() { return DecodeImageByte(kImageByte, kUnknownChoice); }

bool CParmCommunicationMode::BoxDisagrees(int16_t mode) const {
  if (m_link == nullptr || !m_link->IsModemConnected()) return false;
  const short box = m_link->GetModemMode();
  if (mode == 0) return box == MODEM_MODE_TESSEL4 || box == MODEM_MODE_TESSEL6;
  if (mode == 1) return box == MODEM_MODE_ANALOG;
  return false;
}

DeviceResult CParmCommunicationMode::BuildWriteRequest1() {
  uint8_t modeByte = 0;
  EncodeChoice(m_pendingChoice, &modeByte);
  for (uint16_t id : {group_id::kFailsafeLumacMode, group_id::kPvType, group_id::kTesselMode}) {
    CParameter* partner = FindParameter(id);
    if (partner == nullptr) return kMissingParameter;
    int16_t choice = 0;
    if (partner->GetChoiceEx(choice, 3) != kDone) return kIncompleteData;
    modeByte |= CodeOf(partner, choice);
  }
  FillFrame(m_request, {0x00, 0x08, 0x02, kWriteCommand, kModeBlock, modeByte, 0xFF, 0xFF, 0xFF, 0xFF});
  return kDone;
}

DeviceResult CParmCommunicationMode::BuildWriteRequest2() {
  FillFrame(m_request, {0x00, 0x02, 0x03, 0x91});
  return kDone;
}

DeviceResult CParmCommunicationMode::BuildWriteRequest3() {
  FillFrame(m_request, {0x00, 0x03, 0x00, kWriteCommand, 0x0B});
  return kDone;
}

DeviceResult CParmCommunicationMode::ParseWriteReply1() { return FinishChoiceReply(2); }

DeviceResult CParmCommunicationMode::ParseWriteReply2() {
  const DeviceResult check = CheckReplyStatus();
  if (check == kDone) return (m_reply[1] == 3 && m_reply[3] == 1) ? kRepeatRequest : kDone;
  if (m_link != nullptr && m_link->IsModemConnected() && check == kDeviceBusy) return kRepeatRequest;
  return check;
}

DeviceResult CParmCommunicationMode::ParseWriteReply3() {
  if (m_link == nullptr) return kOffline;
  m_link->longPostDownloadWait = false;
  m_link->shortPostDownloadWait = false;
  if (!m_link->IsModemConnected()) return (m_reply[2] & 0x0E) == 2 ? kDone : kInvalidOperation;
  if (m_reply[0] == 5) {
    m_link->longPostDownloadWait = true;
  } else if (m_reply[0] == 0 && m_reply[1] == 2) {
    const uint8_t field = m_reply[2] & 0x70;
    if (field == 0x00) {
      m_link->longPostDownloadWait = true;
    } else if (field == 0x50) {
      m_link->shortPostDownloadWait = true;
    } else {
      return kInvalidOperation;
    }
  } else if (m_reply[0] == 0 && (m_reply[1] == 4 || m_reply[1] == 6)) {
    m_link->longPostDownloadWait = true;
  }
  // Any other form sets no wait flag; the box mode is brought up to date all the same.
  int16_t mode = 0;
  if (GetChoiceEx(mode, 1) != kDone) return kDone;
  const short box = m_link->GetModemMode();
  if (box < MODEM_MODE_ANALOG || box > MODEM_MODE_TESSEL6) return kDone;
  if (mode == 0) {
    m_link->SetModemMode(MODEM_MODE_ANALOG);
  } else if (mode == 1) {
    int16_t tessel = 1;
    CParameter* tesselMode = FindParameter(group_id::kTesselMode);
    const bool sixBytes = tesselMode == nullptr ||
                          (tesselMode->GetChoiceEx(tessel, 1) == kDone && tessel == 1);
    m_link->SetModemMode(sixBytes ? MODEM_MODE_TESSEL6 : MODEM_MODE_TESSEL4);
  }
  return kDone;
}

DeviceResult CParmCommunicationMode::WriteReceive() {
  if (m_link == nullptr) {
    m_writeState = kOffline;
    return kDone;
  }
  if (m_link->GetState() != LINK_REPLY_READY) return 1;
  const short received = m_link->Receive(m_reply.data());
  DeviceResult parsed = received;
  if (received == 0) parsed = BuildWriteStep();
  if (received == 0 && m_step == 4 && parsed == kRepeatRequest) {
    if (MayAskAgain()) {
      m_step = 3;  // the link stays reserved for the repeat
      return 1;
    }
    // Still storing, or busy, after a minute of asking: the device is busy.
    parsed = kDeviceBusy;
  }
  if (parsed != kDone) {
    m_writeState = parsed;
    m_link->SetBusy(0);
    return kDone;
  }
  if (m_step == 2 && !BoxDisagrees(m_pendingChoice)) {
    m_writeState = PARM_OP_DONE;
    m_link->SetBusy(0);
    return kDone;
  }
  ++m_step;
  return 1;
}

DeviceResult CParmCommunicationMode::WriteTick() {
  if (m_writeState != PARM_OP_RUNNING) return kDone;
  DeviceResult answer = kDone;
  if (m_step == 0) {
    answer = Commit();
  } else if (m_step == m_writeStepCount) {
    answer = WaitReady();
  } else if (m_step & 1) {
    answer = WriteSend();
  } else {
    answer = WriteReceive();
  }
  if (answer == kDone) NotifyChanged();
  return answer;
}

// ---- External Cold Junction Temperature ------------------------------------------------------

CParmExternalColdJunctionTemperature::CParmExternalColdJunctionTemperature()
    : CThroughUnits(group_id::kExternalColdJunction, kNameString, 0.0, 0.0) {}

DeviceResult CParmExternalColdJunctionTemperature::BuildWriteRequest1() {
  FillFrame(m_request, {0x00, 0x06, 0x02, kWriteCommand, 0x00});
  EncodeNumber(m_pendingNumber, &m_request[5]);
  return kDone;
}

DeviceResult CParmExternalColdJunctionTemperature::ParseWriteReply1() { return FinishNumberReply(2); }

DeviceResult CParmExternalColdJunctionTemperature::DecodeFromUpload() { return DecodeImageNumber(53, 3); }

bool CParmExternalColdJunctionTemperature::SvLimits(double& lower, double& upper) {
  lower = upper = PARM_NO_VALUE;
  CParameter* type = FindParameter(group_id::kTamrelType);
  int16_t choice = 0;
  if (type == nullptr || type->GetChoiceEx(choice, 1) != kDone) return false;
  if (choice == 1) {
    lower = upper = 0.0;
    return true;
  }
  CParameter* sv = FindParameter(group_id::kSv);
  if (sv == nullptr) return false;
  std::vector<double> limits;
  if (sv->GetLimits(limits) < 2 || limits.size() < 2) return false;
  lower = limits[0];
  upper = limits[1];
  return true;
}

double CParmExternalColdJunctionTemperature::GetUpperLimit() {
  double lower = 0.0;
  double upper = 0.0;
  SvLimits(lower, upper);
  return upper;
}

double CParmExternalColdJunctionTemperature::GetLowerLimit() {
  double lower = 0.0;
  double upper = 0.0;
  SvLimits(lower, upper);
  return lower;
}
