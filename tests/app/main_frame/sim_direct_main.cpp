// kiv_sim_direct: a transmitter simulator that plays the direct interface on a
// pseudo-terminal, for running the real program against it. It writes the terminal's path
// as the "Linkbox" port setting of the machine settings store ($KIV_REGISTRY_ROOT), prints
// the path, and runs until SIGINT or SIGTERM.

#include <signal.h>

#include <cstdio>
#include <exception>

#include "platform/registry.h"
#include "tests/sim/direct_interface.h"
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
    DirectInterface device;
    simulator.SetResponder(&device);
    if (!CRegistryStore::Machine().SetString("Software\\Corvane\\ProgramData\\KIV\\Options", "Linkbox",
                                             simulator.SlavePath())) {
      std::fprintf(stderr, "kiv_sim_direct: cannot write the port setting\n");
      return 1;
    }
    std::printf("%s\n", simulator.SlavePath().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    simulator.SetResponder(nullptr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kiv_sim_direct: %s\n", error.what());
    return 1;
  }
  return 0;
}
