#pragma once
// The object base of every archived class and the runtime-class registry that creates
// objects by class name when an archive is read.
//
// A serializable class declares itself with KIV_DECLARE_SERIAL(CName) in its body and
// KIV_IMPLEMENT_SERIAL(CName, CBase, schema) in one source file; that defines
// CName::kRuntimeClass (name, schema, base, factory) and enters it in the registry when
// the program starts. A class that is only a base (never created from an archive) uses
// KIV_DECLARE_DYNAMIC / KIV_IMPLEMENT_DYNAMIC instead.
//
// A static library drops object files that nothing references, and with them their
// registration. Code that must read classes it never names (a device class created only
// by loading a document) can enter them explicitly with CRuntimeClass::Register.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CArchive;
class CObject;

struct CRuntimeClass {
  const char* className;
  uint16_t schema;
  CObject* (*factory)();      // nullptr for a class that cannot be created from an archive
  const CRuntimeClass* base;  // nullptr only for CObject

  bool IsDerivedFrom(const CRuntimeClass* other) const;
  // A new object of this class, or nullptr when it has no factory.
  CObject* CreateObject() const;

  // Enters a class in the registry (a second entry of the same name replaces the first).
  static void Register(const CRuntimeClass* runtimeClass);
  // The registered class of that exact name (case-sensitive), or nullptr.
  static const CRuntimeClass* FromName(std::string_view name);
};

// Longest class name an archive may carry: longer names are refused when reading, as the
// files' original readers did, and cannot be written.
constexpr size_t kMaxClassNameLength = 63;

class CObject {
 public:
  static const CRuntimeClass kRuntimeClass;

  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const { return &kRuntimeClass; }
  // Writes or reads the object's own data (the class record is the archive's business).
  virtual void Serialize(CArchive& archive);
  bool IsKindOf(const CRuntimeClass* runtimeClass) const;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// Registers a class when the program starts.
struct CRuntimeClassRegistrar {
  explicit CRuntimeClassRegistrar(const CRuntimeClass* runtimeClass) {
    CRuntimeClass::Register(runtimeClass);
  }
};

#define KIV_DECLARE_DYNAMIC(ClassName)                         \
 public:                                                       \
  static const CRuntimeClass kRuntimeClass;                    \
  const CRuntimeClass* GetRuntimeClass() const override {      \
    return &kRuntimeClass;                                     \
  }

#define KIV_DECLARE_SERIAL(ClassName) \
  KIV_DECLARE_DYNAMIC(ClassName)      \
  static CObject* CreateObject();

#define KIV_IMPLEMENT_DYNAMIC(ClassName, BaseName, schemaNumber)                          \
  const CRuntimeClass ClassName::kRuntimeClass = {#ClassName, schemaNumber, nullptr,     \
                                                  &BaseName::kRuntimeClass};            \
  static const CRuntimeClassRegistrar kivRegistrar_##ClassName(&ClassName::kRuntimeClass);

#define KIV_IMPLEMENT_SERIAL(ClassName, BaseName, schemaNumber)                           \
  CObject* ClassName::CreateObject() { return new ClassName; }                           \
  const CRuntimeClass ClassName::kRuntimeClass = {#ClassName, schemaNumber,              \
                                                  &ClassName::CreateObject,              \
                                                  &BaseName::kRuntimeClass};            \
  static const CRuntimeClassRegistrar kivRegistrar_##ClassName(&ClassName::kRuntimeClass);
