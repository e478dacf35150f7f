// The settings of the Options, Menu, Mainframe and Tip keys: defaults created on a fresh
// machine root, stored values read back, the per-user kind, the window position rules.

#include <climits>

#include "tests/app/app_fixture.h"

namespace kivtest {
namespace {

struct Expected {
  const char* section;
  const char* name;
  RegValue value;
};

TEST_F(AppTest, FreshMachineRootGetsEveryValueWithItsDefault) {
  auto app = Start();
  const std::string data = (root / "data").string();
  const std::string program = ProgramFolder();
  const Expected atStart[] = {
      {"Options", "ProgramPath", RegValue::String(program)},
      {"Options", "DefaultTemplate", RegValue::String(data + "/Corvane/Kivora/Templates/")},
      {"Options", "UserTemplate", RegValue::String(data + "/Corvane/Kivora/Templates/")},
      {"Options", "GenericTemplate", RegValue::String(data + "/Corvane/Kivora/Templates/")},
      {"Options", "DevicePath", RegValue::String(data + "/Corvane/Kivora/Device/")},
      {"Options", "FluidPath", RegValue::String(data + "/Corvane/Kivora/Fluid/")},
      {"Options", "PipePath", RegValue::String(data + "/Corvane/Kivora/PipeSchedule/")},
      {"Options", "ElementPath", RegValue::String(data + "/Corvane/Kivora/Element/")},
      {"Options", "MaterialPath", RegValue::String(data + "/Corvane/Kivora/Material/")},
      {"Options", "SensorPath", RegValue::String(data + "/Corvane/Kivora/Sensor/")},
      {"Options", "OnlineWrites", RegValue::Number(1)},
      {"Options", "OfflineWrites", RegValue::Number(1)},
      {"Options", "JournalFile", RegValue::String("JOURNAL.JRL")},
      {"Options", "Journal", RegValue::Number(1)},
      {"Options", "JournalWrites", RegValue::Number(1)},
      {"Options", "JournalUploads", RegValue::Number(1)},
      {"Options", "JournalDownloads", RegValue::Number(1)},
      {"Options", "DatabaseCompare", RegValue::Number(1)},
      {"Options", "DownloadConfirm", RegValue::Number(1)},
      {"Options", "CalibrationEnabled", RegValue::Number(1)},
      {"Options", "DetailFlowEnabled", RegValue::Number(1)},
      {"Options", "StatusScan", RegValue::Number(1)},
      {"Options", "User Name", RegValue::String("")},
      {"Options", "Linkbox", RegValue::String("COM1")},
      {"Options", "ModemDiagCheck", RegValue::Number(1)},
      {"Options", "IsRunning", RegValue::String("TRUE")},
      {"Mainframe", "Position", RegValue::String("")},
      {"Mainframe", "Show State", RegValue::Number(1)},
      {"Tip", "StartUp", RegValue::Number(0)},
      {"Tip", "FilePos", RegValue::Number(0)},
      {"Tip", "TimeStamp", RegValue::String("")},
  };
  for (const Expected& e : atStart) {
    EXPECT_EQ(MachineValue(e.section, e.name), e.value) << e.section << "\\" << e.name;
  }
  // The Options key's file holds its values in the order they were first written: the
  // link asks for its box check period and port name before the options are read.
  std::vector<std::string> optionNames;
  for (const RegNamedValue& value : Machine().Values(MachineKey("Options"))) optionNames.push_back(value.name);
  const std::vector<std::string> writtenOrder = {
      "ModemDiagCheck", "Linkbox",  "ProgramPath",    "DefaultTemplate",  "UserTemplate",
      "GenericTemplate", "DevicePath", "FluidPath",    "PipePath",         "ElementPath",
      "MaterialPath",   "SensorPath", "OnlineWrites", "OfflineWrites",    "JournalFile",
      "Journal",        "JournalWrites", "JournalUploads", "JournalDownloads", "DatabaseCompare",
      "DownloadConfirm", "CalibrationEnabled", "DetailFlowEnabled", "StatusScan", "User Name",
      "IsRunning"};
  EXPECT_EQ(optionNames, writtenOrder);
  EXPECT_FALSE(MachineValue("Menu", "Toolbar"));  // the Menu key is only written at exit

  EXPECT_EQ(app->ExitInstance(), 0);
  const Expected atExit[] = {
      {"Menu", "Toolbar", RegValue::Number(1)},
      {"Menu", "Status Bar", RegValue::Number(1)},
      {"Mainframe", "Position", RegValue::String("0,0,0,0")},
      {"Mainframe", "Show State", RegValue::Number(1)},
      {"Options", "IsRunning", RegValue::String("FALSE")},
  };
  for (const Expected& e : atExit) {
    EXPECT_EQ(MachineValue(e.section, e.name), e.value) << e.section << "\\" << e.name;
  }
}

TEST_F(AppTest, EmptyPortNameAndJournalFileReadAsTheirDefaults) {
  Machine().SetString(MachineKey("Options"), "Linkbox", "");
  Machine().SetString(MachineKey("Options"), "JournalFile", "");
  auto app = Start();
  EXPECT_EQ(app->settings.linkbox, "COM1");
  EXPECT_EQ(app->settings.journalFile, "JOURNAL.JRL");
  // The link asks for the port name itself and opened "COM1".
  EXPECT_EQ(app->OptionString("Linkbox", "COM1"), "COM1");
  EXPECT_EQ(app->Link()->LastPortName(), "COM1");
}

TEST_F(AppTest, StoredValuesAreReadAndWrittenBack) {
  const CRegistryStore store = Machine();
  const std::string options = MachineKey("Options");
  store.SetNumber(options, "OnlineWrites", 0);
  store.SetNumber(options, "StatusScan", 0);
  store.SetNumber(options, "JournalUploads", 0);
  store.SetString(options, "DevicePath", "/srv/devices/");
  store.SetString(options, "User Name", "Ann");
  store.SetString(options, "Linkbox", "/dev/ttyUSB3");
  // Key and value names are case-insensitive.
  store.SetNumber("SOFTWARE\\corvane\\ProgramData\\kiv\\OPTIONS", "downloadconfirm", 0);

  auto app = Start();
  EXPECT_EQ(app->settings.onlineWrites, 0u);
  EXPECT_EQ(app->settings.statusScan, 0u);
  EXPECT_EQ(app->settings.downloadConfirm, 0u);
  EXPECT_EQ(app->settings.offlineWrites, 1u);
  EXPECT_EQ(app->settings.devicePath, "/srv/devices/");
  EXPECT_EQ(app->settings.userName, "Ann");
  EXPECT_EQ(app->settings.linkbox, "/dev/ttyUSB3");
  EXPECT_EQ(app->Link()->LastPortName(), "/dev/ttyUSB3");
  EXPECT_EQ(app->GetJournalSuppressFlags(), 0x1u | 0x4u);

  app->settings.fluidPath = "/srv/fluids/";
  app->settings.journal = 0;
  app->WritePathSettings();
  app->WriteOptions();
  EXPECT_EQ(store.GetValue(options, "FluidPath"), RegValue::String("/srv/fluids/"));
  EXPECT_EQ(store.GetValue(options, "Journal"), RegValue::Number(0));
  EXPECT_EQ(store.GetValue(options, "DevicePath"), RegValue::String("/srv/devices/"));
}

TEST_F(AppTest, ModemCheckPeriodIsKeptWithinItsRangeAndReachesTheLink) {
  struct Case {
    uint32_t stored;
    uint32_t period;
  };
  for (const Case c : {Case{30, 30}, Case{0, 1}, Case{3600, 3600}, Case{5000, 3600}}) {
    Machine().SetNumber(MachineKey("Options"), "ModemDiagCheck", c.stored);
    auto app = Start();
    EXPECT_EQ(app->settings.modemDiagCheck, c.period) << c.stored;
    // What the link's constructor asked for is the stored value, not the start-up default.
    EXPECT_EQ(app->OptionNumber("ModemDiagCheck", 1), static_cast<long>(c.period)) << c.stored;
    app->ExitInstance();
  }
}

TEST_F(AppTest, AStoreThatCannotBeWrittenLeavesTheDefaults) {
  // The machine root is a file: no key can be created; start-up goes on with defaults.
  std::ofstream(root / "registry") << "not a folder";
  auto app = Start();
  ASSERT_TRUE(app->IsStarted());
  EXPECT_EQ(app->settings.onlineWrites, 1u);
  // A failed read leaves the default folder, never an empty path.
  EXPECT_EQ(app->settings.devicePath, (root / "data").string() + "/Corvane/Kivora/Device/");
  EXPECT_EQ(app->settings.journalFile, "JOURNAL.JRL");
  EXPECT_EQ(app->OptionString("Linkbox", "COM1"), "COM1");
  EXPECT_EQ(app->ExitInstance(), 0);
}

TEST_F(AppTest, ProfileKindReadsDefaultsWithoutCreatingValues) {
  OverrideSystemVersionKind(5);
  auto app = Start();
  EXPECT_EQ(app->SettingsMode(), 5);
  EXPECT_EQ(app->settings.journalFile, "JOURNAL.JRL");
  EXPECT_EQ(app->settings.linkbox, "COM1");
  EXPECT_EQ(app->settings.devicePath, "/usr/share/kiv/Device/");
  EXPECT_EQ(app->settings.sensorPath, "/usr/share/kiv/Sensor/");
  EXPECT_EQ(app->settings.defaultTemplate, "/usr/share/kiv/Templates/");
  const CRegistryStore profile((root / "config" / "kiv" / "profile").string());
  const std::string options = "Software\\Corvane\\KIV\\Options";
  EXPECT_FALSE(profile.GetValue(options, "JournalFile"));  // missing values are not created
  EXPECT_EQ(profile.GetValue(options, "IsRunning"), RegValue::String("TRUE"));
  EXPECT_FALSE(std::filesystem::exists(root / "registry"));  // the machine root is not used

  profile.SetNumber(options, "OfflineWrites", 0);
  app->ReadOptions();
  EXPECT_EQ(app->settings.offlineWrites, 0u);
  app->ExitInstance();
  EXPECT_EQ(profile.GetValue("Software\\Corvane\\KIV\\Menu", "Status Bar"), RegValue::Number(1));
  EXPECT_EQ(profile.GetValue(options, "IsRunning"), RegValue::String("FALSE"));
}

TEST(PositionTest, ParsesFourIntegersSeparatedByCommas) {
  struct Case {
    const char* text;
    KivRect rect;
  };
  const Case cases[] = {
      {"10,20,300,400", {10, 20, 300, 400}},
      {"-5, 6,7 ,8", {-5, 6, 7, 8}},
      {"1,2", {1, 2, 0, 0}},
      {"x,2,y,4", {0, 2, 0, 4}},
      {"", {0, 0, 0, 0}},
      {"99999999999,1,2,3", {INT_MAX, 1, 2, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(CKivApp::ParsePosition(c.text), c.rect) << c.text;
}

TEST(PositionTest, KeepsOnlyARectangleOnTheDesktopOfAtLeast50Pixels) {
  const KivRect desktop{0, 0, 1024, 768};
  struct Case {
    KivRect stored;
    KivRect kept;
  };
  const Case cases[] = {
      {{10, 10, 20, 20}, {}},                       // narrower than 50 pixels
      {{100, 50, 700, 550}, {100, 50, 700, 550}},
      {{700, 550, 100, 50}, {100, 50, 700, 550}},   // normalised
      {{-100, -10, 300, 300}, {0, 0, 300, 300}},    // clipped to the desktop
      {{1000, 700, 1200, 900}, {}},                 // clipped to 24 x 68
      {{2000, 2000, 2600, 2600}, {}},               // off the desktop
      {{0, 0, 49, 400}, {}},
      {{0, 0, 50, 50}, {0, 0, 50, 50}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CKivApp::KeepPosition(c.stored, desktop), c.kept)
        << c.stored.left << "," << c.stored.top << "," << c.stored.right << "," << c.stored.bottom;
  }
}

TEST_F(AppTest, SmallStoredPositionIsWrittenBackEmpty) {
  Machine().SetString(MachineKey("Mainframe"), "Position", "10,10,20,20");
  auto app = Start();
  EXPECT_EQ(app->MainWindowRect(), KivRect{});
  app->ExitInstance();
  EXPECT_EQ(MachineValue("Mainframe", "Position"), RegValue::String("0,0,0,0"));
}

TEST_F(AppTest, ShowStateOtherThanNormalOrMaximisedStartsNormally) {
  struct Case {
    uint32_t stored;
    int used;
  };
  for (const Case c : {Case{1, 1}, Case{3, 3}, Case{2, 1}, Case{0, 1}, Case{7, 1}}) {
    Machine().SetNumber(MachineKey("Mainframe"), "Show State", c.stored);
    auto app = Start();
    EXPECT_EQ(app->ShowCommand(), c.used) << c.stored;
    EXPECT_EQ(app->MainFrame()->isMaximized(), c.used == 3) << c.stored;
    EXPECT_TRUE(app->MainFrame()->isVisible());
    app->ExitInstance();
    EXPECT_EQ(MachineValue("Mainframe", "Show State"), RegValue::Number(c.used)) << c.stored;
  }
}

TEST_F(AppTest, TipValuesRoundTrip) {
  auto app = Start();
  const KivTipSettings tip{1, 4711, "Thu Mar  7 10:00:00 2024"};
  app->WriteTipSettings(tip);
  EXPECT_EQ(app->ReadTipSettings(), tip);
  EXPECT_EQ(MachineValue("Tip", "FilePos"), RegValue::Number(4711));
}

TEST_F(AppTest, JournalSuppressFlagsFollowTheSwitches) {
  auto app = Start();
  struct Case {
    uint32_t reads, writes, uploads, downloads, flags;
  };
  const Case cases[] = {
      {0, 1, 1, 1, 0x1}, {1, 1, 1, 1, 0x0}, {1, 0, 1, 1, 0x2},
      {1, 1, 0, 1, 0x4}, {1, 1, 1, 0, 0x8}, {0, 0, 0, 0, 0xF},
  };
  for (const Case& c : cases) {
    app->settings.journalReads = c.reads;
    app->settings.journalWrites = c.writes;
    app->settings.journalUploads = c.uploads;
    app->settings.journalDownloads = c.downloads;
    EXPECT_EQ(app->GetJournalSuppressFlags(), c.flags);
  }
}

}  // namespace
}  // namespace kivtest
