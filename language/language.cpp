// The library's exports: language, version, strings and dialog templates.
#include "language/language.h"

#include <QFile>
#include <algorithm>

#include "language/string_table.h"

namespace {

const kiv::language::StringEntry* FindString(std::uint32_t id) {
  using kiv::language::kStringTable;
  const auto* begin = kStringTable;
  const auto* end = kStringTable + kiv::language::kStringTableSize;
  const auto* it = std::lower_bound(
      begin, end, id, [](const kiv::language::StringEntry& e, std::uint32_t key) { return e.id < key; });
  return (it != end && it->id == id) ? it : nullptr;
}

struct DialogTemplate {
  std::uint32_t id;
  const char* path;
};

// The dialog templates compiled into the library's resources (dialogs.qrc).
constexpr DialogTemplate kDialogTemplates[] = {
    {99, ":/dialogs/99.ui"},
    {102, ":/dialogs/102.ui"},
    {281, ":/dialogs/281.ui"},
};

}  // namespace

extern "C" {

std::uint32_t GetLanguage() { return 14; }

std::uint32_t GetVersionNumber() { return 2; }

const char* KivLoadString(std::uint32_t id) {
  const auto* entry = FindString(id);
  return entry ? entry->text : "";
}

std::size_t KivStringLength(std::uint32_t id) {
  const auto* entry = FindString(id);
  return entry ? entry->length : 0;
}

std::size_t KivStringCount() { return kiv::language::kStringTableSize; }

std::uint32_t KivStringIdAt(std::size_t index) {
  return index < kiv::language::kStringTableSize ? kiv::language::kStringTable[index].id : 0;
}

const char* KivDialogTemplate(std::uint32_t id) {
  for (const auto& t : kDialogTemplates) {
    if (t.id == id) return QFile::exists(QString::fromLatin1(t.path)) ? t.path : nullptr;
  }
  return nullptr;
}
}
