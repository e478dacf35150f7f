// Feeds arbitrary bytes to the change journal as its file: the journal opens it as the
// program does at start-up (a damaged file is reported and leaves the journal disabled),
// and what it accepts is written and read back to the same entries. Nothing may read
// outside its data, loop for ever, take unbounded memory or crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/journal.h"
#include "framework/archive/archive.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  HostStub& host = kivfuzz::Setup();
  const std::string path = kivfuzz::Folder() + "journal.jrl";
  if (!kivfuzz::WriteFile(path, data, size)) return 0;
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
