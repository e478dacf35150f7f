#pragma once
// The device classes a device document can hold, and what a document tells the device
// object that is read from it.
//
// Every device class has a runtime class of its own name with schema 1 and a factory that
// builds it with no status sink and no link (a loaded document attaches neither). A model
// class enters itself where it is defined:
//     KIV_IMPLEMENT_DEVICE_CLASS(CDevObjArvo)
// and needs a public default constructor (or one whose arguments all have defaults) that
// builds its parameters offline. A program that links the models from a static library
// should also call RegisterDeviceClass(CDevObjArvo::kRuntimeClass) at start-up, so that a
// class nothing else names (one created only by loading) is not dropped by the linker.
//
// A document naming a device class this program does not hold is refused with a
// CArchiveException (kBadClass) that names the class; nothing is half-built.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/dev_obj.h"
#include "framework/archive/archive.h"

#define KIV_IMPLEMENT_DEVICE_CLASS(ClassName) KIV_IMPLEMENT_SERIAL(ClassName, CDevObj, 1)

// The device-type code and file version of the document being read. The document's
// summary record, which comes first, carries them in one word (device-type code + 20 x
// version) and leaves them here before the device object is read; CDevObj::Serialize
// applies the older-file rules by them.
namespace device_document {

constexpr uint16_t kTypeArvo = 32004;    // pressure transmitter
constexpr uint16_t kTypeTamrel = 32005;  // temperature transmitter
constexpr uint16_t kTypeElvix = 32006;   // multivariable transmitter
constexpr uint16_t kTypeZorvik = 32011;  // newer pressure transmitter
// The other device-type codes of the documents' type list (32004-32011).
constexpr uint16_t kTypeGeneric = 32007;    // generic device
constexpr uint16_t kTypeFenwa = 32008;      // magnetic flow meter
constexpr uint16_t kTypeFenwaSV = 32009;    // single-variable magnetic flow meter
constexpr uint16_t kTypeVelmor = 32010;     // second temperature transmitter
constexpr uint16_t kFirstDeviceType = 32004;
constexpr uint16_t kLastDeviceType = 32011;
// The version this program writes.
constexpr int kCurrentVersion = 3;

struct Format {
  uint16_t deviceType = 0;  // 0: none given
  int version = kCurrentVersion;
  bool operator==(const Format&) const = default;
};

// deviceType + 20 x version.
uint16_t EncodeFormatWord(uint16_t deviceType, int version);
// version = (word - 32000) / 20, type = 32000 + word mod 20.
Format DecodeFormatWord(uint16_t word);

// The format of the document being read; until one is set: no type, the current version.
void SetLoadingFormat(const Format& format);
void SetLoadingFormatWord(uint16_t word);
Format LoadingFormat();

// Sets the loading format for a scope and restores the previous one.
class ScopedLoadingFormat {
 public:
  explicit ScopedLoadingFormat(const Format& format) : previous_(LoadingFormat()) {
    SetLoadingFormat(format);
  }
  ~ScopedLoadingFormat() { SetLoadingFormat(previous_); }
  ScopedLoadingFormat(const ScopedLoadingFormat&) = delete;
  ScopedLoadingFormat& operator=(const ScopedLoadingFormat&) = delete;

 private:
  Format previous_;
};

}  // namespace device_document

struct DeviceClassEntry {
  const char* className;
  uint16_t documentType;  // the document's device-type code where the class has one, else 0
};

// The serializable device classes.
constexpr std::array<DeviceClassEntry, 11> kDeviceClasses = {{
    {"CDevObj", 0},
    {"CDevObjGen", 0},
    {"CDevObjArvo", device_document::kTypeArvo},
    {"CDevObjZorvik", device_document::kTypeZorvik},
    {"CDevObjTamrel", device_document::kTypeTamrel},
    {"CDevObjVelmor", 0},
    {"CDevObjElvix", device_document::kTypeElvix},
    {"CGenDevObj", 0},
    {"CDevObjFenwa", 0},
    {"CDevObjFenwaSV", 0},
    {"CDevObjFenwaMV", 0},
}};

bool IsDeviceClassName(std::string_view name);

// Enters a device class in the runtime-class registry. Refused (false) unless the name is
// one of kDeviceClasses, the class derives from CDevObj, has schema 1 and a factory.
bool RegisterDeviceClass(const CRuntimeClass& runtimeClass);

// The registered runtime class of that device class; nullptr when the name is no device
// class or this program does not hold its model.
const CRuntimeClass* FindDeviceClass(std::string_view name);

// A new device object of that class, built as loading builds it (no sink, no link).
// Throws CArchiveException (kBadClass) when the class is unknown or not available.
std::unique_ptr<CDevObj> CreateDeviceObject(std::string_view name);

// Reads one device-object record, whose class must be `required` or derive from it, into a
// new object and, only when the whole record was read, puts it into target (the previous
// object is deleted). On any failure (a damaged or truncated record, an unknown or
// unavailable class, a class of the wrong kind, the null object) target is left as it was
// and CArchiveException passes on.
void LoadDeviceObject(CArchive& archive, std::unique_ptr<CDevObj>& target,
                      const CRuntimeClass* required = &CDevObj::kRuntimeClass);

// The extraction of a device object of class T (or a class derived from it) from an
// archive.
template <class T>
std::unique_ptr<T> ReadDeviceObject(CArchive& archive) {
  std::unique_ptr<CDevObj> object;
  LoadDeviceObject(archive, object, &T::kRuntimeClass);
  return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

// --- Device factories by device-type code ----------------------------------------------
// Besides its runtime class (which loading uses), a device model enters a factory for its
// device-type code, so that the documents, the upload and the download can build a device
// of that type without naming the class. The model's Register...() function does both.

class CCommObj;
class CStatusSink;

// Builds a device object of one device type: (status sink or none, link or none, keep
// flag, language code). The keep flag is handed to the link when the object attaches
// itself: set, the database image of the last upload stays loaded for the new object.
using DeviceFactoryFn = std::function<std::unique_ptr<CDevObj>(CStatusSink* sink, CCommObj* link, bool keep,
                                                               int languageCode)>;

// Enters the factory of a device-type code (32004-32011), replacing an earlier one; an
// empty factory removes the entry. False (nothing entered) for a code outside the list.
bool RegisterDeviceFactory(uint16_t typeCode, DeviceFactoryFn factory);
bool HasDeviceFactory(uint16_t typeCode);
// A new device object of that device type built by its factory; nullptr when no factory
// is entered for the code (the model is not part of this program) or the object cannot
// be allocated.
std::unique_ptr<CDevObj> CreateDevice(uint16_t typeCode, CStatusSink* sink, CCommObj* link, bool keep,
                                      int languageCode);

// The factory of a device class T whose constructor takes (status sink, link, keep flag);
// the language code is the application's, which the parameters take themselves.
template <class T>
DeviceFactoryFn DeviceFactoryOf() {
  return [](CStatusSink* sink, CCommObj* link, bool keep, int /*languageCode*/) {
    return std::unique_ptr<CDevObj>(new T(sink, link, keep));
  };
}

// Enters device class T in the runtime-class registry and its factory for the
// device-type code; true when both were accepted.
template <class T>
bool RegisterDeviceType(uint16_t typeCode) {
  const bool entered = RegisterDeviceClass(T::kRuntimeClass);
  return RegisterDeviceFactory(typeCode, DeviceFactoryOf<T>()) && entered;
}
