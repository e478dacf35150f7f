// The detail status card (flag texts, refresh and its download pause) and the generic
// device's parameter grid (paging, re-binding, upload and its button).
#include <QTest>

#include "tests/cards/calibration_status/cal_fixture.h"

namespace kivtest {
namespace {

std::vector<std::string> Lines(QListWidget* list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
  return lines;
}
using Lines_ = std::vector<std::string>;

class DetailStatusTest : public CalCardTest {
 protected:
  void OpenCard(const std::function<void(CalDevice&)>& prepare = nullptr) {
    ASSERT_NE(Open(32004, true, prepare), nullptr);
    card = Activate<CDetailStatusPage>("CDetailStatusPage");
    ASSERT_NE(card, nullptr);
    gross = C<QListWidget>(card, CDetailStatusPage::kGrossList);
    detail = C<QListWidget>(card, CDetailStatusPage::kDetailList);
  }
  CDetailStatusPage* card = nullptr;
  QListWidget* gross = nullptr;
  QListWidget* detail = nullptr;
};

TEST_F(DetailStatusTest, NoFlagShowsOkRebuiltAtEveryTick) {
  OpenCard();
  EXPECT_TRUE(card->TimerRunning());
  EXPECT_EQ(Lines(gross), Lines_{"OK"});
  EXPECT_EQ(Lines(detail), Lines_{"OK"});
  // The item shown before the tick carries a mark; a rebuilt list holds a new item without
  // it (the address cannot tell: the allocator may give the new item the old one's place).
  detail->item(0)->setData(Qt::UserRole, QStringLiteral("shown before the tick"));
  card->OnTimer(CDetailStatusPage::kTimerId);
  ASSERT_EQ(Lines(detail), Lines_{"OK"});
  EXPECT_FALSE(detail->item(0)->data(Qt::UserRole).isValid());
}

TEST_F(DetailStatusTest, UnchangedFlagsLeaveTheListAloneAndChangesReplaceIt) {
  OpenCard([](CalDevice& d) {
    d.P(45)->flagNames = {"Sensor failure", "Output saturated"};
    d.P(46)->flagNames = {"Device malfunction"};
  });
  EXPECT_EQ(Lines(detail), (Lines_{"Sensor failure", "Output saturated"}));
  EXPECT_EQ(Lines(gross), Lines_{"Device malfunction"});
  detail->setCurrentRow(1);
  QListWidgetItem* kept = detail->item(1);
  card->OnTimer(CDetailStatusPage::kTimerId);
  EXPECT_EQ(detail->item(1), kept);
  EXPECT_EQ(detail->currentRow(), 1);
  // Another timer id is not the refresh.
  P(45)->flagNames = {"Loop current fixed"};
  card->OnTimer(7);
  EXPECT_EQ(detail->count(), 2);
  card->OnTimer(CDetailStatusPage::kTimerId);
  EXPECT_EQ(Lines(detail), Lines_{"Loop current fixed"});
}

TEST_F(DetailStatusTest, UnknownStatusAndTheDownloadPause) {
  OpenCard();
  P(46)->flagNames = {"?????"};
  app->SetDownloadInProgress(true);
  card->OnTimer(CDetailStatusPage::kTimerId);
  EXPECT_EQ(Lines(gross), Lines_{"OK"});
  app->SetDownloadInProgress(false);
  card->OnTimer(CDetailStatusPage::kTimerId);
  EXPECT_EQ(Lines(gross), Lines_{"?????"});
}

TEST_F(DetailStatusTest, DetailStatusIsReadPeriodicallyOnlyWhileActive) {
  OpenCard();
  uint16_t period = 0;
  EXPECT_EQ(Device()->GetParameterPeriod(45, period), 0);
  EXPECT_GT(period, 0);
  ASSERT_TRUE(Sheet()->SetActivePage(0));
  Device()->GetParameterPeriod(45, period);
  EXPECT_EQ(period, 0);
  // The refresh goes on while another card is active.
  EXPECT_TRUE(card->TimerRunning());
}

TEST_F(DetailStatusTest, TakenOffTheSheetItsRefreshAndReadsStopUntilShownAgain) {
  OpenCard();
  ASSERT_TRUE(card->TimerRunning());
  Sheet()->RemoveStatusCard();
  ASSERT_EQ(Sheet()->GetPageIndex(card), -1);
  EXPECT_FALSE(card->TimerRunning());
  uint16_t period = 1;
  Device()->GetParameterPeriod(45, period);
  EXPECT_EQ(period, 0);
  Sheet()->AddStatusCard();
  ASSERT_GE(Sheet()->GetPageIndex(card), 0);
  EXPECT_FALSE(card->TimerRunning());  // no window until the card is shown
  ASSERT_NE(Activate<CDetailStatusPage>("CDetailStatusPage"), nullptr);
  EXPECT_TRUE(card->TimerRunning());
}

// ---------------------------------------------------------------------------------------

class GenericGridTest : public CalCardTest {
 protected:
  void OpenCard(bool online = true) {
    ASSERT_NE(Open(32007, online), nullptr);
    view->show();
    card = Activate<CGenericPage>("CGenericPage");
    ASSERT_NE(card, nullptr);
    Writes();
  }
  std::string Cell(int row, int column) const {
    QWidget* control = card->Control(CGenericPage::kFirstGridControl + 3 * row + column);
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText().toStdString();
    return qobject_cast<QLineEdit*>(control)->text().toStdString();
  }
  std::string RowLabel(int row) const {
    return C<QLabel>(card, CGenericPage::kFirstRowLabel + row)->text().toStdString();
  }
  void TopAt(int top) {
    card->OnVScroll(CGenericPage::kThumbPosition, top);
    ASSERT_EQ(card->TopRow(), top);
  }
  CGenericPage* card = nullptr;
};

TEST_F(GenericGridTest, ShowsTwelveEntriesAndPagesByRebinding) {
  OpenCard();
  EXPECT_TRUE(card->IsGenericCard());
  EXPECT_EQ(Cell(0, 0), "1000");
  EXPECT_EQ(Cell(0, 1), "Float");
  EXPECT_EQ(Cell(11, 2), "v11");
  EXPECT_EQ(RowLabel(0), "0");
  EXPECT_EQ(card->Binding(35).ParameterId(), 176);
  TopAt(40);
  EXPECT_EQ(RowLabel(0), "40");
  EXPECT_EQ(Cell(0, 0), "1040");
  EXPECT_EQ(Cell(11, 2), "v51");
  EXPECT_EQ(card->Binding(0).ParameterId(), 141 + 120);
  EXPECT_EQ(card->ScrollBar()->value(), 40);
  // Loading the grid is no edit.
  EXPECT_FALSE(card->IsModified());
}

TEST_F(GenericGridTest, ScrollCodesAndKeys) {
  OpenCard();
  struct Case {
    int from;
    int code;
    int expected;
  };
  const Case cases[] = {
      {0, CGenericPage::kLineUp, 0},      {88, CGenericPage::kLineDown, 88}, {88, CGenericPage::kPageDown, 88},
      {5, CGenericPage::kPageUp, 0},      {80, CGenericPage::kPageDown, 88}, {20, CGenericPage::kPageDown, 32},
      {20, CGenericPage::kPageUp, 8},     {20, CGenericPage::kLineDown, 21}, {20, CGenericPage::kLineUp, 19},
  };
  for (const Case& c : cases) {
    TopAt(c.from);
    card->OnVScroll(c.code, 0);
    EXPECT_EQ(card->TopRow(), c.expected) << c.from << " code " << c.code;
  }
  TopAt(30);
  QTest::keyClick(card, Qt::Key_PageDown);
  EXPECT_EQ(card->TopRow(), 42);
  QTest::keyClick(card, Qt::Key_Up);
  EXPECT_EQ(card->TopRow(), 41);
  card->OnSheetKeyDown(Qt::Key_PageUp);
  EXPECT_EQ(card->TopRow(), 29);
  // The scroll bar's own actions go through the same rules.
  card->ScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(card->TopRow(), 41);
  EXPECT_EQ(card->ScrollBar()->value(), 41);
}

TEST_F(GenericGridTest, ScrollingWithUnacceptedEditsIsRefused) {
  OpenCard();
  auto* value = C<QLineEdit>(card, 2002);
  value->selectAll();
  QTest::keyClicks(value, "9");
  ASSERT_TRUE(card->IsModified());
  card->OnVScroll(CGenericPage::kPageDown, 0);
  EXPECT_EQ(card->TopRow(), 0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{Text(31073)}));
  EXPECT_EQ(script->messages[0].helpId, 0u);
  EXPECT_EQ(value->text(), "9");
}

TEST_F(GenericGridTest, TheLastRowsIndexNoticePagesForward) {
  OpenCard();
  struct Case {
    int from;
    int expected;
  };
  for (const Case& c : {Case{0, 11}, Case{77, 88}, Case{86, 88}, Case{87, 87}, Case{88, 88}}) {
    TopAt(c.from);
    card->OnParamNotify(static_cast<uint16_t>(141 + 3 * (c.from + 11)), 0x0800);
    EXPECT_EQ(card->TopRow(), c.expected) << c.from;
  }
  // An unknown index never pages.
  TopAt(0);
  P(141 + 33)->text = "?????";
  card->ReadAll();
  card->OnParamNotify(141 + 33, 0x0800);
  EXPECT_EQ(card->TopRow(), 0);
}

TEST_F(GenericGridTest, UploadButtonFollowsTheRangeAndWritesTheUpload) {
  OpenCard();
  auto* upload = C<QPushButton>(card, CGenericPage::kUploadButton);
  EXPECT_TRUE(upload->isVisible());
  EXPECT_FALSE(upload->isEnabled());
  // The device's range arrives (as an upload's reads report it).
  auto arrive = [&](uint16_t id, const char* text) {
    P(id)->text = text;
    card->ReadAll();
    card->OnParamNotify(id, 0x0800);
  };
  arrive(441, "10");
  arrive(442, "?????");
  EXPECT_FALSE(upload->isEnabled());
  arrive(442, "20");
  EXPECT_TRUE(upload->isEnabled());
  EXPECT_FALSE(card->IsModified());
  // An edit disables it until accepted.
  auto* from = C<QLineEdit>(card, CGenericPage::kFromEdit);
  from->selectAll();
  QTest::keyClicks(from, "12");
  EXPECT_TRUE(card->IsModified());
  EXPECT_FALSE(upload->isEnabled());
  Sheet()->OnAccept();
  EXPECT_EQ(Writes(), (Log{"441 T:12"}));
  Poll();
  EXPECT_TRUE(upload->isEnabled());
  TopAt(30);
  upload->click();
  EXPECT_EQ(Writes(), (Log{"94 M:0"}));
  EXPECT_EQ(card->TopRow(), 0);
  EXPECT_EQ(card->Binding(0).ParameterId(), 141);
  EXPECT_EQ(RowLabel(0), "0");
}

TEST_F(GenericGridTest, OfflineTheUploadGroupIsHiddenAndTheGridWorks) {
  OpenCard(false);
  for (int id : {CGenericPage::kFromLabel, CGenericPage::kToLabel, CGenericPage::kFromEdit, CGenericPage::kToEdit,
                 CGenericPage::kUploadButton, CGenericPage::kUploadGroup}) {
    EXPECT_FALSE(C(card, id)->isVisible()) << id;
  }
  EXPECT_TRUE(C(card, 2000)->isVisible());
  TopAt(12);
  EXPECT_EQ(Cell(0, 0), "1012");
}

}  // namespace
}  // namespace kivtest
