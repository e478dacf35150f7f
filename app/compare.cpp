/*
 * Shows the comparison of two device objects' parameters as a three-column table (name, source
 * value, destination value) that can be scrolled, printed and read back from a saved file.
 * CSelectWindowDialog offers the windows an installed lister supplies, so the user can pick what
 * to compare with. CKivDocCompare holds parallel arrays of parameter names and compare rows:
 * BuildResults fills both, while OnOpenDocument restores only the names. CKivViewCompare measures
 * column widths and row heights for one target at a time (screen or printer) and draws from those
 * metrics. For printing, OnBeginPrinting splits the lines into pages before OnPrint draws each
 * page, and the compare_window functions create the document, its view and the MDI frame.
 */
#include "app/compare.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/document_frame.h"
#include "app/journal_view.h"
#include "framework/message_service.h"
#include "framework/print_support.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "framework/archive/archive.h"
#include "framework/compound.h"
#include "framework/text_codec.h"

namespace {

// The lister lives in a function-local static, so SetWindowLister can install it before any dialog
// exists; an empty lister yields no candidates.
CSelectWindowDialog::WindowLister& Lister() {
  static CSelectWindowDialog::WindowLister lister;
  return lister;
}

// Resource strings are held as Windows-1252 and converted here for display.
QString Text(unsigned id) { return FromWindows1252(Host().LoadString(id)); }

// "%1" and "%2" of a resource text replaced.
QString Formatted(unsigned id, const QString& first, const QString& second = QString()) {
  QString text = Text(id);
  text.replace(QLatin1String("%1"), first);
  text.replace(QLatin1String("%2"), second);
  return text;
}

// The pixel size is in the view's logical units; the painter's scale (dpi/100) turns it into
// device pixels, so screen and print text have the same physical height.
QFont ArialFont(bool bold, bool italic) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(CKivViewCompare::kFontHeight);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setItalic(italic);
  return font;
}

// The same flags serve measuring (WrappedHeight) and drawing (DrawCell), so a measured row height
// matches the text as drawn.
constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignLeft | Qt::AlignTop;
const QColor kWizardColour(0, 0, 255);

}  // namespace

// ---------------------------------------------------------------------------------------
// CSelectWindowDialog

void CSelectWindowDialog::SetWindowLister(WindowLister lister) { Lister() = std::move(lister); }

CSelectWindowDialog::CSelectWindowDialog(const QString& exclude, QWidget* parent)
    : CGenericDialog(compare_res::kSelectWindowDialog, parent), m_strExclude(exclude) {}

// OnInitDialog may already have ended the dialog when there was nothing to list; then Cancel is
// returned without entering a modal loop.
int CSelectWindowDialog::DoModal() {
  if (!IsBuilt()) return kiv::MessageService::kNotShown;
  EnsureInitialized();
  if (closedAtInit_) return dlg::kIdCancel;
  return kiv::MessageService::RunModal(*this);
}

bool CSelectWindowDialog::OnInitDialog() {
  CGenericDialog::OnInitDialog();
  // The dialog is centred on the parent's top-level window, not on the parent widget itself.
  if (parentWidget()) {
    const QRect parent = parentWidget()->window()->geometry();
    move(parent.center() - rect().center());
  }
  auto* list = Control<QListWidget>(compare_res::kWindowList);
  if (list) {
    list->clear();
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
  }
  // Candidates with empty text or with the text m_strExclude are skipped, so candidates_ keeps the
  // same order as the list's rows.
  candidates_.clear();
  if (Lister()) {
    for (CompareCandidate& candidate : Lister()()) {
      if (candidate.windowText.isEmpty() || candidate.windowText == m_strExclude) continue;
      if (list) list->addItem(candidate.windowText);
      candidates_.push_back(std::move(candidate));
    }
  }
  // Selecting row 0 lets OK without a click take the first window.
  if (!candidates_.empty() && list) {
    list->setCurrentRow(0);
    return true;
  }
  // With no candidates the user is told, and closedAtInit_ makes DoModal answer Cancel.
  Message(compare_res::kNoWindowSources, mb::kOk | mb::kIconExclamation);
  closedAtInit_ = true;
  EndDialog(dlg::kIdCancel);
  return true;
}

// The first candidate whose text equals the selected row sets the device and plain title, so with
// duplicate texts the earlier window wins. With no current item, m_pDevice is left as it was.
void CSelectWindowDialog::OnOK() {
  EndDialog(dlg::kIdOk);
  auto* list = Control<QListWidget>(compare_res::kWindowList);
  const QListWidgetItem* item = list ? list->currentItem() : nullptr;
  m_strSelected = item ? item->text() : QString();
  if (m_strSelected.isEmpty()) return;
  for (const CompareCandidate& candidate : candidates_) {
    if (candidate.windowText == m_strSelected) {
      m_pDevice = candidate.device;
      m_strChosenTitle = candidate.plainTitle;
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------
// CKivDocCompare

CKivDocCompare::CKivDocCompare(QObject* parent) : QObject(parent) {}

CKivDocCompare::~CKivDocCompare() = default;

void CKivDocCompare::SetTitle(const QString& title) {
  title_ = title;
  emit titleChanged(title_);
}

// The title is set first, even when building fails, from the two stored titles as "%1" and "%2" of
// kTitle. A null device, a non-zero BuildCompareRows result, or id and row counts that differ give
// 1.
int CKivDocCompare::BuildResults(CDevObj* source, CDevObj* destination) {
  SetTitle(Formatted(compare_res::kTitle, FromWindows1252(m_strSource), FromWindows1252(m_strDestination)));
  if (!source || !destination) return 1;
  std::vector<uint16_t> ids;
  std::vector<std::unique_ptr<CCompareRow>> rows;
  if (source->BuildCompareRows(*destination, ids, rows) != 0 || rows.size() != ids.size()) return 1;
  for (size_t i = 0; i < ids.size(); ++i) {
    std::string name;
    // A line goes with its row, so that the view never pairs a name with another
    // parameter's values.
    if (source->GetParameterName(ids[i], name) != 0) continue;
    m_lines.push_back(std::move(name));
    m_rows.push_back(std::move(rows[i]));
  }
  return 0;
}

// An out-of-range index gives nullptr. A document opened from a file has no rows, so every index
// gives nullptr there.
const CCompareRow* CKivDocCompare::GetRow(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_rows.size()) return nullptr;
  return m_rows[static_cast<size_t>(index)].get();
}

// Only the names are archived. A reopened comparison therefore shows its names with empty value
// cells, all drawn plain.
void CKivDocCompare::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive.WriteStringArray(m_lines);
  } else {
    m_lines = archive.ReadStringArray();
  }
}

void CKivDocCompare::DeleteContents() {
  m_lines.clear();
  m_rows.clear();
}

bool CKivDocCompare::OnOpenDocument(const std::string& path) {
  DeleteContents();
  std::ifstream in(path, std::ios::binary);
  bool ok = false;
  if (in) {
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      // A file starting with the compound-file signature is read from its "Contents" stream; any
      // other file is the archive itself.
      static const std::string kCompoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
      if (bytes.compare(0, kCompoundSignature.size(), kCompoundSignature) == 0) {
        const CCompoundFile file = CCompoundFile::FromBytes(bytes);
        const std::string* contents = file.Stream("Contents");
        if (!contents) throw CArchiveException(CArchiveException::kGeneric, "no Contents stream");
        bytes = *contents;
      }
      CArchive archive(bytes);
      Serialize(archive);
      ok = true;
    } catch (const std::exception&) {
      ok = false;
    }
  }
  // On failure the partly read lines are cleared, and the path and title keep their earlier
  // values.
  if (!ok) {
    DeleteContents();
    Host().MessageBox(Host().LoadString(compare_res::kBadFileFormat), mb::kOk | mb::kIconExclamation,
                      compare_res::kBadFileFormat);
    return false;
  }
  pathName_ = path;
  SetTitle(QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName());
  return true;
}

// ---------------------------------------------------------------------------------------
// CKivViewCompare

CKivViewCompare::CKivViewCompare(CKivDocCompare* document, QWidget* parent)
    : QAbstractScrollArea(parent), document_(document) {
  headings_[0] = Text(compare_res::kHeadingName);
  headings_[1] = Text(compare_res::kHeadingSource);
  headings_[2] = Text(compare_res::kHeadingDestination);
  wizardPrefix_ = Text(compare_res::kWizardValue);
  // Provisional row heights; Measure replaces them before anything is drawn.
  screen_.rowHeight = 18;
  printer_.rowHeight = 12;
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  UpdateScrollBars();
}

CKivViewCompare::~CKivViewCompare() = default;

QString CKivViewCompare::NameCell(int line) const {
  const QString name = FromWindows1252(document_->GetLine(line));
  const CCompareRow* row = document_->GetRow(line);
  // Rows with the wizard flag get the wizard prefix in front of their name.
  return row && row->wizardValueFlag ? wizardPrefix_ + name : name;
}

QString CKivViewCompare::SourceCell(int line) const {
  const CCompareRow* row = document_->GetRow(line);
  return row ? FromWindows1252(row->hereText) : QString();
}

QString CKivViewCompare::DestinationCell(int line) const {
  const CCompareRow* row = document_->GetRow(line);
  return row ? FromWindows1252(row->thereText) : QString();
}

// Lines without a row, or with a non-zero compareFlag, are plain: normal font, black. A
// compareFlag of zero draws the line in italic blue.
bool CKivViewCompare::IsPlainLine(int line) const {
  const CCompareRow* row = document_->GetRow(line);
  return !row || row->compareFlag != 0;
}

// The height of 1<<20 lets boundingRect wrap by width alone. A width of 0 or less, from a clamped
// column, gives one line's height.
int CKivViewCompare::WrappedHeight(const QFont& font, const QString& text, int width) const {
  const QFontMetrics metrics(font);
  if (width <= 0) return metrics.height();
  return metrics.boundingRect(QRect(0, 0, width, 1 << 20), kTextFlags, text).height();
}

// Both targets share the column widths, so measuring one marks the other stale. That other target
// is measured again before its next draw.
void CKivViewCompare::Measure(bool printer) {
  Metrics& target = printer ? printer_ : screen_;
  Metrics& other = printer ? screen_ : printer_;
  target.measured = true;
  other.measured = false;
  const QFont bold = ArialFont(true, false);
  const QFontMetrics metrics(bold);
  // "Wy" gives a height that covers ascenders and descenders.
  const int h = metrics.size(0, QStringLiteral("Wy")).height();
  target.rowHeight = h;
  int name = metrics.horizontalAdvance(headings_[0]);
  const int lines = document_->GetLineCount();
  for (int i = 0; i < lines; ++i) {
    name = std::max(name, metrics.horizontalAdvance(FromWindows1252(document_->GetLine(i))));
  }
  nameWidth_ = name;
  // For example, a widest name of 200 gives screen value columns of (750-200)/2 = 275. On an
  // 850-wide page it gives (850-200-175)/2 = 237. A negative width is clamped to 0.
  const int valueWidth = printer ? (pageSize_.width() - name - 175) / 2 : (750 - name) / 2;
  sourceWidth_ = std::max(valueWidth, 0);
  destinationWidth_ = std::max(valueWidth, 0);
  // rowHeights[0] is the heading and rowHeights[i+1] is line i. The name column is never wrapped,
  // because it is as wide as the widest name.
  target.rowHeights.assign(1, h);
  for (int i = 0; i < lines; ++i) {
    const int source = WrappedHeight(bold, SourceCell(i), sourceWidth_);
    const int destination = WrappedHeight(bold, DestinationCell(i), destinationWidth_);
    target.rowHeights.push_back(std::max({h, source, destination}));
  }
  // Only a screen measure with a positive height touches the scroll bars.
  if (printer || h <= 0) return;
  int total = 0;
  for (int height : target.rowHeights) total += height;
  // For example, a heading and three lines of height 14 give a total of 850×56, a page step of
  // 500×280 and a line step of kGap×14.
  scrollTotal_ = QSize(850, total);
  scrollPage_ = QSize(500, 20 * h);
  scrollLine_ = QSize(kGap, h);
  UpdateScrollBars();
}

void CKivViewCompare::DrawCell(QPainter& painter, const QRect& cell, const QString& text,
                               const QRect& clip) {
  // Cells wholly outside the clip are not drawn.
  if (!cell.intersects(clip)) return;
  painter.drawText(cell, kTextFlags, text);
}

void CKivViewCompare::DrawHeading(QPainter& painter, int x0, int top, int height, const QRect& clip) {
  int x = x0;
  const int widths[3] = {nameWidth_, sourceWidth_, destinationWidth_};
  for (int c = 0; c < 3; ++c) {
    DrawCell(painter, QRect(x, top, widths[c], height), headings_[c], clip);
    x += widths[c] + kGap;
  }
}

void CKivViewCompare::DrawLine(QPainter& painter, int line, int x0, int top, int height,
                               const QRect& clip) {
  const bool plain = IsPlainLine(line);
  // While printing, the print fonts made in OnBeginPrinting are used; otherwise fresh Arial fonts
  // are made.
  painter.setFont(plain ? (printNormal_ ? *printNormal_ : ArialFont(false, false))
                        : (printItalic_ ? *printItalic_ : ArialFont(false, true)));
  painter.setPen(plain ? QColor(Qt::black) : kWizardColour);
  const QString texts[3] = {NameCell(line), SourceCell(line), DestinationCell(line)};
  const int widths[3] = {nameWidth_, sourceWidth_, destinationWidth_};
  int x = x0;
  for (int c = 0; c < 3; ++c) {
    DrawCell(painter, QRect(x, top, widths[c], height), texts[c], clip);
    x += widths[c] + kGap;
  }
}

void CKivViewCompare::OnDraw(QPainter& painter, const QRect& clip) {
  painter.save();
  painter.setFont(ArialFont(true, false));
  // The screen metrics are measured lazily: on the first paint, and again after a printer measure
  // has marked them stale.
  if (!screen_.measured) {
    Host().BeginWaitCursor();
    Measure(false);
    Host().EndWaitCursor();
  }
  int top = 0;
  DrawHeading(painter, kGap, top, screen_.rowHeights[0], clip);
  top += screen_.rowHeights[0];
  const int lines = document_->GetLineCount();
  // The loop also stops at the end of rowHeights, so a line count that grew since the last measure
  // never indexes past it.
  for (int i = 0; i < lines && static_cast<size_t>(i + 1) < screen_.rowHeights.size(); ++i) {
    const int height = screen_.rowHeights[static_cast<size_t>(i + 1)];
    DrawLine(painter, i, kGap, top, height, clip);
    top += height;
  }
  painter.restore();
}

double CKivViewCompare::Scale() const {
  // A view has 100 logical units per inch. Without a dpi, 96 is assumed, giving a scale of 0.96.
  const int dpi = viewport()->logicalDpiY();
  return (dpi > 0 ? dpi : 96) / 100.0;
}

QSize CKivViewCompare::sizeHint() const {
  const double s = Scale();
  return WholeContentSize(*this, QSize(static_cast<int>(scrollTotal_.width() * s),
                                       static_cast<int>(scrollTotal_.height() * s)));
}

void CKivViewCompare::UpdateScrollBars() {
  const double s = Scale();
  const QSize view = viewport()->size();
  // The viewport size is converted into logical units, so the scroll ranges match the units of
  // scrollTotal_.
  const int visibleW = static_cast<int>(view.width() / s);
  const int visibleH = static_cast<int>(view.height() / s);
  horizontalScrollBar()->setRange(0, std::max(0, scrollTotal_.width() - visibleW));
  verticalScrollBar()->setRange(0, std::max(0, scrollTotal_.height() - visibleH));
  // When no steps are set yet, the page is a tenth of the total and the line is a tenth of the
  // page. For example, 850×1200 gives 85×120 and 8×12.
  const QSize page = scrollPage_.isEmpty() ? QSize(std::max(1, scrollTotal_.width() / 10),
                                                   std::max(1, scrollTotal_.height() / 10))
                                           : scrollPage_;
  const QSize line = scrollLine_.isEmpty() ? QSize(std::max(1, page.width() / 10),
                                                   std::max(1, page.height() / 10))
                                           : scrollLine_;
  horizontalScrollBar()->setPageStep(page.width());
  verticalScrollBar()->setPageStep(page.height());
  horizontalScrollBar()->setSingleStep(line.width());
  verticalScrollBar()->setSingleStep(line.height());
}

void CKivViewCompare::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const double s = Scale();
  painter.scale(s, s);
  const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
  // The translation follows the scale, so the scroll bar values act in logical units.
  painter.translate(-offset);
  const QRectF area = QRectF(event->rect()).adjusted(-1, -1, 1, 1);
  // The damaged rect is grown by one pixel each side, converted into logical units, aligned
  // outward and shifted by the scroll offset. This makes cells that only touch its edge still
  // redraw.
  const QRect clip = QRectF(area.topLeft() / s, area.size() / s).toAlignedRect().translated(offset);
  OnDraw(painter, clip);
}

void CKivViewCompare::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void CKivViewCompare::OnScroll(uint16_t code) { CKivViewChangeJournal::ScrollView(*this, code); }

void CKivViewCompare::keyPressEvent(QKeyEvent* event) {
  // Keys the journal view's helper does not scroll with go on to the base class.
  if (!CKivViewChangeJournal::ScrollViewForKey(*this, event->key())) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->accept();
}

bool CKivViewCompare::OnCommand(uint32_t command) { return RunPrintOnlyCommand(*this, command); }

bool CKivViewCompare::IsCommandEnabled(uint32_t command) const {
  // Save follows the document; Print and Print Preview are always enabled; every other command is
  // disabled.
  if (command == kCmdSave) return document_->IsSaveEnabled();
  return command == kCmdPrint || command == kCmdPrintPreview;
}

// ---------------------------------------------------------------------------------------
// Printing

bool CKivViewCompare::PageForPaperCode(int code, QSize& page) {
  // Page sizes are in hundredths of an inch, portrait. For example, code 4 gives 1700×1100.
  // Unknown codes give false.
  switch (code) {
    case 1: case 2: case 18: page = QSize(850, 1100); return true;
    case 3: page = QSize(1100, 1700); return true;
    case 4: page = QSize(1700, 1100); return true;
    case 5: page = QSize(850, 1400); return true;
    case 6: page = QSize(550, 850); return true;
    case 7: page = QSize(750, 1050); return true;
    case 14: case 41: page = QSize(850, 1300); return true;
    case 39: page = QSize(1488, 1100); return true;
    case 40: page = QSize(850, 1200); return true;
    default: return false;
  }
}

void CKivViewCompare::OnBeginPrinting(int paperCode, bool landscape) {
  printBold_ = ArialFont(true, false);
  printNormal_ = ArialFont(false, false);
  printItalic_ = ArialFont(false, true);
  QSize page;
  // Code 0 or an unknown code keeps the previous pageSize_. Landscape swaps the sides, so Letter
  // becomes 1100×850.
  if (paperCode != 0 && PageForPaperCode(paperCode, page)) {
    pageSize_ = landscape ? page.transposed() : page;
  }
  // The lines are measured for this page before they are laid out, so that each page
  // holds the lines that fit at the height they are drawn with: each line is printed once,
  // inside the page. A line taller than a whole page gets a page of its own.
  Host().BeginWaitCursor();
  Measure(true);
  Host().EndWaitCursor();
  const int lines = document_->GetLineCount();
  // Lines start below the heading at 75, and the bottom leaves five rows for the footers.
  const int top = 75 + printer_.rowHeights[0];
  const int bottom = PrintBottom();
  pageStarts_.clear();
  int y = bottom;
  for (int i = 0; i < lines; ++i) {
    const int height = printer_.rowHeights[static_cast<size_t>(i + 1)];
    if (pageStarts_.empty() || (y + height > bottom && y > top)) {
      pageStarts_.push_back(i);
      y = top;
    }
    y += height;
  }
  // A document without lines gives zero pages.
  pageCount_ = static_cast<int>(pageStarts_.size());
}

int CKivViewCompare::PrintBottom() const { return pageSize_.height() - 5 * printer_.rowHeight; }

std::pair<int, int> CKivViewCompare::PageLines(int page) const {
  // The result is a half-open range [first, end) of lines. A page out of range gives {0,0}, which
  // draws no lines.
  if (page < 1 || page > static_cast<int>(pageStarts_.size())) return {0, 0};
  const size_t index = static_cast<size_t>(page - 1);
  const int end = index + 1 < pageStarts_.size() ? pageStarts_[index + 1] : document_->GetLineCount();
  return {pageStarts_[index], end};
}

bool CKivViewCompare::OnPrepareDC(int page) const { return page >= 1 && page <= pageCount_; }

// This depends on OnBeginPrinting having made the print fonts and page starts.
void CKivViewCompare::OnPrint(QPainter& painter, int page) {
  const QRect clip(0, 0, pageSize_.width(), pageSize_.height());
  painter.save();
  painter.setFont(*printBold_);
  painter.setPen(Qt::black);
  // A screen paint between pages marks the printer metrics stale, so they are measured again here.
  if (!printer_.measured) {
    Host().BeginWaitCursor();
    Measure(true);
    Host().EndWaitCursor();
  }
  const int h = printer_.rowHeight;
  painter.drawText(QRect(kGap, 37, pageSize_.width() - 2 * kGap, h), Qt::AlignLeft | Qt::AlignTop,
                   document_->GetTitle());
  int top = 75;
  // Printed columns start at 2*kGap, one gap further in than on screen.
  DrawHeading(painter, 2 * kGap, top, printer_.rowHeights[0], clip);
  top += printer_.rowHeights[0];
  const auto [first, end] = PageLines(page);
  for (int i = first; i < end && static_cast<size_t>(i + 1) < printer_.rowHeights.size(); ++i) {
    const int height = printer_.rowHeights[static_cast<size_t>(i + 1)];
    DrawLine(painter, i, 2 * kGap, top, height, clip);
    top += height;
  }
  painter.setFont(*printNormal_);
  painter.setPen(Qt::black);
  const int footerWidth = pageSize_.width() - 2 * kGap;
  // The footers show the document's path and, near the bottom, "page of count" from kPageFooter.
  painter.drawText(QRect(kGap, pageSize_.height() - 37 - h, footerWidth, h), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromLocal8Bit(document_->GetPathName().c_str()));
  painter.drawText(QRect(kGap, pageSize_.height() - 5 * h, footerWidth, h), Qt::AlignLeft | Qt::AlignTop,
                   Formatted(compare_res::kPageFooter, QString::number(page), QString::number(pageCount_)));
  painter.restore();
}

void CKivViewCompare::OnEndPrinting() {
  // Resetting the print fonts makes later screen draws use their own fonts again.
  printBold_.reset();
  printNormal_.reset();
  printItalic_.reset();
}

namespace {

// The paper-size code of a page size, 0 when it has none.
int PaperCode(const QPageSize& size) {
  // Qt page sizes are mapped to codes PageForPaperCode knows. Other sizes give 0, which keeps the
  // previous page size.
  switch (size.id()) {
    case QPageSize::Letter: return 1;
    case QPageSize::Tabloid: return 3;
    case QPageSize::Ledger: return 4;
    case QPageSize::Legal: return 5;
    case QPageSize::Statement: return 6;
    case QPageSize::Executive: return 7;
    case QPageSize::Folio: return 14;
    case QPageSize::FanFoldUS: return 39;
    case QPageSize::FanFoldGerman: return 40;
    case QPageSize::FanFoldGermanLegal: return 41;
    default: return 0;
  }
}

}  // namespace

int CKivViewCompare::PrintTo(QPagedPaintDevice& device) {
  const QPageLayout layout = device.pageLayout();
  OnBeginPrinting(PaperCode(layout.pageSize()), layout.orientation() == QPageLayout::Landscape);
  // The page is laid out in hundredths of an inch.
  const double s = device.logicalDpiY() / 100.0;
  const int printed = print_support::PrintPages(
      device, pageCount_, [this](int page) { return OnPrepareDC(page); },
      [this, s](QPainter& painter, int page) {
        painter.scale(s, s);
        OnPrint(painter, page);
      });
  // Print fonts are released after PrintPages returns; the function returns PrintPages' result.
  OnEndPrinting();
  return printed;
}

void CKivViewCompare::OnFilePrint() { print_support::PrintView(this); }

void CKivViewCompare::OnFilePrintPreview() { print_support::PreviewView(this); }

// ---------------------------------------------------------------------------------------
// Windows

namespace compare_window {
namespace {

QMdiSubWindow* MakeFrame(QMdiArea* area, CKivDocCompare* document) {
  auto* view = new CKivViewCompare(document);
  QMdiSubWindow* frame = MakeDocumentFrame(view, document);
  area->addSubWindow(frame);
  frame->show();
  // The window opens as large as the table, within the area: the toolkit's own size for a
  // new child (its view's minimum) would not show one row whole.
  view->Measure(false);
  FitFrameInArea(frame);
  return frame;
}

}  // namespace

QMdiSubWindow* OpenResults(QMdiArea* area, CDevObj& source, CDevObj& destination,
                           const std::string& sourceTitle, const std::string& destinationTitle) {
  // Without an area, no document is made.
  if (area == nullptr) return nullptr;
  auto document = std::make_unique<CKivDocCompare>();
  document->m_strSource = sourceTitle;
  document->m_strDestination = destinationTitle;
  // A document that fails to build is deleted with its unique_ptr. Only a good document is
  // released to the frame.
  if (document->BuildResults(&source, &destination) != 0) return nullptr;
  return MakeFrame(area, document.release());
}

QMdiSubWindow* OpenFile(QMdiArea* area, const std::string& path) {
  if (area == nullptr) return nullptr;
  auto document = std::make_unique<CKivDocCompare>();
  if (!document->OnOpenDocument(path)) return nullptr;
  return MakeFrame(area, document.release());
}

CKivViewCompare* ViewOf(QMdiSubWindow* frame) {
  // This gives nullptr when the frame holds no comparison view.
  return frame ? qobject_cast<CKivViewCompare*>(frame->widget()) : nullptr;
}

}  // namespace compare_window
