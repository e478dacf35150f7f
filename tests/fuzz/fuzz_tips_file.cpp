// Feeds arbitrary bytes to the Tip of the Day dialog as its tips file, and reads tip after
// tip through it. Any file may only end in tips shown or the dialog's "trouble reading"
// text; nothing may read outside its data, loop for ever or crash.
//
// Input: the first byte, then the tips file. The first byte's low four bits choose how many
// tips are read after the first; its high four bits all set build the dialog with its
// controls from the dialog template, any other value builds it without them (the language
// library is withheld while the dialog is constructed, as when none is loaded). The tips
// file is read the same way either way; building the controls from the template, the same
// for every input, took nine tenths of an input's time. The tips file stays open for the
// process and is overwritten in place by each input; the dialog is built afresh per input
// (it opens the file in its constructor), so nothing else is kept between inputs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/tip_dialog.h"
#include "framework/language_library.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const std::string& TipsPath() {
  static const std::string path = kivfuzz::Folder() + CTipOfDayDialog::kTipsFileName;
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 256 * 1024) return 0;
  kivfuzz::Setup();
  if (!kivfuzz::WriteFile(TipsPath(), data + 1, size - 1)) return 0;
  // Without an application object the dialog opens the file in the working folder; the
  // fuzzer's own paths are relative to the folder it was started in.
  static const std::string started = std::filesystem::current_path().string();
  kiv::LanguageLibrary* const library = kiv::LanguageLibrary::Current();
  const bool withControls = (data[0] & 0xF0) == 0xF0;
  if (!withControls) kiv::LanguageLibrary::SetCurrent(nullptr);
  if (::chdir(kivfuzz::Folder().c_str()) != 0) std::abort();
  CTipOfDayDialog dialog;
  if (::chdir(started.c_str()) != 0) std::abort();
  kiv::LanguageLibrary::SetCurrent(library);
  if (!dialog.IsFileOpen()) std::abort();
  const int reads = data[0] % 16;
  for (int i = 0; i < reads; ++i) {
    dialog.GetNextTipString();
    if (dialog.TipText().size() > CTipOfDayDialog::kMaxLineLength) std::abort();
  }
  return 0;
}
