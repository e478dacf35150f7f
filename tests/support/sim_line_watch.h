#pragma once
// A reading end of the program's side of the simulator's terminal, for the tests that run
// the program against the simulator. Opened before the program takes the terminal
// exclusively, it lets a test see what waits on the line: the kernel moves bytes from the
// simulator's side to the program's side in a worker; a poll on the program's side finishes
// that move while nothing waits unread there, and otherwise Settle waits for the worker.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "tests/sim/sim_transport.h"

class SimLineWatch {
 public:
  SimLineWatch() = default;
  SimLineWatch(const SimLineWatch&) = delete;
  SimLineWatch& operator=(const SimLineWatch&) = delete;
  ~SimLineWatch() { Close(); }

  // Opens the reading end on the simulator's terminal; whether it opened.
  bool Open(const SimTransport& sim) {
    Close();
    fd_ = ::open(sim.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return fd_ >= 0;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Finishes the kernel's move of what the simulator has sent so far.
  void Flush() const {
    pollfd fd = {fd_, POLLIN, 0};
    ::poll(&fd, 1, 0);
  }

  // Lets the simulator answer what it has been sent, then waits until every byte it sent
  // is there to be read (see SimTransport::WaitReadable: the program's port must report
  // what it takes, as SimCountingPort does); whether both happened in time.
  bool Settle(SimTransport& sim) const {
    const bool idle = sim.WaitIdle(std::chrono::seconds(2));
    Flush();
    return sim.WaitReadable(std::chrono::seconds(2)) && idle;
  }

 private:
  int fd_ = -1;
};
