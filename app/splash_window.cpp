#include "app/splash_window.h"

#include <QApplication>
#include <QBasicTimer>
#include <QEvent>
#include <QPainter>
#include <QTimerEvent>

#include "framework/generic_dialog.h"
#include "app/kiv_app.h"
#include "app/main_frame.h"
#include "app/user_name_dialog.h"
#include "core/host.h"
#include "framework/language_library.h"

namespace {

bool g_enabled = false;
QPointer<CSplashWindow> g_window;

// Watches every event of the program while a splash window exists, and carries its
// 3-second timer. It lives as long as the application object, so that it never goes away
// while one of its own events is being handled.
class SplashWatcher : public QObject {
 public:
  explicit SplashWatcher(QObject* parent) : QObject(parent) {}

  void Start() {
    if (!installed_) {
      qApp->installEventFilter(this);
      installed_ = true;
    }
    timer_.start(CSplashWindow::kShowMs, this);
  }
  void Stop() {
    timer_.stop();
    if (installed_) {
      qApp->removeEventFilter(this);
      installed_ = false;
    }
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    return CSplashWindow::PreTranslateAppMessage(event);
  }
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() == timer_.timerId()) CSplashWindow::OnTimer();
  }

 private:
  QBasicTimer timer_;
  bool installed_ = false;
};

QPointer<SplashWatcher> g_watcher;

SplashWatcher* Watcher() {
  if (!g_watcher) g_watcher = new SplashWatcher(qApp);
  return g_watcher;
}

}  // namespace

CSplashWindow::CSplashWindow(QWidget* parentFrame)
    : QWidget(parentFrame, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::ArrowCursor);
  setObjectName(QStringLiteral("Splash"));
}

CSplashWindow::~CSplashWindow() {
  if (g_watcher) g_watcher->Stop();
}

void CSplashWindow::EnableSplashScreen(bool enable) { g_enabled = enable; }

bool CSplashWindow::IsEnabled() { return g_enabled; }

CSplashWindow* CSplashWindow::Current() { return g_window; }

void CSplashWindow::ShowSplashScreen(QWidget* parentFrame) {
  if (!g_enabled || g_window) return;
  auto* window = new CSplashWindow(parentFrame);
  if (!window->Create(parentFrame)) {
    delete window;
    return;
  }
  g_window = window;
  window->repaint();
}

bool CSplashWindow::Create(QWidget* parentFrame) {
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  if (!library) return false;
  bitmap_ = library->Bitmap(kBitmapId);
  if (bitmap_.isNull()) return false;
  setFixedSize(bitmap_.size());
  // Centred over the owner.
  if (parentFrame) {
    const QRect owner = parentFrame->frameGeometry();
    move(owner.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  Watcher()->Start();
  return true;
}

void CSplashWindow::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), bitmap_);
}

bool CSplashWindow::PreTranslateAppMessage(QEvent* event) {
  if (!g_window || !event) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // A key that is a shortcut is offered here first: taking it keeps the shortcut from
      // firing, and the key press that follows closes the splash.
      event->accept();
      return true;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
      HideSplashScreen();
      return true;
    default: return false;
  }
}

void CSplashWindow::OnTimer() { HideSplashScreen(); }

void CSplashWindow::HideSplashScreen() {
  if (!g_window) return;
  // 1. The splash goes. It may be the receiver of the event being filtered, so it is
  // hidden and stopped now and deleted once control is back in the event loop.
  CSplashWindow* window = g_window;
  g_window = nullptr;
  if (g_watcher) g_watcher->Stop();
  window->hide();
  window->deleteLater();

  CKivApp* app = CKivApp::Instance();
  if (!app) return;
  // 2. The main window at once.
  CMainFrame* frame = app->MainFrame();
  if (frame) frame->repaint();

  // 3. Who is working.
  CUserNameDialog::AskForApplication(*app, frame);
  // 4. The live journal for the user name in force, whatever the answer.
  app->OpenLiveJournal();
  // 5. A port that another program held at start-up, said now that nothing takes the
  // first mouse press away from the message.
  app->ReportPortHeldAfterSplash();
}
