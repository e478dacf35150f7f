#pragma once
// The change journal: one record for every finished device operation that changed
// something (a parameter read or write, an Upload, a Download), kept in a journal file
// (.jrl) that grows from one run of the program to the next.
//
// The journal file is the framework archive of the entry array alone: the entry count,
// then one object record per entry, oldest first (the first names the class
// "CCJournalEntry" with schema 1, every later one refers back to it with 0x8001), each
// holding the 32-bit time and seven length-prefixed texts.
//
// CChangeJournal with a path is the application's live journal: it loads or creates the
// file when it is made, writes every entry it adds at once, so that a crash or a power cut
// loses nothing already recorded, and writes once more with an end marker when it is
// destroyed and something was added. Without a path (the default constructor) it is the
// holder of an archived journal that a journal document reads; it never writes a file.
//
// A new entry is appended: its record goes after the last record of the file, then the new
// count goes over the old one, each step synced, so the cost of an entry does not grow with
// the journal and a crash between the steps leaves a file that loads (with the old count,
// which does not reach the new record, or with the new one). The bytes are those a whole
// rewrite gives. The file is rewritten whole (a new file renamed over it) when an append
// cannot give those bytes: the count outgrowing its 16 bits, a file that changed since the
// journal last read or wrote it, a file not laid out as this program lays it out, or a
// previous write that failed.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/dev_obj.h"
#include "framework/archive/archive.h"

struct JournalOperation;

namespace journal_file {

enum class FileError {
  kNone,
  kNotFound,      // missing file or bad path
  kAccessDenied,  // no permission, read-only file or file system
  kDiskFull,
  kIoError,       // too many open files, not a regular file, hardware error, bad seek
  kOther,
};

// Which file a path named and how it stood: another program that replaced, grew, cut or
// rewrote the file changes one of these. (Only a rewrite in place that keeps the length,
// within the file system's clock tick of the journal's own write, would go unseen.)
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

}  // namespace journal_file

class CCJournalEntry : public CObject {
  KIV_DECLARE_SERIAL(CCJournalEntry)

 public:
  // An empty entry (time 0, empty texts): the archive's factory.
  CCJournalEntry() = default;
  ~CCJournalEntry() override = default;

  // A new entry with the current time and the application's user name; nullptr when no
  // application object exists.
  static std::unique_ptr<CCJournalEntry> CreateNow();

  // The entry data: the time as an unsigned 32-bit value, then the seven texts.
  void Serialize(CArchive& archive) override;

  bool operator==(const CCJournalEntry& other) const;

  // The current time in seconds since 1970 UTC; tests may replace the source (nullptr
  // restores the system clock).
  using TimeSource = uint32_t (*)();
  static uint32_t Now();
  static void SetTimeSource(TimeSource source);

  uint32_t m_time = 0;          // seconds since 1970-01-01 00:00 UTC
  std::string m_strUser;        // user name of the application
  std::string m_strTag;         // the journal's current tag at the time of the entry
  std::string m_strSpare;       // never filled
  std::string m_strAction;      // "Read", "Write", the Upload/Download name or a marker
  std::string m_strParameter;   // display name of the parameter
  std::string m_strValue;       // value text
  std::string m_strResult;      // "OK" or "Error (n)"
};

// The texts the journal writes into its entries (file data, the same in every language).
namespace journal_text {
inline constexpr const char* kStartMarker = "[Start Journal]";
inline constexpr const char* kEndMarker = "[End Journal]";
inline constexpr const char* kRead = "Read";
inline constexpr const char* kWrite = "Write";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kError = "Error";
// The value of a Download entry whose download failed or was stopped after a request that
// changes the transmitter had gone out; followed by ": " and the parts the transmitter took
// where the download names them (the generic device's rows).
inline constexpr const char* kPartWritten = "Transmitter may hold part of the new configuration";
// What such a download left there, each followed by the values' names.
inline constexpr const char* kCutWritten = "Written: %1";
inline constexpr const char* kCutUnconfirmed = "Sent, not confirmed, the transmitter may hold: %1";
inline constexpr const char* kCutNotSent = "Not sent: %1";
inline constexpr const char* kCutNotStored = "Not stored in non-volatile memory";
// The parts of the value of a Download entry whose download succeeded without some of its
// requests, or left the transmitter values of its own, one for each reason, separated by
// "; ": the requests of values the document holds none for (%1), which carried the values
// %2, the transmitter keeping its own, and, where it lacks more than one, the values %2 each
// such request carried with %1; the values the transmitter's settings do not use, which it
// keeps as its own; the values no request carries, the transmitter's own differing from the
// document's; the values the program keeps for the transmitter, which holds none; the values
// sent that the transmitter's settings do not use;
// the writes of the values %1 the transmitter did not answer, which it may not hold; the
// store into non-volatile memory the transmitter did not answer; the interface box that did
// not follow the transmitter's new communication mode %1 (kBoxNotFollowing, which also
// follows the value of a Write entry whose write ended so).
inline constexpr const char* kNotSent = "Not sent, the document holds no value for %1: %2";
inline constexpr const char* kRiders = "Not sent with %1: %2";
inline constexpr const char* kNotUsed = "Not sent, not used with the transmitter's settings: %1";
inline constexpr const char* kNotCarried = "Not sent, carried by no request, the transmitter's own differ: %1";
inline constexpr const char* kHeldByProgram = "Not sent, held by the program, not the transmitter: %1";
inline constexpr const char* kSentUnused = "Sent, not used with the transmitter's settings: %1";
inline constexpr const char* kNotAnswered = "Not answered, the transmitter may not hold: %1";
inline constexpr const char* kStoreNotAnswered =
    "Not answered, the store to non-volatile memory: the configuration may not survive a power loss";
inline constexpr const char* kBoxNotFollowing =
    "Interface box did not follow the new communication mode (%1) within a minute: it may not talk with the "
    "transmitter";
// The value of a Download entry whose download stopped before writing anything because the
// document holds no value for %1, which it must send.
inline constexpr const char* kNothingWritten = "Nothing written: the document holds no value for %1";
}  // namespace journal_text

// The message ids of the journal's load and save failures (resource strings; each box
// uses its message id as help id). %1 is the full path of the journal file.
namespace journal_msg {
inline constexpr unsigned kUnexpectedFormat = 30920;
inline constexpr unsigned kCannotFind = 30921;
inline constexpr unsigned kReadDenied = 30922;
inline constexpr unsigned kWriteDenied = 30923;
inline constexpr unsigned kDiskFull = 30924;
inline constexpr unsigned kReadError = 30925;
inline constexpr unsigned kWriteError = 30926;
inline constexpr unsigned kLoadFailed = 30927;
inline constexpr unsigned kSaveFailed = 30932;
}  // namespace journal_msg

class CChangeJournal : public CObject {
  KIV_DECLARE_SERIAL(CChangeJournal)

 public:
  // Suppress flags.
  static constexpr uint16_t kSuppressReads = 0x1;
  static constexpr uint16_t kSuppressWrites = 0x2;
  static constexpr uint16_t kSuppressUploads = 0x4;
  static constexpr uint16_t kSuppressDownloads = 0x8;
  // Status-word bits.
  static constexpr uint16_t kStatusChanged = 0x0800;
  // AddEntry's answer when the journal is disabled or no entry could be made.
  static constexpr uint16_t kDisabled = 51;

  // An empty journal with an empty path: it adds nothing and writes nothing.
  CChangeJournal() = default;
  // Opens the file (creating it holding an empty journal when it does not exist), loads
  // it and appends a start marker. A file that cannot be read or created is reported and
  // leaves the journal disabled (empty path); nothing is then written to it.
  CChangeJournal(const std::string& path, uint16_t suppressFlags);
  // Writes the file back (with an end marker) when entries were added during this run.
  ~CChangeJournal() override;
  CChangeJournal(const CChangeJournal&) = delete;
  CChangeJournal& operator=(const CChangeJournal&) = delete;

  // Records a finished operation and writes the file with the new entry (and, with the
  // first entry of the run, the start marker). The entry of an identification upload that
  // succeeded is recorded with the next operation: when that is the Transmitter Type read of
  // the same device object, with the result the Upload command ends with (a type read that
  // failed, or read the type as unknown, is the Upload's failure). 51 when the journal is
  // disabled or no entry could be made, otherwise 0 (whether or not an entry was added, and
  // whether or not the file could be written).
  uint16_t AddEntry(const JournalOperation& operation, uint16_t status);
  void SetSuppressFlags(uint16_t flags) { m_suppress = flags; }
  uint16_t GetSuppressFlags() const { return m_suppress; }
  // Whether an operation of that kind and id is recorded under the flags.
  static bool IsJournaled(int kind, uint16_t parameterId, uint16_t flags);
  static bool IsJournaled(const JournalOperation& operation, uint16_t flags);

  // The entry array as the journal file lays it out (count and object records). Loading
  // replaces the entries; on a damaged archive it throws CArchiveException and the
  // entries read so far are dropped.
  void Serialize(CArchive& archive) override;

  // The archive bytes of the entries, as the file holds them.
  std::string StoreBytes() const;
  // Replaces the entries by those of the archive bytes (throws as Serialize); answers how
  // many of the bytes the count and the records took (what follows them is not read).
  size_t LoadBytes(const std::string& bytes);

  uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }
  // The entry at an index (0 the oldest); nullptr outside the array.
  const CCJournalEntry* GetEntry(uint32_t index) const;
  // Appends an entry the journal then owns.
  void Append(std::unique_ptr<CCJournalEntry> entry);
  void DeleteAll() { m_entries.clear(); }

  const std::string& GetPath() const { return m_strPath; }
  bool IsEnabled() const { return !m_strPath.empty(); }
  const std::string& GetTag() const { return m_strTag; }
  // Empties the current tag: the program's line now leads to another port, where whatever
  // answers is not the device last seen. The entries that follow carry no tag until a tag
  // is seen again.
  void ForgetTag();
  uint32_t GetSavedCount() const { return m_nSavedCount; }

 private:
  // Reads the file into the entries (creating it when missing). False when the file
  // could be neither opened nor created, so that not even a start marker is made.
  bool Load();
  // Brings the file up to all entries: appends those it lacks, or rewrites it whole. A
  // failure is reported once until a write succeeds again (the entries stay, and the next
  // write tries again).
  void WriteFile();
  // Appends the entries the file lacks; false when the file is not as the journal left it
  // (nothing is then written) or an error occurred (`error`).
  bool AppendToFile(journal_file::FileError& error);
  // The archive records of the entries from `first` on, as they follow the records before
  // them in the whole archive.
  std::string RecordBytes(uint32_t first) const;
  // "OK", or "Error (n)" with n the result.
  static void SetResult(CCJournalEntry& entry, unsigned result);
  // Appends the entry and writes the file.
  void Record(std::unique_ptr<CCJournalEntry> entry);
  // Records the identification upload's entry that waits for its type read, if one does.
  void RecordPendingUpload();

  std::vector<std::unique_ptr<CCJournalEntry>> m_entries;
  std::string m_strPath;
  std::string m_strTag;
  uint16_t m_suppress = 0;
  uint32_t m_nSavedCount = 0;
  bool m_writeFailureShown = false;
  // The entry of an identification upload that finished, until the Transmitter Type read of
  // the same device object tells how the Upload command ends; the device object is only
  // compared, never used: a handle, so that a device object made at its address after its
  // end is not taken for it.
  std::unique_ptr<CCJournalEntry> m_pendingUpload;
  CDevObjHandle m_pendingDevice;
  // The file as the journal last read or wrote it; an append needs it known.
  struct OnDisk {
    bool known = false;        // the file holds exactly the whole archive of `count` entries
    uint32_t count = 0;        // entries the file holds
    size_t recordsEnd = 0;     // where the count and the records end
    journal_file::FileStamp stamp;
  } m_onDisk;
};

// File access of the journal, with errors classed as the journal's messages class them.
// Each function that leaves the file written or read fills `stamp` (when given) with the
// file as it then is.
namespace journal_file {

FileError ErrorFromErrno(int error);

// Reads the whole existing file (opened for reading and writing, never created).
FileError ReadExisting(const std::string& path, std::string& bytes, FileStamp* stamp = nullptr);
// Creates a file that does not exist yet holding the bytes (through a symbolic link to a
// name that does not exist yet, the file the link names). An existing file is never
// touched (kOther).
FileError CreateNew(const std::string& path, const std::string& bytes, FileStamp* stamp = nullptr);
// Replaces the content of an existing file (never created) by the bytes: written to a
// temporary file beside it and renamed over it, so that a failure leaves the old content
// whole; where the folder refuses a file beside it (no permission, read-only, no room in
// the name), rewritten in place.
FileError ReplaceExisting(const std::string& path, const std::string& bytes, FileStamp* stamp = nullptr);
// Appends to an existing file (never created) that is still the one `stamp` describes:
// writes `records` at `offset`, cuts the file after them and syncs; then writes `count`
// at the start of the file and syncs again. `appended` is false, and nothing is written,
// when the file is another or has changed. A failure before the count is written gives the
// file back its old length. On success `stamp` describes the file anew.
FileError AppendInPlace(const std::string& path, FileStamp& stamp, size_t offset, const std::string& records,
                        const std::string& count, bool& appended);

}  // namespace journal_file
