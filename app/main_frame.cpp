#include "app/main_frame.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMdiArea>
#include <QPixmap>

#include "framework/language_library.h"

namespace {
constexpr unsigned kStrProductTitle = 128;
constexpr unsigned kMainIcon = 128;
}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::Create(bool showSplash) {
  setObjectName(QStringLiteral("KIV"));
  if (const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current()) {
    setWindowTitle(library->LoadQString(kStrProductTitle));
    const QImage icon = library->Icon(kMainIcon);
    if (!icon.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  }
  mdiArea_ = new QMdiArea(this);
  mdiArea_->setObjectName(QStringLiteral("MdiArea"));
  setCentralWidget(mdiArea_);
  if (showSplash) ShowSplashScreen();
  return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  if (event->isAccepted()) emit closing();
}
