#include "framework/compound.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <mutex>

#include "platform/ascii_case.h"
#include "platform/system.h"

namespace {

// Storages inside storages are read recursively; real files nest two or three deep.
constexpr int kMaxDepth = 32;
constexpr size_t kMaxNameUnits = 31;

void DropLibraryMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// libgsf logs a warning for every fault it meets in a damaged file; the caller gets one
// exception with a clear message instead, so those warnings are dropped.
void InitGsf() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
    for (const char* domain : {"libgsf", "libgsf:msole"}) {
      g_log_set_handler(domain, levels, DropLibraryMessage, nullptr);
    }
  });
}

// UTF-16 code units of a UTF-8 name (a 4-byte sequence takes two).
size_t Utf16Length(std::string_view name) {
  size_t units = 0;
  for (unsigned char c : name) {
    if ((c & 0xC0) != 0x80) units += (c >= 0xF0) ? 2 : 1;
  }
  return units;
}

void CheckName(std::string_view name) {
  if (name.empty() || Utf16Length(name) > kMaxNameUnits ||
      name.find_first_of("/\\:!") != std::string_view::npos) {
    throw CCompoundFileException("\"" + std::string(name) +
                                 "\" cannot name a stream or storage of a compound file.");
  }
}

template <class T>
struct GObjectPtr {
  T* p = nullptr;
  explicit GObjectPtr(T* object = nullptr) : p(object) {}
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() {
    if (p) g_object_unref(p);
  }
};

std::string Damaged(const std::string& detail) {
  return "The compound file is damaged: " + detail;
}

void ReadStorage(GsfInfile* dir, CCompoundStorage& out, size_t fileSize, int depth);

void ReadEntries(GsfInfile* dir, CCompoundStorage& out, size_t fileSize, int depth) {
  const int count = gsf_infile_num_children(dir);
  for (int i = 0; i < count; ++i) {
    const char* rawName = gsf_infile_name_by_index(dir, i);
    // Asked through the class, which reports a fault as an error instead of logging it.
    GError* error = nullptr;
    GObjectPtr<GsfInput> child(G_TYPE_INSTANCE_GET_CLASS(dir, GSF_INFILE_TYPE, GsfInfileClass)
                                   ->child_by_index(dir, i, &error));
    if (child.p == nullptr || rawName == nullptr) {
      std::string detail = error != nullptr && error->message != nullptr ? error->message : "no detail";
      if (error) g_error_free(error);
      throw CCompoundFileException(Damaged("an entry cannot be opened (" + detail + ")."));
    }
    if (error) g_error_free(error);
    const std::string name = rawName;
    if (out.Stream(name) != nullptr || out.Storage(name) != nullptr || name.empty()) {
      throw CCompoundFileException(Damaged("the entry \"" + name + "\" is listed twice."));
    }
    if (GSF_IS_INFILE(child.p) && gsf_infile_num_children(GSF_INFILE(child.p)) >= 0) {
      ReadStorage(GSF_INFILE(child.p), out.AddStorage(name), fileSize, depth + 1);
      continue;
    }
    const gsf_off_t size = gsf_input_size(child.p);
    if (size < 0 || static_cast<uint64_t>(size) > fileSize) {
      throw CCompoundFileException(Damaged("the stream \"" + name + "\" is larger than the file."));
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
      const size_t chunk = std::min<size_t>(bytes.size() - done, 1 << 16);
      if (gsf_input_read(child.p, chunk, reinterpret_cast<guint8*>(bytes.data() + done)) == nullptr) {
        throw CCompoundFileException(Damaged("the stream \"" + name + "\" cannot be read."));
      }
      done += chunk;
    }
    out.SetStream(name, std::move(bytes));
  }
}

void ReadStorage(GsfInfile* dir, CCompoundStorage& out, size_t fileSize, int depth) {
  if (depth > kMaxDepth) throw CCompoundFileException(Damaged("its storages nest too deeply."));
  if (GSF_IS_INFILE_MSOLE(dir)) {
    CCompoundStorage::ClassId classId{};
    if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(dir), classId.data())) out.SetClassId(classId);
  }
  ReadEntries(dir, out, fileSize, depth);
}

void WriteStorage(GsfOutfile* dir, const CCompoundStorage& storage) {
  const CCompoundStorage::ClassId& classId = storage.GetClassId();
  if (classId != CCompoundStorage::ClassId{} &&
      !gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(dir), classId.data())) {
    throw CCompoundFileException("The class id of a storage cannot be written.");
  }
  for (const std::string& name : storage.Names()) {
    const CCompoundStorage* child = storage.Storage(name);
    GObjectPtr<GsfOutput> output(gsf_outfile_new_child(dir, name.c_str(), child != nullptr));
    if (output.p == nullptr) throw CCompoundFileException("The entry \"" + name + "\" cannot be written.");
    if (child != nullptr) {
      WriteStorage(GSF_OUTFILE(output.p), *child);
    } else {
      const std::string* bytes = storage.Stream(name);
      if (!bytes->empty() &&
          !gsf_output_write(output.p, bytes->size(), reinterpret_cast<const guint8*>(bytes->data()))) {
        throw CCompoundFileException("The stream \"" + name + "\" cannot be written.");
      }
    }
    if (!gsf_output_close(output.p)) throw CCompoundFileException("The entry \"" + name + "\" cannot be written.");
  }
}

}  // namespace

CCompoundStorage::CCompoundStorage(const CCompoundStorage& other) { *this = other; }

CCompoundStorage& CCompoundStorage::operator=(const CCompoundStorage& other) {
  if (this == &other) return *this;
  std::vector<Entry> copy;
  copy.reserve(other.entries_.size());
  for (const Entry& entry : other.entries_) {
    copy.push_back(Entry{entry.name, entry.bytes,
                         entry.storage ? std::make_unique<CCompoundStorage>(*entry.storage) : nullptr});
  }
  entries_ = std::move(copy);
  classId_ = other.classId_;
  return *this;
}

CCompoundStorage::~CCompoundStorage() = default;

CCompoundStorage::Entry* CCompoundStorage::Find(std::string_view name) {
  for (Entry& entry : entries_) {
    if (SameAsciiFolded(entry.name, name)) return &entry;
  }
  return nullptr;
}

const CCompoundStorage::Entry* CCompoundStorage::Find(std::string_view name) const {
  return const_cast<CCompoundStorage*>(this)->Find(name);
}

CCompoundStorage::Entry& CCompoundStorage::Place(std::string_view name) {
  CheckName(name);
  if (Entry* entry = Find(name)) return *entry;
  entries_.push_back(Entry{std::string(name), {}, nullptr});
  return entries_.back();
}

const std::string* CCompoundStorage::Stream(std::string_view name) const {
  const Entry* entry = Find(name);
  return (entry != nullptr && !entry->storage) ? &entry->bytes : nullptr;
}

void CCompoundStorage::SetStream(std::string_view name, std::string bytes) {
  Entry& entry = Place(name);
  entry.storage.reset();
  entry.bytes = std::move(bytes);
}

CCompoundStorage* CCompoundStorage::Storage(std::string_view name) {
  Entry* entry = Find(name);
  return entry != nullptr ? entry->storage.get() : nullptr;
}

const CCompoundStorage* CCompoundStorage::Storage(std::string_view name) const {
  const Entry* entry = Find(name);
  return entry != nullptr ? entry->storage.get() : nullptr;
}

CCompoundStorage& CCompoundStorage::AddStorage(std::string_view name) {
  Entry& entry = Place(name);
  if (!entry.storage) {
    entry.bytes.clear();
    entry.storage = std::make_unique<CCompoundStorage>();
  }
  return *entry.storage;
}

void CCompoundStorage::SetStorage(std::string_view name, const CCompoundStorage& storage) {
  auto copy = std::make_unique<CCompoundStorage>(storage);
  Entry& entry = Place(name);
  entry.bytes.clear();
  entry.storage = std::move(copy);
}

bool CCompoundStorage::Remove(std::string_view name) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (SameAsciiFolded(it->name, name)) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

std::vector<std::string> CCompoundStorage::Names() const {
  std::vector<std::string> names;
  for (const Entry& entry : entries_) names.push_back(entry.name);
  return names;
}

bool CCompoundStorage::operator==(const CCompoundStorage& other) const {
  if (classId_ != other.classId_ || entries_.size() != other.entries_.size()) return false;
  for (const Entry& entry : entries_) {
    const Entry* match = other.Find(entry.name);
    if (match == nullptr || match->name != entry.name || !entry.storage != !match->storage) return false;
    if (entry.storage ? !(*entry.storage == *match->storage) : entry.bytes != match->bytes) return false;
  }
  return true;
}

CCompoundFile CCompoundFile::FromBytes(std::string_view bytes) {
  InitGsf();
  if (bytes.empty()) throw CCompoundFileException("The file is empty; it is not a compound file.");
  GObjectPtr<GsfInput> input(
      gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), static_cast<gsf_off_t>(bytes.size()), FALSE));
  if (input.p == nullptr) throw CCompoundFileException("The file cannot be read.");
  GError* error = nullptr;
  GObjectPtr<GsfInfile> root(gsf_infile_msole_new(input.p, &error));
  if (root.p == nullptr) {
    std::string detail = error != nullptr && error->message != nullptr ? error->message : "no detail";
    if (error) g_error_free(error);
    throw CCompoundFileException("The file is not a compound file (" + detail + ").");
  }
  if (error) g_error_free(error);
  CCompoundFile file;
  ReadStorage(root.p, file, bytes.size(), 0);
  return file;
}

CCompoundFile CCompoundFile::Load(const std::string& path) {
  std::string bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, &error)) throw CCompoundFileException(error);
  try {
    return FromBytes(bytes);
  } catch (const CCompoundFileException& e) {
    throw CCompoundFileException(path + ": " + e.what());
  }
}

std::string CCompoundFile::ToBytes() const {
  InitGsf();
  GObjectPtr<GsfOutput> sink(gsf_output_memory_new());
  {
    GObjectPtr<GsfOutfile> root(gsf_outfile_msole_new(sink.p));
    if (root.p == nullptr) throw CCompoundFileException("A compound file cannot be started.");
    WriteStorage(root.p, *this);
    if (!gsf_output_close(GSF_OUTPUT(root.p))) throw CCompoundFileException("The compound file cannot be finished.");
  }
  const gsf_off_t size = gsf_output_size(sink.p);
  const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.p));
  if (size < 0 || (size > 0 && data == nullptr)) throw CCompoundFileException("The compound file cannot be finished.");
  return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
}

void CCompoundFile::Save(const std::string& path) const {
  const std::string bytes = ToBytes();
  std::string error;
  if (!WriteFileAtomically(path, bytes, &error)) throw CCompoundFileException(error);
}
