#pragma once
// What every parameter class of the two temperature models (Velmor and Tamrel) does in its
// constructor: it attaches to its device object and link with the language code, stores the
// initial value the device object passes, and sets the first status (and, for live values
// and commands, the access) by the value's kind. The model classes derive from
// CTemperatureModelParm<catalogue class> and call one of the Init... members (the live and
// command rules are the shared ones of model_parm_rules.h).

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/units_parameters.h"
#include "core/comm_obj.h"
#include "core/parameter.h"
#include "models/pressure_temperature_mv/device_tag_cache.h"
#include "models/pressure_temperature_mv/model_parm_rules.h"

class CCommObj;
class CDevObj;

template <class Base>
class CTemperatureModelParm : public CModelParmRules<Base> {
 protected:
  CTemperatureModelParm(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
    this->AttachTo(owner, link, languageCode);
  }

  // Text: unread online; offline unknown for "?????", else valid.
  void InitText(const std::string& initial) {
    this->m_valueText = initial;
    this->m_pendingText = initial;
    this->SetFirstStatus(initial == kUnknownValueText);
  }
  // Number: unread online; offline unknown for no number (1e38 and above), else valid.
  void InitNumber(double initial) {
    this->m_number = initial;
    this->m_pendingNumber = initial;
    this->SetFirstStatus(IsNoNumber(initial));
  }
  // Choice with its unknown marker: unread online; offline unknown for the marker.
  void InitChoice(int16_t initial, int16_t unknownMarker) {
    this->m_choice = initial;
    this->m_pendingChoice = initial;
    this->SetFirstStatus(initial == unknownMarker);
  }
  // Live value given a starting number: read-only online, valid (unknown for 1e38);
  // offline no access and unavailable.
  void InitMeasured(double initial) {
    this->m_number = initial;
    this->m_pendingNumber = initial;
    this->SetLiveAccess(IsNoNumber(initial) ? PARM_UNKNOWN : PARM_VALID);
  }
};

// What Engineering Units PV1 of both temperature models shares over its catalogue class:
// the unit classes, the limits as the offered codes, and taking the choice the link's value
// cache kept for the same device.
template <class Base>
class CTemperatureEngUnits : public Base {
 public:
  // The class of a unit code: 1 voltage (17, 18), 2 resistance (19), 0 temperature.
  static constexpr int kTemperatureClass = 0;
  static constexpr int kVoltageClass = 1;
  static constexpr int kResistanceClass = 2;

  int GetLimits(std::vector<double>& out) override { return ChoiceLimits(*this, out); }
  // °C.
  void TakeProgramDefault() override {
    this->m_choice = unit_index::kDegC;
    this->m_status = PARM_VALID;
  }
  int ClassifyValue(int16_t value) override {
    if (value == unit_index::kMillivolt || value == unit_index::kVolt) return kVoltageClass;
    if (value == unit_index::kOhm) return kResistanceClass;
    return kTemperatureClass;
  }

 protected:
  using Base::Base;

  // The first part of loading from the upload: false (nothing to do yet) unless the
  // parameter is unread and the device's Tag ID can be read. For the same device as the
  // link's cache the cached choice and status are taken.
  bool TakeCachedUnits() {
    if (this->m_status != PARM_UNREAD) return false;
    std::string tagText;
    if (!ReadOwnTag(*this, tagText)) return false;
    if (this->m_link != nullptr && CacheHoldsTag(*this->m_link, tagText)) {
      short choice = unit_index::kNone;
      short status = 0;
      if (this->m_link->GetCachedChoice(&choice, &status, Base::kCacheKey) == 0) {
        this->m_choice = choice;
        this->m_status = static_cast<uint16_t>(status);
      }
    }
    return true;
  }
};
