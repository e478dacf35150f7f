// Compare to window from a device document: the Select Window dialog over the main
// frame's device windows, then the compare window.

#include <QAbstractButton>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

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

TEST_F(CompareWindowTest, SameValuesOpenNoCompareWindow) {
  CKivDoc* first = Open("Plant A", "same");
  ASSERT_NE(Open("Plant B", "same"), nullptr);
  script->steps.push_back([](QDialog& dialog) {
    qobject_cast<QAbstractButton*>(kiv::DialogTemplate::FindControl(&dialog, dlg::kIdOk))->click();
  });
  first->OnCompareToWindow();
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
