// kiv-sim: starts a transmitter simulator, prints the terminal path the program under test
// opens as its port, and runs until it receives SIGINT or SIGTERM.
//
//   kiv-sim                                  nothing answers on the line
//   kiv-sim --box MODE --kind N [--seed S]   an interface box (MODE analog, tessel4 or
//                                            tessel6) with a kind-N device (1 to 6) behind it
//   kiv-sim --direct [--seed S]              the direct interface with a kind-7 device
//
// A box in a digital mode forwards the database as a box on its loop does, one message at a
// time with gaps and now and then a process value between them; the image's communication
// bytes name the box's mode, and the box takes the mode a download gives the device.
//
// The device answers the identification sequence from the database image of a configured
// transmitter of its kind (a random image when a seed is given), and the writes its model
// accepts (tag, scratch pad, range, damping and the other configuration writes) change that
// image, so that the next upload shows them. Its live values (process values, temperatures,
// output current, totalizer) move a little with every read, and behind the box the generic
// device's table holds parameters 0 to 12, one of each data type.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"
#include "tests/sim/velmor_live_values.h"

namespace {

// Stream messages between two value messages of a box in a digital mode.
constexpr int kStreamMessagesPerValue = 8;

struct Options {
  bool box = false;
  bool direct = false;
  InterfaceBox::Mode mode = InterfaceBox::Mode::Analog;
  int kind = 0;
  std::optional<uint32_t> seed;
};

std::unique_ptr<DeviceImage> MakeImage(int kind, const std::optional<uint32_t>& seed) {
  return seed ? std::make_unique<DeviceImage>(kind, *seed) : std::make_unique<DeviceImage>(kind);
}

int Usage() {
  std::fprintf(stderr,
               "usage: kiv-sim [--box analog|tessel4|tessel6 --kind 1-6 | --direct] [--seed N]\n");
  return 2;
}

// False when the arguments are not understood.
bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--direct") {
      options->direct = true;
    } else if (arg == "--box" && hasValue) {
      const std::string mode = argv[++i];
      options->box = true;
      if (mode == "analog") {
        options->mode = InterfaceBox::Mode::Analog;
      } else if (mode == "tessel4") {
        options->mode = InterfaceBox::Mode::Tessel4;
      } else if (mode == "tessel6") {
        options->mode = InterfaceBox::Mode::Tessel6;
      } else {
        return false;
      }
    } else if (arg == "--kind" && hasValue) {
      options->kind = std::atoi(argv[++i]);
    } else if (arg == "--seed" && hasValue) {
      options->seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      return false;
    }
  }
  if (options->box && options->direct) return false;
  if (options->box && (options->kind < 1 || options->kind > 6)) return false;
  if (!options->box && options->kind != 0) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return Usage();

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
      image = MakeImage(options.kind, options.seed);
      image->MatchBoxMode(options.mode);
      box.SetMode(options.mode);
      box.FollowDeviceMode([&image] { return image->BoxMode(); });
      // A box in a digital mode sends a process value now and then while it forwards the
      // database.
      if (options.mode != InterfaceBox::Mode::Analog) box.ValuesBetweenStreamMessages(kStreamMessagesPerValue);
      device.Attach(options.kind, *image, box, nullptr);
      device.Live().FillGenericExamples();
    } else if (options.direct) {
      image = MakeImage(7, options.seed);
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
