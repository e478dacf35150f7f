// Feeds arbitrary bytes to the archive reader the way the file loaders use it: counts,
// strings, numbers and object records of a few classes, owned and shared. Any outcome
// but a clean result or CArchiveException is a fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/archive/archive.h"

namespace {

class CFuzzEntry : public CObject {
  KIV_DECLARE_SERIAL(CFuzzEntry)
 public:
  uint32_t time = 0;
  std::string texts[7];
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << time;
      for (const std::string& text : texts) ar << text;
    } else {
      ar >> time;
      for (std::string& text : texts) ar >> text;
    }
  }
};
KIV_IMPLEMENT_SERIAL(CFuzzEntry, CObject, 1)

class CFuzzBase : public CObject {
  KIV_DECLARE_DYNAMIC(CFuzzBase)
};
KIV_IMPLEMENT_DYNAMIC(CFuzzBase, CObject, 1)

// A record with numbers, a string array and an owned child of any class.
class CFuzzNode : public CFuzzBase {
  KIV_DECLARE_SERIAL(CFuzzNode)
 public:
  float number = 0;
  double precise = 0;
  int16_t choice = 0;
  std::vector<std::string> lines;
  std::unique_ptr<CObject> child;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) return;
    ar >> number >> precise >> choice;
    lines = ar.ReadStringArray();
    child = ar.ReadOwnedObject(nullptr);
  }
};
KIV_IMPLEMENT_SERIAL(CFuzzNode, CFuzzBase, 2)

// Holds objects read through shared references, as a list of pointers would.
class CFuzzShared : public CObject {
  KIV_DECLARE_SERIAL(CFuzzShared)
 public:
  ~CFuzzShared() override {
    for (CObject* object : owned) delete object;
  }
  std::vector<CObject*> owned;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) return;
    const uint32_t count = ar.ReadCount();
    for (uint32_t i = 0; i < count; ++i) {
      CObject* object = ar.ReadObject(&CFuzzBase::kRuntimeClass);
      bool known = false;
      for (CObject* held : owned) known = known || held == object;
      if (object != nullptr && !known) owned.push_back(object);
    }
  }
};
KIV_IMPLEMENT_SERIAL(CFuzzShared, CObject, 1)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  CArchive ar(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  try {
    switch (mode % 4) {
      case 0: {  // a journal: a count of owned entries
        const uint32_t count = ar.ReadCount();
        std::vector<std::unique_ptr<CFuzzEntry>> entries;
        for (uint32_t i = 0; i < count; ++i) entries.push_back(ar.ReadOwned<CFuzzEntry>());
        break;
      }
      case 1: {  // a device file: a type word, a text, one owned object, then a count
        uint16_t type = 0;
        ar >> type;
        std::string summary = ar.ReadString();
        std::unique_ptr<CObject> device = ar.ReadOwnedObject(&CFuzzBase::kRuntimeClass);
        uint32_t items = 0;
        ar >> items;
        break;
      }
      case 2: {  // a compare file: a string array
        std::vector<std::string> lines = ar.ReadStringArray();
        break;
      }
      default: {  // a stream of shared references
        std::unique_ptr<CObject> holder = ar.ReadOwnedObject(nullptr);
        break;
      }
    }
  } catch (const CArchiveException&) {
  }
  return 0;
}
