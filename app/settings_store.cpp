#include "app/settings_store.h"

CSettingsStore::CSettingsStore(int kind) : kind_(kind) {
  if (kind_ == 5) {
    profileRoot_ = CRegistryStore::ProfileRoot();
    profile_.emplace(CRegistryStore(profileRoot_), kCompany, kApplication);
  } else {
    machine_.emplace(CRegistryStore::Machine());
  }
}

const std::string& CSettingsStore::Root() const {
  return machine_ ? machine_->Store().Root() : profileRoot_;
}

std::string CSettingsStore::MachineKey(std::string_view section) {
  return std::string(kMachineKeyBase) + std::string(section);
}

bool CSettingsStore::GetString(std::string_view section, std::string_view name,
                               std::string_view fallback, std::string& out) const {
  if (machine_) {
    std::string value;
    if (!machine_->GetString(value, fallback, MachineKey(section), name)) return false;
    out = std::move(value);
    return true;
  }
  out = profile_->GetProfileString(section, name, fallback);
  return true;
}

bool CSettingsStore::GetDword(std::string_view section, std::string_view name, uint32_t fallback,
                              uint32_t& out) const {
  if (machine_) {
    uint32_t value = fallback;
    if (!machine_->GetDword(value, fallback, MachineKey(section), name)) return false;
    out = value;
    return true;
  }
  out = profile_->GetProfileInt(section, name, fallback);
  return true;
}

bool CSettingsStore::SetString(std::string_view section, std::string_view name,
                               std::string_view text) const {
  if (machine_) return machine_->SetString(text, MachineKey(section), name);
  return profile_->WriteProfileString(section, name, text);
}

bool CSettingsStore::SetDword(std::string_view section, std::string_view name, uint32_t value) const {
  if (machine_) return machine_->SetDword(value, MachineKey(section), name);
  return profile_->WriteProfileInt(section, name, value);
}
