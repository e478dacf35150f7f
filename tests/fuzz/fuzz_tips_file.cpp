// Feeds arbitrary bytes to the Tip of the Day dialog as its tips file, and reads tip after
// tip through it (the first byte chooses how many). Any file may only end in tips shown or
// the dialog's "trouble reading" text; nothing may read outside its data, loop for ever or
// crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/tip_dialog.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 256 * 1024) return 0;
  kivfuzz::Setup();
  if (!kivfuzz::WriteFile(kivfuzz::Folder() + CTipOfDayDialog::kTipsFileName, data + 1, size - 1)) return 0;
  // Without an application object the dialog opens the file in the working folder; the
  // fuzzer's own paths are relative to the folder it was started in.
  static const std::string started = std::filesystem::current_path().string();
  if (::chdir(kivfuzz::Folder().c_str()) != 0) std::abort();
  CTipOfDayDialog dialog;
  if (::chdir(started.c_str()) != 0) std::abort();
  if (!dialog.IsFileOpen()) std::abort();
  const int reads = data[0] % 16;
  for (int i = 0; i < reads; ++i) {
    dialog.GetNextTipString();
    if (dialog.TipText().size() > CTipOfDayDialog::kMaxLineLength) std::abort();
  }
  return 0;
}
