// The process-variable answers of the temperature models' device objects.

#include "models/pressure_temperature_mv/temperature_device.h"

namespace {
constexpr uint16_t kTemperaturePvKind = 4;
}  // namespace

short CTemperatureDevObj::GetPvCount() { return 1; }
short CTemperatureDevObj::GetFlaggedPvCount() { return 1; }

void CTemperatureDevObj::GetPvKinds(uint16_t kinds[4]) {
  kinds[0] = kTemperaturePvKind;
  kinds[1] = kinds[2] = kinds[3] = 0;
}

void CTemperatureDevObj::GetPvFlags(uint32_t flags[4]) {
  flags[0] = 1;
  flags[1] = flags[2] = flags[3] = 0;
}
