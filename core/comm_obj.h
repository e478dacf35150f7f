#pragma once
// CCommObj: the serial link to a transmitter. It owns the PC's serial port, finds the
// direct interface (or the interface box) on it, and carries one request/reply transaction
// at a time for the parameters. Nothing runs on its own: every step happens inside
// ServiceLink, which the main window's 165 ms timer and synchronous waits call.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/link_types.h"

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
  bool IsDirectConnected() const;
  bool IsModemConnected() const;
  short GetModemMode();
  // Direct present: GetDirectState; box present: 0 usable, else 5; no interface: 5.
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
  // The device object goes away. Answers 0, or 1 when none was attached.
  short DetachDevice();
  short GetState() const;
  void SetBusy(int flag);
  // Starts a transaction with the request frame (byte 1 = total length).
  // 0 sent; 121 no interface usable; 114 transaction not free; 106 the write failed.
  short Send(uint8_t* frame);
  // Hands back the reply into out (at least 256 bytes).
  // 0 done; 115 nothing ready; 51 empty reply; 121 no interface usable; or the failure
  // code that reception left for the transaction (121 line error, 602 box time-out, ...).
  short Receive(uint8_t* out);
  // One service tick: reception, reconnect, box re-check, direct re-open, sequence step.
  void ServiceLink();

  // One read from the present interface (direct or box); 0 with no interface.
  short ReadAvailable();
  // Writes the write buffer to the direct interface: 0, or 106 when the write fails.
  short SendDirectFrame();
  // Waits until more than ms milliseconds have passed on the link's clock.
  void BusyWait(unsigned ms);
  static void CopyBytes(const uint8_t* source, uint8_t* destination, unsigned short count);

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
  bool DirectPresent() const { return directPresent_; }
  bool BoxPresent() const { return boxPresent_; }
  bool Abandoned() const { return abandoned_; }
  const std::string& LastPortName() const { return lastPortName_; }

 private:
  static constexpr int kBufferSize = 512;

  std::string ReadPortName() const;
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
  void ModemHandshake();
  void ServiceBoxRecheck();
  void RunSequence();
  void ClearPvFlags();

  std::unique_ptr<SerialPort> port_;

  // Port and interfaces.
  std::string lastPortName_;
  bool directPresent_ = false;
  short directState_ = 3;
  short lineAnswer_ = 0;
  bool boxPresent_ = false;
  short boxState_ = 3;
  bool boxFailure_ = false;

  // Transaction.
  short transactionState_ = 0;
  bool owner_ = false;
  bool discard_ = false;
  bool abandoned_ = false;
  uint32_t sendTick_ = 0;
  int collected_ = 0;
  bool expectPvMessage_ = false;

  // Buffers.
  uint8_t writeBuffer_[kBufferSize] = {};
  uint8_t rawBuffer_[kBufferSize] = {};
  uint8_t replyBuffer_[kBufferSize] = {};

  // Background work.
  uint32_t lastReconnectTick_ = 0;
  uint32_t lastDirectReopenTick_ = 0;
  uint32_t lastUnsolicitedTick_ = 0;

  // Interface box values (the box code fills them).
  short modemMode_ = MODEM_MODE_NONE;
  uint8_t boxOption_ = 2;
  short handshakeState_ = 708;
  uint32_t boxRecheckPeriodMs_ = 1000;

  // Identification sequence values the link reads.
  short sequenceStep_ = 0;
  uint8_t replyKind_ = 2;

 public:
  // PV values and flags (unsolicited values are taken once by the parameters).
  uint8_t pvValue[4][4] = {{0x00, 0x7F, 0xFF, 0xFF}, {0x00, 0x7F, 0xFF, 0xFF},
                           {0x00, 0x7F, 0xFF, 0xFF}, {0x00, 0x7F, 0xFF, 0xFF}};
  short pvNewValue[4] = {};
  uint8_t svValue[4] = {0x00, 0x7F, 0xFF, 0xFF};
  short svNewValue = 0;
  uint8_t directPvValue[5] = {};
  int32_t outputMode[4] = {};
  int32_t inputMode[4] = {};
  int32_t pvAlert[4] = {};
  bool databaseLoaded = false;
  // The transmitter's extended device type (identification sequence); 16 marks a device
  // whose busy writes are retried, 100 a meter.
  uint8_t extendedDeviceType = 0;

  short GetExtendedDeviceType() const { return extendedDeviceType; }
  // PV alert flags, p = 1 to 4 (other values are ignored).
  void SetPvAlert(int p) {
    if (p >= 1 && p <= 4) pvAlert[p - 1] = 1;
  }
  void ClearPvAlert(int p) {
    if (p >= 1 && p <= 4) pvAlert[p - 1] = 0;
  }
};
