#pragma once
// Comparing two device configurations.
//
// CSelectWindowDialog (template 179) picks the other open device window. CKivDocCompare
// holds the result: one name per differing parameter (m_lines) and the two value texts of
// each (m_rows). CKivViewCompare shows and prints it in three columns — the parameter, its
// value on the source side and on the destination side — in 0.01-inch units; a
// flow-wizard parameter shows in blue italics behind "(Wizard Value)".
//
// The compare file (.cmp) is the archive of the names alone; a compare document is never
// saved by the program, but a .cmp file can be opened (its names then show with empty
// value cells).

#include <QAbstractScrollArea>
#include <QFont>
#include <QObject>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/generic_dialog.h"
#include "core/dev_obj_compare.h"

class CArchive;
class CDevObj;
class QMdiArea;
class QMdiSubWindow;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace compare_res {
inline constexpr uint32_t kTemplate = 13;         // document template string, icon
inline constexpr uint32_t kSelectWindowDialog = 179;
inline constexpr int kWindowList = 1241;
inline constexpr unsigned kTitle = 30912;         // "Compare Results [%1, %2]"
inline constexpr unsigned kHeadingName = 30913;   // "Differences:"
inline constexpr unsigned kHeadingSource = 30914; // "Source:"
inline constexpr unsigned kHeadingDestination = 30915;  // "Destination:"
inline constexpr unsigned kNoWindowSources = 30930;
inline constexpr unsigned kNoSelection = 30928;
inline constexpr unsigned kNoDifferences = 30929;
inline constexpr unsigned kPageFooter = 30942;    // "Page %1 of %2"
inline constexpr unsigned kWizardValue = 34955;   // "(Wizard Value)"
inline constexpr unsigned kBadFileFormat = 30943;
}  // namespace compare_res

// A device window the Select Window dialog can offer.
struct CompareCandidate {
  QString windowText;        // the frame's window text
  CDevObj* device = nullptr;  // the device object of its document
  std::string plainTitle;    // the document's plain title
};

class CSelectWindowDialog : public CGenericDialog {
  Q_OBJECT

 public:
  // The open device windows, in the order the main frame has them. The application
  // installs the lister that walks its MDI area.
  using WindowLister = std::function<std::vector<CompareCandidate>()>;
  static void SetWindowLister(WindowLister lister);

  CSelectWindowDialog(const QString& exclude, QWidget* parent = nullptr);

  int DoModal() override;
  void OnOK() override;

  QString m_strExclude;
  QString m_strSelected;
  CDevObj* m_pDevice = nullptr;
  std::string m_strChosenTitle;

 protected:
  bool OnInitDialog() override;

 private:
  std::vector<CompareCandidate> candidates_;
  bool closedAtInit_ = false;
};

class CKivDocCompare : public QObject {
  Q_OBJECT

 public:
  explicit CKivDocCompare(QObject* parent = nullptr);
  ~CKivDocCompare() override;

  // Titles the document "Compare Results [source, destination]" and fills it with the
  // parameters whose values differ. 0 when rows were built; 1 when a device is missing,
  // nothing differs or the comparison failed (the document stays empty).
  int BuildResults(CDevObj* source, CDevObj* destination);

  // The names (the file's contents).
  void Serialize(CArchive& archive);
  // Reads a .cmp file (the archive itself, or a compound file whose "Contents" stream
  // holds it). A file that cannot be read is reported and answers false; the document
  // then holds nothing.
  bool OnOpenDocument(const std::string& path);
  void DeleteContents();

  int GetLineCount() const { return static_cast<int>(m_lines.size()); }
  const std::string& GetLine(int index) const { return m_lines[static_cast<size_t>(index)]; }
  // The row of a line; nullptr for a line read from a file.
  const CCompareRow* GetRow(int index) const;

  const QString& GetTitle() const { return title_; }
  void SetTitle(const QString& title);
  const std::string& GetPathName() const { return pathName_; }
  bool IsSaveEnabled() const { return false; }
  bool IsModified() const { return false; }
  static QSize PageSize() { return QSize(850, 1100); }

  std::vector<std::string> m_lines;
  std::vector<std::unique_ptr<CCompareRow>> m_rows;
  std::string m_strSource;
  std::string m_strDestination;

 signals:
  void titleChanged(const QString& title);

 private:
  QString title_;
  std::string pathName_;
};

class CKivViewCompare : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr uint32_t kCmdPrint = 57607;
  static constexpr uint32_t kCmdPrintPreview = 57609;
  static constexpr uint32_t kCmdSave = 57603;
  static constexpr int kGap = 25;          // between cells, and the left margin
  static constexpr int kFontHeight = 18;   // "Arial", 0.01 inch

  // The measured sizes (0.01 inch) of the screen or the printer.
  struct Metrics {
    bool measured = false;
    int rowHeight = 0;
    std::vector<int> rowHeights;  // the heading row, then one per line
  };

  explicit CKivViewCompare(CKivDocCompare* document, QWidget* parent = nullptr);
  ~CKivViewCompare() override;

  CKivDocCompare* GetDocument() const { return document_; }

  // Measures for the screen (printer false) or the printer.
  void Measure(bool printer);
  const Metrics& ScreenMetrics() const { return screen_; }
  const Metrics& PrinterMetrics() const { return printer_; }
  int NameWidth() const { return nameWidth_; }
  int SourceWidth() const { return sourceWidth_; }
  int DestinationWidth() const { return destinationWidth_; }
  QSize ScrollTotal() const { return scrollTotal_; }
  QSize ScrollPage() const { return scrollPage_; }
  QSize ScrollLine() const { return scrollLine_; }
  // The texts of the three cells of a line as drawn (the name with its wizard prefix).
  QString NameCell(int line) const;
  QString SourceCell(int line) const;
  QString DestinationCell(int line) const;
  // Whether a line is drawn in the normal font in black (else italic in blue).
  bool IsPlainLine(int line) const;

  // Draws the table as the screen shows it; clip in 0.01-inch units from the top-left.
  void OnDraw(QPainter& painter, const QRect& clip);

  // The whole table as the screen shows it (the 850 hundredths of an inch of its columns and
  // the height of its rows), with the view's frame and scroll bars.
  QSize sizeHint() const override;

  // Keys scroll as in the journal view.
  void OnScroll(uint16_t code);
  bool OnCommand(uint32_t command);
  bool IsCommandEnabled(uint32_t command) const;

  // --- Printing ---------------------------------------------------------------------
  // The page size (0.01 inch, portrait) of a paper-size code; false for an unlisted code.
  static bool PageForPaperCode(int code, QSize& page);
  void SetPageSize(const QSize& page) { pageSize_ = page; }
  QSize PageSizeInUse() const { return pageSize_; }
  // Begin printing with a paper-size code (0: none given) and orientation.
  void OnBeginPrinting(int paperCode, bool landscape);
  bool OnPrepareDC(int page) const;
  void OnPrint(QPainter& painter, int page);
  void OnEndPrinting();
  // The lines a page prints: the first and one past the last (an empty range for a page
  // that is not there).
  std::pair<int, int> PageLines(int page) const;
  // The lowest y (0.01 inch) a printed line may reach: the top of the page footer.
  int PrintBottom() const;
  int PageCount() const { return pageCount_; }
  // The whole protocol on a paged device; answers the pages printed.
  int PrintTo(QPagedPaintDevice& device);
  void OnFilePrint();
  void OnFilePrintPreview();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void DrawHeading(QPainter& painter, int x0, int top, int height, const QRect& clip);
  void DrawLine(QPainter& painter, int line, int x0, int top, int height, const QRect& clip);
  void DrawCell(QPainter& painter, const QRect& cell, const QString& text, const QRect& clip);
  int WrappedHeight(const QFont& font, const QString& text, int width) const;
  void UpdateScrollBars();
  double Scale() const;

  CKivDocCompare* document_;
  QString headings_[3];
  QString wizardPrefix_;
  Metrics screen_;
  Metrics printer_;
  int nameWidth_ = 250;
  int sourceWidth_ = 250;
  int destinationWidth_ = 250;
  QSize pageSize_{850, 1100};
  std::vector<int> pageStarts_;  // the first line of each printed page
  int pageCount_ = 0;
  QSize scrollTotal_{850, 1100};
  QSize scrollPage_;
  QSize scrollLine_;
  std::optional<QFont> printBold_;
  std::optional<QFont> printNormal_;
  std::optional<QFont> printItalic_;
  int printingPage_ = 0;
};

// Compare windows in the MDI area of the main window: a plain child frame holding the
// view, which owns its document.
namespace compare_window {
// A compare window for two device objects with their plain titles; nullptr (and nothing
// opened) when there is no area or nothing differs.
QMdiSubWindow* OpenResults(QMdiArea* area, CDevObj& source, CDevObj& destination,
                           const std::string& sourceTitle, const std::string& destinationTitle);
// A .cmp file; nullptr (after the error was shown) when it cannot be read.
QMdiSubWindow* OpenFile(QMdiArea* area, const std::string& path);
CKivViewCompare* ViewOf(QMdiSubWindow* frame);
}  // namespace compare_window
