#pragma once
// Two serial ports of the machine, each with a simulated transmitter on its line (behind an
// interface box, or the Velmor behind the direct interface), and the program started on the
// first: the port changed in the Options as the technician changes it, uploads from the
// Device menu. Time is the fake clock; message boxes and the Options sheet are scripted, the
// communication dialogs run on their timers.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/device_commands.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "app/options_pages.h"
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

// The ways the technician closes the ONLINE window besides its own close: a new serial port
// in the Options, Tag ID, Generic Device; and its close box.
enum class Closer { kOptionsPort, kTagId, kGeneric, kCloseBox };

class TwoPortsTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    ASSERT_TRUE(RegisterDeviceModels());
    clock.SetSleepHook([this](uint32_t) { lines.Settle(); });
    app.makeLink = [this] { return std::make_unique<CCommObj>(std::make_unique<SimPortSet>(lines)); };
  }
  void TearDown() override {
    if (app.MainFrame() != nullptr) {
      for (CKivDoc* document : device_window::Documents(app.MainFrame()->MdiArea())) device_window::CloseNow(document);
    }
    if (app.IsStarted()) app.ExitInstance();
    clock.SetSleepHook(nullptr);
    oldPort.SetResponder(nullptr);
    newPort.SetResponder(nullptr);
    oldBox.SetTransmitter(nullptr);
    newBox.SetTransmitter(nullptr);
    CommandsTest::TearDown();
  }
  void BeforeTick() override { lines.Settle(); }

  // The first port's analog box with a transmitter of oldKind, the second port's
  // transmitter of newKind (7: the Velmor behind the direct interface, else behind an analog
  // box), each on its image, which `prepare` may change first; then the program started on
  // the first port, with the build's program folder (its maker templates).
  void Start(int oldKind, int newKind,
             const std::function<void(DeviceImage& oldOne, DeviceImage& newOne)>& prepare = nullptr) {
    oldImage = std::make_unique<DeviceImage>(oldKind);
    newImage = std::make_unique<DeviceImage>(newKind);
    if (prepare) prepare(*oldImage, *newImage);
    oldBox.SetMode(InterfaceBox::Mode::Analog);
    oldTransmitter.Attach(oldKind, *oldImage, oldBox, &clock);
    oldPort.SetResponder(&oldBox);
    if (newKind == 7) {
      velmor = std::make_unique<VelmorDevice>(*newImage);
      newPort.SetResponder(velmor.get());
    } else {
      newBox.SetMode(InterfaceBox::Mode::Analog);
      newTransmitter.Attach(newKind, *newImage, newBox, &clock);
      newPort.SetResponder(&newBox);
    }
    Machine().SetString(MachineKey("Options"), "Linkbox", oldPort.SlavePath());
    ASSERT_TRUE(Machine().SetValue(MachineKey("Options"), "ProgramPath", RegValue::String(KIV_PROGRAM_DIR)));
    ASSERT_TRUE(app.InitInstance({"kiv", "-Embedding"}));
    cards::InstallDeviceSheets();
    ASSERT_TRUE(app.Link()->IsModemConnected());
  }

  // The messages shown, for a failure's explanation.
  std::string Shown() const {
    std::string shown;
    for (const QString& text : script.MessageTexts()) shown += " [" + text.toStdString() + "]";
    return shown;
  }
  QMdiArea* Area() { return app.MainFrame()->MdiArea(); }
  CKivDoc* Online() { return device_window::FindOnlineDoc(Area()); }

  // Upload from the Device menu (the loop question of an analog box answered OK); the
  // ONLINE document's type name, or "" when none was made.
  std::string Upload() {
    script.answers = {mb::kIdOk};
    script.steps.push_back(DriveStep());
    app.OnCommand(device_commands::kCmdUpload);
    CKivDoc* online = Online();
    return online != nullptr ? app.LoadString(online->DeviceType()) : "";
  }

  // What the Options showed after their OK when an answer kept them open.
  struct KeptOptions {
    bool open = false;
    int page = -1;
    QString port;
  };

  // Tools > Options: the General page's port set to the second port (and whatever `alsoOn`
  // changes on the sheet besides), OK; the answers given to the questions that follow.
  // When the answers keep the Options open, what they show is noted and Cancel ends them.
  KeptOptions MoveToTheNewPortInOptions(std::deque<int> answers,
                                        const std::function<void(COptionsSheet&)>& alsoOn = nullptr) {
    const QString newPath = QString::fromStdString(newPort.SlavePath());
    KeptOptions kept;
    script.steps.push_back([newPath, &kept, alsoOn](QDialog& d) {
      auto& sheet = *qobject_cast<COptionsSheet*>(&d);
      sheet.Page(1)->Control<QComboBox>(COptionsPage::kPort)->setEditText(newPath);
      if (alsoOn) alsoOn(sheet);
      sheet.Button(1)->click();
      if (!sheet.isVisible()) return;
      kept = {true, sheet.Page(1) == sheet.ActivePage() ? 1 : -1,
              sheet.Page(1)->Control<QComboBox>(COptionsPage::kPort)->currentText()};
      sheet.Button(2)->click();
    });
    script.answers = std::move(answers);
    app.OnCommand(32790);
    return kept;
  }
  KeptOptions MoveToTheNewPortInOptions(int answer) { return MoveToTheNewPortInOptions(std::deque<int>{answer}); }

  // Closes the ONLINE window by the closer, `held` the answers to the questions about what
  // its transmitter still holds (none when it holds nothing): Yes to the question that the
  // window will close, Cancel to what the command shows once it has closed (Tag ID's and
  // Generic Device's), No to the questions of a modified window closed by its close box (not
  // saved). What the Options showed when the answers kept them open.
  KeptOptions CloseOnline(Closer closer, const std::deque<int>& held) {
    auto around = [&held](std::deque<int> before, const std::deque<int>& after) {
      before.insert(before.end(), held.begin(), held.end());
      before.insert(before.end(), after.begin(), after.end());
      return before;
    };
    KeptOptions kept;
    switch (closer) {
      case Closer::kOptionsPort: kept = MoveToTheNewPortInOptions(around({mb::kIdYes}, {})); break;
      case Closer::kTagId:
        script.answers = around({mb::kIdYes}, {mb::kIdCancel});
        app.OnCommand(device_commands::kCmdTagId);
        break;
      case Closer::kGeneric:
        script.answers = around({mb::kIdOk, mb::kIdYes}, {mb::kIdCancel});
        app.OnCommand(device_commands::kCmdGenericDevice);
        break;
      case Closer::kCloseBox:
        script.answers = around({}, {mb::kIdNo, mb::kIdNo});
        qobject_cast<QMdiSubWindow*>(Online()->GetDeviceView()->parentWidget())->close();
        break;
    }
    // A window closed by its close box goes with the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return kept;
  }

  // The windows poll their documents and the link works for a while.
  void Run(int ticks) {
    MainTicksUntil([] { return false; }, ticks);
    QCoreApplication::processEvents();
  }

  // What the second port's transmitter was asked (box commands and probes are not asked of
  // the transmitter).
  size_t NewTransmitterFrames() const {
    if (velmor) {
      size_t frames = 0;
      for (const auto& frame : velmor->Frames()) frames += frame != DirectInterface::kProbe;
      return frames;
    }
    return newBox.TransmitterRequests().size();
  }

  SimTransport oldPort{&clock};
  SimTransport newPort{&clock};
  SimLines lines{{&oldPort, &newPort}};
  InterfaceBox oldBox;
  InterfaceBox newBox;
  std::unique_ptr<DeviceImage> oldImage;
  std::unique_ptr<DeviceImage> newImage;
  BoxTransmitter oldTransmitter;
  BoxTransmitter newTransmitter;
  std::unique_ptr<VelmorDevice> velmor;
};

}  // namespace kivtest
