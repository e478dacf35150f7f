#pragma once
// The Options command's property sheet ("Options") with its three pages: Paths (template
// 175: the data folders, each changed through the Modify Path dialog), General (176:
// write confirmations, download check, card groups, status scan, serial port, interface-
// box check period) and Change Journal (226: the journal switches and the file name).

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "framework/generic_dialog.h"

class CKivApp;
class QAbstractButton;
class QDialogButtonBox;
class QTabWidget;

// One row of the Paths page: the setting's name, its folder and what it is for. The name
// and the description are Windows-1252 texts; the folder is a path in the file system's
// own bytes, as the settings keep it.
struct CPathObject {
  std::string name;
  std::string path;
  std::string description;
};

// A page of a property sheet: a template dialog shown inside the sheet.
class CPropertyPage : public CGenericDialog {
  Q_OBJECT

 public:
  explicit CPropertyPage(uint32_t templateId, QWidget* parent = nullptr);
};

class CPathListOptionsPage : public CPropertyPage {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 175;
  static constexpr int kList = 1234;
  static constexpr int kDescription = 1077;
  static constexpr int kModifyButton = 1235;

  explicit CPathListOptionsPage(QWidget* parent = nullptr);

  std::vector<CPathObject> rows;

  void FillList();
  void OnSelChange();
  void OnModify();
  // Runs the Modify Path dialog on that row until it ends with OK or a plain Cancel; a
  // folder made with "&New..." opens it again on that folder. OK sets the row's path.
  // Answers the last result.
  int RunModifyPath(CPathObject& row);

 protected:
  bool OnInitDialog() override;
  void OnButton(int ctrlId) override;
};

class COptionsPage : public CPropertyPage {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 176;
  static constexpr int kDatabaseCompare = 1240;
  static constexpr int kOfflineWrites = 1237;
  static constexpr int kOnlineWrites = 1236;
  static constexpr int kDownloadConfirm = 1241;
  static constexpr int kDetailFlow = 1243;
  static constexpr int kCalibration = 1242;
  static constexpr int kStatusScan = 1244;
  static constexpr int kPort = 1954;
  static constexpr int kModemCheck = 2010;

  explicit COptionsPage(QWidget* parent = nullptr);

  // Where the page learns the machine's serial ports (tests replace it); empty: the
  // system's list (ListSerialPorts).
  static std::function<std::vector<std::string>()>& PortLister();

  uint32_t databaseCompare = 1;
  uint32_t offlineWrites = 1;
  uint32_t onlineWrites = 1;
  uint32_t downloadConfirm = 1;
  uint32_t detailFlowEnabled = 1;
  uint32_t calibrationEnabled = 1;
  uint32_t statusScan = 1;
  std::string portName;
  uint32_t modemDiagCheck = 1;

 protected:
  // The port list: the template's names, then the machine's ports.
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
};

class CJournalPage : public CPropertyPage {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 226;
  static constexpr int kJournal = 1238;
  static constexpr int kReads = 1255;
  static constexpr int kDownloads = 1254;
  static constexpr int kUploads = 1239;
  static constexpr int kWrites = 1253;
  static constexpr int kFileName = 1256;
  static constexpr int kChangeButton = 1257;

  explicit CJournalPage(QWidget* parent = nullptr);

  uint32_t journal = 1;
  uint32_t journalReads = 0;
  uint32_t journalDownloads = 1;
  uint32_t journalUploads = 1;
  uint32_t journalWrites = 1;
  std::string journalFile;

 protected:
  void DoDataExchange(CDataExchange& dx) override;
};

// The property sheet: a tab per page and OK, Cancel and Help. OK takes every page's data
// with its checks; a page whose check fails is brought to the front and the sheet stays.
class COptionsSheet : public QDialog {
  Q_OBJECT

 public:
  explicit COptionsSheet(const QString& caption, QWidget* parent = nullptr);

  void AddPage(CPropertyPage* page);
  int PageCount() const;
  CPropertyPage* Page(int index) const;
  CPropertyPage* ActivePage() const;
  // Makes the page of that index the one shown.
  void ShowPage(int index);
  QAbstractButton* Button(int id) const;
  // Initialises the pages and runs the sheet modally; -1 when a page cannot be built.
  int DoModal();
  void OnOK();
  void OnHelp();
  // Asked by OK once every page took its values; false keeps the sheet open.
  std::function<bool()> beforeOk;

  void accept() override { OnOK(); }

 private:
  QTabWidget* tabs_;
  QDialogButtonBox* buttons_;
  std::vector<CPropertyPage*> pages_;
};

// The Options command: builds the sheet from the application's values, runs it and on OK
// takes, saves and applies the new values (port re-opened, journal flags); the device
// sheets then follow the options in every case.
void RunOptionsCommand(CKivApp& app);

// Upper-cases the ASCII letters of a Windows-1252 text in place.
void MakeUpper(std::string& text);
