#include "app/child_frame.h"

#include <QIcon>
#include <QPixmap>

#include "framework/language_library.h"

namespace {

// The program's icon in the Language library (the main window shows it too).
constexpr uint32_t kProgramIcon = 128;

}  // namespace

void SetProgramIcon(QMdiSubWindow* frame) {
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  if (frame == nullptr || library == nullptr) return;
  const QImage icon = library->Icon(kProgramIcon);
  if (!icon.isNull()) frame->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}

CChildFrame::CChildFrame(QWidget* parent, Qt::WindowFlags flags) : QMdiSubWindow(parent, flags) {
  SetProgramIcon(this);
}

CChildFrame::~CChildFrame() = default;
