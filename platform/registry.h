#pragma once
// The settings store that stands in for the registry: one key = one directory, the key's
// values in one small text file (".values") inside it.
//
// Key paths are backslash-separated ("Software\Corvane\ProgramData\KIV\Options"); key
// and value names are case-insensitive (ASCII letters) and keep the spelling they were
// created with, so "...\Kiv\Options" and "...\KIV\OPTIONS" are one key. Values are
// strings (any bytes, Windows-1252 by convention) or 32-bit numbers.
//
// Every write replaces the values file atomically (temporary file, fsync, rename, fsync
// of the directory) under an exclusive lock of the key, so a reader sees the old file or
// the new one and never a mix, a crash loses nothing written before, and two writers in
// different processes never lose each other's values.
//
// On disk a key name is kept as it is, except that '/', '%', a leading '.' and bytes
// below 0x20 are written as %XX; entries whose names begin with '.' belong to the store.
// The values file holds one value a line:
//     sz "Linkbox" "COM1"
//     dword "ModemDiagCheck" 1
// with '\\', '"' and every byte outside 0x20-0x7E written as \xHH inside the quotes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class RegValueType { kString, kNumber };

struct RegValue {
  RegValueType type = RegValueType::kString;
  std::string text;     // kString
  uint32_t number = 0;  // kNumber

  static RegValue String(std::string text) { return {RegValueType::kString, std::move(text), 0}; }
  static RegValue Number(uint32_t number) { return {RegValueType::kNumber, {}, number}; }
  bool operator==(const RegValue&) const = default;
};

// A named value as the values file holds it.
struct RegNamedValue {
  std::string name;
  RegValue value;
  bool operator==(const RegNamedValue&) const = default;
};

// The values file's text to values and back. Lines that do not parse are skipped.
std::vector<RegNamedValue> ParseRegistryValues(std::string_view text);
std::string FormatRegistryValues(const std::vector<RegNamedValue>& values);

class CRegistryStore {
 public:
  // A store whose keys live below the directory `root` (created on the first write).
  explicit CRegistryStore(std::string root);

  // The machine-wide root: $KIV_REGISTRY_ROOT, else /var/lib/kiv/registry when that
  // directory exists, else $XDG_CONFIG_HOME/kiv/registry (~/.config when unset).
  static std::string MachineRoot();
  // The per-user profile root: $XDG_CONFIG_HOME/kiv/profile.
  static std::string ProfileRoot();
  static CRegistryStore Machine() { return CRegistryStore(MachineRoot()); }
  static CRegistryStore Profile() { return CRegistryStore(ProfileRoot()); }

  const std::string& Root() const { return root_; }

  // Creates the key and every missing key above it; true when it exists afterwards.
  bool CreateKey(std::string_view keyPath) const;
  bool KeyExists(std::string_view keyPath) const;
  // The directory of an existing key, in the spelling it was created with; empty when
  // the key does not exist. The permission helper grants access on it.
  std::string KeyDirectory(std::string_view keyPath) const;

  // A value of an existing key; nullopt when the key or the value is missing.
  std::optional<RegValue> GetValue(std::string_view keyPath, std::string_view name) const;
  // Writes a value, creating the key when needed; false when the key cannot be created
  // or the file cannot be written (nothing on disk changes then).
  bool SetValue(std::string_view keyPath, std::string_view name, const RegValue& value) const;
  bool SetString(std::string_view keyPath, std::string_view name, std::string_view text) const {
    return SetValue(keyPath, name, RegValue::String(std::string(text)));
  }
  bool SetNumber(std::string_view keyPath, std::string_view name, uint32_t number) const {
    return SetValue(keyPath, name, RegValue::Number(number));
  }
  // Removes a value; true when it existed and is gone.
  bool DeleteValue(std::string_view keyPath, std::string_view name) const;
  // The values of a key in file order; empty for a missing key.
  std::vector<RegNamedValue> Values(std::string_view keyPath) const;
  // The names of the key's sub-keys, sorted case-insensitively.
  std::vector<std::string> SubKeys(std::string_view keyPath) const;

 private:
  std::string FindKey(std::string_view keyPath, bool create) const;

  std::string root_;
};

// The machine-key helper of the settings (Windows kind 6). Each call opens or creates
// the key below the machine root and does one value access.
class CRegistryHelper {
 public:
  CRegistryHelper() : store_(CRegistryStore::Machine()) {}
  explicit CRegistryHelper(CRegistryStore store) : store_(std::move(store)) {}

  // `out` starts as the default. A string value gives its text; a value of the other
  // type leaves the default (true); a missing value is written with the default (true
  // when that write succeeded). False when the key cannot be opened or created. Values
  // of any length are returned whole.
  bool GetString(std::string& out, std::string_view fallback, std::string_view keyPath,
                 std::string_view name) const;
  bool GetDword(uint32_t& out, uint32_t fallback, std::string_view keyPath,
                std::string_view name) const;
  bool SetString(std::string_view text, std::string_view keyPath, std::string_view name) const;
  bool SetDword(uint32_t value, std::string_view keyPath, std::string_view name) const;

  const CRegistryStore& Store() const { return store_; }

 private:
  CRegistryStore store_;
};

// The per-user profile settings (Windows kind 5): sections under
// "Software\<company>\<application>" of the profile root. A missing value reads as the
// default and is not created.
class CProfileSettings {
 public:
  CProfileSettings(std::string company, std::string application)
      : CProfileSettings(CRegistryStore::Profile(), std::move(company), std::move(application)) {}
  CProfileSettings(CRegistryStore store, std::string company, std::string application);

  std::string GetProfileString(std::string_view section, std::string_view entry,
                               std::string_view fallback) const;
  uint32_t GetProfileInt(std::string_view section, std::string_view entry, uint32_t fallback) const;
  bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view text) const;
  bool WriteProfileInt(std::string_view section, std::string_view entry, uint32_t value) const;

 private:
  std::string SectionKey(std::string_view section) const;

  CRegistryStore store_;
  std::string base_;
};
