#include "core/comm_obj.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/host.h"
#include "platform/clock.h"
#include "platform/serial_posix.h"

namespace {

constexpr uint8_t kDirectProbe[] = {0x18, 0x06, 0x06, 0x55, 0xAA, 0x23};
// The direct PV message: its 7-byte reply also fills the direct PV value.
constexpr uint8_t kDirectPvRequest[] = {0x0C, 0x05, 0x08, 0x04, 0x1D};
// What a direct request that was never answered turns into after the reply time-out.
constexpr uint8_t kDirectTimeoutReply[] = {0x30, 0x03, 0x33};

constexpr uint32_t kReplyTimeoutMs = 5000;
constexpr uint32_t kReconnectPeriodMs = 10000;
constexpr uint32_t kDirectReopenPeriodMs = 10000;
constexpr uint32_t kAnalogSendGapMs = 2200;
constexpr unsigned kProbeSettleMs = 500;
constexpr unsigned kProbeAnswerMs = 250;
constexpr int kProbeReads = 3;
constexpr int kMaxWriteCalls = 100;
constexpr int kBoxReadRounds = 425;
constexpr int kBoxReadRoundsFirstBlock = 10;

constexpr char kPortNameEntry[] = "Linkbox";
constexpr char kDefaultPortName[] = "COM1";
constexpr char kModemDiagCheckEntry[] = "ModemDiagCheck";

// The direct interface answers the probe with 05 followed by two bytes whose low 7 bits
// are 2A and 55, somewhere in its first bytes.
bool HasProbeAnswer(const uint8_t* bytes, int count) {
  for (int i = 0; i <= 4 && i + 2 < count; ++i) {
    if (bytes[i] == 0x05 && (bytes[i + 1] & 0x7F) == 0x2A && (bytes[i + 2] & 0x7F) == 0x55) {
      return true;
    }
  }
  return false;
}

}  // namespace

CCommObj::CCommObj() : CCommObj(nullptr) {}

CCommObj::CCommObj(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {
  if (!port_) port_ = std::make_unique<PosixSerialPort>();
  boxRecheckPeriodMs_ =
      static_cast<uint32_t>(Host().OptionNumber(kModemDiagCheckEntry, 1)) * 1000u;
  if (OpenDirect()) {
    directPresent_ = true;
    lineAnswer_ = 5;
    // The direct state stays 3: the interface becomes usable after three service ticks.
    // The port was just opened and probed, so the periodic direct re-open counts from now
    // rather than probing the same port again on the second tick.
    lastDirectReopenTick_ = Now();
    return;
  }
  short error = 0;
  if (OpenModem(error)) {
    boxPresent_ = true;
    boxState_ = 0;
  }
  // Neither answering is no error: the service tick keeps trying.
}

CCommObj::~CCommObj() { ClosePort(); }

uint32_t CCommObj::Now() const { return TickCount(); }

std::string CCommObj::ReadPortName() const {
  return Host().OptionString(kPortNameEntry, kDefaultPortName);
}

// ---------------------------------------------------------------------------------------
// Port and interfaces

bool CCommObj::ClosePort() {
  if (!port_->IsOpen()) return true;
  return port_->Close();
}

bool CCommObj::OpenDirect() {
  std::string name = ReadPortName();
  if (port_->IsOpen() && lineAnswer_ == 5 && directState_ == 0 && SamePortName(name, lastPortName_)) {
    return true;
  }
  if (!ClosePort()) return false;
  lastPortName_ = ReadPortName();
  if (!port_->Open(lastPortName_)) return false;
  SetupDirect();

  BusyWait(kProbeSettleMs);
  std::memset(writeBuffer_, 0, sizeof writeBuffer_);
  std::memcpy(writeBuffer_, kDirectProbe, sizeof kDirectProbe);
  WriteDirect();
  BusyWait(kProbeAnswerMs);
  for (int i = 0; i < kProbeReads; ++i) {
    // Only bytes collected for this probe count: the raw buffer may still hold an older
    // answer, which must not make a silent port look like a direct interface.
    if (ReadDirect() == link_code::kDone && HasProbeAnswer(rawBuffer_, collected_)) {
      sendTick_ = 0;
      return true;
    }
  }
  sendTick_ = 0;
  port_->Close();
  return false;
}

bool CCommObj::OpenModem(short& /*error*/) {
  // The interface box is opened and initialised by the box code, which is not part of this
  // link yet: no box is ever found, and the error word is left as the caller preset it.
  return false;
}

bool CCommObj::IsDirectConnected() const { return directPresent_ && directState_ != 3; }

bool CCommObj::IsModemConnected() const { return boxPresent_ && boxState_ != 3; }

short CCommObj::GetModemMode() {
  if (boxState_ != 0) modemMode_ = MODEM_MODE_NONE;
  return modemMode_;
}

short CCommObj::GetPortStatus() const {
  if (directPresent_) return GetDirectState();
  if (boxPresent_) return boxState_ == 0 ? 0 : 5;
  return 5;
}

short CCommObj::GetDirectState() const {
  if (directState_ == 0) return 0;
  if (directState_ == 4) return 2;
  return 5;
}

short CCommObj::CheckLineErrors() {
  if (directState_ == 3 || GetDirectState() != 0) return lineAnswer_;
  lineAnswer_ = 5;
  if (LineFault(nullptr)) lineAnswer_ = 0;
  return lineAnswer_;
}

bool CCommObj::IsSendGapElapsed() const {
  return !(modemMode_ == MODEM_MODE_ANALOG &&
           TicksSince(lastReceiveTick, Now()) < kAnalogSendGapMs);
}

void CCommObj::BusyWait(unsigned ms) {
  // Waits on the clock rather than spinning, so an idle wait costs no processor time and a
  // fake clock lets it pass at once.
  const uint32_t start = Now();
  while (TicksSince(start, Now()) <= ms) {
    SleepMs(ms + 1 - TicksSince(start, Now()));
  }
}

void CCommObj::CopyBytes(const uint8_t* source, uint8_t* destination, unsigned short count) {
  std::memcpy(destination, source, count);
}

// ---------------------------------------------------------------------------------------
// Transaction

short CCommObj::AttachDevice(bool keep) {
  sequenceStep_ = 0;
  if ((directState_ != 0 && boxState_ != 0) || transactionState_ != 0) return 1;
  if (!keep) {
    databaseLoaded = false;
    for (int p = 0; p < 4; ++p) {
      pvNewValue[p] = 0;
      outputMode[p] = 0;
      inputMode[p] = 0;
      pvAlert[p] = 0;
    }
    svNewValue = 0;
  }
  // A request of the previous device object is still on its way: the new one waits until
  // its reply has arrived and been thrown away.
  transactionState_ = discard_ ? 2 : 1;
  return 0;
}

short CCommObj::DetachDevice() {
  if (transactionState_ == 0) return 1;
  if (transactionState_ == 2) discard_ = true;
  abandoned_ = true;
  transactionState_ = 0;
  owner_ = false;
  return 0;
}

short CCommObj::GetState() const {
  switch (transactionState_) {
    case 0: return LINK_NO_DEVICE;
    case 1: return owner_ ? LINK_HELD : LINK_FREE;
    case 2: return LINK_SENT;
    case 3: return LINK_REPLY_READY;
    default: return transactionState_ >= 100 ? LINK_REPLY_READY : LINK_NO_DEVICE;
  }
}

void CCommObj::SetBusy(int flag) { owner_ = flag != 0; }

short CCommObj::Send(uint8_t* frame) {
  if (directState_ != 0 && boxState_ != 0) return link_code::kNoInterface;
  if (boxPresent_ ? (transactionState_ != 0 && transactionState_ != 1) : transactionState_ != 1) {
    return link_code::kNotFree;
  }
  short result = link_code::kNoInterface;
  if (directPresent_) {
    const int length = frame[1];
    std::memset(writeBuffer_, 0, sizeof writeBuffer_);
    std::memcpy(writeBuffer_, frame, length);
    result = WriteDirect() ? link_code::kDone : link_code::kWriteFailed;
  } else if (boxPresent_) {
    result = SendModem(frame);
  }
  if (result == link_code::kDone) transactionState_ = 2;
  return result;
}

short CCommObj::Receive(uint8_t* out) {
  if (directState_ != 0 && boxState_ != 0) return link_code::kNoInterface;
  if (transactionState_ >= 100) {
    const short code = transactionState_;
    transactionState_ = 1;
    return code;
  }
  if (transactionState_ != 3) return link_code::kNoReply;
  int count = 0;
  if (directPresent_) {
    count = replyBuffer_[1];
    std::memcpy(out, replyBuffer_, count);
  } else if (boxPresent_) {
    count = collected_ + (replyKind_ == 3 ? 34 : 0);
    // The caller's buffer holds 256 bytes.
    count = std::min(count, 256);
    if (replyKind_ == 0 || replyKind_ == 3 || replyKind_ == 5) {
      std::memcpy(out, replyBuffer_, count);
    } else {
      // The box response without its command byte: status, count, data, XOR, one zero.
      std::memcpy(out, replyBuffer_ + 1, count);
    }
  }
  if (count == 0) return link_code::kEmptyReply;
  transactionState_ = 1;
  return link_code::kDone;
}

// ---------------------------------------------------------------------------------------
// Service tick

void CCommObj::ServiceLink() {
  // Receive side.
  if (directPresent_) {
    DirectStateStep();
    ServiceDirectReceive();
  } else if (boxPresent_) {
    ServiceModemReceive();
  }

  // Reconnect while no interface has ever answered; the first tick tries at once.
  if (!directPresent_ && !boxPresent_ &&
      (lastReconnectTick_ == 0 || TicksSince(lastReconnectTick_, Now()) > kReconnectPeriodMs)) {
    directState_ = 2;
    if (OpenDirect()) {
      directPresent_ = true;
      directState_ = 0;
      lineAnswer_ = 5;
    } else {
      boxState_ = 2;
      short error = 0;
      if (OpenModem(error)) {
        boxPresent_ = true;
        boxState_ = 0;
      }
    }
    lastReconnectTick_ = (directPresent_ || boxPresent_) ? 0 : Now();
  }

  if (!downloadActive && boxChecksEnabled && boxPresent_) {
    ServiceBoxRecheck();
  } else {
    // Direct re-open of an interface that is not usable or showed a line fault.
    if (directPresent_ && (transactionState_ == 0 || transactionState_ == 1) && !owner_ &&
        (directState_ == 3 || directState_ == 2 || lineAnswer_ == 0) &&
        TicksSince(lastDirectReopenTick_, Now()) > kDirectReopenPeriodMs) {
      if (OpenDirect()) {
        directPresent_ = true;
        directState_ = 0;
        lineAnswer_ = 5;
      }
      lastDirectReopenTick_ = Now();
    }
  }

  RunSequence();
}

void CCommObj::DirectStateStep() {
  switch (directState_) {
    case 0: break;
    case 1: directState_ = 2; break;
    case 2:
      // The direct present flag is set whenever this step runs.
      directState_ = 0;
      lineAnswer_ = 5;
      break;
    case 3: directState_ = 1; break;
    case 4:
      if (transactionState_ == 2) transactionState_ = link_code::kNoInterface;
      directState_ = 3;
      break;
    default: directState_ = 4; break;
  }
}

void CCommObj::ServiceBoxRecheck() {
  // The periodic check of the interface box belongs to the box code; with no box ever found
  // it cannot run yet.
}

void CCommObj::ModemHandshake() { lastReconnectTick_ = Now(); }

void CCommObj::ServiceModemReceive() {
  // Reception from the interface box belongs to the box code.
}

short CCommObj::ReadModem(int /*rounds*/) { return link_code::kDone; }

short CCommObj::SendModem(uint8_t* /*frame*/) { return link_code::kNoInterface; }

void CCommObj::RunSequence() {
  // The identification and database sequence is one step per tick; it is not part of the
  // link yet.
}

short CCommObj::ReadAvailable() {
  if (directPresent_) return ReadDirect();
  if (boxPresent_) return ReadModem(replyKind_ == 0 ? kBoxReadRoundsFirstBlock : kBoxReadRounds);
  return link_code::kDone;
}

short CCommObj::SendDirectFrame() {
  if (!directPresent_) return link_code::kDone;
  return WriteDirect() ? link_code::kDone : link_code::kWriteFailed;
}

// ---------------------------------------------------------------------------------------
// Direct interface

bool CCommObj::WriteDirect() {
  collected_ = 0;
  if (std::memcmp(writeBuffer_, kDirectPvRequest, sizeof kDirectPvRequest) == 0) {
    expectPvMessage_ = true;
  }
  // The reply timer starts with the write even when nothing goes out, so a request that
  // cannot be sent still ends in the time-out reply instead of waiting for ever.
  sendTick_ = Now();
  if (!PurgeAll()) return false;
  const int length = writeBuffer_[1];
  int written = 0;
  for (int call = 0; call < kMaxWriteCalls && written < length; ++call) {
    const long n = port_->Write(writeBuffer_ + written, static_cast<size_t>(length - written));
    sendTick_ = Now();
    if (n < 0) break;
    written += static_cast<int>(n);
  }
  return written == length;
}

short CCommObj::ReadDirect() {
  size_t waiting = 0;
  if (LineFault(&waiting)) return link_code::kNoInterface;
  if (sendTick_ == 0) return link_code::kDone;
  if (TicksSince(sendTick_, Now()) < kReplyTimeoutMs) {
    const size_t room = kBufferSize - collected_;
    const size_t want = std::min(waiting, room);
    if (want > 0) {
      const long n = port_->Read(rawBuffer_ + collected_, want);
      if (n < 0) return link_code::kNoInterface;
      collected_ += static_cast<int>(n);
    }
    return link_code::kDone;
  }
  std::memcpy(rawBuffer_, kDirectTimeoutReply, sizeof kDirectTimeoutReply);
  collected_ = sizeof kDirectTimeoutReply;
  sendTick_ = 0;
  return link_code::kDone;
}

void CCommObj::ServiceDirectReceive() {
  if (directState_ != 0) return;
  const short result = ReadDirect();
  if (result != link_code::kDone) {
    if (transactionState_ == 2) transactionState_ = result;
    return;
  }
  if (transactionState_ != 2 || collected_ < 2 || collected_ != rawBuffer_[1]) return;
  sendTick_ = 0;
  const int length = collected_;
  if (discard_) {
    transactionState_ = 1;
    discard_ = false;
  } else if (expectPvMessage_ && length == 7) {
    const uint8_t* raw = rawBuffer_;
    const uint8_t value[5] = {raw[5], raw[4], raw[3], raw[2], raw[0]};
    std::memcpy(directPvValue, value, sizeof value);
    pvNewValue[0] = 1;
    expectPvMessage_ = false;
    // The transaction stays in state 2: the next tick completes it with the same bytes.
  } else {
    std::memcpy(replyBuffer_, rawBuffer_, length);
    transactionState_ = 3;
  }
}

void CCommObj::SetupDirect() {
  // As on the original line, none of these results is checked: a port that refuses one
  // setting is still probed, and the probe decides.
  port_->Purge(kPurgeAll);
  LineSettings settings;
  port_->GetLineSettings(&settings);
  settings = DirectLineSettings();
  port_->SetRts(true);
  port_->SetLineSettings(settings);
  PortTimeouts timeouts;
  timeouts.readInterval = 0xFFFFFFFFu;
  timeouts.readTotalMultiplier = 0;
  timeouts.readTotalConstant = 1000;
  timeouts.writeTotalMultiplier = 2;
  timeouts.writeTotalConstant = 0;
  port_->SetTimeouts(timeouts);
}

bool CCommObj::PurgeAll() { return port_->IsOpen() && port_->Purge(kPurgeAll); }

bool CCommObj::LineFault(size_t* waiting) {
  LineStatus status;
  // A closed port or one that cannot report its state counts as a faulty line.
  if (!port_->IsOpen() || !port_->ClearErrors(&status)) return true;
  if (waiting) *waiting = status.inQueue;
  return status.Troubled();
}
