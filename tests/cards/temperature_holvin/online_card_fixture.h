#pragma once
// Cards on a device object that talks to a simulated transmitter: the application is
// restarted with its link on the simulator's terminal and the interface box (analog mode)
// in front of a transmitter that a test puts behind it; the identification and database
// sequence runs, then an online document of the test's device object gets its view and
// sheet. Time is the fake clock; message boxes are scripted.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/comm_obj.h"
#include "tests/cards/temperature_holvin/card_device_fixture.h"
#include "tests/sim/device_image.h"
#include "tests/sim/interface_box.h"
#include "tests/sim/sim_transport.h"
#include "tests/support/sim_counting_port.h"

namespace kivtest {

class OnlineCardTest : public CardDeviceTest {
 protected:
  using Bytes = std::vector<uint8_t>;
  using V = std::vector<std::string>;

  void SetUp() override {
    CardDeviceTest::SetUp();
    watch = ::open(sim.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watch, 0);
  }
  void TearDown() override {
    CardDeviceTest::TearDown();
    clock.SetSleepHook(nullptr);
    sim.SetResponder(nullptr);
    box.SetTransmitter(nullptr);
    if (watch >= 0) ::close(watch);
  }

  // Restarts the application on the simulator with the box in front of whatever `attach`
  // puts behind it, and runs the identification and database sequence; the link, or
  // nullptr (with a failure) when the upload did not end well.
  CCommObj* StartOnline(const std::function<void(InterfaceBox&)>& attach) {
    box.SetMode(InterfaceBox::Mode::Analog);
    box.SetVersion(3, 7);
    attach(box);
    sim.SetResponder(&box);
    clock.SetSleepHook([this](uint32_t) { Settle(); });
    view.reset();
    if (app) app->ExitInstance();
    app.reset();
    Machine().SetString(MachineKey("Options"), "Linkbox", sim.SlavePath());
    app = std::make_unique<TestApp>();
    app->makeLink = [this] { return std::make_unique<CCommObj>(std::make_unique<SimCountingPort>(sim)); };
    if (!app->InitInstance({"kiv", "-Embedding"})) {
      ADD_FAILURE() << "application did not start";
      return nullptr;
    }
    cards::InstallDeviceSheets();
    CCommObj* link = app->Link();
    if (link == nullptr || !link->IsModemConnected()) {
      ADD_FAILURE() << "the box did not answer";
      return nullptr;
    }
    link->StartSequence(0);
    short state = SEQUENCE_RUNNING;
    for (int i = 0; i < 4000 && state == SEQUENCE_RUNNING; ++i) {
      Tick();
      state = link->GetSequenceState(false);
    }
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
  void Settle() {
    sim.WaitIdle(std::chrono::seconds(2));
    pollfd fd = {watch, POLLIN, 0};
    ::poll(&fd, 1, 0);
  }
  void Tick() {
    clock.Advance(165);
    Settle();
    if (CCommObj* link = app->Link()) link->ServiceLink();
  }
  void Poll(int rounds = 6) {
    for (int i = 0; i < rounds; ++i) {
      if (online) Tick();
      Document()->PollDevice();
      if (online) Settle();
    }
  }
  // Polls until no operation of the sheet waits for its notice (bounded), then a few more.
  void RunUntilIdle(int limit = 400) {
    for (int i = 0; i < limit; ++i) {
      Poll(1);
      if (i >= 2 && Sheet()->WaitCount() == 0) break;
    }
    Poll(3);
  }
  // OK of the sheet with its confirmation answered Yes; the writes run to their end.
  void Accept() {
    script->answers = {mb::kIdYes};
    Sheet()->OnAccept();
    RunUntilIdle();
  }
  // Makes the card of that class the active card and lets its reads finish.
  void ActivateCard(CTabCard* card) {
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(Sheet()->SetActivePage(Sheet()->GetPageIndex(card)));
    RunUntilIdle();
  }

  static std::string Hex(const Bytes& bytes) {
    std::string out;
    char hex[4];
    for (uint8_t b : bytes) {
      std::snprintf(hex, sizeof hex, out.empty() ? "%02X" : " %02X", b);
      out += hex;
    }
    return out;
  }
  static V HexLines(const std::vector<Bytes>& requests) {
    V lines;
    for (const Bytes& request : requests) lines.push_back(Hex(request));
    return lines;
  }

  // The device object's cached value text.
  std::string Value(uint16_t id) {
    std::string text;
    EXPECT_EQ(Device()->ReadParameterText(id, text, 0, 3), 0) << "id " << id;
    return text;
  }

  SimTransport sim{&clock};
  InterfaceBox box;
  int watch = -1;
  bool online = false;
};

}  // namespace kivtest
