#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QStatusBar>
#include <QTimerEvent>
#include <QToolButton>
#include <exception>

#include "app/child_frame.h"
#include "app/device_commands.h"
#include "framework/help.h"
#include "app/journal_view.h"
#include "app/kiv_app.h"
#include "framework/message_service.h"
#include "app/splash_window.h"
#include "app/user_name_dialog.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "framework/edit_commands.h"
#include "framework/language_library.h"
#include "framework/menu_builder.h"
#include "framework/recent_file_list.h"

namespace {

// Texts of the frame.
constexpr uint32_t kStrProductTitle = 128;
constexpr uint32_t kMainIcon = 128;
constexpr uint32_t kStrIdleMessage = 57345;  // "For Help, press F1"
constexpr uint32_t kStrHelpMenu = 287;       // "&Help"
constexpr uint32_t kStrTipItem = 283;        // "Ti&p of the Day..."
constexpr uint32_t kStrHelpFile = 46426;     // "KIV.CHM"
constexpr uint32_t kStrHelpFailed = 61703;   // "Failed to launch help."
constexpr uint32_t kStrUserManualFile = 31036;  // "KIVMAN.CHM"

// Status pane ids (their strings size the panes) and texts.
constexpr uint32_t kPaneOnline = 59142;   // "ONLINE"
constexpr uint32_t kPaneLine = 10027;     // "Serial Bad    "
constexpr uint32_t kPaneMode = 59151;     // "COM UNKNOWN"
constexpr uint32_t kPaneBattery = 10007;  // "Modem Battery: OK "
constexpr uint32_t kStrSerialOk = 59163;
constexpr uint32_t kStrSerialBad = 10027;
constexpr uint32_t kStrNoSerial = 10028;
constexpr uint32_t kStrAnalog = 59143;
constexpr uint32_t kStrTessel4Byte = 59144;
constexpr uint32_t kStrTessel6Byte = 59145;
constexpr uint32_t kStrComUnknown = 59151;
constexpr uint32_t kStrModem = 10006;
constexpr uint32_t kStrBatteryOk = 61467;
constexpr uint32_t kStrBatteryBad = 10026;
constexpr uint32_t kStrLowBattery = 10024;
constexpr uint32_t kStrBatteryUnknown = 32053;

// Port states of the line pane.
constexpr short kPortUsable = 0;
constexpr short kPortLineFailure = 2;
constexpr short kPortNone = 5;
constexpr int kLineStateOther = 1;

// Pixels between the client area's corner and a context menu opened from the keyboard.
constexpr int kKeyboardMenuInset = 5;

// The cursor of the context-help mode.
constexpr uint32_t kHelpCursor = 30977;

// Marks the window-list items of the Window popup, which are rebuilt each time it opens.
constexpr const char* kWindowListProperty = "kivWindowList";

const kiv::LanguageLibrary* Library() { return kiv::LanguageLibrary::Current(); }

uint32_t CommandOf(const QAction* action) {
  if (!action) return 0;
  const QVariant id = action->property(kiv::MenuBuilder::kCommandProperty);
  return id.isValid() ? id.toUInt() : 0;
}

// Per-run cache of the logo frames: they are drawn by the Language library on request.
QImage LogoImage(uint32_t id) {
  static QHash<uint32_t, QImage> cache;
  auto it = cache.find(id);
  if (it != cache.end()) return *it;
  const kiv::LanguageLibrary* library = Library();
  if (!library) return {};
  const QImage image = library->Bitmap(id);
  cache.insert(id, image);
  return image;
}

// The link a link pane shows; a pane without one is disabled.
CLinkStatusSource* PaneLink(QLabel& label, CLinkStatusSource* link) {
  if (!link) label.setEnabled(false);
  return link;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The tick event

CFrameTickEvent::CFrameTickEvent() : QEvent(EventType()) {}

QEvent::Type CFrameTickEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// ---------------------------------------------------------------------------------------
// CLogoToolBar

CLogoToolBar::CLogoToolBar(QWidget* parent) : QToolBar(parent) {
  setObjectName(QStringLiteral("ToolBar"));
}

bool CLogoToolBar::LoadToolBar(uint32_t id) {
  const kiv::LanguageLibrary* library = Library();
  const KivToolBar* table = library ? library->ToolBar(id) : nullptr;
  if (!table) return false;
  clear();
  kiv::MenuBuilder(kiv::CommandHandler{}, library).FillToolBar(*table, this);
  toolBarId_ = id;
  bitmapId_ = id;
  // The gap after the last button takes the rest of the bar; the logo is painted over
  // its right end, so it is never narrower than the logo square.
  auto* gap = new QWidget(this);
  gap->setObjectName(QStringLiteral("LogoGap"));
  gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  gap->setMinimumWidth(int(table->button_height) + 12);
  addWidget(gap);
  return true;
}

bool CLogoToolBar::LoadBitmap(uint32_t bitmapId) {
  const kiv::LanguageLibrary* library = Library();
  const KivToolBar* table = library ? library->ToolBar(toolBarId_) : nullptr;
  if (!table) return false;
  if (!kiv::MenuBuilder(kiv::CommandHandler{}, library).SetToolBarBitmap(this, *table, bitmapId)) {
    return false;
  }
  bitmapId_ = bitmapId;
  return true;
}

void CLogoToolBar::Animate(bool backwards) {
  if (holdCount_ > 0) {
    --holdCount_;
    return;
  }
  if (backwards) {
    logoFrame_ = logoFrame_ <= kFirstLogoFrame ? kLastLogoFrame : logoFrame_ - 1;
  } else {
    logoFrame_ = logoFrame_ >= kLastLogoFrame ? kFirstLogoFrame : logoFrame_ + 1;
  }
  update(LogoRect());
}

void CLogoToolBar::StopAnimation() {
  holdCount_ = kHoldTicks;
  if (logoFrame_ != kFirstLogoFrame) {
    logoFrame_ = kFirstLogoFrame;
    update(LogoRect());
  }
}

QRect CLogoToolBar::LogoRect() const {
  const int side = height();
  return QRect(width() - side, 0, side, side);
}

void CLogoToolBar::paintEvent(QPaintEvent* event) {
  QToolBar::paintEvent(event);
  QPainter painter(this);
  const QRect square = LogoRect();
  // A sunken frame: dark upper-left edges, light lower-right edges.
  painter.setPen(Qt::black);
  painter.drawLine(square.topLeft(), square.topRight());
  painter.drawLine(square.topLeft(), square.bottomLeft());
  painter.setPen(Qt::white);
  painter.drawLine(square.topRight(), square.bottomRight());
  painter.drawLine(square.bottomLeft(), square.bottomRight());
  // A frame that cannot be loaded leaves the square empty.
  const QImage logo = LogoImage(logoFrame_);
  if (!logo.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(square.adjusted(1, 1, -1, -1), logo);
  }
}

// ---------------------------------------------------------------------------------------
// CBackgroundWnd

CBackgroundWnd::CBackgroundWnd(QWidget* parent) : QMdiArea(parent) {
  setObjectName(QStringLiteral("MdiArea"));
}

QFont CBackgroundWnd::NameFont(int dpiY) {
  QFont font(QStringLiteral("Times New Roman"));
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(24 * dpiY / 72);
  font.setBold(true);
  return font;
}

QRect CBackgroundWnd::NameRect(const QSize& client, const QFontMetrics& metrics) {
  const int averageWidth = metrics.averageCharWidth();
  const int textWidth = metrics.horizontalAdvance(QString::fromLatin1(kMakerName));
  const int textHeight = metrics.height();
  const int left = client.width() - averageWidth / 2 - textWidth;
  const int top = client.height() - metrics.height() / 5 - textHeight;
  // Right and bottom are those of the client area (exclusive edges).
  return QRect(left, top, client.width() - left, client.height() - top);
}

void CBackgroundWnd::PaintBackground(QPainter& painter, const QSize& client, int dpiY) {
  // The classic desktop colour: there is no desktop colour to ask on this system.
  painter.fillRect(QRect(QPoint(0, 0), client), QColor(0, 128, 128));
  const QFont font = NameFont(dpiY);
  painter.save();
  painter.setFont(font);
  const QFontMetrics metrics(font, painter.device());
  const QRect rect = NameRect(client, metrics);
  const int shift = metrics.averageCharWidth() / 5;
  const QString name = QString::fromLatin1(kMakerName);
  const int align = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
  painter.setPen(Qt::black);
  painter.drawText(rect.adjusted(shift, 0, 0, 0), align, name);
  painter.setPen(Qt::white);
  painter.drawText(rect.adjusted(-shift, 0, 0, 0), align, name);
  painter.setPen(QColor(255, 0, 0));
  painter.drawText(rect, align, name);
  painter.restore();
}

void CBackgroundWnd::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(viewport());
  PaintBackground(painter, viewport()->size(), viewport()->logicalDpiY());
}

void CBackgroundWnd::resizeEvent(QResizeEvent* event) {
  QMdiArea::resizeEvent(event);
  const QSize size = viewport()->size();
  if (lastSize_ == QSize(0, 0)) {
    lastSize_ = size;  // the first size is only recorded
    return;
  }
  if (size != lastSize_) {
    lastSize_ = size;
    // The name sits in the bottom-right corner: the whole area is drawn again.
    viewport()->update();
  }
}

// ---------------------------------------------------------------------------------------
// The link as the status panes read it

class CMainFrame::AppLinkStatus : public CLinkStatusSource {
 public:
  CCommObj* link = nullptr;
  short GetPortStatus() override { return link->GetPortStatus(); }
  bool IsDirectConnected() override { return link->IsDirectConnected(); }
  bool BoxPresent() override { return link->BoxPresent(); }
  short CheckLineErrors() override { return link->CheckLineErrors(); }
  short GetModemMode() override { return link->GetModemMode(); }
  short GetModemStatusWord() override {
    short word = -1;
    link->GetModemStatusWord(&word);
    return word;
  }
};

// ---------------------------------------------------------------------------------------
// Context-help mode: the next click names the command or window help is wanted for; Esc
// leaves the mode.

class CContextHelpFilter : public QObject {
 public:
  explicit CContextHelpFilter(CMainFrame* frame) : QObject(frame), frame_(frame) {
    qApp->installEventFilter(this);
    const kiv::LanguageLibrary* library = Library();
    QApplication::setOverrideCursor(library ? library->Cursor(kHelpCursor) : QCursor(Qt::WhatsThisCursor));
  }
  ~CContextHelpFilter() override {
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        Finish();
        frame_->ContextHelpAt(at);
        return true;
      }
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return true;
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
          Finish();
          return true;
        }
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Finish() {
    frame_->contextHelpFilter_ = nullptr;
    deleteLater();
    qApp->removeEventFilter(this);
  }
  CMainFrame* frame_;
};

// ---------------------------------------------------------------------------------------
// CMainFrame: creation

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent), appLinkStatus_(std::make_unique<AppLinkStatus>()) {}

CMainFrame::~CMainFrame() {
  mainTimer_.stop();
  // The MDI area reports its windows going while the frame's children are destroyed,
  // when this part of the frame no longer exists.
  if (mdiArea_) disconnect(mdiArea_, nullptr, this, nullptr);
  delete contextHelpFilter_;
}

QString CMainFrame::String(uint32_t id) const {
  const kiv::LanguageLibrary* library = Library();
  return library ? library->LoadQString(id) : QString();
}

bool CMainFrame::Create(bool showSplash) {
  // The window's name lets the single-instance check find the running program's window.
  setObjectName(QStringLiteral("KIV"));
  if (const kiv::LanguageLibrary* library = Library()) {
    setWindowTitle(library->LoadQString(kStrProductTitle));
    const QImage icon = library->Icon(kMainIcon);
    if (!icon.isNull()) {
      setWindowIcon(QIcon(QPixmap::fromImage(icon)));
      // Windows without an icon of their own (journal, compare) show the program's.
      QApplication::setWindowIcon(windowIcon());
    }
  }
  CreateMenus();
  mdiArea_ = new CBackgroundWnd(this);
  setCentralWidget(mdiArea_);
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, &CMainFrame::OnChildActivated);
  // Files dropped on the window are opened.
  setAcceptDrops(true);

  if (!CreateToolBar() || !CreateStatusBar()) return false;
  setContextMenuPolicy(Qt::DefaultContextMenu);

  if (showSplash) ShowSplashScreen();
  mainTimer_.start(kMainTimerPeriodMs, this);
  return true;
}

void CMainFrame::CreateMenus() {
  BuildMenuSet(kMainResource);
  BuildMenuSet(kDeviceResource);
  // Change-journal windows carry their table themselves.
  BuildAcceleratorSet(kMainResource);
  BuildAcceleratorSet(kDeviceResource);
  ShowMenuResource(kMainResource);
  UseAccelerators(kMainResource);
}

void CMainFrame::BuildMenuSet(uint32_t id) {
  const kiv::LanguageLibrary* library = Library();
  const KivMenu* menu = library ? library->Menu(id) : nullptr;
  if (!menu) return;
  const kiv::MenuBuilder builder([this](uint32_t command) { OnCommand(command); }, library);
  QList<QMenu*> popups = builder.BuildMenus(*menu, this);
  for (QMenu* popup : popups) {
    // Opening a popup is the moment the tip item is checked, the window list and the
    // recent files are filled in and the command states are brought up to date.
    connect(popup, &QMenu::aboutToShow, this, [this, popup] { OnPopupAboutToShow(popup); });
    for (QAction* action : popup->actions()) {
      const uint32_t command = CommandOf(action);
      if (command == kCmdToolBar || command == kCmdStatusBar) action->setCheckable(true);
    }
  }
  menuSets_[id] = popups;
}

void CMainFrame::BuildAcceleratorSet(uint32_t id) {
  const kiv::LanguageLibrary* library = Library();
  const KivAcceleratorTable* table = library ? library->Accelerators(id) : nullptr;
  if (!table) return;
  const kiv::MenuBuilder builder([this](uint32_t command) { OnCommand(command); }, library);
  QList<QShortcut*> shortcuts = builder.BuildAccelerators(*table, this);
  // Two tables share most keys: only the table in use may listen, or Qt would take the
  // keys for ambiguous.
  for (QShortcut* shortcut : shortcuts) shortcut->setEnabled(false);
  acceleratorSets_[id] = shortcuts;
}

void CMainFrame::ShowMenuResource(uint32_t id) {
  auto set = menuSets_.find(id);
  if (set == menuSets_.end()) set = menuSets_.find(kMainResource);
  if (set == menuSets_.end() || set->first == menuResource_) return;
  QMenuBar* bar = menuBar();
  // The popups belong to the frame; clearing the bar only takes them off it.
  bar->clear();
  for (QMenu* popup : set->second) bar->addMenu(popup);
  menuResource_ = set->first;
}

void CMainFrame::UseAccelerators(uint32_t id) {
  // A table the frame does not hold (the journal's) is the window's own: the frame's keys
  // are all off meanwhile.
  for (auto& [table, shortcuts] : acceleratorSets_) {
    for (QShortcut* shortcut : shortcuts) shortcut->setEnabled(table == id);
  }
  acceleratorResource_ = id;
}

void CMainFrame::OnChildActivated(QMdiSubWindow* child) {
  // The area reports no active window while another top-level window (a dialog) has the
  // focus; the menu stays that of the window that was current.
  if (child == nullptr && mdiArea_ != nullptr) child = mdiArea_->currentSubWindow();
  uint32_t menu = kMainResource;
  uint32_t keys = kMainResource;
  if (qobject_cast<CChildFrame*>(child) != nullptr) {
    menu = keys = kDeviceResource;
  } else if (journal_window::ViewOf(child) != nullptr) {
    keys = kJournalResource;
  }
  ShowMenuResource(menu);
  UseAccelerators(keys);
}

void CMainFrame::OnPopupAboutToShow(QMenu* popup) {
  OnInitMenu(menuBar());
  UpdateWindowList(popup);
  UpdateRecentFiles(popup);
  OnIdle();
}

QMenu* CMainFrame::PopupOf(uint32_t command) const {
  auto set = menuSets_.find(menuResource_);
  if (set == menuSets_.end()) return nullptr;
  for (QMenu* popup : set->second) {
    if (kiv::MenuBuilder::FindAction(popup, command) != nullptr) return popup;
  }
  return nullptr;
}

void CMainFrame::UpdateWindowList(QMenu* popup) {
  if (popup == nullptr || kiv::MenuBuilder::FindAction(popup, kCmdCascade) == nullptr) return;
  for (QAction* action : popup->actions()) {
    if (action->property(kWindowListProperty).toBool()) {
      popup->removeAction(action);
      delete action;
    }
  }
  const QList<QMdiSubWindow*> windows = mdiArea_ ? mdiArea_->subWindowList() : QList<QMdiSubWindow*>();
  if (windows.isEmpty()) return;
  popup->addSeparator()->setProperty(kWindowListProperty, true);
  const kiv::MenuBuilder builder([this](uint32_t command) { OnCommand(command); }, Library());
  QMdiSubWindow* current = mdiArea_->currentSubWindow();
  for (int i = 0; i < windows.size() && i < kWindowListSize; ++i) {
    QString title = windows[i]->windowTitle();
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* item = builder.CommandAction(QStringLiteral("&%1 %2").arg(i + 1).arg(title),
                                          kCmdFirstWindow + static_cast<uint32_t>(i), popup);
    item->setStatusTip(String(kStrActivateWindow));
    item->setCheckable(true);
    item->setChecked(windows[i] == current);
    item->setProperty(kWindowListProperty, true);
    popup->addAction(item);
  }
}

void CMainFrame::UpdateRecentFiles(QMenu* popup) {
  CKivApp* app = CKivApp::Instance();
  if (popup == nullptr || app == nullptr) return;
  const kiv::MenuBuilder builder([this](uint32_t command) { OnCommand(command); }, Library());
  app->RecentFiles().UpdateMenu(popup, builder);
}

void CMainFrame::ArrangeIcons() {
  if (!mdiArea_) return;
  int x = 0;
  const int bottom = mdiArea_->viewport()->height();
  for (QMdiSubWindow* window : mdiArea_->subWindowList()) {
    if (!window->isMinimized()) continue;
    window->move(x, bottom - window->height());
    x += window->width();
  }
}

bool CMainFrame::CreateToolBar() {
  toolBar_ = new CLogoToolBar(this);
  if (!toolBar_->LoadToolBar(kMainResource)) {
    delete toolBar_;
    toolBar_ = nullptr;
    return false;
  }
  toolBar_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  toolBar_->setFloatable(false);
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  connect(toolBar_, &QToolBar::actionTriggered, this, [this](QAction* action) {
    if (const uint32_t command = CommandOf(action)) OnCommand(command);
  });
  addToolBar(Qt::TopToolBarArea, toolBar_);
  return true;
}

bool CMainFrame::CreateStatusBar() {
  auto* bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("StatusBar"));
  setStatusBar(bar);
  // Pane 0 shows the idle prompt; menu and button prompts replace it while shown.
  panes_[kMessagePane] = new QLabel(String(kStrIdleMessage), bar);
  bar->addWidget(panes_[kMessagePane], 1);
  // The other panes are as wide as the text of their id; the line, mode and battery
  // panes show that text until their first update.
  const uint32_t ids[kPaneCount] = {0, 0, kPaneOnline, kPaneLine, kPaneMode, kPaneBattery};
  for (int pane = kGapPane; pane < kPaneCount; ++pane) {
    auto* label = new QLabel(bar);
    label->setObjectName(QStringLiteral("Pane%1").arg(pane));
    const QString sizing = ids[pane] ? String(ids[pane]) : QString();
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(sizing) + 8);
    if (pane != kOnlinePane) label->setText(sizing);
    // The ONLINE pane has no update handler: it stays disabled and blank.
    label->setEnabled(pane != kOnlinePane);
    bar->addPermanentWidget(label);
    panes_[pane] = label;
  }
  return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A second close while the documents are being asked waits for the first.
  if (closingDocuments_) {
    event->ignore();
    return;
  }
  if (CKivApp* app = CKivApp::Instance()) {
    closingDocuments_ = true;
    const bool mayClose = app->SaveAllModified();
    closingDocuments_ = false;
    if (!mayClose) {
      event->ignore();
      return;
    }
    app->CloseAllDocuments();
  }
  QMainWindow::closeEvent(event);
  if (event->isAccepted()) emit closing();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data == nullptr || !data->hasUrls()) return;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
}

void CMainFrame::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data == nullptr) return;
  QStringList paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  activateWindow();
  emit filesDropped(paths);
}

// ---------------------------------------------------------------------------------------
// Main timer

void CMainFrame::timerEvent(QTimerEvent* event) {
  if (event->timerId() == mainTimer_.timerId()) {
    OnTimer(kMainTimerId);
    return;
  }
  QMainWindow::timerEvent(event);
}

void CMainFrame::OnTimer(int id) {
  if (id != kMainTimerId || !CKivApp::Instance()) return;
  // The depth keeps a tick that arrives inside a pumped wait of an earlier tick from
  // polling again; it is restored however the tick ends.
  struct DepthGuard {
    int& depth;
    ~DepthGuard() { --depth; }
  } guard{++timerDepth_};
  if (timerDepth_ == 1) {
    try {
      switch (TimerActivity()) {
        case 1: toolBar_->Animate(true); break;   // a read or an upload pending
        case 2: toolBar_->Animate(false); break;  // a write pending
        default: toolBar_->StopAnimation(); break;
      }
      BroadcastTimer();
      PollIdentificationDevice();
      ServiceLinkStep();
    } catch (const std::exception& error) {
      // An event handler must not let an exception into the event loop; the next tick
      // carries on with the communication.
      if (CKivApp* app = CKivApp::Instance()) app->AppendLog(std::string("Timer: ") + error.what());
    }
  }
  if (timerDepth_ == 1) OnIdle();
}

int CMainFrame::TimerActivity() {
  CKivApp* app = CKivApp::Instance();
  return app ? app->GetActivity() : 0;
}

void CMainFrame::BroadcastTimer() {
  // Collected first: a widget may close others while it handles its tick.
  const QList<QWidget*> children = findChildren<QWidget*>();
  QList<QPointer<QWidget>> targets;
  targets.reserve(children.size());
  for (QWidget* child : children) targets.append(child);
  for (const QPointer<QWidget>& target : targets) {
    if (!target) continue;
    CFrameTickEvent tick;
    QCoreApplication::sendEvent(target, &tick);
  }
}

void CMainFrame::PollIdentificationDevice() {
  CKivApp* app = CKivApp::Instance();
  if (CDevObj* device = app ? app->IdentificationDevice() : nullptr) device->Poll();
}

void CMainFrame::ServiceLinkStep() {
  CKivApp* app = CKivApp::Instance();
  if (CCommObj* link = app ? app->Link() : nullptr) link->ServiceLink();
}

// ---------------------------------------------------------------------------------------
// Idle updates

void CMainFrame::OnIdle() {
  OnUpdateLinePane();
  OnUpdateModePane();
  OnUpdateBatteryPane();
  const bool manual = OperatorManualEnabled();
  CKivApp* application = CKivApp::Instance();
  for (QAction* action : findChildren<QAction*>()) {
    const uint32_t command = CommandOf(action);
    if (command == kCmdOperatorManual) {
      action->setEnabled(manual);
    } else if (const std::optional<bool> state = FrameCommandState(command)) {
      action->setEnabled(*state);
      if (command == kCmdToolBar) action->setChecked(toolBar_ && !toolBar_->isHidden());
      if (command == kCmdStatusBar) action->setChecked(!statusBar()->isHidden());
    } else if (application != nullptr && command != 0) {
      // The device commands and the active device window's commands.
      if (const std::optional<bool> enabled = device_commands::CommandState(*application, command)) {
        action->setEnabled(*enabled);
      }
    }
  }
  if (CKivApp* app = CKivApp::Instance()) {
    const bool diagnostics = app->OnUpdateDiagnostics();
    if (QAction* button = kiv::MenuBuilder::FindAction(toolBar_, kCmdDiagnostics)) {
      button->setEnabled(diagnostics);
    }
  }
}

CLinkStatusSource* CMainFrame::LinkStatus() {
  if (testLinkStatus_) return testLinkStatus_;
  CKivApp* app = CKivApp::Instance();
  CCommObj* link = app ? app->Link() : nullptr;
  if (!link) return nullptr;
  appLinkStatus_->link = link;
  return appLinkStatus_.get();
}

void CMainFrame::SetPane(int pane, const QString& text, bool enabled) {
  QLabel* label = panes_[pane];
  if (!label) return;
  if (label->text() != text) label->setText(text);
  label->setEnabled(enabled);
}

QString CMainFrame::PaneText(int pane) const {
  return pane >= 0 && pane < kPaneCount && panes_[pane] ? panes_[pane]->text() : QString();
}

bool CMainFrame::IsPaneEnabled(int pane) const {
  return pane >= 0 && pane < kPaneCount && panes_[pane] && panes_[pane]->isEnabled();
}

void CMainFrame::OnUpdateLinePane() {
  QLabel* label = panes_[kLinePane];
  if (!label) return;
  CLinkStatusSource* link = PaneLink(*label, LinkStatus());
  if (!link) return;
  const short status = link->GetPortStatus();
  if (status != lastLineState_) {
    const bool present = link->IsDirectConnected() || link->BoxPresent();
    int state = status;
    QString text;
    switch (status) {
      case kPortUsable: if (present) text = String(kStrSerialOk); break;
      case kPortLineFailure: if (present) text = String(kStrSerialBad); break;
      case kPortNone: text = String(kStrNoSerial); break;
      default:
        state = kLineStateOther;
        text = String(kStrNoSerial);
        break;
    }
    lastLineState_ = state;
    label->setText(text);
  }
  label->setEnabled(true);
}

void CMainFrame::OnUpdateModePane() {
  QLabel* label = panes_[kModePane];
  if (!label) return;
  CLinkStatusSource* link = PaneLink(*label, LinkStatus());
  if (!link) return;
  // The mode is shown at every update.
  lastModeState_ = 255;
  short mode = 0;
  if (link->IsDirectConnected()) {
    mode = link->CheckLineErrors();
  } else if (link->BoxPresent()) {
    mode = link->GetModemMode();
  }
  QString text;
  switch (mode) {
    case 1:
    case 5: text = String(kStrAnalog); break;
    case 2: text = String(kStrTessel4Byte); break;
    case 3: text = String(kStrTessel6Byte); break;
    default:
      text = String(kStrComUnknown);
      mode = 0;
      break;
  }
  lastModeState_ = mode;
  SetPane(kModePane, text, true);
}

void CMainFrame::OnUpdateBatteryPane() {
  QLabel* label = panes_[kBatteryPane];
  if (!label) return;
  CLinkStatusSource* link = PaneLink(*label, LinkStatus());
  if (!link) return;
  if (link->BoxPresent()) {
    const int word = static_cast<uint16_t>(link->GetModemStatusWord());
    if (word != lastBatteryWord_) {
      QString text = String(kStrModem);
      switch (word) {
        case 0: text += String(kStrBatteryOk); break;
        case 1: case 2: case 3: case 257: case 258: case 259: text += String(kStrBatteryBad); break;
        case 256: text += String(kStrLowBattery); break;
        default: text += String(kStrBatteryUnknown); break;
      }
      lastBatteryWord_ = word;
      label->setText(text);
    }
  } else {
    label->setText(QString());
    // The word is shown again when the box comes back, even if it did not change.
    lastBatteryWord_ = kNoState;
  }
  label->setEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Commands

void CMainFrame::OnCommand(uint32_t command) {
  if (OnFrameCommand(command)) return;
  switch (command) {
    case kCmdUserManual: OnUserManual(); return;
    case kCmdUser: OnUserName(); return;
    case kCmdOperatorManual:
      if (OperatorManualEnabled()) OnOperatorManual();
      return;
    case kCmdHelpTopics:
    case kCmdDefaultHelp: OnHelpContents(); return;
    case kCmdContextHelp: OnContextHelp(); return;
    case kCmdHelp: OnHelp(); return;
    case kCmdDiagnostics:
      if (CKivApp* app = CKivApp::Instance()) app->OnDiagnostics();
      return;
    default: emit commandRequested(command); return;
  }
}

bool CMainFrame::OnFrameCommand(uint32_t command) {
  if (command >= kCmdFirstWindow && command < kCmdFirstWindow + kWindowListSize) {
    const QList<QMdiSubWindow*> windows = mdiArea_ ? mdiArea_->subWindowList() : QList<QMdiSubWindow*>();
    const auto index = static_cast<qsizetype>(command - kCmdFirstWindow);
    if (index < windows.size()) BringChildToTop(windows[index]);
    return true;
  }
  if (kiv::edit::IsEditCommand(command)) {
    // Without an edit field that can take it, the command goes on to the active window.
    return kiv::edit::Run(command, QApplication::focusWidget());
  }
  QMdiSubWindow* current = mdiArea_ ? mdiArea_->currentSubWindow() : nullptr;
  switch (command) {
    case kCmdExit: close(); return true;
    case kCmdClose:
      if (current) current->close();
      return true;
    case kCmdNewWindow: return true;  // a device document has one window
    case kCmdCascade:
      if (mdiArea_) mdiArea_->cascadeSubWindows();
      return true;
    case kCmdTile:
      if (mdiArea_) mdiArea_->tileSubWindows();
      return true;
    case kCmdArrangeIcons: ArrangeIcons(); return true;
    case kCmdNextPane:
      if (mdiArea_) mdiArea_->activateNextSubWindow();
      return true;
    case kCmdPreviousPane:
      if (mdiArea_) mdiArea_->activatePreviousSubWindow();
      return true;
    case kCmdToolBar:
      if (toolBar_) toolBar_->setHidden(!toolBar_->isHidden());
      return true;
    case kCmdStatusBar: statusBar()->setHidden(!statusBar()->isHidden()); return true;
    default: return false;
  }
}

std::optional<bool> CMainFrame::FrameCommandState(uint32_t command) const {
  if (kiv::edit::IsEditCommand(command)) return kiv::edit::IsEnabled(command, QApplication::focusWidget());
  const bool hasWindow = mdiArea_ != nullptr && mdiArea_->currentSubWindow() != nullptr;
  switch (command) {
    case kCmdClose:
    case kCmdCascade:
    case kCmdTile:
    case kCmdArrangeIcons: return hasWindow;
    case kCmdNewWindow: return false;
    case kCmdToolBar:
    case kCmdStatusBar:
    case kCmdExit: return true;
    default: return std::nullopt;
  }
}

void CMainFrame::ShowSplashScreen() { CSplashWindow::ShowSplashScreen(this); }

void CMainFrame::OnUserName() {
  if (CKivApp* app = CKivApp::Instance()) CUserNameDialog::AskForApplication(*app, this);
}

void CMainFrame::BringChildToTop(QMdiSubWindow* child) {
  if (!child) return;
  if (child->isMinimized()) child->showNormal();
  if (mdiArea_) mdiArea_->setActiveSubWindow(child);
  child->raise();
}

void CMainFrame::OnInitMenu(QMenuBar* bar) {
  if (!bar) return;
  const QString helpText = String(kStrHelpMenu);
  const QString tipText = String(kStrTipItem);
  // The tip item carries the prompt of its command like every other item.
  auto makeTipAction = [&](QObject* parent) {
    const kiv::MenuBuilder builder([this](uint32_t command) { OnCommand(command); }, Library());
    return builder.CommandAction(tipText, kCmdTipOfTheDay, parent);
  };
  for (QAction* item : bar->actions()) {
    QMenu* popup = item->menu();
    if (!popup || item->text() != helpText) continue;
    const QList<QAction*> items = popup->actions();
    if (items.isEmpty() || items.first()->text() != tipText) {
      // The tip item comes first, set apart from the help commands.
      QAction* first = items.isEmpty() ? nullptr : items.first();
      QAction* separator = popup->insertSeparator(first);
      popup->insertAction(separator, makeTipAction(popup));
    }
    return;
  }
  // No Help popup: one holding the tip item is built once and kept for the run.
  if (!tipMenu_) {
    tipMenu_ = new QMenu(helpText, this);
    tipMenu_->addAction(makeTipAction(tipMenu_));
  }
  bar->addMenu(tipMenu_);
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event) {
  ShowContextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
  event->accept();
}

QMenu* CMainFrame::ShowContextMenu(const QPoint& globalPos, bool fromKeyboard) {
  const kiv::LanguageLibrary* library = Library();
  const KivMenu* menu = library ? library->Menu(kContextMenu) : nullptr;
  if (!menu) return nullptr;
  QPoint at = globalPos;
  if (fromKeyboard) {
    // The client area starts below the menu bar.
    const QWidget* bar = menuWidget();
    const int top = bar && bar->isVisible() ? bar->geometry().bottom() + 1 : 0;
    at = mapToGlobal(QPoint(0, top)) + QPoint(kKeyboardMenuInset, kKeyboardMenuInset);
  }
  if (contextMenu_) contextMenu_->deleteLater();
  QMenu* popup = kiv::MenuBuilder([this](uint32_t command) { OnCommand(command); }, library)
                     .BuildPopup(*menu, this);
  if (!popup) return nullptr;
  popup->setAttribute(Qt::WA_DeleteOnClose);
  contextMenu_ = popup;
  TrackPopup(popup, at);
  return popup;
}

void CMainFrame::TrackPopup(QMenu* menu, const QPoint& globalPos) { menu->popup(globalPos); }

// ---------------------------------------------------------------------------------------
// Help

std::string CMainFrame::HelpPagePath(const std::string& programPath, const std::string& helpFileName) {
  return kiv::help::JoinProgramPath(programPath, kiv::help::HtmlPageName(helpFileName));
}

std::string CMainFrame::OperatorManualPath(const std::string& programPath, int languageCode) {
  return kiv::help::JoinProgramPath(programPath, kiv::help::OperatorManualName(languageCode));
}

void CMainFrame::OpenHelpPage(uint32_t fileNameId, int command, uint32_t context) {
  CKivApp* app = CKivApp::Instance();
  if (!app) return;
  const std::string path = HelpPagePath(app->GetProgramPath(), app->LoadString(fileNameId));
  if (!kiv::help::OpenUrl(kiv::help::HelpUrl(path, command, context))) ReportHelpMissing(path);
}

void CMainFrame::ReportHelpMissing(const std::string& path) {
  if (CKivApp* app = CKivApp::Instance()) {
    app->MessageBox(app->LoadString(kStrHelpFailed) + "\n\n" + path, mb::kOk | mb::kIconExclamation, kStrHelpFailed);
  }
}

void CMainFrame::OnHelpContents() { OpenHelpPage(kStrHelpFile, kiv::help::kHelpContents); }

void CMainFrame::OnUserManual() { OpenHelpPage(kStrUserManualFile, kiv::help::kHelpContents); }

void CMainFrame::WinHelp(uint32_t helpId, int command) {
  if (command != kiv::help::kWinHelpContext) return;
  uint32_t context = 0;
  if (kiv::help::LookUpContext(helpId, context)) {
    OpenHelpPage(kStrHelpFile, kiv::help::kHelpContext, context);
  } else {
    OpenHelpPage(kStrHelpFile, kiv::help::kHelpTopic);
  }
}

bool CMainFrame::OperatorManualEnabled() const {
  CKivApp* app = CKivApp::Instance();
  const CCommObj* link = app ? app->Link() : nullptr;
  return link && link->IsDirectConnected();
}

void CMainFrame::OnOperatorManual() {
  CKivApp* app = CKivApp::Instance();
  if (!app) return;
  const std::string path = OperatorManualPath(app->GetProgramPath(), app->LanguageCode());
  if (!kiv::help::OpenUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str())))) ReportHelpMissing(path);
}

void CMainFrame::OnContextHelp() {
  if (contextHelpFilter_) return;
  contextHelpFilter_ = new CContextHelpFilter(this);
}

void CMainFrame::ContextHelpAt(const QPoint& globalPos) {
  // A toolbar button or menu item names its command; anything else the main window.
  QWidget* widget = QApplication::widgetAt(globalPos);
  if (auto* button = qobject_cast<QToolButton*>(widget)) {
    if (const uint32_t command = CommandOf(button->defaultAction())) {
      WinHelp(kHelpIdCommandBase + command, kiv::help::kWinHelpContext);
      return;
    }
  }
  if (auto* menu = qobject_cast<QMenu*>(widget)) {
    const QAction* action = menu->actionAt(menu->mapFromGlobal(globalPos));
    if (const uint32_t command = CommandOf(action)) {
      WinHelp(kHelpIdCommandBase + command, kiv::help::kWinHelpContext);
      return;
    }
  }
  // A window that knows its own topics (a device card) answers for itself.
  if (kiv::help::CHelpTarget* target = kiv::help::FindHelpTarget(widget)) {
    if (target->HelpAtPoint(globalPos)) return;
  }
  WinHelp(kHelpIdResourceBase + kMainResource, kiv::help::kWinHelpContext);
}

void CMainFrame::OnHelp() {
  // F1 inside an open menu asks for the highlighted command.
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    if (const uint32_t command = CommandOf(menu->activeAction())) {
      WinHelp(kHelpIdCommandBase + command, kiv::help::kWinHelpContext);
      return;
    }
  }
  // The window with the focus may answer the help command itself.
  if (kiv::help::CHelpTarget* target = kiv::help::FindHelpTarget(QApplication::focusWidget())) {
    if (target->CommandHelp(0)) return;
  }
  WinHelp(kHelpIdResourceBase + kMainResource, kiv::help::kWinHelpContext);
}
