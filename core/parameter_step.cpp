// CParameter: the request/reply step machine. Each poll of the device object gives a
// parameter one step: it takes its value from the database image, recomputes derived
// values, or advances a running read or write by one request or one reply over the link.
// Also the reply-status decoding every parser starts with, and the status parameters
// (Gross Status, PV Range) and PV alert flags that replies drive.

#include <functional>

#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "platform/clock.h"

using namespace parm_result;

namespace {

// The wait before a busy device is asked again, and how many times it is asked again.
constexpr uint32_t kBusyRetryWaitMs = 4000;
constexpr int kBusyRetryLimit = 4;
constexpr short kBusyRetryDeviceType = 16;
// WaitReady's settling time once the box's mode agrees with the communication mode, and how
// often it asks the box for its mode while it does not (the link's periodic box check asks
// as often, unless set otherwise).
constexpr uint32_t kModeSettleMs = 1000;
constexpr uint32_t kBoxAskPeriodMs = 1000;

// Flag numbers of Gross Status.
constexpr int kFlagNonCritical = 0;
constexpr int kFlagCritical = 1;
constexpr int kFlagInvalidDatabase = 2;
constexpr int kFlagNoResponse = 3;

// A low byte of a result code at or above this marks a value in alert.
constexpr DeviceResult kAlertCode = 224;

using Hook = DeviceResult (CParameter::*)();

#define KIV_WRITE_HOOKS(n) &CParameter::BuildWriteRequest##n, &CParameter::ParseWriteReply##n,
// Step 2k-1 builds request k, step 2k parses reply k (k = 1..63); index step - 1.
const Hook kWriteHooks[] = {
    KIV_WRITE_HOOKS(1) KIV_WRITE_HOOKS(2) KIV_WRITE_HOOKS(3) KIV_WRITE_HOOKS(4)
    KIV_WRITE_HOOKS(5) KIV_WRITE_HOOKS(6) KIV_WRITE_HOOKS(7) KIV_WRITE_HOOKS(8)
    KIV_WRITE_HOOKS(9) KIV_WRITE_HOOKS(10) KIV_WRITE_HOOKS(11) KIV_WRITE_HOOKS(12)
    KIV_WRITE_HOOKS(13) KIV_WRITE_HOOKS(14) KIV_WRITE_HOOKS(15) KIV_WRITE_HOOKS(16)
    KIV_WRITE_HOOKS(17) KIV_WRITE_HOOKS(18) KIV_WRITE_HOOKS(19) KIV_WRITE_HOOKS(20)
    KIV_WRITE_HOOKS(21) KIV_WRITE_HOOKS(22) KIV_WRITE_HOOKS(23) KIV_WRITE_HOOKS(24)
    KIV_WRITE_HOOKS(25) KIV_WRITE_HOOKS(26) KIV_WRITE_HOOKS(27) KIV_WRITE_HOOKS(28)
    KIV_WRITE_HOOKS(29) KIV_WRITE_HOOKS(30) KIV_WRITE_HOOKS(31) KIV_WRITE_HOOKS(32)
    KIV_WRITE_HOOKS(33) KIV_WRITE_HOOKS(34) KIV_WRITE_HOOKS(35) KIV_WRITE_HOOKS(36)
    KIV_WRITE_HOOKS(37) KIV_WRITE_HOOKS(38) KIV_WRITE_HOOKS(39) KIV_WRITE_HOOKS(40)
    KIV_WRITE_HOOKS(41) KIV_WRITE_HOOKS(42) KIV_WRITE_HOOKS(43) KIV_WRITE_HOOKS(44)
    KIV_WRITE_HOOKS(45) KIV_WRITE_HOOKS(46) KIV_WRITE_HOOKS(47) KIV_WRITE_HOOKS(48)
    KIV_WRITE_HOOKS(49) KIV_WRITE_HOOKS(50) KIV_WRITE_HOOKS(51) KIV_WRITE_HOOKS(52)
    KIV_WRITE_HOOKS(53) KIV_WRITE_HOOKS(54) KIV_WRITE_HOOKS(55) KIV_WRITE_HOOKS(56)
    KIV_WRITE_HOOKS(57) KIV_WRITE_HOOKS(58) KIV_WRITE_HOOKS(59) KIV_WRITE_HOOKS(60)
    KIV_WRITE_HOOKS(61) KIV_WRITE_HOOKS(62) KIV_WRITE_HOOKS(63)};
#undef KIV_WRITE_HOOKS

constexpr uint16_t kLastWriteStep = sizeof kWriteHooks / sizeof kWriteHooks[0];
static_assert(kLastWriteStep == 126);

const Hook kReadHooks[] = {&CParameter::BuildReadRequest1, &CParameter::ParseReadReply1,
                           &CParameter::BuildReadRequest2, &CParameter::ParseReadReply2,
                           &CParameter::BuildReadRequest3, &CParameter::ParseReadReply3};
constexpr uint16_t kLastReadStep = sizeof kReadHooks / sizeof kReadHooks[0];

}  // namespace

CParameter* CParameter::FindParameter(uint16_t id) const {
  return m_owner != nullptr ? m_owner->GetParameter(id) : nullptr;
}

DeviceResult CParameter::PendingNumberToSend(double& out) const {
  if (IsNoNumber(m_pendingNumber)) return kValueUnknown;
  out = m_pendingNumber;
  return kDone;
}

// ---- Phases -------------------------------------------------------------------------

DeviceResult CParameter::Step() {
  DeviceResult answer = kDone;
  switch (m_stepPhase) {
    case 0: answer = DecodeFromUpload(); break;
    case 1: answer = Recalc(); break;
    case 2: answer = ReadTick(); break;
    case 3: answer = WriteTick(); break;
    default:
      m_stepPhase = 0;
      return kDone;
  }
  if (answer == kDone) m_stepPhase = static_cast<uint16_t>((m_stepPhase + 1) % 4);
  return kDone;
}

DeviceResult CParameter::ReadTick() {
  if (m_readState != PARM_OP_RUNNING) return kDone;
  return (m_step & 1) ? ReadSend() : ReadReceive();
}

DeviceResult CParameter::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) {
    if (m_step == 0) return Commit();
    return (m_step & 1) ? WriteSend() : WriteReceive();
  }
  if (m_writeState == PARM_OP_SKIP) m_step = static_cast<uint16_t>(m_step + 2);
  return kDone;
}

DeviceResult CParameter::BuildReadStep() {
  if (m_step < 1 || m_step > kLastReadStep) return kNoSuchStep;
  return (this->*kReadHooks[m_step - 1])();
}

DeviceResult CParameter::BuildWriteStep() {
  if (m_step == 0) return Commit();
  if (m_step > kLastWriteStep) return kNoSuchStep;
  return (this->*kWriteHooks[m_step - 1])();
}

// ---- Send and receive steps -----------------------------------------------------------
//
// A read and a write run the same send and receive steps, each on its own state and with
// its own builder. `state` is m_readState or m_writeState.

namespace {

// Send step: answers 1 to stay in the phase, 0 when the operation ended.
DeviceResult SendStep(CCommObj* link, uint16_t& step, ParmOpState& state, ParmFrame& request,
                      const std::function<DeviceResult()>& build) {
  if (link == nullptr) {
    // A parameter of an offline device object has nobody to send to.
    state = kOffline;
    return 0;
  }
  const short linkState = link->GetState();
  bool reservedNow = false;
  if (linkState == LINK_FREE) {
    // The first request of an operation takes the link. A later request finds it free only
    // after a busy retry gave it back; it takes it again rather than sending on a link
    // nobody holds.
    link->SetBusy(1);
    reservedNow = true;
  } else if (!(linkState == LINK_HELD && step > 1)) {
    return 1;
  }

  const DeviceResult built = build();
  if (built == kDone) {
    const short sent = link->Send(request.data());
    if (sent == 0) {
      ++step;
      return 1;
    }
    state = static_cast<ParmOpState>(sent);
    link->SetBusy(0);
    return 0;
  }
  if (built == kWait) {
    // Nothing was sent. A link taken for this request alone is given back, so the builder
    // gets its next try (and other parameters their turn) instead of finding the link held
    // by itself for ever.
    if (reservedNow && step == 1) link->SetBusy(0);
    return 1;
  }
  state = built;
  link->SetBusy(0);
  return 0;
}

}  // namespace

DeviceResult CParameter::ReadSend() {
  return SendStep(m_link, m_step, m_readState, m_request, [this] { return BuildReadStep(); });
}

DeviceResult CParameter::WriteSend() {
  const uint16_t step = m_step;
  const DeviceResult answer = SendStep(m_link, m_step, m_writeState, m_request, [this] { return BuildWriteStep(); });
  // The send step moves on only once its request went out.
  if (m_step != step) m_writeSent = true;
  return answer;
}

bool CParameter::CollectReply(ParmOpState& state, DeviceResult& answer) {
  if (m_link == nullptr) {
    state = kOffline;
    answer = kDone;
    return false;
  }
  if (m_link->GetState() != LINK_REPLY_READY) {
    answer = 1;
    return false;
  }
  const short received = m_link->Receive(m_reply.data());
  if (received != 0) {
    state = static_cast<ParmOpState>(received);
    m_link->SetBusy(0);
    answer = kDone;
    return false;
  }
  return true;
}

DeviceResult CParameter::DeliverFlags(DeviceResult result) {
  switch (m_targetKind) {
    case PARM_TARGET_TEXT:
      if (m_namesTarget != nullptr && FlagsToNames(*m_namesTarget, m_flags) != kDone) return kNotListed;
      return result;
    case PARM_TARGET_FLAGS:
      if (m_flagsTarget != nullptr) *m_flagsTarget = m_flags;
      return result;
    case PARM_TARGET_NONE:
      return result;
    default:
      return kNoSuchStep;
  }
}

DeviceResult CParameter::ReadReceive() {
  DeviceResult answer = kDone;
  if (!CollectReply(m_readState, answer)) return answer;
  const DeviceResult parsed = BuildReadStep();
  if (parsed == kDone) {
    if (m_step < m_readStepCount) {
      ++m_step;
      return 1;  // the link stays reserved for the next request
    }
    m_readState = PARM_OP_DONE;
    NotifyChanged();
  } else {
    m_readState = parsed;
  }
  m_link->SetBusy(0);
  return kDone;
}

DeviceResult CParameter::WriteReceive() {
  DeviceResult answer = kDone;
  if (!CollectReply(m_writeState, answer)) return answer;
  const DeviceResult parsed = BuildWriteStep();
  if (parsed == kDone) {
    if (m_step < m_writeStepCount) {
      ++m_step;
      return 1;
    }
    m_writeState = PARM_OP_DONE;
    NotifyChanged();
    m_link->SetBusy(0);
    return kDone;
  }
  if (parsed == kDeviceBusy && m_link->GetExtendedDeviceType() == kBusyRetryDeviceType) {
    if (m_link->deviceBusyRetries < kBusyRetryLimit) {
      // The whole program waits, as the device asks; the request goes out again later.
      SleepMs(kBusyRetryWaitMs);
      --m_step;
      m_link->SetBusy(0);
      ++m_link->deviceBusyRetries;
      return 1;
    }
    m_link->deviceBusyRetries = 0;
  }
  m_writeState = parsed;
  NotifyChanged();
  m_link->SetBusy(0);
  return kDone;
}

DeviceResult CParameter::AbortRead() {
  m_step = 0;
  m_readState = kNoSuchStep;
  if (m_link != nullptr) m_link->SetBusy(0);
  return kDone;
}

// ---- Waiting for the interface box's mode ---------------------------------------------

DeviceResult CParameter::WaitReady() {
  bool followed = true;
  int16_t choice = 0;
  CParameter* mode = FindParameter(parm_id::kCommunicationMode);
  if (mode != nullptr && mode->GetChoiceEx(choice, 1) == kDone) {
    const uint32_t now = NowTick();
    const bool boxConnected = m_link != nullptr && m_link->IsModemConnected();
    const auto boxFollowed = [this, choice] {
      const short boxMode = m_link->GetModemMode();
      const bool digital = boxMode == MODEM_MODE_TESSEL4 || boxMode == MODEM_MODE_TESSEL6;
      return !((digital && choice == 0) || (boxMode == MODEM_MODE_ANALOG && choice == 1));
    };
    if (boxConnected) {
      followed = boxFollowed();
      // While the write holds the link, the link's periodic box check, which would learn the
      // box's mode, does not run: the write asks the box itself when it starts waiting (the
      // link only assumed the new mode), and again every second while the box reports
      // another, so that a box that follows late is seen.
      if (!m_readyWaitStarted || (!followed && TicksSince(m_readyAskTick, now) >= kBoxAskPeriodMs)) {
        m_link->QueryModemMode();
        m_readyAskTick = now;
        followed = !m_link->IsModemConnected() || boxFollowed();
      }
    }
    if (!m_readyWaitStarted) {
      m_readyWaitStarted = true;
      m_readyWaitStart = now;
    }
    // The box may never follow (the transmitter did not switch, the box is stuck or gone):
    // the write does not wait for it without end, as the bare rule would. Every request went
    // out and was answered, so the write has succeeded all the same; BoxDidNotFollow tells
    // that the box may not talk with the transmitter.
    if (!followed && TicksSince(m_readyWaitStart, now) < kStateWaitLimitMs) {
      m_readyWaitStep = m_step;
      return 1;
    }
    if (followed) {
      if (m_waitTick == 0) m_waitTick = now;
      if (TicksSince(m_waitTick, now) < kModeSettleMs) {
        m_readyWaitStep = m_step;
        return 1;
      }
    }
  }
  m_boxNotFollowed = !followed;
  m_readyWaitStep = 0;
  m_readyWaitStarted = false;
  m_waitTick = 0;
  m_writeState = PARM_OP_DONE;
  if (m_link != nullptr) m_link->SetBusy(0);
  return kDone;
}

bool CParameter::MayAskAgain() {
  const uint32_t now = NowTick();
  if (!m_askedAgain) {
    m_askedAgain = true;
    m_askedAgainSince = now;
  }
  return TicksSince(m_askedAgainSince, now) < kStateWaitLimitMs;
}

// ---- Reply status ------------------------------------------------------------------------

DeviceResult CParameter::CheckBoxResponse() {
  if (m_link == nullptr) return kDone;
  return static_cast<DeviceResult>(m_link->CheckModemReply());
}

void CParameter::SetNoResponseFlag() {
  CParameter* gross = FindParameter(parm_id::kGrossStatus);
  if (gross == nullptr) return;
  ParmFlags flags{};
  if (gross->GetFlagsEx(flags, 1) != kDone) return;
  ParmFlags only{};
  only[kFlagNoResponse] = 1;
  gross->SetFlagsEx(only, 1);
}

DeviceResult CParameter::CheckReplyStatus() {
  if (m_link != nullptr && m_link->IsDirectConnected()) {
    switch (m_reply[0] & 0x30) {
      case 0x10: return kDone;
      case 0x20:
      case 0x30:
        SetNoResponseFlag();
        return kNoResponse;
      default: return kUnknownReplyStatus;
    }
  }
  if (m_link != nullptr && m_link->IsModemConnected()) {
    const DeviceResult box = CheckBoxResponse();
    if (box != kDone) {
      if (box == kNoResponse) SetNoResponseFlag();
      return box;
    }
  } else {
    switch (m_reply[0] & 0x0E) {
      case 0x00: break;
      case 0x02:
        SetNoResponseFlag();
        return kNoResponse;
      case 0x04: return kAccessDenied;
      default: return kUnknownReplyStatus;
    }
  }
  switch (m_reply[2] & 0x70) {
    case 0x00: return kDone;
    case 0x20: return kInvalidOperation;
    case 0x40: return kLocalMode;
    case 0x50: return kDeviceBusy;
    case 0x60: return kWriteProtected;
    default: return kInvalidResponse;
  }
}

// ---- Status parameters -----------------------------------------------------------------

void CParameter::SetDeviceStatusBits(uint8_t statusByte) {
  ParmFlags flags{};
  if (m_link != nullptr && m_link->IsDirectConnected()) {
    flags[kFlagNonCritical] = (statusByte & 0x80) ? 1 : 0;
    flags[kFlagCritical] = (statusByte & 0x40) ? 1 : 0;
  } else {
    flags[kFlagNonCritical] = (statusByte & 0x01) ? 1 : 0;
    flags[kFlagCritical] = (statusByte & 0x02) ? 1 : 0;
    flags[kFlagInvalidDatabase] = (statusByte & 0x04) ? 1 : 0;
  }
  if (CParameter* gross = FindParameter(parm_id::kGrossStatus)) gross->SetFlagsEx(flags, 1);
  if (CParameter* range = FindParameter(parm_id::kPvRange)) {
    range->SetChoiceEx((statusByte & 0x80) ? 1 : 0, 1);
  }
}

void CParameter::UpdateStatusIndicators(DeviceResult result, double number, int pvIndex) {
  const bool alert = (result & 0xFF) >= kAlertCode;
  if (CParameter* gross = FindParameter(parm_id::kGrossStatus)) {
    ParmFlags flags{};
    if (gross->GetFlagsEx(flags, 1) == kDone) {
      if (alert) flags[kFlagNonCritical] = 1;
      if (number > kNoNumberThreshold) flags[kFlagCritical] = 1;
      gross->SetFlagsEx(flags, 1);
    }
  }
  if (m_link == nullptr) return;
  if (alert) {
    m_link->SetPvAlert(pvIndex);
  } else {
    m_link->ClearPvAlert(pvIndex);
  }
}

void CParameter::UpdateStatusIndicator1(uint8_t statusByte) {
  const bool critical = (statusByte & 0xE0) == 0xE0;
  if (CParameter* gross = FindParameter(parm_id::kGrossStatus)) {
    ParmFlags flags{};
    if (gross->GetFlagsEx(flags, 1) == kDone) {
      if (critical) flags[kFlagNonCritical] = 1;
      gross->SetFlagsEx(flags, 1);
    }
  }
  if (m_link == nullptr) return;
  if (critical) {
    m_link->SetPvAlert(1);
  } else {
    m_link->ClearPvAlert(1);
  }
}
