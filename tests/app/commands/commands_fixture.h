#pragma once
// Shared pieces of the command and communication-dialog tests: a device object whose
// parameters answer as a test says (no link), the document hooks of the commands recorded
// instead of real windows, and drivers that run a dialog's timer, its posted requests and
// the main timer on the fake clock.

#include <QCoreApplication>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/comm_dialogs.h"
#include "app/device_commands.h"
#include "app/view_tag_dialog.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "tests/app/dialogs/dialog_fixture.h"

namespace kivtest {

// A parameter whose get and set answer from the test's functions (the base's otherwise).
class FakeParameter : public CParameter {
 public:
  FakeParameter(uint16_t id, uint16_t status = PARM_VALID) {
    m_id = id;
    m_kind = PARM_TEXT;
    m_status = status;
    m_access = PARM_READABLE | PARM_WRITABLE;
    m_name = "Parameter " + std::to_string(id);
  }
  std::function<DeviceResult(std::string&, uint16_t)> onGet;
  std::function<DeviceResult(const std::string&, uint16_t)> onSet;
  int gets = 0;
  int sets = 0;

  DeviceResult GetValueText(std::string& out, uint16_t mode) override {
    ++gets;
    return onGet ? onGet(out, mode) : CParameter::GetValueText(out, mode);
  }
  DeviceResult SetValueText(const std::string& value, uint16_t mode) override {
    ++sets;
    return onSet ? onSet(value, mode) : 0;
  }
  bool IsValidText(std::string&) override { return true; }
  void Attach(CDevObj* owner) { AttachTo(owner, nullptr, 14); }

  using CParameter::m_readState;
  using CParameter::m_status;
  using CParameter::m_writeState;
};

// A device object without a link made of fake parameters.
class FakeDevice : public CDevObj {
 public:
  explicit FakeDevice(CStatusSink* sink) : CDevObj(sink, nullptr) {}
  FakeParameter* Add(uint16_t id, uint16_t status = PARM_VALID) {
    auto* parameter = new FakeParameter(id, status);
    parameter->Attach(this);
    AddParameter(parameter, true);
    return parameter;
  }
  FakeParameter* Fake(uint16_t id) const { return static_cast<FakeParameter*>(GetParameter(id)); }
  // A parameter of a class of the test's own.
  template <class Parameter>
  Parameter* AddAs(Parameter* parameter) {
    parameter->Attach(this);
    AddParameter(parameter, true);
    return parameter;
  }
};

// The device documents as the commands see them, recorded.
struct RecordedDocuments {
  struct Created {
    std::string type;
    bool online = false;
    bool operator==(const Created&) const = default;
  };
  std::vector<Created> created;
  int refreshes = 0;
  int closes = 0;
  bool onlineOpen = false;
  bool createSucceeds = true;
  uint16_t activeType = 0;
  CDevObj* onlineDevice = nullptr;

  device_commands::Documents Hooks() {
    device_commands::Documents hooks;
    hooks.create = [this](const std::string& type, bool online) {
      created.push_back({type, online});
      if (createSucceeds && online) onlineOpen = true;
      return createSucceeds;
    };
    hooks.refreshOnline = [this] { ++refreshes; };
    hooks.closeOnline = [this] {
      if (!onlineOpen) return true;
      ++closes;
      onlineOpen = false;
      return true;
    };
    hooks.onlineDevice = [this](bool& hasDocument) {
      hasDocument = onlineOpen;
      return onlineDevice;
    };
    hooks.activeDeviceType = [this] { return activeType; };
    return hooks;
  }
};

class CommandsTest : public DialogTest {
 protected:
  // Starts the application and puts the recorded documents in place of the device
  // windows the start installed.
  bool StartApp() {
    if (!app.InitInstance({"kiv", "-Embedding"})) return false;
    device_commands::SetDocuments(documents.Hooks());
    return true;
  }
  void TearDown() override {
    if (app.IsStarted()) app.ExitInstance();
    device_commands::SetDocuments({});
    device_commands::ApplicationSink().Clear();
    CDownloadProgressDialog::SetDeviceFactory(nullptr);
    DialogTest::TearDown();
  }

  // One tick of the dialog's own timer (50 ms on the fake clock), then its posted
  // requests; every third tick also a main-timer tick.
  void DialogTick(CCommProgressDialog& dialog, int tick) {
    clock.Advance(CCommProgressDialog::kTimerPeriodMs);
    BeforeTick();
    dialog.OnTimer();
    QCoreApplication::sendPostedEvents(&dialog, CCommProgressDialog::RequestEvent::EventType());
    if (tick % 3 == 2 && app.MainFrame()) {
      BeforeTick();
      app.MainFrame()->OnTimer(CMainFrame::kMainTimerId);
    }
  }
  // Ticks until the dialog ended (bounded); the number of ticks.
  int Drive(CCommProgressDialog& dialog, int maxTicks = 40000) {
    int tick = 0;
    for (; tick < maxTicks && !dialog.Ended(); ++tick) DialogTick(dialog, tick);
    return tick;
  }
  kiv::MessageService::DialogStep DriveStep(int maxTicks = 40000) {
    return [this, maxTicks](QDialog& dialog) {
      auto* comm = dynamic_cast<CCommProgressDialog*>(&dialog);
      ASSERT_NE(comm, nullptr) << "not a communication dialog";
      Drive(*comm, maxTicks);
    };
  }
  // Main-timer ticks until the condition holds (bounded).
  bool MainTicksUntil(const std::function<bool()>& done, int maxTicks = 20000) {
    for (int i = 0; i < maxTicks; ++i) {
      if (done()) return true;
      clock.Advance(CMainFrame::kMainTimerPeriodMs);
      BeforeTick();
      app.MainFrame()->OnTimer(CMainFrame::kMainTimerId);
    }
    return done();
  }
  // Lets the simulator catch up (simulator tests).
  virtual void BeforeTick() {}

  static QString Text(unsigned id) { return CTemplateDialog::String(id); }

  DialogApp app;
  RecordedDocuments documents;
};

}  // namespace kivtest
