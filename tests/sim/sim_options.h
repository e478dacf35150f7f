#pragma once
// What kiv-sim plays, from its command line, and the device image that makes it.
//
//   kiv-sim                                  nothing answers on the line
//   kiv-sim --box MODE --kind N [--ext T] [--seed S]
//                                            an interface box in MODE (analog, tessel4 or
//                                            tessel6) with a kind-N device behind it
//   kiv-sim --direct [--seed S]              the direct interface with the Velmor behind it
//   ... --kind 1 --silent HEX                the pressure transmitter never answers the
//                                            requests that start with these bytes (31: the
//                                            damping; 91: the store), as a loop that drops
//                                            them does
//   ... --box MODE --box-keeps-mode          the box stays in MODE when a download or a
//                                            write gives the device another communication
//                                            mode, as a box that does not follow the
//                                            transmitter's new mode does
//
// Kinds: 1 the pressure transmitter (the Arvo; with --ext 16 the Brevalt), 2 the Tamrel,
// 3 the Elvix, 4 the FENWA 3000, 5 the FENWA Plus, 6 the Holvin meter. --ext sets the kind-1
// device's answer to the extended device type request (7, the Arvo's, unless given); 16
// plays the Brevalt with its gauge-pressure sensor. Without a seed the device is configured
// as its maker template sets it, with the template's sensors; with one its image is random
// (the kind's identification bytes aside).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"

struct SimOptions {
  bool box = false;
  bool direct = false;
  InterfaceBox::Mode mode = InterfaceBox::Mode::Analog;
  int kind = 0;
  std::optional<uint8_t> extendedType;
  std::optional<uint32_t> seed;
  // The first bytes of the transmitter requests the kind-1 device never answers (none: it
  // answers every one).
  std::vector<uint8_t> silent;
  // The box keeps its mode whatever communication mode the device is given (false: it
  // follows the device's new mode).
  bool boxKeepsMode = false;
};

// The arguments after the program name; false when they are not understood (an unknown
// argument, a missing value, --box without a kind of 1 to 6, a kind without --box, --ext
// other than with kind 1 or outside 0-255, --silent other than with kind 1 or not whole
// hexadecimal bytes, --box-keeps-mode without a box).
bool ParseSimOptions(int argc, const char* const* argv, SimOptions* options);

// The usage text, naming the kinds.
const char* SimUsage();

// The image of the device the options play (kind 7 behind the direct interface); nullptr
// when they play none.
std::unique_ptr<DeviceImage> MakeSimImage(const SimOptions& options);
