#pragma once
// The journal document and its view: the change journal shown as a read-only table in
// an MDI child window, newest entry first. A document either shows the application's
// live journal (the Change Journal command) or holds its own copy of an archived .jrl
// file (File Open). The table scrolls, prints and previews; nothing in it is edited or
// saved.

#include <QAbstractScrollArea>
#include <QFont>
#include <QObject>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/journal.h"

class QMdiArea;
class QMdiSubWindow;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPrinter;

// Resource ids of the journal windows.
namespace journal_res {
inline constexpr uint32_t kTemplate = 4;      // document template string and accelerators
inline constexpr unsigned kHeadingDate = 30933;
inline constexpr unsigned kHeadingName = 30934;
inline constexpr unsigned kHeadingOperation = 30935;
inline constexpr unsigned kHeadingParameter = 30936;
inline constexpr unsigned kHeadingValue = 30937;
inline constexpr unsigned kHeadingStatus = 30938;
inline constexpr unsigned kHeadingTag = 30939;
inline constexpr unsigned kEntriesTitle = 30940;  // "(%1 Entries)"
inline constexpr unsigned kPrintTitle = 30941;    // "Kivora Change Journal"
inline constexpr unsigned kPageFooter = 30942;    // "Page %1 of %2"
inline constexpr unsigned kBadFileFormat = 30943;
inline constexpr unsigned kFileNotFound = 30944;
inline constexpr unsigned kOpenFailed = 61697;  // "Failed to open document."

}  // namespace journal_res

class CKivDocChangeJournal : public QObject {
  Q_OBJECT

 public:
  explicit CKivDocChangeJournal(QObject* parent = nullptr);
  ~CKivDocChangeJournal() override;

  // A new untitled document: the template's document name and a running number.
  bool OnNewDocument();
  // Reads an archived journal file into the embedded journal. A file that cannot be read
  // or is not a journal is reported and answers false; the document then holds nothing.
  bool OnOpenDocument(const std::string& path);
  // The embedded journal's entry array.
  void Serialize(CArchive& archive);
  // Deletes all entries of the embedded journal.
  void DeleteContents();

  // The entries shown: those of the application's live journal when the document is
  // live (none when no live journal exists), otherwise those of the embedded journal.
  uint32_t GetEntryCount() const;
  const CCJournalEntry* GetEntry(uint32_t index) const;

  void SetLive(bool live) { m_bLive = live ? 1 : 0; }
  bool IsLive() const { return m_bLive != 0; }

  const QString& GetTitle() const { return title_; }
  void SetTitle(const QString& title);
  const std::string& GetPathName() const { return pathName_; }
  // A journal document is never saved.
  bool IsSaveEnabled() const { return false; }
  static QSize PageSize() { return QSize(850, 1100); }
  CChangeJournal& EmbeddedJournal() { return m_journal; }

 signals:
  void titleChanged(const QString& title);

 private:
  CChangeJournal m_journal;
  int32_t m_bLive = 0;
  QString title_;
  std::string pathName_;
};

class CKivViewChangeJournal : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // The live journal's refresh message and its answer.
  static constexpr unsigned kMsgJournalChanged = 1036;  // WM_USER + 12
  // Commands the view handles.
  static constexpr uint32_t kCmdPrint = 57607;
  static constexpr uint32_t kCmdPrintPreview = 57609;
  static constexpr uint32_t kCmdSave = 57603;
  // Columns in the order their headings are loaded.
  enum Column { kDate, kName, kOperation, kParameter, kValue, kStatus, kTag, kColumnCount };
  // The order the columns are drawn in, left to right.
  static constexpr std::array<Column, kColumnCount> kDrawOrder = {kDate, kName, kTag, kParameter,
                                                                   kOperation, kStatus, kValue};

  // The measured sizes of the screen or the printer.
  struct Metrics {
    bool measured = false;
    int rowHeight = 0;
    int margin = 0;
    std::array<int, kColumnCount> widths{};
  };
  // What begin printing works out.
  struct PrintLayout {
    int pageWidth = 0;     // W, device units
    int pageHeight = 0;    // H
    int titleHeight = 0;   // T
    int titleX = 0;
    int bodyLineHeight = 0;
    int rowsPerPage = 1;   // R
    int pageCount = 1;
  };

  explicit CKivViewChangeJournal(CKivDocChangeJournal* document, QWidget* parent = nullptr);
  ~CKivViewChangeJournal() override;

  CKivDocChangeJournal* GetDocument() const { return document_; }
  const QString& Heading(Column column) const { return headings_[column]; }

  // The refresh message of the live journal: a live view measures and re-titles at its
  // next paint. Answers 0.
  long OnJournalChanged(uintptr_t wParam, intptr_t lParam);

  // Keyboard scrolling: the combined scroll code of a key (low byte horizontal, high byte
  // vertical: 0 line up or left, 1 line down or right, 2 page up or left, 3 page down or
  // right, 6 top, 7 bottom); -1 for keys that do not scroll.
  static int ScrollCodeForKey(int key);
  void OnScroll(uint16_t code);
  // The same for any scrolling view (the compare view scrolls alike): moves its bars by a
  // scroll code, or for a key; false, and nothing moved, for a key that does not scroll.
  static void ScrollView(QAbstractScrollArea& view, uint16_t code);
  static bool ScrollViewForKey(QAbstractScrollArea& view, int key);

  // Commands: Print and Print Preview; Save is never enabled. False for other commands.
  bool OnCommand(uint32_t command);
  bool IsCommandEnabled(uint32_t command) const;

  // Draws the table as the screen shows it, for the visible rectangle (device pixels).
  void OnDraw(QPainter& painter, const QRect& clip);
  // Measures for the screen or the printer with the font given.
  void Measure(const QFont& font, QPaintDevice* device, Metrics& target);
  // Measures for the screen, as the first paint does, unless measured already.
  void MeasureScreen();
  // The columns and margin (0.01 inch) the screen draws at for the viewport's width: those
  // measured when they fit. When they do not, the columns narrow so that all seven stay in
  // view: first down to what their texts need whole in the fonts they are drawn in, then
  // down to their headings (longer texts are clipped), then the margins down to half; only a
  // viewport narrower than that scrolls sideways.
  Metrics ScreenLayout() const;
  // The whole table as the screen shows it (its columns and every row, the heading's
  // included), with the view's frame and scroll bars.
  QSize sizeHint() const override;
  const Metrics& ScreenMetrics() const { return screen_; }
  const Metrics& PrinterMetrics() const { return printer_; }
  const QString& ComposedTitle() const { return composedTitle_; }

  // --- Printing ---------------------------------------------------------------------
  void OnBeginPrinting(QPaintDevice& device);
  // False once the page lies beyond the entries (printing stops).
  bool OnPrepareDC(int page) const;
  void OnPrint(QPainter& painter, int page);
  void OnEndPrinting();
  // The whole protocol on a paged device (a printer or a PDF writer): every page from 1
  // to the last. Answers the number of pages printed.
  int PrintTo(QPagedPaintDevice& device);
  const PrintLayout& Layout() const { return layout_; }
  bool HasPrinterFonts() const { return titleFont_.has_value(); }
  // Print: the print dialog, then the printout. Print Preview: the preview window.
  void OnFilePrint();
  void OnFilePrintPreview();

  // An entry time as the table shows it ("%m/%d/%y @ %I:%M%p", local time), and the
  // sample text the date column is measured with ("%m/%d/%y @ %H:%M:%S").
  static QString FormatEntryTime(uint32_t time);
  static QString FormatSampleTime(uint32_t time);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  QString CellText(const CCJournalEntry& entry, Column column) const;
  void ComposeTitle();
  void UpdateScrollSizes();
  double Scale() const;  // device pixels per 0.01 inch
  void DrawPrintRow(QPainter& painter, int y, int height, const std::array<QString, kColumnCount>& texts,
                    bool headings);

  CKivDocChangeJournal* document_;
  std::array<QString, kColumnCount> headings_;
  Metrics screen_;
  Metrics printer_;
  // The screen's narrower widths, set with its measure: each column's heading whole, and
  // every text of the column whole, in the fonts they are drawn in.
  std::array<int, kColumnCount> headingWidths_{};
  std::array<int, kColumnCount> wholeWidths_{};
  QString firstTitle_;
  bool haveFirstTitle_ = false;
  QString composedTitle_;
  PrintLayout layout_;
  std::optional<QFont> titleFont_;
  std::optional<QFont> headingFont_;
  std::optional<QFont> bodyFont_;
  std::optional<QFont> smallFont_;
  QPaintDevice* printDevice_ = nullptr;
  // Scroll sizes in hundredths of an inch: total, page and line.
  QSize scrollTotal_;
  QSize scrollPage_;
  QSize scrollLine_;
};

// The commands of a view that prints and is never saved (the journal and the compare
// view): Print and Print Preview run, Save is taken and does nothing; false for others.
template <typename View>
bool RunPrintOnlyCommand(View& view, uint32_t command) {
  if (command == View::kCmdPrint) {
    view.OnFilePrint();
  } else if (command == View::kCmdPrintPreview) {
    view.OnFilePrintPreview();
  } else {
    return command == View::kCmdSave;
  }
  return true;
}

// Journal windows in the MDI area of the main window: a plain child frame holding the
// view, which owns its document; the frame takes accelerator table 4.
namespace journal_window {
// A new untitled document with frame and view; live when asked. nullptr without an area.
QMdiSubWindow* OpenNew(QMdiArea* area, bool live);
// An archived journal file; nullptr (after the error was shown) when it cannot be read.
QMdiSubWindow* OpenFile(QMdiArea* area, const std::string& path);
// The journal view of a frame, or nullptr when the frame shows something else.
CKivViewChangeJournal* ViewOf(QMdiSubWindow* frame);
// The first frame of the area whose document shows the live journal; nullptr if none.
QMdiSubWindow* FindLive(QMdiArea* area);
}  // namespace journal_window
