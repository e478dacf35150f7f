#pragma once
// The working half of the serial-port control: the reader thread that waits for received
// bytes and stores them, the writer thread that sends whatever the host queued, and what
// the two share with the control. The threads reach the control only through PortWindow,
// whose calls post to the control's thread and never wait for it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/port_buffer.h"
#include "platform/serial_port.h"

namespace linkbox {

// The writer's wake-up event: auto-reset, so several signals before the writer wakes give
// one wake-up; a signal stays set while nobody waits.
class WakeEvent {
 public:
  void Set();
  // Waits until the event is set, then resets it.
  void Wait();
  bool IsSet() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

// Releases the reader's wait for received bytes (the POSIX stand-in for clearing the
// port's event mask): an eventfd the reader polls beside the port.
class ReaderRelease {
 public:
  ReaderRelease() = default;
  ~ReaderRelease();
  ReaderRelease(const ReaderRelease&) = delete;
  ReaderRelease& operator=(const ReaderRelease&) = delete;

  // Makes a fresh, unsignalled release; answers 0 or the errno of the failure.
  int Create();
  // Signals the release; answers 0 or the errno of the failure.
  int Signal();
  void Destroy();
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Where the threads report, on the control's thread.
class PortWindow {
 public:
  virtual ~PortWindow() = default;
  // count bytes were stored in the input buffer.
  virtual void PostInput(long count) = 0;
  // A read or write failed with this system error code (Windows numbering).
  virtual void PostError(uint32_t code) = 0;
};

// One block per thread, made by Connect and given to the thread, which takes it over.
struct PortThreadParams {
  std::atomic<int32_t>* connected = nullptr;
  CPortBuffer* buffer = nullptr;  // input buffer for the reader, output buffer for the writer
  SerialPort* port = nullptr;
  WakeEvent* wake = nullptr;      // the writer's wake-up event
  const ReaderRelease* release = nullptr;  // the reader's release
  PortWindow* window = nullptr;
};

// The thread functions; both answer 0.
int ReadThreadProc(std::unique_ptr<PortThreadParams> block);
int WriteThreadProc(std::unique_ptr<PortThreadParams> block);

// The longest the reader waits before it looks at the connected flag again, so that it
// ends even when its release could not be signalled.
inline constexpr int kReaderTickMs = 200;

}  // namespace linkbox
