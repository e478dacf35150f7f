#pragma once
// A port on the simulator's pseudo-terminal that counts what the program writes and
// reports to the simulator what it takes off the line.

#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/serial_posix.h"
#include "tests/sim/sim_transport.h"

// The system's port, counting what the link writes so the test can wait until the
// simulator has taken all of it in, and telling the simulator every byte the link reads or
// purges, so that a settled line (SimLineWatch::Settle) means everything the simulator sent
// is there to be read. With Writes::Settle, every write also waits until the simulator has
// taken the bytes in and answered them, and the answer is there to be read: the simulator
// stamps each frame, and times each delayed answer, from the exact tick at which the frame
// was written, however late its thread runs.
class SimCountingPort : public PosixSerialPort {
 public:
  enum class Writes { Settle, Free };

  explicit SimCountingPort(SimTransport& line, Writes writes = Writes::Settle)
      : line_(line), settlesOnWrite_(writes == Writes::Settle) {
    line_.CountTaken();
  }

  long Write(const uint8_t* data, size_t size) override {
    const long n = PosixSerialPort::Write(data, size);
    if (n > 0) written += static_cast<size_t>(n);
    if (settlesOnWrite_ && line_.WaitForReceived(written, std::chrono::seconds(2))) {
      line_.WaitIdle(std::chrono::seconds(2));
      line_.WaitReadable(std::chrono::seconds(2));
    }
    return n;
  }

  long Read(uint8_t* buffer, size_t max) override {
    const long n = PosixSerialPort::Read(buffer, max);
    if (n > 0) line_.Taken(static_cast<size_t>(n));
    return n;
  }

  // A purge of the input drops what the simulator has sent by now: the simulator answers
  // and the kernel hands its bytes over first, so the count of bytes dropped is exact (a
  // purge would also drop bytes still on their way, uncounted).
  bool Purge(unsigned flags) override {
    if ((flags & kPurgeRxClear) == 0 || !IsOpen()) return PosixSerialPort::Purge(flags);
    line_.WaitIdle(std::chrono::seconds(2));
    line_.WaitReadable(std::chrono::seconds(2));
    int waiting = 0;
    if (::ioctl(NativeHandle(), FIONREAD, &waiting) != 0) waiting = 0;
    if (!PosixSerialPort::Purge(flags)) return false;
    line_.Taken(static_cast<size_t>(waiting));
    return true;
  }

  bool SettlesOnWrite() const { return settlesOnWrite_; }

  std::atomic<size_t> written{0};

 private:
  SimTransport& line_;
  bool settlesOnWrite_;
};
