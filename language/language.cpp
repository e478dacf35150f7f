// The library's exports: language, version, strings and dialog templates.
#include "language/language.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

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

// Every dialogs/<id>.ui is compiled into the library's resources as ":/dialogs/<id>.ui"
// (dialogs.qrc is made from the folder). The answered paths stay valid for the library's
// lifetime.
const char* DialogTemplatePath(std::uint32_t id) {
  static std::mutex mutex;
  static std::map<std::uint32_t, std::string> paths;
  const std::lock_guard<std::mutex> lock(mutex);
  auto it = paths.find(id);
  if (it == paths.end()) {
    const std::string path = ":/dialogs/" + std::to_string(id) + ".ui";
    if (!QFile::exists(QString::fromStdString(path))) return nullptr;
    it = paths.emplace(id, path).first;
  }
  return it->second.c_str();
}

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

const char* KivDialogTemplate(std::uint32_t id) { return DialogTemplatePath(id); }
}
