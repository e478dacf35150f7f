#pragma once
// Parameters and device objects for the tests of the device object's id-based services.
// A ServiceParameter keeps its value like a real parameter (text, number, choice, flags),
// commits offline writes through the step machine, and can be told to answer every get or
// set with one scripted code (or to throw) so that the wrappers' handling of each answer
// shows.

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/dev_obj.h"
#include "core/device_classes.h"
#include "core/exceptions.h"
#include "core/host_stub.h"
#include "core/parameter.h"
#include "core/status_sink.h"
#include "framework/archive/archive.h"
#include "platform/clock.h"
#include "tests/support/accepting_parameter.h"
#include "tests/support/recording_sink.h"

class ServiceParameter : public AcceptingParameter {
 public:
  ServiceParameter(CDevObj* owner, CCommObj* link, uint16_t id, uint16_t kind, uint16_t status)
      : AcceptingParameter(owner, link, id, kind, status) {}

  using CParameter::m_access;
  using CParameter::m_changed;
  using CParameter::m_choice;
  using CParameter::m_choiceTextBase;
  using CParameter::m_compareFlag;
  using CParameter::m_flags;
  using CParameter::m_listedFlag;
  using CParameter::m_name;
  using CParameter::m_number;
  using CParameter::m_readState;
  using CParameter::m_status;
  using CParameter::m_unitsParameterId;
  using CParameter::m_valueText;
  using CParameter::m_wizardValueFlag;
  using CParameter::m_writeState;

  // ---- Scripting ---------------------------------------------------------------------
  // When set, every get and set below answers this (3 also marks the operation running).
  std::optional<DeviceResult> answer;
  // When set, every get and set throws this kind of exception.
  enum class Throw { kNone, kParm, kStd };
  Throw throws = Throw::kNone;
  // Modes the gets and sets were called with, and the values the sets were given.
  std::vector<uint16_t> modes;
  std::vector<double> setValues;
  // Called whenever the value text is formatted (a synchronous read's value step).
  std::function<void()> onFormat;
  // Listed choice values (choice texts from string m_choiceTextBase + value) and limits.
  std::vector<int16_t> choiceValues;
  std::vector<double> limits;

  // ---- Overrides ---------------------------------------------------------------------
  DeviceResult GetValueText(std::string& out, uint16_t mode) override {
    if (auto r = Scripted(mode, false)) return *r;
    return CParameter::GetValueText(out, mode);
  }
  DeviceResult GetNumber(double& out, uint16_t mode) override {
    if (auto r = Scripted(mode, false)) return *r;
    return CParameter::GetNumber(out, mode);
  }
  DeviceResult GetChoice(int16_t& out, uint16_t mode) override {
    if (auto r = Scripted(mode, false)) return *r;
    return CParameter::GetChoice(out, mode);
  }
  DeviceResult GetFlagNames(std::vector<std::string>& out, uint16_t mode) override {
    if (auto r = Scripted(mode, false)) return *r;
    return CParameter::GetFlagNames(out, mode);
  }
  DeviceResult SetValueText(const std::string& value, uint16_t mode) override {
    if (auto r = Scripted(mode, true)) return *r;
    return CParameter::SetValueText(value, mode);
  }
  DeviceResult SetChoice(int16_t value, uint16_t mode) override {
    setValues.push_back(value);
    if (auto r = Scripted(mode, true)) return *r;
    return CParameter::SetChoice(value, mode);
  }
  DeviceResult SetNumber(double value, uint16_t mode) override {
    setValues.push_back(value);
    if (auto r = Scripted(mode, true)) return *r;
    return CParameter::SetNumber(value, mode);
  }
  DeviceResult SetCommand(int32_t value, uint16_t mode) override {
    setValues.push_back(value);
    if (auto r = Scripted(mode, true)) return *r;
    return CParameter::SetCommand(value, mode);
  }

  // A scripted parameter's operations are finished by the test, not by the step machine.
  DeviceResult Step() override { return answer ? DeviceResult{0} : CParameter::Step(); }

  DeviceResult ParseValueText(const std::string& text) override {
    m_pendingText = text;
    return 0;
  }
  DeviceResult FormatValueText(std::string& out) override {
    if (onFormat) onFormat();
    switch (m_kind) {
      case PARM_TEXT: out = m_valueText; break;
      case PARM_CHOICE: out = "choice " + std::to_string(m_choice); break;
      default: FormatNumber(m_number, out); break;
    }
    return 0;
  }
  DeviceResult Commit() override {
    m_valueText = m_pendingText;
    m_number = m_pendingNumber;
    m_choice = m_pendingChoice;
    m_status = PARM_VALID;
    m_writeState = PARM_OP_DONE;
    NotifyChanged();
    return 0;
  }
  int GetChoiceValues(std::vector<int16_t>& out) override {
    out = choiceValues;
    return static_cast<int>(out.size());
  }
  int GetLimits(std::vector<double>& out) override {
    out = limits;
    return static_cast<int>(out.size());
  }

 private:
  std::optional<DeviceResult> Scripted(uint16_t mode, bool write) {
    modes.push_back(mode);
    if (throws == Throw::kParm) throw CParmException(this, nullptr, m_id);
    if (throws == Throw::kStd) throw std::runtime_error("parameter fault");
    if (!answer) return std::nullopt;
    if (*answer == 3) (write ? m_writeState : m_readState) = PARM_OP_RUNNING;
    return answer;
  }
};

// A device object made of ServiceParameters. Parameters go to the head of the list, as
// the transmitter models add theirs.
class ServiceDevObj : public CDevObj {
 public:
  ServiceDevObj(CStatusSink* sink = nullptr, CCommObj* link = nullptr) : CDevObj(sink, link) {}

  ServiceParameter* Add(uint16_t id, uint16_t kind = PARM_NUMERIC, uint16_t status = PARM_VALID) {
    auto* parameter = new ServiceParameter(this, m_link, id, kind, status);
    AddParameter(parameter, true);
    return parameter;
  }
  ServiceParameter* Get(uint16_t id) const { return static_cast<ServiceParameter*>(GetParameter(id)); }
  // A parameter of another class, entered like the others.
  template <class P>
  P* Adopt(P* parameter) {
    AddParameter(parameter, true);
    return parameter;
  }
  // The parameters in list order (the reverse of the order they were added).
  std::vector<ServiceParameter*> InListOrder() const {
    std::vector<ServiceParameter*> out;
    for (CParameter* p : Parameters()) out.push_back(static_cast<ServiceParameter*>(p));
    return out;
  }
};

// A device class as a model builds it, entered under one of the device-class names so that
// documents can be written and read: numbers 10 and 26, text 13, choices 20 and 21, a
// command 40 and flags 46, in list order 46, 40, 26, 21, 20, 13, 10.
class SampleDevice : public ServiceDevObj {
 public:
  static const CRuntimeClass kRuntimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &kRuntimeClass; }
  static CObject* Create() { return new SampleDevice; }

  SampleDevice() {
    Add(10);
    Add(13, PARM_TEXT);
    Add(20, PARM_CHOICE);
    Add(21, PARM_CHOICE);
    Add(26);
    Add(40, PARM_COMMAND);
    Add(46, PARM_STATUS);
  }
};

inline const CRuntimeClass SampleDevice::kRuntimeClass = {"CDevObjVelmor", 1, &SampleDevice::Create,
                                                          &CDevObj::kRuntimeClass};

// The program's string table (language/strings.tsv), for tests that check exact texts.
inline std::map<unsigned, std::string> LoadStringTable() {
  std::map<unsigned, std::string> table;
  std::ifstream in(std::string(KIV_FIXTURES_DIR) + "/../../language/strings.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string text;
    const std::string raw = line.substr(tab + 1);
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        const char c = raw[++i];
        text += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
      } else {
        text += raw[i];
      }
    }
    table[static_cast<unsigned>(std::stoul(line.substr(0, tab)))] = text;
  }
  return table;
}
