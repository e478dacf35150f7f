#include "app/child_frame.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QIcon>
#include <QMdiArea>
#include <QPixmap>
#include <QScrollBar>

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

void FitFrameInArea(QMdiSubWindow* frame) {
  if (frame == nullptr || frame->isMaximized()) return;
  QSize size = frame->sizeHint();
  QMdiArea* area = frame->mdiArea();
  const QSize room = area != nullptr ? area->viewport()->size() : QSize();
  const bool bounded = room.isValid() && !room.isEmpty();
  if (bounded) size = size.boundedTo(room);
  frame->resize(size);
  if (!bounded) return;
  // The frame was placed at its smaller size: grown, it moves up and left as far as it must
  // to stay wholly inside the area, never beyond the area's origin.
  const QPoint place = frame->pos();
  frame->move(std::max(0, std::min(place.x(), room.width() - size.width())),
              std::max(0, std::min(place.y(), room.height() - size.height())));
}

QSize WholeContentSize(const QAbstractScrollArea& view, const QSize& content) {
  const int frame = 2 * view.frameWidth();
  return QSize(content.width() + frame + view.verticalScrollBar()->sizeHint().width(),
               content.height() + frame + view.horizontalScrollBar()->sizeHint().height());
}

CChildFrame::CChildFrame(QWidget* parent, Qt::WindowFlags flags) : QMdiSubWindow(parent, flags) {
  SetIcon(this, kDeviceDocumentIcon);
}

CChildFrame::~CChildFrame() = default;
