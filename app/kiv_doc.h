#pragma once
// The device document: one transmitter configuration, either online (filled by an upload
// and kept in step with the connected device) or offline (opened from a device file or a
// template). It owns the device object, the summary record (device type and a free
// description) and the status sink that brings the device object's finished operations
// back to the document and on to its view.
//
// The device file (.kiv) and the templates (.mdt, .udt, .gdt) are one format: a compound
// file whose stream "Contents" holds
//   1. the summary record: a 16-bit type word (device-type code + 20 x file version; this
//      program writes version 3) and the description as an archive string;
//   2. the device object record (class record, then the parameters' records);
//   3. the embedded-item list: a 32-bit count and the items' records (read from version
//      2 on).
// Embedded items cannot be shown here: the item list and every other entry of the file
// (the "Embedding N" storages) are kept as read and written back unchanged; a new
// document writes an item count of 0.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/status_sink.h"
#include "core/parameter_types.h"
#include "core/stringx.h"
#include "framework/archive/archive.h"
#include "framework/compound.h"

class CCommObj;
class CDevObj;
class CKivView;

// Resource ids the device document uses.
namespace doc_res {
inline constexpr uint16_t kFirstType = 32004;  // "Arvo"
inline constexpr uint16_t kLastType = 32011;   // "Brevalt Pressure Transmitter"
inline constexpr uint16_t kNoType = 32012;     // "NULL"
inline constexpr uint16_t kGenericType = 32007;
inline constexpr int kFileVersion = 3;
inline constexpr unsigned kStrTemplateExtMdt = 5;
inline constexpr unsigned kStrTemplateExtUdt = 6;
inline constexpr unsigned kStrTemplateExtGdt = 7;
inline constexpr unsigned kStrSaveFilter = 9;
inline constexpr unsigned kStrKivExt = 10;
inline constexpr unsigned kStrSaveOnline = 12;       // "Save %1 as a database?"
inline constexpr unsigned kStrTitle = 32;            // "%1 - %2"
inline constexpr unsigned kStrTagAndType = 34;       // "%1 (%2)"
inline constexpr unsigned kStrNoCompareSource = 30928;
inline constexpr unsigned kStrNoDifferences = 30929;
inline constexpr unsigned kStrCreateFailed = 31040;  // "Failed to create device type %1."
inline constexpr unsigned kStrRefreshFailed = 31042;
inline constexpr unsigned kStrAcceptBeforeSave = 31074;
inline constexpr unsigned kStrSaveToNvm = 31076;
inline constexpr unsigned kStrAcceptBeforeCompare = 31079;
inline constexpr unsigned kStrReplace = 32054;       // "%s already exists, replace?"
inline constexpr unsigned kStrOnline = 59142;        // "ONLINE"
inline constexpr unsigned kStrUntitled = 61443;
inline constexpr unsigned kStrNoPermission = 61468;
inline constexpr unsigned kStrOpenFailed = 61697;    // "Failed to open document."
inline constexpr unsigned kStrSaveFailed = 61698;    // "Failed to save document."
inline constexpr unsigned kStrAskToSave = 61699;     // "Save changes to %1?"
inline constexpr unsigned kStrBadFormat = 61728;     // "Unexpected file format."
// Update hints of the device views.
inline constexpr int kHintDestroySheet = 1;
inline constexpr int kHintCreateSheet = 2;
inline constexpr int kHintOnlineCreated = 3;
}  // namespace doc_res

// The summary record: the first record of a device file, written without a class tag.
class CSummaryInfo : public CObject {
  KIV_DECLARE_SERIAL(CSummaryInfo)

 public:
  CSummaryInfo() = default;

  // Storing: the type word (device type + 20 x 3) and the text. Loading: the word, which
  // also becomes the load context of the device object read next, then the text.
  void Serialize(CArchive& archive) override;

  std::string m_text;
  uint16_t m_deviceType = doc_res::kNoType;
  // The file version of the record last read (the current version otherwise).
  int m_fileVersion = doc_res::kFileVersion;
};

class CKivDoc : public QObject {
  Q_OBJECT

 public:
  // Builds a device object of one device class: (status sink, language code, link or
  // none, online flag).
  using DeviceFactory =
      std::function<std::unique_ptr<CDevObj>(CStatusSink* sink, int languageCode, CCommObj* link, bool online)>;

  explicit CKivDoc(bool online = false, QObject* parent = nullptr);
  ~CKivDoc() override;
  CKivDoc(const CKivDoc&) = delete;
  CKivDoc& operator=(const CKivDoc&) = delete;

  // Device documents that exist now (the compare-to-window command needs two).
  static int OpenCount();

  // --- Device classes ------------------------------------------------------------------
  // Enters an application-side class that builds devices of a device-type code
  // (32004..32011), ahead of the device models' own factories (core/device_classes.h,
  // entered by RegisterDeviceModels at start-up). An empty factory removes the entry.
  static void RegisterDeviceFactory(uint16_t deviceType, DeviceFactory factory);
  // Whether an application-side class is entered for the code.
  static bool HasDeviceFactory(uint16_t deviceType);
  // A device object of the class entered here for the device-type code, else of the
  // device model entered with the core (::CreateDevice, online as the keep flag), built
  // with these arguments; nullptr when neither knows the code or it cannot be built.
  static std::unique_ptr<CDevObj> NewDevice(uint16_t deviceType, CStatusSink* sink, int languageCode,
                                            CCommObj* link, bool online);
  // The device object a new document of the type starts with (CreateDevice): NewDevice's,
  // polled three times, so that each parameter has taken its availability from the values
  // it was built with.
  static std::unique_ptr<CDevObj> NewDocumentDevice(uint16_t deviceType, CStatusSink* sink, int languageCode,
                                                    CCommObj* link, bool online);

  // --- The file ------------------------------------------------------------------------
  // Writes or reads the "Contents" archive. Reading builds everything aside and takes it
  // only when the whole stream was read; any fault throws CArchiveException and leaves
  // the document as it was.
  void Serialize(CArchive& archive);
  // The "Contents" stream of the document as it stands. Throws CArchiveException when
  // the document holds no device object (a file without one could never be read back).
  std::string ContentsBytes();
  // Reads a device file without any message: false, with the reason in *error, when it
  // cannot be read; the document is then unchanged.
  bool LoadFile(const std::string& path, std::string* error = nullptr);
  // The framework's open: LoadFile, reporting a failure ("Unexpected file format." with
  // the reason); on success the document takes the path and the file name as title and
  // is not modified.
  bool OnOpenDocument(const std::string& path);
  // Writes the document to that path in one step (a failure leaves what was on disk);
  // reports a failure. On success the modified mark is cleared.
  bool OnSaveDocument(const std::string& path);

  // --- Save and close ------------------------------------------------------------------
  // Save: documents without a path, and the online document, take Save As.
  bool OnFileSave();
  bool OnFileSaveAs();
  // Saves to the path, or with an empty path after asking for a name; with replace the
  // document takes the new name (except the online document).
  bool DoSave(const std::string& path, bool replace);
  // Asked before the document closes; true when it may close.
  bool SaveModified();
  // The online document's connection is about to end (its window closes, by itself or by a
  // command that closes it): while the link reports a PV in output or input mode, or the
  // meter's digital output forced, says so (one question a mode) and asks whether to go on;
  // false when the technician keeps the connection.
  bool ConfirmEndOfConnection();
  // Deletes the device object; for the online document also the application's note.
  void DeleteContents();
  // False (after a beep and the message) when a device view holds unaccepted edits.
  bool CheckCardsAccepted(unsigned messageId);

  // --- The device ----------------------------------------------------------------------
  // Builds the device object for a type name; answers its device-type code, 32012 when
  // the name is unknown or its class cannot be built here.
  uint16_t CreateDevice(CKivView* view, const std::string& typeName);
  void ClearDevice(CKivView* view);
  // Clears the device, uploads again through the application and rebuilds it; on
  // failure asks "Refresh was unsuccessful, Retry?"; Cancel closes the document (false).
  // A device uploaded of a type that no device class here builds is a failure too, with
  // the reason (UnshownTypeText) before the question.
  bool Refresh();
  // Why a device of that type name cannot be shown: for "?????" the unknown-type text with
  // the type code the transmitter reported on the link and the way on (Generic Device),
  // else "Failed to create device type %1.".
  static std::string UnshownTypeText(const std::string& typeName, const CCommObj* link);
  // The refresh in place; with reactivate the new sheet shows the card of cardIndex, or
  // for -1 the card the view's sheet shows now.
  void RefreshFromView(bool reactivate, int cardIndex = -1);
  // The view's refresh request (WM_USER+7): RefreshFromView(wParam).
  void OnRefreshRequest(uintptr_t wParam);
  // A finished operation from the status sink: keeps the status-scan bits and passes it
  // to every device view.
  virtual void OnDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag);
  // One poll of the device object, counted in the poll depth; the poll's result (0 without
  // a device object).
  DeviceResult PollDevice();
  // Hands the document to the application's download, with what the cards accepted.
  void Download();
  // Completes an offline device object's pending operations: a write that a card's OK
  // started is committed at a later poll, and the application link's quiet time holds every
  // device object's polls back while another window's transmitter has just replied. What
  // reads the document's values (save, export, print, compare, download) calls this first
  // and reads what the cards accepted. An online document's operations end with its
  // transmitter's replies: nothing is done for it.
  void CommitAcceptedValues();

  CDevObj* Device() const { return device_.get(); }
  // Takes a device object (loading, tests); the sink is set to the document's.
  void SetDevice(std::unique_ptr<CDevObj> device, uint16_t deviceType);
  uint16_t DeviceType() const { return summary_.m_deviceType; }
  // The file version of the summary record last read (the current one for a new document).
  int FileVersion() const { return summary_.m_fileVersion; }
  bool IsOnline() const { return online_; }
  void SetOnline(bool online) { online_ = online; }
  int PollDepth() const { return pollDepth_; }
  uint16_t StatusScanBits() const { return statusScanBits_; }
  CDeviceStatusSink& StatusSink() { return sink_; }
  // The embedded-item list as read (count and records), written back unchanged.
  const std::string& ItemList() const { return itemList_; }

  // --- Views and title -----------------------------------------------------------------
  void AddView(CKivView* view);
  void RemoveView(CKivView* view);
  std::vector<CKivView*> Views() const;
  CKivView* GetDeviceView() const;
  // Sends the hint to every view except the sender.
  void UpdateAllViews(CKivView* sender, int hint);
  bool GetTagAndType(std::string& tag, std::string& type) const;
  // The title with everything up to and including the last " -" removed.
  std::string GetPlainTitle() const;
  const std::string& GetSummaryText() const { return summary_.m_text; }
  void SetSummaryText(const std::string& text) { summary_.m_text = text; }
  // The framework's title: "ONLINE" for the online document, else the name; prefixed
  // with tag and type once the sheet can tell them.
  void SetTitle(const std::string& name);
  // The title with the file name of a path (the file system's bytes) as the name.
  void SetTitleFromPath(const std::string& path);
  // Sets the title again from the last name (after the sheet changed).
  void UpdateTitle();
  const std::string& GetTitle() const { return title_; }
  // The title as the window shows it: the same text, except that a file name keeps the
  // characters that Windows-1252 lacks (GetTitle shows them as '?').
  const QString& ShownTitle() const { return shownTitle_; }
  const std::string& GetPathName() const { return pathName_; }
  void SetPathName(const std::string& path) { pathName_ = path; }
  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified = true) { modified_ = modified; }

  // --- Commands ------------------------------------------------------------------------
  static constexpr uint32_t kCmdSummaryInfo = 32795;
  static constexpr uint32_t kCmdCompareWindow = 32799;
  static constexpr uint32_t kCmdCompareFile = 32800;
  static constexpr uint32_t kCmdWriteNvm = 32796;
  static constexpr uint32_t kCmdSave = 57603;
  static constexpr uint32_t kCmdSaveAs = 57604;
  // Runs a command of the document; false when it is not one of them.
  bool OnCommand(uint32_t command);
  bool IsCommandEnabled(uint32_t command) const;
  void OnSummaryInfo();
  void OnCompareToWindow();
  void OnCompareToFile();

  // --- What the application provides ---------------------------------------------------
  // A fresh identification and upload for Refresh: true with the transmitter type name.
  static std::function<bool(std::string& typeName)> uploadForRefresh;
  // The application's download of a document to the connected device.
  static std::function<void(CKivDoc& document)> downloadDocument;
  // The select-window dialog of Compare: the other document's device object and name;
  // false when cancelled. other stays nullptr when OK was pressed without a choice.
  static std::function<bool(CKivDoc& document, CDevObj*& other, std::string& otherName)> selectCompareWindow;
  // A new compare document from two device objects and their names.
  static std::function<void(CDevObj& first, CDevObj& second, const std::string& firstName,
                            const std::string& secondName)>
      openCompareDocument;

 signals:
  void titleChanged(const QString& title);
  // The document must close without further questions (Refresh cancelled, creation
  // failed).
  void closeRequested();

 private:
  // Polls a device object just uploaded again until its parameters have taken their
  // values from the image (bounded; ended by the link's quiet time).
  void TakeUploadedValues();
  std::string String(unsigned id) const;
  // A file of the device file format, or a reason.
  bool ReadContents(const CCompoundFile& file, std::string* error);
  CCommObj* Link() const;
  bool CompareWith(CDevObj& other, const std::string& otherName);

  std::unique_ptr<CDevObj> device_;
  bool online_;
  CSummaryInfo summary_;
  CDeviceStatusSink sink_;
  int pollDepth_ = 0;
  uint16_t statusScanBits_ = 0;
  bool modified_ = false;
  std::string title_;
  std::string titleName_;
  QString shownTitle_;
  QString shownName_;
  std::string pathName_;
  // Kept from the file read: the item list after the device object, and the whole
  // compound file for its other entries.
  std::string itemList_;
  std::optional<CCompoundFile> storage_;
  std::vector<QPointer<CKivView>> views_;
};

#include "framework/generic_dialog.h"

// "Summary Info" (dialog 1551): the multi-line description of the document. Line ends are
// kept as CR LF in the document, as the files hold them.
class CSummaryInfoDialog : public CGenericDialog {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 1551;
  static constexpr int kDescription = 1077;

  explicit CSummaryInfoDialog(const std::string& text, QWidget* parent = nullptr);
  const std::string& Text() const { return text_; }
  void OnOK() override;

 protected:
  bool OnInitDialog() override;

 private:
  std::string text_;
};
