#pragma once
// The device view: the scrolling window of a device document. It hosts the device's tab
// sheet (chosen by device type), polls the document's device object on every main-timer
// tick, passes the device notices on to the sheet or to an open PV monitor, carries the
// Download, Write NVM and PV Monitor commands, and builds the printed device report.
//
// The sheet is reached only through CDeviceSheet (cards/card_host.h), the interface the
// device sheets implement; until a sheet class for a device type is entered (SetSheetFactory), the
// view shows a plain placeholder sheet for it.

#include <QFont>
#include <QScrollArea>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kiv_doc.h"
#include "cards/card_host.h"

class CKivApp;
class QMdiArea;
class QMdiSubWindow;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

// The sheet shown for a device type whose sheet classes are not part of the program: the
// type name, and the tag and type read from the device object.
class CPlaceholderSheet : public QWidget, public CDeviceSheet {
  Q_OBJECT

 public:
  CPlaceholderSheet(uint16_t deviceType, CKivDoc* document, QWidget* parent);

  QWidget* Widget() override { return this; }
  int WaitCount() const override { return 0; }
  bool IsAnyCardModified() const override { return false; }
  bool IsOnCalibrationCard() const override { return false; }
  void WriteNvm() override {}
  void OnDeviceNotify(uint16_t, uint16_t, uint16_t) override {}
  bool GetTagText(std::string& tag) const override;
  bool GetDeviceTypeText(std::string& type) const override;
  bool AutoUploadRequested() const override { return false; }
  void ClearAutoUpload() override {}
  int ActiveCardIndex() const override { return 0; }
  void ActivateCard(int) override {}
  void CreateButtons(bool) override {}
  void ShowDiagnostics() override {}

 private:
  QPointer<CKivDoc> document_;
};

// A PV monitor window as the view drives it. A window the user closes tells its view
// (CKivView::OnPvMonitorClosed), which then forgets and deletes it.
class CPvMonitorWindow {
 public:
  virtual ~CPvMonitorWindow() = default;
  virtual QWidget* Widget() = 0;
  virtual void OnDeviceNotify(uint16_t parameterId, uint16_t status) = 0;
  // Closes and destroys the window; false when it refuses.
  virtual bool CloseMonitor() = 0;
  virtual void OnOptions() = 0;
};

// One row of the device report: a name (empty on continuation rows) and a value. known:
// the device object knows the value (as read from the transmitter, or as the document holds
// it); false for one it does not know ("?????"), has not read, does not have or cannot give.
struct CReportLine {
  std::string name;
  std::string value;
  bool known = true;
  bool operator==(const CReportLine&) const = default;
};

class CKivView : public QScrollArea {
  Q_OBJECT

 public:
  // Builds a sheet for a device type: (code, view, online flag). nullptr when the sheet
  // window cannot be created.
  using SheetFactory = device_sheet::Factory;
  using MonitorFactory = std::function<CPvMonitorWindow*(CKivView& view)>;

  static constexpr uint32_t kCmdDownload = 32792;
  static constexpr uint32_t kCmdWriteNvm = 32796;
  static constexpr uint32_t kCmdPvMonitor = 32802;
  static constexpr uint32_t kCmdMonitorOptions = 32809;
  static constexpr uint16_t kTagMultiMonitor = 14;
  static constexpr uint16_t kTagSingleMonitor = 41;
  static constexpr uint16_t kTagView = 3;

  explicit CKivView(CKivDoc* document, QWidget* parent = nullptr);
  ~CKivView() override;

  CKivDoc* GetDocument() const { return document_; }
  CDeviceSheet* Sheet() const { return sheet_.get(); }

  // Sheet classes by device type (the device-sheet module enters them).
  static void SetSheetFactory(SheetFactory factory);
  // The two PV monitor windows (the monitor module enters them).
  static void SetMonitorFactories(MonitorFactory multi, MonitorFactory single);

  void OnInitialUpdate();
  void OnUpdate(CKivView* sender, int hint);
  // Creates the sheet of the device type; false when it could not be created (the
  // document's device is then cleared). An unknown type ends the program (exit -1).
  bool CreateSheet(uint16_t deviceType, bool online);
  void DestroySheet();
  virtual void OnDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag);
  // WM_USER+13: makes that card of the sheet active.
  void OnActivateCard(int index);
  void OnRefreshRequest(uintptr_t wParam);
  bool RefreshInProgress() const { return refreshInProgress_; }
  void SetRefreshInProgress(bool on) { refreshInProgress_ = on; }

  // Commands.
  bool OnCommand(uint32_t command);
  bool IsCommandEnabled(uint32_t command) const;
  void OnDownload();
  void OnWriteNvm();
  void OpenPvMonitor();
  // A monitor window the user closed: the view forgets and deletes it; with no monitor
  // left open, the link's PV-monitor flag is cleared. Nothing for a window it does not hold.
  void OnPvMonitorClosed(CPvMonitorWindow* window);
  CPvMonitorWindow* MultiMonitor() const { return multiMonitor_; }
  CPvMonitorWindow* SingleMonitor() const { return singleMonitor_; }
  bool ClosePvMonitors();
  bool SuspendPvMonitors();
  void ResumePvMonitors();
  void OnMonitorOptions();

  // The Elvix sheet's card captions of the second process variable (set before that
  // sheet is built).
  uint16_t ElvixCaption(int index) const { return elvixCaptions_[index]; }

  // --- The device report -------------------------------------------------------------
  // The report rows of the document's device with valueChars characters per value row;
  // also captures the tag and serial-number texts, and whether the serial number is known.
  std::vector<CReportLine> BuildReportLines(int valueChars);
  // Cuts a long value into rows (the name only on the first).
  static void AddWrappedLines(std::vector<CReportLine>& lines, const std::string& name,
                              const std::string& value, int valueChars);
  const std::string& ReportTag() const { return reportTag_; }
  const std::string& ReportSerialNumber() const { return reportSerial_; }

  // --- Printing the device report ------------------------------------------------------
  static constexpr uint32_t kCmdPrint = 57607;
  static constexpr uint32_t kCmdPrintDirect = 57608;
  static constexpr uint32_t kCmdPrintPreview = 57609;
  // The calibration certificate shows this many values of the calibration block.
  static constexpr int kCalibrationValues = 22;

  // What begin printing works out, in device pixels of the printer.
  struct ReportLayout {
    int pageWidth = 0;
    int pageHeight = 0;
    int margin = 0;           // page width / 10
    int innerOffset = 0;      // margin / 10
    int titleLineHeight = 0;  // title font height + external leading
    int titleX = 0;           // "Kivora Database Report" centred
    int calibrationTitleX = 0;  // "Calibration Report" centred
    int rowHeight = 0;        // two body text heights
    int textHeight = 0;       // one body text height
    int bodyCharWidth = 0;
    int valueChars = 1;       // value characters per row
    int linesPerPage = 1;
    int pageCount = 1;
    // Index of the report line that starts the calibration block (-1: no certificate).
    int firstCalibrationLine = -1;
  };

  // Print and preview are refused (after a beep and "You must accept changes before you
  // can print or preview.") while a card holds unaccepted edits.
  bool OnPreparePrinting();
  // Fonts, page metrics and report lines for that printer.
  void OnBeginPrinting(QPaintDevice& device);
  // Every drawing of the view and every printed page: the interface-box checks may run
  // again (after a failed read had stopped them).
  void OnPrepareDC();
  // Page n (1-based): the header, then that page's rows, or on the certificate page the
  // calibration certificate.
  void OnPrint(QPainter& painter, int page);
  void OnEndPrinting();
  // The whole protocol on a paged device (printer, PDF writer, preview); the pages printed.
  int PrintTo(QPagedPaintDevice& device);
  void OnFilePrint();
  void OnFilePrintDirect();
  void OnFilePrintPreview();
  const ReportLayout& Layout() const { return layout_; }
  const std::vector<CReportLine>& ReportLines() const { return reportLines_; }
  bool HasReportFonts() const { return titleFont_.has_value(); }
  // Whether page n is the calibration certificate.
  bool IsCalibrationPage(int page) const;

  // The sheet's size with the view's frame: the child frame opens at it.
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Sizes the MDI child to the sheet, within the MDI area.
  void FitFrameToSheet();
  // The page header; answers the y where the body starts.
  int PrintPageHeader(QPainter& painter, int page, bool calibrationPage);
  // One report row's frame: the edges and the divider from the previous row's bottom to
  // three quarters of a row below the text, and the rule across at that height.
  int DrawRowFrame(QPainter& painter, int previousBottom, int textTop);
  void PrintCalibrationCertificate(QPainter& painter, int y);
  QPaintDevice* printDevice_ = nullptr;
  ReportLayout layout_;
  std::vector<CReportLine> reportLines_;
  std::optional<QFont> titleFont_;
  std::optional<QFont> headerFont_;
  std::optional<QFont> bodyFont_;
  std::optional<QFont> italicFont_;

  QPointer<CKivDoc> document_;
  std::unique_ptr<CDeviceSheet> sheet_;
  CPvMonitorWindow* multiMonitor_ = nullptr;
  CPvMonitorWindow* singleMonitor_ = nullptr;
  bool refreshInProgress_ = false;
  bool reopenMonitors_ = false;
  uint16_t elvixCaptions_[3] = {32913, 32649, 32653};
  std::string reportTag_;
  std::string reportSerial_;
  bool reportSerialKnown_ = false;
};

// Device documents in the MDI area of the main window: a CChildFrame holding the view,
// which owns its document.
namespace device_window {
// A frame and view for the document (taken over). nullptr without an area.
QMdiSubWindow* Open(QMdiArea* area, std::unique_ptr<CKivDoc> document);
// A new document of a device type by name, with frame and view, online or not: titled
// "ONLINE" when online; on an unknown type "Failed to create device type %1." and the
// document is closed (nullptr). The application's online-document creation.
CKivDoc* CreateDocument(QMdiArea* area, const std::string& typeName, bool online);
// A device file opened into a new window; nullptr (after the reason was shown) when it
// cannot be read.
CKivDoc* OpenFile(QMdiArea* area, const std::string& path);
CKivView* ViewOf(QMdiSubWindow* frame);
CKivDoc* DocumentOf(QMdiSubWindow* frame);
// Every device document of the area, in window order.
std::vector<CKivDoc*> Documents(QMdiArea* area);
// The active device document, else the first one that is not `exclude`; nullptr.
CKivDoc* FindDeviceDoc(QMdiArea* area, CKivDoc* exclude = nullptr);
// Closes the document's frame without questions; the frame, view and document go when
// the event loop next runs.
void Close(CKivDoc* document);
// The same, with the frame, view, document and device object destroyed before it returns
// (not from inside the document's own calls).
void CloseNow(CKivDoc* document);
// The online device document of the area; nullptr when none is open.
CKivDoc* FindOnlineDoc(QMdiArea* area);
// Connects the device documents with the application's device commands (document
// creation, refresh, close and download of the online document; upload for Refresh).
void InstallApplicationHooks(CKivApp& app);
}  // namespace device_window
