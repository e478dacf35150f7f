/*
 * Keeps a bounded, newest-first list of file paths, moves it to and from settings values named
 * File1, File2, ... through read and write callbacks the caller supplies, and rebuilds the File
 * menu's entry items from it. Menu entries are recognised by their command property: entry i
 * carries command kFirstCommand + i, so PathOf maps a chosen command back to files_[i]. UpdateMenu
 * has to run again after Add, Remove or Load before the menu shows the change.
 */
#include "framework/recent_file_list.h"

#include <QAction>
#include <QByteArray>
#include <QFile>
#include <QMenu>
#include <algorithm>

#include "framework/menu_builder.h"

namespace kiv {
namespace {

constexpr char kPlaceholderText[] = "Recent File";

// True when the action carries a command property in [kFirstCommand, kFirstCommand + size); with
// size 4 that is kFirstCommand to kFirstCommand + 3. An action with no command property is never
// an entry.
bool IsEntryCommand(const QAction* action, int size) {
  const QVariant id = action->property(MenuBuilder::kCommandProperty);
  if (!id.isValid()) return false;
  const std::uint32_t command = id.toUInt();
  return command >= RecentFileList::kFirstCommand &&
         command < RecentFileList::kFirstCommand + static_cast<std::uint32_t>(size);
}

}  // namespace

// A size below 1 becomes 1, so the list has room for at least one entry and Load and Save always
// touch File1.
RecentFileList::RecentFileList(int size) : size_(std::max(1, size)) {}

void RecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  // Erasing first makes a re-added path move to the front instead of appearing twice; the resize
  // then drops the oldest, e.g. with size 4 and four entries, adding a new path keeps the newest
  // four.
  std::erase(files_, path);
  files_.insert(files_.begin(), path);
  if (files_.size() > static_cast<size_t>(size_)) files_.resize(static_cast<size_t>(size_));
}

void RecentFileList::Remove(int index) {
  if (index >= 0 && static_cast<size_t>(index) < files_.size()) files_.erase(files_.begin() + index);
}

// Commands below kFirstCommand return empty before the subtraction, which would otherwise wrap the
// unsigned difference; a command past the current entries also gives empty.
std::string RecentFileList::PathOf(std::uint32_t command) const {
  if (command < kFirstCommand) return {};
  const size_t index = command - kFirstCommand;
  return index < files_.size() ? files_[index] : std::string();
}

std::string RecentFileList::EntryName(int index) { return "File" + std::to_string(index + 1); }

void RecentFileList::Load(const std::function<std::string(const std::string& name)>& read) {
  files_.clear();
  for (int i = 0; i < size_; ++i) {
    const std::string path = read(EntryName(i));
    // Reading stops at the first empty value, so a gap in the settings hides every entry after it.
    if (path.empty()) break;
    // A list edited by hand may name a file twice; it is shown once.
    if (std::find(files_.begin(), files_.end(), path) == files_.end()) files_.push_back(path);
  }
}

void RecentFileList::Save(const std::function<void(const std::string& name, const std::string& value)>& write) const {
  for (int i = 0; i < size_; ++i) {
    // Writing an empty value for each unfilled place clears entries left over from a longer list,
    // so a later Load stops where this list ends.
    write(EntryName(i), static_cast<size_t>(i) < files_.size() ? files_[static_cast<size_t>(i)] : std::string());
  }
}

QString RecentFileList::DisplayName(const QString& path) {
  // E.g. a path longer than kMaxDisplayLength of the form /home/x/y/z/report.txt keeps "/home/"
  // and "/report.txt" and is shown as "/home/.../report.txt".
  if (path.size() <= kMaxDisplayLength) return path;
  // Keep the first folder and the file name; drop folders from the middle.
  const qsizetype lastSlash = path.lastIndexOf(QLatin1Char('/'));
  // A leading '/' is skipped in the search so an absolute path keeps its first folder name, not
  // just the root.
  const qsizetype firstSlash = path.indexOf(QLatin1Char('/'), path.startsWith(QLatin1Char('/')) ? 1 : 0);
  // With no folder to drop (no slash, or the first slash is also the last), the path is shown
  // whole.
  if (lastSlash <= 0 || firstSlash < 0 || firstSlash >= lastSlash) return path;
  const QString head = path.left(firstSlash + 1);
  const QString tail = path.mid(lastSlash);
  // When the shortened text would be no shorter than the path itself, the full path is kept.
  if (head.size() + tail.size() + 3 >= path.size()) return path;
  return head + QStringLiteral("...") + tail;
}

QString RecentFileList::MenuText(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= files_.size()) return {};
  const std::string& path = files_[static_cast<size_t>(index)];
  // The stored bytes are decoded with the file system's encoding before shortening, so non-ASCII
  // names show as characters.
  QString shown = DisplayName(QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
  // A '&' in a path would be taken for a mnemonic.
  shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
  // The number after '&' becomes the mnemonic: index 0 gives "&1 name", index 3 gives "&4 name".
  return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

void RecentFileList::UpdateMenu(QMenu* menu, const MenuBuilder& builder) const {
  if (menu == nullptr) return;
  // Every entry action but the first is deleted; the first keeps its place in the menu and is the
  // anchor the rebuilt entries go after.
  const QList<QAction*> actions = menu->actions();
  QAction* first = nullptr;
  for (QAction* action : actions) {
    if (!IsEntryCommand(action, size_)) continue;
    if (first == nullptr) {
      first = action;
    } else {
      menu->removeAction(action);
      delete action;
    }
  }
  // A menu with no entry action is left unchanged.
  if (first == nullptr) return;
  // An empty list turns the anchor back into the placeholder, disabled, so it cannot be chosen.
  if (files_.empty()) {
    first->setText(QString::fromLatin1(kPlaceholderText));
    first->setEnabled(false);
    return;
  }
  first->setText(MenuText(0));
  first->setEnabled(true);
  // The following entries go after the first one, before whatever follows it.
  const qsizetype at = menu->actions().indexOf(first);
  // before is null when the anchor is the menu's last action, and insertAction then appends; every
  // new entry goes in front of the same action, so the entries keep list order.
  QAction* before = at + 1 < menu->actions().size() ? menu->actions().at(at + 1) : nullptr;
  for (size_t i = 1; i < files_.size(); ++i) {
    // Entry i gets command kFirstCommand + i, the number PathOf and IsEntryCommand recognise.
    QAction* entry = builder.CommandAction(MenuText(static_cast<int>(i)), kFirstCommand + static_cast<std::uint32_t>(i), menu);
    menu->insertAction(before, entry);
  }
}

}  // namespace kiv
