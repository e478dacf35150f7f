#include "framework/language_library.h"

#include <dlfcn.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPixmap>
#include <type_traits>
#include <QStringList>

namespace kiv {
namespace {

LanguageLibrary* g_current = nullptr;

QString ProgramDirectory() {
  // /proc/self/exe also works before a QCoreApplication exists.
  const QFileInfo exe(QStringLiteral("/proc/self/exe"));
  const QString target = exe.symLinkTarget();
  return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}

QStringList Candidates() {
  QStringList list;
  const QByteArray overridden = qgetenv("KIV_LANGUAGE_LIBRARY");
  if (!overridden.isEmpty()) list << QString::fromLocal8Bit(overridden);
  const QString name = QString::fromLatin1(LanguageLibrary::kFileName);
  const QString program = ProgramDirectory();
  if (!program.isEmpty()) list << QDir(program).filePath(name);
#ifdef KIV_LANGUAGE_BUILD_DIR
  list << QDir(QStringLiteral(KIV_LANGUAGE_BUILD_DIR)).filePath(name);
#endif
  list << name;  // the system loader's search path
  return list;
}

}  // namespace

LanguageLibrary::~LanguageLibrary() { Unload(); }

bool LanguageLibrary::Load() {
  QStringList failures;
  for (const QString& candidate : Candidates()) {
    // A bare name goes to the loader's search; a path is tried only when it exists.
    if (candidate.contains(QLatin1Char('/')) && !QFileInfo::exists(candidate)) continue;
    if (LoadFile(candidate)) return true;
    failures << error_;
  }
  error_ = failures.isEmpty() ? QStringLiteral("%1 not found").arg(QLatin1String(kFileName))
                              : failures.join(QStringLiteral("; "));
  return false;
}

bool LanguageLibrary::LoadFile(const QString& path) {
  Unload();
  const QByteArray file = QFile::encodeName(path);
  void* handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error_ = QStringLiteral("%1: %2").arg(path, why ? QString::fromLocal8Bit(why) : QStringLiteral("cannot load"));
    return false;
  }
  handle_ = handle;
  path_ = path;
  if (!Resolve()) {
    const QString why = error_;
    Unload();
    error_ = why;
    return false;
  }
  error_.clear();
  return true;
}

bool LanguageLibrary::Resolve() {
  bool ok = true;
  auto resolve = [&](auto& slot, const char* name) {
    dlerror();
    void* symbol = dlsym(handle_, name);
    if (!symbol) {
      // Report the first missing export: it tells best what the file is not.
      if (ok) error_ = QStringLiteral("%1: export %2 missing").arg(path_, QLatin1String(name));
      ok = false;
      return;
    }
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
  };
  resolve(get_language_, "GetLanguage");
  resolve(get_version_, "GetVersionNumber");
  resolve(load_string_, "KivLoadString");
  resolve(string_length_, "KivStringLength");
  resolve(get_menu_, "KivGetMenu");
  resolve(get_accelerators_, "KivGetAccelerators");
  resolve(get_toolbar_, "KivGetToolBar");
  resolve(load_bitmap_, "KivLoadBitmap");
  resolve(load_icon_, "KivLoadIcon");
  resolve(load_cursor_, "KivLoadCursor");
  resolve(dialog_template_, "KivDialogTemplate");
  return ok;
}

void LanguageLibrary::Unload() {
  if (g_current == this) g_current = nullptr;
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
  get_language_ = nullptr;
  get_version_ = nullptr;
  load_string_ = nullptr;
  string_length_ = nullptr;
  get_menu_ = nullptr;
  get_accelerators_ = nullptr;
  get_toolbar_ = nullptr;
  load_bitmap_ = nullptr;
  load_icon_ = nullptr;
  load_cursor_ = nullptr;
  dialog_template_ = nullptr;
}

std::uint32_t LanguageLibrary::GetLanguage() const { return get_language_ ? get_language_() : 0; }

std::uint32_t LanguageLibrary::GetVersionNumber() const { return get_version_ ? get_version_() : 0; }

std::string LanguageLibrary::LoadString(std::uint32_t id) const {
  if (!load_string_ || !string_length_) return {};
  return std::string(load_string_(id), string_length_(id));
}

QString LanguageLibrary::LoadQString(std::uint32_t id) const {
  // Windows-1252 differs from Latin-1 only in 0x80-0x9F.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  const std::string bytes = LoadString(id);
  QString text;
  text.reserve(qsizetype(bytes.size()));
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text.append(b >= 0x80 && b < 0xA0 ? QChar(kHigh[b - 0x80]) : QChar(b));
  }
  return text;
}

const KivMenu* LanguageLibrary::Menu(std::uint32_t id) const { return get_menu_ ? get_menu_(id) : nullptr; }

const KivAcceleratorTable* LanguageLibrary::Accelerators(std::uint32_t id) const {
  return get_accelerators_ ? get_accelerators_(id) : nullptr;
}

const KivToolBar* LanguageLibrary::ToolBar(std::uint32_t id) const {
  return get_toolbar_ ? get_toolbar_(id) : nullptr;
}

QImage LanguageLibrary::Bitmap(std::uint32_t id) const {
  QImage image;
  if (load_bitmap_) load_bitmap_(id, &image);
  return image;
}

QImage LanguageLibrary::Icon(std::uint32_t id) const {
  QImage image;
  if (load_icon_) load_icon_(id, &image);
  return image;
}

QCursor LanguageLibrary::Cursor(std::uint32_t id) const {
  QImage image;
  int hotX = 0;
  int hotY = 0;
  if (!load_cursor_ || !load_cursor_(id, &image, &hotX, &hotY) || image.isNull()) return QCursor(Qt::ArrowCursor);
  return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

QString LanguageLibrary::DialogTemplate(std::uint32_t id) const {
  const char* path = dialog_template_ ? dialog_template_(id) : nullptr;
  return path ? QString::fromLatin1(path) : QString();
}

LanguageLibrary* LanguageLibrary::Current() { return g_current; }

void LanguageLibrary::SetCurrent(LanguageLibrary* library) { g_current = library; }

}  // namespace kiv
