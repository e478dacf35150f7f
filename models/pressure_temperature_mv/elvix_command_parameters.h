#pragma once
// The Elvix's commands: Write to Non-Volatile Memory (47); per PV Set LRV, Set Span,
// Correct LRV, Correct Span, Correct Input, Set Output, Clear Output and Reset Correct
// (57-84, 89-92); and the four output-calibration steps of the flow output (85-88), which
// have their own requests and are offered only while PV4's output is held through the
// interface box in analog mode with the analog output on PV4.
//
// Every constructor takes (owner device object, link or none, language code).

#include <cstdint>

#include "catalogue/calibration_command_parameters.h"
#include "catalogue/process_parameters.h"
#include "models/pressure_temperature_mv/elvix_model_common.h"

class CCommObj;
class CDevObj;

class CElvixParmWriteToNonVolatileMemory
    : public CElvixModelParm<CParmWriteToNonVolatileMemory> {
 public:
  CElvixParmWriteToNonVolatileMemory(CDevObj* owner, CCommObj* link, uint16_t languageCode);
};

// The per-PV command families; the PV2-PV4 classes derive from their catalogue variants.
#define KIV_ELVIX_COMMAND(Name) KIV_CONSTRUCTOR_ONLY_PARM(Name, CElvixModelParm<Name##Base>)
#define KIV_ELVIX_COMMAND_FAMILY(Elvix, Catalogue)                                \
  using Elvix##Base = Catalogue;                                                  \
  using Elvix##Pv2##Base = Catalogue##Pv2;                                        \
  using Elvix##Pv3##Base = Catalogue##Pv3;                                        \
  using Elvix##Pv4##Base = Catalogue##Pv4;                                        \
  KIV_ELVIX_COMMAND(Elvix)                                                        \
  KIV_ELVIX_COMMAND(Elvix##Pv2)                                                   \
  KIV_ELVIX_COMMAND(Elvix##Pv3)                                                   \
  KIV_ELVIX_COMMAND(Elvix##Pv4)

KIV_ELVIX_COMMAND_FAMILY(CElvixParmSetLrv, CParmSetLrv)
KIV_ELVIX_COMMAND_FAMILY(CElvixParmSetSpan, CParmSetSpan)
KIV_ELVIX_COMMAND_FAMILY(CElvixParmCorrectLrv, CParmCorrectLrv)
KIV_ELVIX_COMMAND_FAMILY(CElvixParmCorrectSpan, CParmCorrectSpan)
KIV_ELVIX_COMMAND_FAMILY(CElvixParmCorrectInput, CParmCorrectInput)
KIV_ELVIX_COMMAND_FAMILY(CElvixParmSetOutput, CParmSetOutput)
KIV_ELVIX_COMMAND_FAMILY(CElvixParmClearOutput, CParmClearOutput)
KIV_ELVIX_COMMAND_FAMILY(CElvixParmResetCorrect, CParmResetCorrect)

#undef KIV_ELVIX_COMMAND_FAMILY
#undef KIV_ELVIX_COMMAND

// The four output-calibration steps: 00 03 02 <command> <sub-address>.
#define KIV_ELVIX_STEP_COMMAND(Name, Catalogue)                                   \
  class Name : public CElvixModelParm<Catalogue> {                                \
   public:                                                                        \
    Name(CDevObj* owner, CCommObj* link, uint16_t languageCode);                  \
    /* Valid only with PV4 held in output mode, the box connected in analog mode */ \
    /* and Analog Output Selection on PV4; reported when it changes. */           \
    DeviceResult DecodeFromUpload() override;                                     \
    DeviceResult BuildWriteRequest1() override;                                   \
  };
KIV_ELVIX_STEP_COMMAND(CElvixParmIncrement0PctCalibration, CParmIncrement0PctCalibration)
KIV_ELVIX_STEP_COMMAND(CElvixParmIncrement100PctCalibration, CParmIncrement100PctCalibration)
KIV_ELVIX_STEP_COMMAND(CElvixParmDecrement0PctCalibration, CParmDecrement0PctCalibration)
KIV_ELVIX_STEP_COMMAND(CElvixParmDecrement100PctCalibration, CParmDecrement100PctCalibration)
#undef KIV_ELVIX_STEP_COMMAND

namespace elvix_step_command {
// The analog output selection that drives the calibration steps: "PV4 (Flow)".
constexpr int16_t kFlowOutput = 3;
// Availability of the steps on this link and device; shared by the four classes.
bool Available(CParameter& self);
}  // namespace elvix_step_command
