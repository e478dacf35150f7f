#pragma once
// Paths as the file system names them. A path travels as the file system's own bytes
// (what open() takes) from where it enters the program (the file dialogs, a dropped file,
// the recent-file list) to the call that opens or writes the file; only where it is shown
// or kept as a text of the Windows-1252 world (a title, a message, a compare name) does it
// become Windows-1252, and there a character the code page lacks shows as '?'.

#include <QString>
#include <string>
#include <string_view>

namespace file_path {
// The file system's bytes of a path the widgets hold.
std::string FromQString(const QString& path);
// A path for a widget.
QString ToQString(std::string_view path);
// A path (or a text that holds one) as Windows-1252 text.
std::string Text(std::string_view path);
// Whether two paths name the same file: the same file on disk when both exist, else the
// same absolute path.
bool SameFile(const std::string& first, const std::string& second);
}  // namespace file_path
