// Menus, accelerator tables, toolbars and pictures of the Language library, built into Qt.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <map>
#include <vector>

#include "framework/menu_builder.h"
#include "test_app.h"

namespace kiv {
namespace {

// The commands of a menu, depth first, 0 for a separator.
std::vector<std::uint32_t> Commands(QMenu* menu) {
  // A submenu adds no entry of its own, only its items in place, so nesting is flattened.
  std::vector<std::uint32_t> out;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      out.push_back(0);
    } else if (action->menu()) {
      const auto sub = Commands(action->menu());
      out.insert(out.end(), sub.begin(), sub.end());
    } else {
      out.push_back(action->property(MenuBuilder::kCommandProperty).toUInt());
    }
  }
  return out;
}

TEST(LanguageTablesTest, EveryMenuLoads) {
  auto& library = test::Library();
  // Each of the nine menus is non-empty and starts at level 0.
  for (const std::uint32_t id : {3u, 7u, 14u, 128u, 342u, 365u, 366u, 367u, 369u}) {
    const KivMenu* menu = library.Menu(id);
    ASSERT_NE(menu, nullptr) << id;
    EXPECT_GT(menu->count, 0u) << id;
    EXPECT_EQ(menu->items[0].level, 0) << id;
  }
  // Id 4 has an accelerator table but no menu.
  EXPECT_EQ(library.Menu(4), nullptr);
}

TEST(LanguageTablesTest, ContextMenusHoldTheirCommandsInOrder) {
  test::App();
  auto& library = test::Library();
  // Menu 365 holds only a separator.
  const std::map<std::uint32_t, std::vector<std::uint32_t>> expected = {
      // New, Open, Upload, -, User, Import to (New Device, Existing Device), Export, -, Options
      {367, {57600, 57601, 32797, 0, 32793, 32816, 32817, 32815, 0, 32790}},
      {342, {57635, 57634, 57637}},
      {369, {57607, 57606, 57609, 32809}},
      {365, {0}},
  };
  MenuBuilder builder;
  for (const auto& [id, commands] : expected) {
    // A fresh owner is made for each popup; each popup title must be "The Caption".
    QWidget owner;
    QMenu* popup = builder.BuildPopup(*library.Menu(id), &owner);
    ASSERT_NE(popup, nullptr) << id;
    EXPECT_EQ(popup->title(), QStringLiteral("The Caption")) << id;
    EXPECT_EQ(Commands(popup), commands) << id;
  }
}

TEST(LanguageTablesTest, SheetContextMenuHoldsItsCommands) {
  test::App();
  QWidget owner;
  QMenu* popup = MenuBuilder().BuildPopup(*test::Library().Menu(366), &owner);
  ASSERT_NE(popup, nullptr);
  const auto commands = Commands(popup);
  // Only membership is checked here, not order or separators.
  for (const std::uint32_t c : {57602u, 57603u, 57604u, 57607u, 32802u, 32792u, 32796u, 32799u, 32800u, 32790u}) {
    EXPECT_NE(std::find(commands.begin(), commands.end(), c), commands.end()) << c;
  }
}

TEST(LanguageTablesTest, MainMenuRoutesCommandsAndHasHelp) {
  test::App();
  std::vector<std::uint32_t> fired;
  // Triggered actions pass their command id to the callback, and the library supplies texts such
  // as tooltips.
  MenuBuilder builder([&](std::uint32_t command) { fired.push_back(command); }, &test::Library());
  QMenuBar bar;
  builder.FillMenuBar(*test::Library().Menu(128), &bar);
  QStringList titles;
  for (QAction* a : bar.actions()) titles << a->text();
  EXPECT_TRUE(titles.contains(QStringLiteral("&Help")));
  QMenu* file = bar.actions().first()->menu();
  ASSERT_NE(file, nullptr);
  // The debugging aid is the first item of the File menu, with no text.
  EXPECT_EQ(file->actions().first()->property(MenuBuilder::kCommandProperty).toUInt(), 32794u);
  EXPECT_EQ(file->actions().first()->text(), QString());
  // FindAction searches the bar's submenus as well as the bar itself.
  QAction* upload = MenuBuilder::FindAction(&bar, 32797);
  ASSERT_NE(upload, nullptr);
  upload->trigger();
  EXPECT_EQ(fired, std::vector<std::uint32_t>{32797});
  EXPECT_EQ(upload->toolTip(), QStringLiteral("Upload"));
}

// One accelerator table: its id and, in table order, each key with its command.
struct AccelCase {
  std::uint32_t table;
  std::vector<std::pair<const char*, std::uint32_t>> keys;
};

TEST(LanguageTablesTest, AcceleratorTablesGiveTheirKeysAndCommands) {
  test::App();
  const AccelCase cases[] = {
      {128, {{"Ctrl+N", 57600}, {"Ctrl+O", 57601}, {"Ctrl+S", 57603}, {"Ctrl+P", 57607},
             {"Ctrl+Z", 57643}, {"Ctrl+X", 57635}, {"Ctrl+C", 57634}, {"Ctrl+V", 57637},
             {"Alt+Backspace", 57643}, {"Shift+Del", 57635}, {"Ctrl+Ins", 57634},
             {"Shift+Ins", 57637}, {"F6", 57680}, {"Shift+F6", 57681}, {"Shift+F1", 57669},
             {"F1", 57670}, {"Esc", 32791}}},
      {3, {{"Ctrl+C", 57634}, {"Ctrl+N", 57600}, {"Ctrl+O", 57601}, {"Ctrl+P", 57607},
           {"Ctrl+S", 57603}, {"Ctrl+V", 57637}, {"Shift+Del", 57635}, {"Esc", 32818},
           {"F1", 57670}, {"Shift+F1", 57669}, {"F6", 57680}, {"Shift+F6", 57681},
           {"Ctrl+Ins", 57634}, {"Shift+Ins", 57637}, {"Ctrl+X", 57635}}},
      {4, {{"Ctrl+N", 57600}, {"Ctrl+O", 57601}, {"Ctrl+P", 57607}, {"Esc", 32818},
           {"F1", 57670}, {"Shift+F1", 57669}, {"F6", 57680}, {"Shift+F6", 57681}}},
      {7, {{"Ctrl+N", 57600}, {"Ctrl+O", 57601}, {"Ctrl+S", 57603}, {"Ctrl+P", 57607},
           {"F6", 57680}, {"Shift+F6", 57681}, {"Shift+F1", 57669}, {"F1", 57670},
           {"Esc", 32791}}},
      {30997, {{"PgDown", 58114}, {"PgUp", 58115}, {"Esc", 58112}}},
  };
  for (const auto& c : cases) {
    const KivAcceleratorTable* table = test::Library().Accelerators(c.table);
    ASSERT_NE(table, nullptr) << c.table;
    QWidget window;
    const auto shortcuts = MenuBuilder().BuildAccelerators(*table, &window);
    // Shortcuts come back one per table entry, in the table's order.
    ASSERT_EQ(shortcuts.size(), qsizetype(c.keys.size())) << c.table;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(shortcuts[qsizetype(i)]->key(), QKeySequence(QString::fromLatin1(c.keys[i].first)))
          << c.table << " " << c.keys[i].first;
      EXPECT_EQ(shortcuts[qsizetype(i)]->property(MenuBuilder::kCommandProperty).toUInt(), c.keys[i].second)
          << c.table << " " << c.keys[i].first;
    }
  }
  // Tables 5 and 6 exist; their keys are not checked here.
  for (const std::uint32_t id : {5u, 6u}) EXPECT_NE(test::Library().Accelerators(id), nullptr) << id;
}

TEST(LanguageTablesTest, ToolBarsHoldTheEighteenItemsInOrder) {
  test::App();
  // There are 18 entries, 5 of them separators (0), so the bar has 13 buttons, which matches the
  // 13 × 30 width of bitmap 128.
  const std::vector<std::uint32_t> expected = {57600, 57601, 57603, 0, 57607, 0, 57635, 57634, 57637,
                                               0,     32789, 32797, 32792, 0, 57664, 57669, 0, 8};
  for (const std::uint32_t id : {128u, 133u, 134u, 136u, 141u}) {
    const KivToolBar* table = test::Library().ToolBar(id);
    ASSERT_NE(table, nullptr) << id;
    EXPECT_EQ(table->button_width, 30u);
    EXPECT_EQ(table->button_height, 30u);
    EXPECT_EQ(std::vector<std::uint32_t>(table->commands, table->commands + table->count), expected) << id;
  }
  QToolBar bar;
  MenuBuilder builder({}, &test::Library());
  builder.FillToolBar(*test::Library().ToolBar(128), &bar);
  ASSERT_EQ(bar.actions().size(), 18);
  std::vector<std::uint32_t> built;
  for (QAction* a : bar.actions()) {
    // Every button takes an icon cut from the toolbar picture; separators have none.
    built.push_back(a->isSeparator() ? 0 : a->property(MenuBuilder::kCommandProperty).toUInt());
    if (!a->isSeparator()) {
      EXPECT_FALSE(a->icon().isNull()) << built.back();
    }
  }
  EXPECT_EQ(built, expected);
  // Swapping in bitmap 136 works, while an unknown bitmap id is refused.
  EXPECT_TRUE(builder.SetToolBarBitmap(&bar, *test::Library().ToolBar(128), 136));
  EXPECT_FALSE(builder.SetToolBarBitmap(&bar, *test::Library().ToolBar(128), 9999));
}

TEST(LanguageTablesTest, PicturesLoad) {
  test::App();
  auto& library = test::Library();
  std::vector<std::uint32_t> ids = {62, 105, 128, 133, 134, 136, 141, 280, 418};
  // The two animation runs are 310 to 328 and 399 to 417; the ids just outside them, 309, 329 and
  // 398, have no picture.
  for (std::uint32_t id = 310; id <= 328; ++id) ids.push_back(id);
  for (std::uint32_t id = 399; id <= 417; ++id) ids.push_back(id);
  for (const std::uint32_t id : ids) EXPECT_FALSE(library.Bitmap(id).isNull()) << id;
  // Toolbar images hold one 30 x 30 cell per button.
  EXPECT_EQ(library.Bitmap(128).size(), QSize(13 * 30, 30));
  // Consecutive animation frames differ.
  EXPECT_NE(library.Bitmap(310), library.Bitmap(311));
  EXPECT_NE(library.Bitmap(399), library.Bitmap(400));
  EXPECT_TRUE(library.Bitmap(309).isNull());
  EXPECT_TRUE(library.Bitmap(329).isNull());
  EXPECT_TRUE(library.Bitmap(398).isNull());
  // The PV monitors' kind labels, each its own, small enough to sit above a gauge.
  const std::vector<std::uint32_t> labels = {256, 258, 259, 260, 383, 384};
  // Each label is compared with every earlier one, so all six must differ.
  for (size_t i = 0; i < labels.size(); ++i) {
    const QImage label = library.Bitmap(labels[i]);
    ASSERT_FALSE(label.isNull()) << labels[i];
    EXPECT_LE(label.height(), 20) << labels[i];
    for (size_t j = 0; j < i; ++j) EXPECT_NE(label, library.Bitmap(labels[j])) << labels[i] << " " << labels[j];
  }
  // Id 257 has no picture, although the labels around it do.
  EXPECT_TRUE(library.Bitmap(257).isNull());
  // Gauge shadows: the right one is tall, the bottom one wide.
  const QImage right = library.Bitmap(261);
  const QImage bottom = library.Bitmap(262);
  ASSERT_FALSE(right.isNull());
  ASSERT_FALSE(bottom.isNull());
  EXPECT_GT(right.height(), right.width());
  EXPECT_GT(bottom.width(), bottom.height());
  // The path dialog's five 16-pixel tree images on the transparent magenta, each with a
  // picture of its own.
  const QImage tree = library.Bitmap(421);
  ASSERT_EQ(tree.size(), QSize(5 * 16, 16));
  // Only the low 24 bits are compared, which ignores alpha.
  EXPECT_EQ(tree.pixel(0, 0) & 0xFFFFFFu, 0xFF00FFu);
  std::vector<QImage> cells;
  for (int i = 0; i < 5; ++i) {
    cells.push_back(tree.copy(16 * i, 0, 16, 16));
    int drawn = 0;
    // Each cell needs more than 20 non-magenta pixels and must differ from every earlier cell.
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) drawn += (cells.back().pixel(x, y) & 0xFFFFFFu) != 0xFF00FFu ? 1 : 0;
    }
    EXPECT_GT(drawn, 20) << i;
    for (int j = 0; j < i; ++j) EXPECT_NE(cells.back(), cells[static_cast<size_t>(j)]) << i << " " << j;
  }
  for (const std::uint32_t id : {128u, 3u, 4u, 13u, 102u, 103u, 232u}) EXPECT_FALSE(library.Icon(id).isNull()) << id;
  // Icon 5 does not exist, unlike the seven ids before it.
  EXPECT_TRUE(library.Icon(5).isNull());
}

}  // namespace
}  // namespace kiv
