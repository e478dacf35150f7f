#pragma once
// A device object of plain test parameters for the monitor and graph dialogs, a PV
// describer the tests set, a sink that hands the monitors their notices, and a recording
// control that stands in for the serial-port control.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/controls/display_controls.h"
#include "app/pv_monitor.h"
#include "core/dev_obj.h"
#include "core/exceptions.h"
#include "core/parameter.h"
#include "core/status_sink.h"
#include "linkbox/linkbox_ids.h"
#include "tests/app/dialogs/dialog_fixture.h"

namespace kivtest {

// A parameter that holds a number, a text and a units text; an asynchronous text read
// (mode 2) stays running until the test finishes it.
class MonitorParameter : public CParameter {
 public:
  MonitorParameter(CDevObj* owner, uint16_t id, uint16_t kind = PARM_NUMERIC) {
    m_id = id;
    m_kind = kind;
    m_status = PARM_VALID;
    m_access = PARM_READABLE | PARM_WRITABLE;
    m_name = "Parameter " + std::to_string(id);
    AttachTo(owner, nullptr, 14);
  }

  double value = 0;
  std::string text;
  std::string units;
  // What a read through the units code gives (units code -> value); value otherwise.
  std::map<int16_t, double> byUnits;
  int16_t currentUnits = 0;
  // The answer of an asynchronous read's start (3 starts it).
  DeviceResult asyncAnswer = 3;

  // Where the units code of a read through a units parameter is kept (the device's).
  int16_t* unitsCode = nullptr;
  // The parameter is a units parameter: its choice is the device's units code.
  bool isUnits = false;

  void UseUnitsParameter(uint16_t id, int16_t* code) {
    m_unitsParameterId = id;
    unitsCode = code;
  }

  DeviceResult GetNumber(double& out, uint16_t mode) override {
    if (mode > 1) return 229;
    const auto it = byUnits.find(unitsCode ? *unitsCode : currentUnits);
    out = it != byUnits.end() ? it->second : value;
    return 0;
  }
  DeviceResult GetValueText(std::string& out, uint16_t mode) override {
    if (mode == 2) {
      if (asyncAnswer != 3) return asyncAnswer;
      target_ = &out;
      readState_ = PARM_OP_RUNNING;
      return 3;
    }
    if (m_kind == PARM_NUMERIC && text.empty()) {
      double number = 0;
      GetNumber(number, 1);
      FormatNumber(number, out);
      return 0;
    }
    out = text;
    return 0;
  }
  DeviceResult GetChoice(int16_t& out, uint16_t) override {
    out = isUnits && unitsCode ? *unitsCode : static_cast<int16_t>(value);
    return 0;
  }
  DeviceResult SetChoice(int16_t choice, uint16_t) override {
    if (isUnits && unitsCode) *unitsCode = choice;
    return 0;
  }
  DeviceResult GetUnitsText(std::string& out) override {
    out = units;
    return 0;
  }
  ParmOpState GetReadState(int reset) override {
    const ParmOpState state = readState_;
    if (reset && (state == PARM_OP_DONE || state >= PARM_OP_ABORTED)) readState_ = PARM_OP_IDLE;
    return state;
  }
  DeviceResult Step() override { return 0; }

  // Ends the running asynchronous read with that text.
  void FinishRead(const std::string& result) {
    if (target_) *target_ = result;
    target_ = nullptr;
    readState_ = PARM_OP_DONE;
  }
  bool ReadRunning() const { return readState_ == PARM_OP_RUNNING; }

 private:
  std::string* target_ = nullptr;
  ParmOpState readState_ = PARM_OP_IDLE;
};

class MonitorDevice : public CDevObj {
 public:
  explicit MonitorDevice(CStatusSink* sink = nullptr) : CDevObj(sink, nullptr) {}
  MonitorParameter* Add(uint16_t id, double value = 0, uint16_t kind = PARM_NUMERIC) {
    auto* parameter = new MonitorParameter(this, id, kind);
    parameter->value = value;
    AddParameter(parameter, true);
    return parameter;
  }
  MonitorParameter* Get(uint16_t id) const { return static_cast<MonitorParameter*>(GetParameter(id)); }
  // The monitor parameters of PV1..count: input, output, range values; SV and units.
  void AddChannels(int count) {
    for (int i = 0; i < count; ++i) {
      Add(pv_monitor::kLowerRange[i]);
      Add(pv_monitor::kUpperRange[i]);
      Add(pv_monitor::kPvInput[i]);
      Add(pv_monitor::kPvOutput[i]);
    }
  }
  // A number read in units code u gives byUnits[u]; the units parameter has id 51.
  MonitorParameter* AddInUnits(uint16_t id, std::map<int16_t, double> values) {
    if (!GetParameter(kUnitsId)) {
      MonitorParameter* units = Add(kUnitsId, 0, PARM_CHOICE);
      units->isUnits = true;
      units->unitsCode = &unitsCode;
    }
    MonitorParameter* parameter = Add(id);
    parameter->byUnits = std::move(values);
    parameter->UseUnitsParameter(kUnitsId, &unitsCode);
    return parameter;
  }
  static constexpr uint16_t kUnitsId = 51;
  int16_t unitsCode = 0;

  uint16_t Period(uint16_t id) const {
    uint16_t period = 0;
    GetParameterPeriod(id, period);
    return period;
  }
};

// The PV description a test gives.
class TestDescriber : public pv_monitor::PvDescriber {
 public:
  int count = 1;
  uint16_t kinds[4] = {1, 0, 0, 0};
  uint32_t flags[4] = {1, 0, 0, 0};
  bool kindsThrow = false;
  int kindCalls = 0;
  int GetPvCount(CDevObj&) override { return count; }
  void GetPvKinds(CDevObj& device, uint16_t (&out)[4]) override {
    ++kindCalls;
    if (kindsThrow) throw CParmException(ExceptionSource::Named("CTestDevice"), &device, 50);
    for (int i = 0; i < 4; ++i) out[i] = kinds[i];
  }
  void GetPvFlags(CDevObj&, uint32_t (&out)[4]) override {
    for (int i = 0; i < 4; ++i) out[i] = flags[i];
  }
};

// Passes notices with a monitor's caller tag to it, as the device view does.
class MonitorSink : public CStatusSink {
 public:
  CPvMonitorBase* monitor = nullptr;
  uint16_t tag = pv_monitor::kMultiCallerTag;
  std::vector<std::pair<uint16_t, uint16_t>> notices;  // id, caller tag
  void Notify(uint16_t id, uint16_t, uint16_t callerTag) override {
    notices.emplace_back(id, callerTag);
    if (monitor && callerTag == tag) monitor->OnParameterNotify(id);
  }
};

// A control that records its dispatch calls and answers methods with a scripted BOOL.
class RecordingControl : public kiv::controls::Control {
 public:
  struct Call {
    int32_t dispid;
    kiv::controls::InvokeKind kind;
    std::vector<kiv::controls::Variant> args;
  };
  std::vector<Call> calls;
  bool methodAnswer = true;
  kiv::controls::InvokeResult Invoke(int32_t dispid, kiv::controls::InvokeKind kind,
                                     const std::vector<kiv::controls::Variant>& args,
                                     kiv::controls::Variant* result) override {
    calls.push_back({dispid, kind, args});
    if (result) *result = methodAnswer;
    return kiv::controls::InvokeResult::Ok;
  }
  void SetEventSink(kiv::controls::ControlEventSink*) override {}
  QWidget* Widget() override { return nullptr; }
  void SaveProperties(kiv::controls::PropertyBag&) const override {}
  void LoadProperties(const kiv::controls::PropertyBag&) override {}
  void ResetProperties() override {}
};

class MonitorTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    app = StartDialogApp();
    pv_monitor::SetPvDescriber(&describer);
    kiv::display::SetTestControlFactory([this](const std::string& clsid, QWidget*)
                                            -> std::unique_ptr<kiv::controls::Control> {
      if (QString::fromStdString(clsid).compare(QLatin1String(linkbox::kControlClsid), Qt::CaseInsensitive) != 0) {
        return nullptr;
      }
      auto control = std::make_unique<RecordingControl>();
      serialPort = control.get();
      return control;
    });
  }
  void TearDown() override {
    kiv::display::SetTestControlFactory({});
    pv_monitor::SetPvDescriber(nullptr);
    app.reset();
    DialogTest::TearDown();
  }

  std::unique_ptr<DialogApp> app;
  TestDescriber describer;
  RecordingControl* serialPort = nullptr;
};

}  // namespace kivtest
