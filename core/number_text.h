#pragma once
// Numbers as text: the one place where the program reads a number out of a text and where
// the shared number-to-text formatting lives. Every reader here works the same way, whatever
// the process locale says: the decimal point is "." (and also "," when decimalComma is set,
// for the languages that write a decimal comma), an exponent may be introduced by "E", "e",
// "D" or "d" ("2D3" is 2000), and "inf", "nan" and hexadecimal numbers are not numbers.
//
// Number syntax:  [sign] digits [point [digits]] [exponent]   or   [sign] point digits [exponent]
//                 exponent = (E|e|D|d) [sign] digits
// A sign is one "+" or "-". An exponent letter that no digit follows is not part of the number
// ("1e+" reads as 1 and stops before the "e").

#include <cstddef>
#include <string>
#include <string_view>

// Reads the number that starts at the first character of text (no blanks are skipped).
// Answers how many characters it takes, and sets value; 0 and value 0.0 when the text does
// not start with a number. A number too large for a double reads as +/-HUGE_VAL, one too
// small as 0, as the C library's conversion does.
std::size_t ScanNumber(std::string_view text, double& value, bool decimalComma = false);

// The standard text-to-number conversion: skips leading white space, reads as much of the
// text as forms a number and ignores the rest; 0.0 when the text does not start with one.
double ReadLeadingNumber(std::string_view text, bool decimalComma = false);

// Strict conversion: apart from white space before and after it, the whole text must be one
// number. Answers false (value left unchanged) for an empty or blank text, for anything
// after the number and for a number too large for a double.
bool ParseWholeNumber(std::string_view text, double& value, bool decimalComma = false);

// True for the white-space characters the conversions skip: blank, tab, line feed,
// vertical tab, form feed and carriage return.
bool IsNumberBlank(char c);

// The shared number-to-text formatting (the dialogs, the journal, the graph read-outs).
// 0 gives "0". When 10^-decimals < |x| < 1000000: fixed notation with that many decimals,
// then trailing zeros behind the point and a trailing point are removed (12.5000 gives 12.5,
// 100.0000 gives 100). Otherwise exponent notation with that many decimals, shortened so that
// the mantissa loses its trailing zeros and bare point and the exponent its leading zeros
// but not its sign (2500000 with 4 decimals gives 2.5e+6, 0.00001 gives 1e-5); an exponent
// of zero keeps one digit (1 with 0 decimals gives 1e+0). The point is always ".".
// A negative count of decimals counts as 0. Never fails.
std::string FormatDouble(double x, int decimals);

// How a formatter writes zero and a fixed form whose decimals are all zeros.
enum class WholeNumberForm {
  kBare,       // "0", and 12 with 4 decimals "12" (FormatDouble above)
  kPointZero,  // "0.0", and 12 with 4 decimals "12.0" (CStringX::FormatDouble)
};
// FormatDouble with the given whole-number form; the two forms agree on everything else.
std::string FormatDouble(double x, int decimals, WholeNumberForm form);

// Replaces the first occurrence of searched by replacement and searches again from the
// start, until no occurrence is left; false when searched is empty or never found. A
// replacement that is not shorter than the searched text is applied in one pass from left
// to right instead (each occurrence in the text as it was is replaced once), so that a
// replacement which recreates the searched text cannot loop for ever.
bool ReplaceAll(std::string& text, const std::string& searched, const std::string& replacement);
