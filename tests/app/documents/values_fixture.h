#pragma once
// A device whose parameters are plain texts, for the report, import, export and choice
// tests: each parameter has a name, a value, units, flag names and switches for listing,
// reading, writing and wizard values; a write can be made to depend on another parameter having
// been written first. Operations finish at the next poll.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dev_obj.h"
#include "core/parameter.h"
#include "tests/app/documents/document_fixture.h"

namespace kivtest {

class ValueParameter : public CParameter {
 public:
  ValueParameter(CDevObj* owner, uint16_t id, std::string name, std::string value) {
    m_id = id;
    m_name = std::move(name);
    m_valueText = std::move(value);
    m_status = PARM_VALID;
    m_access = PARM_READABLE | PARM_WRITABLE;
    AttachTo(owner, nullptr, 14);
  }
  DeviceResult GetValueText(std::string& out, uint16_t) override {
    if (readAnswer != parm_result::kDone) return readAnswer;
    out = m_valueText;
    return parm_result::kDone;
  }
  DeviceResult GetFlagNames(std::vector<std::string>& out, uint16_t) override {
    out = flagNames;
    return parm_result::kDone;
  }
  DeviceResult SetValueText(const std::string& value, uint16_t) override {
    if ((m_access & PARM_WRITABLE) == 0 || (writableWhen && !writableWhen())) return kRefused;
    m_valueText = value;
    writes.push_back(value);
    // A write that is to fail is left running; the poll reports how it ended.
    return writeState == PARM_OP_DONE ? parm_result::kDone : parm_result::kStarted;
  }
  DeviceResult GetUnitsText(std::string& out) override {
    out = units;
    return parm_result::kDone;
  }
  int GetChoiceTexts(std::vector<std::string>& out) override {
    out = choices;
    return static_cast<int>(choices.size());
  }
  ParmOpState GetWriteState(int) override { return writeState; }
  ParmOpState GetReadState(int) override { return PARM_OP_DONE; }
  DeviceResult Step() override { return 0; }

  void SetListed(bool listed) { m_listedFlag = listed; }
  void SetWizardValue(bool wizard) { m_wizardValueFlag = wizard; }
  void SetAccess(uint16_t access) { m_access = access; }
  const std::string& Value() const { return m_valueText; }

  // The answer of a refused write (a value the parameter does not take).
  static constexpr DeviceResult kRefused = 104;
  std::string units;
  std::vector<std::string> flagNames;
  std::vector<std::string> choices;
  std::vector<std::string> writes;
  std::function<bool()> writableWhen;
  // How a started write ends (PARM_OP_DONE: success).
  ParmOpState writeState = PARM_OP_DONE;
  // The answer of a value text read (anything but kDone: the text cannot be had).
  DeviceResult readAnswer = parm_result::kDone;
};

class ValueDevice : public CDevObj {
 public:
  ValueDevice() : CDevObj(nullptr, nullptr) {}
  ValueParameter* Add(uint16_t id, const std::string& name, const std::string& value) {
    auto* parameter = new ValueParameter(this, id, name, value);
    AddParameter(parameter, true);
    return parameter;
  }
  ValueParameter* Get(uint16_t id) const { return static_cast<ValueParameter*>(GetParameter(id)); }
};

// A device document in a window of the main frame holding a ValueDevice of that type.
class ValuesTest : public DocumentTest {
 protected:
  CKivDoc* OpenValues(std::unique_ptr<ValueDevice> device, uint16_t type = 32004, const std::string& title = "",
                      bool online = false) {
    auto document = std::make_unique<CKivDoc>(online);
    document->SetDevice(std::move(device), type);
    if (!title.empty()) document->SetTitle(title);
    CKivDoc* doc = document.get();
    if (device_window::Open(Area(), std::move(document)) == nullptr) return nullptr;
    return doc;
  }
  static ValueDevice* DeviceOf(CKivDoc* document) { return static_cast<ValueDevice*>(document->Device()); }
};

}  // namespace kivtest
