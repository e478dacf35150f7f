#include "framework/archive/runtime_class.h"

#include <map>
#include <mutex>
#include <string>

#include "framework/archive/archive.h"

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, const CRuntimeClass*, std::less<>> classes;
};

// Built on first use, so that registrations from other files' static objects never run
// before the map exists.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

const CRuntimeClass CObject::kRuntimeClass = {"CObject", 0xFFFF, nullptr, nullptr};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* other) const {
  for (const CRuntimeClass* c = this; c != nullptr; c = c->base) {
    if (c == other) return true;
  }
  return false;
}

CObject* CRuntimeClass::CreateObject() const { return factory ? factory() : nullptr; }

void CRuntimeClass::Register(const CRuntimeClass* runtimeClass) {
  if (runtimeClass == nullptr || runtimeClass->className == nullptr) return;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.classes[runtimeClass->className] = runtimeClass;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.classes.find(name);
  return it == registry.classes.end() ? nullptr : it->second;
}

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
  return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}
