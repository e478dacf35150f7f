// The journal document and view: archived and live documents, titles, drawing order,
// keyboard scrolling, refresh of the live view, commands, and printing to PDF and to a
// recording paint device.
#include <QPaintEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QShortcut>
#include <map>
#include <QTextItem>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "app/kiv_app.h"
#include "app/main_frame.h"
#include "tests/app/journal/journal_fixture.h"
#include "tests/app/recording_device.h"

namespace kivtest {
namespace {

std::unique_ptr<CCJournalEntry> Entry(uint32_t time, const std::string& action, const std::string& parameter,
                                      const std::string& value = "v", const std::string& tag = "T") {
  auto entry = std::make_unique<CCJournalEntry>();
  entry->m_time = time;
  entry->m_strUser = "Tech";
  entry->m_strTag = tag;
  entry->m_strAction = action;
  entry->m_strParameter = parameter;
  entry->m_strValue = value;
  entry->m_strResult = "OK";
  return entry;
}

class JournalViewTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    area = app->MainFrame()->MdiArea();
  }

  // An archived journal file of `count` entries P0 (oldest) .. P<count-1>.
  std::filesystem::path WriteJournal(uint32_t count) {
    CChangeJournal journal;
    for (uint32_t i = 0; i < count; ++i) journal.Append(Entry(1000 + i, "Write", "P" + std::to_string(i)));
    const std::filesystem::path path = root / "archive.jrl";
    WriteBytes(path, journal.StoreBytes());
    return path;
  }

  QMdiArea* area = nullptr;
};

TEST(JournalViewTime, Formats) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(CKivViewChangeJournal::FormatEntryTime(12345), QStringLiteral("01/01/70 @ 03:25AM"));
  EXPECT_EQ(CKivViewChangeJournal::FormatSampleTime(12345), QStringLiteral("01/01/70 @ 03:25:45"));
  EXPECT_EQ(CKivViewChangeJournal::FormatEntryTime(0), QStringLiteral("01/01/70 @ 12:00AM"));
  EXPECT_EQ(CKivViewChangeJournal::FormatEntryTime(1718452800u), QStringLiteral("06/15/24 @ 12:00PM"));
  EXPECT_EQ(CKivViewChangeJournal::FormatEntryTime(0xFFFFFFFFu), QStringLiteral("02/07/06 @ 06:28AM"));
}

TEST_F(JournalViewTest, ArchivedFileOpensWithItsEntries) {
  const std::filesystem::path path = WriteJournal(3);
  QMdiSubWindow* frame = journal_window::OpenFile(area, path.string());
  ASSERT_NE(frame, nullptr);
  CKivViewChangeJournal* view = journal_window::ViewOf(frame);
  ASSERT_NE(view, nullptr);
  CKivDocChangeJournal* document = view->GetDocument();
  EXPECT_FALSE(document->IsLive());
  EXPECT_EQ(document->GetEntryCount(), 3u);
  EXPECT_EQ(document->GetEntry(2)->m_strParameter, "P2");
  EXPECT_EQ(document->GetPathName(), path.string());
  EXPECT_EQ(document->GetTitle(), QStringLiteral("archive.jrl"));
  // Painting measures and titles the window with the entry count.
  view->grab();
  EXPECT_EQ(document->GetTitle(), QStringLiteral("archive.jrl(3 Entries)"));
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("archive.jrl(3 Entries)"));
  EXPECT_TRUE(view->ScreenMetrics().measured);
  // Never saved.
  EXPECT_FALSE(view->IsCommandEnabled(CKivViewChangeJournal::kCmdSave));
  EXPECT_TRUE(view->IsCommandEnabled(CKivViewChangeJournal::kCmdPrint));
  EXPECT_EQ(app->FindLiveJournalFrame(), nullptr);
  EXPECT_TRUE(app->shown.empty());
}

// A journal opens at the size of its table, within the main window's area: every column
// whole, and every row of a short journal with no room for another below the last (beyond
// the room a horizontal scroll bar takes); a long one fills the area's height and scrolls.
// The toolkit's own size for a new window (its view's minimum) shows no entry whole.
TEST_F(JournalViewTest, AJournalOpensAtTheSizeOfItsTable) {
  app->MainFrame()->resize(1200, 900);
  app->MainFrame()->show();
  for (const uint32_t count : {3u, 300u}) {
    SCOPED_TRACE(count);
    QMdiSubWindow* frame = journal_window::OpenFile(area, WriteJournal(count).string());
    ASSERT_NE(frame, nullptr);
    CKivViewChangeJournal* view = journal_window::ViewOf(frame);
    ASSERT_NE(view, nullptr);
    const QSize shown = view->viewport()->size();
    view->grab();  // measured as a paint measures it
    const CKivViewChangeJournal::Metrics& metrics = view->ScreenMetrics();
    ASSERT_TRUE(metrics.measured);
    const double scale = view->viewport()->logicalDpiY() / 100.0;
    int width = 15 * metrics.margin;
    for (int column : metrics.widths) width += column;
    const int line = static_cast<int>(metrics.rowHeight * scale);
    const QSize table(static_cast<int>(width * scale), static_cast<int>((count + 2) * metrics.rowHeight * scale));
    const QString sizes = QStringLiteral("%1x%2 shown, table %3x%4")
                              .arg(shown.width()).arg(shown.height()).arg(table.width()).arg(table.height());
    const QSize room = area->viewport()->size();
    EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(frame->geometry())) << sizes.toStdString();
    EXPECT_GE(shown.width(), table.width()) << sizes.toStdString();
    if (table.height() + line < room.height() / 2) {
      EXPECT_GE(shown.height(), table.height()) << sizes.toStdString();
      EXPECT_LT(shown.height(), table.height() + view->horizontalScrollBar()->sizeHint().height() + line)
          << sizes.toStdString();
    } else {
      EXPECT_GE(frame->height(), room.height()) << sizes.toStdString();
    }
    frame->close();
  }
}

// A day's journal of 23 entries as the program writes them: the markers of its runs, uploads,
// writes and downloads of two transmitters, a few of them failed.
std::unique_ptr<CCJournalEntry> WorkdayEntry(uint32_t i) {
  const char* parameters[] = {"Upper Range Value", "Lower Range Value", "Damping", "Sensor Type",
                              "Process Variable Units"};
  const char* values[] = {"100.000 inH2O", "0.000 inH2O", "0.40 s", "Custom Sensor (Velmor 4-wire)", "inH2O @ 68F"};
  const char* actions[] = {"[Start Journal]", "Upload", "Write", "Write", "Download", "[End Journal]"};
  const char* action = actions[i % 6];
  const bool parameter = i % 6 == 2 || i % 6 == 3;
  auto entry = Entry(1700000000 + 600 * i, action, parameter ? parameters[i % 5] : "", parameter ? values[i % 5] : "",
                     i % 2 == 0 ? "FT-2204A" : "PT-101");
  entry->m_strUser = action[0] == '[' ? "" : "Technician";
  entry->m_strResult = action[0] == '[' ? "" : (i % 7 == 0 ? "Error (100)" : "OK");
  return entry;
}

// The window of a journal that does not fit the main window shows every column: the columns
// narrow to the width the window has, rather than the last ones being cut off at its edge. A
// window with room for every text keeps each of them whole; one too narrow even for the
// headings at closer margins scrolls sideways, its headings whole.
TEST_F(JournalViewTest, ColumnsFitTheWidthTheWindowHas) {
  CChangeJournal journal;
  for (uint32_t i = 0; i < 23; ++i) journal.Append(WorkdayEntry(i));
  const std::filesystem::path path = root / "workday.jrl";
  WriteBytes(path, journal.StoreBytes());
  struct Case {
    const char* name;
    int frameWidth;  // of the main window
    bool fits;
    bool textsWhole;
  };
  const Case cases[] = {
      {"the main window as the first start opens it", 853, true, false},
      {"a smaller main window (closer margins)", 760, true, false},
      {"a main window with room for every text", 1500, true, true},
      {"a main window too narrow for the headings", 500, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->MainFrame()->resize(c.frameWidth, 682);
    app->MainFrame()->show();
    QMdiSubWindow* frame = journal_window::OpenFile(area, path.string());
    ASSERT_NE(frame, nullptr);
    CKivViewChangeJournal* view = journal_window::ViewOf(frame);
    view->grab();  // measures as the first paint does
    const int room = view->viewport()->width();
    const CKivViewChangeJournal::Metrics& metrics = view->ScreenMetrics();
    int measured = 15 * metrics.margin;
    for (int width : metrics.widths) measured += width;
    const double scale = view->viewport()->logicalDpiY() / 100.0;
    ASSERT_GT(measured * scale, room) << "the table fits without narrowing";
    EXPECT_EQ(view->horizontalScrollBar()->maximum() == 0, c.fits);

    RecordingDevice device(2 * room, view->viewport()->height(), view->viewport()->logicalDpiY());
    {
      QPainter painter(&device);
      view->OnDraw(painter, QRect(0, 0, 2 * room, view->viewport()->height()));
    }
    // Every column, the last included, ends within the viewport; every heading is whole.
    const CKivViewChangeJournal::Metrics layout = view->ScreenLayout();
    std::vector<double> ends;  // the right edge of each column (its text's clip), in drawing order
    for (CKivViewChangeJournal::Column column : CKivViewChangeJournal::kDrawOrder) {
      const RecordingEngine::Text* heading = device.Find(view->Heading(column));
      ASSERT_NE(heading, nullptr) << view->Heading(column).toStdString();
      ends.push_back(heading->at.x() + (layout.widths[column] + layout.margin) * scale);
      if (c.fits) EXPECT_LE(ends.back(), room) << view->Heading(column).toStdString();
      EXPECT_LE(heading->right, ends.back()) << view->Heading(column).toStdString();
    }
    // Each text ends within its column when there is room for all of them.
    if (c.textsWhole) {
      for (const RecordingEngine::Text& text : device.engine.texts) {
        const auto column = std::upper_bound(ends.begin(), ends.end(), text.at.x());
        ASSERT_NE(column, ends.end()) << text.text.toStdString();
        EXPECT_LE(text.right, *column) << text.text.toStdString();
      }
    }
    frame->close();
  }
}

TEST_F(JournalViewTest, UnreadableFilesOpenNoWindow) {
  const std::string fixture = FixtureBytes();
  struct Case {
    const char* name;
    std::string bytes;
    bool create;
    unsigned message;
    std::string text;
  };
  const std::string path = (root / "bad.jrl").string();
  const Case cases[] = {
      {"damaged", fixture.substr(0, 100), true, journal_res::kBadFileFormat, "Unexpected file format."},
      {"empty", "", true, journal_res::kBadFileFormat, "Unexpected file format."},
      {"missing", "", false, journal_res::kFileNotFound,
       path + "\nCannot find this file.\nPlease verify that the correct path and file name are given."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    if (c.create) WriteBytes(path, c.bytes);
    app->shown.clear();
    EXPECT_EQ(journal_window::OpenFile(area, path), nullptr);
    ASSERT_EQ(app->shown.size(), 1u);
    EXPECT_EQ(app->shown[0].text, c.text);
    EXPECT_EQ(app->shown[0].helpId, c.message);
    EXPECT_TRUE(area->subWindowList().isEmpty());
    if (c.create) {
      EXPECT_EQ(ReadBytes(path), c.bytes);
    }
  }
}

// A file that cannot be read at all is reported with the document text, not with the live
// journal's texts about its own file.
TEST_F(JournalViewTest, AnArchivedJournalThatCannotBeReadShowsTheDocumentError) {
  const std::filesystem::path folder = root / "folder.jrl";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(journal_window::OpenFile(area, folder.string()), nullptr);
  ASSERT_EQ(app->shown.size(), 1u);
  EXPECT_EQ(app->shown[0].text, "Failed to open document.");
  EXPECT_EQ(app->shown[0].helpId, journal_res::kOpenFailed);
  EXPECT_TRUE(area->subWindowList().isEmpty());
}

TEST_F(JournalViewTest, LiveDocumentWithoutLiveJournalShowsNoEntries) {
  QMdiSubWindow* frame = journal_window::OpenNew(area, true);
  ASSERT_NE(frame, nullptr);
  CKivViewChangeJournal* view = journal_window::ViewOf(frame);
  const QString first = view->GetDocument()->GetTitle();
  EXPECT_TRUE(first.startsWith(QStringLiteral("Jrl")));
  EXPECT_EQ(view->GetDocument()->GetEntryCount(), 0u);
  RecordingDevice device(2000, 1000, 96);
  {
    QPainter painter(&device);
    view->OnDraw(painter, QRect(0, 0, 2000, 1000));
  }
  // Only the heading row.
  EXPECT_EQ(device.engine.texts.size(), 7u);
  EXPECT_EQ(view->GetDocument()->GetTitle(), first + QStringLiteral("(0 Entries)"));
  EXPECT_EQ(app->FindLiveJournalFrame(), frame);
}

TEST_F(JournalViewTest, ScreenRowsNewestFirstInTheirColumnOrder) {
  QMdiSubWindow* frame = journal_window::OpenFile(area, WriteJournal(3).string());
  ASSERT_NE(frame, nullptr);
  CKivViewChangeJournal* view = journal_window::ViewOf(frame);
  RecordingDevice device(2000, 1000, 100);
  {
    QPainter painter(&device);
    view->OnDraw(painter, QRect(0, 0, 2000, 1000));
  }
  const double scale = view->logicalDpiY() / 100.0;
  const int h = view->ScreenMetrics().rowHeight;
  ASSERT_GT(h, 0);
  const RecordingEngine::Text* heading = device.Find(QStringLiteral("Date @ Time"));
  ASSERT_NE(heading, nullptr);
  const auto rowOf = [&](const QString& text) {
    const RecordingEngine::Text* item = device.Find(text);
    return item ? static_cast<int>(std::floor(item->at.y() / scale / h)) : -1;
  };
  EXPECT_EQ(rowOf(QStringLiteral("Date @ Time")), 0);
  EXPECT_EQ(rowOf(QStringLiteral("P2")), 2);
  EXPECT_EQ(rowOf(QStringLiteral("P1")), 3);
  EXPECT_EQ(rowOf(QStringLiteral("P0")), 4);
  EXPECT_EQ(device.TextsOfLine(heading->at.y()),
            (std::vector<QString>{"Date @ Time", "Name", "Tag", "Parameter", "Operation", "Status", "Value"}));
  const RecordingEngine::Text* newest = device.Find(QStringLiteral("P2"));
  EXPECT_EQ(device.TextsOfLine(newest->at.y()),
            (std::vector<QString>{"01/01/70 @ 12:16AM", "Tech", "T", "P2", "Write", "OK", "v"}));
}

TEST_F(JournalViewTest, ClipBoxLimitsTheRowsDrawn) {
  QMdiSubWindow* frame = journal_window::OpenFile(area, WriteJournal(50).string());
  CKivViewChangeJournal* view = journal_window::ViewOf(frame);
  view->grab();  // measures
  const double scale = view->logicalDpiY() / 100.0;
  const int h = view->ScreenMetrics().rowHeight;
  RecordingDevice device(2000, 4000, 100);
  {
    QPainter painter(&device);
    // Rows 10 and 11 only: entries 41 and 40 (row 2 holds entry 49).
    view->OnDraw(painter, QRect(0, static_cast<int>(std::ceil(10 * h * scale)), 2000,
                                static_cast<int>(std::floor(2 * h * scale)) - 1));
  }
  EXPECT_NE(device.Find(QStringLiteral("P41")), nullptr);
  EXPECT_NE(device.Find(QStringLiteral("P40")), nullptr);
  EXPECT_EQ(device.Find(QStringLiteral("P42")), nullptr);
  EXPECT_EQ(device.Find(QStringLiteral("P39")), nullptr);
  EXPECT_EQ(device.Find(QStringLiteral("Date @ Time")), nullptr);
}

TEST_F(JournalViewTest, LiveViewFollowsTheLiveJournal) {
  const std::filesystem::path archived = JournalPath();
  app->OpenLiveJournal();
  NamedParameter urv(7, "Upper Range Value", "1", "2");
  app->JournalOperation(Operation(1, urv, 0x1800));
  ASSERT_EQ(app->GetJournal()->GetCount(), 2u);

  QMdiSubWindow* liveFrame = journal_window::OpenNew(area, true);
  CKivViewChangeJournal* live = journal_window::ViewOf(liveFrame);
  const QString base = live->GetDocument()->GetTitle();
  live->grab();
  EXPECT_EQ(live->GetDocument()->GetTitle(), base + QStringLiteral("(2 Entries)"));
  EXPECT_EQ(app->FindLiveJournalFrame(), liveFrame);

  // An archived view of another copy does not follow.
  WriteBytes(root / "copy.jrl", app->GetJournal()->StoreBytes());
  QMdiSubWindow* copyFrame = journal_window::OpenFile(area, (root / "copy.jrl").string());
  CKivViewChangeJournal* copy = journal_window::ViewOf(copyFrame);
  copy->grab();
  EXPECT_EQ(copy->GetDocument()->GetTitle(), QStringLiteral("copy.jrl(2 Entries)"));
  EXPECT_EQ(copy->OnJournalChanged(1, 0), 0);
  EXPECT_TRUE(copy->ScreenMetrics().measured);

  app->JournalOperation(Operation(1, urv, 0x1803));
  // The hook told the live view: it measures and re-titles at its next paint.
  EXPECT_FALSE(live->ScreenMetrics().measured);
  EXPECT_TRUE(live->ComposedTitle().isEmpty());
  RecordingDevice device(2000, 1000, 100);
  {
    QPainter painter(&device);
    live->OnDraw(painter, QRect(0, 0, 2000, 1000));
  }
  EXPECT_EQ(live->GetDocument()->GetTitle(), base + QStringLiteral("(3 Entries)"));
  const RecordingEngine::Text* newest = device.Find(QStringLiteral("Error (3)"));
  ASSERT_NE(newest, nullptr);
  const double scale = live->logicalDpiY() / 100.0;
  EXPECT_EQ(static_cast<int>(std::floor(newest->at.y() / scale / live->ScreenMetrics().rowHeight)), 2);
  copy->grab();
  EXPECT_EQ(copy->GetDocument()->GetEntryCount(), 2u);
  EXPECT_EQ(copy->GetDocument()->GetTitle(), QStringLiteral("copy.jrl(2 Entries)"));
  (void)archived;
}

TEST_F(JournalViewTest, KeysScrollBothAxes) {
  struct Case {
    int key;
    int code;
  };
  const Case codes[] = {
      {Qt::Key_PageUp, 0x0200}, {Qt::Key_PageDown, 0x0300}, {Qt::Key_End, 0x0700}, {Qt::Key_Home, 0x0606},
      {Qt::Key_Left, 0x0002},   {Qt::Key_Up, 0x0000},       {Qt::Key_Right, 0x0003}, {Qt::Key_Down, 0x0100},
      {Qt::Key_A, -1},          {Qt::Key_Escape, -1},
  };
  for (const Case& c : codes) EXPECT_EQ(CKivViewChangeJournal::ScrollCodeForKey(c.key), c.code) << c.key;

  QMdiSubWindow* frame = journal_window::OpenFile(area, WriteJournal(200).string());
  frame->resize(300, 200);
  CKivViewChangeJournal* view = journal_window::ViewOf(frame);
  view->grab();
  QScrollBar* vertical = view->verticalScrollBar();
  QScrollBar* horizontal = view->horizontalScrollBar();
  ASSERT_GT(vertical->maximum(), 0);
  ASSERT_GT(horizontal->maximum(), 0);

  view->OnScroll(0x0700);  // End: bottom, and one line left
  EXPECT_EQ(vertical->value(), vertical->maximum());
  view->OnScroll(0x0003);  // Right: one page right, and one line up
  EXPECT_EQ(horizontal->value(), std::min(horizontal->maximum(), horizontal->pageStep()));
  EXPECT_EQ(vertical->value(), vertical->maximum() - vertical->singleStep());
  view->OnScroll(0x0606);  // Home: top and left
  EXPECT_EQ(vertical->value(), 0);
  EXPECT_EQ(horizontal->value(), 0);
  view->OnScroll(0x0100);  // Down: one line
  EXPECT_EQ(vertical->value(), vertical->singleStep());
  view->OnScroll(0x0300);  // Page Down
  EXPECT_EQ(vertical->value(), vertical->singleStep() + vertical->pageStep());
}

TEST_F(JournalViewTest, SmallJournalPrintsOnePage) {
  const std::filesystem::path path = WriteJournal(3);
  QMdiSubWindow* frame = journal_window::OpenFile(area, path.string());
  CKivViewChangeJournal* view = journal_window::ViewOf(frame);
  RecordingDevice device(5100, 6600, 600);
  view->OnBeginPrinting(device);
  EXPECT_TRUE(view->HasPrinterFonts());
  EXPECT_EQ(view->Layout().pageCount, 1);
  EXPECT_EQ(view->Layout().pageWidth, 5100);
  EXPECT_TRUE(view->OnPrepareDC(1));
  EXPECT_FALSE(view->OnPrepareDC(2));
  {
    QPainter painter(&device);
    view->OnPrint(painter, 1);
  }
  view->OnEndPrinting();
  EXPECT_FALSE(view->HasPrinterFonts());
  EXPECT_NE(device.Find(QStringLiteral("Kivora Change Journal")), nullptr);
  EXPECT_NE(device.Find(QStringLiteral("Page 1 of 1")), nullptr);
  EXPECT_NE(device.Find(QString::fromStdString(path.string())), nullptr);
  const RecordingEngine::Text* heading = device.Find(QStringLiteral("Date @ Time"));
  ASSERT_NE(heading, nullptr);
  // The headings left to right; those after Tag in the smaller font, on the same row.
  double x = -1;
  for (const char* name : {"Date @ Time", "Name", "Tag", "Parameter", "Operation", "Status", "Value"}) {
    const RecordingEngine::Text* item = device.Find(QString::fromLatin1(name));
    ASSERT_NE(item, nullptr) << name;
    EXPECT_GT(item->at.x(), x) << name;
    EXPECT_NEAR(item->at.y(), heading->at.y(), 60) << name;
    x = item->at.x();
  }
  EXPECT_EQ(device.TextsOfLine(heading->at.y()), (std::vector<QString>{"Date @ Time", "Name", "Tag"}));
  // Newest first, below the headings.
  const RecordingEngine::Text* p2 = device.Find(QStringLiteral("P2"));
  const RecordingEngine::Text* p0 = device.Find(QStringLiteral("P0"));
  ASSERT_TRUE(p2 && p0);
  EXPECT_LT(heading->at.y(), p2->at.y());
  EXPECT_LT(p2->at.y(), p0->at.y());
  // Everything lies on the page.
  for (const auto& item : device.engine.texts) {
    EXPECT_GE(item.at.y(), 0);
    EXPECT_LE(item.at.y(), 6600);
  }
}

TEST_F(JournalViewTest, OneMoreEntryThanAPageHoldsPrintsTwoPages) {
  // Rows per page at this page size.
  uint32_t rows = 0;
  {
    QMdiSubWindow* frame = journal_window::OpenFile(area, WriteJournal(1).string());
    RecordingDevice device(5100, 6600, 600);
    journal_window::ViewOf(frame)->OnBeginPrinting(device);
    rows = static_cast<uint32_t>(journal_window::ViewOf(frame)->Layout().rowsPerPage);
    journal_window::ViewOf(frame)->OnEndPrinting();
    frame->close();
  }
  ASSERT_GT(rows, 1u);
  QMdiSubWindow* frame = journal_window::OpenFile(area, WriteJournal(rows + 1).string());
  CKivViewChangeJournal* view = journal_window::ViewOf(frame);
  std::vector<std::unique_ptr<RecordingDevice>> pages;
  for (int page = 1; page <= 3; ++page) {
    auto device = std::make_unique<RecordingDevice>(5100, 6600, 600);
    view->OnBeginPrinting(*device);
    EXPECT_EQ(view->Layout().pageCount, 2);
    if (!view->OnPrepareDC(page)) {
      EXPECT_EQ(page, 3);
      view->OnEndPrinting();
      break;
    }
    {
      QPainter painter(device.get());
      view->OnPrint(painter, page);
    }
    view->OnEndPrinting();
    pages.push_back(std::move(device));
  }
  ASSERT_EQ(pages.size(), 2u);
  const QString newest = QStringLiteral("P%1").arg(rows);
  EXPECT_NE(pages[0]->Find(newest), nullptr);
  EXPECT_NE(pages[0]->Find(QStringLiteral("P1")), nullptr);
  EXPECT_EQ(pages[0]->Find(QStringLiteral("P0")), nullptr);
  EXPECT_NE(pages[0]->Find(QStringLiteral("Page 1 of 2")), nullptr);
  EXPECT_NE(pages[1]->Find(QStringLiteral("P0")), nullptr);
  EXPECT_EQ(pages[1]->Find(QStringLiteral("P1")), nullptr);
  EXPECT_NE(pages[1]->Find(QStringLiteral("Page 2 of 2")), nullptr);
  // Both pages carry the title and the headings.
  EXPECT_NE(pages[1]->Find(QStringLiteral("Kivora Change Journal")), nullptr);
  EXPECT_NE(pages[1]->Find(QStringLiteral("Date @ Time")), nullptr);
}

TEST_F(JournalViewTest, PrintsToPdf) {
  QMdiSubWindow* frame = journal_window::OpenFile(area, WriteJournal(3).string());
  CKivViewChangeJournal* view = journal_window::ViewOf(frame);
  const QString pdfPath = QString::fromStdString((root / "journal.pdf").string());
  {
    QPdfWriter writer(pdfPath);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    EXPECT_EQ(view->PrintTo(writer), 1);
  }
  EXPECT_EQ(PdfPageCount(ReadBytes(root / "journal.pdf")), 1);
  EXPECT_FALSE(view->HasPrinterFonts());

  // A journal without entries stops before its first page: nothing is printed.
  QMdiSubWindow* liveFrame = journal_window::OpenNew(area, true);
  CKivViewChangeJournal* live = journal_window::ViewOf(liveFrame);
  EXPECT_FALSE(live->OnPrepareDC(1));
  const QString emptyPath = QString::fromStdString((root / "empty.pdf").string());
  {
    QPdfWriter writer(emptyPath);
    writer.setResolution(600);
    EXPECT_EQ(live->PrintTo(writer), 0);
  }
  EXPECT_EQ(PdfPageCount(ReadBytes(root / "empty.pdf")), 0);
  EXPECT_FALSE(live->HasPrinterFonts());
}

}  // namespace
}  // namespace kivtest

namespace kivtest {
namespace {

// Journal frames carry accelerator table 4, active only while the frame has the focus.
TEST_F(JournalViewTest, FramesCarryTheJournalAccelerators) {
  QMdiSubWindow* frame = journal_window::OpenNew(area, false);
  std::map<uint32_t, QKeySequence> keys;
  for (QShortcut* shortcut : frame->findChildren<QShortcut*>()) {
    EXPECT_EQ(shortcut->context(), Qt::WidgetWithChildrenShortcut);
    keys[shortcut->property("commandId").toUInt()] = shortcut->key();
  }
  EXPECT_EQ(keys[CKivViewChangeJournal::kCmdPrint], QKeySequence(QStringLiteral("Ctrl+P")));
  EXPECT_EQ(keys[57600], QKeySequence(QStringLiteral("Ctrl+N")));
  EXPECT_EQ(keys[57601], QKeySequence(QStringLiteral("Ctrl+O")));
  EXPECT_EQ(keys.size(), 8u);
  // Save is taken by the view and does nothing; commands it does not know go on.
  CKivViewChangeJournal* view = journal_window::ViewOf(frame);
  EXPECT_TRUE(view->OnCommand(CKivViewChangeJournal::kCmdSave));
  EXPECT_FALSE(view->OnCommand(57600));
  EXPECT_FALSE(view->IsCommandEnabled(57600));
}

}  // namespace
}  // namespace kivtest
