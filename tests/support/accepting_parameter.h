#pragma once
// The base of the tests' own parameters: readable and writable, named "Parameter <id>",
// attached to its owner and link, taking every value as valid and showing numbers as they
// are kept.

#include <cstdint>
#include <string>

#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/parameter.h"

class AcceptingParameter : public CParameter {
 public:
  // A valid numeric parameter starts at 0.
  AcceptingParameter(CDevObj* owner, CCommObj* link, uint16_t id, uint16_t kind, uint16_t status) {
    m_id = id;
    m_kind = kind;
    m_status = status;
    m_access = PARM_READABLE | PARM_WRITABLE;
    m_name = "Parameter " + std::to_string(id);
    if (kind == PARM_NUMERIC && status == PARM_VALID) m_number = 0;
    AttachTo(owner, link, 14);
  }

  bool IsValidCommand(int32_t) override { return true; }
  bool IsValidFlags(const ParmFlags&) override { return true; }
  bool IsValidChoice(int16_t) override { return true; }
  bool IsValidNumber(double&) override { return true; }
  bool IsValidText(std::string&) override { return true; }
  DeviceResult ToDisplay(double internal, double& display) override {
    display = internal;
    return 0;
  }
  DeviceResult ToInternal(double display, double& internal) override {
    internal = display;
    return 0;
  }
};
