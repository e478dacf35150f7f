#pragma once
// The database image a configured transmitter of each kind holds: a printable tag, a
// sensible range, damping, serial number, revision and (direct interface) sensor,
// calibration records and calibration date, so that what the program shows after an
// upload can be judged by eye. Every byte no field names is 0.

#include <array>
#include <cstdint>

// The answers to the extended device type request (kind 1) of the two pressure
// transmitters: the Arvo's, and the Brevalt's.
inline constexpr uint8_t kArvoExtendedType = 0x07;
inline constexpr uint8_t kBrevaltExtendedType = 16;

// Fills the image of a kind-1 to kind-7 device (identification bytes included). Each has
// the sensors its maker template is set to (the temperature transmitters a Pt100, the
// multivariable transmitter's PV2 2000 psia); kind 1 is the Arvo's differential-pressure
// cell, or with extendedType 16 the Brevalt's gauge-pressure sensor.
void FillPlausibleImage(int kind, std::array<uint8_t, 512>& image, uint8_t extendedType = kArvoExtendedType);

// The tag the plausible image of the kind carries (eight characters, blank padded).
const char* PlausibleTag(int kind);
