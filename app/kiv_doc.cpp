#include "app/kiv_doc.h"

#include <stdlib.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <filesystem>
#include <map>

#include "app/app_messages.h"
#include "app/device_commands.h"
#include "app/file_commands.h"
#include "app/file_paths.h"
#include "framework/generic_dialog.h"
#include "app/kiv_app.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/device_classes.h"
#include "core/host.h"
#include "framework/text_codec.h"
#include "platform/clock.h"
#include "platform/system.h"

KIV_IMPLEMENT_SERIAL(CSummaryInfo, CObject, 2)

namespace {

int g_openDocuments = 0;

std::map<uint16_t, CKivDoc::DeviceFactory>& Factories() {
  static std::map<uint16_t, CKivDoc::DeviceFactory> factories;
  return factories;
}

// How long closing the online document waits for the write to non-volatile memory it
// started, how long for an operation that was already on its way (the link gives up on a
// reply after 5000 ms, error 602), and the pause between the rounds of the wait.
constexpr uint32_t kCloseWaitLimitMs = 60000;
constexpr uint32_t kRunningOperationWaitMs = 5000;
constexpr uint32_t kCloseRoundMs = 50;

void ShowMessage(const std::string& text, unsigned style, unsigned helpId) { Host().MessageBox(text, style, helpId); }

QWidget* MainWindow() {
  CKivApp* app = CKivApp::Instance();
  return app ? app->MainFrame() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CSummaryInfo

void CSummaryInfo::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive << device_document::EncodeFormatWord(m_deviceType, doc_res::kFileVersion);
    archive << m_text;
    return;
  }
  uint16_t word = 0;
  archive >> word;
  // The device object that follows reads its older-file rules from this.
  device_document::SetLoadingFormatWord(word);
  const device_document::Format format = device_document::DecodeFormatWord(word);
  m_deviceType = format.deviceType;
  m_fileVersion = format.version;
  archive >> m_text;
}

// ---------------------------------------------------------------------------------------
// CKivDoc: construction and the file

std::function<bool(std::string&)> CKivDoc::uploadForRefresh;
std::function<void(CKivDoc&)> CKivDoc::downloadDocument;
std::function<bool(CKivDoc&, CDevObj*&, std::string&)> CKivDoc::selectCompareWindow;
std::function<void(CDevObj&, CDevObj&, const std::string&, const std::string&)> CKivDoc::openCompareDocument;

CKivDoc::CKivDoc(bool online, QObject* parent) : QObject(parent), online_(online), sink_(this) {
  ++g_openDocuments;
}

CKivDoc::~CKivDoc() {
  DeleteContents();
  --g_openDocuments;
}

int CKivDoc::OpenCount() { return g_openDocuments; }

void CKivDoc::RegisterDeviceFactory(uint16_t deviceType, DeviceFactory factory) {
  if (factory) {
    Factories()[deviceType] = std::move(factory);
  } else {
    Factories().erase(deviceType);
  }
}

bool CKivDoc::HasDeviceFactory(uint16_t deviceType) { return Factories().count(deviceType) != 0; }

std::unique_ptr<CDevObj> CKivDoc::NewDevice(uint16_t deviceType, CStatusSink* sink, int languageCode, CCommObj* link,
                                            bool online) {
  const auto factory = Factories().find(deviceType);
  if (factory != Factories().end() && factory->second) return factory->second(sink, languageCode, link, online);
  // The device models enter their classes with the core; an online device keeps the
  // database image of the upload that identified it.
  return ::CreateDevice(deviceType, sink, link, online, languageCode);
}

std::unique_ptr<CDevObj> CKivDoc::NewDocumentDevice(uint16_t deviceType, CStatusSink* sink, int languageCode,
                                                    CCommObj* link, bool online) {
  std::unique_ptr<CDevObj> device = NewDevice(deviceType, sink, languageCode, link, online);
  if (device) {
    for (int i = 0; i < 3; ++i) device->Poll();
  }
  return device;
}

void CKivDoc::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    if (!device_) throw CArchiveException(CArchiveException::kGeneric, "The document holds no device.");
    summary_.Serialize(archive);
    archive.WriteObject(device_.get());
    if (itemList_.empty()) {
      archive << uint32_t{0};
    } else {
      archive.Write(itemList_.data(), itemList_.size());
    }
    return;
  }

  // The load context is the program's while this document is read; the previous one
  // comes back afterwards.
  device_document::ScopedLoadingFormat restore(device_document::LoadingFormat());
  CSummaryInfo summary;
  summary.Serialize(archive);
  if (summary.m_deviceType < doc_res::kFirstType || summary.m_deviceType > doc_res::kLastType) {
    throw CArchiveException(CArchiveException::kBadClass,
                            "The file names no known device type (type word " +
                                std::to_string(device_document::EncodeFormatWord(summary.m_deviceType,
                                                                                 summary.m_fileVersion)) +
                                ").");
  }
  std::unique_ptr<CDevObj> device;
  LoadDeviceObject(archive, device);
  std::string items;
  if (summary.m_fileVersion >= 2) {
    if (archive.Remaining() < sizeof(uint32_t)) {
      throw CArchiveException(CArchiveException::kEndOfFile, "The file ends before its embedded-item list.");
    }
    items = archive.Buffer().substr(archive.Position());
    uint32_t count = 0;
    archive >> count;
    if (count == 0 && archive.AtEnd()) items.clear();
  }

  summary_.m_text = summary.m_text;
  summary_.m_deviceType = summary.m_deviceType;
  summary_.m_fileVersion = summary.m_fileVersion;
  device_ = std::move(device);
  device_->SetStatusSink(&sink_);
  itemList_ = std::move(items);
}

std::string CKivDoc::ContentsBytes() {
  CArchive archive;
  Serialize(archive);
  return archive.Buffer();
}

bool CKivDoc::ReadContents(const CCompoundFile& file, std::string* error) {
  const std::string* contents = file.Stream("Contents");
  if (contents == nullptr) {
    if (error) *error = "The file has no \"Contents\" stream.";
    return false;
  }
  try {
    CArchive archive(*contents);
    Serialize(archive);
    return true;
  } catch (const CArchiveException& exception) {
    if (error) *error = exception.what();
  } catch (const std::bad_alloc&) {
    if (error) *error = "The file is too large to be read.";
  } catch (const std::exception& exception) {
    if (error) *error = exception.what();
  }
  return false;
}

bool CKivDoc::LoadFile(const std::string& path, std::string* error) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  try {
    CCompoundFile file = CCompoundFile::FromBytes(bytes);
    if (!ReadContents(file, error)) return false;
    storage_ = std::move(file);
    return true;
  } catch (const CCompoundFileException& exception) {
    if (error) *error = exception.what();
  }
  return false;
}

bool CKivDoc::OnOpenDocument(const std::string& path) {
  std::string reason;
  std::string bytes;
  if (!ReadWholeFile(path, bytes, &reason)) {
    ShowMessage(String(doc_res::kStrOpenFailed) + "\n\n" + file_path::Text(path + ": " + reason),
                mb::kOk | mb::kIconExclamation, doc_res::kStrOpenFailed);
    return false;
  }
  if (!LoadFile(path, &reason)) {
    ShowMessage(String(doc_res::kStrBadFormat) + "\n\n" + file_path::Text(path + ": " + reason),
                mb::kOk | mb::kIconExclamation, doc_res::kStrBadFormat);
    return false;
  }
  pathName_ = path;
  modified_ = false;
  SetTitleFromPath(path);
  return true;
}

bool CKivDoc::OnSaveDocument(const std::string& path) {
  // The file holds what the cards accepted.
  CommitAcceptedValues();
  std::string reason;
  try {
    CCompoundFile file = storage_ ? *storage_ : CCompoundFile();
    file.SetStream("Contents", ContentsBytes());
    file.Save(path);
    storage_ = std::move(file);
    modified_ = false;
    return true;
  } catch (const CArchiveException& exception) {
    reason = exception.what();
  } catch (const CCompoundFileException& exception) {
    reason = exception.what();
  }
  ShowMessage(String(doc_res::kStrSaveFailed) + "\n\n" + file_path::Text(path + ": " + reason),
              mb::kOk | mb::kIconExclamation, doc_res::kStrSaveFailed);
  return false;
}

// ---------------------------------------------------------------------------------------
// Save and close

bool CKivDoc::CheckCardsAccepted(unsigned messageId) {
  for (CKivView* view : Views()) {
    if (view->Sheet() != nullptr && view->Sheet()->IsAnyCardModified()) {
      Host().Beep();
      ShowMessage(String(messageId), mb::kOk | mb::kIconExclamation, messageId);
      return false;
    }
  }
  return true;
}

bool CKivDoc::OnFileSave() {
  if (pathName_.empty() || online_) return OnFileSaveAs();
  if (!CheckCardsAccepted(doc_res::kStrAcceptBeforeSave)) return false;
  // A file that may not be written is saved under another name.
  if (!IsProcessElevated() && IsProtectedLocation(pathName_)) return DoSave(std::string(), true);
  return DoSave(pathName_, true);
}

bool CKivDoc::OnFileSaveAs() {
  if (!CheckCardsAccepted(doc_res::kStrAcceptBeforeSave)) return false;
  return DoSave(std::string(), true);
}

bool CKivDoc::DoSave(const std::string& path, bool replace) {
  std::string fullPath = path;
  if (fullPath.empty()) {
    // The plain title as the window shows it: a file name with characters that
    // Windows-1252 lacks is proposed as it is, not with '?' in their place.
    const qsizetype separator = shownTitle_.lastIndexOf(QStringLiteral(" -"));
    QString proposed = separator < 0 ? shownTitle_ : shownTitle_.mid(separator + 2);
    if (!proposed.isEmpty() && !proposed.contains(QLatin1Char('.'))) {
      proposed += QLatin1Char('.') + FromWindows1252(String(doc_res::kStrKivExt));
    }
    file_dialog::Options options;
    options.save = true;
    options.filter = String(doc_res::kStrSaveFilter);
    options.proposedName = proposed;
    options.folder = SharedDocumentsRoot() + "/Corvane/Kivora";
    const file_dialog::Result chosen = file_dialog::Run(MainWindow(), options);
    if (!chosen.ok) return false;
    fullPath = chosen.path;
    if (FileNameOf(fullPath).find('.') == std::string::npos) {
      static constexpr unsigned kExtensions[] = {doc_res::kStrKivExt, doc_res::kStrTemplateExtMdt,
                                                 doc_res::kStrTemplateExtGdt, doc_res::kStrTemplateExtUdt,
                                                 doc_res::kStrKivExt};
      const int index = chosen.filterIndex >= 1 && chosen.filterIndex <= 5 ? chosen.filterIndex - 1 : 0;
      fullPath += "." + String(kExtensions[index]);
    }
    // A name the file system refuses (too long) is no existing file; the save reports it.
    std::error_code notThere;
    if (std::filesystem::exists(fullPath, notThere)) {
      if (!IsProcessElevated() && IsProtectedLocation(fullPath)) {
        ShowMessage(String(doc_res::kStrNoPermission), mb::kOk | mb::kIconExclamation, doc_res::kStrNoPermission);
        return false;
      }
      std::string prompt = String(doc_res::kStrReplace);
      const size_t at = prompt.find("%s");
      if (at != std::string::npos) prompt.replace(at, 2, file_path::Text(fullPath));
      if (Host().MessageBox(prompt, mb::kOkCancel | mb::kIconExclamation, doc_res::kStrReplace) != mb::kIdOk) {
        return false;
      }
    }
  }
  if (!IsProcessElevated() && IsProtectedLocation(fullPath)) {
    ShowMessage(String(doc_res::kStrNoPermission), mb::kOk | mb::kIconExclamation, doc_res::kStrNoPermission);
    return false;
  }
  Host().BeginWaitCursor();
  const bool saved = OnSaveDocument(fullPath);
  Host().EndWaitCursor();
  if (!saved) return false;
  if (replace && !online_) {
    pathName_ = fullPath;
    SetTitleFromPath(fullPath);
    if (CKivApp* app = CKivApp::Instance()) app->AddToRecentFileList(fullPath);
  }
  return true;
}

bool CKivDoc::ConfirmEndOfConnection() {
  CCommObj* link = Link();
  if (!device_ || !online_ || link == nullptr) return true;
  for (const HeldModeQuestions& held : kHeldModes) {
    if (!link->IsHeld(held.mode, 0)) continue;
    const unsigned question = held.endOfConnection;
    Host().Beep();
    if (Host().MessageBox(String(question), mb::kYesNo | mb::kIconQuestion, question) != mb::kIdYes) return false;
  }
  return true;
}

bool CKivDoc::SaveModified() {
  if (device_) {
    if (!Host().HasApplication()) return false;
    if (!ConfirmEndOfConnection()) return false;
    CCommObj* link = Link();
    // An offline document's operations need no transmitter: they end here, and its sheet
    // has nothing left to wait for below.
    CommitAcceptedValues();
    CKivView* first = GetDeviceView();
    CDeviceSheet* sheet = first ? first->Sheet() : nullptr;
    bool nvmWriteStarted = false;
    if (device_->IsModified() && !(link != nullptr && link->IsDirectConnected())) {
      if (Host().MessageBox(String(doc_res::kStrSaveToNvm), mb::kYesNo | mb::kIconQuestion, doc_res::kStrSaveToNvm) ==
              mb::kIdYes &&
          sheet != nullptr) {
        sheet->WriteNvm();
        nvmWriteStarted = true;
      }
    }
    // The wait is for what the answer started: the write to non-volatile memory gets up to
    // a minute. Without it nothing was started here, and an operation that was already on
    // its way gets no more than the time its reply may take: a stuck sheet would otherwise
    // hold the program for the whole minute after the user said No.
    const uint32_t limit = nvmWriteStarted ? kCloseWaitLimitMs : kRunningOperationWaitMs;
    const uint32_t start = TickCount();
    while (sheet != nullptr && sheet->WaitCount() != 0 && device_ && TicksSince(start, TickCount()) < limit) {
      if (link != nullptr) link->ServiceLink();
      device_->Poll();
      SleepMs(kCloseRoundMs);
    }
  }
  if (!modified_) return true;

  std::string name =
      !pathName_.empty() ? file_path::Text(pathName_) : !title_.empty() ? title_ : String(doc_res::kStrUntitled);
  const unsigned promptId = online_ ? doc_res::kStrSaveOnline : doc_res::kStrAskToSave;
  const int answer = Host().MessageBox(FormatText(String(promptId), name), mb::kYesNoCancel | mb::kIconExclamation,
                                       doc_res::kStrAskToSave);
  if (answer == mb::kIdCancel) return false;
  if (answer == mb::kIdNo) return true;
  if (!CheckCardsAccepted(doc_res::kStrAcceptBeforeSave)) return false;
  const bool writable = !pathName_.empty() && ::access(pathName_.c_str(), R_OK | W_OK) == 0;
  return DoSave(writable ? pathName_ : std::string(), true);
}

void CKivDoc::DeleteContents() {
  device_.reset();
  summary_.m_deviceType = doc_res::kNoType;
  if (online_) {
    if (CKivApp* app = CKivApp::Instance()) app->SetOnlineDocument(false);
  }
  itemList_.clear();
  storage_.reset();
}

// ---------------------------------------------------------------------------------------
// The device

CCommObj* CKivDoc::Link() const {
  if (CKivApp* app = CKivApp::Instance()) return app->Link();
  return CDevObj::ApplicationLink();
}

void CKivDoc::SetDevice(std::unique_ptr<CDevObj> device, uint16_t deviceType) {
  device_ = std::move(device);
  summary_.m_deviceType = device_ ? deviceType : doc_res::kNoType;
  if (device_) device_->SetStatusSink(&sink_);
}

uint16_t CKivDoc::CreateDevice(CKivView* view, const std::string& typeName) {
  for (uint16_t code = doc_res::kFirstType; code <= doc_res::kNoType; ++code) {
    const std::string name = String(code);
    if (name == "NULL" || code == doc_res::kNoType) break;
    if (name != typeName) continue;
    if (!Host().HasApplication()) return doc_res::kNoType;
    summary_.m_deviceType = code;
    device_ = NewDocumentDevice(code, &sink_, Host().LanguageCode(), online_ ? Link() : nullptr, online_);
    if (!device_) break;
    modified_ = true;
    UpdateAllViews(view, doc_res::kHintCreateSheet);
    return code;
  }
  device_.reset();
  summary_.m_deviceType = doc_res::kNoType;
  return doc_res::kNoType;
}

void CKivDoc::ClearDevice(CKivView* view) {
  modified_ = true;
  UpdateAllViews(view, doc_res::kHintDestroySheet);
  if (device_) {
    summary_.m_deviceType = doc_res::kNoType;
    device_.reset();
  }
}

std::string CKivDoc::UnshownTypeText(const std::string& typeName, const CCommObj* link) {
  if (typeName == device_commands::kUnknownType) {
    return std::string(device_commands::kTypeUnknownText) + "\n\n" + UnknownDeviceAdvice(Host(), link);
  }
  return FormatText(Host().LoadString(doc_res::kStrCreateFailed), typeName);
}

bool CKivDoc::Refresh() {
  for (;;) {
    ClearDevice(nullptr);
    std::string typeName;
    std::string reason;
    if (uploadForRefresh && uploadForRefresh(typeName)) {
      if (CreateDevice(nullptr, typeName) != doc_res::kNoType) return true;
      // The connected device is of a type no device class here builds: the window would
      // stay without a device. The refresh failed, and the question says why.
      reason = UnshownTypeText(typeName, Link()) + "\n\n";
    }
    if (CCommObj* link = Link()) link->DetachDevice();
    Host().Beep();
    if (Host().MessageBox(reason + String(doc_res::kStrRefreshFailed), mb::kRetryCancel | mb::kIconQuestion,
                          doc_res::kStrRefreshFailed) != mb::kIdRetry) {
      emit closeRequested();
      return false;
    }
  }
}

void CKivDoc::RefreshFromView(bool reactivate, int cardIndex) {
  QPointer<CKivView> view = GetDeviceView();
  if (!view) return;
  view->SetRefreshInProgress(true);
  const int card = cardIndex >= 0 ? cardIndex : view->Sheet() ? view->Sheet()->ActiveCardIndex() : 0;
  const bool refreshed = Refresh();
  if (view) {
    if (refreshed && reactivate) {
      TakeUploadedValues();
      view->OnActivateCard(card);
    }
    view->SetRefreshInProgress(false);
  }
}

void CKivDoc::TakeUploadedValues() {
  // The card made active again reads its values at once, and it shows them until it reads
  // again: what it reads must already be the uploaded values. (Made active straight after
  // the upload, a range card showed "?????" and blank units for a value it read unread.)
  // A new device object takes them from the image one step phase a poll, and a parameter
  // that needs another one's value first (the units need the tag) only in a later round of
  // its phases, after the three polls of its creation. Two more rounds let every parameter
  // take its value; a link that holds polls back for its quiet time ends them early.
  constexpr int kRounds = 2;
  constexpr int kPhasesPerRound = 4;
  for (int i = 0; i < kRounds * kPhasesPerRound && device_; ++i) {
    if (PollDevice() == parm_result::kWait) break;
  }
}

void CKivDoc::OnRefreshRequest(uintptr_t wParam) { RefreshFromView(wParam != 0); }

void CKivDoc::OnDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag) {
  if (!Host().HasApplication()) return;
  if (online_) {
    CKivApp* app = CKivApp::Instance();
    if (app != nullptr ? app->settings.statusScan != 0 : Host().OptionNumber("StatusScan", 1) != 0) {
      statusScanBits_ = status & 0xFF00;
    }
  }
  for (CKivView* view : Views()) view->OnDeviceNotify(parameterId, status, callerTag);
}

DeviceResult CKivDoc::PollDevice() {
  if (!device_) return 0;
  ++pollDepth_;
  const DeviceResult result = device_->Poll();
  --pollDepth_;
  return result;
}

void CKivDoc::Download() {
  // The download copies the values at once when it does not check the device first.
  CommitAcceptedValues();
  if (downloadDocument) downloadDocument(*this);
}

void CKivDoc::CommitAcceptedValues() {
  if (device_) device_->CompleteOfflineOperations();
}

// ---------------------------------------------------------------------------------------
// Views and title

void CKivDoc::AddView(CKivView* view) { views_.emplace_back(view); }

void CKivDoc::RemoveView(CKivView* view) {
  std::erase_if(views_, [view](const QPointer<CKivView>& held) { return held.isNull() || held == view; });
}

std::vector<CKivView*> CKivDoc::Views() const {
  std::vector<CKivView*> views;
  for (const QPointer<CKivView>& view : views_) {
    if (view) views.push_back(view);
  }
  return views;
}

CKivView* CKivDoc::GetDeviceView() const {
  const std::vector<CKivView*> views = Views();
  return views.empty() ? nullptr : views.front();
}

void CKivDoc::UpdateAllViews(CKivView* sender, int hint) {
  for (CKivView* view : Views()) {
    if (view != sender) view->OnUpdate(sender, hint);
  }
  UpdateTitle();
}

bool CKivDoc::GetTagAndType(std::string& tag, std::string& type) const {
  CKivView* view = GetDeviceView();
  if (view == nullptr || view->Sheet() == nullptr) return false;
  return view->Sheet()->GetTagText(tag) && view->Sheet()->GetDeviceTypeText(type);
}

std::string CKivDoc::GetPlainTitle() const {
  const size_t separator = title_.rfind(" -");
  return separator == std::string::npos ? title_ : title_.substr(separator + 2);
}

void CKivDoc::SetTitle(const std::string& name) {
  titleName_ = name;
  shownName_ = FromWindows1252(name);
  UpdateTitle();
}

void CKivDoc::SetTitleFromPath(const std::string& path) {
  const std::string name = FileNameOf(path);
  titleName_ = file_path::Text(name);
  shownName_ = file_path::ToQString(name);
  UpdateTitle();
}

void CKivDoc::UpdateTitle() {
  const std::string namePart = online_ ? String(doc_res::kStrOnline) : titleName_;
  const QString shownNamePart = online_ ? FromWindows1252(namePart) : shownName_;
  std::string tag;
  std::string type;
  if (GetTagAndType(tag, type)) {
    const std::string format = String(doc_res::kStrTitle);
    const std::string tagAndType = FormatText(String(doc_res::kStrTagAndType), tag, type);
    title_ = FormatText(format, tagAndType, namePart);
    // The same text with the name as shown: the format's pieces around each %2.
    shownTitle_.clear();
    for (size_t from = 0;;) {
      const size_t at = format.find("%2", from);
      shownTitle_ += FromWindows1252(FormatText(format.substr(from, at == std::string::npos ? at : at - from),
                                                tagAndType, std::string()));
      if (at == std::string::npos) break;
      shownTitle_ += shownNamePart;
      from = at + 2;
    }
  } else {
    title_ = namePart;
    shownTitle_ = shownNamePart;
  }
  emit titleChanged(shownTitle_);
}

std::string CKivDoc::String(unsigned id) const { return Host().LoadString(id); }

// ---------------------------------------------------------------------------------------
// Commands

bool CKivDoc::OnCommand(uint32_t command) {
  switch (command) {
    case kCmdSummaryInfo: OnSummaryInfo(); return true;
    case kCmdCompareWindow:
      if (IsCommandEnabled(command)) OnCompareToWindow();
      return true;
    case kCmdCompareFile: OnCompareToFile(); return true;
    case kCmdSave: OnFileSave(); return true;
    case kCmdSaveAs: OnFileSaveAs(); return true;
    default: return false;
  }
}

bool CKivDoc::IsCommandEnabled(uint32_t command) const {
  switch (command) {
    case kCmdCompareWindow: return OpenCount() > 1;
    case kCmdWriteNvm: return device_ && device_->IsModified();
    default: return true;
  }
}

void CKivDoc::OnSummaryInfo() {
  CSummaryInfoDialog dialog(summary_.m_text, MainWindow());
  if (dialog.DoModal() == dlg::kIdOk) {
    summary_.m_text = dialog.Text();
    modified_ = true;
  }
}

bool CKivDoc::CompareWith(CDevObj& other, const std::string& otherName) {
  if (!device_) return false;
  // Both sides as their cards accepted them: the other may be an offline window's device
  // object (nothing is done for one with a link).
  CommitAcceptedValues();
  other.CompleteOfflineOperations();
  if (device_->HasSameValues(other)) {
    ShowMessage(String(doc_res::kStrNoDifferences), mb::kOk | mb::kIconExclamation, doc_res::kStrNoDifferences);
    return true;
  }
  if (openCompareDocument) openCompareDocument(*device_, other, GetPlainTitle(), otherName);
  return true;
}

void CKivDoc::OnCompareToWindow() {
  if (!CheckCardsAccepted(doc_res::kStrAcceptBeforeCompare)) return;
  if (!selectCompareWindow) return;
  CDevObj* other = nullptr;
  std::string otherName;
  if (!selectCompareWindow(*this, other, otherName)) return;
  if (other == nullptr) {
    Host().Beep();
    ShowMessage(String(doc_res::kStrNoCompareSource), mb::kOk | mb::kIconExclamation, doc_res::kStrNoCompareSource);
    return;
  }
  CompareWith(*other, otherName);
}

void CKivDoc::OnCompareToFile() {
  file_dialog::Options options;
  options.filter = String(doc_res::kStrSaveFilter);
  options.mustExist = true;
  const file_dialog::Result chosen = file_dialog::Run(MainWindow(), options);
  if (!chosen.ok || !device_) return;

  // The compare takes this document's values from memory. Nothing is written: saving it
  // first, to its own file or a temporary one, would put unsaved edits over the saved file
  // without a question and clear the modified flag, and would rewrite an unchanged file.
  {
    CKivDoc other(false);
    if (other.OnOpenDocument(chosen.path) && other.Device() != nullptr) {
      CompareWith(*other.Device(), file_path::Text(chosen.path));
    }
    other.DeleteContents();
  }
}

// ---------------------------------------------------------------------------------------
// CSummaryInfoDialog

CSummaryInfoDialog::CSummaryInfoDialog(const std::string& text, QWidget* parent)
    : CGenericDialog(kTemplateId, parent), text_(text) {}

bool CSummaryInfoDialog::OnInitDialog() {
  if (auto* edit = Control<QPlainTextEdit>(kDescription)) {
    edit->setPlainText(FromWindows1252(text_).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  }
  return CGenericDialog::OnInitDialog();
}

void CSummaryInfoDialog::OnOK() {
  if (auto* edit = Control<QPlainTextEdit>(kDescription)) {
    text_ = ToWindows1252(edit->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
  }
  CGenericDialog::OnOK();
}
