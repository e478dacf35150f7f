#pragma once
// What the card tests that run the program against a simulated transmitter share: the
// application restarted with its link on the simulator's terminal, the interface box
// (analog mode) in front of what a test attaches, the identification and database
// sequence, the online document of a test's device object with its view and sheet, and
// the fake clock's ticks that let the link and the simulator do their work. `Base` is the
// card fixture the tests build on otherwise.

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/comm_dialogs.h"
#include "app/main_frame.h"
#include "cards/device_sheets.h"
#include "core/comm_obj.h"
#include "core/parameter.h"
#include "tests/cards/card_fixture.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"
#include "tests/support/hex_text.h"
#include "tests/support/sim_counting_port.h"
#include "tests/support/sim_line_watch.h"

namespace kivtest {

template <class Base>
class SimOnlineTest : public Base {
 protected:
  using Base::app;
  using Base::clock;
  using Base::Document;
  using Base::Sheet;
  using Base::view;
  using Bytes = std::vector<uint8_t>;

  void SetUp() override {
    Base::SetUp();
    ASSERT_TRUE(watch.Open(sim));
  }
  void TearDown() override {
    Base::TearDown();
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    box.SetTransmitter(nullptr);
    watch.Close();
  }

  // Puts the box (analog mode) on the simulator's line, with whatever `attach` puts
  // behind it.
  void AttachBox(const std::function<void(InterfaceBox&)>& attach) {
    box.SetMode(InterfaceBox::Mode::Analog);
    box.SetVersion(3, 7);
    attach(box);
    sim.SetResponder(&box);
  }

  // Restarts the application with its link on the simulator's terminal (whatever answers
  // there) and the device sheets installed; false when it did not start.
  bool RestartOnSimulator() {
    clock.SetSleepHook([this](uint32_t) { Settle(); });
    view.reset();
    if (app) app->ExitInstance();
    app.reset();
    this->Machine().SetString(this->MachineKey("Options"), "Linkbox", sim.SlavePath());
    app = std::make_unique<TestApp>();
    app->makeLink = [this] { return std::make_unique<CCommObj>(std::make_unique<SimCountingPort>(sim)); };
    if (!app->InitInstance({"kiv", "-Embedding"})) {
      ADD_FAILURE() << "application did not start";
      return false;
    }
    cards::InstallDeviceSheets();
    return true;
  }

  // Runs the link's identification and database sequence on the ticks; the state it
  // ended in (still SEQUENCE_RUNNING when it did not end in time).
  short RunSequence(CCommObj& link) {
    link.StartSequence(0);
    short state = SEQUENCE_RUNNING;
    for (int i = 0; i < 4000 && state == SEQUENCE_RUNNING; ++i) {
      Tick();
      state = link.GetSequenceState(false);
    }
    return state;
  }

  // The box's part after a restart: the link has found the box, and the sequence loads
  // the database. The link, or nullptr (with a failure) when the upload did not end well.
  CCommObj* UploadThroughBox() {
    CCommObj* link = app->Link();
    if (link == nullptr || !link->IsModemConnected()) {
      ADD_FAILURE() << "the box did not answer";
      return nullptr;
    }
    const short state = RunSequence(*link);
    if (state != SEQUENCE_DONE || !link->IsDatabaseLoaded()) {
      ADD_FAILURE() << "upload ended with " << state;
      return nullptr;
    }
    online = true;
    return link;
  }

  // The online document of the device object (made on the application's link) with its
  // view and sheet of that type (a bare sheet with `bare`), polled until the device object
  // has taken its values from the loaded image.
  CTabSheet* OpenOnlineDocument(std::unique_ptr<CDevObj> device, uint16_t type, bool bare = false) {
    CDevObj* raw = device.get();
    app->SetOnlineDocument(true);
    if (bare) {
      CKivView::SetSheetFactory([](uint16_t t, CKivView& v, bool o) -> std::unique_ptr<CDeviceSheet> {
        return std::make_unique<CTabSheet>(t, &v, 0, o);
      });
    }
    auto* document = new CKivDoc(true);
    document->SetDevice(std::move(device), type);
    online = true;
    // The link's quiet time after the upload holds the first polls back.
    for (int i = 0; i < 200 && (raw->GetParameter(0)->GetStatusRaw() & PARM_UNREAD) != 0; ++i) {
      Tick();
      document->PollDevice();
    }
    view = std::make_unique<CKivView>(document);
    view->resize(900, 600);
    if (!view->CreateSheet(type, true)) return nullptr;
    Poll();
    return Sheet();
  }

  // Lets the simulator answer what it has been sent and the kernel hand its bytes over.
  void Settle() { watch.Settle(sim); }
  // One service tick of the link.
  void Tick() {
    clock.Advance(165);
    Settle();
    if (CCommObj* link = app->Link()) link->ServiceLink();
  }
  // One main-timer tick: the views poll their documents, the link is serviced.
  void MainTick() {
    clock.Advance(CMainFrame::kMainTimerPeriodMs);
    Settle();
    app->MainFrame()->OnTimer(CMainFrame::kMainTimerId);
  }
  // Runs a communication dialog on its own timer (and the main timer) until it ends.
  void Drive(QDialog& shown) {
    auto* dialog = dynamic_cast<CCommProgressDialog*>(&shown);
    ASSERT_NE(dialog, nullptr) << "not a communication dialog";
    for (int tick = 0; tick < 40000 && !dialog->Ended(); ++tick) DialogTick(*dialog, tick);
    EXPECT_TRUE(dialog->Ended());
  }
  // One tick of a communication dialog's timer and its posted requests; every third tick
  // also a main-timer tick.
  void DialogTick(CCommProgressDialog& dialog, int tick) {
    clock.Advance(CCommProgressDialog::kTimerPeriodMs);
    Settle();
    dialog.OnTimer();
    QCoreApplication::sendPostedEvents(&dialog, CCommProgressDialog::RequestEvent::EventType());
    if (tick % 3 == 2) {
      Settle();
      app->MainFrame()->OnTimer(CMainFrame::kMainTimerId);
    }
  }
  // A scripted dialog step that runs the communication dialog shown, after `before`.
  kiv::MessageService::DialogStep DriveStep(const std::function<void()>& before = nullptr) {
    return [this, before](QDialog& dialog) {
      if (before) before();
      Drive(dialog);
    };
  }
  // Rounds of device polls (online also the link's service and the time between).
  void Poll(int rounds = 6) {
    for (int i = 0; i < rounds; ++i) {
      if (online) Tick();
      Document()->PollDevice();
      if (online) Settle();
    }
  }
  // Polls until no operation of the sheet is waiting for its notice (bounded), then a few
  // rounds more.
  void RunUntilIdle(int limit = 400) {
    for (int i = 0; i < limit; ++i) {
      Poll(1);
      if (i >= 2 && Sheet()->WaitCount() == 0) break;
    }
    Poll(3);
  }

  // Bytes as upper-case hex separated by spaces.
  static std::string Hex(const Bytes& bytes) { return HexText(bytes); }

  // The device object's cached value text.
  std::string Value(uint16_t id) {
    std::string text;
    EXPECT_EQ(this->Device()->ReadParameterText(id, text, 0, 3), 0) << "id " << id;
    return text;
  }

  SimTransport sim{&clock};
  InterfaceBox box;
  SimLineWatch watch;
  bool online = false;
};

}  // namespace kivtest
