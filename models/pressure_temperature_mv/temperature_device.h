#pragma once
// What the device objects of the two temperature models (Velmor and Tamrel) answer about
// their process variables: one temperature PV, flagged, read from no parameter.

#include <cstdint>

#include "core/dev_obj.h"

class CTemperatureDevObj : public CDevObj {
 public:
  // One process variable.
  short GetPvCount() override;
  short GetFlaggedPvCount() override;
  // One temperature PV: 4, 0, 0, 0; no parameter is read, so it never throws.
  void GetPvKinds(uint16_t kinds[4]) override;
  // 1, 0, 0, 0.
  void GetPvFlags(uint32_t flags[4]) override;

 protected:
  using CDevObj::CDevObj;
};
