// The unit conversion the model parameters share.

#include "models/pressure_temperature_mv/units_conversion.h"

#include "core/dev_obj.h"

using namespace parm_result;

DeviceResult ConvertThroughUnits(CDevObj* owner, uint16_t unitsId, double x, double& out,
                                 bool toDisplay) {
  out = PARM_NO_VALUE;
  CParameter* units = owner != nullptr ? owner->GetParameter(unitsId) : nullptr;
  int16_t choice = 0;
  if (units == nullptr || units->GetChoiceEx(choice, 1) != kDone || IsNoNumber(x)) {
    return kDataInaccessible;
  }
  out = toDisplay ? units->FromBaseUnits(x) : units->ToBaseUnits(x);
  return kDone;
}
