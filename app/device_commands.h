#pragma once
// The application's commands that talk to a connected transmitter: Upload (identify the
// connected device and show it in the "ONLINE" document, or refresh that document), Tag
// ID (read the tag, then upload or go generic), Generic (the generic device page), the
// download of a device document, the status-scan switch, and the application's status
// sink through which the identification device object's notices reach the running
// communication dialog.
//
// There is at most one online document; the commands that would make a second one first
// refresh or close it. The identification device object is the application's
// (CKivApp::IdentificationDevice), polled by the main timer.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "core/status_sink.h"

class CCommObj;
class CDevObj;
class CGenericDialog;
class CKivApp;

// The application's status sink: a notice goes to the running communication dialog when
// one is set, else to a device document's sink, else nowhere. The setters leave at most
// one target set.
class CAppStatusSink : public CStatusSink {
 public:
  void Clear();
  void SetDialog(CGenericDialog* dialog);
  // The device document's own sink (after a download to the online generic device).
  void SetDocument(CStatusSink* documentSink);
  CGenericDialog* Dialog() const { return dialog_; }
  CStatusSink* Document() const { return document_; }

  void Notify(uint16_t parameterId, uint16_t status, uint16_t callerTag) override;

 private:
  QPointer<CGenericDialog> dialog_;
  CStatusSink* document_ = nullptr;
};

// A new identification device object (tag, transmitter type, gross status, upload) with
// that sink over the link; nullptr when it cannot be built.
std::unique_ptr<CDevObj> NewIdentificationDevice(CStatusSink* sink, CCommObj* link);

namespace device_commands {

constexpr uint32_t kCmdTagId = 32789;
constexpr uint32_t kCmdUpload = 32797;
constexpr uint32_t kCmdGenericDevice = 32814;
constexpr uint32_t kCmdModemDiagnostics = 32819;
constexpr uint32_t kCmdAboutModem = 32820;

// "Generic Device needs the interface box (Modem). It cannot be used on the direct
// interface."
constexpr unsigned kStrGenericNeedsBox = 31099;

// The type name of the generic device and the text of an unknown type.
inline constexpr const char* kGenericTypeName = "GENERIC";
inline constexpr const char* kUnknownType = "?????";
// What an upload that could not determine the device type says.
inline constexpr const char* kTypeUnknownText = "Could not determine the Device Type. Display of Online Device failed!";

// The application's status sink (one per run).
CAppStatusSink& ApplicationSink();

// What the commands need of the device documents; the device-document module fills it
// in (device_window), tests may replace it.
struct Documents {
  // A new document of the type name with frame and view; online: titled "ONLINE". False
  // when it was not created (an unknown type has been reported and the document closed).
  std::function<bool(const std::string& typeName, bool online)> create;
  // The online document's refresh in place and its frame brought to the top.
  std::function<void()> refreshOnline;
  // Closes the online document after the questions its connection's end asks (output or
  // input mode still set); false when the technician keeps it, true when it closed or there
  // was none.
  std::function<bool()> closeOnline;
  // The online document's device object; nullptr when there is no online document or it
  // has no device object (hasDocument tells which).
  std::function<CDevObj*(bool& hasDocument)> onlineDevice;
  // The device-type code of the active device document (else the first in window order);
  // 0 when none.
  std::function<uint16_t()> activeDeviceType;
  // Before a download while the online document is open: its view closes its PV
  // monitors and the document lets go of its device object (the sheet goes first).
  // Answers the online document's device-type code; 0 (nothing done) when there is no
  // online document or view, or when the source is the online document's own object.
  std::function<uint16_t(const CDevObj* source)> releaseOnline;
  // After that download: the online document is brought back by its device-type code:
  // refreshed in place with its current card, or for the generic device a fresh generic
  // device object that takes the source's values when the download succeeded.
  std::function<void(uint16_t deviceType, CDevObj& source, bool downloaded)> restoreOnline;
};
void SetDocuments(Documents documents);
const Documents& GetDocuments();

// Runs a device command (Upload, Tag ID, Generic, Modem Diagnostics, About Modem); false
// when it is not one of them. A command that is disabled now is not run (a shortcut key
// reaches here whatever the menu shows).
bool OnCommand(CKivApp& app, uint32_t command);
// Upload, Tag ID and Generic: the link's port status is 0; Modem Diagnostics and About
// Modem also need the direct interface not connected.
bool IsCommandEnabled(CKivApp& app, uint32_t command);
// The enabled state the main frame gives a menu item or toolbar button of this command:
// the device commands above, and the commands of the active device window (Download,
// Write to NVM, PV Monitor, Compare to window) by the view's and document's rules, off
// when no device window is active; Export and Import to an existing device. No value for
// any other command (the frame leaves it alone).
std::optional<bool> CommandState(CKivApp& app, uint32_t command);
// The Modem Diagnostics dialog; "Insufficient Memory..." when it cannot be shown.
void OnModemDiagnostics(CKivApp& app);

// Upload: with an online document, asks to refresh it; otherwise a new online document.
void OnUpload(CKivApp& app);
void RefreshOnlineDocument(CKivApp& app);
void UploadNewDocument(CKivApp& app);
// "Could not determine the Device Type..." with the type code the transmitter reported and
// the way on: an upload found a type no device class knows.
void ReportUnknownType(CKivApp& app);
// A fresh identification and upload for a document's refresh: true with the type name.
bool UploadForRefresh(CKivApp& app, std::string& typeName);
void OnTagId(CKivApp& app);
void OnGenericDevice(CKivApp& app);
// Refused (kStrGenericNeedsBox) on the direct interface, before anything else.
void OpenGenericDevice(CKivApp& app);
// The generic device reads and writes its rows only through the interface box: on the
// direct interface (the link connected to it) it cannot be used.
bool GenericNeedsBox(const CCommObj* link);
// A new device document of the type name; online sets the application's online note.
bool CreateDeviceDocument(CKivApp& app, const std::string& typeName, bool online);
// Closes the online document (the document's own questions first); true when no online
// document is left open, and the note is cleared then.
bool CloseOnlineDocument(CKivApp& app);
// What a command that must close the online document asks first: with the online note set,
// 31069 ("...force the ONLINE window to close..."), then the document's questions; true
// when no online document is left open, false when the technician kept it (the command
// ends).
bool AskToCloseOnlineDocument(CKivApp& app);

// The line check before a command that talks to the device ("Put loop in Manual...");
// false when the user cancelled.
bool CheckLine(CKivApp& app);
// Replaces the identification device object with a fresh one on the application's sink
// and link; false (after a beep and "Warning: Out of Memory.  Aborting process.") when
// it cannot be built.
bool RenewIdentificationDevice(CKivApp& app);

// The download of a device document (its device object; generic: the document is of the
// generic device type): the application's download-in-progress flag is set meanwhile;
// with an online document open DownloadOnline, else DownloadOffline. True on OK.
bool Download(CKivApp& app, CDevObj& source, bool generic);
// Download of a document's device object with the download dialog (generic: the generic
// download dialog), after the line check; the identification device object is deleted
// first. Answers true on OK.
bool DownloadOffline(CKivApp& app, CDevObj& source, bool generic);
// The same while the online document is open: while its transmitter is in output or input
// mode or its digital output is forced, the technician is asked first whether to clear each
// (Yes: cleared through the online document's device object before the download, which a
// failed clear stops; No: downloaded with it held; Cancel: false, nothing downloaded); the
// online document lets go of its device object for the download (releaseOnline; false when
// it cannot) and is brought back afterwards (restoreOnline). True on OK.
bool DownloadOnline(CKivApp& app, CDevObj& source, bool generic);

// Enters the device classes of the device documents (CKivDoc::NewDevice) as the download
// dialogs' factory, built online over the link with the application's language code, and
// the generic device class for its type code when no class is entered for it yet.
void InstallDeviceFactory();

// The periodic Detail Status read of the online document: on when asked and the
// StatusScan option is on. True with no online document, false without a device object.
bool SetStatusScan(CKivApp& app, bool on);

}  // namespace device_commands
