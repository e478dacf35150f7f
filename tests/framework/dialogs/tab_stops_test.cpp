// Lists whose rows hold TAB-separated columns: every column starts at one place in every
// row, past the widest text of the column before it, at one of the given stops.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QListWidget>

#include "framework/tab_stops.h"
#include "tests/support/qt_environment.h"

namespace kivtest {
namespace {

QApplication& App() { return SharedApplication("framework_dialogs_tests"); }
const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment(&App));

int RowWidth(const QListWidget& list, int row) {
  QStyleOptionViewItem option;
  option.font = list.font();
  option.fontMetrics = list.fontMetrics();
  return list.itemDelegate()->sizeHint(option, list.model()->index(row, 0)).width();
}

TEST(TabStops, ALastColumnOfEqualTextEndsAtOnePlaceInEveryRow) {
  App();
  QListWidget list;
  tab_stops::Set(&list, {35});
  // A short name that ends just before the first stop and a long one past the second.
  list.addItem(QStringLiteral("PipePath\t/data/Pipe/"));
  list.addItem(QStringLiteral("GenericTemplate\t/data/Pipe/"));
  list.addItem(QStringLiteral("no tab here"));
  const QFontMetrics metrics = list.fontMetrics();
  EXPECT_EQ(RowWidth(list, 0), RowWidth(list, 1));
  // The second column starts past the widest first column with at least a character between.
  EXPECT_GE(RowWidth(list, 0), metrics.horizontalAdvance(QStringLiteral("GenericTemplate")) +
                                   metrics.averageCharWidth() +
                                   metrics.horizontalAdvance(QStringLiteral("/data/Pipe/")));
}

TEST(TabStops, ColumnsStartAtTheGivenStops) {
  App();
  QListWidget list;
  tab_stops::Set(&list, {50, 100});
  list.addItem(QStringLiteral("A\tB\tC"));
  const QFontMetrics metrics = list.fontMetrics();
  const int unit4 = metrics.averageCharWidth();  // four dialog units
  // "C" starts at the second stop, 100 dialog units.
  const int expected = static_cast<int>(100 * unit4 / 4.0 + 0.5) + metrics.horizontalAdvance(QStringLiteral("C"));
  EXPECT_NEAR(RowWidth(list, 0), expected + 12, 1);
}

// A first column wider than the one stop: the second starts a character right of it, not
// at a multiple of the stop's distance, which would put it out of a list sized for the
// stop (the import review's values behind "Failsafe Mode Selection: Output Current").
TEST(TabStops, PastTheLastStopAColumnStartsRightOfTheTextBeforeIt) {
  App();
  QListWidget list;
  tab_stops::Set(&list, {20});
  const QString name = QStringLiteral("Failsafe Mode Selection: Output Current");
  list.addItem(name + QStringLiteral("\tBurnout Low"));
  list.addItem(QStringLiteral("Tag ID\tFT-501"));
  const QFontMetrics metrics = list.fontMetrics();
  const int start = metrics.horizontalAdvance(name) + metrics.averageCharWidth();
  EXPECT_EQ(RowWidth(list, 0), start + metrics.horizontalAdvance(QStringLiteral("Burnout Low")) + 12);
  EXPECT_EQ(RowWidth(list, 1), start + metrics.horizontalAdvance(QStringLiteral("FT-501")) + 12);
}

}  // namespace
}  // namespace kivtest
