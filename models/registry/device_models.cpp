#include "models/registry/device_models.h"

#include "catalogue/dev_obj_gen.h"
#include "catalogue/generic_device.h"
#include "core/device_classes.h"

#ifdef KIV_HAS_MODELS_PTMV
#include "models/pressure_temperature_mv/arvo_device.h"
#include "models/pressure_temperature_mv/elvix_device.h"
#include "models/pressure_temperature_mv/tamrel_device.h"
#include "models/pressure_temperature_mv/velmor_device.h"
#endif

#ifdef KIV_HAS_MODELS_MAGFLOW
#include "models/magflow/magflow_device.h"
#endif

bool RegisterDeviceModels() {
  bool all = true;
  // The identification device (no device type of its own) and the generic device 32007.
  all = RegisterCatalogueDeviceClasses() && all;
  all = RegisterGenericDeviceClasses() && all;
#ifdef KIV_HAS_MODELS_PTMV
  // Pressure 32004 and 32011, temperature 32005 and 32010, multivariable 32006.
  all = RegisterPressureDeviceClasses() && all;
  all = RegisterTamrelDeviceClass() && all;
  all = RegisterVelmorDeviceClass() && all;
  all = RegisterElvixDeviceClass() && all;
#endif
#ifdef KIV_HAS_MODELS_MAGFLOW
  // Magnetic flow 32008 (CDevObjFenwa) and 32009 (CDevObjFenwaSV); CDevObjFenwaMV is loaded
  // from documents only.
  all = RegisterMagflowDeviceClasses() && all;
#endif
  return all;
}
