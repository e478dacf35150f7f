#include "app/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <new>
#include <string_view>
#include <utility>


#include "app/download_messages.h"
#include "app/file_paths.h"
#include "app/kiv_app.h"
#include "catalogue/dev_obj_gen.h"
#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "core/parameter.h"
#include "core/stringx.h"
#include "platform/system.h"

KIV_IMPLEMENT_SERIAL(CCJournalEntry, CObject, 1)
KIV_IMPLEMENT_SERIAL(CChangeJournal, CObject, 1)

namespace {

CCJournalEntry::TimeSource g_timeSource = nullptr;

// Parameter ids the journal treats on their own.
constexpr uint16_t kTagId = 0;
constexpr uint16_t kTransmitterType = 20;
constexpr uint16_t kPvOutput = 35;
constexpr uint16_t kSv = 43;
constexpr uint16_t kDetailStatus = 45;
constexpr uint16_t kGrossStatus = 46;
constexpr uint16_t kDownload = 93;
constexpr uint16_t kUpload = 94;
constexpr uint16_t kFirstSegmentId = 645;  // custom-sensor segment limits and coefficients
constexpr uint16_t kLastSegmentId = 679;
constexpr uint16_t kSensorConfiguration = 682;

constexpr int kKindRead = 0;

// The value text a parameter holds now, never read from the device.
std::string CachedValueText(CParameter* parameter) {
  std::string text;
  if (parameter != nullptr) parameter->GetValueText(text, 0);
  return text;
}

// Tag ID decoded from the database image of a link, as a model's device object decodes it.
class CImageTagId : public CParmTagId {
 public:
  explicit CImageTagId(CCommObj* link) {
    AttachTo(nullptr, link, static_cast<uint16_t>(Host().LanguageCode()));
    m_status = PARM_UNREAD;
  }
  // Leaves nothing in the link's value cache.
  ~CImageTagId() override { m_noPush = true; }
};

// The tag of the device whose image the upload parameter's link holds; tag unchanged when
// no image has been loaded.
void UploadedTag(CParameter* upload, std::string& tag) {
  CCommObj* link = upload != nullptr ? upload->GetLink() : nullptr;
  if (link == nullptr || !link->IsDatabaseLoaded()) return;
  CImageTagId decoded(link);
  decoded.DecodeFromUpload();
  decoded.GetValueText(tag, 0);
}

// The device object of the operation's parameter when it is the identification device (the
// one the Upload command reads a transmitter with); else nullptr.
const CDevObj* IdentificationDevice(const CParameter* parameter) {
  const CDevObj* owner = parameter != nullptr ? parameter->GetOwner() : nullptr;
  return dynamic_cast<const CDevObjGen*>(owner);
}

// The result the Upload command ends with after its Transmitter Type read: the read's own
// failure (227 for a type byte no device class lists: "Device not supported"), 119 for a
// type read as unknown ("Could not determine the Device Type"), else 0.
unsigned IdentificationResult(uint16_t typeReadStatus) {
  const unsigned result = typeReadStatus & 0xFFu;
  if (result != 0) return result;
  if (typeReadStatus & op_status::kUnknown) return parm_result::kValueUnknown;
  return 0;
}

// What a Download entry says of what the download went on without: for one that succeeded,
// the values it did not send (the document holds none for them, the transmitter's settings do
// not use them, no request carries them, the program keeps them), those it sent that the
// transmitter does not use, those whose write the transmitter did not answer, and the store
// the transmitter did not answer; for a failed one, the value it stopped at, before writing
// anything, because the document holds none for it. Empty for any other download.
std::string LeftOutEntry(const CParameter* download, unsigned result) {
  const CDevObj* device = download != nullptr ? download->GetOwner() : nullptr;
  if (device == nullptr) return {};
  if (result == 0) {
    const CDevObj::LeftOutNames named = device->NamesLeftOut(kDownload);
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (!named.notHeld.empty()) add(FormatText(journal_text::kNotSent, named.notHeld, named.notSent));
    for (const CDevObj::LeftOutNames::Riders& riders : named.riders) {
      add(FormatText(journal_text::kRiders, riders.with, riders.riders));
    }
    for (const auto& [names, part] : {std::pair{&named.notUsed, journal_text::kNotUsed},
                                      std::pair{&named.notCarried, journal_text::kNotCarried},
                                      std::pair{&named.heldByProgram, journal_text::kHeldByProgram},
                                      std::pair{&named.sentUnused, journal_text::kSentUnused}}) {
      if (!names->empty()) add(FormatText(part, *names));
    }
    if (!named.unanswered.empty()) add(FormatText(journal_text::kNotAnswered, named.unanswered));
    if (named.storeUnanswered) add(journal_text::kStoreNotAnswered);
    if (!named.boxNotFollowing.empty()) add(FormatText(journal_text::kBoxNotFollowing, named.boxNotFollowing));
    return text;
  }
  const uint16_t value = device->ValueNotHeld(kDownload);
  if (value == parm_id::kNone) return {};
  return FormatText(journal_text::kNothingWritten, device->ValueName(value));
}

// What a Download entry says of a download that failed after it wrote to the transmitter:
// that the transmitter may hold part of the new configuration, the values it took, those it
// was sent without confirming, those refused as not used, those not sent, and a store it did
// not confirm.
std::string PartWrittenEntry(const CDevObj& device) {
  const CDevObj::CutNames named = device.NamesCut(kDownload);
  std::string text = journal_text::kPartWritten;
  const auto add = [&text](const std::string& part) { text += "; " + part; };
  for (const auto& [names, part] : {std::pair{&named.written, journal_text::kCutWritten},
                                    std::pair{&named.unconfirmed, journal_text::kCutUnconfirmed},
                                    std::pair{&named.refused, journal_text::kSentUnused},
                                    std::pair{&named.notSent, journal_text::kCutNotSent},
                                    std::pair{&named.notCarried, journal_text::kNotCarried}}) {
    if (!names->empty()) add(FormatText(part, *names));
  }
  if (named.notStored) add(journal_text::kCutNotStored);
  return text;
}

// The message for a failure: the resource text with %1 the path of the journal file.
void Report(unsigned messageId, const std::string& path) {
  std::string text = Host().LoadString(messageId);
  const std::string pathText = file_path::Text(path);
  for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + pathText.size())) {
    text.replace(at, 2, pathText);
  }
  Host().MessageBox(text, mb::kOk | mb::kIconExclamation, messageId);
}

unsigned MessageForFileError(journal_file::FileError error, bool loading) {
  using journal_file::FileError;
  switch (error) {
    case FileError::kNotFound: return journal_msg::kCannotFind;
    case FileError::kAccessDenied: return loading ? journal_msg::kReadDenied : journal_msg::kWriteDenied;
    case FileError::kDiskFull: return journal_msg::kDiskFull;
    case FileError::kIoError: return loading ? journal_msg::kReadError : journal_msg::kWriteError;
    default: return loading ? journal_msg::kLoadFailed : journal_msg::kSaveFailed;
  }
}

unsigned MessageForArchiveError(const CArchiveException& error, bool loading) {
  switch (error.cause()) {
    case CArchiveException::kEndOfFile:
    case CArchiveException::kBadIndex:
    case CArchiveException::kBadClass:
    case CArchiveException::kBadSchema:
      return journal_msg::kUnexpectedFormat;
    default:
      return loading ? journal_msg::kLoadFailed : journal_msg::kSaveFailed;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CCJournalEntry

uint32_t CCJournalEntry::Now() {
  if (g_timeSource != nullptr) return g_timeSource();
  return static_cast<uint32_t>(std::time(nullptr));
}

void CCJournalEntry::SetTimeSource(TimeSource source) { g_timeSource = source; }

std::unique_ptr<CCJournalEntry> CCJournalEntry::CreateNow() {
  const CKivApp* app = CKivApp::Instance();
  if (app == nullptr) return nullptr;
  auto entry = std::make_unique<CCJournalEntry>();
  entry->m_time = Now();
  entry->m_strUser = app->settings.userName;
  return entry;
}

void CCJournalEntry::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive << m_time << m_strUser << m_strTag << m_strSpare << m_strAction << m_strParameter
            << m_strValue << m_strResult;
  } else {
    archive >> m_time >> m_strUser >> m_strTag >> m_strSpare >> m_strAction >> m_strParameter >>
        m_strValue >> m_strResult;
  }
}

bool CCJournalEntry::operator==(const CCJournalEntry& other) const {
  return m_time == other.m_time && m_strUser == other.m_strUser && m_strTag == other.m_strTag &&
         m_strSpare == other.m_strSpare && m_strAction == other.m_strAction &&
         m_strParameter == other.m_strParameter && m_strValue == other.m_strValue &&
         m_strResult == other.m_strResult;
}

// ---------------------------------------------------------------------------------------
// CChangeJournal

CChangeJournal::CChangeJournal(const std::string& path, uint16_t suppressFlags)
    : m_strPath(path), m_suppress(suppressFlags) {
  if (m_strPath.empty()) {
    m_nSavedCount = 0;
    return;
  }
  if (!Load()) {
    // The file could be neither opened nor created: the journal stays empty.
    m_nSavedCount = 0;
    return;
  }
  if (auto marker = CCJournalEntry::CreateNow()) {
    marker->m_strAction = journal_text::kStartMarker;
    m_entries.push_back(std::move(marker));
  }
  m_nSavedCount = GetCount();
}

bool CChangeJournal::Load() {
  using journal_file::FileError;
  std::string bytes;
  journal_file::FileStamp stamp;
  FileError error = journal_file::ReadExisting(m_strPath, bytes, &stamp);
  if (error == FileError::kNotFound) {
    // A journal that does not exist yet starts as an empty one on disk. A folder that is
    // missing (or any other reason the file cannot be made) is told, since otherwise the
    // operations of this run would go unrecorded without anyone knowing.
    const std::string empty = StoreBytes();
    error = journal_file::CreateNew(m_strPath, empty, &stamp);
    if (error != FileError::kNone) {
      Report(MessageForFileError(error, true), m_strPath);
      m_strPath.clear();
      return false;
    }
    m_onDisk = OnDisk{true, 0, empty.size(), stamp};
    return true;
  }
  if (error != FileError::kNone) {
    Report(MessageForFileError(error, true), m_strPath);
    m_strPath.clear();
    m_entries.clear();
    return false;
  }
  try {
    const size_t used = LoadBytes(bytes);
    // Appends keep the bytes loaded, so they may follow only bytes that are what a whole
    // rewrite gives for these entries: those of a file this program wrote, not of one
    // laid out otherwise (a count in the 32-bit form while 16 bits hold it, a text length
    // in a longer form than it needs). What follows the last record (the record of an
    // append cut short before its count was written) is written over by the next one.
    const bool asRewritten = StoreBytes() == std::string_view(bytes).substr(0, used);
    m_onDisk = OnDisk{asRewritten, GetCount(), used, stamp};
  } catch (const CArchiveException& failure) {
    Report(MessageForArchiveError(failure, true), m_strPath);
    m_strPath.clear();
    m_entries.clear();
  } catch (const std::bad_alloc&) {
    Report(journal_msg::kLoadFailed, m_strPath);
    m_strPath.clear();
    m_entries.clear();
  }
  return true;
}

CChangeJournal::~CChangeJournal() {
  // An upload whose type read never came (the program ends with its dialog) is recorded as
  // it finished.
  if (!m_strPath.empty() && m_pendingUpload) m_entries.push_back(std::move(m_pendingUpload));
  if (!m_strPath.empty() && GetCount() != m_nSavedCount) {
    if (auto marker = CCJournalEntry::CreateNow()) {
      marker->m_strAction = journal_text::kEndMarker;
      m_entries.push_back(std::move(marker));
    }
    WriteFile();
  }
  m_entries.clear();
}

void CChangeJournal::WriteFile() {
  using journal_file::FileError;
  unsigned failure = 0;
  try {
    FileError error = FileError::kNone;
    if (!AppendToFile(error) && error == FileError::kNone) {
      const std::string bytes = StoreBytes();
      journal_file::FileStamp stamp;
      error = journal_file::ReplaceExisting(m_strPath, bytes, &stamp);
      if (error == FileError::kNone) m_onDisk = OnDisk{true, GetCount(), bytes.size(), stamp};
    }
    if (error != FileError::kNone) failure = MessageForFileError(error, false);
  } catch (const CArchiveException& error) {
    failure = MessageForArchiveError(error, false);
  } catch (const std::bad_alloc&) {
    failure = journal_msg::kSaveFailed;
  }
  // After a failure the file may hold the start of records its count does not reach, or
  // be gone: the next write rewrites it whole.
  if (failure != 0) m_onDisk.known = false;
  if (failure == 0) {
    m_writeFailureShown = false;
    return;
  }
  // Every entry is written when it is made: a journal that cannot be written (a full disk,
  // a file removed) is told once, not at every operation. The flag is set before the box
  // is shown, since the main window's timer goes on polling, and adding entries, under it.
  if (m_writeFailureShown) return;
  m_writeFailureShown = true;
  Report(failure, m_strPath);
}

bool CChangeJournal::AppendToFile(journal_file::FileError& error) {
  error = journal_file::FileError::kNone;
  const uint32_t count = GetCount();
  // The count is written over in place only while it keeps its width: from 0xFFFF entries
  // on it takes the 32-bit form, four bytes longer, which moves every record.
  constexpr uint32_t kWideCount = 0xFFFF;
  if (!m_onDisk.known || count <= m_onDisk.count || (count < kWideCount) != (m_onDisk.count < kWideCount)) {
    return false;
  }
  CArchive countBytes;
  countBytes.WriteCount(count);
  const std::string records = RecordBytes(m_onDisk.count);
  journal_file::FileStamp stamp = m_onDisk.stamp;
  bool appended = false;
  error = journal_file::AppendInPlace(m_strPath, stamp, m_onDisk.recordsEnd, records, countBytes.Buffer(), appended);
  if (error != journal_file::FileError::kNone || !appended) return false;
  m_onDisk.count = count;
  m_onDisk.recordsEnd += records.size();
  m_onDisk.stamp = stamp;
  return true;
}

std::string CChangeJournal::RecordBytes(uint32_t first) const {
  CArchive archive;
  // Only the first record of the archive names the entry class; every later one refers
  // back to it. For records after the first, the first is written to give the archive its
  // class and then cut off: what follows it is what the whole archive holds there.
  size_t skipped = 0;
  if (first > 0 && first < m_entries.size()) {
    archive.WriteObject(m_entries.front().get());
    skipped = archive.Buffer().size();
  }
  for (size_t i = first; i < m_entries.size(); ++i) archive.WriteObject(m_entries[i].get());
  return archive.Buffer().substr(skipped);
}

bool CChangeJournal::IsJournaled(int kind, uint16_t id, uint16_t flags) {
  if (id == kPvOutput || id == kDetailStatus || id == kGrossStatus || id == kSensorConfiguration ||
      (id >= kFirstSegmentId && id <= kLastSegmentId)) {
    return false;
  }
  if (id == kSv && kind == kKindRead) return false;
  if (id == kDownload) return (flags & kSuppressDownloads) == 0;
  if (id == kUpload) return (flags & kSuppressUploads) == 0;
  if (kind == kKindRead) return (flags & kSuppressReads) == 0;
  return (flags & kSuppressWrites) == 0;
}

bool CChangeJournal::IsJournaled(const JournalOperation& operation, uint16_t flags) {
  return IsJournaled(operation.kind, operation.parameterId, flags);
}

uint16_t CChangeJournal::AddEntry(const JournalOperation& operation, uint16_t status) {
  if (m_strPath.empty()) return kDisabled;
  // The device object hands the parameter as it is; its text getters are not const.
  CParameter* parameter = const_cast<CParameter*>(operation.parameter);
  // An identification upload's entry waits for the Transmitter Type read that follows it:
  // the type decides whether the Upload command ends with a device window or with "Could
  // not determine the Device Type" / "Device not supported", and the entry says which. A
  // type read that found the value not decoded yet is asked again and waited for; any other
  // operation first records the waiting entry as it stands.
  if (m_pendingUpload) {
    const bool typeRead = operation.parameterId == kTransmitterType && operation.kind == kKindRead &&
                          m_pendingDevice.Names(IdentificationDevice(parameter));
    if (!typeRead || (status & op_status::kUnread) == 0) {
      if (typeRead) SetResult(*m_pendingUpload, IdentificationResult(status));
      RecordPendingUpload();
    }
  }
  if (operation.parameterId == kTagId) m_strTag = CachedValueText(parameter);
  // An Upload reads whichever device is connected now: its entry, and the entries after it,
  // carry that device's tag (from the image just read) rather than the tag of the device
  // before it, which no Tag ID operation of the upload would replace. A failed upload is not
  // known to have read the tag of the device now on the line (another transmitter behind a
  // changed port may never have answered): its entry, and those after it until a tag is
  // seen again, carry none rather than another device's.
  if (operation.parameterId == kUpload) {
    if ((status & 0xFFu) == 0) {
      UploadedTag(parameter, m_strTag);
    } else {
      m_strTag.clear();
    }
  }
  // A download that ends with an error after it wrote to the transmitter may have left part
  // of the document there: its entry says so, and what.
  const CDevObj* owner = parameter != nullptr ? parameter->GetOwner() : nullptr;
  const bool partWritten = operation.parameterId == kDownload && (status & 0xFFu) != 0 && owner != nullptr &&
                           download_message::WroteToTransmitter(*owner);
  if (!IsJournaled(operation, m_suppress)) return 0;
  if ((status & kStatusChanged) == 0) return 0;

  std::unique_ptr<CCJournalEntry> entry = CCJournalEntry::CreateNow();
  if (!entry) return kDisabled;
  if (operation.parameterId == kDownload || operation.parameterId == kUpload) {
    if (parameter != nullptr) entry->m_strAction = parameter->GetName();
    if (partWritten) {
      entry->m_strValue = PartWrittenEntry(*owner);
    } else if (operation.parameterId == kDownload) {
      entry->m_strValue = LeftOutEntry(parameter, status & 0xFFu);
    }
  } else {
    if (operation.kind == kKindRead) {
      entry->m_strAction = journal_text::kRead;
      entry->m_strValue = CachedValueText(parameter);
    } else {
      entry->m_strAction = journal_text::kWrite;
      if (parameter != nullptr) parameter->GetRecordedText(entry->m_strValue);
      // A write that changed the transmitter's communication mode while the interface box
      // did not follow: the transmitter took it, and the entry says what it left.
      const CDevObj* device = parameter != nullptr ? parameter->GetOwner() : nullptr;
      const std::string mode = device != nullptr ? device->BoxNotFollowingMode(operation.parameterId) : std::string();
      if (!mode.empty()) entry->m_strValue += "; " + FormatText(journal_text::kBoxNotFollowing, mode);
    }
    if (parameter != nullptr) entry->m_strParameter = parameter->GetName();
  }
  SetResult(*entry, status & 0xFFu);
  entry->m_strTag = m_strTag;
  if (operation.parameterId == kUpload && (status & 0xFFu) == 0 && IdentificationDevice(parameter) != nullptr) {
    m_pendingUpload = std::move(entry);
    m_pendingDevice = CDevObjHandle(IdentificationDevice(parameter));
    return 0;
  }
  Record(std::move(entry));
  return 0;
}

void CChangeJournal::SetResult(CCJournalEntry& entry, unsigned result) {
  if (result == 0) {
    entry.m_strResult = journal_text::kOk;
    return;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%s (%u)", journal_text::kError, result);
  entry.m_strResult = text;
}

void CChangeJournal::Record(std::unique_ptr<CCJournalEntry> entry) {
  m_entries.push_back(std::move(entry));
  // Written at once: kept until exit, the entries of a run would all be lost with a crash
  // or a power cut. The start marker of the run goes with its first entry; a run that adds
  // nothing still leaves the file untouched.
  WriteFile();
}

void CChangeJournal::RecordPendingUpload() {
  m_pendingDevice = {};
  if (m_pendingUpload) Record(std::move(m_pendingUpload));
}

void CChangeJournal::ForgetTag() { m_strTag.clear(); }

void CChangeJournal::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive.WriteCount(GetCount());
    for (const auto& entry : m_entries) archive.WriteObject(entry.get());
    return;
  }
  m_entries.clear();
  try {
    const uint32_t count = archive.ReadCount();
    m_entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      std::unique_ptr<CCJournalEntry> entry = archive.ReadOwned<CCJournalEntry>();
      // A null record has no place in the journal.
      if (!entry) throw CArchiveException(CArchiveException::kBadClass, "null journal entry");
      m_entries.push_back(std::move(entry));
    }
  } catch (...) {
    m_entries.clear();
    throw;
  }
}

std::string CChangeJournal::StoreBytes() const {
  CArchive archive;
  const_cast<CChangeJournal*>(this)->Serialize(archive);
  return archive.Buffer();
}

size_t CChangeJournal::LoadBytes(const std::string& bytes) {
  CArchive archive(bytes);
  Serialize(archive);
  return archive.Position();
}

const CCJournalEntry* CChangeJournal::GetEntry(uint32_t index) const {
  return index < m_entries.size() ? m_entries[index].get() : nullptr;
}

void CChangeJournal::Append(std::unique_ptr<CCJournalEntry> entry) {
  if (entry) m_entries.push_back(std::move(entry));
}

// ---------------------------------------------------------------------------------------
// File access

namespace journal_file {

FileError ErrorFromErrno(int error) {
  switch (error) {
    case 0: return FileError::kNone;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return FileError::kNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return FileError::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileError::kDiskFull;
    case EMFILE:
    case ENFILE:
    case EISDIR:
    case EIO:
    case ESPIPE:
    case EINVAL:
    case EBADF:
      return FileError::kIoError;
    default:
      return FileError::kOther;
  }
}

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Close() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

FileStamp StampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return stamp;
}

void SetStamp(FileStamp* stamp, const struct stat& info) {
  if (stamp != nullptr) *stamp = StampOf(info);
}

int WriteAll(int fd, const std::string& bytes, off_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                     offset + static_cast<off_t>(done));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    done += static_cast<size_t>(written);
  }
  return 0;
}

// The errors with which a folder refuses a new file beside the journal (no permission, a
// read-only or immutable folder, no room in the name for the temporary one's suffix); the
// journal is then rewritten in place. A full disk is not among them: rewriting in place
// would leave a half-written journal.
bool NoFileBeside(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG ||
         error == EEXIST;
}

}  // namespace

FileError ReadExisting(const std::string& path, std::string& bytes, FileStamp* stamp) {
  bytes.clear();
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) return ErrorFromErrno(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return ErrorFromErrno(errno);
  if (!S_ISREG(info.st_mode)) return FileError::kIoError;
  SetStamp(stamp, info);
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return FileError::kNone;
}

FileError CreateNew(const std::string& givenPath, const std::string& bytes, FileStamp* stamp) {
  // A link to a file not made yet makes that file, and the link stays, as when saving.
  std::string path;
  if (!FollowLinks(givenPath, path)) return ErrorFromErrno(errno);
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) return errno == EEXIST ? FileError::kOther : ErrorFromErrno(errno);
  int error = WriteAll(fd.get(), bytes, 0);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  struct stat info {};
  if (error == 0 && ::fstat(fd.get(), &info) != 0) error = errno;
  if (error == 0 && fd.Close() != 0) error = errno;
  if (error != 0) {
    fd.Close();
    ::unlink(path.c_str());
    return ErrorFromErrno(error);
  }
  SetStamp(stamp, info);
  return FileError::kNone;
}

FileError ReplaceExisting(const std::string& path, const std::string& bytes, FileStamp* stamp) {
  // The file must still be there and writable, as when it was opened.
  Fd existing(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (existing.get() < 0) return ErrorFromErrno(errno);
  struct stat info {};
  if (::fstat(existing.get(), &info) != 0) return ErrorFromErrno(errno);
  if (!S_ISREG(info.st_mode)) return FileError::kIoError;

  // Through a link, the file it names is replaced and the link stays.
  int error = 0;
  if (WriteFileAtomically(path, bytes, nullptr, &error)) {
    // The file the path names now; a stamp that cannot be had leaves the default, which
    // matches no file, so that the next write is a whole one again.
    if (stamp != nullptr) {
      *stamp = FileStamp{};
      if (::stat(path.c_str(), &info) == 0) SetStamp(stamp, info);
    }
    return FileError::kNone;
  }
  if (!NoFileBeside(error)) return ErrorFromErrno(error);

  // No file can be made beside it (a folder the user may not write): rewrite it in place.
  // The new content never is shorter than what was loaded; the size is set all the same.
  // The room the longer file needs is taken first, so that a full disk (or a file-size
  // limit) fails the save before a byte of the old journal is overwritten.
  if (static_cast<off_t>(bytes.size()) > info.st_size) {
    error = ::posix_fallocate(existing.get(), info.st_size, static_cast<off_t>(bytes.size()) - info.st_size);
    // A file system that cannot reserve room is written as before.
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) return ErrorFromErrno(error);
  }
  error = WriteAll(existing.get(), bytes, 0);
  if (error == 0 && ::ftruncate(existing.get(), static_cast<off_t>(bytes.size())) != 0) error = errno;
  if (error == 0 && ::fsync(existing.get()) != 0) error = errno;
  if (error == 0 && ::fstat(existing.get(), &info) != 0) error = errno;
  if (error == 0 && existing.Close() != 0) error = errno;
  if (error == 0) SetStamp(stamp, info);
  return ErrorFromErrno(error);
}

FileError AppendInPlace(const std::string& path, FileStamp& stamp, size_t offset, const std::string& records,
                        const std::string& count, bool& appended) {
  appended = false;
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) return ErrorFromErrno(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return ErrorFromErrno(errno);
  if (!S_ISREG(info.st_mode)) return FileError::kIoError;
  if (!(StampOf(info) == stamp) || static_cast<off_t>(offset) > info.st_size) return FileError::kNone;

  // First the records after the last one the count reaches, and nothing after them (the
  // records of an append cut short); until the count is written they are not read.
  const off_t end = static_cast<off_t>(offset + records.size());
  int error = WriteAll(fd.get(), records, static_cast<off_t>(offset));
  if (error == 0 && info.st_size > end && ::ftruncate(fd.get(), end) != 0) error = errno;
  if (error == 0 && ::fdatasync(fd.get()) != 0) error = errno;
  if (error != 0) {
    // A full disk: the file is given back its old length. What its count reaches was
    // never touched, so it holds the journal it held.
    if (::ftruncate(fd.get(), info.st_size) == 0) ::fdatasync(fd.get());
    return ErrorFromErrno(error);
  }
  // Then the count, over the old one of the same width: it reaches the new records.
  error = WriteAll(fd.get(), count, 0);
  if (error == 0 && ::fdatasync(fd.get()) != 0) error = errno;
  if (error == 0 && ::fstat(fd.get(), &info) != 0) error = errno;
  if (error == 0 && fd.Close() != 0) error = errno;
  if (error != 0) return ErrorFromErrno(error);
  stamp = StampOf(info);
  appended = true;
  return FileError::kNone;
}

}  // namespace journal_file
