// The dialog base: templates built with their controls found by id, help by dialog and
// control id, bitmaps painted at items and stretched, the data exchange's checks, the
// message script, and JoinPath.

#include <QImage>
#include <QLabel>
#include <QPainter>

#include "app/about_dialog.h"
#include "app/options_pages.h"
#include "app/user_name_dialog.h"
#include "tests/app/dialogs/dialog_fixture.h"

namespace kivtest {
namespace {

TEST_F(DialogTest, EveryTemplateBuildsWithItsControls) {
  auto app = StartDialogApp();
  struct Case {
    uint32_t id;
    QString caption;
    std::vector<int> controls;
  };
  const Case cases[] = {
      {99, "About Kivora", {128, 1101, 18, 1003, 1005, 1006, 1}},
      {102, "", {1009, 1, 2, 57670, 1889}},
      {175, "Paths", {1234, 1077, 1235}},
      {176, "General", {1240, 1237, 1236, 1241, 1243, 1242, 1244, 1954, 2010}},
      {226, "Change Journal", {1238, 1255, 1254, 1239, 1253, 1256, 1257}},
      {227, "Create Directory", {1260, 1259, 1, 2, 57670}},
      {281, "Tip of the Day", {1000, 1001, 1002, 1004, 1}},
      {420, "Modify Path", {1961, 1955, 1, 2, 1959, 57670}},
      {423, "Change Password", {1956, 1962, 1, 2}},
      {429, "About Modem", {1, 1250, 18, 1003, 1005, 1006}},
  };
  for (const Case& c : cases) {
    CTemplateDialog dialog(c.id);
    ASSERT_TRUE(dialog.IsBuilt()) << c.id << ": " << dialog.BuildError().toStdString();
    EXPECT_EQ(dialog.windowTitle(), c.caption) << c.id;
    for (const int control : c.controls) EXPECT_NE(dialog.Control(control), nullptr) << c.id << " control " << control;
  }
  // A template the library lacks: the modal run answers -1 without showing anything.
  CTemplateDialog missing(9999);
  EXPECT_FALSE(missing.IsBuilt());
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_TRUE(script.dialogs.empty());
}

TEST_F(DialogTest, HiddenAndDisabledControlsOfTheTemplatesStaySo) {
  auto app = StartDialogApp();
  COptionsPage general;
  general.show();
  EXPECT_TRUE(general.Control(1240)->isHidden());
  EXPECT_FALSE(general.Control(1240)->isEnabled());
  EXPECT_TRUE(general.Control(2010)->isHidden());
  EXPECT_FALSE(general.Control(1236)->isHidden());
  CJournalPage journal;
  EXPECT_FALSE(journal.Control(1255)->isHidden());
  EXPECT_FALSE(journal.Control(1255)->isEnabled());
  EXPECT_FALSE(journal.Control(1257)->isEnabled());
}

TEST_F(DialogTest, HelpButtonAndF1AskForTheDialogOrTheFocusedControl) {
  auto app = StartDialogApp();
  CMainFrame* frame = app->MainFrame();
  // Asks the frame for a help id's address; it swaps the recorded addresses out and back, so
  // it is called before urls.back() is taken, never in the same expression.
  auto expectedUrl = [&](uint32_t helpId) {
    std::vector<QUrl> saved;
    std::swap(saved, urls);
    frame->WinHelp(helpId, kiv::help::kWinHelpContext);
    const QUrl url = urls.empty() ? QUrl() : urls.back();
    urls = saved;
    return url;
  };
  CUserNameDialog dialog("abc", frame);
  dialog.EnsureInitialized();
  dialog.show();

  Press(dialog, 57670);
  ASSERT_EQ(urls.size(), 1u);
  const QUrl dialogHelp = expectedUrl(0x20000 + 102);
  EXPECT_EQ(urls.back(), dialogHelp);

  // F1 with the focus on the name field: that control's help.
  dialog.activateWindow();
  dialog.Control(1009)->setFocus();
  ASSERT_TRUE(dialog.OnCommandHelp());
  ASSERT_EQ(urls.size(), 2u);
  const QUrl controlHelp = expectedUrl(0x20000 + 1009);
  EXPECT_EQ(urls.back(), controlHelp);
  // A request that is the Help command itself is left to the framework.
  EXPECT_FALSE(dialog.OnCommandHelp(57670));
  EXPECT_EQ(urls.size(), 2u);

  // The hit test: the control under the point, else the dialog.
  const QPoint onEdit = dialog.Control(1009)->geometry().center();
  EXPECT_EQ(dialog.OnHelpHitTest(onEdit), 1009u);
  EXPECT_EQ(dialog.OnHelpHitTest(QPoint(dialog.width() - 2, 2)), 0x20000u + 102);
}

// Without help pages every help request says so, once per request; nothing is started.
TEST_F(DialogTest, HelpWithoutHelpPagesSaysSoOncePerRequest) {
  auto app = StartDialogApp();
  app->settings.programPath = (root / "no-help").string();
  CMainFrame* frame = app->MainFrame();
  kiv::help::SetUrlOpener(nullptr);  // the desktop's own opener, which checks the file
  const std::string page = app->settings.programPath + "/KIV.html";
  const std::string manual = app->settings.programPath + "/KIVMAN.html";
  frame->OnCommand(CMainFrame::kCmdHelpTopics);
  frame->OnCommand(CMainFrame::kCmdUserManual);
  frame->OnCommand(CMainFrame::kCmdHelp);
  CUserNameDialog dialog("abc", frame);
  dialog.EnsureInitialized();
  Press(dialog, 57670);
  const std::vector<QString> expected = {
      QString::fromStdString("Failed to launch help.\n\n" + page),
      QString::fromStdString("Failed to launch help.\n\n" + manual),
      QString::fromStdString("Failed to launch help.\n\n" + page),
      QString::fromStdString("Failed to launch help.\n\n" + page)};
  EXPECT_EQ(script.MessageTexts(), expected);
  ASSERT_FALSE(script.messages.empty());
  EXPECT_EQ(script.messages[0].style, mb::kOk | mb::kIconExclamation);
}

// A help page the desktop refuses to show is reported the same way.
TEST_F(DialogTest, HelpPageTheDesktopRefusesIsReported) {
  auto app = StartDialogApp();
  app->settings.programPath = "/opt/kiv";
  kiv::help::SetUrlOpener([](const QUrl&) { return false; });
  app->MainFrame()->OnCommand(CMainFrame::kCmdHelpTopics);
  EXPECT_EQ(script.MessageTexts(), std::vector<QString>{"Failed to launch help.\n\n/opt/kiv/KIV.html"});
}

TEST_F(DialogTest, PaintBitmapAtItemCoversTheItemCornerAtTheBitmapSize) {
  auto app = StartDialogApp();
  CAboutBox box(99);
  QImage image(box.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  const QRect item = box.Control(1006)->geometry();
  const QRect covered = box.PaintBitmapAtItem(painter, 1006, 105);
  EXPECT_EQ(covered, QRect(item.topLeft(), QSize(64, 64)));
  EXPECT_NE(image.pixelColor(item.topLeft()), QColor(Qt::white));
  EXPECT_TRUE(box.PaintBitmapAtItem(painter, 1006, 9999).isEmpty());
  EXPECT_TRUE(box.PaintBitmapAtItem(painter, 4242, 105).isEmpty());
}

TEST_F(DialogTest, DrawStretchedBitmapPlacements) {
  auto app = StartDialogApp();
  struct Case {
    int x, y, width, height, placement;
    QRect drawn;  // empty: nothing drawn
  };
  const Case cases[] = {
      {10, 20, 30, 40, 0, QRect(10, 20, 30, 40)},
      {100, 100, 20, 10, 1, QRect(90, 95, 20, 10)},
      {100, 30, 20, 10, 2, QRect(80, 30, 20, 10)},
      {5, 5, 0, 40, 0, QRect(5, 5, 64, 64)},  // a zero side takes the bitmap's size
      {10, 10, 20, 20, 3, QRect()},
  };
  for (const Case& c : cases) {
    const QColor background(1, 2, 3);  // a colour the picture does not use
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(background);
    {
      QPainter painter(&image);
      EXPECT_TRUE(DrawStretchedBitmap(painter, 105, c.x, c.y, c.width, c.height, c.placement));
    }
    int painted = 0, outside = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (image.pixelColor(x, y) == background) continue;
        ++painted;
        if (!c.drawn.contains(x, y)) ++outside;
      }
    }
    EXPECT_EQ(painted, c.drawn.width() * c.drawn.height()) << c.placement;
    EXPECT_EQ(outside, 0) << c.placement;
  }
  QImage image(10, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  EXPECT_FALSE(DrawStretchedBitmap(painter, 9999, 0, 0, 0, 0, 0));
}

TEST_F(DialogTest, AboutBoxesShowTitleVersionLegalTextsAndFirmware) {
  auto app = StartDialogApp();
  CAboutDialog about;
  about.EnsureInitialized();
  EXPECT_EQ(about.Control<QLabel>(128)->text(), QStringLiteral("Brevalt Configuration Toolkit"));
  EXPECT_EQ(about.Control<QLabel>(1101)->text(), QStringLiteral("Software Version: 6.15.262"));
  EXPECT_EQ(about.Control<QLabel>(18)->text(), CTemplateDialog::String(18));
  EXPECT_EQ(about.Control<QLabel>(1003)->text(), CTemplateDialog::String(19) + CTemplateDialog::String(20));
  EXPECT_EQ(about.Control<QLabel>(1003)->font().pixelSize(), 13);

  CAboutModemDialog modem("2.07");
  modem.EnsureInitialized();
  EXPECT_EQ(modem.Control<QLabel>(1250)->text(), QStringLiteral("Firmware Revision: 2.07"));
  EXPECT_EQ(modem.Control<QLabel>(18)->text(), CTemplateDialog::String(18));

  // The About command runs the dialog; OK closes it.
  script.steps.push_back([](QDialog& dialog) { Press(dialog, 1); });
  app->OnCommand(57664);
  ASSERT_EQ(script.dialogs.size(), 1u);
  EXPECT_EQ(script.dialogs[0], QStringLiteral("About Kivora"));
}

TEST_F(DialogTest, ScriptedModalRunAnswersTheEndingCodeOrMinusOne) {
  auto app = StartDialogApp();
  CTemplateDialog dialog(99);
  script.steps.push_back([](QDialog& d) { Press(d, 1); });
  EXPECT_EQ(dialog.DoModal(), 1);
  script.steps.push_back([](QDialog&) {});  // left open: counts as not shown
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.DoModal(), 2);  // no step: cancelled
  // Message boxes take the queued answers, then the default.
  script.answers = {mb::kIdNo};
  EXPECT_EQ(app->MessageBox("Sure?", mb::kYesNo, 0), mb::kIdNo);
  EXPECT_EQ(app->MessageBox("Sure?", mb::kYesNo, 0), mb::kIdYes);
  EXPECT_EQ(app->MessageBox("Done.", mb::kOk, 7), mb::kIdOk);
  ASSERT_EQ(script.messages.size(), 3u);
  EXPECT_EQ(script.messages[2].helpId, 7u);
}

TEST(JoinPathTest, OneSeparatorBetweenFolderAndName) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  const Case cases[] = {
      {"/data/", "//x.jrl", "/data/x.jrl"},
      {"", "x.jrl", "x.jrl"},
      {"/data", "x.jrl", "/data/x.jrl"},
      {"/data/", "x.jrl", "/data/x.jrl"},
      {"/data", "", "/data/"},
      {"", "/x.jrl", "x.jrl"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

}  // namespace
}  // namespace kivtest
