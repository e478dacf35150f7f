#pragma once
// A port on the simulator's pseudo-terminal that counts what the program writes.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/serial_posix.h"
#include "tests/sim/sim_transport.h"

// The system's port, counting what the link writes so the test can wait until the
// simulator has taken all of it in. Built with a simulator, every write also waits until
// the simulator has taken the bytes in, so the simulator stamps each frame with the exact
// tick at which it was written.
class SimCountingPort : public PosixSerialPort {
 public:
  SimCountingPort() = default;
  explicit SimCountingPort(SimTransport& settleOn) : settleOn_(&settleOn) {}

  long Write(const uint8_t* data, size_t size) override {
    const long n = PosixSerialPort::Write(data, size);
    if (n > 0) written += static_cast<size_t>(n);
    if (settleOn_ != nullptr) settleOn_->WaitForReceived(written, std::chrono::seconds(2));
    return n;
  }
  bool SettlesOnWrite() const { return settleOn_ != nullptr; }

  std::atomic<size_t> written{0};

 private:
  SimTransport* settleOn_ = nullptr;
};
