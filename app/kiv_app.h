#pragma once
// CKivApp: the application object, root of the program. It binds the Language library,
// refuses a second running program, creates the serial link and the main frame, settles
// the data folders, reads the settings, starts a fresh log file, and at the end tears
// everything down in a fixed order. It is the core's host (core/host.h): strings, the
// message pump of blocking waits, message boxes, the log, the wait cursor, the language
// code, the settings mode and the option values all come from here.
//
// One object exists per run (Instance()); it needs a QApplication.

#include <QObject>
#include <QLocale>
#include <QStringList>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "core/host.h"
#include "framework/language_library.h"
#include "framework/recent_file_list.h"

class CAppCardHost;
class CChangeJournal;
class CCommObj;
class CDevObj;
class CMainFrame;
class QMdiSubWindow;
class CSettingsStore;
class CSingleInstance;

// A window rectangle as the settings keep it: left, top, right, bottom.
struct KivRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const KivRect&) const = default;
};

// The values of the Options key and the journal switches, with their defaults.
struct KivSettings {
  // Path values, in the order they are read and written.
  std::string programPath;
  std::string defaultTemplate;
  std::string userTemplate;
  std::string genericTemplate;
  std::string devicePath;
  std::string fluidPath;
  std::string pipePath;
  std::string elementPath;
  std::string materialPath;
  std::string sensorPath;

  // Option values.
  uint32_t onlineWrites = 1;        // confirm writes on online sheets
  uint32_t offlineWrites = 1;       // confirm writes on offline sheets
  std::string journalFile;          // live journal file name in devicePath
  uint32_t journal = 1;             // the live journal records operations
  uint32_t journalWrites = 1;
  uint32_t journalUploads = 1;
  uint32_t journalDownloads = 1;
  uint32_t databaseCompare = 1;
  uint32_t downloadConfirm = 1;     // upload and check the device before a download
  uint32_t calibrationEnabled = 1;  // calibration cards on online sheets
  uint32_t detailFlowEnabled = 1;   // expert configuration cards
  uint32_t statusScan = 1;          // Detail Status card, periodic read, status toolbar
  std::string userName;
  std::string linkbox;              // serial port name
  uint32_t modemDiagCheck = 1;      // interface-box check period, seconds, 1..3600
  // The journal "reads" switch: no stored value, 0 at start, changed by the Options dialog.
  uint32_t journalReads = 0;
};

// The values of the Tip key.
struct KivTipSettings {
  uint32_t startUp = 0;
  uint32_t filePos = 0;
  std::string timeStamp;
  bool operator==(const KivTipSettings&) const = default;
};

class CKivApp : public QObject, public KivHost {
  Q_OBJECT

 public:
  // Exit status of a start that ended before the message loop for a fault (missing
  // Language library, link or main frame that cannot be created).
  static constexpr int kExitStartFailed = 1;

  // The default data folders, in the order of their resource strings.
  enum DataFolder { kDeviceFolder, kElementFolder, kFluidFolder, kMaterialFolder,
                    kPipeScheduleFolder, kSensorFolder, kTemplatesFolder, kDataFolderCount };

  explicit CKivApp(QObject* parent = nullptr);
  ~CKivApp() override;
  CKivApp(const CKivApp&) = delete;
  CKivApp& operator=(const CKivApp&) = delete;

  // The running application (from the single-instance check of start-up to the end of
  // exit); nullptr when none runs.
  static CKivApp* Instance();

  // Start-up; false ends the program before the message loop (StartStatus() tells how).
  bool InitInstance(const QStringList& arguments);
  // Shut-down after the message loop; answers the exit status.
  int ExitInstance();
  // InitInstance, the message loop and ExitInstance: the program's exit status.
  int Run(const QStringList& arguments);
  // The exit status when InitInstance answered false: 0 when another running program was
  // brought to the front, kExitStartFailed for a fault.
  int StartStatus() const { return startStatus_; }
  // True between a successful InitInstance and ExitInstance.
  bool IsStarted() const { return started_; }

  // --- Host services (core/host.h) -----------------------------------------------
  std::string LoadString(unsigned id) override;
  QString LoadQString(unsigned id);
  // Dispatches the pending events; false (with the quit kept pending) when the program
  // is ending.
  bool PumpMessages() override;
  int MessageBox(const std::string& text, unsigned style, unsigned helpId) override;
  void Beep() override;
  // Writes CR LF and the text to the log file when it is open.
  void AppendLog(const std::string& text) override;
  // A finished operation of an online device object; the change journal takes it.
  void JournalOperation(const ::JournalOperation& operation) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  int LanguageCode() const override { return languageCode_; }
  int SettingsMode() const override { return windowsKind_; }
  // An Options value, read from the settings store at each call (the link reads the
  // port name this way at every open). An empty "Linkbox" or "JournalFile" gives the
  // fallback; "ModemDiagCheck" is kept within 1..3600. Before the settings kind is
  // known: the fallback.
  std::string OptionString(const std::string& name, const std::string& fallback) override;
  long OptionNumber(const std::string& name, long fallback) override;
  bool OnlineDocument() const override { return onlineDocument_; }

  // --- Application services --------------------------------------------------------
  void SetOnlineDocument(bool online) { onlineDocument_ = online; }
  // Bit 0: reads off; bit 1: JournalWrites off; bit 2: JournalUploads off; bit 3:
  // JournalDownloads off.
  uint32_t GetJournalSuppressFlags() const;
  // Hands the suppress flags to the live journal, when one exists.
  void ApplyJournalFlags();
  // The operation-finished hook: when the Journal option is on and a live journal exists,
  // the journal records the operation; an open live journal view is then told (1036)
  // when the entry count changed. Answers the journal's answer, 0 when nothing ran.
  uint16_t OnOperationFinished(const ::JournalOperation& operation);
  // The live journal when the Journal option is on or force is true; else nullptr.
  CChangeJournal* GetJournal(bool force = false) const;
  // The first frame of the MDI area whose document shows the live journal; nullptr.
  QMdiSubWindow* FindLiveJournalFrame() const;
  // Writes "IsRunning" = "TRUE" or "FALSE" in the Options key.
  void SetRunningFlag(bool running);
  std::string GetProgramPath() const { return settings.programPath; }
  // True when the process may write protected targets (effective uid 0).
  bool IsProcessElevated() const;
  // Restores a minimised main window and brings it (or the modal dialog over it) to the
  // front; done once the window is shown when it is not yet.
  void BringToFront();
  // Opens the live change journal on DevicePath + JournalFile for the current user name
  // (after the user-name dialog at start-up).
  virtual void OpenLiveJournal();
  // Stores the name as the "User Name" setting (the application's name is not changed).
  void SaveUserName(const std::string& name);

  // --- Closing the documents ---------------------------------------------------------
  // Asks every device document in window order whether it may close (its own questions:
  // output mode, input mode, non-volatile memory, save); false at the first that must
  // stay open (Cancel). Documents answered before stay open as they are.
  bool SaveAllModified();
  // Closes every document window without further questions.
  void CloseAllDocuments();

  // --- Recent files ------------------------------------------------------------------
  // The File menu's four recent files, read at start-up and written at exit in the
  // per-user profile's "Recent File List". A path is kept as the file system names it.
  kiv::RecentFileList& RecentFiles() { return recentFiles_; }
  void AddToRecentFileList(const std::string& path) { recentFiles_.Add(path); }
  void LoadRecentFileList();
  void SaveRecentFileList();
  // A recent-file command (57616..57619): opens that file; an entry that cannot be
  // opened leaves the list.
  void OnOpenRecentFile(uint32_t command);
  // Opens files dropped on the main window, one after the other (a file a window shows
  // already brings that window to the front).
  void OnDropFiles(const QStringList& paths);

  // --- Commands of the application ---------------------------------------------------
  // Commands the main frame passes on: About (57664), Tip of the Day (288), Options (32790),
  // Print Setup (57606), the recent files, and the device, file and document commands.
  // Answers whether the command was handled here.
  virtual bool OnCommand(uint32_t command);
  void OnAbout();
  // About Modem (32820): the interface box's firmware revision.
  void OnAboutModem();
  void OnTipOfTheDay();
  void OnOptions();
  // Re-opens the port after the Options dialog: the interface in use first, then the
  // other one (the direct interface before the box when neither is in use). A port that
  // another program holds is then said in one message.
  void ReopenPort();
  // The start-up's message for a port that another program holds, when it waited for the
  // splash window (the splash takes the first mouse press, which would close it instead
  // of the message): shown once, if the port is still held.
  void ReportPortHeldAfterSplash();
  // After the Options dialog, whatever its result: every device sheet adds or removes its
  // calibration, status and expert cards by the options (filled in with the device views).
  virtual void ApplyOptionsToSheets();

  // --- Settings --------------------------------------------------------------------
  void ReadPathSettings();
  void WritePathSettings();
  void ReadOptions();
  void WriteOptions();
  void ReadMenuSettings() {}  // the Menu key is only written
  void WriteMenuSettings();
  void ReadFrameSettings();
  void WriteFrameSettings();
  void ReadLanguage(const QLocale& locale = QLocale::system());
  KivTipSettings ReadTipSettings();
  void WriteTipSettings(const KivTipSettings& tip);

  // The language code of an abbreviation (any case, first three characters): 0..49,
  // 14 when it is not in the table.
  static int CodeForAbbreviation(std::string_view abbreviation);
  // "Kiv Started at h:m:s on month, day, year  " + CR LF.
  static std::string StartLine(const std::tm& local);
  // The stored Position text as a rectangle: four integers, each read from where the
  // text stands after the previous comma (0 when none).
  static KivRect ParsePosition(std::string_view text);
  // The rectangle the program keeps: normalised, clipped to the desktop, and empty
  // (all 0) when off the desktop or less than 50 pixels wide or high.
  static KivRect KeepPosition(KivRect rect, const KivRect& desktop);
  // False when the command line asks for a run without the splash window ("Embedding"
  // or "Automation" switch, with '-', "--" or '/'). The first argument is the program.
  static bool ParseShowSplash(const QStringList& arguments);

  // --- State -----------------------------------------------------------------------
  KivSettings settings;

  int WindowsKind() const { return windowsKind_; }
  const std::string& LanguageAbbreviationText() const { return languageAbbreviation_; }
  bool ShowSplash() const { return showSplash_; }
  CMainFrame* MainFrame() const { return mainFrame_.get(); }
  CCommObj* Link() const { return link_.get(); }
  kiv::LanguageLibrary& Library() { return library_; }
  const std::string& DefaultFolder(DataFolder folder) const { return defaultFolders_[folder]; }
  const std::string& DefaultProgramFolder() const { return defaultProgramFolder_; }
  const std::string& SharedDocumentsRootPath() const { return sharedDocumentsRoot_; }
  const std::string& ProtectedFolderName(int index) const { return protectedFolders_[index]; }
  const KivRect& MainWindowRect() const { return mainWindowRect_; }
  int ShowCommand() const { return showCommand_; }
  const std::string& LogPath() const { return logPath_; }
  bool IsLogOpen() const { return log_ != nullptr; }
  bool DownloadInProgress() const { return downloadInProgress_; }
  void SetDownloadInProgress(bool running) { downloadInProgress_ = running; }
  uint32_t ToolbarBitmap() const { return toolbarBitmap_; }
  void SetToolbarBitmap(uint32_t id) { toolbarBitmap_ = id; }

  // --- Main timer and toolbar services ---------------------------------------------
  // The identification device object of the Tag ID, Upload and generic commands, polled
  // by the main timer; nullptr when none exists. The application owns it.
  CDevObj* IdentificationDevice() const { return identificationDevice_.get(); }
  void SetIdentificationDevice(std::unique_ptr<CDevObj> device);
  // What the link is busy with, for the toolbar logo: 0 nothing, 1 a read or an upload,
  // 2 a write. The identification device object is asked first, then the device object
  // of every device document in window order; the first that is busy answers.
  int GetActivity() const;
  // The toolbar bitmap for the status bits of a device notice: 0x200 with 0x100 -> 136,
  // 0x200 alone -> 134, 0x100 or 0x400 -> 133, none of them -> 141.
  static uint32_t StatusToolbarBitmap(uint16_t statusBits);
  // Update handler of the Diagnostics button: picks the toolbar bitmap from the status of
  // the first online device document (StatusScan on) and starts a fresh Gross Status
  // read for it. Answers whether the button is enabled.
  bool OnUpdateDiagnostics();
  // The Diagnostics command: the online document's Detail Status card.
  void OnDiagnostics();
  // The settings root that names this program's single-instance lock.
  static std::string SettingsRootFor(int kind);

 protected:
  // --- Start-up and shut-down steps that other parts of the program fill in ---------
  // Loads the Language library (step 1). Tests replace it to simulate a missing file.
  virtual bool LoadLanguageLibrary(kiv::LanguageLibrary& library);
  // Registers the document templates (device document, change journal, compare).
  virtual bool RegisterDocumentTemplates();
  // Creates the serial link; its constructor opens the port. nullptr ends the start.
  virtual std::unique_ptr<CCommObj> CreateLink();
  // Creates the main frame (not yet built).
  virtual std::unique_ptr<CMainFrame> CreateMainFrame();
  // The tip of the day at start-up: shown when its show-at-start-up switch is on.
  virtual void ShowTipAtStartup();
  // Exit: deletes the live change journal (which writes its end marker and saves).
  virtual void CloseLiveJournal();
  // Exit: deletes the identification device object.
  virtual void DeleteIdentificationDevice();
  // The device document whose status the Diagnostics button shows: the first online one
  // with a device object that is not a generic device. False when there is none.
  struct StatusScanTarget {
    CDevObj* device = nullptr;
    uint16_t statusBits = 0;  // the status bits of its last device notice
  };
  virtual bool FindStatusScanTarget(StatusScanTarget& target);
  // The frame of the online device document; nullptr when none is open.
  virtual QMdiSubWindow* FindOnlineFrame();
  // Shows the Detail Status card of the device document in that frame.
  virtual void ShowDiagnosticsOf(QMdiSubWindow* frame);

 private:
  void SetDefaultFolders();
  void OpenLog();
  void CloseLog();
  void ApplyLinkSettings();
  // The main window has closed: the program ends, also from inside a start under way.
  void OnMainFrameClosed();
  // Frees what a start that failed had created, writing no settings.
  void CleanUpFailedStart();
  // Stops being the running application and the core's host.
  void Unregister();
  std::string Name(unsigned id);
  std::string OptionsSection();
  std::string MenuSection();
  std::string FrameSection();

  kiv::LanguageLibrary library_;
  kiv::RecentFileList recentFiles_{4};
  std::unique_ptr<CSingleInstance> singleInstance_;
  // What the cards and the wizard pages ask of the program, installed with it.
  std::unique_ptr<CAppCardHost> cardHost_;
  std::unique_ptr<CSettingsStore> store_;
  std::unique_ptr<CCommObj> link_;
  std::unique_ptr<CDevObj> identificationDevice_;
  std::unique_ptr<CChangeJournal> liveJournal_;
  // Where the Diagnostics button's Gross Status reads put the value held.
  int16_t grossStatusChoice_ = 0;
  std::unique_ptr<CMainFrame> mainFrame_;

  std::array<std::string, 2> protectedFolders_;
  std::array<std::string, kDataFolderCount> defaultFolders_;
  std::string defaultProgramFolder_;
  std::string sharedDocumentsRoot_;
  std::string helpFileName_;

  bool onlineDocument_ = false;
  bool downloadInProgress_ = false;
  int windowsKind_ = 0;
  std::FILE* log_ = nullptr;
  std::string logPath_;
  uint32_t toolbarBitmap_ = 128;
  int languageCode_ = 14;
  std::string languageAbbreviation_;
  KivRect mainWindowRect_;
  int showCommand_ = 1;
  uint32_t toolbarShown_ = 1;
  uint32_t statusBarShown_ = 1;

  bool showSplash_ = true;
  bool started_ = false;
  bool quitting_ = false;
  bool pendingFront_ = false;
  bool portReportAfterSplash_ = false;
  int startStatus_ = 0;
  int waitCursorDepth_ = 0;
};
