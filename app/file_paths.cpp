/*
 * Converts paths between the file system's bytes, widget strings and Windows-1252 text, and tells
 * whether two paths name one file.
 */
#include "app/file_paths.h"

#include <QByteArray>
#include <QFile>
#include <filesystem>
#include <system_error>

#include "framework/text_codec.h"
#include "platform/system.h"

namespace file_path {

std::string FromQString(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString ToQString(std::string_view path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string Text(std::string_view path) { return ToWindows1252(ToQString(path)); }

bool SameFile(const std::string& first, const std::string& second) {
  std::error_code error;
  const bool same = std::filesystem::equivalent(first, second, error);
  if (!error) return same;
  // equivalent reports an error when a path does not exist, so the normalized paths are compared
  // instead.
  return NormalizePath(first) == NormalizePath(second);
}

}  // namespace file_path
