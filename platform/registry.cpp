#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/system.h"

namespace {

constexpr const char* kValuesFile = ".values";
constexpr const char* kLockFile = ".lock";
constexpr const char* kHeader = "# Kiv settings key, one value a line\n";

bool LessFolded(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(FoldAscii(x)) < static_cast<unsigned char>(FoldAscii(y));
  });
}

const char kHex[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A key name as a directory entry name.
std::string EncodeKeyName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == '/' || c == '%' || (i == 0 && c == '.')) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string DecodeKeyName(std::string_view entry) {
  std::string out;
  for (size_t i = 0; i < entry.size(); ++i) {
    if (entry[i] == '%' && i + 2 < entry.size() && HexValue(entry[i + 1]) >= 0 &&
        HexValue(entry[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(entry[i + 1]) * 16 + HexValue(entry[i + 2]));
      i += 2;
    } else {
      out += entry[i];
    }
  }
  return out;
}

std::vector<std::string> SplitKeyPath(std::string_view keyPath) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= keyPath.size()) {
    size_t end = keyPath.find('\\', start);
    if (end == std::string_view::npos) end = keyPath.size();
    if (end > start) parts.emplace_back(keyPath.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates a directory and its missing parents.
bool MakeDirectories(const std::string& path) {
  if (path.empty() || IsDirectory(path)) return !path.empty();
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash))) return false;
  return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && IsDirectory(path));
}

// Sub-key entries of a directory: (entry name, decoded key name).
std::vector<std::pair<std::string, std::string>> ListSubKeys(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> keys;
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return keys;
  while (dirent* entry = readdir(handle)) {
    if (entry->d_name[0] == '.') continue;
    const std::string entryName = entry->d_name;
    if (!IsDirectory(dir + "/" + entryName)) continue;
    keys.emplace_back(entryName, DecodeKeyName(entryName));
  }
  closedir(handle);
  // Sorted so that two spellings made by hand resolve the same way on every run.
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<RegNamedValue> ReadValues(const std::string& dir) {
  std::string text;
  if (!ReadWholeFile(dir + "/" + kValuesFile, text)) return {};
  return ParseRegistryValues(text);
}

// Replaces the values file of `dir`; the caller holds the key's lock.
bool ReplaceValues(const std::string& dir, const std::vector<RegNamedValue>& values) {
  // Temporary files left by a writer that died: nobody else can be writing now.
  if (DIR* handle = opendir(dir.c_str())) {
    while (dirent* entry = readdir(handle)) {
      // (".values.tmp" is how earlier builds named the new values file.)
      const char* name = entry->d_name;
      if (std::strncmp(name, kAtomicWriteTempPrefix, std::strlen(kAtomicWriteTempPrefix)) == 0 ||
          std::strncmp(name, ".values.tmp", 11) == 0) {
        unlinkat(dirfd(handle), entry->d_name, 0);
      }
    }
    closedir(handle);
  }
  return WriteFileAtomically(dir + "/" + kValuesFile, FormatRegistryValues(values));
}

// Holds the exclusive lock of one key while values are read, changed and written.
class KeyLock {
 public:
  explicit KeyLock(const std::string& dir) {
    fd_ = open((dir + "/" + kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~KeyLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Changes the values of a key's folder under the key's lock. edit gets the values and the
// one of that name (end() when there is none) and answers whether to write them back; the
// answer is false for no folder, no lock, an edit that declines or a failed write.
template <typename Edit>
bool EditValues(const std::string& dir, std::string_view name, Edit edit) {
  if (dir.empty()) return false;
  KeyLock lock(dir);
  if (!lock.Held()) return false;
  std::vector<RegNamedValue> values = ReadValues(dir);
  auto it = std::find_if(values.begin(), values.end(),
                         [&](const RegNamedValue& v) { return SameAsciiFolded(v.name, name); });
  if (!edit(values, it)) return false;
  return ReplaceValues(dir, values);
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c <= 0x7E && c != '\\' && c != '"') {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  out += '"';
}

// Reads a quoted text at `pos`; false when it is not one.
bool TakeQuoted(std::string_view line, size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos + 1 >= line.size()) return false;
    const char kind = line[pos + 1];
    if (kind == '\\' || kind == '"') {
      out += kind;
      pos += 1;
    } else if (kind == 'x' && pos + 3 < line.size() && HexValue(line[pos + 2]) >= 0 &&
               HexValue(line[pos + 3]) >= 0) {
      out += static_cast<char>(HexValue(line[pos + 2]) * 16 + HexValue(line[pos + 3]));
      pos += 3;
    } else {
      return false;
    }
  }
  return false;
}

void SkipBlanks(std::string_view line, size_t& pos) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? std::string(value) : fallback;
}

std::string ConfigHome() {
  const std::string home = EnvOr("HOME", "/tmp");
  return EnvOr("XDG_CONFIG_HOME", home + "/.config");
}

}  // namespace

std::vector<RegNamedValue> ParseRegistryValues(std::string_view text) {
  std::vector<RegNamedValue> values;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    size_t pos = 0;
    SkipBlanks(line, pos);
    if (pos >= line.size() || line[pos] == '#') continue;
    const size_t typeEnd = line.find(' ', pos);
    if (typeEnd == std::string_view::npos) continue;
    const std::string_view type = line.substr(pos, typeEnd - pos);
    pos = typeEnd;
    SkipBlanks(line, pos);
    RegNamedValue value;
    if (!TakeQuoted(line, pos, value.name)) continue;
    SkipBlanks(line, pos);
    if (type == "sz") {
      value.value.type = RegValueType::kString;
      if (!TakeQuoted(line, pos, value.value.text)) continue;
    } else if (type == "dword") {
      value.value.type = RegValueType::kNumber;
      const size_t digitsStart = pos;
      uint64_t number = 0;
      while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && number <= 0xFFFFFFFFu) {
        number = number * 10 + static_cast<uint64_t>(line[pos] - '0');
        ++pos;
      }
      if (pos == digitsStart || number > 0xFFFFFFFFu) continue;
      value.value.number = static_cast<uint32_t>(number);
    } else {
      continue;
    }
    SkipBlanks(line, pos);
    if (pos != line.size()) continue;
    const bool duplicate = std::any_of(values.begin(), values.end(), [&](const RegNamedValue& v) {
      return SameAsciiFolded(v.name, value.name);
    });
    if (!duplicate) values.push_back(std::move(value));
  }
  return values;
}

std::string FormatRegistryValues(const std::vector<RegNamedValue>& values) {
  std::string out = kHeader;
  for (const RegNamedValue& v : values) {
    if (v.value.type == RegValueType::kString) {
      out += "sz ";
      AppendQuoted(out, v.name);
      out += ' ';
      AppendQuoted(out, v.value.text);
    } else {
      out += "dword ";
      AppendQuoted(out, v.name);
      out += ' ';
      out += std::to_string(v.value.number);
    }
    out += '\n';
  }
  return out;
}

CRegistryStore::CRegistryStore(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string CRegistryStore::MachineRoot() {
  if (const char* root = std::getenv("KIV_REGISTRY_ROOT"); root != nullptr && *root != '\0') {
    return root;
  }
  if (IsDirectory("/var/lib/kiv/registry")) return "/var/lib/kiv/registry";
  return ConfigHome() + "/kiv/registry";
}

std::string CRegistryStore::ProfileRoot() { return ConfigHome() + "/kiv/profile"; }

std::string CRegistryStore::FindKey(std::string_view keyPath, bool create) const {
  if (root_.empty()) return {};
  if (create ? !MakeDirectories(root_) : !IsDirectory(root_)) return {};
  std::string dir = root_;
  for (const std::string& part : SplitKeyPath(keyPath)) {
    std::string found;
    for (const auto& [entryName, keyName] : ListSubKeys(dir)) {
      if (SameAsciiFolded(keyName, part)) {
        found = entryName;
        break;
      }
    }
    if (found.empty()) {
      if (!create) return {};
      found = EncodeKeyName(part);
      const std::string path = dir + "/" + found;
      if (mkdir(path.c_str(), 0777) != 0 && !(errno == EEXIST && IsDirectory(path))) return {};
    }
    dir += "/" + found;
  }
  return dir;
}

bool CRegistryStore::CreateKey(std::string_view keyPath) const { return !FindKey(keyPath, true).empty(); }

bool CRegistryStore::KeyExists(std::string_view keyPath) const { return !FindKey(keyPath, false).empty(); }

std::string CRegistryStore::KeyDirectory(std::string_view keyPath) const { return FindKey(keyPath, false); }

std::optional<RegValue> CRegistryStore::GetValue(std::string_view keyPath, std::string_view name) const {
  const std::string dir = FindKey(keyPath, false);
  if (dir.empty()) return std::nullopt;
  for (RegNamedValue& v : ReadValues(dir)) {
    if (SameAsciiFolded(v.name, name)) return std::move(v.value);
  }
  return std::nullopt;
}

bool CRegistryStore::SetValue(std::string_view keyPath, std::string_view name, const RegValue& value) const {
  using Values = std::vector<RegNamedValue>;
  return EditValues(FindKey(keyPath, true), name, [&](Values& values, Values::iterator it) {
    if (it != values.end()) {
      it->value = value;  // the name keeps the spelling it was created with
    } else {
      values.push_back({std::string(name), value});
    }
    return true;
  });
}

bool CRegistryStore::DeleteValue(std::string_view keyPath, std::string_view name) const {
  using Values = std::vector<RegNamedValue>;
  return EditValues(FindKey(keyPath, false), name, [](Values& values, Values::iterator it) {
    if (it == values.end()) return false;
    values.erase(it);
    return true;
  });
}

std::vector<RegNamedValue> CRegistryStore::Values(std::string_view keyPath) const {
  const std::string dir = FindKey(keyPath, false);
  return dir.empty() ? std::vector<RegNamedValue>{} : ReadValues(dir);
}

std::vector<std::string> CRegistryStore::SubKeys(std::string_view keyPath) const {
  std::vector<std::string> names;
  const std::string dir = FindKey(keyPath, false);
  if (dir.empty()) return names;
  for (auto& entry : ListSubKeys(dir)) names.push_back(std::move(entry.second));
  std::sort(names.begin(), names.end(), LessFolded);
  return names;
}

bool CRegistryHelper::GetString(std::string& out, std::string_view fallback, std::string_view keyPath,
                                std::string_view name) const {
  out = std::string(fallback);
  if (!store_.CreateKey(keyPath)) return false;
  if (std::optional<RegValue> value = store_.GetValue(keyPath, name)) {
    if (value->type == RegValueType::kString) out = std::move(value->text);
    return true;
  }
  return store_.SetString(keyPath, name, fallback);
}

bool CRegistryHelper::GetDword(uint32_t& out, uint32_t fallback, std::string_view keyPath,
                               std::string_view name) const {
  out = fallback;
  if (!store_.CreateKey(keyPath)) return false;
  if (std::optional<RegValue> value = store_.GetValue(keyPath, name)) {
    if (value->type == RegValueType::kNumber) out = value->number;
    return true;
  }
  return store_.SetNumber(keyPath, name, fallback);
}

bool CRegistryHelper::SetString(std::string_view text, std::string_view keyPath, std::string_view name) const {
  return store_.SetString(keyPath, name, text);
}

bool CRegistryHelper::SetDword(uint32_t value, std::string_view keyPath, std::string_view name) const {
  return store_.SetNumber(keyPath, name, value);
}

CProfileSettings::CProfileSettings(CRegistryStore store, std::string company, std::string application)
    : store_(std::move(store)), base_("Software\\" + company + "\\" + application) {}

std::string CProfileSettings::SectionKey(std::string_view section) const {
  return base_ + "\\" + std::string(section);
}

std::string CProfileSettings::GetProfileString(std::string_view section, std::string_view entry,
                                               std::string_view fallback) const {
  std::optional<RegValue> value = store_.GetValue(SectionKey(section), entry);
  if (value && value->type == RegValueType::kString) return value->text;
  return std::string(fallback);
}

uint32_t CProfileSettings::GetProfileInt(std::string_view section, std::string_view entry,
                                         uint32_t fallback) const {
  std::optional<RegValue> value = store_.GetValue(SectionKey(section), entry);
  if (value && value->type == RegValueType::kNumber) return value->number;
  return fallback;
}

bool CProfileSettings::WriteProfileString(std::string_view section, std::string_view entry,
                                          std::string_view text) const {
  return store_.SetString(SectionKey(section), entry, text);
}

bool CProfileSettings::WriteProfileInt(std::string_view section, std::string_view entry,
                                       uint32_t value) const {
  return store_.SetNumber(SectionKey(section), entry, value);
}
