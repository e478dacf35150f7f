// kiv-sim: starts a transmitter simulator, prints the terminal path the program under test
// opens as its port, and runs until it receives SIGINT or SIGTERM.

#include <signal.h>

#include <cstdio>
#include <exception>

#include "tests/sim/sim_transport.h"

int main() {
  // Block the stop signals before the simulator thread starts, so that only sigwait below
  // receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  try {
    SimTransport simulator;
    std::printf("%s\n", simulator.SlavePath().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kiv-sim: %s\n", error.what());
    return 1;
  }
  return 0;
}
