// Tip of the Day: tips read from TIPS.TXT skipping comments and blank lines, Next and the
// return to the start, the position kept between dialogs unless the file changed, the
// show-at-start-up switch, a missing file and a file without tips.

#include <sys/time.h>
#include <utime.h>

#include <QLabel>

#include "app/tip_dialog.h"
#include "tests/app/dialogs/dialog_fixture.h"

namespace kivtest {
namespace {

class TipTest : public DialogTest {
 protected:
  // Must run before WriteTips, because it sets tipsPath. The program path keeps a trailing slash.
  // An empty text writes no file, which is how the missing-file case is made; otherwise the file
  // gets the fixed modification time 1000000000.
  std::unique_ptr<DialogApp> StartWithTips(const std::string& tips) {
    auto app = StartDialogApp();
    const std::filesystem::path folder = root / "program";
    std::filesystem::create_directories(folder);
    app->settings.programPath = folder.string() + "/";
    tipsPath = (folder / "TIPS.TXT").string();
    if (!tips.empty()) WriteTips(tips, 1000000000);
    return app;
  }
  // Binary mode writes the line ends exactly as given. utime then sets both the access and the
  // modification time to mtime, so a second write with another mtime reads as a changed file even
  // within the same second.
  void WriteTips(const std::string& tips, time_t mtime) {
    std::ofstream(tipsPath, std::ios::binary) << tips;
    struct utimbuf times {mtime, mtime};
    ::utime(tipsPath.c_str(), &times);
  }
  // Empty until StartWithTips sets it.
  std::string tipsPath;
};

// Lines that start with ';', a blank or a tab, and empty lines, are skipped. Of these eight lines
// only three are tips, so Next cycles with a period of three.
const char kTips[] =
    "; comment\n"
    "First tip.\n"
    "\n"
    " indented, skipped\n"
    "\tTabbed, skipped\n"
    "Second tip.\n"
    ";another comment\n"
    "Third tip.\n";

TEST_F(TipTest, NextTipSkipsCommentsAndBlankLinesAndReturnsToTheStart) {
  auto app = StartWithTips(kTips);
  CTipOfDayDialog dialog;
  ASSERT_TRUE(dialog.IsFileOpen());
  // The first tip is already read when the dialog is constructed, before its controls exist.
  EXPECT_EQ(dialog.TipText(), QStringLiteral("First tip.\n"));
  dialog.EnsureInitialized();
  EXPECT_EQ(dialog.Control<QLabel>(1004)->text(), QStringLiteral("First tip.\n"));
  // Starting on the first tip, four presses of Next go 2, 3, back to 1, then 2. This shows the
  // wrap to the start and that it keeps going after the wrap.
  const char* expected[] = {"Second tip.\n", "Third tip.\n", "First tip.\n", "Second tip.\n"};
  for (const char* tip : expected) {
    Press(dialog, 1002);
    EXPECT_EQ(dialog.Control<QLabel>(1004)->text(), QString::fromLatin1(tip));
  }
}

TEST_F(TipTest, NextDialogGoesOnWhereThisOneStoppedUnlessTheFileChanged) {
  auto app = StartWithTips(kTips);
  {
    CTipOfDayDialog dialog;
    dialog.OnNextTip();  // "Second tip." shown
  }
  {
    CTipOfDayDialog dialog;
    // The kept position points past the last tip shown, so the new dialog opens on the third tip,
    // not the second.
    EXPECT_EQ(dialog.TipText(), QStringLiteral("Third tip.\n"));
  }
  // A different modification time makes the stored time stamp no longer match, so the position is
  // dropped and reading restarts at the first tip.
  WriteTips(kTips, 1100000000);  // changed since: from the first tip again
  CTipOfDayDialog dialog;
  EXPECT_EQ(dialog.TipText(), QStringLiteral("First tip.\n"));
  // After the reset the settings hold the stamp of the rewritten file.
  EXPECT_EQ(app->ReadTipSettings().timeStamp, CTipOfDayDialog::TimeStampOf(tipsPath));
  EXPECT_EQ(app->ReadTipSettings().timeStamp.size(), 24u);
}

TEST_F(TipTest, MissingFileShowsTheMessageAndDisablesNext) {
  // No tips text means no TIPS.TXT is written.
  auto app = StartWithTips("");
  CTipOfDayDialog dialog;
  EXPECT_FALSE(dialog.IsFileOpen());
  EXPECT_EQ(dialog.TipText(), QStringLiteral("Tips file does not exist in the prescribed directory"));
  dialog.EnsureInitialized();
  EXPECT_FALSE(dialog.Control(1002)->isEnabled());
}

TEST_F(TipTest, FileWithoutTipsIsReportedInsteadOfReadForEver) {
  auto app = StartWithTips("; only\n;comments\n\n");
  CTipOfDayDialog dialog;
  EXPECT_EQ(dialog.TipText(), QStringLiteral("Trouble reading the tips file"));
  // With no tip in the file, Next returns the same message instead of searching the file again and
  // again.
  dialog.OnNextTip();
  EXPECT_EQ(dialog.TipText(), QStringLiteral("Trouble reading the tips file"));
}

TEST_F(TipTest, LongLineIsShownAsSeveralTips) {
  const std::string longLine(1500, 'x');
  auto app = StartWithTips(longLine + "\n");
  CTipOfDayDialog dialog;
  // The 1500-character line is split. The first tip is 999 characters with no line end, and the
  // second is the remaining 501 plus the newline: 999 + 501 = 1500.
  EXPECT_EQ(dialog.TipText().size(), 999);
  dialog.OnNextTip();
  EXPECT_EQ(dialog.TipText(), QString(501, QLatin1Char('x')) + QLatin1Char('\n'));
}

TEST_F(TipTest, ShowAtStartUpSwitchIsKeptByCloseButNotByEsc) {
  auto app = StartWithTips(kTips);
  // StartUp 0 (default): the switch is on and the start-up tip is shown.
  script.steps.push_back([](QDialog& d) {
    auto* check = qobject_cast<QAbstractButton*>(kiv::DialogTemplate::FindControl(&d, 1001));
    ASSERT_TRUE(check->isChecked());
    check->setChecked(false);
    Press(d, 1);
  });
  // startUp is 0, so the dialog is shown. Unchecking the switch and pressing button 1 stores 1.
  app->CallShowTipAtStartup();
  ASSERT_EQ(script.dialogs.size(), 1u);
  EXPECT_EQ(app->ReadTipSettings().startUp, 1u);
  // Switched off: no tip at start-up.
  app->CallShowTipAtStartup();
  EXPECT_EQ(script.dialogs.size(), 1u);
  // The command still shows it; Esc leaves the setting alone.
  script.steps.push_back([](QDialog& d) {
    qobject_cast<QAbstractButton*>(kiv::DialogTemplate::FindControl(&d, 1001))->setChecked(true);
    // Rejecting (Esc) drops the switch change, so startUp stays 1.
    d.reject();
  });
  app->OnCommand(CMainFrame::kCmdTipOfTheDay);
  ASSERT_EQ(script.dialogs.size(), 2u);
  EXPECT_EQ(app->ReadTipSettings().startUp, 1u);
  script.steps.push_back([](QDialog& d) {
    qobject_cast<QAbstractButton*>(kiv::DialogTemplate::FindControl(&d, 1001))->setChecked(true);
    Press(d, 1);
  });
  // The same change confirmed with button 1 stores 0 again.
  app->OnCommand(CMainFrame::kCmdTipOfTheDay);
  EXPECT_EQ(app->ReadTipSettings().startUp, 0u);
}

}  // namespace
}  // namespace kivtest
