#pragma once
// Where the application keeps its settings, by settings kind: kind 6 under the machine
// key "Software\Corvane\ProgramData\KIV\<section>" through CRegistryHelper (a value
// missing on read is created with its default), kind 5 in the per-user profile under
// "Software\Corvane\KIV\<section>" (a missing value reads as its default and is not
// created).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

class CSettingsStore {
 public:
  static constexpr const char* kMachineKeyBase = "Software\\Corvane\\ProgramData\\KIV\\";
  static constexpr const char* kCompany = "Corvane";
  static constexpr const char* kApplication = "KIV";

  // Resolves the store's root from the environment now (kind 5: the profile root, any
  // other kind: the machine root).
  explicit CSettingsStore(int kind);

  int Kind() const { return kind_; }
  // The folder the settings of this kind live under.
  const std::string& Root() const;

  // `out` receives the stored value or the default. False (kind 6 only) when the key could
  // not be opened or created; the caller then keeps what it had.
  bool GetString(std::string_view section, std::string_view name, std::string_view fallback,
                 std::string& out) const;
  bool GetDword(std::string_view section, std::string_view name, uint32_t fallback,
                uint32_t& out) const;
  bool SetString(std::string_view section, std::string_view name, std::string_view text) const;
  bool SetDword(std::string_view section, std::string_view name, uint32_t value) const;

  // The machine key path of a section ("Software\Corvane\ProgramData\KIV\Options").
  static std::string MachineKey(std::string_view section);

 private:
  int kind_;
  std::optional<CRegistryHelper> machine_;
  std::optional<CProfileSettings> profile_;
  std::string profileRoot_;
};
