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
  // ---- Magnetic-flow models (models/magflow) ----------------------------------------
  // Not yet part of the program: CDevObjFenwa (device type 32008), CDevObjFenwaSV (32009)
  // and CDevObjFenwaMV (loading only, no device type). Their registration function, which
  // must enter the three runtime classes and the two factories (RegisterDeviceType), is
  // called here under KIV_HAS_MODELS_MAGFLOW once it exists. Until then an upload of such
  // a device gives "Failed to create device type %1." and a document naming one of the
  // classes is refused as holding a class this program does not have.
  return all;
}
