// kiv-sim: starts a transmitter simulator, prints the terminal path the program under test
// opens as its port, and runs until it receives SIGINT or SIGTERM. The command line and the
// kinds of device it plays: tests/sim/sim_options.h (kiv-sim with an unknown argument prints
// them).
//
// A box in a digital mode forwards the database as a box on its loop does, one message at a
// time with gaps and now and then a process value between them; the image's communication
// bytes name the box's mode, and the box takes the mode a download gives the device (unless
// told to keep its own).
//
// The device answers the identification sequence from the database image of a configured
// transmitter of its kind (a random image when a seed is given), and the writes its model
// accepts (tag, scratch pad, range, damping, sensor and the other configuration writes)
// change that image, so that the next upload shows them. Its live values (process values,
// temperatures, output current, totalizer) move a little with every read, and behind the box
// the generic device's table holds parameters 0 to 12, one of each data type.

#include <signal.h>

#include <cstdio>
#include <exception>
#include <limits>
#include <memory>

#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_options.h"
#include "tests/sim/sim_transport.h"
#include "tests/sim/velmor_live_values.h"

namespace {

// Stream messages between two value messages of a box in a digital mode.
constexpr int kStreamMessagesPerValue = 8;

int Usage() {
  std::fputs(SimUsage(), stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  if (!ParseSimOptions(argc, argv, &options)) return Usage();

  // Block the stop signals before the simulator thread starts, so that only sigwait below
  // receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  try {
    // The device outlives the simulator's thread, which answers from it.
    std::unique_ptr<DeviceImage> image;
    BoxTransmitter device;
    std::unique_ptr<VelmorLiveDevice> direct;
    InterfaceBox box;
    if (options.box) {
      image = MakeSimImage(options);
      image->MatchBoxMode(options.mode);
      box.SetMode(options.mode);
      if (!options.boxKeepsMode) box.FollowDeviceMode([&image] { return image->BoxMode(); });
      // A box in a digital mode sends a process value now and then while it forwards the
      // database.
      if (options.mode != InterfaceBox::Mode::Analog) box.ValuesBetweenStreamMessages(kStreamMessagesPerValue);
      device.Attach(options.kind, *image, box, nullptr);
      device.Live().FillGenericExamples();
      if (!options.silent.empty()) device.Arvo()->SilentTimes(options.silent, std::numeric_limits<int>::max());
    } else if (options.direct) {
      image = MakeSimImage(options);
      direct = std::make_unique<VelmorLiveDevice>(*image, nullptr);
    }

    SimTransport simulator;
    if (options.box) {
      simulator.SetResponder(&box);
    } else if (options.direct) {
      simulator.SetResponder(direct.get());
    }
    std::printf("%s\n", simulator.SlavePath().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    simulator.SetResponder(nullptr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kiv-sim: %s\n", error.what());
    return 1;
  }
  return 0;
}
