#pragma once
// The recent-file list of the File menu: the last documents opened or saved under a new
// name, newest first, at most a fixed number. The entries are kept in the settings as
// "File1", "File2", ... (an empty or missing value ends the list) and shown in the menu in
// place of the placeholder item as "&1 name", "&2 name", ...; the placeholder itself is
// shown, disabled, while the list is empty.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace kiv {

class MenuBuilder;

class RecentFileList {
 public:
  // The commands of the entries: the first one, then one per entry.
  static constexpr std::uint32_t kFirstCommand = 57616;
  static constexpr const char* kSection = "Recent File List";
  // Paths longer than this are shown with the middle of their folder left out.
  static constexpr int kMaxDisplayLength = 48;

  explicit RecentFileList(int size = 4);

  int Size() const { return size_; }
  // The paths (the file system's bytes, kept so in the settings), newest first.
  const std::vector<std::string>& Files() const { return files_; }
  // Puts the path first; an entry of the same path moves up, the oldest drops out.
  void Add(const std::string& path);
  void Remove(int index);
  // The path of an entry command; empty for a command that is no entry.
  std::string PathOf(std::uint32_t command) const;

  // The settings value names: "File1" for index 0.
  static std::string EntryName(int index);
  // Reads File1, File2, ... with read(name) until an empty value.
  void Load(const std::function<std::string(const std::string& name)>& read);
  // Writes every entry, and empty values for the places the list does not fill.
  void Save(const std::function<void(const std::string& name, const std::string& value)>& write) const;

  // The menu text of an entry: "&<n> " and the path, shortened in the middle when long.
  QString MenuText(int index) const;
  static QString DisplayName(const QString& path);
  // Replaces the entry items of a menu (the placeholder with the first command and any
  // entries shown before) by the current entries, built with the builder.
  void UpdateMenu(QMenu* menu, const MenuBuilder& builder) const;

 private:
  int size_;
  std::vector<std::string> files_;
};

}  // namespace kiv
