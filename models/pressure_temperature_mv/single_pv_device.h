#pragma once
// What the device objects of the one-variable models answer about their process variables:
// one PV, flagged. The pressure models (Arvo, Zorvik) take its kind from Sensor Type; the
// temperature models (Velmor, Tamrel) always report a temperature.

#include <cstdint>

#include "core/dev_obj.h"

class CSinglePvDevObj : public CDevObj {
 public:
  // One process variable.
  short GetPvCount() override;
  short GetFlaggedPvCount() override;
  // 1, 0, 0, 0.
  void GetPvFlags(uint32_t flags[4]) override;

 protected:
  using CDevObj::CDevObj;
};

class CTemperatureDevObj : public CSinglePvDevObj {
 public:
  // One temperature PV: 4, 0, 0, 0; no parameter is read, so it never throws.
  void GetPvKinds(uint16_t kinds[4]) override;

 protected:
  using CSinglePvDevObj::CSinglePvDevObj;
};
