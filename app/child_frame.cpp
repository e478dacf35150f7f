#include "app/child_frame.h"

#include <QIcon>
#include <QPixmap>

#include "framework/language_library.h"

namespace {
// The icon of the device document type.
constexpr std::uint32_t kDeviceDocumentIcon = 3;
}  // namespace

CChildFrame::CChildFrame(QWidget* parent, Qt::WindowFlags flags) : QMdiSubWindow(parent, flags) {
  if (const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current()) {
    const QImage icon = library->Icon(kDeviceDocumentIcon);
    if (!icon.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  }
}

CChildFrame::~CChildFrame() = default;
