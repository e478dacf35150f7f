#pragma once
// The system's port on one of several simulators' terminals, for tests in which the program
// moves from port to port (the Options command's port change): each simulator stands for a
// port of the machine. Every write waits until the simulator whose terminal the port has
// open has taken the bytes in, and each simulator's line is settled by a reading end of its
// own, opened before the program takes the terminal.

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "platform/serial_posix.h"
#include "tests/sim/sim_transport.h"
#include "tests/support/sim_line_watch.h"

// The simulators a test plays the machine's ports with, and their reading ends.
class SimLines {
 public:
  explicit SimLines(const std::vector<SimTransport*>& lines) {
    for (SimTransport* line : lines) {
      auto watch = std::make_unique<SimLineWatch>();
      watch->Open(*line);
      lines_.push_back({line, std::move(watch)});
    }
  }
  // The simulator whose terminal has this path; nullptr.
  SimTransport* Find(const std::string& path) const {
    for (const Line& line : lines_) {
      if (line.sim->SlavePath() == path) return line.sim;
    }
    return nullptr;
  }
  // Lets every simulator answer what it has been sent and the kernel hand its bytes over.
  void Settle() const {
    for (const Line& line : lines_) {
      line.sim->WaitIdle(std::chrono::seconds(2));
      line.watch->Flush();
    }
  }

 private:
  struct Line {
    SimTransport* sim;
    std::unique_ptr<SimLineWatch> watch;
  };
  std::vector<Line> lines_;
};

class SimPortSet : public PosixSerialPort {
 public:
  explicit SimPortSet(const SimLines& lines) : lines_(lines) {}
  long Write(const uint8_t* data, size_t size) override {
    SimTransport* line = lines_.Find(Name());
    const long n = PosixSerialPort::Write(data, size);
    if (line != nullptr && n > 0) {
      const size_t count = written_[line] += static_cast<size_t>(n);
      line->WaitForReceived(count, std::chrono::seconds(2));
    }
    return n;
  }

 private:
  const SimLines& lines_;
  // What was written to each simulator (none of the tests clears a simulator's record).
  std::map<SimTransport*, size_t> written_;
};
