/*
 * Implements the device view, a scroll area inside an MDI child frame that owns its device
 * document and shows the sheet a registered factory builds for the device type, or a placeholder
 * when no factory is set. The document drives the view through OnInitialUpdate and OnUpdate hints,
 * which destroy and rebuild the sheet; frame-tick events make it poll the device. Device notices
 * go to the sheet or to the open PV monitor, commands are gated by the link's state, and
 * BuildReportLines walks the parameter ids to make report rows. The device_window functions open,
 * find and close the frames, and InstallApplicationHooks wires the online document into the device
 * commands, with releaseOnline and restoreOnline sharing one kept card index around a download.
 */
#include "app/kiv_view.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "app/child_frame.h"
#include "app/device_commands.h"
#include "app/kiv_app.h"
#include "app/kiv_doc.h"
#include "app/main_frame.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "framework/text_codec.h"

namespace {

// Resource ids of strings loaded through Host().LoadString; each is also passed as the message
// box's id.
constexpr unsigned kStrUnknownType = 31044;
constexpr unsigned kStrAcceptBeforeDownload = 31075;
constexpr unsigned kStrConfirmDownload = 31077;
constexpr unsigned kStrConfirmNvm = 31078;
constexpr unsigned kStrWizardValue = 34955;
constexpr unsigned kStrUnknownValue = 11;  // "?????"
constexpr unsigned kStrNoFlags = 32052;    // "OK"
// The device type that gets the meter-body caption choice and the extra buttons in CreateSheet.
constexpr uint16_t kTypeElvix = 32006;
// Parameter ids read from the device object: the meter body choice, the tag, the serial number,
// the two status words with flag names, and the last id the report walks.
constexpr uint16_t kMeterBodyType = 619;
constexpr uint16_t kTagId = 0;
constexpr uint16_t kSerialNumber = 19;
constexpr uint16_t kDetailStatus = 45;
constexpr uint16_t kGrossStatus = 46;
constexpr uint16_t kLastReportId = 704;
// Port status that IsCommandEnabled treats as having no interface, which disables Download.
constexpr short kNoInterface = 5;
// The Elvix sheet's captions of its second process variable's cards.
constexpr uint16_t kAbsoluteCaptions[3] = {32913, 32649, 32653};  // "AP Conf", "AP InCal", "AP OutCal"
constexpr uint16_t kGaugeCaptions[3] = {32812, 32631, 32632};     // "GP Conf", "GP InCal", "GP Outcal"
// Dynamic frame property; when true, CloseGuard lets the close through without asking the
// document.
const char* const kForceClose = "kivForceClose";

// The sheet classes live where the card module enters them (cards/card_host.h).
CKivView::SheetFactory& SheetFactoryHolder() { return device_sheet::CurrentFactory(); }

// Both monitor factories start empty; OpenPvMonitor opens nothing until SetMonitorFactories fills
// them.
CKivView::MonitorFactory& MultiMonitorFactory() {
  static CKivView::MonitorFactory factory;
  return factory;
}

CKivView::MonitorFactory& SingleMonitorFactory() {
  static CKivView::MonitorFactory factory;
  return factory;
}

// The application's link when an application instance exists, otherwise the device objects' own
// application link.
CCommObj* AppLink() {
  if (CKivApp* app = CKivApp::Instance()) return app->Link();
  return CDevObj::ApplicationLink();
}

// Shorthand for a resource string from the host.
std::string String(unsigned id) { return Host().LoadString(id); }

// Asks the document before its frame closes; a frame closed by the program itself (a
// failed creation or refresh) closes without questions.
class CloseGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Installed on each frame by device_window::Open. Ignoring the event and returning true keeps
  // the frame open when SaveModified refuses; frames without a document, or with the force
  // property set, close normally.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      auto* frame = qobject_cast<QMdiSubWindow*>(watched);
      CKivDoc* document = device_window::DocumentOf(frame);
      if (document != nullptr && !frame->property(kForceClose).toBool() && !document->SaveModified()) {
        event->ignore();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// Numbers the untitled documents ("Kiv1", "Kiv2", ...); it only grows, so closed windows' numbers
// are not reused.
int g_untitledCount = 0;

}  // namespace

// ---------------------------------------------------------------------------------------
// CPlaceholderSheet

CPlaceholderSheet::CPlaceholderSheet(uint16_t deviceType, CKivDoc* document, QWidget* parent)
    : QWidget(parent), document_(document) {
  // The layout and label are children of this widget, so they go with the sheet.
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(FromWindows1252(String(deviceType)), this);
  layout->addWidget(label);
  setMinimumSize(400, 300);
}

// The tag as the device object gives it for the view's tag; false without a document or device, or
// when the read returns nonzero.
bool CPlaceholderSheet::GetTagText(std::string& tag) const {
  if (!document_ || document_->Device() == nullptr) return false;
  return document_->Device()->ReadParameterText(kTagId, tag, 1, CKivView::kTagView) == 0;
}

// The device type's name as a resource string; false when that string is empty.
bool CPlaceholderSheet::GetDeviceTypeText(std::string& type) const {
  if (!document_) return false;
  type = String(document_->DeviceType());
  return !type.empty();
}

// ---------------------------------------------------------------------------------------
// CKivView

CKivView::CKivView(CKivDoc* document, QWidget* parent) : QScrollArea(parent), document_(document) {
  // The view becomes the document's QObject parent and one of its views, so the document lives as
  // long as this view.
  if (document != nullptr) {
    document->setParent(this);
    document->AddView(this);
  }
}

// The sheet and its monitors go first, while the document they use still exists; the view then
// unregisters and deletes the document itself.
CKivView::~CKivView() {
  DestroySheet();
  if (document_) {
    document_->RemoveView(this);
    delete document_.data();
  }
}

void CKivView::SetSheetFactory(SheetFactory factory) { SheetFactoryHolder() = std::move(factory); }

void CKivView::SetMonitorFactories(MonitorFactory multi, MonitorFactory single) {
  MultiMonitorFactory() = std::move(multi);
  SingleMonitorFactory() = std::move(single);
}

// Without a device object no sheet is built and the view stays empty.
void CKivView::OnInitialUpdate() {
  if (document_ && document_->Device() != nullptr) CreateSheet(document_->DeviceType(), document_->IsOnline());
}

// Hints from this same view are ignored, so a view that sent an update does not rebuild its own
// sheet. Create hints always destroy the old sheet first; every call repaints the viewport.
void CKivView::OnUpdate(CKivView* sender, int hint) {
  if (sender == nullptr || sender != this) {
    if (hint == doc_res::kHintDestroySheet) {
      DestroySheet();
    } else if (hint == doc_res::kHintCreateSheet || hint == doc_res::kHintOnlineCreated) {
      DestroySheet();
      if (document_ && document_->Device() != nullptr) CreateSheet(document_->DeviceType(), document_->IsOnline());
    }
  }
  viewport()->update();
}

// Sheet creation: an out-of-range type ends the application with exit code -1; a factory failure
// clears the device and leaves the view without a sheet.
bool CKivView::CreateSheet(uint16_t deviceType, bool online) {
  if (deviceType < doc_res::kFirstType || deviceType > doc_res::kLastType) {
    Host().Beep();
    Host().MessageBox(String(kStrUnknownType), mb::kOk | mb::kIconExclamation, kStrUnknownType);
    // Asks the event loop to end; the function still returns false at once.
    QCoreApplication::exit(-1);
    return false;
  }
  if (deviceType == kTypeElvix) {
    // The absolute captions are restored on every build, so a device switched back from gauge does
    // not keep the gauge captions.
    std::copy(std::begin(kAbsoluteCaptions), std::end(kAbsoluteCaptions), elvixCaptions_);
    int16_t choice = 0;
    if (document_ && document_->Device() != nullptr &&
        document_->Device()->ReadParameterChoice(kMeterBodyType, choice, 1, kTagView) == 0 && choice == 1) {
      std::copy(std::begin(kGaugeCaptions), std::end(kGaugeCaptions), elvixCaptions_);
    }
  }
  std::unique_ptr<CDeviceSheet> sheet;
  if (SheetFactoryHolder()) {
    // A registered factory decides the sheet for every type; the placeholder is only used when
    // none is registered.
    sheet = SheetFactoryHolder()(deviceType, *this, online);
  } else {
    sheet = std::make_unique<CPlaceholderSheet>(deviceType, document_, this);
  }
  // A sheet without a widget counts as a failed creation just like a null sheet.
  if (!sheet || sheet->Widget() == nullptr) {
    Host().Beep();
    Host().MessageBox(FormatText(String(doc_res::kStrCreateFailed), String(deviceType)),
                      mb::kOk | mb::kIconExclamation, doc_res::kStrCreateFailed);
    // The view is passed as the sender of the clear.
    if (document_) document_->ClearDevice(this);
    return false;
  }
  sheet_ = std::move(sheet);
  QWidget* widget = sheet_->Widget();
  // The widget takes its preferred size before the scroll area holds it, so sizeHint and
  // FitFrameToSheet see the sheet's real size.
  widget->resize(widget->sizeHint());
  setWidget(widget);
  widget->show();
  // Buttons are added after the widget is placed; the flag tells the sheet whether it is the Elvix
  // type.
  sheet_->CreateButtons(deviceType == kTypeElvix);
  FitFrameToSheet();
  if (document_) document_->UpdateTitle();
  return true;
}

// Example: a 400x300 sheet with a frame width of 1 gives 402x302, the frame on both sides of each
// axis.
QSize CKivView::sizeHint() const {
  const QWidget* sheet = widget();
  if (sheet == nullptr) return QScrollArea::sizeHint();
  const int frame = 2 * frameWidth();
  return sheet->size() + QSize(frame, frame);
}

void CKivView::FitFrameToSheet() {
  // The child frame takes the sheet's size with its decorations, within the MDI area.
  FitFrameInArea(qobject_cast<QMdiSubWindow*>(parentWidget()));
}

// Monitors close even when there is no sheet. takeWidget detaches the widget from the scroll area,
// which would otherwise delete it itself, so the unique_ptr deletes it exactly once.
void CKivView::DestroySheet() {
  ClosePvMonitors();
  if (!sheet_) return;
  takeWidget();
  sheet_.reset();
}

// The frame tick is consumed here and never reaches QScrollArea.
bool CKivView::event(QEvent* event) {
  if (event->type() == CFrameTickEvent::EventType()) {
    if (document_) document_->PollDevice();
    return true;
  }
  return QScrollArea::event(event);
}

bool CKivView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Paint) OnPrepareDC();
  return QScrollArea::viewportEvent(event);
}

bool CKivView::eventFilter(QObject* watched, QEvent* event) {
  // The sheet's drawing is the view's too: in a window fitted to its sheet the sheet covers
  // all of the viewport, which then is never painted itself. (The scroll area watches the
  // widget it holds.)
  if (event->type() == QEvent::Paint && sheet_ && watched == sheet_->Widget()) OnPrepareDC();
  return QScrollArea::eventFilter(watched, event);
}

void CKivView::OnDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag) {
  // Notices tagged for a monitor go only to that monitor and are dropped if it is closed; the
  // sheet never sees them.
  if (callerTag == kTagMultiMonitor) {
    if (multiMonitor_ != nullptr) multiMonitor_->OnDeviceNotify(parameterId, status);
    return;
  }
  if (callerTag == kTagSingleMonitor) {
    if (singleMonitor_ != nullptr) singleMonitor_->OnDeviceNotify(parameterId, status);
    return;
  }
  if (!sheet_) return;
  sheet_->OnDeviceNotify(parameterId, status, callerTag);
  // After the sheet handled the notice, with no reads still pending and an auto upload asked for,
  // one refresh is queued. The flag stops a second queue until it is cleared, and the queued call
  // runs after this notice returns.
  if (sheet_ && !refreshInProgress_ && sheet_->WaitCount() == 0 && sheet_->AutoUploadRequested()) {
    refreshInProgress_ = true;
    QMetaObject::invokeMethod(this, [this] { OnRefreshRequest(1); }, Qt::QueuedConnection);
  }
}

void CKivView::OnActivateCard(int index) {
  if (sheet_) sheet_->ActivateCard(index);
}

// Without a document the in-progress flag is cleared here so later auto uploads can queue again.
void CKivView::OnRefreshRequest(uintptr_t wParam) {
  if (document_) {
    document_->OnRefreshRequest(wParam);
  } else {
    refreshInProgress_ = false;
  }
}

// A disabled command still returns true, so it counts as handled and is not passed on; unknown
// commands return false.
bool CKivView::OnCommand(uint32_t command) {
  switch (command) {
    case kCmdDownload:
    case kCmdWriteNvm:
    case kCmdPvMonitor:
      if (!IsCommandEnabled(command)) return true;
      if (command == kCmdDownload) OnDownload();
      if (command == kCmdWriteNvm) OnWriteNvm();
      if (command == kCmdPvMonitor) OpenPvMonitor();
      return true;
    case kCmdMonitorOptions: OnMonitorOptions(); return true;
    case kCmdPrint: OnFilePrint(); return true;
    case kCmdPrintDirect: OnFilePrintDirect(); return true;
    case kCmdPrintPreview: OnFilePrintPreview(); return true;
    default: return false;
  }
}

bool CKivView::IsCommandEnabled(uint32_t command) const {
  CCommObj* link = AppLink();
  const bool online = document_ && document_->IsOnline();
  switch (command) {
    // Download only while offline, with a link whose port status is not the no-interface value.
    case kCmdDownload: return !online && link != nullptr && link->GetPortStatus() != kNoInterface;
    // Write NVM needs an online document; a missing link does not block it, a directly connected
    // one does.
    case kCmdWriteNvm: return online && !(link != nullptr && link->IsDirectConnected());
    case kCmdPvMonitor:
      // PV Monitor needs an online document, a sheet not on a calibration card and a link whose
      // port status is 0.
      return online && sheet_ && !sheet_->IsOnCalibrationCard() && link != nullptr && link->GetPortStatus() == 0;
    default: return true;
  }
}

void CKivView::OnDownload() {
  // Unaccepted card edits stop the download before the confirmation question is asked.
  if (sheet_ && sheet_->IsAnyCardModified()) {
    Host().Beep();
    Host().MessageBox(String(kStrAcceptBeforeDownload), mb::kOk | mb::kIconExclamation, kStrAcceptBeforeDownload);
    return;
  }
  if (Host().MessageBox(String(kStrConfirmDownload), mb::kYesNo | mb::kIconQuestion, kStrConfirmDownload) ==
          mb::kIdYes &&
      document_) {
    document_->Download();
  }
}

void CKivView::OnWriteNvm() {
  if (!sheet_) return;
  if (Host().MessageBox(String(kStrConfirmNvm), mb::kYesNo | mb::kIconQuestion, kStrConfirmNvm) == mb::kIdYes) {
    sheet_->WriteNvm();
  }
}

// A direct connection uses the single monitor, otherwise the multi monitor; an open one only gets
// focus. Only the multi path sets the link's PV-monitor flag.
void CKivView::OpenPvMonitor() {
  CCommObj* link = AppLink();
  if (link != nullptr && link->IsDirectConnected()) {
    if (singleMonitor_ != nullptr) {
      singleMonitor_->Widget()->setFocus();
    } else if (SingleMonitorFactory()) {
      singleMonitor_ = SingleMonitorFactory()(*this);
    }
    return;
  }
  if (multiMonitor_ != nullptr) {
    multiMonitor_->Widget()->setFocus();
  } else if (MultiMonitorFactory()) {
    multiMonitor_ = MultiMonitorFactory()(*this);
  }
  if (link != nullptr) link->pvMonitor = true;
}

// Only the two held windows are deleted; any other pointer is left alone.
void CKivView::OnPvMonitorClosed(CPvMonitorWindow* window) {
  if (window == nullptr) return;
  if (window == multiMonitor_) {
    multiMonitor_ = nullptr;
  } else if (window == singleMonitor_) {
    singleMonitor_ = nullptr;
  } else {
    return;
  }
  delete window;
  if (multiMonitor_ == nullptr && singleMonitor_ == nullptr) {
    if (CCommObj* link = AppLink()) link->pvMonitor = false;
  }
}

// Stops at the first monitor that refuses, leaving it and any later one open and held.
bool CKivView::ClosePvMonitors() {
  if (multiMonitor_ != nullptr) {
    if (!multiMonitor_->CloseMonitor()) return false;
    multiMonitor_ = nullptr;
  }
  if (singleMonitor_ != nullptr) {
    if (!singleMonitor_->CloseMonitor()) return false;
    singleMonitor_ = nullptr;
  }
  return true;
}

// ClosePvMonitors closes both windows, so after a closed multi monitor the single block finds
// nothing. Either way reopenMonitors_ marks that ResumePvMonitors should open one again.
bool CKivView::SuspendPvMonitors() {
  CCommObj* link = AppLink();
  if (multiMonitor_ != nullptr) {
    if (!ClosePvMonitors()) return false;
    reopenMonitors_ = true;
    if (link != nullptr) link->pvMonitor = false;
  }
  if (singleMonitor_ != nullptr) {
    if (!singleMonitor_->CloseMonitor()) return false;
    singleMonitor_ = nullptr;
    reopenMonitors_ = true;
  }
  return true;
}

// Reopens one monitor, chosen by the link's current connection, not necessarily the one suspended,
// and sets the PV-monitor flag for both kinds.
void CKivView::ResumePvMonitors() {
  if (!reopenMonitors_) return;
  OpenPvMonitor();
  reopenMonitors_ = false;
  if (CCommObj* link = AppLink()) link->pvMonitor = true;
}

void CKivView::OnMonitorOptions() {
  // An exception from either options call is shown in a message box; a throw from the multi
  // monitor skips the single one.
  try {
    if (multiMonitor_ != nullptr) multiMonitor_->OnOptions();
    if (singleMonitor_ != nullptr) singleMonitor_->OnOptions();
  } catch (const std::exception& exception) {
    Host().MessageBox(exception.what(), mb::kOk | mb::kIconExclamation, 0);
  }
}

// ---------------------------------------------------------------------------------------
// The device report

void CKivView::AddWrappedLines(std::vector<CReportLine>& lines, const std::string& name, const std::string& value,
                               int valueChars) {
  // Widths below 1 count as 1, so the loop always advances.
  const size_t width = static_cast<size_t>(std::max(valueChars, 1));
  std::string text = value;
  bool first = true;
  auto add = [&](std::string row) {
    lines.push_back({first ? name : std::string(), std::move(row)});
    first = false;
  };
  // Example with width 10: "abcdefghijklmno" gives "abcdefghij" and "klmno" under one name;
  // "ab\r\ncd" gives "ab" then "cd". A carriage return beyond the width first yields full-width
  // rows.
  while (!text.empty()) {
    const size_t cr = text.find('\r');
    if (cr == std::string::npos) {
      for (size_t at = 0; at < text.size(); at += width) add(text.substr(at, width));
      break;
    }
    if (cr > width) {
      add(text.substr(0, width));
      text.erase(0, width);
    } else {
      // The row ends at the carriage return; its line end is not printed.
      add(text.substr(0, cr));
      // Drops the carriage return and the one character after it, clamped to the text's end.
      text.erase(0, std::min(text.size(), cr + 2));
    }
  }
}

// Rows in parameter-id order for ids 0 to kLastReportId, skipping ids without a name or not
// listed. The tag and serial fields are refreshed as a side effect.
std::vector<CReportLine> CKivView::BuildReportLines(int valueChars) {
  std::vector<CReportLine> lines;
  CDevObj* device = document_ ? document_->Device() : nullptr;
  reportSerialKnown_ = false;
  if (device == nullptr) return lines;
  const int width = std::max(valueChars, 1);
  for (uint16_t id = 0; id <= kLastReportId; ++id) {
    std::string name;
    if (device->GetParameterName(id, name) != 0 || !device->IsListed(id)) continue;
    const bool known = CDevObj::IsValueValid(device->GetParameter(id));
    if (id == kDetailStatus || id == kGrossStatus) {
      std::vector<std::string> flags;
      device->ReadParameterFlagNames(id, flags, 0, kTagView);
      // Several flags give one row each with the name on the first; a single flag gives one row;
      // no flags give the no-flags string.
      if (flags.size() > 1) {
        for (size_t i = 0; i < flags.size(); ++i) lines.push_back({i == 0 ? name : std::string(), flags[i], known});
      } else {
        lines.push_back({name, flags.empty() ? String(kStrNoFlags) : flags.front(), known});
      }
      continue;
    }
    // The value as its card shows it: the device object's text, an empty one included (a
    // value it does not know it gives as "?????" itself); "?????" only when it gives none.
    std::string value;
    const bool read = device->ReadParameterText(id, value, 0, kTagView) == 0;
    // A failed read shows the unknown-value string and marks the row unknown even if the stored
    // value was valid.
    if (!read) value = String(kStrUnknownValue);
    const bool valueKnown = known && read;
    if (id == kTagId) reportTag_ = value;
    if (id == kSerialNumber) {
      reportSerial_ = value;
      reportSerialKnown_ = valueKnown;
    }
    // Wizard values get the wizard caption appended to the name, on the first row only.
    if (device->IsWizardValue(id)) name += "  " + String(kStrWizardValue);
    // Example with width 10: a 9-character value gives 1 and takes the single-row path with units;
    // a 10-character value gives 2 and goes through AddWrappedLines, whose rows carry no units.
    const size_t rows = value.size() / static_cast<size_t>(width) + 1;
    if (rows > 1) {
      const size_t first = lines.size();
      AddWrappedLines(lines, name, value, width);
      for (size_t i = first; i < lines.size(); ++i) lines[i].known = valueKnown;
      continue;
    }
    std::string units;
    device->GetParameterUnitsText(id, units);
    lines.push_back({name, value + " " + units, valueKnown});
  }
  return lines;
}

// ---------------------------------------------------------------------------------------
// Device windows

namespace device_window {

// The frame deletes itself on close; the view takes the released document, and CloseGuard is a
// child of the frame, so it goes with it.
QMdiSubWindow* Open(QMdiArea* area, std::unique_ptr<CKivDoc> document) {
  if (area == nullptr || !document) return nullptr;
  auto* frame = new CChildFrame();
  frame->setAttribute(Qt::WA_DeleteOnClose);
  CKivDoc* doc = document.release();
  auto* view = new CKivView(doc, frame);
  frame->setWidget(view);
  frame->installEventFilter(new CloseGuard(frame));
  QObject::connect(doc, &CKivDoc::titleChanged, frame, &QWidget::setWindowTitle);
  QObject::connect(doc, &CKivDoc::closeRequested, frame, [frame] {
    frame->setProperty(kForceClose, true);
    frame->close();
  });
  area->addSubWindow(frame);
  // Only documents without a title get a numbered one.
  if (doc->GetTitle().empty()) doc->SetTitle("Kiv" + std::to_string(++g_untitledCount));
  frame->setWindowTitle(FromWindows1252(doc->GetTitle()));
  frame->show();
  // The first sheet is built after the frame is in the area and shown, so FitFrameToSheet can size
  // it there.
  view->OnInitialUpdate();
  doc->UpdateTitle();
  return frame;
}

// The online flag is set on the application and the title is chosen before the frame opens. On an
// unknown type the frame is closed without questions and deleted later by the event loop.
CKivDoc* CreateDocument(QMdiArea* area, const std::string& typeName, bool online) {
  auto document = std::make_unique<CKivDoc>(online);
  CKivDoc* doc = document.get();
  if (online) {
    if (CKivApp* app = CKivApp::Instance()) app->SetOnlineDocument(true);
    doc->SetTitle(String(doc_res::kStrOnline));
  }
  if (Open(area, std::move(document)) == nullptr) return nullptr;
  if (doc->CreateDevice(nullptr, typeName) == doc_res::kNoType) {
    Host().Beep();
    Host().MessageBox(FormatText(String(doc_res::kStrCreateFailed), typeName), mb::kOk | mb::kIconExclamation,
                      doc_res::kStrCreateFailed);
    Close(doc);
    return nullptr;
  }
  // The online-created hint makes the view destroy and rebuild its sheet for the new device; the
  // document is then marked modified.
  doc->UpdateAllViews(nullptr, doc_res::kHintOnlineCreated);
  doc->SetModifiedFlag();
  return doc;
}

CKivDoc* OpenFile(QMdiArea* area, const std::string& path) {
  if (area == nullptr) return nullptr;
  auto document = std::make_unique<CKivDoc>(false);
  // On a failed open the unique_ptr deletes the document and no frame is made.
  if (!document->OnOpenDocument(path)) return nullptr;
  CKivDoc* doc = document.get();
  Open(area, std::move(document));
  return doc;
}

CKivView* ViewOf(QMdiSubWindow* frame) { return frame ? qobject_cast<CKivView*>(frame->widget()) : nullptr; }

CKivDoc* DocumentOf(QMdiSubWindow* frame) {
  CKivView* view = ViewOf(frame);
  return view ? view->GetDocument() : nullptr;
}

std::vector<CKivDoc*> Documents(QMdiArea* area) {
  std::vector<CKivDoc*> documents;
  if (area == nullptr) return documents;
  for (QMdiSubWindow* frame : area->subWindowList()) {
    if (CKivDoc* document = DocumentOf(frame)) documents.push_back(document);
  }
  return documents;
}

CKivDoc* FindDeviceDoc(QMdiArea* area, CKivDoc* exclude) {
  if (area == nullptr) return nullptr;
  // The active window wins unless it is the excluded one; otherwise the first in window order.
  CKivDoc* active = DocumentOf(area->activeSubWindow());
  if (active != nullptr && active != exclude) return active;
  for (CKivDoc* document : Documents(area)) {
    if (document != exclude) return document;
  }
  return nullptr;
}

namespace {

// The child frame of the document's device view; nullptr.
QMdiSubWindow* FrameOf(CKivDoc* document) {
  // The frame is the device view's parent widget; no view or a different parent gives nullptr.
  CKivView* view = document != nullptr ? document->GetDeviceView() : nullptr;
  return view ? qobject_cast<QMdiSubWindow*>(view->parentWidget()) : nullptr;
}

}  // namespace

void Close(CKivDoc* document) {
  QMdiSubWindow* frame = FrameOf(document);
  if (frame == nullptr) return;
  frame->setProperty(kForceClose, true);
  frame->close();
}

void CloseNow(CKivDoc* document) {
  QMdiSubWindow* frame = FrameOf(document);
  if (frame == nullptr) return;
  Close(document);
  // A closed frame is otherwise deleted by the event loop, and with it the document's
  // device object, which then lets go of the link after the next device objects took it.
  delete frame;
}

CKivDoc* FindOnlineDoc(QMdiArea* area) {
  for (CKivDoc* document : Documents(area)) {
    if (document->IsOnline()) return document;
  }
  return nullptr;
}

void InstallApplicationHooks(CKivApp& app) {
  CKivApp* application = &app;
  // The area is looked up on every call, so the hooks follow the current main frame.
  auto area = [application] { return application->MainFrame() ? application->MainFrame()->MdiArea() : nullptr; };
  device_commands::Documents documents;
  documents.create = [area](const std::string& typeName, bool online) {
    return CreateDocument(area(), typeName, online) != nullptr;
  };
  documents.refreshOnline = [area, application] {
    CKivDoc* document = FindOnlineDoc(area());
    if (document == nullptr) return;
    // RefreshFromView may close the document, so the QPointer is checked before the frame is
    // raised.
    QPointer<CKivDoc> held(document);
    document->RefreshFromView(true);
    if (held && held->GetDeviceView() != nullptr && application->MainFrame() != nullptr) {
      application->MainFrame()->BringChildToTop(qobject_cast<QMdiSubWindow*>(held->GetDeviceView()->parentWidget()));
    }
  };
  documents.closeOnline = [area] {
    CKivDoc* document = FindOnlineDoc(area());
    // No online document means nothing keeps the command from going on.
    if (document == nullptr) return true;
    // Closed by a command, the window ends the connection as its own close does: a loop left
    // in output or input mode is said, and No keeps the window (and the command ends).
    if (!document->ConfirmEndOfConnection()) return false;
    // The command that closes it makes the next device objects on the link at once.
    CloseNow(document);
    return true;
  };
  // hasDocument tells an online document without a device apart from no online document at all.
  documents.onlineDevice = [area](bool& hasDocument) -> CDevObj* {
    CKivDoc* document = FindOnlineDoc(area());
    hasDocument = document != nullptr;
    return document ? document->Device() : nullptr;
  };
  documents.activeDeviceType = [area]() -> uint16_t {
    // The active device document is the one whose download is running.
    const CKivDoc* document = FindDeviceDoc(area());
    return document != nullptr ? document->DeviceType() : 0;
  };
  // The online view's card while its sheet is gone for a download.
  auto keptCard = std::make_shared<int>(-1);
  // Keeps the card, closes the monitors and clears the online document's device, returning its
  // type; 0 means nothing was released.
  documents.releaseOnline = [area, keptCard](const CDevObj* source) -> uint16_t {
    CKivDoc* document = FindOnlineDoc(area());
    CKivView* view = document != nullptr ? document->GetDeviceView() : nullptr;
    // The source's own object must live through the download.
    if (view == nullptr || document->Device() == source) return 0;
    *keptCard = view->Sheet() != nullptr ? view->Sheet()->ActiveCardIndex() : -1;
    view->ClosePvMonitors();
    const uint16_t type = document->DeviceType();
    document->ClearDevice(nullptr);
    return type;
  };
  documents.restoreOnline = [area, application, keptCard](uint16_t deviceType, CDevObj& source, bool downloaded) {
    CKivDoc* document = FindOnlineDoc(area());
    // The kept index is reset to -1 on every restore, even when no online document is left.
    const int card = std::exchange(*keptCard, -1);
    if (document == nullptr) return;
    if (deviceType != doc_res::kGenericType) {
      // The sheet went before the download: the card it showed was kept.
      document->RefreshFromView(true, card);
      return;
    }
    // A generic device reads nothing at an upload: a fresh object takes the values
    // that were downloaded.
    std::unique_ptr<CDevObj> device = CKivDoc::NewDevice(doc_res::kGenericType, &device_commands::ApplicationSink(),
                                                         Host().LanguageCode(), application->Link(), true);
    if (!device) return;
    // Only a completed download copies the source's values into the new object.
    if (downloaded) *device = source;
    document->SetDevice(std::move(device), doc_res::kGenericType);
    document->UpdateAllViews(nullptr, doc_res::kHintCreateSheet);
  };
  device_commands::SetDocuments(std::move(documents));
  device_commands::InstallDeviceFactory();
  // The document's refresh and download hooks call into the device commands with this application.
  CKivDoc::uploadForRefresh = [application](std::string& typeName) {
    return device_commands::UploadForRefresh(*application, typeName);
  };
  CKivDoc::downloadDocument = [application](CKivDoc& document) {
    if (document.Device() != nullptr) {
      device_commands::Download(*application, *document.Device(), document.DeviceType() == doc_res::kGenericType);
    }
  };
}

}  // namespace device_window
