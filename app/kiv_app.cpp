#include "app/kiv_app.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <exception>
#include <vector>

#include "app/app_messages.h"
#include "app/about_dialog.h"
#include "app/app_card_host.h"
#include "app/compare_hooks.h"
#include "app/data_setup.h"
#include "framework/controls/control_registry.h"
#include "framework/controls/display_controls.h"
#include "app/device_commands.h"
#include "app/file_commands.h"
#include "app/file_paths.h"
#include "app/kiv_view.h"
#include "app/journal.h"
#include "app/kiv_doc.h"
#include "app/journal_view.h"
#include "app/main_frame.h"
#include "framework/message_service.h"
#include "app/options_pages.h"
#include "framework/print_support.h"
#include "app/pv_monitor_hooks.h"
#include "app/settings_store.h"
#include "app/splash_window.h"
#include "app/tip_dialog.h"
#include "app/single_instance.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "framework/help.h"
#include "framework/locale_language.h"
#include "framework/text_codec.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace {

CKivApp* g_instance = nullptr;

// Settings sections.
constexpr unsigned kStrOptionsSection = 30983;
constexpr unsigned kStrMenuSection = 31028;
constexpr unsigned kStrFrameSection = 31031;
constexpr char kTipSection[] = "Tip";

// Path values.
constexpr unsigned kStrProgramPath = 30993;
constexpr unsigned kStrDefaultTemplate = 30995;
constexpr unsigned kStrUserTemplate = 30997;
constexpr unsigned kStrGenericTemplate = 31025;
constexpr unsigned kStrDevicePath = 30999;
constexpr unsigned kStrFluidPath = 31001;
constexpr unsigned kStrPipePath = 31005;
constexpr unsigned kStrElementPath = 31007;
constexpr unsigned kStrMaterialPath = 31009;
constexpr unsigned kStrSensorPath = 32083;

// Option values.
constexpr unsigned kStrOnlineWrites = 31024;
constexpr unsigned kStrOfflineWrites = 31013;
constexpr unsigned kStrJournalFile = 31021;
constexpr unsigned kStrJournalFileDefault = 31022;
constexpr unsigned kStrJournal = 31014;
constexpr unsigned kStrJournalWrites = 31018;
constexpr unsigned kStrJournalUploads = 31015;
constexpr unsigned kStrJournalDownloads = 31020;
constexpr unsigned kStrDatabaseCompare = 31016;
constexpr unsigned kStrDownloadConfirm = 31027;
constexpr unsigned kStrCalibrationEnabled = 31023;
constexpr unsigned kStrDetailFlowEnabled = 31026;
constexpr unsigned kStrStatusScan = 31037;
constexpr unsigned kStrUserName = 36141;
constexpr unsigned kStrLinkbox = 36326;
constexpr unsigned kStrLinkboxDefault = 36327;
constexpr unsigned kStrModemDiagCheck = 30919;
constexpr unsigned kStrIsRunning = 31011;

// Menu and main-frame values.
constexpr unsigned kStrToolbar = 31029;
constexpr unsigned kStrStatusBar = 31030;
constexpr unsigned kStrPosition = 31034;
constexpr unsigned kStrShowState = 31035;

// Other texts.
constexpr unsigned kStrDefaultAbbreviation = 37;
constexpr unsigned kStrProgramFilesName = 61469;
constexpr unsigned kStrWindowsName = 61470;
constexpr unsigned kStrAppTitle = 57344;
constexpr unsigned kStrProgramFolder = 30994;
constexpr unsigned kStrInternalError = 61704;
// The data folder suffixes below the shared documents root, Device to Templates.
constexpr unsigned kStrSharedFolderFirst = 46427;
// The folders of the per-user kind, in the order of DataFolder.
constexpr unsigned kStrProfileFolders[] = {31000, 31008, 31002, 31010, 31006, 32084, 30996};

constexpr char kLogFileName[] = "KIV_Log.txt";
constexpr uint32_t kModemDiagCheckMin = 1;
constexpr uint32_t kModemDiagCheckMax = 3600;
constexpr int kShowNormal = 1;
constexpr int kShowMaximized = 3;
constexpr int kMinimumWindowSide = 50;

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

uint32_t ClampModemCheck(uint32_t seconds) {
  return std::clamp(seconds, kModemDiagCheckMin, kModemDiagCheckMax);
}

}  // namespace

CKivApp::CKivApp(QObject* parent) : QObject(parent) {
  if (QCoreApplication::instance()) {
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { quitting_ = true; });
  }
}

CKivApp::~CKivApp() {
  if (started_) ExitInstance();
  CleanUpFailedStart();
}

CKivApp* CKivApp::Instance() { return g_instance; }

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

bool CKivApp::InitInstance(const QStringList& arguments) {
  startStatus_ = kExitStartFailed;
  quitting_ = false;

  // 1. The Language library is the source of every text and picture; without it there is
  // nothing to show a message with, so the start ends silently.
  if (!LoadLanguageLibrary(library_)) return false;
  kiv::LanguageLibrary::SetCurrent(&library_);

  // 2. One running program per settings root: a second start hands over and ends.
  singleInstance_ = std::make_unique<CSingleInstance>(
      QString::fromStdString(SettingsRootFor(SystemVersionKind())));
  if (!singleInstance_->Acquire()) {
    singleInstance_->AskRunningToFront();
    singleInstance_.reset();
    startStatus_ = 0;
    return false;
  }
  connect(singleInstance_.get(), &CSingleInstance::activationRequested, this, &CKivApp::BringToFront);
  // This is the running program from here on: the core reaches it as its host, the cards
  // and the wizard pages through their own.
  g_instance = this;
  SetHost(this);
  if (!cardHost_) cardHost_ = std::make_unique<CAppCardHost>(*this);
  SetCardHost(cardHost_.get());
  // A help request of a dialog or a card opens its page through the main frame's help.
  kiv::help::SetHelpRequest([this](uint32_t helpId) {
    if (CMainFrame* frame = MainFrame()) frame->WinHelp(helpId, kiv::help::kWinHelpContext);
  });

  // 3. Only the show-splash outcome of the command line is used; a document named there
  // is not opened.
  showSplash_ = ParseShowSplash(arguments);
  CSplashWindow::EnableSplashScreen(showSplash_);

  // 4-6. There is no OLE to initialise and no window class to register here; the settings
  // root follows from the settings kind below. The recent-file list is the per-user
  // profile's.
  LoadRecentFileList();
  // The hosted controls the dialogs create by class id, the compare windows and the PV
  // monitors of the device documents.
  kiv::display::RegisterPluginControls();
  // A plug-in missing from the installation is told once, in the log and in a message,
  // instead of leaving its graph or port silently blank. The message is the framework's
  // internal-error text with the loader's reason.
  kiv::controls::ControlRegistry::SetLoadFailureHandler([](const std::string& library, const std::string& why) {
    CKivApp* app = CKivApp::Instance();
    if (!app) return;
    app->AppendLog("Control library " + library + " cannot be loaded: " + why);
    app->MessageBox(app->LoadString(kStrInternalError) + "\n\n" + why, mb::kOk | mb::kIconError,
                    kStrInternalError);
  });
  compare_window::InstallDocumentHooks();
  pv_monitor::InstallViewFactories();

  // 7. Document templates.
  if (!RegisterDocumentTemplates()) return false;

  // 8. The settings kind, before the link: the link reads its port name from the settings.
  windowsKind_ = SystemVersionKind() < 6 ? 5 : 6;
  store_ = std::make_unique<CSettingsStore>(windowsKind_);

  // 9. The link; its constructor opens the port.
  link_ = CreateLink();
  if (!link_) return false;
  // Every device object's poll is paced by this link's quiet time.
  CDevObj::SetApplicationLink(link_.get());

  // 10. The main frame.
  mainFrame_ = CreateMainFrame();
  if (!mainFrame_ || !mainFrame_->Create(showSplash_)) {
    mainFrame_.reset();
    return false;
  }
  connect(mainFrame_.get(), &CMainFrame::closing, this, &CKivApp::OnMainFrameClosed);
  // The frame's commands that the application handles; queued, so that a dialog opens
  // after the menu or button that asked for it has finished.
  connect(mainFrame_.get(), &CMainFrame::commandRequested, this,
          [this](quint32 command) { OnCommand(command); }, Qt::QueuedConnection);
  // Dropped files are opened once the drop itself has ended.
  connect(mainFrame_.get(), &CMainFrame::filesDropped, this, &CKivApp::OnDropFiles, Qt::QueuedConnection);

  // 11. The protected-folder names.
  protectedFolders_[0] = LoadString(kStrProgramFilesName);
  protectedFolders_[1] = LoadString(kStrWindowsName);

  // 12. The default data folders.
  SetDefaultFolders();

  // 13. The settings.
  ReadPathSettings();
  ReadMenuSettings();
  ReadFrameSettings();
  ReadOptions();
  ReadLanguage();
  ApplyLinkSettings();
  // What an installer did elsewhere: the program's own data folders, and the shipped data
  // in those of them that hold none yet.
  static_assert(data_setup::kFolderCount == kDataFolderCount);
  data_setup::Folders folders;
  std::copy(defaultFolders_.begin(), defaultFolders_.end(), folders.begin());
  data_setup::CreateOwnedFolders(folders, sharedDocumentsRoot_);
  data_setup::InstallShippedData(folders, sharedDocumentsRoot_, settings.programPath);

  // 14. A fresh log file.
  OpenLog();

  // 15. Show the main window.
  if (showCommand_ == kShowMaximized) {
    mainFrame_->showMaximized();
  } else {
    mainFrame_->show();
  }
  if (pendingFront_) BringToFront();
  // A port that another program holds shows only "No Serial" in the status bar; the
  // technician is told why, once (not at the link's retries every 10 s). Over the splash
  // the message waits until the splash has gone.
  if (CSplashWindow::Current() != nullptr) {
    portReportAfterSplash_ = true;
  } else {
    ReportPortHeld(*this, link_.get());
  }

  // 16. No shell registration of file types here.

  // 17. The tip of the day, then the running flag.
  ReadTipSettings();
  if (showSplash_) ShowTipAtStartup();
  SetRunningFlag(true);
  started_ = true;
  startStatus_ = 0;
  return true;
}

int CKivApp::ExitInstance() {
  if (!started_) {
    CleanUpFailedStart();
    return startStatus_;
  }
  started_ = false;
  // The main window goes before the application's own exit steps.
  mainFrame_.reset();

  CloseLiveJournal();
  liveJournal_.reset();  // also when a subclass's exit step kept it
  WriteMenuSettings();
  WriteFrameSettings();
  DeleteIdentificationDevice();
  CDevObj::SetApplicationLink(nullptr);
  link_.reset();  // closes the port
  CloseLog();
  SetRunningFlag(false);
  library_.Unload();
  // The framework's own exit step: the recent files.
  SaveRecentFileList();

  store_.reset();
  singleInstance_.reset();
  Unregister();
  return 0;
}

int CKivApp::Run(const QStringList& arguments) {
  if (!InitInstance(arguments)) {
    const int status = startStatus_;
    CleanUpFailedStart();
    return status;
  }
  // A main window that closed during the start (the user-name dialog cancelled over the Tip
  // of the Day) leaves no message loop to run: the program ends here.
  const int loopStatus = quitting_ ? 0 : QApplication::exec();
  const int exitStatus = ExitInstance();
  return loopStatus != 0 ? loopStatus : exitStatus;
}

void CKivApp::OnMainFrameClosed() {
  quitting_ = true;
  // The program ends with its main window, whatever stands over it: a modal window still
  // open (the Tip of the Day at start-up, a message under the user-name dialog) ends without
  // an answer, so that its own loop returns (its Cancel handling, which may ask, is not run).
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog != nullptr && dialog->isVisible() && dialog->isModal()) dialog->QDialog::done(QDialog::Rejected);
  }
  // Ends the message loop when it runs already; a start still under way runs none (Run).
  QCoreApplication::quit();
}

void CKivApp::CleanUpFailedStart() {
  mainFrame_.reset();
  identificationDevice_.reset();
  if (CDevObj::ApplicationLink() == link_.get()) CDevObj::SetApplicationLink(nullptr);
  link_.reset();
  CloseLog();
  store_.reset();
  singleInstance_.reset();
  library_.Unload();
  windowsKind_ = 0;
  Unregister();
}

void CKivApp::Unregister() {
  if (g_instance != this) return;
  g_instance = nullptr;
  SetHost(nullptr);
  if (&GetCardHost() == cardHost_.get()) SetCardHost(nullptr);
  kiv::help::SetHelpRequest(nullptr);
}

bool CKivApp::LoadLanguageLibrary(kiv::LanguageLibrary& library) { return library.Load(); }

std::unique_ptr<CCommObj> CKivApp::CreateLink() { return std::make_unique<CCommObj>(); }

std::unique_ptr<CMainFrame> CKivApp::CreateMainFrame() { return std::make_unique<CMainFrame>(); }

void CKivApp::DeleteIdentificationDevice() { identificationDevice_.reset(); }

// ---------------------------------------------------------------------------------------
// Main timer and toolbar services

void CKivApp::SetIdentificationDevice(std::unique_ptr<CDevObj> device) {
  identificationDevice_ = std::move(device);
}

int CKivApp::GetActivity() const {
  if (identificationDevice_) {
    if (const int activity = identificationDevice_->GetActivity()) return activity;
  }
  // Then the device objects of the device documents: the online document's cards read
  // and write through its own object.
  QMdiArea* area = mainFrame_ ? mainFrame_->MdiArea() : nullptr;
  if (area == nullptr) return 0;
  for (CKivDoc* document : device_window::Documents(area)) {
    if (const CDevObj* device = document->Device()) {
      if (const int activity = device->GetActivity()) return activity;
    }
  }
  return 0;
}

uint32_t CKivApp::StatusToolbarBitmap(uint16_t statusBits) {
  constexpr uint16_t kBit100 = 0x100, kBit200 = 0x200, kBit400 = 0x400;
  if (statusBits & kBit200) return (statusBits & kBit100) ? 136 : 134;
  if (statusBits & (kBit100 | kBit400)) return 133;
  return 141;
}

bool CKivApp::OnUpdateDiagnostics() {
  constexpr uint32_t kPlainBitmap = 128;
  constexpr uint16_t kHeldValueMode = 0x100;  // low byte 0: the value held
  constexpr uint16_t kCallerTag = 3;
  uint32_t bitmap = kPlainBitmap;
  bool enabled = false;
  if (settings.statusScan) {
    StatusScanTarget target;
    if (FindStatusScanTarget(target) && target.device) {
      enabled = true;
      bitmap = StatusToolbarBitmap(target.statusBits);
      // A notice with fresh status bits follows.
      if (!downloadInProgress_) {
        try {
          target.device->ReadParameterChoice(parm_id::kGrossStatus, grossStatusChoice_,
                                             kHeldValueMode, kCallerTag);
        } catch (const std::exception&) {
          // A read that cannot start leaves the bitmap as it is; the next update tries again.
        }
      }
    }
    if (bitmap != toolbarBitmap_ && mainFrame_ && mainFrame_->ToolBar()) {
      mainFrame_->ToolBar()->LoadBitmap(bitmap);
      toolbarBitmap_ = bitmap;
    }
  }
  return enabled;
}

bool CKivApp::FindStatusScanTarget(StatusScanTarget& target) {
  QMdiArea* area = mainFrame_ ? mainFrame_->MdiArea() : nullptr;
  for (CKivDoc* document : device_window::Documents(area)) {
    if (!document->IsOnline() || document->Device() == nullptr || document->DeviceType() == doc_res::kGenericType) {
      continue;
    }
    target.device = document->Device();
    target.statusBits = document->StatusScanBits();
    return true;
  }
  return false;
}

QMdiSubWindow* CKivApp::FindOnlineFrame() {
  CKivDoc* document = device_window::FindOnlineDoc(mainFrame_ ? mainFrame_->MdiArea() : nullptr);
  CKivView* view = document != nullptr ? document->GetDeviceView() : nullptr;
  return view != nullptr ? qobject_cast<QMdiSubWindow*>(view->parentWidget()) : nullptr;
}

void CKivApp::ShowDiagnosticsOf(QMdiSubWindow* frame) {
  CKivView* view = device_window::ViewOf(frame);
  if (view != nullptr && view->Sheet() != nullptr) view->Sheet()->ShowDiagnostics();
}

void CKivApp::OnDiagnostics() {
  QMdiSubWindow* frame = FindOnlineFrame();
  if (!frame) return;
  if (mainFrame_) mainFrame_->BringChildToTop(frame);
  ShowDiagnosticsOf(frame);
}

std::string CKivApp::SettingsRootFor(int kind) {
  return kind == 5 ? CRegistryStore::ProfileRoot() : CRegistryStore::MachineRoot();
}

bool CKivApp::ParseShowSplash(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    QString flag = arguments[i];
    if (flag.startsWith(QLatin1String("--"))) {
      flag = flag.mid(2);
    } else if (flag.startsWith(QLatin1Char('-')) || flag.startsWith(QLatin1Char('/'))) {
      flag = flag.mid(1);
    } else {
      continue;
    }
    if (flag.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0 ||
        flag.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0) {
      return false;
    }
  }
  return true;
}

void CKivApp::SetDefaultFolders() {
  defaultProgramFolder_ = ProgramFolder();
  if (windowsKind_ == 6) {
    sharedDocumentsRoot_ = SharedDocumentsRoot();
    for (int i = 0; i < kDataFolderCount; ++i) {
      defaultFolders_[i] = sharedDocumentsRoot_ + LoadString(kStrSharedFolderFirst + i);
    }
  } else {
    sharedDocumentsRoot_.clear();
    for (int i = 0; i < kDataFolderCount; ++i) defaultFolders_[i] = LoadString(kStrProfileFolders[i]);
    if (defaultProgramFolder_.empty()) defaultProgramFolder_ = LoadString(kStrProgramFolder);
  }
}

void CKivApp::ApplyLinkSettings() {
  // The link took its interface-box check period from the stored ModemDiagCheck when it
  // was created (OptionNumber reads the store, which is known before the link exists), so
  // the stored value is the one in force; it reads the port name itself at every open.
}

// ---------------------------------------------------------------------------------------
// Log file

std::string CKivApp::StartLine(const std::tm& local) {
  char line[96];
  std::snprintf(line, sizeof line, "Kiv Started at %d:%d:%d on %d, %d, %d  \r\n", local.tm_hour,
                local.tm_min, local.tm_sec, local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return line;
}

void CKivApp::OpenLog() {
  CloseLog();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string startLine = StartLine(local);

  const std::string root = SharedDocumentsRoot();
  QDir().mkpath(QString::fromLocal8Bit(root.c_str()));
  logPath_ = root + "/" + kLogFileName;
  log_ = std::fopen(logPath_.c_str(), "w+be");
  if (log_) AppendLog(startLine);
}

void CKivApp::CloseLog() {
  if (log_) std::fclose(log_);
  log_ = nullptr;
}

void CKivApp::AppendLog(const std::string& text) {
  if (!log_) return;
  std::fwrite("\r\n", 1, 2, log_);
  std::fwrite(text.data(), 1, text.size(), log_);
  // Flushed at once: the log is read while the program runs and must survive a crash.
  std::fflush(log_);
}

// ---------------------------------------------------------------------------------------
// Host services

std::string CKivApp::LoadString(unsigned id) { return library_.LoadString(id); }

QString CKivApp::LoadQString(unsigned id) { return library_.LoadQString(id); }

bool CKivApp::PumpMessages() {
  if (!quitting_) QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (quitting_) {
    // Keep the end of the program pending for the main loop.
    QCoreApplication::quit();
    return false;
  }
  // The idle handlers: status panes and command states of the main window.
  if (mainFrame_) mainFrame_->OnIdle();
  return true;
}

int CKivApp::MessageBox(const std::string& text, unsigned style, unsigned helpId) {
  return kiv::MessageService::MessageBox(mainFrame_.get(), LoadQString(kStrAppTitle), FromWindows1252(text),
                                         style, helpId);
}

void CKivApp::Beep() { kiv::MessageService::Beep(); }

void CKivApp::JournalOperation(const ::JournalOperation& operation) { OnOperationFinished(operation); }

void CKivApp::BeginWaitCursor() {
  if (waitCursorDepth_++ == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
}

void CKivApp::EndWaitCursor() {
  if (waitCursorDepth_ == 0) return;
  if (--waitCursorDepth_ == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QGuiApplication::restoreOverrideCursor();
  }
}

std::string CKivApp::OptionString(const std::string& name, const std::string& fallback) {
  if (!store_) return fallback;
  std::string value = fallback;
  store_->GetString(OptionsSection(), name, fallback, value);
  if (value.empty() && (SameName(name, Name(kStrLinkbox)) || SameName(name, Name(kStrJournalFile)))) {
    return fallback;
  }
  return value;
}

long CKivApp::OptionNumber(const std::string& name, long fallback) {
  if (!store_) return fallback;
  uint32_t value = static_cast<uint32_t>(fallback);
  store_->GetDword(OptionsSection(), name, static_cast<uint32_t>(fallback), value);
  if (SameName(name, Name(kStrModemDiagCheck))) value = ClampModemCheck(value);
  return static_cast<long>(value);
}

// ---------------------------------------------------------------------------------------
// Application services

uint32_t CKivApp::GetJournalSuppressFlags() const {
  uint32_t flags = 0;
  if (settings.journalReads == 0) flags |= 0x1;
  if (settings.journalWrites == 0) flags |= 0x2;
  if (settings.journalUploads == 0) flags |= 0x4;
  if (settings.journalDownloads == 0) flags |= 0x8;
  return flags;
}

void CKivApp::ApplyJournalFlags() {
  if (liveJournal_) liveJournal_->SetSuppressFlags(static_cast<uint16_t>(GetJournalSuppressFlags()));
}

uint16_t CKivApp::OnOperationFinished(const ::JournalOperation& operation) {
  if (settings.journal == 0 || !liveJournal_) return 0;
  const uint32_t before = liveJournal_->GetCount();
  const uint16_t result = liveJournal_->AddEntry(operation, operation.status);
  if (liveJournal_->GetCount() != before) {
    if (CKivViewChangeJournal* view = journal_window::ViewOf(FindLiveJournalFrame())) {
      view->OnJournalChanged(1, 0);
    }
  }
  return result;
}

CChangeJournal* CKivApp::GetJournal(bool force) const {
  if (settings.journal != 0 || force) return liveJournal_.get();
  return nullptr;
}

QMdiSubWindow* CKivApp::FindLiveJournalFrame() const {
  return mainFrame_ ? journal_window::FindLive(mainFrame_->MdiArea()) : nullptr;
}

void CKivApp::OpenLiveJournal() {
  // The file name joined to the device folder with exactly one separator.
  std::string name = settings.journalFile;
  name.erase(0, name.find_first_not_of('/') == std::string::npos ? name.size() : name.find_first_not_of('/'));
  std::string path = settings.devicePath;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  BeginWaitCursor();
  liveJournal_.reset();  // an open live journal writes its file first
  liveJournal_ = std::make_unique<CChangeJournal>(path, static_cast<uint16_t>(GetJournalSuppressFlags()));
  EndWaitCursor();
}

void CKivApp::CloseLiveJournal() { liveJournal_.reset(); }

void CKivApp::SetRunningFlag(bool running) {
  if (!store_) return;
  store_->SetString(OptionsSection(), Name(kStrIsRunning), running ? "TRUE" : "FALSE");
}

bool CKivApp::IsProcessElevated() const { return ::IsProcessElevated(); }

void CKivApp::BringToFront() {
  if (!mainFrame_ || !mainFrame_->isVisible()) {
    pendingFront_ = true;
    return;
  }
  pendingFront_ = false;
  if (mainFrame_->isMinimized()) {
    mainFrame_->setWindowState(mainFrame_->windowState() & ~Qt::WindowMinimized);
    mainFrame_->show();
  }
  QWidget* target = QApplication::activeModalWidget();
  if (!target) target = mainFrame_.get();
  target->raise();
  target->activateWindow();
}

// ---------------------------------------------------------------------------------------
// Settings

std::string CKivApp::Name(unsigned id) { return LoadString(id); }
std::string CKivApp::OptionsSection() { return Name(kStrOptionsSection); }
std::string CKivApp::MenuSection() { return Name(kStrMenuSection); }
std::string CKivApp::FrameSection() { return Name(kStrFrameSection); }

namespace {

struct PathValue {
  unsigned name;
  std::string KivSettings::*member;
  int folder;  // a DataFolder, or -1 for the program folder
};

constexpr PathValue kPathValues[] = {
    {kStrProgramPath, &KivSettings::programPath, -1},
    {kStrDefaultTemplate, &KivSettings::defaultTemplate, CKivApp::kTemplatesFolder},
    {kStrUserTemplate, &KivSettings::userTemplate, CKivApp::kTemplatesFolder},
    {kStrGenericTemplate, &KivSettings::genericTemplate, CKivApp::kTemplatesFolder},
    {kStrDevicePath, &KivSettings::devicePath, CKivApp::kDeviceFolder},
    {kStrFluidPath, &KivSettings::fluidPath, CKivApp::kFluidFolder},
    {kStrPipePath, &KivSettings::pipePath, CKivApp::kPipeScheduleFolder},
    {kStrElementPath, &KivSettings::elementPath, CKivApp::kElementFolder},
    {kStrMaterialPath, &KivSettings::materialPath, CKivApp::kMaterialFolder},
    {kStrSensorPath, &KivSettings::sensorPath, CKivApp::kSensorFolder},
};

}  // namespace

void CKivApp::ReadPathSettings() {
  if (!store_) return;
  const std::string section = OptionsSection();
  for (const PathValue& value : kPathValues) {
    const std::string& fallback =
        value.folder < 0 ? defaultProgramFolder_ : defaultFolders_[value.folder];
    // A store that cannot be read leaves the default folder rather than an empty path.
    if (!store_->GetString(section, Name(value.name), fallback, settings.*value.member)) {
      settings.*value.member = fallback;
    }
  }
}

void CKivApp::WritePathSettings() {
  if (!store_) return;
  const std::string section = OptionsSection();
  for (const PathValue& value : kPathValues) {
    store_->SetString(section, Name(value.name), settings.*value.member);
  }
}

namespace {

// The options in the order they are stored: a number (stored as a double word, 1 when the
// store has none) or a text. A text with a default string takes that default when the store
// has none or an empty one.
struct OptionValue {
  unsigned name;
  uint32_t KivSettings::*number;
  std::string KivSettings::*text;
  unsigned textDefault;
};

constexpr OptionValue kOptionValues[] = {
    {kStrOnlineWrites, &KivSettings::onlineWrites, nullptr, 0},
    {kStrOfflineWrites, &KivSettings::offlineWrites, nullptr, 0},
    {kStrJournalFile, nullptr, &KivSettings::journalFile, kStrJournalFileDefault},
    {kStrJournal, &KivSettings::journal, nullptr, 0},
    {kStrJournalWrites, &KivSettings::journalWrites, nullptr, 0},
    {kStrJournalUploads, &KivSettings::journalUploads, nullptr, 0},
    {kStrJournalDownloads, &KivSettings::journalDownloads, nullptr, 0},
    {kStrDatabaseCompare, &KivSettings::databaseCompare, nullptr, 0},
    {kStrDownloadConfirm, &KivSettings::downloadConfirm, nullptr, 0},
    {kStrCalibrationEnabled, &KivSettings::calibrationEnabled, nullptr, 0},
    {kStrDetailFlowEnabled, &KivSettings::detailFlowEnabled, nullptr, 0},
    {kStrStatusScan, &KivSettings::statusScan, nullptr, 0},
    {kStrUserName, nullptr, &KivSettings::userName, 0},
    {kStrLinkbox, nullptr, &KivSettings::linkbox, kStrLinkboxDefault},
    {kStrModemDiagCheck, &KivSettings::modemDiagCheck, nullptr, 0},
};

}  // namespace

void CKivApp::ReadOptions() {
  if (!store_) return;
  const std::string section = OptionsSection();
  for (const OptionValue& value : kOptionValues) {
    if (value.number) {
      store_->GetDword(section, Name(value.name), 1, settings.*value.number);
      continue;
    }
    const std::string fallback = value.textDefault ? LoadString(value.textDefault) : std::string();
    std::string& text = settings.*value.text;
    store_->GetString(section, Name(value.name), fallback, text);
    if (text.empty()) text = fallback;
  }
  settings.modemDiagCheck = ClampModemCheck(settings.modemDiagCheck);
}

void CKivApp::WriteOptions() {
  if (!store_) return;
  const std::string section = OptionsSection();
  for (const OptionValue& value : kOptionValues) {
    if (value.number) {
      store_->SetDword(section, Name(value.name), settings.*value.number);
    } else {
      store_->SetString(section, Name(value.name), settings.*value.text);
    }
  }
}

void CKivApp::WriteMenuSettings() {
  if (!store_) return;
  const std::string section = MenuSection();
  store_->SetDword(section, Name(kStrToolbar), toolbarShown_);
  store_->SetDword(section, Name(kStrStatusBar), statusBarShown_);
}

KivRect CKivApp::ParsePosition(std::string_view text) {
  KivRect rect;
  int* fields[] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
  size_t at = 0;
  for (int* field : fields) {
    const std::string rest(text.substr(std::min(at, text.size())));
    const long value = std::strtol(rest.c_str(), nullptr, 10);
    *field = static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
    const size_t comma = text.find(',', at);
    at = comma == std::string_view::npos ? text.size() : comma + 1;
  }
  return rect;
}

KivRect CKivApp::KeepPosition(KivRect rect, const KivRect& desktop) {
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  KivRect clipped{std::max(rect.left, desktop.left), std::max(rect.top, desktop.top),
                  std::min(rect.right, desktop.right), std::min(rect.bottom, desktop.bottom)};
  if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return {};
  if (clipped.left < 0 || clipped.top < 0 || clipped.right <= 0 || clipped.bottom <= 0) return {};
  if (clipped.Width() < kMinimumWindowSide || clipped.Height() < kMinimumWindowSide) return {};
  return clipped;
}

void CKivApp::ReadFrameSettings() {
  if (!store_) return;
  const std::string section = FrameSection();
  std::string position;
  store_->GetString(section, Name(kStrPosition), "", position);
  if (!position.empty()) {
    KivRect desktop{0, 0, INT_MAX, INT_MAX};
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect geometry = screen->geometry();
      desktop = {geometry.left(), geometry.top(), geometry.left() + geometry.width(),
                 geometry.top() + geometry.height()};
    }
    mainWindowRect_ = KeepPosition(ParsePosition(position), desktop);
  }
  uint32_t show = kShowNormal;
  store_->GetDword(section, Name(kStrShowState), kShowNormal, show);
  showCommand_ = show == kShowMaximized ? kShowMaximized : kShowNormal;
}

void CKivApp::WriteFrameSettings() {
  if (!store_) return;
  const std::string section = FrameSection();
  char position[64];
  std::snprintf(position, sizeof position, "%d,%d,%d,%d", mainWindowRect_.left, mainWindowRect_.top,
                mainWindowRect_.right, mainWindowRect_.bottom);
  store_->SetString(section, Name(kStrPosition), position);
  store_->SetDword(section, Name(kStrShowState), static_cast<uint32_t>(showCommand_));
}

int CKivApp::CodeForAbbreviation(std::string_view abbreviation) {
  return LanguageCodeFromAbbreviation(abbreviation);
}

void CKivApp::ReadLanguage(const QLocale& locale) {
  languageAbbreviation_ = LoadString(kStrDefaultAbbreviation);
  if (languageAbbreviation_.empty()) languageAbbreviation_ = kLanguageAbbreviations[kDefaultLanguageCode];
  const std::string system = LanguageAbbreviation(locale);
  if (!system.empty()) languageAbbreviation_ = system.substr(0, 3);
  for (char& c : languageAbbreviation_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  languageCode_ = CodeForAbbreviation(languageAbbreviation_);
}

KivTipSettings CKivApp::ReadTipSettings() {
  KivTipSettings tip;
  if (!store_) return tip;
  store_->GetDword(kTipSection, "StartUp", 0, tip.startUp);
  store_->GetDword(kTipSection, "FilePos", 0, tip.filePos);
  store_->GetString(kTipSection, "TimeStamp", "", tip.timeStamp);
  return tip;
}

void CKivApp::WriteTipSettings(const KivTipSettings& tip) {
  if (!store_) return;
  store_->SetDword(kTipSection, "StartUp", tip.startUp);
  store_->SetDword(kTipSection, "FilePos", tip.filePos);
  store_->SetString(kTipSection, "TimeStamp", tip.timeStamp);
}

// ---------------------------------------------------------------------------------------
// User name, commands and dialogs

void CKivApp::SaveUserName(const std::string& name) {
  if (!store_) return;
  store_->SetString(OptionsSection(), Name(kStrUserName), name);
}

bool CKivApp::RegisterDocumentTemplates() {
  // The device documents reach the application's device commands through these hooks.
  device_window::InstallApplicationHooks(*this);
  return true;
}

bool CKivApp::OnCommand(uint32_t command) {
  constexpr uint32_t kCmdAbout = 57664;
  constexpr uint32_t kCmdAboutModem = 32820;
  constexpr uint32_t kCmdOptions = 32790;
  constexpr uint32_t kCmdPrintSetup = 57606;
  const uint32_t lastRecentFile = kiv::RecentFileList::kFirstCommand + static_cast<uint32_t>(recentFiles_.Size()) - 1;
  if (command >= kiv::RecentFileList::kFirstCommand && command <= lastRecentFile) {
    OnOpenRecentFile(command);
    return true;
  }
  switch (command) {
    case kCmdPrintSetup: print_support::RunPrintSetup(mainFrame_.get()); return true;
    case kCmdAbout: OnAbout(); return true;
    case CMainFrame::kCmdTipOfTheDay: OnTipOfTheDay(); return true;
    case kCmdOptions: OnOptions(); return true;
    case device_commands::kCmdUpload:
    case device_commands::kCmdTagId:
    case device_commands::kCmdGenericDevice:
    case device_commands::kCmdModemDiagnostics:
    case kCmdAboutModem: return device_commands::OnCommand(*this, command);
    default: return file_commands::OnCommand(*this, command);
  }
}

// ---------------------------------------------------------------------------------------
// Closing the documents, recent files, dropped files

bool CKivApp::SaveAllModified() {
  QMdiArea* area = mainFrame_ ? mainFrame_->MdiArea() : nullptr;
  // A document's questions run dialogs; one that closes meanwhile is skipped.
  std::vector<QPointer<CKivDoc>> documents;
  for (CKivDoc* document : device_window::Documents(area)) documents.emplace_back(document);
  for (const QPointer<CKivDoc>& document : documents) {
    if (document && !document->SaveModified()) return false;
  }
  return true;
}

void CKivApp::CloseAllDocuments() {
  QMdiArea* area = mainFrame_ ? mainFrame_->MdiArea() : nullptr;
  if (area == nullptr) return;
  for (CKivDoc* document : device_window::Documents(area)) device_window::Close(document);
  // The change-journal and compare windows have nothing to ask.
  for (QMdiSubWindow* frame : area->subWindowList()) frame->close();
}

namespace {
CProfileSettings RecentFileProfile() {
  return CProfileSettings(CRegistryStore::Profile(), CSettingsStore::kCompany, CSettingsStore::kApplication);
}
}  // namespace

void CKivApp::LoadRecentFileList() {
  const CProfileSettings profile = RecentFileProfile();
  recentFiles_.Load([&profile](const std::string& name) {
    return profile.GetProfileString(kiv::RecentFileList::kSection, name, "");
  });
}

void CKivApp::SaveRecentFileList() {
  const CProfileSettings profile = RecentFileProfile();
  recentFiles_.Save([&profile](const std::string& name, const std::string& value) {
    profile.WriteProfileString(kiv::RecentFileList::kSection, name, value);
  });
}

void CKivApp::OnOpenRecentFile(uint32_t command) {
  const std::string path = recentFiles_.PathOf(command);
  if (path.empty()) return;
  if (!file_commands::OpenDocumentFile(*this, path)) {
    recentFiles_.Remove(static_cast<int>(command - kiv::RecentFileList::kFirstCommand));
  }
}

void CKivApp::OnDropFiles(const QStringList& paths) {
  for (const QString& path : paths) file_commands::OpenDocumentFile(*this, file_path::FromQString(path));
}

void CKivApp::OnAbout() {
  CAboutDialog dialog(mainFrame_.get());
  dialog.DoModal();
}

void CKivApp::OnAboutModem() {
  std::string version;
  if (link_) link_->GetModemVersion(&version);
  CAboutModemDialog dialog(version, mainFrame_.get());
  if (dialog.DoModal() == kiv::MessageService::kNotShown) {
    ReportNoMemory(*this);
  }
}

void CKivApp::OnTipOfTheDay() {
  CTipOfDayDialog dialog(mainFrame_.get());
  dialog.DoModal();
}

void CKivApp::ShowTipAtStartup() {
  CTipOfDayDialog dialog(mainFrame_.get());
  if (dialog.ShowAtStartup()) dialog.DoModal();
}

void CKivApp::OnOptions() { RunOptionsCommand(*this); }

void CKivApp::ApplyOptionsToSheets() {
  if (mainFrame_ == nullptr) return;
  for (CKivDoc* document : device_window::Documents(mainFrame_->MdiArea())) {
    for (CKivView* view : document->Views()) {
      if (CDeviceSheet* sheet = view->Sheet()) sheet->ApplyOptions();
    }
  }
}

void CKivApp::ReopenPort() {
  if (!link_) return;
  short error = 0;
  // The interface in use is tried first, then the other one: a new port name may lead to
  // the other kind of interface (a direct interface changed for an interface box). A
  // successful open makes that interface present and usable at once.
  const bool boxFirst = !link_->IsDirectConnected() && link_->IsModemConnected();
  if (boxFirst && link_->OpenModem(error)) {
    link_->MarkModemPresent();
  } else if (link_->OpenDirect()) {
    link_->MarkDirectPresent();
  } else if (!boxFirst && link_->OpenModem(error)) {
    link_->MarkModemPresent();
  } else {
    // Neither interface answers on the port now (another program may hold it): the link's
    // reconnect takes it as soon as one does, whichever kind it is.
    link_->MarkNonePresent();
  }
  ReportPortHeld(*this, link_.get());
}

void CKivApp::ReportPortHeldAfterSplash() {
  // A program that is ending (the user-name dialog was cancelled) says nothing more.
  if (!portReportAfterSplash_ || quitting_) return;
  portReportAfterSplash_ = false;
  ReportPortHeld(*this, link_.get());
}
