#pragma once
// The transmitter simulator's line: a pseudo-terminal pair whose slave path the program
// under test opens as its serial port, and a thread that serves the master side. Every byte
// the program writes is recorded with the tick of the injected clock and handed to a
// scripted responder (the direct interface, the interface box, a device model), whose
// answer goes back on the line. Tests can also send bytes unprompted, delay or split a
// reply, make the far side go silent, and wait (bounded, in real time) for bytes to arrive.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"

// One byte on the line and the tick at which the simulator read or wrote it.
struct SimByte {
  uint8_t value = 0;
  uint32_t tick = 0;
};

// What a responder may do on the line besides answering at once. Runs on the simulator
// thread or the test thread; every call is safe from either.
class SimOutput {
 public:
  virtual ~SimOutput() = default;
  // Sends the bytes now.
  virtual void Send(const std::vector<uint8_t>& bytes) = 0;
  // Sends the bytes once delayMs have passed on the simulator's clock.
  virtual void SendAfter(uint32_t delayMs, const std::vector<uint8_t>& bytes) = 0;
  // Like SendAfter, but the bytes go out only if `wanted` still answers true then; once it
  // answers false they are dropped, and later sends no longer wait behind them. (A box
  // drops what it still had to send when the host asks for something else.)
  virtual void SendAfterWhile(uint32_t delayMs, const std::vector<uint8_t>& bytes,
                              std::function<bool()> wanted) {
    (void)wanted;
    SendAfter(delayMs, bytes);
  }
  // Sends the first firstLength bytes now and the rest gapMs later (a reply in two pieces).
  virtual void SendSplit(const std::vector<uint8_t>& bytes, size_t firstLength,
                         uint32_t gapMs) = 0;
  // The simulator's tick.
  virtual uint32_t Now() const = 0;
};

// The far side's behaviour. Called on the simulator thread, one call per read from the
// line, so a frame may arrive over several calls and two frames may share one call.
class SimResponder {
 public:
  virtual ~SimResponder() = default;
  // Answers the bytes to send back at once (empty: nothing). `line` sends anything else.
  virtual std::vector<uint8_t> BytesArrived(const std::vector<uint8_t>& bytes,
                                            SimOutput& line) = 0;
};

class SimTransport : public SimOutput {
 public:
  // Opens the pair and starts the thread. clock: the clock that stamps bytes and times
  // delayed sends (not owned; nullptr: whatever CurrentClock() is at each use). Throws
  // std::system_error when no pseudo-terminal can be had.
  explicit SimTransport(Clock* clock = nullptr);
  // Stops and joins the thread, then closes both sides.
  ~SimTransport() override;
  SimTransport(const SimTransport&) = delete;
  SimTransport& operator=(const SimTransport&) = delete;

  // The path the program opens as its port, e.g. "/dev/pts/4".
  const std::string& SlavePath() const { return slavePath_; }

  // The responder that answers (not owned; nullptr: nobody answers). The thread never
  // calls a responder after this returns with another one.
  void SetResponder(SimResponder* responder);
  // Silent: the far side is gone. Received bytes are still recorded, but the responder is
  // not asked and pending delayed sends are dropped. Unprompted Send still sends.
  void SetSilent(bool silent);
  bool Silent() const;

  // SimOutput.
  void Send(const std::vector<uint8_t>& bytes) override;
  void SendAfter(uint32_t delayMs, const std::vector<uint8_t>& bytes) override;
  void SendAfterWhile(uint32_t delayMs, const std::vector<uint8_t>& bytes,
                      std::function<bool()> wanted) override;
  void SendSplit(const std::vector<uint8_t>& bytes, size_t firstLength, uint32_t gapMs) override;
  uint32_t Now() const override;

  // Recording.
  std::vector<SimByte> Received() const;
  std::vector<uint8_t> ReceivedBytes() const;
  size_t ReceivedCount() const;
  void ClearReceived();
  std::vector<SimByte> Sent() const;
  std::vector<uint8_t> SentBytes() const;
  void ClearSent();

  // Waits (real time, bounded) until at least count bytes have been received in all since
  // the last ClearReceived. True when they have.
  bool WaitForReceived(size_t count, std::chrono::milliseconds timeout);
  // Waits (real time, bounded) until the simulator has taken in everything the program
  // wrote, answered it and sent every delayed reply that is due. A fake clock's sleep hook
  // calls this so that the simulator keeps up with a program whose sleeps take no time.
  bool WaitIdle(std::chrono::milliseconds timeout);
  // Delayed sends not yet made.
  size_t PendingSends() const;

  // The program's side of the line. The kernel hands what the simulator writes over to the
  // program's side in a worker, a moment after the write; a zero-time poll there finishes
  // the hand-over only while nothing waits unread. So that a test can tell when everything
  // sent is there, the program's port reports every byte it takes off the line.
  // From now on, every byte the program reads or drops is reported with Taken.
  void CountTaken();
  void Taken(size_t count);
  // Waits (real time, bounded) until every byte the simulator has sent is either waiting
  // on the program's side or was taken by the program, or the program's side is full.
  // True when it is (at once, before CountTaken: nothing is known of the program's reads).
  bool WaitReadable(std::chrono::milliseconds timeout);

 private:
  struct Scheduled {
    uint32_t start = 0;
    uint32_t delay = 0;
    std::vector<uint8_t> bytes;
    std::function<bool()> wanted;  // empty: always wanted
  };

  void Run();
  void Wake();
  // Writes to the master side; the caller holds writeMutex_.
  void WriteLocked(const std::vector<uint8_t>& bytes);
  // Sends every delayed reply that is due; answers whether some are still waiting.
  bool SendDue();
  bool SettledOnce();

  Clock* clock_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the master never sees a hang-up between program opens
  int wake_ = -1;   // eventfd that interrupts the thread's poll
  std::string slavePath_;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  bool busy_ = false;  // the thread is handling a read
  bool silent_ = false;
  std::vector<SimByte> received_;
  std::vector<SimByte> sent_;
  std::vector<Scheduled> scheduled_;
  size_t sentTotal_ = 0;   // every byte written to the line, never cleared
  size_t takenTotal_ = 0;  // every byte the program reported taken
  bool countsTaken_ = false;

  std::mutex writeMutex_;
  std::mutex responderMutex_;
  SimResponder* responder_ = nullptr;
};
