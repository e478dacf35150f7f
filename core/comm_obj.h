#pragma once
// CCommObj: the serial link to a transmitter. It owns the PC's serial port, finds the
// direct interface (or the interface box) on it, and carries one request/reply transaction
// at a time for the parameters. Nothing runs on its own: every step happens inside
// ServiceLink, which the main window's 165 ms timer and synchronous waits call.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/database_image.h"
#include "core/link_types.h"
#include "core/modem_frames.h"
#include "core/value_cache.h"

class CDevObj;
class SerialPort;

class CCommObj {
 public:
  // Opens the port named by the "Linkbox" setting on the system's serial port and clock.
  CCommObj();
  // Uses the given port (tests pass a fake port); nullptr means the system's serial port.
  // Time is measured with the clock in force (platform/clock.h).
  explicit CCommObj(std::unique_ptr<SerialPort> port);
  ~CCommObj();
  CCommObj(const CCommObj&) = delete;
  CCommObj& operator=(const CCommObj&) = delete;

  // --- Port and interfaces ---------------------------------------------------------
  // Opens the port for the direct interface and probes it; true when it answered.
  bool OpenDirect();
  // Opens the port for the interface box and initialises it; error receives the box code.
  bool OpenModem(short& error);
  // Closes the port; false (handle kept) when closing fails.
  bool ClosePort();
  // After a successful OpenDirect or OpenModem by the application (the Options command
  // re-opening the port): that interface is present and usable at once (state 0), and
  // the other one is no longer present (one port holds one interface). The database image
  // of the last upload is dropped: it was read from the transmitter on the port as it was.
  void MarkDirectPresent();
  void MarkModemPresent();
  // After the Options command's re-open found no interface on the port (another program
  // holds it, or nothing answers): neither interface is present any more, so the service
  // tick's reconnect tries the direct interface and then the box every 10 s, as at a start
  // without an answering interface. The database image of the last upload is dropped.
  void MarkNonePresent();
  bool IsDirectConnected() const;
  bool IsModemConnected() const;
  short GetModemMode();
  // Records the box mode a communication-mode change has switched the box to.
  void SetModemMode(short mode) { modemMode_ = mode; }
  // Direct present: GetDirectState; box present: 0 usable, else 5; no interface or the
  // port not open: 5.
  short GetPortStatus() const;
  // 0 usable, 2 line failure, 5 otherwise.
  short GetDirectState() const;
  // Direct-interface line check: 5 when the line shows no error, 0 otherwise.
  short CheckLineErrors();
  // False while the box is analog and fewer than 2200 ms passed since bytes last arrived.
  bool IsSendGapElapsed() const;

  // --- Transaction -------------------------------------------------------------------
  // A device object announces itself. Answers 0, or 1 when no interface is usable or
  // another device object is attached.
  short AttachDevice(bool keep);
  // The device object goes away (the identification and database sequence, which reads for
  // it, stops). Answers 0, or 1 when none was attached.
  short DetachDevice();
  // LINK_HOLDING in place of LINK_FREE and LINK_HELD while requests are held.
  short GetState() const;
  void SetBusy(int flag);
  // Holds new requests for as long as it lives: a request already sent still gets its reply,
  // but every sender finds the link not free (LINK_HOLDING) and waits at its next request,
  // and the identification and database sequence waits at its next send step. The
  // communication dialogs hold requests while they ask whether to abort. Holds are counted,
  // so each holder ends only its own; the link is held while any is. A port change (the
  // application's open of the port, MarkDirectPresent or MarkModemPresent) ends every hold:
  // what was held belonged to the transaction on the port as it was, and the link on the
  // new port starts free. A hold ended that way releases nothing when its holder lets go.
  class RequestHold {
   public:
    explicit RequestHold(CCommObj& link);
    ~RequestHold();
    RequestHold(const RequestHold&) = delete;
    RequestHold& operator=(const RequestHold&) = delete;
    // False once a port change ended it.
    bool Holding() const;

   private:
    CCommObj& link_;
    unsigned opening_;
  };
  bool RequestsHeld() const { return holds_ > 0; }
  // True when a sender found the link held (GetState answered LINK_HOLDING) since this was
  // last asked: something waits at the hold to send its next request.
  bool TakeHeldSender() {
    const bool seen = heldSender_;
    heldSender_ = false;
    return seen;
  }
  // Starts a transaction with the request frame (byte 1 = total length).
  // 0 sent; 121 no interface usable; 114 transaction not free (or requests held); 106 the
  // write failed.
  short Send(uint8_t* frame);
  // Hands back the reply into out (at least 256 bytes).
  // 0 done; 115 nothing ready; 51 empty reply; 121 no interface usable; or the failure
  // code that reception left for the transaction (121 line error, 602 box time-out, ...).
  short Receive(uint8_t* out);
  // One service tick: reception, reconnect, box re-check, direct re-open, sequence step.
  void ServiceLink();

  // Requests sent, replies (or result codes) handed back and quiet times the device asked
  // for so far: a count that changes whenever the link shows that an operation is not
  // simply left without an answer, for a caller that watches whether it does.
  uint32_t TrafficCount() const { return traffic_; }
  // A quiet time the device asked for, or another deliberate wait, holds an operation now
  // (nothing is due from the transmitter meanwhile).
  void NoteDeliberateWait() { ++traffic_; }
  // What operations that got no answer for longer than any quiet time a device asks for
  // leave on the link (CDevObj's no-answer bound) ends: the identification and database
  // sequence stops, a reply or code that nobody collected is dropped, a reply still
  // awaited within its time-out is thrown away when it comes (one whose time-out no longer
  // runs is given up at once), and nobody holds the link any more. Held requests stay held.
  void ReleaseUnanswered();

  // One read from the present interface (direct or box); 0 with no interface.
  short ReadAvailable();
  // Writes the write buffer to the direct interface: 0, or 106 when the write fails.
  short SendDirectFrame();
  // Waits until more than ms milliseconds have passed on the link's clock.
  void BusyWait(unsigned ms);
  static void CopyBytes(const uint8_t* source, uint8_t* destination, unsigned short count);

  // --- Interface box -------------------------------------------------------------------
  // Box commands, each one blocking exchange. Every one answers 0 or a failure code: 105,
  // 250-254, 260-264 (the box's response, see CModemFrame::CheckResponse), 121 line fault,
  // 265 four unsolicited messages and no answer, 602 nothing received, 603 write
  // incomplete, 610 no port.
  short QueryModemOption();                // command 4: the option byte
  short SetModemOption(uint8_t value);     // command 3
  short QueryModemMode();                  // command 5: ModemMode
  short QueryModemVersion();               // command 7: the firmware version text
  short QueryModemStatus();                // command 8: the status word
  short SendModemControl(uint8_t value);   // command 10
  // The initialisation chain: control 2, version, status, option, 600 ms, mode. The first
  // failure ends it and is answered.
  short InitModem(uint8_t option);
  // doIt false: 0 at once; else a 1000 ms pause, then InitModem.
  short InitModemDelayed(bool doIt, uint8_t option);
  // One step of the periodic box check: option, mode, status, option, ...
  void ModemHandshake();
  // Synchronous reception of one box response within the round budget (8 ms rounds).
  short ReceiveModemReply(uint8_t rounds);
  void GetReceivedLength(int* out) const { *out = syncReceivedLength_; }
  // The status word; -1 while the box is not usable.
  void GetModemStatusWord(short* out) const;
  void GetModemVersion(std::string* out) const { *out = modemVersion_; }
  // The text for a status-word bit (0 to 15), built when the link was constructed.
  const std::string& StatusBitText(int bit) const { return statusBitTexts_[bit & 15]; }
  // The box response check of a transmitter reply just received: the link's reply must
  // echo the command of the frame sent, and is checked with the option byte and ModemMode
  // (a response to another command answers 252); a box or line
  // fault is kept so the next re-check re-opens the port. Answers as
  // CModemFrame::CheckResponse.
  short CheckModemReply();
  uint8_t ModemOption() const { return boxOption_; }
  uint8_t WriteMarker() const { return writeMarker_; }
  bool BoxFailure() const { return boxFailure_; }
  short HandshakeState() const { return handshakeState_; }
  CModemFrame& ModemFrame() { return frame_; }
  // What the last box command answered after its command byte: status, count, data.
  const uint8_t* ModemResponseData() const { return boxResponseData_; }

  // --- Identification and database sequence (one step per service tick) --------------
  // Stores the mode (0 upload, 1 temperature sensor/output change, 2 multivariable sensor
  // change, 3 algorithm change, 4 data recovery); an idle sequence starts.
  void StartSequence(short mode);
  // SequenceState of the sequence; with reset, a done or failed sequence goes back to idle.
  short GetSequenceState(bool reset);
  // Expected number of steps for progress bars (0 while idle or finished).
  int GetSequenceSteps() const;
  // The device kind the sequence decided (1 to 7), 0 before.
  short GetDeviceKind() const { return deviceKind_; }
  // The status check of the reply in the sequence's buffer: 0, or a failure code.
  short CheckSequenceReply();
  // The item being read (a string id) and its text, for the communication dialogs.
  unsigned GetProgressTextId() const { return progressText_; }
  std::string GetProgressText() const;
  short SequenceStep() const { return sequenceStep_; }
  short SequenceBoxMode() const { return sequenceBoxMode_; }
  uint8_t ReplyKind() const { return replyKind_; }

  // --- Value cache (706 entries by parameter id) ----------------------------------------
  // Each answers 0, or 51 (nothing stored or read) for an id above 705.
  short SetCachedText(const std::string& text, short status, unsigned short id);
  short SetCachedNumber(double value, short status, unsigned short id);
  short SetCachedChoice(short choice, short status, unsigned short id);
  short GetCachedText(std::string* out, short* status, unsigned short id) const;
  short GetCachedNumber(double* out, short* status, unsigned short id) const;
  short GetCachedChoice(short* out, short* status, unsigned short id) const;

  // --- Database image --------------------------------------------------------------------
  bool IsDatabaseLoaded() const { return database_.loaded; }
  // Address of image byte n (callers read one or several bytes from it).
  const uint8_t* GetDatabaseByte(unsigned short n) const { return database_.Byte(n); }
  // True when the presence bits of bytes first to first+count-1 are all set (count 0: true).
  bool TestDatabaseBits(unsigned short first, unsigned short count) const {
    return database_.TestBits(first, count);
  }
  DatabaseImage& Database() { return database_; }

  // --- PV values and flags (p = 1 to 4; the queries also take 0 for "any") ---------------
  bool IsOutputMode(int p) const { return pv_.IsOutputMode(p); }
  void SetOutputMode(int p) { pv_.SetOutputMode(p); }
  void ClearOutputMode(int p) { pv_.ClearOutputMode(p); }
  bool IsInputMode(int p) const { return pv_.IsInputMode(p); }
  void SetInputMode(int p) { pv_.SetInputMode(p); }
  void ClearInputMode(int p) { pv_.ClearInputMode(p); }
  bool IsPvAlert(int p) const { return pv_.IsPvAlert(p); }
  void SetPvAlert(int p) { pv_.SetPvAlert(p); }
  void ClearPvAlert(int p) { pv_.ClearPvAlert(p); }
  // A magnetic flow meter's digital output forced by Set Digital Output Mode.
  bool IsDigitalOutputMode() const { return pv_.IsDigitalOutputMode(); }
  void SetDigitalOutputMode(bool forced) { pv_.SetDigitalOutputMode(forced); }
  // A magnetic flow meter's excitation check or correct mode, as its replies and its detail
  // status tell it (PvStore::Excitation).
  PvStore::Excitation ExcitationOf(ExcitationMode mode) const { return pv_.ExcitationOf(mode); }
  void SetExcitationMode(ExcitationMode mode, bool held) { pv_.SetExcitationMode(mode, held); }
  void SetExcitationFlag(bool set) { pv_.SetExcitationFlag(set); }
  // Whether the transmitter holds PV p (0: any PV) in that mode; the digital output and the
  // excitation modes are the meter's, whatever p. An excitation mode the meter is known to be
  // in is held as itself; kExcitationEither while the status alone says that it is in one.
  bool IsHeld(HeldMode mode, int p) const {
    switch (mode) {
      case HeldMode::kOutput: return IsOutputMode(p);
      case HeldMode::kInput: return IsInputMode(p);
      case HeldMode::kDigitalOutput: return IsDigitalOutputMode();
      case HeldMode::kExcitationCheck: return ExcitationOf(ExcitationMode::kCheck) == PvStore::Excitation::kOn;
      case HeldMode::kExcitationCorrect: return ExcitationOf(ExcitationMode::kCorrect) == PvStore::Excitation::kOn;
      case HeldMode::kExcitationEither: return pv_.IsExcitationModeUnnamed();
    }
    return false;
  }
  // Unsolicited values: each answers its new-value flag as it was and clears it.
  short TakePvOutputValue(uint8_t out[4], unsigned short p) { return pv_.TakePv(out, p); }
  short TakeDirectPvValue(uint8_t out[5], unsigned short p) { return pv_.TakeDirectPv(out, p); }
  short TakeSvValue(uint8_t out[4]) { return pv_.TakeSv(out); }
  PvStore& Pv() { return pv_; }

  uint8_t GetDownloadDeviceType() const { return downloadDeviceType_; }
  void SetDownloadDeviceType(uint8_t type) { downloadDeviceType_ = type; }

  // --- Flags that other parts set on the link and that the link reads ---------------
  bool downloadActive = false;     // a configuration download runs: traces, empty-read limit
  bool boxChecksEnabled = true;    // periodic box checks allowed
  bool pvMonitor = false;          // a PV monitor dialog is open
  bool longPostDownloadWait = false;
  bool shortPostDownloadWait = false;
  bool quietAsked = false;
  bool extra2000 = false;
  bool extra10000 = false;
  bool pollGate = false;           // one further gate flag of the device object's poll
  uint32_t lastReceiveTick = 0;    // when box bytes last arrived (the quiet-time stamp)
  int emptyReadCount = 0;          // consecutive empty box reads during a download
  int deviceBusyRetries = 0;       // the parameters' write retry count

  // --- Read-only views for callers and tests -----------------------------------------
  short TransactionState() const { return transactionState_; }
  short DirectStateWord() const { return directState_; }
  short BoxStateWord() const { return boxState_; }
  // The box values as last read, whatever the box state (GetModemMode and
  // GetModemStatusWord answer 0 and -1 while the box is not usable): the Modem
  // Diagnostics dialog shows them as they stand.
  short KeptModemMode() const { return modemMode_; }
  uint16_t KeptModemStatusWord() const { return modemStatusWord_; }
  bool DirectPresent() const { return directPresent_; }
  bool BoxPresent() const { return boxPresent_; }
  bool Abandoned() const { return abandoned_; }
  const std::string& LastPortName() const { return lastPortName_; }
  // True when the last open of the port failed because another program holds it. The
  // status bar shows such a port only as "No Serial"; the application tells the user why
  // after its own opens (start-up, Options), not at the link's retries.
  bool PortHeldElsewhere() const { return portHeldElsewhere_; }

 private:
  static constexpr int kBufferSize = 512;

  std::string ReadPortName() const;
  // A port change: every RequestHold standing ends.
  void EndHolds();
  // A port change: the database image read on the port as it was belongs to the transmitter
  // that was there, which another may have replaced; no device object made from now on may
  // take it for its own (CDevObj::HeldImage), and nothing reads it as the device's.
  void DropDatabase();
  // The sequence back to idle (an attach or a detach).
  void StopSequence();
  // The reply the transaction awaits is lost (the port is opened anew, or the line cleared
  // for another frame): a sender that awaits it is answered kReplyLost; a device object
  // attached while a detached one's reply was on its way no longer waits for it. The reply
  // timers stop.
  void ForgetAwaitedReply();
  // Opens the port named by the setting now, kept as the name of the last open; false when
  // it cannot be opened (a port in use by another program is logged).
  bool OpenNamedPort();
  uint32_t Now() const;
  void SetupDirect();
  bool WriteDirect();
  short ReadDirect();
  bool PurgeAll();
  // Clears the line errors; true when an error, hold flag or unsent output is present (or
  // the port cannot tell). waiting receives the bytes received and not yet read.
  bool LineFault(size_t* waiting);
  void DirectStateStep();
  void ServiceDirectReceive();
  void ServiceModemReceive();
  short ReadModem(int rounds);
  short SendModem(uint8_t* frame);
  void ServiceBoxRecheck();
  // The sequence (core/sequence*.cpp).
  void RunSequence();
  void RunSequenceCommon();
  void RunSequenceModem();
  void RunSequenceKind1();
  void RunSequenceKind2();
  void RunSequenceKind3();
  void RunSequenceKind4();
  void RunSequenceKind5();
  void RunSequenceKind6();
  void RunSequenceDirect();
  // One tick of the item list of a kind, when the step belongs to it.
  void RunItemList(int kind);
  // The send step of a request in the sequence's buffer: false when it must wait.
  bool SequenceSendReady() const;
  // The receive step's common part: true with a reply in the sequence's buffer, whose
  // check result goes to *check; false when nothing came yet or the step moved on.
  bool SequenceReceive(short* check, bool box);
  // 105 or 109 (or any code with retryAll): back to sendStep up to three times, then 999.
  void RetryOrFail(short check, int sendStep, bool retryAll = false);
  void SequenceDone();
  void MarkTesselImage(int kind);
  // Starts a Tessel stream (reply kind 3 or 5) with its state cleared.
  void ResetStream(uint8_t kind);
  // One read of the Tessel stream: 0 (complete, or ended without data: collected 0) or 2.
  short ReadStream(int rounds);
  // The reply handed to out, at most capacity bytes (Receive uses 256).
  short ReceiveInto(uint8_t* out, int capacity);
  // Box port: line setup (0, or 605, 608, 609), frame building and writing.
  short SetupModemPort();
  void WrapModemFrame(uint8_t command);
  short WriteModemFrame();
  // One synchronous box command: [n][data] wrapped, written, answered and checked.
  short ModemExchange(uint8_t command, const uint8_t* data, uint8_t n);
  // Byte collection of the synchronous reception into out (at least box::kMaxResponse
  // bytes): the count stored, or -121 / -602.
  int CollectModemBytes(int rounds, uint8_t* out);
  short ReceiveAnalog(int rounds);
  short ReceiveDigital(int rounds);
  // Reads up to max box bytes: those held back from an earlier read first, then the port's
  // (portWaiting of them are known to wait). Answers the count, or -1 when a read failed.
  int TakeModemBytes(uint8_t* out, int max, size_t portWaiting);
  // Bytes read from the port that belong to the next response are held back, never lost.
  void HoldBack(const uint8_t* bytes, int count);
  void DropWaitingBytes();
  // The download trace of a box read and the empty-read limit: 0, or 106. Only a read
  // made while an answer is awaited counts as empty; one between requests (during the
  // quiet times a download asks for) finds nothing because nothing is due. A download that
  // sends nothing is ended by the device object's no-answer bound instead.
  short TraceModemRead(const uint8_t* bytes, int formatCount, int count, bool awaited);
  void StoreUnsolicitedValue();

  std::unique_ptr<SerialPort> port_;

  // Port and interfaces.
  std::string lastPortName_;
  std::string loggedOpenFailure_;  // the open failure last written to the log
  bool portHeldElsewhere_ = false;
  bool directPresent_ = false;
  short directState_ = 3;
  short lineAnswer_ = 0;
  bool boxPresent_ = false;
  short boxState_ = 3;
  bool boxFailure_ = false;

  // Transaction.
  short transactionState_ = 0;
  bool owner_ = false;
  // Holds of RequestHold now standing, and the count of port changes (each ends them).
  int holds_ = 0;
  unsigned portOpening_ = 0;
  mutable bool heldSender_ = false;
  bool discard_ = false;
  bool abandoned_ = false;
  uint32_t sendTick_ = 0;
  int collected_ = 0;
  int replyCount_ = 0;  // length of the box reply waiting in replyBuffer_
  uint32_t traffic_ = 0;  // TrafficCount
  bool expectPvMessage_ = false;

  // Buffers.
  uint8_t writeBuffer_[kBufferSize] = {};
  uint8_t rawBuffer_[kBufferSize] = {};
  uint8_t replyBuffer_[kBufferSize] = {};

  // Background work.
  uint32_t lastReconnectTick_ = 0;
  uint32_t lastDirectReopenTick_ = 0;
  uint32_t lastUnsolicitedTick_ = 0;

  // Interface box values.
  short modemMode_ = MODEM_MODE_NONE;
  uint8_t boxOption_ = 2;
  short handshakeState_ = 708;
  uint32_t boxRecheckPeriodMs_ = 1000;
  CModemFrame frame_;
  uint8_t boxRequestData_[kBufferSize] = {};
  uint8_t boxResponseData_[kBufferSize] = {};
  uint8_t writeMarker_ = 0;
  uint16_t modemStatusWord_ = 0;
  std::string modemVersion_;
  std::string statusBitTexts_[16];
  int syncReceivedLength_ = 0;
  // When the box reply now awaited was asked for; unlike the send tick it is not cleared
  // by the first bytes of a response, so a response that starts and never completes still
  // ends in a time-out.
  uint32_t boxAwaitTick_ = 0;
  uint8_t heldBack_[2 * kBufferSize] = {};
  int heldBackCount_ = 0;

  // Identification sequence.
  short sequenceStep_ = 0;
  uint8_t replyKind_ = 2;
  short savedStep_ = 0;
  // Item reads asked again for "no response" or "busy" (at most three per item).
  short retryCount_ = 0;
  // The box command now running asked again after a late answer (at most three times).
  short boxCommandRetries_ = 0;
  short deviceKind_ = 0;
  short sequenceBoxMode_ = 0;
  short sequenceMode_ = 0;
  unsigned progressText_ = 0;
  uint8_t deviceStatusCopy_ = 0;
  uint8_t sequenceBuffer_[kBufferSize] = {};
  // Tessel stream state.
  bool streamStarted_ = false;
  bool streamComplete_ = false;
  int streamTotal_ = 0;
  int streamReceived_ = 0;
  int streamLastIndex_ = 0;
  int streamReads_ = 0;
  bool streamIndex48_ = false;
  bool streamIndex63_ = false;
  uint8_t streamBytes_[478] = {};

  // Value cache, database image, PV values and flags, device-type bytes.
  ValueCache cache_;
  DatabaseImage database_;
  PvStore pv_;
  uint8_t downloadDeviceType_ = 0;

 public:
  // The transmitter's extended device type (identification sequence); 16 marks a device
  // whose busy writes are retried, 100 a meter.
  uint8_t extendedDeviceType = 0;

  short GetExtendedDeviceType() const { return extendedDeviceType; }
};
