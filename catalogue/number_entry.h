#pragma once
// The number-entry rules most numeric parameters share: a text is valid when it is a
// number text whose number IsValidNumber accepts; parsing refuses a text that is no number
// (104), else ToInternal of its number gives the pending number.

#include <string>

#include "core/parameter.h"

inline bool IsValidNumberEntry(CParameter& parameter, const std::string& text) {
  if (!parameter.IsValidNumberText(text)) return false;
  double value = parameter.ParseNumber(text);
  return parameter.IsValidNumber(value);
}

inline DeviceResult ParseNumberEntry(CParameter& parameter, const std::string& text,
                                     double& pending) {
  if (!parameter.IsValidNumberText(text)) return parm_result::kInvalidFloat;
  return parameter.ToInternal(parameter.ParseNumber(text), pending);
}
