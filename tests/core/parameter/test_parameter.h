#pragma once
// A configurable parameter class for the tests: it sets what a concrete class's constructor
// sets, lists choice values, accepts values when told to and converts units by a factor.

#include <vector>

#include "core/parameter.h"

class CCommObj;

// A link pointer for parameters that must look online. The root operations under test
// only compare it with nullptr; nothing is ever called through it.
inline CCommObj* FakeLink() {
  static int anchor = 0;
  return reinterpret_cast<CCommObj*>(&anchor);
}

class TestParameter : public CParameter {
 public:
  explicit TestParameter(uint16_t kind = PARM_CHOICE, uint16_t status = PARM_VALID,
                         uint16_t access = PARM_READABLE | PARM_WRITABLE, bool online = false,
                         uint16_t languageCode = 14) {
    m_kind = kind;
    m_status = status;
    m_access = access;
    m_id = 7;
    AttachTo(nullptr, online ? FakeLink() : nullptr, languageCode);
  }

  // Direct access to the stored members, so tests can set up and inspect any state.
  using CParameter::m_access;
  using CParameter::m_choice;
  using CParameter::m_choiceTextBase;
  using CParameter::m_commandArgument;
  using CParameter::m_doubleRecord;
  using CParameter::m_flags;
  using CParameter::m_kind;
  using CParameter::m_number;
  using CParameter::m_pendingChoice;
  using CParameter::m_pendingFlags;
  using CParameter::m_pendingNumber;
  using CParameter::m_pendingText;
  using CParameter::m_readState;
  using CParameter::m_request;
  using CParameter::m_startTick;
  using CParameter::m_status;
  using CParameter::m_step;
  using CParameter::m_targetKind;
  using CParameter::m_unitsParameterId;
  using CParameter::m_valueText;
  using CParameter::m_writeState;
  using CParameter::m_changed;

  int GetChoiceValues(std::vector<int16_t>& out) override {
    out = choiceValues;
    return static_cast<int>(out.size());
  }
  bool IsValidCommand(int32_t) override { return accept; }
  bool IsValidFlags(const ParmFlags&) override { return accept; }
  bool IsValidChoice(int16_t) override { return accept; }
  bool IsValidNumber(double&) override { return accept; }
  bool IsValidText(std::string&) override { return accept; }

  DeviceResult ToDisplay(double internal, double& display) override {
    if (!convertUnits) return CParameter::ToDisplay(internal, display);
    display = internal * factor;
    return 0;
  }
  DeviceResult ToInternal(double display, double& internal) override {
    if (!convertUnits) return CParameter::ToInternal(display, internal);
    internal = display / factor;
    return toInternalResult;
  }
  DeviceResult ParseValueText(const std::string& text) override {
    parsedTexts.push_back(text);
    m_pendingText = text;
    return parseResult;
  }
  DeviceResult FormatValueText(std::string& out) override {
    out = m_valueText;
    return 0;
  }
  DeviceResult Commit() override {
    ++commits;
    m_choice = m_pendingChoice;
    m_number = m_pendingNumber;
    m_valueText = m_pendingText;
    m_writeState = 0;
    m_status = PARM_VALID;
    NotifyChanged();
    return 0;
  }
  unsigned GetExpectedSeconds() override { return expectedSeconds; }

  std::vector<int16_t> choiceValues;
  bool accept = true;
  bool convertUnits = false;
  double factor = 2.0;
  DeviceResult toInternalResult = 0;
  DeviceResult parseResult = 0;
  std::vector<std::string> parsedTexts;
  int commits = 0;
  unsigned expectedSeconds = 0;
};

// A parameter with nothing but the root's bodies, set up as a concrete constructor would.
class BareParameter : public CParameter {
 public:
  explicit BareParameter(uint16_t kind = PARM_NUMERIC, uint16_t status = PARM_VALID,
                         bool online = false, uint16_t languageCode = 14) {
    m_kind = kind;
    m_status = status;
    m_access = PARM_READABLE | PARM_WRITABLE;
    AttachTo(nullptr, online ? FakeLink() : nullptr, languageCode);
  }
  using CParameter::m_choice;
  using CParameter::m_flags;
  using CParameter::m_kind;
  using CParameter::m_number;
  using CParameter::m_request;
  using CParameter::m_status;
  using CParameter::m_valueText;
  using CParameter::m_writeState;
};
