// CParameter: number texts in the user's decimal convention, the device's number formats
// (three-byte float, packed BCD, sign-magnitude byte, hexadecimal and decimal texts) and
// the parameter's document record.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/number_text.h"
#include "core/parameter.h"
#include "framework/archive/archive.h"

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void ReplaceChar(std::string& text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
}

// Single-precision limits that a number text must respect, since documents keep numbers
// as single-precision values.
constexpr double kSmallestNumber = 1.2e-38;
constexpr double kLargestNumber = 3.4e38;
constexpr int kMaxNumberTextLength = 20;
constexpr int kMaxDecimalExponent = 99;

}  // namespace

// ---- Decimal separator ---------------------------------------------------------------------

bool CParameter::UsesDotDecimal(uint16_t languageCode) {
  if (languageCode >= 50) return true;
  switch (languageCode) {
    case 0:
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14:
    case 20:
    case 22:
    case 25:
    case 29:
    case 36: case 37: case 38: case 39: case 40: case 41:
    case 43:
      return true;
    default:
      return false;
  }
}

void CParameter::ToDotDecimal(const std::string& text, std::string& out) const {
  out = text;
  if (!UsesDotDecimal(m_languageCode)) ReplaceChar(out, ',', '.');
}

void CParameter::ToLocalDecimal(const std::string& text, std::string& out) const {
  out = text;
  if (!UsesDotDecimal(m_languageCode)) ReplaceChar(out, '.', ',');
}

void CParameter::StripUnitsSuffix(std::string& text) {
  const std::size_t bracket = text.find('[');
  if (bracket != std::string::npos) text.erase(bracket);
}

// ---- Number texts --------------------------------------------------------------------------

std::string& CParameter::FormatNumber(double x, std::string& out) const {
  // Infinities and NaN are no numbers: they show as an unknown value, never as "inf.0".
  if (!std::isfinite(x)) {
    out = kUnknownValueText;
    return out;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.5g", x);
  std::string formatted = buffer;
  if (formatted.find('e') == std::string::npos && formatted.find('.') == std::string::npos) {
    formatted += ".0";
  }
  // The exponent loses its "+" and its leading zeros: 1e+10 becomes 1e10, 1.234e-05 1.234e-5.
  out.clear();
  bool inExponent = false;
  for (char c : formatted) {
    if (!inExponent) {
      out += c;
      if (c == 'e') inExponent = true;
      continue;
    }
    if (c == '+' || c == '0') continue;
    out += c;
    if (c != '-') inExponent = false;
  }
  if (!UsesDotDecimal(m_languageCode)) ReplaceChar(out, '.', ',');
  return out;
}

double CParameter::ParseNumber(const std::string& text) const {
  std::string dotted;
  ToDotDecimal(text, dotted);
  return ReadLeadingNumber(dotted);
}

bool CParameter::IsValidNumberText(const std::string& text) const {
  if (text.empty() || text.size() > static_cast<std::size_t>(kMaxNumberTextLength)) return false;
  std::string copy;
  ToDotDecimal(text, copy);
  std::size_t first = 0;
  std::size_t last = copy.size();
  while (first < last && IsNumberBlank(copy[first])) ++first;
  while (last > first && IsNumberBlank(copy[last - 1])) --last;
  copy = copy.substr(first, last - first);

  enum State { kStart, kAfterPoint, kInteger, kFraction, kExponent };
  State state = kStart;
  int decimalPosition = 0;  // decimal exponent of the first significant digit
  int exponent = 0;
  bool negativeExponent = false;
  for (char raw : copy) {
    const char c = AsciiUpper(raw);
    const bool exponentLetter = c == 'D' || c == 'E';
    switch (state) {
      case kStart:
        if (c == '+' || c == '-' || c == '0') break;
        if (c == '.') state = kAfterPoint;
        else if (exponentLetter) state = kExponent;
        else if (IsAsciiDigit(c)) state = kInteger;
        else return false;
        break;
      case kAfterPoint:
        if (c == '0') {
          --decimalPosition;
        } else if (exponentLetter) {
          decimalPosition = 0;
          state = kExponent;
        } else if (IsAsciiDigit(c)) {
          --decimalPosition;
          state = kFraction;
        } else {
          return false;
        }
        break;
      case kInteger:
        if (c == '.') state = kFraction;
        else if (exponentLetter) state = kExponent;
        else if (IsAsciiDigit(c)) ++decimalPosition;
        else return false;
        break;
      case kFraction:
        if (exponentLetter) state = kExponent;
        else if (!IsAsciiDigit(c)) return false;
        break;
      case kExponent:
        if (c == '+') break;
        if (c == '-') {
          negativeExponent = true;
          break;
        }
        if (!IsAsciiDigit(c)) return false;
        exponent = 10 * exponent + (c - '0');
        if (exponent > kMaxDecimalExponent) return false;
        break;
    }
  }
  if (state == kStart || state == kAfterPoint) decimalPosition = 0;
  if (negativeExponent) {
    if (exponent - decimalPosition > kMaxDecimalExponent) return false;
  } else if (exponent + decimalPosition > kMaxDecimalExponent) {
    return false;
  }
  const double magnitude = std::fabs(ParseNumber(copy));
  return magnitude == 0.0 || (magnitude >= kSmallestNumber && magnitude <= kLargestNumber);
}

std::string CParameter::NormalizeNumberText(const std::string& text) const {
  if (m_kind != PARM_NUMERIC) return text;
  std::string out;
  return FormatNumber(ParseNumber(text), out);
}

// ---- Three-byte device float -----------------------------------------------------------------

namespace {
constexpr uint32_t kDeviceNoValueWord = 0x7Fu << 8 | 0xFFu << 16 | 0xFFu << 24;  // 7F FF FF
constexpr double kDeviceFloatSmallest = 2.8e-20;
constexpr double kDeviceFloatLargest = 9.1e18;

uint32_t DeviceFloatWord(unsigned byte0, unsigned byte1, unsigned byte2) {
  return (byte0 & 0xFFu) << 8 | (byte1 & 0xFFu) << 16 | (byte2 & 0xFFu) << 24;
}
}  // namespace

uint32_t CParameter::EncodeDeviceFloat(double x) {
  // NaN has no device form; it is sent as "no value" like every other number the device
  // cannot hold.
  if (std::isnan(x) || x > kNoNumberThreshold || x > kDeviceFloatLargest || x < -kDeviceFloatLargest) {
    return kDeviceNoValueWord;
  }
  const float single = static_cast<float>(x);
  if (std::fabs(single) < kDeviceFloatSmallest) return 0;
  uint32_t bits = 0;
  std::memcpy(&bits, &single, sizeof bits);
  const unsigned sign = bits >> 31;
  const unsigned biasedExponent = (bits >> 23) & 0xFF;
  const uint32_t fraction = bits & 0x7FFFFF;
  unsigned byte0 = sign * 0x80 + (biasedExponent - 62);
  // The device keeps 16 fraction bits with the leading one written out.
  uint32_t deviceFraction = 0x8000u | (fraction >> 8);
  if (fraction & 0x80u) {
    ++deviceFraction;
    if (deviceFraction > 0xFFFFu) {
      deviceFraction = 0x8000u;
      ++byte0;
    }
  }
  return DeviceFloatWord(byte0, deviceFraction >> 8, deviceFraction & 0xFF);
}

double CParameter::DecodeDeviceFloat(uint32_t word) {
  const unsigned byte0 = (word >> 8) & 0xFF;
  const unsigned byte1 = (word >> 16) & 0xFF;
  const unsigned byte2 = (word >> 24) & 0xFF;
  if (byte1 == 0 && byte2 == 0) return 0.0;
  if ((byte0 & 0x7F) == 0x7F && byte1 == 0xFF && byte2 == 0xFF) return PARM_NO_VALUE;
  const uint32_t bits = static_cast<uint32_t>(byte0 >> 7) << 31 |
                        static_cast<uint32_t>((byte0 & 0x7F) + 62) << 23 |
                        static_cast<uint32_t>(byte1 & 0x7F) << 16 | static_cast<uint32_t>(byte2) << 8;
  float single = 0.0f;
  std::memcpy(&single, &bits, sizeof single);
  return single;
}

// ---- Packed BCD ------------------------------------------------------------------------------

int CParameter::BcdByteToInt(uint8_t byte) { return (byte >> 4) * 10 + (byte & 0x0F); }

uint8_t CParameter::IntToBcdByte(int value) {
  return static_cast<uint8_t>((value / 10) << 4 | (value % 10));
}

double CParameter::DecodeBcd(const uint8_t* bytes, int digits) {
  const int count = digits / 2;
  if (count <= 0) return 0.0;
  if ((bytes[0] & 0x0F) == 0x0F) return PARM_NO_VALUE;
  const bool negative = (bytes[0] & 0xF0) == 0xF0;
  double value = negative ? (bytes[0] & 0x0F) : BcdByteToInt(bytes[0]);
  for (int i = 1; i < count; ++i) value = value * 100 + BcdByteToInt(bytes[i]);
  return negative ? -value : value;
}

bool CParameter::EncodeBcd(double x, uint8_t* out, int digits) {
  const int count = digits / 2;
  if (count <= 0) return x < 0;
  // A number the device cannot hold (none, or not a number at all) is sent as "no value".
  if (std::isnan(x) || IsNoNumber(x) || std::isinf(x)) {
    std::memset(out, 0, static_cast<std::size_t>(count));
    out[0] = 0x0F;
    return x < 0;
  }
  const bool negative = x < 0;
  double v = std::trunc(std::fabs(x));
  // A negative number keeps one digit less, since the sign takes the top nibble. One that
  // needs more digits is held at the largest magnitude that fits (-1234 in four digits goes
  // out as F9 99, -999) rather than having its leading digit overwritten by the sign (F2 34,
  // which the device reads as -234): the clamped value is the nearest the field can hold and
  // keeps the sign and size the user meant, where the overwritten one is an unrelated
  // number. A positive number has the whole field and loses its excess leading digits as
  // before; only the negative overflow is clamped.
  if (negative) {
    const double largest = std::pow(10.0, 2 * count - 1) - 1;
    if (v > largest) v = largest;
  }
  // Digits beyond the count are dropped, as the device's field has no room for them.
  uint64_t rest = static_cast<uint64_t>(std::fmod(v, std::pow(10.0, 2 * count < 19 ? 2 * count : 19)));
  for (int i = 0; i < count; ++i) {
    out[count - 1 - i] = IntToBcdByte(static_cast<int>(rest % 100));
    rest /= 100;
  }
  if (negative) out[0] |= 0xF0;
  return negative;
}

uint8_t CParameter::EncodeSignedByte(int value) {
  if (value > 127) return 0x7F;
  if (value < -127) return 0xFF;
  if (value < 0) return static_cast<uint8_t>(0x80 | -value);
  return static_cast<uint8_t>(value);
}

// ---- Hexadecimal and decimal texts ---------------------------------------------------------

char CParameter::NibbleToHexChar(int value) {
  if (value >= 1 && value <= 9) return static_cast<char>('0' + value);
  if (value >= 10 && value <= 15) return static_cast<char>('A' + value - 10);
  return '0';
}

int CParameter::HexCharToNibble(char c) {
  c = AsciiUpper(c);
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

bool CParameter::IsPrintableChar(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte <= 0x7E;
}

bool CParameter::IsHexText(const std::string& text) {
  if (text.empty() || text.size() > 8) return false;
  for (char c : text) {
    const char upper = AsciiUpper(c);
    if (!IsAsciiDigit(upper) && !(upper >= 'A' && upper <= 'F')) return false;
  }
  return true;
}

bool CParameter::IsIntegerText(const std::string& text) {
  if (text.empty()) return false;
  const std::size_t first = text[0] == '-' ? 1 : 0;
  for (std::size_t i = first; i < text.size(); ++i) {
    if (!IsAsciiDigit(text[i])) return false;
  }
  const double value = ReadLeadingNumber(text);
  return value >= -2147483648.5 && value <= 2147483647.5;
}

bool CParameter::IsUnsignedText(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsAsciiDigit(c)) return false;
  }
  return ReadLeadingNumber(text) <= 4294967295.5;
}

uint32_t CParameter::TextToUnsigned(const std::string& text) {
  const double value = std::trunc(ReadLeadingNumber(text));
  // Out-of-range texts are held at the ends of the range instead of wrapping.
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(value);
}

int32_t CParameter::TextToLong(const std::string& text) {
  const double value = std::trunc(ReadLeadingNumber(text));
  if (std::isnan(value)) return 0;
  if (value <= -2147483648.0) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

void CParameter::UnsignedToText(uint32_t value, std::string& out) { out = std::to_string(value); }
void CParameter::LongToText(int32_t value, std::string& out) { out = std::to_string(value); }

uint32_t CParameter::ParseHex(const std::string& text) {
  uint32_t value = 0;
  for (char c : text) value = value * 16 + static_cast<uint32_t>(HexCharToNibble(c));
  return value;
}

void CParameter::FormatHex(uint32_t value, std::string& out, int byteCount) {
  const int width = (byteCount >= 1 && byteCount <= 3) ? 2 * byteCount : 8;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", width, static_cast<unsigned>(value));
  out = buffer;
}

int CParameter::RequestChecksum(int len) const {
  // Only bytes of the frame take part, however long the caller says the request is.
  const int last = len - 2 < kFrameSize - 1 ? len - 2 : kFrameSize - 1;
  int sum = 0;
  for (int i = 0; i <= last; ++i) sum += m_request[static_cast<std::size_t>(i)];
  return sum;
}

// ---- Document record -------------------------------------------------------------------------

namespace {
// The number as the record keeps it: single precision, with no number (and NaN) stored as
// the no-value marker and numbers beyond single precision held at its largest magnitude.
float RecordNumber(double x) {
  if (std::isnan(x) || IsNoNumber(x)) return static_cast<float>(PARM_NO_VALUE);
  if (x < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(x);
}

// The status a record brings in. Documents keep one of the four states, but the status
// word of a value that had just changed also carries PARM_CHANGED, and a file may hold
// bits no state has: the changed bit goes (loading reports the change anyway), a single
// state that is left stands, anything else reads as unknown. A value waiting for its first
// read from the device (a file written before such values were saved as unknown) has no
// device to read it from in a document: it reads as unknown, as it is saved again, so that
// what a document computes from it is the same after the next save and open. A record is
// never refused for its status.
uint16_t StoredStatus(uint16_t stored) {
  const uint16_t state = static_cast<uint16_t>(stored & ~PARM_CHANGED);
  if (state == PARM_UNAVAILABLE || state == PARM_UNKNOWN || state == PARM_VALID) return state;
  return PARM_UNKNOWN;
}

// The status a record keeps. A value still waiting for its first read from the device is
// not known, and a document has no device to read it from: it is saved as unknown. An
// online document holds such a value where the upload gives it none, as the Velmor's
// Sensor Configuration, which only the user sets; saved as unread, it would stay unread
// in the file for good.
uint16_t RecordStatus(uint16_t status) {
  return static_cast<uint16_t>(status & ~PARM_CHANGED) == PARM_UNREAD ? uint16_t{PARM_UNKNOWN} : status;
}
}  // namespace

void CParameter::StoreRecord(CArchive& archive) const {
  archive << m_valueText;
  if (m_doubleRecord) {
    archive << (std::isnan(m_number) ? PARM_NO_VALUE : m_number);
  } else {
    archive << RecordNumber(m_number);
  }
  archive << m_choice;
  archive.Write(m_flags.data(), m_flags.size());
  archive << RecordStatus(m_status);
}

void CParameter::LoadRecord(CArchive& archive) {
  std::string text;
  double number = 0.0;
  int16_t choice = 0;
  ParmFlags flags{};
  uint16_t status = 0;
  archive >> text;
  if (m_doubleRecord) {
    archive >> number;
  } else {
    float single = 0.0f;
    archive >> single;
    number = single;
  }
  archive >> choice;
  archive.Read(flags.data(), flags.size());
  archive >> status;
  m_valueText = std::move(text);
  m_number = std::isnan(number) ? PARM_NO_VALUE : number;
  m_choice = choice;
  m_flags = flags;
  m_status = StoredStatus(status);
}

void CParameter::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    StoreRecord(archive);
    return;
  }
  LoadRecord(archive);
  // Flag sets, step counts and commands are never taken from a file as live values.
  if (m_kind == PARM_STATUS || m_kind == PARM_COUNT || m_kind == PARM_COMMAND) m_status = PARM_UNAVAILABLE;
  NotifyChanged();
}
