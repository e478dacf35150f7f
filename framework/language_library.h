#pragma once
// Loads the Language library (libLanguage.so) by name with dlopen and resolves its exports.
//
// Search order: the file named by the environment variable KIV_LANGUAGE_LIBRARY; the folder
// of the running program; the build tree's language/ folder; then the system loader's
// default path. A missing library or export is reported through Load()'s result and
// error(), never by a crash.

#include <QCursor>
#include <QImage>
#include <QString>
#include <cstdint>
#include <string>

#include "language/language.h"

namespace kiv {

class LanguageLibrary {
 public:
  static constexpr const char* kFileName = "libLanguage.so";

  LanguageLibrary() = default;
  ~LanguageLibrary();
  LanguageLibrary(const LanguageLibrary&) = delete;
  LanguageLibrary& operator=(const LanguageLibrary&) = delete;

  // Loads the library (again, if it was loaded). False when no candidate could be loaded
  // or an export is missing; error() tells why.
  bool Load();
  // Loads exactly this file.
  bool LoadFile(const QString& path);
  void Unload();

  bool IsLoaded() const { return handle_ != nullptr; }
  const QString& error() const { return error_; }
  const QString& path() const { return path_; }

  // The exports. Without a loaded library: 0, "" or nullptr/false.
  std::uint32_t GetLanguage() const;
  std::uint32_t GetVersionNumber() const;
  // Windows-1252 bytes of a string; "" for an unknown id.
  std::string LoadString(std::uint32_t id) const;
  // The same string converted for the GUI.
  QString LoadQString(std::uint32_t id) const;
  const KivMenu* Menu(std::uint32_t id) const;
  const KivAcceleratorTable* Accelerators(std::uint32_t id) const;
  const KivToolBar* ToolBar(std::uint32_t id) const;
  QImage Bitmap(std::uint32_t id) const;  // null image when unknown
  QImage Icon(std::uint32_t id) const;
  // A cursor of the library with its hot spot; the standard arrow when the library has no
  // cursor of that id.
  QCursor Cursor(std::uint32_t id) const;
  // Qt resource path of a dialog template; empty when unknown.
  QString DialogTemplate(std::uint32_t id) const;

  // The one library the program made its resource source (set by the application at
  // start-up); nullptr before.
  static LanguageLibrary* Current();
  static void SetCurrent(LanguageLibrary* library);

 private:
  bool Resolve();

  void* handle_ = nullptr;
  QString path_;
  QString error_;

  decltype(&::GetLanguage) get_language_ = nullptr;
  decltype(&::GetVersionNumber) get_version_ = nullptr;
  decltype(&::KivLoadString) load_string_ = nullptr;
  decltype(&::KivStringLength) string_length_ = nullptr;
  decltype(&::KivGetMenu) get_menu_ = nullptr;
  decltype(&::KivGetAccelerators) get_accelerators_ = nullptr;
  decltype(&::KivGetToolBar) get_toolbar_ = nullptr;
  decltype(&::KivLoadBitmap) load_bitmap_ = nullptr;
  decltype(&::KivLoadIcon) load_icon_ = nullptr;
  decltype(&::KivLoadCursor) load_cursor_ = nullptr;
  decltype(&::KivDialogTemplate) dialog_template_ = nullptr;
};

}  // namespace kiv
