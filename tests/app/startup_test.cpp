// Start-up and exit: the order of the steps as others can see them, the log file, a
// missing Language library, a link or frame that cannot be created, the command line,
// the message pump and the language code.

#include <unistd.h>

#include <QMdiArea>
#include <atomic>
#include <regex>

#include "platform/serial_posix.h"
#include "tests/app/app_fixture.h"
#include "tests/sim/direct_interface.h"
#include "tests/sim/sim_transport.h"
#include "tests/support/sim_counting_port.h"
#include "tests/support/sim_line_watch.h"

namespace kivtest {
namespace {

using namespace std::chrono_literals;

// StartLine pads no field with zeros, adds one to tm_mon and 1900 to tm_year, and ends with two
// spaces and CRLF. So tm_mon 2 and tm_year 124 give "3, 4, 2024", and tm_year 99 gives 1999.
TEST(StartLineTest, HasTheFixedFormatWithoutLeadingZeros) {
  std::tm local{};
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 7;
  local.tm_mon = 2;  // March
  local.tm_mday = 4;
  local.tm_year = 124;
  EXPECT_EQ(CKivApp::StartLine(local), "Kiv Started at 9:5:7 on 3, 4, 2024  \r\n");
  local.tm_hour = 23;
  local.tm_min = 59;
  local.tm_sec = 59;
  local.tm_mon = 11;
  local.tm_mday = 31;
  local.tm_year = 99;
  EXPECT_EQ(CKivApp::StartLine(local), "Kiv Started at 23:59:59 on 12, 31, 1999  \r\n");
}

// Start truncates a leftover log: the whole file has to match a single CRLF plus the start line,
// so any old contents left in it would make regex_match fail.
TEST_F(AppTest, LogFileStartsFreshWithAnEmptyLineAndTheStartLine) {
  std::filesystem::create_directories(root / "data");
  std::ofstream(LogPath()) << "old contents of an earlier run";
  auto app = Start();
  ASSERT_TRUE(app->IsLogOpen());
  EXPECT_EQ(app->LogPath(), LogPath());
  // Each field allows one or two digits because StartLine drops leading zeros.
  const std::regex start(R"(\r\nKiv Started at \d{1,2}:\d{1,2}:\d{1,2} on \d{1,2}, \d{1,2}, \d{4}  \r\n)");
  EXPECT_TRUE(std::regex_match(ReadFile(LogPath()), start)) << ReadFile(LogPath());

  const std::string before = ReadFile(LogPath());
  // AppendLog writes CRLF before its text rather than after it, so every entry follows the
  // previous one on a new line.
  app->AppendLog("Bytes written: 00 05 02");
  // The length-3 constructor keeps the embedded NUL. The expected length-5 string is CRLF plus
  // those three bytes, so the log writes bytes unchanged, past a NUL and without re-encoding 0xB0.
  app->AppendLog(std::string("\xB0\x00z", 3));  // bytes as they are, NUL included
  EXPECT_EQ(ReadFile(LogPath()), before + "\r\nBytes written: 00 05 02" + std::string("\r\n\xB0\x00z", 5));

  // After ExitInstance the log is closed, and a later append leaves the file as it was instead of
  // reopening it.
  app->ExitInstance();
  const std::string closed = ReadFile(LogPath());
  app->AppendLog("after exit");
  EXPECT_EQ(ReadFile(LogPath()), closed);
}

TEST_F(AppTest, ProgramRunsOnWhenTheLogFileCannotBeCreated) {
  // A folder at the log's path makes the open fail, yet start still succeeds. IsLogOpen reports
  // false, AppendLog writes nothing, and exit still returns 0.
  std::filesystem::create_directories(root / "data" / "KIV_Log.txt");  // a folder in its place
  auto app = Start();
  ASSERT_TRUE(app->IsStarted());
  EXPECT_FALSE(app->IsLogOpen());
  app->AppendLog("nothing to write to");
  EXPECT_EQ(app->ExitInstance(), 0);
}

// With the library missing, Run returns kExitStartFailed before any instance, window, settings
// folder or log exists, so the library check has to come before anything is written.
TEST_F(AppTest, MissingLanguageLibraryEndsTheStartSilentlyWithAFailureStatus) {
  TestApp app;
  app.languageMissing = true;
  EXPECT_EQ(app.Run({"kiv"}), CKivApp::kExitStartFailed);
  EXPECT_EQ(app.MainFrame(), nullptr);
  EXPECT_EQ(app.Link(), nullptr);
  EXPECT_EQ(CKivApp::Instance(), nullptr);
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
  // Nothing was written: no settings, no log.
  EXPECT_FALSE(std::filesystem::exists(root / "registry"));
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

// The failed app is gone when its scope ends. The later Start succeeds, which shows that the
// failed start left the single-instance lock free.
TEST_F(AppTest, LinkThatCannotBeCreatedEndsTheStartAndFreesTheLock) {
  {
    TestApp app;
    app.linkFails = true;
    EXPECT_EQ(app.Run({"kiv", "-Embedding"}), CKivApp::kExitStartFailed);
    EXPECT_EQ(app.MainFrame(), nullptr);
    // A failed start writes no running flag.
    EXPECT_FALSE(MachineValue("Options", "IsRunning"));
  }
  // The next start is not taken for a second instance.
  auto app = Start();
  EXPECT_TRUE(app->IsStarted());
}

// Host() is the running app only between start and ExitInstance. ExitInstance also clears
// Instance() and unloads the library, while MainFrame() and the folder names stay readable.
TEST_F(AppTest, StartedApplicationIsTheHostAndShowsItsMainWindow) {
  auto app = Start();
  EXPECT_EQ(CKivApp::Instance(), app.get());
  EXPECT_EQ(&Host(), app.get());
  EXPECT_EQ(Host().SettingsMode(), 6);
  EXPECT_EQ(Host().LoadString(57344), "KIV");
  ASSERT_NE(app->MainFrame(), nullptr);
  EXPECT_TRUE(app->MainFrame()->isVisible());
  EXPECT_NE(app->MainFrame()->MdiArea(), nullptr);
  EXPECT_EQ(app->MainFrame()->windowTitle(), app->LoadQString(128));
  EXPECT_EQ(app->ProtectedFolderName(0), "Program Files");
  EXPECT_EQ(app->ProtectedFolderName(1), "Windows");
  // DefaultFolder builds its path under root/"data" and ends it with a slash.
  EXPECT_EQ(app->DefaultFolder(CKivApp::kPipeScheduleFolder),
            (root / "data").string() + "/Corvane/Kivora/PipeSchedule/");
  app->ExitInstance();
  EXPECT_EQ(CKivApp::Instance(), nullptr);
  EXPECT_NE(&Host(), app.get());
  EXPECT_FALSE(app->Library().IsLoaded());
}

// Only arguments after the first count. Embedding or Automation after "-", "/" or "--" turns the
// splash off in any letter case and in any position; "-Embeddings" and a bare "Embedding" leave it
// on.
TEST(CommandLineTest, OnlyTheEmbeddingAndAutomationSwitchesTurnTheSplashOff) {
  struct Case {
    QStringList arguments;
    bool splash;
  };
  const Case cases[] = {
      {{"kiv"}, true},
      {{"kiv", "-Embedding"}, false},
      {{"kiv", "/Embedding"}, false},
      {{"kiv", "--embedding"}, false},
      {{"kiv", "-Automation"}, false},
      {{"kiv", "device.kiv", "-Embedding"}, false},
      {{"kiv", "device.kiv"}, true},
      {{"kiv", "-Embeddings"}, true},
      {{"kiv", "Embedding"}, true},
      {{"-Embedding"}, true},  // the program's own name is not a switch
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CKivApp::ParseShowSplash(c.arguments), c.splash) << c.arguments.join(' ').toStdString();
  }
}

// tipsShown counts the tip dialogs shown, so the tip appears only with the splash. A file named on
// the command line is not opened at start, so the MDI area stays empty.
TEST_F(AppTest, TipOfTheDayOnlyWithTheSplash) {
  {
    auto app = Start({"kiv", "-Embedding"});
    EXPECT_FALSE(app->ShowSplash());
    EXPECT_EQ(app->tipsShown, 0);
  }
  auto app = Start({"kiv", "some.kiv"});
  EXPECT_TRUE(app->ShowSplash());
  EXPECT_EQ(app->tipsShown, 1);
  EXPECT_EQ(app->MainFrame()->MdiArea()->subWindowList().size(), 0);  // the named file is not opened
}

// PumpMessages runs queued calls and returns true while the main frame is open. Once the frame is
// closed it returns false, and it stays false on later calls.
TEST_F(AppTest, PumpMessagesRunsPendingWorkAndReportsTheEnd) {
  auto app = Start();
  int ran = 0;
  QMetaObject::invokeMethod(app.get(), [&ran] { ++ran; }, Qt::QueuedConnection);
  EXPECT_TRUE(app->PumpMessages());
  EXPECT_EQ(ran, 1);
  app->MainFrame()->close();
  EXPECT_FALSE(app->PumpMessages());
  EXPECT_FALSE(app->PumpMessages());
}

// Matching ignores case and looks at the first three characters only, so "fraX" gives 19. "fr" and
// "" give 14, the same code as "enu", and so does "chs".
TEST(LanguageCodeTest, AbbreviationsGiveTheirPositionInTheTable) {
  struct Case {
    const char* abbreviation;
    int code;
  };
  const Case cases[] = {
      {"FRA", 19}, {"fra", 19}, {"Fra", 19}, {"chs", 14}, {"enu", 14}, {"afk", 0},
      {"sve", 49}, {"deu", 24}, {"eng", 7},  {"", 14},    {"fraX", 19}, {"fr", 14},
  };
  for (const Case& c : cases) EXPECT_EQ(CKivApp::CodeForAbbreviation(c.abbreviation), c.code) << c.abbreviation;
}

// ReadLanguage sets both the abbreviation text and the code from the locale. The Chinese and
// Japanese locales end up with "enu" and 14, so LanguageAbbreviationText reports the result of the
// mapping, not the locale's own abbreviation.
TEST_F(AppTest, LanguageCodeComesFromTheLocale) {
  auto app = Start();
  struct Case {
    QLocale locale;
    const char* abbreviation;
    int code;
  };
  const Case cases[] = {
      {QLocale(QLocale::French, QLocale::France), "fra", 19},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), "eng", 7},
      {QLocale(QLocale::German, QLocale::Germany), "deu", 24},
      {QLocale(QLocale::English, QLocale::UnitedStates), "enu", 14},
      {QLocale(QLocale::Portuguese, QLocale::Brazil), "ptb", 32},
      {QLocale(QLocale::Swedish, QLocale::Sweden), "sve", 49},
      {QLocale(QLocale::Chinese, QLocale::China), "enu", 14},
      {QLocale(QLocale::Japanese, QLocale::Japan), "enu", 14},
  };
  for (const Case& c : cases) {
    app->ReadLanguage(c.locale);
    EXPECT_EQ(app->LanguageAbbreviationText(), c.abbreviation) << c.locale.name().toStdString();
    EXPECT_EQ(app->LanguageCode(), c.code) << c.locale.name().toStdString();
  }
}

// The loop counts this process's descriptors whose /proc/self/fd link points at path. The
// error_code overload keeps a descriptor that closes during the walk from throwing; it then reads
// as an empty path and is not counted.
int OpenDescriptorsOn(const std::string& path) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == path) ++count;
  }
  return count;
}

TEST_F(AppTest, ExitRunsInOrderAndClosesThePort) {
  SimTransport sim;
  DirectInterface device;
  sim.SetResponder(&device);
  Machine().SetString(MachineKey("Options"), "Linkbox", sim.SlavePath());
  SimLineWatch watch;
  ASSERT_TRUE(watch.Open(sim));
  SimCountingPort* port = nullptr;
  // Each clock sleep during start and exit waits up to 2 s for the simulator to receive what the
  // port has written so far, then settles the line watch, so the link's traffic is complete before
  // the code goes on. port stays null until makeLink runs.
  clock.SetSleepHook([&](uint32_t) {
    if (port) sim.WaitForReceived(port->written, 2s);
    watch.Settle(sim);
  });

  TestApp app;
  // makeLink replaces the link factory. It keeps a raw pointer to the SimCountingPort, while the
  // CCommObj owns the port.
  app.makeLink = [&] {
    auto owned = std::make_unique<SimCountingPort>(sim, SimCountingPort::Writes::Free);
    port = owned.get();
    return std::make_unique<CCommObj>(std::move(owned));
  };
  ASSERT_TRUE(app.InitInstance({"kiv", "-Embedding"}));
  ASSERT_TRUE(app.Link()->DirectPresent());  // the link opened the simulator's terminal
  // This baseline includes every other descriptor open on the terminal, such as the watch's, so
  // after exit exactly one fewer is expected.
  const int openWhileRunning = OpenDescriptorsOn(sim.SlavePath());

  bool firstStepSeen = false;
  // The hook runs before ExitInstance closes or writes anything. At that point the Toolbar value
  // is still absent and IsRunning is still TRUE.
  app.onFirstExitStep = [&] {
    firstStepSeen = true;
    // First step: the link, the log and the settings are all still as they were.
    EXPECT_NE(app.Link(), nullptr);
    EXPECT_EQ(OpenDescriptorsOn(sim.SlavePath()), openWhileRunning);
    EXPECT_TRUE(app.IsLogOpen());
    EXPECT_FALSE(MachineValue("Menu", "Toolbar"));
    EXPECT_EQ(MachineValue("Options", "IsRunning"), RegValue::String("TRUE"));
  };
  EXPECT_EQ(app.ExitInstance(), 0);
  EXPECT_TRUE(firstStepSeen);
  // The port ends with the link at exit, so the pointer and the sleep hook that reads it are
  // cleared before the later checks.
  port = nullptr;
  clock.SetSleepHook(nullptr);

  EXPECT_EQ(app.Link(), nullptr);
  EXPECT_EQ(OpenDescriptorsOn(sim.SlavePath()), openWhileRunning - 1);  // the port is closed
  EXPECT_FALSE(app.IsLogOpen());
  EXPECT_EQ(MachineValue("Menu", "Toolbar"), RegValue::Number(1));
  EXPECT_EQ(MachineValue("Options", "IsRunning"), RegValue::String("FALSE"));
  EXPECT_FALSE(app.Library().IsLoaded());
  sim.SetResponder(nullptr);
  watch.Close();
}

}  // namespace
}  // namespace kivtest
