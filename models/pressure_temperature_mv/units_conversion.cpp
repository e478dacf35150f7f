// The unit conversion the model parameters share.

#include "models/pressure_temperature_mv/units_conversion.h"

#include "catalogue/number_entry.h"
#include "core/dev_obj.h"

DeviceResult ConvertThroughUnits(CDevObj* owner, uint16_t unitsId, double x, double& out,
                                 bool toDisplay) {
  return ConvertThroughUnits(owner != nullptr ? owner->GetParameter(unitsId) : nullptr, x, out, !toDisplay);
}
