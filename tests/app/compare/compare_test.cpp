// Compare: the result document, its file, the Select Window dialog and the view.

#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPdfWriter>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/compare.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "framework/archive/archive.h"
#include "framework/compound.h"
#include "tests/app/dialogs/dialog_fixture.h"
#include "tests/app/recording_device.h"

namespace kivtest {
namespace {

// A parameter whose value is its text and number, as the comparison reads them.
class CompareParameter : public CParameter {
 public:
  CompareParameter(CDevObj* owner, uint16_t id, const std::string& text, uint16_t kind) {
    m_id = id;
    m_kind = kind;
    m_status = PARM_VALID;
    m_access = PARM_READABLE | PARM_WRITABLE;
    m_name = "Parameter " + std::to_string(id);
    AttachTo(owner, nullptr, 14);
    SetText(text);
  }
  void SetText(const std::string& text) {
    m_valueText = text;
    if (m_kind == PARM_CHOICE) m_choice = static_cast<int16_t>(std::stoi(text));
  }
  DeviceResult FormatValueText(std::string& out) override {
    out = m_valueText;
    return 0;
  }
  DeviceResult Step() override { return 0; }
  using CParameter::m_compareFlag;
  using CParameter::m_name;
  using CParameter::m_status;
  using CParameter::m_wizardValueFlag;
};

class CompareDevice : public CDevObj {
 public:
  CompareDevice() : CDevObj(nullptr, nullptr) {}
  CompareParameter* Add(uint16_t id, const std::string& text, uint16_t kind = PARM_TEXT) {
    auto* parameter = new CompareParameter(this, id, text, kind);
    AddParameter(parameter, true);
    return parameter;
  }
  CompareParameter* Get(uint16_t id) const { return static_cast<CompareParameter*>(GetParameter(id)); }
};

class CompareTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    app = StartDialogApp();
    for (CompareDevice* d : {&source, &destination}) {
      d->Add(0, "TAG1");
      d->Add(20, "1", PARM_CHOICE);
      d->Add(34, "Scratch");
      d->Add(51, "psi");
    }
  }
  void TearDown() override {
    CSelectWindowDialog::SetWindowLister({});
    app.reset();
    DialogTest::TearDown();
  }
  std::unique_ptr<CKivDocCompare> Build(int* answer = nullptr) {
    auto document = std::make_unique<CKivDocCompare>();
    document->m_strSource = "Plant A";
    document->m_strDestination = "ONLINE";
    const int result = document->BuildResults(&source, &destination);
    if (answer) *answer = result;
    return document;
  }
  static std::string Bytes(CKivDocCompare& document) {
    CArchive archive;
    document.Serialize(archive);
    return archive.Buffer();
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = (root / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::unique_ptr<DialogApp> app;
  CompareDevice source;
  CompareDevice destination;
};

TEST_F(CompareTest, DifferencesInAscendingIdOrderWithBothValues) {
  destination.Get(51)->SetText("kPa");
  destination.Get(0)->SetText("TAG2");
  destination.Get(34)->m_status = PARM_UNKNOWN;  // valid on one side only: counts
  source.Get(34)->m_wizardValueFlag = 1;
  source.Get(34)->m_compareFlag = 0;
  int answer = -1;
  auto document = Build(&answer);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(document->GetTitle(), QStringLiteral("Compare Results [Plant A, ONLINE]"));
  EXPECT_EQ(document->m_lines, (std::vector<std::string>{"Parameter 0", "Parameter 34", "Parameter 51"}));
  ASSERT_EQ(document->m_rows.size(), 3u);
  EXPECT_EQ(document->GetRow(0)->hereText, "TAG1");
  EXPECT_EQ(document->GetRow(0)->thereText, "TAG2");
  EXPECT_EQ(document->GetRow(1)->wizardValueFlag, 1);
  EXPECT_EQ(document->GetRow(1)->thereText, "?????");
  EXPECT_EQ(document->GetRow(2)->thereText, "kPa");

  CKivViewCompare view(document.get());
  EXPECT_EQ(view.NameCell(1), QStringLiteral("(Wizard Value)Parameter 34"));
  EXPECT_FALSE(view.IsPlainLine(1));
  EXPECT_EQ(view.NameCell(2), QStringLiteral("Parameter 51"));
  EXPECT_TRUE(view.IsPlainLine(2));
  EXPECT_EQ(view.DestinationCell(2), QStringLiteral("kPa"));
}

TEST_F(CompareTest, NoDifferenceOrNoDeviceLeavesTheDocumentEmpty) {
  int answer = -1;
  auto same = Build(&answer);
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(same->m_lines.empty());
  EXPECT_EQ(same->GetTitle(), QStringLiteral("Compare Results [Plant A, ONLINE]"));
  CKivDocCompare missing;
  EXPECT_EQ(missing.BuildResults(&source, nullptr), 1);
  EXPECT_EQ(missing.BuildResults(nullptr, &destination), 1);
  EXPECT_TRUE(missing.m_lines.empty());
}

TEST_F(CompareTest, AnotherTransmitterTypeIsTheOnlyDifference) {
  destination.Get(20)->SetText("2");
  destination.Get(51)->SetText("kPa");
  auto document = Build();
  EXPECT_EQ(document->m_lines, (std::vector<std::string>{"Parameter 20"}));
  ASSERT_EQ(document->m_rows.size(), 1u);
}

TEST_F(CompareTest, FileHoldsTheNamesAloneByteForByte) {
  CKivDocCompare document;
  document.m_lines = {"Tag ID", "Lower Range Value"};
  EXPECT_EQ(Bytes(document), std::string("\x02\x00" "\x06" "Tag ID" "\x11" "Lower Range Value", 27));
  document.m_lines = {std::string(300, 'x')};
  const std::string bytes = Bytes(document);
  EXPECT_EQ(bytes.substr(0, 5), std::string("\x01\x00\xFF\x2C\x01", 5));
  EXPECT_EQ(bytes.size(), 5u + 300u);
}

TEST_F(CompareTest, FileReadsBackItsNamesWithEmptyValueCells) {
  CKivDocCompare written;
  written.m_lines = {"Tag ID", "Span", ""};
  const std::string path = WriteFile("result.cmp", Bytes(written));
  CKivDocCompare read;
  ASSERT_TRUE(read.OnOpenDocument(path));
  EXPECT_EQ(read.m_lines, written.m_lines);
  EXPECT_EQ(read.GetTitle(), QStringLiteral("result.cmp"));
  EXPECT_EQ(read.GetPathName(), path);
  CKivViewCompare view(&read);
  EXPECT_EQ(view.SourceCell(1), QString());
  EXPECT_TRUE(view.IsPlainLine(1));
  view.Measure(false);
  EXPECT_EQ(view.ScreenMetrics().rowHeights.size(), 4u);
  // The same archive inside a compound file's "Contents" stream reads too.
  CCompoundFile compound;
  compound.SetStream("Contents", Bytes(written));
  CKivDocCompare fromCompound;
  ASSERT_TRUE(fromCompound.OnOpenDocument(WriteFile("compound.cmp", compound.ToBytes())));
  EXPECT_EQ(fromCompound.m_lines, written.m_lines);
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(CompareTest, DamagedFilesAreRefusedAndLeftAlone) {
  const std::string cases[] = {std::string("\x02\x00\x06Tag", 6),   // ends inside a name
                               std::string("\x05", 1),               // ends inside the count
                               std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1garbage", 15)};
  for (const std::string& bytes : cases) {
    const std::string path = WriteFile("damaged.cmp", bytes);
    CKivDocCompare document;
    document.m_lines = {"old"};
    EXPECT_FALSE(document.OnOpenDocument(path));
    EXPECT_TRUE(document.m_lines.empty());
    EXPECT_EQ(ReadFile(path), bytes);
  }
  ASSERT_EQ(script.messages.size(), 3u);
  for (const auto& message : script.messages) {
    EXPECT_EQ(message.text, QStringLiteral("Unexpected file format."));
  }
  CKivDocCompare missing;
  EXPECT_FALSE(missing.OnOpenDocument((root / "nothing.cmp").string()));
}

TEST_F(CompareTest, LongValueWrapsAndMakesItsRowTaller) {
  destination.Get(0)->SetText("TAG2");
  destination.Get(34)->SetText(std::string(40, 'w') + " " + std::string(40, 'w') + " " + std::string(40, 'w'));
  auto document = Build();
  CKivViewCompare view(document.get());
  view.Measure(false);
  const CKivViewCompare::Metrics& m = view.ScreenMetrics();
  ASSERT_EQ(m.rowHeights.size(), 3u);
  const int h = m.rowHeight;
  EXPECT_GT(h, 0);
  EXPECT_EQ(m.rowHeights[0], h);
  EXPECT_EQ(m.rowHeights[1], h);
  EXPECT_GT(m.rowHeights[2], h);
  EXPECT_EQ(view.SourceWidth(), (750 - view.NameWidth()) / 2);
  EXPECT_EQ(view.ScrollTotal(), QSize(850, m.rowHeights[0] + m.rowHeights[1] + m.rowHeights[2]));
  EXPECT_EQ(view.ScrollPage(), QSize(500, 20 * h));
  EXPECT_EQ(view.ScrollLine(), QSize(25, h));
  // Measuring for the printer takes the measured mark from the screen.
  view.Measure(true);
  EXPECT_TRUE(view.PrinterMetrics().measured);
  EXPECT_FALSE(view.ScreenMetrics().measured);
}

// The lines are measured before the pages are laid out: a long compare prints every line
// exactly once, each on a page and inside the area between the headings and the footer.
TEST_F(CompareTest, EveryLineIsPrintedOnceInsideThePrintableArea) {
  for (uint16_t id = 100; id < 300; ++id) {
    source.Add(id, "a" + std::to_string(id));
    destination.Add(id, "b" + std::to_string(id));
  }
  // A value that wraps makes its line taller than the others.
  source.Get(150)->SetText(std::string(120, 'w') + " " + std::string(120, 'v'));
  auto document = Build();
  ASSERT_EQ(document->GetLineCount(), 200);
  CKivViewCompare view(document.get());
  view.OnBeginPrinting(1, false);
  EXPECT_TRUE(view.PrinterMetrics().measured);
  const int pages = view.PageCount();
  EXPECT_GT(pages, 2);
  std::map<QString, int> printed;
  int page = 1;
  for (; view.OnPrepareDC(page); ++page) {
    SCOPED_TRACE(page);
    RecordingDevice device(850, 1100, 100);  // one unit per 0.01 inch
    QPainter painter(&device);
    view.OnPrint(painter, page);
    painter.end();
    const int headingBottom = 75 + view.PrinterMetrics().rowHeights[0];
    for (const RecordingEngine::Text& item : device.engine.texts) {
      if (!item.text.startsWith(QStringLiteral("Parameter "))) continue;
      ++printed[item.text];
      EXPECT_GT(item.at.y(), headingBottom) << item.text.toStdString();
      EXPECT_LT(item.at.y(), view.PrintBottom()) << item.text.toStdString();
    }
    const QString footer = QStringLiteral("Page %1 of %2").arg(page).arg(pages);
    EXPECT_NE(device.Find(footer), nullptr);
  }
  view.OnEndPrinting();
  EXPECT_EQ(page - 1, pages);
  EXPECT_EQ(printed.size(), 200u);
  for (const auto& [name, count] : printed) EXPECT_EQ(count, 1) << name.toStdString();
}

TEST_F(CompareTest, PrintsEveryPageOnAPrinter) {
  for (uint16_t id = 100; id < 200; ++id) {
    source.Add(id, "a" + std::to_string(id));
    destination.Add(id, "b" + std::to_string(id));
  }
  auto document = Build();
  CKivViewCompare view(document.get());
  const std::string pdf = (root / "compare.pdf").string();
  {
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    const int printed = view.PrintTo(writer);
    EXPECT_EQ(printed, view.PageCount());
  }
  EXPECT_GE(view.PageCount(), 2);
  EXPECT_FALSE(view.OnPrepareDC(view.PageCount() + 1));
  std::ifstream in(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(PdfPageCount(bytes), view.PageCount());
}

TEST_F(CompareTest, PaperSizesAndLandscape) {
  const std::pair<int, QSize> table[] = {{1, {850, 1100}},  {2, {850, 1100}},   {18, {850, 1100}},
                                         {3, {1100, 1700}}, {4, {1700, 1100}},  {5, {850, 1400}},
                                         {6, {550, 850}},   {7, {750, 1050}},   {14, {850, 1300}},
                                         {41, {850, 1300}}, {39, {1488, 1100}}, {40, {850, 1200}}};
  for (const auto& [code, size] : table) {
    QSize page;
    EXPECT_TRUE(CKivViewCompare::PageForPaperCode(code, page)) << code;
    EXPECT_EQ(page, size) << code;
  }
  QSize page(1, 1);
  EXPECT_FALSE(CKivViewCompare::PageForPaperCode(9, page));
  EXPECT_EQ(page, QSize(1, 1));
  CKivDocCompare document;
  CKivViewCompare view(&document);
  view.OnBeginPrinting(5, true);
  EXPECT_EQ(view.PageSizeInUse(), QSize(1400, 850));
  view.OnBeginPrinting(9, false);  // unlisted: the previous page stays
  EXPECT_EQ(view.PageSizeInUse(), QSize(1400, 850));
  EXPECT_EQ(view.PageCount(), 0);
  view.OnEndPrinting();
  EXPECT_FALSE(view.IsCommandEnabled(CKivViewCompare::kCmdSave));
  EXPECT_TRUE(view.IsCommandEnabled(CKivViewCompare::kCmdPrint));
}

TEST_F(CompareTest, SelectWindowListsOtherDeviceWindowsInOrder) {
  CSelectWindowDialog::SetWindowLister([this] {
    return std::vector<CompareCandidate>{{QStringLiteral("ONLINE"), &destination, "ONLINE"},
                                         {QStringLiteral("Plant A.kiv"), &source, "Plant A"},
                                         {QString(), &source, "untitled"},
                                         {QStringLiteral("Boiler.kiv"), &source, "Boiler"}};
  });
  QStringList listed;
  script.steps.push_back([&](QDialog& dialog) {
    auto* list = qobject_cast<QListWidget*>(kiv::DialogTemplate::FindControl(&dialog, compare_res::kWindowList));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
    EXPECT_EQ(list->currentRow(), 0);
    Press(dialog, dlg::kIdOk);
  });
  CSelectWindowDialog dialog(QStringLiteral("Plant A.kiv"));
  EXPECT_EQ(dialog.DoModal(), dlg::kIdOk);
  EXPECT_EQ(listed, (QStringList{QStringLiteral("ONLINE"), QStringLiteral("Boiler.kiv")}));
  EXPECT_EQ(dialog.m_strSelected, QStringLiteral("ONLINE"));
  EXPECT_EQ(dialog.m_pDevice, &destination);
  EXPECT_EQ(dialog.m_strChosenTitle, "ONLINE");
}

TEST_F(CompareTest, SelectWindowWithoutOtherWindowsIsNeverShown) {
  CSelectWindowDialog::SetWindowLister([this] {
    return std::vector<CompareCandidate>{{QStringLiteral("Plant A.kiv"), &source, "Plant A"}};
  });
  CSelectWindowDialog dialog(QStringLiteral("Plant A.kiv"));
  EXPECT_EQ(dialog.DoModal(), dlg::kIdCancel);
  EXPECT_TRUE(script.dialogs.empty());
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, QStringLiteral("No window sources available to compare!"));
  EXPECT_EQ(script.messages[0].helpId, compare_res::kNoWindowSources);
  EXPECT_EQ(dialog.m_pDevice, nullptr);
}

TEST_F(CompareTest, ResultsOpenInAWindowTitledWithBothSides) {
  QMdiArea area;
  destination.Get(51)->SetText("kPa");
  QMdiSubWindow* frame = compare_window::OpenResults(&area, source, destination, "Plant A", "ONLINE");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Compare Results [Plant A, ONLINE]"));
  CKivViewCompare* view = compare_window::ViewOf(frame);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDocument()->GetLineCount(), 1);
  QImage image(400, 300, QImage::Format_RGB32);
  view->viewport()->render(&image);  // draws without faults
  EXPECT_EQ(compare_window::OpenResults(&area, source, source, "A", "A"), nullptr);
  EXPECT_EQ(area.subWindowList().size(), 1);
}

}  // namespace
}  // namespace kivtest
