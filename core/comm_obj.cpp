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

// Interface box.
constexpr uint32_t kBoxOpenSettleMs = 1000;      // before the initialisation chain
constexpr uint32_t kBoxInitModeSettleMs = 600;   // before the chain asks the mode
constexpr uint32_t kBoxReplySettleMs = 25;       // after a box command is written
constexpr uint32_t kBoxCollectRoundMs = 8;       // between collection rounds of a command
constexpr uint32_t kBoxAssembleRoundMs = 1;      // between rounds of a reply's assembly
constexpr uint32_t kBoxRecheckFailedMs = 10000;  // re-check period while the box is lost
constexpr int kBoxCommandRounds = 10;
constexpr int kBoxCommandRoundsNoInterface = 2;
constexpr int kUnsolicitedLimit = 4;   // unsolicited messages before a command gives up
constexpr int kEmptyReadLimit = 20;    // empty box reads in a row during a download
constexpr int kPlainTraceBytes = 14;
constexpr int kAssembledTraceBytes = 19;
constexpr int kWriteTraceBytes = 20;
constexpr uint8_t kInitControl = 2;
constexpr uint8_t kInitOption = 1;
constexpr uint8_t kOptionAsksInit = 2;  // a box that reports this option lost its settings

// Expected-reply markers noted by every box write.
constexpr uint8_t kWriteFirstBlock = 200;
constexpr uint8_t kWriteStreamBlock = 201;

// Status-bit texts: ROM, RAM, battery, and "Reserved Bit %1 Set" for the rest.
constexpr unsigned kStatusBitTextRom = 10001;
constexpr unsigned kStatusBitTextRam = 10002;
constexpr unsigned kStatusBitTextReserved = 10003;
constexpr unsigned kStatusBitTextBattery = 10004;

constexpr char kVersionUnknown[] = "xx.xx";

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

// Box failures that mean the port itself is gone: the box is then marked not usable.
bool IsPortFailure(short code) {
  return code == link_code::kBoxPortFailure601 || code == link_code::kBoxNoResponse ||
         code == link_code::kBoxWriteIncomplete || code == link_code::kBoxNoPort;
}

uint8_t WriteMarkerFor(const uint8_t* writeBuffer) {
  const uint8_t command = writeBuffer[1];
  const uint8_t* data = writeBuffer + 3;
  if (data[0] == 0x00 && data[1] == 0x00) return kWriteFirstBlock;
  if (data[0] == 0xB0 && data[1] == 0x02) return kWriteStreamBlock;
  switch (command) {
    case box::kTransmitter: return 202;
    case box::kQueryMode: return 203;
    case box::kQueryVersion: return 204;
    case box::kQueryStatus: return 205;
    case box::kSetOption: return 206;
    case box::kControl: return 208;
    case box::kQueryOption: return 209;
    default: return 0;
  }
}

// A box command's answer is searched for in a digital mode only after these markers.
bool MarkerAwaitsBoxCommand(uint8_t marker) {
  return (marker >= 203 && marker <= 206) || marker == 208 || marker == 209;
}

// label followed by count bytes as "%x %x ...", the form of the download trace.
std::string HexTrace(const char* label, const uint8_t* bytes, int count) {
  std::string text = label;
  char one[8];
  for (int i = 0; i < count; ++i) {
    std::snprintf(one, sizeof one, i == 0 ? "%x" : " %x", bytes[i]);
    text += one;
  }
  return text;
}

std::string BuildStatusBitText(int bit) {
  switch (bit) {
    case 0: return Host().LoadString(kStatusBitTextRom);
    case 1: return Host().LoadString(kStatusBitTextRam);
    case 8: return Host().LoadString(kStatusBitTextBattery);
    default: {
      std::string text = Host().LoadString(kStatusBitTextReserved);
      const size_t at = text.find("%1");
      if (at != std::string::npos) text.replace(at, 2, std::to_string(bit));
      return text;
    }
  }
}

}  // namespace

CCommObj::CCommObj() : CCommObj(nullptr) {}

CCommObj::CCommObj(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {
  if (!port_) port_ = std::make_unique<PosixSerialPort>();
  boxRecheckPeriodMs_ =
      static_cast<uint32_t>(Host().OptionNumber(kModemDiagCheckEntry, 1)) * 1000u;
  for (int bit = 0; bit < 16; ++bit) statusBitTexts_[bit] = BuildStatusBitText(bit);
  if (OpenDirect()) {
    directPresent_ = true;
    lineAnswer_ = 5;
    // The direct state stays 3: the interface becomes usable after three service ticks.
    // The port was just opened and probed, so the periodic direct re-open counts from now
    // rather than probing the same port again on the second tick.
    lastDirectReopenTick_ = Now();
  } else {
    short error = 0;
    if (OpenModem(error)) {
      boxPresent_ = true;
      boxState_ = 0;
    }
    // Neither answering is no error: the service tick keeps trying.
  }
  // The program starts its log after it has made the link: a reason the first opens found
  // is written again at the first retry.
  loggedOpenFailure_.clear();
}

CCommObj::~CCommObj() { ClosePort(); }

// One port holds one interface: the one that answered a re-open is the only one present,
// so the other's periodic re-opens do not take the port away from it.
void CCommObj::MarkDirectPresent() {
  EndHolds();
  DropDatabase();
  directPresent_ = true;
  directState_ = 0;
  lineAnswer_ = 5;
  boxPresent_ = false;
}

void CCommObj::MarkModemPresent() {
  EndHolds();
  DropDatabase();
  boxPresent_ = true;
  boxState_ = 0;
  directPresent_ = false;
}

// A present flag left standing here would keep the link on an interface the port no longer
// carries: the box re-check opens only the box and the direct re-open only probes for the
// direct interface, so after a change from one kind to the other the port would never be
// taken back, and a direct state stepped to 0 would show a working line on a closed port.
// Clearing both hands the port to the reconnect, which tries both kinds in turn.
void CCommObj::MarkNonePresent() {
  DropDatabase();
  directPresent_ = false;
  directState_ = 3;
  lineAnswer_ = 0;
  boxPresent_ = false;
  boxState_ = 3;
  // The port was just tried: the next attempt is the reconnect's, 10 s from now.
  lastReconnectTick_ = Now();
}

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
  ForgetAwaitedReply();
  if (!OpenNamedPort()) return false;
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

bool CCommObj::OpenNamedPort() {
  lastPortName_ = ReadPortName();
  if (port_->Open(lastPortName_)) {
    loggedOpenFailure_.clear();
    portHeldElsewhere_ = false;
    return true;
  }
  // A port that another program holds is otherwise only "No Serial" in the status bar: the
  // reason goes to the log, once until the port opens again (the link retries every 10 s).
  const PortError& failure = port_->LastError();
  portHeldElsewhere_ = failure.windowsCode == kWinErrorSharingViolation;
  if (failure.windowsCode == kWinErrorSharingViolation && failure.message != loggedOpenFailure_) {
    Host().AppendLog(failure.message);
    loggedOpenFailure_ = failure.message;
  }
  return false;
}

bool CCommObj::OpenModem(short& error) {
  std::string name = ReadPortName();
  if (port_->IsOpen() && boxState_ == 0 && !boxFailure_ && SamePortName(name, lastPortName_)) {
    return true;
  }
  if (!ClosePort()) return false;
  ForgetAwaitedReply();
  // The port no longer carries the direct interface's line set-up, and what the box's
  // start-up sends may reach a direct interface on it: the direct state is re-open pending,
  // so a direct open that follows (the Options command's fall-back to the direct interface)
  // sets the line up and probes again instead of taking the port as it stands.
  directState_ = 2;
  if (!OpenNamedPort()) {
    // A port that cannot be opened is a port failure: the re-check then marks the box not
    // usable instead of reporting a box that cannot be reached.
    error = link_code::kBoxNoPort;
    return false;
  }
  heldBackCount_ = 0;
  const short setup = SetupModemPort();
  if (setup != link_code::kDone) {
    error = setup;
    port_->Close();
    return false;
  }
  error = InitModemDelayed(true, kInitOption);
  return error == link_code::kDone;
}

short CCommObj::SetupModemPort() {
  PortTimeouts timeouts;
  timeouts.readInterval = 10;
  timeouts.readTotalMultiplier = 1;
  timeouts.readTotalConstant = 10;
  timeouts.writeTotalMultiplier = 10;
  timeouts.writeTotalConstant = 10;
  if (!port_->SetTimeouts(timeouts)) return link_code::kBoxSetTimeoutsFailed;
  LineSettings settings;
  if (!port_->GetLineSettings(&settings)) return link_code::kBoxGetStateFailed;
  settings = BoxLineSettings();
  // A pseudo-terminal has no DTR line; the box is powered from it only on a real port.
  port_->SetDtr(true);
  if (!port_->SetLineSettings(settings)) return link_code::kBoxSetStateFailed;
  port_->GetLineSettings(&settings);
  LineStatus status;
  port_->ClearErrors(&status);
  return link_code::kDone;
}

bool CCommObj::IsDirectConnected() const { return directPresent_ && directState_ != 3; }

bool CCommObj::IsModemConnected() const { return boxPresent_ && boxState_ != 3; }

short CCommObj::GetModemMode() {
  if (boxState_ != 0) modemMode_ = MODEM_MODE_NONE;
  return modemMode_;
}

short CCommObj::GetPortStatus() const {
  // Whatever the interface states say, a port the program does not hold carries no line.
  if (!port_->IsOpen()) return 5;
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

void CCommObj::StopSequence() {
  sequenceStep_ = 0;
  // A database stream cut off here hands the box's replies back to the ordinary reader.
  if (replyKind_ == 3 || replyKind_ == 5) replyKind_ = 6;
}

short CCommObj::AttachDevice(bool keep) {
  StopSequence();
  if ((directState_ != 0 && boxState_ != 0) || transactionState_ != 0) return 1;
  if (!keep) {
    database_.loaded = false;
    pv_.ClearFlags();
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
  // The identification and database sequence reads for the device object that started it
  // (its Upload or configuration command): with that object gone nobody takes its result,
  // and a sequence left running would go on sending its requests (with the interface box a
  // request goes out with no device object attached) after an aborted upload. It stops
  // here, as an attach stops it.
  StopSequence();
  return 0;
}

void CCommObj::ForgetAwaitedReply() {
  if (discard_) {
    // The reply of a device object gone away: nothing will come to be thrown away, and a
    // device object attached since waited only for that.
    discard_ = false;
    if (transactionState_ == 2) transactionState_ = 1;
  } else if (transactionState_ == 2) {
    // Its sender learns that no answer will come.
    transactionState_ = link_code::kReplyLost;
  }
  sendTick_ = 0;
  boxAwaitTick_ = 0;
  collected_ = 0;
}

CCommObj::RequestHold::RequestHold(CCommObj& link) : link_(link), opening_(link.portOpening_) { ++link_.holds_; }

CCommObj::RequestHold::~RequestHold() {
  if (Holding()) --link_.holds_;
}

bool CCommObj::RequestHold::Holding() const { return opening_ == link_.portOpening_; }

void CCommObj::DropDatabase() {
  database_.loaded = false;
  database_.Clear();
}

void CCommObj::EndHolds() {
  holds_ = 0;
  ++portOpening_;
}

short CCommObj::GetState() const {
  switch (transactionState_) {
    case 0: return LINK_NO_DEVICE;
    case 1:
      if (RequestsHeld()) {
        heldSender_ = true;
        return LINK_HOLDING;
      }
      return owner_ ? LINK_HELD : LINK_FREE;
    case 2: return LINK_SENT;
    case 3: return LINK_REPLY_READY;
    default: return transactionState_ >= 100 ? LINK_REPLY_READY : LINK_NO_DEVICE;
  }
}

void CCommObj::SetBusy(int flag) { owner_ = flag != 0; }

short CCommObj::Send(uint8_t* frame) {
  if (directState_ != 0 && boxState_ != 0) return link_code::kNoInterface;
  if (RequestsHeld()) return link_code::kNotFree;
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
  if (result == link_code::kDone) {
    transactionState_ = 2;
    ++traffic_;
  }
  return result;
}

short CCommObj::Receive(uint8_t* out) {
  // The caller's buffer holds 256 bytes.
  return ReceiveInto(out, 256);
}

short CCommObj::ReceiveInto(uint8_t* out, int capacity) {
  if (directState_ != 0 && boxState_ != 0) return link_code::kNoInterface;
  if (transactionState_ >= 100) {
    const short code = transactionState_;
    transactionState_ = 1;
    ++traffic_;
    return code;
  }
  if (transactionState_ != 3) return link_code::kNoReply;
  int count = 0;
  if (directPresent_) {
    count = replyBuffer_[1];
    std::memcpy(out, replyBuffer_, count);
  } else if (boxPresent_) {
    const bool streaming = replyKind_ == 3 || replyKind_ == 5;
    const int received = streaming ? collected_ : replyCount_;
    count = received + (replyKind_ == 3 ? 34 : 0);
    // The second stream's bytes lie at reply bytes 82 to 94, whatever its collected count.
    if (replyKind_ == 5 && received > 0) count = std::max(count, 95);
    count = std::min(count, capacity);
    if (replyKind_ == 0 || replyKind_ == 3 || replyKind_ == 5) {
      std::memcpy(out, replyBuffer_, count);
    } else {
      // The box response without its command byte: status, count, data, XOR, one zero.
      std::memcpy(out, replyBuffer_ + 1, count);
    }
  }
  if (count == 0) return link_code::kEmptyReply;
  transactionState_ = 1;
  ++traffic_;
  return link_code::kDone;
}

void CCommObj::ReleaseUnanswered() {
  const bool streaming = replyKind_ == 3 || replyKind_ == 5;
  StopSequence();
  owner_ = false;
  if (transactionState_ == 3 || transactionState_ >= 100) {
    transactionState_ = 1;
  } else if (transactionState_ == 2) {
    if (!streaming && (sendTick_ != 0 || boxAwaitTick_ != 0)) {
      // Its reception ends it within the reply time-out and throws it away.
      discard_ = true;
    } else {
      // A stream (the stopped sequence's), or a reply no time-out waits for any more.
      transactionState_ = 1;
      sendTick_ = 0;
      boxAwaitTick_ = 0;
    }
  }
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
  // Only the reply to this request can be the PV message: an earlier PV request whose reply
  // never came (it timed out, or came in another length) expects nothing any more.
  expectPvMessage_ = std::memcmp(writeBuffer_, kDirectPvRequest, sizeof kDirectPvRequest) == 0;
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
    pv_.StoreDirectPv(value);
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

// ---------------------------------------------------------------------------------------
// Interface box: periodic check

void CCommObj::ServiceBoxRecheck() {
  if ((transactionState_ != 0 && transactionState_ != 1) || owner_) return;
  const uint32_t period = boxState_ == 3 ? kBoxRecheckFailedMs : boxRecheckPeriodMs_;
  if (TicksSince(lastReconnectTick_, Now()) <= period) return;
  if (boxFailure_ || boxState_ == 3) {
    // The last response showed a box or line fault, or the box was lost: open it afresh.
    const bool hadFailure = boxFailure_;
    short error = 0;
    if (OpenModem(error)) {
      boxPresent_ = true;
      boxState_ = 0;
    } else if (IsPortFailure(error)) {
      boxState_ = 3;
    } else {
      if (hadFailure) boxFailure_ = false;
      return;
    }
    handshakeState_ = 708;
    ModemHandshake();
    if (hadFailure) boxFailure_ = false;
    return;
  }
  ModemHandshake();
}

void CCommObj::ModemHandshake() {
  switch (handshakeState_) {
    case 708: {
      short result = QueryModemOption();
      if (IsPortFailure(result)) {
        boxState_ = 3;
        short error = 0;
        if (OpenModem(error)) {
          boxPresent_ = true;
          boxState_ = 0;
          result = QueryModemOption();
          if (IsPortFailure(result)) boxState_ = 3;
        }
      }
      if (result == link_code::kDone) {
        boxPresent_ = true;
        boxState_ = 0;
        // A box that reports option 2 has lost its settings (its battery ran down): it is
        // initialised again before its mode is asked.
        if (boxOption_ != kOptionAsksInit || InitModemDelayed(true, kInitOption) == 0) {
          handshakeState_ = 702;
        }
      } else if (IsPortFailure(result)) {
        boxState_ = 3;
      }
      break;
    }
    case 702:
      handshakeState_ = QueryModemMode() == link_code::kDone ? 700 : 708;
      break;
    case 700:
      QueryModemStatus();
      handshakeState_ = 708;
      break;
    default:
      // No other state is ever set; should one appear, the check starts over.
      handshakeState_ = 708;
      return;
  }
  lastReconnectTick_ = Now();
}

// ---------------------------------------------------------------------------------------
// Interface box: box commands (one blocking exchange each)

void CCommObj::WrapModemFrame(uint8_t command) {
  frame_.BuildRequest(command, boxRequestData_, boxOption_, modemMode_);
  std::memset(writeBuffer_, 0, sizeof writeBuffer_);
  std::memcpy(writeBuffer_, frame_.Request(), box::kHalfSize);
}

short CCommObj::WriteModemFrame() {
  if (!port_->IsOpen()) return link_code::kDone;
  writeMarker_ = WriteMarkerFor(writeBuffer_);
  if (modemMode_ == MODEM_MODE_TESSEL4 || modemMode_ == MODEM_MODE_TESSEL6) {
    // In the digital modes the box sends values unasked; what waits now is dropped byte by
    // byte so that only the answer to this frame is collected.
    DropWaitingBytes();
  } else {
    port_->Purge(kPurgeTxClear | kPurgeRxClear);
    heldBackCount_ = 0;
  }
  const int length = writeBuffer_[0];
  int written = 0;
  for (int call = 0; call < kMaxWriteCalls && written < length; ++call) {
    const long n = port_->Write(writeBuffer_ + 1 + written, static_cast<size_t>(length - written));
    if (n < 0) break;
    written += static_cast<int>(n);
  }
  if (written < length) return link_code::kBoxWriteIncomplete;
  if (replyKind_ != 3 && replyKind_ != 5) {
    sendTick_ = Now();
    boxAwaitTick_ = sendTick_;
    collected_ = 0;
  }
  if (downloadActive) Host().AppendLog(HexTrace("\nBytes written:", writeBuffer_ + 1, kWriteTraceBytes));
  return link_code::kDone;
}

void CCommObj::DropWaitingBytes() {
  heldBackCount_ = 0;
  uint8_t byte = 0;
  // Bounded: a line that never stops talking must not hold the write up for ever.
  for (int i = 0; i < 4 * kBufferSize && port_->BytesWaiting() > 0; ++i) {
    if (port_->Read(&byte, 1) <= 0) break;
  }
}

short CCommObj::ModemExchange(uint8_t command, const uint8_t* data, uint8_t n) {
  // The line is cleared for the command's answer: a transmitter reply still awaited is lost.
  ForgetAwaitedReply();
  boxRequestData_[0] = n;
  if (n > 0) std::memcpy(boxRequestData_ + 1, data, n);
  WrapModemFrame(command);
  short result = WriteModemFrame();
  if (result != link_code::kDone) return result;
  const bool anyInterface = directPresent_ || boxPresent_;
  result = ReceiveModemReply(anyInterface ? kBoxCommandRounds : kBoxCommandRoundsNoInterface);
  if (result != link_code::kDone) return result;
  frame_.SetResponse(replyBuffer_, kBufferSize);
  int length = 0;
  GetReceivedLength(&length);
  frame_.SetResponseLength(static_cast<short>(length));
  int failure = 0;
  result = frame_.CheckResponse(command, boxOption_, modemMode_, &failure);
  boxFailure_ = failure != 0;
  if (result != link_code::kDone) return result;
  frame_.GetResponseData(boxResponseData_);
  return link_code::kDone;
}

short CCommObj::QueryModemOption() {
  const short result = ModemExchange(box::kQueryOption, nullptr, 0);
  if (result == link_code::kDone) boxOption_ = boxResponseData_[2];
  return result;
}

short CCommObj::SetModemOption(uint8_t value) {
  const short result = ModemExchange(box::kSetOption, &value, 1);
  if (result == link_code::kDone) boxOption_ = value;
  return result;
}

short CCommObj::QueryModemMode() {
  const short result = ModemExchange(box::kQueryMode, nullptr, 0);
  if (result != link_code::kDone) return result;
  switch (boxResponseData_[2]) {
    case 3: modemMode_ = MODEM_MODE_TESSEL6; break;
    case 2:
      // The 4-byte digital mode counts only for a box that was initialised (option 1).
      if (boxOption_ == 1) modemMode_ = MODEM_MODE_TESSEL4;
      break;
    default: modemMode_ = MODEM_MODE_ANALOG; break;
  }
  return result;
}

short CCommObj::QueryModemVersion() {
  modemVersion_ = kVersionUnknown;
  const short result = ModemExchange(box::kQueryVersion, nullptr, 0);
  if (result == link_code::kDone) {
    char text[16];
    std::snprintf(text, sizeof text, "%-2.2x.%-2.2x", boxResponseData_[2], boxResponseData_[3]);
    modemVersion_ = text;
  }
  return result;
}

short CCommObj::QueryModemStatus() {
  modemStatusWord_ = 0;
  const short result = ModemExchange(box::kQueryStatus, nullptr, 0);
  if (result == link_code::kDone) {
    modemStatusWord_ = static_cast<uint16_t>(boxResponseData_[2] * 256 + boxResponseData_[3]);
  }
  return result;
}

short CCommObj::SendModemControl(uint8_t value) {
  return ModemExchange(box::kControl, &value, 1);
}

short CCommObj::InitModem(uint8_t option) {
  short result = SendModemControl(kInitControl);
  if (result == link_code::kDone) result = QueryModemVersion();
  if (result == link_code::kDone) result = QueryModemStatus();
  if (result == link_code::kDone) result = SetModemOption(option);
  SleepMs(kBoxInitModeSettleMs);
  if (result == link_code::kDone) result = QueryModemMode();
  return result;
}

short CCommObj::InitModemDelayed(bool doIt, uint8_t option) {
  if (!doIt) return link_code::kDone;
  SleepMs(kBoxOpenSettleMs);
  return InitModem(option);
}

void CCommObj::GetModemStatusWord(short* out) const {
  *out = boxState_ != 0 ? static_cast<short>(-1) : static_cast<short>(modemStatusWord_);
}

short CCommObj::CheckModemReply() {
  frame_.SetResponse(replyBuffer_, kBufferSize);
  frame_.SetResponseLength(static_cast<short>(replyCount_));
  int failure = 0;
  // The response must echo the command of the frame that asked for it (write buffer byte 1,
  // behind the length): a response to another command is no answer to this request.
  const short result = frame_.CheckResponse(writeBuffer_[1], boxOption_, modemMode_, &failure);
  boxFailure_ = failure != 0;
  return result;
}

// ---------------------------------------------------------------------------------------
// Interface box: synchronous reception

int CCommObj::TakeModemBytes(uint8_t* out, int max, size_t portWaiting) {
  int count = std::min(heldBackCount_, max);
  if (count > 0) {
    std::memcpy(out, heldBack_, static_cast<size_t>(count));
    heldBackCount_ -= count;
    std::memmove(heldBack_, heldBack_ + count, static_cast<size_t>(heldBackCount_));
  }
  const size_t want = std::min(portWaiting, static_cast<size_t>(max - count));
  if (want > 0) {
    const long n = port_->Read(out + count, want);
    if (n < 0) return -1;
    count += static_cast<int>(n);
  }
  return count;
}

void CCommObj::HoldBack(const uint8_t* bytes, int count) {
  count = std::min(count, static_cast<int>(sizeof heldBack_) - heldBackCount_);
  if (count <= 0) return;
  // These bytes were read before the ones already held back.
  std::memmove(heldBack_ + count, heldBack_, static_cast<size_t>(heldBackCount_));
  std::memcpy(heldBack_, bytes, static_cast<size_t>(count));
  heldBackCount_ += count;
}

int CCommObj::CollectModemBytes(int rounds, uint8_t* out) {
  size_t waiting = 0;
  if (LineFault(&waiting)) return -link_code::kNoInterface;
  box::BoxResponseAssembler assembler;
  uint8_t chunk[box::kMaxResponse];
  for (int round = 0; round < rounds; ++round) {
    const int n = TakeModemBytes(chunk, box::kMaxResponse, waiting);
    if (n < 0) return -link_code::kNoInterface;
    int used = 0;
    while (used < n && !assembler.Complete()) assembler.Feed(chunk[used++]);
    HoldBack(chunk + used, n - used);
    if (assembler.Complete()) break;
    SleepMs(kBoxCollectRoundMs);
    if (LineFault(&waiting)) return -link_code::kNoInterface;
  }
  if (assembler.Count() == 0) return -link_code::kBoxNoResponse;
  std::memcpy(out, assembler.Bytes(), static_cast<size_t>(assembler.Count()));
  return assembler.Count();
}

short CCommObj::ReceiveModemReply(uint8_t rounds) {
  std::memset(replyBuffer_, 0, sizeof replyBuffer_);
  syncReceivedLength_ = 0;
  if (!port_->IsOpen()) return link_code::kBoxNoPort;
  SleepMs(kBoxReplySettleMs);
  const short result = (modemMode_ == MODEM_MODE_NONE || modemMode_ == MODEM_MODE_ANALOG)
                           ? ReceiveAnalog(rounds)
                           : ReceiveDigital(rounds);
  return result;
}

short CCommObj::ReceiveAnalog(int rounds) {
  if (sendTick_ == 0) return link_code::kDone;
  uint8_t stored[box::kMaxResponse] = {};
  const int count = CollectModemBytes(rounds, stored);
  if (count < 0) return static_cast<short>(-count);
  sendTick_ = 0;
  boxAwaitTick_ = 0;
  std::memcpy(replyBuffer_, stored, static_cast<size_t>(count));
  syncReceivedLength_ = stored[2] + 4;
  return link_code::kDone;
}

short CCommObj::ReceiveDigital(int rounds) {
  const uint32_t start = Now();
  int unsolicited = 0;
  for (;;) {
    uint8_t stored[box::kMaxResponse] = {};
    const int count = CollectModemBytes(rounds, stored);
    if (count < 0) return static_cast<short>(-count);
    if (MarkerAwaitsBoxCommand(writeMarker_)) {
      int length = 0;
      const int at = box::FindBoxCommandResponse(stored, count, &length);
      if (at >= 0) {
        std::memcpy(replyBuffer_, stored + at, static_cast<size_t>(length));
        syncReceivedLength_ = length;
        sendTick_ = 0;
        boxAwaitTick_ = 0;
        return link_code::kDone;
      }
    }
    if (box::HoldsUnsolicitedMessage(stored, count) && ++unsolicited >= kUnsolicitedLimit) {
      return box::kNoGoodResponse;
    }
    // A line that keeps sending bytes that are neither the answer nor value messages must
    // not hold the program for ever: the reply time-out applies here as well.
    if (TicksSince(start, Now()) >= kReplyTimeoutMs) return link_code::kBoxNoResponse;
  }
}

// ---------------------------------------------------------------------------------------
// Interface box: transactions

short CCommObj::SendModem(uint8_t* frame) {
  const int n = frame[1];
  // The XOR goes to frame byte n + 2, which must lie inside the caller's 256 bytes.
  if (n + 2 >= 256) return link_code::kBoxWriteIncomplete;
  const uint8_t command = frame[0];
  switch (command) {
    case box::kSetOption:
    case box::kQueryOption:
    case box::kQueryMode:
    case box::kQueryVersion:
    case box::kQueryStatus: break;
    case box::kControl: frame[3] = frame[2]; break;
    default:
      frame[0] = box::kTransmitter;
      frame[n + 2] = n >= 1 ? box::Xor(frame + 3, static_cast<size_t>(n - 1)) : 0;
      break;
  }
  boxRequestData_[0] = static_cast<uint8_t>(n);
  std::memcpy(boxRequestData_ + 1, frame + 3, static_cast<size_t>(n));
  // The line is cleared for this request's answer (WriteModemFrame): a reply still awaited
  // for a device object gone away is lost with it.
  ForgetAwaitedReply();
  WrapModemFrame(frame[0]);
  if (modemMode_ == MODEM_MODE_ANALOG && replyKind_ != 0 &&
      ((Host().OnlineDocument() && boxChecksEnabled) || downloadActive)) {
    // The analog box needs a quiet line between a response and the next request.
    const uint32_t quiet = TicksSince(lastReceiveTick, Now());
    if (quiet < kAnalogSendGapMs) SleepMs(kAnalogSendGapMs - quiet);
  }
  return WriteModemFrame();
}

short CCommObj::TraceModemRead(const uint8_t* bytes, int formatCount, int count, bool awaited) {
  if (!downloadActive) return link_code::kDone;
  Host().AppendLog(HexTrace("\nBytes read:", bytes, formatCount));
  if (count > 0) {
    emptyReadCount = 0;
  } else if (awaited) {
    // Only reads made while an answer is awaited count, not every empty read of a download:
    // counting the reads between requests as well would let a quiet time of more than 20
    // ticks (the pacing gate, the 15 s after a download) fail the next request at its first
    // read, before the device could answer. A download that sends nothing at all therefore
    // never meets this limit; the device object's no-answer bound ends it instead
    // (CDevObj::Poll, kNoAnswerMs).
    if (emptyReadCount >= kEmptyReadLimit) return link_code::kWriteFailed;
    ++emptyReadCount;
  }
  return link_code::kDone;
}

short CCommObj::ReadModem(int rounds) {
  size_t waiting = 0;
  if (LineFault(&waiting)) return link_code::kNoInterface;
  if ((modemMode_ == MODEM_MODE_TESSEL4 || modemMode_ == MODEM_MODE_TESSEL6) &&
      (replyKind_ == 3 || replyKind_ == 5)) {
    // The database sequence's stream (core/sequence_stream.cpp).
    return ReadStream(rounds);
  }
  if (sendTick_ == 0) {
    std::memset(rawBuffer_, 0, sizeof rawBuffer_);
    const int n = TakeModemBytes(rawBuffer_, box::kMaxResponse, waiting);
    if (n < 0) return link_code::kNoInterface;
    collected_ = n;
    return TraceModemRead(rawBuffer_, kPlainTraceBytes, n, false);
  }
  if (TicksSince(sendTick_, Now()) >= kReplyTimeoutMs) {
    collected_ = 0;
    sendTick_ = 0;
    return link_code::kBoxNoResponse;
  }
  box::BoxResponseAssembler assembler;
  uint8_t chunk[box::kMaxResponse];
  int chunkCount = 0;
  int used = 0;
  for (int round = 0; round < rounds; ++round) {
    if (round > 0 && LineFault(&waiting)) return link_code::kNoInterface;
    chunkCount = TakeModemBytes(chunk, box::kMaxResponse, waiting);
    if (chunkCount < 0) return link_code::kNoInterface;
    used = 0;
    while (used < chunkCount && !assembler.Complete()) assembler.Feed(chunk[used++]);
    if (assembler.Complete() || assembler.Count() == 0) break;
    SleepMs(kBoxAssembleRoundMs);
  }
  uint8_t collected[2 * box::kMaxResponse] = {};
  int count = assembler.Count();
  std::memcpy(collected, assembler.Bytes(), static_cast<size_t>(count));
  // A response right behind an unsolicited message replaces it.
  if (used < chunkCount) {
    std::memcpy(collected + count, chunk + used, static_cast<size_t>(chunkCount - used));
    int length = 0;
    const int at = box::FindResponseAfterUnsolicited(collected, count + chunkCount - used, &length);
    if (at >= 0 && at + length <= count + chunkCount - used) {
      std::memmove(collected, collected + at, static_cast<size_t>(length));
      used += at + length - count;
      count = length;
    }
    HoldBack(chunk + used, chunkCount - used);
  }
  if (count > 0 && collected[0] == box::kControl) count = std::min(count, 4);
  count = std::min(count, kBufferSize - collected_);
  std::memcpy(rawBuffer_ + collected_, collected, static_cast<size_t>(count));
  collected_ += count;
  if (collected_ > 0) {
    lastReceiveTick = Now();
    sendTick_ = 0;
  }
  return TraceModemRead(collected, kAssembledTraceBytes, count, true);
}

void CCommObj::StoreUnsolicitedValue() {
  const uint8_t* value = rawBuffer_ + 3;
  const int target = box::UnsolicitedValueTarget(value[0]);
  if (target == box::kTargetSv) {
    pv_.StoreSv(value);
  } else if (target != 0) {
    pv_.StorePv(target, value);
  }
}

void CCommObj::ServiceModemReceive() {
  if (boxState_ != 0) return;
  const short result = ReadModem(replyKind_ == 0 ? kBoxReadRoundsFirstBlock : kBoxReadRounds);
  // The reply of a device object that went away is thrown away when it comes.
  auto discardReply = [this] {
    if (transactionState_ == 2 || transactionState_ == 3 || transactionState_ >= 100) {
      transactionState_ = 1;
    }
    discard_ = false;
    abandoned_ = true;
  };
  const bool streaming = replyKind_ == 3 || replyKind_ == 5;
  if (result != link_code::kDone) {
    // A read that failed (not a stream still collecting) also ends the wait for a reply to
    // be thrown away, whatever its first byte: a code left for a device object that never
    // sent would wait for ever for somebody to collect it.
    if (discard_ && (rawBuffer_[0] == 0 || result != link_code::kStreamIncomplete)) {
      discardReply();
      collected_ = 0;
    } else if (transactionState_ == 2) {
      transactionState_ = result;
      boxAwaitTick_ = 0;
    }
    return;
  }
  if (collected_ <= 1) {
    // The end of a database stream without data: the sequence resynchronises.
    if (replyKind_ == 3 || (replyKind_ == 5 && !streamComplete_)) {
      transactionState_ = 0;
      return;
    }
  } else if (collected_ == rawBuffer_[2] + 4 || streaming) {
    const uint8_t command = rawBuffer_[0];
    if (command == box::kTransmitter || command == box::kSetOption ||
        command == box::kQueryOption || command == box::kQueryMode ||
        command == box::kQueryVersion || command == box::kQueryStatus ||
        command == box::kControl) {
      sendTick_ = 0;
      boxAwaitTick_ = 0;
      if (discard_) {
        discardReply();
      } else {
        std::memset(replyBuffer_, 0, sizeof replyBuffer_);
        std::memcpy(replyBuffer_, rawBuffer_, static_cast<size_t>(collected_));
        // The reply keeps its own length: idle reads before the parameter takes it (the
        // poll gate holds polls for seconds after an analog reply) empty the raw count.
        replyCount_ = collected_;
        if (transactionState_ == 2) transactionState_ = 3;
      }
    } else if (command == box::kUnsolicited) {
      if (discard_) {
        discardReply();
        collected_ = 0;
      }
      if (rawBuffer_[1] == 0 && (rawBuffer_[2] == 4 || rawBuffer_[2] == 6)) {
        modemMode_ = rawBuffer_[2] == 4 ? MODEM_MODE_TESSEL4 : MODEM_MODE_TESSEL6;
        lastUnsolicitedTick_ = Now();
        // A finished database stream goes to the reply buffer behind 34 bytes; every
        // other message carries a process value.
        if (replyKind_ == 3) {
          std::memcpy(replyBuffer_ + 34, streamBytes_, sizeof streamBytes_);
        } else if (replyKind_ == 5) {
          std::memcpy(replyBuffer_ + 82, streamBytes_ + 48, 13);
        } else {
          StoreUnsolicitedValue();
        }
      }
    }
  }
  if (streaming && transactionState_ == 2) transactionState_ = 3;
  // A reply whose first bytes came and whose rest never does ends like one that never
  // came at all; one to be thrown away (a device object attached since waits for it) ends
  // the wait: a code left for a device object that never sent would wait for ever for
  // somebody to collect it.
  if (transactionState_ == 2 && !streaming && boxAwaitTick_ != 0 &&
      TicksSince(boxAwaitTick_, Now()) >= kReplyTimeoutMs) {
    if (discard_) {
      discardReply();
    } else {
      transactionState_ = link_code::kBoxNoResponse;
    }
    boxAwaitTick_ = 0;
    sendTick_ = 0;
  }
}

// ---------------------------------------------------------------------------------------
// Value cache

short CCommObj::SetCachedText(const std::string& text, short status, unsigned short id) {
  if (!ValueCache::ValidId(id)) return link_code::kNoSuchParameter;
  cache_.SetText(id, text, status);
  return link_code::kDone;
}

short CCommObj::SetCachedNumber(double value, short status, unsigned short id) {
  if (!ValueCache::ValidId(id)) return link_code::kNoSuchParameter;
  cache_.SetNumber(id, value, status);
  return link_code::kDone;
}

short CCommObj::SetCachedChoice(short choice, short status, unsigned short id) {
  if (!ValueCache::ValidId(id)) return link_code::kNoSuchParameter;
  cache_.SetChoice(id, choice, status);
  return link_code::kDone;
}

short CCommObj::GetCachedText(std::string* out, short* status, unsigned short id) const {
  if (!ValueCache::ValidId(id)) return link_code::kNoSuchParameter;
  *out = cache_.Text(id);
  *status = cache_.Status(id);
  return link_code::kDone;
}

short CCommObj::GetCachedNumber(double* out, short* status, unsigned short id) const {
  if (!ValueCache::ValidId(id)) return link_code::kNoSuchParameter;
  *out = cache_.Number(id);
  *status = cache_.Status(id);
  return link_code::kDone;
}

short CCommObj::GetCachedChoice(short* out, short* status, unsigned short id) const {
  if (!ValueCache::ValidId(id)) return link_code::kNoSuchParameter;
  *out = cache_.Choice(id);
  *status = cache_.Status(id);
  return link_code::kDone;
}
