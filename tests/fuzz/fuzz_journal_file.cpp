// Feeds arbitrary bytes to the change journal as its file: the journal opens it as the
// program does at start-up (a damaged file is reported and leaves the journal disabled),
// and what it accepts is written and read back to the same entries; one entry more, which
// the journal writes when it closes (appended where the file allows, else the whole file
// anew), leaves the file holding exactly the whole archive of its entries, whatever form
// the input gave its count and records in and whatever followed them. Nothing may read
// outside its data, loop for ever, take unbounded memory or crash.
//
// Input: the journal file's bytes. Nothing is kept between inputs but the file's folder:
// every input writes the file afresh and opens a new journal on it. The journal syncs the
// file to disk when it writes it, so the folder is one in memory (/dev/shm) when the
// machine has one: on a disk the sync took most of an input's time.
#include <cstddef>
#include <cstdint>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/journal.h"
#include "framework/archive/archive.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The folder of the journal file: the process's own in /dev/shm, removed when the process
// ends, or the scratch folder of the fuzz support when there is no /dev/shm.
const std::string& JournalFolder() {
  static const std::string folder = [] {
    std::error_code error;
    const std::filesystem::path memory = "/dev/shm";
    if (std::filesystem::is_directory(memory, error)) {
      const std::filesystem::path own = memory / ("kiv_fuzz_journal_" + std::to_string(::getpid()));
      if (std::filesystem::create_directories(own, error) || std::filesystem::is_directory(own, error)) {
        static const std::filesystem::path removed = own;
        std::atexit([] {
          std::error_code ignored;
          std::filesystem::remove_all(removed, ignored);
        });
        return own.string() + "/";
      }
    }
    return kivfuzz::Folder();
  }();
  return folder;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  HostStub& host = kivfuzz::Setup();
  static const std::string path = JournalFolder() + "journal.jrl";
  if (!kivfuzz::WriteFile(path, data, size)) return 0;
  std::string expected;
  {
    CChangeJournal journal(path, 0);
    if (journal.IsEnabled()) {
      const std::string stored = journal.StoreBytes();
      CChangeJournal copy;
      copy.LoadBytes(stored);
      if (copy.GetCount() != journal.GetCount()) std::abort();
      for (uint32_t i = 0; i < journal.GetCount(); ++i) {
        if (!(*copy.GetEntry(i) == *journal.GetEntry(i))) std::abort();
      }
      if (copy.StoreBytes() != stored) std::abort();
      // Without an application the journal makes no markers of its own: closing writes
      // these entries as they are.
      auto entry = std::make_unique<CCJournalEntry>();
      entry->m_strAction = "Write";
      entry->m_strValue = std::string(size % 300, 'v');
      journal.Append(std::move(entry));
      expected = journal.StoreBytes();
    }
  }
  if (!expected.empty()) {
    std::string written;
    if (journal_file::ReadExisting(path, written) != journal_file::FileError::kNone || written != expected) {
      std::abort();
    }
  }
  // The bytes straight into the entries: a damaged archive throws, nothing else.
  CChangeJournal direct;
  try {
    direct.LoadBytes(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const CArchiveException&) {
    if (direct.GetCount() != 0) std::abort();
  }
  host.messages.clear();
  return 0;
}
