#pragma once
// Compound (structured-storage) files, the container of device files, templates and
// journals: a tree of named storages and streams, read whole into memory and written
// whole, through libgsf.
//
// Everything read is kept: streams byte for byte, storages with their class ids, so a
// storage this program does not understand (an embedded item's "Embedding 1") is written
// back as it came. Names compare case-insensitively (ASCII letters), as the format does,
// and keep their spelling. Names are UTF-8; the format allows 1 to 31 characters and no
// '/', '\\', ':' or '!'.
//
// Damaged input throws CCompoundFileException with a clear message; saving writes a new
// file beside the target and renames it over, so a failed save changes nothing on disk. A
// target reached through a symbolic link is the file the link names; the link stays.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class CCompoundFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CCompoundStorage {
 public:
  using ClassId = std::array<uint8_t, 16>;

  CCompoundStorage() = default;
  CCompoundStorage(const CCompoundStorage& other);
  CCompoundStorage& operator=(const CCompoundStorage& other);
  CCompoundStorage(CCompoundStorage&&) noexcept = default;
  CCompoundStorage& operator=(CCompoundStorage&&) noexcept = default;
  ~CCompoundStorage();

  // The bytes of a stream of this storage; nullptr when there is none of that name.
  const std::string* Stream(std::string_view name) const;
  // Adds a stream or replaces the entry of that name.
  void SetStream(std::string_view name, std::string bytes);

  // A sub-storage; nullptr when there is none of that name.
  CCompoundStorage* Storage(std::string_view name);
  const CCompoundStorage* Storage(std::string_view name) const;
  // The sub-storage of that name, added empty (replacing a stream of that name) when
  // there is none.
  CCompoundStorage& AddStorage(std::string_view name);
  // Copies a whole storage in under `name`, replacing any entry of that name.
  void SetStorage(std::string_view name, const CCompoundStorage& storage);

  bool Remove(std::string_view name);
  // Entry names in the order they were read or added.
  std::vector<std::string> Names() const;
  bool IsStorage(std::string_view name) const { return Storage(name) != nullptr; }

  const ClassId& GetClassId() const { return classId_; }
  void SetClassId(const ClassId& classId) { classId_ = classId; }

  bool operator==(const CCompoundStorage& other) const;

 private:
  friend class CCompoundFile;
  struct Entry {
    std::string name;
    std::string bytes;                           // a stream's bytes
    std::unique_ptr<CCompoundStorage> storage;  // set for a storage
  };

  Entry* Find(std::string_view name);
  const Entry* Find(std::string_view name) const;
  Entry& Place(std::string_view name);

  std::vector<Entry> entries_;
  ClassId classId_{};
};

// The root storage of a compound file.
class CCompoundFile : public CCompoundStorage {
 public:
  CCompoundFile() = default;

  // Parses a whole compound file held in memory.
  static CCompoundFile FromBytes(std::string_view bytes);
  // Reads and parses a file; a missing or unreadable file throws too.
  static CCompoundFile Load(const std::string& path);

  // The whole file.
  std::string ToBytes() const;
  // Writes the file atomically (a failure leaves what was on disk), through a symbolic link
  // into the file it names.
  void Save(const std::string& path) const;
};
