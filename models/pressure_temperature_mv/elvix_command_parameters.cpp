// Elvix commands.

#include "models/pressure_temperature_mv/elvix_command_parameters.h"

#include "catalogue/parameter_groups_support.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/link_types.h"

using namespace parm_result;

CElvixParmWriteToNonVolatileMemory::CElvixParmWriteToNonVolatileMemory(CDevObj* owner,
                                                                       CCommObj* link,
                                                                       uint16_t languageCode) {
  Attach(owner, link, languageCode);
  InitOnlineCommand();
}

// Range commands follow the output mode (their catalogue rule) and start unavailable; the
// output commands and Reset Correct are usable whenever there is a link.
#define KIV_ELVIX_COMMAND_BODY(Name, pv, init)                                    \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode) {             \
    Attach(owner, link, languageCode);                                            \
    init();                                                                       \
    AppendPvSuffix(pv);                                                           \
  }
#define KIV_ELVIX_COMMAND_BODIES(Name, init)                                      \
  KIV_ELVIX_COMMAND_BODY(Name, 1, init)                                           \
  KIV_ELVIX_COMMAND_BODY(Name##Pv2, 2, init)                                      \
  KIV_ELVIX_COMMAND_BODY(Name##Pv3, 3, init)                                      \
  KIV_ELVIX_COMMAND_BODY(Name##Pv4, 4, init)

KIV_ELVIX_COMMAND_BODIES(CElvixParmSetLrv, InitRuledCommand)
KIV_ELVIX_COMMAND_BODIES(CElvixParmSetSpan, InitRuledCommand)
KIV_ELVIX_COMMAND_BODIES(CElvixParmCorrectLrv, InitRuledCommand)
KIV_ELVIX_COMMAND_BODIES(CElvixParmCorrectSpan, InitRuledCommand)
KIV_ELVIX_COMMAND_BODIES(CElvixParmCorrectInput, InitRuledCommand)
KIV_ELVIX_COMMAND_BODIES(CElvixParmSetOutput, InitOnlineCommand)
KIV_ELVIX_COMMAND_BODIES(CElvixParmClearOutput, InitOnlineCommand)
KIV_ELVIX_COMMAND_BODIES(CElvixParmResetCorrect, InitOnlineCommand)
#undef KIV_ELVIX_COMMAND_BODIES
#undef KIV_ELVIX_COMMAND_BODY

bool elvix_step_command::Available(CParameter& self) {
  CCommObj* link = self.GetLink();
  if (link == nullptr || !link->IsOutputMode(4)) return false;
  if (!link->IsModemConnected() || link->GetModemMode() != MODEM_MODE_ANALOG) return false;
  CDevObj* owner = self.GetOwner();
  CParameter* selection =
      owner != nullptr ? owner->GetParameter(elvix_id::kAnalogOutputSelection) : nullptr;
  int16_t choice = 0;
  return selection != nullptr && selection->GetChoiceEx(choice, 1) == kDone &&
         choice == kFlowOutput;
}

#define KIV_ELVIX_STEP_COMMAND_BODY(Name, command, subAddress)                    \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode) {             \
    Attach(owner, link, languageCode);                                            \
    InitRuledCommand();                                                           \
  }                                                                               \
  DeviceResult Name::DecodeFromUpload() {                                         \
    if (m_link == nullptr) return kDone;                                          \
    const uint16_t wanted =                                                       \
        elvix_step_command::Available(*this) ? PARM_VALID : PARM_UNAVAILABLE;     \
    if (m_status != wanted) {                                                     \
      m_status = wanted;                                                          \
      NotifyChanged();                                                            \
    }                                                                             \
    return kDone;                                                                 \
  }                                                                               \
  DeviceResult Name::BuildWriteRequest1() {                                       \
    FillFrame(m_request, {0x00, 0x03, 0x02, command, subAddress});                \
    return kDone;                                                                 \
  }
KIV_ELVIX_STEP_COMMAND_BODY(CElvixParmIncrement0PctCalibration, 0xF2, 0x33)
KIV_ELVIX_STEP_COMMAND_BODY(CElvixParmIncrement100PctCalibration, 0xF2, 0x37)
KIV_ELVIX_STEP_COMMAND_BODY(CElvixParmDecrement0PctCalibration, 0xF3, 0x33)
KIV_ELVIX_STEP_COMMAND_BODY(CElvixParmDecrement100PctCalibration, 0xF3, 0x37)
#undef KIV_ELVIX_STEP_COMMAND_BODY
