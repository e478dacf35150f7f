#pragma once
// The starting rules that the model parameter classes of the pressure, temperature and
// multivariable transmitters share: the first status of a value by whether a link is
// given, the access and status of live values read from the device, and the two kinds of
// command. Each model's own construction template (CPressureModelParm, CElvixModelParm,
// CTemperatureModelParm) derives from CModelParmRules<catalogue class> and adds how it
// stores the initial value.

#include <cstdint>
#include <vector>

#include "core/parameter.h"

class CCommObj;
class CDevObj;

// Declares Name, a model class over ModelBase that only adds the model's constructor: the
// owner, the link or none, the language code and, when a type is given, the initial value.
#define KIV_CONSTRUCTOR_ONLY_PARM(Name, ModelBase, ...)                                      \
  class Name : public ModelBase {                                                             \
   public:                                                                                    \
    Name(CDevObj* owner, CCommObj* link, uint16_t languageCode __VA_OPT__(, __VA_ARGS__ initial)); \
  };

// The limits of a choice parameter whose limits are its offered choices: those choices as
// numbers, and their count.
inline int ChoiceLimits(CParameter& parameter, std::vector<double>& out) {
  std::vector<int16_t> values;
  parameter.GetChoiceValues(values);
  out.assign(values.begin(), values.end());
  return static_cast<int>(out.size());
}

template <class Base>
class CModelParmRules : public Base {
 public:
  using Base::Base;

 protected:
  CModelParmRules() = default;

  bool Online() const { return this->m_link != nullptr; }

  // Unread online; offline unknown when the initial value says so, else valid.
  void SetFirstStatus(bool unknownOffline) {
    if (Online()) {
      this->m_status = PARM_UNREAD;
    } else {
      this->m_status = unknownOffline ? PARM_UNKNOWN : PARM_VALID;
    }
  }
  // A value the device reports live: read-only with onlineStatus online; offline no access
  // and unavailable.
  void SetLiveAccess(uint16_t onlineStatus) {
    if (Online()) {
      this->m_access = PARM_READABLE;
      this->m_status = onlineStatus;
    } else {
      this->m_access = 0;
      this->m_status = PARM_UNAVAILABLE;
    }
  }
  // Live value read from the device: read-only and unread online; offline no access and
  // unavailable.
  void InitLive() { SetLiveAccess(PARM_UNREAD); }
  // A command usable whenever there is a link: write-only, valid online, unavailable
  // offline.
  void InitOnlineCommand() {
    this->m_access = PARM_WRITABLE;
    this->m_status = Online() ? PARM_VALID : PARM_UNAVAILABLE;
  }
  // A command whose availability rule decides (or that a card enables): write-only,
  // unavailable until then.
  void InitRuledCommand() {
    this->m_access = PARM_WRITABLE;
    this->m_status = PARM_UNAVAILABLE;
  }
};
