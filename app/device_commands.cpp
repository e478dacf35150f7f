#include "app/device_commands.h"

#include <new>
#include <string>
#include <vector>

#include <QMdiArea>

#include "app/app_messages.h"
#include "app/comm_dialogs.h"
#include "app/file_commands.h"
#include "framework/generic_dialog.h"
#include "app/kiv_app.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "framework/message_service.h"
#include "app/modem_diag_dialog.h"
#include "app/view_tag_dialog.h"
#include "catalogue/dev_obj_gen.h"
#include "catalogue/generic_device.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "core/stringx.h"
#include "platform/clock.h"

namespace {

constexpr unsigned kStrOnlineClose = 31069;
constexpr unsigned kStrLoopManual = 31066;
constexpr unsigned kStrNoMemoryAbort = 31059;
constexpr unsigned kStrGenericWarning = 31095;
constexpr unsigned kStrClearFailed = 31249;        // "%1\n\nNothing was downloaded."
constexpr unsigned kStrClearUnanswered = 31250;    // "The transmitter has not answered %1.  Nothing ..."
// The longest a release before a download is waited for: far beyond the link's own time-outs,
// which end an unanswered write long before.
constexpr uint32_t kReleaseWaitMs = 60000;
constexpr uint32_t kReleaseRoundMs = 50;
constexpr uint16_t kGenericType = 32007;
constexpr uint16_t kIdDetailStatus = 45;
constexpr short kLineClean = 5;
constexpr short kAnalogBox = 1;

device_commands::Documents& DocumentHooks() {
  static device_commands::Documents documents;
  return documents;
}

// The box message of a string, its id as help id.
int Ask(CKivApp& app, unsigned stringId, unsigned style) {
  return app.MessageBox(app.LoadString(stringId), style, stringId);
}

// Runs a communication dialog with the application's sink pointed at it; -1 gives 31071.
int RunWithSink(CKivApp& app, CGenericDialog& dialog) {
  device_commands::ApplicationSink().SetDialog(&dialog);
  const int result = dialog.DoModal();
  device_commands::ApplicationSink().Clear();
  if (result == kiv::MessageService::kNotShown) ReportNoMemory(app);
  return result;
}

// Runs the download dialog on the source (the generic one for a generic device).
int RunDownloadDialog(CKivApp& app, CDevObj& source, bool generic) {
  if (generic) {
    CGenericDownloadProgressDialog dialog(&source, app.MainFrame());
    return RunWithSink(app, dialog);
  }
  CDownloadProgressDialog dialog(&source, app.MainFrame());
  return RunWithSink(app, dialog);
}

// Before a download into the transmitter of the ONLINE window: for each mode the link reports
// it holding, a beep and the question whether to clear it first (Yes/No/Cancel, its id as
// help id). False on Cancel (or the box closed); else the modes answered Yes are in clear.
bool AskClearBeforeDownload(CKivApp& app, std::vector<HeldMode>& clear) {
  const CCommObj* link = app.Link();
  if (link == nullptr) return true;
  for (const HeldModeQuestions& held : kHeldModes) {
    if (!link->IsHeld(held.mode, 0)) continue;
    app.Beep();
    const int answer = Ask(app, held.beforeDownload, mb::kYesNoCancel | mb::kIconQuestion);
    if (answer == mb::kIdYes) {
      clear.push_back(held.mode);
    } else if (answer != mb::kIdNo) {
      return false;
    }
  }
  return true;
}

// Stands between a device object and its sink while one write is awaited, and keeps that
// write's notice: the download says a failed clear itself, with what it means for the
// download, in one message (the ONLINE window's sheet would say it again), and after a good
// one the window lets go of its device object for the download at once. Every other notice
// goes on to the sink.
class CAwaitedWrite : public CStatusSink {
 public:
  CAwaitedWrite(CDevObj& device, uint16_t id) : device_(device), sink_(device.GetStatusSink()), id_(id) {
    device_.SetStatusSink(this);
  }
  ~CAwaitedWrite() override { device_.SetStatusSink(sink_); }
  CAwaitedWrite(const CAwaitedWrite&) = delete;
  CAwaitedWrite& operator=(const CAwaitedWrite&) = delete;

  void Notify(uint16_t parameterId, uint16_t status, uint16_t callerTag) override {
    if (!reported_ && parameterId == id_ && callerTag == kCallerTag && (status & op_status::kWrite) != 0) {
      reported_ = true;
      status_ = status;
      return;
    }
    if (sink_ != nullptr) sink_->Notify(parameterId, status, callerTag);
  }
  bool Reported() const { return reported_; }
  uint16_t Status() const { return status_; }

  static constexpr uint16_t kCallerTag = CKivView::kTagView;

 private:
  CDevObj& device_;
  CStatusSink* sink_;
  uint16_t id_;
  bool reported_ = false;
  uint16_t status_ = 0;
};

// Writes the commands that clear the modes (CDevObj::ReleasesOfHeld: what the calibration
// cards' Clear buttons write) through the ONLINE window's device object, one after the
// other, each awaited: the link serviced and the object polled until the transmitter's
// answer is reported, for at most kReleaseWaitMs. False, after the message that names the
// failure and says nothing was downloaded, at the first that fails or goes unanswered.
bool ClearBeforeDownload(CKivApp& app, CDevObj& device, const std::vector<HeldMode>& modes) {
  CCommObj* link = device.GetLink();
  for (const HeldMode mode : modes) {
    for (const uint16_t id : device.ReleasesOfHeld(mode)) {
      CAwaitedWrite write(device, id);
      uint16_t status = device.WriteParameterCommand(id, 0, 0, CAwaitedWrite::kCallerTag);
      if (status == 0) {
        app.BeginWaitCursor();
        const uint32_t start = TickCount();
        while (!write.Reported() && TicksSince(start, TickCount()) < kReleaseWaitMs) {
          if (link != nullptr) link->ServiceLink();
          device.Poll();
          if (!write.Reported()) SleepMs(kReleaseRoundMs);
        }
        app.EndWaitCursor();
        if (!write.Reported()) {
          app.Beep();
          app.MessageBox(FormatText(app.LoadString(kStrClearUnanswered), device.ValueName(id)),
                         mb::kOk | mb::kIconExclamation, kStrClearUnanswered);
          return false;
        }
        status = write.Status();
      }
      if ((status & op_status::kResultMask) != 0) {
        std::string failure;
        device.FormatDeviceError(id, status, failure);
        app.Beep();
        app.MessageBox(FormatText(app.LoadString(kStrClearFailed), failure), mb::kOk | mb::kIconExclamation,
                       kStrClearFailed);
        return false;
      }
    }
  }
  return true;
}

// The link paces its reads for a download while one runs.
void BeginDownloadPacing(CCommObj* link) {
  if (!link) return;
  link->downloadActive = true;
  link->emptyReadCount = 0;
}

// The pacing state of the download ends with it; the 10000 ms extension only when asked.
void EndDownloadPacing(CCommObj* link, bool endLongExtension) {
  if (!link) return;
  link->downloadActive = false;
  link->quietAsked = false;
  link->extra2000 = false;
  if (endLongExtension) link->extra10000 = false;
  link->emptyReadCount = 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CAppStatusSink

void CAppStatusSink::Clear() {
  dialog_ = nullptr;
  document_ = nullptr;
}

void CAppStatusSink::SetDialog(CGenericDialog* dialog) {
  Clear();
  dialog_ = dialog;
}

void CAppStatusSink::SetDocument(CStatusSink* documentSink) {
  Clear();
  document_ = documentSink;
}

void CAppStatusSink::Notify(uint16_t parameterId, uint16_t status, uint16_t callerTag) {
  if (dialog_) {
    dialog_->OnOperationComplete(parameterId, status);
  } else if (document_) {
    document_->Notify(parameterId, status, callerTag);
  }
}

std::unique_ptr<CDevObj> NewIdentificationDevice(CStatusSink* sink, CCommObj* link) {
  return std::unique_ptr<CDevObj>(new (std::nothrow) CDevObjGen(sink, link, false));
}

namespace device_commands {

CAppStatusSink& ApplicationSink() {
  static CAppStatusSink sink;
  return sink;
}

void SetDocuments(Documents documents) { DocumentHooks() = std::move(documents); }
const Documents& GetDocuments() { return DocumentHooks(); }

bool OnCommand(CKivApp& app, uint32_t command) {
  switch (command) {
    case kCmdUpload:
    case kCmdTagId:
    case kCmdGenericDevice:
    case kCmdModemDiagnostics:
    case kCmdAboutModem: break;
    default: return false;
  }
  // A disabled command is not run: a device object built while the interface is not
  // usable is not attached to the link, and its upload could only fail.
  if (!IsCommandEnabled(app, command)) return true;
  switch (command) {
    case kCmdUpload: OnUpload(app); break;
    case kCmdTagId: OnTagId(app); break;
    case kCmdGenericDevice: OnGenericDevice(app); break;
    case kCmdModemDiagnostics: OnModemDiagnostics(app); break;
    case kCmdAboutModem: app.OnAboutModem(); break;
    default: break;
  }
  return true;
}

std::optional<bool> CommandState(CKivApp& app, uint32_t command) {
  switch (command) {
    case kCmdUpload:
    case kCmdTagId:
    case kCmdGenericDevice:
    case kCmdModemDiagnostics:
    case kCmdAboutModem: return IsCommandEnabled(app, command);
    case file_commands::kCmdExport:
    case file_commands::kCmdImportExisting: return file_commands::IsCommandEnabled(app, command);
    case CKivView::kCmdDownload:
    case CKivView::kCmdWriteNvm:
    case CKivView::kCmdPvMonitor:
    case CKivDoc::kCmdCompareWindow: {
      // Commands of the active device window: none is active, nothing would run them.
      QMdiArea* area = app.MainFrame() ? app.MainFrame()->MdiArea() : nullptr;
      if (device_window::ViewOf(area ? area->activeSubWindow() : nullptr) == nullptr) return false;
      return file_commands::IsCommandEnabled(app, command);
    }
    default: return std::nullopt;
  }
}

void OnModemDiagnostics(CKivApp& app) {
  CModemDiagDlg dialog(app.MainFrame(), app.Link());
  if (dialog.DoModal() == kiv::MessageService::kNotShown) ReportNoMemory(app);
}

bool IsCommandEnabled(CKivApp& app, uint32_t command) {
  CCommObj* link = app.Link();
  const bool usable = link && link->GetPortStatus() == 0;
  switch (command) {
    case kCmdUpload:
    case kCmdTagId:
    case kCmdGenericDevice: return usable;
    case kCmdModemDiagnostics:
    case kCmdAboutModem: return usable && !link->IsDirectConnected();
    default: return false;
  }
}

bool CheckLine(CKivApp& app) {
  CCommObj* link = app.Link();
  if (!link) return true;
  bool ask = false;
  if (link->BoxPresent()) {
    ask = link->GetModemMode() == kAnalogBox;
  } else if (link->DirectPresent()) {
    ask = link->CheckLineErrors() != kLineClean;
  }
  if (!ask) return true;
  return Ask(app, kStrLoopManual, mb::kOkCancel | mb::kIconExclamation) == mb::kIdOk;
}

bool RenewIdentificationDevice(CKivApp& app) {
  app.SetIdentificationDevice(nullptr);
  std::unique_ptr<CDevObj> device = NewIdentificationDevice(&ApplicationSink(), app.Link());
  if (!device) {
    app.Beep();
    Ask(app, kStrNoMemoryAbort, mb::kIconExclamation);
    return false;
  }
  app.SetIdentificationDevice(std::move(device));
  return true;
}

bool CreateDeviceDocument(CKivApp& app, const std::string& typeName, bool online) {
  const Documents& documents = GetDocuments();
  if (!documents.create) return false;
  const bool created = documents.create(typeName, online);
  if (created && online) app.SetOnlineDocument(true);
  return created;
}

bool CloseOnlineDocument(CKivApp& app) {
  const Documents& documents = GetDocuments();
  const bool closed = !documents.closeOnline || documents.closeOnline();
  if (closed) app.SetOnlineDocument(false);
  return closed;
}

bool AskToCloseOnlineDocument(CKivApp& app) {
  if (!app.OnlineDocument()) return true;
  return Ask(app, kStrOnlineClose, mb::kYesNo) == mb::kIdYes && CloseOnlineDocument(app);
}

void OnUpload(CKivApp& app) {
  if (app.OnlineDocument()) {
    if (Ask(app, kStrOnlineClose, mb::kYesNo) == mb::kIdYes) RefreshOnlineDocument(app);
    return;
  }
  UploadNewDocument(app);
}

void RefreshOnlineDocument(CKivApp& /*app*/) {
  if (const auto& refresh = GetDocuments().refreshOnline) refresh();
}

void UploadNewDocument(CKivApp& app) {
  if (!CheckLine(app)) return;
  if (!RenewIdentificationDevice(app)) return;
  CUploadProgressDialog dialog(app.IdentificationDevice(), app.MainFrame());
  const int result = RunWithSink(app, dialog);
  app.SetIdentificationDevice(nullptr);
  ApplicationSink().Clear();
  if (result != dlg::kIdOk) return;
  app.Beep();
  if (dialog.ResultText() == kUnknownType) {
    ReportUnknownType(app);
    return;
  }
  CreateDeviceDocument(app, dialog.ResultText(), true);
}

void ReportUnknownType(CKivApp& app) {
  // The plain box, and what the transmitter reported and the way on.
  app.MessageBox(std::string(kTypeUnknownText) + "\n\n" + UnknownDeviceAdvice(app, app.Link()), mb::kOk, 0);
}

bool UploadForRefresh(CKivApp& app, std::string& typeName) {
  if (!RenewIdentificationDevice(app)) return false;
  CUploadProgressDialog dialog(app.IdentificationDevice(), app.MainFrame());
  const int result = RunWithSink(app, dialog);
  ApplicationSink().Clear();
  if (result != dlg::kIdOk) return false;
  typeName = dialog.ResultText();
  app.Beep();
  return true;
}

void OnTagId(CKivApp& app) {
  if (!AskToCloseOnlineDocument(app)) return;
  if (!CheckLine(app)) return;
  if (!RenewIdentificationDevice(app)) return;
  for (;;) {
    CViewTagDialog dialog(app.MainFrame());
    dialog.SetDevice(app.IdentificationDevice());
    ApplicationSink().SetDialog(&dialog);
    const int result = dialog.DoModal();
    if (result == CViewTagDialog::kResultTagId) {
      dialog.ClearTypeText();
      continue;  // read the tag again
    }
    app.SetIdentificationDevice(nullptr);
    ApplicationSink().Clear();
    if (result == dlg::kIdOk) {
      // An upload whose type no device class knows opens no window; the technician is told
      // why, as after the Upload command, instead of the Upload button seeming to do nothing.
      if (dialog.TypeText() != kUnknownType) {
        CreateDeviceDocument(app, dialog.TypeText(), true);
      } else {
        ReportUnknownType(app);
      }
    } else if (result == CViewTagDialog::kResultGeneric) {
      OpenGenericDevice(app);
    } else if (result == kiv::MessageService::kNotShown) {
      ReportNoMemory(app);
    }
    return;
  }
}

void OnGenericDevice(CKivApp& app) { OpenGenericDevice(app); }

bool GenericNeedsBox(const CCommObj* link) { return link != nullptr && link->IsDirectConnected(); }

void OpenGenericDevice(CKivApp& app) {
  // The direct interface carries only the first four bytes of a row request, which no
  // transmitter answers: the generic page would show no value and its uploads fail. The
  // command is refused before the online window is closed.
  if (GenericNeedsBox(app.Link())) {
    app.Beep();
    Ask(app, kStrGenericNeedsBox, mb::kOk | mb::kIconExclamation);
    return;
  }
  if (Ask(app, kStrGenericWarning, mb::kOkCancel | mb::kIconExclamation) != mb::kIdOk) return;
  if (!AskToCloseOnlineDocument(app)) return;
  if (!CheckLine(app)) return;
  app.SetIdentificationDevice(nullptr);
  std::unique_ptr<CDevObj> generic = CDownloadProgressDialog::CreateDevice(kGenericType);
  if (!generic) {
    ReportNoMemory(app);
    ApplicationSink().Clear();
    return;
  }
  // The generic device object stays as the identification device object; the document
  // builds its own.
  app.SetIdentificationDevice(std::move(generic));
  CreateDeviceDocument(app, kGenericTypeName, true);
}

bool Download(CKivApp& app, CDevObj& source, bool generic) {
  app.SetDownloadInProgress(true);
  const bool done = app.OnlineDocument() ? DownloadOnline(app, source, generic) : DownloadOffline(app, source, generic);
  app.SetDownloadInProgress(false);
  return done;
}

bool DownloadOffline(CKivApp& app, CDevObj& source, bool generic) {
  if (!CheckLine(app)) return false;
  app.SetIdentificationDevice(nullptr);
  CCommObj* link = app.Link();
  BeginDownloadPacing(link);
  const int result = RunDownloadDialog(app, source, generic);
  if (result == dlg::kIdOk) app.Beep();
  EndDownloadPacing(link, true);
  return result == dlg::kIdOk;
}

bool DownloadOnline(CKivApp& app, CDevObj& source, bool generic) {
  const Documents& documents = GetDocuments();
  // What a card left the ONLINE window's transmitter holding (the loop at a fixed current,
  // a PV fed a simulated input, a forced contact) is said as Cancel on that card says it,
  // with the offer to clear it: Yes clears it first and downloads only once the transmitter
  // has taken the clear; No downloads with it held; Cancel downloads nothing and keeps the
  // window as it is. (The window's own object is never downloaded here: nothing to ask.)
  bool hasDocument = false;
  CDevObj* online = documents.onlineDevice ? documents.onlineDevice(hasDocument) : nullptr;
  if (online != nullptr && online != &source) {
    std::vector<HeldMode> clear;
    if (!AskClearBeforeDownload(app, clear)) return false;
    if (!ClearBeforeDownload(app, *online, clear)) return false;
  }
  const uint16_t onlineType = documents.releaseOnline ? documents.releaseOnline(&source) : 0;
  if (onlineType == 0) return false;
  CCommObj* link = app.Link();
  BeginDownloadPacing(link);
  const bool downloaded = RunDownloadDialog(app, source, generic) == dlg::kIdOk;
  if (documents.restoreOnline) documents.restoreOnline(onlineType, source, downloaded);
  // The 10000 ms extension stays as the download left it.
  EndDownloadPacing(link, false);
  return downloaded;
}

void InstallDeviceFactory() {
  if (!CKivDoc::HasDeviceFactory(kGenericType)) {
    CKivDoc::RegisterDeviceFactory(
        kGenericType, [](CStatusSink* sink, int /*languageCode*/, CCommObj* link, bool /*online*/) {
          return std::unique_ptr<CDevObj>(new (std::nothrow) CGenDevObj(sink, link, false));
        });
  }
  CDownloadProgressDialog::SetDeviceFactory([](uint16_t deviceType, CStatusSink* sink, CCommObj* link) {
    return CKivDoc::NewDevice(deviceType, sink, Host().LanguageCode(), link, true);
  });
}

bool SetStatusScan(CKivApp& app, bool on) {
  const auto& onlineDevice = GetDocuments().onlineDevice;
  if (!onlineDevice) return true;
  bool hasDocument = false;
  CDevObj* device = onlineDevice(hasDocument);
  if (!hasDocument) return true;
  if (!device) return false;
  return device->SetPeriodicRead(kIdDetailStatus, on && app.settings.statusScan != 0) == 0;
}

}  // namespace device_commands
