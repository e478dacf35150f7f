#pragma once
// The framework's binary archive: the byte format of every document, journal and compare
// file. Little-endian integers and IEEE floats, length-prefixed Windows-1252 strings,
// counts with a 32-bit escape, and object records that name their class once and refer
// back to classes and objects by index afterwards.
//
// Byte layout:
//   string  length < 255: one length byte; length < 0xFFFE: 0xFF + 16-bit length;
//           otherwise 0xFF, 0xFFFF + 32-bit length; then the bytes, no terminator.
//   count   count < 0xFFFF: 16-bit; otherwise 0xFFFF + 32-bit.
//   object  0x0000                       the null object
//           0xFFFF schema name-length name  a class seen for the first time, then the
//                                        object's own data
//           0x8000 | i                   a class seen before (index i), then the data
//           i (below 0x7FFF)             an object seen before (index i), nothing follows
//           0x7FFF + 32-bit              the same two references for indexes >= 0x7FFF
//                                        (classes with bit 31 set in the 32-bit word)
//   Classes and objects share one index sequence that starts at 1 (0 is the null object)
//   and grows by one for every new class and every new object, in archive order.
//
// Reading never trusts a length, a count or an index: a short, damaged or hostile input
// throws CArchiveException and never reads outside the bytes given.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/archive/runtime_class.h"

// An archive that cannot be read or written. The cause tells the callers that word their
// own messages ("Unexpected change journal format.") which kind of fault it was.
class CArchiveException : public std::runtime_error {
 public:
  enum Cause {
    kGeneric = 1,    // a value the format cannot hold (a string or index too large)
    kReadOnly = 2,   // storing into an archive that is loading
    kEndOfFile = 3,  // the bytes end before the record does
    kWriteOnly = 4,  // loading from an archive that is storing
    kBadIndex = 5,   // a reference to a class or object that was not read before
    kBadClass = 6,   // an unknown class name, a class that cannot be created, or one of
                     // the wrong kind for the place it is read
    kBadSchema = 7,  // the class is known but was written with another schema number
  };

  CArchiveException(Cause cause, const std::string& message);
  Cause cause() const { return cause_; }

 private:
  Cause cause_;
};

class CArchive {
 public:
  // An archive that stores into an empty byte buffer.
  CArchive();
  // An archive that loads from a copy of the given bytes.
  explicit CArchive(std::string bytes);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  ~CArchive();

  bool IsStoring() const { return storing_; }
  bool IsLoading() const { return !storing_; }

  // Storing: the bytes written so far. Loading: all the bytes given.
  const std::string& Buffer() const { return buffer_; }
  // Loading: the read position and the bytes not read yet.
  size_t Position() const { return position_; }
  size_t Remaining() const { return buffer_.size() - position_; }
  bool AtEnd() const { return Remaining() == 0; }

  // Raw bytes. Read throws kEndOfFile unless all `size` bytes are there.
  void Write(const void* data, size_t size);
  void Read(void* data, size_t size);

  CArchive& operator<<(uint8_t value);
  CArchive& operator<<(int8_t value);
  CArchive& operator<<(uint16_t value);
  CArchive& operator<<(int16_t value);
  CArchive& operator<<(uint32_t value);
  CArchive& operator<<(int32_t value);
  CArchive& operator<<(float value);
  CArchive& operator<<(double value);
  // A Windows-1252 text with its length prefix.
  CArchive& operator<<(std::string_view text);
  CArchive& operator<<(const std::string& text) { return *this << std::string_view(text); }
  CArchive& operator<<(const char* text) { return *this << std::string_view(text); }
  // An object record (nullptr writes the null object).
  CArchive& operator<<(const CObject* object);

  CArchive& operator>>(uint8_t& value);
  CArchive& operator>>(int8_t& value);
  CArchive& operator>>(uint16_t& value);
  CArchive& operator>>(int16_t& value);
  CArchive& operator>>(uint32_t& value);
  CArchive& operator>>(int32_t& value);
  CArchive& operator>>(float& value);
  CArchive& operator>>(double& value);
  CArchive& operator>>(std::string& text);

  void WriteString(std::string_view text) { *this << text; }
  std::string ReadString();

  // Element counts of arrays. ReadCount also refuses a count larger than the bytes left,
  // since every element of an archived array takes at least one byte.
  void WriteCount(uint32_t count);
  uint32_t ReadCount();

  // Object records. WriteObject writes the object's class record (the first time the
  // class appears) or a class reference, then calls object->Serialize; an object written
  // before becomes a back-reference.
  void WriteObject(const CObject* object);
  // Reads an object record whose class must be `required` or derive from it (nullptr
  // accepts any class). A new object is created through its runtime class and filled by
  // its Serialize; it belongs to the caller. A back-reference answers the object read
  // before (still owned by whoever took it first); the null record answers nullptr.
  CObject* ReadObject(const CRuntimeClass* required);
  // As ReadObject, for a place that owns what it reads (an array of entries, a document's
  // device object): a back-reference to an object is refused with kBadIndex, so that one
  // object can never end up with two owners.
  std::unique_ptr<CObject> ReadOwnedObject(const CRuntimeClass* required);

  template <class T>
  std::unique_ptr<T> ReadOwned() {
    std::unique_ptr<CObject> object = ReadOwnedObject(&T::kRuntimeClass);
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
  }

  // A string array: its count, then each string.
  void WriteStringArray(const std::vector<std::string>& strings);
  std::vector<std::string> ReadStringArray();

 private:
  struct LoadedEntry {
    const CRuntimeClass* runtimeClass = nullptr;  // set for class entries
    CObject* object = nullptr;                    // set for object entries
    bool owned = false;                           // handed out through ReadOwnedObject
  };

  void RequireStoring() const;
  void RequireLoading() const;
  void ThrowEndOfFile(size_t wanted) const;
  void WriteTag32(uint32_t tag);
  uint32_t NextIndex();
  const CRuntimeClass* ReadClassRecord(uint16_t tag, const CRuntimeClass* required);
  CObject* ReadObjectRecord(const CRuntimeClass* required, bool forOwner);

  bool storing_;
  std::string buffer_;
  size_t position_ = 0;
  uint32_t mapCount_ = 1;  // the next index; 0 is the null object
  std::unordered_map<const void*, uint32_t> storeMap_;
  std::vector<LoadedEntry> loadMap_;  // by index; entry 0 is the null object
};
