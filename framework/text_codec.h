#pragma once
// The one place where text changes encoding: Windows-1252 bytes (what the core, the
// files and the wire hold) to and from QString (what the widgets show).
//
// Decoding is total: the 27 defined characters of 0x80-0x9F map to their Unicode
// characters ("€" U+20AC, "™" U+2122, ...), and the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as
// the Windows conversion does. Those five come back unchanged on encoding, so any byte
// string survives a round trip. Encoding writes '?' for every character the code page
// cannot hold (one '?' per character, a surrogate pair included).

#include <QString>
#include <string>
#include <string_view>

QString FromWindows1252(std::string_view bytes);
std::string ToWindows1252(const QString& text);
