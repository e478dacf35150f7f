#pragma once
// The base of the commands whose argument is whatever integer the text begins with (0 when
// it begins with none) and which accept every argument and every text.

#include <cstdint>
#include <string>

#include "core/parameter.h"

class CAnyArgumentCommand : public CParameter {
 public:
  DeviceResult ParseValueText(const std::string& text) override {
    m_commandArgument = TextToLong(text);
    return parm_result::kDone;
  }
  bool IsValidText(std::string&) override { return true; }
  bool IsValidCommand(int32_t) override { return true; }
};
