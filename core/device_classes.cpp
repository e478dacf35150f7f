/*
 * Maps device documents to device objects. A format word packs a document's device-type code and
 * version, and decoding it sets a program-wide loading format that serialization reads later.
 * Device classes are accepted only when their name appears in kDeviceClasses, they derive from
 * CDevObj and they have a factory. Loading peeks at the next archive record so that a class this
 * program lacks is refused by name, and the caller receives the object only after the whole record
 * has been read. A separate map keyed by device-type code holds factories that build devices
 * without naming their class.
 */
#include "core/device_classes.h"

#include <map>
#include <new>
#include <string>

namespace device_document {

namespace {
constexpr int kTypeBase = 32000;
constexpr int kVersionStep = 20;
// Program-wide, as the summary record leaves it: documents are read one at a time on the
// user-interface thread.
Format g_loadingFormat;
}  // namespace

uint16_t EncodeFormatWord(uint16_t deviceType, int version) {
  return static_cast<uint16_t>(deviceType + kVersionStep * version);
}

// This reverses EncodeFormatWord while the type code lies in 32000-32019. For example, 32004 at
// version 3 encodes to 32064, which decodes to version 64 / 20 = 3 and type 32000 + 32064 mod 20 =
// 32004.
Format DecodeFormatWord(uint16_t word) {
  Format format;
  format.version = (static_cast<int>(word) - kTypeBase) / kVersionStep;
  format.deviceType = static_cast<uint16_t>(kTypeBase + word % kVersionStep);
  return format;
}

// Loading sets this before the device object is read; ScopedLoadingFormat puts the earlier value
// back afterwards.
void SetLoadingFormat(const Format& format) { g_loadingFormat = format; }
void SetLoadingFormatWord(uint16_t word) { g_loadingFormat = DecodeFormatWord(word); }
Format LoadingFormat() { return g_loadingFormat; }

}  // namespace device_document

namespace {

constexpr uint16_t kDeviceClassSchema = 1;
constexpr uint16_t kNewClassTag = 0xFFFF;

// The class name of the record at the archive's read position when it is a class seen for
// the first time (tag, schema, name length, name), else empty. Reads nothing.
std::string PeekNewClassName(const CArchive& archive) {
  const std::string& bytes = archive.Buffer();
  const size_t at = archive.Position();
  // The header is six bytes: tag, schema (not checked here) and name length, each a little-endian
  // 16-bit word.
  if (bytes.size() < at + 6) return {};
  auto word = [&](size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at + offset]) |
                                 static_cast<uint8_t>(bytes[at + offset + 1]) << 8);
  };
  if (word(0) != kNewClassTag) return {};
  const size_t length = word(4);
  // A zero, over-long or truncated name gives an empty result, which leaves the archive to report
  // the record itself.
  if (length == 0 || length > kMaxClassNameLength || bytes.size() < at + 6 + length) return {};
  return bytes.substr(at + 6, length);
}

}  // namespace

bool IsDeviceClassName(std::string_view name) {
  for (const DeviceClassEntry& entry : kDeviceClasses) {
    if (name == entry.className) return true;
  }
  return false;
}

bool RegisterDeviceClass(const CRuntimeClass& runtimeClass) {
  // The null check comes first because IsDeviceClassName builds a string_view from the pointer.
  if (runtimeClass.className == nullptr || !IsDeviceClassName(runtimeClass.className)) return false;
  if (runtimeClass.schema != kDeviceClassSchema || runtimeClass.factory == nullptr) return false;
  if (!runtimeClass.IsDerivedFrom(&CDevObj::kRuntimeClass)) return false;
  CRuntimeClass::Register(&runtimeClass);
  return true;
}

const CRuntimeClass* FindDeviceClass(std::string_view name) {
  if (!IsDeviceClassName(name)) return nullptr;
  const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(name);
  if (runtimeClass == nullptr || runtimeClass->factory == nullptr ||
      !runtimeClass->IsDerivedFrom(&CDevObj::kRuntimeClass)) {
    return nullptr;
  }
  return runtimeClass;
}

std::unique_ptr<CDevObj> CreateDeviceObject(std::string_view name) {
  if (!IsDeviceClassName(name)) {
    throw CArchiveException(CArchiveException::kBadClass,
                            "'" + std::string(name) + "' is not a device class.");
  }
  const CRuntimeClass* runtimeClass = FindDeviceClass(name);
  if (runtimeClass == nullptr) {
    throw CArchiveException(CArchiveException::kBadClass,
                            "The device class '" + std::string(name) +
                                "' is not available in this program.");
  }
  // FindDeviceClass has already confirmed the CDevObj base, which makes this downcast hold.
  return std::unique_ptr<CDevObj>(static_cast<CDevObj*>(runtimeClass->CreateObject()));
}

void LoadDeviceObject(CArchive& archive, std::unique_ptr<CDevObj>& target,
                      const CRuntimeClass* required) {
  // A device class this program lacks gets a message that says so, before the archive
  // would call it merely unknown.
  const std::string name = PeekNewClassName(archive);
  // The class is refused here only when no runtime class of that name is registered at all; one
  // registered without a factory or CDevObj base falls through to the archive and the checks
  // below. Throwing before ReadOwnedObject leaves the archive position untouched.
  if (!name.empty() && IsDeviceClassName(name) && FindDeviceClass(name) == nullptr &&
      CRuntimeClass::FromName(name) == nullptr) {
    throw CArchiveException(CArchiveException::kBadClass,
                            "The document holds a device of class '" + name +
                                "', which is not available in this program.");
  }
  // A null requirement accepts any device object.
  if (required == nullptr) required = &CDevObj::kRuntimeClass;
  std::unique_ptr<CObject> object = archive.ReadOwnedObject(required);
  if (object == nullptr) {
    throw CArchiveException(CArchiveException::kBadClass,
                            "The document holds no device object where one is expected.");
  }
  if (!object->IsKindOf(&CDevObj::kRuntimeClass)) {
    throw CArchiveException(CArchiveException::kBadClass,
                            std::string("The document holds a '") +
                                object->GetRuntimeClass()->className +
                                "' where a device object is expected.");
  }
  // The target changes only here, after every check, so a throw anywhere above leaves the caller's
  // object in place.
  target.reset(static_cast<CDevObj*>(object.release()));
}

namespace {

// As a function-local static, the map is built on first call, so factories registered during
// static initialization elsewhere find it ready.
std::map<uint16_t, DeviceFactoryFn>& DeviceFactories() {
  static std::map<uint16_t, DeviceFactoryFn> factories;
  return factories;
}

}  // namespace

bool RegisterDeviceFactory(uint16_t typeCode, DeviceFactoryFn factory) {
  // Codes outside 32004-32011 are refused before the map is touched.
  if (typeCode < device_document::kFirstDeviceType || typeCode > device_document::kLastDeviceType) return false;
  if (factory) {
    DeviceFactories()[typeCode] = std::move(factory);
  } else {
    DeviceFactories().erase(typeCode);
  }
  return true;
}

bool HasDeviceFactory(uint16_t typeCode) { return DeviceFactories().count(typeCode) != 0; }

std::unique_ptr<CDevObj> CreateDevice(uint16_t typeCode, CStatusSink* sink, CCommObj* link, bool keep,
                                      int languageCode) {
  const auto entry = DeviceFactories().find(typeCode);
  // An entry holding an empty function counts as absent.
  if (entry == DeviceFactories().end() || !entry->second) return nullptr;
  try {
    return entry->second(sink, link, keep, languageCode);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
