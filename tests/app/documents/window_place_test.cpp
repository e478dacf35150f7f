// Where a new device window opens: the main window on a 1400x1000 screen, device windows
// whose sheets are larger than the frame the MDI area placed. Each window, grown to its
// sheet, lies wholly inside the MDI area.
#include <QMdiSubWindow>

#include "tests/app/documents/document_fixture.h"

namespace kivtest {
namespace {

// A sheet of a real device's size.
class LargeSheet : public CPlaceholderSheet {
 public:
  LargeSheet(CKivDoc* document, QWidget* parent) : CPlaceholderSheet(32004, document, parent) {
    setMinimumSize(760, 560);
  }
};

class WindowPlaceTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    savedFactory = device_sheet::CurrentFactory();
    CKivView::SetSheetFactory([](uint16_t, CKivView& view, bool) -> std::unique_ptr<CDeviceSheet> {
      return std::make_unique<LargeSheet>(view.GetDocument(), &view);
    });
  }
  void TearDown() override {
    device_sheet::CurrentFactory() = savedFactory;
    DocumentTest::TearDown();
  }
  device_sheet::Factory savedFactory;
};

TEST_F(WindowPlaceTest, NewDeviceWindowsOpenWhollyInsideTheMdiArea) {
  CMainFrame* frame = app->MainFrame();
  frame->setGeometry(0, 0, 1400, 1000);
  frame->show();
  QCoreApplication::processEvents();
  const QRect area(QPoint(0, 0), Area()->viewport()->size());
  ASSERT_GT(area.width(), 800);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("window " + std::to_string(i + 1));
    CKivDoc* document = device_window::CreateDocument(Area(), "Arvo", false);
    ASSERT_NE(document, nullptr);
    QCoreApplication::processEvents();
    auto* child = qobject_cast<QMdiSubWindow*>(document->GetDeviceView()->parentWidget());
    ASSERT_NE(child, nullptr);
    // Grown to the sheet, not cut to the frame it was placed at.
    EXPECT_GE(child->width(), 760);
    EXPECT_TRUE(area.contains(child->geometry()))
        << child->geometry().x() << "," << child->geometry().y() << " " << child->width() << "x"
        << child->height() << " in " << area.width() << "x" << area.height();
  }
}

}  // namespace
}  // namespace kivtest
