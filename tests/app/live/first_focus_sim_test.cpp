// Where the focus lands in a device window, as a technician meets it with the main window
// active: a card made active by a click on its tab starts at its first edit with the whole
// text selected, while a focus on the tab bar stays there (its arrow keys go on changing
// cards); the Generic Device window opens at its "From" field with the whole "?????" (nothing
// uploaded yet) selected, also once the values the window reads have arrived, so that the
// first key typed replaces the text.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "cards/generic_page.h"
#include "cards/range_controls.h"
#include "tests/app/live/sim_app_fixture.h"

namespace kivtest {
namespace {

class FirstFocusSimTest : public SimAppTest {
 protected:
  void SetUp() override {
    SimAppTest::SetUp();
    ASSERT_TRUE(StartWith(1));
    QWidget* frame = app->MainFrame();
    frame->activateWindow();
    ASSERT_TRUE(ProcessUntil([frame] { return frame->isActiveWindow(); }));
  }

  // The edit that holds the focus, its whole text selected; nullptr (with a failure) else.
  static QLineEdit* FocusedEditWithWholeTextSelected() {
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (edit == nullptr) {
      ADD_FAILURE() << "the focus is not on an edit: "
                    << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
      return nullptr;
    }
    EXPECT_FALSE(edit->text().isEmpty());
    EXPECT_EQ(edit->selectedText().toStdString(), edit->text().toStdString()) << edit->objectName().toStdString();
    return edit;
  }
};

TEST_F(FirstFocusSimTest, CardMadeActiveByItsTabStartsAtItsFirstEdit) {
  CKivDoc* document = OpenTemplate("Arvo");
  ASSERT_NE(document, nullptr);
  auto* sheet = dynamic_cast<CTabSheet*>(SheetOf(document));
  ASSERT_NE(sheet, nullptr);
  QTabBar* tabBar = sheet->Tabs()->tabBar();
  // The sheet opens with the focus in its first card, the Device card.
  ASSERT_TRUE(ProcessUntil([sheet] { return sheet->GetPage(0)->isAncestorOf(QApplication::focusWidget()); }));

  // A click on the Configure tab while the focus is in the Device card: the Configure
  // card's first edit, the Upper Range Limit.
  const int configure = sheet->GetPageIndex(dynamic_cast<CDeviceSheetBase*>(sheet)->Card("CArvoConfigurePage"));
  ASSERT_GT(configure, 0);
  QTest::mouseClick(tabBar, Qt::LeftButton, Qt::NoModifier, tabBar->tabRect(configure).center());
  ASSERT_EQ(sheet->GetActiveIndex(), configure);
  QLineEdit* first = FocusedEditWithWholeTextSelected();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(sheet->GetPage(configure)->isAncestorOf(first));
  EXPECT_EQ(first->property("ctrlId").toInt(), static_cast<int>(range_card::kUrlEdit));

  // With the focus on the tab bar, Left goes back to the card before and the focus stays.
  tabBar->setFocus(Qt::TabFocusReason);
  QTest::keyClick(tabBar, Qt::Key_Left);
  EXPECT_EQ(sheet->GetActiveIndex(), configure - 1);
  EXPECT_EQ(QApplication::focusWidget(), tabBar);
}

TEST_F(FirstFocusSimTest, GenericDeviceOpensAtFromWithItsTextSelected) {
  // OK to the warning and to the loop question of the analog box.
  script->answers = {mb::kIdOk, mb::kIdOk};
  app->OnCommand(device_commands::kCmdGenericDevice);
  auto* sheet = dynamic_cast<CDeviceSheetBase*>(SheetOf(OnlineDocument()));
  CTabCard* card = sheet != nullptr ? sheet->Card("CGenericPage") : nullptr;
  auto* from = card != nullptr ? kiv::DialogTemplate::Find<QLineEdit>(card, CGenericPage::kFromEdit) : nullptr;
  ASSERT_NE(from, nullptr) << Shown();
  ASSERT_TRUE(ProcessUntil([] { return QApplication::focusWidget() != nullptr; }));
  // As it opens, and after its first poll, which brings the values the window reads.
  for (int ticks : {0, 1}) {
    SCOPED_TRACE(ticks);
    Run(ticks);
    EXPECT_EQ(FocusedEditWithWholeTextSelected(), from);
    EXPECT_EQ(from->text().toStdString(), "?????");
  }
  QTest::keyClicks(from, QStringLiteral("1"));
  EXPECT_EQ(from->text().toStdString(), "1");
  Run(10);
  EXPECT_EQ(from->text().toStdString(), "1");
}

}  // namespace
}  // namespace kivtest
