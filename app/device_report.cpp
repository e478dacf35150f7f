// The printed device report of the device view: a header on every page (title, file
// name, date, time, user name and page number), then every listed parameter as a framed
// row of name and value. A Velmor document that holds its transmitter's serial number and
// calibration readings, printed while the program holds an online document, ends with a
// calibration certificate page made from the device's calibration block (the report lines
// from the first "Input Signal(mV)" on).
//
// Everything is laid out in the printer's device pixels; the fixed distances were chosen
// for 600 pixels per inch and are scaled for other resolutions.

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <algorithm>
#include <array>

#include "app/kiv_app.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "framework/print_support.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "framework/text_codec.h"

namespace {

constexpr unsigned kStrAcceptBeforePrint = 30951;
constexpr unsigned kStrReportTitle = 33012;       // "Kivora Database Report"
constexpr unsigned kStrCalibrationTitle = 36439;  // "Calibration Report"
constexpr unsigned kStrFileName = 33053;
constexpr unsigned kStrDate = 33010;
constexpr unsigned kStrTime = 33011;
constexpr unsigned kStrUserName = 33009;
constexpr unsigned kStrNameHeading = 32928;
constexpr unsigned kStrValueHeading = 32933;
constexpr unsigned kStrCalibrationStart = 36402;  // "Input Signal(mV)"
constexpr unsigned kStrTagId = 56992;
constexpr unsigned kStrSerialNumber = 56999;
constexpr unsigned kStrCalibrationDate = 46422;
constexpr unsigned kStrDegreesC = 32669;
constexpr std::array<unsigned, 4> kStatementLines = {36450, 36452, 36453, 36454};
constexpr uint16_t kTypeVelmor = 32010;
// Height kept free of report rows on a page (header and foot), at 600 pixels per inch.
constexpr int kHeaderReserve = 2206;
// Distance of the heading box's inner rule from its bottom, at 600 pixels per inch.
constexpr int kHeadingRuleGap = 20;
constexpr int kFramePenWidth = 3;

QString Text(unsigned id) { return FromWindows1252(Host().LoadString(id)); }
QString Text(const std::string& bytes) { return FromWindows1252(bytes); }

QFont MakeFont(const QString& family, int pixels, bool bold, bool italic) {
  QFont font;
  if (!family.isEmpty()) font.setFamily(family);
  font.setPixelSize(std::max(1, pixels));
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

// Where the page header puts its lines, from the title's line height and the header font's.
struct HeaderLines {
  int title;        // the report's or the certificate's title
  int fileName;     // then date, time and user name, one header line apart
  int userName;     // also the page number
  int headingTop;   // the column headings' box
  int headingBottom;
};

HeaderLines HeaderLinesFor(int titleLineHeight, int lineHeight) {
  HeaderLines lines{};
  lines.title = titleLineHeight;
  lines.fileName = lines.title + 3 * titleLineHeight / 2;
  lines.userName = lines.fileName + 3 * lineHeight;
  lines.headingTop = lines.userName + 2 * lineHeight;
  lines.headingBottom = lines.headingTop + 2 * lineHeight;
  return lines;
}

// Text with its top-left corner at (x, y), as the report places every text.
void DrawAt(QPainter& painter, int x, int y, const QString& text) {
  const QFontMetrics metrics(painter.font(), painter.device());
  painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

// A report value without the blank that joins value and (empty) units.
std::string Trimmed(const std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The report line that starts the calibration block a certificate can be printed from: the
// first "Input Signal(mV)", when the serial number and every value the certificate shows
// are known; -1 otherwise.
int CertifiableCalibrationStart(const std::vector<CReportLine>& lines, bool serialKnown) {
  if (!serialKnown) return -1;
  const std::string start = Host().LoadString(kStrCalibrationStart);
  const auto first =
      std::find_if(lines.begin(), lines.end(), [&start](const CReportLine& line) { return line.name == start; });
  if (lines.end() - first < CKivView::kCalibrationValues) return -1;
  const bool known =
      std::all_of(first, first + CKivView::kCalibrationValues, [](const CReportLine& line) { return line.known; });
  return known ? static_cast<int>(first - lines.begin()) : -1;
}

}  // namespace

bool CKivView::OnPreparePrinting() {
  if (sheet_ && sheet_->IsAnyCardModified()) {
    Host().Beep();
    Host().MessageBox(Host().LoadString(kStrAcceptBeforePrint), mb::kOk | mb::kIconExclamation,
                      kStrAcceptBeforePrint);
    return false;
  }
  // The report shows what the cards accepted.
  if (document_) document_->CommitAcceptedValues();
  return true;
}

void CKivView::OnBeginPrinting(QPaintDevice& device) {
  printDevice_ = &device;
  const int v = device.logicalDpiY() > 0 ? device.logicalDpiY() : print_support::kResolution;
  auto scaled = [v](int pixels) { return pixels * v / print_support::kResolution; };
  titleFont_ = MakeFont(QString(), 30 * v / 72, true, false);
  headerFont_ = MakeFont(QString(), 12 * v / 72, true, false);
  bodyFont_ = MakeFont(QStringLiteral("Arial"), 8 * v / 72, false, false);
  italicFont_ = MakeFont(QString(), 8 * v / 72, false, true);

  layout_ = ReportLayout{};
  layout_.pageWidth = device.width();
  layout_.pageHeight = device.height();
  layout_.margin = layout_.pageWidth / 10;
  layout_.innerOffset = layout_.margin / 10;
  const QFontMetrics title(*titleFont_, &device);
  layout_.titleLineHeight = title.height() + title.leading();
  layout_.titleX = (layout_.pageWidth - title.horizontalAdvance(Text(kStrReportTitle))) / 2;
  layout_.calibrationTitleX = (layout_.pageWidth - title.horizontalAdvance(Text(kStrCalibrationTitle))) / 2;
  const QFontMetrics body(*bodyFont_, &device);
  layout_.textHeight = body.height();
  layout_.rowHeight = 2 * body.height();
  layout_.bodyCharWidth = std::max(1, body.averageCharWidth());
  layout_.valueChars = std::max(1, (layout_.pageWidth / 2 - layout_.pageWidth / 7) / layout_.bodyCharWidth);

  reportLines_ = BuildReportLines(layout_.valueChars);

  // The calibration block of a Velmor device, printed as a certificate on a page of its
  // own after the rows before it, while the program holds an online document. The
  // certificate states that the transmitter of this serial number measured these values at
  // its calibration, so it needs them as read from that transmitter: a template, or any
  // document that never met one, knows neither its serial number ("?????") nor its
  // readings, and has nothing to certify whatever transmitter the online document reads.
  // Its report prints those rows as rows.
  CKivApp* app = CKivApp::Instance();
  if (document_ && document_->DeviceType() == kTypeVelmor && app != nullptr && app->OnlineDocument()) {
    layout_.firstCalibrationLine = CertifiableCalibrationStart(reportLines_, reportSerialKnown_);
  }

  // A page too small for the header still prints one row per page.
  const int step = std::max(1, layout_.rowHeight - 1);
  layout_.linesPerPage = std::max(1, (layout_.pageHeight - scaled(kHeaderReserve)) / step);
  // The reserve is made for the fonts the report was laid out with; a font with a larger
  // line spacing needs more room for the header, and the last rows would run off the page.
  // The rows are then as many as fit below the header as it is measured.
  const QFontMetrics header(*headerFont_, &device);
  const int rowsTop = HeaderLinesFor(layout_.titleLineHeight, header.height() + header.leading()).headingBottom;
  const int firstRowFrameBottom = rowsTop + layout_.textHeight / 2 + 3 * layout_.rowHeight / 4;
  if (layout_.rowHeight > 0 && firstRowFrameBottom <= layout_.pageHeight) {
    const int fitting = 1 + (layout_.pageHeight - firstRowFrameBottom) / layout_.rowHeight;
    layout_.linesPerPage = std::min(layout_.linesPerPage, fitting);
  }
  const int rows = layout_.firstCalibrationLine >= 0 ? layout_.firstCalibrationLine
                                                     : static_cast<int>(reportLines_.size());
  int pages = (rows + layout_.linesPerPage - 1) / layout_.linesPerPage;
  if (layout_.firstCalibrationLine >= 0) {
    pages += 1;
  } else {
    pages = std::max(1, pages);
  }
  layout_.pageCount = pages;
}

bool CKivView::IsCalibrationPage(int page) const {
  return layout_.firstCalibrationLine >= 0 && page == layout_.pageCount;
}

void CKivView::OnPrepareDC() {
  if (CCommObj* link = CKivApp::Instance() ? CKivApp::Instance()->Link() : CDevObj::ApplicationLink()) {
    link->boxChecksEnabled = true;
  }
}

int CKivView::PrintPageHeader(QPainter& painter, int page, bool calibrationPage) {
  const ReportLayout& l = layout_;
  painter.setFont(*headerFont_);
  const QFontMetrics header(*headerFont_, painter.device());
  const int lineHeight = header.height() + header.leading();
  const HeaderLines lines = HeaderLinesFor(l.titleLineHeight, lineHeight);
  painter.setFont(*titleFont_);
  if (calibrationPage) {
    DrawAt(painter, l.calibrationTitleX, lines.title, Text(kStrCalibrationTitle));
  } else {
    DrawAt(painter, l.titleX, lines.title, Text(kStrReportTitle));
  }
  painter.setFont(*headerFont_);
  const QDateTime now = QDateTime::currentDateTime();
  const QLocale c = QLocale::c();
  const std::string plainTitle = document_ ? document_->GetPlainTitle() : std::string();
  DrawAt(painter, l.margin, lines.fileName, Text(kStrFileName) + Text(plainTitle));
  DrawAt(painter, l.margin, lines.fileName + lineHeight,
         Text(kStrDate) + QStringLiteral("  ") + c.toString(now, QStringLiteral("dddd, MMMM dd, yyyy")));
  DrawAt(painter, l.margin, lines.fileName + 2 * lineHeight,
         Text(kStrTime) + QStringLiteral("  ") + c.toString(now, QStringLiteral("hh:mm AP")));
  CKivApp* app = CKivApp::Instance();
  DrawAt(painter, l.margin, lines.userName, Text(kStrUserName) + QStringLiteral("  ") + Text(app ? app->settings.userName : ""));
  DrawAt(painter, l.pageWidth - 2 * l.margin, lines.userName, QStringLiteral("Page %1 of %2").arg(page).arg(l.pageCount));
  if (calibrationPage) return lines.headingTop;

  // The column headings in their box.
  const int v = painter.device()->logicalDpiY() > 0 ? painter.device()->logicalDpiY() : print_support::kResolution;
  painter.save();
  painter.setPen(QPen(Qt::black, kFramePenWidth, Qt::SolidLine));
  const int top = lines.headingTop;
  const int bottom = lines.headingBottom;
  painter.drawLine(l.margin, top, l.pageWidth - l.margin, top);
  painter.drawRect(QRect(QPoint(l.margin, top), QPoint(l.pageWidth - l.margin, bottom)));
  painter.drawLine(l.pageWidth / 2, top, l.pageWidth / 2, bottom);
  const int rule = bottom - kHeadingRuleGap * v / print_support::kResolution;
  painter.drawLine(l.margin, rule, l.pageWidth - l.margin, rule);
  painter.restore();
  DrawAt(painter, l.margin + l.innerOffset, top + lineHeight / 2, Text(kStrNameHeading));
  DrawAt(painter, l.innerOffset + l.pageWidth / 2, top + lineHeight / 2, Text(kStrValueHeading));
  return bottom;
}

int CKivView::DrawRowFrame(QPainter& painter, int previousBottom, int textTop) {
  const ReportLayout& l = layout_;
  const int bottom = textTop + 3 * l.rowHeight / 4;
  painter.save();
  painter.setPen(QPen(Qt::black, kFramePenWidth, Qt::SolidLine));
  for (const int x : {l.margin, l.pageWidth / 2, l.pageWidth - l.margin}) painter.drawLine(x, previousBottom, x, bottom);
  painter.drawLine(l.margin, bottom, l.pageWidth - l.margin, bottom);
  painter.restore();
  return bottom;
}

void CKivView::OnPrint(QPainter& painter, int page) {
  if (!titleFont_ || printDevice_ == nullptr) return;
  painter.setPen(Qt::black);
  const bool calibrationPage = IsCalibrationPage(page);
  const int top = PrintPageHeader(painter, page, calibrationPage);
  if (calibrationPage) {
    PrintCalibrationCertificate(painter, top);
    return;
  }
  const ReportLayout& l = layout_;
  painter.setFont(*bodyFont_);
  const int rows = l.firstCalibrationLine >= 0 ? l.firstCalibrationLine : static_cast<int>(reportLines_.size());
  const int first = l.linesPerPage * (page - 1);
  const int end = std::min(rows, first + l.linesPerPage);
  int previousBottom = top;
  // The first row's text sits half a text height below the headings; each further row
  // two text heights lower.
  int textTop = top + l.textHeight / 2 - l.rowHeight;
  for (int i = first; i < end; ++i) {
    const CReportLine& line = reportLines_[static_cast<size_t>(i)];
    textTop += l.rowHeight;
    DrawAt(painter, l.margin + l.innerOffset, textTop, Text(line.name));
    DrawAt(painter, l.innerOffset + l.pageWidth / 2, textTop, Text(line.value));
    previousBottom = DrawRowFrame(painter, previousBottom, textTop);
  }
}

void CKivView::PrintCalibrationCertificate(QPainter& painter, int y) {
  const ReportLayout& l = layout_;
  // Values 1 to 22: the value column of the calibration block.
  std::array<QString, kCalibrationValues + 1> value;
  for (int k = 0; k < kCalibrationValues; ++k) {
    const size_t index = static_cast<size_t>(l.firstCalibrationLine + k);
    if (l.firstCalibrationLine >= 0 && index < reportLines_.size()) value[k + 1] = Text(Trimmed(reportLines_[index].value));
  }

  painter.setFont(*headerFont_);
  const QFontMetrics header(*headerFont_, painter.device());
  const int lineHeight = header.height() + header.leading();
  DrawAt(painter, l.margin, y, Text(kStrTagId) + QStringLiteral(":  ") + Text(reportTag_));
  y += lineHeight;
  DrawAt(painter, l.margin, y, Text(kStrSerialNumber) + QStringLiteral(":  ") + Text(reportSerial_));
  y += 2 * lineHeight;

  const int width = l.pageWidth - 2 * l.margin;
  const std::array<int, 6> columns = {l.margin,
                                      l.margin + width / 7,
                                      l.margin + width / 3,
                                      l.margin + width * 10 / 19,
                                      l.margin + width * 2 / 3,
                                      l.margin + width};
  const int rowHeight = 2 * l.textHeight;
  const int pad = l.innerOffset;
  using Row = std::array<QString, 5>;
  auto table = [&](unsigned caption, const Row& headings, const std::vector<Row>& rows) {
    painter.setFont(*headerFont_);
    DrawAt(painter, l.margin, y, Text(caption));
    y += lineHeight;
    painter.setFont(*bodyFont_);
    const int top = y;
    std::vector<Row> all = {headings};
    all.insert(all.end(), rows.begin(), rows.end());
    for (size_t r = 0; r < all.size(); ++r) {
      for (size_t c = 0; c < 5; ++c) {
        const QRect cell(columns[c] + pad, top + static_cast<int>(r) * rowHeight, columns[c + 1] - columns[c] - 2 * pad,
                         rowHeight);
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, all[r][c]);
      }
    }
    const int bottom = top + static_cast<int>(all.size()) * rowHeight;
    painter.save();
    painter.setPen(QPen(Qt::black, kFramePenWidth, Qt::SolidLine));
    painter.drawRect(QRect(QPoint(columns[0], top), QPoint(columns[5], bottom)));
    for (size_t c = 1; c < 5; ++c) painter.drawLine(columns[c], top, columns[c], bottom);
    for (size_t r = 1; r < all.size(); ++r) {
      const int at = top + static_cast<int>(r) * rowHeight;
      painter.drawLine(columns[0], at, columns[5], at);
    }
    painter.restore();
    y = bottom + lineHeight;
  };

  const Row accuracy = {Text(36428), Text(36427), Text(36426), Text(36429), Text(36430)};
  const QString zero = QStringLiteral("0");
  const QString full = QStringLiteral("100");
  table(36440, accuracy, {{zero, value[1], value[2], value[3], Text(36433)}, {full, value[4], value[5], value[6], Text(36433)}});
  table(36441, accuracy,
        {{zero, value[7], value[8], value[9], Text(36435)}, {full, value[10], value[11], value[12], Text(36436)}});
  table(36442, accuracy,
        {{zero, value[13], value[14], value[15], Text(36437)}, {full, value[16], value[17], value[18], Text(36437)}});
  table(36443, {Text(46420), Text(46421), Text(36425), Text(36430), Text(36431)},
        {{value[19], value[20], value[21], Text(36438), Text(kStrDegreesC)}});

  painter.setFont(*bodyFont_);
  const QFontMetrics body(*bodyFont_, painter.device());
  DrawAt(painter, l.margin, y, Text(kStrCalibrationDate) + QStringLiteral("  ") + value[22]);
  y += 2 * l.textHeight;
  for (const unsigned id : kStatementLines) {
    for (const QString& line : Text(id).split(QLatin1Char('\n'))) {
      const QRect area(l.margin, y, width, l.pageHeight);
      const QRect used = body.boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line);
      painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line);
      y += std::max(used.height(), l.textHeight);
    }
  }
}

void CKivView::OnEndPrinting() {
  titleFont_.reset();
  headerFont_.reset();
  bodyFont_.reset();
  italicFont_.reset();
  reportLines_.clear();
  printDevice_ = nullptr;
}

int CKivView::PrintTo(QPagedPaintDevice& device) {
  OnBeginPrinting(device);
  const int printed = print_support::PrintPages(
      device, layout_.pageCount,
      [this](int) {
        OnPrepareDC();
        return true;
      },
      [this](QPainter& painter, int page) { OnPrint(painter, page); });
  OnEndPrinting();
  return printed;
}

void CKivView::OnFilePrint() {
  if (!OnPreparePrinting()) return;
  print_support::RunPrintDialog(this, 0, [this](QPagedPaintDevice& device) { return PrintTo(device); });
}

void CKivView::OnFilePrintDirect() {
  if (!OnPreparePrinting()) return;
  QPrinter printer(QPrinter::HighResolution);
  print_support::SetUpPrinter(printer);
  PrintTo(printer);
}

void CKivView::OnFilePrintPreview() {
  if (!OnPreparePrinting()) return;
  print_support::RunPreview(this, [this](QPagedPaintDevice& device) { return PrintTo(device); });
}
