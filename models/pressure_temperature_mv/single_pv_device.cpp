// The process-variable answers of the one-variable models' device objects.

#include "models/pressure_temperature_mv/single_pv_device.h"

namespace {
constexpr uint16_t kTemperaturePvKind = 4;
}  // namespace

short CSinglePvDevObj::GetPvCount() { return 1; }
short CSinglePvDevObj::GetFlaggedPvCount() { return 1; }

void CSinglePvDevObj::GetPvFlags(uint32_t flags[4]) {
  flags[0] = 1;
  flags[1] = flags[2] = flags[3] = 0;
}

void CTemperatureDevObj::GetPvKinds(uint16_t kinds[4]) {
  kinds[0] = kTemperaturePvKind;
  kinds[1] = kinds[2] = kinds[3] = 0;
}
