#pragma once
// The database image a configured transmitter of each kind holds: a printable tag, a
// sensible range, damping, serial number, revision and (direct interface) sensor,
// calibration records and calibration date, so that what the program shows after an
// upload can be judged by eye. Every byte no field names is 0.

#include <array>
#include <cstdint>

// Fills the image of a kind-1 to kind-7 device (identification bytes included).
void FillPlausibleImage(int kind, std::array<uint8_t, 512>& image);

// The tag the plausible image of the kind carries (eight characters, blank padded).
const char* PlausibleTag(int kind);
