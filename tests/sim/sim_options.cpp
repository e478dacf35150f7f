/*
 * Turns kiv-sim's command line into SimOptions and builds the device image those options call for.
 * ParseSimOptions reads the arguments in one pass, with NumberIn and BytesIn checking the values.
 * It then checks how the options combine, so the order of the arguments does not matter.
 * MakeSimImage builds the image from the options: the maker template's image, or a random one from
 * a seed.
 */
#include "tests/sim/sim_options.h"

#include <cstdlib>
#include <string>

namespace {

// Behind the direct interface; --kind stops at 6, so this kind is never reached through a box.
constexpr int kDirectKind = 7;

// A whole decimal number within [low, high], or nothing.
std::optional<long> NumberIn(const char* text, long low, long high) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // end == text catches text with no digits ("sixteen"); *end != '\0' catches trailing characters
  // ("16x").
  if (end == text || *end != '\0' || value < low || value > high) return std::nullopt;
  return value;
}

// Whole hexadecimal bytes ("B118": B1 18), or nothing.
std::optional<std::vector<uint8_t>> BytesIn(const std::string& text) {
  // An odd length would leave half a byte ("3"); an empty value is refused as well.
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (size_t at = 0; at < text.size(); at += 2) {
    const std::string pair = text.substr(at, 2);
    char* end = nullptr;
    const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
    // strtoul skips a leading blank and takes a sign, so " 3" and "-1" would use up both
    // characters; they are refused here. In "3g" only one character is read, so it fails the end
    // check.
    if (end != pair.c_str() + 2 || pair[0] == '+' || pair[0] == '-' || pair[0] == ' ') return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

}  // namespace

bool ParseSimOptions(int argc, const char* const* argv, SimOptions* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A flag that needs a value but stands last falls through to the final else and is refused.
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
      const std::optional<long> kind = NumberIn(argv[++i], 1, 6);
      if (!kind) return false;
      options->kind = static_cast<int>(*kind);
    } else if (arg == "--ext" && hasValue) {
      const std::optional<long> type = NumberIn(argv[++i], 0, 255);
      if (!type) return false;
      options->extendedType = static_cast<uint8_t>(*type);
    } else if (arg == "--seed" && hasValue) {
      // Any text is taken: strtoul reads whatever digits lead it, and the optional holds a value
      // even when that value is 0.
      options->seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--silent" && hasValue) {
      const std::optional<std::vector<uint8_t>> bytes = BytesIn(argv[++i]);
      if (!bytes) return false;
      options->silent = *bytes;
    } else if (arg == "--box-keeps-mode") {
      options->boxKeepsMode = true;
    } else {
      return false;
    }
  }
  if (options->box && options->direct) return false;
  // kind 0 means --kind was never given, since NumberIn refuses 0.
  if (options->box && options->kind == 0) return false;
  if (!options->box && options->kind != 0) return false;
  // This tests whether --ext was given, not its value, so "--ext 0" still needs kind 1.
  if (options->extendedType && options->kind != 1) return false;
  if (!options->silent.empty() && options->kind != 1) return false;
  if (options->boxKeepsMode && !options->box) return false;
  return true;
}

const char* SimUsage() {
  return "usage: kiv-sim [--box analog|tessel4|tessel6 --kind 1-6 [--ext T] [--silent HEX] [--box-keeps-mode] | "
         "--direct] [--seed N]\n"
         "  --kind 1  pressure transmitter: the Arvo, or with --ext 16 the Brevalt\n"
         "  --kind 2  Tamrel temperature transmitter\n"
         "  --kind 3  Elvix multivariable transmitter\n"
         "  --kind 4  FENWA 3000 magnetic flow meter\n"
         "  --kind 5  FENWA Plus magnetic flow meter\n"
         "  --kind 6  a meter whose transmitter type no device class knows (not identified)\n"
         "  --direct  the direct interface with the Velmor temperature transmitter\n"
         "  --ext T   kind 1: the extended device type it reports (7 the Arvo, 16 the Brevalt)\n"
         "  --silent HEX  kind 1: it never answers requests starting with these bytes (31 the damping)\n"
         "  --box-keeps-mode  the box stays in its mode when the device is given another communication mode\n"
         "  --seed N  a random configuration from the seed instead of the maker template's\n";
}

std::unique_ptr<DeviceImage> MakeSimImage(const SimOptions& options) {
  if (!options.box && !options.direct) return nullptr;
  const int kind = options.direct ? kDirectKind : options.kind;
  std::unique_ptr<DeviceImage> image = options.seed ? std::make_unique<DeviceImage>(kind, *options.seed)
                                                     : std::make_unique<DeviceImage>(kind);
  if (options.extendedType) {
    image->SetExtendedType(*options.extendedType);
    // A configured device has the sensor its type ships with.
    if (!options.seed) image->FitPlausibleSensors();
  }
  return image;
}
