#include "app/child_frame.h"

#include <QIcon>
#include <QPixmap>

#include "framework/language_library.h"

namespace {

// The program's icon in the Language library (the main window shows it too), and the icon
// of the device document type, which device windows show.
constexpr uint32_t kProgramIcon = 128;
constexpr uint32_t kDeviceDocumentIcon = 3;

void SetIcon(QMdiSubWindow* frame, uint32_t id) {
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  if (frame == nullptr || library == nullptr) return;
  const QImage icon = library->Icon(id);
  if (!icon.isNull()) frame->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}

}  // namespace

void SetProgramIcon(QMdiSubWindow* frame) { SetIcon(frame, kProgramIcon); }

CChildFrame::CChildFrame(QWidget* parent, Qt::WindowFlags flags) : QMdiSubWindow(parent, flags) {
  SetIcon(this, kDeviceDocumentIcon);
}

CChildFrame::~CChildFrame() = default;
