/*
 * Reads or writes a byte archive, one direction per archive. The default constructor makes a
 * storing archive that appends to a buffer; the string constructor makes a loading one that reads
 * from a moving position. Integers and floating-point values are written little-endian, and
 * strings and counts take length prefixes that grow through escape values. Object graphs go
 * through tagged records. The first occurrence of a class writes its schema and name, and the
 * first occurrence of an object writes its class reference and then its own Serialize output.
 * Later occurrences write only the index they received. Class and object records in both
 * directions draw their indexes from NextIndex in the same order, so a loaded reference finds the
 * entry the writer meant. Loading refuses unknown classes, schema mismatches, undefined indexes,
 * objects claimed by a second owner, and nesting deeper than kMaxNesting.
 */
#include "framework/archive/archive.h"

#include <bit>
#include <cstring>
#include <limits>

namespace {

constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kNewClassTag = 0xFFFF;
// A 16-bit tag with bit 15 set is a class reference whose index is in the low 15 bits. 0xFFFF and
// 0x7FFF are reserved, so 16-bit indexes stay below 0x7FFF; larger ones follow kBigObjectTag as a
// 32-bit word in which bit 31 marks a class.
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
// The largest index NextIndex hands out, which keeps every index clear of bit 31 (kBigClassTag) in
// the 32-bit form.
constexpr uint32_t kMaxIndex = 0x7FFFFFFEu;

// A string's length is one byte when below 0xFF. Otherwise 0xFF is followed by a 16-bit length,
// and 0xFFFF there escapes to a 32-bit length.
constexpr uint8_t kByteLengthEscape = 0xFF;
constexpr uint16_t kWordLengthEscape = 0xFFFF;
// Written by archives of wide-character programs in front of a UTF-16 string.
constexpr uint16_t kWideStringMarker = 0xFFFE;
// A count is a 16-bit word when below 0xFFFF; otherwise 0xFFFF is followed by the full 32-bit
// count.
constexpr uint16_t kCountEscape = 0xFFFF;

// Objects that contain objects read each other recursively; a damaged file must not be
// able to exhaust the stack that way.
constexpr int kMaxNesting = 256;

}  // namespace

CArchiveException::CArchiveException(Cause cause, const std::string& message)
    : std::runtime_error(message), cause_(cause) {}

CArchive::CArchive() : storing_(true) {}

// Slot 0 holds neither a class nor an object, so class index 0 is refused and object index 0 reads
// as null.
CArchive::CArchive(std::string bytes) : storing_(false), buffer_(std::move(bytes)) {
  loadMap_.emplace_back();  // index 0: the null object
}

CArchive::~CArchive() = default;

void CArchive::RequireStoring() const {
  if (!storing_) throw CArchiveException(CArchiveException::kReadOnly,
                                         "The archive is open for loading, not storing.");
}

void CArchive::RequireLoading() const {
  if (storing_) throw CArchiveException(CArchiveException::kWriteOnly,
                                        "The archive is open for storing, not loading.");
}

void CArchive::ThrowEndOfFile(size_t wanted) const {
  throw CArchiveException(CArchiveException::kEndOfFile,
                          "The archive ends early: " + std::to_string(wanted) +
                              " bytes wanted at offset " + std::to_string(position_) +
                              ", " + std::to_string(Remaining()) + " left.");
}

void CArchive::Write(const void* data, size_t size) {
  RequireStoring();
  buffer_.append(static_cast<const char*>(data), size);
}

// Throws before copying when fewer than size bytes remain, so position_ never passes the end. A
// size of zero reads nothing and succeeds even at the end.
void CArchive::Read(void* data, size_t size) {
  RequireLoading();
  if (size > Remaining()) ThrowEndOfFile(size);
  if (size != 0) std::memcpy(data, buffer_.data() + position_, size);
  position_ += size;
}

// Integers go through unsigned values assembled byte by byte, so the byte order of the
// file never depends on the machine's.
namespace {
template <class U>
void PutLittleEndian(CArchive& archive, U value) {
  uint8_t bytes[sizeof(U)];
  // The lowest byte comes first: a uint16_t 0x1234 is written as 34 12.
  for (size_t i = 0; i < sizeof(U); ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  archive.Write(bytes, sizeof(U));
}

template <class U>
U GetLittleEndian(CArchive& archive) {
  uint8_t bytes[sizeof(U)];
  archive.Read(bytes, sizeof(U));
  U value = 0;
  // Each byte is widened to U before the shift, so the shifts of up to 56 bits for a uint64_t stay
  // within the type.
  for (size_t i = 0; i < sizeof(U); ++i) value |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
  return value;
}
}  // namespace

CArchive& CArchive::operator<<(uint8_t value) { PutLittleEndian<uint8_t>(*this, value); return *this; }
// Signed values travel as their unsigned bit pattern: int16_t -2 becomes FE FF. Floats and doubles
// travel as their IEEE bit pattern through bit_cast.
CArchive& CArchive::operator<<(int8_t value) { PutLittleEndian<uint8_t>(*this, static_cast<uint8_t>(value)); return *this; }
CArchive& CArchive::operator<<(uint16_t value) { PutLittleEndian<uint16_t>(*this, value); return *this; }
CArchive& CArchive::operator<<(int16_t value) { PutLittleEndian<uint16_t>(*this, static_cast<uint16_t>(value)); return *this; }
CArchive& CArchive::operator<<(uint32_t value) { PutLittleEndian<uint32_t>(*this, value); return *this; }
CArchive& CArchive::operator<<(int32_t value) { PutLittleEndian<uint32_t>(*this, static_cast<uint32_t>(value)); return *this; }
CArchive& CArchive::operator<<(float value) { PutLittleEndian<uint32_t>(*this, std::bit_cast<uint32_t>(value)); return *this; }
CArchive& CArchive::operator<<(double value) { PutLittleEndian<uint64_t>(*this, std::bit_cast<uint64_t>(value)); return *this; }

CArchive& CArchive::operator>>(uint8_t& value) { value = GetLittleEndian<uint8_t>(*this); return *this; }
CArchive& CArchive::operator>>(int8_t& value) { value = static_cast<int8_t>(GetLittleEndian<uint8_t>(*this)); return *this; }
CArchive& CArchive::operator>>(uint16_t& value) { value = GetLittleEndian<uint16_t>(*this); return *this; }
CArchive& CArchive::operator>>(int16_t& value) { value = static_cast<int16_t>(GetLittleEndian<uint16_t>(*this)); return *this; }
CArchive& CArchive::operator>>(uint32_t& value) { value = GetLittleEndian<uint32_t>(*this); return *this; }
CArchive& CArchive::operator>>(int32_t& value) { value = static_cast<int32_t>(GetLittleEndian<uint32_t>(*this)); return *this; }
CArchive& CArchive::operator>>(float& value) { value = std::bit_cast<float>(GetLittleEndian<uint32_t>(*this)); return *this; }
CArchive& CArchive::operator>>(double& value) { value = std::bit_cast<double>(GetLittleEndian<uint64_t>(*this)); return *this; }

CArchive& CArchive::operator<<(std::string_view text) {
  RequireStoring();
  const size_t length = text.size();
  // A 300-byte string writes FF, then 2C 01, then the bytes. A 70000-byte string writes FF FF FF,
  // then 70 11 01 00. Lengths 0xFFFE and 0xFFFF take the 32-bit form, because as a 16-bit length
  // they would read back as the wide marker or as the escape.
  if (length < kByteLengthEscape) {
    *this << static_cast<uint8_t>(length);
  } else if (length < kWideStringMarker) {
    *this << kByteLengthEscape << static_cast<uint16_t>(length);
  } else if (length < std::numeric_limits<uint32_t>::max()) {
    *this << kByteLengthEscape << kWordLengthEscape << static_cast<uint32_t>(length);
  } else {
    // A length of 0xFFFFFFFF or more is refused, since the reader treats 0xFFFFFFFF as too long.
    throw CArchiveException(CArchiveException::kGeneric, "A string of " + std::to_string(length) +
                                                             " bytes is too long for an archive.");
  }
  Write(text.data(), length);
  return *this;
}

CArchive& CArchive::operator>>(std::string& text) {
  RequireLoading();
  uint8_t byteLength = 0;
  *this >> byteLength;
  size_t length = byteLength;
  if (byteLength == kByteLengthEscape) {
    uint16_t wordLength = 0;
    *this >> wordLength;
    length = wordLength;
    if (wordLength == kWideStringMarker) {
      // The reported offset is that of the FF byte, three bytes before the current position.
      throw CArchiveException(CArchiveException::kGeneric,
                              "The archive holds a UTF-16 string at offset " +
                                  std::to_string(position_ - 3) +
                                  "; these files hold Windows-1252 strings only.");
    }
    if (wordLength == kWordLengthEscape) {
      uint32_t longLength = 0;
      *this >> longLength;
      if (longLength == std::numeric_limits<uint32_t>::max()) {
        throw CArchiveException(CArchiveException::kGeneric,
                                "The archive holds a string longer than 4 GB.");
      }
      length = longLength;
    }
  }
  // The length is checked against the bytes left before anything is assigned, so a damaged length
  // cannot allocate more than the buffer holds.
  if (length > Remaining()) ThrowEndOfFile(length);
  text.assign(buffer_.data() + position_, length);
  position_ += length;
  return *this;
}

std::string CArchive::ReadString() {
  std::string text;
  *this >> text;
  return text;
}

// A count of 5 writes 05 00. A count of 70000 writes FF FF, then 70 11 01 00.
void CArchive::WriteCount(uint32_t count) {
  if (count < kCountEscape) {
    *this << static_cast<uint16_t>(count);
  } else {
    *this << kCountEscape << count;
  }
}

uint32_t CArchive::ReadCount() {
  uint16_t shortCount = 0;
  *this >> shortCount;
  uint32_t count = shortCount;
  if (shortCount == kCountEscape) *this >> count;
  // A count larger than the bytes left is refused, as every element is taken to use at least one
  // byte. This also keeps ReadStringArray's reserve within the buffer's size.
  if (count > Remaining()) {
    throw CArchiveException(CArchiveException::kEndOfFile,
                            "The archive announces " + std::to_string(count) +
                                " elements but has only " + std::to_string(Remaining()) +
                                " bytes left.");
  }
  return count;
}

void CArchive::WriteStringArray(const std::vector<std::string>& strings) {
  // WriteCount takes a uint32_t, so a larger size could not be announced correctly.
  if (strings.size() > std::numeric_limits<uint32_t>::max()) {
    throw CArchiveException(CArchiveException::kGeneric, "Too many strings for an archive.");
  }
  WriteCount(static_cast<uint32_t>(strings.size()));
  for (const std::string& text : strings) *this << text;
}

std::vector<std::string> CArchive::ReadStringArray() {
  const uint32_t count = ReadCount();
  std::vector<std::string> strings;
  strings.reserve(count);
  for (uint32_t i = 0; i < count; ++i) strings.push_back(ReadString());
  return strings;
}

uint32_t CArchive::NextIndex() {
  // The check comes before the increment, so kMaxIndex is the last index handed out.
  if (mapCount_ > kMaxIndex) {
    throw CArchiveException(CArchiveException::kGeneric,
                            "The archive holds more objects than it can index.");
  }
  return mapCount_++;
}

// A 32-bit reference is the reserved 16-bit tag 0x7FFF followed by the full word.
void CArchive::WriteTag32(uint32_t tag) {
  *this << kBigObjectTag << tag;
}

CArchive& CArchive::operator<<(const CObject* object) {
  WriteObject(object);
  return *this;
}

void CArchive::WriteObject(const CObject* object) {
  RequireStoring();
  if (object == nullptr) {
    *this << kNullTag;
    return;
  }
  // An object already stored writes only its index. Index 5 gives 05 00, and index 40000 gives FF
  // 7F, then 40 9C 00 00.
  if (auto known = storeMap_.find(object); known != storeMap_.end()) {
    const uint32_t index = known->second;
    if (index < kBigObjectTag) {
      *this << static_cast<uint16_t>(index);
    } else {
      WriteTag32(index);
    }
    return;
  }

  const CRuntimeClass* runtimeClass = object->GetRuntimeClass();
  // A class already stored is referenced with bit 15 or bit 31 set: class index 3 gives 03 80, and
  // the object's data follows.
  if (auto known = storeMap_.find(runtimeClass); known != storeMap_.end()) {
    const uint32_t index = known->second;
    if (index < kBigObjectTag) {
      *this << static_cast<uint16_t>(kClassTag | index);
    } else {
      WriteTag32(kBigClassTag | index);
    }
  } else {
    // A class without a name, with a name longer than kMaxClassNameLength, or without a factory is
    // refused, since a reader could not look it up or create it.
    const std::string_view name = runtimeClass->className ? runtimeClass->className : "";
    if (name.empty() || name.size() > kMaxClassNameLength || runtimeClass->factory == nullptr) {
      throw CArchiveException(CArchiveException::kBadClass,
                              "Class '" + std::string(name) + "' cannot be archived.");
    }
    *this << kNewClassTag << runtimeClass->schema << static_cast<uint16_t>(name.size());
    Write(name.data(), name.size());
    // The class takes its index before the object does, in the same order that ReadClassRecord and
    // ReadObjectRecord call NextIndex.
    storeMap_[runtimeClass] = NextIndex();
  }
  // The object gets its index before Serialize runs, so a reference back to it from inside its own
  // data writes only that index.
  storeMap_[object] = NextIndex();
  // Storing does not change the object; Serialize serves both directions.
  const_cast<CObject*>(object)->Serialize(*this);
}

const CRuntimeClass* CArchive::ReadClassRecord(uint16_t tag, const CRuntimeClass* required) {
  const CRuntimeClass* runtimeClass = nullptr;
  if (tag == kNewClassTag) {
    // This is the offset of the 0xFFFF tag that opened the record, used for the message below.
    const size_t recordOffset = position_ - 2;
    uint16_t schema = 0;
    uint16_t nameLength = 0;
    *this >> schema >> nameLength;
    if (nameLength == 0 || nameLength > kMaxClassNameLength) {
      throw CArchiveException(CArchiveException::kBadClass,
                              "The class record at offset " + std::to_string(recordOffset) +
                                  " has a name length of " + std::to_string(nameLength) + ".");
    }
    std::string name(nameLength, '\0');
    Read(name.data(), nameLength);
    runtimeClass = CRuntimeClass::FromName(name);
    if (runtimeClass == nullptr) {
      throw CArchiveException(CArchiveException::kBadClass,
                              "The archive names an unknown class '" + name + "'.");
    }
    if (runtimeClass->schema != schema) {
      throw CArchiveException(CArchiveException::kBadSchema,
                              "Class '" + name + "' has schema " + std::to_string(schema) +
                                  " in the archive; " + std::to_string(runtimeClass->schema) +
                                  " is expected.");
    }
    // The index is consumed as the writer consumed it. The entry has a class and no object, so a
    // class reference to it resolves and an object reference to it is refused.
    NextIndex();
    loadMap_.push_back(LoadedEntry{runtimeClass, nullptr, false});
  } else {
    uint32_t index = 0;
    if (tag == kBigObjectTag) {
      *this >> index;
      // Bit 31 marks the word as a class reference; clearing it leaves the index.
      index &= ~kBigClassTag;
    } else {
      index = tag & ~kClassTag;
    }
    // An entry without a class (slot 0 or an object's slot) cannot stand for a class.
    if (index == 0 || index >= loadMap_.size() || loadMap_[index].runtimeClass == nullptr) {
      throw CArchiveException(CArchiveException::kBadIndex,
                              "The archive refers to class index " + std::to_string(index) +
                                  ", which it has not defined.");
    }
    runtimeClass = loadMap_[index].runtimeClass;
  }
  // A null required accepts any class.
  if (required != nullptr && !runtimeClass->IsDerivedFrom(required)) {
    throw CArchiveException(CArchiveException::kBadClass,
                            std::string("The archive holds a '") + runtimeClass->className +
                                "' where a '" + required->className + "' is expected.");
  }
  return runtimeClass;
}

CObject* CArchive::ReadObjectRecord(const CRuntimeClass* required, bool forOwner) {
  RequireLoading();
  // The count is shared across the recursion that runs through Serialize, and the guard lowers it
  // again when a nested read throws.
  static thread_local int nesting = 0;
  if (nesting >= kMaxNesting) {
    throw CArchiveException(CArchiveException::kGeneric, "The archive nests objects too deeply.");
  }
  struct NestingGuard {
    NestingGuard() { ++nesting; }
    ~NestingGuard() { --nesting; }
  } guard;

  uint16_t tag = 0;
  *this >> tag;
  // A class record is a 0xFFFF tag or any other tag with bit 15 set. The 0x7FFF tag is decided by
  // the 32-bit word that follows it.
  bool isClass = tag == kNewClassTag || (tag != kBigObjectTag && (tag & kClassTag) != 0);
  uint32_t bigTag = 0;
  if (tag == kBigObjectTag) {
    // Peek at the 32-bit word: bit 31 tells a class reference from an object reference.
    const size_t save = position_;
    *this >> bigTag;
    isClass = (bigTag & kBigClassTag) != 0;
    // The position is restored so that the object branch or ReadClassRecord reads the word again.
    position_ = save;
  }

  if (!isClass) {
    // A 16-bit tag is the index itself: 0x0005 refers to object 5, and 0 to null.
    uint32_t index = tag;
    if (tag == kBigObjectTag) *this >> index;
    if (index == 0) return nullptr;
    if (index >= loadMap_.size() || loadMap_[index].object == nullptr) {
      throw CArchiveException(CArchiveException::kBadIndex,
                              "The archive refers to object index " + std::to_string(index) +
                                  ", which it has not defined.");
    }
    LoadedEntry& entry = loadMap_[index];
    // An object read for an owner can never be reached by a later reference, and an owner never
    // takes an object by reference. An object handed out by ReadOwnedObject therefore appears only
    // there.
    if (forOwner || entry.owned) {
      throw CArchiveException(CArchiveException::kBadIndex,
                              "The archive refers again to object index " + std::to_string(index) +
                                  ", which has an owner already.");
    }
    if (required != nullptr && !entry.object->IsKindOf(required)) {
      throw CArchiveException(CArchiveException::kBadClass,
                              std::string("The archive refers to a '") +
                                  entry.object->GetRuntimeClass()->className + "' where a '" +
                                  required->className + "' is expected.");
    }
    return entry.object;
  }

  const CRuntimeClass* runtimeClass = ReadClassRecord(tag, required);
  CObject* object = runtimeClass->CreateObject();
  if (object == nullptr) {
    throw CArchiveException(CArchiveException::kBadClass,
                            std::string("Class '") + runtimeClass->className +
                                "' cannot be created from an archive.");
  }
  // As in WriteObject, the index comes before Serialize, so references inside the object's own
  // data resolve to it.
  const uint32_t index = NextIndex();
  loadMap_.push_back(LoadedEntry{nullptr, object, forOwner});
  try {
    object->Serialize(*this);
  } catch (...) {
    // The slot is emptied before the object is deleted, so the load map keeps no pointer to the
    // freed object.
    loadMap_[index].object = nullptr;
    delete object;
    throw;
  }
  return object;
}

CObject* CArchive::ReadObject(const CRuntimeClass* required) {
  // The object may be one read earlier and returned again by reference, and the result is not
  // marked as owned.
  return ReadObjectRecord(required, false);
}

std::unique_ptr<CObject> CArchive::ReadOwnedObject(const CRuntimeClass* required) {
  // A fresh object read this way is marked as owned, and a null tag gives an empty pointer.
  return std::unique_ptr<CObject>(ReadObjectRecord(required, true));
}
