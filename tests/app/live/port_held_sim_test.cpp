// A serial port that another program holds (it has the terminal open and locked), as the
// technician meets it: the program started on that port, or the port chosen in the Options
// while the program worked on another. The status bar shows only "No Serial" and "COM
// UNKNOWN" then, as before; the reason is said in one message that names the port and says
// what to do, once per attempt (start-up, each OK of the Options), never at the link's own
// retries every 10 s while no interface answers. When the other program lets the port go,
// the link finds the interface behind it without a word. Time is the fake clock; message
// boxes and the Options sheet are scripted.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/options_pages.h"
#include "core/comm_obj.h"
#include "tests/app/commands/commands_fixture.h"
#include "tests/sim/box_transmitter.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/support/sim_port_set.h"

namespace kivtest {
namespace {

constexpr uint32_t kCmdOptions = 32790;
constexpr unsigned kPortHeldId = 31143;

std::string HeldText(const std::string& port) {
  return "The serial port " + port +
         " is in use by another program, so the transmitter cannot be reached through it. Close that program "
         "(the port is tried again every 10 seconds), or choose another serial port under Tools > Options.";
}

struct HeldCase {
  const char* name;
  bool atStartUp;  // the program starts on the held port; else the Options choose it
};

std::ostream& operator<<(std::ostream& out, const HeldCase& c) { return out << c.name; }

class PortHeldTest : public CommandsTest, public ::testing::WithParamInterface<HeldCase> {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    clock.SetSleepHook([this](uint32_t) { lines.Settle(); });
    app.makeLink = [this] { return std::make_unique<CCommObj>(std::make_unique<SimPortSet>(lines)); };
    // An analog box with a transmitter on each port.
    for (auto [port, box, transmitter, image] :
         {std::tuple{&freePort, &freeBox, &freeTransmitter, &freeImage},
          std::tuple{&heldPort, &heldBox, &heldTransmitter, &heldImage}}) {
      box->SetMode(InterfaceBox::Mode::Analog);
      transmitter->Attach(image->Kind(), *image, *box, &clock);
      port->SetResponder(box);
    }
  }
  void TearDown() override {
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
  // The main timer runs for that many seconds of the fake clock.
  void RunSeconds(int seconds) {
    MainTicksUntil([] { return false; }, seconds * 1000 / static_cast<int>(CMainFrame::kMainTimerPeriodMs));
    QCoreApplication::processEvents();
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
  int holder = -1;
};

TEST_P(PortHeldTest, OneMessagePerAttemptAndTheInterfaceIsFoundWhenThePortIsFree) {
  const HeldCase& c = GetParam();
  const std::string held = heldPort.SlavePath();
  ASSERT_NO_FATAL_FAILURE(Hold(held));
  Machine().SetString(MachineKey("Options"), "Linkbox", c.atStartUp ? held : freePort.SlavePath());
  ASSERT_TRUE(app.InitInstance({"kiv", "-Embedding"}));
  if (!c.atStartUp) {
    ASSERT_TRUE(app.Link()->IsModemConnected());
    EXPECT_TRUE(script.messages.empty());
    ChoosePortInOptions(held);
  }
  ASSERT_EQ(Shown(), HeldMessages(1));
  EXPECT_EQ(script.messages[0].style & 0xF0u, mb::kIconExclamation);
  EXPECT_EQ(script.messages[0].helpId, kPortHeldId);
  EXPECT_EQ(script.beeps, 1);

  // The link tries the port again every 10 s: no message at any retry, and the status bar
  // as it was.
  RunSeconds(45);
  EXPECT_EQ(Shown(), HeldMessages(1));
  EXPECT_FALSE(app.Link()->IsModemConnected());
  app.MainFrame()->OnIdle();
  EXPECT_EQ(app.MainFrame()->PaneText(CMainFrame::kLinePane), QStringLiteral("No Serial     "));
  EXPECT_EQ(app.MainFrame()->PaneText(CMainFrame::kModePane), QStringLiteral("COM UNKNOWN"));
  EXPECT_EQ(heldPort.ReceivedCount(), 0u) << "the program wrote to a port another program holds";

  // Another OK of the Options on the port still held is another attempt: one more message.
  ChoosePortInOptions(held);
  EXPECT_EQ(Shown(), HeldMessages(2));
  RunSeconds(25);
  EXPECT_EQ(Shown(), HeldMessages(2));

  // The other program lets the port go: the link finds the box there on its own.
  Release();
  EXPECT_TRUE(MainTicksUntil([&] { return app.Link()->IsModemConnected(); }, 200));
  EXPECT_EQ(app.Link()->LastPortName(), held);
  EXPECT_EQ(Shown(), HeldMessages(2));
}

INSTANTIATE_TEST_SUITE_P(Attempts, PortHeldTest,
                         ::testing::Values(HeldCase{"AtStartUp", true}, HeldCase{"InTheOptions", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivtest
