// Writes the maker templates of the shipped data set: for each device type of the program
// (the generic device has templates of its own kind), a device document holding a new
// offline device object of that type with its default values, saved as "<type name>.MDT"
// in the folder given on the command line. Run at build time; a template made by the
// program's own classes always opens in the program that ships it.
//
// Usage: kiv_make_templates <output folder>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/kiv_doc.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "framework/compound.h"
#include "framework/language_library.h"
#include "models/registry/device_models.h"

namespace {

// The host of a program without windows: texts from the Language library, English, no
// settings, messages to the error output.
class TemplateHost : public KivHost {
 public:
  explicit TemplateHost(const kiv::LanguageLibrary& library) : library_(library) {}
  std::string LoadString(unsigned id) override { return library_.LoadString(id); }
  bool PumpMessages() override { return true; }
  int MessageBox(const std::string& text, unsigned, unsigned) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    return mb::kIdOk;
  }
  void Beep() override {}
  void AppendLog(const std::string&) override {}
  void JournalOperation(const ::JournalOperation&) override {}
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  int LanguageCode() const override { return kEnglish; }
  int SettingsMode() const override { return 6; }
  std::string OptionString(const std::string&, const std::string& fallback) override { return fallback; }
  long OptionNumber(const std::string&, long fallback) override { return fallback; }
  bool OnlineDocument() const override { return false; }

  static constexpr int kEnglish = 14;

 private:
  const kiv::LanguageLibrary& library_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  kiv::LanguageLibrary library;
  if (!library.Load()) {
    std::fprintf(stderr, "%s\n", library.error().toLocal8Bit().constData());
    return 1;
  }
  kiv::LanguageLibrary::SetCurrent(&library);
  TemplateHost host(library);
  SetHost(&host);
  RegisterDeviceModels();

  std::filesystem::create_directories(folder);
  int failures = 0;
  for (uint16_t code = doc_res::kFirstType; code <= doc_res::kLastType; ++code) {
    if (code == doc_res::kGenericType) continue;
    const std::string name = library.LoadString(code);
    try {
      CKivDoc document(false);
      std::unique_ptr<CDevObj> device =
          CKivDoc::NewDevice(code, &document.StatusSink(), TemplateHost::kEnglish, nullptr, false);
      if (!device) throw CArchiveException(CArchiveException::kGeneric, "no device class");
      // The device object settles its computed values on its first polls.
      for (int i = 0; i < 3; ++i) device->Poll();
      document.SetDevice(std::move(device), code);
      document.SetSummaryText(name);
      CCompoundFile file;
      file.SetStream("Contents", document.ContentsBytes());
      file.Save((folder / (name + ".MDT")).string());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
      ++failures;
    }
  }
  SetHost(nullptr);
  kiv::LanguageLibrary::SetCurrent(nullptr);
  return failures == 0 ? 0 : 1;
}
