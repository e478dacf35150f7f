// Compare to window from a device document: the Select Window dialog over the main
// frame's device windows, then the compare window.

#include <QAbstractButton>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "app/compare.h"
#include "app/kiv_doc.h"
#include "framework/dialog_template.h"
#include "tests/app/documents/values_fixture.h"

namespace kivtest {
namespace {

class CompareWindowTest : public ValuesTest {
 protected:
  CKivDoc* Open(const std::string& title, const std::string& scratch) {
    auto device = std::make_unique<ValueDevice>();
    device->Add(0, "Tag ID", "FT-101");
    device->Add(34, "Scratch Pad", scratch);
    return OpenValues(std::move(device), 32004, title);
  }
  // Compare To > Window from the document's window: OK to the one other window offered.
  void CompareWithTheOtherWindow(CKivDoc& document) {
    script->steps.push_back([](QDialog& dialog) {
      qobject_cast<QAbstractButton*>(kiv::DialogTemplate::FindControl(&dialog, dlg::kIdOk))->click();
    });
    document.OnCompareToWindow();
  }
  QStringList Frames() const {
    QStringList titles;
    for (QMdiSubWindow* frame : Area()->subWindowList()) titles << frame->windowTitle();
    return titles;
  }
};

TEST_F(CompareWindowTest, ChosenWindowIsComparedInANewCompareWindow) {
  CKivDoc* first = Open("Plant A", "north");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(Open("Plant B", "south"), nullptr);
  QStringList listed;
  script->steps.push_back([&](QDialog& dialog) {
    auto* list = qobject_cast<QListWidget*>(kiv::DialogTemplate::FindControl(&dialog, compare_res::kWindowList));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
    auto* ok = qobject_cast<QAbstractButton*>(kiv::DialogTemplate::FindControl(&dialog, dlg::kIdOk));
    ASSERT_NE(ok, nullptr);
    ok->click();
  });
  first->OnCompareToWindow();
  ASSERT_EQ(listed.size(), 1);
  EXPECT_FALSE(listed[0].contains(QStringLiteral("Plant A")));  // never the requesting window
  const QStringList frames = Frames();
  ASSERT_EQ(frames.size(), 3);
  // Plain titles keep the blank that followed the " -" of "tag (type) - name".
  EXPECT_EQ(frames[2], QStringLiteral("Compare Results [ Plant A,  Plant B]"));
  CKivViewCompare* view = compare_window::ViewOf(Area()->subWindowList()[2]);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDocument()->m_lines, (std::vector<std::string>{"Scratch Pad"}));
  EXPECT_EQ(view->SourceCell(0), QStringLiteral("north"));
  EXPECT_EQ(view->DestinationCell(0), QStringLiteral("south"));
}

// The compare window opens at the size of its table: its three columns and every row show
// whole, with no room for another row below the last one (beyond the room a horizontal
// scroll bar takes), inside the main window's area. The toolkit's own size for a new window
// would be its view's minimum, or an unmeasured table's.
TEST_F(CompareWindowTest, TheCompareWindowOpensAtTheSizeOfItsTable) {
  // A main window with room for the table.
  app->MainFrame()->resize(1200, 900);
  app->MainFrame()->show();
  CKivDoc* first = Open("Plant A", "north");
  ASSERT_NE(Open("Plant B", "south"), nullptr);
  CompareWithTheOtherWindow(*first);
  ASSERT_EQ(Frames().size(), 3);
  QMdiSubWindow* frame = Area()->subWindowList()[2];
  CKivViewCompare* view = compare_window::ViewOf(frame);
  ASSERT_NE(view, nullptr);
  const QSize shown = view->viewport()->size();
  // (Measured as its first paint measures it, where it has not been painted yet.)
  if (!view->ScreenMetrics().measured) view->Measure(false);
  const double scale = view->viewport()->logicalDpiY() / 100.0;
  const int width = view->NameWidth() + view->SourceWidth() + view->DestinationWidth() + 3 * CKivViewCompare::kGap;
  int height = 0;
  for (int row : view->ScreenMetrics().rowHeights) height += row;
  const QSize table(static_cast<int>(width * scale), static_cast<int>(height * scale));
  const QString sizes = QStringLiteral("%1x%2 shown, table %3x%4")
                            .arg(shown.width()).arg(shown.height()).arg(table.width()).arg(table.height());
  EXPECT_GE(shown.width(), table.width()) << sizes.toStdString();
  EXPECT_GE(shown.height(), table.height()) << sizes.toStdString();
  const int line = static_cast<int>(view->ScreenMetrics().rowHeights.back() * scale);
  EXPECT_LT(shown.height(), table.height() + view->horizontalScrollBar()->sizeHint().height() + line)
      << sizes.toStdString();
  const QSize room = Area()->viewport()->size();
  EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(frame->geometry())) << sizes.toStdString();
}

TEST_F(CompareWindowTest, SameValuesOpenNoCompareWindow) {
  CKivDoc* first = Open("Plant A", "same");
  ASSERT_NE(Open("Plant B", "same"), nullptr);
  CompareWithTheOtherWindow(*first);
  EXPECT_EQ(Frames().size(), 2);
  ASSERT_FALSE(script->messages.empty());
  EXPECT_EQ(script->messages.back().text, QStringLiteral("Compare found no differences."));
}

TEST_F(CompareWindowTest, CancelledPickerComparesNothing) {
  CKivDoc* first = Open("Plant A", "north");
  ASSERT_NE(Open("Plant B", "south"), nullptr);
  first->OnCompareToWindow();  // no step: the dialog is cancelled
  EXPECT_EQ(Frames().size(), 2);
  EXPECT_TRUE(script->messages.empty());
}

}  // namespace
}  // namespace kivtest
