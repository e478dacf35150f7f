#pragma once
// The number-entry rules most numeric parameters share: a text is valid when it is a
// number text whose number IsValidNumber accepts; parsing refuses a text that is no number
// (104), else ToInternal of its number gives the pending number. Numbers shown as they are
// kept take their conversions from CUnscaled.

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

// A number kept in the base unit of its quantity and shown in the unit its units parameter
// selects: x goes to the base unit (toBase) or from it. 112, with the no-value number in
// out, when the units parameter is missing or does not answer, or x is no number.
inline DeviceResult ConvertThroughUnits(CParameter* units, double x, double& out, bool toBase) {
  out = PARM_NO_VALUE;
  int16_t choice = 0;
  if (units == nullptr || units->GetChoiceEx(choice, 1) != parm_result::kDone || IsNoNumber(x)) {
    return parm_result::kDataInaccessible;
  }
  out = toBase ? units->ToBaseUnits(x) : units->FromBaseUnits(x);
  return parm_result::kDone;
}

// A number kept in the base unit of its quantity and shown in the unit of its units
// parameter (m_unitsParameterId), through ConvertThroughUnits; without a units parameter
// (id 0) every conversion answers 112.
template <class Base>
class CThroughUnits : public Base {
 public:
  using Base::Base;
  DeviceResult ToInternal(double display, double& internal) override {
    return ConvertThroughUnits(UnitsParameter(), display, internal, true);
  }
  DeviceResult ToDisplay(double internal, double& display) override {
    return ConvertThroughUnits(UnitsParameter(), internal, display, false);
  }

 private:
  CParameter* UnitsParameter() const {
    return this->m_unitsParameterId != 0 ? this->FindParameter(this->m_unitsParameterId) : nullptr;
  }
};

// A number shown as it is kept: the display value and the internal value are the same.
template <class Base>
class CUnscaled : public Base {
 public:
  using Base::Base;
  DeviceResult ToInternal(double display, double& internal) override {
    internal = display;
    return parm_result::kDone;
  }
  DeviceResult ToDisplay(double internal, double& display) override {
    display = internal;
    return parm_result::kDone;
  }
};

// As CUnscaled, but a display value at or above 1e38 is no number: it is refused (103) and
// the internal value becomes the no-value number.
template <class Base>
class CUnscaledRefusingNone : public CUnscaled<Base> {
 public:
  using CUnscaled<Base>::CUnscaled;
  DeviceResult ToInternal(double display, double& internal) override {
    if (IsNoNumber(display)) {
      internal = PARM_NO_VALUE;
      return parm_result::kValueRefused;
    }
    return CUnscaled<Base>::ToInternal(display, internal);
  }
};
