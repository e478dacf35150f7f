// Number texts and device number formats of the parameter root.

#include <gtest/gtest.h>

#include <cmath>

#include "test_parameter.h"

namespace {

// Language codes chosen by the separator test below: 14 is in the decimal-point list and 15 is
// not, so 15 uses the comma.
constexpr uint16_t kPointLanguage = 14;
constexpr uint16_t kCommaLanguage = 15;

// ---- FormatNumber ----------------------------------------------------------------------------

TEST(FormatNumber, Table) {
  struct Case {
    double x;
    uint16_t language;
    const char* text;
  };
  // Below 1e5, a number prints in plain form with at least one fraction digit (99999.0, 0.0,
  // 0.0001). From 1e5 up, and for 1.234e-5, it prints in exponent form with the trailing zeros of
  // the mantissa dropped and no plus sign or padding in the exponent. 123456 shows the mantissa
  // rounded to 1.2346. Infinities and NaN print as the placeholder, and the separator follows the
  // language.
  const Case cases[] = {
      {12345.0, kPointLanguage, "12345.0"},  {0.0, kPointLanguage, "0.0"},
      {0.00001234, kPointLanguage, "1.234e-5"}, {1e10, kPointLanguage, "1e10"},
      {2.5e5, kPointLanguage, "2.5e5"},      {2.5, kCommaLanguage, "2,5"},
      {1.1e38, kPointLanguage, "1.1e38"},    {-0.5, kPointLanguage, "-0.5"},
      {100000.0, kPointLanguage, "1e5"},     {99999.0, kPointLanguage, "99999.0"},
      {2.5e5, kCommaLanguage, "2,5e5"},      {123456.0, kPointLanguage, "1.2346e5"},
      {-1e-20, kPointLanguage, "-1e-20"},    {1.5, kPointLanguage, "1.5"},
      {100.0, kCommaLanguage, "100,0"},      {0.0001, kPointLanguage, "0.0001"},
      {1e100, kPointLanguage, "1e100"},      {1e-100, kPointLanguage, "1e-100"},
      {INFINITY, kPointLanguage, "?????"},   {-INFINITY, kCommaLanguage, "?????"},
      {NAN, kPointLanguage, "?????"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestParameter p(PARM_NUMERIC, PARM_VALID, 0x11, false, c.language);
    std::string out = "stale";
    // FormatNumber both returns the text and writes it into out, replacing "stale".
    EXPECT_EQ(p.FormatNumber(c.x, out), c.text);
    EXPECT_EQ(out, c.text);
  }
}

// The expected answer is computed rather than listed: a code uses the point if it appears in
// pointCodes or is 50 or above. Only codes 0 to 59 are checked.
TEST(DecimalSeparator, LanguagesWithThePoint) {
  const int pointCodes[] = {0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 22, 25, 29, 36, 37, 38, 39, 40, 41, 43};
  for (int code = 0; code < 60; ++code) {
    bool point = code >= 50;
    for (int p : pointCodes) point = point || p == code;
    EXPECT_EQ(CParameter::UsesDotDecimal(static_cast<uint16_t>(code)), point) << code;
  }
}

// With the comma language, conversion replaces every separator, not only the first ("1,5,6"
// becomes "1.5.6"). With the point language, both directions return the text unchanged, even a
// text holding a comma.
TEST(DecimalSeparator, Conversions) {
  TestParameter comma(PARM_NUMERIC, PARM_VALID, 0x11, false, kCommaLanguage);
  TestParameter point(PARM_NUMERIC, PARM_VALID, 0x11, false, kPointLanguage);
  std::string out;
  comma.ToDotDecimal("1,5,6", out);
  EXPECT_EQ(out, "1.5.6");
  comma.ToLocalDecimal("1.5", out);
  EXPECT_EQ(out, "1,5");
  point.ToDotDecimal("1,5", out);
  EXPECT_EQ(out, "1,5");
  point.ToLocalDecimal("1.5", out);
  EXPECT_EQ(out, "1.5");
}

// ---- ParseNumber and IsValidNumberText -------------------------------------------------------

TEST(NumberText, ValidityAndValue) {
  struct Case {
    std::string text;
    uint16_t language;
    bool valid;
    double value;  // what ParseNumber reads (checked for every row)
  };
  // A magnitude above the single-precision range is invalid (3.5e38 and 1e39 fail, -3.4e38
  // passes), and so is a nonzero magnitude below about 2e-38 (1e-38 fails, zero passes). Texts
  // longer than 20 characters fail even when all spaces. D or d serves as the exponent letter.
  // Surrounding whitespace is allowed, but the empty text, embedded spaces, hex, inf and nan are
  // not. ParseNumber still reads the leading number of an invalid text, so "1.2.3" gives 1.2.
  const Case cases[] = {
      {"1.5", kPointLanguage, true, 1.5},
      {"1,5", kCommaLanguage, true, 1.5},
      {"1,5", kPointLanguage, false, 1.0},
      {"1e38", kPointLanguage, true, 1e38},
      {"1e39", kPointLanguage, false, 1e39},
      {"1e100", kPointLanguage, false, 1e100},
      {"10e99", kPointLanguage, false, 10e99},
      {"0.01e-98", kPointLanguage, false, 0.01e-98},
      {"2e-38", kPointLanguage, true, 2e-38},
      {"1e-38", kPointLanguage, false, 1e-38},
      {"0", kPointLanguage, true, 0.0},
      {"3.5e38", kPointLanguage, false, 3.5e38},
      {"1.2.3", kPointLanguage, false, 1.2},
      {"abc", kPointLanguage, false, 0.0},
      {std::string(21, '1'), kPointLanguage, false, 111111111111111111111.0},
      {std::string(20, '1'), kPointLanguage, true, 11111111111111111111.0},
      {"+-5", kPointLanguage, true, 0.0},
      {"E5", kPointLanguage, true, 0.0},
      {" ", kPointLanguage, true, 0.0},
      {std::string(20, ' '), kPointLanguage, true, 0.0},
      {std::string(21, ' '), kPointLanguage, false, 0.0},
      {"2D3", kPointLanguage, true, 2000.0},
      {"2d-3", kPointLanguage, true, 0.002},
      {" -12.5 ", kPointLanguage, true, -12.5},
      {"\t7\r\n", kPointLanguage, true, 7.0},
      {"", kPointLanguage, false, 0.0},
      {".5", kPointLanguage, true, 0.5},
      {"5.", kPointLanguage, true, 5.0},
      {"000.000", kPointLanguage, true, 0.0},
      {"0x10", kPointLanguage, false, 0.0},
      {"inf", kPointLanguage, false, 0.0},
      {"nan", kPointLanguage, false, 0.0},
      {"-3,4e38", kCommaLanguage, true, -3.4e38},
      {"1e+5", kPointLanguage, true, 1e5},
      {"1 5", kPointLanguage, false, 1.0},
      {"12%", kPointLanguage, false, 12.0},
      {"0.000001e-93", kPointLanguage, false, 1e-99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" language " + std::to_string(c.language));
    TestParameter p(PARM_NUMERIC, PARM_VALID, 0x11, false, c.language);
    EXPECT_EQ(p.IsValidNumberText(c.text), c.valid);
    // ParseNumber is checked on every row, invalid ones included. EXPECT_DOUBLE_EQ allows a
    // four-ulp difference, so long digit strings compare despite rounding.
    EXPECT_DOUBLE_EQ(p.ParseNumber(c.text), c.value);
  }
}

// A numeric parameter normalises by parsing and formatting again: "1,50" becomes "1,5", and
// unreadable text becomes zero with the local separator. A text parameter returns its input
// unchanged.
TEST(NumberText, Normalize) {
  TestParameter comma(PARM_NUMERIC, PARM_VALID, 0x11, false, kCommaLanguage);
  TestParameter point(PARM_NUMERIC, PARM_VALID, 0x11, false, kPointLanguage);
  TestParameter text(PARM_TEXT, PARM_VALID, 0x11, false, kCommaLanguage);
  EXPECT_EQ(comma.NormalizeNumberText("1,50"), "1,5");
  EXPECT_EQ(comma.NormalizeNumberText("abc"), "0,0");
  EXPECT_EQ(point.NormalizeNumberText("abc"), "0.0");
  EXPECT_EQ(point.NormalizeNumberText(" 2D3"), "2000.0");
  EXPECT_EQ(text.NormalizeNumberText("1,50"), "1,50");
}

// The text is cut from the first '[' to its end, so the space before the bracket stays and "a[b[c"
// becomes "a". Text without '[' is unchanged.
TEST(NumberText, StripUnitsSuffix) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"inH2O@68F [inches]", "inH2O@68F "}, {"kPa", "kPa"}, {"[x]", ""}, {"a[b[c", "a"}};
  for (const Case& c : cases) {
    std::string text = c.in;
    CParameter::StripUnitsSuffix(text);
    EXPECT_EQ(text, c.out);
  }
}

// ---- Three-byte device float -------------------------------------------------------------------

uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2) {
  // Places the three bytes in bits 8-15, 16-23 and 24-31 of the word, leaving bits 0-7 zero.
  return static_cast<uint32_t>(b0) << 8 | static_cast<uint32_t>(b1) << 16 | static_cast<uint32_t>(b2) << 24;
}

// Each row must encode to exactly its word and decode back to exactly its value, so these values
// survive both directions unchanged.
TEST(DeviceFloat, BothWays) {
  struct Case {
    double x;
    uint8_t bytes[3];
  };
  const Case cases[] = {
      {1.0, {0x41, 0x80, 0x00}},   {0.5, {0x40, 0x80, 0x00}},     {-1.0, {0xC1, 0x80, 0x00}},
      {-2.0, {0xC2, 0x80, 0x00}},  {100.0, {0x47, 0xC8, 0x00}},   {0.75, {0x40, 0xC0, 0x00}},
      {-0.1875, {0xBE, 0xC0, 0x00}}, {65535.0, {0x50, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(CParameter::EncodeDeviceFloat(c.x), Word(c.bytes[0], c.bytes[1], c.bytes[2]));
    EXPECT_EQ(CParameter::DecodeDeviceFloat(Word(c.bytes[0], c.bytes[1], c.bytes[2])), c.x);
  }
}

TEST(DeviceFloat, EncodeEdges) {
  struct Case {
    double x;
    uint32_t word;
  };
  const Case cases[] = {
      {1e-25, 0},
      {-1e-25, 0},
      {0.0, 0},
      {1e19, Word(0x7F, 0xFF, 0xFF)},
      {-1e19, Word(0x7F, 0xFF, 0xFF)},
      {1.1e38, Word(0x7F, 0xFF, 0xFF)},
      {9.2e18, Word(0x7F, 0xFF, 0xFF)},
      {std::nan(""), Word(0x7F, 0xFF, 0xFF)},
      {INFINITY, Word(0x7F, 0xFF, 0xFF)},
      {-INFINITY, Word(0x7F, 0xFF, 0xFF)},
      // 1 + 2^-16: the dropped bits start with a one, so the fraction rounds up.
      {1.0 + 1.0 / 65536.0, Word(0x41, 0x80, 0x01)},
      // 2 - 2^-17 rounds up out of the fraction: the exponent grows.
      {2.0 - 1.0 / 131072.0, Word(0x42, 0x80, 0x00)},
      // 1 + 2^-17 - the dropped half is not reached: truncated.
      {1.0 + 1.0 / 262144.0, Word(0x41, 0x80, 0x00)},
      {9.0e18, Word(0x7F, 0xF9, 0xCD)},
      {3e-20, Word(0x00, 0x8D, 0xAC)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(CParameter::EncodeDeviceFloat(c.x), c.word);
  }
}

// Decoding ignores the low byte, as the Word helper leaves it, and maps both overflow words to
// PARM_NO_VALUE.
TEST(DeviceFloat, DecodeEdges) {
  EXPECT_EQ(CParameter::DecodeDeviceFloat(Word(0x7F, 0xFF, 0xFF)), PARM_NO_VALUE);
  EXPECT_EQ(CParameter::DecodeDeviceFloat(Word(0xFF, 0xFF, 0xFF)), PARM_NO_VALUE);
  EXPECT_EQ(CParameter::DecodeDeviceFloat(Word(0x00, 0x00, 0x00)), 0.0);
  EXPECT_EQ(CParameter::DecodeDeviceFloat(Word(0x12, 0x00, 0x00)), 0.0);
  // Bits 0-7 of the word carry nothing.
  EXPECT_EQ(CParameter::DecodeDeviceFloat(Word(0x41, 0x80, 0x00) | 0xAB), 1.0);
  // 1e19 goes out as no value and comes back as no number.
  EXPECT_TRUE(IsNoNumber(CParameter::DecodeDeviceFloat(CParameter::EncodeDeviceFloat(1e19))));
}

// The tolerance |x| / 65536 means a round trip keeps about 16 significant bits across a wide
// range, from 1e-15 up to 4.5e18, just under the overflow cutoff.
TEST(DeviceFloat, RoundTripKeepsSixteenBits) {
  for (double x : {3.14159, -273.15, 12345.678, 1e-15, 4.5e18, -7.25e-3}) {
    const double back = CParameter::DecodeDeviceFloat(CParameter::EncodeDeviceFloat(x));
    EXPECT_NEAR(back, x, std::fabs(x) / 65536.0) << x;
  }
}

// ---- Packed BCD --------------------------------------------------------------------------------

TEST(Bcd, Decode) {
  struct Case {
    std::vector<uint8_t> bytes;
    int digits;
    double value;
  };
  // A leading F nibble makes the remaining digits negative (0xF1 0x23 gives -123). An F in another
  // nibble gives PARM_NO_VALUE. Only digits / 2 bytes are read, so the third byte 0x56 is ignored
  // for four digits.
  const Case cases[] = {
      {{0x12, 0x34}, 4, 1234.0},   {{0xF1, 0x23}, 4, -123.0},       {{0x0F, 0x00}, 4, PARM_NO_VALUE},
      {{0xFF, 0x12}, 4, PARM_NO_VALUE}, {{0x00, 0x07}, 4, 7.0},     {{0x98, 0x76, 0x54}, 6, 987654.0},
      {{0x42}, 2, 42.0},           {{0xF0, 0x00}, 4, 0.0},          {{0x12, 0x34, 0x56}, 4, 1234.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(CParameter::DecodeBcd(c.bytes.data(), c.digits), c.value);
  }
}

TEST(Bcd, Encode) {
  struct Case {
    double x;
    int digits;
    std::vector<uint8_t> bytes;
    bool negative;
  };
  // EncodeBcd returns whether it stored a sign. Digits beyond the count are dropped from the top
  // (12345 becomes 2345), and fractions are truncated toward zero, so -0.5 stores a sign with zero
  // digits. Out-of-range values and NaN store 0x0F 0x00, which DecodeBcd maps to PARM_NO_VALUE.
  const Case cases[] = {
      {1234.0, 4, {0x12, 0x34}, false},
      {-123.0, 4, {0xF1, 0x23}, true},
      {12345.0, 4, {0x23, 0x45}, false},  // digits beyond the count are lost
      {7.9, 4, {0x00, 0x07}, false},      // fractions are truncated
      {987654.0, 6, {0x98, 0x76, 0x54}, false},
      {0.0, 4, {0x00, 0x00}, false},
      {-0.5, 4, {0xF0, 0x00}, true},
      {-99999.0, 6, {0xF9, 0x99, 0x99}, true},
      // A negative number with as many digits as the field: held at the largest magnitude
      // that fits beside the sign instead of losing its leading digit.
      {-1234.0, 4, {0xF9, 0x99}, true},
      {-500000.0, 6, {0xF9, 0x99, 0x99}, true},
      {1.1e38, 4, {0x0F, 0x00}, false},
      {std::nan(""), 4, {0x0F, 0x00}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // Filling with 0xAA makes the comparison fail unless every byte of the field is written.
    std::vector<uint8_t> out(c.bytes.size(), 0xAA);
    EXPECT_EQ(CParameter::EncodeBcd(c.x, out.data(), c.digits), c.negative);
    EXPECT_EQ(out, c.bytes);
  }
}

// With four digits, negatives down to -999 come back exact. -1234 comes back smaller in magnitude
// (-999) but still negative, never positive.
TEST(Bcd, NegativeValuesRoundTrip) {
  for (double x : {-1.0, -42.0, -999.0, -1234.0}) {
    uint8_t bytes[2] = {};
    CParameter::EncodeBcd(x, bytes, 4);
    const double back = CParameter::DecodeBcd(bytes, 4);
    EXPECT_LT(back, 0) << x;
    EXPECT_LE(std::fabs(back), std::fabs(x)) << x;
    if (x > -1000) {
      EXPECT_EQ(back, x);
    }
  }
}

// One decimal digit per nibble, with the tens digit in the high nibble.
TEST(Bcd, ByteHelpers) {
  EXPECT_EQ(CParameter::BcdByteToInt(0x99), 99);
  EXPECT_EQ(CParameter::BcdByteToInt(0x07), 7);
  EXPECT_EQ(CParameter::IntToBcdByte(99), 0x99);
  EXPECT_EQ(CParameter::IntToBcdByte(40), 0x40);
}

// ---- Small encodings ---------------------------------------------------------------------------

TEST(SmallEncodings, SignedByte) {
  // Sign and magnitude: the high bit carries the sign and the low seven bits the magnitude,
  // clamped to 127. So -5 gives 0x85, 200 gives 0x7F and -200 gives 0xFF.
  const std::pair<int, uint8_t> cases[] = {{5, 0x05},   {-5, 0x85},  {200, 0x7F}, {-200, 0xFF},
                                            {127, 0x7F}, {-127, 0xFF}, {0, 0x00},  {-1, 0x81}};
  for (const auto& [value, byte] : cases) EXPECT_EQ(CParameter::EncodeSignedByte(value), byte) << value;
}

// Nibbles outside 0-15 format as '0', and characters that are not hex read as 0, which is why
// "1z2" parses as 0x102.
TEST(SmallEncodings, HexCharacters) {
  EXPECT_EQ(CParameter::NibbleToHexChar(0), '0');
  EXPECT_EQ(CParameter::NibbleToHexChar(9), '9');
  EXPECT_EQ(CParameter::NibbleToHexChar(10), 'A');
  EXPECT_EQ(CParameter::NibbleToHexChar(15), 'F');
  EXPECT_EQ(CParameter::NibbleToHexChar(16), '0');
  EXPECT_EQ(CParameter::NibbleToHexChar(-1), '0');
  EXPECT_EQ(CParameter::HexCharToNibble('f'), 15);
  EXPECT_EQ(CParameter::HexCharToNibble('A'), 10);
  EXPECT_EQ(CParameter::HexCharToNibble('7'), 7);
  EXPECT_EQ(CParameter::HexCharToNibble('G'), 0);
  EXPECT_EQ(CParameter::ParseHex("1aF"), 0x1AFu);
  EXPECT_EQ(CParameter::ParseHex("1z2"), 0x102u);
  EXPECT_EQ(CParameter::ParseHex("123456789"), 0x23456789u);  // wraps
}

// The count is in bytes, two hex digits each. Counts of 0 or above 4 give eight digits. A value
// wider than the count is printed whole ("1234" for count 1), and out is replaced on each call.
TEST(SmallEncodings, FormatHex) {
  std::string out;
  const std::pair<int, const char*> cases[] = {
      {1, "AB"}, {2, "00AB"}, {3, "0000AB"}, {5, "000000AB"}, {0, "000000AB"}};
  for (const auto& [count, text] : cases) {
    CParameter::FormatHex(0xAB, out, count);
    EXPECT_EQ(out, text) << count;
  }
  CParameter::FormatHex(0x1234, out, 1);
  EXPECT_EQ(out, "1234");
}

TEST(SmallEncodings, TextClasses) {
  // IsHexText needs one to eight hex characters of either case. IsIntegerText accepts a lone "-"
  // but rejects "+", a trailing minus and values outside the 32-bit signed range, even a 400-digit
  // text. IsUnsignedText covers the 32-bit unsigned range. Space and tilde count as printable;
  // DEL, tab and a byte above 0x7F do not.
  EXPECT_TRUE(CParameter::IsHexText("1aF"));
  EXPECT_TRUE(CParameter::IsHexText("DEADBEEF"));
  EXPECT_FALSE(CParameter::IsHexText("123456789"));
  EXPECT_FALSE(CParameter::IsHexText(""));
  EXPECT_FALSE(CParameter::IsHexText("12G"));

  EXPECT_TRUE(CParameter::IsIntegerText("-"));
  EXPECT_FALSE(CParameter::IsIntegerText(""));
  EXPECT_FALSE(CParameter::IsIntegerText("2147483648"));
  EXPECT_TRUE(CParameter::IsIntegerText("2147483647"));
  EXPECT_TRUE(CParameter::IsIntegerText("-2147483648"));
  EXPECT_FALSE(CParameter::IsIntegerText("-2147483649"));
  EXPECT_FALSE(CParameter::IsIntegerText("+5"));
  EXPECT_FALSE(CParameter::IsIntegerText("1-"));
  EXPECT_FALSE(CParameter::IsIntegerText(std::string(400, '9')));

  EXPECT_TRUE(CParameter::IsUnsignedText("4294967295"));
  EXPECT_FALSE(CParameter::IsUnsignedText("4294967296"));
  EXPECT_FALSE(CParameter::IsUnsignedText("-1"));
  EXPECT_FALSE(CParameter::IsUnsignedText(""));

  EXPECT_TRUE(CParameter::IsPrintableChar(' '));
  EXPECT_TRUE(CParameter::IsPrintableChar('~'));
  EXPECT_FALSE(CParameter::IsPrintableChar('\x7F'));
  EXPECT_FALSE(CParameter::IsPrintableChar('\xB0'));
  EXPECT_FALSE(CParameter::IsPrintableChar('\t'));
}

TEST(SmallEncodings, DecimalIntegers) {
  // TextToLong skips leading spaces, stops at the first character that does not belong, truncates
  // toward zero and clamps to the 32-bit signed limits. TextToUnsigned gives 0 for negatives, and
  // reads "1e20" as its exponent form before clamping to the maximum.
  EXPECT_EQ(CParameter::TextToLong("  -42abc"), -42);
  EXPECT_EQ(CParameter::TextToLong("12.9"), 12);
  EXPECT_EQ(CParameter::TextToLong("-12.9"), -12);
  EXPECT_EQ(CParameter::TextToLong("x"), 0);
  EXPECT_EQ(CParameter::TextToLong("99999999999"), INT32_MAX);
  EXPECT_EQ(CParameter::TextToLong("-99999999999"), INT32_MIN);
  EXPECT_EQ(CParameter::TextToUnsigned(" 4294967295"), 4294967295u);
  EXPECT_EQ(CParameter::TextToUnsigned("7.5"), 7u);
  EXPECT_EQ(CParameter::TextToUnsigned("-5"), 0u);
  EXPECT_EQ(CParameter::TextToUnsigned("1e20"), 4294967295u);
  std::string out;
  CParameter::LongToText(-17, out);
  EXPECT_EQ(out, "-17");
  CParameter::UnsignedToText(4294967295u, out);
  EXPECT_EQ(out, "4294967295");
}

TEST(SmallEncodings, RequestChecksum) {
  BareParameter p;
  // Each request byte holds its own index, so a sum over the first bytes is easy to predict.
  for (int i = 0; i < kFrameSize; ++i) p.m_request[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
  // A count of n sums the first n - 1 bytes, so 5 sums bytes 0 to 3, and counts 1 and 0 give 0.
  // The sum does not wrap at a byte: 257 gives 32640. 10000 gives the same sum as 257.
  EXPECT_EQ(p.RequestChecksum(5), 0 + 1 + 2 + 3);
  EXPECT_EQ(p.RequestChecksum(1), 0);
  EXPECT_EQ(p.RequestChecksum(0), 0);
  EXPECT_EQ(p.RequestChecksum(257), 255 * 256 / 2);
  EXPECT_EQ(p.RequestChecksum(10000), 255 * 256 / 2);
}

}  // namespace
