#pragma once
// The unit conversion the model parameters share: a number passes through one of the
// owner's units parameters, which must exist and give its choice.

#include <cstdint>

#include "core/parameter.h"

class CDevObj;

// x converted through the owner's units parameter unitsId: to display units, or back to
// base units. 112 and no value when that parameter is missing or has no choice, or x is no
// number.
DeviceResult ConvertThroughUnits(CDevObj* owner, uint16_t unitsId, double x, double& out,
                                 bool toDisplay);
