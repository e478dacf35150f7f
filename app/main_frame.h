#pragma once
// CMainFrame: the program's multiple-document main window. It carries the toolbar with the
// animated link logo at its right end, a status bar with three link-state panes, the
// painted background of the MDI area, the frame context menu, the help commands, and the
// 165 ms timer that drives all device communication: on every tick it animates the logo,
// sends a tick event to every descendant widget (each device view then polls its
// document's device object), polls the application's identification device object and
// runs one service step of the link.

#include <QBasicTimer>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QToolBar>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class CCommObj;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMdiSubWindow;
class QMenuBar;
class QShortcut;

// The event that the main timer sends to every descendant widget of the frame on each
// tick (the timer message of the device views). Widgets that poll on it handle it in
// customEvent (or event) by its type.
class CFrameTickEvent : public QEvent {
 public:
  CFrameTickEvent();
  static QEvent::Type EventType();
};

// The main toolbar: the buttons of a toolbar resource, a stretching gap, and the link logo
// painted in a square at the right end. The logo turns while the link is busy.
class CLogoToolBar : public QToolBar {
  Q_OBJECT

 public:
  static constexpr uint32_t kFirstLogoFrame = 399;
  static constexpr uint32_t kLastLogoFrame = 417;
  // Busy ticks that leave the logo still after an idle tick.
  static constexpr int kHoldTicks = 3;

  explicit CLogoToolBar(QWidget* parent = nullptr);

  // Builds the buttons of the toolbar resource with its own bitmap, then appends the
  // stretching gap before the logo. False when the resource does not exist.
  bool LoadToolBar(uint32_t id);
  // Gives the buttons the images of another bitmap of the same layout (the status
  // colours 128, 133, 134, 136, 141). False when the bitmap does not exist.
  bool LoadBitmap(uint32_t bitmapId);
  uint32_t ToolBarId() const { return toolBarId_; }
  uint32_t BitmapId() const { return bitmapId_; }

  // One busy tick: while the hold count is above 0 it counts down; otherwise the logo
  // steps one frame (backwards 399 -> 417 -> 416 ..., forwards 417 -> 399 -> 400 ...).
  void Animate(bool backwards);
  // An idle tick: the hold count becomes 3 and the logo returns to its first frame.
  void StopAnimation();
  uint32_t LogoFrame() const { return logoFrame_; }
  int HoldCount() const { return holdCount_; }
  // The square the logo is painted in (toolbar coordinates).
  QRect LogoRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int holdCount_ = 0;
  uint32_t logoFrame_ = kFirstLogoFrame;
  uint32_t toolBarId_ = 0;
  uint32_t bitmapId_ = 0;
};

// The MDI area with its painted background: the desktop colour and the maker's name in
// embossed red letters in the bottom-right corner.
class CBackgroundWnd : public QMdiArea {
  Q_OBJECT

 public:
  static constexpr const char* kMakerName = "Corvane";

  explicit CBackgroundWnd(QWidget* parent = nullptr);

  // Paints the background of a client area of that size; dpiY sizes the 24-point font.
  static void PaintBackground(QPainter& painter, const QSize& client, int dpiY);
  // The rectangle the maker's name is centred in, for a client area of that size.
  static QRect NameRect(const QSize& client, const QFontMetrics& metrics);
  static QFont NameFont(int dpiY);
  QSize LastSize() const { return lastSize_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QSize lastSize_{0, 0};
};

// What the status panes read of the link. The frame reads the application's link unless
// a test gives it another source.
class CLinkStatusSource {
 public:
  virtual ~CLinkStatusSource() = default;
  virtual short GetPortStatus() = 0;
  virtual bool IsDirectConnected() = 0;
  virtual bool BoxPresent() = 0;
  virtual short CheckLineErrors() = 0;
  virtual short GetModemMode() = 0;
  // The box's status word; -1 while the box is not usable.
  virtual short GetModemStatusWord() = 0;
};

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // The main timer.
  static constexpr int kMainTimerId = 3;
  static constexpr int kMainTimerPeriodMs = 165;
  // Resources of the frame.
  static constexpr uint32_t kMainResource = 128;  // menu, accelerators, toolbar
  static constexpr uint32_t kDeviceResource = 3;  // menu and accelerators of device windows
  static constexpr uint32_t kJournalResource = 4;  // keys of change-journal windows (their own)
  static constexpr uint32_t kContextMenu = 367;
  // Status bar panes.
  enum Pane { kMessagePane, kGapPane, kOnlinePane, kLinePane, kModePane, kBatteryPane, kPaneCount };
  // Commands the frame handles.
  static constexpr uint32_t kCmdDiagnostics = 8;
  static constexpr uint32_t kCmdTipOfTheDay = 288;
  static constexpr uint32_t kCmdUser = 32793;
  static constexpr uint32_t kCmdUserManual = 32801;
  static constexpr uint32_t kCmdOperatorManual = 32813;
  static constexpr uint32_t kCmdHelpTopics = 57667;
  static constexpr uint32_t kCmdContextHelp = 57669;
  static constexpr uint32_t kCmdHelp = 57670;
  static constexpr uint32_t kCmdDefaultHelp = 57671;
  static constexpr uint32_t kCmdExit = 57665;
  static constexpr uint32_t kCmdClose = 57602;
  static constexpr uint32_t kCmdNewWindow = 57648;
  static constexpr uint32_t kCmdArrangeIcons = 57649;
  static constexpr uint32_t kCmdCascade = 57650;
  static constexpr uint32_t kCmdTile = 57651;
  static constexpr uint32_t kCmdNextPane = 57680;
  static constexpr uint32_t kCmdPreviousPane = 57681;
  static constexpr uint32_t kCmdToolBar = 59392;
  static constexpr uint32_t kCmdStatusBar = 59393;
  // The window list of the Window menu: one command per MDI window, at most nine.
  static constexpr uint32_t kCmdFirstWindow = 0xFF00;
  static constexpr int kWindowListSize = 9;
  static constexpr uint32_t kStrActivateWindow = 61215;
  // Help ids: 0x10000 + command, 0x20000 + resource id.
  static constexpr uint32_t kHelpIdCommandBase = 0x10000;
  static constexpr uint32_t kHelpIdResourceBase = 0x20000;

  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Builds the window: title, icon, menu and accelerators, MDI area, toolbar and status
  // bar; shows the splash window when asked and starts the main timer. False (a bar that
  // cannot be built) fails the program's start.
  virtual bool Create(bool showSplash);

  QMdiArea* MdiArea() const { return mdiArea_; }
  CLogoToolBar* ToolBar() const { return toolBar_; }

  // --- Main timer ------------------------------------------------------------------
  // One timer event. For kMainTimerId: logo, tick to every descendant widget, poll of the
  // identification device object, one link service step; a tick that arrives while an
  // earlier one still runs (a wait inside it pumps events) does none of these. Then the
  // idle updates of the status panes and commands.
  void OnTimer(int id);
  bool IsTimerRunning() const { return mainTimer_.isActive(); }
  int TimerDepth() const { return timerDepth_; }

  // --- Idle updates ------------------------------------------------------------------
  // The update handlers: the three link panes, the operator-manual command and the
  // Diagnostics button.
  void OnIdle();
  void OnUpdateLinePane();
  void OnUpdateModePane();
  void OnUpdateBatteryPane();
  QString PaneText(int pane) const;
  bool IsPaneEnabled(int pane) const;
  // A source for the panes in place of the application's link (nullptr: the link).
  void SetLinkStatusSource(CLinkStatusSource* source) { testLinkStatus_ = source; }

  // --- Commands ----------------------------------------------------------------------
  // Routes a command: the frame's own commands here, the others to commandRequested.
  void OnCommand(uint32_t command);
  // The User command: the user-name dialog; OK takes the new name, Cancel ends the
  // program.
  void OnUserName();
  // Restores a minimised child and brings it to the top; nothing for nullptr.
  void BringChildToTop(QMdiSubWindow* child);
  // Makes sure the Help popup of the menu bar starts with the tip-of-the-day item.
  void OnInitMenu(QMenuBar* bar);
  // The menu bar and keys follow the active MDI window: a device window has the device
  // menu and keys (resource 3), a change-journal window the main menu and its own keys
  // (table 4, which the journal window holds itself), anything else, and no window, the
  // main ones (128).
  void OnChildActivated(QMdiSubWindow* child);
  uint32_t MenuResource() const { return menuResource_; }
  uint32_t AcceleratorResource() const { return acceleratorResource_; }
  // The Window popup's list of windows and the File popup's recent files, brought up to
  // date (as when the popup opens).
  void UpdateWindowList(QMenu* popup);
  void UpdateRecentFiles(QMenu* popup);
  // The popup of the shown menu bar that holds the command; nullptr when none does.
  QMenu* PopupOf(uint32_t command) const;
  // Arrange Icons: the minimised windows in a row along the bottom of the MDI area.
  void ArrangeIcons();
  // Opens the context menu at a global position; a keyboard request opens it 5 pixels
  // inside the top-left corner of the client area. Answers the menu shown.
  QMenu* ShowContextMenu(const QPoint& globalPos, bool fromKeyboard);
  QMenu* ContextMenu() const { return contextMenu_; }

  // --- Help --------------------------------------------------------------------------
  // A help request: only kWinHelpContext is answered, with the help table's context or
  // the default topic for an id the table does not hold.
  void WinHelp(uint32_t helpId, int command);
  void OnHelpContents();
  void OnUserManual();
  void OnOperatorManual();
  bool OperatorManualEnabled() const;
  // The program folder joined with a file name; the help page and the manual paths.
  static std::string HelpPagePath(const std::string& programPath, const std::string& helpFileName);
  static std::string OperatorManualPath(const std::string& programPath, int languageCode);
  // Enters the context-help mode: the next click names what help is wanted for.
  void OnContextHelp();
  // Help for the active menu item, or for the main window.
  void OnHelp();

 signals:
  // The window accepted a close: the program is ending.
  void closing();
  // Local files were dropped on the window (their paths, in the drop's order).
  void filesDropped(const QStringList& paths);
  // A command the frame does not handle itself (for the application's command routing).
  void commandRequested(quint32 command);

 protected:
  // Hook for the splash window, called at the end of Create when the command line
  // asked for it.
  virtual void ShowSplashScreen();

  // The steps of a tick, replaceable by tests.
  virtual int TimerActivity();
  virtual void BroadcastTimer();
  virtual void PollIdentificationDevice();
  virtual void ServiceLinkStep();
  // Shows a built context menu at the position (tests may look instead).
  virtual void TrackPopup(QMenu* menu, const QPoint& globalPos);

  // Every document is asked first (CKivApp::SaveAllModified); a Cancel keeps the window
  // and every document open. Then the documents close without further questions.
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  class AppLinkStatus;
  friend class CContextHelpFilter;

  bool CreateToolBar();
  bool CreateStatusBar();
  void CreateMenus();
  // The popups of one menu resource and the shortcuts of one accelerator table, built
  // once; only those of the shown resource are on the bar and enabled.
  void BuildMenuSet(uint32_t id);
  void BuildAcceleratorSet(uint32_t id);
  void ShowMenuResource(uint32_t id);
  void UseAccelerators(uint32_t id);
  void OnPopupAboutToShow(QMenu* popup);
  // The frame's own framework commands; false for any other command.
  bool OnFrameCommand(uint32_t command);
  std::optional<bool> FrameCommandState(uint32_t command) const;
  CLinkStatusSource* LinkStatus();
  void SetPane(int pane, const QString& text, bool enabled);
  QString String(uint32_t id) const;
  void OpenHelpPage(uint32_t fileNameId, int command, uint32_t context = 0);
  // A help page or manual that could not be opened (none installed): says so.
  void ReportHelpMissing(const std::string& path);
  void ContextHelpAt(const QPoint& globalPos);

  QMdiArea* mdiArea_ = nullptr;
  CLogoToolBar* toolBar_ = nullptr;
  std::array<QLabel*, kPaneCount> panes_{};
  QBasicTimer mainTimer_;
  int timerDepth_ = 0;
  // The pane states last shown; kNoState until a state was shown.
  static constexpr int kNoState = -1;
  int lastLineState_ = 255;
  int lastModeState_ = 255;
  int lastBatteryWord_ = kNoState;
  CLinkStatusSource* testLinkStatus_ = nullptr;
  std::unique_ptr<AppLinkStatus> appLinkStatus_;
  QPointer<QMenu> tipMenu_;
  QPointer<QMenu> contextMenu_;
  QObject* contextHelpFilter_ = nullptr;
  std::map<uint32_t, QList<QMenu*>> menuSets_;
  std::map<uint32_t, QList<QShortcut*>> acceleratorSets_;
  uint32_t menuResource_ = 0;
  uint32_t acceleratorResource_ = 0;
  // Set while the documents are asked before the window closes.
  bool closingDocuments_ = false;
};
