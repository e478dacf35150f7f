// The main menu's Print and Print Preview on journal and compare windows.
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include "tests/app/loose_ends/routing_fixture.h"
#include "tests/app/recording_device.h"

namespace kivtest {
namespace {

// Print and Print Preview from the main menu reach the active window's view, whatever
// its kind.
struct PrintCase {
  const char* name;
  bool journal;  // else a compare window
  int pages;     // an empty journal prints no page
};
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class PrintRoutingTest : public FileRoutingTest, public ::testing::WithParamInterface<PrintCase> {
 protected:
  // A device window behind the window under test, which is made active.
  QWidget* OpenActive() {
    if (OpenDevice() == nullptr) return nullptr;
    QMdiSubWindow* frame = GetParam().journal ? journal_window::OpenNew(Area(), false)
                                              : compare_window::OpenFile(Area(), Write("r.cmp", kTwoNames));
    if (frame == nullptr) return nullptr;
    Activate(frame);
    return frame->widget();
  }
};

TEST_P(PrintRoutingTest, PrintGoesToTheActiveView) {
  QWidget* view = OpenActive();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(file_commands::IsCommandEnabled(*app, CKivView::kCmdPrint));
  EXPECT_TRUE(file_commands::IsCommandEnabled(*app, CKivView::kCmdPrintPreview));
  const std::string pdf = Path("routed.pdf");
  QWidget* owner = nullptr;
  script->steps.push_back([&](QDialog& dialog) {
    owner = dialog.parentWidget();
    auto& print = static_cast<QPrintDialog&>(dialog);
    print.printer()->setOutputFormat(QPrinter::PdfFormat);
    print.printer()->setOutputFileName(QString::fromStdString(pdf));
    dialog.done(QDialog::Accepted);
  });
  EXPECT_TRUE(app->OnCommand(CKivView::kCmdPrint));
  ASSERT_EQ(script->dialogs.size(), 1u);
  EXPECT_EQ(owner, view);
  EXPECT_EQ(PdfPageCount(ReadFile(pdf)), GetParam().pages);
}

TEST_P(PrintRoutingTest, PrintPreviewGoesToTheActiveView) {
  QWidget* view = OpenActive();
  ASSERT_NE(view, nullptr);
  QWidget* owner = nullptr;
  int pages = 0;
  script->steps.push_back([&](QDialog& dialog) {
    owner = dialog.parentWidget();
    auto* preview = dialog.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    preview->updatePreview();
    pages = preview->pageCount();
    dialog.done(QDialog::Rejected);
  });
  EXPECT_TRUE(app->OnCommand(CKivView::kCmdPrintPreview));
  ASSERT_EQ(script->dialogs.size(), 1u);
  EXPECT_EQ(owner, view);
  EXPECT_EQ(pages, GetParam().pages);
}

INSTANTIATE_TEST_SUITE_P(Windows, PrintRoutingTest,
                         ::testing::Values(PrintCase{"Journal", true, 0}, PrintCase{"Compare", false, 1}),
                         [](const ::testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

TEST_F(FileRoutingTest, WithoutAWindowThePrintCommandsAreNotTaken) {
  EXPECT_FALSE(app->OnCommand(CKivView::kCmdPrint));
  EXPECT_FALSE(app->OnCommand(CKivView::kCmdPrintPreview));
  EXPECT_TRUE(script->dialogs.empty());
}

}  // namespace
}  // namespace kivtest
