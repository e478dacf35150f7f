/*
 * Shows a change journal in a window and on paper. A CKivDocChangeJournal either holds entries
 * read from an archived journal file or, when live, passes every entry query through to the
 * application's own journal. CKivViewChangeJournal gets entries only through the document and
 * lists them newest first: heading row 0, an empty row 1, then one row per entry. The view
 * measures its columns once (or again after OnJournalChanged), narrows them to the viewport
 * through FitLayout, and derives its scroll ranges from that. Printing runs OnBeginPrinting, then
 * OnPrepareDC and OnPrint for each page, then OnEndPrinting, sharing fonts and page layout in
 * members. The journal_window functions create the document, view and MDI frame together and find
 * the live one.
 */
#include "app/journal_view.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPagedPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <new>
#include <numeric>

#include "app/document_frame.h"
#include "app/file_paths.h"
#include "app/kiv_app.h"
#include "app/main_frame.h"
#include "framework/print_support.h"
#include "core/host.h"
#include "framework/language_library.h"
#include "framework/menu_builder.h"
#include "framework/text_codec.h"

namespace {

// Resource texts are Windows-1252 bytes and are converted for display here.
QString LoadText(unsigned id) { return FromWindows1252(Host().LoadString(id)); }

QString FromBytes(const std::string& bytes) { return FromWindows1252(bytes); }

// The resource text with %1 replaced.
std::string Formatted(unsigned id, const std::string& argument) {
  // The text stays in resource bytes; the caller converts it when it shows it.
  std::string text = Host().LoadString(id);
  // The search resumes after the inserted argument, so an argument that itself holds "%1" is not
  // expanded again.
  for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + argument.size())) {
    text.replace(at, 2, argument);
  }
  return text;
}

// Reads a whole file without opening it for writing (an archived journal may be
// read-only). An errno value, 0 on success.
int ReadWholeFile(const std::string& path, std::string& bytes) {
  // On a read error, `bytes` keeps what was read before the error; the caller ignores it when the
  // answer is not 0.
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[4096];
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      // A read cut short by a signal is retried rather than taken as a failure.
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return error;
}

// Shared by every new document of the run, so untitled journals are numbered 1, 2, 3 and so on,
// and a number is never reused.
int g_untitledCount = 0;

QFont MakeFont(const char* family, int pixelSize, bool bold) {
  QFont font(QString::fromLatin1(family));
  // A pixel size of 0 or less becomes 1.
  font.setPixelSize(std::max(1, pixelSize));
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

// The screen's heading font; the screen's columns are measured with it.
QFont HeadingFont() { return MakeFont("Book Antiqua", 20, true); }
// The font of the screen's entries.
QFont EntryFont() { return MakeFont("Arial", 16, false); }

using ColumnWidths = std::array<int, CKivViewChangeJournal::kColumnCount>;
using Metrics = CKivViewChangeJournal::Metrics;

// The width of a table laid out with those columns and margin: a margin before the first
// column, two between columns and two after the last.
int TableWidth(const Metrics& layout) {
  // With seven columns, 1 + 2×6 + 2 = 15 margins. For example, widths summing to 700 with margin
  // 10 give 850, which matches OnDraw's start at x = m and its step of width + 2m.
  return std::accumulate(layout.widths.begin(), layout.widths.end(), 0) + 15 * layout.margin;
}

// Of layouts that widen column by column (and in their margin) from the first to the last,
// the one that is `room` wide: the widest when it fits, the narrowest when even that does
// not, else one between the two neighbours around `room`, each column and the margin taking
// the same share of what they gain from the narrower to the wider.
template <size_t N>
Metrics FitLayout(const std::array<Metrics, N>& layouts, int room) {
  // Candidates are tried from the widest pair downward, so the first narrower layout that fits is
  // widened as far as the room allows.
  if (TableWidth(layouts.back()) <= room) return layouts.back();
  for (size_t i = N - 1; i > 0; --i) {
    const Metrics& narrow = layouts[i - 1];
    const Metrics& wide = layouts[i];
    if (TableWidth(narrow) > room) continue;
    const int64_t spare = room - TableWidth(narrow);
    const int64_t gain = TableWidth(wide) - TableWidth(narrow);  // > spare, as the wider does not fit
    // For example, narrow 400 and wide 600 with room 500 give spare 100 and gain 200, so a column
    // of 50 in the narrow layout and 90 in the wide one becomes 70. Truncating division keeps the
    // sum at or under the room when every column widens.
    const auto between = [&](int from, int to) { return from + static_cast<int>((to - from) * spare / gain); };
    Metrics fitted = narrow;
    for (size_t column = 0; column < fitted.widths.size(); ++column) {
      fitted.widths[column] = between(narrow.widths[column], wide.widths[column]);
    }
    fitted.margin = between(narrow.margin, wide.margin);
    return fitted;
  }
  // No layout fits, so the narrowest is used and the view scrolls sideways.
  return layouts.front();
}

// Each cell is drawn on one line from its top-left corner, whatever its text.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

}  // namespace

// ---------------------------------------------------------------------------------------
// CKivDocChangeJournal

CKivDocChangeJournal::CKivDocChangeJournal(QObject* parent) : QObject(parent) {}

CKivDocChangeJournal::~CKivDocChangeJournal() = default;

bool CKivDocChangeJournal::OnNewDocument() {
  // Entries of an earlier document do not carry over into a new one.
  DeleteContents();
  pathName_.clear();
  // The template's second field names new documents.
  const QStringList fields = LoadText(journal_res::kTemplate).split(QLatin1Char('\n'));
  // A template without a second field leaves only the number, so the title is for example "1".
  const QString name = fields.size() > 1 ? fields[1] : QString();
  SetTitle(name + QString::number(++g_untitledCount));
  return true;
}

bool CKivDocChangeJournal::OnOpenDocument(const std::string& path) {
  // The archive is read into an empty journal.
  DeleteContents();
  std::string bytes;
  const int error = ReadWholeFile(path, bytes);
  unsigned message = 0;
  if (error != 0) {
    switch (journal_file::ErrorFromErrno(error)) {
      // Only a missing file gets its own text; every other errno shares the open-failure text.
      case journal_file::FileError::kNotFound: message = journal_res::kFileNotFound; break;
      // The live journal's own texts speak of the journal file it keeps; an archived
      // file that cannot be read gets the document texts.
      default: message = journal_res::kOpenFailed; break;
    }
  } else {
    try {
      CArchive archive(bytes);
      Serialize(archive);
    } catch (const CArchiveException&) {
      message = journal_res::kBadFileFormat;
    } catch (const std::bad_alloc&) {
      // Running out of memory while reading counts as an unreadable file, such as one whose count
      // claims more entries than it holds.
      message = journal_res::kBadFileFormat;
    }
  }
  if (message != 0) {
    // Entries read before the failure are dropped, so a failed open leaves no partial document.
    DeleteContents();
    // The message id also serves as the help id.
    Host().MessageBox(Formatted(message, file_path::Text(path)), mb::kOk | mb::kIconExclamation, message);
    return false;
  }
  // The path and title are set only once loading has succeeded.
  pathName_ = path;
  SetTitle(QFileInfo(file_path::ToQString(path)).fileName());
  return true;
}

void CKivDocChangeJournal::Serialize(CArchive& archive) { m_journal.Serialize(archive); }

void CKivDocChangeJournal::DeleteContents() { m_journal.DeleteAll(); }

uint32_t CKivDocChangeJournal::GetEntryCount() const {
  // A live document ignores its own m_journal and reads the application's journal at every call,
  // so it always shows the current count. Without an application or journal it is empty.
  if (IsLive()) {
    const CKivApp* app = CKivApp::Instance();
    const CChangeJournal* live = app ? app->GetJournal(true) : nullptr;
    return live ? live->GetCount() : 0;
  }
  return m_journal.GetCount();
}

const CCJournalEntry* CKivDocChangeJournal::GetEntry(uint32_t index) const {
  if (IsLive()) {
    const CKivApp* app = CKivApp::Instance();
    const CChangeJournal* live = app ? app->GetJournal(true) : nullptr;
    return live ? live->GetEntry(index) : nullptr;
  }
  return m_journal.GetEntry(index);
}

void CKivDocChangeJournal::SetTitle(const QString& title) {
  // Listeners are told only of real changes.
  if (title == title_) return;
  title_ = title;
  emit titleChanged(title_);
}

// ---------------------------------------------------------------------------------------
// CKivViewChangeJournal

CKivViewChangeJournal::CKivViewChangeJournal(CKivDocChangeJournal* document, QWidget* parent)
    : QAbstractScrollArea(parent), document_(document) {
  headings_[kDate] = LoadText(journal_res::kHeadingDate);
  headings_[kName] = LoadText(journal_res::kHeadingName);
  headings_[kOperation] = LoadText(journal_res::kHeadingOperation);
  headings_[kParameter] = LoadText(journal_res::kHeadingParameter);
  headings_[kValue] = LoadText(journal_res::kHeadingValue);
  headings_[kStatus] = LoadText(journal_res::kHeadingStatus);
  headings_[kTag] = LoadText(journal_res::kHeadingTag);
  // Default row heights in logical units, kept until the first measure replaces them.
  screen_.rowHeight = 18;
  printer_.rowHeight = 12;
  const QSize page = CKivDocChangeJournal::PageSize();
  // Until the entries are measured, scrolling is sized from the page: for a page of 1000×1400 the
  // page step is 100×140 and the line step 10×14.
  scrollTotal_ = page;
  scrollPage_ = QSize(page.width() / 10, page.height() / 10);
  scrollLine_ = QSize(page.width() / 100, page.height() / 100);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  UpdateScrollSizes();
}

CKivViewChangeJournal::~CKivViewChangeJournal() = default;

QString CKivViewChangeJournal::FormatEntryTime(uint32_t time) {
  const std::time_t seconds = static_cast<std::time_t>(time);
  std::tm local{};
  // An empty string when the time cannot be converted to local time.
  if (::localtime_r(&seconds, &local) == nullptr) return QString();
  // Hour 0 shows as 12 AM and hour 13 as 01 PM; minutes are kept and seconds dropped.
  const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  return QString::asprintf("%02d/%02d/%02d @ %02d:%02d%s", local.tm_mon + 1, local.tm_mday,
                           local.tm_year % 100, hour12, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
}

// Used only to size the date column, with a fixed time. Each field is two digits, so the width
// hardly depends on which time it is.
QString CKivViewChangeJournal::FormatSampleTime(uint32_t time) {
  const std::time_t seconds = static_cast<std::time_t>(time);
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return QString();
  return QString::asprintf("%02d/%02d/%02d @ %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                           local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
}

QString CKivViewChangeJournal::CellText(const CCJournalEntry& entry, Column column) const {
  switch (column) {
    case kDate: return FormatEntryTime(entry.m_time);
    case kName: return FromBytes(entry.m_strUser);
    case kOperation: return FromBytes(entry.m_strAction);
    case kParameter: return FromBytes(entry.m_strParameter);
    case kValue: return FromBytes(entry.m_strValue);
    case kStatus: return FromBytes(entry.m_strResult);
    case kTag: return FromBytes(entry.m_strTag);
    default: return QString();
  }
}

double CKivViewChangeJournal::Scale() const {
  const int dpi = viewport()->logicalDpiY();
  // Layout is done in logical units of one hundredth of an inch; at 96 dpi one unit is 0.96
  // pixels. A device without a positive dpi is taken as 96.
  return (dpi > 0 ? dpi : 96) / 100.0;
}

void CKivViewChangeJournal::Measure(const QFont& font, QPaintDevice* device, Metrics& target) {
  const QFontMetrics metrics = device ? QFontMetrics(font, device) : QFontMetrics(font);
  target.measured = true;
  const QString probe = QStringLiteral("Wy");
  // The margin is half the width of "Wy" in the measuring font.
  target.margin = metrics.horizontalAdvance(probe) / 2;
  target.rowHeight = metrics.height();
  // The screen also notes what its headings need, and its texts in the fonts they are drawn
  // in (its entries are smaller than the font it measures with).
  const bool screen = &target == &screen_;
  const QFontMetrics entryMetrics(EntryFont());
  ColumnWidths headings{};
  for (int column = 0; column < kColumnCount; ++column) {
    // Every column starts at its heading's width; entries can only widen it.
    headings[column] = metrics.horizontalAdvance(headings_[column]);
  }
  target.widths = headings;
  ColumnWidths whole = headings;
  // The date column in the measuring font comes from the sample time, not from the entries' dates.
  target.widths[kDate] = std::max(target.widths[kDate], metrics.horizontalAdvance(FormatSampleTime(12345)));
  const uint32_t count = document_->GetEntryCount();
  for (uint32_t i = 0; i < count; ++i) {
    const CCJournalEntry* entry = document_->GetEntry(i);
    if (entry == nullptr) continue;
    for (Column column : {kName, kOperation, kParameter, kValue, kStatus, kTag}) {
      const QString text = CellText(*entry, column);
      target.widths[column] = std::max(target.widths[column], metrics.horizontalAdvance(text));
      if (screen) whole[column] = std::max(whole[column], entryMetrics.horizontalAdvance(text));
    }
    if (screen) whole[kDate] = std::max(whole[kDate], entryMetrics.horizontalAdvance(CellText(*entry, kDate)));
  }
  // Scroll sizes belong to the screen; a printer's measure leaves them alone.
  if (!screen) return;
  // Each narrower layout lies within the wider one, whatever the fonts' sizes.
  for (int column = 0; column < kColumnCount; ++column) {
    // Clamping keeps the heading layout within the whole layout, and the whole layout within the
    // measured one, so FitLayout's candidates widen in order.
    wholeWidths_[column] = std::min(whole[column], target.widths[column]);
    headingWidths_[column] = std::min(headings[column], wholeWidths_[column]);
  }
  const int h = target.rowHeight;
  const int m = target.margin;
  // A font with no height leaves the earlier scroll sizes as they were.
  if (h <= 0) return;
  const int total = TableWidth(target);
  // Two rows are added to the entries: the heading row and the empty row under it.
  const int64_t height = (static_cast<int64_t>(count) + 2) * h;
  // The cap keeps the height, once scaled to pixels, within int range.
  scrollTotal_ = QSize(total, static_cast<int>(std::min<int64_t>(height, INT32_MAX / 4)));
  // A page step is 20 margins wide and 20 rows high; a line step is one margin or one row.
  scrollPage_ = QSize(20 * m, 20 * h);
  scrollLine_ = QSize(m, h);
  UpdateScrollSizes();
}

void CKivViewChangeJournal::MeasureScreen() {
  // Measuring walks every entry, so it runs once until OnJournalChanged marks it stale. The wait
  // cursor covers long journals.
  if (screen_.measured) return;
  Host().BeginWaitCursor();
  Measure(HeadingFont(), nullptr, screen_);
  Host().EndWaitCursor();
}

Metrics CKivViewChangeJournal::ScreenLayout() const {
  Metrics whole = screen_;
  whole.widths = wholeWidths_;
  Metrics headings = screen_;
  headings.widths = headingWidths_;
  // The narrowest candidate is the heading widths with half the margin.
  Metrics closer = headings;
  closer.margin = screen_.margin / 2;
  // The viewport's pixels converted to logical units: 960 pixels at scale 0.96 give a room of
  // 1000.
  const int room = static_cast<int>(viewport()->width() / Scale());
  // Candidates go from narrowest to widest, as FitLayout requires.
  return FitLayout(std::array<Metrics, 4>{closer, headings, whole, screen_}, room);
}

QSize CKivViewChangeJournal::sizeHint() const {
  const double scale = Scale();
  // Logical size to pixels, rounded to the nearest pixel.
  return WholeContentSize(*this, QSize(static_cast<int>(scrollTotal_.width() * scale + 0.5),
                                       static_cast<int>(scrollTotal_.height() * scale + 0.5)));
}

void CKivViewChangeJournal::UpdateScrollSizes() {
  const double scale = Scale();
  const QSize viewportSize = viewport()->size();
  const auto pixels = [scale](int logical) { return static_cast<int>(logical * scale + 0.5); };
  // Measured columns narrow to the viewport: only what they are drawn at scrolls sideways.
  const int width = screen_.measured ? TableWidth(ScreenLayout()) : scrollTotal_.width();
  // A range is the content size minus the viewport and is never negative, so content that fits
  // does not scroll.
  horizontalScrollBar()->setRange(0, std::max(0, pixels(width) - viewportSize.width()));
  verticalScrollBar()->setRange(0, std::max(0, pixels(scrollTotal_.height()) - viewportSize.height()));
  // Steps are at least one pixel, so a step never scrolls nothing.
  horizontalScrollBar()->setPageStep(std::max(1, pixels(scrollPage_.width())));
  verticalScrollBar()->setPageStep(std::max(1, pixels(scrollPage_.height())));
  horizontalScrollBar()->setSingleStep(std::max(1, pixels(scrollLine_.width())));
  verticalScrollBar()->setSingleStep(std::max(1, pixels(scrollLine_.height())));
}

void CKivViewChangeJournal::ComposeTitle() {
  // The document's title is captured only once, so a later recompose replaces the count suffix
  // instead of adding another.
  if (!haveFirstTitle_) {
    firstTitle_ = document_->GetTitle();
    haveFirstTitle_ = true;
  }
  QString suffix = LoadText(journal_res::kEntriesTitle);
  // For example, "Journal1" plus the suffix with %1 set to 12.
  suffix.replace(QStringLiteral("%1"), QString::number(document_->GetEntryCount()));
  composedTitle_ = firstTitle_ + suffix;
  document_->SetTitle(composedTitle_);
}

void CKivViewChangeJournal::OnDraw(QPainter& painter, const QRect& clip) {
  painter.save();
  const double scale = Scale();
  // The scroll offset is applied in pixels before scaling, so scroll bar values stay in pixels.
  painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  painter.scale(scale, scale);
  // The dirty rectangle is mapped back into logical units so that rows and cells can be tested
  // against it.
  const QRectF clipBox = painter.transform().inverted().mapRect(QRectF(clip));

  painter.setFont(HeadingFont());
  // Measuring happens here, on the first paint after a change, rather than when entries are added.
  MeasureScreen();
  if (composedTitle_.isEmpty()) ComposeTitle();
  const Metrics layout = ScreenLayout();
  const int h = layout.rowHeight;
  const int m = layout.margin;
  const auto drawRow = [&](int row, const std::array<QString, kColumnCount>& texts) {
    const QRectF band(clipBox.left(), static_cast<double>(row) * h, clipBox.width(), h);
    // Rows outside the dirty area are skipped before any cell is drawn.
    if (!band.intersects(clipBox)) return;
    int x = m;
    for (Column column : kDrawOrder) {
      // Each cell is its column plus one margin wide, so text may run into half of the gap after
      // it.
      const QRect cell(x, row * h, layout.widths[column] + m, h);
      if (QRectF(cell).intersects(clipBox)) painter.drawText(cell, kTextFlags, texts[column]);
      x += layout.widths[column] + 2 * m;
    }
  };

  const QPen textPen = painter.pen();
  // Headings are drawn in blue; the pen is then put back for the entries.
  painter.setPen(QColor(0, 0, 255));
  drawRow(0, headings_);
  painter.setPen(textPen);

  painter.setFont(EntryFont());
  const uint32_t count = document_->GetEntryCount();
  if (h > 0 && count > 0) {
    // Only the rows inside the clip box are looked at.
    const int64_t firstRow = std::max<int64_t>(2, static_cast<int64_t>(clipBox.top()) / h);
    const int64_t lastRow = std::min<int64_t>(static_cast<int64_t>(count) + 1,
                                              static_cast<int64_t>(clipBox.bottom()) / h + 1);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
      // Row 2 shows the newest entry, index count−1, and row count+1 shows the oldest, index 0.
      // With 5 entries, rows 2 and 3 show indices 4 and 3.
      const CCJournalEntry* entry = document_->GetEntry(static_cast<uint32_t>(count - 1 - (row - 2)));
      if (entry == nullptr) continue;
      std::array<QString, kColumnCount> texts;
      for (int column = 0; column < kColumnCount; ++column) texts[column] = CellText(*entry, Column(column));
      drawRow(static_cast<int>(row), texts);
    }
  }
  painter.restore();
}

void CKivViewChangeJournal::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  OnDraw(painter, event->rect());
}

void CKivViewChangeJournal::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollSizes();
}

void CKivViewChangeJournal::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

long CKivViewChangeJournal::OnJournalChanged(uintptr_t /*wParam*/, intptr_t /*lParam*/) {
  // An archived document never changes, so only a live view needs to update.
  if (!document_->IsLive()) return 0;
  // Both measures go stale, and the title is cleared so that the next paint recomposes the count.
  screen_.measured = false;
  printer_.measured = false;
  composedTitle_.clear();
  viewport()->update();
  return 0;
}

int CKivViewChangeJournal::ScrollCodeForKey(int key) {
  switch (key) {
    case Qt::Key_PageUp: return 0x0200;
    case Qt::Key_PageDown: return 0x0300;
    case Qt::Key_End: return 0x0700;
    case Qt::Key_Home: return 0x0606;
    case Qt::Key_Left: return 0x0002;
    case Qt::Key_Up: return 0x0000;
    case Qt::Key_Right: return 0x0003;
    case Qt::Key_Down: return 0x0100;
    default: return -1;
  }
}

void CKivViewChangeJournal::ScrollView(QAbstractScrollArea& view, uint16_t code) {
  const auto apply = [](QScrollBar* bar, int action) {
    switch (action) {
      case 0: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
      case 1: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
      case 2: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
      case 3: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
      case 6: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
      case 7: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
      default: break;
    }
  };
  // The low byte is the horizontal action and the high byte the vertical one: 0 and 1 step a line
  // back or forward, 2 and 3 a page, 6 and 7 go to the start or end. For example, Home's 0x0606
  // sends both bars to their start.
  apply(view.horizontalScrollBar(), code & 0xFF);
  apply(view.verticalScrollBar(), (code >> 8) & 0xFF);
}

bool CKivViewChangeJournal::ScrollViewForKey(QAbstractScrollArea& view, int key) {
  const int code = ScrollCodeForKey(key);
  if (code < 0) return false;
  ScrollView(view, static_cast<uint16_t>(code));
  return true;
}

void CKivViewChangeJournal::OnScroll(uint16_t code) { ScrollView(*this, code); }

void CKivViewChangeJournal::keyPressEvent(QKeyEvent* event) {
  // Keys without a scroll code go to the base class.
  if (!ScrollViewForKey(*this, event->key())) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->accept();
}

bool CKivViewChangeJournal::OnCommand(uint32_t command) { return RunPrintOnlyCommand(*this, command); }

bool CKivViewChangeJournal::IsCommandEnabled(uint32_t command) const {
  if (command == kCmdSave) return document_->IsSaveEnabled();
  // Apart from Save, which follows the document, only Print and Print Preview are enabled.
  return command == kCmdPrint || command == kCmdPrintPreview;
}

// ---------------------------------------------------------------------------------------
// Printing

void CKivViewChangeJournal::OnBeginPrinting(QPaintDevice& device) {
  printDevice_ = &device;
  // Font sizes are in points and are turned into device pixels by points × dpi / 72. At 600 dpi
  // the 9-point body font is 75 pixels.
  const int v = device.logicalDpiY() > 0 ? device.logicalDpiY() : 600;
  titleFont_ = MakeFont("Book Antiqua", 30 * v / 72, true);
  headingFont_ = MakeFont("Arial", 12 * v / 72, true);
  bodyFont_ = MakeFont("Arial", 9 * v / 72, false);
  smallFont_ = MakeFont("Arial", 8 * v / 72, false);
  layout_ = PrintLayout{};
  layout_.pageWidth = device.width();
  layout_.pageHeight = device.height();
  const QFontMetrics title(*titleFont_, &device);
  layout_.titleHeight = title.height() + title.leading();
  layout_.titleX = (layout_.pageWidth - title.horizontalAdvance(LoadText(journal_res::kPrintTitle))) / 2;
  const QFontMetrics body(*bodyFont_, &device);
  layout_.bodyLineHeight = 2 * body.height();
  const int rowStep = 2 * body.height() - 1;
  // A page takes as many rows as fit under the title, at least one.
  layout_.rowsPerPage = rowStep > 0 ? std::max(1, (layout_.pageHeight - layout_.titleHeight) / rowStep) : 1;
  const uint32_t count = document_->GetEntryCount();
  const uint32_t rows = static_cast<uint32_t>(layout_.rowsPerPage);
  // Pages are rounded up, with at least one: 130 entries at 60 rows a page give 3 pages.
  layout_.pageCount = std::max<int>(1, static_cast<int>((count + rows - 1) / rows));
  // OnPrint remeasures with the printer's device and fonts.
  printer_.measured = false;
}

bool CKivViewChangeJournal::OnPrepareDC(int page) const {
  // Printing stops at the first page without entries: a journal without entries prints
  // no page at all.
  if (page < 1) return false;
  const int64_t first = static_cast<int64_t>(page - 1) * layout_.rowsPerPage;
  // With 130 entries at 60 rows, page 3 starts at 120 and prints; page 4 starts at 180 and does
  // not.
  return first < static_cast<int64_t>(document_->GetEntryCount());
}

void CKivViewChangeJournal::DrawPrintRow(QPainter& painter, int y, int height,
                                         const std::array<QString, kColumnCount>& texts, bool headings) {
  const int w = layout_.pageWidth;
  const int m = printer_.margin;
  std::array<int, kColumnCount> widths{};
  // Every column except Value takes a fixed share of the page width; Value takes its measured
  // width.
  widths[kDate] = 5 * w / 48;
  widths[kName] = w / 16;
  // Integer division twice: the Tag column is a seventy-second of the page.
  widths[kTag] = w / 24 / 3;
  widths[kParameter] = 5 * w / 48;
  widths[kOperation] = w / 16;
  widths[kStatus] = w / 24;
  widths[kValue] = printer_.widths[kValue];
  // The row starts a ninety-sixth of the page width in from the edge.
  int x = w / 96;
  for (Column column : kDrawOrder) {
    // The headings after Tag are written in the small font.
    if (headings && column == kParameter && smallFont_) painter.setFont(*smallFont_);
    painter.drawText(QRect(x, y, widths[column] + m, height), kTextFlags, texts[column]);
    x += widths[column] + 2 * m;
  }
}

void CKivViewChangeJournal::OnPrint(QPainter& painter, int page) {
  // Nothing is drawn outside a print job, since OnEndPrinting resets the fonts.
  if (!titleFont_ || printDevice_ == nullptr) return;
  QPaintDevice* device = printDevice_;
  painter.setFont(*titleFont_);
  if (!printer_.measured) {
    Host().BeginWaitCursor();
    // Measured once per job with the title font on the print device; only the Value width and the
    // margin are used from it.
    Measure(*titleFont_, device, printer_);
    Host().EndWaitCursor();
  }
  painter.drawText(QRect(layout_.titleX, 0, layout_.pageWidth, layout_.titleHeight), kTextFlags,
                   LoadText(journal_res::kPrintTitle));
  int y = layout_.titleHeight;
  // The heading row ends one and a half title heights below the title.
  y += 3 * layout_.titleHeight / 2;

  painter.setFont(*headingFont_);
  const QFontMetrics heading(*headingFont_, device);
  const int h = heading.height() + heading.leading();
  printer_.rowHeight = h;
  // The heading row is drawn above y; the y += h below leaves one empty row before the first
  // entry.
  DrawPrintRow(painter, y - h, h, headings_, true);
  y += h;

  painter.setFont(*bodyFont_);
  const int64_t count = document_->GetEntryCount();
  const int64_t rows = layout_.rowsPerPage;
  const int64_t first = count - 1 - static_cast<int64_t>(page - 1) * rows;
  // Pages go newest first: with 130 entries at 60 rows, page 1 holds indices 129 to 70, page 2 69
  // to 10, and page 3 9 to 0.
  const int64_t last = std::max<int64_t>(0, count - static_cast<int64_t>(page) * rows);
  int row = 0;
  for (int64_t index = first; index >= last; --index, ++row) {
    const CCJournalEntry* entry = document_->GetEntry(static_cast<uint32_t>(index));
    if (entry == nullptr) continue;
    std::array<QString, kColumnCount> texts;
    for (int column = 0; column < kColumnCount; ++column) texts[column] = CellText(*entry, Column(column));
    // Entry rows use the heading row height, not bodyLineHeight.
    DrawPrintRow(painter, y + row * h, h, texts, false);
  }

  // Footer at the foot of the page: the document's path, then the page number.
  const QFontMetrics body(*bodyFont_, device);
  const int lineHeight = body.height();
  QString footer = LoadText(journal_res::kPageFooter);
  footer.replace(QStringLiteral("%1"), QString::number(page));
  footer.replace(QStringLiteral("%2"), QString::number(layout_.pageCount));
  const QString path = file_path::ToQString(document_->GetPathName());
  // Two lines at the foot of the page, 50 units from the left edge: the path, then the page text
  // with %1 as the page number and %2 as the page count.
  painter.drawText(QRect(50, layout_.pageHeight - 2 * lineHeight, layout_.pageWidth - 50, lineHeight),
                   kTextFlags, path);
  painter.drawText(QRect(50, layout_.pageHeight - lineHeight, layout_.pageWidth - 50, lineHeight), kTextFlags,
                   footer);
}

void CKivViewChangeJournal::OnEndPrinting() {
  // Without fonts, a later OnPrint draws nothing.
  titleFont_.reset();
  headingFont_.reset();
  bodyFont_.reset();
  smallFont_.reset();
  printDevice_ = nullptr;
}

int CKivViewChangeJournal::PrintTo(QPagedPaintDevice& device) {
  OnBeginPrinting(device);
  // Pages are printed through the same three steps a print dialog uses: OnPrepareDC decides
  // whether a page has entries, then OnPrint draws it.
  const int printed = print_support::PrintPages(
      device, layout_.pageCount, [this](int page) { return OnPrepareDC(page); },
      [this](QPainter& painter, int page) { OnPrint(painter, page); });
  OnEndPrinting();
  return printed;
}

void CKivViewChangeJournal::OnFilePrint() { print_support::PrintView(this); }

void CKivViewChangeJournal::OnFilePrintPreview() { print_support::PreviewView(this); }

// ---------------------------------------------------------------------------------------
// Journal windows

namespace journal_window {

namespace {

QMdiSubWindow* MakeFrame(QMdiArea* area, CKivDocChangeJournal* document) {
  auto* view = new CKivViewChangeJournal(document);
  QMdiSubWindow* frame = MakeDocumentFrame(view, document);
  // Accelerator table 4: the view takes Print; the rest goes to the main window.
  if (const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current()) {
    if (const KivAcceleratorTable* table = library->Accelerators(journal_res::kTemplate)) {
      const kiv::MenuBuilder builder(
          [view](uint32_t command) {
            // The view handles its own commands first; any other command goes to the main window
            // when one exists.
            if (view->OnCommand(command)) return;
            const CKivApp* app = CKivApp::Instance();
            if (app != nullptr && app->MainFrame() != nullptr) app->MainFrame()->OnCommand(command);
          },
          library);
      for (QShortcut* shortcut : builder.BuildAccelerators(*table, frame)) {
        // Each shortcut acts only while the focus is within this frame, so several open journal
        // windows do not claim the same key at once.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
      }
    }
  }
  area->addSubWindow(frame);
  frame->show();
  // The window opens as large as the table, within the area: the toolkit's own size for a
  // new child (its view's minimum) would not show one entry whole.
  view->MeasureScreen();
  FitFrameInArea(frame);
  return frame;
}

}  // namespace

QMdiSubWindow* OpenNew(QMdiArea* area, bool live) {
  if (area == nullptr) return nullptr;
  auto* document = new CKivDocChangeJournal;
  document->OnNewDocument();
  // Live is set after OnNewDocument, which clears the document; from then on entries come from the
  // application's journal.
  document->SetLive(live);
  return MakeFrame(area, document);
}

QMdiSubWindow* OpenFile(QMdiArea* area, const std::string& path) {
  if (area == nullptr) return nullptr;
  auto document = std::make_unique<CKivDocChangeJournal>();
  // When the open fails, the unique_ptr frees the document and no window is made.
  if (!document->OnOpenDocument(path)) return nullptr;
  // The frame's view takes the document only once it has loaded.
  return MakeFrame(area, document.release());
}

CKivViewChangeJournal* ViewOf(QMdiSubWindow* frame) {
  return frame ? qobject_cast<CKivViewChangeJournal*>(frame->widget()) : nullptr;
}

QMdiSubWindow* FindLive(QMdiArea* area) {
  if (area == nullptr) return nullptr;
  for (QMdiSubWindow* frame : area->subWindowList()) {
    const CKivViewChangeJournal* view = ViewOf(frame);
    // The first frame whose view shows a live document; nullptr when none is open.
    if (view != nullptr && view->GetDocument()->IsLive()) return frame;
  }
  return nullptr;
}

}  // namespace journal_window
