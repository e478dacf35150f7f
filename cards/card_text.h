#pragma once
// Number texts of the calibration cards: reading the number a technician typed (a comma
// counts as a point in every language), the coefficient texts the Velmor transmitter
// takes, the Velmor units conversion and the normalised form of a percentage edit.

#include <cstdint>
#include <string>

namespace card_text {

// The text's number: every comma read as a point, then the leading decimal number (0 when
// the text does not start with one).
double NumberFromText(const std::string& text);

// A coefficient as the transmitter takes it: seven significant digits ("%.7g"), ".0" added
// to a whole number, and the exponent without "+" and without leading zeros (1.2345e-05
// becomes 1.2345e-5, 1e+10 becomes 1e10). The decimal point is always ".".
std::string CoefficientText(double value);

// Units code of Engineering Units (51) to degrees Celsius or millivolts: °F, K and R to
// °C, V to mV; every other code unchanged.
double ToCelsiusOrMillivolts(int16_t unitsCode, double value);

// A percentage edit's text normalised: with the decimal separator `separator`, zeros
// that end a text holding the separator are removed, then all leading zeros; an empty
// result becomes "0<sep>0", a text without the separator gets "<sep>0", one ending in it
// gets "0", one beginning with it gets "0" in front.
std::string NormalizeOutputText(std::string text, char separator);

}  // namespace card_text
