#pragma once
// What every parameter class of the two temperature models (Velmor and Tamrel) does in its
// constructor: it attaches to its device object and link with the language code, stores the
// initial value the device object passes, and sets the first status (and, for live values
// and commands, the access) by the value's kind. The model classes derive from
// CTemperatureModelParm<catalogue class> and call one of the Init... members.

#include <cstdint>
#include <string>

#include "core/parameter.h"

class CCommObj;
class CDevObj;

template <class Base>
class CTemperatureModelParm : public Base {
 protected:
  CTemperatureModelParm(CDevObj* owner, CCommObj* link, uint16_t languageCode) {
    this->AttachTo(owner, link, languageCode);
  }

  bool Online() const { return this->m_link != nullptr; }

  // Text: unread online; offline unknown for "?????", else valid.
  void InitText(const std::string& initial) {
    this->m_valueText = initial;
    this->m_pendingText = initial;
    if (Online()) {
      this->m_status = PARM_UNREAD;
    } else {
      this->m_status = initial == kUnknownValueText ? PARM_UNKNOWN : PARM_VALID;
    }
  }
  // Number: unread online; offline unknown for no number (1e38 and above), else valid.
  void InitNumber(double initial) {
    this->m_number = initial;
    this->m_pendingNumber = initial;
    if (Online()) {
      this->m_status = PARM_UNREAD;
    } else {
      this->m_status = IsNoNumber(initial) ? PARM_UNKNOWN : PARM_VALID;
    }
  }
  // Choice with its unknown marker: unread online; offline unknown for the marker.
  void InitChoice(int16_t initial, int16_t unknownMarker) {
    this->m_choice = initial;
    this->m_pendingChoice = initial;
    if (Online()) {
      this->m_status = PARM_UNREAD;
    } else {
      this->m_status = initial == unknownMarker ? PARM_UNKNOWN : PARM_VALID;
    }
  }
  // Command usable online: write-only, valid online, unavailable offline.
  void InitCommand() {
    this->m_access = PARM_WRITABLE;
    this->m_status = Online() ? PARM_VALID : PARM_UNAVAILABLE;
  }
  // Command never usable by itself (a card enables it): write-only, unavailable.
  void InitDisabledCommand() {
    this->m_access = PARM_WRITABLE;
    this->m_status = PARM_UNAVAILABLE;
  }
  // Live value read from the device: read-only and unread online; offline no access and
  // unavailable.
  void InitSampled() {
    if (Online()) {
      this->m_access = PARM_READABLE;
      this->m_status = PARM_UNREAD;
    } else {
      this->m_access = 0;
      this->m_status = PARM_UNAVAILABLE;
    }
  }
  // Live value given a starting number: read-only online, valid (unknown for 1e38);
  // offline no access and unavailable.
  void InitMeasured(double initial) {
    this->m_number = initial;
    this->m_pendingNumber = initial;
    if (Online()) {
      this->m_access = PARM_READABLE;
      this->m_status = IsNoNumber(initial) ? PARM_UNKNOWN : PARM_VALID;
    } else {
      this->m_access = 0;
      this->m_status = PARM_UNAVAILABLE;
    }
  }
};
