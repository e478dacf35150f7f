// A serial port that another program holds (it has the terminal open and locked), as the
// technician meets it: the program started on that port (with the splash and the user-name
// dialog before the message, or without a splash), or the port chosen in the Options while
// the program worked on another. The status bar shows only "No Serial" and "COM
// UNKNOWN" then, as before; the reason is said in one message that names the port and says
// what to do, once per attempt (start-up, each OK of the Options), never at the link's own
// retries every 10 s while no interface answers. While the port is held the status bar never
// says "SERIAL OK". When the other program lets the port go, the link finds the interface
// behind it without a word within one retry, whichever kind of interface the program used
// before (direct interface or interface box), and the next Upload reads the transmitter
// there. Time is the fake clock; message boxes, the Options sheet and the communication
// dialogs are scripted.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/device_commands.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "app/options_pages.h"
#include "app/splash_window.h"
#include "cards/device_sheets.h"
#include "core/comm_obj.h"
#include "models/registry/device_models.h"
#include "tests/app/commands/commands_fixture.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/velmor_device.h"
#include "tests/support/sim_port_set.h"

namespace kivtest {
namespace {

constexpr uint32_t kCmdOptions = 32790;
constexpr unsigned kPortHeldId = 31143;
constexpr int kUserNameEdit = 1009;

std::string HeldText(const std::string& port) {
  return "The serial port " + port +
         " is in use by another program, so the transmitter cannot be reached through it. Close that program "
         "(the port is tried again every 10 seconds), or choose another serial port under Tools > Options.";
}

const std::string kSerialOk = "SERIAL OK ";
const std::string kNoSerial = "No Serial     ";

// What stands behind a port: the interface box with a Tamrel, or the direct interface with
// a Velmor.
enum class Behind { kBox, kDirect };

struct HeldCase {
  const char* name;
  bool atStartUp;     // the program starts on the held port; else the Options choose it
  Behind freeBehind;  // on the port the program works on before the Options choose the held one
  Behind heldBehind;
  bool splash = false;  // started as a technician starts it: the splash, then the user name
};

std::ostream& operator<<(std::ostream& out, const HeldCase& c) { return out << c.name; }

class PortHeldTest : public CommandsTest, public ::testing::WithParamInterface<HeldCase> {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    ASSERT_TRUE(RegisterDeviceModels());
    clock.SetSleepHook([this](uint32_t) { lines.Settle(); });
    app.makeLink = [this] { return std::make_unique<CCommObj>(std::make_unique<SimPortSet>(lines)); };
    // On each port an analog box with a transmitter, or the direct interface.
    const HeldCase& c = GetParam();
    for (auto [port, box, transmitter, image, velmor, behind] :
         {std::tuple{&freePort, &freeBox, &freeTransmitter, &freeImage, &freeVelmor, c.freeBehind},
          std::tuple{&heldPort, &heldBox, &heldTransmitter, &heldImage, &heldVelmor, c.heldBehind}}) {
      if (behind == Behind::kDirect) {
        port->SetResponder(velmor);
        continue;
      }
      box->SetMode(InterfaceBox::Mode::Analog);
      transmitter->Attach(image->Kind(), *image, *box, &clock);
      port->SetResponder(box);
    }
  }
  void TearDown() override {
    if (app.MainFrame() != nullptr) {
      for (CKivDoc* document : device_window::Documents(app.MainFrame()->MdiArea())) device_window::CloseNow(document);
    }
    if (app.IsStarted()) app.ExitInstance();
    Release();
    clock.SetSleepHook(nullptr);
    freePort.SetResponder(nullptr);
    heldPort.SetResponder(nullptr);
    freeBox.SetTransmitter(nullptr);
    heldBox.SetTransmitter(nullptr);
    CommandsTest::TearDown();
  }
  void BeforeTick() override { lines.Settle(); }

  // Another program takes the port: it opens the terminal and locks it.
  void Hold(const std::string& path) {
    holder = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  }
  void Release() {
    if (holder >= 0) ::close(holder);
    holder = -1;
  }

  // The Options with the General page's port set to the path, OK.
  void ChoosePortInOptions(const std::string& path) {
    const QString text = QString::fromStdString(path);
    script.steps.push_back([text](QDialog& d) {
      auto& sheet = *qobject_cast<COptionsSheet*>(&d);
      sheet.Page(1)->Control<QComboBox>(COptionsPage::kPort)->setEditText(text);
      sheet.Button(1)->click();
    });
    app.OnCommand(kCmdOptions);
    QCoreApplication::processEvents();
  }

  // The texts of the messages shown, and n times the held port's.
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const QString& text : script.MessageTexts()) texts.push_back(text.toStdString());
    return texts;
  }
  std::vector<std::string> HeldMessages(size_t n) const {
    return std::vector<std::string>(n, HeldText(heldPort.SlavePath()));
  }
  // The main timer runs for that many seconds of the fake clock; the status bar is brought
  // up to date after every tick, as the idle time does, and each line-pane text shown is
  // counted.
  void RunSeconds(int seconds) {
    const int ticks = seconds * 1000 / static_cast<int>(CMainFrame::kMainTimerPeriodMs);
    MainTicksUntil([this] {
      app.MainFrame()->OnIdle();
      ++lineTexts[app.MainFrame()->PaneText(CMainFrame::kLinePane).toStdString()];
      return false;
    }, ticks);
    QCoreApplication::processEvents();
  }
  // The status bar as the idle time shows it now.
  std::string Pane(CMainFrame::Pane pane) {
    app.MainFrame()->OnIdle();
    return app.MainFrame()->PaneText(pane).toStdString();
  }

  // Upload from the Device menu (the loop question answered OK); the type name of the
  // ONLINE document, or "" when none was made.
  std::string Upload() {
    script.answers = {mb::kIdOk};
    script.steps.push_back(DriveStep());
    app.OnCommand(device_commands::kCmdUpload);
    QCoreApplication::processEvents();
    CKivDoc* online = device_window::FindOnlineDoc(app.MainFrame()->MdiArea());
    return online != nullptr ? app.LoadString(online->DeviceType()) : "";
  }

  SimTransport freePort{&clock};
  SimTransport heldPort{&clock};
  SimLines lines{{&freePort, &heldPort}};
  InterfaceBox freeBox;
  InterfaceBox heldBox;
  DeviceImage freeImage{1};
  DeviceImage heldImage{2};
  BoxTransmitter freeTransmitter;
  BoxTransmitter heldTransmitter;
  DeviceImage freeDirectImage{7};
  DeviceImage heldDirectImage{7};
  VelmorDevice freeVelmor{freeDirectImage};
  VelmorDevice heldVelmor{heldDirectImage};
  int holder = -1;
  std::map<std::string, int> lineTexts;  // line-pane texts seen by RunSeconds, and how often
};

TEST_P(PortHeldTest, OneMessagePerAttemptAndThePortIsTakenBackWhenFree) {
  const HeldCase& c = GetParam();
  const std::string held = heldPort.SlavePath();
  ASSERT_NO_FATAL_FAILURE(Hold(held));
  Machine().SetString(MachineKey("Options"), "Linkbox", c.atStartUp ? held : freePort.SlavePath());
  ASSERT_TRUE(app.InitInstance(c.splash ? QStringList{"kiv"} : QStringList{"kiv", "-Embedding"}));
  cards::InstallDeviceSheets();
  if (c.splash) {
    // Nothing is said over the splash; when it goes, the user name is asked first, then the
    // message comes.
    ASSERT_NE(CSplashWindow::Current(), nullptr);
    EXPECT_TRUE(script.messages.empty());
    size_t messagesBeforeTheName = 0;
    script.steps.push_back([&](QDialog& d) {
      messagesBeforeTheName = script.messages.size();
      Type(d, kUserNameEdit, "Gina");
      Press(d, 1);
    });
    CSplashWindow::OnTimer();
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
    EXPECT_EQ(script.dialogs.size(), 1u);
    EXPECT_EQ(app.settings.userName, "Gina");
    EXPECT_EQ(messagesBeforeTheName, 0u);
  }
  if (!c.atStartUp) {
    RunSeconds(2);
    ASSERT_EQ(Pane(CMainFrame::kLinePane), kSerialOk);
    EXPECT_TRUE(script.messages.empty());
    ChoosePortInOptions(held);
  }
  ASSERT_EQ(Shown(), HeldMessages(1));
  EXPECT_EQ(script.messages[0].style & 0xF0u, mb::kIconExclamation);
  EXPECT_EQ(script.messages[0].helpId, kPortHeldId);
  EXPECT_EQ(script.beeps, 1);

  // The link tries the port again every 10 s: no message at any retry, and the status bar
  // never says the line works while the program does not hold the port.
  lineTexts.clear();
  EXPECT_EQ(Pane(CMainFrame::kLinePane), kNoSerial);
  RunSeconds(45);
  EXPECT_EQ(Shown(), HeldMessages(1));
  EXPECT_FALSE(app.Link()->IsModemConnected());
  EXPECT_EQ(lineTexts.count(kSerialOk), 0u);
  EXPECT_EQ(lineTexts.count(kNoSerial), 1u);
  EXPECT_EQ(Pane(CMainFrame::kModePane), "COM UNKNOWN");
  EXPECT_EQ(heldPort.ReceivedCount(), 0u) << "the program wrote to a port another program holds";

  // Another OK of the Options on the port still held is another attempt: one more message.
  ChoosePortInOptions(held);
  EXPECT_EQ(Shown(), HeldMessages(2));
  RunSeconds(25);
  EXPECT_EQ(Shown(), HeldMessages(2));
  EXPECT_EQ(lineTexts.count(kSerialOk), 0u);

  // The other program lets the port go: within one retry the link has found the interface
  // behind it, as an OK of the Options would have, without a word.
  Release();
  RunSeconds(11);
  EXPECT_EQ(app.Link()->LastPortName(), held);
  EXPECT_EQ(Pane(CMainFrame::kLinePane), kSerialOk);
  EXPECT_EQ(Pane(CMainFrame::kModePane), "ANALOG");
  if (c.heldBehind == Behind::kBox) {
    EXPECT_TRUE(app.Link()->IsModemConnected());
    EXPECT_EQ(Pane(CMainFrame::kBatteryPane), "Modem OK     ");
  } else {
    EXPECT_TRUE(app.Link()->IsDirectConnected());
  }
  EXPECT_EQ(Shown(), HeldMessages(2));

  // The next Upload reads the transmitter on that port.
  EXPECT_EQ(Upload(), c.heldBehind == Behind::kBox ? "Tamrel" : "Velmor") << ::testing::PrintToString(Shown());
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, PortHeldTest,
    ::testing::Values(HeldCase{"AtStartUp", true, Behind::kBox, Behind::kBox},
                      HeldCase{"AtStartUpAfterTheSplash", true, Behind::kBox, Behind::kBox, true},
                      HeldCase{"InTheOptions", false, Behind::kBox, Behind::kBox},
                      HeldCase{"FromTheDirectInterfaceToABox", false, Behind::kDirect, Behind::kBox},
                      HeldCase{"FromABoxToTheDirectInterface", false, Behind::kBox, Behind::kDirect}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
