// The Modem Diagnostics dialog (template 428) and its command (32819): the box's firmware
// version, its mode as the link keeps it, and one line per set bit of its status word.

#include <QLineEdit>
#include <QListWidget>

#include "app/modem_diag_dialog.h"
#include "tests/app/commands2/commands2_fixture.h"

namespace kivtest {
namespace {

struct Shown {
  QString title;
  QString version;
  QString mode;
  QStringList lines;
};

Shown Read(QDialog& dialog) {
  Shown shown;
  shown.title = dialog.windowTitle();
  auto& diag = dynamic_cast<CModemDiagDlg&>(dialog);
  if (auto* edit = diag.Control<QLineEdit>(CModemDiagDlg::kVersionEdit)) shown.version = edit->text();
  if (auto* edit = diag.Control<QLineEdit>(CModemDiagDlg::kModeEdit)) shown.mode = edit->text();
  if (QListWidget* list = diag.List()) {
    for (int i = 0; i < list->count(); ++i) shown.lines << list->item(i)->text();
  }
  return shown;
}

using ModemDiagTest = SimCommandsTest;

TEST_F(ModemDiagTest, StatusLinesNameEachSetBitFromBitZeroUp) {
  StartWithoutInterface();
  CCommObj& link = *app.Link();
  const auto bitText = [&link](int bit) { return QString::fromStdString(link.StatusBitText(bit)); };
  struct Case {
    uint16_t word;
    QStringList lines;
  };
  const Case cases[] = {
      {0x0101, {"Modem ROM Failure!", "Modem Battery is Low!"}},
      {0x0004, {"Reserved Bit 2 Set"}},
      {0x8002, {"Modem RAM Failure!", "Reserved Bit 15 Set"}},
      {0x0000, {"OK     "}},
      {0xFFFF, {"Unknown    "}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CModemDiagDlg::StatusLines(c.word, bitText), c.lines) << std::hex << c.word;
  }
}

TEST_F(ModemDiagTest, ModeTexts) {
  StartWithoutInterface();
  EXPECT_EQ(CModemDiagDlg::ModeText(1), QStringLiteral("ANALOG"));
  EXPECT_EQ(CModemDiagDlg::ModeText(2), QStringLiteral("TESSEL4BYTE"));
  EXPECT_EQ(CModemDiagDlg::ModeText(3), QStringLiteral("TESSEL6BYTE"));
  for (short other : {0, 4, -1}) EXPECT_EQ(CModemDiagDlg::ModeText(other), QStringLiteral("Unknown    "));
}

// Before any box was seen: no version, mode unknown, status word 0.
TEST_F(ModemDiagTest, BeforeAnyBoxTheDialogShowsNothingKnown) {
  StartWithoutInterface();
  Shown shown;
  script.steps.push_back([&](QDialog& d) {
    shown = Read(d);
    Press(d, 1);
  });
  CModemDiagDlg dialog(app.MainFrame());
  EXPECT_EQ(dialog.DoModal(), dlg::kIdOk);
  EXPECT_EQ(shown.title, QStringLiteral("Modem Diagnostics"));
  EXPECT_EQ(shown.version, QString());
  EXPECT_EQ(shown.mode, QStringLiteral("Unknown    "));
  EXPECT_EQ(shown.lines, QStringList{"OK     "});
}

// The command over a box in a Tessel mode that reports ROM failure and low battery.
TEST_F(ModemDiagTest, CommandShowsTheBoxValuesAsTheLinkKeepsThem) {
  StartWithBox(InterfaceBox::Mode::Tessel4, 0x0101);
  std::string version;
  app.Link()->GetModemVersion(&version);
  Shown shown;
  script.steps.push_back([&](QDialog& d) {
    shown = Read(d);
    Press(d, 1);
  });
  app.OnCommand(device_commands::kCmdModemDiagnostics);
  EXPECT_EQ(script.dialogs, (std::vector<QString>{"Modem Diagnostics"}));
  EXPECT_FALSE(version.empty());
  EXPECT_EQ(shown.version, QString::fromStdString(version));
  EXPECT_EQ(shown.mode, QStringLiteral("TESSEL4BYTE"));
  EXPECT_EQ(shown.lines, (QStringList{"Modem ROM Failure!", "Modem Battery is Low!"}));
  EXPECT_TRUE(script.messages.empty());
}

// The mode shown is the one kept, even while the box is not usable (its state resets the
// mode GetModemMode answers).
TEST_F(ModemDiagTest, KeptModeIsShownWhileTheBoxIsNotUsable) {
  StartWithoutInterface();
  app.Link()->SetModemMode(MODEM_MODE_ANALOG);
  Shown shown;
  script.steps.push_back([&](QDialog& d) {
    shown = Read(d);
    Press(d, 1);
  });
  CModemDiagDlg dialog(app.MainFrame());
  dialog.DoModal();
  EXPECT_EQ(shown.mode, QStringLiteral("ANALOG"));
}

TEST_F(ModemDiagTest, DialogThatCannotBeShownGivesInsufficientMemory) {
  StartWithBox(InterfaceBox::Mode::Analog);
  // A step that leaves the dialog open: it was never shown to an end.
  script.steps.push_back([](QDialog&) {});
  app.OnCommand(device_commands::kCmdModemDiagnostics);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text,
            QStringLiteral("Insufficient Memory. Save and close other applications to continue."));
  EXPECT_EQ(script.messages[0].helpId, 31071u);
  EXPECT_EQ(script.messages[0].style, mb::kIconExclamation);
}

// Only with a usable box and no direct interface: otherwise the command runs nothing.
TEST_F(ModemDiagTest, CommandIsRefusedWithoutAUsableBox) {
  StartWithoutInterface();
  app.OnCommand(device_commands::kCmdModemDiagnostics);
  app.OnCommand(device_commands::kCmdAboutModem);
  EXPECT_TRUE(script.dialogs.empty());
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(ModemDiagTest, CommandIsRefusedOverTheDirectInterface) {
  StartWithDirect();
  for (int i = 0; i < 4; ++i) MainTick();
  ASSERT_EQ(app.Link()->GetPortStatus(), 0);
  app.OnCommand(device_commands::kCmdModemDiagnostics);
  app.OnCommand(device_commands::kCmdAboutModem);
  EXPECT_TRUE(script.dialogs.empty());
}

}  // namespace
}  // namespace kivtest
