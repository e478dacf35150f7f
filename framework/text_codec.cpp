/*
 * Converts between Windows-1252 bytes and QString one unit at a time: decoding takes bytes 0x80 to
 * 0x9F from a table and every other byte as the code point of the same value, and encoding
 * reverses that, writing '?' for anything the code page cannot hold.
 */
#include "framework/text_codec.h"

namespace {

// Unicode characters of the bytes 0x80 to 0x9F; the undefined bytes keep their own value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char EncodeOne(char32_t c) {
  // ASCII and 0xA0 to 0xFF map to the byte of the same value; only characters outside those ranges
  // search the table, and a miss gives '?'.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

QString FromWindows1252(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    const char16_t unit = (byte >= 0x80 && byte <= 0x9F) ? kHighControls[byte - 0x80] : byte;
    text.append(QChar(unit));
  }
  return text;
}

std::string ToWindows1252(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar unit = text.at(i);
    // A surrogate unit without its partner is not skipped here and reaches EncodeOne, which also
    // gives '?' for it.
    if (unit.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
      ++i;  // one character outside the code page: one '?'
      bytes.push_back('?');
      continue;
    }
    bytes.push_back(EncodeOne(unit.unicode()));
  }
  return bytes;
}
