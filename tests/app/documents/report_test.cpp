// The device view's printed report: its rows (wrapping, flags, wizard values, units),
// the page header, paging, the Velmor calibration certificate page, printing to PDF, and
// the refusal to print while a card holds unaccepted edits.

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <map>

#include "core/comm_obj.h"
#include "tests/app/documents/values_fixture.h"
#include "tests/app/recording_device.h"

namespace kivtest {
namespace {

// Drives CKivView's print path against a RecordingDevice, which records every text with its
// position and every drawn line, so tests can check what a page shows and where. ReportTest builds
// on ValuesTest: OpenValues turns a ValueDevice of ids, names and values into a document whose
// device view prints. Each print goes OnBeginPrinting, then OnPrint with a painter per page, then
// OnEndPrinting, and the tests read Layout() only between the first and last of these. Print,
// preview and PDF tests instead queue script steps that act on the dialog a command opens.
constexpr int kWidth = 5100;   // Letter at 600 pixels per inch
constexpr int kHeight = 6600;

// Fixture that fixes the user name printed in the page header and clears any sheet factory a test
// installs.
class ReportTest : public ValuesTest {
 protected:
  void SetUp() override {
    ValuesTest::SetUp();
    // The header test looks for exactly "User Name:  Tech", with two blanks after the colon.
    app->settings.userName = "Tech";
  }
  void TearDown() override {
    // The sheet factory is set through a static call on CKivView, so it is cleared before the base
    // teardown to keep ModifiedSheet out of later tests.
    CKivView::SetSheetFactory({});
    ValuesTest::TearDown();
  }

  // Prints one page on a recording device (begin, page, end).
  std::unique_ptr<RecordingDevice> PrintPage(CKivView& view, int page) {
    // A fresh device per call, so the returned recording holds only this page's texts and lines.
    auto device = std::make_unique<RecordingDevice>(kWidth, kHeight, 600);
    // OnBeginPrinting sets up the layout and fonts that OnPrint needs, and OnEndPrinting drops
    // them again, so the three calls must come in this order.
    view.OnBeginPrinting(*device);
    {
      // The painter lives in its own scope so that it is destroyed and stops painting on the
      // device before OnEndPrinting runs.
      QPainter painter(device.get());
      view.OnPrint(painter, page);
    }
    view.OnEndPrinting();
    return device;
  }

  // Rows per page at the test's page size.
  int LinesPerPage() {
    // The rows per page are measured on a document with no rows and then closed, so the measuring
    // document is not left open alongside the one the test builds.
    CKivDoc* document = OpenValues(std::make_unique<ValueDevice>());
    RecordingDevice device(kWidth, kHeight, 600);
    CKivView* view = document->GetDeviceView();
    view->OnBeginPrinting(device);
    const int lines = view->Layout().linesPerPage;
    view->OnEndPrinting();
    device_window::Close(document);
    return lines;
  }

  // Exact match through the device's Find.
  static bool HasText(const RecordingDevice& device, const QString& text) { return device.Find(text) != nullptr; }
  // Prefix match over every recorded text, for header texts such as date and time whose tails vary
  // from run to run.
  static bool HasTextStarting(const RecordingDevice& device, const QString& start) {
    for (const auto& item : device.engine.texts) {
      if (item.text.startsWith(start)) return true;
    }
    return false;
  }
};

// Only the first row of a wrapped value carries the name. A CRLF always starts a new row, and a
// segment longer than the width is cut first: "abcdef\r\ngh" at width 4 gives "abcd", "ef", "gh".
// A value of exactly the width gives one row and no empty trailing row.
TEST_F(ReportTest, WrappedValuesCarryTheNameOnTheFirstRowOnly) {
  struct Case {
    const char* label;
    std::string value;
    int width;
    std::vector<CReportLine> rows;
  };
  const std::vector<Case> cases = {
      {"cut at the width", "abcdefghij", 4, {{"N", "abcd"}, {"", "efgh"}, {"", "ij"}}},
      {"carriage return within the width", "ab\r\ncdef", 4, {{"N", "ab"}, {"", "cdef"}}},
      {"carriage return beyond the width", "abcdef\r\ngh", 4, {{"N", "abcd"}, {"", "ef"}, {"", "gh"}}},
      {"exactly one width", "abcd", 4, {{"N", "abcd"}}},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case it came from.
    SCOPED_TRACE(c.label);
    std::vector<CReportLine> lines;
    CKivView::AddWrappedLines(lines, "N", c.value, c.width);
    EXPECT_EQ(lines, c.rows);
  }
}

TEST_F(ReportTest, ReportLinesOfFlagsWizardValuesUnitsAndUnknownValues) {
  auto device = std::make_unique<ValueDevice>();
  // Plain values are expected with a trailing blank, which joins the value to its units, so with
  // no units "PT-1" becomes "PT-1 ".
  device->Add(0, "Tag ID", "PT-1");
  device->Add(19, "Serial Number", "SN-77");
  // An empty Detail Status is expected as "OK", while the empty row at id 61 prints as a lone
  // blank.
  device->Add(45, "Detail Status", "");
  // Each flag name gets its own row, with the name only on the first.
  device->Add(46, "Gross Status", "")->flagNames = {"Critical Status", "Non-Critical Status"};
  device->Add(60, "URV", "100.0")->units = "psi";
  device->Add(61, "Empty", "");
  // A row that is not listed gives no report line at all.
  device->Add(62, "Hidden", "x")->SetListed(false);
  device->Add(63, "Unreadable", "x")->readAnswer = parm_result::kNotAvailable;
  device->Add(64, "Unknown", "x")->ResetValue();
  // A wizard value gets "  (Wizard Value)" appended to its name, not to its value.
  device->Add(600, "Flow Kd", "0.5")->SetWizardValue(true);
  device->Add(601, "Notes", std::string(30, 'n') + "\r\nsecond");
  CKivDoc* document = OpenValues(std::move(device));
  CKivView* view = document->GetDeviceView();
  // 20 is the value width in characters, so the 30 n's of Notes wrap into 20 and 10 before the
  // CRLF puts "second" on a third row.
  const std::vector<CReportLine> lines = view->BuildReportLines(20);
  const std::vector<CReportLine> expected = {
      {"Tag ID", "PT-1 "},
      {"Serial Number", "SN-77 "},
      {"Detail Status", "OK"},
      {"Gross Status", "Critical Status"},
      {"", "Non-Critical Status"},
      {"URV", "100.0 psi"},
      {"Empty", " "},  // as its card shows it
      {"Unreadable", "????? ", false},
      {"Unknown", "????? ", false},
      {"Flow Kd  (Wizard Value)", "0.5 "},
      {"Notes", std::string(20, 'n')},
      {"", std::string(10, 'n')},
      {"", "second"},
  };
  EXPECT_EQ(lines, expected);
  // Unlike the rows, the tag and serial number are returned without the trailing blank.
  EXPECT_EQ(view->ReportTag(), "PT-1");
  EXPECT_EQ(view->ReportSerialNumber(), "SN-77");
}

TEST_F(ReportTest, OnePageWithHeaderHeadingsAndRows) {
  auto values = std::make_unique<ValueDevice>();
  values->Add(0, "Tag ID", "PT-1");
  values->Add(60, "URV", "100.0")->units = "psi";
  CKivDoc* document = OpenValues(std::move(values), 32004, "plant.kiv");
  // The title is built from the tag, a name in parentheses and the file name.
  ASSERT_EQ(document->GetTitle(), "PT-1 (Arvo) - plant.kiv");
  CKivView* view = document->GetDeviceView();

  RecordingDevice device(kWidth, kHeight, 600);
  view->OnBeginPrinting(device);
  // The report fonts exist only between OnBeginPrinting and OnEndPrinting, which is checked again
  // after printing.
  EXPECT_TRUE(view->HasReportFonts());
  const CKivView::ReportLayout layout = view->Layout();
  EXPECT_EQ(layout.pageCount, 1);
  // At 5100 pixels wide the margin is 510 and the inner offset is 51.
  EXPECT_EQ(layout.margin, kWidth / 10);
  EXPECT_EQ(layout.innerOffset, kWidth / 100);
  // The rows per page are expected as (6600 - 2206) / (rowHeight - 1), that is 4394 divided by one
  // less than the row height.
  EXPECT_EQ(layout.linesPerPage, (kHeight - 2206) / (layout.rowHeight - 1));
  // -1 means no calibration certificate page.
  EXPECT_EQ(layout.firstCalibrationLine, -1);
  {
    QPainter painter(&device);
    view->OnPrint(painter, 1);
  }
  view->OnEndPrinting();
  EXPECT_FALSE(view->HasReportFonts());
  // Ending the print also empties the list of report lines.
  EXPECT_TRUE(view->ReportLines().empty());

  EXPECT_TRUE(HasText(device, "Kivora Database Report"));
  EXPECT_FALSE(HasText(device, "Calibration Report"));
  EXPECT_TRUE(HasText(device, "Filename: plant.kiv"));
  EXPECT_TRUE(HasTextStarting(device, "Date:  "));
  EXPECT_TRUE(HasTextStarting(device, "Time:  "));
  EXPECT_TRUE(HasText(device, "User Name:  Tech"));
  const RecordingEngine::Text* user = device.Find("User Name:  Tech");
  const RecordingEngine::Text* page = device.Find("Page 1 of 1");
  ASSERT_TRUE(user && page);
  // The page number shares the user-name line, at 5100 - 2 * 510 = 4080.
  EXPECT_EQ(page->at.y(), user->at.y());
  EXPECT_EQ(page->at.x(), kWidth - 2 * layout.margin);

  const RecordingEngine::Text* name = device.Find("Name");
  const RecordingEngine::Text* value = device.Find("Value");
  const RecordingEngine::Text* urv = device.Find("URV");
  const RecordingEngine::Text* urvValue = device.Find("100.0 psi");
  ASSERT_TRUE(name && value && urv && urvValue);
  // The name column starts at 510 + 51 = 561, and the value column at 51 + 2550 = 2601, which is
  // just right of the half-width divider.
  EXPECT_EQ(name->at.x(), layout.margin + layout.innerOffset);
  EXPECT_EQ(value->at.x(), layout.innerOffset + kWidth / 2);
  EXPECT_EQ(urv->at.x(), name->at.x());
  EXPECT_EQ(urvValue->at.x(), value->at.x());
  EXPECT_EQ(urv->at.y(), urvValue->at.y());
  // Rows follow the headings, two text heights apart, in id order.
  const RecordingEngine::Text* tag = device.Find("Tag ID");
  ASSERT_NE(tag, nullptr);
  EXPECT_GT(tag->at.y(), name->at.y());
  // Consecutive rows lie exactly one rowHeight apart.
  EXPECT_EQ(urv->at.y() - tag->at.y(), layout.rowHeight);
  // Each row is framed: both edges and the divider at half the width.
  for (const int x : {layout.margin, kWidth / 2, kWidth - layout.margin}) {
    // Counts the vertical lines drawn at x. With two framed rows here, each edge and the divider
    // should appear at least twice.
    const auto vertical = std::count_if(device.engine.lines.begin(), device.engine.lines.end(), [x](const QLineF& line) {
      return line.x1() == x && line.x2() == x;
    });
    EXPECT_GE(vertical, 2) << x;
  }
  // The header sits above the headings.
  EXPECT_LT(device.Find("Kivora Database Report")->at.y(), user->at.y());
  EXPECT_LT(user->at.y(), name->at.y());
}

TEST_F(ReportTest, ReportWithoutRowsStillHasOnePage) {
  auto device = std::make_unique<ValueDevice>();
  device->Add(5, "Hidden", "x")->SetListed(false);
  CKivDoc* document = OpenValues(std::move(device));
  CKivView* view = document->GetDeviceView();
  auto page = PrintPage(*view, 1);
  // PrintPage has already ended printing, so a second begin/end pass is needed to read the layout.
  RecordingDevice probe(kWidth, kHeight, 600);
  view->OnBeginPrinting(probe);
  // Even with no rows, there is one page so that the header and headings still print.
  EXPECT_EQ(view->Layout().pageCount, 1);
  EXPECT_TRUE(view->ReportLines().empty());
  view->OnEndPrinting();
  EXPECT_TRUE(HasText(*page, "Page 1 of 1"));
  EXPECT_TRUE(HasText(*page, "Name"));
  EXPECT_FALSE(HasText(*page, "Hidden"));
}

TEST_F(ReportTest, OneRowMoreThanAPageHoldsGivesTwoPages) {
  const int lines = LinesPerPage();
  ASSERT_GT(lines, 5);
  auto device = std::make_unique<ValueDevice>();
  // One row more than a page holds. If lines were 40, then P0 to P39 fill page 1 and P40 stands
  // alone on page 2.
  for (int i = 0; i <= lines; ++i) device->Add(static_cast<uint16_t>(100 + i), "P" + std::to_string(i), "v");
  CKivDoc* document = OpenValues(std::move(device));
  CKivView* view = document->GetDeviceView();
  auto first = PrintPage(*view, 1);
  auto second = PrintPage(*view, 2);
  const QString last = QStringLiteral("P%1").arg(lines);
  const QString lastOfFirst = QStringLiteral("P%1").arg(lines - 1);
  EXPECT_TRUE(HasText(*first, "P0"));
  EXPECT_TRUE(HasText(*first, lastOfFirst));
  EXPECT_FALSE(HasText(*first, last));
  EXPECT_TRUE(HasText(*first, "Page 1 of 2"));
  EXPECT_TRUE(HasText(*second, last));
  EXPECT_FALSE(HasText(*second, "P0"));
  EXPECT_TRUE(HasText(*second, "Page 2 of 2"));
  // Every page carries the title and the headings; all text lies on the page.
  EXPECT_TRUE(HasText(*second, "Kivora Database Report"));
  EXPECT_TRUE(HasText(*second, "Value"));
  // Checks both pages, so text pushed past the bottom by the header on either page would show.
  for (const auto* page : {first.get(), second.get()}) {
    for (const auto& item : page->engine.texts) {
      EXPECT_GE(item.at.y(), 0);
      EXPECT_LE(item.at.y(), kHeight);
    }
  }
}

TEST_F(ReportTest, LayoutFollowsTheResolutionAndSmallPagesStillPrintEveryRow) {
  auto values = std::make_unique<ValueDevice>();
  for (int i = 0; i < 3; ++i) values->Add(static_cast<uint16_t>(100 + i), "P" + std::to_string(i), "v");
  // One open view is printed on three devices in turn, and each begin/end pass lays it out anew.
  CKivView* view = OpenValues(std::move(values))->GetDeviceView();
  struct Case {
    int width, height, dpi;
  };
  // At half size and 300 dpi the offset scales to 2206 * 300 / 600 = 1103, leaving 3300 - 1103 =
  // 2197 for rows. On 800 by 1000 at 600 dpi the height is less than 2206, so std::max forces one
  // row per page and the three rows take three pages.
  for (const Case& c : {Case{kWidth, kHeight, 600}, Case{kWidth / 2, kHeight / 2, 300}, Case{800, 1000, 600}}) {
    SCOPED_TRACE(c.dpi);
    RecordingDevice device(c.width, c.height, c.dpi);
    view->OnBeginPrinting(device);
    const CKivView::ReportLayout& layout = view->Layout();
    const int expected = std::max(1, (c.height - 2206 * c.dpi / 600) / (layout.rowHeight - 1));
    EXPECT_EQ(layout.linesPerPage, expected);
    // Ceiling division of the three rows by the rows per page.
    EXPECT_EQ(layout.pageCount, (3 + expected - 1) / expected);
    // For 5100 wide this is (2550 - 728) / bodyCharWidth, that is 1822 divided by the body
    // character width, using integer division.
    EXPECT_EQ(layout.valueChars, (c.width / 2 - c.width / 7) / layout.bodyCharWidth);
    view->OnEndPrinting();
  }
}

TEST_F(ReportTest, PreviewPaintsThePagesThroughThePrintProtocol) {
  auto values = std::make_unique<ValueDevice>();
  values->Add(0, "Tag ID", "PT-1");
  CKivDoc* document = OpenValues(std::move(values));
  int painted = 0;
  // Runs when the command opens its dialog, which is taken to be a QPrintPreviewDialog.
  script->steps.push_back([&](QDialog& dialog) {
    auto counter = QObject::connect(static_cast<QPrintPreviewDialog*>(&dialog), &QPrintPreviewDialog::paintRequested,
                                    [&painted](QPrinter* printer) {
                                      EXPECT_EQ(printer->resolution(), 600);
                                      ++painted;
                                    });
    auto* preview = dialog.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    // Forces the preview to render now, which emits paintRequested while the counter is still
    // connected.
    preview->updatePreview();
    EXPECT_GE(preview->pageCount(), 1);
    // The counter captures a local by reference, so it is disconnected before the dialog closes.
    QObject::disconnect(counter);
    // Rejecting closes the preview without printing.
    dialog.done(QDialog::Rejected);
  });
  EXPECT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdPrintPreview));
  EXPECT_EQ(script->dialogs.size(), 1u);
  EXPECT_GE(painted, 1);
  // The preview must also end printing and release the fonts.
  EXPECT_FALSE(document->GetDeviceView()->HasReportFonts());
}

// A Velmor device with a calibration record (ids 683-704) after a few ordinary rows.
std::unique_ptr<ValueDevice> VelmorDevice(const std::string& tag = "TT-1") {
  // The 22 names in id order, 683 to 704. Each accuracy reading appears twice because each table
  // has two rows of input, measured and error.
  static const char* const kNames[] = {
      "Input Signal(mV)",     "Measured Input(mV)",   "Error (mV)",         "Input Signal(mV)",
      "Measured Input(mV)",   "Error (mV)",           "Input Signal(Ohms)", "Measured Input(Ohms)",
      "Error (Ohms)",         "Input Signal(Ohms)",   "Measured Input(Ohms)", "Error (Ohms)",
      "Input Signal(mA)",     "Measured Input(mA)",   "Error (mA)",         "Input Signal(mA)",
      "Measured Input(mA)",   "Error (mA)",           "Temp. of Terminal",  "Measured Temperature",
      "CJT Error",            "Calibration Date (DD/MM/YY):"};
  auto device = std::make_unique<ValueDevice>();
  device->Add(0, "Tag ID", tag);
  device->Add(19, "Serial Number", "SN-9");
  device->Add(30, "Damping", "0.5");
  for (int k = 0; k < 22; ++k) {
    // Values c1 to c21 for the readings and a date for id 704, so the test can tell which value
    // lands where.
    device->Add(static_cast<uint16_t>(683 + k), kNames[k], k == 21 ? "01/02/03" : "c" + std::to_string(k + 1));
  }
  return device;
}

TEST_F(ReportTest, VelmorWithAnOnlineDocumentEndsWithTheCalibrationCertificate) {
  // Without an online document the certificate is not printed, as a later test shows.
  app->SetOnlineDocument(true);
  CKivDoc* document = OpenValues(VelmorDevice(), 32010, "velmor.kiv");
  CKivView* view = document->GetDeviceView();
  RecordingDevice probe(kWidth, kHeight, 600);
  view->OnBeginPrinting(probe);
  // The calibration rows begin at index 3 and move to their own last page, leaving page 1 with the
  // ordinary rows.
  EXPECT_EQ(view->Layout().firstCalibrationLine, 3);
  EXPECT_EQ(view->Layout().pageCount, 2);
  EXPECT_FALSE(view->IsCalibrationPage(1));
  EXPECT_TRUE(view->IsCalibrationPage(2));
  view->OnEndPrinting();

  auto rows = PrintPage(*view, 1);
  EXPECT_TRUE(HasText(*rows, "Kivora Database Report"));
  EXPECT_TRUE(HasText(*rows, "Damping"));
  EXPECT_FALSE(HasText(*rows, "Input Signal(mV)"));
  // "c1 " with the trailing blank would be the row form, which page 1 must not show.
  EXPECT_FALSE(HasText(*rows, "c1 "));
  EXPECT_TRUE(HasText(*rows, "Page 1 of 2"));

  auto certificate = PrintPage(*view, 2);
  EXPECT_TRUE(HasText(*certificate, "Calibration Report"));
  EXPECT_FALSE(HasText(*certificate, "Kivora Database Report"));
  // The certificate has no Name/Value headings.
  EXPECT_FALSE(HasText(*certificate, "Name"));
  EXPECT_TRUE(HasText(*certificate, "Page 2 of 2"));
  EXPECT_TRUE(HasText(*certificate, "Tag ID:  TT-1"));
  EXPECT_TRUE(HasText(*certificate, "Serial Number:  SN-9"));
  for (const char* caption : {"Digital Input Accuracy (mV)", "Digital Input Accuracy [PT100D (ohms)]",
                              "Output Accuracy (mA)", "Cold Junction Sensor Accuracy (deg. C)"}) {
    EXPECT_TRUE(HasText(*certificate, caption)) << caption;
  }
  for (int k = 1; k <= 21; ++k) {
    EXPECT_TRUE(HasText(*certificate, QStringLiteral("c%1").arg(k))) << k;
  }
  for (const char* text : {"+/- 0.0250", "+/- 0.1920", "+/- 0.1710", "+/- 0.0060", "+/- 0.7500", "Tolerance",
                           "CJT Error", "Units"}) {
    EXPECT_TRUE(HasText(*certificate, text)) << text;
  }
  // The expected text is built with fromUtf8 because the literal holds a non-ASCII degree sign.
  EXPECT_TRUE(HasText(*certificate, QString::fromUtf8("°C")));
  EXPECT_TRUE(HasText(*certificate, "Calibration Date (DD/MM/YY):  01/02/03"));
  EXPECT_TRUE(HasTextStarting(*certificate, "We certify that the instrument"));
  EXPECT_TRUE(HasText(*certificate, "our ISO 9001 Quality System."));
  // The statement's lines read as one sentence where one line ends and the next begins.
  QString statement;
  for (const auto& item : certificate->engine.texts) {
    // Joins every text from the statement's start onward with blanks. simplified() then collapses
    // the gaps, so wording split across printed lines reads as one sentence, and the trailing
    // texts do not hurt contains().
    if (!statement.isEmpty() || item.text.startsWith("We certify")) statement += item.text + QLatin1Char(' ');
  }
  EXPECT_TRUE(statement.simplified().contains(
      "has been calibrated on equipment whose accuracy is traceable to the national metrology institute."))
      << statement.simplified().toStdString();
  // The first table's rows: 0 with values 1-3, 100 with values 4-6, on one line each.
  const RecordingEngine::Text* c1 = certificate->Find("c1");
  const RecordingEngine::Text* c4 = certificate->Find("c4");
  ASSERT_TRUE(c1 && c4);
  // Values of one table row share a y, and the next row (c4) lies lower.
  EXPECT_EQ(certificate->Find("c2")->at.y(), c1->at.y());
  EXPECT_EQ(certificate->Find("c3")->at.y(), c1->at.y());
  EXPECT_GT(c4->at.y(), c1->at.y());
  EXPECT_LT(c1->at.x(), certificate->Find("c2")->at.x());
  // Nothing on the certificate may fall below the page.
  for (const auto& item : certificate->engine.texts) EXPECT_LE(item.at.y(), kHeight) << item.text.toStdString();
}

// The certificate states what the transmitter of that serial number measured: a Velmor
// whose serial number or any value the certificate shows is unknown (never read from a
// transmitter: "?????") prints its rows as rows, though an online document is open.
TEST_F(ReportTest, CalibrationCertificateOnlyWhenSerialNumberAndReadingsAreKnown) {
  struct Case {
    const char* label;
    // 0 is not used as a calibration id here, so it can mark the all-known case.
    uint16_t unknownId;  // 0: every value known
    bool certificate;
  };
  const std::vector<Case> cases = {
      {"serial number and readings known", 0, true},
      {"serial number unknown", 19, false},
      {"first reading unknown", 683, false},
      {"a reading in the middle unknown", 692, false},
      {"calibration date unknown", 704, false},
  };
  app->SetOnlineDocument(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto device = VelmorDevice();
    if (c.unknownId != 0) device->Get(c.unknownId)->ResetValue();
    CKivDoc* document = OpenValues(std::move(device), 32010, "velmor.kiv");
    CKivView* view = document->GetDeviceView();
    RecordingDevice probe(kWidth, kHeight, 600);
    view->OnBeginPrinting(probe);
    EXPECT_EQ(view->Layout().firstCalibrationLine, c.certificate ? 3 : -1);
    const int pages = view->Layout().pageCount;
    view->OnEndPrinting();
    // The last page is the certificate when there is one, and otherwise the last page of rows.
    auto last = PrintPage(*view, pages);
    EXPECT_EQ(HasText(*last, "Calibration Report"), c.certificate);
    EXPECT_EQ(HasText(*last, "Kivora Database Report"), !c.certificate);
    // Each case opens its own document, and closing it keeps the next case independent.
    device_window::Close(document);
  }
}

// A Velmor whose tag is blank: its card shows an empty Tag ID, and so does the printout's
// row, with no "?????" in its place.
TEST_F(ReportTest, VelmorWithAnEmptyTagPrintsTheTagRowEmpty) {
  // An empty tag, which the card shows as empty rather than unknown.
  CKivDoc* document = OpenValues(VelmorDevice(""), 32010, "velmor.kiv");
  auto page = PrintPage(*document->GetDeviceView(), 1);
  const RecordingEngine::Text* tag = page->Find("Tag ID");
  ASSERT_NE(tag, nullptr);
  // The value with the blank that joins it to its (empty) units.
  EXPECT_EQ(page->TextsOfLine(tag->at.y()), (std::vector<QString>{"Tag ID", " "}));
  EXPECT_FALSE(HasTextStarting(*page, "?????"));
  EXPECT_TRUE(HasText(*page, "SN-9 "));
}

TEST_F(ReportTest, VelmorWithoutAnOnlineDocumentPrintsTheCalibrationRowsAsRows) {
  app->SetOnlineDocument(false);
  // No file name is given, because only the rows matter here.
  CKivDoc* document = OpenValues(VelmorDevice(), 32010);
  CKivView* view = document->GetDeviceView();
  // How many pages the rows take depends on the fonts the machine has; none of them is a
  // certificate page, and the calibration rows are printed among the rows.
  RecordingDevice measure(kWidth, kHeight, 600);
  view->OnBeginPrinting(measure);
  const int pages = view->Layout().pageCount;
  view->OnEndPrinting();
  bool calibrationRow = false;
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE(page);
    auto printed = PrintPage(*view, page);
    EXPECT_TRUE(HasText(*printed, QStringLiteral("Page %1 of %2").arg(page).arg(pages)));
    EXPECT_TRUE(HasText(*printed, "Kivora Database Report"));
    EXPECT_FALSE(HasText(*printed, "Calibration Report"));
    // The calibration rows may fall on any page, so it is enough that some page shows one.
    calibrationRow = calibrationRow || HasText(*printed, "Input Signal(mV)");
  }
  EXPECT_TRUE(calibrationRow);
}

// Whatever font the report's texts come in, each row is printed once and lies on its page.
TEST_F(ReportTest, EveryRowIsPrintedOnceAndOnThePageInEveryInstalledFont) {
  const int lines = LinesPerPage();
  // Enough rows for at least three pages at the measured size. Each font sets its own page count.
  const int rows = 2 * lines + 3;
  auto device = std::make_unique<ValueDevice>();
  for (int i = 0; i < rows; ++i) device->Add(static_cast<uint16_t>(100 + i), "Row " + std::to_string(i), "v");
  CKivView* view = OpenValues(std::move(device))->GetDeviceView();
  const QFont applicationFont = QApplication::font();
  for (const QString& family : QFontDatabase::families()) {
    SCOPED_TRACE(family.toStdString());
    // Changes the application font for this pass. It is restored after the loop so later tests see
    // the original.
    QApplication::setFont(QFont(family));
    RecordingDevice measure(kWidth, kHeight, 600);
    view->OnBeginPrinting(measure);
    const int pages = view->Layout().pageCount;
    view->OnEndPrinting();
    std::map<QString, int> printed;
    for (int page = 1; page <= pages; ++page) {
      auto recorded = PrintPage(*view, page);
      for (const auto& item : recorded->engine.texts) {
        EXPECT_LE(item.at.y(), kHeight) << item.text.toStdString();
        // Counting by exact text catches both a row printed twice (count 2) and a row dropped (a
        // smaller map).
        if (item.text.startsWith("Row ")) ++printed[item.text];
      }
      // Frame lines, too, must stay on the page.
      for (const QLineF& line : recorded->engine.lines) EXPECT_LE(std::max(line.y1(), line.y2()), kHeight);
    }
    EXPECT_EQ(static_cast<int>(printed.size()), rows);
    for (const auto& [text, count] : printed) EXPECT_EQ(count, 1) << text.toStdString();
  }
  QApplication::setFont(applicationFont);
}

TEST_F(ReportTest, PrintsToPdf) {
  const int lines = LinesPerPage();
  auto device = std::make_unique<ValueDevice>();
  for (int i = 0; i <= lines; ++i) device->Add(static_cast<uint16_t>(100 + i), "P" + std::to_string(i), "v");
  CKivDoc* document = OpenValues(std::move(device));
  CKivView* view = document->GetDeviceView();
  const std::string pdf = Path("report.pdf");
  // The link is checked first because its flag is read below.
  ASSERT_NE(app->Link(), nullptr);
  // The flag is cleared first, so the last check shows that printing set it again.
  app->Link()->boxChecksEnabled = false;
  {
    // The writer is scoped so its destructor finishes the file before it is read back.
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    // With no margins, Letter at 600 dpi is exactly the 5100 by 6600 page measured by
    // LinesPerPage, so lines + 1 rows give 2 pages.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // PrintTo returns the number of pages it printed.
    EXPECT_EQ(view->PrintTo(writer), 2);
  }
  EXPECT_EQ(PdfPageCount(ReadFile(pdf)), 2);
  EXPECT_FALSE(view->HasReportFonts());
  // Preparing a page lets the link's interface-box checks run again.
  EXPECT_TRUE(app->Link()->boxChecksEnabled);
}

TEST_F(ReportTest, PrintCommandPrintsThroughTheDialog) {
  auto device = std::make_unique<ValueDevice>();
  device->Add(0, "Tag ID", "PT-1");
  CKivDoc* document = OpenValues(std::move(device));
  const std::string pdf = Path("dialog.pdf");
  // Sends the dialog's printer to a PDF file and accepts, so printing runs without a real printer.
  script->steps.push_back([&](QDialog& dialog) {
    auto& print = static_cast<QPrintDialog&>(dialog);
    EXPECT_EQ(print.printer()->resolution(), 600);
    print.printer()->setOutputFormat(QPrinter::PdfFormat);
    print.printer()->setOutputFileName(QString::fromStdString(pdf));
    dialog.done(QDialog::Accepted);
  });
  EXPECT_TRUE(document->GetDeviceView()->OnCommand(CKivView::kCmdPrint));
  EXPECT_EQ(script->dialogs.size(), 1u);
  EXPECT_EQ(PdfPageCount(ReadFile(pdf)), 1);
}

// A sheet that always reports a modified card, which makes every print command refuse.
class ModifiedSheet : public CPlaceholderSheet {
 public:
  using CPlaceholderSheet::CPlaceholderSheet;
  bool IsAnyCardModified() const override { return true; }
};

TEST_F(ReportTest, UnacceptedEditsRefusePrintAndPreview) {
  // Every sheet the view creates becomes a ModifiedSheet. The fixture's TearDown clears this
  // factory.
  CKivView::SetSheetFactory([](uint16_t type, CKivView& view, bool) -> std::unique_ptr<CDeviceSheet> {
    return std::make_unique<ModifiedSheet>(type, view.GetDocument(), &view);
  });
  auto device = std::make_unique<ValueDevice>();
  device->Add(0, "Tag ID", "PT-1");
  CKivDoc* document = OpenValues(std::move(device));
  CKivView* view = document->GetDeviceView();
  // Print, preview and direct print must all refuse in the same way.
  for (uint32_t command : {CKivView::kCmdPrint, CKivView::kCmdPrintPreview, CKivView::kCmdPrintDirect}) {
    script->messages.clear();
    const int beeps = script->beeps;
    // The command still counts as handled when it refuses.
    EXPECT_TRUE(view->OnCommand(command));
    ASSERT_EQ(script->messages.size(), 1u) << command;
    EXPECT_EQ(script->messages[0].text, "You must accept changes before you can print or preview.");
    EXPECT_EQ(script->messages[0].helpId, 30951u);
    // Each refusal beeps exactly once.
    EXPECT_EQ(script->beeps, beeps + 1);
  }
  // No command gets as far as opening a dialog.
  EXPECT_TRUE(script->dialogs.empty());
}

}  // namespace
}  // namespace kivtest
