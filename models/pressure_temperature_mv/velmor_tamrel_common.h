#pragma once
// What every parameter class of the two temperature models (Velmor and Tamrel) does in its
// constructor: it attaches to its device object and link with the language code, stores the
// initial value the device object passes, and sets the first status (and, for live values
// and commands, the access) by the value's kind. The model classes derive from
// CTemperatureModelParm<catalogue class> and call one of the Init... members (the live and
// command rules are the shared ones of model_parm_rules.h).

#include <cstdint>
#include <string>

#include "core/parameter.h"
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
