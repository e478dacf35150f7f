#include "app/device_commands.h"

#include <new>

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

namespace {

constexpr unsigned kStrOnlineClose = 31069;
constexpr unsigned kStrLoopManual = 31066;
constexpr unsigned kStrNoMemoryAbort = 31059;
constexpr unsigned kStrGenericWarning = 31095;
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
  // The ONLINE window's loop held in output mode, or a PV fed a simulated input, is said
  // as every other way off its card says it: the download goes on with it held only on
  // Yes; No keeps the window as it is and downloads nothing.
  if (!CKivDoc::ConfirmModesHeld(app.Link(), doc_res::kStrDownloadOutputMode, doc_res::kStrDownloadInputMode)) {
    return false;
  }
  const Documents& documents = GetDocuments();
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
